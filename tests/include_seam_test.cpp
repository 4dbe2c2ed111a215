// The build keeps the layers apart, from the includes of every source file:
// - the system's folders see the emulated PC only through platform/pc.h, never a host, SDL,
//   libpng or the C library's file and process calls, and each includes only its own layer
//   and the ones below it (support, input, graphics, toolkit, frontend);
// - the PC (platform/) includes nothing of the system or the hosts and no library beyond the C++
//   runtime, except its OS seam (platform/os/), where the operating system's calls live;
// - no host includes another (hosts/common/ is the layer they share), none includes the
//   operating system's headers (it calls through platform/os/), and a host reaches the program
//   only through frontend/program_entry.h, from its main.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The system's folders, lowest layer first.
const std::vector<std::string> kSystemLayers = {"support", "input", "graphics", "toolkit", "frontend"};

int LayerOf(const std::string& folder) {
  for (size_t i = 0; i < kSystemLayers.size(); ++i)
    if (kSystemLayers[i] == folder) return static_cast<int>(i);
  return -1;
}

// Headers of the C library's file and process calls, and of the libraries only hosts may use.
const std::set<std::string> kHostOnlyHeaders = {
    "cstdio",   "stdio.h",  "cstdlib", "stdlib.h", "fstream", "iostream", "filesystem", "csignal",
    "signal.h", "unistd.h", "fcntl.h", "dirent.h", "spawn.h", "thread",   "png.h",      "pngconf.h"};

bool HostOnly(const std::string& header) {
  if (kHostOnlyHeaders.count(header)) return true;
  return header.starts_with("SDL") || header.starts_with("sys/") || header.starts_with("libpng");
}

// What the PC may include from outside itself: the C++ runtime's headers (no ".h", no folder)
// but its signals, which are the operating system's business; and the memory checkers'
// annotations, which compile to nothing without the checker.
bool CppRuntimeOrAnnotation(const std::string& header) {
  if (header.starts_with("sanitizer/") || header.starts_with("valgrind/")) return true;
  if (header == "csignal") return false;
  return header.find('/') == std::string::npos && header.find('.') == std::string::npos;
}

// The operating system's own headers, whose calls the hosts make through the OS seam.
bool OsHeader(const std::string& header) {
  static const std::set<std::string> kOs = {"unistd.h", "fcntl.h", "dirent.h",  "poll.h",   "signal.h",
                                            "csignal",  "spawn.h", "windows.h", "direct.h", "io.h"};
  return kOs.count(header) || header.starts_with("sys/");
}

std::string FirstFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// hosts/sdl/x.cpp -> "sdl"; "" outside hosts/.
std::string HostOf(const std::string& path) {
  if (FirstFolder(path) != "hosts") return "";
  const std::string rest = path.substr(6);
  return rest.substr(0, rest.find('/'));
}

// A file and a header it includes, both as written from the source root.
using Include = std::pair<std::string, std::string>;

// Includes the seam allows while their owners move them out.
const std::set<Include> kKnownExceptions = {};

struct SeamReport {
  std::set<std::string> foldersRead;
  std::vector<std::string> violations;
};

// Why file may not include header, or "" when it may.
std::string Violation(const std::string& file, const std::string& header, bool quoted) {
  const std::string folder = FirstFolder(file);
  const std::string target = quoted ? FirstFolder(header) : "";
  if (LayerOf(folder) >= 0) {
    if (target == "platform" && header != "platform/pc.h")
      return file + " includes " + header + " instead of platform/pc.h";
    if (target == "hosts" || target == "tools") return file + " includes the host's " + header;
    if (LayerOf(target) > LayerOf(folder)) return file + " includes " + header + " from a layer above it";
    if (!quoted && HostOnly(header)) return file + " includes the host-only <" + header + ">";
    return "";
  }
  if (folder == "platform") {
    if (LayerOf(target) >= 0) return file + " includes the system's " + header;
    if (target == "hosts" || target == "tools") return file + " includes the host's " + header;
    const bool seam = file.starts_with("platform/os/");
    if (!quoted && !seam && !CppRuntimeOrAnnotation(header))
      return file + " includes <" + header + ">, which only the OS seam may";
    return "";
  }
  if (folder == "hosts") {
    const std::string host = HostOf(file);
    if (!quoted && OsHeader(header)) return file + " includes <" + header + ">, which only the OS seam may";
    const std::string other = quoted ? HostOf(header) : "";
    if (!other.empty() && other != host && other != "common")
      return file + " includes " + header + " of another host";
    if (LayerOf(target) >= 0) {
      const bool entry =
          fs::path(file).filename() == "main.cpp" && host != "common" && header == "frontend/program_entry.h";
      if (!entry) return file + " includes the program's " + header + " (a host's main sees program_entry.h)";
    }
  }
  return "";
}

SeamReport CheckSeam(const fs::path& root, const std::set<Include>& exceptions = {}) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  SeamReport report;
  std::vector<std::string> folders = kSystemLayers;
  folders.push_back("platform");
  folders.push_back("hosts");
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
        const std::string header = match[2];
        const std::string why = Violation(file, header, match[1] == "\"");
        if (!why.empty() && !exceptions.count({file, header})) report.violations.push_back(why);
      }
    }
  }
  return report;
}

TEST(IncludeSeam, TheSourceTreeKeepsIt) {
  const SeamReport report = CheckSeam(VORTELLAN_SOURCE_DIR, kKnownExceptions);
  std::set<std::string> expected(kSystemLayers.begin(), kSystemLayers.end());
  expected.insert("platform");
  expected.insert("hosts");
  EXPECT_EQ(report.foldersRead, expected) << "every folder of the seam was read";
  EXPECT_TRUE(report.violations.empty()) << ::testing::PrintToString(report.violations);
}

// Every known exception is still needed: one that is mended leaves the list.
TEST(IncludeSeam, EveryKnownExceptionIsStillThere) {
  for (const auto& [file, header] : kKnownExceptions) {
    std::ifstream in(fs::path(VORTELLAN_SOURCE_DIR) / file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find(header), std::string::npos) << file << " no longer includes " << header;
  }
}

// The files of the PC outside its OS seam that read the environment: what a run does is given
// in MachineOptions, never picked up from the process.
std::vector<std::string> EnvironmentReaders(const fs::path& root) {
  static const std::regex kRead(R"(\b(getenv|secure_getenv|environ)\b)");
  std::vector<std::string> readers;
  for (const auto& entry : fs::recursive_directory_iterator(root / "platform")) {
    const std::string file = entry.path().lexically_relative(root).generic_string();
    if (!entry.is_regular_file() || file.starts_with("platform/os/")) continue;
    std::ifstream in(entry.path());
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    if (std::regex_search(text, kRead)) readers.push_back(file);
  }
  return readers;
}

TEST(IncludeSeam, ThePcReadsNoEnvironment) {
  EXPECT_EQ(EnvironmentReaders(VORTELLAN_SOURCE_DIR), std::vector<std::string>{});
  // And the check sees a reader where there is one, and lets the seam read.
  const fs::path root = MakeTempDir("vortellan-seam");
  fs::create_directories(root / "platform" / "os");
  std::ofstream(root / "platform" / "disk.cpp") << "bool slow = std::getenv(\"SLOW\") != nullptr;\n";
  std::ofstream(root / "platform" / "os" / "posix_user_dirs.cpp")
      << "const char* home = std::getenv(\"HOME\");\n";
  EXPECT_EQ(EnvironmentReaders(root), std::vector<std::string>{"platform/disk.cpp"});
  fs::remove_all(root);
}

// The checker itself, on small trees of one file each: every kind of leak is caught, and what
// the seam allows passes.
struct Planted {
  const char* file;
  const char* line;
  bool breaks;
};

void PrintTo(const Planted& p, std::ostream* os) { *os << p.file << ": " << p.line; }

class PlantedTree : public ::testing::TestWithParam<Planted> {
 protected:
  void SetUp() override { root_ = MakeTempDir("vortellan-seam"); }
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

// Readable test names: the case's number, its file and its header.
std::string CaseName(const ::testing::TestParamInfo<Planted>& info) {
  std::string name = std::to_string(info.index) + "_" + info.param.file + "_" + info.param.line;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Leaks, PlantedTree,
    ::testing::Values(
        // The system sees the PC only through platform/pc.h, and no host or host library.
        Planted{"frontend/menu.cpp", "#include \"platform/machine.h\"", true},
        Planted{"toolkit/box.h", "#include \"hosts/sdl/window_host.h\"", true},
        Planted{"graphics/font.h", "#include \"hosts/common/present.h\"", true},
        Planted{"input/mouse.cpp", "#include <SDL.h>", true},
        Planted{"input/keys.cpp", "#include <SDL2/SDL_events.h>", true},
        Planted{"graphics/picture.cpp", "#include <png.h>", true},
        Planted{"support/blocks.cpp", "#include <cstdio>", true},
        Planted{"support/blocks.cpp", "#  include   <stdio.h>", true},
        Planted{"graphics/font.cpp", "#include <fstream>", true},
        Planted{"frontend/entry.cpp", "#include <cstdlib>", true},
        Planted{"frontend/entry.cpp", "#include <unistd.h>", true},
        Planted{"toolkit/stack.cpp", "#include <sys/stat.h>", true},
        // Each layer of the system sees only the ones below it.
        Planted{"support/exit_chain_list.h", "#include \"toolkit/window_stack.h\"", true},
        Planted{"input/mouse_driver.cpp", "#include \"graphics/screen_pages.h\"", true},
        Planted{"toolkit/buttons.cpp", "#include \"frontend/main_menu.h\"", true},
        // The PC: nothing of the system, no host, no library but the C++ runtime outside its seam.
        Planted{"platform/vga.cpp", "#include \"graphics/font.h\"", true},
        Planted{"platform/main.cpp", "#include \"frontend/program_entry.h\"", true},
        Planted{"platform/machine.cpp", "#include \"hosts/common/present.h\"", true},
        Planted{"platform/vga.cpp", "#include <SDL.h>", true},
        Planted{"platform/dos_files.cpp", "#include <fcntl.h>", true},
        Planted{"platform/video_ram.cpp", "#include <sys/mman.h>", true},
        Planted{"platform/heap.cpp", "#include <emscripten.h>", true},
        Planted{"platform/machine.cpp", "#include <csignal>", true},
        Planted{"platform/os/files.h", "#include \"frontend/briefing.h\"", true},
        // No host includes another; the shared layer includes none of them.
        Planted{"hosts/web/web_host.h", "#include \"hosts/sdl/held_keys.h\"", true},
        Planted{"hosts/sdl/window_host.cpp", "#include \"hosts/headless/scripted_host.h\"", true},
        Planted{"hosts/common/present.cpp", "#include \"hosts/sdl/window_host.h\"", true},
        // The hosts reach the operating system through the OS seam.
        Planted{"hosts/sdl/settings.cpp", "#include <unistd.h>", true},
        Planted{"hosts/common/game_directory.cpp", "#include <sys/stat.h>", true},
        Planted{"hosts/sdl/signal_wake.cpp", "#include <poll.h>", true},
        Planted{"hosts/sdl/window_host.cpp", "#include <csignal>", true},
        // A host reaches the program only through the entry point, from its main.
        Planted{"hosts/headless/scripted_host.cpp", "#include \"support/exit_chain.h\"", true},
        Planted{"hosts/web/main.cpp", "#include \"frontend/campaign_menus.h\"", true},
        Planted{"hosts/sdl/window_host.cpp", "#include \"frontend/program_entry.h\"", true},
        Planted{"hosts/common/main.cpp", "#include \"frontend/program_entry.h\"", true}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Allowed, PlantedTree,
    ::testing::Values(Planted{"frontend/menu.cpp", "#include \"platform/pc.h\"", false},
                      Planted{"graphics/drawing.cpp", "#include <cstring>", false},
                      Planted{"toolkit/box.cpp", "#include \"support/heap_object.h\"", false},
                      Planted{"graphics/scroll_layer.cpp", "#include \"input/keyboard_handler.h\"", false},
                      Planted{"frontend/menu.cpp", "#include \"toolkit/buttons.h\"", false},
                      Planted{"support/blocks.cpp", "// #include <cstdio> once wrote a trace", false},
                      Planted{"platform/machine.cpp", "#include \"platform/vga.h\"", false},
                      Planted{"platform/heap.cpp", "#include <valgrind/memcheck.h>", false},
                      Planted{"platform/dos_files.cpp", "#include <string_view>", false},
                      Planted{"platform/os/posix_files.cpp", "#include <fcntl.h>", false},
                      Planted{"hosts/sdl/main.cpp", "#include \"frontend/program_entry.h\"", false},
                      Planted{"hosts/headless/main.cpp", "#include \"frontend/program_entry.h\"", false},
                      Planted{"hosts/sdl/window_host.cpp", "#include <SDL.h>", false},
                      Planted{"hosts/sdl/window_host.cpp", "#include \"hosts/common/pace.h\"", false},
                      Planted{"hosts/web/web_host.cpp", "#include \"platform/machine.h\"", false},
                      Planted{"hosts/sdl/window_host.cpp", "#include \"platform/os/stop_signals.h\"", false},
                      Planted{"hosts/sdl/main.cpp", "#include <cstdio>", false},
                      Planted{"hosts/common/png_writer.cpp", "#include <png.h>", false}),
    CaseName);

}  // namespace
