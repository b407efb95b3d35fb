#include "render/tests/alloc_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_watch{false};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_refuse_above{0};
}  // namespace

// Kept in a unit of their own, so the compiler never pairs an inlined free with an operator new.
// Every plain form is replaced, so each allocation and its release meet the same pair.
namespace {
void* watched(std::size_t n) noexcept {
  if (g_watch.load(std::memory_order_relaxed)) {
    std::size_t seen = g_largest.load();
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
    if (n > g_refuse_above.load()) return nullptr;
  }
  return std::malloc(n ? n : 1);
}
void* watched_or_throw(std::size_t n) {
  if (void* p = watched(n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return watched_or_throw(n); }
void* operator new[](std::size_t n) { return watched_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return watched(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return watched(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vt::render::test {

AllocWatch::AllocWatch(std::size_t refuse_above) {
  g_refuse_above = refuse_above;
  g_largest = 0;
  g_watch = true;
}
AllocWatch::~AllocWatch() { g_watch = false; }
std::size_t AllocWatch::largest() const { return g_largest.load(); }

}  // namespace vt::render::test
