#include "frontend/hand_off.h"

#include <cstring>
#include <string>

#include "graphics/screen_pages.h"
#include "platform/pc.h"
#include "support/io_check.h"

namespace {

constexpr char kQuitForm[] = "@echo off\r\nexit\r\n";

// Every step of writing the file is checked; the first failure is a run-time error with the
// DOS error number. The file takes its name only at Close, so the one before it stays whole.
void WriteHandOff(std::initializer_list<std::string_view> lines) {
  pc::TextFile file;
  pc::Rewrite(file, kHandOffFile);
  CheckIOResult(kHandOffFile);
  for (std::string_view line : lines) {
    pc::WriteLn(file, line);
    CheckIOResult(kHandOffFile);
  }
  pc::Close(file);
  CheckIOResult(kHandOffFile);
}

void WriteQuitForm() { WriteHandOff({"@echo off", "exit"}); }

bool HoldsQuitForm() {
  constexpr uint16_t kLength = sizeof kQuitForm - 1;
  pc::RawFile file;
  pc::Reset(file, kHandOffFile);
  char bytes[kLength] = {};
  bool same = pc::FileSize(file) == kLength;
  if (same) pc::BlockRead(file, bytes, kLength);
  pc::Close(file);
  // Any failure here only means the file must be written.
  return pc::IOResult() == 0 && same && std::memcmp(bytes, kQuitForm, kLength) == 0;
}

}  // namespace

void PlaceQuitForm() {
  if (!HoldsQuitForm()) WriteQuitForm();
}

void HandOffQuit() {
  // The quit path gives the screen back first; the batch loop ends after this.
  EndGraphics();
  WriteQuitForm();
  pc::Halt(0);
}

void HandOffFly(const CountedString& worldNumber) {
  const std::string fly = "fly -wworld" + std::string(worldNumber.View()) + ".fst";
  WriteHandOff({"@echo off", fly, "war.bat"});
  EndGraphics();
  pc::Halt(0);
}
