#pragma once
// Hostile input for the pieces that read what a user or an author hands them: a picture file, a
// briefing file, a text drawn anywhere, a host script. Each function runs one input through the
// real code on a fresh emulated PC and checks the result against what the code must do with any
// input. It answers an empty string when all held, otherwise what went wrong.
//
// The libFuzzer targets (tests/fuzz/) call these with generated inputs; the normal test suite
// replays the seed inputs and every input a fuzzer ever found (tests/fuzz/regressions/).
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The bytes as a picture file, loaded by LoadPcx into a page of exactly 64,000 bytes.
std::string PcxInput(const uint8_t* data, size_t size);
// The bytes as a briefing file, shown by ShowBriefing and left again with Esc.
std::string BriefingInput(const uint8_t* data, size_t size);
// x (2 bytes, low first), y (2 bytes), the colour (1 byte), then the text: DrawText on a page of
// exactly 64,000 bytes, compared pixel for pixel with a plain unclipped plotter.
std::string DrawTextInput(const uint8_t* data, size_t size);
// The bytes as a script of the scripted host, read by its parser.
std::string ScriptInput(const uint8_t* data, size_t size);

// The fuzz targets by name, as the fuzzing script and the replay test know them.
struct Target {
  const char* Name;
  std::string (*Run)(const uint8_t*, size_t);
};
inline constexpr Target kTargets[] = {
    {"pcx_loader", PcxInput},
    {"briefing", BriefingInput},
    {"draw_text", DrawTextInput},
    {"script_reader", ScriptInput},
};

}  // namespace fuzz
