/*
 * Runs a session's inspection and tool commands and compares the JSON they return with documents
 * built in memory. The seam builder decides what the session can reach: with a fake composer,
 * stories report overset and line counts, and without one both stay null. Tests hand a document to
 * the fixture's session, execute a command by id and read the result, while a few call the item
 * serialiser or the spec list directly. Documents go in by value, so the expected values come from
 * the builder's own copy and the ids it recorded.
 */
#include "base/json.h"

#include <string>

#include <fmt/format.h>
#include <vector>

#include <gtest/gtest.h>

#include "doc/item.h"
#include "doc/parents.h"
#include "doc/story.h"
#include "base/utf8.h"
#include "engine/cmd/document_query.h"
#include "engine/links.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"
#include "engine/tool_catalog.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// The composer's stand-in: every story overset with one line per paragraph, and a count of asks.
struct FakeComposer {
  // Goes up on each call of the seam, before the story is looked up, so a request for an unknown
  // story counts too.
  int asked = 0;
};

// Builds the session's seams on top of the recording ones from the kit. A null composer leaves
// `cached_story` as the kit set it, which is the case where inspection reports null for overset
// and lines. The lambda holds its own shared pointer, so the composer lives as long as the seam
// does, and the fixture can read the count through its own pointer.
Seams seams_with(const std::shared_ptr<FakeComposer>& composer) {
  Seams s = kit::recording_seams(std::make_shared<kit::Calls>());
  if (composer)
    s.cached_story = [composer](CompositionCache&, const doc::Document& d, doc::StoryId id) -> std::optional<StoryFit> {
      ++composer->asked;
      const doc::Story* story = d.story(id);
      if (!story) return std::nullopt;
      StoryFit fit;
      fit.overset = true;
      fit.lines = story->para_count();
      return fit;
    };
  // Only "placeGun" is replaced, by a tool that does nothing; every other id goes to the regular
  // factory.
  s.create_tool = [](std::string_view id) -> std::unique_ptr<Tool> {
    if (id == "placeGun") return std::make_unique<NoopTool>("placeGun");
    return create(id);
  };
  return s;
}

/// 90 scalar values, each of 1 to 4 bytes.
std::string long_text() {
  // Six scalars of 1, 2, 3, 4, 1 and 3 bytes make 14 bytes a round, and 15 rounds give 90 scalars
  // in 210 bytes. Byte and character counts therefore differ, and a cut at a fixed byte offset
  // could land inside a character.
  std::string s;
  const char* scalars[] = {"a", "\u00e9", "\u20ac", "\U0001F600", "b", "\u4e2d"};
  for (int i = 0; i < 90; ++i) s += scalars[i % 6];
  return s;
}

// Wraps the members in a group without putting it in the document; the caller must place it. The
// id is taken from `d`, so pass the document the group will go into, or it may clash with an id
// there.
doc::Item group_of(doc::Document& d, doc::ItemList members) {
  doc::Item g = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::group, {});
  g.content.kind = doc::Content::Group{std::move(members)};
  return g;
}

struct Built {
  doc::Document doc;
  doc::ItemId plain_frame, ruled_frame, outer_group;
  doc::StoryId story;
};

/// One single page; a text frame with a long multi-byte story, a ruled frame, a box in a group in a
/// group, and two parent spreads, the second based on the first.
Built build() {
  Built b;
  b.doc = kit::document("Sample");
  doc::Document& d = b.doc;
  // The newline starts a second paragraph, so the story has 2 paragraphs and 210 + 7 = 217 bytes.
  const std::string text = long_text() + "\nsecond";
  auto frame = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 10}, {90, 60}, d.default_layer(), text, {});
  b.plain_frame = frame->first;
  b.story = frame->second;
  auto ruled = d.add_text_frame(doc::SpreadRef::doc_spread(0), {10, 70}, {90, 120}, d.default_layer(), "r", {});
  b.ruled_frame = ruled->first;
  // Only the frame whose id matches gets the column rule; the plain frame keeps the defaults, so
  // the tests can compare an item with a rule against one without.
  d.update_items_where([&](const doc::Item& item) { return item.id == b.ruled_frame; }, [](doc::Item& item) {
    auto& o = item.content.text_frame_mut()->options;
    o.columns = 2;
    o.column_rule = true;
    o.column_rule_weight = 0.5;
    o.column_rule_color = "Red";
  });
  const doc::Item box = doc::page_kit::box(d, 20, 30);
  const doc::Item inner = group_of(d, {base::Shared<doc::Item>(box)});
  const doc::Item outer = group_of(d, {base::Shared<doc::Item>(inner)});
  b.outer_group = outer.id;
  // Only the outer group is added to the spread; the inner group and the box are reached through
  // it. With the two text frames the spread has 3 top-level items.
  d.spread_mut(0).items.emplace_back(outer);
  const doc::SpreadId a = doc::add_parent(d, doc::page_kit::k_single, "A", "Parent", 1, doc::Margins::uniform(10), 12);
  const doc::SpreadId bp = doc::add_parent(d, doc::page_kit::k_single, "B", "Parent", 1, doc::Margins::uniform(10), 12);
  // The parent is changed through its index, not its id, so the loop first finds where the second
  // parent sits in the list.
  for (std::size_t i = 0; i < d.parents->size(); ++i)
    if ((*d.parents)[i]->id == bp) d.parent_mut(i).parent->based_on = a;
  return b;
}

// The test framework builds a new fixture for every test, so each starts with no open document and
// the default tool.
class Inspect : public ::testing::Test {
 protected:
  explicit Inspect(std::shared_ptr<FakeComposer> c = nullptr)
      : composer(std::move(c)), session(core_registry(), seams_with(composer)) {}
  CmdResult run(std::string_view id, const Value& params = Value::object()) { return session.execute(id, params); }
  // Must stay declared before `session`: members are initialised in declaration order, and the
  // session's seams are built from this member, not from the constructor's parameter, which has
  // been moved from by then.
  std::shared_ptr<FakeComposer> composer;
  Session session;
};

class InspectComposed : public Inspect {
 protected:
  InspectComposed() : Inspect(std::make_shared<FakeComposer>()) {}
};

// Searches the top level only, not the children of groups. The result points into `items`, so that
// value must outlive it, and it is null when no item has the id.
const Value* item_by_id(const Value& items, std::uint64_t id) {
  for (const Value& item : items)
    if (item["id"] == id) return &item;
  return nullptr;
}

TEST_F(Inspect, SinglePageDocument) {
  Built b = build();
  session.add_document(DocState(b.doc));
  const auto r = run("document.inspect");
  ASSERT_TRUE(r) << r.error().text();
  // Refers into the result held by `r`, which therefore has to stay in scope for the checks below.
  const Value& v = *r;
  EXPECT_EQ(v["title"], "Sample");
  EXPECT_EQ(v["path"], nullptr);
  EXPECT_EQ(v["dirty"], false);
  EXPECT_EQ(v["canUndo"], false);
  EXPECT_EQ(v["tool"], "selection");
  EXPECT_EQ(v["pageCount"], 1);
  EXPECT_EQ(v["activeLayer"], b.doc.default_layer().value);
  EXPECT_EQ(v["settings"]["intent"], "print");
  ASSERT_EQ(v["spreads"].size(), 1u);
  const Value& spread = v["spreads"][0];
  EXPECT_EQ(spread["index"], 0);
  ASSERT_EQ(spread["pages"].size(), 1u);
  const Value& page = spread["pages"][0];
  EXPECT_EQ(page["index"], 0);
  EXPECT_EQ(page["name"], "1");
  EXPECT_EQ(page["side"], "single");
  EXPECT_EQ(page["bounds"], Value::array({0.0, 0.0, 100.0, 200.0}));
  EXPECT_EQ(page["parent"], nullptr);
  EXPECT_EQ(page["margins"], (Value{{"top", 10.0}, {"bottom", 10.0}, {"inside", 10.0}, {"outside", 10.0}}));
  EXPECT_EQ(page["columns"], 1);
  EXPECT_EQ(page["gutter"], 12.0);
  EXPECT_EQ(page["customColumns"], false);
  // The one column is the page less its margins: 0 + 10 and 0 + 10 at the top left, 100 - 10 = 90
  // and 200 - 10 = 190 at the bottom right.
  EXPECT_EQ(page["columnRects"], Value::array({Value::array({10.0, 10.0, 90.0, 190.0})}));

  ASSERT_EQ(v["parents"].size(), 2u);
  EXPECT_EQ(v["parents"][0]["label"], "A-Parent");
  EXPECT_EQ(v["parents"][0]["basedOn"], nullptr);
  EXPECT_EQ(v["parents"][1]["label"], "B-Parent");
  EXPECT_EQ(v["parents"][1]["basedOn"], "A-Parent");
  EXPECT_EQ(v["parents"][0]["items"], 0);

  ASSERT_EQ(v["stories"].size(), 2u);
  const Value& story = v["stories"][0];
  EXPECT_EQ(story["id"], b.story.value);
  EXPECT_EQ(story["frames"], Value::array({b.plain_frame.value}));
  EXPECT_EQ(story["paragraphs"], 2);
  // The length is in bytes and counts the paragraph break: 210 + 1 + 6 = 217, though the story has
  // only 97 scalar values.
  EXPECT_EQ(story["length"], long_text().size() + 7);
  // 80 scalar values of the 90, however many bytes each takes.
  const std::string preview = story["preview"].get<std::string>();
  EXPECT_EQ(base::utf8::count_chars(preview), 80u);
  // Compares bytes, to show that the preview is an unchanged start of the story. 80 scalars are 13
  // rounds of 14 bytes plus "a" and a 2-byte scalar, 185 bytes in all.
  EXPECT_EQ(long_text().substr(0, preview.size()), preview);
  // No composer in the session: nobody knows.
  EXPECT_EQ(story["overset"], nullptr);
  EXPECT_EQ(story["lines"], nullptr);

  base::json::TreeOut selection;
  write_json(selection, doc::Selection{});
  EXPECT_EQ(v["selection"], selection.result());
  EXPECT_EQ(v["layers"], Value::array({base::json::to_value(b.doc.layers[0])}));
  EXPECT_EQ(v["swatches"].size(), b.doc.swatches->size());
}

TEST_F(Inspect, ItemsByContent) {
  Built b = build();
  session.add_document(DocState(b.doc));
  // Copied out as a value because the command's result is a temporary; the pointers from
  // `item_by_id` below point into this copy.
  const Value items = (*run("document.inspect"))["spreads"][0]["items"];
  ASSERT_EQ(items.size(), 3u);

  const Value& plain = *item_by_id(items, b.plain_frame.value);
  EXPECT_EQ(plain["kind"], "<text frame>");
  EXPECT_EQ(plain["story"], b.story.value);
  EXPECT_EQ(plain["columnRule"], false);
  // The rule's details are left out when the rule is off; the ruled frame below has them all.
  EXPECT_FALSE(plain.contains("columnRuleWeight"));
  EXPECT_EQ(plain["bounds"], Value::array({10.0, 10.0, 90.0, 60.0}));
  EXPECT_TRUE(plain.contains("stroke") && plain["stroke"].contains("weight"));

  const Value& ruled = *item_by_id(items, b.ruled_frame.value);
  EXPECT_EQ(ruled["columns"], 2);
  EXPECT_EQ(ruled["columnRule"], true);
  EXPECT_EQ(ruled["columnRuleWeight"], 0.5);
  EXPECT_EQ(ruled["columnRuleColor"], "Red");
  for (const char* key : {"columnRuleTint", "columnRuleOffset", "columnRuleTopInset", "columnRuleBottomInset"})
    EXPECT_TRUE(ruled.contains(key)) << key;

  const Value& outer = *item_by_id(items, b.outer_group.value);
  EXPECT_EQ(outer["kind"], "<group>");
  ASSERT_EQ(outer["children"].size(), 1u);
  const Value& inner = outer["children"][0];
  EXPECT_EQ(inner["kind"], "<group>");
  ASSERT_EQ(inner["children"].size(), 1u);
  EXPECT_EQ(inner["children"][0]["kind"], "<rectangle>");
  EXPECT_EQ(inner["children"][0]["bounds"], Value::array({20.0, 0.0, 30.0, 10.0}));
  EXPECT_FALSE(inner["children"][0].contains("children"));
  EXPECT_FALSE(inner["children"][0].contains("story"));

  // This item is never added to the document: the serialiser is called on it directly, so each
  // optional key can be checked before and after one change.
  doc::Item graphic = doc::page_kit::box(b.doc, 0, 5);
  doc::Graphic g;
  g.asset = doc::AssetId{77};
  graphic.content.kind = g;
  EXPECT_EQ(cmd::inspect::item_json(graphic)["asset"], 77);
  // Corners show only when some corner is cut, in path order.
  EXPECT_FALSE(cmd::inspect::item_json(graphic).contains("corners"));
  auto& corners = graphic.corners.make_mut();
  // One cut corner is enough to list all four, the uncut ones as "none" with size 0, so an entry's
  // position still tells which corner it is.
  corners.corners[2] = {geom::CornerShape::bevel, 4.0};
  const Value shown = cmd::inspect::item_json(graphic)["corners"];
  ASSERT_EQ(shown.size(), 4u) << shown.dump();
  EXPECT_EQ(shown[2], (Value{{"shape", "bevel"}, {"size", 4.0}}));
  EXPECT_EQ(shown[0], (Value{{"shape", "none"}, {"size", 0.0}}));
  // The wrap shows only when it differs from the default.
  EXPECT_FALSE(cmd::inspect::item_json(graphic).contains("wrap"));
  // The mode stays "none"; a single changed offset is enough to make the wrap differ from the
  // default and appear.
  graphic.wrap.make_mut().offsets = {0, 3, 0, 0};
  const Value wrap = cmd::inspect::item_json(graphic)["wrap"];
  EXPECT_EQ(wrap["mode"], "none");
  EXPECT_EQ(wrap["offsets"], (Value{0.0, 3.0, 0.0, 0.0}));
  // The opacity shows only below full.
  EXPECT_FALSE(cmd::inspect::item_json(graphic).contains("opacity"));
  // 0.25 is exact in binary, so the float equals the double it is compared with; a value such as
  // 0.3 would not.
  graphic.opacity = 0.25f;
  EXPECT_EQ(cmd::inspect::item_json(graphic)["opacity"], 0.25);
}

TEST_F(InspectComposed, StoriesComeFromTheCompositionSeam) {
  session.add_document(DocState(build().doc));
  const auto r = run("document.inspect");
  ASSERT_TRUE(r);
  // One request per story: inspecting must not ask twice for the same one.
  EXPECT_EQ(composer->asked, 2);
  EXPECT_EQ((*r)["stories"][0]["overset"], true);
  EXPECT_EQ((*r)["stories"][0]["lines"], 2);
  EXPECT_EQ((*r)["stories"][1]["lines"], 1);
}

TEST_F(Inspect, WithoutADocument) {
  for (const char* id : {"document.inspect", "document.history"}) {
    const auto r = run(id);
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error().text(), fmt::format("command `{}` is not available right now: no document open", id));
  }
  EXPECT_EQ(*run("document.list"), Value::array());
  EXPECT_EQ(*run("app.links"), links::all());
}

TEST_F(Inspect, DocumentListMarksActiveAndPreview) {
  session.add_document(DocState(kit::document("One")));
  session.add_document(DocState(kit::document("Two")));
  // Taken while "Two" is still active, so the first uid is that of the document at index 1.
  // Switching to index 0 first would put the preview mark on "One".
  session.new_document_preview = NewDocumentPreview{session.active()->uid, session.state(0)->uid};
  session.set_active(0);
  const Value want = Value::array({Value{{"index", 0}, {"title", "One"}, {"dirty", false}, {"active", true}},
                                   Value{{"index", 1}, {"title", "Two"}, {"dirty", false}, {"active", false},
                                         {"preview", true}}});
  // The "preview" key appears only on the marked document, while "active" is written for both.
  EXPECT_EQ(*run("document.list"), want);
}

TEST_F(Inspect, HistoryLabels) {
  session.add_document(DocState(kit::document("One")));
  EXPECT_EQ(*run("document.history"), (Value{{"redo", Value::array()}, {"undo", Value::array()}}));
  DocState& st = *session.active();
  // Entries go straight onto the stacks, without running an edit, so the labels are known exactly.
  // Undo labels are listed in the order pushed, oldest first.
  push_undo(st, HistoryEntry{{}, "First", st.doc});
  push_undo(st, HistoryEntry{{}, "Second", st.doc});
  st.history.redo.push_back(HistoryEntry{{}, "Undone", st.doc});
  EXPECT_EQ(*run("document.history"),
            (Value{{"redo", Value::array({"Undone"})}, {"undo", Value::array({"First", "Second"})}}));
  EXPECT_EQ((*run("document.inspect"))["canUndo"], true);
}

TEST_F(Inspect, PathsAreTextEvenWhenTheFileNameIsNotUtf8) {
  // The byte 0xFF can't occur in valid UTF-8. It has to come out as U+FFFD, so that the path is
  // valid text and the whole result can be dumped.
  session.add_document(DocState(kit::document("One"), std::filesystem::path("/tmp/a\xff.vtd")));
  const Value v = *run("document.inspect");
  EXPECT_EQ(v["path"], "/tmp/a\uFFFD.vtd");
  EXPECT_NO_THROW((void)base::json::dump(v));
}

TEST_F(Inspect, ToolSelectAndList) {
  struct Case {
    Value params;
    const char* tool;
  };
  // A missing tool and one that isn't a string both select "selection" and succeed. The order
  // matters: "directSelection" comes last, and the refused names below must leave it in place.
  const Case cases[] = {
      {Value{{"tool", "type"}}, "type"},
      {Value::object(), "selection"},
      {Value{{"tool", 3}}, "selection"},
      {Value{{"tool", "placeGun"}}, "placeGun"},
      {Value{{"tool", "directSelection"}}, "directSelection"},
  };
  for (const Case& c : cases) {
    const auto r = run("tool.select", c.params);
    ASSERT_TRUE(r) << c.tool << ": " << r.error().text();
    EXPECT_EQ(*r, (Value{{"tool", c.tool}}));
    EXPECT_EQ(session.tool_id(), c.tool);
  }
  // A string that names no tool is an error, unlike a missing one, and "Selection" shows that case
  // counts.
  for (const char* unknown : {"nope", "Selection", ""}) {
    const auto r = run("tool.select", Value{{"tool", unknown}});
    ASSERT_FALSE(r) << unknown;
    EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `tool.select`: unknown tool `{}`", unknown));
    EXPECT_EQ(session.tool_id(), "directSelection");
  }

  const Value list = *run("tool.list");
  // Flattens the catalogue's groups in order, since the command returns one flat list in that same
  // order.
  std::vector<std::string> ids;
  for (const auto& group : catalog::groups())
    for (const ToolInfo& tool : group) ids.emplace_back(tool.id);
  ASSERT_EQ(list.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(list[i]["id"], ids[i]);
    for (const char* key : {"label", "shortcut", "icon"}) EXPECT_TRUE(list[i].contains(key)) << ids[i] << " " << key;
  }
}

TEST(InspectSpecs, SixQueriesAndOneSwitch) {
  const std::vector<CommandSpec> specs = cmd::inspect::specs();
  // The order is part of the check, as specs are compared by position. The size is asserted first
  // so that no index runs past this array.
  const char* ids[] = {"document.inspect", "app.links", "document.list", "tool.select", "tool.list", "document.history"};
  ASSERT_EQ(specs.size(), std::size(ids));
  for (std::size_t i = 0; i < specs.size(); ++i) {
    EXPECT_EQ(specs[i].id, ids[i]);
    EXPECT_FALSE(specs[i].edits) << ids[i];
    // Only `tool.select` may be marked as acting, and none as editing, although that command
    // changes the session's tool.
    EXPECT_EQ(specs[i].acts, specs[i].id == "tool.select") << ids[i];
    EXPECT_FALSE(specs[i].shortcut) << ids[i];
  }
}

}  // namespace
}  // namespace vt::engine
