#include "graphics/pcx_loader.h"

#include <algorithm>
#include <cstring>

#include "graphics/pcx_format.h"
#include "graphics/screen_pages.h"
#include "platform/pc.h"
#include "support/io_check.h"

uint8_t* ReadBuffer;
uint16_t ChunkBytes;
uint16_t OutputPosition;
uint8_t PendingRun;
uint32_t DroppedPixels;
PcxChunkDecoder ChunkDecoder;

void ResetPcxLoaderState() {
  ReadBuffer = nullptr;
  ChunkBytes = 0;
  OutputPosition = 0;
  PendingRun = 0;
  DroppedPixels = 0;
  ChunkDecoder = nullptr;
}

namespace {

constexpr int32_t kPaletteTail = kPcxPaletteTail;
static_assert(kPcxPaletteTail == 1 + kPaletteBytes);
// Shorter, the header and the palette would overlap: nothing could be decoded without taking
// one of them for pixels.
constexpr int32_t kShortestPicture = kPcxHeaderBytes + kPaletteTail;
// The emulated DOS's size for a file of 2 GiB - 1 or more, larger than DOS holds: such a file
// is refused unread.
constexpr int32_t kBeyondDos = INT32_MAX;

void Finish(pc::RawFile& f, const CountedString& name) {
  pc::Close(f);
  CheckIOResult(name.View(), "close");
  pc::FreeMem(ReadBuffer, kPcxReadBuffer);
  ReadBuffer = nullptr;
}

// What to ask of the read at `at` of a file of `size` bytes: a whole buffer, except where that
// would leave the marker and palette split between this read and the next; then this one
// stops in front of the marker, and the next brings them whole.
uint16_t ReadCount(int64_t at, int64_t size) {
  const int64_t left = size - at;
  if (left > kPcxReadBuffer && left - kPcxReadBuffer < kPaletteTail)
    return static_cast<uint16_t>(left - kPaletteTail);
  return kPcxReadBuffer;
}

// Decodes the first ChunkBytes bytes from `in`. The output position and the pending run count
// are all a chunk hands on to the next, so a count byte at the very end of one chunk applies
// to the first byte of the next.
void DecodeChunk(const uint8_t* in) {
  // Chosen at the first load, unless a test chose.
  if (!ChunkDecoder) ChunkDecoder = PcxDecoderFor(FastestPcxDecodePath());
  PcxDecodeState state{OutputPosition, PendingRun, 0};
  ChunkDecoder(in, ChunkBytes, ActivePage.Address, state);
  OutputPosition = state.Position;
  PendingRun = state.Run;
  // Counted for the authoring checker; a stream that overflows even this is long past caring.
  DroppedPixels = state.Dropped > UINT32_MAX - DroppedPixels ? UINT32_MAX : DroppedPixels + state.Dropped;
}

}  // namespace

int16_t LoadPcx(const CountedString& name) {
  pc::RawFile f;
  pc::Reset(f, name.View());
  if (pc::IOResult() != 0) return 3;
  // From here on a failed file operation is nothing the caller could act on: each is checked,
  // and ends the program with its run-time error.

  ReadBuffer = static_cast<uint8_t*>(pc::GetMem(kPcxReadBuffer));

  const int32_t size = pc::FileSize(f);
  CheckIOResult(name.View(), "size");
  if (size < kShortestPicture || size == kBeyondDos) {
    Finish(f, name);
    return 2;
  }
  // Positions in the file are 64-bit: the last read can reach past the largest 32-bit one.
  const int64_t dataEnd = int64_t{size} - kPaletteTail;

  // Block reads from the start of the file: the first brings the header, the last the marker
  // and the palette.
  PendingRun = 0;
  OutputPosition = 0;
  DroppedPixels = 0;
  int64_t bufferAt = 0;  // the file offset of the buffer's first byte
  int64_t fileAt = 0;    // the offset of the next byte to read
  for (;;) {
    const uint16_t want = ReadCount(fileAt, size);
    uint16_t got = 0;
    pc::BlockRead(f, ReadBuffer, want, &got);
    CheckIOResult(name.View(), "pixels");
    if (fileAt == 0) {
      if (got < 2) {
        // The file ended before its version byte: the header is read as bytes that must be
        // there, and the short read is the run-time error.
        pc::BlockRead(f, ReadBuffer + got, static_cast<uint16_t>(2 - got));
        CheckIOResult(name.View(), "header");
      }
      if (ReadBuffer[1] < kPcxFirstVersion) {
        Finish(f, name);
        return 2;
      }
    }
    bufferAt = fileAt;
    fileAt += got;
    // Only the bytes from the end of the header up to the marker are pixels.
    const int64_t from = std::max<int64_t>(bufferAt, kPcxHeaderBytes);
    const int64_t to = std::min(fileAt, dataEnd);
    if (to > from) {
      ChunkBytes = static_cast<uint16_t>(to - from);
      DecodeChunk(ReadBuffer + (from - bufferAt));
    }
    // A short read is the end of the file as it stands now, whatever its size said; otherwise
    // the reading goes on until the marker and palette are in.
    if (got < want || fileAt >= size) break;
  }

  // The marker and palette are in the buffer unless the file changed its length under us.
  const uint8_t* tail =
      bufferAt <= dataEnd && fileAt >= dataEnd + kPaletteTail ? ReadBuffer + (dataEnd - bufferAt) : nullptr;
  uint8_t marker = 0;
  if (tail) {
    marker = tail[0];
  } else {
    pc::Seek(f, static_cast<int32_t>(dataEnd));
    CheckIOResult(name.View(), "seek to the palette");
    pc::BlockRead(f, &marker, 1);
    CheckIOResult(name.View(), "palette marker");
  }
  if (marker != kPcxPaletteMarker) {
    Finish(f, name);
    return 2;
  }
  if (tail) {
    std::memcpy(PicturePalette, tail + 1, kPaletteBytes);
  } else {
    pc::BlockRead(f, PicturePalette, kPaletteBytes);
    CheckIOResult(name.View(), "palette");
  }
  // The file holds 8-bit components, the DAC takes 6.
  for (uint8_t& component : PicturePalette) component = static_cast<uint8_t>(component >> 2);

  Finish(f, name);
  return 0;
}
