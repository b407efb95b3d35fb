/*
 * Draws the active document's layer list, turns clicks, menu choices and drags on it into queued
 * commands, and runs them after drawing. `show` gathers the frame's facts into one `Frame`, and
 * `layer_row` draws each layer while appending rows, commands and shown fields to it. A drag spans
 * frames: a row stores the payload in temporary memory, later frames resolve it with
 * `drop_command`, and a release removes it. The order in `show` matters: rows come first, then the
 * drop that is resolved against them, then the queue, then the bottom bar, which shows the result.
 * The drop, reveal and open-state rules are plain functions of their arguments, apart from the
 * drawing.
 */
#include "app-ui/panels/layers/panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/chrome/draw_kit.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/kit/i18n/i18n.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/panels/layers/objects.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/theme/tokens.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::layers {
namespace {

using Json = base::json::Value;

constexpr float k_name_size = 11.5f;
constexpr float k_bar_button = 20.0f;
constexpr float k_mark_width = 2.0f;

ui::Rect centred_square(ui::Vec2 c, float side) {
  return {{c.x - side / 2.0f, c.y - side / 2.0f}, {c.x + side / 2.0f, c.y + side / 2.0f}};
}
ui::Vec2 centre(const ui::Rect& r) { return {(r.min.x + r.max.x) / 2.0f, (r.min.y + r.max.y) / 2.0f}; }
ui::Premul opaque(std::array<std::uint8_t, 3> c) { return {c[0], c[1], c[2], 255}; }

// Callers pass the English text and the translation happens here, so their literals are marked
// with TR_NOOP.
void tooltip(ui::Context& ctx, std::string_view language, std::string_view english) {
  ImGui::BeginTooltip();
  rtl::text(ctx, i18n::tr(language, english));
  ImGui::EndTooltip();
}

using WindowPainter = chrome::draw::Paint;

/// The rows of `kind` (and `group`, for members) on `layer`, in drawing order: the display order
/// of those siblings, frontmost first.
std::vector<doc::ItemId> siblings(std::span<const Row> rows, RowKind kind, std::optional<doc::ItemId> group,
                                  doc::LayerId layer) {
  // Members are matched by group alone and other rows by layer, so a group's children never mix
  // with the top-level objects around them.
  std::vector<doc::ItemId> out;
  for (const Row& r : rows)
    if (r.kind == kind && r.item && (kind == RowKind::member ? r.group == group : r.layer == layer))
      out.push_back(*r.item);
  return out;
}

/// `order` with `moving` taken out and put back together (in `order`'s relative order) before or
/// after `target`, or at the start when there is no target; none when a moving id is not in
/// `order`.
std::optional<std::vector<doc::ItemId>> moved(const std::vector<doc::ItemId>& order, std::span<const doc::ItemId> moving,
                                              std::optional<doc::ItemId> target, bool after) {
  // With `order` 1 2 3 4, `moving` 4 2 and `target` 3, `taken` becomes 2 4 and `rest` 1 3;
  // inserting before 3 gives 1 2 4 3, and inserting after it gives 1 3 2 4.
  const auto is_moving = [&](doc::ItemId id) { return std::ranges::find(moving, id) != moving.end(); };
  std::vector<doc::ItemId> taken, rest;
  for (doc::ItemId id : order) (is_moving(id) ? taken : rest).push_back(id);
  // The sizes also differ when `moving` repeats an id, because `order` is walked once and yields
  // each entry once.
  if (taken.size() != moving.size()) return std::nullopt;
  // Taken only now that `rest` is full, since a push_back could invalidate the iterator.
  auto at = rest.begin();
  if (target) {
    at = std::ranges::find(rest, *target);
    // A target that is itself being moved went into `taken`, so it is not found here and there is
    // no result.
    if (at == rest.end()) return std::nullopt;
    if (after) ++at;
  }
  rest.insert(at, taken.begin(), taken.end());
  return rest;
}

// When `moved` gives no order, for example because the dragged objects come from another layer,
// this returns false: the drop counts as a change and its command is still made.
bool unchanged(const std::vector<doc::ItemId>& order, std::span<const doc::ItemId> moving,
               std::optional<doc::ItemId> target, bool after) {
  const std::optional<std::vector<doc::ItemId>> next = moved(order, moving, target, after);
  return next && *next == order;
}

Json ids_json(std::span<const doc::ItemId> ids) {
  Json out = Json::array();
  for (doc::ItemId id : ids) out.push_back(id.value);
  return out;
}

// The widget id comes from `key`, not from the text, so it stays the same across languages and
// layer names. The Selectable has an empty visible label and serves only for hit testing and
// highlight.
bool menu_entry(ui::Context& ctx, std::string_view key, std::string_view text, control::ShownFields& shown) {
  // Read before the Selectable, which moves the cursor on to the next line.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The last argument keeps "##" and what follows it in the measure, so a layer name containing it
  // gets its full width.
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false);
  ImGui::PushID(key.data(), key.data() + key.size());
  const bool chosen = ImGui::Selectable("##entry", false, ImGuiSelectableFlags_None, {size.x, 0.0f});
  const ImGuiID id = ImGui::GetItemID();
  ImGui::PopID();
  // Drawn as text: the first entry holds the layer's name.
  ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), text.data(), text.data() + text.size());
  const ui::Rect rect{{at.x, at.y}, {at.x + size.x, at.y + ImGui::GetTextLineHeight()}};
  ui::access::publish(ctx, {.id = id, .role = ui::access::Role::button, .label = std::string(text)});
  shown.push_back({fmt::format("menu:{}", key), rect});
  return chosen;
}

/// The facts of one frame that every layer row reads.
struct Frame {
  // The members below that are references, and the item pointers in the map, are borrowed from
  // `show`, so a Frame must not outlive that call.
  AppCore& app;
  ui::Context& ctx;
  ui::Painter& painter;
  const theme::Tokens& tokens;
  const doc::Document& doc;
  doc::LayerId active;
  /// The current spread's top-level items by layer, in spread order.
  std::unordered_map<std::uint64_t, std::vector<const doc::Item*>> items_by_layer;
  // Must be sorted, because `layer_row` looks layers up with a binary search. Repeated ids do no
  // harm.
  std::vector<doc::LayerId> selection_layers;
  // Its layer fields hold whichever open layer is being drawn; `layer_row` overwrites them before
  // it calls `object_rows`.
  RowsFrame rows_frame;
  std::vector<Row> rows;
  Queue queue;
  control::ShownFields shown;
};

// Called for each layer row in each frame; it returns at once unless this layer's popup is open.
// EndPopup may be called only after BeginPopupEx has returned true, hence the early return.
void context_menu(Frame& f, const doc::Layer& layer, ImGuiID popup) {
  if (!ImGui::BeginPopupEx(popup, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoSavedSettings))
    return;
  const Json id = layer.id.value;
  // Holds the one entry picked in this frame, so that queueing and closing the popup happen in one
  // place after the entries are drawn.
  std::optional<Queued> chosen;
  // 1. The name goes into the translated text, never the other way round.
  std::string options(i18n::tr(f.app.state.language, "Layer Options for \"{}\"…"));
  // A plain replace rather than a format call: braces in the layer's name stay as they are, and a
  // translation without the placeholder is shown unchanged instead of failing.
  if (const std::size_t hole = options.find("{}"); hole != std::string::npos) options.replace(hole, 2, layer.name);
  if (menu_entry(f.ctx, "options", options, f.shown)) chosen = {"app.layerOptionsDialog", Json{{"id", id}}};
  // 2.-4.
  ImGui::Separator();
  if (menu_entry(f.ctx, "delete", f.app.tr("Delete Layer"), f.shown)) chosen = {"layer.delete", Json{{"id", id}}};
  if (menu_entry(f.ctx, "moveSelection", f.app.tr("Move Selection Here"), f.shown))
    chosen = {"object.setLayer", Json{{"layer", id}}};
  // 5., 6.
  ImGui::Separator();
  // The layer test comes first, so the active layer's own menu does not even draw the entry;
  // merging it into itself would mean nothing.
  if (layer.id != f.active && menu_entry(f.ctx, "merge", f.app.tr("Merge into Active Layer"), f.shown))
    chosen = {"layer.merge", Json{{"ids", Json::array({f.active.value, layer.id.value})}, {"into", f.active.value}}};
  // 7., 8.
  const std::pair<std::string_view, std::string_view> others[] = {{"hide", TR_NOOP("Hide Others")},
                                                                  {"lock", TR_NOOP("Lock Others")},
                                                                  {"show", TR_NOOP("Show All Layers")},
                                                                  {"unlock", TR_NOOP("Unlock All Layers")}};
  // Each key serves twice, as the entry's id and as the name of the parameter set to true: "hide"
  // gives the layer's id plus "hide": true.
  for (const auto& [key, english] : others)
    if (menu_entry(f.ctx, key, f.app.tr(english), f.shown)) chosen = {"layer.others", Json{{"id", id}, {key, true}}};
  if (menu_entry(f.ctx, "deleteUnused", f.app.tr("Delete Unused Layers"), f.shown))
    chosen = {"layer.deleteUnused", Json::object()};
  if (chosen) {
    f.queue.push_back(std::move(*chosen));
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// Draws one layer's row from left to right, queues at most one click command for it, appends its
// `Row`, and, if the layer is open, lets `object_rows` append the rows beneath it.
void layer_row(Frame& f, const doc::Layer& layer, std::size_t index, bool revealed, bool double_press, bool dragging) {
  ui::Context& ctx = f.ctx;
  ui::Painter& painter = f.painter;
  const IdSource source{"layer", layer.id.value};
  const bool is_active = layer.id == f.active;
  const bool holds_selected = std::ranges::binary_search(f.selection_layers, layer.id);
  // Null until the user toggles the layer or a reveal opens it; until then the open state follows
  // whether the layer is active.
  const bool* stored = ctx.memory().temporary<bool>(layer_open_key(layer.id));
  const OpenState state = open_state(stored ? std::optional(*stored) : std::nullopt, is_active, revealed, holds_selected);
  // `revealed` holds for a single frame, so without storing the state the layer would close again
  // in the next one.
  if (state.store) ctx.memory().set_temporary(layer_open_key(layer.id), true);
  // 1.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  // Reserves the row's space in the ImGui layout; the painter and the hit tests below work on the
  // rectangle and do not move the cursor.
  ImGui::Dummy({width, k_row_height});
  const ui::Rect row{{at.x, at.y}, {at.x + width, at.y + k_row_height}};
  const ui::Response r = ui::interact(ctx, part_id("row", source), row, ui::Sense::clicks_and_drags());
  ui::access::publish(ctx, {.id = r.id, .role = ui::access::Role::label, .label = layer.name});
  // 2.
  if (is_active) painter.fill_rect(row, f.tokens.selected_bg);
  else if (r.hovered) painter.fill_rect(row, f.tokens.hover_bg);
  // 3.
  const EyeLockClicks cells =
      eye_lock(ctx, painter, f.app.state.language, row, layer.visible, layer.locked, false, source);
  // 4.
  const ui::Rect tri{{row.min.x + 46.0f, row.min.y}, {row.min.x + 60.0f, row.max.y}};
  // Offsets from the row's left edge: the eye and lock cells take 0 to 44, the triangle 46 to 60,
  // the colour bar 62 to 66, and the name starts at 72.
  disclosure(painter, tri, state.open, f.tokens.icon);
  const bool toggled = ui::interact(ctx, part_id("tri", source), tri, ui::Sense::clicks()).clicked;
  // 5.
  painter.fill_rect({{row.min.x + 62.0f, row.min.y + 7.0f}, {row.min.x + 66.0f, row.min.y + 17.0f}},
                    opaque(layer.color));
  // 6.
  {
    // Keeps a long name out of the right 40 pixels, where the pen icon and the selection square
    // are drawn.
    const ui::ClipScope clipped(painter, {row.min, {row.max.x - 40.0f, row.max.y}});
    // Measures a fixed letter rather than the name, so the text sits at the same height in every
    // row whatever it contains.
    const float h = painter.measure_text(k_name_size, "X").y;
    painter.text({row.min.x + 72.0f, (row.min.y + row.max.y - h) / 2.0f}, k_name_size, f.tokens.text_strong,
                 rtl::Shown(f.ctx, layer.name).view());
  }
  // 7.
  if (is_active)
    icons::paint(painter, centred_square({row.max.x - 32.0f, centre(row).y}, 13.0f), "tool-pen", f.tokens.icon);
  // 8.
  const ui::Response square =
      selection_square(ctx, painter, f.app.state.language, row, layer.color, holds_selected, false, source);
  // The mouse must have moved beyond ImGui's drag threshold, so a slightly shaky click does not
  // start a drag.
  const bool past_threshold = ImGui::IsMouseDragging(ImGuiMouseButton_Left);
  LayersDrag* drag = ctx.memory().temporary<LayersDrag>(drag_key());
  if (square.dragged && past_threshold) {
    // Stored once, when no drag exists yet; later frames only redraw the label. The payload
    // carries no ids, because a selection drop reads the objects from `DropInput::selection_tops`
    // when it is resolved.
    if (!drag && !dragging) ctx.memory().set_temporary(drag_key(), LayersDrag{LayersDrag::Kind::selection, {}, {}, {}});
    drag_label(ctx, f.app.tr("Move Selection Here"));
  }
  // 9.
  if (r.dragged && past_threshold) {
    if (!drag && !dragging) ctx.memory().set_temporary(drag_key(), LayersDrag{LayersDrag::Kind::layer, {}, {}, layer.id});
    drag_label(ctx, layer.name);
  }
  // 10. A release that ends a drag is no click, nor is the release of a double click's press.
  const Json id = layer.id.value;
  // The first match wins, so a row gives at most one action per frame, and the small parts come
  // before the row that contains them.
  if (cells.eye) {
    f.queue.push_back({"layer.set", Json{{"id", id}, {"visible", !layer.visible}}});
  } else if (cells.lock) {
    f.queue.push_back({"layer.set", Json{{"id", id}, {"locked", !layer.locked}}});
  } else if (toggled) {
    // Takes effect in the next frame, as this one already uses `state`. A stored false also beats
    // the default, so the active layer can be closed and stay closed.
    ctx.memory().set_temporary(layer_open_key(layer.id), !state.open);
  } else if (square.clicked && !dragging) {
    // Covers only the current spread's top-level items on this layer; with none there the list
    // stays empty and the command is still queued.
    Json ids = Json::array();
    if (const auto it = f.items_by_layer.find(layer.id.value); it != f.items_by_layer.end())
      for (const doc::Item* item : it->second) ids.push_back(item->id.value);
    f.queue.push_back({"selection.set", Json{{"ids", std::move(ids)}}});
  } else if (r.double_clicked) {
    f.queue.push_back({"app.layerOptionsDialog", Json{{"id", id}}});
  } else if (r.clicked && !dragging && !double_press) {
    f.queue.push_back({"layer.activate", Json{{"id", id}}});
  }
  // 11.
  ImGui::PushOverrideID(part_id("menu", source));
  // The popup id is made inside this row's own id scope, so each layer has its own popup.
  // OpenPopupEx and BeginPopupEx must both get this same value.
  const ImGuiID popup = ImGui::GetID("layer_menu");
  ImGui::PopID();
  if (r.clicked_by[1]) ImGui::OpenPopupEx(popup);
  context_menu(f, layer, popup);
  // 12.
  const bool refuses = layer.locked || !layer.visible;
  // An index, not a reference: `object_rows` appends to the same vector, which may move its
  // elements.
  const std::size_t own = f.rows.size();
  // Appended for closed and empty layers too, so they remain drop targets. The bottom starts as
  // the row's own and grows below once object rows exist.
  f.rows.push_back({RowKind::layer, {}, {}, row, layer.id, index, row.max.y, refuses});
  // 13.
  if (!state.open) return;
  const auto it = f.items_by_layer.find(layer.id.value);
  if (it == f.items_by_layer.end() || it->second.empty()) return;
  RowsFrame& rf = f.rows_frame;
  rf.layer = layer.id;
  rf.layer_index = index;
  rf.colour = layer.color;
  rf.layer_visible = layer.visible;
  rf.refuses = refuses;
  object_rows(ctx, painter, rf, it->second, RowKind::object, std::nullopt, 0, f.rows, f.queue);
  const Row& last = f.rows.back();
  // A layer row at 0 to 24 whose last object row ends at 96 gets bottom 96. `drop_command` uses
  // this to treat the layer and its rows as one block.
  f.rows[own].bottom = std::max({f.rows[own].bottom, last.rect.max.y, last.bottom});
}

// `any` supplies only the left and right ends of the line. The caller passes the first row, which
// is a layer row because each layer is appended before its objects.
void paint_mark(ui::Painter& painter, const DropMark& mark, const Row& any, ui::Premul colour) {
  if (mark.kind == DropMark::Kind::line) {
    painter.line({any.rect.min.x, mark.y}, {any.rect.max.x, mark.y}, k_mark_width, colour);
  } else {
    painter.stroke_rect(mark.outline, k_mark_width, colour, ui::StrokeAlign::inside);
  }
}

void bottom_bar(AppCore& app, ui::Context& ctx, ui::Painter& painter, const theme::Tokens& tokens,
                control::ShownFields& shown) {
  // Read afresh: the queued commands may have replaced the document (or closed it).
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) return;
  const std::size_t layers = state->doc->layers.size();
  const std::size_t page = app.current_page().value_or(0);
  const std::string text = bar_text(app.state.language, app.session.page_label(page), layers);
  // A small gap between the last row and the bar.
  ImGui::Dummy({0.0f, 6.0f});
  const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{ImGui::GetStyle().ItemSpacing.x, 4.0f});
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  ImGui::Dummy({width, k_bar_button});
  // The buttons are placed by moving the cursor back into the bar, so the position below it is
  // kept here and restored afterwards.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  const ui::Rect bar{{at.x, at.y}, {at.x + width, at.y + k_bar_button}};
  {
    // Leaves 48 pixels at the right: two buttons of 20, the 4 between them and 4 more before the
    // text ends.
    const ui::ClipScope clipped(painter, {bar.min, {bar.max.x - 2.0f * k_bar_button - 8.0f, bar.max.y}});
    const float h = painter.measure_text(11.0f, "X").y;
    painter.text({bar.min.x, (bar.min.y + bar.max.y - h) / 2.0f}, 11.0f, tokens.text_muted,
                 rtl::Shown(ctx, text).view());
  }
  // From the right edge leftwards; these run at once.
  ImGui::SetCursorScreenPos({bar.max.x - k_bar_button, bar.min.y});
  const ui::Response trash = icons::button(ctx, "trash", false, app.tr("Delete Layer"), k_bar_button);
  ImGui::SetCursorScreenPos({bar.max.x - 2.0f * k_bar_button - 4.0f, bar.min.y});
  const ui::Response plus = icons::button(ctx, "plus", false, app.tr("Create New Layer"), k_bar_button);
  ImGui::SetCursorScreenPos(after);
  shown.push_back({"button:deleteLayer", trash.rect});
  shown.push_back({"button:newLayer", plus.rect});
  // Copied before any command runs, because a command may replace the state that `state` points
  // to; the pointer is then cleared so it cannot be used by mistake.
  const doc::LayerId active = state->active_layer;
  state = nullptr;
  if (trash.clicked) (void)app.run("layer.delete", Json{{"id", active.value}});
  if (plus.clicked) (void)app.run("layer.new", Json::object());
}

}  // namespace

// [SECTION] Pure parts

Drop drop_command(std::span<const Row> rows, const LayersDrag& drag, const DropInput& in) {
  // Starts with neither mark nor command, so each early return below means a refused drop that
  // shows nothing.
  Drop out;
  // 1.
  const auto target = std::ranges::find_if(rows, [&](const Row& r) { return ui::contains(r.rect, in.pointer); });
  if (target == rows.end()) return out;
  const auto layer_row = std::ranges::find_if(
      rows, [&](const Row& r) { return r.kind == RowKind::layer && r.layer == target->layer; });
  if (layer_row == rows.end()) return out;
  const Json layer = target->layer.value;
  // 2.
  if (target->refuses && !in.command_held && drag.kind != LayersDrag::Kind::layer) return out;
  const float middle = (target->rect.min.y + target->rect.max.y) / 2.0f;
  switch (drag.kind) {
    // 3.
    case LayersDrag::Kind::objects: {
      // Dropping on a layer's own row sends the objects to the front of that layer, while dropping
      // on an object or member row places them above or below it.
      if (drag.ids.empty()) return out;
      if (target->kind == RowKind::layer) {
        // Members of a group cannot leave it by being dropped on a layer.
        if (drag.group) return out;
        out.mark = DropMark{DropMark::Kind::outline, 0.0f, layer_row->rect};
        // If the layer shows 5 6 7, dragging 5 here changes nothing and gives a mark without a
        // command, while dragging 7 gives 7 5 6. A closed layer has no sibling rows to compare, so
        // its command is always made.
        if (!unchanged(siblings(rows, RowKind::object, std::nullopt, target->layer), drag.ids, std::nullopt, false))
          out.command = Queued{"object.reorder", Json{{"ids", ids_json(drag.ids)}, {"layer", layer}, {"index", 0}}};
        return out;
      }
      // Together with the next test this keeps a drag among its own siblings: top-level objects
      // land beside top-level objects, and members beside members of the same group.
      if (target->kind == RowKind::object && drag.group) return out;
      if (target->kind == RowKind::member && (!drag.group || drag.group != target->group)) return out;
      // A dragged object is no place to drop on, so not even a line is shown.
      if (std::ranges::find(drag.ids, *target->item) != drag.ids.end()) return out;
      const bool above = in.pointer.y < middle;
      // Below an open group the line goes under its last child: with a row at 24 to 48 and
      // children down to 96, a pointer at 40 is past the middle, 36, and draws the line at 96.
      out.mark = DropMark{DropMark::Kind::line, above ? target->rect.min.y : target->bottom, {}};
      // The mark is already set, so a drop that keeps the order, such as 2 below 1 in 1 2 3, still
      // shows its line but runs nothing.
      if (!unchanged(siblings(rows, target->kind, target->group, target->layer), drag.ids, target->item, !above))
        out.command = Queued{"object.reorder", Json{{"ids", ids_json(drag.ids)}, {above ? "above" : "below", target->item->value}}};
      return out;
    }
    // 4.
    case LayersDrag::Kind::selection: {
      out.mark = DropMark{DropMark::Kind::outline, 0.0f, layer_row->rect};
      // One object on another layer is enough to make the command, which then lists the whole
      // selection, including objects already on the target layer.
      const bool all_there = std::ranges::all_of(in.selection_tops, [&](const auto& t) { return t.second == target->layer; });
      if (in.selection_tops.empty() || all_there) return out;
      Json ids = Json::array();
      for (const auto& [id, on] : in.selection_tops) ids.push_back(id.value);
      out.command = Queued{"object.setLayer", Json{{"layer", layer}, {"ids", std::move(ids)}}};
      return out;
    }
    // 5.
    case LayersDrag::Kind::layer: {
      const auto dragged = std::ranges::find_if(
          rows, [&](const Row& r) { return r.kind == RowKind::layer && r.layer == drag.layer; });
      if (dragged == rows.end()) return out;
      // The middle of the whole block, layer row and object rows together, because the pointer may
      // be over an object row of the layer.
      const float layer_middle = (layer_row->rect.min.y + layer_row->bottom) / 2.0f;
      // `n` counts gaps, not layers: gap 0 lies before the first layer and gap i + 1 after layer
      // i.
      const std::size_t n = layer_row->layer_index + (in.pointer.y < layer_middle ? 0 : 1);
      const std::size_t from = dragged->layer_index;
      // The gaps directly before and after the dragged layer both leave it where it is.
      if (n == from || n == from + 1) return out;
      out.mark = DropMark{DropMark::Kind::line, n == layer_row->layer_index ? layer_row->rect.min.y : layer_row->bottom, {}};
      // Taking the layer out shifts later ones up by one, so a move downwards subtracts 1.
      // Dragging layer 1 to the lower half of layer 2 gives gap 3 and "to" 2; dragging layer 3 to
      // the upper half of layer 1 gives gap 1 and "to" 1.
      out.command = Queued{"layer.move", Json{{"id", drag.layer.value}, {"to", from < n ? n - 1 : n}}};
      return out;
    }
  }
  return out;
}

std::string bar_text(std::string_view language, std::string_view page_label, std::size_t layers) {
  // Only a count of exactly 1 takes the singular key; 0 takes the plural.
  const std::string count =
      layers == 1 ? i18n::count_label(language, "layer", layers) : i18n::count_label(language, "layers", layers);
  return fmt::format("{}: {}, {}", i18n::tr(language, "Page"), page_label, count);
}

bool revealed(std::span<const doc::ItemId> selection, const std::vector<doc::ItemId>* stored) noexcept {
  if (selection.empty()) return false;
  // The comparison is ordered, so the same objects selected in a different order count as a new
  // selection.
  return !stored || !std::ranges::equal(selection, *stored);
}

OpenState open_state(std::optional<bool> stored, bool active, bool revealed, bool holds_selected) noexcept {
  // A layer open merely because it is active is not stored, so it closes again when another layer
  // becomes active.
  const bool open = stored.value_or(active);
  // A reveal wins even over a stored false, that is, over a layer the user closed by hand.
  if (!open && revealed && holds_selected) return {true, true};
  return {open, false};
}

// [SECTION] Shared cells

ui::WidgetId part_id(std::string_view part, IdSource source) {
  // `GetID` hashes with the current window's id stack, so a part keeps its id between frames only
  // if it is asked for at the same stack level each time.
  return ui::dock_id(ImGui::GetID("layers_panel"), part, source.text, source.id);
}

// Reports the clicks and changes nothing itself; the caller decides which command they mean for
// its kind of row.
EyeLockClicks eye_lock(ui::Context& ctx, ui::Painter& painter, std::string_view language, ui::Rect row, bool visible,
                       bool locked, bool dimmed, IdSource source) {
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  const float x = row.min.x;
  const ui::Rect eye{{x, row.min.y}, {x + k_cell_width, row.max.y}};
  const ui::Rect lock{{x + k_cell_width, row.min.y}, {x + 2.0f * k_cell_width, row.max.y}};
  painter.line({x + k_cell_width, row.min.y}, {x + k_cell_width, row.max.y}, 1.0f, tokens.divider);
  painter.line({x + 2.0f * k_cell_width, row.min.y}, {x + 2.0f * k_cell_width, row.max.y}, 1.0f, tokens.divider);
  const ui::Premul colour = dimmed ? tokens.text_disabled : tokens.icon;
  if (visible) icons::paint(painter, centred_square(centre(eye), 15.0f), "eye", colour);
  if (locked) icons::paint(painter, centred_square(centre(lock), 13.0f), "lock", colour);
  // The cells take clicks even when their icon is not drawn; otherwise a hidden layer could not be
  // shown again.
  const ui::Response e = ui::interact(ctx, part_id("eye", source), eye, ui::Sense::clicks());
  const ui::Response l = ui::interact(ctx, part_id("lock", source), lock, ui::Sense::clicks());
  // The tooltip names what a click will do, not the present state.
  if (e.hovered) tooltip(ctx, language, visible ? TR_NOOP("Hide") : TR_NOOP("Show"));
  if (l.hovered) tooltip(ctx, language, locked ? TR_NOOP("Unlock") : TR_NOOP("Lock"));
  return {e.clicked, l.clicked};
}

ui::Response selection_square(ui::Context& ctx, ui::Painter& painter, std::string_view language, ui::Rect row,
                              std::array<std::uint8_t, 3> colour, bool has_selection, bool small, IdSource source) {
  const float half = small ? 3.5f : 4.0f;
  const ui::Vec2 c{row.max.x - 12.0f, centre(row).y};
  const ui::Rect square{{c.x - half, c.y - half}, {c.x + half, c.y + half}};
  // The square is 8 pixels wide, or 7 when small; the 4 pixels added on each side make the area
  // that reacts 16 or 15 wide.
  const ui::Rect sensed{{square.min.x - 4.0f, square.min.y - 4.0f}, {square.max.x + 4.0f, square.max.y + 4.0f}};
  // Without a selection there is nothing to carry, so an empty square senses clicks alone and
  // cannot start a drag.
  const ui::Sense sense = has_selection && !small ? ui::Sense::clicks_and_drags() : ui::Sense::clicks();
  const ui::Response r = ui::interact(ctx, part_id("selsq", source), sensed, sense);
  if (has_selection) {
    painter.fill_rect(square, opaque(colour));
    if (r.hovered) tooltip(ctx, language, small ? k_square_small_tip : k_square_tip);
  } else if (r.hovered) {
    painter.stroke_rect(square, 1.0f, opaque(colour), ui::StrokeAlign::inside);
    tooltip(ctx, language, k_square_small_tip);
  }
  return r;
}

void disclosure(ui::Painter& painter, ui::Rect rect, bool open, ui::Premul colour) {
  const ui::Vec2 c = centre(rect);
  // Both triangles list their corners clockwise as seen on screen; keep that order when changing
  // the shape.
  const std::array<ui::Vec2, 3> down{{{c.x - 4.0f, c.y - 2.0f}, {c.x + 4.0f, c.y - 2.0f}, {c.x, c.y + 3.0f}}};
  const std::array<ui::Vec2, 3> right{{{c.x - 2.0f, c.y - 4.0f}, {c.x + 3.0f, c.y}, {c.x - 2.0f, c.y + 4.0f}}};
  painter.fill_convex(open ? down : right, colour);
}

void drag_label(ui::Context& ctx, std::string_view text) {
  if (!ui::in_pass(ctx) || !ImGui::IsMousePosValid()) return;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  // The foreground list is drawn over all windows and is not clipped to the panel, so the label
  // stays visible when the pointer leaves it.
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  WindowPainter p(ctx, list);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ui::Vec2 size = p.painter.measure_text(11.0f, rtl::Shown(ctx, text).view());
  // Padding is 5 pixels at the sides and 3 above and below. With the mouse at 100, 100 and text of
  // 60 by 12, the box runs from 110, 108 to 180, 126 and the text starts at 115, 111.
  const ui::Rect box{{mouse.x + 10.0f, mouse.y + 8.0f}, {mouse.x + 20.0f + size.x, mouse.y + 14.0f + size.y}};
  list.AddRectFilled({box.min.x, box.min.y}, {box.max.x, box.max.y}, ImGui::GetColorU32(ImGuiCol_PopupBg), 2.0f);
  list.AddRect({box.min.x, box.min.y}, {box.max.x, box.max.y}, ImGui::GetColorU32(ImGuiCol_Border), 2.0f, 0, 1.0f);
  p.painter.text({box.min.x + 5.0f, box.min.y + 3.0f}, 11.0f, tokens.text_strong,
                 rtl::Shown(ctx, text).view());
}

// Keyed by the layer's id, not its position, so the open state follows a layer when it is
// reordered.
ui::MemoryId layer_open_key(doc::LayerId layer) noexcept { return ui::MemoryId::of("layer_open").with(layer.value); }
ui::MemoryId drag_key() noexcept { return ui::MemoryId::of("layers_drag"); }
ui::MemoryId rows_key() noexcept { return ui::MemoryId::of("layers_rows"); }
ui::MemoryId ran_key() noexcept { return ui::MemoryId::of("layers_ran"); }

// [SECTION] The panel

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const engine::DocState* state = std::as_const(app.session).active();
  if (!state) {
    // Clears what the last frame published, so that no reader finds rows or commands of a document
    // that is gone.
    ctx.memory().remove(rows_key());
    ctx.memory().remove(ran_key());
    control::set_shown_rows(ctx, {});
    return;
  }
  // 2. The rows read this copy; the queued commands may replace the document after drawing.
  const base::Shared<doc::Document> held = state->doc;
  const doc::Document& d = *held;
  const std::vector<doc::ItemId> selection = state->selection.items;
  const doc::LayerId active = state->active_layer;
  state = nullptr;
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  WindowPainter wp(ctx, *window->DrawList);

  std::vector<doc::LayerId> selection_layers;
  std::vector<std::pair<doc::ItemId, doc::LayerId>> tops_in_order;
  std::vector<doc::ItemId> tops_sorted;
  std::unordered_set<std::uint64_t> seen_tops;
  // A selected member contributes its own layer, and its top-level ancestor once: selecting two
  // children of group 9 yields the single top 9.
  for (doc::ItemId id : selection) {
    if (const doc::Item* item = d.item(id)) selection_layers.push_back(item->layer);
    const std::optional<doc::ItemId> top = d.top_level_of(id);
    if (!top || !seen_tops.insert(top->value).second) continue;
    if (const doc::Item* item = d.item(*top)) tops_in_order.emplace_back(*top, item->layer);
    tops_sorted.push_back(*top);
  }
  std::ranges::sort(selection_layers);
  std::ranges::sort(tops_sorted);
  // A separate sorted copy, because `revealed` and the stored value need the selection in its own
  // order.
  std::vector<doc::ItemId> selected_sorted = selection;
  std::ranges::sort(selected_sorted);

  const ui::MemoryId revealed_key = ui::MemoryId::of("layers_revealed_selection");
  // Must come before the line that stores the selection, or the comparison would always find the
  // two equal.
  const bool was_revealed = revealed(selection, ctx.memory().temporary<std::vector<doc::ItemId>>(revealed_key));
  ctx.memory().set_temporary(revealed_key, selection);

  const ImGuiIO& io = ImGui::GetIO();
  const ui::MemoryId press_key = ui::MemoryId::of("layers_press_count");
  // ImGui reports the click count only in the frame of the press, while a click is recognised at
  // the release, so the count is kept until then.
  if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) ctx.memory().set_temporary(press_key, int(io.MouseClickedCount[0]));
  const int* presses = ctx.memory().temporary<int>(press_key);
  const bool double_press = presses && *presses >= 2;
  // A copy taken before the rows are drawn. A drag that starts in this frame is therefore resolved
  // from the next one, and removing the stored payload below does not affect this value.
  const std::optional<LayersDrag> drag = [&]() -> std::optional<LayersDrag> {
    if (const LayersDrag* held_drag = ctx.memory().temporary<LayersDrag>(drag_key())) return *held_drag;
    return std::nullopt;
  }();

  bool scrolled = false;
  Frame f{app, ctx, wp.painter, tokens, d, active, {}, std::move(selection_layers),
          RowsFrame{.language = app.state.language,
                    .doc = d,
                    .selection = selection,
                    .selected_sorted = selected_sorted,
                    .tops_sorted = tops_sorted,
                    .single_top = tops_sorted.size() == 1 ? std::optional(tops_sorted.front()) : std::nullopt,
                    .layer = {},
                    .layer_index = 0,
                    .scrolled = scrolled,
                    .colour = {},
                    .revealed = was_revealed,
                    .layer_visible = true,
                    .refuses = false,
                    .now = ImGui::GetTime(),
                    .double_click_delay = io.MouseDoubleClickTime,
                    .dragging = drag.has_value(),
                    .double_press = double_press,
                    .visible_top = window->ClipRect.Min.y,
                    .visible_bottom = window->ClipRect.Max.y,
                    .shown = nullptr},
          {}, {}, {}};
  // Set after construction because it points at a member of `f` itself.
  f.rows_frame.shown = &f.shown;
  // The current spread's top-level items, by layer in spread order.
  if (const std::optional<std::size_t> page = app.current_page())
    if (const auto loc = d.page_loc(*page); loc && loc->spread < d.spreads->size())
      for (const auto& item : (*d.spreads)[loc->spread]->items) f.items_by_layer[item->layer.value].push_back(&*item);

  // 3.
  {
    // Without vertical spacing the rows touch, so a drag finds no gaps between them where it would
    // have no target.
    const ui::scope::StyleVar spacing(ImGuiStyleVar_ItemSpacing, ImVec2{ImGui::GetStyle().ItemSpacing.x, 0.0f});
    for (std::size_t i = 0; i < d.layers.size(); ++i) layer_row(f, d.layers[i], i, was_revealed, double_press, drag.has_value());
  }
  // 4.
  if (drag && ImGui::IsMousePosValid()) {
    const DropInput in{{io.MousePos.x, io.MousePos.y}, io.KeyCtrl, tops_in_order};
    const Drop drop = drop_command(f.rows, *drag, in);
    if (drop.mark && !f.rows.empty()) paint_mark(wp.painter, *drop.mark, f.rows.front(), tokens.accent);
    // The release of any of the first three buttons ends the drag, and the payload is removed even
    // when the drop is refused.
    if (std::ranges::any_of(std::span(io.MouseReleased, 3), [](bool b) { return b; })) {
      ctx.memory().remove(drag_key());
      // Appended last, so it runs after whatever the rows queued in this frame.
      if (drop.command) f.queue.push_back(*drop.command);
    }
  } else if (drag && std::ranges::none_of(std::span(io.MouseDown, 3), [](bool b) { return b; })) {
    // Reached when the mouse position is invalid: if no button is down any more the release was
    // missed, and the drag is dropped without a command.
    ctx.memory().remove(drag_key());
  }
  // 5.
  for (const Queued& q : f.queue) (void)app.run(q.id, q.params);
  // Moved only after the loop has run the commands, since the queue is empty from here on.
  ctx.memory().set_temporary(ran_key(), std::move(f.queue));
  // 6.
  bottom_bar(app, ctx, wp.painter, tokens, f.shown);
  // Built after the bottom bar, which adds its two buttons to `f.shown`. Rows come first, keyed
  // like "item:12" or "layer:3", then the other fields.
  control::ShownFields shown;
  shown.reserve(f.rows.size() + f.shown.size());
  for (const Row& r : f.rows)
    shown.push_back({r.item ? fmt::format("item:{}", r.item->value) : fmt::format("layer:{}", r.layer.value), r.rect});
  shown.insert(shown.end(), f.shown.begin(), f.shown.end());
  control::set_shown_rows(ctx, std::move(shown));
  // Comes last because the rows are moved away here and the loop above still reads them.
  ctx.memory().set_temporary(rows_key(), std::move(f.rows));
}

void add_body(dock::BodyTable& bodies) { bodies.set("layers", show); }

}  // namespace vt::app_ui::panels::layers
