// Placed graphics as the writer gives them: each kind's element and settings, effective
// resolutions through the frame's transform, default clipping, graphic layers written once each
// however their ids repeat, links, and embedded contents that Python's Base64 and the program's
// own import read back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "doc/item.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/items/graphics.h"
#include "indd/idml/items/item.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/one_page.h"
#include "indd/idml/tests/xml_text.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::item::Graphic;
using model::item::GraphicLayer;
using model::item::PageItem;

// The import test embeds these bytes and expects them back unchanged with the type image/png, so
// they must stay a valid image of that type.
constexpr std::uint8_t k_png[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
    0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff,
    0xe2, 0x23, 0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

Document document(std::uint32_t major = 16) {
  Document d;
  d.major = major;
  d.swatch_refs = {{6, "Swatch/None"}};
  return d;
}

// The written elements are wrapped in a P element, which is why the expected text further down
// starts with <P>.
std::string body(const std::function<void(vt::idml::xml::Xml&)>& write) { return xml_text::inside_p(write); }

// The parent matrix stands for the frame's transform. Its default leaves sizes alone, so only the
// graphic's own transform counts unless a test passes another.
std::string graphic_xml(const Writer& w, const Graphic& g, const model::item::Matrix& parent = {}) {
  return body([&](vt::idml::xml::Xml& x) { items::placed_graphic(w, x, g, parent); });
}

// The search text starts with a blank, so a name cannot match the tail of a longer one. The 3
// counts that blank, the equals sign and the opening quote. The first match in the text wins, the
// value is returned still escaped, and nullopt means absent, as distinct from present but empty.
std::optional<std::string> attr(const std::string& xml, const std::string& name) {
  const std::size_t at = xml.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + name.size() + 3;
  return xml.substr(from, xml.find('"', from) - from);
}

// The search goes on one character after each hit, so overlapping matches would be counted as
// well.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

model::item::Link link(std::uint32_t uid, std::string uri) {
  model::item::Link l;
  l.uid = uid;
  l.uri = std::move(uri);
  return l;
}

// The bounds are left, top, right, bottom, and the first test expects them unchanged in
// GraphicBounds.
Graphic graphic(std::uint8_t kind, std::uint32_t uid) {
  Graphic g;
  g.kind = kind;
  g.uid = uid;
  g.bounds = {0, 0, 100, 50};
  return g;
}

// The span is taken from the vector after the move, so it points at the bytes that the shared
// pointer keeps alive; a span over the argument would dangle.
model::item::SharedBytes shared(std::vector<std::uint8_t> bytes) {
  auto owner = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  return {owner, std::span<const std::uint8_t>(*owner)};
}

TEST(Graphics, EachKindWithAndWithoutLinkClippedAndNot) {
  const Document d = document();
  const Writer w(d, "G.indd");
  // The last three fields depend on the kind alone. Link and clipping vary within each kind to
  // show that they do not change which settings elements appear.
  struct Case {
    std::uint8_t kind;
    bool linked, clipped;
    std::string element;
    bool clipping, io, pdf_attribute;
  };
  // Kind 3, SVG, has no ClippingPathSettings even when clipped, yet its ClippingPathGeometry is
  // still written, so the two elements are checked separately.
  const Case cases[] = {
      {0, false, false, "Image", true, true, false},        {0, true, true, "Image", true, true, false},
      {1, false, false, "PDF", true, false, true},          {1, true, true, "PDF", true, false, true},
      {2, true, false, "EPS", true, false, false},          {2, false, true, "EPS", true, false, false},
      {3, true, false, "SVG", false, false, false},         {3, false, true, "SVG", false, false, false},
      {4, true, false, "ImportedPage", true, false, false}, {4, false, true, "ImportedPage", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("kind {} linked {} clipped {}", c.kind, c.linked, c.clipped));
    Graphic g = graphic(c.kind, 0x1F4);
    if (c.linked) g.link = link(0x1F5, "file:///tmp/a.png");
    if (c.clipped) {
      // Flags 9 has two bits set, and two of the four switches come out true, InvertPath and
      // RestrictToFrame. The other values differ from the defaults, so a default written by
      // mistake would show.
      g.clipping = {.present = true, .clip_type = 1, .tolerance = 3, .inset = 1.5, .threshold = 40, .index = 0, .flags = 9};
      model::item::Path p;
      p.points = {{{0, 0}, {0, 0}, {0, 0}, 0}, {{10, 0}, {10, 0}, {10, 0}, 0}, {{10, 10}, {10, 10}, {10, 10}, 0}};
      g.clip_paths = {p};
    }
    const std::string xml = graphic_xml(w, g);
    // Uids are written in lower-case hexadecimal after a u, so 0x1F4 gives u1f4.
    EXPECT_TRUE(xml.starts_with("<P><" + c.element + " Self=\"u1f4\"")) << xml;
    EXPECT_EQ(xml.find("<ClippingPathSettings") != std::string::npos, c.clipping) << xml;
    EXPECT_EQ(xml.find("<ImageIOPreference") != std::string::npos, c.io) << xml;
    EXPECT_EQ(xml.find("<PDFAttribute") != std::string::npos, c.pdf_attribute) << xml;
    EXPECT_EQ(xml.find("<Link Self=\"u1f5\"") != std::string::npos, c.linked) << xml;
    EXPECT_EQ(xml.find("<ClippingPathGeometry>") != std::string::npos, c.clipped) << xml;
    EXPECT_NE(xml.find("<GraphicBounds Left=\"0\" Top=\"0\" Right=\"100\" Bottom=\"50\" />"), std::string::npos) << xml;
    if (c.clipping && c.clipped) {
      EXPECT_NE(xml.find("<ClippingPathSettings UseHighResolutionImage=\"false\" Threshold=\"40\" Tolerance=\"3\" InsetFrame=\"1.5\" "
                         "Index=\"0\" ClippingType=\"DetectEdges\" InvertPath=\"true\" IncludeInsideEdges=\"false\" "
                         "RestrictToFrame=\"true\" AppliedPathName=\"$ID/\" />"),
                std::string::npos)
          << xml;
    } else if (c.clipping) {
      // Without clipping the element is still written, with default values. Here
      // UseHighResolutionImage is true and Index is -1, where the clipped case has false and 0.
      EXPECT_NE(xml.find("<ClippingPathSettings UseHighResolutionImage=\"true\" Threshold=\"25\" Tolerance=\"2\" InsetFrame=\"0\" "
                         "Index=\"-1\" ClippingType=\"None\" InvertPath=\"false\" IncludeInsideEdges=\"false\" "
                         "RestrictToFrame=\"false\" AppliedPathName=\"$ID/\" />"),
                std::string::npos)
          << xml;
    }
    if (c.kind == 1 || c.kind == 2) {
      EXPECT_EQ(attr(xml, "GrayVectorPolicy"), "IgnoreAll");
    }
    if (c.kind == 1) {
      EXPECT_NE(xml.find("<PDFAttribute PageNumber=\"1\" PDFCrop=\"CropContentVisibleLayers\" TransparentBackground=\"true\" />"),
                std::string::npos);
    }
    if (c.kind == 3) {
      EXPECT_EQ(attr(xml, "UseSVGAs"), "EmbedCode");
    }
  }
}

TEST(Graphics, EffectiveResolutionThroughTheFrame) {
  const Document d = document();
  const Writer w(d, "G.indd");
  Graphic g = graphic(0, 0x20);
  g.link = link(0x21, "file:///a.tif");
  // 299.6 is written as 300, and the effective value is worked out from the rounded number: 300 /
  // 0.5 is 600, whereas 299.6 / 0.5 would have given 599.
  g.image = model::item::ImageProperties{.ppi = std::pair{299.6, 299.6}, .path_name = {}, .color_space = 2, .indexed = true};
  g.transform = {0.5, 0, 0, 0.5, 0, 0};
  std::string xml = graphic_xml(w, g);
  EXPECT_EQ(attr(xml, "ActualPpi"), "300 300");
  EXPECT_EQ(attr(xml, "EffectivePpi"), "600 600");
  EXPECT_EQ(attr(xml, "Space"), "$ID/#Links_Indexed RGB");
  // Turned a quarter by the frame: the scales stay 1.
  g.transform = {};
  // The matrix turns by a quarter, so its diagonal entries are 0. A scale read from the diagonal
  // would divide by zero; the length of each axis is 1.
  xml = graphic_xml(w, g, {0, 1, -1, 0, 10, 10});
  EXPECT_EQ(attr(xml, "EffectivePpi"), "300 300");
  // Flattened to nothing: no effective resolution.
  xml = graphic_xml(w, g, {1, 0, 2, 0, 0, 0});
  // The matrix {1, 0, 2, 0} has axes of length 1 and 2, but both lie on one line and the area is 1
  // * 0 - 0 * 2 = 0. Only the effective value is dropped; the actual one stays.
  EXPECT_EQ(attr(xml, "ActualPpi"), "300 300");
  EXPECT_EQ(attr(xml, "EffectivePpi"), std::nullopt);
  // Without a link, nothing of the image's information is written.
  g.link.reset();
  EXPECT_EQ(attr(graphic_xml(w, g), "ActualPpi"), std::nullopt);
  // The sign and the turn are lost and the offset 5, 5 plays no part: (0, 2) has length 2 and (-3,
  // 0) has length 3.
  EXPECT_EQ(items::scales({0, 2, -3, 0, 5, 5}), (std::pair{2.0, 3.0}));
}

GraphicLayer layer(std::uint32_t id, std::uint32_t parent, std::string name) {
  GraphicLayer l;
  l.id = id;
  l.parent = parent;
  l.name = {std::move(name), false};
  l.placed_visible = l.current_visible = true;
  return l;
}

// 0xFFFFFFFF is the parent id that marks a top layer, so the walk starts there. The last argument
// is the prefix from which each Self is built.
std::string layers_xml(std::vector<GraphicLayer> layers) {
  return body([&](vt::idml::xml::Xml& x) { items::layer_children(x, layers, 0xFFFFFFFFu, "u1f4GraphicLayerOption1"); });
}

TEST(Graphics, LayersEachWrittenOnce) {
  constexpr std::uint32_t top = 0xFFFFFFFFu;
  // Nested, a negative id skipped with the walk going on, a duplicate id naming itself as parent.
  const std::string xml = layers_xml({layer(2, top, "A"), layer(5, 2, "B"), layer(0x80000000u, top, "neg"), layer(7, top, "C"),
                                      layer(7, 7, "C again")});
  EXPECT_NE(xml.find("<GraphicLayer Self=\"u1f4GraphicLayerOption1i2\" Name=\"A\""), std::string::npos) << xml;
  // A nested layer's Self extends its parent's, i2 and then i5, so it shows the path and not just
  // the layer's own id.
  EXPECT_NE(xml.find("<GraphicLayer Self=\"u1f4GraphicLayerOption1i2i5\" Name=\"B\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("Self=\"u1f4GraphicLayerOption1i7\" Name=\"C\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("neg"), std::string::npos);
  // This record names id 7 as its parent, so the walk meets it again below C; it must neither be
  // written nor send the walk round in circles.
  EXPECT_EQ(xml.find("C again"), std::string::npos);
  EXPECT_EQ(occurrences(xml, "<GraphicLayer "), 3u);
  // Twenty levels of two records sharing one id: a walk that only cut cycles on its path would
  // write 2 + 4 + … + 2^20 elements; each record is written once.
  std::vector<GraphicLayer> chain = {layer(1, top, "L0")};
  // Level k has id k + 1 and parent k, twice over. Both records of one level match as parents of
  // both records of the next, which is what makes a plain walk double at each level.
  for (std::uint32_t k = 1; k <= 20; ++k)
    for (int twice = 0; twice < 2; ++twice) chain.push_back(layer(k + 1, k, fmt::format("L{}", k)));
  // The count is 1 + 20 * 2 = 41. Records that share an id are both expected, so the writer must
  // remember records and not ids.
  EXPECT_EQ(occurrences(layers_xml(chain), "<GraphicLayer "), chain.size());
}

TEST(Graphics, LinkAttributes) {
  struct Case {
    std::uint32_t major, minor;
    std::uint32_t class_id;
    bool embedded, contained;
    std::string_view class_text, state;
    bool ai, pdf_identifier, source_name;
  };
  // The versions lie around the limits: 21.5 has AiGeneratedAsset and 21.4 does not, 21.4 has
  // PDFIdentifier and SourceObjectName and 16.0 does not, and 12 lacks RenditionData. A class id
  // of 0 is written as 35906, and a link both embedded and contained is stored as Embedded.
  const Case cases[] = {
      {16, 0, 0, false, false, "35906", "Normal", false, false, false},
      {21, 5, 7, true, true, "7", "Embedded", true, true, true},
      {21, 4, 9, false, true, "9", "Contained", false, true, true},
      {12, 0, 0, false, false, "35906", "Normal", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}.{}", c.major, c.minor));
    Document d = document(c.major);
    d.minor = c.minor;
    const Writer w(d, "L.indd");
    model::item::Link l = link(0x30, "file:///Users/a%20b/c.png");
    l.class_id = c.class_id;
    l.embedded = c.embedded;
    l.contained = c.contained;
    // The two halves of the size are written in hexadecimal with a tilde between them; 8000 is
    // 1f40.
    l.size = std::pair{0u, 8000u};
    l.format = "$$$/ImageFormat/PNG";
    const std::string xml = body([&](vt::idml::xml::Xml& x) { items::link(w, x, l); });
    EXPECT_EQ(attr(xml, "LinkClassID"), c.class_text);
    EXPECT_EQ(attr(xml, "StoredState"), c.state);
    EXPECT_EQ(attr(xml, "LinkResourceSize"), "0~1f40");
    EXPECT_EQ(attr(xml, "LinkResourceURI"), "file:///Users/a%20b/c.png") << "the URI is written as it is";
    EXPECT_EQ(attr(xml, "LinkResourceFormat"), "$ID/$$$/ImageFormat/PNG");
    EXPECT_EQ(attr(xml, "AiGeneratedAsset").has_value(), c.ai);
    EXPECT_EQ(attr(xml, "PDFIdentifier").has_value(), c.pdf_identifier);
    EXPECT_EQ(attr(xml, "SourceObjectName").has_value(), c.source_name);
    EXPECT_EQ(attr(xml, "RenditionData").has_value(), c.major > 12);
    EXPECT_EQ(attr(xml, "LinkResourceModified"), std::nullopt) << "not set";
  }
}

// Straight into the part, in sections of whole lines: the same lines as `base64_lines`.
TEST(Graphics, Base64SectionsHoldWholeLines) {
  std::vector<std::uint8_t> bytes;
  // The step resizes the vector after n has grown, so its size equals n in each pass, from 0 to
  // 399. Steps of 7 go through the three possible remainders of a Base64 group.
  for (std::size_t n = 0; n < 400; n += 7, bytes.resize(n)) {
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k * 37 + n);
    // The section sizes cover one smaller than a line, one of exactly two 77-character lines, one
    // with room to spare after two lines, and the size used by default.
    for (const std::size_t section : {std::size_t{1}, std::size_t{154}, std::size_t{160}, vt::idml::xml::k_cdata_section}) {
      SCOPED_TRACE(fmt::format("{} bytes, sections of {}", n, section));
      vt::idml::xml::Xml x;
      x.start("C").base64_cdata(bytes, section).end();
      // The declaration is cut off so that only the element is searched. The string must stay
      // alive during the loop, because the matches point into it.
      std::string xml = x.finish().substr(vt::idml::xml::k_declaration.size());
      std::string joined;
      const std::regex cdata(R"(<!\[CDATA\[([^\]]*)\]\]>)");
      std::size_t sections = 0;
      for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cdata); it != std::sregex_iterator(); ++it, ++sections) {
        // A line is never split, so a section limit of 1 still gives sections of up to 77
        // characters.
        EXPECT_LE((*it)[1].length(), std::max<std::size_t>(section, 77));
        joined += (*it)[1];
      }
      // Joining the sections must give the same text, line breaks included, so nothing is lost or
      // added where one section ends and the next begins.
      EXPECT_EQ(joined, format::base64_lines(bytes));
      // Empty contents give no CDATA section at all, not an empty one.
      EXPECT_EQ(sections == 0, bytes.empty());
    }
  }
}

// A document of one page whose rectangles hold an embedded image and a linked one.
Document placed(const std::vector<std::uint8_t>& payload) {
  Document d = document();
  model::spread::Spread& s = files::one_page(d);
  for (std::uint32_t k = 0; k < 2; ++k) {
    // The reference is used only within its own pass, before the next frame is added to the spread
    // and might move this one.
    PageItem& frame = files::rectangle_frame(s, 0x200 + k, 100, 50);
    frame.transform.tx = 100.0 * k;
    Graphic g = graphic(0, 0x300 + k);
    g.bounds = {0, 0, 2, 1};
    if (k == 0) {
      g.contents = shared(payload);
      g.link = link(0x400, "file:///images/embedded.png");
      // An embedded image has a link as well as contents; the second graphic has a link and no
      // contents.
      g.link->embedded = true;
    } else {
      g.link = link(0x401, "file:///images/linked%20one.png");
    }
    frame.graphics.push_back(std::move(g));
  }
  return d;
}

TEST(GraphicsRoundTrip, EmbeddedBytesDecodeWithPythonsBase64) {
  // Past one CDATA section and with every byte value.
  std::vector<std::uint8_t> payload(300'000);
  // 131 is odd, so the first 256 bytes take each value once. The shifted part changes the pattern
  // from one block to the next, so blocks that are swapped or repeated would show.
  for (std::size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<std::uint8_t>((k * 131) ^ (k >> 8));
  const std::vector<std::uint8_t> bytes = files::written(placed(payload), "Embedded.indd");
  files::expect_checker_clean(bytes, "embedded-graphics.idml");
  const std::filesystem::path at = files::save(bytes, "embedded-graphics-b64.idml");
  const std::filesystem::path out = at.string() + ".bin";
  // Only the first image has contents, so exactly one Contents element is expected; any other
  // number writes an empty file and the comparison fails. With validate=False the decoder skips
  // the line breaks in the text.
  static constexpr std::string_view k_decode = R"(
import base64, sys, zipfile, xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
found = [c.text for n in z.namelist() if n.startswith('Spreads/') for c in ET.fromstring(z.read(n)).iter('Contents')]
open(sys.argv[2], 'wb').write(base64.b64decode(found[0], validate=False) if len(found) == 1 else b'')
)";
  // The script holds quotes and line breaks, so it is quoted for the shell, as are both paths.
  ASSERT_EQ(test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(std::string(k_decode)) + " " +
                                    test_tools::shell_quote(at.string()) + " " + test_tools::shell_quote(out.string()))
                .status,
            0);
  std::ifstream in(out, std::ios::binary);
  // The extra parentheses round the first iterator keep the line from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, payload);
  // A mismatch above does not end the test, so both files are still removed; an earlier failed
  // ASSERT leaves them in place.
  std::filesystem::remove(at);
  std::filesystem::remove(out);
}

TEST(GraphicsRoundTrip, ImportKeepsLinksAndEmbeddedImages) {
  const std::vector<std::uint8_t> png(std::begin(k_png), std::end(k_png));
  const std::vector<std::uint8_t> bytes = files::written(placed(png), "Placed.indd");
  files::expect_checker_clean(bytes, "placed-graphics.idml");
  auto imported = vt::idml::import::import_idml(bytes);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->spreads->size(), 1u);
  const auto& frames = (*imported->spreads)[0]->items;
  ASSERT_EQ(frames.size(), 2u);
  // These point at assets owned by imported, in frame order, so index 0 is the embedded image and
  // index 1 the linked one.
  std::vector<const doc::Asset*> assets;
  for (const auto& f : frames) {
    const doc::Graphic* g = f->graphic();
    ASSERT_TRUE(g);
    const auto found = imported->assets->find(g->asset);
    // A graphic refers to its asset by key, so a missing key has to end the test before the
    // iterator is followed.
    ASSERT_NE(found, imported->assets->end());
    assets.push_back(&*found->second);
  }
  ASSERT_TRUE(assets[0]->has_bytes());
  EXPECT_EQ(*assets[0]->bytes, png);
  EXPECT_EQ(assets[0]->mime, "image/png");
  ASSERT_TRUE(assets[1]->link);
  EXPECT_EQ(*assets[1]->link, "/images/linked one.png");
}

}  // namespace
}  // namespace vt::indd::idml
