/*
 * Checks the page reader from end to end: small PDFs are built as strings, read through read_pdf
 * into a display list and a report, and held to what mutool traces or paints, or to values worked
 * out by hand. Helpers walk the nested groups and collect fills, clips, blend modes or mask depths
 * in paint order, so that tests can pick an item by its index. The list's y axis runs down while
 * the PDF's runs up, so on the 100-unit page a rectangle from y 10 to 45 is expected at 55 to 90.
 * Extra objects given to page() take the numbers from 5 up, which the references written into the
 * resources rely on. The comparisons with mutool need that tool to be installed.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <regex>
#include <string>
#include <vector>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "pdfread/tests/pdf_builder.h"
#include "pdfread/tests/pdf_fixtures.h"
#include "prepress/flatten/pdf/inks.h"
#include "prepress/flatten/pdf/reader.h"
#include "prepress/flatten/shade/canvas.h"
#include "prepress/flatten/pdf/tests/reader_kit.h"
#include "prepress/flatten/write/painter.h"
#include "prepress/flatten/write/tests/fixtures.h"

namespace vt::prepress::flatten::pdf {
namespace {

using namespace test_kit;

// The initialisers are, in order, the kind, the open error, the page and the profile error. The
// kind alone picks the text, so the fields of the other kinds stay empty here.
TEST(ReadError, Texts) {
  ReadError open{ReadError::Kind::open, {::vt::pdf::read::OpenErrorKind::rejected, 0, "no objects"}, 0, {}};
  EXPECT_EQ(open.text(), open.open.text());
  EXPECT_EQ((ReadError{ReadError::Kind::page_missing, {}, 3, {}}).text(), "page 3 does not exist");
  EXPECT_EQ((ReadError{ReadError::Kind::profile, {}, 0, ProfileError{ProfileError::Kind::not_cmyk, {}}}).text(),
            "the fallback profile can't be a printing condition: the profile is not CMYK");
  EXPECT_EQ((ReadError{ReadError::Kind::interpreter, {}, 0, {}}).text(), "the PDF interpreter failed on the page");
  EXPECT_EQ((ReadError{ReadError::Kind::not_built, {}, 7, {}}).text(),
            "page 7 (from 0): a shading that is neither a gradient nor a mesh can't be flattened");
}

TEST(Reader, PagesBeyondTheCountAndProfilesThatCannotPrint) {
  const auto pdf = page("0 0 0 1 k 0 0 10 10 re f");
  // Page indices count from 0, so index 1 is the first one past the end of a one-page file, and
  // the error names that same index.
  const auto r = read_pdf(pdf, {}, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ReadError::Kind::page_missing);
  EXPECT_EQ(r.error().text(), "page 1 does not exist");
  ReadOptions bad;
  bad.fallback.kind = FallbackProfile::Kind::icc;
  // Three bytes are far short of an ICC header. The document opens, and the failure comes from
  // reading the colour setup, which read_pdf does before it reads the page.
  bad.fallback.icc = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  const auto p = read_pdf(pdf, bad);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().kind, ReadError::Kind::profile);
  const auto bytes = bytes_of("not a pdf");
  const auto o = open_for_reading(bytes);
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error().kind, ReadError::Kind::open);
  // The page's colour setup goes back with the report.
  const auto ok = read_pdf(pdf);
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(ok->second.conversion.kind, Conversion::Kind::fallback);
}

// The trace's fill and stroke paths: colour space, colour and overprint attributes.
std::vector<std::map<std::string, std::string>> mutool_trace(const std::string& pdf) {
  // Standard error is dropped so that mutool's warnings can't mix with the tags scanned below. The
  // file can go as soon as the command has run, since the output is already held in a string.
  const auto in = write_temp("trace.pdf", pdf);
  const auto run = test_tools::run_command(fmt::format("mutool trace {} 2>/dev/null", in));
  std::filesystem::remove(in);
  std::vector<std::map<std::string, std::string>> out;
  const std::regex attr(R"re((\w+)="([^"]*)")re");
  std::size_t at = 0;
  while ((at = run.out.find('<', at)) != std::string::npos) {
    const auto end = run.out.find('>', at);
    if (end == std::string::npos) break;
    const std::string tag = run.out.substr(at, end - at);
    // The position moves on to the closing bracket, so the next search starts past this tag and
    // can't find it again.
    at = end;
    // Only opening tags pass: a closing tag begins with "</", so a path with elements inside it is
    // counted once, and those elements are skipped.
    if (!tag.starts_with("<fill_path") && !tag.starts_with("<stroke_path")) continue;
    std::map<std::string, std::string> m;
    for (std::sregex_iterator it(tag.begin(), tag.end(), attr), e; it != e; ++it) m[(*it)[1]] = (*it)[2];
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<std::string> names_in(const std::string& cs) {
  // "Separation(Base,Name)" or "DeviceN(n,Base,A,B)".
  std::vector<std::string> out;
  // The closing bracket is searched from the end, so brackets within an ink's name don't cut the
  // list short.
  const auto open = cs.find('('), close = cs.rfind(')');
  std::string inner = cs.substr(open + 1, close - open - 1);
  std::size_t comma = inner.find(',');
  // A DeviceN has its count before the base space, so its names start after the second comma; a
  // Separation's start after the first. "DeviceN(2,DeviceCMYK,A,B)" gives A and B. Commas split
  // the list, so a name can't hold one here.
  if (cs.starts_with("DeviceN(")) comma = inner.find(',', comma + 1);
  while (comma != std::string::npos) {
    const auto next = inner.find(',', comma + 1);
    out.push_back(inner.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1));
    comma = next;
  }
  return out;
}

// An ink's id is its index in the set. In these lists the four process inks hold 0 to 3 and spots
// follow from 4.
std::string ink_name(const InkSet& set, InkId id) {
  const auto& ink = set.inks()[id];
  if (const auto* p = std::get_if<Process>(&ink)) return std::string(process_name(*p));
  return std::get<Spot>(ink).name;
}

TEST(Reader, ColoursFollowMutoolTrace) {
  // Objects are numbered in the order they are added: catalogue 1, page tree 2, page 3, content 4
  // and the two tint functions 5 and 6. The references in the strings depend on that order, and
  // build takes the catalogue's number.
  test_pdf::Builder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // /O turns overprint on with mode 1 and /P turns both off, so the fills and the stroke meet each
  // flag in both states. OP and op are set alike, which lets one traced value stand for fill and
  // stroke below.
  b.add(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << "
      "/ExtGState << /O << /OP true /op true /OPM 1 >> /P << /OP false /op false /OPM 0 >> >> "
      "/ColorSpace << /S1 [/Separation /Brand#20#23CC0000 /DeviceCMYK 5 0 R] "
      "/S2 [/DeviceN [/Caf#E9 /Caf#C3#A9 /Black] /DeviceCMYK 6 0 R] "
      "/S3 [/Separation /All /DeviceCMYK 5 0 R] /S4 [/Separation /None /DeviceCMYK 5 0 R] "
      "/S5 [/Indexed /DeviceCMYK 1 <00000000 00FF8000>] >> >> >>");
  b.add_stream("",
               "/O gs 0.1 0.2 0.3 0.4 k 0 0 10 10 re f\n"
               "/S1 cs 0.5 scn 20 0 10 10 re f\n"
               "/S2 cs 0.25 0.75 0.5 scn 40 0 10 10 re f\n"
               "/P gs 0.25 g 60 0 10 10 re f\n"
               "1 0 0 rg 80 0 10 10 re f\n"
               "/S3 cs 0.5 scn 100 0 10 10 re f\n"
               "/S4 cs 1 scn 120 0 10 10 re f\n"
               "/S5 cs 1 scn 140 0 10 10 re f\n"
               "/O gs 0 0 0 0.6 K 2 w 0 50 m 200 50 l S\n");
  b.add("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>");
  b.add_stream("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{pop 0 0 exch 0}");
  const std::string pdf = b.build(1);
  const auto trace = mutool_trace(pdf);
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  const auto& [list, report] = *r;
  std::vector<const FillItem*> fills;
  fills_of(list.items, fills);
  // Eight fills and one stroke. A stroke comes into the list as a fill of its outline, so both
  // sides count nine and can be compared index by index.
  ASSERT_EQ(trace.size(), 9u);
  ASSERT_EQ(fills.size(), trace.size());
  for (std::size_t i = 0; i < trace.size(); ++i) {
    SCOPED_TRACE(fmt::format("operation {}: {}", i, trace[i].at("colorspace")));
    const std::string cs = trace[i].at("colorspace");
    const auto values = floats(trace[i].at("color"));
    const FillItem& f = *fills[i];
    const auto& color = std::get<Solid>(f.paint).color;
    // An attribute missing from the trace counts as off.
    const bool op = trace[i].contains("op") && trace[i].at("op") == "1";
    const bool opm = trace[i].contains("opm") && trace[i].at("opm") == "1";
    EXPECT_EQ(f.overprint.fill, op);
    EXPECT_EQ(f.overprint.stroke, op);
    // Overprint mode 1 concerns colours given directly in DeviceCMYK. The Separation and DeviceN
    // fills are painted under the same /O state, yet their flag must be false.
    EXPECT_EQ(f.overprint.nonzero_mode, opm && cs == "DeviceCMYK");
    if (cs == "DeviceCMYK") {
      const auto& t = std::get<Tints>(color).tints;
      ASSERT_EQ(t.size(), 4u);
      for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(t[k].first, k);
        EXPECT_NEAR(t[k].second, values[k], 1e-6);
      }
    } else if (cs == "DeviceGray") {
      // Grey turns into black alone: 0.25 g gives 1 - 0.25 = 0.75 of ink 3. The other three inks
      // are listed with an explicit 0, not left out.
      EXPECT_EQ(color, InkColor(Tints{{{0, 0}, {1, 0}, {2, 0}, {3, 1 - values[0]}}}));
    } else if (cs == "DeviceRGB") {
      // These tints come out of a colour conversion, so only their number is held, not their
      // values.
      ASSERT_EQ(std::get<Tints>(color).tints.size(), 4u);
    } else if (cs.starts_with("Indexed(")) {
      // The look-up entry 1 is 00 FF 80 00.
      EXPECT_EQ(color, InkColor(Tints{{{0, 0}, {1, 1}, {2, 128 / 255.0f}, {3, 0}}}));
    } else {
      const auto names = names_in(cs);
      ASSERT_EQ(names.size(), values.size());
      // All and None are colours of their own kind and not spots: All carries one tint for every
      // ink, here 0.5, and None carries no value even though its tint is 1.
      if (names == std::vector<std::string>{"All"}) {
        EXPECT_EQ(color, InkColor(All{values[0]}));
      } else if (names == std::vector<std::string>{"None"}) {
        EXPECT_EQ(color, InkColor(NoInk{}));
      } else {
        const auto& t = std::get<Tints>(color).tints;
        ASSERT_EQ(t.size(), names.size());
        for (std::size_t k = 0; k < names.size(); ++k) {
          EXPECT_EQ(ink_name(list.inks, t[k].first), names[k]);
          EXPECT_NEAR(t[k].second, values[k], 1e-6);
        }
      }
    }
  }
  // The escaped space and number sign stay text; the Latin-1 and UTF-8 names are two inks.
  ASSERT_EQ(list.inks.inks().size(), 7u);
  EXPECT_EQ(ink_name(list.inks, 4), "Brand #CC0000");
  // The spot's CMYK look is its tint function at full tint, the C1 entry of object 5, and not its
  // value at the 0.5 the page uses.
  EXPECT_EQ(std::get<Spot>(list.inks.inks()[4]).color, SpotColor(CmykSpot{{0, 1, 1, 0}}));
  EXPECT_EQ(ink_name(list.inks, 5), "Caf\xE9");
  EXPECT_EQ(ink_name(list.inks, 6), "Caf\xC3\xA9");
  EXPECT_EQ(report.dropped_tints, 0u);
}

// The page keeps to DeviceCMYK because the pixel comparison takes four process inks a pixel.
// Pixels near an edge are left out, so this holds areas and tints rather than edge coverage. The
// nested clips run over x 160 to 200 and 150 to 180, so the black fill may show only from 160 to
// 180.
TEST(Reader, TheListDrawnOnTheCanvasMatchesMutoolDraw) {
  // Opaque and transparent CMYK fills, an even-odd clip with both squares turning the same way,
  // a nested clip, a dashed stroke and a stroke under a scaled transform.
  expect_drawn_like_mutool(page(
      "0.2 0 0 0 k 0 0 200 100 re f\n"
      "q /T gs 0 0.8 0 0 k 20 20 80 60 re f Q\n"
      "q 50 10 m 150 10 l 150 90 l 50 90 l h 70 30 m 130 30 l 130 70 l 70 70 l h W* n\n"
      "  0 0 0.6 0 k 0 0 200 100 re f Q\n"
      "q 160 0 40 100 re W n 150 40 30 30 re W n 0 0 0 1 k 0 0 200 100 re f Q\n"
      "0 0 0 1 K 4 w [12 6] 0 d 10 95 m 190 95 l S\n"
      "q 2 0 0 2 0 0 cm 0.5 0.5 0 0 K 3 w [] 0 d 5 2 m 95 2 l S Q\n",
      "<< /ExtGState << /T << /ca 0.5 >> >> >>"));
}

// The axis runs over x 20 to 180. Cyan is 0.8 t^1.6 and black 0.4 t^1.6, while magenta stays at
// 0.2. Extended at both ends, it covers whatever area it fills. Changing these numbers breaks the
// stops and the pixel formula that other tests expect of it.
const char* kAxial =
    "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [20 0 180 0] /Extend [true true] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0.2 0 0] /C1 [0.8 0.2 0 0.4] /N 1.6 >> >>";

// The first fill is opaque and comes in as a bare item. The second has an opacity of 0.5 and gets
// a group around it. Its pattern matrix moves the circles up by 50, from a centre at y 25 to y 75
// on the page.
TEST(Reader, ShadingPatternsExtendedAtBothEndsAreGradients) {
  const std::string pdf = page(
      "/Pattern cs /P scn 10 10 180 35 re f\n"
      "q /T gs /Pattern cs /R scn 10 55 180 35 re f Q\n",
      fmt::format("<< /ExtGState << /T << /ca 0.5 >> >> /Pattern << /P << /PatternType 2 /Shading {} >> "
                  "/R << /PatternType 2 /Matrix [1 0 0 1 0 50] /Shading << /ShadingType 3 /ColorSpace /DeviceGray "
                  "/Coords [100 25 0 100 25 60] /Extend [true true] /Function << /FunctionType 2 /Domain [0 1] "
                  "/C0 [1] /C1 [0] /N 1 >> >> >> >> >>",
                  kAxial));
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->second.gradients, 2u);
  const auto& items = r->first.items;
  ASSERT_EQ(items.size(), 2u);
  const auto& axial = std::get<FillItem>(items[0]);
  // The path is the filled rectangle itself: with both ends extended there is nothing to cut away.
  // In y, 10 to 45 becomes 55 to 90.
  EXPECT_EQ(axial.path.bounding_box(), (::vt::geom::Rect{10, 55, 190, 90}));
  const auto& g = std::get<Gradient>(axial.paint);
  EXPECT_TRUE(std::holds_alternative<LinearShape>(g.shape));
  ASSERT_GE(g.stops.size(), 3u);  // the exponent bends the ramp
  EXPECT_EQ(g.stops.front().offset, 0.0f);
  EXPECT_EQ(g.stops.back().offset, 1.0f);
  const auto& last = std::get<Tints>(g.stops.back().color).tints;
  ASSERT_EQ(last.size(), 4u);
  EXPECT_NEAR(last[0].second, 0.8f, 1e-3);
  EXPECT_NEAR(last[3].second, 0.4f, 1e-3);
  const auto& radial = std::get<GroupItem>(items[1]);
  EXPECT_EQ(radial.opacity, 0.5f);
  // The group is there for the opacity alone. A gradient extended at both ends needs no clip to
  // stop it.
  EXPECT_FALSE(radial.clip);
  const auto& rg = std::get<Gradient>(std::get<FillItem>(radial.items.at(0)).paint);
  EXPECT_TRUE(std::holds_alternative<RadialShape>(rg.shape));
  // Grey 1 is no ink; grey 0 full black.
  EXPECT_EQ(rg.stops.front().color, InkColor(Tints{{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}}}));
  EXPECT_EQ(rg.stops.back().color, InkColor(Tints{{{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {3, 1.0f}}}));

  // A radial shading that stops at an end, its circles apart, is rasterised.
  const auto area = read_pdf(page(
      "/Pattern cs /E scn 0 0 50 50 re f",
      "<< /Pattern << /E << /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceCMYK /Coords [0 0 0 100 0 10] "
      "/Extend [true false] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0 0 1] /N 1 >> >> >> "
      ">> >>"));
  ASSERT_TRUE(area) << area.error().text();
  // The centres lie 100 apart while the radii differ by 10, so neither circle holds the other.
  // Such a shading is counted as rasterised and not as a gradient.
  EXPECT_EQ(area->second.gradients, 0u);
  EXPECT_EQ(area->second.rasterised_shadings, 1u);
}

// In each case the smaller circle lies within the larger: centres 10 apart with radii 10 and 45,
// or 5 apart with 0 and 40. The two matrices other than the identity flip the y axis and stretch x
// and y unequally, which makes ellipses of the circles.
TEST(Reader, RadialShadingsWhoseCirclesNestPaintTheirCirclesWhereTheyStop) {
  struct Case {
    const char* coords;
    const char* extend;
    const char* matrix;
  };
  // Growing and shrinking, each end stopping, from a point, and a flipping transform.
  for (const auto& c : {Case{"90 50 10 100 50 45", "true false", "1 0 0 1 0 0"},
                        Case{"90 50 10 100 50 45", "false true", "1 0 0 1 0 0"},
                        Case{"90 50 10 100 50 45", "false false", "1 0 0 1 0 0"},
                        Case{"100 50 45 90 50 10", "false false", "1 0 0 1 0 0"},
                        Case{"100 50 45 90 50 10", "true false", "1 0 0 1 0 0"},
                        Case{"95 50 0 100 50 40", "false false", "1 0 0 1 0 0"},
                        Case{"90 50 10 100 50 45", "false true", "1 0 0 -1 0 100"},
                        Case{"90 50 10 100 50 45", "false true", "1.5 0 0 0.8 -50 10"}}) {
    SCOPED_TRACE(fmt::format("[{}] [{}] [{}]", c.coords, c.extend, c.matrix));
    // The grey underneath tells unpainted from painted areas: where an end isn't extended it must
    // show through, inside the smaller circle or outside the larger one.
    const std::string pdf = page(
        "0 0 0 0.1 k 0 0 200 100 re f /Pattern cs /P scn 5 5 190 90 re f",
        fmt::format("<< /Pattern << /P << /PatternType 2 /Matrix [{}] /Shading << /ShadingType 3 /ColorSpace "
                    "/DeviceCMYK /Coords [{}] /Extend [{}] /Function << /FunctionType 2 /Domain [0 1] "
                    "/C0 [0.1 0.6 0 0] /C1 [0.9 0 0 0.5] /N 1 >> >> >> >> >>",
                    c.matrix, c.coords, c.extend));
    // mutool paints from the function's 256 samples, up to 3 levels off it where the ramp is steep.
    expect_drawn_like_mutool(pdf, 3);
    const auto r = read_pdf(pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.gradients, 1u);
  }
}

// Collects a group before what it holds, so outer clips come before inner ones and the order is
// that of painting. Groups without a clip are still searched; the contents of soft masks are not.
void clips_of(const std::vector<Item>& items, std::vector<const GroupItem*>& out) {
  for (const auto& it : items)
    if (const auto* g = std::get_if<GroupItem>(&it)) {
      if (g->clip) out.push_back(g);
      clips_of(g->items, out);
    }
}

TEST(Reader, AxialShadingsThatStopAtAnEndPaintTheirBand) {
  struct Case {
    const char* extend;
    const char* matrix;
  };
  // The last matrix turns the axis by 45 degrees and shortens it: its ends (50, 0) and (150, 0)
  // land on (125, 25) and (175, 75), so the edge of the band runs aslant.
  for (const auto& c : {Case{"false false", "1 0 0 1 0 0"}, Case{"true false", "1 0 0 1 0 0"},
                        Case{"false true", "1 0 0 1 0 0"}, Case{"true false", "0.5 0.5 -0.5 0.5 100 0"}}) {
    SCOPED_TRACE(fmt::format("{} [{}]", c.extend, c.matrix));
    const std::string shading = fmt::format(
        "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [50 0 150 0] /Extend [{}] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [0.1 0.6 0 0] /C1 [0.9 0 0 0.5] /N 1 >> >>",
        c.extend);
    // The same shading is painted by both routes, as a pattern fill and by sh within a clip. The
    // pattern matrix moves only the first; the second stays in the page's own space.
    const std::string pdf =
        page("0 0 0 0.1 k 0 0 200 100 re f /Pattern cs /P scn 10 10 180 35 re f q 10 55 180 35 re W n /Sh sh Q",
             fmt::format("<< /Pattern << /P << /PatternType 2 /Matrix [{}] /Shading {} >> >> /Shading << /Sh {} >> >>",
                         c.matrix, shading, shading));
    expect_drawn_like_mutool(pdf, 2);
    const auto r = read_pdf(pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.gradients, 2u);
    std::vector<const GroupItem*> clips;
    clips_of(r->first.items, clips);
    ASSERT_GE(clips.size(), 2u);
    // Only with both ends stopping is the band bounded on both sides of the axis, at 50 and 150.
    // The first clip found belongs to the pattern, which is painted before the sh.
    if (std::string_view(c.extend) == "false false") {
      // The band of the pattern's fill spans its axis.
      const auto box = clips[0]->clip->bounding_box();
      ASSERT_TRUE(box);
      EXPECT_NEAR(box->x0, 50, 1e-9);
      EXPECT_NEAR(box->x1, 150, 1e-9);
    }
  }
}

// A shading pattern's Background fills its area under the shading, first in the pattern's group;
// its BBox (in the shading's space, moved by the pattern matrix) clips the shading only. mutool
// clips the background by the BBox as well, so with both the list is checked, not the drawing.
TEST(Reader, ShadingBackgroundsAndBoundingBoxesPaintLikeMutool) {
  struct Case {
    const char* name;
    const char* entries;
    const char* extend;
    // Fills the pattern itself adds: one for the gradient, and one more for a background.
    std::size_t fills;
  };
  const Case cases[] = {
      {"a background under a shading stopping at its ends", "/Background [0 0 0.4 0]", "false false", 2},
      {"a bounding box", "/BBox [30 0 120 60]", "true true", 1},
      {"both", "/Background [0.3 0 0 0] /BBox [70 -10 170 40]", "true false", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = page(
        "0 0 0 0.1 k 0 0 200 100 re f /Pattern cs /P scn 10 10 180 80 re f",
        fmt::format("<< /Pattern << /P << /PatternType 2 /Matrix [1 0 0 1 5 5] /Shading << /ShadingType 2 "
                    "/ColorSpace /DeviceCMYK {} /Coords [50 0 150 0] /Extend [{}] /Function << /FunctionType 2 "
                    "/Domain [0 1] /C0 [0.1 0.6 0 0] /C1 [0.9 0 0 0.5] /N 1 >> >> >> >> >>",
                    c.entries, c.extend));
    const bool both = std::string_view(c.name) == "both";
    if (!both) expect_drawn_like_mutool(pdf, 3);
    const auto r = read_pdf(pdf);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->second.gradients, 1u);
    if (both) {
      ASSERT_EQ(r->first.items.size(), 2u);
      const auto& pattern = std::get<GroupItem>(r->first.items[1]);
      // The background comes first and lies outside the boxed group, so the box can't cut it. Were
      // both in the same clipped group, the area outside the box would lose its background.
      ASSERT_EQ(pattern.items.size(), 2u);
      EXPECT_TRUE(std::holds_alternative<FillItem>(pattern.items[0]));
      const auto& boxed = std::get<GroupItem>(pattern.items[1]);
      ASSERT_TRUE(boxed.clip);
      // The box [70 -10 170 40] moved by (5, 5) is [75 -5 175 45], and in y that becomes 55 to
      // 105. It reaches past the page's edge at 100, so a clip isn't trimmed to the page.
      EXPECT_EQ(boxed.clip->bounding_box(), (::vt::geom::Rect{75, 55, 175, 105}));
    }
    std::vector<const FillItem*> fills;
    fills_of(r->first.items, fills);
    // The page's grey, then the background when there is one, then the gradient.
    ASSERT_EQ(fills.size(), c.fills + 1);
    if (c.fills == 2) {
      EXPECT_TRUE(std::holds_alternative<Solid>(fills[1]->paint));
    }
    EXPECT_TRUE(std::holds_alternative<Gradient>(fills.back()->paint));
  }
}

TEST(Reader, AGradientDrawnOnTheCanvasMatchesMutoolDraw) {
  // mutool paints a shading from its function's 256 samples, each pixel the sample below it: on
  // this ramp's steep end that is up to 3 levels under the function, so the canvas is held to the
  // function itself as well.
  const auto ours =
      expect_drawn_like_mutool(page("0 0 0 0.1 k 0 0 200 100 re f /Pattern cs /P scn 10 10 180 80 re f",
                                    fmt::format("<< /Pattern << /P << /PatternType 2 /Shading {} >> >> >>", kAxial)),
                               3);
  ASSERT_EQ(ours.size(), 200u * 100 * 4);
  int worst = 0;
  // One row in the middle of the page is enough, since the ramp changes only along x. The range
  // stays two pixels inside the filled rectangle, away from its edges.
  for (int x = 12; x < 188; ++x) {
    // The function is taken at the pixel's centre. For x = 99, t = 79.5 / 160 = 0.497 and t^1.6 =
    // 0.327, so cyan is 0.261, or level 67. The clamp stands for the extended ends: x = 12 gives a
    // negative t, held at 0.
    const double t = std::clamp((x + 0.5 - 20) / 160, 0.0, 1.0), f = std::pow(t, 1.6);
    const double want[4] = {0.8 * f, 0.2, 0, 0.4 * f};
    for (int k = 0; k < 4; ++k)
      worst = std::max(worst, std::abs(int(to_byte(ours[(50 * 200 + std::size_t(x)) * 4 + k])) - int(std::lround(want[k] * 255))));
  }
  // One level leaves room for rounding only, where the comparison with mutool needed three.
  EXPECT_LE(worst, 1);
}

TEST(Reader, TheShOperatorPaintsThePageWithinItsClips) {
  // Alone on the page, after a fill in the same clip, and in a clip of its own.
  const std::string pdf = page(
      "0 0 0 0.1 k 0 0 200 100 re f /Sh sh\n"
      "q 10 10 80 80 re W n 0 0 0 0.5 k 10 10 20 20 re f /Sh sh Q q 120 20 60 60 re W n /Sh sh Q",
      fmt::format("<< /Shading << /Sh {} >> >>", kAxial));
  expect_drawn_like_mutool(pdf, 3);
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->second.gradients, 3u);
  // The first paints the page box, the last its clip's rectangle.
  std::vector<const FillItem*> fills;
  fills_of(r->first.items, fills);
  // In paint order: the page's grey, the first sh, the half-black square, the second sh and the
  // third. So the gradients stand at 1, 3 and 4.
  ASSERT_EQ(fills.size(), 5u);
  const auto page_box = fills[1]->path.bounding_box();
  ASSERT_TRUE(page_box);
  EXPECT_EQ(*page_box, (::vt::geom::Rect{0, 0, 200, 100}));
  EXPECT_TRUE(std::holds_alternative<Gradient>(fills[4]->paint));
  EXPECT_EQ(*fills[4]->path.bounding_box(), (::vt::geom::Rect{120, 20, 180, 80}));
}

TEST(Reader, SpotGradientsStopInTheirInks) {
  const auto r = read_pdf(page(
      "/Pattern cs /P scn 0 0 200 100 re f",
      "<< /Pattern << /P << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace [/DeviceN [/Gold /None /Black] "
      "/DeviceCMYK 5 0 R] /Coords [0 0 200 0] /Extend [true true] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [0 0 0] /C1 [1 1 0.5] /N 1 >> >> >> >> >>",
      {"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>"}));
  ASSERT_TRUE(r) << r.error().text();
  const auto& g = std::get<Gradient>(std::get<FillItem>(r->first.items.at(0)).paint);
  // Stops name spot and process inks directly, in the order of the colorants. /None is dropped
  // although its component reaches 1, Gold becomes ink 4 and /Black goes to process ink 3. Cyan,
  // magenta and yellow don't appear, as the space doesn't name them.
  EXPECT_EQ(g.stops.back().color, InkColor(Tints{{{4, 1.0f}, {3, 0.5f}}}));
  ASSERT_EQ(r->first.inks.inks().size(), 5u);
  EXPECT_EQ(std::get<Spot>(r->first.inks.inks()[4]).name, "Gold");
}

// The cyan tint the stops give at t, linearly between them.
float cyan_at(const Gradient& g, float t) {
  // A stop that doesn't list ink 0 has no cyan, which counts as 0.
  const auto cyan = [](const GradientStop& s) {
    for (const auto& [ink, v] : std::get<Tints>(s.color).tints)
      if (ink == 0) return v;
    return 0.0f;
  };
  for (std::size_t i = 0; i + 1 < g.stops.size(); ++i) {
    const auto &a = g.stops[i], &b = g.stops[i + 1];
    if (t < a.offset || t > b.offset) continue;
    // Two stops may share an offset where the colour jumps; taking 0 then avoids a division by
    // zero and gives the earlier stop's value. Otherwise, with cyan 0.2 at 0.25 and 0.6 at 0.75, t
    // = 0.5 gives a factor of 0.5 and a cyan of 0.4.
    const float f = b.offset > a.offset ? (t - a.offset) / (b.offset - a.offset) : 0;
    return cyan(a) * (1 - f) + cyan(b) * f;
  }
  // No stretch between two stops holds t. A tint is never negative, so the comparisons in the
  // tests fail on this value.
  return -1;
}

TEST(Reader, GradientsFollowTheirOwnFunctionsNotTheInterpretersSamples) {
  // t^0.05 climbs to 0.73 before the interpreter's second sample (at 1/255), where the samples
  // would give half that.
  const std::string steep =
      "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 200 0] /Extend [true true] /Function "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 0.05 >> >>";
  // Midway between the first two samples, at about 0.002, where the function gives 0.73. Straight
  // interpolation between the samples gives 0.758 / 2 = 0.38, so the two sources can't be confused
  // within the tolerance of 0.01.
  const float t = 0.5f / 255, want = std::pow(t, 0.05f);
  // The reference points into the result passed in, which must outlive it. Asking for a missing
  // fill, or for one that isn't a gradient, throws.
  const auto gradient_of = [](const Result& r, std::size_t i = 0) -> const Gradient& {
    std::vector<const FillItem*> fills;
    fills_of(r->first.items, fills);
    return std::get<Gradient>(fills.at(i)->paint);
  };
  {
    SCOPED_TRACE("a pattern, and the sh operator inside a form that lists itself among its resources");
    test_pdf::Builder b;
    b.add("<< /Type /Catalog /Pages 2 0 R >>");
    b.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.add(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << "
                      "/Pattern << /P << /PatternType 2 /Shading {} >> >> /XObject << /F 5 0 R >> >> >>",
                      steep));
    b.add_stream("", "/Pattern cs /P scn 0 0 200 50 re f /F Do");
    // Object 5 names itself as /F in its own resources. A search that followed nested forms
    // without a bound or a memory of where it had been would never come back.
    b.add_stream(fmt::format("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Shading << /S {} >> /XObject << /F 5 0 R >> >>",
                             steep),
                 "q 0 50 200 50 re W n /S sh Q");
    const auto r = read_pdf(b.build(1));
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(r->second.gradients, 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(cyan_at(gradient_of(r, i), t), want, 0.01f);
      // The tolerance is half of one 8-bit level, 1/510.
      EXPECT_NEAR(cyan_at(gradient_of(r, i), 0.5f), std::pow(0.5f, 0.05f), 1.0f / 510);
    }
  }
  // The search for the function spends at most 4,096 resource dictionaries and entries: the page's
  // resources, the shadings listed before the pattern (here one shading listed again and again),
  // and the pattern's. Past that the gradient keeps the samples.
  const std::string dummy =
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [0] /C1 [1] /N 1 >> >>";
  // Lists one shading, object 5, under n different names. Each name costs the search an entry, but
  // the 256-gradient limit isn't reached by repeating the same shading.
  const auto listed = [](int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += fmt::format("/S{} 5 0 R ", i);
    return out;
  };
  // The page's resources, 4,094 listed shadings and the pattern make 4,096 exactly, which still
  // finds the function. One more listing puts the pattern past the end.
  for (const int before : {4094, 4095}) {
    SCOPED_TRACE(before);
    const auto r = read_pdf(page("/Pattern cs /P scn 0 0 200 100 re f",
                                 fmt::format("<< /Shading << {} >> /Pattern << /P << /PatternType 2 /Shading {} >> >> >>",
                                             listed(before), steep),
                                 {dummy}));
    ASSERT_TRUE(r) << r.error().text();
    const float got = cyan_at(gradient_of(r), t);
    if (before == 4094) EXPECT_NEAR(got, want, 0.01f);
    else EXPECT_NEAR(got, std::pow(1.0f / 255, 0.05f) / 2, 0.01f);
  }
  // At most 256 gradients are kept a page: 255 others listed before the pattern's leave it room,
  // 256 do not.
  for (const int others : {255, 256}) {
    SCOPED_TRACE(others);
    std::string shadings;
    std::vector<std::string> objects;
    for (int i = 0; i < others; ++i) {
      shadings += fmt::format("/S{} {} 0 R ", i, 5 + i);
      // Unlike the repeated listing above, these are separate objects with different end values,
      // 0.001, 0.002 and so on, so each takes a place of its own. Their numbers from 5 up match
      // the references made in the line before.
      objects.push_back(fmt::format("<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << "
                                    "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [{}] /N 1 >> >>",
                                    (i + 1) / 1000.0));
    }
    const auto r = read_pdf(page("/Pattern cs /P scn 0 0 200 100 re f",
                                 fmt::format("<< /Shading << {} >> /Pattern << /P << /PatternType 2 /Shading {} >> >> >>",
                                             shadings, steep),
                                 objects));
    ASSERT_TRUE(r) << r.error().text();
    const float got = cyan_at(gradient_of(r), t);
    if (others == 255) EXPECT_NEAR(got, want, 0.01f);
    else EXPECT_NEAR(got, std::pow(1.0f / 255, 0.05f) / 2, 0.01f);
  }
  // A function beyond 0..1 is held to it, between its ends and at them, and so are the samples of
  // one whose function is not found (past the search).
  for (const auto& [at_ends, before] : {std::pair{"0 0 0 0", 0}, std::pair{"0 2 0 0", 0}, std::pair{"0 2 0 0", 4095}}) {
    SCOPED_TRACE(fmt::format("{}, {} listed before", at_ends, before));
    // Two ramps are stitched at 0.5: cyan climbs to 2 in the first half and falls back in the
    // second, so it passes 1 between the ends. With "0 2 0 0" magenta is also 2 at both ends,
    // which puts the first and last stops themselves out of range unless they are held.
    const auto beyond = read_pdf(page(
        "/Pattern cs /P scn 0 0 200 100 re f",
        fmt::format("<< /Shading << {1} >> /Pattern << /P << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace "
                    "/DeviceCMYK /Coords [0 0 200 0] /Extend [true true] /Function << /FunctionType 3 /Domain [0 1] "
                    "/Bounds [0.5] /Encode [0 1 0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /C0 [{0}] "
                    "/C1 [2 0 0 0] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [2 0 0 0] /C1 [{0}] /N 1 >>] >> >> "
                    ">> >> >>",
                    at_ends, listed(before)),
        {dummy}));
    ASSERT_TRUE(beyond) << beyond.error().text();
    const auto& g = gradient_of(beyond);
    // Each stop is checked, not only interpolated values, because a stop above 1 could hide
    // between two points that happen to look right.
    for (const auto& stop : g.stops)
      for (const auto& [ink, v] : std::get<Tints>(stop.color).tints) EXPECT_TRUE(v >= 0 && v <= 1) << stop.offset;
    EXPECT_NEAR(cyan_at(g, 0.5f), 1.0f, 0.01f);
    // At 0.125 the first ramp is a quarter of the way from 0 to 2, so 0.5. This proves that values
    // are cut off at 1 and the ramp isn't scaled down, which would give 0.25.
    EXPECT_NEAR(cyan_at(g, 0.125f), 0.5f, 1.0f / 510);
  }
  // Components given as an array of one-output functions, over a domain other than 0..1.
  const auto r = read_pdf(page(
      "/Pattern cs /P scn 0 0 200 100 re f",
      "<< /Pattern << /P << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 200 0] "
      "/Extend [true true] /Domain [0 2] /Function [5 0 R 6 0 R 6 0 R 6 0 R] >> >> >> >>",
      {"<< /FunctionType 3 /Domain [0 2] /Functions [7 0 R 7 0 R] /Bounds [1] /Encode [0 1 0 0] >>",
       "<< /FunctionType 2 /Domain [0 2] /C0 [0] /C1 [0] /N 1 >>",
       "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 0.05 >>"}));
  ASSERT_TRUE(r) << r.error().text();
  // Offsets run over 0 to 1 while the domain is 0 to 2, so offset t / 2 asks the function at t.
  // Offset 0.75 asks at 1.5, in the second piece, whose encoding maps everything to 0.
  const auto& g = gradient_of(r);
  EXPECT_NEAR(cyan_at(g, t / 2), want, 0.01f);  // the first half climbs as above
  EXPECT_NEAR(cyan_at(g, 0.75f), 0.0f, 1.0f / 510);  // the second stays at its encoded 0
}

TEST(Reader, TransparencyWrapsOnlyWhatIsNotPlainAndEmptyClipsVanish) {
  const std::string pdf = page(
      "0 0 0 1 k 0 0 10 10 re f\n"
      "q /A gs 0 0 0 1 k 20 0 10 10 re f Q\n"
      "q /B gs 0 0 0 1 k 40 0 10 10 re f Q\n"
      "q /M gs 0 0 0 1 k 60 0 10 10 re f Q\n"
      "q 0 0 5 5 re W n Q\n"
      "q 80 0 20 20 re W n 0 0 0 1 k 80 0 10 10 re f Q\n",
      "<< /ExtGState << /A << /ca 1 >> /B << /ca 0.999 >> /M << /BM /Multiply >> >> >>");
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  const auto& items = r->first.items;
  // Six paint or clip sequences give five items: the clip with nothing drawn in it leaves no empty
  // group behind.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_TRUE(std::holds_alternative<FillItem>(items[0]));
  // An opacity set explicitly to 1 is the same as none, so the fill stays bare. The next one, at
  // 0.999, already needs a group: there is no rounding to opaque.
  EXPECT_TRUE(std::holds_alternative<FillItem>(items[1]));
  const auto& alpha = std::get<GroupItem>(items[2]);
  EXPECT_EQ(alpha.opacity, 0.999f);
  EXPECT_EQ(alpha.items.size(), 1u);
  EXPECT_FALSE(alpha.clip);
  const auto& multiply = std::get<GroupItem>(items[3]);
  // Blend code 1 is Multiply. The group is there for the blend alone, with its opacity left at 1.
  EXPECT_EQ(multiply.blend, 1);
  EXPECT_EQ(multiply.opacity, 1.0f);
  ASSERT_EQ(multiply.items.size(), 1u);
  const auto& clip = std::get<GroupItem>(items[4]);
  ASSERT_TRUE(clip.clip);
  // The clip keeps its own size, 20 by 20, although the fill inside covers only a quarter of it.
  EXPECT_EQ(clip.clip->bounding_box(), (::vt::geom::Rect{80, 80, 100, 100}));
  ASSERT_EQ(clip.items.size(), 1u);
  EXPECT_EQ(std::get<FillItem>(clip.items[0]).path.bounding_box(), (::vt::geom::Rect{80, 90, 90, 100}));
}

TEST(Reader, EvenOddClipsBecomeNonZero) {
  // Both squares turn the same way: filled non-zero as they stand, the hole would be covered.
  const auto r = read_pdf(page(
      "50 10 m 150 10 l 150 90 l 50 90 l h 70 30 m 130 30 l 130 70 l 70 70 l h W* n 0 0 0 1 k 0 0 200 100 re f"));
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->first.items.size(), 1u);
  const auto& g = std::get<GroupItem>(r->first.items[0]);
  ASSERT_TRUE(g.clip);
  // The three points lie in the ring, in the hole and outside both squares. They are at y 50, the
  // middle of the page, so flipping the axis doesn't move them.
  EXPECT_NE(g.clip->winding({60, 50}), 0);
  EXPECT_EQ(g.clip->winding({100, 50}), 0);
  EXPECT_EQ(g.clip->winding({10, 50}), 0);
  // An empty path must come back empty, without an error or a stray element.
  const BezPath raw = nonzero(BezPath{});
  EXPECT_TRUE(raw.is_empty());
}

TEST(Reader, StrokeOutlines) {
  BezPath line;
  line.move_to({0, 0});
  line.line_to({100, 0});
  using ::vt::pdf::read::InkStroke;
  struct Case {
    const char* name;
    double width;
    std::vector<double> dashes;
    ::vt::geom::Affine ctm;
    // The line is horizontal, so the height of its outline is the pen's width in page space. A
    // hairline is 0.1 there whatever the transform, and a negative width is treated as one.
    double height;  // of the outline in page space
    // One for each dash drawn: 10 on and 10 off along 100 units gives dashes at 0, 20, 40, 60 and
    // 80, so five. A single contour means that the pattern was set aside and the line drawn solid,
    // as with a zero sum, a negative entry or a 0.0001 pattern that would make about a million
    // dashes.
    std::size_t contours;
  };
  const Case cases[] = {
      {"hairline", 0, {}, {}, 0.1, 1},
      {"hairline under a scale", 0, {}, {2, 0, 0, 2, 0, 0}, 0.1, 1},
      {"negative width", -3, {}, {}, 0.1, 1},
      {"plain", 2, {}, {}, 2, 1},
      {"dashed", 2, {10, 10}, {}, 2, 5},
      {"odd count repeats", 2, {10}, {}, 2, 5},
      {"zero period", 2, {0}, {}, 2, 1},
      {"negative entry", 2, {-1, 2}, {}, 2, 1},
      {"too many dashes", 2, {0.0001}, {}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InkStroke s;
    s.width = c.width;
    s.dashes = c.dashes;
    const BezPath out = outline_stroke(line, c.ctm, s);
    const auto box = out.bounding_box();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->y1 - box->y0, c.height, 1e-6);
    EXPECT_EQ(subpaths(out), c.contours);
  }
}

TEST(Reader, DashesApplyUpToTheirCountEstimate) {
  // k subpaths of length 2 under [1 1]: (k starts + 2k / 2) × 2 entries = 4k dashes.
  const auto lines = [](int k) {
    BezPath p;
    for (int i = 0; i < k; ++i) {
      p.move_to({0, double(i)});
      p.line_to({2, double(i)});
    }
    return p;
  };
  const std::vector<double> pattern{1, 1};
  // 4 × 62,500 is 250,000, the highest estimate still accepted; one more subpath makes 250,004 and
  // the dashes are refused.
  EXPECT_TRUE(usable_dashes(lines(62'500), pattern));
  EXPECT_FALSE(usable_dashes(lines(62'501), pattern));
  // An empty pattern and one with an infinite entry are refused even for a single short line, so
  // the count isn't the only condition.
  EXPECT_FALSE(usable_dashes(lines(1), std::vector<double>{}));
  EXPECT_FALSE(usable_dashes(lines(1), std::vector<double>{1, std::numeric_limits<double>::infinity()}));
}

TEST(Reader, ASoftMaskPlacedTwiceGivesEqualMasks) {
  // The mask is set once and stays in force for both fills. Each fill gets a group with the mask
  // attached to it.
  const std::string pdf = page(
      "/SM gs 0 0 0 1 k 0 0 50 50 re f 0 1 0 0 k 60 0 50 50 re f",
      "<< /ExtGState << /SM << /SMask << /Type /Mask /S /Luminosity /G 5 0 R /BC [0 0 0 0.5] >> >> >> >>",
      {"<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceCMYK >> "
       "/Length 28 >>\nstream\n0 0 0 0.3 k 0 0 100 100 re f\nendstream"});
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  const auto& items = r->first.items;
  ASSERT_EQ(items.size(), 2u);
  const auto& a = std::get<GroupItem>(items[0]);
  const auto& b = std::get<GroupItem>(items[1]);
  ASSERT_TRUE(a.mask && b.mask);
  // The contents are compared, so the two readings of the mask's form must agree item by item. The
  // groups' own fills differ, as the last check shows, so this equality isn't just that of two
  // identical groups.
  EXPECT_TRUE(*a.mask == *b.mask);
  EXPECT_TRUE(a.mask->luminosity);
  EXPECT_TRUE(a.mask->group.isolated);
  ASSERT_TRUE(a.mask->backdrop);
  EXPECT_EQ(*a.mask->backdrop, InkColor(Tints{{{0, 0}, {1, 0}, {2, 0}, {3, 0.5f}}}));
  ASSERT_EQ(a.mask->group.items.size(), 1u);
  EXPECT_EQ(a.items.size(), 1u);
  EXPECT_NE(a.items, b.items);
}

// Clips nested n deep inside one q.
std::string clips(std::size_t n) {
  // Each clip covers the whole page and none is undone before the fill, so all n are still in
  // force there and none changes what shows.
  std::string c;
  c.reserve(n * 16 + 64);
  for (std::size_t i = 0; i < n; ++i) c += "0 0 200 100 re W n\n";
  return c + "0 0 0 1 k 0 0 10 10 re f\n";
}

// The groups nested singly from the top, and the items of the deepest.
std::pair<std::size_t, const std::vector<Item>*> deepest(const std::vector<Item>& top) {
  // Goes down while a level holds exactly one group, and stops at a fill, at an empty level or
  // where there are siblings. The pointer returned leads into the list passed in, which must stay
  // alive.
  std::size_t depth = 0;
  const std::vector<Item>* items = &top;
  while (items->size() == 1 && std::holds_alternative<GroupItem>((*items)[0])) {
    ++depth;
    items = &std::get<GroupItem>((*items)[0]).items;
  }
  return {depth, items};
}

// Returns -1 when the group has no clip or the clip is empty, a width no box can have. An item
// that isn't a group throws.
double clip_width(const Item& item) {
  const auto& g = std::get<GroupItem>(item);
  const auto box = g.clip ? g.clip->bounding_box() : std::nullopt;
  return box ? box->width() : -1;
}

TEST(Reader, ClipsPastTheDeepestStackIntersectIntoTheInnermost) {
  // The page's own frame and 255 clips make the deepest stack kept.
  const auto kept = read_pdf(page(clips(k_max_frames - 1)));
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(deepest(kept->first.items).first, k_max_frames - 1);
  // Past it each clip narrows the innermost, whose width is the narrowest.
  for (const std::size_t n : {k_max_frames, std::size_t{300}}) {
    SCOPED_TRACE(n);
    std::string c;
    // Each clip is one unit narrower than the last, so the innermost width tells whether every
    // clip took part: 1000 - 255 = 745 for 256 clips and 1000 - 299 = 701 for 300.
    for (std::size_t i = 0; i < n; ++i) c += fmt::format("0 0 {} 100 re W n\n", 1000 - i);
    const auto r = read_pdf(page(c + "0 0 0 1 k 0 0 10 10 re f\n"));
    ASSERT_TRUE(r) << r.error().text();
    const auto [depth, items] = deepest(r->first.items);
    EXPECT_EQ(depth, k_max_frames - 1);
    const std::vector<Item>* parent = &r->first.items;
    // Stops one level short of the deepest, so that the innermost group itself, and not its
    // contents, can be measured.
    for (std::size_t d = 1; d < depth; ++d) parent = &std::get<GroupItem>((*parent)[0]).items;
    EXPECT_NEAR(clip_width((*parent)[0]), double(1000 - (n - 1)), 1e-6);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_TRUE(std::holds_alternative<FillItem>((*items)[0]));
  }
  // A clip intersected at the bound ends at its Q: what follows is within the clips before only.
  std::string c;
  // 255 clips fill the stack, so the one after q has no level of its own and narrows the
  // innermost.
  for (std::size_t i = 0; i + 1 < k_max_frames; ++i) c += "0 0 1000 100 re W n\n";
  c += "q 0 0 50 100 re W n 0 0 0 1 k 0 0 200 100 re f Q 0 1 0 0 k 0 0 200 100 re f\n";
  const auto r = read_pdf(page(c));
  ASSERT_TRUE(r) << r.error().text();
  const auto [depth, items] = deepest(r->first.items);
  // The chain of single groups now ends one level earlier, because the innermost clip has split in
  // two: one group 50 wide for the fill before Q, and beside it one of the full 1000 for the fill
  // after.
  EXPECT_EQ(depth, k_max_frames - 2);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_NEAR(clip_width((*items)[0]), 50, 1e-6);
  EXPECT_NEAR(clip_width((*items)[1]), 1000, 1e-6);
  EXPECT_EQ(std::get<GroupItem>((*items)[0]).items.size(), 1u);
  EXPECT_EQ(std::get<GroupItem>((*items)[1]).items.size(), 1u);
  // The intersections count against the page's elements: a clip and its intersection cost about a
  // dozen, so 20,000 hold 1,000 clips and not 3,000.
  ReadOptions budget;
  budget.max_elements = 20'000;
  EXPECT_TRUE(read_pdf(page(clips(1'000)), budget));
  const auto many = read_pdf(page(clips(3'000)), budget);
  ASSERT_FALSE(many);
  // Running out of the element budget fails the whole read as an interpreter error. No partial
  // list comes back.
  EXPECT_EQ(many.error().kind, ReadError::Kind::interpreter);
}

// Soft masks nested n deep: each mask's group draws under the next mask.
std::string masks(int n) {
  std::vector<std::string> extra;
  std::string gs;
  for (int i = 0; i < n; ++i) {
    const int form = 5 + i;
    // Each form but the last sets /G, which in its own resources leads to the next object. The
    // last has neither, which ends the chain: for n = 2, object 5 is masked by 6, and 6 by
    // nothing. The page points at object 5, so n must be at least 1.
    const std::string content = i + 1 < n ? "/G gs 0 0 0 0.5 k 0 0 200 100 re f" : "0 0 0 0.5 k 0 0 200 100 re f";
    const std::string res = i + 1 < n ? fmt::format(
        "/Resources << /ExtGState << /G << /SMask << /S /Luminosity /G {} 0 R >> >> >> >> ", form + 1) : "";
    extra.push_back(fmt::format("<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency >> "
                                "{}/Length {} >>\nstream\n{}\nendstream",
                                res, content.size(), content));
  }
  return page("/G gs 0 0 0 1 k 0 0 10 10 re f",
              "<< /ExtGState << /G << /SMask << /S /Luminosity /G 5 0 R >> >> >> >>", extra);
}

std::size_t mask_depth(const std::vector<Item>& items) {
  std::size_t most = 0;
  for (const auto& it : items) {
    const auto* g = std::get_if<GroupItem>(&it);
    if (!g) continue;
    most = std::max(most, mask_depth(g->items));
    // Only stepping into a mask adds a level. Groups inside groups are searched at the same level,
    // and the deepest branch counts.
    if (g->mask) most = std::max(most, 1 + mask_depth(g->mask->group.items));
  }
  return most;
}

TEST(Reader, SoftMasksNestAtMostTheirBound) {
  const auto kept = read_pdf(masks(int(k_max_nested_readers)));
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(mask_depth(kept->first.items), k_max_nested_readers);
  // One mask too many fails the page. It isn't dropped quietly, which would paint areas the mask
  // was meant to hide.
  const auto deeper = read_pdf(masks(int(k_max_nested_readers) + 1));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().kind, ReadError::Kind::interpreter);
}

TEST(Reader, APageKeepsAtMostItsElementBudget) {
  // Ten rectangles: five path elements and the item each.
  std::string content;
  for (int i = 0; i < 10; ++i) content += fmt::format("0 0 0 1 k {} 0 10 10 re f\n", i * 20);
  ReadOptions options;
  // 10 × (5 + 1) = 60, so a page that uses up its budget exactly is still kept, and one less is
  // too few.
  options.max_elements = 60;
  const auto kept = read_pdf(page(content), options);
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(kept->first.items.size(), 10u);
  options.max_elements = 59;
  const auto over = read_pdf(page(content), options);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, ReadError::Kind::interpreter);
}

TEST(Reader, AnnotationsAreCountedWhenNotDrawn) {
  const std::string appearance =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Length 25 >>\nstream\n0 0 0 1 k 0 0 50 50 re f\nendstream";
  // The extra objects are 5 to 8. Annotation 5 has the print flag and an appearance; 6 adds the
  // hidden flag (6 = 4 + 2); 7 is the appearance they share; 8 has none. Only the first has
  // anything to draw, so the count expected is 1 and not 3.
  const std::string pdf = page("", "<< >>",
                               {"<< /Type /Annot /Subtype /Square /Rect [0 0 50 50] /F 4 /AP << /N 7 0 R >> >>",
                                "<< /Type /Annot /Subtype /Square /Rect [60 0 110 50] /F 6 /AP << /N 7 0 R >> >>",
                                appearance,
                                "<< /Type /Annot /Subtype /Square /Rect [120 0 170 50] /F 4 >>"},
                               "/Annots [5 0 R 6 0 R 8 0 R]");
  const auto counted = read_pdf(pdf);
  ASSERT_TRUE(counted) << counted.error().text();
  EXPECT_EQ(counted->second.annotations, 1u);
  EXPECT_TRUE(counted->first.items.empty());
  ReadOptions drawn;
  drawn.annotations = true;
  const auto r = read_pdf(pdf, drawn);
  ASSERT_TRUE(r) << r.error().text();
  // The count is of annotations left out, so it falls to 0 once they are drawn.
  EXPECT_EQ(r->second.annotations, 0u);
  std::vector<const FillItem*> fills;
  fills_of(r->first.items, fills);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0]->path.bounding_box(), (::vt::geom::Rect{0, 50, 50, 100}));
}

TEST(Reader, InvisibleTextIsNoReasonToFail) {
  const std::string font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  // Invisible text draws nothing and is no reason to fail.
  const auto invisible = read_pdf(page("BT 3 Tr /F1 12 Tf 10 10 Td (A) Tj ET 0 0 0 1 k 0 0 5 5 re f", font));
  ASSERT_TRUE(invisible) << invisible.error().text();
  // The one item is the rectangle painted after the text, which shows that reading went on past it
  // and that the text left no empty item behind.
  EXPECT_EQ(invisible->first.items.size(), 1u);
}

void blend_modes_of(const std::vector<Item>& items, std::multiset<int>& out) {
  for (const auto& it : items)
    if (const auto* g = std::get_if<GroupItem>(&it)) {
      // Code 0 is the normal blend and isn't collected. A multiset keeps repeats, so a mode used
      // twice must also be traced twice.
      if (g->blend != 0) out.insert(g->blend);
      blend_modes_of(g->items, out);
    }
}

// cairo's groups are RGB groups, which mutool composites in RGB while the list composites in inks:
// their pixels are not comparable, their structure is.
TEST(Reader, CairosTransparencyReadsAsMutoolTracesIt) {
  const std::string pdf = cairo_pdf([](cairo_t* cr) {
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    cairo_rectangle(cr, 10, 10, 80, 60);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    cairo_set_source_rgb(cr, 0, 0.5, 1);
    cairo_rectangle(cr, 50, 30, 80, 60);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
    cairo_arc(cr, 150, 50, 30, 0, 6.283);
    cairo_fill(cr);
    // Back to the plain operator, so the group painted at 0.4 adds opacity but no third blend mode
    // to the counts.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_push_group(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 120, 10, 60, 20);
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, 0.4);
  });
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  std::vector<const FillItem*> fills;
  fills_of(r->first.items, fills);
  std::multiset<int> ours, theirs;
  blend_modes_of(r->first.items, ours);
  const auto in = write_temp("cairo.pdf", pdf);
  const auto run = test_tools::run_command(fmt::format("mutool trace {} 2>/dev/null", in));
  std::filesystem::remove(in);
  // Only these two names are looked up, so traced groups with another mode, the normal one
  // included, add nothing, just as code 0 adds nothing on the other side.
  const std::map<std::string, int> codes{{"Multiply", 1}, {"Screen", 2}};
  std::size_t traced_fills = 0;
  for (std::size_t at = 0; (at = run.out.find('<', at)) != std::string::npos; ++at) {
    const std::string tag = run.out.substr(at, run.out.find('>', at) - at);
    if (tag.starts_with("<fill_path")) ++traced_fills;
    if (!tag.starts_with("<group")) continue;
    for (const auto& [name, code] : codes)
      if (tag.find(fmt::format("blendmode=\"{}\"", name)) != std::string::npos) theirs.insert(code);
  }
  EXPECT_EQ(fills.size(), traced_fills);
  EXPECT_EQ(ours, theirs);
  // The comparison before this would also pass if neither side found a blend mode; the fixed set
  // rules that out.
  EXPECT_EQ(ours, (std::multiset<int>{1, 2}));
}

// An image over white whose rows differ in ink and in their soft mask's coverage, read and written
// back: mutool draws both files alike, the first row on top and half covered.
TEST(Reader, ASoftMaskedImageWrittenBackKeepsItsRowsAndCoverage) {
  // The 2 by 2 image fills the page, so each sample covers 100 by 50 points. The first row is full
  // black with mask value 0x80, the second full cyan with 0xFF: rows that change places or a lost
  // mask show up in the colour.
  const std::string pdf = page(
      "q 200 0 0 100 0 0 cm /Im Do Q", "<< /XObject << /Im 5 0 R >> >>",
      {"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
       "/SMask 6 0 R /Filter /ASCIIHexDecode /Length 33 >>\nstream\n000000FF000000FFFF000000FF000000>\nendstream",
       "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
       "/Filter /ASCIIHexDecode /Length 9 >>\nstream\n8080FFFF>\nendstream"});
  const auto r = read_pdf(pdf);
  ASSERT_TRUE(r) << r.error().text();
  const write::testing::NoConversion conv;
  const auto written = write::page_pdf(r->first, {}, conv);
  ASSERT_TRUE(written) << written.error().text();
  int w = 0, h = 0, w2 = 0, h2 = 0;
  const auto theirs = mutool_cmyk(pdf, w, h), back = mutool_cmyk(std::string(written->begin(), written->end()), w2, h2);
  ASSERT_EQ(theirs.size(), std::size_t(200 * 100 * 4));
  ASSERT_EQ(back.size(), theirs.size());
  const auto at = [&](const std::vector<std::uint8_t>& px, int x, int y) {
    return std::array<int, 4>{px[(y * 200 + x) * 4], px[(y * 200 + x) * 4 + 1], px[(y * 200 + x) * 4 + 2],
                              px[(y * 200 + x) * 4 + 3]};
  };
  // y 25 lies in the first image row: full black at 128/255 coverage over white is level 128. y 75
  // lies in the second, full cyan and fully covered. The two x values take one point in each
  // column.
  for (const auto& [y, expected] : {std::pair{25, std::array<int, 4>{0, 0, 0, 128}},
                                    std::pair{75, std::array<int, 4>{255, 0, 0, 0}}})
    for (int x : {50, 150})
      for (int k = 0; k < 4; ++k) {
        // The original is held to the numbers too, so that two renders that are wrong in the same
        // way can't pass.
        EXPECT_NEAR(at(theirs, x, y)[k], expected[k], 2) << x << "," << y;
        EXPECT_NEAR(at(back, x, y)[k], expected[k], 2) << x << "," << y;
      }
  int worst = 0;
  // After the four sample points, each byte of the two renders is compared, which also covers the
  // borders between the image's samples.
  for (std::size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::abs(int(theirs[i]) - int(back[i])));
  EXPECT_LE(worst, 2);
}

}  // namespace
}  // namespace vt::prepress::flatten::pdf
