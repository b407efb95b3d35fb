/*
 * Checks the parsers that turn attribute text into numbers, points, transforms, tints, colours and
 * dates. What cannot be read gives an empty list, no value, the identity or a default, depending
 * on the parser, and the first tests fix which. Colours and dates are also measured against
 * independent programs: LittleCMS is called in the process, while exiftool and Python run as
 * commands and have to be installed where the tests run.
 */
#include "idml/values/parse.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "idml/xml/parse.h"

namespace vt::idml::values {
namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();

TEST(IdmlValues, NumberLists) {
  // An unreadable token is skipped and the rest are kept, but one that is infinite, overflowing or
  // not a number empties the whole list. Underflow is no fault: 1e-400 stays in as 0. A stray byte
  // such as FF spoils only the token it touches.
  const std::pair<std::string_view, std::vector<double>> cases[] = {
      {"1 2 x 3", {1, 2, 3}},
      {"1 2 1e999", {}},
      {"1 nan", {}},
      {"1 -Infinity", {}},
      {"", {}},
      {" \t\n\xE2\x80\x83", {}},
      // Unicode white space separates; a unit or a decimal comma makes a token unreadable.
      {"1\xC2\xA0" "2\xE3\x80\x80" "3", {1, 2, 3}},
      {"  -1.5e2\t+4 12pt 1,5 1e-400 ", {-150, 4, 0}},
      {"1\xFF 2", {2}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(nums(text), expected);
  }
}

TEST(IdmlValues, PointsAndTransforms) {
  // The first two numbers count and later ones are ignored. Unreadable tokens are dropped before
  // counting, so "10 x 20" is a point, while a nan empties the list and leaves none.
  EXPECT_EQ(parse_point("10 20 30"), (geom::Point{10, 20}));
  EXPECT_EQ(parse_point("10"), std::nullopt);
  EXPECT_EQ(parse_point("10 nan"), std::nullopt);
  EXPECT_EQ(parse_point("10 x 20"), (geom::Point{10, 20}));
  EXPECT_EQ(parse_point(std::nullopt), std::nullopt);
  const auto coeffs = [](std::optional<std::string_view> t) { return parse_affine(t).as_coeffs(); };
  using C = std::array<double, 6>;
  EXPECT_EQ(coeffs("1 0 0 1 100 50"), (C{1, 0, 0, 1, 100, 50}));
  EXPECT_EQ(coeffs("2 0 0 2 0 0 word"), (C{2, 0, 0, 2, 0, 0}));
  // A transform needs exactly six numbers: five or seven give the identity, not a partial matrix.
  for (const char* identity : {"1 0 0 1 100", "1 0 0 1 100 50 7", "1 0 0 1 1e999 50", "nan 0 0 1 0 0", ""})
    EXPECT_EQ(coeffs(identity), (C{1, 0, 0, 1, 0, 0})) << identity;
  EXPECT_EQ(coeffs(std::nullopt), (C{1, 0, 0, 1, 0, 0}));
}

TEST(IdmlValues, SpansTintsAndFinite) {
  const auto cell = xml::parse(
      "<Cell A=\"3\" B=\"2.5\" C=\"word\" D=\" 1e999 \" E=\"-4\"><Properties><F>7</F></Properties></Cell>");
  ASSERT_TRUE(cell);
  // A missing or unreadable span is 1. Fractions and negative numbers come through unchanged, so
  // the caller has to bring them into range.
  EXPECT_EQ(span(*cell, "RowSpan"), 1.0);
  EXPECT_EQ(span(*cell, "A"), 3.0);
  EXPECT_EQ(span(*cell, "B"), 2.5);
  EXPECT_EQ(span(*cell, "C"), 1.0);
  EXPECT_EQ(span(*cell, "D"), k_inf) << "passed on for the table reader to clamp";
  EXPECT_EQ(span(*cell, "E"), -4.0);
  // The value may also stand as an element under Properties, not just as an attribute.
  EXPECT_EQ(span(*cell, "F"), 7.0);
  // A tint outside 0 to 100 becomes full strength and not the nearest limit, so -1 gives 1.0 and
  // not 0. Only a missing tint stays missing.
  const std::pair<std::optional<double>, std::optional<float>> tints[] = {
      {100, 1.0f}, {0, 0.0f}, {30, 0.3f}, {-1, 1.0f}, {400, 1.0f}, {std::nan(""), 1.0f}, {std::nullopt, std::nullopt},
      {k_inf, 1.0f}, {-0.0, 0.0f}};
  for (const auto& [in, out] : tints) EXPECT_EQ(tint(in), out) << in.value_or(-999);
  EXPECT_EQ(finite(2.0), 2.0);
  EXPECT_EQ(finite(k_inf), std::nullopt);
  EXPECT_EQ(finite(std::nan("")), std::nullopt);
  EXPECT_EQ(finite(std::nullopt), std::nullopt);
}

TEST(IdmlValues, LabAgainstLittleCms) {
  EXPECT_EQ(lab_to_color(100, 0, 0), color::Color::rgb(1, 1, 1));
  EXPECT_EQ(lab_to_color(0, 0, 0), color::Color::rgb(0, 0, 0));
  // Lab of random sRGB colours (so in gamut), then Lab (D50) to sRGB by LittleCMS and by us.
  cmsHPROFILE lab = cmsCreateLab4Profile(cmsD50_xyY());
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  // Without these flags LittleCMS may replace the calculation with a precomputed approximation,
  // and the comparison would measure that error too.
  const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  cmsHTRANSFORM to_rgb = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  ASSERT_TRUE(to_lab && to_rgb);
  // The fixed seed repeats the same colours on each run, so a failure can be reproduced.
  std::mt19937 rng(20261219);
  // Stays clear of 0 and 1, where rounding could push a colour out of gamut and clipping would
  // enter the comparison.
  std::uniform_real_distribution<double> unit(0.02, 0.98);
  double worst = 0;
  for (int i = 0; i < 500; ++i) {
    const double rgb[3] = {unit(rng), unit(rng), unit(rng)};
    cmsCIELab l;
    cmsDoTransform(to_lab, rgb, &l, 1);
    double expected[3];
    cmsDoTransform(to_rgb, &l, expected, 1);
    const auto got = std::get<color::Color::Rgb>(
        lab_to_color(static_cast<float>(l.L), static_cast<float>(l.a), static_cast<float>(l.b)).value);
    worst = std::max({worst, std::abs(got.r - expected[0]), std::abs(got.g - expected[1]), std::abs(got.b - expected[2])});
  }
  cmsDeleteTransform(to_lab);
  cmsDeleteTransform(to_rgb);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  // The largest error in any channel of the 500 colours may be one step of an 8-bit value.
  EXPECT_LE(worst, 1.0 / 255);
}

TEST(IdmlValues, XmpDatesAgainstExiftoolAndPython) {
  // The Description tag is left open before the body, so a body has to supply the closing bracket
  // itself. That lets the same wrapper carry the date as an attribute or as an element.
  const auto packet = [](std::string_view body) {
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
           "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
           "xmlns:xmp='http://ns.adobe.com/xap/1.0/'" +
           std::string(body) + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  };
  // Between them: a zone with an offset, a date alone, a fraction of a second, a time without
  // seconds, and a date before 1970, whose timestamp is negative.
  const std::string packets[] = {
      packet("><xmp:CreateDate>2020-01-02T03:04:05+01:00</xmp:CreateDate>"),
      packet(" xmp:CreateDate=\"2020-01-02\">"),
      packet("><xmp:CreateDate>2019-12-31T23:59:59.5Z</xmp:CreateDate>"),
      packet("><xmp:CreateDate> 2021-06-30T12:00-05:30 </xmp:CreateDate>"),
      packet("><xmp:CreateDate>1969-07-20T20:17:40Z</xmp:CreateDate><xmp:CreateDate>2000-01-01</xmp:CreateDate>"),
  };
  // Removed however the test ends.
  struct Folder {
    // The process id keeps test runs going on at the same time out of each other's folder.
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("idml-xmp-" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
  } folder;
  const std::filesystem::path& dir = folder.path;
  for (const std::string& p : packets) {
    SCOPED_TRACE(p);
    const std::string path = (dir / "m.xmp").string();
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete before exiftool opens it.
    std::ofstream(path) << p;
    // exiftool finds the value as an XMP reader does (and shows it with colons in the date); Python
    // reads it as an ISO date, UTC when it has no zone.
    const auto value = test_tools::lines_of(test_tools::command_output("exiftool -n -b -XMP-xmp:CreateDate " + path));
    ASSERT_EQ(value.size(), 1u);
    // The date 2020:01:02 03:04:05 becomes 2020-01-02T03:04:05; a date alone would end in a T,
    // which is stripped. Floor division drops the half second downwards, before 1970 as well.
    const auto seconds = test_tools::python_lines(
        "import datetime, re\nv = " + test_tools::shell_quote(value[0]) +
        ".strip()\nv = re.sub(r'^(\\d{4}):(\\d\\d):(\\d\\d) ?', r'\\1-\\2-\\3T', v).rstrip('T')\n"
        "d = datetime.datetime.fromisoformat(v)\n"
        "d = d if d.tzinfo else d.replace(tzinfo=datetime.timezone.utc)\nprint(int(d.timestamp() // 1))");
    ASSERT_EQ(seconds.size(), 1u);
    EXPECT_EQ(xmp_date(p, "xmp:CreateDate"), std::stoll(seconds[0]));
  }
  // Fixed numbers beside the tools' answers: 03:04:05 at +01:00 is 7445 seconds after midnight
  // UTC, which is 1577923200.
  EXPECT_EQ(xmp_date(packets[0], "xmp:CreateDate"), 1577930645) << "2020-01-02 02:04:05 UTC";
  EXPECT_EQ(xmp_date(packets[1], "xmp:CreateDate"), 1577923200);
  EXPECT_EQ(xmp_date(packets[0], "xmp:createdate"), std::nullopt) << "case-sensitive";
  EXPECT_EQ(xmp_date("<xmp:CreateDate>2020-01-02 xmp:CreateDate=\"2020-01-02\"", "xmp:CreateDate"), std::nullopt)
      << "no \"<\" after the element form, and the attribute form is not tried";
  // The closing quote is missing, so no value is taken, although the date itself is complete.
  EXPECT_EQ(xmp_date("xmp:CreateDate=\"2020-01-02", "xmp:CreateDate"), std::nullopt);
  EXPECT_EQ(xmp_date("<xmp:CreateDate>not a date</x>", "xmp:CreateDate"), std::nullopt);
  EXPECT_EQ(xmp_date("", "xmp:CreateDate"), std::nullopt);
}

}  // namespace
}  // namespace vt::idml::values
