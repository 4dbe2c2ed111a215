/*
 * Maps each path to its decoder, with PcxDecoderFor as the single judge of what can run:
 * PcxDecodePathRuns tests its result for nullptr, and FastestPcxDecodePath takes the first path in
 * speed order that passes.
 */
#include "graphics/pcx_decode.h"

const char* PcxDecodePathName(PcxDecodePath path) {
  switch (path) {
    case PcxDecodePath::Reference:
      return "reference";
    case PcxDecodePath::Scalar:
      return "scalar";
    case PcxDecodePath::Sse2:
      return "sse2";
    case PcxDecodePath::Avx2:
      return "avx2";
  }
  return "?";
}

bool PcxDecodePathRuns(PcxDecodePath path) { return PcxDecoderFor(path) != nullptr; }

PcxDecodePath FastestPcxDecodePath() {
  constexpr PcxDecodePath kFastestFirst[] = {PcxDecodePath::Avx2, PcxDecodePath::Sse2, PcxDecodePath::Scalar};
  for (const PcxDecodePath path : kFastestFirst)
    if (PcxDecodePathRuns(path)) return path;
  return PcxDecodePath::Reference;
}

PcxChunkDecoder PcxDecoderFor(PcxDecodePath path) {
  switch (path) {
    case PcxDecodePath::Reference:
      return DecodePcxReference;
    case PcxDecodePath::Scalar:
      return DecodePcxScalar;
#if defined(__x86_64__)
    // SSE2 belongs to every x86-64 processor, so no run-time check is needed.
    case PcxDecodePath::Sse2:
      return DecodePcxSse2;
    case PcxDecodePath::Avx2:
      // DecodePcxAvx2 is compiled for all three features; with one absent, FastestPcxDecodePath
      // settles on Sse2.
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                     __builtin_cpu_supports("popcnt")
                 ? DecodePcxAvx2
                 : nullptr;
#else
    case PcxDecodePath::Sse2:
    case PcxDecodePath::Avx2:
      return nullptr;
#endif
  }
  return nullptr;
}
