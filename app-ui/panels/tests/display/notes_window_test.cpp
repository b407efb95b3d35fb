// The program on Xvfb: Type > Notes > Next Note, clicked with xdotool, steps the caret from note to
// note of its story and is shown disabled once no later note is left, Previous Note enabled then.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app-ui/panels/tests/display/window_menu.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Opens Type > Notes and returns the menu entries once the submenu is shown.
Json open_notes(Program& p) {
  const Json bar = p.settled([](const Json& s) { return rect_of(s["menuBar"], "title", "Type").has_value(); });
  const auto type = rect_of(bar["menuBar"], "title", "Type");
  EXPECT_TRUE(type) << bar["menuBar"].dump();
  if (!type) return Json();
  click_centre(p, *type);
  if (!click_entry(p, "Notes")) return Json();
  return p.settled([](const Json& s) { return rect_of(s["menuEntries"], "label", "Next Note").has_value(); })["menuEntries"];
}

std::optional<bool> enabled(const Json& entries, std::string_view label) {
  if (!entries.is_array()) return std::nullopt;
  for (const Json& e : entries)
    if (e.value("label", std::string()) == label && e["enabled"].is_boolean()) return e["enabled"].get<bool>();
  return std::nullopt;
}

TEST(NotesWindow, NextNoteFromTheTypeMenuStepsToTheLastNoteAndStops) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  const std::optional<std::uint64_t> story = typed_story(p, {40.0, 40.0, 300.0, 200.0}, "Margin");
  ASSERT_TRUE(story) << "no text frame with a caret";
  // Marks at 6 and 9, then the caret back at the start.
  p.command("note.new", Json{{"text", "one"}});
  p.command("note.new", Json{{"text", "two"}});
  ASSERT_EQ(p.command("note.list").size(), 2u);
  p.command("text.select", Json{{"story", *story}, {"anchor", 0}, {"focus", 0}});
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    const Json entries = open_notes(p);
    EXPECT_EQ(enabled(entries, "Next Note"), true) << entries.dump();
    // At 0 nothing comes before; right after a note's mark that note counts in neither direction.
    EXPECT_EQ(enabled(entries, "Previous Note"), false);
    const auto next = rect_of(entries, "label", "Next Note");
    ASSERT_TRUE(next);
    click_centre(p, *next);
    (void)p.settled([](const Json& s) { return !rect_of(s["menuEntries"], "label", "Next Note").has_value(); });
  }
  const Json entries = open_notes(p);
  (void)p.screenshot("notes-menu.png");
  EXPECT_EQ(enabled(entries, "Next Note"), false) << entries.dump();
  EXPECT_EQ(enabled(entries, "Previous Note"), true);
}

}  // namespace
}  // namespace vt::app_ui
