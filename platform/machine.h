#pragma once
// The emulated PC: every piece the system's platform interfaces (platform/pc.h) reach, in one
// object that a test can make fresh, drive and inspect. The system's code runs on the current
// machine; pc::Run makes a machine current and runs a program entry on it to its end.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos_files.h"
#include "platform/heap.h"
#include "platform/host.h"
#include "platform/keyboard_hardware.h"
#include "platform/mouse_driver_emu.h"
#include "platform/pc.h"
#include "platform/vga.h"

namespace pc {

// An operation on an open raw file, as a fault plan sees it.
enum class RawFileOp { Read, Seek, Size, Eof, Close };

struct MachineOptions {
  // About what a DOS program of this kind had left for its heap under 640 KiB.
  uint32_t heapBytes = 450 * 1024;
  bool mouse = true;
  // Where the driver's reset puts the cursor, in driver units (640 across in mode 13h).
  uint16_t mouseResetX = 320;
  uint16_t mouseResetY = 100;
  // The identification tests' result: an 80486 or later in protected mode.
  uint8_t processorResult = 7;
  DiskOptions disk{};
  // Failures a real disk could have: when set, it is asked before each operation on an open raw
  // file, and a non-zero answer is that operation's I/O result (it is then not done). It may
  // also change the file on the host, as another program could.
  std::function<int(RawFileOp)> rawFileFault{};
  std::filesystem::path directory = ".";
};

class Machine {
 public:
  explicit Machine(MachineOptions options = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  MachineOptions options;
  Vga vga;
  Heap heap;
  DosFiles files;
  KeyboardHardware keyboard;
  MouseDriverEmu mouse;
  std::array<InterruptHandler, 256> ivt{};

  // Runtime state.
  ExitProcedure exitProc = nullptr;
  int exitCode = 0;
  int ioResult = 0;
  bool ended = false;
  // Everything the program wrote to standard error (the run-time error reports).
  std::string errorOutput;

  Host* host = nullptr;
  // Input polls so far: every key-waiting test and every mouse driver call.
  uint64_t polls = 0;

  // One poll of the program's input; the host gets its turn.
  void Poll();
};

// The machine the system's code is running on. Only valid inside pc::Run or a MachineScope.
Machine& CurrentMachine();
bool HasCurrentMachine();

// Makes a machine current for the lifetime of the scope (tests drive modules directly this way).
class MachineScope {
 public:
  explicit MachineScope(Machine& machine);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

// Thrown by Halt once the exit chain has run, so the stack unwinds to pc::Run.
struct ProgramEnd {
  int exitCode;
};

// A host stops the player's game the DOS way, with a Ctrl-Break (pc::kCtrlBreakVector): from
// inside the host's Poll, while the program runs on this machine and has not begun to end.
[[noreturn]] void RaiseBreak(Machine& machine);

// Run a program entry on the machine to its end (returning from it is a normal end, exit code 0)
// and answer the exit code.
int Run(Machine& machine, void (*entry)());

}  // namespace pc
