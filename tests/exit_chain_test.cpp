// Procedures added at start-up run once at every end of the program, newest first, and then
// the runtime's previous exit procedure.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "support/exit_chain_list.h"

namespace {

// The exit procedures take no arguments, so they report through this global; the order of the
// names is the order of the calls. Clear it before each run.
std::string trace;

void Previous() { trace += "previous;"; }
void P1() { trace += "P1;"; }
void P2() { trace += "P2;"; }
void P3() { trace += "P3;"; }

struct Ending {
  const char* name;
  void (*end)();
  int code;
};

// Previous has to be in ExitProc before InitExitChain, so that it is the procedure the chain hands
// over to.
void StartChain() {
  ResetExitChainState();
  pc::ExitProc() = &Previous;
  InitExitChain();
}

TEST(ExitChain, RunsNewestFirstThenThePreviousProcedureAtEveryEnd) {
  const Ending endings[] = {
      {"normal end", [] {}, 0},
      {"halt with a code", [] { pc::Halt(3); }, 3},
      {"run-time error", [] { pc::RunError(2, "file not found: mission7.txt"); }, 2},
  };
  for (const auto& e : endings) {
    // Static, because the function given to Run captures nothing and can still use a static local.
    static void (*end)();
    end = e.end;
    trace.clear();
    pc::Machine machine;
    const int code = pc::Run(machine, [] {
      StartChain();
      AddExitProc(&P1);
      AddExitProc(&P2);
      AddExitProc(&P3);
      end();
    });
    EXPECT_EQ(code, e.code) << e.name;
    EXPECT_EQ(trace, "P3;P2;P1;previous;") << e.name;
    EXPECT_EQ(ExitChain.Head, nullptr) << e.name;
    // The machine outlives Run, so its heap can be examined after the end.
    EXPECT_TRUE(machine.heap.LiveBlocks().empty()) << e.name << ": nodes released";
  }
}

TEST(ExitChain, WithNothingAddedGoesStraightToThePreviousProcedure) {
  trace.clear();
  pc::Machine machine;
  EXPECT_EQ(pc::Run(machine, [] { StartChain(); }), 0);
  EXPECT_EQ(trace, "previous;");
}

TEST(ExitChain, AHeapTooSmallForANodeEndsWith203AndTheEarlierProceduresStillRun) {
  trace.clear();
  pc::MachineOptions options;
  // Too small for 100 nodes, so the loop must fail somewhere. Where depends on the node size,
  // hence the trace is checked at its two ends.
  options.heapBytes = 64;
  pc::Machine machine(options);
  const int code = pc::Run(machine, [] {
    StartChain();
    for (int i = 0; i < 100; ++i) AddExitProc(&P1);
  });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(trace.substr(0, 3), "P1;");
  EXPECT_EQ(trace.substr(trace.size() - 9), "previous;");
}

TEST(SameBytes, ComparesFromTheEnd) {
  const char a[] = "abcdef";
  const char b[] = "abcxef";
  EXPECT_TRUE(SameBytes(a, b, 0));
  // The strings differ at index 3, which a count of 3 does not reach and a count of 4 does.
  EXPECT_TRUE(SameBytes(a, b, 3));
  EXPECT_FALSE(SameBytes(a, b, 4));
  EXPECT_TRUE(SameBytes(a, a, 6));
}

}  // namespace
