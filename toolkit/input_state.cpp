#include "toolkit/input_state.h"

#include "input/mouse_driver.h"
#include "platform/pc.h"

namespace {

// The toolkit's button bits: left and right; a middle button does not count.
constexpr uint16_t kButtonMask = 3;

}  // namespace

void KeyInput::PollKey() {
  Extended = false;
  Key = NoKey;
  if (!pc::KeyPressed()) return;
  Key = static_cast<uint8_t>(pc::ReadKey());
  // Only a zero code announces a second one (the extended key's scan code). A second ordinary
  // key typed before this poll stays in the BIOS buffer for the next one: taking it now would
  // lose the first and pass the second off as an extended key.
  if (Key == 0 && pc::KeyPressed()) {
    Key = static_cast<uint8_t>(pc::ReadKey());
    Extended = true;
  }
}

void KeyInput::DrainKeys() {
  while (pc::KeyPressed()) (void)pc::ReadKey();
  Key = NoKey;
  Extended = false;
}

InputState::InputState(uint8_t key, bool extended, uint16_t buttons)
    : KeyInput(key, extended), Buttons(static_cast<int16_t>(buttons)) {
  uint16_t ignored = 0;
  GetMouse(ignored, X, Y);
}

void InputState::Update() {
  PollKey();
  PrevX = X;
  PrevY = Y;
  uint16_t buttons = 0;
  GetMouse(buttons, X, Y);
  Buttons = static_cast<int16_t>(buttons & kButtonMask);
}

bool InputState::Pending() { return HasKey() || MouseDown(); }

void InputState::Flush() {
  Update();
  while (Pending()) {
    DrainKeys();
    WaitMouseRelease();
    Update();
  }
}

bool InputState::MouseDown() { return Buttons > 0; }
