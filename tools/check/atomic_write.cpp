#include "tools/check/atomic_write.h"

#include <sys/stat.h>
#include <unistd.h>

namespace check {

namespace {

std::filesystem::path Parent(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

}  // namespace

AtomicWriter::AtomicWriter(const std::filesystem::path& path) : path_(path), directory_(Parent(path)) {
  pc::os::ReplaceRules rules;
  // The author's file keeps its permissions; a new one gets the usual ones under the umask.
  rules.mode = pc::os::ModeRule::KeepOld;
  rules.flushDirectory = false;
  struct stat old {};
  existed_ = ::stat(path.c_str(), &old) == 0;
  owner_ = old.st_uid;
  group_ = old.st_gid;
  error_ = replacement_.Begin(directory_, path.filename().string(), rules);
}

bool AtomicWriter::Write(std::string_view bytes) {
  if (!error_ && !bytes.empty()) error_ = replacement_.Write(bytes.data(), bytes.size());
  return !error_;
}

bool AtomicWriter::Commit(std::string& error) {
  if (!error_) error_ = replacement_.Commit().error;
  if (error_) {
    replacement_.Abandon();
    error = pc::os::Describe(error_);
    return false;
  }
  // The new file is the writer's; root repairing an author's file gives it back to the author.
  if (existed_) (void)!::chown(path_.c_str(), owner_, group_);
  return true;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  AtomicWriter writer(path);
  writer.Write(bytes);
  return writer.Commit(error);
}

}  // namespace check
