/*
 * Draws the docked Stroke panel in one of three modes, chosen anew in each pass: table cells, text
 * or objects. `stroke_panel` reads the current values and passes them to `text_mode` or
 * `object_mode`, which lay out a caption and a control per row; the cell mode is left to
 * `cell_stroke`. The code here keeps no state between frames: a control shows what was read, and
 * an edit goes out as a command, `type.char` for text and `object.stroke` for objects. Arrowhead
 * previews run from `arrow_outlines`, which asks the document's arrow geometry for the shapes, to
 * `paint_arrow`.
 */
#include "app-ui/panels/properties/object_panels/stroke.h"

#include <imgui.h>

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/cell_stroke.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/object_panels/rows.h"
#include "app-ui/chrome/controls/pickers.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/enum_names.h"
#include "base/translatable.h"
#include "doc/arrow.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object_panels {
namespace {

using Json = base::json::Value;

// The second text of each entry is compared with the stored value's `base::name_of` and is also
// what the command receives, so it has to match that name exactly; otherwise no label in the row
// shows as selected. The first is merely displayed, after translation.
constexpr StrokeChoice k_caps[] = {
    {TR_NOOP("Butt"), "butt"}, {TR_NOOP("Round"), "round"}, {TR_NOOP("Projecting"), "projecting"}};
constexpr StrokeChoice k_joins[] = {{TR_NOOP("Miter"), "miter"}, {TR_NOOP("Round"), "round"}, {TR_NOOP("Bevel"), "bevel"}};
constexpr StrokeChoice k_aligns[] = {
    {TR_NOOP("Center"), "center"}, {TR_NOOP("Inside"), "inside"}, {TR_NOOP("Outside"), "outside"}};
constexpr std::string_view k_type_kinds[] = {"solid",     "dashed",     "dotted",        "thickThin",
                                             "thinThick", "thinThin",   "thickThick",    "thinThickThin",
                                             "thickThinThick", "wavy",  "hashed"};
constexpr doc::Arrowhead k_arrow_menu[] = {
    doc::Arrowhead::none,         doc::Arrowhead::simple,       doc::Arrowhead::simple_wide,
    doc::Arrowhead::triangle,     doc::Arrowhead::triangle_wide, doc::Arrowhead::barbed,
    doc::Arrowhead::curved,       doc::Arrowhead::circle,       doc::Arrowhead::circle_solid,
    doc::Arrowhead::square,       doc::Arrowhead::square_solid, doc::Arrowhead::bar};
// The labels the stored names show, for the template.
[[maybe_unused]] constexpr std::string_view k_stored_labels[] = {
    TR_NOOP("None"),   TR_NOOP("Simple - Wide"), TR_NOOP("Simple"),      TR_NOOP("Triangle"),
    TR_NOOP("Triangle - Wide"), TR_NOOP("Barbed"), TR_NOOP("Curved"),    TR_NOOP("Circle"),
    TR_NOOP("Circle - Solid"), TR_NOOP("Square"),  TR_NOOP("Square - Solid"), TR_NOOP("Bar"),
    TR_NOOP("Solid"),  TR_NOOP("Dashed"),        TR_NOOP("Dotted"),      TR_NOOP("Thick - Thin"),
    TR_NOOP("Thin - Thick"), TR_NOOP("Thin - Thin"), TR_NOOP("Thick - Thick"), TR_NOOP("Thin - Thick - Thin"),
    TR_NOOP("Thick - Thin - Thick"), TR_NOOP("Wavy"), TR_NOOP("Straight Hash"), TR_NOOP("Stripes"),
    TR_NOOP("Custom")};

constexpr float k_caption_w = 78.0f;
constexpr float k_column_gap = 8.0f;
constexpr float k_row_gap = 6.0f;
constexpr float k_field_w = 60.0f;
constexpr float k_combo_w = 140.0f;
/// Tall enough for the twelve arrowhead rows and the eleven kinds, so no row hides behind a scroll.
constexpr float k_menu_h = 12.0f * (k_arrow_preview_h + 8.0f + k_row_gap) + 16.0f;

/// A grid row: its caption in the first column and the layout placed at the second.
void row(ui::Context& ctx, const std::string& caption) {
  caption_cell(ctx, caption, k_caption_w);
  // The offset counts from the window's left edge, 78 + 8 = 86, and not from the end of the
  // caption, so the controls line up whatever the caption's length.
  ImGui::SameLine(k_caption_w + k_column_gap);
}

/// Three selectable labels in a row, the current one selected: the name of the one clicked.
std::optional<std::string_view> choices(AppCore& app, ui::Context& ctx, std::string_view id,
                                        std::span<const StrokeChoice> list, std::string_view current) {
  // `choice` tells its labels apart by index alone, and Cap and Join both have an entry 1; the
  // row's own scope keeps those two from sharing an ImGui ID.
  const ui::scope::Id scope{std::string(id).c_str()};
  std::optional<std::string_view> clicked;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k > 0) ImGui::SameLine();
    if (choice(ctx, int(k), app.tr(list[k].label), list[k].name == current)) clicked = list[k].name;
  }
  return clicked;
}

void send_stroke(AppCore& app, std::string_view key, Json value) {
  (void)app.run("object.stroke", Json{{key, std::move(value)}});
}

/// The Type combo: the eleven kinds, then the document's stroke styles below a separator.
std::optional<Json> type_combo(AppCore& app, ui::Context& ctx, const doc::Document& d,
                               const doc::StrokeType& type) {
  const std::string current = type_text(type);
  // A style's name is the user's own text and must not be translated: a style called Solid would
  // otherwise show up in another language on the closed combo.
  const bool style = std::holds_alternative<doc::StrokeType::Style>(type.kind);
  std::optional<Json> chosen;
  const auto combo = rtl::with_face(ui::combo::ComboBox::from_id_salt("stype"), ctx,
                                    style ? current : app.tr(current), i18n::is_rtl(app.state.language))
                         .width(k_combo_w)
                         .height(k_menu_h + 22.0f * float(d.stroke_styles.size()))
                         .show_ui(ctx, [&] {
                           for (std::size_t i = 0; i < std::size(k_type_kinds); ++i) {
                             const Json param = object::stroke_type_param(k_type_kinds[i]);
                             // The label comes from reading the very parameter the command would
                             // get, so the menu and the closed combo, which uses `label()` too,
                             // agree in wording and the comparison with `current` works. If the
                             // parameter does not read, the label is empty but the row is still
                             // drawn.
                             doc::StrokeType t;
                             const std::string label =
                                 read_json(param, t) ? std::string(t.label()) : std::string();
                             if (choice(ctx, int(i), app.tr(label), label == current, k_combo_w))
                               chosen = param;
                           }
                           if (d.stroke_styles.empty()) return;
                           ImGui::Separator();
                           for (std::size_t i = 0; i < d.stroke_styles.size(); ++i) {
                             const std::string& name = d.stroke_styles[i].name;
                             // The indexes run on after the kinds, so the first style gets 11 and
                             // the second 12. Starting at 0 again would give a style the ImGui ID
                             // of a kind.
                             if (choice(ctx, int(std::size(k_type_kinds) + i), name, name == current, k_combo_w))
                               chosen = Json{{"kind", "style"}, {"name", name}};
                           }
                         });
  widgets::name_combo(ctx, combo.response, app.tr("Type"));
  ui::rects::record(ctx, combo.response.id, combo.response.rect);
  return chosen;
}

/// An arrowhead combo: twelve rows of a preview and the label.
std::optional<doc::Arrowhead> arrow_combo(AppCore& app, ui::Context& ctx, std::string_view id,
                                          std::string_view name, doc::Arrowhead current, bool start) {
  const ui::Premul ink = theme::Tokens::get(ctx).text_strong;
  std::optional<doc::Arrowhead> chosen;
  const auto combo = rtl::with_face(ui::combo::ComboBox::from_id_salt(std::string(id)), ctx,
                                    app.tr(doc::label(current)), i18n::is_rtl(app.state.language))
                         .width(k_combo_w)
                         .height(k_menu_h)
                         .show_ui(ctx, [&] {
                           for (std::size_t i = 0; i < std::size(k_arrow_menu); ++i) {
                             const doc::Arrowhead head = k_arrow_menu[i];
                             const ImVec2 at = ImGui::GetCursorScreenPos();
                             // The preview's name joins the combo's id and the head, since both
                             // combos offer the same heads and would otherwise list equal names.
                             control::add_shown_field(
                                 ctx, fmt::format("{}:{}", id, base::name_of(head)),
                                 {{at.x, at.y}, {at.x + k_arrow_preview_w, at.y + k_arrow_preview_h}});
                             arrow_preview(ctx, head, start, ink);
                             ImGui::SameLine();
                             if (choice(ctx, int(i), app.tr(doc::label(head)), head == current))
                               chosen = head;
                           }
                         });
  widgets::name_combo(ctx, combo.response, app.tr(name));
  ui::rects::record(ctx, combo.response.id, combo.response.rect);
  control::add_shown_field(ctx, id, combo.response.rect);
  return chosen;
}

// Shows the stroke of the selected text from its character attributes. Each control sends its own
// command as soon as it reports a change, so unlike `object_mode` nothing is collected first.
void text_mode(AppCore& app, ui::Context& ctx, const Json& attrs) {
  const Json chars = shown_chars(attrs);
  const auto stroke = chars.find("stroke");
  const std::string swatch = stroke != chars.end() && stroke->is_string() ? stroke->get<std::string>() : "[None]";
  const auto weight = chars.find("strokeWeight");
  const std::optional<double> shown =
      weight != chars.end() && weight->is_number() ? std::optional(weight->get<double>()) : std::nullopt;
  const auto behind = chars.find("strokeBehindFill");
  // Not const because the checkbox changes it in place; the command below then sends the new
  // state. A missing attribute counts as unticked.
  bool behind_fill = behind != chars.end() && behind->is_boolean() && behind->get<bool>();
  const ui::scope::Id scope{"text_stroke_panel"};
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{k_column_gap, k_row_gap});
  row(ctx, app.tr("Weight:"));
  if (const auto v = field(ctx, widgets::NumField::number("tsw_panel", shown, " pt", 3).width(k_field_w), k_field_w))
    (void)app.run("type.char", Json{{"attrs", {{"strokeWeight", *v}}}});
  row(ctx, app.tr("Color:"));
  (void)swatch_picker(app, ctx, "tspick", swatch, text_stroke_action());
  const ui::Response box = widgets::checkbox(ctx, app.tr("Stroke Behind Fill"), behind_fill);
  ui::rects::record(ctx, box.id, box.rect);
  if (box.changed) (void)app.run("type.char", Json{{"attrs", {{"strokeBehindFill", behind_fill}}}});
}

// Draws the grid for `s`, the first selected item's stroke. Weight and stroke colour come from
// `info`, the other rows from `s`, and the document supplies the stroke styles for the Type menu.
void object_mode(AppCore& app, ui::Context& ctx, const SelInfo& info, const doc::Document& d,
                 const doc::Stroke& s) {
  const ui::scope::Id scope{"stroke_panel"};
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{k_column_gap, k_row_gap});
  // Collected while the rows draw; a row's edit is sent once the grid is drawn.
  std::optional<std::pair<std::string_view, Json>> edit;
  row(ctx, app.tr("Weight:"));
  if (const auto v =
          field(ctx, widgets::NumField::number("sw", info.stroke_weight, " pt", 3).width(k_field_w), k_field_w))
    edit.emplace("weight", *v);
  row(ctx, app.tr("Cap:"));
  // `emplace` replaces an edit already held, so when two rows report in one pass the lower one
  // wins: a weight followed by a cap sends the cap.
  if (const auto c = choices(app, ctx, "cap", k_caps, base::name_of(s.cap))) edit.emplace("cap", *c);
  row(ctx, app.tr("Join:"));
  if (const auto j = choices(app, ctx, "join", k_joins, base::name_of(s.join))) edit.emplace("join", *j);
  row(ctx, app.tr("Miter Limit:"));
  if (const auto v = field(ctx, widgets::NumField::number("smiter", s.miter_limit, " x", 0).width(k_field_w), k_field_w))
    edit.emplace("miterLimit", *v);
  row(ctx, app.tr("Align Stroke:"));
  if (const auto a = choices(app, ctx, "align", k_aligns, base::name_of(s.align))) edit.emplace("align", *a);
  row(ctx, app.tr("Type:"));
  if (auto t = type_combo(app, ctx, d, s.kind)) edit.emplace("type", std::move(*t));
  row(ctx, app.tr("Start/End:"));
  if (const auto h = arrow_combo(app, ctx, "start", "Start/End", s.start, true)) edit.emplace("start", base::name_of(*h));
  // The empty caption keeps the End combo in the second column, right below the Start combo.
  row(ctx, std::string());
  if (const auto h = arrow_combo(app, ctx, "end", "End", s.end, false)) edit.emplace("end", base::name_of(*h));
  row(ctx, app.tr("Gap Color:"));
  (void)swatch_picker(app, ctx, "sgap", s.gap_swatch, gap_action());
  row(ctx, app.tr("Color:"));
  (void)swatch_picker(app, ctx, "spick", info.stroke_swatch, stroke_action());
  if (edit) send_stroke(app, edit->first, std::move(edit->second));
}

/// The flattened subpaths of `path` as float points, each with whether it closes.
std::vector<std::pair<std::vector<ui::Vec2>, bool>> flattened(const geom::BezPath& path) {
  std::vector<std::pair<std::vector<ui::Vec2>, bool>> out;
  // Each move starts a subpath, and closing sets its flag without adding a point: move (0,0),
  // lines to (4,0) and (4,3), then close give three points and true.
  geom::flatten(path, k_arrow_flatness, [&](const geom::PathEl& el) {
    const auto at = [&](const geom::Point& p) { return ui::Vec2{float(p.x), float(p.y)}; };
    switch (el.kind) {
      case geom::PathElKind::move_to: out.push_back({{at(el.p[0])}, false}); break;
      case geom::PathElKind::close_path:
        if (!out.empty()) out.back().second = true;
        break;
      default:
        // A line with no move before it opens a subpath of its own, as `back()` on an empty vector
        // is undefined. Reading `p[0]` as the end point relies on flattening having left no
        // curves.
        if (out.empty()) out.push_back({{}, false});
        out.back().first.push_back(at(el.p[0]));
    }
  });
  return out;
}

}  // namespace

StrokeMode stroke_mode(AppCore& app) {
  // The order of the tests is the precedence: cells win over text. Text needs both conditions, so
  // with text as the colour target but no attributes to show, the panel falls back to objects.
  if (cell_stroke::in_cells(app)) return StrokeMode::cells;
  if (colors_affect_text(app) && text_attrs(app)) return StrokeMode::text;
  return StrokeMode::objects;
}

std::span<const StrokeChoice> cap_choices() noexcept { return k_caps; }
std::span<const StrokeChoice> join_choices() noexcept { return k_joins; }
std::span<const StrokeChoice> align_choices() noexcept { return k_aligns; }
std::span<const std::string_view> type_menu_kinds() noexcept { return k_type_kinds; }
std::span<const doc::Arrowhead> arrowhead_menu() noexcept { return k_arrow_menu; }

std::string type_text(const doc::StrokeType& type) {
  if (const auto* style = std::get_if<doc::StrokeType::Style>(&type.kind)) return style->name;
  return std::string(type.label());
}

std::vector<PreviewOutline> arrow_outlines(ui::Rect r, doc::Arrowhead head, bool start) {
  const double y = (double(r.min.y) + double(r.max.y)) / 2.0;
  // The line runs from the inner end to the tip, 6 units in from the sides. With x from 10 to 70,
  // a start head has inner 64 and outer 16, an end head inner 16 and outer 64.
  const geom::Point inner{start ? double(r.max.x) - 6.0 : double(r.min.x) + 6.0, y};
  const geom::Point outer{start ? double(r.min.x) + 6.0 : double(r.max.x) - 6.0, y};
  geom::BezPath line;
  line.move_to(inner);
  line.line_to(outer);
  doc::Stroke stroke;
  stroke.weight = k_arrow_preview_weight;
  // The head always goes on the line's end; for a start arrow the line itself runs right to left,
  // which turns the head round.
  stroke.end = head;
  const std::optional<doc::arrow::ArrowedPath> arrowed = doc::arrow::apply(line, stroke, false);
  std::vector<PreviewOutline> out;
  // The shaft is drawn open and stroked whatever `closed` says. With no arrowed result it is the
  // plain line, and the preview ends there.
  for (auto& [points, closed] : flattened(arrowed ? arrowed->path : line))
    out.push_back({std::move(points), false, float(k_arrow_preview_weight), false});
  if (!arrowed) return out;
  for (const doc::arrow::ArrowShape& shape : arrowed->shapes)
    for (auto& [points, closed] : flattened(shape.path)) {
      // A closed outline's last point may repeat its first.
      if (points.size() > 1 && points.back() == points.front()) points.pop_back();
      out.push_back({std::move(points), !shape.stroked, shape.stroked ? float(shape.width) : 0.0f, closed});
    }
  return out;
}

void paint_arrow(ui::Painter& painter, ui::Rect r, doc::Arrowhead head, bool start, ui::Premul colour) {
  if (colour.a == 0) return;
  for (const PreviewOutline& o : arrow_outlines(r, head, start)) {
    if (o.filled)
      painter.fill_polygon(o.points, colour);
    else if (o.width > 0.0f)
      painter.polyline(o.points, o.width, colour, o.closed);
  }
}

void arrow_preview(ui::Context& ctx, doc::Arrowhead head, bool start, ui::Premul colour) {
  if (!ui::in_pass(ctx)) return;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // `Dummy` reserves the space in the layout and moves the cursor, which is why the position is
  // read first.
  ImGui::Dummy({k_arrow_preview_w, k_arrow_preview_h});
  const ui::Rect r{{at.x, at.y}, {at.x + k_arrow_preview_w, at.y + k_arrow_preview_h}};
  paint_here(ctx, [&](ui::Painter& p) { paint_arrow(p, r, head, start, colour); });
}

void stroke_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  switch (stroke_mode(app)) {
    case StrokeMode::cells: cell_stroke::panel(app, ctx); return;
    case StrokeMode::text:
      // `stroke_mode` reports only the mode, so the attributes are fetched again; if none come
      // back, nothing is drawn.
      if (const std::optional<Json> attrs = text_attrs(app)) text_mode(app, ctx, *attrs);
      return;
    case StrokeMode::objects: break;
  }
  const std::optional<SelInfo> info = sel_info(app);
  if (!info) {
    (void)widgets::caption(ctx, app.tr("Select an object."));
    return;
  }
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state || state->selection.items.empty()) return;
  // Held for the rest of the call, because `item` and the style names shown in the Type menu
  // belong to this document, and the controls may run commands while they draw.
  const base::Shared<doc::Document> held = state->doc;
  const doc::Item* item = held->item(state->selection.items.front());
  if (!item) return;
  // A copy, so the rows all show the stroke as it was read at the start of the grid.
  const doc::Stroke stroke = *item->stroke;
  object_mode(app, ctx, *info, *held, stroke);
}

}  // namespace vt::app_ui::panels::properties::object_panels
