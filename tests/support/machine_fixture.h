#pragma once
// A fresh emulated PC for each test, current for the test's lifetime, working in a temporary
// directory of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "tests/support/temp_dir.h"

class MachineTest : public ::testing::Test {
 protected:
  // Options a test may change before calling Boot (SetUp boots with the defaults). The files
  // written are not flushed to the disk: only a power cut shows the flushes, which cost tens of
  // milliseconds on a busy machine (the hand-off's own tests make machines that flush).
  void Boot(pc::MachineOptions options = {}) {
    scope_.reset();
    if (options.directory == ".") options.directory = Dir();
    options.disk.flush = false;
    machine_ = std::make_unique<pc::Machine>(options);
    scope_.emplace(*machine_);
  }
  void SetUp() override { Boot(); }
  void TearDown() override {
    scope_.reset();
    machine_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  pc::Machine& M() { return *machine_; }
  const std::filesystem::path& Dir() {
    if (dir_.empty()) {
      dir_ = MakeTempDir("vortellan-test");
    }
    return dir_;
  }
  // Runs code that may end the program; answers the exit code, or -1 when it returned.
  template <typename F>
  int Ends(F&& f) {
    try {
      f();
    } catch (const pc::ProgramEnd& end) {
      return end.exitCode;
    }
    return -1;
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<pc::Machine> machine_;
  std::optional<pc::MachineScope> scope_;
};
