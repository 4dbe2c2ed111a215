// Turns the glyph sheet graphics/builtin_font.txt into the built-in font block (3,775 bytes), as
// a C++ initialiser list: font_compiler SHEET OUTPUT. On any error in the sheet nothing is
// written and every error is reported as SHEET:LINE: message.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "glyph_sheet.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: font_compiler SHEET OUTPUT\n";
    return 2;
  }
  const std::string sheetPath = argv[1];
  std::ifstream in(sheetPath, std::ios::binary);
  if (!in) {
    std::cerr << sheetPath << ": cannot open\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();

  const glyphsheet::Result result = glyphsheet::Compile(text.str());
  for (const glyphsheet::Error& error : result.errors) {
    std::cerr << sheetPath;
    if (error.line > 0) std::cerr << ":" << error.line;
    std::cerr << ": " << error.message << "\n";
  }
  if (!result.errors.empty()) return 1;

  constexpr size_t kExpectedBytes = glyphsheet::kMapBytes + 110 * glyphsheet::kGlyphBytes;
  if (result.block.size() != kExpectedBytes) {
    std::cerr << sheetPath << ": the block came to " << result.block.size() << " bytes, not "
              << kExpectedBytes << "\n";
    return 1;
  }

  std::ofstream out(argv[2]);
  out << "// Generated from builtin_font.txt by font_compiler. Do not edit.\n";
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < result.block.size(); ++i) {
    const uint8_t b = result.block[i];
    out << "0x" << kHex[b >> 4] << kHex[b & 15]
        << ((i % 16 == 15 || i + 1 == result.block.size()) ? ",\n" : ", ");
  }
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot write\n";
    return 1;
  }
  return 0;
}
