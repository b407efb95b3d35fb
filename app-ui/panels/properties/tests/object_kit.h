#pragma once
// What the object section tests share on the panel kit: a widget's accessibility node by name,
// the place of a number field the last pass recorded, typing a committed value into it, the one
// command a gesture ran, and its undo.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/tests/panel_kit.h"
#include "ui/access.h"

namespace vt::app_ui::kit {

/// The node shown as `name` in the last pass.
inline std::optional<ui::access::Node> node(PanelKit& k, std::string_view name) {
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.label == name) return n;
  return std::nullopt;
}

/// The text part of the field `id` as last recorded.
inline ui::Vec2 field_text(PanelKit& k, std::string_view id) {
  std::optional<ui::Rect> last;
  if (const auto* f = k.harness.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
    for (const control::ShownField& s : *f)
      if (s.id == id) last = s.rect;
  EXPECT_TRUE(last) << "no field " << id;
  return last ? ui::Vec2{last->min.x + 20.0f, (last->min.y + last->max.y) / 2.0f} : ui::Vec2{};
}

/// Clicks the field `id` (`dx` right of its usual point, past a spinner's column), replaces its text
/// with `text` and commits it with `key` (Enter or Tab).
inline void enter(PanelKit& k, std::string_view id, std::string_view text, const char* key = "Enter", float dx = 0.0f) {
  const ui::Vec2 at = field_text(k, id);
  k.click(ui::Vec2{at.x + dx, at.y});
  // The modifier is let go with the key, or the typed text would read as shortcuts.
  k.frame({ui::testing::key("A", {.ctrl = true})});
  k.frame({ui::testing::key_up("A")});
  k.type(text);
  k.key(key);
  k.step(2);
}

/// The one command since the last call, checked to have run.
inline Ran one_run(PanelKit& k) {
  std::vector<Ran> runs = k.take_runs();
  EXPECT_EQ(runs.size(), 1u);
  if (runs.empty()) return {};
  EXPECT_TRUE(runs[0].outcome) << runs[0].outcome.error();
  return runs[0];
}

/// The swatch document with two rectangles side by side, the left one made last and selected: the
/// left one first, then the right.
inline std::pair<doc::ItemId, doc::ItemId> two_rectangles(PanelKit& k) {
  k.open_swatch_document();
  const doc::ItemId right = k.rectangle({300, 100, 400, 150});
  return {k.rectangle({100, 100, 200, 150}), right};
}

/// One "edit.undo" gives back the document `before` (compared whole, reported briefly).
inline void undo_to(PanelKit& k, const std::string& before) {
  ASSERT_TRUE(k.app.run("edit.undo", base::json::Value::object()));
  EXPECT_TRUE(k.document_json() == before) << "one undo restores the document";
  (void)k.take_runs();
}

/// The one command since the last call is `id` with exactly `params`, and one undo gives back
/// `before`.
inline void sent_and_undone(PanelKit& k, const std::string& before, std::string_view id, const base::json::Value& params) {
  const Ran ran = one_run(k);
  EXPECT_EQ(ran.id, id);
  EXPECT_EQ(ran.params, params);
  undo_to(k, before);
}

}  // namespace vt::app_ui::kit
