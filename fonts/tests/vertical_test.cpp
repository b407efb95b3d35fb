// Ideographic em and ICF boxes, vertical origins and advances, on fixtures built for each source.

#include <gtest/gtest.h>

#include "fonts/group.h"
#include "fonts/sfnt.h"
#include "fonts/tests/table_writer.h"
#include "fonts/tests/test_fonts.h"
#include "fonts/vertical.h"

namespace vt::fonts {
namespace {

using testing::fixture;
using testing::load_face;

TEST(EmBox, EachSourceInTurn) {
  struct Case {
    const char* file;
    VBox em;
    bool derived;
    VBox icf;
  };
  const Case k_cases[] = {
      // BASE ideo −120 and idtp 880 under 'hani', which wins over 'latn'.
      {"base_full.ttf", {880, -120}, true, {830, -70}},
      // Only ideo: one em above it.
      {"base_ideo.ttf", {900, -100}, true, {900 - 50, -100 + 50}},
      // icfb alone: the same inset at the top.
      {"base_icfb.ttf", {880, -120}, true, {840, -80}},
      // A Japanese font without BASE whose typographic metrics span one em.
      {"cjk_typo.ttf", {880, -120}, true, {830, -70}},
      // The same metrics in a Latin font: centred on the cap height 700 instead.
      {"latin_typo.ttf", {850, -150}, true, {850 - 50, -150 + 50}},
      // No cap height in OS/2: the top of H (700) is measured.
      {"metrics.ttf", {850, -150}, true, {800, -100}},
      // Neither: fixed proportions.
      {"no_caps.ttf", {880, -120}, false, {830, -70}},
  };
  for (const auto& c : k_cases) {
    SCOPED_TRACE(c.file);
    SharedFace face = load_face(fixture(c.file));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->em_box(), c.em);
    EXPECT_EQ(face->declared_em_box().has_value(), c.derived);
    if (c.derived) {
      EXPECT_EQ(face->declared_em_box(), c.em);
    }
    EXPECT_EQ(face->icf_box(), c.icf);
  }
}

TEST(VerticalMetrics, OriginFromVorgThenVmtxThenEmTop) {
  SharedFace vorg = load_face(fixture("vertical.ttf"));
  SharedFace vmtx = load_face(fixture("vmtx_only.ttf"));
  SharedFace none = load_face(fixture("metrics.ttf"));
  ASSERT_TRUE(vorg && vmtx && none);
  const std::uint32_t h = vorg->glyph_for(U'H'), i = vorg->glyph_for(U'I');
  // VORG's record for H, its default for I, even with vmtx present.
  EXPECT_EQ(vorg->v_origin(h), 900);
  EXPECT_EQ(vorg->v_origin(i), 880);
  // Top side bearing plus the glyph's top: H 100 + 700, I 50 + 650.
  EXPECT_EQ(vmtx->v_origin(h), 800);
  EXPECT_EQ(vmtx->v_origin(i), 700);
  EXPECT_EQ(vmtx->v_advance(h), 1000);
  EXPECT_EQ(vmtx->v_advance(i), 990);
  // Neither table: the em box top, and one em down.
  EXPECT_EQ(none->v_origin(h), none->em_box().top);
  EXPECT_EQ(none->v_advance(h), 1000);
}

TEST(VerticalMetrics, ShapingCallbacksRoundAndPointDown) {
  SharedFace face = load_face(fixture("vertical.ttf"));
  ASSERT_TRUE(face);
  auto font = vertical::vertical_font(*face);
  const std::uint32_t i = face->glyph_for(U'I');
  ASSERT_EQ(face->advance(i), 1001);
  hb_position_t x = 0, y = 0;
  ASSERT_TRUE(hb_font_get_glyph_v_origin(font.get(), i, &x, &y));
  EXPECT_EQ(x, 501);  // half of 1001, away from zero
  EXPECT_EQ(y, 880);
  EXPECT_EQ(hb_font_get_glyph_v_advance(font.get(), i), -990);
  // Horizontal callbacks are still the face's own.
  EXPECT_EQ(hb_font_get_glyph_h_advance(font.get(), i), 1001);

  // Shaping a vertical run goes through them.
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, "HI", -1, 0, -1);
  hb_buffer_set_direction(buf, HB_DIRECTION_TTB);
  hb_buffer_guess_segment_properties(buf);
  hb_shape(font.get(), buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(pos[0].y_advance, -1000);
  EXPECT_EQ(pos[1].y_advance, -990);
  hb_buffer_destroy(buf);
}

TEST(BaseBox, NothingWithoutTheTags) {
  SharedFace face = load_face(fixture("base_ideo.ttf"));
  ASSERT_TRUE(face);
  EXPECT_FALSE(vertical::base_box(face->font_tables(), sfnt::make_tag("icfb"), sfnt::make_tag("icft")));
  auto b = vertical::base_box(face->font_tables(), sfnt::make_tag("ideo"), sfnt::make_tag("idtp"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->low, -100);
  EXPECT_FALSE(b->high);
  SharedFace plain = load_face(fixture("metrics.ttf"));
  EXPECT_FALSE(vertical::base_box(plain->font_tables(), sfnt::make_tag("ideo"), sfnt::make_tag("idtp")));
}

// A BASE table with the tags ideo and idtp whose `scripts` records ('latn') all share one
// base-values table of 65,535 coordinates, none of them at the two tags' positions; a last record
// ('zzzz') holds ideo -120 and idtp 880.
std::vector<std::byte> wide_base(std::size_t scripts) {
  testing::Writer w;
  w.u32(0x00010000).u16(8).u16(0);                   // header: horizontal axis at 8
  w.u16(4).u16(14);                                  // axis: tag list at +4, script list at +14
  w.u16(2).text("ideo").text("idtp");                // tag list
  const std::size_t list = w.size();
  const std::size_t records = 2 + (scripts + 1) * 6;
  const std::uint16_t small = std::uint16_t(records);
  const std::uint16_t wide = std::uint16_t(records + 6 + 8 + 8);
  w.u16(std::uint16_t(scripts + 1));
  for (std::size_t i = 0; i < scripts; ++i) w.text("latn").u16(wide);
  w.text("zzzz").u16(small);
  // The small script: values at +6 with two coordinates, each a format-1 base coordinate.
  w.u16(6).u16(0).u16(0);
  w.u16(0).u16(2).u16(8).u16(12);
  w.u16(1).u16(std::uint16_t(-120)).u16(1).u16(880);
  EXPECT_EQ(w.size() - list, wide);
  // The wide script: 65,535 null coordinate offsets.
  w.u16(6).u16(0).u16(0);
  w.u16(0).u16(65535);
  for (int i = 0; i < 65535; ++i) w.u16(0);
  return w.bytes();
}

TEST(BaseBox, ReadsOnlyTheCoordinatesItNeeds) {
  for (const std::size_t scripts : {std::size_t(1), std::size_t(200)}) {
    SCOPED_TRACE(scripts);
    const auto base = wide_base(scripts);
    auto file = group::sfnt({{sfnt::make_tag("BASE"), base}});
    ASSERT_TRUE(file);
    auto font = FontTables::open_partial(FontData::borrowed(*file));
    ASSERT_TRUE(font);
    const std::uint64_t before = sfnt::bytes_read();
    auto box = vertical::base_box(*font, sfnt::make_tag("ideo"), sfnt::make_tag("idtp"));
    const std::uint64_t read = sfnt::bytes_read() - before;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->low, -120);
    EXPECT_EQ(box->high, 880);
    // Four passes over the records' tags and a few values per record; copying each record's
    // coordinates would read 128 KiB per record.
    EXPECT_LE(read, 64 * (scripts + 1) + 256) << read;
  }
}

}  // namespace
}  // namespace vt::fonts
