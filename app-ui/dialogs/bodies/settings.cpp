// The small settings bodies: a frame's size, a polygon's sides, a frame's fitting with its 3 × 3
// reference grid, a QR code's content by type, a new table's dimensions, the page to go to and the
// colour settings with "Load Profile…". Each writes only its fields; the confirms read them.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies/register.h"
#include "app-ui/dialogs/bodies/rows.h"
#include "app-ui/dialogs/color_picker.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/json.h"
#include "base/translatable.h"
#include "color/cms_types.h"
#include "ui/painter.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

using rows::Keyed;

constexpr auto k_fittings = std::to_array<Keyed>({
    {"none", TR_NOOP("None")},
    {"fillProportionally", TR_NOOP("Fill Frame Proportionally")},
    {"fitProportionally", TR_NOOP("Fit Content Proportionally")},
    {"fitContentToFrame", TR_NOOP("Fit Content to Frame")},
    {"centerContent", TR_NOOP("Center Content")},
});

constexpr auto k_qr_types = std::to_array<Keyed>({
    {"url", TR_NOOP("Web Hyperlink")},
    {"text", TR_NOOP("Plain Text")},
    {"sms", TR_NOOP("Text Message")},
    {"email", TR_NOOP("Email")},
    {"vcard", TR_NOOP("Business Card")},
});

struct QrFields {
  std::string_view type;
  std::vector<Keyed> fields;
};
/// The first row is also what an unknown type shows.
const std::array<QrFields, 5>& qr_fields() {
  static const std::array<QrFields, 5> k{{
      {"url", {{"content", TR_NOOP("URL:")}}},
      {"text", {{"content", TR_NOOP("Text:")}}},
      {"sms", {{"number", TR_NOOP("Cell Number:")}, {"message", TR_NOOP("Message:")}}},
      {"email", {{"to", TR_NOOP("Email Address:")}, {"subject", TR_NOOP("Subject:")}, {"body", TR_NOOP("Message:")}}},
      {"vcard",
       {{"name", TR_NOOP("Name:")},
        {"org", TR_NOOP("Organization:")},
        {"phone", TR_NOOP("Phone:")},
        {"email", TR_NOOP("Email:")},
        {"url", TR_NOOP("URL:")}}},
  }};
  return k;
}

constexpr auto k_intents = std::to_array<color::Intent>({color::Intent::perceptual, color::Intent::relative_colorimetric,
                                                         color::Intent::saturation, color::Intent::absolute_colorimetric});

constexpr float k_frame_field = 90.0f;
constexpr float k_short_field = 60.0f;
constexpr float k_crop_field = 70.0f;
constexpr float k_page_field = 80.0f;
constexpr float k_qr_field = 260.0f;
constexpr float k_qr_color_field = 160.0f;
constexpr float k_align_cell = 14.0f;
constexpr float k_align_gap = 2.0f;
constexpr float k_fitting_gap = 4.0f;
constexpr std::uint8_t k_align_centre = 4;

/// Drops the colon a row label ends with, for the name of the field it labels.
std::string name_of(const std::string& label) { return widgets::without_colons(label); }

/// A grid row: the translated label, then a field bound to `key` named by that label.
void labelled(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view english, std::string_view key,
              float width, rows::Text kind = rows::Text::plain) {
  const std::string label = app.tr(english);
  rows::cell_label(ctx, app.state.language, label);
  (void)rows::cell_field(ctx, d, key, width, name_of(label), kind);
}

/// A choice menu over keyed choices: the closed text is the translated label of the key the field
/// holds (`fallback`'s for any other text), each line marked when its key equals the field.
void keyed_menu(AppCore& app, ui::Context& ctx, Dialog& d, std::string_view id, std::string_view key,
                std::span<const Keyed> choices, std::string name) {
  const std::string current = d.s(key);
  std::string_view closed = choices.front().label;
  std::vector<rows::Choice> lines;
  for (const Keyed& c : choices) {
    if (c.key == current) closed = c.label;
    lines.push_back({app.tr(c.label), c.key == current});
  }
  if (const auto picked = rows::menu(ctx, id, app.tr(closed), lines, widgets::k_combo_width, std::move(name)))
    d.fields[std::string(key)] = std::string(choices[*picked].key);
}

/// A row: a label, then what `content` draws on the same line.
template <class F>
void row(AppCore& app, ui::Context& ctx, std::string_view english, F&& content) {
  rows::label(ctx, app.state.language, app.tr(english));
  ImGui::SameLine();
  content();
}

void frame_size(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  // The confirm reads a bare number in the dialog's unit, as the field writes it back; the crop
  // amounts below are read with bare numbers in points, so they stay as typed.
  rows::grid("fs", 2, [&] {
    labelled(app, ctx, d, TR_NOOP("Width"), "width", k_frame_field, rows::Text::measure);
    labelled(app, ctx, d, TR_NOOP("Height"), "height", k_frame_field, rows::Text::measure);
  });
}

void polygon_settings(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  rows::grid("poly", 2, [&] {
    labelled(app, ctx, d, TR_NOOP("Number of Sides:"), "sides", k_short_field);
    const std::string inset = app.tr(TR_NOOP("Star Inset:"));
    rows::cell_label(ctx, app.state.language, inset);
    (void)rows::cell_field(ctx, d, "starInset", k_short_field, name_of(inset));
    ImGui::SameLine();
    rows::label(ctx, app.state.language, "%");
  });
}

/// The reference point the grid marks: "align" saturated to 0 .. 255, the centre when it does not
/// read as a number.
std::uint8_t align_point(const Dialog& d) { return d.n_as<std::uint8_t>("align").value_or(k_align_centre); }

void align_grid(AppCore& app, ui::Context& ctx, Dialog& d) {
  const std::uint8_t current = align_point(d);
  const ui::Rgba8 s = ui::to_straight(theme::Tokens::get(ctx).text);
  const ImU32 ink = IM_COL32(s.r, s.g, s.b, s.a);
  const std::string name = widgets::without_colons(app.tr(TR_NOOP("Align From:")));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {k_align_gap, k_align_gap});
  ImGui::BeginGroup();
  for (int i = 0; i < 9; ++i) {
    if (i % 3 != 0) ImGui::SameLine();
    const std::string id = fmt::format("##ff_align{}", i);
    if (ImGui::InvisibleButton(id.c_str(), {k_align_cell, k_align_cell})) d.fields["align"] = i;
    rows::publish_last(ctx, ui::access::Role::button, fmt::format("{} {}", name, i + 1), i == current);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (i == current)
      dl->AddRectFilled({a.x + 2, a.y + 2}, {b.x - 2, b.y - 2}, ink);
    else
      dl->AddRect({a.x + 3, a.y + 3}, {b.x - 3, b.y - 3}, ink, 0.0f, 0, 1.0f);
  }
  ImGui::EndGroup();
  ImGui::PopStyleVar();
}

void fitting_options(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const std::string_view lang = app.state.language;
  (void)rows::check(ctx, lang, d, "autoFit", app.tr(TR_NOOP("Auto-Fit")));
  ImGui::Dummy({0.0f, k_fitting_gap});
  rows::group_heading(ctx, lang, app.tr(TR_NOOP("Content Fitting")));
  row(app, ctx, TR_NOOP("Fitting:"),
      [&] { keyed_menu(app, ctx, d, "ff_fit", "fitting", k_fittings, name_of(app.tr(TR_NOOP("Fitting:")))); });
  rows::label(ctx, lang, app.tr(TR_NOOP("Align From:")));
  ImGui::SameLine();
  align_grid(app, ctx, d);
  rows::group_heading(ctx, lang, app.tr(TR_NOOP("Crop Amount")));
  rows::grid("ff_crop", 4, [&] {
    labelled(app, ctx, d, TR_NOOP("Top:"), "cropTop", k_crop_field);
    labelled(app, ctx, d, TR_NOOP("Left:"), "cropLeft", k_crop_field);
    labelled(app, ctx, d, TR_NOOP("Bottom:"), "cropBottom", k_crop_field);
    labelled(app, ctx, d, TR_NOOP("Right:"), "cropRight", k_crop_field);
  });
}

void qr_code(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  row(app, ctx, TR_NOOP("Type:"),
      [&] { keyed_menu(app, ctx, d, "qr_type", "type", k_qr_types, name_of(app.tr(TR_NOOP("Type:")))); });
  const std::string type = d.s("type");
  const QrFields* shown = &qr_fields().front();
  for (const QrFields& f : qr_fields())
    if (f.type == type) shown = &f;
  rows::grid("qr_fields", 2, [&] {
    for (const Keyed& f : shown->fields) labelled(app, ctx, d, f.label, f.key, k_qr_field);
    labelled(app, ctx, d, TR_NOOP("Color:"), "color", k_qr_color_field);
  });
}

void insert_table(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  rows::group_heading(ctx, app.state.language, app.tr(TR_NOOP("Table Dimensions")));
  rows::grid("ins_table", 4, [&] {
    labelled(app, ctx, d, TR_NOOP("Body Rows"), "bodyRows", k_short_field);
    const std::string columns(i18n::tr_context(app.state.language, "Columns", "table"));
    rows::cell_label(ctx, app.state.language, columns);
    (void)rows::cell_field(ctx, d, "columns", k_short_field, columns);
    labelled(app, ctx, d, TR_NOOP("Header Rows"), "headerRows", k_short_field);
    labelled(app, ctx, d, TR_NOOP("Footer Rows"), "footerRows", k_short_field);
  });
}

void go_to_page(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const std::string label = app.tr(TR_NOOP("Page"));
  rows::label(ctx, app.state.language, label);
  ImGui::SameLine();
  (void)rows::field(ctx, d, "page", k_page_field, label);
}

/// A working-space menu: the profiles of `kind` by name, the closed text the field as it is.
void space_menu(ui::Context& ctx, Dialog& d, const Json& profiles, std::string_view kind, std::string name) {
  const std::string current = d.s(kind);
  std::vector<std::string> names;
  std::vector<rows::Choice> lines;
  for (const Json& p : profiles) {
    if (!p.is_object() || p.value("kind", Json(nullptr)) != Json(std::string(kind))) continue;
    const Json n = p.value("name", Json(nullptr));
    if (!n.is_string()) continue;
    names.push_back(n.get<std::string>());
    lines.push_back({names.back(), names.back() == current});
  }
  const std::string id = fmt::format("ws{}", kind);
  if (const auto picked = rows::menu(ctx, id, current, lines, widgets::k_combo_width, std::move(name)))
    d.fields[std::string(kind)] = names[*picked];
}

void color_settings(AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
  const std::string_view lang = app.state.language;
  const Json* given = d.field("profiles");
  const Json profiles = given && given->is_array() ? *given : Json::array();
  rows::grid("color_settings", 2, [&] {
    for (const auto& [kind, english] : {std::pair{"rgb", TR_NOOP("RGB:")}, std::pair{"cmyk", TR_NOOP("CMYK:")}}) {
      const std::string label = app.tr(english);
      rows::cell_label(ctx, lang, label);
      ImGui::TableNextColumn();
      space_menu(ctx, d, profiles, kind, name_of(label));
    }
    const std::string label = app.tr(TR_NOOP("Intent:"));
    rows::cell_label(ctx, lang, label);
    ImGui::TableNextColumn();
    const std::string current = d.s("intent");
    const std::optional<color::Intent> named = color::parse_intent(current);
    std::vector<rows::Choice> lines;
    for (const color::Intent i : k_intents) lines.push_back({app.tr(color::label(i)), color::intent_id(i) == current});
    const std::string closed = named ? app.tr(color::label(*named)) : std::string();
    if (const auto picked = rows::menu(ctx, "ws_intent", closed, lines, widgets::k_combo_width, name_of(label)))
      d.fields["intent"] = std::string(color::intent_id(k_intents[*picked]));
  });
  (void)rows::check(ctx, lang, d, "bpc", app.tr(TR_NOOP("Use Black Point Compensation")));
  // The answer arrives frames later; the loader writes it only into a Color Settings dialog.
  if (rows::button(ctx, app.tr(TR_NOOP("Load Profile…")))) ask_color_profile(app);
}

}  // namespace

void add_settings_bodies(BodyTable& table) {
  table.insert_or_assign("frameSize", frame_size);
  table.insert_or_assign("polygonSettings", polygon_settings);
  table.insert_or_assign("fittingOptions", fitting_options);
  table.insert_or_assign("qrCode", qr_code);
  table.insert_or_assign("insertTable", insert_table);
  table.insert_or_assign("goToPage", go_to_page);
  table.insert_or_assign("colorSettings", color_settings);
}

}  // namespace vt::app_ui::dialogs
