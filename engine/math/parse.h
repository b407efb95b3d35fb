#pragma once
// The math notation read into a tree. Reading never fails: an unknown command shows as its own
// name, an unclosed group runs to the end, a stray "}" at the top is an ordinary character. The
// parser keeps a stack of pending work on the heap, and nesting by braces stops at 255 levels.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/math/node.h"

namespace vt::engine::math {

/// Braced groups, braced arguments and "left" bodies deeper than this are not read.
inline constexpr int k_max_depth = 255;

class Parser {
 public:
  /// UTF-8; an ill-formed sequence reads as U+FFFD.
  explicit Parser(std::string_view text);
  explicit Parser(std::u32string text) : chars_(std::move(text)), end_(chars_.size()) {}

  /// The whole input as a row, possibly empty.
  [[nodiscard]] Node parse();
  /// After a backslash: the run of ASCII letters that follows, else the one character that
  /// follows (consumed), else empty at the end of the input.
  [[nodiscard]] std::u32string command();
  /// The delimiter after "left" or "right"; empty for none.
  [[nodiscard]] std::string delimiter();

 private:
  friend struct ParseRun;
  std::u32string chars_;
  std::size_t pos_ = 0;
  /// A radical's index is read as a whole input that ends at its "]".
  std::size_t end_ = 0;
};

/// `Parser(text).parse()`.
[[nodiscard]] Node parse(std::string_view text);

}  // namespace vt::engine::math
