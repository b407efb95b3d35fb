// The program on Xvfb: Find/Change opened from the Edit menu, its Change Format editor opened by
// the box's button, Basic Character Formats picked and a size typed with xdotool, OK: the dialog's
// change format holds the size under "chars", its summary is painted, and Change All gives the
// found words that size and leaves the rest alone.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

// Reads the size through the live selection, so each call leaves characters from `from` up to `to`
// of the story selected. A caller that needs another selection has to set it again afterwards.
Json size_of(Program& p, std::uint64_t story, int from, int to) {
  p.command("text.select", Json{{"story", story}, {"anchor", from}, {"focus", to}});
  return p.command("type.selectionAttrs")["chars"]["size"];
}

// Null stands both for a closed editor and for a key it lacks, so a polling predicate can call
// this before the editor has opened.
Json edit_field(const Json& inspected, const char* key) {
  const Json edit = dialog_field(inspected, "formatEdit");
  return edit.is_object() ? edit.value(key, Json(nullptr)) : Json(nullptr);
}

// The 1280 by 800 repeats the window size the test gives `letter_in_points`; the two have to
// change together.
std::optional<std::array<double, 4>> shown(Program& p, const std::string& id) {
  return stable_field(p, id, 1280, 800);
}

TEST(ChangeFormatWindow, ASizeSetInTheEditorReachesTheChangeFormatAndTheFoundText) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(letter_in_points(p, 1280, 800));
  ASSERT_TRUE(text_frame(p, Json::array({72, 72, 400, 300})));
  p.command("text.insert", Json{{"text", "yak zebu yak zebu"}});
  const std::uint64_t story = p.command("type.selectionAttrs")["story"].get<std::uint64_t>();
  const Json plain = size_of(p, story, 0, 3);
  ASSERT_TRUE(plain.is_number());
  // Were the text 18 from the start, the size checks after Change All would pass even if it had
  // changed nothing.
  ASSERT_NE(plain, 18.0);
  // `size_of` left the first "yak" selected; this collapses the selection to a caret at the start
  // of the story.
  p.command("text.select", Json{{"story", story}, {"anchor", 0}, {"focus", 0}});
  ASSERT_TRUE(open_from_menu(p, "Edit", "Find/Change\u2026").is_array());
  p.result("ui.dialog.set", Json{{"field", "find"}, {"value", "zebu"}});
  // Replacing "zebu" with itself keeps every offset in place, so the ranges measured at the end
  // still hold the same words and only the format can differ.
  p.result("ui.dialog.set", Json{{"field", "change"}, {"value", "zebu"}});

  const std::optional<std::array<double, 4>> summary = shown(p, "changeFormat:summary");
  ASSERT_TRUE(summary);
  EXPECT_GE((*summary)[3], 40.0 + 12.0) << "40 points inside its margins, even empty";
  const auto empty = read_png(p.screenshot("change-format-empty.png"));
  const std::optional<std::array<double, 4>> edit = shown(p, "changeFormat:find-format");
  ASSERT_TRUE(edit);
  click_centre(p, *edit);
  const Json opened = p.settled([](const Json& i) { return edit_field(i, "section") == "style"; });
  ASSERT_EQ(edit_field(opened, "section"), "style") << opened["dialog"].dump();
  const std::optional<std::array<double, 4>> chars = shown(p, "section:chars");
  ASSERT_TRUE(chars);
  click_centre(p, *chars);
  // Waits for the size field as well as the section, since the next step needs the field's
  // rectangle.
  const Json basic = p.settled([](const Json& i) { return edit_field(i, "section") == "chars" && field(i, "cssize"); });
  ASSERT_EQ(edit_field(basic, "section"), "chars");
  const std::optional<std::array<double, 4>> size = shown(p, "cssize");
  ASSERT_TRUE(size) << basic["panelFields"].dump();
  click_at(p, int((*size)[0] + (*size)[2] - 8), int((*size)[1] + (*size)[3] / 2));
  // Ctrl+A selects the old value so that 18 replaces it instead of joining it, and Tab then leaves
  // the field.
  xdo(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '18'; "
                     "xdotool key --window {0} Tab",
                     p.window));
  const Json typed = p.settled([](const Json& i) { return edit_field(i, "c.size") == 18.0; });
  ASSERT_EQ(edit_field(typed, "c.size"), 18.0) << typed["dialog"].dump();
  (void)p.screenshot("change-format-editor.png");
  const std::optional<std::array<double, 4>> ok = shown(p, "changeFormat:ok");
  ASSERT_TRUE(ok);
  click_centre(p, *ok);
  const Json set = p.settled([](const Json& i) { return dialog_field(i, "changeFormat").is_object(); });
  // Compares the whole object, so an attribute the user never touched would fail here too.
  EXPECT_EQ(dialog_field(set, "changeFormat"), (Json{{"chars", {{"size", 18.0}}}})) << set["dialog"].dump();
  EXPECT_TRUE(dialog_field(set, "formatEdit").is_null()) << "the editor closed";
  EXPECT_TRUE(dialog_open(set)) << "Find/Change stays open under it";
  const auto filled = read_png(p.screenshot("change-format-set.png"));
  ASSERT_TRUE(empty && filled);
  // Counts pixels only inside the rectangle measured before the editor opened, so changes
  // elsewhere in the window don't count.
  EXPECT_GT(pixels_changed_in(*empty, *filled, *summary), 30) << "the summary is painted in its box";

  const std::optional<std::array<double, 4>> all = shown(p, "fc:changeAll");
  ASSERT_TRUE(all);
  click_centre(p, *all);
  const Json done = p.settled([](const Json& i) { return dialog_field(i, "status") == "2 replacement(s) made"; });
  EXPECT_EQ(dialog_field(done, "status"), "2 replacement(s) made") << done["dialog"].dump();
  p.result("ui.dialog.cancel");
  p.settled([](const Json& i) { return !dialog_open(i); });
  // In "yak zebu yak zebu" the found words span 4 to 8 and 13 to 17.
  EXPECT_EQ(size_of(p, story, 4, 8), 18.0);
  EXPECT_EQ(size_of(p, story, 13, 17), 18.0);
  EXPECT_EQ(size_of(p, story, 0, 3), plain) << "text not found keeps its size";
}

}  // namespace
}  // namespace vt::app_ui
