#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "prepress/flatten/font/probe.h"
#include "prepress/flatten/geom/limits.h"
#include "prepress/flatten/pdf/tests/reader_kit.h"
#include "prepress/flatten/pdf/tests/written_page.h"
#include "prepress/flatten/pdf/text.h"
#include "prepress/flatten/shade/stencil.h"

namespace vt::prepress::flatten::pdf {
namespace {

using namespace test_kit;
using ::vt::geom::Affine;

constexpr const char* kOtf = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf";

BezPath square(double x, double y, double s) {
  BezPath p;
  p.move_to({x, y});
  p.line_to({x + s, y});
  p.line_to({x + s, y + s});
  p.close_path();
  return p;
}

InkColor black() { return InkColor{Tints{{{3, 1.0f}}}}; }

RunGlyph glyph_at(double x, const Affine& linear = {12, 0, 0, 12, 0, 0}) {
  RunGlyph g;
  g.font = FontKey(7);
  g.glyph = 36;
  g.transform = {linear.a, linear.b, linear.c, linear.d, x, 20};
  g.outline = square(x, 20, 5);
  g.text = "A";
  g.paint = Solid{black()};
  return g;
}

TEST(TextRuns, GlyphsContinueARunWhileFontMatrixPaintAndLookAgree) {
  struct Case {
    const char* name;
    std::function<void(RunGlyph&)> change;
    bool continues;
  };
  const double k = 12;
  const Case cases[] = {
      {"the same font, size and paint further on", [](RunGlyph&) {}, true},
      {"a matrix within 1e-6 of the run's largest entry",
       [&](RunGlyph& g) { g.transform.a = k * (1 + 0.9e-6); }, true},
      {"a matrix beyond 1e-6", [&](RunGlyph& g) { g.transform.a = k * (1 + 1.1e-6); }, false},
      {"another size", [](RunGlyph& g) { g.transform.a = g.transform.d = 14; }, false},
      {"another font", [](RunGlyph& g) { g.font = FontKey(8); }, false},
      {"no font", [](RunGlyph& g) { g.font.reset(); }, false},
      {"another opacity", [](RunGlyph& g) { g.alpha = 0.5f; }, false},
      {"overprint", [](RunGlyph& g) { g.overprint = {true, true, false}; }, false},
      {"another paint", [](RunGlyph& g) { g.paint = Solid{InkColor{Tints{{{0, 1.0f}}}}}; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunBuilder runs;
    EXPECT_FALSE(runs.add(glyph_at(10)));
    RunGlyph next = glyph_at(22);
    c.change(next);
    const auto closed = runs.add(next);
    EXPECT_EQ(closed.has_value(), !c.continues);
    const auto last = runs.flush();
    ASSERT_TRUE(last);
    EXPECT_FALSE(runs.flush());
    if (!c.continues) {
      EXPECT_EQ(closed->item.glyphs.size(), 1u);
      EXPECT_EQ(last->item.glyphs.size(), 1u);
      continue;
    }
    const auto& item = last->item;
    ASSERT_EQ(item.glyphs.size(), 2u);
    EXPECT_EQ(item.text, "AA");
    EXPECT_EQ(item.size, 12.0f);
    EXPECT_EQ(item.matrix, (Affine{1, 0, 0, 1, 10, 20}));
    // The second glyph 12 points along the line, its text the second byte.
    EXPECT_NEAR(item.glyphs[1].x, 12, 1e-9);
    EXPECT_NEAR(item.glyphs[1].y, 0, 1e-9);
    EXPECT_EQ(item.glyphs[1].text_start, 1u);
    EXPECT_EQ(item.glyphs[1].text_end, 2u);
    EXPECT_EQ(item.outline.size(), 8u);
    ASSERT_TRUE(item.font);
    EXPECT_EQ((*item.font)->key, FontKey(7));
    EXPECT_TRUE((*item.font)->data.empty());
  }
}

TEST(TextRuns, RotatedLinesSizeZeroAndGlyphsWithoutUnicode) {
  // A line at 30°: glyphs along it keep one run, their positions along the line.
  const double c = std::cos(0.5235987755982988) * 10, s = std::sin(0.5235987755982988) * 10;
  RunBuilder runs;
  for (int i = 0; i < 3; ++i) {
    RunGlyph g = glyph_at(0, {c, s, -s, c, 0, 0});
    g.transform.e = 50 + i * c;
    g.transform.f = 20 + i * s;
    g.text.reset();
    EXPECT_FALSE(runs.add(g));
  }
  // Size 0 is dropped and closes the run before it.
  auto closed = runs.add(glyph_at(0, {0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(closed);
  EXPECT_FALSE(runs.open());
  const auto& item = closed->item;
  ASSERT_EQ(item.glyphs.size(), 3u);
  EXPECT_NEAR(item.glyphs[2].x, 20, 1e-9);
  EXPECT_NEAR(item.glyphs[2].y, 0, 1e-9);
  EXPECT_NEAR(item.size, 10, 1e-9);
  // Glyphs without Unicode leave no text, not an empty one.
  EXPECT_FALSE(item.text);
}

TEST(TextRuns, FontsAttachByKeyThroughGroupsAndMasks) {
  const auto text_with = [](FontKey key) {
    TextItem t;
    t.font = Shared<TextFont>(TextFont{{}, key, 0});
    return Item{t};
  };
  GroupItem inner;
  inner.items.push_back(text_with(8));
  Mask mask;
  mask.group.items.push_back(text_with(7));
  inner.mask = Boxed<Mask>(std::move(mask));
  std::vector<Item> items{text_with(7), Item{inner}, text_with(9)};
  const auto empty = items;
  const Shared<TextFont> seven(TextFont{Bytes(std::vector<std::uint8_t>{1, 2}), 7, 0});
  set_fonts(items, {{7, seven}, {8, std::nullopt}});
  const auto font_of = [](const Item& i) { return std::get<TextItem>(i).font; };
  EXPECT_EQ(font_of(items[0]), seven);
  const auto& g = std::get<GroupItem>(items[1]);
  EXPECT_FALSE(font_of(g.items[0]));
  EXPECT_EQ(font_of(g.mask->group.items[0]), seven);
  EXPECT_FALSE(font_of(items[2]));
  auto none = empty;
  set_fonts(none, {});
  EXPECT_FALSE(font_of(none[0]));
  EXPECT_FALSE(font_of(std::get<GroupItem>(none[1]).mask->group.items[0]));
}

void texts_of(const std::vector<Item>& items, std::vector<const TextItem*>& out) {
  for (const auto& it : items) {
    if (const auto* t = std::get_if<TextItem>(&it)) out.push_back(t);
    else if (const auto* g = std::get_if<GroupItem>(&it)) texts_of(g->items, out);
  }
}

struct TracedGlyph {
  double x = 0, y = 0;  ///< page space
  std::string unicode;
  std::string glyph;
};

// mutool's glyphs in page space, and its runs: glyphs of one span font, trm and colour in a row,
// with no other drawing between them.
std::vector<std::vector<TracedGlyph>> traced_runs(const std::string& pdf) {
  const auto in = write_temp("text.pdf", pdf);
  const auto run = test_tools::run_command(fmt::format("mutool trace {} 2>/dev/null", in));
  std::filesystem::remove(in);
  const std::regex attr(R"re((\w+)="([^"]*)")re");
  std::vector<std::vector<TracedGlyph>> runs;
  std::string key, last_key;
  std::vector<double> ctm;
  for (std::size_t at = 0; (at = run.out.find('<', at)) != std::string::npos; ++at) {
    const std::string tag = run.out.substr(at, run.out.find('>', at) - at);
    std::map<std::string, std::string> m;
    for (std::sregex_iterator it(tag.begin(), tag.end(), attr), e; it != e; ++it) m[(*it)[1]] = (*it)[2];
    if (tag.starts_with("<fill_text")) {
      key = m["colorspace"] + m["color"];
      for (const float v : floats(m["transform"])) ctm.push_back(v);
      ctm.resize(6);
    } else if (tag.starts_with("<span")) {
      const std::string k = key + "|" + m["font"] + "|" + m["trm"];
      if (k != last_key) runs.emplace_back();
      last_key = k;
    } else if (tag.starts_with("<g ")) {
      const double x = std::stod(m["x"]), y = std::stod(m["y"]);
      runs.back().push_back({ctm[0] * x + ctm[2] * y + ctm[4], ctm[1] * x + ctm[3] * y + ctm[5], m["unicode"], m["glyph"]});
    } else if (tag.starts_with("</fill_text")) {
      ctm.clear();
    } else if (tag.starts_with("<fill_path") || tag.starts_with("<stroke_path") || tag.starts_with("<clip")) {
      last_key.clear();
    }
  }
  return runs;
}

TEST(Reader, TextRunsAndGlyphPositionsFollowMutoolTrace) {
  const std::string pdf = written(
      "BT 0 0 0 1 k /F 12 Tf 10 80 Td " + shown("Hello") + " Tj 0 -16 Td " + shown("World") + " Tj ET\n"
      "BT /F 12 Tf 100 80 Td " + shown("same") + " Tj ET\n"
      "BT /F 18 Tf 10 40 Td 2 Tc " + shown("Big") + " Tj ET\n"
      "0 0.5 0 0 k 120 10 20 20 re f\n"
      "BT 0 0.5 0 0 k /F 10 Tf 0.866025 0.5 -0.5 0.866025 100 50 Tm " + shown("Turned") + " Tj ET\n"
      "BT 0 0 0 1 k /F 12 Tf 10 10 Td [" + shown("A") + " -500 " + shown("V") + "] TJ ET\n");
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  std::vector<const TextItem*> texts;
  texts_of(r->first.items, texts);
  const auto traced = traced_runs(pdf);
  // Hello World same | Big | Turned | AV: one run while nothing but glyphs of one look come between.
  ASSERT_EQ(texts.size(), 4u);
  ASSERT_EQ(traced.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& item = *texts[i];
    ASSERT_EQ(item.glyphs.size(), traced[i].size());
    std::string unicode;
    for (std::size_t k = 0; k < item.glyphs.size(); ++k) {
      const auto& g = item.glyphs[k];
      const auto p = item.matrix * ::vt::geom::Point{g.x, g.y};
      EXPECT_NEAR(p.x, traced[i][k].x, 1e-3);
      EXPECT_NEAR(p.y, traced[i][k].y, 1e-3);
      EXPECT_EQ(item.text->substr(g.text_start, g.text_end - g.text_start), traced[i][k].unicode);
      unicode += traced[i][k].unicode;
      EXPECT_EQ(std::to_string(g.glyph), traced[i][k].glyph);
    }
    EXPECT_EQ(item.text, unicode);
    EXPECT_FALSE(item.outline.is_empty());
  }
  EXPECT_EQ(texts[0]->size, 12.0f);
  EXPECT_NEAR(texts[2]->size, 10, 1e-4);
}

TEST(Reader, TextOverTransparentShapesDrawnOnTheCanvasMatchesMutoolDraw) {
  // Opaque and transparent text over a transparent shape, stroked text, and a fill clipped by text.
  expect_drawn_like_mutool(
      written("0.2 0 0 0 k 0 0 200 100 re f\n"
              "q /T gs 0 0.8 0 0 k 20 20 100 60 re f Q\n"
              "BT 0 0 0 1 k /F 36 Tf 10 50 Td " + shown("Wave") + " Tj ET\n"
              "q /T gs BT 0.9 0 0 0 k /F 30 Tf 90 15 Td " + shown("Ink") + " Tj ET Q\n"
              "BT 1 Tr 2 w 0 0 1 0 K /F 40 Tf 120 60 Td " + shown("S") + " Tj ET\n"
              "q BT 7 Tr /F 48 Tf 150 10 Td " + shown("O") + " Tj ET 0 0 0 0.7 k 140 0 60 100 re f Q\n",
              kTtf, "<< /ExtGState << /T << /ca 0.5 >> >> >>"),
      2, 8);
}

TEST(Reader, StrokedClippingAndInvisibleText) {
  const auto r = read_pdf(written("BT 1 Tr 0 0 0 1 K /F 20 Tf 10 40 Td " + shown("AB") + " Tj ET\n"
                                  "BT 3 Tr /F 20 Tf 10 10 Td " + shown("CD") + " Tj ET\n"
                                  "q BT 7 Tr /F 20 Tf 100 40 Td " + shown("EFG") + " Tj ET 0 0 0 1 k 0 0 200 100 re f Q\n"
                                  "BT 7 Tr /F 20 Tf 100 10 Td " + shown("HI") + " Tj ET\n"));
  ASSERT_TRUE(r) << r.error().text();
  const auto& items = r->first.items;
  // Stroked glyphs are fills of their outlines; invisible ones leave nothing; the clipping text
  // clips the fill after it, and the clip with nothing in it vanishes.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<FillItem>(items[0]));
  EXPECT_TRUE(std::holds_alternative<FillItem>(items[1]));
  const auto* clip = std::get_if<GroupItem>(&items[2]);
  ASSERT_TRUE(clip);
  ASSERT_TRUE(clip->clip);
  EXPECT_EQ(subpaths(*clip->clip), 3u);
  EXPECT_EQ(r->second.clip_glyphs, 5u);
}

TEST(Reader, FontsAreKeptWhereTheWriterEmbedsThem) {
  ReadOptions probed;
  probed.probe = font::embeds;
  struct Case {
    const char* name;
    std::string pdf;
    const ReadOptions* options;
    std::optional<std::string> magic;  ///< the kept program's first four bytes; none for no font
  };
  const ReadOptions plain;
  const Case cases[] = {
      {"TrueType", written("BT /F 12 Tf 10 10 Td <0024002B> Tj ET"), &probed, std::string("\0\1\0\0", 4)},
      {"CFF", written("BT /F 12 Tf 10 10 Td <0024002B> Tj ET", kOtf), &probed, std::string("OTTO")},
      {"no probe", written("BT /F 12 Tf 10 10 Td <0024002B> Tj ET"), &plain, std::nullopt},
      {"a substitute", page("BT /F1 12 Tf 10 10 Td (AH) Tj ET",
                            "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
       &probed, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_pdf(c.pdf, *c.options);
    ASSERT_TRUE(r) << r.error().text();
    std::vector<const TextItem*> texts;
    texts_of(r->first.items, texts);
    ASSERT_EQ(texts.size(), 1u);
    const auto& t = *texts[0];
    EXPECT_EQ(t.glyphs.size(), 2u);
    EXPECT_FALSE(t.outline.is_empty());
    ASSERT_EQ(t.font.has_value(), c.magic.has_value());
    if (!c.magic) continue;
    const auto& data = *(*t.font)->data;
    ASSERT_GE(data.size(), 4u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 4), *c.magic);
  }
}

// A Type 3 font /F3 over objects from 5: glyph procedures by name, shown by the codes from 97 on;
// `fonts` and `resources` are the glyphs' besides the font itself.
struct Type3Page {
  std::string resources;
  std::vector<std::string> objects;
};

Type3Page type3_font(const std::vector<std::pair<std::string, std::string>>& glyphs,
                     const std::string& fonts = "", const std::string& resources = "") {
  std::string procs, names, widths;
  Type3Page out;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const auto& [name, proc] = glyphs[i];
    procs += fmt::format("/{} {} 0 R ", name, 6 + i);
    names += "/" + name + " ";
    widths += "1000 ";
    out.objects.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", proc.size(), proc));
  }
  out.objects.insert(
      out.objects.begin(),
      fmt::format("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 "
                  "0.001 0 0] /CharProcs << {}>> /Encoding << /Type /Encoding /Differences [97 {}] >> "
                  "/FirstChar 97 /LastChar {} /Widths [{}] /Resources << /Font << /F3 5 0 R {}>> {}>> >>",
                  procs, names, 96 + glyphs.size(), widths, fonts, resources));
  out.resources = "<< /Font << /F3 5 0 R >> >>";
  return out;
}

TEST(Reader, Type3GlyphsJoinRunsAsOutlinesOrBecomeGroups) {
  // a: shape only (d1), its colour ignored; b: its own colour, that of the text; c: two colours.
  const auto font = type3_font({
      {"a", "1000 0 0 0 800 800 d1 0 0 0 1 k 100 0 600 800 re f"},
      {"b", "1000 0 d0 0 1 0 0 k 0 0 500 500 re 600 0 300 300 re f*"},
      {"c", "1000 0 d0 0 1 0 0 k 0 0 400 800 re f 0 0 0 1 k 500 0 400 800 re f"},
  });
  const std::string content = "BT 0 1 0 0 k /F3 20 Tf 10 40 Td (aab) Tj (c) Tj ET";
  const std::string pdf = page(content, font.resources, font.objects);
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  const auto& items = r->first.items;
  ASSERT_EQ(items.size(), 2u);
  const auto* run = std::get_if<TextItem>(&items[0]);
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->font);
  EXPECT_EQ(run->glyphs.size(), 3u);
  EXPECT_EQ(run->text, "aab");
  EXPECT_EQ(subpaths(run->outline), 4u);
  EXPECT_NEAR(run->glyphs[2].x, 40, 1e-9);
  EXPECT_NEAR(run->size, 20, 1e-9);
  const auto* group = std::get_if<GroupItem>(&items[1]);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->text, "c");
  EXPECT_EQ(group->items.size(), 2u);
  expect_drawn_like_mutool(pdf, 2, 8);
}

// A Type 3 glyph drawn inside n soft masks, each mask's group drawing under the next; a Type 3
// glyph cannot draw one of its own (the interpreter refuses Type 3 fonts inside their glyphs), so
// masks make the nesting.
std::string type3_in_masks(int n) {
  std::vector<std::string> extra;
  const int font = 5 + n;
  for (int i = 0; i < n; ++i) {
    const bool last = i + 1 == n;
    const std::string content = last ? "0 0 0 0.5 k BT /F3 20 Tf 10 40 Td (a) Tj ET" : "/G gs 0 0 0 0.5 k 0 0 200 100 re f";
    const std::string res =
        last ? fmt::format("/Resources << /Font << /F3 {} 0 R >> >> ", font)
             : fmt::format("/Resources << /ExtGState << /G << /SMask << /S /Luminosity /G {} 0 R >> >> >> >> ", 6 + i);
    extra.push_back(fmt::format("<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency >> "
                                "{}/Length {} >>\nstream\n{}\nendstream",
                                res, content.size(), content));
  }
  const std::string proc = "1000 0 0 0 800 800 d1 0 0 800 800 re f";
  extra.push_back(fmt::format("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 "
                              "0] /CharProcs << /a {} 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
                              "/FirstChar 97 /LastChar 97 /Widths [1000] >>",
                              font + 1));
  extra.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", proc.size(), proc));
  return page("/G gs 0 0 0 1 k 0 0 10 10 re f", "<< /ExtGState << /G << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>",
              extra);
}

TEST(Reader, Type3GlyphsNestAtMostTheirBound) {
  // The page, the masks and the glyph: at most k_max_nested_readers readers inside the page's.
  const auto kept = read_pdf(type3_in_masks(int(k_max_nested_readers) - 1));
  ASSERT_TRUE(kept) << kept.error().text();
  const auto deeper = read_pdf(type3_in_masks(int(k_max_nested_readers)));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().kind, ReadError::Kind::interpreter);
  // Without the glyph the same masks read.
  std::string masks_only = type3_in_masks(int(k_max_nested_readers));
  masks_only.replace(masks_only.find("(a) Tj"), 6, "10 w  ");
  EXPECT_TRUE(read_pdf(masks_only));
}

// A clipping Type 3 text makes its clip of what its glyphs (declared with d1) fill: both fill
// rules, strokes as their outlines and image masks as their rectangles; a fill over the page shows
// through them only.
TEST(Reader, Type3GlyphsClipByTheShapesTheyDraw) {
  const auto font = type3_font({
      {"a", "1000 0 0 0 800 800 d1 100 0 600 800 re f"},
      {"b", "1000 0 0 0 1000 1000 d1 0 0 900 900 re 300 300 300 300 re f* 80 w 100 950 m 900 950 l S"},
      {"c",
       "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm BI /IM true /W 8 /H 8 /BPC 1 /F /AHx ID "
       "FF81BDA5A5BD81FF> EI Q"},
  });
  const std::string content =
      "0 0 0 0.2 k 0 0 200 100 re f BT 7 Tr /F3 40 Tf 10 30 Td (abc) Tj ET 0.7 0 0.3 0 k 0 0 200 100 re f";
  const std::string pdf = page(content, font.resources, font.objects);
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->second.clip_glyphs, 3u);
  // The page's grey, then the fill inside the glyphs' clip.
  const auto& items = r->first.items;
  ASSERT_EQ(items.size(), 2u);
  const auto* clip = std::get_if<GroupItem>(&items[1]);
  ASSERT_TRUE(clip);
  ASSERT_TRUE(clip->clip);
  const auto box = clip->clip->bounding_box();
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->x0, 14, 1e-4);
  // c's mask paints its inner six of eight columns (set bits paint nothing): 95 to 125.
  EXPECT_NEAR(box->x1, 125, 1e-4);
  // b's hole and c's image mask leave holes in the clip.
  EXPECT_GE(subpaths(*clip->clip), 4u);
  expect_drawn_like_mutool(pdf, 2, 8);
}

// A clipping text of one Type 3 glyph: the page's grey, then a fill over the page within the
// glyph's clip; `extra` objects follow the glyph's procedure.
std::string type3_clip_page(const std::string& proc, const std::string& fonts = "",
                            const std::string& resources = "", const std::vector<std::string>& extra = {}) {
  auto font = type3_font({{"a", "1000 0 0 0 1000 1000 d1 " + proc}}, fonts, resources);
  font.objects.insert(font.objects.end(), extra.begin(), extra.end());
  return page(
      "0 0 0 0.2 k 0 0 200 100 re f BT 7 Tr /F3 80 Tf 10 10 Td (a) Tj ET 0.7 0 0.3 0 k 0 0 200 100 re f",
      font.resources, font.objects);
}

// A clipping Type 3 glyph clips by all it paints, within the clips it opens itself: fills under
// clips, images (whole, or what a colour key or soft mask leaves), text of another font, shadings
// (their band, their BBox, the page under a pattern's Background), meshes (their triangles) and
// tiling patterns (the cell's shapes within each copy of the cell), whatever their colour.
TEST(Reader, Type3GlyphsClipByAllTheyPaint) {
  const std::string axial =
      "/ShadingType 2 /ColorSpace /DeviceGray /Coords [200 0 700 0] /Function << "
      "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  // Radial shadings whose circles lie apart: stopping at both ends, the start or the end extended.
  std::string apart;
  for (const auto& [key, coords, extend] :
       {std::tuple{"RA", "250 500 150 750 500 200", "false false"}, std::tuple{"RS", "250 500 150 750 400 200", "true false"},
        std::tuple{"RE", "300 500 100 700 500 250", "false true"}})
    apart += fmt::format(
        "/{} << /ShadingType 3 /ColorSpace /DeviceGray /Coords [{}] /Extend [{}] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> ",
        key, coords, extend);
  const std::string shadings = fmt::format(
      "/Shading << /A << {0} >> /B << {0} /BBox [0 0 1000 400] /Extend [true true] >> /R << /ShadingType 3 "
      "/ColorSpace /DeviceGray /Coords [500 500 100 500 500 400] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [0] /C1 [1] /N 1 >> >> /G << {0} /Background [0.5] >> /M 7 0 R {1} >> /Pattern << /P << /PatternType 2 "
      "/Shading << {0} /Extend [true true] >> >> /Q << /PatternType 2 /Shading << {0} /Background [0.5] >> >> "
      "/QM << /PatternType 2 /Shading 8 0 R >> /T 11 0 R >> /XObject << /I 9 0 R >>",
      axial, apart);
  // Two triangles of a free-form mesh wound against each other: (100, 100), (900, 100), (500, 900)
  // and (100, 800), (900, 800), (500, 0).
  const std::string triangle =
      "00 1999 1999 00  00 E666 1999 80  00 8000 E666 FF  00 1999 CCCC 00  00 E666 CCCC 80  00 8000 0000 FF";
  const std::string mesh = fmt::format(
      "<< /ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
      "/Decode [0 1000 0 1000 0 1] /Filter /ASCIIHexDecode /Length {} >>\nstream\n{}>\nendstream",
      triangle.size() + 1, triangle);
  // Its soft mask leaves the right half.
  const std::string image =
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /SMask 10 0 R /Filter /ASCIIHexDecode /Length 5 >>\nstream\n0080>\nendstream";
  const std::string smask =
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
      "/BitsPerComponent 8 /Filter /ASCIIHexDecode /Length 5 >>\nstream\n00FF>\nendstream";
  // Its fill runs past the cell, which holds it.
  const std::string cell_content = "0 0 150 60 re f";
  const std::string cell = fmt::format(
      "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 100] /XStep 200 /YStep 200 /Resources << >> "
      "/Length {} >>\nstream\n{}\nendstream",
      cell_content.size(), cell_content);
  std::string background_mesh = mesh;
  background_mesh.insert(2, " /Background [0.5]");
  struct Case {
    const char* name;
    std::string proc;
  };
  const std::vector<Case> cases = {
      {"fills under clips", "0 0 500 500 re W n 200 0 800 1000 re W n 0 0 0 1 k 100 100 800 800 re f"},
      {"an even-odd clip and a stroke", "0 0 900 900 re 300 300 300 300 re W* n 80 w 0 450 m 1000 450 l S"},
      {"a clip popped", "q 0 0 300 300 re W n 0 0 1000 1000 re f Q 600 600 300 300 re f"},
      {"an image", "q 600 0 0 800 300 100 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00FF8040> EI Q"},
      {"an image by its colour key",
       "q 800 0 0 800 100 100 cm BI /W 4 /H 1 /CS /G /BPC 8 /Mask [255 255] /F /AHx ID 00FFFF00> EI Q"},
      {"an image by its soft mask", "q 800 0 0 800 100 100 cm /I Do Q"},
      {"text of another font", "BT /H 900 Tf 100 100 Td (IL) Tj ET"},
      {"a shading stopping at its ends", "0 0 1000 1000 re W n /A sh"},
      {"a shading in its BBox, under a clip", "0 0 600 1000 re W n /B sh"},
      {"a radial shading whose circles nest", "0 0 1000 1000 re W n /R sh"},
      {"a radial shading whose circles lie apart", "0 0 1000 1000 re W n /RA sh"},
      {"circles apart, the start extended", "0 0 1000 1000 re W n /RS sh"},
      {"circles apart, the end extended", "0 0 1000 1000 re W n /RE sh"},
      {"a shading pattern", "/Pattern cs /P scn 100 100 500 500 re f"},
      {"a shading pattern's Background", "/Pattern cs /Q scn 100 100 800 500 re f"},
      {"a Background in a clip just opened", "0 0 1000 1000 re W n /G sh"},
      {"a mesh", "/M sh"},
      {"a mesh pattern's Background", "/Pattern cs /QM scn 100 100 800 500 re f"},
      {"a tiling pattern", "/Pattern cs /T scn 0 0 1000 900 re f"},
      {"fills wound against each other", "0 0 600 600 re f 900 400 m 300 400 l 300 900 l 900 900 l h f"},
      {"text and a shading", "BT /H 900 Tf 100 100 Td (IL) Tj ET 0 0 1000 1000 re W n /A sh"},
      {"an image and text", "q 800 0 0 800 100 100 cm /I Do Q BT /H 900 Tf 100 100 Td (IL) Tj ET"},
      {"a mesh, an image and a fill",
       "/M sh q 600 0 0 800 300 100 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00FF8040> EI Q 0 0 1000 300 re "
       "f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf =
        type3_clip_page(c.proc, "/H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> ", shadings,
                        {mesh, background_mesh, image, smask, cell});
    const auto r = read_pdf(pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.clip_glyphs, 1u);
    const auto& items = r->first.items;
    ASSERT_EQ(items.size(), 2u);
    const auto* clip = std::get_if<GroupItem>(&items[1]);
    ASSERT_TRUE(clip && clip->clip);
    expect_drawn_like_mutool(pdf, 2, 8);
  }
  // The sh operator ignores a Background (mutool paints it): the clip is the band, 26 to 66 across.
  const auto r = read_pdf(type3_clip_page("0 0 1000 1000 re W n 300 300 10 10 re f /G sh", "", shadings));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->first.items.size(), 2u);
  const auto* clip = std::get_if<GroupItem>(&r->first.items[1]);
  ASSERT_TRUE(clip && clip->clip);
  const auto box = clip->clip->bounding_box();
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->x0, 26, 1e-3);
  EXPECT_NEAR(box->x1, 66, 1e-3);
  EXPECT_NEAR(box->y0, 10, 1e-3);
  EXPECT_NEAR(box->y1, 90, 1e-3);
}

// The glyph's clips and what it paints meet in the arrangement, which bounds its work by the
// segments it is given: past them the page fails.
TEST(Reader, Type3ClipsWithinTheirOwnClipsAreBoundedBySegments) {
  const auto squares = [](std::size_t n) {
    std::string proc = "0 0 1000 1000 re W n ";
    for (std::size_t i = 0; i < n; ++i)
      proc += fmt::format("{} {} 10 10 re ", 5 + 20 * (i % 48), 5 + 20 * (i / 48));
    return proc + "f";
  };
  // Four segments a square, four the clip.
  const auto kept = read_pdf(type3_clip_page(squares(geom::k_max_sweep_segments / 4 - 1)));
  ASSERT_TRUE(kept) << kept.error().text();
  const auto* clip = std::get_if<GroupItem>(&kept->first.items[1]);
  ASSERT_TRUE(clip && clip->clip);
  EXPECT_EQ(subpaths(*clip->clip), geom::k_max_sweep_segments / 4 - 1);
  const auto over = read_pdf(type3_clip_page(squares(geom::k_max_sweep_segments / 4)));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, ReadError::Kind::interpreter);
}

// A glyph's image mask clips by its rectangles up to the tracer's bound; a mask of more has no
// clip form (a text clip is no mask) and fails the page.
TEST(Reader, Type3ImageMasksClipUpToTheRectangleBound) {
  // A checkerboard 128 samples wide: one rectangle a painted sample, 64 a row.
  const auto board = [](std::size_t rows) {
    std::string hex;
    for (std::size_t r = 0; r < rows; ++r) hex += std::string(32, r % 2 ? '5' : 'A');
    return fmt::format("q 1000 0 0 1000 0 0 cm BI /IM true /W 128 /H {} /BPC 1 /F /AHx ID {}> EI Q", rows,
                       hex);
  };
  const std::size_t rows = shade::k_max_stencil_rects / 64;
  const auto kept = read_pdf(type3_clip_page(board(rows)));
  ASSERT_TRUE(kept) << kept.error().text();
  const auto* clip = std::get_if<GroupItem>(&kept->first.items[1]);
  ASSERT_TRUE(clip && clip->clip);
  EXPECT_EQ(subpaths(*clip->clip), shade::k_max_stencil_rects);
  const auto over = read_pdf(type3_clip_page(board(rows + 1)));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, ReadError::Kind::interpreter);
}

// A clipping Type 3 glyph that paints through a soft mask, or whose tiling cell holds images, clips
// or masks, gives partial coverage: the text's clip becomes an alpha mask of what all its glyphs
// paint, the shape glyph beside it (b, 24 wide) kept as a fill, also where the mask holds clipping
// text of its own.
TEST(Reader, Type3ClipsOfPartialCoverageMaskWhatTheyEnclose) {
  const auto stream = stream_object;
  const auto cell = tiling_cell;
  const auto clip_page = [](const std::string& proc, const std::string& resources, const std::string& object,
                            const std::string& text = "ab") {
    auto font = type3_font({{"a", "1000 0 0 0 1000 1000 d1 " + proc},
                            {"b", "1000 0 0 0 1000 1000 d1 100 100 300 800 re f"}},
                           "", resources);
    font.objects.push_back(object);
    return page(fmt::format("0 0 0 0.2 k 0 0 200 100 re f BT 7 Tr /F3 80 Tf 10 10 Td ({}) Tj ET 0.7 0 0.3 0 k 0 0 "
                            "200 100 re f",
                            text),
                font.resources, font.objects);
  };
  const std::string mask = stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Group << /S /Transparency >>",
                                  "0.5 g 0 0 1000 1000 re f 1 g 0 0 500 500 re f");
  const std::string clipping_mask =
      stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Group << /S /Transparency >> /Resources << /Font "
             "<< /H << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
             "BT 7 Tr /H 900 Tf 100 100 Td (I) Tj ET 0.5 g 0 0 1000 1000 re f");
  struct Case {
    const char* name;
    std::string pdf;
    std::size_t fills;  // the mask group's fills: b's outline, then what a paints as fills
    double b = 98;      // where b starts
    std::uint32_t clip_glyphs = 2;
  };
  const Case cases[] = {
      {"a soft mask", clip_page("0 0 0 1 k 0 0 500 1000 re f /G gs 0 0 1000 1000 re f",
                                "/ExtGState << /G << /SMask << /S /Luminosity /G 8 0 R >> >> >>", mask),
       2},
      {"a tiling cell of an image",
       clip_page("/Pattern cs /T scn 0 0 1000 1000 re f", "/Pattern << /T 8 0 R >>",
                 cell("q 50 0 0 50 0 0 cm BI /W 2 /H 2 /CS /G /BPC 8 /F /AHx ID 00FF8040> EI Q")),
       1},
      {"a tiling cell of a clip, under a clip of the glyph's",
       clip_page("0 0 700 1000 re W n /Pattern cs /T scn 0 0 1000 1000 re f", "/Pattern << /T 8 0 R >>",
                 cell("0 0 50 50 re W n 0 0 100 80 re f")),
       1},
      {"b first, then a soft mask holding clipping text",
       clip_page("/G gs 0 0 1000 1000 re f", "/ExtGState << /G << /SMask << /S /Luminosity /G 8 0 R >> >> >>",
                 clipping_mask, "ba"),
       1, 18, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = read_pdf(c.pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.clip_glyphs, c.clip_glyphs);
    const auto& items = r->first.items;
    ASSERT_EQ(items.size(), 2u);
    const auto* masked = std::get_if<GroupItem>(&items[1]);
    ASSERT_TRUE(masked);
    EXPECT_FALSE(masked->clip);
    ASSERT_TRUE(masked->mask);
    EXPECT_FALSE(masked->mask->luminosity);
    // What the mask applies to: the fill over the page after the text.
    ASSERT_EQ(masked->items.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<FillItem>(masked->items[0]));
    const auto& painted = masked->mask->group.items;
    ASSERT_GE(painted.size(), c.fills);
    const auto* b = std::get_if<FillItem>(&painted[0]);
    ASSERT_TRUE(b);
    const auto box = b->path.bounding_box();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0, c.b, 1e-4);
    EXPECT_NEAR(box->x1, c.b + 24, 1e-4);
    EXPECT_EQ(std::size_t(std::count_if(painted.begin(), painted.end(),
                                        [](const Item& i) { return std::holds_alternative<FillItem>(i); })),
              c.fills);
    EXPECT_GT(painted.size(), c.fills);
  }
}

// A text object that strokes and clips clips by its Type 3 glyphs as they fill, as mutool draws
// them: their stroke (20 points wide) adds nothing to the clip.
TEST(Reader, Type3GlyphsOfStrokedClipsClipByTheirFill) {
  const auto font = type3_font({{"a", "1000 0 0 0 1000 1000 d1 100 100 800 800 re f"}});
  for (const int mode : {5, 6}) {
    SCOPED_TRACE(mode);
    const std::string pdf = page(fmt::format("0 0 0 0.2 k 0 0 200 100 re f BT {} Tr 20 w 0 1 0 0 K 1 0 0 0 k "
                                             "/F3 80 Tf 10 10 Td (aa) Tj ET 0.7 0 0.3 0 k 0 0 200 100 re f",
                                             mode),
                                 font.resources, font.objects);
    const auto r = read_pdf(pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.clip_glyphs, 2u);
    const auto& items = r->first.items;
    ASSERT_FALSE(items.empty());
    const auto* clip = std::get_if<GroupItem>(&items.back());
    ASSERT_TRUE(clip && clip->clip);
    const auto box = clip->clip->bounding_box();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0, 18, 1e-4);
    EXPECT_NEAR(box->x1, 162, 1e-4);
    EXPECT_NEAR(box->y0, 18, 1e-4);
    expect_drawn_like_mutool(pdf, 2, 8);
  }
}

// A glyph's tiling pattern whose cell fills nothing inside itself adds no segments, so the copies
// meet the 10,000-tile bound before the arrangement's: 100 × 100 copies read, a row more fails.
TEST(Reader, Type3TilingClipsCopyAtMost10000Tiles) {
  const std::string content = "5 5 1 1 re f";
  const std::string cell = fmt::format(
      "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Resources << >> "
      "/Length {} >>\nstream\n{}\nendstream",
      content.size(), content);
  for (const auto& [fill, kept] : {std::pair{"0 0 98 98 re f", true}, std::pair{"0 0 98 99 re f", false}}) {
    SCOPED_TRACE(fill);
    const auto r = read_pdf(
        type3_clip_page(fmt::format("/Pattern cs /T scn {}", fill), "", "/Pattern << /T 7 0 R >>", {cell}));
    if (!kept) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind, ReadError::Kind::interpreter);
      continue;
    }
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->second.clip_glyphs, 1u);
    ASSERT_EQ(r->first.items.size(), 2u);
    const auto* clip = std::get_if<GroupItem>(&r->first.items[1]);
    ASSERT_TRUE(clip && clip->clip);
    EXPECT_EQ(subpaths(*clip->clip), 0u);
  }
}

}  // namespace
}  // namespace vt::prepress::flatten::pdf
