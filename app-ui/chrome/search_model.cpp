/*
 * Turns one frame's facts about the search field into its next state and an outcome.
 * `before_field` notes where the focus should return, `after_field` opens the list, and
 * `list_step` moves the highlight, chooses and closes, in that order. Focus moves and running the
 * chosen command are left to the caller.
 */
#include "app-ui/chrome/search_model.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <string_view>

namespace vt::app_ui::chrome {

void before_field(SearchState& s, const BeforeField& f) {
  // Refreshed only while the field is not being typed into, so it still names the widget the field
  // took the focus from when the field closes.
  if (!takes_keys(f.focused_now, f.had_focus)) s.restore_focus = f.holder;
}

void after_field(SearchState& s, bool text_changed, bool gained_focus) {
  if (text_changed) {
    s.selected = 0;
    s.open = true;
  }
  if (gained_focus) s.open = true;
}

void navigate(SearchState& s, const SearchKeys& keys, std::size_t n) noexcept {
  for (std::uint32_t i = 0; i < keys.down; ++i)
    if (s.selected < SIZE_MAX) ++s.selected;
  for (std::uint32_t i = 0; i < keys.up; ++i)
    if (s.selected > 0) --s.selected;
  // Limited after both loops: with 3 results and row 2 selected, one press down gives 3 and comes
  // back to 2.
  s.selected = n == 0 ? 0 : std::min(s.selected, n - 1);
}

SearchOutcome list_step(SearchState& s, const ListFrame& f) {
  SearchOutcome out;
  const std::size_t n = s.open ? f.enabled.size() : 0;
  // 6.
  navigate(s, f.keys, n);
  if (f.keys.enter > 0 && s.selected < n && f.enabled[s.selected]) out.chosen = s.selected;
  // Enter wins over a click in the same frame.
  if (!out.chosen && f.clicked && *f.clicked < n && f.enabled[*f.clicked]) out.chosen = *f.clicked;
  // 8.
  if (out.chosen || f.keys.escape > 0) {
    s.query.clear();
    s.open = false;
    if (const std::optional<ui::WidgetId> to = std::exchange(s.restore_focus, std::nullopt)) {
      out.focus = FocusMove::restore;
      out.restore_to = *to;
    } else {
      out.focus = FocusMove::surrender;
    }
  } else if (!f.pointer_over_list && !f.focused) {
    // Pressing a row can take the focus from the field, so the pointer alone keeps the list open
    // until the click completes.
    s.open = false;
  }
  return out;
}

bool list_shown(const SearchState& s) noexcept {
  if (!s.open) return false;
  return s.query.find_first_not_of(" \t\n\r\f\v") != std::string::npos;
}

SearchOutcome reduce(SearchState& s, const SearchFrame& f) {
  before_field(s, f.before);
  if (f.text_changed) s.query = f.query;
  after_field(s, f.text_changed, f.gained_focus);
  return list_step(s, f.list);
}

}  // namespace vt::app_ui::chrome
