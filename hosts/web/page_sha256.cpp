// SHA-256 in the page: the browser's own digest over the bytes gathered. A digest is taken of a
// screen (192,000 bytes) or one file of a game directory, so holding them whole is cheap.
#include <string>

#include "hosts/common/sha256.h"
#include "hosts/web/page.h"

namespace hosts {

struct Sha256::State {
  std::string bytes;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::Add(const void* data, size_t bytes) {
  state_->bytes.append(static_cast<const char*>(data), bytes);
}

std::string Sha256::Hex() {
  unsigned char digest[32] = {};
  web_page_sha256(state_->bytes.data(), state_->bytes.size(), digest);
  return HexOfDigest(digest);
}

}  // namespace hosts
