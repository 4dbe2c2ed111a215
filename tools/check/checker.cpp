#include "tools/check/checker.h"

#include "frontend/main_menu.h"
#include "toolkit/interface_colours.h"
#include "tools/check/briefing_check.h"
#include "tools/check/game_directory.h"
#include "tools/check/picture_check.h"

namespace check {

int CheckGameDirectory(const std::filesystem::path& directory, bool fix, Findings& findings) {
  GameDirectory game(directory);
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
