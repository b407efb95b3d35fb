/*
 * Computes the bar's rectangles, texts and command parameters from plain values and keeps no state
 * between calls. The results build on one another: `bar_metrics` feeds `panel_rect`, that feeds
 * `content_rect`, and `right_limit` then divides the content between the row and the caption
 * buttons. Positions are in screen points with y growing downwards.
 */
#include "app-ui/chrome/app_bar_model.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/rtl/rtl.h"
#include "base/translatable.h"
#include "base/utf8.h"

namespace vt::app_ui::chrome {

using Json = base::json::Value;

BarMetrics bar_metrics(Arrangement a) noexcept {
  BarMetrics m;
  if (a.native_title_buttons) {
    m.height = 28.0f;
    m.home_icon = 22.0f;
    // Room for the system's window buttons.
    m.left_margin = 70.0f;
  }
  // A custom frame has no right margin, so the close button reaches the window's edge.
  m.right_margin = a.custom_frame ? 0.0f : 10.0f;
  return m;
}

ui::Rect panel_rect(ui::Rect area, const BarMetrics& m) noexcept {
  // A short area cuts the panel: with the default 43 points wanted and 30 available, the panel is
  // 30 high.
  return {area.min, {area.max.x, std::min(area.max.y, area.min.y + m.panel_height())}};
}

ui::Rect content_rect(ui::Rect panel, const BarMetrics& m) noexcept {
  // The `max` calls keep the rectangle from inverting. A panel 12 wide with margins 8 and 10 gives
  // left 8 and right max(8, 2) = 8, an empty width instead of a negative one.
  return {{panel.min.x + m.left_margin, panel.min.y},
          {std::max(panel.min.x + m.left_margin, panel.max.x - m.right_margin),
           std::max(panel.min.y, panel.max.y - k_bottom_margin)}};
}

float right_limit(ui::Rect content, Arrangement a) noexcept {
  // In a narrow window this can fall left of the content's start; `row` then sees a negative width
  // and returns.
  return a.custom_frame ? content.max.x - k_caption_area : content.max.x;
}

float tools_slot_width(float available, float remembered) noexcept { return std::max(available - 1.0f, remembered); }

bool tools_width_changed(float measured, float remembered) noexcept {
  // Without a tolerance, tiny rounding differences could ask for a new layout in every frame. A
  // difference of exactly 0.5 still counts as unchanged.
  return std::fabs(measured - remembered) > k_width_tolerance;
}

RightControls right_controls(float slot_right, float centre_y, ui::Vec2 switcher) noexcept {
  const auto centred = [&](float right, float w, float h) {
    return ui::Rect{{right - w, centre_y - h * 0.5f}, {right, centre_y + h * 0.5f}};
  };
  RightControls c;
  // Example with the slot's right edge at 1000 and a switcher 100 wide: search 871 to 996,
  // switcher 763 to 863, share 735 to 757. So `left` is 735 and `width` 265, the outer gap of 4
  // included.
  float x = slot_right - 4.0f;
  c.search = centred(x, k_search_width, k_search_height);
  x = c.search.min.x - 8.0f;
  c.switcher = centred(x, switcher.x, switcher.y);
  x = c.switcher.min.x - 6.0f;
  c.share = centred(x, k_share_size, k_share_size);
  c.left = c.share.min.x;
  c.width = slot_right - c.left;
  return c;
}

bool in_drag_zone(std::optional<ui::Vec2> point, ui::Rect content, float h, std::optional<float> menus_end,
                  std::optional<float> tools_start) noexcept {
  if (!point) return false;
  // "At or below" on screen: y grows downwards, so the bottom band is y ≥ top + h.
  if (point->y >= content.min.y + h) return true;
  // Both ends count as inside. If the controls overlap the menus, no x satisfies both tests and
  // only the band drags.
  return menus_end && tools_start && *menus_end <= point->x && point->x <= *tools_start;
}

float title_x(ui::Rect content, float width) noexcept { return (content.min.x + content.max.x) * 0.5f - width * 0.5f; }

bool title_visible(float x, float width, float left_limit, float right_limit) noexcept {
  // A title from 400 to 600 needs the menus to end before 388 and the controls to start after 612.
  return x > left_limit + k_title_clearance && x + width < right_limit - k_title_clearance;
}

std::string title_text(std::string_view format, std::optional<std::string_view> document_title) {
  if (!document_title) return "Pellam Layout";
  // A file name need not be UTF-8: made valid before it is isolated, drawn or written anywhere.
  const std::string isolated = rtl::isolate(base::utf8::sanitize(*document_title));
  try {
    // A translated pattern is known only at run time, so a malformed one throws here. Braces in
    // the document's title are harmless, since the title is an argument and is not parsed.
    return fmt::format(fmt::runtime(format), isolated);
  } catch (const fmt::format_error&) {
    // A broken translation falls back to the English pattern.
    return fmt::format("Pellam Layout — {}", isolated);
  }
}

std::array<CaptionButton, 3> caption_layout(ui::Rect area, bool maximized) noexcept {
  const float top = (area.min.y + area.max.y) * 0.5f - k_caption_height * 0.5f;
  const auto at = [&](int i) {
    // Index 0 is the rightmost: with the area ending at 1280, close spans 1234 to 1280, maximise
    // 1188 to 1234 and minimise 1142 to 1188.
    const float right = area.max.x - float(i) * k_caption_width;
    return ui::Rect{{right - k_caption_width, top}, {right, top + k_caption_height}};
  };
  return {CaptionButton{"window.close", TR_NOOP("Close"), at(0)},
          CaptionButton{"window.maximize", maximized ? TR_NOOP("Restore") : TR_NOOP("Maximize"), at(1)},
          CaptionButton{"window.minimize", TR_NOOP("Minimize"), at(2)}};
}

Json maximize_params(bool maximized) { return Json{{"on", !maximized}}; }

Json caption_params(std::string_view command, bool maximized) {
  return command == "window.maximize" ? maximize_params(maximized) : Json::object();
}

std::vector<Stroke> caption_glyph(std::string_view label, ui::Vec2 c) {
  const float l = c.x - 5.0f, r = c.x + 5.0f, t = c.y - 5.0f, b = c.y + 5.0f;
  std::vector<Stroke> box{{{l, t}, {r, t}}, {{r, t}, {r, b}}, {{r, b}, {l, b}}, {{l, b}, {l, t}}};
  // Matches the untranslated labels from `caption_layout`; the two must change together, as any
  // other label gets the plain box.
  if (label == "Close") return {{{l, t}, {r, b}}, {{r, t}, {l, b}}};
  if (label == "Minimize") return {{{l, c.y}, {r, c.y}}};
  if (label == "Restore") {
    // Adds the top and right sides of a second square shifted 2 right and 2 up, so it seems to lie
    // behind the first.
    box.push_back({{c.x - 3.0f, c.y - 7.0f}, {c.x + 7.0f, c.y - 7.0f}});
    box.push_back({{c.x + 7.0f, c.y - 7.0f}, {c.x + 7.0f, c.y + 3.0f}});
  }
  return box;
}

std::vector<ResizeZone> resize_zones(ui::Rect w, bool maximized, bool full_screen) {
  if (maximized || full_screen) return {};
  const float L = w.min.x, T = w.min.y, R = w.max.x, B = w.max.y;
  constexpr float c = k_corner, e = k_edge_depth;
  using ui::CursorIcon;
  // Edges start where the corners end, so no zones overlap in a window of ordinary size: at 1280
  // wide, north covers x 10 to 1270. `resize_borders` sends the edge names as command parameters.
  return {
      {"northWest", {{L, T}, {L + c, T + c}}, CursorIcon::resize_nw_se},
      {"northEast", {{R - c, T}, {R, T + c}}, CursorIcon::resize_ne_sw},
      {"southWest", {{L, B - c}, {L + c, B}}, CursorIcon::resize_ne_sw},
      {"southEast", {{R - c, B - c}, {R, B}}, CursorIcon::resize_nw_se},
      {"north", {{L + c, T}, {R - c, T + e}}, CursorIcon::resize_v},
      {"south", {{L + c, B - e}, {R - c, B}}, CursorIcon::resize_v},
      {"west", {{L, T + c}, {L + e, B - c}}, CursorIcon::resize_h},
      {"east", {{R - e, T + c}, {R, B - c}}, CursorIcon::resize_h},
  };
}

std::vector<WorkspaceEntry> workspace_entries(std::string_view current, const std::vector<std::string>& saved) {
  std::vector<WorkspaceEntry> out;
  out.reserve(k_builtin_workspaces.size() + saved.size());
  // Selection goes by name alone; if `current` matches nothing, no entry is selected.
  for (const std::string_view name : k_builtin_workspaces) out.push_back({std::string(name), name == current});
  for (const std::string& name : saved) out.push_back({name, name == current});
  return out;
}

}  // namespace vt::app_ui::chrome
