// Children of the tests on Windows: CreateProcessW with standard error through a pipe.
#ifdef _WIN32
#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/os/error.h"
#include "tests/support/process_io.h"

namespace {

// UTF-16 never needs more units than UTF-8 has bytes, so a buffer of the byte count is large
// enough and is then cut to the units written: "é" is two bytes and one unit. Empty input makes
// the conversion return 0 and gives an empty string.
std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return wide;
}

// One argument as the C runtime's command-line parser reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  // Quotes go round every argument, so an empty one or one with spaces still arrives as a single
  // argument.
  if (!line.empty()) line += L' ';
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special to the parser only in front of a quote: there each is doubled and
    // one more escapes the quote, so one backslash and a quote become three and the quote. Before
    // any other character they stay as they are.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows these, so they are doubled: an argument ending in one backslash
  // would otherwise escape that quote and swallow the next argument.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Why a call of the runner's own failed, for the test's output: a run that never started must
// not read as a program that failed without a word.
std::string Failed(const char* call, DWORD code) {
  wchar_t* text = nullptr;
  // The system allocates the text, hence the address of the pointer and the LocalFree below; on
  // failure the pointer stays null and only the number is reported.
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string line = std::string("[test runner] ") + call + " failed: error " + std::to_string(code);
  if (text) {
    line += ": ";
    for (const wchar_t* c = text; *c; ++c)
      if (*c != L'\r' && *c != L'\n') line += *c < 0x80 ? static_cast<char>(*c) : '?';
    LocalFree(text);
  }
  return line + "\n";
}

}  // namespace

bool StartTryingAgain(const std::function<bool()>& start) {
  for (int attempt = 1;; ++attempt) {
    if (start()) return true;
    // The error is read straight after the attempt, so start must do nothing after its failing
    // call that could set another.
    if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == 3) return false;
  }
}

bool IsWineStartFailure(const std::string& problem) {
  const std::string words = pc::os::Describe(pc::os::Error{pc::os::ErrorKind::Other, ERROR_INTERNAL_ERROR});
  // Only the end of the problem is compared, whatever stands before it; the size check keeps the
  // subtraction from wrapping.
  return problem.size() >= words.size() &&
         problem.compare(problem.size() - words.size(), words.size(), words) == 0;
}

FileStamp StampOf(const std::filesystem::path& path) {
  FileStamp stamp;
  const HANDLE file = CreateFileW(path.native().c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A path that can't be opened gives the zero stamp, so two such paths compare equal.
  if (file == INVALID_HANDLE_VALUE) return stamp;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file, &info)) {
    stamp.id = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    stamp.written =
        (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime;
  }
  CloseHandle(file);
  return stamp;
}

// When the pipe or the process can't be made, status stays -1 with timedOut false, and errors
// holds the reason.
ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                  const std::vector<std::string>& environment) {
  ChildRun run;
  std::wstring line;
  for (const std::string& a : argv) AppendQuoted(line, Wide(a));
  // This process's environment with the entries added (a later entry of a name wins).
  std::wstring block;
  if (wchar_t* own = GetEnvironmentStringsW()) {
    for (const wchar_t* p = own; *p; p += wcslen(p) + 1) block.append(p).push_back(L'\0');
    FreeEnvironmentStringsW(own);
  }
  for (const std::string& e : environment) block.append(Wide(e)).push_back(L'\0');
  // An empty string ends the block, after entries that each end in their own null.
  block.push_back(L'\0');

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    run.errors = Failed("CreatePipe", GetLastError());
    return run;
  }
  // Only the write end is meant for the child; both were created inheritable.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  const HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                  OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null;
  startup.hStdOutput = null;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION child{};
  const bool started = StartTryingAgain([&] {
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                          block.data(), dir.native().c_str(), &startup, &child) != 0;
  });
  const DWORD notStarted = started ? 0 : GetLastError();  // before the closes below set another
  CloseHandle(writeEnd);
  CloseHandle(null);
  if (!started) {
    run.errors = Failed("CreateProcessW", notStarted);
    CloseHandle(readEnd);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  for (;;) {
    DWORD waiting = 0;
    // Peeking first keeps ReadFile from blocking on an empty pipe, which would put off the exit
    // and deadline checks below. Emptying the pipe before waiting keeps a child with much to say
    // from stalling on a full one.
    if (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
      char buffer[4096];
      DWORD got = 0;
      if (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr)) run.errors.append(buffer, got);
      continue;
    }
    if (WaitForSingleObject(child.hProcess, 2) == WAIT_OBJECT_0) {
      // What it wrote last.
      char buffer[4096];
      DWORD got = 0;
      while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
             ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr))
        run.errors.append(buffer, got);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      TerminateProcess(child.hProcess, 1);
      // Termination is only requested by the call above, so the end itself is waited for.
      WaitForSingleObject(child.hProcess, INFINITE);
      run.timedOut = true;
      break;
    }
  }
  // Standard error is in text mode on Windows: its lines end in CR LF, which the tests read as
  // the LF of every other system.
  std::string lines;
  // Done on the whole text, since a CR and its LF may arrive in separate reads. A CR without an LF
  // after it is kept.
  for (size_t i = 0; i < run.errors.size(); ++i)
    if (!(run.errors[i] == '\r' && i + 1 < run.errors.size() && run.errors[i + 1] == '\n'))
      lines += run.errors[i];
  run.errors = std::move(lines);
  DWORD code = 0;
  // A killed child keeps status -1, not the 1 given to TerminateProcess. Codes above 7FFFFFFFh
  // turn negative: C0000005h reads as -1073741819.
  if (!run.timedOut) {
    if (GetExitCodeProcess(child.hProcess, &code))
      run.status = static_cast<int>(code);
    else
      run.errors += Failed("GetExitCodeProcess", GetLastError());
  }
  CloseHandle(readEnd);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return run;
}
#endif
