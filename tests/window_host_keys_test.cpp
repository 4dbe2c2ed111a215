// The host's keys as PC keys: labels for the character keys on any layout, places for the
// rest, the E0h keys of the grey blocks; and the keys held down, released when focus goes.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/common/held_keys.h"
#include "hosts/common/key_translation.h"
#include "platform/pc_keys.h"

namespace window_host {
namespace {

struct KeyCase {
  const char* what;
  SDL_Keycode sym;
  SDL_Scancode scancode;
  uint8_t make;
  bool extended;
};

TEST(KeyTranslation, CharacterKeysFollowTheLayoutAndTheRestKeepTheirPlaces) {
  const KeyCase cases[] = {
      {"US Y", SDLK_y, SDL_SCANCODE_Y, 0x15, false},
      {"US N", SDLK_n, SDL_SCANCODE_N, 0x31, false},
      // QWERTZ: Y and Z trade places; the key labelled Y answers Yes.
      {"QWERTZ Y", SDLK_y, SDL_SCANCODE_Z, 0x15, false},
      {"QWERTZ Z", SDLK_z, SDL_SCANCODE_Y, 0x2C, false},
      {"QWERTZ minus beside the right Shift", SDLK_MINUS, SDL_SCANCODE_SLASH, 0x0C, false},
      {"QWERTZ sharp s falls back to its place", 0xDF, SDL_SCANCODE_MINUS, 0x0C, false},
      // AZERTY: A/Q and Z/W trade places, M sits right of L, the comma where US has M.
      {"AZERTY A", SDLK_a, SDL_SCANCODE_Q, 0x1E, false},
      {"AZERTY Q", SDLK_q, SDL_SCANCODE_A, 0x10, false},
      {"AZERTY W", SDLK_w, SDL_SCANCODE_Z, 0x11, false},
      {"AZERTY M", SDLK_m, SDL_SCANCODE_SEMICOLON, 0x32, false},
      {"AZERTY comma", SDLK_COMMA, SDL_SCANCODE_M, 0x33, false},
      {"AZERTY ampersand on the digit row falls back to 1", SDLK_AMPERSAND, SDL_SCANCODE_1, 0x02, false},
      {"the 102nd key", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 0x56, false},
      {"the ISO hash key", SDLK_HASH, SDL_SCANCODE_NONUSHASH, 0x2B, false},
      // Keypad, cursor and function keys by place, whatever the layout labels them.
      {"keypad 8", SDLK_KP_8, SDL_SCANCODE_KP_8, 0x48, false},
      {"keypad 8 with Num Lock off", SDLK_UP, SDL_SCANCODE_KP_8, 0x48, false},
      {"keypad 7 with a letter label", SDLK_y, SDL_SCANCODE_KP_7, 0x47, false},
      {"keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 0x4A, false},
      {"F1 with a letter label", SDLK_a, SDL_SCANCODE_F1, 0x3B, false},
      {"F10", SDLK_F10, SDL_SCANCODE_F10, 0x44, false},
      {"F11", SDLK_F11, SDL_SCANCODE_F11, 0x57, false},
      {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0x01, false},
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0x1C, false},
      {"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0x39, false},
      {"left Alt", SDLK_LALT, SDL_SCANCODE_LALT, 0x38, false},
      // The grey keys: their keypad twins' codes behind E0h.
      {"up", SDLK_UP, SDL_SCANCODE_UP, 0x48, true},
      {"home", SDLK_HOME, SDL_SCANCODE_HOME, 0x47, true},
      {"page down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0x51, true},
      {"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0x53, true},
      {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0x1C, true},
      {"keypad slash", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 0x35, true},
      {"right Ctrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, 0x1D, true},
      {"right Alt", SDLK_RALT, SDL_SCANCODE_RALT, 0x38, true},
      // Keys the PC keyboard of the time did not have.
      {"Windows key", SDLK_LGUI, SDL_SCANCODE_LGUI, 0x00, false},
      {"volume up", SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0x00, false},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(TranslateKey(c.sym, c.scancode), (pc::PcKey{c.make, c.extended})) << c.what;
}

TEST(KeyTranslation, EveryUsKeyByItsOwnLabelIsThePcKeyOfThatName) {
  struct Named {
    SDL_Keycode sym;
    SDL_Scancode scancode;
    const char* name;
  };
  const Named keys[] = {
      {SDLK_a, SDL_SCANCODE_A, "a"},
      {SDLK_z, SDL_SCANCODE_Z, "z"},
      {SDLK_0, SDL_SCANCODE_0, "0"},
      {SDLK_9, SDL_SCANCODE_9, "9"},
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, "equals"},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, "lbracket"},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, "backslash"},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, "quote"},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, "backquote"},
      {SDLK_PERIOD, SDL_SCANCODE_PERIOD, "period"},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, "slash"},
      {SDLK_TAB, SDL_SCANCODE_TAB, "tab"},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, "backspace"},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, "kpperiod"},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, "ins"},
      {SDLK_F12, SDL_SCANCODE_F12, "f12"},
  };
  for (const Named& k : keys) {
    const pc::PcKey expected = pc::KeyByName(k.name);
    ASSERT_NE(expected.make, 0) << k.name;
    EXPECT_EQ(TranslateKey(k.sym, k.scancode), expected) << k.name;
  }
}

constexpr pc::PcKey kA{0x1E, false};
constexpr pc::PcKey kShift{0x2A, false};
constexpr pc::PcKey kUp{0x48, true};

TEST(HeldKeys, AReleaseSendsTheKeyOfItsPressOnce) {
  HeldKeys held;
  held.Press(SDL_SCANCODE_Q, kA);  // an AZERTY A
  // Whatever the key would translate to now, the release is of the key that was pressed.
  EXPECT_EQ(held.Release(SDL_SCANCODE_Q), kA);
  EXPECT_EQ(held.Release(SDL_SCANCODE_Q).make, 0);
  EXPECT_TRUE(held.Empty());
}

TEST(HeldKeys, AKeyThatNeverReachedTheProgramIsNotReleasedToIt) {
  HeldKeys held;
  held.Press(SDL_SCANCODE_A, kA);
  EXPECT_EQ(held.Release(SDL_SCANCODE_RETURN).make, 0);  // the Enter of Alt+Enter
  EXPECT_FALSE(held.Empty());
}

TEST(HeldKeys, RepeatsOfAHeldKeyAreOnePress) {
  HeldKeys held;
  for (int i = 0; i < 5; ++i) held.Press(SDL_SCANCODE_UP, kUp);
  EXPECT_EQ(held.ReleaseAll(), (std::vector<pc::PcKey>{kUp}));
}

TEST(HeldKeys, LosingFocusReleasesEveryHeldKeyInPressOrderAndNoneAfterwards) {
  HeldKeys held;
  held.Press(SDL_SCANCODE_LSHIFT, kShift);
  held.Press(SDL_SCANCODE_A, kA);
  held.Press(SDL_SCANCODE_UP, kUp);
  EXPECT_EQ(held.Release(SDL_SCANCODE_A), kA);
  EXPECT_EQ(held.ReleaseAll(), (std::vector<pc::PcKey>{kShift, kUp}));
  EXPECT_TRUE(held.Empty());
  EXPECT_TRUE(held.ReleaseAll().empty());
  // The real releases arrive once the focus is back; they must not break the keys again.
  EXPECT_EQ(held.Release(SDL_SCANCODE_LSHIFT).make, 0);
  EXPECT_EQ(held.Release(SDL_SCANCODE_UP).make, 0);
}

}  // namespace
}  // namespace window_host
