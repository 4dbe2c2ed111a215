#include "toolkit/buttons.h"

#include <memory>

#include "graphics/drawing.h"
#include "graphics/font.h"
#include "input/mouse_driver.h"
#include "platform/pc.h"
#include "toolkit/interface_colours.h"
#include "toolkit/window_stack.h"

uint8_t CurrentKey = NoKey;
bool CurrentExtended = false;

namespace {

constexpr char kBar = '|';

}  // namespace

// ---- Captions ---------------------------------------------------------------------------------

uint16_t CaptionWidth(const CountedString& caption) {
  uint16_t width = 0;
  for (int i = 0; i < caption.Length; ++i)
    if (caption.Text[i] != kBar) width = static_cast<uint16_t>(width + CharWidth[caption.Code(i)] + 1);
  return width;
}

void PlaceCaption(const CountedString& caption, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t h,
                  uint8_t v, int16_t& tx, int16_t& ty) {
  const int w = CaptionWidth(caption);
  const int lh = LineHeight;
  switch (h) {
    case 0:
      tx = static_cast<int16_t>((x1 + x2) / 2 - w / 2);
      break;
    case 1:
    case 2:
      tx = static_cast<int16_t>(x1 + 4);
      break;
    case 3:
    case 4:
      tx = static_cast<int16_t>(x2 - 4 - w);
      break;
    default:
      break;
  }
  switch (v) {
    case 0:
      ty = static_cast<int16_t>((y1 + y2) / 2 - (lh - 1) / 2);
      break;
    case 1:
    case 2:
      ty = static_cast<int16_t>(y1 + 4);
      break;
    case 3:
      ty = static_cast<int16_t>(y2 - 5 - lh);
      break;
    case 4:
      ty = static_cast<int16_t>(y2 - 3 - lh);
      break;
    default:
      break;
  }
}

void DrawCaption(int16_t x, int16_t y, const CountedString& caption, uint8_t normal, uint8_t alternate) {
  // A negative x centres on column 160; each further step left of -1 moves the caption one pixel
  // right, which is how a shadow lands under a centred caption.
  if (x < 0) x = static_cast<int16_t>(159 - x - CaptionWidth(caption) / 2);
  PenX = x;
  uint8_t colour = normal;
  CountedString one;
  one.Length = 1;
  for (int i = 0; i < caption.Length; ++i) {
    if (caption.Text[i] == kBar) {
      colour = colour == normal ? alternate : normal;
      continue;
    }
    // One character at a time, so that the colour can change between any two of them.
    one.Text[0] = caption.Text[i];
    DrawText(PenX, y, colour, one);
  }
}

// ---- Button -----------------------------------------------------------------------------------

Button::Button(int16_t x, int16_t y, int16_t width, int16_t height, uint16_t id, char hotkey, bool extended,
               const CountedString& caption)
    : Id(id),
      Hotkey(hotkey),
      X(x),
      Y(y),
      Width(width),
      Height(height),
      Caption(caption),
      Extended(extended) {}

void Button::Draw() {
  HideMouse();
  if (DrawHook != nullptr) {
    DrawHook(*this);
    return;
  }
  const int16_t x2 = static_cast<int16_t>(X + Width - 1);
  const int16_t y2 = static_cast<int16_t>(Y + Height - 1);
  // The panel's outer ring stays Face: a freshly drawn button is flat until the pointer lights it.
  DrawPanel(X, Y, x2, y2);
  int16_t tx = 0, ty = 0;
  PlaceCaption(Caption, X, Y, x2, y2, HAlign, VAlign, tx, ty);
  // The shadow of a part between bars is drawn in Face and so vanishes into the button.
  DrawCaption(static_cast<int16_t>(tx + 1), static_cast<int16_t>(ty + 1), Caption, InterfaceColours[Shadow],
              InterfaceColours[Face]);
  DrawCaption(tx, ty, Caption, InterfaceColours[Text], InterfaceColours[AltText]);
}

void Button::Highlight(bool on) {
  if (!Visible || Disabled) return;
  if (HighlightHook != nullptr)
    HighlightHook(*this, on);
  else
    DrawFrame(on);
}

void Button::Press() {
  if (PressHook != nullptr)
    PressHook(*this);
  else
    Action();
}

void Button::DrawFrame(bool raised) {
  HideMouse();
  DrawBevel(X, Y, static_cast<int16_t>(X + Width - 1), static_cast<int16_t>(Y + Height - 1), raised);
}

bool Button::HandleInput(int16_t x, int16_t y, int16_t px, int16_t py, ButtonGroup& group) {
  bool answer = false;
  if (Disabled) return answer;
  const int16_t x2 = static_cast<int16_t>(X + Width - 1);
  const int16_t y2 = static_cast<int16_t>(Y + Height - 1);
  const bool inside = PointInRect(x, y, X, Y, x2, y2);
  const bool wasInside = PointInRect(px, py, X, Y, x2, y2);

  // The hotkey and the mouse are weighed independently: both may press the button in one pass.
  if (static_cast<uint8_t>(pc::UpCase(Hotkey)) == CurrentKey && Extended == CurrentExtended) {
    Press();
    answer = true;
  }
  if (inside && Visible) {
    // Chosen on the press and again in every pass it stays held inside; once one button has
    // the mouse, no other is chosen by it until a pass finds every mouse button up.
    if ((MouseMask & group.Buttons) != 0 && (group.Captured == nullptr || group.Captured == this)) {
      Press();
      answer = true;
      group.Captured = this;
    }
    if (!wasInside) Highlight(true);
  } else if (wasInside) {
    Highlight(false);
  }
  if (group.Buttons == 0 && group.Captured == this) group.Captured = nullptr;
  return answer;
}

// ---- ButtonGroup ------------------------------------------------------------------------------

void ButtonGroup::Init() {
  Head = Tail = nullptr;
  Captured = nullptr;
  X = Y = PrevX = PrevY = Buttons = 0;
  Input = new InputState(NoKey, false, 0);
}

void ButtonGroup::ReadInput() {
  Input->Update();
  // The driver counts MouseXDivisor units per pixel across; the buttons live in pixels.
  Input->X = static_cast<int16_t>(Input->X / MouseXDivisor);
}

void ButtonGroup::FlushInput() { Input->Flush(); }

Button* ButtonGroup::Add(Button* button) {
  auto* node = new ListNode;
  node->Item = button;
  button->Node = node;
  button->Owner = this;
  Append(Head, Tail, node);
  return button;
}

uint16_t ButtonGroup::Dispatch(Button*& chosen) {
  const bool wasShown = MouseShown;
  X = Input->X;
  Y = Input->Y;
  PrevX = Input->PrevX;
  PrevY = Input->PrevY;
  Buttons = Input->Buttons;
  CurrentKey = static_cast<uint8_t>(pc::UpCase(static_cast<char>(Input->Key)));
  CurrentExtended = Input->Extended;

  chosen = nullptr;
  uint16_t result = 0;
  // Every button hears every pass, so each one lights and darkens with the pointer; when
  // several answer, the one added last wins.
  for (ListNode* node = Head; node != nullptr; node = node->Next) {
    auto* button = static_cast<Button*>(node->Item);
    if (button->HandleInput(X, Y, PrevX, PrevY, *this)) {
      chosen = button;
      result = button->Id;
    }
  }
  // A highlight drawn in this pass hid the cursor.
  if (wasShown) ShowMouse();
  if (result == 0 && Input->Buttons == 0) Captured = nullptr;
  return result;
}

Button* ButtonGroup::Find(int16_t id) {
  // Ids are unsigned: a negative id names no button.
  for (ListNode* node = Head; node != nullptr; node = node->Next) {
    auto* button = static_cast<Button*>(node->Item);
    if (static_cast<int32_t>(button->Id) == id) return button;
  }
  return nullptr;
}

void ButtonGroup::DrawAll() {
  for (ListNode* node = Head; node != nullptr; node = node->Next) {
    auto* button = static_cast<Button*>(node->Item);
    if (button->Visible) button->Draw();
  }
}

void ButtonGroup::Done(bool release) {
  Clear(Head, Tail);
  Captured = nullptr;
  if (Input != nullptr) Input->Done(true);
  Input = nullptr;
  if (release) delete this;
}

void ResetGroup(ButtonGroup& group) {
  std::destroy_at(&group);
  std::construct_at(&group);
}

void ResetButtonsState() {
  CurrentKey = NoKey;
  CurrentExtended = false;
}
