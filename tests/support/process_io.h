#pragma once
// The read calls this process has made so far (Linux's /proc/self/io), so a test can say how
// much work a step took without timing it.
#include <cstdint>
#include <fstream>
#include <string>

inline uint64_t ReadCallsSoFar() {
  std::ifstream in("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value)
    if (key == "syscr:") return value;
  return 0;
}
