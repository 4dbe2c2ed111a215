/*
 * Remembers which PC key each held host key was pressed as, so its release gives back that same
 * key, whatever the host key would map to by then.
 */
#include "platform/sdl/held_keys.h"

#include <algorithm>

namespace window_host {

void HeldKeys::Press(int hostKey, pc::PcKey key) {
  const auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h.first == hostKey; });
  // A repeated press keeps the first entry, so one Release is enough.
  if (it == held_.end()) held_.emplace_back(hostKey, key);
}

pc::PcKey HeldKeys::Release(int hostKey) {
  const auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& h) { return h.first == hostKey; });
  // Make 0 tells the caller that this host key was not held.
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

}  // namespace window_host
