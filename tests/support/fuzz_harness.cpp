#include "tests/support/fuzz_harness.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/briefing.h"
#include "frontend/program_entry.h"
#include "graphics/font.h"
#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "hosts/common/script.h"
#include "input/mouse_driver.h"
#include "platform/host.h"
#include "platform/keyboard_hardware.h"
#include "platform/machine.h"
#include "tests/support/temp_dir.h"
#include "toolkit/interface_colours.h"
#include "toolkit/window_stack.h"

namespace fuzz {

namespace {

// One scratch directory per process for the files the inputs become; gone at exit.
const std::filesystem::path& Scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path made = MakeTempDir("vortellan-fuzz");
    static const std::filesystem::path forRemoval = made;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(forRemoval, ignored);
    });
    return made;
  }();
  return dir;
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  std::ofstream out(Scratch() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A page standing alone in the host's heap, so that AddressSanitizer reports a write one byte
// before or after it; it starts with a pattern in which every byte tells where it is.
struct GuardedPage {
  std::unique_ptr<uint8_t[]> bytes{new uint8_t[kPageBytes]};
  GuardedPage() {
    static const std::vector<uint8_t> pattern = [] {
      std::vector<uint8_t> p(kPageBytes);
      for (int i = 0; i < kPageBytes; ++i) p[i] = static_cast<uint8_t>(i * 7 + i / kScreenWidth);
      return p;
    }();
    std::memcpy(bytes.get(), pattern.data(), kPageBytes);
  }
  uint8_t* data() { return bytes.get(); }
};

std::string Describe(const char* what, int at, int got, int want) {
  return std::string(what) + " at " + std::to_string(at) + ": " + std::to_string(got) + ", expected " +
         std::to_string(want);
}

// Compares two pages and names the first difference.
std::string SamePage(const uint8_t* got, const uint8_t* want, const char* what) {
  if (std::memcmp(got, want, kPageBytes) == 0) return {};
  for (int i = 0; i < kPageBytes; ++i)
    if (got[i] != want[i]) return Describe(what, i, got[i], want[i]);
  return {};
}

// The machine's state after a run that ends: nothing may stay open or allocated by the piece.
std::string Leftovers(const pc::Machine& m, size_t blocksBefore) {
  if (m.files.OpenCount() != 0) return std::to_string(m.files.OpenCount()) + " file(s) left open";
  if (m.heap.LiveBlocks().size() != blocksBefore)
    return std::to_string(m.heap.LiveBlocks().size()) + " heap block(s) live, expected " +
           std::to_string(blocksBefore);
  return {};
}

// ---- Pictures -------------------------------------------------------------------------------

// What LoadPcx must do with a file of these bytes, straight from the format's rules: the version
// byte, then every byte from 128 up to the palette marker 769 bytes before the end decoded as
// one stream into the page (what would land beyond its 64,000 bytes is dropped), then the marker
// and the palette. Too short for a header and the palette, down to no byte at all: refused,
// nothing decoded.
struct PcxExpectation {
  int16_t result = 0;
  std::vector<uint8_t> page;
  std::array<uint8_t, kPaletteBytes> palette{};
};

PcxExpectation ExpectedPcx(const uint8_t* data, size_t size, const uint8_t* page, const uint8_t* palette) {
  PcxExpectation e;
  e.page.assign(page, page + kPageBytes);
  std::copy(palette, palette + kPaletteBytes, e.palette.begin());
  const int64_t dataEnd = static_cast<int64_t>(size) - 769;
  if (dataEnd < 128 || data[1] < 5) {
    e.result = 2;
    return e;
  }
  size_t out = 0;
  int run = 0;
  for (int64_t i = 128; i < dataEnd; ++i) {
    const uint8_t b = data[i];
    if (run > 0) {
      for (int k = 0; k < run && out < e.page.size(); ++k) e.page[out++] = b;
      run = 0;
    } else if (b < 0xC0) {
      if (out < e.page.size()) e.page[out++] = b;
    } else {
      run = b - 0xC0;
    }
  }
  if (data[dataEnd] != 12) {
    e.result = 2;
    return e;
  }
  for (int i = 0; i < kPaletteBytes; ++i) e.palette[i] = static_cast<uint8_t>(data[dataEnd + 1 + i] >> 2);
  e.result = 0;
  return e;
}

// ---- Briefings ------------------------------------------------------------------------------

// Presses Esc once the briefing page waits for input (the driver's cursor is shown again only
// after the text has been printed), and stops a page that never returns.
class EscHost : public pc::Host {
 public:
  void Poll(pc::Machine& m) override {
    if (m.ended) return;
    ++polls;
    if (polls > kGiveUp) {
      stuck = true;
      pc::Halt(kStuckStatus);
    }
    if (!armed || pressedAt) return;
    if (m.mouse.CursorShown()) {
      pc::KeyEvent(m, pc::KeyByName("esc"), true);
      pc::KeyEvent(m, pc::KeyByName("esc"), false);
      pressedAt = polls;
    }
  }
  static constexpr int kStuckStatus = 999;
  static constexpr uint64_t kGiveUp = 100000;
  bool armed = false;
  bool stuck = false;
  uint64_t polls = 0;
  uint64_t pressedAt = 0;
};

// The lines of a DOS text file as the runtime's ReadLn gives them: CR ends a line and swallows an
// LF right after it, a lone LF is a character, Ctrl-Z ends the text, a line over 255 characters
// is cut and the rest of it skipped.
std::vector<std::string> ExpectedLines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  size_t i = 0;
  auto atEnd = [&] { return i >= size || data[i] == 26; };
  while (!atEnd()) {
    std::string line;
    while (!atEnd() && data[i] != 13) {
      if (line.size() < 255) line.push_back(static_cast<char>(data[i]));
      ++i;
    }
    if (!atEnd() && data[i] == 13) {
      ++i;
      if (i < size && data[i] == 10) ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

// ---- Text -----------------------------------------------------------------------------------

void ReferenceText(uint8_t* page, int16_t x, int16_t y, uint8_t colour, const CountedString& s,
                   int16_t& penX) {
  if (s.Empty()) return;
  int16_t width = 0;
  for (int i = 0; i < s.Length; ++i) width = static_cast<int16_t>(width + CharWidth[s.Code(i)] + 1);
  if (x < 0) x = static_cast<int16_t>(160 - (width >> 1));
  for (int i = 0; i < s.Length; ++i) {
    const uint8_t c = s.Code(i);
    if (c != 0 && GlyphMap[c] != 0) {
      for (int r = 0; r <= 14; ++r) {
        const int line = y + (r > TopTrim ? r - TopTrim : 0);
        for (int k = 0; k < 16; ++k) {
          const int px = x - LeftTrim + k;
          if ((GlyphRows[c][r] & (0x8000u >> k)) && px >= 0 && px < kScreenWidth && line >= 0 &&
              line < kScreenHeight)
            page[line * kScreenWidth + px] = colour;
        }
      }
    }
    x = static_cast<int16_t>(x + CharWidth[c] + 1);
  }
  penX = x;
}

// ---- Scripts --------------------------------------------------------------------------------

const char* const kKeyNames[] = {
    "a",          "b",         "c",         "d",          "e",        "f",       "g",        "h",
    "i",          "j",         "k",         "l",          "m",        "n",       "o",        "p",
    "q",          "r",         "s",         "t",          "u",        "v",       "w",        "x",
    "y",          "z",         "0",         "1",          "2",        "3",       "4",        "5",
    "6",          "7",         "8",         "9",          "esc",      "enter",   "space",    "tab",
    "backspace",  "up",        "down",      "left",       "right",    "home",    "end",      "pgup",
    "pgdn",       "ins",       "del",       "f1",         "f2",       "f3",      "f4",       "f5",
    "f6",         "f7",        "f8",        "f9",         "f10",      "kp0",     "kp1",      "kp2",
    "kp3",        "kp4",       "kp5",       "kp6",        "kp7",      "kp8",     "kp9",      "kpplus",
    "kpminus",    "kpenter",   "lshift",    "rshift",     "ctrl",     "alt",     "minus",    "equals",
    "comma",      "period",    "slash",     "semicolon",  "f11",      "f12",     "lbracket", "rbracket",
    "quote",      "backquote", "backslash", "kpmultiply", "kpperiod", "kpslash", "capslock", "numlock",
    "scrolllock", "rctrl",     "ralt"};

std::optional<std::string> NameOfKey(pc::PcKey key) {
  for (const char* name : kKeyNames)
    if (pc::KeyByName(name) == key) return name;
  return std::nullopt;
}

// The script written out again in the plainest form, one step a line.
std::optional<std::string> Canonical(const headless::Script& script) {
  std::string out;
  if (script.NoMouse) out += "nomouse\n";
  if (script.HeapBytes) out += "heap " + std::to_string(*script.HeapBytes) + "\n";
  for (const headless::Step& step : script.Steps) {
    if (step.WaitPolls) out += "wait " + std::to_string(step.WaitPolls) + "\n";
    switch (step.Kind) {
      case headless::StepKind::KeyDown:
      case headless::StepKind::KeyUp: {
        const auto name = NameOfKey(step.Key);
        if (!name) return std::nullopt;
        out += (step.Kind == headless::StepKind::KeyDown ? "down " : "up ") + *name + "\n";
        break;
      }
      case headless::StepKind::Move:
        out += "move " + std::to_string(step.X) + " " + std::to_string(step.Y) + "\n";
        break;
      case headless::StepKind::Press:
      case headless::StepKind::Release: {
        const char* which = step.Button == headless::kLeftButton     ? "left"
                            : step.Button == headless::kRightButton  ? "right"
                            : step.Button == headless::kMiddleButton ? "middle"
                                                                     : nullptr;
        if (!which) return std::nullopt;
        out += std::string(step.Kind == headless::StepKind::Press ? "press " : "release ") + which + "\n";
        break;
      }
      case headless::StepKind::Shot:
        out += "shot " + step.File + "\n";
        break;
      case headless::StepKind::ExpectScreen:
        out += "expect-screen " + step.Hash + "\n";
        break;
      case headless::StepKind::ExpectFile:
        out += "expect-file " + step.File + " " + step.Hash + "\n";
        break;
      case headless::StepKind::Stop:
      case headless::StepKind::End:
        return std::nullopt;
    }
  }
  if (script.TrailingWaitPolls) out += "wait " + std::to_string(script.TrailingWaitPolls) + "\n";
  return out;
}

bool SameSteps(const headless::Script& a, const headless::Script& b) {
  if (a.NoMouse != b.NoMouse || a.HeapBytes != b.HeapBytes || a.TrailingWaitPolls != b.TrailingWaitPolls ||
      a.Steps.size() != b.Steps.size())
    return false;
  for (size_t i = 0; i < a.Steps.size(); ++i) {
    const headless::Step &s = a.Steps[i], &t = b.Steps[i];
    if (s.Kind != t.Kind || !(s.Key == t.Key) || s.X != t.X || s.Y != t.Y || s.Button != t.Button ||
        s.File != t.File || s.WaitPolls != t.WaitPolls)
      return false;
  }
  return true;
}

int LineCount(std::string_view text) {
  int lines = 0;
  while (!text.empty()) {
    ++lines;
    const size_t end = text.find('\n');
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// The first count lines of the text, each with its line end.
std::string_view FirstLines(std::string_view text, int count) {
  size_t at = 0;
  for (int i = 0; i < count && at < text.size(); ++i) {
    const size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return text.substr(0, at);
}

}  // namespace

namespace {

// One load of the file with one decoding path, on a machine of its own.
std::string PcxInputWith(PcxDecodePath path, const uint8_t* data, size_t size) {
  pc::MachineOptions options;
  options.heapBytes = 40 * 1024;  // room for the read buffer and nothing else
  options.directory = Scratch();
  pc::Machine m(options);
  pc::MachineScope scope(m);
  ResetScreenPagesState();
  ResetPcxLoaderState();
  ChunkDecoder = PcxDecoderFor(path);
  GuardedPage page;
  ActivePage.Number = 2;
  ActivePage.Address = page.data();
  for (int i = 0; i < kPaletteBytes; ++i) PicturePalette[i] = static_cast<uint8_t>(i * 5 + 3);
  const PcxExpectation want = ExpectedPcx(data, size, page.data(), PicturePalette);

  int16_t result = -1;
  std::optional<int> ended;
  try {
    result = LoadPcx("picture.pcx");
  } catch (const pc::ProgramEnd& end) {
    ended = end.exitCode;
  }
  ActivePage = {};

  if (ended) return "run-time error " + std::to_string(*ended) + ": " + m.errorOutput;
  if (result != want.result)
    return "result " + std::to_string(result) + ", expected " + std::to_string(want.result);
  if (auto d = SamePage(page.data(), want.page.data(), "pixel"); !d.empty()) return d;
  for (int i = 0; i < kPaletteBytes; ++i)
    if (PicturePalette[i] != want.palette[i])
      return Describe("palette byte", i, PicturePalette[i], want.palette[i]);
  if (ReadBuffer != nullptr) return "the read buffer is still held";
  return Leftovers(m, 0);
}

}  // namespace

// Every decoding path this processor runs must give the format's result.
std::string PcxInput(const uint8_t* data, size_t size) {
  WriteFile("picture.pcx", data, size);
  for (const PcxDecodePath path : kPcxDecodePaths) {
    if (!PcxDecodePathRuns(path)) continue;
    if (std::string fault = PcxInputWith(path, data, size); !fault.empty())
      return std::string(PcxDecodePathName(path)) + " path: " + fault;
  }
  return {};
}

std::string BriefingInput(const uint8_t* data, size_t size) {
  WriteFile("briefing.txt", data, size);
  pc::MachineOptions options;
  options.directory = Scratch();
  pc::Machine m(options);
  EscHost host;
  m.host = &host;
  pc::MachineScope scope(m);
  GuardedPage page;
  std::vector<uint8_t> before;
  size_t blocksBefore = 0;
  std::optional<int> ended;
  try {
    ZeroProgramData();
    InitModules();
    StartGraphics(2);
    // The visible page becomes a guarded one: the page drawn on and saved by the window.
    PageTable[1] = page.data();
    SelectPage(1);
    LoadTargetScheme();
    MatchInterfaceColours();
    if (DetectMouse() != 0) SetMouseXDivisor();
    before.assign(page.data(), page.data() + kPageBytes);
    blocksBefore = m.heap.LiveBlocks().size();
    host.armed = true;
    ShowBriefing("briefing.txt", "1");
  } catch (const pc::ProgramEnd& end) {
    ended = end.exitCode;
  }
  if (host.stuck) return "the briefing page never came back after Esc";
  if (ended) return "the program ended with " + std::to_string(*ended) + ": " + m.errorOutput;
  if (!host.pressedAt) return "the briefing page returned without waiting for input";
  if (WindowStack.Head != nullptr) return "a window is still open";
  if (auto d = SamePage(page.data(), before.data(), "restored pixel"); !d.empty()) return d;
  if (auto d = Leftovers(m, blocksBefore); !d.empty()) return d;

  // The same file through the runtime's line reader, to its very end.
  const std::vector<std::string> want = ExpectedLines(data, size);
  pc::TextFile f;
  pc::Reset(f, "briefing.txt");
  if (pc::IOResult() != 0) return "the briefing cannot be opened a second time";
  size_t count = 0;
  CountedString line;
  while (!pc::Eof(f)) {
    pc::ReadLn(f, line);
    if (count >= want.size()) return "more lines than the file holds: " + std::to_string(count + 1);
    if (line.View() != want[count])
      return "line " + std::to_string(count) + " reads " + std::to_string(line.Length) +
             " characters, expected " + std::to_string(want[count].size());
    ++count;
  }
  pc::Close(f);
  if (pc::IOResult() != 0) return "an I/O error while reading the briefing";
  if (count != want.size())
    return std::to_string(count) + " lines read, expected " + std::to_string(want.size());
  PageTable[1] = nullptr;
  ActivePage = {};
  return {};
}

std::string DrawTextInput(const uint8_t* data, size_t size) {
  if (size < 5) return {};
  static const bool fontLoaded = [] {
    ResetFontState();
    InitFont();
    return true;
  }();
  (void)fontLoaded;
  const auto x = static_cast<int16_t>(data[0] | data[1] << 8);
  const auto y = static_cast<int16_t>(data[2] | data[3] << 8);
  const uint8_t colour = data[4];
  const CountedString s(std::string_view(reinterpret_cast<const char*>(data + 5), size - 5));

  GuardedPage page;
  std::vector<uint8_t> want(page.data(), page.data() + kPageBytes);
  const int16_t startPen = static_cast<int16_t>(x ^ 0x5A5A);
  int16_t wantPen = startPen;
  ReferenceText(want.data(), x, y, colour, s, wantPen);

  ActivePage.Number = 1;
  ActivePage.Address = page.data();
  PenX = startPen;
  DrawText(x, y, colour, s);
  ActivePage = {};
  if (auto d = SamePage(page.data(), want.data(), "pixel"); !d.empty()) return d;
  if (PenX != wantPen) return "PenX " + std::to_string(PenX) + ", expected " + std::to_string(wantPen);
  return {};
}

std::string ScriptInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  headless::Script script;
  headless::ScriptError error;
  if (!headless::ParseScript(text, script, error)) {
    const int lines = LineCount(text);
    if (error.Line < 1 || error.Line > lines)
      return "error on line " + std::to_string(error.Line) + " of " + std::to_string(lines);
    if (error.Message.empty()) return "an error without a message";
    // It must be the first bad line: everything before it reads.
    headless::Script prefix;
    headless::ScriptError earlier;
    if (!headless::ParseScript(FirstLines(text, error.Line - 1), prefix, earlier))
      return "line " + std::to_string(error.Line) + " was named, but line " + std::to_string(earlier.Line) +
             " is bad already";
    return {};
  }
  if (script.HeapBytes && (*script.HeapBytes < 1 || *script.HeapBytes > headless::kMaxHeapBytes))
    return "heap of " + std::to_string(*script.HeapBytes) + " bytes";
  const int lines = LineCount(text);
  int lastLine = 0;
  for (const headless::Step& step : script.Steps) {
    if (step.Line < lastLine || step.Line < 1 || step.Line > lines)
      return "a step on line " + std::to_string(step.Line);
    lastLine = step.Line;
    if (step.Kind == headless::StepKind::Move && (step.X < 0 || step.X > 319 || step.Y < 0 || step.Y > 199))
      return "a move to " + std::to_string(step.X) + "," + std::to_string(step.Y);
    if ((step.Kind == headless::StepKind::KeyDown || step.Kind == headless::StepKind::KeyUp) &&
        step.Key.make == 0)
      return "a step with no key";
    if (step.Kind == headless::StepKind::Shot &&
        (step.File.empty() || step.File.find_first_of(" \t\n#") != std::string::npos))
      return "a shot to '" + step.File + "'";
    // A CR inside a word is kept, but one that would end a written line is taken for its line
    // end: such a name has no plain form to compare with.
    if (step.Kind == headless::StepKind::Shot && step.File.back() == '\r') return {};
  }
  // Written out plainly and read again, the script must mean the same.
  const auto canonical = Canonical(script);
  if (!canonical) return "a step that no script line can write";
  headless::Script again;
  headless::ScriptError e;
  if (!headless::ParseScript(*canonical, again, e))
    return "the plain form fails on line " + std::to_string(e.Line) + ": " + e.Message;
  if (!SameSteps(script, again)) return "the plain form reads differently";
  return {};
}

}  // namespace fuzz
