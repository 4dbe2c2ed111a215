#pragma once
// DOS files on the host's file system, in one directory (the program's current directory).
// Names are looked up without regard to letter case, as DOS does on a case-sensitive host.
//
// Only regular files are opened: a FIFO, a device, a socket or a directory is refused as DOS
// refuses what it cannot open, without ever waiting on it. A file made with Create is written
// to a new file beside it and takes its name only when it is closed, flushed to the disk: the
// old file or the new one is there at every moment, and a link of that name is replaced, never
// written through.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/files.h"
#include "platform/os/replace.h"

namespace pc {

// The disk under the files.
struct DiskOptions {
  // Whether a created file and its directory are flushed to the disk as it takes its name. Only
  // a power cut would miss the flushes, which cost tens of milliseconds on a busy machine: most
  // tests leave them out.
  bool flush = true;
  // A pause between the steps of writing a file, so that a test can end the process inside one.
  uint32_t writeStepDelayMicros = 0;
};

// Two names DOS takes for the same file: equal but for the letter case of A to Z.
bool SameDosName(std::string_view a, std::string_view b);

class DosFiles {
 public:
  explicit DosFiles(std::filesystem::path directory, DiskOptions disk = {});
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Each operation answers a DOS error number, 0 for success.
  int OpenRead(std::string_view name, int& handle);
  int Create(std::string_view name, int& handle);
  int Read(int handle, void* buffer, uint32_t count, uint32_t& got);
  int Write(int handle, const void* data, uint32_t count);
  int Seek(int handle, int32_t position);
  // The size at the open, INT32_MAX for a file of that size or larger.
  int Size(int handle, int32_t& size);
  int AtEnd(int handle, bool& end);
  // Where the program stands in the file: the read-ahead of a text file is not yet read.
  int Position(int handle, int32_t& position);
  // A created file takes its name here; a failure on the way leaves the old file as it was.
  int Close(int handle);

  // Text files, through a read-ahead buffer as the runtime's text files do. The end of the text
  // is the end of the file or a Ctrl-Z, which stays unread.
  int AtTextEnd(int handle, bool& end);
  // One line into text (up to 255 characters, the rest of a longer line skipped): it ends at CR,
  // an LF right after that CR belongs to the line end, a lone LF is an ordinary character.
  int ReadLine(int handle, char* text, uint8_t& length);

  const std::filesystem::path& Directory() const { return directory_.Path(); }
  // The host path a DOS name stands for. Of several entries that differ only in letter case,
  // the one named exactly in lower case, else the first in byte order; with none, the name.
  std::filesystem::path Resolve(std::string_view name);
  int OpenCount() const;

  static constexpr int kMaxHandles = 15;  // FILES=20 less the five standard handles

 private:
  struct Open {
    bool used = false;
    os::File file;         // a file opened for reading
    int64_t size = 0;      // at the open, for reading
    int64_t position = 0;  // of the descriptor
    // Page-aligned: the host copies into an aligned buffer several times faster.
    struct FreeAhead {
      void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t[], FreeAhead> ahead;
    size_t aheadSize = 0, aheadPos = 0, aheadEnd = 0;
    // A created file: its replacement of the file of its name, written at Close, and the
    // first failure.
    os::Replacement created;
    std::string pending;
    int failed = 0;
  };
  int HoldDirectory(bool writing);
  Open* Find(int handle);
  int FreeSlot() const;
  int FillAhead(Open& f, size_t bytes);
  void Flush(Open& f);
  int Commit(Open& f);
  void StepDelay() const;
  // The DOS error number for what the system answered.
  static int FromError(const os::Error& error, bool writing);
  os::Directory directory_;
  std::vector<Open> open_;
  DiskOptions disk_;
};

}  // namespace pc
