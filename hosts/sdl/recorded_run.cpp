/*
 * Decides where a window game is recorded and plays it with a recorder between the window and the
 * machine. The path from RecordingFile goes to RunRecorded, which starts the recorder on that file
 * or in memory, so a problem report can draw on the game so far either way. The host's screenshot
 * and report handlers share that recorder until the run ends.
 */
#include "hosts/sdl/recorded_run.h"

#include "hosts/common/game_directory.h"
#include "hosts/common/recorder.h"
#include "hosts/common/run_program.h"
#include "hosts/sdl/problem_report.h"
#include "platform/os/user_dirs.h"

namespace window_host {

std::optional<std::filesystem::path> RecordingFile(const WindowOptions& options, const Settings& settings,
                                                   const std::filesystem::path& dataHome) {
  // A file named in the options wins before the setting or dataHome is looked at, so it works even
  // when dataHome is empty.
  if (options.recordFile) return options.recordFile;
  if (!settings.record.value_or(false) || dataHome.empty()) return std::nullopt;
  const std::filesystem::path folder = dataHome / "vortellan" / "recordings";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return DatedFreeName(folder, "vortellan-", ".script");
}

int RunRecorded(WindowHost& host, const pc::MachineOptions& options, void (*entry)(),
                const std::optional<std::filesystem::path>& file, const ReportSetup& report,
                std::ostream& diagnostics) {
  hosts::Recorder recorder;
  hosts::RecordingStart start;
  start.Host = "window host";
  start.GameDirectory = options.directory;
  start.NoMouse = !options.mouse;
  // Noted only when it differs from a default MachineOptions; otherwise start.HeapBytes is left as
  // constructed.
  if (options.heapBytes != pc::MachineOptions{}.heapBytes) start.HeapBytes = options.heapBytes;
  hosts::ErrorText error;
  // False both when no file was asked for and when Begin fails; either way the recorder goes on in
  // memory, and only the failure is reported.
  const bool toFile = file && recorder.Begin(*file, start, error);
  if (file && !toFile) diagnostics << "vortellan: cannot record the game: " << error << "\n";
  if (!toFile) recorder.BeginInMemory(start);
  host.OnScreenshot([&recorder](pc::Machine& machine, const std::string& name) {
    recorder.Shot(machine.polls, name, machine);
  });
  host.OnReport([&](pc::Machine& machine) {
    namespace fs = std::filesystem;
    const fs::path folder = pc::ScreenshotDirectory(machine.options.directory, pc::os::UserDataHome());
    hosts::ErrorText why;
    const fs::path written =
        WriteProblemReport(machine, {recorder.SoFar(), report.settingsFile, report.withFiles}, folder, why);
    std::error_code ec;
    if (written.empty())
      diagnostics << "vortellan: could not write a problem report: " << why << "\n";
    else
      diagnostics << "vortellan: wrote a problem report to "
                  << fs::absolute(written, ec).lexically_normal().string() << "\n";
  });
  hosts::RecordingHost recording(host, recorder);
  const int status =
      hosts::RunProgram(recording, options, entry, diagnostics, [&](const pc::Machine& machine) {
        // A recording kept in memory has no file to finish.
        if (!toFile) return;
        if (recorder.End(machine, error))
          diagnostics << "vortellan: recorded the game in " << file->string() << "\n";
        else
          diagnostics << "vortellan: cannot record the game: " << error << "\n";
      });
  // Both handlers hold references to locals of this call, and host outlives it, so they are taken
  // out before returning.
  host.OnScreenshot({});
  host.OnReport({});
  return status;
}

}  // namespace window_host
