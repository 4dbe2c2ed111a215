#pragma once
// End-to-end runs of the real scripted host, vortellan-headless, in a game directory of our own:
// the process is started as a user starts it, in that directory, and what it leaves behind is
// read back: its exit status (or the signal that killed it), its standard error and the files.
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/program_entry.h"
#include "hosts/common/script.h"
#include "hosts/headless/scripted_host.h"
#include "platform/machine.h"
#include "tests/support/pcx_shapes.h"
#include "tests/support/process_io.h"
#include "tests/support/temp_dir.h"

namespace e2e {

// Button centres of the walk, in screen pixels.
inline constexpr const char* kTypicalRun =
    "click 55 17\n"     // HISTORICAL MISSION
    "click 55 32\n"     // PEARL HARBOR
    "click 205 17\n"    // UNITED STATES
    "click 160 62\n"    // Defend Ford Island (P-26)
    "click 110 182\n";  // FLY MISSION
inline constexpr const char* kQuit = "key esc\nkey y\n";

inline const std::string kQuitForm = "@echo off\r\nexit\r\n";
inline std::string FlyForm(int world) {
  return "@echo off\r\nfly -wworld" + std::to_string(world) + ".fst\r\nwar.bat\r\n";
}
// What an earlier run is taken to have left: it must survive every run that fails before a
// hand-off.
inline const std::string kStaleHandOff = "@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n";

struct Result {
  int Status = -1;  // the exit status; -1 when a signal ended the process
  int Signal = 0;
  bool TimedOut = false;
  std::string Errors;  // standard error
  IoCounts Io;         // what the process read
  // The report lines of standard error: the run-time error line and the host's own.
  std::vector<std::string> ErrorLines() const {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < Errors.size()) {
      const size_t end = Errors.find('\n', at);
      lines.push_back(Errors.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? Errors.size() : end + 1;
    }
    return lines;
  }
};

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::filesystem::path Headless() {
#ifdef _WIN32
  return std::filesystem::path(VORTELLAN_BINARY_DIR) / "vortellan-headless.exe";
#else
  return std::filesystem::path(VORTELLAN_BINARY_DIR) / "vortellan-headless";
#endif
}

// A temporary game directory with every file the program reads, all our own: two pictures with
// their palettes (index 15 white, for the briefing text) and a short briefing per mission.
class GameDirectory {
 public:
  GameDirectory() {
    dir_ = MakeTempDir("vortellan-game");
    Write("main.pcx", pcx_shapes::Picture());
    auto pearl = pcx_shapes::Pixels();
    for (uint8_t& p : pearl) p = static_cast<uint8_t>(p ^ 0x55);  // a picture of its own
    Write("pearl.pcx", pcx_shapes::PictureOf(pearl));
    for (int n : {1, 2, 3, 4, 6, 7, 8, 9})
      Write("mission" + std::to_string(n) + ".txt",
            "Briefing " + std::to_string(n) + "\r\nTake off at dawn.\r\n");
  }
  ~GameDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  const std::filesystem::path& Path() const { return dir_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    Write(name, std::string(bytes.begin(), bytes.end()));
  }
  std::optional<std::string> Read(const std::string& name) const {
    if (!std::filesystem::is_regular_file(dir_ / name)) return std::nullopt;
    return Slurp(dir_ / name);
  }

  // Runs vortellan-headless with the script in the directory, behind a wrapper command if one
  // is given; extra environment entries are NAME=VALUE; inChild runs in the new process just
  // before the program starts (to set a limit, say).
  Result Run(const std::string& script, const std::vector<std::string>& environment = {},
             const std::vector<std::string>& wrapper = {}, const std::function<void()>& inChild = {}) const {
    const auto scriptPath = dir_ / ".." / (dir_.filename().string() + ".script");
    std::ofstream(scriptPath, std::ios::binary | std::ios::trunc) << script;
    std::vector<std::string> argv = wrapper;
    argv.push_back(Headless().string());
    argv.push_back(scriptPath.string());

#ifdef _WIN32
    // What a child sets in itself (a limit) has no Windows form here.
    if (inChild) return {};
    const ChildRun child = RunChild(argv, dir_, environment);
    Result r;
    r.Status = child.status;
    r.TimedOut = child.timedOut;
    r.Errors = child.errors;
    std::error_code ignored;
    std::filesystem::remove(scriptPath, ignored);
    return r;
#else
    // Standard error comes through a pipe, which no file size limit of the child touches.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    Result r;
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const int null = open("/dev/null", O_WRONLY);
      dup2(pipeEnds[1], 2);
      dup2(null, 1);
      close(pipeEnds[0]);
      for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
      if (inChild) inChild();
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(pipeEnds[1]);
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    auto drain = [&] {
      char buffer[4096];
      ssize_t n;
      while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        r.Errors.append(buffer, static_cast<size_t>(n));
    };
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    // Waited for unreaped, so that what it read can still be looked at once it has ended.
    const auto ended = [pid] {
      siginfo_t info{};
      const int rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
      return rc == 0 ? info.si_pid == pid : errno == ECHILD;
    };
    while (!ended()) {
      drain();
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        r.TimedOut = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!r.TimedOut) {
      r.Io = IoOf("/proc/" + std::to_string(pid) + "/io");
      waitpid(pid, &status, 0);
    }
    drain();
    close(pipeEnds[0]);
    if (WIFEXITED(status)) r.Status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.Signal = WTERMSIG(status);
    std::error_code ignored;
    std::filesystem::remove(scriptPath, ignored);
    return r;
#endif
  }

 private:
  std::filesystem::path dir_;
};

// The same run inside the test process, through the scripted host's own pieces, so that the
// machine and the modules can be looked at once the program has ended. A host of the test's own
// may watch each poll first.
struct InProcess {
  std::unique_ptr<pc::Machine> Machine;
  int Status = -1;
  std::string Diagnostics;
  size_t StepsDone = 0;  // script steps performed before the program ended
};

class WatchingHost : public headless::ScriptedHost {
 public:
  WatchingHost(const headless::Script& script, std::ostream& diagnostics,
               std::function<void(pc::Machine&)> watch)
      : ScriptedHost(script, diagnostics), watch_(std::move(watch)) {}
  void Poll(pc::Machine& machine) override {
    if (watch_ && !machine.ended) watch_(machine);
    ScriptedHost::Poll(machine);
  }

 private:
  std::function<void(pc::Machine&)> watch_;
};

inline InProcess RunInProcess(const std::string& text, const std::filesystem::path& directory,
                              std::function<void(pc::Machine&)> watch = {}) {
  InProcess run;
  headless::Script script;
  headless::ScriptError error;
  if (!headless::ParseScript(text, script, error)) {
    run.Diagnostics = "line " + std::to_string(error.Line) + ": " + error.Message;
    return run;
  }
  std::ostringstream diagnostics;
  pc::MachineOptions options = headless::OptionsFor(script, directory);
  // Only a power cut shows the flushes, which cost tens of milliseconds on a busy machine.
  options.disk.flush = false;
  run.Machine = std::make_unique<pc::Machine>(options);
  WatchingHost host(script, diagnostics, std::move(watch));
  run.Machine->host = &host;
  run.Status = pc::Run(*run.Machine, &ProgramEntry);
  run.Machine->host = nullptr;
  if (host.StopStatus() != 0) run.Status = host.StopStatus();
  run.StepsDone = host.StepsDone();
  run.Diagnostics = diagnostics.str() + run.Machine->errorOutput;
  return run;
}

}  // namespace e2e
