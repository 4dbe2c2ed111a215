// The scripted host: its language, the pacing of steps at the program's polls, shots and exit
// statuses, with small programs of the tests' own.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/script.h"
#include "hosts/headless/scripted_host.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/support/machine_fixture.h"

namespace {

using headless::ParseScript;
using headless::Script;
using headless::ScriptError;
using headless::StepKind;

// EXPECT_TRUE is used because gtest's ASSERT macros need a function that returns void. After a
// failed parse the caller goes on with whatever the script then holds, so one bad text can bring
// further failures in the same test.
Script Parse(const std::string& text) {
  Script script;
  ScriptError error;
  EXPECT_TRUE(ParseScript(text, script, error)) << error.Message;
  return script;
}

// ---- The language -----------------------------------------------------------------------------

TEST(ScriptTest, EveryLineKind) {
  const Script s = Parse(
      "# a whole-line comment\n"
      "nomouse\n"
      "heap 300000\n"
      "\n"
      "key a up   # a comment after a step\n"
      "down lshift\r\n"
      "up lshift\n"
      "move 10 20\n"
      "press\n"
      "press right\n"
      "release middle\n"
      "click 319 199\n"
      "wait 5\n"
      "  wait\t7\n"
      "shot out.png\n"
      "wait 3\n");
  EXPECT_TRUE(s.NoMouse);
  ASSERT_TRUE(s.HeapBytes);
  EXPECT_EQ(*s.HeapBytes, 300000u);
  // Fields that a step kind does not use are zero or null here. The loop below compares the key,
  // the position and the button only for the kinds that have them, but the kind, the wait and the
  // line for each step.
  struct Want {
    StepKind kind;
    const char* key;
    int x, y;
    uint16_t button;
    uint64_t wait;
    int line;
  } want[] = {
      {StepKind::KeyDown, "a", 0, 0, 0, 0, 5},       {StepKind::KeyUp, "a", 0, 0, 0, 0, 5},
      {StepKind::KeyDown, "up", 0, 0, 0, 0, 5},      {StepKind::KeyUp, "up", 0, 0, 0, 0, 5},
      {StepKind::KeyDown, "lshift", 0, 0, 0, 0, 6},  {StepKind::KeyUp, "lshift", 0, 0, 0, 0, 7},
      {StepKind::Move, nullptr, 10, 20, 0, 0, 8},    {StepKind::Press, nullptr, 0, 0, 1, 0, 9},
      {StepKind::Press, nullptr, 0, 0, 2, 0, 10},    {StepKind::Release, nullptr, 0, 0, 4, 0, 11},
      {StepKind::Move, nullptr, 319, 199, 0, 0, 12}, {StepKind::Press, nullptr, 0, 0, 1, 0, 12},
      {StepKind::Release, nullptr, 0, 0, 1, 0, 12},  {StepKind::Shot, nullptr, 0, 0, 0, 12, 15},
  };
  // This must be an ASSERT, as the loop below indexes both lists by the same number.
  ASSERT_EQ(s.Steps.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const auto& step = s.Steps[i];
    const auto& w = want[i];
    EXPECT_EQ(step.Kind, w.kind) << i;
    if (w.key) {
      EXPECT_EQ(step.Key, pc::KeyByName(w.key)) << i;
    }
    if (w.kind == StepKind::Move) {
      EXPECT_EQ(step.X, w.x) << i;
      EXPECT_EQ(step.Y, w.y) << i;
    }
    if (w.kind == StepKind::Press || w.kind == StepKind::Release) {
      EXPECT_EQ(step.Button, w.button) << i;
    }
    EXPECT_EQ(step.WaitPolls, w.wait) << i;
    EXPECT_EQ(step.Line, w.line) << i;
  }
  EXPECT_EQ(s.Steps.back().File, "out.png");
  EXPECT_EQ(s.TrailingWaitPolls, 3u);
}

TEST(ScriptTest, EmptyScriptIsGood) {
  const Script s = Parse("");
  EXPECT_TRUE(s.Steps.empty());
  EXPECT_FALSE(s.NoMouse);
  EXPECT_FALSE(s.HeapBytes);
  EXPECT_EQ(s.TrailingWaitPolls, 0u);
}

TEST(ScriptTest, BadLinesAreNamedByNumber) {
  struct Case {
    const char* text;
    int line;
    const char* message;  // a part of it
  } cases[] = {
      {"jump\n", 1, "unknown command 'jump'"},
      {"key a\nkey hyper\n", 2, "unknown key 'hyper'"},
      {"key\n", 1, "key needs at least one key name"},
      {"down a b\n", 1, "down needs one key name"},
      {"up\n", 1, "up needs one key name"},
      {"# fine\n\nmove 320 0\n", 3, "move needs a screen position"},
      {"move 0 200\n", 1, "move needs a screen position"},
      {"move -1 0\n", 1, "move needs a screen position"},
      {"move 10\n", 1, "move needs a screen position"},
      {"click 1 2 3\n", 1, "click needs a screen position"},
      {"click 1x 2\n", 1, "click needs a screen position"},
      {"press sideways\n", 1, "press knows the buttons left, right and middle, not 'sideways'"},
      {"release left right\n", 1, "release takes at most one button"},
      {"wait\n", 1, "wait needs one number of polls"},
      {"wait -3\n", 1, "wait needs one number of polls"},
      {"wait 2000000000\n", 1, "wait needs one number of polls"},
      {"shot\n", 1, "shot needs one file name"},
      {"shot my shot.png\n", 1, "shot needs one file name"},
      {"key a\nnomouse\n", 2, "nomouse must come before any other line"},
      {"wait 1\nheap 1000\n", 2, "heap must come before any other line"},
      {"nomouse please\n", 1, "nomouse takes no arguments"},
      {"heap\n", 1, "heap needs one number of bytes"},
      {"heap 0\n", 1, "heap needs a number of bytes from 1 to 655360, not '0'"},
      {"heap 655361\n", 1, "heap needs a number of bytes from 1 to 655360"},
      {"heap lots\n", 1, "not 'lots'"},
      {"key a\nnoflush\n", 2, "noflush must come before any other line"},
      {"noflush now\n", 1, "noflush takes no arguments"},
      {"click 1 2\nwritedelay 10\n", 2, "writedelay must come before any other line"},
      {"writedelay\n", 1, "writedelay needs one number of microseconds from 0 to 1000000"},
      {"writedelay 1000001\n", 1, "writedelay needs one number of microseconds"},
      {"writedelay 5ms\n", 1, "writedelay needs one number of microseconds"},
      {"key a\r\nkey b\r\nKEY c\r\n", 3, "unknown command 'KEY'"},
  };
  for (const Case& c : cases) {
    Script script;
    ScriptError error;
    ASSERT_FALSE(ParseScript(c.text, script, error)) << c.text;
    EXPECT_EQ(error.Line, c.line) << c.text;
    EXPECT_NE(error.Message.find(c.message), std::string::npos) << c.text << " -> " << error.Message;
  }
}

TEST(ScriptTest, OptionsComeFromTheScript) {
  // Without option lines the script leaves the machine's defaults, so the heap size is compared
  // with a fresh MachineOptions and not with a number that would have to follow each change of the
  // default.
  const pc::MachineOptions plain = headless::OptionsFor(Parse("key a\n"));
  EXPECT_TRUE(plain.mouse);
  EXPECT_EQ(plain.heapBytes, pc::MachineOptions{}.heapBytes);
  EXPECT_TRUE(plain.disk.flush);
  EXPECT_EQ(plain.disk.writeStepDelayMicros, 0u);
  // The four option lines may follow one another in any order; what they may not follow is a step
  // or a wait, as the bad-line cases above show.
  const pc::MachineOptions custom =
      headless::OptionsFor(Parse("heap 4096\nnomouse\nnoflush\nwritedelay 5000\n"), "/tmp");
  EXPECT_FALSE(custom.mouse);
  EXPECT_EQ(custom.heapBytes, 4096u);
  EXPECT_EQ(custom.directory, "/tmp");
  EXPECT_FALSE(custom.disk.flush);
  EXPECT_EQ(custom.disk.writeStepDelayMicros, 5000u);
}

// ---- Running scripts ----------------------------------------------------------------------------

// What the small programs saw, and at which poll.
struct Seen {
  // The poll number is part of the comparison, so a right code at the wrong poll fails a test. The
  // two functions below let gtest compare whole vectors of these and print them readably.
  uint64_t poll;
  int value;
  bool operator==(const Seen&) const = default;
  friend void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{poll " << s.poll << ": " << s.value << "}";
  }
};
// The programs under test are plain function pointers and can carry no state of their own, so they
// leave their results in these globals. SetUp clears them before each test, but not between two
// runs within one test.
std::vector<Seen> seen;
bool exitProcRan = false;

uint64_t Polls() { return pc::CurrentMachine().polls; }

// Polls the keyboard service for ever, noting each code with the poll it arrived at.
void KeyLogger() {
  // The loop has no way out of its own: the run ends when the host stops the program at one of its
  // polls. The cast keeps codes above 127 from turning negative where char is signed.
  for (;;)
    if (pc::KeyPressed()) seen.push_back({Polls(), static_cast<uint8_t>(pc::ReadKey())});
}

// Reads the mouse for ever, noting every change of position or buttons.
void MouseLogger() {
  // Function 0 resets the driver and answers in AX: 0xFFFF when there is one. Without a driver AX
  // keeps the 0 put in here, which is what the nomouse test looks for.
  pc::MouseRegisters reset{0, 0, 0, 0};
  pc::Int33(reset);
  seen.push_back({Polls(), reset.AX});
  int last = -1;
  for (;;) {
    pc::MouseRegisters r{3, 0, 0, 0};
    pc::Int33(r);
    // Position and buttons are packed into one number: x from bit 16, y from bit 4, the buttons in
    // the lowest four bits. With x 200, y 50 and buttons 3 that is 13107200 + 800 + 3 = 13108003.
    // No state is negative, so the -1 in last makes sure that the first reading is noted.
    const int state = r.CX << 16 | r.DX << 4 | r.BX;
    if (state != last) seen.push_back({Polls(), state});
    last = state;
  }
}

void RecordExit() { exitProcRan = true; }

// Waits for a key and ends with the key's code as its exit code.
void EndsWithTheKey() {
  pc::ExitProc() = &RecordExit;
  while (!pc::KeyPressed()) {
  }
  pc::Halt(pc::ReadKey());
}

void EndsWithARunTimeError() { pc::RunError(pc::kFileNotFound, "main.pcx"); }
void ReturnsAtOnce() {}

// Ends at once, but its exit procedure polls on and on.
void PollingExitProc() {
  // These polls come after Halt has already set the exit code, when no script step is left to wait
  // for.
  for (int i = 0; i < 5000; ++i) (void)pc::KeyPressed();
}
void EndsWithAPollingExitProc() {
  pc::ExitProc() = &PollingExitProc;
  pc::Halt(0);
}

class HeadlessHostTest : public MachineTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, then the globals are cleared, so that nothing an earlier
    // test's program noted can satisfy this one.
    MachineTest::SetUp();
    seen.clear();
    exitProcRan = false;
  }
  int Run(const std::string& text, void (*entry)()) {
    script_ = Parse(text);
    // A test may call Run several times; emptying the text means that Diagnostics tells only of
    // the latest run.
    diagnostics_.str("");
    return headless::RunScript(script_, entry, diagnostics_, Dir());
  }
  std::string Diagnostics() const { return diagnostics_.str(); }

 private:
  Script script_;
  std::ostringstream diagnostics_;
};

TEST_F(HeadlessHostTest, EachPressAndReleaseComesEightPollsAfterTheStepBefore) {
  // down a, up a, down b, up b: at polls 8, 16, 24, 32; the codes appear at their down steps.
  EXPECT_EQ(Run("key a b\n", &KeyLogger), headless::kExitScriptEnded);
  EXPECT_EQ(seen, (std::vector<Seen>{{8, 'a'}, {24, 'b'}}));
}

TEST_F(HeadlessHostTest, WaitAddsPollsBeforeTheNextStep) {
  EXPECT_EQ(Run("wait 100\nkey a\nwait 5\nwait 2\nkey up\n", &KeyLogger), headless::kExitScriptEnded);
  // down a at 108, up a at 116, down up at 116 + 8 + 7; its scan code is there at the next poll.
  EXPECT_EQ(seen, (std::vector<Seen>{{108, 'a'}, {131, 0}, {132, 0x48}}));
}

TEST_F(HeadlessHostTest, HeldKeysGoDownAndUpAsWritten) {
  Run("down lshift\nkey a\nup lshift\nkey a\n", &KeyLogger);
  // Shift itself gives no code but changes the one that follows. The steps fall at polls 8 (shift
  // down), 16 (a down), 24 (a up), 32 (shift up) and 40 (a down), so the first a arrives as 'A'
  // and the second as 'a'.
  EXPECT_EQ(seen, (std::vector<Seen>{{16, 'A'}, {40, 'a'}}));
}

TEST_F(HeadlessHostTest, MouseStepsMoveInPixelsAndPressAndReleaseButtons) {
  EXPECT_EQ(Run("move 100 50\npress right\npress\nrelease right\nclick 319 199\n", &MouseLogger),
            headless::kExitScriptEnded);
  // This must pack its values just as MouseLogger does. The x it takes is in driver units, twice
  // the pixel: the script's 100 is 200 here and 319 is 638.
  auto state = [](int x, int y, int buttons) { return x << 16 | y << 4 | buttons; };
  const std::vector<Seen> want = {
      {1, 0xFFFF},               // the reset, at the program's first poll
      {2, state(320, 100, 0)},   // centred by the reset
      {8, state(200, 50, 0)},    // move: 640 driver units across the screen
      {16, state(200, 50, 2)},   // press right
      {24, state(200, 50, 3)},   // press left as well
      {32, state(200, 50, 1)},   // release right
      {40, state(638, 199, 1)},  // click: move,
      {48, state(638, 199, 1)},  //   press (left already held: no change seen),
      {56, state(638, 199, 0)},  //   release
  };
  std::vector<Seen> expected;
  // MouseLogger notes only changes, so a row equal to the one before it is dropped. Of the nine
  // rows above, the press at poll 48 goes, as the left button was already down, and eight are left
  // to compare.
  for (const Seen& s : want)
    if (expected.empty() || expected.back().value != s.value) expected.push_back(s);
  EXPECT_EQ(seen, expected);
}

TEST_F(HeadlessHostTest, NoMouseMeansNoDriver) {
  Run("nomouse\n", &MouseLogger);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].value, 0) << "the reset finds no driver";
}

TEST_F(HeadlessHostTest, HeapLineSizesTheProgramsHeap) {
  // A lambda must capture nothing to become a plain function pointer, hence the static. It is set
  // to zero on each entry so that a value from an earlier repetition cannot pass for this one's.
  static uint32_t heapSize;
  heapSize = 0;
  Run("heap 20000\n", [] { heapSize = pc::CurrentMachine().heap.Size(); });
  EXPECT_EQ(heapSize, 20000u);
}

TEST_F(HeadlessHostTest, ExitStatusIsTheProgramsOwn) {
  // The program ends at poll 8 with the key's code as its status, so neither the release due at
  // poll 16 nor the end of the script plays a part.
  EXPECT_EQ(Run("key a\n", &EndsWithTheKey), 'a');
  EXPECT_TRUE(exitProcRan);
  EXPECT_EQ(Run("", &ReturnsAtOnce), 0);
  // The error comes before the program polls at all, so none of the three keys is used. The status
  // is the error number, and the text must not speak of a stopped program, which would mean the
  // host had ended it.
  EXPECT_EQ(Run("key a b c\n", &EndsWithARunTimeError), pc::kFileNotFound);
  EXPECT_NE(Diagnostics().find("Runtime error 2"), std::string::npos) << Diagnostics();
  EXPECT_EQ(Diagnostics().find("stopped"), std::string::npos);
}

TEST_F(HeadlessHostTest, AProgramStillRunningAfterTheScriptIsStoppedThroughItsExitChain) {
  static uint64_t stoppedAt;
  stoppedAt = 0;
  EXPECT_EQ(Run("key b\nwait 50\n",
                [] {
                  // The exit procedure notes the poll count when it runs, which shows both that
                  // the stop goes through the exit chain and at which poll it came.
                  pc::ExitProc() = [] {
                    exitProcRan = true;
                    stoppedAt = Polls();
                  };
                  for (;;) (void)pc::KeyPressed();
                }),
            headless::kExitScriptEnded);
  EXPECT_TRUE(exitProcRan);
  // The last step at poll 16, its wait over at 66, then the bounded extra polls.
  EXPECT_EQ(stoppedAt, 66 + headless::kPollsAfterScript);
  EXPECT_NE(Diagnostics().find("the script has ended"), std::string::npos) << Diagnostics();
}

TEST_F(HeadlessHostTest, StepsAfterTheProgramEndedDoNothing) {
  const std::string shot = (Dir() / "late.png").string();
  // The program ends when x goes down at poll 8. The release and the shot would be due at polls 16
  // and 24, which never come, so no file may appear.
  EXPECT_EQ(Run("key x\nshot " + shot + "\n", &EndsWithTheKey), 'x');
  EXPECT_FALSE(std::filesystem::exists(shot));
}

TEST_F(HeadlessHostTest, PollsOfTheExitChainDoNotTurnANormalEndIntoAStop) {
  // The 5000 polls of the exit procedure must count neither as script time nor as a program that
  // will not end: the status stays the 0 given to Halt, and nothing is reported.
  EXPECT_EQ(Run("", &EndsWithAPollingExitProc), 0);
  EXPECT_EQ(Diagnostics(), "");
}

// ---- Shots --------------------------------------------------------------------------------------

// A PNG read back: width, height and RGB rows.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> Pixel(int x, int y) const {
    // Rows are packed without padding, three bytes to a pixel. Pixel (50, 60) of a picture 320
    // wide starts at (60 * 320 + 50) * 3 = 57750. Nothing checks the range, so x and y must lie
    // within the picture.
    const auto* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

bool ReadPng(const std::string& path, Picture& picture) {
  png_image image{};
  // libpng's simplified reader wants the version set, and the rest zero, before the first call.
  // The format must be chosen before PNG_IMAGE_SIZE is used, because the size depends on it. The
  // row stride of 0 in the last call asks for packed rows, which Pixel relies on.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

// Mode 13h with colour 1 (full red) everywhere, the driver's cursor shown where its reset put
// it, and then waiting for ever.
void RedScreenWithCursor() {
  // The mode is set first because setting it loads the default palette and clears the screen,
  // which would undo the colours and the fill. DAC components run from 0 to 63, so 63 is full
  // strength and reads back as 255 in the shot.
  pc::Int10SetMode(0x13);
  uint8_t red[3] = {63, 0, 0};
  pc::Int10SetDacBlock(1, 1, red);
  uint8_t white[3] = {63, 63, 63};
  pc::Int10SetDacBlock(15, 1, white);
  pc::FillChar(pc::VideoMemory(), 64000, 1);
  // A reset leaves the cursor hidden, so function 1 has to follow it before the cursor can be in a
  // shot.
  pc::MouseRegisters reset{0, 0, 0, 0};
  pc::Int33(reset);
  pc::MouseRegisters show{1, 0, 0, 0};
  pc::Int33(show);
  for (;;) (void)pc::KeyPressed();
}

TEST_F(HeadlessHostTest, ShotWritesTheVisibleScreenWithTheCursor) {
  const std::string file = (Dir() / "screen.png").string();
  // The pointer moves at poll 8 and the shot is taken at poll 16, so the cursor is no longer at
  // the centre where the reset put it.
  Run("move 50 60\nshot " + file + "\n", &RedScreenWithCursor);
  Picture picture;
  ASSERT_TRUE(ReadPng(file, picture));
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 200);
  const std::vector<uint8_t> red = {255, 0, 0}, white = {255, 255, 255}, black = {0, 0, 0};
  EXPECT_EQ(picture.Pixel(0, 0), red);
  EXPECT_EQ(picture.Pixel(319, 199), red);
  // The arrow's tip stands at the pointer: a black outline, white inside.
  EXPECT_EQ(picture.Pixel(50, 60), black);
  EXPECT_EQ(picture.Pixel(51, 62), white);
  EXPECT_EQ(picture.Pixel(49, 60), red);
}

TEST_F(HeadlessHostTest, ARelativeShotNameIsInTheProgramsDirectory) {
  // The name has no directory in it, so the file must turn up under the Dir() that Run hands to
  // RunScript, whatever the test's own current directory is.
  Run("shot relative.png\n", &RedScreenWithCursor);
  Picture picture;
  EXPECT_TRUE(ReadPng((Dir() / "relative.png").string(), picture));
}

TEST_F(HeadlessHostTest, AShotThatCannotBeWrittenStopsTheRun) {
  EXPECT_EQ(Run("key a\nshot " + (Dir() / "no" / "such" / "dir.png").string() + "\n", &KeyLogger),
            headless::kExitShotFailed);
  EXPECT_NE(Diagnostics().find("line 2"), std::string::npos) << Diagnostics();
}

}  // namespace
