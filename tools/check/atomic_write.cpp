#include "tools/check/atomic_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/replace.h"

namespace check {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  pc::os::ReplaceRules rules;
  // The author's file keeps its permissions; a new one gets the usual ones under the umask.
  rules.mode = pc::os::ModeRule::KeepOld;
  rules.flushDirectory = false;
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0;
  const pc::os::ReplaceFailure failure = pc::os::ReplaceFile(path, bytes, rules);
  if (failure) {
    error = pc::os::Describe(failure.error);
    return false;
  }
  // The new file is the writer's; root repairing an author's file gives it back to the author.
  if (existed) (void)!::chown(path.c_str(), old.st_uid, old.st_gid);
  return true;
}

}  // namespace check
