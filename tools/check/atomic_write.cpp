#include "tools/check/atomic_write.h"

#include "platform/os/replace.h"

namespace check {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  pc::os::ReplaceRules rules;
  // The author's file keeps its permissions; a new one gets the usual ones under the umask.
  rules.mode = pc::os::ModeRule::KeepOld;
  rules.flushDirectory = false;
  const pc::os::ReplaceFailure failure = pc::os::ReplaceFile(path, bytes, rules);
  if (failure) error = pc::os::Describe(failure.error);
  return !failure;
}

}  // namespace check
