// Program end on the emulated PC: the exit hook chain, exit codes, run-time errors and the
// Ctrl-Break a host raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/support/poll_host.h"

namespace {

// Runs small entry functions on an emulated machine and checks how each run ends: the code pc::Run
// returns, the error text left in the machine, and which exit procedures ran in what order.
// Entries are plain function pointers, so the procedures report through this shared vector, which
// a test must clear before each run whose order it compares.
std::vector<std::string> trace;

void Second() { trace.push_back("second"); }
// Second leaves the hook alone, so a chain entered here stops after two calls.
void First() {
  trace.push_back("first");
  pc::ExitProc() = &Second;  // names the next procedure
}

TEST(Runtime, ExitHookRunsOnceAndFollowsTheChainItIsGiven) {
  struct Case {
    const char* name;
    void (*entry)();
    int code;
  };
  const Case cases[] = {
      {"returning", [] { pc::ExitProc() = &First; }, 0},
      {"halt",
       [] {
         pc::ExitProc() = &First;
         pc::Halt(7);
       },
       7},
      {"run-time error",
       [] {
         pc::ExitProc() = &First;
         pc::RunError(2, "file not found: x.txt");
       },
       2},
  };
  for (const auto& c : cases) {
    trace.clear();
    pc::Machine machine;
    EXPECT_EQ(pc::Run(machine, c.entry), c.code) << c.name;
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "second"})) << c.name;
    EXPECT_EQ(machine.exitProc, nullptr) << c.name;
  }
}

TEST(Runtime, RunErrorReportsOneLineWithTheNumber) {
  pc::Machine machine;
  EXPECT_EQ(pc::Run(machine, [] { pc::RunError(2, "file not found: mission7.txt"); }), 2);
  EXPECT_EQ(machine.errorOutput, "Runtime error 2: file not found: mission7.txt\n");
}

// The entry itself returns normally, which alone would give 0; the 101 comes from the exit
// procedure. It names Second before raising the error, so the hook is already set when the error
// cuts it short.
TEST(Runtime, AnErrorInsideAnExitProcedureStillLetsTheChainFinish) {
  trace.clear();
  pc::Machine machine;
  const int code = pc::Run(machine, [] {
    pc::ExitProc() = [] {
      pc::ExitProc() = &Second;
      pc::RunError(101, "disk write error: mission.bat");
    };
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(trace, (std::vector<std::string>{"second"}));
}

TEST(Runtime, ABreakRunsTheProgramsHandlerAtItsPollOrEndsItAsDosDoes) {
  struct Case {
    const char* name;
    void (*handler)();
    int code;
    std::vector<std::string> trace;
  };
  // A handler that returns does not resume the polling loop: the run still ends with 0, just as
  // with a null vector.
  const Case cases[] = {
      {"the program's handler ends it",
       [] {
         trace.push_back("handler");
         pc::Halt(3);
       },
       3,
       {"handler", "first", "second"}},
      {"a handler that returns", [] { trace.push_back("handler"); }, 0, {"handler", "first", "second"}},
      {"an empty vector", nullptr, 0, {"first", "second"}},
  };
  for (const auto& c : cases) {
    trace.clear();
    // Static so that the captureless entry lambda below can read it; a capturing lambda would not
    // convert to a function pointer.
    static void (*handler)();
    handler = c.handler;
    PollHost host([](pc::Machine& m) {
      if (m.polls == 5) pc::RaiseBreak(m);
    });
    pc::Machine machine;
    machine.host = &host;
    const int code = pc::Run(machine, [] {
      pc::ExitProc() = &First;
      pc::SetIntVec(pc::kCtrlBreakVector, handler);
      // Nothing in this loop leaves it, so only the break raised at poll 5 ends the run.
      for (;;) (void)pc::KeyPressed();
    });
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(trace, c.trace) << c.name;
    EXPECT_EQ(machine.polls, 5u) << c.name << ": the break comes at the poll that raised it";
  }
}

TEST(Runtime, HeapExhaustionIsRunTimeError203) {
  pc::MachineOptions options;
  options.heapBytes = 1024;
  pc::Machine machine(options);
  EXPECT_EQ(pc::Run(machine, [] { pc::GetMem(2000); }), 203);
  EXPECT_NE(machine.errorOutput.find("Runtime error 203"), std::string::npos);
}

}  // namespace
