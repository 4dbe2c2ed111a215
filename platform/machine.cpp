// The emulated PC and the platform interfaces the system calls (platform/pc.h).
#include "platform/machine.h"

#include <string>

namespace pc {

namespace {

Machine* current = nullptr;

}  // namespace

Machine::Machine(MachineOptions opts)
    : options(std::move(opts)), heap(options.heapBytes), files(options.directory), mouse(options.mouse, options.mouseResetX, options.mouseResetY) {
  ivt[9] = &KeyboardHardware::BiosInt9Handler;
}

void Machine::Poll() {
  ++polls;
  if (host) host->Poll(*this);
}

Machine& CurrentMachine() { return *current; }
bool HasCurrentMachine() { return current != nullptr; }

MachineScope::MachineScope(Machine& machine) : previous_(current) { current = &machine; }
MachineScope::~MachineScope() { current = previous_; }

namespace {

// The runtime's end of program: each procedure in the exit hook runs once, after the hook has
// been emptied, so a procedure can name the next one.
void RunExitHook(Machine& m) {
  m.ended = true;
  while (m.exitProc) {
    const ExitProcedure p = m.exitProc;
    m.exitProc = nullptr;
    try {
      p();
    } catch (const ProgramEnd& nested) {
      // An exit procedure that ends the program itself: its code stands, the chain goes on.
      m.exitCode = nested.exitCode;
    }
  }
}

}  // namespace

int Run(Machine& machine, void (*entry)()) {
  MachineScope scope(machine);
  try {
    entry();
    Halt(0);
  } catch (const ProgramEnd& end) {
    return end.exitCode;
  }
}

// ---- Runtime --------------------------------------------------------------------------------

void* GetMem(uint16_t size) {
  void* p = CurrentMachine().heap.Allocate(size);
  if (!p) RunError(kHeapOverflow, "heap overflow: " + std::to_string(size) + " bytes");
  return p;
}

void FreeMem(void* p, uint16_t size) {
  if (!p) return;
  if (!CurrentMachine().heap.Release(p, size)) RunError(204, "invalid pointer operation");
}

int32_t MemAvail() { return CurrentMachine().heap.TotalFree(); }
int32_t MaxAvail() { return CurrentMachine().heap.LargestFree(); }

ExitProcedure& ExitProc() { return CurrentMachine().exitProc; }

void Halt(int exitCode) {
  Machine& m = CurrentMachine();
  m.exitCode = exitCode;
  if (!m.ended) RunExitHook(m);
  throw ProgramEnd{m.exitCode};
}

std::string_view ErrorText(int errorNumber) {
  switch (errorNumber) {
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "file access denied";
    case 6: return "invalid file handle";
    case 100: return "disk read error";
    case 101: return "disk write error";
    case 102: return "file not assigned";
    case 103: return "file not open";
    case 104: return "file not open for input";
    case 105: return "file not open for output";
    case 203: return "heap overflow";
    case 204: return "invalid pointer operation";
    default: return "error";
  }
}

void RunError(int errorNumber, std::string_view what) {
  Machine& m = CurrentMachine();
  m.errorOutput += "Runtime error " + std::to_string(errorNumber) + ": " + std::string(what) + "\n";
  Halt(errorNumber);
}

// ---- Files ------------------------------------------------------------------------------------

namespace {

// An operation runs only while no I/O result is pending, as with I/O checking off.
bool Ready(Machine& m) { return m.ioResult == 0; }

// A failure the test's fault hook asks for, in place of the operation.
bool Faulted(Machine& m, RawFileOp op) {
  if (!m.rawFileFault) return false;
  m.ioResult = m.rawFileFault(op);
  return m.ioResult != 0;
}

}  // namespace

int IOResult() {
  Machine& m = CurrentMachine();
  const int r = m.ioResult;
  m.ioResult = 0;
  return r;
}

void Reset(TextFile& f, std::string_view name) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return;
  int handle = -1;
  m.ioResult = m.files.OpenRead(name, handle);
  f.Handle = m.ioResult == 0 ? handle : -1;
}

void Rewrite(TextFile& f, std::string_view name) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return;
  int handle = -1;
  m.ioResult = m.files.Create(name, handle);
  f.Handle = m.ioResult == 0 ? handle : -1;
}

bool Eof(TextFile& f) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return true;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return true;
  }
  uint8_t b = 0;
  bool got = false;
  m.ioResult = m.files.PeekByte(f.Handle, b, got);
  return m.ioResult != 0 || !got || b == 26;
}

void ReadLn(TextFile& f, CountedString& line) {
  Machine& m = CurrentMachine();
  line.Length = 0;
  if (!Ready(m)) return;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return;
  }
  for (;;) {
    uint8_t b = 0;
    bool got = false;
    if ((m.ioResult = m.files.PeekByte(f.Handle, b, got)) != 0) return;
    if (!got || b == 26) return;  // end of text; a Ctrl-Z stays, so Eof holds from here on
    m.files.TakeByte(f.Handle);
    if (b == 13) {
      if ((m.ioResult = m.files.PeekByte(f.Handle, b, got)) != 0) return;
      if (got && b == 10) m.files.TakeByte(f.Handle);
      return;
    }
    if (line.Length < 255) line.Text[line.Length++] = static_cast<char>(b);
  }
}

void WriteLn(TextFile& f, std::string_view text) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return;
  }
  std::string out(text);
  out += "\r\n";
  m.ioResult = m.files.Write(f.Handle, out.data(), static_cast<uint32_t>(out.size()));
}

void Close(TextFile& f) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return;
  }
  m.ioResult = m.files.Close(f.Handle);
  f.Handle = -1;
}

void Reset(RawFile& f, std::string_view name) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return;
  int handle = -1;
  m.ioResult = m.files.OpenRead(name, handle);
  f.Handle = m.ioResult == 0 ? handle : -1;
}

void BlockRead(RawFile& f, void* buffer, uint16_t count, uint16_t* result) {
  Machine& m = CurrentMachine();
  if (result) *result = 0;
  if (!Ready(m)) return;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return;
  }
  if (Faulted(m, RawFileOp::Read)) return;
  uint32_t got = 0;
  m.ioResult = m.files.Read(f.Handle, buffer, count, got);
  if (m.ioResult != 0) return;
  if (result)
    *result = static_cast<uint16_t>(got);
  else if (got < count)
    m.ioResult = kDiskReadError;
}

void Seek(RawFile& f, int32_t position) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return;
  }
  if (Faulted(m, RawFileOp::Seek)) return;
  m.ioResult = m.files.Seek(f.Handle, position);
}

int32_t FileSize(RawFile& f) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return 0;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return 0;
  }
  if (Faulted(m, RawFileOp::Size)) return 0;
  int32_t size = 0;
  m.ioResult = m.files.Size(f.Handle, size);
  return size;
}

bool Eof(RawFile& f) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return true;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return true;
  }
  if (Faulted(m, RawFileOp::Eof)) return true;
  int32_t size = 0, at = 0;
  if ((m.ioResult = m.files.Size(f.Handle, size)) != 0) return true;
  if ((m.ioResult = m.files.Position(f.Handle, at)) != 0) return true;
  return at >= size;
}

void Close(RawFile& f) {
  Machine& m = CurrentMachine();
  if (!Ready(m)) return;
  if (f.Handle < 0) {
    m.ioResult = kFileNotOpen;
    return;
  }
  if (Faulted(m, RawFileOp::Close)) return;
  m.ioResult = m.files.Close(f.Handle);
  f.Handle = -1;
}

// ---- Video, ports, processor ------------------------------------------------------------------

uint8_t* VideoMemory() { return CurrentMachine().vga.memory.data(); }

uint8_t BiosDataByte(uint16_t offset) { return CurrentMachine().vga.biosData[offset & 0xFF]; }

void Int10SetMode(uint8_t mode) {
  Machine& m = CurrentMachine();
  m.vga.SetMode(mode);
  if (m.host) m.host->VideoModeChanged(m, m.vga.Mode());
}

void Int10SetDacBlock(uint16_t first, uint16_t count, const uint8_t* table) {
  CurrentMachine().vga.SetDacBlock(first, count, table);
}

void PortOut(uint16_t port, uint8_t value) {
  Machine& m = CurrentMachine();
  if (port >= 0x3C7 && port <= 0x3C9)
    m.vga.WritePort(port, value);
  else if (port == 0x60 || port == 0x61 || port == 0x64)
    m.keyboard.WritePort(m, port, value);
}

uint8_t PortIn(uint16_t port) {
  Machine& m = CurrentMachine();
  if (port >= 0x3C7 && port <= 0x3C9) return m.vga.ReadPort(port);
  if (port == 0x60 || port == 0x61 || port == 0x64) return m.keyboard.ReadPort(port);
  return 0xFF;
}

uint8_t IdentifyProcessor() { return CurrentMachine().options.processorResult; }

// ---- Interrupts, mouse, keyboard service --------------------------------------------------------

InterruptHandler GetIntVec(uint8_t vector) { return CurrentMachine().ivt[vector]; }
void SetIntVec(uint8_t vector, InterruptHandler handler) { CurrentMachine().ivt[vector] = handler; }

void CallInterruptHandler(InterruptHandler handler) {
  if (handler) handler();
}

void RaiseBreak(Machine& machine) {
  CallInterruptHandler(machine.ivt[kCtrlBreakVector]);
  Halt(0);
}

void Int33(MouseRegisters& regs) {
  Machine& m = CurrentMachine();
  m.Poll();
  m.mouse.Interrupt(regs);
}

bool KeyPressed() {
  Machine& m = CurrentMachine();
  m.Poll();
  return m.keyboard.BiosKeyPressed();
}

char ReadKey() {
  Machine& m = CurrentMachine();
  // Like the BIOS service, reading waits for a key; the host delivers it while we poll.
  while (!m.keyboard.BiosKeyPressed()) {
    m.Poll();
    if (!m.host) break;
  }
  return m.keyboard.BiosReadKey();
}

}  // namespace pc
