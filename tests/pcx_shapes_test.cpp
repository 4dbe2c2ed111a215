// Pictures in every shape that has broken well-known PCX decoders (tests/support/pcx_shapes.h):
// each gives its defined result, writes nothing outside the page, and, used as main.pcx or
// pearl.pcx, never stops the program from reaching its hand-off (a picture too short for its
// header and palette, down to an empty file, is refused as any other damaged one).
#include "tests/support/pcx_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "tests/support/fuzz_harness.h"
#include "tests/support/graphics_fixture.h"
#include "tests/support/headless_run.h"

namespace {

using pcx_shapes::Outcome;
using pcx_shapes::Shape;

std::string TestName(const ::testing::TestParamInfo<Shape>& info) {
  std::string name = info.param.Name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

class PcxShapeTest : public GraphicsTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(PcxShapeTest, GivesItsDefinedResultAndStaysInsideThePage) {
  const Shape& shape = GetParam();
  {
    std::ofstream out(Dir() / "shape.pcx", std::ios::binary);
    out.write(reinterpret_cast<const char*>(shape.Bytes.data()),
              static_cast<std::streamsize>(shape.Bytes.size()));
  }
  // The page starts as a pattern, the 1,536 bytes of video memory behind it as a canary, and
  // the palette as values no file here gives.
  Pattern(ActivePage.Address);
  uint8_t* const tail = M().vga.memory.data() + kPageBytes;
  std::memset(tail, 0xA5, M().vga.memory.size() - kPageBytes);
  for (int i = 0; i < kPaletteBytes; ++i) PicturePalette[i] = static_cast<uint8_t>(64 + i % 64);
  std::vector<uint8_t> pageBefore(ActivePage.Address, ActivePage.Address + kPageBytes);
  std::array<uint8_t, kPaletteBytes> paletteBefore;
  std::copy(PicturePalette, PicturePalette + kPaletteBytes, paletteBefore.begin());

  int16_t result = -1;
  const int ended = Ends([&] { result = LoadPcx("shape.pcx"); });

  const bool pageSame = std::equal(pageBefore.begin(), pageBefore.end(), ActivePage.Address);
  const bool paletteSame = std::equal(paletteBefore.begin(), paletteBefore.end(), PicturePalette);
  switch (shape.Expect) {
    case Outcome::Refused:
      EXPECT_EQ(ended, -1) << M().errorOutput;
      EXPECT_EQ(result, 2);
      EXPECT_TRUE(pageSame);
      EXPECT_TRUE(paletteSame);
      break;
    case Outcome::RefusedAfterDecoding:
      EXPECT_EQ(ended, -1) << M().errorOutput;
      EXPECT_EQ(result, 2);
      EXPECT_FALSE(pageSame);
      EXPECT_TRUE(paletteSame);
      break;
    case Outcome::Loaded:
      EXPECT_EQ(ended, -1) << M().errorOutput;
      EXPECT_EQ(result, 0);
      EXPECT_FALSE(paletteSame);
      EXPECT_TRUE(
          std::all_of(PicturePalette, PicturePalette + kPaletteBytes, [](uint8_t c) { return c < 64; }));
      break;
  }
  if (shape.ShowsPicture) {
    const auto pixels = pcx_shapes::Pixels();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), ActivePage.Address))
        << "not the honest file's picture";
  }
  for (const auto& probe : shape.Probes)
    EXPECT_EQ(ActivePage.Address[probe.Offset], probe.Value) << "pixel " << probe.Offset;
  EXPECT_TRUE(std::all_of(tail, M().vga.memory.data() + M().vga.memory.size(), [](uint8_t b) {
    return b == 0xA5;
  })) << "written past the page";
  if (ended == -1) {
    EXPECT_EQ(ReadBuffer, nullptr);
    EXPECT_EQ(M().heap.LiveBlocks().size(), 1u) << "only page 2 may stay allocated";
    EXPECT_EQ(M().files.OpenCount(), 0);
  }
  // And the whole page and palette agree byte for byte with the format's rules.
  EXPECT_EQ(fuzz::PcxInput(shape.Bytes.data(), shape.Bytes.size()), "");
}

INSTANTIATE_TEST_SUITE_P(Shapes, PcxShapeTest, ::testing::ValuesIn(pcx_shapes::All()), TestName);

// The same files in a game directory: the start screen and the side menu go on with whatever the
// loader left, so the walk reaches FLY MISSION.
class PcxShapeRunTest : public ::testing::TestWithParam<Shape> {};

TEST_P(PcxShapeRunTest, AsEitherPictureTheWalkReachesItsHandOff) {
  const Shape& shape = GetParam();
  for (const char* picture : {"main.pcx", "pearl.pcx"}) {
    SCOPED_TRACE(picture);
    e2e::GameDirectory game;
    game.Write(picture, shape.Bytes);
    game.Write("mission.bat", e2e::kStaleHandOff);
    const e2e::Result run = game.Run(e2e::kTypicalRun);
    ASSERT_EQ(run.Signal, 0) << "killed by signal " << run.Signal;
    EXPECT_EQ(run.Status, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(game.Read("mission.bat"), e2e::FlyForm(6));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PcxShapeRunTest, ::testing::ValuesIn(pcx_shapes::All()), TestName);

}  // namespace

namespace {

// A picture of 2 GiB (a sparse file, no disk taken) is refused unread as either picture, and
// the walk reaches its hand-off at once, as for any other damaged picture.
TEST(PcxTwoGibibytes, AsEitherPictureTheWalkReachesItsHandOffAtOnce) {
  for (const char* picture : {"main.pcx", "pearl.pcx"}) {
    SCOPED_TRACE(picture);
    e2e::GameDirectory game;
    std::filesystem::resize_file(game.Path() / picture, std::uintmax_t{1} << 31);
    const e2e::Result run = game.Run(e2e::kTypicalRun);
    EXPECT_EQ(run.Status, 0) << run.Errors;
    EXPECT_EQ(game.Read("mission.bat"), e2e::FlyForm(6));
    // The program, its libraries and the other small files: nothing of the picture. (Wine
    // counts no process's reads: on Windows the walk's end is what is seen.)
#ifndef _WIN32
    EXPECT_LT(run.Io.bytesRead, uint64_t{1} << 20);
    EXPECT_GT(run.Io.readCalls, 0u) << "nothing was counted";
#endif
  }
}

}  // namespace
