/*
 * Trims by narrowing the view, so nothing is copied and the result lives only as long as the
 * caller's text.
 */
#include "doc/white_space.h"

#include <unicode/uchar.h>

#include "base/utf8.h"

namespace vt::doc {

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const auto d = base::utf8::decode(text, 0);
    if (!is_white_space(d.code_point)) break;
    text.remove_prefix(d.length);
  }
  while (!text.empty()) {
    // Steps back by a whole character, since white space such as U+3000 takes several bytes.
    const std::size_t last = base::utf8::prev_boundary(text, text.size());
    if (!is_white_space(base::utf8::decode(text, last).code_point)) break;
    text = text.substr(0, last);
  }
  return text;
}

}  // namespace vt::doc
