#include "tools/check/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace check {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
  std::string temp = (parent / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return error = std::strerror(errno), false;
  struct stat st {};
  // mkstemp makes the file private; a new file gets the usual permissions under the umask.
  if (::stat(path.c_str(), &st) == 0) {
    ::fchmod(fd, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  int saved = ok ? 0 : (errno != 0 ? errno : EIO);
  if (::close(fd) != 0 && ok) ok = false, saved = errno;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, saved = errno;
  if (!ok) {
    error = std::strerror(saved);
    ::unlink(temp.c_str());
  }
  return ok;
}

}  // namespace check
