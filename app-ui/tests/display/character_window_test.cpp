// The program on Xvfb with text selected in a frame: at each window size of a table, 18 typed with
// xdotool into the Character panel's size field sets the selection's size, which the query of the
// selection's attributes reports and the painter shows; in Arabic the panel's columns are mirrored,
// the captions standing right of their fields.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// Whether the pixels of the rectangle hold a mark: some differ from its first by more than a faint
/// tint.
bool inked(const images::codec::Image& shot, int x0, int y0, int w, int h) {
  if (x0 < 0 || y0 < 0 || x0 + w > int(shot.width) || y0 + h > int(shot.height)) return false;
  const auto at = [&](int x, int y) { return (std::size_t(y) * shot.width + x) * 4; };
  const std::size_t first = at(x0, y0);
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(shot.data[at(x, y) + c]) - int(shot.data[first + c])) > 60) return true;
  return false;
}

/// A text frame holding a line of text, all of it selected, and the Character panel open.
void select_text(Program& p) {
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({40.0, 40.0, 300.0, 200.0})},
                                                   {"content", "text"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  p.command("text.insert", Json{{"text", "The quick brown fox"}});
  p.command("edit.selectAll");
  p.command("window.panel", Json{{"panel", "character"}});
}

/// The panel's state once its size field is in view, the panel scrolled with the wheel as far as
/// needed (the flyout may be shorter than the panel's body).
Json scrolled_to_size(Program& p) {
  Json shown;
  for (int turn = 0; turn < 12; ++turn) {
    shown = p.settled([](const Json& i) { return i.contains("panelFields"); });
    if (field(shown, "pcs")) return shown;
    const Json docking = p.result("ui.docking");
    for (const Json& r : docking["hitRects"])
      if (r["hit"] == Json{{"Tab", "character"}})
        paced(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool click 5", p.window,
                             int(r["rect"][0].get<double>() + 100), int(r["rect"][1].get<double>() + 70)));
  }
  return shown;
}

double selected_size(Program& p) {
  const Json a = p.command("type.selectionAttrs");
  return a.is_object() && a["chars"]["size"].is_number() ? a["chars"]["size"].get<double>() : -1.0;
}

TEST(CharacterWindow, EighteenTypedIntoTheSizeFieldSizesTheSelectedText) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  select_text(p);
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1440, 900}, {1600, 1000}}};
  double want = 16.0;
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    want += 2.0;
    // "window.panel" closes an open flyout: open it only when the resize closed it.
    if (p.result("ui.docking")["flyout"] != "character") p.command("window.panel", Json{{"panel", "character"}});
    ASSERT_TRUE(field(scrolled_to_size(p), "pcs")) << "the size field is not in view";
    const std::optional<std::array<double, 4>> size_field = stable_field(p, "pcs", w, h);
    ASSERT_TRUE(size_field) << "the size field is not in view";
    const auto [x, y, fw, fh] = *size_field;
    EXPECT_LE(x + fw, w);
    EXPECT_LE(y + fh, h);
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("before-{}.png", w)));
    ASSERT_TRUE(before);
    type_into(p, int(x + 30), int(y + fh / 2), fmt::format("{}", want));
    double now = -1.0;
    (void)eventually([&] { return (now = selected_size(p)) == want; });
    EXPECT_EQ(now, want) << p.result("ui.inspect")["status"].dump();
    // The painter shows the new value in the field (and the text on the canvas grows).
    p.settled([](const Json& i) { return field(i, "pcs").has_value(); });
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("after-{}.png", w)));
    ASSERT_TRUE(after);
    EXPECT_TRUE(inked(*after, int(x + 20), int(y + 3), int(fw - 40), int(fh - 6))) << "the field shows a number";
    const Box diff = changed(*before, *after);
    ASSERT_FALSE(diff.empty());
  }
}

TEST(CharacterWindow, InArabicTheCaptionColumnStandsRightOfTheFields) {
  std::array<std::optional<std::array<double, 4>>, 2> size_field, leading_field;
  std::array<bool, 2> caption_right{}, caption_left{};
  for (const int arabic : {0, 1}) {
    SCOPED_TRACE(arabic ? "ar" : "en");
    Program p(arabic ? R"({"language": "ar"})" : R"({"language": ""})");
    ASSERT_TRUE(p.client) << "no control connection";
    ASSERT_TRUE(p.resize(1280, 800));
    select_text(p);
    const Json shown = scrolled_to_size(p);
    size_field[arabic] = field(shown, "pcs");
    leading_field[arabic] = field(shown, "pcl");
    ASSERT_TRUE(size_field[arabic] && leading_field[arabic]) << shown.dump();
    const std::optional<images::codec::Image> shot = read_png(p.screenshot(fmt::format("panel-{}.png", arabic)));
    ASSERT_TRUE(shot);
    const auto [x, y, fw, fh] = *size_field[arabic];
    // The caption's cell lies beside the field: within 50 points of its right edge or its left one.
    caption_right[arabic] = inked(*shot, int(x + fw + 4), int(y + 3), 46, int(fh - 6));
    caption_left[arabic] = inked(*shot, int(x - 50), int(y + 3), 46, int(fh - 6));
  }
  // English: Size in the left column, its caption left of it; Arabic: the columns and captions
  // mirrored.
  EXPECT_LT((*size_field[0])[0], (*leading_field[0])[0]);
  EXPECT_GT((*size_field[1])[0], (*leading_field[1])[0]);
  EXPECT_TRUE(caption_left[0]);
  EXPECT_TRUE(caption_right[1]);
}

}  // namespace
}  // namespace vt::app_ui
