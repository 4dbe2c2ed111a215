#pragma once
// The run-length step of the PCX loader: one chunk of encoded bytes into the page, with the
// output position and the pending run count carried from one chunk to the next. One plain
// reference, and faster paths that must give exactly its result: the same page bytes, the
// same state afterwards, and no write past the decoded data or the page's end.
#include <cstddef>
#include <cstdint>

struct PcxDecodeState {
  uint16_t Position = 0;  // the next byte of the page to be written, 0 to 64,000
  uint8_t Run = 0;        // the pending run count, 0 when the next byte is a new code
  uint32_t Dropped = 0;   // pixels the stream put past the page's end, which were dropped
};

// page is a whole ScreenPage; whatever the stream would put past its 64,000 bytes is dropped.
using PcxChunkDecoder = void (*)(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state);

// Byte by byte, as the format describes it. The faster paths finish each chunk and the end
// of the page through it.
void DecodePcxReference(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state);

// The fast paths, each in its own file: 64 encoded bytes at a time, in 64-bit words, SSE2
// registers or AVX2 registers. The vector ones exist only in x86-64 builds.
void DecodePcxScalar(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state);
#if defined(__x86_64__)
void DecodePcxSse2(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state);
void DecodePcxAvx2(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state);
#endif

enum class PcxDecodePath { Reference, Scalar, Sse2, Avx2 };
constexpr PcxDecodePath kPcxDecodePaths[] = {PcxDecodePath::Reference, PcxDecodePath::Scalar,
                                             PcxDecodePath::Sse2, PcxDecodePath::Avx2};

const char* PcxDecodePathName(PcxDecodePath path);
// Whether this processor and this build can run the path.
bool PcxDecodePathRuns(PcxDecodePath path);
// The fastest path that runs here.
PcxDecodePath FastestPcxDecodePath();
// The path's decoder; nullptr where it does not run.
PcxChunkDecoder PcxDecoderFor(PcxDecodePath path);
