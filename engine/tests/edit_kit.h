#pragma once
// The one-box board the undo and preview tests move about.

#include <expected>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "engine/tests/board_kit.h"

namespace vt::engine::edit_kit {

/// Puts box a (0, 0, 10, 10) on the board and opens it with a selected.
inline void open_box_a(board_kit::Board& b) {
  b.box("a", {0, 0, 10, 10});
  b.open({"a"});
}

/// Where box a's left edge is.
inline double x_of_a(const board_kit::Board& b) { return b.item("a").xf.apply({0, 0}).x; }

/// `open_box_a`, then the script on the scenario runner; where box a ends.
inline std::expected<double, std::string> box_a_after(board_kit::Board& b, const std::string& script) {
  open_box_a(b);
  if (auto ran = b(script); !ran) return std::unexpected(ran.error());
  return x_of_a(b);
}

/// Each case's `script` after `open_box_a` on a fresh board: box a must end at `x`; then `check`.
template <class Case, class Check>
void run_box_cases(std::span<const Case> cases, Check check) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board_kit::Board b;
    const auto x = box_a_after(b, c.script);
    ASSERT_TRUE(x) << x.error();
    EXPECT_EQ(*x, c.x);
    check(b, c);
  }
}

}  // namespace vt::engine::edit_kit
