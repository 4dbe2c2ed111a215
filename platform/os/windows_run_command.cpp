// Another program on Windows: CreateProcessW with the command line its C runtime parses back
// into the same words, started in the directory, with the host's standard handles.
#include <windows.h>

#include "platform/os/error.h"
#include "platform/os/run_command.h"
#include "platform/os/windows_text.h"

namespace pc::os {

namespace {

// One word as the C runtime reads a command line (and CommandLineToArgvW with it): backslashes
// are literal except before a quote, where each pair is one and an odd one quotes the quote.
void AppendQuoted(std::wstring& line, const std::wstring& word) {
  if (!line.empty()) line += L' ';
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // Doubled, as the closing quote follows.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::string SystemWords(DWORD code) { return Describe(Error{ErrorKind::Other, static_cast<int>(code)}); }

}  // namespace

CommandEnd RunCommand(const std::vector<std::string>& words, const std::filesystem::path& directory) {
  CommandEnd end;
  if (words.empty() || words[0].empty()) {
    end.problem = "no program is named";
    return end;
  }
  std::wstring line, program;
  for (const std::string& word : words) {
    std::wstring wide;
    if (!Widen(word, wide)) {
      end.problem = "a word of the command is not UTF-8";
      return end;
    }
    AppendQuoted(line, wide);
    if (program.empty()) program = wide;
  }
  const std::string where = directory.string();
  const DWORD attributes = GetFileAttributesW(directory.native().c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    end.problem = "cannot enter " + where + ": " +
                  SystemWords(attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY);
    return end;
  }
  // A program named with a path is found from the directory it runs in, as after a chdir; a
  // bare name is looked for where Windows looks for programs.
  std::wstring application;
  if (program.find_first_of(L"\\/:") != std::wstring::npos) {
    const std::filesystem::path named(program);
    application = (named.is_absolute() ? named : directory / named).native();
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // Handed on only when inheritable; the host's own files are not, so only these go.
  for (const HANDLE standard : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (standard != nullptr && standard != INVALID_HANDLE_VALUE)
      SetHandleInformation(standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), line.data(), nullptr, nullptr,
                      TRUE, CREATE_UNICODE_ENVIRONMENT, nullptr, directory.native().c_str(), &startup,
                      &process)) {
    end.problem = words[0] + ": " + SystemWords(GetLastError());
    return end;
  }
  CloseHandle(process.hThread);
  // A stop request the host takes does not end the wait; the program it ran decides for itself.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.hProcess, &code))
    end.problem = words[0] + ": " + SystemWords(GetLastError());
  CloseHandle(process.hProcess);
  end.status = static_cast<int>(code);
  return end;
}

}  // namespace pc::os
