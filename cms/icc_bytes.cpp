/*
 * Turns a four-byte ICC signature into text fit for messages. signature_text unpacks the bytes,
 * high byte first, and repairs bad UTF-8; quoted_signature builds on it and escapes what would
 * break a quoted string.
 */
#include "cms/icc_bytes_internal.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace vt::cms::icc {

std::string signature_text(std::uint32_t s) {
  const char raw[4] = {static_cast<char>(s >> 24), static_cast<char>(s >> 16), static_cast<char>(s >> 8),
                       static_cast<char>(s)};
  return base::utf8::sanitize(std::string_view(raw, 4));
}

std::string quoted_signature(std::uint32_t s) {
  const std::string text = signature_text(s);
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    const char32_t cp = d.code_point;
    switch (cp) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\n': out += "\\n"; break;
      case U'\r': out += "\\r"; break;
      case U'\t': out += "\\t"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp < 0xa0))
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        else
          out.append(text, pos, d.length);
    }
    pos += d.length;
  }
  return out + "\"";
}

}  // namespace vt::cms::icc
