#pragma once
// The keyboard and the mouse merged into one record, refreshed once per poll of a menu loop.
#include <cstdint>

#include "support/heap_object.h"

// The code that stands for "no key read".
constexpr uint8_t NoKey = 1;
// Esc as ReadKey gives it: the hotkey of every menu's last button, the way back or out.
constexpr char kEsc = 27;
// Where the pointer stands while no mouse driver reports one.
constexpr int16_t kNoMousePosition = -1;

class KeyInput : public HeapObject {
 public:
  KeyInput(uint8_t key, bool extended) : Extended(extended), Key(key) {}
  void PollKey();
  bool HasKey() const { return Key != NoKey; }
  void DrainKeys();

  bool Extended;
  uint8_t Key;
};

class InputState : public KeyInput {
 public:
  InputState(uint8_t key, bool extended, uint16_t buttons);
  InputState(const InputState&) = delete;
  InputState& operator=(const InputState&) = delete;

  // Slots: Update, Pending, Flush, Done (the destructor), MouseDown.
  virtual void Update();
  virtual bool Pending();
  virtual void Flush();
  virtual ~InputState() = default;
  virtual bool MouseDown();

  void Done(bool release) {
    if (release)
      delete this;
    else
      this->~InputState();
  }

  // Off the screen until a driver reports a position: without a mouse they are never written,
  // and no button may light up under a pointer that does not exist.
  int16_t X = kNoMousePosition;
  int16_t Y = kNoMousePosition;
  int16_t PrevX = kNoMousePosition;
  int16_t PrevY = kNoMousePosition;
  int16_t Buttons = 0;
};
