#include "base/tests/alloc_counts.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// What is asked for, in one word so that an allocation reads one flag word.
enum Mode : unsigned { counting = 1, watching = 2 };
std::atomic<unsigned> g_mode{0};

std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_frees{0};
std::atomic<std::uint64_t> g_bytes{0};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_refuse_above{0};

#if defined(VT_ALLOC_HELD)
// Each block carries its size in front, so that every delete, unsized ones too, knows what it
// frees; the front is as wide as the block's alignment, so the block keeps it.
constexpr bool k_held = true;
#else
constexpr bool k_held = false;
#endif
std::atomic<std::size_t> g_held{0};
std::atomic<std::size_t> g_held_peak{0};

void raise_to(auto& peak, auto value) {
  auto seen = peak.load();
  while (value > seen && !peak.compare_exchange_weak(seen, value)) {
  }
}

void set_mode(Mode m, bool on) {
  if (on) {
    g_mode.fetch_or(m);
  } else {
    g_mode.fetch_and(~unsigned{m});
  }
}

constexpr std::size_t head_of(std::size_t align) {
  return k_held ? std::max(align, alignof(std::max_align_t)) : 0;
}

void* allocate(std::size_t n, std::size_t align) noexcept {
  const unsigned mode = g_mode.load(std::memory_order_relaxed);
  if (mode & watching) {
    raise_to(g_largest, n);
    if (n > g_refuse_above.load()) return nullptr;
  }
  if (mode & counting) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(n, std::memory_order_relaxed);
  }
  const std::size_t head = head_of(align);
  const std::size_t size = k_held ? n + head : n == 0 ? 1 : n;
  // aligned_alloc wants a multiple of the alignment.
  auto* raw = static_cast<unsigned char*>(align > alignof(std::max_align_t)
                                              ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                              : std::malloc(size));
  if (k_held && raw) {
    *reinterpret_cast<std::size_t*>(raw) = n;
    raise_to(g_held_peak, g_held.fetch_add(n) + n);
  }
  return raw ? raw + head : nullptr;
}

void* allocate_or_throw(std::size_t n, std::size_t align = 0) {
  if (void* p = allocate(n, align)) return p;
  throw std::bad_alloc();
}

void release(void* p, std::size_t align = 0) noexcept {
  if (!p) return;
  if (g_mode.load(std::memory_order_relaxed) & counting) g_frees.fetch_add(1, std::memory_order_relaxed);
  auto* raw = static_cast<unsigned char*>(p) - head_of(align);
  if (k_held) g_held.fetch_sub(*reinterpret_cast<std::size_t*>(raw));
  std::free(raw);
}

}  // namespace

// Kept in a unit of their own, so the compiler never pairs an inlined free with an operator new.
// Every form is replaced, so each allocation and its release meet the same pair.
void* operator new(std::size_t n) { return allocate_or_throw(n); }
void* operator new[](std::size_t n) { return allocate_or_throw(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t a) noexcept { release(p, static_cast<std::size_t>(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { release(p, static_cast<std::size_t>(a)); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { release(p, static_cast<std::size_t>(a)); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { release(p, static_cast<std::size_t>(a)); }
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  release(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
  release(p, static_cast<std::size_t>(a));
}

namespace vt::test_tools {

void arm_alloc_counts(bool on) { set_mode(counting, on); }

AllocCounts alloc_counts() { return {g_allocations.load(), g_frees.load(), g_bytes.load()}; }

#if defined(VT_ALLOC_HELD)
AllocPeak::AllocPeak() : base_(g_held.load()) { g_held_peak.store(base_); }

std::size_t AllocPeak::peak() const {
  const std::size_t p = g_held_peak.load();
  return p > base_ ? p - base_ : 0;
}
#endif

AllocWatch::AllocWatch(std::size_t refuse_above) {
  g_refuse_above = refuse_above;
  g_largest = 0;
  set_mode(watching, true);
}
AllocWatch::~AllocWatch() { set_mode(watching, false); }
std::size_t AllocWatch::largest() const { return g_largest.load(); }

}  // namespace vt::test_tools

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
  raise_to(g_heap_peak, g_heap_live.fetch_add(size) + size);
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

namespace vt::test_tools {

bool HeapPeak::available() { return g_hooked; }

HeapPeak::HeapPeak() : base_(g_heap_live.load()) { g_heap_peak.store(base_); }

std::size_t HeapPeak::peak() const {
  const long long p = g_heap_peak.load();
  return p > base_ ? static_cast<std::size_t>(p - base_) : 0;
}

}  // namespace vt::test_tools
