// Video memory is plain memory that whoever writes it changes at once (the program's stores, a
// file read straight into it), and the host's compare sees every change of the visible page and
// nothing else.
#include "platform/video_ram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "hosts/common/change_watch.h"
#include "support/machine_fixture.h"

namespace {

using window_host::ChangeWatch;

TEST(VideoRamTest, StartsBlankInPagesOfItsOwn) {
  pc::VideoRam ram;
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ram.data()) % 4096, 0u);
  for (size_t i = 0; i < ram.size(); ++i) ASSERT_EQ(ram[i], 0) << i;
  ram.fill(7);
  EXPECT_EQ(ram[0], 7);
  EXPECT_EQ(ram[65535], 7);
}

class VideoRamFileTest : public MachineTest {};

// The visible page changed by stores anywhere in it, by the same bytes written again, and by
// stores past it, in the memory the program may use for itself.
TEST_F(VideoRamFileTest, TheCompareSeesAChangeOfTheVisiblePageAndNothingElse) {
  struct Case {
    const char* what;
    size_t offset;
    bool differs;  // a byte that was not there before
    bool visible;
  };
  const Case cases[] = {
      {"the first byte", 0, true, true},
      {"the middle", 30000, true, true},
      {"the last visible byte", 63999, true, true},
      {"the first byte, written again as it was", 0, false, false},
      {"past the visible page", 64000, true, false},
      {"the last byte", 65535, true, false},
  };
  ChangeWatch watch;
  (void)watch.Look(M());
  for (const Case& c : cases) {
    uint8_t& byte = M().vga.memory[c.offset];
    byte = static_cast<uint8_t>(c.differs ? byte ^ 0x5A : byte);
    EXPECT_EQ(watch.Look(M()).visible, c.visible) << c.what;
    EXPECT_FALSE(watch.Look(M()).visible) << c.what << ", looked at twice";
  }
}

TEST_F(VideoRamFileTest, AFileReadIntoVideoMemoryArrivesAndIsSeen) {
  std::string bytes(40000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  std::ofstream(Dir() / "screen.raw", std::ios::binary) << bytes;
  pc::RawFile f;
  pc::Reset(f, "screen.raw");
  ASSERT_EQ(pc::IOResult(), 0);
  ChangeWatch watch;
  (void)watch.Look(M());
  uint8_t* video = pc::VideoMemory();
  size_t at = 0;
  for (const uint16_t count : {uint16_t{16}, uint16_t{32000}, uint16_t{7984}}) {
    pc::BlockRead(f, video + at, count);
    ASSERT_EQ(pc::IOResult(), 0) << count;
    EXPECT_TRUE(watch.Look(M()).visible) << count;
    EXPECT_EQ(std::memcmp(video + at, bytes.data() + at, count), 0) << count;
    at += count;
  }
  pc::Close(f);
}

}  // namespace
