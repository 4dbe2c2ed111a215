/*
 * Computes SHA-256 digests of text, composed screens, files and whole directories. A directory's
 * digest is built in steps: DirectoryListing hashes each accepted file, ListingText writes one
 * line per file, and GameDirectoryHash hashes those lines. A changed name, size or content
 * therefore changes the text that is hashed.
 */
#include "hosts/common/content_hash.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "hosts/common/sha256.h"
#include "platform/os/files.h"

namespace hosts {

namespace {

// Changes only A to Z, so the result does not depend on the locale.
std::string Lower(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

bool EndsWith(const std::string& name, std::string_view end) {
  // The size test comes first, because the subtraction would wrap for a name shorter than the
  // ending.
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// The kinds of file the program reads: its pictures and its briefings. What a game leaves
// there (mission.bat, screenshots, recordings, reports) is not what it was played from.
bool PlayedFrom(const std::string& name) {
  const std::string lower = Lower(name);
  return EndsWith(lower, ".pcx") || EndsWith(lower, ".txt");
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  return sha.Hex();
}

std::string ScreenHash(const pc::Frame& frame) {
  Sha256 sha;
  sha.Add(frame.data(), frame.size());
  return sha.Hex();
}

std::string ScreenHash(const pc::Machine& machine) {
  auto frame = std::make_unique<pc::Frame>();
  pc::ComposeFrame(machine, *frame);
  return ScreenHash(*frame);
}

std::optional<std::string> FileHash(const std::filesystem::path& file) {
  std::FILE* in = pc::os::OpenStreamForReading(file);
  if (!in) return std::nullopt;
  Sha256 sha;
  std::array<char, 65536> buffer;
  for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) sha.Add(buffer.data(), got);
  // fread answers 0 both at the end and on an error, so the stream is asked before it is closed; a
  // digest of half a file is never returned.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) return std::nullopt;
  return sha.Hex();
}

std::vector<ListedFile> GameDirectoryListing(const std::filesystem::path& dir) {
  return DirectoryListing(dir, true);
}

std::vector<ListedFile> DirectoryListing(const std::filesystem::path& dir, bool playedFrom) {
  std::vector<ListedFile> files;
  std::error_code ec;
  // The error_code forms do not throw: a directory that cannot be opened gives an empty list.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || (playedFrom && !PlayedFrom(name))) continue;
    std::error_code kindError;
    if (!it->is_regular_file(kindError)) continue;
    ListedFile file;
    file.Name = name;
    file.Bytes = it->file_size(kindError);
    // An unreadable file keeps its place in the listing, with this word instead of a digest.
    file.Hash = FileHash(it->path()).value_or("unreadable");
    files.push_back(std::move(file));
  }
  // Directory order is unspecified, and the digest covers the lines in order, so sorting makes it
  // repeatable.
  std::sort(files.begin(), files.end(),
            [](const ListedFile& a, const ListedFile& b) { return a.Name < b.Name; });
  return files;
}

std::string ListingText(const std::vector<ListedFile>& files) {
  std::string text;
  for (const ListedFile& f : files) text += f.Name + " " + std::to_string(f.Bytes) + " " + f.Hash + "\n";
  return text;
}

std::string GameDirectoryHash(const std::filesystem::path& dir) {
  return Sha256Hex(ListingText(GameDirectoryListing(dir)));
}

}  // namespace hosts
