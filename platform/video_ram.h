#pragma once
// The adapter's 64 KiB at segment A000h. The program writes through plain pointers; a host that
// wants to know whether the picture changed compares the bytes with the ones it showed
// (hosts/common/change_watch.h), which costs about a microsecond for the visible page.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pc {

class VideoRam {
 public:
  static constexpr size_t kBytes = 65536;

  VideoRam();
  VideoRam(const VideoRam&) = delete;
  VideoRam& operator=(const VideoRam&) = delete;

  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  static constexpr size_t size() { return kBytes; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  const uint8_t& operator[](size_t i) const { return bytes_[i]; }
  uint8_t* begin() { return data(); }
  uint8_t* end() { return data() + kBytes; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + kBytes; }
  void fill(uint8_t value);

 private:
  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace pc
