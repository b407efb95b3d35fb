#pragma once
// Paragraph and character styles, style groups, object, TOC and stroke styles, and the fixed
// records object styles share with stories and preferences (anchor and story settings).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "indd/attrs.h"
#include "indd/model/item.h"

namespace vt::indd::model::style {

struct ExportTagMap {
  std::string export_type{};
  std::string tag{};
  std::string class_name{};
  std::vector<std::pair<std::string, std::string>> attributes{};
  friend bool operator==(const ExportTagMap&, const ExportTagMap&) = default;
};

/// Export settings of a paragraph, character or object style.
struct StyleExport {
  std::vector<ExportTagMap> maps{};
  /// Split document, emit CSS and include class first, then any further values as stored.
  std::vector<std::uint16_t> flags{};
  /// `Corrupt` when a count or a text length is more than the bytes left can hold.
  [[nodiscard]] static Result<StyleExport> read(object::Encoding e, std::span<const std::uint8_t> chunk);
  friend bool operator==(const StyleExport&, const StyleExport&) = default;
};

struct Shortcut {
  std::uint32_t key = 0;  ///< high 16 bits the key class, low 16 bits the key
  std::uint8_t modifiers[2] = {0, 0};
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

/// A style's preview colour: not given, given as none, or red, green and blue from 0 to 1.
struct PreviewColor {
  enum class State : std::uint8_t { not_given, none, rgb } state = State::not_given;
  std::array<double, 3> rgb{};
  friend bool operator==(const PreviewColor&, const PreviewColor&) = default;
};

struct Style {
  std::uint32_t uid = 0;
  std::string name{};
  bool builtin = false;
  bool paragraph = false;  ///< else a character style
  bool imported = false;
  std::optional<std::uint32_t> next_style{};
  std::optional<std::uint32_t> based_on{};
  std::optional<Shortcut> shortcut{};
  PreviewColor preview_color{};
  /// Always of the form `is_guid` accepts.
  std::optional<std::string> guid{};
  attrs::Attrs attrs{};
  std::optional<StyleExport> export_settings{};
};

/// Root kinds: the class of the styles a root group's tree holds.
inline constexpr std::uint32_t k_root_paragraph = 0xCA0C;
inline constexpr std::uint32_t k_root_character = 0xCA0D;
inline constexpr std::uint32_t k_root_table = 0xB668;
inline constexpr std::uint32_t k_root_cell = 0xB669;
inline constexpr std::uint32_t k_root_object = 0x1B924;

struct StyleGroup {
  std::uint32_t uid = 0;
  std::string name{};  ///< empty for a root group
  std::vector<std::uint32_t> children{};
  /// Present for a root group: its kind, 0 when the root stores none.
  std::optional<std::uint32_t> root{};
  friend bool operator==(const StyleGroup&, const StyleGroup&) = default;
};

/// Text-frame settings of an object style. A field is absent when the record's layout lacks it.
struct ObjectStyleFrame {
  std::size_t length = 0;  ///< the layout read: 106, 142, 162 or 222 bytes
  double fixed_column_width = 0;
  double gutter = 0;
  std::optional<bool> balance_columns{};
  std::array<double, 4> insets{};  ///< as stored
  std::uint32_t column_count = 0;
  std::optional<bool> use_fixed_column_width{};
  std::optional<std::uint16_t> vertical_justification{};
  std::uint16_t first_baseline = 0;
  std::optional<item::BaselineGrid> baseline_grid{};
  std::optional<std::pair<std::uint16_t, std::uint16_t>> auto_sizing{};  ///< type, reference point
  struct Minimum {
    bool use_min_height = false;
    double min_height = 0;
    bool use_min_width = false;
    double min_width = 0;
    friend bool operator==(const Minimum&, const Minimum&) = default;
  };
  std::optional<Minimum> minimum{};
  std::optional<bool> no_line_breaks{};
  struct Footnotes {
    bool span = false;
    double min_spacing = 0;
    double space_between = 0;
    friend bool operator==(const Footnotes&, const Footnotes&) = default;
  };
  std::optional<Footnotes> footnotes{};
  struct ColumnRule {
    double width = 0;
    std::uint32_t color = 0;  ///< 0 for none
    double tint = 0;
    friend bool operator==(const ColumnRule&, const ColumnRule&) = default;
  };
  std::optional<ColumnRule> column_rule{};

  /// The lengths `read` decodes.
  [[nodiscard]] static bool known_length(std::size_t n) { return n == 106 || n == 142 || n == 162 || n == 222; }
  /// The caller has checked the length with `known_length`.
  [[nodiscard]] static ObjectStyleFrame read(object::Encoding e, std::span<const std::uint8_t> chunk);
  friend bool operator==(const ObjectStyleFrame&, const ObjectStyleFrame&) = default;
};

struct StorySettings {
  std::uint16_t orientation = 0;
  double optical_margin_size = 0;
  std::uint16_t optical_margin_alignment = 0;
  std::uint16_t frame_type = 0;
  /// None for fewer than 16 bytes.
  [[nodiscard]] static std::optional<StorySettings> read(object::Encoding e, std::span<const std::uint8_t> chunk);
  friend bool operator==(const StorySettings&, const StorySettings&) = default;
};

/// Anchored-object settings; a field is present when the record reaches it.
struct AnchorSettings {
  std::optional<double> y_offset{}, x_offset{};
  std::optional<std::uint16_t> position{}, horizontal_reference{}, vertical_reference{};
  std::optional<std::pair<std::uint16_t, std::uint16_t>> anchor_point{};  ///< horizontal, vertical
  std::optional<std::uint16_t> horizontal_alignment{}, vertical_alignment{}, spine_relative{}, pin_position{};
  /// Never fails: a short record gives fewer fields.
  [[nodiscard]] static AnchorSettings read(object::Encoding e, std::span<const std::uint8_t> chunk);
  /// What an object style without a record carries, every field present.
  [[nodiscard]] static AnchorSettings defaults();
  friend bool operator==(const AnchorSettings&, const AnchorSettings&) = default;
};

struct TransformOptions {
  std::optional<double> x{}, y{}, height{}, width{};
  friend bool operator==(const TransformOptions&, const TransformOptions&) = default;
};
/// None for fewer than 10 bytes.
[[nodiscard]] std::optional<TransformOptions> transform_options(object::Encoding e, std::span<const std::uint8_t> chunk);

/// Padding top, right, bottom, left, row gap, column gap.
using FlexLayout = std::array<double, 6>;

/// Which named grid applies: explicitly none, the default (nothing written), or one by uid.
struct AppliedGrid {
  enum class Kind : std::uint8_t { none, default_grid, grid } kind = Kind::default_grid;
  std::uint32_t uid = 0;
  friend bool operator==(const AppliedGrid&, const AppliedGrid&) = default;
};

struct ObjectStyle {
  std::uint32_t uid = 0;
  std::string name{};
  bool builtin = false;
  std::optional<std::uint32_t> based_on{};
  std::optional<std::uint32_t> shortcut{};
  attrs::Attrs frame_fitting_attrs{};
  attrs::Attrs attrs{};
  attrs::Attrs transparency_attrs{};
  std::optional<ObjectStyleFrame> text_frame{};
  std::optional<StorySettings> story{};
  std::optional<std::uint16_t> story_direction{};
  std::optional<item::TextWrap> wrap{};
  std::optional<FlexLayout> flex_layout{};
  std::optional<item::Contour> contour{};
  std::optional<std::vector<std::uint32_t>> categories{};
  std::optional<std::uint32_t> paragraph_style{};
  std::optional<std::uint16_t> apply_next_paragraph_style{};
  AnchorSettings anchor = AnchorSettings::defaults();
  AppliedGrid named_grid{};
  std::optional<StyleExport> export_settings{};
  std::optional<item::ExportOptions> export_options{};
  std::optional<TransformOptions> transform{};
};

struct TocEntry {
  bool builtin = false;
  std::string name{};
  std::uint32_t format_style = 0;
  std::uint16_t level = 0;
  std::uint16_t page_number_position = 0;
  std::uint32_t page_number_style = 0;
  std::string separator{};
  std::uint32_t separator_style = 0;
  friend bool operator==(const TocEntry&, const TocEntry&) = default;
};

struct TocStyle {
  std::uint32_t uid = 0;
  std::string name{};
  bool builtin = false;
  std::string title{};
  std::uint32_t title_style = 0;
  bool include_book_documents = false;
  bool create_bookmarks = false;
  /// Story direction, numbered paragraphs, make anchor, remove forced line breaks (as many as the
  /// file's version stores).
  std::vector<std::uint16_t> options{};
  std::vector<TocEntry> entries{};
  friend bool operator==(const TocStyle&, const TocStyle&) = default;
};

/// The entry list at the cursor, which must end at the end of its data.
[[nodiscard]] Result<std::vector<TocEntry>> toc_entries(object::Cursor& c);

struct StrokeStyle {
  std::uint32_t uid = 0;
  std::string name{};
  bool dashed = false;  ///< else striped
  /// Dash and gap lengths, or stripe positions.
  std::vector<double> values{};
  std::uint32_t end_cap = 0;
  std::uint16_t corner_adjustment = 0;
  friend bool operator==(const StrokeStyle&, const StrokeStyle&) = default;
};

/// Five groups of 8, 4, 4, 4 and 12 digits or lower-case letters a-f, joined by "-".
[[nodiscard]] bool is_guid(std::string_view text);

}  // namespace vt::indd::model::style
