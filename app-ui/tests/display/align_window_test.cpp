// The program on Xvfb at every window size of a table: three frames selected, the Properties
// panel's "Align right edges" and the docked Align panel's "Align left edges", each clicked with
// xdotool, line the frames' edges up in "document.inspect", the buttons painted where the panel
// lists them; two frames selected, the docked Pathfinder panel's "Add" unites them into one, and
// the flex-layout section's "Create" check box puts two others into a container.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

using Bounds = std::array<double, 4>;

std::optional<Bounds> bounds_of(Program& p, std::uint64_t id) {
  const Json d = p.command("document.inspect");
  for (const Json& spread : d["spreads"])
    for (const Json& item : spread["items"])
      if (item["id"] == id) return Bounds{item["bounds"][0], item["bounds"][1], item["bounds"][2], item["bounds"][3]};
  return std::nullopt;
}

/// Whether member `edge` of every frame's bounds comes to be the same, polling.
bool edges_equal(Program& p, const std::vector<std::uint64_t>& ids, std::size_t edge) {
  return eventually([&] {
    std::vector<double> seen;
    for (const std::uint64_t id : ids)
      if (const auto b = bounds_of(p, id)) seen.push_back((*b)[edge]);
    return seen.size() == ids.size() && std::ranges::all_of(seen, [&](double v) { return std::abs(v - seen[0]) < 1e-6; });
  });
}

/// The panel field `id` once it is listed inside the window at the same place in two inspections a
/// tenth of a second apart (a panel just shown lays out over a few frames), showing the panel first.
std::optional<std::array<double, 4>> shown(Program& p, std::string_view panel, std::string_view id, int w, int h) {
  const auto inside = [&](const std::optional<std::array<double, 4>>& r) {
    return r && (*r)[0] >= 0 && (*r)[1] >= 0 && (*r)[0] + (*r)[2] <= w && (*r)[1] + (*r)[3] <= h;
  };
  std::optional<std::array<double, 4>> last;
  for (int i = 0; i < 100; ++i) {
    if (i == 20 && !inside(last)) p.command("window.panel", Json{{"panel", panel}});
    // The first place the id is listed inside the window: the Properties panel lists the Boolean
    // operations too, and a flyout may reach past the window's bottom.
    std::optional<std::array<double, 4>> now;
    const Json inspected = p.result("ui.inspect");
    for (const Json& f : inspected["panelFields"]) {
      if (f["id"] != id) continue;
      now = std::array<double, 4>{f["rect"][0], f["rect"][1], f["rect"][2], f["rect"][3]};
      if (inside(now)) break;
    }
    if (inside(now) && now == last) return now;
    // Listed below the window's bottom: the panel's body scrolls, so the wheel brings it up.
    if (now && !inside(now) && (*now)[1] + (*now)[3] > h && i % 10 == 5)
      paced(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool click --repeat 4 5", p.window,
                           int((*now)[0] + 10), h - 60));
    last = now;
    p.frames();
  }
  ADD_FAILURE() << id << " last listed at "
                << (last ? fmt::format("{} {} {} {}", (*last)[0], (*last)[1], (*last)[2], (*last)[3]) : "nowhere")
                << "; docking " << p.result("ui.docking").dump().substr(0, 1500);
  return std::nullopt;
}

/// Whether the screenshot shows more than one colour inside the rectangle: the icon is painted.
bool painted(Program& p, const std::array<double, 4>& r, const std::string& name) {
  const std::optional<images::codec::Image> shot = read_png(p.screenshot(name));
  if (!shot) return false;
  std::optional<std::array<std::uint8_t, 3>> first;
  for (int y = int(r[1]) + 2; y < int(r[1] + r[3]) - 2; ++y)
    for (int x = int(r[0]) + 2; x < int(r[0] + r[2]) - 2; ++x) {
      if (x < 0 || y < 0 || x >= int(shot->width) || y >= int(shot->height)) continue;
      const std::uint8_t* px = &shot->data[(std::size_t(y) * shot->width + std::size_t(x)) * 4];
      const std::array<std::uint8_t, 3> c{px[0], px[1], px[2]};
      if (!first) first = c;
      else if (c != *first) return true;
    }
  return false;
}

std::uint64_t frame(Program& p, std::array<double, 4> rect) {
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", rect}, {"content", "unassigned"}});
  EXPECT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  return made.is_object() && made.contains("id") ? made["id"].get<std::uint64_t>() : 0;
}

TEST(AlignWindow, AlignButtonsLineFramesUpAndPathfinderUnitesThemAtEveryWindowSize) {
  Program p(R"({"language": ""})");
  ASSERT_NE(p.window, 0u) << "no window mapped";
  ASSERT_TRUE(p.client) << "no control connection";
  p.settled([](const Json& i) { return i["view"].is_object() && i["view"]["fitted"] == true; });
  constexpr std::array<std::array<int, 2>, 3> k_sizes{{{1280, 800}, {1024, 700}, {1600, 1000}}};
  for (const auto& [w, h] : k_sizes) {
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    const std::vector<std::uint64_t> ids{frame(p, {100, 100, 200, 150}), frame(p, {130, 200, 260, 240}),
                                         frame(p, {60, 300, 120, 360})};
    p.command("selection.set", Json{{"ids", ids}});
    // 1. The Properties panel's align row: right edges.
    const auto right = shown(p, "properties", "align:right", w, h);
    ASSERT_TRUE(right) << "the Properties panel lists its align buttons";
    EXPECT_TRUE(painted(p, *right, fmt::format("align-row-{}.png", w)));
    click_centre(p, *right);
    EXPECT_TRUE(edges_equal(p, ids, 2)) << "right edges equal";
    // 2. The docked Align panel: left edges.
    const auto left = shown(p, "align", "alignPanel:left", w, h);
    ASSERT_TRUE(left) << "the Align panel lists its buttons";
    EXPECT_TRUE(painted(p, *left, fmt::format("align-panel-{}.png", w)));
    click_centre(p, *left);
    EXPECT_TRUE(edges_equal(p, ids, 0)) << "left edges equal";
    // 3. The Pathfinder panel unites the first two into one.
    p.command("selection.set", Json{{"ids", {ids[0], ids[1]}}});
    const auto add = shown(p, "pathfinder", "pf-add", w, h);
    ASSERT_TRUE(add) << "the Pathfinder panel lists its buttons";
    click_centre(p, *add);
    bool united = false;
    united = eventually([&] {
      const bool first = bounds_of(p, ids[0]).has_value(), second = bounds_of(p, ids[1]).has_value();
      return first != second || (!first && !second);
    });
    EXPECT_TRUE(united) << "two frames became one";
    EXPECT_TRUE(bounds_of(p, ids[2]).has_value()) << "the third frame stays";
    // 4. The Properties panel's flex-layout section puts two new frames into a container.
    const std::vector<std::uint64_t> members{frame(p, {300, 100, 340, 140}), frame(p, {400, 100, 460, 150})};
    p.command("selection.set", Json{{"ids", members}});
    const auto create = shown(p, "properties", "flex:create", w, h);
    ASSERT_TRUE(create) << "the flex-layout section lists its check box";
    click_at(p, int((*create)[0] + 7), int((*create)[1] + (*create)[3] / 2));
    bool contained = false;
    (void)eventually([&] {
      const Json d = p.command("document.inspect");
      for (const Json& spread : d["spreads"])
        for (const Json& item : spread["items"])
          if (item.contains("children") && item["children"].size() == 2 && item["children"][0]["id"] == members[0] &&
              item["children"][1]["id"] == members[1])
            contained = true;
      return contained;
    });
    EXPECT_TRUE(contained) << "the two frames sit in a new container";
  }
}

}  // namespace
}  // namespace vt::app_ui
