// The fast loop in plain 64-bit words, for processors without a vector path here and for the
// web build.
#include <bit>
#include <cstdint>
#include <cstring>

#include "graphics/pcx_decode_blocks.h"

namespace {

struct WordLanes {
  static constexpr unsigned kWidth = 8;
  static constexpr bool kDropsCounts = false;
  static constexpr bool kPairs = false;
  static constexpr bool kBlends = false;
  static constexpr uint64_t kOnes = 0x0101010101010101ull;
  static constexpr uint64_t kTops = 0x8080808080808080ull;

  static uint64_t Load(const uint8_t* in) {
    uint64_t w;
    std::memcpy(&w, in, 8);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
  }
  // The top bit of each byte of w, as bits 0 to 7: the multiplier moves byte k's bit to bit
  // 56 + k, and no two of its partial products meet in one bit.
  static uint64_t Gather(uint64_t tops) { return ((tops >> 7) * 0x0102040810204080ull) >> 56; }
  // Top bit set in each byte of w that is zero, exactly: no carry crosses a byte.
  static uint64_t Zeros(uint64_t w) { return ~(((w & ~kTops) + ~kTops) | w) & kTops; }

  static void Classify(const uint8_t* in, uint64_t& high, uint64_t& c0, uint64_t& c1) {
    high = c0 = c1 = 0;
    for (unsigned k = 0; k < 64; k += 8) {
      const uint64_t w = Load(in + k);
      // Bit 6 of each byte shifted onto its bit 7; bit 7 never reaches the next byte's bit 7.
      high |= Gather(w & (w << 1) & kTops) << k;
      c0 |= Gather(Zeros(w ^ (kOnes * 0xC0))) << k;
    }
  }
  static void Copy(uint8_t* out, const uint8_t* in) { std::memcpy(out, in, 8); }
  static void Fill(uint8_t* out, uint8_t value) {
    const uint64_t w = kOnes * value;
    std::memcpy(out, &w, 8);
  }
};

}  // namespace

void DecodePcxScalar(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state) {
  PcxBlockDecoder<WordLanes>::DecodeChunk(in, count, page, state);
}
