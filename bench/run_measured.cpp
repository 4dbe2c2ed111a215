// Runs one program and reports what the kernel accounted to it: run_measured OUT.json PIDFILE
// PROGRAM [ARGS...]. The child's id goes to PIDFILE as soon as it runs, so a script can signal
// it; OUT.json receives its exit status, CPU time (user + system) and peak resident memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: run_measured OUT.json PIDFILE PROGRAM [ARGS...]\n");
    return 64;
  }
  const pid_t pid = fork();
  if (pid < 0) return 71;
  if (pid == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  if (FILE* f = std::fopen(argv[2], "w")) {
    std::fprintf(f, "%d\n", static_cast<int>(pid));
    std::fclose(f);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) return 71;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const double cpuMs = 1e3 * (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 73;
  std::fprintf(out, "{\"exit_status\": %d, \"cpu_ms\": %.3f, \"peak_rss_kib\": %ld}\n", exitStatus, cpuMs,
               usage.ru_maxrss);
  std::fclose(out);
  return 0;
}
