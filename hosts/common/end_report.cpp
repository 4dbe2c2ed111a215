/*
 * Renders the state a machine was left in as plain text and, when the environment asks for it,
 * writes that text out. EndReport only reads the machine and returns the whole report, so choosing
 * the destination stays apart from building the text. With the variable unset or empty, no report
 * is built at all.
 */
#include "hosts/common/end_report.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/keyboard_hardware.h"
#include "platform/machine.h"

namespace pc {

namespace {

// The digit count is a minimum width, padded with zeros: 13h in five digits gives "00013h", while
// a wider value keeps all its digits.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*Xh", digits, value);
  return text;
}

}  // namespace

std::string EndReport(const Machine& machine) {
  std::string out = "end report\n";
  out += "video mode: " + Hex(machine.vga.Mode(), 2) + "\n";
  out += std::string("keyboard interrupt: ") +
         (machine.ivt[9] == &KeyboardHardware::BiosInt9Handler ? "BIOS handler" : "program's handler") + "\n";
  out += "files open: " + std::to_string(machine.files.OpenCount()) + "\n";
  const auto blocks = machine.heap.LiveBlocks();
  uint32_t bytes = 0;
  for (const auto& b : blocks) bytes += b.size;
  out += "heap blocks live: " + std::to_string(blocks.size()) + ", " + std::to_string(bytes) + " bytes\n";
  for (const auto& b : blocks) out += "  " + Hex(b.offset, 5) + " " + std::to_string(b.size) + "\n";
  return out;
}

void WriteEndReportIfAsked(const Machine& machine, std::ostream& diagnostics) {
  const char* where = std::getenv("VORTELLAN_END_REPORT");
  if (where == nullptr || *where == '\0') return;
  const std::string report = EndReport(machine);
  if (std::string(where) == "-") {
    std::cerr << report;
    return;
  }
  std::ofstream out(where, std::ios::binary | std::ios::trunc);
  out << report;
  if (!out) diagnostics << "cannot write the end report to " << where << "\n";
}

}  // namespace pc
