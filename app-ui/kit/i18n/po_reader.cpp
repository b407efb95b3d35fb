/*
 * Parses gettext catalogue text line by line into entries, and offers helpers to quote a string
 * and to read a header field. `read_po` builds one entry at a time in `cur`: keyword lines fill
 * its fields, quoted lines extend the field last started, and `finish` checks the entry and moves
 * it into the catalogue. An entry has no end mark, so it is closed by the next entry's keyword, by
 * a comment after its strings, or by the end of the text. The first error stops the reading and no
 * partial catalogue is returned.
 */
#include "app-ui/kit/i18n/po_reader.h"

#include <algorithm>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "base/utf8.h"

namespace vt::app_ui::i18n {

bool PoEntry::has_flag(std::string_view flag) const { return std::ranges::find(flags, flag) != flags.end(); }

namespace {

// Carriage returns are trimmed too, so files with CRLF line ends read the same; the line feed is
// already cut off by the caller.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A quoted string with C escapes; the rest of the line must be empty.
std::expected<std::string, std::string> unquote(std::string_view s) {
  s = trim(s);
  if (s.size() < 2 || s.front() != '"') return std::unexpected("expected a quoted string");
  std::string out;
  std::size_t i = 1;
  for (; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    // A backslash as the last character leaves `i` at the end, which is reported below as a string
    // not closed.
    if (++i == s.size()) break;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'v': out += '\v'; break;
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      default:
        if (s[i] >= '0' && s[i] <= '7') {
          unsigned v = 0;
          // Takes up to three octal digits: \101 gives 1*64 + 0*8 + 1 = 65, the letter A.
          for (int d = 0; d < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++d, ++i) v = v * 8 + unsigned(s[i] - '0');
          // The digit loop stops one past the last digit; stepping back lets the outer loop's
          // increment land on the next character instead of skipping it.
          --i;
          // Three digits can reach 511 (\777), which does not fit a byte; a zero byte is refused
          // as well.
          if (v == 0 || v > 0xFF) return std::unexpected("invalid octal escape");
          out += static_cast<char>(v);
          break;
        }
        return std::unexpected(fmt::format("unknown escape \\{}", s[i]));
    }
  }
  if (i >= s.size()) return std::unexpected("string not closed on its line");
  if (!trim(s.substr(i + 1)).empty()) return std::unexpected("text after the closing quote");
  return out;
}

// The keyword read last in the current entry, used to check the order of the next one.
enum class Field : unsigned char { none, context, id, plural_id, str };

}  // namespace

std::expected<PoCatalogue, PoError> read_po(std::string_view text) {
  if (text.size() > k_max_po_bytes) return std::unexpected(PoError{0, "catalogue larger than 16 MiB"});
  if (const auto bad = base::utf8::first_invalid(text)) {
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + *bad, '\n'));
    return std::unexpected(PoError{line, "invalid UTF-8"});
  }
  PoCatalogue cat;
  // The context is optional in the key, so an entry without msgctxt and one with an empty msgctxt
  // are distinct.
  std::set<std::pair<std::optional<std::string>, std::string>> seen;
  PoEntry cur;
  bool started = false;  // a keyword of the current entry was read
  bool have_id = false;
  bool have_str = false;
  Field field = Field::none;
  // The string that continuation lines append to. It points into `cur`, so it must be set again
  // after each push to `strs` and cleared when `cur` is replaced.
  std::string* target = nullptr;
  // Flags stand before the entry they belong to, while `cur` may still hold the previous one; they
  // wait here until the next msgctxt or msgid takes them.
  std::vector<std::string> pending_flags;
  std::size_t line_no = 0;

  // Closes the current entry and resets the state for the next. Does nothing when no keyword was
  // read, so it may be called at any boundary.
  auto finish = [&]() -> std::optional<PoError> {
    if (!started) return std::nullopt;
    // `cur.line` is set by msgid, so it is still 0 here and the line reached is reported instead.
    if (!have_id) return PoError{cur.line ? cur.line : line_no, "entry without msgid"};
    if (!have_str) return PoError{cur.line, "entry without msgstr"};
    if (cur.plural_id && cur.strs.size() < 2) return PoError{cur.line, "plural entry needs msgstr[0] and msgstr[1]"};
    if (!seen.emplace(cur.context, cur.id).second) return PoError{cur.line, "repeated msgctxt and msgid"};
    // An empty msgid without a context is the header; it is kept apart and does not count towards
    // the entry limit.
    if (cur.id.empty() && !cur.context) {
      cat.header = cur.strs.empty() ? std::string() : cur.strs.front();
    } else {
      if (cat.entries.size() >= k_max_po_entries) return PoError{cur.line, "more than 200000 entries"};
      cat.entries.push_back(std::move(cur));
    }
    cur = PoEntry{};
    started = have_id = have_str = false;
    field = Field::none;
    target = nullptr;
    return std::nullopt;
  };

  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line = trim(text.substr(pos, end - pos));
    ++line_no;
    pos = end + 1;
    auto fail = [&](std::string message) { return std::unexpected(PoError{line_no, std::move(message)}); };
    if (line.empty()) {
      if (end == text.size()) break;
      continue;
    }
    if (line.front() == '#') {
      // A comment after an entry's strings starts the next entry.
      if (have_str) {
        if (auto e = finish()) return std::unexpected(*e);
      }
      if (line.starts_with("#,")) {
        std::string_view rest = line.substr(2);
        while (!rest.empty()) {
          const std::size_t comma = rest.find(',');
          const std::string_view flag = trim(rest.substr(0, comma));
          if (!flag.empty()) pending_flags.emplace_back(flag);
          rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
      }
      continue;
    }
    if (line.front() == '"') {
      if (!target) return fail("string outside an entry");
      auto s = unquote(line);
      if (!s) return fail(s.error());
      *target += *s;
      continue;
    }
    const std::size_t sp = line.find_first_of(" \t");
    const std::string_view keyword = line.substr(0, sp);
    const std::string_view value = sp == std::string_view::npos ? std::string_view() : line.substr(sp);
    // The value is unquoted before the keyword is looked at, so a bad string is reported ahead of
    // an unknown keyword.
    auto s = unquote(value);
    if (!s) return fail(fmt::format("{} {}", keyword, s.error()));
    // A msgid directly after msgctxt belongs to the same entry; any other msgid, and each msgctxt,
    // begins a new one.
    if (keyword == "msgctxt" || (keyword == "msgid" && field != Field::context)) {
      if (started) {
        if (auto e = finish()) return std::unexpected(*e);
      }
    }
    if (keyword == "msgctxt") {
      started = true;
      cur.flags = std::exchange(pending_flags, {});
      cur.context = std::move(*s);
      target = &*cur.context;
      field = Field::context;
    } else if (keyword == "msgid") {
      // With a msgctxt the flags were already taken there; taking them again would overwrite them
      // with an empty list.
      if (!started) cur.flags = std::exchange(pending_flags, {});
      started = have_id = true;
      cur.line = line_no;
      cur.id = std::move(*s);
      target = &cur.id;
      field = Field::id;
    } else if (keyword == "msgid_plural") {
      if (field != Field::id) return fail("msgid_plural not after msgid");
      cur.plural_id = std::move(*s);
      target = &*cur.plural_id;
      field = Field::plural_id;
    } else if (keyword == "msgstr") {
      if (!have_id || have_str || cur.plural_id) return fail("msgstr out of place");
      have_str = true;
      cur.strs.push_back(std::move(*s));
      target = &cur.strs.back();
      field = Field::str;
    } else if (keyword.starts_with("msgstr[") && keyword.ends_with("]")) {
      // Drops the 7 characters of "msgstr[" and the closing bracket: "msgstr[2]" has 9 characters,
      // leaving 1, the "2".
      const std::string_view index = keyword.substr(7, keyword.size() - 8);
      if (!have_id || !cur.plural_id) return fail("msgstr[n] without msgid_plural");
      // Compared as text with the number of forms so far, so gaps, repeats and spellings such as
      // "01" are refused.
      if (index != std::to_string(cur.strs.size())) return fail("msgstr index out of order");
      if (cur.strs.size() >= k_max_plural_forms) return fail("more than 6 plural forms");
      have_str = true;
      cur.strs.push_back(std::move(*s));
      target = &cur.strs.back();
      field = Field::str;
    } else {
      return fail(fmt::format("unknown keyword {}", keyword));
    }
    if (end == text.size()) break;
  }
  // The last entry has no following keyword to close it.
  if (auto e = finish()) return std::unexpected(*e);
  return cat;
}

std::string po_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::optional<std::string> header_field(std::string_view header, std::string_view name) {
  std::size_t pos = 0;
  while (pos < header.size()) {
    const std::size_t end = std::min(header.find('\n', pos), header.size());
    const std::string_view line = header.substr(pos, end - pos);
    // The colon must follow the name at once, so "Plural" does not match a "Plural-Forms:" line.
    // Case matters.
    if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':')
      return std::string(trim(line.substr(name.size() + 1)));
    pos = end + 1;
  }
  return std::nullopt;
}

}  // namespace vt::app_ui::i18n
