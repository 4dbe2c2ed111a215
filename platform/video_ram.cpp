#include "platform/video_ram.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace pc {

namespace {
// The fault handler finds the memory a fault is in among these; a machine's memory is listed
// while it lives. Tests make a few machines at a time, not more.
constexpr int kSlots = 16;
std::atomic<VideoRam*> watched[kSlots];
}  // namespace

struct VideoRamFaults {
#if !defined(__EMSCRIPTEN__)
  static inline struct sigaction before {};
  static inline bool installed = false;

  static bool Install() {
    static std::once_flag once;
    std::call_once(once, [] {
      struct sigaction action {};
      action.sa_sigaction = &OnFault;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
      sigemptyset(&action.sa_mask);
      if (sigaction(SIGSEGV, &action, &before) != 0) return;
      // A sanitizer runtime may keep the handler for itself; then nothing here would run.
      struct sigaction now {};
      installed = sigaction(SIGSEGV, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
                  now.sa_sigaction == &OnFault;
    });
    return installed;
  }

  static void OnFault(int signal, siginfo_t* info, void* context) {
    const auto* address = static_cast<const uint8_t*>(info->si_addr);
    for (auto& slot : watched) {
      VideoRam* memory = slot.load(std::memory_order_acquire);
      if (memory && memory->protected_.load(std::memory_order_relaxed) && address >= memory->bytes_ &&
          address < memory->bytes_ + VideoRam::kBytes) {
        memory->Lift();  // the faulting store runs again on return, now allowed
        return;
      }
    }
    // Not ours: as it would have gone without this handler.
    if (before.sa_flags & SA_SIGINFO) {
      before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler == SIG_DFL || before.sa_handler == SIG_IGN) {
      // The access faults again on return and ends the program as an unhandled fault does.
      struct sigaction plain {};
      plain.sa_handler = SIG_DFL;
      sigemptyset(&plain.sa_mask);
      sigaction(SIGSEGV, &plain, nullptr);
    } else {
      before.sa_handler(signal);
    }
  }
#endif
};

VideoRam::VideoRam() {
#if !defined(__EMSCRIPTEN__)
  void* pages = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages != MAP_FAILED) {
    bytes_ = static_cast<uint8_t*>(pages);
    mapped_ = true;
  }
#endif
  if (!bytes_) bytes_ = new uint8_t[kBytes]();
}

VideoRam::~VideoRam() {
  for (auto& slot : watched) {
    VideoRam* self = this;
    slot.compare_exchange_strong(self, nullptr);
  }
#if !defined(__EMSCRIPTEN__)
  if (mapped_) {
    munmap(bytes_, kBytes);
    return;
  }
#endif
  delete[] bytes_;
}

void VideoRam::fill(uint8_t value) { std::memset(bytes_, value, kBytes); }

bool VideoRam::Watch() {
#if defined(__EMSCRIPTEN__)
  return false;
#else
  if (!mapped_) return false;
  if (!listed_) {
    if (!VideoRamFaults::Install()) return false;
    for (auto& slot : watched) {
      VideoRam* empty = nullptr;
      if (slot.compare_exchange_strong(empty, this)) {
        listed_ = true;
        break;
      }
    }
    if (!listed_) return false;
  }
  watching_ = true;
  // Still protected and nothing written: nothing to do.
  if (protected_.load(std::memory_order_relaxed) && !Written()) return true;
  written_.store(false, std::memory_order_relaxed);
  protected_.store(true, std::memory_order_relaxed);
  if (mprotect(bytes_, kBytes, PROT_READ) != 0) {
    protected_.store(false, std::memory_order_relaxed);
    written_.store(true, std::memory_order_relaxed);
    watching_ = false;
    return false;
  }
  return true;
#endif
}

void VideoRam::Lift() {
#if !defined(__EMSCRIPTEN__)
  // Called from the fault handler: async-signal-safe calls and lock-free atomics only.
  mprotect(bytes_, kBytes, PROT_READ | PROT_WRITE);
  protected_.store(false, std::memory_order_relaxed);
  written_.store(true, std::memory_order_relaxed);
#endif
}

void VideoRam::BeforeSystemWrite(const void* address, size_t bytes) {
  const auto* first = static_cast<const uint8_t*>(address);
  for (auto& slot : watched) {
    VideoRam* memory = slot.load(std::memory_order_acquire);
    if (memory && memory->protected_.load(std::memory_order_relaxed) && first < memory->bytes_ + kBytes &&
        first + bytes > memory->bytes_)
      memory->Lift();
  }
}

}  // namespace pc
