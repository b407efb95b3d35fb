// The docking surface frame, headless: refusals, the gestures of the tree walk as actions, the
// drag check against the layout, right-to-left, and the records it keeps.

#include "ui/docking/surface.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "ui/docking/render/draw.h"
#include "ui/docking/render/renderer.h"
#include "ui/focus.h"
#include "ui/ids.h"
#include "ui/memory.h"
#include "ui/tests/dock_harness.h"

namespace vt::ui::docking {
namespace {

using namespace vt::ui::testing;

// Builds a leaf holding one panel, which is also the active one (index 0). The name is pasted in
// without escaping, so it must not contain quotes or backslashes.
std::string tabs_json(std::string_view panel) {
  return std::string(R"({"Tabs": {"panels": [")") + std::string(panel) + R"("], "active": 0}})";
}
// The children are finished JSON nodes, so calls nest to any depth. The ratio goes through
// std::to_string, which writes six decimals: 0.537 becomes 0.537000.
std::string split_json(std::string_view axis, std::string first, std::string second, float ratio = 0.5f) {
  return std::string(R"({"Split": {"axis": ")") + std::string(axis) + R"(", "size": {"Ratio": )" +
         std::to_string(ratio) + R"(}, "first": )" + first + R"(, "second": )" + second + "}}";
}
std::string layout_json(const std::string& root) { return R"({"root": )" + root + R"(, "floating": []})"; }

// Two single-panel panes side by side. With the default ratio of 0.5 and a gap of 4, each gets
// (800 - 4) / 2 = 398 points of width.
const std::string k_two = layout_json(split_json("Horizontal", tabs_json("a"), tabs_json("b")));
// The second pane is itself split top and bottom, so there are two dividers: the outer one at path
// {} and the inner one at path {true}, where true means the second child. They meet near (400,
// 300), which the crossing test presses.
const std::string k_cross =
    layout_json(split_json("Horizontal", tabs_json("a"), split_json("Vertical", tabs_json("b"), tabs_json("c"))));

// Null when the action is of another kind. The pointer refers into the action passed in, so it
// must not be used after the vector holding that action is replaced, for instance by another
// frame.
const Action::ResizeSplit* resize_of(const Action& a) { return std::get_if<Action::ResizeSplit>(&a.kind); }

TEST(Surface, ADividerDragResizesItsSplit) {
  // 800 wide with a gap of 4: panes of 398, the divider from 398 to 402.
  struct Case {
    bool right_to_left;
    float ratio;
  };
  // Ratios are taken over the width without the gap, 800 - 4 = 796. Moving 40 to the right makes
  // the first pane 398 + 40 = 438 wide. Right to left, the first pane is the right one, so the
  // same movement shrinks it to 398 - 40 = 358.
  for (const Case c : {Case{false, 438.0f / 796.0f}, Case{true, 358.0f / 796.0f}}) {
    DockHarness d(k_two);
    d.style.right_to_left = c.right_to_left;
    d.frame();
    const auto actions = d.drag({400, 300}, {40, 0});
    ASSERT_EQ(actions.size(), 1u) << c.right_to_left;
    const auto* r = resize_of(actions[0]);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->path, SplitPath{});
    EXPECT_NEAR(r->size.value, c.ratio, 1e-5);
    // Feeding the action back through the layout shows that its path and size are accepted as they
    // stand and that the ratio is stored unchanged.
    ASSERT_TRUE(d.layout.apply(actions[0]));
    EXPECT_NEAR(std::get<Split>(d.layout.root->kind).size.value, c.ratio, 1e-5);
  }
}

TEST(Surface, ACrossingTakesThePressAndResizesBothSplitsInOneFrame) {
  // The crossing lies over the outer divider (and is shown after it): it wins the press.
  DockHarness d(k_cross);
  d.frame({move_to({400, 300})});
  d.frame({press({400, 300})});
  // The pointer moves by (+10, -5) from the press. The outer first pane goes from 398 to 408 of
  // 796, and the inner one from 298 to 293 of 596, both from this single frame.
  d.frame({move_to({410, 295})});
  ASSERT_EQ(d.last.actions.size(), 2u);
  const auto* outer = resize_of(d.last.actions[0]);
  const auto* inner = resize_of(d.last.actions[1]);
  ASSERT_TRUE(outer && inner);
  EXPECT_EQ(outer->path, SplitPath{});
  EXPECT_NEAR(outer->size.value, 408.0f / 796.0f, 1e-5);
  EXPECT_EQ(inner->path, SplitPath{true});
  EXPECT_NEAR(inner->size.value, 293.0f / 596.0f, 1e-5);
  // A crossing has no path of its own, so its id is made from the paths of both splits it joins,
  // the outer one first.
  const WidgetId crossing = dock_id(0xD0C, "intersection", SplitPath{}, SplitPath{true});
  ASSERT_TRUE(d.shown(crossing));
  // The actions were not applied to the layout, so the crossing is still where it was pressed: it
  // starts at the outer divider's left edge, 398, and its height of 12 is centred on y = 300.
  EXPECT_EQ(*d.shown(crossing), (Rect{{398, 294}, {406, 306}}));
}

TEST(Surface, AStackToggleOpensAndClosesItsEntry) {
  // Entry a is open and b is closed. Only a's toggle is used, so the expected action is the
  // closing one.
  DockHarness d(layout_json(
      R"({"Stack": {"entries": [{"panel": "a", "open": true}, {"panel": "b", "open": false}]}})"));
  const WidgetId toggle = dock_id(0xD0C, "collapse", "a");
  const auto at = d.shown(toggle);
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, (Rect{{782, 0}, {800, 26}}));
  // A drag over no distance is a press and release in place, that is, a click. The point lies
  // inside the toggle's rectangle checked above, 782 to 800 by 0 to 26.
  const auto actions = d.drag({790, 13}, {0, 0});
  ASSERT_EQ(actions.size(), 1u);
  const auto* s = std::get_if<Action::SetStackOpen>(&actions[0].kind);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->panel, "a");
  // The action carries the wanted state and not a flip: a was open, so it asks for false.
  EXPECT_FALSE(s->open);
  EXPECT_EQ(d.content.drawn, std::vector<std::string>{"a"}) << "a closed entry draws no body";
}

TEST(Surface, ARefusedFrameReportsWhyAndDrawsNothing) {
  struct Case {
    const char* name;
    std::string layout;
    // May be empty, for a case whose layout alone causes the refusal. Calling an empty
    // std::function throws, hence the test before the call.
    std::function<void(DockHarness&)> change;
    DockError error;
  };
  const std::vector<Case> cases = {
      {"a panel twice", layout_json(split_json("Horizontal", tabs_json("a"), tabs_json("a"))), {},
       DockError::duplicate_panel},
      {"a maximum width past 1,000,000", k_two,
       [](DockHarness& d) { d.content.limits_of["a"] = Limits{{0, 0}, {1'000'001, 10}}; },
       DockError::invalid_geometry},
      {"a minimum above the maximum", k_two, [](DockHarness& d) { d.content.limits_of["b"] = Limits{{20, 0}, {10, 10}}; },
       DockError::invalid_geometry},
      {"an invalid style", k_two, [](DockHarness& d) { d.style.header_height = 0; }, DockError::invalid_geometry},
      {"an empty rectangle", k_two, [](DockHarness& d) { d.rect.max.x = d.rect.min.x; }, DockError::invalid_geometry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The duplicate panel gets through parsing, so it is the frame that has to refuse it. The
    // assertion keeps these two stages apart.
    auto layout = read_layout(c.layout);
    ASSERT_TRUE(layout);
    // The harness starts from a valid layout, and the case's layout and change are put in
    // afterwards, so the refusal comes from the frames run below.
    DockHarness d(k_two);
    d.layout = *layout;
    if (c.change) c.change(d);
    // A tab drag running when the frame is refused ends with it.
    d.frame({move_to({100, 100})}, [&] { EXPECT_TRUE(begin_drag(d.h.tk, 0xD0C, "a", {{0, 0}, {50, 20}})); });
    d.frame();
    EXPECT_EQ(d.last.error, c.error);
    EXPECT_TRUE(d.last.actions.empty());
    // The harness drew bodies for a valid layout to begin with, so this also relies on `drawn`
    // holding the latest frame's bodies only.
    EXPECT_TRUE(d.content.drawn.empty());
    EXPECT_FALSE(d.h.tk.memory().temporary<Drag>(dock_key(0xD0C, keys::drag)));
  }
}

TEST(Surface, ADragLastsWhileTheHostAppliesOnlyItsActions) {
  DockHarness d(k_two);
  // Looks the record up afresh on each call, so no pointer into the memory is kept from one frame
  // to the next.
  auto drag = [&] { return d.h.tk.memory().temporary<Drag>(dock_key(0xD0C, keys::drag)) != nullptr; };
  // A divider moved by the frame's own action: the drag goes on while the button is held.
  d.frame({move_to({400, 300})});
  // One press serves two purposes: it grabs the divider, so that the next move yields an action,
  // and it holds the button down, which the tab drag begun here needs in order to last.
  d.frame({press({400, 300})}, [&] { EXPECT_TRUE(begin_drag(d.h.tk, 0xD0C, "a", {{0, 0}, {50, 20}})); });
  d.frame({move_to({420, 300})});
  ASSERT_EQ(d.last.actions.size(), 1u);
  // Applies what the frame itself returned. The layout then differs from the one last shown, but
  // only by the surface's own action, which must not count as a change from outside.
  d.apply();
  d.frame();
  EXPECT_TRUE(drag());
  // A panel closed by someone else: cancelled.
  ASSERT_TRUE(d.layout.apply(Action::Close{"b"}));
  d.frame();
  EXPECT_FALSE(drag());
}

TEST(Surface, APassRunAgainGetsNoInputSoAGestureActsOnce) {
  DockHarness d(k_two);
  d.frame({move_to({400, 300})});
  d.frame({press({400, 300})});
  // The move's frame is laid out twice: the first pass asks to be thrown away.
  std::vector<Action> every_pass;
  int passes = 0;
  // Calls the toolkit's frame directly, so that the body can show the surface itself and see the
  // output of each pass.
  d.h.frame({move_to({430, 300})}, [&] {
    Area a{d.h.tk, d.rect};
    const DockOutput out = d.area.show_content(a, d.layout, d.style, d.content);
    every_pass.insert(every_pass.end(), out.actions.begin(), out.actions.end());
    // The counter is compared before it is raised, so only the first pass asks to be discarded;
    // the second one is left to stand.
    if (passes++ == 0) {
      EXPECT_TRUE(d.h.tk.request_discard());
    }
  });
  EXPECT_EQ(passes, 2);
  ASSERT_EQ(every_pass.size(), 1u);
  // The move is 30 points from the press, so 398 + 30 = 428 of 796. Had both passes acted, the
  // count above would be two.
  EXPECT_NEAR(resize_of(every_pass[0])->size.value, 428.0f / 796.0f, 1e-5);
}

TEST(Surface, CancellingLetsTheHeldDividerGoAndListsTheOwnedWidgets) {
  DockHarness d(k_two);
  const WidgetId divider = dock_id(0xD0C, "split", SplitPath{});
  d.frame({move_to({400, 300})});
  d.frame({press({400, 300})});
  // These two records are planted by hand to stand for a resize in progress, so that the cancel
  // has something to remove. The anchor is keyed by the widget as well as by the surface.
  d.h.tk.memory().set_temporary(dock_key(0xD0C, keys::pointer_resize), divider);
  d.h.tk.memory().set_temporary(dock_key(0xD0C, keys::pointer_anchor, divider), Vec2{1, 2});
  d.frame({}, [&] {
    EXPECT_EQ(dragged_widget(d.h.tk), divider);
    cancel_drag(d.h.tk, 0xD0C);
    EXPECT_FALSE(dragged_widget(d.h.tk));
    Memory& m = d.h.tk.memory();
    EXPECT_FALSE(m.temporary<WidgetId>(dock_key(0xD0C, keys::pointer_resize)));
    EXPECT_FALSE(m.temporary<Vec2>(dock_key(0xD0C, keys::pointer_anchor, divider)));
    const auto* cancel = m.temporary<std::vector<WidgetId>>(dock_key(0xD0C, keys::cancel_native));
    ASSERT_TRUE(cancel);
    // The divider gets into the list by two routes and duplicates are not removed, so a reader of
    // this list must cope with the same id twice.
    EXPECT_EQ(std::count(cancel->begin(), cancel->end(), divider), 2) << "as the resize widget and as owned";
  });
  // No release was sent, so the button is still down. Without the cancel, this move of 40 points
  // would have produced a resize action.
  d.frame({move_to({440, 300})});
  EXPECT_TRUE(d.last.actions.empty()) << "the divider no longer follows the pointer";
}

TEST(Surface, BlockedInputCancelsADragOncePerBlocking) {
  DockHarness d(k_two);
  // A drag lasts while the button is held.
  auto start = [&] {
    d.frame({move_to({100, 100}), press({100, 100})},
            [&] { EXPECT_TRUE(begin_drag(d.h.tk, 0xD0C, "a", {{0, 0}, {50, 20}})); });
  };
  auto drag = [&] { return d.h.tk.memory().temporary<Drag>(dock_key(0xD0C, keys::drag)) != nullptr; };
  start();
  // The first frame that sees the flag go from false to true is the one that cancels. While the
  // flag stays true, a drag begun later is left alone.
  d.area.input_blocked = true;
  d.frame();
  EXPECT_FALSE(drag()) << "blocking cancels the drag";
  start();
  d.frame();
  EXPECT_TRUE(drag()) << "still blocked: not again";
  d.area.input_blocked = false;
  // This frame is needed for the surface to see the unblocked state. Without it the flag would
  // read true in two successive frames and the second blocking would go unnoticed.
  d.frame();
  d.area.input_blocked = true;
  d.frame();
  EXPECT_FALSE(drag()) << "blocked anew";
}

// A focused tab keeps the focus while it stays where it was or was moved by its own frame's
// actions; moved by anyone else, or gone, it gives it up.
TEST(Surface, TabFocusIsRecordedAndReleasedWhenTheTabMovesUnderIt) {
  struct Case {
    const char* name;
    // Applied to the layout between two frames. Closing b removes the split around a, which
    // changes a's place although a itself was not touched.
    std::optional<Action> by_host;
    // Whether the record is marked as if the tab's own frame had caused the change. The mark
    // excuses a move, but not the loss of the panel, as the last case shows.
    bool acted;
    bool kept;
  };
  const Case cases[] = {
      {"unchanged", std::nullopt, false, true},
      {"moved by the host", Action{Action::Close{"b"}}, false, false},
      {"moved by its own frame", Action{Action::Close{"b"}}, true, true},
      {"gone", Action{Action::Close{"a"}}, true, false},
  };
  const WidgetId tab = dock_id(0xD0C, "tab", std::string_view("a"));
  const MemoryId record = dock_key(0xD0C, keys::tab_focus);
  for (const Case& c : cases) {
    DockHarness d(k_two);
    d.frame({}, [&] { focus::request(d.h.tk, tab); });
    d.frame();
    ASSERT_EQ(focused_tab(d.h.tk, 0xD0C), "a") << c.name;
    const TabFocus* tf = d.h.tk.memory().temporary<TabFocus>(record);
    ASSERT_TRUE(tf) << c.name;
    // The place is recorded along with the panel; comparing it with the layout in the next frame
    // is what reveals that the tab has moved.
    EXPECT_EQ(tf->place, *d.layout.place("a")) << c.name;
    EXPECT_FALSE(tf->acted) << c.name;
    // Keeps the panel and place and changes the mark only, so the next frame sees an old place
    // together with an admitted action.
    if (c.acted) d.h.tk.memory().set_temporary(record, TabFocus{tf->panel, tf->place, true});
    if (c.by_host) {
      ASSERT_TRUE(d.layout.apply(*c.by_host)) << c.name;
    }
    d.frame();
    EXPECT_EQ(focus::has(d.h.tk, tab), c.kept) << c.name;
    // The surface's own record has to agree with the toolkit's focus: once the focus is given up,
    // no panel may be reported.
    EXPECT_EQ(focused_tab(d.h.tk, 0xD0C), c.kept ? std::optional<PanelId>("a") : std::nullopt) << c.name;
  }
}

TEST(Surface, RightToLeftMirrorsEveryRectangle) {
  DockHarness d(k_cross);
  const WidgetId a = dock_id(0xD0C, "tab", "a"), b = dock_id(0xD0C, "tab", "b");
  const auto la = d.shown(a), lb = d.shown(b);
  d.style.right_to_left = true;
  d.frame();
  const auto ra = d.shown(a), rb = d.shown(b);
  ASSERT_TRUE(la && lb && ra && rb);
  // Mirroring maps x to 800 - x, which swaps the edges: the new left edge comes from the old right
  // one. A tab from 0 to 60 would land at 740 to 800. Heights and rows stay as they were.
  for (const auto& [l, r] : {std::pair{*la, *ra}, std::pair{*lb, *rb}}) {
    EXPECT_FLOAT_EQ(r.min.x, 800 - l.max.x);
    EXPECT_FLOAT_EQ(r.max.x, 800 - l.min.x);
    EXPECT_FLOAT_EQ(r.min.y, l.min.y);
  }
}

TEST(Surface, AFixedLonePanelHasNoHeaderAndTheBodyIsMeasured) {
  DockHarness d(k_two);
  // Every flag is off but the last. Panel b keeps the fake's defaults and so serves as the
  // contrast with a header.
  d.content.permissions_of["a"] = Permissions{false, false, false, false, true};
  // The surface is 600 high, so a body of 900 cannot fit, with or without a header strip, while
  // one of 50 easily does.
  d.content.body_heights = {{"a", 900.0f}, {"b", 50.0f}};
  d.frame();
  d.frame();
  EXPECT_FALSE(d.shown(dock_id(0xD0C, "tab", "a"))) << "no header strip for a lone fixed panel";
  EXPECT_TRUE(d.shown(dock_id(0xD0C, "tab", "b")));
  const auto space = float_space(d.h.tk, 0xD0C);
  ASSERT_TRUE(space);
  ASSERT_EQ(space->content_heights.size(), 2u);
  for (const auto& e : space->content_heights) {
    EXPECT_EQ(e.fits, e.panel == "b") << e.panel;
    EXPECT_FLOAT_EQ(e.height, e.panel == "a" ? 900.0f : 50.0f);
  }
  EXPECT_FLOAT_EQ(space->right, 800.0f);
}

TEST(Surface, LockingKeepsOnlyTheDropFlags) {
  DockHarness d(k_two);
  render::Renderer r;
  r.content = &d.content;
  // The lock is applied when permissions are asked for and does not alter the content's own
  // answer, which is why clearing it below brings `movable` back on the same renderer.
  r.locked = true;
  const Permissions p = r.permissions("a");
  EXPECT_FALSE(p.movable || p.floatable || p.closable);
  EXPECT_TRUE(p.tab_target && p.split_target);
  r.locked = false;
  EXPECT_TRUE(r.permissions("a").movable);
}

TEST(Surface, TheFramesWidgetListStopsAtItsBound) {
  DockHarness d(k_two);
  render::Renderer r;
  r.area = 0xD0C;
  // Registers one id more than the bound. Ids start at 1, so the last one kept equals the count:
  // with a bound of 4, ids 1 to 5 would leave 1 to 4.
  for (WidgetId id = 1; id <= render::k_max_interactions + 1; ++id) r.register_interaction(d.h.tk, id);
  // An id already listed, offered when the list is full: it must neither be added nor push another
  // one out.
  r.register_interaction(d.h.tk, 1);
  EXPECT_EQ(r.interactions.size(), render::k_max_interactions);
  EXPECT_EQ(r.interactions.back(), WidgetId(render::k_max_interactions));
}

TEST(Surface, AWidgetRegisteredAgainInTheFrameIsListedOnce) {
  DockHarness d(k_two);
  render::Renderer r;
  r.area = 0xD0C;
  // Past the set's first growth, zero included, each id once more in the other order.
  std::vector<WidgetId> ids;
  // Multiples of 7919 are spread out but distinct, and id 0 is among them, so zero cannot double
  // as the mark of an empty slot.
  for (WidgetId id = 0; id < 3000; ++id) ids.push_back(id * 7919u);
  r.register_interactions(d.h.tk, ids);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) r.register_interaction(d.h.tk, *it);
  // The order of first registration is kept: offering the ids again in reverse neither adds nor
  // moves one. The bulk and the single call must therefore share one record of what is listed.
  EXPECT_EQ(r.interactions, ids);
}

TEST(DockStyle, ValidityAtTheBounds) {
  struct Case {
    const char* name;
    std::function<void(DockStyle&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"defaults", [](DockStyle&) {}, true},
      {"zone fraction 0.5", [](DockStyle& s) { s.zone_fraction = 0.5f; }, true},
      {"zone fraction 0.51", [](DockStyle& s) { s.zone_fraction = 0.51f; }, false},
      {"header 0", [](DockStyle& s) { s.header_height = 0; }, false},
      {"gap 0", [](DockStyle& s) { s.gap = 0; }, true},
      {"gap -0", [](DockStyle& s) { s.gap = -0.0f; }, true},
      {"gap 4096", [](DockStyle& s) { s.gap = 4096; }, true},
      {"gap 4097", [](DockStyle& s) { s.gap = 4097; }, false},
      {"a negative size", [](DockStyle& s) { s.edge_band = -1; }, false},
      {"not finite", [](DockStyle& s) { s.icon_size = NAN; }, false},
      {"iconic range inverted", [](DockStyle& s) { s.iconic_min_width = 300; }, false},
      {"font size 0", [](DockStyle& s) { s.tab_font.size = 0; }, false},
      {"drop line 0", [](DockStyle& s) { s.drop_line_width = 0; }, false},
  };
  for (const Case& c : cases) {
    // Each case starts from the defaults and changes one field, so a false result can only come
    // from that field. NaN deserves its case because every ordered comparison with it is false,
    // and a plain "less than zero" test would let it through.
    DockStyle s;
    c.change(s);
    EXPECT_EQ(s.valid(), c.valid) << c.name;
  }
}

TEST(DockStyle, LocalizedAsksEveryTextByItsKey) {
  EXPECT_EQ(dock_text_keys().size(), 24u);
  std::vector<std::string> asked;
  // A text for which the callback returns nothing keeps its default, so a partial translation
  // works. Here one key is answered and the other 23 fall back.
  const DockStyle s = DockStyle{}.localized([&](std::string_view key) -> std::optional<std::string> {
    asked.emplace_back(key);
    if (key == "dock.float") return "Frei";
    return std::nullopt;
  });
  EXPECT_EQ(asked.size(), 24u);
  EXPECT_EQ(asked.front(), "dock.float");
  EXPECT_EQ(asked.back(), "dock.floatHint");
  EXPECT_EQ(s.texts.float_panel, "Frei");
  EXPECT_EQ(s.texts.close_panel, "Close Panel");
  DockStyle::Look look{};
  look.panel_fill = {100, 200, 250, 255};
  // The backdrop is the panel fill at 60 percent. The colour is premultiplied, so all four
  // channels scale together: 100, 200, 250, 255 become 60, 120, 150, 153.
  EXPECT_EQ(DockStyle::from_visuals(look).backdrop_fill, (Premul{60, 120, 150, 153}));
}

TEST(FloatSpace, RecordContentKeepsAFitThatOnlyTheRoomTookAway) {
  struct Step {
    bool reuse;
    std::size_t index;
    std::string panel;
    float height, available;
    // The index returned. It equals the index passed in only when reuse is asked for and the entry
    // there belongs to the same panel; otherwise an entry is appended.
    std::size_t got;
    bool fits;
  };
  const std::vector<Step> steps = {
      {false, 0, "a", 50, 100, 0, true},
      {true, 0, "a", 99.5f, 100, 0, false},   // the content grew past the room
      {true, 0, "a", 50, 100, 0, true},
      {true, 0, "a", 50, 50, 0, true},        // the room shrank onto the content: still fits
      {true, 0, "a", 80, 60, 0, false},       // grown and the room shrank: no longer
      {true, 0, "b", 10, 100, 1, true},       // another panel at that index: a new entry
      {false, 0, "c", NAN, 100, 2, true},     // not finite counts as 0
      {true, 9, "a", -5, 100, 3, true},       // past the end: a new entry
  };
  // All steps share this object, so their order matters. The step with 50 in a room of 50 fits
  // only because the step before left a fit at the same height; 80 in a room of 60 has grown since
  // and loses it.
  FloatSpace f;
  for (const Step& s : steps) {
    const std::size_t got = f.record_content(s.reuse, s.index, s.panel, s.height, s.available);
    EXPECT_EQ(got, s.got) << s.panel << s.height;
    EXPECT_EQ(f.content_heights[got].fits, s.fits) << s.panel << s.height;
  }
  f.with_panel_size("a", 1, 2).with_panel_size("a", 3, 4);
  // The first size recorded for a panel is the one found; the later 3 by 4 does not replace it.
  EXPECT_EQ(FloatSpace::find(f.panel_sizes, "a"), (Extent{1, 2}));
  EXPECT_FALSE(FloatSpace::find(f.panel_sizes, "z"));
}

// The area the triangles of colour `col` cover inside `r` in the last frame's draw data, each
// vertex clamped to `r` (exact for the rectangles the surface fills).
double covered(DockHarness& d, std::uint32_t col, Rect r) {
  // Counts painted area, not visible area: overlapping triangles add up, and the clip rectangles
  // of the draw commands are not consulted.
  double area = 0;
  const ImDrawData* data = d.h.tk.draw_data();
  if (!data) return area;
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (const ImDrawCmd& cmd : list->CmdBuffer)
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        ImVec2 p[3];
        bool same = true;
        for (unsigned k = 0; k < 3; ++k) {
          // Indices are relative to the command's own vertex offset, so both offsets are needed as
          // soon as a list holds more than one command.
          const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i + k)])];
          // All three vertices must have the exact colour. A triangle fading out at an
          // anti-aliased edge has a vertex of another colour and is left out.
          same = same && v.col == col;
          p[k] = {std::clamp(v.pos.x, r.min.x, r.max.x), std::clamp(v.pos.y, r.min.y, r.max.y)};
        }
        // Half the cross product of two sides, made positive because the winding may go either
        // way. A triangle wholly to one side of `r` has been clamped onto a line and adds zero.
        if (same) area += std::abs((p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y)) / 2;
      }
  }
  return area;
}

// Under a body that covers itself opaquely the surface fills the band one point wide along its
// edges alone, where an anti-aliased edge still lets it show; under any other body, all of it.
TEST(Surface, AnOpaqueBodyHasTheFillAlongItsEdgesAlone) {
  // The ratio gives 0.537 * 796 = 427.452, not a whole number of points, so the panes' shared edge
  // is asked for between pixels.
  DockHarness d(layout_json(split_json("Horizontal", tabs_json("a"), tabs_json("b"), 0.537f)));
  d.style.panel_fill = {3, 5, 7, 255};
  d.content.opaque = {"a"};
  d.frame();
  const std::uint32_t fill = render::draw::colour(d.style.panel_fill);
  ASSERT_TRUE(d.content.body_rects.contains("a") && d.content.body_rects.contains("b"));
  // Copies, because the second frame below lets the bodies be drawn again. The layout stays the
  // same, so these rectangles still hold for it.
  const Rect a = d.content.body_rects["a"], b = d.content.body_rects["b"];
  // The area of a band one point wide: the perimeter less the four corner squares that would be
  // counted twice. For a body of 10 by 5 that is 30 - 4 = 26, the same as 50 less the inner 8 by
  // 3.
  EXPECT_NEAR(covered(d, fill, a), 2 * (a.width() + a.height()) - 4, 0.05);
  EXPECT_EQ(covered(d, fill, {{a.min.x + 1, a.min.y + 1}, {a.max.x - 1, a.max.y - 1}}), 0.0);
  EXPECT_NEAR(covered(d, fill, b), b.width() * b.height(), 0.05);
  d.content.opaque.clear();
  d.frame();
  EXPECT_NEAR(covered(d, fill, a), a.width() * a.height(), 0.05);
}

// A line inside its rectangle is drawn with the very vertices a clipped one has, in the draw call
// before it; a line crossing the rectangle's edge is clipped to the rectangle.
TEST(Surface, ALineInsideItsRectangleTakesNoClipOfItsOwn) {
  Harness h;
  h.frame({}, [&] {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Premul white{255, 255, 255, 255};
    struct Drawn {
      std::vector<ImDrawVert> vertices;
      ImVec4 clip;
    };
    // Runs a drawing step and returns the vertices it appended and the clip of the command it
    // landed in. The vertices are copied, since later drawing may reallocate the buffer.
    const auto drawn = [&](const auto& draw) {
      const int vtx = list->VtxBuffer.Size;
      const unsigned idx = unsigned(list->IdxBuffer.Size);
      draw();
      Drawn out{{list->VtxBuffer.begin() + vtx, list->VtxBuffer.end()}, {}};
      for (const ImDrawCmd& c : list->CmdBuffer)
        if (c.IdxOffset <= idx && idx < c.IdxOffset + c.ElemCount) out.clip = c.ClipRect;
      return out;
    };
    // The reference to compare with: the same centring worked out here, with a clip rectangle
    // always pushed and intersected with the current one.
    const auto clipped_by_hand = [&](Rect r, std::string_view text) {
      return drawn([&] {
        const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
        list->PushClipRect({r.min.x, r.min.y}, {r.max.x, r.max.y}, true);
        list->AddText({(r.min.x + r.max.x - size.x) / 2, (r.min.y + r.max.y - size.y) / 2},
                      render::draw::colour(white), text.data(), text.data() + text.size());
        list->PopClipRect();
      });
    };
    const ImVec4 window_clip = list->_ClipRectStack.back();
    // The fractional corner makes a difference in centring or rounding show up in the exact
    // comparisons below.
    const Rect wide{{100.3f, 100.6f}, {300, 130}};
    const Drawn plain = drawn([&] { render::draw::text_in(wide, "Layers", white, true); });
    const Drawn by_hand = clipped_by_hand(wide, "Layers");
    // Without this, two empty results would have equal sizes and the loop would pass having
    // compared nothing.
    ASSERT_FALSE(plain.vertices.empty());
    ASSERT_EQ(plain.vertices.size(), by_hand.vertices.size());
    for (std::size_t i = 0; i < plain.vertices.size(); ++i) {
      EXPECT_EQ(plain.vertices[i].pos.x, by_hand.vertices[i].pos.x);
      EXPECT_EQ(plain.vertices[i].pos.y, by_hand.vertices[i].pos.y);
      EXPECT_EQ(plain.vertices[i].uv.x, by_hand.vertices[i].uv.x);
      EXPECT_EQ(plain.vertices[i].col, by_hand.vertices[i].col);
    }
    EXPECT_EQ(plain.clip.x, window_clip.x);
    EXPECT_EQ(plain.clip.z, window_clip.z);
    // Only 12 points wide, too narrow for the word, so the text crosses the edge and its command
    // must carry the rectangle's own left and right as its clip.
    const Rect narrow{{100, 100}, {112, 130}};
    const Drawn cut = drawn([&] { render::draw::text_in(narrow, "Layers", white, true); });
    EXPECT_EQ(cut.clip.x, narrow.min.x);
    EXPECT_EQ(cut.clip.z, narrow.max.x);
  });
}

TEST(BeginDrag, RefusesUnusableRectanglesAndClampsTheOffset) {
  DockHarness d(k_two);
  d.frame({move_to({10, 50})}, [&] {
    // A rectangle of zero width is refused, and the refusal must leave no drag record behind.
    EXPECT_FALSE(begin_drag(d.h.tk, 0xD0C, "a", {{0, 0}, {0, 20}}));
    EXPECT_FALSE(d.h.tk.memory().temporary<Drag>(dock_key(0xD0C, keys::drag)));
    // The pointer is at (10, 50), so the raw offset from the rectangle's corner is (-10, 50).
    // Clamped to its 40 by 20 extent it becomes (0, 20), while `start` keeps the pointer position
    // unclamped.
    EXPECT_TRUE(begin_drag(d.h.tk, 0xD0C, "a", {{20, 0}, {60, 20}}));
  });
  const Drag* drag = d.h.tk.memory().temporary<Drag>(dock_key(0xD0C, keys::drag));
  ASSERT_TRUE(drag);
  EXPECT_EQ(drag->offset, (Vec2{0, 20})) << "left of the rectangle: 0; below it: its height";
  EXPECT_EQ(drag->start, (Vec2{10, 50}));
  cancel_drag(d.h.tk, 0xD0C);
  EXPECT_FALSE(d.h.tk.memory().temporary<Drag>(dock_key(0xD0C, keys::drag)));
}

TEST(View, AFilterPrunesAndMapsPathsBackToTheHostsTree) {
  FakeContent c;
  c.permissions_of["canvas"] = Permissions{false, false, false, false, true};
  auto layout = read_layout(
      layout_json(split_json("Horizontal", tabs_json("x"), split_json("Vertical", tabs_json("canvas"), tabs_json("y")))));
  ASSERT_TRUE(layout);
  // An empty filter object still filters: x and y are hidden. Canvas stays because of the
  // permissions given above, and the last view keeps it although its predicate accepts y alone.
  const render::View v = render::view(*layout, std::nullopt, PanelFilter{}, c, true);
  ASSERT_TRUE(v.owned);
  EXPECT_EQ(v.state.hidden, (std::vector<PanelId>{"x", "y"}));
  ASSERT_TRUE(v.owned->root);
  // Splits left with a single child are dropped on the way, so the one remaining leaf becomes the
  // root.
  EXPECT_TRUE(std::holds_alternative<Tabs>(v.owned->root->kind));
  // With no filter at all nothing is pruned and the view owns no tree of its own.
  const render::View plain = render::view(*layout, std::nullopt, std::nullopt, c, true);
  EXPECT_FALSE(plain.owned);
  ASSERT_TRUE(plain.state.edge_areas);
  // Keeping y too: the outer split goes, the inner one is shown at the root and maps back to [true].
  const render::View kept = render::view(*layout, std::nullopt, PanelFilter{[](std::string_view p) { return p == "y"; }},
                                         c, true);
  ASSERT_TRUE(kept.state.main_paths);
  render::Renderer r;
  r.frame = kept.state;
  // Paths in a pruned view start at its own root. Actions must name splits in the host's tree, so
  // the shown root {} is translated back to {true}, the second child of the outer split.
  EXPECT_EQ(r.original_path({}), SplitPath{true});
}

}  // namespace
}  // namespace vt::ui::docking
