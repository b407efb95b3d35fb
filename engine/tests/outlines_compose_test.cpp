#include <gtest/gtest.h>

#include "compose/entry.h"
#include "doc/item.h"
#include "engine/compose_seams.h"
#include "engine/tests/engine_kit.h"
#include "fonts/db.h"

namespace vt::engine {
namespace {

// The glyphs handed to the outline command are the composer's drawn glyphs, each the font's
// outline scaled to points and moved to its place on its line.
TEST(FrameGlyphs, AreTheFontOutlinesAtTheComposedPositions) {
  Seams seams;
  fill_compose_seams(seams);
  doc::Document d = kit::document("Glyphs", 1);
  const auto [frame, story] =
      *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {300, 100}, d.default_layer(), "AB C\no", {});
  const FrameGlyphs got = seams.frame_glyphs(d, frame);
  ASSERT_TRUE(got && *got);
  const compose::ComposedStory composed = compose::compose_story(d, story, {});
  const compose::FrameText& text = *composed.frame(frame);
  ASSERT_EQ(text.lines.size(), 2u);
  std::vector<GlyphOutline> want;
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    const compose::Line& line = text.lines[i];
    double pen = line.glyphs.front().x;
    for (const compose::PlacedGlyph& g : line.glyphs) {
      // Left-aligned text: each glyph starts where the advances before it end.
      EXPECT_NEAR(g.x, pen, 1e-9);
      pen += g.advance;
      const fonts::SharedPath outline = fonts::FontDb::global().outline(g.face.get(), g.glyph);
      if (!g.inked || !outline || outline->elements().empty()) continue;
      const compose::RunStyle& style = composed.styles.at(g.style);
      want.push_back({static_cast<std::uint32_t>(i), {style.fill, style.fill_tint, style.stroke, style.stroke_tint,
                      style.stroke_weight, style.stroke_behind_fill},
                      outline->transformed({g.scale_x, 0, 0, g.scale_y, g.x, line.baseline + g.y})});
    }
  }
  // "A", "B", "C" and "o": the space draws nothing.
  ASSERT_EQ((*got)->size(), 4u);
  ASSERT_EQ(want.size(), 4u);
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(k);
    const GlyphOutline& g = (**got)[k];
    EXPECT_EQ(g.line, want[k].line);
    EXPECT_EQ(g.paint, want[k].paint);
    EXPECT_EQ(g.path, want[k].path);
  }
  EXPECT_EQ((**got)[3].line, 1u);
  // A frame that is not a text frame has no composition.
  const doc::ItemId missing{777777};
  const FrameGlyphs none = seams.frame_glyphs(d, missing);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

}  // namespace
}  // namespace vt::engine
