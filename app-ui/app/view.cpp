// Document views per canvas pane, the panes' render caches, the canvas area of the main window and
// the second window, and the live preview of panel edits.
//
// Every document has a view and a page history in each of the two panes, keyed by its view id in
// the main pane and by the same number with its top bit inverted in the second. The records are
// made on first use and outlive the document: a document opened again gets a new view id.
//
// `canvas_cache` always belongs to the active pane. Switching panes is the only way it changes
// hands: the two caches are moved, never copied, so each pane keeps its texture and its partial
// updates while the other pane is drawn.

#include <cmath>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/kit/theme/tokens.h"

namespace vt::app_ui {
namespace {

/// The second pane's view key: the first pane's with its top bit inverted.
constexpr std::uint64_t k_second_pane_bit = std::uint64_t(1) << 63;

/// Half-open, so that a press on the boundary between a pane and the divider is on the divider.
bool holds(const ui::Rect& r, ui::Vec2 p) { return p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y; }

/// Where a pointer button was last pressed in this frame's input, if one was.
std::optional<ui::Vec2> last_press(ui::Context& ctx) {
  std::optional<ui::Vec2> at;
  for (const ui::InputEvent& e : ctx.input_events())
    if (const auto* b = std::get_if<ui::event::PointerButton>(&e); b && b->pressed) at = b->pos;
  return at;
}

}  // namespace

// [SECTION] Views and page histories

std::optional<std::uint64_t> VellumtroveApp::view_key() const {
  const engine::DocState* active = session.active();
  if (!active) return std::nullopt;
  return active_pane == 0 ? active->view_id : active->view_id ^ k_second_pane_bit;
}

const state::View* VellumtroveApp::view() const {
  const auto key = view_key();
  if (!key) return nullptr;
  const auto it = views.find(*key);
  return it == views.end() ? nullptr : &it->second;
}

state::View* VellumtroveApp::view_mut() {
  const auto key = view_key();
  if (!key) return nullptr;
  return &views.try_emplace(*key).first->second;
}

const PageHistory* VellumtroveApp::page_history() const {
  const auto key = view_key();
  if (!key) return nullptr;
  const auto it = page_histories.find(*key);
  return it == page_histories.end() ? nullptr : &it->second;
}

PageHistory* VellumtroveApp::page_history_mut() {
  const auto key = view_key();
  if (!key) return nullptr;
  return &page_histories.try_emplace(*key).first->second;
}

engine::ViewInfo VellumtroveApp::view_info() const {
  engine::ViewInfo info;
  const state::View* v = view();
  info.zoom = v ? v->zoom : 1.0;
  info.snap = state.snap_view();
  const engine::DocState* active = session.active();
  info.units = active ? active->doc->settings.horizontal_units : state.units;
  info.stroke_active = state.stroke_in_front;
  return info;
}

// [SECTION] Panes

void VellumtroveApp::switch_pane(std::uint8_t pane) {
  if (pane == active_pane) return;
  // 1. The other pane's cache, or a fresh one when it was never drawn.
  std::pair<CanvasCache, std::optional<ui::Rect>> incoming;
  if (parked_canvas_cache) {
    incoming = std::move(*parked_canvas_cache);
    parked_canvas_cache.reset();
  }
  // 2, 3.
  parked_canvas_cache.emplace(std::move(canvas_cache), canvas_rect);
  canvas_cache = std::move(incoming.first);
  canvas_rect = incoming.second;
  // 4.
  active_pane = pane;
}

void VellumtroveApp::seed_second_pane_view() {
  const engine::DocState* active = session.active();
  if (!active) return;
  const std::uint64_t second = active->view_id ^ k_second_pane_bit;
  if (views.contains(second)) return;
  // The second pane opens where the first one is; the first pane's fit does not carry over, so
  // resizing the second pane does not refit it.
  state::View seeded;
  if (const auto first = views.find(active->view_id); first != views.end()) {
    seeded = first->second;
    seeded.fitted = false;
  }
  views.emplace(second, seeded);
}

void VellumtroveApp::canvas_area(ui::Area& area, bool presentation) {
  ui::Context& ctx = area.context;
  // 1.
  const theme::Tokens tokens = theme::Tokens::get(ctx);
  if (!session.active()) {
    seams.start_screen(*this, area);
    return;
  }
  // 2.
  if (!presentation) seams.doc_tabs(*this, area);
  const std::optional<ui::Vec2> press = last_press(ctx);
  // 3.
  if (split_view && !presentation) {
    if (std::optional<PaneSplit> split = seams.split_rect(area.remaining, k_split_fraction, k_split_divider)) {
      // The panes meet the divider on whole device pixels, where their anti-aliased edges are opaque.
      const float ppp = ctx.viewport().pixels_per_point;
      if (ppp > 0.0f) {
        const float shift = std::round(split->divider.min.x * ppp) / ppp - split->divider.min.x;
        split->first.max.x += shift;
        split->divider.min.x += shift;
        split->divider.max.x += shift;
        split->second.min.x += shift;
      }
      // 3.1
      seams.fill_rect(*this, ctx, split->divider, tokens.divider);
      // 3.2 A press on the divider changes nothing.
      if (press) {
        if (holds(split->first, *press))
          requested_pane = 0;
        else if (holds(split->second, *press))
          requested_pane = 1;
      }
      // 3.3
      for (const std::uint8_t pane : {std::uint8_t{0}, std::uint8_t{1}}) {
        switch_pane(pane);
        if (pane == 1) seed_second_pane_view();
        ui::Area child{ctx, pane == 0 ? split->first : split->second};
        seams.canvas_show(*this, child);
      }
      // 3.4
      if (requested_pane != active_pane) switch_pane(requested_pane);
      area.remaining.min = area.remaining.max;
      return;
    }
  }
  // 4.
  switch_pane(0);
  if (!second_window || (press && holds(area.remaining, *press))) requested_pane = 0;
  seams.canvas_show(*this, area);
}

void VellumtroveApp::second_window_area(ui::Area& area, bool pressed) {
  if (!session.active()) return;
  switch_pane(1);
  seed_second_pane_view();
  if (pressed) requested_pane = 1;
  seams.canvas_show(*this, area);
}

void VellumtroveApp::second_window_closed() {
  second_window = false;
  end_second_ime_viewport();
  // Commands from now on act on the main pane, not on a pane no longer shown.
  requested_pane = 0;
  switch_pane(0);
}

std::optional<std::string> VellumtroveApp::second_window_title() const {
  const engine::DocState* active = session.active();
  if (!active) return std::nullopt;
  return fmt::format("{} — 2", active->title());
}

// [SECTION] Live preview

std::expected<base::json::Value, std::string> VellumtroveApp::live_preview(std::string_view label,
                                                                         std::string_view command,
                                                                         base::json::Value params) {
  base::json::Value args{{"label", label}, {"command", command}, {"params", std::move(params)}};
  auto outcome = run("edit.preview", std::move(args));
  if (outcome) {
    live_preview_active = true;
    live_preview_held = true;
  }
  return outcome;
}

void VellumtroveApp::hold_live_preview() { live_preview_held = live_preview_active; }

void VellumtroveApp::end_live_preview() {
  if (!live_preview_active) return;
  live_preview_active = false;
  live_preview_held = false;
  // The result is not looked at: the runner reports a failure as it does for every command.
  (void)run("edit.commitPreview", base::json::Value::object());
}

}  // namespace vt::app_ui
