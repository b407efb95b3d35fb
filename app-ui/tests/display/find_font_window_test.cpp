// Find/Replace Font in the program's window on Xvfb: a saved document whose text asks for a family
// nobody has, opened again, opens the dialog listing it; Replace All clicked there replaces the
// font through the engine's command, and one undo brings it back.

#include <gtest/gtest.h>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

// A reply that is not an array counts as "not listed", the same answer as a list without the
// family, so a check for absence means something only once the rows are known to be an array.
bool font_listed(const Json& rows, std::string_view family) {
  if (!rows.is_array()) return false;
  for (const Json& r : rows)
    if (r.is_object() && r.value("family", "") == family) return true;
  return false;
}

TEST(FindFontWindow, ReplaceAllClickedReplacesTheMissingFontAndUndoBringsItBack) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1280, 800));
  const auto story = typed_story(p, {40, 40, 300, 200}, "kept gone");
  ASSERT_TRUE(story);
  // Offsets 5 to 9 cover "gone" in "kept gone"; "kept " stays outside the selection, so only the
  // last word asks for the missing family.
  p.command("text.select", Json{{"story", *story}, {"anchor", 5}, {"focus", 9}});
  p.command("type.char", Json{{"attrs", Json{{"fontFamily", "Gone Sans"}, {"fontStyle", "Regular"}}}});
  ASSERT_TRUE(font_listed(p.command("font.list"), "Gone Sans"));
  const std::string path = (p.tmp.path() / "gone.vellumtrove").string();
  p.result("app.save", Json{{"path", path}});
  p.command("file.close");
  p.result("app.open", Json{{"path", path}});

  const Json open = p.settled([](const Json& s) {
    return dialog_open(s) && s["dialog"]["id"] == "findFont" && dialog_field(s, "family") == "Gone Sans";
  });
  ASSERT_EQ(dialog_field(open, "family"), "Gone Sans") << open["dialog"].dump() << open["status"];
  EXPECT_TRUE(font_listed(dialog_field(open, "_fonts"), "Gone Sans"));
  EXPECT_EQ(open["status"].dump().find("unknown command"), std::string::npos) << open["status"];
  // Read before the click, as the family that must turn up in the document's own list after the
  // replacement.
  const Json to = dialog_field(open, "toFamily");
  ASSERT_TRUE(to.is_string() && !to.get<std::string>().empty()) << open["dialog"].dump();

  const Json rect = dialog_rect(p);
  ASSERT_TRUE(rect.is_array());
  click_ok(p, rect);
  // The array test keeps the wait from ending on a state without rows, which font_listed would
  // report as the font being gone.
  const Json replaced = p.settled([](const Json& s) {
    const Json rows = dialog_field(s, "_fonts");
    return dialog_open(s) && rows.is_array() && !font_listed(rows, "Gone Sans");
  });
  ASSERT_TRUE(dialog_open(replaced)) << "Replace All keeps the dialog open";
  EXPECT_FALSE(font_listed(dialog_field(replaced, "_fonts"), "Gone Sans")) << replaced["dialog"].dump() << replaced["status"];
  EXPECT_TRUE(dialog_field(replaced, "error").is_null()) << dialog_field(replaced, "error");
  // Asked of the document as well as the dialog, so a dialog that merely dropped its row would not
  // pass.
  const Json now = p.command("font.list");
  EXPECT_FALSE(font_listed(now, "Gone Sans")) << now.dump();
  EXPECT_TRUE(font_listed(now, to.get<std::string>())) << now.dump();

  // A single undo has to restore the family, so the replacement must be one step in the history.
  p.command("edit.undo");
  EXPECT_TRUE(font_listed(p.command("font.list"), "Gone Sans"));
}

}  // namespace
}  // namespace vt::app_ui
