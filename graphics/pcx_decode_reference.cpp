#include "graphics/pcx_decode.h"

#include "graphics/pcx_format.h"
#include "graphics/screen_pages.h"
#include "platform/pc.h"

// A count byte sets the run, the next byte is its value, any other byte is one pixel; near the
// end of the page each code is cut to what is left. A count byte writes nothing at all, so a
// chunk that ends on one leaves the page exactly as far as it was decoded. The fast paths
// finish each chunk through it too, so it is a run's one block fill, not a byte loop.
void DecodePcxReference(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state) {
  unsigned position = state.Position;
  unsigned run = state.Run;
  uint32_t dropped = state.Dropped;
  for (const uint8_t* end = in + count; in != end; ++in) {
    const uint8_t b = *in;
    const unsigned room = kPageBytes - position;
    if (run > 0) {
      const unsigned n = run < room ? run : room;
      pc::FillChar(page + position, n, b);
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
