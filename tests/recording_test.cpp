// Games recorded as scripts and played again: the lines a recording is made of (spacing, the
// checks of screens and files, the player's stop, the end), scripts read as they are played,
// and the recorder between a paced host and the machine, whose recording the scripted host
// plays to the same input at the same polls and the same end.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/program_entry.h"
#include "hosts/common/content_hash.h"
#include "hosts/common/paced_host.h"
#include "hosts/common/recorder.h"
#include "hosts/common/run_program.h"
#include "hosts/common/script.h"
#include "hosts/headless/scripted_host.h"
#include "platform/machine.h"
#include "platform/pc.h"
#include "tests/support/headless_run.h"
#include "tests/support/machine_fixture.h"

namespace {

using headless::Script;
using headless::ScriptError;
using headless::Step;
using headless::StepKind;

const std::string kHashA(64, 'a');
const std::string kHashB = std::string(63, '0') + "F";

Script Parse(const std::string& text) {
  Script script;
  ScriptError error;
  EXPECT_TRUE(headless::ParseScript(text, script, error)) << text << ": " << error.Message;
  return script;
}

// ---- The lines of a recording -----------------------------------------------------------------

TEST(RecordingLanguage, TheNewLinesAndWhatTheyGive) {
  const Script s = Parse("# game directory: " + kHashB +
                         "\n"
                         "spacing 0\n"
                         "expect-screen " +
                         kHashA + "\nexpect-file mission.bat " + kHashB +
                         "\n"
                         "stop\nstop interrupt\nstop terminate\nstop hangup\nend\n");
  EXPECT_EQ(s.SpacingPolls, 0u);
  EXPECT_EQ(s.GameDirectoryHash, std::string(63, '0') + "f") << "digests are kept in lower case";
  ASSERT_EQ(s.Steps.size(), 7u);
  EXPECT_EQ(s.Steps[0].Kind, StepKind::ExpectScreen);
  EXPECT_EQ(s.Steps[0].Hash, kHashA);
  EXPECT_EQ(s.Steps[1].Kind, StepKind::ExpectFile);
  EXPECT_EQ(s.Steps[1].File, "mission.bat");
  EXPECT_EQ(s.Steps[1].Hash, std::string(63, '0') + "f");
  const headless::StopKind stops[] = {headless::StopKind::WindowClosed, headless::StopKind::Interrupt,
                                      headless::StopKind::Terminate, headless::StopKind::HangUp};
  for (size_t i = 0; i < std::size(stops); ++i) {
    EXPECT_EQ(s.Steps[2 + i].Kind, StepKind::Stop) << i;
    EXPECT_EQ(s.Steps[2 + i].Stop, stops[i]) << i;
  }
  EXPECT_EQ(s.Steps[6].Kind, StepKind::End);
  EXPECT_EQ(Parse("key a\n").SpacingPolls, headless::kDefaultSpacingPolls);
  EXPECT_EQ(Parse("key a\n# game directory: " + kHashA + "\n").GameDirectoryHash, "")
      << "only a comment before the first step names the directory";
}

TEST(RecordingLanguage, BadLinesAreNamed) {
  struct Case {
    std::string text;
    int line;
    const char* message;
  } cases[] = {
      {"spacing\n", 1, "spacing needs one number of polls from 0 to 1000"},
      {"spacing 1001\n", 1, "spacing needs one number of polls"},
      {"key a\nspacing 0\n", 2, "spacing must come before any other line"},
      {"expect-screen\n", 1, "expect-screen needs one SHA-256 of 64 hexadecimal digits"},
      {"expect-screen " + kHashA.substr(1) + "\n", 1, "expect-screen needs one SHA-256"},
      {"expect-screen " + kHashA + "g\n", 1, "expect-screen needs one SHA-256"},
      {"expect-screen " + kHashA.substr(1) + "x\n", 1, "expect-screen needs one SHA-256"},
      {"expect-file " + kHashA + "\n", 1, "expect-file needs a file name (without spaces) and its SHA-256"},
      {"expect-file my file " + kHashA + "\n", 1, "expect-file needs a file name"},
      {"stop now please\n", 1, "stop takes at most one way"},
      {"stop kill\n", 1, "stop knows the ways interrupt, terminate and hangup, not 'kill'"},
      {"end of it\n", 1, "end takes no arguments"},
  };
  for (const Case& c : cases) {
    Script script;
    ScriptError error;
    ASSERT_FALSE(headless::ParseScript(c.text, script, error)) << c.text;
    EXPECT_EQ(error.Line, c.line) << c.text;
    EXPECT_NE(error.Message.find(c.message), std::string::npos) << c.text << " -> " << error.Message;
    // The check of a streamed script finds the same line.
    std::istringstream in(c.text);
    ScriptError streamed;
    ASSERT_FALSE(headless::CheckScript(in, script, streamed)) << c.text;
    EXPECT_EQ(streamed.Line, c.line) << c.text;
    EXPECT_EQ(streamed.Message, error.Message) << c.text;
  }
}

// ---- Scripts read as they are played ----------------------------------------------------------

std::vector<Step> Drain(headless::StepSource& source) {
  std::vector<Step> steps;
  for (Step step; source.Next(step);) steps.push_back(step);
  return steps;
}

// The digest's known answers, and a file fed to it in pieces (its reads are 64 KiB) gives the
// digest of its bytes whole, as the page's digest, which takes them whole, does.
TEST(ContentHash, KnownDigestsAndAFileReadInPieces) {
  EXPECT_EQ(hosts::Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hosts::Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::string bytes(200'000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "vortellan-content-hash-test.bin";
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(hosts::FileHash(file), hosts::Sha256Hex(bytes));
  std::filesystem::remove(file);
  EXPECT_EQ(hosts::FileHash(file), std::nullopt);
}

TEST(StreamedScript, GivesTheStepsOfTheWholeScript) {
  const std::string text =
      "nomouse\nheap 300000\n# a comment\nkey a b\r\nwait 5\ndown lshift\nmove 10 20\nclick 1 2\n"
      "press right\nrelease middle\nshot x.png\nwait 2\nwait 3\nexpect-screen " +
      kHashA + "\nend\nexpect-file f.txt " + kHashA + "\nwait 7\n";
  const Script whole = Parse(text);
  std::istringstream in(text);
  Script header;
  ScriptError error;
  ASSERT_TRUE(headless::CheckScript(in, header, error)) << error.Message;
  EXPECT_TRUE(header.Steps.empty()) << "the check keeps no steps";
  EXPECT_TRUE(header.NoMouse);
  EXPECT_EQ(header.HeapBytes, whole.HeapBytes);
  EXPECT_EQ(header.TrailingWaitPolls, 7u);

  std::istringstream again(text);
  headless::StreamedSteps streamed(again);
  const std::vector<Step> steps = Drain(streamed);
  ASSERT_EQ(steps.size(), whole.Steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].Kind, whole.Steps[i].Kind) << i;
    EXPECT_EQ(steps[i].Key, whole.Steps[i].Key) << i;
    EXPECT_EQ(steps[i].X, whole.Steps[i].X) << i;
    EXPECT_EQ(steps[i].Y, whole.Steps[i].Y) << i;
    EXPECT_EQ(steps[i].Button, whole.Steps[i].Button) << i;
    EXPECT_EQ(steps[i].File, whole.Steps[i].File) << i;
    EXPECT_EQ(steps[i].Hash, whole.Steps[i].Hash) << i;
    EXPECT_EQ(steps[i].WaitPolls, whole.Steps[i].WaitPolls) << i;
    EXPECT_EQ(steps[i].Line, whole.Steps[i].Line) << i;
  }
  EXPECT_EQ(streamed.TrailingWaitPolls(), 7u);
}

// ---- Playing them -------------------------------------------------------------------------------

struct Seen {
  uint64_t poll;
  int value;
  bool operator==(const Seen&) const = default;
  friend void PrintTo(const Seen& s, std::ostream* os) {
    *os << "{poll " << s.poll << ": " << s.value << "}";
  }
};
std::vector<Seen> seen;

uint64_t Polls() { return pc::CurrentMachine().polls; }

// Notes every key code and every change of the mouse with the poll it came at; ends with the
// code of a q.
void InputLogger() {
  pc::MouseRegisters reset{0, 0, 0, 0};
  pc::Int33(reset);
  int last = -1;
  for (;;) {
    while (pc::KeyPressed()) {
      const int key = static_cast<uint8_t>(pc::ReadKey());
      seen.push_back({Polls(), key});
      if (key == 'q') pc::Halt(key);
    }
    pc::MouseRegisters r{3, 0, 0, 0};
    pc::Int33(r);
    const int state = r.CX << 16 | r.DX << 4 | r.BX;
    if (state != last) seen.push_back({Polls(), 1 << 30 | state});
    last = state;
  }
}

// Mode 13h, one colour everywhere, and a file written; waits for keys, and a q ends it.
void DrawsAndWrites() {
  pc::Int10SetMode(0x13);
  uint8_t blue[3] = {0, 0, 63};
  pc::Int10SetDacBlock(1, 1, blue);
  pc::FillChar(pc::VideoMemory(), 64000, 1);
  std::ofstream(pc::CurrentMachine().options.directory / "out.txt") << "written";
  for (;;)
    if (pc::KeyPressed() && pc::ReadKey() == 'q') {
      pc::FillChar(pc::VideoMemory(), 100, 2);
      pc::Halt(0);
    }
}

class PlayTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    seen.clear();
  }
  int Play(const std::string& text, void (*entry)()) {
    std::istringstream in(text);
    Script header;
    ScriptError error;
    EXPECT_TRUE(headless::CheckScript(in, header, error)) << error.Message;
    in.clear();
    in.seekg(0);
    headless::StreamedSteps steps(in);
    diagnostics_.str("");
    return headless::RunScript(header, steps, entry, diagnostics_, Dir());
  }
  std::string Diagnostics() const { return diagnostics_.str(); }
  // The digest of DrawsAndWrites' screen: all colour 1, full blue.
  static std::string BlueScreen(bool quitMark) {
    pc::Frame frame;
    for (size_t i = 0; i < frame.size(); i += 3) {
      frame[i] = 0;
      frame[i + 1] = 0;
      frame[i + 2] = 255;
    }
    for (size_t p = 0; quitMark && p < 100; ++p) frame[p * 3 + 2] = 0;  // colour 2: black
    return hosts::ScreenHash(frame);
  }

 private:
  std::ostringstream diagnostics_;
};

TEST_F(PlayTest, StepsSpacedNoPollsApartFallDueTogether) {
  EXPECT_EQ(Play("spacing 0\nwait 10\nkey a b\nwait 3\nkey c\nkey q\n", &InputLogger), 'q');
  // a and b (each down and up) at poll 10, c and q at 13, all of a pair in the keyboard's buffer
  // at once: the program reads them at its next polls (the mouse call of its loop is poll 13).
  // With the usual spacing they would be 8 and more polls apart.
  EXPECT_EQ(seen, (std::vector<Seen>{
                      {3, 1 << 30 | 320 << 16 | 100 << 4}, {10, 'a'}, {11, 'b'}, {14, 'c'}, {15, 'q'}}));
}

TEST_F(PlayTest, ChecksHoldOrNameTheirLine) {
  const std::string blue = BlueScreen(false), quit = BlueScreen(true);
  const std::string written = hosts::Sha256Hex("written");
  struct Case {
    std::string script;
    int status;
    std::string said;  // a part of the diagnostics, or nothing said at all
  } cases[] = {
      {"expect-screen " + blue + "\nexpect-file out.txt " + written + "\nkey q\n", 0, ""},
      {"expect-screen " + quit + "\nkey q\n", headless::kExitExpectFailed,
       "line 1: expect-screen: the screen is " + blue},
      {"expect-file out.txt " + blue + "\nkey q\n", headless::kExitExpectFailed,
       "line 1: expect-file out.txt: the file is " + written},
      {"key q\nexpect-file none.txt " + blue + "\n", headless::kExitExpectFailed,
       "line 2: expect-file none.txt: there is no such file"},
      // After the end line: the screen the program left, not the one before the q.
      {"key q\nend\nexpect-screen " + quit + "\n", 0, ""},
      {"key q\nend\nexpect-screen " + blue + "\n", headless::kExitExpectFailed, "line 3: expect-screen"},
      // Steps spaced 0 polls apart: without the end line the check comes at the q's own poll.
      {"spacing 0\nwait 9\nkey q\nend\nexpect-screen " + quit + "\n", 0, ""},
      {"spacing 0\nwait 9\nkey q\nexpect-screen " + quit + "\n", headless::kExitExpectFailed, "line 4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Play(c.script, &DrawsAndWrites), c.status) << c.script << Diagnostics();
    if (c.said.empty())
      EXPECT_EQ(Diagnostics(), "") << c.script;
    else
      EXPECT_NE(Diagnostics().find(c.said), std::string::npos) << c.script << " -> " << Diagnostics();
  }
}

TEST_F(PlayTest, AStopEndsTheGameAsTheWindowHostDoes) {
  struct Case {
    const char* line;
    int status;
  } cases[] = {{"stop", 0}, {"stop interrupt", 130}, {"stop terminate", 143}, {"stop hangup", 129}};
  for (const Case& c : cases) {
    seen.clear();
    EXPECT_EQ(Play(std::string("key a\n") + c.line + "\nkey b\n", &InputLogger), c.status) << c.line;
    EXPECT_EQ(seen.back().value, 'a') << c.line << ": nothing after the stop";
    EXPECT_EQ(Diagnostics(), "") << c.line;
  }
}

// ---- Recording ---------------------------------------------------------------------------------

// A player at a paced host, as a table of what happens at which poll.
struct Event {
  uint64_t poll;
  enum Kind { Down, Up, Pointer, Close } kind;
  const char* key = nullptr;  // for Down and Up
  int x = 0, y = 0;           // screen pixels, for Pointer
  uint16_t buttons = 0;
};

class TablePlayer : public hosts::PacedHost {
 public:
  explicit TablePlayer(std::vector<Event> events)
      : PacedHost({std::chrono::nanoseconds(0), false}, Timing()), events_(std::move(events)) {}

 protected:
  bool FetchEvents(pc::Machine& machine) override {
    bool input = false;
    while (next_ < events_.size() && events_[next_].poll <= machine.polls) {
      const Event& e = events_[next_++];
      const pc::PcKey key = e.key ? pc::KeyByName(e.key) : pc::PcKey{0, false};
      switch (e.kind) {
        case Event::Down:
          input |= KeyDown(machine, key.make | (key.extended ? 256 : 0), key);
          break;
        case Event::Up:
          input |= KeyUp(machine, key.make | (key.extended ? 256 : 0));
          break;
        case Event::Pointer:
          // Pushed as the desktop's events come, several of them at once.
          Feed().Push({pc::MouseDriverEmu::UnitsFromPixel(e.x), e.y, e.buttons});
          break;
        case Event::Close:
          RequestStop(hosts::StopRequest::WindowClosed);
          break;
      }
    }
    return input;
  }
  bool WaitForEvents(pc::Machine& machine, int, bool& input) override {
    input = FetchEvents(machine);
    return input;
  }
  void ShowFrame(pc::Machine&, bool) override {}
  void HideHostPointer(bool) override {}

 private:
  // A clock that runs a second a look, so that frames are always due and no wait lasts.
  static hosts::Timing Timing() {
    auto now = std::make_shared<hosts::PaceClock::time_point>(std::chrono::hours(1));
    return {.now = [now] { return *now += std::chrono::seconds(1); }, .longestWaitMs = 0};
  }
  std::vector<Event> events_;
  size_t next_ = 0;
};

struct Recorded {
  int status = -1;
  std::vector<Seen> seen;
  std::string text;
};

Recorded RecordGame(const std::vector<Event>& events, void (*entry)(), const std::filesystem::path& dir,
                    const std::filesystem::path& file) {
  seen.clear();
  TablePlayer player(events);
  hosts::Recorder recorder;
  hosts::RecordingStart start;
  start.Host = "test host";
  start.GameDirectory = dir;
  hosts::ErrorText error;
  EXPECT_TRUE(recorder.Begin(file, start, error)) << error;
  hosts::RecordingHost host(player, recorder);
  pc::MachineOptions options;
  options.directory = dir;
  options.disk.flush = false;
  std::ostringstream diagnostics;
  Recorded r;
  r.status = hosts::RunProgram(host, options, entry, diagnostics, [&](const pc::Machine& machine) {
    EXPECT_TRUE(recorder.End(machine, error)) << error;
  });
  if (r.status == 0 && player.StopStatus() > 0) r.status = player.StopStatus();
  r.seen = seen;
  r.text = e2e::Slurp(file);
  return r;
}

class RecordTest : public PlayTest {};

TEST_F(RecordTest, AReplayGetsTheSameInputAtTheSamePolls) {
  const std::vector<Event> events = {
      {30, Event::Pointer, nullptr, 10, 20, 0},
      {30, Event::Pointer, nullptr, 11, 21, 0},  // merged: the program sees only the last
      {40, Event::Down, "a"},
      {40, Event::Up, "a"},  // a key down and up at one poll
      {41, Event::Down, "lshift"},
      {41, Event::Down, "b"},
      {60, Event::Up, "b"},
      {60, Event::Up, "lshift"},
      {70, Event::Pointer, nullptr, 100, 50, 1},  // a click that came in one batch
      {70, Event::Pointer, nullptr, 100, 50, 0},
      {90, Event::Pointer, nullptr, 300, 199, 2},
      {95, Event::Pointer, nullptr, 0, 0, 0},
      {200, Event::Down, "q"},
  };
  const std::filesystem::path file = Dir() / "game.script";
  const Recorded recorded = RecordGame(events, &InputLogger, Dir(), file);
  EXPECT_EQ(recorded.status, 'q');
  ASSERT_GE(recorded.seen.size(), 8u) << recorded.text;
  EXPECT_NE(recorded.text.find("spacing 0\n"), std::string::npos) << recorded.text;
  EXPECT_EQ(recorded.text.find("move 10 20"), std::string::npos) << "a move the program never saw";
  EXPECT_NE(recorded.text.find("# game directory: " + hosts::GameDirectoryHash(Dir())), std::string::npos);

  seen.clear();
  EXPECT_EQ(Play(recorded.text, &InputLogger), 'q') << Diagnostics();
  EXPECT_EQ(seen, recorded.seen) << recorded.text;
  EXPECT_EQ(Diagnostics(), "");
}

TEST_F(RecordTest, TheRecordingsChecksFindADifferentEnd) {
  const std::filesystem::path file = Dir() / "game.script";
  const Recorded recorded =
      RecordGame({{20, Event::Down, "x"}, {30, Event::Down, "q"}}, &DrawsAndWrites, Dir(), file);
  ASSERT_EQ(recorded.status, 0);
  EXPECT_NE(recorded.text.find("\nend\nexpect-screen " + BlueScreen(true) + "\n"), std::string::npos)
      << recorded.text;
  EXPECT_EQ(Play(recorded.text, &DrawsAndWrites), 0) << Diagnostics();
  // Without the q the program never gets to the screen the recording ends with.
  std::string noQuit = recorded.text;
  noQuit.replace(noQuit.find("down q"), 6, "down w");
  EXPECT_EQ(Play(noQuit, &DrawsAndWrites), headless::kExitScriptEnded) << Diagnostics();
}

TEST_F(RecordTest, TheRealGameRecordedByPointerReplaysToTheSameHandOff) {
  e2e::GameDirectory game, again;
  // The typical run's clicks, each a press and a release the desktop sends together.
  const int clicks[][2] = {{55, 17}, {55, 32}, {205, 17}, {160, 62}, {110, 182}};
  std::vector<Event> events;
  uint64_t poll = 200;
  for (const auto& c : clicks) {
    events.push_back({poll, Event::Pointer, nullptr, c[0], c[1], 1});
    events.push_back({poll, Event::Pointer, nullptr, c[0], c[1], 0});
    poll += 300;
  }
  const std::filesystem::path file = Dir() / "typical.script";
  const Recorded recorded = RecordGame(events, &ProgramEntry, game.Path(), file);
  ASSERT_EQ(recorded.status, 0);
  ASSERT_EQ(game.Read("mission.bat"), e2e::FlyForm(6));

  headless::Script header;
  std::ifstream in(file);
  ScriptError error;
  ASSERT_TRUE(headless::CheckScript(in, header, error)) << error.Message;
  in.clear();
  in.seekg(0);
  headless::StreamedSteps steps(in);
  std::ostringstream diagnostics;
  EXPECT_EQ(headless::RunScript(header, steps, &ProgramEntry, diagnostics, again.Path()), 0)
      << diagnostics.str();
  EXPECT_EQ(again.Read("mission.bat"), e2e::FlyForm(6));
  EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(RecordTest, AClosedWindowIsRecordedAsAStop) {
  const std::filesystem::path file = Dir() / "closed.script";
  const Recorded recorded =
      RecordGame({{20, Event::Down, "x"}, {25, Event::Close}}, &InputLogger, Dir(), file);
  EXPECT_NE(recorded.text.find("\nwait 5\nstop\nend\n"), std::string::npos) << recorded.text;
  seen.clear();
  EXPECT_EQ(Play(recorded.text, &InputLogger), 0) << Diagnostics();
  EXPECT_EQ(seen, recorded.seen);
}

TEST_F(RecordTest, ARecordingThatCannotBeMadeSaysWhy) {
  hosts::Recorder recorder;
  hosts::ErrorText error;
  EXPECT_FALSE(recorder.Begin(Dir() / "no" / "such" / "folder.script", {}, error));
  EXPECT_NE(error.find("folder.script"), std::string::npos) << error;
  EXPECT_FALSE(recorder.Active());
}

}  // namespace
