/*
 * Turns script text into steps, one command a line, and reports the first bad line with its
 * number. Parser takes one line at a time and adds to a Script; its state carries over between
 * lines, so they must come in order, with Finish after the last. ParseScript keeps all the steps,
 * and HeldSteps hands them out. CheckScript instead goes through the lines keeping only the
 * settings, and StreamedSteps parses them again as steps are asked for, holding one line's steps
 * at a time.
 */
#include "hosts/common/script.h"

#include <charconv>
#include <deque>

namespace headless {

namespace {

// The words are views into line, so they are good only as long as its text lives. A run of spaces
// and tabs counts as one gap, and a blank line gives no words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

Step KeyStep(StepKind kind, pc::PcKey key) {
  Step step;
  step.Kind = kind;
  step.Key = key;
  return step;
}

Step MoveStep(int16_t x, int16_t y) {
  Step step;
  step.Kind = StepKind::Move;
  step.X = x;
  step.Y = y;
  return step;
}

Step ButtonStep(StepKind kind, uint16_t button) {
  Step step;
  step.Kind = kind;
  step.Button = button;
  return step;
}

Step ShotStep(std::string_view file) {
  Step step;
  step.Kind = StepKind::Shot;
  step.File = std::string(file);
  return step;
}

// The digest is folded to lower case, so a script may write it either way and the step holds the
// same text.
Step CheckStep(StepKind kind, std::string_view file, std::string_view hash) {
  Step step;
  step.Kind = kind;
  step.File = std::string(file);
  for (const char c : hash) step.Hash += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  return step;
}

// A SHA-256 as 64 hexadecimal digits, in either case.
bool IsHash(std::string_view word) {
  if (word.size() != 64) return false;
  for (const char c : word)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

std::string Quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// A decimal number from low to high; anything else (a sign, a fraction, trailing letters) is
// refused, so a typo never turns into a surprising value.
bool Number(std::string_view word, uint64_t low, uint64_t high, uint64_t& value) {
  // Nineteen digits at most: 9999999999999999999 still fits in 64 bits, so the conversion cannot
  // overflow. Leading zeros count towards the nineteen.
  if (word.empty() || word.size() > 19) return false;
  // Reading stops at the first character that is no digit, so for 12x or 3.5 end falls short of
  // the word's end and the number is refused.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && value >= low && value <= high;
}

// Holds what one line leaves for the next: whether a step line was seen, and the waits not yet
// given to a step. It writes into the caller's Script, which must outlive it.
class Parser {
 public:
  explicit Parser(Script& script) : script_(script) {}

  std::optional<ScriptError> Line(int number, std::string_view text) {
    line_ = number;
    // The digest stands in a comment, so it is looked for before comments are cut off. One that is
    // not a single well-formed hash is ignored like other comments, and after the first step line
    // none is taken.
    if (!seenStep_ && text.substr(0, kGameDirectoryComment.size()) == kGameDirectoryComment) {
      const std::vector<std::string_view> words = Words(text.substr(kGameDirectoryComment.size()));
      if (words.size() == 1 && IsHash(words[0]))
        script_.GameDirectoryHash = CheckStep(StepKind::ExpectScreen, "", words[0]).Hash;
    }
    // A # starts a comment even inside a word, so no file name can hold one: shot a#b.png asks for
    // the file a.
    if (const size_t hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
    const std::vector<std::string_view> words = Words(text);
    if (words.empty()) return std::nullopt;
    const std::string_view command = words[0];
    const std::vector<std::string_view> args(words.begin() + 1, words.end());

    if (command == "nomouse" || command == "heap" || command == "noflush" || command == "writedelay" ||
        command == "spacing") {
      // Settings may follow one another in any order, but not a step line, and a wait counts as
      // one.
      if (seenStep_) return Error(command, "must come before any other line");
      if (command == "nomouse" || command == "noflush") {
        if (!args.empty()) return Error(command, "takes no arguments");
        (command == "nomouse" ? script_.NoMouse : script_.NoFlush) = true;
        return std::nullopt;
      }
      if (command == "writedelay") {
        uint64_t micros = 0;
        if (args.size() != 1 || !Number(args[0], 0, kMaxWriteDelayMicros, micros))
          return Error(command,
                       "needs one number of microseconds from 0 to " + std::to_string(kMaxWriteDelayMicros));
        script_.WriteDelayMicros = static_cast<uint32_t>(micros);
        return std::nullopt;
      }
      if (command == "spacing") {
        uint64_t polls = 0;
        if (args.size() != 1 || !Number(args[0], 0, kMaxSpacingPolls, polls))
          return Error(command, "needs one number of polls from 0 to " + std::to_string(kMaxSpacingPolls));
        script_.SpacingPolls = polls;
        return std::nullopt;
      }
      uint64_t bytes = 0;
      if (args.size() != 1) return Error(command, "needs one number of bytes");
      if (!Number(args[0], 1, kMaxHeapBytes, bytes))
        return Error(command, "needs a number of bytes from 1 to " + std::to_string(kMaxHeapBytes) +
                                  ", not " + Quoted(args[0]));
      script_.HeapBytes = static_cast<uint32_t>(bytes);
      return std::nullopt;
    }
    seenStep_ = true;

    if (command == "key") {
      if (args.empty()) return Error(command, "needs at least one key name");
      for (std::string_view name : args) {
        pc::PcKey key;
        if (auto e = KeyName(name, key)) return e;
        Add(KeyStep(StepKind::KeyDown, key));
        Add(KeyStep(StepKind::KeyUp, key));
      }
      return std::nullopt;
    }
    if (command == "down" || command == "up") {
      if (args.size() != 1) return Error(command, "needs one key name");
      pc::PcKey key;
      if (auto e = KeyName(args[0], key)) return e;
      Add(KeyStep(command == "down" ? StepKind::KeyDown : StepKind::KeyUp, key));
      return std::nullopt;
    }
    if (command == "move" || command == "click") {
      int16_t x = 0, y = 0;
      if (auto e = Position(command, args, x, y)) return e;
      Add(MoveStep(x, y));
      if (command == "click") {
        Add(ButtonStep(StepKind::Press, kLeftButton));
        Add(ButtonStep(StepKind::Release, kLeftButton));
      }
      return std::nullopt;
    }
    if (command == "press" || command == "release") {
      if (args.size() > 1) return Error(command, "takes at most one button: left, right or middle");
      uint16_t button = kLeftButton;
      if (!args.empty()) {
        if (args[0] == "left")
          button = kLeftButton;
        else if (args[0] == "right")
          button = kRightButton;
        else if (args[0] == "middle")
          button = kMiddleButton;
        else
          return Error(command, "knows the buttons left, right and middle, not " + Quoted(args[0]));
      }
      Add(ButtonStep(command == "press" ? StepKind::Press : StepKind::Release, button));
      return std::nullopt;
    }
    if (command == "wait") {
      uint64_t polls = 0;
      if (args.size() != 1 || !Number(args[0], 0, kMaxWaitPolls, polls))
        return Error(command, "needs one number of polls from 0 to " + std::to_string(kMaxWaitPolls));
      // Waits add up until a step takes them: wait 3 and wait 4 make 7 for the next step.
      pendingWait_ += polls;
      return std::nullopt;
    }
    if (command == "shot") {
      if (args.size() != 1) return Error(command, "needs one file name (without spaces)");
      Add(ShotStep(args[0]));
      return std::nullopt;
    }
    if (command == "end") {
      if (!args.empty()) return Error(command, "takes no arguments");
      Step step;
      step.Kind = StepKind::End;
      Add(step);
      return std::nullopt;
    }
    if (command == "stop") {
      Step step;
      step.Kind = StepKind::Stop;
      if (args.size() > 1) return Error(command, "takes at most one way: interrupt, terminate or hangup");
      if (!args.empty()) {
        if (args[0] == "interrupt")
          step.Stop = StopKind::Interrupt;
        else if (args[0] == "terminate")
          step.Stop = StopKind::Terminate;
        else if (args[0] == "hangup")
          step.Stop = StopKind::HangUp;
        else
          return Error(command, "knows the ways interrupt, terminate and hangup, not " + Quoted(args[0]));
      }
      Add(step);
      return std::nullopt;
    }
    if (command == "expect-screen") {
      if (args.size() != 1 || !IsHash(args[0]))
        return Error(command, "needs one SHA-256 of 64 hexadecimal digits");
      Add(CheckStep(StepKind::ExpectScreen, "", args[0]));
      return std::nullopt;
    }
    if (command == "expect-file") {
      if (args.size() != 2 || !IsHash(args[1]))
        return Error(command, "needs a file name (without spaces) and its SHA-256 of 64 hexadecimal digits");
      Add(CheckStep(StepKind::ExpectFile, args[0], args[1]));
      return std::nullopt;
    }
    return ScriptError{line_, "unknown command " + Quoted(command)};
  }

  // Waits after the last step belong to no step, so they are kept apart here.
  void Finish() { script_.TrailingWaitPolls = pendingWait_; }

 private:
  ScriptError Error(std::string_view command, const std::string& message) const {
    return {line_, std::string(command) + " " + message};
  }

  std::optional<ScriptError> KeyName(std::string_view name, pc::PcKey& key) const {
    key = pc::KeyByName(name);
    // A make code of 0 is taken as the answer for a name that is no key.
    if (key.make == 0) return ScriptError{line_, "unknown key " + Quoted(name)};
    return std::nullopt;
  }

  std::optional<ScriptError> Position(std::string_view command, const std::vector<std::string_view>& args,
                                      int16_t& x, int16_t& y) const {
    uint64_t px = 0, py = 0;
    if (args.size() != 2 || !Number(args[0], 0, 319, px) || !Number(args[1], 0, 199, py))
      return Error(command, "needs a screen position X Y, x from 0 to 319 and y from 0 to 199");
    x = static_cast<int16_t>(px);
    y = static_cast<int16_t>(py);
    return std::nullopt;
  }

  // Steps join the script here, each getting its line number and taking the waits so far. After
  // wait 5, a click gives its move the 5 polls and its press and release 0.
  void Add(Step step) {
    step.Line = line_;
    step.WaitPolls = pendingWait_;
    pendingWait_ = 0;
    script_.Steps.push_back(std::move(step));
  }

  Script& script_;
  int line_ = 0;
  bool seenStep_ = false;
  uint64_t pendingWait_ = 0;
};

}  // namespace

// Starts from an empty script; after a bad line it answers false, and script holds whatever was
// read up to there.
bool ParseScript(std::string_view text, Script& script, ScriptError& error) {
  script = {};
  Parser parser(script);
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A line end that closes the text leaves nothing over, so it does not count as one more empty
    // line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto bad = parser.Line(number, line)) {
      error = *bad;
      return false;
    }
  }
  parser.Finish();
  return true;
}

bool StreamLines::Next(std::string& line) {
  if (!std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool FileLines::Next(std::string& line) {
  // As getline: a last line with no line end still counts; the end of the file alone does not.
  line.clear();
  // An int, so that EOF stays apart from a byte of FFh.
  int c = 0;
  while ((c = std::getc(file_)) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && line.empty()) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool CheckScript(std::istream& in, Script& header, ScriptError& error) {
  StreamLines lines(in);
  return CheckScript(lines, header, error);
}

// Uses the same parser as playing does, so a line refused there is refused here first. It leaves
// lines at their end, and a caller that will play the same source must rewind it.
bool CheckScript(LineSource& lines, Script& header, ScriptError& error) {
  header = {};
  Parser parser(header);
  std::string line;
  for (int number = 1; lines.Next(line); ++number) {
    if (auto bad = parser.Line(number, line)) {
      error = *bad;
      return false;
    }
    // The steps were wanted only for their errors; dropping them keeps memory to one line's worth,
    // however long the script is.
    header.Steps.clear();
  }
  parser.Finish();
  return true;
}

bool HeldSteps::Next(Step& step) {
  if (next_ >= script_.Steps.size()) return false;
  step = script_.Steps[next_++];
  return true;
}

struct StreamedSteps::Reading {
  // parser keeps a reference to the script beside it, so a Reading must stay where it was made;
  // StreamedSteps holds it by pointer.
  explicit Reading(std::unique_ptr<LineSource> from) : lines(std::move(from)), parser(script) {}
  std::unique_ptr<LineSource> lines;
  Script script;  // only the steps of the line being played
  Parser parser;
  std::deque<Step> ready;
  std::string line;
  int number = 0;
  bool over = false;
};

StreamedSteps::StreamedSteps(std::unique_ptr<LineSource> lines)
    : reading_(std::make_unique<Reading>(std::move(lines))) {}
StreamedSteps::StreamedSteps(std::istream& in) : StreamedSteps(std::make_unique<StreamLines>(in)) {}
// Defined here, where Reading is complete, as unique_ptr needs to delete it.
StreamedSteps::~StreamedSteps() = default;

bool StreamedSteps::Next(Step& step) {
  Reading& r = *reading_;
  // Comments, settings and waits give no steps, so reading goes on until a line gives one or the
  // lines end.
  while (r.ready.empty() && !r.over) {
    // A line that fails now was changed since it was checked; it ends the steps there.
    if (!r.lines->Next(r.line) || r.parser.Line(++r.number, r.line)) {
      r.over = true;
      // Waits since the last step become the trailing wait. Steps the failing line had already
      // added are not passed on.
      r.parser.Finish();
      break;
    }
    // One line can give several steps: key with two names gives four, handed out one a call.
    for (Step& s : r.script.Steps) r.ready.push_back(std::move(s));
    r.script.Steps.clear();
  }
  if (r.ready.empty()) return false;
  step = std::move(r.ready.front());
  r.ready.pop_front();
  return true;
}

// Finish sets this when Next first answers false; before that it does not count the waits at the
// end.
uint64_t StreamedSteps::TrailingWaitPolls() const { return reading_->script.TrailingWaitPolls; }

}  // namespace headless
