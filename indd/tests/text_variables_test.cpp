// Text variables through the dispatcher: the record's texts and type, the settings read apart, the
// empty pattern of each type and the matched style; and the instances' names. Cross-reference
// formats with their building blocks.
#include <gtest/gtest.h>

#include "indd/document.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/model_kit.h"

namespace vt::indd {
namespace {

using kit::Bytes;
using kit::Order;
using model::reader::Reader;
using model::variable::Instance;
using model::variable::TextVariable;
using tests::ob;

/// Chunk 0x28BD: the name, the format, the type, then the settings (three words and two texts) and
/// any bytes more.
Bytes record(std::u16string_view name, std::u16string_view format, std::uint32_t type, std::array<std::uint32_t, 3> words,
             std::u16string_view before, std::u16string_view after, Order o, const Bytes& more = {}) {
  // With both texts empty the settings take 20 bytes: three words of 4 bytes and two counts of 4
  // bytes. Each UTF-16 unit in a text adds 2 more, so the case with "(" and ")" comes to 24.
  Bytes b = kit::counted_units(name, o);
  const auto add = [&](const Bytes& p) { b.insert(b.end(), p.begin(), p.end()); };
  add(kit::counted_units(format, o));
  kit::append32(b, type, o);
  for (const std::uint32_t w : words) kit::append32(b, w, o);
  add(kit::counted_units(before, o));
  add(kit::counted_units(after, o));
  // These bytes go after the last text, where a well-formed record ends, so a single one is enough
  // to test how strictly the end is checked.
  add(more);
  return b;
}

TEST(TextVariables, RecordsSettingsAndTheEmptyPatternOfEachType) {
  // The same cases run in both byte orders, and the expected values do not change with the order.
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    struct Case {
      std::u16string format;
      std::uint32_t type;
      std::array<std::uint32_t, 3> words;
      std::u16string before, after;
      Bytes more;
      // True while both the format and the settings match the empty pattern of the type, so a
      // change to either clears it: format "x" does so for type 0xCAA3, and a second word of 1
      // does so for 0xCAC0. For 0xCAAA the second word holds the style and does not count: 812 and
      // 0 both leave the flag set.
      bool defaults;
      // Taken from the second word for type 0xCAAA, where 812 gives 812 and 0 gives no style. It
      // does not follow `defaults`: a first word of 1 clears that flag and the style stays. The 1
      // in the second word of the 0xCAC0 case is not a style.
      std::optional<std::uint32_t> style;
      bool settings;
    };
    const std::vector<Case> cases{
        {u"", 0xCAA3, {0, 0, 0}, u"", u"", {}, true, std::nullopt, true},
        {u"x", 0xCAA3, {0, 0, 0}, u"", u"", {}, false, std::nullopt, true},
        {u"MMM", 0xCAAC, {0xCAB3, 0, 0}, u"", u"", {}, true, std::nullopt, true},
        {u"MMM", 0xCAA1, {0, 0, 0}, u"", u"", {}, true, std::nullopt, true},
        {u"MMM", 0xCAAB, {7, 0, 0}, u"", u"", {}, false, std::nullopt, true},
        {u"", 0xCAC0, {0x8C64, 0, 0}, u"", u"", {}, true, std::nullopt, true},
        {u"", 0xCAC0, {0x8C64, 1, 0}, u"", u"", {}, false, std::nullopt, true},
        {u"", 0xCAAA, {0, 812, 0}, u"", u"", {}, true, 812u, true},
        {u"", 0xCAAA, {1, 812, 0}, u"", u"", {}, false, 812u, true},
        {u"", 0xCAAA, {0, 0, 0}, u"", u"", {}, true, std::nullopt, true},
        // Longer than 20 bytes: no pattern, no style.
        {u"", 0xCAAA, {0, 812, 0}, u"(", u")", {}, false, std::nullopt, true},
        // One byte more: the settings are unreadable, the variable stays.
        {u"", 0xCAA3, {0, 0, 0}, u"", u"", {0}, false, std::nullopt, false},
    };
    std::vector<kit::DocObject> objects;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      // The uid carries the case's index, so the checks below can pair each result with its case
      // by position.
      objects.push_back(ob(0x100 + std::uint32_t(i), 0xCAB4,
                           {{0x28BD, record(u"Var \u00e9", c.format, c.type, c.words, c.before, c.after, o, c.more)}}));
    }
    objects.push_back(ob(0x200, 0xCAB4));                              // no record: nothing
    objects.push_back(ob(0x201, 0xCAB4, {{0x28BD, Bytes{9, 0, 0}}}));  // a broken name
    auto f = tests::doc(objects, o);
    Reader r(*f->db);
    auto co = r.class_objects();
    ASSERT_TRUE(co) << co.error().text();
    // Neither extra object may add a variable. They differ in the warnings: an object without the
    // record is passed over in silence, and one with a broken record is reported.
    ASSERT_EQ(co->text_variables.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(i);
      const TextVariable& v = co->text_variables[i];
      const Case& c = cases[i];
      EXPECT_EQ(v.uid, 0x100 + i);
      // The record holds UTF-16 and the model UTF-8, so the accented letter also checks the
      // conversion.
      EXPECT_EQ(v.name, "Var \u00e9");
      EXPECT_EQ(v.class_id, c.type);
      EXPECT_EQ(v.defaults, c.defaults);
      EXPECT_EQ(v.style, c.style);
      // This has to stop the test on a mismatch, because the next check dereferences the settings.
      ASSERT_EQ(v.settings.has_value(), c.settings);
      if (c.settings) {
        // The words are kept as read, even where nothing is derived from them: the case with texts
        // has no style, yet 812 is still among its options.
        EXPECT_EQ(v.settings->options, c.words);
      }
    }
    EXPECT_EQ(co->text_variables[10].settings->text_before, "(");
    EXPECT_EQ(co->text_variables[10].settings->text_after, ")");
    EXPECT_EQ(co->text_variables[2].format, "MMM");
    ASSERT_EQ(r.warnings().size(), 1u);
    // 513 is 0x201, the object whose three bytes are too few for the count of its name.
    EXPECT_TRUE(r.warnings()[0].starts_with("object 513 (class 0xcab4) left out: ")) << r.warnings()[0];
  }
}

TEST(TextVariables, TypeNamesAndInstances) {
  TextVariable v;
  for (const auto& [cls, name] : {std::pair{0xCAA1u, "OutputDateType"}, std::pair{0xCAAAu, "MatchParagraphStyleType"},
                                  std::pair{0xCAC0u, "LiveCaptionType"}, std::pair{0xCAB6u, "XrefChapterNumberType"}}) {
    v.class_id = cls;
    EXPECT_EQ(v.type_name(), name);
  }
  // This value lies between 0xCAA1 and 0xCAA3, which both occur as types above, so names must be
  // looked up by exact value and not by range.
  v.class_id = 0xCAA2;
  EXPECT_EQ(v.type_name(), std::nullopt);

  const Order o = Order::little;
  // The four objects hold a readable name, no name chunk, a chunk of one byte, and a chunk whose
  // text cannot be read.
  auto f = tests::doc({ob(0x10, 0xCA64, {{0x100B, kit::flagged(u"Chapter", 0, o)}}), ob(0x11, 0xCA64),
                       ob(0x12, 0xCA64, {{0x100B, Bytes{0}}}), ob(0x13, 0xCA64, {{0x100B, Bytes{0, 2, 0, 9, 0}}})},
                      o);
  Reader r(*f->db);
  // Both dereferences are unchecked, so this may be called only with uids that are in the document
  // built above. What it returns is the result of reading the instance, which may be a failure.
  const auto instance = [&](std::uint32_t uid) { return Instance::read(**r.object(uid)); };
  ASSERT_TRUE(instance(0x10));
  EXPECT_EQ(instance(0x10)->name, "Chapter");
  EXPECT_EQ(instance(0x10)->uid, 0x10u);
  // A missing chunk is not an error. The instance is read with an empty name, and so is the next
  // one, whose chunk is a single zero byte.
  EXPECT_EQ(instance(0x11)->name, "");
  EXPECT_EQ(instance(0x12)->name, "");
  EXPECT_FALSE(instance(0x13)) << "a name that cannot be read fails";
}

struct Block {
  std::uint32_t kind;
  // Written as raw bytes, so they are the same in both byte orders. The test uses ten of them:
  // with all of them zero the last field of the block read is true, and with a 1 in the fourth
  // byte it is false.
  Bytes flags;
  std::u16string text;
  // Stored as the flag in front of the text, not among the ten bytes, and read back next to the
  // text.
  bool builtin = false;
};

/// Chunk 0x13593: a lead byte, the name, the style, two spare bytes, the count and the blocks.
Bytes format_record(std::u16string_view name, std::uint32_t style, const std::vector<Block>& blocks, Order o,
                    std::optional<std::uint32_t> count = {}) {
  Bytes b{0x5A};
  const auto add = [&](const Bytes& p) { b.insert(b.end(), p.begin(), p.end()); };
  add(kit::string(name, o, 2));
  kit::append32(b, style, o);
  b.insert(b.end(), {0, 0});
  // A given count replaces the real number of blocks, which lets a test claim blocks that the
  // record does not hold.
  kit::append32(b, count.value_or(static_cast<std::uint32_t>(blocks.size())), o);
  for (const Block& k : blocks) {
    kit::append32(b, k.kind, o);
    add(k.flags);
    add(kit::flagged(k.text, k.builtin ? 1 : 0, o));
  }
  return b;
}

TEST(XrefFormats, BlocksTheirKindsAndBrokenRecords) {
  for (const Order o : {Order::little, Order::big}) {
    SCOPED_TRACE(o == Order::big ? "big" : "little");
    const std::vector<Block> blocks{{0, Bytes(10, 0), u"See "},
                                    {3, Bytes{0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, u"", true},
                                    {2, Bytes(10, 0), u"odd"}};
    Bytes cut = format_record(u"Page", 0x50, blocks, o);
    cut.resize(cut.size() - 2);  // inside the third block's text
    const Bytes empty = format_record(u"Empty", 0, {}, o);
    // A count one past what the bytes can hold fails before anything is read; at the bound the
    // blocks are read and run out.
    Bytes many = format_record(u"Many", 0, {}, o, 2);
    // Two blocks at 19 bytes each need 38 bytes. Here 37 follow the count, so the count alone is
    // enough to refuse the record.
    many.resize(many.size() + 2 * 19 - 1, 0);
    Bytes at_bound = format_record(u"Bound", 0, {}, o, 2);
    at_bound.resize(at_bound.size() + 2 * 19, 0);
    auto f = tests::doc({ob(0x10, 0x1355E, {{0x13593, format_record(u"Page é", 0x50, blocks, o)}}),
                         ob(0x11, 0x1355E, {{0x13593, cut}}), ob(0x12, 0x1355E, {{0x13593, empty}}), ob(0x13, 0x1355E),
                         ob(0x14, 0x1355E, {{0x13593, many}}), ob(0x15, 0x1355E, {{0x13593, at_bound}})},
                        o);
    Reader r(*f->db);
    auto co = r.class_objects();
    ASSERT_TRUE(co) << co.error().text();
    // Only objects 0x10 and 0x12 give a format. An empty list of blocks is valid, and 0x13, which
    // has no record, is passed over without a warning.
    ASSERT_EQ(co->xref_formats.size(), 2u);
    const auto& page = co->xref_formats.at(0x10);
    EXPECT_EQ(page.name, "Page é");
    EXPECT_EQ(page.style, 0x50u);
    EXPECT_EQ(page.blocks, (std::vector<model::xref::BuildingBlock>{
                               {{"See ", false}, 0, true}, {{"", true}, 3, false}, {{"odd", false}, 2, true}}));
    EXPECT_EQ(page.blocks[0].type_name(), "CustomStringBuildingBlock");
    EXPECT_EQ(page.blocks[1].type_name(), "PageNumberBuildingBlock");
    // A block of a kind without a name is still kept with its text and kind, so callers have to
    // handle a missing type name.
    EXPECT_EQ(page.blocks[2].type_name(), std::nullopt);
    EXPECT_TRUE(co->xref_formats.at(0x12).blocks.empty());
    // Objects 17, 20 and 21 are 0x11, 0x14 and 0x15: the cut record, the one a byte short and the
    // one at the bound.
    ASSERT_EQ(r.warnings().size(), 3u);
    EXPECT_TRUE(r.warnings()[0].starts_with("object 17 (class 0x1355e) left out: ")) << r.warnings()[0];
    EXPECT_EQ(r.warnings()[1], "object 20 (class 0x1355e) left out: corrupt database: cross-reference format 20: 2 blocks run "
                               "past the record");
    EXPECT_TRUE(r.warnings()[2].starts_with("object 21 (class 0x1355e) left out: ")) << r.warnings()[2];
    // At 38 bytes the count passes its check, so the failure must come from reading the blocks and
    // carry another message.
    EXPECT_EQ(r.warnings()[2].find("blocks run past"), std::string::npos) << r.warnings()[2];
  }
  model::xref::BuildingBlock b;
  for (const auto& [kind, name] : {std::pair{4u, "FullParagraphBuildingBlock"}, std::pair{5u, "ParagraphNumberBuildingBlock"},
                                   std::pair{6u, "ParagraphTextBuildingBlock"}, std::pair{7u, "BookmarkNameBuildingBlock"}}) {
    b.kind = kind;
    EXPECT_EQ(b.type_name(), name);
  }
  // Kind 1 lies inside the range of named kinds and 8 just past it. The largest value shows that
  // an arbitrary number from a file is handled too.
  for (const std::uint32_t kind : {1u, 8u, 0xFFFFFFFFu}) {
    b.kind = kind;
    EXPECT_EQ(b.type_name(), std::nullopt) << kind;
  }
}

}  // namespace
}  // namespace vt::indd
