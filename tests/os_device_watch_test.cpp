// The device watch of the OS seam, on a device folder of the test's own: devices plugged in and
// out end a wait, other files in the folder do not; a watched device's input ends a wait once
// and is taken, and one that has gone is watched no more, so that no wait ends at once for ever.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/os/device_watch.h"
#include "platform/os/stop_signals.h"

namespace {

namespace fs = std::filesystem;
using Woke = pc::os::DeviceWatch::Woke;

const char* Name(Woke woke) {
  switch (woke) {
    case Woke::Bell:
      return "Bell";
    case Woke::Plugged:
      return "Plugged";
    case Woke::Input:
      return "Input";
    case Woke::Timeout:
      return "Timeout";
    case Woke::Broken:
      return "Broken";
  }
  return "?";
}

}  // namespace

namespace pc::os {
void PrintTo(DeviceWatch::Woke woke, std::ostream* os) { *os << Name(woke); }
}  // namespace pc::os

namespace {

class DeviceWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vortellan-devices-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  static void Touch(const fs::path& p) { std::ofstream(p) << ""; }

  fs::path dir_;
  pc::os::Bell bell_;
};

// What happens in the device folder, and whether it ends a wait.
struct Change {
  const char* what;
  std::function<void(const fs::path& dev)> make;
  Woke woke;
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.what; }

class FolderChange : public DeviceWatchTest, public ::testing::WithParamInterface<Change> {};

TEST_P(FolderChange, EndsAWaitOnlyForADevice) {
  fs::create_directory(dir_ / "input");
  Touch(dir_ / "input" / "event3");
  Touch(dir_ / "tty9");
  pc::os::DeviceWatch watch(dir_.string());
  ASSERT_TRUE(watch.Ready());
  GetParam().make(dir_);
  EXPECT_EQ(watch.WaitWith(bell_, 0), GetParam().woke);
  // What was said is taken: the next wait waits.
  EXPECT_EQ(watch.WaitWith(bell_, 0), Woke::Timeout);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderChange,
    ::testing::Values(Change{"an event device plugged in",
                             [](const fs::path& d) { std::ofstream(d / "input" / "event7") << ""; },
                             Woke::Plugged},
                      Change{"an event device unplugged",
                             [](const fs::path& d) { fs::remove(d / "input" / "event3"); }, Woke::Plugged},
                      Change{"a device made readable",
                             [](const fs::path& d) { chmod((d / "input" / "event3").c_str(), 0640); },
                             Woke::Plugged},
                      Change{"a raw HID device plugged in",
                             [](const fs::path& d) { std::ofstream(d / "hidraw2") << ""; }, Woke::Plugged},
                      Change{"another device plugged in",
                             [](const fs::path& d) { std::ofstream(d / "ttyUSB0") << ""; }, Woke::Timeout},
                      Change{"another device changed",
                             [](const fs::path& d) { chmod((d / "tty9").c_str(), 0600); }, Woke::Timeout},
                      Change{"nothing", [](const fs::path&) {}, Woke::Timeout}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(DeviceWatchTest, AnInputFolderMadeLaterIsWatchedToo) {
  pc::os::DeviceWatch watch(dir_.string());
  ASSERT_TRUE(watch.Ready());
  fs::create_directory(dir_ / "input");
  EXPECT_EQ(watch.WaitWith(bell_, 0), Woke::Plugged);
  Touch(dir_ / "input" / "event0");
  EXPECT_EQ(watch.WaitWith(bell_, 0), Woke::Plugged);
  EXPECT_EQ(watch.WaitWith(bell_, 0), Woke::Timeout);
}

TEST_F(DeviceWatchTest, ABellEndsTheWait) {
  pc::os::DeviceWatch watch(dir_.string());
  bell_.Ring();
  EXPECT_EQ(watch.WaitWith(bell_, -1), Woke::Bell);
}

// A watched device is a pipe here: what is written to it is its input.
TEST_F(DeviceWatchTest, AWatchedDevicesInputEndsOneWaitAndOneThatHasGoneIsDropped) {
  const fs::path pad = dir_ / "pad";
  ASSERT_EQ(mkfifo(pad.c_str(), 0600), 0);
  pc::os::DeviceWatch watch(dir_.string());
  EXPECT_FALSE(watch.Watch({pad.string(), (dir_ / "missing").string()})) << "a file that cannot be opened";
  EXPECT_TRUE(watch.Watch({pad.string()}));
  const int writer = open(pad.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(watch.WaitWith(bell_, 0), Woke::Timeout);
  ASSERT_EQ(write(writer, "abcdefgh", 8), 8);
  EXPECT_EQ(watch.WaitWith(bell_, -1), Woke::Input);
  EXPECT_EQ(watch.WaitWith(bell_, 0), Woke::Timeout) << "the input was taken";
  // Gone: said once, then no more.
  close(writer);
  EXPECT_EQ(watch.WaitWith(bell_, -1), Woke::Plugged);
  EXPECT_EQ(watch.WaitWith(bell_, 0), Woke::Timeout);
  // A new list replaces the old.
  const int again = open(pad.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(again, 0);
  EXPECT_TRUE(watch.Watch({}));
  ASSERT_EQ(write(again, "x", 1), 1);
  EXPECT_EQ(watch.WaitWith(bell_, 0), Woke::Timeout) << "a device no longer in the list";
  close(again);
}

}  // namespace
