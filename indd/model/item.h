#pragma once
// Page items, their placed graphics and media, and form fields: the part of them that the reader
// frame, the document assembly and the preview walk read. The item, graphic and media decoders
// add the rest of their fields here.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "indd/attrs.h"
#include "indd/model/animation.h"
#include "indd/model/behavior.h"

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

/// Bytes held with a share of what owns them, so that many graphics naming one raw-data object
/// hold one buffer.
struct SharedBytes {
  std::shared_ptr<const void> owner;
  std::span<const std::uint8_t> data;
  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    return std::equal(a.data.begin(), a.data.end(), b.data.begin(), b.data.end());
  }
};

/// A link to a placed or linked file.
struct Link {
  std::uint32_t uid = 0;
  std::uint32_t class_id = 0;
  std::string uri;
  std::optional<std::string> format;
  /// High and low halves.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  bool embedded = false;
  bool contained = false;
  std::optional<std::string> import_stamp;
  /// Modification time and import time.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> import_times;
  std::optional<bool> resource_modified;
  std::optional<bool> show_in_ui;
  std::optional<std::uint32_t> pdf_identifier;
  friend bool operator==(const Link&, const Link&) = default;
};

/// Clipping-path settings; all zero and not present without a record of 26 bytes.
struct Clipping {
  bool present = false;
  std::int32_t clip_type = 0;
  double tolerance = 0, inset = 0;
  std::uint8_t threshold = 0;
  std::int16_t index = 0;
  std::uint8_t flags = 0;
  friend bool operator==(const Clipping&, const Clipping&) = default;
};

struct ImageProperties {
  /// Horizontal and vertical; only when both were found.
  std::optional<std::pair<double, double>> ppi;
  std::optional<std::string> path_name;
  /// 1 grayscale, 2 RGB, 4 CMYK.
  std::optional<std::int32_t> color_space;
  bool indexed = false;
  friend bool operator==(const ImageProperties&, const ImageProperties&) = default;
};

struct GraphicLayer {
  object::Name name;
  std::uint32_t id = 0;
  /// All bits set at the top level.
  std::uint32_t parent = 0;
  std::uint32_t flags = 0;
  bool placed_visible = false, current_visible = false;
  friend bool operator==(const GraphicLayer&, const GraphicLayer&) = default;
};

struct GraphicLayers {
  std::vector<GraphicLayer> layers;
  bool keep_overrides = false;
  friend bool operator==(const GraphicLayers&, const GraphicLayers&) = default;
};

struct PdfAttributes {
  std::uint32_t page = 0;
  std::uint8_t transparent_background = 0;
  std::int32_t crop = 0;
  friend bool operator==(const PdfAttributes&, const PdfAttributes&) = default;
};

/// The alpha channel's name from its record; none for an empty or unreadable one.
[[nodiscard]] std::optional<std::string> alpha_channel(object::Encoding e, std::span<const std::uint8_t> record);

/// A placed image, PDF page, EPS, SVG or imported page.
struct Graphic {
  std::uint32_t uid = 0;
  /// 0 image, 1 PDF, 2 EPS, 3 SVG, 4 imported page.
  std::uint8_t kind = 0;
  /// The raw-data object of the stored preview; only when the document embeds no contents.
  std::optional<std::uint32_t> preview;
  Matrix transform;
  /// Left, top, right, bottom.
  std::array<double, 4> bounds{};
  std::optional<Link> link;
  /// The placed file's bytes when the document embeds them.
  std::optional<SharedBytes> contents;
  Clipping clipping;
  std::vector<Path> clip_paths;
  std::optional<ImageProperties> image;
  std::optional<GraphicLayers> layers;
  std::optional<std::string> alpha_channel;
  /// Apply the Photoshop clipping path, and the alpha channel's name.
  std::optional<std::pair<bool, object::Name>> io_preference;
  std::optional<std::int32_t> profile_policy;
  std::optional<std::array<std::int32_t, 4>> vector_policies;
  std::optional<PdfAttributes> pdf_attributes;
  std::optional<std::int32_t> layer_comp;
  std::optional<std::int32_t> page_index;
  std::optional<Contour> contour;
  std::optional<TextWrap> text_wrap;
  ItemProps props;
  std::optional<std::uint32_t> object_style;
  attrs::Attrs attrs;
};

}  // namespace vt::indd::model::item

namespace vt::indd::model::media {

/// The playback settings; the flags are false unless set.
struct MediaSettings {
  std::optional<std::string> name;
  std::string description;
  std::string controller_skin;
  bool custom_poster = false, embed_in_pdf = false, play_on_page_turn = false, show_controller = false,
       stop_on_page_turn = false, loop = false;
  /// False when the strings could not be located.
  bool layout_known = false;
  friend bool operator==(const MediaSettings&, const MediaSettings&) = default;
};

/// A placed video or sound.
struct Media {
  std::uint32_t uid = 0;
  bool sound = false;
  item::Matrix transform;
  /// Left, top, right, bottom.
  std::array<double, 4> bounds{};
  std::optional<item::Link> link;
  MediaSettings settings;
  std::optional<item::Graphic> poster;
  std::vector<item::Path> paths;
  item::ItemProps props;
  std::optional<std::uint32_t> object_style;
  attrs::Attrs attrs;
  std::optional<item::TextWrap> text_wrap;
  std::vector<std::pair<std::string, std::string>> label;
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

/// Alternative text, actual text and tagging for export; codes other than the known ones are kept
/// as read.
struct ExportOptions {
  /// 0 custom, 5 from XML structure, 8 decorative image.
  std::int32_t alt_source = 0;
  object::Name custom_alt, alt_prefix, alt_path;
  /// 0 custom, 5 from XML structure, 6 XMP alternative text.
  std::int32_t actual_source = 0;
  object::Name custom_actual, actual_prefix, actual_path;
  /// 0 from structure, 1 artifact.
  std::int32_t apply_tag = 0;
  friend bool operator==(const ExportOptions&, const ExportOptions&) = default;
};

struct PageItem;

/// One appearance state of a stateful form.
struct FormState {
  std::vector<PageItem> items;
  /// The state's type index (`state_group_name`).
  std::uint32_t state = 0;
  bool active = false;
  bool enabled = false;
};

enum class FormKind : std::uint8_t { button, check_box, radio_button, text_box, combo_box, signature_field, multi_state };

/// Buttons, check boxes, radio buttons and multi-state objects.
[[nodiscard]] bool stateful(FormKind kind);
/// The kind's name: "Button", "CheckBox", ..., "MultiState".
[[nodiscard]] std::string_view name_of(FormKind kind);
/// The name an unnamed group making up a state of that type takes; none for multi-state objects,
/// type 5 and types above 8.
[[nodiscard]] std::optional<std::string_view> state_group_name(FormKind kind, std::uint32_t state);

struct FormFont {
  std::string family;
  std::optional<std::string> style;
  friend bool operator==(const FormFont&, const FormFont&) = default;
};

struct Form {
  FormKind kind = FormKind::button;
  /// Empty for kinds without states.
  std::vector<FormState> states;
  /// Buttons only.
  std::vector<animation::TimingList> timing;
  std::vector<behavior::Behavior> behaviors;
  /// The union of the state items' bounds (stateful kinds) or of the children's.
  std::optional<Bounds> bounds;
  std::optional<std::string> name, description;
  /// Check boxes and radio buttons.
  std::optional<std::string> export_value;
  /// Text boxes.
  std::optional<FormFont> font;
  /// Text boxes and combo boxes.
  std::optional<double> font_size;
  std::optional<bool> required;
  /// Text boxes.
  std::optional<bool> multiline, scrollable;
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

/// An EPS text item: its record rewritten big-endian, and two rectangles (left, top, right, bottom).
struct EpsText {
  std::vector<std::uint8_t> data;
  std::array<double, 4> bounds{};
  std::array<double, 4> attribute_bounds{};
  friend bool operator==(const EpsText&, const EpsText&) = default;
};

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
  std::optional<animation::Animation> animation;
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

/// The form of that kind from its states, attributes and child items, with empty timing and
/// behaviours. An attribute of the wrong value type, or of a kind it does not apply to, is absent.
[[nodiscard]] Form form_field(FormKind kind, std::vector<FormState> states, const attrs::Attrs& attrs,
                              const std::vector<PageItem>& children);

/// Deepest nesting `item_bounds` follows.
inline constexpr std::size_t k_max_bounds_depth = 100;
/// Bounds in the parent's coordinates; none without paths or children with bounds.
[[nodiscard]] std::optional<Bounds> item_bounds(const PageItem& item, std::size_t depth = 0);
/// The bounds of one path in its own coordinates (anchors and curve extrema).
void extend_path_bounds(const Path& path, std::optional<Bounds>& bounds);

}  // namespace vt::indd::model::item
