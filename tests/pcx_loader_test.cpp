#include "graphics/pcx_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/screen_pages.h"
#include "tests/support/graphics_fixture.h"
#include "tools/pcx_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Never a decoded value of a single byte (those are below C0h) and never a 6-bit component, so
// any byte the loader touches shows.
constexpr uint8_t kUntouched = 0xEE;

Bytes TestPalette() {
  Bytes palette(kPaletteBytes);
  for (int i = 0; i < kPaletteBytes; ++i) palette[i] = static_cast<uint8_t>(i);
  return palette;
}

// A file as the loader sees it: the 128-byte header (only the version matters), the encoded
// data, the marker and 768 palette bytes. GCC 12 at -O3 reports the inserts after the header as
// reads and writes out of bounds, false positives inside std::vector::insert (GCC bug 107852).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
Bytes PcxFile(const Bytes& data, uint8_t version = 5, uint8_t marker = 12,
              const Bytes& palette = TestPalette()) {
  Bytes file(128, 0);
  file[0] = 10;
  file[1] = version;
  file.insert(file.end(), data.begin(), data.end());
  file.push_back(marker);
  file.insert(file.end(), palette.begin(), palette.end());
  return file;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

Bytes WithoutLast(Bytes b) {
  b.pop_back();
  return b;
}
Bytes Repeat(size_t count, uint8_t value) { return Bytes(count, value); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Singles below C0h, in a cycle that shows any byte out of place.
Bytes Singles(size_t count, int start = 0) {
  Bytes b(count);
  for (size_t i = 0; i < count; ++i) b[i] = static_cast<uint8_t>((start + i) % 191);
  return b;
}

class PcxLoaderTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Prepare();
  }
  // A new machine for the next case of a table, with the failures its disk is to have.
  void Fresh(std::function<int(pc::RawFileOp)> faults = {}) {
    pc::MachineOptions options;
    options.rawFileFault = std::move(faults);
    Boot(options);
    StartPages();
    Prepare();
  }
  void Prepare() {
    ResetPcxLoaderState();
    Clear(PageTable[1], kUntouched);
    std::fill(M().vga.memory.begin() + kPageBytes, M().vga.memory.end(), kUntouched);
    Clear(PageTable[2], kUntouched);
    for (uint8_t& b : PicturePalette) b = kUntouched;
  }
  void Put(const std::string& name, const Bytes& bytes) {
    std::ofstream(Dir() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static int16_t Load(const char* name) { return LoadPcx(CountedString(name)); }
  static Bytes PageBytes(const uint8_t* page, size_t count = kPageBytes) { return Bytes(page, page + count); }
  static Bytes Palette() { return Bytes(PicturePalette, PicturePalette + kPaletteBytes); }
  static Bytes Shifted(const Bytes& palette) {
    Bytes out(palette);
    for (uint8_t& b : out) b = static_cast<uint8_t>(b >> 2);
    return out;
  }
  // What the page must hold after decoding this stream: the stream, then untouched bytes.
  static Bytes PageAfter(const Bytes& stream) {
    Bytes page(kPageBytes, kUntouched);
    std::copy(stream.begin(), stream.begin() + std::min<size_t>(stream.size(), kPageBytes), page.begin());
    return page;
  }
  // Nothing of the load is left behind: the buffer is back on the heap and the file closed.
  void ExpectCleanedUp(int32_t freeBefore) {
    EXPECT_EQ(pc::MemAvail(), freeBefore);
    EXPECT_EQ(ReadBuffer, nullptr);
    EXPECT_EQ(M().files.OpenCount(), 0);
  }
};

TEST_F(PcxLoaderTest, OurEncodersFullScreenPictureRoundTripsByteForByte) {
  Bytes pixels(kPageBytes);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      pixels[kScreenWidth * y + x] = static_cast<uint8_t>(x < 100 ? (x * 3 + y) : (x / 50) * 40 + (y / 20));
  const Bytes palette = TestPalette();
  for (uint8_t page : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "page " << int{page});
    SelectPage(page);
    Put("main.pcx", pcx::Encode(pixels.data(), kScreenWidth, kScreenHeight, palette.data()));
    const int32_t freeBefore = pc::MemAvail();
    ASSERT_EQ(Load("main.pcx"), 0);
    EXPECT_EQ(PageBytes(PageTable[page]), pixels);
    EXPECT_EQ(Palette(), Shifted(palette));
    EXPECT_EQ(OutputPosition, kPageBytes);
    ExpectCleanedUp(freeBefore);
  }
  EXPECT_EQ(PageBytes(M().vga.memory.data() + kPageBytes, M().vga.memory.size() - kPageBytes),
            Bytes(M().vga.memory.size() - kPageBytes, kUntouched));
}

TEST_F(PcxLoaderTest, PaletteComponentsLoseTheirTwoLowBits) {
  Bytes palette(kPaletteBytes);
  for (int i = 0; i < kPaletteBytes; ++i) palette[i] = static_cast<uint8_t>(255 - i % 256);
  Put("pic.pcx", PcxFile(Singles(10), 5, 12, palette));
  ASSERT_EQ(Load("pic.pcx"), 0);
  struct Case {
    uint8_t in, out;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {127, 31}, {128, 32}, {252, 63}, {253, 63}, {255, 63}};
  for (const Case& c : cases) {
    const int at = 255 - c.in;  // where that component value was placed
    EXPECT_EQ(PicturePalette[at], c.out) << int{c.in};
  }
  EXPECT_EQ(Palette(), Shifted(palette));
}

// The test picture of tests/fixtures/make_pcx_fixtures.sh, drawn again from its formula.
std::array<uint8_t, 3> SourceColour(int x, int y) {
  int c;
  if (y < 80)
    c = (x + 2 * y) % 250;
  else if (y < 140)
    c = 192 + (x / 40 + y / 25) % 58;
  else if (x % 37 == 0)
    c = 249;
  else
    c = (13 * (x / 100) + y / 10) % 250;
  return {static_cast<uint8_t>((37 * c) % 256), static_cast<uint8_t>((91 * c) % 256),
          static_cast<uint8_t>(c)};
}

TEST_F(PcxLoaderTest, PicturesOfOtherEncodersDecodeToTheSourceColours) {
  const std::filesystem::path fixtures = std::filesystem::path(VORTELLAN_SOURCE_DIR) / "tests" / "fixtures";
  for (const char* name : {"netpbm.pcx", "imagemagick.pcx"}) {
    SCOPED_TRACE(name);
    std::filesystem::copy_file(fixtures / name, Dir() / name,
                               std::filesystem::copy_options::overwrite_existing);
    // Longer than one read, so the decoder state is carried across a chunk boundary.
    ASSERT_GT(std::filesystem::file_size(Dir() / name), kPcxReadBuffer + 128u);
    Clear(ActivePage.Address, kUntouched);
    ASSERT_EQ(Load(name), 0);
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint8_t index = At(x, y);
        const std::array<uint8_t, 3> source = SourceColour(x, y);
        for (int k = 0; k < 3; ++k)
          if (PicturePalette[3 * index + k] != source[k] >> 2 && ++wrong <= 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " component " << k;
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(OutputPosition, kPageBytes);
  }
}

// Hand-built streams: what the page holds afterwards, and whether the palette was taken.
TEST_F(PcxLoaderTest, DecodesEdgeStreams) {
  const uint8_t kCount5 = 0xC5;
  struct Case {
    const char* name;
    Bytes file;
    int16_t result;
    Bytes page;  // the whole page afterwards
    bool paletteTaken;
  };
  const Case cases[] = {
      {"count byte ends a 32,767-byte chunk",
       PcxFile(Singles(kPcxReadBuffer - 1) + Bytes{kCount5} + Bytes{0x77, 0x01}), 0,
       PageAfter(Singles(kPcxReadBuffer - 1) + Repeat(5, 0x77) + Bytes{0x01}), true},
      {"count byte 192 is a run of nothing", PcxFile({0xC0, 0xC3, 0x55, 0x10}), 0,
       PageAfter({0x55, 0x55, 0x55, 0x10}), true},
      {"run of 63", PcxFile({0xFF, 0xC8, 0x01}), 0, PageAfter(Repeat(63, 0xC8) + Bytes{0x01}), true},
      {"single byte at or above C0h", PcxFile({0xC1, 0xC0, 0xC1, 0xFF}), 0, PageAfter({0xC0, 0xFF}), true},
      {"marker and palette in the last chunk are no pixels", PcxFile({1, 2, 3}), 0, PageAfter({1, 2, 3}),
       true},
      {"count byte right before the marker", PcxFile({1, 2, kCount5}), 0, PageAfter({1, 2}), true},
      {"data ends exactly at the end of a chunk", PcxFile(Singles(kPcxReadBuffer)), 0,
       PageAfter(Singles(kPcxReadBuffer)), true},
      {"data ends one byte into the second chunk", PcxFile(Singles(kPcxReadBuffer + 1)), 0,
       PageAfter(Singles(kPcxReadBuffer + 1)), true},
      {"three chunks", PcxFile(Singles(2 * kPcxReadBuffer + 100)), 0,
       PageAfter(Singles(2 * kPcxReadBuffer + 100)), true},
      {"runs cross line ends", PcxFile(Singles(300) + Bytes{0xE8, 0x42, 0x07}), 0,
       PageAfter(Singles(300) + Repeat(40, 0x42) + Bytes{0x07}), true},
      {"no data at all", PcxFile({}), 0, PageAfter({}), true},
      {"version 4", PcxFile({1, 2, 3}, 4), 2, PageAfter({}), false},
      {"version 0", PcxFile({1, 2, 3}, 0), 2, PageAfter({}), false},
      {"version 255", PcxFile({1, 2, 3}, 255), 0, PageAfter({1, 2, 3}), true},
      {"no marker", PcxFile({1, 2, 3}, 5, 11), 2, PageAfter({1, 2, 3}), false},
      {"one byte shorter than header and palette", WithoutLast(PcxFile({})), 2, PageAfter({}), false},
      {"only the two header bytes", Bytes{10, 5}, 2, PageAfter({}), false},
      {"one byte", Bytes{10}, 2, PageAfter({}), false},
      {"empty", Bytes{}, 2, PageAfter({}), false},
      {"header and palette tail overlap", Bytes{10, 5} + Singles(500) + Bytes{12} + Singles(300), 2,
       PageAfter({}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Put("pic.pcx", c.file);
    const int32_t freeBefore = pc::MemAvail();
    EXPECT_EQ(Load("pic.pcx"), c.result);
    EXPECT_EQ(PageBytes(ActivePage.Address), c.page);
    EXPECT_EQ(Palette(), c.paletteTaken ? Shifted(TestPalette()) : Bytes(kPaletteBytes, kUntouched));
    ExpectCleanedUp(freeBefore);
  }
}

TEST_F(PcxLoaderTest, APendingRunWaitsForTheNextChunk) {
  Put("pic.pcx", PcxFile(Singles(kPcxReadBuffer - 1) + Bytes{0xC5, 0x77}));
  ASSERT_EQ(Load("pic.pcx"), 0);
  EXPECT_EQ(OutputPosition, kPcxReadBuffer - 1 + 5);
  EXPECT_EQ(PendingRun, 0);
  // A count byte with nothing after it is left pending, not applied to the marker.
  Put("pic.pcx", PcxFile({0xC5}));
  ASSERT_EQ(Load("pic.pcx"), 0);
  EXPECT_EQ(PendingRun, 5);
  EXPECT_EQ(OutputPosition, 0);
}

// Streams that decode to more than a page: the page fills up and the rest is dropped. Page 1
// is video memory, 64 KiB, so a byte written past the 64,000 of the page would show.
TEST_F(PcxLoaderTest, NeverWritesPastTheEndOfThePage) {
  struct Case {
    const char* name;
    Bytes data;
    Bytes stream;  // the first 64,000 bytes of it are the page
  };
  Bytes runs;
  Bytes runStream;
  for (int i = 0; i < 1100; ++i) {
    runs = runs + Bytes{0xFF, static_cast<uint8_t>(i % 191)};
    runStream = runStream + Repeat(63, static_cast<uint8_t>(i % 191));
  }
  const Case cases[] = {
      {"runs of 63 far past the end", runs, runStream},
      {"singles past the end", Singles(kPageBytes + 10), Singles(kPageBytes + 10)},
      {"a run across the end", Singles(kPageBytes - 1) + Bytes{0xC5, 0x33, 0x01},
       Singles(kPageBytes - 1) + Bytes{0x33}},
      {"a run ending exactly at the end", Singles(kPageBytes - 5) + Bytes{0xC5, 0x33, 0xC2, 0x44},
       Singles(kPageBytes - 5) + Repeat(5, 0x33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Put("pic.pcx", PcxFile(c.data));
    EXPECT_EQ(Load("pic.pcx"), 0);
    EXPECT_EQ(PageBytes(PageTable[1]), PageAfter(c.stream));
    EXPECT_EQ(PageBytes(M().vga.memory.data() + kPageBytes, M().vga.memory.size() - kPageBytes),
              Bytes(M().vga.memory.size() - kPageBytes, kUntouched));
    EXPECT_EQ(OutputPosition, kPageBytes);
    EXPECT_EQ(Palette(), Shifted(TestPalette()));
  }
}

TEST_F(PcxLoaderTest, AFileThatCannotBeOpenedGivesThreeAndTakesNothing) {
  std::filesystem::create_directory(Dir() / "folder.pcx");
  for (const char* name : {"missing.pcx", "a/b.pcx", "folder.pcx", ""}) {
    SCOPED_TRACE(name);
    const int32_t freeBefore = pc::MemAvail();
    EXPECT_EQ(Load(name), 3);
    EXPECT_EQ(PageBytes(ActivePage.Address), PageAfter({}));
    EXPECT_EQ(Palette(), Bytes(kPaletteBytes, kUntouched));
    EXPECT_EQ(pc::IOResult(), 0);
    ExpectCleanedUp(freeBefore);
  }
}

TEST_F(PcxLoaderTest, NamesAreDosNamesWithoutLetterCase) {
  Put("MAIN.PCX", PcxFile({7, 8}));
  EXPECT_EQ(Load("main.pcx"), 0);
  EXPECT_EQ(PageBytes(ActivePage.Address, 3), (Bytes{7, 8, kUntouched}));
}

// Every file operation after the open is checked: a failure, or a short read where the bytes
// must be there, ends the program with the I/O error and names the file. An unchanged file
// takes its size, its reads and its close, nothing more.
TEST_F(PcxLoaderTest, FileFailuresAfterTheOpenAreRunTimeErrors) {
  using Op = pc::RawFileOp;
  struct Case {
    const char* name;
    Op op;
    int occurrence;  // 1 for the first operation of that kind
    int error;
    const char* what;
  } cases[] = {
      {"size", Op::Size, 1, 6, "invalid file handle: pic.pcx (size)"},
      {"first read, with the header", Op::Read, 1, 5, "file access denied: pic.pcx (pixels)"},
      {"second read, with the palette", Op::Read, 2, 100, "disk read error: pic.pcx (pixels)"},
      {"close", Op::Close, 1, 6, "invalid file handle: pic.pcx (close)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int seen = 0;
    Fresh([&](Op op) { return op == c.op && ++seen == c.occurrence ? c.error : 0; });
    // Two reads: the header and most of the data, then the rest, the marker and the palette.
    Put("pic.pcx", PcxFile(Singles(kPcxReadBuffer + 100)));
    EXPECT_EQ(Ends([] { Load("pic.pcx"); }), c.error);
    EXPECT_NE(M().errorOutput.find(c.what), std::string::npos) << M().errorOutput;
  }
}

// The operations a load takes, in order: no header read of its own, no end-of-file test, no
// seek, and the marker and palette come with the last data read.
TEST_F(PcxLoaderTest, ALoadIsItsSizeItsBlockReadsAndItsClose) {
  using Op = pc::RawFileOp;
  struct Case {
    const char* name;
    size_t dataBytes;
    std::vector<Op> ops;
  } cases[] = {
      {"one read", 5000, {Op::Size, Op::Read, Op::Close}},
      {"two reads", kPcxReadBuffer + 100, {Op::Size, Op::Read, Op::Read, Op::Close}},
      // A whole second buffer would stop short inside the palette: the first read stops in
      // front of the marker instead.
      {"palette would straddle two reads",
       kPcxReadBuffer - 128 - 100,
       {Op::Size, Op::Read, Op::Read, Op::Close}},
      {"three reads", 2 * kPcxReadBuffer, {Op::Size, Op::Read, Op::Read, Op::Read, Op::Close}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Op> ops;
    Fresh([&](Op op) {
      ops.push_back(op);
      return 0;
    });
    Put("pic.pcx", PcxFile(Singles(c.dataBytes)));
    EXPECT_EQ(Load("pic.pcx"), 0);
    EXPECT_EQ(ops, c.ops);
    EXPECT_EQ(PageBytes(ActivePage.Address), PageAfter(Singles(c.dataBytes)));
    EXPECT_EQ(Palette(), Shifted(TestPalette()));
  }
}

TEST_F(PcxLoaderTest, ClosingARefusedFileIsCheckedToo) {
  Fresh([](pc::RawFileOp op) { return op == pc::RawFileOp::Close ? 6 : 0; });
  Put("pic.pcx", PcxFile({1}, 4));
  EXPECT_EQ(Ends([] { Load("pic.pcx"); }), 6);
  EXPECT_NE(M().errorOutput.find("invalid file handle: pic.pcx (close)"), std::string::npos);
}

// Short reads where the bytes must be there: the file shrinks under the loader (as another
// program could cut it) right before its first read. The marker and palette are then sought
// and read on their own, and each of those operations is checked.
TEST_F(PcxLoaderTest, ShortReadsOfHeaderMarkerOrPaletteAreRunTimeErrors) {
  struct Case {
    const char* name;
    int64_t cutTo;  // the file's length at its first read
    int seekError;  // injected into the seek to the marker, or 0
    int error;
    const char* what;
  };
  const Bytes file = PcxFile(Singles(100));
  const int64_t dataEnd = static_cast<int64_t>(file.size()) - 769;
  const Case cases[] = {
      {"emptied", 0, 0, pc::kDiskReadError, "disk read error: pic.pcx (header)"},
      {"one byte left", 1, 0, pc::kDiskReadError, "disk read error: pic.pcx (header)"},
      {"marker gone", dataEnd, 0, pc::kDiskReadError, "disk read error: pic.pcx (palette marker)"},
      {"palette cut short", dataEnd + 1 + 767, 0, pc::kDiskReadError, "disk read error: pic.pcx (palette)"},
      {"the seek to the marker fails", dataEnd + 1, 100, 100,
       "disk read error: pic.pcx (seek to the palette)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = Dir() / "pic.pcx";
    int reads = 0;
    Fresh([&](pc::RawFileOp op) {
      if (op == pc::RawFileOp::Read && ++reads == 1)
        std::filesystem::resize_file(path, static_cast<uintmax_t>(c.cutTo));
      return op == pc::RawFileOp::Seek ? c.seekError : 0;
    });
    Put("pic.pcx", file);
    EXPECT_EQ(Ends([] { Load("pic.pcx"); }), c.error);
    EXPECT_NE(M().errorOutput.find(c.what), std::string::npos) << M().errorOutput;
  }
}

// A file cut while its pixels are read: the reading stops at the first read that comes back
// short or empty, whatever the size said, and what was not read is not decoded.
TEST_F(PcxLoaderTest, AFileThatShrinksWhileBeingReadStopsAtItsNewEnd) {
  struct Case {
    const char* name;
    uintmax_t cutTo;  // at the second read
    size_t decoded;
  } cases[] = {
      {"cut inside the second read", kPcxReadBuffer + 128, kPcxReadBuffer},
      {"cut at the end of the first: the second read gets nothing", kPcxReadBuffer, kPcxReadBuffer - 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int reads = 0;
    const std::filesystem::path path = Dir() / "pic.pcx";
    Fresh([&](pc::RawFileOp op) {
      if (op == pc::RawFileOp::Read && ++reads == 2) std::filesystem::resize_file(path, c.cutTo);
      return 0;
    });
    Put("pic.pcx", PcxFile(Singles(3 * kPcxReadBuffer)));
    // The marker is gone with the rest: the file is refused once the reading stops.
    EXPECT_EQ(Ends([] { Load("pic.pcx"); }), pc::kDiskReadError);
    EXPECT_NE(M().errorOutput.find("disk read error: pic.pcx (palette marker)"), std::string::npos)
        << M().errorOutput;
    EXPECT_EQ(reads, 3);  // two of pixels, one of the marker
    EXPECT_EQ(PageBytes(ActivePage.Address), PageAfter(Singles(c.decoded)));
  }
}

// DOS holds no file of 2 GiB or more, and the emulated DOS gives such a file the largest size
// it knows: the loader refuses it without reading its data. A sparse file costs no disk.
TEST_F(PcxLoaderTest, APictureOfTwoGibibytesIsRefusedUnread) {
  for (const uintmax_t bytes : {(uintmax_t{1} << 31) - 1, uintmax_t{1} << 31, uintmax_t{1} << 33}) {
    SCOPED_TRACE(bytes);
    int reads = 0;
    Fresh([&](pc::RawFileOp op) {
      reads += op == pc::RawFileOp::Read;
      return 0;
    });
    Put("pic.pcx", PcxFile(Singles(1000)));
    std::filesystem::resize_file(Dir() / "pic.pcx", bytes);
    const int32_t freeBefore = pc::MemAvail();
    EXPECT_EQ(Load("pic.pcx"), 2);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(PageBytes(ActivePage.Address), PageAfter({}));
    EXPECT_EQ(Palette(), Bytes(kPaletteBytes, kUntouched));
    ExpectCleanedUp(freeBefore);
  }
}

TEST_F(PcxLoaderTest, AHeapWithoutRoomForTheReadBufferEndsTheProgram) {
  pc::MachineOptions options;
  options.heapBytes = 32 * 1024;
  Boot(options);
  ResetScreenPagesState();
  InitGraphics();
  StartGraphics(1);
  ResetPcxLoaderState();
  Put("pic.pcx", PcxFile({1, 2, 3}));
  pc::GetMem(1024);
  EXPECT_EQ(Ends([] { Load("pic.pcx"); }), pc::kHeapOverflow);
}

}  // namespace
