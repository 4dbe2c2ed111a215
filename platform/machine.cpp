// The emulated PC and the platform interfaces the system calls (platform/pc.h).
#include "platform/machine.h"

#include <string>

namespace pc {

namespace {

// Runs a program against one emulated PC and answers its runtime, file, port, interrupt and input
// calls. Calls without a machine argument find theirs through this pointer, so a MachineScope,
// such as the one Run opens, must be alive first. File calls share ioResult: a failure stays there
// and turns later file calls into no-ops until IOResult fetches it. The program's end travels as a
// ProgramEnd exception from Halt up to Run. Host input arrives during Poll, which KeyPressed,
// ReadKey and Int33 call.
Machine* current = nullptr;

}  // namespace

// The other members are built from the member options, since opts has already been moved from;
// options must therefore stay declared ahead of them in the class.
Machine::Machine(MachineOptions opts)
    : options(std::move(opts)),
      heap(options.heapBytes),
      files(options.directory, options.disk),
      mouse(options.mouse, options.mouseResetX, options.mouseResetY) {
  ivt[9] = &KeyboardHardware::BiosInt9Handler;
}

void Machine::Poll() {
  ++polls;
  if (host) host->Poll(*this);
}

// Dereferences without a check: outside any scope, ask HasCurrentMachine first.
Machine& CurrentMachine() { return *current; }
bool HasCurrentMachine() { return current != nullptr; }

// Scopes nest like a stack: each remembers the machine it displaced, so a key delivered inside Run
// puts the same machine back afterwards. They must end in reverse order of creation.
MachineScope::MachineScope(Machine& machine) : previous_(current) { current = &machine; }
MachineScope::~MachineScope() { current = previous_; }

namespace {

// The runtime's end of program: each procedure in the exit hook runs once, after the hook has
// been emptied, so a procedure can name the next one.
void RunExitHook(Machine& m) {
  // Set before the first procedure runs, so that a Halt inside one only throws, to be caught
  // below, instead of entering this loop a second time.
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

// An entry that returns normally is treated as Halt(0), so the exit hook runs on that path too.
// Exceptions other than ProgramEnd pass through to the caller.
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
  // Sizes are compared after rounding up to 8-byte granules: a block of 10 bytes occupies 16, so
  // releasing it with 9 to 16 is accepted and with 17 is an error.
  if (!CurrentMachine().heap.Release(p, size)) RunError(kInvalidPointer, "invalid pointer operation");
}

int32_t MemAvail() { return CurrentMachine().heap.TotalFree(); }
int32_t MaxAvail() { return CurrentMachine().heap.LargestFree(); }

ExitProcedure& ExitProc() { return CurrentMachine().exitProc; }

void Halt(int exitCode) {
  Machine& m = CurrentMachine();
  m.exitCode = exitCode;
  if (!m.ended) RunExitHook(m);
  // Throws the stored code, not the argument, because an exit procedure may have changed it: after
  // Halt(0), a procedure calling Halt(3) makes the program end with 3.
  throw ProgramEnd{m.exitCode};
}

std::string_view ErrorText(int errorNumber) {
  switch (errorNumber) {
    case kFileNotFound:
      return "file not found";
    case kPathNotFound:
      return "path not found";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "file access denied";
    case kInvalidHandle:
      return "invalid file handle";
    case kDiskReadError:
      return "disk read error";
    case kDiskWriteError:
      return "disk write error";
    case kFileNotAssigned:
      return "file not assigned";
    case kFileNotOpen:
      return "file not open";
    case kFileNotOpenForInput:
      return "file not open for input";
    case kFileNotOpenForOutput:
      return "file not open for output";
    case kHeapOverflow:
      return "heap overflow";
    case kInvalidPointer:
      return "invalid pointer operation";
    default:
      return "error";
  }
}

// The message is recorded first because Halt does not return; the error number doubles as the exit
// code.
void RunError(int errorNumber, std::string_view what) {
  Machine& m = CurrentMachine();
  m.errorOutput += "Runtime error " + std::to_string(errorNumber) + ": " + std::string(what) + "\n";
  Halt(errorNumber);
}

// ---- Files ------------------------------------------------------------------------------------

namespace {

// A file operation runs only while no I/O result is pending, as with I/O checking off, and only
// on a file that is open.
bool Usable(Machine& m, int handle) {
  if (m.ioResult != 0) return false;
  if (handle < 0) {
    m.ioResult = kFileNotOpen;
    return false;
  }
  return true;
}

// A failure the machine's fault plan asks for, in place of the operation.
bool Faulted(Machine& m, RawFileOp op) {
  // Callers test Usable first, so a planned fault cannot overwrite a pending result. A plan that
  // answers 0 lets the real operation go ahead.
  if (!m.options.rawFileFault) return false;
  m.ioResult = m.options.rawFileFault(op);
  return m.ioResult != 0;
}

// Serves both file types and both ways of opening. With a result pending, the file variable is
// left untouched; a failed open sets its handle to -1, which Usable later reports as not open.
template <typename File>
void Open(File& f, int (DosFiles::*open)(std::string_view, int&), std::string_view name) {
  Machine& m = CurrentMachine();
  if (m.ioResult != 0) return;
  int handle = -1;
  m.ioResult = (m.files.*open)(name, handle);
  f.Handle = m.ioResult == 0 ? handle : -1;
}

void CloseFile(int& handle, bool raw) {
  Machine& m = CurrentMachine();
  if (!Usable(m, handle)) return;
  // A planned fault leaves the handle open, so Close can be called again once IOResult has cleared
  // the error; a real close gives the handle up even when it fails.
  if (raw && Faulted(m, RawFileOp::Close)) return;
  m.ioResult = m.files.Close(handle);
  handle = -1;
}

}  // namespace

int IOResult() {
  Machine& m = CurrentMachine();
  const int r = m.ioResult;
  m.ioResult = 0;
  return r;
}

void Reset(TextFile& f, std::string_view name) { Open(f, &DosFiles::OpenRead, name); }
void Rewrite(TextFile& f, std::string_view name) { Open(f, &DosFiles::Create, name); }

bool Eof(TextFile& f) {
  Machine& m = CurrentMachine();
  // Answering true when the file cannot be used lets a loop that reads until Eof finish instead of
  // spinning on a pending error.
  if (!Usable(m, f.Handle)) return true;
  bool end = true;
  m.ioResult = m.files.AtTextEnd(f.Handle, end);
  return end;
}

void ReadLn(TextFile& f, DosString& line) {
  Machine& m = CurrentMachine();
  // Cleared before the check, so a skipped read yields an empty line, not the previous one.
  line.Length = 0;
  if (!Usable(m, f.Handle)) return;
  m.ioResult = m.files.ReadLine(f.Handle, line.Text, line.Length);
}

void WriteLn(TextFile& f, std::string_view text) {
  Machine& m = CurrentMachine();
  if (!Usable(m, f.Handle)) return;
  std::string out(text);
  out += "\r\n";
  m.ioResult = m.files.Write(f.Handle, out.data(), static_cast<uint32_t>(out.size()));
}

void Close(TextFile& f) { CloseFile(f.Handle, false); }

void Reset(RawFile& f, std::string_view name) { Open(f, &DosFiles::OpenRead, name); }

void BlockRead(RawFile& f, void* buffer, uint16_t count, uint16_t* result) {
  Machine& m = CurrentMachine();
  if (result) *result = 0;
  if (!Usable(m, f.Handle) || Faulted(m, RawFileOp::Read)) return;
  uint32_t got = 0;
  m.ioResult = m.files.Read(f.Handle, buffer, count, got);
  if (m.ioResult != 0) return;
  // A short read is an error only when the caller gave no place for the count: with 100 bytes
  // asked for and 60 read, result receives 60, or without it ioResult becomes kDiskReadError.
  if (result)
    *result = static_cast<uint16_t>(got);
  else if (got < count)
    m.ioResult = kDiskReadError;
}

void Seek(RawFile& f, int32_t position) {
  Machine& m = CurrentMachine();
  if (!Usable(m, f.Handle) || Faulted(m, RawFileOp::Seek)) return;
  m.ioResult = m.files.Seek(f.Handle, position);
}

int32_t FileSize(RawFile& f) {
  Machine& m = CurrentMachine();
  if (!Usable(m, f.Handle) || Faulted(m, RawFileOp::Size)) return 0;
  int32_t size = 0;
  m.ioResult = m.files.Size(f.Handle, size);
  return size;
}

bool Eof(RawFile& f) {
  Machine& m = CurrentMachine();
  if (!Usable(m, f.Handle) || Faulted(m, RawFileOp::Eof)) return true;
  bool end = true;
  m.ioResult = m.files.AtEnd(f.Handle, end);
  return end;
}

void Close(RawFile& f) { CloseFile(f.Handle, true); }

// ---- Video, ports, processor ------------------------------------------------------------------

uint8_t* VideoMemory() { return CurrentMachine().vga.memory.data(); }

// Only the low byte of the offset counts, so 0x0449 and 0x49 read the same entry.
uint8_t BiosDataByte(uint16_t offset) { return CurrentMachine().vga.biosData[offset & 0xFF]; }

void Int10SetMode(uint8_t mode) {
  Machine& m = CurrentMachine();
  m.vga.SetMode(mode);
  // The host is told after the change and receives the mode the adapter reports, not the one
  // requested.
  if (m.host) m.host->VideoModeChanged(m, m.vga.Mode());
}

void Int10SetDacBlock(uint16_t first, uint16_t count, const uint8_t* table) {
  CurrentMachine().vga.SetDacBlock(first, count, table);
}

// Writes to other ports are dropped, including the end-of-interrupt that the BIOS keyboard handler
// sends to port 20h.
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

// The break handler may end the program itself with its own code; if it returns, the program ends
// with 0. Halt acts on the current machine, so the one passed in must be current.
void RaiseBreak(Machine& machine) {
  CallInterruptHandler(machine.ivt[kCtrlBreakVector]);
  Halt(0);
}

void Int33(MouseRegisters& regs) {
  Machine& m = CurrentMachine();
  // Polling first lets this very call see mouse input the host has just delivered.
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
    // With no host nobody could deliver a key and the wait would never end; BiosReadKey then
    // returns 0.
    if (!m.host) break;
  }
  return m.keyboard.BiosReadKey();
}

}  // namespace pc
