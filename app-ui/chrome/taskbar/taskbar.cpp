/*
 * Draws a floating bar of quick controls over a canvas pane and turns its clicks into commands
 * that go through the app. show() is the per-frame entry: it collects the facts, lets shown()
 * decide, places the window with place(), then draws the grip, the text or object controls chosen
 * by variant(), and the More menu. The row's width is only known once drawn, so it is kept per
 * pane in temporary memory and used by the following frame. Placement, visibility and command
 * building are plain functions without drawing, and pinned places are offsets from the canvas
 * corner.
 */
#include "app-ui/chrome/taskbar/taskbar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/chrome/font_menu/pickers.h"
#include "app-ui/chrome/controls/paint.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/chrome/controls/swatch_list.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::taskbar {
namespace {

using Json = base::json::Value;
using chrome::draw::im;

constexpr Choice k_align[] = {
    {TR_NOOP("Align Left"), "left"},     {TR_NOOP("Align Center"), "center"},          {TR_NOOP("Align Right"), "right"},
    {TR_NOOP("Justify"), "leftJustified"}, {TR_NOOP("Justify All"), "fullyJustified"},
};
constexpr Choice k_auto_size[] = {
    {TR_NOOP("Off"), "off"},
    {TR_NOOP("Height Only"), "heightOnly"},
    {TR_NOOP("Width Only"), "widthOnly"},
    {TR_NOOP("Height and Width"), "heightAndWidth"},
};
constexpr double k_size_presets[] = {6, 8, 9, 10, 11, 12, 14, 18, 24, 30, 36, 48, 60, 72};
constexpr double k_weight_presets[] = {0.25, 0.5, 1, 2, 3, 4, 6, 8, 10};
constexpr float k_grip_w = 12.0f, k_grip_h = 20.0f, k_chip = 17.0f, k_spacing = 6.0f;
constexpr float k_shadow_offset = 2.0f, k_shadow_blur = 8.0f, k_shadow_alpha = 80.0f, k_radius = 6.0f;
// BeginPopupEx, unlike BeginPopup, adds no sizing or title flags of its own, so each popup here
// has to pass them.
constexpr ImGuiWindowFlags k_popup_flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;

/// The bar's colours: the theme's chrome tokens, as the bar's palette maps them.
struct Colours {
  ui::Premul background, outline, label, icon, grip_hot, hover, button_border;
};
Colours colours(ui::Context& ctx) {
  const theme::Tokens t = theme::Tokens::get(ctx);
  return {t.chrome_bg, t.border, t.text, t.icon, t.text_strong, t.hover_bg, t.control_border};
}

// The result is dropped, so a caller cannot tell a failed command from a successful one; the
// controls read the selection again on the next frame instead.
void run(AppCore& app, const Command& c) { (void)app.run(c.id, c.params); }

/// Puts the next item of the row on this line, `spacing` after the last, centred in the row.
void next(float h, bool first = false) {
  if (!first) ImGui::SameLine(0.0f, k_spacing);
  // This has to follow SameLine, which puts the cursor back at the previous item's height. The
  // floor keeps the offset whole: in a row of, say, 40 points a 21-point item starts at 9, not
  // 9.5.
  ImGui::SetCursorPosY(std::floor((k_height - h) * 0.5f));
}

/// Records a widget's place for scripts and tests, and publishes it under `label`.
void publish(ui::Context& ctx, const ui::Response& r, ui::access::Role role, std::string label) {
  // Id 0 means "no item" in ImGui, so there is nothing to record or publish under it.
  if (r.id == 0) return;
  ui::rects::record(ctx, r.id, r.rect);
  ui::access::publish(ctx, {.id = r.id, .role = role, .label = std::move(label)});
}

// The state passed on is a constant false, so the toggle serves as a plain push button. The
// tooltip doubles as the accessible label.
ui::Response icon_toggle(ui::Context& ctx, std::string_view icon, std::string_view tooltip) {
  next(21.0f);
  const ui::Response r = widgets::icon_toggle(ctx, icon, false, tooltip);
  publish(ctx, r, ui::access::Role::button, std::string(tooltip));
  return r;
}

void separator(const Colours& c) {
  next(24.0f);
  // The line below goes straight to the draw list, which takes no room in the layout; the Dummy
  // reserves it and gives the position to draw at.
  ImGui::Dummy({1.0f, 24.0f});
  const ImVec2 lo = ImGui::GetItemRectMin();
  ImGui::GetWindowDrawList()->AddLine({lo.x + 0.5f, lo.y}, {lo.x + 0.5f, lo.y + 24.0f}, im(c.outline), 1.0f);
}

/// A 17-point chip of `swatch` that opens the document's swatch list; the name picked in this frame.
std::optional<std::string> swatch_chip(ui::Context& ctx, const doc::Document& doc, std::string_view key,
                                       const std::string& swatch, bool stroke, const std::string& tip,
                                       const std::string& label) {
  next(k_chip);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Rect r{{at.x, at.y}, {at.x + k_chip, at.y + k_chip}};
  ImGui::Dummy({k_chip, k_chip});
  const ImGuiID id = ImGui::GetID(key.data(), key.data() + key.size());
  const ui::Response resp = ui::interact(ctx, id, r, ui::Sense::clicks());
  publish(ctx, resp, ui::access::Role::combo_box, label);
  const theme::Tokens t = theme::Tokens::get(ctx);
  const widgets::Paint paint = widgets::swatch_colors(doc, swatch, 1.0f);
  panels::properties::paint_here(ctx, [&](ui::Painter& p) {
    if (stroke)
      widgets::paint_stroke_chip(p, r, paint, ui::Premul{0x14, 0x14, 0x14, 0xff});
    else
      widgets::paint_chip(p, r, paint);
    // Drawn after the paint and aligned inside, so the border lies over the colour and stays
    // within the chip's 17 points.
    p.stroke_rect(r, 1.0f, t.control_border, ui::StrokeAlign::inside);
  });
  if (resp.hovered) rtl::tooltip(ctx, tip);
  const ImGuiID popup = ImGui::GetID("swatches");
  if (resp.clicked) ImGui::OpenPopupEx(popup);
  std::optional<std::string> picked;
  ImGui::SetNextWindowPos({r.min.x, r.max.y});
  if (ImGui::BeginPopupEx(popup, k_popup_flags)) {
    picked = panels::swatch_list(ctx, doc, swatch);
    ImGui::EndPopup();
  }
  return picked;
}

// Reads a string out of `part`. The type is checked before the conversion, so a missing key, a
// number or a null gives `fallback` instead of an exception.
std::string member(const Json& part, std::string_view key, std::string_view fallback) {
  const auto it = part.find(key);
  return it != part.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

// A split button made by hand: the main part fits the frame's height at once, the arrow opens a
// menu with all the auto-size modes. Both parts share one Dummy in the layout but have ids of
// their own, so each is hovered and clicked separately.
void fit_text(AppCore& app, ui::Context& ctx, const Colours& c) {
  const std::string label = app.tr("Fit Text");
  ImFont* font = theme::font(ctx, theme::FontChoice{"proportional", 11.0f});
  // Pushed before the text is measured and popped only after it is drawn, so that the width and
  // the vertical centring below belong to the same font. Push and pop hang on the same test, which
  // keeps the font stack balanced when no font is found.
  if (font) ImGui::PushFont(font);
  const float text_w = ImGui::CalcTextSize(label.c_str()).x;
  // 26 for the icon and its margins, 8 after the text and 18 for the arrow: a label 40 wide gives
  // 92, with the main part from 0 to 74 and the arrow from 74 to 92.
  const float w = text_w + 26.0f + 8.0f + 18.0f, h = 21.0f;
  next(h);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({w, h});
  const ui::Rect main{{at.x, at.y}, {at.x + w - 18.0f, at.y + h}}, arrow{{at.x + w - 18.0f, at.y}, {at.x + w, at.y + h}};
  const ui::Response m = ui::interact(ctx, ImGui::GetID("split/Fit Text"), main, ui::Sense::clicks());
  const ui::Response a = ui::interact(ctx, ImGui::GetID("splitseg/Fit Text"), arrow, ui::Sense::clicks());
  publish(ctx, m, ui::access::Role::button, label);
  publish(ctx, a, ui::access::Role::button, app.tr("Fit Text options"));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The hover fill goes into the draw list first, as later entries cover earlier ones and the
  // icon, text and border must stay visible on it.
  for (const auto* part : {&m, &a})
    if (part->hovered) dl->AddRectFilled({part->rect.min.x, part->rect.min.y}, {part->rect.max.x, part->rect.max.y}, im(c.hover));
  panels::properties::paint_here(ctx, [&](ui::Painter& p) {
    icons::paint(p, {{at.x + 5.0f, at.y + 2.5f}, {at.x + 21.0f, at.y + 18.5f}}, "fit-text", c.icon);
    widgets::chevron_down(p, {(arrow.min.x + arrow.max.x) * 0.5f, (arrow.min.y + arrow.max.y) * 0.5f}, c.icon);
  });
  dl->AddText({at.x + 26.0f, at.y + (h - ImGui::GetFontSize()) * 0.5f}, im(c.label), label.c_str());
  if (font) ImGui::PopFont();
  dl->AddRect({at.x, at.y}, {at.x + w, at.y + h}, im(c.button_border), 0.0f, 0, 1.0f);
  dl->AddLine({arrow.min.x, arrow.min.y}, {arrow.min.x, arrow.max.y}, im(c.button_border), 1.0f);
  if (m.hovered) rtl::tooltip(ctx, app.tr("Fit frame height to text"));
  if (m.clicked) run(app, auto_size_command("heightOnly"));
  const ImGuiID popup = ImGui::GetID("fit_text_menu");
  if (a.clicked) ImGui::OpenPopupEx(popup);
  // Set on every frame, open or not: a closed popup discards the position in BeginPopupEx, so it
  // does not pass to the next window.
  ImGui::SetNextWindowPos({arrow.min.x, arrow.max.y});
  if (ImGui::BeginPopupEx(popup, k_popup_flags)) {
    for (const Choice& choice : k_auto_size) {
      const std::string text = app.tr(choice.label);
      const bool chosen = ImGui::Button(rtl::Shown(ctx, text).c_str());
      // last_item refers to the item drawn just before, so this must come ahead of any other
      // widget.
      publish(ctx, ui::last_item(ctx), ui::access::Role::button, text);
      if (chosen) {
        run(app, auto_size_command(choice.value));
        // A Button, unlike a Selectable, leaves the popup open when clicked, so it is closed by
        // hand.
        ImGui::CloseCurrentPopup();
      }
    }
    ImGui::EndPopup();
  }
}

// An icon button showing the current alignment, with a menu of the choices below it. A value that
// is not in the menu, such as "rightJustified", still gets an icon from align_icon but ticks no
// entry.
void alignment(AppCore& app, ui::Context& ctx, std::string_view current) {
  const std::string tip = app.tr("Paragraph alignment");
  const ui::Response r = icon_toggle(ctx, align_icon(current), tip);
  const ImGuiID popup = ImGui::GetID("tb_align");
  if (r.clicked) ImGui::OpenPopupEx(popup);
  ImGui::SetNextWindowPos({r.rect.min.x, r.rect.max.y});
  if (ImGui::BeginPopupEx(popup, k_popup_flags)) {
    for (const Choice& choice : k_align) {
      const std::string text = app.tr(choice.label);
      const bool chosen = ImGui::Selectable(rtl::Shown(ctx, text).c_str(), choice.value == current);
      publish(ctx, ui::last_item(ctx), ui::access::Role::button, text);
      if (chosen) {
        run(app, align_command(choice.value));
        ImGui::CloseCurrentPopup();
      }
    }
    ImGui::EndPopup();
  }
}

/// The same in every window, so that the canvas can ask whether it is dragged.
ui::WidgetId grip_id(std::uint8_t pane) {
  const ui::MemoryId key = ui::MemoryId::of("task_bar_grip").with(pane);
  // Folds the key's upper half into its lower half, so that both count in the narrower id.
  // ImGui::GetID is avoided because it mixes in the current window's id stack, and show() needs
  // this id before the bar's window begins.
  const auto id = static_cast<ui::WidgetId>(key.value ^ (key.value >> 32));
  // 0 would read as "no widget", so that one result is moved to 1.
  return id != 0 ? id : 1;
}

// Draws the handle and turns its drag into a new bar position. `at` is the bar's corner on screen
// in this frame and `canvas` the area it must stay in; the command receives the place relative to
// the canvas corner.
void grip(AppCore& app, ui::Context& ctx, const Colours& c, ui::Rect canvas, ui::Vec2 at, float width,
          std::uint8_t pane) {
  next(k_grip_h, true);
  const ImVec2 lo = ImGui::GetCursorScreenPos();
  ImGui::Dummy({k_grip_w, k_grip_h});
  const ui::Rect r{{lo.x, lo.y}, {lo.x + k_grip_w, lo.y + k_grip_h}};
  const ui::WidgetId id = grip_id(pane);
  const ui::Response g = ui::interact(ctx, id, r, ui::Sense::drags());
  publish(ctx, g, ui::access::Role::button, app.tr("Move Bar"));
  panels::properties::text::record_shown(ctx, "task_bar_grip", r);
  panels::properties::paint_here(ctx, [&](ui::Painter& p) {
    icons::paint(p, r, "grip", g.hovered || g.dragged ? c.grip_hot : c.icon);
  });
  // The drag is tested first because the pointer usually hovers the grip while dragging it.
  if (g.dragged) ctx.set_cursor_icon(ui::CursorIcon::grabbing);
  else if (g.hovered) ctx.set_cursor_icon(ui::CursorIcon::grab);
  // A grip that is held still sends no command, so the position is not written again on each frame
  // of the press.
  if (g.dragged && (g.delta.x != 0.0f || g.delta.y != 0.0f)) {
    // The movement is added to the bar's present place and clamped before it is stored. With the
    // canvas at (100, 50), the bar at (300, 200) and a delta of (5, -3), the bar goes to (305,
    // 197), sent as (205, 147) if it fits.
    const ui::Vec2 moved = inside(canvas, {at.x + g.delta.x, at.y + g.delta.y}, width);
    run(app, drag_command({moved.x - canvas.min.x, moved.y - canvas.min.y}));
  }
}

/// A few expanding translucent rounded rectangles below the bar, for its shadow.
void shadow(ImDrawList& dl, ImVec2 lo, ImVec2 hi) {
  constexpr int k_rings = 4;
  // The shadow reaches beyond the bar's window, whose own clip rectangle would cut it off.
  dl.PushClipRectFullScreen();
  // Each ring has an alpha of 80 / 4 = 20 and grows by 4, 3, 2 and 1 points in turn. They overlap,
  // so the shadow is darkest next to the bar, where all four add up, and fades outwards.
  for (int i = k_rings; i >= 1; --i) {
    const float grow = k_shadow_blur * float(i) / float(k_rings) * 0.5f;
    const auto alpha = static_cast<unsigned>(k_shadow_alpha / float(k_rings));
    dl.AddRectFilled({lo.x - grow, lo.y - grow + k_shadow_offset}, {hi.x + grow, hi.y + grow + k_shadow_offset},
                     IM_COL32(0, 0, 0, alpha), k_radius + grow);
  }
  dl.PopClipRect();
}

bool floating_under_pointer() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiWindow* w = g.HoveredWindow;
  if (!w) return false;
  // The flag is looked up on the root, since the hovered window may be a child inside a floating
  // panel. The bar's own window does not set the flag either, so the bar counts as floating and a
  // press on it does not hide it.
  const ImGuiWindow* root = w->RootWindow ? w->RootWindow : w;
  // The canvas and the docking areas lie flat under everything; anything else floats.
  return (root->Flags & ImGuiWindowFlags_NoBringToFrontOnFocus) == 0;
}

}  // namespace

ui::Vec2 inside(ui::Rect area, ui::Vec2 at, float width) noexcept {
  // The max is applied last, so the left and top margins win when the bar does not fit: it then
  // starts at the left margin and overhangs on the right. std::clamp would be undefined there,
  // with its lower bound above the upper.
  const float x = std::max(std::min(at.x, area.max.x - width - k_margin), area.min.x + k_margin);
  const float y = std::max(std::min(at.y, area.max.y - k_height - k_margin), area.min.y + k_margin);
  return {x, y};
}

ui::Vec2 place(ui::Rect anchor, ui::Rect canvas, float width, const Pin& pin) noexcept {
  // A pin is stored relative to the canvas, so the bar moves along with it, and it is clamped anew
  // here, so a smaller canvas still shows a bar pinned near its old edge.
  if (pin) return inside(canvas, {canvas.min.x + (*pin)[0], canvas.min.y + (*pin)[1]}, width);
  const float lo = canvas.min.x + k_margin;
  // Raised to `lo` for a canvas narrower than the bar, because std::clamp needs its bounds in
  // order.
  const float hi = std::max(canvas.max.x - width - k_margin, lo);
  // Centred on the anchor: one from 100 to 300 and a bar 120 wide give 200 - 60 = 140.
  const float x = std::clamp((anchor.min.x + anchor.max.x) * 0.5f - width * 0.5f, lo, hi);
  float y = anchor.max.y + k_gap;
  // Below the anchor is preferred; if the bar would cross the bottom margin there, it goes above,
  // but not past the top margin. The inner test catches an anchor that lies below the visible
  // canvas, where "above" is still off the bottom, and sets the bar at the canvas's lower edge.
  if (y + k_height > canvas.max.y - k_margin) {
    y = std::max(anchor.min.y - k_height - k_gap, canvas.min.y + k_margin);
    if (y + k_height > canvas.max.y - 4.0f) y = canvas.max.y - k_height - k_margin;
  }
  return {x, y};
}

// Edges count: a rectangle ending at x = 10 touches one that starts at x = 10.
bool touches(ui::Rect a, ui::Rect b) noexcept {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

bool shown(const Facts& f) noexcept {
  if (!f.task_bar || !f.document) return false;
  // A held mouse button hides the bar until release, so it is out of the way of work on the
  // canvas. The exceptions are presses that belong to the interface: dragging the grip, pressing
  // on a floating window, or an active widget.
  if (f.pressed && !f.grip_dragged && !f.over_floating && !f.widget_active) return false;
  return f.text_selection || f.items > 0;
}

// A text selection decides alone, even without `info`. Otherwise only a single text frame gets the
// text controls; two text frames get the object controls, which include Group.
Variant variant(bool text_selection, const std::optional<panels::SelInfo>& info) noexcept {
  if (text_selection) return Variant::text;
  return info && info->count == 1 && info->is_text_frame ? Variant::text : Variant::object;
}

// Maps an alignment value to an icon name. The four justified forms share one icon, and an empty
// or unknown value falls back to the left icon.
std::string_view align_icon(std::string_view align) noexcept {
  if (align == "right") return "palign-right";
  if (align == "center") return "palign-center";
  if (align == "leftJustified" || align == "rightJustified" || align == "centerJustified" || align == "fullyJustified")
    return "palign-justify-left";
  return "palign-left";
}

std::span<const Choice> align_choices() noexcept { return k_align; }
std::span<const Choice> auto_size_choices() noexcept { return k_auto_size; }
Command auto_size_command(std::string_view value) { return {"object.textFrameOptions", Json{{"autoSize", value}}}; }
Command align_command(std::string_view value) { return {"type.para", Json{{"attrs", {{"align", value}}}}}; }

// `pinned` is the present state, so the command turns it round. Pinning sends the bar's current
// offset along, so it is fixed where it stands; unpinning sends no place.
Command pin_command(bool pinned, ui::Vec2 offset) {
  if (pinned) return {"window.taskBarPin", Json{{"on", false}}};
  return {"window.taskBarPin", Json{{"on", true}, {"at", Json::array({offset.x, offset.y})}}};
}

Command drag_command(ui::Vec2 offset) { return {"window.taskBarPin", Json{{"at", Json::array({offset.x, offset.y})}}}; }

// Gives no command for NaN or infinity. The range is not checked here; the number field in
// object_controls limits it to 0 up to k_max_weight.
std::optional<Command> weight_command(double points) {
  if (!std::isfinite(points)) return std::nullopt;
  return Command{"object.stroke", Json{{"weight", points}}};
}

// `editing` is true while text itself is selected; Fit Text acts on the frame and is left out
// then.
void text_controls(AppCore& app, ui::Context& ctx, bool editing) {
  const Colours c = colours(ctx);
  if (!editing) {
    fit_text(app, ctx, c);
    separator(c);
  }
  const std::optional<Json> attrs = panels::text_attrs(app);
  // Without attributes the row ends here, but show() still adds the More button after it.
  if (!attrs) return;
  const Json chars = panels::shown_chars(*attrs), para = panels::shown_para(*attrs);
  const std::string family = member(chars, "fontFamily", ""), style = member(chars, "fontStyle", "");
  next(21.0f);
  panels::font_menu::font_family_picker(app, ctx, family, 150.0f);
  next(21.0f);
  panels::font_menu::font_style_picker(app, ctx, family, style, 90.0f);
  next(18.0f);
  {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({18.0f, 18.0f});
    panels::properties::paint_here(ctx, [&](ui::Painter& p) {
      icons::paint(p, {{at.x, at.y}, {at.x + 18.0f, at.y + 18.0f}}, "font-size", c.icon);
    });
  }
  const auto size_it = chars.find("size");
  // A size that is missing or not a number becomes an empty optional, so the field is not handed a
  // made-up value.
  const std::optional<double> size =
      size_it != chars.end() && size_it->is_number() ? std::optional(size_it->get<double>()) : std::nullopt;
  next(21.0f);
  // Taken before the field is drawn, as drawing moves the cursor on. The rectangle recorded below
  // repeats the field's width of 70, so the two must change together.
  const ImVec2 field_at = ImGui::GetCursorScreenPos();
  const std::optional<double> typed = widgets::NumField::number("tb_size", size, " pt", 2)
                                          .width(70.0f)
                                          .presets({std::begin(k_size_presets), std::end(k_size_presets)})
                                          .range(0.1, 1296.0)
                                          .show(ctx);
  panels::properties::text::record_shown(ctx, "tb_size", {{field_at.x, field_at.y}, {field_at.x + 70.0f, field_at.y + 21.0f}});
  if (typed && std::isfinite(*typed)) run(app, {"type.char", Json{{"attrs", {{"size", *typed}}}}});
  separator(c);
  // as_const makes the lookup go through a const session: drawing only reads the document, and
  // changes go through run().
  if (const engine::DocState* state = std::as_const(app.session).active()) {
    const std::string fill = member(chars, "fill", "[Black]");
    const std::string tip = fmt::format("{}: {}", app.tr("Fill"), fill);
    if (const auto picked = swatch_chip(ctx, *state->doc, "tb_text_fill", fill, false, tip, "Task Bar fill"))
      run(app, {"type.char", Json{{"attrs", {{"fill", *picked}}}}});
  }
  alignment(app, ctx, member(para, "align", "left"));
  const ui::Response options = icon_toggle(ctx, "frame-options", app.tr("Text Frame Options"));
  panels::properties::text::record_shown(ctx, "tb_frame_options", options.rect);
  if (options.clicked) app.open_dialog("textFrameOptions", Json::object());
}

void object_controls(AppCore& app, ui::Context& ctx) {
  const std::optional<panels::SelInfo> info = panels::sel_info(app);
  const engine::DocState* state = std::as_const(app.session).active();
  if (!info || !state) return;
  const Colours c = colours(ctx);
  if (info->is_graphic) {
    // The Choice's label holds an icon name here, not a text to translate; the translatable
    // tooltips stand in the array below.
    const Choice fits[] = {{"fit-fill", "fillProportionally"}, {"fit-prop", "fitProportionally"},
                           {"fit-frame", "fitFrameToContent"}, {"fit-center", "centerContent"}};
    const std::string_view tips[] = {TR_NOOP("Fill Frame Proportionally"), TR_NOOP("Fit Content Proportionally"),
                                     TR_NOOP("Fit Frame to Content"), TR_NOOP("Center Content")};
    // One index runs through both arrays, so they must keep the same order and length: k = 1 pairs
    // the "fit-prop" icon with "Fit Content Proportionally" and sends the mode
    // "fitProportionally".
    for (std::size_t k = 0; k < std::size(fits); ++k)
      if (icon_toggle(ctx, fits[k].label, app.tr(tips[k])).clicked) run(app, {"object.fit", Json{{"mode", fits[k].value}}});
    separator(c);
  }
  const doc::Document& doc = *state->doc;
  if (const auto picked = swatch_chip(ctx, doc, "tb_fill", info->fill_swatch, false,
                                      fmt::format("Fill: {}", info->fill_swatch), "Task Bar fill"))
    run(app, {"object.fill", Json{{"swatch", *picked}}});
  if (const auto picked = swatch_chip(ctx, doc, "tb_stroke", info->stroke_swatch, true,
                                      fmt::format("Stroke: {}", info->stroke_swatch), "Task Bar stroke"))
    run(app, {"object.stroke", Json{{"swatch", *picked}}});
  next(21.0f);
  const ImVec2 field_at = ImGui::GetCursorScreenPos();
  const std::optional<double> weight = widgets::NumField::number("tb_sw", info->stroke_weight, " pt", 3)
                                           .width(64.0f)
                                           .spinner()
                                           .presets({std::begin(k_weight_presets), std::end(k_weight_presets)})
                                           .range(0.0, k_max_weight)
                                           .show(ctx);
  panels::properties::text::record_shown(ctx, "tb_sw", {{field_at.x, field_at.y}, {field_at.x + 64.0f, field_at.y + 21.0f}});
  if (weight)
    if (const auto cmd = weight_command(*weight)) run(app, *cmd);
  separator(c);
  if (icon_toggle(ctx, "objalign-top", app.tr("Bring to Front")).clicked) run(app, {"object.bringToFront", Json::object()});
  if (icon_toggle(ctx, "objalign-bottom", app.tr("Send to Back")).clicked) run(app, {"object.sendToBack", Json::object()});
  // Grouping needs at least two objects, so a single one gets no button.
  if (info->count > 1) {
    next(20.0f);
    const std::string label = app.tr("Group");
    const ui::Response g = widgets::outline_button(ctx, label, 52.0f);
    publish(ctx, g, ui::access::Role::button, label);
    if (g.clicked) run(app, {"object.group", Json::object()});
  }
}

// Draws the three-dot button and its menu. `offset` is the bar's place relative to the canvas
// corner, which pinning stores as it is.
void more(AppCore& app, ui::Context& ctx, ui::Vec2 offset) {
  const Colours c = colours(ctx);
  next(21.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({22.0f, 21.0f});
  const ui::Rect r{{at.x, at.y}, {at.x + 22.0f, at.y + 21.0f}};
  const ui::Response b = ui::interact(ctx, ImGui::GetID("more"), r, ui::Sense::clicks());
  const std::string tip = app.tr("More Options");
  publish(ctx, b, ui::access::Role::button, tip);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (b.hovered) {
    dl->AddRectFilled({r.min.x, r.min.y}, {r.max.x, r.max.y}, im(c.hover), 2.0f);
    rtl::tooltip(ctx, tip);
  }
  for (const float x : {4.0f, 11.0f, 18.0f}) dl->AddCircleFilled({r.min.x + x, (r.min.y + r.max.y) * 0.5f}, 1.8f, im(c.icon));
  const ImGuiID popup = ImGui::GetID("task_bar_more");
  if (b.clicked) ImGui::OpenPopupEx(popup);
  ImGui::SetNextWindowPos({r.min.x, r.max.y});
  // EndPopup may only follow a BeginPopupEx that returned true, hence the early return.
  if (!ImGui::BeginPopupEx(popup, k_popup_flags)) return;
  // Read once ahead of the entries, so the tick, the toggle and the Reset entry agree in this
  // frame even after a command has changed the pin.
  const bool pinned = app.state.task_bar_pin.has_value();
  // `shown` is the translated text on screen, `label` the untranslated key. The key is translated
  // again for publishing, so the accessible name stays the same whether or not the tick stands
  // before it.
  const auto entry = [&](const std::string& shown, std::string_view label, bool enabled) {
    const ui::scope::Disabled off(!enabled);
    const bool chosen = ImGui::Selectable(rtl::Shown(ctx, shown).c_str(), false);
    const ui::Response r = ui::last_item(ctx);
    ui::rects::record(ctx, r.id, r.rect);
    ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::button, .label = app.tr(label), .enabled = enabled});
    if (chosen) ImGui::CloseCurrentPopup();
    return chosen;
  };
  if (entry(app.tr("Hide Bar"), "Hide Bar", true)) app.state.task_bar = false;
  const std::string pin_text = (pinned ? "\u2713 " : "   ") + app.tr("Pin Bar Position");
  if (entry(pin_text, "Pin Bar Position", true)) run(app, pin_command(pinned, offset));
  // Without a pin there is no stored place to give up, so the entry is disabled.
  if (entry(app.tr("Reset Bar Position"), "Reset Bar Position", pinned)) run(app, {"window.taskBarReset", Json::object()});
  ImGui::EndPopup();
}

void show(AppCore& app, ui::Context& ctx, ui::Rect anchor, ui::Rect canvas, std::uint8_t pane) {
  if (!ui::in_pass(ctx)) return;
  const engine::DocState* state = std::as_const(app.session).active();
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // Only the main viewport exists until panels float in windows of their own.
  const std::string name = fmt::format("##task_bar_main_{}", pane);
  const bool text_selection = state && state->selection.text.has_value();
  Facts facts{.task_bar = app.state.task_bar,
              .document = state != nullptr,
              .text_selection = text_selection,
              .items = state ? state->selection.items.size() : 0,
              .pressed = ImGui::IsAnyMouseDown(),
              .grip_dragged = ui::dragged_widget(ctx) == std::optional<ui::WidgetId>(grip_id(pane)),
              .over_floating = floating_under_pointer(),
              .widget_active = g.ActiveId != 0};
  if (!shown(facts)) return;
  ui::Memory& memory = ctx.memory();
  const ui::MemoryId width_key = ui::MemoryId::of("task_bar").with(pane);
  // k_first_width stands in until the bar has been drawn once in this pane; the measured width
  // replaces it at the end of that frame.
  const float width = memory.temporary_or(width_key, k_first_width);
  const ui::Vec2 at = place(anchor, canvas, width, app.state.task_bar_pin);
  // Every pane may draw a bar but the app holds one position, so only the active pane writes it.
  if (pane == app.active_pane) app.task_bar_on_screen = std::array{at.x - canvas.min.x, at.y - canvas.min.y};
  const Colours c = colours(ctx);
  ImGui::SetNextWindowPos({at.x, at.y});
  // These must be set before the window begins, which reads its padding, border and minimum size
  // at that moment. As scope objects they are undone in reverse order when show() returns, after
  // the window has ended.
  const ui::scope::StyleVar padding(ImGuiStyleVar_WindowPadding, ImVec2{4.0f, 0.0f});
  const ui::scope::StyleVar border(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{k_spacing, 0.0f});
  const ui::scope::StyleVar min_size(ImGuiStyleVar_WindowMinSize, ImVec2{1.0f, k_height});
  const ui::scope::Window window(name.c_str(), nullptr,
                                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                     ImGuiWindowFlags_NoBackground);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  // The frame is drawn at the width the row had in the frame before.
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  const ImVec2 lo = w->Pos, hi{w->Pos.x + width, w->Pos.y + k_height};
  shadow(dl, lo, hi);
  dl.AddRectFilled(lo, hi, im(c.background), k_radius);
  dl.AddRect(lo, hi, im(c.outline), k_radius, 0, 1.0f);
  grip(app, ctx, c, canvas, at, width, pane);
  // The selection is read again here because the grip before it may already have run a command.
  if (variant(text_selection, panels::sel_info(app)) == Variant::text)
    text_controls(app, ctx, text_selection);
  else
    object_controls(app, ctx);
  more(app, ctx, {at.x - canvas.min.x, at.y - canvas.min.y});
  // The right margin is 8: this and the window's 4.
  ImGui::SameLine(0.0f, 0.0f);
  ImGui::Dummy({4.0f, k_height});
  // Measures the row from the window's left edge to the last item's right edge plus the window's
  // padding of 4: 496 + 4 - 100 = 400. A row whose contents change is therefore framed and placed
  // with the old width for one frame.
  memory.set_temporary(width_key, ImGui::GetItemRectMax().x + 4.0f - w->Pos.x);
}


}  // namespace vt::app_ui::taskbar
