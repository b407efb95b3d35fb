// The program on Xvfb with a caret in a text frame: at each window size of a table, a click with
// xdotool on "Align center" in the Paragraph panel centres the paragraph, which the query of the
// selection's attributes reports, and the line moves on the canvas.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::string alignment(Program& p) {
  const Json a = p.command("type.selectionAttrs");
  return a.is_object() && a["para"]["align"].is_string() ? a["para"]["align"].get<std::string>() : std::string();
}

/// The box of the pixels that differ between the shots inside `r` ([x, y, w, h]).
Box changed_within(const images::codec::Image& a, const images::codec::Image& b, const Json& r) {
  Box inside;
  const Box all = changed(a, b);
  if (all.empty() || !r.is_array() || r.size() != 4) return inside;
  const int x0 = int(r[0].get<double>()), y0 = int(r[1].get<double>());
  const int x1 = x0 + int(r[2].get<double>()), y1 = y0 + int(r[3].get<double>());
  for (int y = std::max(all.y0, y0); y <= std::min(all.y1, y1 - 1); ++y)
    for (int x = std::max(all.x0, x0); x <= std::min(all.x1, x1 - 1); ++x) {
      const std::size_t at = (std::size_t(y) * a.width + x) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.data[at + c]) - int(b.data[at + c])));
      if (d <= 6) continue;
      inside.x0 = std::min(inside.x0, x);
      inside.y0 = std::min(inside.y0, y);
      inside.x1 = std::max(inside.x1, x);
      inside.y1 = std::max(inside.y1, y);
    }
  return inside;
}

TEST(ParagraphWindow, AlignCenterClickedInThePanelCentresTheLineOnTheCanvas) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  ASSERT_TRUE(typed_story(p, {40.0, 40.0, 400.0, 160.0}, "Centre me"));
  constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 800}, {1600, 1000}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("type.para", Json{{"attrs", {{"align", "left"}}}});
    ASSERT_EQ(alignment(p), "left");
    // "window.panel" closes an open flyout: open it only when it is not shown.
    if (p.result("ui.docking")["flyout"] != "paragraph") p.command("window.panel", Json{{"panel", "paragraph"}});
    const Json shown = p.settled([](const Json& i) { return field(i, "ppalign1").has_value(); });
    const std::optional<std::array<double, 4>> button = field(shown, "ppalign1");
    ASSERT_TRUE(button) << "the Align center button is not in view";
    const auto [x, y, bw, bh] = *button;
    EXPECT_LE(x + bw, w);
    EXPECT_LE(y + bh, h);
    const std::optional<images::codec::Image> before = read_png(p.screenshot(fmt::format("before-{}.png", w)));
    ASSERT_TRUE(before);
    click_centre(p, *button);
    std::string now;
    (void)eventually([&] { return (now = alignment(p)) == "center"; });
    EXPECT_EQ(now, "center") << p.result("ui.inspect")["status"].dump();
    const Json after_state = p.settled([](const Json& i) { return field(i, "ppalign1").has_value(); });
    const std::optional<images::codec::Image> after = read_png(p.screenshot(fmt::format("after-{}.png", w)));
    ASSERT_TRUE(after);
    // The line moved on the canvas: in the canvas's left half, where the frame lies and no panel
    // reaches, a change wider than a caret.
    Json left = after_state["canvasRect"];
    ASSERT_TRUE(left.is_array() && left.size() == 4) << after_state.dump();
    left[2] = left[2].get<double>() / 2.0;
    ASSERT_LT(left[0].get<double>() + left[2].get<double>(), x);
    const Box moved = changed_within(*before, *after, left);
    ASSERT_FALSE(moved.empty()) << left.dump();
    EXPECT_GT(moved.width(), 20);
  }
}

}  // namespace
}  // namespace vt::app_ui
