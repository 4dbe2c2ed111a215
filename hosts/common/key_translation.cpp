/*
 * Turns a host key into the PC key to send, using both the character it types and its position.
 * TranslateKey tries the label table first for keys whose character depends on the layout, and
 * falls back to the position table; other keys go by position alone. Both tables hold key names,
 * which pc::KeyByName turns into codes. A result with make 0 means that the PC keyboard has no
 * such key.
 */
#include "hosts/common/key_translation.h"

#include <string_view>

namespace window_host {

namespace {

// Pairs a physical position with a PC key name. Two positions may share a name, as both backslash
// positions do, but a position should appear once because the search stops at the first match.
struct ByPlace {
  SDL_Scancode scancode;
  std::string_view name;
};

// Every host key by its place on a US keyboard, named as the PC keyboard's keys are.
// clang-format off
constexpr ByPlace kPlaces[] = {
    {SDL_SCANCODE_ESCAPE, "esc"}, {SDL_SCANCODE_1, "1"}, {SDL_SCANCODE_2, "2"},
    {SDL_SCANCODE_3, "3"}, {SDL_SCANCODE_4, "4"}, {SDL_SCANCODE_5, "5"},
    {SDL_SCANCODE_6, "6"}, {SDL_SCANCODE_7, "7"}, {SDL_SCANCODE_8, "8"},
    {SDL_SCANCODE_9, "9"}, {SDL_SCANCODE_0, "0"}, {SDL_SCANCODE_MINUS, "minus"},
    {SDL_SCANCODE_EQUALS, "equals"}, {SDL_SCANCODE_BACKSPACE, "backspace"}, {SDL_SCANCODE_TAB, "tab"},
    {SDL_SCANCODE_Q, "q"}, {SDL_SCANCODE_W, "w"}, {SDL_SCANCODE_E, "e"},
    {SDL_SCANCODE_R, "r"}, {SDL_SCANCODE_T, "t"}, {SDL_SCANCODE_Y, "y"},
    {SDL_SCANCODE_U, "u"}, {SDL_SCANCODE_I, "i"}, {SDL_SCANCODE_O, "o"},
    {SDL_SCANCODE_P, "p"}, {SDL_SCANCODE_LEFTBRACKET, "lbracket"}, {SDL_SCANCODE_RIGHTBRACKET, "rbracket"},
    {SDL_SCANCODE_RETURN, "enter"}, {SDL_SCANCODE_LCTRL, "ctrl"}, {SDL_SCANCODE_A, "a"},
    {SDL_SCANCODE_S, "s"}, {SDL_SCANCODE_D, "d"}, {SDL_SCANCODE_F, "f"},
    {SDL_SCANCODE_G, "g"}, {SDL_SCANCODE_H, "h"}, {SDL_SCANCODE_J, "j"},
    {SDL_SCANCODE_K, "k"}, {SDL_SCANCODE_L, "l"}, {SDL_SCANCODE_SEMICOLON, "semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "quote"}, {SDL_SCANCODE_GRAVE, "backquote"}, {SDL_SCANCODE_LSHIFT, "lshift"},
    {SDL_SCANCODE_BACKSLASH, "backslash"}, {SDL_SCANCODE_NONUSHASH, "backslash"}, {SDL_SCANCODE_Z, "z"},
    {SDL_SCANCODE_X, "x"}, {SDL_SCANCODE_C, "c"}, {SDL_SCANCODE_V, "v"},
    {SDL_SCANCODE_B, "b"}, {SDL_SCANCODE_N, "n"}, {SDL_SCANCODE_M, "m"},
    {SDL_SCANCODE_COMMA, "comma"}, {SDL_SCANCODE_PERIOD, "period"}, {SDL_SCANCODE_SLASH, "slash"},
    {SDL_SCANCODE_RSHIFT, "rshift"}, {SDL_SCANCODE_KP_MULTIPLY, "kpmultiply"}, {SDL_SCANCODE_LALT, "alt"},
    {SDL_SCANCODE_SPACE, "space"}, {SDL_SCANCODE_CAPSLOCK, "capslock"}, {SDL_SCANCODE_F1, "f1"},
    {SDL_SCANCODE_F2, "f2"}, {SDL_SCANCODE_F3, "f3"}, {SDL_SCANCODE_F4, "f4"},
    {SDL_SCANCODE_F5, "f5"}, {SDL_SCANCODE_F6, "f6"}, {SDL_SCANCODE_F7, "f7"},
    {SDL_SCANCODE_F8, "f8"}, {SDL_SCANCODE_F9, "f9"}, {SDL_SCANCODE_F10, "f10"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "numlock"}, {SDL_SCANCODE_SCROLLLOCK, "scrolllock"}, {SDL_SCANCODE_KP_7, "kp7"},
    {SDL_SCANCODE_KP_8, "kp8"}, {SDL_SCANCODE_KP_9, "kp9"}, {SDL_SCANCODE_KP_MINUS, "kpminus"},
    {SDL_SCANCODE_KP_4, "kp4"}, {SDL_SCANCODE_KP_5, "kp5"}, {SDL_SCANCODE_KP_6, "kp6"},
    {SDL_SCANCODE_KP_PLUS, "kpplus"}, {SDL_SCANCODE_KP_1, "kp1"}, {SDL_SCANCODE_KP_2, "kp2"},
    {SDL_SCANCODE_KP_3, "kp3"}, {SDL_SCANCODE_KP_0, "kp0"}, {SDL_SCANCODE_KP_PERIOD, "kpperiod"},
    {SDL_SCANCODE_F11, "f11"}, {SDL_SCANCODE_F12, "f12"}, {SDL_SCANCODE_KP_ENTER, "kpenter"},
    {SDL_SCANCODE_RCTRL, "rctrl"}, {SDL_SCANCODE_KP_DIVIDE, "kpslash"}, {SDL_SCANCODE_RALT, "ralt"},
    {SDL_SCANCODE_HOME, "home"}, {SDL_SCANCODE_UP, "up"}, {SDL_SCANCODE_PAGEUP, "pgup"},
    {SDL_SCANCODE_LEFT, "left"}, {SDL_SCANCODE_RIGHT, "right"}, {SDL_SCANCODE_END, "end"},
    {SDL_SCANCODE_DOWN, "down"}, {SDL_SCANCODE_PAGEDOWN, "pgdn"}, {SDL_SCANCODE_INSERT, "ins"},
    {SDL_SCANCODE_DELETE, "del"},
};
// clang-format on

// The 102nd key of international keyboards ("<>" beside the left Shift), which the PC
// keyboard of that kind sends as 56h.
constexpr pc::PcKey kInternationalKey{0x56, false};

// Pairs the character a key types under the host's current layout with the PC key that types it on
// a US keyboard.
struct ByLabel {
  SDL_Keycode sym;
  std::string_view name;
};

// The characters of the US keyboard's unshifted keys, by the key that types them.
// clang-format off
constexpr ByLabel kLabels[] = {
    {SDLK_a, "a"}, {SDLK_b, "b"}, {SDLK_c, "c"}, {SDLK_d, "d"}, {SDLK_e, "e"}, {SDLK_f, "f"},
    {SDLK_g, "g"}, {SDLK_h, "h"}, {SDLK_i, "i"}, {SDLK_j, "j"}, {SDLK_k, "k"}, {SDLK_l, "l"},
    {SDLK_m, "m"}, {SDLK_n, "n"}, {SDLK_o, "o"}, {SDLK_p, "p"}, {SDLK_q, "q"}, {SDLK_r, "r"},
    {SDLK_s, "s"}, {SDLK_t, "t"}, {SDLK_u, "u"}, {SDLK_v, "v"}, {SDLK_w, "w"}, {SDLK_x, "x"},
    {SDLK_y, "y"}, {SDLK_z, "z"}, {SDLK_0, "0"}, {SDLK_1, "1"}, {SDLK_2, "2"}, {SDLK_3, "3"},
    {SDLK_4, "4"}, {SDLK_5, "5"}, {SDLK_6, "6"}, {SDLK_7, "7"}, {SDLK_8, "8"}, {SDLK_9, "9"},
    {SDLK_MINUS, "minus"}, {SDLK_EQUALS, "equals"}, {SDLK_LEFTBRACKET, "lbracket"}, {SDLK_RIGHTBRACKET, "rbracket"}, {SDLK_BACKSLASH, "backslash"}, {SDLK_SEMICOLON, "semicolon"},
    {SDLK_QUOTE, "quote"}, {SDLK_BACKQUOTE, "backquote"}, {SDLK_COMMA, "comma"}, {SDLK_PERIOD, "period"}, {SDLK_SLASH, "slash"},
};
// clang-format on

// The keys whose label moves with the layout: the letters, the digit row and the signs.
bool CarriesCharacter(SDL_Scancode scancode) {
  // Relies on the order of SDL's scancodes: A to Z, then 1 to 9, then 0, so the first range ends
  // at 0 and not at 9. Enter, Escape, Backspace, Tab and Space lie between the two ranges and are
  // left out, as are the function keys and the keypad.
  return (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_0) ||
         (scancode >= SDL_SCANCODE_MINUS && scancode <= SDL_SCANCODE_SLASH) ||
         scancode == SDL_SCANCODE_NONUSBACKSLASH;
}

// Ignores the layout entirely. The international key is answered first because kPlaces has no
// entry for it.
pc::PcKey ByPlaceOf(SDL_Scancode scancode) {
  if (scancode == SDL_SCANCODE_NONUSBACKSLASH) return kInternationalKey;
  for (const ByPlace& p : kPlaces)
    if (p.scancode == scancode) return pc::KeyByName(p.name);
  return {0, false};
}

// Finds only the unshifted US characters; a letter such as "ö" gives make 0, which sends the
// caller on to the position.
pc::PcKey ByLabelOf(SDL_Keycode sym) {
  for (const ByLabel& l : kLabels)
    if (l.sym == sym) return pc::KeyByName(l.name);
  return {0, false};
}

}  // namespace

// On a French layout the key at the US Q position types "a", so the program receives A, as the
// keycap says. On a German layout the key at the semicolon position types "ö", which has no label
// entry, so it is sent as semicolon. The international key goes the same way: typing "<" it falls
// back to 56h, but where the layout puts a backslash on it, the PC's backslash key is sent.
pc::PcKey TranslateKey(SDL_Keycode sym, SDL_Scancode scancode) {
  if (CarriesCharacter(scancode)) {
    const pc::PcKey labelled = ByLabelOf(sym);
    // Only a label that was found settles the matter; otherwise a key that types a foreign
    // character would be lost.
    if (labelled.make != 0) return labelled;
  }
  return ByPlaceOf(scancode);
}

}  // namespace window_host
