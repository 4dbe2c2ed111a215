#pragma once
// Labelled buttons that light up under the pointer and are chosen by mouse or hotkey, and the
// groups that poll them.
#include <cstdint>

#include "support/counted_string.h"
#include "support/heap_object.h"
#include "support/object_list.h"
#include "toolkit/input_state.h"

class ButtonGroup;
class Button;

using ButtonHook = void (*)(Button& button);
using HighlightHookProc = void (*)(Button& button, bool on);

class Button : public ScreenObject {
 public:
  Button(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t id, char hotkey, bool extended,
         const CountedString& caption);
  ~Button() override = default;

  // Slots: 0 overridden, then 6 to 10 after the inherited ones.
  void Draw() override;
  virtual void Highlight(bool on);
  virtual void Press();
  virtual void Action() {}
  virtual void DrawFrame(bool raised);
  virtual bool HandleInput(int16_t x, int16_t y, int16_t px, int16_t py, ButtonGroup& group);

  uint16_t Id;
  char Hotkey;
  uint8_t MouseMask = 3;
  int16_t X, Y, Width, Height;
  CountedString Caption;
  uint8_t HAlign = 0;
  uint8_t VAlign = 0;
  bool Extended;
  bool Visible = true;
  bool Disabled = false;
  ButtonHook DrawHook = nullptr;
  ButtonHook PressHook = nullptr;
  HighlightHookProc HighlightHook = nullptr;
  ButtonGroup* Owner = nullptr;
};

// Lives in module or local storage: Init and Done are explicit, and Done(false) destroys it
// without releasing its storage. One made with new lives on the program's heap.
class ButtonGroup : public HeapObject {
 public:
  ButtonGroup() = default;
  ButtonGroup(const ButtonGroup&) = delete;
  ButtonGroup& operator=(const ButtonGroup&) = delete;
  virtual ~ButtonGroup() = default;

  void Init();
  // Slots: ReadInput, FlushInput, Add, Dispatch, Find, DrawAll, Done.
  virtual void ReadInput();
  virtual void FlushInput();
  virtual Button* Add(Button* button);
  virtual uint16_t Dispatch(Button*& chosen);
  virtual Button* Find(int16_t id);
  virtual void DrawAll();
  virtual void Done(bool release);

  uint16_t Dispatch() {
    Button* chosen = nullptr;
    return Dispatch(chosen);
  }

  ListNode* Head = nullptr;
  ListNode* Tail = nullptr;
  InputState* Input = nullptr;
  Button* Captured = nullptr;
  int16_t X = 0, Y = 0, PrevX = 0, PrevY = 0, Buttons = 0;
};

extern uint8_t CurrentKey;
extern bool CurrentExtended;

uint16_t CaptionWidth(const CountedString& caption);
void PlaceCaption(const CountedString& caption, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t h,
                  uint8_t v, int16_t& tx, int16_t& ty);
void DrawCaption(int16_t x, int16_t y, const CountedString& caption, uint8_t normal, uint8_t alternate);

void ResetButtonsState();
// A group in module storage back to its value at program load, for its module's reset.
void ResetGroup(ButtonGroup& group);
