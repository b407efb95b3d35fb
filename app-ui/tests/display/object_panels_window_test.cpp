// The program on Xvfb, at every window size of a table: an offset typed into the Properties
// panel's Text Wrap section with the sample's frame selected changes the frame's wrap in
// "document.inspect"; the Stroke panel docked with a frame selected takes a typed weight, and its
// end arrowhead menu paints the barbed head filled with its notch left empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <optional>
#include <string>

#include "app-ui/panels/properties/object_panels/stroke.h"
#include "base/enum_names.h"
#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// The "document.inspect" entry of item `id` on the first spread, or null.
Json item_of(Program& p, std::uint64_t id) {
  const Json d = p.command("document.inspect");
  for (const Json& item : d["spreads"][0]["items"])
    if (item["id"] == id) return item;
  return nullptr;
}

/// The item's entry once `done` holds for it, or the last seen.
template <class Done>
Json item_when(Program& p, std::uint64_t id, Done done) {
  Json now;
  (void)eventually([&] { return done(now = item_of(p, id)); });
  return now;
}

/// The sample's first frame once the program has started; none without one.
std::optional<std::uint64_t> sample_frame(Program& p) {
  if (!started(p)) return std::nullopt;
  const Json d = p.command("document.inspect");
  EXPECT_FALSE(d["spreads"][0]["items"].empty()) << "the sample has a frame on its first spread";
  if (d["spreads"][0]["items"].empty()) return std::nullopt;
  return d["spreads"][0]["items"][0]["id"].get<std::uint64_t>();
}

/// Clicks the middle of field `f` ([x, y, w, h]), replaces its text and presses Return.
void type_in(Program& p, const std::array<double, 4>& f, const std::string& text) {
  type_into(p, int(f[0] + f[2] / 2), int(f[1] + f[3] / 2), text);
}

TEST(ObjectPanelsWindow, AnOffsetTypedInTheTextWrapSectionChangesTheFramesWrap) {
  Program p(R"({"language": ""})");
  const std::optional<std::uint64_t> id = sample_frame(p);
  ASSERT_TRUE(id);
  constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 1000}, {1600, 1060}}};
  for (std::size_t k = 0; k < k_sizes.size(); ++k) {
    const auto [w, h] = k_sizes[k];
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("selection.set", Json{{"ids", {*id}}});
    p.command("object.textWrap", Json{{"mode", "boundingBox"}, {"offset", 6}});
    p.settled([](const Json& i) { return field(i, "wrapLeft").has_value(); });
    // The section lies below Transform and Appearance: the panel is scrolled to its end, as a
    // person would with the wheel over it.
    if (const auto x = stable_field(p, "x", w, h))
      xdo(p, fmt::format("xdotool mousemove --window {0} {1} {2}; xdotool click --repeat 12 --delay 50 5",
                         p.window, int((*x)[0] + (*x)[2] / 2), int((*x)[1] + 60)));
    const std::optional<std::array<double, 4>> left = stable_field(p, "wrapLeft", w, h);
    ASSERT_TRUE(left);
    EXPECT_LE((*left)[0] + (*left)[2], w);
    EXPECT_LE((*left)[1] + (*left)[3], h) << "the section lies inside the window";
    // Equal offsets show linked: one value typed into Left becomes all four.
    const double wanted = 9.0 + double(k);
    type_in(p, *left, fmt::format("{}pt", wanted));
    const Json item = item_when(p, *id, [&](const Json& i) { return i.contains("wrap") && i["wrap"]["offsets"][1] == wanted; });
    ASSERT_TRUE(item.contains("wrap")) << item.dump();
    EXPECT_EQ(item["wrap"]["offsets"], (Json{wanted, wanted, wanted, wanted})) << p.result("ui.inspect")["status"].dump();
    EXPECT_EQ(item["wrap"]["mode"], "boundingBox") << "the section leaves the mode alone";
    p.command("object.textWrap", Json{{"mode", "none"}, {"offset", 0}});
  }
}

bool inside(const std::vector<ui::Vec2>& poly, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

/// The distance from (x, y) to the polygon's nearest edge.
double edge_distance(const std::vector<ui::Vec2>& poly, double x, double y) {
  double best = 1e9;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double ax = poly[j].x, ay = poly[j].y, dx = poly[i].x - ax, dy = poly[i].y - ay;
    const double len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

std::array<int, 3> pixel(const images::codec::Image& img, int x, int y) {
  const std::size_t at = (std::size_t(y) * img.width + std::size_t(x)) * 4;
  return {img.data[at], img.data[at + 1], img.data[at + 2]};
}

int difference(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

TEST(ObjectPanelsWindow, TheDockedStrokePanelTakesAWeightAndFillsTheBarbedHeadWithoutItsNotch) {
  Program p(R"({"language": ""})");
  ASSERT_TRUE(started(p));
  const Json made = p.command("frame.create", Json{{"spread", 0}, {"rect", {100.0, 100.0, 300.0, 200.0}}, {"content", "unassigned"}});
  ASSERT_TRUE(made.is_object() && made.contains("id")) << made.dump();
  const std::uint64_t id = made["id"].get<std::uint64_t>();
  // Docked beside the Properties panel, in the tall column.
  p.command("window.panel", Json{{"panel", "stroke"}});
  p.command("window.panel.move", Json{{"panel", "stroke"}, {"anchor", "properties"}});
  p.command("window.panel.activate", Json{{"panel", "stroke"}});
  constexpr std::array<std::array<int, 2>, 2> k_sizes{{{1280, 800}, {1600, 1000}}};
  for (std::size_t k = 0; k < k_sizes.size(); ++k) {
    const auto [w, h] = k_sizes[k];
    SCOPED_TRACE(fmt::format("{}×{}", w, h));
    ASSERT_TRUE(p.resize(w, h));
    p.command("selection.set", Json{{"ids", {id}}});
    p.settled([](const Json& i) { return field(i, "sw").has_value() && field(i, "end"); });
    const std::optional<std::array<double, 4>> weight = stable_field(p, "sw", w, h);
    ASSERT_TRUE(weight);
    EXPECT_LE((*weight)[0] + (*weight)[2], w);
    EXPECT_LE((*weight)[1] + (*weight)[3], h);
    // A weight typed as a person would.
    const double wanted = 3.0 + double(k);
    type_in(p, *weight, fmt::format("{}", wanted));
    const Json item = item_when(p, id, [&](const Json& i) { return i["stroke"]["weight"] == wanted; });
    EXPECT_EQ(item["stroke"]["weight"], wanted) << p.result("ui.inspect")["status"].dump();
    // The end menu: the barbed and curved previews are filled, their notches are not.
    const std::optional<std::array<double, 4>> end = stable_field(p, "end", w, h);
    ASSERT_TRUE(end);
    click_centre(p, *end);
    const Json open = p.settled([](const Json& i) { return field(i, "end:barbed") && field(i, "end:curved"); });
    const std::optional<images::codec::Image> shot = p.settled_screenshot(fmt::format("stroke-end-{}.png", w));
    ASSERT_TRUE(shot);
    for (const doc::Arrowhead kind : {doc::Arrowhead::barbed, doc::Arrowhead::curved}) {
      const std::string name = fmt::format("end:{}", base::name_of(kind));
      SCOPED_TRACE(name);
      const std::optional<std::array<double, 4>> row = field(open, name);
      ASSERT_TRUE(row) << open["panelFields"].dump();
      EXPECT_LE((*row)[1] + (*row)[3], h) << "the menu row lies inside the window";
      const ui::Rect r{{float((*row)[0]), float((*row)[1])}, {float((*row)[0] + (*row)[2]), float((*row)[1] + (*row)[3])}};
      std::vector<ui::Vec2> head;
      for (const auto& o : panels::properties::object_panels::arrow_outlines(r, kind, false))
        if (o.filled) head = o.points;
      ASSERT_GE(head.size(), 3u);
      // The background: the preview's top left corner, away from the line and the head.
      const std::array<int, 3> bg = pixel(*shot, int(r.min.x) + 1, int(r.min.y) + 1);
      float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
      for (const ui::Vec2 v : head) x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
      int filled = 0, notch = 0, notch_background = 0;
      for (int y = int(y0); y <= int(y1); ++y)
        for (int x = int(x0); x <= int(x1); ++x) {
          const double cx = x + 0.5, cy = y + 0.5;
          if (edge_distance(head, cx, cy) < 1.0) continue;
          const bool in = inside(head, cx, cy);
          if (in && difference(pixel(*shot, x, y), bg) > 60) ++filled;
          // The line runs along the middle into the notch: probe away from it.
          if (!in && std::abs(cy - (r.min.y + r.max.y) / 2.0) > 1.5) {
            ++notch;
            if (difference(pixel(*shot, x, y), bg) <= 12) ++notch_background;
          }
        }
      EXPECT_GT(filled, 0) << "the head is filled";
      EXPECT_GT(notch, 0) << "the head has a notch inside its box";
      EXPECT_EQ(notch_background, notch) << "the notch is background";
    }
    paced(p, fmt::format("xdotool key --window {} Escape", p.window));
  }
}

}  // namespace
}  // namespace vt::app_ui
