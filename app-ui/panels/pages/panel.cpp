/*
 * Draws the Pages panel (parents pane, splitter, pages pane and footer) and carries out what the
 * user did in it. Each frame, show() gathers the document, options and any running drag into a
 * Frame, the drawing functions add clicks and drop targets to it, and show() then acts on at most
 * one of them. Context menus and the splitter are the exception: they act while being drawn. A
 * drag outlives the frame in the toolkit's temporary memory. Sizes, labels and drop commands are
 * worked out by functions that draw nothing, and the panes must lay out tiles by the same sums.
 */
#include "app-ui/panels/pages/panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/dialog/page_names.h"
#include "app-ui/panels/dialog_openers.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/panels/layers/panel.h"
#include "app-ui/panels/pages/menus.h"
#include "app-ui/panels/pages/thumbs.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "doc/document.h"
#include "engine/session.h"
#include "tools/layout.h"
#include "ui/access.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/painter.h"
#include "ui/response.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::pages {
namespace {

using Json = base::json::Value;

constexpr ui::Premul k_white{255, 255, 255, 255};
constexpr ui::Premul k_black{0, 0, 0, 255};
constexpr ui::Premul k_light_blue{136, 199, 251, 255};
constexpr ui::Premul k_grey{74, 74, 74, 255};
constexpr ui::Premul k_drop_blue{47, 115, 224, 255};
// Side of a square footer button; the footer's positions and the clip of its text are counted from
// it.
constexpr float k_button = 20.0f;
/// The parents pane's height before the splitter was ever moved, at most.
constexpr float k_first_parents_height = 130.5f;
// The pages pane is never made lower than this, even when the whole panel is very low.
constexpr float k_least_pages = 29.0f;
// Height kept back for the pages pane when the upper limit of the parents pane is worked out.
constexpr float k_pages_reserve = 58.0f;

/// Paints into the toolkit's current window, clipped to it.
using WindowPainter = chrome::draw::Paint;

// Touching edges count as meeting, so a picture that only borders on the visible area is still
// drawn.
bool meets(const ui::Rect& a, const ImRect& clip) {
  return a.max.x >= clip.Min.x && a.min.x <= clip.Max.x && a.max.y >= clip.Min.y && a.min.y <= clip.Max.y;
}
// Edges belong to the rectangle, so a pointer on the line between two adjoining pages is inside
// both; the page drawn later then becomes the drop target.
bool inside(ui::Vec2 p, const ui::Rect& r) { return p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y; }
ui::Rect grown(const ui::Rect& r, float by) { return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}}; }

void tooltip(ui::Context& ctx, const std::string& text) {
  ImGui::BeginTooltip();
  rtl::text(ctx, text);
  ImGui::EndTooltip();
}

/// What one frame of the panel reads and collects.
struct Frame {
  // The references are valid for one frame only. The document is kept alive by the handle that
  // show() holds, so a Frame must not outlive that call.
  AppCore& app;
  ui::Context& ctx;
  Thumbs& thumbs;
  const theme::Tokens tokens;
  const doc::Document& doc;
  std::uint64_t document = 0;
  std::uint64_t revision = 0;
  bool parents_mode = false;
  std::optional<std::size_t> shown_parent{};
  std::optional<std::size_t> current{};
  // Set only when current is set, so code that has tested current_loc may read current as well.
  std::optional<doc::PageLoc> current_loc{};
  std::optional<PageDrag> drag{};
  Options options{};
  float ppp = 1.0f;
  std::shared_ptr<const std::vector<std::string>> labels{};
  /// Where a release this frame lands.
  std::optional<std::size_t> drop_page{};
  bool drop_new_page = false;
  /// Clicks that run at once, after drawing.
  std::optional<Command> clicked{};
  std::optional<std::size_t> go_to{};
  // Has meaning only together with go_to: parent editing ends before the page is shown.
  bool leave_parents = false;
};

// The id depends on ImGui's id stack at the call, so the same name and number give another id in
// another child window. Within one window, n tells apart parts of the same kind.
ui::WidgetId part(std::string_view what, std::uint64_t n) { return ui::dock_id(ImGui::GetID("pages_panel"), what, n); }

std::string label_of(const Frame& f, std::size_t page) {
  // Without a label for the page, its position counted from 1 is used: index 0 shows as "1".
  if (f.labels && page < f.labels->size()) return (*f.labels)[page];
  return std::to_string(page + 1);
}

void start_drag(Frame& f, const ui::Response& r, PageDrag payload) {
  // Waits until the pointer has passed ImGui's drag threshold, so a slightly shaky click stays a
  // click.
  if (!r.dragged || !ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
  if (!f.drag) {
    // Stored twice: in memory for the next frames and in the Frame for the parts still to be drawn
    // in this one. A running drag is never replaced by another.
    f.ctx.memory().set_temporary(drag_key(), payload);
    f.drag = payload;
  }
}

// [SECTION] Parents pane

/// The parent picture: h high, its right edge at `right`, centred on `cy`.
void parent_icon(Frame& f, ui::Painter& painter, const ParentRow& row, bool thumbnails, float right, float cy, float h) {
  // Row widths are given in heights, so one factor scales the whole picture. An upright 612 × 792
  // page has width 0.773 and is about 18.5 wide at a height of 24.
  const float w = h * float(row.width);
  const ui::Rect r{{right - w, cy - h / 2.0f}, {right, cy + h / 2.0f}};
  bool drawn = false;
  if (thumbnails && row.parent) {
    // Rows scrolled out of sight don't ask for a thumbnail.
    const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
    if (meets(r, clip))
      if (const auto t = f.thumbs.get(f.app, f.document, f.revision, f.doc, {ThumbOf::Kind::parent, row.parent->id.value},
                                      h, f.ppp)) {
        painter.image(t->texture, r, {{0, 0}, {1, 1}}, k_white, ui::Alpha::premultiplied);
        drawn = true;
      }
  }
  // Plain white paper appears when thumbnails are off, for the [None] row and while no picture is
  // available.
  if (!drawn) painter.fill_rect(r, k_white);
  // The outlines go on top of the picture, one for each page, so a parent of two pages shows where
  // they meet.
  for (const auto& [x, pw] : row.pages)
    painter.stroke_rect({{r.min.x + h * float(x), r.min.y}, {r.min.x + h * float(x + pw), r.max.y}}, 0.5f,
                        f.tokens.border, ui::StrokeAlign::inside);
}

void parent_entry(Frame& f, ui::Painter& painter, const ParentRow& row, ui::Rect rect, std::uint64_t n, bool tiles) {
  const ui::Response r = ui::interact(f.ctx, part("parent", n), rect, ui::Sense::clicks_and_drags());
  // The [None] row has no parent and is never marked as shown, not even when shown_parent is
  // empty.
  const bool shown = row.parent && f.shown_parent == row.parent->index;
  if (shown)
    painter.fill_rect(rect, f.tokens.selected_bg);
  else if (r.hovered)
    painter.fill_rect(rect, f.tokens.hover_bg);
  ui::access::publish(f.ctx, {.id = r.id, .role = ui::access::Role::button, .label = row.label, .selected = shown});
  const float R = parent_row_points(f.options.parent_size);
  const bool thumbnails = f.options.parent_thumbnails && f.options.parent_size != IconSize::extra_small;
  // The height of a fixed letter is measured instead of the label's, so every row places its text
  // alike.
  const float h = painter.measure_text(11.5f, "X").y;
  if (!tiles) {
    painter.text({rect.min.x + 3.0f, (rect.min.y + rect.max.y - h) / 2.0f}, 11.5f, f.tokens.text_strong,
                 rtl::Shown(f.ctx, row.label).view());
    parent_icon(f, painter, row, thumbnails, rect.max.x - 10.0f, (rect.min.y + rect.max.y) / 2.0f, R - 5.0f);
  } else {
    const float pic = R - 5.0f;
    const float cx = (rect.min.x + rect.max.x) / 2.0f;
    // parent_icon takes the right edge, so half the picture's width is added to centre it in the
    // tile.
    parent_icon(f, painter, row, thumbnails, cx + pic * float(row.width) / 2.0f, rect.min.y + 3.0f + pic / 2.0f, pic);
    // A tile has little room and shows only the prefix, with the full label in the tooltip; [None]
    // has no prefix and shows its label.
    const std::string& text = row.prefix ? *row.prefix : row.label;
    const ui::Vec2 size = painter.measure_text(11.0f, rtl::Shown(f.ctx, text).view());
    painter.text({cx - size.x / 2.0f, rect.max.y - 9.0f - size.y / 2.0f}, 11.0f, f.tokens.text_strong,
                 rtl::Shown(f.ctx, text).view());
    if (r.hovered) tooltip(f.ctx, row.label);
  }
  // Dragging [None] carries no parent id, which drop_on_page turns into a null parent for the
  // page.
  start_drag(f, r, PageDrag{PageDrag::Kind::parent, 0, row.parent ? std::optional(row.parent->id) : std::nullopt});
  if (r.dragged && f.drag && f.drag->kind == PageDrag::Kind::parent) layers::drag_label(f.ctx, row.label);
  // Leaves before the double click and the context menu, as both need a parent's id.
  if (!row.parent) {
    control::add_shown_field(f.ctx, "parent:none", rect);
    return;
  }
  if (r.double_clicked)
    f.clicked = Command{"layout.parents.edit", Json{{"on", true}, {"parent", row.parent->id.value}}};
  control::add_shown_field(f.ctx, fmt::format("parent:{}", row.parent->id.value), rect);
  // The popup's id is derived from the entry's own id, so each parent opens its own menu.
  ImGui::PushOverrideID(r.id);
  const ImGuiID popup = ImGui::GetID("parent_menu");
  ImGui::PopID();
  if (r.clicked_by[1]) ImGui::OpenPopupEx(popup);
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings)) {
    parent_menu(f.app, row.parent->id);
    ImGui::EndPopup();
  }
}

void parents_pane(Frame& f, std::span<const ParentRow> rows) {
  WindowPainter wp(f.ctx, *ImGui::GetWindowDrawList());
  const float R = parent_row_points(f.options.parent_size);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  // Entries are placed at computed positions and don't move the cursor. The Dummy at the end
  // reserves the same area, which gives the child window its scroll height.
  if (f.options.parents_vertical) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ui::Rect rect{{origin.x, origin.y + float(i) * R}, {origin.x + width, origin.y + float(i + 1) * R}};
      parent_entry(f, wp.painter, rows[i], rect, i, false);
    }
    ImGui::Dummy({width, R * float(rows.size())});
    return;
  }
  const float pic = R - 5.0f, tile_h = pic + 22.0f, avail = std::max(width - 4.0f, 1.0f);
  float x = 0.0f, y = 0.0f;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const float w = tile_width(rows[i], R);
    // Wrapping must match tile_lines, or the height reserved by the split would not fit the tiles.
    // The test on x lets a tile wider than the pane stand alone on a line instead of wrapping
    // forever.
    if (x > 0.0f && x + w + 6.0f > avail) {
      x = 0.0f;
      y += tile_h;
    }
    parent_entry(f, wp.painter, rows[i], {{origin.x + x, origin.y + y}, {origin.x + x + w, origin.y + y + tile_h}}, i,
                 true);
    x += w + 6.0f;
  }
  ImGui::Dummy({width, y + tile_h});
}

// [SECTION] Pages pane

void page_picture(Frame& f, ui::Painter& painter, const doc::Page& page, std::size_t i, std::size_t spread,
                  const ui::Rect& r, bool per_page_label) {
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  const ui::Response resp = ui::interact(f.ctx, part("page", i), r, ui::Sense::clicks_and_drags());
  // While parents are being edited, no page is marked, although the current page is still known.
  const bool selected = f.current == i && !f.parents_mode;
  const ui::Premul tint = selected ? k_light_blue : k_white;
  const float M = page_size_points(f.options.page_size);
  bool drawn = false;
  // The smallest size is always drawn as plain paper, and pages out of sight ask for no thumbnail.
  if (f.options.page_thumbnails && f.options.page_size != IconSize::extra_small && meets(r, clip))
    if (const auto t = f.thumbs.get(f.app, f.document, f.revision, f.doc, {ThumbOf::Kind::page, i}, M, f.ppp)) {
      // The tint multiplies the picture's colours, so the selected page looks light blue and the
      // others are unchanged.
      painter.image(t->texture, r, {{0, 0}, {1, 1}}, tint, ui::Alpha::premultiplied);
      drawn = true;
    }
  if (!drawn) painter.fill_rect(r, tint);
  painter.stroke_rect(r, 0.5f, k_grey, ui::StrokeAlign::outside);
  ui::access::publish(f.ctx, {.id = resp.id,
                              .role = ui::access::Role::button,
                              .label = dialogs::fill_in(f.app.tr("Page {}"), label_of(f, i)),
                              .selected = selected});
  control::add_shown_field(f.ctx, fmt::format("page:{}", i), r);
  // The parent's prefix in a badge.
  if (page.parent)
    if (const auto pi = parent_index(f.doc, *page.parent)) {
      // The page stores the parent's id, not its position. An id not found in the document gives
      // no badge.
      const doc::Spread& ps = *(*f.doc.parents)[*pi];
      const std::string prefix = rtl::shown(f.ctx, ps.parent ? ps.parent->prefix : std::string());
      const ui::Vec2 size = painter.measure_text(9.5f, prefix);
      // A left page carries the badge in its top left corner, any other page in the top right one.
      const bool left = page.side == doc::PageSide::left;
      const float x0 = left ? r.min.x : r.max.x - size.x - 2.0f;
      painter.fill_rect({{x0, r.min.y}, {x0 + size.x + 2.0f, r.min.y + 10.0f}}, k_white);
      painter.text({x0 + 1.0f, r.min.y - 0.5f}, 9.5f, k_black, prefix);
    }
  start_drag(f, resp, PageDrag{PageDrag::Kind::page, i, std::nullopt});
  if (resp.dragged && f.drag && f.drag->kind == PageDrag::Kind::page && f.drag->page == i)
    layers::drag_label(f.ctx, label_of(f, i));
  if (f.drag && ImGui::IsMousePosValid()) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    const ui::Vec2 p{m.x, m.y};
    // The rectangle of a partly scrolled page reaches beyond the pane. The extra vertical test
    // keeps it from taking a drop meant for the splitter or the other pane.
    if (inside(p, r) && p.y >= clip.Min.y && p.y <= clip.Max.y) {
      painter.stroke_rect(grown(r, 1.5f), 2.0f, k_drop_blue, ui::StrokeAlign::outside);
      f.drop_page = i;
    }
  }
  // The drag is still set in the frame of the release, so letting go of a dragged page isn't taken
  // as a click on it.
  if ((resp.clicked || resp.activated || resp.double_clicked) && !f.drag) {
    f.leave_parents = f.parents_mode;
    f.go_to = i;
  }
  ImGui::PushOverrideID(resp.id);
  const ImGuiID popup = ImGui::GetID("page_menu");
  ImGui::PopID();
  if (resp.clicked_by[1]) ImGui::OpenPopupEx(popup);
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings)) {
    page_menu(f.app, f.doc, i, spread);
    ImGui::EndPopup();
  }
  // The remaining pages of such a spread share one label, which pages_pane draws.
  if (!per_page_label) return;
  const std::string text = rtl::shown(f.ctx, label_of(f, i));
  const ui::Vec2 size = painter.measure_text(11.0f, text);
  const ui::Vec2 c{(r.min.x + r.max.x) / 2.0f, r.max.y + 11.0f};
  if (selected) {
    // Widths below 7 count as 7, so a narrow "1" still gets a badge 14 wide.
    const float bw = std::max(size.x, 7.0f) + 7.0f;
    painter.fill_rect({{c.x - bw / 2.0f, c.y - 6.25f}, {c.x + bw / 2.0f, c.y + 6.25f}}, k_drop_blue);
  }
  painter.text({c.x - size.x / 2.0f, c.y - size.y / 2.0f}, 11.0f, selected ? k_white : f.tokens.text_strong, text);
}

void pages_pane(Frame& f) {
  WindowPainter wp(f.ctx, *ImGui::GetWindowDrawList());
  ui::Painter& painter = wp.painter;
  const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
  ImGui::Dummy({1.0f, 4.0f});
  const float M = page_size_points(f.options.page_size);
  // One scale serves all spreads, so pages of different sizes keep their proportions to each
  // other.
  const double s = spread_scale(f.doc, M);
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const float centre_x = width / 2.0f;
  std::size_t first = 0;
  for (std::size_t si = 0; si < f.doc.spreads->size(); ++si) {
    const doc::Spread& spread = *(*f.doc.spreads)[si];
    const std::size_t n = spread.pages.size();
    double tallest = 0.0;
    for (const doc::Page& p : spread.pages) tallest = std::max(tallest, p.height);
    // At least a quarter of M, so an empty or very flat spread still gets a visible row: 9.25 for
    // an M of 37.
    const float G = std::max(float(tallest * s), 0.25f * M);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const ui::Rect row{{top.x, top.y}, {top.x + width, top.y + G + 8.0f + 22.0f}};
    // The space is taken before the visibility test, so skipped rows still count towards the
    // scroll height.
    ImGui::Dummy({width, row.max.y - row.min.y});
    // The running index moves on even for rows that are skipped below. Spreads of 1, 2 and 2 pages
    // start at pages 0, 1 and 3.
    const std::size_t L = first;
    first += n;
    if (!meets(row, clip)) continue;
    const float cx = row.min.x + centre_x;
    // Each spread is placed with its spine on the pane's centre line, so a page that begins at the
    // spine starts exactly there and spines line up from row to row.
    const double X = spread.spine_x();
    const bool holds_current = f.current_loc && f.current_loc->spread == si && !f.parents_mode;
    if (holds_current) {
      // The marker fits into the 8 units kept free above the pictures.
      const std::array<ui::Vec2, 3> tri{{{cx - 5.0f, row.min.y + 0.5f}, {cx + 5.0f, row.min.y + 0.5f}, {cx, row.min.y + 6.5f}}};
      painter.fill_convex(tri, f.tokens.accent);
    }
    std::vector<ui::Rect> rects;
    std::vector<float> widths, label_widths;
    for (std::size_t k = 0; k < n; ++k) {
      const doc::Page& p = spread.pages[k];
      const float left = cx + float((p.x - X) * s);
      rects.push_back({{left, row.min.y + 8.0f}, {left + float(p.width * s), row.min.y + 8.0f + float(p.height * s)}});
      widths.push_back(float(p.width * s));
      // Measured only when there is a choice to make; a spread of one page uses the shared label
      // anyway.
      label_widths.push_back(n >= 2 ? painter.measure_text(11.0f, rtl::Shown(f.ctx, label_of(f, L + k)).view()).x : 0.0f);
    }
    const bool one_label = n < 2 || combined_label(widths, label_widths);
    for (std::size_t k = 0; k < n; ++k) page_picture(f, painter, spread.pages[k], L + k, si, rects[k], !one_label);
    if (one_label && n > 0) {
      // Only the first and last labels are needed, as the shared label names a range.
      std::vector<std::string> ends{label_of(f, L), label_of(f, L + n - 1)};
      const std::string text = rtl::shown(f.ctx, n == 1 ? ends[0] : spread_label(ends));
      const ui::Vec2 size = painter.measure_text(11.0f, text);
      const ui::Vec2 c{cx, row.min.y + 8.0f + G + 11.0f};
      if (holds_current)
        painter.fill_rect({{c.x - (size.x + 7.0f) / 2.0f, c.y - 6.25f}, {c.x + (size.x + 7.0f) / 2.0f, c.y + 6.25f}},
                          k_drop_blue);
      painter.text({c.x - size.x / 2.0f, c.y - size.y / 2.0f}, 11.0f, holds_current ? k_white : f.tokens.text_strong,
                   text);
    }
  }
  // The empty area below the spreads carries its own menu.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reaches down to the visible edge, but keeps 8 units when the spreads fill the pane, so the
  // menu can still be opened after scrolling to the end.
  const float rest = std::max(8.0f, clip.Max.y - at.y);
  const ui::Rect empty{{at.x, at.y}, {at.x + width, at.y + rest}};
  ImGui::Dummy({width, rest});
  const ui::Response r = ui::interact(f.ctx, part("empty", 0), empty, ui::Sense::clicks());
  ImGui::PushOverrideID(part("empty", 0));
  const ImGuiID popup = ImGui::GetID("empty_menu");
  ImGui::PopID();
  if (r.clicked_by[1]) ImGui::OpenPopupEx(popup);
  if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                     ImGuiWindowFlags_NoSavedSettings)) {
    empty_menu(f.app, f.current.value_or(0));
    ImGui::EndPopup();
  }
}

// [SECTION] Splitter and footer

void splitter(Frame& f, const Split& split) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const ui::Rect strip{{at.x, at.y}, {at.x + width, at.y + k_splitter_height}};
  ImGui::Dummy({width, k_splitter_height});
  const ui::Response r = ui::interact(f.ctx, part("splitter", 0), strip, ui::Sense::drags());
  ui::access::publish(f.ctx, {.id = r.id, .role = ui::access::Role::button, .label = "Parents and pages divider"});
  control::add_shown_field(f.ctx, "splitter", strip);
  WindowPainter wp(f.ctx, *ImGui::GetWindowDrawList());
  const float cy = (strip.min.y + strip.max.y) / 2.0f;
  const ui::Premul colour = r.hovered || r.dragged ? f.tokens.text_muted : f.tokens.divider;
  wp.painter.fill_rect({{strip.min.x - 10.0f, cy - 0.75f}, {strip.max.x + 10.0f, cy + 0.75f}}, colour);
  if (r.hovered || r.dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
  if (r.dragged && r.delta.y != 0.0f) {
    // With the pages on top, moving the splitter down makes the parents pane lower, so the sign is
    // turned.
    const float dy = f.options.pages_on_top ? -r.delta.y : r.delta.y;
    // std::clamp needs ordered limits; height_split delivers them, as least is never above most.
    const float next = std::clamp(split.parents + dy, split.least, split.most);
    // The total is stored with the height so that height_split can rescale it once the panel's
    // height changes. The new split takes effect in the next frame.
    f.app.state.pages_parents_height = std::array{next, split.total};
  }
}

void footer(Frame& f) {
  ui::Context& ctx = f.ctx;
  AppCore& app = f.app;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  const float height = 24.0f;
  ImGui::Dummy({width, height});
  // The buttons below move the cursor back up into the bar; this position is restored after them
  // so that the layout goes on under the footer.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  const ui::Rect bar{{at.x, at.y}, {at.x + width, at.y + height}};
  WindowPainter wp(ctx, *ImGui::GetWindowDrawList());
  {
    std::string text = app.tr("{pages} Pages in {spreads} Spreads");
    // The holes are found by name, so a translation may put them in either order or leave one out.
    const auto fill = [&](std::string_view hole, std::size_t n) {
      if (const std::size_t p = text.find(hole); p != std::string::npos) text.replace(p, hole.size(), std::to_string(n));
    };
    fill("{pages}", f.doc.page_count());
    fill("{spreads}", f.doc.spreads->size());
    // Ends the text 72 units from the right edge, just before the leftmost button, which starts at
    // 68.
    const ui::ClipScope clipped(wp.painter, {bar.min, {bar.max.x - 3.0f * k_button - 12.0f, bar.max.y}});
    const float h = wp.painter.measure_text(11.0f, "X").y;
    wp.painter.text({bar.min.x, (bar.min.y + bar.max.y - h) / 2.0f}, 11.0f, f.tokens.text_muted,
                    rtl::Shown(f.ctx, text).view());
  }
  const float y = bar.min.y + (height - k_button) / 2.0f;
  ImGui::SetCursorScreenPos({bar.max.x - k_button, y});
  const ui::Response trash = icons::button(ctx, "trash", false, app.tr("Delete selected pages"), k_button);
  ImGui::SetCursorScreenPos({bar.max.x - 2.0f * k_button - 4.0f, y});
  // The flag is on during a drag because this button is then a drop target.
  const ui::Response plus = icons::button(ctx, "plus", f.drag.has_value(), app.tr("Create new page"), k_button);
  ImGui::SetCursorScreenPos({bar.max.x - 3.0f * k_button - 8.0f, y});
  const ui::Response size = icons::button(ctx, "panel-pages", false, app.tr("Edit page size"), k_button);
  ImGui::SetCursorScreenPos(after);
  control::add_shown_field(ctx, "button:deletePage", trash.rect);
  control::add_shown_field(ctx, "button:newPage", plus.rect);
  control::add_shown_field(ctx, "button:pageSize", size.rect);
  if (f.drag && ImGui::IsMousePosValid()) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    f.drop_new_page = inside({m.x, m.y}, plus.rect);
  }
  const ImGuiID popup = ImGui::GetID("page_size_menu");
  if (size.clicked) ImGui::OpenPopupEx(popup);
  // Guards the reading of current below, and without a located page there would be no size to
  // edit.
  if (f.current_loc) {
    ImGui::SetNextWindowPos({size.rect.min.x, size.rect.max.y}, ImGuiCond_Appearing);
    if (ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings)) {
      page_size_menu(app, f.doc, *f.current);
      ImGui::EndPopup();
    }
  }
  // This id never reaches app.run: show() recognises it and calls openers::delete_pages instead.
  if (trash.clicked && f.current) f.clicked = Command{"delete", Json{{"page", *f.current}}};
  // During a drag a release on this button is a drop, handled by drop_on_new_page, and must not
  // insert a page as well.
  if (plus.clicked && !f.drag)
    f.clicked = Command{"layout.pages.insert", Json{{"after", f.current.value_or(0)}, {"count", 1}}};
}

std::optional<DraggedSpread> spread_of(const doc::Document& doc, std::size_t page) {
  const std::optional<doc::PageLoc> loc = doc.page_loc(page);
  // The page count goes along because drop_on_page duplicates with Alt only when the spread has a
  // single page.
  if (!loc || loc->spread >= doc.spreads->size()) return std::nullopt;
  return DraggedSpread{loc->spread, (*doc.spreads)[loc->spread]->pages.size()};
}

}  // namespace

// [SECTION] Pure parts

Split height_split(float available, float content, float row, PanelResize resize,
                   std::optional<std::array<float, 2>> stored) {
  Split s;
  // An infinite, undefined or very large height gets a fixed total. Otherwise at least 160 is
  // assumed before the footer and splitter are taken off.
  s.total = std::isfinite(available) && available < k_unbounded_height
                ? std::max(std::max(available, 160.0f) - k_footer_room - k_splitter_height, k_pages_reserve)
                : k_unbounded_total;
  s.most = std::max(s.total - k_pages_reserve, 29.0f);
  // Room for one row, but no more than the content or the upper limit, which keeps least at or
  // below most.
  s.least = std::min({row, content, s.most});
  float wanted = std::min(content, k_first_parents_height);
  if (stored) {
    // The stored pair is the parents' height and the total it was set in. With 100 of 400 stored
    // and a total of 600 now, proportional gives 150, pages_fixed 300 and parents_fixed 100.
    const auto [h, t0] = *stored;
    switch (resize) {
      case PanelResize::proportional: wanted = h * s.total / std::max(t0, 1.0f); break;
      case PanelResize::pages_fixed: wanted = h + (s.total - t0); break;
      case PanelResize::parents_fixed: wanted = h; break;
    }
    // Must come before the clamp, which can't bring a NaN into range.
    if (!std::isfinite(wanted)) wanted = s.least;
  }
  // The pane never grows beyond its content, so space that the parents don't need goes to the
  // pages.
  s.parents = std::min(std::clamp(wanted, s.least, std::max(s.least, s.most)), content);
  s.pages = std::max(s.total - s.parents, k_least_pages);
  return s;
}

ParentRow ParentRow::none(double aspect) {
  ParentRow r;
  r.label = "[None]";
  r.pages = {{0.0, aspect}};
  r.width = aspect;
  return r;
}

ParentRow ParentRow::make(std::size_t index, const doc::Spread& spread, double aspect) {
  ParentRow r;
  // The index is used to compare with the parent on the canvas, the id to name the parent in
  // commands.
  r.parent = Parent{index, spread.id};
  r.label = spread.parent ? spread.parent->label() : std::string();
  if (spread.parent) r.prefix = spread.parent->prefix;
  const geom::Rect b = spread.bounds();
  const double w = b.x1 - b.x0, h = b.y1 - b.y0;
  // Empty, flat or non-finite bounds can't be divided by and go to the fallback below.
  if (!spread.pages.empty() && std::isfinite(w) && std::isfinite(h) && w > 0.0 && h > 0.0) {
    // Positions count from the spread's left edge in units of its height. Two facing 612 × 792
    // pages start at 0 and 0.773 and make a width of about 1.545.
    for (const doc::Page& p : spread.pages) r.pages.push_back({(p.x - b.x0) / h, p.width / h});
    r.width = w / h;
    return r;
  }
  // Fallback: pages of the document's default shape side by side, at least one, so the row always
  // has a picture with a width.
  const std::size_t n = std::max<std::size_t>(spread.pages.size(), 1);
  for (std::size_t i = 0; i < n; ++i) r.pages.push_back({double(i) * aspect, aspect});
  r.width = double(n) * aspect;
  return r;
}

std::optional<std::size_t> parent_index(const doc::Document& doc, doc::SpreadId id) {
  for (std::size_t i = 0; i < doc.parents->size(); ++i)
    if ((*doc.parents)[i]->id == id) return i;
  return std::nullopt;
}

double default_aspect(const doc::Document& doc) {
  // The lower limit of 1 keeps a page height of zero from causing a division by zero.
  return doc.settings.page_width / std::max(doc.settings.page_height, 1.0);
}

std::vector<ParentRow> parent_rows(const doc::Document& doc) {
  const double aspect = default_aspect(doc);
  // [None] takes row 0, so the parent at index i is found in row i + 1.
  std::vector<ParentRow> rows{ParentRow::none(aspect)};
  for (std::size_t i = 0; i < doc.parents->size(); ++i) rows.push_back(ParentRow::make(i, *(*doc.parents)[i], aspect));
  return rows;
}

float tile_width(const ParentRow& row, float row_height) {
  // The picture is 5 lower than the row and gets 16 of margin. A single Letter page in a row of 29
  // would need 34.5 and is widened to 44.
  return std::max(float(row.width) * (row_height - 5.0f) + 16.0f, 44.0f);
}

std::size_t tile_lines(std::span<const ParentRow> rows, float row_height, float width) {
  const float W = std::max(width - 4.0f, 1.0f);
  std::size_t lines = 1;
  float line = 0.0f;
  for (const ParentRow& r : rows) {
    const float t = tile_width(r, row_height) + 6.0f;
    // Wraps as parents_pane does. In a pane 200 wide, 196 can be used and tiles of 44 plus a gap
    // of 6 fit three to a line, since a fourth would reach 200.
    if (line > 0.0f && line + t > W) {
      ++lines;
      line = 0.0f;
    }
    line += t;
  }
  return lines;
}

float parents_content(std::span<const ParentRow> rows, float row_height, bool vertical, float width) {
  if (vertical) return float(rows.size()) * row_height;
  // The 22 is the room for the text under each picture and must equal the one in parents_pane; a
  // row height of 29 gives 46 a line.
  return float(tile_lines(rows, row_height, width)) * (row_height - 5.0f + 22.0f);
}

double spread_scale(const doc::Document& doc, float m) {
  const double dh = doc.settings.page_height;
  double hmax = dh;
  for (const auto& spread : *doc.spreads)
    for (const doc::Page& p : spread->pages) hmax = std::max(hmax, p.height);
  // Normally a page of default height becomes m high. The second limit holds the tallest page to
  // 1.8 times m: for an m of 37, a page twice the default height is drawn 66.6 high and a default
  // one 33.3.
  return std::min(double(m) / std::max(dh, 1.0), 1.8 * double(m) / std::max(hmax, 1.0));
}

bool combined_label(std::span<const float> page_widths, std::span<const float> label_widths) {
  if (page_widths.size() < 2) return true;
  for (std::size_t i = 0; i < page_widths.size() && i < label_widths.size(); ++i)
    if (page_widths[i] < label_widths[i] + 6.0f) return true;
  return false;
}

std::string spread_label(std::span<const std::string> labels) {
  if (labels.empty()) return {};
  if (labels.size() == 1) return labels.front();
  return fmt::format("{}\u2013{}", labels.front(), labels.back());
}

std::optional<Command> drop_on_page(const PageDrag& drag, std::size_t target, bool alt,
                                    std::optional<DraggedSpread> from) {
  // A parent drop applies to the target page alone, and Alt makes no difference to it.
  if (drag.kind == PageDrag::Kind::parent)
    return Command{"layout.pages.applyParent",
                   Json{{"pages", Json::array({target})}, {"parent", drag.parent ? Json(drag.parent->value) : Json(nullptr)}}};
  // Tested before the check for the same page, so an Alt drop of a page onto itself still
  // duplicates its spread. With more pages in the spread, Alt is ignored and the page moves.
  if (alt && from && from->pages == 1)
    return Command{"layout.pages.duplicateSpread", Json{{"spread", from->spread}, {"to", target}}};
  if (drag.page == target) return std::nullopt;
  return Command{"layout.pages.move", Json{{"from", drag.page}, {"to", target}}};
}

std::optional<Command> drop_on_new_page(const PageDrag& drag, std::optional<DraggedSpread> from) {
  // Dropping a parent on the button does nothing. A page drop copies its whole spread, not just
  // the dragged page.
  if (drag.kind != PageDrag::Kind::page || !from) return std::nullopt;
  return Command{"layout.pages.duplicateSpread", Json{{"spread", from->spread}, {"atEnd", true}}};
}

ui::MemoryId drag_key() noexcept { return ui::MemoryId::of("pages_drag"); }
ui::MemoryId dropped_key() noexcept { return ui::MemoryId::of("pages_dropped"); }

// [SECTION] The panel

void show(AppCore& app, ui::Area& area, Thumbs& thumbs) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  std::vector<std::uint64_t> open;
  for (const engine::DocState* d : std::as_const(app.session).documents()) open.push_back(d->view_id);
  // Comes before the early return below, so the thumbnails learn which documents are open even
  // when none is active.
  thumbs.begin_frame(ctx.textures(), open);
  // 1.
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) {
    // A drag can't go on without a document, and its page number would mean nothing in the next
    // one.
    ctx.memory().remove(drag_key());
    return;
  }
  // Menus run commands while the panel is being drawn, so the document is held here and the
  // session's pointer is cleared once its values are copied.
  const base::Shared<doc::Document> held = state->doc;
  const doc::Document& d = *held;
  Frame f{.app = app, .ctx = ctx, .thumbs = thumbs, .tokens = theme::Tokens::get(ctx), .doc = d};
  f.document = state->view_id;
  f.revision = state->revision;
  f.parents_mode = state->show_parents;
  state = nullptr;
  // 2.
  if (f.parents_mode) {
    const engine::CanvasLayout layout = engine::CanvasLayout::make(d, true);
    // The canvas may show no slot, one out of range or an ordinary spread; then no parent is
    // marked.
    if (const auto slot = app.current_slot(layout); slot && *slot < layout.slots.size())
      if (layout.slots[*slot].spread.is_parent()) f.shown_parent = std::size_t(layout.slots[*slot].spread.index);
  }
  // 3.-6.
  const std::vector<ParentRow> rows = parent_rows(d);
  f.options = current_options(app);
  f.ppp = ctx.viewport().pixels_per_point;
  f.labels = dialogs::page_labels(app, ctx);
  // height_split adds up the panes and the splitter without gaps, so vertical spacing must be zero
  // while they are stacked.
  const ui::scope::StyleVar no_gap(ImGuiStyleVar_ItemSpacing, ImVec2{6.0f, 0.0f});
  const float R = parent_row_points(f.options.parent_size);
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float content = parents_content(rows, R, f.options.parents_vertical, avail.x);
  const Split split = height_split(avail.y, content, R, f.options.resize, app.state.pages_parents_height);
  f.current = app.current_page();
  if (f.current) f.current_loc = d.page_loc(*f.current);
  // 7.
  if (const PageDrag* held_drag = ctx.memory().temporary<PageDrag>(drag_key())) f.drag = *held_drag;
  // 9.
  const auto parents = [&] {
    ImGui::BeginChild("pages_parents", {0.0f, split.parents});
    parents_pane(f, rows);
    ImGui::EndChild();
  };
  const auto spreads = [&] {
    ImGui::BeginChild("pages_spreads", {0.0f, split.pages});
    pages_pane(f);
    ImGui::EndChild();
  };
  if (f.options.pages_on_top) {
    spreads();
    splitter(f, split);
    parents();
  } else {
    parents();
    splitter(f, split);
    spreads();
  }
  // 10.
  {
    const ui::scope::StyleVar gap(ImGuiStyleVar_ItemSpacing, ImVec2{6.0f, 4.0f});
    footer(f);
  }
  // 11. At most one command: the drop's, else a click's.
  const ImGuiIO& io = ImGui::GetIO();
  std::optional<Command> dropped;
  // Handled after drawing, because the pages and the new page button report only while being drawn
  // whether the pointer is over them.
  if (f.drag && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
    ctx.memory().remove(drag_key());
    const std::optional<DraggedSpread> from =
        f.drag->kind == PageDrag::Kind::page ? spread_of(d, f.drag->page) : std::nullopt;
    if (f.drop_page)
      dropped = drop_on_page(*f.drag, *f.drop_page, io.KeyAlt, from);
    else if (f.drop_new_page)
      dropped = drop_on_new_page(*f.drag, from);
    // Written for every release, also with no command when the drop hit nothing, so an earlier
    // drop's command doesn't remain.
    ctx.memory().set_temporary(dropped_key(), dropped);
  } else if (f.drag && !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    // The button is up but no release was seen in this frame, for instance because the panel
    // wasn't drawn then; the drag ends without a drop.
    ctx.memory().remove(drag_key());
  }
  if (dropped) {
    (void)app.run(dropped->id, dropped->params);
  } else if (f.clicked && f.clicked->id == "delete") {
    // Copied into a local because the span needs an object to point to.
    const std::size_t page = f.clicked->params["page"].get<std::size_t>();
    (void)openers::delete_pages(app, std::span(&page, 1));
  } else if (f.clicked) {
    (void)app.run(f.clicked->id, f.clicked->params);
  } else if (f.go_to) {
    if (f.leave_parents) {
      (void)app.run("layout.parents.edit", Json{{"on", false}});
      if (state::View* view = app.view_mut()) view->fitted = false;
    }
    app.go_to_page(*f.go_to);
  }
}

void add_body(dock::BodyTable& bodies) {
  // The handler keeps a shared pointer, so every frame uses the same thumbnails and they live as
  // long as the handler does.
  auto thumbs = std::make_shared<Thumbs>(page_renderer());
  bodies.set("pages", [thumbs](AppCore& app, ui::Area& area) { show(app, area, *thumbs); });
  bodies.set_menu("pages", [](AppCore& app, ui::Area&) { panel_menu(app); });
}

}  // namespace vt::app_ui::panels::pages
