#include "hosts/sdl/recorded_run.h"

#include "hosts/common/recorder.h"
#include "hosts/common/run_program.h"

namespace window_host {

int RunRecorded(WindowHost& host, const pc::MachineOptions& options, void (*entry)(),
                const std::filesystem::path& file, std::ostream& diagnostics) {
  hosts::Recorder recorder;
  hosts::RecordingStart start;
  start.Host = "window host";
  start.GameDirectory = options.directory;
  start.NoMouse = !options.mouse;
  if (options.heapBytes != pc::MachineOptions{}.heapBytes) start.HeapBytes = options.heapBytes;
  hosts::ErrorText error;
  if (!recorder.Begin(file, start, error)) {
    diagnostics << "vortellan: cannot record the game: " << error << "\n";
    return hosts::RunProgram(host, options, entry, diagnostics);
  }
  host.OnScreenshot([&recorder](pc::Machine& machine, const std::string& name) {
    recorder.Shot(machine.polls, name, machine);
  });
  hosts::RecordingHost recording(host, recorder);
  const int status =
      hosts::RunProgram(recording, options, entry, diagnostics, [&](const pc::Machine& machine) {
        if (recorder.End(machine, error))
          diagnostics << "vortellan: recorded the game in " << file.string() << "\n";
        else
          diagnostics << "vortellan: cannot record the game: " << error << "\n";
      });
  host.OnScreenshot({});
  return status;
}

}  // namespace window_host
