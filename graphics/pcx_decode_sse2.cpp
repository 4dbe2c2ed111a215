// The fast loop in 16-byte SSE2 registers, which every x86-64 processor has.
#if defined(__x86_64__)
#include <emmintrin.h>

#include <cstdint>

#include "graphics/pcx_decode_blocks.h"

namespace {

constexpr uint8_t kSinglesWindow[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Sse2Lanes {
  static constexpr unsigned kWidth = 16;
  static constexpr bool kDropsCounts = false;
  static constexpr bool kPairs = true;
  static constexpr bool kBlends = true;
  static constexpr unsigned kNarrowWidth = 0;

  static uint64_t Mask(__m128i a, __m128i b, __m128i c, __m128i d) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a))) |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(b))) << 16 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c))) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(d))) << 48;
  }
  static void Classify(const uint8_t* in, uint64_t& high, uint64_t& c0, uint64_t& c1) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
    auto isHigh = [&](__m128i x) { return _mm_cmpeq_epi8(_mm_and_si128(x, top), top); };
    high = Mask(isHigh(v[0]), isHigh(v[1]), isHigh(v[2]), isHigh(v[3]));
    c0 = Mask(_mm_cmpeq_epi8(v[0], top), _mm_cmpeq_epi8(v[1], top), _mm_cmpeq_epi8(v[2], top),
              _mm_cmpeq_epi8(v[3], top));
    c1 = 0;  // only a path that drops counts needs it
  }
  // The counts stand at the even bytes, the values at the odd ones: the counts' sum less 32
  // times C0h, by a sum of absolute differences from zero over the even bytes.
  static size_t PairsOfColour(const uint8_t* in, uint8_t value) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
    const __m128i colour = _mm_set1_epi8(static_cast<char>(value));
    const __m128i one = _mm_set1_epi8(static_cast<char>(0xC1));
    // At or above C1h at the even bytes, the colour at the odd ones.
    const __m128i evens = _mm_set1_epi16(0x00FF);
    __m128i fit = _mm_set1_epi8(-1);
    for (int k = 0; k < 4; ++k) {
      const __m128i count = _mm_cmpeq_epi8(_mm_max_epu8(v[k], one), v[k]);
      const __m128i same = _mm_cmpeq_epi8(v[k], colour);
      fit = _mm_and_si128(fit, _mm_or_si128(_mm_and_si128(evens, count), _mm_andnot_si128(evens, same)));
    }
    if (_mm_movemask_epi8(fit) != 0xFFFF) return 0;
    __m128i sums = _mm_setzero_si128();
    for (int k = 0; k < 4; ++k)
      sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_and_si128(v[k], evens), _mm_setzero_si128()));
    return static_cast<size_t>(_mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums))) -
           32 * kPcxCountBits;
  }
  static uint64_t LongCounts(const uint8_t* in) {
    const __m128i least = _mm_set1_epi8(static_cast<char>(0xE0));
    __m128i v[4];
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k));
      v[k] = _mm_cmpeq_epi8(_mm_max_epu8(x, least), x);
    }
    return Mask(v[0], v[1], v[2], v[3]);
  }
  static void Copy(uint8_t* out, const uint8_t* in) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
  }
  static void Fill(uint8_t* out, uint8_t value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_set1_epi8(static_cast<char>(value)));
  }
  // The first singles bytes from the input, the rest the run's value: 16 bytes of the window
  // kSinglesWindow taken singles bytes before its middle select exactly those.
  static void SinglesThenRun(uint8_t* out, const uint8_t* in, size_t singles, uint8_t value) {
    const __m128i fromInput =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSinglesWindow + 16 - singles));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i run = _mm_set1_epi8(static_cast<char>(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm_and_si128(fromInput, bytes), _mm_andnot_si128(fromInput, run)));
  }
};

}  // namespace

void DecodePcxSse2(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state) {
  PcxBlockDecoder<Sse2Lanes>::DecodeChunk(in, count, page, state);
}

#endif
