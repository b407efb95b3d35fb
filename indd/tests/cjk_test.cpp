// Composite fonts and their entries, kinsoku and mojikumi tables through the dispatcher and the
// document assembly; the custom characters of an entry, capped at one of each code point.
#include <gtest/gtest.h>

#include <limits>
#include <new>

#include "base/tests/alloc_counts.h"
#include "indd/document.h"
#include "indd/tests/kit/fonts.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::cjk::AkiEntry;
using model::cjk::CompositeFontEntry;
using model::reader::Reader;
using tests::ob;

// In this test k_entry and k_font each serve twice, as an object's class and as the code of its
// data chunk. The other three are chunk codes only, placed under classes written out in the
// objects, such as 0x4204.
constexpr std::uint32_t k_entry = 0xCB03;
constexpr std::uint32_t k_font = 0xCB02;
constexpr std::uint32_t k_name = 0x100B;
constexpr std::uint32_t k_kinsoku = 0x4214;
constexpr std::uint32_t k_mojikumi = 0x420A;

using Read = tests::Dispatched;
using tests::dispatch;

// Only the ranges vary between tests. The four measures all differ, so two of them read in the
// wrong order would show up in the comparison.
Bytes entry(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, Order o) {
  return kit::composite_entry(u"Kana", 0x30, u"W3", {100, 90, 110, -2.5}, 1, ranges, {1, 0, 1, 0}, o);
}

// Four fonts take the ways an entry list can be reached: directly after the name, behind bytes of
// no known form, behind leading zeros, and not at all. A font whose list is not found is still
// kept with its name.
TEST(Cjk, CompositeFontsJoinTheirEntriesInListOrder) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    // After the name, seven bytes that are no regular form, then a count and two uids to the end.
    Bytes searched = kit::kit_name(u"Searched", false, o);
    // The filler fits no regular form, so the list has to be found by its own consistency: a count
    // of 2 followed by exactly two uids that end the record.
    searched.insert(searched.end(), 7, 0xFF);
    kit::append16(searched, 2, o);
    kit::append32(searched, 0x21, o);
    kit::append32(searched, 0x20, o);
    const Bytes zeros = tests::cat({Bytes(4, 0), kit::composite_font(u"Zeros", {0x20}, o)});
    // Three bytes after the name hold no count with uids, so this font is expected with no entries
    // and no error.
    Bytes none = kit::kit_name(u"None", false, o);
    none.insert(none.end(), 3, 0xFF);
    kit::Description d;
    d.order = o;
    // The lists name 0x21 before 0x20, against the order of the uids, so entries sorted by uid
    // would fail. 0x99 belongs to no object.
    d.objects = {ob(0x20, k_entry, {{k_entry, entry({{0x3041, 0x3096}, {0x2000B, 0x2000B}}, o)}}),
                 ob(0x21, k_entry, {{k_entry, entry({}, o)}}),
                 ob(0x10, k_font, {{k_font, kit::composite_font(u"Mine", {0x21, 0x99, 0x20}, o)}}),
                 ob(0x11, k_font, {{k_font, searched}}),
                 ob(0x12, k_font, {{k_font, zeros}}),
                 ob(0x13, k_font, {{k_font, none}})};
    auto f = tests::open(d);
    Reader r(*f->db);
    auto doc = r.document(d.major, d.minor);
    ASSERT_TRUE(doc) << doc.error().text();
    ASSERT_EQ(doc->composite_fonts.size(), 4u);
    const auto& mine = doc->composite_fonts[0];
    EXPECT_EQ(mine.uid, 0x10u);
    EXPECT_EQ(mine.name, (object::Name{"Mine", false}));
    // The uid without an entry is passed over.
    ASSERT_EQ(mine.entries.size(), 2u);
    EXPECT_EQ(mine.entries[0].uid, 0x21u);
    const CompositeFontEntry& e = mine.entries[1];
    EXPECT_EQ(e.uid, 0x20u);
    EXPECT_EQ(e.name, (object::Name{"Kana", false}));
    EXPECT_EQ(e.font, 0x30u);
    EXPECT_EQ(e.font_style, (object::Name{"W3", false}));
    // The numbers have exact binary forms, so they can be compared without a tolerance.
    EXPECT_EQ((std::array{e.relative_size, e.horizontal_scale, e.vertical_scale, e.baseline_shift}),
              (std::array{100.0, 90.0, 110.0, -2.5}));
    EXPECT_EQ(e.locked, 1);
    // A surrogate pair reads as one code point.
    EXPECT_EQ(e.ranges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x3041, 0x3096}, {0x2000B, 0x2000B}}));
    EXPECT_EQ(e.scale_flags, (std::array<std::uint16_t, 4>{1, 0, 1, 0}));

    const auto uids = [](const model::document::CompositeFont& c) {
      std::vector<std::uint32_t> out;
      for (const auto& x : c.entries) out.push_back(x.uid);
      return out;
    };
    EXPECT_EQ(doc->composite_fonts[1].name.text, "Searched");
    // The order of the found list is kept, just as for a font in the regular form.
    EXPECT_EQ(uids(doc->composite_fonts[1]), (std::vector<std::uint32_t>{0x21, 0x20}));
    EXPECT_EQ(doc->composite_fonts[2].name.text, "Zeros");
    EXPECT_EQ(uids(doc->composite_fonts[2]), (std::vector<std::uint32_t>{0x20}));
    EXPECT_EQ(doc->composite_fonts[3].name.text, "None");
    EXPECT_TRUE(doc->composite_fonts[3].entries.empty());
  }
}

TEST(Cjk, CustomCharactersSkipSurrogatesAndValuesPastUnicode) {
  struct Case {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::string text;
  };
  // The range 0xD7FF to 0xE000 spans all surrogates and yields only its two ends. 0x10FFFF to
  // 0x110001 yields its first value, and a range that starts past Unicode or runs backwards yields
  // nothing. The pairs around 0x7F, 0x7FF and 0xFFFF cross from one UTF-8 length to the next.
  const Case cases[] = {
      {{{0x3041, 0x3041}}, "\u3041"},
      {{{0xD7FF, 0xE000}}, "\uD7FF\uE000"},
      {{{0x41, 0x43}, {0x10FFFF, 0x110001}, {0x110000, 0x110005}}, "ABC\U0010FFFF"},
      {{{0x43, 0x41}, {0x7F, 0x80}, {0x7FF, 0x800}, {0xFFFF, 0x10000}}, "\x7f\u0080\u07ff\u0800\uffff\U00010000"},
      // Overlaps within the cap keep the stored order and repeat.
      {{{0x42, 0x43}, {0x41, 0x42}}, "BCAB"},
  };
  for (const Case& c : cases) {
    CompositeFontEntry e;
    e.uid = 7;
    e.ranges = c.ranges;
    const auto got = e.characters();
    EXPECT_EQ(got.text, c.text);
    // Values skipped because they are no characters do not count as a cut.
    EXPECT_FALSE(got.warning);
  }
}

// The cap decides between two results: up to it the ranges are written out as stored, repeats
// included; above it they are merged to one of each code point, cut to the cap if still too long,
// and a warning is given.
TEST(Cjk, CustomCharactersPastTheCapAreMergedAndWarned) {
  CompositeFontEntry e;
  e.uid = 7;
  // 5 characters, 2 around the surrogates and 5 again make twelve, of which seven are distinct.
  e.ranges = {{0x41, 0x45}, {0xD7FF, 0xE000}, {0x41, 0x45}};
  // Twelve characters with repeats: at the cap the stored order holds, one below it they are merged.
  EXPECT_EQ(e.characters(12).text, "ABCDE\uD7FF\uE000ABCDE");
  EXPECT_FALSE(e.characters(12).warning);
  // The seven merged characters fit under 11, yet the warning is given, because the repeats were
  // lost.
  const auto cut = e.characters(11);
  EXPECT_EQ(cut.text, "ABCDE\uD7FF\uE000");
  EXPECT_EQ(cut.warning, "the characters of composite font entry 7 were cut");
  // Merging alone is not enough for a cap of 3, so only the first three of the seven remain.
  EXPECT_EQ(e.characters(3).text, "ABC");

  // All of Unicode once is within the default cap; twice is not.
  e.ranges = {{0, 0x10FFFF}};
  const auto once = e.characters();
  EXPECT_FALSE(once.warning);
  // 128 code points of one byte, 1,920 of two, 61,440 of three with surrogates left out, and
  // 1,048,576 of four: 128 + 3,840 + 184,320 + 4,194,304 bytes.
  EXPECT_EQ(once.text.size(), 4'382'592u);
  e.ranges.push_back({0, 0x10FFFF});
  const auto twice = e.characters();
  EXPECT_TRUE(twice.warning);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of over 4 MB.
  EXPECT_TRUE(twice.text == once.text);
}

// A record of moderate size asks for an expansion of about 287 GB, 65,535 times 4,382,592 bytes.
// The test checks both the result and the memory used to reach it.
TEST(Cjk, RangeBombExpandsInBoundedMemory) {
  // 65,535 ranges each spanning all of Unicode, in one entry read from a file.
  const Order o = Order::little;
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> full(65535, {0, 0x10FFFF});
  const Bytes record = entry(full, o);
  ASSERT_GT(record.size(), 400'000u);
  const Read got = dispatch({ob(0x20, k_entry, {{k_entry, record}})}, o);
  ASSERT_TRUE(got.co.composite_font_entries.contains(0x20));
  // A reference into `got`, which therefore has to live to the end of the test.
  const CompositeFontEntry& e = got.co.composite_font_entries.at(0x20);
  ASSERT_EQ(e.ranges.size(), 65535u);

  // Each code point once, surrogates skipped: 1,112,064 characters, 4,382,592 bytes of UTF-8.
  constexpr std::size_t k_bound = std::size_t{6} << 20;
  // Counting covers the call alone: it is armed after the record is built and read, and the
  // difference is taken before any expectation allocates.
  test_tools::arm_alloc_counts(true);
  const auto before = test_tools::alloc_counts();
  const auto text = e.characters();
  const auto used = test_tools::alloc_counts() - before;
  test_tools::arm_alloc_counts(false);
  EXPECT_EQ(text.text.size(), 4'382'592u);
  EXPECT_EQ(text.warning, "the characters of composite font entry 32 were cut");
  // The bound is 6,291,456 bytes and the text takes 4,382,592 of them, which leaves under 2 MB for
  // everything else the call allocates.
  EXPECT_LE(used.bytes, k_bound);

  // Without the cap the same entry asks for far more than the bound at once.
  test_tools::AllocWatch watch(k_bound);
  EXPECT_THROW((void)e.characters(std::numeric_limits<std::size_t>::max()), std::bad_alloc);
  // Shows that the exception came with a single request above the bound, not from many small ones
  // adding up.
  EXPECT_GT(watch.largest(), k_bound);
}

// Five objects give tables, five are left out with a warning and one gives neither. A bad table
// costs only its own object; those before and after it are still read.
TEST(Cjk, KinsokuAndMojikumiTables) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    const auto name = [&](std::u16string_view n) { return kit::Chunk{k_name, kit::kit_name(n, false, o)}; };
    // The kit's field order is not the reader's: {1, 2, 0, 50, 100, 3, 1, 0} comes back as {0, 50,
    // 100, 1, 2, 3, true, false}, with the three amounts moved to the front.
    const std::vector<kit::KitAki> aki{{1, 2, 0, 50, 100, 3, 1, 0}, {4, 5, -25, 0, 25, 0, 0, 1}};
    const Bytes settings = kit::mojikumi_settings(aki, 7, o);
    // 22 fixed bytes and 34 for each of two entries; the wrapped case below depends on these
    // sizes.
    ASSERT_EQ(settings.size(), 90u);
    Bytes longer = settings;
    longer.push_back(0);
    Bytes bad_flag = kit::mojikumi_settings({{1, 2, 0, 0, 0, 0, 2, 0}}, 7, o);
    // A count that 32-bit arithmetic would wrap to this length's.
    Bytes wrapped = kit::mojikumi_settings({{}}, 7, o);
    // With one entry the settings take 56 bytes. 34 times 0x80000001 is 34 modulo 2^32, so a
    // 32-bit sum would also reach 56 and accept the count; the size has to be computed in a wider
    // type.
    kit::put32(wrapped, 8, 0x80000001U, o);
    Bytes short_lists = kit::kinsoku_lists({u"ab", u"", u"", u"", u""}, o);
    // Leaves 3 of the 4 bytes that the two units of "ab" need.
    short_lists.pop_back();
    const Read got = dispatch(
        {ob(0x10, 0x4204, {name(u"Hard"), {k_kinsoku, kit::kinsoku_lists({u"\u3001\u3002", u"\uff08", u"", u"\u3001", {0xD800, u'x'}}, o)}}),
         ob(0x11, 0x4204, {name(u"Bare")}),
         ob(0x12, 0x4203, {name(u"Aki"), {k_mojikumi, settings}}),
         ob(0x13, 0x4206, {name(u"Plain")}),
         ob(0x14, 0x42B5, {name(u"Other")}),
         ob(0x15, 0x4203, {name(u"Long"), {k_mojikumi, longer}}),
         ob(0x16, 0x4203, {name(u"Flag"), {k_mojikumi, bad_flag}}),
         ob(0x17, 0x4203, {name(u"Wrapped"), {k_mojikumi, wrapped}}),
         ob(0x18, 0x4203, {name(u"Missing")}),
         ob(0x19, 0x4204, {name(u"Short"), {k_kinsoku, short_lists}}),
         ob(0x1A, 0x4204)},  // no name: nothing
        o);
    // The objects 0x10 to 0x14, in that order, which the indexes below rely on.
    ASSERT_EQ(got.co.cjk_tables.size(), 5u);
    const auto& hard = got.co.cjk_tables[0];
    EXPECT_EQ(hard.uid, 0x10u);
    EXPECT_EQ(hard.name, (object::Name{"Hard", false}));
    EXPECT_FALSE(hard.is_mojikumi);
    ASSERT_TRUE(hard.kinsoku);
    // The lone 0xD800 in the last list becomes U+FFFD and the x after it survives.
    EXPECT_EQ(*hard.kinsoku, (model::cjk::KinsokuLists{"\u3001\u3002", "\uff08", "", "\u3001", "\uFFFDx"}));
    // Class 0x4204 without lists is kept as a bare name, unlike class 0x4203, where missing
    // settings leave the object out.
    EXPECT_FALSE(got.co.cjk_tables[1].kinsoku);
    EXPECT_FALSE(got.co.cjk_tables[1].is_mojikumi);
    const auto& moji = got.co.cjk_tables[2];
    EXPECT_TRUE(moji.is_mojikumi);
    ASSERT_TRUE(moji.mojikumi);
    EXPECT_EQ(moji.mojikumi->based_on, 7);
    EXPECT_EQ(moji.mojikumi->entries,
              (std::vector<AkiEntry>{{0, 50, 100, 1, 2, 3, true, false}, {-25, 0, 25, 4, 5, 0, false, true}}));
    // Class 0x4206 counts as mojikumi by its class alone and needs no settings, while 0x42B5 does
    // not count as mojikumi.
    EXPECT_TRUE(got.co.cjk_tables[3].is_mojikumi);
    EXPECT_FALSE(got.co.cjk_tables[3].mojikumi);
    EXPECT_FALSE(got.co.cjk_tables[4].is_mojikumi);
    // Uids are printed in decimal, so 21 to 25 are the objects 0x15 to 0x19. The object without a
    // name adds no warning.
    EXPECT_EQ(got.warnings,
              (std::vector<std::string>{
                  "object 21 (class 0x4203) left out: corrupt database: mojikumi settings of 91 bytes for 2 entries",
                  "object 22 (class 0x4203) left out: corrupt database: mojikumi flag 2 is not 0 or 1",
                  "object 23 (class 0x4203) left out: corrupt database: mojikumi settings of 56 bytes for 2147483649 entries",
                  "object 24 (class 0x4203) left out: corrupt database: mojikumi table without settings",
                  "object 25 (class 0x4204) left out: corrupt database: kinsoku lists of 2 units in 3 bytes",
              }));
  }
}

}  // namespace
}  // namespace vt::indd
