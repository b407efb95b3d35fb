/*
 * Draws the colour block of the tools panel as a column of rows and carries out the colour
 * commands behind it. The drawing function moves one y position down from row to row; each row
 * paints itself, registers a clickable area and turns clicks into commands or a change of app
 * state. Which square is in front is shared state: it sets the drawing order, which square a click
 * hits, the apply mode shown and what the apply commands paint. Colours are read afresh in each
 * frame, from the selection's target or the document's paint for new shapes.
 */
#include "app-ui/chrome/toolbar/proxy.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/state.h"
#include "app-ui/chrome/controls/color_target.h"
#include "app-ui/kit/dialog/picker_fields.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/chrome/toolbar/draw_internal.h"
#include "app-ui/chrome/toolbar/proxy_model.h"
#include "app-ui/chrome/toolbar/tools_panel.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "engine/session.h"

namespace vt::app_ui::toolbar {
namespace {

using Json = base::json::Value;
using detail::im;
using detail::iv;

// An opaque dark grey that does not follow the theme tokens, unlike the other colours of the
// block.
constexpr ui::Premul k_section_line{0x4c, 0x4b, 0x4b, 0xff};

// Null when no document is open, which callers must check. It reads through the const session,
// since drawing only looks at the document.
const doc::Document* active_document(const AppCore& app) {
  const engine::DocState* state = std::as_const(app.session).active();
  return state ? &*state->doc : nullptr;
}

// The single route by which the apply commands set a swatch: the front square decides between
// stroke and fill.
Outcome apply_front(AppCore& app, std::string_view name) {
  return panels::apply_swatch(app, app.state.stroke_in_front, name);
}

// [SECTION] What the proxy shows

/// The names the squares show: the target, else the paint of new shapes, else none and black.
struct Shown {
  std::string fill = std::string(color::k_none_swatch);
  std::string stroke = std::string(color::k_black_swatch);
  float fill_tint = 1.0f;
  float stroke_tint = 1.0f;
};

// The defaults of Shown remain only when there is neither a colour target nor an open document.
Shown shown_paint(AppCore& app) {
  Shown s;
  if (const std::optional<panels::ColorTarget> t = panels::color_target(app)) {
    // Filled by position, so the order must match the fields of Shown: both names first, then both
    // tints.
    s = {t->fill, t->stroke, t->fill_tint, t->stroke_tint};
  } else if (const engine::DocState* state = std::as_const(app.session).active()) {
    const doc::NewObjectColors& paint = state->doc->settings.new_object;
    s = {paint.fill, paint.stroke, paint.fill_tint, paint.stroke_tint};
  }
  return s;
}

// A swatch name means nothing without its document, so without one the result is an empty paint,
// holding neither a colour nor a gradient.
widgets::Paint display(const doc::Document* doc, std::string_view name, float tint) {
  return doc ? widgets::swatch_colors(*doc, name, tint) : widgets::Paint{};
}

// Moves all four edges inwards; a rectangle narrower than twice `d` would turn inside out.
ui::Rect inset(ui::Rect r, float d) { return {{r.min.x + d, r.min.y + d}, {r.max.x - d, r.max.y - d}}; }
ui::Rect centred(ui::Vec2 c, float w, float h) { return {{c.x - w * 0.5f, c.y - h * 0.5f}, {c.x + w * 0.5f, c.y + h * 0.5f}}; }

// The toolkit centres a line on its path, so the path is moved out by half the width. The line's
// inner edge then falls on the edge of `r` and covers none of the fill: a 1-point line runs half a
// point outside.
void outline_outside(ImDrawList& list, ui::Rect r, float width, ui::Premul colour) {
  const float d = width * 0.5f;
  list.AddRect({r.min.x - d, r.min.y - d}, {r.max.x + d, r.max.y + d}, im(colour), 0.0f, 0, width);
}

/// An interaction area of a row, published for scripts and assistive technology under `field`.
ui::Response area(ui::Context& ctx, std::string_view field, ui::Rect rect, std::string label) {
  // The id is made from the field name within the current window, so two areas in one window need
  // different fields.
  const ui::WidgetId id = detail::id_of(field);
  const ui::Response r = ui::interact(ctx, id, rect, ui::Sense::clicks());
  // Comes after the interaction because it looks the area's rectangle up by id.
  detail::shown(ctx, id, field, std::move(label));
  return r;
}

// Drops the outcome: a command that fails from a click leaves no message from here.
void run(AppCore& app, std::string_view id, Json params = Json::object()) { (void)app.run(id, std::move(params)); }

/// The rows of a context menu: translated labels that run their command and close the menu.
template <std::size_t N>
void menu_rows(AppCore& app, ui::Context& ctx, const std::array<std::pair<std::string_view, std::pair<std::string_view, Json>>, N>& rows) {
  for (const auto& [label, command] : rows) {
    const std::string text = app.tr(label);
    if (ImGui::Selectable(rtl::Shown(ctx, text).c_str())) {
      ImGui::CloseCurrentPopup();
      run(app, command.first, command.second);
    }
    // These calls describe the last item submitted, so they must come before another widget is
    // added.
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    // Keyed by the untranslated label, so scripts find a row as "menu:Bleed" in whichever language
    // the user works; assistive technology gets the translated text.
    control::add_shown_field(ctx, fmt::format("menu:{}", label), {{a.x, a.y}, {b.x, b.y}});
    ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = text});
  }
}

// [SECTION] The rows

/// Step 3: the squares, and their clicks by the front-square rule.
void squares(AppCore& app, ui::Context& ctx, detail::WindowPainter& paint, ui::Vec2 origin) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const doc::Document* doc = active_document(app);
  const Shown names = shown_paint(app);
  // Copied once, because a click further down changes the state. Drawing, hit tests and tips in
  // this call then all use the same order, and the new one shows in the next frame.
  const bool stroke_front = app.state.stroke_in_front;
  const ui::Rect fill_sq = square_rect(origin, Square::fill);
  const ui::Rect stroke_sq = square_rect(origin, Square::stroke);
  const auto draw_fill = [&] {
    widgets::paint_chip(paint.painter, fill_sq, display(doc, names.fill, names.fill_tint));
    outline_outside(paint.list, fill_sq, 1.0f, tokens.divider_strong);
  };
  const auto draw_stroke = [&] {
    const widgets::Paint p = display(doc, names.stroke, names.stroke_tint);
    // The stroke square is a ring: the whole square is painted first, then its middle is covered.
    const ui::Rect hole = inset(stroke_sq, k_hole_inset);
    if (p.solid) {
      // The alpha is forced to 255, so the square beneath cannot show through the ring.
      paint.painter.fill_rect(stroke_sq, ui::Premul{p.solid->r, p.solid->g, p.solid->b, 255});
      // The middle takes the panel's background and is not left clear, so a stroke square in front
      // hides the part of the fill square behind it.
      paint.painter.fill_rect(hole, tokens.panel_bg);
      outline_outside(paint.list, hole, 1.0f, tokens.divider_strong);
    } else {
      // Without a solid colour, as with a gradient, the ring is drawn as the empty paint's chip.
      widgets::paint_chip(paint.painter, stroke_sq, widgets::Paint{});
      paint.painter.fill_rect(hole, tokens.panel_bg);
    }
    outline_outside(paint.list, stroke_sq, 1.0f, tokens.divider_strong);
  };
  // What is drawn last lies on top, so the back square goes first.
  if (stroke_front) {
    draw_fill();
    draw_stroke();
  } else {
    draw_stroke();
    draw_fill();
  }
  // The toolkit settles overlaps by its own order; the front square takes the click by the rule.
  const std::string fill_tip = app.tr("Fill (X)"), stroke_tip = app.tr("Stroke (X)");
  // Submitted in the same back-to-front order as they are drawn. Both areas are needed, as the
  // squares overlap only in part.
  const ui::Response back = stroke_front ? area(ctx, "proxy_fill", fill_sq, fill_tip) : area(ctx, "proxy_stroke", stroke_sq, stroke_tip);
  const ui::Response front = stroke_front ? area(ctx, "proxy_stroke", stroke_sq, stroke_tip) : area(ctx, "proxy_fill", fill_sq, fill_tip);
  const ImGuiIO& io = ImGui::GetIO();
  const ui::Vec2 pointer{io.MousePos.x, io.MousePos.y};
  // Either area may report the hover where they overlap, so the tip is chosen by position and not
  // by which one answered.
  if (front.hovered || back.hovered)
    if (const auto over = square_at(origin, pointer, stroke_front))
      detail::tooltip(ctx, *over == Square::fill ? fill_tip : stroke_tip);
  const bool clicked = front.clicked || back.clicked;
  const bool double_clicked = front.double_clicked || back.double_clicked;
  if (clicked) {
    // Uses where the button went down, not where the pointer is at release, so a small slip across
    // the edge between the squares does not pick the other one.
    const ui::Vec2 pressed{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
    if (const auto hit = square_at(origin, pressed, stroke_front)) app.state.stroke_in_front = *hit == Square::stroke;
  }
  if (double_clicked) {
    // Opens the picker for the square under the pointer with that square's own colour, whichever
    // one was in front.
    if (const auto hit = square_at(origin, pointer, stroke_front)) {
      const bool stroke = *hit == Square::stroke;
      if (doc) {
        dialogs::open_color_picker(app, *doc, stroke ? names.stroke : names.fill, stroke,
                                   panels::colors_affect_text(app));
      } else {
        // Without a document there is no swatch to start from, so the picker's fields are built
        // without a colour and the text flag is added by hand.
        Json fields = panels::swatches::picker_fields(std::nullopt, stroke);
        fields["text"] = panels::colors_affect_text(app);
        app.open_dialog("colorPicker", std::move(fields));
      }
    }
  }
}

/// The glyph of an apply mode in a 13-point square centred in `button`.
void apply_glyph(AppCore& app, ui::Context& ctx, detail::WindowPainter& paint, ui::Rect button, ApplyMode mode) {
  const ui::Vec2 c{(button.min.x + button.max.x) * 0.5f, (button.min.y + button.max.y) * 0.5f};
  const ui::Rect sq = centred(c, 13.0f, 13.0f);
  widgets::Paint glyph;
  if (mode == ApplyMode::color) {
    // Black until a colour has been used, and also when the last one no longer gives a solid
    // colour in this document.
    glyph.solid = ui::Rgba8{0, 0, 0, 255};
    const doc::Document* doc = active_document(app);
    if (doc && app.state.last_color)
      if (const widgets::Paint last = widgets::swatch_colors(*doc, *app.state.last_color, 1.0f); last.solid) glyph = last;
  } else if (mode == ApplyMode::gradient) {
    // A fixed white-to-black sample; it does not show the gradient that the button would apply.
    // The remaining mode keeps the empty paint.
    glyph.gradient = std::pair{ui::Rgba8{255, 255, 255, 255}, ui::Rgba8{0, 0, 0, 255}};
  }
  widgets::paint_chip(paint.painter, sq, glyph);
  outline_outside(paint.list, sq, 0.5f, theme::Tokens::get(ctx).divider_strong);
}

void apply_row(AppCore& app, ui::Context& ctx, detail::WindowPainter& paint, ui::Vec2 centre, int columns,
               ApplyMode mode) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // Two columns leave room for all three modes side by side; otherwise one button shows the
  // current mode and a menu holds the three.
  if (columns == 2) {
    for (int k = 0; k < 3; ++k) {
      const ApplyRow& row = k_apply_rows[std::size_t(k)];
      // Centres 19 points apart with buttons 18 wide leave a gap of 1: k = 0, 1, 2 gives offsets
      // of -19, 0 and 19.
      const ui::Rect b = centred({centre.x + float(k - 1) * 19.0f, centre.y}, 18.0f, 18.0f);
      const std::string label = app.tr(row.label);
      const ui::Response r = area(ctx, fmt::format("proxy_apply:{}", k), b, label);
      if (row.mode == mode) detail::outlined(paint.list, b, 2.0f, tokens.toggled_bg, tokens.toggled_border);
      apply_glyph(app, ctx, paint, b, row.mode);
      if (r.hovered) detail::tooltip(ctx, label);
      if (r.clicked) run(app, row.command);
    }
    return;
  }
  // The overload that looks up the table row of a mode, not this function again.
  const ApplyRow& row = apply_row(mode);
  const ui::Rect b = centred(centre, 28.0f, 21.0f);
  const std::string label = app.tr(row.label);
  const ui::Response r = area(ctx, "proxy_apply", b, label);
  detail::outlined(paint.list, b, 2.0f, tokens.toggled_bg, tokens.toggled_border);
  apply_glyph(app, ctx, paint, b, mode);
  flyout_triangle(paint.painter, b, tokens.icon);
  if (r.hovered) detail::tooltip(ctx, label);
  // A plain click applies the shown mode again, for instance to a newly selected object; changing
  // the mode takes the menu.
  if (r.clicked) run(app, row.command);
  // Index 1 is the right mouse button.
  if (r.clicked_by[1]) ImGui::OpenPopup("proxy_apply_menu");
  if (ImGui::BeginPopup("proxy_apply_menu")) {
    const std::array<std::pair<std::string_view, std::pair<std::string_view, Json>>, 3> rows{{
        {k_apply_rows[0].label, {k_apply_rows[0].command, Json::object()}},
        {k_apply_rows[1].label, {k_apply_rows[1].command, Json::object()}},
        {k_apply_rows[2].label, {k_apply_rows[2].command, Json::object()}},
    }};
    menu_rows(app, ctx, rows);
    ImGui::EndPopup();
  }
}

void view_options(AppCore& app, ui::Context& ctx, float left, float width, float y) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // The button is placed at the cursor, so the cursor is set to centre it in the panel's width.
  ImGui::SetCursorScreenPos({left + (width - k_button) * 0.5f, y});
  const ui::Response r = tool_button(ctx, "view_options", "view-options", false, app.tr("View Options"));
  {
    // Painted after the button so that the triangle lies on top, in a scope that ends before the
    // popup opens its own window.
    detail::WindowPainter paint(ctx);
    flyout_triangle(paint.painter, inset(r.rect, 2.0f), tokens.icon);
  }
  // The press on the button closes an open menu before the release arrives: whether it was open
  // is noted at the press, so that the click toggles.
  const ui::MemoryId was_open = ui::MemoryId::of("proxy_view_options_was_open");
  if (r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
    ctx.memory().set_temporary(was_open, ImGui::IsPopupOpen("proxy_view_options"));
  // Example: with the menu open, the press closes it but the note says it was open, so the click
  // leaves it closed. With it closed, the note says false and the click opens it.
  if (r.clicked && !ctx.memory().temporary_or(was_open, false)) ImGui::OpenPopup("proxy_view_options");
  // Puts the menu's top-left corner at the button's top-right, beside the panel. It applies to the
  // next window begun, so it must stand directly before the popup.
  ImGui::SetNextWindowPos({r.rect.max.x, r.rect.min.y});
  if (!ImGui::BeginPopup("proxy_view_options")) return;
  for (const ViewOption& o : k_view_options) {
    // An entry without a command id is a dividing line.
    if (o.id.empty()) {
      ImGui::Separator();
      continue;
    }
    // An option whose state is unknown counts as off.
    const bool on = app.menu_checked(o.id, Json::object()).value_or(false);
    const std::string text = view_option_text(on, app.tr(o.label));
    // Without a shortcut, null is passed and the item shows none.
    const std::optional<std::string> key = app.shortcut_label(o.id, Json::object());
    if (ImGui::MenuItem(rtl::Shown(ctx, text).c_str(), key ? key->c_str() : nullptr)) run(app, o.id);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    control::add_shown_field(ctx, fmt::format("view:{}", o.id), {{a.x, a.y}, {b.x, b.y}});
    ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = text});
  }
  ImGui::EndPopup();
}

/// A 28 × 21 screen-mode button with its icon and, for the preview face, the triangle.
ui::Response screen_button(AppCore& app, ui::Context& ctx, detail::WindowPainter& paint, std::string_view field,
                           ui::Vec2 centre, std::string_view icon, bool active, bool triangle, const std::string& tip) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const ui::Rect b = centred(centre, 28.0f, 21.0f);
  // The area is registered before painting, but the tip waits until the button is drawn.
  const ui::Response r = area(ctx, field, b, tip);
  if (active) detail::outlined(paint.list, b, 2.0f, tokens.toggled_bg, tokens.toggled_border);
  icons::paint(paint.painter, centred(centre, 15.0f, 15.0f), icon, active ? tokens.text_strong : tokens.icon);
  if (triangle) flyout_triangle(paint.painter, b, tokens.icon);
  if (r.hovered) detail::tooltip(ctx, tip);
  (void)app;
  return r;
}

void screen_modes(AppCore& app, ui::Context& ctx, detail::WindowPainter& paint, ui::Vec2 centre, int columns) {
  // As a number, 0 is the normal mode; the tests below only tell it from the others.
  const int m = int(app.state.screen_mode);
  const auto mode_params = [](std::string_view mode) { return Json{{"mode", std::string(mode)}}; };
  using Row = std::pair<std::string_view, std::pair<std::string_view, Json>>;
  if (columns == 2) {
    // Centres 15 points either side of the middle and buttons 28 wide leave a gap of 2 between the
    // two.
    const ui::Response normal = screen_button(app, ctx, paint, "screen_normal", {centre.x - 15, centre.y}, "screen-normal",
                                              m == 0, false, app.tr("Normal"));
    if (normal.clicked) run(app, "view.screenMode", mode_params("normal"));
    // Lit for each mode but normal, so bleed, slug and presentation also show as preview here. A
    // plain click then switches to preview itself.
    const ui::Response preview = screen_button(app, ctx, paint, "screen_mode", {centre.x + 15, centre.y}, "screen-preview",
                                               m != 0, true, app.tr("Preview") + " (W)");
    if (preview.clicked) run(app, "view.screenMode", mode_params("preview"));
    if (preview.clicked_by[1]) ImGui::OpenPopup("proxy_screen_menu");
    if (ImGui::BeginPopup("proxy_screen_menu")) {
      // Normal is left out because it has its own button beside this one; the single-button menu
      // further down includes it.
      const std::array<Row, 4> rows{{{TR_NOOP("Preview"), {"view.screenMode", mode_params("preview")}},
                                     {TR_NOOP("Bleed"), {"view.screenMode", mode_params("bleed")}},
                                     {TR_NOOP("Slug"), {"view.screenMode", mode_params("slug")}},
                                     {TR_NOOP("Presentation"), {"view.screenMode", mode_params("presentation")}}}};
      menu_rows(app, ctx, rows);
      ImGui::EndPopup();
    }
    return;
  }
  // With one button, its face has to tell the current mode, so icon and label depend on it and the
  // button is always lit.
  const ScreenFace face = one_column_screen_face(m);
  const std::string tip = app.tr(face.label) + " (W)";
  const ui::Response r = screen_button(app, ctx, paint, "screen_mode", centre, face.icon, true, true, tip);
  // Toggles instead of setting a mode, since this one button must lead both into the preview and
  // out of it.
  if (r.clicked) run(app, "view.togglePreview");
  if (r.clicked_by[1]) ImGui::OpenPopup("proxy_screen_menu");
  if (ImGui::BeginPopup("proxy_screen_menu")) {
    const std::array<Row, 5> rows{{{TR_NOOP("Normal"), {"view.screenMode", mode_params("normal")}},
                                   {TR_NOOP("Preview"), {"view.screenMode", mode_params("preview")}},
                                   {TR_NOOP("Bleed"), {"view.screenMode", mode_params("bleed")}},
                                   {TR_NOOP("Slug"), {"view.screenMode", mode_params("slug")}},
                                   {TR_NOOP("Presentation"), {"view.screenMode", mode_params("presentation")}}}};
    menu_rows(app, ctx, rows);
    ImGui::EndPopup();
  }
}

}  // namespace

// [SECTION] The commands

Outcome apply_none(AppCore& app) { return apply_front(app, color::k_none_swatch); }

// Falls back to black when no colour was used yet, no document is open, or the document has no
// swatch of that name, as after changing to another document.
Outcome apply_color(AppCore& app) {
  const doc::Document* doc = active_document(app);
  const std::optional<std::string>& last = app.state.last_color;
  const bool kept = last && doc && doc->swatch(*last) != nullptr;
  return apply_front(app, kept ? std::string_view(*last) : color::k_black_swatch);
}

// Tries the cheapest source first: the last gradient used, then the first one among the document's
// swatches, and only then makes a new one. The two early sources work for text as well; making one
// is refused for text with a message.
Outcome apply_gradient(AppCore& app) {
  const doc::Document* doc = active_document(app);
  // 1.
  if (!doc) return std::unexpected(std::string("no document"));
  // 2.
  const std::optional<std::string> last = app.state.last_gradient;
  // The remembered name may belong to another document, so it must resolve to a gradient in this
  // one before it is used.
  if (last && color::resolve_gradient(*doc->swatches, *last)) return apply_front(app, *last);
  // 3.
  for (const color::Swatch& s : *doc->swatches)
    if (std::holds_alternative<color::SwatchGradient>(s.value)) {
      // Copied out of the swatch list, so the name does not depend on the list while the swatch is
      // being applied.
      const std::string name = s.name;
      return apply_front(app, name);
    }
  // 4.
  if (panels::colors_affect_text(app))
    return std::unexpected(std::string("no gradient to apply yet: make one in the Gradient panel"));
  // 5.
  Json params{{"stops", Json::array({Json{{"color", "#ffffff"}, {"location", 0}}, Json{{"color", "#000000"}, {"location", 100}}})},
              {"target", app.state.stroke_in_front ? "stroke" : "fill"}};
  // Makes a white-to-black gradient on the front square's side, fill or stroke.
  Outcome out = app.run("object.gradient", std::move(params));
  // Remembers the new gradient only if the command succeeded and named its swatch, so the next
  // call can reuse it instead of making another.
  if (out && out->is_object())
    if (const auto it = out->find("swatch"); it != out->end() && it->is_string())
      app.state.last_gradient = it->get<std::string>();
  return out;
}

// Text and objects have separate commands; the test is the same one the squares use for the
// picker, so the swap acts on what the picker would change.
Outcome swap_fill_stroke(AppCore& app) {
  return app.run(panels::colors_affect_text(app) ? "type.swapFillStroke" : "object.swapFillStroke", Json::object());
}

// For text the defaults are written out as character attributes, a black fill and no stroke, with
// both tints set to 1 so that an earlier tint does not survive. Objects have a command of their
// own.
Outcome default_fill_stroke(AppCore& app) {
  if (panels::colors_affect_text(app))
    return app.run("type.char", Json{{"attrs", Json{{"fill", "[Black]"}, {"fillTint", 1.0}, {"stroke", "[None]"}, {"strokeTint", 1.0}}}});
  return app.run("object.defaultFillStroke", Json::object());
}

// Changes only which square is in front; the document is not touched, so it also works with none
// open. The result reports the new state.
Outcome toggle_fill_stroke(AppCore& app) {
  app.state.stroke_in_front = !app.state.stroke_in_front;
  return Json{{"strokeFront", app.state.stroke_in_front}};
}

// [SECTION] The drawing

void fill_stroke_proxy(AppCore& app, ui::Area& area_, int columns, float panel_width) {
  ui::Context& ctx = area_.context;
  // Outside a drawing pass nothing is drawn and the cursor stays where it was.
  if (!ui::in_pass(ctx)) return;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float left = start.x, w = panel_width;
  // The block of icons and squares is 30 points wide and centred: in a panel 60 wide it starts 15
  // points in.
  const float x0 = left + (w - 30.0f) * 0.5f;
  float y = start.y;
  detail::WindowPainter paint(ctx);
  // 1.
  {
    // The two icons fill the block's width from its outer edges: 10 points at the left, then 11
    // points ending at 30.
    const ui::Rect def{{x0, y}, {x0 + 10, y + 10}};
    const ui::Rect swap{{x0 + 19, y}, {x0 + 30, y + 11}};
    icons::paint(paint.painter, def, "default-colors", tokens.icon);
    icons::paint(paint.painter, swap, "swap", tokens.icon);
    const std::string def_tip = app.tr("Default Fill and Stroke (D)"), swap_tip = app.tr("Swap Fill and Stroke (Shift+X)");
    const ui::Response d = area(ctx, "proxy_default", def, def_tip);
    const ui::Response s = area(ctx, "proxy_swap_btn", swap, swap_tip);
    if (d.hovered) detail::tooltip(ctx, def_tip);
    if (s.hovered) detail::tooltip(ctx, swap_tip);
    if (d.clicked) run(app, "color.defaultFillStroke");
    if (s.clicked) run(app, "color.swapFillStroke");
    // The height of the taller icon.
    y += 11.0f;
  }
  // 2, 3.
  y += 2.0f;
  squares(app, ctx, paint, {x0, y});
  y += 31.0f;
  // 4, 5.
  y += 3.0f;
  {
    // Text counts as the target either because the colours act on it now or because the user chose
    // it, so the text button can be lit without having been clicked.
    const bool text = panels::colors_affect_text(app) || app.state.formatting_affects_text;
    constexpr std::array<std::pair<std::string_view, std::string_view>, 2> k_toggles{{
        {"format-container", TR_NOOP("Formatting affects container (J)")},
        {"format-text", TR_NOOP("Formatting affects text (J)")},
    }};
    for (int i = 0; i < 2; ++i) {
      // Squares of 13 points at a step of 18, starting 1 point left of the block: the second ends
      // at x0 - 1 + 18 + 13 = x0 + 30, flush with the swap icon.
      const ui::Rect sq{{x0 - 1 + 18.0f * float(i), y}, {x0 - 1 + 18.0f * float(i) + 13, y + 13}};
      const bool active = (i == 1) == text;
      if (active) {
        paint.list.AddRectFilled(iv(sq.min), iv(sq.max), im(tokens.toggled_bg), 1.5f);
        // The outline's path lies half a point inside, so the 1-point line stays within the
        // square.
        paint.list.AddRect({sq.min.x + 0.5f, sq.min.y + 0.5f}, {sq.max.x - 0.5f, sq.max.y - 0.5f}, im(tokens.toggled_border), 1.5f, 0, 1.0f);
      }
      icons::paint(paint.painter, inset(sq, 1.5f), k_toggles[std::size_t(i)].first, active ? tokens.text_strong : tokens.icon);
      const std::string tip = app.tr(k_toggles[std::size_t(i)].second);
      const ui::Response r = area(ctx, fmt::format("proxy_fmt:{}", i), sq, tip);
      if (r.hovered) detail::tooltip(ctx, tip);
      // Sends the wanted value and not a toggle, so clicking the lit button again changes nothing.
      if (r.clicked) run(app, "app.formattingAffectsText", Json{{"on", i == 1}});
    }
    y += 13.0f;
  }
  // 6, 7.
  y += 5.0f;
  {
    const doc::Document* doc = active_document(app);
    // Read again instead of taken from the squares above, whose click may have just changed the
    // front square; the mode then already fits the new one.
    const Shown names = shown_paint(app);
    const std::string& front = app.state.stroke_in_front ? names.stroke : names.fill;
    // The gradient test needs the document's swatches, so it runs only after the check for a
    // document.
    const ApplyMode mode = apply_mode(doc != nullptr, front, doc && color::resolve_gradient(*doc->swatches, front));
    apply_row(app, ctx, paint, {left + w * 0.5f, y + 10.5f}, columns, mode);
    y += 21.0f;
  }
  // 8. Section lines.
  const auto section = [&] {
    // Takes 10 points in all: 4 above, the 1-point line and 5 below. The half point centres the
    // line on a row of pixels at a scale of 1.
    y += 4.0f;
    paint.list.AddLine({left + 6, y + 0.5f}, {left + w - 6, y + 0.5f}, im(k_section_line), 1.0f);
    y += 1.0f + 5.0f;
  };
  y += 6.0f;
  section();
  // 9.
  view_options(app, ctx, left, w, y);
  y += k_button;
  // 10.
  section();
  // 11.
  screen_modes(app, ctx, paint, {left + w * 0.5f, y + 11.0f}, columns);
  // One point more than the button's 21, which the centre at 11 allows for.
  y += 22.0f;
  // Rows were placed by hand and the view button moved the cursor, so it is set below the block
  // for whatever the panel draws next. The block is 134 points high plus the view button.
  ImGui::SetCursorScreenPos({left, y});
}


}  // namespace vt::app_ui::toolbar
