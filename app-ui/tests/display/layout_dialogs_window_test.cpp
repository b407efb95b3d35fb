// The previewed layout dialogs in the program's own window on Xvfb, opened from their menu entries
// over a table of window sizes: ticking Preview changes the canvas outside the dialog (Step and
// Repeat's copies, the moved margins, the new guides), Cancel takes it away again to the pixel; OK
// clicked with xdotool commits exactly what the preview showed, as one undo step.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "app-ui/tests/display/program_kit.h"

namespace vt::app_ui {
namespace {

/// `changed` over the canvas (`canvas`, [x, y, width, height]) without the dialog (`dialog`, grown
/// by a margin for its shadow): the panels and the window's title follow the document's state.
Box changed_on_canvas(const images::codec::Image& a, const images::codec::Image& b, const Json& canvas,
                      const Json& dialog) {
  constexpr int k_margin = 24;
  images::codec::Image ma = a, mb = b;
  const auto inside = [](const Json& r, int x, int y, int margin) {
    return x >= int(double(r[0])) - margin && y >= int(double(r[1])) - margin &&
           x < int(double(r[0]) + double(r[2])) + margin && y < int(double(r[1]) + double(r[3])) + margin;
  };
  for (int y = 0; y < int(a.height); ++y)
    for (int x = 0; x < int(a.width); ++x)
      if (!inside(canvas, x, y, 0) || inside(dialog, x, y, k_margin)) {
        const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4;
        std::copy_n(&ma.data[at], 4, &mb.data[at]);
      }
  return changed(ma, mb);
}

std::string where(const Box& b) {
  return fmt::format("{},{} {}x{}", b.x0, b.y0, b.width(), b.height());
}

std::optional<images::codec::Image> shot(Program& p, const std::string& name) {
  return p.settled_screenshot(name);
}


Json previewed(Program& p) {
  p.result("ui.dialog.set", Json{{"field", "preview"}, {"value", true}});
  return p.settled(
      [](const Json& s) { return s["dialog"].is_object() && s["dialog"]["fields"].contains("_previewed"); });
}

bool same_box(const Box& a, const Box& b) {
  constexpr int k_slack = 2;
  return !a.empty() && std::abs(a.x0 - b.x0) <= k_slack && std::abs(a.y0 - b.y0) <= k_slack &&
         std::abs(a.x1 - b.x1) <= k_slack && std::abs(a.y1 - b.y1) <= k_slack;
}

// The modal dialog dims the window behind it: shots with the dialog are compared with each other,
// shots without it likewise.

struct Previewed {
  const char* command;
  const char* id;
  /// The edits made before Preview is ticked.
  std::vector<std::pair<const char*, Json>> fields;
  /// What the engine shows of the change, where it shows it: equal to the closed state after
  /// Cancel and after the undo, and to the previewed state after OK.
  Json (*probe)(Program&) = nullptr;
  /// Run once before the first shot.
  void (*prepare)(Program&) = nullptr;
};

Json probed(Program& p, const Previewed& c) { return c.probe ? c.probe(p) : Json(nullptr); }

Json open_previewed(Program& p, const Previewed& c) {
  EXPECT_EQ(p.result("ui.menu.invoke", Json{{"command", c.command}}), (Json{{"dialog", c.id}}));
  const Json r = dialog_rect(p);
  for (const auto& [field, value] : c.fields) p.result("ui.dialog.set", Json{{"field", field}, {"value", value}});
  return r;
}

void previews_and_cancels(const Previewed& c) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  if (c.prepare) c.prepare(p);
  const Json before = probed(p, c);
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{1280, 900}, Size{1000, 740}, Size{900, 680}}) {
    SCOPED_TRACE(fmt::format("{}x{}", size.width, size.height));
    ASSERT_TRUE(p.resize(size.width, size.height));
    const auto closed = shot(p, fmt::format("closed-{}.png", size.width));
    const Json r = open_previewed(p, c);
    ASSERT_TRUE(r.is_array()) << p.result("ui.inspect").dump();
    EXPECT_GE(double(r[0]), 0.0);
    EXPECT_LE(double(r[0]) + double(r[2]), size.width);
    EXPECT_LE(double(r[1]) + double(r[3]), size.height);
    const Json canvas = p.result("ui.inspect")["canvasRect"];
    const auto plain = shot(p, fmt::format("plain-{}.png", size.width));
    const Json s = previewed(p);
    ASSERT_TRUE(s["dialog"]["fields"].contains("_previewed")) << s["dialog"].dump();
    EXPECT_FALSE(s["dialog"]["fields"].contains("status")) << s["dialog"]["fields"]["status"];
    if (c.probe) {
      EXPECT_NE(probed(p, c), before);
    }
    const auto shown = shot(p, fmt::format("preview-{}.png", size.width));
    ASSERT_TRUE(closed && plain && shown);
    ASSERT_EQ(shown->width, std::uint32_t(size.width));
    EXPECT_FALSE(changed_on_canvas(*plain, *shown, canvas, r).empty()) << "the preview does not show on the canvas";
    p.result("ui.dialog.cancel");
    ASSERT_TRUE(p.settled([](const Json& i) { return i["dialog"].is_null(); })["dialog"].is_null());
    EXPECT_EQ(probed(p, c), before);
    const auto after = shot(p, fmt::format("cancelled-{}.png", size.width));
    ASSERT_TRUE(after);
    const Box left = changed_on_canvas(*closed, *after, canvas, r);
    EXPECT_TRUE(left.empty()) << "preview left at " << where(left);
  }
}

void ok_commits_the_preview(const Previewed& c) {
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  ASSERT_TRUE(p.resize(1100, 800));
  if (c.prepare) c.prepare(p);
  const Json before = probed(p, c);
  const auto closed = shot(p, "closed.png");
  const Json r = open_previewed(p, c);
  ASSERT_TRUE(r.is_array());
  const Json canvas = p.result("ui.inspect")["canvasRect"];
  const auto plain = shot(p, "plain.png");
  (void)previewed(p);
  const Json shown_state = probed(p, c);
  if (c.probe) {
    EXPECT_NE(shown_state, before);
  }
  const auto shown = shot(p, "preview.png");
  click_ok(p, r);
  paced(p, fmt::format("xdotool mousemove --window {} 2 2", p.window));
  const Json gone = p.settled([](const Json& s) { return s["dialog"].is_null(); });
  ASSERT_TRUE(gone["dialog"].is_null()) << gone["dialog"].dump();
  EXPECT_EQ(probed(p, c), shown_state) << "OK commits what the preview showed";
  const auto committed = shot(p, "committed.png");
  p.command("edit.undo");
  EXPECT_EQ(probed(p, c), before) << "one undo step";
  const auto undone = shot(p, "undone.png");
  ASSERT_TRUE(closed && plain && shown && committed && undone);
  const Box previewed_box = changed_on_canvas(*plain, *shown, canvas, r);
  const Box committed_box = changed_on_canvas(*closed, *committed, canvas, r);
  EXPECT_TRUE(same_box(previewed_box, committed_box))
      << "previewed " << where(previewed_box) << ", committed " << where(committed_box);
  const Box left = changed_on_canvas(*closed, *undone, canvas, r);
  EXPECT_TRUE(left.empty()) << "one undo step leaves " << where(left);
}

Json item_count(Program& p) { return p.command("document.inspect")["spreads"][0]["items"].size(); }
Json pages(Program& p) {
  const Json inspected = p.command("document.inspect");
  Json out = Json::array();
  for (const Json& spread : inspected["spreads"]) out.push_back(spread["pages"]);
  return out;
}

// Two copies 40 points down and right of everything selected.
const Previewed k_step{"edit.stepAndRepeat",
                       "cmd:edit.stepAndRepeat",
                       {{"count", "2"}, {"horizontal", "40 pt"}, {"vertical", "40 pt"}},
                       item_count,
                       [](Program& p) { p.command("edit.selectAll"); }};
const Previewed k_margins{"layout.marginsAndColumns",
                          "marginsAndColumns",
                          {{"link", false}, {"marginTop", "100 pt"}, {"marginInside", "90 pt"}, {"columns", "3"}},
                          pages};
// "document.inspect" does not list guides: the canvas alone shows them.
const Previewed k_guides{"layout.createGuides", "createGuides", {{"rows", "4"}, {"columns", "3"}}};

Json corners(Program& p) {
  Json out = Json::array();
  const Json inspected = p.command("document.inspect");
  for (const Json& item : inspected["spreads"][0]["items"])
    out.push_back(item.value("corners", Json(nullptr)));
  return out;
}
// Linked as seeded from plain frames, so the top left's size and shape go to all four corners.
const Previewed k_corners{"object.cornerOptions",
                          "cmd:object.cornerOptions",
                          {{"size0", "24 pt"}, {"shape0", "bevel"}},
                          corners,
                          [](Program& p) { p.command("edit.selectAll"); }};

TEST(StepAndRepeatWindow, PreviewShowsTheCopiesOnTheCanvasAndCancelTakesThemAway) { previews_and_cancels(k_step); }
TEST(StepAndRepeatWindow, OkCommitsWhatThePreviewShowedAsOneUndoStep) { ok_commits_the_preview(k_step); }
TEST(MarginsAndColumnsWindow, PreviewMovesTheMarginsOnTheCanvasAndCancelPutsThemBack) {
  previews_and_cancels(k_margins);
}
TEST(MarginsAndColumnsWindow, OkCommitsWhatThePreviewShowedAsOneUndoStep) { ok_commits_the_preview(k_margins); }
TEST(CreateGuidesWindow, PreviewDrawsTheGuidesOnTheCanvasAndCancelTakesThemAway) { previews_and_cancels(k_guides); }
TEST(CreateGuidesWindow, OkCommitsWhatThePreviewShowedAsOneUndoStep) { ok_commits_the_preview(k_guides); }
TEST(CornerOptionsWindow, PreviewCutsTheCornersOnTheCanvasAndCancelPutsThemBack) { previews_and_cancels(k_corners); }
TEST(CornerOptionsWindow, OkKeepsThePreviewedCornersAsOneUndoStep) {
  ok_commits_the_preview(k_corners);
  Program p;
  ASSERT_NE(p.window, 0u) << p.process.err();
  k_corners.prepare(p);
  (void)open_previewed(p, k_corners);
  (void)previewed(p);
  click_ok(p, dialog_rect(p));
  ASSERT_TRUE(p.settled([](const Json& s) { return s["dialog"].is_null(); })["dialog"].is_null());
  const Json kept = corners(p);
  ASSERT_FALSE(kept.empty());
  for (const Json& item : kept) {
    ASSERT_TRUE(item.is_array()) << kept.dump();
    for (const Json& c : item) EXPECT_EQ(c, (Json{{"shape", "bevel"}, {"size", 24.0}}));
  }
}

}  // namespace
}  // namespace vt::app_ui
