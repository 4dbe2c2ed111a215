// The web host against a fake page: the page's events queued as page.js queues them, the
// machine's keyboard controller and mouse driver watched on the other side, the frames the
// host hands the page read back. In the browser the same code runs under Asyncify
// (tests/web_page_test.py); here the page's waits simply return.
#include "hosts/web/web_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/program_entry.h"
#include "hosts/common/picture_layout.h"
#include "hosts/common/present.h"
#include "platform/machine.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace {

using web_host::PageEvent;
using web_host::PageEventData;

// The fake page.
struct Page {
  std::deque<PageEventData> events;
  web_host::CanvasSize canvas{640, 400, 1280, 800};  // a HiDPI canvas: two device pixels a point
  int presents = 0;
  std::vector<uint8_t> rgba;
  int stageW = 0, stageH = 0;
  window_host::Rect picture;
  std::optional<bool> pointerHidden;
  int yields = 0, waits = 0;
  // The host's clock, which moves when the test moves it and as the page's waits pass.
  window_host::FakeClock clock;
  // Called at each wait, as the player acting while the program waits.
  std::function<void(Page&)> onWait;
};
Page page;

std::vector<uint8_t> bytes;  // every byte the keyboard controller latched for interrupt 9

void RecordingInt9() {
  bytes.push_back(pc::PortIn(0x60));
  pc::KeyboardHardware::BiosInt9Handler();
}

void Queue(PageEvent type, int a = 0, int b = 0, int c = 0) {
  page.events.push_back({static_cast<int32_t>(type), a, b, c});
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" {
int web_page_next_event(PageEventData* event) {
  if (page.events.empty()) return 0;
  *event = page.events.front();
  page.events.pop_front();
  return 1;
}
void web_page_canvas_size(web_host::CanvasSize* size) { *size = page.canvas; }
void web_page_present(const uint8_t* rgba, int stageW, int stageH, int x, int y, int w, int h) {
  ++page.presents;
  page.rgba.assign(rgba, rgba + pc::kFrameWidth * pc::kFrameHeight * 4);
  page.stageW = stageW;
  page.stageH = stageH;
  page.picture = {x, y, w, h};
}
void web_page_hide_pointer(int hidden) { page.pointerHidden = hidden != 0; }
void web_page_yield() { ++page.yields; }
int web_page_wait(int timeoutMs) {
  ++page.waits;
  if (page.onWait) page.onWait(page);
  if (!page.events.empty()) return 1;
  // A wait with nothing happening lets its whole time pass (one with no limit ends at once, so
  // that the program gets its next pass).
  if (timeoutMs > 0) page.clock.Advance(std::chrono::milliseconds(timeoutMs));
  return 0;
}
}

namespace {

class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page = Page{};
    bytes.clear();
    dir_ = MakeTempDir("vortellan-web");
    pc::MachineOptions options;
    options.directory = dir_;
    machine_ = std::make_unique<pc::Machine>(options);
    machine_->host = &host_;
    machine_->ivt[9] = &RecordingInt9;
  }
  void TearDown() override {
    scope_.reset();
    machine_.reset();
    std::filesystem::remove_all(dir_);
  }
  void EnterGraphics() {
    scope_.emplace(*machine_);
    pc::Int10SetMode(0x13);
    pc::MouseRegisters reset;
    pc::Int33(reset);
  }
  void Poll() { host_.Poll(*machine_); }
  // Polls until the host draws a frame after the first presents (at most 70 a second), the
  // clock moving 2 ms a poll.
  void DrawnAgain(int presents) {
    for (int i = 0; i < 100 && page.presents == presents; ++i) {
      Poll();
      if (page.presents == presents) page.clock.Advance(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(page.presents, presents + 1);
  }
  // The driver's state as the program reads it (function 3).
  pc::MouseRegisters ReadMouse() {
    pc::MouseRegisters regs;
    regs.AX = 3;
    pc::Int33(regs);
    return regs;
  }
  // The page's point at the middle of a screen pixel.
  window_host::Point PointOf(int sx, int sy) {
    return window_host::ScreenToWindow(sx, sy, page.canvas.cssW, page.canvas.cssH, page.canvas.outW,
                                       page.canvas.outH);
  }

  std::filesystem::path dir_;
  web_host::WebHost host_{page.clock.Timing(window_host::kUntilInput)};
  std::unique_ptr<pc::Machine> machine_;
  std::optional<pc::MachineScope> scope_;
};

// ---- Keys -------------------------------------------------------------------------------------

TEST_F(WebHostTest, KeysGoThroughTheWindowHostsTranslationByLabelAndByPlace) {
  EnterGraphics();
  Queue(PageEvent::KeyDown, SDL_SCANCODE_Z, 'y');  // the key marked Y on a QWERTZ keyboard
  Queue(PageEvent::KeyUp, SDL_SCANCODE_Z);
  Queue(PageEvent::KeyDown, SDL_SCANCODE_UP, 0);
  Queue(PageEvent::KeyDown, SDL_SCANCODE_UP, 0, 1);  // the page's repeat
  Queue(PageEvent::KeyUp, SDL_SCANCODE_UP);
  Poll();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x15, 0x95, 0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8}));
  ASSERT_GE(machine_->keyboard.BufferedKeys(), 1);
  EXPECT_EQ(machine_->keyboard.BufferedKey(0), 0x1500 | 'y');
}

TEST_F(WebHostTest, LosingFocusLetsGoOfEveryKeyAndButtonAndTheirLateReleasesSendNothing) {
  EnterGraphics();
  Queue(PageEvent::KeyDown, SDL_SCANCODE_LSHIFT, 0);
  Queue(PageEvent::KeyDown, SDL_SCANCODE_KP_8, 0);
  const window_host::Point p = PointOf(100, 50);
  Queue(PageEvent::PointerButton, p.x, p.y, 1);
  Poll();
  EXPECT_EQ(ReadMouse().BX, 1);
  Queue(PageEvent::FocusLost);
  Poll();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x2A, 0x48, 0xAA, 0xC8}));
  EXPECT_EQ(machine_->keyboard.ShiftFlags() & pc::KeyboardHardware::kLeftShift, 0);
  EXPECT_EQ(ReadMouse().BX, 0);
  bytes.clear();
  Queue(PageEvent::KeyUp, SDL_SCANCODE_LSHIFT);
  Queue(PageEvent::KeyUp, SDL_SCANCODE_KP_8);
  Poll();
  EXPECT_TRUE(bytes.empty());
}

// ---- The pointer ------------------------------------------------------------------------------

TEST_F(WebHostTest, ThePointerReachesTheDriverAsThePixelUnderItThroughTheFourByThreePicture) {
  // A page wider than 4:3: bars at both sides.
  page.canvas = {800, 400, 1600, 800};
  EnterGraphics();
  for (const auto& [sx, sy] : {std::pair{0, 0}, {319, 199}, {160, 100}, {37, 151}}) {
    const window_host::Point p = PointOf(sx, sy);
    Queue(PageEvent::PointerMove, p.x, p.y, 0);
    Poll();
    const pc::MouseRegisters regs = ReadMouse();
    EXPECT_EQ(regs.CX, sx * 2) << sx << "," << sy;
    EXPECT_EQ(regs.DX, sy) << sx << "," << sy;
    EXPECT_EQ(page.pointerHidden, true);
  }
  // Over the left bar: the page's pointer is back, the arrow at the picture's edge.
  Queue(PageEvent::PointerMove, 5, 200, 0);
  Poll();
  EXPECT_EQ(page.pointerHidden, false);
  EXPECT_EQ(ReadMouse().CX, 0);
}

TEST_F(WebHostTest, BothEdgesOfAClickQueuedTogetherAreSeenByTheProgram) {
  EnterGraphics();
  const window_host::Point p = PointOf(20, 30);
  Queue(PageEvent::PointerButton, p.x, p.y, 1);
  Queue(PageEvent::PointerButton, p.x, p.y, 0);
  Poll();
  EXPECT_EQ(ReadMouse().BX, 1);
  Poll();
  EXPECT_EQ(ReadMouse().BX, 0);
}

// ---- Frames and pace --------------------------------------------------------------------------

TEST_F(WebHostTest, AFrameIsTheScreenThroughTheDacInTheWindowHostsTwoStages) {
  page.canvas = {500, 350, 1000, 700};
  EnterGraphics();
  const int before = page.presents;
  machine_->vga.memory[0] = 7;
  machine_->vga.dac[7 * 3 + 0] = 63;
  machine_->vga.dac[7 * 3 + 1] = 32;
  machine_->vga.dac[7 * 3 + 2] = 0;
  machine_->vga.dacGeneration++;
  DrawnAgain(before);
  const window_host::Rect picture = window_host::FitPicture(1000, 700);
  const window_host::Point stage = window_host::SharpStageSize(picture);
  EXPECT_EQ(page.picture, picture);
  EXPECT_EQ(page.stageW, stage.x);
  EXPECT_EQ(page.stageH, stage.y);
  EXPECT_EQ((std::vector<uint8_t>(page.rgba.begin(), page.rgba.begin() + 4)),
            (std::vector<uint8_t>{255, pc::ExpandComponent(32), 0, 255}));
  // Every pixel is the one the window host presents, opaque.
  pc::Frame shown;
  pc::ComposeFrame(*machine_, shown);
  for (int p = 0; p < pc::kFrameWidth * pc::kFrameHeight; ++p)
    for (int c = 0; c < 4; ++c)
      ASSERT_EQ(page.rgba[p * 4 + c], c < 3 ? shown[p * 3 + c] : 255) << p << " " << c;
}

TEST_F(WebHostTest, FramesAreDrawnOnlyWhenTheScreenChangesOrThePageIsResized) {
  EnterGraphics();
  // The screen the program has drawn is shown once it waits for the player, not before.
  int polls = 0;
  while (page.presents == 0 && polls < 1000) Poll(), ++polls;
  EXPECT_EQ(polls, window_host::kIdlePolls);
  const int first = page.presents;
  EXPECT_EQ(first, 1);
  for (int i = 0; i < 100; ++i) Poll();
  EXPECT_EQ(page.presents, first);
  Queue(PageEvent::Resized);
  DrawnAgain(first);
  EXPECT_EQ(page.presents, first + 1);
  for (int i = 0; i < 100; ++i) Poll();
  EXPECT_EQ(page.presents, first + 1);
}

// A turn unwinds the program's stack and costs the browser a task: a program running flat out
// gives one per display refresh, and one at once after each frame so that the browser shows it.
TEST_F(WebHostTest, ARunningProgramGivesTheBrowserATurnAfterEachFrameAndOncePerRefresh) {
  EnterGraphics();
  // Keys pressed and let go at every poll keep the program from looking idle; the picture
  // does not change.
  auto busyPoll = [&](int i) {
    Queue(i % 2 ? PageEvent::KeyUp : PageEvent::KeyDown, SDL_SCANCODE_A, 'a');
    Poll();
    page.clock.Advance(std::chrono::milliseconds(1));
  };
  // The first screen of a program that never settles is shown after its hold (the turns before
  // it come a tenth of a second apart), with one turn at the poll that showed it.
  int i = 0;
  while (page.presents == 0 && i < 1000) busyPoll(i++);
  ASSERT_EQ(page.presents, 1) << "the first frame was never shown";
  EXPECT_EQ(i, 251);
  EXPECT_EQ(page.yields, 3);  // at 100 and 200 ms, and at the frame
  // Then none until a display refresh has passed since: 16 polls a millisecond apart, then one.
  for (int k = 0; k < 16; ++k) busyPoll(i++);
  EXPECT_EQ(page.yields, 3);
  busyPoll(i++);
  EXPECT_EQ(page.yields, 4);
  EXPECT_EQ(page.presents, 1);
  // A later change is held only a frame period: the 15th poll after it shows it.
  machine_->vga.memory[0] ^= 0x0f;
  const int changedAt = i;
  while (page.presents == 1 && i < changedAt + 100) busyPoll(i++);
  EXPECT_EQ(page.presents, 2);
  EXPECT_EQ(i - changedAt, 16);
  EXPECT_EQ(page.waits, 0);
}

// Code compiled by the browser as it first runs makes the program slow over its first screen:
// its steps (the picture, then its buttons, then the pointer) come more than a frame period
// apart, and are shown together once the program waits for the player.
TEST_F(WebHostTest, TheFirstScreenIsShownWholeOnceTheProgramWaitsThoughItsStepsComeSlowly) {
  EnterGraphics();
  machine_->vga.dac[15 * 3 + 0] = 63;
  machine_->vga.dacGeneration++;
  for (int step = 0; step < 3; ++step) {
    machine_->vga.memory[step * 1000] = 15;
    for (int k = 0; k < 3; ++k) {
      Poll();
      page.clock.Advance(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(page.presents, 0) << "a step of the first screen was shown before the program waited";
  int polls = 0;
  while (page.presents == 0 && polls < 1000) Poll(), ++polls;
  ASSERT_EQ(page.presents, 1);
  EXPECT_LE(polls, window_host::kIdlePolls);
  // Colour 15 is red here; the screen around it is black.
  for (int step = 0; step < 3; ++step) EXPECT_EQ(page.rgba[step * 1000 * 4], 255) << "step " << step;
  EXPECT_EQ(page.rgba[1 * 4], 0);
}

// A program whose start shows nothing for long (a slow machine, a large game directory) still
// lets the browser in, less often.
TEST_F(WebHostTest, BeforeItsFirstFrameTheProgramGivesATurnOnceATenthOfASecond) {
  scope_.emplace(*machine_);
  // Text mode, keys coming: busy, with nothing to show.
  for (int i = 0; i < 250; ++i) {
    Queue(i % 2 ? PageEvent::KeyUp : PageEvent::KeyDown, SDL_SCANCODE_A, 'a');
    Poll();
    page.clock.Advance(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(page.presents, 0);
  EXPECT_EQ(page.yields, 2);  // at 100 and 200 ms
}

TEST_F(WebHostTest, AnIdleProgramWaitsForThePlayerAndAWaitIsTheBrowsersTurn) {
  EnterGraphics();
  page.onWait = [](Page& p) {
    if (p.waits == 3)
      p.events.push_back({static_cast<int32_t>(PageEvent::KeyDown), SDL_SCANCODE_SPACE, ' ', 0});
  };
  // The mouse driver's reset was the last change; the polls after it are quiet, and on a clock
  // standing still they give the browser no turn: the first is the idle wait.
  int quiet = 0;
  while (page.waits == 0 && quiet < 1000) Poll(), ++quiet;
  EXPECT_EQ(quiet, window_host::kIdlePolls);
  EXPECT_EQ(page.yields, 0);
  // Each poll waits now; the third wait brings a key, and the count starts again.
  Poll();
  Poll();
  EXPECT_EQ(page.waits, 3);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x39}));
  // The wait was the browser's turn: the poll after it, within a refresh, gives none.
  const int before = page.yields;
  Poll();
  EXPECT_EQ(page.yields, before);
  EXPECT_EQ(page.waits, 3);
}

TEST_F(WebHostTest, AfterATouchTheDriversCursorIsLeftOffTheFrameUntilTheMouseMovesAgain) {
  EnterGraphics();
  for (int c = 0; c < 3; ++c) machine_->vga.dac[15 * 3 + c] = 63;  // the arrow's white
  machine_->vga.dacGeneration++;
  pc::MouseRegisters show;
  show.AX = 1;
  pc::Int33(show);
  const window_host::Point p = PointOf(100, 50);
  Queue(PageEvent::PointerMove, p.x, p.y, 0);
  DrawnAgain(page.presents);
  const pc::FrameRgba withCursor = host_.LastFrame();
  pc::FrameRgba bare;
  pc::ComposeFrame(machine_->vga.memory.data(), machine_->vga.dac.data(), false, 0, 0, bare);
  ASSERT_FALSE(withCursor == bare);
  // (kind, frame expected): a touch leaves the cursor off, the mouse brings it back.
  for (const auto& [touch, expected] :
       {std::pair<int, const pc::FrameRgba*>{1, &bare}, {0, &withCursor}, {1, &bare}}) {
    const int presents = page.presents;
    Queue(PageEvent::PointerKind, touch);
    DrawnAgain(presents);
    EXPECT_TRUE(host_.LastFrame() == *expected) << "touch " << touch;
    EXPECT_EQ(host_.Touch(), touch != 0);
  }
  // The driver's own state is the program's: still shown.
  EXPECT_TRUE(machine_->mouse.CursorShown());
}

// ---- Stop -------------------------------------------------------------------------------------

TEST_F(WebHostTest, ThePagesStopEndsTheProgramThroughItsBreakAsItsQuitDoes) {
  // Once the program waits in its main menu, the player presses Stop.
  page.onWait = [](Page& p) {
    if (p.waits == 2) p.events.push_back({static_cast<int32_t>(PageEvent::Stop), 0, 0, 0});
  };
  { std::ofstream(dir_ / "mission.bat") << "@echo off\r\nfly -wworld1.fst\r\nwar.bat\r\n"; }
  for (const auto& entry : std::filesystem::directory_iterator(VORTELLAN_SOURCE_DIR "/data"))
    std::filesystem::copy(entry.path(), dir_ / entry.path().filename());
  const int status = pc::Run(*machine_, &ProgramEntry);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(host_.Stopped(), hosts::StopRequest::WindowClosed);
  EXPECT_GT(page.presents, 0);
  EXPECT_EQ(Read(dir_ / "mission.bat"), "@echo off\r\nexit\r\n");
  EXPECT_EQ(machine_->vga.Mode(), 0x03);
  EXPECT_TRUE(machine_->errorOutput.empty()) << machine_->errorOutput;
}

}  // namespace
