#include "dxf/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qs::dxf {

namespace {

// The mappings open now, where the signal handler can find them without
// taking a lock.
struct Active {
  std::atomic<std::uintptr_t> base{0};
  std::atomic<std::size_t> size{0};
  std::atomic<bool> cut{false};
};
constexpr int kSlots = 16;
constexpr std::uintptr_t kClaimed = 1;  // a slot being filled in
Active active[kSlots];

struct sigaction previous {};
std::uintptr_t pageSize = 4096;  // set before the handler is installed

// Makes the rest of the mapping that holds `at` zero pages; false when `at`
// is in none of them.
bool coverCut(std::uintptr_t at) {
  for (Active& a : active) {
    const std::uintptr_t base = a.base.load();
    const std::size_t size = a.size.load();
    if (base <= kClaimed || at < base || at >= base + size) continue;
    // The file ends before this page now: the rest of the mapping becomes
    // zero pages, and the access is made again on them.
    const std::uintptr_t from = at / pageSize * pageSize;
    void* made = ::mmap(reinterpret_cast<void*>(from), base + size - from, PROT_READ,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (made == MAP_FAILED) return false;
    a.cut.store(true);
    return true;
  }
  return false;
}

void onBus(int sig, siginfo_t* info, void* context) {
  // Only a page the system could not supply; a signal sent by a program
  // carries no address.
  if (info->si_code == BUS_ADRERR && coverCut(reinterpret_cast<std::uintptr_t>(info->si_addr))) return;
  // Not ours (or nothing could be done): what would have happened anyway.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(sig, info, context);
    return;
  }
  const bool fault = info->si_code > 0;
  if (previous.sa_handler == SIG_IGN && !fault) return;
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(sig);
    return;
  }
  // The usual end of the process, once this handler returns.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void installHandler() {
  static std::once_flag once;
  std::call_once(once, []() {
    pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction sa {};
    sa.sa_sigaction = onBus;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGBUS, &sa, &previous);
  });
}

}  // namespace

MappedFile::MappedFile(int fd, std::size_t size) {
  if (size == 0) return;
  void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (base == MAP_FAILED) return;
  base_ = static_cast<const char*>(base);
  size_ = size;
  ::madvise(base, size, MADV_SEQUENTIAL);
  installHandler();
  for (int i = 0; i < kSlots; ++i) {
    std::uintptr_t empty = 0;
    if (!active[i].base.compare_exchange_strong(empty, kClaimed)) continue;
    active[i].size.store(size);
    active[i].cut.store(false);
    active[i].base.store(reinterpret_cast<std::uintptr_t>(base));
    slot_ = i;
    break;
  }
  // With every slot taken the file is still read, unguarded, as before.
}

MappedFile::~MappedFile() {
  if (base_ == nullptr) return;
  if (slot_ >= 0) active[slot_].base.store(0);
  ::munmap(const_cast<char*>(base_), size_);
}

void MappedFile::release(std::size_t from, std::size_t to) const {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t a = from / page * page;
  const std::size_t b = (to < size_ ? to : size_) / page * page;
  if (b > a) ::madvise(const_cast<char*>(base_) + a, b - a, MADV_DONTNEED);
}

bool MappedFile::cut() const { return slot_ >= 0 && active[slot_].cut.load(); }

}  // namespace qs::dxf
