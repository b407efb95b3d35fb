// The program on Xvfb with text selected in a frame: at each window size of a table, the family
// field of the Properties panel's Character section clicked with xdotool opens the font menu, part of a family's name typed into
// its search highlights the first family that matches, a preview is painted on that row, and
// Return puts the family on the selected text, as the selection's attributes report.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The family the menu highlights, from its "font_highlight:" field, with the row's rectangle.
std::optional<std::pair<std::string, std::array<double, 4>>> highlighted(const Json& inspected) {
  for (const Json& f : inspected["panelFields"]) {
    const std::string id = f["id"];
    if (id.starts_with("font_highlight:"))
      return std::pair(id.substr(15), std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]});
  }
  return std::nullopt;
}

std::string selected_family(Program& p) {
  const Json a = p.command("type.selectionAttrs");
  return a.is_object() && a["chars"]["fontFamily"].is_string() ? a["chars"]["fontFamily"].get<std::string>() : "";
}

/// Pixels in the rectangle that differ from its first by more than a faint tint.
int inked(const images::codec::Image& shot, int x0, int y0, int w, int h) {
  if (x0 < 0 || y0 < 0 || x0 + w > int(shot.width) || y0 + h > int(shot.height)) return 0;
  const auto at = [&](int x, int y) { return (std::size_t(y) * shot.width + x) * 4; };
  const std::size_t first = at(x0, y0);
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int c = 0; c < 3; ++c)
        if (std::abs(int(shot.data[at(x, y) + c]) - int(shot.data[first + c])) > 60) {
          ++n;
          break;
        }
  return n;
}

TEST(FontMenuWindow, PartOfAFamilyTypedInTheSearchHighlightsItAndReturnAppliesIt) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  ASSERT_TRUE(text_frame(p, Json::array({40.0, 40.0, 300.0, 200.0})));
  p.command("tool.select", Json{{"tool", "type"}});
  p.command("text.insert", Json{{"text", "The quick brown fox"}});
  p.command("edit.selectAll");
  struct Step {
    int width, height;
    const char* typed;
    const char* family_prefix;
  };
  constexpr std::array<Step, 3> k_steps{{{1280, 800, "dej", "DejaVu"},
                                         {1440, 900, "dejavu serif", "DejaVu Serif"},
                                         {1600, 1000, "dejavu sans m", "DejaVu Sans Mono"}}};
  for (const Step& s : k_steps) {
    SCOPED_TRACE(fmt::format("{}×{} '{}'", s.width, s.height, s.typed));
    ASSERT_TRUE(p.resize(s.width, s.height));
    // The field where two inspections in a row find it: the panel lays itself out again after a
    // resize.
    std::optional<std::array<double, 4>> last;
    const Json shown = p.settled([&](const Json& i) {
      const std::optional<std::array<double, 4>> now = field(i, "font_family");
      return now && std::exchange(last, now) == now;
    });
    const std::optional<std::array<double, 4>> family_field = field(shown, "font_family");
    ASSERT_TRUE(family_field) << shown["panelFields"].dump();
    click_centre(p, *family_field);
    // The field is asked about only once the click's frames are drawn.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(field(p.settled([](const Json& i) { return field(i, "font_search").has_value(); }), "font_search"))
        << "the menu did not open";
    run_text(fmt::format("sleep 0.2; xdotool type --window {0} '{1}'; sleep 0.3", p.window, s.typed));
    const Json typed = p.settled([&](const Json& i) {
      const auto h = highlighted(i);
      return h && h->first.starts_with(s.family_prefix);
    });
    const auto h = highlighted(typed);
    ASSERT_TRUE(h) << typed["panelFields"].dump();
    EXPECT_TRUE(h->first.starts_with(s.family_prefix)) << h->first;
    // The row shows its label and, right of the middle, a rendered preview.
    p.settled([](const Json&) { return true; });
    const std::optional<images::codec::Image> shot = read_png(p.screenshot(fmt::format("menu-{}.png", s.width)));

    ASSERT_TRUE(shot);
    const auto [x, y, w, hh] = h->second;
    // The menu stays inside the window though the field stands near its right edge.
    EXPECT_GE(x, 0.0);
    EXPECT_LE(x + w, s.width);
    const int preview_x = int(x + std::max(0.42 * w, 190.0));
    EXPECT_GT(inked(*shot, preview_x, int(y + 2), int(x + w - 58) - preview_x, int(hh - 4)), 20) << "no preview";
    EXPECT_GT(inked(*shot, int(x + 40), int(y + 2), 100, int(hh - 4)), 20) << "no label";
    run_text(fmt::format("xdotool key --window {0} Return; sleep 0.3", p.window));
    std::string now;
    for (int i = 0; i < 100 && now != h->first; ++i) {
      now = selected_family(p);
      if (now != h->first) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(now, h->first) << p.result("ui.inspect")["status"].dump();
    EXPECT_FALSE(field(p.settled([](const Json& i) { return !field(i, "font_search"); }), "font_search"))
        << "the menu stayed open";
  }
}

}  // namespace
}  // namespace vt::app_ui
