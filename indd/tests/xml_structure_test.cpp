// XML structure: node pages and their records (each attribute block layout), the marker tree's
// positions in story text, elements with their paths, tags, attributes and content, a chain that
// comes back to a page, and nesting bounded in depth with each path built once.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "indd/convert.h"
#include "indd/document.h"
#include "indd/reader.h"
#include "indd/tests/kit/story.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/kit/xml.h"
#include "indd/tests/model_kit.h"
#include "indd/xml_structure.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
namespace story = model::story;
namespace xml = model::xml;
using Kind = story::XmlMarker::Kind;
using tests::ob;

// The unknown tag is left out of the names that the tests supply, so a node that uses it cannot
// become an element.
constexpr std::uint32_t k_root_tag = 0x900, k_para_tag = 0x901, k_unknown_tag = 0x999;

// Story 10: "a", U+2000B, "bcdef" (7 characters, 8 units) in strand 20, its XML strand 21 with the
// marker tree, and node pages 30 → 31 → 30. The tree's first entry has both children: the minus
// one (the special node's marker) is read first, the plus one has a minus child of its own.
std::vector<kit::DocObject> tagged_story(Order o) {
  const kit::StoryWriter w{o};
  using N = kit::XmlNodeRecord;
  // The first node is the special root, with a marker of its own. The second has a start and an
  // end marker and the third a start marker only, which is what later makes their markers differ
  // in kind.
  const std::vector<Bytes> first_page = {
      kit::xml_node(N{.key = {1, 1}, .parent = {0, 0}, .tag = k_root_tag, .start = 504, .special = true}, o),
      kit::xml_node(N{.key = {1, 0x1f},
                      .parent = {1, 1},
                      .tag = k_root_tag,
                      .content = 10,
                      .attributes = {{u"id", u"7"}, {u"lang", u"en"}},
                      .start = 501,
                      .end = 502,
                      .children = {{1, 3}}},
                    o),
      kit::xml_node(N{.key = {1, 3},
                      .parent = {1, 0x1f},
                      .tag = k_para_tag,
                      .content = 40,
                      .start = 503,
                      .fixed_block = 20},
                    o),
  };
  // Each node here tests one problem: markers 599 and 598 that are not in the tree, a parent (9,
  // 9) that does not exist, a tag without a name, and content in an object of a class that is not
  // followed.
  const std::vector<Bytes> second_page = {
      kit::xml_node(
          N{.key = {1, 5}, .parent = {1, 3}, .tag = k_para_tag, .start = 599, .end = 598, .fixed_block = 22},
          o),
      kit::xml_node(N{.key = {1, 4}, .parent = {9, 9}, .tag = k_para_tag}, o),
      kit::xml_node(N{.key = {1, 6}, .parent = {1, 1}, .tag = k_unknown_tag}, o),
      kit::xml_node(N{.key = {1, 7}, .parent = {1, 1}, .tag = k_para_tag, .content = 41}, o),
  };
  // Offsets in the marker tree are relative to the parent entry. Marker 501 is first, at 1. Its
  // minus child 504 lies at 1 - 1 = 0 and its plus child 502 at 1 + 5 = 6. The minus child of 502
  // is 503, at 6 - 2 = 4. The last number of an entry tells which children follow: 0 none, 1 the
  // minus one, 3 both.
  return {
      ob(10, 0x201, {{0x223, w.strands(20, {21})}, {0x16126, w.u32s({30})}}),
      ob(20, 0x2B0, {{0x261, w.blocks({{7, 100}})}}),
      ob(100, 0x2B1,
         {{0x262, w.block(0x202, {w.text(u"a\xD840\xDC0B"
                                         u"bcdef",
                                         8)})}}),
      ob(21, 0x2B8,
         {{0xCA57, kit::xml_marker_tree({{1, 501, 3}, {1, 504, 0}, {5, 502, 1}, {2, 503, 0}}, o)}}),
      ob(30, 0x2B9, {{0x16127, kit::xml_node_page(31, first_page, o)}}),
      ob(31, 0x2B9, {{0x16127, kit::xml_node_page(30, second_page, o)}}),
      ob(40, 0x2C65, {{0x15B, w.u32s({0, 77})}}),
      ob(41, 0x1F05),
  };
}

TEST(XmlStructure, MarkersElementsPathsAndContentInBothByteOrders) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    auto file = tests::doc(tagged_story(o), o);
    Reader r(*file->db);
    auto s = r.story(10);
    ASSERT_TRUE(s) << s.error().text();
    // Characters 0, 1, 4 and 6; those after the pair lie one unit further.
    const std::map<story::Position, story::XmlMarker> want_markers = {
        {0, {Kind::plain, {}}},
        {1, {Kind::start, {1, 0x1f}}},
        {5, {Kind::lone, {1, 3}}},
        {7, {Kind::end, {1, 0x1f}}},
    };
    // The kind comes from the node that owns the marker. 501 and 502 are the start and end of (1,
    // 1f), 503 is a start without an end and so lone, and 504 belongs to the special node and
    // stays plain. In units, character 4 becomes 5 and character 6 becomes 7, since the pair at
    // character 1 takes two units.
    EXPECT_EQ(s->xml_markers, want_markers);
    // The second page points back to the first, so the reader must remember the pages it has read.
    // Three nodes from one page and four from the other make seven, including those that later
    // give no element.
    EXPECT_EQ(r.xml_places.size(), 7u) << "every node is kept, the page chain read once";

    // Must follow the call to `story`, which fills the node table that this call turns into
    // elements.
    auto elements = r.xml_elements({{k_root_tag, "Root"}, {k_para_tag, "Para"}});
    ASSERT_TRUE(elements) << elements.error().text();
    using Attrs = std::vector<std::pair<std::string, std::string>>;
    // A path starts with "d" for the special root, which is no element itself, and adds "i" and
    // the second half of the key in hex for each level: (1, 5) below (1, 3) below (1, 1f) gives
    // di1fi3i5. Content 10 is a story and is kept as it is, while content 40 is replaced by 77,
    // the second word of the object it points to.
    const std::map<xml::Key, story::XmlElement> want = {
        {{1, 0x1f},
         {.path = "di1f",
          .tag = "Root",
          .attributes = Attrs{{"id", "7"}, {"lang", "en"}},
          .content = 10,
          .story = true}},
        {{1, 3}, {.path = "di1fi3", .tag = "Para", .attributes = {}, .content = 77, .story = false}},
        {{1, 5},
         {.path = "di1fi3i5", .tag = "Para", .attributes = {}, .content = std::nullopt, .story = false}},
        {{1, 7}, {.path = "di7", .tag = "Para", .attributes = {}, .content = std::nullopt, .story = false}},
    };
    EXPECT_EQ(*elements, want);
    // The first warning comes from reading the story and concerns only the marker, as (1, 5) is
    // still an element. The others come from building the elements, in key order. (1, 4) and (1,
    // 6) are lost, but (1, 7) loses only its content. Tag 2457 is 0x999.
    EXPECT_EQ(r.warnings(), (std::vector<std::string>{
                                "story 10: XML node (1, 5) left out: marker not found",
                                "XML element (1, 4) left out: no path to the root",
                                "XML element (1, 6) left out: tag 2457 unknown",
                                "XML element (1, 7): content 41 of class Some(1f05) left out",
                            }));
  }
}

// Each layout of a node's main chunk: counted attributes, the fixed blocks tried in order, and
// the failures that leave the story's whole structure out.
TEST(XmlStructure, NodeRecordLayouts) {
  const Order o = Order::little;
  const object::Encoding e{header::ByteOrder::little, 2};
  struct Case {
    kit::XmlNodeRecord node;
    std::string error;
  };
  // Attribute blocks of 22, 20 and 4 bytes are accepted and one of 7 bytes fits no layout. The
  // second half of each key numbers the case and appears in the trace of a failure.
  const std::vector<Case> cases = {
      {{.key = {2, 1}, .attributes = {{u"a", u"b"}}}, ""},
      {{.key = {2, 2}, .children = {{2, 9}, {2, 8}}, .fixed_block = 22}, ""},
      {{.key = {2, 3}, .fixed_block = 20}, ""},
      {{.key = {2, 4}, .children = {{2, 9}}, .fixed_block = 4}, ""},
      {{.key = {2, 5}, .fixed_block = 7}, "corrupt database: XML node of unknown layout"},
      {{.key = {2, 6}, .no_main = true}, "corrupt database: XML node without chunk 0xBF0D"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node.key.second);
    // A fresh list for each case, because `read_page` puts its nodes into the list it is given and
    // the checks expect exactly one.
    std::vector<xml::Node> nodes;
    auto next = xml::read_page(e, kit::xml_node_page(0, {kit::xml_node(c.node, o)}, o), nodes);
    if (!c.error.empty()) {
      ASSERT_FALSE(next);
      EXPECT_EQ(next.error().text(), c.error);
      continue;
    }
    ASSERT_TRUE(next) << next.error().text();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].key, c.node.key);
    // Children are compared as well as keys, so a layout that reads the key but loses its place
    // later in the node does not pass.
    EXPECT_EQ(nodes[0].children, c.node.children);
    EXPECT_EQ(nodes[0].attributes.size(), c.node.attributes.size());
  }
}

// A node store or marker tree that cannot be read: the first leaves plain markers at every
// position, the second every marker out; both warn once and keep the story.
TEST(XmlStructure, UnreadableStoresAndTrees) {
  const Order o = Order::little;
  const kit::StoryWriter w{o};
  struct Case {
    std::vector<kit::XmlMarkerEntry> tree;
    std::size_t fixed_block;
    // With an unreadable node store the tree still gives positions, so its one entry becomes a
    // plain marker. With a bad tree there are no positions and the number is 0.
    std::size_t plain_markers;
    std::string warning;
  };
  // The first tree is sound and its node is not. The second has 4 as its child number, while sound
  // trees here use 0, 1 and 3. The third puts a minus child 2 before an entry at 1, which would be
  // position -1.
  const std::vector<Case> cases = {
      {{{3, 501, 0}}, 7, 1, "story 10: XML structure left out: corrupt database: XML node of unknown layout"},
      {{{3, 501, 4}},
       4,
       0,
       "story 10: XML structure left out: corrupt database: XML marker tree is inconsistent"},
      {{{1, 501, 1}, {2, 502, 0}},
       4,
       0,
       "story 10: XML structure left out: corrupt database: XML marker tree is inconsistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    auto file = tests::doc({
        ob(10, 0x201, {{0x223, w.strands(21, {})}, {0x16126, w.u32s({30})}}),
        ob(21, 0x2B8, {{0xCA57, kit::xml_marker_tree(c.tree, o)}}),
        ob(30, 0x2B9,
           {{0x16127,
             kit::xml_node_page(
                 0, {kit::xml_node({.key = {1, 2}, .start = 501, .fixed_block = c.fixed_block}, o)}, o)}}),
    });
    Reader r(*file->db);
    auto s = r.story(10);
    ASSERT_TRUE(s) << s.error().text();
    EXPECT_EQ(s->xml_markers.size(), c.plain_markers);
    for (const auto& [at, m] : s->xml_markers) EXPECT_EQ(m.kind, Kind::plain);
    // Comparing the whole list also shows that the failure is reported once and not once per
    // marker.
    EXPECT_EQ(r.warnings(), std::vector<std::string>{c.warning});
  }
}

// The document's backing story carries the markers, and the class objects' tag names name the
// elements.
TEST(XmlStructure, TheBackingStoryAndTagNamesThroughTheAssembly) {
  const Order o = Order::little;
  kit::Description d;
  d.order = o;
  d.backing_story = 10;
  d.objects = tagged_story(o);
  // The uid of a tag object is the value that nodes store as their tag. This is how the assembly
  // finds the names that the earlier test passes in by hand.
  d.objects.push_back(kit::xml_tag_object(k_root_tag, u"Root", std::nullopt, o));
  d.objects.push_back(kit::xml_tag_object(k_para_tag, u"Para", std::nullopt, o));
  auto doc = read_model(kit::document(d).bytes);
  ASSERT_TRUE(doc) << doc.error().text();
  ASSERT_TRUE(doc->xml.backing_story);
  EXPECT_EQ(doc->xml.backing_story->xml_markers.size(), 4u);
  // The same four elements as in the test that calls the reader directly, so the assembly neither
  // loses nor adds any.
  ASSERT_EQ(doc->xml.elements.size(), 4u);
  EXPECT_EQ(doc->xml.elements.at({1, 3}).path, "di1fi3");
  EXPECT_EQ(doc->xml.elements.at({1, 3}).tag, "Para");
}

// A chain of `n` elements below a special root, straight into the reader's node table.
void chain(Reader& r, std::size_t n) {
  // The root is its own parent. A walk up the chain therefore has to stop at the special flag, as
  // following parents alone would never end.
  r.xml_places[{0, 0}] = {.children = {},
                          .attributes = {},
                          .start_marker = {},
                          .end_marker = {},
                          .key = {0, 0},
                          .parent = {0, 0},
                          .tag = 1,
                          .content = 0,
                          .special = true};
  // Node k has parent k - 1, so its key is also its depth, which the depth tests rely on.
  for (std::uint32_t k = 1; k <= n; ++k)
    r.xml_places[{0, k}] = {.children = {},
                            .attributes = {},
                            .start_marker = {},
                            .end_marker = {},
                            .key = {0, k},
                            .parent = {0, k - 1},
                            .tag = 1,
                            .content = 0,
                            .special = false};
}

TEST(XmlStructure, ElementsNestedPastTheBoundAreLeftOut) {
  auto file = tests::doc({});
  // The bound is 256. A chain of exactly that length is kept whole, and with one more only the
  // last element, (0, 257), is lost.
  for (const std::size_t n : {model::reader::k_max_xml_depth, model::reader::k_max_xml_depth + 1}) {
    SCOPED_TRACE(n);
    Reader r(*file->db);
    chain(r, n);
    auto elements = r.xml_elements({{1, "e"}});
    ASSERT_TRUE(elements);
    EXPECT_EQ(elements->size(), model::reader::k_max_xml_depth);
    std::string deepest = "d";
    for (std::uint32_t k = 1; k <= model::reader::k_max_xml_depth; ++k) deepest += fmt::format("i{:x}", k);
    // Elements are ordered by key and the key equals the depth, so the last entry is the deepest
    // one kept. Its path ends in i100, which is 256 in hex.
    EXPECT_EQ(elements->rbegin()->second.path, deepest);
    const std::vector<std::string> left_out =
        n > model::reader::k_max_xml_depth
            ? std::vector<std::string>{"XML element (0, 257) left out: nested more than 256 deep"}
            : std::vector<std::string>{};
    EXPECT_EQ(r.warnings(), left_out);
  }
}

// A 20,000-deep chain: paths built for the kept elements only, each once; and a cycle of parents
// reaches no root.
TEST(XmlStructure, DeepChainsAndCyclesCostOneStepPerNode) {
  auto file = tests::doc({});
  Reader r(*file->db);
  chain(r, 20000);
  auto elements = r.xml_elements({{1, "e"}});
  ASSERT_TRUE(elements);
  ASSERT_EQ(elements->size(), model::reader::k_max_xml_depth);
  std::size_t kept = 0;
  for (const auto& [key, el] : *elements) kept += el.path.size();
  // The kept paths add up to 95,210 bytes, so the limit is 190,420. The path of node 20,000 alone
  // would take 95,636, so building paths for elements that are then dropped soon breaks the limit,
  // and so does building each kept path again from the root.
  EXPECT_LE(r.xml_path_bytes, 2 * kept);

  // The parents run 1 to 2, 2 to 3 and 3 back to 1, with no special node among them. The walk must
  // notice the cycle, and each of the three nodes gets its own warning without the call failing.
  Reader cyc(*file->db);
  for (std::uint32_t k = 1; k <= 3; ++k)
    cyc.xml_places[{0, k}] = {.children = {},
                              .attributes = {},
                              .start_marker = {},
                              .end_marker = {},
                              .key = {0, k},
                              .parent = {0, k % 3 + 1},
                              .tag = 1,
                              .content = 0,
                              .special = false};
  auto none = cyc.xml_elements({{1, "e"}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(cyc.warnings().size(), 3u);
}

}  // namespace
}  // namespace vt::indd
