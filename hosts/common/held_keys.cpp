/*
 * Remembers which PC key each held host key was pressed as, so that its release matches the press.
 * Down and Up wrap Press and Release and add the keyboard events; UpAll does the same for
 * everything still held. A make code of 0 stands for no key throughout, and no event is sent for
 * it.
 */
#include "hosts/common/held_keys.h"

#include <algorithm>

#include "platform/keyboard_hardware.h"

namespace window_host {

void HeldKeys::Press(int hostKey, pc::PcKey key) {
  const auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h.first == hostKey; });
  // A repeat adds no second entry, so one release is enough to clear the key.
  if (it == held_.end()) held_.emplace_back(hostKey, key);
}

pc::PcKey HeldKeys::Release(int hostKey) {
  const auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h.first == hostKey; });
  if (it == held_.end()) return {0, false};
  const pc::PcKey key = it->second;
  held_.erase(it);
  return key;
}

std::vector<pc::PcKey> HeldKeys::ReleaseAll() {
  std::vector<pc::PcKey> keys;
  keys.reserve(held_.size());
  for (const auto& h : held_) keys.push_back(h.second);
  held_.clear();
  return keys;
}

bool HeldKeys::Down(pc::Machine& machine, int hostKey, pc::PcKey key) {
  if (key.make == 0) return false;
  // A host repeat is the keyboard's typematic repeat: the make code again, no break between.
  Press(hostKey, key);
  pc::KeyEvent(machine, key, true);
  return true;
}

bool HeldKeys::Up(pc::Machine& machine, int hostKey) {
  const pc::PcKey key = Release(hostKey);
  if (key.make == 0) return false;
  pc::KeyEvent(machine, key, false);
  return true;
}

bool HeldKeys::UpAll(pc::Machine& machine) {
  // The list is already empty before the first break code goes out.
  const std::vector<pc::PcKey> keys = ReleaseAll();
  for (const pc::PcKey key : keys) pc::KeyEvent(machine, key, false);
  return !keys.empty();
}

}  // namespace window_host
