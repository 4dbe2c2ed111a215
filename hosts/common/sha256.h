#pragma once
// SHA-256, fed in pieces: nettle's in the native builds (hosts/common/sha256.cpp), the
// browser's own in the web build (hosts/web/page_sha256.cpp), so every host's digests of a
// screen or a file are the same 64 digits.
#include <cstddef>
#include <memory>
#include <string>

namespace hosts {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(const void* data, size_t bytes);
  // The digest of everything added, as 64 lower-case hexadecimal digits.
  std::string Hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 32 bytes of digest as 64 lower-case hexadecimal digits.
inline std::string HexOfDigest(const unsigned char* digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (int i = 0; i < 32; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

}  // namespace hosts
