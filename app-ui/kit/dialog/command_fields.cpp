/*
 * Cuts a parameter text into form rows: the part inside the first brace pair is split at its
 * outermost commas, and each piece is read as a name, optional question marks, and a hint after
 * the colon. The pieces are views into the caller's text until a row copies its name and hint into
 * strings. A piece that is empty or has no identifier for a name is skipped without stopping the
 * rest.
 */
#include "app-ui/kit/dialog/command_fields.h"

#include <algorithm>

#include "app-ui/kit/dialog/numbers.h"
#include "base/ascii.h"

namespace vt::app_ui::dialogs {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_start(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  return s;
}

bool identifier(std::string_view s) {
  const auto start = [](char c) { return base::ascii_letter(c) || c == '_'; };
  if (s.empty() || !start(s.front())) return false;
  return std::ranges::all_of(s, [&](char c) { return start(c) || base::ascii_digit(c); });
}

bool opens(char c) { return c == '(' || c == '[' || c == '{'; }
bool closes(char c) { return c == ')' || c == ']' || c == '}'; }

/// The text between the first "{" and its matching closing bracket (or the end of the text).
std::string_view parameter_list(std::string_view text) {
  // Brackets of all three kinds share one depth count, so for "x {a: {b: c}, d} y" the inner "}"
  // only lowers the depth and the result is "a: {b: c}, d".
  const std::size_t open = text.find('{');
  if (open == std::string_view::npos) return {};
  std::size_t depth = 0;
  for (std::size_t k = open + 1; k < text.size(); ++k) {
    if (opens(text[k])) {
      ++depth;
    } else if (closes(text[k])) {
      if (depth == 0) return text.substr(open + 1, k - open - 1);
      --depth;
    }
  }
  return text.substr(open + 1);
}

// Splits at commas outside brackets: "a: [x, y], b" gives "a: [x, y]" and " b". An empty list
// still gives one empty item, which the caller skips.
std::vector<std::string_view> items(std::string_view list) {
  std::vector<std::string_view> out;
  std::size_t depth = 0, start = 0;
  for (std::size_t k = 0; k < list.size(); ++k) {
    // The depth is unsigned, so a stray closing bracket at depth 0 must not lower it.
    if (opens(list[k])) ++depth;
    else if (closes(list[k]) && depth > 0) --depth;
    else if (list[k] == ',' && depth == 0) {
      out.push_back(list.substr(start, k - start));
      start = k + 1;
    }
  }
  out.push_back(list.substr(start));
  return out;
}

bool is_flag(std::string_view hint) {
  // The length limit lets "true" through with at most one more character, so "trueColor" is no
  // flag.
  return hint.starts_with("bool") || hint.starts_with("true|false") || (hint.starts_with("true") && hint.size() <= 5);
}

// A trailing note is cut first, so "left|right (side)" gives "left" and "right". One part that is
// not an identifier voids the whole list, and a single word such as "string" is a type, not a
// choice.
std::vector<std::string> choices_of(std::string_view hint) {
  for (std::size_t k = 0; k + 1 < hint.size(); ++k)
    if (blank(hint[k]) && hint[k + 1] == '(') {
      hint = hint.substr(0, k);
      break;
    }
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Running to k == size() closes the last part as a "|" would.
  for (std::size_t k = 0; k <= hint.size(); ++k) {
    if (k < hint.size() && hint[k] != '|') continue;
    const std::string_view part = hint.substr(start, k - start);
    if (!identifier(part)) return {};
    parts.emplace_back(part);
    start = k + 1;
  }
  if (parts.size() < 2) return {};
  return parts;
}

}  // namespace

std::vector<CommandField> command_fields(std::string_view params) {
  std::vector<CommandField> out;
  for (std::string_view raw : items(parameter_list(params))) {
    const std::string_view item = trim_blanks(raw);
    if (item.empty()) continue;
    std::size_t end = 0;
    while (end < item.size() && !blank(item[end]) && item[end] != ':') ++end;
    std::string_view name = item.substr(0, end);
    CommandField f;
    while (name.ends_with('?')) {
      name.remove_suffix(1);
      f.optional = true;
    }
    if (!identifier(name)) continue;
    f.name = std::string(name);
    std::string_view rest = trim_start(item.substr(end));
    if (rest.starts_with(':')) rest.remove_prefix(1);
    f.hint = std::string(trim_blanks(rest));
    f.boolean = is_flag(f.hint);
    // Flags go first because "true|false" would also read as a two-word list.
    if (!f.boolean) f.choices = choices_of(f.hint);
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace vt::app_ui::dialogs
