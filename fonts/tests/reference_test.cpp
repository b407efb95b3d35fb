// Faces of Debian's fonts against what fontTools and fc-query read from the same files.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/numeric.h"
#include "fonts/outline.h"
#include "fonts/tests/test_fonts.h"
#include "fonts/vertical.h"

namespace vt::fonts {
namespace {

using nlohmann::json;

// Parsed on the first call and then shared by the tests below. The result is const, so operator[]
// never inserts: a key looked up on an object must already be in the reference file.
const json& reference() {
  static const json ref = [] {
    std::ifstream in(VT_FONT_REFERENCE);
    return json::parse(in);
  }();
  return ref;
}

TEST(DebianFonts, MetricsNamesAndFlagsMatchFontTools) {
  for (const json& r : reference()["latin"]) {
    const std::string path = r["path"];
    SCOPED_TRACE(path);
    SharedFace face = testing::load_face(path);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->family(), r["names"]["family"].get<std::string>());
    EXPECT_EQ(face->style(), r["names"]["style"].get<std::string>());
    EXPECT_EQ(face->postscript_name(), r["names"]["postscript_name"].get<std::string>());
    EXPECT_EQ(face->units_per_em(), r["units_per_em"].get<double>());
    EXPECT_EQ(face->ascent(), r["ascent"].get<double>());
    EXPECT_EQ(face->descent(), r["descent"].get<double>());
    EXPECT_EQ(face->typo_ascender(), r["typo_ascender"].get<double>());
    EXPECT_EQ(face->cap_height(), r["cap_height"].get<double>());
    EXPECT_EQ(face->x_height(), r["x_height"].get<double>());
    EXPECT_EQ(face->weight(), r["weight"].get<float>());
    EXPECT_EQ(face->italic(), r["italic"].get<bool>());
    // Bits 1 to 3 of fsType hold the embedding permission, and only the value 2 alone means
    // restricted. For example 0x0102 & 0xE is 2, restricted, while 0x0006 & 0xE is 6, not
    // restricted because a more permissive bit is also set.
    EXPECT_EQ(face->restricted_licence(), (r["fs_type"].get<int>() & 0xE) == 2);
    EXPECT_FALSE(face->is_variable());
    EXPECT_FALSE(face->is_placeholder());
    EXPECT_EQ(face->menu_group().first, FontGroup::general);
    EXPECT_EQ(face->font_tables().glyph_count(), r["glyph_count"].get<std::uint32_t>());
  }
}

TEST(DebianFonts, CharacterMapAdvancesAndMarksMatchFontTools) {
  for (const json& r : reference()["latin"]) {
    SCOPED_TRACE(r["path"].get<std::string>());
    SharedFace face = testing::load_face(r["path"]);
    ASSERT_TRUE(face);
    for (const auto& [ch, v] : r["advances"].items()) {
      // Only the first byte of the key is used, so the keys must be single ASCII characters. Each
      // value is a pair of glyph id and advance.
      const char32_t c = char32_t(static_cast<unsigned char>(ch[0]));
      EXPECT_EQ(face->glyph_for(c), v[0].get<std::uint32_t>()) << ch;
      EXPECT_TRUE(face->covers(c));
      EXPECT_EQ(face->advance(v[0]), v[1].get<double>()) << ch;
    }
    const auto chars = face->chars();
    EXPECT_EQ(chars.size(), r["char_count"].get<std::size_t>());
    // The binary search below relies on this order.
    EXPECT_TRUE(std::is_sorted(chars.begin(), chars.end()));
    for (const json& pair : r["chars_sample"]) {
      const char32_t c = pair[0].get<std::uint32_t>();
      // Pairs order by character and then glyph, so searching with glyph 0 lands on the
      // character's entry whatever its glyph is: {0x41, 0} sorts before {0x41, 36}. For an
      // unmapped character the search stops at the next larger one, hence the check of it->first.
      auto it = std::lower_bound(chars.begin(), chars.end(), std::pair{c, std::uint32_t(0)});
      ASSERT_NE(it, chars.end());
      EXPECT_EQ(it->first, c);
      EXPECT_EQ(it->second, pair[1].get<std::uint32_t>());
    }
    // Marks and bases are both sampled, since a constant answer would pass either loop alone.
    for (std::uint32_t g : r["mark_glyphs"]) EXPECT_TRUE(face->glyph_is_mark(g)) << g;
    for (std::uint32_t g : r["base_glyphs"]) EXPECT_FALSE(face->glyph_is_mark(g)) << g;
    // Past the last glyph the font has no advance: half an em.
    EXPECT_EQ(face->advance(r["glyph_count"].get<std::uint32_t>() + 5), face->units_per_em() * 0.5);
  }
}

// Compares the number of contours and the set of element end points, so the starting point and
// direction of a contour do not matter. No sign is changed here: the reference points must already
// have y pointing down, as font_outline returns them.
TEST(DebianFonts, OutlinesMatchFontToolsFlipped) {
  for (const json& r : reference()["latin"]) {
    SCOPED_TRACE(r["path"].get<std::string>());
    SharedFace face = testing::load_face(r["path"]);
    ASSERT_TRUE(face);
    for (const auto& [ch, o] : r["outlines"].items()) {
      SCOPED_TRACE(ch);
      const geom::BezPath path = font_outline(*face, o["glyph"]);
      std::vector<std::array<double, 2>> ends;
      int contours = 0;
      for (const auto& el : path.elements()) {
        // A close adds no point of its own, so it is skipped before the end point is dereferenced.
        if (el.kind == geom::PathElKind::close_path) continue;
        if (el.kind == geom::PathElKind::move_to) ++contours;
        const auto p = *el.end_point();
        ends.push_back({p.x, p.y});
      }
      // fontTools does not repeat a contour's start as its last point; HarfBuzz may.
      std::vector<std::array<double, 2>> expected;
      for (const json& p : o["points"]) expected.push_back({p[0].get<double>(), p[1].get<double>()});
      std::sort(ends.begin(), ends.end());
      // unique drops only neighbouring equals, so the sort has to come first. A ring ending on its
      // start, such as (0,0) (5,0) (5,5) (0,0), is left with three points. The expected list gets
      // the same treatment, because separate contours may also share a point.
      ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
      std::sort(expected.begin(), expected.end());
      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
      EXPECT_EQ(contours, o["contours"].get<int>());
      EXPECT_EQ(ends, expected);
    }
  }
}

TEST(DebianCjkFonts, VerticalMetricsMatchFontTools) {
  for (const json& r : reference()["cjk"]) {
    SCOPED_TRACE(r["names"]["family"].get<std::string>());
    SharedFace face = testing::load_face(r["path"], r["index"]);
    ASSERT_TRUE(face);
    EXPECT_EQ(face->family(), r["names"]["family"].get<std::string>());
    const double u = r["units_per_em"];
    const json& base = r["base"];
    // These fonts carry 'ideo' without 'idtp': the box is one em above the ideographic bottom.
    ASSERT_TRUE(base["ideo"].is_number());
    ASSERT_TRUE(base["idtp"].is_null());
    const double ideo = base["ideo"];
    // A VBox is written top first, then bottom. With 1000 units per em and an ideo of -120 the box
    // is {880, -120}.
    EXPECT_EQ(face->em_box(), (VBox{ideo + u, ideo}));
    EXPECT_EQ(face->declared_em_box(), (VBox{ideo + u, ideo}));
    // Unlike the em box, both edges come straight from the font's BASE values, with nothing
    // derived from the em.
    EXPECT_EQ(face->icf_box(), (VBox{base["icft"].get<double>(), base["icfb"].get<double>()}));
    // The same metrics are checked twice for each glyph, from the face and through this HarfBuzz
    // font, where the sign and the horizontal origin follow HarfBuzz's conventions.
    auto shaping = vertical::vertical_font(*face);
    for (const auto& [ch, g] : r["glyphs"].items()) {
      SCOPED_TRACE(ch);
      const std::uint32_t glyph = g["glyph"];
      EXPECT_EQ(face->v_origin(glyph), g["v_origin"].get<double>());
      EXPECT_EQ(face->v_advance(glyph), g["v_advance"].get<double>());
      hb_position_t x = 0, y = 0;
      ASSERT_TRUE(hb_font_get_glyph_v_origin(shaping.get(), glyph, &x, &y));
      // The vertical origin sits at the middle of the horizontal advance: an advance of 1000 gives
      // x = 500.
      EXPECT_EQ(x, base::sat_round<int>(g["h_advance"].get<double>() * 0.5));
      EXPECT_EQ(y, g["v_origin"].get<int>());
      // HarfBuzz's y axis points up, so moving down a column is negative: a v_advance of 1000 on
      // the face is -1000 here.
      EXPECT_EQ(hb_font_get_glyph_v_advance(shaping.get(), glyph), -g["v_advance"].get<int>());
    }
  }
}

TEST(DebianCjkFonts, MenuGroupFollowsTheRegion) {
  struct Case {
    std::string_view suffix;
    FontGroup group;
  };
  // The leading space makes the region a separate last word of the family name. TC and HK share
  // one group.
  constexpr Case k_cases[] = {{" JP", FontGroup::japanese},
                              {" KR", FontGroup::korean},
                              {" SC", FontGroup::simplified_chinese},
                              {" TC", FontGroup::traditional_chinese},
                              {" HK", FontGroup::traditional_chinese}};
  for (const json& r : reference()["cjk"]) {
    const std::string family = r["names"]["family"];
    SCOPED_TRACE(family);
    SharedFace face = testing::load_face(r["path"], r["index"]);
    ASSERT_TRUE(face);
    auto c = std::find_if(std::begin(k_cases), std::end(k_cases),
                          [&](const Case& k) { return family.ends_with(k.suffix); });
    // A family with none of these endings fails here, before c is dereferenced, so a new region in
    // the reference data needs a row above.
    ASSERT_NE(c, std::end(k_cases));
    EXPECT_EQ(face->menu_group().first, c->group);
  }
}

}  // namespace
}  // namespace vt::fonts
