#pragma once
// What every placed-PDF fuzz target asserts: a broken promise aborts, so libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

namespace vt::render::fuzz {

inline void check(bool ok, const char* what = "") {
  if (!ok) {
    std::fprintf(stderr, "placed-PDF fuzz check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace vt::render::fuzz
