#pragma once
// A new directory of the test's own under the system's temporary one: STEM-XXXXXX, made by
// this call and by no other process.
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#ifndef _WIN32
#include <stdlib.h>
#endif

inline std::filesystem::path MakeTempDir(std::string_view stem) {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifdef _WIN32
  // Windows' C library has no mkdtemp: a random name, made only if nothing has it.
  std::random_device entropy;
  for (;;) {
    std::string name(stem);
    name += '-';
    for (int i = 0; i < 6; ++i) name += "0123456789abcdefghijklmnopqrstuvwxyz"[entropy() % 36];
    std::error_code error;
    if (std::filesystem::create_directory(base / name, error)) return base / name;
    if (error) return {};
  }
#else
  std::string pattern = (base / (std::string(stem) + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
#endif
}
