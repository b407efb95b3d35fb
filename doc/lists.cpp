#include "doc/lists.h"

#include <algorithm>
#include <limits>

#include "doc/para_attrs.h"

namespace vt::doc {

namespace {

/// What "^c" inserts for the codes that stand for one fixed character; nullptr for none.
const char* fixed_code(char c) {
  switch (c) {
    case 't': return "\t";
    case 's': return "\u00a0";
    case 'S': return "\u202f";
    case 'm': return "\u2003";
    case '>': return "\u2002";
    case 'f': return "\u2001";
    case '|': return "\u200a";
    case '<': return "\u2009";
    case '/': return "\u2007";
    case '.': return "\u2008";
    case '_': return "\u2014";
    case '=': return "\u2013";
    case '~': return "\u2011";
    case 'n': return "\u2028";
    case '{': return "\u201c";
    case '}': return "\u201d";
    case '[': return "\u2018";
    case ']': return "\u2019";
    case '"': return "\"";
    case '\'': return "'";
    case '^': return "^";
    case 'i': return "\ue005";
    case 'y': return "\ue006";
    default: return nullptr;
  }
}

}  // namespace

std::string expand_list_levels(std::string_view text, std::string_view number, std::span<const std::string> levels,
                               std::size_t count) {
  std::string r;
  r.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') continue;
    if (c != '^' || i + 1 == text.size()) {
      r.push_back(c);
      continue;
    }
    // Codes are ASCII, so the byte after "^" is the whole code; any other character after "^" is
    // dropped together with it (a multi-byte one byte by byte, none of which is a code).
    const char code = text[++i];
    if (code == '#') {
      r.append(number);
    } else if (code >= '1' && code <= '9') {
      const auto level = static_cast<std::size_t>(code - '1');
      if (level < count && level < levels.size()) r.append(levels[level]);
    } else if (const char* fixed = fixed_code(code)) {
      r.append(fixed);
    } else if (static_cast<unsigned char>(code) >= 0x80) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return r;
}

std::string expand_list_text(std::string_view text, std::string_view number) {
  return expand_list_levels(text, number, {}, 0);
}

std::uint32_t ListCounter::advance(const ParaProps& para) {
  // 1. The sequence saturates.
  if (sequence < std::numeric_limits<std::uint64_t>::max()) ++sequence;
  // 2. The level.
  const std::size_t i = list_level_index(para.list_level);
  // 3. Whether a level above was numbered after this one last was.
  bool restarts = false;
  if (para.restart_numbers) {
    const std::uint32_t r = para.restart_after_level;
    if (r != 0) {
      restarts = i >= r && stamps[r - 1] > stamps[i];
    } else {
      restarts = std::any_of(stamps.begin(), stamps.begin() + static_cast<std::ptrdiff_t>(i),
                             [&](std::uint64_t s) { return s > stamps[i]; });
    }
  }
  // 4. The number.
  std::uint32_t n = 0;
  if (para.start_at) {
    n = std::max<std::uint32_t>(*para.start_at, 1);
  } else if (restarts) {
    n = 1;
  } else {
    n = numbers[i] == std::numeric_limits<std::uint32_t>::max() ? numbers[i] : numbers[i] + 1;
  }
  // 5. Record it.
  numbers[i] = n;
  labels[i] = format_number(para.number_style, n);
  stamps[i] = sequence;
  return n;
}

std::string ParaProps::bullet_label() const {
  std::string r;
  for (const char c : bullet_char)
    if (c != '\n' && c != '\r') r.push_back(c);
  return r + expand_list_text(list_separator, "");
}

std::string ParaProps::number_label(std::uint32_t n) const {
  return expand_list_text(number_expression, format_number(number_style, n));
}

std::string ParaProps::number_label_in(std::span<const std::string, k_list_levels> labels) const {
  return expand_list_levels(number_expression, labels[list_level_index(list_level)], labels, k_list_levels);
}

}  // namespace vt::doc
