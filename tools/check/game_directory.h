#pragma once
// A game directory as the program sees it: the emulated PC working in that directory, with the
// program's graphics and font started, and the files the program reads from it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tools/check/findings.h"

namespace check {

enum class FileRole { Picture, Briefing };

struct GameFile {
  std::string DosName;  // as the program asks for it
  FileRole Role;
};
// The files the program reads, in the order it first reads them along the walk.
std::vector<GameFile> ProgramFiles();

class GameDirectory {
 public:
  explicit GameDirectory(std::filesystem::path directory);
  ~GameDirectory();
  GameDirectory(const GameDirectory&) = delete;
  GameDirectory& operator=(const GameDirectory&) = delete;

  pc::Machine& Machine() { return *machine_; }
  const std::filesystem::path& Directory() const { return directory_; }
  // The host file the program opens for a DOS name (which of several case twins it takes).
  std::filesystem::path Opens(const std::string& dosName) const;
  // The name to report a file by: the directory as given, then the name of the file opened.
  std::string Shown(const std::string& dosName) const;

 private:
  std::filesystem::path directory_;
  std::unique_ptr<pc::Machine> machine_;
  std::optional<pc::MachineScope> scope_;
};

// Presence and kind of every file the program reads. Answers the DOS names of those that are
// regular files the program can open and read.
std::vector<GameFile> CheckFiles(GameDirectory& game, Findings& findings);

}  // namespace check
