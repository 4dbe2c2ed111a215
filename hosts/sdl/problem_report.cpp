#include "hosts/sdl/problem_report.h"

#include <SDL.h>
#include <zip.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "hosts/common/content_hash.h"
#include "hosts/common/end_report.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/present.h"
#include "version.h"

namespace window_host {

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The system's name as the distribution gives it, else SDL's name for the platform.
std::string SystemName() {
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);)
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string name = line.substr(12);
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
      return name;
    }
  return SDL_GetPlatform();
}

std::string VersionText() {
  SDL_version compiled, linked;
  SDL_VERSION(&compiled);
  SDL_GetVersion(&linked);
  std::ostringstream text;
  text << "VORTELLAN " << vortellan::kVersion << "\n";
#if defined(__clang__)
  text << "compiler: clang " << __clang_version__ << "\n";
#elif defined(__GNUC__)
  text << "compiler: GCC " << __VERSION__ << "\n";
#else
  text << "compiler: unknown\n";
#endif
  text << "SDL: built with " << int(compiled.major) << "." << int(compiled.minor) << "."
       << int(compiled.patch) << ", running " << int(linked.major) << "." << int(linked.minor) << "."
       << int(linked.patch) << " ("
       << (SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "no video driver") << ")\n";
  text << "system: " << SystemName() << " (" << SDL_GetPlatform() << ")\n";
  return text.str();
}

constexpr const char* kReadme =
    "A problem report of VORTELLAN, written when the player pressed Ctrl+F12.\n"
    "recording.script    the game so far; vortellan-headless recording.script GAME_DIR plays it\n"
    "settings.conf       the window host's settings file, as it was\n"
    "version.txt         the version, the compiler, SDL and the system\n"
    "game-directory.txt  the game directory's files: name, size in bytes, SHA-256\n"
    "machine.txt         how the program stands on the emulated PC: video mode, keyboard\n"
    "                    handler, open files, heap blocks\n"
    "screen.png          the screen as the player saw it, 320 x 200\n"
    "game/               the game directory's pictures and briefings, when asked for\n";

// An archive being written; every entry's bytes are kept until it is closed.
class Archive {
 public:
  bool Open(const fs::path& file, hosts::ErrorText& error) {
    int code = 0;
    zip_ = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_EXCL, &code);
    if (zip_) return true;
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    error = file.string() + ": " + zip_error_strerror(&e);
    zip_error_fini(&e);
    return false;
  }
  ~Archive() {
    if (zip_) zip_discard(zip_);
  }
  bool Add(const std::string& name, std::string bytes, hosts::ErrorText& error) {
    kept_.push_back(std::make_unique<std::string>(std::move(bytes)));
    zip_source_t* source = zip_source_buffer(zip_, kept_.back()->data(), kept_.back()->size(), 0);
    if (!source || zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      if (source) zip_source_free(source);
      error = name + ": " + zip_strerror(zip_);
      return false;
    }
    return true;
  }
  bool Close(hosts::ErrorText& error) {
    if (zip_close(zip_) == 0) {
      zip_ = nullptr;
      return true;
    }
    error = zip_strerror(zip_);
    return false;
  }

 private:
  zip_t* zip_ = nullptr;
  std::vector<std::unique_ptr<std::string>> kept_;
};

}  // namespace

fs::path WriteProblemReport(const pc::Machine& machine, const ReportContents& contents,
                            const fs::path& folder, hosts::ErrorText& error) {
  const fs::path file = DatedFreeName(folder, "vortellan-report-", ".zip");
  std::error_code ec;

  // The screen through the PNG writer, by way of a hidden file beside the archive.
  const fs::path screenFile = folder / ("." + file.stem().string() + ".png");
  auto frame = std::make_unique<pc::Frame>();
  pc::ComposeFrame(machine, *frame);
  if (!pc::WritePng(screenFile.string(), *frame, true, error)) return {};
  std::string screen = Slurp(screenFile);
  fs::remove(screenFile, ec);

  const fs::path& game = machine.options.directory;
  std::string listing;
  for (const hosts::ListedFile& f : hosts::DirectoryListing(game, false))
    listing += f.Name + " " + std::to_string(f.Bytes) + " " + f.Hash + "\n";

  Archive archive;
  if (!archive.Open(file, error)) return {};
  const bool added = archive.Add("README.txt", kReadme, error) &&
                     archive.Add("recording.script", contents.recording, error) &&
                     (!fs::is_regular_file(contents.settingsFile, ec) ||
                      archive.Add("settings.conf", Slurp(contents.settingsFile), error)) &&
                     archive.Add("version.txt", VersionText(), error) &&
                     archive.Add("game-directory.txt", listing, error) &&
                     archive.Add("machine.txt", pc::EndReport(machine), error) &&
                     archive.Add("screen.png", std::move(screen), error);
  if (!added) return {};
  if (contents.withFiles)
    for (const hosts::ListedFile& f : hosts::GameDirectoryListing(game))
      if (!archive.Add("game/" + f.Name, Slurp(game / f.Name), error)) return {};
  if (!archive.Close(error)) return {};
  return file;
}

fs::path DatedFreeName(const fs::path& folder, const std::string& prefix, const std::string& extension) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = prefix + stamp;
  // A second one in the same second takes the next number.
  fs::path file = folder / (base + extension);
  std::error_code ec;
  for (int n = 2; fs::exists(file, ec) && n < 1000; ++n)
    file = folder / (base + "-" + std::to_string(n) + extension);
  return file;
}

}  // namespace window_host
