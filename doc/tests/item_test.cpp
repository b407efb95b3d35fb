/*
 * Checks items in three settings: their JSON form, their behaviour in memory and their place in a
 * whole document. Small builders make frames and groups with fixed geometry, so items built from
 * the same arguments compare equal and a read-back item can be held against a fresh one. The JSON
 * tests pin defaults, omitted keys, positional arrays and exact error messages. The later tests
 * cover walking through members, the sharing between copies, and the limits a document sets on ids
 * and nesting depth.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using test_json::compact;
using test_json::read;

geom::PathData box(double w, double h) {
  return geom::PathData::single(geom::SubPath::polyline(std::vector<geom::Point>{{0, 0}, {w, 0}, {w, h}, {0, h}}, true));
}

Item frame(std::uint64_t id) { return Item::make(ItemId{id}, LayerId{1}, Shape::rectangle, box(10, 20)); }

// The shape is set apart from the content, so a test can give a rectangle group content and get a
// frame with items nested inside. `members` is taken by value, so moving out of it leaves the
// caller's items intact.
Item group_of(std::uint64_t id, std::vector<Item> members, Shape shape = Shape::group) {
  Item g = Item::make(ItemId{id}, LayerId{1}, shape, box(1, 1));
  Content::Group content;
  for (auto& m : members) content.items.emplace_back(std::move(m));
  g.content.kind = std::move(content);
  return g;
}

// Holds just the three keys the reader insists on; the loop in the first test removes each in turn
// to prove it.
constexpr std::string_view k_minimal = R"({"id":5,"layer":2,"path":{"subpaths":[]}})";

TEST(ItemJson, MinimalItemReadsTheReadersDefaults) {
  auto item = read<Item>(k_minimal);
  ASSERT_TRUE(item) << item.error().message;
  EXPECT_EQ(item->shape, Shape::rectangle);
  EXPECT_EQ(item->xf, geom::Affine{});
  EXPECT_TRUE(item->fill->is_none());
  EXPECT_EQ(item->stroke, Stroke::none());
  EXPECT_EQ(item->opacity, 1.0f);
  EXPECT_EQ(item->blend, color::BlendMode::normal);
  // A missing object style reads as the empty string, whereas `Item::make` sets `[None]`, as the
  // next test shows. The reader's defaults are therefore not the same as a new item's values.
  EXPECT_EQ(*item->object_style, "");
  EXPECT_TRUE(std::holds_alternative<Content::Unassigned>(item->content.kind));
  EXPECT_FALSE(item->flex || item->extras->button || item->extras->media || item->extras->overrides);

  for (std::string_view key : {"id", "layer", "path"}) {
    // The text is parsed anew on each pass, so exactly one key is missing and the message must
    // name that one.
    auto v = json::parse(k_minimal);
    ASSERT_TRUE(v);
    v->erase(std::string(key));
    auto r = json::from_value<Item>(*v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, fmt::format("missing field `{}`", key));
  }
}

TEST(ItemJson, NewItemWritesItsEighteenKeysOnly) {
  const std::string text = compact(frame(7));
  EXPECT_TRUE(text.starts_with(R"({"id":7,"layer":1,"shape":"rectangle","path":)")) << text;
  // The second closing brace ends the item itself, so the match also shows that no optional key
  // follows `content`.
  EXPECT_NE(text.find(R"("objectStyle":"[None]","content":{"type":"unassigned"}})"), std::string::npos) << text;
  for (std::string_view key : {"\"name\"", "overrides", "exportOptions", "activeState", "isolate", "flex"})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
  auto back = read<Item>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, frame(7));
  Item other = frame(8);
  EXPECT_NE(*back, other);  // items differing only in id
}

TEST(ItemJson, OptionalKeysAreWrittenOnlyAwayFromTheirDefaults) {
  Item i = frame(9);
  i.name = "Logo";
  i.extras.make_mut().active_state = 2;
  i.extras.make_mut().states = {"a", "b", "c"};
  i.extras.make_mut().pdf_layer_override = true;
  // `extras` and the export options inside it are separate shared handles, so each needs its own
  // `make_mut` before a field can be written.
  i.extras.make_mut().export_options.make_mut().align = "center";
  i.extras.make_mut().overrides = ItemId{3};
  i.flex = FlexLayout{};
  i.extras.make_mut().button = ButtonAction{ButtonAction::GoToUrl{"https://example.org/"}};
  i.extras.make_mut().media = MediaOptions{};
  i.extras.make_mut().liquid = ObjectLiquid{};
  i.live_caption = LiveCaption{ItemId{4}, "{name}"};
  i.extras.make_mut().form_field = FormField{FieldKind::signature, "sig", "", {}, false, false, 0.0};
  i.extras.make_mut().xml_tag = "figure";
  i.isolate = true;
  const std::string text = compact(i);
  EXPECT_NE(text.find(R"({"id":9,"name":"Logo","layer":1,)"), std::string::npos) << text;
  // Neighbouring keys are matched as one string, so anything written between them fails the test.
  // The empty hidden-layer list is one of the keys that must stay out.
  EXPECT_NE(text.find(R"("pdfLayerOverride":true,"media":)"), std::string::npos) << text;
  EXPECT_EQ(text.find("pdfHiddenLayers"), std::string::npos);
  EXPECT_NE(text.find(R"("activeState":2,"xmlTag":"figure","isolate":true,"flex":{"direction":"row",)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("exportOptions":{"artifact":false,"rasterize":false,"align":"center","pageBreakBefore":false})"),
            std::string::npos);
  auto back = read<Item>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, i);

  const std::pair<std::string_view, std::string_view> refusals[] = {
      {R"({"id":5,"layer":2,"path":{"subpaths":[]},"name":null})", "invalid type: null, expected a string"},
      {R"({"id":5,"layer":2,"path":{"subpaths":[]},"xf":[1,0,0,1,0]})", "invalid length 5, expected an array of length 6"},
      {R"({"id":5,"layer":2,"path":{"subpaths":[]},"xf":[1,0,0,1,0,0,0]})",
       "invalid length 7, expected an array of length 6"},
      {R"({"id":5,"layer":2,"path":{"subpaths":[]},"shape":"Oval"})",
       "unknown variant `Oval`, expected one of `rectangle`, `oval`, `polygon`, `graphicLine`, `path`, `group`"},
      {R"([5, "", 2, "oval"])", "invalid length 4, expected struct Item with 35 elements"},
  };
  for (const auto& [t, message] : refusals) {
    SCOPED_TRACE(t);
    auto r = read<Item>(t);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
  // For `overrides` and `flex`, null reads as absent, unlike `name`, whose null is refused in the
  // table above. The unknown key `x` is ignored.
  auto nulls = read<Item>(R"({"id":5,"layer":2,"path":{"subpaths":[]},"overrides":null,"flex":null,"isolate":false,"x":1})");
  ASSERT_TRUE(nulls) << nulls.error().message;
  EXPECT_FALSE(nulls->extras->overrides);
  // Array elements fill id, name, layer, shape and path in that order. Five are enough because
  // what follows has defaults; the four-element array above stops short of the path and is
  // refused.
  auto positional = read<Item>(R"([5, "", 2, "oval", {"subpaths":[]}])");
  ASSERT_TRUE(positional) << positional.error().message;
  EXPECT_EQ(positional->shape, Shape::oval);
}

TEST(ContentJson, VariantsByType) {
  struct Case {
    std::string_view text;
    std::string_view written;  // empty: fails with `message`
    std::string_view message;
  };
  // An empty `message` marks a case that must read. If `written` is empty as well, as in the text
  // case, the round trip is still checked but the exact text is not. The type key may stand after
  // the others, and the integers in `size` come back as 2.0 and 3.0.
  const Case cases[] = {
      {R"({"type":"unassigned","items":[]})", R"({"type":"unassigned"})", ""},
      {R"({"options":{"columns":2},"story":3,"type":"text"})", "", ""},
      {R"({"type":"group","items":[]})", R"({"type":"group","items":[]})", ""},
      {R"({"type":"graphic","asset":1,"size":[2,3],"xf":[1,0,0,1,0,0]})",
       R"({"type":"graphic","asset":1,"size":[2.0,3.0],"xf":[1.0,0.0,0.0,1.0,0.0,0.0],"autoFit":"none","fitAlign":4,)"
       R"("crop":[0.0,0.0,0.0,0.0]})",
       ""},
      {R"({"items":[]})", "", "missing field `type`"},
      {R"({"type":"group"})", "", "missing field `items`"},
      {R"({"type":"text"})", "", "missing field `story`"},
      {R"({"type":"Group","items":[]})", "",
       "unknown variant `Group`, expected one of `unassigned`, `text`, `graphic`, `group`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read<Content>(c.text);
    if (c.message.empty()) {
      ASSERT_TRUE(r) << r.error().message;
      const std::string text = compact(*r);
      if (!c.written.empty()) {
        EXPECT_EQ(text, c.written);
      }
      EXPECT_TRUE(text.starts_with(R"({"type":)"));
      auto again = read<Content>(text);
      ASSERT_TRUE(again);
      EXPECT_EQ(*again, *r);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.message);
    }
  }
}

TEST(ContentJson, PositionalFormReadsAsTheObjectForm) {
  struct Case {
    std::string_view array;
    std::string_view object;  // empty: fails with `message`
    std::string_view message;
  };
  // The lengths in the messages do not count the type name: `["text",3,{},4]` has four elements
  // and reports 3, and `["group"]` reports 0. Trailing elements with defaults may be left out, as
  // in `["text",3]`, but one in the middle needs a placeholder, which is why the graphic case
  // holds a null.
  const Case cases[] = {
      {R"(["unassigned"])", R"({"type":"unassigned"})", ""},
      {R"(["text",3,{"columns":2}])", R"({"type":"text","story":3,"options":{"columns":2}})", ""},
      {R"(["text",3])", R"({"type":"text","story":3})", ""},
      {R"(["graphic",null,1,[2,3],[1,0,0,1,0,0]])", R"({"type":"graphic","asset":1,"size":[2,3],"xf":[1,0,0,1,0,0]})",
       ""},
      {R"(["group",[{"id":5,"layer":2,"path":{"subpaths":[]}}]])",
       R"({"type":"group","items":[{"id":5,"layer":2,"path":{"subpaths":[]}}]})", ""},
      {"[]", "", "missing field `type`"},
      {R"(["Text",3])", "", "unknown variant `Text`, expected one of `unassigned`, `text`, `graphic`, `group`"},
      {R"([7])", "", "invalid type: integer `7`, expected variant identifier"},
      {R"(["group"])", "", "invalid length 0, expected struct variant Content::Group with 1 elements"},
      {R"(["text"])", "", "invalid length 0, expected struct TextFrame with 2 elements"},
      {R"(["unassigned",1])", "", "invalid length 1, expected fewer elements in array"},
      {R"(["text",3,{},4])", "", "invalid length 3, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.array);
    auto r = read<Content>(c.array);
    if (c.object.empty()) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, c.message);
      continue;
    }
    ASSERT_TRUE(r) << r.error().message;
    auto expected = read<Content>(c.object);
    ASSERT_TRUE(expected) << expected.error().message;
    EXPECT_EQ(*r, *expected);
    // Arrays are accepted for reading, but writing gives the object form whichever form was read.
    EXPECT_TRUE(compact(*r).starts_with(R"({"type":)"));
  }
}

TEST(Item, GroupsFramesAndStates) {
  // The tree is 1 holding 2 and 4, with 5 inside 4. The expected order 1, 2, 4, 5 shows that
  // `walk` visits an item before its members and finishes one member's subtree before going on.
  Item inner = group_of(4, {frame(5)});
  Item g = group_of(1, {frame(2), inner});
  EXPECT_TRUE(g.is_group());
  EXPECT_FALSE(g.has_nested_items());
  std::vector<std::uint64_t> visited;
  g.walk([&](const Item& i) { visited.push_back(i.id.value); });
  EXPECT_EQ(visited, (std::vector<std::uint64_t>{1, 2, 4, 5}));

  // The same content under a rectangle shape counts as nested items, not as a group. Without
  // members it is not even that, while an empty item of group shape remains a group.
  Item pasted = group_of(6, {frame(7)}, Shape::rectangle);
  EXPECT_TRUE(pasted.has_nested_items());
  EXPECT_FALSE(pasted.is_group());
  EXPECT_FALSE(group_of(8, {}, Shape::rectangle).has_nested_items());
  EXPECT_TRUE(group_of(9, {}).is_group());
  EXPECT_TRUE(frame(3).children().empty());
  EXPECT_EQ(frame(3).children_mut(), nullptr);

  Item states = group_of(10, {frame(11), frame(12), frame(13)});
  states.extras.make_mut().states = {"a", "b", "c"};
  states.extras.make_mut().active_state = 1;
  // With states present, the one member at the active index is shown. Index 1 gives the second
  // frame, id 12, paired with its position in the full member list.
  auto shown = states.shown_children();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, 1u);
  EXPECT_EQ(shown[0].second->id, ItemId{12});
  // An index past the three states shows nothing. Once the states are cleared, the stale index 5
  // no longer matters and the three members are shown.
  states.extras.make_mut().active_state = 5;
  EXPECT_TRUE(states.shown_children().empty());
  states.extras.make_mut().states.clear();
  EXPECT_EQ(states.shown_children().size(), 3u);
  visited.clear();
  // Four visits are the group itself plus its three members.
  states.walk([&](const Item& i) { visited.push_back(i.id.value); });
  EXPECT_EQ(visited.size(), 4u);  // every state, shown or not

  // Nested groups round-trip through the stored form.
  auto back = read<Item>(compact(g));
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, g);
}

TEST(Item, CopiesShareMembersUntilOneChanges) {
  Item a = group_of(1, {frame(2), frame(3)});
  // Copying an item copies handles, so both groups point at the same member objects. Writing
  // through `make_mut` on the second member detaches that member alone, and the first stays
  // shared.
  Item b = a;
  EXPECT_TRUE(a.children()[0].same_object(b.children()[0]));
  (*b.children_mut())[1].make_mut().name = "changed";
  EXPECT_EQ(a.children()[1]->name, "");
  EXPECT_EQ(b.children()[1]->name, "changed");
  EXPECT_TRUE(a.children()[0].same_object(b.children()[0]));
  EXPECT_NE(a, b);

  Item text = frame(4);
  text.content.kind = TextFrame{StoryId{9}, {}};
  ASSERT_NE(text.text_frame(), nullptr);
  text.text_frame_mut()->options.columns = 3;
  EXPECT_EQ(text.text_frame()->options.columns, 3u);
  EXPECT_EQ(text.graphic(), nullptr);
  // A list of hidden layers is enough to count as an override; the separate `pdf_layer_override`
  // flag is not set here.
  text.extras.make_mut().pdf_hidden_layers = {"Notes"};
  EXPECT_TRUE(text.has_pdf_layer_override());
}

TEST(Item, SpreadsHoldTheirItemsAndDeepGroupsAreRefused) {
  Document d;
  Spread s;
  s.id = SpreadId{1};
  s.items = {base::Shared<Item>(frame(2)), base::Shared<Item>(group_of(3, {frame(4)}))};
  d.spreads.make_mut().emplace_back(s);
  // The highest id in use is 4, and a counter equal to it is accepted. Raising the nested frame to
  // 5 below puts the counter behind.
  d.next_id = 4;
  auto text = write_document(d, json::Style::compact);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_NE(text->find(R"("spreads":[{"id":1,"pages":[],"items":[{"id":2,)"), std::string::npos) << *text;
  auto back = read_document_text(*text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*(*back->spreads)[0], s);

  // An item id beyond the counter, even deep in a group, would be handed out again.
  Document ahead = d;
  ahead.spread_mut(0).items[1].make_mut().children_mut()->at(0).make_mut().id = ItemId{5};
  EXPECT_FALSE(write_document(ahead));
  // `document_value` still builds the tree that `write_document` refuses, which lets the reader's
  // own check be tested separately.
  auto refused = read_document(document_value(ahead).value());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "next_id behind existing ids");

  auto spread = read<Spread>(R"({"id":1,"pages":[]})");
  ASSERT_FALSE(spread);
  EXPECT_EQ(spread.error().message, "missing field `items`");

  // Each group level nests three JSON levels (item, content, member list); a hundred levels pass
  // the document's nesting limit and are refused before reading.
  const auto nested = [](int depth) {
    // The innermost frame takes 999 and the spread 1000, clear of the group ids that count up from
    // 1, so ids stay distinct and within the counter at both depths used.
    Item top = frame(999);
    for (int i = 0; i < depth; ++i) top = group_of(static_cast<std::uint64_t>(i + 1), {top});
    Document doc;
    Spread sp;
    sp.id = SpreadId{1000};
    sp.items = {base::Shared<Item>(top)};
    doc.spreads.make_mut().emplace_back(sp);
    doc.next_id = 1000;
    return write_document(doc, json::Style::compact);
  };
  // Sixty groups make about 180 JSON levels, below the limit of 256; the hundred below make about
  // 300.
  EXPECT_TRUE(read_document_text(nested(60).value()));
  // The writer refuses what the reader would refuse, naming where.
  auto deep = nested(100);
  ASSERT_FALSE(deep);
  EXPECT_TRUE(deep.error().message().ends_with("nests deeper than 256 levels")) << deep.error().message();
}

}  // namespace
}  // namespace vt::doc
