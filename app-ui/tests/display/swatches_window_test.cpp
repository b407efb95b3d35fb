// The program on Xvfb with the Swatches panel open: at every window size of a table, the panel
// lists the document's swatches with the colour group as a folder above its members, each row's
// chip painted in its colour, and a click with xdotool on a swatch's row gives the selected frame
// that fill. The rows are clicked where the list order puts them, so a list drawn in another order
// hits another swatch and fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

std::optional<std::array<double, 4>> shown_field(const Json& inspected, std::string_view id) {
  for (const Json& f : inspected["panelFields"])
    if (f["id"] == id) return std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
  return std::nullopt;
}

struct Rgb {
  int r, g, b;
};

struct Step {
  int w, h;
  const char* swatch;
  Rgb chip;
};

/// One program at the step's size: the swatch's row found where the list order puts it, its chip
/// checked in a screenshot, then clicked.
void run_step(const Step& s) {
  Program p(R"({"language": ""})");
  // Two colours in a group named after neither and one outside it.
  ASSERT_TRUE(special_swatches_only(p, s.w, s.h)) << "no window, connection or new document";
  for (const auto& [name, hex] : {std::pair{"Sea", "#2050e0"}, std::pair{"Moss", "#30a040"}, std::pair{"Sun", "#f0c020"}})
    ASSERT_TRUE(p.command("swatch.create", Json{{"name", name}, {"color", hex}}).is_object()) << name;
  ASSERT_TRUE(p.command("swatch.newColorGroup", Json{{"name", "Coast"}, {"swatches", {"Sea", "Moss"}}}).is_object());
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", Json::array({100.0, 100.0, 300.0, 300.0})}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  // The order the list shows: swatches in no group, then the folder, then its members.
  std::vector<std::string> order;
  const Json inspected = p.command("document.inspect");
  for (const Json& n : inspected["swatches"])
    if (n != "Sea" && n != "Moss") order.push_back(n.get<std::string>());
  for (const char* n : {"/Coast", "Sea", "Moss"}) order.emplace_back(n);
  const std::size_t row = std::size_t(std::ranges::find(order, s.swatch) - order.begin());

  p.command("window.panel", Json{{"panel", "swatches"}});
  const Json shown = p.settled([](const Json& i) { return shown_field(i, "swatchList").has_value(); });
  const std::optional<std::array<double, 4>> list = shown_field(shown, "swatchList");
  ASSERT_TRUE(list) << shown.dump();
  EXPECT_LE((*list)[0] + (*list)[2], s.w);
  const double y = (*list)[1] + 22.0 * double(row) + 11.0;
  ASSERT_LT(y, (*list)[1] + (*list)[3]) << "the row is inside the list";
  // The chip of the row, 4 to 20 from its left edge (past the indent inside a group), shows the
  // swatch's colour.
  const std::optional<images::codec::Image> shot = read_png(p.screenshot(fmt::format("swatches-{}.png", s.w)));
  ASSERT_TRUE(shot);
  const int cx = int((*list)[0]) + 12 + (s.swatch == std::string_view("Sun") ? 0 : 16), cy = int(y);
  ASSERT_TRUE(cx >= 0 && cy >= 0 && std::uint32_t(cx) < shot->width && std::uint32_t(cy) < shot->height);
  const std::size_t at = (std::size_t(cy) * shot->width + std::size_t(cx)) * 4;
  EXPECT_NEAR(shot->data[at], s.chip.r, 3);
  EXPECT_NEAR(shot->data[at + 1], s.chip.g, 3);
  EXPECT_NEAR(shot->data[at + 2], s.chip.b, 3);
  // A click on the name part of the row.
  click_at(p, int((*list)[0]) + 60, int(y));
  std::string fill;
  (void)eventually([&] { return (fill = fill_of(p, id)) != "[None]"; });
  EXPECT_EQ(fill, s.swatch) << p.result("ui.inspect")["status"].dump();
}

TEST(SwatchesWindow, ARowClickedWhereTheListOrderPutsItFillsTheSelectedFrame) {
  const Step steps[] = {{1280, 800, "Moss", {0x30, 0xa0, 0x40}},
                        {1440, 900, "Sea", {0x20, 0x50, 0xe0}},
                        {1600, 1000, "Sun", {0xf0, 0xc0, 0x20}}};
  for (const Step& s : steps) {
    SCOPED_TRACE(fmt::format("{}×{} {}", s.w, s.h, s.swatch));
    run_step(s);
  }
}

}  // namespace
}  // namespace vt::app_ui
