#pragma once
// One input of an engine fuzz target. The target's checks throw `Fault`; one that escapes the input
// is a finding, and it must end the process where libFuzzer can still write the input out.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "base/fault.h"

namespace vt::engine::fuzz {

/// Runs one input's body. A fault (or another exception) leaving it is printed with where it was
/// raised, then `abort` raises the signal libFuzzer turns into a crash file holding the input.
template <class Body>
int run_input(Body&& body) noexcept {
  try {
    body();
  } catch (const base::Fault& fault) {
    std::fprintf(stderr, "fuzz: fault at %s:%u: %s\n", fault.where().file_name(),
                 static_cast<unsigned>(fault.where().line()), fault.message().c_str());
    std::abort();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz: exception: %s\n", e.what());
    std::abort();
  }
  return 0;
}

}  // namespace vt::engine::fuzz
