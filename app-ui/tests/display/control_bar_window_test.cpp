// The program on Xvfb with the control bar on and the Type tool in a text frame: with one word
// selected, a size typed with xdotool into the bar's size field sizes that word and no other, as
// the selection query reports and the painter shows, at each window size of a table; the bar's
// fields stand in its 59-point band below the app bar. Bold picked with real clicks in the bar's
// font style box makes the selected word bold, and one undo takes it back.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The font style the selection shows, "" when mixed or missing.
std::string style_of(Program& p, std::uint64_t story, std::size_t from, std::size_t to) {
  p.command("text.select", Json{{"story", story}, {"anchor", from}, {"focus", to}});
  const Json a = p.command("type.selectionAttrs", Json{{"mixed", true}});
  if (!a.is_object() || !a["chars"]["fontStyle"].is_string() || a["charsMixed"] != Json::array()) return "";
  return a["chars"]["fontStyle"].get<std::string>();
}

double size_of(Program& p, std::uint64_t story, std::size_t from, std::size_t to) {
  p.command("text.select", Json{{"story", story}, {"anchor", from}, {"focus", to}});
  const Json a = p.command("type.selectionAttrs", Json{{"mixed", true}});
  if (!a.is_object() || !a["chars"]["size"].is_number() || a["charsMixed"] != Json::array()) return -1.0;
  return a["chars"]["size"].get<double>();
}

TEST(ControlBarWindow, ASizeTypedIntoTheBarSizesTheSelectedWord) {
  Program p(R"({"language": "", "controlBar": true})");
  const std::optional<std::uint64_t> typed = typed_story(p, {40.0, 40.0, 300.0, 200.0}, "The quick brown fox");
  ASSERT_TRUE(typed) << "no window, no frame or no caret";
  const std::uint64_t story = *typed;
  const double others = size_of(p, story, 0, 3);
  ASSERT_GT(others, 0.0);
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1000, 700}, {1600, 1000}}};
  double want = 16.0;
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    want += 2.0;
    // "quick".
    p.command("text.select", Json{{"story", story}, {"anchor", 4}, {"focus", 9}});
    const Json inspected = p.settled([](const Json& i) { return field(i, "bar:csize").has_value(); });
    const std::optional<std::array<double, 4>> size_field = field(inspected, "bar:csize");
    ASSERT_TRUE(size_field) << "the bar's size field is not in view";
    const auto [x, y, fw, fh] = *size_field;
    EXPECT_LE(x + fw, w);
    // The row's items align to its top, below the app bar.
    const std::optional<std::array<double, 4>> mode = field(inspected, "bar:Character Formatting Controls");
    ASSERT_TRUE(mode);
    EXPECT_EQ(y, (*mode)[1]);
    EXPECT_GT(y, 5.0);
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("before-{}.png", w)));
    ASSERT_TRUE(before);
    type_into(p, int(x + 30), int(y + fh / 2), fmt::format("{}", want));
    double now = -1.0;
    (void)eventually([&] {
      const Json a = p.command("type.selectionAttrs");
      now = a.is_object() && a["chars"]["size"].is_number() ? a["chars"]["size"].get<double>() : -1.0;
      return now == want;
    });
    EXPECT_EQ(now, want) << p.result("ui.inspect")["status"].dump();
    // The whole word took it and the words around it did not.
    EXPECT_EQ(size_of(p, story, 4, 9), want);
    EXPECT_EQ(size_of(p, story, 0, 3), others);
    EXPECT_EQ(size_of(p, story, 10, 15), others);
    const Json d = p.command("document.inspect");
    EXPECT_EQ(d["tool"], "type");
    EXPECT_EQ(d["dirty"], true);
    // The painter drew the change: the text on the canvas grows.
    p.command("text.select", Json{{"story", story}, {"anchor", 4}, {"focus", 9}});
    p.settled([](const Json& i) { return field(i, "bar:csize").has_value(); });
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("after-{}.png", w)));
    ASSERT_TRUE(after);
    EXPECT_FALSE(changed(*before, *after).empty());
  }
}

TEST(ControlBarWindow, BoldPickedInTheBarMakesTheSelectedWordBold) {
  Program p(R"({"language": "", "controlBar": true})");
  const std::optional<std::uint64_t> typed = typed_story(p, {40.0, 40.0, 300.0, 200.0}, "The quick brown fox");
  ASSERT_TRUE(typed) << "no window, no frame or no caret";
  const std::uint64_t story = *typed;
  const std::string plain = style_of(p, story, 0, 3);
  ASSERT_FALSE(plain.empty());
  ASSERT_NE(plain, "Bold");
  // "quick", then the bar's font style box opened and Bold clicked in its list, both with xdotool.
  p.command("text.select", Json{{"story", story}, {"anchor", 4}, {"focus", 9}});
  const Json bar = p.settled([](const Json& i) { return field(i, "bar:Font Style").has_value(); });
  const std::optional<std::array<double, 4>> box = field(bar, "bar:Font Style");
  ASSERT_TRUE(box) << "the bar's font style box is not in view";
  click_centre(p, *box);
  const Json open = p.settled([](const Json& i) { return field(i, "font_style:Bold").has_value(); });
  const std::optional<std::array<double, 4>> bold = field(open, "font_style:Bold");
  ASSERT_TRUE(bold) << "no Bold in the list: " << open["panelFields"].dump();
  click_centre(p, *bold);
  std::string now;
  (void)eventually([&] { return (now = style_of(p, story, 4, 9)) == "Bold"; });
  EXPECT_EQ(now, "Bold") << p.result("ui.inspect")["status"].dump();
  EXPECT_EQ(style_of(p, story, 0, 3), plain) << "the words around keep their style";
  EXPECT_EQ(style_of(p, story, 10, 15), plain);
  p.command("edit.undo");
  EXPECT_EQ(style_of(p, story, 4, 9), plain) << "one undo takes the click back";
}

}  // namespace
}  // namespace vt::app_ui
