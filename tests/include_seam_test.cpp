// The build keeps the seam between the system and the emulated PC: the system's folders see the
// platform only through platform/pc.h and never SDL, libpng or the C library's file and process
// calls; the platform sees the system only through the hosts' program entry points.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::set<std::string> kSystemFolders = {"frontend", "toolkit", "input", "graphics", "support"};

// Headers of the C library's file and process calls, and of the libraries only hosts may use.
const std::set<std::string> kHostOnlyHeaders = {
    "cstdio",   "stdio.h",  "cstdlib", "stdlib.h", "fstream", "iostream", "filesystem", "csignal",
    "signal.h", "unistd.h", "fcntl.h", "dirent.h", "spawn.h", "thread",   "png.h",      "pngconf.h"};

bool HostOnly(const std::string& header) {
  if (kHostOnlyHeaders.count(header)) return true;
  return header.starts_with("SDL") || header.starts_with("sys/") || header.starts_with("libpng");
}

std::string FirstFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// A file and a header it includes, both as written from the source root.
using Include = std::pair<std::string, std::string>;

// Includes the seam allows while their owners move them out; empty since the last was mended.
const std::set<Include> kKnownExceptions = {};

struct SeamReport {
  std::set<std::string> foldersRead;
  std::vector<std::string> violations;
};

std::string Why(const std::string& file, const std::string& header) {
  const std::string folder = FirstFolder(file);
  if (folder == "platform") return file + " includes the system's " + header;
  if (FirstFolder(header) == "platform") return file + " includes " + header + " instead of platform/pc.h";
  return file + " includes the host-only <" + header + ">";
}

bool Breaks(const std::string& file, const std::string& header) {
  const std::string folder = FirstFolder(file);
  if (folder == "platform") {
    if (fs::path(file).filename() == "main.cpp" && file.find('/') != file.rfind('/')) return false;
    return kSystemFolders.count(FirstFolder(header)) > 0;
  }
  if (FirstFolder(header) == "platform") return header != "platform/pc.h";
  return HostOnly(header);
}

SeamReport CheckSeam(const fs::path& root, const std::set<Include>& exceptions = {}) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  SeamReport report;
  std::set<std::string> folders = kSystemFolders;
  folders.insert("platform");
  for (const std::string& folder : folders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
      report.foldersRead.insert(folder);
      const std::string file = entry.path().lexically_relative(root).generic_string();
      std::ifstream in(entry.path());
      std::smatch match;
      for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, match, kInclude)) continue;
        const std::string header = match[1];
        if (Breaks(file, header) && !exceptions.count({file, header}))
          report.violations.push_back(Why(file, header));
      }
    }
  }
  return report;
}

TEST(IncludeSeam, TheSourceTreeKeepsIt) {
  const SeamReport report = CheckSeam(VORTELLAN_SOURCE_DIR, kKnownExceptions);
  std::set<std::string> expected = kSystemFolders;
  expected.insert("platform");
  EXPECT_EQ(report.foldersRead, expected) << "every folder of the seam was read";
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
}

// The checker itself, on small trees of one file each: every kind of leak is caught, and what
// the seam allows passes.
struct Planted {
  const char* file;
  const char* line;
  bool breaks;
};

class PlantedTree : public ::testing::TestWithParam<Planted> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vortellan-seam-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_P(PlantedTree, IsCaughtExactlyWhenItBreaksTheSeam) {
  const Planted& p = GetParam();
  fs::create_directories((root_ / p.file).parent_path());
  std::ofstream(root_ / p.file) << "#pragma once\n" << p.line << "\nint x;\n";
  const SeamReport report = CheckSeam(root_);
  ASSERT_EQ(report.foldersRead, std::set<std::string>{FirstFolder(p.file)});
  if (p.breaks) {
    ASSERT_EQ(report.violations.size(), 1u) << p.file << ": " << p.line;
    EXPECT_NE(report.violations[0].find(p.file), std::string::npos) << report.violations[0];
  } else {
    EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Leaks, PlantedTree,
    ::testing::Values(Planted{"frontend/menu.cpp", "#include \"platform/machine.h\"", true},
                      Planted{"toolkit/box.h", "#include \"platform/sdl/window_host.h\"", true},
                      Planted{"input/mouse.cpp", "#include <SDL.h>", true},
                      Planted{"input/keys.cpp", "#include <SDL2/SDL_events.h>", true},
                      Planted{"graphics/picture.cpp", "#include <png.h>", true},
                      Planted{"support/blocks.cpp", "#include <cstdio>", true},
                      Planted{"support/blocks.cpp", "#  include   <stdio.h>", true},
                      Planted{"graphics/font.cpp", "#include <fstream>", true},
                      Planted{"frontend/entry.cpp", "#include <cstdlib>", true},
                      Planted{"frontend/entry.cpp", "#include <unistd.h>", true},
                      Planted{"toolkit/stack.cpp", "#include <sys/stat.h>", true},
                      Planted{"platform/vga.cpp", "#include \"graphics/font.h\"", true},
                      Planted{"platform/headless/scripted_host.cpp", "#include \"support/exit_chain.h\"",
                              true},
                      Planted{"platform/main.cpp", "#include \"frontend/program_entry.h\"", true}));

INSTANTIATE_TEST_SUITE_P(
    Allowed, PlantedTree,
    ::testing::Values(Planted{"frontend/menu.cpp", "#include \"platform/pc.h\"", false},
                      Planted{"graphics/drawing.cpp", "#include <cstring>", false},
                      Planted{"toolkit/box.cpp", "#include \"support/heap_object.h\"", false},
                      Planted{"support/blocks.cpp", "// #include <cstdio> once wrote a trace", false},
                      Planted{"platform/sdl/main.cpp", "#include \"frontend/program_entry.h\"", false},
                      Planted{"platform/headless/main.cpp", "#include \"frontend/program_entry.h\"", false},
                      Planted{"platform/sdl/window_host.cpp", "#include <SDL.h>", false},
                      Planted{"platform/png_writer.cpp", "#include <png.h>", false}));

}  // namespace
