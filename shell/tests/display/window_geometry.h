#pragma once
// Where the X server has a window, as `xwininfo` reads it, for display tests.

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "app-ui/tests/display/program_kit.h"

namespace vt::shell::testing {

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Geometry&, const Geometry&) = default;
};
inline std::ostream& operator<<(std::ostream& o, const Geometry& g) {
  return o << g.x << "," << g.y << " " << g.width << "×" << g.height;
}

/// `xwininfo`'s absolute position (of the window's inside) and size of `window`.
inline std::optional<Geometry> geometry(unsigned long window) {
  const std::string text = app_ui::run_text(fmt::format("xwininfo -id {} 2>/dev/null", window));
  const auto value = [&](std::string_view key) -> std::optional<int> {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    return std::atoi(text.c_str() + at + key.size());
  };
  const auto x = value("Absolute upper-left X:"), y = value("Absolute upper-left Y:");
  const auto w = value("Width:"), h = value("Height:");
  if (!x || !y || !w || !h) return std::nullopt;
  return Geometry{*x, *y, *w, *h};
}

}  // namespace vt::shell::testing
