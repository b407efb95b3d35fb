// Footnote options with their 172- and 174-byte rule blocks, endnote and index options, and the
// index sort groups of the preference object, in both byte orders.
#include <gtest/gtest.h>

#include "indd/resources/note_index_options.h"
#include "indd/tests/kit/settings.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::prefs::EndnoteOptions;
using model::prefs::FootnoteOptions;
using model::prefs::IndexOptions;
using model::reader::Reader;
using tests::cat;
using tests::ob;
using tests::words;

constexpr Order k_orders[] = {Order::little, Order::big};
const char* order_name(Order o) { return o == Order::big ? "big" : "little"; }
// Pairs the byte order under test with the encoding's second value, which stays 2 for both orders.
object::Encoding enc(Order o) { return {o == Order::big ? header::ByteOrder::big : header::ByteOrder::little, 2}; }

// Neighbouring values differ, so a reader that swaps two adjacent fields fails. The suffix holds a
// character outside the BMP, which takes two UTF-16 units: counting it as one would put the
// separator in the wrong place.
const kit::Footnote k_footnote{.words = {0x31, 0x32, 3, 5},
                               .codes = {2, 0x4E, 0x4F},
                               .space = 6.5,
                               .spacer = 3,
                               .eos = 1,
                               .prefix_suffix = 2,
                               .prefix = u"[",
                               .suffix = u"\U0001F600]",
                               .separator = u"\t"};
// Differs from k_continuing in every field, so exchanging the two rules is noticed. Here tint and
// gap_tint differ as well, which the 100 and 100 of k_continuing could not tell apart.
const kit::Rule k_rule{.on = 1, .stroke = 0x40, .color = 0x41, .gap_color = 0x42, .weight = 0.5, .tint = 80, .gap_tint = 60,
                       .indent = 1, .width = 72, .offset = 2};
const kit::Rule k_continuing{.on = 0, .stroke = 0x50, .color = 0x51, .gap_color = 0x52, .weight = 1, .tint = 100, .gap_tint = 100,
                             .indent = 0, .width = 144, .offset = 4};

// Puts rule blocks of several lengths behind the same footnote record and checks that the fixed
// fields and texts read the same each time, while the length of the tail decides what becomes of
// the rules.
TEST(NoteOptions, FootnoteFieldsAndTheRuleBlockByItsLength) {
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    // rules says whether the block is recognised. straddling is the expected value, with nullopt
    // for a block that has no such field.
    struct Case {
      std::size_t block;
      bool rules;
      std::optional<bool> straddling;
    };
    // The length has to match exactly: 173 is not taken as 172 with a stray byte, nor 175 as 174
    // with one. An unknown length is not an error; the options are read and rules stays empty.
    for (const Case& c : {Case{174, true, true}, Case{172, true, std::nullopt}, Case{170, false, std::nullopt},
                          Case{173, false, std::nullopt}, Case{175, false, std::nullopt}, Case{0, false, std::nullopt}}) {
      SCOPED_TRACE(c.block);
      // Lengths the reader does not recognise are filled with zeros, as their content is not
      // looked at in the checks.
      Bytes tail = c.block == 172 || c.block == 174 ? kit::rule_block(c.block, 1, 9.25, 3, k_rule, k_continuing, o) : Bytes(c.block, 0);
      auto f = FootnoteOptions::read(enc(o), kit::footnote(k_footnote, tail, o));
      ASSERT_TRUE(f) << f.error().text();
      EXPECT_EQ((std::array{f->marker_style, f->text_style, f->numbering_style, f->start_at}),
                (std::array<std::uint32_t, 4>{0x31, 0x32, 3, 5}));
      EXPECT_EQ(f->restart, 2);
      EXPECT_EQ(f->marker_positioning, 0x4E);
      EXPECT_EQ(f->marker_positioning_b, 0x4F);
      EXPECT_EQ(f->space_between, 6.5);
      EXPECT_EQ(f->spacer, 3);
      EXPECT_EQ(f->eos_placement, true);
      EXPECT_EQ(f->show_prefix_suffix, 2);
      EXPECT_EQ(f->prefix, "[");
      EXPECT_EQ(f->suffix, "\U0001F600]");
      EXPECT_EQ(f->separator_text, "\t");
      ASSERT_EQ(f->rules.has_value(), c.rules);
      // Has to come before the lines below, which dereference the optional rules.
      if (!c.rules) continue;
      EXPECT_TRUE(f->rules->no_splitting);
      EXPECT_EQ(f->rules->min_first_baseline, 9.25);
      // Compares optionals, so the 172-byte block must give no value at all; false would not pass.
      EXPECT_EQ(f->rules->straddling, c.straddling);
      for (const auto& [got, want] : {std::pair{f->rules->rule, k_rule}, std::pair{f->rules->continuing_rule, k_continuing}}) {
        EXPECT_EQ(got.on, want.on != 0);
        EXPECT_EQ((std::array{got.stroke_type, got.color, got.gap_color}), (std::array{want.stroke, want.color, want.gap_color}));
        EXPECT_EQ((std::array{got.line_weight, got.tint, got.gap_tint, got.left_indent, got.width, got.offset}),
                  (std::array{want.weight, want.tint, want.gap_tint, want.indent, want.width, want.offset}));
      }
    }
  }
  // The end-of-section code: 1 true, 0 false, any other none.
  for (const auto& [code, want] : {std::pair{std::uint16_t{0}, std::optional<bool>(false)}, std::pair{std::uint16_t{1}, std::optional<bool>(true)},
                                   std::pair{std::uint16_t{2}, std::optional<bool>()}}) {
    kit::Footnote n = k_footnote;
    n.eos = code;
    auto f = FootnoteOptions::read(enc(Order::little), kit::footnote(n, {}, Order::little));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->eos_placement, want) << code;
  }
  // A record cut inside its texts fails.
  const Bytes whole = kit::footnote(k_footnote, {}, Order::little);
  // The tail is left empty on purpose, so that the dropped byte belongs to the separator text.
  // With a 174-byte tail the same cut would leave 173 bytes, which reads successfully without
  // rules.
  EXPECT_FALSE(FootnoteOptions::read(enc(Order::little), std::span(whole).first(whole.size() - 1)));
}

// Joins each record by hand in its stored order and reads it back. Texts of varying length sit
// between the numbers, so a text measured wrongly spoils the fields after it.
TEST(NoteOptions, EndnoteAndIndexOptionsInTheirStoredOrder) {
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    // Title, seven words, separator, two words, two texts, a last word, then two more bytes that
    // the reader accepts without complaint. The cut below removes 3 bytes: those two and one byte
    // of the last word, 10.
    const Bytes endnote = cat({kit::counted_units(u"", o), words({0x61, 2, 7, 1, 3, 0x62, 0x63}, o), kit::counted_units(u" \u2013 ", o),
                               words({8, 9}, o), kit::counted_units(u"A\U0001F600", o), kit::counted_units(u"B", o), words({10}, o),
                               Bytes{0xFF, 0xFF}});
    auto e = EndnoteOptions::read(enc(o), endnote);
    ASSERT_TRUE(e) << e.error().text();
    EXPECT_EQ(e->title, "");
    EXPECT_EQ((std::array{e->title_style, e->numbering_style, e->start_at, e->restart, e->marker_positioning, e->marker_style, e->text_style}),
              (std::array<std::uint32_t, 7>{0x61, 2, 7, 1, 3, 0x62, 0x63}));
    EXPECT_EQ(e->separator_text, " \u2013 ");
    EXPECT_EQ((std::array{e->value_a, e->value_b, e->value_c}), (std::array<std::uint32_t, 3>{8, 9, 10}));
    EXPECT_EQ(e->text_a, "A\U0001F600");
    EXPECT_EQ(e->text_b, "B");
    // The empty title took only its four count bytes, so the words after it are in place; a
    // record cut in its last word fails.
    EXPECT_FALSE(EndnoteOptions::read(enc(o), std::span(endnote).first(endnote.size() - 3)));

    Bytes headings(14, 0);
    // Of the 14 bytes just the one at index 10 is set, so include_section_headings comes out true
    // only if exactly that byte is read.
    headings[10] = 1;
    // The bytes 1 and 2 become replace_existing and include_hidden; the 2 shows that a value other
    // than 1 reads as false.
    Bytes index = cat({kit::counted_units(u"Index", o), kit::flagged(u"Index Title", 1, o), Bytes{1, 2}, kit::flagged(u"Second", 0, o),
                       headings});
    const std::array<std::u16string, 6> separators{u"  ", u", ", u"; ", u". ", u"\u2013", u""};
    // The six separators come before the eight level styles, and the last of them is empty, so it
    // adds a count and no text.
    for (const auto& s : separators) index = cat({index, kit::counted_units(s, o)});
    // Flags alternate 0 and 1 and names run from "Level 1" to "Level 8", which ties each style to
    // its position.
    for (int i = 0; i < 8; ++i) index = cat({index, kit::flagged(u"Level " + std::u16string(1, char16_t(u'1' + i)), i % 2, o)});
    auto x = IndexOptions::read(enc(o), index);
    ASSERT_TRUE(x) << x.error().text();
    EXPECT_EQ(x->title, "Index");
    EXPECT_EQ(x->title_style, (model::prefs::Flagged{1, "Index Title"}));
    EXPECT_TRUE(x->replace_existing);
    EXPECT_FALSE(x->include_hidden) << "only a byte of 1 is true";
    EXPECT_EQ(x->second_style, (model::prefs::Flagged{0, "Second"}));
    EXPECT_TRUE(x->include_section_headings);
    EXPECT_EQ(x->separators, (std::array<std::string, 6>{"  ", ", ", "; ", ". ", "\u2013", ""}));
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(x->styles[i], (model::prefs::Flagged{std::uint8_t(i % 2), "Level " + std::to_string(i + 1)}));
    // The missing byte belongs to the last level style, so a record with seven whole styles still
    // fails.
    EXPECT_FALSE(IndexOptions::read(enc(o), std::span(index).first(index.size() - 1)));
  }
}

// Checks the parser on a bare cursor first, then the same bytes through the reader, which turns
// errors into warnings.
TEST(NoteOptions, IndexSortGroups) {
  const std::vector<kit::SortGroup> groups{
      {.name = u"Symbols", .include = 1, .selected = 1, .items = {{u"First", 0}, {u"Second \U0001F600", 2}}},
      {.name = u"Latin", .include = 0, .selected = 0, .items = {{u"Only", 1}}},
      {.name = u"Beyond", .include = 7, .selected = 2, .items = {{u"A", 0}, {u"B", 0}}},  // selected past the items
      {.name = u"Empty", .include = 1, .selected = 0, .items = {}},
  };
  using model::document::IndexGroup;
  // selected is a zero-based index into the items: 1 picks the second of "Symbols", while 2 in
  // "Beyond", which has two items, and 0 in "Empty" pick nothing. Any nonzero include is true
  // here, as the 7 in "Beyond" shows, unlike the index options' flags, where 2 is false.
  const std::vector<IndexGroup> want{{"Symbols", true, "Second \U0001F600"}, {"Latin", false, "Only"}, {"Beyond", true, std::nullopt},
                                     {"Empty", true, std::nullopt}};
  for (const Order o : k_orders) {
    SCOPED_TRACE(order_name(o));
    const Bytes chunk = kit::sort_groups(groups, o);
    object::Cursor c(chunk, enc(o));
    auto got = model::prefs::index_groups(c);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(*got, want);
    // The groups have to use up the chunk exactly; three zero bytes behind them turn a good parse
    // into an error.
    const Bytes more = cat({chunk, Bytes{0, 0, 0}});
    object::Cursor extra(more, enc(o));
    auto left = model::prefs::index_groups(extra);
    ASSERT_FALSE(left);
    EXPECT_EQ(left.error().text(), "corrupt database: 3 bytes left");

    // Through the reader: big-endian files give no groups and no warning.
    auto f = tests::doc({ob(0x50, 0x2202, {{0x1307E, chunk}}), ob(0x51, 0x2202, {{0x1307E, Bytes{1}}})}, o);
    Reader r(*f->db);
    // Object 0x51 has a one-byte chunk, too short for even the count. No warning in the
    // little-endian run means that the reader took the chunk of 0x50 and did not go on to the next
    // preference object.
    EXPECT_EQ(r.index_groups(), o == Order::little ? want : std::vector<IndexGroup>{});
    EXPECT_TRUE(r.warnings().empty());
  }
  struct Case {
    const char* what;
    std::vector<kit::DocObject> objects;
    std::vector<std::string> warnings;
  };
  Bytes huge = words({0xFFFFFFFF});  // a count that is negative as a signed word
  // The first two rows have nothing to read and stay silent. In the last, the count takes bytes 0
  // to 3 and the data ends at offset 4, so the read must stop there however large the count is.
  const std::vector<Case> cases{
      {"no preference object", {}, {}},
      {"no chunk", {ob(0x50, 0x2202)}, {}},
      {"bytes after the groups", {ob(0x50, 0x2202, {{0x1307E, cat({kit::sort_groups(groups, Order::little), Bytes{0}})}})},
       {"index sort options left out: corrupt database: 1 bytes left"}},
      {"a count past the data", {ob(0x50, 0x2202, {{0x1307E, huge}})},
       {"index sort options left out: corrupt database: chunk data ends while reading bytes at 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Relies on doc() defaulting to little-endian: in a big-endian file the reader gives no groups
    // and no warning, and the rows that expect one would fail.
    auto f = tests::doc(c.objects);
    Reader r(*f->db);
    EXPECT_TRUE(r.index_groups().empty());
    EXPECT_EQ(r.warnings(), c.warnings);
  }
}

}  // namespace
}  // namespace vt::indd
