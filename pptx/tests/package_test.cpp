// The package: its parts as written (relationship and slide ids, the embedded font list, the core
// properties, the slide size's clamp), the archive's entries and methods, and the checker's
// verdict on packages with and without fonts and media.

#include <gtest/gtest.h>

#include "pptx/package.h"
#include "pptx/tests/pptx_kit.h"

namespace vt::pptx {
namespace {

using kit::Json;

// The middle slide has no name and the last has one that needs escaping. Each call returns a fresh
// list, so a test can change its slides without touching another's.
std::vector<Slide> three() {
  return {{"", {}, "1", 612, 792}, {"", {}, "", 612, 792}, {"", {}, "A&B", 612, 792}};
}

// Returns null when no part has the name. The pointer leads into the given vector, so it holds
// only while that vector lives and is not changed.
const package::Part* find(const std::vector<package::Part>& parts, std::string_view name) {
  for (const auto& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

bool has(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

TEST(Package, IdsOfSlidesPropertiesAndFontsFollowTheSlideCount) {
  EmbeddedFont family{"Deja & Vu", {}};
  // Only slots 0 and 3 are filled, to show that font files are numbered by the blobs present and
  // not by slot: slot 3 becomes font2.
  family.blobs[0] = doc::Bytes{1, 2, 3};
  family.blobs[3] = doc::Bytes{4};
  const EmbeddedFont empty{"Nothing", {}};
  const std::vector<EmbeddedFont> fonts{family, empty};
  const auto parts = package::parts(std::nullopt, three(), {}, fonts, "", "", 612, 792);
  const std::string rels = find(parts, "ppt/_rels/presentation.xml.rels")->text;
  // With three slides, rId2 to rId4 are the slides and rId5 to rId8 the property parts, so the
  // fonts start at rId9. One more slide would move every id after the slides up by one, which is
  // why the fonts' ids must be worked out from the slide count.
  for (const std::string_view piece :
       {R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide1.xml"/>)",
        R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/presProps" Target="presProps.xml"/>)",
        R"(<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/tableStyles" Target="tableStyles.xml"/>)",
        R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/font" Target="fonts/font1.fntdata"/>)",
        R"(<Relationship Id="rId10" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/font" Target="fonts/font2.fntdata"/>)"})
    EXPECT_TRUE(has(rels, piece)) << piece;
  const std::string pres = find(parts, "ppt/presentation.xml")->text;
  // Slide ids start at 256, the lowest the format allows, and count separately from the
  // relationship ids they are paired with.
  EXPECT_TRUE(has(pres, R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId3"/><p:sldId id="258" r:id="rId4"/></p:sldIdLst>)"));
  EXPECT_TRUE(has(pres, R"( saveSubsetFonts="1" embedTrueTypeFonts="1">)"));
  // Slot 0 is written as regular and slot 3 as boldItalic, with the ids found in the relationships
  // above. A family without blobs still gets its entry as long as another family has one.
  EXPECT_TRUE(has(pres, R"(<p:embeddedFontLst><p:embeddedFont><p:font typeface="Deja &amp; Vu"/><p:regular r:id="rId9"/><p:boldItalic r:id="rId10"/></p:embeddedFont><p:embeddedFont><p:font typeface="Nothing"/></p:embeddedFont></p:embeddedFontLst>)"));
  ASSERT_NE(find(parts, "ppt/fonts/font2.fntdata"), nullptr);
  EXPECT_EQ(find(parts, "ppt/fonts/font2.fntdata")->bytes.size(), 1u);
  // Without a blob, neither the attribute nor the list.
  const auto bare = package::parts(std::nullopt, three(), {}, std::vector<EmbeddedFont>{empty}, "", "", 612, 792);
  // With no blob in any family, the attribute and the list must go together; a family name alone
  // does not bring either back.
  const std::string plain = find(bare, "ppt/presentation.xml")->text;
  EXPECT_TRUE(has(plain, R"( saveSubsetFonts="1"><p:sldMasterIdLst>)"));
  EXPECT_FALSE(has(plain, "embeddedFont"));
  EXPECT_FALSE(has(plain, "embedTrueTypeFonts"));
}

TEST(Package, PartsBeginWithTheDeclarationAndSlidesCarryTheirNames) {
  const auto parts = package::parts(std::nullopt, three(), {}, {}, "", "", 612, 792);
  // No fonts or media are given here, so every part is XML text and can be held to the same
  // opening.
  for (const auto& p : parts)
    EXPECT_TRUE(p.text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<")) << p.name;
  EXPECT_TRUE(has(find(parts, "ppt/slides/slide1.xml")->text, R"(<p:cSld name="1"><p:spTree>)"));
  EXPECT_TRUE(has(find(parts, "ppt/slides/slide2.xml")->text, "<p:cSld><p:spTree>"));
  EXPECT_TRUE(has(find(parts, "ppt/slides/slide3.xml")->text, R"(<p:cSld name="A&amp;B">)"));
  // Compared whole, so the layout is shown to be the slide's only relationship. It takes rId1,
  // which is why slides that bring their own relationships number them from rId2.
  EXPECT_EQ(find(parts, "ppt/slides/_rels/slide2.xml.rels")->text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout\" "
            "Target=\"../slideLayouts/slideLayout1.xml\"/></Relationships>");
  EXPECT_TRUE(has(find(parts, "docProps/app.xml")->text, "<Slides>3</Slides>"));
  const std::string types = find(parts, "[Content_Types].xml")->text;
  // The closing tag is part of the piece, so the last slide's entry must also be the last in the
  // list.
  EXPECT_TRUE(has(types, R"(<Override PartName="/ppt/slides/slide3.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/></Types>)"));
}

TEST(Package, CorePropertiesWriteOnlyWhatIsGiven) {
  const auto core = [](std::optional<std::int64_t> created, std::string_view title, std::string_view creator) {
    const auto parts = package::parts(created, three(), {}, {}, title, creator, 612, 792);
    const std::string text = find(parts, "docProps/core.xml")->text;
    // Cuts after the start tag of the properties element, searching from its name because the XML
    // declaration before it also ends in '>'. The closing tag stays in, so the comparisons below
    // would show any extra element.
    return text.substr(text.find('>', text.find("<cp:coreProperties")) + 1);
  };
  EXPECT_EQ(core(std::nullopt, "", ""), "</cp:coreProperties>");
  EXPECT_EQ(core(std::nullopt, "Q&A", "Ann <x>"),
            "<dc:title>Q&amp;A</dc:title><dc:creator>Ann &lt;x&gt;</dc:creator></cp:coreProperties>");
  // Zero is a real time and must be written; only a missing value leaves the element out.
  EXPECT_EQ(core(0, "", ""), "<dcterms:created xsi:type=\"dcterms:W3CDTF\">1970-01-01T00:00:00Z</dcterms:created></cp:coreProperties>");
}

TEST(Package, CreationTimesAreUtcWithTheYearInFourDigits) {
  struct Case {
    std::int64_t seconds;
    std::string_view text;
  };
  // The cases sit on the edges. -1 must round down to the day before 1970, where truncating
  // division would stay on day 0. The first second of year 0 and the last of 9999 are written as
  // they are, and one second beyond either gives the same text as the edge itself, so the year
  // never needs a sign or a fifth digit.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1798761599, "2026-12-31T23:59:59Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {-62167219200, "0000-01-01T00:00:00Z"},
      {-62167219201, "0000-01-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "9999-12-31T23:59:59Z"},
      {INT64_MAX, "9999-12-31T23:59:59Z"},
      {INT64_MIN, "0000-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(package::w3c_time(c.seconds), c.text) << c.seconds;
}

TEST(Package, SlideSizeIsClampedToOneToFiftySixInches) {
  struct Case {
    double width, height;
    std::string_view size;
  };
  // A point is 12,700 units, so 612 gives 7,772,400. The limits are 72 and 4,032 points, and each
  // side is clamped by itself: -5 rises to 914,400 while 1e300 falls to 51,206,400. The clamp has
  // to come before the conversion to an integer, as a double that large does not fit one.
  const Case cases[] = {
      {612, 792, R"(<p:sldSz cx="7772400" cy="10058400"/>)"},
      {71.9, 72, R"(<p:sldSz cx="914400" cy="914400"/>)"},
      {4032, 4032.1, R"(<p:sldSz cx="51206400" cy="51206400"/>)"},
      {-5, 1e300, R"(<p:sldSz cx="914400" cy="51206400"/>)"},
  };
  for (const Case& c : cases) {
    const auto parts = package::parts(std::nullopt, three(), {}, {}, "", "", c.width, c.height);
    EXPECT_TRUE(has(find(parts, "ppt/presentation.xml")->text, c.size)) << c.width << "x" << c.height;
  }
}

TEST(Package, ArchiveHoldsThePartsInOrderSvgDeflatedAndPicturesStored) {
  const std::vector<Media> media{{"image1.png", {0x89, 'P', 'N', 'G'}}, {"image2.svg", {'<', 's', 'v', 'g', '/', '>'}}};
  EmbeddedFont f{"F", {}};
  // The only blob is in slot 1, yet its file is expected as font1.fntdata.
  f.blobs[1] = doc::Bytes(100, 7);
  std::vector<Slide> slides = three();
  // The targets are relative to the slide's folder, so they lead to ppt/media, where the two media
  // files are expected below.
  slides[0].rels.push_back({"rId2", RelKind::image, "../media/image1.png"});
  slides[0].rels.push_back({"rId3", RelKind::image, "../media/image2.svg"});
  const auto bytes = package::write(5, slides, media, std::vector<EmbeddedFont>{f}, "T", "C", 612, 792);
  ASSERT_TRUE(bytes) << bytes.error();
  // The creation time is passed in as 5, so nothing may depend on the clock: a time of writing in
  // the archive would make the two results differ.
  EXPECT_EQ(package::write(5, slides, media, std::vector<EmbeddedFont>{f}, "T", "C", 612, 792), bytes)
      << "byte for byte repeatable";
  const Json verdict = kit::checked(*bytes);
  ASSERT_TRUE(verdict.is_object()) << "the checker did not run";
  EXPECT_EQ(verdict["problems"], Json::array()) << verdict["problems"].dump();
  EXPECT_EQ(verdict["slides"], 3);
  std::vector<std::string> names;
  for (const Json& e : verdict["entries"]) {
    names.push_back(e["name"].get<std::string>());
    // A PNG is already compressed, so it alone is stored; the SVG, the font and the XML parts are
    // all deflated.
    const bool stored = names.back() == "ppt/media/image1.png";
    EXPECT_EQ(e["method"], stored ? "store" : "deflate") << names.back();
  }
  const std::vector<std::string> want{"[Content_Types].xml", "_rels/.rels", "ppt/presentation.xml",
                                      "ppt/_rels/presentation.xml.rels", "ppt/presProps.xml", "ppt/viewProps.xml",
                                      "ppt/tableStyles.xml", "ppt/slideMasters/slideMaster1.xml",
                                      "ppt/slideMasters/_rels/slideMaster1.xml.rels", "ppt/slideLayouts/slideLayout1.xml",
                                      "ppt/slideLayouts/_rels/slideLayout1.xml.rels", "ppt/theme/theme1.xml",
                                      "ppt/slides/slide1.xml", "ppt/slides/_rels/slide1.xml.rels",
                                      "ppt/slides/slide2.xml", "ppt/slides/_rels/slide2.xml.rels",
                                      "ppt/slides/slide3.xml", "ppt/slides/_rels/slide3.xml.rels",
                                      "docProps/core.xml", "docProps/app.xml", "ppt/fonts/font1.fntdata",
                                      "ppt/media/image1.png", "ppt/media/image2.svg"};
  // Comparing the lists whole checks the order too, so a missing, extra or moved entry fails here.
  EXPECT_EQ(names, want);
}

TEST(Package, CheckerFailsOnADanglingRelationship) {
  // The checker itself: a slide naming a relationship its part does not hold, and a target that
  // is not in the archive, are both reported.
  std::vector<Slide> slides = three();
  // Slide 2 is given no relationships of its own, so its part holds only the layout's rId1 and
  // rId7 leads nowhere.
  slides[1].xml = R"(<p:pic><p:blipFill><a:blip r:embed="rId7"/></p:blipFill></p:pic>)";
  // The media list passed to write() is empty, so this target names an entry that the archive does
  // not have.
  slides[2].rels.push_back({"rId2", RelKind::image, "../media/gone.png"});
  const auto bytes = package::write(std::nullopt, slides, {}, {}, "", "", 612, 792);
  // Writing succeeds in spite of both mistakes; it is the checker that has to find them.
  ASSERT_TRUE(bytes);
  const Json verdict = kit::checked(*bytes);
  ASSERT_TRUE(verdict.is_object());
  // Searches the whole list as one text, so the order in which the checker reports the two
  // problems does not matter.
  const std::string problems = verdict["problems"].dump();
  EXPECT_TRUE(has(problems, "ppt/slides/slide2.xml: dangling r:embed=rId7")) << problems;
  EXPECT_TRUE(has(problems, "points at missing ppt/media/gone.png")) << problems;
}

}  // namespace
}  // namespace vt::pptx
