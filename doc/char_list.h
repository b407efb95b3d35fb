#pragma once
// Character lists of the CJK settings: a UTF-8 text whose characters are the members, in any order.

#include <string_view>

#include "base/utf8.h"

namespace vt::doc {

/// True when the list holds `ch`. UTF-8 synchronises on lead bytes, so a match of the whole
/// encoding is a whole character.
[[nodiscard]] inline bool holds_char(std::string_view list, char32_t ch) {
  return list.find(base::utf8::encode(ch)) != std::string_view::npos;
}

}  // namespace vt::doc
