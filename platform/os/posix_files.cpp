// Files on a POSIX system: descriptors, and every name looked up from the directory's.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/os/files.h"

namespace pc::os {

namespace {

// Several codes share a kind: EMFILE (the process is full) and ENFILE (the system is) both become
// TooManyOpen. A code not listed, such as ENOSPC, becomes Other, and Failed still keeps its number
// for Describe.
ErrorKind KindOf(int code) {
  switch (code) {
    case 0:
      return ErrorKind::None;
    case ENOENT:
      return ErrorKind::NotFound;
    case ENOTDIR:
      return ErrorKind::NotADirectory;
    case EMFILE:
    case ENFILE:
      return ErrorKind::TooManyOpen;
    case EACCES:
    case EPERM:
      return ErrorKind::Denied;
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENXIO:  // a socket, or a device without its driver
    case ENODEV:
      return ErrorKind::Refused;
    case EBADF:
      return ErrorKind::BadHandle;
    case EEXIST:
      return ErrorKind::Exists;
    default:
      return ErrorKind::Other;
  }
}

Error Failed(int code) { return Error{KindOf(code), code}; }
// Reads errno, so it must come straight after the failing call, before another call can change it.
Error LastError() { return Failed(errno); }
// A call that answers -1 on failure: its error, or none.
Error Check(long result) { return result < 0 ? LastError() : Error{}; }

// A descriptor is an int, so nothing is lost. A closed File's kNone becomes -1, which the system
// answers with EBADF, hence BadHandle.
int Fd(intptr_t handle) { return static_cast<int>(handle); }

// A string_view need not end in a zero, as the system calls require. The temporary copy lives
// until the end of the full expression, so its c_str() lasts through the call.
std::string Name(std::string_view name) { return std::string(name); }

}  // namespace

std::string Describe(const Error& error) { return std::strerror(error.native); }

// ---- File -------------------------------------------------------------------------------------

File::~File() { (void)Close(); }

// The source gives up its handle, so only one of the two closes the descriptor.
File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }

File& File::operator=(File&& other) noexcept {
  // Without this test a self-assignment would close the file and lose its handle.
  if (this != &other) {
    (void)Close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

Error File::Read(void* buffer, size_t bytes, size_t& got) {
  got = 0;
  ssize_t n;
  do {
    // A signal arriving before any byte was read gives EINTR, which is no failure: the read is
    // simply made again.
    n = ::read(Fd(handle_), buffer, bytes);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastError();
  got = static_cast<size_t>(n);
  return {};
}

Error File::Write(const void* data, size_t bytes, size_t& wrote) {
  wrote = 0;
  ssize_t n;
  do {
    n = ::write(Fd(handle_), data, bytes);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return LastError();
  // Nothing taken and no reason given: the disk is as good as full.
  if (n == 0 && bytes > 0) return Failed(EIO);
  // This may be less than bytes; the caller has to write the rest itself.
  wrote = static_cast<size_t>(n);
  return {};
}

Error File::Seek(int64_t position) {
  return Check(::lseek(Fd(handle_), static_cast<off_t>(position), SEEK_SET));
}

Error File::Flush() { return Check(::fsync(Fd(handle_))); }

Error File::SetPermissions(uint32_t permissions) {
  return Check(::fchmod(Fd(handle_), static_cast<mode_t>(permissions & 07777)));
}

Error File::Close() {
  if (handle_ == kNone) return {};
  const int fd = Fd(handle_);
  // Forgotten before the close, so that even a failed close is not repeated: the number may by
  // then belong to another open file.
  handle_ = kNone;
  return Check(::close(fd));
}

// ---- Directory --------------------------------------------------------------------------------

Directory::Directory(std::filesystem::path path) : path_(std::move(path)) {}

Directory::~Directory() {
  if (held_ >= 0) ::close(Fd(held_));
  if (reading_ >= 0) ::close(Fd(reading_));
}

Error Directory::Hold() {
  // O_PATH needs no read permission on the directory. A failed open leaves held_ at -1, so the
  // next Hold tries again.
  if (held_ < 0) held_ = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return held_ < 0 ? LastError() : Error{};
}

Error Directory::Lookup(std::string_view name, EntryInfo& info, bool follow) {
  info = {};
  struct stat st {};
  // Without follow a link describes itself and comes out as Other; with it, a link leading nowhere
  // is NotFound.
  if (::fstatat(Fd(held_), Name(name).c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return LastError();
  info.kind = S_ISREG(st.st_mode)   ? EntryKind::Regular
              : S_ISDIR(st.st_mode) ? EntryKind::Directory
                                    : EntryKind::Other;
  info.permissions = static_cast<uint32_t>(st.st_mode & 07777);
  // Seconds and the remainder in one number: 5 s and 250 ns give 5000000250.
  info.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return {};
}

bool Directory::MayWrite(std::string_view name) {
  return ::faccessat(Fd(held_), Name(name).c_str(), W_OK, 0) == 0;
}

void Directory::List(const std::function<bool(std::string_view)>& visit) {
  // A descriptor that only names the directory cannot read it: this one does.
  const int listing = ::openat(Fd(held_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  // On success the stream owns the descriptor and closedir closes it; only a failure leaves it to
  // be closed here.
  DIR* d = ::fdopendir(listing);
  if (!d) {
    ::close(listing);
    return;
  }
  // The name lies in readdir's own storage, so visit must copy what it wants to keep.
  while (const dirent* entry = ::readdir(d))
    if (!visit(entry->d_name)) break;
  ::closedir(d);
}

Error Directory::OpenForReading(std::string_view name, File& file, int64_t& size) {
  // Non-blocking, so that a FIFO opens at once and can be refused.
  const int fd = ::openat(Fd(held_), Name(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st {};
  // Asked of the open descriptor, not the name, so the file checked is the one handed out even if
  // the name changes meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Error{ErrorKind::Refused, EACCES};
  }
  // Closes whatever the caller's object still held. On the error paths above, file and size stay
  // untouched.
  file = File();
  file.handle_ = fd;
  size = st.st_size;
  return {};
}

Error Directory::CreateNew(std::string_view name, File& file) {
  const int fd =
      ::openat(Fd(held_), Name(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return LastError();
  file = File();
  file.handle_ = fd;
  return {};
}

Error Directory::Rename(std::string_view from, std::string_view to) {
  return Check(::renameat(Fd(held_), Name(from).c_str(), Fd(held_), Name(to).c_str()));
}

Error Directory::Remove(std::string_view name) { return Check(::unlinkat(Fd(held_), Name(name).c_str(), 0)); }

Error Directory::Flush() {
  // fsync does not work on an O_PATH descriptor, so a second one is opened at the first flush and
  // kept for later ones.
  if (reading_ < 0) reading_ = ::openat(Fd(held_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (reading_ < 0) return LastError();
  // EINVAL is how a file system says it cannot sync a directory.
  if (::fsync(Fd(reading_)) != 0 && errno != EINVAL) return LastError();
  return {};
}

Error NotOpenError() { return Failed(EBADF); }

// ---- The process ------------------------------------------------------------------------------

void FillClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open takes the lowest free number, which is fd itself when the ones below are open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // The numbers differ when a lower one could not be filled; the descriptor is then moved to the
    // place meant for it.
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

unsigned long ProcessNumber() { return static_cast<unsigned long>(::getpid()); }

bool ProcessRunning(unsigned long number) {
  // To kill, 0 means the caller's own process group, and a number too large for pid_t could turn
  // negative and mean a group too.
  if (number == 0 || number > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
  // Signal 0 only tests for the process; EPERM means it exists but belongs to another user.
  return ::kill(static_cast<pid_t>(number), 0) == 0 || errno == EPERM;
}

namespace {

int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Wall-clock time on the same scale as EntryInfo::modified_ns, so the two can be compared.
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Taken as the program is loaded, before any of its own files can have been made.
const int64_t processStartNs = NowNs();

}  // namespace

int64_t ProcessStartNs() { return processStartNs; }

bool MayRead(const std::filesystem::path& path) { return ::access(path.c_str(), R_OK) == 0; }
bool MayWrite(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

std::FILE* CreateNewStream(const std::filesystem::path& path, uint32_t permissions, Error& error) {
  error = {};
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(permissions & 07777));
  if (fd < 0) {
    error = LastError();
    return nullptr;
  }
  std::FILE* stream = ::fdopen(fd, "wb");
  if (!stream) {
    // Saved before close and unlink can change errno. The unlink frees the name again, as the file
    // was made just above.
    error = LastError();
    ::close(fd);
    ::unlink(path.c_str());
  }
  return stream;
}

std::FILE* OpenStreamForReading(const std::filesystem::path& path) { return std::fopen(path.c_str(), "rb"); }

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

}  // namespace pc::os
