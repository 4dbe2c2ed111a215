// The replacement of a file, built on the files of the system's implementation: every system
// has the same steps, and its own calls behind them (platform/os/files.h).
#include "platform/os/replace.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace pc::os {

namespace {

// Temporary files made by this process so far, by every writer together.
std::atomic<unsigned> made{0};

}  // namespace

// Only clearing other's directory_ makes it inactive; without that, its destructor would remove
// the temporary file this one now owns.
Replacement::Replacement(Replacement&& other) noexcept
    : directory_(other.directory_),
      file_(std::move(other.file_)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      rules_(std::move(other.rules_)) {
  other.directory_ = nullptr;
}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
  if (this != &other) {
    // What this one had in progress goes first, its temporary file removed while directory_ and
    // temporary_ still name it. The self check above keeps a self-assignment from abandoning its
    // own work.
    Abandon();
    directory_ = other.directory_;
    file_ = std::move(other.file_);
    temporary_ = std::move(other.temporary_);
    target_ = std::move(other.target_);
    rules_ = std::move(other.rules_);
    other.directory_ = nullptr;
  }
  return *this;
}

Error Replacement::Begin(Directory& directory, std::string_view name, ReplaceRules rules) {
  Abandon();
  if (const Error e = directory.Hold()) return e;
  const std::string stem = "." + std::string(name) + "." + std::to_string(ProcessNumber()) + ".";
  std::string temporary;
  Error e;
  // A name can be taken already, say by a leftover of an earlier process with the same number;
  // each try raises the shared count, so the next name differs. For SAVE.DAT in process 4120 the
  // tries run .SAVE.DAT.4120.1, .SAVE.DAT.4120.2 and so on.
  do {
    temporary = stem + std::to_string(++made);
    e = directory.CreateNew(temporary, file_);
  } while (e.kind == ErrorKind::Exists);
  if (e) return e;
  // From here on it is active. The error returns above come before this, so they leave nothing to
  // abandon.
  directory_ = &directory;
  temporary_ = std::move(temporary);
  target_ = std::string(name);
  rules_ = std::move(rules);
  // A failure to set them leaves a new file's, as a copy would.
  if (rules_.mode == ModeRule::Given) {
    (void)file_.SetPermissions(rules_.permissions);
  } else if (rules_.mode == ModeRule::KeepOld) {
    EntryInfo old;
    // When the lookup fails, as when there is no old file yet, the new file's own permissions
    // stay.
    if (!directory.Lookup(target_, old, true)) (void)file_.SetPermissions(old.permissions);
  }
  return {};
}

Error Replacement::Write(const void* data, size_t bytes) {
  const auto* from = static_cast<const char*>(data);
  size_t done = 0;
  // One call may take only part of the bytes, so the rest is offered again from where it stopped.
  while (done < bytes) {
    size_t wrote = 0;
    if (const Error e = file_.Write(from + done, bytes - done, wrote)) return e;
    done += wrote;
  }
  return {};
}

void Replacement::Between() const {
  if (rules_.betweenSteps) rules_.betweenSteps();
}

// Each step flushed before the next, so a power cut or a kill between any two leaves the old
// file or the new one.
ReplaceFailure Replacement::Commit() {
  ReplaceFailure failure;
  if (!Active()) return {ReplaceStep::Create, NotOpenError()};
  if (rules_.flushFile)
    if (const Error e = file_.Flush()) failure = {ReplaceStep::FlushFile, e};
  Between();
  // Closed even after a failed flush, but the first failure is the one reported.
  if (const Error e = file_.Close(); e && !failure) failure = {ReplaceStep::Close, e};
  Between();
  if (!failure)
    if (const Error e = directory_->Rename(temporary_, target_)) failure = {ReplaceStep::Rename, e};
  Directory& directory = *directory_;
  // Inactive before the outcome is known: the destructor then has nothing left to do, and the
  // steps below use the local reference.
  directory_ = nullptr;
  if (failure) {
    (void)directory.Remove(temporary_);
    return failure;
  }
  Between();
  // The rename has happened by now, so a failure here is reported with the new file already in
  // place.
  if (rules_.flushDirectory)
    if (const Error e = directory.Flush()) failure = {ReplaceStep::FlushDirectory, e};
  return failure;
}

void Replacement::Abandon() {
  if (!Active()) return;
  (void)file_.Close();
  (void)directory_->Remove(temporary_);
  directory_ = nullptr;
}

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 19 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ".NAME.PROCESS.N" taken apart; false when entry is not of that form.
bool SplitTemporary(std::string_view entry, std::string_view& target, unsigned long& process) {
  if (entry.size() < 6 || entry[0] != '.') return false;
  const size_t last = entry.rfind('.');
  if (last == 0 || !AllDigits(entry.substr(last + 1))) return false;
  const size_t middle = entry.rfind('.', last - 1);
  // A middle of 0 is the leading dot, as in ".SAVE.7", which has a name and one number only.
  if (middle == 0 || middle == std::string_view::npos ||
      !AllDigits(entry.substr(middle + 1, last - middle - 1)))
    return false;
  target = entry.substr(1, middle - 1);
  process = std::stoul(std::string(entry.substr(middle + 1, last - middle - 1)));
  return !target.empty();
}

}  // namespace

std::string_view TemporaryTarget(std::string_view entry) {
  std::string_view target;
  unsigned long process = 0;
  return SplitTemporary(entry, target, process) ? target : std::string_view();
}

std::vector<std::string> DeadTemporaries(Directory& directory,
                                         const std::function<bool(std::string_view)>& ours) {
  std::vector<std::string> dead;
  if (directory.Hold()) return dead;
  const unsigned long self = ProcessNumber();
  const int64_t started = ProcessStartNs();
  directory.List([&](std::string_view entry) {
    std::string_view target;
    unsigned long process = 0;
    if (!SplitTemporary(entry, target, process) || !ours(target)) return true;
    EntryInfo info;
    // Any doubt keeps the file: our own number, a running process, a failed lookup, something
    // other than a regular file, or a time not before our start.
    if (process == self || ProcessRunning(process) || directory.Lookup(entry, info) ||
        info.kind != EntryKind::Regular || info.modified_ns >= started)
      return true;
    dead.emplace_back(entry);
    return true;
  });
  // The order no longer depends on how the system lists the directory.
  std::sort(dead.begin(), dead.end());
  return dead;
}

int RemoveDeadTemporaries(Directory& directory, const std::function<bool(std::string_view)>& ours) {
  int removed = 0;
  // An Error is true on failure, so only the removals that worked add one.
  for (const std::string& name : DeadTemporaries(directory, ours)) removed += !directory.Remove(name);
  return removed;
}

ReplaceFailure ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                           const ReplaceRules& rules) {
  // A bare file name has no parent path and means the current directory.
  Directory directory(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
  // Declared after directory, so it is destroyed first: on an early return its destructor still
  // needs the directory to remove the temporary file.
  Replacement replacement;
  if (const Error e = replacement.Begin(directory, path.filename().string(), rules))
    return {ReplaceStep::Create, e};
  if (const Error e = replacement.Write(bytes.data(), bytes.size())) return {ReplaceStep::Write, e};
  return replacement.Commit();
}

}  // namespace pc::os
