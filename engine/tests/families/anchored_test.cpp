/*
 * Checks the commands that move page items into story text as anchored objects, find them again,
 * change their position and release them back onto the page. Each test builds its own session
 * around a small document, runs commands by id and reads the outcome back from the active
 * document, selection and history. In the text an object is a mark character, and the story's
 * `objects` list follows the order of the marks, not the order of insertion. Text positions count
 * bytes, so a mark moves everything after it by three.
 */
#include "base/json.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "doc/mark_records.h"
#include "doc/story.h"
#include "engine/cmd/anchored/anchored.h"
#include "engine/families.h"
#include "engine/tests/engine_kit.h"
#include "engine/tests/scenario.h"

namespace vt::engine {
namespace {

using base::json::Value;
using kit::json_of;

// Three bytes in UTF-8, which the expected offsets below depend on: two marks inserted at 2 leave
// the caret at 2 + 3 + 3 = 8.
constexpr std::string_view k_object = "\xEE\x80\x8E";  // U+E00E

/// A page with one large text frame of `text` and two boxes beside it, one of them inside a group
/// turned by 30 degrees.
struct Anchored {
  Session session{command_registry(), program_seams()};
  doc::StoryId story;
  doc::ItemId frame;
  doc::ItemId box;
  doc::ItemId member;
  doc::ItemId group;
  // Ids are copied out before each item is moved into its owner, because the moved-from item must
  // not be read afterwards.
  explicit Anchored(std::string_view text) {
    doc::Document d = kit::document("A", 1);
    auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 20}, {90, 180}, d.default_layer(), text, {});
    frame = made->first;
    story = made->second;
    // This box is 4 wide and 10 high, a size the list and release tests check; the group member is
    // 10 by 10, so the two can be told apart by their bounds.
    doc::Item b = doc::page_kit::box(d, 0, 4);
    box = b.id;
    d.spread_mut(0).items.emplace_back(std::move(b));
    doc::Item m = doc::page_kit::box(d, 50, 60);
    member = m.id;
    doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
    doc::ItemList members;
    members.emplace_back(std::move(m));
    g.content.kind = doc::Content::Group{std::move(members)};
    // The turn sits on the group and not on the member, so an insert that ignored the parent's
    // transform would show the member upright.
    g.xf = geom::Affine::rotate(std::numbers::pi / 6).then_translate({5, 7});
    group = g.id;
    d.spread_mut(0).items.emplace_back(std::move(g));
    // The items were pushed straight into the spread, so any index built earlier would not know
    // them; dropping it lets lookups by id find them.
    d.forget_item_index();
    session.add_document(DocState(std::move(d)));
  }
  // This and the two accessors below go through the session on each call, so they see the document
  // a command has just put in place. A reference kept from before the command does not follow it.
  [[nodiscard]] const DocState& state() const { return *session.active(); }
  [[nodiscard]] const doc::Document& d() const { return *state().doc; }
  [[nodiscard]] const doc::Story& text() const { return *d().story(story); }
  // Sets the selection directly, without a command. Equal arguments give a caret, and a focus
  // before the anchor gives a backward selection.
  void caret(std::size_t anchor, std::size_t focus) {
    doc::TextSel t = doc::TextSel::caret(story, anchor);
    t.focus = focus;
    session.active()->selection = doc::Selection::of_text(t);
  }
  CmdResult run(std::string_view id, const Value& params) { return session.execute(id, params); }
  // Returns void because `ASSERT_TRUE` needs it; a failure leaves this helper only, and the
  // calling test goes on.
  void insert(std::vector<doc::ItemId> ids, std::size_t pos) {
    Value list = Value::array();
    for (doc::ItemId id : ids) list.push_back(id.value);
    ASSERT_TRUE(run("anchored.insert", Value{{"ids", list}, {"story", story.value}, {"pos", pos}}));
  }
};

TEST(Anchored, InsertPutsMarksInOrderAndFoldsTheGroupTransformIn) {
  Anchored a("abcdef");
  const doc::Item& m = *a.d().item(a.member);
  // Measured before the command runs, since afterwards the member has no parent to take a
  // transform from.
  const geom::Rect drawn = *m.bounds_under(a.d().parent_xf(*a.d().find(a.member)));
  const CmdResult r = a.run("anchored.insert", Value{{"ids", Value::array({a.member.value, a.box.value})},
                                                     {"story", a.story.value}, {"pos", 2}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, json_of(fmt::format(R"({{"story":{},"pos":8}})", a.story.value)));
  EXPECT_EQ(a.text().text(), fmt::format("ab{0}{0}cdef", k_object));
  ASSERT_EQ(a.text().objects.size(), 2u);
  // The member left its group; it keeps its id and looks as it was drawn, from the origin.
  EXPECT_EQ(a.d().find(a.member), std::nullopt);
  // The member was named first in `ids`, so it owns the first mark, although the box comes first
  // on the page.
  const doc::Item& anchored = a.text().objects[0]->item;
  EXPECT_EQ(anchored.id, a.member);
  const geom::Rect now = anchored.bounds();
  EXPECT_NEAR(now.x0, 0, 1e-9);
  EXPECT_NEAR(now.y0, 0, 1e-9);
  EXPECT_NEAR(now.width(), drawn.width(), 1e-9);
  EXPECT_NEAR(now.height(), drawn.height(), 1e-9);
  // Turned by 30 degrees, the box spans 10·cos 30° + 10·sin 30°, about 13.7.
  EXPECT_GT(drawn.width(), 11.0);  // the turn shows: an upright 10 × 10 box would be 10 wide
  EXPECT_EQ(a.text().objects[1]->item.id, a.box);
  EXPECT_EQ(*a.state().selection.text, doc::TextSel::caret(a.story, 8));
  EXPECT_EQ(a.state().history.undo.back().label, "Insert Anchored Object…");
}

TEST(Anchored, InsertRefusalsChangeNothing) {
  struct Row {
    const char* params;
    std::string error;
  };
  Anchored a("abc");
  // One bad id makes the whole list count as missing, while an empty list passes that check and
  // lets the next complaint through. The fixture sets no text selection, so without `story` there
  // is no place to insert.
  const std::vector<Row> rows = {
      {R"({"story":1})", "invalid parameters for `anchored.insert`: missing ids"},
      {R"({"ids":[1,-2],"story":1})", "invalid parameters for `anchored.insert`: missing ids"},
      {R"({"ids":[999],"story":1})", "invalid parameters for `anchored.insert`: no item 999"},
      {R"({"ids":[]})", "invalid parameters for `anchored.insert`: give `story` or place the insertion point in story text"},
      {R"({"ids":[],"story":1,"position":"floating"})", "invalid parameters for `anchored`: unknown position `floating`"},
  };
  // Holding this handle lets the rows compare identity, which is stricter than equal content: a
  // refused command may not even swap in an equal copy.
  const base::Shared<doc::Document> before = a.state().doc;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.params);
    const CmdResult r = a.run("anchored.insert", json_of(row.params));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), row.error);
    EXPECT_TRUE(a.state().doc.same_object(before));
  }
  // The same id twice: the second removal finds nothing and the whole change is dropped.
  const CmdResult twice = a.run("anchored.insert", Value{{"ids", Value::array({a.box.value, a.box.value})},
                                                         {"story", a.story.value}});
  ASSERT_FALSE(twice);
  EXPECT_TRUE(a.state().doc.same_object(before));
}

TEST(Anchored, ObjectRefFindsTheMarkAfterBeforeOrInsideTheSelection) {
  // Text: "ab" M0 "cd" M1 "ef" with marks at 2 and 7.
  Anchored a("abcdef");
  // The later position goes first so that it does not shift the earlier one; the other way round
  // the box would need 7 instead of 4. The member, inserted second, still becomes index 0.
  a.insert({a.box}, 4);
  a.insert({a.member}, 2);
  ASSERT_EQ(a.text().text(), fmt::format("ab{0}cd{0}ef", k_object));
  struct Row {
    std::size_t anchor, focus;
    std::optional<std::size_t> index;
  };
  // The bytes are ab 0–2, M0 2–5, cd 5–7, M1 7–10, ef 10–12. In the range from 8 to 11, M1 starts
  // before the range and so is not counted.
  const std::vector<Row> rows = {
      {2, 2, 0},               // the mark right after the caret
      {5, 5, 0},               // right before it
      {7, 7, 1},               // after one and before another: the one after wins
      {10, 10, 1},             // right before the end
      {0, 11, 0},              // the first inside the range
      {8, 11, std::nullopt},   // a range holding none
      {1, 1, std::nullopt},    // next to none
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(fmt::format("{}..{}", row.anchor, row.focus));
    // The ends are passed swapped, so the ranges run backward and the lookup has to put them in
    // order itself.
    a.caret(row.focus, row.anchor);
    const auto ref = cmd::anchored::object_ref(a.session, Value::object(), "anchored.options");
    if (!row.index) {
      ASSERT_FALSE(ref);
      EXPECT_EQ(ref.error().text(), "invalid parameters for `anchored.options`: no anchored object at the insertion point");
      continue;
    }
    ASSERT_TRUE(ref) << ref.error().text();
    EXPECT_EQ(ref->story, a.story);
    EXPECT_EQ(ref->index, *row.index);
  }
  // Both given: taken as they are; one alone is ignored for the caret.
  a.caret(1, 1);
  // Story 77 is not in the document, yet the reference comes back: the lookup does not check an
  // explicit pair. The command that uses it has to, as the `no such anchored object` refusals
  // show.
  EXPECT_EQ(cmd::anchored::object_ref(a.session, json_of(R"({"story":77,"index":5})"), "x")->index, 5u);
  EXPECT_FALSE(cmd::anchored::object_ref(a.session, json_of(R"({"index":0})"), "x"));
}

TEST(Anchored, PositionDefaultsFollowTheKind) {
  using P = doc::AnchorPosition;
  // The values differ from the defaults, so a row can tell keeping the current position from
  // resetting it.
  const P custom{P::Custom{.x_relative = doc::AnchorRelative::page_edge, .x_offset = 3, .object_point = 5}};
  struct Row {
    const char* what;
    P current;
    const char* params;
    P expected;
  };
  // The current value is the base only while the kind stays the same; a change of kind starts from
  // the new kind's defaults. Numbers of the wrong sort are ignored rather than refused, and a
  // point of 12 is brought down to 8.
  const std::vector<Row> rows = {
      {"custom from inline takes the custom defaults", P{}, R"({"position":"custom"})",
       P{P::Custom{.x_relative = doc::AnchorRelative::text_frame}}},
      {"custom on custom keeps every value", custom, R"({"position":"custom"})", custom},
      {"inline from custom starts at 0", custom, R"({"position":"inline"})", P{}},
      {"points above 8 are 8", P{}, R"({"position":"custom","objectPoint":12,"refPoint":8})",
       P{P::Custom{.x_relative = doc::AnchorRelative::text_frame, .object_point = 8, .ref_point = 8}}},
      {"a negative or fractional point is ignored", custom, R"({"objectPoint":-1,"refPoint":2.5})", custom},
      {"a number given as text is ignored", P{P::Inline{4}}, R"({"yOffset":"9"})", P{P::Inline{4}}},
      {"fields of another kind are ignored", P{}, R"({"align":"right","yOffset":-2})", P{P::Inline{-2}}},
      {"above line", P{}, R"({"position":"aboveLine","align":"center","spaceBefore":-1})",
       P{P::AboveLine{.align = doc::AnchorAlign::center, .space_before = -1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto got = cmd::anchored::position_param(json_of(row.params), row.current);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(*got, row.expected);
  }
  // Names are stricter than numbers: a wrong type or an unknown word is refused. In the second row
  // both axes are wrong and only `xRelative` is reported, so it is checked first.
  const std::vector<std::pair<const char*, std::string>> refused = {
      {R"({"position":"custom","xRelative":1})", "`xRelative`: anchor|textFrame|columnEdge|pageMargin|pageEdge"},
      {R"({"position":"custom","xRelative":"page","yRelative":"x"})", "`xRelative`: anchor|textFrame|columnEdge|pageMargin|pageEdge"},
      {R"({"position":"custom","yRelative":"edge"})", "`yRelative`: anchor|textFrame|columnEdge|pageMargin|pageEdge"},
      {R"({"position":"aboveLine","align":"justify"})", "unknown align `justify`"},
  };
  for (const auto& [params, error] : refused) {
    SCOPED_TRACE(params);
    const auto got = cmd::anchored::position_param(json_of(params), P{});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text(), "invalid parameters for `anchored`: " + error);
  }
}

TEST(Anchored, OptionsChangeOnlyThePosition) {
  Anchored a("abc");
  a.insert({a.box}, 1);
  a.caret(1, 1);
  // Copied by value, so it still holds the old state once the command has changed the story.
  const doc::Item item = a.text().objects[0]->item;
  const std::uint64_t rev = a.text().rev;
  const CmdResult r = a.run("anchored.options", json_of(R"({"position":"aboveLine","spaceAfter":6})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, json_of(R"({"position":{"kind":"aboveLine","align":"left","space_before":0.0,"space_after":6.0}})"));
  EXPECT_EQ(a.text().objects[0]->item, item);
  // The text itself is unchanged, but the revision must still rise because the position belongs to
  // the story.
  EXPECT_GT(a.text().rev, rev);
  // Indices start at 0, so with a single object 1 is already out of range.
  const CmdResult missing = a.run("anchored.options", Value{{"story", a.story.value}, {"index", 1}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "invalid parameters for `anchored.options`: no such anchored object");
}

TEST(Anchored, ReleasePutsANewItemWhereTheObjectIsShown) {
  Anchored a("abc");
  a.insert({a.box}, 0);
  ASSERT_EQ(a.text().objects.size(), 1u);
  const CmdResult listed = a.run("anchored.list", Value::object());
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, json_of(fmt::format(
                         R"([{{"story":{},"index":0,"pos":0,"position":{{"kind":"inline","y_offset":0.0}},"size":[4.0,10.0]}}])",
                         a.story.value)));
  // Kept so that undo can be checked to restore this very document object, not just an equal one.
  const base::Shared<doc::Document> anchored = a.state().doc;
  const CmdResult r = a.run("anchored.release", Value{{"story", a.story.value}, {"index", 0}});
  ASSERT_TRUE(r) << r.error().text();
  const doc::ItemId id{(*r)["id"].get<std::uint64_t>()};
  // Release allots a fresh id, so the old one must not be found on the page afterwards.
  EXPECT_NE(id, a.box);
  EXPECT_EQ(a.d().find(a.box), std::nullopt);
  // Unique: the one item with that id anywhere, anchored items included.
  std::size_t same = 0;
  for (const doc::Item* it : a.d().placed_items()) same += it->id == id;
  EXPECT_EQ(same, 1u);
  EXPECT_EQ(a.text().text(), "abc");
  EXPECT_TRUE(a.text().objects.empty());
  EXPECT_EQ(a.state().selection.items, std::vector<doc::ItemId>{id});
  // Inline at the start of the first line: inside the frame at its left edge, on the line.
  const geom::Rect placed = a.d().item(id)->bounds();
  // The frame starts at x 10 and y 20; the tolerance of 1 leaves room for small differences in
  // layout, and the bound of 40 keeps the object near the first line.
  EXPECT_NEAR(placed.x0, 10.0, 1.0);
  EXPECT_GE(placed.y0, 20.0 - 1e-9);
  EXPECT_LT(placed.y0, 40.0);
  EXPECT_NEAR(placed.width(), 4.0, 1e-9);
  // Undo brings the anchored object back and takes the released item away.
  ASSERT_TRUE(a.run("edit.undo", Value::object()));
  EXPECT_TRUE(a.state().doc.same_object(anchored));
  EXPECT_EQ(a.d().find(id), std::nullopt);
  ASSERT_EQ(a.text().objects.size(), 1u);
  EXPECT_EQ(a.text().objects[0]->item.id, a.box);
}

TEST(Anchored, ReleaseOfOversetTextLandsAtTheFirstSpreadsOrigin) {
  // Far more text than the frame can show, so the mark at 3990 is never laid out and has no shown
  // place to be released to.
  Anchored a(std::string(4000, 'x'));
  a.insert({a.box}, 3990);
  const CmdResult r = a.run("anchored.release", Value{{"story", a.story.value}, {"index", 0}});
  ASSERT_TRUE(r) << r.error().text();
  const geom::Rect placed = a.d().item(doc::ItemId{(*r)["id"].get<std::uint64_t>()})->bounds();
  EXPECT_NEAR(placed.x0, 0.0, 1e-9);
  EXPECT_NEAR(placed.y0, 0.0, 1e-9);
  // The first release took the only object away, so the same index is refused now.
  const CmdResult none = a.run("anchored.release", Value{{"story", a.story.value}, {"index", 0}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "invalid parameters for `anchored.release`: no such anchored object");
}

TEST(Anchored, InsertThenReleaseThroughTheStepRunner) {
  Anchored a("abc");
  a.caret(1, 1);
  // Doubled braces come out of `fmt::format` as single ones. The expected position is 1 + 3 = 4,
  // and the release names no object: it relies on the caret the insert leaves right behind the
  // mark.
  const std::string script = fmt::format(
      "anchored.insert {{\"ids\":[{}],\"$expect\":{{\"story\":{},\"pos\":4}}}}\n"
      "anchored.release {{}}\n",
      a.box.value, a.story.value);
  auto ran = scenario::run(a.session, script);
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(a.text().text(), "abc");
  EXPECT_EQ(a.state().selection.items.size(), 1u);
}

}  // namespace
}  // namespace vt::engine
