#pragma once
// The read calls and bytes read so far (Linux's /proc/<pid>/io), of this process or of a child,
// so a test can say how much work a step took without timing it.
#ifndef _WIN32
#include <sys/types.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

struct IoCounts {
  uint64_t readCalls = 0;  // syscr: read system calls made
  uint64_t bytesRead = 0;  // rchar: bytes those calls returned, from files, pipes or the cache
};

#ifdef _WIN32
// A child run to its end on Windows (tests/support/windows_process.cpp): the program and its
// arguments, started in dir with NAME=VALUE entries added to this environment, standard output
// discarded and standard error kept; killed after five minutes, a hang being the test's failure.
struct ChildRun {
  int status = -1;
  bool timedOut = false;
  std::string errors;
};
ChildRun RunChild(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                  const std::vector<std::string>& environment);
// What tells one file from another and one write from the next (the C runtime's stat has
// whole seconds only): the file's number on its volume and its last write, in 100 ns.
struct FileStamp {
  uint64_t id = 0, written = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::filesystem::path& path);
// Wine's start of a process fails now and then on a loaded machine: the new process ends while
// wine sets it up, before any of its own code runs, and CreateProcessW answers
// ERROR_INTERNAL_ERROR, which Windows itself gives for no start. start (a CreateProcessW) is
// then called again, three times in all; any other failure, and the last, is answered as it
// came, with the system's error left for GetLastError.
bool StartTryingAgain(const std::function<bool()>& start);
// The words the seam gives for that failure, which a test of the seam's own runs tries again.
bool IsWineStartFailure(const std::string& problem);
#else

inline IoCounts IoOf(const std::string& procIo) {
  std::ifstream in(procIo);
  std::string key;
  uint64_t value = 0;
  IoCounts counts;
  while (in >> key >> value) {
    if (key == "syscr:") counts.readCalls = value;
    if (key == "rchar:") counts.bytesRead = value;
  }
  return counts;
}

inline uint64_t ReadCallsSoFar() { return IoOf("/proc/self/io").readCalls; }
inline uint64_t BytesReadSoFar() { return IoOf("/proc/self/io").bytesRead; }

// Waits for the child to end, for as long as it takes (a hang is left to the test's timeout),
// then answers its exit status (-1 when a signal ended it) and what it read. The child is looked
// at before it is reaped: a zombie still has its counts.
inline int WaitForChild(pid_t pid, IoCounts* io = nullptr) {
  siginfo_t info{};
  int waited;
  while ((waited = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
  }
  if (waited == 0 && io) *io = IoOf("/proc/" + std::to_string(pid) + "/io");
  int status = 0;
  pid_t reaped;
  while ((reaped = waitpid(pid, &status, 0)) != pid && errno == EINTR) {
  }
  if (reaped != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif
