/*
 * Draws the dialog in immediate mode: a list of effects with tick boxes on the left, the controls
 * of the chosen page on the right, and the preview switch below. Each frame show() draws the list
 * first, then page_ui() picks one function by page id, and that function lays out its fields in
 * four-column grids. No widget state is kept here: values are read from the dialog's JSON fields,
 * and edits are written straight back to them. connect() has to run once for any of this to
 * appear, since it installs show() as the dialog's body.
 */
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/dialogs/effects/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "color/blend.h"
#include "ui/combo.h"
#include "ui/scopes.h"

namespace vt::app_ui::effects_dialog {
namespace {

using SV = std::string_view;

constexpr float k_list_width = 180.0f;
// The column is made 16 wider than this, which the indent in show() uses up.
constexpr float k_page_min_width = 380.0f;
constexpr float k_level_width = 110.0f;
constexpr float k_title_size = 14.0f;
constexpr float k_summary_size = 11.0f;
// Width of the blank that stands in for a tick box on the transparency row.
constexpr float k_no_box = 24.0f;

// One entry of a combo: the JSON stored in the fields and the untranslated label shown for it. The
// label is a view, so its text must outlive the entry; here it comes from literals or from
// color::label().
struct Choice {
  Json value;
  SV label;
};

/// The blend modes in the order the dialog lists them.
constexpr color::BlendMode k_modes[] = {
    color::BlendMode::normal,      color::BlendMode::darken,     color::BlendMode::multiply,
    color::BlendMode::color_burn,  color::BlendMode::lighten,    color::BlendMode::screen,
    color::BlendMode::color_dodge, color::BlendMode::overlay,    color::BlendMode::soft_light,
    color::BlendMode::hard_light,  color::BlendMode::difference, color::BlendMode::exclusion,
    color::BlendMode::hue,         color::BlendMode::saturation, color::BlendMode::color,
    color::BlendMode::luminosity};

/// Four columns, 8 points across and 6 down.
template <class F>
void grid(SV salt, F&& rows) {
  // The salt becomes part of the table's ID, so grids drawn on the same page need different ones.
  const std::string id = "fx_grid" + std::string(salt);
  // ImGui adds the cell padding on both sides, so 4 and 3 here make gaps of 8 and 6 between
  // neighbours.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {4.0f, 3.0f});
  if (ImGui::BeginTable(id.c_str(), 4, ImGuiTableFlags_SizingFixedFit)) {
    rows();
    // EndTable() may be called only when BeginTable() returned true, while the style variable is
    // popped in either case.
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

// Moves through two columns, a label and then its control, and leaves the cursor in the second.
// Two calls fill one row of a grid. An empty label leaves its column blank but still steps over
// it, which keeps the control aligned with those above.
void cell(AppCore& app, ui::Context& ctx, SV label) {
  ImGui::TableNextColumn();
  if (!label.empty()) dialogs::widgets::caption_right(ctx, app.state.language, app.tr(label));
  ImGui::TableNextColumn();
}

/// A combo of `choices`: the closed text is the label of the first choice equal to the value, else
/// `fallback`'s; a click stores the choice's value at the path.
bool choice(AppCore& app, ui::Context& ctx, Dialog& d, Path path, SV salt, std::span<const Choice> choices,
            std::size_t fallback, float width = dialogs::widgets::k_combo_width) {
  const Json* v = at(d, path);
  // Stays null when the stored value is missing or matches no choice. The fallback then supplies
  // the closed text, but nothing is written and no entry is highlighted.
  const Choice* current = nullptr;
  for (const Choice& c : choices)
    if (v && *v == c.value) current = &c;
  bool changed = false;
  (void)rtl::with_face(ui::combo::ComboBox::from_id_salt(std::string(salt)), ctx,
                       app.tr((current ? *current : choices[fallback]).label),
                       face_from_right(app, ctx))
      .width(width)
      .show_ui(ctx, [&] {
        // `current` points into `choices` and not into the dialog's JSON, so it stays valid after
        // set() has replaced the stored value.
        for (const Choice& c : choices)
          if (ImGui::Selectable(rtl::Shown(ctx, app.tr(c.label)).c_str(), &c == current)) {
            set(d, path, c.value);
            changed = true;
          }
      });
  // True after a click on an entry, even if that entry was already the current one.
  return changed;
}

// Keeps the order of k_modes, so an index into that array can serve as the fallback index for
// choice().
std::vector<Choice> glow_modes() {
  std::vector<Choice> out;
  for (const color::BlendMode m : k_modes) out.push_back({Json(color::stored_name(m)), color::label(m)});
  return out;
}

/// A swatch and its opacity on one row of the grid.
void colour_row(AppCore& app, ui::Context& ctx, Dialog& d, SV e, SV label = TR_NOOP("Color:"),
                SV colour = "color", SV opacity = "opacity") {
  ImGui::TableNextRow();
  cell(app, ctx, label);
  // The path is a span over a temporary array that lives until the end of this statement, so it
  // may be used during the call but not kept.
  swatch(app, ctx, d, std::array{e, colour});
  cell(app, ctx, TR_NOOP("Opacity:"));
  percent_of_one(ctx, d, std::array{e, opacity});
}

/// Size, then the inner effects' Choke where the outer ones have Spread.
void size_row(AppCore& app, ui::Context& ctx, Dialog& d, SV e, geom::Unit unit, bool inner) {
  ImGui::TableNextRow();
  cell(app, ctx, TR_NOOP("Size:"));
  measure(ctx, d, std::array{e, SV("size")}, unit);
  // The same control position edits a different member for each kind of effect: "choke" for inner
  // ones, "spread" for outer ones.
  cell(app, ctx, inner ? TR_NOOP("Choke:") : TR_NOOP("Spread:"));
  percent(ctx, d, std::array{e, inner ? SV("choke") : SV("spread")});
}

void blending(AppCore& app, ui::Context& ctx, Dialog& d, SV e) {
  heading(app, ctx, TR_NOOP("Blending"));
  grid("b", [&] { colour_row(app, ctx, d, e); });
}

void transparency(AppCore& app, ui::Context& ctx, Dialog& d) {
  // The fields of this page lie beside "fx", not inside it, so it reads and writes d.fields
  // directly instead of using paths.
  heading(app, ctx, TR_NOOP("Basic Blending"));
  grid("t", [&] {
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Mode:"));
    const Json* b = d.field("blend");
    // A copy, because a click in the list overwrites the field while the loop is still comparing
    // labels with it. The value stored here is the label; the inner glow's mode stores
    // color::stored_name() instead.
    const std::string current = b && b->is_string() ? b->get<std::string>() : std::string("Normal");
    (void)rtl::with_face(ui::combo::ComboBox::from_id_salt("fx_blend"), ctx, app.tr(current),
                         face_from_right(app, ctx))
        .width(k_swatch_width)
        .show_ui(ctx, [&] {
          for (const color::BlendMode m : k_modes)
            if (ImGui::Selectable(rtl::Shown(ctx, app.tr(color::label(m))).c_str(),
                                  color::label(m) == current))
              d.fields["blend"] = std::string(color::label(m));
        });
    cell(app, ctx, TR_NOOP("Opacity:"));
    const Json* o = d.field("opacity");
    // Stored as a fraction and edited as a percentage: 0.754 is shown as 75.4, with the text
    // rounded to 75, and a new value of 40 is stored as 0.4. Something other than a number counts
    // as fully opaque.
    const double shown = std::clamp((o && o->is_number() ? o->get<double>() : 1.0) * 100.0, 0.0, 100.0);
    if (const std::optional<double> v =
            drag_field(ctx, "opacity", shown, 0.0, 100.0, 1.0, k_drag_width, fmt::format("{}%", std::round(shown)),
                       [](SV t) { return app_ui::widgets::NumKind::number("", 6).parse(t); }))
      d.fields["opacity"] = *v / 100.0;
  });
}

void shadow(AppCore& app, ui::Context& ctx, Dialog& d, SV e, geom::Unit unit, double global) {
  const bool inner = e == "innerShadow";
  blending(app, ctx, d, e);
  heading(app, ctx, TR_NOOP("Position"));
  const Json* light = at(d, std::array{e, SV("globalLight")});
  // Taken before the grid is drawn, so ticking "Use Global Light" below affects the angle field
  // from the next frame on.
  const bool uses_global = light && light->is_boolean() && light->get<bool>();
  grid("p", [&] {
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Distance:"));
    measure(ctx, d, std::array{e, SV("distance")}, unit);
    cell(app, ctx, TR_NOOP("X Offset:"));
    offset(ctx, d, e, unit, Axis::x, global);
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Angle:"));
    // Gets the negated flag together with the global angle, since the shadow follows either its
    // own angle or the shared one.
    angle(ctx, d, std::array{e, SV("angle")}, !uses_global, global);
    cell(app, ctx, TR_NOOP("Y Offset:"));
    offset(ctx, d, e, unit, Axis::y, global);
    ImGui::TableNextRow();
    // The empty label puts the tick box in the second column, directly under the angle it
    // concerns.
    cell(app, ctx, "");
    flag(app, ctx, d, std::array{e, SV("globalLight")}, TR_NOOP("Use Global Light"));
  });
  heading(app, ctx, TR_NOOP("Options"));
  grid("o", [&] {
    size_row(app, ctx, d, e, unit, inner);
  });
}

void glow(AppCore& app, ui::Context& ctx, Dialog& d, SV e, geom::Unit unit) {
  const bool inner = e == "innerGlow";
  heading(app, ctx, TR_NOOP("Blending"));
  grid("b", [&] {
    // Drawn for the inner glow alone; the outer glow starts with its colour row.
    if (inner) {
      ImGui::TableNextRow();
      cell(app, ctx, TR_NOOP("Mode:"));
      static const std::vector<Choice> modes = glow_modes();
      // Index 5 is `screen` in k_modes, so an inner glow with no recognised mode is shown as
      // Screen.
      choice(app, ctx, d, std::array{e, SV("mode")}, "fx_glow_mode", modes, 5, k_swatch_width);
    }
    colour_row(app, ctx, d, e);
  });
  heading(app, ctx, TR_NOOP("Options"));
  grid("o", [&] {
    size_row(app, ctx, d, e, unit, inner);
    // Leaves the lambda but not grid(), which still ends the table and restores the style.
    if (!inner) return;
    // Static, so the JSON values are built once and not on each frame.
    static const Choice techniques[] = {{Json("softer"), TR_NOOP("Softer")}, {Json("precise"), TR_NOOP("Precise")}};
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Technique:"));
    choice(app, ctx, d, std::array{e, SV("technique")}, "fx_technique", techniques, 0);
    // "center" is a boolean in the record; the combo presents its two states as named sources,
    // with false, the edge, as the fallback.
    static const Choice sources[] = {{Json(false), TR_NOOP("Edge")}, {Json(true), TR_NOOP("Center")}};
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Source:"));
    choice(app, ctx, d, std::array{e, SV("center")}, "fx_source", sources, 0);
  });
}

void bevel(AppCore& app, ui::Context& ctx, Dialog& d, geom::Unit unit, double global) {
  const SV e = "bevel";
  heading(app, ctx, TR_NOOP("Structure"));
  grid("s", [&] {
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Size:"));
    measure(ctx, d, std::array{e, SV("size")}, unit);
    cell(app, ctx, TR_NOOP("Depth:"));
    percent(ctx, d, std::array{e, SV("depth")}, 1.0, 1000.0);
  });
  heading(app, ctx, TR_NOOP("Shading"));
  // Read as in shadow(), ahead of the tick box that changes it.
  const Json* light = at(d, std::array{e, SV("globalLight")});
  const bool uses_global = light && light->is_boolean() && light->get<bool>();
  grid("sh", [&] {
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Angle:"));
    angle(ctx, d, std::array{e, SV("angle")}, !uses_global, global);
    // Passes over the label column into the control column, as cell() does with an empty label.
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    flag(app, ctx, d, std::array{e, SV("globalLight")}, TR_NOOP("Use Global Light"));
    // The bevel has two colours, so the row is drawn twice with the member names given explicitly
    // instead of "color" and "opacity".
    colour_row(app, ctx, d, e, TR_NOOP("Highlight:"), "highlight", "highlightOpacity");
    colour_row(app, ctx, d, e, TR_NOOP("Shadow:"), "shadow", "shadowOpacity");
  });
}

void satin(AppCore& app, ui::Context& ctx, Dialog& d, geom::Unit unit) {
  const SV e = "satin";
  blending(app, ctx, d, e);
  heading(app, ctx, TR_NOOP("Options"));
  grid("o", [&] {
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Angle:"));
    // Satin has no global light switch on its page, so the angle is passed as its own, with 0 in
    // place of a global angle.
    angle(ctx, d, std::array{e, SV("angle")}, true, 0.0);
    cell(app, ctx, TR_NOOP("Distance:"));
    measure(ctx, d, std::array{e, SV("distance")}, unit);
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Size:"));
    measure(ctx, d, std::array{e, SV("size")}, unit);
    cell(app, ctx, "");
    flag(app, ctx, d, std::array{e, SV("invert")}, TR_NOOP("Invert"));
  });
}

void feather(AppCore& app, ui::Context& ctx, Dialog& d, geom::Unit unit) {
  heading(app, ctx, TR_NOOP("Options"));
  grid("o", [&] {
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Feather Width:"));
    // The width is a number directly under "fx", hence the path of one name, while choke and
    // corners live in the separate "featherOptions" object. is_on() reads this same number, so a
    // width of 0 also clears the tick in the list.
    measure(ctx, d, std::array{SV("feather")}, unit);
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Choke:"));
    percent(ctx, d, std::array{SV("featherOptions"), SV("choke")});
    static const Choice corners[] = {{Json("sharp"), TR_NOOP("Sharp")},
                                     {Json("rounded"), TR_NOOP("Rounded")},
                                     {Json("diffused"), TR_NOOP("Diffused")}};
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Corners:"));
    // Index 2 shows Diffused when the stored corners are missing or unknown.
    choice(app, ctx, d, std::array{SV("featherOptions"), SV("corners")}, "fx_corners", corners, 2);
  });
}

void directional(AppCore& app, ui::Context& ctx, Dialog& d, geom::Unit unit) {
  heading(app, ctx, TR_NOOP("Feather Widths"));
  const Json* given = at(d, std::array{SV("directionalFeather"), SV("widths")});
  // Sides that are missing or not numbers stay 0, so a stored [3] is shown as 3, 0, 0, 0.
  std::array<double, 4> widths{};
  for (std::size_t i = 0; i < 4; ++i)
    if (given && given->is_array() && i < given->size() && (*given)[i].is_number()) widths[i] = (*given)[i].get<double>();
  // The number is the side's index in the stored array, which runs top, left, bottom, right.
  static constexpr std::pair<SV, std::size_t> k_sides[] = {
      {TR_NOOP("Top:"), 0}, {TR_NOOP("Left:"), 1}, {TR_NOOP("Bottom:"), 2}, {TR_NOOP("Right:"), 3}};
  grid("w", [&] {
    for (std::size_t k = 0; k < 4; ++k) {
      const auto [label, i] = k_sides[k];
      // Two sides share a row: k = 0 and k = 2 start new ones, giving Top with Left and Bottom
      // with Right.
      if (k % 2 == 0) ImGui::TableNextRow();
      cell(app, ctx, label);
      if (const std::optional<double> v =
              drag_field(ctx, fmt::format("widths.{}", i), widths[i], 0.0, k_max_length, k_length_speed,
                         k_measure_width, geom::format_measure(widths[i], unit), length_in(unit))) {
        // Writes all four widths, so a short or malformed array becomes complete on the first
        // edit. Since changed_against() treats arrays as a whole, changing one side sends all four
        // widths to every selected item.
        std::array<double, 4> next = widths;
        next[i] = *v;
        set(d, std::array{SV("directionalFeather"), SV("widths")}, Json(next));
      }
    }
  });
}

void gradient(AppCore& app, ui::Context& ctx, Dialog& d) {
  const SV e = "gradientFeather";
  heading(app, ctx, TR_NOOP("Gradient Stops"));
  grid("g", [&] {
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Start Opacity:"));
    percent_of_one(ctx, d, std::array{e, SV("start")});
    cell(app, ctx, TR_NOOP("End Opacity:"));
    percent_of_one(ctx, d, std::array{e, SV("end")});
  });
  heading(app, ctx, TR_NOOP("Options"));
  grid("o", [&] {
    // "radial" is a boolean, shown as two named types; false, Linear, is the fallback.
    static const Choice types[] = {{Json(false), TR_NOOP("Linear")}, {Json(true), TR_NOOP("Radial")}};
    ImGui::TableNextRow();
    cell(app, ctx, TR_NOOP("Type:"));
    choice(app, ctx, d, std::array{e, SV("radial")}, "fx_gtype", types, 0);
    cell(app, ctx, TR_NOOP("Angle:"));
    angle(ctx, d, std::array{e, SV("angle")}, true, 0.0);
  });
}

void semibold(AppCore& app, ui::Context& ctx, float size, const std::string& text) {
  rtl::label(rtl::WidgetArea{.context = ctx,
                             .style = {.family = std::string(theme::k_semibold),
                                       .size = size,
                                       .color = theme::Tokens::get(ctx).text},
                             .language = app.state.language},
             text);
}

void page_list(AppCore& app, Dialog& d) {
  // Decided once before the loop, as a copy: a click on a row rewrites the field while later rows
  // still compare against the old page. The highlight therefore moves on the next frame.
  const std::string shown = d.field("page") && d.field("page")->is_string() ? d.s("page") : "transparency";
  for (const Page& p : pages()) {
    // Every tick box is named "##on", so the page id is pushed to keep their ImGui IDs apart.
    ImGui::PushID(p.id.data(), p.id.data() + p.id.size());
    if (p.id == "transparency") {
      // Transparency cannot be switched off and has no tick box; the blank keeps its label in line
      // with the others.
      ImGui::Dummy({k_no_box, ImGui::GetFrameHeight()});
    } else {
      bool on = is_on(d.field_or("fx", Json::object()), p.id);
      if (ImGui::Checkbox("##on", &on)) {
        // Ticking changes the effect but not the page shown, and clicking the label does the
        // reverse. If "fx" were missing, the index would create a null, which turn_on() and
        // turn_off() ignore.
        if (on) turn_on(d.fields["fx"], p.id);
        else turn_off(d.fields["fx"], p.id);
      }
    }
    ImGui::SameLine();
    if (ImGui::Selectable(rtl::shown(app.toolkit, app.tr(p.label)).c_str(), p.id == shown, 0,
                          {0.0f, ImGui::GetFrameHeight()}))
      d.fields["page"] = std::string(p.id);
    ImGui::PopID();
  }
}

}  // namespace

// An id that names no page gets the "Transparency" title and no controls. The unit and the global
// angle are looked up once here, so all fields of the page use the same values in a frame.
void page_ui(AppCore& app, ui::Context& ctx, Dialog& d, SV id) {
  const std::optional<Page> p = page(id);
  semibold(app, ctx, k_title_size, app.tr(p ? p->label : SV("Transparency")));
  if (!p) return;
  const geom::Unit u = unit(app);
  const double global = global_angle(app, d);
  if (id == "transparency") transparency(app, ctx, d);
  else if (id == "dropShadow" || id == "innerShadow") shadow(app, ctx, d, id, u, global);
  else if (id == "outerGlow" || id == "innerGlow") glow(app, ctx, d, id, u);
  else if (id == "bevel") bevel(app, ctx, d, u, global);
  else if (id == "satin") satin(app, ctx, d, u);
  else if (id == "feather") feather(app, ctx, d, u);
  else if (id == "directionalFeather") directional(app, ctx, d, u);
  else if (id == "gradientFeather") gradient(app, ctx, d);
}

void show(AppCore& app, ui::Context& ctx, Dialog& d) {
  if (!ui::in_pass(ctx)) return;
  // 1.
  dialogs::widgets::caption_right(ctx, app.state.language, app.tr(TR_NOOP("Settings for:")));
  ImGui::SameLine();
  // The combo is a fixed label: it is disabled, its list is empty, and it always reads "Object".
  ImGui::BeginDisabled();
  (void)rtl::with_face(ui::combo::ComboBox::from_id_salt("fx_level"), ctx, app.tr(TR_NOOP("Object")),
                       face_from_right(app, ctx))
      .width(k_level_width)
      .show_ui(ctx, [] {});
  ImGui::EndDisabled();
  // 2.
  ImGui::Dummy({0.0f, 6.0f});
  // 3.
  if (ImGui::BeginTable("fx_columns", 2, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::TableSetupColumn("list", ImGuiTableColumnFlags_WidthFixed, k_list_width);
    ImGui::TableSetupColumn("page", ImGuiTableColumnFlags_WidthFixed, k_page_min_width + 16.0f);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // Comes before the summary and the page, so a tick or a click on a row shows up in both within
    // the same frame. Edits made on the page itself reach the summary one frame later.
    page_list(app, d);
    ImGui::Dummy({0.0f, 8.0f});
    rtl::label(rtl::WidgetArea{.context = ctx,
                               .available_width = k_list_width,
                               .style = {.size = k_summary_size, .color = theme::Tokens::get(ctx).text_muted},
                               .wrap = rtl::WrapMode::wrap,
                               .language = app.state.language},
               summary(app, d));
    ImGui::TableNextColumn();
    // Forms the gap between the two columns and must be matched by the Unindent() before the table
    // ends.
    ImGui::Indent(16.0f);
    const Json* p = d.field("page");
    // The id is a view of the string held in the "page" field, so page code must not rewrite that
    // field while it draws.
    page_ui(app, ctx, d, p && p->is_string() ? SV(p->get_ref<const std::string&>()) : SV("transparency"));
    ImGui::Unindent(16.0f);
    ImGui::EndTable();
  }
  // 4.
  ImGui::Dummy({0.0f, 10.0f});
  // Works on a local copy and stores it after a click. draw() looks at the field once this body
  // has returned, so the preview starts or stops in the same frame.
  bool preview = d.b("preview");
  if (ImGui::Checkbox(rtl::Shown(ctx, app.tr(TR_NOOP("Preview"))).c_str(), &preview))
    d.fields["preview"] = preview;
  // 5.
  if (const Json* status = d.field("status"); status && status->is_string())
    dialogs::widgets::caption_right(ctx, app.state.language, status->get<std::string>());
}

// Needed before the dialog is first drawn; without it draw() runs the empty body and the window
// has no content.
void connect() { set_body(&show); }

}  // namespace vt::app_ui::effects_dialog
