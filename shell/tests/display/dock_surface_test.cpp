// The docking surface in a real window on the private Xvfb, drawn through the GL renderer: over a
// table of window sizes the title strips of the tab groups, dock groups and stack rows are where
// the layout puts them and where the surface reports them, a layout with one split moved fails the
// same check, a right-to-left strip has its first tab at the right end, and a divider dragged with
// injected pointer input moves the rows below it.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gl_window.h"
#include "ui/docking/hits.h"
#include "ui/docking/json.h"
#include "ui/docking/surface.h"
#include "ui/ids.h"
#include "ui/interact.h"
#include "ui/memory.h"
#include "ui/scopes.h"

namespace vt::shell {
namespace {

using namespace std::chrono_literals;
using ui::docking::Action;
using ui::docking::SplitPath;

constexpr ui::WidgetId k_area = 0xD0C;
constexpr ui::Premul k_strip{200, 60, 30, 255};
constexpr ui::Premul k_panel{40, 40, 40, 255};

/// The canvas between a dock of two groups and a column of a tab group over a stack of two rows.
std::string layout_text(float right_ratio) {
  return R"({"root": {"Split": {"axis": "Horizontal", "size": {"Ratio": 0.5},
    "first": {"Dock": {"side": "Start", "columns": [{"groups": [{"panels": ["pages"], "active": 0},
      {"panels": ["layers"], "active": 0}], "width": 220, "iconic": false}]}},
    "second": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 260},
      "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
      "second": {"Split": {"axis": "Vertical", "size": {"Ratio": )" +
         std::to_string(right_ratio) + R"(},
        "first": {"Tabs": {"panels": ["para", "char"], "active": 0}},
        "second": {"Stack": {"entries": [{"panel": "color", "open": true}, {"panel": "swatches", "open": true}]}}}}}}}},
    "floating": []})";
}

struct Content final : ui::docking::DockContent {
  /// Labels the right column's tabs in Arabic.
  bool arabic = false;
  void body(std::string_view, ui::Area&) override {}
  std::string label(std::string_view p, const ui::docking::DockStyle&) override {
    if (arabic && p == "para") return "\u0641\u0642\u0631\u0629";
    if (arabic && p == "char") return "\u062D\u0631\u0641";
    return std::string(p);
  }
  ui::docking::Permissions permissions(std::string_view p) override {
    if (p == "canvas") return {false, false, false, false, true};
    return {};
  }
};

/// The strip the surface reports for a panel's group: from its first tab to the end of the drag bar
/// after the tabs; a stack row's header is its tab alone.
std::optional<ui::Rect> strip_of(ui::Context& ctx, std::string_view panel) {
  auto tab = ui::rects::previous(ctx, ui::dock_id(k_area, "tab", panel));
  const auto bar = ui::rects::previous(ctx, ui::dock_id(k_area, "drag-bar", panel));
  if (tab && bar) {
    tab->min = {std::min(tab->min.x, bar->min.x), std::min(tab->min.y, bar->min.y)};
    tab->max = {std::max(tab->max.x, bar->max.x), std::max(tab->max.y, bar->max.y)};
  }
  return tab;
}

/// Where the strips are for a window of `w` × `h` points, worked out from the layout by hand: the
/// dock 220 wide under a 14-point bar with two groups sharing the column, the right column 260
/// wide, split in half (less the 4-point gap) above a stack whose two rows share what the headers
/// leave.
std::vector<std::pair<std::string, ui::Rect>> expected(float w, float h) {
  const float group = (h - 14) / 2;
  const float top = (h - 4) / 2;
  const float stack_top = top + 4;
  const float row = (h - stack_top - 52) / 2;
  const float x = w - 260;
  return {{"pages", {{0, 14}, {220, 40}}},
          {"layers", {{0, 14 + group}, {220, 40 + group}}},
          {"para", {{x, 0}, {w, 26}}},
          {"color", {{x, stack_top}, {w, stack_top + 26}}},
          {"swatches", {{x, stack_top + 26 + row}, {w, stack_top + 52 + row}}}};
}

struct DockWindow : testing::GlWindow {
  ui::Vec2 size;
  ui::docking::Layout layout;
  ui::docking::DockStyle style;
  Content content;
  ui::docking::DockArea area;
  ui::docking::DockOutput last;

  DockWindow(ui::Vec2 s, float ratio) : GlWindow("dock test", s, ui::Vec2{0, 0}), size(s) {
    layout = ui::docking::read_layout(layout_text(ratio)).value();
    style.strip_fill = k_strip;
    style.panel_fill = k_panel;
    style.accent = {0, 200, 0, 255};
    style.text_color = style.weak_text_color = {255, 255, 255, 255};
    area.area = k_area;
    if (tk) tk->hold_moved_presses(true);
  }

  ui::Image frame(std::vector<ui::InputEvent> injected = {}) {
    ui::RawInput input = window->gather(0ms);
    input.events.insert(input.events.end(), injected.begin(), injected.end());
    tk->begin_frame(std::move(input), window->record().facts());
    tk->begin_pass(1.0f / 60.0f);
    {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({size.x, size.y});
      ui::scope::StyleVar pad(ImGuiStyleVar_WindowPadding, ImVec2{0, 0});
      ui::scope::Window wnd("main", nullptr,
                            ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBackground);
      if (wnd) {
        ui::Area a{*tk, {{0, 0}, size}};
        last = area.show_content(a, layout, style, content);
      }
    }
    tk->end_pass();
    renderer->draw(tk->draw_data(), {0, 0, 0, 255}, std::uint32_t(size.x), std::uint32_t(size.y));
    gl->swap();
    tk->end_frame();
    return renderer->capture();
  }
};

bool is(const ui::Image& img, float fx, float fy, ui::Premul c) {
  const auto x = std::uint32_t(fx), y = std::uint32_t(fy);
  if (x >= img.width || y >= img.height) return false;
  const std::uint8_t* p = &img.rgba[(std::size_t(y) * img.width + x) * 4];
  return std::abs(p[0] - c.r) <= 2 && std::abs(p[1] - c.g) <= 2 && std::abs(p[2] - c.b) <= 2;
}

/// The strips that are not drawn where they are expected: a strip pixel inside each near its
/// right end, and the panel's fill just below it (the dock's second group and the stack rows have
/// bodies under them).
std::vector<std::string> misplaced(const ui::Image& img, const std::vector<std::pair<std::string, ui::Rect>>& want) {
  std::vector<std::string> out;
  for (const auto& [panel, r] : want) {
    const bool strip = is(img, r.max.x - 2, r.min.y + 3, k_strip) && is(img, r.max.x - 2, r.max.y - 4, k_strip);
    const bool body_below = is(img, r.max.x - 2, r.max.y + 4, k_panel);
    if (!strip || !body_below) out.push_back(panel);
  }
  return out;
}

TEST(DockSurfaceWindow, TheStripsAreWhereTheLayoutAndTheSurfaceSayOverWindowSizes) {
  for (const ui::Vec2 size : {ui::Vec2{800, 600}, ui::Vec2{1280, 800}, ui::Vec2{1000, 480}}) {
    SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    DockWindow w(size, 0.5f);
    ASSERT_TRUE(w.ok());
    (void)w.frame();
    const ui::Image shot = w.frame();
    ASSERT_FALSE(w.last.error);
    ASSERT_EQ(shot.width, std::uint32_t(size.x)) << "one pixel a point";
    const auto want = expected(size.x, size.y);
    EXPECT_EQ(misplaced(shot, want), std::vector<std::string>{});
    for (const auto& [panel, r] : want) {
      const auto got = strip_of(*w.tk, panel);
      ASSERT_TRUE(got) << panel;
      EXPECT_NEAR(got->min.x, r.min.x, 0.01) << panel;
      EXPECT_NEAR(got->min.y, r.min.y, 0.01) << panel;
      EXPECT_NEAR(got->max.x, r.max.x, 0.01) << panel;
      EXPECT_NEAR(got->max.y, r.max.y, 0.01) << panel;
    }
    EXPECT_FALSE(ui::rects::previous(*w.tk, ui::dock_id(k_area, "tab", "canvas"))) << "the canvas has no strip";
  }
}

TEST(DockSurfaceWindow, ALayoutWithOneSplitMovedFailsTheCheck) {
  DockWindow w({800, 600}, 0.6f);
  ASSERT_TRUE(w.ok());
  (void)w.frame();
  const ui::Image shot = w.frame();
  EXPECT_EQ(misplaced(shot, expected(800, 600)), (std::vector<std::string>{"color", "swatches"}));
}

TEST(DockSurfaceWindow, ARightToLeftStripHasItsFirstTabAtTheRightEnd) {
  // Mirrored, the right column (260 wide) is at the left and its group's header ends at x 260:
  // the active first tab, filled in its own colour, is at that end. Unmirrored, the probe falls on
  // the canvas, so the same check fails.
  constexpr ui::Premul k_active{0, 0, 220, 255};
  for (const bool mirror : {true, false}) {
    SCOPED_TRACE(mirror ? "mirrored" : "not mirrored");
    DockWindow w({800, 600}, 0.5f);
    ASSERT_TRUE(w.ok());
    w.style.right_to_left = mirror;
    w.style.hover_fill = k_active;
    w.content.arabic = true;
    (void)w.frame();
    const ui::Image shot = w.frame();
    ASSERT_FALSE(w.last.error);
    const auto first = ui::rects::previous(*w.tk, ui::dock_id(k_area, "tab", "para"));
    ASSERT_TRUE(first);
    EXPECT_EQ(is(shot, 257, 13, k_active), mirror);
    EXPECT_EQ(first->max.x == 260.0f, mirror);
    // The probe at the rectangle the surface recorded finds the tab in either case.
    EXPECT_TRUE(is(shot, first->max.x - 3, 13, k_active));
  }
}

TEST(DockSurfaceWindow, ADividerDraggedWithInjectedInputMovesTheRowsBelowIt) {
  DockWindow w({800, 600}, 0.5f);
  ASSERT_TRUE(w.ok());
  (void)w.frame();
  // The right column's divider: 4 points high at y 298, from x 540 to 800.
  const ui::Vec2 at{700, 300}, to{700, 340};
  std::vector<Action> actions;
  for (auto events : {std::vector<ui::InputEvent>{ui::event::PointerMoved{at}},
                      std::vector<ui::InputEvent>{ui::event::PointerButton{at, 0, true, {}}},
                      std::vector<ui::InputEvent>{ui::event::PointerMoved{to}},
                      std::vector<ui::InputEvent>{ui::event::PointerButton{to, 0, false, {}}}}) {
    (void)w.frame(std::move(events));
    actions.insert(actions.end(), w.last.actions.begin(), w.last.actions.end());
  }
  ASSERT_EQ(actions.size(), 1u);
  const auto* r = std::get_if<Action::ResizeSplit>(&actions[0].kind);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->path, (SplitPath{true, true}));
  ASSERT_TRUE(w.layout.apply(actions[0]));
  (void)w.frame();
  const ui::Image shot = w.frame();
  auto want = expected(800, 600);
  // The tab group grew by 40; the stack's two rows share 40 points less, 20 each.
  for (auto& [panel, rect] : want) {
    if (panel == "color") rect.min.y += 40, rect.max.y += 40;
    if (panel == "swatches") rect.min.y += 20, rect.max.y += 20;
  }
  EXPECT_EQ(misplaced(shot, want), std::vector<std::string>{});
}

/// The application's default shape: the canvas beside an end dock of an expanded column and a
/// column collapsed to a 37-point strip of the eighteen default icon groups.
std::string default_layout_text() {
  const char* groups[] = {R"("stroke", "color", "swatches", "gradient")", R"("effects")",
                          R"("characterStyles", "paragraphStyles")", R"("character", "paragraph", "typography")",
                          R"("glyphs", "story")", R"("table")", R"("textWrap")", R"("align", "pathfinder")",
                          R"("flexLayout", "liquid")", R"("links", "library")", R"("info")",
                          R"("attributes", "preflight", "separations")", R"("notes", "trackChanges", "conditions")",
                          R"("hyperlinks", "bookmarks")", R"("buttons", "states")", R"("media", "transitions")",
                          R"("articles", "tags")", R"("book", "dataMerge", "scripts")"};
  std::string icons;
  for (const char* g : groups) icons += std::string(icons.empty() ? "" : ", ") + R"({"panels": [)" + g + R"(], "active": 0})";
  return R"({"root": {"Split": {"axis": "Horizontal", "size": {"FixedSecond": 297},
    "first": {"Tabs": {"panels": ["canvas"], "active": 0}},
    "second": {"Dock": {"side": "End", "columns": [
      {"groups": [{"panels": ["properties", "pages", "layers"], "active": 0}], "width": 260, "iconic": false},
      {"groups": [)" + icons + R"(], "width": 260, "iconic": true, "iconic_width": 37}]}}}}, "floating": []})";
}

/// Pixels of `b` that differ from `a` by more than `tolerance` in a channel, outside `allowed`.
std::size_t differing_outside(const ui::Image& a, const ui::Image& b, std::optional<ui::Rect> allowed, int tolerance,
                              std::size_t* inside = nullptr) {
  std::size_t out = 0;
  for (std::uint32_t y = 0; y < a.height; ++y)
    for (std::uint32_t x = 0; x < a.width; ++x) {
      const std::size_t i = (std::size_t(y) * a.width + x) * 4;
      bool same = true;
      for (int c = 0; c < 3; ++c) same = same && std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) <= tolerance;
      if (same) continue;
      const bool in = allowed && float(x) >= allowed->min.x - 1 && float(x) <= allowed->max.x + 1 &&
                      float(y) >= allowed->min.y - 1 && float(y) <= allowed->max.y + 1;
      if (in && inside) ++*inside;
      if (!in) ++out;
    }
  return out;
}

TEST(DockSurfaceWindow, TheDefaultLayoutsIconOpensItsFlyoutBesideTheStripAndClosesAgain) {
  constexpr ui::Premul k_window{30, 90, 160, 255};
  for (const ui::Vec2 size : {ui::Vec2{800, 600}, ui::Vec2{1280, 800}, ui::Vec2{1000, 480}}) {
    SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    DockWindow w(size, 0.5f);
    ASSERT_TRUE(w.ok());
    w.layout = ui::docking::read_layout(default_layout_text()).value();
    w.style.window_fill = k_window;
    (void)w.frame();
    (void)w.frame();
    ASSERT_FALSE(w.last.error);
    // The icon of the first group, where the surface names it: inside the strip next to the column.
    std::optional<ui::Rect> icon;
    for (const auto& [hit, r] : w.area.hit_rects(*w.tk))
      if (hit == ui::docking::hits::Hit::on(ui::docking::hits::Hit::Kind::icon, "stroke")) icon = r;
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->min.x, size.x - 297) << "the strip lies between the canvas and the expanded column";
    EXPECT_EQ(icon->max.x, size.x - 260);
    const ui::Vec2 at{(icon->min.x + icon->max.x) / 2, (icon->min.y + icon->max.y) / 2};
    (void)w.frame({ui::event::PointerMoved{at}});
    (void)w.frame();
    const ui::Image before = w.frame();
    EXPECT_TRUE(is(before, size.x - 100, 5, k_strip)) << "the expanded column's strip is drawn";

    auto click = [&] {
      (void)w.frame({ui::event::PointerButton{at, 0, true, {}}});
      (void)w.frame({ui::event::PointerButton{at, 0, false, {}}});
      (void)w.frame();
      return w.frame();
    };
    const ui::Image open = click();
    const ui::Rect* fly = w.tk->memory().temporary<ui::Rect>(ui::dock_key(k_area, "flyout-rect"));
    ASSERT_TRUE(fly);
    EXPECT_EQ(fly->max.x, icon->min.x) << "beside the strip, on the canvas's side";
    std::size_t inside = 0;
    EXPECT_EQ(differing_outside(before, open, *fly, 1, &inside), 0u);
    EXPECT_GT(inside, std::size_t(fly->width() * w.style.header_height / 2)) << "the flyout's strip is drawn";
    EXPECT_TRUE(is(open, fly->min.x + 10, fly->max.y - 10, k_panel) || is(open, fly->min.x + 10, fly->max.y - 10, k_window));

    const ui::Image closed = click();
    EXPECT_FALSE(w.tk->memory().temporary<ui::Rect>(ui::dock_key(k_area, "flyout-rect")));
    EXPECT_EQ(differing_outside(before, closed, std::nullopt, 1), 0u) << "back to the first screenshot";
  }
}

}  // namespace
}  // namespace vt::shell
