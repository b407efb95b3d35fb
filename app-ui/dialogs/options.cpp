/*
 * Opens, draws and confirms the option dialogs of swatches, colour groups and layers. An opener
 * copies the target's values into the dialog's JSON fields, the body works on those fields frame
 * by frame, and the confirm turns them into the arguments of one command. A command that fails
 * keeps the dialog open with its message. Colours are held in the fields as a mode and that mode's
 * channels, written by `set_color` and read back by `dialog_color`, so the two must agree on key
 * names and scales.
 */
#include "app-ui/dialogs/options.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/color_group.h"
#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"

namespace vt::app_ui::dialogs::options {
namespace {

using Json = base::json::Value;
using color::Color;

constexpr float k_name_width = 220.0f;
constexpr float k_layer_combo_width = 140.0f;
constexpr float k_chip_w = 48.0f;
constexpr float k_chip_h = 24.0f;
constexpr float k_gap = 6.0f;

/// Half away from zero to one decimal.
double tenths(double v) { return std::round(v * 1000.0) / 10.0 + 0.0; }

// Reads a numeric field. A missing key, a value that is not a number, and a NaN or infinity all
// give nullopt, so callers have a single case to handle and no such value reaches the clamp in
// `unit`.
std::optional<double> number(const Json& fields, const char* key) {
  if (!fields.is_object()) return std::nullopt;
  const auto it = fields.find(key);
  if (it == fields.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

// Brings a field's value to the 0 to 1 range of a colour channel, limiting it first: with a max of
// 255, 51 gives 0.2 and 300 gives 1.0.
float unit(double v, double max) { return float(std::clamp(v, 0.0, max) / max); }

/// A grid of two columns 8 across and 6 down apart.
template <class F>
void grid(const char* id, float across, F&& rows) {
  // Padding applies to both sides of a cell, so half the distance is set: 8 across becomes 4 on
  // each side, and 3 above and below make the 6 down.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {across / 2.0f, 3.0f});
  if (ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoHostExtendX)) {
    rows();
    ImGui::EndTable();
  }
  // Popped even when the table was not begun, because the push was unconditional. EndTable, by
  // contrast, may run only after BeginTable returned true.
  ImGui::PopStyleVar();
}

void next_cell() { ImGui::TableNextColumn(); }

/// Records where the toolkit's last item stands, so scripts and tests find it by its name.
void record_last(ui::Context& ctx) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
}
// Must directly follow the widget it names: id and rectangle come from ImGui's last item, so
// another item drawn in between would receive the name instead.
void name_last(ui::Context& ctx, ui::access::Role role, std::string name) {
  record_last(ctx);
  ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = role, .label = std::move(name)});
}
void name_combo(ui::Context& ctx, const ui::Response& combo, std::string name) {
  ui::rects::record(ctx, combo.id, combo.rect);
  app_ui::widgets::name_combo(ctx, combo, std::move(name));
}

/// A list entry showing `shown`, found by `name`.
bool entry(ui::Context& ctx, const std::string& shown, const std::string& name, bool selected) {
  const bool chosen = ImGui::Selectable(rtl::Shown(ctx, shown).c_str(), selected);
  name_last(ctx, ui::access::Role::button, name);
  return chosen;
}
bool entry(ui::Context& ctx, const std::string& label, bool selected) { return entry(ctx, label, label, selected); }

// Takes the dialog by value because a failure hands it back whole, with everything the user
// entered. Callers have to finish reading the dialog into `params` before they move it in here.
Outcome ran(AppCore& app, Dialog d, std::string_view command, Json params) {
  std::expected<Json, std::string> r = app.run(command, std::move(params));
  if (r) return closed(std::move(r));
  return kept_open_with_message(app, std::move(d), std::move(r.error()));
}

// Null without an active document. The pointer is borrowed from the session's state, so the
// openers copy values into the fields and store no pointer in the dialog.
const doc::Document* active_doc(const AppCore& app) {
  const engine::DocState* state = app.session.active();
  return state ? &*state->doc : nullptr;
}

// The given fields are all the dialog gets; no defaults are added here. Going through
// `open_dialog` lets the dialog open so far be cancelled first.
void open(AppCore& app, std::string_view id, Json fields) {
  Dialog d;
  d.id = std::string(id);
  d.fields = std::move(fields);
  open_dialog(app, std::move(d));
}

}  // namespace

// [SECTION] Colour fields

void set_color(Json& fields, const Color& c, std::optional<std::string_view> model) {
  // Without `model` the colour's own kind decides the mode; a requested model other than gray or
  // rgb becomes cmyk. Channels left over from an earlier mode stay in the fields and are ignored,
  // since `dialog_color` reads only those of the current mode.
  std::string_view m = "cmyk";
  if (model)
    m = *model == "gray" || *model == "rgb" ? *model : "cmyk";
  else if (std::holds_alternative<Color::Rgb>(c.value))
    m = "rgb";
  else if (std::holds_alternative<Color::Gray>(c.value))
    m = "gray";
  fields["mode"] = std::string(m);
  if (m == "gray") {
    const auto* g = std::get_if<Color::Gray>(&c.value);
    // A colour that is not gray keeps only its black channel: CMYK 0.2, 0.1, 0, 0.35 becomes gray
    // 35, and the other three inks are dropped.
    fields["gray"] = tenths(g ? g->k : c.to_cmyk()[3]);
  } else if (m == "rgb") {
    const color::Float3 rgb = c.to_rgb();
    // RGB is held in whole steps from 0 to 255, so 0.5 is stored as 128. Adding 0.0 turns a
    // negative zero into a plain one.
    for (std::size_t i = 0; i < 3; ++i) fields[std::string(1, "rgb"[i])] = std::round(double(rgb[i]) * 255.0) + 0.0;
  } else {
    const std::array<float, 4> cmyk = c.to_cmyk();
    // Percent with one decimal: 0.3333 is stored as 33.3 and reads back as 0.333, so a trip
    // through the fields can shift a channel slightly.
    for (std::size_t i = 0; i < 4; ++i) fields[std::string(1, "cmyk"[i])] = tenths(cmyk[i]);
  }
}

// The way back from `set_color`. It gives nullopt when there is no mode or when one of the mode's
// channels is missing, so a colour is built only from a full set. Tints and gradients are seeded
// without a mode and therefore yield no colour.
std::optional<Color> dialog_color(const Json& fields) {
  if (!fields.is_object() || !fields.contains("mode") || !fields["mode"].is_string()) return std::nullopt;
  const std::string& mode = fields["mode"].get_ref<const std::string&>();
  if (mode == "gray") {
    const auto g = number(fields, "gray");
    return g ? std::optional(Color::gray(unit(*g, 100.0))) : std::nullopt;
  }
  if (mode == "rgb") {
    const auto r = number(fields, "r"), g = number(fields, "g"), b = number(fields, "b");
    if (!r || !g || !b) return std::nullopt;
    return Color::rgb(unit(*r, 255.0), unit(*g, 255.0), unit(*b, 255.0));
  }
  // Any mode other than gray and rgb is read as cmyk, the same fallback that `set_color` and the
  // mode combo use.
  const auto c = number(fields, "c"), m = number(fields, "m"), y = number(fields, "y"), k = number(fields, "k");
  if (!c || !m || !y || !k) return std::nullopt;
  return Color::cmyk(unit(*c, 100.0), unit(*m, 100.0), unit(*y, 100.0), unit(*k, 100.0));
}

Json color_json(const Color& c) {
  // The form in which a colour is sent to the command and compared with "origColor", channels
  // running from 0 to 1. RGB is a bare array, CMYK an object naming its model, and gray an object
  // with one key. The last line relies on a colour holding one of just these three kinds.
  if (const auto* r = std::get_if<Color::Rgb>(&c.value)) return Json::array({r->r, r->g, r->b});
  if (const auto* k = std::get_if<Color::Cmyk>(&c.value))
    return Json{{"model", "cmyk"}, {"c", k->c}, {"m", k->m}, {"y", k->y}, {"k", k->k}};
  return Json{{"gray", std::get<Color::Gray>(c.value).k}};
}

// [SECTION] Shared pieces

void caption(AppCore& app, ui::Context& ctx, std::string_view english) {
  widgets::caption_right(ctx, app.state.language, app.tr(english));
}

void status(AppCore& app, ui::Context& ctx, const Dialog& d) {
  const std::string text = d.s("status");
  if (text.empty()) return;
  ImGui::Dummy({0.0f, k_gap});
  rtl::label(rtl::WidgetArea{.context = ctx,
                             .style = {.color = theme::Tokens::get(ctx).text_strong},
                             .wrap = rtl::WrapMode::wrap,
                             .language = app.state.language},
             text);
}

// [SECTION] Swatch options

std::expected<void, std::string> open_swatch_options(AppCore& app, std::string_view name) {
  const doc::Document* doc = active_doc(app);
  if (!doc) return std::unexpected(std::string("no document open"));
  const color::Swatch* s = doc->swatch(name);
  if (!s) return std::unexpected(fmt::format("no swatch `{}`", name));
  // "name" stays as it is, so the command can find the swatch, while "swatchName" is the copy the
  // user edits.
  Json f{{"name", std::string(name)}, {"swatchName", std::string(name)}, {"locked", s->locked}};
  // Stays "fixed" unless a branch below changes it. A locked plain colour also stays so, because
  // its branch requires an unlocked swatch. For this kind the body shows a note in place of the
  // controls, and OK runs nothing.
  std::string kind = "fixed";
  if (const auto* paper = std::get_if<color::SwatchPaper>(&s->value)) {
    kind = "paper";
    set_color(f, paper->color);
  } else if (const auto* c = std::get_if<color::SwatchColor>(&s->value); c && !s->locked) {
    kind = "color";
    set_color(f, c->color);
    f["nameWithValue"] = !s->named;
    f["colorType"] = c->color_type == color::ColorType::spot ? "spot" : "process";
  } else if (const auto* t = std::get_if<color::SwatchTint>(&s->value)) {
    kind = "tint";
    f["base"] = t->base;
    // Seeded in whole percent: 0.375 becomes 38.
    f["tint"] = std::round(double(t->tint) * 100.0) + 0.0;
  } else if (std::holds_alternative<color::SwatchGradient>(s->value)) {
    kind = "gradient";
  }
  f["kind"] = kind;
  // The starting colour is computed from the rounded fields and not from the swatch. A cyan of
  // 0.3333 thus counts as 0.333 both here and on OK, so an untouched colour compares equal in
  // `swatch_options_params` and is not sent.
  if (const std::optional<Color> c = dialog_color(f)) f["origColor"] = color_json(*c);
  open(app, k_swatch_dialog, std::move(f));
  return {};
}

namespace {

// Draws one channel as a row of the current table, so it may be called only inside `grid`. A
// missing value shows as 0, yet the field is written only once the user changes it.
void channel(ui::Context& ctx, Dialog& d, const char* key, std::string_view letter, std::string_view suffix,
             float max) {
  ImGui::TableNextRow();
  next_cell();
  rtl::text(ctx, letter);
  next_cell();
  float v = float(d.n(key).value_or(0.0));
  const std::string id = fmt::format("##{}", key);
  // ImGui treats this as a printf format, in which a literal percent sign is doubled: the suffix
  // "%" gives "%.1f%%", and 35 shows as "35.0%".
  const std::string format = fmt::format("%.1f{}", suffix == "%" ? "%%" : suffix);
  ImGui::SetNextItemWidth(120.0f);
  // The clamp flag also holds typed numbers to the range; without it only dragging would be
  // limited.
  const bool changed = ImGui::DragFloat(id.c_str(), &v, 0.5f, 0.0f, max, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
  name_last(ctx, ui::access::Role::text_field, std::string(letter));
  if (changed) d.fields[key] = double(v);
}

// A stored field value with its English label. Only the label is translated, so the fields do not
// depend on the interface language.
struct Choice {
  std::string_view value;
  std::string_view label;
};
constexpr Choice k_types[] = {{"process", TR_NOOP("Process")}, {"spot", TR_NOOP("Spot")}};
constexpr Choice k_modes[] = {{"cmyk", TR_NOOP("CMYK")}, {"rgb", TR_NOOP("RGB")}, {"gray", TR_NOOP("Gray")}};

/// A combo of `choices` over the field's current value; the value chosen in this frame.
std::optional<std::string_view> choice_combo(AppCore& app, ui::Context& ctx, const char* id,
                                             std::span<const Choice> choices, std::string_view current,
                                             std::string_view name) {
  // `current` must be one of `choices`, because the search result below is dereferenced without a
  // check. Callers therefore map unknown field values to a default first.
  std::optional<std::string_view> chosen;
  const auto shown = rtl::with_face(ui::combo::ComboBox::from_id_salt(id), ctx,
                                    app.tr(std::ranges::find(choices, current, &Choice::value)->label),
                                    i18n::is_rtl(app.state.language))
                         .width(widgets::k_combo_width)
                         .show_ui(ctx, [&] {
                           for (const Choice& c : choices)
                             if (entry(ctx, app.tr(c.label), c.value == current)) chosen = c.value;
                         });
  name_combo(ctx, shown.response, app.tr(name));
  return chosen;
}

void color_values(AppCore& app, ui::Context& ctx, Dialog& d, bool with_type) {
  grid("swatch_color", 8.0f, [&] {
    if (with_type) {
      ImGui::TableNextRow();
      next_cell();
      caption(app, ctx, TR_NOOP("Color Type:"));
      next_cell();
      const std::string_view type = d.s("colorType") == "spot" ? "spot" : "process";
      if (const auto t = choice_combo(app, ctx, "swatch_color_type", k_types, type, TR_NOOP("Color Type")))
        d.fields["colorType"] = std::string(*t);
    }
    ImGui::TableNextRow();
    next_cell();
    caption(app, ctx, TR_NOOP("Color Mode:"));
    next_cell();
    const std::string mode = d.s("mode");
    const std::string_view shown = mode == "gray" || mode == "rgb" ? std::string_view(mode) : "cmyk";
    // Picking another mode converts the current colour into it. Picking the same mode again is
    // ignored, which spares the values another rounding, and when a channel is missing the mode
    // stays as it was.
    if (const auto m = choice_combo(app, ctx, "swatch_color_mode", k_modes, shown, TR_NOOP("Color Mode"));
        m && *m != shown)
      if (const std::optional<Color> c = dialog_color(d.fields)) set_color(d.fields, *c, *m);
    // Read again because the combo may just have changed it; the rows below then match the new
    // mode's channels in the same frame.
    const std::string now = d.s("mode");
    if (now == "gray") {
      channel(ctx, d, "gray", "K", "%", 100.0f);
    } else if (now == "rgb") {
      for (const char* k : {"r", "g", "b"}) channel(ctx, d, k, k[0] == 'r' ? "R" : k[0] == 'g' ? "G" : "B", "", 255.0f);
    } else {
      channel(ctx, d, "c", "C", "%", 100.0f);
      channel(ctx, d, "m", "M", "%", 100.0f);
      channel(ctx, d, "y", "Y", "%", 100.0f);
      channel(ctx, d, "k", "K", "%", 100.0f);
    }
  });
  if (const std::optional<Color> c = dialog_color(d.fields)) {
    const color::Float3 rgb = c->to_rgb();
    // Limits both ends before the value goes into an 8-bit channel: 1.2 gives 255, -0.1 gives 0
    // and 0.5 gives 128.
    const auto byte = [](float v) { return int(std::min(255.0, std::round(std::max(0.0, double(v) * 255.0)))); };
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Reserves the chip's room in the layout, since drawing through the draw list does not move
    // the cursor. The position is read beforehand for the same reason.
    ImGui::Dummy({k_chip_w, k_chip_h});
    ImGui::GetWindowDrawList()->AddRectFilled(at, {at.x + k_chip_w, at.y + k_chip_h},
                                              IM_COL32(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]), 255), 2.0f);
  }
}

}  // namespace

void swatch_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  // 1.
  const std::string kind = d.s("kind");
  // While naming by value is on, the name is rewritten from the colour in each frame, so the name
  // field is disabled and an earlier typed name is replaced. Switching it off leaves the last
  // generated name to edit.
  const bool by_value = kind == "color" && d.b("nameWithValue");
  if (by_value)
    if (const std::optional<Color> c = dialog_color(d.fields)) d.fields["swatchName"] = color::value_name(*c);
  // 2.
  grid("swatch_options", 8.0f, [&] {
    ImGui::TableNextRow();
    next_cell();
    caption(app, ctx, TR_NOOP("Swatch Name:"));
    next_cell();
    ImGui::BeginDisabled(d.b("locked") || by_value);
    (void)widgets::text_field_named(ctx, d, "swatchName", k_name_width, app.tr(TR_NOOP("Swatch Name")));
    record_last(ctx);
    control::add_shown_field(ctx, "swatchName", {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y},
                                                 {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}});
    ImGui::EndDisabled();
  });
  // 3.
  if (kind == "color") (void)widgets::check(ctx, d, "nameWithValue", app.tr(TR_NOOP("Name with Color Value")));
  // 4.
  ImGui::Dummy({0.0f, k_gap});
  // 5.
  if (kind == "tint") {
    grid("swatch_tint", 8.0f, [&] {
      ImGui::TableNextRow();
      next_cell();
      caption(app, ctx, TR_NOOP("Base Color:"));
      next_cell();
      const std::string base = d.s("base");
      rtl::text(ctx, base);
      ImGui::TableNextRow();
      next_cell();
      caption(app, ctx, TR_NOOP("Tint:"));
      next_cell();
      // A missing tint shows as full strength, the same default that `swatch_options_params`
      // applies.
      float t = float(number(d.fields, "tint").value_or(100.0));
      ImGui::SetNextItemWidth(k_name_width);
      const bool changed = ImGui::SliderFloat("##tint", &t, 0.0f, 100.0f, "%.0f%%");
      name_last(ctx, ui::access::Role::text_field, app.tr(TR_NOOP("Tint")));
      if (changed) d.fields["tint"] = double(t);
    });
  } else if (kind == "gradient") {
    rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text},
                               .language = app.state.language},
               app.tr(TR_NOOP("Edit the gradient's stops in the Gradient panel.")));
  } else if (kind == "color" || kind == "paper") {
    color_values(app, ctx, d, kind == "color");
  } else {
    rtl::label(rtl::WidgetArea{.context = ctx, .style = {.color = theme::Tokens::get(ctx).text},
                               .language = app.state.language},
               app.tr(TR_NOOP("This swatch can't be edited.")));
  }
  // 6.
  status(app, ctx, d);
}

std::optional<Json> swatch_options_params(const Dialog& d) {
  const std::string kind = d.s("kind");
  // Nullopt tells `confirm_swatch_options` to close without running a command, as for the kind
  // "fixed".
  if (kind != "color" && kind != "paper" && kind != "tint" && kind != "gradient") return std::nullopt;
  // 1.
  Json p{{"name", d.s("name")}};
  // 2.
  if (!d.b("locked")) {
    // Outer white space is dropped, so " Sky " is sent as "Sky". For a locked swatch the key is
    // left out altogether.
    p["to"] = std::string(doc::trim_white_space(d.s("swatchName")));
  }
  // 3.
  if (const std::optional<Color> c = dialog_color(d.fields)) {
    Json now = color_json(*c);
    const Json* orig = d.field("origColor");
    // The colour is sent only when it differs from the seeded one, or when none was seeded.
    if (!orig || *orig != now) p["color"] = std::move(now);
  }
  // 4.
  if (kind == "tint") {
    const std::optional<double> t = number(d.fields, "tint");
    // Turns percent back into a fraction, so 38 gives 0.38. The result is held to 0 to 1.
    p["tint"] = std::clamp(t ? *t / 100.0 : 1.0, 0.0, 1.0);
  } else if (kind == "color") {
    // Unlike the colour, these two settings are sent whether or not they changed.
    p["nameWithValue"] = d.b("nameWithValue");
    p["spot"] = d.s("colorType") == "spot";
  }
  return p;
}

Outcome confirm_swatch_options(AppCore& app, Dialog d) {
  std::optional<Json> p = swatch_options_params(d);
  if (!p) return closed(Json::object());
  return ran(app, std::move(d), "swatch.options", std::move(*p));
}

// [SECTION] Colour group options

std::expected<void, std::string> open_color_group_options(AppCore& app, std::string_view name) {
  const doc::Document* doc = active_doc(app);
  if (!doc) return std::unexpected(std::string("no document open"));
  if (std::ranges::none_of(doc->color_groups, [&](const doc::ColorGroup& g) { return g.name == name; }))
    return std::unexpected(fmt::format("no color group `{}`", name));
  // "name" keeps the old name, which the rename needs to find the group; the text field edits
  // "groupName".
  open(app, k_group_dialog, Json{{"name", std::string(name)}, {"groupName", std::string(name)}});
  return {};
}

void color_group_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  caption(app, ctx, TR_NOOP("Name:"));
  ImGui::SameLine();
  (void)widgets::text_field_named(ctx, d, "groupName", k_name_width, app.tr(TR_NOOP("Name")));
  record_last(ctx);
  status(app, ctx, d);
}

Outcome confirm_color_group_options(AppCore& app, Dialog d) {
  const std::string typed = d.s("groupName");
  // Trimmed before the comparison, so adding only spaces around the old name counts as no change
  // and closes the dialog without a command.
  std::string to(doc::trim_white_space(typed));
  if (to == d.s("name")) return closed(Json::object());
  Json p{{"name", d.s("name")}, {"to", std::move(to)}};
  return ran(app, std::move(d), "swatch.renameColorGroup", std::move(p));
}

// [SECTION] Layer options

namespace {

// The colours offered by name, in the combo's order. Triples should stay distinct, because
// `layer_color_name` returns the first match, and names too, because the combo marks the current
// entry by name.
constexpr LayerColor k_layer_colors[] = {
    {TR_NOOP("Light Blue"), {43, 155, 255}}, {TR_NOOP("Red"), {255, 0, 0}},
    {TR_NOOP("Green"), {79, 255, 79}},       {TR_NOOP("Blue"), {0, 0, 255}},
    {TR_NOOP("Yellow"), {255, 255, 79}},     {TR_NOOP("Magenta"), {255, 79, 255}},
    {TR_NOOP("Cyan"), {0, 255, 255}},        {TR_NOOP("Gray"), {128, 128, 128}},
    {TR_NOOP("Black"), {0, 0, 0}},           {TR_NOOP("Orange"), {255, 102, 0}},
    {TR_NOOP("Dark Green"), {0, 84, 0}},     {TR_NOOP("Teal"), {0, 153, 153}},
    {TR_NOOP("Tan"), {204, 153, 102}},       {TR_NOOP("Brown"), {153, 51, 0}},
    {TR_NOOP("Violet"), {153, 51, 255}},     {TR_NOOP("Gold"), {255, 153, 0}},
};

// Accepts only an array of exactly three integers from 0 to 255. The range is checked before the
// narrowing cast, since 256 would wrap to 0 and [256, 0, 0] would pass for black.
std::optional<std::array<std::uint8_t, 3>> bytes_of(const Json* v) {
  if (!v || !v->is_array() || v->size() != 3) return std::nullopt;
  std::array<std::uint8_t, 3> out{};
  for (std::size_t i = 0; i < 3; ++i) {
    const Json& e = (*v)[i];
    if (!e.is_number_integer()) return std::nullopt;
    const auto n = e.get<std::int64_t>();
    if (n < 0 || n > 255) return std::nullopt;
    out[i] = std::uint8_t(n);
  }
  return out;
}

}  // namespace

std::span<const LayerColor> layer_colors() noexcept { return k_layer_colors; }

// Matches exactly: [255, 0, 0] is "Red" but [254, 0, 0] is "Custom", and a missing or malformed
// value counts as "Black". The result is the English name, which the body translates for display.
std::string_view layer_color_name(const Json* rgb) {
  const auto b = bytes_of(rgb);
  if (!b) return TR_NOOP("Black");
  for (const LayerColor& c : k_layer_colors)
    if (c.rgb == *b) return c.name;
  return TR_NOOP("Custom");
}

std::expected<void, std::string> open_layer_options(AppCore& app, std::optional<std::uint64_t> id) {
  const engine::DocState* state = app.session.active();
  if (!state) return std::unexpected(std::string("no document open"));
  // Without an id the active layer is meant. Either way the layer must be in the document's list,
  // or an error is returned and no dialog opens.
  const std::uint64_t wanted = id.value_or(state->active_layer.value);
  const auto& layers = state->doc->layers;
  const auto it = std::ranges::find_if(layers, [&](const doc::Layer& l) { return l.id.value == wanted; });
  if (it == layers.end()) return std::unexpected(std::string("no such layer"));
  // The id identifies the layer on OK, so "name" can itself be the edited field, unlike in the
  // swatch and colour group dialogs.
  open(app, k_layer_dialog,
       Json{{"id", it->id.value},
            {"name", it->name},
            {"rgb", Json::array({it->color[0], it->color[1], it->color[2]})},
            {"visible", it->visible},
            {"locked", it->locked},
            {"printable", it->printable},
            {"showGuides", it->show_guides},
            {"suppressWrapWhenHidden", it->suppress_wrap_when_hidden}});
  return {};
}

void layer_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  // 1.
  const std::string_view current = layer_color_name(d.field("rgb"));
  // 2.
  grid("layer_options", 8.0f, [&] {
    ImGui::TableNextRow();
    next_cell();
    caption(app, ctx, TR_NOOP("Name:"));
    next_cell();
    (void)widgets::text_field_named(ctx, d, "name", k_name_width, app.tr(TR_NOOP("Name")));
    record_last(ctx);
    ImGui::TableNextRow();
    next_cell();
    caption(app, ctx, TR_NOOP("Color:"));
    next_cell();
    std::optional<std::array<std::uint8_t, 3>> chosen;
    const auto shown = rtl::with_face(ui::combo::ComboBox::from_id_salt("layer_color"), ctx, app.tr(current),
                                      i18n::is_rtl(app.state.language))
                           .width(k_layer_combo_width)
                           .show_ui(ctx, [&] {
                             for (const LayerColor& c : k_layer_colors) {
                               // Taken before the entry is drawn, because the entry moves the
                               // cursor on. The colour square is painted afterwards, so the
                               // entry's highlight does not cover it.
                               const ImVec2 at = ImGui::GetCursorScreenPos();
                               const float side = ImGui::GetTextLineHeight() * 0.8f;
                               const std::string name = app.tr(c.name);
                               // The three leading spaces make room for the colour square, while
                               // the entry is published under its plain name. For a custom colour
                               // no entry is marked as selected.
                               if (entry(ctx, "   " + name, name, c.name == current)) chosen = c.rgb;
                               ImGui::GetWindowDrawList()->AddRectFilled(
                                   {at.x, at.y + 2.0f}, {at.x + side, at.y + 2.0f + side},
                                   IM_COL32(c.rgb[0], c.rgb[1], c.rgb[2], 255));
                             }
                           });
    name_combo(ctx, shown.response, app.tr(TR_NOOP("Color")));
    // Stored before the colour field beside the combo is drawn, so that field already works with
    // the chosen colour in this frame.
    if (chosen) d.fields["rgb"] = Json::array({(*chosen)[0], (*chosen)[1], (*chosen)[2]});
    ImGui::SameLine();
    (void)widgets::color_field(ctx, d, "rgb");
    name_last(ctx, ui::access::Role::button, app.tr(TR_NOOP("Custom Color")));
  });
  // 3.
  ImGui::Dummy({0.0f, k_gap});
  // 4.
  grid("layer_flags", 16.0f, [&] {
    // Fills one table cell per call, so two calls after each new row give the two columns.
    const auto flag = [&](const char* key, std::string_view english) {
      next_cell();
      (void)widgets::check(ctx, d, key, app.tr(english));
    };
    ImGui::TableNextRow();
    flag("visible", TR_NOOP("Show Layer"));
    flag("locked", TR_NOOP("Lock Layer"));
    ImGui::TableNextRow();
    flag("showGuides", TR_NOOP("Show Guides"));
    flag("printable", TR_NOOP("Print Layer"));
  });
  // 5.
  (void)widgets::check(ctx, d, "suppressWrapWhenHidden", app.tr(TR_NOOP("Suppress Text Wrap When Layer is Hidden")));
  // 6.
  status(app, ctx, d);
}

Json layer_options_params(const Dialog& d) {
  // Sends all the settings, changed or not. The field "rgb" goes out under the key "color", and a
  // missing id or colour is sent as null.
  return Json{{"id", d.field_or("id", nullptr)},
              {"name", d.s("name")},
              {"color", d.field_or("rgb", nullptr)},
              {"visible", d.b("visible")},
              {"locked", d.b("locked")},
              {"printable", d.b("printable")},
              {"showGuides", d.b("showGuides")},
              {"suppressWrapWhenHidden", d.b("suppressWrapWhenHidden")}};
}

Outcome confirm_layer_options(AppCore& app, Dialog d) {
  // Built in a statement of its own: the order in which a call's arguments are evaluated is not
  // fixed, so `d` could otherwise be moved from before it is read.
  Json p = layer_options_params(d);
  return ran(app, std::move(d), "layer.set", std::move(p));
}

// The openers, this table and the one in `add_confirms` share the same id constants, so a new
// dialog needs its entry in both tables under the id it is opened with.
void add_bodies(BodyTable& table) {
  table.emplace(std::string(k_swatch_dialog), swatch_options);
  table.emplace(std::string(k_group_dialog), color_group_options);
  table.emplace(std::string(k_layer_dialog), layer_options);
}

void add_confirms(ConfirmTable& table) {
  table.emplace(std::string(k_swatch_dialog), confirm_swatch_options);
  table.emplace(std::string(k_group_dialog), confirm_color_group_options);
  table.emplace(std::string(k_layer_dialog), confirm_layer_options);
}

}  // namespace vt::app_ui::dialogs::options
