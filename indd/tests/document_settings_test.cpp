// The document settings over kit documents in both byte orders: the page setup in its two layouts
// (and the read it ends when its object cannot be fetched), the last save record, users and their
// script byte, labels of the document and of page items, named grids and the grid an object (here
// a story) applies.
#include <gtest/gtest.h>

#include "indd/document.h"
#include "indd/tests/kit/settings.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Label;
using model::reader::Reader;
using model::style::AppliedGrid;
using tests::ob;

// The tests loop over both orders with the same values, so a field read in a fixed byte order
// fails in one of the two passes.
constexpr Order k_orders[] = {Order::little, Order::big};
const char* order_name(Order o) { return o == Order::big ? "big" : "little"; }

// Builds a kit document from root chunks and objects and opens it. Everything else in the
// description keeps its default. Tests that call Reader::document build their own Description
// instead, because they must pass its major and minor numbers on to the reader.
std::unique_ptr<tests::Opened> file(std::vector<kit::Chunk> root, std::vector<kit::DocObject> objects, Order o) {
  kit::Description d;
  d.order = o;
  d.root_chunks = std::move(root);
  d.objects = std::move(objects);
  return tests::open(d);
}

// document_preferences gives two layers: the outer one fails when the read fails, the inner one is
// empty when there is no usable record. Each case checks the outer layer first, then the exact
// warnings, then whether a record came back.
TEST(DocumentSettings, PageSetupInBothLayouts) {
  // The values differ from one another so that a swapped or shifted field shows up. The four
  // bleeds 1, 2, 3, 4 must come out as inside, top, outside, bottom, and the half in 792.5 is lost
  // if the height is read as a whole number.
  const kit::PageSetup setup{.width = 612, .height = 792.5, .facing = 2, .binding = 1, .bleed = {1, 2, 3, 4}, .intent = 2};
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    struct Case {
      std::size_t length;
      std::uint8_t facing;
      std::uint16_t binding;
      bool record;
      std::vector<std::string> warnings;
    };
    // The lengths pin where each layout applies: 126 is accepted but 127 is not, 145 is refused
    // but 146 is accepted, and 300 still reads like 146. A refused length gives a warning and an
    // empty record, not an error. An unknown binding code is milder: it is warned and the record
    // stays.
    const std::vector<Case> cases{
        {126, 2, 1, true, {}},
        {146, 2, 0, true, {}},
        {300, 1, 1, true, {}},  // only 2 is facing pages
        {145, 2, 1, false, {"document preferences of 145 bytes are not known; left out"}},
        {130, 2, 1, false, {"document preferences of 130 bytes are not known; left out"}},
        {127, 2, 1, false, {"document preferences of 127 bytes are not known; left out"}},
        {146, 2, 2, true, {"document preferences: page binding code 2 is not known; left out"}},
    };
    // The second object in each file holds 126 zero bytes, a length the reader accepts. Were the
    // reader to fall back to it after refusing the first, a record would appear where the case
    // expects none.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.length);
      kit::PageSetup p = setup;
      p.facing = c.facing;
      p.binding = c.binding;
      // A second preference object after the first is never read.
      auto f = file({}, {ob(0x50, 0x2202, {{0x533, kit::page_setup(p, c.length, o)}}), ob(0x51, 0x2202, {{0x533, Bytes(126, 0)}})}, o);
      Reader r(*f->db);
      auto got = r.document_preferences();
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(r.warnings(), c.warnings);
      ASSERT_EQ(got->has_value(), c.record);
      // Without a record there is nothing to dereference, so the field checks below must be
      // skipped.
      if (!c.record) continue;
      const auto& d = **got;
      EXPECT_EQ(d.page_width, 612);
      EXPECT_EQ(d.page_height, 792.5);
      EXPECT_EQ(d.facing_pages, c.facing == 2);
      EXPECT_EQ(d.page_binding, c.binding);
      EXPECT_EQ((std::array{d.bleed_inside, d.bleed_top, d.bleed_outside, d.bleed_bottom}), (std::array{1.0, 2.0, 3.0, 4.0}));
      EXPECT_EQ(d.intent, 2u);
    }
  }
  // No preference object, or one without the chunk: no record and no warning.
  for (auto objects : {std::vector<kit::DocObject>{}, std::vector<kit::DocObject>{ob(0x50, 0x2202, {{0x534, Bytes(126, 0)}})}}) {
    // The loop variable is a copy, since the elements of a braced list are const; that is why it
    // may be moved from here. In the second round the object has chunk 0x534 where the reader
    // wants 0x533.
    auto f = file({}, std::move(objects), Order::little);
    Reader r(*f->db);
    auto got = r.document_preferences();
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
    EXPECT_TRUE(r.warnings().empty());
  }
}

// The page setup is the one step of these that ends the read; a label that cannot be read, or a
// page-setup length of no known layout, is warned and the read goes on.
TEST(DocumentSettings, WhatEndsTheDocumentReadAndWhatIsWarned) {
  kit::Description d;
  // The object is listed under the preference class, but its data cannot be fetched. That differs
  // from an object that merely lacks the chunk, which gives an empty record. The error names the
  // uid in decimal: 0x50 is 80.
  d.objects = {{.uid = 0x50, .class_id = 0x2202, .chunks = {}, .placement = {.records = true, .segment = kit::k_max_data_segment, .chains = {}}}};
  auto f = tests::open(d);
  Reader r(*f->db);
  auto doc = r.document(d.major, d.minor);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().text(), "corrupt database: document preferences unreadable: object 80 has no data");

  kit::Description goes_on;
  // The label has its two mark bytes and then one byte where the count should start, so reading
  // stops at offset 2. The users chunk holds one user but claims 12, which is more than its bytes
  // could hold.
  goes_on.root_chunks = {{0x1630B, Bytes{0x7B, 0x7B, 1}}, {0xA443, kit::users({{.flag = 1, .name = u"Ann"}}, Order::little, 12)}};
  goes_on.objects = {ob(0x50, 0x2202, {{0x533, Bytes(130, 0)}})};
  auto g = tests::open(goes_on);
  Reader gr(*g->db);
  auto kept = gr.document(goes_on.major, goes_on.minor);
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_FALSE(kept->document_preferences);
  // The texts are searched for in any order, so further warnings do not fail the test. All three
  // must be there, which shows that one failed step does not stop the others.
  const auto& w = kept->warnings;
  for (const char* text : {"document preferences of 130 bytes are not known; left out",
                           "document label left out: corrupt database: chunk data ends while reading bytes at 2",
                           "document users left out: corrupt database: 12 document users"})
    EXPECT_NE(std::find(w.begin(), w.end(), text), w.end()) << text;
}

// last_record returns an optional with no error text, so a missing chunk and a damaged one look
// alike to the caller. last_session_platform must have a value in exactly the same cases, and the
// same platform.
TEST(DocumentSettings, TheLastSaveRecord) {
  const std::vector<kit::SaveRecord> three{{1, 10, u"5.0"}, {2, 20, u"6.0.1"}, {3, 257, u"7.5.3.401"}};
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    struct Case {
      const char* what;
      Bytes chunk;
      std::optional<std::tuple<std::uint16_t, std::uint16_t, std::string>> last;
    };
    // Losing one byte damages just the third record. The expected result is nothing at all, not
    // the second record with 6.0.1: the reader does not fall back to an earlier save.
    Bytes cut = kit::save_records(three, o);
    cut.pop_back();
    const Bytes records = kit::save_records(three, o);
    // The room is the chunk's whole length divided by 25, rounded down. A count one above it must
    // be refused.
    const std::size_t room = records.size() / 25;
    const std::vector<Case> cases{
        {"three records", records, std::tuple{std::uint16_t{3}, std::uint16_t{257}, std::string("7.5.3.401")}},
        {"a count of 0", kit::save_records(three, o, 0), std::nullopt},
        {"a count at the chunk's room", kit::save_records({{4, 1, u""}}, o, 1), std::tuple{std::uint16_t{4}, std::uint16_t{1}, std::string()}},
        {"a count past the chunk's room", kit::save_records(three, o, std::uint32_t(room + 1)), std::nullopt},
        {"a record cut short", cut, std::nullopt},
        {"fewer than four bytes", Bytes{1, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      auto f = file({{0x1D8, c.chunk}}, {}, o);
      Reader r(*f->db);
      const auto last = r.last_record();
      ASSERT_EQ(last.has_value(), c.last.has_value());
      EXPECT_EQ(r.last_session_platform().has_value(), c.last.has_value());
      if (!last) continue;
      EXPECT_EQ(last->platform, std::get<0>(*c.last));
      EXPECT_EQ(last->value, std::get<1>(*c.last));
      EXPECT_EQ(last->version, std::get<2>(*c.last));
      EXPECT_EQ(r.last_session_platform(), std::get<0>(*c.last));
      EXPECT_TRUE(r.warnings().empty());
    }
    auto none = file({}, {}, o);
    Reader r(*none->db);
    EXPECT_FALSE(r.last_record());
  }
  // The driver splits the version into its numbers.
  kit::Description d;
  d.root_chunks = {{0x1D8, kit::save_records(three, Order::little)}};
  auto f = tests::open(d);
  Reader r(*f->db);
  auto doc = r.document(d.major, d.minor);
  ASSERT_TRUE(doc) << doc.error().text();
  EXPECT_EQ(doc->writer_value, 257);
  EXPECT_EQ(doc->writer_platform, 3);
  EXPECT_EQ(doc->writer_version, (std::pair<std::uint32_t, std::uint32_t>{7, 5}));
  EXPECT_EQ(doc->writer_build, 401u);
}

TEST(DocumentSettings, UsersAndTheirScriptByte) {
  // The script bytes differ, 9 and then 5, so the result shows whose byte was taken. The second
  // name has a character outside the basic plane: a surrogate pair in UTF-16 that must become one
  // four-byte UTF-8 sequence.
  const std::vector<kit::User> two{{.flag = 3, .name = u"Ann", .script = 9}, {.flag = 0, .name = u"B\U0001F600", .script = 5}};
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    auto f = file({{0xA443, kit::users(two, o)}}, {}, o);
    Reader r(*f->db);
    auto users = r.users();
    ASSERT_TRUE(users) << users.error().text();
    EXPECT_EQ(*users, (std::vector<std::pair<std::uint8_t, std::string>>{{3, "Ann"}, {0, "B\U0001F600"}}));
    // The last user's spare byte, in little-endian files only.
    EXPECT_EQ(r.users_script(), o == Order::little ? std::optional<std::uint8_t>(5) : std::nullopt);

    // 12 users claimed in 100 bytes are more than a ninth of them: refused before any is read.
    Bytes claimed = kit::users({}, o, 12);
    // 100 divided by 9 rounds down to 11, so 12 is the smallest count that is refused at this
    // length.
    claimed.resize(100, 0);
    auto g = file({{0xA443, claimed}}, {}, o);
    Reader gr(*g->db);
    auto u = gr.users();
    ASSERT_FALSE(u);
    EXPECT_EQ(u.error().text(), "corrupt database: 12 document users");
  }
  // Nine unnamed users fill 85 bytes: a count of 9 is read, 10 is past the room.
  {
    // The 85 bytes are 4 for the count and 9 for each unnamed user. 85 divided by 9 rounds down to
    // 9, so the limit does not turn away a chunk that is exactly full.
    const std::vector<kit::User> nine(9, kit::User{.flag = 1, .name = u"", .script = 0});
    for (const std::uint32_t n : {9u, 10u}) {
      auto f = file({{0xA443, kit::users(nine, Order::little, n)}}, {}, Order::little);
      Reader r(*f->db);
      auto u = r.users();
      if (n == 9) {
        ASSERT_TRUE(u) << u.error().text();
        EXPECT_EQ(u->size(), 9u);
      } else {
        ASSERT_FALSE(u);
        EXPECT_EQ(u.error().text(), "corrupt database: 10 document users");
      }
    }
  }
  // An empty chunk field means that the chunk is absent from the file. users_script reports no
  // error: absence, a count of 0 and damaged data each give an empty result.
  struct Case {
    const char* what;
    std::optional<Bytes> chunk;
    std::optional<std::uint8_t> script;
  };
  Bytes broken = kit::users(two, Order::little);
  broken.pop_back();
  const std::vector<Case> cases{
      {"no chunk", std::nullopt, std::nullopt},
      {"a count of 0", kit::users({}, Order::little), std::nullopt},
      {"a last user cut short", broken, std::nullopt},
      {"a name whose spare byte lies past the chunk", Bytes{1, 0, 0, 0, 7, 2}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<kit::Chunk> root;
    if (c.chunk) root.push_back({0xA443, *c.chunk});
    // Little-endian on purpose: a big-endian file gives no script byte even when its users are
    // whole, so these cases would prove nothing there.
    auto f = file(root, {}, Order::little);
    Reader r(*f->db);
    EXPECT_EQ(r.users_script(), c.script);
  }
}

TEST(DocumentSettings, LabelsOfTheDocumentAndOfPageItems) {
  // Braces and percent signs must pass through as plain text, and an empty key is kept with its
  // value. The second pair sets the extra flag of LabelName and must still read back as ordinary
  // text.
  const std::vector<std::pair<kit::LabelName, kit::LabelName>> pairs{
      {{u"key"}, {u"{0} %s \U0001F600"}},
      {{u"Built", true}, {u"in", true}},
      {{u""}, {u"\u00e9"}},
  };
  const Label expected{{"key", "{0} %s \U0001F600"}, {"Built", "in"}, {"", "\u00e9"}};
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    {
      auto f = file({{0x1630B, kit::label(pairs, o)}}, {}, o);
      Reader r(*f->db);
      auto l = r.label();
      ASSERT_TRUE(l) << l.error().text();
      EXPECT_EQ(*l, expected);
    }
    // Each page-item class keeps its label in its own chunk, from its own offset.
    struct Item {
      std::uint32_t cls, tag;
      std::size_t start;
    };
    // Two of the classes share chunk 0x14582, and for class 0x6201 the label starts 6 bytes into
    // the chunk. A wrong offset would put the mark in the wrong place.
    for (const Item& it : {Item{0x401, 0x2C0B, 0}, Item{0x6201, 0x6204, 6}, Item{0x1450C, 0x14582, 0}, Item{0x145D8, 0x14582, 0},
                           Item{0x14801, 0x1480C, 0}, Item{0x14F01, 0x14F03, 0}}) {
      SCOPED_TRACE(it.cls);
      auto f = file({}, {ob(0x20, it.cls, {{it.tag, kit::label(pairs, o, it.start)}})}, o);
      Reader r(*f->db);
      // The class comes from the caller. That lets the same object be asked for again as 0x402
      // below, where the result is an empty label and no error.
      auto l = r.item_label(0x20, it.cls);
      ASSERT_TRUE(l) << l.error().text();
      EXPECT_EQ(*l, expected);
      // Another class keeps no label, whatever its chunks.
      auto other = r.item_label(0x20, 0x402);
      ASSERT_TRUE(other);
      EXPECT_TRUE(other->empty());
    }
    // There are three outcomes. With an error text, the failure must match it exactly. With fails
    // alone, the read must fail for some reason other than the count. With neither, the result is
    // an empty label.
    struct Bad {
      const char* what;
      std::uint32_t cls, tag;
      Bytes chunk;
      bool fails;
      std::optional<std::string> error;
    };
    const Bytes whole = kit::label(pairs, o);
    // One pair of empty names takes 10 or 12 bytes: with the mark and count 16 or 18, room for two.
    const std::vector<std::pair<kit::LabelName, kit::LabelName>> empty_pair{{{u""}, {u""}}};
    // The two counts show separate checks. A count of 2 passes the room check and fails later, as
    // just one pair is stored; 3 is refused at once, by a message that names the count. A chunk
    // that ends where its label would begin counts as having no label.
    const std::vector<Bad> bad{
        {"an unknown mark", 0x401, 0x2C0B, kit::label(pairs, o, 0, 0x7B7C), true, "corrupt database: label of unknown layout"},
        {"a count at the chunk's room", 0x401, 0x2C0B, kit::label(empty_pair, o, 0, 0x7B7B, 2), true, std::nullopt},
        {"a count past the chunk's room", 0x401, 0x2C0B, kit::label(empty_pair, o, 0, 0x7B7B, 3), true, "corrupt database: 3 label pairs"},
        {"a pair cut short", 0x401, 0x2C0B, Bytes(whole.begin(), whole.end() - 1), true, std::nullopt},
        {"a chunk of 6 bytes before its record", 0x6201, 0x6204, Bytes(6, 0), false, std::nullopt},
        {"an empty chunk", 0x401, 0x2C0B, Bytes{}, false, std::nullopt},
    };
    for (const Bad& c : bad) {
      SCOPED_TRACE(c.what);
      auto f = file({}, {ob(0x20, c.cls, {{c.tag, c.chunk}})}, o);
      Reader r(*f->db);
      auto l = r.item_label(0x20, c.cls);
      ASSERT_EQ(!l, c.fails);
      if (c.error) {
        EXPECT_EQ(l.error().text(), *c.error);
      } else if (c.fails) {
        EXPECT_EQ(l.error().text().find("label pairs"), std::string::npos) << l.error().text();
      } else {
        EXPECT_TRUE(l->empty());
      }
    }
  }
  // The page-item reader warns and keeps the item.
  auto f = file({}, {ob(0x20, 0x401, {{0x2C0B, kit::label(pairs, Order::little, 0, 0x7B7C)}})}, Order::little);
  Reader r(*f->db);
  // The layout error that item_label returns to its caller becomes a warning here, and the item
  // comes back with an empty label. The warning gives the uid in decimal, 0x20 as 32.
  auto item = r.page_item(0x20, std::nullopt);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->label.empty());
  EXPECT_EQ(r.warnings(), std::vector<std::string>{"item 32: label left out: corrupt database: label of unknown layout"});
}

TEST(DocumentSettings, NamedGridsInClassIndexOrder) {
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    const Bytes grid = kit::grid_data(9, u"Regular", 12, o);
    // Missing and damaged grid data are treated differently. Object 0x31 has no grid chunk and is
    // kept by name alone, while 0x33 loses its last grid byte and is dropped whole, though its
    // name can be read.
    auto f = file({}, {ob(0x30, 0xCD12, {{0xCD28, kit::grid_name(u"Grid \U0001F600", 1, o)}, {0xCD02, grid}}),
                       ob(0x31, 0xCD12, {{0xCD28, kit::grid_name(u"Plain", 0, o)}}),      // kept without a grid
                       ob(0x32, 0xCD12, {{0xCD02, grid}}),                                // no name: skipped silently
                       ob(0x33, 0xCD12, {{0xCD28, kit::grid_name(u"Cut", 0, o)}, {0xCD02, Bytes(grid.begin(), grid.end() - 1)}}),
                       ob(0x34, 0xCD12, {{0xCD28, Bytes{0, 0, 0}}}),
                       ob(0x35, 0xCD11, {{0xCD28, kit::grid_name(u"Other class", 0, o)}})},
                  o);
    Reader r(*f->db);
    const auto grids = r.named_grids();
    ASSERT_EQ(grids.size(), 2u);
    EXPECT_EQ(grids[0].uid, 0x30u);
    EXPECT_EQ(grids[0].name, "Grid \U0001F600");
    EXPECT_TRUE(grids[0].builtin);
    ASSERT_TRUE(grids[0].grid);
    EXPECT_EQ(grids[0].grid->font_family, 9u);
    EXPECT_EQ(grids[0].grid->font_style, "Regular");
    EXPECT_EQ(grids[0].grid->point_size, 12);
    EXPECT_EQ(grids[1].uid, 0x31u);
    EXPECT_EQ(grids[1].name, "Plain");
    EXPECT_FALSE(grids[1].builtin);
    EXPECT_FALSE(grids[1].grid);
    // Two warnings for four objects that are not returned complete: 0x31 and 0x32 give none, 0x33
    // and 0x34 appear in decimal as 51 and 52. For the first, just the start of the text is
    // compared.
    ASSERT_EQ(r.warnings().size(), 2u);
    EXPECT_EQ(r.warnings()[0].rfind("named grid 51 left out: corrupt database: ", 0), 0u) << r.warnings()[0];
    EXPECT_EQ(r.warnings()[1], "named grid 52 left out: corrupt database: chunk data ends while reading bytes at 0");
  }
}

TEST(DocumentSettings, TheGridAnObjectApplies) {
  using Kind = AppliedGrid::Kind;
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    struct Case {
      const char* what;
      std::optional<Bytes> chunk;
      AppliedGrid want;
    };
    // A grid needs code 1 and a full four-byte uid after the two-byte code, six bytes in all; with
    // 4 or 5 bytes it becomes the default grid. So does a chunk too short for its code, even a
    // single 0 byte, which must not pass for code 0. Kind::none is left for code 0 and for an
    // absent chunk.
    const std::vector<Case> cases{
        {"no chunk", std::nullopt, {Kind::none, 0}},
        {"code 0", tests::u16s({0}, o), {Kind::none, 0}},
        {"code 1 and a uid", tests::cat({tests::u16s({1}, o), tests::words({0x77}, o)}), {Kind::grid, 0x77}},
        {"code 1 in 4 bytes", tests::u16s({1, 0x77}, o), {Kind::default_grid, 0}},
        {"code 1 in 5 bytes", tests::cat({tests::u16s({1, 0x77}, o), Bytes{0}}), {Kind::default_grid, 0}},
        {"code 2", tests::cat({tests::u16s({2}, o), tests::words({0x77}, o)}), {Kind::default_grid, 0}},
        {"one byte", Bytes{0}, {Kind::default_grid, 0}},
        {"no bytes", Bytes{}, {Kind::default_grid, 0}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // The object is also read as a story further down, so it carries a strands chunk beside the
      // one under test.
      std::vector<kit::Chunk> chunks{kit::textless_strands(0x40, o)};
      if (c.chunk) chunks.push_back({0xCD32, *c.chunk});
      auto f = file({}, {ob(0x40, 0x201, chunks)}, o);
      Reader r(*f->db);
      auto g = r.applied_named_grid(0x40);
      ASSERT_TRUE(g) << g.error().text();
      EXPECT_EQ(*g, c.want);
      // The story reader keeps it with the story's settings.
      auto st = r.story(0x40);
      ASSERT_TRUE(st) << st.error().text();
      EXPECT_EQ(st->chunks.named_grid, c.want);
    }
  }
  auto f = file({}, {}, Order::little);
  Reader r(*f->db);
  // An object that is not in the file is an error, unlike an object without the chunk, which gives
  // Kind::none.
  EXPECT_FALSE(r.applied_named_grid(0x99));
}

}  // namespace
}  // namespace vt::indd
