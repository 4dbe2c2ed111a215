/*
 * Turns the state of a running game into a folder of files for a problem report. The folder is
 * emptied first, then the screen is composed and the game directory listed before anything is
 * written, and the texts go out one by one through a shared helper, with the picture last. The
 * first failure ends the run, and its reason travels back through the caller's error text.
 */
#include "hosts/web/problem_report.h"

#include <emscripten/version.h>

#include <cstdio>
#include <memory>

#include "hosts/common/content_hash.h"
#include "hosts/common/end_report.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/present.h"
#include "version.h"

namespace web_host {

namespace {

namespace fs = std::filesystem;

// Also describes settings.json and game/, which the page adds, so a change to the entries on
// either side must be matched here.
constexpr const char* kReadme =
    "A problem report of VORTELLAN, written when the player chose \"Report a problem\" in the page.\n"
    "recording.script    the game so far; vortellan-headless recording.script GAME_DIR plays it\n"
    "settings.json       the page's settings, as they were\n"
    "version.txt         the version, the compiler, emscripten and the browser\n"
    "game-directory.txt  the game directory's files: name, size in bytes, SHA-256\n"
    "machine.txt         how the program stands on the emulated PC: video mode, keyboard\n"
    "                    handler, open files, heap blocks\n"
    "screen.png          the screen as the player saw it, 320 x 200\n"
    "game/               the game directory's pictures and briefings, when the box was ticked\n";

// The browser's name is the page's to add: it follows these lines.
std::string VersionText() {
  // These numbers are compiler macros, fixed at build time: they describe the build, not the
  // machine it runs on.
  std::string text = "VORTELLAN " + std::string(vortellan::kVersion) + "\n";
  text += "compiler: clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
          std::to_string(__clang_patchlevel__) + "\n";
  text += "emscripten: " + std::to_string(__EMSCRIPTEN_major__) + "." + std::to_string(__EMSCRIPTEN_minor__) +
          "." + std::to_string(__EMSCRIPTEN_tiny__) + "\n";
  return text;
}

bool Put(const fs::path& file, const std::string& bytes, hosts::ErrorText& error) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  // An empty text counts as written, since 0 bytes out equals 0 asked.
  const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // Closed even after a short write, so the handle is not leaked; buffered bytes may fail only
  // here, so success needs both results.
  const bool closed = out && std::fclose(out) == 0;
  if (written && closed) return true;
  error = file.string() + ": cannot be written";
  return false;
}

}  // namespace

bool WriteProblemReport(const pc::Machine& machine, const std::string& recording, const fs::path& folder,
                        hosts::ErrorText& error) {
  std::error_code ec;
  // Clears what an earlier report left, so no old entry can pass for a new one.
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  auto frame = std::make_unique<pc::Frame>();
  pc::ComposeFrame(machine, *frame);
  const std::string listing = hosts::ListingText(hosts::DirectoryListing(machine.options.directory, false));
  // The && chain stops at the first failure: later entries are not attempted, earlier ones stay in
  // the folder, and error keeps the failed entry's reason.
  return Put(folder / "README.txt", kReadme, error) && Put(folder / "recording.script", recording, error) &&
         Put(folder / "version.txt", VersionText(), error) &&
         Put(folder / "game-directory.txt", listing, error) &&
         Put(folder / "machine.txt", pc::EndReport(machine), error) &&
         pc::WritePng((folder / "screen.png").string(), *frame, true, error);
}

}  // namespace web_host
