#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/tests/tool_run.h"
#include "compose/entry.h"
#include "doc/item.h"
#include "engine/compose_seams.h"
#include "engine/tests/engine_kit.h"
#include "fonts/db.h"
#include "fonts/face.h"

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


// Outlines of a left-aligned DejaVu Sans line against the shaping engine's own tool and fontTools:
// each glyph's outline sits at the pen position hb-shape's advances give, and "type.createOutlines"
// leaves as much ink as the font's glyphs hold, scaled to the size.
TEST(CreateOutlines, ALineOfDejaVuSansMatchesHbShapeAndFontTools) {
  constexpr double k_size = 24;
  const std::string text = "Wave AVo fiT.";
  Session session;
  fill_compose_seams(session.seams());
  doc::Document d = kit::document("Outlines", 1);
  doc::ParaFormat format;
  format.chars.set_font_family("DejaVu Sans");
  format.chars.set_font_style("Book");
  format.chars.set_size(k_size);
  format.para.set_align(doc::Align::left);
  const auto [frame, story] =
      *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {400, 100}, d.default_layer(), text, format);
  const compose::ComposedStory composed = compose::compose_story(d, story, {});
  ASSERT_EQ(composed.frame(frame)->lines.size(), 1u);
  const compose::Line& line = composed.frame(frame)->lines[0];
  ASSERT_FALSE(line.glyphs.empty());
  const fonts::FontFace& face = *line.glyphs.front().face;
  const std::string font = face.source().path.string();
  ASSERT_EQ(face.source().path.filename(), "DejaVuSans.ttf");
  for (const compose::PlacedGlyph& g : line.glyphs) ASSERT_EQ(&*g.face, &face);

  using test_tools::shell_quote;
  const test_tools::ToolRun shaped = test_tools::run_command("hb-shape --output-format=json --font-size=upem " +
                                                             shell_quote(font) + " " + shell_quote(text));
  ASSERT_EQ(shaped.status, 0);
  const base::json::Value hb = base::json::parse(shaped.out).value();
  ASSERT_EQ(hb.size(), line.glyphs.size());
  std::string names;
  for (const auto& g : hb) names += " " + shell_quote(g["g"].get<std::string>());
  // The font's units per em, then each glyph's ink area in font units.
  const std::vector<std::string> areas = test_tools::lines_of(test_tools::command_output(
      "/usr/bin/python3 -W ignore -c " +
      shell_quote("import sys\n"
                  "from fontTools.ttLib import TTFont\n"
                  "from fontTools.pens.areaPen import AreaPen\n"
                  "f = TTFont(sys.argv[1])\n"
                  "print(f['head'].unitsPerEm)\n"
                  "gs = f.getGlyphSet()\n"
                  "for n in sys.argv[2:]:\n"
                  "  p = AreaPen(gs); gs[n].draw(p); print(repr(abs(p.value)))\n") +
      " " + shell_quote(font) + names));
  ASSERT_EQ(areas.size(), hb.size() + 1);
  const double scale = k_size / std::stod(areas[0]);

  // Positions: the seam's outline of each inked glyph is the font's, moved to the frame's left edge
  // plus the advances before it.
  const FrameGlyphs drawn = session.seams().frame_glyphs(d, frame);
  ASSERT_TRUE(drawn && *drawn);
  std::size_t k = 0;
  double pen = d.item(frame)->inner_bounds().x0, ink = 0;
  SCOPED_TRACE(names);
  for (std::size_t i = 0; i < hb.size(); ++i) {
    EXPECT_NEAR(line.glyphs[i].x, pen, 1e-9) << i;
    const double area = std::stod(areas[i + 1]) * scale * scale;
    ink += area;
    const fonts::SharedPath outline = fonts::FontDb::global().outline(face, line.glyphs[i].glyph);
    if (area > 0) {
      ASSERT_LT(k, (*drawn)->size());
      const geom::Rect want = *outline->transformed({scale, 0, 0, scale, pen, line.baseline}).bounding_box();
      const geom::Rect got = *(**drawn)[k++].path.bounding_box();
      for (const auto& [a, b] : {std::pair{got.x0, want.x0}, {got.y0, want.y0}, {got.x1, want.x1}, {got.y1, want.y1}})
        EXPECT_NEAR(a, b, 1e-9) << i;
    }
    pen += hb[i]["ax"].get<double>() * scale;
  }
  EXPECT_EQ(k, (*drawn)->size());

  // Ink: the outlines the command leaves cover the glyphs' areas.
  session.add_document(DocState(std::move(d)));
  const CmdResult made =
      session.execute("type.createOutlines", base::json::parse(R"({"ids": [)" + std::to_string(frame.value) + "]}").value());
  ASSERT_TRUE(made) << made.error().detail;
  double got = 0;
  for (const auto& id : (*made)["ids"]) {
    const doc::Item* item = session.active()->doc->item(doc::ItemId{id.get<std::uint64_t>()});
    ASSERT_NE(item, nullptr);
    item->walk([&](const doc::Item& piece) {
      double area = 0;
      for (const geom::SubPath& sub : piece.path.subpaths) area += sub.area();
      got += std::fabs(area * piece.xf.determinant());
    });
  }
  EXPECT_GT(ink, 100.0);
  EXPECT_NEAR(got, ink, ink * 1e-9);
}

}  // namespace
}  // namespace vt::engine
