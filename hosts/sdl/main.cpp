// vortellan [OPTIONS] [GAME_DIR]: the program in a desktop window, in the game directory.
#include <SDL.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "frontend/program_entry.h"
#include "hosts/common/end_report.h"
#include "hosts/common/game_directory.h"
#include "hosts/common/hand_off_report.h"
#include "hosts/common/replayed_run.h"
#include "hosts/common/run_program.h"
#include "hosts/sdl/desktop_boxes.h"
#include "hosts/sdl/display_lost.h"
#include "hosts/sdl/display_open.h"
#include "hosts/sdl/fly_again.h"
#include "hosts/sdl/recorded_run.h"
#include "hosts/sdl/settings.h"
#include "hosts/sdl/window_host.h"
#include "hosts/sdl/window_options.h"
#include "platform/machine.h"
#include "platform/os/files.h"
#include "platform/os/message_log.h"
#include "platform/os/stop_signals.h"
#include "platform/os/user_dirs.h"
#include "platform/sanitizers.h"

#if defined(VORTELLAN_ASAN)
// In sanitizer builds: the desktop's libraries behind SDL (the GL driver, D-Bus) keep memory for
// the life of the process, and SDL unloads some of them before the leak check runs, so their
// leftovers cannot even be told apart by library. The host's own allocations are leak-checked
// by its tests on SDL's display-less driver, and the program's by every other test.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

// Without a display or a window the player can be shown nothing, which is as good as quitting:
// the program still starts, and so puts the quit form in place as every start does, and is
// stopped through its Ctrl-Break at its first poll. A fly form an earlier run left is then
// never flown again by the batch loop.
class NoScreen : public pc::Host {
 public:
  void Poll(pc::Machine& machine) override { pc::RaiseBreak(machine); }
};

int RunProgram(pc::Host& host, const pc::MachineOptions& options) {
  return hosts::RunProgram(host, options, &ProgramEntry, std::cerr);
}

// The status of a start without a display: 1, unless the program could not even put its quit
// form in place, whose run-time error then stands.
int RunWithoutAScreen(const pc::MachineOptions& options) {
  NoScreen host;
  const int status = RunProgram(host, options);
  return status != 0 ? status : 1;
}

// The quit form in place before the display opens, which takes the longest of the start; then
// a second stop signal may kill the host. A failure is left to the program, which meets it
// again at its own start and reports it.
void PlaceQuitFormEarly(const pc::MachineOptions& options) {
  NoScreen host;
  std::ostringstream unsaid;
  (void)hosts::RunProgram(host, options, &PlaceQuitFormEntry, unsaid);
  pc::os::ReleaseSecondStop();
}

}  // namespace

int main(int argc, char** argv) {
  // Files opened later must not take the numbers of closed standard streams, and a line to a
  // closed standard error must not kill the host before the quit form is in place.
  pc::os::FillClosedStandardStreams();
  pc::os::IgnoreBrokenPipes();
  // Without a console of its own (on Windows) the messages go to a log beside the settings.
  if (const std::filesystem::path place = window_host::DefaultSettingsPath(); !place.empty())
    pc::os::SendMessagesToLog(place.parent_path() / "vortellan.log");
  // A stop signal arriving while the window opens must still end the program as a quit; a
  // second one waits until the quit form is in place.
  pc::os::HoldSecondStop();
  pc::os::InstallStopSignals();
  // Every mistake on the command line is reported before a window opens.
  window_host::WindowOptions options;
  if (const auto status = window_host::ParseWindowOptions(argc, argv, options, std::cout, std::cerr))
    return *status;
  // A recording to replay is read and checked whole before anything else is done.
  hosts::Replay replay;
  if (options.replayFile)
    if (const auto status = hosts::LoadReplay(*options.replayFile, replay, std::cerr)) return *status;
  const std::filesystem::path settingsPath = options.configFile.value_or(window_host::DefaultSettingsPath());
  // Only the default place's folder is made; a file named on the command line is where it says.
  const bool defaultPlace = !options.configFile;
  const window_host::SettingsRead read = window_host::ReadSettingsFile(settingsPath, defaultPlace, std::cerr);
  const window_host::Settings& settings = read.settings;
  const window_host::WindowStart start = window_host::StartFrom(options, settings);
  const std::optional<std::filesystem::path> chosen = pc::ChooseGameDirectory(
      options.gameDirectory, ".", pc::DemoPlaces(), pc::os::UserDataHome(), std::cerr);
  if (!chosen) return pc::kStatusCannotWrite;
  const std::filesystem::path& gameDirectory = *chosen;

  pc::MachineOptions machineOptions;
  machineOptions.mouse = options.mouse;
  machineOptions.directory = gameDirectory;
  PlaceQuitFormEarly(machineOptions);

  // The host answers SIGINT and SIGTERM itself, with the exit status of each.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  window_host::ForgiveStrayWakeups();
  std::string error;
  if (!window_host::OpenDisplay(error)) {
    std::cerr << "vortellan: cannot open a display: " << error << "\n";
    return RunWithoutAScreen(machineOptions);
  }
  if (options.replayFile) {
    // One game, the recording's, with no box, no recording of its own and no flight after.
    window_host::WindowHost host;
    if (!host.Open(error, start)) {
      std::cerr << "vortellan: cannot open a window on the display: " << error << "\n";
      SDL_Quit();
      return RunWithoutAScreen(machineOptions);
    }
    window_host::EndAtOnceWhenTheDisplayIsLost();
    int status = hosts::RunReplayed(
        host, replay, gameDirectory, static_cast<uint64_t>(options.replaySpeed.value_or(0)), &ProgramEntry,
        std::cerr, "vortellan",
        [](const pc::Machine& machine) { pc::WriteEndReportIfAsked(machine, std::cerr); });
    if (status == 0 && host.StopStatus() > 0) status = host.StopStatus();
    SDL_Quit();
    return status;
  }
  // Said on standard error already; a desktop player sees it only in a box.
  if (start.messageBoxes && !pc::HasMainPicture(gameDirectory) &&
      !window_host::PlayWithoutMainPicture(pc::NoMainPictureLine(gameDirectory))) {
    // The program still puts its quit form in place, as every start does.
    NoScreen host;
    const int status = RunProgram(host, machineOptions);
    if (const std::string line = hosts::HandOffLine(gameDirectory, nullptr); !line.empty())
      std::cerr << "vortellan: " << line << "\n";
    SDL_Quit();
    return status;
  }
  int status = 1;
  window_host::Settings kept = settings;
  // The batch loop's modern form: the program, the flight, the program again on a fresh PC.
  bool again = false;  // a run after a flight
  for (window_host::WindowStart next = start;;) {
    // Each run after a flight starts on SDL's video afresh, as the batch file's next start of the
    // program did: nothing SDL made of the desktop's input to the earlier window reaches this one.
    if (again && !window_host::ReopenDisplay(error)) {
      std::cerr << "vortellan: cannot open a display: " << error << "\n";
      status = RunWithoutAScreen(machineOptions);
      break;
    }
    window_host::WindowHost host;
    if (!host.Open(error, next)) {
      std::cerr << "vortellan: cannot open a window on the display: " << error << "\n";
      status = RunWithoutAScreen(machineOptions);
      break;
    }
    window_host::EndAtOnceWhenTheDisplayIsLost();
    // Each run of the loop is a game of its own, recorded apart.
    const auto record = window_host::RecordingFile(options, settings, pc::os::UserDataHome());
    status = window_host::RunRecorded(host, machineOptions, &ProgramEntry, record,
                                      {settingsPath, options.reportWithFiles}, std::cerr);
    const bool endedItself = status == 0 && host.StopStatus() < 0;  // no stop asked for
    // What was left for the batch loop, which a desktop has not got: said in one line.
    if (status == 0 || host.StopStatus() > 0)
      if (const std::string line = hosts::HandOffLine(gameDirectory, &MissionFlyingWorld); !line.empty())
        std::cerr << "vortellan: " << line << "\n";
    // The quit the host started ended with 0 unless writing the hand-off file failed, whose
    // run-time error number stands.
    if (status == 0 && host.StopStatus() > 0) status = host.StopStatus();
    // A settings file that cannot be kept costs the next start its window, nothing more.
    kept = window_host::KeepPlace(kept, host.Place());
    if (read.keep && !window_host::WriteSettings(settingsPath, kept, error, defaultPlace))
      std::cerr << "vortellan: cannot keep the settings in " << settingsPath.string() << ": " << error
                << "\n";
    if (!endedItself || !window_host::FlyAgain(next, gameDirectory, &MissionFlyingWorld, std::cerr, status))
      break;
    next = window_host::StartAgain(next, host.Place());
    again = true;
  }
  SDL_Quit();
  return status;
}
