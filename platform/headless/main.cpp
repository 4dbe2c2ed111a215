// vortellan-headless: the program on the emulated PC with no window (placeholder until the
// scripted host lands: runs the program with no input).
#include <iostream>

#include "frontend/program_entry.h"
#include "platform/machine.h"

int main() {
  pc::Machine machine;
  const int code = pc::Run(machine, &ProgramEntry);
  std::cerr << machine.errorOutput;
  return code;
}
