// The task bar: its placement as a table (below, above, clamped at each edge, pinned in and out of
// the area), the show conditions, the variant, the alignment icons and the commands; then drawn
// headless over a real session: under a selected frame and following it, the "More" menu's pin,
// unpin, reset and hide, Fit Text on a text frame, Group for two, and the grip's drag pinning it.

#include <gtest/gtest.h>
#include <imgui.h>

#include <fmt/format.h>

#include <cmath>

#include "app-ui/app/app.h"
#include "app-ui/chrome/taskbar/taskbar.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/typing_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::taskbar {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

// Joins the id and the dumped parameters, so one string comparison covers both, down to the number
// type: a float of 30 dumps as 30.0.
std::string text(const Command& c) { return c.id + " " + c.params.dump(); }

// Works on plain numbers without a toolkit. The edges and widths are whole or half points, which
// floats hold exactly, so results are compared for equality and not within a tolerance.
TEST(TaskBarPlace, BelowAboveClampedAndPinned) {
  // With a bar of 200 × 36 and the margin of 8, the corner may lie from 8 to 592 across (800 - 200
  // - 8) and from 8 to 556 down (600 - 36 - 8).
  const ui::Rect area{{0, 0}, {800, 600}};
  // Room below needs 14 + 36 + 8 = 58 points. An anchor ending at 542 puts the bar at 556, ending
  // at 592, which just fits; one ending at 542.5 does not, so the bar goes to 400 - 14 - 36 = 350.
  const struct {
    const char* what;
    ui::Rect anchor, canvas;
    float width;
    Pin pin;
    ui::Vec2 want;
  } cases[] = {
      {"centred 14 below", {{300, 100}, {500, 200}}, area, 200, {}, {300, 214}},
      // Room below ends 58 points above the bottom edge.
      {"bottom 58 above the edge: below", {{300, 400}, {500, 542}}, area, 200, {}, {300, 556}},
      {"bottom 57.5 above the edge: above, 50 over its top", {{300, 400}, {500, 542.5f}}, area, 200, {}, {300, 350}},
      {"reaching above the area: 8 below its top", {{300, -100}, {500, 590}}, area, 200, {}, {300, 8}},
      {"an area 48 high keeps the top", {{300, 10}, {500, 30}}, {{0, 0}, {800, 48}}, 200, {}, {300, 8}},
      {"an area 47 high: 44 above its bottom", {{300, 10}, {500, 30}}, {{0, 0}, {800, 47}}, 200, {}, {300, 3}},
      {"wider than the area: centred", {{-1000, 100}, {2000, 200}}, area, 200, {}, {400, 214}},
      {"clamped 8 inside the left edge", {{-2000, 100}, {1000, 200}}, area, 200, {}, {8, 214}},
      {"clamped 8 inside the right edge", {{0, 100}, {3000, 200}}, area, 200, {}, {592, 214}},
      {"area narrower than the bar: left edge wins", {{0, 100}, {100, 200}}, {{0, 0}, {150, 600}}, 200, {}, {8, 214}},
      {"the first width 420", {{300, 100}, {500, 200}}, area, k_first_width, {}, {190, 214}},
      {"pinned", {{300, 100}, {500, 200}}, area, 200, std::array{100.0f, 50.0f}, {100, 50}},
      {"pinned from the area's corner", {{0, 0}, {1, 1}}, {{100, 50}, {900, 650}}, 200, std::array{10.0f, 10.0f}, {110, 60}},
      {"pinned outside: clamped", {{300, 100}, {500, 200}}, area, 200, std::array{5000.0f, -40.0f}, {592, 8}},
  };
  // The trace names the failing row, since both expectations are shared by the whole table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ui::Vec2 at = place(c.anchor, c.canvas, c.width, c.pin);
    EXPECT_EQ(at.x, c.want.x);
    EXPECT_EQ(at.y, c.want.y);
  }
  // The right-hand bound is 100 - 200 - 8 = -108 and the lower one 30 - 36 - 8 = -14, both less
  // than the margin, so the order of the two clamps decides the result.
  const ui::Vec2 small = inside({{0, 0}, {100, 30}}, {50, 50}, 200);
  EXPECT_EQ(small.x, 8.0f) << "too small: the top-left bound wins";
  EXPECT_EQ(small.y, 8.0f);
  // The wanted corner is past both far bounds, so each axis is pulled back on its own.
  const ui::Vec2 kept = inside(area, {700, 580}, 200);
  EXPECT_EQ(kept.x, 592.0f);
  EXPECT_EQ(kept.y, 556.0f);
  // The two share only the corner point (10, 10), the smallest contact there can be.
  EXPECT_TRUE(touches({{0, 0}, {10, 10}}, {{10, 10}, {20, 20}})) << "edges touch";
  // A gap of half a point on one axis is enough to part them, even though the other axis overlaps
  // fully; the next line checks the same for the vertical axis.
  EXPECT_FALSE(touches({{0, 0}, {10, 10}}, {{10.5f, 0}, {20, 20}}));
  EXPECT_FALSE(touches({{0, 0}, {10, 10}}, {{0, 10.5f}, {20, 20}}));
}

// Covers the decisions that need no drawing, so a changed label, icon name or command parameter
// fails here before the drawn tests are looked at.
TEST(TaskBarModel, ShowConditionsVariantIconsAndCommands) {
  // The smallest set of facts that shows the bar. The rows below each vary it, and fields they
  // leave out keep the defaults of Facts, such as no press.
  const Facts base{.task_bar = true, .document = true, .items = 1};
  // A press hides the bar unless one of three facts excuses it: a widget took it, it is over a
  // floating area, or it drags the grip. Each excuse has its own row, so none can hide the loss of
  // another.
  const struct {
    const char* what;
    Facts f;
    bool want;
  } shows[] = {
      {"an item", base, true},
      {"off", {.task_bar = false, .document = true, .items = 1}, false},
      {"no document", {.task_bar = true, .document = false, .items = 1}, false},
      {"nothing selected", {.task_bar = true, .document = true}, false},
      {"a text selection", {.task_bar = true, .document = true, .text_selection = true}, true},
      {"a press nothing took", {.task_bar = true, .document = true, .items = 1, .pressed = true}, false},
      {"a press a widget took", {.task_bar = true, .document = true, .items = 1, .pressed = true, .widget_active = true}, true},
      {"a press over a floating area", {.task_bar = true, .document = true, .items = 1, .pressed = true, .over_floating = true}, true},
      {"the grip dragged", {.task_bar = true, .document = true, .items = 1, .pressed = true, .grip_dragged = true}, true},
  };
  for (const auto& c : shows) EXPECT_EQ(shown(c.f), c.want) << c.what;

  panels::SelInfo one_text;
  one_text.count = 1;
  one_text.is_text_frame = true;
  // Still flagged as a text frame, so the count alone must turn the variant to objects.
  panels::SelInfo two_text = one_text;
  two_text.count = 2;
  panels::SelInfo rect;
  rect.count = 1;
  EXPECT_EQ(variant(false, one_text), Variant::text);
  EXPECT_EQ(variant(false, two_text), Variant::object);
  EXPECT_EQ(variant(false, rect), Variant::object);
  // A text selection wins over whatever the item info says, and also over having none.
  EXPECT_EQ(variant(true, rect), Variant::text);
  EXPECT_EQ(variant(true, std::nullopt), Variant::text);
  EXPECT_EQ(variant(false, std::nullopt), Variant::object);

  // The four justified values share one icon, and what is neither right, centred nor justified
  // falls back to the left icon, as towardsSpine shows.
  const std::pair<const char*, const char*> icons[] = {
      {"right", "palign-right"},
      {"center", "palign-center"},
      {"leftJustified", "palign-justify-left"},
      {"rightJustified", "palign-justify-left"},
      {"centerJustified", "palign-justify-left"},
      {"fullyJustified", "palign-justify-left"},
      {"left", "palign-left"},
      {"towardsSpine", "palign-left"},
      {"", "palign-left"},
  };
  for (const auto& [align, icon] : icons) EXPECT_EQ(align_icon(align), icon) << align;

  // Gathering the entries into one string checks labels, values, their number and their order at
  // once.
  std::string aligns;
  for (const Choice& c : align_choices()) aligns += fmt::format("{}={} ", c.label, c.value);
  EXPECT_EQ(aligns, "Align Left=left Align Center=center Align Right=right Justify=leftJustified Justify All=fullyJustified ");
  // Built through the command rather than the raw values, so each menu value is also seen to
  // arrive as autoSize.
  std::string sizes;
  for (const Choice& c : auto_size_choices()) sizes += text(auto_size_command(c.value)) + "|";
  EXPECT_EQ(sizes,
            R"(object.textFrameOptions {"autoSize":"off"}|object.textFrameOptions {"autoSize":"heightOnly"}|)"
            R"(object.textFrameOptions {"autoSize":"widthOnly"}|object.textFrameOptions {"autoSize":"heightAndWidth"}|)");
  EXPECT_EQ(text(align_command("center")), R"(type.para {"attrs":{"align":"center"}})");
  // Unpinning ignores the offset: the {1, 2} given here must not appear in the parameters.
  EXPECT_EQ(text(pin_command(true, {1, 2})), R"(window.taskBarPin {"on":false})");
  EXPECT_EQ(text(pin_command(false, {12.5f, 30})), R"(window.taskBarPin {"at":[12.5,30.0],"on":true})");
  // A drag sends only the place, without "on"; the command takes a place alone as pinning, which
  // the menu test below relies on too.
  EXPECT_EQ(text(drag_command({4, 5})), R"(window.taskBarPin {"at":[4.0,5.0]})");
  EXPECT_EQ(text(*weight_command(2)), R"(object.stroke {"weight":2.0})");
  // Not-a-number and infinity give no command at all, so neither can reach the document as a
  // weight.
  EXPECT_FALSE(weight_command(std::nan("")));
  EXPECT_FALSE(weight_command(INFINITY));
  EXPECT_EQ(k_max_weight, 800.0);
  EXPECT_EQ(k_height, 36.0f);
}

// [SECTION] Drawn over a real session

constexpr ui::Rect k_canvas{{40, 30}, {1240, 830}};
// Screen position given to the page's origin. It stands in for scrolling and zoom, so a document
// point maps to the screen by one addition.
constexpr ui::Vec2 k_page_at{100, 80};

// An app with one selected rectangle, plus helpers that draw the bar and work it as a user would.
// The order of members matters: `app` refers into `f`, so `f` must be declared, and thus built,
// first.
struct Bar {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  Harness h;
  std::uint64_t id = 0;
  Bar() {
    // Widgets are found by their English labels, so the language must not depend on the machine.
    app.state.language = "en";
    h.facts = {{1280.0f, 900.0f}, 1.0f, true, false, false, false, false};
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}, {"facingPages", false}}));
    // Kept for the tests that read the rectangle back from the document.
    id = make({100, 100, 300, 200}, false);
    EXPECT_TRUE(app.run("tool.select", Json{{"tool", "selection"}}));
    select({id});
  }
  // Returns 0 when the command fails or its result has no id, so a failed creation shows up later
  // as a missing selection or item and not as a crash here.
  std::uint64_t make(std::array<double, 4> r, bool text) {
    Json p{{"spread", 0}, {"rect", {r[0], r[1], r[2], r[3]}}};
    if (text) p["content"] = "text";
    const auto made = app.session.execute("frame.create", p);
    return made && made->contains("id") ? (*made)["id"].get<std::uint64_t>() : 0;
  }
  // Writes the selection straight into the document state instead of running a command, so the
  // last command that sent() reports stays the one the bar issued. Needs an open document.
  void select(std::vector<std::uint64_t> ids) {
    std::vector<doc::ItemId> items;
    for (const std::uint64_t i : ids) items.push_back(doc::ItemId{i});
    app.session.active()->selection = doc::Selection::of_items(std::move(items));
  }
  /// The selection's screen rectangle: its bounds at 1:1 from a fixed place.
  ui::Rect anchor() {
    // Without item info the anchor is an empty rectangle, and the bar's own conditions decide
    // whether it is drawn.
    const auto info = panels::sel_info(app);
    if (!info) return {};
    const auto& b = info->bounds;
    return {{k_page_at.x + float(b[0]), k_page_at.y + float(b[1])}, {k_page_at.x + float(b[2]), k_page_at.y + float(b[3])}};
  }
  // The anchor is worked out inside the drawing callback, so a selection or move made since the
  // last frame already counts in this one.
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { show(app, h.tk, anchor(), k_canvas, 0); });
  }
  // Returns the first match, so a label used by two widgets would hide the second.
  std::optional<ui::access::Node> node(std::string_view label) {
    for (const ui::access::Node& n : ui::access::nodes(h.tk))
      if (n.label == label) return n;
    return std::nullopt;
  }
  std::optional<ui::Rect> rect(std::string_view label) {
    const auto n = node(label);
    if (!n) return std::nullopt;
    // Prefers the rectangle recorded for the current frame and falls back to the previous one.
    if (auto r = ui::rects::find(h.tk, n->id)) return r;
    return ui::rects::previous(h.tk, n->id);
  }
  // Draws twice first so that the bar has settled at its real width before the target is located.
  // Move, press and release then go in separate frames, and a last frame lets the effect show.
  // False means the label has no known rectangle.
  bool click(std::string_view label) {
    frame();
    frame();
    const std::optional<ui::Rect> r = rect(label);
    if (!r) return false;
    const ui::Vec2 p{(r->min.x + r->max.x) / 2, (r->min.y + r->max.y) / 2};
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
    frame();
    return true;
  }
  /// Types `text` into the shown field `id`.
  bool enter(std::string_view id, const char* text) {
    // Two frames for the same reason as in click(): the field moves when the bar's real width
    // replaces the assumed one.
    frame();
    frame();
    std::optional<ui::Rect> r;
    // Fields are looked up by the id they were published under, not by label; if several share the
    // id, the last one wins.
    if (const auto* fields = h.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& f : *fields)
        if (f.id == id) r = f.rect;
    if (!r) return false;
    const ui::Vec2 p{r->min.x + 25.0f, (r->min.y + r->max.y) / 2};
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
    // Each batch of typing events gets a frame of its own, in order; a newline at the end of the
    // text commits the value.
    for (std::vector<ui::InputEvent>& events : app_ui::testing::replace_typing(text)) frame(std::move(events));
    frame();
    return true;
  }
  // Reads the newest log entry, so at least one command must have been run.
  std::string sent() const {
    const engine::CommandCall& c = app.session.command_log.back();
    return c.id + " " + c.params.get().dump();
  }
  /// The bar's offset in the canvas area, as it was last drawn.
  ui::Vec2 offset() const {
    // The (-1, -1) stands for no bar on screen.
    return app.task_bar_on_screen ? ui::Vec2{(*app.task_bar_on_screen)[0], (*app.task_bar_on_screen)[1]} : ui::Vec2{-1, -1};
  }
};

TEST(TaskBarDrawn, UnderTheSelectedFrameFollowingItWithTheObjectControls) {
  Bar b;
  // The first frame places the bar by the assumed 420 points and measures it; the second centres
  // it by the measured width. Positions are read only after that.
  b.frame();
  b.frame();
  ASSERT_TRUE(b.node("More Options")) << "the bar is drawn";
  EXPECT_TRUE(b.node("Task Bar fill"));
  EXPECT_TRUE(b.node("Task Bar stroke"));
  EXPECT_FALSE(b.node("Group")) << "one item";
  EXPECT_FALSE(b.node("Fit Text")) << "a rectangle";
  const ui::Rect a = b.anchor();
  // The offset counts from the canvas area, not the screen: a selection ending at 280 gives 280 +
  // 14 - 30 = 264.
  EXPECT_EQ(b.offset().y, a.max.y + k_gap - k_canvas.min.y) << "14 below the selection";
  const auto more = b.rect("More Options");
  ASSERT_TRUE(more);
  // The real width from the second frame on: the bar is centred on the selection.
  const auto grip = b.rect("Move Bar");
  ASSERT_TRUE(grip);
  // Back from an offset in the canvas area to screen points, to compare with widget rectangles.
  const float bar_left = b.offset().x + k_canvas.min.x;
  // The bar ends 8 points after its last button.
  const float bar_right = more->max.x + 8.0f;
  EXPECT_NEAR((bar_left + bar_right) / 2, (a.min.x + a.max.x) / 2, 1.0f);
  EXPECT_NEAR(grip->min.x, bar_left + 4.0f, 0.5f) << "inner margin 4";

  ASSERT_TRUE(b.app.run("transform.move", Json{{"dx", 50}, {"dy", 120}}));
  // Read after the move but before the next frame, so it still holds the place the bar was drawn
  // at before the rectangle moved.
  const ui::Vec2 before = b.offset();
  b.frame();
  b.frame();
  EXPECT_EQ(b.offset().x, before.x + 50);
  EXPECT_EQ(b.offset().y, before.y + 120) << "the bar follows the frame";

  // The weight keeps to 0 to 800 points here.
  ASSERT_TRUE(b.enter("tb_sw", "900\n"));
  // 900 is cut to the limit before it is sent, so the log shows 800; 799 below passes unchanged,
  // which shows that the limit is no lower.
  EXPECT_EQ(b.sent(), R"(object.stroke {"weight":800.0})");
  ASSERT_TRUE(b.enter("tb_sw", "799\n"));
  EXPECT_EQ(b.sent(), R"(object.stroke {"weight":799.0})");
  // Checks the document as well as the log: the command was not only sent but took effect.
  EXPECT_EQ(b.app.session.active()->doc->item(doc::ItemId{b.id})->stroke->weight, 799.0);

  ASSERT_TRUE(b.app.run("edit.deselectAll", Json::object()));
  b.frame();
  b.frame();
  EXPECT_FALSE(b.node("More Options")) << "an empty selection shows no bar";
}

// Walks one bar through free, pinned, free, pinned by command, reset and hidden. Each step starts
// from the state the last one left, so the order cannot be changed freely.
TEST(TaskBarDrawn, TheMoreMenuPinsUnpinsResetsAndHides) {
  Bar b;
  b.frame();
  b.frame();
  const ui::Vec2 at = b.offset();
  ASSERT_TRUE(b.click("More Options"));
  ASSERT_TRUE(b.node("Reset Bar Position"));
  EXPECT_EQ(b.node("Reset Bar Position")->enabled, false) << "only while pinned";
  ASSERT_TRUE(b.click("Pin Bar Position"));
  ASSERT_TRUE(b.app.state.task_bar_pin);
  // Compared exactly: pinning uses the offset the bar was drawn at, so the bar must not jump by
  // even a fraction.
  EXPECT_EQ((*b.app.state.task_bar_pin)[0], at.x) << "pinned exactly where it is";
  EXPECT_EQ((*b.app.state.task_bar_pin)[1], at.y);
  // Moves the selection away, which would carry an unpinned bar along.
  ASSERT_TRUE(b.app.run("transform.move", Json{{"dx", 60}, {"dy", 60}}));
  b.frame();
  b.frame();
  EXPECT_EQ(b.offset().x, at.x) << "a pinned bar stays";
  EXPECT_EQ(b.offset().y, at.y);
  ASSERT_TRUE(b.click("More Options"));
  ASSERT_TRUE(b.click("Pin Bar Position"));
  EXPECT_FALSE(b.app.state.task_bar_pin) << "pinned, the entry unpins";
  // A place alone is enough to pin, without "on"; the Reset entry being enabled below confirms it.
  ASSERT_TRUE(b.app.run("window.taskBarPin", Json{{"at", {5, 5}}}));
  ASSERT_TRUE(b.click("More Options"));
  ASSERT_TRUE(b.node("Reset Bar Position"));
  EXPECT_EQ(b.node("Reset Bar Position")->enabled, true);
  ASSERT_TRUE(b.click("Reset Bar Position"));
  EXPECT_FALSE(b.app.state.task_bar_pin);
  // Each choice needs the menu opened anew.
  ASSERT_TRUE(b.click("More Options"));
  ASSERT_TRUE(b.click("Hide Bar"));
  EXPECT_FALSE(b.app.state.task_bar);
  b.frame();
  EXPECT_FALSE(b.node("More Options"));
}

// Checks the switch between the variants: one text frame brings the text controls, two bring the
// object controls.
TEST(TaskBarDrawn, ATextFrameShowsFitTextAndTwoShowGroup) {
  Bar b;
  const std::uint64_t t1 = b.make({100, 300, 300, 400}, true), t2 = b.make({320, 300, 500, 400}, true);
  b.select({t1});
  // The button itself applies height only; the other sizes come from the options menu next to it.
  ASSERT_TRUE(b.click("Fit Text"));
  EXPECT_EQ(b.sent(), R"(object.textFrameOptions {"autoSize":"heightOnly"})");
  const doc::Item* item = b.app.session.active()->doc->item(doc::ItemId{t1});
  ASSERT_TRUE(item && item->text_frame());
  EXPECT_EQ(item->text_frame()->options.auto_size, doc::AutoSize::height_only);
  ASSERT_TRUE(b.click("Fit Text options"));
  ASSERT_TRUE(b.click("Width Only"));
  EXPECT_EQ(b.sent(), R"(object.textFrameOptions {"autoSize":"widthOnly"})");
  EXPECT_TRUE(b.node("Paragraph alignment"));
  EXPECT_TRUE(b.node("Text Frame Options"));
  b.select({t1, t2});
  b.frame();
  b.frame();
  // Two text frames count as objects, so the text controls must be gone.
  EXPECT_FALSE(b.node("Fit Text"));
  ASSERT_TRUE(b.click("Group"));
  EXPECT_EQ(b.sent(), "object.group {}");
  // The two frames are replaced in the selection by the single group.
  EXPECT_EQ(b.app.session.active()->selection.items.size(), 1u);
}

// The grip must keep the bar shown although a button is down, and the pin must follow the pointer
// by the distance dragged.
TEST(TaskBarDrawn, DraggingTheGripPinsTheBarWhereItIsDropped) {
  Bar b;
  b.frame();
  b.frame();
  const ui::Vec2 at = b.offset();
  const auto grip = b.rect("Move Bar");
  ASSERT_TRUE(grip);
  const ui::Vec2 p{(grip->min.x + grip->max.x) / 2, (grip->min.y + grip->max.y) / 2};
  b.frame({move_to(p)});
  b.frame({press(p)});
  // Two moves in separate frames, with targets counted from the press: the end result must be (70,
  // 100), not the sum of both, (100, 180).
  b.frame({move_to({p.x + 30, p.y + 80})});
  b.frame({move_to({p.x + 70, p.y + 100})});
  b.frame({release({p.x + 70, p.y + 100})});
  b.frame();
  ASSERT_TRUE(b.app.state.task_bar_pin) << "a drag pins the bar";
  // Here a small tolerance is needed, since the place comes from adding and subtracting pointer
  // positions.
  EXPECT_NEAR((*b.app.state.task_bar_pin)[0], at.x + 70, 0.01);
  EXPECT_NEAR((*b.app.state.task_bar_pin)[1], at.y + 100, 0.01);
  // The drawn place must agree with the stored pin, so the drop is not clamped or shifted
  // afterwards.
  EXPECT_NEAR(b.offset().x, at.x + 70, 0.01);
  EXPECT_NEAR(b.offset().y, at.y + 100, 0.01);
}

}  // namespace
}  // namespace vt::app_ui::taskbar
