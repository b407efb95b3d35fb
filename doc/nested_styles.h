#pragma once
// The paragraph's nested, line and GREP style entries and its column span. A paragraph's drop-cap
// character style travels as a drop-cap entry at the head of its nested styles: `drop_cap` makes
// one, `is_drop_cap` recognises one whatever its style name.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/enum_names.h"
#include "base/json_fwd.h"

namespace vt::doc {

enum class NestedUntilKind : std::uint8_t {
  sentences,
  words,
  characters,
  letters,
  digits,
  tab,
  forced_line_break,
  em_space,
  en_space,
  dropcap,
  chars,
};
inline constexpr std::array<base::EnumName<NestedUntilKind>, 11> k_nested_until_kind_names{
    {{NestedUntilKind::sentences, "sentences"},
     {NestedUntilKind::words, "words"},
     {NestedUntilKind::characters, "characters"},
     {NestedUntilKind::letters, "letters"},
     {NestedUntilKind::digits, "digits"},
     {NestedUntilKind::tab, "tab"},
     {NestedUntilKind::forced_line_break, "forcedLineBreak"},
     {NestedUntilKind::em_space, "emSpace"},
     {NestedUntilKind::en_space, "enSpace"},
     {NestedUntilKind::dropcap, "dropcap"},
     {NestedUntilKind::chars, "chars"}}};
constexpr std::span<const base::EnumName<NestedUntilKind>> enum_names(NestedUntilKind) {
  return k_nested_until_kind_names;
}

/// The delimiter that ends a nested style; `chars` ends it at any of the given characters.
struct NestedUntil {
  NestedUntilKind kind = NestedUntilKind::words;
  /// Only for `chars`; kept empty and ignored otherwise.
  std::string chars;

  static NestedUntil of(NestedUntilKind kind) { return {kind, {}}; }
  static NestedUntil any_of(std::string chars) { return {NestedUntilKind::chars, std::move(chars)}; }

  friend bool operator==(const NestedUntil& a, const NestedUntil& b) {
    return a.kind == b.kind && (a.kind != NestedUntilKind::chars || a.chars == b.chars);
  }
};

/// A character style over a stretch of text that ends at the `count`-th delimiter, the delimiter
/// included when `through`.
struct NestedStyle {
  std::string style;
  bool through = true;
  std::uint32_t count = 1;
  NestedUntil until;

  /// The drop-cap entry for the character style `style_name`.
  [[nodiscard]] static NestedStyle drop_cap(std::string style_name);
  /// True for an entry that ends at the drop cap, counts 1 and runs through it, whatever its style.
  [[nodiscard]] bool is_drop_cap() const;

  friend bool operator==(const NestedStyle&, const NestedStyle&) = default;
};

/// A character style over the paragraph's first `lines` lines.
struct NestedLineStyle {
  std::string style;
  std::uint32_t lines = 1;
  friend bool operator==(const NestedLineStyle&, const NestedLineStyle&) = default;
};

/// A character style over every match of a pattern; the text composition compiles the pattern.
struct GrepStyle {
  std::string style;
  std::string pattern;
  friend bool operator==(const GrepStyle&, const GrepStyle&) = default;
};

enum class SpanColumnsKind : std::uint8_t { single, span, split };
inline constexpr std::array<base::EnumName<SpanColumnsKind>, 3> k_span_columns_kind_names{
    {{SpanColumnsKind::single, "single"}, {SpanColumnsKind::span, "span"}, {SpanColumnsKind::split, "split"}}};
constexpr std::span<const base::EnumName<SpanColumnsKind>> enum_names(SpanColumnsKind) {
  return k_span_columns_kind_names;
}

/// Whether a paragraph stays in its column, spans `columns` columns or splits into `columns`.
struct SpanColumns {
  SpanColumnsKind kind = SpanColumnsKind::single;
  /// Only for `span` and `split`; kept at 0 and ignored for `single`.
  std::uint32_t columns = 0;

  static constexpr SpanColumns single() { return {}; }
  static constexpr SpanColumns span(std::uint32_t columns) { return {SpanColumnsKind::span, columns}; }
  static constexpr SpanColumns split(std::uint32_t columns) { return {SpanColumnsKind::split, columns}; }

  friend constexpr bool operator==(const SpanColumns& a, const SpanColumns& b) {
    return a.kind == b.kind && (a.kind == SpanColumnsKind::single || a.columns == b.columns);
  }
};

void write_json(base::json::Out&, const NestedUntil&);
base::json::Status read_json(const base::json::Value&, NestedUntil&);
void write_json(base::json::Out&, const NestedStyle&);
base::json::Status read_json(const base::json::Value&, NestedStyle&);
void write_json(base::json::Out&, const NestedLineStyle&);
base::json::Status read_json(const base::json::Value&, NestedLineStyle&);
void write_json(base::json::Out&, const GrepStyle&);
base::json::Status read_json(const base::json::Value&, GrepStyle&);
void write_json(base::json::Out&, const SpanColumns&);
base::json::Status read_json(const base::json::Value&, SpanColumns&);

}  // namespace vt::doc
