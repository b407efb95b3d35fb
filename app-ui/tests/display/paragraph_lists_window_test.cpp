// The program on Xvfb at each window size of a table: a paragraph style's options show the Drop
// Caps and Nested Styles, GREP Style and Bullets and Numbering sections, a bulleted list's rows
// among them (screenshots for review);
// in GREP Style a new row's pattern retyped with xdotool as an unbalanced one turns the field's
// text red on screen, retyped as a good one takes the red away, and OK gives the style the row.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Pixels of `r` ([x, y, w, h]) in the error red of a bad pattern (240, 90, 90), anti-aliasing
/// allowed for.
int red_pixels(const images::codec::Image& shot, const std::array<double, 4>& r) {
  int n = 0;
  for (int y = std::max(0, int(r[1])); y < std::min(int(shot.height), int(r[1] + r[3])); ++y)
    for (int x = std::max(0, int(r[0])); x < std::min(int(shot.width), int(r[0] + r[2])); ++x) {
      const std::uint8_t* px = &shot.data[(std::size_t(y) * shot.width + std::size_t(x)) * 4];
      if (px[0] > 170 && px[0] - px[1] > 70 && px[0] - px[2] > 70) ++n;
    }
  return n;
}

/// Replaces the text of the field at `r` with `text` typed with xdotool, leaving the focus in it.
void retype(Program& p, const std::array<double, 4>& r, const std::string& text) {
  click_at(p, int(r[0] + r[2] - 8), int(r[1] + r[3] / 2));
  paced(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '{1}'", p.window, text));
}

Json pattern_of(const Json& inspected) {
  const Json rows = dialog_field(inspected, "p.grepStyles");
  return rows.is_array() && !rows.empty() && rows[0].is_object() ? rows[0].value("pattern", Json()) : Json();
}

void run_size(int w, int h) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(letter_in_points(p, w, h));
  p.command("style.character.create", Json{{"name", "Digits"}, {"chars", {{"size", 30.0}}}});
  p.command("style.paragraph.create", Json{{"name", "Priced"}});
  p.result("ui.dialog.open",
           Json{{"id", "paragraphStyleOptions"}, {"fields", {{"name", "Priced"}, {"section", "nested"}}}});

  const std::array<std::pair<const char*, const char*>, 3> k_sections{
      {{"nested", "psdropCapLines"}, {"bullets", "psbulletChar"}, {"grep", "gsNew"}}};
  // A bulleted list shows the bullet's rows.
  p.result("ui.dialog.set", Json{{"field", "p.listType"}, {"value", "bullets"}});
  for (const auto& [section, shown] : k_sections) {
    p.result("ui.dialog.set", Json{{"field", "section"}, {"value", section}});
    const std::string id = shown;
    const Json drawn = p.settled([&](const Json& i) { return field(i, id).has_value(); });
    ASSERT_TRUE(field(drawn, id)) << section << " was not drawn: " << drawn["panelFields"].dump();
    (void)dialog_rect(p);
    EXPECT_TRUE(read_png(p.screenshot(fmt::format("paragraph-{}-{}.png", section, w)))) << section;
  }

  click_centre(p, *field(p.result("ui.inspect"), "gsNew"));
  const Json added = p.settled([](const Json& i) { return field(i, "gsPattern0").has_value(); });
  ASSERT_EQ(pattern_of(added), "\\d+") << added.value("dialog", Json()).dump();
  ASSERT_EQ(dialog_field(added, "p.grepStyles")[0]["style"], "Digits");
  const auto pattern = field(added, "gsPattern0");
  ASSERT_TRUE(pattern);

  retype(p, *pattern, "(\\d+");
  const Json bad = p.settled([](const Json& i) { return pattern_of(i) == "(\\d+"; });
  ASSERT_EQ(pattern_of(bad), "(\\d+") << bad.value("dialog", Json()).dump();
  const auto red_shot = read_png(p.screenshot(fmt::format("paragraph-grep-bad-{}.png", w)));
  ASSERT_TRUE(red_shot);
  const auto at = field(p.result("ui.inspect"), "gsPattern0");
  ASSERT_TRUE(at);
  EXPECT_GT(red_pixels(*red_shot, *at), 10) << "the bad pattern is not drawn red";
  // The compiler's message stands under the row, in the same red.
  const std::array<double, 4> under{(*at)[0] - 250.0, (*at)[1] + (*at)[3], 500.0, 20.0};
  EXPECT_GT(red_pixels(*red_shot, under), 20) << "no red message under the row";

  retype(p, *at, "\\d+");
  const Json good = p.settled([](const Json& i) { return pattern_of(i) == "\\d+"; });
  ASSERT_EQ(pattern_of(good), "\\d+");
  const auto plain_shot = read_png(p.screenshot(fmt::format("paragraph-grep-good-{}.png", w)));
  ASSERT_TRUE(plain_shot);
  EXPECT_EQ(red_pixels(*plain_shot, *at), 0) << "a good pattern is drawn in the text colour";
  EXPECT_EQ(red_pixels(*plain_shot, under), 0) << "the message went with the error";

  click_ok(p, dialog_rect(p));
  const Json closed = p.settled([](const Json& i) { return !dialog_open(i); });
  ASSERT_FALSE(dialog_open(closed)) << closed.value("dialog", Json()).dump() << closed.value("status", Json()).dump();
  EXPECT_NE(p.command("style.list").dump().find("\"Priced\""), std::string::npos);
  const Json frame = p.command(
      "frame.create", Json{{"spread", 0}, {"rect", {100, 100, 400, 200}}, {"content", "text"}, {"text", "Price 42 EUR"}});
  ASSERT_TRUE(frame.is_object());
  p.command("text.placeCaret", Json{{"frame", frame["id"]}, {"point", {110, 110}}});
  p.command("style.paragraph.apply", Json{{"name", "Priced"}});
  const Json attrs = p.command("type.selectionAttrs");
  EXPECT_EQ(attrs["para"]["grepStyles"], Json::array({{{"style", "Digits"}, {"pattern", "\\d+"}}})) << attrs.dump();
}

constexpr std::array<std::pair<int, int>, 2> k_sizes{{{1280, 800}, {1600, 1000}}};

TEST(ParagraphListsWindow, ABadGrepPatternTypedShowsRedAndAGoodOneConfirmedChangesTheStyle) {
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}x{}", w, h));
    run_size(w, h);
  }
}

}  // namespace
}  // namespace vt::app_ui
