// The OS seam on Windows: a device's name is no file, names match as the DOS files match them
// while a file keeps the case it has, a replacement leaves the old file or the new one whole at
// every step, a link is replaced and never written through, and the console's control events
// raise the stop.
#include <gtest/gtest.h>
#include <windows.h>
// windows.h names ReplaceFileW so; the seam's own is meant here.
#undef ReplaceFile

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/replace.h"
#include "platform/os/stop_signals.h"
#include "platform/pc.h"
#include "tests/support/machine_fixture.h"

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

}  // namespace
