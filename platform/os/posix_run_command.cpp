// Another program on a POSIX system: fork, then chdir and exec in the child, which tells the
// parent through a pipe closed on exec why it could not start.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/run_command.h"

namespace pc::os {

namespace {

struct StartFailure {
  int step = 0;  // 1: the directory, 2: the program
  int code = 0;
};

}  // namespace

CommandEnd RunCommand(const std::vector<std::string>& words, const std::filesystem::path& directory) {
  CommandEnd end;
  if (words.empty() || words[0].empty()) {
    end.problem = "no program is named";
    return end;
  }
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const std::string where = directory.string();
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    end.problem = std::strerror(errno);
    return end;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    end.problem = std::strerror(errno);
    ::close(report[0]);
    ::close(report[1]);
    return end;
  }
  if (child == 0) {
    // The program starts as from a shell: no signal blocked or ignored by this one.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signal, SIG_DFL);
    StartFailure failure;
    if (::chdir(where.c_str()) != 0) {
      failure = {1, errno};
    } else {
      ::execvp(argv[0], argv.data());
      failure = {2, errno};
    }
    [[maybe_unused]] const ssize_t wrote = ::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  StartFailure failure;
  ssize_t got = 0;
  do got = ::read(report[0], &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  // A stop signal the host takes interrupts the wait; the program it ran decides for itself.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof failure)) {
    end.problem = failure.step == 1 ? "cannot enter " + where + ": " + std::strerror(failure.code)
                                    : words[0] + ": " + std::strerror(failure.code);
    return end;
  }
  if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

}  // namespace pc::os
