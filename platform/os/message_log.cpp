#include "platform/os/message_log.h"

#ifdef _WIN32

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

namespace pc::os {

namespace {

// Where one standard stream's bytes go: a file or pipe the program was given, else the console
// it was started from, written as UTF-16 so the console's code page does not matter.
class StandardOut {
 public:
  explicit StandardOut(DWORD which) {
    const HANDLE given = GetStdHandle(which);
    if (given != nullptr && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN) {
      DWORD mode = 0;
      handle_ = given;
      console_ = GetConsoleMode(given, &mode) != 0;
      return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED) {
      handle_ = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
      console_ = true;
    }
  }

  void Write(const char* bytes, size_t count) const {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE || count == 0) return;
    if (!console_) {
      DWORD written = 0;
      WriteFile(handle_, bytes, static_cast<DWORD>(count), &written, nullptr);
      return;
    }
    const int wide = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(count), nullptr, 0);
    if (wide <= 0) return;
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(count), text.data(), wide);
    DWORD written = 0;
    WriteConsoleW(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

 private:
  HANDLE handle_ = nullptr;
  bool console_ = false;
};

// A stream buffer that keeps a line and hands it to the console and the file once complete.
class TeeBuffer : public std::streambuf {
 public:
  TeeBuffer(const StandardOut& out, std::FILE* file) : out_(out), file_(file) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    line_.push_back(static_cast<char>(c));
    if (c == '\n') sync();
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) overflow(static_cast<unsigned char>(s[i]));
    return n;
  }
  int sync() override {
    out_.Write(line_.data(), line_.size());
    if (file_ != nullptr && !line_.empty()) {
      std::fwrite(line_.data(), 1, line_.size(), file_);
      std::fflush(file_);
    }
    line_.clear();
    return 0;
  }

 private:
  const StandardOut& out_;
  std::FILE* file_;
  std::string line_;
};

}  // namespace

void SendMessagesToLog(const std::filesystem::path& path) {
  std::FILE* file = nullptr;
  if (!path.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    file = _wfopen(path.wstring().c_str(), L"wb");
  }
  // Never freed: the standard streams are flushed at the program's very end, after every
  // static object of ours is gone.
  std::cerr.rdbuf(new TeeBuffer(*new StandardOut(STD_ERROR_HANDLE), file));
  std::cout.rdbuf(new TeeBuffer(*new StandardOut(STD_OUTPUT_HANDLE), nullptr));
}

}  // namespace pc::os

#else

namespace pc::os {

void SendMessagesToLog(const std::filesystem::path&) {}

}  // namespace pc::os

#endif
