/*
 * Lets the user switch the separations preview between its modes, pick a plate and read ink
 * coverage under the probe. The pure functions turn settings and clicks into command parameters,
 * and pixels and inks into texts and colours; `show` draws from the current setting and gathers
 * the frame's change in one pending command. That command goes out through `send`, so the panel
 * never writes the setting itself. Plate data is only read from the canvas preview, which may
 * still be working or have failed.
 */
#include "app-ui/panels/separations.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "app-ui/canvas/core.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/separations.h"
#include "app-ui/canvas/view.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/flow.h"
#include "app-ui/chrome/controls/swatch_draw.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "base/translatable.h"
#include "color/color.h"
#include "color/lab.h"
#include "engine/separations/separations.h"
#include "engine/session.h"
#include "prepress/ink.h"
#include "ui/access.h"

namespace vt::app_ui::panels::separations {
namespace {

using Json = base::json::Value;
namespace detail = swatches::detail;

constexpr float k_chip = 12.0f;
constexpr float k_note_size = 11.0f;
constexpr float k_default_size = 13.0f;
/// Between a mode's selectable edge and its label.
constexpr float k_label_pad = 3.0f;

// Indexed by the numeric value of `prepress::Process`, so the order must match that enumeration.
constexpr std::array<std::uint8_t, 4> k_process_chips[] = {
    {0, 174, 239, 255}, {236, 0, 140, 255}, {255, 242, 0, 255}, {35, 31, 32, 255}};

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 127.5 and then 128. Values outside are clamped
// and a non-finite one becomes 0, since converting it to an integer would be undefined.
std::uint8_t channel(float v) {
  const double c = std::isfinite(v) ? std::clamp(double(v), 0.0, 1.0) : 0.0;
  return static_cast<std::uint8_t>(std::lround(c * 255.0));
}

/// How wide `widget` lays a label out: the toolkit's measure for a text it draws unchanged.
float label_width(const rtl::WidgetArea& area, const std::string& text) {
  const rtl::WidgetText shown = rtl::widget(area, text);
  if (const auto* g = std::get_if<rtl::GalleyRef>(&shown)) return (*g)->size.x;
  const std::string& plain = std::holds_alternative<std::string>(shown) ? std::get<std::string>(shown)
                                                                         : std::get<rtl::LayoutJob>(shown).text;
  return ImGui::CalcTextSize(plain.data(), plain.data() + plain.size()).x;
}

ui::Premul premul(std::array<std::uint8_t, 4> c) { return ui::Premul{c[0], c[1], c[2], c[3]}; }

/// An explanatory line: size 11 in the muted text colour.
void note(ui::Context& ctx, std::string_view text) {
  const ui::Premul muted = theme::Tokens::get(ctx).text_muted;
  // ImGui expects colours with straight alpha, while the theme stores them premultiplied.
  const ui::Rgba8 c = ui::to_straight(muted);
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(c.r, c.g, c.b, c.a));
  ImGui::SetWindowFontScale(k_note_size / k_default_size);
  (void)rtl::label({.context = ctx, .style = {.size = k_note_size, .color = muted}}, std::string(text));
  ImGui::SetWindowFontScale(1.0f);
  ImGui::PopStyleColor();
  detail::publish_last(ctx, std::string(text));
}

/// One row: the chip (when coloured), the label as a selectable, the coverage at the right. True
/// when clicked.
bool row(ui::Context& ctx, int id, std::optional<ui::Premul> chip, const std::string& label, std::string_view field,
         bool selected, const std::string& coverage) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  ImGui::PushID(id);
  // The square's space is taken even without a chip, so the labels of all rows line up.
  const ui::Rect square = detail::take(k_chip, k_chip);
  if (chip) detail::fill_rounded(square, *chip, 1.0f);
  ImGui::SameLine();
  // Spot ink names are document text: the label is painted, never parsed as a toolkit label.
  const ImVec2 size = ImGui::CalcTextSize(label.data(), label.data() + label.size());
  // The visible label is left out of the id and painted below. The extra 6 is 3 on each side,
  // which matches the offset of 3 the text is painted with.
  const bool clicked = ImGui::Selectable("##row", selected, ImGuiSelectableFlags_None, {size.x + 6.0f, 0.0f});
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
  control::add_shown_field(ctx, fmt::format("separations:{}", field), {{a.x, a.y}, {b.x, b.y}});
  ui::access::publish(ctx, {.id = ImGui::GetItemID(),
                            .role = ui::access::Role::button,
                            .label = label,
                            .selected = selected,
                            .description = coverage.empty() ? std::nullopt : std::optional(coverage)});
  const float middle = (a.y + b.y) / 2.0f;
  const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
  detail::paint_here(ctx, [&](ui::Painter& p) {
    (void)detail::text(ctx, p, label, k_default_size, tokens.text, {a.x + 3.0f, middle});
    if (!coverage.empty()) (void)detail::text(ctx, p, coverage, k_note_size, tokens.text, {right, middle}, 2);
  });
  ImGui::PopID();
  return clicked;
}

}  // namespace

// [SECTION] The pure pieces

Mode mode_of(const SeparationsSetting& setting) noexcept {
  if (!setting.on) return Mode::off;
  // Tests whether a limit is present, not its value: a limit of 0 is still the ink limit mode.
  return setting.ink_limit ? Mode::ink_limit : Mode::separations;
}

// Empty when the clicked mode is already active, so clicking it again sends nothing and a limit
// the user has set is not put back to the default.
std::optional<Json> mode_command(const SeparationsSetting& setting, Mode clicked) {
  if (mode_of(setting) == clicked) return std::nullopt;
  switch (clicked) {
    case Mode::off: return Json{{"plate", nullptr}, {"inkLimit", nullptr}};
    case Mode::separations: return Json{{"plate", "all"}, {"inkLimit", nullptr}};
    // Carries no "plate" member, unlike the other two modes, which name both.
    case Mode::ink_limit: return Json{{"inkLimit", k_default_ink_limit}};
  }
  return std::nullopt;
}

// Works as a toggle: clicking an unselected "Gold" asks for the plate "Gold", and clicking it
// again asks for "all". An absent label stands for the All Inks row.
Json row_command(const std::optional<std::string>& label, bool selected) {
  if (!label || selected) return Json{{"plate", "all"}};
  return Json{{"plate", *label}};
}

std::string coverage_text(std::optional<double> percent) {
  if (!percent || !std::isfinite(*percent)) return {};
  // Rounding is done in double; -0.4 shows as 0%, not -0%.
  const double r = std::round(*percent);
  return fmt::format("{:.0f}%", r == 0.0 ? 0.0 : r);
}

// Converts a point in the sheet's coordinates to a pixel of its plates. With a scale of 2, a point
// 10.3 to the right of the origin lies at 20.6 and falls in column 20. Truncation works as a floor
// here because negative values have been turned away before it.
std::optional<std::array<std::uint32_t, 2>> coverage_pixel(const Sheet& sheet, std::array<double, 2> point) {
  const double scale = double(sheet.plates.ppi) / k_points_per_inch;
  const double x = scale * (point[0] - sheet.origin[0]), y = scale * (point[1] - sheet.origin[1]);
  // Compared in double before converting: a value past the plates or not finite has no pixel.
  if (!std::isfinite(x) || !std::isfinite(y) || x < 0.0 || y < 0.0) return std::nullopt;
  // The far edges are excluded: a plate 100 pixels wide has columns 0 to 99, so x = 100 has none.
  if (x >= double(sheet.plates.width) || y >= double(sheet.plates.height)) return std::nullopt;
  return std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
}

// Lab spots are converted straight to sRGB and the others by way of their CMYK values; the result
// is always opaque.
std::array<std::uint8_t, 4> ink_color(const prepress::Spot& spot) {
  const color::Float3 rgb = std::visit(
      [](const auto& c) -> color::Float3 {
        if constexpr (std::is_same_v<std::decay_t<decltype(c)>, prepress::LabSpot>)
          return color::lab_to_srgb(color::Lab{c.l, c.a, c.b});
        else
          return color::Color::cmyk(c.cmyk[0], c.cmyk[1], c.cmyk[2], c.cmyk[3]).to_rgb();
      },
      spot.color);
  return {channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255};
}

std::array<std::uint8_t, 4> ink_color(const Sheet& sheet, std::size_t index) {
  const auto inks = sheet.plates.inks.inks();
  // An index past the ink list gives opaque black instead of reading outside it.
  if (index >= inks.size()) return {0, 0, 0, 255};
  // The mask keeps the index within the four chips whatever value the enumeration holds.
  if (const auto* p = std::get_if<prepress::Process>(&inks[index])) return k_process_chips[std::size_t(*p) & 3u];
  return ink_color(std::get<prepress::Spot>(inks[index]));
}

// [SECTION] The panel

void send(AppCore& app, Json params) {
  const auto ran = app.run("view.separations", std::move(params));
  if (!ran) app.status_error(TR_NOOP("Separations Preview"), ran.error());
}

void show(CanvasCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  const SeparationsSetting& setting = app.separations_setting();
  // At most one command is sent per frame. Widgets further down only fill this when it is still
  // empty, so the first change wins.
  std::optional<Json> pending;
  // 1. The mode row, mirrored for a right-to-left interface.
  const Mode mode = mode_of(setting);
  constexpr std::pair<Mode, std::string_view> k_modes[] = {
      {Mode::off, TR_NOOP("Off")}, {Mode::separations, TR_NOOP("Separations")}, {Mode::ink_limit, TR_NOOP("Ink Limit")}};
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const rtl::WidgetArea text_area{.context = ctx, .style = {.size = k_default_size, .color = tokens.text}};
  std::array<std::string, std::size(k_modes)> labels;
  std::array<ui::Vec2, std::size(k_modes)> sizes;
  // Every label is measured before the flow starts, as it needs all sizes to place the row. A
  // label 40 wide gives an item of 40 + 2 * 3 = 46.
  for (std::size_t i = 0; i < std::size(k_modes); ++i) {
    labels[i] = app.tr(k_modes[i].second);
    sizes[i] = {label_width(text_area, labels[i]) + 2.0f * k_label_pad, ImGui::GetTextLineHeight()};
  }
  const bool mirrored = i18n::is_rtl(app.state.language);
  const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
  flow(ctx, sizes, {spacing.x, spacing.y}, mirrored, [&](std::size_t i) {
    const auto& [m, english] = k_modes[i];
    ImGui::PushID(int(i));
    const bool clicked = ImGui::Selectable("##mode", m == mode, ImGuiSelectableFlags_None, {sizes[i].x, sizes[i].y});
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
    // Published under the English name, so the field's name stays the same in every interface
    // language; the access label is the translated one.
    control::add_shown_field(ctx, fmt::format("separations:{}", english), {{a.x, a.y}, {b.x, b.y}});
    ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = labels[i],
                              .selected = m == mode});
    detail::paint_here(ctx, [&](ui::Painter& p) {
      (void)detail::start_text(ctx, p, labels[i], k_default_size, tokens.text, {{a.x, a.y}, {b.x, b.y}}, k_label_pad,
                               mirrored);
    });
    ImGui::PopID();
    if (clicked && !pending) pending = mode_command(setting, m);
  });
  // 2. The limit's drag field; every change is sent so the canvas follows the drag.
  if (setting.on && setting.ink_limit) {
    ImGui::AlignTextToFramePadding();
    (void)rtl::label(text_area, labels[2]);
    ImGui::SameLine();
    // The field works on a tidy copy: a limit out of range is shown clamped and a non-finite one
    // as 0, but neither is sent back until the user changes the field.
    float limit = std::isfinite(*setting.ink_limit) ? std::clamp(*setting.ink_limit, 0.0f, k_max_ink_limit) : 0.0f;
    ImGui::SetNextItemWidth(std::max(60.0f, ImGui::GetContentRegionAvail().x));
    const bool changed =
        ImGui::DragFloat("##ink_limit", &limit, 1.0f, 0.0f, k_max_ink_limit, "%.0f %%", ImGuiSliderFlags_AlwaysClamp);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
    ui::access::publish(ctx, {.id = ImGui::GetItemID(),
                              .role = ui::access::Role::text_field,
                              .label = app.tr(TR_NOOP("Ink Limit")),
                              .value = double(limit),
                              .min = 0.0,
                              .max = double(k_max_ink_limit)});
    if (changed && !pending) pending = Json{{"inkLimit", limit}};
  }
  // 3.
  if (pending) {
    // Drawing stops here, so the rows below are not built from a setting this command may just
    // have altered.
    send(app, std::move(*pending));
    return;
  }
  // 4.
  if (!setting.on) {
    note(ctx, app.tr(TR_NOOP("Shows the plates the exported PDF prints.")));
    return;
  }
  // 5.
  ImGui::Separator();
  const engine::DocState* active = app.session.active();
  if (!active) return;
  const std::optional<doc::SpreadRef> spread = canvas::view::current_spread(app);
  // Parent spreads have no rows; the panel ends at the separator for them, as it does without an
  // open document.
  if (!spread || spread->is_parent()) return;
  // 6. Only what the worker finished for this document; the panel never separates.
  canvas::separations::Preview& preview = app.pictures().separations;
  // Looked up by spread and document together, so a picture made for another document with the
  // same spread index is not shown.
  const canvas::separations::Entry* entry = preview.shown(spread->index, active->uid);
  if (!entry) {
    note(ctx, app.tr(TR_NOOP("Separating\u2026")));
    return;
  }
  if (!entry->result) {
    note(ctx, entry->result.error());
    return;
  }
  // Holding a shared pointer keeps the sheet alive to the end of the frame, even if the preview
  // replaces its entry meanwhile.
  const std::shared_ptr<const Sheet> sheet = *entry->result;
  if (!sheet) {
    note(ctx, app.tr(TR_NOOP("Separating\u2026")));
    return;
  }
  // 7.
  std::optional<engine::separations::Coverage> coverage;
  // The probe counts only on the spread shown here, and the sheet must offer a coverage function.
  // Otherwise `coverage` stays empty and the rows appear without percentages.
  if (preview.probe && preview.probe->first == spread->index && sheet->seams && sheet->seams->coverage_at)
    if (const auto pixel = coverage_pixel(*sheet, preview.probe->second))
      coverage = sheet->seams->coverage_at(sheet->plates, (*pixel)[0], (*pixel)[1], {});
  // 9.
  if (row(ctx, -1, std::nullopt, app.tr(TR_NOOP("All Inks")), "All Inks", !setting.plate,
          coverage_text(coverage ? std::optional(double(coverage->total)) : std::nullopt)) &&
      !pending)
    pending = row_command(std::nullopt, false);
  // 10.
  const std::optional<std::size_t> chosen = setting.plate ? sheet->ink(*setting.plate) : std::nullopt;
  const std::vector<std::pair<std::string, bool>> inks = sheet->inks();
  for (std::size_t i = 0; i < inks.size(); ++i) {
    const bool selected = chosen == i;
    // The coverage list is checked for its own length; an ink beyond its end gets a row without a
    // percentage.
    const std::optional<double> value =
        coverage && i < coverage->inks.size() ? std::optional(double(coverage->inks[i])) : std::nullopt;
    if (row(ctx, int(i), premul(ink_color(*sheet, i)), inks[i].first, inks[i].first, selected, coverage_text(value)) &&
        !pending)
      pending = row_command(inks[i].first, selected);
  }
  // 11.
  const std::string not_separated = app.tr(TR_NOOP("not separated"));
  // Inks named here have no plate of their own to show, so they appear as plain notes that cannot
  // be clicked.
  for (const std::string& name : sheet->plates.unseparated) note(ctx, fmt::format("{} ({})", name, not_separated));
  // 12.
  if (pending) send(app, std::move(*pending));
}

// The name is the panel's id in the registry, and the adapter lets `show` receive the canvas core
// it needs.
void add_body(dock::BodyTable& bodies) { bodies.set("separations", dock::over_app<CanvasCore>(show)); }

}  // namespace vt::app_ui::panels::separations
