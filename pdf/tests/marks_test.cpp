// Printer's marks end to end: the one registration stroke and its lines as `mutool trace` reads
// them, the page information as `pdftotext` reads it, the media growth as `pdfinfo -box` gives it,
// and the marks as artifacts of a tagged file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "doc/number_style.h"
#include "pdf/export/marks.h"
#include "pdf/export/metadata.h"
#include "pdf/tests/export_fixtures.h"
#include "pdf/tests/text_fixtures.h"

namespace vt::pdf {
namespace {

using namespace test_export;

/// Sets an environment variable for the scope, restoring what was there.
class Env {
 public:
  // A null value unsets the variable for the scope. The old value is copied into a string before
  // the change, because the pointer getenv returns may dangle once setenv or unsetenv has run.
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // An empty old_ means the variable did not exist before, so it is removed again rather than left
  // behind as an empty string.
  ~Env() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time from its own destructor, perhaps after a later
  // Env had set it.
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

 private:
  // Held as a bare pointer and read again in the destructor, so the name must outlive the object;
  // a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

/// The number of attribute `name` in an element of the trace; NaN without it.
double attribute(std::string_view element, std::string_view name) {
  // The leading space and the `="` tie the match to a whole attribute name, so looking for `x`
  // cannot stop inside a longer name that ends in x.
  const std::string key = fmt::format(" {}=\"", name);
  const auto at = element.find(key);
  // NaN equals nothing, itself included, so a missing attribute fails whichever equality check it
  // reaches.
  if (at == std::string_view::npos) return NAN;
  // The copy gives strtod the terminating null that a string_view lacks; parsing then stops at the
  // closing quote.
  return std::strtod(std::string(element.substr(at + key.size())).c_str(), nullptr);
}

/// A box of `pdfinfo -box`.
std::array<double, 4> box(const std::string& boxes, const std::string& name) {
  const auto at = boxes.find(name + ":");
  // Starting from NaN makes a box that pdfinfo did not print compare unequal to any expected one.
  std::array<double, 4> out{NAN, NAN, NAN, NAN};
  if (at == std::string::npos) return out;
  std::istringstream in(boxes.substr(at + name.size() + 1));
  for (auto& v : out) in >> v;
  return out;
}

// Compared exactly, without a tolerance, which works because the coordinates the tests expect are
// whole numbers.
struct Segment {
  double x0, y0, x1, y1;
  friend bool operator==(const Segment&, const Segment&) = default;
};
// Lets gtest print a failing segment as coordinates instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Segment& s) {
  return o << "(" << s.x0 << " " << s.y0 << " → " << s.x1 << " " << s.y1 << ")";
}

/// The stroked paths of a page's trace, each element's text with its move-line pairs.
std::vector<std::pair<std::string, std::vector<Segment>>> strokes(const std::string& traced) {
  std::vector<std::pair<std::string, std::vector<Segment>>> out;
  for (auto at = traced.find("<stroke_path"); at != std::string::npos; at = traced.find("<stroke_path", at + 1)) {
    const auto end = traced.find("</stroke_path>", at);
    const std::string element = traced.substr(at, end - at);
    std::vector<Segment> segments;
    double mx = 0, my = 0;
    // Visits each tag of the element, the stroke's own opening tag included; whatever is neither a
    // moveto nor a lineto is passed over.
    for (auto p = element.find("<"); p != std::string::npos; p = element.find("<", p + 1)) {
      const std::string_view e = std::string_view(element).substr(p, element.find('>', p) - p);
      const bool move = e.starts_with("<moveto "), to = e.starts_with("<lineto ");
      if (!move && !to) continue;
      const double x = attribute(e, "x"), y = attribute(e, "y");
      // A lineto does not move the start, so the segments are right for paths built of separate
      // two-point lines, as the marks are, and not for polylines.
      if (move) {
        mx = x;
        my = y;
      } else {
        segments.push_back({mx, my, x, y});
      }
    }
    // Keeps only the opening tag, so that attribute() reads the stroke's line width and transform
    // and never something from a child element.
    out.emplace_back(element.substr(0, element.find('>')), std::move(segments));
  }
  return out;
}

TEST(MarksTrace, OneRegistrationStrokeWithEveryLineWhereItBelongs) {
  // The trim box in the trace's coordinates, where y grows downwards: T - s lies above the page
  // and B + s below it.
  constexpr double L = 0, T = 0, R = 612, B = 792;
  for (double weight : {0.01, 1.0}) {
    for (double offset : {6.0, 12.0}) {
      for (double bleed : {0.0, 3.0}) {
        SCOPED_TRACE(fmt::format("weight {} offset {} bleed {}", weight, offset, bleed));
        auto d = document(1, {});
        d.settings.bleed = {bleed, bleed, bleed, bleed};
        PdfOptions o;
        o.bleed = true;
        // Weight and offset, then the switches for crop marks, bleed marks and page information.
        o.marks = {weight, offset, true, true, false};
        auto e = run(d, o, drawing());
        ASSERT_TRUE(e.report) << e.report.error().text();
        // s is the gap between trim and marks, m the growth of the media on each side. Offset 6
        // with bleed 3 gives s = 6 and m = 30, hence a media box of 0 0 672 852, a trim box of 30
        // 30 642 822 and a bleed box of 27 27 645 825.
        const double s = std::max(offset, bleed), m = s + 24;
        const auto found = strokes(trace(e.pdf()));
        // Crop and bleed marks share a single stroked path. The check has to stop the test on
        // failure, since found[0] is read next.
        ASSERT_EQ(found.size(), 1U);
        const auto& [element, segments] = found[0];
        EXPECT_NE(element.find("colorspace=\"Separation(DeviceCMYK,All)\" color=\"1\""), std::string::npos) << element;
        // The width has a floor of 0.05: a weight of 0.01 is drawn at 0.05, a weight of 1 as it
        // is.
        EXPECT_DOUBLE_EQ(attribute(element, "linewidth"), std::max(weight, 0.05));
        EXPECT_DOUBLE_EQ(attribute(element, "miterlimit"), 4);
        EXPECT_NE(element.find("linecap=\"0,0,0\" linejoin=\"0\""), std::string::npos);
        // The transform shifts the origin to the trim corner, so the segments are given relative
        // to the trim and run into negative coordinates.
        EXPECT_NE(element.find(fmt::format("transform=\"1 0 0 1 {} {}\"", m, m)), std::string::npos) << element;
        // Crop marks of 18 points at the trim corners, bleed marks of 9 on the bleed edges, each
        // starting s outside the trim.
        std::vector<Segment> expected = {
            {L - s, T, L - s - 18, T}, {L, T - s, L, T - s - 18}, {L - s, B, L - s - 18, B}, {L, B + s, L, B + s + 18},
            {R + s, T, R + s + 18, T}, {R, T - s, R, T - s - 18}, {R + s, B, R + s + 18, B}, {R, B + s, R, B + s + 18}};
        // With a zero bleed the switch for bleed marks adds nothing. Otherwise they start s from
        // the trim, not from the bleed edge: for offset 6 and bleed 3 the first runs from (-6, -3)
        // to (-15, -3).
        if (bleed > 0) {
          const double bl = L - bleed, bt = T - bleed, br = R + bleed, bb = B + bleed;
          for (Segment g : std::initializer_list<Segment>{
                   {L - s, bt, L - s - 9, bt}, {bl, T - s, bl, T - s - 9}, {L - s, bb, L - s - 9, bb},
                   {bl, B + s, bl, B + s + 9}, {R + s, bt, R + s + 9, bt}, {br, T - s, br, T - s - 9},
                   {R + s, bb, R + s + 9, bb}, {br, B + s, br, B + s + 9}})
            expected.push_back(g);
        }
        // The order counts too: the crop marks come first, then the bleed marks, both going left
        // top, left bottom, right top, right bottom with the horizontal line of a corner before
        // the vertical one.
        EXPECT_EQ(segments, expected);
        // The media holds the marks: s + 18 + 6 on every side.
        const std::string boxes = test_text::tool(e.pdf(), "pdfinfo -box {} 2>&1");
        EXPECT_EQ(box(boxes, "MediaBox"), (std::array<double, 4>{0, 0, R + 2 * m, B + 2 * m}));
        EXPECT_EQ(box(boxes, "TrimBox"), (std::array<double, 4>{m, m, R + m, B + m}));
        EXPECT_EQ(box(boxes, "BleedBox"), (std::array<double, 4>{m - bleed, m - bleed, R + m + bleed, B + m + bleed}));
      }
    }
  }
}

// The offset is 2 throughout, and only a bleed that is both exported and larger replaces it. A
// bleed of 9 gives a start of 9 and a media box of 678 by 858; the other two cases give 2 and 664
// by 844.
TEST(MarksTrace, TheMarksStartOutsideTheLargerOfOffsetAndBleed) {
  struct Case {
    const char* name;
    bool export_bleed;
    double bleed, start;
  };
  const Case cases[] = {
      {"a bleed beyond the offset", true, 9, 9},
      {"the export's bleed off", false, 9, 2},
      {"a negative bleed", true, -5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = document(1, {});
    d.settings.bleed = {c.bleed, c.bleed, c.bleed, c.bleed};
    PdfOptions o;
    o.bleed = c.export_bleed;
    o.marks = {0.25, 2, true, false, false};
    auto e = run(d, o, drawing());
    ASSERT_TRUE(e.report) << e.report.error().text();
    const auto found = strokes(trace(e.pdf()));
    ASSERT_EQ(found.size(), 1U);
    // Eight segments are the crop marks alone, two for each corner, as the bleed switch is off
    // here.
    ASSERT_EQ(found[0].second.size(), 8U);
    EXPECT_EQ(found[0].second[0], (Segment{-c.start, 0, -c.start - 18, 0}));
    const double m = c.start + 24;
    EXPECT_EQ(box(test_text::tool(e.pdf(), "pdfinfo -box {} 2>&1"), "MediaBox"),
              (std::array<double, 4>{0, 0, 612 + 2 * m, 792 + 2 * m}));
  }
}

TEST(MarksTrace, NoSwitchNoMarksAndNoBleedMarksWithoutBleed) {
  auto d = document(1, {});
  d.settings.bleed = {9, 9, 9, 9};
  PdfOptions o;
  o.marks.bleed = true;
  // The export's bleed is off, so the document's counts for nothing: no bleed marks, no stroke.
  auto e = run(d, o, drawing());
  ASSERT_TRUE(e.report);
  EXPECT_TRUE(strokes(trace(e.pdf())).empty());
  // Clears the bleed switch again. A weight by itself switches no mark on, so nothing is stroked
  // and the media keeps the size of the page.
  o.marks = {};
  o.marks.weight = 2;
  e = run(d, o, drawing());
  ASSERT_TRUE(e.report);
  EXPECT_EQ(trace(e.pdf()).find("<stroke_path"), std::string::npos);
  EXPECT_EQ(box(test_text::tool(e.pdf(), "pdfinfo -box {} 2>&1"), "MediaBox"), (std::array<double, 4>{0, 0, 612, 792}));
}

// The blanks around the number in the variable must not keep it from being read. The Env has to
// stay in scope across run(), which takes the date from it.
TEST(MarksInfo, ThePageInformationLineReadsWithTheDateOfTheExport) {
  // 2024-03-05 09:07 UTC, pinned by the environment; page 1 is numbered in lower-case roman from 4.
  Env epoch("SOURCE_DATE_EPOCH", " 1709629620 ");
  auto d = document(1, {});
  d.sections = {doc::Section{0, 4, doc::NumberStyle::lower_roman, "", "", false}};
  PdfOptions o;
  o.title = "Report";
  o.marks.page_info = true;
  o.marks.offset = 12;
  auto e = run(d, o, drawing());
  ASSERT_TRUE(e.report) << e.report.error().text();
  // Compared whole, so the line must be the only text on the page; the form feed is how pdftotext
  // ends a page.
  EXPECT_EQ(test_text::tool(e.pdf(), "pdftotext {} - 2>&1"), "Report    Page iv    2024-03-05 09:07 UTC\n\n\f");
  // Set in 6 points of the built-in sans in the registration colour, from (s + 6, B + s + 10).
  const std::string traced = trace(e.pdf());
  EXPECT_NE(traced.find("<fill_text colorspace=\"Separation(DeviceCMYK,All)\" color=\"1\""), std::string::npos) << traced;
  EXPECT_NE(traced.find("SourceSans3-Regular\" wmode=\"0\" bidi=\"0\" trm=\"6 0 0 -6\""), std::string::npos) << traced;
  const auto r = traced.find("<g unicode=\"R\"");
  // Has to stop the test, because substr with npos as its start would throw.
  ASSERT_NE(r, std::string::npos) << traced;
  const std::string first = traced.substr(r, traced.find('>', r) - r);
  // With no bleed s is the offset of 12, so the first glyph stands at x = 12 + 6 = 18 and y = 792
  // + 12 + 10 = 814.
  EXPECT_EQ(attribute(first, "x"), 18);
  EXPECT_EQ(attribute(first, "y"), 814);
  EXPECT_EQ(traced.find("<stroke_path"), std::string::npos);
  EXPECT_TRUE(test_pdf::qpdf_check(e.pdf()));
}

TEST(MarksInfo, TextsAndTheirGlyphRanges) {
  EXPECT_EQ(marks::page_info("Report", "iv", 1709629620), "Report    Page iv    2024-03-05 09:07 UTC");
  // Without a time the separator before the date goes as well, while an empty title below keeps
  // its four blanks.
  EXPECT_EQ(marks::page_info("Report", "iv", std::nullopt), "Report    Page iv");
  // Years stay four digits at the ends of the clamped range.
  EXPECT_EQ(marks::page_info("", "1", metadata::kFirstSecond), "    Page 1    0000-01-01 00:00 UTC");
  // One second past the end still prints the last minute, so the time is clamped and does not roll
  // over into a five-digit year.
  EXPECT_EQ(marks::page_info("", "1", metadata::kLastSecond + 1), "    Page 1    9999-12-31 23:59 UTC");
  using R = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* name;
    std::vector<std::uint64_t> clusters;
    R ranges;
  };
  const Case cases[] = {
      {"one glyph a character", {0, 1, 2}, {{0, 1}, {1, 2}, {2, 4}}},
      {"a ligature of two", {0, 2, 3}, {{0, 2}, {2, 3}, {3, 4}}},
      {"a mark sharing its base's cluster", {0, 0, 2}, {{0, 2}, {0, 2}, {2, 4}}},
      // Right to left: a smaller cluster after ends the range at the text's end.
      {"right to left", {3, 1, 0}, {{3, 4}, {1, 4}, {0, 4}}},
      {"none", {}, {}},
  };
  // The 4 is the length of the text, where the last range closes: clusters 0, 2, 3 give 0 to 2, 2
  // to 3 and 3 to 4.
  for (const auto& c : cases) EXPECT_EQ(marks::glyph_ranges(c.clusters, 4), c.ranges) << c.name;
}

TEST(MarksTagged, MarksAreArtifactsOutsideTheStructure) {
  test_text::Scene scene("Body text");
  scene.frame().lines.push_back(test_text::line_of(render::test::dejavu(), "Body text", 0, 9, 12, 10, 40));
  PdfOptions o;
  o.tagged = true;
  o.title = "Report";
  o.marks = {0.25, 6, true, true, true};
  auto report = scene.export_pdf(o);
  ASSERT_TRUE(report) << report.error().text();
  const std::string pdf = test_text::text_of(*report);
  const std::string structure = test_text::tool(pdf, "pdfinfo -struct-text {} 2>&1");
  EXPECT_NE(structure.find("Body text"), std::string::npos) << structure;
  // "Page" occurs only in the information line. The pdftotext check after it shows that the line
  // really is on the page, as this one would also pass with no line drawn.
  EXPECT_EQ(structure.find("Page"), std::string::npos) << structure;
  EXPECT_NE(test_text::tool(pdf, "pdftotext {} - 2>&1").find("Report    Page 1"), std::string::npos);
  // QDF form leaves the content streams uncompressed, so the marked-content operator can be found
  // by a plain text search.
  const std::string qdf = test_pdf::qpdf(pdf, "--qdf --object-streams=disable");
  EXPECT_GE(count(qdf, "/Artifact BMC"), 1U);
}

}  // namespace
}  // namespace vt::pdf
