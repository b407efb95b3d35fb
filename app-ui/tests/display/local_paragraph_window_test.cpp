// The program on Xvfb with text selected in a frame, at each window size of a table: the local
// Paragraph Borders and Shading dialog opened on Shading by the command its menu entry runs,
// Shading ticked, Border picked in the switch row and ticked with xdotool clicks, OK: the
// paragraph carries both, and one undo takes both back.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

Json para_of(Program& p, std::uint64_t story) {
  p.command("text.select", Json{{"story", story}, {"anchor", 0}, {"focus", 3}});
  return p.command("type.selectionAttrs")["para"];
}

TEST(LocalParagraphWindow, BorderAndShadingTickedInTheDialogReachTheParagraph) {
  Program p(R"({"language": ""})");
  const std::optional<std::uint64_t> typed = typed_story(p, {40.0, 40.0, 300.0, 200.0}, "Boxed words");
  ASSERT_TRUE(typed) << "no window, no frame or no caret";
  const std::uint64_t story = *typed;
  const Json before = para_of(p, story);
  constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 800}, {1600, 1000}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}x{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("app.paragraphBordersDialog", Json{{"tab", "shading"}});
    const Json shown = p.settled([](const Json& i) { return field(i, "psshadingOn").has_value(); });
    ASSERT_TRUE(dialog_rect(p).is_array()) << "no dialog window";
    const auto shading = field(p.result("ui.inspect"), "psshadingOn");
    ASSERT_TRUE(shading) << shown["panelFields"].dump();
    EXPECT_FALSE(field(shown, "psborderOn")) << "the shading settings alone";
    click_centre(p, *shading);
    ASSERT_EQ(dialog_field(p.settled([](const Json& i) { return dialog_field(i, "p.shadingOn") == true; }),
                           "p.shadingOn"),
              true);
    const auto to_border = field(p.result("ui.inspect"), "localborder");
    ASSERT_TRUE(to_border);
    click_centre(p, *to_border);
    const Json switched = p.settled([](const Json& i) { return field(i, "psborderOn").has_value(); });
    EXPECT_EQ(dialog_field(switched, "section"), "border");
    EXPECT_EQ(dialog_field(switched, "p.shadingOn"), true) << "kept across the switch";
    const auto border = field(p.result("ui.inspect"), "psborderOn");
    ASSERT_TRUE(border);
    click_centre(p, *border);
    ASSERT_EQ(dialog_field(p.settled([](const Json& i) { return dialog_field(i, "p.borderOn") == true; }),
                           "p.borderOn"),
              true);
    (void)p.screenshot(fmt::format("local-border-{}.png", w));
    click_ok(p, dialog_rect(p));
    const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
    ASSERT_FALSE(dialog_open(closed)) << closed.value("dialog", Json()).dump();
    const Json after = para_of(p, story);
    EXPECT_EQ(after["borderOn"], true) << after.dump();
    EXPECT_EQ(after["shadingOn"], true);
    p.command("edit.undo");
    EXPECT_EQ(para_of(p, story), before) << "one undo takes both back";
  }
}

}  // namespace
}  // namespace vt::app_ui
