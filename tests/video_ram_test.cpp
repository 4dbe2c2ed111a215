// Video memory that tells whether it was written: the first write after Watch is noted and goes
// through, whoever makes it (the program's stores, a file read straight into it).
#include "platform/video_ram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "support/machine_fixture.h"

namespace {

TEST(VideoRamTest, OnlyAWriteAfterWatchIsNoted) {
  pc::VideoRam ram;
  EXPECT_TRUE(ram.Written()) << "before any watch nothing is known";
  ASSERT_TRUE(ram.Watch());
  EXPECT_TRUE(ram.Watching());
  EXPECT_FALSE(ram.Written());
  volatile uint8_t read = ram[1234];
  (void)read;
  EXPECT_FALSE(ram.Written()) << "a read is not a write";
  struct Case {
    const char* what;
    size_t offset;
  };
  for (const Case c : {Case{"the first byte", 0}, Case{"the middle of a page", 30000},
                       Case{"the last visible byte", 63999}, Case{"the last byte", 65535}}) {
    ASSERT_TRUE(ram.Watch());
    EXPECT_FALSE(ram.Written()) << c.what;
    ram[c.offset] = 0x5A;
    EXPECT_TRUE(ram.Written()) << c.what;
    EXPECT_EQ(ram[c.offset], 0x5A) << c.what << ": the write itself went through";
    ram[c.offset + (c.offset ? -1 : 1)] = 0x11;  // and the next one without another fault
    EXPECT_EQ(ram[c.offset + (c.offset ? -1 : 1)], 0x11) << c.what;
  }
  // Watching again when nothing was written keeps the state.
  ASSERT_TRUE(ram.Watch());
  ASSERT_TRUE(ram.Watch());
  EXPECT_FALSE(ram.Written());
  ram.fill(7);
  EXPECT_TRUE(ram.Written());
  EXPECT_EQ(ram[40000], 7);
}

TEST(VideoRamTest, EachMemoryNotesOnlyItsOwnWrites) {
  pc::VideoRam a, b;
  ASSERT_TRUE(a.Watch());
  ASSERT_TRUE(b.Watch());
  b[10] = 1;
  EXPECT_FALSE(a.Written());
  EXPECT_TRUE(b.Written());
  {
    // A memory that goes away while watched leaves the others watched.
    pc::VideoRam c;
    ASSERT_TRUE(c.Watch());
  }
  std::memset(a.data() + 100, 3, 5000);
  EXPECT_TRUE(a.Written());
  EXPECT_EQ(a[5099], 3);
}

TEST(VideoRamDeathTest, AFaultElsewhereStillEndsTheProgram) {
  EXPECT_DEATH(
      {
        pc::VideoRam ram;
        (void)ram.Watch();
        volatile uint8_t* nowhere = nullptr;
        *nowhere = 1;
      },
      "");
}

class VideoRamFileTest : public MachineTest {};

TEST_F(VideoRamFileTest, AFileReadIntoWatchedVideoMemoryArrivesAndIsNoted) {
  std::string bytes(40000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  std::ofstream(Dir() / "screen.raw", std::ios::binary) << bytes;
  pc::RawFile f;
  pc::Reset(f, "screen.raw");
  ASSERT_EQ(pc::IOResult(), 0);
  ASSERT_TRUE(M().vga.memory.Watch());
  uint8_t* video = pc::VideoMemory();
  size_t at = 0;
  for (const uint16_t count : {uint16_t{16}, uint16_t{32000}, uint16_t{7984}}) {
    ASSERT_TRUE(M().vga.memory.Watch());
    pc::BlockRead(f, video + at, count);
    ASSERT_EQ(pc::IOResult(), 0) << count;
    EXPECT_TRUE(M().vga.memory.Written()) << count;
    EXPECT_EQ(std::memcmp(video + at, bytes.data() + at, count), 0) << count;
    at += count;
  }
  pc::Close(f);
}

}  // namespace
