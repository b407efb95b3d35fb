// The program on Xvfb over a table of window sizes: with the caret in a long text frame, the task
// bar's Text Frame Options button clicked with xdotool opens the dialog; 2 typed into its Number
// field and OK clicked set two columns, which the page's render shows (the gutter clear of ink,
// text on both sides of it); undo puts one column back. Cell Options opened on a table: a click on
// the proxy's top line takes that edge out, and OK sends the weight to the other edges only.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

constexpr std::array<double, 4> k_frame{60.0, 60.0, 360.0, 400.0};
constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 820}, {1040, 720}}};

/// Dark pixels of the page render in the page's x range [x0, x1) over the frame's height.
int ink(const images::codec::Image& page, double x0, double x1) {
  int dark = 0;
  for (int y = int(k_frame[1]); y < int(k_frame[3]) && y < int(page.height); ++y)
    for (int x = int(x0); x < int(x1) && x < int(page.width); ++x) {
      const std::size_t at = (std::size_t(y) * page.width + std::size_t(x)) * 4;
      if (int(page.data[at]) + page.data[at + 1] + page.data[at + 2] < 3 * 128) ++dark;
    }
  return dark;
}

/// The first page drawn by the renderer at one pixel a point.
std::optional<images::codec::Image> page_render(Program& p, const std::string& name) {
  const std::filesystem::path path = p.tmp.path() / name;
  p.result("ui.render", Json{{"page", 0}, {"scale", 1.0}, {"path", path.string()}});
  return read_png(path);
}

/// The column count of the frame holding `story`; 0 when none does.
std::uint64_t columns_of(Program& p, std::uint64_t story) {
  const Json inspected = p.command("document.inspect");
  for (const Json& item : inspected["spreads"][0]["items"])
    if (item.value("story", std::uint64_t{0}) == story) return item.value("columns", std::uint64_t{0});
  return 0;
}

TEST(TextFrameOptionsWindow, TwoColumnsTypedInTheDialogShowOnThePage) {
  Program p(R"({"language": ""})");
  // A blank page, so that whatever is dark on it is the text.
  ASSERT_TRUE(started(p));
  p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}});
  std::string text;
  for (int i = 0; i < 60; ++i) text += "Columns of text flow from the first into the second. ";
  const std::optional<std::uint64_t> story = typed_story(p, k_frame, text);
  ASSERT_TRUE(story) << "no window, no frame or no caret";
  // The gutter of two columns: (300 − 12) / 2 = 144 points each, from 204 to 216.
  const double gutter_x0 = k_frame[0] + 144.0 + 2.0, gutter_x1 = k_frame[0] + 156.0 - 2.0;
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("text.select", Json{{"story", *story}, {"anchor", 0}, {"focus", 7}});
    const auto one = page_render(p, fmt::format("one-{}.png", w));
    ASSERT_TRUE(one);
    EXPECT_GT(ink(*one, gutter_x0, gutter_x1), 0) << "one column runs across the gutter";
    const Json bar = p.settled([](const Json& i) { return field(i, "tb_frame_options").has_value(); });
    const std::optional<std::array<double, 4>> button = field(bar, "tb_frame_options");
    ASSERT_TRUE(button) << "the task bar shows its text controls";
    click_centre(p, *button);
    const Json opened = p.settled([](const Json& i) { return field(i, "tfo:columns").has_value(); });
    ASSERT_EQ(opened["dialog"]["id"], "textFrameOptions") << "the button opens the dialog";
    const Json r = dialog_rect(p);
    ASSERT_TRUE(r.is_array());
    EXPECT_LE(double(r[0]) + double(r[2]), w);
    EXPECT_LE(double(r[1]) + double(r[3]), h);
    // The window settles after it first shows: the field is looked up where it stands now.
    const auto columns = field(p.result("ui.inspect"), "tfo:columns");
    ASSERT_TRUE(columns);
    // Typed without Return, which would confirm at once: OK is clicked below.
    click_at(p, int((*columns)[0] + 20), int((*columns)[1] + (*columns)[3] / 2));
    paced(p, fmt::format("xdotool key --window {0} ctrl+a; xdotool type --window {0} '2'", p.window));
    const auto typed_two = [](const Json& i) {
      return i["dialog"].is_object() && i["dialog"]["fields"].value("columns", Json()) == "2";
    };
    EXPECT_TRUE(typed_two(p.settled(typed_two))) << "2 typed into the Number field";
    click_ok(p, r);
    ASSERT_TRUE(p.settled([](const Json& i) { return i["dialog"].is_null(); })["dialog"].is_null())
        << p.result("ui.inspect")["status"].dump();
    EXPECT_EQ(columns_of(p, *story), 2u);
    const auto two = page_render(p, fmt::format("two-{}.png", w));
    ASSERT_TRUE(two);
    EXPECT_EQ(ink(*two, gutter_x0, gutter_x1), 0) << "the gutter is clear";
    EXPECT_GT(ink(*two, k_frame[0] + 156.0, k_frame[2]), 0) << "the second column holds text";
    p.command("edit.undo");
    EXPECT_EQ(columns_of(p, *story), 1u) << "one undo step";
  }
}

TEST(CellOptionsWindow, TheEdgeProxyClickedInTheWindowChoosesWhereTheWeightGoes) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  p.command("file.new", Json{{"preset", "Letter"}, {"units", "points"}});
  ASSERT_TRUE(typed_story(p, k_frame, "Cells"));
  p.command("table.insert", Json{{"rows", 3}, {"cols", 3}});
  p.command("table.select", Json{{"what", "table"}});
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("app.cellOptionsDialog");
    const Json r = dialog_rect(p);
    ASSERT_TRUE(r.is_array());
    EXPECT_LE(double(r[0]) + double(r[2]), w);
    EXPECT_LE(double(r[1]) + double(r[3]), h);
    const auto proxy = field(p.result("ui.inspect"), "cell_options:edges");
    ASSERT_TRUE(proxy) << "the body drawn is the panels' own";
    // The top line of the proxy: 8 points into its area, 20 along.
    click_at(p, int((*proxy)[0] + 20), int((*proxy)[1] + 8));
    const Json bottom_on = Json::array({"bottom", "left", "right", "innerHorizontal", "innerVertical"});
    const auto chosen = [&](const Json& i) { return i["dialog"].is_object() && i["dialog"]["fields"].value("edges", Json()) == bottom_on; };
    EXPECT_TRUE(chosen(p.settled(chosen))) << "the top edge taken out";
    const double weight = w == 1280 ? 4.0 : 3.0;
    p.result("ui.dialog.set", Json{{"field", "weight"}, {"value", weight}});
    click_ok(p, r);
    ASSERT_TRUE(p.settled([](const Json& i) { return i["dialog"].is_null(); })["dialog"].is_null())
        << p.result("ui.inspect")["status"].dump();
    EXPECT_EQ(p.command("table.getCellStroke", Json{{"edges", bottom_on}})["weight"], weight);
    EXPECT_NE(p.command("table.getCellStroke", Json{{"edges", {"top"}}})["weight"], weight);
  }
}

}  // namespace
}  // namespace vt::app_ui
