#pragma once
// Page items, their placed graphics and media, and form fields: the part of them that the reader
// frame, the document assembly and the preview walk read. The item, graphic and media decoders
// add the rest of their fields here.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "indd/attrs.h"

namespace vt::indd::model::item {

struct XY {
  double x = 0, y = 0;
  friend bool operator==(const XY&, const XY&) = default;
};

/// Kind 2 is a corner stored without handles: both handles equal the anchor.
struct PathPoint {
  XY anchor, left, right;
  std::uint32_t kind = 0;
  friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

struct Path {
  std::vector<PathPoint> points;
  bool open = false;
  friend bool operator==(const Path&, const Path&) = default;
};

/// Offsets are left, top, right, bottom.
struct TextWrap {
  std::vector<Path> paths;
  std::array<double, 4> offsets{};
  std::uint32_t mode = 0;
  std::uint32_t contour = 0;
  std::uint16_t master_word = 0;
  std::uint16_t side = 0;
  friend bool operator==(const TextWrap&, const TextWrap&) = default;
};

struct Contour {
  std::uint32_t kind = 0;
  std::optional<bool> inside_edges;
  /// None for a chunk shorter than 18 bytes.
  [[nodiscard]] static std::optional<Contour> read(header::ByteOrder order, std::span<const std::uint8_t> data);
  friend bool operator==(const Contour&, const Contour&) = default;
};

/// Min x, min y, max x, max y.
using Bounds = std::array<double, 4>;

/// The affine transform from an item's inner coordinates to its parent's.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  /// Six f64 in stored order.
  [[nodiscard]] static Result<Matrix> read(object::Cursor& c);
  [[nodiscard]] XY apply(XY p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

struct ItemName {
  std::string text;
  bool builtin = false;
  friend bool operator==(const ItemName&, const ItemName&) = default;
};

struct GeneratedAlt {
  std::optional<std::array<double, 4>> crop_rect;
  bool generation_error = false;
  bool ai_generated = false;
  friend bool operator==(const GeneratedAlt&, const GeneratedAlt&) = default;
};

/// The properties every page item, graphic and media item carries.
struct ItemProps {
  std::optional<ItemName> name;
  bool hidden = false;
  bool locked = false;
  bool graphic_frame = false;
  std::optional<bool> allow_overrides;
  std::vector<std::uint32_t> parent_change_counts;
  std::vector<std::uint32_t> target_change_counts;
  std::vector<std::uint32_t> last_updated_change_counts;
  std::optional<std::pair<std::uint32_t, std::vector<std::uint32_t>>> overridden_props;
  std::optional<std::int32_t> grouping_position;
  std::optional<std::uint32_t> grouping_layer;
  std::optional<std::uint32_t> custom_size_type;
  std::optional<std::uint8_t> layout_constraints;
  GeneratedAlt generated_alt;
  [[nodiscard]] ItemProps clone() const { return *this; }
  friend bool operator==(const ItemProps&, const ItemProps&) = default;
};

/// Key and values of a key-value list.
using KeyValues = std::vector<std::pair<std::string, std::vector<std::string>>>;
[[nodiscard]] Result<KeyValues> key_values(object::Cursor& c);

/// A placed image, PDF page, EPS, SVG or imported page.
struct Graphic {
  std::uint32_t uid = 0;
  std::uint8_t kind = 0;
  /// The raw-data object of the stored preview; only when the document embeds no contents.
  std::optional<std::uint32_t> preview;
};

}  // namespace vt::indd::model::item

namespace vt::indd::model::media {

/// A placed video or sound.
struct Media {
  std::uint32_t uid = 0;
  std::optional<item::Graphic> poster;
};

}  // namespace vt::indd::model::media

namespace vt::indd::model::item {

/// The minimum sizes of a frame's auto-sizing.
struct AutoSizing {
  double min_height = 0, min_width = 0;
  bool use_min_height = false, use_min_width = false, no_line_breaks = false;
  friend bool operator==(const AutoSizing&, const AutoSizing&) = default;
};

/// A frame's own baseline grid: a 24-byte record.
struct BaselineGrid {
  bool custom = false;
  double start = 0;
  std::uint16_t relative_to = 0;
  double increment = 0;
  std::uint32_t color = 0;
  /// None when fewer than `at` + 24 bytes.
  [[nodiscard]] static std::optional<BaselineGrid> read(object::Encoding e, std::span<const std::uint8_t> data, std::size_t at);
  friend bool operator==(const BaselineGrid&, const BaselineGrid&) = default;
};

struct TextFramePrefs {
  std::uint32_t text_object = 0;
  std::int32_t column_count = 0;
  double gutter = 0, fixed_width = 0;
  bool use_fixed_width = false;
  std::optional<double> max_column_width;
  std::uint16_t first_baseline = 0, vertical_justification = 0;
  bool balance_columns = false;
  std::optional<std::uint16_t> auto_sizing_type, reference_point;
  std::optional<AutoSizing> auto_sizing;
  std::array<double, 4> insets{};  ///< top, left, bottom, right
  double uniform_inset = 0;
  std::optional<BaselineGrid> baseline_grid;
  std::optional<std::array<double, 3>> grid_color;
  std::optional<std::pair<double, std::uint32_t>> column_rule;  ///< width, colour uid
  std::optional<bool> column_rule_override;
  std::optional<std::pair<double, double>> footnote_spacing;  ///< minimum, between
  bool footnotes_span = false;
  bool frame_grid = false;
  std::optional<bool> ignore_wrap;
};

/// Text on the item's path.
struct TextPath {
  std::uint32_t uid = 0;
  std::optional<std::uint32_t> story, previous, next;
  double start = 0, end = 0;
  bool flipped = false;
  /// The stored effect block is the standard one (rainbow, centred on the path, on the baseline).
  bool standard_effect = false;
};

/// Alternative text and tagging for export; their decoder adds the fields.
struct ExportOptions {
  std::uint32_t uid = 0;
};

/// A button's timing, a form's behaviours and an item's animation; their decoders add the fields.
struct Timing {
  std::uint32_t uid = 0;
};
struct Behavior {
  std::uint32_t uid = 0;
};
struct Animation {
  std::uint32_t uid = 0;
};

struct PageItem;

/// One appearance state of a stateful form.
struct FormState {
  std::vector<PageItem> items;
};

enum class FormKind : std::uint8_t { button, check_box, radio_button, text_box, combo_box, signature_field, multi_state };

struct Form {
  FormKind kind = FormKind::button;
  std::vector<FormState> states;
  std::optional<Timing> timing;
  std::vector<Behavior> behaviors;
};

struct TextFrame {
  std::optional<TextFramePrefs> prefs;
  std::optional<std::uint32_t> story;
  std::optional<std::uint32_t> previous;
  std::optional<std::uint32_t> next;
};

/// 0 rectangle, 1 oval, 2 polygon, 3 graphic line.
struct Shape {
  std::uint8_t code = 0;
};

struct Group {};

struct EpsText {};

using ItemKind = std::variant<Shape, Group, TextFrame, Form, EpsText>;

/// A page item. Its tree is taken apart without recursion when it is destroyed.
struct PageItem {
  std::uint32_t uid = 0;
  ItemKind kind;
  ItemProps props;
  Matrix transform;
  std::optional<std::uint32_t> layer;
  std::optional<std::uint32_t> object_style;
  /// Shared with the runs and items that name the same list.
  std::shared_ptr<const attrs::Attrs> attrs;
  std::vector<Path> paths;
  std::vector<Graphic> graphics;
  std::vector<media::Media> media;
  std::vector<PageItem> children;
  std::optional<TextWrap> text_wrap;
  std::vector<TextPath> text_paths;
  std::optional<ExportOptions> export_options;
  std::vector<std::pair<std::string, std::string>> label;
  std::optional<Animation> animation;
  std::optional<std::vector<std::uint32_t>> article_children;

  PageItem() = default;
  PageItem(const PageItem&) = default;
  PageItem(PageItem&&) noexcept = default;
  PageItem& operator=(const PageItem&) = default;
  PageItem& operator=(PageItem&&) noexcept = default;
  ~PageItem();
};

/// Groups, spline items, EPS text, the form fields but 0x14510, and multi-state objects.
[[nodiscard]] bool is_page_item_class(std::uint32_t class_id);

/// The contents record of a spline item (chunk 0x6204): its kind and the shape code it stores.
struct Contents {
  std::uint16_t kind = 0;
  std::int32_t code = 0;
};
/// 0 rectangle, 1 oval, 2 polygon, 3 graphic line.
[[nodiscard]] std::uint8_t classify(const std::vector<Path>& paths, std::optional<Contents> contents);

/// The form of that kind from its states, attributes and child items (not built yet: kind and
/// states only).
[[nodiscard]] Form form_field(FormKind kind, std::vector<FormState> states, const attrs::Attrs& attrs,
                              const std::vector<PageItem>& children);

/// Deepest nesting `item_bounds` follows.
inline constexpr std::size_t k_max_bounds_depth = 100;
/// Bounds in the parent's coordinates; none without paths or children with bounds.
[[nodiscard]] std::optional<Bounds> item_bounds(const PageItem& item, std::size_t depth = 0);
/// The bounds of one path in its own coordinates (anchors and curve extrema).
void extend_path_bounds(const Path& path, std::optional<Bounds>& bounds);

}  // namespace vt::indd::model::item
