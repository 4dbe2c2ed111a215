// DOS files on the host: text lines as the runtime reads them, names without letter case,
// and the DOS error numbers for the host's failures.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/machine_fixture.h"
#include "support/process_io.h"

namespace {

[[maybe_unused]] std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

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
    pc::DosString line;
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
  // A file used the other way than it was opened, as the runtime answers it.
  Put("in.txt", "x\r\n");
  pc::Reset(f, "in.txt");
  pc::WriteLn(f, "y");
  EXPECT_EQ(pc::IOResult(), pc::kFileNotOpenForOutput);
  pc::Close(f);
  pc::Rewrite(f, "out.txt");
  pc::DosString line;
  pc::ReadLn(f, line);
  EXPECT_EQ(pc::IOResult(), pc::kFileNotOpenForInput);
  pc::Close(f);
  EXPECT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(Get("in.txt"), "x\r\n");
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

TEST_F(DosFilesTest, ALinkToADeviceIsReplacedNotWrittenThrough) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::filesystem::create_symlink("/dev/full", Dir() / "mission.bat");
  pc::TextFile f;
  pc::Rewrite(f, "mission.bat");
  pc::WriteLn(f, "@echo off");
  pc::Close(f);
  EXPECT_EQ(pc::IOResult(), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Dir() / "mission.bat")));
  EXPECT_EQ(Get("mission.bat"), "@echo off\r\n");
}

// Until Close, the old file is there under its name, and nothing of the new one is.
TEST_F(DosFilesTest, ARewrittenFileTakesItsNameWhole) {
  Put("mission.bat", "old\r\n");
  pc::TextFile f;
  pc::Rewrite(f, "mission.bat");
  pc::WriteLn(f, "new");
  ASSERT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(Get("mission.bat"), "old\r\n");
  pc::Close(f);
  ASSERT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(Get("mission.bat"), "new\r\n");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Dir())) ++entries;
  EXPECT_EQ(entries, 1);
}

// POSIX only: FIFOs, sockets and /dev (Windows' devices: tests/windows/seam_test.cpp).
#ifndef _WIN32
// Opening anything but a regular file is refused at once, however long the other end waits.
TEST_F(DosFilesTest, OnlyRegularFilesOpenAndNothingBlocks) {
  ASSERT_EQ(mkfifo((Dir() / "fifo.pcx").c_str(), 0666), 0);
  std::filesystem::create_directory(Dir() / "folder.txt");
  std::filesystem::create_symlink("/dev/zero", Dir() / "zero.txt");
  std::filesystem::create_symlink("fifo.pcx", Dir() / "tofifo.txt");
  Put("real.txt", "x");
  std::filesystem::create_symlink("real.txt", Dir() / "link.txt");
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (Dir() / "sock.txt").string();
  const bool haveSocket = socketPath.size() < sizeof address.sun_path;
  if (haveSocket) {
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {{"fifo.pcx", 5},   {"folder.txt", 5}, {"zero.txt", 5},
                        {"tofifo.txt", 5}, {"link.txt", 0},   {"sock.txt", haveSocket ? 5 : 2}};
  for (const Case& c : cases) {
    pc::RawFile raw;
    pc::Reset(raw, c.name);
    EXPECT_EQ(pc::IOResult(), c.expected) << c.name;
    if (c.expected == 0) {
      EXPECT_EQ(pc::FileSize(raw), 1);
      pc::Close(raw);
    }
    pc::TextFile text;
    pc::Reset(text, c.name);
    EXPECT_EQ(pc::IOResult(), c.expected) << c.name;
    if (c.expected == 0) pc::Close(text);
  }
  close(sock);
  EXPECT_EQ(M().files.OpenCount(), 0);
}
#endif

// DOS's largest file is 2 GiB - 1: the size of anything at least that large is that.
TEST_F(DosFilesTest, FileSizeNeverOverflows) {
  const std::pair<int64_t, int32_t> cases[] = {{0, 0},
                                               {INT32_MAX - 1, INT32_MAX - 1},
                                               {INT32_MAX, INT32_MAX},
                                               {int64_t{1} << 31, INT32_MAX},
                                               {int64_t{5} << 30, INT32_MAX}};
  for (const auto& [bytes, size] : cases) {
    Put("big.pcx", "");
    std::filesystem::resize_file(Dir() / "big.pcx", static_cast<uintmax_t>(bytes));
    pc::RawFile f;
    pc::Reset(f, "big.pcx");
    EXPECT_EQ(pc::FileSize(f), size) << bytes;
    EXPECT_EQ(pc::Eof(f), bytes == 0);
    pc::Close(f);
    EXPECT_EQ(pc::IOResult(), 0);
  }
}

// POSIX only: the reads are counted in /proc, and wine counts none of a process's reads.
#ifndef _WIN32
// A line of two gigabytes (a sparse file) is skipped in large reads, not byte by byte.
TEST_F(DosFilesTest, AnOverLongLineIsSkippedQuickly) {
  const auto path = Dir() / "long.txt";
  {
    std::ofstream out(path, std::ios::binary);
    out << "first";
    out.seekp((int64_t{1} << 31) - 7);
    out << "\r\nnext\r\n";
  }
  pc::TextFile f;
  pc::Reset(f, "long.txt");
  pc::DosString line;
  const uint64_t readsBefore = ReadCallsSoFar();
  pc::ReadLn(f, line);
  const uint64_t reads = ReadCallsSoFar() - readsBefore;
  EXPECT_EQ(pc::IOResult(), 0);
  EXPECT_EQ(line.Length, 255);
  EXPECT_EQ(line.View().substr(0, 6), std::string_view("first\0", 6));
  pc::ReadLn(f, line);
  EXPECT_EQ(line.View(), "next");
  EXPECT_TRUE(pc::Eof(f));
  pc::Close(f);
  // Two gigabytes in reads of a megabyte (a few more at the line's start and end).
  EXPECT_GT(reads, 1000u);
  EXPECT_LT(reads, 2100u);
}
#endif

// POSIX only: a Windows directory ignores letter case, so it holds no twins to choose from.
#ifndef _WIN32
// Names that differ only in letter case: the lower-case one when it is there, else the first in
// byte order; the same on every file system, whatever order it lists a directory in.
TEST_F(DosFilesTest, CaseTwinsGiveTheSameChoiceEverywhere) {
  struct Case {
    std::vector<std::string> names;  // in the order they are made
    std::string chosen;
  };
  const Case cases[] = {
      {{"MAIN.PCX", "main.pcx", "Main.pcx"}, "main.pcx"},
      {{"Main.pcx", "MAIN.PCX", "main.PCX"}, "MAIN.PCX"},
      {{"main.PCX", "Main.pcx"}, "Main.pcx"},
  };
  std::vector<std::filesystem::path> places = {Dir()};
  std::string shm = "/dev/shm/vortellan-twins-XXXXXX";
  if (std::filesystem::is_directory("/dev/shm") && mkdtemp(shm.data())) places.emplace_back(shm);
  for (const auto& place : places) {
    SCOPED_TRACE(place.string());
    Boot(pc::MachineOptions{.directory = place});
    for (const Case& c : cases) {
      for (const auto& n : c.names) std::filesystem::remove(place / n);
      for (const auto& n : c.names) std::ofstream(place / n, std::ios::binary) << n;
      EXPECT_EQ(M().files.Resolve("main.pcx").filename(), c.chosen);
      pc::TextFile f;
      pc::Reset(f, "MAIN.PCX");
      pc::DosString line;
      pc::ReadLn(f, line);
      pc::Close(f);
      EXPECT_EQ(pc::IOResult(), 0);
      EXPECT_EQ(line.View(), c.chosen) << "read another twin";
      // The hand-off replaces the one that is read.
      pc::Rewrite(f, "Main.Pcx");
      pc::WriteLn(f, "new");
      pc::Close(f);
      EXPECT_EQ(pc::IOResult(), 0);
      EXPECT_EQ(Slurp(place / c.chosen), "new\r\n");
      for (const auto& n : c.names) std::filesystem::remove(place / n);
    }
  }
  if (places.size() > 1)
    std::filesystem::remove_all(places[1]);
  else
    GTEST_SKIP() << "no /dev/shm for a second file system";
}
#endif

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
