#include "platform/video_ram.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace pc {

// In pages of its own, as the adapter's memory is a whole number of pages: the copies into and
// out of it (a file read, a frame taken) run on aligned memory.
VideoRam::VideoRam() : bytes_(static_cast<uint8_t*>(std::aligned_alloc(4096, kBytes))) {
  if (!bytes_) throw std::bad_alloc();
  std::memset(bytes_.get(), 0, kBytes);
}

void VideoRam::Free::operator()(uint8_t* p) const { std::free(p); }

void VideoRam::fill(uint8_t value) { std::memset(bytes_.get(), value, kBytes); }

}  // namespace pc
