#pragma once
// DOS files on the host's file system, in one directory (the program's current directory).
// Names are looked up without regard to letter case, as DOS does on a case-sensitive host.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/counted_string.h"

namespace pc {

// Two names DOS takes for the same file: equal but for the letter case of A to Z.
bool SameDosName(std::string_view a, std::string_view b);

class DosFiles {
 public:
  explicit DosFiles(std::filesystem::path directory);
  ~DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Each operation answers a DOS error number, 0 for success.
  int OpenRead(std::string_view name, int& handle);
  int Create(std::string_view name, int& handle);
  int Read(int handle, void* buffer, uint32_t count, uint32_t& got);
  int Write(int handle, const void* data, uint32_t count);
  int Seek(int handle, int32_t position);
  int Size(int handle, int32_t& size);
  int Position(int handle, int32_t& position);
  int Close(int handle);
  // Peek at the next byte of a handle opened for reading, through a small read-ahead buffer,
  // as the runtime's text files do. got is 0 at the end of the file.
  int PeekByte(int handle, uint8_t& byte, bool& got);
  int TakeByte(int handle);

  const std::filesystem::path& Directory() const { return directory_; }
  // The host path a DOS name stands for: an existing entry of any letter case, else the name
  // itself.
  std::filesystem::path Resolve(std::string_view name) const;
  int OpenCount() const;

  static constexpr int kMaxHandles = 15;  // FILES=20 less the five standard handles

 private:
  struct Open {
    int fd = -1;
    std::vector<uint8_t> ahead;
    size_t aheadPos = 0;
    int64_t size = -1;     // known for files opened for reading
    int64_t position = 0;  // of the descriptor
  };
  int FreeSlot() const;
  static int FromErrno(int error, bool writing);
  std::filesystem::path directory_;
  std::vector<Open> open_;
};

}  // namespace pc
