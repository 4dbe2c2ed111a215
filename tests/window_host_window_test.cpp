// The window host as a whole, on SDL's display-less video driver: events pushed into SDL's
// queue as the desktop would deliver them, the machine's keyboard controller and mouse driver
// watched on the other side, and the rendered window read back.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frontend/program_entry.h"
#include "hosts/common/picture_layout.h"
#include "hosts/common/present.h"
#include "hosts/sdl/sharp_scaler.h"
#include "hosts/sdl/window_host.h"
#include "platform/machine.h"
#include "platform/os/stop_signals.h"
#include "tests/support/fake_host_clock.h"
#include "tests/support/temp_dir.h"

namespace window_host {
namespace {

constexpr int kTestWaitMs = 100;

std::vector<uint8_t> bytes;  // every byte the keyboard controller latched for interrupt 9

void RecordingInt9() {
  bytes.push_back(pc::PortIn(0x60));
  pc::KeyboardHardware::BiosInt9Handler();
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class WindowHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    dir_ = MakeTempDir("vortellan-window");
    host_ = std::make_unique<FakeTimeWindowHost>(clock_, longestWaitMs_);
    std::string error;
    ASSERT_TRUE(host_->Open(error)) << error;
    pc::MachineOptions options;
    options.directory = dir_;
    machine_ = std::make_unique<pc::Machine>(options);
    machine_->host = host_.get();
    machine_->ivt[9] = &RecordingInt9;
    bytes.clear();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override {
    scope_.reset();
    machine_.reset();
    host_.reset();
    std::filesystem::remove_all(dir_);
  }

  // The program in mode 13h, the window up.
  void EnterGraphics() {
    scope_.emplace(*machine_);
    pc::Int10SetMode(0x13);
  }
  void MouseReset() {
    pc::MouseRegisters regs;
    pc::Int33(regs);
  }
  uint32_t WindowId() { return SDL_GetWindowID(host_->Window()); }

  void Key(SDL_Scancode scancode, SDL_Keycode sym, bool down, bool repeat = false, uint16_t mod = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = WindowId();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void WindowEvent(uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  void Motion(Point at, uint32_t state = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId();
    e.motion.x = at.x;
    e.motion.y = at.y;
    e.motion.state = state;
    SDL_PushEvent(&e);
  }
  void Button(Point at, uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = WindowId();
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = at.x;
    e.button.y = at.y;
    SDL_PushEvent(&e);
  }
  // One poll after the host's event pump has come due again.
  void Poll() {
    clock_.Advance(std::chrono::milliseconds(2));
    host_->Poll(*machine_);
  }
  // The window point over the middle of a screen pixel, for the window as it is now.
  Point At(int sx, int sy) {
    int winW = 0, winH = 0, outW = 0, outH = 0;
    SDL_GetWindowSize(host_->Window(), &winW, &winH);
    SDL_GetRendererOutputSize(host_->Renderer(), &outW, &outH);
    return ScreenToWindow(sx, sy, winW, winH, outW, outH);
  }
  void Resize(int w, int h) {
    SDL_SetWindowSize(host_->Window(), w, h);
    Poll();
  }
  // The rendered window's pixel at output (x, y), as 0xRRGGBB.
  uint32_t OutputPixel(int x, int y) {
    uint32_t pixel = 0;
    const SDL_Rect r{x, y, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(host_->Renderer(), &r, SDL_PIXELFORMAT_RGB888, &pixel, 4), 0)
        << SDL_GetError();
    return pixel & 0xFFFFFF;
  }

  std::filesystem::path dir_;
  // The tests drive the host poll by poll on a clock of their own: a program waiting for the
  // player gets its next pass after this long on it even when nothing happens.
  FakeClock clock_;
  int longestWaitMs_ = kTestWaitMs;
  std::unique_ptr<FakeTimeWindowHost> host_;
  std::unique_ptr<pc::Machine> machine_;
  std::optional<pc::MachineScope> scope_;
  bool closed_ = false;
};

// ---- Keyboard ---------------------------------------------------------------------------------

TEST_F(WindowHostTest, AGreyKeyIsSentWithItsPrefixAndARepeatIsItsMakeCodeAgain) {
  EnterGraphics();
  Key(SDL_SCANCODE_UP, SDLK_UP, true);
  Key(SDL_SCANCODE_UP, SDLK_UP, true, true);
  Key(SDL_SCANCODE_UP, SDLK_UP, true, true);
  Key(SDL_SCANCODE_UP, SDLK_UP, false);
  Key(SDL_SCANCODE_KP_8, SDLK_KP_8, true);
  Key(SDL_SCANCODE_KP_8, SDLK_KP_8, false);
  Poll();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8, 0x48, 0xC8}));
}

TEST_F(WindowHostTest, TheKeyLabelledYOnAQwertzKeyboardTypesY) {
  EnterGraphics();
  Key(SDL_SCANCODE_Z, SDLK_y, true);
  Key(SDL_SCANCODE_Z, SDLK_y, false);
  Poll();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x15, 0x95}));
  ASSERT_EQ(machine_->keyboard.BufferedKeys(), 1);
  EXPECT_EQ(machine_->keyboard.BufferedKey(0), 0x1500 | 'y');
}

TEST_F(WindowHostTest, KeysHeldWhenTheWindowLosesFocusAreReleasedAndStayReleased) {
  EnterGraphics();
  Key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
  Key(SDL_SCANCODE_KP_8, SDLK_KP_8, true);
  Key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, true);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Poll();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x2A, 0x48, 0xE0, 0x4D, 0xAA, 0xC8, 0xE0, 0xCD}));
  EXPECT_EQ(machine_->keyboard.ShiftFlags() & pc::KeyboardHardware::kLeftShift, 0);
  // The releases themselves come once the window has the keyboard again: nothing more to send.
  bytes.clear();
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  Key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
  Key(SDL_SCANCODE_KP_8, SDLK_KP_8, false);
  Poll();
  EXPECT_TRUE(bytes.empty());
}

TEST_F(WindowHostTest, AltEnterTogglesFullscreenAndNeverReachesTheProgram) {
  EnterGraphics();
  Key(SDL_SCANCODE_LALT, SDLK_LALT, true, false, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, false, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, true, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN, false, false, KMOD_LALT);
  Key(SDL_SCANCODE_LALT, SDLK_LALT, false);
  Poll();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x38, 0xB8}));
  EXPECT_NE(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, false, KMOD_RALT);
  Poll();
  EXPECT_EQ(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  // Enter alone is the program's.
  bytes.clear();
  Key(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
  Poll();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1C}));
}

// ---- Screenshots ------------------------------------------------------------------------------

struct Png {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool hasPhys = false;
  uint32_t perUnitX = 0, perUnitY = 0;
  int unit = -1;
};

Png ReadPng(const std::filesystem::path& path) {
  Png png;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return png;
  image.format = PNG_FORMAT_RGB;
  png.width = image.width;
  png.height = image.height;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) return {};
  // The chunk itself, for the aspect: length, "pHYs", x and y pixels per unit, unit.
  const std::string file = Read(path);
  const size_t at = file.find("pHYs");
  if (at != std::string::npos && at + 13 <= file.size()) {
    auto be32 = [&](size_t i) {
      return static_cast<uint32_t>(
          static_cast<uint8_t>(file[i]) << 24 | static_cast<uint8_t>(file[i + 1]) << 16 |
          static_cast<uint8_t>(file[i + 2]) << 8 | static_cast<uint8_t>(file[i + 3]));
    };
    png.hasPhys = true;
    png.perUnitX = be32(at + 4);
    png.perUnitY = be32(at + 8);
    png.unit = static_cast<uint8_t>(file[at + 12]);
  }
  return png;
}

// Shift and the screenshot key: the exact screen, with the cursor, its 5:6 pixels noted.
TEST_F(WindowHostTest, TheScreenshotKeySavesTheScreenAsShownWithTheCursorAtFourByThree) {
  EnterGraphics();
  MouseReset();
  const uint8_t red[3] = {63, 0, 0};
  pc::Int10SetDacBlock(7, 1, red);
  for (int i = 0; i < 64000; i += 3) machine_->vga.memory[i] = 7;
  pc::MouseRegisters show;
  show.AX = 1;
  pc::Int33(show);
  Key(kScreenshotKey, SDLK_F12, true, false, KMOD_LSHIFT);
  Key(kScreenshotKey, SDLK_F12, true, true, KMOD_LSHIFT);  // a held key saves once
  Key(kScreenshotKey, SDLK_F12, false, false, KMOD_LSHIFT);
  Poll();
  EXPECT_TRUE(bytes.empty()) << "the program saw the host's key";
  const Png shot = ReadPng(dir_ / "vortellan-0001.png");
  ASSERT_EQ(shot.width, 320u);
  ASSERT_EQ(shot.height, 200u);
  auto expected = std::make_unique<pc::Frame>();
  pc::ComposeFrame(*machine_, *expected);
  EXPECT_TRUE(std::equal(expected->begin(), expected->end(), shot.rgb.begin())) << "not the screen as shown";
  // The cursor is in it: the arrow's white body one pixel right of and below its tip.
  const size_t body = (static_cast<size_t>(machine_->mouse.Y() + 2) * 320 + machine_->mouse.X() / 2 + 1) * 3;
  EXPECT_EQ(shot.rgb[body], pc::ExpandComponent(machine_->vga.dac[15 * 3]));
  // A 5:6 pixel: 6 pixels per unit across, 5 down, no physical unit.
  EXPECT_TRUE(shot.hasPhys);
  EXPECT_EQ(shot.perUnitX, 6u);
  EXPECT_EQ(shot.perUnitY, 5u);
  EXPECT_EQ(shot.unit, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "vortellan-0002.png"));
  // The key alone, under the next free name: the picture as the window shows it, at its size,
  // enlarged as the window enlarges it, with square pixels.
  Resize(1280, 1024);
  Key(kScreenshotKey, SDLK_F12, true);
  Key(kScreenshotKey, SDLK_F12, false);
  Poll();
  const Png shown = ReadPng(dir_ / "vortellan-0002.png");
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(host_->Renderer(), &outW, &outH);
  const Rect picture = PictureRect(outW, outH, Scaling::Sharp);
  ASSERT_EQ(shown.width, static_cast<uint32_t>(picture.w));
  ASSERT_EQ(shown.height, static_cast<uint32_t>(picture.h));
  EXPECT_EQ(picture.w * 3, picture.h * 4) << "4:3, no bars";
  auto screen = std::make_unique<pc::FrameXrgb>();
  pc::ComposeFrame(*machine_, *screen);
  std::vector<uint32_t> xrgb(static_cast<size_t>(picture.w) * picture.h);
  SharpScaler().Scale(*screen, SharpStageSize(picture), picture.w, picture.h, xrgb.data(), picture.w);
  size_t differ = 0;
  for (size_t i = 0; i < xrgb.size(); ++i)
    differ += shown.rgb[i * 3] != static_cast<uint8_t>(xrgb[i] >> 16) ||
              shown.rgb[i * 3 + 1] != static_cast<uint8_t>(xrgb[i] >> 8) ||
              shown.rgb[i * 3 + 2] != static_cast<uint8_t>(xrgb[i]);
  EXPECT_EQ(differ, 0u) << "not the picture as the window enlarges it";
  EXPECT_FALSE(shown.hasPhys) << "square pixels need no note";
}

TEST_F(WindowHostTest, AScreenshotNeverWritesThroughALinkOrOverAFile) {
  namespace fs = std::filesystem;
  EnterGraphics();
  const fs::path outside = dir_ / "outside";
  fs::create_directory(outside);
  fs::create_symlink(outside / "planted.png", dir_ / "vortellan-0001.png");  // dangling
  { std::ofstream(outside / "kept.png") << "kept"; }
  fs::create_symlink(outside / "kept.png", dir_ / "vortellan-0002.png");
  { std::ofstream(dir_ / "vortellan-0003.png") << "mine"; }
  Key(kScreenshotKey, SDLK_F12, true, false, KMOD_LSHIFT);
  Key(kScreenshotKey, SDLK_F12, false, false, KMOD_LSHIFT);
  Poll();
  EXPECT_FALSE(fs::exists(outside / "planted.png")) << "written through a dangling link";
  EXPECT_EQ(Read(outside / "kept.png"), "kept");
  EXPECT_TRUE(fs::is_symlink(dir_ / "vortellan-0001.png"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "vortellan-0002.png"));
  EXPECT_EQ(Read(dir_ / "vortellan-0003.png"), "mine");
  EXPECT_EQ(ReadPng(dir_ / "vortellan-0004.png").width, 320u) << "not saved under the next free name";
}

// ---- Mouse --------------------------------------------------------------------------------------

TEST_F(WindowHostTest, ThePointerReachesTheDriverAsThePixelUnderIt) {
  EnterGraphics();
  MouseReset();
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{800, 480}, Size{640, 600}, Size{960, 720}, Size{333, 251}}) {
    Resize(s.w, s.h);
    for (const Point pixel : {Point{0, 0}, Point{55, 17}, Point{160, 100}, Point{319, 199}}) {
      Motion(At(pixel.x, pixel.y));
      Poll();
      EXPECT_EQ(machine_->mouse.X(), pixel.x * 2)
          << s.w << "x" << s.h << " pixel " << pixel.x << "," << pixel.y;
      EXPECT_EQ(machine_->mouse.Y(), pixel.y) << s.w << "x" << s.h << " pixel " << pixel.x << "," << pixel.y;
    }
  }
  // Over the left bar of an 800 x 480 window: the picture's edge.
  Resize(800, 480);
  Motion({10, 240});
  Poll();
  EXPECT_EQ(machine_->mouse.X(), 0);
  EXPECT_EQ(machine_->mouse.Y(), 100);
}

TEST_F(WindowHostTest, TheHostPointerIsHiddenOverThePictureAndShownOverTheBars) {
  EnterGraphics();
  Resize(800, 480);
  Motion({400, 240});
  Poll();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  Motion({20, 240});
  Poll();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowHostTest, EachButtonOfAClickDeliveredInOneBatchIsSeenByTheProgram) {
  EnterGraphics();
  MouseReset();
  struct Case {
    uint8_t sdlButton;
    uint16_t bit;
  };
  for (const Case c : {Case{SDL_BUTTON_LEFT, 1}, Case{SDL_BUTTON_RIGHT, 2}, Case{SDL_BUTTON_MIDDLE, 4}}) {
    const Point at = At(55, 17);
    Motion(at);
    Button(at, c.sdlButton, true);
    Button(at, c.sdlButton, false);
    clock_.Advance(std::chrono::milliseconds(2));  // the pump is due at the driver's poll
    std::vector<uint16_t> seen;
    for (int pass = 0; pass < 4; ++pass) {
      pc::MouseRegisters regs;
      regs.AX = 3;
      pc::Int33(regs);  // a poll, then the read, as the program's loop does
      seen.push_back(regs.BX);
      EXPECT_EQ(regs.CX, 110);
      EXPECT_EQ(regs.DX, 17);
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{c.bit, 0, 0, 0})) << "button " << int{c.sdlButton};
  }
}

TEST_F(WindowHostTest, LosingFocusWithAButtonHeldReleasesIt) {
  EnterGraphics();
  MouseReset();
  Button(At(10, 10), SDL_BUTTON_LEFT, true);
  Poll();
  EXPECT_EQ(machine_->mouse.Buttons(), 1);
  pc::MouseRegisters regs;
  regs.AX = 3;
  pc::Int33(regs);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Poll();
  EXPECT_EQ(machine_->mouse.Buttons(), 0);
}

// ---- Presentation -------------------------------------------------------------------------------

// A size from the settings larger than the desktop opens a window the desktop can hold.
TEST_F(WindowHostTest, AWindowSizeLargerThanTheDesktopIsClampedToIt) {
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &usable), 0) << SDL_GetError();
  for (const window_host::Point asked :
       {window_host::Point{16384, 16384}, window_host::Point{16384, 300}, window_host::Point{400, 100000}}) {
    window_host::WindowHost big;
    window_host::WindowStart start;
    start.size = asked;
    std::string error;
    ASSERT_TRUE(big.Open(error, start)) << error;
    int w = 0, h = 0;
    SDL_GetWindowSize(big.Window(), &w, &h);
    EXPECT_LE(w, std::max(usable.w, 320)) << asked.x << " x " << asked.y;
    EXPECT_LE(h, std::max(usable.h, 240)) << asked.x << " x " << asked.y;
    EXPECT_EQ(w, std::min(asked.x, std::max(usable.w, 320)));
  }
}

TEST(ColourExpansion, SixBitComponentsSpreadEvenlyOverEightBits) {
  EXPECT_EQ(pc::ExpandComponent(0), 0);
  EXPECT_EQ(pc::ExpandComponent(63), 255);
  for (int c = 0; c < 64; ++c) {
    const long nearest = std::lround(c * 255.0 / 63.0);
    EXPECT_EQ(pc::ExpandComponent(static_cast<uint8_t>(c)), nearest) << c;
  }
  // Neither shifting (63 -> 252) nor shifting with the top bits copied (32 -> 130) gives this.
  EXPECT_EQ(pc::ExpandComponent(32), 130);
  EXPECT_EQ(pc::ExpandComponent(1), 4);
  EXPECT_EQ(pc::ExpandComponent(62), 251);
}

uint32_t Rgb(const uint8_t dac[3]) {
  return static_cast<uint32_t>(pc::ExpandComponent(dac[0])) << 16 |
         static_cast<uint32_t>(pc::ExpandComponent(dac[1])) << 8 | pc::ExpandComponent(dac[2]);
}

TEST_F(WindowHostTest, TheWindowShowsEveryPixelThroughTheDacSharplyInsideBlackBars) {
  EnterGraphics();
  const uint8_t colours[4][3] = {{63, 0, 0}, {0, 32, 63}, {1, 62, 31}, {40, 40, 40}};
  pc::Int10SetDacBlock(1, 4, &colours[0][0]);
  // A checkerboard of single pixels in four colours: any blur or dropped column shows.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      machine_->vga.memory[y * 320 + x] = static_cast<uint8_t>(1 + (x % 2) + 2 * (y % 2));
  struct Size {
    int w, h;
  };
  for (const Size s : {Size{960, 720}, Size{800, 480}, Size{1600, 1200}, Size{640, 600}}) {
    Resize(s.w, s.h);
    clock_.Advance(std::chrono::milliseconds(20));  // the next frame is due
    machine_->vga.memory[0] ^= 0;
    host_->Poll(*machine_);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(host_->Renderer(), &outW, &outH);
    ASSERT_EQ(outW, s.w);
    const Rect picture = FitPicture(outW, outH);
    int wrong = 0;
    for (int sy = 0; sy < 200; sy += 13)
      for (int sx = 0; sx < 320; sx += 7) {
        // The middle of the pixel's block on the output.
        const int ox = picture.x + (2 * sx + 1) * picture.w / 640;
        const int oy = picture.y + (2 * sy + 1) * picture.h / 400;
        const uint32_t want = Rgb(colours[(sx % 2) + 2 * (sy % 2)]);
        const uint32_t got = OutputPixel(ox, oy);
        if (got != want && wrong++ < 3)
          ADD_FAILURE() << s.w << "x" << s.h << ": pixel " << sx << "," << sy << " shows " << std::hex << got
                        << " instead of " << want;
      }
    // Every output column of one screen pixel is the same colour: whole multiples, not blur.
    const int kx = SharpStageSize(picture).x / 320;
    const int row = picture.y + picture.h / 2 + 1;
    for (int i = 0; i < kx; ++i)
      EXPECT_EQ(OutputPixel(picture.x + 10 * kx + i, row), OutputPixel(picture.x + 10 * kx, row)) << s.w;
    if (picture.x > 0) {
      EXPECT_EQ(OutputPixel(picture.x / 2, outH / 2), 0u) << s.w << ": left bar";
    }
    if (picture.y > 0) {
      EXPECT_EQ(OutputPixel(outW / 2, picture.y / 2), 0u) << s.w << ": top bar";
    }
    EXPECT_EQ(OutputPixel(outW - 1, outH - 1) == 0u, picture.x > 0 || picture.y > 0) << s.w;
  }
}

// After each change only the rows that show it are enlarged again; the whole picture must still
// be what enlarging the whole frame gives: a few rows drawn, the pointer moved, a colour changed,
// the window resized.
TEST_F(WindowHostTest, EachFrameShowsTheWholeFrameEnlargedAfterEveryKindOfChange) {
  EnterGraphics();
  MouseReset();
  std::mt19937 random(5);
  uint8_t dac[256][3];
  for (auto& entry : dac)
    for (auto& c : entry) c = static_cast<uint8_t>(random() % 64);
  pc::Int10SetDacBlock(0, 256, &dac[0][0]);
  for (auto& b : machine_->vga.memory) b = static_cast<uint8_t>(random());
  pc::MouseRegisters show;
  show.AX = 1;
  pc::Int33(show);
  auto check = [&](const char* what) {
    // Polls until the change is out: the host shows a picture once the program is idle, within
    // a few dozen polls; the bound only stops a host that never shows it.
    const uint64_t frames = host_->FramesPresented();
    for (int i = 0; i < 10000 && host_->FramesPresented() == frames; ++i) Poll();
    auto now = std::make_unique<pc::FrameXrgb>();
    pc::ComposeFrame(*machine_, *now);
    ASSERT_TRUE(host_->LastFrame() == *now) << what << ": the frame shown is not the screen as it is";
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(host_->Renderer(), &outW, &outH);
    const Rect picture = PictureRect(outW, outH, Scaling::Sharp);
    std::vector<uint32_t> want(static_cast<size_t>(picture.w) * picture.h);
    SharpScaler().Scale(host_->LastFrame(), SharpStageSize(picture), picture.w, picture.h, want.data(),
                        picture.w);
    std::vector<uint32_t> got(want.size());
    const SDL_Rect r{picture.x, picture.y, picture.w, picture.h};
    ASSERT_EQ(SDL_RenderReadPixels(host_->Renderer(), &r, SDL_PIXELFORMAT_RGB888, got.data(), picture.w * 4),
              0);
    for (auto& p : got) p &= 0xFFFFFF;
    size_t wrong = 0;
    while (wrong < got.size() && got[wrong] == want[wrong]) ++wrong;
    ASSERT_EQ(wrong, got.size()) << what << ": picture pixel " << wrong % picture.w << ","
                                 << wrong / picture.w << " at " << picture.w << "x" << picture.h;
  };
  Resize(960, 720);
  check("the first frame");
  for (int i = 50 * 320; i < 60 * 320; ++i) machine_->vga.memory[i] ^= 0x55;
  check("rows 50 to 59 drawn");
  machine_->vga.memory[0] ^= 1;
  machine_->vga.memory[63999] ^= 1;
  check("the first and last pixels");
  for (const Point to : {Point{100, 80}, Point{104, 83}, Point{300, 190}, Point{0, 0}}) {
    Motion(At(to.x, to.y));
    check("the pointer moved");
  }
  const uint8_t colour[3] = {10, 20, 30};
  pc::Int10SetDacBlock(machine_->vga.memory[32000], 1, colour);
  check("a colour changed");
  Resize(933, 700);
  check("the window resized");
  for (int i = 120 * 320; i < 121 * 320; ++i) machine_->vga.memory[i] ^= 0x0F;
  check("a row drawn after the resize");
}

// The window's image keeps what was drawn into it, so a frame draws only the rows that show a
// change; when the window asks to be drawn again (its image may be lost), all of it is drawn,
// the bars too, with nothing changed on the screen.
TEST_F(WindowHostTest, AWindowAskingToBeDrawnAgainIsDrawnWholeBarsAndAll) {
  EnterGraphics();
  std::mt19937 random(7);
  for (auto& b : machine_->vga.memory) b = static_cast<uint8_t>(random());
  Resize(800, 480);  // bars on both sides
  auto presented = [&] {
    const uint64_t frames = host_->FramesPresented();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (host_->FramesPresented() == frames && std::chrono::steady_clock::now() < giveUp) Poll();
    return host_->FramesPresented() > frames;
  };
  ASSERT_TRUE(presented());
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(host_->Renderer(), &outW, &outH);
  const Rect picture = PictureRect(outW, outH, Scaling::Sharp);
  ASSERT_GT(picture.x, 0);
  std::vector<uint32_t> want(static_cast<size_t>(outW) * outH, 0);
  SharpScaler().Scale(host_->LastFrame(), SharpStageSize(picture), picture.w, picture.h,
                      want.data() + static_cast<size_t>(picture.y) * outW + picture.x, outW);
  for (const auto& [event, what] : {std::pair{SDL_WINDOWEVENT_EXPOSED, "exposed"},
                                    std::pair{SDL_WINDOWEVENT_SIZE_CHANGED, "the same size again"},
                                    std::pair{SDL_WINDOWEVENT_RESTORED, "restored"}}) {
    SDL_Surface* image = SDL_GetWindowSurface(host_->Window());
    ASSERT_NE(image, nullptr) << SDL_GetError();
    SDL_FillRect(image, nullptr, SDL_MapRGB(image->format, 0x12, 0x34, 0x56));
    WindowEvent(static_cast<uint8_t>(event));
    ASSERT_TRUE(presented()) << what << ": no frame";
    std::vector<uint32_t> got(want.size());
    ASSERT_EQ(SDL_RenderReadPixels(host_->Renderer(), nullptr, SDL_PIXELFORMAT_RGB888, got.data(), outW * 4),
              0);
    for (auto& p : got) p &= 0xFFFFFF;
    size_t wrong = 0;
    while (wrong < got.size() && got[wrong] == want[wrong]) ++wrong;
    EXPECT_EQ(wrong, got.size()) << what << ": output pixel " << wrong % outW << "," << wrong / outW;
  }
}

TEST_F(WindowHostTest, FramesArePresentedOnlyOnChangeAndAtMostSeventyASecond) {
  EnterGraphics();
  Poll();
  // The picture changes at every poll, the polls 100 us apart, for one second of the host's
  // clock.
  std::vector<hosts::PaceClock::time_point> presented;
  for (int poll = 0; poll < 10000; ++poll) {
    ++machine_->vga.memory[poll % 64000];
    const uint64_t before = host_->FramesPresented();
    host_->Poll(*machine_);
    if (host_->FramesPresented() != before) presented.push_back(clock_.Now());
    clock_.Advance(std::chrono::microseconds(100));
  }
  EXPECT_LE(presented.size(), static_cast<size_t>(kMaxFramesPerSecond) + 1);
  // Shown while it changes, not only once it stops.
  EXPECT_GE(presented.size(), static_cast<size_t>(kMaxFramesPerSecond) / 2);
  for (size_t i = 1; i < presented.size(); ++i)
    EXPECT_GE(presented[i] - presented[i - 1], kFramePeriod) << "frames " << i - 1 << " and " << i;
  // Then nothing changes: at most the last change is still to be shown, then nothing.
  for (int i = 0; i < 10; ++i) Poll(), clock_.Advance(std::chrono::milliseconds(15));
  const uint64_t settled = host_->FramesPresented();
  for (int i = 0; i < 10; ++i) Poll(), clock_.Advance(std::chrono::milliseconds(15));
  EXPECT_EQ(host_->FramesPresented(), settled);
  EXPECT_EQ(host_->LastFrame()[0] >> 16, pc::ExpandComponent(machine_->vga.dac[machine_->vga.memory[0] * 3]));
}

TEST_F(WindowHostTest, AScreenDrawnOverManyPollsIsShownFinished) {
  // The program's drawing code polls between its steps (a menu's backdrop, then its buttons,
  // the pointer last); the window shows the finished screen, not the steps, as one frame.
  EnterGraphics();
  for (int i = 0; i < kIdlePolls + 1; ++i) host_->Poll(*machine_);
  const uint64_t before = host_->FramesPresented();
  clock_.Advance(std::chrono::milliseconds(20));  // a frame is long due
  uint8_t* video = machine_->vga.memory.data();
  for (int step = 1; step <= 4; ++step) {
    std::memset(video + (step - 1) * 16000, step, 16000);
    for (int i = 0; i < 3; ++i) host_->Poll(*machine_);
  }
  MouseReset();
  pc::MouseRegisters show;
  show.AX = 1;
  pc::Int33(show);
  EXPECT_EQ(host_->FramesPresented(), before) << "a frame while the program was drawing";
  // Then the program waits for the player: its polls find nothing new (the last look at video
  // memory before the host would sleep finds the drawing, and the count starts again).
  for (int i = 0; i < 2 * kIdlePolls + 1; ++i) host_->Poll(*machine_);
  EXPECT_EQ(host_->FramesPresented() - before, 1u);
  pc::FrameXrgb finished;
  pc::ComposeFrame(*machine_, finished);
  EXPECT_TRUE(host_->LastFrame() == finished) << "the frame shown is not the finished screen";
}

TEST_F(WindowHostTest, EveryChangeToVideoMemoryReachesTheWindowHoweverThePollsFall) {
  // Video memory is compared only when a frame is due and before the host sleeps; writes at
  // random polls, the last of each burst followed by nothing at all, must all be shown.
  EnterGraphics();
  std::mt19937 random(3);
  uint8_t dac[768];
  for (int i = 0; i < 768; ++i) dac[i] = static_cast<uint8_t>(i % 64);
  pc::Int10SetDacBlock(0, 256, dac);
  const auto poll = [&] {
    clock_.Advance(std::chrono::microseconds(random() % 500));
    host_->Poll(*machine_);
  };
  auto expected = std::make_unique<pc::FrameXrgb>();
  for (int burst = 0; burst < 12; ++burst) {
    const int polls = static_cast<int>(random() % (3 * kIdlePolls));
    for (int i = 0; i < polls; ++i) {
      if (random() % 4 == 0) machine_->vga.memory[random() % 64000] = static_cast<uint8_t>(random());
      poll();
    }
    machine_->vga.memory[random() % 64000] ^= 0x55;
    pc::ComposeFrame(*machine_, *expected);
    // The program goes on polling with nothing more to draw: within a few frames it shows (the
    // bound only stops a host that never shows it).
    bool shown = false;
    for (int i = 0; i < 10000 && !shown; ++i) {
      poll();
      shown = host_->LastFrame() == *expected;
    }
    EXPECT_TRUE(shown) << "burst " << burst << ": the last write never reached the window";
  }
}

TEST_F(WindowHostTest, AProgramPollingWithNothingHappeningSleepsInTheEventWait) {
  EnterGraphics();
  for (int i = 0; i < kIdlePolls; ++i) Poll();
  host_->waits.clear();
  constexpr int kWaits = 5;
  for (int i = 0; i < kWaits; ++i) host_->Poll(*machine_);
  // Each poll is one wait for an event, as long as the host ever waits: no spinning through
  // polls, no sleep of its own that input could not end.
  EXPECT_EQ(host_->waits, std::vector<int>(kWaits, kTestWaitMs));
}

TEST_F(WindowHostTest, AWaitingHostWithAFrameToShowWakesWhenItIsDue) {
  EnterGraphics();
  for (int i = 0; i < kIdlePolls; ++i) Poll();
  // A change shown the moment it is found...
  machine_->vga.memory[100] ^= 1;
  const uint64_t shown = host_->FramesPresented();
  for (int i = 0; i < 3 * kIdlePolls && host_->FramesPresented() == shown; ++i) Poll();
  ASSERT_EQ(host_->FramesPresented(), shown + 1);
  // ...then another at once, and the program waits: the host waits until the next frame is
  // due (a frame period, in whole milliseconds), shows it, then waits as long as it ever does.
  machine_->vga.memory[200] ^= 1;
  host_->waits.clear();
  for (int i = 0; i < 3 * kIdlePolls && host_->waits.empty(); ++i) host_->Poll(*machine_);
  const int untilDue = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kFramePeriod).count());
  EXPECT_EQ(host_->waits, (std::vector<int>{untilDue, kTestWaitMs}));
  EXPECT_EQ(host_->FramesPresented(), shown + 2);
  pc::FrameXrgb now;
  pc::ComposeFrame(*machine_, now);
  EXPECT_TRUE(host_->LastFrame() == now) << "the second change was not shown";
}

TEST_F(WindowHostTest, AKeyWakesTheWaitingHostAtOnce) {
  EnterGraphics();
  for (int i = 0; i < kIdlePolls + 1; ++i) Poll();
  host_->waits.clear();
  // 10 ms into the host's wait, the player presses the space bar.
  host_->duringWait = [this] {
    if (host_->waits.size() > 1) return;
    clock_.Advance(std::chrono::milliseconds(10));
    Key(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
  };
  const hosts::PaceClock::time_point began = clock_.Now();
  host_->Poll(*machine_);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x39}));
  // The key ended the wait, and the poll with it: one wait, none after.
  EXPECT_EQ(host_->waits, std::vector<int>{kTestWaitMs});
  EXPECT_EQ(clock_.Now() - began, std::chrono::milliseconds(10));
}

// The program waits for no time of its own: once it polls with nothing happening, the host
// sleeps until the player does something, and what wakes it is not the clock but the key.
TEST_F(WindowHostTest, AnIdleProgramSleepsUntilThePlayerDoesSomething) {
  longestWaitMs_ = kUntilInput;
  TearDown();
  SetUp();
  EnterGraphics();
  // Events that are not input (the window uncovered) come first, then the key.
  int uncovered = 0;
  host_->duringWait = [&] {
    if (uncovered++ < 3)
      WindowEvent(SDL_WINDOWEVENT_EXPOSED);
    else
      Key(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
  };
  // The program polls on with nothing happening until the host takes it to be waiting; from
  // then on that one poll lasts until the key. A host that woke on its own would hand the
  // program pass after pass meanwhile.
  int polls = 0;
  while (bytes.empty() && polls < 100 * kIdlePolls) host_->Poll(*machine_), ++polls;
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x39}));
  EXPECT_EQ(polls, kIdlePolls + 1);
  // The host slept with no time limit, or only until a frame it owed (the window uncovered
  // is drawn again) was due.
  ASSERT_FALSE(host_->waits.empty());
  EXPECT_EQ(host_->waits.front(), kUntilInput);
  const int framePeriodMs =
      static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kFramePeriod).count());
  for (const int ms : host_->waits) EXPECT_TRUE(ms == kUntilInput || (ms > 0 && ms <= framePeriodMs)) << ms;
}

// ---- Replays ----------------------------------------------------------------------------------
// A replay's input is the recording's: what the player does in the window never reaches the
// program, and the host never sleeps for the player, however long the program polls idle.
TEST_F(WindowHostTest, AReplayDropsThePlayersInputAndNeverSleepsForIt) {
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a key", [this] { Key(SDL_SCANCODE_SPACE, SDLK_SPACE, true); }},
      {"a pointer move", [this] { Motion(At(200, 150)); }},
      {"a button", [this] { Button(At(10, 10), SDL_BUTTON_LEFT, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    host_->PlayRecording(0);
    EnterGraphics();
    MouseReset();
    const int16_t x = machine_->mouse.X(), y = machine_->mouse.Y();
    c.act();
    host_->duringWait = c.act;
    for (int i = 0; i < 3 * kIdlePolls; ++i) Poll();
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(machine_->mouse.X(), x);
    EXPECT_EQ(machine_->mouse.Y(), y);
    EXPECT_EQ(machine_->mouse.Buttons(), 0);
    EXPECT_TRUE(host_->waits.empty()) << host_->waits.size() << " waits";
  }
}

// --replay-speed N: the program polls N times, then the host waits out the frame period.
TEST_F(WindowHostTest, AReplayAtSpeedNPollsNTimesAFramePeriodThenWaitsForTheNext) {
  const int untilDue = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(kFramePeriod).count());
  for (const uint64_t speed : {uint64_t{1}, uint64_t{3}, uint64_t{kIdlePolls + 5}}) {
    SCOPED_TRACE(speed);
    TearDown();
    SetUp();
    host_->PlayRecording(speed);
    EnterGraphics();
    uint64_t polls = 0;
    std::vector<uint64_t> waitedAt;
    host_->duringWait = [&] { waitedAt.push_back(polls); };
    // The polls take no time on this clock, so each period's wait is a whole frame period.
    for (polls = 1; polls <= 4 * speed; ++polls) host_->Poll(*machine_);
    EXPECT_EQ(waitedAt, (std::vector<uint64_t>{speed, 2 * speed, 3 * speed, 4 * speed}));
    EXPECT_EQ(host_->waits, std::vector<int>(4, untilDue));
  }
}

TEST_F(WindowHostTest, TheWindowIsUpInGraphicsModeOnlyAndGoneInTextMode) {
  EXPECT_NE(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_HIDDEN, 0u)
      << "before the program's mode switch";
  EnterGraphics();
  EXPECT_NE(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_SHOWN, 0u);
  pc::Int10SetMode(0x03);
  EXPECT_NE(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_HIDDEN, 0u);
}

// ---- Ways out -----------------------------------------------------------------------------------

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramAsItsQuitDoes) {
  for (const uint32_t closing : {uint32_t{SDL_WINDOWEVENT}, uint32_t{SDL_QUIT}}) {
    TearDown();
    SetUp();
    // Once the program waits in its main menu (the first wait with the window shown), the
    // player closes the window.
    host_->duringWait = [this, closing] {
      if (host_->FramesPresented() == 0 || closed_) return;
      closed_ = true;
      SDL_Event e{};
      e.type = closing;
      e.window.windowID = WindowId();
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      SDL_PushEvent(&e);
    };
    closed_ = false;
    const int status = pc::Run(*machine_, &ProgramEntry);
    EXPECT_TRUE(closed_);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(host_->Stopped(), hosts::StopRequest::WindowClosed);
    EXPECT_EQ(host_->StopStatus(), hosts::kStatusWindowClosed);
    EXPECT_GT(host_->FramesPresented(), 0u);
    EXPECT_EQ(Read(dir_ / "mission.bat"), "@echo off\r\nexit\r\n");
    EXPECT_EQ(machine_->vga.Mode(), 0x03);
    EXPECT_NE(SDL_GetWindowFlags(host_->Window()) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_TRUE(machine_->errorOutput.empty()) << machine_->errorOutput;
  }
}

TEST_F(WindowHostTest, AStopSignalEndsTheProgramThroughItsBreakWithTheSignalsStatus) {
  // The signals go to this test's own process (each test runs in one of its own); the host
  // waits for their bell from its opening, so it opens again after they are installed.
  pc::os::InstallStopSignals();
  TearDown();
  SetUp();
  static bool broke;
  broke = false;
  // The terminal goes while the program waits for the player.
  bool hungUp = false;
  host_->duringWait = [&] {
    if (host_->FramesPresented() == 0 || hungUp) return;
    hungUp = true;
    kill(getpid(), SIGHUP);
  };
  const int status = pc::Run(*machine_, [] {
    pc::SetIntVec(pc::kCtrlBreakVector, [] {
      broke = true;
      pc::Halt(0);
    });
    pc::Int10SetMode(0x13);
    for (;;) (void)pc::KeyPressed();
  });
  EXPECT_TRUE(hungUp);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(broke);
  EXPECT_EQ(host_->Stopped(), hosts::StopRequest::HangUp);
  EXPECT_EQ(host_->StopStatus(), hosts::kStatusHungUp);
}

TEST_F(WindowHostTest, TheSignalWakePushesAnEventOnceItsBellRings) {
  pc::os::Bell bell;
  ASSERT_TRUE(bell.Ready());
  const uint32_t type = SDL_RegisterEvents(1);
  {
    SignalWake wake;
    ASSERT_TRUE(wake.Start(bell, type));
    // The next event of this wake's type: the fixture's host may still push its own, from the
    // stop signal of the test before.
    const auto wakeEvent = [type](int ms) {
      SDL_Event event;
      while (SDL_WaitEventTimeout(&event, ms) != 0)
        if (event.type == type) return true;
      return false;
    };
    EXPECT_FALSE(wakeEvent(50)) << "an event before any signal";
    bell.Ring();
    // Woken by the wake's event; the bound only stops a wake that never pushes one.
    EXPECT_TRUE(wakeEvent(60000));
  }
}

}  // namespace
}  // namespace window_host
