// The pictures as other programs read them: every SVG of the corpus and of random notation
// (control characters included) valid against the SVG 1.1 DTD (xmllint) and drawn by rsvg-convert;
// each glyph at the running sum of hb-shape's advances on the same font file; and, drawn by the
// program's own SVG renderer, ink where the glyphs are and the fraction rule at its computed y.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include <fmt/format.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "engine/math/tests/corpus.h"
#include "engine/math/typeset.h"
#include "images/svg.h"

namespace vt::engine::math {
namespace {

namespace fs = std::filesystem;
using test_tools::run_command;
using test_tools::shell_quote;

struct TempDir {
  fs::path path = fs::temp_directory_path() / fmt::format("math-svg-{}", ::getpid());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

/// Notation from a fixed seed: commands, groups, scripts, operators, letters and the characters
/// XML forbids or treats apart.
std::vector<std::string> random_notation(std::size_t count) {
  static const char* const pieces[] = {"\\frac", "\\sqrt", "[", "]", "{", "}", "^", "_", "\\left(", "\\right)",
                                       "\\text{", "x", "2", "+", "=", ",", "&", "<", ">", "\\alpha", "\\sum",
                                       "\x01", "\x0b", "\x0c", "\xc2\x85", "\xef\xbf\xbe", "\xef\xbf\xbf", "\\",
                                       " ", "中", "\\left.", "\\,", "\\unknown"};
  std::mt19937 rng(20261219);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1), length(1, 24);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string s;
    for (std::size_t n = length(rng); n > 0; --n) s += pieces[piece(rng)];
    out.push_back(std::move(s));
  }
  return out;
}

bool have(const char* tool) { return run_command(fmt::format("command -v {} >/dev/null", tool)).status == 0; }

TEST(MathSvg, EveryPictureIsValidSvgAndDraws) {
  ASSERT_TRUE(have("xmllint")) << "xmllint (libxml2-utils) is needed";
  ASSERT_TRUE(have("rsvg-convert")) << "rsvg-convert (librsvg2-bin) is needed";
  const std::string dtd = "/usr/share/xml/svg/svg11.dtd";
  ASSERT_TRUE(fs::exists(dtd)) << "the SVG 1.1 DTD (sgml-data) is needed";
  std::vector<std::string> exprs = fixtures::corpus();
  for (std::string& r : random_notation(150)) exprs.push_back(std::move(r));
  TempDir dir;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < exprs.size(); ++i) {
    const fs::path f = dir.path / fmt::format("{}.svg", i);
    std::ofstream(f, std::ios::binary) << to_svg(exprs[i], 12).svg;
    files.push_back(f.string());
  }
  for (std::size_t from = 0; from < files.size(); from += 100) {
    std::string command = "xmllint --noout --dtdvalid " + shell_quote(dtd);
    for (std::size_t i = from; i < std::min(files.size(), from + 100); ++i) command += " " + shell_quote(files[i]);
    const auto r = run_command(command + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
  }
  // One run draws them all as the pages of one PDF; when it fails, each alone names the culprit.
  std::string all = "rsvg-convert -f pdf -o " + shell_quote((dir.path / "all.pdf").string());
  for (const std::string& f : files) all += " " + shell_quote(f);
  if (run_command(all + " 2>&1").status == 0) return;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto r = run_command("rsvg-convert -o " + shell_quote((dir.path / "out.png").string()) + " " +
                               shell_quote(files[i]) + " 2>&1");
    EXPECT_EQ(r.status, 0) << exprs[i] << ": " << r.out;
  }
  ADD_FAILURE() << "rsvg-convert refused the pictures";
}

struct Glyph {
  double x;
  std::string family;
  bool italic;
};

std::vector<Glyph> glyphs(const std::string& svg) {
  static const std::regex text(R"re(<text x="([-0-9.]+)" y="[-0-9.]+" font-family="'([^']+)'" font-size="[0-9.]+"( font-style="italic")?>)re");
  std::vector<Glyph> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
    out.push_back({std::stod((*it)[1]), (*it)[2], (*it)[3].matched});
  return out;
}

TEST(MathSvg, GlyphsStandAtTheSumOfHbShapesAdvances) {
  ASSERT_TRUE(have("hb-shape")) << "hb-shape (libharfbuzz-bin) is needed";
  struct Case {
    const char* latex;
    const char* text;  // what the glyphs spell, in order
    const char* file;
  };
  for (const Case& c : {Case{"\\text{Typeset}", "Typeset", "SourceSerif4-Regular.ttf"},
                        Case{"abcdefgh", "abcdefgh", "SourceSerif4-It.ttf"}}) {
    const double size = 12, pad = 0.1 * size;
    const std::vector<Glyph> g = glyphs(to_svg(c.latex, size).svg);
    ASSERT_EQ(g.size(), std::string_view(c.text).size()) << c.latex;
    const std::string font = std::string(VT_BUILT_IN_FONTS_DIR) + "/" + c.file;
    const auto r = run_command(fmt::format("hb-shape --output-format=json --no-glyph-names --features=-kern,-liga {} {}",
                                           shell_quote(font), shell_quote(c.text)));
    ASSERT_EQ(r.status, 0) << r.out;
    const base::json::Value shaped = base::json::Value::parse(r.out);
    ASSERT_EQ(shaped.size(), g.size());
    const double upem = 1000;  // both faces
    double x = pad;
    for (std::size_t i = 0; i < g.size(); ++i) {
      EXPECT_NEAR(g[i].x, x, 0.001) << c.latex << " #" << i;
      EXPECT_EQ(g[i].family, "Source Serif 4");
      x += shaped[i]["ax"].get<double>() * size / upem;
    }
  }
}

TEST(MathSvg, TheRendererDrawsInkAndTheFractionRuleWhereComputed) {
  const double size = 24;
  const Picture p = to_svg("\\frac{a}{b}", size);
  static const std::regex rect(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)"/>)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(p.svg, m, rect)) << p.svg;
  const double rx = std::stod(m[1]), ry = std::stod(m[2]), rw = std::stod(m[3]), rh = std::stod(m[4]);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(p.svg.data()), p.svg.size());
  const std::uint32_t target = 480;
  const auto pix = images::render_svg(bytes, target);
  ASSERT_TRUE(pix);
  const double scale = double(pix->width) / p.width;
  const auto alpha = [&](double x_pt, double y_pt) {
    const auto x = std::uint32_t(x_pt * scale), y = std::uint32_t(y_pt * scale);
    return pix->rgba[(std::size_t(y) * pix->width + x) * 4 + 3];
  };
  // Along the rule's middle line every probe is inked; a rule's height above and below it, in the
  // gap between the rule and the letters, nothing is.
  for (double t = 0.1; t < 0.95; t += 0.1) {
    EXPECT_GT(alpha(rx + t * rw, ry + rh / 2), 200) << t;
    EXPECT_EQ(alpha(rx + t * rw, ry - 1.5 * rh), 0) << t;
    EXPECT_EQ(alpha(rx + t * rw, ry + 2.5 * rh), 0) << t;
  }
  std::size_t inked = 0;
  for (std::size_t i = 3; i < pix->rgba.size(); i += 4) inked += pix->rgba[i] > 128;
  const std::size_t rule_pixels = std::size_t(rw * scale * rh * scale);
  EXPECT_GT(inked, 2 * rule_pixels) << "the letters are drawn besides the rule";
}

}  // namespace
}  // namespace vt::engine::math
