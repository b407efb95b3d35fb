/*
 * Reads PDF tokens, dictionaries and cross-reference sections straight from the file's bytes and
 * rewrites dictionary text. A Cursor moves over one string_view, and its small readers are
 * combined by skip_value, which finds where any value ends without interpreting it. The dictionary
 * functions rest on that through walk_dict, and trailer_at uses both to get from a section's
 * offset to its trailer. The views returned point into the caller's bytes and live only as long as
 * those do. Failure is an empty result or false, and after it a cursor may stand partway through
 * the text.
 */
#include "pdfread/syntax.h"

#include <algorithm>

namespace vt::pdf::syntax {

// A comment is skipped up to its line end, which the next turn of the loop takes as white space.
void Cursor::skip_ws() {
  while (pos < s.size()) {
    if (is_ws(s[pos])) {
      ++pos;
    } else if (s[pos] == '%') {
      while (pos < s.size() && s[pos] != '\n' && s[pos] != '\r') ++pos;
    } else {
      break;
    }
  }
}

// Moves only on a match. The check of the character after the word keeps "obj" from matching the
// start of "object".
bool Cursor::keyword(std::string_view w) {
  if (!starts(w)) return false;
  const std::size_t end = pos + w.size();
  if (end < s.size() && is_regular(s[end])) return false;
  pos = end;
  return true;
}

std::optional<std::uint64_t> Cursor::unsigned_number(std::uint64_t max) {
  const std::size_t start = pos;
  std::uint64_t v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    const auto digit = static_cast<std::uint64_t>(s[pos] - '0');
    // Tests before multiplying, so `v` cannot pass `max` or wrap. With max 65535 and v = 6553, the
    // digit 5 passes, as 65530 / 10 is 6553, but 6 is refused, as 65529 / 10 is 6552.
    if (v > (max - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
    ++pos;
  }
  if (pos == start) return std::nullopt;
  return v;
}

// A slash with nothing regular after it gives an empty name, not a failure.
std::optional<std::string_view> Cursor::name() {
  if (at_end() || s[pos] != '/') return std::nullopt;
  const std::size_t start = ++pos;
  while (pos < s.size() && is_regular(s[pos])) ++pos;
  return s.substr(start, pos - start);
}

// Expects to stand on the opening parenthesis. Balanced parentheses nest and a backslash hides the
// character after it, so "(a\)b(c))" ends at its last character. False means the text ran out
// first.
bool Cursor::skip_literal_string() {
  int depth = 0;
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c == '\\') {
      ++pos;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      ++pos;
      return true;
    }
  }
  return false;
}

// Leaves the cursor just after the value. Callers skip white space first, since a value has to
// start at the current character.
bool Cursor::skip_value(int depth) {
  if (depth > kMaxDepth || at_end()) return false;
  const char c = s[pos];
  // Tested before the single '<' below, which would otherwise take a dictionary for a hexadecimal
  // string.
  if (starts("<<")) {
    pos += 2;
    for (;;) {
      skip_ws();
      if (starts(">>")) {
        pos += 2;
        return true;
      }
      // Also ends the loop for a dictionary that is never closed, because no name can be read at
      // the end of the text.
      if (!name()) return false;
      skip_ws();
      if (!skip_value(depth + 1)) return false;
    }
  }
  if (c == '<') {
    const auto end = s.find('>', pos);
    if (end == std::string_view::npos) return false;
    pos = end + 1;
    return true;
  }
  if (c == '(') return skip_literal_string();
  if (c == '[') {
    ++pos;
    for (;;) {
      skip_ws();
      if (at_end()) return false;
      if (s[pos] == ']') {
        ++pos;
        return true;
      }
      if (!skip_value(depth + 1)) return false;
    }
  }
  if (c == '/') return name().has_value();
  // A stray closing bracket, brace or parenthesis starts no value.
  if (!is_regular(c)) return false;
  // A number, a keyword, or an indirect reference "num gen R", which counts as one value.
  const std::size_t start = pos;
  while (pos < s.size() && is_regular(s[pos])) ++pos;
  const std::string_view word = s.substr(start, pos - start);
  if (std::all_of(word.begin(), word.end(), [](char d) { return d >= '0' && d <= '9'; })) {
    // Looks ahead on a copy, so the cursor moves only when the whole reference is there. In "[12 0
    // R]" it jumps past the R; in "[1 2 3]" no R follows the 2, and it stays just after the 1.
    Cursor look{s, pos};
    look.skip_ws();
    if (look.unsigned_number(UINT64_MAX)) {
      look.skip_ws();
      if (look.keyword("R")) pos = look.pos;
    }
  }
  return true;
}

std::optional<std::string_view> Cursor::dictionary() {
  if (!starts("<<")) return std::nullopt;
  const std::size_t start = pos;
  if (!skip_value()) return std::nullopt;
  return s.substr(start, pos - start);
}

namespace {
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// `k` counts decoded characters and `i` written ones. For "Ty#70e" against "Type", the '#' at 2
// gives 7 * 16 + 0 = 112, which is 'p', and `i` moves on to 4. A '#' without two hex digits after
// it stands for itself.
bool same_name(std::string_view raw, std::string_view key) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < raw.size(); ++i, ++k) {
    char c = raw[i];
    if (c == '#' && i + 2 < raw.size() && hex_digit(raw[i + 1]) >= 0 && hex_digit(raw[i + 2]) >= 0) {
      c = static_cast<char>(hex_digit(raw[i + 1]) * 16 + hex_digit(raw[i + 2]));
      i += 2;
    }
    if (k >= key.size() || key[k] != c) return false;
  }
  return k == key.size();
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text, std::uint64_t max) {
  Cursor c{text};
  const auto v = c.unsigned_number(max);
  if (!v || !c.at_end()) return std::nullopt;
  return v;
}

// The value must be the reference alone: "12 0 R" gives {12, 0}, while white space before or after
// it is refused.
std::optional<Ref> reference(std::string_view value) {
  Cursor c{value};
  const auto num = c.unsigned_number(UINT32_MAX);
  c.skip_ws();
  const auto gen = c.unsigned_number(65535);
  c.skip_ws();
  if (!num || !gen || !c.keyword("R") || !c.at_end()) return std::nullopt;
  return Ref{static_cast<std::uint32_t>(*num), static_cast<std::uint32_t>(*gen)};
}

std::optional<std::string_view> trailer_at(std::string_view bytes, std::uint64_t offset) {
  // 1. The window from the offset.
  if (offset >= bytes.size()) return std::nullopt;
  // The window is cut first, so every read below, the dictionary included, stays within it.
  Cursor c{bytes.substr(static_cast<std::size_t>(offset), kSectionWindow)};
  c.skip_ws();
  // 2. A cross-reference table and its trailer.
  if (c.keyword("xref")) {
    for (std::uint32_t sub = 0; sub < kMaxSubsections; ++sub) {
      c.skip_ws();
      if (c.keyword("trailer")) {
        c.skip_ws();
        return c.dictionary();
      }
      // A subsection's first object number is only checked to be a number; the entries are stepped
      // over token by token to reach the trailer behind them.
      if (!c.unsigned_number(UINT32_MAX)) return std::nullopt;
      c.skip_ws();
      const auto count = c.unsigned_number(kMaxSubsectionEntries);
      if (!count) return std::nullopt;
      for (std::uint64_t i = 0; i < *count; ++i) {
        c.skip_ws();
        if (!c.unsigned_number(UINT32_MAX)) return std::nullopt;
        c.skip_ws();
        if (!c.unsigned_number(65535)) return std::nullopt;
        c.skip_ws();
        if (c.at_end() || (c.s[c.pos] != 'n' && c.s[c.pos] != 'f')) return std::nullopt;
        ++c.pos;
      }
    }
    return std::nullopt;
  }
  // 3. A cross-reference stream: its object's dictionary, when it says it is one.
  if (!c.unsigned_number(UINT32_MAX)) return std::nullopt;
  c.skip_ws();
  if (!c.unsigned_number(65535)) return std::nullopt;
  c.skip_ws();
  if (!c.keyword("obj")) return std::nullopt;
  c.skip_ws();
  const auto dict = c.dictionary();
  if (!dict) return std::nullopt;
  // Only a cross-reference stream stands for a section: any other object there is no trailer.
  const auto type = dict_value(*dict, "Type");
  c.skip_ws();
  // The name is compared after its slash and with escapes decoded, and "stream" must follow the
  // dictionary.
  if (!type || !type->starts_with('/') || !same_name(type->substr(1), "XRef") || !c.keyword("stream"))
    return std::nullopt;
  return dict;
}

std::optional<std::string> patch_dict(std::optional<std::string_view> dict,
                                      std::span<const std::pair<std::string_view, std::string_view>> pairs) {
  if (pairs.size() > 8) return std::nullopt;
  // 1. The source text.
  const std::string_view src = dict ? *dict : std::string_view("<<>>");
  // 2. The entries kept, then the replacements.
  std::string out = "<<";
  // Every entry whose key matches is dropped, repeats and escaped spellings included, so the new
  // value is the only one left. Removing Prev from "<< /Size 5 /Prev 10 >>" gives "<< /Size 5 >>".
  const bool ok = walk_dict(src, [&](const Entry& e) {
    const bool replaced =
        std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return same_name(e.key, p.first); });
    if (!replaced) {
      out += ' ';
      out += e.text;
    }
    return true;
  });
  // 3. Text that cannot be walked.
  if (!ok) return std::nullopt;
  for (const auto& [key, value] : pairs) {
    if (value.empty()) continue;
    out += " /";
    out += key;
    out += ' ';
    out += value;
  }
  out += " >>";
  return out;
}

// The first matching key wins and ends the walk, so what follows it in the dictionary is not
// checked.
std::optional<std::string_view> dict_value(std::string_view dict, std::string_view key) {
  std::optional<std::string_view> found;
  const bool ok = walk_dict(dict, [&](const Entry& e) {
    if (!same_name(e.key, key)) return true;
    found = e.value;
    return false;
  });
  if (!ok) return std::nullopt;
  return found;
}

bool has_non_null_entry(std::string_view dict, std::string_view key) {
  const auto v = dict_value(dict, key);
  // Only the literal word counts as null; a reference is non-null whatever object it leads to.
  return v && *v != "null";
}

}  // namespace vt::pdf::syntax
