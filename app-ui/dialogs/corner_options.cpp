// Corner Options: the shape and size of each corner of the selected objects, seeded from the first
// selected object, kept equal while linked, previewed live and sent as one "object.cornerOptions"
// that names only the corners the user changed, so each object keeps its others.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/dialog/numbers.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "geom/units.h"
#include "ui/access.h"
#include "ui/painter.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using geom::CornerShape;

// The position in this array is the corner's number everywhere in this dialog: clockwise from the
// top left, so 2 is the bottom right. Field keys, the seed, the icon and the "corners" list sent
// with the command all use the same order.
constexpr std::array<std::string_view, 4> k_corner_labels = {TR_NOOP("Top Left:"), TR_NOOP("Top Right:"),
                                                             TR_NOOP("Bottom Right:"), TR_NOOP("Bottom Left:")};
// `name` is the untranslated word kept in the dialog's fields and sent with the command; the text
// the user reads comes from `geom::label`.
struct ShapeName {
  CornerShape shape;
  std::string_view name;
};
/// In the popup's order.
constexpr std::array<ShapeName, 6> k_shapes = {{{CornerShape::none, "none"},
                                                {CornerShape::fancy, "fancy"},
                                                {CornerShape::bevel, "bevel"},
                                                {CornerShape::inset, "inset"},
                                                {CornerShape::inverse_rounded, "inverseRounded"},
                                                {CornerShape::rounded, "rounded"}}};
constexpr float k_size_width = 70.0f;
constexpr float k_shape_width = 46.0f;
constexpr float k_menu_width = 150.0f;
constexpr float k_icon_side = 16.0f;

// Shared by every Corner Options dialog; while it is null, `shape_face` draws a plain button.
CornerShapeFace g_face = nullptr;

// The field key of one corner: stem "size" and corner 2 give "size2".
std::string key(const char* stem, std::size_t corner) { return fmt::format("{}{}", stem, corner); }

// An unknown name gives no shape, and the callers differ on that: the button shows `none`, while
// `corner_options_params` refuses to build the command.
std::optional<CornerShape> shape_named(std::string_view name) {
  for (const ShapeName& s : k_shapes)
    if (s.name == name) return s.shape;
  return std::nullopt;
}

std::string_view name_of(CornerShape shape) {
  for (const ShapeName& s : k_shapes)
    if (s.shape == shape) return s.name;
  return "none";
}

// The stored form of the corners in "_seed" and "_corners"; `pairs_of` reads it back, so the two
// must change together.
Json pairs_json(const std::array<CornerPair, 4>& pairs) {
  Json out = Json::array();
  for (const CornerPair& p : pairs) out.push_back(Json::array({p.first, p.second}));
  return out;
}

/// Four pairs of strings, or none.
std::optional<std::array<CornerPair, 4>> pairs_of(const Json* v) {
  // A damaged record is refused as a whole. `link_corners` then compares against the present
  // values, and `corner_options_params` counts every corner as changed.
  if (!v || !v->is_array() || v->size() != 4) return std::nullopt;
  std::array<CornerPair, 4> out;
  for (std::size_t i = 0; i < 4; ++i) {
    const Json& e = (*v)[i];
    if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string()) return std::nullopt;
    out[i] = {e[0].get<std::string>(), e[1].get<std::string>()};
  }
  return out;
}

std::array<bool, 4> touched_of(const Dialog& d) {
  std::array<bool, 4> out{};
  const Json* v = d.field("_touched");
  if (!v || !v->is_array() || v->size() != 4) return out;
  for (std::size_t i = 0; i < 4; ++i) {
    // One entry that is not a boolean discards the flags already read as well, so the answer is
    // either the full record or four times false.
    if (!(*v)[i].is_boolean()) return {};
    out[i] = (*v)[i].get<bool>();
  }
  return out;
}

/// The face of the shape button: the Properties panel's where the program connected it, else the
/// shape's label on a plain button.
ui::Response shape_face(ui::Context& ctx, CornerShape shape, std::string_view label) {
  if (g_face) return g_face(ctx, shape, k_shape_width);
  ui::Response r;
  r.clicked = ImGui::Button(rtl::Shown(ctx, fmt::format("{}##face", label)).c_str(), {k_shape_width, 0.0f});
  r.id = ImGui::GetItemID();
  return r;
}

// Writes the picked shape into the field only. The `link_corners` call after the columns are drawn
// carries it to the other corners in the same frame.
void shape_button(AppCore& app, ui::Context& ctx, Dialog& d, std::size_t corner) {
  const std::string field = key("shape", corner);
  const CornerShape shape = shape_named(d.s(field)).value_or(CornerShape::none);
  const std::string shape_label = app.tr(geom::label(shape));
  // All four corners open a popup called "shapes"; the scope, named after the field, such as
  // "shape2", keeps their ids apart. The open and the begin must both stay inside it.
  const ui::scope::Id scoped{field.c_str()};
  const ui::Response face = shape_face(ctx, shape, shape_label);
  ui::access::publish(ctx, {.id = face.id,
                            .role = ui::access::Role::combo_box,
                            .label = fmt::format("{} {}", app.tr(k_corner_labels[corner]), shape_label)});
  if (face.clicked) ImGui::OpenPopup("shapes");
  // Applies to the next window begun, so it has to come right before the popup: at least 150 wide,
  // with the height left free.
  ImGui::SetNextWindowSizeConstraints({k_menu_width, 0.0f}, {FLT_MAX, FLT_MAX});
  if (ImGui::BeginPopup("shapes")) {
    for (const ShapeName& s : k_shapes)
      if (ImGui::Selectable(rtl::Shown(ctx, app.tr(geom::label(s.shape))).c_str(), s.shape == shape)) {
        d.fields[field] = std::string(s.name);
        ImGui::CloseCurrentPopup();
      }
    ImGui::EndPopup();
  }
}

void corner_row(AppCore& app, ui::Context& ctx, Dialog& d, std::size_t corner) {
  ImGui::BeginGroup();
  paint_corner_icon(ctx, corner, app.tr(k_corner_labels[corner]));
  ImGui::SameLine();
  (void)widgets::measure_field(ctx, d, key("size", corner), k_size_width);
  ImGui::SameLine();
  shape_button(app, ctx, d, corner);
  ImGui::EndGroup();
}

void corner_column(AppCore& app, ui::Context& ctx, Dialog& d, std::size_t upper, std::size_t lower) {
  ImGui::BeginGroup();
  corner_row(app, ctx, d, upper);
  // ImGui puts its item spacing before and after the dummy, so with a spacing of 4 the rows stand
  // 4 + 2 + 4 = 10 apart.
  ImGui::Dummy({0.0f, 6.0f - ImGui::GetStyle().ItemSpacing.y});
  corner_row(app, ctx, d, lower);
  ImGui::EndGroup();
}

// Ends the message with what the field holds: a text without quotes, another value as JSON, a
// missing field as nothing.
std::unexpected<std::string> bad_size(const Json* v) {
  const std::string text = !v ? std::string() : v->is_string() ? v->get<std::string>() : v->dump();
  return std::unexpected("Enter a valid corner size, e.g. 12 or 3 mm: " + text);
}

}  // namespace

// Takes effect the next time a shape button is drawn; null brings the plain button back.
void set_corner_shape_face(CornerShapeFace face) { g_face = face; }

std::array<CornerPair, 4> corner_fields(const Dialog& d) {
  std::array<CornerPair, 4> out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = {d.s(key("size", i)), d.s(key("shape", i))};
  return out;
}

// Called for each frame drawn and again on OK. The unit is refreshed on every call, while the
// "_seeded" mark lets the fields be filled only once, so that typing is not overwritten.
void seed_corner_options(const AppCore& app, Dialog& d) {
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const doc::Document& doc = *active->doc;
  d.unit = doc.settings.horizontal_units;
  if (d.field("_seeded")) return;
  geom::CornerOptions options;
  // Ids that no longer lead to an item are passed over. With no item found, the default
  // `CornerOptions` are shown.
  for (const doc::ItemId id : active->selection.items)
    if (const doc::Item* item = doc.item(id)) {
      options = *item->corners;
      break;
    }
  for (std::size_t i = 0; i < 4; ++i) {
    const geom::Corner& c = options.corners[i];
    // A field the dialog was opened with is kept; only the missing ones are taken from the object.
    if (!d.field(key("size", i))) d.fields[key("size", i)] = geom::format_measure(c.size, d.unit);
    if (!d.field(key("shape", i))) d.fields[key("shape", i)] = std::string(name_of(c.shape));
  }
  // Unless the opener chose, linking starts on exactly when all four corners agree in both size
  // and shape, so that the first edit does not level corners that differ.
  if (!d.field("link")) {
    const std::array<CornerPair, 4> now = corner_fields(d);
    d.fields["link"] = std::all_of(now.begin(), now.end(), [&](const CornerPair& p) { return p == now[0]; });
  }
  // The starting state that `corner_options_params` compares with; it must be taken after the gaps
  // above are filled.
  d.fields["_seed"] = pairs_json(corner_fields(d));
  d.fields["_seeded"] = true;
}

// Finds edits by comparing the fields with the "_corners" record left by the previous call. The
// first call has no record, compares the fields with themselves and so marks nothing as touched.
void link_corners(Dialog& d) {
  std::array<CornerPair, 4> now = corner_fields(d);
  const std::array<CornerPair, 4> before = pairs_of(d.field("_corners")).value_or(now);
  std::array<bool, 4> touched = touched_of(d);
  // A touched corner stays touched, even when its old value is typed back.
  for (std::size_t i = 0; i < 4; ++i) touched[i] = touched[i] || now[i] != before[i];
  // The first corner that differs, in index order, is copied to all. With "size2" edited from "0"
  // to "12", every corner gets size "12" and the shape of corner 2, and all four count as touched.
  // With no edit nothing is levelled, whatever the link says.
  if (d.b("link"))
    for (std::size_t i = 0; i < 4; ++i)
      if (now[i] != before[i]) {
        // Copies, not references: the loop below writes to these same keys. Copying the JSON value
        // also keeps a number a number.
        const Json size = d.fields[key("size", i)], shape = d.fields[key("shape", i)];
        for (std::size_t k = 0; k < 4; ++k) {
          d.fields[key("size", k)] = size;
          d.fields[key("shape", k)] = shape;
        }
        now.fill(now[i]);
        touched.fill(true);
        break;
      }
  d.fields["_corners"] = pairs_json(now);
  d.fields["_touched"] = Json::array({touched[0], touched[1], touched[2], touched[3]});
}

// Checks all four corners, even unchanged ones, and the first bad field stops the command. An
// unchanged corner is sent as null: if only the top right was set to 12 points and rounded,
// "corners" is [null, {"shape": "rounded", "size": 12.0}, null, null].
std::expected<Json, std::string> corner_options_params(const Dialog& d) {
  const std::array<bool, 4> touched = touched_of(d);
  const std::optional<std::array<CornerPair, 4>> seed = pairs_of(d.field("_seed"));
  const std::array<CornerPair, 4> now = corner_fields(d);
  Json corners = Json::array();
  for (std::size_t i = 0; i < 4; ++i) {
    const Json* size_field = d.field(key("size", i));
    double points = 0.0;
    if (size_field && size_field->is_string()) {
      // Text is read in the dialog's unit, which is why `seed_corner_options` has to run before
      // this.
      const auto v = geom::parse_measure(trim_blanks(size_field->get_ref<const std::string&>()), d.unit);
      if (!v) return bad_size(size_field);
      points = *v;
    } else if (size_field && size_field->is_number()) {
      // A size stored as a JSON number is taken as points, whatever the dialog's unit.
      points = size_field->get<double>();
    } else {
      return bad_size(size_field);
    }
    // Also stops infinities and NaN, which a plain test for negative numbers would let through.
    if (!std::isfinite(points) || points < 0.0) return bad_size(size_field);
    CornerShape shape = CornerShape::none;
    // A missing shape means `none`, but one that is present must be a known name.
    if (const Json* shape_field = d.field(key("shape", i))) {
      const auto named = shape_field->is_string() ? shape_named(shape_field->get_ref<const std::string&>())
                                                  : std::nullopt;
      if (!named) return std::unexpected(fmt::format("Choose a corner shape: {} isn't one", shape_field->dump()));
      shape = *named;
    }
    // The flags cover a corner whose value was typed back or that was set through the link; the
    // comparison covers a field changed since the last `link_corners`.
    const bool changed = touched[i] || !seed || (*seed)[i] != now[i];
    corners.push_back(changed ? Json{{"shape", std::string(name_of(shape))}, {"size", points}} : Json(nullptr));
  }
  return Json{{"corners", std::move(corners)}};
}

void paint_corner_icon(ui::Context& ctx, std::size_t corner, std::string_view hover) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Takes up the space whether or not anything is painted, and is the item that the hover test
  // below asks about.
  ImGui::Dummy({k_icon_side, k_icon_side});
  if (ui::in_pass(ctx)) {
    const theme::Tokens t = theme::Tokens::get(ctx);
    const ui::Rect cell{{at.x, at.y}, {at.x + k_icon_side, at.y + k_icon_side}};
    ui::DrawListTarget target(*ImGui::GetWindowDrawList(), *ImGui::GetFont());
    ui::Painter painter(target, ctx.viewport().pixels_per_point, cell);
    // The 3 pixel inset leaves a square of 10 in the cell of 16, with room for the marker, which
    // reaches 2 pixels past the square.
    const ui::Rect square{{cell.min.x + 3.0f, cell.min.y + 3.0f}, {cell.max.x - 3.0f, cell.max.y - 3.0f}};
    painter.stroke_rect(square, 1.0f, t.text_muted, ui::StrokeAlign::inside);
    // Follows the clockwise numbering: 1 and 2 are on the right, 2 and 3 at the bottom.
    const bool right = corner == 1 || corner == 2, bottom = corner >= 2;
    const ui::Vec2 c{right ? square.max.x : square.min.x, bottom ? square.max.y : square.min.y};
    painter.fill_rect({{c.x - 2.0f, c.y - 2.0f}, {c.x + 2.0f, c.y + 2.0f}}, t.text);
  }
  const std::string text(hover);
  if (ImGui::IsItemHovered()) rtl::tooltip(ctx, text);
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::label, .label = text});
}

void corner_options_dialog(AppCore& app, ui::Context& ctx, Dialog& d) {
  // Seeding comes first, or the first "_corners" record would hold empty fields and the seeded
  // values would then look like edits.
  seed_corner_options(app, d);
  link_corners(d);
  rtl::label(rtl::WidgetArea{.context = ctx, .language = app.state.language}, app.tr("Corner Size and Shape:"));
  ImGui::Dummy({0.0f, 8.0f});
  corner_column(app, ctx, d, 0, 3);
  ImGui::SameLine(0.0f, 8.0f + 12.0f);
  link_toggle(app, ctx, d, 10.0f);
  ImGui::SameLine(0.0f, 8.0f);
  corner_column(app, ctx, d, 1, 2);
  // Run again after the widgets, so that the preview below already sees this frame's edit on every
  // linked corner.
  link_corners(d);
  ImGui::Dummy({0.0f, 10.0f});
  (void)widgets::check(ctx, d, "preview", app.tr("Preview"));
  keep_preview(app, d, d.b("preview"), corner_options_params(d),
               {.command = "object.cornerOptions", .label = "Corner Options"});
  status_line(app, ctx, d);
}

Outcome confirm_corner_options(AppCore& app, Dialog d) {
  // The preview goes before the command runs, and before the copy below may be seeded from the
  // selected object.
  drop_preview(app, d);
  // The bookkeeping is done on a copy, so a reopened dialog comes back with the fields as the user
  // left them. Building the parameters from the copy also keeps them independent of the move of
  // `d` in the same call.
  Dialog copy = d;
  seed_corner_options(app, copy);
  link_corners(copy);
  return run_or_reopen(app, std::move(d), "object.cornerOptions", corner_options_params(copy));
}

}  // namespace vt::app_ui::dialogs
