/*
 * Edits the stroke on chosen edges of the selected table cells. `panel` keeps the chosen edges in
 * the toolkit's memory, lets `edge_proxy` change them, asks the engine for their stroke through
 * `current` and passes it to `stroke_fields`, which returns at most one change a frame.
 * `set_cell_params` joins that change with the edges for "table.setCell"; the stroke itself is not
 * kept here but read back in the next frame. `Edges`, `k_edge_names` and `segments` share one
 * index order, with the outer edges before the inner ones, and the click rules depend on it.
 */
#include "app-ui/panels/cell_stroke.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/panels/named_field.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/selection.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::cell_stroke {
namespace {

using Json = base::json::Value;

// The order is the one the list shows. The key is what travels to and from the engine, and the
// label is translated only when drawn. A new key needs a branch in `builtin` as well, which
// otherwise turns it into a solid stroke.
constexpr std::array<TypeChoice, 11> k_types{{{"solid", TR_NOOP("Solid")},
                                              {"dashed", TR_NOOP("Dashed")},
                                              {"dotted", TR_NOOP("Dotted")},
                                              {"thickThin", TR_NOOP("Thick - Thin")},
                                              {"thinThick", TR_NOOP("Thin - Thick")},
                                              {"thinThin", TR_NOOP("Thin - Thin")},
                                              {"thickThick", TR_NOOP("Thick - Thick")},
                                              {"thinThickThin", TR_NOOP("Thin - Thick - Thin")},
                                              {"thickThinThick", TR_NOOP("Thick - Thin - Thick")},
                                              {"wavy", TR_NOOP("Wavy")},
                                              {"hashed", TR_NOOP("Straight Hash")}}};

// Projects the point onto the line and clamps to its ends, so beyond an end the distance is to
// that end point. For a segment from (0,0) to (10,0) and the point (13,4), t is 1.3, clamped to 1,
// and the distance is 5. A segment of no length would divide by zero, so t is 0 there.
float distance_to(const Segment& s, ui::Vec2 p) noexcept {
  const float dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0.0f ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float ex = p.x - (s.a.x + t * dx), ey = p.y - (s.a.y + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// The pointer leads into `object` and is valid only while that lives unchanged. A value that is no
// object, such as the null from `current`, has no members, which lets the readers below take it
// without a check.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<double> number_of(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<std::string> string_of(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// The separator keeps different pairs from giving the same id: "a" with "bc" and "ab" with "c"
// would otherwise both be "abc".
std::string joined(std::string_view salt, std::string_view key) { return fmt::format("{}\x1f{}", salt, key); }

}  // namespace

// With no edge chosen the result is an empty array, which `edges_from` reads back as no edges; a
// value that is no array means all of them.
Json edges_param(const Edges& edges) {
  Json out = Json::array();
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (edges[i]) out.push_back(std::string(k_edge_names[i]));
  return out;
}

// Unknown names and entries that are not strings are skipped, and a repeated name has no further
// effect.
Edges edges_from(const Json& value) {
  if (!value.is_array()) return k_all_edges;
  Edges out{};
  for (const Json& v : value) {
    if (!v.is_string()) continue;
    const std::string& name = v.get_ref<const std::string&>();
    for (std::size_t i = 0; i < k_edge_names.size(); ++i)
      if (name == k_edge_names[i]) out[i] = true;
  }
  return out;
}

// In order: top, bottom, left, right, the horizontal middle and the vertical middle. `edge_proxy`
// also relies on the first line starting at one corner of the frame and the second ending at the
// opposite one.
Segments segments(ui::Rect area) noexcept {
  const float x0 = area.min.x + k_proxy_inset, y0 = area.min.y + k_proxy_inset;
  const float x1 = area.max.x - k_proxy_inset, y1 = area.max.y - k_proxy_inset;
  const float xm = (x0 + x1) / 2.0f, ym = (y0 + y1) / 2.0f;
  return {{{{x0, y0}, {x1, y0}},
           {{x0, y1}, {x1, y1}},
           {{x0, y0}, {x0, y1}},
           {{x1, y0}, {x1, y1}},
           {{x0, ym}, {x1, ym}},
           {{xm, y0}, {xm, y1}}}};
}

// Finds the nearest line within the hit distance, or none. On a tie the lower index stays, because
// an equal distance does not replace it: at the upper left corner the top line wins over the left
// one.
std::optional<std::size_t> line_at(const Segments& lines, ui::Vec2 p) noexcept {
  std::optional<std::size_t> best;
  float nearest = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float d = distance_to(lines[i], p);
    if (d > k_hit_distance || d >= nearest) continue;
    nearest = d;
    best = i;
  }
  return best;
}

// `count` is the number of clicks in quick succession and `hot` the line under the pointer. Each
// click of a series acts at once, so a triple click has to judge the edges as they were before the
// series. Starting with all on, three clicks on the top line first turn it off, then select the
// outer lines only, and then clear everything, because `start` still says all were on.
bool proxy_click(Edges& edges, ProxyMemory& memory, int count, std::optional<std::size_t> hot) {
  // a, b.
  if (count != 2 && count != 3) memory.start = edges;
  // Falls back to the present edges when a double or triple click arrives with no remembered
  // start.
  const Edges start = memory.start.value_or(edges);
  bool changed = false;
  if (count == 3) {
    // c.
    const bool all = std::ranges::all_of(start, [](bool on) { return on; });
    edges.fill(!all);
    changed = true;
  } else if (hot && *hot < edges.size()) {
    // d.
    if (count == 2 && memory.clicked_before && memory.last == hot) {
      // Selects the whole group the line belongs to and clears the other: a double click on the
      // left line turns the outer lines on and the inner ones off. If the previous click hit
      // another line or none, the second click is a plain toggle instead.
      const bool outer = *hot < k_first_inner;
      for (std::size_t i = 0; i < edges.size(); ++i) edges[i] = (i < k_first_inner) == outer;
    } else {
      edges[*hot] = !edges[*hot];
    }
    changed = true;
  }
  // f.
  memory.clicked_before = true;
  // Recorded for a miss as well, so a miss followed by a quick hit does not count as a double
  // click on that line.
  memory.last = hot;
  return changed;
}

// Draws the clickable picture of a cell block and returns true when a click changed `edges`;
// keeping the new edges is up to the caller.
bool edge_proxy(ui::Context& ctx, std::string_view salt, Edges& edges, std::string_view language) {
  if (!ui::in_pass(ctx)) return false;
  // 1.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Rect area{{at.x, at.y}, {at.x + k_proxy_side, at.y + k_proxy_side}};
  // Reserves the square in the layout; the clicks are then taken on the same rectangle.
  ImGui::Dummy({k_proxy_side, k_proxy_side});
  const std::string identity = joined(salt, "cell_edges");
  const ui::WidgetId id = ImGui::GetID(identity.c_str());
  const ui::Response r = ui::interact(ctx, id, area, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button,
                            .label = std::string(i18n::tr(language, TR_NOOP("Cell edges")))});
  if (r.hovered)
    rtl::tooltip(ctx, i18n::tr(language, TR_NOOP("Click a line to include or exclude it. "
                                                 "Double-click selects all outer or all inner "
                                                 "lines; triple-click selects or clears all.")));
  // 2, 3.
  const Segments lines = segments(area);
  std::optional<std::size_t> hot;
  if (r.hovered || r.dragged || r.clicked) {
    const ImVec2 p = ImGui::GetIO().MousePos;
    hot = line_at(lines, {p.x, p.y});
  }
  // 4.
  bool changed = false;
  if (r.clicked) {
    // Taken by reference, so what `proxy_click` notes for the next click stays in the toolkit's
    // memory. ImGui keeps the last click count after the frame of the press, so it can still be
    // read when a click is reported at release.
    ProxyMemory& memory = ctx.memory().temporary_or(ui::MemoryId::of(identity).with(id), ProxyMemory{});
    changed = proxy_click(edges, memory, ImGui::GetIO().MouseClickedLastCount[0], hot);
  }
  // 5.
  const theme::Tokens t = theme::Tokens::get(ctx);
  // Painted after the click is handled, so the new edges show in the same frame.
  properties::paint_here(ctx, [&](ui::Painter& p) {
    p.fill_rect(area, t.field_bg);
    p.fill_rect({{lines[0].a.x, lines[0].a.y}, {lines[1].b.x, lines[1].b.y}}, k_inner_fill);
    p.stroke_rect(area, 1.0f, t.control_border, ui::StrokeAlign::inside);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Being under the pointer decides the width before being chosen does; the colour still tells
      // whether the line is chosen.
      const float width = hot == i ? k_hot_width : edges[i] ? k_on_width : k_off_width;
      p.line(lines[i].a, lines[i].b, width, edges[i] ? t.accent : k_off_line);
    }
  });
  return changed;
}

// "solid" has no branch of its own: it takes the last line, as does any key not listed.
doc::StrokeType builtin(std::string_view key) {
  using ST = doc::StrokeType;
  if (key == "dashed") return {ST::Dashed{}};
  if (key == "dotted") return {ST::Dotted{}};
  if (key == "thickThin") return {ST::ThickThin{}};
  if (key == "thinThick") return {ST::ThinThick{}};
  if (key == "thinThin") return {ST::ThinThin{}};
  if (key == "thickThick") return {ST::ThickThick{}};
  if (key == "thinThickThin") return {ST::ThinThickThin{}};
  if (key == "thickThinThick") return {ST::ThickThinThick{}};
  if (key == "wavy") return {ST::Wavy{}};
  if (key == "hashed") return {ST::Hashed{}};
  return {ST::Solid{}};
}

const std::array<TypeChoice, 11>& type_choices() noexcept { return k_types; }

// A named style shows its own name untranslated, so {"kind": "style", "name": "Rope"} gives
// "Rope", while "dashed" gives the translated "Dashed". An unknown key gives an empty text.
std::string type_label(std::string_view language, const Json& type) {
  // The engine answers {"kind": key}; the commands also take the bare key.
  std::optional<std::string> key = type.is_string() ? std::optional(type.get<std::string>()) : string_of(type, "kind");
  if (!key) return {};
  if (*key == "style") return string_of(type, "name").value_or("");
  for (const TypeChoice& c : k_types)
    if (c.key == *key) return std::string(i18n::tr(language, c.label));
  return {};
}

// Null both when no edge is chosen, where the engine is not asked, and when the query fails. The
// fields then find no values to show.
Json current(AppCore& app, const Edges& edges) {
  if (std::ranges::none_of(edges, [](bool on) { return on; })) return nullptr;
  engine::CmdResult r = app.session.execute("table.getCellStroke", Json{{"edges", edges_param(edges)}});
  return r ? std::move(*r) : Json();
}

// The engine's fraction becomes a whole percentage: 0.35 shows as 35 and 0.333 as 33. The rounding
// touches only what is shown; the stored tint changes when the user edits the field.
std::optional<double> tint_shown(const Json& stroke, std::string_view key) {
  const std::optional<double> v = number_of(stroke, key);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::round(*v * 100.0);
}

std::optional<StrokeChange> stroke_fields(AppCore& app, ui::Context& ctx, std::string_view salt,
                                          const Json& stroke) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  std::optional<StrokeChange> change;
  const std::string& language = app.state.language;
  const std::string table_id = joined(salt, "cell_stroke");
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {4.0f, 3.0f});
  // `EndTable` may be called only when `BeginTable` returned true, but the style variable was
  // pushed before it, so this early return has to pop it as well.
  if (!ImGui::BeginTable(table_id.c_str(), 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::PopStyleVar();
    return std::nullopt;
  }
  const auto row = [&](std::string_view caption) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    (void)widgets::caption(ctx, app.tr(caption));
    ImGui::TableNextColumn();
  };
  // 1.
  row(TR_NOOP("Weight:"));
  std::vector<double> presets(k_weight_presets.begin(), k_weight_presets.end());
  const std::string weight_name = app.tr(TR_NOOP("Weight"));
  if (const auto w = named_field(ctx,
                           widgets::NumField::number(fmt::format("{}_weight", salt), number_of(stroke, "weight"), " pt", 3)
                               .width(86.0f)
                               .spinner()
                               .presets(std::move(presets))
                               .range(0.0, k_max_weight)
                               .name(weight_name),
                           weight_name, 86.0f))
    change = StrokeChange{"weight", *w};
  // 2.
  row(TR_NOOP("Type:"));
  const Json* type = member(stroke, "type");
  const std::string shown = type ? type_label(language, *type) : std::string();
  // The names are copied, so the list does not refer to the document while the widgets run.
  std::vector<std::string> styles;
  if (const engine::DocState* state = std::as_const(app.session).active())
    for (const auto& s : state->doc->stroke_styles) styles.push_back(s.name);
  // Filled from inside the popup and turned into a change after it. A built-in type is sent as its
  // bare key, a document style as an object with kind and name, since its name could equal a
  // built-in key.
  std::optional<Json> picked;
  const auto combo = rtl::with_face(ui::combo::ComboBox::from_id_salt(joined(salt, "type")), ctx, shown,
                                    i18n::is_rtl(app.state.language))
                         .width(140.0f)
                         .show_ui(ctx, [&] {
                           // Counts on through both loops, so every line has its own number: the
                           // built-in types take 0 to 10 and the first document style 11.
                           std::size_t i = 0;
                           for (const TypeChoice& c : k_types) {
                             const std::string label(i18n::tr(language, c.label));
                             if (font_menu::list_line(ctx, i++, label, label == shown))
                               picked = Json(std::string(c.key));
                           }
                           if (styles.empty()) return;
                           ImGui::Separator();
                           for (const std::string& name : styles)
                             if (font_menu::list_line(ctx, i++, name, name == shown))
                               picked = Json{{"kind", "style"}, {"name", name}};
                         });
  widgets::name_combo(ctx, combo.response, app.tr(TR_NOOP("Type")));
  ui::rects::record(ctx, combo.response.id, combo.response.rect);
  if (picked) change = StrokeChange{"type", std::move(*picked)};
  // 3 to 6.
  const auto colour_rows = [&](std::string_view colour_caption, std::string_view colour_key,
                               std::string_view tint_caption, std::string_view tint_name, std::string_view tint_key) {
    row(colour_caption);
    const std::optional<std::string> colour = string_of(stroke, colour_key);
    std::string chosen;
    // Views the text held by `colour`, which therefore has to outlive the picker call.
    const std::optional<std::string_view> now = colour ? std::optional<std::string_view>(*colour) : std::nullopt;
    (void)swatch_picker(app, ctx, fmt::format("{}_{}", salt, colour_key), now, store_action(&chosen));
    if (!chosen.empty()) change = StrokeChange{std::string(colour_key), chosen};
    row(tint_caption);
    const std::string name = app.tr(tint_name);
    // The field works in percent and the engine in fractions: 35 typed here is returned as 0.35.
    if (const auto v = named_field(ctx,
                             widgets::NumField::number(fmt::format("{}_{}", salt, tint_key), tint_shown(stroke, tint_key),
                                                       "%", 0)
                                 .width(60.0f)
                                 .range(0.0, 100.0)
                                 .name(name),
                             name, 60.0f))
      change = StrokeChange{std::string(tint_key), *v / 100.0};
  };
  colour_rows(TR_NOOP("Color:"), "color", TR_NOOP("Tint:"), TR_NOOP("Tint"), "tint");
  colour_rows(TR_NOOP("Gap Color:"), "gapColor", TR_NOOP("Gap Tint:"), TR_NOOP("Gap Tint"), "gapTint");
  ImGui::EndTable();
  ImGui::PopStyleVar();
  return change;
}

// The edges sit inside the stroke object, beside the one changed property; the properties that are
// left out are not sent at all. A tint change gives {"stroke": {"tint": 0.35, "edges": [...]}}.
Json set_cell_params(const StrokeChange& change, const Edges& edges) {
  return Json{{"stroke", Json{{change.key, change.value}, {"edges", edges_param(edges)}}}};
}

// True for selected cells and for a text selection inside a table cell; false without an active
// document.
bool in_cells(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  if (!state) return false;
  const doc::Selection& sel = state->selection;
  if (sel.cells) return true;
  // A footnote's text is nested too, but its story has no cells to stroke.
  return sel.text && sel.text->cell && !sel.text->cell->footnote_id();
}

void panel(AppCore& app, ui::Context& ctx) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  const ui::MemoryId key = ui::MemoryId::of(k_panel_edges_key);
  // A copy, starting with every edge chosen; it is written back only when a click changed it.
  Edges shown = ctx.memory().temporary_or(key, k_all_edges);
  // 2.
  if (edge_proxy(ctx, "stroke_panel", shown, app.state.language)) ctx.memory().set_temporary(key, shown);
  // 3.
  ImGui::Dummy({0.0f, 6.0f});
  // Asked after the proxy, so a click on an edge already shows the stroke of the new choice in
  // this frame.
  const Json stroke = current(app, shown);
  // 4.
  const bool none = std::ranges::none_of(shown, [](bool on) { return on; });
  std::optional<StrokeChange> change;
  {
    // With no edge chosen the fields stay in place but take no input, so the panel keeps its
    // shape.
    const ui::scope::Disabled off(none);
    change = stroke_fields(app, ctx, "csp", stroke);
  }
  // 5.
  if (!change || none) return;
  // Reached only with at least one edge chosen, so the command does not go out with an empty edge
  // list.
  auto ran = app.run("table.setCell", set_cell_params(*change, shown));
  if (!ran) app.status(fmt::format("Stroke: {}", ran.error()));
}

}  // namespace vt::app_ui::panels::cell_stroke
