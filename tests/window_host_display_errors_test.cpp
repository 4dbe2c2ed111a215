// The window host's answers to the X server's errors, on a real X server (run under Xvfb by
// window_host_x_cases_xvfb_test.sh; skipped where no X display is named).
#include <gtest/gtest.h>

#include <cstdlib>

#include "hosts/sdl/display_lost.h"

// After GoogleTest: the X headers define names such as None and Bool as macros.
// clang-format off
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
// clang-format on

namespace {

class DisplayErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display named";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    window_host::ForgiveStrayWakeups();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("errors", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
    display_ = info.info.x11.display;
    xwindow_ = info.info.x11.window;
  }
  void TearDown() override {
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }
  void CloseWindow() {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    XSync(display_, False);
  }
  // What SDL sends to wake its own event wait.
  void SendWakeup() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow_;
    event.xclient.format = 32;
    XSendEvent(display_, xwindow_, False, NoEventMask, &event);
    XSync(display_, False);
  }

  SDL_Window* window_ = nullptr;
  Display* display_ = nullptr;
  Window xwindow_ = 0;
};

TEST_F(DisplayErrorsTest, AWakeupSentToAClosedWindowDoesNotEndTheProgram) {
  CloseWindow();
  SendWakeup();
  SUCCEED() << "still running after the server's BadWindow";
}

// The answer to a wakeup on SDL's second connection is read only when SDL closes it.
TEST_F(DisplayErrorsTest, AnAnswerReadWhenSdlClosesItsConnectionsDoesNotEndTheProgram) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
  Display* second = XOpenDisplay(nullptr);
  ASSERT_NE(second, nullptr);
  CloseWindow();
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow_;
  event.xclient.format = 32;
  XSendEvent(second, xwindow_, False, NoEventMask, &event);
  XFlush(second);
  SDL_Quit();
  XCloseDisplay(second);
  SUCCEED() << "still running after SDL ended";
}

TEST_F(DisplayErrorsTest, AnyOtherErrorStillEndsItAsXlibDoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CloseWindow();
        XMapWindow(display_, xwindow_);
        XSync(display_, False);
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "BadWindow");
}

}  // namespace
