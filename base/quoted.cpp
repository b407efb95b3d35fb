/*
 * Copies the text byte by byte between quotes, escaping as it goes, so UTF-8 sequences pass
 * through whole.
 */
#include "base/quoted.h"

#include <fmt/format.h>

namespace vt::base {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Without the cast, a signed char would make UTF-8 bytes negative and escape them as
        // controls.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        else
          out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace vt::base
