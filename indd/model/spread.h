#pragma once
// Spreads and master spreads with their pages and guides, layers, sections, the layout-grid record
// and named grids.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "indd/model/item.h"

namespace vt::indd::model::spread {

/// The deepest chain of masters followed when resolving a page's margins and columns.
inline constexpr int k_max_master_depth = 9;

using Rgb = std::array<double, 3>;

/// The layout grid shared by pages, named grids, stories and preferences.
struct GridData {
  std::uint32_t font_family = 0;
  std::string font_style;
  double point_size = 0, character_aki = 0, line_aki = 0, horizontal_scale = 0, vertical_scale = 0;
  std::array<std::int32_t, 4> alignment{};
  /// One record at the cursor; a short read fails.
  [[nodiscard]] static Result<GridData> read(object::Cursor& c);
  friend bool operator==(const GridData&, const GridData&) = default;
};

struct Margins {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool own = false;
  friend bool operator==(const Margins&, const Margins&) = default;
};

struct Columns {
  std::vector<double> positions;
  double gutter = 0;
  std::optional<std::uint16_t> direction;
  bool own = false;
  friend bool operator==(const Columns&, const Columns&) = default;
};

struct PageColor {
  enum class Kind : std::uint8_t { use_master, nothing, rgb, unreadable };
  Kind kind = Kind::use_master;
  Rgb rgb{};
  friend bool operator==(const PageColor&, const PageColor&) = default;
};

struct Page {
  std::uint32_t uid = 0;
  item::Matrix transform;
  std::array<double, 4> bounds{};  ///< left, top, right, bottom
  std::optional<std::uint32_t> applied_master;
  item::Matrix master_transform;
  std::optional<Margins> margins;
  std::optional<Columns> columns;
  std::optional<GridData> layout_grid;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> overrides;
  std::vector<std::uint32_t> tab_order;
  std::optional<std::uint32_t> grid_starting_point;
  std::optional<bool> use_master_grid;
  std::optional<std::uint32_t> layout_rule;
  PageColor color;
};

struct Guide {
  std::uint32_t uid = 0;
  double location = 0;
  std::uint32_t page = 0;
  bool horizontal = false;
  double view_threshold = 0;
  std::int32_t color_code = 0;
  bool fit_to_page = false;
  std::optional<std::int32_t> guide_type;
  std::optional<double> guide_zone;
  bool locked = false;
  std::optional<std::pair<std::int32_t, std::vector<std::uint32_t>>> overridden;
  std::uint32_t layer = 0;
};

struct Spread {
  std::uint32_t uid = 0;
  std::vector<item::PageItem> items;
  item::Matrix transform;
  std::uint32_t binding_location = 0;
  std::optional<std::pair<std::string, std::string>> names;  ///< prefix, base name
  std::vector<Page> pages;
  std::vector<Guide> guides;
  std::vector<animation::TimingList> timing;
  std::optional<std::uint32_t> primary_text_frame;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> page_transition;  ///< type, direction
  std::optional<std::uint16_t> page_shuffle;
  std::optional<std::uint16_t> show_master_items;
  bool flattener_resolutions = false;
  double line_art_resolution = 0;
  double gradient_resolution = 0;
};

struct LayerSettings {
  std::optional<Rgb> color;
  bool printable = false, lock_guides = false, ui = false, ignore_wrap = false;
  friend bool operator==(const LayerSettings&, const LayerSettings&) = default;
};

struct Layer {
  std::uint32_t uid = 0;
  std::string name;
  bool visible = false;
  bool locked = false;
  bool first = false;
  std::optional<LayerSettings> settings;
};

/// Page number styles the writer knows.
[[nodiscard]] bool known_page_number_style(std::uint32_t code);

struct Section {
  std::uint32_t uid = 0;
  std::string prefix;
  std::string marker;
  std::optional<std::uint32_t> start_page;
  std::uint32_t page_number_start = 1;
  std::uint32_t page_number_style = 0x4C15;
  bool continue_numbering = true;
  bool include_prefix = false;
  std::optional<object::Name> alternate_layout;
};

struct NamedGrid {
  std::uint32_t uid = 0;
  std::string name;
  bool builtin = false;
  /// None when the object has no grid record.
  std::optional<GridData> grid{};
};

/// Page indexes ordered by their transforms' horizontal translation, by the total order of
/// doubles (NaN included), equal ones in file order.
[[nodiscard]] std::vector<std::size_t> left_to_right(const Spread& s);

}  // namespace vt::indd::model::spread
