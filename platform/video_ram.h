#pragma once
// The adapter's 64 KiB at segment A000h, in pages of their own so that a host can learn whether
// the program wrote to it without comparing the bytes. The program writes through plain
// pointers; while the memory is watched its pages are read-only, the first write faults once,
// the fault handler lifts the protection and notes the write, and the write then goes ahead.
// Where pages cannot be protected (the web build) watching is refused and the host compares.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pc {

class VideoRam {
 public:
  static constexpr size_t kBytes = 65536;

  VideoRam();
  ~VideoRam();
  VideoRam(const VideoRam&) = delete;
  VideoRam& operator=(const VideoRam&) = delete;

  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  static constexpr size_t size() { return kBytes; }
  uint8_t& operator[](size_t i) { return bytes_[i]; }
  const uint8_t& operator[](size_t i) const { return bytes_[i]; }
  uint8_t* begin() { return bytes_; }
  uint8_t* end() { return bytes_ + kBytes; }
  const uint8_t* begin() const { return bytes_; }
  const uint8_t* end() const { return bytes_ + kBytes; }
  void fill(uint8_t value);

  // Starts (or starts again) noting writes from now on. False where this machine cannot watch;
  // the memory is then left writable, Written() stays true and Watching() false.
  bool Watch();
  // Whether anything was written since the last Watch() that succeeded.
  bool Written() const { return written_.load(std::memory_order_relaxed); }
  bool Watching() const { return watching_; }

  // The kernel does not fault on a protected page, it fails the call: a system call about to
  // store into memory (a file read) calls this first. Does nothing outside video memory.
  static void BeforeSystemWrite(const void* address, size_t bytes);

 private:
  friend struct VideoRamFaults;
  void Lift();

  uint8_t* bytes_ = nullptr;
  [[maybe_unused]] bool mapped_ = false;
  [[maybe_unused]] bool listed_ = false;  // among the memories the fault handler knows
  bool watching_ = false;
  std::atomic<bool> protected_{false};
  std::atomic<bool> written_{true};
};

}  // namespace pc
