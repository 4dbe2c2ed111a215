// A program for the Windows seam's tests to run: writes the words its C runtime parsed from its
// command line (after its own name) into "words" in its current directory, each in UTF-8 and
// ended by a NUL, and exits with 40 and the number of words.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  std::FILE* out = _wfopen(L"words", L"wb");
  if (!out) return 1;
  for (int i = 1; i < argc; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, bytes.data(), n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  }
  return std::fclose(out) == 0 ? 40 + argc - 1 : 1;
}
