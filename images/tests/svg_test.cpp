#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "base/base64.h"
#include "base/tests/alloc_counts.h"
#include "fonts/builtin.h"
#include "fonts/db.h"
#include "images/codec.h"
#include "images/images.h"
#include "images/svg.h"
#include "images/tests/fixture.h"

namespace vt::images {
namespace {

using test::Buffer;

Buffer bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::string nested(int depth, const std::string& inner = "") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += i == 0 ? "<svg xmlns='http://www.w3.org/2000/svg'>" : "<g>";
  s += inner;
  for (int i = depth - 1; i >= 0; --i) s += i == 0 ? "</svg>" : "</g>";
  return s;
}

TEST(SvgPreflight, Cases) {
  std::string events_ok = "<svg xmlns='http://www.w3.org/2000/svg'>", events_over;
  // One event for the start tag, one per empty element, one for the end tag.
  for (std::size_t i = 0; i + 3 < k_svg_max_events; ++i) events_ok += "<g/>";
  events_over = events_ok + "<g/></svg>";
  events_ok += "</svg>";
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases{
      {"depth 64", nested(64), true},
      {"depth 65", nested(65), false},
      {"empty element at depth 64", nested(64, "<rect/>"), false},
      {"empty element at depth 63", nested(63, "<rect/>"), true},
      {"internal subset", "<!DOCTYPE svg [<!ENTITY a 'b'>]>" + nested(1), false},
      {"internal subset after comments", "<?xml version='1.0'?><!-- x --><!DOCTYPE svg [ ]>" + nested(1), false},
      {"quoted [", "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://x/[svg11].dtd\">" + nested(1), true},
      {"[ in a comment before", "<!-- <!DOCTYPE svg [ -->" + nested(1), true},
      {"stray end tag", nested(1) + "</g>", false},
      {"unclosed", "<svg xmlns='http://www.w3.org/2000/svg'><g>", false},
      {"not UTF-8", "<svg xmlns='http://www.w3.org/2000/svg'><text>caf\xE9</text></svg>", false},
      {"text, CDATA, comments, PIs, entities", "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg'><!-- c -->"
                                               "<?pi x?><text>a &amp; b<![CDATA[<c>]]></text></svg>",
       true},
      {"xi:include", "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xi='http://www.w3.org/2001/XInclude'>"
                     "<xi:include href='data:text/plain,hello' parse='text'/></svg>",
       false},
      {"99,999 events", events_ok, true},
      {"100,000 events", events_over, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(svg_preflight(bytes(c.text)), c.ok);
  }
  // The count is of events read: the refusal comes at the limit, not after the whole input.
  const auto report = svg_preflight_report(bytes(events_over + std::string(1'000'000, ' ')));
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.events, k_svg_max_events);
}

Buffer gzip(const Buffer& plain, const std::string& name) {
  const auto path = test::scratch() / name;
  test::write_file(path, plain);
  const auto out = test::run("gzip -9 -c " + test::quote(path));
  EXPECT_TRUE(out.has_value());
  return out ? Buffer(out->begin(), out->end()) : Buffer{};
}

TEST(SvgData, SizeLimitsBeforeAndAfterInflation) {
  // 16 MiB of document inflates; one byte more does not. The bomb is about 40 KiB.
  // Comments of 1,000 bytes: each is one event and well under the reader's own text limit.
  const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
  const std::string tail = "</svg>";
  std::string body;
  const std::string comment = "<!--" + std::string(993, 'x') + "-->";
  while (body.size() + comment.size() <= k_svg_max_bytes - head.size() - tail.size()) body += comment;
  body += std::string(k_svg_max_bytes - head.size() - tail.size() - body.size(), ' ');
  Buffer exact = bytes(head + body + tail);
  ASSERT_EQ(exact.size(), k_svg_max_bytes);
  const Buffer gz_exact = gzip(exact, "exact.svg");
  const auto inflated = svg_data(gz_exact);
  ASSERT_TRUE(inflated.has_value());
  EXPECT_EQ(inflated->bytes().size(), k_svg_max_bytes);
  EXPECT_TRUE(svg_preflight(inflated->bytes()));

  Buffer over = exact;
  over.insert(over.begin() + static_cast<std::ptrdiff_t>(head.size()), 'x');
  Buffer bomb = bytes(head + "<!--" + std::string(17 << 20, 'x') + "-->" + tail);
  const Buffer gz_bomb = gzip(bomb, "bomb.svg");
  EXPECT_LT(gz_bomb.size(), 40u << 10);
  for (const Buffer* gz : {&gz_bomb}) {
    test_tools::AllocPeak peak;
    EXPECT_FALSE(svg_data(*gz).has_value());
    EXPECT_FALSE(svg_tree(*gz).has_value());
    EXPECT_LE(peak.peak(), 2 * k_svg_max_bytes);
  }
  EXPECT_FALSE(svg_data(gzip(over, "over.svg")).has_value());
  EXPECT_FALSE(svg_data(over).has_value());  // too large before inflation
  EXPECT_TRUE(svg_data(exact).has_value());
  Buffer truncated = gz_exact;
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(svg_data(truncated).has_value());
}

TEST(SvgRender, SizesAndNaturalSize) {
  struct Case {
    std::string svg;
    std::uint32_t target;
    std::uint32_t w, h;
  };
  const std::vector<Case> cases{
      {"<svg xmlns='http://www.w3.org/2000/svg' width='200' height='100'/>", 1000, 1000, 500},
      {"<svg xmlns='http://www.w3.org/2000/svg' width='1' height='2000'/>", 100, 1, 100},
      {"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 30 60'/>", 120, 60, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.svg);
    const auto pm = render_svg(bytes(c.svg), c.target);
    ASSERT_TRUE(pm.has_value());
    EXPECT_EQ(pm->width, c.w);
    EXPECT_EQ(pm->height, c.h);
    EXPECT_EQ(pm->rgba.size(), std::size_t{c.w} * c.h * 4);
  }
  EXPECT_EQ(natural_size(bytes("<svg xmlns='http://www.w3.org/2000/svg' width='96' height='48'/>")), (NaturalSize{72, 36}));
  EXPECT_EQ(natural_size(bytes("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 40 20'/>")), (NaturalSize{30, 15}));
  EXPECT_EQ(natural_size(bytes("<svg xmlns='http://www.w3.org/2000/svg'><g></svg>")), std::nullopt);
}

struct Ink {
  std::uint32_t x0 = UINT32_MAX, x1 = 0, y0 = UINT32_MAX, y1 = 0;
  std::size_t pixels = 0;
  friend bool operator==(const Ink&, const Ink&) = default;
};

Ink ink_of(const SvgPixmap& pm) {
  Ink ink;
  for (std::uint32_t y = 0; y < pm.height; ++y)
    for (std::uint32_t x = 0; x < pm.width; ++x)
      if (pm.rgba[(std::size_t{y} * pm.width + x) * 4 + 3] > 0) {
        ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
        ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
        ++ink.pixels;
      }
  return ink;
}

Ink text_ink(const std::string& attrs, const std::string& text) {
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='600' height='80'><text x='4' y='50' "
                          "font-size='40' " +
                          attrs + ">" + text + "</text></svg>";
  const auto pm = render_svg(bytes(svg), 600);
  EXPECT_TRUE(pm.has_value());
  return pm ? ink_of(*pm) : Ink{};
}

// What the process writes on standard error while `f` runs.
template <class F>
std::string stderr_of(F&& f) {
  std::fflush(stderr);
  const auto file = test::scratch() / "stderr.txt";
  const int saved = dup(2);
  const int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(saved, 0);
  EXPECT_GE(out, 0);
  dup2(out, 2);
  close(out);
  f();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SvgFonts, TextRendersSayNothingOnStandardError) {
  // Each parse has a font configuration of its own, which needs a cache folder to be quiet.
  const std::string said = stderr_of([] {
    for (int i = 0; i < 2; ++i) EXPECT_GT(text_ink("font-family='serif'", "Quiet").pixels, 0u);
  });
  EXPECT_EQ(said, "");
}

TEST(SvgFonts, FamiliesByNameAndPostScriptNameAndFallback) {
  const std::string word = "Hamburgefonstiv";
  const Ink sans = text_ink("font-family=\"'Source Sans 3'\"", word);
  const Ink serif = text_ink("font-family=\"'Source Serif 4'\"", word);
  ASSERT_GT(sans.pixels, 0u);
  ASSERT_NE(sans.x1, serif.x1);  // the two families are told apart by their widths
  EXPECT_EQ(text_ink("font-family=\"'source sans 3'\"", word), sans);
  EXPECT_EQ(text_ink("", word), sans);  // the default family
  EXPECT_EQ(text_ink("font-family=\"'No Such Family'\"", word), serif);  // the final serif family
  EXPECT_EQ(text_ink("style='font-family: serif'", word), serif);

  // A PostScript name picks that very face.
  const Ink serif_bold = text_ink("font-family=\"'Source Serif 4'\" font-weight='bold'", word);
  ASSERT_NE(serif_bold.x1, serif.x1);
  EXPECT_EQ(text_ink("font-family='SourceSerif4-Bold'", word), serif_bold);

  // A character none of the built-in faces has is drawn with the database's fallback face.
  const char32_t snowman = 0x2603;
  auto& db = fonts::FontDb::global();
  const auto face = db.fallback_for(snowman, UINT32_MAX);
  if (!face) GTEST_SKIP() << "no installed font has U+2603";
  for (const auto& f : fonts::k_built_in_fonts) ASSERT_NE(face->family(), f.family);
  const Ink fallback = text_ink("", "\xE2\x98\x83");
  EXPECT_GT(fallback.pixels, 0u);
  EXPECT_EQ(fallback, text_ink("font-family=\"'" + face->family() + "'\"", "\xE2\x98\x83"));
  // The same character in a family the database does not load at first, named in a style element.
  const std::string styled = "<svg xmlns='http://www.w3.org/2000/svg' width='600' height='80'><style>text { "
                             "font-family: '" + face->family() + "' }</style><text x='4' y='50' font-size='40'>" +
                             word + "</text></svg>";
  const auto pm = render_svg(bytes(styled), 600);
  ASSERT_TRUE(pm.has_value());
  EXPECT_NE(ink_of(*pm), sans);
}

std::string png_data_url() {
  RgbaImage red{4, 4, {}};
  for (int i = 0; i < 16; ++i) red.pixels.insert(red.pixels.end(), {255, 0, 0, 255});
  const auto png = codec::encode_png(red);
  return "data:image/png;base64," + base::base64::encode(*png);
}

std::string svg_data_url(const std::string& svg, const std::string& media = "image/svg+xml") {
  return "data:" + media + ";base64," + base::base64::encode(std::string_view(svg));
}

// Blue where the image is drawn, the image at the left half, a green square at the right.
std::string with_image(const std::string& href, const std::string& extra = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='40' height='20'>" +
         extra + "<image x='0' y='0' width='20' height='20' xlink:href='" + href +
         "'/><rect x='20' y='0' width='20' height='20' fill='#00ff00'/></svg>";
}

std::array<std::uint8_t, 4> pixel(const SvgPixmap& pm, std::uint32_t x, std::uint32_t y) {
  const auto* p = pm.rgba.data() + (std::size_t{y} * pm.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(SvgImages, DataUrlsFilesAndNestedDocuments) {
  const std::array<std::uint8_t, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, clear{0, 0, 0, 0};
  auto left = [&](const std::string& svg) {
    const auto pm = render_svg(bytes(svg), 40);
    EXPECT_TRUE(pm.has_value());
    if (!pm) return clear;
    EXPECT_EQ(pixel(*pm, 30, 10), green);  // the rest of the document is drawn either way
    return pixel(*pm, 10, 10);
  };
  EXPECT_EQ(left(with_image(png_data_url())), red);

  // Files never load: next to the document, by absolute path, or as a file URL.
  RgbaImage img{4, 4, {}};
  for (int i = 0; i < 16; ++i) img.pixels.insert(img.pixels.end(), {255, 0, 0, 255});
  const auto path = test::scratch() / "pic.png";
  test::write_file(path, *codec::encode_png(img));
  EXPECT_EQ(left(with_image("pic.png")), clear);
  EXPECT_EQ(left(with_image(path.string())), clear);
  EXPECT_EQ(left(with_image("file://" + path.string())), clear);

  const std::string blue_svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4' "
                               "fill='#0000ff'/></svg>";
  EXPECT_EQ(left(with_image(svg_data_url(blue_svg))), blue);
  // Plain text that is SVG passes the same check (librsvg itself may not draw it).
  EXPECT_TRUE(svg_preflight_report(bytes(with_image(svg_data_url(blue_svg, "text/plain")))).left_out.empty());
  // An embedded document with an internal subset is left out, whatever it is labelled.
  const std::string subset = "<!DOCTYPE svg [<!ENTITY e 'x'>]>" + blue_svg;
  for (const std::string media : {"image/svg+xml", "text/plain", "image/png", ""}) {
    SCOPED_TRACE(media);
    EXPECT_EQ(left(with_image(svg_data_url(subset, media))), clear);
  }
  // Nesting: eight embedded levels draw, nine do not.
  std::string chain = blue_svg;
  for (int level = 1; level <= k_svg_max_nesting + 1; ++level) {
    SCOPED_TRACE(level);
    const std::string outer = with_image(svg_data_url(chain));
    EXPECT_EQ(left(outer), level <= k_svg_max_nesting ? blue : clear);
    chain = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='4' height='4'>"
            "<image width='4' height='4' xlink:href='" +
            svg_data_url(chain) + "'/></svg>";
  }
  // Embedded documents are read up to 16 MiB in all: a second one of 9 MiB is left out, however
  // little its gzip takes.
  const std::string big = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><!--" +
                          std::string(1000, 'x') + "-->";
  std::string nine = big;
  while (nine.size() < (9u << 20)) nine += "<!--" + std::string(1000, 'x') + "-->";
  nine += "<rect width='4' height='4' fill='#0000ff'/></svg>";
  const Buffer gz = gzip(bytes(nine), "nine.svg");
  const std::string url = "data:image/svg+xml;base64," + base::base64::encode(gz);
  const std::string image = "<image width='4' height='4' xlink:href='" + url + "'/>";
  auto doc_with = [&](int images) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>";
    for (int i = 0; i < images; ++i) svg += image;
    return bytes(svg + "</svg>");
  };
  const auto one = svg_preflight_report(doc_with(1));
  ASSERT_TRUE(one.ok);
  EXPECT_TRUE(one.left_out.empty());
  EXPECT_EQ(one.embedded_bytes, nine.size());
  const auto two = svg_preflight_report(doc_with(2));
  ASSERT_TRUE(two.ok);
  EXPECT_EQ(two.left_out.size(), 1u);
  // The reference is found by the parser, not in the text: spelt with a character reference, or
  // repeated in a comment before it, it is still the one left out.
  EXPECT_EQ(left(with_image("&#100;" + svg_data_url(subset).substr(1))), clear);
  EXPECT_EQ(left(with_image(svg_data_url(subset), "<!-- " + svg_data_url(subset) + " -->")), clear);
  // Two references alike: the one that passes is drawn, the one that does not is left out.
  const std::string pair = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                           "width='40' height='20'><image x='0' width='20' height='20' xlink:href='" +
                           svg_data_url(blue_svg) + "'/><image x='20' width='20' height='20' xlink:href='" +
                           svg_data_url(subset) + "'/></svg>";
  const auto pm = render_svg(bytes(pair), 40);
  ASSERT_TRUE(pm.has_value());
  EXPECT_EQ(pixel(*pm, 10, 10), blue);
  EXPECT_EQ(pixel(*pm, 30, 10), clear);
  // xi:include of a data URL is refused outright.
  EXPECT_FALSE(svg_tree(bytes("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xi='http://www.w3.org/2001/XInclude'>"
                              "<text><xi:include href='data:text/plain,hi' parse='text'/></text></svg>")));
}

}  // namespace
}  // namespace vt::images
