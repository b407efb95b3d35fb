// Our table reader on hand-made tables, truncated and lying ones included.

#include <gtest/gtest.h>

#include "fonts/sfnt.h"
#include "fonts/tests/table_writer.h"

namespace vt::fonts::sfnt {
namespace {

using testing::Writer;

TEST(SfntReader, ReadsAreBoundsChecked) {
  const auto b = Writer().u16(0x1234).u16(0xFFFE).bytes();
  Reader r(b);
  EXPECT_EQ(r.u16(0), 0x1234);
  EXPECT_EQ(r.i16(2), -2);
  EXPECT_EQ(r.u32(0), 0x1234FFFEu);
  EXPECT_FALSE(r.u16(3));
  EXPECT_FALSE(r.u32(1));
  EXPECT_FALSE(r.u8(4));
  EXPECT_FALSE(r.u16(std::size_t(-1)));
  EXPECT_FALSE(r.slice(2, 3));
  EXPECT_FALSE(r.slice(std::size_t(-1), 2));
  EXPECT_EQ(r.from(10).size(), 0u);
}

TEST(SfntReader, VorgRecordsAndALyingCount) {
  // Default 880, records for glyphs 3 and 7, and a count of 5 where only two are present.
  const auto b = Writer().u16(1).u16(0).u16(880).u16(5).u16(3).u16(900).u16(7).u16(0xFFF6).bytes();
  auto vorg = Vorg::parse(b);
  ASSERT_TRUE(vorg);
  EXPECT_EQ(vorg->origin(3), 900);
  EXPECT_EQ(vorg->origin(7), -10);
  EXPECT_EQ(vorg->origin(5), 880);
  EXPECT_EQ(vorg->origin(70000), 880);
  EXPECT_FALSE(Vorg::parse(Writer().u16(2).u16(0).u16(880).u16(0).bytes()));
}

TEST(SfntReader, VmtxLongAndShortMetrics) {
  // Two long metrics, then a short top side bearing for glyph 2; glyph 3 is past the file's data.
  const auto b = Writer().u16(1000).u16(10).u16(990).u16(20).u16(30).bytes();
  auto vmtx = Vmtx::parse(b, 2, 4);
  ASSERT_TRUE(vmtx);
  EXPECT_EQ(vmtx->advance(0), 1000);
  EXPECT_EQ(vmtx->advance(2), 990);  // the last long advance
  EXPECT_EQ(vmtx->top_side_bearing(1), 20);
  EXPECT_EQ(vmtx->top_side_bearing(2), 30);
  EXPECT_FALSE(vmtx->top_side_bearing(3));
  EXPECT_FALSE(vmtx->advance(4));
  EXPECT_FALSE(Vmtx::parse(b, 3, 4));  // long metrics past the table
  EXPECT_FALSE(Vmtx::parse(b, 0, 4));
}

TEST(SfntReader, BaseOffsetsPastTheTableReadAsAbsent) {
  // Header pointing the horizontal axis past the end.
  EXPECT_FALSE(BaseHorizontal::parse(Writer().u32(0x00010000).u16(200).u16(0).bytes()));
  // An axis whose tag list exists but whose script list offset lies outside.
  Writer w;
  w.u32(0x00010000).u16(8).u16(0);           // header
  w.u16(4).u16(500);                         // axis: tag list at +4, script list far outside
  w.u16(1).text("ideo");                     // tag list
  const auto b = w.bytes();
  auto axis = BaseHorizontal::parse(b);
  ASSERT_TRUE(axis);
  EXPECT_EQ(axis->tag_position(make_tag("ideo")), 0u);
  EXPECT_FALSE(axis->tag_position(make_tag("idtp")));
  EXPECT_EQ(axis->script_count(), 0u);
  EXPECT_FALSE(axis->coordinate(0, 0));
}

TEST(SfntReader, NameRecordsOutsideStorageAreSkipped) {
  Writer w;
  w.u16(0).u16(3).u16(6 + 3 * 12);
  w.u16(3).u16(1).u16(0x409).u16(1).u16(4).u16(0);     // "Hi" in UTF-16BE
  w.u16(3).u16(1).u16(0x409).u16(2).u16(400).u16(0);   // runs past the table
  w.u16(1).u16(0).u16(0).u16(4).u16(2).u16(0);         // Macintosh Roman: not Unicode
  w.u16('H').u16('i');
  const auto b = w.bytes();
  const auto records = read_name_records(b, 512);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].decode(), "Hi");
  EXPECT_EQ(records[1].name_id, 4);
  EXPECT_FALSE(records[1].decode());
  EXPECT_EQ(read_name_records(b, 1).size(), 1u);
}

TEST(SfntReader, Utf16WithUnpairedSurrogates) {
  const auto text = Writer().u16(0xD83D).u16(0xDE00).u16(0xD800).u16('a').u16(0xDC00).bytes();
  NameRecord r{0, 3, 0, 1, text};
  EXPECT_EQ(r.decode(), "\xF0\x9F\x98\x80\xEF\xBF\xBD" "a\xEF\xBF\xBD");
}

TEST(SfntReader, MetaEntriesWithinTheTable) {
  Writer w;
  w.u32(1).u32(0).u32(0).u32(2);
  w.text("dlng").u32(16 + 24).u32(4);
  w.text("slng").u32(1000).u32(4);  // outside: skipped
  w.text("Jpan");
  const auto b = w.bytes();
  const auto dlng = meta_entry(b, make_tag("dlng"));
  ASSERT_TRUE(dlng);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(dlng->data()), dlng->size()), "Jpan");
  EXPECT_FALSE(meta_entry(b, make_tag("slng")));
  EXPECT_FALSE(meta_entry(b, make_tag("appl")));
}

TEST(SfntReader, CollectionCountIsReadAgainstTheFileSizeNotWalked) {
  // A header whose offset array fits the file exactly, and one claiming one face more (or
  // 0xFFFFFFFF); the count costs the same 12 bytes whatever the file's size.
  const std::size_t faces = 16'000;
  for (const std::uint32_t claimed : {std::uint32_t(faces), std::uint32_t(faces + 1), 0xFFFFFFFFu}) {
    SCOPED_TRACE(claimed);
    Writer w;
    w.text("ttcf").u32(0x00010000).u32(claimed);
    for (std::size_t i = 0; i < faces; ++i) w.u32(12);
    const auto b = w.bytes();
    const std::uint64_t before = bytes_read();
    EXPECT_EQ(face_count(b), claimed == faces ? faces : 0u);
    EXPECT_LE(bytes_read() - before, 12u);
  }
}

TEST(SfntReader, Os2NeedsVersionZeroLength) {
  std::vector<std::byte> b(77);
  EXPECT_FALSE(read_os2(b));
  b.resize(78);
  auto os2 = read_os2(b);
  ASSERT_TRUE(os2);
  EXPECT_FALSE(os2->code_page_range1);  // version 0 has none
}

}  // namespace
}  // namespace vt::fonts::sfnt
