// Attribute lists written by the kit and read back: every value shape in both decoders and both
// byte orders, lookups, the recorder and lists whose counts lie.
#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/tests/alloc_counts.h"
#include "indd/attrs.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using namespace model::attrs;
using kit::Bytes;
using kit::Order;
using tests::cat;
using tests::f64s;
using tests::u16s;

// The 2 is the same number that `flagged` hands to kit::string, so strings are written and read
// under one setting; a change here has to be made there too.
object::Encoding enc(Order o) { return {o == Order::little ? header::ByteOrder::little : header::ByteOrder::big, 2}; }

Bytes u32s(std::initializer_list<std::uint32_t> vs, Order o) { return tests::words(vs, o); }
// A flag byte and a kit string.
Bytes flagged(std::u16string_view s, Order o) { return cat({Bytes{0}, kit::string(s, o, 2)}); }
// A u32 unit count and the units in segments.
Bytes counted(std::u16string_view s, Order o) {
  // The count is in UTF-16 units, not bytes: u"(^t)" gives 4 and then one segment holding four
  // units. An empty string gives the count 0 and no segment at all.
  kit::Segment seg{false, std::vector<std::uint16_t>(s.begin(), s.end())};
  return cat({u32s({static_cast<std::uint32_t>(s.size())}, o), s.empty() ? Bytes{} : kit::segments({seg}, o)});
}

// One record with a single part, run in both byte orders. `data` and `want` both take the order
// because a value left raw keeps its stored bytes, and those differ between the orders, while a
// decoded value does not.
struct Case {
  const char* what;
  bool text;  // the text decoder, else the general one
  std::uint32_t code;
  // The part's identifier. In the general cases it picks the shape for code 5, so 28263 turns
  // 0xFFFFFFFE into I32 -2. In the text cases the shape follows from the code or the data's
  // length, and the identifier comes back only inside a raw value.
  std::uint32_t id;
  std::function<Bytes(Order)> data;
  std::function<Value(Order)> want;
};

// The expected result for data that fits no shape: the identifier and every byte are kept, so
// nothing of the part is lost.
Value raw_of(std::uint32_t id, const Bytes& b) { return {v::Raw{id, b}}; }

// Many shapes come with a near miss that pins where decoding stops. A tab list with one byte too
// many turns raw, while a cell stroke type ignores its third word. A style list that cannot be
// read keeps its count without entries, so 0xFFFFFFFF over one line style gives that count and
// nullopt. Triples with count 0 are not an empty list: the four bytes go to the identifier 1 and
// read as U32 0.
std::vector<Case> cases() {
  // For values that come out alike in both byte orders; it wraps the value in a function that
  // ignores the order.
  auto same = [](Value v) { return [v](Order) { return v; }; };
  return {
      {"text: font style string", true, 6914, 1, [](Order o) { return flagged(u"Bold", o); }, same({v::String{"Bold"}})},
      {"text: tab list", true, 6953, 1,
       [](Order o) {
         // Two stops. The first is position 36, type 3, the align-on unit 0x2E, then a count of 1
         // and one more 0x2E. The second is position 72.5, type 0 and a count of 0. No align-on
         // unit is stored after type 0, so it reads as nullopt and not as an empty string.
         return cat({u16s({2}, o), f64s({36}, o), u16s({3, 0x2E, 1, 0x2E}, o), f64s({72.5}, o), u16s({0, 0}, o)});
       },
       same({v::TabStops{{TabStop{".", ".", 36, 3}, TabStop{"", std::nullopt, 72.5, 0}}}})},
      {"text: a lone high surrogate as align-on is U+FFFD", true, 6953, 1,
       [](Order o) { return cat({u16s({1}, o), f64s({1}, o), u16s({3, 0xD800, 0}, o)}); },
       same({v::TabStops{{TabStop{"", "\xEF\xBF\xBD", 1, 3}}}})},
      {"text: a tab list with a byte left over is raw", true, 6953, 9,
       [](Order o) { return cat({u16s({0}, o), Bytes{7}}); },
       [](Order o) { return raw_of(9, cat({u16s({0}, o), Bytes{7}})); }},
      {"text: gradient start point", true, 6985, 1, [](Order o) { return f64s({1.5, -2}, o); }, same({v::Point{1.5, -2}})},
      {"text: gradient start of 12 bytes is raw", true, 6985, 4, [](Order o) { return u32s({1, 2, 3}, o); },
       [](Order o) { return raw_of(4, u32s({1, 2, 3}, o)); }},
      {"text: custom glyph", true, 7006, 1, [](Order o) { return cat({u16s({2}, o), Bytes{0xC3, 0xA9}, u32s({5}, o)}); },
       same({v::Glyph{"\xC3\xA9"}})},
      {"text: custom glyph of bad UTF-8 is raw", true, 7006, 1,
       [](Order o) { return cat({u16s({1}, o), Bytes{0xC3}, u32s({5}, o)}); },
       [](Order o) { return raw_of(1, cat({u16s({1}, o), Bytes{0xC3}, u32s({5}, o)})); }},
      {"text: nested styles", true, 7029, 1,
       [](Order o) { return cat({u32s({3, 10}, o), counted(u"(^t)", o), u32s({11}, o), counted(u"[x]3", o), u32s({12}, o), counted(u"(^c)+2", o)}); },
       same({v::Styles{StyleItems{std::vector<NestedStyle>{{Delimiter::tabs, "", 10, 1, true},
                                                           {Delimiter::text, "x", 11, 3, false},
                                                           {Delimiter::dropcap, "", 12, 2, true}}},
                       3}})},
      {"text: a refused delimiter keeps the count without entries", true, 7029, 1,
       [](Order o) { return cat({u32s({1, 10}, o), counted(u"(xy)", o)}); }, same({v::Styles{std::nullopt, 1}})},
      {"text: GREP styles", true, 7098, 1, [](Order o) { return cat({u32s({1, 20}, o), counted(u"\\d+", o)}); },
       same({v::Styles{StyleItems{std::vector<GrepStyle>{{"\\d+", 20}}}, 1}})},
      {"text: line styles", true, 7099, 1, [](Order o) { return u32s({2, 30, 1, 31, 4}, o); },
       same({v::Styles{StyleItems{std::vector<LineStyle>{{30, 1}, {31, 4}}}, 2}})},
      {"text: line styles with a count past the data keep the count", true, 7099, 1,
       [](Order o) { return u32s({0xFFFFFFFF, 30, 1}, o); }, same({v::Styles{std::nullopt, 0xFFFFFFFF}})},
      {"text: rule type pair", true, 7025, 1, [](Order o) { return u32s({7, 8}, o); }, same({v::Pair{7, 8}})},
      {"text: cell stroke type ignores what follows", true, 46669, 1, [](Order o) { return u32s({7, 8, 9}, o); },
       same({v::TableStroke{7, 8}})},
      {"text: ruby string", true, 16942, 1, [](Order o) { return counted(u"ab", o); }, same({v::Text{"ab"}})},
      {"text: features", true, 17070, 1, [](Order o) { return cat({u16s({1}, o), Bytes{'l', 'i', 'g', 'a'}, u32s({1}, o)}); },
       same({v::Features{{{"liga", 1}}}})},
      {"text: a feature tag below 0x20 is raw", true, 17070, 2,
       [](Order o) { return cat({u16s({1}, o), Bytes{'l', 0x1F, 'g', 'a'}, u32s({1}, o)}); },
       [](Order o) { return raw_of(2, cat({u16s({1}, o), Bytes{'l', 0x1F, 'g', 'a'}, u32s({1}, o)})); }},
      {"text: bullet character", true, 107526, 1, [](Order o) { return u32s({1, 0x2022}, o); }, same({v::BulletChar{1, 0x2022}})},
      {"text: numbering restart triple", true, 107550, 1, [](Order o) { return u32s({1, 2, 3}, o); }, same({v::Triple{1, 2, 3}})},
      {"text: other code by length 2", true, 5, 1, [](Order o) { return u16s({9}, o); }, same({v::U16{9}})},
      {"text: other code by length 4", true, 5, 1, [](Order o) { return u32s({9}, o); }, same({v::U32{9}})},
      {"text: other code by length 8", true, 5, 1, [](Order o) { return f64s({0.25}, o); }, same({v::F64{0.25}})},
      {"text: other code of 3 bytes is raw", true, 5, 77, [](Order) { return Bytes{1, 2, 3}; }, same(raw_of(77, {1, 2, 3}))},
      {"general: triples", false, 125836, 1, [](Order o) { return cat({u32s({1}, o), f64s({1, 2, 3}, o)}); },
       same({v::Triples{{{1, 2, 3}}}})},
      {"general: triples with count 0 fall to the identifier", false, 125836, 1, [](Order o) { return u32s({0}, o); },
       same({v::U32{0}})},
      {"general: dashes with no lengths", false, 23093, 1, [](Order o) { return cat({u32s({0, 0, 0}, o), u16s({6}, o)}); },
       same({v::Dashes{{}, 6}})},
      {"general: dashes", false, 23093, 1,
       [](Order o) { return cat({u32s({0, 0, 2}, o), f64s({3, 4}, o), u16s({1}, o)}); }, same({v::Dashes{{3, 4}, 1}})},
      {"general: signed", false, 5, 28263, [](Order o) { return u32s({0xFFFFFFFE}, o); }, same({v::I32{-2}})},
      {"general: 28264 by 8 bytes", false, 5, 28264, [](Order o) { return f64s({2.5}, o); }, same({v::F64{2.5}})},
      {"general: 28265 by 16 bytes", false, 5, 28265, [](Order o) { return f64s({1, 2}, o); }, same({v::Point{1, 2}})},
      {"general: 28261 by 2 bytes", false, 5, 28261, [](Order o) { return u16s({4}, o); }, same({v::U16{4}})},
      {"general: string identifier", false, 5, 83231, [](Order o) { return flagged(u"Name", o); }, same({v::String{"Name"}})},
      {"general: other identifier of 8 bytes is raw", false, 5, 3, [](Order o) { return f64s({1}, o); },
       [](Order o) { return raw_of(3, f64s({1}, o)); }},
  };
}

// Each case is wrapped in a one-record list, parsed by the decoder it names and compared whole, so
// a right number in the wrong alternative, such as U32 for I32, fails as well.
TEST(Attrs, EveryValueShapeInBothDecodersAndByteOrders) {
  for (const Order o : {Order::little, Order::big})
    for (const Case& c : cases()) {
      SCOPED_TRACE(std::string(c.what) + (o == Order::big ? " (big-endian)" : " (little-endian)"));
      // The list is built anew for each order, since the count, code, sizes and data all change
      // with it.
      const Bytes list = kit::attr_list({{c.code, {{c.id, c.data(o)}}}}, o);
      object::Cursor cur(list, enc(o));
      // The two entry points start at different places: parse_text is handed the count and a
      // cursor already past it, while parse takes the whole list and reads the count itself. The
      // unchecked dereference relies on the kit having written those four bytes.
      auto parsed = c.text ? Attrs::parse_text(cur, *cur.u32(), audit::List::text) : Attrs::parse(enc(o), list, audit::List::general);
      ASSERT_TRUE(parsed) << parsed.error().text();
      // An assertion that ends the test, because the next lines index the first record.
      ASSERT_EQ(parsed->records.size(), 1u);
      EXPECT_EQ(parsed->records[0].first, c.code);
      EXPECT_EQ(parsed->records[0].second, c.want(o));
    }
}

// Round brackets or none give an inclusive delimiter and square brackets an exclusive one; digits
// after the bracket, with or without a plus sign, give the repetition. Brackets may hold a caret
// code or one character, counted as a character and not in bytes: the two bytes of \xC3\xA9 pass
// while "xy" is refused. Outside brackets "^c" passes but "x" does not.
TEST(Attrs, NestedDelimiters) {
  struct Row {
    std::string_view text;
    std::optional<Delimiter> want;
    // The defaults are what a delimiter with no number and no square brackets gives, so rows name
    // only what differs.
    std::uint32_t repetition = 1;
    bool inclusive = true;
  };
  // The repetition must fit 32 bits: 4294967295 is taken and 4294967296 refuses the whole text
  // instead of wrapping to 0. A stored 0 stays 0 and is not raised to 1. A plus sign without
  // digits, a minus sign or a trailing letter also refuses the text.
  for (const Row& r : std::initializer_list<Row>{{"(^t)", Delimiter::tabs},
                                                 {"[x]3", Delimiter::text, 3, false},
                                                 {"(^c)+2", Delimiter::dropcap, 2},
                                                 {"^c", Delimiter::dropcap},
                                                 {"(^L)0", Delimiter::repeat, 0},
                                                 {"(\xC3\xA9)", Delimiter::text},
                                                 {"(^S)4294967295", Delimiter::sentence, 4294967295u},
                                                 {"(^S)4294967296", std::nullopt},
                                                 {"(xy)", std::nullopt},
                                                 {"()", std::nullopt},
                                                 {"(^)", std::nullopt},
                                                 {"(^t)+", std::nullopt},
                                                 {"(^t)-1", std::nullopt},
                                                 {"(^t)1a", std::nullopt},
                                                 {"x", std::nullopt},
                                                 {"(x", std::nullopt},
                                                 {"", std::nullopt}}) {
    SCOPED_TRACE(std::string(r.text));
    auto d = nested_delimiter(r.text);
    ASSERT_EQ(d.has_value(), r.want.has_value());
    // A refused text has no delimiter to dereference, and the assertion above has already checked
    // that a refusal was wanted.
    if (!d) continue;
    EXPECT_EQ(d->delimiter, *r.want);
    EXPECT_EQ(d->repetition, r.repetition);
    EXPECT_EQ(d->inclusive, r.inclusive);
  }
}


// One list mixes records that are kept, skipped and dropped, then the recorder's three logs are
// checked in turn: codes parsed, codes looked up and codes reported as unknown. The order matters,
// since the lookups made here are exactly those the log is compared with.
TEST(Attrs, RecordsLookupsAndTheRecorder) {
  const Order o = Order::little;
  // Code 5 twice (the first wins), a body of one byte skipped, a record with no parts dropped, a
  // U32 joined with its companion, and one whose companion has 8 bytes.
  Bytes list = kit::attr_list({{5, {{1, u32s({1}, o)}}},
                               {5, {{1, u32s({2}, o)}}},
                               {6, {}},
                               {7, {{1, u32s({3}, o)}, {28260, u32s({4}, o)}}},
                               {8, {{1, u32s({3}, o)}, {28260, u32s({4, 5}, o)}}},
                               {9, {{1, f64s({1}, o)}}}},
                              o);
  // Splice in a record of size 1 after the first: code 99, size 1, one byte.
  Bytes odd = u32s({99}, o);
  // The size field is 16 bits and says 1, which is less than the two bytes a part count takes, so
  // the body cannot hold even an empty set of parts.
  kit::append16(odd, 1, o);
  odd.push_back(0);
  // 4 bytes of list count, 4 of code, 2 of size, 2 of part count, 6 of part header and 4 of data:
  // the second record starts at 22. A change to the first record's data must be carried into this
  // sum.
  const std::size_t first_end = 4 + 4 + 2 + 2 + 6 + 4;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(first_end), odd.begin(), odd.end());
  // Six records were written and one spliced in; without the new count the last record would stay
  // unread.
  kit::put32(list, 0, 7, o);
  audit::Recorder rec;
  auto a = Attrs::parse(enc(o), list, audit::List::general, &rec);
  ASSERT_TRUE(a) << a.error().text();
  // Seven records less codes 99 and 6 leave 5, 5, 7, 8 and 9. Both records of code 5 stay in the
  // list; only the lookup prefers the first.
  ASSERT_EQ(a->records.size(), 5u) << "the size-1 body and the part-less record leave no record";
  constexpr auto g = audit::List::general;
  using Counts = std::map<std::pair<audit::List, std::uint32_t>, std::uint64_t>;
  // Counts are per record, so the duplicate code 5 counts twice, and the two records that left
  // nothing are not counted.
  EXPECT_EQ(rec.log().parsed, (Counts{{{g, 5}, 2}, {{g, 7}, 1}, {{g, 8}, 1}, {{g, 9}, 1}}));
  ASSERT_NE(a->get(5), nullptr);
  EXPECT_EQ(*a->get(5), Value{v::U32{1}});
  // The part 28260 supplies the second half: 3 and 4 make a Pair. For code 8 that part is 8 bytes
  // long, so it is left aside and the U32 3 stands alone.
  EXPECT_EQ(*a->get(7), (Value{v::Pair{3, 4}}));
  EXPECT_EQ(*a->get(8), Value{v::U32{3}});
  EXPECT_EQ(a->get(6), nullptr);
  using Codes = std::set<std::pair<audit::List, std::uint32_t>>;
  // Code 6 was asked for and missed, and code 9 was never asked for, so neither is noted. Repeated
  // lookups of code 5 fall together in the set.
  EXPECT_EQ(rec.log().looked_up, (Codes{{g, 5}, {g, 7}, {g, 8}})) << "only hits are noted";
  // A Pair is noted by its second number, so Pair{3, 4} and the later U32{4} share one entry that
  // counts 2. The F64 of code 9 is noted as 0xFFFFFFFF, the same number as I32 -1, so that number
  // alone does not tell which value was seen.
  a->unknown_code(7, *a->get(7));
  a->unknown_code(9, *a->get(9));
  a->unknown_code(5, Value{v::I32{-1}});
  a->unknown_code(7, Value{v::U32{4}});
  using Noted = std::map<std::tuple<audit::List, std::uint32_t, std::uint64_t>, std::uint64_t>;
  EXPECT_EQ(rec.log().unknown_codes, (Noted{{{g, 5, 0xFFFFFFFF}, 1}, {{g, 7, 4}, 2}, {{g, 9, 0xFFFFFFFF}, 1}}));
  // Only the String alternative answers as_string; Text holds characters too but gives none.
  EXPECT_EQ(Value{v::String{"a"}}.as_string(), "a");
  EXPECT_EQ(Value{v::Text{"a"}}.as_string(), std::nullopt);

  // Equality: the recorder is not compared, a NaN never equals, the list kind is.
  auto b = Attrs::parse(enc(o), list, audit::List::general);
  // `a` was parsed with a recorder and `b` without, from the same bytes.
  EXPECT_EQ(*a, *b);
  auto c = Attrs::parse(enc(o), list, audit::List::style);
  EXPECT_NE(*a, *c);
  EXPECT_NE(Value{v::F64{std::nan("")}}, Value{v::F64{std::nan("")}});

  // A count of 0 alone is a valid list, and a lookup in it gives null.
  auto empty = Attrs::parse(enc(o), u32s({0}, o), audit::List::general, &rec);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->get(5), nullptr);

  // A short count form.
  auto s = Attrs::parse_short(enc(o), kit::attr_list({{5, {{1, u32s({1}, o)}}}}, o, true), audit::List::style);
  ASSERT_TRUE(s);
  EXPECT_EQ(*s->get(5), Value{v::U32{1}});
}

TEST(Attrs, ACountPastTheDataFailsAndReservesNothingBeyondIt) {
  const Order o = Order::big;
  // One record is present, so 2 is the smallest count that lies and 0xFFFFFFFF the largest the
  // field holds.
  for (const std::uint32_t count : {2u, 1000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    Bytes list = kit::attr_list({{5, {{1, u32s({1}, o)}}}}, o);
    kit::put32(list, 0, count, o);
    test_tools::arm_alloc_counts(true);
    const auto before = test_tools::alloc_counts();
    auto a = Attrs::parse(enc(o), list, audit::List::general);
    // Taken before the assertions, whose own allocations would otherwise be counted.
    const auto used = test_tools::alloc_counts() - before;
    test_tools::arm_alloc_counts(false);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().kind, Error::Kind::corrupt);
    // One record fits the data; the error's text is the rest.
    EXPECT_LE(used.bytes, 2 * sizeof(std::pair<std::uint32_t, Value>) + 256);
  }
  // A part running past its body, and a body past the list, fail the list.
  Bytes list = kit::attr_list({{5, {{1, u32s({1}, o)}}}}, o);
  list[10] = 0;  // the body's part count (u16, big-endian at 10): 3 parts where one is written
  list[11] = 3;
  // The one part fills its body, so the second of the three claimed parts has no bytes left to
  // read.
  EXPECT_FALSE(Attrs::parse(enc(o), list, audit::List::general));
  Bytes cut = kit::attr_list({{5, {{1, u32s({1}, o)}}}}, o);
  cut.pop_back();
  EXPECT_FALSE(Attrs::parse(enc(o), cut, audit::List::general));
}

}  // namespace
}  // namespace vt::indd
