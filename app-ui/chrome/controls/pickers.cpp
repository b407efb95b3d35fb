/*
 * Builds drop-downs whose faces and rows are small drawings, and turns a picked row into one
 * command. The stroke and corner drop-downs pass their tables to picker, which draws the face with
 * preview_dropdown and hands its response to popup_rows. That opens the menu on a click, calls
 * back for each row and returns the index clicked, from which the drop-down builds the argument it
 * sends. Faces and rows follow the same order: reserve a rectangle, make it clickable, publish it
 * for accessibility, then paint.
 */
#include "app-ui/chrome/controls/pickers.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/controls/selection.h"
#include "app-ui/chrome/controls/paint.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/translatable.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::object {
namespace {

using Json = base::json::Value;

// The second string does three jobs: it is compared with the current type to mark a row, sent as
// "kind", and tested by paint_stroke_type. A new entry therefore needs a branch there too, or it
// is drawn as a solid line, as "solid" itself is.
constexpr StrokeTypeChoice k_stroke_types[] = {
    {TR_NOOP("Solid"), "solid"},           {TR_NOOP("Dashed"), "dashed"},
    {TR_NOOP("Dotted"), "dotted"},         {TR_NOOP("Thick - Thin"), "thickThin"},
    {TR_NOOP("Thin - Thick"), "thinThick"}, {TR_NOOP("Thin - Thin"), "thinThin"},
    {TR_NOOP("Thick - Thick"), "thickThick"}};

using geom::CornerShape;
// A row's index in the menu is its index here, so the order of this table decides both what is
// shown and which shape a click sends.
constexpr CornerShape k_corner_shapes[] = {CornerShape::none,  CornerShape::fancy,           CornerShape::bevel,
                                           CornerShape::inset, CornerShape::inverse_rounded, CornerShape::rounded};
// The corner labels, for the template.
[[maybe_unused]] constexpr std::string_view k_corner_labels[] = {TR_NOOP("None"),  TR_NOOP("Fancy"),
                                                                 TR_NOOP("Bevel"), TR_NOOP("Inset"),
                                                                 TR_NOOP("Inverse Rounded"), TR_NOOP("Rounded")};

constexpr float k_row_label_size = 12.0f;
constexpr float k_corner_line = 1.6f;

// Reserves space in the layout and returns the rectangle it covers. The cursor is read first
// because Dummy moves it on.
ui::Rect take(float w, float h) {
  const ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy({w, h});
  return {{p.x, p.y}, {p.x + w, p.y + h}};
}

// Measures without wrapping, at the size preview_row paints its label in, so the row can be made
// wide enough. The end pointer is passed because a string_view need not end in a null character.
float label_width(ui::Context& ctx, std::string_view text) {
  ImFont* font = ctx.font(ui::k_proportional, k_row_label_size);
  if (!font) font = ImGui::GetFont();
  return font->CalcTextSizeA(k_row_label_size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

/// The face `width` wide and, after its click, its menu of `n` rows at least `menu_width` wide: the
/// face's response and the row clicked in this frame (which closes the menu).
template <class Row>
std::pair<ui::Response, std::optional<std::size_t>> picker(ui::Context& ctx, std::string_view name,
                                                           const Drawing& face_drawing, float width, float menu_width,
                                                           std::size_t n, const Row& row) {
  if (!ui::in_pass(ctx)) return {};
  const ui::Response face = preview_dropdown(ctx, name, face_drawing, width);
  // The menu is never narrower than its face: a face 200 wide with a menu width of 170 opens a
  // menu 200 wide.
  return {face, popup_rows(ctx, face, std::max(width, menu_width), n, row)};
}

}  // namespace

std::span<const StrokeTypeChoice> stroke_type_choices() noexcept { return k_stroke_types; }

Json stroke_type_param(std::string_view name) {
  Json type{{"kind", name}};
  if (name == "dashed") type["pattern"] = Json::array({k_picked_dash[0], k_picked_dash[1]});
  return type;
}

std::span<const CornerShape> corner_shape_choices() noexcept { return k_corner_shapes; }

// A current size of 5 is kept, while 0 or a negative size becomes 12. NaN fails the comparison and
// becomes 12 as well.
Json corner_param(CornerShape shape, double current_size) {
  return Json{{"shape", base::json::to_value(shape)},
              {"size", current_size > 0.0 ? current_size : k_picked_corner_size}};
}

std::optional<std::size_t> popup_rows(ui::Context& ctx, const ui::Response& anchor, float width, std::size_t n,
                                      const std::function<ui::Response(std::size_t)>& row) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  // The popup's id is derived from the face's id, which ties each menu to the drop-down that opens
  // it.
  ui::combo::Menu menu = ui::combo::Menu::with_popup(ctx, ui::combo::popup_id(anchor.id), anchor);
  menu.width(width).max_height(widgets::k_dropdown_list_height);
  if (anchor.clicked && !menu.is_open(ctx)) menu.open(ctx);
  std::optional<std::size_t> chosen;
  (void)menu.show(
      ctx, [] {},
      [&] {
        // Without spacing the rows touch, so the pointer passes from one to the next without
        // crossing a gap where nothing is highlighted.
        const ui::scope::StyleVar tight(ImGuiStyleVar_ItemSpacing, ImVec2{0.0f, 0.0f});
        for (std::size_t i = 0; i < n; ++i) {
          // preview_row uses the same id string for each row, so without the index in the id stack
          // the rows would share one identity and their clicks could not be told apart.
          const ui::scope::Id scoped{int(i)};
          if (row(i).clicked) chosen = i;
        }
        // Closing waits until the loop is done, so the remaining rows are still drawn in the frame
        // of the click. It has to happen inside the menu's body, where this popup is the current
        // one.
        if (chosen) ImGui::CloseCurrentPopup();
      },
      nullptr);
  return chosen;
}

ui::Response preview_dropdown(ui::Context& ctx, std::string_view name, const Drawing& drawing, float width) {
  if (!ui::in_pass(ctx)) return {};
  const ui::Rect r = take(width, k_preview_height);
  // corner_shape_button passes no name, so its faces fall back to this key for their identity,
  // while the published label stays empty.
  const std::string_view key = name.empty() ? std::string_view("##preview") : name;
  ui::Response out = ui::interact(ctx, ImGui::GetID(key.data(), key.data() + key.size()), r, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = out.id, .role = ui::access::Role::combo_box, .label = std::string(name)});
  const theme::Tokens t = theme::Tokens::get(ctx);
  // Painted after interact, so the button's hover colour follows the pointer in the same frame.
  paint_here(ctx, [&](ui::Painter& p) {
    // A width of 60 leaves 42 points for the drawing and 18 for the chevron button.
    const ui::Rect face{r.min, {r.max.x - k_preview_button, r.max.y}};
    const ui::Rect button{{face.max.x, r.min.y}, r.max};
    p.fill_rect(face, k_preview_face);
    if (drawing) drawing(p, face, k_preview_ink);
    p.fill_rect(button, out.hovered ? t.hover_bg : t.field_bg);
    widgets::chevron_down(p, {(button.min.x + button.max.x) / 2.0f, (button.min.y + button.max.y) / 2.0f}, t.icon);
    // The border comes last because both fills reach the edge of the rectangle and would cover it.
    p.stroke_rect(r, 1.0f, t.control_border, ui::StrokeAlign::inside);
  });
  return out;
}

ui::Response preview_row(ui::Context& ctx, bool selected, std::string_view label, float drawing_width,
                         const Drawing& drawing) {
  if (!ui::in_pass(ctx)) return {};
  // 1.
  const float available = std::min(std::max(0.0f, ImGui::GetContentRegionAvail().x), 600.0f);
  // The label starts 12 points after the drawing's width, so the 24 leaves another 12 at its
  // right. With a 40 point drawing, a 60 point label and 150 available, the candidates are 124,
  // 170 and 150, and the row is 170 wide; a 140 point label raises it to 204.
  const float w = std::max({label_width(ctx, label) + drawing_width + 24.0f, drawing_width + 130.0f, available});
  const ui::Rect r = take(w, k_preview_row_height);
  ui::Response out = ui::interact(ctx, ImGui::GetID("preview_row"), r, ui::Sense::clicks());
  ui::access::publish(ctx, {.id = out.id, .role = ui::access::Role::button, .label = std::string(label), .selected = selected});
  const theme::Tokens t = theme::Tokens::get(ctx);
  paint_here(ctx, [&](ui::Painter& p) {
    // 2.
    if (selected || out.hovered) {
      // The fill goes to the draw list before the drawing and the label, which would otherwise be
      // hidden under it. ImGui blends straight alpha, hence the conversion from the premultiplied
      // token. A row both selected and hovered keeps the selected colour.
      const ui::Rgba8 fill = ui::to_straight(selected ? t.selected_bg : t.hover_bg);
      ImGui::GetWindowDrawList()->AddRectFilled({r.min.x, r.min.y}, {r.max.x, r.max.y},
                                                IM_COL32(fill.r, fill.g, fill.b, fill.a), 2.0f);
    }
    // 3.
    const ui::Premul fg = selected ? t.text_strong : t.text;
    // The drawing's column starts 4 points in, which leaves 8 points between its end and the
    // label.
    if (drawing) drawing(p, {{r.min.x + 4.0f, r.min.y}, {r.min.x + 4.0f + drawing_width, r.max.y}}, fg);
    rtl::TextFormat f;
    f.size = k_row_label_size;
    f.color = fg;
    (void)rtl::paint(ctx, p, rtl::Anchor{0, 1}, label, f, {r.min.x + drawing_width + 12.0f, (r.min.y + r.max.y) / 2.0f});
  });
  return out;
}

ui::Response stroke_type_dropdown(AppCore& app, ui::Context& ctx, std::string_view current, float width) {
  // The callbacks capture by reference, which holds because the face and the rows are drawn before
  // picker returns.
  const auto [face, chosen] = picker(
      ctx, app.tr("Stroke Type"), [&](ui::Painter& p, ui::Rect r, ui::Premul c) { paint_stroke_type(p, r, current, c); },
      width, k_stroke_menu_width, std::size(k_stroke_types), [&](std::size_t i) {
        const StrokeTypeChoice& s = k_stroke_types[i];
        return preview_row(ctx, s.name == current, app.tr(s.label), k_stroke_row_drawing,
                           [&](ui::Painter& p, ui::Rect r, ui::Premul c) { paint_stroke_type(p, r, s.name, c); });
      });
  if (chosen) send(app, "object.stroke", Json{{"type", stroke_type_param(k_stroke_types[*chosen].name)}});
  return face;
}

// Follows stroke_type_dropdown, but also needs the current size, because the command's argument
// carries shape and size together.
ui::Response corner_type_dropdown(AppCore& app, ui::Context& ctx, CornerShape current, double current_size,
                                  float width) {
  const auto [face, chosen] = picker(
      ctx, app.tr("Corner Shape"), [&](ui::Painter& p, ui::Rect r, ui::Premul c) { paint_corner_shape(p, r, current, c); },
      width, k_corner_menu_width, std::size(k_corner_shapes), [&](std::size_t i) {
        const CornerShape s = k_corner_shapes[i];
        return preview_row(ctx, s == current, app.tr(geom::label(s)), k_corner_row_drawing,
                           [&](ui::Painter& p, ui::Rect r, ui::Premul c) { paint_corner_shape(p, r, s, c); });
      });
  if (chosen) send(app, "object.cornerOptions", corner_param(k_corner_shapes[*chosen], current_size));
  return face;
}

ui::Response corner_shape_button(ui::Context& ctx, CornerShape shape, float width) {
  return preview_dropdown(
      ctx, {}, [&](ui::Painter& p, ui::Rect r, ui::Premul c) { paint_corner_shape(p, r, shape, c); }, width);
}

void paint_stroke_type(ui::Painter& p, ui::Rect r, std::string_view name, ui::Premul c) {
  const float x0 = r.min.x + 5.0f, x1 = r.max.x - 5.0f, y = (r.min.y + r.max.y) / 2.0f;
  // The two lines are centred 6 points apart whatever their thickness, so the gap varies: 3 over 1
  // leaves 4 points between them, and 2.5 over 2.5 leaves 3.5.
  const auto pair = [&](float above, float below) {
    p.line({x0, y - 3.0f}, {x1, y - 3.0f}, above, c);
    p.line({x0, y + 3.0f}, {x1, y + 3.0f}, below, c);
  };
  if (name == "dashed") {
    // Dashes of 6 with gaps of 3, the last one cut at the right end: over a 30 point span they
    // start at 0, 9, 18 and 27, and the last is 3 long.
    for (float x = x0; x < x1; x += 9.0f) p.line({x, y}, {std::min(x + 6.0f, x1), y}, 4.0f, c);
  } else if (name == "dotted") {
    // The first centre is one radius in, so the dot's edge meets the start of the line; a step of
    // 6 leaves 2 points between dots.
    for (float x = x0 + 2.0f; x < x1; x += 6.0f) p.fill_circle({x, y}, 2.0f, c);
  } else if (name == "thickThin") {
    pair(3.0f, 1.0f);
  } else if (name == "thinThick") {
    pair(1.0f, 3.0f);
  } else if (name == "thinThin") {
    pair(1.0f, 1.0f);
  } else if (name == "thickThick") {
    pair(2.5f, 2.5f);
  } else {
    p.line({x0, y}, {x1, y}, 5.0f, c);
  }
}

float corner_square_side(ui::Rect r) noexcept {
  // A face of 42 by 21 gives a side of 18. The floor of 4 can exceed a very small rectangle: one 3
  // points high still gets 4.
  return std::fmax(4.0f, std::fmin(r.width() - 3.0f, r.height() - 3.0f));
}

void paint_corner_shape(ui::Painter& p, ui::Rect r, CornerShape shape, ui::Premul c) {
  const float m = corner_square_side(r);
  const float x = r.min.x + (r.width() - m) / 2.0f, y = r.min.y + (r.height() - m) / 2.0f;
  // Maps fractions of the square to points, with (0, 0) at its top left and y growing downwards.
  // Each outline runs from there to (1, 1), so the bends between them shape the top-right corner.
  const auto at = [&](float fx, float fy) { return ui::Vec2{x + m * fx, y + m * fy}; };
  const auto stroke = [&](std::initializer_list<ui::Vec2> points, bool closed = false) {
    p.polyline(std::span(points.begin(), points.size()), k_corner_line, c, closed);
  };
  // Eleven points on an arc, 9 degrees apart, from `from` degrees in the direction of `step`.
  const auto arc = [&](float cx, float cy, float radius, float from, float step) {
    // The arc is joined to the two straight edges by starting the path at the top left and ending
    // it at the bottom right.
    std::vector<ui::Vec2> points{at(0, 0)};
    for (int i = 0; i <= 10; ++i) {
      const double a = double(from + step * float(i)) * M_PI / 180.0;
      points.push_back(at(cx + radius * float(std::cos(a)), cy + radius * float(std::sin(a))));
    }
    points.push_back(at(1, 1));
    p.polyline(points, k_corner_line, c);
  };
  switch (shape) {
    case CornerShape::none: stroke({at(0, 0), at(1, 0), at(1, 1)}); break;
    // With y downwards, -90 degrees points up: the arc leaves the top edge at (0.08, 0) and turns
    // through 90 degrees to meet the right edge at (1, 0.92).
    case CornerShape::rounded: arc(0.08f, 0.92f, 0.92f, -90.0f, 9.0f); break;
    // Centred on the corner itself, the arc runs from (0.5, 0) to (1, 0.5) through about (0.65,
    // 0.35), so it curves into the frame.
    case CornerShape::inverse_rounded: arc(1.0f, 0.0f, 0.5f, 180.0f, -9.0f); break;
    case CornerShape::inset: stroke({at(0, 0), at(0.5f, 0), at(0.5f, 0.45f), at(1, 0.45f), at(1, 1)}); break;
    case CornerShape::bevel: stroke({at(0, 0), at(0.5f, 0), at(1, 0.5f), at(1, 1)}); break;
    case CornerShape::fancy:
      // Three strokes, because the small closed square in the middle cannot be part of one open
      // path: the first ends on the square's left side and the last starts at its lower right
      // corner.
      stroke({at(0, 0), at(0.38f, 0), at(0.38f, 0.2f), at(0.52f, 0.2f)});
      stroke({at(0.52f, 0.06f), at(0.76f, 0.06f), at(0.76f, 0.3f), at(0.52f, 0.3f)}, true);
      stroke({at(0.76f, 0.3f), at(0.76f, 0.48f), at(1, 0.48f), at(1, 1)});
      break;
  }
}

}  // namespace vt::app_ui::panels::properties::object
