/*
 * Draws the effects of the first selected item: blending and opacity, a summary line, the drop
 * shadow, group transparency and the "fx" menu. Each control reads the item as copied at the start
 * of the frame and writes its change into one shared Edit slot. After everything is drawn, that
 * edit runs first and then the effects dialog opens if a menu entry was chosen. The item isn't
 * changed while its controls are being laid out.
 */
#include "app-ui/panels/properties/object_panels/effects.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "app-ui/commands/menus/openers.h"
#include "app-ui/kit/app_core.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/panels/properties/appearance.h"
#include "app-ui/panels/properties/object_panels/rows.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object_panels {
namespace {

using Json = base::json::Value;
using color::BlendMode;

// This order is only that of the menu: entries are compared and stored by mode, not by position,
// so rows can move without changing what gets sent.
constexpr BlendMode k_blend_menu[] = {
    BlendMode::normal,     BlendMode::multiply,    BlendMode::screen,     BlendMode::overlay,
    BlendMode::soft_light, BlendMode::hard_light,  BlendMode::color_dodge, BlendMode::color_burn,
    BlendMode::darken,     BlendMode::lighten,     BlendMode::difference, BlendMode::exclusion,
    BlendMode::hue,        BlendMode::saturation,  BlendMode::color,      BlendMode::luminosity};
// The labels the modes show, for the template.
[[maybe_unused]] constexpr std::string_view k_blend_labels[] = {
    TR_NOOP("Normal"),     TR_NOOP("Darken"),     TR_NOOP("Multiply"),   TR_NOOP("Color Burn"),
    TR_NOOP("Lighten"),    TR_NOOP("Screen"),     TR_NOOP("Color Dodge"), TR_NOOP("Overlay"),
    TR_NOOP("Soft Light"), TR_NOOP("Hard Light"), TR_NOOP("Difference"), TR_NOOP("Exclusion"),
    TR_NOOP("Hue"),        TR_NOOP("Saturation"), TR_NOOP("Color"),      TR_NOOP("Luminosity")};

constexpr float k_blend_width = 130.0f;
constexpr float k_column_gap = 6.0f;
constexpr float k_row_gap = 4.0f;
// Widths of the caption, field, caption and field of one grid row; captions and fields both take
// theirs from here, which keeps the rows aligned.
constexpr std::array<float, 4> k_columns{60.0f, 56.0f, 44.0f, 50.0f};

/// One change of the frame: the command and its argument; a later control replaces an earlier one.
using Edit = std::optional<std::pair<std::string_view, Json>>;

/// The x of grid column `c` (0 to 3) from `left`.
float column_x(float left, std::size_t c) {
  // Adds the widths and gaps of the columns before c: column 0 is left itself, column 1 is left +
  // 66, column 2 is left + 128 and column 3 is left + 178.
  float x = left;
  for (std::size_t k = 0; k < c; ++k) x += k_columns[k] + k_column_gap;
  return x;
}

void caption_at(ui::Context& ctx, float x, const std::string& text, std::size_t column) {
  // Continues the current line, so the first cell of the row must already be drawn.
  ImGui::SameLine(x);
  caption_cell(ctx, text, k_columns[column]);
}

/// The drop-shadow grid "dsg" of a shadow that is on.
void shadow_grid(AppCore& app, ui::Context& ctx, const doc::DropShadow& s, double global_angle, Edit& edit) {
  const ui::scope::Id scope{"dsg"};
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{k_column_gap, k_row_gap});
  const float left = ImGui::GetCursorPosX();
  // Builds a change of a single key and repeats "on": a distance of 4 sends {"on": true,
  // "distance": 4}. The shadow's other values aren't part of the command.
  const auto shadow = [&](std::string_view key, Json v) {
    Json p{{"on", true}};
    p[std::string(key)] = std::move(v);
    edit.emplace("object.dropShadow", std::move(p));
  };
  // 1.
  caption_cell(ctx, app.tr("Distance"), k_columns[0]);
  ImGui::SameLine(column_x(left, 1));
  if (const auto v = field(ctx, widgets::NumField::number("dsd", s.distance, " pt", 1).width(k_columns[1]), k_columns[1]))
    shadow("distance", *v);
  caption_at(ctx, column_x(left, 2), app.tr("Angle"), 2);
  ImGui::SameLine(column_x(left, 3));
  // A shadow that follows the global light shows the document's angle instead of its own. Typing a
  // new angle then goes to "object.globalLight" and changes the shared setting; otherwise only
  // this shadow's angle changes.
  const double angle = s.global_light ? global_angle : s.angle;
  if (const auto v = field(ctx, widgets::NumField::number("dsa", angle, "°", 0).width(k_columns[3]), k_columns[3])) {
    if (s.global_light) edit.emplace("object.globalLight", Json{{"angle", *v}});
    else shadow("angle", *v);
  }
  // 2.
  ImGui::SetCursorPosX(column_x(left, 3));
  bool global = s.global_light;
  const ui::Response g = widgets::checkbox(ctx, app.tr("Use Global Light"), global);
  ui::rects::record(ctx, g.id, g.rect);
  if (g.changed) shadow("globalLight", global);
  // 3.
  caption_cell(ctx, app.tr("Opacity"), k_columns[0]);
  ImGui::SameLine(column_x(left, 1));
  // Shown as a percentage but stored as a fraction, so an entry of 75 is sent as 0.75.
  if (const auto v = field(ctx,
                           widgets::NumField::number("dso", properties::object::opacity_percent(s.opacity), "%", 0)
                               .width(k_columns[1]),
                           k_columns[1]))
    shadow("opacity", *v / 100.0);
  caption_at(ctx, column_x(left, 2), app.tr("Size"), 2);
  ImGui::SameLine(column_x(left, 3));
  if (const auto v = field(ctx, widgets::NumField::number("dss", s.size, " pt", 1).width(k_columns[3]), k_columns[3]))
    shadow("size", *v);
}

/// The "fx" button and its menu: the section chosen in this frame, if any.
std::optional<std::string_view> fx_menu(AppCore& app, ui::Context& ctx) {
  const std::string label = "fx";
  // The text width plus 12, but at least 28: a text 14 wide would give 26 and is raised to 28.
  const ImVec2 size{std::max(28.0f, ImGui::CalcTextSize(label.c_str()).x + 12.0f), 20.0f};
  const bool clicked = ImGui::Button("fx", size);
  // This and the hover test below refer to the item submitted last, so no other widget may come
  // between them and the button.
  const ui::Response anchor = ui::last_item(ctx);
  ui::rects::record(ctx, anchor.id, anchor.rect);
  ui::access::publish(ctx, {.id = anchor.id, .role = ui::access::Role::button, .label = label});
  if (ImGui::IsItemHovered()) rtl::tooltip(ctx, app.tr("Add an object effect to the selected target"));
  ui::combo::Menu menu = ui::combo::Menu::with_popup(ctx, ui::combo::popup_id(anchor.id), anchor);
  // Tall enough for every entry without a scroll bar.
  menu.width(200.0f).max_height(float(effects_menu().size()) * 26.0f + 16.0f);
  // A click while the menu is already open doesn't open it again.
  if (clicked && !menu.is_open(ctx)) menu.open(ctx);
  std::optional<std::string_view> chosen;
  (void)menu.show(
      ctx, [] {},
      [&] {
        for (std::size_t k = 0; k < effects_menu().size(); ++k) {
          // The ellipsis belongs to the shown text only; the id returned for the entry is left as
          // it is.
          const std::string text = fmt::format("{}…", app.tr(effects_menu()[k].label));
          if (choice(ctx, int(k), text, false, 180.0f)) chosen = effects_menu()[k].id;
        }
        // Closing waits until the loop is done, so the remaining entries are still drawn in the
        // frame of the choice.
        if (chosen) ImGui::CloseCurrentPopup();
      },
      nullptr);
  return chosen;
}

}  // namespace

std::span<const BlendMode> blend_menu() noexcept { return k_blend_menu; }
// The menu lists the pages of the effects dialog itself, so a page added there appears here and
// its id can be passed to the opener.
std::span<const EffectsEntry> effects_menu() noexcept { return effects_dialog::pages(); }

// Returns the untranslated key; the caller passes it through app.tr.
std::string_view summary_heading(bool group) noexcept { return group ? TR_NOOP("Group:") : TR_NOOP("Object:"); }

// The label must be translated already, and opacity is the stored fraction, not a percentage.
std::string summary_text(std::string_view blend_label, double opacity) {
  return fmt::format("{} {}%", blend_label, properties::object::opacity_percent(opacity));
}

// Turns typed percentages into the stored range 0 to 1: 45 gives 0.45, 150 gives 1 and -5 gives 0.
double entered_opacity(double percent) noexcept { return std::clamp(percent / 100.0, 0.0, 1.0); }

void effects_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const engine::DocState* state = std::as_const(app.session).active();
  // Without a document the panel stays empty; the notice below is for a document whose selection
  // is empty or whose first selected id isn't found.
  if (!state) return;
  const doc::Item* found = state->selection.items.empty() ? nullptr : state->doc->item(state->selection.items.front());
  if (!found) {
    notice(ctx, app.tr("Select an object."));
    return;
  }
  // Drawing works on this copy, so all controls of the frame agree on the same values.
  const doc::Item item = *found;
  const double global_angle = state->doc->settings.global_light;
  const bool group = item.is_group();
  const doc::DropShadow shadow = item.effects->drop_shadow;
  // Holds one command at most. Since emplace replaces the content, a control further down wins if
  // two report a change in the same frame.
  Edit edit;
  const ui::scope::Id scope{"effects_panel"};
  // 2.
  {
    const auto combo = rtl::with_face(ui::combo::ComboBox::from_id_salt("blend"), area.context,
                                      app.tr(color::label(item.blend)), i18n::is_rtl(app.state.language))
                           .width(k_blend_width)
                           .show_ui(ctx, [&] {
                             for (std::size_t k = 0; k < std::size(k_blend_menu); ++k) {
                               // Choosing a mode sends the item's present opacity along with it,
                               // whereas the opacity field sends opacity alone.
                               const BlendMode m = k_blend_menu[k];
                               if (choice(ctx, int(k), app.tr(color::label(m)), m == item.blend, k_blend_width))
                                 edit.emplace("object.opacity",
                                              Json{{"opacity", double(item.opacity)}, {"blend", color::stored_name(m)}});
                             }
                           });
    widgets::name_combo(ctx, combo.response, app.tr("Blending"));
    ui::rects::record(ctx, combo.response.id, combo.response.rect);
    ImGui::SameLine();
    caption_cell(ctx, app.tr("Opacity"), 46.0f);
    if (const auto v = field(
            ctx, widgets::NumField::number("eop", properties::object::opacity_percent(item.opacity), "%", 0).width(46.0f),
            46.0f))
      edit.emplace("object.opacity", Json{{"opacity", entered_opacity(*v)}});
  }
  // 3.
  {
    const std::string heading = app.tr(summary_heading(group));
    // The font may be missing; push and pop test the same pointer, so ImGui's font stack stays
    // balanced either way.
    ImFont* strong = theme::font(ctx, theme::semibold(12.0f));
    if (strong) ImGui::PushFont(strong);
    ImGui::AlignTextToFramePadding();
    rtl::text(area.context, heading);
    if (strong) ImGui::PopFont();
    ImGui::SameLine();
    const std::string text = summary_text(app.tr(color::label(item.blend)), item.opacity);
    rtl::text(area.context, text);
    // Published whole, where scripts read what the panel says.
    const ui::WidgetId id = ImGui::GetID("summary");
    // GetID submits no item, so this rectangle is that of the last item drawn for the summary
    // text, not of the heading, though the published label contains both.
    const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
    ui::rects::record(ctx, id, {{lo.x, lo.y}, {hi.x, hi.y}});
    ui::access::publish(ctx, {.id = id, .role = ui::access::Role::label, .label = heading + " " + text});
  }
  // 4.
  widgets::divider(ctx);
  // 5.
  bool on = shadow.on;
  // The box flips only the local flag; the stored one changes when the command runs at the end of
  // the frame.
  const ui::Response box = widgets::checkbox(ctx, app.tr("Drop Shadow"), on);
  ui::rects::record(ctx, box.id, box.rect);
  if (box.changed) edit.emplace("object.dropShadow", Json{{"on", on}});
  // 6. As stored: a box ticked in this frame shows the grid from the next.
  if (shadow.on) shadow_grid(app, ctx, shadow, global_angle, edit);
  // 7.
  widgets::divider(ctx);
  // 8.
  {
    // Both boxes stay visible but are disabled for an item that isn't a group, and the group test
    // is repeated before a change is accepted. Each sends only its own key, so toggling one
    // doesn't restate the other.
    const ui::scope::Disabled off(!group);
    bool isolate = item.isolate, knockout = item.knockout;
    const ui::Response a = widgets::checkbox(ctx, app.tr("Isolate Blending"), isolate);
    ui::rects::record(ctx, a.id, a.rect);
    ImGui::SameLine();
    const ui::Response b = widgets::checkbox(ctx, app.tr("Knockout Group"), knockout);
    ui::rects::record(ctx, b.id, b.rect);
    if (group && a.changed) edit.emplace("object.transparencyGroup", Json{{"isolate", isolate}});
    if (group && b.changed) edit.emplace("object.transparencyGroup", Json{{"knockout", knockout}});
  }
  // 9.
  const std::optional<std::string_view> section = fx_menu(app, ctx);
  // Runs before the dialog is opened, so a change made in this frame is submitted first.
  if (edit) (void)app.run(edit->first, std::move(edit->second));
  // Most frames end here, with no menu entry chosen; past this point the id goes to the installed
  // opener, or the status line reports that none is installed.
  if (!section) return;
  if (const auto open = menus::openers::installed().effects)
    (void)open(app, *section);
  else
    app.status(menus::openers::not_installed("effects.dialog"));
}

}  // namespace vt::app_ui::panels::properties::object_panels
