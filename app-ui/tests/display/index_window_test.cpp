// The index made as a person makes it in the program's window on Xvfb: a word selected in a typed
// frame, Layout › Index › New Page Reference… and its OK, then Layout › Index › Generate Index… and
// its OK; the index story holds the word with its page, each command one undo step.

#include <gtest/gtest.h>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Clicks the Layout menu's title, rests the pointer on its Index entry and clicks `label` in the
/// submenu that opens; the dialog's settled rectangle, or null.
Json open_from_index_menu(Program& p, std::string_view label) {
  const Json bar = p.settled([&](const Json& s) { return rect_of(s["menuBar"], "title", "Layout").has_value(); });
  const auto title = rect_of(bar["menuBar"], "title", "Layout");
  EXPECT_TRUE(title) << bar["menuBar"].dump();
  if (!title) return nullptr;
  click_centre(p, *title);
  const Json open = p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", "Index").has_value(); });
  const auto index = rect_of(open["menuEntries"], "label", "Index");
  EXPECT_TRUE(index) << open["menuEntries"].dump();
  if (!index) return nullptr;
  // Along the entry from its near end, as a pointer comes to it.
  const int y = int((*index)[1] + (*index)[3] / 2);
  xdo(p, fmt::format("xdotool mousemove --sync --window {0} {1} {2}; xdotool mousemove --sync --window {0} {3} {2}",
                     p.window, int((*index)[0]) + 4, y, int((*index)[0] + (*index)[2] / 2)));
  const Json sub = p.settled([&](const Json& s) { return rect_of(s["menuEntries"], "label", label).has_value(); });
  const auto entry = rect_of(sub["menuEntries"], "label", label);
  EXPECT_TRUE(entry) << sub["menuEntries"].dump();
  if (!entry) return nullptr;
  click_centre(p, *entry);
  return dialog_rect(p);
}

std::vector<std::string> undo_labels(Program& p) {
  std::vector<std::string> out;
  const Json history = p.command("document.history");
  for (const Json& l : history["undo"]) out.push_back(l.get<std::string>());
  return out;
}

TEST(IndexWindow, AReferenceOnSelectedTextThenGenerateIndexMakesTheIndexStory) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  const std::optional<std::uint64_t> story = typed_story(p, {72, 72, 300, 200}, "Owls");
  ASSERT_TRUE(story);
  p.command("edit.selectAll");
  const std::size_t before = undo_labels(p).size();

  const Json reference = open_from_index_menu(p, "New Page Reference\u2026");
  ASSERT_TRUE(reference.is_array()) << p.result("ui.inspect").dump();
  EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "cmd:index.addReference");
  click_ok(p, reference);
  const Json closed = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(closed["dialog"].is_null()) << closed["dialog"].dump() << closed["status"];
  const Json listed = p.command("index.list");
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  EXPECT_EQ(listed[0]["topics"], Json::array({"Owls"})) << "the selected word is the topic";
  EXPECT_EQ(listed[0]["story"], *story);

  const Json generate = open_from_index_menu(p, "Generate Index\u2026");
  ASSERT_TRUE(generate.is_array()) << p.result("ui.inspect").dump();
  click_ok(p, generate);
  const Json done = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(done["dialog"].is_null()) << done["dialog"].dump() << done["status"];
  const Json d = p.command("document.inspect");
  std::string index;
  for (const Json& s : d["stories"])
    if (s["id"] != *story && s["preview"].get<std::string>().starts_with("Index")) index = s["preview"].get<std::string>();
  EXPECT_NE(index.find("Owls  1"), std::string::npos) << d["stories"].dump();
  const std::vector<std::string> undo = undo_labels(p);
  ASSERT_EQ(undo.size(), before + 2);
  EXPECT_EQ(undo[before], "New Page Reference\u2026");
  EXPECT_EQ(undo[before + 1], "Generate Index\u2026");
}

}  // namespace
}  // namespace vt::app_ui
