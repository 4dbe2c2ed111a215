// DOS files on the host: text lines as the runtime reads them, names without letter case,
// and the DOS error numbers for the host's failures.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"

namespace {

class DosFilesTest : public MachineTest {
 protected:
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Dir() / name, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(Dir() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> Lines(const std::string& name) {
    pc::TextFile f;
    pc::Reset(f, name);
    EXPECT_EQ(pc::IOResult(), 0);
    std::vector<std::string> lines;
    CountedString line;
    while (!pc::Eof(f)) {
      pc::ReadLn(f, line);
      EXPECT_EQ(pc::IOResult(), 0);
      lines.emplace_back(line.View());
    }
    pc::Close(f);
    EXPECT_EQ(pc::IOResult(), 0);
    return lines;
  }
};

TEST_F(DosFilesTest, ReadsLinesAsDosTextFiles) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string longLine(300, 'x');
  const Case cases[] = {
      {"empty file", "", {}},
      {"CR LF lines", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without end", "one\r\ntwo", {"one", "two"}},
      {"CR alone ends a line", "one\rtwo\r", {"one", "two"}},
      {"lone LF is a character", "a\nb\r\nc", {"a\nb", "c"}},
      {"Ctrl-Z ends the text", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
      {"empty lines count", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"long line cut at 255, rest skipped", longLine + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
  };
  for (const auto& c : cases) {
    Put("brief.txt", c.bytes);
    EXPECT_EQ(Lines("brief.txt"), c.lines) << c.what;
  }
}

TEST_F(DosFilesTest, NamesIgnoreLetterCase) {
  Put("MAIN.PCX", "abc");
  pc::RawFile f;
  pc::Reset(f, "main.pcx");
  ASSERT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(pc::FileSize(f), 3);
  pc::Close(f);
  EXPECT_EQ(pc::IOResult(), 0);
}

TEST_F(DosFilesTest, RewriteTruncatesAnExistingFileOfAnyCase) {
  Put("MISSION.BAT", "old contents that are longer\r\n");
  pc::TextFile f;
  pc::Rewrite(f, "mission.bat");
  ASSERT_EQ(pc::IOResult(), 0);
  pc::WriteLn(f, "new");
  pc::Close(f);
  ASSERT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(Get("MISSION.BAT"), "new\r\n");
  EXPECT_FALSE(std::filesystem::exists(Dir() / "mission.bat") &&
               !std::filesystem::equivalent(Dir() / "mission.bat", Dir() / "MISSION.BAT"));
}

TEST_F(DosFilesTest, ReportsDosErrorNumbers) {
  std::filesystem::create_directory(Dir() / "adir");
  struct Case {
    const char* name;
    int expected;
  };
  const Case opens[] = {{"missing.txt", 2}, {"adir", 5}, {"../escape.txt", 3}, {"", 3}};
  for (const auto& c : opens) {
    pc::TextFile f;
    pc::Reset(f, c.name);
    EXPECT_EQ(pc::IOResult(), c.expected) << c.name;
  }
  pc::TextFile f;
  pc::Rewrite(f, "adir");
  EXPECT_EQ(pc::IOResult(), 5);
}

TEST_F(DosFilesTest, APendingResultBlocksFurtherOperationsUntilTaken) {
  Put("a.txt", "x\r\n");
  pc::TextFile missing, present;
  pc::Reset(missing, "missing.txt");
  pc::Reset(present, "a.txt");  // skipped: the first result is still pending
  EXPECT_EQ(pc::IOResult(), 2);
  EXPECT_EQ(present.Handle, -1);
  EXPECT_EQ(pc::IOResult(), 0);
}

TEST_F(DosFilesTest, WritingToAFullDeviceIsDiskWriteError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::filesystem::create_symlink("/dev/full", Dir() / "mission.bat");
  pc::TextFile f;
  pc::Rewrite(f, "mission.bat");
  ASSERT_EQ(pc::IOResult(), 0);
  pc::WriteLn(f, "@echo off");
  EXPECT_EQ(pc::IOResult(), 101);
}

TEST_F(DosFilesTest, RawFilesReadSeekAndReportShortReads) {
  Put("raw.bin", "0123456789");
  pc::RawFile f;
  pc::Reset(f, "raw.bin");
  ASSERT_EQ(pc::IOResult(), 0);
  char buf[16] = {};
  uint16_t got = 0;
  pc::BlockRead(f, buf, 4, &got);
  EXPECT_EQ(got, 4);
  EXPECT_FALSE(pc::Eof(f));
  pc::Seek(f, 8);
  pc::BlockRead(f, buf, 16, &got);
  EXPECT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_TRUE(pc::Eof(f));
  pc::Seek(f, 9);
  pc::BlockRead(f, buf, 2);  // without a count, a short read is an error
  EXPECT_EQ(pc::IOResult(), 100);
  pc::Close(f);
  EXPECT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(M().files.OpenCount(), 0);
}

}  // namespace
