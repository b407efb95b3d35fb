/*
 * Parses command scripts into steps and runs them in order, letting a step's string parameters
 * refer to the results of earlier steps. Parsing leaves references as plain text; they are
 * replaced only when a run reaches their step, because the values don't exist before then. For
 * each step the run resolves the parameters against the results gathered so far, calls the command
 * and appends its result, so a result's position is its step's number. The first error of either
 * stage stops the work and comes back as a message that quotes the offending place.
 */
#include "base/json.h"
#include "engine/script.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/utf8.h"

namespace vt::engine::script {
namespace {

using base::json::Value;

// Limit, in bytes before the ellipsis, on the JSON that a failed lookup quotes in its message.
constexpr std::size_t k_shown_value_bytes = 120;

// These are the code points with Unicode's White_Space property, so a no-break or ideographic
// space around a script line is trimmed too.
bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Works by whole code points from both ends, since white space beyond ASCII takes several bytes in
// UTF-8 and a byte-wise trim could cut a character apart.
std::string_view trim(std::string_view s) {
  while (!s.empty()) {
    const base::utf8::Decoded d = base::utf8::decode(s, 0);
    if (!is_white(d.code_point)) break;
    s.remove_prefix(d.length);
  }
  while (!s.empty()) {
    const std::size_t at = base::utf8::prev_boundary(s, s.size());
    if (!is_white(base::utf8::decode(s, at).code_point)) break;
    s.remove_suffix(s.size() - at);
  }
  return s;
}

// False for empty text, which keeps "$" alone and "$.x" from counting as references.
bool is_digits(std::string_view s) {
  return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

/// A decimal number with an optional "+": its digits without leading zeros ("0" for zero), or none.
std::optional<std::string_view> decimal(std::string_view s) {
  // The plus has to go first because std::from_chars, which reads the digits later, doesn't accept
  // one.
  if (s.starts_with('+')) s.remove_prefix(1);
  if (!is_digits(s)) return std::nullopt;
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  return s;
}

/// The decimal's value when it is below `count`; digits too many for 64 bits are never below it.
std::optional<std::size_t> index_below(std::string_view digits, std::size_t count) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || end != digits.data() + digits.size() || v >= count) return std::nullopt;
  return static_cast<std::size_t>(v);
}

std::string shown(const Value& v) {
  std::string text = base::json::dump(v, base::json::Style::compact);
  if (text.size() <= k_shown_value_bytes) return text;
  // The cut moves back to a code point boundary, so the message stays valid UTF-8 and may hold
  // slightly fewer bytes than the limit.
  text.resize(base::utf8::floor_boundary(text, k_shown_value_bytes));
  return text + "…";
}

/// A string value's own text; any other value's compact JSON.
std::string text_of(const Value& v) {
  if (v.is_string()) return v.get<std::string>();
  return base::json::dump(v, base::json::Style::compact);
}

// A string that is one whole reference yields the value with its JSON type kept; any other string
// stays a string. With {"n":4} as result 0, "$0.n" gives the number 4 and "${0.n}px" gives "4px".
// Since "$5" is itself a reference, the literal text has to be written "$$5".
std::expected<Value, std::string> resolve_string(const std::string& s, std::span<const JsonValue> results) {
  if (is_reference(s)) return lookup(std::string_view(s).substr(1), results);
  if (s.find("${") == std::string::npos && s.find("$$") == std::string::npos) return Value(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '$' || i + 1 == s.size()) {
      out += s[i++];
    } else if (s[i + 1] == '$') {
      out += '$';
      i += 2;
    } else if (s[i + 1] == '{') {
      const std::size_t close = s.find('}', i + 2);
      if (close == std::string::npos) {
        std::string quoted;
        base::json::append_quoted(quoted, s);
        return std::unexpected(fmt::format("unclosed `${{` in {}", quoted));
      }
      // The text between the braces skips is_reference, so lookup does its own checking; "${+1}"
      // is therefore accepted, while "$+1" stays plain text.
      auto value = lookup(std::string_view(s).substr(i + 2, close - i - 2), results);
      if (!value) return std::unexpected(std::move(value.error()));
      // Strings go in without quotes. The inserted text isn't scanned again, so a "$" inside a
      // result stays as it is.
      out += text_of(*value);
      i = close + 1;
    } else {
      out += s[i++];
    }
  }
  return Value(std::move(out));
}

}  // namespace

std::expected<Step, std::string> step_of(const Value& value) {
  if (!value.is_object()) return std::unexpected("missing `command`");
  const auto command = value.find("command");
  if (command == value.end() || !command->is_string() || command->get_ref<const std::string&>().empty())
    return std::unexpected("missing `command`");
  Step step{command->get<std::string>(), Value::object()};
  // A null `params` counts as absent and leaves the empty object.
  if (const auto params = value.find("params"); params != value.end() && !params->is_null()) {
    if (!params->is_object()) return std::unexpected("`params` must be an object");
    step.params = *params;
  }
  return step;
}

std::expected<std::vector<Step>, std::string> parse(std::string_view text) {
  constexpr std::string_view bom = "\xEF\xBB\xBF";
  if (text.starts_with(bom)) text.remove_prefix(bom.size());
  text = trim(text);
  std::vector<Step> steps;
  // The first character left after trimming picks the form for the whole text. Array errors count
  // steps from 0, line errors count lines from 1.
  if (text.starts_with('[')) {
    auto array = base::json::parse(text);
    if (!array) return std::unexpected(fmt::format("script: {}", array.error().message));
    if (!array->is_array()) return std::unexpected("script: expected an array");
    for (std::size_t i = 0; i < array->size(); ++i) {
      auto step = step_of((*array)[i]);
      if (!step) return std::unexpected(fmt::format("step {}: {}", i, step.error()));
      steps.push_back(std::move(*step));
    }
    return steps;
  }
  std::size_t number = 0;
  for (std::size_t pos = 0;;) {
    ++number;
    const std::size_t feed = text.find('\n', pos);
    std::string_view line = text.substr(pos, feed == std::string_view::npos ? std::string_view::npos : feed - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = trim(line);
    const auto fail = [number](std::string_view message) {
      return std::unexpected(fmt::format("line {}: {}", number, message));
    };
    if (line.empty() || line.starts_with('#') || line.starts_with("//")) {
      // skipped, but counted
    } else if (line.starts_with('{')) {
      auto object = base::json::parse(line);
      if (!object) return fail(object.error().message);
      auto step = step_of(*object);
      if (!step) return fail(step.error());
      steps.push_back(std::move(*step));
    } else {
      // The command ends at the first space, tab or "=", and the whole run of those characters
      // after it is skipped. So `a {"n":2}`, `a={"n":2}` and `a = {"n":2}` give the same step, and
      // a bare `a` gets an empty object.
      const std::size_t end = std::min(line.find_first_of(" \t="), line.size());
      // A line that starts with "=" names no command; running "" would only fail later, less clearly.
      if (end == 0) return fail("missing `command`");
      std::string_view rest = line.substr(end);
      rest.remove_prefix(std::min(rest.find_first_not_of("= \t"), rest.size()));
      rest = trim(rest);
      Step step{std::string(line.substr(0, end)), Value::object()};
      if (!rest.empty()) {
        auto params = base::json::parse(rest);
        if (!params) return fail(params.error().message);
        step.params = std::move(*params);
      }
      steps.push_back(std::move(step));
    }
    // Tested after the line is handled, so a last line without a line feed still counts.
    if (feed == std::string_view::npos) break;
    pos = feed + 1;
  }
  return steps;
}

// Stricter than lookup, because a string that fails here is kept as text instead of raising an
// error: "$0." and "$last one" are both plain text.
bool is_reference(std::string_view text) noexcept {
  if (!text.starts_with('$')) return false;
  text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  const std::string_view head = text.substr(0, dot);
  if (head != "last" && !is_digits(head)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view rest = text.substr(dot + 1);
  for (;;) {
    const std::size_t next = rest.find('.');
    const std::string_view segment = rest.substr(0, next);
    if (segment.empty() ||
        !std::ranges::all_of(segment, [](char c) { return base::ascii_alnum(c) || c == '-' || c == '_'; }))
      return false;
    if (next == std::string_view::npos) return true;
    rest.remove_prefix(next + 1);
  }
}

// Follows the dotted path one segment at a time: "0.ids.1" with {"ids":[7,9]} as result 0 takes
// the object, then the array, then 9.
std::expected<Value, std::string> lookup(std::string_view reference, std::span<const JsonValue> results) {
  const std::size_t dot = reference.find('.');
  const std::string_view head = reference.substr(0, dot);
  const JsonValue* picked = nullptr;
  if (head == "last") {
    if (results.empty()) return std::unexpected("`$last` before any step");
    picked = &results.back();
  } else {
    const std::optional<std::string_view> digits = decimal(head);
    if (!digits) return std::unexpected(fmt::format("bad reference `${}`", reference));
    const std::optional<std::size_t> index = index_below(*digits, results.size());
    if (!index)
      return std::unexpected(fmt::format("`${}`: step {} hasn't run (only {} have)", reference, *digits, results.size()));
    picked = &results[*index];
  }
  // A local value, so the moves below take it apart without touching the stored results.
  Value value = picked->get();
  if (dot == std::string_view::npos) return value;
  std::string_view rest = reference.substr(dot + 1);
  for (;;) {
    const std::size_t next = rest.find('.');
    const std::string_view segment = rest.substr(0, next);
    Value* inner = nullptr;
    if (value.is_object()) {
      if (const auto it = value.find(std::string(segment)); it != value.end()) inner = &*it;
    } else if (value.is_array()) {
      // Arrays take a decimal index, so "01" picks element 1; in an object the same segment is a
      // key and must match exactly.
      if (const auto digits = decimal(segment))
        if (const auto index = index_below(*digits, value.size())) inner = &value[*index];
    }
    if (!inner) return std::unexpected(fmt::format("`${}`: no `{}` in {}", reference, segment, shown(value)));
    // `inner` points into `value`, so the element is moved out to its own object before the
    // container around it is replaced.
    Value taken = std::move(*inner);
    value = std::move(taken);
    if (next == std::string_view::npos) return value;
    rest.remove_prefix(next + 1);
  }
}

// Rebuilds arrays and objects recursively, resolving only string values; object keys are copied as
// written, and numbers, booleans and null pass through.
std::expected<Value, std::string> resolve(const Value& params, std::span<const JsonValue> results) {
  if (params.is_string()) return resolve_string(params.get_ref<const std::string&>(), results);
  if (params.is_array()) {
    Value out = Value::array();
    for (const Value& element : params) {
      auto resolved = resolve(element, results);
      if (!resolved) return resolved;
      out.push_back(std::move(*resolved));
    }
    return out;
  }
  if (params.is_object()) {
    Value out = Value::object();
    for (const auto& [key, element] : params.items()) {
      auto resolved = resolve(element, results);
      if (!resolved) return resolved;
      out[key] = std::move(*resolved);
    }
    return out;
  }
  return params;
}

std::expected<Results, Failure> run(std::span<const Step> steps, const RunCommand& run_command) {
  Results results;
  results.reserve(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    std::string message;
    // Only earlier results are visible here, so in step 2 "$1" works and "$2" fails. When
    // resolving fails, the command isn't called.
    if (auto params = resolve(*step.params, results)) {
      if (CmdResult result = run_command(step.command, *params)) {
        results.emplace_back(std::move(*result));
        continue;
      } else {
        message = result.error().text();
      }
    } else {
      message = std::move(params.error());
    }
    // Both kinds of failure end here, with `i` equal to the number of results handed over.
    return std::unexpected(Failure{std::move(results), step.command, i, std::move(message)});
  }
  return results;
}

}  // namespace vt::engine::script
