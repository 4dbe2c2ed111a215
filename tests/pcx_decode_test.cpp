// Every fast decoding path against the plain reference: the same page bytes and the same state
// after each chunk, on the test pictures and on fuzzed streams, with chunk boundaries anywhere,
// pending counts carried over and output positions up to the page's end. Each path writes into
// a page whose memory past the reference's last decoded byte is read-only, so a write beyond
// the decoded data, even of the byte already there, ends the test.
#include "graphics/pcx_decode.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "graphics/pcx_format.h"
#include "graphics/screen_pages.h"
#include "tools/pcx_encoder.h"

// The path as the test log names it (gtest finds it beside the type, which is global).
void PrintTo(PcxDecodePath path, std::ostream* os) { *os << PcxDecodePathName(path); }

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<PcxDecodePath> FastPaths() {
  std::vector<PcxDecodePath> paths;
  for (const PcxDecodePath path : kPcxDecodePaths)
    if (path != PcxDecodePath::Reference && PcxDecodePathRuns(path)) paths.push_back(path);
  return paths;
}

// A stream cut into chunks as the loader's reads would cut it, and where it starts.
struct Stream {
  Bytes Data;
  std::vector<size_t> Cuts;  // chunk ends, ascending, the last one Data.size()
  PcxDecodeState Start;
};

// What the page holds before decoding: one of a few patterns, so that no stored byte can pass
// for one that was there.
const Bytes& StartPage(unsigned seed) {
  static const std::vector<Bytes> pages = [] {
    std::vector<Bytes> p(7, Bytes(kPageBytes));
    for (unsigned s = 0; s < p.size(); ++s)
      for (int i = 0; i < kPageBytes; ++i) p[s][i] = static_cast<uint8_t>(i * 7 + s * 31);
    return p;
  }();
  return pages[seed % pages.size()];
}

// A page of 64,000 bytes whose memory from a given offset on is read-only.
class FencedPage {
 public:
#ifdef _WIN32
  FencedPage() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    pageSize_ = system.dwPageSize;
    bytes_ = 3 * pageSize_ + (kPageBytes / pageSize_ + 1) * pageSize_;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, bytes_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  }
  ~FencedPage() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
  }
#else
  FencedPage() {
    pageSize_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    bytes_ = 3 * pageSize_ + (kPageBytes / pageSize_ + 1) * pageSize_;
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~FencedPage() {
    if (base_) munmap(base_, bytes_);
  }
#endif
  FencedPage(const FencedPage&) = delete;
  FencedPage& operator=(const FencedPage&) = delete;

  // The page holds `contents`; everything from page[fence + slack] on cannot be written. The
  // fence stands on a page of memory, so page[fence] is as far from one as the slack says.
  uint8_t* Fence(const Bytes& contents, size_t fence, size_t slack = 0) {
    Protect(base_, bytes_, false);
    const size_t boundary = pageSize_ + (fence + slack + pageSize_ - 1) / pageSize_ * pageSize_;
    uint8_t* page = base_ + boundary - fence - slack;
    std::memcpy(page, contents.data(), kPageBytes);
    Protect(base_ + boundary, bytes_ - boundary, true);
    return page;
  }
  bool Ok() const { return base_ != nullptr; }

 private:
  static void Protect(uint8_t* from, size_t bytes, bool readOnly) {
#ifdef _WIN32
    DWORD was = 0;
    VirtualProtect(from, bytes, readOnly ? PAGE_READONLY : PAGE_READWRITE, &was);
#else
    mprotect(from, bytes, readOnly ? PROT_READ : PROT_READ | PROT_WRITE);
#endif
  }
  size_t pageSize_ = 0;
  size_t bytes_ = 0;
  uint8_t* base_ = nullptr;
};

// Runs the stream through the reference and through path; answers the first difference. With a
// slack, the bytes past the decoded data up to the fence are writable, and only the comparison
// of the page shows a write there.
std::string Compare(PcxDecodePath path, const Stream& s, FencedPage& fenced, unsigned seed = 0,
                    size_t slack = 0) {
  const Bytes& before = StartPage(seed);
  Bytes want = before;
  std::vector<PcxDecodeState> wantStates;
  PcxDecodeState state = s.Start;
  size_t at = 0;
  for (const size_t cut : s.Cuts) {
    DecodePcxReference(s.Data.data() + at, cut - at, want.data(), state);
    wantStates.push_back(state);
    at = cut;
  }
  uint8_t* page = fenced.Fence(before, state.Position, slack);
  state = s.Start;
  at = 0;
  const PcxChunkDecoder decode = PcxDecoderFor(path);
  for (size_t i = 0; i < s.Cuts.size(); ++i) {
    // Each chunk alone in memory, so a read past its end shows under AddressSanitizer.
    const Bytes chunk(s.Data.begin() + static_cast<ptrdiff_t>(at),
                      s.Data.begin() + static_cast<ptrdiff_t>(s.Cuts[i]));
    decode(chunk.data(), chunk.size(), page, state);
    const PcxDecodeState& w = wantStates[i];
    if (state.Position != w.Position || state.Run != w.Run || state.Dropped != w.Dropped)
      return "chunk " + std::to_string(i) + ": position " + std::to_string(state.Position) + " run " +
             std::to_string(state.Run) + " dropped " + std::to_string(state.Dropped) + ", expected " +
             std::to_string(w.Position) + " run " + std::to_string(w.Run) + " dropped " +
             std::to_string(w.Dropped);
    at = s.Cuts[i];
  }
  if (std::memcmp(page, want.data(), kPageBytes) == 0) return {};
  for (int i = 0; i < kPageBytes; ++i)
    if (page[i] != want[i])
      return "page byte " + std::to_string(i) + ": " + std::to_string(page[i]) + ", expected " +
             std::to_string(want[i]);
  return {};
}

// The stream of a whole file, cut as the loader reads it: the first chunk after the 128-byte
// header, then 32,767 bytes each.
Stream FileStream(const Bytes& file) {
  Stream s;
  s.Data.assign(file.begin() + kPcxHeaderBytes, file.end() - 769);
  for (size_t cut = 32767 - kPcxHeaderBytes; cut < s.Data.size(); cut += 32767) s.Cuts.push_back(cut);
  s.Cuts.push_back(s.Data.size());
  return s;
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PcxDecodeTest : public ::testing::TestWithParam<PcxDecodePath> {
 protected:
  FencedPage fenced_;
};

std::string PathName(const ::testing::TestParamInfo<PcxDecodePath>& info) {
  return PcxDecodePathName(info.param);
}

TEST(PcxDecodePaths, TheFastestRunsAndX86HasTheVectorOnes) {
  EXPECT_TRUE(PcxDecodePathRuns(PcxDecodePath::Reference));
  EXPECT_TRUE(PcxDecodePathRuns(PcxDecodePath::Scalar));
  EXPECT_TRUE(PcxDecodePathRuns(FastestPcxDecodePath()));
#if defined(__x86_64__)
  EXPECT_TRUE(PcxDecodePathRuns(PcxDecodePath::Sse2));
  EXPECT_NE(FastestPcxDecodePath(), PcxDecodePath::Scalar);
  EXPECT_EQ(PcxDecodePathRuns(PcxDecodePath::Avx2), __builtin_cpu_supports("avx2") != 0);
#endif
}

TEST_P(PcxDecodeTest, TestPicturesDecodeAsTheReferenceDecodesThem) {
  ASSERT_TRUE(fenced_.Ok());
  const std::filesystem::path source(VORTELLAN_SOURCE_DIR);
  std::vector<std::pair<std::string, Bytes>> files;
  for (const char* name :
       {"data/main.pcx", "data/pearl.pcx", "tests/fixtures/netpbm.pcx", "tests/fixtures/imagemagick.pcx"})
    files.emplace_back(name, ReadFile(source / name));
  // A flat picture (long runs, rows and runs crossing) and uniform noise (mostly runs of one).
  Bytes flat(kPageBytes), noise(kPageBytes), palette(768, 0);
  std::mt19937 random(15);
  for (int i = 0; i < kPageBytes; ++i) {
    flat[i] = static_cast<uint8_t>(i < 40000 ? 0xC8 + i / 16000 : (i / 700) % 3 * 17);
    noise[i] = static_cast<uint8_t>(random());
  }
  files.emplace_back("flat", pcx::Encode(flat.data(), kScreenWidth, kScreenHeight, palette.data()));
  files.emplace_back("noise", pcx::Encode(noise.data(), kScreenWidth, kScreenHeight, palette.data()));
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    ASSERT_GT(file.size(), 897u);
    const Stream s = FileStream(file);
    EXPECT_EQ(Compare(GetParam(), s, fenced_), "");
    // And cut at every point of a stretch, so each byte in turn ends a chunk.
    for (size_t cut = 1000; cut < 1200; ++cut) {
      Stream split = s;
      split.Cuts.insert(split.Cuts.begin(), cut);
      ASSERT_EQ(Compare(GetParam(), split, fenced_), "") << "cut at " << cut;
    }
  }
}

// Byte sources that reach every role in every place: counts of one, of nothing and of 63,
// long stretches of bytes at or above C0h where only the alternation tells counts from values.
uint8_t FuzzByte(std::mt19937& random, int mode) {
  const unsigned r = random();
  switch (mode) {
    case 0:
      return static_cast<uint8_t>(r);
    case 1:
      return static_cast<uint8_t>(r % 4 == 0 ? r >> 8 : 0xC0 + (r >> 8) % 64);
    case 2: {
      static constexpr uint8_t kBytes[] = {0x00, 0x01, 0xBF, 0xC0, 0xC1, 0xC2, 0xFF, 0xC1, 0xC1, 0x7F};
      return kBytes[r % std::size(kBytes)];
    }
    case 3:
      return static_cast<uint8_t>(r % 8 == 0 ? 0xC0 + (r >> 8) % 64 : (r >> 8) % 0xC0);
    default:
      return static_cast<uint8_t>(r % 3 == 0 ? 0xC1 : r % 3 == 1 ? 0xFF : (r >> 8) % 0xC0);
  }
}

TEST_P(PcxDecodeTest, FuzzedStreamsDecodeAsTheReferenceDecodesThem) {
  ASSERT_TRUE(fenced_.Ok());
  std::mt19937 random(1941);
  for (int n = 0; n < 20000; ++n) {
    Stream s;
    const int mode = static_cast<int>(random() % 5);
    const size_t length = random() % 4 == 0 ? random() % 40 : random() % 3000;
    for (size_t i = 0; i < length; ++i) s.Data.push_back(FuzzByte(random, mode));
    // Anywhere in the page, often near its end, with or without a pending count.
    const unsigned where = random() % 4;
    s.Start.Position = static_cast<uint16_t>(where == 0   ? kPageBytes - random() % 3000
                                             : where == 1 ? kPageBytes - random() % 200
                                                          : random() % kPageBytes);
    s.Start.Run = static_cast<uint8_t>(random() % 3 == 0 ? random() % 64 : 0);
    const size_t chunks = random() % 4;
    for (size_t i = 0; i < chunks && length > 0; ++i) s.Cuts.push_back(random() % length);
    std::sort(s.Cuts.begin(), s.Cuts.end());
    s.Cuts.push_back(length);
    const std::string fault = Compare(GetParam(), s, fenced_, static_cast<unsigned>(n));
    ASSERT_EQ(fault, "") << "stream " << n << " of " << length << " bytes, mode " << mode << ", from "
                         << s.Start.Position << " run " << int{s.Start.Run};
  }
}

// Long stretches of nothing but counts and their values, as flat pictures are, which the vector
// paths store without a branch and furthest ahead: runs of one and of 63, values at or above
// C0h, often one colour for many runs on end with now and then one run of another, now and
// then a single pixel, alone or after a count of nothing; anywhere in the page and cut anywhere.
TEST_P(PcxDecodeTest, StretchesOfRunsDecodeAsTheReferenceDecodesThem) {
  ASSERT_TRUE(fenced_.Ok());
  std::mt19937 random(1942);
  for (int n = 0; n < 5000; ++n) {
    Stream s;
    const size_t pairs = random() % 1500;
    const unsigned breaks = random() % 3 == 0 ? 0 : 1 + random() % 40;  // one in this many breaks
    // Each run a colour of its own, or the colour kept for about this many runs.
    const unsigned keep = random() % 2 == 0 ? 0 : 1 + random() % 100;
    uint8_t colour = static_cast<uint8_t>(random());
    for (size_t i = 0; i < pairs; ++i) {
      const unsigned r = random();
      if (breaks > 0 && r % (breaks * 8) == 0) {
        if (r % 2) s.Data.push_back(0xC0);  // a count of nothing, here followed by a single
        s.Data.push_back(static_cast<uint8_t>((r >> 8) % 0xC0));
        continue;
      }
      const unsigned kind = (r >> 4) % 4;
      const unsigned run = kind == 0 ? 1 : kind == 1 ? 63 : 1 + (r >> 8) % 63;
      if (keep == 0 || (r >> 16) % keep == 0) colour = static_cast<uint8_t>(r >> 24);
      // Now and then one run of another colour among them.
      const bool odd = keep > 0 && (r >> 12) % (2 * keep) == 1;
      s.Data.push_back(static_cast<uint8_t>(0xC0 + run));
      s.Data.push_back(odd ? static_cast<uint8_t>(colour ^ (1 + (r >> 24) % 255)) : colour);
    }
    const size_t length = s.Data.size();
    const unsigned where = random() % 3;
    s.Start.Position =
        static_cast<uint16_t>(where == 0 ? kPageBytes - random() % 4000 : random() % kPageBytes);
    const size_t chunks = random() % 4;
    for (size_t i = 0; i < chunks && length > 0; ++i) s.Cuts.push_back(random() % length);
    std::sort(s.Cuts.begin(), s.Cuts.end());
    s.Cuts.push_back(length);
    const std::string fault = Compare(GetParam(), s, fenced_, static_cast<unsigned>(n));
    ASSERT_EQ(fault, "") << "stream " << n << " of " << length << " bytes, from " << s.Start.Position;
  }
}

// Many runs of one colour on end, which the vector paths store as one span once it ends: the
// span ends where the data ends, where the page ends (mid-run, on a run's last pixel or at the
// end of a block of runs), or at the codes after it, its end at any alignment.
TEST_P(PcxDecodeTest, SpansOfOneColourEndExactlyWhereTheyEnd) {
  ASSERT_TRUE(fenced_.Ok());
  constexpr uint8_t kColour = 0x33;
  const struct Tail {
    const char* name;
    Bytes bytes;
    unsigned pixels;
  } tails[] = {
      {"nothing after", {}, 0},
      {"a count of nothing, then a single of the colour", {0xC0, kColour, 0xC5, kColour}, 6},
      {"a run of another colour", {0xC7, 0x44}, 7},
      {"a count as the last byte", {0xC9}, 0},
      {"a count of nothing as the last byte", {0xC0}, 0},
  };
  for (const Tail& tail : tails)
    for (const unsigned pairs : {40u, 100u})
      for (unsigned last = 1; last <= 63; last += 6) {
        Stream s;
        std::vector<int> ends;  // pixels up to the end of each block of 32 runs, and of all
        int pixels = 0;
        for (unsigned i = 0; i < pairs; ++i) {
          const unsigned run = i + 1 == pairs ? last : 63 - i % 5;
          s.Data.insert(s.Data.end(), {static_cast<uint8_t>(0xC0 + run), kColour});
          pixels += static_cast<int>(run);
          if (i % 32 == 31) ends.push_back(pixels);
        }
        s.Data.insert(s.Data.end(), tail.bytes.begin(), tail.bytes.end());
        pixels += static_cast<int>(tail.pixels);
        ends.push_back(pixels);
        s.Cuts = {s.Data.size()};
        // The page ending this many pixels after one of those ends (before it, if negative),
        // or far from the page's end; the data's end at three alignments.
        for (const int end : ends)
          for (const int after : {-64, -33, -32, -31, -7, -1, 0, 1, 31, 32, 33, 5000})
            for (const size_t slack : {0, 1, 13}) {
              s.Start.Position =
                  static_cast<uint16_t>(after == 5000 ? 1000 + last : kPageBytes - end - after);
              ASSERT_EQ(Compare(GetParam(), s, fenced_, 0, slack), "")
                  << tail.name << ", " << pairs << " runs, the last of " << last << ", page end " << after
                  << " after pixel " << end << ", slack " << slack;
            }
      }
}

// Hand-made streams where the fast loop's shortcuts end: a count as the last byte of a block or
// of the chunk, runs of nothing, the page filling up mid-block.
TEST_P(PcxDecodeTest, EdgeStreamsDecodeAsTheReferenceDecodesThem) {
  ASSERT_TRUE(fenced_.Ok());
  Bytes singles(300);
  for (size_t i = 0; i < singles.size(); ++i) singles[i] = static_cast<uint8_t>(i % 191);
  auto with = [&](std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
    Bytes b = singles;
    for (const auto& [at, value] : bytes) b[at] = value;
    return b;
  };
  // 32 runs of one: a block that the vector paths store 64 bytes a run, reaching 63 bytes ahead.
  Bytes ones;
  for (int i = 0; i < 32; ++i) ones.insert(ones.end(), {0xC1, static_cast<uint8_t>(0x2A + i)});
  auto then = [](Bytes b, const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return b;
  };
  Bytes hidden = then(ones, ones);
  hidden[20] = 0xC0;  // a count of nothing: the byte after it is a single pixel, not a value
  hidden[21] = 0x05;
  struct Case {
    const char* name;
    Bytes data;
    uint16_t position;
    uint8_t run;
  } cases[] = {
      {"count as a block's last byte", with({{63, 0xC5}}), 0, 0},
      {"count of nothing as a block's last byte", with({{63, 0xC0}}), 0, 0},
      {"count of nothing first", with({{0, 0xC0}, {1, 0xC3}}), 0, 0},
      {"counts of nothing in a stretch of high bytes",
       with({{10, 0xC2}, {11, 0xC0}, {12, 0xC0}, {13, 0xC0}, {14, 0xC4}}), 0, 0},
      {"a pending run at the start", singles, 100, 63},
      {"a pending run whose value is a count", with({{0, 0xC7}}), 100, 5},
      {"a chunk ending on a count", with({{299, 0xFF}}), 0, 0},
      {"runs of 63 to the page's end", Bytes(300, 0xFF), kPageBytes - 5000, 0},
      {"singles to the page's end", singles, kPageBytes - 200, 0},
      {"runs of one, then fewer pixels than their stores reached",
       then(ones, Bytes(singles.begin(), singles.begin() + 40)), 0, 0},
      {"runs of one with a count of nothing among them", then(hidden, singles), 0, 0},
      {"a full page", singles, kPageBytes, 0},
      {"a full page, a run pending", singles, kPageBytes, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream s{c.data, {c.data.size()}, {c.position, c.run}};
    EXPECT_EQ(Compare(GetParam(), s, fenced_), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PcxDecodeTest, ::testing::ValuesIn(FastPaths()), PathName);

// The reference itself: what the format says, including what the loader mended: a chunk that
// ends on a count byte writes nothing at all.
TEST(PcxDecodeReference, WritesExactlyTheDecodedBytes) {
  FencedPage fenced;
  ASSERT_TRUE(fenced.Ok());
  struct Case {
    const char* name;
    Bytes data;
    PcxDecodeState start;
    Bytes pixels;  // written from start.Position
    PcxDecodeState end;
  } cases[] = {
      {"singles", {1, 2, 3}, {}, {1, 2, 3}, {3, 0}},
      {"a run", {0xC4, 9}, {}, {9, 9, 9, 9}, {4, 0}},
      {"a count of nothing", {0xC0, 0xC2, 7}, {}, {7, 7}, {2, 0}},
      {"a high single", {0xC1, 0xC0, 0xC1, 0xFF}, {}, {0xC0, 0xFF}, {2, 0}},
      {"ending on a count", {5, 0xC3}, {}, {5}, {1, 3}},
      {"a pending run", {8, 1}, {10, 2}, {8, 8, 1}, {13, 0}},
      {"cut at the page's end", {0xFF, 4, 5}, {kPageBytes - 3, 0}, {4, 4, 4}, {kPageBytes, 0, 60 + 1}},
      {"singles past the end dropped", {1, 2, 3}, {kPageBytes - 1, 0}, {1}, {kPageBytes, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes& before = StartPage(0);
    Bytes want = before;
    std::copy(c.pixels.begin(), c.pixels.end(), want.begin() + c.start.Position);
    uint8_t* page = fenced.Fence(before, c.end.Position);
    PcxDecodeState state = c.start;
    DecodePcxReference(c.data.data(), c.data.size(), page, state);
    EXPECT_EQ(state.Position, c.end.Position);
    EXPECT_EQ(state.Run, c.end.Run);
    EXPECT_EQ(state.Dropped, c.end.Dropped);
    EXPECT_EQ(Bytes(page, page + kPageBytes), want);
  }
}

}  // namespace
