/*
 * Escapes and unescapes names through one shared table, so the two directions cannot disagree.
 */
#include "base/name_escape.h"

#include "base/ascii.h"

namespace vt::base {
namespace {

// Each `text` must be three characters long, the length `unescape_name` compares and skips.
struct Escape {
  char byte;
  std::string_view text;
};
constexpr Escape k_escapes[] = {{'%', "%25"}, {':', "%3a"}, {'\r', "%0d"}};

}  // namespace

std::string escape_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const Escape* found = nullptr;
    for (const Escape& e : k_escapes)
      if (e.byte == c) found = &e;
    if (found)
      out += found->text;
    else
      out += c;
  }
  return out;
}

std::string unescape_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i, 3);
    const Escape* found = nullptr;
    if (rest.size() == 3 && rest[0] == '%')
      for (const Escape& e : k_escapes)
        if (ascii_iequal(rest, e.text)) found = &e;
    if (found) {
      out += found->byte;
      // With the loop's own step this passes the whole escape, so `%253a` becomes `%3a` and is not
      // decoded again to a colon.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace vt::base
