/*
 * Gathers what is known of the running game into one zip archive and puts it in a folder under a
 * name made from the local time. WriteProblemReport drives it: it picks the name through
 * DatedFreeName, takes the screen by way of a short-lived PNG file, then hands each entry to
 * Archive as a string. Archive lets minizip write into a Bytes buffer through the callbacks, so no
 * zip file is touched until Archive::Write finishes the buffer and replaces the target with it.
 * Entries must therefore all be added before Write, which closes the archive for good.
 */
#include "hosts/sdl/problem_report.h"

#include <SDL.h>
#include <zip.h>  // minizip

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
#include "platform/os/replace.h"
#include "version.h"

namespace window_host {

namespace {

namespace fs = std::filesystem;

// Read in binary, so Windows changes no line ends. A file that cannot be opened gives an empty
// string, just as an empty file does.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The system's name as the distribution gives it, else SDL's name for the platform.
std::string SystemName() {
  // Where this file is missing, the first getline fails, the loop body never runs and SDL's name
  // is used.
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);)
    if (line.rfind("PRETTY_NAME=", 0) == 0) {
      std::string name = line.substr(12);
      // The length check keeps a lone quote from counting as both the opening and the closing one.
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
      return name;
    }
  return SDL_GetPlatform();
}

std::string VersionText() {
  // The macro gives the version of the headers built against, SDL_GetVersion that of the library
  // loaded now; a shared SDL can differ between the two.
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
  // The version fields are bytes, which a stream would print as characters without the int casts.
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

// minizip writes through these callbacks into memory: it goes back to finish each entry's
// header, and the whole archive then reaches its file in one replacement, with the OS seam's
// own file names (wide on Windows).
struct Bytes {
  std::string data;
  // Where the next write lands; it falls short of the data's end after minizip has gone back to a
  // header.
  size_t at = 0;
  bool failed = false;
};

// The opaque pointer is the archive's own Bytes, handed on as the stream; the file name is
// ignored.
voidpf OpenBytes(voidpf opaque, const void*, int) { return opaque; }
uLong ReadBytes(voidpf, voidpf, void*, uLong) { return 0; }
// Overwrites in place and grows the data only past its end. With 100 bytes held and the position
// at 14, writing 12 replaces bytes 14 to 25, leaves the length at 100 and moves the position to
// 26.
uLong WriteBytes(voidpf, voidpf stream, const void* from, uLong size) {
  Bytes& bytes = *static_cast<Bytes*>(stream);
  if (bytes.data.size() < bytes.at + size) bytes.data.resize(bytes.at + size);
  bytes.data.replace(bytes.at, size, static_cast<const char*>(from), size);
  bytes.at += size;
  return size;
}
ZPOS64_T TellBytes(voidpf, voidpf stream) { return static_cast<Bytes*>(stream)->at; }
long SeekBytes(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  Bytes& bytes = *static_cast<Bytes*>(stream);
  const uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? bytes.at
                        : origin == ZLIB_FILEFUNC_SEEK_END ? bytes.data.size()
                                                           : 0;
  // The very end is a valid place, where the next write appends; anything beyond it is refused, so
  // no write can leave a gap.
  if (base + offset > bytes.data.size()) return -1;
  bytes.at = static_cast<size_t>(base + offset);
  return 0;
}
int CloseBytes(voidpf, voidpf) { return 0; }
int BytesError(voidpf, voidpf stream) { return static_cast<Bytes*>(stream)->failed ? 1 : 0; }

// The date and time here, as the names and the zip dates of reports give them.
std::tm LocalNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#if defined(_WIN32)
  // Windows takes the result first and the time second, the reverse of localtime_r.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

// An archive being made in memory, written to its file whole or not at all.
class Archive {
 public:
  Archive() {
    // Every entry dated as the report is made, in local time as zip dates are.
    const std::tm local = LocalNow();
    // Field by field: the fields are unsigned in some minizips and int in others.
    made_.tm_sec = local.tm_sec;
    made_.tm_min = local.tm_min;
    made_.tm_hour = local.tm_hour;
    made_.tm_mday = local.tm_mday;
    made_.tm_mon = local.tm_mon;
    // The C library counts years from 1900 while minizip takes the full year, so 125 becomes 2025.
    // Months count from 0 in both and pass unchanged.
    made_.tm_year = local.tm_year + 1900;
    zlib_filefunc64_def calls{&OpenBytes, &ReadBytes,  &WriteBytes, &TellBytes,
                              &SeekBytes, &CloseBytes, &BytesError, &bytes_};
    zip_ = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &calls);
  }
  // Reached with the archive still open when an entry failed: closing frees minizip's state and
  // writes only into bytes_, so no file appears.
  ~Archive() {
    if (zip_) zipClose(zip_, nullptr);
  }
  // minizip holds the address of bytes_, which a copy would not share.
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The steps stop at the first failure, and the caller then gives up the whole archive. The size
  // must stay below 4 GiB, as the entry is opened without zip64 and its length is passed as an
  // unsigned int. The negative window bits ask for raw deflate, without the zlib header that zip
  // entries do not have.
  bool Add(const std::string& name, const std::string& bytes, hosts::ErrorText& error) {
    // Names in UTF-8 (the general purpose flag's bit 11), deflated; nothing else is kept.
    constexpr uLong kUtf8Names = 1u << 11;
    zip_fileinfo info{};
    info.tmz_date = made_;
    const bool added =
        zip_ && bytes.size() < 0xffffffffu &&
        zipOpenNewFileInZip4_64(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, kUtf8Names, 0) == ZIP_OK &&
        zipWriteInFileInZip(zip_, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
        zipCloseFileInZip(zip_) == ZIP_OK;
    if (!added) error = name + ": cannot add it to the archive";
    return added;
  }
  bool Write(const fs::path& file, hosts::ErrorText& error) {
    const int closed = zip_ ? zipClose(zip_, nullptr) : ZIP_ERRNO;
    // Cleared whatever the result, so that the destructor does not close it a second time.
    zip_ = nullptr;
    if (closed != ZIP_OK) {
      error = file.string() + ": cannot finish the archive";
      return false;
    }
    pc::os::ReplaceRules rules;
    rules.flushDirectory = false;
    if (const pc::os::ReplaceFailure failed = pc::os::ReplaceFile(file, bytes_.data, rules)) {
      error = file.string() + ": " + pc::os::Describe(failed.error);
      return false;
    }
    return true;
  }

 private:
  Bytes bytes_;
  tm_zip made_{};
  zipFile zip_ = nullptr;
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
  // With an error code given, a failed removal does not throw and the report goes on.
  fs::remove(screenFile, ec);

  const fs::path& game = machine.options.directory;
  std::string listing;
  for (const hosts::ListedFile& f : hosts::DirectoryListing(game, false))
    listing += f.Name + " " + std::to_string(f.Bytes) + " " + f.Hash + "\n";

  Archive archive;
  // The order is that of kReportEntries. A missing settings file counts as added, and the first
  // entry to fail leaves its reason in error.
  const bool added =
      archive.Add("README.txt", kReadme, error) &&
      archive.Add("recording.script", contents.recording, error) &&
      (!fs::is_regular_file(contents.settingsFile, ec) ||
       archive.Add("settings.conf", Slurp(contents.settingsFile), error)) &&
      archive.Add("version.txt", VersionText(), error) && archive.Add("game-directory.txt", listing, error) &&
      archive.Add("machine.txt", pc::EndReport(machine), error) && archive.Add("screen.png", screen, error);
  if (!added) return {};
  if (contents.withFiles)
    for (const hosts::ListedFile& f : hosts::GameDirectoryListing(game))
      if (!archive.Add("game/" + f.Name, Slurp(game / f.Name), error)) return {};
  if (!archive.Write(file, error)) return {};
  return file;
}

// Only chooses a name and creates nothing, so the name is not reserved. After BASE.zip come
// BASE-2.zip, BASE-3.zip and so on, up to -999. A place that cannot be examined counts as free,
// and the writing then meets the error.
fs::path DatedFreeName(const fs::path& folder, const std::string& prefix, const std::string& extension) {
  const std::tm local = LocalNow();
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
