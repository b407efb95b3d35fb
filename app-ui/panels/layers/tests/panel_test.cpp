// The Layers panel drawn over a real session with input as the platform gives it: the eye, lock,
// activation, new, delete and merge each one command (and one undo step for the edits); object
// rows dragged onto another layer and the selection square dragged onto one; the slow second click
// renaming in place; the reveal of a new selection; the nesting limit and multi-state objects; and
// rows outside the view listed without being drawn.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/layers/objects.h"
#include "app-ui/panels/layers/panel.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panels::layers {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

/// Letter, one page: layers L3 (active), L2 holding b, L1 holding a; nothing selected.
struct Panel {
  // The fixture must be declared before `app`, which refers into it, as members are initialised in
  // the order of their declaration.
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  Harness h;
  // The height of the view in points. Tests change it before a frame to make the rows fit or to
  // push them out of view.
  float height = 560.0f;
  doc::LayerId l1, l2, l3;
  doc::ItemId a, b;

  Panel() {
    // The language is fixed because the tests compare labels such as "<rectangle>" and a default
    // name.
    app.state.language = "en";
    // The panel asks this seam for the current page; answering page 0 gives it a spread to list
    // without a document view.
    app.seams.current_page = [](const VellumtroveApp&) { return std::optional<std::size_t>(0); };
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"facingPages", false}}));
    l1 = doc().layers.front().id;
    a = made(app.run("frame.create", Json{{"spread", 0}, {"rect", {50, 50, 150, 150}}, {"content", "unassigned"}}));
    // `made` hands back the new id as an item id, so its value is wrapped again as a layer id. The
    // new layer becomes the active one, which is why the next frame lands on it: b on L2, and
    // nothing on L3, made last.
    l2 = doc::LayerId{made(app.run("layer.new", Json::object())).value};
    b = made(app.run("frame.create", Json{{"spread", 0}, {"rect", {200, 50, 300, 150}}, {"content", "unassigned"}}));
    l3 = doc::LayerId{made(app.run("layer.new", Json::object())).value};
    // Cleared before the first frame, so that frame has no selection to reveal and only the active
    // layer is open.
    select({});
  }
  // A command that fails is reported here and gives the id 0, so the constructor can run on to its
  // end.
  static doc::ItemId made(const std::expected<Json, std::string>& r) {
    EXPECT_TRUE(r && r->contains("id")) << (r ? r->dump() : r.error());
    return doc::ItemId{r && r->contains("id") ? (*r)["id"].get<std::uint64_t>() : 0};
  }
  // Looked up anew on each call, since an edit or a test may put another document in its place. Do
  // not keep the reference across a command.
  const doc::Document& doc() const { return *app.session.active()->doc; }
  // The id must name a layer the document has now, as the search result is dereferenced at once.
  const doc::Layer& layer(doc::LayerId id) const {
    return *std::ranges::find(doc().layers, id, &doc::Layer::id);
  }
  // This sets the selection directly and logs no command, so the command counts around it stay
  // valid. The panel notices it in the next frame.
  void select(std::vector<doc::ItemId> ids) { app.session.active()->selection = doc::Selection::of_items(std::move(ids)); }

  // One frame of the interface with the given events. The child window and the area have the same
  // size, so positions read from the rows can be used as pointer positions.
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      ImGui::BeginChild("layers", {300, height});
      ui::Area area{h.tk, {{0, 0}, {300, height}}};
      show(app, area);
      ImGui::EndChild();
    });
  }
  void idle(int frames) {
    for (int i = 0; i < frames; ++i) frame();
  }
  // Moving, pressing and releasing take a frame each, so the pointer is already over its target
  // when the button goes down. No frame follows the release, which lets a test read from `ran`
  // what the release itself caused.
  void click(ui::Vec2 p, std::uint8_t button = 0, ui::Modifiers mods = {}) {
    frame({move_to(p)});
    frame({ui::event::PointerButton{p, button, true, mods}});
    frame({ui::event::PointerButton{p, button, false, mods}});
  }
  // The pointer travels in eight equal steps, so the press becomes a drag and the panel sees the
  // pointer on its way; the last step is exactly `to`. The empty frame at the end lets checks see
  // the panel after the drop.
  void drag(ui::Vec2 from, ui::Vec2 to) {
    frame({move_to(from)});
    frame({press(from)});
    for (int step = 1; step <= 8; ++step)
      frame({move_to({from.x + (to.x - from.x) * step / 8.0f, from.y + (to.y - from.y) * step / 8.0f})});
    frame({release(to)});
    frame();
  }

  // The rows come from the memory where the panel left them when it was drawn, or an empty list if
  // it left none. They describe the last frame, so draw one after a change before looking for a
  // row.
  const std::vector<Row>& rows() {
    static const std::vector<Row> none;
    const auto* r = h.tk.memory().temporary<std::vector<Row>>(rows_key());
    return r ? *r : none;
  }
  // The commands the last frame ran, including those for the interface, such as the layer options,
  // that do not reach the session's command log.
  Queue ran() {
    const auto* q = h.tk.memory().temporary<Queue>(ran_key());
    return q ? *q : Queue{};
  }
  // The row is returned as a copy, so a test can keep its rectangle while later frames rebuild the
  // list.
  std::optional<Row> row_of_layer(doc::LayerId id) {
    for (const Row& r : rows())
      if (r.kind == RowKind::layer && r.layer == id) return r;
    return std::nullopt;
  }
  std::optional<Row> row_of_item(doc::ItemId id) {
    for (const Row& r : rows())
      if (r.item == id) return r;
    return std::nullopt;
  }
  // Finds a drawn control by its id, such as "button:newLayer" or "menu:merge". Empty means that
  // it was not drawn, which is how tests check that a menu entry is absent.
  std::optional<ui::Rect> shown(std::string_view id) {
    if (const control::ShownFields* list = control::shown_rows(h.tk))
      for (const control::ShownField& f : *list)
        if (f.id == id) return f.rect;
    return std::nullopt;
  }
  // The tests point at the parts of a row by distance from its left edge: 11 for the eye, 33 for
  // the lock, 53 for the triangle and 120 for the name. The selection square lies 12 from the
  // right edge.
  static ui::Vec2 middle(const ui::Rect& r) { return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2}; }
  /// The x of a row's parts, from its left edge.
  static ui::Vec2 at(const Row& r, float dx) { return {r.rect.min.x + dx, (r.rect.min.y + r.rect.max.y) / 2}; }

  std::size_t commands() const { return app.session.command_log.size(); }
  const engine::CommandCall& last() const { return app.session.command_log.back(); }
  /// The frame's idle step finishes an edit's deferred work, its undo step included.
  std::size_t undo_steps() {
    app.session.finish_pending();
    return app.session.active()->history.undo.size();
  }
  void undo() { EXPECT_TRUE(app.run("edit.undo", Json::object())); }
};

TEST(LayersPanel, EyeAndLockOfLayersAndObjectsAreOneCommandAndOneUndoStep) {
  Panel t;
  t.frame();
  // L2 opened by its triangle, which sends nothing.
  const std::size_t start = t.commands();
  t.click(Panel::at(*t.row_of_layer(t.l2), 53));
  // The click ends with the release frame; one more frame lists the rows of the layer it opened.
  t.frame();
  ASSERT_TRUE(t.row_of_item(t.b)) << "L2 shows its object";
  EXPECT_EQ(t.commands(), start);
  struct Case {
    const char* what;
    bool item;
    float dx;
    Json want;
  };
  // Everything starts visible and unlocked, so each expected value is the flipped one. That holds
  // for the later cases only because each case is undone at its end.
  const Case cases[] = {
      {"layer eye", false, 11, {{"id", t.l2.value}, {"visible", false}}},
      {"layer lock", false, 33, {{"id", t.l2.value}, {"locked", true}}},
      {"object eye", true, 11, {{"ids", {t.b.value}}, {"hidden", true}}},
      {"object lock", true, 33, {{"ids", {t.b.value}}, {"locked", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Row row = c.item ? *t.row_of_item(t.b) : *t.row_of_layer(t.l2);
    // Counting the undo steps also finishes pending work, so the edit of this case cannot be
    // joined with work left over from before it.
    const std::size_t before = t.commands(), steps = t.undo_steps();
    t.click(Panel::at(row, c.dx));
    ASSERT_EQ(t.commands(), before + 1);
    EXPECT_EQ(t.last().id, c.item ? "object.setFlags" : "layer.set");
    EXPECT_EQ(t.last().params.get(), c.want);
    EXPECT_EQ(t.undo_steps(), steps + 1);
    const doc::Item& b = *t.doc().item(t.b);
    // Any one of the four flags is enough here; the exact flag is already fixed by the command's
    // parameters.
    EXPECT_TRUE(!t.layer(t.l2).visible || t.layer(t.l2).locked || b.hidden || b.locked) << "the flag changed";
    t.undo();
    EXPECT_TRUE(t.layer(t.l2).visible && !t.layer(t.l2).locked);
    EXPECT_FALSE(t.doc().item(t.b)->hidden || t.doc().item(t.b)->locked);
    // The panel has to be drawn once more after the undo, so the next click meets the restored
    // state.
    t.frame();
  }
  // A click on the row makes its layer the active one: a command, but no edit to undo.
  const std::size_t before = t.commands(), steps = t.undo_steps();
  // 120 points in lies past the eye, the lock and the triangle, on the part of the row that
  // activates the layer.
  t.click(Panel::at(*t.row_of_layer(t.l1), 120));
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().id, "layer.activate");
  EXPECT_EQ(t.app.session.active()->active_layer, t.l1);
  EXPECT_EQ(t.undo_steps(), steps);
  // A double click asks for the layer's options; its second release activates nothing.
  const ui::Vec2 p = Panel::at(*t.row_of_layer(t.l2), 120);
  t.click(p);
  EXPECT_EQ(t.ran(), (Queue{{"layer.activate", Json{{"id", t.l2.value}}}}));
  // The second press comes two frames after the first, well within the double-click time. The
  // options are asked for on the press, while a single click activates on the release; that is why
  // the release after it must be seen to run nothing.
  t.frame({press(p)});
  EXPECT_EQ(t.ran(), (Queue{{"app.layerOptionsDialog", Json{{"id", t.l2.value}}}}));
  t.frame({release(p)});
  EXPECT_EQ(t.ran(), Queue{});
}

TEST(LayersPanel, NewDeleteAndMergeAreOneUndoStepEachAndMergeIsNotOfferedOnTheActiveLayer) {
  Panel t;
  t.frame();
  struct Case {
    const char* what;
    // The actions are functions so that each looks up its button or row when it runs, in the frame
    // drawn after the previous case was undone.
    std::function<void()> act;
    std::string id;
    std::size_t layers_after;
  };
  const Case cases[] = {
      {"the plus button", [&] { t.click(Panel::middle(*t.shown("button:newLayer"))); }, "layer.new", 4},
      {"the trash button", [&] { t.click(Panel::middle(*t.shown("button:deleteLayer"))); }, "layer.delete", 2},
      {"Merge into Active Layer from L1's menu",
       [&] {
         // Button 1 opens the row's menu, and the menu is already drawn in the frame of the
         // release.
         t.click(Panel::at(*t.row_of_layer(t.l1), 120), 1);
         // This assertion leaves only the inner function when it fails; the command count checked
         // after `act` then ends the test.
         ASSERT_TRUE(t.shown("menu:merge"));
         t.click(Panel::middle(*t.shown("menu:merge")));
       },
       "layer.merge", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = t.commands(), steps = t.undo_steps();
    c.act();
    ASSERT_EQ(t.commands(), before + 1);
    EXPECT_EQ(t.last().id, c.id);
    if (c.id == "layer.merge") {
      // Read from the session and not assumed to be L3, since the cases before it, which add and
      // delete a layer, may have changed the active one. In the expected parameters the active
      // layer comes first, as the one merged into.
      const doc::LayerId active = t.app.session.active()->active_layer;
      EXPECT_EQ(t.last().params.get(), (Json{{"ids", {active.value, t.l1.value}}, {"into", active.value}}));
      EXPECT_EQ(t.doc().item(t.a)->layer, active) << "L1's object moved into the active layer";
    }
    EXPECT_EQ(t.doc().layers.size(), c.layers_after);
    EXPECT_EQ(t.undo_steps(), steps + 1);
    // Back to three layers, which the expected counts of 4 and 2 start from.
    t.undo();
    EXPECT_EQ(t.doc().layers.size(), 3u);
    t.frame();
  }
  // The active layer's own menu has no merge entry; its options entry reaches the runner.
  t.click(Panel::at(*t.row_of_layer(t.app.session.active()->active_layer), 120), 1);
  ASSERT_TRUE(t.shown("menu:options"));
  EXPECT_TRUE(t.shown("menu:hide") && t.shown("menu:deleteUnused"));
  EXPECT_FALSE(t.shown("menu:merge"));
  // The options dialog is the interface's to open (not built yet): the entry runs its id and
  // closes the menu, and no engine command runs.
  const std::size_t before = t.commands();
  // Read `ran` before the next frame: it holds just the frame of the release that chose the entry.
  t.click(Panel::middle(*t.shown("menu:options")));
  EXPECT_EQ(t.ran(), (Queue{{"app.layerOptionsDialog", Json{{"id", t.app.session.active()->active_layer.value}}}}));
  t.frame();
  EXPECT_EQ(t.commands(), before);
  EXPECT_FALSE(t.shown("menu:options")) << "the menu closed";
}

TEST(LayersPanel, AnObjectRowAndTheSelectionSquareDragOntoAnotherLayer) {
  Panel t;
  t.select({t.a});
  t.frame();
  ASSERT_TRUE(t.row_of_item(t.a)) << "selecting a opens L1";
  // a's row onto L3's row: one command moving it to the top of L3.
  std::size_t before = t.commands(), steps = t.undo_steps();
  // The drop is on a layer row, so the object goes to index 0 of that layer, in contrast to a drop
  // on an object's row, which would name that object.
  t.drag(Panel::at(*t.row_of_item(t.a), 120), Panel::at(*t.row_of_layer(t.l3), 120));
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().id, "object.reorder");
  EXPECT_EQ(t.last().params.get(), (Json{{"ids", {t.a.value}}, {"layer", t.l3.value}, {"index", 0}}));
  EXPECT_EQ(t.doc().item(t.a)->layer, t.l3);
  EXPECT_EQ(t.undo_steps(), steps + 1);
  EXPECT_FALSE(t.h.tk.memory().temporary<LayersDrag>(drag_key())) << "the payload went with the release";
  // L3's square, which holds the selection now, onto L2's row.
  t.frame();
  // Copied before the drag, as the rows are rebuilt in each of its frames.
  const Row l3 = *t.row_of_layer(t.l3);
  before = t.commands();
  steps = t.undo_steps();
  t.drag({l3.rect.max.x - 12, Panel::at(l3, 0).y}, Panel::at(*t.row_of_layer(t.l2), 120));
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().id, "object.setLayer");
  EXPECT_EQ(t.last().params.get(), (Json{{"layer", t.l2.value}, {"ids", {t.a.value}}}));
  EXPECT_EQ(t.doc().item(t.a)->layer, t.l2);
  EXPECT_EQ(t.undo_steps(), steps + 1);
  // Dragged back onto the layer that holds it now: nothing.
  t.frame();
  before = t.commands();
  const Row l2 = *t.row_of_layer(t.l2);
  // The drag starts on the square and ends on the name of the same row. It must not count as a
  // click either, which would have activated the layer.
  t.drag({l2.rect.max.x - 12, Panel::at(l2, 0).y}, Panel::at(l2, 120));
  EXPECT_EQ(t.commands(), before);
  // A square without selected objects does not drag.
  const Row l1 = *t.row_of_layer(t.l1);
  // L1 lost its only object in the first drag, so its square has nothing selected to carry.
  t.drag({l1.rect.max.x - 12, Panel::at(l1, 0).y}, Panel::at(*t.row_of_layer(t.l3), 120));
  EXPECT_EQ(t.commands(), before);
  EXPECT_EQ(t.doc().item(t.a)->layer, t.l2);
}

TEST(LayersPanel, ASlowSecondClickRenamesInPlaceAndReturnCommits) {
  Panel t;
  t.select({t.b});
  t.frame();
  const Row row = *t.row_of_item(t.b);
  const ui::Vec2 name = Panel::at(row, 120);
  std::size_t before = t.commands();
  // The first click selects even though b is selected already, and it starts the time that the
  // second one is measured by.
  t.click(name);
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().id, "selection.set");
  EXPECT_EQ(t.last().params.get(), (Json{{"ids", {t.b.value}}, {"add", false}}));
  // 0.8 s later (48 frames at 60 a second): the field opens on the default label's name.
  t.idle(45);
  before = t.commands();
  // From release to release this makes 45 idle frames and the click's own 3, so 48 / 60 = 0.8
  // seconds: past the double-click delay and short of `k_rename_window`.
  t.click(name);
  EXPECT_EQ(t.commands(), before) << "a rename selects nothing";
  const Rename* rename = t.h.tk.memory().temporary<Rename>(rename_key());
  ASSERT_TRUE(rename);
  // The text to edit is the default label without its angle brackets.
  EXPECT_EQ(*rename, (Rename{t.b, "rectangle", "rectangle"}));
  t.frame();
  EXPECT_TRUE(t.shown(fmt::format("rename:{}", t.b.value)));
  // Selecting the whole name first makes the typed text replace "rectangle" instead of being added
  // to it.
  t.frame({key("A", {.ctrl = true})});
  t.frame({key_up("A")});
  // The blanks around the word are typed on purpose: the committed name has to come out trimmed.
  t.frame({ui::event::Text{"  Masthead "}});
  t.frame({key("Enter")});
  t.frame({key_up("Enter")});
  t.frame();
  // One command in all since the count before the second click, so neither opening the field nor
  // releasing Enter sent anything.
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().id, "object.rename");
  EXPECT_EQ(t.last().params.get(), (Json{{"id", t.b.value}, {"name", "Masthead"}}));
  EXPECT_EQ(t.doc().item(t.b)->name, "Masthead");
  EXPECT_FALSE(t.shown(fmt::format("rename:{}", t.b.value)));
  // Two seconds apart, or with Shift, a second click selects again.
  t.idle(120);
  t.click(name);
  before = t.commands();
  t.idle(120);
  // 120 idle frames and the click's own 3 make 2.05 seconds, beyond `k_rename_window`, so the
  // click selects.
  t.click(name);
  EXPECT_EQ(t.commands(), before + 1);
  EXPECT_FALSE(t.h.tk.memory().temporary<Rename>(rename_key()));
  t.idle(45);
  // The timing is again 0.8 seconds, which would rename, so it is Shift alone that makes this
  // click add to the selection.
  t.click(name, 0, {.shift = true});
  EXPECT_EQ(t.commands(), before + 2);
  EXPECT_EQ(t.last().params.get(), (Json{{"ids", {t.b.value}}, {"add", true}}));
  EXPECT_FALSE(t.h.tk.memory().temporary<Rename>(rename_key()));
}

TEST(LayersPanel, ANewSelectionOpensItsClosedLayerOnceAndNoDocumentDrawsNothing) {
  {
    // No `file.new` is run here, so the session has no active document when the panel is drawn.
    kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
    Harness h;
    h.frame({}, [&] {
      ui::Area area{h.tk, {{0, 0}, {300, 500}}};
      show(*f.app, area);
    });
    // The panel leaves no list of rows behind, not even an empty one.
    EXPECT_FALSE(h.tk.memory().temporary<std::vector<Row>>(rows_key()));
    const control::ShownFields* shown = control::shown_rows(h.tk);
    EXPECT_TRUE(!shown || shown->empty()) << "no rows and no bottom bar";
  }
  Panel t;
  t.frame();
  EXPECT_FALSE(t.row_of_item(t.a)) << "only the active layer starts open";
  EXPECT_TRUE(t.shown("button:newLayer"));
  t.select({t.a});
  t.frame();
  EXPECT_TRUE(t.row_of_item(t.a)) << "opened in the frame the selection changed";
  // Closed by hand, it stays closed while the selection stays.
  t.click(Panel::at(*t.row_of_layer(t.l1), 53));
  // The selection is the same in these frames, so there is no new reveal, and the closed state
  // stored by the click stands.
  t.idle(3);
  EXPECT_FALSE(t.row_of_item(t.a));
  // A larger selection is a new one. It opens L1 again although it was closed by hand, and L2,
  // which holds b.
  t.select({t.a, t.b});
  t.frame();
  EXPECT_TRUE(t.row_of_item(t.a));
  EXPECT_TRUE(t.row_of_item(t.b));
  // The row's selection square selects every object of its layer on the spread.
  const std::size_t before = t.commands();
  const Row l1 = *t.row_of_layer(t.l1);
  t.click({l1.rect.max.x - 12, Panel::at(l1, 0).y});
  ASSERT_EQ(t.commands(), before + 1);
  // The square replaces the selection: b was selected too but is not among the ids.
  EXPECT_EQ(t.last().params.get(), (Json{{"ids", {t.a.value}}}));
}

// Takes the document the item is meant for, so that its id comes from that document's counter. The
// item is not inserted yet.
doc::Item box(doc::Document& d, doc::LayerId layer) {
  return doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle, {});
}

TEST(LayersPanel, GroupsListTheirMembersDownTo32LevelsAndMultiStateObjectsNone) {
  Panel t;
  // A copy is built up and put in place whole, without commands, so a depth or a number of objects
  // can be set up directly.
  doc::Document d = t.doc();
  std::vector<doc::ItemId> groups;
  doc::Item inner = box(d, t.l3);
  // The chain is made from the inside out: each round wraps what exists so far in a new group. The
  // last one, groups[39], is the outermost and the only one inserted in the spread.
  for (int level = 0; level < 40; ++level) {
    doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, t.l3, doc::Shape::group, {});
    g.content.kind = doc::Content::Group{};
    g.children_mut()->push_back(base::Shared<doc::Item>(std::move(inner)));
    // The id is kept before the group is moved into the next one.
    groups.push_back(g.id);
    inner = std::move(g);
  }
  ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), std::move(inner)));
  doc::Item states = doc::Item::make(doc::ItemId{d.alloc()}, t.l3, doc::Shape::group, {});
  states.content.kind = doc::Content::Group{};
  states.children_mut()->push_back(base::Shared<doc::Item>(box(d, t.l3)));
  states.children_mut()->push_back(base::Shared<doc::Item>(box(d, t.l3)));
  // The names of the states are what set this group apart from an ordinary one. It has two
  // members, so listing them would raise the member count to 34.
  states.extras.make_mut().states = {"Off", "On"};
  groups.push_back(states.id);
  ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), std::move(states)));
  t.app.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  // Each group is marked open, the multi-state object too, so a list that ends early shows the
  // nesting limit or the rule for states and not a closed group.
  for (doc::ItemId g : groups) t.h.tk.memory().set_temporary(group_open_key(g), true);
  t.height = 2000.0f;
  t.frame();
  std::size_t objects = 0, members = 0, deepest = 0;
  for (const Row& r : t.rows())
    if (r.layer == t.l3 && r.kind != RowKind::layer) ++(r.kind == RowKind::object ? objects : members);
  EXPECT_EQ(objects, 2u) << "the chain and the multi-state object";
  // Under the outermost group, the object row, lie 39 groups and the innermost rectangle, 40
  // levels in all; the last 8 are not listed.
  EXPECT_EQ(members, 32u) << "levels 1 to 32 of the chain, none of the multi-state object";
  // The top group's row reaches down past its members.
  const Row top = *t.row_of_item(groups[39]);
  for (const Row& r : t.rows())
    if (r.kind == RowKind::member) deepest = std::max(deepest, static_cast<std::size_t>(r.rect.max.y));
  // The multi-state object adds no member rows, so the lowest member row belongs to the chain, and
  // the top group's bottom must equal its lower edge.
  EXPECT_EQ(top.bottom, static_cast<float>(deepest));
}

TEST(LayersPanel, RowsOutsideTheViewAreListedButNotDrawn) {
  Panel t;
  doc::Document d = t.doc();
  // 60 rows of 24 points take 1440 points, about seven times the view of 200 set below.
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(d.insert_item(doc::SpreadRef::doc_spread(0), box(d, t.l3)));
  t.app.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  t.height = 200.0f;
  t.frame();
  std::size_t listed = 0;
  // Only L3 is open, so the objects a and b on the other layers do not add to the count.
  for (const Row& r : t.rows()) listed += r.kind == RowKind::object ? 1 : 0;
  EXPECT_EQ(listed, 60u);
  std::size_t drawn = 0;
  // The nodes for accessibility are made for what is drawn, so counting labels there counts drawn
  // rows. 200 / 24 is a little over 8, less what the layer rows and the bottom bar take up, which
  // is why the limits are loose.
  for (const ui::access::Node& n : ui::access::nodes(t.h.tk)) drawn += n.label == "<rectangle>" ? 1 : 0;
  EXPECT_GT(drawn, 3u);
  EXPECT_LT(drawn, 10u) << "about 200 points of 24-point rows";
}

}  // namespace
}  // namespace vt::app_ui::panels::layers
