#pragma once
// Right-to-left labels. Texts that can hold right-to-left script (the Arabic interface, and user
// names in Hebrew or Arabic in any language) are reordered for display (the bidirectional
// algorithm), their Arabic letters shaped, the direction controls and other default-ignorable
// characters removed before the toolkit draws them, and the finished layouts kept in a cache of
// the interface context. Pure ASCII is told apart without decoding a character and takes the
// ordinary path.
//
// The cache lives in the context's temporary memory under "vellumtrove.rtl.layout-cache": at most
// `k_cache_entries` layouts, least recently used out first, emptied whenever the toolkit's font
// set changes. A hit is confirmed by comparing the whole job, so a hash collision never returns
// another text's layout; a layout measured with a glyph the fonts had not baked yet is not kept.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "ui/combo.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/toolkit.h"

namespace vt::app_ui::rtl {

inline constexpr std::size_t k_cache_entries = 256;
inline constexpr std::size_t k_max_cached_bytes = 4096;
inline constexpr std::size_t k_max_cached_sections = 256;

/// False at once for pure ASCII; otherwise whether any character has the bidirectional class AL, AN
/// or R or is an explicit direction control (LRE, LRI, LRO, RLE, RLI, RLO, PDF, PDI, FSI).
[[nodiscard]] bool may_have_rtl(std::string_view text) noexcept;

/// `text` between U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE when it holds a
/// strongly right-to-left character (class R or AL), else unchanged: how a user name sits inside a
/// translated sentence.
[[nodiscard]] std::string isolate(std::string_view text);

// [SECTION] Layout jobs and finished layouts

struct TextFormat {
  /// A family the toolkit baked ("proportional", "semibold", "monospace").
  std::string family = std::string(ui::k_proportional);
  float size = 11.0f;
  ui::Premul color{0, 0, 0, 255};
  ui::Premul background{};
  bool underline = false;
  bool strikethrough = false;
  friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

/// A byte range of the job's text drawn with one format.
struct Section {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  TextFormat format;
  friend bool operator==(const Section&, const Section&) = default;
};

struct TextWrapping {
  float max_width = std::numeric_limits<float>::infinity();
  std::uint32_t max_rows = std::numeric_limits<std::uint32_t>::max();
  bool break_anywhere = false;
  /// Ends a row that had to be cut; empty for none.
  std::string overflow_character = "\u2026";
  friend bool operator==(const TextWrapping&, const TextWrapping&) = default;
};

enum class Align : std::uint8_t { min, center, max };

struct LayoutJob {
  std::string text;
  std::vector<Section> sections;
  TextWrapping wrap;
  float first_row_min_height = 0.0f;
  Align halign = Align::min;
  /// Kept and compared with the job; rows are not stretched.
  bool justify = false;
  /// The language tag of the text, empty when unknown.
  std::string language;
  friend bool operator==(const LayoutJob&, const LayoutJob&) = default;

  /// One section over the whole text (none for an empty text).
  [[nodiscard]] static LayoutJob single(std::string text, TextFormat format);
};

/// A stretch of one row in one section, in display order and ready to draw.
struct Run {
  std::string text;
  std::uint32_t section = 0;
  float x = 0.0f;
  float width = 0.0f;
  friend bool operator==(const Run&, const Run&) = default;
};
struct Row {
  std::vector<Run> runs;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const Row&, const Row&) = default;
};

/// A finished layout, carrying the job it was made from.
struct Galley {
  LayoutJob job;
  std::vector<Row> rows;
  ui::Vec2 size;
  /// Some text was cut (rows or width ran out).
  bool elided = false;
  float pixels_per_point = 1.0f;
  /// Every character had a glyph in the fonts in force.
  bool complete = true;
  /// The rows' texts joined by line breaks, in display order.
  [[nodiscard]] std::string visual_text() const;
};
using GalleyRef = std::shared_ptr<const Galley>;

/// Character measures of the fonts in force.
class Metrics {
 public:
  virtual ~Metrics() = default;
  [[nodiscard]] virtual float advance(const TextFormat& format, char32_t c) = 0;
  [[nodiscard]] virtual float row_height(const TextFormat& format) = 0;
  [[nodiscard]] virtual bool has_glyph(const TextFormat& format, char32_t c) = 0;
};
/// The baked fonts of a context, or, in a toolkit that bakes none, fixed estimates (half the size
/// a character, the whole size for wide East Asian ones).
[[nodiscard]] std::unique_ptr<Metrics> metrics_of(ui::Context& ctx);

/// The layout itself, without the cache: rows wrapped as the job asks, each reordered and shaped
/// when the text may hold right-to-left script.
[[nodiscard]] Galley lay_out(const LayoutJob& job, Metrics& metrics, float pixels_per_point);

// [SECTION] The cache

struct CacheEntry {
  GalleyRef galley;
  std::uint64_t stamp = 0;
};
struct LayoutCache {
  std::shared_ptr<const ui::FontDefinitions> fonts;
  bool filled = false;
  std::unordered_map<std::uint64_t, CacheEntry> entries;
  std::uint64_t uses = 0;
  /// Counts for tests and benchmarks: look-ups answered from the cache and layouts made.
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
};

/// The key of a job at a pixel density: the text, every section, the wrapping, the first-row height,
/// the switches and the language tag.
[[nodiscard]] std::uint64_t layout_key(const LayoutJob& job, float pixels_per_point) noexcept;
/// The context's cache (made empty on first use).
[[nodiscard]] LayoutCache& cache_of(ui::Context& ctx);

/// A finished layout of `job`: through the cache when the text may hold right-to-left script and is
/// small enough (at most 4,096 bytes and 256 sections), else laid out afresh.
[[nodiscard]] GalleyRef layout(ui::Context& ctx, const LayoutJob& job);
/// A single-line layout of `text` in one format.
[[nodiscard]] GalleyRef plain(ui::Context& ctx, std::string_view text, const TextFormat& format);
/// One line at most `max_width` wide (not a number or negative counts as 0), cut anywhere and ended
/// with "…" where it had to be cut, so the logical start is kept.
[[nodiscard]] GalleyRef truncated(ui::Context& ctx, std::string_view text, const TextFormat& format, float max_width);

/// Where `paint` places a layout relative to its point: 0 left/top, 1 centre, 2 right/bottom.
struct Anchor {
  std::uint8_t horizontal = 0;
  std::uint8_t vertical = 0;
};
/// The top-left corner of a layout of `size` anchored at `at`.
[[nodiscard]] ui::Vec2 anchored(Anchor anchor, ui::Vec2 size, ui::Vec2 at) noexcept;
/// Draws a laid-out text with the painter, its top left at `at`.
void draw(ui::Painter& painter, const Galley& galley, ui::Vec2 at);
/// Lays `text` out with `plain` and draws it anchored at `at`; nothing for an empty text. Returns
/// the rectangle drawn.
ui::Rect paint(ui::Context& ctx, ui::Painter& painter, Anchor anchor, std::string_view text,
               const TextFormat& format, ui::Vec2 at);

// [SECTION] Widgets

enum class WrapMode : std::uint8_t { extend, wrap, truncate };

/// What a label needs of the place it is shown in: the context, the width available, the text
/// style, the wrap mode and the interface language.
struct WidgetArea {
  ui::Context& context;
  float available_width = std::numeric_limits<float>::infinity();
  TextFormat style{};
  WrapMode wrap = WrapMode::extend;
  std::string language{};
};

/// A text in one of a widget's forms: plain, a job, or a finished layout.
using WidgetText = std::variant<std::string, LayoutJob, GalleyRef>;

/// A plain text or a job that cannot hold right-to-left script comes back unchanged; anything else
/// becomes a finished layout in the area's style, language (when the job has none) and wrap mode.
[[nodiscard]] WidgetText widget(const WidgetArea& area, WidgetText text);
/// Shows a label: the toolkit's ordinary label for a text that cannot hold right-to-left script,
/// else the finished layout of `widget`, with the full text as a tooltip on hover when it was cut
/// short and the label is enabled. Outside a toolkit pass it draws nothing and answers an empty
/// response.
ui::Response label(const WidgetArea& area, const WidgetText& text, bool enabled = true);

/// The closed combo box's text as `truncated` lays it out, standing at the right of its room in a
/// right-to-left interface; none (the toolkit's own text) for a text that cannot hold right-to-left
/// script in a left-to-right interface. The painter is for the pass it was made in.
[[nodiscard]] ui::combo::TextPainter combo_text(ui::Context& ctx, std::string text, bool right_to_left);
/// `box` showing `text` on its closed face, drawn by `combo_text`.
[[nodiscard]] ui::combo::ComboBox with_face(ui::combo::ComboBox box, ui::Context& ctx, std::string text,
                                            bool right_to_left);

}  // namespace vt::app_ui::rtl
