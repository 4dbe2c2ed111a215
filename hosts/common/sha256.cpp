/*
 * Feeds bytes to a nettle SHA-256 context held behind a pointer, so users of the class need no
 * nettle header.
 */
#include "hosts/common/sha256.h"

#include <nettle/sha2.h>

#include <array>
#include <cstdint>

namespace hosts {

struct Sha256::State {
  sha256_ctx context;
};

Sha256::Sha256() : state_(std::make_unique<State>()) { sha256_init(&state_->context); }

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t bytes) {
  sha256_update(&state_->context, bytes, static_cast<const uint8_t*>(data));
}

std::string Sha256::Hex() {
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest{};
  // Nettle also resets the context here, so a later Add starts a new digest.
  sha256_digest(&state_->context, digest.size(), digest.data());
  return HexOfDigest(digest.data());
}

}  // namespace hosts
