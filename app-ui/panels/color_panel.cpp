/*
 * Draws the docked colour panel in one pass and turns committed edits into session commands.
 * `color_panel` finds the colour target, lets the two chips and the mode list settle which paint
 * and which model are shown, then takes one of three ways: a gradient stop, no colour, or a plain
 * colour. The channel rows only hand back values; `color_panel` builds the command from them. The
 * mode and the selected stop live in persisted toolkit memory, the choice between fill and stroke
 * in `app.state`.
 */
#include "app-ui/panels/color_panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/dialog/picker_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::swatches {
namespace {

using Json = base::json::Value;

constexpr float k_chip = 22.0f;
constexpr float k_mode_width = 64.0f;
constexpr float k_tint_field = 44.0f;

const ui::MemoryId k_mode_key = ui::MemoryId::of("color_panel_mode");
const ui::MemoryId k_sel_key = ui::MemoryId::of("grad_sel");

// Indexed by the value of `ColorMode`, so the order must stay that of the enum (cmyk 0, rgb 1, lab
// 2); the drop-down has its own order.
constexpr std::string_view k_mode_labels[] = {"CMYK", "RGB", "Lab"};

// A NaN or infinity becomes 0 first, since `lround` gives no defined result for them.
long rounded(double v) { return std::lround(std::isfinite(v) ? v : 0.0); }

/// The model form of the rows' values.
Json model_form(ColorMode mode, const std::array<float, 4>& v) {
  // Any mode but CMYK takes the RGB form. Lab never gets here, because `channel_rows` returns
  // nothing for it.
  if (mode == ColorMode::cmyk) return {{"model", "cmyk"}, {"c", v[0]}, {"m", v[1]}, {"y", v[2]}, {"k", v[3]}};
  return {{"model", "rgb"}, {"r", v[0]}, {"g", v[1]}, {"b", v[2]}};
}

/// The rows of `mode` over `colour` (Lab has none): the values when one of them committed.
std::optional<std::array<float, 4>> channel_rows(ui::Context& ctx, ColorMode mode, const color::Color& colour) {
  // In Lab mode neither branch below runs, `committed` stays false and the result is none.
  std::array<float, 4> v{};
  bool committed = false;
  if (mode == ColorMode::rgb) {
    const color::Float3 rgb = display_rgb(ctx, colour);
    v = {rgb[0], rgb[1], rgb[2], 0.0f};
    constexpr std::string_view k_letters[] = {"R", "G", "B"};
    // `|=` does not short-circuit, so the remaining rows are still drawn after one has committed.
    // With `||` they would vanish for that frame.
    for (std::size_t i = 0; i < 3; ++i) committed |= channel(ctx, k_letters[i], v[i], "", i, 255, Ramp::primary);
  } else if (mode == ColorMode::cmyk) {
    v = colour.to_cmyk();
    constexpr std::string_view k_letters[] = {"C", "M", "Y", "K"};
    for (std::size_t i = 0; i < 4; ++i) committed |= channel(ctx, k_letters[i], v[i], "%", i, 100, Ramp::ink);
  }
  // The whole array is returned, so the channels the user left alone go out with the values read
  // from `colour`.
  if (!committed) return std::nullopt;
  return v;
}

// The font scale belongs to the window, not to the text, so it must be put back or everything
// drawn after it would shrink too. It goes back to 1, not to the earlier scale.
void small_text(ui::Context& ctx, std::string_view text) {
  ImGui::SetWindowFontScale(11.0f / 13.0f);
  rtl::text(ctx, text);
  ImGui::SetWindowFontScale(1.0f);
}

/// One 22 × 22 chip of the header; its response.
ui::Response chip(AppCore& app, ui::Context& ctx, const doc::Document& doc, bool stroke, std::string_view name,
                  bool active) {
  const std::string_view english = stroke ? TR_NOOP("Stroke") : TR_NOOP("Fill");
  const ui::Rect r = detail::take(k_chip, k_chip);
  const ui::Response resp =
      ui::interact(ctx, ImGui::GetID(stroke ? "color_stroke_chip" : "color_fill_chip"), r, ui::Sense::clicks());
  ui::rects::record(ctx, resp.id, r);
  control::add_shown_field(ctx, stroke ? "colorChip:stroke" : "colorChip:fill", r);
  const std::string label = app.tr(english);
  ui::access::publish(ctx, {.id = resp.id, .role = ui::access::Role::button, .label = label, .selected = active});
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const widgets::Paint paint = widgets::swatch_colors(doc, name, 1.0f);
  detail::paint_here(ctx, [&](ui::Painter& p) {
    // The 2-point inset leaves an 18 × 18 swatch in the 22 × 22 chip. The active outline is 1.5
    // wide and drawn inside the outer edge, so it fits in that margin without covering the paint.
    const ui::Rect inner{{r.min.x + 2.0f, r.min.y + 2.0f}, {r.max.x - 2.0f, r.max.y - 2.0f}};
    widgets::paint_chip(p, inner, paint);
    if (active) p.stroke_rect(r, 1.5f, tokens.accent, ui::StrokeAlign::inside);
  });
  if (resp.hovered) {
    std::string tip = app.tr(TR_NOOP("{label}: {name} (double-click: Color Picker)"));
    // 7 and 6 are the lengths of the placeholders. A translation that lacks one is shown without
    // it. The name goes in last, so a swatch name that itself holds "{label}" is left as it is.
    if (const auto at = tip.find("{label}"); at != std::string::npos) tip.replace(at, 7, label);
    if (const auto at = tip.find("{name}"); at != std::string::npos) tip.replace(at, 6, name);
    rtl::tooltip(ctx, tip);
  }
  return resp;
}

}  // namespace

// [SECTION] Memory

ColorMode color_mode(ui::Context& ctx, const doc::Document* doc) {
  // `color_panel` writes the mode back each time it draws its header, so the document's intent
  // only decides while nothing is stored.
  if (const ColorMode* stored = ctx.memory().persisted<ColorMode>(k_mode_key)) return *stored;
  return doc && doc->settings.intent == doc::Intent::print ? ColorMode::cmyk : ColorMode::rgb;
}

void set_color_mode(ui::Context& ctx, ColorMode mode) { ctx.memory().set_persisted(k_mode_key, mode); }

std::optional<RampSel> grad_sel(ui::Context& ctx) {
  if (const RampSel* s = ctx.memory().persisted<RampSel>(k_sel_key)) return *s;
  return std::nullopt;
}

void set_grad_sel(ui::Context& ctx, RampSel sel) { ctx.memory().set_persisted(k_sel_key, sel); }

// [SECTION] Stop JSON

Json color_json(const color::Color& colour) {
  // CMYK and grey keep their own components, which a hex string could not carry; every other kind
  // of colour goes out as hex.
  if (const auto* c = std::get_if<color::Color::Cmyk>(&colour.value))
    return {{"model", "cmyk"}, {"c", c->c}, {"m", c->m}, {"y", c->y}, {"k", c->k}};
  if (const auto* g = std::get_if<color::Color::Gray>(&colour.value)) return {{"model", "gray"}, {"k", g->k}};
  return colour.to_hex();
}

Json stops_json(const color::Gradient& gradient) {
  Json out = Json::array();
  for (const color::GradientStop& s : gradient.stops) {
    // Offset, opacity and midpoint are fractions in the model and percentages here: an offset of
    // 0.25 becomes a location of 25. The components inside "color" stay fractions.
    Json stop{{"location", double(s.offset) * 100.0},
              {"color", color_json(s.color)},
              {"opacity", double(s.opacity) * 100.0},
              {"midpoint", double(s.midpoint) * 100.0}};
    if (s.swatch) stop["swatch"] = *s.swatch;
    out.push_back(std::move(stop));
  }
  return out;
}

void set_stop(Json& stops, std::size_t index, std::string_view key, Json value) {
  if (!stops.is_array() || index >= stops.size() || !stops[index].is_object()) return;
  stops[index][std::string(key)] = std::move(value);
}

void set_stop_color(Json& stops, std::size_t index, Json colour) {
  // The swatch name has to go, or the stop would be sent with both the old link and the new
  // colour. The test repeats the one in `set_stop` because the erase comes before that call.
  if (stops.is_array() && index < stops.size() && stops[index].is_object()) stops[index].erase("swatch");
  set_stop(stops, index, "color", std::move(colour));
}

std::string stop_line(const color::Color& colour) {
  if (const auto* c = std::get_if<color::Color::Cmyk>(&colour.value))
    return fmt::format("C={} M={} Y={} K={}", rounded(c->c * 100.0), rounded(c->m * 100.0), rounded(c->y * 100.0),
                       rounded(c->k * 100.0));
  if (const auto* g = std::get_if<color::Color::Gray>(&colour.value)) return fmt::format("K={}", rounded(g->k * 100.0));
  const auto b = colour.to_rgba8(1.0f);
  return fmt::format("R={} G={} B={}", b[0], b[1], b[2]);
}

std::string lab_line(const color::Color& colour) {
  const color::Lab lab = colour.to_lab();
  return fmt::format("L {:.0f}   a {:.0f}   b {:.0f}", lab.l, lab.a, lab.b);
}

// [SECTION] The panel

void color_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const std::optional<ColorTarget> target = color_target_or_defaults(app);
  if (!target) {
    const std::string prompt = app.tr(TR_NOOP("Select an object or text to color its fill or stroke."));
    rtl::wrapped(area.context, prompt);
    return;
  }
  // 2.
  const bool to_text = colors_affect_text(app);
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  // Held: a command run below installs a new document while this frame still reads the old one.
  const base::Shared<doc::Document> doc = state->doc;
  // 3.
  ColorMode mode = color_mode(ctx, &*doc);
  bool stroke = app.state.stroke_in_front;
  // 4.
  std::optional<bool> picker;
  // Fill is drawn first, then stroke. `picker` stays empty without a double-click and otherwise
  // tells which chip had it. Each outline uses `stroke` as it stands when that chip is drawn, so
  // after a click the outlines are fully right on the next frame, while the code below already
  // follows the new choice.
  for (const bool s : {false, true}) {
    const ui::Response r = chip(app, ctx, *doc, s, s ? target->stroke : target->fill, s == stroke);
    if (r.clicked) stroke = s;
    if (r.double_clicked) picker = s;
    ImGui::SameLine();
  }
  const std::string word = stroke ? "stroke" : "fill";
  const std::string& name = stroke ? target->stroke : target->fill;
  ImGui::AlignTextToFramePadding();
  small_text(ctx, name);
  ImGui::SameLine();
  const auto shown =
      rtl::with_face(ui::combo::ComboBox::from_id_salt("color_mode"), area.context,
                     std::string(k_mode_labels[std::size_t(mode)]), i18n::is_rtl(app.state.language))
          .width(k_mode_width)
          .show_ui(ctx, [&] {
            for (const ColorMode m : {ColorMode::lab, ColorMode::cmyk, ColorMode::rgb}) {
              const std::string label(k_mode_labels[std::size_t(m)]);
              if (ImGui::Selectable(rtl::Shown(area.context, label).c_str(), m == mode)) mode = m;
              detail::publish_last(ctx, label);
            }
          });
  ui::rects::record(ctx, shown.response.id, shown.response.rect);
  widgets::name_combo(ctx, shown.response, app.tr(TR_NOOP("Color Mode")));
  // Stored ahead of the returns below, so a chip click or a new mode is kept whichever way the
  // frame ends.
  app.state.stroke_in_front = stroke;
  set_color_mode(ctx, mode);
  if (picker) {
    dialogs::open_color_picker(app, *doc, *picker ? target->stroke : target->fill, *picker, to_text);
    return;
  }
  // 5. A gradient paint: the rows edit the stop selected on the Gradient panel.
  if (const color::Gradient* g = to_text ? nullptr : color::resolve_gradient(*doc->swatches, name)) {
    // Without this return, `size() - 1` below would wrap round to a huge index.
    if (g->stops.empty()) return;
    const std::optional<RampSel> sel = grad_sel(ctx);
    // The stored index may come from a gradient with more stops, so it is clamped: index 4 on a
    // gradient of three stops edits stop 2. With no mark stored, the first stop is edited.
    const std::size_t index = sel ? std::min(sel->index, g->stops.size() - 1) : 0;
    const color::Color& stop = g->stops[index].color;
    small_text(ctx, stop_line(stop));
    std::optional<color::Color> changed;
    if (mode == ColorMode::lab)
      small_text(ctx, lab_line(stop));
    else if (const auto v = channel_rows(ctx, mode, stop))
      changed = mode == ColorMode::rgb ? color::Color::rgb((*v)[0], (*v)[1], (*v)[2])
                                       : color::Color::cmyk((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    // Runs after the rows, so a pick on the ramp replaces a row edit made in the same frame.
    if (const auto p = spectrum_pick(ctx)) changed = color::Color::rgb((*p)[0], (*p)[1], (*p)[2]);
    if (changed) {
      // The command takes the complete stop array, so it is rebuilt from the gradient and only the
      // selected stop is changed; the others keep their swatch links.
      Json stops = stops_json(*g);
      set_stop_color(stops, index, color_json(*changed));
      (void)app.run("object.gradient", Json{{"stops", std::move(stops)}, {"target", word}});
    }
    return;
  }
  // 6.
  const color::Swatch* swatch = doc->swatch(name);
  const std::optional<color::Color> colour = doc->resolve_color(name, 1.0f);
  if (!colour) {
    small_text(ctx, app.tr(TR_NOOP("[None] \u2014 choose a colour on the ramp.")));
    spectrum(app, ctx, word);
    return;
  }
  // 7. The tint row, for named swatches one may tint.
  std::optional<double> tint;
  if (swatch && !swatch->hidden && !swatch->locked) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("T");
    ImGui::SameLine();
    const double now = double(stroke ? target->stroke_tint : target->fill_tint) * 100.0;
    int slider = int(rounded(now));
    // Keeps 60 points free for the number field, and never goes below 60 itself: 200 available
    // gives a slider of 140, 100 gives 60.
    ImGui::SetNextItemWidth(std::max(60.0f, ImGui::GetContentRegionAvail().x - 60.0f));
    ImGui::SliderInt("##color_tint_slider", &slider, 0, 100, "%d");
    detail::publish_last(ctx, app.tr(TR_NOOP("Tint")));
    if (ImGui::IsItemDeactivatedAfterEdit()) tint = slider;
    ImGui::SameLine();
    if (const auto typed = widgets::NumField::number("color_tint", now, "%", 0)
                               .width(k_tint_field)
                               .range(0.0, 100.0)
                               .show(ctx))
      tint = *typed;
  }
  // Held until the ramp and the button are drawn, so a row edit does not change the document
  // halfway through the panel.
  std::optional<Json> command;
  if (mode == ColorMode::lab)
    small_text(ctx, lab_line(*colour));
  else if (const auto v = channel_rows(ctx, mode, *colour))
    command = Json{{"color", model_form(mode, *v)}, {"target", word}, {"text", to_text}};
  spectrum(app, ctx, word);
  {
    // Enabled only when the name belongs to a hidden swatch. `Button` stands first in the
    // condition below so that it is drawn in either state, and `swatch` is tested before it is
    // read because the name may have no swatch.
    const ui::scope::Disabled off(!(swatch && swatch->hidden));
    if (ImGui::Button(rtl::Shown(area.context, app.tr(TR_NOOP("Add to Swatches"))).c_str()) && swatch &&
        swatch->hidden)
      (void)app.run("swatch.addToSwatches", Json{{"swatch", name}, {"target", word}});
    detail::publish_last(ctx, app.tr(TR_NOOP("Add to Swatches")));
  }
  // Percent back to a fraction, 45 becoming 0.45. A tint and a row edit from the same frame are
  // both applied, the tint first.
  if (tint) (void)apply_swatch(app, stroke, name, float(std::clamp(*tint, 0.0, 100.0) / 100.0));
  if (command) (void)app.run("object.color", std::move(*command));
}

void add_color_body(dock::BodyTable& bodies) { bodies.set("color", color_panel); }

}  // namespace vt::app_ui::panels::swatches
