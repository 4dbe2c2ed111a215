#include "graphics/pcx_decode.h"
#include "graphics/pcx_decode_exact.h"

// The plain reference: the exact decode with word stores for the runs (a string fill
// instruction takes longer to start than a run of at most 63 bytes takes to store).
void DecodePcxReference(const uint8_t* in, size_t count, uint8_t* page, PcxDecodeState& state) {
  DecodePcxExact(in, count, page, state, FillExactly);
}
