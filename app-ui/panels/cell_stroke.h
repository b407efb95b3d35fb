#pragma once
// The cell stroke editor: a 64-point proxy of the six edges of the selected cell range (outer
// top, bottom, left, right, and the lines between its rows and between its columns) on which the
// user picks the edges, and a grid of stroke fields showing the chosen edges' common stroke. The
// blocks are free functions over the toolkit context so the Stroke panel and the Cell Options
// dialog draw the same proxy and fields under their own memory salts; only `panel` sends a
// command. Nothing is kept between frames but the proxy's click memory and the Stroke panel's
// edge choice, both in the toolkit's temporary memory.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "doc/paint.h"
#include "ui/painter.h"
#include "ui/toolkit.h"

namespace vt::app_ui {
class AppCore;
}

namespace vt::app_ui::panels::cell_stroke {

/// Six flags in the order of `k_edge_names`; 0 to 3 are the outer sides, 4 and 5 the inner lines.
using Edges = std::array<bool, 6>;
inline constexpr std::array<std::string_view, 6> k_edge_names{"top",   "bottom",          "left",
                                                              "right", "innerHorizontal", "innerVertical"};
inline constexpr std::size_t k_first_inner = 4;
inline constexpr Edges k_all_edges{true, true, true, true, true, true};

inline constexpr float k_proxy_side = 64.0f;
inline constexpr float k_proxy_inset = 8.0f;
/// A click farther than this from every line hits none.
inline constexpr float k_hit_distance = 7.0f;
inline constexpr float k_off_width = 1.0f;
inline constexpr float k_on_width = 2.5f;
inline constexpr float k_hot_width = 3.0f;
inline constexpr ui::Premul k_inner_fill{0xf2, 0xf2, 0xf2, 0xff};
inline constexpr ui::Premul k_off_line{0x9a, 0x9a, 0x9a, 0xff};
/// Where the Stroke panel keeps its edge choice, for as long as the program runs.
inline constexpr std::string_view k_panel_edges_key = "cell_stroke_edges";

/// The JSON names of the set flags, in index order.
[[nodiscard]] base::json::Value edges_param(const Edges& edges);
/// Flag i set when the array holds the exact name i; anything but an array sets all six.
[[nodiscard]] Edges edges_from(const base::json::Value& value);

// [SECTION] The proxy
struct Segment {
  ui::Vec2 a, b;
};
using Segments = std::array<Segment, 6>;
/// The six lines of a proxy occupying `area`: its inner square (the area less 8 on every side),
/// the square's sides and its two centre lines.
[[nodiscard]] Segments segments(ui::Rect area) noexcept;
/// The line within 7 points of `p` nearest to it, ties to the lower index; none when none is.
[[nodiscard]] std::optional<std::size_t> line_at(const Segments& lines, ui::Vec2 p) noexcept;

/// What the proxy remembers of a click sequence, under its identity and salt.
struct ProxyMemory {
  /// The edge set before the first click of the sequence.
  std::optional<Edges> start;
  /// Whether a click was seen, and the edge it hit.
  bool clicked_before = false;
  std::optional<std::size_t> last;
};
/// One primary click with the toolkit's click count (1, 2, 3…) on edge `hot` (or on none): the
/// edges and memory as the click leaves them; true when the edges changed.
bool proxy_click(Edges& edges, ProxyMemory& memory, int count, std::optional<std::size_t> hot);

/// Draws the proxy at the layout's cursor and applies this frame's click to `edges`: true when
/// they changed. `salt` keeps proxies of different panels and dialogs apart.
bool edge_proxy(ui::Context& ctx, std::string_view salt, Edges& edges, std::string_view language);

// [SECTION] Stroke values
/// The stroke a key gives: each of the eleven built-in keys its own kind ("dashed" with no
/// pattern), any other text solid.
[[nodiscard]] doc::StrokeType builtin(std::string_view key);
struct TypeChoice {
  std::string_view key;
  std::string_view label;
};
/// The eleven built-in types in list order, labels in English.
[[nodiscard]] const std::array<TypeChoice, 11>& type_choices() noexcept;
/// The text shown for a stroke type value (a key, {"kind": key} or {"kind": "style", "name"}): a
/// style's own name, a built-in's translated label, else empty.
[[nodiscard]] std::string type_label(std::string_view language, const base::json::Value& type);

/// The common stroke of the chosen edges of the selection's cells ("table.getCellStroke"), null
/// with no edge chosen or when the query fails.
[[nodiscard]] base::json::Value current(AppCore& app, const Edges& edges);

/// One field's edit: a "stroke" member of "table.setCell" and its value.
struct StrokeChange {
  std::string key;
  base::json::Value value;
  friend bool operator==(const StrokeChange&, const StrokeChange&) = default;
};
inline constexpr double k_max_weight = 1000.0;
/// The weight field's presets, in points.
inline constexpr std::array<double, 19> k_weight_presets{0, 0.25, 0.5, 0.75, 1, 2, 3, 4, 5, 6,
                                                         7, 8,    9,   10,   20, 30, 40, 50, 100};
/// The tint fields show a fraction in percent, rounded.
[[nodiscard]] std::optional<double> tint_shown(const base::json::Value& stroke, std::string_view key);
/// Weight, type, colour, tint, gap colour, gap tint of `stroke` in a two-column grid; the frame's
/// edit, the later field winning.
std::optional<StrokeChange> stroke_fields(AppCore& app, ui::Context& ctx, std::string_view salt,
                                          const base::json::Value& stroke);

/// The parameters of "table.setCell" for an edit of the chosen edges.
[[nodiscard]] base::json::Value set_cell_params(const StrokeChange& change, const Edges& edges);

// [SECTION] The Stroke panel's editor
/// A cell range is selected, or the text selection lies in a table cell (never in a footnote).
[[nodiscard]] bool in_cells(const AppCore& app);
/// The proxy, then the fields (disabled with no edge chosen); a field's edit runs "table.setCell",
/// a failure reading "Stroke: …" on the status line.
void panel(AppCore& app, ui::Context& ctx);

}  // namespace vt::app_ui::panels::cell_stroke
