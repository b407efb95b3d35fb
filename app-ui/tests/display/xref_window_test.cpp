// A cross-reference made as a person makes it in the program's window on Xvfb: the caret after a
// typed word, Type › Hyperlinks & Cross-References › Insert Cross-Reference…, the word's paragraph
// picked and OK; then the same over a selection holding that paragraph's start, which is refused
// with the reason in the status line and nothing changed.

#include <gtest/gtest.h>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Type › Hyperlinks & Cross-References › Insert Cross-Reference…; the dialog's settled
/// rectangle, or null.
Json open_insert_xref(Program& p) {
  if (!click_submenu_entry(p, "Type", "Hyperlinks & Cross-References", "Insert Cross-Reference\u2026")) return nullptr;
  return dialog_rect(p);
}

/// Clicks the paragraph row of `story`'s first paragraph and waits for the dialog to hold it.
bool pick_first_paragraph(Program& p, std::uint64_t story) {
  const std::string id = fmt::format("target:{}:0", story);
  const Json listed = p.settled([&](const Json& s) { return field(s, id).has_value(); });
  const auto row = field(listed, id);
  EXPECT_TRUE(row) << listed["panelFields"].dump();
  if (!row) return false;
  click_centre(p, *row);
  const Json picked = p.settled([&](const Json& s) { return s["dialog"]["fields"].value("target", "") == id.substr(7); });
  return picked["dialog"]["fields"].value("target", "") == id.substr(7);
}

TEST(XrefWindow, InsertCrossReferenceFromTheDialogAndItsRefusalOverItsDestination) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  // A new document, so that the word's paragraph is the list's only row.
  ASSERT_TRUE(letter_in_points(p, 1280, 800));
  const std::optional<std::uint64_t> story = typed_story(p, {72, 72, 300, 200}, "Owls");
  ASSERT_TRUE(story);

  const Json dialog = open_insert_xref(p);
  ASSERT_TRUE(dialog.is_array()) << p.result("ui.inspect").dump();
  EXPECT_EQ(p.result("ui.inspect")["dialog"]["id"], "insertXref");
  ASSERT_TRUE(pick_first_paragraph(p, *story));
  click_ok(p, dialog);
  const Json closed = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(closed["dialog"].is_null()) << closed["dialog"].dump() << closed["status"];
  const Json refs = p.command("xref.list");
  ASSERT_EQ(refs.size(), 1u) << refs.dump();
  EXPECT_EQ(refs[0]["story"], *story);
  EXPECT_EQ(refs[0]["text"], "\u201cOwls\u201d on page 1");
  // The anchor's mark opens the paragraph, the reference's follows the word.
  std::string preview;
  const Json inspected = p.command("document.inspect");
  for (const Json& s : inspected["stories"])
    if (s["id"] == *story) preview = s["preview"].get<std::string>();
  EXPECT_EQ(preview, "\uE00BOwls\uE00C") << "the marks as the document holds them";

  p.command("edit.selectAll");
  const Json again = open_insert_xref(p);
  ASSERT_TRUE(again.is_array()) << p.result("ui.inspect").dump();
  ASSERT_TRUE(pick_first_paragraph(p, *story));
  click_ok(p, again);
  const Json refused = p.settled([](const Json& s) {
    return s["dialog"].is_null() && s["status"].dump().find("destination") != std::string::npos;
  });
  EXPECT_NE(refused["status"].dump().find("the selection holds the cross-reference's destination"), std::string::npos)
      << refused["status"].dump();
  EXPECT_EQ(p.command("xref.list").size(), 1u);
}

}  // namespace
}  // namespace vt::app_ui
