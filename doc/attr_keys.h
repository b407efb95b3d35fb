#pragma once
// Attribute keys. An attribute of the paragraph and character override records is named by its
// field name in snake_case (`left_indent`) or by the lowerCamelCase key of its stored form
// ("leftIndent"). A key that names no attribute is answered with the nearest known key, or with the
// list of all of them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt::doc {

/// The key of a field: its name. Marks the places where a field name serves as a key.
[[nodiscard]] constexpr std::string_view attr_key(std::string_view field_name) { return field_name; }

/// The lowerCamelCase form of a key: underscores dropped, an ASCII letter after one upper-cased
/// ("hyph_min_word" → "hyphMinWord", "a__b" → "aB", "level_1" → "level1").
[[nodiscard]] std::string camel(std::string_view key);

/// The key with underscores dropped and ASCII capitals lowered (non-ASCII kept as it is): the form
/// in which setting by key compares attribute keys.
[[nodiscard]] std::string fold_attr_key(std::string_view key);

/// The Levenshtein distance between two keys, counted in characters, with underscores removed and
/// ASCII letters compared without case ("ABC" and "a_b_c" are at 0).
[[nodiscard]] std::size_t edit_distance(std::string_view a, std::string_view b);
/// `edit_distance` when it is at most `limit`, else none. Keys whose lengths differ by more than
/// the limit are answered from their lengths, with no table; `cells`, when given, is raised by the
/// number of table cells worked out.
[[nodiscard]] std::optional<std::size_t> edit_distance_within(std::string_view a, std::string_view b, std::size_t limit,
                                                              std::size_t* cells = nullptr);

/// The message for `key`, which names none of `candidates` (field names in the record's order):
/// "unknown attribute `{}`; did you mean `{}`?" with the nearest candidate in camel form, or, when
/// none is near, "unknown attribute `{}`; the attributes are: {}" listing them all.
[[nodiscard]] std::string unknown_attribute(std::string_view key, std::span<const std::string_view> candidates);

}  // namespace vt::doc
