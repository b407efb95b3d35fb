// The program on Xvfb at each window size of a table, one light and one dark theme: a paragraph
// style's options opened on Paragraph Rules, Rule On clicked and a weight typed with xdotool, then
// a stop added by a click on the Tabs section's ruler, OK: a paragraph in the style carries the
// rule and the stop. Each of these sections is screenshotted for review (kept beside the test run
// under review/, never compared).

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <tuple>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

void run_size(int w, int h, const std::string& brightness) {
  Program p(fmt::format(R"({{"language": "", "brightness": "{}"}})", brightness));
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  ASSERT_TRUE(p.resize(w, h));
  ASSERT_TRUE(p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}}).is_object());
  const Json frame = p.command(
      "frame.create", Json{{"spread", 0}, {"rect", {72, 72, 540, 300}}, {"content", "text"}, {"text", "Ruled words"}});
  ASSERT_TRUE(frame.is_object());
  p.command("style.paragraph.create", Json{{"name", "Ruled"}});
  p.command("selection.set", Json{{"ids", Json::array()}});
  (void)p.settled([](const Json& i) { return i["canvasRect"].is_array(); });

  p.result("ui.dialog.open", Json{{"id", "paragraphStyleOptions"}, {"fields", {{"name", "Ruled"}, {"section", "rules"}}}});
  (void)p.settled([](const Json& i) { return field(i, "rule_on").has_value(); });
  ASSERT_TRUE(dialog_rect(p).is_array()) << "no dialog window";
  // Placed once the window has settled.
  const Json rules = p.result("ui.inspect");
  const auto on = field(rules, "rule_on");
  ASSERT_TRUE(on) << rules["panelFields"].dump();
  click_centre(p, *on);
  const Json ticked = p.settled([](const Json& i) { return dialog_field(i, "p.ruleAbove.on") == true; });
  ASSERT_EQ(dialog_field(ticked, "p.ruleAbove.on"), true) << "Rule On did not take the click";
  const auto weight = field(ticked, "p.ruleAbove.weight");
  ASSERT_TRUE(weight) << ticked["panelFields"].dump();
  // Left of the spinner, where the text is.
  click_at(p, int((*weight)[0] + 24), int((*weight)[1] + (*weight)[3] / 2));
  paced(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '4'; "
                       "xdotool key --window {0} Tab",
                       p.window));
  const Json typed = p.settled([](const Json& i) { return dialog_field(i, "p.ruleAbove.weight") == 4.0; });
  ASSERT_EQ(dialog_field(typed, "p.ruleAbove.weight"), 4.0) << typed.value("dialog", Json()).dump();

  p.result("ui.dialog.set", Json{{"field", "section"}, {"value", "tabs"}});
  const Json tabs = p.settled([](const Json& i) { return field(i, "pstabs:ruler").has_value(); });
  const auto ruler = field(tabs, "pstabs:ruler");
  ASSERT_TRUE(ruler) << tabs["panelFields"].dump();
  // The strip along the ruler's top, a third of the way along.
  click_at(p, int((*ruler)[0] + (*ruler)[2] / 3), int((*ruler)[1] + 7));
  const Json added = p.settled([](const Json& i) {
    const Json t = dialog_field(i, "p.tabs");
    return t.is_array() && t.size() == 1;
  });
  const Json stops = dialog_field(added, "p.tabs");
  ASSERT_TRUE(stops.is_array() && stops.size() == 1) << added.value("dialog", Json()).dump();
  EXPECT_EQ(dialog_field(added, "tabsSelected"), 0);

  const std::filesystem::path review = std::filesystem::current_path() / "review";
  std::filesystem::create_directories(review);
  for (const char* section : {"tabs", "rules", "border", "shading", "keep", "span", "underline", "strikethrough"}) {
    p.result("ui.dialog.set", Json{{"field", "section"}, {"value", section}});
    (void)p.settled([&](const Json& i) { return dialog_field(i, "section") == section; });
    (void)dialog_rect(p);
    const std::filesystem::path shot = p.screenshot(fmt::format("para-{}-{}-{}.png", section, brightness, w));
    ASSERT_TRUE(read_png(shot)) << section;
    std::filesystem::copy_file(shot, review / shot.filename(), std::filesystem::copy_options::overwrite_existing);
  }

  click_ok(p, dialog_rect(p));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << closed.value("dialog", Json()).dump() << closed.value("status", Json()).dump();
  const Json style_tabs = p.command("type.tabs.get", Json{{"style", "Ruled"}});
  ASSERT_EQ(style_tabs["tabs"].size(), 1u) << style_tabs.dump();
  p.command("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {80, 80}}});
  p.command("style.paragraph.apply", Json{{"name", "Ruled"}});
  const Json at = p.command("type.selectionAttrs");
  EXPECT_EQ(at["para"]["ruleAbove"]["on"], true) << at.dump();
  EXPECT_EQ(at["para"]["ruleAbove"]["weight"], 4.0);
  ASSERT_EQ(at["para"]["tabs"].size(), 1u) << at["para"].dump();
  EXPECT_EQ(at["para"]["tabs"][0]["position"], stops[0]["position"]);
}

constexpr std::array<std::tuple<int, int, const char*>, 2> k_sizes{{{1280, 800, "Light"}, {1600, 1000, "Dark"}}};

TEST(ParaSectionsWindow, RulesAndTabsEditedInTheStyleDialogReachItsParagraphsOnOK) {
  for (const auto& [w, h, brightness] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{} {}", w, h, brightness));
    run_size(w, h, brightness);
  }
}

}  // namespace
}  // namespace vt::app_ui
