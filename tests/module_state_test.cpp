// ZeroProgramData gives every module variable of the system the value it has when the program
// is loaded, so a test (or a second run in one process) starts from a fresh program. Every
// variable is found in the system library's symbol table, so a module variable added later is
// checked without being listed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/main_menu.h"
#include "frontend/program_entry.h"
#include "hosts/common/script.h"
#include "hosts/headless/scripted_host.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Symbol {
  std::string Name;
  uintptr_t Address = 0;
  size_t Size = 0;
};

// The data and zero-filled symbols of `nm --defined-only -S -C` output.
std::vector<Symbol> DataSymbols(const fs::path& listing) {
  std::vector<Symbol> symbols;
  std::ifstream in(listing);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string address, size, type;
    if (!(fields >> address >> size >> type) || type.size() != 1 ||
        std::string("bBdD").find(type) == std::string::npos)
      continue;
    Symbol s;
    std::getline(fields >> std::ws, s.Name);
    s.Address = std::stoull(address, nullptr, 16);
    s.Size = std::stoull(size, nullptr, 16);
    symbols.push_back(s);
  }
  return symbols;
}

// The system's module variables where they live in this process. A name the library defines
// in several files (a constant of a header) stands for each of its copies.
std::vector<Symbol> ModuleVariables() {
  const fs::path dir = VORTELLAN_BINARY_DIR;
  std::multimap<std::string, Symbol> here;
  for (const Symbol& s : DataSymbols(dir / "module_state_test.symbols")) here.emplace(s.Name, s);
  // Everything is linked at one offset from the listed addresses.
  const auto anchor = here.find("MainPalette");
  if (anchor == here.end() || here.count("MainPalette") != 1) return {};
  const uintptr_t offset = reinterpret_cast<uintptr_t>(&MainPalette) - anchor->second.Address;

  std::set<std::pair<std::string, size_t>> inLibrary;
  for (const Symbol& s : DataSymbols(dir / "system_library.symbols")) inLibrary.insert({s.Name, s.Size});
  std::vector<Symbol> variables;
  for (const auto& [name, s] : here) {
    if (!inLibrary.count({name, s.Size})) continue;
    Symbol v = s;
    v.Address += offset;
    v.Name += "@" + std::to_string(variables.size());
    variables.push_back(v);
  }
  return variables;
}

std::map<std::string, std::vector<uint8_t>> Snapshot(const std::vector<Symbol>& variables) {
  std::map<std::string, std::vector<uint8_t>> bytes;
  for (const Symbol& v : variables) {
    const auto* at = reinterpret_cast<const uint8_t*>(v.Address);
    bytes[v.Name].assign(at, at + v.Size);
  }
  return bytes;
}

// Taken before any test runs: the values of a program just loaded.
std::vector<Symbol> Variables;
std::map<std::string, std::vector<uint8_t>> AtLoad;

class LoadValues : public ::testing::Environment {
 public:
  void SetUp() override {
    Variables = ModuleVariables();
    AtLoad = Snapshot(Variables);
  }
};
const auto* const kLoadValues = ::testing::AddGlobalTestEnvironment(new LoadValues);

class ModuleStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("vortellan-state");
    for (const auto& entry : fs::directory_iterator(fs::path(VORTELLAN_SOURCE_DIR) / "data"))
      fs::copy(entry.path(), dir_ / entry.path().filename());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ModuleStateTest, EveryModuleVariableIsFound) {
  // The menus, the toolkit, the input and graphics modules and the exit chain all keep state.
  std::vector<std::string> names;
  for (const Symbol& v : Variables) names.push_back(v.Name.substr(0, v.Name.rfind('@')));
  for (const char* name : {"MainPalette", "WindowStack", "KeyStateTable", "RowOffsetTable", "ExitChain"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_GT(Variables.size(), 30u) << ::testing::PrintToString(names);
}

TEST_F(ModuleStateTest, AfterAWholeRunZeroProgramDataGivesBackTheLoadValues) {
  // Every screen: the main menu's boxes, the campaigns, both sides, a briefing and back, then
  // the way out.
  const char* walk =
      "click 55 47\nkey enter\n"  // ENCYCLOPEDIA and its message
      "click 55 17\nclick 55 32\nclick 110 17\nclick 160 47\nclick 205 182\nclick 160 182\n"
      "click 55 32\nclick 205 17\nclick 160 62\nclick 205 182\nclick 160 182\n"
      "click 100 167\nkey esc\nkey y\n";
  headless::Script script;
  headless::ScriptError error;
  ASSERT_TRUE(headless::ParseScript(walk, script, error)) << error.Message;
  std::ostringstream diagnostics;
  ASSERT_EQ(headless::RunScript(script, &ProgramEntry, diagnostics, dir_), 0) << diagnostics.str();
  ASSERT_NE(Snapshot(Variables), AtLoad) << "the run changed the module variables";

  ZeroProgramData();
  const auto zeroed = Snapshot(Variables);
  for (const auto& [name, bytes] : AtLoad)
    EXPECT_EQ(zeroed.at(name), bytes) << name.substr(0, name.rfind('@')) << " keeps a value of the run";
}

}  // namespace
