// The fast loop in 32-byte AVX2 registers, with blocks of runs of one (most of a noisy picture)
// decoded by dropping their count bytes through a byte shuffle. Compiled for AVX2 only here;
// the loader calls it only where the processor reports AVX2, BMI1 and POPCNT.
#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>

#include "graphics/pcx_decode.h"
#include "graphics/pcx_format.h"
#include "graphics/screen_pages.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt")
#endif

#include "graphics/pcx_decode_blocks.h"

namespace {

// For each set of kept bytes among 8 (bit i for byte i), the shuffle that packs them to the
// front, in order.
struct DropTable {
  alignas(16) uint8_t Shuffle[256][16];
  constexpr DropTable() : Shuffle() {
    for (unsigned keep = 0; keep < 256; ++keep) {
      unsigned n = 0;
      for (unsigned i = 0; i < 8; ++i)
        if (keep >> i & 1) Shuffle[keep][n++] = static_cast<uint8_t>(i);
      for (unsigned i = n; i < 16; ++i) Shuffle[keep][i] = 0x80;  // a zero byte
    }
  }
};
constexpr DropTable kDrop;

constexpr uint8_t kSinglesWindow[64] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

struct Avx2Lanes {
  static constexpr unsigned kWidth = 32;
  static constexpr bool kDropsCounts = true;
  static constexpr bool kPairs = true;
  static constexpr bool kBlends = true;
  static constexpr unsigned kNarrowWidth = 16;

  static uint64_t Mask(__m256i a, __m256i b) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(a))) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(b))) << 32;
  }
  static void Classify(const uint8_t* in, uint64_t& high, uint64_t& c0, uint64_t& c1) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    const __m256i top = _mm256_set1_epi8(static_cast<char>(0xC0));
    const __m256i one = _mm256_set1_epi8(static_cast<char>(0xC1));
    high = Mask(_mm256_cmpeq_epi8(_mm256_and_si256(a, top), top),
                _mm256_cmpeq_epi8(_mm256_and_si256(b, top), top));
    c0 = Mask(_mm256_cmpeq_epi8(a, top), _mm256_cmpeq_epi8(b, top));
    c1 = Mask(_mm256_cmpeq_epi8(a, one), _mm256_cmpeq_epi8(b, one));
  }
  // The counts stand at the even bytes, the values at the odd ones: the counts' sum less 32
  // times C0h, by a sum of absolute differences from zero over the even bytes.
  static size_t PairsOfColour(const uint8_t* in, uint8_t value) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    const __m256i colour = _mm256_set1_epi8(static_cast<char>(value));
    const __m256i one = _mm256_set1_epi8(static_cast<char>(0xC1));
    // At or above C1h at the even bytes, the colour at the odd ones.
    const __m256i evens = _mm256_set1_epi16(0x00FF);
    auto fits = [&](__m256i x) {
      return _mm256_blendv_epi8(_mm256_cmpeq_epi8(x, colour), _mm256_cmpeq_epi8(_mm256_max_epu8(x, one), x),
                                evens);
    };
    if (~_mm256_movemask_epi8(_mm256_and_si256(fits(a), fits(b))) != 0) return 0;
    const __m256i sums =
        _mm256_add_epi64(_mm256_sad_epu8(_mm256_and_si256(a, evens), _mm256_setzero_si256()),
                         _mm256_sad_epu8(_mm256_and_si256(b, evens), _mm256_setzero_si256()));
    const __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    return static_cast<size_t>(_mm_cvtsi128_si64(sum) + _mm_extract_epi64(sum, 1)) - 32 * kPcxCountBits;
  }
  static uint64_t LongCounts(const uint8_t* in) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    const __m256i least = _mm256_set1_epi8(static_cast<char>(0xE0));
    return Mask(_mm256_cmpeq_epi8(_mm256_max_epu8(a, least), a),
                _mm256_cmpeq_epi8(_mm256_max_epu8(b, least), b));
  }
  static void Copy(uint8_t* out, const uint8_t* in) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
  }
  static void Fill(uint8_t* out, uint8_t value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_set1_epi8(static_cast<char>(value)));
  }
  // The first singles bytes from the input, the rest the run's value: 32 bytes of the window
  // kSinglesWindow taken singles bytes before its middle select exactly those.
  static void SinglesThenRun(uint8_t* out, const uint8_t* in, size_t singles, uint8_t value) {
    const __m256i fromInput =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSinglesWindow + 32 - singles));
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_blendv_epi8(_mm256_set1_epi8(static_cast<char>(value)), bytes, fromInput));
  }
  // The same in 16 bytes, which is enough for most codes of a picture with detail.
  static void SinglesThenRunNarrow(uint8_t* out, const uint8_t* in, size_t singles, uint8_t value) {
    const __m128i fromInput =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSinglesWindow + 32 - singles));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_blendv_epi8(_mm_set1_epi8(static_cast<char>(value)), bytes, fromInput));
  }
  // Eight bytes at a time: each group's kept bytes packed by one shuffle and stored as 8 bytes
  // where the kept bytes of the groups before it end. Each group's place is counted from the
  // mask alone, so the eight stores do not wait on one another.
  static size_t DropCounts(const uint8_t* in, uint64_t keep, uint8_t* out) {
    for (unsigned k = 0; k < 64; k += 8) {
      const unsigned group = static_cast<unsigned>(keep >> k) & 0xFF;
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k));
      const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kDrop.Shuffle[group]));
      const uint64_t before = keep & ((uint64_t{1} << k) - 1);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + __builtin_popcountll(before)),
                       _mm_shuffle_epi8(bytes, order));
    }
    return static_cast<size_t>(__builtin_popcountll(keep));
  }
};

}  // namespace

void DecodePcxAvx2(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state) {
  PcxBlockDecoder<Avx2Lanes>::DecodeChunk(in, count, page, state);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
