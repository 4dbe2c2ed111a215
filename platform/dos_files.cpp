#include "platform/dos_files.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "platform/pc.h"

namespace pc {

namespace {

// Enough for a briefing in one read; a line that runs on past that is skipped in reads of the
// larger size, few enough for a line of gigabytes to pass in well under a second.
constexpr size_t kAheadBytes = 64 * 1024;
constexpr size_t kSkipBytes = 1024 * 1024;
// In whole pages: the C++ runtime's aligned allocation, which every system's C library has not.
constexpr std::align_val_t kAheadAlignment{4096};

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

// The entry a DOS name stands for in the directory, whatever order the host lists the
// directory in; exists and info describe it (not followed, if a link). lowerAbsent: the
// lower-case name is known to be missing, so only the directory is read.
struct Entry {
  std::string name;
  bool exists = false;
  os::EntryInfo info;
};

Entry Choose(os::Directory& dir, std::string_view name, bool lowerAbsent = false) {
  const std::string lower = LowerCase(name);
  Entry e;
  if (!lowerAbsent && !dir.Lookup(lower, e.info)) {
    e.name = lower;
    e.exists = true;
    return e;
  }
  std::string best;
  dir.List([&](std::string_view candidate) {
    if (candidate == lower) {
      best = lower;
      return false;
    }
    if (SameDosName(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    return true;
  });
  e.name = best.empty() ? std::string(name) : best;
  e.exists = !best.empty() && !dir.Lookup(e.name, e.info);
  return e;
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

DosFiles::DosFiles(std::filesystem::path directory, DiskOptions disk)
    : directory_(std::move(directory)), open_(kMaxHandles), disk_(disk) {
  (void)directory_.Hold();
}

DosFiles::~DosFiles() = default;  // a created file not yet closed is abandoned with its slot

// Held open as a process holds its current directory: every name is looked up from it, in one
// step of the host's path walk, and the reads and writes of a run all go to that one directory.
// Opened again at the next operation while it cannot be (it may be made later); until then
// each operation fails as an open in it would.
int DosFiles::HoldDirectory(bool writing) {
  const os::Error e = directory_.Hold();
  return e ? FromError(e, writing) : 0;
}

std::filesystem::path DosFiles::Resolve(std::string_view name) {
  return directory_.Path() / (directory_.Hold() ? std::string(name) : Choose(directory_, name).name);
}

DosFiles::Open* DosFiles::Find(int handle) {
  if (handle < 0 || handle >= kMaxHandles || !open_[handle].used) return nullptr;
  return &open_[handle];
}

int DosFiles::FreeSlot() const {
  for (int i = 0; i < kMaxHandles; ++i)
    if (!open_[i].used) return i;
  return -1;
}

int DosFiles::OpenCount() const {
  int n = 0;
  for (const auto& f : open_) n += f.used;
  return n;
}

// The system's answers in DOS's numbers. Both kinds of refusal are DOS's access denied: a
// read-only medium, a directory, a running program, a socket or a device without its driver.
int DosFiles::FromError(const os::Error& error, bool writing) {
  switch (error.kind) {
    case os::ErrorKind::None:
      return 0;
    case os::ErrorKind::NotFound:
      return kFileNotFound;
    case os::ErrorKind::NotADirectory:
      return kPathNotFound;
    case os::ErrorKind::TooManyOpen:
      return kTooManyOpenFiles;
    case os::ErrorKind::Denied:
    case os::ErrorKind::Refused:
      return kAccessDenied;
    case os::ErrorKind::BadHandle:
      return kInvalidHandle;
    case os::ErrorKind::Exists:
    case os::ErrorKind::Other:
      break;
  }
  return writing ? kDiskWriteError : kDiskReadError;
}

void DosFiles::StepDelay() const {
  if (disk_.writeStepDelayMicros > 0)
    std::this_thread::sleep_for(std::chrono::microseconds(disk_.writeStepDelayMicros));
}

int DosFiles::OpenRead(std::string_view name, int& handle) {
  if (!PlainName(name)) return kPathNotFound;
  const int slot = FreeSlot();
  if (slot < 0) return kTooManyOpenFiles;
  if (const int r = HoldDirectory(false)) return r;
  os::File file;
  int64_t size = 0;
  os::Error e = directory_.OpenForReading(LowerCase(name), file, size);
  if (e.kind == os::ErrorKind::NotFound) {
    const Entry chosen = Choose(directory_, name, true);
    if (chosen.exists) e = directory_.OpenForReading(chosen.name, file, size);
  }
  if (e) return FromError(e, false);
  open_[slot] = Open{};
  open_[slot].used = true;
  open_[slot].file = std::move(file);
  open_[slot].size = size;
  handle = slot;
  return 0;
}

int DosFiles::Create(std::string_view name, int& handle) {
  if (!PlainName(name)) return kPathNotFound;
  const int slot = FreeSlot();
  if (slot < 0) return kTooManyOpenFiles;
  if (const int r = HoldDirectory(true)) return r;
  const Entry chosen = Choose(directory_, name);
  const bool regular = chosen.exists && chosen.info.kind == os::EntryKind::Regular;
  // What DOS would refuse to truncate: a directory, a file marked read-only.
  if (chosen.exists && chosen.info.kind == os::EntryKind::Directory) return kAccessDenied;
  if (regular && !directory_.MayWrite(chosen.name)) return kAccessDenied;

  os::ReplaceRules rules;
  // The new file keeps the permissions the old one had.
  rules.mode = regular ? os::ModeRule::Given : os::ModeRule::NewFile;
  rules.permissions = chosen.info.permissions;
  rules.flushFile = rules.flushDirectory = disk_.flush;
  if (disk_.writeStepDelayMicros > 0) rules.betweenSteps = [this] { StepDelay(); };
  os::Replacement created;
  if (const os::Error e = created.Begin(directory_, chosen.name, std::move(rules))) return FromError(e, true);
  open_[slot] = Open{};
  open_[slot].used = true;
  open_[slot].created = std::move(created);
  handle = slot;
  StepDelay();
  return 0;
}

int DosFiles::Read(int handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (f->created.Active()) return kFileNotOpenForInput;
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
    size_t n = 0;
    if (const os::Error e = f->file.Read(out + got, want, n))
      return FromError(e, false) == kAccessDenied ? kAccessDenied : kDiskReadError;
    got += static_cast<uint32_t>(n);
    f->position += static_cast<int64_t>(n);
    // Less than the open saw: the file was cut, and this is its end now.
    if (n < want) {
      f->size = f->position;
      break;
    }
  }
  return 0;
}

void DosFiles::Open::FreeAhead::operator()(uint8_t* p) const { ::operator delete(p, kAheadAlignment); }

int DosFiles::FillAhead(Open& f, size_t bytes) {
  f.aheadPos = f.aheadEnd = 0;
  if (f.position >= f.size) return 0;
  if (f.aheadSize < bytes) {
    f.ahead.reset(static_cast<uint8_t*>(::operator new(bytes, kAheadAlignment, std::nothrow)));
    f.aheadSize = f.ahead ? bytes : 0;
    if (!f.ahead) return kDiskReadError;
  }
  size_t n = 0;
  if (f.file.Read(f.ahead.get(), f.aheadSize, n)) return kDiskReadError;
  f.aheadEnd = n;
  f.position += static_cast<int64_t>(n);
  // Nothing more where the open saw more: the file was cut, and this is its end now.
  if (n == 0) f.size = f.position;
  return 0;
}

int DosFiles::AtTextEnd(int handle, bool& end) {
  end = true;
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (f->created.Active()) return kFileNotOpenForInput;
  if (f->aheadPos == f->aheadEnd)
    if (const int r = FillAhead(*f, kAheadBytes)) return r;
  end = f->aheadPos == f->aheadEnd || f->ahead[f->aheadPos] == 26;
  return 0;
}

int DosFiles::ReadLine(int handle, char* text, uint8_t& length) {
  length = 0;
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (f->created.Active()) return kFileNotOpenForInput;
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
  if (!f->created.Active()) return kFileNotOpenForOutput;
  f->pending.append(static_cast<const char*>(data), count);
  if (f->pending.size() >= kAheadBytes) Flush(*f);
  StepDelay();
  return f->failed;
}

void DosFiles::Flush(Open& f) {
  if (!f.failed && !f.pending.empty())
    if (const os::Error e = f.created.Write(f.pending.data(), f.pending.size()))
      f.failed = e.kind == os::ErrorKind::Denied ? kAccessDenied : kDiskWriteError;
  f.pending.clear();
}

int DosFiles::Seek(int handle, int32_t position) {
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  if (position < 0) return kDiskReadError;
  // Already there: nothing to ask the host.
  if (f->position - static_cast<int64_t>(f->aheadEnd - f->aheadPos) == position) return 0;
  f->aheadPos = f->aheadEnd = 0;
  if (f->created.Active() || f->file.Seek(position)) return kDiskReadError;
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

// The new file takes the name, each step flushed before the next (os::Replacement); the writes
// that failed leave the old file as it was.
int DosFiles::Commit(Open& f) {
  Flush(f);
  StepDelay();
  if (f.failed) {
    f.created.Abandon();
    return f.failed;
  }
  const os::ReplaceFailure failure = f.created.Commit();
  if (!failure) return 0;
  // Only the rename has its own answer: the flushes and the close failing are the disk's.
  return failure.step == os::ReplaceStep::Rename ? FromError(failure.error, true) : kDiskWriteError;
}

int DosFiles::Close(int handle) {
  Open* f = Find(handle);
  if (!f) return kInvalidHandle;
  int result = 0;
  if (f->created.Active())
    result = Commit(*f);
  else if (f->file.Close())
    result = kDiskWriteError;
  *f = Open{};
  return result;
}

}  // namespace pc
