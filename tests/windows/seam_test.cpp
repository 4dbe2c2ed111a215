// The OS seam on Windows: a device's name is no file, names match as the DOS files match them
// while a file keeps the case it has, a replacement leaves the old file or the new one whole at
// every step, a link is replaced and never written through, the console's control events
// raise the stop, a command's words reach its program as they stand, the temporaries of a
// process that has ended are told from live ones, the device watch says it is not there, and
// closed standard streams are filled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>
// windows.h names ReplaceFileW so; the seam's own is meant here.
#undef ReplaceFile

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/device_watch.h"
#include "platform/os/files.h"
#include "platform/os/replace.h"
#include "platform/os/run_command.h"
#include "platform/os/stop_signals.h"
#include "platform/pc.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/process_io.h"

namespace {

namespace fs = std::filesystem;

class WindowsSeamTest : public MachineTest {
 protected:
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Dir() / name, std::ios::binary) << bytes;
  }
  std::string Get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir())) names.push_back(e.path().filename().string());
    return names;
  }
};

// Whatever the directory holds, these names open a device in every one of them: refused as a
// FIFO is on POSIX, for reading as a picture or a briefing, as text or raw.
TEST_F(WindowsSeamTest, DeviceNamesAreRefusedAsFiles) {
  const char* const names[] = {"CON", "nul", "Aux.txt", "prn.pcx", "COM1", "lpt9.pcx", "CONOUT$", "nul .txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    pc::RawFile raw;
    pc::Reset(raw, name);
    EXPECT_EQ(pc::IOResult(), 5);
    pc::TextFile text;
    pc::Reset(text, name);
    EXPECT_EQ(pc::IOResult(), 5);
    pc::os::Directory dir(Dir());
    ASSERT_FALSE(dir.Hold());
    pc::os::File file;
    int64_t size = 0;
    EXPECT_EQ(dir.OpenForReading(name, file, size).kind, pc::os::ErrorKind::Refused);
    EXPECT_FALSE(file.IsOpen());
  }
  // Names that only look like them are files as any other.
  for (const char* name : {"console.txt", "com10.pcx", "nul_.txt", "lpt0.txt"}) {
    SCOPED_TRACE(name);
    Put(name, "x");
    pc::RawFile raw;
    pc::Reset(raw, name);
    EXPECT_EQ(pc::IOResult(), 0);
    EXPECT_EQ(pc::FileSize(raw), 1);
    pc::Close(raw);
  }
  EXPECT_EQ(M().files.OpenCount(), 0);
}

// The system ignores letter case, the seam does not: a name is one entry spelt exactly, so the
// DOS name rule chooses, and a file replaced keeps the spelling it had.
TEST_F(WindowsSeamTest, NamesMatchInAnyCaseAndAFileKeepsItsOwn) {
  struct Case {
    const char* onDisk;
    const char* asked;
  };
  const Case cases[] = {
      {"MAIN.PCX", "main.pcx"}, {"Mission.Bat", "MISSION.BAT"}, {"mission7.txt", "MISSION7.TXT"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk);
    for (const auto& e : fs::directory_iterator(Dir())) fs::remove(e.path());
    Put(c.onDisk, "old\r\n");
    pc::os::Directory dir(Dir());
    ASSERT_FALSE(dir.Hold());
    pc::os::EntryInfo info;
    EXPECT_EQ(dir.Lookup(c.asked, info).kind, pc::os::ErrorKind::NotFound) << "matched another spelling";
    EXPECT_FALSE(dir.Lookup(c.onDisk, info));
    EXPECT_EQ(info.kind, pc::os::EntryKind::Regular);

    pc::TextFile f;
    pc::Reset(f, c.asked);
    pc::DosString line;
    pc::ReadLn(f, line);
    pc::Close(f);
    EXPECT_EQ(pc::IOResult(), 0);
    EXPECT_EQ(line.View(), "old");
    pc::Rewrite(f, c.asked);
    pc::WriteLn(f, "new");
    pc::Close(f);
    EXPECT_EQ(pc::IOResult(), 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{c.onDisk});
    EXPECT_EQ(Get(Dir() / c.onDisk), "new\r\n");
  }
}

// At every step of a replacement the name holds the old bytes or the new ones, whole; a
// replacement that fails at its rename leaves the old file and no temporary one.
TEST_F(WindowsSeamTest, AReplacementLeavesTheOldOrTheNewWhole) {
  const std::string old = "@echo off\r\nfly -wworld3.fst\r\nwar.bat\r\n", fresh = "@echo off\r\nexit\r\n";
  Put("mission.bat", old);
  std::vector<std::string> seen;
  pc::os::ReplaceRules rules;
  rules.betweenSteps = [&] { seen.push_back(Get(Dir() / "mission.bat")); };
  pc::os::Directory dir(Dir());
  pc::os::Replacement replacement;
  ASSERT_FALSE(replacement.Begin(dir, "mission.bat", rules));
  ASSERT_FALSE(replacement.Write(fresh.data(), 5));
  seen.push_back(Get(Dir() / "mission.bat"));
  ASSERT_FALSE(replacement.Write(fresh.data() + 5, fresh.size() - 5));
  ASSERT_FALSE(replacement.Commit());
  seen.push_back(Get(Dir() / "mission.bat"));
  // Written, flushed, closed: the old; renamed: the new.
  EXPECT_EQ(seen, (std::vector<std::string>{old, old, old, fresh, fresh}));
  EXPECT_EQ(Entries(), std::vector<std::string>{"mission.bat"});

  fs::create_directory(Dir() / "taken");
  const pc::os::ReplaceFailure failure = pc::os::ReplaceFile(Dir() / "taken", fresh, {});
  EXPECT_EQ(failure.step, pc::os::ReplaceStep::Rename);
  EXPECT_TRUE(fs::is_directory(Dir() / "taken"));
  EXPECT_EQ(Entries().size(), 2u) << "the temporary file was left";
}

// A symbolic link named mission.bat is replaced by the hand-off, never written through; a link
// to a directory is no file to read.
TEST_F(WindowsSeamTest, AReparsePointIsReplacedNeverWrittenThrough) {
  Put("other.txt", "kept\r\n");
  const std::wstring link = (Dir() / "mission.bat").native(), target = L"other.txt";
  // Wine 8.0 answers success and makes nothing; a real Windows makes the link.
  const bool made =
      CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attributes = GetFileAttributesW(link.c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "this system makes no symbolic links";
  pc::os::Directory dir(Dir());
  ASSERT_FALSE(dir.Hold());
  pc::os::EntryInfo info;
  ASSERT_FALSE(dir.Lookup("mission.bat", info));
  EXPECT_EQ(info.kind, pc::os::EntryKind::Other);

  pc::TextFile f;
  pc::Rewrite(f, "mission.bat");
  pc::WriteLn(f, "@echo off");
  pc::Close(f);
  EXPECT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(Get(Dir() / "other.txt"), "kept\r\n");
  EXPECT_FALSE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(Get(Dir() / "mission.bat"), "@echo off\r\n");

  fs::create_directory(Dir() / "folder");
  const std::wstring toFolder = (Dir() / "folder.txt").native();
  ASSERT_TRUE(
      CreateSymbolicLinkW(toFolder.c_str(), L"folder",
                          SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
  pc::RawFile raw;
  pc::Reset(raw, "folder.txt");
  EXPECT_EQ(pc::IOResult(), 5);
}

// The console's Ctrl-C reaches the program as the terminal's interrupt does on POSIX: noted, and
// the bell rung (a bell never rung would leave the wait to the test's time-out).
TEST(WindowsStopSignals, ACtrlCIsTheInterrupt) {
  // A console of the test's own, where the event can be sent (a test runs with none to share).
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  pc::os::InstallStopSignals();
  pc::os::Bell* bell = pc::os::StopSignalBell();
  ASSERT_NE(bell, nullptr);
  EXPECT_EQ(pc::os::PendingStopSignal(), pc::os::StopSignal::None);
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  const pc::os::Bell never;
  EXPECT_EQ(bell->WaitWith(never), pc::os::Bell::Rang::This);
  EXPECT_EQ(pc::os::PendingStopSignal(), pc::os::StopSignal::Interrupt);
}

// Both rung: the other bell is answered first, and Quiet takes this one's rings.
TEST(WindowsStopSignals, ABellAnswersTheOtherFirstAndQuietsItsRings) {
  pc::os::Bell bell, other;
  ASSERT_TRUE(bell.Ready() && other.Ready());
  bell.Ring();
  other.Ring();
  EXPECT_EQ(bell.WaitWith(other), pc::os::Bell::Rang::Other);
  other.Quiet();
  EXPECT_EQ(bell.WaitWith(other), pc::os::Bell::Rang::This);
  bell.Quiet();
  bell.Ring();
  EXPECT_EQ(bell.WaitWith(other), pc::os::Bell::Rang::This);
}

// The words as the program's C runtime parses them back, whatever spaces, quotes and backslashes
// they hold, with the program started in the directory given (where it writes them) and its
// exit status answered.
TEST_F(WindowsSeamTest, ACommandsWordsReachItsProgramAsTheyStand) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"plain"},
      {"two words", "tab\there"},
      {"a \"quoted\" word", "\"", "\"\""},
      {"trailing\\", "two\\\\", "\\\"", "back\\\\\"slash", "C:\\dir with space\\"},
      {"", "after an empty one", ""},
      {"caf\xC3\xA9", "\xE2\x9C\x88", "line\nend"},
  };
  const fs::path program = VORTELLAN_SHOW_WORDS;
  for (const std::vector<std::string>& words : cases) {
    SCOPED_TRACE(testing::PrintToString(words));
    fs::remove(Dir() / "words");
    std::vector<std::string> command = {program.string()};
    command.insert(command.end(), words.begin(), words.end());
    pc::os::CommandEnd end = pc::os::RunCommand(command, Dir());
    for (int again = 0; again < 2 && IsWineStartFailure(end.problem); ++again)
      end = pc::os::RunCommand(command, Dir());
    EXPECT_EQ(end.problem, "");
    EXPECT_EQ(end.status, 40 + static_cast<int>(words.size()));
    EXPECT_EQ(end.signal, 0);
    std::string expected;
    for (const std::string& word : words) expected += word + '\0';
    EXPECT_EQ(Get(Dir() / "words"), expected);
  }
}

// The tests' own starts of a process try again only after wine's failed start, and only twice.
TEST(WineStartFailure, OnlyItIsTriedAgainAndNoMoreThanTwice) {
  struct Case {
    const char* name;
    std::vector<DWORD> answers;  // 0 a start, else the failure's error
    bool started;
    size_t calls;
  };
  const Case cases[] = {
      {"started at once", {0}, true, 1},
      {"wine's failure, then a start", {ERROR_INTERNAL_ERROR, 0}, true, 2},
      {"wine's failure every time",
       {ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, 0},
       false,
       3},
      {"a program not there", {ERROR_FILE_NOT_FOUND, 0}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t calls = 0;
    const bool started = StartTryingAgain([&] {
      const DWORD answer = c.answers[calls++];
      SetLastError(answer);
      return answer == 0;
    });
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(calls, c.calls);
  }
  const std::string words = pc::os::Describe(pc::os::Error{pc::os::ErrorKind::Other, ERROR_INTERNAL_ERROR});
  EXPECT_TRUE(IsWineStartFailure("Z:/tests/show_words.exe: " + words));
  EXPECT_FALSE(
      IsWineStartFailure("Z:/tests/show_words.exe: " +
                         pc::os::Describe(pc::os::Error{pc::os::ErrorKind::NotFound, ERROR_FILE_NOT_FOUND})));
  EXPECT_FALSE(IsWineStartFailure(""));
}

// A program or a directory that is not there is a problem with the system's words, and the
// program is never looked for in the host's own directory when named with a path.
TEST_F(WindowsSeamTest, ACommandThatCannotStartSaysWhy) {
  const fs::path program = VORTELLAN_SHOW_WORDS;
  struct Case {
    std::vector<std::string> words;
    fs::path directory;
    std::string starts;
  };
  const Case cases[] = {
      {{}, Dir(), "no program is named"},
      {{"no-such-program-anywhere.exe"}, Dir(), "no-such-program-anywhere.exe: "},
      {{".\\show_words.exe"}, Dir(), ".\\show_words.exe: "},
      {{program.string()}, Dir() / "missing", "cannot enter "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const pc::os::CommandEnd end = pc::os::RunCommand(c.words, c.directory);
    EXPECT_EQ(end.problem.rfind(c.starts, 0), 0u) << end.problem;
    if (!c.words.empty()) {
      EXPECT_GT(end.problem.size(), c.starts.size() + 1) << end.problem;
    }
    EXPECT_FALSE(end.Succeeded());
  }
  EXPECT_FALSE(fs::exists(Dir() / "words"));
}

// A temporary of a process that has ended, written before this one started, is dead; one of
// this process, one written since it started, and one of another target are kept.
TEST_F(WindowsSeamTest, DeadTemporariesAreThoseOfEndedProcesses) {
  const std::wstring line = L"\"" + fs::path(VORTELLAN_SHOW_WORDS).native() + L"\"";
  std::wstring mutableLine = line;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(StartTryingAgain([&] {
    return CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          Dir().native().c_str(), &startup, &child) != 0;
  })) << GetLastError();
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  const unsigned long ended = child.dwProcessId;
  // Held open, an ended process stays known to the system but runs no more.
  EXPECT_FALSE(pc::os::ProcessRunning(ended));
  CloseHandle(child.hProcess);
  EXPECT_FALSE(pc::os::ProcessRunning(ended));
  EXPECT_TRUE(pc::os::ProcessRunning(pc::os::ProcessNumber()));
  EXPECT_FALSE(pc::os::ProcessRunning(0));

  const std::string self = std::to_string(pc::os::ProcessNumber()), dead = std::to_string(ended);
  struct Case {
    std::string name;
    bool old;
    bool removed;
  };
  const Case cases[] = {
      {".HAND.OFF." + dead + ".1", true, true},   {".HAND.OFF." + self + ".1", true, false},
      {".HAND.OFF." + dead + ".2", false, false}, {".OTHER." + dead + ".1", true, false},
      {"HAND.OFF." + dead + ".1", true, false},
  };
  for (const Case& c : cases) {
    Put(c.name, "cut short");
    if (c.old) fs::last_write_time(Dir() / c.name, fs::file_time_type::clock::now() - std::chrono::hours(2));
  }
  pc::os::Directory directory(Dir());
  EXPECT_EQ(
      pc::os::RemoveDeadTemporaries(directory, [](std::string_view target) { return target == "HAND.OFF"; }),
      1);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(Dir() / c.name), !c.removed) << c.name;
  }
}

// No device files to watch here: the watch is not ready, hears no device, and a wait ends by
// the bell or the time given.
TEST(WindowsDeviceWatch, NotReadyAndWaitsOnlyForTheBellOrTheTime) {
  pc::os::DeviceWatch watch;
  EXPECT_FALSE(watch.Ready());
  EXPECT_TRUE(watch.Watch({}));
  EXPECT_FALSE(watch.Watch({"\\\\?\\HID#VID_045E&PID_028E"}));
  pc::os::Bell bell;
  ASSERT_TRUE(bell.Ready());
  EXPECT_EQ(watch.WaitWith(bell, 0), pc::os::DeviceWatch::Woke::Timeout);
  EXPECT_EQ(watch.WaitWith(bell, 20), pc::os::DeviceWatch::Woke::Timeout);
  bell.Ring();
  EXPECT_EQ(watch.WaitWith(bell, -1), pc::os::DeviceWatch::Woke::Bell);
}

// What the seam's handler passes on reaches the handler installed before it.
std::atomic<int> passedOn{0};
BOOL WINAPI CountPassedOn(DWORD) {
  ++passedOn;
  return TRUE;
}

// While held, a second stop request is kept by the seam's handler instead of passed on to the
// system's, which would end the process.
TEST(WindowsStopSignals, ASecondRequestIsHeldUntilTheRelease) {
  FreeConsole();
  ASSERT_TRUE(AllocConsole()) << GetLastError();
  ASSERT_TRUE(SetConsoleCtrlHandler(&CountPassedOn, TRUE));
  pc::os::InstallStopSignals();
  pc::os::HoldSecondStop();
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  const pc::os::Bell never;
  EXPECT_EQ(pc::os::StopSignalBell()->WaitWith(never), pc::os::Bell::Rang::This);
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
  // The control events come on threads of their own; the second is given time to arrive.
  Sleep(500);
  EXPECT_EQ(passedOn.load(), 0);
  EXPECT_EQ(pc::os::PendingStopSignal(), pc::os::StopSignal::Interrupt);
}

// Standard input and error closed at the start are filled with the null device, so a file
// opened later takes a number of its own and never receives what is meant for them.
TEST(WindowsStandardStreams, ClosedOnesAreFilledSoNoFileTakesTheirNumbers) {
  ASSERT_EQ(_close(0), 0);
  ASSERT_EQ(_close(2), 0);
  pc::os::FillClosedStandardStreams();
  for (const int fd : {0, 2}) EXPECT_NE(_get_osfhandle(fd), -1) << fd;
  const fs::path file =
      fs::temp_directory_path() / ("vortellan-fill-" + std::to_string(GetCurrentProcessId()));
  const int opened = _wopen(file.native().c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
  EXPECT_GT(opened, 2);
  if (opened >= 0) _close(opened);
  fs::remove(file);
  // Open ones are left as they are.
  const intptr_t out = _get_osfhandle(1);
  pc::os::FillClosedStandardStreams();
  EXPECT_EQ(_get_osfhandle(1), out);
}

}  // namespace
