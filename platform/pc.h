#pragma once
// The machine as the system sees it: the DOS and runtime services, the BIOS, the VGA ports and
// memory, the keyboard hardware and the mouse driver. This header is the one seam between the
// system (frontend/, toolkit/, input/, graphics/, support/) and the world; the emulated PC of
// platform/machine.h answers every call, for whichever host is attached to it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/dos_string.h"

namespace pc {

// ---- Runtime: heap, block moves, program end ----------------------------------------------

// Allocation by byte count from the program's heap. A request the heap cannot serve ends the
// program with run-time error 203 (heap overflow), as the runtime's allocator does.
void* GetMem(uint16_t size);
// Release by address and the same byte count.
void FreeMem(void* p, uint16_t size);
// The sum of all free areas, and the largest single free area.
int32_t MemAvail();
int32_t MaxAvail();

inline void Move(const void* source, void* dest, size_t count) { std::memmove(dest, source, count); }
inline void FillChar(void* dest, size_t count, uint8_t value) { std::memset(dest, value, count); }
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
inline double Cos(double x) { return std::cos(x); }
// Round to nearest, halves away from zero.
inline int32_t Round(double x) { return static_cast<int32_t>(std::round(x)); }

// The runtime's exit hook: called once at every program end after being emptied; a procedure
// that stores another one there has that one called next, until the hook is left empty.
using ExitProcedure = void (*)();
ExitProcedure& ExitProc();

// End the program with an exit code, from anywhere: the exit hook chain runs, then the process
// ends. Does not return.
[[noreturn]] void Halt(int exitCode);
// A run-time error: one line naming the error number and what failed goes to standard error,
// the exit hook chain runs, and the process ends with the error number as its exit code.
[[noreturn]] void RunError(int errorNumber, std::string_view what);

// Error numbers as DOS and the runtime report them.
enum : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
  kHeapOverflow = 203,
  kInvalidPointer = 204,
};

// A short description of an error number, for run-time error reports.
std::string_view ErrorText(int errorNumber);

// ---- DOS files --------------------------------------------------------------------------------
// Every operation leaves an I/O result; IOResult() hands it over and clears it. While a result
// is pending, further file operations do nothing, as the runtime behaves with I/O checks off.
// Names are DOS names in the current directory: letter case does not matter. Only regular files
// open; anything else is access denied.
int IOResult();

struct TextFile {
  int Handle = -1;
};
void Reset(TextFile& f, std::string_view name);  // open for reading
// Create, or replace an existing file: the new contents take the name at Close, as a whole.
void Rewrite(TextFile& f, std::string_view name);
// True at the end of the file or at a Ctrl-Z.
bool Eof(TextFile& f);
// One line: it ends at CR, an LF right after that CR belongs to the line end, a lone LF is an
// ordinary character, Ctrl-Z ends the text, and a line over 255 characters is cut there and the
// rest of it skipped.
void ReadLn(TextFile& f, DosString& line);
// The text, then CR LF.
void WriteLn(TextFile& f, std::string_view text);
void Close(TextFile& f);

struct RawFile {
  int Handle = -1;
};
void Reset(RawFile& f, std::string_view name);  // open for reading, records of one byte
// With a result pointer, *result receives the count actually read (a short read is no error);
// without one, a short read is error 100.
void BlockRead(RawFile& f, void* buffer, uint16_t count, uint16_t* result = nullptr);
void Seek(RawFile& f, int32_t position);
// The size when the file was opened; 2 GiB - 1 (INT32_MAX) for a file of that size or larger.
int32_t FileSize(RawFile& f);
bool Eof(RawFile& f);
void Close(RawFile& f);

// ---- BIOS video, VGA memory and ports ---------------------------------------------------------
// Video memory at segment A000h: 64,000 bytes in mode 13h.
uint8_t* VideoMemory();
// A byte of the BIOS data area at segment 0040h (0049h is the current video mode).
uint8_t BiosDataByte(uint16_t offset);
// Interrupt 10h, function 00h: set a video mode. Mode 13h clears video memory to 0.
void Int10SetMode(uint8_t mode);
// Interrupt 10h, function 1012h: load count DAC registers from first, three bytes each.
void Int10SetDacBlock(uint16_t first, uint16_t count, const uint8_t* table);

void PortOut(uint16_t port, uint8_t value);
uint8_t PortIn(uint16_t port);

// The x86 identification tests (stack-pointer push, shift-count masking, descriptor-table
// register, alignment-check flag, machine status word), answered as the result 0 to 7 they
// lead to: 8086/88 0, 80186/188 1, 80286 2/3, 80386 4/5, 80486 or later 6/7, the odd value
// when the protection bit is set.
uint8_t IdentifyProcessor();

// ---- Interrupts -------------------------------------------------------------------------------
using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);
// Re-enable interrupts inside a handler.
inline void EnableInterrupts() {}
// Call a handler as the CPU would for an interrupt: flags pushed, far call.
void CallInterruptHandler(InterruptHandler handler);

// Ctrl-Break: DOS calls the handler in this vector when the user asks the program to stop. A
// host raises it whenever it stops the player's game (the window closed, a stop signal, the end
// of a script), always at one of the program's input polls. The handler ends the program; when
// the vector is empty, or the handler returns, DOS ends the program itself: the exit hook chain
// runs and the exit code is 0.
constexpr uint8_t kCtrlBreakVector = 0x23;

// ---- The mouse driver, interrupt 33h ----------------------------------------------------------
struct MouseRegisters {
  uint16_t AX = 0, BX = 0, CX = 0, DX = 0;
};
void Int33(MouseRegisters& regs);

// ---- The BIOS keyboard service ----------------------------------------------------------------
// A key is waiting in the BIOS keyboard buffer.
bool KeyPressed();
// The next code; an extended key gives 0 and then its scan code.
char ReadKey();

}  // namespace pc
