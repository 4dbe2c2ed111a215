#pragma once
// The exact decode, code by code, that the plain reference is and that the fast paths finish
// each chunk with; the run fill is a parameter, so that a fast path fills with its own width.
// The fast paths include it after their target pragma, so it adds no library header to what
// they included before it (the word stores are the compiler's builtin copy).
#include <cstdint>

#include "graphics/pcx_decode.h"
#include "graphics/pcx_format.h"
#include "graphics/screen_pages.h"

// Exactly n bytes of value, nothing past them: overlapping word stores.
inline void FillExactly(uint8_t* out, unsigned n, uint8_t value) {
  if (n < 8) {
    for (unsigned i = 0; i < n; ++i) out[i] = value;
    return;
  }
  const uint64_t word = 0x0101010101010101ull * value;
  for (unsigned i = 0; i + 8 < n; i += 8) __builtin_memcpy(out + i, &word, 8);
  __builtin_memcpy(out + n - 8, &word, 8);
}

// A count byte sets the run, the next byte is its value, any other byte is one pixel; near the
// end of the page each code is cut to what is left. A count byte writes nothing at all, so a
// chunk that ends on one leaves the page exactly as far as it was decoded. fill(out, n, value)
// stores exactly n bytes.
template <class Fill>
inline void DecodePcxExact(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state, Fill fill) {
  unsigned position = state.Position;
  unsigned run = state.Run;
  uint32_t dropped = state.Dropped;
  for (const uint8_t* end = in + count; in != end; ++in) {
    const uint8_t b = *in;
    const unsigned room = kPageBytes - position;
    if (run > 0) {
      const unsigned n = run < room ? run : room;
      fill(page + position, n, b);
      position += n;
      dropped += run - n;
      run = 0;
    } else if (b < kPcxCountBits) {
      if (room > 0)
        page[position++] = b;
      else
        ++dropped;
    } else {
      run = b - kPcxCountBits;
    }
  }
  state.Position = static_cast<uint16_t>(position);
  state.Run = static_cast<uint8_t>(run);
  state.Dropped = dropped;
}
