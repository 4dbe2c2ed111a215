#pragma once
// What the page (page_library.js) offers the web host. The page queues the player's input as
// events and draws the frames it is handed; the two waits give the browser its turn.
#include <cstddef>
#include <cstdint>

namespace web_host {

// One event from the page's queue.
enum class PageEvent : int32_t {
  None = 0,
  KeyDown = 1,        // a: the key's place (SDL scancode), b: its label (SDL keycode), c: a repeat
  KeyUp = 2,          // a: the key's place
  PointerMove = 3,    // a, b: CSS pixels in the canvas; c: buttons held (bit 0 left, 1 right, 2 middle)
  PointerButton = 4,  // the same
  FocusLost = 5,      // every key and button is let go
  Resized = 6,        // the canvas changed size: draw again
  Stop = 7,           // the player stopped the program, or the page is going away
  PointerKind = 8,    // a: 1 when the last input was a touch, 0 when it was the mouse
  Recording = 9,      // the player asks for the game recorded so far
  Report = 10,        // the player asks for a problem report
  Screenshot = 11,    // the player takes a screenshot (F12)
};

struct PageEventData {
  int32_t type = 0;
  int32_t a = 0, b = 0, c = 0;
};

// The canvas's size: CSS pixels (where the pointer is measured) and device pixels (what is drawn).
struct CanvasSize {
  int32_t cssW = 0, cssH = 0, outW = 0, outH = 0;
};

}  // namespace web_host

extern "C" {
// Takes the oldest queued event; answers 0 when none is left.
int web_page_next_event(web_host::PageEventData* event);
void web_page_canvas_size(web_host::CanvasSize* size);
// Draws a 320 x 200 RGBA frame: enlarged by whole multiples to stageW x stageH without
// smoothing, then smoothly to the picture's rectangle in the canvas, black around it.
void web_page_present(const uint8_t* rgba, int stageW, int stageH, int x, int y, int w, int h);
// Over the picture the page hides its pointer; the driver's arrow stands in for it.
void web_page_hide_pointer(int hidden);
// The browser's turn: returns at the next task, with the page's events queued.
void web_page_yield();
// Sleeps until the player does something or timeoutMs pass (a negative timeoutMs: no time
// limit); answers whether events came.
int web_page_wait(int timeoutMs);
// The SHA-256 of bytes bytes at data into the 32 bytes at digest, by the browser (the program
// waits for it as for a turn).
void web_page_sha256(const void* data, size_t bytes, unsigned char* digest);
// A 320 x 200 RGB picture written as a PNG file at path; answers 0 when it could not be.
int web_page_png(const uint8_t* rgb, int width, int height, const char* path);
// A file (or, for a report, a folder) the host has written for the player to save: what is
// "recording", "screenshot" or "report".
void web_page_hand_over(const char* what, const char* path);
}
