#pragma once
// The story excerpt computed the long way, for comparison with `story_excerpt`: the whole text
// normalised first (marks and controls as blanks, white space runs as one blank, trimmed), then
// the words taken from its start.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/white_space.h"

namespace vt::app_ui::panels::layers::testing {

inline std::optional<std::string> whole_text_excerpt(std::string_view text, std::size_t limit = 24) {
  std::vector<std::u32string> words(1);
  for (std::size_t at = 0; at < text.size();) {
    const base::utf8::Decoded d = base::utf8::decode(text, at);
    at += d.length;
    char32_t c = d.code_point;
    if ((c >= 0xE000 && c <= 0xF8FF) || c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = U' ';
    if (doc::is_white_space(c)) {
      if (!words.back().empty()) words.emplace_back();
    } else {
      words.back().push_back(c);
    }
  }
  if (words.back().empty()) words.pop_back();
  if (words.empty()) return std::nullopt;
  std::u32string whole;
  for (const std::u32string& w : words) whole += (whole.empty() ? U"" : U" ") + w;
  std::u32string taken = words.front();
  for (std::size_t k = 1; k < words.size() && taken.size() + 1 + words[k].size() <= limit; ++k)
    taken += U" " + words[k];
  if (taken.size() > limit) taken.resize(limit);
  std::string out;
  for (const char32_t c : taken) base::utf8::encode(c, out);
  return fmt::format("<{}{}>", out, taken.size() < whole.size() ? "\u2026" : "");
}

}  // namespace vt::app_ui::panels::layers::testing
