#include "hosts/sdl/desktop_boxes.h"

#include <SDL.h>

namespace window_host {

namespace {

// The box's button ids.
constexpr int kPlay = 0, kQuit = 1;

// The line as a box shows it: a capital first, and broken after "; " (and after the first ": "
// when asked), since SDL's boxes do not wrap and a long path would make one wider than a display.
std::string Lines(std::string line, bool afterColon) {
  if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
  if (const size_t colon = line.find(": "); afterColon && colon != std::string::npos) line[colon + 1] = '\n';
  for (size_t at = line.find("; "); at != std::string::npos; at = line.find("; ", at)) line[++at] = '\n';
  return line + ".";
}

}  // namespace

bool PlayWithoutMainPicture(const std::string& warning) {
  // Return plays, as the first button; Esc quits.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kPlay, "Play anyway"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kQuit, "Quit"},
  };
  const std::string text = Lines(warning, true);
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
                               nullptr,
                               kNoMainPictureTitle,
                               text.c_str(),
                               2,
                               buttons,
                               nullptr};
  int chosen = kPlay;
  if (SDL_ShowMessageBox(&box, &chosen) != 0) return true;
  return chosen != kQuit;
}

void ShowHandedOff(const std::string& handOffLine) {
  const std::string text = Lines(handOffLine, false) +
                           "\n\nVORTELLAN does not fly the mission itself. To fly it and come back to the\n"
                           "menu after each flight, name the program that flies it as fly_command in\n"
                           "the settings (see vortellan(6)).";
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, kHandedOffTitle, text.c_str(), nullptr);
}

}  // namespace window_host
