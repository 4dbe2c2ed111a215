// vortellan-pcx [OPTIONS] INPUT OUTPUT.pcx: turns an author's picture into a full-screen PCX
// the program shows well, with the interface colours kept for the menus over it.
#include <stdlib.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/command_line.h"
#include "platform/dos_files.h"
#include "platform/os/files.h"
#include "platform/os/replace.h"
#include "toolkit/interface_colours.h"
#include "tools/check/atomic_write.h"
#include "tools/check/findings.h"
#include "tools/check/game_directory.h"
#include "tools/check/picture_check.h"
#include "tools/pcx/palette_quantise.h"
#include "tools/pcx/picture_fit.h"
#include "tools/pcx/picture_load.h"
#include "tools/pcx_encoder.h"

namespace {

constexpr int kExitBadInput = 1;

// A file with the header this tool writes: a version 5 PCX of 320 x 200 pixels, 8 bits in one
// plane, run-length encoded, with its 256-colour palette at the end.
bool LooksLikeOurPcx(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 128> header{};
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
  auto word = [&](int at) { return header[at] | header[at + 1] << 8; };
  if (header[0] != 10 || header[1] != 5 || header[2] != 1 || header[3] != 8 || header[65] != 1) return false;
  if (word(4) != 0 || word(6) != 0 || word(8) != 319 || word(10) != 199) return false;
  char marker = 0;
  in.seekg(-769, std::ios::end);
  return in.get(marker) && marker == 12;
}

// What OUTPUT may be: a name ending in .pcx, and a new file or a picture this tool could have
// written, so that an author who swaps the two names, or names the wrong file, loses nothing.
// Answers what is wrong, or nothing.
std::string RefuseOutput(const std::filesystem::path& input, const std::filesystem::path& output,
                         bool force) {
  namespace fs = std::filesystem;
  std::string extension = output.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension != ".pcx") return "the output's name does not end in .pcx; nothing was written";
  std::error_code ec;
  // The input itself is never replaced, whatever the names say (a link, another spelling).
  if (fs::equivalent(input, output, ec)) return "the output is the input picture itself; nothing was written";
  const fs::file_status status = fs::status(output, ec);
  if (!fs::exists(status)) return {};
  // Not even with --force: a device or a FIFO replaced by a file (as root, /dev/null) breaks
  // the machine, not a picture.
  if (!fs::is_regular_file(status)) return "the output exists and is not a file; nothing was written";
  if (force) return {};
  if (!LooksLikeOurPcx(output))
    return "the output exists and is not a 320 x 200 PCX this tool writes; nothing was written "
           "(--force replaces it)";
  return {};
}

// Another file of the output's directory that the program's DOS name finds as well (MAIN.PCX
// written where main.pcx is), the one the program opens first; nothing when there is none.
std::optional<std::filesystem::path> CaseTwin(const std::filesystem::path& output) {
  namespace fs = std::filesystem;
  const fs::path dir = output.parent_path().empty() ? "." : output.parent_path();
  const std::string name = output.filename().string();
  std::error_code ec;
  std::vector<std::string> twins;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string other = it->path().filename().string();
    if (other != name && pc::SameDosName(other, name)) twins.push_back(other);
  }
  if (twins.empty()) return std::nullopt;
  check::GameDirectory game(dir);
  const fs::path opened = game.Opens(name);
  if (opened.filename() == name) return std::nullopt;
  return opened;
}

// A private directory holding only the picture written, for the colours report of that file.
class TemporaryDirectory {
 public:
  TemporaryDirectory(const std::filesystem::path& output, const std::vector<uint8_t>& bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vortellan-pcx-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    std::ofstream(path_ / output.filename(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~TemporaryDirectory() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

template <typename T>
command_line::Problem Choice(const std::string& value,
                             std::initializer_list<std::pair<const char*, T>> choices, T& out) {
  std::string names;
  for (const auto& [name, v] : choices) {
    if (value == name) {
      out = v;
      return {};
    }
    names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return "'" + value + "' is not one of " + names;
}

}  // namespace

int main(int argc, char** argv) {
  // Files opened later must not take the numbers of closed standard streams.
  pc::os::FillClosedStandardStreams();
  command_line::Parser parser(
      "vortellan-pcx", "INPUT OUTPUT.pcx",
      "Turns a picture (PNG, JPEG, BMP, GIF, TGA) into a 320 x 200 PCX in 256 colours that\n"
      "VORTELLAN shows as a VGA monitor does, with the menus' colours kept in its palette.");
  picture_tool::Fit fit = picture_tool::Fit::Crop;
  picture_tool::Filter filter = picture_tool::Filter::Area;
  picture_tool::QuantiseOptions quantise;
  parser.Value("fit", "HOW",
               "crop (the default: the middle at 4:3), letterbox (all of it, black bars) or stretch",
               [&](const std::string& v) {
                 using picture_tool::Fit;
                 return Choice<Fit>(
                     v, {{"crop", Fit::Crop}, {"letterbox", Fit::Letterbox}, {"stretch", Fit::Stretch}}, fit);
               });
  parser.Value("filter", "NAME", "area (the default: area averaging) or lanczos", [&](const std::string& v) {
    using picture_tool::Filter;
    return Choice<Filter>(v, {{"area", Filter::Area}, {"lanczos", Filter::Lanczos}}, filter);
  });
  parser.Value(
      "quality", "N", "libimagequant's target quality, 0 to 100 (default 100)",
      [&](const std::string& v) { return command_line::ParseWholeNumber(v, 0, 100, quantise.Quality); });
  parser.Value("dither", "PERCENT", "dithering, 0 (none) to 100 (the default)", [&](const std::string& v) {
    return command_line::ParseWholeNumber(v, 0, 100, quantise.Dither);
  });
  parser.Value("keep-interface", "BOOL",
               "true (the default) keeps the menus' eight colours exactly in the palette; false\n"
               "                        leaves them out, for full-screen art that carries no menus",
               [&](const std::string& v) {
                 return Choice<bool>(v, {{"true", true}, {"false", false}}, quantise.KeepInterface);
               });
  bool force = false;
  parser.Flag("force", "replace an existing OUTPUT that is not a picture this tool wrote",
              [&] { force = true; });
  parser.Operands(2, 2, "INPUT and OUTPUT.pcx are both needed");
  parser.Epilogue(
      "The palette always has black at index 0 and white at index 15. After writing, the\n"
      "interface colour report of vortellan-check is printed for the result.\n"
      "OUTPUT must end in .pcx, and an existing OUTPUT is replaced only when it is a picture\n"
      "this tool writes (or with --force); INPUT is never replaced.\n"
      "Exit status: 0 when OUTPUT was written, 1 when INPUT cannot be used or OUTPUT cannot be\n"
      "written (nothing is written then), 64 for a wrong command line.\n");
  std::vector<std::string> operands;
  if (const auto status = parser.Parse(argc, argv, operands, std::cout, std::cerr)) return *status;
  const std::string& input = operands[0];
  const std::filesystem::path output = operands[1];
  if (const std::string refused = RefuseOutput(input, output, force); !refused.empty()) {
    std::cerr << "vortellan-pcx: " << output.string() << ": " << refused << "\n";
    return kExitBadInput;
  }

  const std::filesystem::path outputDirectory = output.parent_path().empty() ? "." : output.parent_path();
  {
    // What a kill in the middle of an earlier write of the output left beside it.
    pc::os::Directory held(outputDirectory);
    const std::string name = output.filename().string();
    pc::os::RemoveDeadTemporaries(held, [&](std::string_view target) { return target == name; });
  }

  picture_tool::Image source;
  std::string error;
  if (!picture_tool::LoadPicture(input, source, error)) {
    std::cerr << "vortellan-pcx: " << input << ": cannot read the picture: " << error << "\n";
    return kExitBadInput;
  }
  const picture_tool::Image screen = picture_tool::FitToScreen(source, fit, filter);
  for (const std::string& line : picture_tool::DescribeFit(source.Width, source.Height, fit))
    std::cout << "vortellan-pcx: " << input << ": " << line << "\n";
  picture_tool::IndexedPicture picture;
  if (!picture_tool::Quantise(screen, quantise, picture, error)) {
    std::cerr << "vortellan-pcx: " << input << ": " << error << "\n";
    return kExitBadInput;
  }
  const std::vector<uint8_t> file =
      pcx::Encode(picture.Pixels.data(), screen.Width, screen.Height, picture.Palette.data());
  if (!check::WriteFileAtomically(
          output, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), error)) {
    std::cerr << "vortellan-pcx: " << output.string() << ": cannot write: " << error << "\n";
    return kExitBadInput;
  }

  // What vortellan-check says of the interface colours over the result: the file written, even
  // where a case twin of it is the one the program will open.
  check::Findings findings;
  const std::optional<std::filesystem::path> twin = CaseTwin(output);
  if (twin)
    std::cout << "vortellan-pcx: " << output.string() << ": warning: " << twin->string()
              << " is here too, and the program reads that one, not this; remove one of them\n";
  {
    const std::string name = output.filename().string();
    std::optional<TemporaryDirectory> alone;
    if (twin) alone.emplace(output, file);
    check::GameDirectory game(alone ? alone->Path() : outputDirectory);
    ResetInterfaceColoursState();
    check::CheckPicture(game, name, check::PictureUse::Backdrop, findings);
  }
  if (twin) findings.Rename(output.string());
  check::Print(findings, check::Format::Text, false, true, std::cout);
  return 0;
}
