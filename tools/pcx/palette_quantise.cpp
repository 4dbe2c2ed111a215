/*
 * Reduces a true-colour image to at most 256 palette entries and one index per pixel, with
 * libimagequant choosing the colours around a short fixed list. Quantise gathers the fixed
 * colours, hands the library an RGBA copy of the pixels and takes back a palette and indices. It
 * then puts missing fixed colours into that palette, renumbers the entries and passes each pixel
 * through the same renumbering. The output is written only after the last library call has
 * succeeded, so a failure leaves it untouched.
 */
#include "tools/pcx/palette_quantise.h"

#include <dlfcn.h>
#include <libimagequant.h>

#include <algorithm>
#include <memory>

#include "hosts/common/present.h"
#include "toolkit/interface_colours.h"

namespace picture_tool {

namespace {

using Colour = std::array<uint8_t, 3>;

constexpr int kBlackIndex = 0;
constexpr int kWhiteIndex = 15;

struct LiqDelete {
  void operator()(liq_attr* p) const { liq_attr_destroy(p); }
  void operator()(liq_image* p) const { liq_image_destroy(p); }
  void operator()(liq_result* p) const { liq_result_destroy(p); }
};

}  // namespace

Colour ScreenColour(const uint8_t* dac) {
  return {pc::ExpandComponent(dac[0]), pc::ExpandComponent(dac[1]), pc::ExpandComponent(dac[2])};
}

bool Quantise(const Image& screen, const QuantiseOptions& options, IndexedPicture& out, std::string& error) {
  // The colours the palette must hold exactly, black and white first.
  std::vector<Colour> fixed = {Colour{0, 0, 0}, Colour{255, 255, 255}};
  if (options.KeepInterface)
    for (int s = 0; s < 8; ++s) {
      // Scheme entries are three bytes each; a colour already listed, for instance one that
      // expands to 0, 0, 0, is not added twice.
      const Colour c = ScreenColour(ColourScheme + 3 * s);
      if (std::find(fixed.begin(), fixed.end(), c) == fixed.end()) fixed.push_back(c);
    }

  std::vector<uint8_t> rgba(static_cast<size_t>(screen.Width) * screen.Height * 4);
  for (size_t i = 0; i < screen.Pixels.size(); ++i) {
    const uint32_t p = screen.Pixels[i];
    // Red sits in bits 16 to 23: 0x102030 becomes 16, 32, 48, then opaque alpha.
    rgba[4 * i] = static_cast<uint8_t>(p >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(p >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(p);
    rgba[4 * i + 3] = 255;
  }
  // libimagequant spreads its work over OpenMP threads. 64,000 pixels gain nothing from them,
  // and on a busy machine waiting threads cost several times the work: one thread, when the
  // library brings OpenMP along.
  using SetThreads = void (*)(int);
  if (const auto set = reinterpret_cast<SetThreads>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"))) set(1);
  std::unique_ptr<liq_attr, LiqDelete> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), 256);
  liq_set_quality(attr.get(), 0, options.Quality);
  // The library reads rgba in place rather than copying it, so the buffer must outlive image.
  std::unique_ptr<liq_image, LiqDelete> image(
      liq_image_create_rgba(attr.get(), rgba.data(), screen.Width, screen.Height, 0));
  if (!image) return error = "libimagequant cannot take the picture", false;
  for (const Colour& c : fixed) liq_image_add_fixed_color(image.get(), liq_color{c[0], c[1], c[2], 255});
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK)
    return error = "libimagequant cannot reach the quality asked for", false;
  std::unique_ptr<liq_result, LiqDelete> result(raw);
  liq_set_dithering_level(result.get(), options.Dither / 100.0f);
  std::vector<uint8_t> indices(rgba.size() / 4);
  if (liq_write_remapped_image(result.get(), image.get(), indices.data(), indices.size()) != LIQ_OK)
    return error = "libimagequant cannot map the picture to its palette", false;
  // Fetched after the remapping, which may still adjust the palette; the memory belongs to result.
  const liq_palette* palette = liq_get_palette(result.get());

  // libimagequant's own order, rearranged: black to index 0, white to index 15, the rest in
  // order around them. A fixed colour the library has not kept exactly is put right in place.
  std::vector<Colour> colours;
  for (unsigned i = 0; i < palette->count; ++i)
    colours.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
  for (const Colour& c : fixed) {
    if (std::find(colours.begin(), colours.end(), c) != colours.end()) continue;
    // Never another fixed colour: each must stay.
    auto d = [&](const Colour& x) {
      // Above any real distance, which is at most 3 * 255 * 255 = 195075, so a fixed entry loses
      // to every other one.
      if (std::find(fixed.begin(), fixed.end(), x) != fixed.end()) return 1 << 30;
      int sum = 0;
      for (int k = 0; k < 3; ++k) sum += (x[k] - c[k]) * (x[k] - c[k]);
      return sum;
    };
    auto nearest = std::min_element(colours.begin(), colours.end(),
                                    [&](const Colour& a, const Colour& b) { return d(a) < d(b); });
    // Appending leaves the existing indices valid. With all 256 entries taken the nearest is
    // overwritten, and pixels that used it show the fixed colour.
    if (colours.size() < 256 || nearest == colours.end())
      colours.push_back(c);
    else
      *nearest = c;
  }
  std::array<int, 256> to{};
  std::vector<bool> used(256, false);
  const int black = static_cast<int>(std::find(colours.begin(), colours.end(), fixed[0]) - colours.begin());
  const int white = static_cast<int>(std::find(colours.begin(), colours.end(), fixed[1]) - colours.begin());
  to[black] = kBlackIndex;
  to[white] = kWhiteIndex;
  used[kBlackIndex] = used[kWhiteIndex] = true;
  int next = 0;
  // With black at 7 and white at 3, entries 0, 1, 2 and 4 go to 1, 2, 3 and 4. A full palette has
  // 254 other colours, which exactly fill 1 to 14 and 16 to 255.
  for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
    if (i == black || i == white) continue;
    while (used[next]) ++next;
    to[i] = next;
    used[next] = true;
  }
  // Slots that no colour is moved to stay black.
  out.Palette.fill(0);
  for (int i = 0; i < static_cast<int>(colours.size()); ++i)
    for (int k = 0; k < 3; ++k) out.Palette[3 * to[i] + k] = colours[i][k];
  out.Pixels.resize(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) out.Pixels[i] = static_cast<uint8_t>(to[indices[i]]);
  return true;
}

}  // namespace picture_tool
