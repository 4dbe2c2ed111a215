#include "frontend/hand_off.h"

#include <string>

#include "graphics/screen_pages.h"
#include "platform/pc.h"

namespace {

// Every step of writing the file is checked; the first failure is a run-time error with the
// DOS error number, and the lines written before it stay in the file.
void Check(std::string_view what) {
  const int result = pc::IOResult();
  if (result != 0) pc::RunError(result, std::string(pc::ErrorText(result)) + ": " + std::string(what));
}

void WriteHandOff(std::initializer_list<std::string_view> lines) {
  pc::TextFile file;
  pc::Rewrite(file, kHandOffFile);
  Check(kHandOffFile);
  for (std::string_view line : lines) {
    pc::WriteLn(file, line);
    Check(kHandOffFile);
  }
  pc::Close(file);
  Check(kHandOffFile);
}

}  // namespace

void HandOffQuit() {
  // The quit path gives the screen back first; the batch loop ends after this.
  EndGraphics();
  WriteHandOff({"@echo off", "exit"});
  pc::Halt(0);
}

void HandOffFly(const CountedString& worldNumber) {
  const std::string fly = "fly -wworld" + std::string(worldNumber.View()) + ".fst";
  WriteHandOff({"@echo off", fly, "war.bat"});
  EndGraphics();
  pc::Halt(0);
}
