#pragma once
// A file replaced by a whole new one: the new bytes go to a temporary file beside it, which is
// flushed to the disk, closed and renamed over the old name (and the directory flushed, where
// asked), so the old file or the new one is there at every moment, never half of either, and a
// link of that name is replaced, never written through. A failure on the way leaves the old file
// as it was and removes the temporary one.
//
// The temporary file is ".NAME.PROCESS.N": a name no DOS program can spell, so it never stands
// for one of the program's files, and one that no other process of ours makes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/files.h"

namespace pc::os {

// The permissions the new file gets.
enum class ModeRule {
  NewFile,  // what a new file gets: 0666 under the umask
  Given,    // exactly ReplaceRules::permissions
  KeepOld,  // those of the file the name leads to (a link followed), else NewFile's
};

struct ReplaceRules {
  ModeRule mode = ModeRule::NewFile;
  uint32_t permissions = 0;  // for ModeRule::Given
  // The file onto the disk before the rename, and the directory after it. Only a power cut
  // would miss them.
  bool flushFile = true;
  bool flushDirectory = true;
  // Called between the steps of Commit (tests widen the windows between them, to end the
  // process inside one).
  std::function<void()> betweenSteps;
};

// The steps, to tell where a replacement failed.
enum class ReplaceStep { Create, Write, FlushFile, Close, Rename, FlushDirectory };

struct ReplaceFailure {
  ReplaceStep step = ReplaceStep::Create;
  Error error;
  explicit operator bool() const { return static_cast<bool>(error); }
};

// One replacement in the making, written in as many pieces as the caller has; abandoned (the
// temporary file removed) unless committed.
class Replacement {
 public:
  Replacement() = default;
  ~Replacement() { Abandon(); }
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&& other) noexcept;
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Makes the temporary file beside name in directory, which must stay alive and held until
  // Commit or Abandon.
  Error Begin(Directory& directory, std::string_view name, ReplaceRules rules);
  bool Active() const { return directory_ != nullptr; }
  // All of the bytes, or the error that stopped them.
  Error Write(const void* data, size_t bytes);
  // The temporary file flushed, closed and renamed over the name, the directory flushed.
  ReplaceFailure Commit();
  // The temporary file closed and removed, the old file untouched.
  void Abandon();
  const std::string& TemporaryName() const { return temporary_; }

 private:
  void Between() const;
  Directory* directory_ = nullptr;
  File file_;
  std::string temporary_, target_;
  ReplaceRules rules_;
};

// The names of the temporary files in directory that a replacement cut short by a kill left
// there: ".NAME.PROCESS.N" whose process no longer runs, written before this process started
// (a process of the same number may run again later, and a file of this run is no leftover),
// and whose NAME ours accepts.
std::vector<std::string> DeadTemporaries(Directory& directory,
                                         const std::function<bool(std::string_view)>& ours);
// Removes those; answers how many were.
int RemoveDeadTemporaries(Directory& directory, const std::function<bool(std::string_view)>& ours);
// The NAME a temporary file's name replaces, empty when it is not one.
std::string_view TemporaryTarget(std::string_view entry);

// The whole replacement at once, for a file named by its path.
ReplaceFailure ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                           const ReplaceRules& rules);

}  // namespace pc::os
