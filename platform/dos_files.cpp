#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pc {

namespace {

// A DOS name in the current directory: no drive, no directory part.
bool PlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

DosFiles::DosFiles(std::filesystem::path directory) : directory_(std::move(directory)), open_(kMaxHandles) {}

DosFiles::~DosFiles() {
  for (auto& f : open_)
    if (f.fd >= 0) ::close(f.fd);
}

std::filesystem::path DosFiles::Resolve(std::string_view name) const {
  const std::filesystem::path exact = directory_ / std::string(name);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) return exact;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
    if (SameDosName(entry.path().filename().string(), name)) return entry.path();
  }
  return exact;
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
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    case EBADF: return 6;
    default: return writing ? 101 : 100;
  }
}

int DosFiles::OpenRead(std::string_view name, int& handle) {
  if (!PlainName(name)) return 3;
  const int slot = FreeSlot();
  if (slot < 0) return 4;
  int fd = ::open((directory_ / std::string(name)).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) fd = ::open(Resolve(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, false);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return 5;
  }
  open_[slot] = Open{fd, {}, 0, st.st_size, 0};
  handle = slot;
  return 0;
}

int DosFiles::Create(std::string_view name, int& handle) {
  if (!PlainName(name)) return 3;
  const int slot = FreeSlot();
  if (slot < 0) return 4;
  const auto path = Resolve(name);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 5;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return FromErrno(errno, true);
  open_[slot] = Open{fd, {}, 0};
  handle = slot;
  return 0;
}

int DosFiles::Read(int handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return 6;
  Open& f = open_[handle];
  auto* out = static_cast<uint8_t*>(buffer);
  while (got < count && f.aheadPos < f.ahead.size()) out[got++] = f.ahead[f.aheadPos++];
  while (got < count) {
    const ssize_t n = ::read(f.fd, out + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno, false) == 5 ? 5 : 100;
    }
    if (n == 0) break;
    const bool shortRead = static_cast<uint32_t>(n) < count - got;
    got += static_cast<uint32_t>(n);
    f.position += n;
    // A short read of a regular file is its end, as it stands now.
    if (shortRead && f.size >= 0) break;
  }
  return 0;
}

int DosFiles::PeekByte(int handle, uint8_t& byte, bool& got) {
  got = false;
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return 6;
  Open& f = open_[handle];
  if (f.aheadPos >= f.ahead.size()) {
    f.ahead.resize(128);
    f.aheadPos = 0;
    ssize_t n;
    do {
      n = ::read(f.fd, f.ahead.data(), f.ahead.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      f.ahead.clear();
      return 100;
    }
    f.ahead.resize(static_cast<size_t>(n));
    f.position += n;
    if (n == 0) return 0;
  }
  byte = f.ahead[f.aheadPos];
  got = true;
  return 0;
}

int DosFiles::TakeByte(int handle) {
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return 6;
  Open& f = open_[handle];
  if (f.aheadPos < f.ahead.size()) ++f.aheadPos;
  return 0;
}

int DosFiles::Write(int handle, const void* data, uint32_t count) {
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return 6;
  const auto* in = static_cast<const uint8_t*>(data);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(open_[handle].fd, in + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EACCES || errno == EPERM ? 5 : 101;
    }
    if (n == 0) return 101;
    done += static_cast<uint32_t>(n);
  }
  return 0;
}

int DosFiles::Seek(int handle, int32_t position) {
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return 6;
  if (position < 0) return 100;
  Open& f = open_[handle];
  f.ahead.clear();
  f.aheadPos = 0;
  if (::lseek(f.fd, position, SEEK_SET) < 0) return 100;
  f.position = position;
  return 0;
}

int DosFiles::Size(int handle, int32_t& size) {
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return 6;
  struct stat st {};
  if (::fstat(open_[handle].fd, &st) != 0) return 100;
  size = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  return 0;
}

int DosFiles::Position(int handle, int32_t& position) {
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return 6;
  const Open& f = open_[handle];
  off_t at = f.position;
  if (f.size < 0 && (at = ::lseek(f.fd, 0, SEEK_CUR)) < 0) return 100;
  position = static_cast<int32_t>(at - static_cast<off_t>(f.ahead.size() - f.aheadPos));
  return 0;
}

int DosFiles::Close(int handle) {
  if (handle < 0 || handle >= kMaxHandles || open_[handle].fd < 0) return 6;
  const int rc = ::close(open_[handle].fd);
  open_[handle] = Open{};
  return rc == 0 ? 0 : 101;
}

}  // namespace pc
