#include "tools/check/checker.h"

#include "frontend/main_menu.h"
#include "platform/dos_files.h"
#include "platform/os/replace.h"
#include "toolkit/interface_colours.h"
#include "tools/check/briefing_check.h"
#include "tools/check/game_directory.h"
#include "tools/check/picture_check.h"

namespace check {

int CheckGameDirectory(const std::filesystem::path& directory, bool fix, Findings& findings) {
  GameDirectory game(directory);
  pc::os::Directory held(directory);
  const auto briefing = [](std::string_view target) {
    for (const GameFile& file : ProgramFiles())
      if (file.Role == FileRole::Briefing && pc::SameDosName(target, file.DosName)) return true;
    return false;
  };
  // --fix writes the briefings the way the program writes mission.bat: what a kill left of
  // its own writes goes first; any other such leftover is named, for its program to remove.
  if (fix) pc::os::RemoveDeadTemporaries(held, briefing);
  for (const std::string& name : pc::os::DeadTemporaries(held, [](std::string_view) { return true; }))
    findings.Add((directory / name).string(), Severity::Warning,
                 "a temporary file left by a write of " + std::string(pc::os::TemporaryTarget(name)) +
                     " that was cut short; its process is gone",
                 "the program never reads it: remove it");
  const std::vector<GameFile> readable = CheckFiles(game, findings);
  if (fix)
    for (const GameFile& file : readable)
      if (file.Role == FileRole::Briefing) FixBriefing(game, file.DosName, findings);
  // The slots start from the program's load values, and each match takes on from the last.
  ResetInterfaceColoursState();
  for (const GameFile& file : readable) {
    if (file.Role == FileRole::Picture)
      CheckPicture(game, file.DosName,
                   file.DosName == kMainPicture ? PictureUse::Title : PictureUse::Backdrop, findings);
    else
      CheckBriefing(game, file.DosName, findings);
  }
  return static_cast<int>(readable.size());
}

int ExitStatus(const Findings& findings, bool werror) {
  const int errors = findings.Count(Severity::Error) + (werror ? findings.Count(Severity::Warning) : 0);
  return errors > 0 ? 1 : 0;
}

}  // namespace check
