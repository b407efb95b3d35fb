/*
 * Checks with random input that interface states survive being written as JSON and read again.
 * Small generators draw numbers, texts and docking layouts, and random_state puts them together
 * into one UiState. The first property writes such a state, reads it back and compares the two.
 * The second starts from the text of kit::rich_state, damages a few bytes and accepts either an
 * error with a message or a state whose written form is stable.
 */
#include "base/json.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "app-ui/kit/state/read.h"
#include "app-ui/tests/state_kit.h"
#include "ui/docking/json.h"
#include "ui/docking/tests/layouts.h"

namespace vt::app_ui::state {
namespace {
namespace json = base::json;

// Every draw goes through these few generators, which keeps this file quick to compile.
int pick(int lo, int hi) { return *rc::gen::inRange(lo, hi); }
// The upper end of pick is left out, so this draws 0 or 1. The same holds for every bound below:
// pick(0, 4) gives 0 to 3.
bool coin() { return pick(0, 2) == 1; }

/// ASCII with the characters JSON escapes, or (wide) with two- to four-byte characters.
std::string text(bool wide = false) {
  static const char* const narrow_pieces[] = {"a", "Z", "/", " ", ".", "\\", "\"", "\n"};
  static const char* const wide_pieces[] = {"a", "Z", " ", "\u00e9", "\u4e2d", "\U0001f600"};
  std::string s;
  // The bounds 6 and 8 are the lengths of the two arrays and must change with them. A text has 0
  // to 11 pieces, so the empty text is drawn too.
  for (int n = pick(0, 12); n > 0; --n) s += wide ? wide_pieces[pick(0, 6)] : narrow_pieces[pick(0, 8)];
  return s;
}
std::vector<std::string> texts(bool wide = false) {
  std::vector<std::string> r(static_cast<std::size_t>(pick(0, 4)));
  for (auto& t : r) t = text(wide);
  return r;
}
// Dividing an integer keeps the value finite, at most 2^31 / 64 = 33554432 in size. A NaN would
// differ from itself and break the comparison of states.
float number_f32() { return static_cast<float>(*rc::gen::arbitrary<std::int32_t>()) / 64.0f; }
std::optional<std::array<float, 2>> maybe_pair() {
  if (!coin()) return std::nullopt;
  return std::array{number_f32(), number_f32()};
}
StoredJson stored() {
  return StoredJson(json::Value{{"k", text()}, {"n", *rc::gen::arbitrary<std::int64_t>()}, {"list", {1, 2.5, nullptr}}});
}
/// A valid docking layout as a file's value is held once read, and (hidden) the locations of up to
/// three of its panels.
Layout docking_layout() {
  const ui::docking::Layout generated = *ui::docking::kit::valid_layout();
  Layout held;
  RC_ASSERT(read_json(json::to_value(generated), held).has_value());
  return held;
}
void hide_some(HiddenPanels& hidden) {
  const ui::docking::Layout source = *ui::docking::kit::valid_layout();
  int n = pick(0, 4);
  for (const std::string_view panel : source.panels()) {
    // The count is tested before it is lowered: with n = 2 two panels are hidden and the loop
    // stops at the third. A layout with fewer panels just ends the loop sooner.
    if (n-- == 0) break;
    Location held;
    RC_ASSERT(read_json(json::to_value(source.location(panel).value()), held).has_value());
    hidden.insert(std::string(panel), std::move(held));
  }
}
template <class E>
E one_of(std::initializer_list<E> values) {
  // The list must hold at least one value, or pick has nothing to draw from.
  return values.begin()[pick(0, static_cast<int>(values.size()))];
}

UiState random_state() {
  UiState u;
  u.brightness = one_of({Brightness::dark, Brightness::light, Brightness::high_contrast});
  u.screen_mode = one_of({ScreenMode::normal, ScreenMode::slug, ScreenMode::presentation});
  u.rulers = coin();
  u.baseline_grid = coin();
  u.hidden_menu_items = texts(true);
  u.scripts.clear();
  for (int n = pick(0, 3); n > 0; --n) u.scripts.push_back({text(), text(true)});
  // Draws 0 to 255, the whole range of the byte, so the cast loses nothing.
  u.hidden_panels = static_cast<std::uint8_t>(pick(0, 256));
  u.pages_parents_height = maybe_pair();
  if (coin()) u.pages_panel.json = stored();
  if (coin()) {
    u.color_settings.emplace();
    u.color_settings->rgb = text();
    u.color_settings->bpc = false;
  }
  u.story_editor_size = number_f32();
  u.language = text();
  u.pdf_export.marks_weight = text();
  u.pdf_export.spreads = coin();
  u.display_quality = one_of({DisplayQuality::fast, DisplayQuality::high});
  u.ui_scale = number_f32();
  // Blank texts are never written, so only texts that are not blank are drawn.
  for (int n = pick(0, 4); n > 0; --n) {
    std::vector<std::string> bindings(static_cast<std::size_t>(pick(0, 17)));
    // The leading K keeps a binding from being blank even when the drawn text is empty.
    for (auto& b : bindings) b = "K" + text(true);
    u.shortcuts.insert(text(true), std::move(bindings));
  }
  for (int n = pick(0, 3); n > 0; --n) {
    keymap::Overrides o;
    for (int e = pick(0, 3); e > 0; --e) o.insert(text(true), texts(true));
    (void)u.shortcut_sets.save_as(text(true), std::move(o), {});
  }
  u.dock_tab = text();
  for (int n = pick(0, 3); n > 0; --n) u.floating.push_back({text(), {number_f32(), number_f32()}});
  if (coin()) u.docking = docking_layout();
  hide_some(u.docking_hidden);
  u.dock_expanded = coin();
  if (coin()) u.icon_groups = IconGroups{texts(), texts()};
  u.units = one_of({geom::Unit::points, geom::Unit::ha, geom::Unit::inches_decimal});
  u.workspace = text();
  for (int n = pick(0, 3); n > 0; --n) {
    SavedWorkspace w;
    w.name = text(true);
    w.task_bar_pin = maybe_pair();
    w.keep_panels = coin();
    // A stale open panel would be cleared on reading; only the three that stay are drawn.
    if (coin()) w.open_panel = one_of<std::string>({"liquid", "buttons", "swatches"});
    if (coin()) w.docking = docking_layout();
    if (coin()) hide_some(w.docking_hidden);
    if (coin()) w.hidden_menu_items = texts();
    u.custom_workspaces.push_back(std::move(w));
  }
  if (coin()) u.last_save_folder = text(true);
  u.ref_point = static_cast<std::uint8_t>(pick(0, 256));
  // Most thirds have no exact binary or short decimal form, so a value such as 1 / 3.0 comes back
  // equal only if enough digits are written.
  u.snap_zone = static_cast<double>(*rc::gen::arbitrary<std::int64_t>()) / 3.0;
  u.smart_spacing = coin();
  u.task_bar_pin = maybe_pair();
  u.pending_urls = texts(true);
  return u;
}

RC_GTEST_PROP(UiStateProperties, RandomStatesWriteAndReadBackEqual, ()) {
  UiState u = random_state();
  // Reading clears stale open panels, so the state is brought to that form before it is written.
  // Otherwise the final comparison could fail for that reason alone.
  clear_stale_open_panels(u);
  auto written = ui_json_text(u);
  RC_ASSERT(written.has_value());
  auto back = read_preferences(*written);
  RC_ASSERT(back.has_value());
  RC_ASSERT(back->clean);
  RC_ASSERT(back->state == u);
}

RC_GTEST_PROP(UiStateProperties, MutatedFilesFailOrReadAStateThatWritesBackReadable, ()) {
  // Written once and kept for all runs; each run damages its own copy.
  static const std::string valid = ui_json_text(kit::rich_state()).value();
  static const char bytes[] = {'{', '}', '[', ']', '"', ',', ':', 'n', '0', '9', '-', ' ', '\xff'};
  std::string file = valid;
  for (int edits = pick(1, 6); edits > 0; --edits) {
    // The index is below the size, so it names an existing byte for all three edits. At most five
    // bytes are erased from a far longer text, so the range is not empty.
    const auto at = static_cast<std::size_t>(pick(0, static_cast<int>(file.size())));
    const char byte = bytes[pick(0, static_cast<int>(sizeof bytes))];
    // 0 overwrites the byte, 1 inserts one before it, and 2 takes the default branch and erases
    // it.
    switch (pick(0, 3)) {
      case 0: file[at] = byte; break;
      case 1: file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), byte); break;
      default: file.erase(at, 1);
    }
  }
  auto r = read_preferences(file);
  if (!r) {
    RC_ASSERT(!r.error().message.empty());
    return;
  }
  // The damaged text itself is not compared with anything, since reading may have changed or
  // dropped values. The checks start from the state it gave.
  auto again = ui_json_text(r->state);
  RC_ASSERT(again.has_value());
  auto second = read_preferences(*again);
  RC_ASSERT(second.has_value());
  // Writing what the written file gave changes nothing more.
  const auto rewritten = ui_json_text(second->state);
  RC_ASSERT(rewritten.has_value());
  RC_ASSERT(*rewritten == *again);
}

}  // namespace
}  // namespace vt::app_ui::state
