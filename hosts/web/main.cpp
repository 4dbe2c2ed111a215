// The program in a web page: the page (site/page.js) calls these. Each run is a fresh emulated
// PC on the game directory the page has prepared in the in-memory file system.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "frontend/program_entry.h"
#include "hosts/common/png_writer.h"
#include "hosts/common/recorder.h"
#include "hosts/common/replayed_run.h"
#include "hosts/common/run_program.h"
#include "hosts/web/problem_report.h"
#include "hosts/web/web_host.h"

namespace {

std::string errorOutput;
int stoppedByPage = 0;
int shotsTaken = 0;  // for the screenshots' names, over every run of the page

// Where the host leaves what the player asked for, for the page to offer.
constexpr const char* kSoFarFile = "/recording-so-far.script";
constexpr const char* kReportFolder = "/report";
constexpr const char* kShotsFolder = "/shots";

// What the player asks of the page while a game runs: the game so far, a problem report or a
// screenshot (written into the recording as a shot and its screen's digest, as the window
// host's F12 is).
void Answer(pc::Machine& machine, web_host::PageEvent asked, hosts::Recorder& recorder,
            hosts::TextOut& diagnostics) {
  hosts::ErrorText error;
  switch (asked) {
    case web_host::PageEvent::Recording: {
      std::FILE* out = std::fopen(kSoFarFile, "wb");
      const std::string text = recorder.SoFar();
      if (out && std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fclose(out) == 0)
        web_page_hand_over("recording", kSoFarFile);
      else if (out)
        std::fclose(out);
      break;
    }
    case web_host::PageEvent::Report:
      if (web_host::WriteProblemReport(machine, recorder.SoFar(), kReportFolder, error))
        web_page_hand_over("report", kReportFolder);
      else
        diagnostics << "vortellan: could not write a problem report: " << error << "\n";
      break;
    case web_host::PageEvent::Screenshot: {
      char name[32];
      std::snprintf(name, sizeof name, "vortellan-%04d.png", ++shotsTaken);
      auto frame = std::make_unique<pc::Frame>();
      pc::ComposeFrame(machine, *frame);
      std::filesystem::create_directories(kShotsFolder);
      const std::string path = std::string(kShotsFolder) + "/" + name;
      if (!pc::WritePng(path, *frame, true, error)) break;
      recorder.Shot(machine.polls, name, machine);
      web_page_hand_over("screenshot", path.c_str());
      break;
    }
    default:
      break;
  }
}

}  // namespace

extern "C" {

// Runs the program to its end in directory and answers its exit status. The browser keeps
// running meanwhile: the page awaits this as a promise. With a recording file named, the game
// is recorded into it as the window host's --record does; without, it is kept in memory for a
// problem report.
EMSCRIPTEN_KEEPALIVE int web_run(const char* directory, const char* recording) {
  web_host::WebHost host;
  pc::MachineOptions options;
  options.directory = directory;
  std::string said;
  hosts::TextOut diagnostics([&said](std::string_view text) { said += text; });
  hosts::Recorder recorder;
  hosts::RecordingStart start;
  start.Host = "web host";
  start.GameDirectory = options.directory;
  hosts::ErrorText error;
  const bool toFile = recording[0] != '\0' && recorder.Begin(recording, start, error);
  if (recording[0] != '\0' && !toFile) diagnostics << "vortellan: cannot record the game: " << error << "\n";
  if (!toFile) recorder.BeginInMemory(start);
  host.OnAsked([&](pc::Machine& machine, web_host::PageEvent asked) {
    Answer(machine, asked, recorder, diagnostics);
  });
  hosts::RecordingHost recordingHost(host, recorder);
  const int status =
      hosts::RunProgram(recordingHost, options, &ProgramEntry, [&](const pc::Machine& machine) {
        if (toFile && !recorder.End(machine, error))
          diagnostics << "vortellan: cannot record the game: " << error << "\n";
        // A problem is often seen at the end: the page can still report it then.
        if (!web_host::WriteProblemReport(machine, recorder.SoFar(), kReportFolder, error))
          diagnostics << "vortellan: could not write a problem report: " << error << "\n";
        diagnostics << machine.errorOutput;
      });
  errorOutput = said;
  stoppedByPage = host.Stopped() != hosts::StopRequest::None ? 1 : 0;
  return status;
}

// Plays the recording in file into the program in directory, visibly, pollsPerFrame polls a
// frame period (0: as fast as the program runs), the player's input dropped; answers the exit
// status vortellan-headless gives for the same recording. What the replay found is in
// web_error_output, each line begun "web host".
EMSCRIPTEN_KEEPALIVE int web_replay(const char* directory, const char* file, int pollsPerFrame) {
  web_host::WebHost host;
  std::string said;
  hosts::TextOut diagnostics([&said](std::string_view text) { said += text; });
  hosts::Replay replay;
  int status = 0;
  if (const auto refused = hosts::LoadReplay(file, replay, diagnostics, "web host"))
    status = *refused;
  else
    status = hosts::RunReplayed(host, replay, directory,
                                static_cast<uint64_t>(pollsPerFrame > 0 ? pollsPerFrame : 0), &ProgramEntry,
                                diagnostics, "web host");
  errorOutput = said;
  stoppedByPage = host.Stopped() != hosts::StopRequest::None ? 1 : 0;
  return status;
}

// What the last run wrote to standard error: a run-time error's report.
EMSCRIPTEN_KEEPALIVE const char* web_error_output() { return errorOutput.c_str(); }

// Whether the last run ended because the page stopped it.
EMSCRIPTEN_KEEPALIVE int web_stopped_by_page() { return stoppedByPage; }

// The name of the mission that flies world number world, or "" when none does.
EMSCRIPTEN_KEEPALIVE const char* web_mission_name(const char* world) { return MissionFlyingWorld(world); }

}  // extern "C"
