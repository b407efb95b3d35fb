// Languages with their quote pairs through the dispatcher, and the numbering lists and bullets of
// the preference object.
#include <gtest/gtest.h>

#include "indd/document.h"
#include "indd/tests/kit/fonts.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using model::settings::Bullet;
using model::settings::Language;
using model::settings::NumberingList;
using tests::ob;

// k_language and k_prefs are class ids, while k_record and k_quotes are ids of chunks inside a
// language object.
constexpr std::uint32_t k_language = 0x2D07;
constexpr std::uint32_t k_record = 0x2D0F;
constexpr std::uint32_t k_quotes = 0x2D26;
constexpr std::uint32_t k_prefs = 0x2202;

// Feeds complete, partial and damaged language objects to class_objects() in one file, so the test
// also shows that a bad object does not keep the others from being read.
TEST(Languages, NamesRecordsAndQuotePairs) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    const Bytes full = kit::language_record(u"English: USA", u"English", u"USA", 0x10, {3, u"Proximity"}, {4, u"Duden"}, o);
    const Bytes quotes = kit::quote_record({0x2018, 0x2019, 0x201C, 0x201D}, o);
    // Objects 0x10 to 0x12 carry the full record with good, absent and unusable quotes. 0x13 has
    // just a name. 0x14 holds a single zero byte and 0x16 no chunk at all, and both are passed
    // over without a warning. 0x15 is the one that is warned about.
    auto f = tests::doc({ob(0x10, k_language, {{k_record, full}, {k_quotes, quotes}}),
                         ob(0x11, k_language, {{k_record, full}}),
                         ob(0x12, k_language, {{k_record, full}, {k_quotes, kit::quote_record({0x2018, 0xD83D, 0x201C, 0x201D}, o)}}),
                         ob(0x13, k_language, {{k_record, kit::flagged(u"Neutral", 0, o)}}),
                         ob(0x14, k_language, {{k_record, Bytes{0}}}),
                         ob(0x15, k_language, {{k_record, Bytes{0, 9, 9}}}),
                         ob(0x16, k_language)},
                        o);
    Reader r(*f->db);
    auto co = r.class_objects();
    ASSERT_TRUE(co) << co.error().text();
    // The id is 0x10 because the record says so, not because of the uid: the copies below change
    // their uid to 0x11 and 0x12 and keep this id.
    const Language english{.uid = 0x10,
                           .name = "English: USA",
                           .primary_name = "English",
                           .sublanguage_name = "USA",
                           .id = 0x10,
                           .spelling_vendor = {3, "Proximity"},
                           .hyphenation_vendor = {4, "Duden"},
                           .single_quotes = "\u2018\u2019",
                           .double_quotes = "\u201c\u201d"};
    // Stops the test on a wrong count, since the elements are indexed below. 0x13 is not among the
    // three although it has an entry in language_names.
    ASSERT_EQ(co->languages.size(), 3u);
    EXPECT_EQ(co->languages[0], english);
    Language bare = english;
    bare.single_quotes.reset();
    bare.double_quotes.reset();
    bare.uid = 0x11;
    EXPECT_EQ(co->languages[1], bare);
    // A surrogate among the quotes leaves both pairs out, silently.
    bare.uid = 0x12;
    EXPECT_EQ(co->languages[2], bare);
    // A record holding only the name still names the language.
    EXPECT_EQ(co->language_names, (std::map<std::uint32_t, std::string>{
                                      {0x10, "English: USA"}, {0x11, "English: USA"}, {0x12, "English: USA"}, {0x13, "Neutral"}}));
    ASSERT_EQ(r.warnings().size(), 1u);
    // Object 21 is 0x15; the message prints the uid in decimal and the class in hex.
    EXPECT_TRUE(r.warnings()[0].starts_with("object 21 (class 0x2d07) left out: ")) << r.warnings()[0];
  }
}

// Reads the lists named by the uid chunk of the preference object and checks their order, the uids
// that are skipped, and how a damaged uid chunk is reported by the whole document.
TEST(Languages, NumberingListsInUidListOrder) {
  const Order o = Order::big;
  // Builds a list object from a name and three flag bytes, from which the reader makes two
  // booleans: {1, 7, 1} is expected as true, true and {0, 1, 1} as false, true. A built-in name
  // comes back with "$ID/" in front.
  const auto list = [&](std::uint32_t uid, std::u16string_view name, bool builtin, std::array<std::uint8_t, 3> flags) {
    return ob(uid, 0x1A483, {{0x1A49A, kit::numbering_list(name, builtin, flags, o)}});
  };
  struct Case {
    std::vector<std::uint32_t> uids;
    std::vector<NumberingList> lists;
  };
  // The uids are deliberately out of numeric order, so sorting by uid or walking the objects in
  // file order would give a different result: 0x22 must come before 0x20.
  const std::vector<Case> cases{
      {{0x22, 0x20, 0x30, 0x23, 0x21, 0x24},
       {{0x22, "Steps", false, false}, {0x20, "$ID/Default", true, true}, {0x21, "Two", false, true}}},
      // A count of 0 still holds the first uid.
      {{0x21}, {{0x21, "Two", false, true}}},
  };
  for (const Case& c : cases) {
    // Object 0x30 has a well-formed list chunk but another class, so it shows that the class
    // decides and not the chunk. 0x23 has a name with no flags after it, and 0x24 has no chunk.
    auto f = tests::doc({ob(0x10, k_prefs, {{0x1A49B, kit::numbering_list_uids(c.uids, o)}}),
                         list(0x20, u"Default", true, {1, 7, 1}), list(0x21, u"Two", false, {0, 1, 1}),
                         list(0x22, u"Steps", false, {0, 0, 0}), ob(0x23, 0x1A483, {{0x1A49A, kit::kit_name(u"Broken", false, o)}}),
                         ob(0x24, 0x1A483), ob(0x30, 0x205, {{0x1A49A, kit::numbering_list(u"Style", false, {1, 1, 1}, o)}})},
                        o);
    Reader r(*f->db);
    auto got = r.numbering_lists();
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(*got, c.lists);
    // Only the list whose flags are cut short is warned; the style's and the bare object's uids pass.
    if (c.uids.size() > 1) {
      // The second case names just 0x21, so it never touches the broken list. The 35 in the
      // message is 0x23 in decimal.
      ASSERT_EQ(r.warnings().size(), 1u);
      EXPECT_TRUE(r.warnings()[0].starts_with("numbering list 35 left out: ")) << r.warnings()[0];
    }
  }
  // No preference object, or none of its list: no lists.
  for (const auto& objects : {std::vector<kit::DocObject>{}, std::vector<kit::DocObject>{ob(0x10, k_prefs)}}) {
    auto f = tests::doc(objects, o);
    Reader r(*f->db);
    EXPECT_EQ(r.numbering_lists().value(), std::vector<NumberingList>{});
  }
  // A uid list cut short fails the step, which the assembly warns about.
  kit::Description d;
  d.order = o;
  Bytes cut = kit::numbering_list_uids({1, 2, 3}, o);
  // Takes one byte off the last uid, so the stored count promises more than the chunk holds.
  cut.resize(cut.size() - 1);
  d.objects = {ob(0x10, k_prefs, {{0x1A49B, cut}})};
  auto f = tests::open(d);
  Reader r(*f->db);
  // Goes through document() rather than numbering_lists(), because the point is that the failure
  // of this step leaves the document readable, with an empty list and a warning.
  auto doc = r.document(d.major, d.minor);
  ASSERT_TRUE(doc) << doc.error().text();
  EXPECT_TRUE(doc->numbering_lists.empty());
  EXPECT_TRUE(std::ranges::any_of(doc->warnings, [](const std::string& w) { return w.starts_with("numbering lists left out: "); }));
}

TEST(Languages, Bullets) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    // The last number of each row is the trailer after the style name. Both 0 and 1 are accepted,
    // and the expected bullets do not show which it was.
    const std::vector<kit::KitBullet> list{{0, 0x2022, 0, u"", 0}, {1, 0x25A0, 0x30, u"Bold", 1}, {2, 77, 0x31, u"Regular", 0}};
    // Opens a new file for each chunk and hands back the result, error included. The warnings are
    // checked for failing chunks too: bullets() reports through its return value and adds no
    // warning of its own.
    const auto read = [&](const Bytes& chunk) {
      auto f = tests::doc({ob(0x10, k_prefs, {{0x1A488, chunk}})}, o);
      Reader r(*f->db);
      auto got = r.bullets();
      EXPECT_TRUE(r.warnings().empty());
      return got;
    };
    EXPECT_EQ(read(kit::bullets(list, o)).value(),
              (std::vector<Bullet>{{0, 0x2022, 0, {"", false}}, {1, 0x25A0, 0x30, {"Bold", false}}, {2, 77, 0x31, {"Regular", false}}}));
    // With a last argument of 2 the same bullets read as an empty list, which is a success and not
    // an error.
    EXPECT_EQ(read(kit::bullets(list, o, 2)).value(), std::vector<Bullet>{});
    // A trailer of 7 after the first bullet's style: 6 bytes of header, 12 of numbers, the name.
    const Bytes bad = kit::bullets({{0, 0x2022, 0, u"", 7}, list[1]}, o);
    const std::size_t at = 6 + 12 + kit::kit_name(u"", false, o).size();
    // Checks that the computed offset really hits the trailer, so a change in the kit's layout
    // shows up here and not as a puzzling mismatch in the error text.
    ASSERT_EQ(bad[at], 7);
    auto failed = read(bad);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), fmt::format("corrupt database: bullet font style followed by 7 at {}", at));
    Bytes cut = kit::bullets(list, o);
    // One missing byte at the end must fail the whole read; the complete bullets before it are not
    // returned.
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(read(cut));
  }
}

}  // namespace
}  // namespace vt::indd
