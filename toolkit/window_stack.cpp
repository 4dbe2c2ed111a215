#include "toolkit/window_stack.h"

#include "graphics/screen_pages.h"
#include "support/exit_chain.h"
#include "support/far_blocks.h"
#include "toolkit/interface_colours.h"

ObjectList WindowStack;

namespace {

// The largest rectangle a PixelBlock holds: a whole screen page.
constexpr int32_t kLargestSavedPixels = 64000;
// The groove needs a rectangle of at least this many pixels each way to stay inside it.
constexpr int kSmallestGrooved = 4;

// A window closed at program end may outlive the page it was drawn on (the off-screen pages are
// released before the exit chain runs); nothing is put back onto a page that no longer exists.
bool ActivePageExists() {
  return ActivePage.Address != nullptr && ActivePage.Number >= 1 && ActivePage.Number <= PageCount;
}

}  // namespace

Window::Window(int16_t x, int16_t y, int16_t width, int16_t height)
    : X(x), Y(y), Width(width), Height(height) {
  // A size below 1 is no rectangle at all; there is nothing under it to keep.
  if (width < 1 || height < 1 || static_cast<int32_t>(width) * height > kLargestSavedPixels) return;
  Saved = static_cast<PixelBlock*>(
      AllocFarBlock(BlockSize(static_cast<uint16_t>(width), static_cast<uint16_t>(height))));
  if (Saved != nullptr) SaveBlock(x, y, x + width - 1, y + height - 1, Saved);
}

Window::~Window() {
  if (Saved != nullptr && ActivePageExists()) RestoreBlock(X, Y, Saved, false);
  FreeFarBlock(Saved);
}

bool OpenWindow(int16_t x, int16_t y, int16_t width, int16_t height, bool raised) {
  ClampPoint(x, y);
  // Only the far edge is pulled in; a corner clamped onto the screen keeps the size asked for.
  if (x + width > kScreenWidth - 1) width = static_cast<int16_t>(kScreenWidth - x);
  if (y + height > kScreenHeight - 1) height = static_cast<int16_t>(kScreenHeight - y);

  auto* node = new ListNode;
  auto* window = new Window(x, y, width, height);
  node->Item = window;
  window->Node = node;
  Append(WindowStack.Head, WindowStack.Tail, node);

  const int16_t x2 = static_cast<int16_t>(x + width - 1);
  const int16_t y2 = static_cast<int16_t>(y + height - 1);
  DrawPanel(x, y, x2, y2);
  DrawBevel(x, y, x2, y2, raised);
  return window->Saved != nullptr;
}

void CloseWindow() {
  if (WindowStack.Tail == nullptr) return;
  ListNode* node = WindowStack.Tail;
  Remove(WindowStack.Head, WindowStack.Tail, node);
}

void CloseAllWindows() { Clear(WindowStack.Head, WindowStack.Tail); }

void DrawPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  FillRect(x1, y1, x2, y2, InterfaceColours[Face]);
  DrawGroove(x1, y1, x2, y2);
}

void DrawGroove(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Two pixels in from an edge of a rectangle under 4 pixels wide or high lies outside it on
  // the other side; a window's groove drawn there would stay on the screen after it closed.
  if (x2 - x1 < kSmallestGrooved - 1 || y2 - y1 < kSmallestGrooved - 1) return;
  const uint8_t shadow = InterfaceColours[Shadow];
  const uint8_t light = InterfaceColours[Light];
  DrawLine(x1 + 2, y1 + 2, x2 - 2, y1 + 2, shadow);
  DrawLine(x1 + 2, y1 + 2, x1 + 2, y2 - 2, shadow);
  // The light sides start one pixel in, so the shadow keeps the corners it shares with them.
  DrawLine(x2 - 2, y1 + 3, x2 - 2, y2 - 2, light);
  DrawLine(x1 + 3, y2 - 2, x2 - 2, y2 - 2, light);
}

void DrawBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool raised) {
  if (!raised) {
    DrawRect(x1, y1, x2, y2, InterfaceColours[Face]);
    return;
  }
  const uint8_t light = InterfaceColours[Light];
  const uint8_t shadow = InterfaceColours[Shadow];
  DrawLine(x1, y1, x2, y1, light);
  DrawLine(x1, y1, x1, y2, light);
  // Lit from the top left: the light edges keep the top right and bottom left corners, and the
  // shadow starts one pixel inside them.
  // A rectangle one pixel high or wide has no room for them: drawn anyway they would run one
  // pixel past its far edge.
  if (y2 > y1) DrawLine(x2, y1 + 1, x2, y2, shadow);
  if (x2 > x1) DrawLine(x1 + 1, y2, x2, y2, shadow);
}

void InitToolkit() {
  LoadTargetScheme();
  AddExitProc(&CloseAllWindows);
}

void ResetWindowStackState() { WindowStack = {}; }
