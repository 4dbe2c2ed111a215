// Where the program's pointer starts when the desktop's pointer is already over the window, on
// a real X server (run under Xvfb by window_host_x_cases_xvfb_test.sh; skipped where no X
// display is named). The desktop says where its pointer is only after the window is shown, so
// without asking at once the first frame shows the driver's pointer where its reset left it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "hosts/common/picture_layout.h"
#include "hosts/common/present.h"
#include "hosts/sdl/pointer_start.h"
#include "hosts/sdl/window_host.h"
#include "platform/machine.h"
#include "platform/mouse_driver_emu.h"
#include "tests/support/temp_dir.h"

namespace window_host {
namespace {

class PointerStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display named";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    dir_ = MakeTempDir("vortellan-pointer-start");
  }
  void TearDown() override {
    scope_.reset();
    machine_.reset();
    host_.reset();
    SDL_Quit();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The window host's window, not yet shown, and a machine on it.
  void OpenHost() {
    // A program waiting for the player gets its next pass soon, so the test's polls go on.
    host_ = std::make_unique<WindowHost>(hosts::Timing{.longestWaitMs = 5});
    std::string error;
    ASSERT_TRUE(host_->Open(error, WindowStart{})) << error;
    pc::MachineOptions options;
    options.directory = dir_;
    machine_ = std::make_unique<pc::Machine>(options);
    machine_->host = host_.get();
    scope_.emplace(*machine_);
  }
  // The desktop point over the middle of screen pixel (sx, sy) of the host's window.
  Point DesktopPointOver(int sx, int sy) {
    int winX = 0, winY = 0, winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowPosition(host_->Window(), &winX, &winY);
    SDL_GetWindowSize(host_->Window(), &winW, &winH);
    SDL_GetRendererOutputSize(host_->Renderer(), &outW, &outH);
    const Point at = ScreenToWindow(sx, sy, winW, winH, outW, outH);
    return {winX + at.x, winY + at.y};
  }
  // The program in mode 13h with the driver's pointer shown where its reset puts it.
  void EnterGraphicsWithThePointerShown() {
    pc::Int10SetMode(0x13);
    // Every colour a grey of its own, so the pointer's show against the screen.
    uint8_t dac[256 * 3];
    for (int i = 0; i < 256 * 3; ++i) dac[i] = static_cast<uint8_t>((i / 3) & 63);
    pc::Int10SetDacBlock(0, 256, dac);
    pc::MouseRegisters reset;
    pc::Int33(reset);
    pc::MouseRegisters show;
    show.AX = 1;
    pc::Int33(show);
  }
  // Polls until done() holds, for at most two seconds of real time (a loaded machine's X
  // server may answer slowly); answers whether it came to hold.
  bool PollUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      host_->Poll(*machine_);
    }
    return true;
  }

  std::filesystem::path dir_;
  std::unique_ptr<WindowHost> host_;
  std::unique_ptr<pc::Machine> machine_;
  std::optional<pc::MachineScope> scope_;
};

TEST_F(PointerStartTest, ThePointerOverTheWindowIsInItsPlaceInTheFirstFrameAndStaysThere) {
  OpenHost();
  const int sx = 250, sy = 150;
  const Point desktop = DesktopPointOver(sx, sy);
  EnterGraphicsWithThePointerShown();
  // Over the window once it is shown, before its first frame: the desktop's event saying so is
  // on its way, and not yet read.
  SDL_WarpMouseGlobal(desktop.x, desktop.y);
  ASSERT_TRUE(PollUntil([&] { return host_->FramesPresented() >= 1; })) << "no frame presented";
  const auto first = std::make_unique<pc::FrameXrgb>(host_->LastFrame());
  // The desktop's own word on the pointer (its entry into the window) comes later, and changes
  // nothing that was shown.
  ASSERT_TRUE(PollUntil([&] { return SDL_GetMouseFocus() == host_->Window(); }))
      << "the pointer never entered";
  const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
  ASSERT_TRUE(PollUntil([&] { return std::chrono::steady_clock::now() > settle; }));
  ASSERT_EQ(machine_->mouse.X(), pc::MouseDriverEmu::UnitsFromPixel(sx));
  ASSERT_EQ(machine_->mouse.Y(), sy);
  const auto there = std::make_unique<pc::FrameXrgb>();
  pc::ComposeFrame(*machine_, *there);
  EXPECT_TRUE(*first == *there) << "the first frame shows the driver's pointer elsewhere";
  EXPECT_TRUE(host_->LastFrame() == *first) << "the picture changed after the first frame";
}

TEST_F(PointerStartTest, APointerOffTheWindowLeavesTheDriversWhereItsResetPutIt) {
  OpenHost();
  int winX = 0, winY = 0;
  SDL_GetWindowPosition(host_->Window(), &winX, &winY);
  ASSERT_GT(winX, 0) << "the window fills the screen; no point is off it";
  SDL_WarpMouseGlobal(winX - 1, winY);
  EnterGraphicsWithThePointerShown();
  const int resetX = machine_->mouse.X(), resetY = machine_->mouse.Y();
  ASSERT_TRUE(PollUntil([&] { return host_->FramesPresented() >= 1; })) << "no frame presented";
  EXPECT_FALSE(PointerOverWindow(host_->Window()).has_value());
  EXPECT_EQ(machine_->mouse.X(), resetX);
  EXPECT_EQ(machine_->mouse.Y(), resetY);
}

TEST_F(PointerStartTest, ThePlaceIsInTheWindowsOwnCoordinates) {
  SDL_Window* window = SDL_CreateWindow("pointer", 100, 80, 200, 150, 0);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  struct {
    Point desktop;
    std::optional<Point> expected;
  } const cases[] = {
      {{150, 100}, Point{50, 20}}, {{100, 80}, Point{0, 0}},  {{299, 229}, Point{199, 149}},
      {{300, 229}, std::nullopt},  {{99, 100}, std::nullopt}, {{150, 230}, std::nullopt},
  };
  for (const auto& c : cases) {
    SDL_WarpMouseGlobal(c.desktop.x, c.desktop.y);
    EXPECT_EQ(PointerOverWindow(window), c.expected)
        << "desktop point " << c.desktop.x << ", " << c.desktop.y;
  }
  SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace window_host
