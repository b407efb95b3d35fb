// Hyperlinks, their sources, destinations and bookmarks through the dispatcher, the destinations'
// references, and the range trees that place hyperlink sources in stories.
#include <gtest/gtest.h>

#include "indd/document.h"
#include "indd/tests/kit/hyperlinks.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using kit::TreeNode;
using model::reader::Reader;
using namespace model::hyperlink;
using tests::cat;
using tests::ob;

// The order has to match the one given to `tests::doc` for the same file; a payload built with the
// other order would be read with its bytes swapped.
Bytes w32(std::initializer_list<std::uint32_t> v, Order o) { return tests::words(v, o); }

// A link object (0x8C9B naming its resource) whose resource (0x8C92) holds `uri`.
std::vector<kit::DocObject> link(std::uint32_t uid, std::string_view uri, Order o) {
  // The resource is a zero byte, the URI's length as 32 bits and then the URI's bytes without a
  // terminator. "file:/docs/" has 11 bytes, so its chunk takes 1 + 4 + 11 = 16.
  Bytes res{0};
  kit::append32(res, static_cast<std::uint32_t>(uri.size()), o);
  res.insert(res.end(), uri.begin(), uri.end());
  // Two objects come back and the second takes `uid + 1`, so callers must leave a gap: the link at
  // 0x50 also occupies 0x51, and the next one starts at 0x52.
  return {ob(uid, 0x8C01, {{0x8C9B, w32({0, 0, uid + 1}, o)}}), ob(uid + 1, 0x8C02, {{0x8C92, res}})};
}

// An external page destination of page index `index` naming link `link_uid`.
kit::DocObject external(std::uint32_t uid, std::u16string_view name, std::uint32_t link_uid, Order o) {
  // The key is fixed at 9, the zoom at 2.0, the view at 1 and the page index at 3, which is what
  // the test expects to read back. The view record names page 0 and carries no bounds. The link's
  // uid is the third word of its chunk, after two zero words.
  return ob(uid, 0x13552,
            {{0x13580, kit::destination_name(name, o, 9)},
             {0x13527, kit::view_record(0, 2.0, 1, o)},
             {0x1B8, w32({3}, o)},
             {0x1359F, w32({0, 0, link_uid}, o)}});
}

// One document holds good and deficient objects of each kind, and a single `class_objects` call
// reads them all. The checks therefore cover both what is kept and what is dropped, and the exact
// warning count at the end shows which of the drops are silent.
TEST(Hyperlinks, EveryClassThroughTheDispatcherInBothByteOrders) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    // Eighteen bytes with 1 at offsets 2 and 10 are the chunk that `appearance` takes for an
    // invisible hyperlink with highlight 1; the hyperlink's `invisible` and `highlight` fields
    // below come from it.
    Bytes invisible(18, 0);
    invisible[2] = 1;
    invisible[10] = 1;
    // The deficient entries differ from good ones in one respect each: 0x11 has no record, 0x23 no
    // item, 0x32 a second field of 2 where 0x31 has 1, 0x33 no kind chunk, 0x3B no page index,
    // 0x3C a view record cut after its first word. 0x60 carries a well-formed hyperlink record
    // under a class that must not be read as a hyperlink.
    std::vector<kit::DocObject> objects{
        ob(0x10, 0x13501, {{0x13502, kit::hyperlink_record(0x20, 0x77, -3, u"Link é", true, o, true)}, {0x13553, invisible},
                           {0x1359F, {}}}),
        ob(0x11, 0x13501),
        ob(0x20, 0x13502, {{0x13504, kit::source_record(u"Src", o, true)}, {0x1352E, w32({0, 0, 0x55}, o)},
                           {0x135B7, kit::alternative_record(2, u"Anchor", 4, u"xii", 1, o)},
                           {0x135A0, cat({w32({0}, o), kit::flagged(u"a", 0, o), kit::flagged(u"b", 0, o), w32({0x61}, o)})}}),
        ob(0x21, 0x13502, {{0x13504, kit::source_record(u"Plain", o)}, {0x1352E, w32({0, 0, 0}, o)}}),
        ob(0x22, 0x13503, {{0x13505, kit::source_record(u"Item", o)}, {0x13525, w32({0x99}, o)}}),
        ob(0x23, 0x13503, {{0x13505, kit::source_record(u"No item", o)}}),
        ob(0x30, 0x13504, {{0x13508, kit::destination_name(u"text", o, 0x77)}, {0x13526, Bytes(5, 0)}}),
        ob(0x31, 0x13504, {{0x13508, kit::destination_name(u"para", o)}, {0x13526, cat({w32({0}, o), tests::u16s({1}, o)})}}),
        ob(0x32, 0x13504, {{0x13508, kit::destination_name(u"odd", o)}, {0x13526, cat({w32({0}, o), tests::u16s({2}, o)})}}),
        ob(0x33, 0x13504, {{0x13508, kit::destination_name(u"no kind", o)}}),
        ob(0x34, 0x13505, {{0x13507, kit::destination_name(u"page", o, 5, true)},
                           {0x13527, kit::view_record(0x40, 1.5, 1, o, std::array{1.0, 2.0, 3.0, 4.0})}}),
        ob(0x35, 0x13505, {{0x13507, kit::destination_name(u"small", o)}, {0x13527, kit::view_record(0x40, 0.04, 0, o)}}),
        ob(0x36, 0x13506, {{0x13509, kit::destination_name(u"site", o)}, {0x100B, kit::flagged(u"https://x.org/a", 0, o)}}),
        ob(0x37, 0x13506, {{0x13509, kit::destination_name(u"https://named.org", o)}}),
        external(0x38, u"ext", 0x50, o),
        external(0x39, u"slash", 0x52, o),
        external(0x3A, u"missing", 0x54, o),
        ob(0x3B, 0x13552, {{0x13580, kit::destination_name(u"no index", o)}, {0x13527, kit::view_record(0, 1, 0, o)}}),
        ob(0x3C, 0x13505, {{0x13507, kit::destination_name(u"cut", o)}, {0x13527, w32({0x40}, o)}}),
        ob(0x45, 0x1354C, {{0x13547, kit::bookmark_record(u"Mark", -1, {0x46, 0x47}, 0x34, o)}}),
        ob(0x46, 0x1354C),
        ob(0x60, 0x9999, {{0x13502, kit::hyperlink_record(0, 0, 0, u"other class", true, o)}}),
    };
    // The links occupy 0x50 to 0x53. Nothing is created at 0x54, which leaves the destination 0x3A
    // with a link uid that resolves to no object.
    for (auto&& l : {link(0x50, "file:/docs/My%20Book.indd", o), link(0x52, "file:/docs/", o)})
      objects.insert(objects.end(), l.begin(), l.end());
    auto f = tests::doc(std::move(objects), o);
    Reader r(*f->db);
    // The version decides how a hyperlink record names its destination, so it must be set before
    // `class_objects` runs. With 8 the value 0x77 is a destination key; with 5, as in the next
    // test, the same field is read as a uid.
    r.major = 8;
    auto co = r.class_objects();
    ASSERT_TRUE(co) << co.error().text();

    ASSERT_EQ(co->hyperlinks.size(), 1u) << "a hyperlink without its record and another class's object are left out";
    // The whole struct is compared, so a field filled from the wrong place fails here. The value
    // 0x77 must land in `destination_key` and leave `destination_uid` empty, and the UTF-16 name
    // must arrive as UTF-8.
    EXPECT_EQ(co->hyperlinks[0], (Hyperlink{.uid = 0x10, .name = "Link é", .source = 0x20, .destination_key = 0x77,
                                            .destination_uid = std::nullopt, .link_code = -3, .hidden = true,
                                            .highlight = 1, .invisible = true, .has_extra = true}));

    ASSERT_EQ(co->text_sources.size(), 2u);
    EXPECT_EQ(co->text_sources.at(0x20),
              (TextSource{.uid = 0x20, .name = "Src", .hidden = true, .character_style = 0x55,
                          .alternative = Alternative{.type = 2, .name = "Anchor", .index_marker = 4, .page_number = "xii", .level = 1},
                          .xref_format = 0x61}));
    EXPECT_EQ(co->text_sources.at(0x21).character_style, std::nullopt) << "style uid 0 is none";
    // Source 0x23 has a name but no item chunk, so the list holds 0x22 alone.
    EXPECT_EQ(co->page_item_sources, (std::vector<PageItemSource>{{.uid = 0x22, .name = "Item", .item = 0x99, .hidden = false}}));

    // Keying by uid makes the checks independent of the order in which destinations are read.
    // `emplace` keeps the first of two equal uids, so the size comparison that follows fails if a
    // destination was listed twice.
    std::map<std::uint32_t, Destination> by_uid;
    for (const Destination& d : co->destinations) by_uid.emplace(d.uid, d);
    EXPECT_EQ(by_uid.size(), co->destinations.size());
    // These three vanish without a warning, as the exact count of two at the end shows. 0x3C is
    // dropped too, but for a record that cannot be read, and that one is reported.
    for (const std::uint32_t gone : {0x32u, 0x33u, 0x3Bu})
      EXPECT_FALSE(by_uid.contains(gone)) << gone << " lacks what its kind needs";
    EXPECT_EQ(by_uid.at(0x30), (Destination{.uid = 0x30, .name = "text", .unique_key = 0x77, .hidden = false, .kind = TextDestination{}}));
    EXPECT_TRUE(std::holds_alternative<ParagraphDestination>(by_uid.at(0x31).kind));
    EXPECT_EQ(by_uid.at(0x31).unique_key, std::nullopt);
    EXPECT_EQ(by_uid.at(0x34), (Destination{.uid = 0x34, .name = "page", .unique_key = 5, .hidden = true,
                                            .kind = PageDestination{.page = 0x40, .view = 1, .zoom = 1.5, .zoom_valid = true,
                                                                    .bounds = Bounds{1, 2, 3, 4}}}));
    // A zoom of 0.04 is 4 %, under the lower limit of 5 %. Only the zoom is dropped, with a
    // warning; the destination itself stays.
    const auto& small = std::get<PageDestination>(by_uid.at(0x35).kind);
    EXPECT_FALSE(small.zoom_valid);
    EXPECT_EQ(small.bounds, std::nullopt) << "the record ends after the view setting";
    // 0x36 takes its URL from its own chunk, while 0x37 has none and falls back to its name.
    EXPECT_EQ(std::get<UrlDestination>(by_uid.at(0x36).kind).url, "https://x.org/a");
    EXPECT_EQ(std::get<UrlDestination>(by_uid.at(0x37).kind).url, "https://named.org");
    // The document name is the last path segment of the link's URI with its escapes decoded:
    // "file:/docs/My%20Book.indd" gives "My Book.indd".
    const auto& ext = std::get<ExternalPageDestination>(by_uid.at(0x38).kind);
    EXPECT_EQ(ext, (ExternalPageDestination{.zoom_valid = true, .zoom = 2.0, .bounds = std::nullopt,
                                            .document_name = "My Book.indd", .page_index = 3, .view = 1, .linked = true,
                                            .link = 0x50}));
    // Both destinations are still listed, since a missing document name does not cost the
    // destination: `by_uid.at` would throw if either had been dropped.
    EXPECT_EQ(std::get<ExternalPageDestination>(by_uid.at(0x39).kind).document_name, std::nullopt) << "the URI ends in a slash";
    EXPECT_EQ(std::get<ExternalPageDestination>(by_uid.at(0x3A).kind).document_name, std::nullopt) << "no link object";

    ASSERT_EQ(co->bookmarks.size(), 1u);
    EXPECT_EQ(co->bookmarks.at(0x45),
              (Bookmark{.uid = 0x45, .name = "Mark", .value = -1, .children = {0x46, 0x47}, .destination = 0x34}));

    // The warnings print object uids in decimal, unlike the test data: 53 is 0x35 with its zoom,
    // and 60 is 0x3C with its cut view record, not the object 0x60, which would appear as 96.
    ASSERT_EQ(r.warnings().size(), 2u);
    EXPECT_EQ(r.warnings()[0], "destination 53: view zoom is outside 5–4000 %; left out");
    EXPECT_TRUE(r.warnings()[1].starts_with("object 60 (class 0x13505) left out: corrupt")) << r.warnings()[1];
  }
}

// Before the key existed in the record, the field after the source held the destination's uid.
// Both hyperlinks go through the same record layout, one with 0 and one with 0x30, to separate "no
// destination" from a real one.
TEST(Hyperlinks, OlderFilesNameTheDestinationByUid) {
  const Order o = Order::little;
  auto f = tests::doc({ob(0x10, 0x13501, {{0x13502, kit::hyperlink_record(0x20, 0, 4, u"none", false, o)}}),
                       ob(0x11, 0x13501, {{0x13502, kit::hyperlink_record(0x20, 0x30, 4, u"to 30", false, o)}})});
  Reader r(*f->db);
  // Any destination value read under this version has to end up in `destination_uid`, and
  // `destination_key` must stay empty.
  r.major = 5;
  auto co = r.class_objects();
  ASSERT_TRUE(co) << co.error().text();
  ASSERT_EQ(co->hyperlinks.size(), 2u);
  for (const Hyperlink& h : co->hyperlinks) {
    EXPECT_EQ(h.destination_key, std::nullopt);
    EXPECT_EQ(h.link_code, 4);
    EXPECT_FALSE(h.has_extra);
  }
  // The hyperlink itself is kept; only its destination is empty. The index works because
  // hyperlinks come back here in the order of their objects, 0x10 before 0x11.
  EXPECT_EQ(co->hyperlinks[0].destination_uid, std::nullopt) << "uid 0 is none";
  EXPECT_EQ(co->hyperlinks[1].destination_uid, 0x30u);
  EXPECT_EQ(co->hyperlinks[1].name, "to 30");
}

TEST(Hyperlinks, OnlyTheInvisibleAppearanceHidesAndHighlights) {
  Bytes invisible(18, 0);
  invisible[2] = 1;
  invisible[10] = 1;
  // Each variant changes one byte of the good chunk, so a failing case points to the offset
  // responsible.
  const auto with = [&](std::size_t at, std::uint8_t v) {
    Bytes b = invisible;
    b[at] = v;
    return b;
  };
  // The accepted form is narrow: exactly 18 bytes, byte 2 equal to 1, and bytes 7 and 17 zero.
  // Byte 6 may hold anything and byte 10 is handed on as the highlight code. Chunks outside that
  // form give the default `Appearance`, without an error.
  const struct {
    const char* what;
    std::optional<Bytes> chunk;
    Appearance expected;
  } cases[] = {
      {"invisible", invisible, {true, 1}},
      {"byte 6 is free", with(6, 9), {true, 1}},
      {"no highlight code", with(10, 0), {true, 0}},
      {"no chunk", std::nullopt, {}},
      {"17 bytes", Bytes(invisible.begin(), invisible.end() - 1), {}},
      {"8 bytes", Bytes(invisible.begin(), invisible.begin() + 8), {}},
      {"19 bytes", cat({invisible, Bytes{0}}), {}},
      {"byte 2 not 1", with(2, 2), {}},
      {"byte 7 set", with(7, 1), {}},
      {"byte 17 set", with(17, 1), {}},
  };
  for (const auto& c : cases) {
    // The optional keeps an absent chunk apart from one that is present with the wrong size. The
    // span only views the bytes of `c.chunk`, which live as long as the table.
    std::optional<std::span<const std::uint8_t>> span;
    if (c.chunk) span = std::span<const std::uint8_t>(*c.chunk);
    EXPECT_EQ(appearance(span), c.expected) << c.what;
  }
}

TEST(Hyperlinks, ReferencesEscapeTheNameOnce) {
  // The name goes through one escaping pass in which ':', '%' and the carriage return become hex
  // escapes, while spaces and slashes stay. A '%' is escaped even where it already starts an
  // escape, so "%3a" turns into "%253a". External page destinations ignore the name and use the
  // uid in hex: 0x2A3 gives "u2a3".
  const struct {
    DestinationKind kind;
    std::string name;
    std::uint32_t uid;
    std::string expected;
  } cases[] = {
      {TextDestination{}, "a:b%c\r", 1, "HyperlinkTextDestination/a%3ab%25c%0d"},
      {ParagraphDestination{}, "%3a", 1, "ParagraphDestination/%253a"},
      {PageDestination{}, "p 1", 1, "HyperlinkPageDestination/p 1"},
      {UrlDestination{"https://x"}, "https://x", 1, "HyperlinkURLDestination/https%3a//x"},
      {ExternalPageDestination{}, "any: name", 0x2A3, "u2a3"},
  };
  for (const auto& c : cases) {
    const Destination d{.uid = c.uid, .name = c.name, .unique_key = std::nullopt, .hidden = false, .kind = c.kind};
    EXPECT_EQ(d.reference(), c.expected) << c.name;
  }
}

TEST(Hyperlinks, DocumentBookmarksSkipTheListsBeforeTheTopLevel) {
  for (const Order o : {Order::little, Order::big}) {
    // The encoding and the version passed below must agree with how the kit wrote the chunk:
    // `newer` selects the layout, read with version 8, and the older one is read with 5.
    const object::Encoding e{.byte_order = o == Order::big ? header::ByteOrder::big : header::ByteOrder::little};
    for (const bool newer : {false, true}) {
      const Bytes chunk = kit::bookmark_chunk({5, 6, 7}, newer, o);
      auto top = document_bookmarks(e, chunk, newer ? 8 : 5);
      ASSERT_TRUE(top) << top.error().text();
      EXPECT_EQ(*top, (std::vector<std::uint32_t>{5, 6, 7}));
      // One byte less cuts the last uid, and the call must fail instead of returning the two uids
      // that are complete.
      auto cut = document_bookmarks(e, std::span(chunk).first(chunk.size() - 1), newer ? 8 : 5);
      EXPECT_FALSE(cut);
    }
  }
}

// Range trees: ranges read from a chain of pages, each page an object with chunk 0x16127.
struct Tree {
  // Owns the opened file for as long as ranges are read from it. `read` makes a new `Reader` for
  // each call, so one tree can be read repeatedly from different first pages without carrying
  // state over.
  std::unique_ptr<tests::Opened> file;
  Result<std::vector<SourceRange>> read(Order o, std::uint32_t first = 0x70) {
    Reader r(*file->db);
    return source_ranges({.byte_order = o == Order::big ? header::ByteOrder::big : header::ByteOrder::little}, first, r);
  }
};

// Pages get consecutive uids from 0x70 in the order given, so a page that names 0x71 as its
// successor points to the second one. Object 0x99 has no page chunk and serves as a dead end; it
// also limits a tree to 41 pages, 0x70 to 0x98.
Tree tree(std::vector<Bytes> pages, Order o) {
  std::vector<kit::DocObject> objects;
  for (std::size_t i = 0; i < pages.size(); ++i)
    objects.push_back(ob(0x70 + static_cast<std::uint32_t>(i), 0xCA1D, {{0x16127, std::move(pages[i])}}));
  objects.push_back(ob(0x99, 0xCA1D));
  return {tests::doc(std::move(objects), o)};
}

TEST(Hyperlinks, RangeTreesPlaceChildrenByOffsetAcrossPages) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    // Root 1 at 10; its left child at 10 - 4, its right at 10 + 5 with a left child at 15 - 2.
    // The second page names the first as its successor, which ends the chain; a node of id 3
    // met again replaces the first; root 9 on the second page stands alone at 40.
    Tree t = tree({kit::tree_page(0x71,
                                  {{.id = 1, .parent = 0, .left = 2, .right = 3, .offset = 10, .length = 3, .source = 101},
                                   {.id = 2, .parent = 1, .offset = 4, .length = 2, .source = 102},
                                   {.id = 3, .parent = 1, .offset = 99, .length = 1, .source = 999}},
                                  o, 3, Bytes(7, 0xEE)),
                   kit::tree_page(0x70,
                                  {{.id = 3, .parent = 1, .left = 4, .offset = 5, .length = 1, .source = 103},
                                   {.id = 4, .parent = 3, .offset = 2, .length = 1, .source = 104},
                                   {.id = 9, .parent = 0, .offset = 40, .length = 5, .source = -1}},
                                  o)},
                  o);
    // The first page also carries a skip count of 3 and a 7-byte entry of filler. Its nodes come
    // out right only if both are passed over by exactly their size.
    auto ranges = t.read(o);
    ASSERT_TRUE(ranges) << ranges.error().text();
    // Ranges come back by position, not by node id. Node 3 shows length 1 and source 103 from the
    // second page, and node 4 sits at 15 - 2 = 13 because its parent uses the replacing offset 5
    // and not 99. A source of -1 is kept as the unsigned 0xFFFFFFFF.
    EXPECT_EQ(*ranges, (std::vector<SourceRange>{{6, 2, 102, false},
                                                 {10, 3, 101, false},
                                                 {13, 1, 104, false},
                                                 {15, 1, 103, false},
                                                 {40, 5, 0xFFFFFFFF, false}}));
    // A page without the chunk, or uid 0, ends the chain.
    for (const std::uint32_t first : {0x99u, 0u}) {
      auto none = t.read(o, first);
      ASSERT_TRUE(none) << none.error().text();
      EXPECT_TRUE(none->empty());
    }
  }
}

TEST(Hyperlinks, BrokenRangeTreesAreCorrupt) {
  const Order o = Order::little;
  // Starts from a page that holds one valid node and overwrites a single 32-bit field with -1. The
  // offsets used below are 16 for the skip count, 20 for the entry count and 28 for the entry
  // size.
  const auto negative = [&](std::size_t at) {
    Bytes b = kit::tree_page(0, {{.id = 1, .offset = 1, .length = 1, .source = 5}}, o);
    kit::put32(b, at, 0xFFFFFFFF, o);
    return b;
  };
  // The first three pages read without error and fail when the tree is walked: 1 leads to 2 and
  // back to 1, child 7 does not exist, and a left child 2 before a root at 1 would lie at -1. The
  // other three fail while the page is being read, and their messages name the offset.
  const struct {
    const char* what;
    Bytes page;
    std::string error;
  } cases[] = {
      {"right child back to the root",
       kit::tree_page(0, {{.id = 1, .right = 2, .offset = 1, .length = 1}, {.id = 2, .parent = 1, .right = 1, .offset = 1}}, o),
       "corrupt database: range tree is inconsistent"},
      {"a missing child", kit::tree_page(0, {{.id = 1, .left = 7, .offset = 1, .length = 1}}, o),
       "corrupt database: range tree is inconsistent"},
      {"a position before the text",
       kit::tree_page(0, {{.id = 1, .left = 2, .offset = 1, .length = 1}, {.id = 2, .parent = 1, .offset = 2}}, o),
       "corrupt database: range tree is inconsistent"},
      {"negative skip count", negative(16), "corrupt database: negative range-tree count -1 at 16"},
      {"negative entry count", negative(20), "corrupt database: negative range-tree entry count -1 at 20"},
      {"negative entry size", negative(28), "corrupt database: negative range-tree entry size -1 at 28"},
  };
  for (const auto& c : cases) {
    Tree t = tree({c.page}, o);
    auto ranges = t.read(o);
    ASSERT_FALSE(ranges) << c.what;
    EXPECT_EQ(ranges.error().text(), c.error) << c.what;
  }
  // Counts are bounded by the page: a skip or an entry one byte past its end fails, at the end reads.
  for (const bool past : {false, true}) {
    // The entry holds 8 bytes, so a size of 8 ends exactly at the page's end and 9 goes one past
    // it. The second page does the same with a skip count of 2 or 3.
    Bytes b = kit::tree_page(0, {}, o, 0, Bytes(8, 1));
    kit::put32(b, 28, past ? 9 : 8, o);
    std::map<std::uint32_t, Node> nodes;
    EXPECT_EQ(read_page({}, b, nodes).has_value(), !past);
    Bytes k = kit::tree_page(0, {}, o, 2);
    kit::put32(k, 16, past ? 3 : 2, o);
    EXPECT_EQ(read_page({}, k, nodes).has_value(), !past);
  }
}

}  // namespace
}  // namespace vt::indd
