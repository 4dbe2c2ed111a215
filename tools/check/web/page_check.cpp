// The checks vortellan-check makes of the files and pictures of a game directory, for the page:
// it runs them on the directory it has prepared before the program starts on it, and again after
// a run-time error, and shows the errors in vortellan-check's own words.
#include <emscripten.h>

#include <string>

#include "frontend/main_menu.h"
#include "tools/check/findings.h"
#include "tools/check/game_directory.h"
#include "tools/check/picture_check.h"

namespace {

std::string report;

// The file's own name: the page shows the directory by its own name, not by its place in memory.
std::string FileName(const std::string& shown) {
  const size_t slash = shown.find_last_of('/');
  return slash == std::string::npos ? shown : shown.substr(slash + 1);
}

}  // namespace

extern "C" {

// The errors vortellan-check would report for the files and pictures of directory, one a line as
// "NAME: message; hint", or "" when there are none.
EMSCRIPTEN_KEEPALIVE const char* web_check(const char* directory) {
  check::Findings findings;
  {
    check::GameDirectory game(directory);
    for (const check::GameFile& file : check::CheckFiles(game, findings))
      if (file.Role == check::FileRole::Picture)
        check::CheckPicture(
            game, file.DosName,
            file.DosName == kMainPicture ? check::PictureUse::Title : check::PictureUse::Backdrop, findings);
  }
  report.clear();
  for (const check::Finding& finding : findings.Items()) {
    if (finding.Level != check::Severity::Error) continue;
    report += FileName(finding.File) + ": " + finding.Message;
    if (!finding.Hint.empty()) report += "; " + finding.Hint;
    report += "\n";
  }
  return report.c_str();
}

}  // extern "C"
