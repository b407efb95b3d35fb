/*
 * Shows and edits the flex layout of the first selected item that has one. The section reads the
 * container from the active document and passes its layout to small helpers that work out what the
 * grid, size, padding and gap controls show and what an edit should send. Edits gather during the
 * frame and leave as a single flex.set at the end, after the last read of the document. Adding or
 * removing the layout is a command of its own and ends the frame's drawing at once. The two link
 * flags are interface state and are not sent.
 */
#include "app-ui/panels/properties/flex.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app-ui/kit/app_core.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/panels/flow.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/pickers.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/enum_names.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "doc/flex_arrange.h"
#include "doc/item.h"
#include "doc/selection.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::properties::flex {
namespace {

using Json = base::json::Value;
using doc::FlexDirection;
using doc::FlexJustify;

// One choice of the justification menu, with an untranslated label. The row also gives the icon
// for the closed dropdown.
struct Justification {
  FlexJustify value;
  std::string_view label, icon;
};
// The rows must stand in the order of the enum's values, because justify_icon uses the value as an
// index. This is also the order of the menu.
constexpr Justification k_justify[] = {
    {FlexJustify::flex_start, TR_NOOP("Flex Start"), "flex-start"},
    {FlexJustify::center, TR_NOOP("Center"), "flex-center"},
    {FlexJustify::flex_end, TR_NOOP("Flex End"), "flex-end"},
    {FlexJustify::space_between, TR_NOOP("Space Between"), "flex-between"},
    {FlexJustify::space_around, TR_NOOP("Space Around"), "flex-around"},
    {FlexJustify::space_evenly, TR_NOOP("Space Evenly"), "flex-evenly"},
};

// One of the four direction buttons. Its icon is drawn in the marked cell of the grid as well.
struct Direction {
  FlexDirection value;
  std::string_view icon, tip;
};
// As with the justifications, direction_icon indexes this table by enum value, so the order of the
// rows has to follow the enum.
constexpr Direction k_directions[] = {
    {FlexDirection::row, "flex-right", TR_NOOP("Row")},
    {FlexDirection::row_reverse, "flex-left", TR_NOOP("Reverse Row")},
    {FlexDirection::column, "flex-down", TR_NOOP("Column")},
    {FlexDirection::column_reverse, "flex-up", TR_NOOP("Reverse Column")},
};

// The id names the input field, and for the gaps it is also the key sent with the command. The
// position is measured from the top left of the spacing block.
struct LengthField {
  std::string_view id, label, icon;
  float x, y;
};
// The row index is the index into the layout's padding array: 0 top, 1 left, 2 bottom, 3 right.
// Moving a row here would make its field show and edit another side.
constexpr LengthField k_padding[] = {
    {"Top", TR_NOOP("Top"), "margin-top", 0, 0},
    {"Left", TR_NOOP("Left"), "margin-inside", 112, 0},
    {"Bottom", TR_NOOP("Bottom"), "margin-bottom", 0, 26},
    {"Right", TR_NOOP("Right"), "margin-outside", 112, 26},
};
// These ids are compared with the main-axis key from gaps() and sent as they stand, so they must
// be spelled the same in both places.
constexpr LengthField k_gaps[] = {
    {"gapH", TR_NOOP("Horizontal Spacing"), "gap-h", 0, 52},
    {"gapV", TR_NOOP("Vertical Spacing"), "gap-v", 112, 52},
};

// The section's other texts, for the template.
[[maybe_unused]] constexpr std::string_view k_texts[] = {
    TR_NOOP("Create Zoze Vuzeda"), TR_NOOP("Fixed"),       TR_NOOP("Auto"),    TR_NOOP("Constrain proportions"),
    TR_NOOP("Justification"),      TR_NOOP("Wrap Content"), TR_NOOP("Spacing"), TR_NOOP("Make all settings the same")};

constexpr double k_max_size = 100000.0;
constexpr double k_max_spacing = 8000.0;

std::string_view direction_icon(FlexDirection d) noexcept {
  return k_directions[static_cast<std::size_t>(d)].icon;
}

// Without a layout the dropdown still needs a face, so it gets the icon of the table's first row.
std::string_view justify_icon(const doc::FlexLayout* layout) noexcept {
  return layout ? k_justify[static_cast<std::size_t>(layout->justify)].icon : std::string_view("flex-start");
}

/// The icon at `r` in `ink`, its tip (given translated) while hovered.
void hover_icon(ui::Context& ui, ui::Rect r, std::string_view icon, ui::Premul ink, const std::string& tip,
                std::string_view hover_key, int index) {
  paint_here(ui, [&](ui::Painter& p) { icons::paint(p, r, icon, ink); });
  // Icons in a group share one hover key, and the index is what gives each its own id. Without it
  // the four padding icons would clash and their tips could not be told apart.
  const ui::scope::Id scope{int(index)};
  const ImGuiID id = ImGui::GetID(hover_key.data(), hover_key.data() + hover_key.size());
  if (ui::interact(ui, id, r, ui::Sense::hover()).hovered) rtl::tooltip(ui, tip);
}

/// The link toggle at `r` for the flag `key` (now `on`); a click flips the flag and sends nothing.
void link_toggle(ui::Context& ui, ui::Rect r, std::string_view key, bool on, const std::string& tip) {
  const bool flip = place(ui, r, [&](ui::Context& c) {
    const ui::scope::Id scope{key.data()};
    return listed(c, widgets::icon_toggle_sized(c, on ? "link" : "link-broken", on, tip, 22.0f, 21.0f)).clicked;
  });
  if (flip) set_temp_bool(ui, key, !on);
}

/// The children's bounds of a container whose content is a group.
std::vector<geom::Rect> child_bounds(const doc::Item& container) {
  std::vector<geom::Rect> out;
  if (const auto* g = container.content.group())
    for (const auto& child : g->items) out.push_back(child->bounds());
  return out;
}

}  // namespace

// Goes through the selection in its own order, skipping ids that no longer resolve and items
// without a flex layout. With several containers selected only the first is shown. The pointer
// belongs to the document and is good only as long as that document is.
const doc::Item* selected_container(const doc::Document& d, const doc::Selection& sel) {
  for (const doc::ItemId id : sel.items)
    if (const doc::Item* item = d.item(id); item && item->flex) return item;
  return nullptr;
}

// Cells are numbered 0 to 8 row by row, so a cell is row * 3 + column. Justification gives the
// place along the direction of flow and alignment the place across it, and a column layout swaps
// the two.
GridCells grid_cells(const doc::FlexLayout* layout) noexcept {
  GridCells out;
  // 3.
  if (!layout) {
    // Without a layout all nine cells are drawn as choices. The mark keeps its default, which
    // flex_grid does not paint in this case.
    out.drawn.fill(true);
    return out;
  }
  // 4.
  int p = layout->justify == FlexJustify::center ? 1 : layout->justify == FlexJustify::flex_end ? 2 : 0;
  if (doc::is_reverse(layout->direction)) p = 2 - p;
  // The alignment's numeric value is used directly as a grid position, so it has to stay within 0
  // to 2. With a plain row, Center and an alignment value of 2, the mark is 2 * 3 + 1 = 7.
  const int across = static_cast<int>(layout->align);
  const bool row = doc::is_row(layout->direction);
  const int mark_row = row ? across : p, mark_column = row ? p : across;
  out.marked = std::uint8_t(mark_row * 3 + mark_column);
  // 5.
  if (!doc::distributes(layout->justify)) {
    out.drawn.fill(true);
  } else {
    // A row layout keeps cells 0, 3 and 6, a column layout cells 0, 1 and 2. Space Between in a
    // row with an alignment value of 1 therefore marks cell 3.
    for (int k = 0; k < 3; ++k) out.drawn[std::size_t(row ? k * 3 : k)] = true;
    // Only the cross-axis choices are drawn, so the mark sits on the first column or top row.
    out.marked = std::uint8_t(row ? across * 3 : across);
  }
  return out;
}

// Returns the drawn cell under the point, and nothing for a hidden cell or a point outside. The
// cell side comes from the width alone, so r is expected to be square. In the section's 48 × 48
// grid a cell is 16: the point (20, 40) from the corner is column 1, row 2, which is cell 7.
std::optional<std::uint8_t> grid_hit(ui::Rect r, const std::array<bool, 9>& drawn, ui::Vec2 p) noexcept {
  const float c = r.width() / 3.0f;
  for (std::uint8_t n = 0; n < 9; ++n) {
    if (!drawn[n]) continue;
    const ui::Rect cell{{r.min.x + c * float(n % 3), r.min.y + c * float(n / 3)},
                        {r.min.x + c * float(n % 3 + 1), r.min.y + c * float(n / 3 + 1)}};
    if (ui::contains(cell, p)) return n;
  }
  return std::nullopt;
}

Json size_edit(std::string_view key, double v, bool linked, double width, double height) {
  Json out{{key, v}};
  const bool w = key == "width";
  const double edited = w ? width : height, other = w ? height : width;
  // Linked sides keep their ratio: at 200 × 100, a new width of 300 also sends a height of 300 *
  // 100 / 200 = 150. An edited side at or below the minimum is not used as a divisor, and then
  // only the typed side is sent.
  if (linked && edited > k_min_scaled_side) out[w ? "height" : "width"] = v * other / edited;
  return out;
}

// The whole array is sent even when one side changed, so the current padding has to be passed in.
// A side index of 4 or more leaves the values as they are unless the sides are linked.
Json padding_edit(std::array<double, 4> padding, std::size_t side, double v, bool linked) {
  if (linked) padding.fill(v);
  else if (side < 4) padding[side] = v;
  return Json{{"padding", Json::array({padding[0], padding[1], padding[2], padding[3]})}};
}

// Sorts the two gaps into the one along the flow and the one across it. When the justification
// distributes the free space, the main gap is locked and shows the computed spacing: a row with a
// stored gap of 10 and a spacing of 24 shows 24. The cross gap can be edited only when the content
// wraps. Without a layout both fields are empty and disabled.
Gaps gaps(const doc::FlexLayout* layout, double spacing) {
  if (!layout) return {"gapH", "gapV", false, false, std::nullopt, std::nullopt};
  const bool row = doc::is_row(layout->direction);
  const bool spread = doc::distributes(layout->justify);
  const double main = row ? layout->gap_h : layout->gap_v, cross = row ? layout->gap_v : layout->gap_h;
  return {row ? "gapH" : "gapV", row ? "gapV" : "gapH", !spread, layout->wrap, spread ? spacing : main, cross};
}

// Draws the grid and returns the cell that was clicked, leaving the change to the caller. Drawing
// and hit testing use the same set of drawn cells, so a click on an empty part of the grid gives
// nothing.
std::optional<std::uint8_t> flex_grid(ui::Context& ctx, ui::Rect r, const doc::FlexLayout* layout) {
  if (!ui::in_pass(ctx)) return std::nullopt;
  const theme::Tokens t = theme::Tokens::get(ctx);
  const GridCells cells = grid_cells(layout);
  // 1.
  const ui::Response hit = ui::interact(ctx, ImGui::GetID("flex_grid"), r, ui::Sense::clicks());
  const float c = r.width() / 3.0f;
  paint_here(ctx, [&](ui::Painter& p) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ui::Rgba8 edge = ui::to_straight(t.control_border);
    list->AddRect({r.min.x + 0.5f, r.min.y + 0.5f}, {r.max.x - 0.5f, r.max.y - 0.5f},
                  IM_COL32(edge.r, edge.g, edge.b, edge.a), 2.0f);
    // 2, 6.
    for (std::uint8_t n = 0; n < 9; ++n) {
      if (!cells.drawn[n]) continue;
      const ui::Rect cell{{r.min.x + c * float(n % 3), r.min.y + c * float(n / 3)},
                          {r.min.x + c * float(n % 3 + 1), r.min.y + c * float(n / 3 + 1)}};
      // The mark has a default even without a layout, so the layout is tested too. It also
      // supplies the direction icon painted here.
      if (cells.marked == n && layout) {
        const ui::Rgba8 fill = ui::to_straight(t.toggled_bg);
        list->AddRectFilled({cell.min.x + 2, cell.min.y + 2}, {cell.max.x - 2, cell.max.y - 2},
                            IM_COL32(fill.r, fill.g, fill.b, fill.a), 2.0f);
        icons::paint(p, {{cell.min.x + 3, cell.min.y + 3}, {cell.max.x - 3, cell.max.y - 3}},
                     direction_icon(layout->direction), t.text_strong);
      } else {
        p.fill_circle({(cell.min.x + cell.max.x) / 2.0f, (cell.min.y + cell.max.y) / 2.0f}, 1.5f, t.icon);
      }
    }
  });
  // 7.
  // Where the press was: a click is a press and a release over the grid.
  if (!hit.clicked) return std::nullopt;
  // The press position decides the cell, not the release: pressing in cell 0 and letting go over
  // cell 4 picks 0. The mouse position stored by ImGui is used when the response carries no
  // origin.
  const ImVec2 at = hit.press_origin ? ImVec2{hit.press_origin->x, hit.press_origin->y} : ImGui::GetIO().MouseClickedPos[0];
  return grid_hit(r, cells.drawn, {at.x, at.y});
}

void flex_section(AppCore& app, ui::Context& ui) {
  if (!ui::in_pass(ui)) return;
  // The Transform section beside it has fields of the same keys.
  const ui::scope::Id section{"flex_section"};
  // 1.
  const theme::Tokens t = theme::Tokens::get(ui);
  const geom::Unit unit = units(app);
  const engine::DocState* state = std::as_const(app.session).active();
  const bool selected = state && !state->selection.items.empty();
  // This pointer and the layout taken from it reach into the active document without holding it. A
  // command can replace that document, so nothing may be sent while they are still to be read.
  const doc::Item* container = selected ? selected_container(*state->doc, state->selection) : nullptr;
  const doc::FlexLayout* layout = container ? &*container->flex : nullptr;
  // 2.
  bool checked = container != nullptr;
  bool toggled = false;
  {
    // The checkbox needs only a selection, since it is what creates a container. The controls
    // below need an existing container and have a scope of their own.
    const ui::scope::Disabled off(!selected);
    const ui::Response box = listed(ui, widgets::checkbox(ui, app.tr("Create Zoze Vuzeda"), checked));
    control::add_shown_field(ui, "flex:create", box.rect);
    toggled = box.changed;
  }
  if (toggled) {
    send(app, checked ? "flex.add" : "flex.remove", Json::object());
    // The values read above describe the state before the command, so drawing stops here and the
    // next frame reads them afresh.
    return;
  }
  // 3.
  const geom::Rect inner = container ? container->inner_bounds() : geom::Rect{};
  const double width = inner.x1 - inner.x0, height = inner.y1 - inner.y0;
  double spacing = 0.0;
  if (container) {
    const std::vector<geom::Rect> children = child_bounds(*container);
    // The arrangement is run only for the spacing it finds, which the locked main gap displays. No
    // child is moved here.
    spacing = doc::flex::arrange(*layout, inner, children).spacing;
  }
  // Collects the edits of the controls below, so that the frame sends at most one flex.set however
  // many of them report a change.
  Pending pending;
  // Stays in force to the end of the function, so the grid, dropdowns and toggles that follow are
  // all disabled without a container.
  const ui::scope::Disabled off(!container);
  space(4);
  // Block 3: the grid, W and H, constrain.
  const ui::Vec2 o = block(ui, 47).min;
  if (const std::optional<std::uint8_t> cell = flex_grid(ui, sub(o, 0, 0, 48, 48), layout))
    pending.set(Json{{"cell", *cell}});
  // Off by default, unlike the padding link further down. It is read once before the toggle is
  // drawn, so a flip takes effect from the next frame.
  const bool size_linked = temp_bool(ui, k_size_linked, false);
  // The order matters: index 0 is fixed and index 1 is automatic, both when the current mode is
  // shown and when a pick is turned into its key word.
  const std::vector<std::string> sizing{app.tr("Fixed"), app.tr("Auto")};
  struct SizeRow {
    std::string_view caption, key;
    double value;
    doc::FlexSize mode;
  };
  const SizeRow size_rows[] = {{"W:", "width", width, layout ? layout->width : doc::FlexSize::fixed},
                               {"H:", "height", height, layout ? layout->height : doc::FlexSize::fixed}};
  for (std::size_t i = 0; i < 2; ++i) {
    const SizeRow& s = size_rows[i];
    const float y = 26.0f * float(i);
    const std::string caption = app.tr(s.caption);
    paint_here(ui, [&](ui::Painter& p) {
      rtl::TextFormat f;
      f.size = 11.5f;
      f.color = t.text;
      (void)rtl::paint(ui, p, rtl::Anchor{2, 1}, caption, f, {o.x + 74, o.y + y + 10.5f});
    });
    const std::optional<double> v =
        place_field(ui, sub(o, 78, y, 66, 21), s.key,
                    widgets::NumField::measure(std::string(s.key), container ? std::optional(s.value) : std::nullopt, unit)
                        .width(66.0f)
                        .range(0.0, k_max_size)
                        .enabled(container != nullptr));
    // The width and height passed in are those from before the edit, because size_edit takes the
    // ratio from them.
    if (v) pending.set(size_edit(s.key, *v, size_linked && container, width, height));
    const std::optional<std::size_t> mode = place(ui, sub(o, 148, y, 62, 21), [&](ui::Context& c) {
      return widgets::dropdown_list(c, std::string("flex_size_") + std::string(s.key), sizing,
                                    s.mode == doc::FlexSize::automatic ? 1u : 0u, 62.0f);
    });
    if (mode) pending.set(Json{{s.key, *mode == 1 ? "auto" : "fixed"}});
  }
  link_toggle(ui, sub(o, 214, 12.5f, 22, 21), k_size_linked, size_linked, app.tr("Constrain proportions"));
  // 4, 5. Justification, direction, wrap.
  space(6);
  const ui::Vec2 b = block(ui, 21).min;
  place(ui, sub(b, 0, 0, 58, 21), [&](ui::Context& c) {
    const ui::Response face = object::preview_dropdown(
        c, app.tr("Justification"),
        [&](ui::Painter& p, ui::Rect r, ui::Premul ink) {
          const float cx = (r.min.x + r.max.x) / 2.0f, cy = (r.min.y + r.max.y) / 2.0f;
          icons::paint(p, {{cx - 8, cy - 8}, {cx + 8, cy + 8}}, justify_icon(layout), ink);
        },
        58.0f);
    const std::optional<std::size_t> chosen = object::popup_rows(c, face, 150.0f, std::size(k_justify), [&](std::size_t i) {
      const Justification& j = k_justify[i];
      return object::preview_row(c, layout && layout->justify == j.value, app.tr(j.label), 22.0f,
                                 [&](ui::Painter& p, ui::Rect r, ui::Premul) {
                                   const float cy = (r.min.y + r.max.y) / 2.0f;
                                   icons::paint(p, {{r.min.x, cy - 8}, {r.min.x + 22, cy + 8}}, j.icon, t.icon);
                                 });
    });
    // The row index leads back to the table, and the command receives the enum's name, not the
    // translated label.
    if (chosen) pending.set(Json{{"justify", base::name_of(k_justify[*chosen].value)}});
  });
  // Buttons are 31 wide and 33 apart, so the fourth ends at 78 + 99 + 31 = 208, just short of the
  // wrap toggle at 214.
  for (std::size_t k = 0; k < std::size(k_directions); ++k) {
    const Direction& d = k_directions[k];
    const bool clicked = place(ui, sub(b, 78 + 33.0f * float(k), 0, 31, 21), [&](ui::Context& c) {
      return listed(c, widgets::icon_toggle_sized(c, d.icon, layout && layout->direction == d.value, app.tr(d.tip), 31.0f, 21.0f))
          .clicked;
    });
    if (clicked) pending.set(Json{{"direction", base::name_of(d.value)}});
  }
  const bool wraps = layout && layout->wrap;
  if (place(ui, sub(b, 214, 0, 22, 21), [&](ui::Context& c) {
        return listed(c, widgets::icon_toggle_sized(c, "flex-wrap", wraps, app.tr("Wrap Content"), 22.0f, 21.0f)).clicked;
      }))
    pending.set(Json{{"wrap", !wraps}});
  // 6, 7. Spacing: padding, its link, the gaps.
  widgets::section(ui, app.tr("Spacing"));
  const ui::Vec2 s = block(ui, 73).min;
  const bool padding_linked = temp_bool(ui, k_padding_linked, true);
  // Without a layout the zeros only fill the array. The fields are given no value then, so 0 is
  // not shown as if it were the padding.
  const std::array<double, 4> padding = layout ? layout->padding : std::array<double, 4>{};
  for (std::size_t i = 0; i < std::size(k_padding); ++i) {
    const LengthField& f = k_padding[i];
    hover_icon(ui, sub(s, f.x, f.y + 2, 17, 17), f.icon, t.icon, app.tr(f.label), "flex_pad", int(i));
    const std::optional<double> v =
        place_field(ui, sub(s, f.x + 20, f.y, 76, 21), f.id,
                    widgets::NumField::measure(std::string(f.id), layout ? std::optional(padding[i]) : std::nullopt, unit)
                        .width(76.0f)
                        .range(0.0, k_max_spacing)
                        .spinner()
                        .enabled(container != nullptr));
    if (v) pending.set(padding_edit(padding, i, *v, padding_linked));
  }
  link_toggle(ui, sub(s, 214, 12.5f, 22, 21), k_padding_linked, padding_linked, app.tr("Make all settings the same"));
  const Gaps g = gaps(layout, spacing);
  for (std::size_t i = 0; i < std::size(k_gaps); ++i) {
    const LengthField& f = k_gaps[i];
    // The fields keep their places and the direction decides which is the main one: Horizontal
    // Spacing in a row, Vertical Spacing in a column. The role then selects both the value and
    // whether it can be edited.
    const bool main = f.id == g.main_key;
    const bool enabled = main ? g.main_enabled : g.cross_enabled;
    hover_icon(ui, sub(s, f.x, f.y + 2, 17, 17), f.icon, enabled ? t.icon : t.text_muted, app.tr(f.label), "flex_gap",
               int(i));
    const std::optional<double> v =
        place_field(ui, sub(s, f.x + 20, f.y, 76, 21), f.id,
                    widgets::NumField::measure(std::string(f.id), main ? g.main_value : g.cross_value, unit)
                        .width(76.0f)
                        .range(0.0, k_max_spacing)
                        .spinner()
                        .enabled(enabled));
    if (v) pending.set(Json{{f.id, *v}});
  }
  // 8.
  if (pending.change()) send(app, "flex.set", *pending.change());
}

// Puts the same section into a dock panel of its own, with only the item spacing set here.
void flex_panel(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{6.0f, 5.0f});
  flex_section(app, ctx);
}

// Registers the panel's drawing function under the key by which the dock's body table finds it.
void add_flex_body(dock::BodyTable& bodies) { bodies.set("flexLayout", flex_panel); }

}  // namespace vt::app_ui::panels::properties::flex
