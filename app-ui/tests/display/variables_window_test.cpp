// A text variable made, placed and turned into text as a person does it in the program's window on
// Xvfb: Type › Text Variables › Define Text Variable… with its form filled in, Insert Variable at
// the caret with the variable's name, then the typed text selected and Convert Variable to Text.

#include <gtest/gtest.h>

#include "app-ui/tests/display/program_kit.h"
#include "base/utf8.h"

namespace vt::app_ui {
namespace {

constexpr int k_width = 1280;
constexpr int k_height = 800;

/// Type › Text Variables › `label`; the dialog's settled rectangle when one opens, else null.
Json from_variables_menu(Program& p, std::string_view label, bool opens_dialog) {
  if (!click_submenu_entry(p, "Type", "Text Variables", label) || !opens_dialog) return nullptr;
  return dialog_rect(p);
}

/// Clicks the open form's field `key` and types `text` into it; whether the form holds it. (The
/// kit's typing check compares whole screenshots, which the document's blinking caret upsets.)
bool fill(Program& p, const std::string& key, const std::string& text) {
  const auto at = stable_field(p, "dialog:" + key, k_width, k_height);
  EXPECT_TRUE(at) << p.result("ui.inspect")["panelFields"].dump();
  if (!at) return false;
  click_centre(p, *at);
  xdo(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'", p.window, text));
  const Json typed = p.settled([&](const Json& s) { return dialog_field(s, key) == text; });
  EXPECT_EQ(dialog_field(typed, key), text) << typed["dialog"].dump();
  return dialog_field(typed, key) == text;
}

std::string preview_of(Program& p, std::uint64_t story) {
  const Json inspected = p.command("document.inspect");
  for (const Json& s : inspected["stories"])
    if (s["id"] == story) return s["preview"].get<std::string>();
  return {};
}

TEST(VariablesWindow, DefineInsertAndConvertFromTheTypeMenu) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(letter_in_points(p, k_width, k_height));
  const std::optional<std::uint64_t> story = typed_story(p, {72, 72, 300, 200}, "Owls ");
  ASSERT_TRUE(story);
  const std::size_t defined = p.command("variables.list").size();

  const Json define = from_variables_menu(p, "Define Text Variable\u2026", true);
  ASSERT_TRUE(define.is_array()) << p.result("ui.inspect").dump();
  EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "cmd:variables.define");
  ASSERT_TRUE(fill(p, "name", "Press"));
  ASSERT_TRUE(fill(p, "text", "Owl Books"));
  click_ok(p, define);
  const Json closed = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(closed["dialog"].is_null()) << closed["dialog"].dump() << closed["status"];
  const Json vars = p.command("variables.list");
  ASSERT_EQ(vars.size(), defined + 1) << vars.dump();
  EXPECT_EQ(vars.back()["name"], "Press");
  EXPECT_EQ(vars.back()["type"], "custom");
  EXPECT_EQ(vars.back()["value"], "Owl Books");

  const Json insert = from_variables_menu(p, "Insert Variable", true);
  ASSERT_TRUE(insert.is_array()) << p.result("ui.inspect").dump();
  EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "cmd:variables.insert");
  ASSERT_TRUE(fill(p, "name", "Press"));
  click_ok(p, insert);
  const Json inserted = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(inserted["dialog"].is_null()) << inserted["dialog"].dump() << inserted["status"];
  std::string mark;
  base::utf8::encode(char32_t(0xE100 + defined), mark);
  EXPECT_EQ(preview_of(p, *story), "Owls " + mark) << "the instance as the document holds it";

  p.command("edit.selectAll");
  (void)from_variables_menu(p, "Convert Variable to Text", false);
  std::string after = preview_of(p, *story);
  (void)eventually([&] {
    if (after == "Owls Owl Books") return true;
    p.frames();
    return (after = preview_of(p, *story)) == "Owls Owl Books";
  });
  EXPECT_EQ(after, "Owls Owl Books") << p.result("ui.inspect")["status"];
  EXPECT_EQ(p.command("variables.list").size(), defined + 1) << "the variable stays defined";
}

}  // namespace
}  // namespace vt::app_ui
