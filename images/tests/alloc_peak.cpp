#include "images/tests/alloc_peak.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};
// Each block carries its size in front, so that unsized deletes can be counted too.
constexpr std::size_t k_head = alignof(std::max_align_t);

void* counted(std::size_t n) {
  auto* p = static_cast<unsigned char*>(std::malloc(n + k_head));
  if (!p) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(p) = n;
  const std::size_t live = g_live.fetch_add(n) + n;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p + k_head;
}

void release(void* q) noexcept {
  if (!q) return;
  auto* p = static_cast<unsigned char*>(q) - k_head;
  g_live.fetch_sub(*reinterpret_cast<std::size_t*>(p));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace vt::images::test {

AllocPeak::AllocPeak() : base_(g_live.load()) { g_peak.store(base_); }

std::size_t AllocPeak::peak() const {
  const std::size_t p = g_peak.load();
  return p > base_ ? p - base_ : 0;
}

}  // namespace vt::images::test

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface; g++ ships the runtime but not its header.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*, std::size_t),
                                              void (*on_free)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace {

// Signed: blocks allocated before the hooks were installed are freed uncounted on the way in.
std::atomic<long long> g_heap_live{0};
std::atomic<long long> g_heap_peak{0};

#if defined(__SANITIZE_ADDRESS__)
void on_malloc(const volatile void*, std::size_t n) {
  const auto size = static_cast<long long>(n);
  const long long live = g_heap_live.fetch_add(size) + size;
  long long peak = g_heap_peak.load();
  while (live > peak && !g_heap_peak.compare_exchange_weak(peak, live)) {
  }
}
void on_free(const volatile void* p) {
  // The hook runs before the block is released, so its size is still known.
  if (p) g_heap_live.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
}
const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
#else
const bool g_hooked = false;
#endif

}  // namespace

namespace vt::images::test {

bool HeapPeak::available() { return g_hooked; }

HeapPeak::HeapPeak() : base_(g_heap_live.load()) { g_heap_peak.store(base_); }

std::size_t HeapPeak::peak() const {
  const long long p = g_heap_peak.load();
  return p > base_ ? static_cast<std::size_t>(p - base_) : 0;
}

}  // namespace vt::images::test
