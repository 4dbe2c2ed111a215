/*
 * Runs one picture file through the program's own loader and turns what happens into findings
 * worded for the picture's author. The file is first read separately as raw bytes, because the
 * loader answers only with a result code, while the reasons for a refusal and the header faults
 * have to be worked out from the bytes. Loading goes through globals: the loader leaves the
 * palette and output counters there, and the interface colours are then matched against that
 * palette. The steps therefore have a fixed order: reset, load, read the counters, then match.
 * Each interface slot carries its old index into the next picture, so the order in which pictures
 * are checked can change the findings.
 */
#include "tools/check/picture_check.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"
#include "hosts/common/present.h"
#include "toolkit/interface_colours.h"

namespace check {

namespace {

using Bytes = std::vector<uint8_t>;

// The tail is 769 bytes: one marker byte and 256 colours of three bytes. With the 128-byte header
// that makes 897. The limit only chooses the wording of a refusal; whether the file is taken is
// LoadPcx's decision.
constexpr int32_t kShortest = kPcxHeaderBytes + kPcxPaletteTail;  // 897
constexpr uint8_t kManufacturer = 10;

// One row per interface slot. A null DrawnAs leaves the slot out of the contrast check, as it must
// for Face, which would be compared with itself and differ by 0.
struct SlotInfo {
  const char* Name;
  const char* DrawnAs;  // what the toolkit draws in it over the face, or null
};
// The row number is the slot number, so the order must stay that of InterfaceColours and
// TargetScheme, which are indexed by the same number.
const SlotInfo kSlots[8] = {
    {"Black", nullptr},
    {"Face", nullptr},
    {"Light", "the lit edges of the bevels"},
    {"Shadow", "the dark edges of the bevels and the shadow of the captions"},
    {"Text", "the button captions"},
    {"Spare", nullptr},
    {"AltText", "the greyed-out captions and hotkey letters"},
    {"Accent", "the marked words of message boxes"},
};
// Black and Spare are never drawn with.
bool Drawn(int slot) { return slot != Black && slot != Spare; }

// Gives an empty vector for a file that cannot be opened as well as for an empty one; CheckPicture
// stops at either.
Bytes ReadAll(const std::filesystem::path& p) {
  Bytes bytes;
  std::FILE* in = std::fopen(p.string().c_str(), "rb");
  if (in == nullptr) return bytes;
  uint8_t block[4096];
  for (size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;)
    bytes.insert(bytes.end(), block, block + n);
  std::fclose(in);
  return bytes;
}

// Low byte first, as PCX stores its words: the bytes 64 and 1 give 64 + 256 = 320. The result is 0
// to 65535. Nothing checks the range here, so the caller must know that b holds at + 1.
int Word(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }

std::string Rgb(const uint8_t* c) {
  return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

std::string Thousands(long n) {
  std::string s = std::to_string(n);
  // Works from the right, so the commas already inserted do not shift the positions still to come:
  // 1234567 gets one at 4, then at 1, giving 1,234,567. The test for '-' keeps -123 from becoming
  // -,123.
  for (int i = static_cast<int>(s.size()) - 3; i > 0 && s[i - 1] != '-'; i -= 3)
    s.insert(static_cast<size_t>(i), ",");
  return s;
}

// What other kind of file it is, by the signatures those formats start with.
std::string OtherFormat(const Bytes& b) {
  // The size is compared first so that a short file is not read past its end. The cast is needed
  // where char is signed: 0x89 or 0xFF in the signature would be negative there and never equal
  // the byte from the file.
  auto starts = [&](std::string_view sig) {
    return b.size() >= sig.size() && std::equal(sig.begin(), sig.end(), b.begin(), [](char s, uint8_t c) {
             return static_cast<uint8_t>(s) == c;
           });
  };
  if (starts("\x89PNG\r\n\x1a\n")) return "a PNG image";
  if (starts("\xFF\xD8\xFF")) return "a JPEG image";
  if (starts("GIF87a") || starts("GIF89a")) return "a GIF image";
  if (starts("BM")) return "a BMP image";
  return {};
}

std::string RefusedEffect(PictureUse use) {
  return use == PictureUse::Title ? "the program refuses it and the screen stays black, the menus included"
                                  : "the program refuses it and the side menu opens without the picture";
}

const char* kConvertHint = "convert the picture with vortellan-pcx";

// What the header says the picture is, against the one shape the program shows.
void CheckHeader(const Bytes& b, const std::string& shown, Findings& findings) {
  const int encoding = b[2], bits = b[3], planes = b[65];
  // Both corners belong to the picture, hence the + 1: columns 0 to 319 make 320. Corners in the
  // wrong order give zero or a negative size, which fails the comparison with the screen below.
  const int width = Word(b, 8) - Word(b, 4) + 1, height = Word(b, 10) - Word(b, 6) + 1;
  const int bytesPerLine = Word(b, 66);
  if (encoding != 1)
    findings.Add(shown, Severity::Error,
                 "the header gives encoding " + std::to_string(encoding) +
                     ", not 1 (run-length): the program decodes the data as run-length code anyway",
                 kConvertHint);
  // No return follows this finding or the encoding one, so a single picture can be reported for
  // encoding, colour depth and size together.
  if (bits != 8 || planes != 1) {
    std::string what;
    if (bits == 8 && planes == 3)
      what = "24-bit colour (3 planes of 8 bits)";
    else if (bits == 8 && planes == 4)
      what = "32-bit colour (4 planes of 8 bits)";
    else
      what = std::to_string(bits) + " bits per pixel in " + std::to_string(planes) +
             (planes == 1 ? " plane" : " planes");
    findings.Add(
        shown, Severity::Error,
        "the header describes " + what +
            ": the program takes 256 colours, one byte per pixel in one plane, and shows anything else as "
            "scrambled colours",
        kConvertHint);
  }
  const int lineBytes = bytesPerLine;
  // With several planes the line length is not held against the picture, since the plane count has
  // already been reported; only a wrong width or height goes on to the size finding.
  if (width == kScreenWidth && height == kScreenHeight && (lineBytes == kScreenWidth || planes != 1)) return;
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  std::string effect;
  if (planes != 1) {
    effect = "the program shows a screen of 320 x 200";
  } else if (lineBytes == kScreenWidth) {
    if (width != kScreenWidth)
      effect = "each screen row takes one line of 320 bytes, of which only " + std::to_string(width) +
               " are the picture's";
    else if (height > kScreenHeight)
      effect = "the program shows only the top 200 lines";
    else
      effect = "rows " + std::to_string(height) + " to 199 of the screen keep what was there before";
  } else if (lineBytes > 0 && lineBytes % kScreenWidth == 0) {
    // At least 2 here, because a line of exactly 320 bytes was handled above. A line of 640 bytes
    // takes 640 / 320 = 2 rows, so 200 / 2 = 100 lines fit on the screen.
    const int rows = lineBytes / kScreenWidth;
    effect = "the program fills the 320-pixel screen rows one after another, so each line of " +
             std::to_string(lineBytes) + " bytes takes " + std::to_string(rows) + " rows and only the top " +
             std::to_string(kScreenHeight / rows) + " lines appear, cut into strips";
  } else {
    // With 322 bytes per line, for example, each picture line starts two pixels further right than
    // the one above it.
    effect = "the program fills the 320-pixel screen rows one after another, so lines of " +
             std::to_string(lineBytes) + " bytes come out skewed";
  }
  findings.Add(shown, Severity::Error,
               "the picture is " + size + " (" + std::to_string(bytesPerLine) +
                   " bytes per line): " + effect + "; it must be 320 x 200 with 320 bytes per line",
               kConvertHint);
}

void CheckDecodedLength(long decoded, const std::string& shown, Findings& findings) {
  if (decoded == kPageBytes) return;
  if (decoded < kPageBytes) {
    // The first pixel not written, as row and column. 63,000 bytes give row 196, column 280: the
    // rest of row 196 and rows 197 to 199 are untouched. 62,720 bytes end exactly on a row, so
    // whole rows from 196 are named.
    const long row = decoded / kScreenWidth, column = decoded % kScreenWidth;
    std::string rows = column == 0
                           ? "rows " + std::to_string(row) + " to 199"
                           : "row " + std::to_string(row) + " from column " + std::to_string(column) +
                                 (row < 199 ? " and rows " + std::to_string(row + 1) + " to 199" : "");
    findings.Add(shown, Severity::Error,
                 "the pixel data decodes to " + Thousands(decoded) + " bytes, " +
                     Thousands(kPageBytes - decoded) + " short of the 64,000 of a full screen: " + rows +
                     " keep what was on the screen before",
                 kConvertHint);
  } else {
    findings.Add(shown, Severity::Error,
                 "the pixel data decodes to " + Thousands(decoded) + " bytes, " +
                     Thousands(decoded - kPageBytes) +
                     " more than the 64,000 of a full screen: the program drops the rest",
                 kConvertHint);
  }
}

// sRGB as the screen shows the DAC colour, to CIE L*a*b* (D65).
void ToLab(const uint8_t* dac, double lab[3]) {
  double linear[3];
  for (int i = 0; i < 3; ++i) {
    const double v = pc::ExpandComponent(dac[i]) / 255.0;
    // Undoes the sRGB curve, because the weighted sums below hold only for linear light.
    linear[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  // x and z are divided by the white point, so white comes out near 1 in all three and has L 100
  // with a and b near 0.
  const double x = (0.4124 * linear[0] + 0.3576 * linear[1] + 0.1805 * linear[2]) / 0.95047;
  const double y = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
  const double z = (0.0193 * linear[0] + 0.1192 * linear[1] + 0.9505 * linear[2]) / 1.08883;
  // The straight piece near zero replaces the cube root where that grows too steep. Black gives
  // 16/116, which makes L exactly 0.
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  lab[0] = 116.0 * f(y) - 16.0;
  lab[1] = 500.0 * (f(x) - f(y));
  lab[2] = 200.0 * (f(y) - f(z));
}

std::string OneDecimal(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

void ReportInterface(const uint8_t* palette, PictureUse use, const std::string& shown, Findings& findings) {
  uint8_t before[8];
  // Copied before the match overwrites the slots: a slot that finds no colour is reported with the
  // index it had until now.
  for (int s = 0; s < 8; ++s) before[s] = InterfaceColours[s];
  WritePalette(palette);
  LoadTargetScheme();
  MatchInterfaceColours();
  for (int s = 0; s < 8; ++s) {
    const uint8_t* target = TargetScheme + 3 * s;
    const uint8_t index = InterfaceColours[s];
    const uint8_t* entry = palette + 3 * index;
    const int distance = ColourDifference(entry, target);
    uint8_t found = 0;
    const std::string name = std::string(kSlots[s].Name) + " " + Rgb(target);
    // Repeats the search for its yes or no, which tells a matched slot from one that merely kept
    // its index. For the latter the distance means nothing, so the loop moves on.
    if (!NearestEntry(palette, target, found)) {
      findings.Add(shown, Drawn(s) ? Severity::Warning : Severity::Note,
                   "no palette entry lies within " + std::to_string(kMatchGiveUp - 1) + " steps of " + name +
                       ": the slot keeps index " + std::to_string(before[s]) + ", here " + Rgb(entry),
                   Drawn(s) ? "give the palette this colour (vortellan-pcx does)" : "");
      continue;
    }
    const std::string match = name + " matches index " + std::to_string(index) + " " + Rgb(entry) +
                              ", distance " + std::to_string(distance);
    // A distance of 4 is still a note and 5 a warning. Slots that are never drawn with stay notes
    // at any distance.
    if (distance > kFarMatch && Drawn(s))
      findings.Add(shown, Severity::Warning,
                   match + ", more than " + std::to_string(kFarMatch) +
                       " steps off: the menus look different from their designed colours",
                   "give the palette this colour exactly (vortellan-pcx does)");
    else
      findings.Add(shown, Severity::Note, match);
  }
  // The mouse pointer is drawn in palette indices 15 and 0, the briefing text in 15.
  const uint8_t white[3] = {63, 63, 63}, black[3] = {0, 0, 0};
  const std::string drawnIn15 = use == PictureUse::Backdrop
                                    ? "the mouse pointer and the briefing text are drawn in it"
                                    : "the mouse pointer is drawn in it";
  // Three bytes per colour put index 15 at byte 45.
  if (ColourDifference(palette + 45, white) > kFarMatch)
    findings.Add(shown, Severity::Warning,
                 "palette index 15 is " + Rgb(palette + 45) + ", not white: " + drawnIn15,
                 "make index 15 white (vortellan-pcx does)");
  if (ColourDifference(palette, black) > kFarMatch)
    findings.Add(
        shown, Severity::Warning,
        "palette index 0 is " + Rgb(palette) + ", not black: the mouse pointer's outline is drawn in it",
        "make index 0 black (vortellan-pcx does)");
  // The face as it will appear, taken through the matched index and not from the target:
  // readability depends on the colours really on the screen.
  const uint8_t* face = palette + 3 * InterfaceColours[Face];
  auto contrast = [&](const uint8_t* colour, const std::string& what) {
    const double d = ColourContrast(colour, face);
    // Too little contrast is an error, where a colour merely off its target is a warning. Exactly
    // kLeastContrast passes.
    if (d < kLeastContrast)
      findings.Add(shown, Severity::Error,
                   what + " " + Rgb(colour) + " would be unreadable on the panel face " + Rgb(face) +
                       ": colour difference " + OneDecimal(d) + ", at least " + OneDecimal(kLeastContrast) +
                       " is needed",
                   "give the palette the interface colours exactly (vortellan-pcx does)");
  };
  // Slots without a match are tested too, since the index they kept is what gets drawn.
  for (int s = 0; s < 8; ++s)
    if (kSlots[s].DrawnAs) contrast(palette + 3 * InterfaceColours[s], kSlots[s].DrawnAs);
  if (use == PictureUse::Backdrop) contrast(palette + 45, "the briefing text");
}

}  // namespace

// The straight-line distance in L*a*b*, the same whichever colour comes first and 0 for equal
// ones. Each pointer must lead to three components.
double ColourContrast(const uint8_t* a, const uint8_t* b) {
  double la[3], lb[3];
  ToLab(a, la);
  ToLab(b, lb);
  return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                   (la[2] - lb[2]) * (la[2] - lb[2]));
}

bool CheckPicture(GameDirectory& game, const std::string& dosName, PictureUse use, Findings& findings) {
  const std::string shown = game.Shown(dosName);
  // As large as DOS's largest file or larger: the program refuses it without reading it, and
  // so does this check.
  std::error_code error;
  const uintmax_t fileSize = std::filesystem::file_size(game.Opens(dosName), error);
  // The error test is needed because a failed file_size answers the largest uintmax_t, which would
  // pass for a huge file. A failure goes on to the read below instead.
  if (!error && fileSize >= static_cast<uintmax_t>(INT32_MAX)) {
    // long has 32 bits on some platforms, WebAssembly among them, so the size is capped at
    // LONG_MAX before it is formatted.
    findings.Add(shown, Severity::Error,
                 Thousands(static_cast<long>(std::min<uintmax_t>(fileSize, LONG_MAX))) +
                     " bytes: 2 GiB - 1 or more, past what the DOS file size can say; " + RefusedEffect(use),
                 kConvertHint);
    return false;
  }
  const Bytes bytes = ReadAll(game.Opens(dosName));
  // From here on bytes[0] exists, which the format test below relies on.
  if (bytes.empty()) {
    findings.Add(shown, Severity::Error, "the file is empty; " + RefusedEffect(use), kConvertHint);
    return false;
  }

  ResetPcxLoaderState();
  int16_t result = 0;
  try {
    // A run-time error that would end the program arrives as an exception, so the check can report
    // it and go on to the next picture.
    result = LoadPcx(CountedString(dosName));
  } catch (const pc::ProgramEnd& end) {
    pc::IOResult();
    findings.Add(shown, Severity::Error,
                 "only " + std::to_string(bytes.size()) + " bytes; the program ends with run-time error " +
                     std::to_string(end.exitCode) + " at reading it",
                 kConvertHint);
    return false;
  }
  // Counts the pixels that found no room as well: 64,000 written and 500 dropped make 64,500,
  // reported as 500 too many.
  const long decoded = static_cast<long>(OutputPosition) + DroppedPixels;

  const std::string other = OtherFormat(bytes);
  // Tested after the load because the wording depends on whether the loader took the file. It
  // returns even when the load succeeded, so the bytes of another format are not reported as odd
  // PCX header fields.
  if (!other.empty() || bytes[0] != kManufacturer) {
    const std::string what = !other.empty() ? "is " + other + ", not a PCX picture"
                                            : "is not a PCX picture: its first byte is " +
                                                  std::to_string(bytes[0]) + ", where a PCX file has 10";
    findings.Add(
        shown, Severity::Error,
        what + "; " +
            (result == 0 ? "the program shows its bytes as a scramble of colours" : RefusedEffect(use)),
        kConvertHint);
    return false;
  }
  if (result == 2) {
    // Fits, since files of INT32_MAX bytes or more have returned above. The reasons are tried in
    // order of version, length and marker. The length test also keeps the marker's index in range:
    // in a file of 10,000 bytes it is 10,000 - 769 = 9,231.
    const int32_t size = static_cast<int32_t>(bytes.size());
    if (size >= 2 && bytes[1] < kPcxFirstVersion)
      findings.Add(shown, Severity::Error,
                   "PCX version " + std::to_string(bytes[1]) +
                       ": the program takes version 5 and later only; " + RefusedEffect(use),
                   kConvertHint);
    else if (size < kShortest)
      findings.Add(shown, Severity::Error,
                   "only " + std::to_string(size) + " bytes, fewer than the " + std::to_string(kShortest) +
                       " of a header and a palette: the file is cut short; " + RefusedEffect(use),
                   kConvertHint);
    else
      findings.Add(shown, Severity::Error,
                   "no palette marker 12 in front of the last 768 bytes (byte " +
                       Thousands(size - kPcxPaletteTail) + " is " +
                       std::to_string(bytes[size - kPcxPaletteTail]) +
                       "): the file is cut short or has no 256-colour palette; " + RefusedEffect(use),
                   kConvertHint);
  }
  // Done for a refused file too, so the author learns of header faults at once. The whole header
  // must be there, as bytes up to 67 are read.
  if (bytes.size() >= static_cast<size_t>(kPcxHeaderBytes)) CheckHeader(bytes, shown, findings);
  if (result != 0) return false;
  CheckDecodedLength(decoded, shown, findings);
  ReportInterface(PicturePalette, use, shown, findings);
  return true;
}

}  // namespace check
