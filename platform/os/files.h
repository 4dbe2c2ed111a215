#pragma once
// Files through the operating system: a directory held open and every name looked up from it,
// the files opened there, and a file's replacement by a whole new one (platform/os/replace.h).
// One implementation per system, chosen by the build (posix_files.cpp, windows_files.cpp); a
// handle is the system's own (a descriptor, or a HANDLE) kept in an intptr_t so that no system
// header is needed here. Names are UTF-8; Windows' wide calls take them converted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/os/error.h"

namespace pc::os {

enum class EntryKind { Regular, Directory, Other };  // Other: a link, a device, a FIFO, a socket

struct EntryInfo {
  EntryKind kind = EntryKind::Other;
  uint32_t permissions = 0;  // the rwx bits for owner, group and others, and the sticky ones
  int64_t modified_ns = 0;   // the last write, in nanoseconds since 1970
};

// An open file, closed with its owner.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return handle_ != kNone; }
  // One read of at most bytes (fewer at the end of the file); got is 0 at the end.
  Error Read(void* buffer, size_t bytes, size_t& got);
  // One write; wrote may be fewer than bytes, never none without an error.
  Error Write(const void* data, size_t bytes, size_t& wrote);
  Error Seek(int64_t position);
  // Everything written so far onto the disk.
  Error Flush();
  Error SetPermissions(uint32_t permissions);
  Error Close();

 private:
  friend class Directory;
  static constexpr intptr_t kNone = -1;
  intptr_t handle_ = kNone;
};

// A directory held open as a process holds its current directory: every name is looked up from
// it in one step of the path walk, and renamed or removed there. Names are single entries of it,
// never paths.
class Directory {
 public:
  explicit Directory(std::filesystem::path path);
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Opens the directory if it is not open yet (it may be made later): an operation in it
  // answers this error while it cannot be.
  Error Hold();
  // What the name is, a link not followed (follow: what it leads to).
  Error Lookup(std::string_view name, EntryInfo& info, bool follow = false);
  // Whether this process may write to the file of that name.
  bool MayWrite(std::string_view name);
  // The names of its entries ("." and ".." among them), in the system's order, until visit
  // answers false. Nothing when it cannot be read.
  void List(const std::function<bool(std::string_view)>& visit);
  // A regular file for reading, opened without ever waiting (a FIFO is refused, not waited on);
  // anything else is Refused. size: its size at the open.
  Error OpenForReading(std::string_view name, File& file, int64_t& size);
  // A new file for writing, under the permissions a new file gets (0666 under the umask);
  // Exists when the name is taken, by anything, a link included.
  Error CreateNew(std::string_view name, File& file);
  Error Rename(std::string_view from, std::string_view to);
  Error Remove(std::string_view name);
  // Its entries onto the disk. A file system that cannot flush a directory keeps its names by
  // other means: that is no error.
  Error Flush();

 private:
  std::filesystem::path path_;
  intptr_t held_ = -1;     // names the directory only
  intptr_t reading_ = -1;  // opened for reading, to flush it
};

// What an operation on a file that is not open answers.
Error NotOpenError();

// A name for a temporary file no other process makes: the process's own number in it.
unsigned long ProcessNumber();
// Whether a process of that number runs now (or may: one of another user's counts).
bool ProcessRunning(unsigned long number);
// When this process started, in nanoseconds since 1970.
int64_t ProcessStartNs();
// Whether this process may read, or write, the file (for a directory: list it, or make and
// remove its entries).
bool MayRead(const std::filesystem::path& path);
bool MayWrite(const std::filesystem::path& path);
// A new file for writing through the C library, with the permissions given (under the umask);
// null with the error when it cannot be made, Exists when the name is taken by anything, a
// link included, which is never followed.
std::FILE* CreateNewStream(const std::filesystem::path& path, uint32_t permissions, Error& error);
// A file for reading through the C library, in binary; null when it cannot be opened.
std::FILE* OpenStreamForReading(const std::filesystem::path& path);
// Standard input, output and error opened on the null device where they were closed at the
// start, so that no file the program opens later takes their numbers and receives what is
// meant for them.
void FillClosedStandardStreams();
// The running program's own file, empty when the system does not say.
std::filesystem::path ExecutablePath();

}  // namespace pc::os
