#include "platform/video_ram.h"

#include <cstring>
#include <new>

namespace pc {

namespace {

constexpr std::align_val_t kPage{4096};

}  // namespace

// In pages of its own, as the adapter's memory is a whole number of pages: the copies into and
// out of it (a file read, a frame taken) run on aligned memory.
VideoRam::VideoRam() : bytes_(static_cast<uint8_t*>(::operator new(kBytes, kPage))) {
  std::memset(bytes_.get(), 0, kBytes);
}

void VideoRam::Free::operator()(uint8_t* p) const { ::operator delete(p, kPage); }

void VideoRam::fill(uint8_t value) { std::memset(bytes_.get(), value, kBytes); }

}  // namespace pc
