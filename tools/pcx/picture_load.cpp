/*
 * Turns a picture file into opaque 32-bit pixels, keeping the decoding library's work in a forked
 * child. LoadPicture reads the whole file into memory, has CheckHeader walk its structure without
 * decompressing anything, and then forks. The child inherits the bytes, decodes them with
 * SDL_image and writes a size and pixels, or an error text, into a pipe. The parent drains the
 * pipe, reaps the child, checks the answer as strictly as a file and blends the pixels over black.
 * Problems travel as strings, where an empty one means that nothing was found.
 */
#include "tools/pcx/picture_load.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/sanitizers.h"

namespace picture_tool {

namespace {

// The casts through uint8_t matter: a plain char may be signed, and a byte such as 0x89 would then
// spread ones over the higher bits. The caller must have checked that at + 3 lies inside b.
uint32_t Big32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 | static_cast<uint8_t>(b[at + 3]);
}
uint32_t Little16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
// Signed, so that FF FF FF FF reads as -1; widened to 64 bits, so that a caller can negate even
// the lowest value.
int64_t Little32(std::string_view b, size_t at) {
  return static_cast<int32_t>(Little16(b, at) | Little16(b, at + 2) << 16);
}

std::string Budget(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0) return "the picture has no pixels";
  // The side tests come first and short-circuit, so the product is at most 16384 x 16384 and
  // cannot overflow. That is still four times kMaxPixels, so the area needs its own test.
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than this tool takes (16384 a side, 64 megapixels)";
  return {};
}

// Every chunk whole and its checksum right, up to IEND: a decoder given a file cut inside a
// chunk may spin on its checksum warnings for ever.
std::string CheckPng(std::string_view b) {
  // Skips the 8-byte signature, which CheckHeader has already matched; that match also keeps the
  // first b.size() - at from wrapping below zero.
  size_t at = 8;
  bool first = true;
  for (;;) {
    if (b.size() - at < 8) return "the PNG is cut short before its end (no IEND chunk)";
    const uint32_t length = Big32(b, at);
    const std::string type(b.substr(at + 4, 4));
    const std::string shown = "its " + std::string(type.size() == 4 ? type : "") + " chunk";
    // Subtracts step by step instead of adding length to at: each test guarantees that the next
    // subtraction cannot wrap. The 12 bytes are the length, type and checksum around the data.
    if (length > 0x7FFFFFFFu || b.size() - at < 12 || b.size() - at - 12 < length)
      return "the PNG is cut short inside " + shown;
    // The checksum covers the type and the data but not the length. For an IHDR at 8 with length
    // 13, it runs over 17 bytes from 12, is stored at 29, and the next chunk starts at 33.
    const auto* data = reinterpret_cast<const Bytef*>(b.data() + at + 4);
    if (crc32(crc32(0, nullptr, 0), data, length + 4) != Big32(b, at + 8 + length))
      return "the PNG's " + type + " chunk is damaged (its checksum is wrong)";
    if (first) {
      if (type != "IHDR" || length != 13) return "the PNG does not start with its IHDR chunk";
      if (std::string problem = Budget(Big32(b, at + 8), Big32(b, at + 12)); !problem.empty()) return problem;
      first = false;
    }
    at += 12 + length;
    if (type == "IEND") return {};
  }
}

// The screen and every image's size within the budget, and the blocks whole.
std::string CheckGif(std::string_view b) {
  const std::string cut = "the GIF is cut short";
  if (b.size() < 13) return cut;
  const int64_t screenW = Little16(b, 6), screenH = Little16(b, 8);
  if (std::string problem = Budget(screenW, screenH); !problem.empty()) return problem;
  size_t at = 13;
  // A colour table holds 3 bytes for each of 2 to 256 colours: low bits of 7 give 3 << 8 = 768
  // bytes. This may carry at past the end, which the test at the top of the loop catches before
  // anything is read.
  if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
  // Steps over a chain of blocks, each led by its length byte, until a zero length ends it. False
  // means the data ran out first.
  auto skipBlocks = [&]() -> bool {
    for (;;) {
      if (at >= b.size()) return false;
      const size_t n = static_cast<uint8_t>(b[at++]);
      if (n == 0) return true;
      if (b.size() - at < n) return false;
      at += n;
    }
  };
  bool images = false;
  for (;;) {
    if (at >= b.size()) return cut;
    const uint8_t kind = static_cast<uint8_t>(b[at++]);
    if (kind == 0x3B) return images ? std::string() : "the GIF has no image";
    if (kind == 0x21) {
      if (at >= b.size()) return cut;
      ++at;
      if (!skipBlocks()) return cut;
    } else if (kind == 0x2C) {
      // Nine bytes of image descriptor and at least the code size byte after it.
      if (b.size() - at < 10) return cut;
      const int64_t x = Little16(b, at), y = Little16(b, at + 2);
      const int64_t w = Little16(b, at + 4), h = Little16(b, at + 6);
      if (std::string problem = Budget(w, h); !problem.empty()) return problem;
      if (x + w > screenW || y + h > screenH) return "an image of the GIF lies outside its screen";
      const uint8_t flags = static_cast<uint8_t>(b[at + 8]);
      at += 9;
      if (flags & 0x80) at += 3u << ((flags & 7) + 1);
      if (at >= b.size()) return cut;
      const uint8_t codeSize = static_cast<uint8_t>(b[at++]);
      if (codeSize < 2 || codeSize > 8)
        return "the GIF's image data is damaged (a code size of " + std::to_string(codeSize) + ")";
      if (!skipBlocks()) return cut;
      images = true;
    } else {
      return "the GIF is damaged (a block of kind " + std::to_string(kind) + ")";
    }
  }
}

std::string CheckBmp(std::string_view b) {
  if (b.size() < 26) return "the BMP is cut short";
  const int64_t h = Little32(b, 22);
  // A negative height marks rows stored from the top down, so only its magnitude counts. A
  // negative width is refused by Budget as having no pixels.
  return Budget(Little32(b, 18), h < 0 ? -h : h);
}

// The file's bytes, from a regular file only (a FIFO would never end, a device never stop).
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& error) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat could
  // refuse it. The test is then made on the open descriptor, so it concerns the very file that is
  // read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return error = std::strerror(errno), false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return error = "not a regular file", false;
  }
  // A picture within the budget is far smaller than this even uncompressed.
  constexpr int64_t kMaxFileBytes = int64_t{1} << 30;
  if (st.st_size > kMaxFileBytes) {
    ::close(fd);
    return error = "the file is larger than 1 GiB", false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  // Drops the unread tail if the file shrank after fstat; otherwise zero bytes would pass for file
  // content.
  bytes.resize(done);
  return true;
}

// In the child: the decoded picture down the pipe as width, height, then the pixels.
[[noreturn]] void DecodeInChild(const std::string& bytes, int out) {
  // A decoder that runs away is stopped by the system, not waited for.
  rlimit cpu{10, 10};
  // Counts processor seconds, not elapsed time, so a child blocked on a full pipe does not use it
  // up. Exceeding it kills the child by a signal, which LoadPicture reports.
  setrlimit(RLIMIT_CPU, &cpu);
#if !defined(VORTELLAN_ASAN)
  // AddressSanitizer reserves terabytes of address space, so only a plain build is held to this.
  rlimit memory{rlim_t{2} << 30, rlim_t{2} << 30};
  setrlimit(RLIMIT_AS, &memory);
#endif
  // A pipe may accept only part of a large write, so this repeats until everything is out. Leaving
  // through _exit skips the exit handlers and stdio buffers copied from the parent.
  auto put = [out](const void* data, size_t n) {
    const auto* p = static_cast<const char*>(data);
    while (n > 0) {
      const ssize_t wrote = ::write(out, p, n);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) _exit(3);
      p += wrote;
      n -= static_cast<size_t>(wrote);
    }
  };
  // The narrowing to int relies on LoadPicture having refused anything above INT32_MAX. The 1
  // passed to IMG_Load_RW makes it close rw, whether or not it succeeds.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
  SDL_Surface* argb = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  if (argb == nullptr) {
    const std::string error = loaded ? SDL_GetError() : IMG_GetError();
    // A width of 0 marks an error text instead of pixels. The exit status is still 0, because a
    // refused picture is a proper answer and not a crash.
    const int32_t none[2] = {0, static_cast<int32_t>(error.size())};
    put(none, sizeof none);
    put(error.data(), error.size());
    _exit(0);
  }
  const int32_t size[2] = {argb->w, argb->h};
  put(size, sizeof size);
  // Goes row by row because pitch may exceed width x 4, and the parent expects no padding. The
  // 64-bit y keeps y * pitch from overflowing an int.
  for (int64_t y = 0; y < argb->h; ++y)
    put(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch, static_cast<size_t>(argb->w) * 4);
  _exit(0);
}

// Returns true only at end of file, which comes once every write end of the pipe is closed.
bool ReadAll(int fd, std::string& into) {
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    into.append(block, static_cast<size_t>(got));
  }
}

}  // namespace

std::string CheckHeader(std::string_view b) {
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return CheckPng(b);
  if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return CheckGif(b);
  if (b.size() >= 2 && b.substr(0, 2) == "BM") return CheckBmp(b);
  return {};
}

bool LoadPicture(const std::string& path, Image& image, std::string& error) {
  std::string bytes;
  if (!ReadRegularFile(path, bytes, error)) return false;
  if (bytes.empty()) return error = "the file is empty", false;
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return error = "the file is too large", false;
  // CheckHeader also clears any earlier text in error when it finds nothing wrong.
  if (error = CheckHeader(bytes); !error.empty()) return false;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return error = std::strerror(errno), false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return error = std::strerror(errno), false;
  }
  if (child == 0) {
    ::close(fds[0]);
    // Never returns, so the child cannot run on into the parent's code below.
    DecodeInChild(bytes, fds[1]);
  }
  ::close(fds[1]);
  std::string answer;
  // The parent's own write end must be closed by now, or end of file would never come. Reading has
  // to precede waitpid: a picture larger than the pipe's buffer would leave the child blocked in
  // write and the parent waiting for it.
  const bool read = ReadAll(fds[0], answer);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status))
    return error = std::string("the decoder failed on this file (") + strsignal(WTERMSIG(status)) + ")",
           false;
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || answer.size() < 8)
    return error = "the decoder failed on this file", false;
  int32_t size[2];
  std::memcpy(size, answer.data(), sizeof size);
  if (size[0] == 0) return error = answer.substr(8), false;
  // Measured again because kinds CheckHeader does not know arrive here with no size check yet.
  // This also rules out negative sizes before they are cast to size_t.
  if (error = Budget(size[0], size[1]); !error.empty()) return false;
  const size_t count = static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]);
  if (answer.size() != 8 + count * 4) return error = "the decoder failed on this file", false;
  image.Width = size[0];
  image.Height = size[1];
  image.Pixels.resize(count);
  const char* from = answer.data() + 8;
  for (size_t i = 0; i < count; ++i) {
    uint32_t p;
    std::memcpy(&p, from + i * 4, 4);
    const uint32_t a = p >> 24;
    // Scales a component by alpha, rounded to the nearest: 200 at alpha 128 gives (25600 + 127) /
    // 255 = 100. Alpha 255 leaves it unchanged and alpha 0 gives black.
    auto over = [a](uint32_t c) { return (c * a + 127) / 255; };
    image.Pixels[i] =
        0xFF000000u | over((p >> 16) & 0xFF) << 16 | over((p >> 8) & 0xFF) << 8 | over(p & 0xFF);
  }
  return true;
}

}  // namespace picture_tool
