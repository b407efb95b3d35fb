// Text export: embedded subset fonts seen by pdffonts, the text pdftotext and mutool read back,
// glyph positions in mutool's trace, licence refusals, font limits and byte-for-byte repeats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <sys/mman.h>

#include <qpdf/QPDFObjectHandle.hh>

#include "base/log.h"
#include "doc/asset.h"
#include "images/codec.h"
#include "base/utf8.h"
#include "pdf/write/font.h"
#include "pdfread/font_cff.h"
#include "pdf/tests/text_fixtures.h"
#include "pdf/text.h"

namespace vt::pdf {
namespace {

using namespace test_text;
using render::test::dejavu;

/// pdffonts' rows below its header: name, type, encoding, emb, sub, uni.
struct FontRow {
  std::string name, type, emb, sub, uni;
};
std::vector<FontRow> pdffonts(const std::string& pdf) {
  std::istringstream in(tool(pdf, "pdffonts {} 2>&1"));
  std::vector<FontRow> rows;
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) {
  }
  while (std::getline(in, line)) {
    // name type… encoding emb sub uni object ID: the three flags stand before the object number.
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() < 7) continue;
    const std::size_t n = w.size();
    FontRow r{w[0], w[1], w[n - 5], w[n - 4], w[n - 3]};
    for (std::size_t i = 2; i + 6 < n; ++i) r.type += " " + w[i];
    rows.push_back(r);
  }
  return rows;
}

std::string fs_family(const fonts::FaceRef& f) { return f->family() + " " + f->style(); }

TEST(TextFonts, EveryFaceIsEmbeddedAsASubsetWithUnicode) {
  const std::string serif_var = std::string(VT_TEST_FONT_DIR) +
                                "/downloads/source-serif_4.5.1/package/VAR/SourceSerif4Variable-Roman.ttf";
  struct Case {
    fonts::FaceRef face;
    std::string text, type;
  };
  const std::vector<Case> cases{
      {dejavu(), "Hello DejaVu", "CID TrueType"},
      {face_of(std::string(VT_TEST_FONT_DIR) + "/SourceSerif4-Regular.ttf", "Source Serif 4", "Regular"),
       "Serif text", "CID TrueType"},
      {face_of(kNotoCjk, "Noto Sans CJK JP", "Regular"), "漢字とかな", "CID Type 0C"},
      {face_of(serif_var, "Source Serif 4 Variable", "Bold", 0, {{0x77676874, 700}}), "Bold instance",
       "CID TrueType"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fs_family(c.face));
    Scene scene(c.text);
    scene.frame().lines.push_back(line_of(c.face, c.text, 0, c.text.size(), 14, 10, 40));
    auto report = scene.export_pdf();
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_TRUE(report->warnings.empty());
    const auto rows = pdffonts(text_of(*report));
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].type, c.type);
    EXPECT_EQ(rows[0].emb + rows[0].sub + rows[0].uni, "yesyesyes");
    EXPECT_EQ(rows[0].name.find('+'), 6U) << rows[0].name;
    EXPECT_TRUE(std::all_of(rows[0].name.begin(), rows[0].name.begin() + 6, [](char ch) { return ch >= 'A' && ch <= 'Z'; }));
    EXPECT_EQ(tool(text_of(*report), "pdftotext -raw {} - 2>&1"), c.text + "\n\f");
    EXPECT_TRUE(test_pdf::qpdf_check(text_of(*report)));
  }
}

TEST(TextFonts, TheVariableInstanceIsEmbeddedAtItsWeight) {
  // The subset of wght 700 draws thicker stems than the default instance's (wght 400).
  const std::string path = std::string(VT_TEST_FONT_DIR) +
                           "/downloads/source-serif_4.5.1/package/VAR/SourceSerif4Variable-Roman.ttf";
  auto ink = [&](float weight) {
    Scene scene("llll");
    const auto face = face_of(path, "Source Serif 4 Variable", "W", 0, {{0x77676874, weight}});
    scene.frame().lines.push_back(line_of(face, "llll", 0, 4, 60, 10, 100));
    auto report = scene.export_pdf();
    VT_CHECK(report.has_value(), "export failed");
    const std::string pgm = tool(text_of(*report), "pdftoppm -r 72 -gray -singlefile {}");
    std::size_t dark = 0;
    for (std::size_t i = pgm.size() - 300 * 200; i < pgm.size(); ++i) dark += std::uint8_t(pgm[i]) < 128;
    return dark;
  };
  const std::size_t regular = ink(400), bold = ink(700);
  EXPECT_GT(regular, 200U);
  EXPECT_GT(bold, regular * 5 / 4);
}

TEST(TextFonts, FacesWhoseLicenceForbidsEmbeddingAreOutlinedWithTheWarning) {
  // fsType 2: restricted-licence embedding; 0x0200: bitmap embedding only. Both become outlines.
  for (auto [bits, style] : {std::pair<std::uint16_t, const char*>{0x0002, "Restricted"}, {0x0200, "Bitmap"}}) {
    SCOPED_TRACE(style);
    const auto face = dejavu_licensed(bits, style);
    Scene scene("Licensed");
    scene.frame().lines.push_back(line_of(face, "Licensed", 0, 8, 14, 10, 40));
    auto report = scene.export_pdf();
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_EQ(report->warnings, std::vector<std::string>{fmt::format(
                                    "font `DejaVu Sans {}` could not be embedded; its text was drawn as outlines", style)});
    EXPECT_TRUE(pdffonts(text_of(*report)).empty());
    // The outlines are there: the page is not blank.
    EXPECT_NE(tool(text_of(*report), "mutool trace {} 1 2>&1").find("<fill_path"), std::string::npos);
  }
  // The unpatched face embeds.
  Scene scene("Licensed");
  scene.frame().lines.push_back(line_of(dejavu_licensed(0, "Book"), "Licensed", 0, 8, 14, 10, 40));
  auto report = scene.export_pdf();
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->warnings.empty());
  EXPECT_EQ(pdffonts(text_of(*report)).size(), 1U);
}

TEST(TextFonts, AFaceTheWriterRefusesIsOutlinedWithTheWarningAndALogLine) {
  const auto face = dejavu_licensed(0, "Outlineless", true);
  std::vector<std::pair<std::string, std::string>> logged;
  auto previous = base::set_log_sink([&](base::LogLevel level, std::string_view target, std::string_view message) {
    if (level == base::LogLevel::warn) logged.emplace_back(target, message);
  });
  Scene scene("Refused");
  scene.frame().lines.push_back(line_of(face, "Refused", 0, 7, 14, 10, 40));
  auto report = scene.export_pdf();
  base::set_log_sink(previous);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->warnings, std::vector<std::string>{
                                  "font `DejaVu Sans Outlineless` could not be embedded; its text was drawn as outlines"});
  const std::vector<std::pair<std::string, std::string>> want{
      {"vellumtrove_pdf::text", "PDF font `DejaVu Sans Outlineless` could not be embedded: font could not be read for embedding"}};
  EXPECT_EQ(logged, want);
  EXPECT_TRUE(pdffonts(text_of(*report)).empty());
}

TEST(TextFonts, LoadingChecksItsLimits) {
  const auto bytes = render::test::file_bytes(render::test::kDejaVu);
  using Axes = std::vector<write::FontAxis>;
  auto kind = [&](const std::optional<Axes>& axes) {
    auto f = write::font(bytes, 0, axes);
    return f ? std::optional<write::WriteErrorKind>() : std::optional(f.error().kind);
  };
  EXPECT_EQ(kind(std::nullopt), std::nullopt);
  EXPECT_EQ(kind(Axes(write::kMaxFontCoordinates, {0x77676874, 400})), std::nullopt);
  EXPECT_EQ(kind(Axes(write::kMaxFontCoordinates + 1, {0x77676874, 400})), write::WriteErrorKind::font_coordinates);
  EXPECT_EQ(kind(Axes{{0x77676874, std::nanf("")}}), write::WriteErrorKind::font_coordinates);
  EXPECT_EQ(kind(Axes{{0x77676874, INFINITY}}), write::WriteErrorKind::font_coordinates);
  EXPECT_EQ(write::font(bytes, 1, std::nullopt).error().kind, write::WriteErrorKind::font_unreadable);
  const std::vector<std::byte> junk(64, std::byte{7});
  EXPECT_EQ(write::font(junk, 0, std::nullopt).error().kind, write::WriteErrorKind::font_unreadable);
  const write::WriteError coordinates{write::WriteErrorKind::font_coordinates, {}};
  EXPECT_EQ(coordinates.text(), "font variation coordinates must be finite and number at most 256");
  // One byte over the limit is refused on its length, before anything is read: the mapping is
  // never touched.
  const std::size_t over = write::kMaxFontBytes + 1;
  void* map = mmap(nullptr, over, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto big = write::font(std::span(static_cast<const std::byte*>(map), over), 0, std::nullopt);
  munmap(map, over);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, write::WriteErrorKind::font_too_large);
}

TEST(TextFonts, CidKeyedCffIsToldByItsTopDict) {
  // Header, a Name INDEX of "A", a Top DICT INDEX of one dictionary: ROS (391 392 0, 12 30), or a
  // FontBBox alone; then the same ROS cut short and an INDEX whose offsets point past the end.
  using Bytes = std::vector<std::uint8_t>;
  const Bytes head{1, 0, 4, 4, 0, 1, 1, 1, 2, 'A'};
  auto with = [&](Bytes top) {
    Bytes out = head;
    out.insert(out.end(), {0, 1, 1, 1, std::uint8_t(top.size() + 1)});
    out.insert(out.end(), top.begin(), top.end());
    return out;
  };
  const Bytes ros{0xf8, 0x1b, 0xf8, 0x1c, 0x8b, 0x0c, 0x1e};
  EXPECT_TRUE(write::cff_cid_keyed(with(ros)));
  EXPECT_FALSE(write::cff_cid_keyed(with({0x8b, 0x8b, 0x8b, 0x8b, 0x05})));
  // A real number holding the byte 30 as data is an operand, not the ROS operator.
  EXPECT_FALSE(write::cff_cid_keyed(with({0x1e, 0x1a, 0x0c, 0x1e, 0xff, 0x8b, 0x05})));
  Bytes cut = with(ros);
  cut.pop_back();
  EXPECT_FALSE(write::cff_cid_keyed(cut));
  EXPECT_FALSE(write::cff_cid_keyed(Bytes{1, 0, 4, 4, 0, 1, 4, 0xff, 0xff, 0xff, 0xff}));
  EXPECT_FALSE(write::cff_cid_keyed({}));
  // Two Top DICTs, the first one's end past the data: held to the data.
  EXPECT_FALSE(write::cff_cid_keyed(Bytes{1, 0x1a, 4, 4, 0, 1, 1, 1, 2, 'A', 0, 3, 1, 1, 'A', 0, 1, 1, 1, 1, 1, 1, 4,
                                          4, 0x1e, 0, 1, 'r', 0x8b, 1}));
}

TEST(TextFonts, TheSameInputGivesTheSameBytes) {
  const std::string story = "Twice the same bytes";
  Scene scene(story);
  scene.frame().lines.push_back(line_of(dejavu(), story, 0, story.size(), 12, 10, 40));
  // A fixed creation time: two exports on either side of a second's tick would differ in their dates.
  PdfOptions options;
  options.created = 0;
  auto a = scene.export_pdf(options), b = scene.export_pdf(options);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pdf, b->pdf);
}

TEST(TextFonts, SubsetsHoldOnlyTheGlyphsDrawn) {
  const auto cjk = render::test::file_bytes(kNotoCjk);
  const std::uint32_t few[] = {100, 200, 300};
  std::vector<std::uint32_t> many;
  for (std::uint32_t g = 1000; g < 4000; ++g) many.push_back(g);
  const std::string small = write::subset_bytes(cjk, 0, few, {}), large = write::subset_bytes(cjk, 0, many, {});
  ASSERT_FALSE(small.empty());
  EXPECT_LT(small.size(), 64U * 1024);
  EXPECT_GT(large.size(), small.size() * 10);
  EXPECT_LT(large.size(), cjk.size() / 5);
}

// [SECTION] The text read back

TEST(TextRead, AThreadedStoryReadsInOrderWithoutItsMarkers) {
  // Two frames; the story holds an anchor marker (U+E00B), which the composer leaves uninked.
  const std::string marker = base::utf8::encode(0xE00B);
  const std::string story = "The quick brown fox" + marker + " jumps\nover the lazy dog.";
  Scene scene(story, {{0, 0, 300, 90}, {0, 100, 300, 200}});
  const std::size_t first = story.find(" jumps"), second = story.find("over");
  auto one = line_of(dejavu(), story, 0, first - marker.size(), 12, 10, 30);
  auto mark = glyph(dejavu(), 0, one.end_x, 12, first - marker.size(), marker.size(), 0);
  mark.inked = false;
  one.glyphs.push_back(mark);
  auto two = line_of(dejavu(), story, first + 1, second - 2 - first, 12, 10, 50);
  scene.frame(0).lines = {one, two};
  scene.frame(1).lines = {line_of(dejavu(), story, second, story.size() - second, 12, 10, 30)};
  auto report = scene.export_pdf();
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(tool(text_of(*report), "pdftotext -raw {} - 2>&1"), "The quick brown fox\njumps\nover the lazy dog.\n\f");
}


/// What pdftotext and mutool read from the page, each without its trailing page end.
std::pair<std::string, std::string> read_back(const std::string& pdf) {
  std::string poppler = tool(pdf, "pdftotext -raw {} - 2>&1");
  std::string mupdf = tool(pdf, "mutool draw -q -F text {} 1 2>/dev/null");
  auto trim = [](std::string s) {
    // pdftotext wraps right-to-left words in embedding controls.
    for (const char* control : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E"})
      for (auto at = s.find(control); at != std::string::npos; at = s.find(control)) s.erase(at, 3);
    while (!s.empty() && (s.back() == '\f' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  };
  return {trim(poppler), trim(mupdf)};
}

TEST(TextRead, ClustersThatAreNotOneGlyphACharacterCarryTheirText) {
  const auto face = dejavu();
  const std::uint32_t f = face->glyph_for(U'f'), i = face->glyph_for(U'i'), fi = face->glyph_for(0xFB01),
                      e = face->glyph_for(U'e'), acute = face->glyph_for(0x0301), grave = face->glyph_for(0x0300),
                      beh = face->glyph_for(0x0628), tatweel = face->glyph_for(0x0640), three = face->glyph_for(U'3');
  ASSERT_TRUE(fi && acute && grave && tatweel && beh);
  const std::string var = base::utf8::encode(0xE100);
  struct Case {
    const char* name;
    std::string story;
    std::vector<compose::PlacedGlyph> glyphs;
    std::string expected;
    /// mutool 1.21 reads ToUnicode and no actual text: the tatweel keeps its character there.
    std::optional<std::string> mutool_expected = std::nullopt;
  };
  auto g = [&](std::uint32_t id, double x, std::uint64_t start, std::uint64_t len) {
    return glyph(face, id, x, 12, start, len);
  };
  std::vector<Case> cases;
  // One ligature glyph for two letters.
  cases.push_back({"ligature", "xfiy", {g(face->glyph_for(U'x'), 10, 0, 1), g(fi, 16, 1, 2), g(face->glyph_for(U'y'), 23, 3, 1)},
                   "xfiy"});
  // The font's own f and i sharing the range: each takes its letter.
  cases.push_back({"split pair", "fi", {g(f, 10, 0, 2), g(i, 14, 0, 0)}, "fi"});
  // A base and a mark sharing a range, the mark's glyph another mark than the character's own.
  {
    auto base = g(e, 10, 0, 3), mark = g(grave, 12, 0, 0);
    base.advance = 7;
    mark.advance = 0;
    cases.push_back({"mark pair", "e\u0301", {base, mark}, "e\u0301"});
  }
  // A tatweel the justifier added has no text of its own.
  {
    // At the face's own advances, as the justifier sets them.
    const double k = 12 / face->units_per_em(), a = face->advance(beh) * k, b = face->advance(tatweel) * k;
    cases.push_back({"tatweel", "\u0628\u0628", {g(beh, 10, 0, 2), g(tatweel, 10 + a, 2, 0), g(beh, 10 + a + b, 2, 2)},
                     "\u0628\u0628", "\u0628\u0640\u0628"});
  }
  // A text variable: the story holds a marker, the glyph its generated text.
  {
    auto v = g(three, 16, 1, var.size());
    v.set_label("3");
    cases.push_back({"variable", "p" + var + "q", {g(face->glyph_for(U'p'), 10, 0, 1), v, g(face->glyph_for(U'q'), 22, 1 + var.size(), 1)},
                     "p3q"});
  }
  (void)acute;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene(c.story);
    compose::Line line;
    line.baseline = 40;
    line.ascent = 10;
    line.descent = 3;
    line.end = c.story.size();
    line.glyphs = c.glyphs;
    scene.frame().lines.push_back(line);
    auto report = scene.export_pdf();
    ASSERT_TRUE(report) << report.error().text();
    EXPECT_TRUE(report->warnings.empty());
    auto [poppler, mupdf] = read_back(text_of(*report));
    // pdftotext sets a mark drawn over its base on a line of its own: only its characters count.
    std::erase(poppler, '\n');
    EXPECT_EQ(poppler, c.expected);
    EXPECT_EQ(mupdf, c.mutool_expected.value_or(c.expected));
  }
}

TEST(TextRead, ARunStartingWithTheMissingGlyphIsOutlinedAloneWithoutAWarning) {
  const auto face = dejavu();
  Scene scene("a?b");
  compose::Line line;
  line.baseline = 40;
  line.end = 3;
  line.glyphs = {glyph(face, face->glyph_for(U'a'), 10, 12, 0, 1), glyph(face, 0, 17, 12, 1, 1),
                 glyph(face, face->glyph_for(U'b'), 24, 12, 2, 1)};
  scene.frame().lines.push_back(line);
  auto report = scene.export_pdf();
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->warnings.empty());
  const std::string trace = tool(text_of(*report), "mutool trace {} 1 2>&1");
  // "a", the missing glyph's box as a path, then "b" in a text object of its own.
  EXPECT_EQ(test_export::count(trace, "<fill_text"), 2U);
  EXPECT_EQ(test_export::count(trace, "<fill_path"), 1U);
  EXPECT_LT(trace.find("unicode=\"a\""), trace.find("<fill_path"));
  EXPECT_GT(trace.find("unicode=\"b\""), trace.find("<fill_path"));
}

// [SECTION] Positions

struct Traced {
  double x = 0, y = 0;
  std::string unicode;
};
/// The value of attribute `name` in the element text starting at `at`; empty when absent.
std::string attribute(std::string_view text, std::size_t at, std::string_view name) {
  const std::size_t end = text.find('>', at);
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t k = text.find(key, at);
  if (k == std::string_view::npos || k > end) return {};
  const std::size_t v = k + key.size();
  return std::string(text.substr(v, text.find('"', v) - v));
}

std::vector<Traced> traced_glyphs(const std::string& trace) {
  std::vector<Traced> out;
  for (auto at = trace.find("<g "); at != std::string::npos; at = trace.find("<g ", at + 1))
    out.push_back({std::stod(attribute(trace, at, "x")), std::stod(attribute(trace, at, "y")),
                   attribute(trace, at, "unicode")});
  return out;
}

TEST(TextPositions, GlyphsStandWhereTheComposerPutThemWithScaleAndSkew) {
  // Justified text (advances wider than the font's), a raised glyph, at 80 % scale with 10° skew.
  const auto face = dejavu();
  const std::string story = "Wide, spaced text";
  for (auto [scale, skew] : {std::pair{1.0, 0.0}, std::pair{0.8, 10.0}}) {
    SCOPED_TRACE(scale);
    Scene scene(story);
    scene.composition.styles[0].skew = skew;
    compose::Line line = line_of(face, story, 0, story.size(), 12, 10, 40);
    double x = 10;
    for (std::size_t k = 0; k < line.glyphs.size(); ++k) {
      auto& gl = line.glyphs.mut()[k];
      gl.scale_x *= scale;
      gl.x = x;
      gl.advance = gl.advance * scale + 0.37;
      if (k == 3) gl.y = -2.5;
      x += gl.advance;
    }
    scene.frame().lines.push_back(line);
    auto report = scene.export_pdf();
    ASSERT_TRUE(report);
    const std::string trace = tool(text_of(*report), "mutool trace {} 1 2>&1");
    const auto glyphs = traced_glyphs(trace);
    ASSERT_EQ(glyphs.size(), line.glyphs.size());
    const double t = std::tan(skew * std::numbers::pi / 180), hs = scale;
    // The run's transform as the device sees it: a = the scale, c = −tan(skew), d = 1 (the page's
    // flip and the text matrix's cancel).
    const std::size_t text_at = trace.find("<fill_text");
    ASSERT_NE(text_at, std::string::npos);
    std::istringstream m(attribute(trace, text_at, "transform"));
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    m >> a >> b >> c >> d >> e >> f;
    EXPECT_NEAR(a, hs, 1e-4);
    EXPECT_NEAR(c, -t, 1e-4);
    EXPECT_NEAR(d, 1, 1e-4);
    // Through that transform, on the page (y down, the frame at its top-left): each glyph where
    // the composer put it, on the baseline plus its rise.
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
      const auto& gl = line.glyphs[k];
      EXPECT_NEAR(a * glyphs[k].x + c * glyphs[k].y + e, gl.x, 1e-3) << k;
      EXPECT_NEAR(b * glyphs[k].x + d * glyphs[k].y + f, line.baseline + gl.y, 1e-3) << k;
    }
    // The codes shown are the composition's glyph ids, in order: two bytes each in the strings of
    // the runs' arrays.
    const std::string qdf = test_pdf::qpdf(text_of(*report), "--qdf --object-streams=disable");
    std::vector<std::uint32_t> codes;
    for (auto at = qdf.find("] TJ"); at != std::string::npos; at = qdf.find("] TJ", at + 1)) {
      const std::size_t open = qdf.rfind("\n[", at) + 1;
      for (auto part : QPDFObjectHandle::parse(qdf.substr(open, at + 1 - open)).aitems()) {
        if (!part.isString()) continue;
        const std::string bytes = part.getStringValue();
        for (std::size_t k = 0; k + 1 < bytes.size(); k += 2)
          codes.push_back(std::uint32_t(static_cast<unsigned char>(bytes[k])) << 8 |
                          static_cast<unsigned char>(bytes[k + 1]));
      }
    }
    std::vector<std::uint32_t> ids;
    for (const auto& gl : line.glyphs) ids.push_back(gl.glyph);
    EXPECT_EQ(codes, ids);
    EXPECT_NE(trace.find("trm=\"12 0 0 -12\""), std::string::npos);
  }
}

TEST(TextPositions, UnderlinesJoinAcrossGapsUpToHalfAPoint) {
  const auto face = dejavu();
  for (auto [gap, rects] : {std::pair{0.5, 1U}, std::pair{0.6, 2U}, std::pair{0.0, 1U}}) {
    SCOPED_TRACE(gap);
    compose::ComposedStory story;
    story.styles = {render::test::run_style(), render::test::run_style()};
    for (auto& st : story.styles) {
      st.underline_on = true;
      st.underline = {"[Black]", 2, 1, 1};
    }
    compose::FrameText frame;
    compose::Line line;
    line.baseline = 40;
    auto a = glyph(face, face->glyph_for(U'a'), 10, 12, 0, 1, 7);
    auto b = glyph(face, face->glyph_for(U'b'), 17 + gap, 12, 1, 1, 7);
    b.style = 1;
    line.glyphs = {a, b};
    frame.lines.push_back(line);
    const auto rules = text::text_rules(story, frame, true);
    ASSERT_EQ(rules.size(), rects);
    EXPECT_DOUBLE_EQ(rules.front().rect.x0, 10);
    EXPECT_DOUBLE_EQ(rules.back().rect.x1, 24 + gap);
  }
}

// [SECTION] Pixels

TEST(TextPixels, TheTextPageLooksAsOurRendererDrawsIt) {
  // Large glyphs in two faces, an underline, a coloured run: our renderer's page against the
  // export drawn by pdftoppm and by mutool, compared away from glyph edges. Inside thin strokes
  // the rasterisers' coverage differs by up to 9 levels.
  constexpr int kLevels = 10;
  const std::string story = "Hamburgefonts\n漢字かな";
  Scene scene(story);
  // RGB colours: mutool, without colour management here, converts CMYK black on its own.
  scene.composition.styles[0].fill = "Blue";
  scene.composition.styles.push_back(render::test::run_style("Red"));
  scene.composition.styles[1].underline_on = true;
  scene.composition.styles[1].underline = {"Green", 6, 2, 1};
  scene.frame().lines.push_back(line_of(dejavu(), story, 0, 13, 48, 10, 60, 1));
  scene.frame().lines.push_back(line_of(face_of(kNotoCjk, "Noto Sans CJK JP", "Regular"), story, 14,
                                        story.size() - 14, 64, 10, 170));
  render::Renderer renderer;
  auto ours = renderer.render_page(scene.d, scene.cache, 0, false, {}, 1);
  ASSERT_TRUE(ours);
  auto report = scene.export_pdf();
  ASSERT_TRUE(report) << report.error().text();
  const std::string pdf = text_of(*report);
  // Premultiplied RGBA over white as RGB.
  std::vector<std::array<int, 3>> reference;
  for (std::size_t i = 0; i < std::size_t{ours->width} * ours->height; ++i) {
    const int a = ours->pixels[i * 4 + 3];
    reference.push_back({ours->pixels[i * 4] + 255 - a, ours->pixels[i * 4 + 1] + 255 - a, ours->pixels[i * 4 + 2] + 255 - a});
  }
  const std::uint32_t w = ours->width, h = ours->height;
  auto flat = [&](std::uint32_t x, std::uint32_t y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (reference[(y + dy) * w + x + dx] != reference[y * w + x]) return false;
    return true;
  };
  std::size_t inked = 0;
  for (std::uint32_t y = 1; y + 1 < h; ++y)
    for (std::uint32_t x = 1; x + 1 < w; ++x) inked += flat(x, y) && reference[y * w + x][1] < 128;
  EXPECT_GT(inked, 300U);
  for (const auto* command : {"pdftoppm -r 72 -singlefile {}", "mutool draw -q -r 72 -F ppm -o - {} 1"}) {
    SCOPED_TRACE(command);
    const std::string ppm = tool(pdf, std::string(command) + " 2>/dev/null");
    ASSERT_GE(ppm.size(), std::size_t{w} * h * 3);
    const std::string_view px(ppm.data() + ppm.size() - std::size_t{w} * h * 3, std::size_t{w} * h * 3);
    std::size_t bad = 0;
    for (std::uint32_t y = 1; y + 1 < h; ++y) {
      for (std::uint32_t x = 1; x + 1 < w; ++x) {
        if (!flat(x, y)) continue;
        for (int c = 0; c < 3; ++c)
          if (std::abs(int(std::uint8_t(px[(std::size_t{y} * w + x) * 3 + std::size_t(c)])) - reference[y * w + x][std::size_t(c)]) > kLevels) {
            ++bad;
            break;
          }
      }
    }
    EXPECT_EQ(bad, 0U);
  }
}

// [SECTION] Tables, strokes, gradients and tags

TEST(TextTables, CellsAreFilledAndTheirStrokesDrawnByKind) {
  // One cell filled red; a dashed segment with an odd pattern (written twice, butt caps) and a
  // solid one (projecting square caps); the cell's own text drawn nested.
  Scene scene("x");
  compose::TableFrag table;
  table.rect = {20, 20, 220, 80};
  compose::table::PlacedCell cell;
  cell.rect = {20, 20, 220, 80};
  cell.fill = compose::table::CellFill{"Red", 1};
  cell.origin = {30, 30};
  auto cell_story = std::make_shared<compose::ComposedStory>();
  cell_story->styles = {render::test::run_style()};
  compose::FrameText cell_text;
  cell_text.lines.push_back(line_of(dejavu(), "cell", 0, 4, 12, 0, 20));
  cell_story->frames.push_back(cell_text);
  cell.composition = cell_story;
  cell.text = doc::Story::with_text(doc::StoryId{8}, "cell", {});
  table.cells.push_back(cell);
  compose::table::StrokeSeg dashed;
  dashed.kind.kind = doc::StrokeType::Dashed{{3, 2, 1}};
  dashed.color = "Blue";
  dashed.gap_color = "[None]";
  dashed.weight = 1;
  dashed.p0 = {20, 20};
  dashed.p1 = {220, 20};
  auto solid = dashed;
  solid.kind.kind = doc::StrokeType::Solid{};
  solid.p0 = {20, 80};
  solid.p1 = {220, 80};
  table.strokes = {dashed, solid};
  scene.frame().tables.push_back(table);
  auto report = scene.export_pdf();
  ASSERT_TRUE(report) << report.error().text();
  const std::string trace = tool(text_of(*report), "mutool trace {} 1 2>/dev/null");
  EXPECT_EQ(test_export::count(trace, "<fill_path"), 1U);
  EXPECT_NE(trace.find("color=\"1 0 0\""), std::string::npos);
  ASSERT_EQ(test_export::count(trace, "<stroke_path"), 2U);
  const std::size_t first = trace.find("<stroke_path"), second = trace.find("<stroke_path", first + 1);
  EXPECT_EQ(attribute(trace, first, "dash"), "3 2 1 3 2 1");
  EXPECT_EQ(attribute(trace, first, "linecap"), "0,0,0");
  EXPECT_EQ(attribute(trace, second, "dash"), "");
  EXPECT_EQ(attribute(trace, second, "linecap"), "2,2,2");
  // The cell's text, at the cell's origin.
  const auto glyphs = traced_glyphs(trace);
  ASSERT_EQ(glyphs.size(), 4U);
  EXPECT_EQ(glyphs[0].unicode, "c");
  EXPECT_EQ(tool(text_of(*report), "pdftotext -raw {} - 2>&1"), "cell\n\f");
}

TEST(TextTables, AGraphicCellIsDrawnClippedToItsContentRectangle) {
  Scene scene("x");
  doc::Asset a;
  a.id = doc::AssetId{scene.d.alloc()};
  a.name = "cell.png";
  a.mime = "image/png";
  // Larger than the cell: what lies beyond the cell's content rectangle is cut.
  a.bytes = base::Shared<doc::Bytes>(::vt::images::codec::encode_png({4, 4, std::vector<std::uint8_t>(64, 255)}).value());
  const auto asset = scene.d.add_asset(std::move(a));
  compose::TableFrag table;
  table.rect = {20, 20, 220, 80};
  compose::table::PlacedCell cell;
  cell.rect = {20, 20, 220, 80};
  cell.inner = {25, 25, 215, 75};
  doc::Graphic g;
  g.asset = asset;
  g.size = {400, 400};
  cell.graphic = g;
  table.cells.push_back(cell);
  scene.frame().tables.push_back(table);
  auto report = scene.export_pdf();
  ASSERT_TRUE(report) << report.error().text();
  const std::string trace = tool(text_of(*report), "mutool trace {} 1 2>/dev/null");
  const auto image = trace.find("<fill_image");
  ASSERT_NE(image, std::string::npos) << trace;
  const auto clip = trace.rfind("<clip_path", image);
  ASSERT_NE(clip, std::string::npos);
  // The cell's content rectangle (the trace is y down from the page's top).
  const std::string clip_text = trace.substr(clip, image - clip);
  for (const char* corner : {"<moveto x=\"25\" y=\"25\"/>", "<lineto x=\"215\" y=\"25\"/>",
                             "<lineto x=\"215\" y=\"75\"/>", "<lineto x=\"25\" y=\"75\"/>"})
    EXPECT_NE(clip_text.find(corner), std::string::npos) << corner << clip_text;
  // The image at the content rectangle's corner, at the graphic's size.
  EXPECT_NE(trace.find("transform=\"400 0 -0 400 25 25\"", image), std::string::npos) << trace.substr(image, 200);
}

TEST(TextStrokes, AnOutsideStrokeIsDrawnTwiceAsWideAsOutlines) {
  for (bool filled : {true, false}) {
    SCOPED_TRACE(filled);
    Scene scene("Outside");
    auto& style = scene.composition.styles[0];
    style.fill = filled ? "[Black]" : "[None]";
    style.stroke = "Blue";
    style.stroke_weight = 1;
    style.stroke_behind_fill = true;
    scene.frame().lines.push_back(line_of(dejavu(), "Outside", 0, 7, 24, 10, 60));
    auto report = scene.export_pdf();
    ASSERT_TRUE(report);
    const std::string trace = tool(text_of(*report), "mutool trace {} 1 2>/dev/null");
    if (filled) {
      // The outlines stroked 2 pt wide, the real text filled over them.
      const std::size_t stroke = trace.find("<stroke_path");
      ASSERT_NE(stroke, std::string::npos);
      EXPECT_EQ(attribute(trace, stroke, "linewidth"), "2");
      EXPECT_GT(trace.find("<fill_text"), stroke);
      EXPECT_EQ(pdffonts(text_of(*report)).size(), 1U);
    } else {
      // Stroked text 2 pt wide, clipped to the outside of the glyphs (even-odd).
      EXPECT_NE(trace.find("<clip_path winding=\"eofill\""), std::string::npos);
      EXPECT_NE(trace.find("<stroke_text"), std::string::npos);
      const std::string qdf = test_pdf::qpdf(text_of(*report), "--qdf --object-streams=disable");
      EXPECT_NE(qdf.find("2 w\n"), std::string::npos);
      EXPECT_NE(qdf.find("1 Tr\n"), std::string::npos);
    }
  }
}

TEST(TextPaint, AGradientSpansTheFrameAcrossLines) {
  // Two lines of gradient text: one shading for both, over the frame's area.
  Scene scene("One\nTwo");
  auto& list = scene.d.swatches.make_mut();
  list.push_back(color::Swatch{"Ramp",
                               color::SwatchGradient{color::Gradient{
                                   color::GradientKind::linear,
                                   {color::GradientStop::make(0, color::Color::rgb(1, 0, 0)),
                                    color::GradientStop::make(1, color::Color::rgb(0, 0, 1))}}},
                               false, true, false});
  scene.composition.styles[0].fill = "Ramp";
  scene.frame().lines.push_back(line_of(dejavu(), "One\nTwo", 0, 3, 24, 10, 40));
  scene.frame().lines.push_back(line_of(dejavu(), "One\nTwo", 4, 3, 24, 10, 80));
  auto report = scene.export_pdf();
  ASSERT_TRUE(report) << report.error().text();
  const std::string qdf = test_pdf::qpdf(text_of(*report), "--qdf --object-streams=disable");
  EXPECT_EQ(test_export::count(qdf, "/PatternType 2"), 2U);
  EXPECT_EQ(test_export::count(qdf, "/ShadingType 2"), 1U);
  EXPECT_EQ(test_export::count(qdf, "/Pattern cs"), 2U);
  EXPECT_EQ(tool(text_of(*report), "pdftotext -raw {} - 2>&1"), "One\nTwo\n\f");
}

TEST(TextTags, RunsAreSpansOfTheirParagraphAndRulesAreArtifacts) {
  Scene scene("First para\nSecond");
  scene.composition.styles[0].underline_on = true;
  scene.composition.styles[0].underline = {"[Black]", 2, 1, 1};
  scene.frame().lines.push_back(line_of(dejavu(), "First para\nSecond", 0, 10, 12, 10, 40));
  scene.frame().lines.push_back(line_of(dejavu(), "First para\nSecond", 11, 6, 12, 10, 60));
  PdfOptions options;
  options.tagged = true;
  auto report = scene.export_pdf(options);
  ASSERT_TRUE(report) << report.error().text();
  const std::string qdf = test_pdf::qpdf(text_of(*report), "--qdf --object-streams=disable");
  EXPECT_EQ(test_export::count(qdf, "/Span <</MCID"), 2U);
  EXPECT_GE(test_export::count(qdf, "/Artifact BMC"), 1U);
  EXPECT_EQ(test_export::count(qdf, "/S /P"), 2U);
}

TEST(TextNotes, FootnotesAreDrawnAtTheirPlaceAsArtifactsAndThePdfAStandardHoldsTheFonts) {
  // A footnote placed at (0, 150) of the frame, in a tagged PDF/A-2b export.
  const std::string story = "Body";
  Scene scene(story);
  scene.frame().lines.push_back(line_of(dejavu(), story, 0, 4, 12, 10, 40));
  compose::PlacedNote note;
  auto note_story = std::make_shared<compose::ComposedStory>();
  note_story->styles = {render::test::run_style()};
  compose::FrameText note_text;
  note_text.lines.push_back(line_of(dejavu(), "1 Note", 0, 6, 9, 10, 10));
  note_story->frames.push_back(note_text);
  note.composition = note_story;
  note.text = "1 Note";
  note.position = {0, 150};
  scene.frame().notes.push_back(note);
  PdfOptions options;
  options.tagged = true;
  options.standard = *Standard::parse("PDF/A-2b");
  auto report = scene.export_pdf(options);
  ASSERT_TRUE(report) << report.error().text();
  EXPECT_EQ(tool(text_of(*report), "pdftotext -raw {} - 2>&1"), "Body\n1 Note\n\f");
  const auto glyphs = traced_glyphs(tool(text_of(*report), "mutool trace {} 1 2>/dev/null"));
  ASSERT_EQ(glyphs.size(), 10U);
  EXPECT_EQ(glyphs[4].unicode, "1");
  const std::string qdf = test_pdf::qpdf(text_of(*report), "--qdf --object-streams=disable");
  // The body's run is the paragraph's one span; the note is an artifact.
  EXPECT_EQ(test_export::count(qdf, "/Span <</MCID"), 1U);
  EXPECT_GE(test_export::count(qdf, "/Artifact BMC"), 1U);
  for (const auto& row : pdffonts(text_of(*report))) EXPECT_EQ(row.emb + row.sub + row.uni, "yesyesyes");
}

}  // namespace
}  // namespace vt::pdf
