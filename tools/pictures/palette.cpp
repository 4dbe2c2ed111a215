/*
 * Reduces a picture of float colours on a 0 to 63 scale to one byte per pixel and a 256-entry
 * palette. Quantise runs the whole job: it places the caller's fixed entries, has CutPalette
 * derive more from the image, then gives each pixel the nearest entry by Distance, optionally
 * passing the rounding error on to pixels not yet visited.
 */
#include "tools/pictures/palette.h"

#include <algorithm>
#include <cmath>

namespace pictures {

Dac ToDac(Colour c) {
  // Clamping comes before the narrowing cast, so out-of-range colours cannot wrap: -3.2 becomes 0
  // and 70.6 becomes 63.
  auto q = [](float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0l, 63l)); };
  return {q(c.r), q(c.g), q(c.b)};
}

float Distance(Colour a, Colour b) {
  const Colour d = a - b;
  // Squared, with no root taken, which is enough to rank candidates: 2 steps of green count 16, 2
  // steps of blue 8.
  return 3 * d.r * d.r + 4 * d.g * d.g + 2 * d.b * d.b;
}

std::vector<Dac> CutPalette(const std::vector<Colour>& image, int count) {
  struct Sample {
    Colour c;
    float weight;
  };
  std::vector<Sample> samples;
  {
    // One bin per 6-bit colour merges equal pixels into one weighted sample. Colour 1,2,3 lands in
    // bin (1 * 64 + 2) * 64 + 3 = 4227, and the divisions below recover it.
    std::vector<float> histogram(64 * 64 * 64, 0.0f);
    for (const Colour& c : image) {
      const Dac d = ToDac(c);
      histogram[(d.r * 64 + d.g) * 64 + d.b] += 1;
    }
    for (int k = 0; k < 64 * 64 * 64; ++k)
      if (histogram[k] > 0)
        samples.push_back(
            {{static_cast<float>(k / 4096), static_cast<float>((k / 64) % 64), static_cast<float>(k % 64)},
             histogram[k]});
  }
  // A half-open range of samples. Sorting a box reorders only its own range, so the other boxes
  // stay valid; a negative error marks a box of one colour, which cannot be split.
  struct Box {
    size_t begin, end;
    float error;
    int axis;
  };
  auto component = [](const Colour& c, int axis) { return axis == 0 ? c.r : axis == 1 ? c.g : c.b; };
  auto measure = [&](Box& box) {
    float lo[3] = {64, 64, 64}, hi[3] = {-1, -1, -1}, total = 0;
    for (size_t k = box.begin; k < box.end; ++k)
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], component(samples[k].c, a));
        hi[a] = std::max(hi[a], component(samples[k].c, a));
      }
    for (size_t k = box.begin; k < box.end; ++k) total += samples[k].weight;
    // The roots of the Distance weights scale the spans: a green span of 9 (18.0) beats a red span
    // of 10 (17.3).
    const float weights[3] = {3, 4, 2};
    box.axis = 0;
    float widest = -1;
    for (int a = 0; a < 3; ++a)
      if ((hi[a] - lo[a]) * std::sqrt(weights[a]) > widest)
        widest = (hi[a] - lo[a]) * std::sqrt(weights[a]), box.axis = a;
    // Big boxes of many pixels are split first; the square root keeps small bright details
    // (the sun, the labels' surroundings) from being starved by large calm areas.
    box.error = box.end - box.begin > 1 ? widest * std::sqrt(total) : -1;
  };
  std::vector<Box> boxes{{0, samples.size(), 0, 0}};
  measure(boxes[0]);
  while (static_cast<int>(boxes.size()) < count) {
    auto it = std::max_element(boxes.begin(), boxes.end(),
                               [](const Box& a, const Box& b) { return a.error < b.error; });
    if (it->error < 0) break;
    Box box = *it;
    // A stable sort: equal colours keep their order, so every library cuts the same palette.
    std::stable_sort(samples.begin() + box.begin, samples.begin() + box.end,
                     [&](const Sample& a, const Sample& b) {
                       return component(a.c, box.axis) < component(b.c, box.axis);
                     });
    float total = 0, half = 0;
    for (size_t k = box.begin; k < box.end; ++k) total += samples[k].weight;
    // Stopping one short of the end leaves at least one sample on each side: weights 1, 1, 6 never
    // reach half of 8 before the last, so the split isolates the 6.
    size_t split = box.begin + 1;
    for (size_t k = box.begin; k < box.end - 1; ++k) {
      half += samples[k].weight;
      split = k + 1;
      if (half >= total / 2) break;
    }
    Box a{box.begin, split, 0, 0}, b{split, box.end, 0, 0};
    measure(a);
    measure(b);
    *it = a;
    // This may reallocate the vector, so the write through the iterator has to come first.
    boxes.push_back(b);
  }
  std::vector<Dac> out;
  for (const Box& box : boxes) {
    Colour sum;
    float total = 0;
    for (size_t k = box.begin; k < box.end; ++k)
      sum = sum + samples[k].c * samples[k].weight, total += samples[k].weight;
    out.push_back(ToDac(sum * (1.0f / total)));
  }
  return out;
}

Picture Quantise(const std::vector<Colour>& image, const std::vector<std::pair<uint8_t, Dac>>& fixed,
                 float dither) {
  Picture pic;
  std::vector<bool> taken(256, false);
  for (auto [index, dac] : fixed) pic.palette[index] = dac, taken[index] = true;
  const std::vector<Dac> cut = CutPalette(image, 256 - kFirstFree);
  for (size_t k = 0; k < cut.size(); ++k) pic.palette[kFirstFree + k] = cut[k], taken[kFirstFree + k] = true;
  // Entries neither fixed nor cut stay out of the match; otherwise their default black could be
  // chosen. Ascending order makes the lower index win ties.
  std::vector<int> usable;
  for (int k = 0; k < 256; ++k)
    if (taken[k]) usable.push_back(k);
  std::vector<Colour> work = image;
  for (int y = 0; y < kHeight; ++y) {
    const bool forward = (y % 2) == 0;
    for (int n = 0; n < kWidth; ++n) {
      const int x = forward ? n : kWidth - 1 - n;
      const Colour want = work[y * kWidth + x];
      int best = 0;
      float bestDistance = 1e30f;
      for (int k : usable) {
        const float d = Distance(want, FromDac(pic.palette[k]));
        if (d < bestDistance) bestDistance = d, best = k;
      }
      pic.pixels[y * kWidth + x] = static_cast<uint8_t>(best);
      if (dither <= 0) continue;
      const Colour error = (want - FromDac(pic.palette[best])) * dither;
      const int step = forward ? 1 : -1;
      // Odd rows run right to left, so dx is mirrored to keep pointing at unvisited pixels. Shares
      // that fall off the sides or bottom are dropped.
      auto spread = [&](int dx, int dy, float w) {
        const int xx = x + dx * step, yy = y + dy;
        if (xx < 0 || xx >= kWidth || yy >= kHeight) return;
        work[yy * kWidth + xx] = work[yy * kWidth + xx] + error * w;
      };
      spread(1, 0, 7 / 16.0f);
      spread(-1, 1, 3 / 16.0f);
      spread(0, 1, 5 / 16.0f);
      spread(1, 1, 1 / 16.0f);
    }
  }
  return pic;
}

std::vector<std::pair<uint8_t, Dac>> CommonEntries() {
  return {
      {kBlack, {0, 0, 0}},      {kFace, {35, 35, 35}},   {kLight, {49, 49, 48}}, {kShadow, {21, 21, 21}},
      {kAltText, {21, 21, 63}}, {kAccent, {53, 14, 14}}, {kWhite, {63, 63, 63}},
  };
}

}  // namespace pictures
