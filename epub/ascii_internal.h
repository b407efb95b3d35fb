#pragma once
// ASCII-only character classes: the exports' names and keywords fold and test ASCII alone, so that
// no locale and no Unicode table changes what they write.

#include <string>
#include <string_view>

#include "base/ascii.h"

namespace vt::epub::detail {

using base::ascii_digit;
using base::ascii_letter;

/// ASCII letters lowered and digits, every run of other bytes one hyphen between them ("Minion
/// Pro-Bold Italic" → "minion-pro-bold-italic"); never a hyphen at either end.
inline std::string hyphenated(std::string_view text) {
  std::string out;
  bool hyphen = false;
  for (const char c : text) {
    if (!ascii_letter(c) && !ascii_digit(c)) {
      hyphen = !out.empty();
      continue;
    }
    if (hyphen) out += '-';
    hyphen = false;
    out += base::ascii_lower(c);
  }
  return out;
}

}  // namespace vt::epub::detail
