/*
 * Draws the pieces of a settings dialog with Dear ImGui and keeps their lasting state in the
 * Dialog's string-keyed fields. A spin field notes an arrow click, runs its text box, then steps
 * the stored length through setup_arrow. The link functions copy one side's raw value to the four
 * keys that share its prefix. Captions and spin fields paint only when ui::in_pass holds, but
 * reserve their space either way, so the layout stays the same.
 */
#include "app-ui/dialogs/setup_rows.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/json.h"
#include "ui/group.h"
#include "ui/interact.h"
#include "ui/painter.h"
#include "ui/scopes.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// Suffixes of the field keys, so "margin" gives "marginTop" first. setup_link spells "Top" out
// itself, so renaming it here means renaming it there.
constexpr std::array<std::string_view, 4> k_side_names{"Top", "Bottom", "Inside", "Outside"};
constexpr float k_caption_pad = 6.0f;
constexpr float k_group_x = 12.0f;
constexpr float k_group_y = 8.0f;
constexpr float k_group_spacing = 6.0f;
constexpr float k_triangle_half = 3.5f;
constexpr float k_triangle_height = 2.5f;

// ImGui's draw list takes straight alpha, so a premultiplied token has to be converted before it
// is packed.
ImU32 im_colour(ui::Premul c) {
  const ui::Rgba8 s = ui::to_straight(c);
  return IM_COL32(s.r, s.g, s.b, s.a);
}

/// A painter over the current window's draw list, clipped as the window is.
struct Brush {
  ui::DrawListTarget target{*ImGui::GetWindowDrawList(), *ImGui::GetFont()};
  // Must stay declared after target: members are initialised in declaration order, and the painter
  // is built on the target.
  ui::Painter painter;
  explicit Brush(ui::Context& ctx) : painter(target, ctx.viewport().pixels_per_point, clip()) {}
  static ui::Rect clip() {
    // ImGui stores a clip rectangle as min x, min y, max x, max y. It is read once, when the Brush
    // is built, so a clip pushed later does not reach the painter.
    const ImVec4 c = ImGui::GetWindowDrawList()->_ClipRectStack.back();
    return {{c.x, c.y}, {c.z, c.w}};
  }
};

void copy_to_sides(Dialog& d, std::string_view prefix, const std::string& source) {
  const Json* v = d.field(source);
  if (!v) return;
  // Taken as a copy because source may itself be one of the sides the loop overwrites. A missing
  // source has already returned, leaving all four sides as they were.
  const Json value = *v;
  for (const std::string& side : setup_sides(prefix)) d.fields[side] = value;
}

}  // namespace

// [SECTION] Readers and steps

geom::Unit setup_units(const Dialog& d) {
  return unit_field(d);
}

std::optional<double> setup_measure(const Dialog& d, std::string_view key) {
  return field_length(d, key);
}

double setup_step(geom::Unit unit) noexcept {
  return unit == geom::Unit::millimeters || unit == geom::Unit::centimeters ? k_setup_mm_step : 1.0;
}

void setup_arrow(Dialog& d, std::string_view key, int direction, double minimum) {
  const geom::Unit unit = setup_units(d);
  // With an unreadable length and a minimum of 0, an up click in picas gives 1 point and a down
  // click stays at 0.
  const double now = setup_measure(d, key).value_or(minimum);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. The clamp also pulls in typed lengths: from 20000 points, a down click in picas
  // lands on 15552, not 19999.
  const double next = std::clamp(now + direction * setup_step(unit), minimum, std::max(minimum, k_setup_max));
  d.fields[std::string(key)] = geom::format_measure(next, unit);
}

std::array<std::string, 4> setup_sides(std::string_view prefix) {
  std::array<std::string, 4> out;
  for (std::size_t i = 0; i < 4; ++i) out[i] = std::string(prefix) + std::string(k_side_names[i]);
  return out;
}

ui::WidgetId setup_arrow_id(std::string_view key, int direction) noexcept {
  return ui::dock_id(0, "setup_spin_arrow", key, direction);
}
ui::WidgetId setup_link_id(std::string_view prefix) noexcept {
  return ui::dock_id(0, "setup_link", prefix);
}

// [SECTION] Layout

void setup_row(ui::Context&, bool rtl, float width, std::span<const RowCell> cells) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  float offset = 0.0f;
  for (const RowCell& c : cells) {
    // Distances are worked out from the left and mirrored afterwards. In a row 300 wide, a cell 80
    // wide at offset 20 starts at 20, or at 300 - 20 - 80 = 200 when rtl; an at_end cell starts at
    // 220, or at 0.
    const float from_left = c.at_end ? width - c.width : offset;
    const float x = rtl ? at.x + width - from_left - c.width : at.x + from_left;
    if (c.draw) {
      ImGui::SetCursorScreenPos({x, at.y + (k_setup_row_height - c.height) * 0.5f});
      // The cell's index is its ID scope, so equal labels in two cells do not collide. Adding a
      // cell in front shifts the IDs of those after it.
      const ui::scope::Id id(static_cast<int>(&c - cells.data()));
      c.draw();
    }
    if (!c.at_end) offset += c.width;
  }
  // Drawing left the cursor wherever the last cell put it. Going back to the start and placing one
  // Dummy makes the row take exactly its own size.
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy({width, k_setup_row_height});
}

void setup_caption(ui::Context& ctx, bool rtl, std::string_view text, float width) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, k_setup_field_height});
  if (!ui::in_pass(ctx)) return;
  Brush b(ctx);
  rtl::TextFormat format;
  format.color = theme::Tokens::get(ctx).text;
  const float y = at.y + k_setup_field_height * 0.5f;
  // Hugging the field that follows: the text ends at the box's trailing edge.
  const ui::Vec2 anchor = rtl ? ui::Vec2{at.x + k_caption_pad, y} : ui::Vec2{at.x + width - k_caption_pad, y};
  rtl::paint(ctx, b.painter, rtl::Anchor{std::uint8_t(rtl ? 0 : 2), 1}, text, format, anchor);
}

void setup_group(ui::Context& ctx, const std::function<void(float)>& contents) {
  const float width = ImGui::GetContentRegionAvail().x;
  const auto inside = [&] {
    const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing,
                                      ImVec2(ImGui::GetStyle().ItemSpacing.x, k_group_spacing));
    // In 300 points of available width the contents get 276; a window narrower than the padding
    // gives 0 rather than a negative width.
    if (contents) contents(std::max(0.0f, width - 2.0f * k_group_x));
  };
  (void)ui::group_frame({k_group_x, k_group_y}, width, inside, [&](ui::Rect r) {
    ImGui::GetWindowDrawList()->AddRect({r.min.x, r.min.y}, {r.max.x, r.max.y},
                                        im_colour(theme::Tokens::get(ctx).border), 3.0f, 0, 1.0f);
  });
}

// [SECTION] The spin field

bool setup_spin(ui::Context& ctx, Dialog& d, std::string_view key, float width, double minimum) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const ui::Rect box{{at.x, at.y}, {at.x + width, at.y + k_setup_field_height}};
  const float separator = box.min.x + k_setup_arrow_strip;
  const float mid = (box.min.y + box.max.y) * 0.5f;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // Holds the clicked direction until the text box has run. Outside a pass it stays 0, so no step
  // is taken there.
  int step = 0;
  if (ui::in_pass(ctx)) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRect({box.min.x, box.min.y}, {box.max.x, box.max.y}, im_colour(tokens.border), 2.0f, 0, 1.0f);
    Brush b(ctx);
    b.painter.line({separator, box.min.y}, {separator, box.max.y}, 1.0f, tokens.border);
    for (const int direction : {1, -1}) {
      const ui::Rect half = direction > 0 ? ui::Rect{box.min, {separator, mid}}
                                          : ui::Rect{{box.min.x, mid}, {separator, box.max.y}};
      const ui::Response r = ui::interact(ctx, setup_arrow_id(key, direction), half, ui::Sense::clicks());
      if (r.hovered)
        b.painter.fill_rect({{half.min.x + 1, half.min.y + 1}, {half.max.x - 1, half.max.y - 1}},
                            tokens.hover_bg);
      const float cx = (half.min.x + half.max.x) * 0.5f, cy = (half.min.y + half.max.y) * 0.5f;
      // Screen y grows downwards, so the negative value for the up arrow puts its point 1.25 above
      // the centre and its base 1.25 below.
      const float tip = direction > 0 ? -k_triangle_height * 0.5f : k_triangle_height * 0.5f;
      const ui::Vec2 tri[] = {
          {cx - k_triangle_half, cy - tip}, {cx + k_triangle_half, cy - tip}, {cx, cy + tip}};
      b.painter.fill_convex(tri, r.hovered ? tokens.text_strong : tokens.icon);
      if (r.clicked) step = direction;
    }
  }
  bool changed = false;
  const float text_x = separator + 5.0f;
  ImGui::SetCursorScreenPos({text_x, box.min.y + 1.0f});
  {
    // The box is already painted, so the text field's own background and border are switched off
    // to keep them from covering it.
    const ui::scope::StyleColor frame(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    const ui::scope::StyleVar border(ImGuiStyleVar_FrameBorderSize, 0.0f);
    // Makes the input fill the box less a 1-point edge above and below: a 13-point font gets 3.5
    // of padding, and 13 + 7 = 20. Fonts over 20 points get none.
    const float pad_y = std::max(0.0f, (k_setup_field_height - 2.0f - ImGui::GetFontSize()) * 0.5f);
    const ui::scope::StyleVar pad(ImGuiStyleVar_FramePadding, ImVec2(0.0f, pad_y));
    changed = widgets::text_field(ctx, d, key, std::max(1.0f, box.max.x - 3.0f - text_x));
  }
  // Applied after text_field so that the step starts from what that call left in the field and is
  // not overwritten by it. A click counts as a change even when the length is already at its
  // limit.
  if (step != 0) {
    setup_arrow(d, key, step, minimum);
    changed = true;
  }
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy({width, k_setup_field_height});
  return changed;
}

// [SECTION] Link toggles

void setup_link(ui::Context& ctx, std::string_view language, Dialog& d, std::string_view prefix,
                const std::optional<std::string>& changed) {
  const std::string flag = std::string(prefix) + "Linked";
  const bool linked = d.b(flag);
  // Uses the state from before the click: if a side changed in the frame that unlinks the group,
  // the copy below still happens.
  std::optional<std::string> source = linked ? changed : std::nullopt;
  const ui::scope::Id id(flag.c_str());
  const ui::Response r = app_ui::widgets::icon_toggle_sized(ctx, linked ? "link" : "link-broken", linked,
                                                            i18n::tr(language, "Make all settings the same"),
                                                            k_setup_link_side, k_setup_link_side);
  if (ui::in_pass(ctx)) ui::rects::record(ctx, setup_link_id(prefix), r.rect);
  if (r.clicked) {
    d.fields[flag] = !linked;
    // Only reached when the group was unlinked, where source is still empty, so Top never
    // displaces a changed side.
    if (!linked) source = std::string(prefix) + "Top";
  }
  if (source) copy_to_sides(d, prefix, *source);
}

// Reads the flag afresh, so when called after setup_link it follows a click made in the same
// frame: a group just linked copies, one just unlinked does not.
void setup_link_follow(Dialog& d, std::string_view prefix, const std::optional<std::string>& changed) {
  if (changed && d.b(std::string(prefix) + "Linked")) copy_to_sides(d, prefix, *changed);
}

}  // namespace vt::app_ui::dialogs
