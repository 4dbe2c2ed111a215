#include "graphics/pcx_loader.h"

#include <cstring>
#include <string>
#include <string_view>

#include "graphics/screen_pages.h"
#include "platform/pc.h"

uint8_t* ReadBuffer;
uint16_t ChunkBytes;
uint16_t OutputPosition;
uint8_t PendingRun;
uint32_t DroppedPixels;

void ResetPcxLoaderState() {
  ReadBuffer = nullptr;
  ChunkBytes = 0;
  OutputPosition = 0;
  PendingRun = 0;
  DroppedPixels = 0;
}

namespace {

constexpr int32_t kHeaderBytes = kPcxHeaderBytes;
constexpr int32_t kPaletteTail = kPcxPaletteTail;
constexpr uint8_t kPaletteMarker = kPcxPaletteMarker;
constexpr uint8_t kFirstVersion = kPcxFirstVersion;
static_assert(kPcxPaletteTail == 1 + kPaletteBytes);
constexpr uint8_t kCountBits = 0xC0;
// One input byte never yields more than this many pixels: a run value repeats at most 63 times.
constexpr uint16_t kMostPixelsPerByte = 63;

// After a successful open, a failed file operation is not something the caller can act on:
// the program ends with the I/O error as its exit code.
void CheckIo(std::string_view what, const CountedString& name) {
  const int result = pc::IOResult();
  if (result != 0) pc::RunError(result, std::string(what) + ": " + std::string(name.View()));
}

void Finish(pc::RawFile& f, const CountedString& name) {
  pc::Close(f);
  CheckIo("cannot close picture", name);
  pc::FreeMem(ReadBuffer, kPcxReadBuffer);
  ReadBuffer = nullptr;
}

// Writes n (1 to 63) copies of v at out and not one byte past out + n. Runs are short, and a
// library fill of a few bytes costs more than the bytes: whole 8-byte stores, the last one
// overlapping the one before it.
inline void FillRun(uint8_t* out, unsigned n, uint8_t v) {
  if (n >= 8) {
    const uint64_t pattern = 0x0101010101010101ull * v;
    for (unsigned i = 0; i + 8 <= n; i += 8) std::memcpy(out + i, &pattern, 8);
    std::memcpy(out + n - 8, &pattern, 8);
  } else if (n >= 4) {
    const uint32_t pattern = 0x01010101u * v;
    std::memcpy(out, &pattern, 4);
    std::memcpy(out + n - 4, &pattern, 4);
  } else {
    out[0] = v;
    out[n - 1] = v;
    out[n >> 1] = v;
  }
}

// The plain run-length step over in[0, count): it writes at most kMostPixelsPerByte bytes per
// input byte, so the caller hands it only as many bytes as the page has room for, and out
// stays inside the page at every byte. The rule is computed without branching on what each
// byte is, since literals and count bytes interleave unpredictably: the one thing carried from
// byte to byte is whether this byte is a run's value (a count byte above 192 came just before
// it and was not itself a run's value). A count byte writes nothing, a literal one pixel, a
// run's value the pending number of pixels.
inline void DecodeStretch(const uint8_t* in, size_t count, uint8_t* page, uint16_t& position, uint8_t& run) {
  uint8_t* out = page + position;
  unsigned isValue = run != 0;
  unsigned runLength = run;
  for (const uint8_t* end = in + count; in != end; ++in) {
    const unsigned b = *in;
    const unsigned literal = b < kCountBits;
    const unsigned n = (runLength & (0u - isValue)) | (literal & (isValue ^ 1u));
    // One pixel is stored either way; when nothing is written it stores back what was there.
    const unsigned keep = 0u - static_cast<unsigned>(n == 0);
    out[0] = static_cast<uint8_t>((b & ~keep) | (out[0] & keep));
    if (n > 1) FillRun(out, n, static_cast<uint8_t>(b));
    out += n;
    runLength = b - kCountBits;
    isValue = static_cast<unsigned>(b > kCountBits) & (isValue ^ 1u);
  }
  run = static_cast<uint8_t>(runLength & (0u - isValue));
  position = static_cast<uint16_t>(out - page);
}

// Near the end of the page each code is cut to what is left, so a stream that decodes to more
// than a page never writes past it; the excess is dropped.
void DecodeTail(const uint8_t* in, size_t count, uint8_t* page, uint16_t& position, uint8_t& run) {
  for (const uint8_t* end = in + count; in != end; ++in) {
    const uint8_t b = *in;
    const uint16_t room = static_cast<uint16_t>(kPageBytes - position);
    if (run > 0) {
      const uint16_t n = run < room ? run : room;
      DroppedPixels += run - n;
      pc::FillChar(page + position, n, b);
      position = static_cast<uint16_t>(position + n);
      run = 0;
    } else if (b < kCountBits) {
      if (room > 0)
        page[position++] = b;
      else
        ++DroppedPixels;
    } else {
      run = static_cast<uint8_t>(b - kCountBits);
    }
  }
}

// Decodes the first ChunkBytes bytes of the read buffer. The output position and the pending
// run count are taken into locals once and stored back once: they are all a chunk hands on to
// the next, so a count byte at the very end of one chunk applies to the first byte of the next.
void DecodeChunk() {
  uint16_t position = OutputPosition;
  uint8_t run = PendingRun;
  uint8_t* const page = ActivePage.Address;
  const uint8_t* in = ReadBuffer;
  size_t left = ChunkBytes;
  while (left > 0) {
    const size_t safe = (kPageBytes - position) / kMostPixelsPerByte;
    if (safe == 0) {
      DecodeTail(in, left, page, position, run);
      break;
    }
    const size_t stretch = safe < left ? safe : left;
    DecodeStretch(in, stretch, page, position, run);
    in += stretch;
    left -= stretch;
  }
  OutputPosition = position;
  PendingRun = run;
}

}  // namespace

int16_t LoadPcx(const CountedString& name) {
  pc::RawFile f;
  pc::Reset(f, name.View());
  if (pc::IOResult() != 0) return 3;

  ReadBuffer = static_cast<uint8_t*>(pc::GetMem(kPcxReadBuffer));

  uint8_t header[2];
  pc::BlockRead(f, header, sizeof header);
  CheckIo("cannot read picture header", name);
  if (header[1] < kFirstVersion) {
    Finish(f, name);
    return 2;
  }

  const int32_t size = pc::FileSize(f);
  CheckIo("cannot get picture size", name);
  const int32_t dataEnd = size - kPaletteTail;
  // Too short to hold a header and the palette: there is nothing that could be decoded
  // without reading the header or the palette as pixels.
  if (dataEnd < kHeaderBytes) {
    Finish(f, name);
    return 2;
  }

  pc::Seek(f, kHeaderBytes);
  CheckIo("cannot seek in picture", name);
  int32_t position = kHeaderBytes;
  PendingRun = 0;
  OutputPosition = 0;
  DroppedPixels = 0;
  bool atEnd = false;
  do {
    uint16_t got = 0;
    pc::BlockRead(f, ReadBuffer, kPcxReadBuffer, &got);
    CheckIo("cannot read picture", name);
    position += got;
    // The last chunk usually runs on into the marker and the palette; those bytes are no pixels.
    ChunkBytes = position > dataEnd ? static_cast<uint16_t>(got - (position - dataEnd)) : got;
    DecodeChunk();
    atEnd = pc::Eof(f);
    CheckIo("cannot test end of picture", name);
  } while (!atEnd && position < dataEnd);

  pc::Seek(f, dataEnd);
  CheckIo("cannot seek in picture", name);
  uint8_t marker = 0;
  pc::BlockRead(f, &marker, 1);
  CheckIo("cannot read palette marker", name);
  if (marker != kPaletteMarker) {
    Finish(f, name);
    return 2;
  }

  pc::BlockRead(f, PicturePalette, kPaletteBytes);
  CheckIo("cannot read palette", name);
  // The file holds 8-bit components, the DAC takes 6.
  for (uint8_t& component : PicturePalette) component = static_cast<uint8_t>(component >> 2);

  Finish(f, name);
  return 0;
}
