// The window host's display as it opens, on a real X server (run under Xvfb by
// window_host_x_cases_xvfb_test.sh; skipped where no X display is named). Xlib's input
// method reads the locale's compose table as SDL's X11 video starts: the host takes keys, not
// text, and opens the display without one.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hosts/sdl/display_open.h"
#include "tests/support/temp_dir.h"

namespace {

// The files the process opens through stdio, and those it then reads a character at a time as
// Xlib's compose parser does (Xlib only opens the locale's table to see that it is there).
struct StdioFile {
  FILE* file;
  std::string path;
  bool read = false;
};
std::vector<StdioFile>& Opened() {
  static std::vector<StdioFile> opened;
  return opened;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

FILE* Noted(FILE* file, const char* path) {
  if (file && path) Opened().push_back({file, path});
  return file;
}

int NotedRead(FILE* file, int c) {
  for (StdioFile& f : Opened())
    if (f.file == file) f.read = true;
  return c;
}

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
  static const auto open = Next<FILE* (*)(const char*, const char*)>("fopen");
  return Noted(open(path, mode), path);
}
extern "C" FILE* fopen64(const char* path, const char* mode) {
  static const auto open = Next<FILE* (*)(const char*, const char*)>("fopen64");
  return Noted(open(path, mode), path);
}
extern "C" int fclose(FILE* file) {
  static const auto close = Next<int (*)(FILE*)>("fclose");
  for (StdioFile& f : Opened())
    if (f.file == file) f.file = nullptr;  // the pointer may be handed out again
  return close(file);
}
extern "C" int getc(FILE* file) {
  static const auto get = Next<int (*)(FILE*)>("getc");
  return NotedRead(file, get(file));
}
extern "C" int _IO_getc(FILE* file) {
  static const auto get = Next<int (*)(FILE*)>("_IO_getc");
  return NotedRead(file, get(file));
}
extern "C" int fgetc(FILE* file) {
  static const auto get = Next<int (*)(FILE*)>("fgetc");
  return NotedRead(file, get(file));
}

namespace window_host {
namespace {

class DisplayOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display named";
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    Opened().clear();
  }
  void TearDown() override {
    SDL_Quit();
    unsetenv("XCOMPOSEFILE");
  }
  // The compose tables read so far: files named Compose, or the one the variable names.
  static std::vector<std::string> ComposeTablesRead(const std::string& named = "") {
    std::vector<std::string> read;
    for (const StdioFile& f : Opened())
      if (f.read &&
          (std::filesystem::path(f.path).filename() == "Compose" || (!named.empty() && f.path == named)))
        read.push_back(f.path);
    return read;
  }
  static std::optional<std::string> Variable() {
    const char* value = std::getenv("XCOMPOSEFILE");
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
};

TEST_F(DisplayOpenTest, TheDisplayOpensWithoutReadingAComposeTableAndLeavesTheVariableUnset) {
  std::string error;
  ASSERT_TRUE(OpenDisplay(error)) << error;
  ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  EXPECT_EQ(ComposeTablesRead(), std::vector<std::string>{});
  EXPECT_EQ(Variable(), std::nullopt);
  // Opened again after a flight, the same.
  Opened().clear();
  ASSERT_TRUE(ReopenDisplay(error)) << error;
  EXPECT_EQ(ComposeTablesRead(), std::vector<std::string>{});
  EXPECT_EQ(Variable(), std::nullopt);
}

TEST_F(DisplayOpenTest, ThePlayersOwnComposeFileIsNotReadAndTheVariableIsPutBack) {
  const std::filesystem::path dir = MakeTempDir("vortellan-compose");
  const std::string own = (dir / "my-compose").string();
  std::ofstream(own) << "<Multi_key> <a> <e> : \"\\346\" ae\n";
  setenv("XCOMPOSEFILE", own.c_str(), 1);
  std::string error;
  const bool opened = OpenDisplay(error);
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(ComposeTablesRead(own), std::vector<std::string>{});
  EXPECT_EQ(Variable(), own);
}

// The check itself sees a table read: SDL's video opened the plain way reads one.
TEST_F(DisplayOpenTest, SdlsOwnStartReadsTheLocalesComposeTable) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  EXPECT_NE(ComposeTablesRead(), std::vector<std::string>{});
}

}  // namespace
}  // namespace window_host
