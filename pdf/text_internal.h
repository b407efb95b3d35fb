#pragma once
// Text helpers of the pdf folder's readers of parameters.

#include <string_view>

namespace vt::pdf::detail {

/// Without ASCII white space at either end.
[[nodiscard]] inline std::string_view trim(std::string_view s) {
  auto white = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!s.empty() && white(s.front())) s.remove_prefix(1);
  while (!s.empty() && white(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace vt::pdf::detail
