#pragma once
// The scripted host's language: one step per line, read in full and checked before the program
// starts, so a bad line stops everything before anything has run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"

namespace pc {
class Machine;
}

namespace headless {

enum class StepKind {
  KeyDown,  // a key goes down
  KeyUp,    // and comes up again
  Move,     // the pointer moves to a screen pixel
  Press,    // a mouse button goes down
  Release,  // and comes up
  Shot,     // the visible screen is written to a PNG file
};

// Mouse button bits as the driver reports them.
enum : uint16_t { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

struct Step {
  StepKind Kind = StepKind::KeyDown;
  pc::PcKey Key{0, false};
  int16_t X = 0, Y = 0;  // screen pixels, for Move
  uint16_t Button = 0;   // for Press and Release
  std::string File;      // for Shot
  // Polls asked for by wait lines between the previous step and this one, on top of the
  // spacing every step keeps.
  uint64_t WaitPolls = 0;
  int Line = 0;  // where the step was written, for messages
};

struct Script {
  bool NoMouse = false;
  std::optional<uint32_t> HeapBytes;
  // The disk: written files not flushed to it (noflush), a pause between the steps of writing
  // one (writedelay), for tests that end the process inside a write.
  bool NoFlush = false;
  uint32_t WriteDelayMicros = 0;
  std::vector<Step> Steps;
  // Polls asked for by wait lines after the last step.
  uint64_t TrailingWaitPolls = 0;
};

struct ScriptError {
  int Line = 0;
  std::string Message;
};

// The largest heap a DOS program can have: all of conventional memory.
constexpr uint32_t kMaxHeapBytes = 640 * 1024;
constexpr uint64_t kMaxWaitPolls = 1'000'000'000;
constexpr uint32_t kMaxWriteDelayMicros = 1'000'000;

// Reads a whole script; the first bad line gives the error (answering false) and leaves script
// unspecified.
bool ParseScript(std::string_view text, Script& script, ScriptError& error);

}  // namespace headless
