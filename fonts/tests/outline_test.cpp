// Glyph outlines, the missing-glyph box and the shared outline cache.

#include <gtest/gtest.h>

#include <thread>

#include "fonts/limits.h"
#include "fonts/outline.h"
#include "fonts/sfnt.h"
#include "fonts/tests/test_fonts.h"

namespace vt::fonts {
namespace {

using testing::fixture;
using testing::load_face;

geom::BezPath box_path(std::initializer_list<geom::Point> outer, std::initializer_list<geom::Point> inner) {
  geom::BezPath p;
  for (const auto* ring : {&outer, &inner}) {
    bool first = true;
    for (geom::Point pt : *ring) {
      if (first) p.move_to(pt);
      else p.line_to(pt);
      first = false;
    }
    p.close_path();
  }
  return p;
}

TEST(FontOutline, FlipsYAndKeepsFontUnits) {
  SharedFace face = load_face(fixture("metrics.ttf"));
  ASSERT_TRUE(face);
  // H is the rectangle x 50 to 650, y 0 to 700 in the font.
  const geom::BezPath h = font_outline(*face, face->glyph_for(U'H'));
  auto box = h.bounding_box();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x0, 50);
  EXPECT_EQ(box->x1, 650);
  EXPECT_EQ(box->y0, -700);
  EXPECT_EQ(box->y1, 0);
  EXPECT_TRUE(font_outline(*face, face->glyph_for(U' ')).is_empty());
  EXPECT_TRUE(font_outline(*face, 100000).is_empty());
}

TEST(MissingBox, HollowBoxFromBaselineToCapHeight) {
  // Glyph 0 is empty with advance 500 (and 0 in the second file: half an em), cap height 700.
  const geom::BezPath expected = box_path({{50, -700}, {450, -700}, {450, 0}, {50, 0}},
                                          {{100, -650}, {100, -50}, {400, -50}, {400, -650}});
  for (const char* file : {"metrics.ttf", "metrics_zero_notdef.ttf"}) {
    SCOPED_TRACE(file);
    SharedFace face = load_face(fixture(file));
    ASSERT_TRUE(face);
    auto box = missing_box(*face);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, expected);
    // The two rings wind oppositely, so the middle is a hole.
    EXPECT_FALSE(box->contains({250, -350}));
    EXPECT_TRUE(box->contains({75, -350}));
    OutlineCache cache;
    EXPECT_EQ(*cache.outline(*face, 0), expected);
  }
}

TEST(MissingBox, NoneWhenTheFontDrawsItsOwn) {
  SharedFace face = load_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(face);
  EXPECT_FALSE(missing_box(*face));
  OutlineCache cache;
  EXPECT_EQ(*cache.outline(*face, 0), font_outline(*face, 0));
  EXPECT_FALSE(cache.outline(*face, 0)->is_empty());
}

TEST(OutlineCacheTest, SharesPathsPerFaceAndGlyph) {
  auto data = FontData::shared(testing::read_file(fixture("variable.ttf")));
  SharedFace light = make_face(data, {}, 0, "Fixture Var", "Light", {{sfnt::make_tag("wght"), 300}});
  SharedFace bold = make_face(data, {}, 0, "Fixture Var", "Bold", {{sfnt::make_tag("wght"), 700}});
  ASSERT_TRUE(light && bold);
  OutlineCache cache;
  const std::uint32_t h = light->glyph_for(U'H'), space = light->glyph_for(U' ');
  SharedPath a = cache.outline(*light, h);
  EXPECT_EQ(a.get(), cache.outline(*light, h).get());
  // Another instance of the same file is another face with its own entry.
  EXPECT_NE(a.get(), cache.outline(*bold, h).get());
  // An empty glyph is cached like any other.
  SharedPath s = cache.outline(*light, space);
  EXPECT_TRUE(s->is_empty());
  EXPECT_EQ(s.get(), cache.outline(*light, space).get());
  EXPECT_EQ(cache.size(), 3u);
  const std::uint32_t forget[] = {light->id()};
  cache.forget_faces(forget);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(*a, *cache.outline(*light, h));
}

TEST(OutlineCacheTest, EmptiedWhenFull) {
  SharedFace face = load_face(fixture("metrics.ttf"));
  ASSERT_TRUE(face);
  OutlineCache cache;
  // Glyph ids past the font's end draw nothing: cheap entries.
  for (std::uint32_t g = 1; g <= k_max_cached_outlines; ++g) (void)cache.outline(*face, 1000 + g);
  EXPECT_EQ(cache.size(), k_max_cached_outlines);
  (void)cache.outline(*face, face->glyph_for(U'H'));
  EXPECT_EQ(cache.size(), 1u);
}

TEST(OutlineCacheTest, ThreadsGetEqualPaths) {
  SharedFace face = load_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(face);
  OutlineCache cache;
  std::vector<std::thread> threads;
  std::vector<std::vector<SharedPath>> got(6);
  for (std::size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      for (std::uint32_t g = 0; g < 200; ++g) got[t].push_back(cache.outline(*face, g));
    });
  for (auto& th : threads) th.join();
  for (std::uint32_t g = 0; g < 200; ++g) {
    const geom::BezPath expected = g == 0 ? *cache.outline(*face, 0) : font_outline(*face, g);
    for (const auto& per_thread : got) EXPECT_EQ(*per_thread[g], expected) << g;
  }
}

}  // namespace
}  // namespace vt::fonts
