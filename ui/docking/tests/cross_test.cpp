// Drags across windows over a made-up desktop: the main window at (100, 100) sized 800 × 600, panel
// window 7 above it inside it, panel window 9 below it reaching out past its right edge, and the
// panel window 5 where a body drag began, off to the right.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ui/docking/render/body.h"
#include "ui/docking/render/cross.h"
#include "ui/docking/render/input.h"
#include "ui/memory.h"
#include "ui/null_toolkit.h"

namespace vt::ui::docking::render {
namespace {

using body_drag::BodyRoute;
using body_drag::Desktop;
using body_drag::Step;
using cross::DragPointer;

// Windows are listed from front to back, and covering says how many of the first ones lie over the
// main window: 7 does, 9 and 5 do not. In desktop coordinates the main window spans 100 to 900
// across, so window 9, at 850 to 1150, is hidden up to 900 and can be hit from there on.
Desktop desktop() {
  Desktop d;
  d.windows = {{7, Bounds{300, 200, 200, 150}}, {9, Bounds{850, 150, 300, 300}}, {5, Bounds{1300, 100, 200, 200}}};
  d.viewports = {{7, "p7"}, {9, "p9"}, {5, "p5"}};
  d.covering = 1;
  d.main_rect = Bounds{100, 100, 800, 600};
  return d;
}

InputEvent move(float x, float y) { return event::PointerMoved{{x, y}}; }
// Button 0 going up, the one event that ends a route.
InputEvent release(float x, float y) { return event::PointerButton{{x, y}, 0, false, {}}; }
const InputEvent gone = event::PointerGone{};

// The area tagged on each event is dropped, and a viewport with nothing queued gives an empty
// list.
std::vector<InputEvent> events_of(const body_drag::Queued& q, const std::string& viewport) {
  std::vector<InputEvent> out;
  if (const auto at = q.find(viewport); at != q.end())
    for (const auto& [area, e] : at->second.events) out.push_back(e);
  return out;
}

// A fresh route, with no target yet and not ended. The tests register it under its area, 11, and
// 42 is the widget whose drag keeps it alive.
BodyRoute route_from_p5() {
  BodyRoute r;
  r.window = 5;
  r.desktop = desktop();
  r.area = 11;
  r.source = "p5";
  r.dragged = 42;
  return r;
}

// The window's inner top-left is (1300, 100): a pointer at (x, y) in it stands at (1300 + x, 100 + y).
const body_drag::ViewportPlace k_p5{Vec2{1300, 100}, Vec2{1300, 82}};

// A pointer event is turned into a desktop position, and the window found there gets it in its own
// coordinates: (-900, 400) in window 5 is (400, 500) on the desktop and (300, 400) in the main
// window. The source sees the pointer leave instead, and a target that is left is told so too. On
// the release the target gets a move first, so that it knows the place; the source's own release
// and its later pointer events are held back, while its text stays.
TEST(BodyRoute, ThePointerGoesToTheWindowUnderItAndTheReleaseEndsTheRoute) {
  struct Batch {
    const char* what;
    std::vector<InputEvent> in;
    std::vector<InputEvent> kept;
    std::vector<InputEvent> to_main, to_p7, to_p9, held;
    std::optional<std::string> target;
    bool ended = false;
  };
  const Batch batches[] = {
      {"inside its own window", {move(20, 20)}, {move(20, 20)}, {}, {}, {}, {}, std::nullopt},
      {"over the main window", {move(-900, 400)}, {gone}, {move(300, 400)}, {}, {}, {}, "main"},
      {"over window 7, above the main window", {move(-950, 150)}, {gone}, {gone}, {move(50, 50)}, {}, {}, "p7"},
      {"over window 9 where the main window covers it", {move(-480, 100)}, {gone}, {move(720, 100)}, {gone}, {}, {},
       "main"},
      {"over window 9 past the main window's edge", {move(-300, 100)}, {gone}, {gone}, {}, {move(150, 50)}, {},
       "p9"},
      {"let go over window 7, then moved on",
       {release(-950, 150), move(10, 10), event::Text{"t"}},
       {gone, event::Text{"t"}},
       {},
       {move(50, 50), release(50, 50)},
       {gone},
       {release(-950, 150), gone, move(10, 10)},
       std::nullopt,
       true},
      {"after its end nothing is routed", {move(-900, 400)}, {move(-900, 400)}, {}, {}, {}, {}, std::nullopt, true},
  };
  // One route runs through all batches, so their order matters: who is told that the pointer left
  // depends on the target of the batch before, and the last batch relies on the release before it.
  BodyRoute r = route_from_p5();
  for (const Batch& b : batches) {
    SCOPED_TRACE(b.what);
    // The queues are new for each batch, so they show what that batch alone sent.
    body_drag::Queued queued;
    body_drag::Held held;
    RawInput in = RawInput::of(b.in);
    // The input is edited in place: events that go elsewhere are taken out or replaced. The result
    // tells whether anything was queued, and 3 is the main pass stamped on it.
    const bool sent = r.route(in, "p5", k_p5, queued, held, 3);
    EXPECT_EQ(in.events, b.kept);
    EXPECT_EQ(events_of(queued, "main"), b.to_main);
    EXPECT_EQ(events_of(queued, "p7"), b.to_p7);
    EXPECT_EQ(events_of(queued, "p9"), b.to_p9);
    EXPECT_TRUE(events_of(queued, "p5").empty());
    EXPECT_EQ(held.contains("p5") ? held["p5"].events : std::vector<InputEvent>{}, b.held);
    EXPECT_EQ(sent, !queued.empty());
    EXPECT_EQ(r.target, b.target);
    EXPECT_EQ(r.ended, b.ended);
    for (const auto& [v, q] : queued) EXPECT_EQ(q.stamp, 3u);
  }
}

// Without a finite inner corner, an outer corner and the main window's place, no desktop position
// can be trusted, so the input stays whole. A release still ends the route, even over no window:
// (-1200, 650) is (100, 750) on the desktop, below the main window's bottom at 700. Nothing is
// held then, and the source sees its release at once.
TEST(BodyRoute, RoutesNothingItCannotPlace) {
  struct Case {
    const char* what;
    std::string viewport;
    body_drag::ViewportPlace place;
    std::optional<Bounds> main_rect;
    std::vector<InputEvent> in;
    std::vector<InputEvent> kept;
    bool ended = false;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"another viewport's input", "p7", k_p5, Bounds{100, 100, 800, 600}, {move(-900, 400)}, {move(-900, 400)}},
      {"no inner rectangle", "p5", {std::nullopt, Vec2{0, 0}}, Bounds{100, 100, 800, 600}, {move(-900, 400)},
       {move(-900, 400)}},
      {"no outer rectangle", "p5", {Vec2{1300, 100}, std::nullopt}, Bounds{100, 100, 800, 600}, {move(-900, 400)},
       {move(-900, 400)}},
      {"a corner not finite", "p5", {Vec2{nan, 100}, Vec2{0, 0}}, Bounds{100, 100, 800, 600}, {move(-900, 400)},
       {move(-900, 400)}},
      {"the main window's place unknown: let go where it is", "p5", k_p5, std::nullopt, {release(-900, 400)},
       {release(-900, 400)}, true},
      {"let go over bare desktop", "p5", k_p5, Bounds{100, 100, 800, 600}, {release(-1200, 650)},
       {release(-1200, 650)}, true},
      {"presses, other buttons and wheels stay", "p5", k_p5, Bounds{100, 100, 800, 600},
       {event::PointerButton{{-900, 400}, 0, true, {}}, event::PointerButton{{-900, 400}, 1, false, {}}, gone},
       {event::PointerButton{{-900, 400}, 0, true, {}}, event::PointerButton{{-900, 400}, 1, false, {}}, gone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BodyRoute r = route_from_p5();
    r.desktop.main_rect = c.main_rect;
    body_drag::Queued queued;
    body_drag::Held held;
    RawInput in = RawInput::of(c.in);
    EXPECT_FALSE(r.route(in, c.viewport, c.place, queued, held, 1));
    EXPECT_EQ(in.events, c.kept);
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(r.ended, c.ended);
  }
}

// Through the input plug-in: the target sees the release in its next input; the source sees its
// own release only once the next main pass has begun, and not at all when it runs no pass before
// the main window's next-but-one pass.
TEST(BodyRoute, TheHeldReleaseComesOneMainPassLaterAndExpiresAfterTwo) {
  const auto none = [](std::string_view) { return false; };
  for (const bool late : {false, true}) {
    SCOPED_TRACE(late ? "the source window runs late" : "the source window runs in time");
    native::NativeBodyInput shared;
    native::HookRequests req;
    RawInput main;
    // This pass comes before the route exists, so that the release below falls between the first
    // and the second main pass.
    native::input_hook(shared, "main", true, none, main, req);  // pass 1
    shared.routes.emplace(11, route_from_p5());

    RawInput source = RawInput::of({release(-900, 400)});
    native::input_hook(shared, "p5", false, none, source, req, k_p5);
    EXPECT_EQ(source.events, std::vector<InputEvent>{gone});
    // The main window has to run a pass to take its queued events, so the hook asks for a repaint.
    EXPECT_EQ(req.repaint, std::vector<std::string>{"main"});
    EXPECT_TRUE(shared.routes.at(11).ended);

    // The same pass: nothing held comes back yet.
    RawInput again = RawInput::of({move(5, 5)});
    native::input_hook(shared, "p5", false, none, again, req, k_p5);
    EXPECT_EQ(again.events, std::vector<InputEvent>{move(5, 5)});

    main = RawInput::of({move(1, 1)});
    native::input_hook(shared, "main", true, none, main, req);  // pass 2
    // Queued events come before the window's own, so the drop at (300, 400) is handled before the
    // pointer moves on to (1, 1).
    EXPECT_EQ(main.events, (std::vector<InputEvent>{move(300, 400), release(300, 400), move(1, 1)}));
    if (late) {
      main = {};
      native::input_hook(shared, "main", true, none, main, req);  // pass 3 keeps it
      main = {};
      native::input_hook(shared, "main", true, none, main, req);  // pass 4 drops it
    }
    RawInput next = RawInput::of({move(6, 6)});
    native::input_hook(shared, "p5", false, none, next, req, k_p5);
    // In time, the held events come back in their old order ahead of the new move; late, they are
    // gone and the source gets its new input alone.
    const std::vector<InputEvent> want =
        late ? std::vector<InputEvent>{move(6, 6)} : std::vector<InputEvent>{release(-900, 400), gone, move(6, 6)};
    EXPECT_EQ(next.events, want);
  }
}

// Escape or a lost focus breaks the route off: the area's queued events go, the target is told the
// pointer left, and the route stays, ended, until its drag ends.
TEST(BodyRoute, BrokenOffItDropsWhatItQueuedAndTellsTheTarget) {
  native::NativeBodyInput shared;
  shared.main_passes = 4;
  shared.routes.emplace(11, route_from_p5());
  RawInput in = RawInput::of({move(-950, 150)});
  EXPECT_TRUE(shared.routes.at(11).route(in, "p5", k_p5, shared.queued, shared.held, 4));
  // Area 12 shares the target viewport, and its event must outlive the end of area 11's route.
  body_drag::queue(shared.queued, 4, 12, "p7", event::Text{"another area's"});
  ASSERT_EQ(shared.routes.at(11).target, "p7");

  body_drag::Frame escape{.viewport = "p5", .dragged = 42, .blocked = true};
  ASSERT_EQ(body_drag::step(&shared.routes.at(11), escape), Step::abandon);
  EXPECT_TRUE(body_drag::cancel_body_route(shared, 11));
  // The routed move is gone from the queue, and the notice that the pointer left stands behind the
  // other area's event.
  EXPECT_EQ(events_of(shared.queued, "p7"), (std::vector<InputEvent>{event::Text{"another area's"}, gone}));
  EXPECT_TRUE(events_of(shared.queued, "main").empty()) << "never its target";
  // The ended route stays in the map because the widget is still dragged: with no route there, the
  // next step could open a new one for the same drag.
  ASSERT_TRUE(shared.routes.contains(11));
  EXPECT_TRUE(shared.routes.at(11).ended);
  EXPECT_FALSE(shared.routes.at(11).target);

  // Its drag over, it goes; a second end finds nothing.
  EXPECT_EQ(body_drag::step(&shared.routes.at(11), {.viewport = "p5"}), Step::commit);
  // False here means that there was no one left to tell, not that the route was missing: the entry
  // is removed all the same.
  EXPECT_FALSE(body_drag::end_route(shared, 11, true));
  EXPECT_FALSE(shared.routes.contains(11));
  EXPECT_FALSE(body_drag::end_route(shared, 11, true));
}

// The press must have started at exactly the point recorded for the panel body, so (10, 21)
// against (10, 20) opens nothing. A docking gesture has its own handling and never opens a body
// route.
TEST(BodyRoute, OpensOnlyForAPayloadDraggedFromAPanelBody) {
  const body_drag::Frame open{.viewport = "p5",
                              .dragged = 42,
                              .payload = true,
                              .primary_down = true,
                              .press_origin = Vec2{10, 20},
                              .body_press = Vec2{10, 20}};
  struct Case {
    const char* what;
    body_drag::Frame frame;
    Step want;
  };
  // Each case changes one thing in a frame that would open a route, so a failure points to that
  // one condition.
  auto with = [&](auto edit) {
    body_drag::Frame f = open;
    edit(f);
    return f;
  };
  const Case cases[] = {
      {"a payload dragged from a body", open, Step::open},
      {"nothing dragged", with([](auto& f) { f.dragged.reset(); }), Step::none},
      {"blocked", with([](auto& f) { f.blocked = true; }), Step::none},
      {"no payload", with([](auto& f) { f.payload = false; }), Step::none},
      {"button up", with([](auto& f) { f.primary_down = false; }), Step::none},
      {"pressed elsewhere", with([](auto& f) { f.body_press = Vec2{10, 21}; }), Step::none},
      {"no body press", with([](auto& f) { f.body_press.reset(); }), Step::none},
      {"a docking gesture", with([](auto& f) { f.docking = true; }), Step::none},
  };
  for (const Case& c : cases) EXPECT_EQ(body_drag::step(nullptr, c.frame), c.want) << c.what;

  BodyRoute r = route_from_p5();
  EXPECT_EQ(body_drag::step(&r, open), Step::none) << "still dragged";
  EXPECT_EQ(body_drag::step(&r, with([](auto& f) { f.dragged = 43; })), Step::commit) << "another widget dragged";
  // Only the source window's frame can tell that the drag is over; another window reporting
  // nothing dragged means nothing. A blocked frame, as below, breaks the route off from any
  // window.
  EXPECT_EQ(body_drag::step(&r, with([](auto& f) { f.viewport = "main"; f.dragged.reset(); })), Step::none)
      << "another window's frame";
  EXPECT_EQ(body_drag::step(&r, with([](auto& f) { f.viewport = "main"; f.blocked = true; })), Step::abandon);
}

// The pointer is relative to its window's origin, and their sum is the desktop point: (100, 100)
// and (250, 150) give (350, 250), which is (50, 50) in window 7. At (880, 200) the main window
// hides window 9, at (1000, 200) it no longer does. A miss reports the desktop point, while no
// pointer at all gives no destination.
TEST(CrossDestination, MainWindowPanelWindowAboveItAndBareDesktop) {
  struct Case {
    const char* what;
    DragPointer pointer;
    std::optional<cross::Destination> want;
  };
  auto main_at = [](float x, float y) { return DragPointer{.origin = Vec2{100, 100}, .pointer = Vec2{x, y}}; };
  DragPointer moving7 = main_at(250, 150);
  moving7.moving = 7;
  const Case cases[] = {
      {"the main window", main_at(50, 50), cross::Main{{50, 50}}},
      {"window 7 above the main window", main_at(250, 150), cross::Window{7, {50, 50}}},
      {"the moved window itself is passed over", moving7, cross::Main{{250, 150}}},
      {"window 9 under the main window", main_at(780, 100), cross::Main{{780, 100}}},
      {"window 9 past the main window", main_at(900, 100), cross::Window{9, {150, 50}}},
      {"bare desktop", main_at(1500, 50), cross::Nowhere{{1600, 150}}},
      {"from window 5 over window 9",
       DragPointer{.in_window = true, .window = 5, .origin = Vec2{1300, 100}, .pointer = Vec2{-300, 100}},
       cross::Window{9, {150, 50}}},
      {"no pointer", DragPointer{.origin = Vec2{100, 100}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cross::destination(c.pointer, desktop(), {}), c.want) << c.what;
}

// When the main window's place or the pointer's origin is unknown, windows can't be compared, so
// the drag can only land in the window that holds the pointer or nowhere. A surface includes its
// edge: y 200 is still on one that ends at 200. The points stay in that window's own coordinates.
TEST(CrossDestination, WithoutDesktopPositionsTheWindowsOwnSurfaceDecides) {
  const std::vector<cross::Surface> surfaces{{5, Rect{{0, 0}, {200, 200}}, std::nullopt}};
  // Half the size of the listed surface for the same window, to show that the one being drawn
  // takes precedence: (150, 200) is on the first and off this one.
  const cross::Surface drawn{5, Rect{{0, 0}, {100, 100}}, std::nullopt};
  struct Case {
    const char* what;
    DragPointer pointer;
    const cross::Surface* drawn;
    std::optional<cross::Destination> want;
  };
  const DragPointer in5{.in_window = true, .window = 5, .pointer = Vec2{150, 200}};
  const Case cases[] = {
      {"the main window's own pointer", DragPointer{.pointer = Vec2{3, 4}}, nullptr, cross::Main{{3, 4}}},
      {"on its surface's edge", in5, nullptr, cross::Window{5, {150, 200}}},
      {"the window being drawn is that window", in5, &drawn, cross::Nowhere{{150, 200}}},
      {"off its surface", DragPointer{.in_window = true, .window = 5, .pointer = Vec2{201, 0}}, nullptr,
       cross::Nowhere{{201, 0}}},
      {"a window without a surface", DragPointer{.in_window = true, .window = 6, .pointer = Vec2{1, 1}}, nullptr,
       cross::Nowhere{{1, 1}}},
  };
  Desktop unknown = desktop();
  unknown.main_rect.reset();
  for (const Case& c : cases) EXPECT_EQ(cross::destination(c.pointer, unknown, surfaces, c.drawn), c.want) << c.what;
  // A known main window but no origin: the same.
  EXPECT_EQ(cross::destination(in5, desktop(), surfaces), (cross::Destination{cross::Window{5, {150, 200}}}));
}

// A missing or non-finite pointer is filled in from the stored record, but only when both the
// window and the in_window flag match; its coordinates would mean another place elsewhere. That is
// why window 5 without the flag, which is the main window, gets nothing. Escape counts whether it
// was pressed here or flagged by another window.
TEST(CrossPointer, CarriedOverOnlyForTheSameWindowAndEscapeFromElsewhere) {
  const DragPointer stored{.in_window = true, .window = 5, .pointer = Vec2{7, 8}, .primary_down = true};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    cross::PointerFacts facts;
    bool escape_flag;
    std::optional<Vec2> pointer;
    bool escape;
  };
  const Case cases[] = {
      {"its own pointer", {.in_window = true, .window = 5, .pointer = Vec2{1, 2}}, false, Vec2{1, 2}, false},
      {"none reported: the same window's carried", {.in_window = true, .window = 5}, false, Vec2{7, 8}, false},
      {"not finite: carried", {.in_window = true, .window = 5, .pointer = Vec2{nan, 2}}, false, Vec2{7, 8}, false},
      {"another window's is not", {.in_window = true, .window = 6}, false, std::nullopt, false},
      {"the main window's is not", {.window = 5}, false, std::nullopt, false},
      {"Escape pressed elsewhere", {.in_window = true, .window = 5}, true, Vec2{7, 8}, true},
      {"Escape pressed here", {.in_window = true, .window = 5, .escape = true}, false, Vec2{7, 8}, true},
  };
  for (const Case& c : cases) {
    const DragPointer d = cross::make_pointer(stored, c.escape_flag, c.facts);
    EXPECT_EQ(d.pointer, c.pointer) << c.what;
    EXPECT_EQ(d.escape, c.escape) << c.what;
  }
  const DragPointer moved = cross::make_pointer(
      std::nullopt, false, {.move = native::WindowDrag{.window = 9, .from_tab = true}, .command = true});
  EXPECT_EQ(moved.moving, std::optional<WindowId>(9));
  EXPECT_TRUE(moved.from_tab);
  EXPECT_TRUE(moved.command);

  // Escape in the main window passes to a drag held in window 5, not to one of its own or a
  // finished one.
  EXPECT_TRUE(cross::escape_elsewhere(stored, false, 0));
  EXPECT_TRUE(cross::escape_elsewhere(stored, true, 6));
  EXPECT_FALSE(cross::escape_elsewhere(stored, true, 5));
  DragPointer up = stored;
  up.primary_down = false;
  EXPECT_FALSE(cross::escape_elsewhere(up, false, 0));
  EXPECT_FALSE(cross::escape_elsewhere(std::nullopt, false, 0));
  EXPECT_TRUE(cross::escape_elsewhere(DragPointer{.primary_down = true}, true, 5)) << "a main-window drag";
}

// The record lives while a docking drag of its area runs and keeps the last pointer seen through a
// pass without one (a release past the main window's edge comes with the pointer gone).
TEST(CrossPointer, RecordedWhileADragRunsAndDroppedAfter) {
  NullToolkit tk;
  constexpr WidgetId area = 0xD0C;
  tk.memory().set_temporary(dock_key(area, docking::keys::drag), Drag{.panel = "a"});
  EXPECT_EQ(cross::record_pointer(tk, area, {.pointer = Vec2{1480, 300}, .primary_down = true}).pointer, Vec2(1480, 300));
  const DragPointer released = cross::record_pointer(tk, area, {.primary_released = true});
  EXPECT_EQ(released.pointer, Vec2(1480, 300));
  EXPECT_TRUE(released.primary_released);
  // The docking drag is still in memory, so ending is put off and the record stays; it goes only
  // after the drag's entry has been removed.
  cross::end_cross(tk, area);
  EXPECT_NE(tk.memory().temporary<DragPointer>(dock_key(area, cross::keys::drag_pointer)), nullptr) << "still dragged";

  tk.memory().remove(dock_key(area, docking::keys::drag));
  tk.memory().set_temporary(dock_key(area, cross::keys::drag_escape), true);
  EXPECT_TRUE(cross::record_pointer(tk, area, {}).escape) << "Escape from another window";
  // Reading the flag removes it, so one key press can't cancel a later drag as well.
  EXPECT_FALSE(cross::record_pointer(tk, area, {}).escape) << "taken once";
  cross::end_cross(tk, area);
  EXPECT_EQ(tk.memory().temporary<DragPointer>(dock_key(area, cross::keys::drag_pointer)), nullptr);
}

// The pointer's desktop point (1100, 150) is (1000, 50) relative to the main window; minus the
// grab offset (40, 30) this gives the corner (960, 20). The result may lie outside the area, as it
// stands on the desktop. If either the main window's place or the origin is missing, the float
// falls back to the area's corner.
TEST(CrossFloat, ATabLetGoOnBareDesktopFloatsWithItsBarUnderThePointer) {
  const DragPointer r{.origin = Vec2{100, 100}, .pointer = Vec2{1000, 50}};
  const Rect area{{0, 0}, {800, 600}};
  EXPECT_EQ(cross::desktop_float(r, Bounds{100, 100, 800, 600}, {300, 200}, {40, 30}, area),
            (Rect{{960, 20}, {1260, 220}}));
  // Without desktop positions: at the area's corner, kept inside it.
  EXPECT_EQ(cross::desktop_float(r, std::nullopt, {300, 200}, {40, 30}, area), (Rect{{0, 0}, {300, 200}}));
  EXPECT_EQ(cross::desktop_float(DragPointer{.pointer = Vec2{1, 1}}, Bounds{}, {300, 200}, {0, 0}, area),
            (Rect{{0, 0}, {300, 200}}));
}

// The first panel stands for the window, and the drag carries all its panels with the window's
// present bounds as the source. A window with an empty tree, or an unknown id, gives no drag.
TEST(CrossFloat, AMovedWindowDragsAsAWhole) {
  Layout l;
  l.floating.push_back(Floating::single({"layers", "pages"}, 1, Bounds{10, 20, 300, 200}));
  l.floating.push_back(Floating::make(Node{}, Bounds{0, 0, 10, 10}));
  const std::optional<GroupDrag> g = cross::window_group_drag(l, l.floating[0].id);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->panel, "layers");
  EXPECT_EQ(g->panels, (std::vector<PanelId>{"layers", "pages"}));
  EXPECT_EQ(g->source, (Bounds{10, 20, 300, 200}));
  EXPECT_EQ(g->kind, GroupDrag::Kind::window_move);
  // The rectangle is inside out, from plus to minus infinity, so no point lies in it.
  EXPECT_TRUE(std::isinf(g->rect.min.x) && g->rect.min.x > 0 && std::isinf(g->rect.max.y) && g->rect.max.y < 0);
  EXPECT_FALSE(cross::window_group_drag(l, l.floating[1].id)) << "no panels";
  EXPECT_FALSE(cross::window_group_drag(l, 0xdead)) << "no such window";
}

}  // namespace
}  // namespace vt::ui::docking::render
