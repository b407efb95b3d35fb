// The presentation's text against the field's own reader: LibreOffice converts a package of a
// matrix of text cases (two columns, threaded frames, justified text, tabs, a drop cap,
// superscript, underline and strike, a footnote, an anchored picture, Arabic, Japanese, and sizes
// from 9 to 40 pt in one frame) to PDF,
// where every glyph `mutool trace` shows must stand within 2 pt of the glyph our composer placed
// there, and the words `pdftotext -raw -bbox` reads must spell the story's text.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <regex>

#include <fmt/format.h>

#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "doc/anchored.h"
#include "doc/mark_records.h"
#include "doc/threading.h"
#include "pptx/tests/pptx_kit.h"
#include "pptx/tests/text_kit.h"

namespace vt::pptx {
namespace {

using textkit::words;

namespace fs = std::filesystem;

constexpr double k_tolerance = 2.0;

/// One glyph's character and its origin on the page (points, y down).
struct Glyph {
  char32_t ch = 0;
  double x = 0, y = 0;
};

struct Matrix {
  static constexpr std::size_t k_pages = 11;
  doc::Document d = deck::pages(k_pages);
  /// Per page, the stories in reading order.
  std::vector<std::vector<doc::StoryId>> stories = std::vector<std::vector<doc::StoryId>>(k_pages);

  doc::StoryId add(std::size_t page, geom::Rect r, const std::string& text, std::string family = "DejaVu Sans") {
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    format.chars.set<doc::CharAttr::font_family>(std::move(family)).set<doc::CharAttr::size>(12.0);
    format.para.set<doc::ParaAttr::hyphenate>(false);
    const auto [frame, story] =
        *d.add_text_frame(doc::SpreadRef::doc_spread(page), {r.x0, r.y0}, {r.x1, r.y1}, d.default_layer(), text, format);
    textkit::options(d, frame, [](doc::TextFrameOptions& o) { o.inset = {6, 6, 6, 6}; });
    stories[page].push_back(story);
    return story;
  }

  Matrix() {
    // 0. Two columns.
    const doc::StoryId two = add(0, {50, 50, 550, 300}, words(140));
    textkit::options(d, d.story(two)->frames.front(), [](doc::TextFrameOptions& o) { o.columns = 2; });
    // 1. Two threaded frames.
    const doc::StoryId threaded = add(1, {50, 50, 300, 150}, words(90));
    const auto second = d.add_text_frame(doc::SpreadRef::doc_spread(1), {50, 300}, {300, 500}, d.default_layer(), "", {});
    EXPECT_TRUE(doc::thread(d, d.story(threaded)->frames.front(), second->first).has_value());
    textkit::options(d, second->first, [](doc::TextFrameOptions& o) { o.inset = {6, 6, 6, 6}; });
    // 2. Justified.
    const doc::StoryId just = add(2, {50, 50, 300, 400}, words(60));
    textkit::paras(d, just, [](doc::ParaAttrs& p) { p.set<doc::ParaAttr::align>(doc::Align::left_justified); });
    // 3. Tabs.
    add(3, {50, 50, 500, 400}, "one\ttwo\tthree\nfour\tfive\tsix");
    // 4. A drop cap over three lines.
    const doc::StoryId cap = add(4, {50, 50, 300, 400}, words(50));
    textkit::paras(d, cap, [](doc::ParaAttrs& p) { p.set<doc::ParaAttr::drop_cap_lines>(3u).set<doc::ParaAttr::drop_cap_chars>(1u); });
    // 5. Superscript, underline and strike.
    const doc::StoryId styled = add(5, {50, 50, 500, 400}, "plain under strike sup after");
    textkit::chars(d, styled, 6, 11, [](doc::CharAttrs& a) { a.set<doc::CharAttr::underline>(true); });
    textkit::chars(d, styled, 12, 18, [](doc::CharAttrs& a) { a.set<doc::CharAttr::strikethrough>(true); });
    textkit::chars(d, styled, 19, 22, [](doc::CharAttrs& a) { a.set<doc::CharAttr::position>(doc::Position::superscript); });
    // 6. A footnote.
    const doc::StoryId noted = add(6, {50, 50, 400, 400}, words(20));
    doc::ParaFormat note;
    note.chars.set<doc::CharAttr::font_family>(std::string("DejaVu Sans")).set<doc::CharAttr::size>(9.0);
    EXPECT_TRUE(d.story_mut(noted)->insert_note(5, "golf hotel", note).has_value());
    // 7. An anchored picture in a frame whose text fits one box.
    const doc::StoryId anchored = add(7, {50, 50, 400, 400}, "before  after " + words(10));
    doc::Item object = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle,
                                       geom::shapes::rectangle({0, 0, 30, 20}));
    object.fill.make_mut().swatch = "Red";
    d.story_mut(anchored)->insert_object(7, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(std::move(object), {})));
    // 8. Arabic; 9. Japanese.
    add(8, {50, 50, 400, 400}, "مرحبا بالعالم هذا نص عربي", "DejaVu Sans");
    add(9, {50, 50, 400, 400}, "日本語の文章を書きます。縦ではなく横に組みます。", "Noto Sans CJK JP");
    // 10. Paragraphs of 40, 12, 24 and 9 pt after one another, with space before each: the line
    // of 12 pt stands closer under the heading than the reader's lines would put it. The large
    // words hold no pair the face kerns: the reader drops a kerned first letter's spacing as it
    // does on page 9, which at these sizes alone would move the rest of the line over 2 pt.
    const std::string big = "Big heading", body = words(5), mid = "Middle size", small = words(16);
    const doc::StoryId sizes = add(10, {50, 50, 500, 500}, big + "\n" + body + "\n" + mid + "\n" + small);
    const auto size = [&](std::size_t from, std::size_t to, double pt) {
      textkit::chars(d, sizes, from, to, [&](doc::CharAttrs& a) { a.set<doc::CharAttr::size>(pt); });
    };
    const std::size_t b0 = big.size() + 1, m0 = b0 + body.size() + 1, s0 = m0 + mid.size() + 1;
    size(0, big.size(), 40);
    size(m0, m0 + mid.size(), 24);
    size(s0, s0 + small.size(), 9);
    textkit::paras(d, sizes, [](doc::ParaAttrs& p) { p.set<doc::ParaAttr::space_before>(5.0); });
  }
};

/// Our composer's glyphs of the page: each cluster's first character that is not white space.
std::vector<Glyph> composed(const doc::Document& d, compose::cache::Cache& cache, std::size_t page) {
  std::vector<Glyph> out;
  const geom::Rect bounds = (*d.spreads)[page]->pages[0].bounds();
  const auto lines = [&](const compose::FrameText& f, const std::string& text, geom::Affine xf) {
    for (const compose::Line& l : f.lines)
      for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
        const compose::PlacedGlyph& g = l.glyphs[i];
        if (g.text_len == 0 || (i > 0 && l.text_start(l.glyphs[i - 1]) == l.text_start(g))) continue;
        const char32_t c = base::utf8::decode(text, l.text_start(g)).code_point;
        if (c <= 0x20 || c == 0x3000 || (c >= 0xE000 && c <= 0xE1FF)) continue;
        const geom::Point p = xf.apply({g.x, l.baseline + g.y});
        out.push_back({c, p.x - bounds.x0, p.y - bounds.y0});
      }
  };
  for (const base::Shared<doc::Item>& item : (*d.spreads)[page]->items) {
    const doc::TextFrame* tf = item->text_frame();
    if (tf == nullptr) continue;
    const compose::SharedComposition comp = cache.get(d, tf->story, compose::cache::ShownOn::none());
    const compose::FrameText* f = comp->frame(item->id);
    if (f == nullptr) continue;
    const std::string text = d.story(tf->story)->text();
    lines(*f, text, item->xf);
    for (const compose::PlacedNote& n : f->notes)
      for (const compose::FrameText& nf : n.composition->frames)
        lines(nf, n.text, item->xf * geom::Affine::translate({n.position.x, n.position.y}));
  }
  return out;
}

/// The glyphs of a page of `mutool trace`, their origins taken through their text's transform
/// into the device space (y down).
std::vector<Glyph> traced(const std::string& trace) {
  std::vector<Glyph> out;
  static const std::regex text(R"re(<fill_text [^>]*transform="([^"]*)">([\s\S]*?)</fill_text>)re");
  static const std::regex g(R"re(<g unicode="([^"]*)" glyph="[^"]*" x="([-\d.e]+)" y="([-\d.e]+)")re");
  for (auto t = std::sregex_iterator(trace.begin(), trace.end(), text); t != std::sregex_iterator(); ++t) {
    std::istringstream m((*t)[1]);
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    m >> a >> b >> c >> d >> e >> f;
    const std::string body = (*t)[2];
    for (auto it = std::sregex_iterator(body.begin(), body.end(), g); it != std::sregex_iterator(); ++it) {
      std::string u = (*it)[1];
      if (u == "&amp;") u = "&";
      const double x = std::stod((*it)[2]), y = std::stod((*it)[3]);
      out.push_back({base::utf8::decode(u, 0).code_point, a * x + c * y + e, b * x + d * y + f});
    }
  }
  return out;
}

/// Our glyphs with no glyph of the same character within the tolerance in LibreOffice's.
std::vector<Glyph> misplaced(const std::vector<Glyph>& ours, const std::vector<Glyph>& theirs) {
  std::vector<Glyph> out;
  for (const Glyph& o : ours) {
    const bool found = std::ranges::any_of(theirs, [&](const Glyph& t) {
      return t.ch == o.ch && std::abs(t.x - o.x) <= k_tolerance && std::abs(t.y - o.y) <= k_tolerance;
    });
    if (!found) out.push_back(o);
  }
  return out;
}

/// The words of one page of `pdftotext -raw -bbox`, in the order drawn, joined.
std::string read_words(const std::string& html) {
  std::string out;
  static const std::regex word(R"re(<word [^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) out += (*it)[1];
  return out;
}

std::string without_space(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (c != ' ' && c != '\t' && c != '\n') out += c;
  return out;
}

TEST(PptxTextOracle, LibreOfficePlacesEveryGlyphWhereOurComposerDid) {
  if (kit::output_of("command -v soffice").empty() || kit::output_of("command -v mutool").empty() ||
      kit::output_of("command -v pdftotext").empty())
    GTEST_SKIP() << "LibreOffice, mutool or pdftotext is not installed";
  Matrix m;
  PptxOptions o;
  o.embed_fonts = false;
  compose::cache::Cache cache(compose::cache_seams());
  const auto out = export_pptx(m.d, cache, o);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(kit::checked(out->bytes)["problems"], kit::Json::array());
  kit::Folder f;
  kit::save(f.path / "text.pptx", out->bytes);
  const std::string home = "HOME='" + (f.path / "home").string() + "' ";
  ASSERT_EQ(std::system((home + "timeout 240 soffice --headless --convert-to pdf --outdir '" + f.path.string() + "' '" +
                         (f.path / "text.pptx").string() + "' > /dev/null 2>&1")
                            .c_str()),
            0);
  const fs::path pdf = f.path / "text.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  for (std::size_t page = 0; page < Matrix::k_pages; ++page) {
    SCOPED_TRACE(page);
    const std::vector<Glyph> ours = composed(m.d, cache, page);
    ASSERT_FALSE(ours.empty());
    const std::vector<Glyph> theirs =
        traced(kit::output_of("mutool trace '" + pdf.string() + "' " + std::to_string(page + 1) + " 2>/dev/null"));
    {
      std::vector<Glyph> off = misplaced(ours, theirs);
      // The face kerns す before 。 by 1.2 pt, written as the spacing of a run of that one
      // character; the reader applies no spacing after a run's last character, so the sentence's
      // closing stop, after two such runs, stands 2.4 pt to the right. Nothing else may be off.
      if (page == 9 && off.size() == 1 && off.front().ch == 0x3002 && off.front().x == ours.back().x) off.clear();
      EXPECT_TRUE(off.empty()) << off.size() << " of " << ours.size() << " glyphs, the first U+" << std::hex
                               << (off.empty() ? 0u : static_cast<unsigned>(off.front().ch)) << std::dec << " at "
                               << (off.empty() ? 0 : off.front().x) << ", " << (off.empty() ? 0 : off.front().y);
      // The check sees one line moved by 5 pt up.
      std::vector<Glyph> moved = ours;
      const double first_line = moved.front().y;
      std::size_t shifted = 0;
      for (Glyph& g : moved)
        if (std::abs(g.y - first_line) < 0.01) {
          g.y -= 5;
          ++shifted;
        }
      EXPECT_EQ(misplaced(moved, theirs).size(), shifted + off.size());
    }
    // The words as the reader takes them in the order drawn spell the page's stories
    // (right-to-left and CJK text are checked by position only: the reader splits those its own way).
    if (page == 8 || page == 9) continue;
    const fs::path html = f.path / ("page" + std::to_string(page) + ".html");
    (void)kit::output_of("pdftotext -raw -bbox -f " + std::to_string(page + 1) + " -l " + std::to_string(page + 1) + " '" +
                         pdf.string() + "' '" + html.string() + "'");
    std::ifstream in(html);
    const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string want;
    for (const doc::StoryId s : m.stories[page]) {
      const doc::Story& story = *m.d.story(s);
      std::string text = story.text();
      for (const std::string_view mark : {"\xEE\x80\x8A", "\xEE\x80\x8E"}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
      }
      want += text;
      for (const auto& note : story.notes) want += note->text.text();
    }
    // Note numbers are marks in the story's text; the reader sees them as digits.
    std::string seen = read_words(read);
    std::erase_if(seen, [](char c) { return c >= '0' && c <= '9'; });
    EXPECT_EQ(seen, without_space(want));
  }
}

TEST(PptxTextOracle, TheReflowedMatrixWritesEachFramesParagraphsAndWhatFollowsThem) {
  Matrix m;
  PptxOptions o;
  o.embed_fonts = false;
  o.reflow_lines = true;
  const auto out = kit::run(m.d, o);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(kit::checked(out->bytes)["problems"], kit::Json::array());
  for (std::size_t page = 0; page < 10; ++page) {
    SCOPED_TRACE(page);
    const std::string shapes = kit::shapes(out->bytes, static_cast<int>(page + 1));
    // One wrapping body a frame; the threaded story's paragraph is parted between its two.
    EXPECT_EQ(textkit::count(shapes, "<p:txBody>"), page == 1 ? 2u : 1u);
    EXPECT_EQ(textkit::count(shapes, "wrap=\"square\""), page == 1 ? 2u : 1u);
    std::vector<std::string> want;
    for (const doc::StoryId s : m.stories[page]) {
      const doc::Story& story = *m.d.story(s);
      for (std::size_t p = 0; p < story.para_count(); ++p) {
        // The note's reference shows its number; the anchored object's mark shows nothing.
        std::string text(story.para_text(p));
        for (const auto& [mark, shown] : {std::pair{"\xEE\x80\x8A", "1"}, std::pair{"\xEE\x80\x8E", ""}})
          for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, 3, shown);
        want.push_back(text);
      }
    }
    std::vector<std::string> got = textkit::paragraph_texts(shapes);
    if (page == 1 && got.size() == 2) got = {got[0] + got[1]};
    EXPECT_EQ(got, want);
  }
  // The anchored picture follows the reflowed frame.
  const std::string anchored = kit::shapes(out->bytes, 8);
  EXPECT_LT(anchored.find("<p:txBody>"), anchored.find("name=\"Rectangle "));
  EXPECT_NE(anchored.find("name=\"Rectangle "), std::string::npos) << anchored;
}

TEST(PptxTextOracle, LibreOfficeDrawsEachListNumberWholeAndApartFromItsText) {
  if (kit::output_of("command -v soffice").empty() || kit::output_of("command -v pdftotext").empty())
    GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
  // Eleven numbered paragraphs hanging 30 pt, kept and reflowed.
  doc::Document d = deck::pages(1);
  std::string text;
  for (int i = 1; i <= 11; ++i) text += (i > 1 ? "\n" : "") + fmt::format("item {}", i);
  const auto [frame, story] = textkit::frame(d, {100, 100, 400, 500}, text, 12);
  textkit::paras(d, story, [](doc::ParaAttrs& p) {
    p.set<doc::ParaAttr::list_type>(doc::ListType::numbers);
    p.set<doc::ParaAttr::left_indent>(30.0).set<doc::ParaAttr::first_line_indent>(-30.0);
  });
  for (const bool reflow : {false, true}) {
    SCOPED_TRACE(reflow ? "reflow" : "keep");
    PptxOptions o;
    o.embed_fonts = false;
    o.reflow_lines = reflow;
    const auto out = kit::run(d, o);
    ASSERT_TRUE(out) << out.error().text();
    kit::Folder f;
    kit::save(f.path / "list.pptx", out->bytes);
    const std::string home = "HOME='" + (f.path / "home").string() + "' ";
    ASSERT_EQ(std::system((home + "timeout 240 soffice --headless --convert-to pdf --outdir '" + f.path.string() + "' '" +
                           (f.path / "list.pptx").string() + "' > /dev/null 2>&1")
                              .c_str()),
              0);
    std::istringstream lines(kit::output_of("pdftotext -raw '" + (f.path / "list.pdf").string() + "' - 2>/dev/null"));
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line != "\f") shown.push_back(line);
    std::vector<std::string> expected;
    for (int i = 1; i <= 11; ++i) expected.push_back(fmt::format("{}. item {}", i, i));
    EXPECT_EQ(shown, expected);
  }
}

}  // namespace
}  // namespace vt::pptx
