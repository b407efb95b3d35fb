// The preset cards: the list heading, the grid of cards that wraps, each card's thumbnail painted
// from its settings, and deleting a saved preset from its card.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/dialogs/new_document/draw.h"
#include "app-ui/dialogs/new_document/paint.h"
#include "app-ui/kit/rtl/shown.h"
#include "base/translatable.h"
#include "engine/prefs.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/layout/flow_row.h"
#include "ui/scopes.h"

namespace vt::app_ui::new_document {
namespace {

constexpr float k_grid_gap = 10.0f;
constexpr float k_delete_button = 22.0f;

/// One card at `at`; its response (hover, click, double click) under `card_id(index)`.
ui::Response card(ui::Context& ctx, const Card& c, std::size_t index, ui::Vec2 at, bool selected, geom::Unit unit) {
  const ui::Rect r{at, {at.x + k_card_width, at.y + k_card_height}};
  // The response is needed before painting, because the background depends on the hover of this
  // same frame.
  ui::Response response = ui::interact(ctx, card_id(index), r, ui::Sense::clicks());
  Pen pen(ctx);
  // One point in from the card's edge, so the highlight and the selection stroke stay inside the
  // card.
  const ui::Rect inset{{r.min.x + 1.0f, r.min.y + 1.0f}, {r.max.x - 1.0f, r.max.y - 1.0f}};
  if (selected || response.hovered) pen.painter.fill_rect(inset, pen.tokens.selected_bg);
  if (selected) pen.painter.stroke_rect(inset, 2.0f, pen.tokens.accent, ui::StrokeAlign::inside);

  // The page, from the settings alone.
  const ui::Rect box_page = thumbnail_page(c.settings.width, c.settings.height);
  // Centres the thumbnail box across the card and on the line k_thumb_centre down: (132 − 72) / 2
  // = 30 points from the left and 56 − 36 = 20 from the top.
  const ui::Vec2 box{r.min.x + (k_card_width - k_thumb_box) * 0.5f, r.min.y + k_thumb_centre - k_thumb_box * 0.5f};
  const ui::Rect page{{box.x + box_page.min.x, box.y + box_page.min.y}, {box.x + box_page.max.x, box.y + box_page.max.y}};
  const float fold = fold_size(page);
  const ui::Premul line = selected ? pen.tokens.accent : pen.tokens.text_muted;
  // Clockwise from the top left, with the top right corner cut off by the fold. The shape stays
  // convex, as fill_convex requires.
  const ui::Vec2 outline[] = {page.min,
                              {page.max.x - fold, page.min.y},
                              {page.max.x, page.min.y + fold},
                              page.max,
                              {page.min.x, page.max.y}};
  pen.painter.fill_convex(outline, pen.tokens.field_bg);
  pen.painter.polyline(outline, 1.5f, line, true);
  // The two inner edges of the fold. This line is left open because the outline already draws the
  // slanted third side.
  const ui::Vec2 crease[] = {{page.max.x - fold, page.min.y}, {page.max.x - fold, page.min.y + fold}, {page.max.x, page.min.y + fold}};
  pen.painter.polyline(crease, 1.5f, line);
  // Custom cards get a corner mark: two strokes 10 points long that meet 5 points outside the
  // page's top left.
  if (c.custom) {
    const ui::Vec2 corner{page.min.x - 5.0f, page.min.y - 5.0f};
    pen.painter.line(corner, {corner.x - 10.0f, corner.y}, 1.5f, line);
    pen.painter.line(corner, {corner.x, corner.y - 10.0f}, 1.5f, line);
  }
  const float cx = (r.min.x + r.max.x) * 0.5f;
  pen.text(c.label, 12.0f, pen.tokens.text_strong, {cx, r.min.y + 114.0f}, 1, true);
  pen.text(size_text(c.settings.width, c.settings.height, unit), 11.0f, pen.tokens.text_muted, {cx, r.min.y + 132.0f}, 1);
  return response;
}

}  // namespace

// The search goes on after the inserted value, not at its start. With "{}: {}" and the values
// "A{}" and "B", the first step gives "A{}: {}" and moves to offset 3, so the result is "A{}: B".
// Surplus values are dropped and surplus placeholders stay in the text.
std::string in_order(std::string text, std::initializer_list<std::string_view> values) {
  std::size_t from = 0;
  for (const std::string_view v : values) {
    const std::size_t at = text.find("{}", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, v);
    from = at + v.size();
  }
  return text;
}

// The id follows the position in the list, not the preset, so after a deletion the next card takes
// over the id.
ui::WidgetId card_id(std::size_t index) noexcept { return ui::dock_id(0, "nd_card", index); }
ui::WidgetId delete_id(std::size_t index) noexcept { return ui::dock_id(0, "nd_card_delete", index); }

ui::Rect thumbnail_page(double width, double height) noexcept {
  // The height is tested first, so there is no division by zero. A quotient that is not finite
  // also counts as square, while a width of 0 gives ratio 0 and is raised to 0.2 below.
  double ratio = height > 0.0 && std::isfinite(width / height) ? width / height : 1.0;
  ratio = std::clamp(ratio, k_min_ratio, k_max_ratio);
  // The longer side fills the box and the other follows from the ratio. For 612 × 792 the ratio is
  // about 0.77, so the page is about 55.6 × 72 and starts 8.2 points in; for 1 × 216 the clamped
  // 0.2 gives 14.4 × 72.
  const auto w = static_cast<float>(ratio >= 1.0 ? k_thumb_box : k_thumb_box * ratio);
  const auto h = static_cast<float>(ratio >= 1.0 ? k_thumb_box / ratio : k_thumb_box);
  const float x = (k_thumb_box - w) * 0.5f, y = (k_thumb_box - h) * 0.5f;
  return {{x, y}, {x + w, y + h}};
}

float fold_size(ui::Rect page) noexcept {
  // A page 14.4 points wide would get a fold of about 3.5 and is raised to 5; a 72-point square
  // would get 17.3 and is held at 14.
  return std::clamp(0.24f * std::min(page.width(), page.height()), 5.0f, 14.0f);
}

std::string size_text(double width, double height, geom::Unit unit) {
  const std::string w = geom::format_measure(width, unit), h = geom::format_measure(height, unit);
  const std::string_view suffix = geom::suffix(unit);
  // With the suffix " mm", "210 mm" and "297 mm" become "210 × 297 mm". If either text lacks the
  // suffix, or the suffix has no leading blank, both lengths are written in full.
  if (suffix.starts_with(' ') && w.ends_with(suffix) && h.ends_with(suffix))
    return fmt::format("{} × {}{}", std::string_view(w).substr(0, w.size() - suffix.size()),
                       std::string_view(h).substr(0, h.size() - suffix.size()), suffix);
  return fmt::format("{} × {}", w, h);
}

bool presets(AppCore& app, ui::Context& ctx, Dialog& d, float width) {
  const bool rtl = i18n::is_rtl(app.state.language);
  const std::string tab = d.s("tab");
  const std::vector<Card> list = cards(app, tab);
  const std::string_view title = tab == "saved"    ? TR_NOOP("Saved Presets")
                                 : tab == "recent" ? TR_NOOP("Your Recent Items")
                                                   : TR_NOOP("Blank Document Presets");
  const ImVec2 top = ImGui::GetCursorScreenPos();
  {
    Pen pen(ctx);
    // The pattern is translated, so a language can change the brackets or spacing around the
    // heading and the count.
    const std::string line = in_order(app.tr("{} ({})"), {heading(ctx, app.tr(title)), std::to_string(list.size())});
    pen.text(line, 11.5f, pen.tokens.text_muted, {rtl ? top.x + width : top.x, top.y + 8.0f}, rtl ? 2 : 0, true);
  }
  const float grid_top = top.y + 16.0f + 10.0f;
  // A tab holds at most the saved presets' limit, far under the row's cap, so no card is left out.
  static_assert(engine::k_max_saved_presets < ui::layout::k_max_flow_items / 2);
  // The number of sizes is held to the row's cap. If flow_row gives no layout, the shown count is
  // 0 and the heading stands alone.
  const std::vector<ui::Vec2> sizes(std::min(list.size(), ui::layout::k_max_flow_items), {k_card_width, k_card_height});
  const std::optional<ui::layout::FlowRow> grid =
      ui::layout::flow_row(sizes, std::max(0.0f, width), {k_grid_gap, k_grid_gap}, rtl);
  const std::size_t shown = grid ? grid->items.size() : 0;
  const std::string selected = d.s("preset");
  bool confirm = false;
  std::optional<std::size_t> chosen, deleted;
  for (std::size_t i = 0; i < shown; ++i) {
    const ui::Vec2 at{top.x + grid->items[i].min.x, grid_top + grid->items[i].min.y};
    // Only the cards in view are drawn: a frame costs by the rows shown, not by the presets saved.
    if (!ImGui::IsRectVisible({at.x, at.y}, {at.x + k_card_width, at.y + k_card_height})) continue;
    // Every card's menu has the same popup name; the index in the id scope keeps one card's menu
    // from opening at another.
    const ui::scope::Id id{int(i)};
    const bool is_selected = list[i].key == selected;
    const ui::Response r = card(ctx, list[i], i, at, is_selected, d.unit);
    // Both tests are needed: the tab must be the saved one and the key must mark a saved preset.
    const bool may_delete = tab == "saved" && list[i].key.starts_with("saved:");
    bool delete_clicked = false;
    // The button stands over the card: the pointer on it still counts as over the card.
    const bool over = ImGui::IsMouseHoveringRect({at.x, at.y}, {at.x + k_card_width, at.y + k_card_height});
    if (may_delete && (is_selected || r.hovered || over)) {
      // The button sits 4 points inside the card's trailing top corner: 132 − 4 − 22 = 106 points
      // from the left edge, or 4 points in a right-to-left language.
      const float bx = rtl ? at.x + 4.0f : at.x + k_card_width - 4.0f - k_delete_button;
      const ui::Rect b{{bx, at.y + 4.0f}, {bx + k_delete_button, at.y + 4.0f + k_delete_button}};
      const ui::Response del = ui::interact(ctx, delete_id(i), b, ui::Sense::clicks());
      Pen pen(ctx);
      if (del.hovered) {
        pen.painter.fill_rect(b, pen.tokens.hover_bg);
        const ui::scope::Tooltip tip;
        ImGui::TextUnformatted(
            rtl::shown(ctx, in_order(app.tr("{}: {}"), {app.tr("Delete Preset"), list[i].label})).c_str());
      }
      icons::paint(pen.painter, {{b.min.x + 3.0f, b.min.y + 3.0f}, {b.max.x - 3.0f, b.max.y - 3.0f}}, "trash",
                   pen.tokens.icon);
      delete_clicked = del.clicked;
    }
    if (may_delete) {
      // The card's context menu, opened by a secondary click on it.
      if (r.clicked_by[1]) ImGui::OpenPopup("nd_card_menu");
      if (const ui::scope::Popup menu("nd_card_menu"); menu)
        if (ImGui::Selectable(rtl::shown(ctx, app.tr("Delete Preset")).c_str())) {
          delete_clicked = true;
          ImGui::CloseCurrentPopup();
        }
    }
    // Deleting wins over choosing, so a click on the button does not also select the card beneath
    // it. A double click both chooses the card and asks for the confirm.
    if (delete_clicked) {
      deleted = i;
    } else if (r.clicked || r.double_clicked) {
      chosen = i;
      if (r.double_clicked) confirm = true;
    }
  }
  // The line of the last item gives the row count. With no items there is no last line to read,
  // hence the test for 0.
  const std::size_t rows = shown == 0 ? 0 : grid->lines.back() + 1;
  ImGui::SetCursorScreenPos({top.x, grid_top});
  // Reserves the room of all rows, drawn or not, so the scroll range does not change with what is
  // in view. Three rows take 3 × (150 + 10) = 480 points.
  ImGui::Dummy({width, float(rows) * (k_card_height + k_grid_gap)});
  // Selecting and deleting wait until the loop is over, so all cards of a frame are drawn from the
  // same list and selection.
  if (chosen) select(d, list[*chosen]);
  if (deleted) {
    // The name refers into the local list, which outlives the command. A failed deletion is
    // reported in the status.
    const std::string& name = list[*deleted].label;
    if (auto r = app.run("file.deletePreset", base::json::Value{{"name", name}}); !r) app.status(r.error());
  }
  return confirm;
}

}  // namespace vt::app_ui::new_document
