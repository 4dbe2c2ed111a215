#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc.h"
#include "platform/video_ram.h"

namespace pc {

namespace {

// Enough for a briefing in one read; a line that runs on past that is skipped in reads of the
// larger size, few enough for a line of gigabytes to pass in well under a second.
constexpr size_t kAheadBytes = 64 * 1024;
constexpr size_t kSkipBytes = 1024 * 1024;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string LowerCase(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = Lower(c);
  return s;
}

// A DOS name in the current directory: no drive, no directory part.
bool PlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

// The entry a DOS name stands for in the directory held open as dir, whatever order the host
// lists the directory in; exists and st describe it (not followed, if a link). lowerAbsent: the
// lower-case name is known to be missing, so only the directory is read.
struct Entry {
  std::string name;
  bool exists = false;
  struct stat st {};
};

Entry Choose(int dir, std::string_view name, bool lowerAbsent = false) {
  const std::string lower = LowerCase(name);
  Entry e;
  if (!lowerAbsent && ::fstatat(dir, lower.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) == 0) {
    e.name = lower;
    e.exists = true;
    return e;
  }
  std::string best;
  const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr) {
    while (const dirent* entry = ::readdir(d)) {
      const std::string_view candidate = entry->d_name;
      if (candidate == lower) {
        best = lower;
        break;
      }
      if (SameDosName(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    ::closedir(d);
  } else if (listing >= 0) {
    ::close(listing);
  }
  e.name = best.empty() ? std::string(name) : best;
  e.exists = !best.empty() && ::fstatat(dir, e.name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) == 0;
  return e;
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

DosFiles::DosFiles(std::filesystem::path directory) : directory_(std::move(directory)), open_(kMaxHandles) {
  DirectoryFd();
  if (const char* delay = std::getenv("VORTELLAN_TEST_WRITE_STEP_DELAY_US"))
    stepDelayMicros_ = static_cast<unsigned>(std::strtoul(delay, nullptr, 10));
  flush_ = std::getenv("VORTELLAN_TEST_NO_FLUSH") == nullptr;
}

DosFiles::~DosFiles() {
  for (auto& f : open_) {
    if (f.fd < 0) continue;
    if (!f.temporary.empty())
      Discard(f);
    else
      ::close(f.fd);
  }
  if (directoryFd_ >= 0) ::close(directoryFd_);
  if (syncFd_ >= 0) ::close(syncFd_);
}

// Held open as a process holds its current directory: every name is looked up from it, in one
// step of the host's path walk, and the reads and writes of a run all go to that one directory.
// Opened again at the next operation while it cannot be (it may be made later); until then
// each operation fails as an open in it would.
int DosFiles::DirectoryFd() {
  if (directoryFd_ < 0) directoryFd_ = ::open(directory_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return directoryFd_;
}

std::filesystem::path DosFiles::Resolve(std::string_view name) {
  const int dir = DirectoryFd();
  return directory_ / (dir >= 0 ? Choose(dir, name).name : std::string(name));
}

DosFiles::Open* DosFiles::Find(int handle) {
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return nullptr;
  return &open_[handle];
}

int DosFiles::FreeSlot() const {
  for (int i = 0; i < kMaxHandles; ++i)
    if (open_[i].fd < 0) return i;
  return -1;
}

int DosFiles::OpenCount() const {
  int n = 0;
  for (const auto& f : open_) n += f.fd >= 0;
  return n;
}

int DosFiles::FromErrno(int error, bool writing) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENXIO:  // a socket, or a device without its driver
    case ENODEV:
      return kAccessDenied;
    case EBADF:
      return kInvalidHandle;
    default:
      return writing ? kDiskWriteError : kDiskReadError;
  }
}

void DosFiles::StepDelay() const {
  if (stepDelayMicros_ > 0) ::usleep(stepDelayMicros_);
}

int DosFiles::OpenRead(std::string_view name, int& handle) {
  if (!PlainName(name)) return kPathNotFound;
  const int slot = FreeSlot();
  if (slot < 0) return kTooManyOpenFiles;
  // Non-blocking, so that a FIFO opens at once and can be refused.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  const int dir = DirectoryFd();
  if (dir < 0) return FromErrno(errno, false);
  const std::string lower = LowerCase(name);
  int fd = ::openat(dir, lower.c_str(), kFlags);
  // The open's own error, before the search of the directory can change errno.
  int error = errno;
  if (fd < 0 && error == ENOENT) {
    const Entry chosen = Choose(dir, name, true);
    if (chosen.exists) {
      fd = ::openat(dir, chosen.name.c_str(), kFlags);
      error = errno;
    }
  }
  if (fd < 0) return FromErrno(error, false);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  open_[slot] = Open{};
  open_[slot].fd = fd;
  open_[slot].size = st.st_size;
  handle = slot;
  return 0;
}

int DosFiles::Create(std::string_view name, int& handle) {
  if (!PlainName(name)) return kPathNotFound;
  const int slot = FreeSlot();
  if (slot < 0) return kTooManyOpenFiles;
  const int dir = DirectoryFd();
  if (dir < 0) return FromErrno(errno, true);
  const Entry chosen = Choose(dir, name);
  const std::string& target = chosen.name;
  const struct stat& st = chosen.st;
  const bool exists = chosen.exists;
  // What DOS would refuse to truncate: a directory, a file marked read-only.
  if (exists && S_ISDIR(st.st_mode)) return kAccessDenied;
  if (exists && S_ISREG(st.st_mode) && ::faccessat(dir, target.c_str(), W_OK, 0) != 0) return kAccessDenied;

  // A name no DOS program can spell, so it never stands for one of the program's files.
  const std::string stem = "." + target + "." + std::to_string(::getpid()) + ".";
  std::string temporary;
  int fd = -1;
  do {
    temporary = stem + std::to_string(++created_);
    fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EEXIST);
  if (fd < 0) return FromErrno(errno, true);
  // The new file keeps the permissions the old one had.
  if (exists && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
  open_[slot] = Open{};
  open_[slot].fd = fd;
  open_[slot].temporary = std::move(temporary);
  open_[slot].target = target;
  handle = slot;
  StepDelay();
  return 0;
}

int DosFiles::Read(int handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (!f->temporary.empty()) return kFileNotOpenForInput;
  auto* out = static_cast<uint8_t*>(buffer);
  const size_t buffered = std::min<size_t>(count, f->aheadEnd - f->aheadPos);
  if (buffered > 0) {
    std::memcpy(out, f->ahead.get() + f->aheadPos, buffered);
    f->aheadPos += buffered;
    got = static_cast<uint32_t>(buffered);
  }
  // No further than the size at the open: that is the file's end as the program knows it.
  while (got < count && f->position < f->size) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(count - got, f->size - f->position));
    VideoRam::BeforeSystemWrite(out + got, want);
    const ssize_t n = ::read(f->fd, out + got, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno, false) == kAccessDenied ? kAccessDenied : kDiskReadError;
    }
    got += static_cast<uint32_t>(n);
    f->position += n;
    // Less than the open saw: the file was cut, and this is its end now.
    if (static_cast<size_t>(n) < want) {
      f->size = f->position;
      break;
    }
  }
  return 0;
}

void DosFiles::Open::FreeAhead::operator()(uint8_t* p) const { std::free(p); }

int DosFiles::FillAhead(Open& f, size_t bytes) {
  f.aheadPos = f.aheadEnd = 0;
  if (f.position >= f.size) return 0;
  if (f.aheadSize < bytes) {
    f.ahead.reset(static_cast<uint8_t*>(std::aligned_alloc(4096, bytes)));
    f.aheadSize = f.ahead ? bytes : 0;
    if (!f.ahead) return kDiskReadError;
  }
  ssize_t n;
  do {
    n = ::read(f.fd, f.ahead.get(), f.aheadSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return kDiskReadError;
  f.aheadEnd = static_cast<size_t>(n);
  f.position += n;
  // Nothing more where the open saw more: the file was cut, and this is its end now.
  if (n == 0) f.size = f.position;
  return 0;
}

int DosFiles::AtTextEnd(int handle, bool& end) {
  end = true;
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (!f->temporary.empty()) return kFileNotOpenForInput;
  if (f->aheadPos == f->aheadEnd)
    if (const int r = FillAhead(*f, kAheadBytes)) return r;
  end = f->aheadPos == f->aheadEnd || f->ahead[f->aheadPos] == 26;
  return 0;
}

int DosFiles::ReadLine(int handle, char* text, uint8_t& length) {
  length = 0;
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (!f->temporary.empty()) return kFileNotOpenForInput;
  size_t fill = kAheadBytes;
  for (;;) {
    if (f->aheadPos == f->aheadEnd) {
      if (const int r = FillAhead(*f, fill)) return r;
      if (f->aheadEnd == 0) return 0;
    }
    const uint8_t* from = f->ahead.get() + f->aheadPos;
    const size_t left = f->aheadEnd - f->aheadPos;
    // The line runs to the first CR or Ctrl-Z: two library scans, fast over a line of any length.
    const void* cr = std::memchr(from, 13, left);
    size_t span = cr ? static_cast<size_t>(static_cast<const uint8_t*>(cr) - from) : left;
    if (const void* eot = std::memchr(from, 26, span))
      span = static_cast<size_t>(static_cast<const uint8_t*>(eot) - from);
    const size_t kept = std::min<size_t>(span, 255u - length);
    std::memcpy(text + length, from, kept);
    length = static_cast<uint8_t>(length + kept);
    f->aheadPos += span;
    if (span == left) {
      fill = kSkipBytes;
      continue;
    }
    if (f->ahead[f->aheadPos] == 26) return 0;  // the Ctrl-Z stays, so the text has ended
    ++f->aheadPos;                              // the CR
    if (f->aheadPos == f->aheadEnd)
      if (const int r = FillAhead(*f, kAheadBytes)) return r;
    if (f->aheadPos < f->aheadEnd && f->ahead[f->aheadPos] == 10) ++f->aheadPos;
    return 0;
  }
}

// As the runtime's text files do, writes collect in a buffer that goes to the file when it is
// full and at Close: a hand-off file is one write.
int DosFiles::Write(int handle, const void* data, uint32_t count) {
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (f->temporary.empty()) return kFileNotOpenForOutput;
  f->pending.append(static_cast<const char*>(data), count);
  if (f->pending.size() >= kAheadBytes) Flush(*f);
  StepDelay();
  return f->failed;
}

void DosFiles::Flush(Open& f) {
  size_t done = 0;
  while (done < f.pending.size() && !f.failed) {
    const ssize_t n = ::write(f.fd, f.pending.data() + done, f.pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      f.failed = errno == EACCES || errno == EPERM ? kAccessDenied : kDiskWriteError;
    else if (n == 0)
      f.failed = kDiskWriteError;
    else
      done += static_cast<size_t>(n);
  }
  f.pending.clear();
}

int DosFiles::Seek(int handle, int32_t position) {
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (position < 0) return kDiskReadError;
  // Already there: nothing to ask the host.
  if (f->position - static_cast<int64_t>(f->aheadEnd - f->aheadPos) == position) return 0;
  f->aheadPos = f->aheadEnd = 0;
  if (::lseek(f->fd, position, SEEK_SET) < 0) return kDiskReadError;
  f->position = position;
  return 0;
}

int DosFiles::Size(int handle, int32_t& size) {
  const Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  size = f->size >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(f->size);
  return 0;
}

int DosFiles::AtEnd(int handle, bool& end) {
  int32_t at = 0;
  end = true;
  if (const int r = Position(handle, at)) return r;
  end = at >= std::min<int64_t>(open_[handle].size, INT32_MAX);
  return 0;
}

int DosFiles::Position(int handle, int32_t& position) {
  const Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  const int64_t at = f->position - static_cast<int64_t>(f->aheadEnd - f->aheadPos);
  position = static_cast<int32_t>(std::min<int64_t>(at, INT32_MAX));
  return 0;
}

// The steps that make the new file the one of that name, each flushed before the next, so a
// power cut or a kill between any two leaves the old file or the new one.
int DosFiles::Commit(Open& f) {
  Flush(f);
  StepDelay();
  int result = f.failed;
  if (result == 0 && flush_ && ::fsync(f.fd) != 0) result = kDiskWriteError;
  StepDelay();
  if (::close(f.fd) != 0 && result == 0) result = kDiskWriteError;
  f.fd = -1;
  StepDelay();
  const int dir = directoryFd_;  // open since Create
  if (result == 0 && ::renameat(dir, f.temporary.c_str(), dir, f.target.c_str()) != 0)
    result = FromErrno(errno, true);
  if (result != 0) {
    ::unlinkat(dir, f.temporary.c_str(), 0);
    return result;
  }
  StepDelay();
  if (!flush_) return 0;
  // A descriptor that only names the directory cannot flush it: this one reads it.
  if (syncFd_ < 0) syncFd_ = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A file system that cannot flush a directory (EINVAL) keeps its names by other means.
  if (syncFd_ < 0 || (::fsync(syncFd_) != 0 && errno != EINVAL)) return kDiskWriteError;
  return 0;
}

void DosFiles::Discard(Open& f) {
  ::close(f.fd);
  ::unlinkat(directoryFd_, f.temporary.c_str(), 0);
  f = Open{};
}

int DosFiles::Close(int handle) {
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  int result = 0;
  if (!f->temporary.empty())
    result = Commit(*f);
  else if (::close(f->fd) != 0)
    result = kDiskWriteError;
  *f = Open{};
  return result;
}

}  // namespace pc
