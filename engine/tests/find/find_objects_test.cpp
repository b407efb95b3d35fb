// Find/Change of objects over a named board: each criterion with its tolerances, kinds, layers,
// locked and hidden items, group members in walk order, parent spreads, and the changes.

#include "base/json.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/parents.h"
#include "engine/cmd/find/find.h"
#include "engine/families.h"
#include "engine/tests/board_kit.h"

namespace vt::engine::cmd::find {
namespace {
namespace json = base::json;
using board_kit::Board;

// Sets the swatch and weight only; every other stroke field keeps its default.
doc::Stroke stroke(std::string swatch, double weight) {
  doc::Stroke s;
  s.swatch = std::move(swatch);
  s.weight = weight;
  return s;
}

/// Spread 0: a, b, c, d, e, line, grp (m1, inner (m3), m2), h (hidden), k (locked), t (layer
/// "Two"), a text frame "tf"; spread 1: s1; the parent spread: p.
struct Objects {
  // The board maps the short names to item ids. Commands work on the document held by the session,
  // so the helpers below read that one and use the board only to translate between names and ids.
  Board b;
  Session session{command_registry(), program_seams()};
  Objects() {
    b.layer("Two");
    const geom::Rect r{0, 0, 10, 10};
    doc::Item a = b.make("a", r);
    a.fill = doc::Fill::of_swatch("[Black]");
    a.stroke = stroke("[Black]", 1);
    a.label = "alpha";
    b.put(std::move(a));
    doc::Item bb = b.make("b", r);
    // A named stroke of zero weight, here and on c: the stroke criterion must not find either,
    // since it counts a swatch only where the weight is above zero.
    bb.stroke = stroke("[Paper]", 0);
    b.put(std::move(bb));
    doc::Item c = b.make("c", r);
    c.fill = doc::Fill::of_swatch("[Paper]");
    c.stroke = stroke("[Black]", 0);
    // Off 0.5 by 0.0004, which a search for opacity 0.5 accepts; d below is off by 0.002, which it
    // rejects.
    c.opacity = 0.5004f;
    b.put(std::move(c));
    doc::Item d = b.make("d", r);
    d.opacity = 0.502f;
    // Off 1 by 0.0000005, so a search for weight 1 still finds d. The next item is off by 0.00001
    // and must be missed, which pins the weight tolerance between those two.
    d.stroke = stroke("[Black]", 1.0000005);
    b.put(std::move(d));
    doc::Item e = b.make("e", r);
    e.stroke = stroke("[Black]", 1.00001);
    b.put(std::move(e));
    doc::Item line = b.make("line", r);
    line.shape = doc::Shape::graphic_line;
    line.stroke = stroke("[Black]", 2);
    b.put(std::move(line));
    doc::Item m1 = b.make("m1", r);
    m1.fill = doc::Fill::of_swatch("[Black]");
    doc::Item m3 = b.make("m3", r);
    // Shares its label with a but sits two groups deep, so a label search finds both only if it
    // descends into nested groups.
    m3.label = "alpha";
    doc::Item m2 = b.make("m2", r);
    m2.fill = doc::Fill::of_swatch("[Black]");
    doc::Item inner = b.group("inner", {std::move(m3)});
    // The inner group stands between m1 and m2 to fix the walk order: a group comes before its
    // members, and m3 comes before m2 because a nested group is finished before its next sibling.
    b.put(b.group("grp", {std::move(m1), std::move(inner), std::move(m2)}));
    doc::Item h = b.make("h", r);
    h.hidden = true;
    h.fill = doc::Fill::of_swatch("[Black]");
    b.put(std::move(h));
    doc::Item k = b.make("k", r);
    // Locked here, hidden above: both carry the black fill, so searches and changes by fill must
    // reach them as well.
    k.locked = true;
    k.fill = doc::Fill::of_swatch("[Black]");
    b.put(std::move(k));
    // Shares the paper fill with c but not its layer, so fill and layer together single out t.
    doc::Item t = b.make("t", r, "Two");
    t.fill = doc::Fill::of_swatch("[Paper]");
    b.put(std::move(t));
    // The document itself makes this frame and its id, so the id is entered under "tf" by hand for
    // later lookups by name.
    b.ids["tf"] = b.d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {50, 50}, b.d.default_layer(), "x", {})
                      ->first.value;
    b.box("s1", r, "L1", 1);
    doc::Item p = b.make("p", r);
    p.fill = doc::Fill::of_swatch("[Black]");
    (void)doc::add_parent(b.d, "A", "Parent", 1, doc::Margins::uniform(10), 12);
    // The item goes straight into the parent's list, so the item index is dropped afterwards,
    // before the session gets the document and looks items up by id.
    b.d.parent_mut(0).items.emplace_back(std::move(p));
    b.d.forget_item_index();
    session.add_document(DocState(b.d));
  }
  [[nodiscard]] std::vector<std::string> names(const std::vector<doc::ItemId>& ids) const {
    std::vector<std::string> out;
    for (const doc::ItemId id : ids) out.push_back(b.name_of(id));
    return out;
  }
  // Calls the search directly, without a command, so neither selection nor revision is involved.
  // The params must be valid JSON, as the parse result is unwrapped unchecked.
  [[nodiscard]] std::vector<std::string> found(const std::string& params) const {
    return names(find_objects(*session.active()->doc, json::parse(params).value()));
  }
  // Looks the item up afresh on each call, so it shows the state after the latest command. The
  // name must belong to an item the document still holds.
  [[nodiscard]] const doc::Item& item(const std::string& name) const { return *session.active()->doc->item(b.id(name)); }
};

using Names = std::vector<std::string>;

// Criteria combine with "and", and no criteria finds everything, parent items last. Names match by
// exact case, an unknown kind or layer finds nothing, and a value of the wrong type is ignored as
// if it were not given.
TEST(FindObjects, CriteriaTable) {
  Objects o;
  // Without a parent spread, p could not appear in the expected lists.
  ASSERT_GT(o.session.active()->doc->parents->size(), 0u);
  const std::vector<std::pair<std::string, Names>> cases = {
      {R"({})", {"a", "b", "c", "d", "e", "line", "grp", "m1", "inner", "m3", "m2", "h", "k", "t", "tf", "s1", "p"}},
      {R"({"fill": "[Black]"})", {"a", "m1", "m2", "h", "k", "p"}},
      {R"({"fill": "[black]"})", {}},
      {R"({"fill": "[Paper]", "layer": "Two"})", {"t"}},
      {R"({"stroke": "[Black]"})", {"a", "d", "e", "line"}},
      {R"({"stroke": "[Paper]"})", {}},
      // The weight alone, whatever the stroke's paint: a new item's stroke is 1 pt of "[None]".
      {R"({"strokeWeight": 1})", {"a", "d", "grp", "m1", "inner", "m3", "m2", "h", "k", "t", "tf", "s1", "p"}},
      {R"({"strokeWeight": 1.00001})", {"e"}},
      {R"({"strokeWeight": 0, "fill": "[Paper]"})", {"c"}},
      {R"({"opacity": 0.5})", {"c"}},
      {R"({"opacity": 1, "stroke": "[Black]"})", {"a", "e", "line"}},
      {R"({"kind": "group"})", {"grp", "inner"}},
      {R"({"kind": "line"})", {"line"}},
      {R"({"kind": "text"})", {"tf"}},
      {R"({"kind": "circle"})", {}},
      {R"({"layer": "Two"})", {"t"}},
      {R"({"layer": "Nowhere"})", {}},
      {R"({"label": "alpha"})", {"a", "m3"}},
      {R"({"label": "alpha", "fill": "[Black]"})", {"a"}},
      {R"({"fill": 3, "opacity": "0.5", "label": null})", {"a", "b", "c", "d", "e", "line", "grp", "m1", "inner", "m3", "m2", "h", "k", "t", "tf", "s1", "p"}},
  };
  // The lists are compared in order, so each row checks the walk order too.
  for (const auto& [params, want] : cases) EXPECT_EQ(o.found(params), want) << params;
}

TEST(FindObjects, SelectsWhatItFinds) {
  Objects o;
  o.session.active()->selection = doc::Selection::of_items({o.b.id("b")});
  const std::uint64_t rev = o.session.active()->revision;
  // With select false the two items are reported, while the selection stays on b and the revision
  // does not move.
  auto r = o.session.execute("find.objects", json::Value{{"fill", "[Paper]"}, {"select", false}});
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)["ids"].size(), 2u);
  EXPECT_EQ(o.session.active()->selection.items, std::vector<doc::ItemId>{o.b.id("b")});
  EXPECT_EQ(o.session.active()->revision, rev);
  // An empty result leaves the old selection in place instead of clearing it.
  r = o.session.execute("find.objects", json::Value{{"label", "none such"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(o.session.active()->selection.items, std::vector<doc::ItemId>{o.b.id("b")});
  // "no" is not a boolean, so select falls back to its default and the items are selected.
  r = o.session.execute("find.objects", json::Value{{"fill", "[Paper]"}, {"select", "no"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (json::Value{{"ids", {o.b.id("c").value, o.b.id("t").value}}}));
  EXPECT_EQ(o.names(o.session.active()->selection.items), (Names{"c", "t"}));
  EXPECT_NE(o.session.active()->revision, rev);
  // Selecting bumps the revision but adds no undo step.
  EXPECT_TRUE(o.session.active()->history.undo.empty());
}

TEST(FindObjects, ChangesEveryItemFoundInOneStep) {
  Objects o;
  o.session.active()->selection = doc::Selection::of_items({o.b.id("a")});
  // Six items have the black fill. Out-of-range numbers are clamped, weight -3 to 0 and opacity 2
  // to 1, and the stroke value 7 is skipped because it is not a string.
  const auto r = o.session.execute(
      "find.changeObjects",
      json::Value{{"fill", "[Black]"}, {"change", {{"fill", "[Paper]"}, {"strokeWeight", -3}, {"opacity", 2}, {"stroke", 7}}}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, (json::Value{{"changed", 6}}));
  for (const char* name : {"a", "m1", "m2", "h", "k", "p"}) {
    const doc::Item& it = o.item(name);
    EXPECT_EQ(it.fill, doc::Fill::of_swatch("[Paper]")) << name;
    EXPECT_EQ(it.stroke->weight, 0.0) << name;
    EXPECT_EQ(it.opacity, 1.0f) << name;
  }
  EXPECT_EQ(o.item("a").stroke->swatch, "[Black]");
  EXPECT_TRUE(o.item("k").locked);
  EXPECT_EQ(o.item("c").fill, doc::Fill::of_swatch("[Paper]"));
  // Six changed items make one undo step, and the selection stays on a, though the command found
  // other items too.
  EXPECT_EQ(o.session.active()->history.undo.size(), 1u);
  EXPECT_EQ(o.session.active()->selection.items, std::vector<doc::ItemId>{o.b.id("a")});
  // A gradient fill is replaced whole; the stroke's name alone changes.
  const auto g = o.session.execute("find.changeObjects",
                                   json::Value{{"label", "alpha"}, {"change", {{"stroke", "Spot"}, {"opacity", 0.25}}}});
  ASSERT_TRUE(g);
  EXPECT_EQ(o.item("m3").stroke->swatch, "Spot");
  // The zero weight left by the first change survives, so setting the stroke's swatch leaves its
  // weight alone.
  EXPECT_EQ(o.item("a").stroke->weight, 0.0);
  EXPECT_EQ(o.item("m3").opacity, 0.25f);
}

TEST(FindObjects, ChangeRequiresAnObject) {
  Objects o;
  // A change that is not an object is an error, not an ignored value as with the criteria.
  const auto text = o.session.execute("find.changeObjects", json::Value{{"change", "fill"}});
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text(), "invalid parameters for `find.changeObjects`: `change` required");
  // An empty change is allowed, and the count is of items found, not of items altered: grp and
  // inner give 2.
  const auto none = o.session.execute("find.changeObjects", json::Value{{"kind", "group"}, {"change", json::Value::object()}});
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, (json::Value{{"changed", 2}}));
  // Finding nothing is a success with a count of 0.
  const auto nothing = o.session.execute("find.changeObjects", json::Value{{"layer", "Nowhere"}, {"change", {{"opacity", 0}}}});
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, (json::Value{{"changed", 0}}));
  // The criteria of "find.objects" are named by its parameter text, and so accepted here too.
  const auto ran = scenario::run(o.session, o.b.with_ids(R"(
find.changeObjects {"kind": "line", "label": "", "strokeWeight": 2, "change": {"strokeWeight": 3}, "$expect": {"result": {"changed": 1}}}
find.objects {"kind": "line", "select": false, "$expect": {"result": {"ids": [@line]}}}
find.changeObjects {"knd": "line", "change": {}, "$expect": {"error": "invalid parameters for `find.changeObjects`: unknown parameter `knd`; did you mean `kind`?"}}
)"));
  EXPECT_TRUE(ran) << ran.error();
}

}  // namespace
}  // namespace vt::engine::cmd::find
