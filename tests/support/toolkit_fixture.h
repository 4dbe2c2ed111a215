#pragma once
// A fresh emulated PC with the toolkit's modules started as the program starts them (graphics
// with two pages, the built-in font, the mouse detected), scripted keyboard and mouse input,
// a host that feeds input to the modal loops, and frames for PNG shots and golden images.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/present.h"
#include "input/mouse_driver.h"
#include "platform/host.h"
#include "platform/keyboard_hardware.h"
#include "platform/pc_keys.h"
#include "support/exit_chain.h"
#include "tests/support/graphics_fixture.h"
#include "toolkit/buttons.h"
#include "toolkit/interface_colours.h"
#include "toolkit/window_stack.h"

// Feeds a modal loop as the scripted host paces a script: each step is a call on the machine,
// run once the program has polled its input kPollsPerStep times since the step before (the
// first: since this host's first poll), so every step lands in a pass of its own. A loop still
// waiting long after the last step is stopped with a Ctrl-Break, as the scripted host stops a
// script's run-out, so a test fails instead of hanging.
class ScriptHost : public pc::Host {
 public:
  using Step = std::function<void(pc::Machine&)>;
  static constexpr uint64_t kPollsPerStep = 16;
  static constexpr uint64_t kPollsBeforeStuck = 100000;

  ScriptHost& Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
  }
  void Poll(pc::Machine& machine) override {
    if (machine.ended || stuck_) return;
    if (!started_) {
      started_ = true;
      lastStepPoll_ = machine.polls - 1;
    }
    const uint64_t since = machine.polls - lastStepPoll_;
    if (next_ < steps_.size()) {
      if (since < kPollsPerStep) return;
      lastStepPoll_ = machine.polls;
      steps_[next_++](machine);
      return;
    }
    if (since >= kPollsBeforeStuck) {
      stuck_ = true;
      pc::RaiseBreak(machine);
    }
  }
  bool Finished() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool started_ = false;
  uint64_t lastStepPoll_ = 0;
  bool stuck_ = false;
};

class ToolkitTest : public GraphicsTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    StartToolkit();
  }
  void TearDown() override {
    M().host = nullptr;
    GraphicsTest::TearDown();
  }
  // The modules in the program's order of initialisation; after a Boot with other options the
  // toolkit is started again on the new machine.
  void StartToolkit() {
    ResetExitChainState();
    ResetFontState();
    ResetMouseDriverState();
    ResetInterfaceColoursState();
    ResetWindowStackState();
    ResetButtonsState();
    InitExitChain();
    StartPages();
    InitFont();
    InitMouseDriver();
    InitToolkit();
    if (DetectMouse() > 0) SetMouseXDivisor();
  }

  // ---- Input ----------------------------------------------------------------------------------
  void Key(const char* name, bool down) { pc::KeyEvent(M(), pc::KeyByName(name), down); }
  void Tap(const char* name) {
    Key(name, true);
    Key(name, false);
  }
  void ShiftTap(const char* name) {
    Key("lshift", true);
    Tap(name);
    Key("lshift", false);
  }
  // The pointer at screen pixel (x, y), whatever the driver's units.
  void Mouse(int x, int y, uint16_t buttons) {
    M().mouse.SetPosition(x * MouseXDivisor, y);
    M().mouse.SetButtons(buttons);
  }
  static ScriptHost::Step TapStep(const char* name) {
    return [name](pc::Machine& m) {
      pc::KeyEvent(m, pc::KeyByName(name), true);
      pc::KeyEvent(m, pc::KeyByName(name), false);
    };
  }
  static ScriptHost::Step MouseStep(int x, int y, uint16_t buttons) {
    return [x, y, buttons](pc::Machine& m) {
      m.mouse.SetPosition(x * MouseXDivisor, y);
      m.mouse.SetButtons(buttons);
    };
  }
  // One pass of a menu loop.
  static uint16_t Pass(ButtonGroup& group) {
    group.ReadInput();
    return group.Dispatch();
  }

  // ---- Looks ----------------------------------------------------------------------------------
  void UseColours(uint8_t face, uint8_t light, uint8_t shadow, uint8_t text, uint8_t altText,
                  uint8_t accent) {
    InterfaceColours[Face] = face;
    InterfaceColours[Light] = light;
    InterfaceColours[Shadow] = shadow;
    InterfaceColours[Text] = text;
    InterfaceColours[AltText] = altText;
    InterfaceColours[Accent] = accent;
  }
  std::vector<uint8_t> Screen() const { return {ActivePage.Address, ActivePage.Address + kPageBytes}; }
  pc::Frame Shot() {
    pc::Frame frame;
    pc::ComposeFrame(M(), frame);
    return frame;
  }
  // Every shot is also written to the build directory, for a person to look at.
  static std::filesystem::path ShotPath(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(VORTELLAN_BINARY_DIR) / "shots";
    std::filesystem::create_directories(dir);
    return dir / (name + ".png");
  }
  static void WriteShot(const std::string& name, const pc::Frame& frame) {
    std::string error;
    ASSERT_TRUE(pc::WritePng(ShotPath(name).string(), frame, false, error)) << error;
  }
  static std::vector<char> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The shot as PNG against tests/golden/<name>.png, byte for byte. With
  // VORTELLAN_UPDATE_GOLDEN=1 in the environment the golden file is written instead.
  static void ExpectGolden(const std::string& name, const pc::Frame& frame) {
    WriteShot(name, frame);
    const std::filesystem::path golden =
        std::filesystem::path(VORTELLAN_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
    const char* update = std::getenv("VORTELLAN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
      std::filesystem::copy_file(ShotPath(name), golden, std::filesystem::copy_options::overwrite_existing);
      return;
    }
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing";
    EXPECT_TRUE(FileBytes(ShotPath(name)) == FileBytes(golden))
        << name << " differs from its golden image; the new shot is " << ShotPath(name);
  }
};
