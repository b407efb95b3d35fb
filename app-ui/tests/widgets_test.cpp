/*
 * Checks the widget kit on two levels. The chip painters draw into a recording, and the recorded
 * shapes are read back for their colours and bounds, with no toolkit frame involved. The clickable
 * widgets run in toolkit frames through a harness: a test passes in input events, draws the widget
 * at (50, 50) and inspects its response together with the vertices it added to the main window's
 * draw list. A click is played as separate move, press and release frames on one harness, because
 * the pointer's state has to carry over between frames.
 */
#include "app-ui/kit/widgets/widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app-ui/kit/icons/record.h"
#include "app-ui/tests/contrast.h"
#include "app-ui/kit/theme/tokens.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::widgets {
namespace {

using namespace vt::ui::testing;
using icons::Op;
using icons::Recording;

// [SECTION] Chips

std::vector<Op> fills(const Recording& rec) {
  // The copies keep their painting order, so a later index is a fill painted over an earlier one.
  std::vector<Op> out;
  for (const Op& op : rec.ops)
    if (op.kind == Op::Kind::fill) out.push_back(op);
  return out;
}

ui::Rect bounds(const Op& op) {
  // Starts from the first point, since starting from a zero rectangle would pull the origin into
  // the bounds. The shape must have at least one point: front() on an empty list is undefined.
  ui::Rect r{op.points.front(), op.points.front()};
  for (const ui::Vec2 p : op.points) {
    r.min = {std::min(r.min.x, p.x), std::min(r.min.y, p.y)};
    r.max = {std::max(r.max.x, p.x), std::max(r.max.y, p.y)};
  }
  return r;
}

TEST(PaintChip, GradientIsTwelveOverlappingStripsTruncatedBetweenItsEnds) {
  const std::pair<ui::Rgba8, ui::Rgba8> ends{{0, 0, 0, 255}, {255, 255, 255, 255}};
  EXPECT_EQ(gradient_strip(ends, 0), (ui::Rgba8{0, 0, 0, 255}));
  // Strip i lies i / 11 of the way between the ends, so strips 0 and 11 hit them exactly. Strip 6
  // gives 255 * 6 / 11 = 139.09, cut to 139.
  EXPECT_EQ(gradient_strip(ends, 6), (ui::Rgba8{139, 139, 139, 255}));
  EXPECT_EQ(gradient_strip(ends, 11), (ui::Rgba8{255, 255, 255, 255}));
  // A falling channel is cut as well, not rounded: 200 - 100 * 3 / 11 = 172.7 gives 172, and blue,
  // 255 * 3 / 11 = 69.5, gives 69. The alphas of the ends, 40 and 90, are ignored and the strip is
  // opaque.
  EXPECT_EQ(gradient_strip({{200, 10, 0, 40}, {100, 250, 255, 90}}, 3), (ui::Rgba8{172, 75, 69, 255}));

  Recording rec;
  ui::Painter painter(rec, 1.0f, {{0, 0}, {500, 500}});
  // The chip is 120 points wide, so its twelve strips start 10 points apart.
  paint_chip(painter, {{10, 10}, {130, 30}}, Paint{std::nullopt, ends});
  const std::vector<Op> strips = fills(rec);
  ASSERT_EQ(strips.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const ui::Rect r = bounds(strips[std::size_t(i)]);
    EXPECT_FLOAT_EQ(r.min.x, 10.0f + 10.0f * float(i));
    // This holds for the last strip too, which ends at 130.5, half a point outside the chip.
    EXPECT_FLOAT_EQ(r.max.x, 20.5f + 10.0f * float(i)) << "half a point into the next strip";
    EXPECT_FLOAT_EQ(r.height(), 20.0f);
    // Ties the painter to gradient_strip, so the colour values checked above also hold for what is
    // painted.
    EXPECT_EQ(strips[std::size_t(i)].colour, gradient_strip(ends, i));
  }
}

TEST(PaintChip, SolidFillsNoPaintIsWhiteWithARedSlashAndAStrokeChipKeepsAFrame) {
  const ui::Rect r{{0, 0}, {20, 20}};
  {
    Recording rec;
    ui::Painter painter(rec, 1.0f, {{0, 0}, {100, 100}});
    paint_chip(painter, r, Paint{ui::Rgba8{10, 20, 30, 255}, std::nullopt});
    ASSERT_EQ(fills(rec).size(), 1u);
    EXPECT_EQ(fills(rec)[0].colour, (ui::Rgba8{10, 20, 30, 255}));
  }
  {
    Recording rec;
    ui::Painter painter(rec, 1.0f, {{0, 0}, {100, 100}});
    paint_chip(painter, r, Paint{});
    ASSERT_FALSE(rec.ops.empty());
    // The white ground has to be the first shape, or it would cover the slash.
    EXPECT_EQ(rec.ops[0].colour, (ui::Rgba8{255, 255, 255, 255}));
    // Looks for the red on a shape of whatever kind, line or fill, so the slash may be drawn
    // either way. Text is left out.
    bool slash = false;
    for (const Op& op : rec.ops)
      slash = slash || (op.colour == ui::Rgba8{0xe6, 0x1e, 0x1e, 0xff} && op.kind != Op::Kind::text);
    EXPECT_TRUE(slash);
  }
  {
    Recording rec;
    ui::Painter painter(rec, 1.0f, {{0, 0}, {100, 100}});
    paint_stroke_chip(painter, r, Paint{ui::Rgba8{200, 0, 0, 255}, std::nullopt}, {40, 40, 40, 255});
    const std::vector<Op> f = fills(rec);
    ASSERT_EQ(f.size(), 2u);
    // The second fill is the hole painted over the stroke colour in the given background. On a 20
    // point chip it runs from 6 to 14, which leaves a frame 6 points wide.
    const ui::Rect inner = bounds(f[1]);
    EXPECT_FLOAT_EQ(inner.min.x, 6.0f);
    EXPECT_FLOAT_EQ(inner.max.y, 14.0f);
    EXPECT_EQ(f[1].colour, (ui::Rgba8{40, 40, 40, 255}));
  }
}

TEST(PaintChip, SwatchColoursFollowGradientsTintsAndUnknownNames) {
  doc::Document d;
  auto& swatches = d.swatches_mut();
  swatches.push_back(color::Swatch::color("Red", color::Color::rgb8(255, 0, 0)));
  // Three stops, with a middle colour that must not turn up in the result: a chip's gradient takes
  // the first and the last stop.
  color::Gradient g;
  g.stops = {color::GradientStop::make(0.0f, color::Color::rgb8(0, 0, 255)),
             color::GradientStop::make(0.5f, color::Color::rgb8(9, 9, 9)),
             color::GradientStop::make(1.0f, color::Color::rgb8(0, 255, 0))};
  swatches.push_back({"Ramp", color::SwatchGradient{g}});
  // A gradient without stops has no ends to take, so it must come out as no paint, just as an
  // unknown name does.
  swatches.push_back({"Bare", color::SwatchGradient{color::Gradient{}}});

  const Paint red = swatch_colors(d, "Red", 1.0f);
  ASSERT_TRUE(red.solid);
  EXPECT_EQ(*red.solid, (ui::Rgba8{255, 0, 0, 255}));
  const Paint tinted = swatch_colors(d, "Red", 0.5f);
  ASSERT_TRUE(tinted.solid);
  // The tint changes the colour and not the opacity; the exact tinted value is left open.
  EXPECT_EQ(tinted.solid->a, 255);
  EXPECT_NE(*tinted.solid, *red.solid) << "the tint is applied";
  const Paint ramp = swatch_colors(d, "Ramp", 1.0f);
  ASSERT_TRUE(ramp.gradient);
  EXPECT_EQ(ramp.gradient->first, (ui::Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(ramp.gradient->second, (ui::Rgba8{0, 255, 0, 255}));
  EXPECT_EQ(swatch_colors(d, "Bare", 1.0f), Paint{});
  EXPECT_EQ(swatch_colors(d, "Nowhere", 1.0f), Paint{});
}

TEST(Widgets, FullWidthLeavesEightPointsAndNeverFallsBelowSixty) {
  // 40 - 8 = 32 is raised to 60, 68 - 8 = 60 is the point where the minimum stops mattering, and
  // 200 - 8 = 192 passes through.
  EXPECT_EQ(full_width(40.0f), 60.0f);
  EXPECT_EQ(full_width(68.0f), 60.0f);
  EXPECT_EQ(full_width(200.0f), 192.0f);
}

// [SECTION] Widgets in the toolkit

/// Vertices of one colour drawn into the main window since `first`, as their bounds.
std::optional<ui::Rect> drawn(ui::Premul colour, int first) {
  // The draw list holds straight colours, so the premultiplied token is converted before the exact
  // comparison. Alpha is compared too, which leaves out the transparent outer vertices of
  // anti-aliased edges.
  const ui::Rgba8 s = ui::to_straight(colour);
  const ImU32 want = IM_COL32(s.r, s.g, s.b, s.a);
  // Stays empty when no vertex matches, which the tests read as "not drawn".
  std::optional<ui::Rect> r;
  const ImDrawList& list = *ImGui::FindWindowByName("main")->DrawList;
  for (int i = first; i < list.VtxBuffer.Size; ++i) {
    const ImDrawVert& v = list.VtxBuffer[i];
    if (v.col != want) continue;
    if (!r) r = ui::Rect{{v.pos.x, v.pos.y}, {v.pos.x, v.pos.y}};
    r->min = {std::min(r->min.x, v.pos.x), std::min(r->min.y, v.pos.y)};
    r->max = {std::max(r->max.x, v.pos.x), std::max(r->max.y, v.pos.y)};
  }
  return r;
}

// What one frame of a widget leaves behind: its response, the bounds of what it drew in the colour
// asked for, and the layout position after it.
struct Shown {
  ui::Response response;
  std::optional<ui::Rect> hover_fill;
  ImVec2 cursor_after;
};

/// A widget at (50, 50), one frame.
Shown show(Harness& h, const std::function<ui::Response(ui::Context&)>& widget, std::vector<ui::InputEvent> events,
           ui::Premul hover_colour) {
  Shown s;
  h.frame(std::move(events), [&] {
    ImGui::SetCursorScreenPos({50, 50});
    // Taken right before the widget draws, so that vertices already in the window's list can't be
    // mistaken for the widget's.
    const int first = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    s.response = widget(h.tk);
    s.hover_fill = drawn(hover_colour, first);
    s.cursor_after = ImGui::GetCursorScreenPos();
  });
  return s;
}

TEST(Widgets, EachClickableKindTakesItsRectangleShowsHoverAndReportsAClick) {
  const theme::Tokens t = theme::Tokens::for_brightness(theme::Brightness::dark);
  // Outlives the harnesses in the loop, because the checkbox entry captures it by reference and
  // flips it when clicked.
  bool box = false;
  const struct Kind {
    const char* name;
    std::function<ui::Response(ui::Context&)> show;
    ui::Vec2 size;
    std::optional<ui::Premul> hover;
  } kinds[] = {
      {"dropdown", [](ui::Context& c) { return dropdown(c, "font", "Source Sans", 120); }, {120, 21}, t.hover_bg},
      {"dropdown_h", [](ui::Context& c) { return dropdown_h(c, "size", "12 pt", 60, 30); }, {60, 30}, t.hover_bg},
      {"outline_button", [](ui::Context& c) { return outline_button(c, "Apply", 80); }, {80, 20}, t.hover_bg},
      {"icon_toggle", [](ui::Context& c) { return icon_toggle(c, "align-left", false, "Align Left"); }, {23, 21},
       t.hover_bg},
      {"icon_toggle_sized", [](ui::Context& c) { return icon_toggle_sized(c, "align-left", false, "", 30, 30); },
       {30, 30}, t.hover_bg},
      {"link_label", [](ui::Context& c) { return link_label(c, "Learn more", 90); }, {90, 21}, t.text_strong},
      {"swatch_chip", [](ui::Context& c) { return swatch_chip(c, "fill", Paint{}, 16); }, {16, 16}, std::nullopt},
      {"checkbox", [&box](ui::Context& c) { return checkbox(c, "", box); }, {18, 21}, std::nullopt},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    Harness h;
    // Kinds without a hover colour still need one to call show with. The placeholder's result
    // isn't looked at, as both checks of the fill depend on k.hover.
    const ui::Premul probe = k.hover.value_or(ui::Premul{1, 2, 3, 4});
    const Shown idle = show(h, k.show, {}, probe);
    EXPECT_FLOAT_EQ(idle.response.rect.width(), k.size.x);
    EXPECT_FLOAT_EQ(idle.response.rect.height(), k.size.y);
    EXPECT_EQ(idle.response.rect.min, (ui::Vec2{50, 50}));
    EXPECT_FLOAT_EQ(idle.cursor_after.y, 50 + k.size.y + ImGui::GetStyle().ItemSpacing.y) << "exactly its height";
    EXPECT_FALSE(idle.response.hovered);
    if (k.hover) {
      EXPECT_FALSE(idle.hover_fill) << "no hover look at rest";
    }

    // Three points inside the right edge, so the far end of the widget must react as well. For the
    // 120 by 21 dropdown this is (167, 60.5), and the point outside is (172, 60.5).
    const ui::Vec2 inside{50 + k.size.x - 3, 50 + k.size.y / 2};
    const Shown over = show(h, k.show, {move_to(inside)}, probe);
    EXPECT_TRUE(over.response.hovered);
    if (k.hover) {
      EXPECT_TRUE(over.hover_fill);
    }
    // Pressing alone is no click; it is reported in the frame of the release.
    EXPECT_FALSE(show(h, k.show, {press(inside)}, probe).response.clicked);
    EXPECT_TRUE(show(h, k.show, {release(inside)}, probe).response.clicked);
    const ui::Vec2 outside{50 + k.size.x + 2, 50 + k.size.y / 2};
    EXPECT_FALSE(show(h, k.show, {move_to(outside)}, probe).response.hovered);
  }
}

TEST(Widgets, CheckboxFlipsOnAClickAndMarksTheResponseChanged) {
  Harness h;
  bool checked = true;
  const auto widget = [&](ui::Context& c) { return checkbox(c, "Hyphenate", checked); };
  // The colour that fills a checked box, passed to show in place of a hover colour, so hover_fill
  // here tells whether the box is drawn checked.
  const ui::Premul icon = theme::Tokens::for_brightness(theme::Brightness::dark).icon;
  EXPECT_TRUE(show(h, widget, {}, icon).hover_fill) << "a checked box is filled";
  show(h, widget, {move_to({56, 60})}, icon);
  show(h, widget, {press({56, 60})}, icon);
  const Shown clicked = show(h, widget, {release({56, 60})}, icon);
  EXPECT_TRUE(clicked.response.changed);
  EXPECT_FALSE(checked);
  // One more frame without input: the change is reported once, and the box is now drawn from the
  // flipped value.
  const Shown after = show(h, widget, {}, icon);
  EXPECT_FALSE(after.response.changed);
  EXPECT_FALSE(after.hover_fill);
  const std::optional<ui::access::Node> node = ui::access::node(h.tk, after.response.id);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->label, "Hyphenate");
  EXPECT_EQ(node->selected, false);
}

TEST(Widgets, SegmentedSplitsItsWidthAndReportsTheSegmentClicked) {
  Harness h;
  const std::vector<std::string> labels{"Left", "Centre", "Right"};
  const ui::Premul toggled = theme::Tokens::for_brightness(theme::Brightness::dark).toggled_bg;
  std::optional<std::size_t> picked;
  std::optional<ui::Rect> fill;
  const auto frame = [&](std::vector<ui::InputEvent> events) {
    h.frame(std::move(events), [&] {
      ImGui::SetCursorScreenPos({50, 50});
      const int first = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      // Segment 1 is passed as selected in every frame, so a click is reported but moves the fill
      // only if the caller stores it.
      picked = segmented(h.tk, labels, 1, 90);
      fill = drawn(toggled, first);
    });
  };
  frame({});
  ASSERT_TRUE(fill);
  // The fill's solid vertices sit half a point inside its edges (the rest is the smoothing fringe).
  EXPECT_NEAR(fill->min.x, 80.0f, 0.51f);
  // Three segments share 90 points, 30 to each, so the selected middle one spans 80 to 110. The
  // click at x = 130 falls in the third, 110 to 140.
  EXPECT_NEAR(fill->max.x, 110.0f, 0.51f);
  EXPECT_FALSE(picked);
  frame({move_to({130, 60})});
  frame({press({130, 60})});
  frame({release({130, 60})});
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, 2u);
  frame({});
  EXPECT_FALSE(picked);
}

TEST(Widgets, TheSelectedSegmentsLabelIsReadableOnItsFillInEveryTheme) {
  for (const theme::Brightness b : theme::k_brightnesses) {
    SCOPED_TRACE(std::string(theme::id(b)));
    Harness h;
    const theme::Tokens& tokens = theme::Tokens::for_brightness(b);
    theme::apply(h.tk, tokens);
    // Lines drawn untextured, so that only glyphs sample the font's texture.
    ImGui::SetCurrentContext(h.tk.imgui_context());
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    const std::vector<std::string> labels{"Paragraph Styles", "Character Styles"};
    const ui::Rgba8 f = ui::to_straight(tokens.toggled_bg);
    // Both colours are made opaque for the contrast, here and for the vertex below.
    const ImU32 fill = IM_COL32(f.r, f.g, f.b, 255);
    int glyphs = 0;
    for (int frame = 0; frame < 2; ++frame)
      h.frame({}, [&] {
        ImGui::SetCursorScreenPos({50, 50});
        const ImDrawList& list = *ImGui::GetWindowDrawList();
        const int first = list.VtxBuffer.Size;
        (void)segmented(h.tk, labels, 0, 240);
        // The first frame is drawn without being measured.
        if (frame == 0) return;
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
        for (int i = first; i < list.VtxBuffer.Size; ++i) {
          const ImDrawVert& v = list.VtxBuffer[i];
          // The glyphs of the selected (left) segment.
          if ((v.uv.x == white.x && v.uv.y == white.y) || v.pos.x >= 170.0f) continue;
          // Counts vertices, not letters. The count guards against a pass in which no label was
          // found. The two labels share 240 points, so the left segment ends at 50 + 120 = 170.
          ++glyphs;
          EXPECT_GE(app_ui::testing::contrast(v.col | IM_COL32_A_MASK, fill), 4.5) << std::hex << v.col;
          if (::testing::Test::HasFailure()) return;
        }
      });
    EXPECT_GT(glyphs, 0) << "no label drawn in the selected segment";
  }
}

TEST(Widgets, DropdownListOpensAScrollingListAndGivesTheChosenIndex) {
  Harness h;
  std::vector<std::string> items;
  for (int i = 0; i < 60; ++i) items.push_back("Item " + std::to_string(i));
  std::optional<std::size_t> chosen;
  const auto frame = [&](std::vector<ui::InputEvent> events) {
    h.frame(std::move(events), [&] {
      ImGui::SetCursorScreenPos({50, 50});
      // Assigned in every frame, so after a click it holds the answer of the release frame.
      chosen = dropdown_list(h.tk, "list", items, 3, 150);
    });
  };
  const auto click = [&](ui::Vec2 p) {
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
  };
  frame({});
  click({100, 60});
  // The popup measures itself in the frames after it opens.
  frame({});
  frame({});
  const ImGuiWindow* popup = nullptr;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active && (w->Flags & ImGuiWindowFlags_Popup)) popup = w;
  ASSERT_NE(popup, nullptr);
  EXPECT_GE(popup->Size.x, 150.0f);
  EXPECT_LE(popup->Size.y, k_dropdown_list_height + 2 * ImGui::GetStyle().WindowPadding.y + 2.0f);
  float scroll_max = 0.0f;
  // The scrolling part may be the popup itself or a child window inside it, so the largest range
  // under that root counts.
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->RootWindow == popup) scroll_max = std::max(scroll_max, w->ScrollMax.y);
  EXPECT_GT(scroll_max, 0.0f) << "sixty items scroll inside the list";
  click({popup->Pos.x + 30, popup->Pos.y + popup->Size.y * 0.5f});
  ASSERT_TRUE(chosen);
  // Halfway down the popup lies past the first item; which item it is depends on row height and
  // scroll position.
  EXPECT_GT(*chosen, 0u);
  frame({});
  EXPECT_FALSE(chosen);
}

TEST(Widgets, RulesAndSectionsAdvanceTheLayoutByTheirHeights) {
  Harness h;
  float after_rule = 0, after_divider = 0, after_section = 0, spacing = 0;
  bool answered = false;
  h.frame({}, [&] {
    spacing = ImGui::GetStyle().ItemSpacing.y;
    // The cursor goes back to y = 50 before each of the three, so their heights don't add up.
    ImGui::SetCursorScreenPos({50, 50});
    rule(h.tk);
    after_rule = ImGui::GetCursorScreenPos().y;
    ImGui::SetCursorScreenPos({50, 50});
    divider(h.tk);
    after_divider = ImGui::GetCursorScreenPos().y;
    ImGui::SetCursorScreenPos({50, 50});
    answered = section(h.tk, "Stroke");
    after_section = ImGui::GetCursorScreenPos().y;
  });
  // The toolkit puts the next line on a whole point.
  EXPECT_FLOAT_EQ(after_rule, std::floor(50 + 1.5f + spacing));
  EXPECT_FLOAT_EQ(after_divider, std::floor(50 + 8 + 1.5f + spacing));
  // The last 3 points come after the rounding. With a spacing of 4, for example, the heading ends
  // at 50 + 7 + 16 + 4 = 77 and the layout continues at 80.
  EXPECT_FLOAT_EQ(after_section, std::floor(50 + 7 + 16 + spacing) + 3);
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace vt::app_ui::widgets
