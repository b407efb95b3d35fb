#pragma once
// GREP patterns: the layout flavour of regular expressions (`~` escapes, `\n` forced line break,
// `\r` paragraph end, POSIX classes, class shorthands) translated into the engine's syntax and run
// over story text. Offsets are UTF-8 byte offsets of the text searched.
//
// A `Grep` is immutable and may be shared between threads; every search makes its own matcher.
// Every search as a whole is bounded: the engine's counted steps across all its matches share one
// budget, and a deadline guards the loops the engine does not count. Either ends the search with
// "GREP search stopped: …" and no partial result.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::compose::grep {

/// Longest pattern or literal search text accepted, in bytes.
inline constexpr std::size_t k_max_pattern_bytes = 4096;
/// The engine counts its steps in units of about 10,000. One match attempt (one start position)
/// may take 20 units (200,000 steps).
inline constexpr std::int64_t k_attempt_step_units = 20;
/// A whole search may take 20 units plus 16 steps for each byte of the text searched: linear
/// patterns stay well inside (a look-behind takes about 8 steps a byte), quadratic ones do not.
inline constexpr std::int64_t k_search_base_units = 20;
inline constexpr std::int64_t k_search_steps_per_byte = 16;
/// The time guard of a search, for loops the engine does not count: 200 ms of the searching
/// thread's processor time plus 1 µs a byte.
inline constexpr std::chrono::milliseconds k_search_deadline_base{200};
inline constexpr std::chrono::nanoseconds k_search_deadline_per_byte{1000};
/// The engine's backtracking stack limit, in bytes.
inline constexpr std::int32_t k_stack_limit_bytes = 4 * 1024 * 1024;

/// The step units a search of `text_bytes` may take.
[[nodiscard]] std::int64_t search_budget(std::size_t text_bytes) noexcept;
[[nodiscard]] std::chrono::nanoseconds search_deadline(std::size_t text_bytes) noexcept;

struct Options {
  bool ignore_case = false;
  /// `^` and `$` match at line boundaries.
  bool multiline = false;
  bool whole_word = false;
};

/// One user-facing message.
class GrepError {
 public:
  explicit GrepError(std::string message) : message_(std::move(message)) {}
  [[nodiscard]] const std::string& text() const noexcept { return message_; }
  [[nodiscard]] std::string into_text() && noexcept { return std::move(message_); }
  friend bool operator==(const GrepError&, const GrepError&) = default;

 private:
  std::string message_;
};

[[nodiscard]] GrepError err(std::string message);
/// "GREP search stopped: {}" with the engine's error text.
[[nodiscard]] GrepError run_err(std::string_view engine_error);

struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  friend bool operator==(const Range&, const Range&) = default;
};

struct Replacement {
  Range range;
  std::string text;
  friend bool operator==(const Replacement&, const Replacement&) = default;
};

/// A match with the range of each of its groups, the whole match first; none for a group that
/// took no part.
struct GroupMatch {
  std::vector<std::optional<Range>> groups;
  [[nodiscard]] Range range() const { return groups.empty() || !groups[0] ? Range{} : *groups[0]; }
  friend bool operator==(const GroupMatch&, const GroupMatch&) = default;
};

/// One piece of a translated replacement: its literal text, or (`group` set) a group's text.
struct ReplacementPart {
  std::string text;
  std::optional<std::size_t> group;
  friend bool operator==(const ReplacementPart&, const ReplacementPart&) = default;
};
/// The pieces of a translated replacement (`$n`, `${n}`, `$$`), neighbouring literals joined.
[[nodiscard]] std::vector<ReplacementPart> replacement_parts(std::string_view replacement);

/// What one search spent: the engine's counted step units and the matches it visited.
struct SearchCost {
  std::int64_t step_units = 0;
  std::size_t matches = 0;
};

/// The bounds of one search: absent ones follow from the text's size. Tests set them.
struct SearchLimits {
  std::optional<std::int64_t> step_units;
  std::optional<std::chrono::nanoseconds> deadline;
  std::int64_t attempt_units = k_attempt_step_units;
};

struct Compiled;

class Grep {
 public:
  /// Translates and compiles a GREP pattern.
  [[nodiscard]] static std::expected<Grep, GrepError> create(std::string_view pattern, Options options);
  /// Compiles a search for the text itself, each character escaped.
  [[nodiscard]] static std::expected<Grep, GrepError> literal(std::string_view text, Options options);

  /// The expression compiled: the option prefix and the engine pattern.
  [[nodiscard]] const std::string& expression() const noexcept;

  /// The first match starting at or after `pos`; none past the end or inside a UTF-8 sequence.
  [[nodiscard]] std::expected<std::optional<Range>, GrepError> find_at(std::string_view text, std::size_t pos,
                                                                       const SearchLimits& limits = {}) const;
  /// At most `limit` matches in order, empty ones included.
  [[nodiscard]] std::expected<std::vector<Range>, GrepError> find_all(std::string_view text, std::size_t limit,
                                                                      const SearchLimits& limits = {},
                                                                      SearchCost* cost = nullptr) const;
  /// At most `limit` non-empty matches in order; empty ones are skipped and do not count.
  [[nodiscard]] std::expected<std::vector<Range>, GrepError> find_nonempty(std::string_view text, std::size_t limit,
                                                                           const SearchLimits& limits = {},
                                                                           SearchCost* cost = nullptr) const;
  /// Each match with `replacement` (translated change-to text) expanded against its groups:
  /// `$n` and `${n}` the group's text (an absent group empty), `$$` a dollar sign.
  [[nodiscard]] std::expected<std::vector<Replacement>, GrepError> replacements(std::string_view text,
                                                                                std::string_view replacement,
                                                                                bool first_only) const;
  /// Every match with its groups, or only the first.
  [[nodiscard]] std::expected<std::vector<GroupMatch>, GrepError> group_matches(std::string_view text,
                                                                                bool first_only) const;

 private:
  [[nodiscard]] static std::expected<Grep, GrepError> build(std::string_view engine_pattern, Options options);
  explicit Grep(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

/// The engine pattern for a GREP pattern.
[[nodiscard]] std::expected<std::string, GrepError> translate(std::string_view pattern);
/// The engine replacement text (`${d}`, `$$`) for a change-to text; never fails.
[[nodiscard]] std::string translate_replacement(std::string_view change_to);
/// The code points of the escape `~c`, empty when `c` has none.
[[nodiscard]] std::u32string_view tilde(char32_t c);

}  // namespace vt::compose::grep
