/*
 * Draws the tab stop controls and the ruler, and turns what the user does there into session
 * commands. `show` reads "type.tabs.get" into a TabRuler once a frame, draws from that copy and
 * collects commands in `queued`; they run after the last control, so the document stays as read
 * while the frame still draws from it. The selected stop, zoom lock, placement and measured zero
 * offset sit in a TabsPanelState in UI memory and carry over between frames. Snapping over the
 * text frame takes several frames: the button starts a countdown, and the frames after it measure
 * the window, place it and lock the ruler's scale.
 */
#include "app-ui/panels/tabs/panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app-ui/kit/app_core.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/dock/bodies.h"
#include "app-ui/panels/dock/tabs_placement.h"
#include "app-ui/kit/icons/icons.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/panels/named_field.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/tabs/ruler.h"
#include "app-ui/kit/rtl/shown.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/translatable.h"
#include "doc/document.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::app_ui::panels::tabs {
namespace {

using Json = base::json::Value;

// How far, on screen, two corners of one column edge may differ and still count as level or
// upright; it absorbs rounding in the chained transforms.
constexpr float k_level = 0.5f;
constexpr float k_window_left = 20.0f;
constexpr float k_window_gap = 8.0f;
constexpr float k_window_guess = 90.0f;
constexpr float k_window_top_min = 30.0f;
constexpr float k_window_min_width = 560.0f;
constexpr std::uint8_t k_countdown = 2;
constexpr std::uint8_t k_settle_frames = 8;

// A missing key, a value that is not a number and an infinite or not-a-number value all give 0, so
// the arithmetic on indents and width starts from finite numbers.
double number_or_zero(const Json& v, const char* key) {
  if (!v.contains(key) || !v[key].is_number()) return 0.0;
  const double d = v[key].get<double>();
  return std::isfinite(d) ? d : 0.0;
}

// One unreadable entry empties the whole list instead of being skipped: commands name a stop by
// its place in this list, and skipping entry 1 of 3 would make entry 2 answer to index 1.
std::vector<doc::TabStop> stops_of(const Json& v) {
  std::vector<doc::TabStop> out;
  if (!v.contains("tabs") || !v["tabs"].is_array()) return out;
  for (const Json& e : v["tabs"]) {
    doc::TabStop s;
    if (!read_json(e, s)) return {};
    out.push_back(std::move(s));
  }
  return out;
}

std::string_view align_name(doc::TabAlign a) { return base::name_of(a); }

// Everything the column's place on screen is computed from. A new input to `column_on_screen`
// needs a field here and a term in the comparison, or the memo goes on returning the old place.
struct ColumnKey {
  const doc::Document* doc = nullptr;
  std::uint64_t revision = 0;
  bool parents = false;
  std::uint64_t frame = 0;
  std::array<double, 4> column{};
  ui::Rect canvas;
  state::View view;
  bool operator==(const ColumnKey& o) const {
    return doc == o.doc && revision == o.revision && parents == o.parents && frame == o.frame && column == o.column &&
           canvas.min.x == o.canvas.min.x && canvas.min.y == o.canvas.min.y && canvas.max.x == o.canvas.max.x &&
           canvas.max.y == o.canvas.max.y && view == o.view;
  }
};
// The last result with the key it was made for. An empty `value` is a result too, so a turned or
// vertical frame is not laid out again each frame.
struct ColumnMemo {
  ColumnKey key;
  std::optional<ColumnOnScreen> value;
};

/// The column on screen this frame, laid out afresh only when something it depends on changed.
std::optional<ColumnOnScreen> column_now(AppCore& app, ui::Context& ctx, const Json& got) {
  if (!got.contains("frame") || !got["frame"].is_number_unsigned()) return std::nullopt;
  if (!got.contains("column") || !got["column"].is_array() || got["column"].size() != 4) return std::nullopt;
  ColumnKey key;
  for (std::size_t i = 0; i < 4; ++i) {
    if (!got["column"][i].is_number()) return std::nullopt;
    key.column[i] = got["column"][i].get<double>();
  }
  const engine::DocState* active = std::as_const(app.session).active();
  const state::View* view = std::as_const(app).view();
  if (!active || !view || !app.canvas_rect) return std::nullopt;
  // `key.column` is copied into the new key before the assignment overwrites the old one, so the
  // numbers read in the loop above survive.
  key = {&*active->doc, active->revision, active->show_parents, got["frame"].get<std::uint64_t>(), key.column,
         *app.canvas_rect, *view};
  const ui::MemoryId id = ui::MemoryId::of("tabs_column");
  // Checked before CanvasLayout::make, the step the memo exists to spare.
  if (const ColumnMemo* m = ctx.memory().persisted<ColumnMemo>(id); m && m->key == key) return m->value;
  const engine::CanvasLayout layout = engine::CanvasLayout::make(*active->doc, active->show_parents);
  ColumnMemo memo{key, column_on_screen(*active->doc, doc::ItemId{key.frame}, key.column, layout,
                                        canvas::Xf::make(*app.canvas_rect, *view))};
  ctx.memory().set_persisted(id, memo);
  return memo.value;
}

// The window's height as ImGui holds it now, none until the window has been created. ImGui derives
// a window's id from "###" onward, so the title shown before it doesn't matter here.
std::optional<float> window_height() {
  if (const ImGuiWindow* w = ImGui::FindWindowByName("###floating_panel/tabs")) return w->Size.y;
  return std::nullopt;
}

void caption(const AppCore& app, ui::Context& ctx, std::string_view english) {
  ImGui::SameLine();
  rtl::text(ctx, app.tr(english));
  ImGui::SameLine();
}

}  // namespace

std::optional<ColumnOnScreen> column_on_screen(const doc::Document& d, doc::ItemId frame,
                                               const std::array<double, 4>& column,
                                               const engine::CanvasLayout& layout, const canvas::Xf& xf) {
  const std::optional<doc::ItemLoc> loc = d.find(frame);
  if (!loc) return std::nullopt;
  const doc::Item* item = d.item_at(*loc);
  if (!item || !item->text_frame()) return std::nullopt;
  const doc::Story* story = d.story(item->text_frame()->story);
  if (!story || story->vertical) return std::nullopt;
  // Applied from right to left: the frame's text transform, then its parents', then the spread's
  // place on the canvas; `at` adds the view last.
  const geom::Affine m = layout.xf(loc->spread) * d.parent_xf(*loc) * d.text_xf(*item);
  const auto at = [&](double x, double y) { return xf.to_screen(m * geom::Point{x, y}); };
  // Three corners are enough: the top edge shows turning and horizontal mirroring, the left edge
  // shows skew and vertical mirroring.
  const ui::Vec2 tl = at(column[0], column[1]), tr = at(column[2], column[1]), bl = at(column[0], column[3]);
  const bool level = std::abs(tl.y - tr.y) <= k_level && tr.x > tl.x;
  const bool upright = std::abs(bl.x - tl.x) <= k_level && bl.y > tl.y;
  if (!level || !upright) return std::nullopt;
  return ColumnOnScreen{tl.x, tr.x, tl.y};
}

// For a column from 300 to 500 with its top at 400, a window 120 tall and no measured offset, x is
// 300 - 20 = 280, y is 400 - 120 - 8 = 272, and the width of 200 + 40 = 240 is raised to 560.
dock::TabsPlacement placement(const ColumnOnScreen& c, std::optional<float> window_height,
                              std::optional<float> zero_offset) {
  const float left = zero_offset.value_or(k_window_left);
  return {c.left - left, std::max(c.top - window_height.value_or(k_window_guess) - k_window_gap, k_window_top_min),
          std::max(c.right - c.left + 2.0f * left, k_window_min_width)};
}

dock::TabsPlacement kept_inside(dock::TabsPlacement p, std::optional<float> window_height, ui::Vec2 main) {
  const float h = window_height.value_or(k_window_guess);
  // The lower bound is applied last and so wins in a small main window: with a height of 100 and a
  // window of 90, y is first cut to 10, then raised to 30. In the same way a window wider than the
  // main one starts at x 0.
  p.y = std::max(std::min(p.y, main.y - h), k_window_top_min);
  p.x = std::max(std::min(p.x, main.x - p.width), 0.0f);
  return p;
}

void show(AppCore& app, ui::Area& area) {
  ui::Context& ctx = area.context;
  if (!ui::in_pass(ctx)) return;
  // 1.
  const engine::CmdResult got = app.session.execute("type.tabs.get", Json::object());
  // Without a usable answer there is nothing to edit, so the hint stands in for the controls. It
  // is recorded and published like a widget so that it can be found by its id.
  if (!got || !got->is_object()) {
    const std::string label = app.tr(TR_NOOP("Select text or a text frame."));
    rtl::text(area.context, label);
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    const ui::WidgetId id = ImGui::GetID("tabs_none");
    ui::rects::record(ctx, id, {{a.x, a.y}, {b.x, b.y}});
    ui::access::publish(ctx, {.id = id, .role = ui::access::Role::label, .label = label});
    return;
  }
  // `st` refers to the stored state itself, so the assignments below are what carries over;
  // nothing is written back at the end.
  dock::TabsPanelState* kept = ctx.memory().persisted<dock::TabsPanelState>(dock::tabs_state_key());
  dock::TabsPanelState& st = kept ? *kept : ctx.memory().set_persisted(dock::tabs_state_key(), dock::TabsPanelState{});
  TabRuler r;
  r.stops = stops_of(*got);
  r.left_indent = number_or_zero(*got, "leftIndent");
  r.first_line_indent = number_or_zero(*got, "firstLineIndent");
  r.right_indent = number_or_zero(*got, "rightIndent");
  r.width = number_or_zero(*got, "width");
  r.unit = properties::units(app);
  // 2.
  const std::optional<ColumnOnScreen> column = column_now(app, ctx, *got);
  const state::View* view = std::as_const(app).view();
  // 3.
  if (st.selected && *st.selected >= r.stops.size()) st.selected.reset();
  // 4.
  if (app.tabs_panel_countdown > 0) {
    // A window that has just appeared reports sizes from before its first layout: the count only
    // runs down once its height stands still, or after a few frames whatever it does.
    const std::optional<float> height = window_height();
    // If the height changes every frame, eight frames bring `unsettled` to 8 and the ninth takes
    // one count, so a countdown of 2 ends after 18 frames at the latest.
    if (height == st.last_height || st.unsettled >= k_settle_frames) {
      --app.tabs_panel_countdown;
      st.unsettled = 0;
    } else {
      ++st.unsettled;
    }
    st.last_height = height;
    // Repeated on each frame of the countdown, so a height or zero offset measured late still
    // corrects the placement. Without a view or a column the count runs down and the window stays
    // put.
    if (view && column) {
      st.placement = kept_inside(placement(*column, height, st.zero_offset), height, ctx.viewport().inner_size);
      // Kept as a float, which is why step 5 narrows the view's zoom before comparing: 1.1 as a
      // double differs from 1.1 as a float, and the lock would be dropped the moment it was set.
      st.zoom_lock = float(view->zoom);
    }
    // The countdown advances only when frames are drawn, and without input none might follow.
    ctx.request_repaint();
  }
  // 5.
  if (!view || (st.zoom_lock && double(*st.zoom_lock) != double(float(view->zoom))))
    st.zoom_lock.reset();
  // A copy, so that the controls and the ruler work on the selection the frame began with even
  // when `st.selected` changes further down.
  const std::optional<std::size_t> sel = st.selected;
  const doc::TabStop* stop = sel ? &r.stops[*sel] : nullptr;
  // The stored number is limited to the last of the four alignments before the cast, so it names
  // one the buttons offer.
  const auto new_align = doc::TabAlign(std::min<std::uint8_t>(st.new_align, 3));
  Commands queued;
  // 6. The controls row.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4.0f, 4.0f});
  const auto tr = [&app](std::string_view e) { return app.tr(e); };
  // The buttons show the selected stop's alignment, or else the one new stops will get. A choice
  // is remembered for new stops in both cases, and also changes the selected stop if there is one.
  if (const auto chosen = align_buttons(area, tr, stop ? stop->align : new_align)) {
    st.new_align = std::uint8_t(*chosen);
    if (sel) queued.push_back({"type.tabs.change", Json{{"index", *sel}, {"align", align_name(*chosen)}}});
  }
  ImGui::SameLine(0.0f, 6.0f);
  caption(app, ctx, TR_NOOP("X:"));
  const std::string x_name = app.tr(TR_NOOP("X:"));
  // With a stop selected the typed value moves it; with none the field is empty and a value adds a
  // stop there.
  if (const auto typed = named_field(
          ctx, widgets::NumField::measure("tabs_x", stop ? std::optional(stop->position) : std::nullopt, r.unit).width(72.0f).name(x_name),
          x_name, 72.0f)) {
    if (sel) queued.push_back({"type.tabs.move", Json{{"index", *sel}, {"position", *typed}}});
    else queued.push_back({"type.tabs.add", Json{{"position", *typed}, {"align", align_name(new_align)}}});
  }
  caption(app, ctx, TR_NOOP("Leader:"));
  if (const auto text = text_commit(area, "leader", stop ? stop->leader : std::string(), sel.has_value(),
                                    app.tr(TR_NOOP("Leader:")), 36.0f);
      text && sel)
    queued.push_back({"type.tabs.change", Json{{"index", *sel}, {"leader", *text}}});
  caption(app, ctx, TR_NOOP("Align On:"));
  // The character field is enabled only for a stop that aligns on a character; for the others it
  // shows its text but takes no input.
  const bool on_char = stop && stop->align == doc::TabAlign::character;
  if (const auto text = text_commit(area, "alignOn", stop ? stop->align_on : std::string(), on_char,
                                    app.tr(TR_NOOP("Align On:")), 18.0f);
      text && sel)
    queued.push_back({"type.tabs.change", Json{{"index", *sel}, {"alignOn", *text}}});
  ImGui::SameLine(0.0f, 6.0f);
  bool snap = false;
  {
    const ui::scope::Disabled off(!column);
    const ui::Response b = icons::button(ctx, "tab-snap", false, app.tr(TR_NOOP("Position panel above text frame")), 22.0f);
    ui::rects::record(ctx, b.id, b.rect);
    snap = b.clicked && column;
  }
  ImGui::SameLine();
  (void)menus::bar::menu_button(app, ctx, "tabs_menu", "\xE2\x98\xB0", [&] {
    // Draws one menu line and queues its command on a click. The parameters are built even for a
    // disabled line, so `enabled` is checked again before anything is queued.
    const auto entry = [&](std::string_view english, bool enabled, std::string id, Json params) {
      const std::string label = app.tr(english);
      const ui::scope::Disabled off(!enabled);
      const bool hit = ImGui::Selectable(rtl::Shown(area.context, label).c_str());
      const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      ui::rects::record(ctx, ImGui::GetItemID(), {{a.x, a.y}, {b.x, b.y}});
      ui::access::publish(ctx, {.id = ImGui::GetItemID(), .role = ui::access::Role::button, .label = label,
                                .enabled = enabled});
      if (hit && enabled) {
        queued.push_back({std::move(id), std::move(params)});
        ImGui::CloseCurrentPopup();
      }
    };
    entry(TR_NOOP("Clear All"), true, "type.tabs.clear", sel ? Json{{"index", *sel}} : Json::object());
    // The 0 only fills the parameter when no stop is selected; the entry is disabled then and
    // never sends it.
    entry(TR_NOOP("Delete Tab"), sel.has_value(), "type.tabs.remove", Json{{"index", sel.value_or(0)}});
    entry(TR_NOOP("Repeat Tab"), sel.has_value(), "type.tabs.repeat", Json{{"index", sel.value_or(0)}});
    entry(TR_NOOP("Reset Indents"), true, "type.para",
          Json{{"attrs", {{"leftIndent", 0}, {"firstLineIndent", 0}, {"rightIndent", 0}}}});
  });
  ImGui::PopStyleVar();
  ImGui::Dummy({0.0f, 4.0f});
  // 7.
  r.selected = sel;
  // Without a lock the ruler picks a scale that fits the column to the panel's width.
  r.scale = st.zoom_lock;
  // Taken before `ruler` moves the cursor, and with the same width formula it uses, so the
  // recorded rectangle is the one drawn. Change both together.
  const ImVec2 ruler_at = ImGui::GetCursorScreenPos();
  const float ruler_width = std::max(k_min_width, ImGui::GetContentRegionAvail().x);
  const RulerEdit edit = ruler(area, "panel", r);
  // Where scripts and the window tests find the ruler and the panel's window.
  control::add_shown_field(ctx, "tabs:ruler",
                           {{ruler_at.x, ruler_at.y}, {ruler_at.x + ruler_width, ruler_at.y + k_height}});
  if (column) control::add_shown_field(ctx, "tabs:column", {{column->left, column->top}, {column->right, column->top}});
  if (const ImGuiWindow* root = ImGui::GetCurrentWindow()->RootWindow) {
    // The window's padding and the docking's margins stand between its edge and the ruler; the
    // next placement puts the zero itself over the column.
    st.zero_offset = ruler_at.x + k_zero_inset - root->Pos.x;
    control::add_shown_field(ctx, "tabs:window",
                             {{root->Pos.x, root->Pos.y}, {root->Pos.x + root->Size.x, root->Pos.y + root->Size.y}});
  }
  // Selecting touches panel state alone; the other edits become commands. Positions and indents
  // arrive here in the units the commands take.
  switch (edit.kind) {
    case RulerEdit::Kind::select: st.selected = edit.index; break;
    case RulerEdit::Kind::add:
      queued.push_back({"type.tabs.add", Json{{"position", edit.value}, {"align", align_name(new_align)}}});
      break;
    case RulerEdit::Kind::move:
      queued.push_back({"type.tabs.move", Json{{"index", edit.index}, {"position", edit.value}}});
      break;
    case RulerEdit::Kind::remove: queued.push_back({"type.tabs.remove", Json{{"index", edit.index}}}); break;
    case RulerEdit::Kind::indent:
      queued.push_back({"type.para", Json{{"attrs", {{std::string(key(edit.indent)), edit.value}}}}});
      break;
    case RulerEdit::Kind::none: break;
  }
  // 8.
  if (snap) {
    // Step 4 has already passed in this frame, so the first placement happens in the next one,
    // which the repaint asks for.
    app.tabs_panel_countdown = k_countdown;
    ctx.request_repaint();
  }
  // 9.
  for (auto& [id, params] : queued) {
    // A failed command leaves the selection as it was, and so does "type.para", which doesn't
    // touch the stops.
    const auto done = app.run(id, std::move(params));
    if (!done || !id.starts_with("type.tabs.")) continue;
    // The answer's index becomes the selection, since adding or moving a stop can change its place
    // in the list; an answer without one clears it.
    if (done->is_object() && done->contains("index") && (*done)["index"].is_number_unsigned())
      st.selected = (*done)["index"].get<std::size_t>();
    else st.selected.reset();
  }
}

void add_body(dock::BodyTable& bodies) { bodies.set("tabs", show); }

}  // namespace vt::app_ui::panels::tabs
