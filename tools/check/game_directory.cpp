/*
 * Lists the files the program needs, starts an emulated machine in the game directory, and checks
 * that each file can be opened there. GameDirectory must be built first, since CheckFiles asks it
 * which host file a DOS name leads to. CheckFiles then puts each file through a chain of tests,
 * from missing to unreadable, and the first error drops the file. The files that pass keep the
 * order of ProgramFiles, which the later checks follow.
 */
#include "tools/check/game_directory.h"

#include <algorithm>

#include "frontend/campaign_menus.h"
#include "frontend/main_menu.h"
#include "frontend/program_entry.h"
#include "graphics/font.h"
#include "graphics/screen_pages.h"
#include "platform/os/files.h"

namespace check {

namespace fs = std::filesystem;

std::vector<GameFile> ProgramFiles() {
  std::vector<GameFile> files = {{kMainPicture, FileRole::Picture}, {kPearlPicture, FileRole::Picture}};
  std::vector<std::string> briefings;
  for (const MissionRow& row : MissionTable) briefings.emplace_back(row.Briefing.View());
  // Sorting makes the order of the briefings independent of the order of the mission rows.
  std::sort(briefings.begin(), briefings.end());
  for (const std::string& b : briefings) files.push_back({b, FileRole::Briefing});
  return files;
}

GameDirectory::GameDirectory(fs::path directory) : directory_(std::move(directory)) {
  pc::MachineOptions options;
  options.directory = directory_;
  machine_ = std::make_unique<pc::Machine>(options);
  // The scope is entered before the start-up calls below, and needs the machine to exist already.
  scope_.emplace(*machine_);
  // The program's own start-up as far as pictures and text need it: pictures load into page 1,
  // the font is measured from the built-in block.
  ZeroProgramData();
  InitGraphics();
  InitFont();
  StartGraphics(2);
  SelectPage(1);
}

// Members are destroyed in reverse order of declaration, so scope_ ends while machine_ is still
// alive. Keep them declared in that order.
GameDirectory::~GameDirectory() = default;

fs::path GameDirectory::Opens(const std::string& dosName) const { return machine_->files.Resolve(dosName); }

std::string GameDirectory::Shown(const std::string& dosName) const {
  // Taking only the file name from the resolved path shows the letter case found on the host,
  // under the directory as the user gave it.
  return (directory_ / Opens(dosName).filename()).string();
}

namespace {

const char* KindOf(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::directory:
      return "a directory";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a regular file";
  }
}

std::string MissingEffect(const GameFile& file) {
  // The main picture is also a Picture, so its own effect has to be chosen before the general one.
  if (file.DosName == kMainPicture)
    return "without it the screen stays black, the menus included, since the palette comes with the picture";
  if (file.Role == FileRole::Picture)
    return "without it the side menu and the mission lists open over a plain panel";
  // The first mission that uses the briefing lends its name to the message.
  for (const MissionRow& m : MissionTable)
    if (m.Briefing.View() == file.DosName)
      return std::string("choosing its mission \"") + m.Mission + "\" (" + m.List +
             ") ends the program with run-time error 2";
  return "choosing its mission ends the program with run-time error 2";
}

}  // namespace

std::vector<GameFile> CheckFiles(GameDirectory& game, Findings& findings) {
  std::vector<GameFile> readable;
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(game.Directory(), ec)) entries.push_back(entry.path());
  // If the directory cannot be opened the loop above does not run, and one error stands for the
  // whole directory instead of a "missing" for each file.
  if (ec) {
    findings.Add(game.Directory().string(), Severity::Error, "cannot read the directory: " + ec.message());
    return readable;
  }
  for (const GameFile& file : ProgramFiles()) {
    std::vector<std::string> twins;
    for (const fs::path& p : entries)
      if (pc::SameDosName(p.filename().string(), file.DosName)) twins.push_back(p.filename().string());
    // Directory order is unspecified; sorting keeps the message the same from run to run.
    std::sort(twins.begin(), twins.end());
    const fs::path opened = game.Opens(file.DosName);
    const std::string shown = game.Shown(file.DosName);
    if (twins.empty()) {
      // No host file matched, so the path is built from the DOS name itself.
      findings.Add((game.Directory() / file.DosName).string(), Severity::Error,
                   "missing; " + MissingEffect(file));
      continue;
    }
    // Twins earn only a warning, and the tests go on with the one the program opens.
    if (twins.size() > 1) {
      std::string list;
      for (const std::string& t : twins) list += (list.empty() ? "" : ", ") + t;
      findings.Add(shown, Severity::Warning,
                   std::to_string(twins.size()) + " names differ only in letter case (" + list +
                       "); DOS names ignore case, and the program opens " + opened.filename().string(),
                   "keep one of them");
    }
    // symlink_status looks at the link itself and status follows it; a link whose target does not
    // exist shows up only by comparing the two. This comes before the test for a regular file,
    // which would otherwise report it as the wrong kind of file.
    const fs::file_status link = fs::symlink_status(opened, ec);
    const fs::file_status target = fs::status(opened, ec);
    if (fs::is_symlink(link) && !fs::exists(target)) {
      findings.Add(shown, Severity::Error,
                   "a symbolic link to a file that does not exist; " + MissingEffect(file));
      continue;
    }
    if (!fs::is_regular_file(target)) {
      findings.Add(shown, Severity::Error,
                   std::string("is ") + KindOf(target) + ", not a file; the program cannot read it as one",
                   "put the file itself in its place");
      continue;
    }
    // Permission is asked last, once the name is known to lead to a regular file.
    if (!pc::os::MayRead(opened)) {
      findings.Add(shown, Severity::Error, "cannot be read (no permission); " + MissingEffect(file),
                   "make it readable (chmod a+r)");
      continue;
    }
    readable.push_back(file);
  }
  return readable;
}

}  // namespace check
