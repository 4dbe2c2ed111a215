// Picture loading: LoadPcx against the decoders a C++ programmer would reach for, and against
// the machine's limit (reading the file and copying the decoded bytes once). Every contender
// is timed from the file's path to decoded pixels in memory, single-threaded, page cache warm.
#include <FreeImage.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "graphics/pcx_loader.h"
#include "graphics/screen_pages.h"

namespace {

using bench::Decoded;
using bench::Picture;

// The whole file into buffer (grown as needed), as every contender but LoadPcx and SDL2_image
// needs it; answers the byte count.
size_t Slurp(const char* path, std::vector<uint8_t>& buffer, size_t padding = 0) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat st {};
  fstat(fd, &st);
  const auto size = static_cast<size_t>(st.st_size);
  // The buffer only grows, so a caller that keeps it allocates on the first picture alone; it may
  // be longer than the file, and the count answered says how much of it was filled.
  if (buffer.size() < size + padding) buffer.resize(size + padding);
  size_t got = 0;
  // read may deliver less than asked for, so it is repeated; an error or an early end leaves the
  // count short.
  while (got < size) {
    const ssize_t n = read(fd, buffer.data() + got, size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return got;
}

// ---- LoadPcx --------------------------------------------------------------------------------

// With the decoding path the processor's fastest, as the program chooses it, or a given one.
void BM_LoadPcx(benchmark::State& state, Picture picture, std::optional<PcxDecodePath> path) {
  // The screen's machine works in GameDirectory(), so LoadPcx is given the bare file name below
  // and no path.
  bench::Screen screen;
  SelectPage(2);                                         // where the start screen loads its picture
  // ChunkDecoder outlives this function, so each run sets it again, null included; otherwise a
  // path forced by an earlier benchmark would serve this one.
  ChunkDecoder = path ? PcxDecoderFor(*path) : nullptr;  // nullptr: the fastest, at the first load
  const CountedString name(bench::PictureFile(picture));
  auto check = [&]() -> std::string {
    const int16_t result = LoadPcx(name);
    if (result != 0) return "LoadPcx answered " + std::to_string(result);
    Decoded got{{ActivePage.Address, ActivePage.Address + kPageBytes}, {}};
    // PicturePalette holds the DAC's 6-bit components; compare the top six bits.
    auto want = bench::Expected(picture);
    // want is a copy, so the shift leaves the shared expectation whole for the second check and
    // the other benchmarks; 255 becomes 63.
    for (auto& c : want.palette) c = static_cast<uint8_t>(c >> 2);
    got.palette.assign(PicturePalette, PicturePalette + kPaletteBytes);
    return bench::Compare(got, want);
  };
  // This check also does the first load, so a decoder choice left to that load falls outside the
  // timed loop.
  if (auto error = check(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadPcx(name));
    benchmark::ClobberMemory();
  }
  // The loop doesn't look at the answers; checking again afterwards shows whether repeated loads
  // still give the right picture.
  if (auto error = check(); !error.empty()) state.SkipWithError(error.c_str());
}

// ---- libavcodec -----------------------------------------------------------------------------

// The context is opened once and kept, as a program that loads many pictures would: only the
// per-picture work is timed, which favours libavcodec.
void BM_Libavcodec(benchmark::State& state, Picture picture) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PCX);
  AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!context) {
    state.SkipWithError("no PCX decoder in libavcodec");
    return;
  }
  // Must be set before avcodec_open2, which sets up the threads.
  context->thread_count = 1;
  if (avcodec_open2(context, codec, nullptr) < 0) {
    avcodec_free_context(&context);
    state.SkipWithError("avcodec_open2 failed");
    return;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // One padded, reference-counted input buffer, so the decoder takes the packet without a copy.
  const std::string path = bench::PicturePath(picture).string();
  // Sized from the file once; this size less the padding is the most that decode reads. For a
  // missing file only the padding is left, and decode then fails at open.
  AVBufferRef* input =
      av_buffer_alloc(static_cast<size_t>(bench::ReadFile(path).size()) + AV_INPUT_BUFFER_PADDING_SIZE);
  std::vector<uint8_t> scratch;

  auto decode = [&]() -> bool {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t n = read(fd, input->data, static_cast<size_t>(input->size) - AV_INPUT_BUFFER_PADDING_SIZE);
    close(fd);
    if (n <= 0) return false;
    // libavcodec's readers may run past the end of the data, so the bytes after it must exist and
    // be zero.
    std::memset(input->data + n, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    // The packet gets a reference of its own. av_packet_unref drops that one and leaves input
    // alive for the next picture.
    packet->buf = av_buffer_ref(input);
    packet->data = input->data;
    packet->size = static_cast<int>(n);
    const bool ok = avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0;
    av_packet_unref(packet);
    return ok;
  };
  auto check = [&]() -> std::string {
    if (!decode()) return "libavcodec did not decode the picture";
    Decoded got;
    if (frame->format != AV_PIX_FMT_PAL8 || frame->width != 320 || frame->height != 200)
      return "libavcodec gave another format";
    for (int y = 0; y < 200; ++y) {
      // Rows may be padded to an aligned linesize, so they are copied one by one, 320 bytes each.
      const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
      got.pixels.insert(got.pixels.end(), row, row + 320);
    }
    // PAL8 keeps its palette in data[1] as 32-bit values with alpha on top: 0xFF25DA03 gives red
    // 37, green 218, blue 3.
    const auto* argb = reinterpret_cast<const uint32_t*>(frame->data[1]);
    for (int i = 0; i < 256; ++i) {
      got.palette.push_back(static_cast<uint8_t>(argb[i] >> 16));
      got.palette.push_back(static_cast<uint8_t>(argb[i] >> 8));
      got.palette.push_back(static_cast<uint8_t>(argb[i]));
    }
    av_frame_unref(frame);
    return bench::Compare(got, bench::Expected(picture));
  };
  // No early return here: a failed check must still reach the releases at the end.
  if (auto error = check(); !error.empty()) {
    state.SkipWithError(error.c_str());
  } else {
    for (auto _ : state) {
      if (!decode()) {
        state.SkipWithError("libavcodec failed");
        break;
      }
      benchmark::DoNotOptimize(frame->data[0]);
      // Releasing the frame lets the decoder take its buffer up again, and belongs to the work of
      // each picture.
      av_frame_unref(frame);
    }
  }
  av_buffer_unref(&input);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
}

// ---- SDL2_image -----------------------------------------------------------------------------

void BM_Sdl2Image(benchmark::State& state, Picture picture) {
  const std::string path = bench::PicturePath(picture).string();
  auto load = [&]() -> SDL_Surface* {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return nullptr;
    SDL_Surface* surface = IMG_LoadPCX_RW(file);
    // IMG_LoadPCX_RW leaves the stream open, so it is closed here whether or not a surface came
    // back.
    SDL_RWclose(file);
    return surface;
  };
  auto check = [&]() -> std::string {
    SDL_Surface* surface = load();
    if (!surface) return std::string("IMG_LoadPCX_RW: ") + IMG_GetError();
    Decoded got;
    std::string error;
    if (surface->w != 320 || surface->h != 200 || surface->format->BitsPerPixel != 8 ||
        !surface->format->palette) {
      error = "SDL2_image gave another format";
    } else {
      for (int y = 0; y < 200; ++y) {
        const auto* row =
            static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
        got.pixels.insert(got.pixels.end(), row, row + 320);
      }
      const SDL_Palette* palette = surface->format->palette;
      for (int i = 0; i < 256; ++i) {
        // A shorter palette is filled up with black, so that Compare sees 768 bytes and names the
        // first one that differs.
        const SDL_Color c = i < palette->ncolors ? palette->colors[i] : SDL_Color{0, 0, 0, 0};
        got.palette.insert(got.palette.end(), {c.r, c.g, c.b});
      }
      error = bench::Compare(got, bench::Expected(picture));
    }
    SDL_FreeSurface(surface);
    return error;
  };
  if (auto error = check(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    SDL_Surface* surface = load();
    if (!surface) {
      state.SkipWithError("IMG_LoadPCX_RW failed");
      break;
    }
    benchmark::DoNotOptimize(surface->pixels);
    // Each load makes a new surface, so its allocation and release both count in the time.
    SDL_FreeSurface(surface);
  }
}

// ---- FreeImage ------------------------------------------------------------------------------

// From the path, as FreeImage's users load a picture (FreeImage reads the file through its
// own stdio handle); fromMemory: the file read here first, then FreeImage_LoadFromMemory.
void BM_FreeImage(benchmark::State& state, Picture picture, bool fromMemory) {
  const std::string path = bench::PicturePath(picture).string();
  std::vector<uint8_t> buffer;
  auto load = [&]() -> FIBITMAP* {
    if (!fromMemory) return FreeImage_Load(FIF_PCX, path.c_str(), 0);
    const size_t n = Slurp(path.c_str(), buffer);
    if (n == 0) return nullptr;
    // FreeImage reads from buffer without copying it, so buffer must stay unchanged until the
    // memory handle is closed; the bitmap has pixels of its own and outlives the handle.
    FIMEMORY* memory = FreeImage_OpenMemory(buffer.data(), static_cast<DWORD>(n));
    FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_PCX, memory, 0);
    FreeImage_CloseMemory(memory);
    return bitmap;
  };
  auto check = [&]() -> std::string {
    FIBITMAP* bitmap = load();
    if (!bitmap) return "FreeImage did not load the picture";
    std::string error;
    if (FreeImage_GetWidth(bitmap) != 320 || FreeImage_GetHeight(bitmap) != 200 ||
        FreeImage_GetBPP(bitmap) != 8) {
      error = "FreeImage gave another format";
    } else {
      Decoded got;
      // FreeImage keeps its scan lines bottom up.
      for (int y = 0; y < 200; ++y) {
        const uint8_t* row = FreeImage_GetScanLine(bitmap, 199 - y);
        got.pixels.insert(got.pixels.end(), row, row + 320);
      }
      // The fields are taken by name because RGBQUAD's order in memory depends on the platform.
      const RGBQUAD* palette = FreeImage_GetPalette(bitmap);
      for (int i = 0; i < 256; ++i)
        got.palette.insert(got.palette.end(), {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
      error = bench::Compare(got, bench::Expected(picture));
    }
    FreeImage_Unload(bitmap);
    return error;
  };
  if (auto error = check(); !error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    FIBITMAP* bitmap = load();
    if (!bitmap) {
      state.SkipWithError("FreeImage failed");
      break;
    }
    benchmark::DoNotOptimize(FreeImage_GetBits(bitmap));
    FreeImage_Unload(bitmap);
  }
}

// ---- The limit ------------------------------------------------------------------------------

// No decoder can do less than read the file and write the 64,000 bytes of the page once.
void BM_ReadAndCopy(benchmark::State& state, Picture picture) {
  const std::string path = bench::PicturePath(picture).string();
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> page(kPageBytes);
  // Also guards the loop: n is unsigned, and with fewer than 128 bytes n - 128 would wrap to a
  // huge number. This first Slurp grows buffer, so the loop need not allocate.
  if (Slurp(path.c_str(), buffer) < 128 + 769) {
    state.SkipWithError("picture missing");
    return;
  }
  for (auto _ : state) {
    const size_t n = Slurp(path.c_str(), buffer);
    // Bounded on both sides: not past the bytes read, nor past the page when an encoded file is
    // longer than the page, as noise with its extra count bytes is.
    std::memcpy(page.data(), buffer.data() + 128, std::min<size_t>(n - 128, kPageBytes));
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}

// Registering creates no files: the directory comes into being when the first benchmark asks for
// it. The extra arguments are stored with each benchmark and handed to its function when it runs.
void Register() {
  for (const Picture p : bench::kPictures) {
    const std::string label = bench::PictureLabel(p);
    benchmark::RegisterBenchmark(("LoadPcx/" + label).c_str(), BM_LoadPcx, p, std::nullopt);
    // Paths that PcxDecodePathRuns turns down are not registered. The LoadPcx entry above passes
    // no path and so measures the program's own choice.
    for (const PcxDecodePath path : kPcxDecodePaths)
      if (PcxDecodePathRuns(path))
        benchmark::RegisterBenchmark(
            ("LoadPcxPath/" + std::string(PcxDecodePathName(path)) + "/" + label).c_str(), BM_LoadPcx, p,
            path);
    benchmark::RegisterBenchmark(("Libavcodec/" + label).c_str(), BM_Libavcodec, p);
    benchmark::RegisterBenchmark(("Sdl2Image/" + label).c_str(), BM_Sdl2Image, p);
    benchmark::RegisterBenchmark(("FreeImage/" + label).c_str(), BM_FreeImage, p, false);
    benchmark::RegisterBenchmark(("FreeImageMemory/" + label).c_str(), BM_FreeImage, p, true);
    benchmark::RegisterBenchmark(("ReadAndCopy/" + label).c_str(), BM_ReadAndCopy, p);
  }
}

}  // namespace

int main(int argc, char** argv) {
  av_log_set_level(AV_LOG_QUIET);
  // FreeImage must be set up before the first load, and status is held so that it is shut down
  // after the last benchmark even when the run answers 1.
  FreeImage_Initialise(FALSE);
  Register();
  const int status = bench::RunBenchmarks(argc, argv);
  FreeImage_DeInitialise();
  return status;
}
