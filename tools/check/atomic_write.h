#pragma once
// Writing a file so that it is either the old one or the new one, never half of either: the
// new bytes go to a temporary file beside it, which is renamed over it.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/replace.h"

namespace check {

// A file written in as many pieces as come, so that a repair of any size needs no more memory
// than a piece. Keeps the permissions and the owner of a file already there. Nothing takes the
// name until Commit; a writer dropped before it leaves the old file untouched and no temporary
// file.
class AtomicWriter {
 public:
  explicit AtomicWriter(const std::filesystem::path& path);
  // False once anything has failed; the rest is then not written.
  bool Write(std::string_view bytes);
  // The new file in the name's place; false, with the reason, on failure.
  bool Commit(std::string& error);

 private:
  std::filesystem::path path_;
  pc::os::Directory directory_;
  pc::os::Replacement replacement_;
  pc::os::Error error_;
  bool existed_ = false;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

// The whole file at once. Answers false, with the reason, on failure; the old file is then
// untouched and no temporary file is left.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

}  // namespace check
