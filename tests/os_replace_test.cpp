// A file replaced through the OS seam: the new file takes the name whole, with the permissions
// its writer's rule gives, and a failure or an abandoned replacement leaves the old file and
// nothing beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/replace.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using pc::os::ErrorKind;
using pc::os::ModeRule;
using pc::os::ReplaceRules;
using pc::os::ReplaceStep;

class OsReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("vortellan-replace");
    // A mask no default has, so that every rule's permissions differ.
    mask_ = umask(027);
  }
  void TearDown() override {
    umask(mask_);
    fs::remove_all(dir_);
  }
  void Put(const std::string& name, const std::string& bytes, mode_t mode) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    ASSERT_EQ(chmod((dir_ / name).c_str(), mode), 0);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  mode_t Mode(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(lstat((dir_ / name).c_str(), &st), 0) << name;
    return st.st_mode;
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
  mode_t mask_ = 0;
};

TEST_F(OsReplaceTest, EachModeRuleGivesItsPermissions) {
  struct Case {
    const char* what;
    ModeRule rule;
    std::optional<mode_t> old;  // the file there before, and its permissions
    mode_t expected;
  } cases[] = {
      {"a new file's, nothing there", ModeRule::NewFile, std::nullopt, 0640},
      {"a new file's, whatever the old one had", ModeRule::NewFile, 0600, 0640},
      {"the given ones, over the umask", ModeRule::Given, std::nullopt, 0644},
      {"the given ones, whatever the old one had", ModeRule::Given, 0600, 0644},
      {"the old file's", ModeRule::KeepOld, 0604, 0604},
      {"the old file's, read-only too", ModeRule::KeepOld, 0400, 0400},
      {"a new file's when none was there to keep", ModeRule::KeepOld, std::nullopt, 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "file.txt");
    if (c.old) Put("file.txt", "old", *c.old);
    ReplaceRules rules;
    rules.mode = c.rule;
    rules.permissions = 0644;
    const pc::os::ReplaceFailure failure = pc::os::ReplaceFile(dir_ / "file.txt", "new bytes", rules);
    ASSERT_FALSE(failure) << pc::os::Describe(failure.error);
    EXPECT_EQ(Read("file.txt"), "new bytes");
    EXPECT_EQ(Mode("file.txt") & 07777, c.expected);
    EXPECT_EQ(Entries(), std::vector<std::string>{"file.txt"}) << "nothing left beside it";
  }
}

// A link of the name is replaced, never written through; the old file's permissions are those of
// the file the link leads to.
TEST_F(OsReplaceTest, ALinkIsReplacedAndItsTargetKept) {
  Put("target.txt", "target", 0604);
  ASSERT_EQ(symlink("target.txt", (dir_ / "file.txt").c_str()), 0);
  ReplaceRules rules;
  rules.mode = ModeRule::KeepOld;
  ASSERT_FALSE(pc::os::ReplaceFile(dir_ / "file.txt", "new", rules));
  EXPECT_TRUE(S_ISREG(Mode("file.txt")));
  EXPECT_EQ(Mode("file.txt") & 07777, 0604u);
  EXPECT_EQ(Read("file.txt"), "new");
  EXPECT_EQ(Read("target.txt"), "target");
}

TEST_F(OsReplaceTest, AFailureNamesItsStepAndLeavesTheOldAsItWas) {
  Put("plain", "a file", 0644);
  ASSERT_TRUE(fs::create_directory(dir_ / "folder"));
  Put("folder/inside", "kept", 0644);
  struct Case {
    const char* what;
    fs::path path;
    ReplaceStep step;
    ErrorKind kind;
  } cases[] = {
      {"no such directory", dir_ / "missing" / "file.txt", ReplaceStep::Create, ErrorKind::NotFound},
      {"a file where the directory should be", dir_ / "plain" / "file.txt", ReplaceStep::Create,
       ErrorKind::NotADirectory},
      {"a directory where the file should be", dir_ / "folder", ReplaceStep::Rename, ErrorKind::Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pc::os::ReplaceFailure failure = pc::os::ReplaceFile(c.path, "new", ReplaceRules{});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure.step, c.step);
    EXPECT_EQ(failure.error.kind, c.kind) << pc::os::Describe(failure.error);
    EXPECT_FALSE(pc::os::Describe(failure.error).empty());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "plain"}));
    EXPECT_EQ(Read("folder/inside"), "kept");
    EXPECT_EQ(Read("plain"), "a file");
  }
}

// Written in pieces, the new file stands beside the old one under a name of this process until
// the commit; abandoned, it goes and the old file stays.
TEST_F(OsReplaceTest, PiecesGoInOnlyAtTheCommit) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "abandoned");
    Put("mission.bat", "old", 0644);
    pc::os::Directory directory(dir_);
    int steps = 0;
    {
      pc::os::Replacement replacement;
      ReplaceRules rules;
      rules.betweenSteps = [&] { ++steps; };
      ASSERT_FALSE(replacement.Begin(directory, "mission.bat", rules));
      const std::string stem = ".mission.bat." + std::to_string(getpid()) + ".";
      EXPECT_EQ(replacement.TemporaryName().rfind(stem, 0), 0u) << replacement.TemporaryName();
      ASSERT_FALSE(replacement.Write("@echo off\r\n", 11));
      ASSERT_FALSE(replacement.Write("exit\r\n", 6));
      EXPECT_EQ(Read("mission.bat"), "old");
      EXPECT_EQ(Entries(), (std::vector<std::string>{replacement.TemporaryName(), "mission.bat"}));
      if (commit) {
        EXPECT_FALSE(replacement.Commit());
      }
    }
    EXPECT_EQ(Read("mission.bat"), commit ? "@echo off\r\nexit\r\n" : "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"mission.bat"});
    // Between the flush and the close, the close and the rename, the rename and the directory.
    EXPECT_EQ(steps, commit ? 3 : 0);
  }
}

}  // namespace
