// The gamepad: a virtual pad (SDL_JoystickAttachVirtualEx) plugged into the running program,
// driven the way a player's hands would drive it (tilt the stick toward a button, press A),
// through the whole window host. On SDL's display-less driver by default; the Xvfb test runs
// the same cases in a real X window (VORTELLAN_TEST_VIDEODRIVER=x11).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frontend/program_entry.h"
#include "hosts/sdl/window_host.h"
#include "input/keyboard_handler.h"
#include "platform/keyboard_hardware.h"
#include "platform/machine.h"
#include "tests/support/fake_host_clock.h"
#include "tests/support/temp_dir.h"

namespace window_host {
namespace {

// How long the host sleeps at most while the program waits, on its clock, so that the test's
// steps, which it takes at the program's polls, come at their times.
constexpr int kTestWaitMs = 20;
using Clock = std::chrono::steady_clock;
// Each poll of the program is this much of the host's clock (waits with nothing happening pass
// their whole time at once): the steps below are timed in it, never by the machine's speed.
constexpr auto kPollTime = std::chrono::milliseconds(1);

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One thing the hands do, in order.
struct Step {
  enum Kind { MoveTo, Press, Release, Wait, Unplug, Check, Quit } kind = Wait;
  int x = 0, y = 0;  // MoveTo: the screen pixel to bring the pointer to
  SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_A;
  int ms = 0;  // Wait
  std::function<void(pc::Machine&)> check;
};

Step Make(Step::Kind kind) {
  Step step;
  step.kind = kind;
  return step;
}
Step MoveTo(int x, int y) {
  Step step = Make(Step::MoveTo);
  step.x = x;
  step.y = y;
  return step;
}
Step Press(SDL_GameControllerButton button) {
  Step step = Make(Step::Press);
  step.button = button;
  return step;
}
Step Release(SDL_GameControllerButton button) {
  Step step = Make(Step::Release);
  step.button = button;
  return step;
}
Step Wait(int ms) {
  Step step = Make(Step::Wait);
  step.ms = ms;
  return step;
}
Step Check(std::function<void(pc::Machine&)> check) {
  Step step = Make(Step::Check);
  step.check = std::move(check);
  return step;
}

std::vector<Step> Click(int x, int y) {
  return {MoveTo(x, y), Wait(60), Press(SDL_CONTROLLER_BUTTON_A), Wait(120), Release(SDL_CONTROLLER_BUTTON_A),
          Wait(400)};
}

// A host that plays the steps on the virtual pad at the program's polls and hands each poll on
// to the window host, moving the window host's clock on by a poll's time.
class Hands : public pc::Host {
 public:
  Hands(WindowHost& host, FakeClock& clock, SDL_Joystick* pad, std::vector<Step> steps)
      : host_(host),
        clock_(clock),
        pad_(pad),
        steps_(std::move(steps)),
        started_(clock.Now()),
        stepStarted_(clock.Now()) {}

  void Poll(pc::Machine& machine) override {
    clock_.Advance(kPollTime);
    Play(machine);
    host_.Poll(machine);
  }
  void VideoModeChanged(pc::Machine& machine, uint8_t mode) override {
    host_.VideoModeChanged(machine, mode);
  }
  bool Done() const { return next_ >= steps_.size(); }
  bool TimedOut() const { return timedOut_; }
  const std::string& Where() const { return where_; }

 private:
  void Axis(SDL_GameControllerAxis axis, int value) {
    if (axes_[axis] == value) return;
    axes_[axis] = value;
    SDL_JoystickSetVirtualAxis(pad_, axis, static_cast<Sint16>(value));
  }
  // A tilt toward the target that eases off as the pointer nears it.
  static int Toward(int distance) {
    if (distance == 0) return 0;
    const double tilt = 0.4 + std::min(std::abs(distance) / 30.0, 0.6);
    return static_cast<int>(std::copysign(tilt * 32767, distance));
  }
  void Play(pc::Machine& machine) {
    const Clock::time_point now = clock_.Now();
    // A minute of the host's clock: far more polls and waits than any of the walks takes, so
    // only hands that can never finish reach it.
    if (now - started_ > std::chrono::seconds(60) && !timedOut_) {
      timedOut_ = true;
      where_ = "step " + std::to_string(next_) + " of " + std::to_string(steps_.size()) + ", pointer at " +
               std::to_string(machine.mouse.X() / 2) + "," + std::to_string(machine.mouse.Y());
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
    if (Done() || !machine.vga.Mode()) return;
    Step& step = steps_[next_];
    switch (step.kind) {
      case Step::MoveTo: {
        const int dx = step.x - machine.mouse.X() / 2, dy = step.y - machine.mouse.Y();
        Axis(SDL_CONTROLLER_AXIS_LEFTX, Toward(dx));
        Axis(SDL_CONTROLLER_AXIS_LEFTY, Toward(dy));
        if (dx == 0 && dy == 0) Advance(now);
        return;
      }
      case Step::Press:
      case Step::Release:
        SDL_JoystickSetVirtualButton(pad_, step.button, step.kind == Step::Press ? 1 : 0);
        Advance(now);
        return;
      case Step::Wait:
        if (now - stepStarted_ >= std::chrono::milliseconds(step.ms)) Advance(now);
        return;
      case Step::Unplug:
        SDL_JoystickDetachVirtual(index_);
        Advance(now);
        return;
      case Step::Check:
        step.check(machine);
        Advance(now);
        return;
      case Step::Quit: {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        Advance(now);
        return;
      }
    }
  }
  void Advance(Clock::time_point now) {
    ++next_;
    stepStarted_ = now;
  }

 public:
  int index_ = 0;  // the virtual device's index, for unplugging

 private:
  WindowHost& host_;
  FakeClock& clock_;
  SDL_Joystick* pad_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  Clock::time_point started_, stepStarted_;
  std::map<int, int> axes_;
  bool timedOut_ = false;
  std::string where_;
};

class GamepadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* driver = std::getenv("VORTELLAN_TEST_VIDEODRIVER");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver ? driver : "dummy");
    // The display-less driver never gives a window the keyboard, and SDL keeps pads quiet
    // for programs without it; a real X window has it.
    if (!driver) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    dir_ = MakeTempDir("vortellan-gamepad");
    for (const auto& file :
         std::filesystem::directory_iterator(std::filesystem::path(VORTELLAN_SOURCE_DIR) / "data"))
      std::filesystem::copy_file(file.path(), dir_ / file.path().filename());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the real program with a virtual pad plugged in; answers its exit status.
  int Play(std::vector<Step> steps, bool mouse = true, bool gamepad = true) {
    // The player's steps come at their times whether the program waits or not.
    FakeClock clock;
    FakeTimeWindowHost host(clock, kTestWaitMs);
    WindowStart start;
    start.gamepad = gamepad;
    std::string error;
    EXPECT_TRUE(host.Open(error, start)) << error;
    // The pad is plugged in after the host has started its game controllers, as a player
    // plugs one into a running program.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "VORTELLAN test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    EXPECT_NE(pad, nullptr) << SDL_GetError();
    EXPECT_TRUE(SDL_IsGameController(index)) << "the virtual pad has no game controller mapping";
    Hands hands(host, clock, pad, std::move(steps));
    hands.index_ = index;
    pc::MachineOptions options;
    options.directory = dir_;
    options.mouse = mouse;
    auto machine = std::make_unique<pc::Machine>(options);
    machine->host = &hands;
    const int status = pc::Run(*machine, &ProgramEntry);
    EXPECT_FALSE(hands.TimedOut()) << "the hands did not finish in time: " << hands.Where();
    if (SDL_JoystickGetAttached(pad)) {
      SDL_JoystickClose(pad);
      SDL_JoystickDetachVirtual(index);
    } else {
      SDL_JoystickClose(pad);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return status;
  }
  std::string HandOff() { return Read(dir_ / "mission.bat"); }

  std::filesystem::path dir_;
};

TEST_F(GamepadTest, TheStickAndAPlayTheTypicalRunToWorldSix) {
  std::vector<Step> steps = {Wait(300)};
  for (const auto& [x, y] :
       std::vector<std::pair<int, int>>{{55, 17}, {55, 32}, {205, 17}, {160, 62}, {110, 182}}) {
    const std::vector<Step> click = Click(x, y);
    steps.insert(steps.end(), click.begin(), click.end());
  }
  EXPECT_EQ(Play(steps), 0);
  EXPECT_EQ(HandOff(), "@echo off\r\nfly -wworld6.fst\r\nwar.bat\r\n");
}

TEST_F(GamepadTest, APadUnpluggedInADialogLeavesNothingHeld) {
  bool held = false, released = false;
  const std::vector<Step> steps = {
      Wait(300),
      Press(SDL_CONTROLLER_BUTTON_B),  // Esc: the exit question
      Wait(300),
      MoveTo(250, 150),
      Press(SDL_CONTROLLER_BUTTON_A),
      Wait(200),
      Check([&](pc::Machine& m) { held = KeyStateTable.EscDown != 0 && m.mouse.Buttons() == 1; }),
      Make(Step::Unplug),
      Wait(300),
      Check([&](pc::Machine& m) { released = KeyStateTable.EscDown == 0 && m.mouse.Buttons() == 0; }),
      Make(Step::Quit),
  };
  EXPECT_EQ(Play(steps), 0);
  EXPECT_TRUE(held) << "Esc and the left button were not both held before the unplug";
  EXPECT_TRUE(released) << "something stayed held after the pad went";
  EXPECT_EQ(HandOff(), "@echo off\r\nexit\r\n");
}

TEST_F(GamepadTest, WithoutAMouseDriverTheStickDoesNothingAndTheButtonsGiveTheirKeys) {
  int x = -1, y = -1;
  bool moved = true;
  const std::vector<Step> keys = {
      Wait(300),
      Press(SDL_CONTROLLER_BUTTON_START),  // Enter: past the notice that there is no mouse
      Wait(150),
      Release(SDL_CONTROLLER_BUTTON_START),
      Wait(300),
      Check([&](pc::Machine& m) { x = m.mouse.X(), y = m.mouse.Y(); }),
      Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
      Wait(300),
      Release(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
      Check([&](pc::Machine& m) { moved = m.mouse.X() != x || m.mouse.Y() != y; }),
      Press(SDL_CONTROLLER_BUTTON_B),  // Esc: the exit question
      Wait(150),
      Release(SDL_CONTROLLER_BUTTON_B),
      Wait(300),
      Press(SDL_CONTROLLER_BUTTON_Y),  // Y: yes, quit
      Wait(150),
      Release(SDL_CONTROLLER_BUTTON_Y),
      Wait(5000),  // the program ends before this is over
  };
  EXPECT_EQ(Play(keys, /*mouse=*/false), 0);
  EXPECT_FALSE(moved);
  EXPECT_EQ(HandOff(), "@echo off\r\nexit\r\n");
}

TEST_F(GamepadTest, TurnedOffInTheSettingsThePadIsLeftAlone) {
  bool escSeen = true, enterSeen = true;
  const std::vector<Step> steps = {
      Wait(300),
      Press(SDL_CONTROLLER_BUTTON_B),
      Wait(300),
      Check([&](pc::Machine&) { escSeen = KeyStateTable.EscDown != 0; }),
      Release(SDL_CONTROLLER_BUTTON_B),
      Press(SDL_CONTROLLER_BUTTON_START),
      Wait(300),
      Check([&](pc::Machine&) { enterSeen = KeyStateTable.EnterDown != 0; }),
      Release(SDL_CONTROLLER_BUTTON_START),
      Make(Step::Quit),
  };
  EXPECT_EQ(Play(steps, true, /*gamepad=*/false), 0);
  EXPECT_FALSE(escSeen) << "the pad's B reached the program";
  EXPECT_FALSE(enterSeen) << "the pad's Start reached the program";
  EXPECT_EQ(HandOff(), "@echo off\r\nexit\r\n");
}

// ---- The pads while the host sleeps ----------------------------------------------------------

std::vector<uint8_t> latched;  // every byte the keyboard controller latched for interrupt 9

void RecordingInt9() {
  latched.push_back(pc::PortIn(0x60));
  pc::KeyboardHardware::BiosInt9Handler();
}

constexpr uint8_t kEscMake = 0x01;

// A virtual pad, counting the times SDL reads it.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "VORTELLAN test pad";
    desc.userdata = &reads;
    desc.Update = [](void* userdata) { ++*static_cast<int*>(userdata); };
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index_, 0) << SDL_GetError();
    // The test's own handle, to press its buttons; the host opens the pad for itself.
    pad_ = SDL_JoystickOpen(index_);
    EXPECT_NE(pad_, nullptr) << SDL_GetError();
  }
  ~VirtualPad() {
    SDL_JoystickClose(pad_);
    SDL_JoystickDetachVirtual(index_);
  }
  void Press(SDL_GameControllerButton button) { SDL_JoystickSetVirtualButton(pad_, button, 1); }

  int reads = 0;

 private:
  int index_ = -1;
  SDL_Joystick* pad_ = nullptr;
};

class PadWhileAsleepTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* driver = std::getenv("VORTELLAN_TEST_VIDEODRIVER");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver ? driver : "dummy");
    if (!driver) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  // The host open with its pads on, the machine in graphics mode, and polled until its first
  // frame is out, which starts the host's game controllers.
  void Start(WindowHost& host, std::function<void()> poll) {
    WindowStart start;
    start.gamepad = true;
    std::string error;
    ASSERT_TRUE(host.Open(error, start)) << error;
    std::string pattern = (std::filesystem::temp_directory_path() / "vortellan-padwait-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    pc::MachineOptions options;
    options.directory = dir_;
    machine_ = std::make_unique<pc::Machine>(options);
    machine_->host = &host;
    machine_->ivt[9] = &RecordingInt9;
    latched.clear();
    scope_.emplace(*machine_);
    pc::Int10SetMode(0x13);
    for (int i = 0; i < 100000 && host.FramesPresented() == 0; ++i) poll();
    ASSERT_GT(host.FramesPresented(), 0u);
  }
  void TearDown() override {
    scope_.reset();
    machine_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::unique_ptr<pc::Machine> machine_;
  std::optional<pc::MachineScope> scope_;
};

// What the hands do at each of the host's waits, from the first one on, and how many waits
// there are from the first one until Esc reaches the machine.
struct Asleep {
  const char* what;
  bool plugFirst;  // the pad is plugged in before the host sleeps
  std::vector<std::function<void(std::optional<VirtualPad>&)>> atWaits;
  size_t waits;
};

void PrintTo(const Asleep& a, std::ostream* os) { *os << a.what; }

class PadActsWhileAsleep : public PadWhileAsleepTest, public ::testing::WithParamInterface<Asleep> {};

TEST_P(PadActsWhileAsleep, TheProgramHasItFromTheWaitItCameIn) {
  FakeClock clock;
  FakeTimeWindowHost host(clock, kTestWaitMs);
  const auto poll = [&] {
    clock.Advance(std::chrono::milliseconds(2));
    host.Poll(*machine_);
  };
  Start(host, poll);
  std::optional<VirtualPad> pad;
  if (GetParam().plugFirst) pad.emplace();
  for (int i = 0; i < 3 * kIdlePolls && host.waits.empty(); ++i) poll();
  ASSERT_FALSE(host.waits.empty()) << "the host never slept";
  host.waits.clear();
  host.duringWait = [&] {
    const size_t at = host.waits.size() - 1;
    if (at < GetParam().atWaits.size()) GetParam().atWaits[at](pad);
  };
  // One poll of the program: the host sleeps in it until the pad brings something.
  poll();
  EXPECT_EQ(latched, std::vector<uint8_t>{kEscMake});
  EXPECT_EQ(host.waits.size(), GetParam().waits);
}

INSTANTIATE_TEST_SUITE_P(
    Hands, PadActsWhileAsleep,
    ::testing::Values(Asleep{"a button of a pad plugged in before",
                             true,
                             {[](std::optional<VirtualPad>& pad) { pad->Press(SDL_CONTROLLER_BUTTON_B); }},
                             1},
                      Asleep{"a pad plugged in then its button",
                             false,
                             {[](std::optional<VirtualPad>& pad) { pad.emplace(); },
                              [](std::optional<VirtualPad>& pad) { pad->Press(SDL_CONTROLLER_BUTTON_B); }},
                             2}),
    [](const auto& info) { return info.param.plugFirst ? "PluggedBefore" : "PluggedWhileAsleep"; });

// The host on the real clock, whose waits sleep for real (no longer than longestMs).
class SleepingHost : public WindowHost {
 public:
  explicit SleepingHost(int longestMs) : WindowHost({.longestWaitMs = longestMs}) {}
  int waits = 0;

 protected:
  bool WaitForEvents(pc::Machine& machine, int timeoutMs, bool& input) override {
    ++waits;
    return WindowHost::WaitForEvents(machine, timeoutMs, input);
  }
};

// SDL, left to update its pads, reads them at every turn of its event wait, which then never
// sleeps while a pad is plugged in: a millisecond at a time.
TEST_F(PadWhileAsleepTest, AnIdleHostReadsItsPadsAFewTimesAWaitNotEveryMillisecond) {
  constexpr int kLongestMs = 100;
  SleepingHost host(kLongestMs);
  Start(host, [&] { host.Poll(*machine_); });
  VirtualPad pad;
  for (int i = 0; i < 100000 && host.waits == 0; ++i) host.Poll(*machine_);
  ASSERT_GT(host.waits, 0) << "the host never slept";
  const int reads = pad.reads, waits = host.waits;
  for (int i = 0; i < 100000 && host.waits < waits + 5; ++i) host.Poll(*machine_);
  ASSERT_EQ(host.waits, waits + 5);
  // One read as it goes to sleep, one for what woke it, and the polls of the program's pass
  // between: far from one a millisecond of a sleep of up to kLongestMs.
  EXPECT_LE(pad.reads - reads, 5 * 4) << "pad reads over 5 waits";
}

}  // namespace
}  // namespace window_host
