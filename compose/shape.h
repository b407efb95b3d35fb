#pragma once
// One shaped glyph of a paragraph, in logical order, as run shaping leaves it before lines are
// broken. The line breaker, Japanese spacing, shatai, the layout grid, text wrap, bidirectional
// text and hit testing read and adjust these records; no later stage looks at fonts or character
// attributes again except through them. Every field starts at zero or false; a default glyph
// refers to the last-resort face so that a default record is valid.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "doc/arabic.h"
#include "doc/cjk_settings.h"
#include "doc/mojikumi.h"
#include "fonts/face.h"

namespace vt::compose::shape {

/// The face a default record refers to: the last-resort face, registered once.
[[nodiscard]] fonts::FaceRef default_face();

/// A Japanese spacing rule (minimum, desired, maximum as em fractions, priority, doesNotFloat).
using SpacingRule = doc::mojikumi::PairSpacing;

/// What a glyph stands for: text of the story, or something the composer made (an automatic
/// hyphen, a list label, a leader). Only plain glyphs take part in optical kerning.
enum class GlyphKind : std::uint8_t { plain, generated };

/// A bidirectional override from the character attributes.
enum class DirectionOverride : std::uint8_t { none, left_to_right, right_to_left };

/// An immutable text or none, held as a pointer into a process-wide pool of distinct texts so that
/// a glyph record stays trivially copyable; reads like `std::optional<std::string>`. Texts are never
/// freed: the pool holds language tags and cluster texts, each once.
class TextRef {
 public:
  TextRef() noexcept = default;
  TextRef(std::nullopt_t) noexcept {}
  TextRef(std::string_view text);
  TextRef(const std::string& text) : TextRef(std::string_view(text)) {}
  TextRef(const char* text) : TextRef(std::string_view(text)) {}
  TextRef(const std::optional<std::string>& text) { if (text) *this = TextRef(std::string_view(*text)); }

  [[nodiscard]] bool has_value() const noexcept { return text_ != nullptr; }
  explicit operator bool() const noexcept { return text_ != nullptr; }
  /// Must hold a text.
  const std::string& operator*() const noexcept { return *text_; }
  const std::string* operator->() const noexcept { return text_; }
  [[nodiscard]] std::string value_or(std::string_view fallback) const {
    return text_ ? *text_ : std::string(fallback);
  }
  void reset() noexcept { text_ = nullptr; }
  operator std::optional<std::string>() const {
    return text_ ? std::optional<std::string>(*text_) : std::nullopt;
  }

  // One pointer per distinct text, so pointers compare as texts do.
  friend bool operator==(TextRef a, TextRef b) noexcept { return a.text_ == b.text_; }
  friend bool operator==(TextRef a, std::nullopt_t) noexcept { return !a; }
  friend bool operator==(TextRef a, std::string_view b) noexcept { return a && *a.text_ == b; }
  friend bool operator==(TextRef a, const char* b) noexcept { return a == std::string_view(b); }
  friend bool operator==(TextRef a, const std::string& b) noexcept { return a == std::string_view(b); }
  friend bool operator==(TextRef a, const std::optional<std::string>& b) noexcept {
    return b ? a == std::string_view(*b) : !a;
  }

 private:
  const std::string* text_ = nullptr;
};

struct Glyph {
  /// The character the glyph shows, and the one whose Japanese spacing class the cluster takes.
  char32_t ch = 0;
  char32_t class_ch = 0;
  /// The first character of the glyph's cluster in the story.
  char32_t source_ch = 0;
  std::uint32_t glyph = 0;
  fonts::FaceRef face = default_face();
  /// Points per font unit, horizontally and vertically.
  double font_scale = 0;
  double font_scale_v = 0;
  /// Points, after tracking and scaling; Japanese spacing may change it.
  double advance = 0;
  double x_offset = 0;
  /// Font size in points.
  double size = 0;
  /// The length that word- and letter-spacing fractions multiply: the space width, as justification
  /// measures them.
  double spacing_unit = 0;
  /// The face's ascent and descent at this glyph's size, points, both positive: they split the em
  /// box around the baseline.
  double ascent = 0;
  double descent = 0;
  /// The run's language text.
  TextRef lang;
  /// The cluster in the story; length 0 marks a glyph the composer generated.
  std::uint64_t text_start = 0;
  std::uint64_t text_len = 0;
  bool no_break = false;
  /// Takes no part in justification.
  bool fixed = false;
  /// U+3000 counts as a word space.
  bool ideographic_space = false;
  /// 0 no break after, 1 break allowed after, 2 allowed only by the CJK pair rule.
  std::uint8_t break_class = 0;
  bool upright = false;
  // Kept with the cluster, which kerning reads too, so that it reads fewer cache lines a glyph.
  GlyphKind kind = GlyphKind::plain;
  /// Kerning is not applied before, respectively after, this glyph.
  bool no_kern_before = false;
  bool no_kern_after = false;
  double end_protrusion = 0;

  // Japanese spacing.
  double own_stretch = 0;
  double own_shrink = 0;
  double start_extra = 0;
  double end_extra = 0;
  double body_lead = 0;
  double body_trail = 0;
  /// Points: the desired space after the cluster, already in the advance.
  double aki_after = 0;
  SpacingRule line_start_aki;
  SpacingRule line_end_aki;
  std::uint8_t own_priority = 0;
  bool own_does_not_float = false;
  bool in_mojikumi = false;
  bool line_start = false;
  bool start_fixed = false;
  bool end_fixed = false;

  // Text wrap, bidirectional text and hit testing.
  DirectionOverride direction = DirectionOverride::none;
  /// Byte offsets of the glyph's text in the paragraph's text for the bidirectional algorithm.
  std::uint64_t bidi_start = 0;
  std::uint64_t bidi_end = 0;
  /// The glyph shows the mirrored form of its character.
  bool mirrored = false;

  // Paragraph shaping: what the glyph's character record and face give the later stages.
  /// The character shown: for a substituted digit the digit put in its place, else `ch`.
  char32_t display_ch = 0;
  /// Points: the advance from the shaping engine, scaled, before tracking and aki.
  double natural_advance = 0;
  /// Points, y downwards.
  double y_offset = 0;
  /// Points, superscript and subscript positions included.
  double baseline_shift = 0;
  /// Points; all but the typographic ascent vertically scaled.
  double typo_ascent = 0;
  double cap_height = 0;
  double x_height = 0;
  /// Points: the fixed leading, or the automatic leading factor times the record's size.
  double leading = 0;
  /// The face's space glyph at this size and horizontal scale, points.
  double space_width = 0;
  /// How far the glyph may hang outside the measure; set by justification.
  double hang = 0;
  /// The record's tate-chu-yoko offsets.
  double tcy_x_offset = 0;
  double tcy_y_offset = 0;
  struct TcyPlace {
    double dx = 0;
    double dy = 0;
    double em = 0;
    friend bool operator==(const TcyPlace&, const TcyPlace&) = default;
  };
  /// Present in a tate-chu-yoko group; in vertical text, once collapsed, the glyph's place in it.
  std::optional<TcyPlace> tcy;
  /// For glyphs shaped from substituted text: the cluster's substituted text.
  TextRef replacement;
  /// Index into the composition's run styles.
  std::uint32_t style = 0;
  bool has_leading_aki = false;
  bool has_trailing_aki = false;
  bool jidori = false;
  bool allow_kashidas = false;
  bool list_label = false;
  /// The engine's glyph flags (unsafe to break and the like).
  std::uint16_t shaper_flags = 0;
  doc::CharacterDirection character_direction = doc::CharacterDirection::default_direction;
  doc::LeadingModel leading_model = doc::LeadingModel::roman;
  doc::CharacterAlignment character_alignment = doc::CharacterAlignment::baseline;

  /// U+0020, U+2002 to U+200A, and U+3000 when it counts as a space; not U+00A0.
  [[nodiscard]] bool is_space() const noexcept;
  /// U+0020, U+00A0, and U+3000 when it counts as a space.
  [[nodiscard]] bool is_word_space() const noexcept;
  /// What `is_space` accepts, plus U+00A0.
  [[nodiscard]] bool is_justify_space() const noexcept;
  /// ASCII letters, alphabetic characters from U+00AA on, and the apostrophes U+0027 and U+2019.
  [[nodiscard]] bool is_letter() const noexcept;

  friend bool operator==(const Glyph&, const Glyph&) = default;
};

/// Whether the character stands upright in vertical text (CJK, Hangul, full-width forms).
[[nodiscard]] bool upright_in_vertical(char32_t ch) noexcept;

/// The glyph's em box around its baseline, y downwards, points: (top, bottom). The em (units per em
/// times the vertical scale) is split in the ratio of the glyph's ascent to its descent.
[[nodiscard]] std::pair<double, double> cjk_em_box(const Glyph& g);
/// The ideographic character face box: the em box inset by the face's ICF margins, each a fraction
/// of its em box limited to 0 … 0.5 (0.05 when the face gives no finite fraction).
[[nodiscard]] std::pair<double, double> cjk_icf_box(const Glyph& g);

}  // namespace vt::compose::shape
