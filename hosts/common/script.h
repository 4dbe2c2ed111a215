#pragma once
// The scripted host's language: one step per line, checked in full before the program starts, so
// a bad line stops everything before anything has run, and then read again a line at a time as
// the program plays, so a long recording costs no more memory than a short one.
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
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
  // Checks of a result: the screen as the player sees it, a file of the game directory, each by
  // its SHA-256 (hosts/common/content_hash.h). Checks written after the program's end are made
  // at its end.
  ExpectScreen,
  ExpectFile,
  // The player ended the game from outside, as a window host's player does: its window closed,
  // or a stop signal (an interrupt, a termination, a hang-up).
  Stop,
  // The rest of the script is what the program's end should leave: nothing more is done until
  // it ends (by itself, within the polls it gets after a script), and the checks after this are
  // made then.
  End,
};

// How a Stop step ends the game: the window host's stops, each with its exit status.
enum class StopKind { WindowClosed, Interrupt, Terminate, HangUp };

// Mouse button bits as the driver reports them.
enum : uint16_t { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

struct Step {
  StepKind Kind = StepKind::KeyDown;
  pc::PcKey Key{0, false};
  int16_t X = 0, Y = 0;                    // screen pixels, for Move
  uint16_t Button = 0;                     // for Press and Release
  std::string File;                        // for Shot and ExpectFile
  std::string Hash;                        // for the checks: 64 lower-case hexadecimal digits
  StopKind Stop = StopKind::WindowClosed;  // for Stop
  // Polls asked for by wait lines between the previous step and this one, on top of the
  // spacing every step keeps.
  uint64_t WaitPolls = 0;
  int Line = 0;  // where the step was written, for messages
};

// A hand is slower than a menu loop: unless a script says otherwise, each step waits for this
// many polls after the one before it (the first step: after the program's start), so that every
// press and every release is seen by at least one whole pass of a loop and a dialog's flush is
// over before the next key. A recording, which knows the poll of every event, says 0.
constexpr uint64_t kDefaultSpacingPolls = 8;

struct Script {
  bool NoMouse = false;
  uint64_t SpacingPolls = kDefaultSpacingPolls;
  std::optional<uint32_t> HeapBytes;
  // The disk: written files not flushed to it (noflush), a pause between the steps of writing
  // one (writedelay), for tests that end the process inside a write.
  bool NoFlush = false;
  uint32_t WriteDelayMicros = 0;
  // The game directory a recording was made in, from its comment "# game directory: SHA256"
  // before the first step (hosts/common/content_hash.h); empty when it names none.
  std::string GameDirectoryHash;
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
constexpr uint64_t kMaxSpacingPolls = 1000;

// The comment of a recording that names its game directory's digest.
constexpr std::string_view kGameDirectoryComment = "# game directory: ";

// Reads a whole script; the first bad line gives the error (answering false) and leaves script
// unspecified.
bool ParseScript(std::string_view text, Script& script, ScriptError& error);

// Where a script's lines come from, one at a time, their line ends (and a DOS one's carriage
// return) taken off.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line; false at the end.
  virtual bool Next(std::string& line) = 0;
};

// The lines of a stream, from where it stands.
class StreamLines : public LineSource {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {}
  bool Next(std::string& line) override;

 private:
  std::istream& in_;
};

// The lines of a C file, from where it stands: the web page reads its recordings so, as its
// code carries no C++ streams.
class FileLines : public LineSource {
 public:
  explicit FileLines(std::FILE* file) : file_(file) {}
  bool Next(std::string& line) override;

 private:
  std::FILE* file_;
};

// Checks a whole script without keeping its steps: header gets its machine lines (and no steps).
bool CheckScript(LineSource& lines, Script& header, ScriptError& error);
bool CheckScript(std::istream& in, Script& header, ScriptError& error);

// Where a host takes its steps from, one at a time.
class StepSource {
 public:
  virtual ~StepSource() = default;
  // The next step; false once there are no more.
  virtual bool Next(Step& step) = 0;
  // Polls asked for by wait lines after the last step, once Next has answered false.
  virtual uint64_t TrailingWaitPolls() const = 0;
};

// The steps of a script held whole.
class HeldSteps : public StepSource {
 public:
  explicit HeldSteps(const Script& script) : script_(script) {}
  bool Next(Step& step) override;
  uint64_t TrailingWaitPolls() const override { return script_.TrailingWaitPolls; }

 private:
  const Script& script_;
  size_t next_ = 0;
};

// The steps of a script read from its lines as they are wanted, a line at a time. The lines are
// those of a script that CheckScript has passed, from its start.
class StreamedSteps : public StepSource {
 public:
  explicit StreamedSteps(std::unique_ptr<LineSource> lines);
  explicit StreamedSteps(std::istream& in);
  ~StreamedSteps() override;
  bool Next(Step& step) override;
  uint64_t TrailingWaitPolls() const override;

 private:
  struct Reading;
  std::unique_ptr<Reading> reading_;
};

}  // namespace headless
