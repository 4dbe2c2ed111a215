#pragma once
// Windows that save the screen under them when they open and put it back when they close,
// drawn as raised grey panels; open windows form the WindowStack.
#include <cstdint>

#include "graphics/drawing.h"
#include "support/object_list.h"

class Window : public ScreenObject {
 public:
  // Stores the rectangle and saves the screen under it, when memory allows.
  Window(int16_t x, int16_t y, int16_t width, int16_t height);
  // Puts the saved screen back and releases the saved block.
  ~Window() override;

  int16_t X, Y, Width, Height;
  PixelBlock* Saved = nullptr;
};

extern ObjectList WindowStack;

bool OpenWindow(int16_t x, int16_t y, int16_t width, int16_t height, bool raised);
void CloseWindow();
void CloseAllWindows();
void DrawPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawGroove(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool raised);

// The toolkit's module start-up: TargetScheme loaded, CloseAllWindows added to the exit chain.
void InitToolkit();
void ResetWindowStackState();
