/*
 * Reads the accepted parameter names out of a command's human-readable text and refuses a request
 * whose params hold a key outside them. Control runs from check_params through check_keys to
 * accepted, which has doc_keys read the text and then calls itself for the commands that its "…"
 * references name in the registry. The text helpers hand around views into the caller's text, and
 * doc_keys copies what it keeps into strings. A text that can't be fully resolved gives nullopt,
 * and check_keys then lets the request pass. The edit distance serves the "did you mean" part of a
 * refusal.
 */
#include "base/json.h"
#include "engine/cmd/params.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt::engine::cmd::params {
namespace {

constexpr std::string_view k_ellipsis = "\u2026";

// check_params passes these two outright, and accepted gives up on a text that refers to one of
// them, since an open map leaves the list of names incomplete.
bool exempt(std::string_view id) { return id == "type.char" || id == "type.para"; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim_start(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

using base::ascii_alnum;

/// Bracket level and quote state while scanning a parameter text.
struct Scanner {
  // The three bracket kinds share one counter, so a closer of another kind still ends a level. A
  // stray closer at level 0 is ignored, as the unsigned count would wrap.
  std::size_t level = 0;
  char quote = 0;

  /// Takes one character; true when it lies at the top level outside quotes (before it changes
  /// the level).
  bool step(char c) {
    // Inside quotes only the same quote character has a meaning; brackets and separators there are
    // plain text.
    if (quote) {
      if (c == quote) quote = 0;
      return false;
    }
    const bool top = level == 0;
    if (c == '"' || c == '`') {
      quote = c;
    } else if (c == '(' || c == '[' || c == '{') {
      ++level;
    } else if ((c == ')' || c == ']' || c == '}') && level > 0) {
      --level;
    }
    return top;
  }
};

/// The first `n` characters (code points) of `s`.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t k = 0; k < n && pos < s.size(); ++k) pos += base::utf8::decode(s, pos).length;
  return s.substr(0, pos);
}

std::u32string folded_code_points(std::string_view s) {
  std::u32string out;
  for (std::size_t pos = 0; pos < s.size();) {
    const base::utf8::Decoded d = base::utf8::decode(s, pos);
    out.push_back(d.code_point >= U'A' && d.code_point <= U'Z' ? d.code_point - U'A' + U'a' : d.code_point);
    pos += d.length;
  }
  return out;
}

// Counts insertions, deletions, substitutions and swaps of neighbours. "heigth" to "height" costs
// 1 through the swap, where substitutions alone would cost 2.
std::size_t osa(const std::u32string& a, const std::u32string& b) {
  const std::size_t n = a.size(), m = b.size();
  // Three rows: the one before last is what an adjacent swap looks back to.
  std::vector<std::size_t> before(m + 1), last(m + 1), row(m + 1);
  for (std::size_t j = 0; j <= m; ++j) last[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    row[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], before[j - 2] + 1);
    }
    // After both swaps `before` is row i - 1 and `last` is the row just filled, while `row` gets
    // the oldest buffer to overwrite. So the answer stands in `last`, also when `a` is empty and
    // the loop never runs.
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[m];
}

}  // namespace

std::vector<std::string_view> split_top(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  Scanner scan;
  std::size_t start = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    // step must see each character to keep its level and quote state, so it is called before the
    // comparison. With ',' the text "a, b (c, d)" gives "a" and " b (c, d)".
    if (scan.step(text[k]) && text[k] == separator) {
      out.push_back(text.substr(start, k - start));
      start = k + 1;
    }
  }
  out.push_back(text.substr(start));
  return out;
}

std::expected<ObjectBody, std::string> object_body(std::string_view text) {
  if (!text.starts_with('{')) return std::unexpected("the description doesn't start with the params object `{…}`");
  Scanner scan;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    // Tested before step, which lowers the level. For "{a} or" it holds at k = 2, giving the body
    // "a" and the rest " or".
    const bool closes = !scan.quote && scan.level == 1 && (c == ')' || c == ']' || c == '}');
    scan.step(c);
    if (closes) return ObjectBody{text.substr(1, k - 1), text.substr(k + 1)};
  }
  return std::unexpected("the params object `{…}` isn't closed");
}

bool is_key(std::string_view text) noexcept {
  if (text.empty()) return false;
  const auto letter = [](char c) { return base::ascii_letter(c) || c == '_'; };
  if (!letter(text.front())) return false;
  return std::ranges::all_of(text, [&](char c) { return letter(c) || base::ascii_digit(c); });
}

std::expected<ParamKeys, std::string> doc_keys(std::string_view text) {
  auto first = object_body(text);
  if (!first) return std::unexpected(std::move(first.error()));
  std::vector<std::string_view> entries = split_top(first->body, ',');
  std::string_view rest = first->rest;
  for (;;) {
    const std::string_view r = trim_start(rest);
    // Further objects are alternative forms of the same params, and their names are pooled.
    // Anything else after an object, such as an arrow and the result, ends the reading.
    if (!r.starts_with("or ") && !r.starts_with("| ")) break;
    const std::string_view after = trim_start(r.substr(r.starts_with("or ") ? 3 : 2));
    if (!after.starts_with('{')) break;
    auto next = object_body(after);
    if (!next) return std::unexpected(std::move(next.error()));
    for (std::string_view e : split_top(next->body, ',')) entries.push_back(e);
    rest = next->rest;
  }

  ParamKeys out;
  for (std::string_view raw : entries) {
    const std::string_view entry = trim(raw);
    if (entry.empty()) continue;
    if (entry.starts_with(k_ellipsis)) {
      out.references.emplace_back(trim(entry.substr(k_ellipsis.size())));
      continue;
    }
    bool described = false;
    for (std::string_view alt : split_top(entry, '|')) {
      const std::size_t cut = std::min(alt.find_first_of("(:="), alt.size());
      const std::string_view before = trim(alt.substr(0, cut));
      const std::string_view description = alt.substr(cut);
      std::string_view name = before;
      while (name.ends_with('?')) name.remove_suffix(1);
      name = trim(name);
      // Alternatives up to the first one with a description must be names, so "a | b" gives both.
      // After that a bar may merely separate types: in "a: x | y" the y is skipped, while "a: x |
      // b?: y" adds b, because its question mark marks a name.
      if (!described) {
        if (!is_key(name))
          return std::unexpected(fmt::format("`{}` doesn't start with a parameter name", first_chars(entry, 60)));
        out.names.emplace_back(name);
      } else if (is_key(name) && (before.ends_with('?') || description.starts_with(':'))) {
        out.names.emplace_back(name);
      }
      if (!description.empty()) described = true;
    }
  }
  return out;
}

std::size_t distance(std::string_view a, std::string_view b) { return osa(folded_code_points(a), folded_code_points(b)); }

std::vector<const CommandSpec*> named_commands(const Registry& registry, std::string_view reference) {
  std::vector<std::string_view> words;
  for (std::size_t k = 0; k < reference.size();) {
    while (k < reference.size() && is_blank(reference[k])) ++k;
    const std::size_t start = k;
    while (k < reference.size() && !is_blank(reference[k])) ++k;
    if (k > start) words.push_back(reference.substr(start, k - start));
  }
  std::vector<const CommandSpec*> out;
  for (std::size_t k = 1; k < words.size(); ++k) {
    // "the settings as file.new." yields the command file.new: the final stop is trimmed, the
    // inner one stays. A word that isn't registered is passed over, and accepted treats an empty
    // result as unreadable.
    if (words[k - 1] != "as" && words[k - 1] != "of") continue;
    std::string_view w = words[k];
    while (!w.empty() && !ascii_alnum(w.front())) w.remove_prefix(1);
    while (!w.empty() && !ascii_alnum(w.back())) w.remove_suffix(1);
    if (const CommandSpec* spec = w.empty() ? nullptr : registry.find(w)) out.push_back(spec);
  }
  return out;
}

std::optional<std::vector<std::string>> accepted(const Registry& registry, std::string_view text, std::size_t depth) {
  auto keys = doc_keys(text);
  if (!keys) return std::nullopt;
  std::vector<std::string> names = std::move(keys->names);
  if (std::ranges::find(names, "ids") != names.end() && std::ranges::find(names, "id") == names.end())
    names.emplace_back("id");
  // A file name that is not UTF-8 comes as its bytes (see `path_param`).
  if (std::ranges::find(names, "path") != names.end() && std::ranges::find(names, "pathBytes") == names.end())
    names.emplace_back("pathBytes");
  // This also ends references that form a loop: the recursion reaches the limit and the nullopt
  // travels back up, leaving the command unchecked. A text without references is still read at the
  // limit.
  if (!keys->references.empty() && depth >= k_max_depth) return std::nullopt;
  for (const std::string& reference : keys->references) {
    const std::vector<const CommandSpec*> commands = named_commands(registry, reference);
    if (commands.empty()) return std::nullopt;
    for (const CommandSpec* spec : commands) {
      if (exempt(spec->id)) return std::nullopt;
      auto more = accepted(registry, spec->params, depth + 1);
      if (!more) return std::nullopt;
      names.insert(names.end(), std::make_move_iterator(more->begin()), std::make_move_iterator(more->end()));
    }
  }
  return names;
}

std::expected<void, EngineError> check_keys(const Registry& registry, std::string_view id, std::string_view text,
                                            const base::json::Value& params) {
  if (!params.is_object() || params.empty()) return {};
  const auto names = accepted(registry, text);
  if (!names) return {};
  // Object keys come in byte order.
  const auto unknown = std::ranges::find_if(params.items(), [&](const auto& entry) {
    return std::ranges::find(*names, entry.key()) == names->end();
  });
  if (unknown == params.items().end()) return {};
  const std::string& key = unknown.key();
  // A text of "{}" comes here: its one empty piece is skipped by doc_keys, which gives a readable
  // text with no names.
  if (names->empty())
    return std::unexpected(
        EngineError::invalid_params(id, fmt::format("unknown parameter `{}`; the command takes no parameters", key)));

  const std::size_t key_chars = base::utf8::count_chars(key);
  // A suggestion may differ by a third of the key's length, and by 1 for short keys: a key of 9
  // characters allows 3 edits, one of 4 allows 1.
  const std::size_t limit = std::max<std::size_t>(key_chars / 3, 1);
  const std::string* nearest = nullptr;
  std::size_t best = 0;
  for (const std::string& name : *names) {
    // The distance is at least the difference in length: a key far longer than every name (as a
    // hostile request may send) costs no table at all.
    const std::size_t name_chars = base::utf8::count_chars(name);
    if ((key_chars > name_chars ? key_chars - name_chars : name_chars - key_chars) > limit) continue;
    const std::size_t d = distance(key, name);
    if (d > limit) continue;
    // Equal distances go to the name first in byte order, so the suggestion doesn't depend on the
    // order of names in the text.
    if (!nearest || d < best || (d == best && name < *nearest)) {
      nearest = &name;
      best = d;
    }
  }
  if (nearest)
    return std::unexpected(
        EngineError::invalid_params(id, fmt::format("unknown parameter `{}`; did you mean `{}`?", key, *nearest)));
  std::string list;
  for (const std::string& name : *names) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return std::unexpected(
      EngineError::invalid_params(id, fmt::format("unknown parameter `{}`; the command takes: {}", key, list)));
}

std::expected<void, EngineError> check_params(const Registry& registry, std::string_view id,
                                              const base::json::Value& params) {
  const CommandSpec* spec = registry.find(id);
  if (!spec || exempt(id)) return {};
  return check_keys(registry, id, spec->params, params);
}

}  // namespace vt::engine::cmd::params
