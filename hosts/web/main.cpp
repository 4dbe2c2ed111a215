// The program in a web page: the page (site/page.js) calls these. Each run is a fresh emulated
// PC on the game directory the page has prepared in the in-memory file system.
#include <emscripten.h>

#include <string>

#include "frontend/program_entry.h"
#include "hosts/common/run_program.h"
#include "hosts/web/web_host.h"

namespace {

std::string errorOutput;
int stoppedByPage = 0;

}  // namespace

extern "C" {

// Runs the program to its end in directory and answers its exit status. The browser keeps
// running meanwhile: the page awaits this as a promise.
EMSCRIPTEN_KEEPALIVE int web_run(const char* directory) {
  web_host::WebHost host;
  pc::MachineOptions options;
  options.directory = directory;
  const int status = hosts::RunProgram(host, options, &ProgramEntry,
                                       [](const pc::Machine& machine) { errorOutput = machine.errorOutput; });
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
