#pragma once
// The fast decoding loop that the scalar, SSE2 and AVX2 paths share, over 64 encoded bytes at a
// time. Each path's file includes this after its target pragma with its own Lanes type (what
// one load, compare or store of that path is), so every instantiation is compiled for its own
// processor. Nothing here may come from a library header: it would be compiled for that target
// too.
//
// Lanes provides:
//   kWidth                       bytes of one store
//   Classify(in, high, c0, c1)   bit i of each mask for in[i], i < 64: at or above C0h, equal to
//                                C0h, equal to C1h
//   Copy(out, in)                kWidth bytes
//   Fill(out, value)             kWidth copies of value
//   kDropsCounts, DropCounts     optionally: the bytes of in[0, 64) whose keep bit is set,
//                                stored in order from out, up to 8 bytes past them; answers how
//                                many were kept
//   kBlends, SinglesThenRun      optionally: one store of kWidth bytes, in[0, singles) followed
//                                by copies of value
//   kNarrowWidth,                with kBlends, 0 or a narrower store that SinglesThenRunNarrow
//   SinglesThenRunNarrow         makes in the same way
//   kPairs, PairsOfColour        optionally: if in[0, 64) is 32 counts other than C0h, each
//                                followed by value, the pixels they make, else 0
//   LongCounts                   with kPairs: bit i for in[i] at or above E0h, i < 64 (as a
//                                count, a run of 32 or more)
#include "graphics/pcx_decode.h"
#include "graphics/pcx_decode_exact.h"
#include "graphics/pcx_format.h"
#include "graphics/screen_pages.h"

namespace {

template <class Lanes>
struct PcxBlockDecoder {
  static constexpr size_t kBlock = 64;
  static constexpr unsigned kWidth = Lanes::kWidth;
  // Stores run up to kWidth - 1 bytes ahead of the decoded data. Each byte below C0h yields at
  // least one pixel (it is a single pixel or a run's value, and a run's count is above C0h), so
  // while this many of them follow a block in the chunk, the pixels still to come write over
  // whatever was stored ahead, or fill the page up to its end over it.
  static constexpr unsigned kLowBytesAfter = kWidth;

  static void DecodeChunk(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state) {
    size_t at = 0;
    // The blocks begin on a new code: a pending run takes its value first.
    if (state.Run > 0 && count > 0) {
      DecodePcxReference(in, 1, page, state);
      at = 1;
    }
    const size_t fastEnd = FastEnd(in, count, kLowBytesAfter);
    // Exactly kLowBytesAfter low bytes follow fastEnd: the rest are looked for before it.
    static_assert(kPairStores * kWidth > kLowBytesAfter);
    const size_t pairsEnd = Lanes::kPairs ? FastEnd(in, fastEnd, kPairStores * kWidth - kLowBytesAfter) : 0;
    size_t out = state.Position;
    Span span;
    while (at + kBlock <= fastEnd) {
      if constexpr (Lanes::kPairs) {
        // Where a span is open, the next block most likely goes on with it.
        if (span.Open)
          if (const size_t n = Lanes::PairsOfColour(in + at, span.Value); n != 0 && out + n <= kPageBytes) {
            out += n;
            at += kBlock;
            continue;
          }
      }
      // Stores of pairs reach 63 bytes ahead: enough low bytes must follow in the chunk, and
      // the page must have room for the most a block makes and that.
      const bool pairsMayRunAhead = at + kBlock <= pairsEnd && out + kMostPerBlock + 64 <= kPageBytes;
      if (!DecodeBlock(in, at, page, out, pairsMayRunAhead, span)) break;
    }
    // The chunk's last codes may go on with it too, up to the page's end.
    if (span.Open)
      while (at + 2 <= count && in[at] > kPcxCountBits && in[at + 1] == span.Value &&
             out + (in[at] - kPcxCountBits) <= kPageBytes) {
        out += in[at] - kPcxCountBits;
        at += 2;
      }
    span.Store(page, out);
    state.Position = static_cast<uint16_t>(out);
    // The rest of the chunk and the end of the page, code by code, each run in stores of the
    // lanes' width where it is that long.
    DecodePcxExact(in + at, count - at, page, state, FillWide);
  }

  // Exactly n bytes of value: overlapping stores of the lanes' width, word stores below it.
  static void FillWide(uint8_t* out, unsigned n, uint8_t value) {
    if (n < kWidth) {
      FillExactly(out, n, value);
      return;
    }
    for (unsigned i = 0; i + kWidth < n; i += kWidth) Lanes::Fill(out + i, value);
    Lanes::Fill(out + n - kWidth, value);
  }

  // Blocks of one colour in a row (a sky's rows) are not stored one by one: the span they make
  // is stored once it ends, before any other store, in one store where it begins, stores on
  // whole multiples of kWidth, none of which crosses a cache line, and one that ends where it
  // ends. It is at least kWidth long (a block's 32 runs make at least 32 pixels), and nothing
  // past its end is stored.
  struct Span {
    size_t Start = 0;
    uint8_t Value = 0;
    bool Open = false;

    // The page from out on is to be value.
    void Continue(uint8_t* page, size_t out, uint8_t value) {
      if (Open && value == Value) return;
      Store(page, out);
      Start = out;
      Value = value;
      Open = true;
    }
    // The span ends at out.
    void Store(uint8_t* page, size_t out) {
      if (!Open) return;
      Open = false;
      uint8_t* const from = page + Start;
      uint8_t* const to = page + out;
      Lanes::Fill(from, Value);
      const uintptr_t next = (reinterpret_cast<uintptr_t>(from) | (kWidth - 1)) + 1;
      uint8_t* p = from + (next - reinterpret_cast<uintptr_t>(from));
      for (; p + kWidth <= to; p += kWidth) Lanes::Fill(p, Value);
      if (p < to) Lanes::Fill(to - kWidth, Value);
    }
  };

  // A block of nothing but counts, each followed by its value (the long runs of a flat
  // picture), is stored without a branch: kPairStores stores of each value, more than any run
  // needs, each run's stores overwritten by the next run's from where it ends. They reach up to
  // 63 bytes ahead, so the low bytes that must still follow are as many.
  static constexpr unsigned kPairStores = 64 / kWidth;

  // Where a fast loop must stop: `after` bytes below C0h are still to come there, and every
  // load of a block (at most 64 + kWidth bytes from its start) stays inside the chunk.
  static size_t FastEnd(const uint8_t* in, size_t count, unsigned after) {
    unsigned low = 0;
    size_t i = count;
    // Eight bytes at a time while they stay short of it; bit 6 of each byte shifted onto its
    // bit 7 marks the bytes at or above C0h.
    for (; i >= 8; i -= 8) {
      uint64_t w;
      __builtin_memcpy(&w, in + i - 8, 8);
      const unsigned n =
          8 - static_cast<unsigned>(__builtin_popcountll(w & (w << 1) & 0x8080808080808080ull));
      if (low + n >= after) break;
      low += n;
    }
    for (; i > 0; --i) {
      low += in[i - 1] < kPcxCountBits;
      if (low == after) return i - 1;
    }
    return 0;
  }

  // The count bytes among the bytes at or above C0h, block starting on a new code and no count
  // of C0h in it. In a run of such bytes the codes alternate count, value, count, ..., so its
  // counts stand at even offsets from the run's start. Adding each run's start bit to the mask
  // carries through the runs that start at an even bit and clears them; the runs left start at
  // an odd bit.
  static uint64_t CountBytes(uint64_t high) {
    constexpr uint64_t kEven = 0x5555555555555555ull;
    const uint64_t starts = high & ~(high << 1);
    const uint64_t oddRuns = (high + (starts & kEven)) & high;
    const uint64_t evenRuns = high ^ oddRuns;
    return (evenRuns & kEven) | (oddRuns & ~kEven);
  }

  // Decodes in[at, at + 64) or a little less, so that the next block begins on a new code.
  // Answers false, with at and out on a code boundary, where a store could reach past the page.
  // Where pairsMayRunAhead, stores may reach up to 63 bytes past the block's pixels.
  static bool DecodeBlock(const uint8_t* in, size_t& at, uint8_t* page, size_t& out, bool pairsMayRunAhead,
                          Span& span) {
    const uint8_t* block = in + at;
    uint64_t high, c0, c1;
    Lanes::Classify(block, high, c0, c1);
    uint64_t counts = CountBytes(high);
    if constexpr (Lanes::kPairs) {
      constexpr uint64_t kEvenBytes = 0x5555555555555555ull;
      const bool pairs = counts == kEvenBytes && (c0 & kEvenBytes) == 0;
      // All of one colour: the span goes on.
      if (pairs)
        if (const size_t n = Lanes::PairsOfColour(block, block[1]); n != 0 && out + n <= kPageBytes) {
          span.Continue(page, out, block[1]);
          out += n;
          at += kBlock;
          return true;
        }
      span.Store(page, out);
      if (pairs && pairsMayRunAhead) {
        for (unsigned k = 0; k < kBlock; k += 2) {
          const uint8_t value = block[k + 1];
          for (unsigned s = 0; s < kPairStores; ++s) Lanes::Fill(page + out + s * kWidth, value);
          out += block[k] - kPcxCountBits;
        }
        at += kBlock;
        return true;
      }
    }
    size_t literalEnd = kBlock;  // the block's last single pixel lies before this
    size_t used = kBlock;
    if (const uint64_t empty = counts & c0) {
      // A run of nothing: the byte after it is a new code, which the masks did not know. The
      // block ends with it.
      const unsigned first = static_cast<unsigned>(__builtin_ctzll(empty));
      counts &= (uint64_t{1} << first) - 1;
      literalEnd = first;
      used = first + 1;
    } else if (counts >> 63) {
      // Its value is in the next block: so is the count.
      counts &= ~(uint64_t{1} << 63);
      literalEnd = used = kBlock - 1;
    }
    if constexpr (Lanes::kDropsCounts) {
      // Only runs of one: the block's pixels are its bytes without the counts.
      if ((counts & ~c1) == 0 && out + kBlock + 8 <= kPageBytes) {
        const uint64_t inBlock = literalEnd == kBlock ? ~uint64_t{0} : (uint64_t{1} << literalEnd) - 1;
        out += Lanes::DropCounts(block, ~counts & inBlock, page + out);
        at += used;
        return true;
      }
    }
    if constexpr (Lanes::kPairs) {
      // Nearly all codes (16 singles at most), most of them long runs (a flat picture's rows
      // with a detail in them): each code stored as a pair is, with a store of its singles in
      // front.
      const int codes = __builtin_popcountll(counts);
      if (codes >= kMostCodes - 8 && pairsMayRunAhead &&
          2 * __builtin_popcountll(counts & Lanes::LongCounts(block)) >= codes) [[unlikely]] {
        StoreLongCodes(block, counts, literalEnd, page, out);
        at += used;
        return true;
      }
    }
    // Far from the page's end no block can reach it (32 runs of 63 at most), and its codes
    // are stored without a test each.
    if (out + kMostPerBlock <= kPageBytes) {
      StoreCodes<false>(block, counts, literalEnd, page, out);
      at += used;
      return true;
    }
    return StoreCodes<true>(block, counts, literalEnd, page, out, &at, used);
  }

  static constexpr int kMostCodes = kBlock / 2;
  static constexpr size_t kMostPerBlock = kMostCodes * 63 + kWidth;

  // Codes without a test on their lengths: the singles in whole stores, the run in kPairStores
  // stores, which reach up to 63 bytes ahead as a pair's do.
  static void StoreLongCodes(const uint8_t* block, uint64_t counts, size_t literalEnd, uint8_t* page,
                             size_t& out) {
    size_t from = 0;
    while (counts != 0) {
      const unsigned c = static_cast<unsigned>(__builtin_ctzll(counts));
      counts &= counts - 1;
      // Most of these codes have no singles in front: their store is left out.
      if (c != from) {
        CopySingles(page + out, block + from, c - from);
        out += c - from;
      }
      const uint8_t value = block[c + 1];
      for (unsigned s = 0; s < kPairStores; ++s) Lanes::Fill(page + out + s * kWidth, value);
      out += block[c] - kPcxCountBits;
      from = c + 2;
    }
    CopySingles(page + out, block + from, literalEnd - from);
    out += literalEnd - from;
  }

  // Stores the block's pixels up to literalEnd: for each count, the singles in front of it and
  // then its run. Guarded, it stops in front of the first code whose stores could pass the
  // page's end, with at and out on that code, and answers false.
  template <bool kGuarded>
  static bool StoreCodes(const uint8_t* block, uint64_t counts, size_t literalEnd, uint8_t* page, size_t& out,
                         size_t* at = nullptr, size_t used = 0) {
    size_t from = 0;  // the first single pixel not yet stored
    while (counts != 0) {
      const unsigned c = static_cast<unsigned>(__builtin_ctzll(counts));
      counts &= counts - 1;
      const size_t singles = c - from;
      const size_t run = size_t{block[c]} - kPcxCountBits;
      if (kGuarded && out + singles + run + kWidth > kPageBytes) {
        *at += from;
        return false;
      }
      if constexpr (Lanes::kBlends) {
        // The singles and the run in one store, which for most codes is all.
        // A narrower store first where it holds them, as fewer of those cross a cache line.
        if constexpr (Lanes::kNarrowWidth > 0) {
          if (singles + run <= Lanes::kNarrowWidth) [[likely]] {
            Lanes::SinglesThenRunNarrow(page + out, block + from, singles, block[c + 1]);
            out += singles + run;
            from = c + 2;
            continue;
          }
        }
        if (singles + run <= kWidth) [[likely]] {
          Lanes::SinglesThenRun(page + out, block + from, singles, block[c + 1]);
          out += singles + run;
          from = c + 2;
          continue;
        }
      }
      CopySingles(page + out, block + from, singles);
      out += singles;
      FillRunAhead(page + out, block[c + 1], run);
      out += run;
      from = c + 2;
    }
    const size_t singles = literalEnd - from;
    if (kGuarded && out + singles + kWidth > kPageBytes) {
      *at += from;
      return false;
    }
    CopySingles(page + out, block + from, singles);
    out += singles;
    if (kGuarded) *at += used;
    return true;
  }

  // Whole stores, the first even for none: what lands past the end is garbage that the next
  // pixels overwrite.
  static void CopySingles(uint8_t* out, const uint8_t* in, size_t count) {
    Lanes::Copy(out, in);
    if (count > kWidth) [[unlikely]]
      for (size_t k = kWidth; k < count; k += kWidth) Lanes::Copy(out + k, in + k);
  }

  // The same for a run: whole stores, reaching past its end (FillWide is the exact fill).
  static void FillRunAhead(uint8_t* out, uint8_t value, size_t count) {
    Lanes::Fill(out, value);
    if (count > kWidth) [[unlikely]]
      for (size_t k = kWidth; k < count; k += kWidth) Lanes::Fill(out + k, value);
  }
};

}  // namespace
