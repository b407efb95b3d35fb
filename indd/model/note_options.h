#pragma once
// The document-wide options of footnotes, endnotes and the generated index, as stored: uids and
// codes are kept for the writer to name.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "indd/prefs/values.h"
#include "indd/record.h"

namespace vt::indd::model::prefs {

/// A footnote rule: the rule above the first footnote of a column, or above a continued one.
struct NoteRule {
  bool on = false;
  std::uint32_t stroke_type = 0;  ///< stroke style uid
  std::uint32_t color = 0;        ///< swatch uid
  double line_weight = 0, tint = 0;
  std::uint32_t gap_color = 0;  ///< swatch uid
  double gap_tint = 0, left_indent = 0, width = 0, offset = 0;
  friend bool operator==(const NoteRule&, const NoteRule&) = default;
};

/// The rule block after the footnote texts, in its 172- or 174-byte form.
struct FootnoteRules {
  bool no_splitting = false;
  double min_first_baseline = 0;
  /// Only the 174-byte form stores it.
  std::optional<bool> straddling;
  NoteRule rule, continuing_rule;
  friend bool operator==(const FootnoteRules&, const FootnoteRules&) = default;
};

struct FootnoteOptions {
  std::uint32_t marker_style = 0;  ///< character style uid
  std::uint32_t text_style = 0;    ///< paragraph style uid
  std::uint32_t numbering_style = 0;
  std::uint32_t start_at = 0;
  std::uint16_t restart = 0;
  std::uint16_t marker_positioning = 0, marker_positioning_b = 0;
  double space_between = 0, spacer = 0;
  /// None for a code other than 0 and 1.
  std::optional<bool> eos_placement;
  std::uint16_t show_prefix_suffix = 0;
  std::string prefix, suffix, separator_text;
  /// None when the bytes after the texts are neither of the known block lengths.
  std::optional<FootnoteRules> rules;

  /// The record of the whole chunk; bytes after the texts other than a known rule block are not read.
  [[nodiscard]] static Result<FootnoteOptions> read(object::Encoding encoding, std::span<const std::uint8_t> data);
  friend bool operator==(const FootnoteOptions&, const FootnoteOptions&) = default;
};

struct EndnoteOptions {
  std::string title;
  std::uint32_t title_style = 0;  ///< paragraph style uid
  std::uint32_t numbering_style = 0;
  std::uint32_t start_at = 0;
  std::uint32_t restart = 0;
  std::uint32_t marker_positioning = 0;
  std::uint32_t marker_style = 0;  ///< character style uid
  std::uint32_t text_style = 0;    ///< paragraph style uid
  std::string separator_text;
  /// Kept in their stored order for the writer.
  std::uint32_t value_a = 0, value_b = 0;
  std::string text_a, text_b;
  std::uint32_t value_c = 0;

  /// Bytes after the last field are not read.
  [[nodiscard]] static Result<EndnoteOptions> read(object::Encoding encoding, std::span<const std::uint8_t> data);
  friend bool operator==(const EndnoteOptions&, const EndnoteOptions&) = default;
};

struct IndexOptions {
  std::string title;
  Flagged title_style;
  bool replace_existing = false;
  bool include_hidden = false;
  Flagged second_style;
  bool include_section_headings = false;
  /// Following topic, between page numbers, between entries, before a cross-reference, page range,
  /// entry end.
  std::array<std::string, 6> separators;
  /// Levels 1 to 4, section heading, page number, cross-reference, cross-reference topic.
  std::array<Flagged, 8> styles;

  /// Bytes after the last field are not read.
  [[nodiscard]] static Result<IndexOptions> read(object::Encoding encoding, std::span<const std::uint8_t> data);
  friend bool operator==(const IndexOptions&, const IndexOptions&) = default;
};

}  // namespace vt::indd::model::prefs
