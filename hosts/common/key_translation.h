#pragma once
// From the host's keys to the keys of the PC keyboard the program knows.
//
// Keys that carry a character (letters, digits, signs) follow the label the host's layout puts
// on them: a player on a QWERTZ or AZERTY keyboard who presses the key marked Y gets the PC's
// Y, wherever that key sits. A labelled character that the US keyboard has no unshifted key
// for (an accented letter, "&" on the AZERTY digit row) falls back to the key in that place.
// Every other key (keypad, cursor block, function keys, Esc, Enter, the shifts) keeps its place.
#include <SDL.h>

#include "platform/pc_keys.h"

namespace window_host {

// The PC key for a host key; make 0 when the PC keyboard has none (the Windows keys, media keys).
pc::PcKey TranslateKey(SDL_Keycode sym, SDL_Scancode scancode);

}  // namespace window_host
