// The designmap and the spread parts of converted documents: the designmap's text, layers,
// sections and users; every page's section descriptor; the package checker on documents of 1, 3
// and 40 sections; and the program's own IDML import opening the packages with the same pages,
// page names and section starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "base/tests/tool_run.h"
#include "doc/document.h"
#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/pages.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::spread::Section;
namespace fs = std::filesystem;

/// A document of format version 16: one master spread of two pages, then `spreads` spreads of two
/// letter-size pages facing each other, pages numbered 0x1000 + i, sections every `every` pages.
Document book(std::size_t spreads, std::size_t every, std::uint32_t style = pages::k_arabic) {
  // The caller's `every` must not be 0, since the section loop below advances by it and would
  // never end. With 3 spreads and every 2 this gives pages 0x1000 to 0x1005 and sections that
  // start on pages 0, 2 and 4.
  Document d;
  // Version 16.0 lies between two of the steps tested below: new enough for the Name attribute
  // that starts at 13, too old for the MathML attributes that start at 20.3.
  d.major = 16;
  d.minor = 0;
  auto& m = d.master_spreads.emplace_back();
  m.uid = 0x50;
  for (std::uint32_t i = 0; i < 2; ++i) {
    auto& p = m.pages.emplace_back();
    p.uid = 0x51 + i;
    p.bounds = {0, 0, 612, 792};
    // The origin of a spread is the middle of its spine. The first page is moved left by its own
    // width of 612 and the second starts at 0, while -396 is half the height of 792 and centres
    // both vertically.
    p.transform.tx = i == 0 ? -612 : 0;
    p.transform.ty = -396;
  }
  // The counter runs on across spreads, so page uids are consecutive through the whole document
  // and uid minus 0x1000 is the page's position. The section loop relies on this when it names its
  // start pages.
  std::uint32_t page = 0;
  for (std::size_t s = 0; s < spreads; ++s) {
    auto& sp = d.spreads.emplace_back();
    sp.uid = static_cast<std::uint32_t>(0x200 + s);
    sp.binding_location = 1;
    for (int i = 0; i < 2; ++i, ++page) {
      auto& p = sp.pages.emplace_back();
      p.uid = 0x1000 + page;
      p.bounds = {0, 0, 612, 792};
      p.transform.tx = i == 0 ? -612 : 0;
      p.transform.ty = -396;
      // This is the uid of the master spread made above. The page tests expect it back as
      // AppliedMaster "u50", so the two must change together.
      p.applied_master = 0x50;
    }
  }
  // Uid, start page, prefix and start number all derive from the position of the section's first
  // page. For first = 2 they are 0x3002, 0x1002, "S2-" and 12, so an expected string in the tests
  // shows at once which section it came from.
  for (std::uint32_t first = 0; first < page; first += static_cast<std::uint32_t>(every)) {
    Section& sec = d.sections.emplace_back();
    sec.uid = 0x3000 + first;
    sec.start_page = 0x1000 + first;
    sec.prefix = fmt::format("S{}-", first);
    sec.include_prefix = true;
    sec.page_number_style = style;
    // With an even `every` all sections continue the numbering; a test that needs a restarting one
    // has to clear the flag itself.
    sec.continue_numbering = first % 2 == 0;
    // The number is deliberately unlike the page's place in the document: a continuing section at
    // position 2 stores 12, yet its first page is still the third. A page name built from the
    // stored number would therefore show up.
    sec.page_number_start = first + 10;
  }
  // The entry marked first takes a place in the list without being a layer of the output. Layers
  // in the designmap begin with the second entry, so d.layers[1] is "Art".
  auto& layer = d.layers.emplace_back();
  layer.uid = 0x40;
  layer.first = true;
  auto& art = d.layers.emplace_back();
  art.uid = 0x41;
  art.name = "Art";
  art.visible = true;
  d.active_layer = 0x41;
  return d;
}

std::vector<std::uint8_t> written(const Document& d) { return files::written(d, "Book.indd"); }

using files::save;

std::string part(const fs::path& package, std::string_view name) {
  // unzip -p sends the bare contents of one part to standard output, with no file names mixed in,
  // so the result can be searched as XML. unzip reads the name as a wildcard pattern; the part
  // names used here contain no pattern characters.
  return test_tools::command_output("unzip -p " + test_tools::shell_quote(package.string()) + " " +
                                    test_tools::shell_quote(std::string(name)));
}

// Compares the complete designmap, so the order of elements, the order of attributes and the white
// space are all fixed here. The other designmap tests search for fragments and would not notice
// elements that changed places.
TEST(Designmap, TheFrameOfASmallDocument) {
  Document d = book(1, 2);
  // The story shows up twice in the expected text: its uid in hex in StoryList, and its part
  // Stories/Story_u1a0.xml as the last reference, after the backing story.
  d.stories.emplace_back().uid = 0x1a0;
  // The ampersand checks that label values are escaped, here to "v&amp;".
  d.label = {{"k", "v&"}};
  d.users = {{1, "Ann"}};
  const Writer w(d, "Book.indd");
  const std::string text = designmap(w, "Book.indd");
  // The section continues the numbering and still has PageNumberStart="10", because it begins on
  // the first page of the document. Its Length of 2 is not stored in the model but counted from
  // the pages it covers.
  EXPECT_EQ(text,
            std::string(vt::idml::xml::k_declaration) +
                "<?aid style=\"50\" type=\"document\" readerVersion=\"6.0\" featureSet=\"257\" product=\"16.0\" ?>\n"
                "<Document xmlns:idPkg=\"http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging\" DOMVersion=\"16.0\" "
                "Self=\"d\" StoryList=\"u1a0\" Name=\"Book.indd\" ZeroPoint=\"0 0\" ActiveLayer=\"u41\" AccurateLABSpots=\"false\">\n"
                "\t<Properties>\n\t\t<Label>\n\t\t\t<KeyValuePair Key=\"k\" Value=\"v&amp;\" />\n\t\t</Label>\n\t</Properties>\n"
                "\t<idPkg:Graphic src=\"Resources/Graphic.xml\" />\n"
                "\t<idPkg:Fonts src=\"Resources/Fonts.xml\" />\n"
                "\t<idPkg:Styles src=\"Resources/Styles.xml\" />\n"
                "\t<NumberingList Self=\"NumberingList/$ID/[Default]\" Name=\"$ID/[Default]\" "
                "ContinueNumbersAcrossStories=\"false\" ContinueNumbersAcrossDocuments=\"false\" />\n"
                "\t<ConditionalTextPreference ShowConditionIndicators=\"ShowIndicators\" ActiveConditionSet=\"n\" />\n"
                "\t<idPkg:Preferences src=\"Resources/Preferences.xml\" />\n"
                "\t<EndnoteOption EndnoteMarkerStyle=\"CharacterStyle/$ID/[No character style]\" "
                "EndnoteTextStyle=\"ParagraphStyle/$ID/NormalParagraphStyle\" />\n"
                "\t<TextFrameFootnoteOptionsObject />\n\t<LinkedStoryOption />\n\t<LinkedPageItemOption />\n"
                "\t<WatermarkPreference WatermarkVisibility=\"false\" WatermarkDoPrint=\"false\" WatermarkDrawInBack=\"true\" "
                "WatermarkText=\"\" WatermarkFontPointSize=\"48\" WatermarkOpacity=\"50\" WatermarkRotation=\"0\" "
                "WatermarkHorizontalPosition=\"WatermarkHCenter\" WatermarkHorizontalOffset=\"0\" "
                "WatermarkVerticalPosition=\"WatermarkVCenter\" WatermarkVerticalOffset=\"0\" />\n"
                "\t<TaggedPDFPreference />\n"
                "\t<AdjustLayoutPreference EnableAdjustLayout=\"false\" AllowFontSizeAndLeadingAdjustment=\"false\" "
                "EnableAutoAdjustMargins=\"false\" />\n"
                "\t<HTMLFXLExportPreference />\n"
                "\t<PublishExportPreference ImageExportResolution=\"Ppi96\" PublishPdf=\"false\" />\n"
                "\t<idPkg:Tags src=\"XML/Tags.xml\" />\n"
                "\t<Layer Self=\"u41\" Name=\"Art\" Visible=\"true\" Locked=\"false\" ShowGuides=\"true\" Expendable=\"true\" />\n"
                "\t<idPkg:MasterSpread src=\"MasterSpreads/MasterSpread_u50.xml\" />\n"
                "\t<idPkg:Spread src=\"Spreads/Spread_u200.xml\" />\n"
                "\t<Section Self=\"u3000\" Length=\"2\" Name=\"S0-\" ContinueNumbering=\"true\" IncludeSectionPrefix=\"true\" "
                "Marker=\"\" PageStart=\"u1000\" PageNumberStart=\"10\" SectionPrefix=\"S0-\">\n"
                "\t\t<Properties>\n\t\t\t<PageNumberStyle type=\"enumeration\">Arabic</PageNumberStyle>\n\t\t</Properties>\n"
                "\t</Section>\n"
                "\t<DocumentUser Self=\"dDocumentUser0\" UserName=\"Ann\" />\n"
                "\t<idPkg:BackingStory src=\"XML/BackingStory.xml\" />\n"
                "\t<idPkg:Story src=\"Stories/Story_u1a0.xml\" />\n"
                "</Document>");
}

// Each row tells which version-dependent pieces must be present, and the rows sit on both sides of
// every step: Name from 13, the MathML attributes and their swatch from 20.3, the EPUB preference
// from 20.4.
TEST(Designmap, VersionsGateTheDocumentAttributes) {
  struct Case {
    std::uint32_t major, minor;
    bool name, mathml, epub, properties;
  } cases[] = {
      {12, 0, false, false, false, false},
      {13, 0, true, false, false, false},
      {19, 5, true, false, false, false},
      {20, 3, true, true, false, true},
      {20, 4, true, true, true, true},
      {21, 0, true, true, true, true},
  };
  for (const Case& c : cases) {
    // The document stays empty on purpose: without a label, layers or sections, the MathML swatch
    // is the one thing that can bring a Properties element. The search for "<Properties>" further
    // down depends on that.
    Document d;
    d.major = c.major;
    d.minor = c.minor;
    const Writer w(d, "F.indd");
    const std::string text = designmap(w, "F.indd");
    const std::string at = fmt::format("{}.{}", c.major, c.minor);
    EXPECT_EQ(text.find("Name=\"F.indd\"") != std::string::npos, c.name) << at;
    EXPECT_EQ(text.find("AppliedMathMLFontSize=\"10\" AppliedMathMLRgbColor=\"0 0 0\" TintValue=\"100\"") != std::string::npos,
              c.mathml)
        << at;
    EXPECT_EQ(text.find("PreferMathMLInEpubExport=\"false\"") != std::string::npos, c.epub) << at;
    EXPECT_EQ(text.find("<AppliedMathMLSwatch type=\"enumeration\">Nothing</AppliedMathMLSwatch>") != std::string::npos,
              c.properties)
        << at;
    EXPECT_EQ(text.find("<Properties>") != std::string::npos, c.properties) << at;
    // An empty document still writes its StoryList attribute, with an empty value, and the
    // reference to the backing story, whatever the version.
    EXPECT_NE(text.find("StoryList=\"\""), std::string::npos) << at;
    EXPECT_NE(text.find("<idPkg:BackingStory src=\"XML/BackingStory.xml\" />"), std::string::npos) << at;
  }
}

TEST(Designmap, LayersSectionsAndUsers) {
  // Two spreads give four pages and two sections, starting at pages 0 and 2. The version is
  // lowered to 7 next and raised to 8 at the end, on either side of the step at which alternate
  // layouts are written.
  Document d = book(2, 2, 0x4C14);
  d.major = 7;
  // Pure red has a name among the colours, so it is written as the enumeration value Red. Layers
  // with settings also gain IgnoreWrap, LockGuides, UI and Printable, which the layer without
  // settings in the small document lacks.
  d.layers[1].settings = model::spread::LayerSettings{.color = model::spread::Rgb{1, 0, 0}, .printable = true,
                                                      .lock_guides = false, .ui = true, .ignore_wrap = false};
  auto& green = d.layers.emplace_back();
  green.uid = 0x42;
  green.name = "Odd";
  // 0.5003 times 255 is about 127.58, so the component falls between two 8-bit steps.
  green.settings = model::spread::LayerSettings{.color = model::spread::Rgb{0.5003, 0, 0}, .printable = false,
                                                .lock_guides = false, .ui = false, .ignore_wrap = true};
  d.sections[0].alternate_layout = object::Name{"Tablet", false};
  // Without a uid the section is named from its zero-based position in the list, "dSection1" for
  // this second one.
  d.sections[1].uid = 0;
  d.sections[1].continue_numbering = false;
  // Eleven users are needed to reach index 10, which shows that the number in Self is hexadecimal:
  // the last one is "dDocumentUsera". Index 9 carries the German wording for an unknown user with
  // kind 1, and index 10 an ordinary name with kind 2, so the two ways of recognising an unknown
  // user can be told apart.
  for (int i = 0; i < 11; ++i) d.users.emplace_back(std::uint8_t(i == 10 ? 2 : 1), i == 9 ? "Unbekannter Benutzername" : "U");
  const std::string english = designmap(Writer(d, "B.indd"), "B.indd");
  EXPECT_NE(english.find("<Layer Self=\"u41\" Name=\"Art\" Visible=\"true\" Locked=\"false\" IgnoreWrap=\"false\" "
                         "LockGuides=\"false\" UI=\"true\" Printable=\"true\" ShowGuides=\"true\" Expendable=\"true\">\n"
                         "\t\t<Properties>\n\t\t\t<LayerColor type=\"enumeration\">Red</LayerColor>\n\t\t</Properties>\n\t</Layer>"),
            std::string::npos)
      << english;
  EXPECT_NE(english.find("<Layer Self=\"u42\" Name=\"Odd\" Visible=\"false\" Locked=\"false\" IgnoreWrap=\"true\" LockGuides=\"false\" "
                         "UI=\"false\" Printable=\"false\" ShowGuides=\"true\" Expendable=\"true\" />"),
            std::string::npos)
      << "a colour that is no whole step writes no Properties";
  EXPECT_EQ(english.find("Self=\"u40\""), std::string::npos) << "the first entry is not a layer";
  EXPECT_NE(english.find("ActiveLayer=\"u41\""), std::string::npos);
  // A copy is changed here because the checks further down go on using d with its active layer
  // 0x41.
  Document hidden = d;
  // 0x40 is the entry marked first, which exists in the list but gets no Layer element; a
  // reference to it would point at nothing in the package.
  hidden.active_layer = 0x40;
  EXPECT_EQ(designmap(Writer(hidden, "B.indd"), "B.indd").find("ActiveLayer"), std::string::npos)
      << "the active layer is named only when it is written";
  // No layer at all has this uid, and the attribute is left out in the same way.
  hidden.active_layer = 0x99;
  EXPECT_EQ(designmap(Writer(hidden, "B.indd"), "B.indd").find("ActiveLayer"), std::string::npos);
  // Version 7 writes no alternate layout; a section without uid is named
  // by its position; the restarting one and the one on the first page write their start numbers;
  // style 0x4C14 writes no PageNumberStyle.
  EXPECT_EQ(english.find("AlternateLayout"), std::string::npos);
  EXPECT_NE(english.find("<Section Self=\"u3000\" Length=\"2\" Name=\"S0-\" ContinueNumbering=\"true\" IncludeSectionPrefix=\"true\" "
                         "Marker=\"\" PageStart=\"u1000\" PageNumberStart=\"10\" SectionPrefix=\"S0-\" />"),
            std::string::npos)
      << english;
  EXPECT_NE(english.find("<Section Self=\"dSection1\" Length=\"2\" Name=\"S2-\" ContinueNumbering=\"false\" "
                         "IncludeSectionPrefix=\"true\" Marker=\"\" PageStart=\"u1002\" PageNumberStart=\"12\" SectionPrefix=\"S2-\" />"),
            std::string::npos)
      << english;
  // With no black_name set, the German wording is taken as an ordinary user name and written
  // unchanged.
  EXPECT_NE(english.find("<DocumentUser Self=\"dDocumentUser9\" UserName=\"Unbekannter Benutzername\" />"), std::string::npos);
  EXPECT_NE(english.find("<DocumentUser Self=\"dDocumentUsera\" UserName=\"$ID/Unknown User Name\" />"), std::string::npos)
      << "no saving edition: kind 2 is the unknown user";
  // The name of the black swatch tells in which language the document was saved. With "Schwarz"
  // the German wording at index 9 becomes the language-neutral key, and the user at index 10 keeps
  // its name "U" although its kind is 2.
  d.black_name = "Schwarz";
  const std::string german = designmap(Writer(d, "B.indd"), "B.indd");
  EXPECT_NE(german.find("<DocumentUser Self=\"dDocumentUser9\" UserName=\"$ID/Unknown User Name\" />"), std::string::npos);
  EXPECT_NE(german.find("<DocumentUser Self=\"dDocumentUsera\" UserName=\"U\" />"), std::string::npos);
  d.major = 8;
  const std::string eight = designmap(Writer(d, "B.indd"), "B.indd");
  // The layout length is 4, not the section's own 2: the second section names no alternate layout,
  // so its two pages count towards "Tablet" as well.
  EXPECT_NE(eight.find("PageStart=\"u1000\" AlternateLayoutLength=\"4\" AlternateLayout=\"Tablet\""), std::string::npos) << eight;
}

TEST(Designmap, TocValuesAndItemSets) {
  // Special characters turn into caret codes behind a "$ID/" prefix: the tab becomes ^t and the em
  // dash ^_, while the full stop stays as it is. An empty separator keeps the bare prefix.
  EXPECT_EQ(toc_separator("\t.\u2014"), "$ID/^t.^_");
  EXPECT_EQ(toc_separator(""), "$ID/");
  EXPECT_EQ(toc_style_ref({.uid = 1, .name = "DefaultTOCStyleName", .builtin = true}), "TOCStyle/$ID/DefaultTOCStyleName");
  // A colon becomes %3a, and the percent sign itself becomes %25, so that an escaped name can't be
  // confused with one that holds "%3a" literally. Spaces stay, and a built-in name gets "$ID/" in
  // front.
  EXPECT_EQ(toc_style_ref({.uid = 2, .name = "Parts: 100%", .builtin = false}), "TOCStyle/Parts%3a 100%25");
  EXPECT_EQ(named_grid_self({.uid = 3, .name = "Grid\r1", .builtin = false}), "NamedGrid/Grid%0d1");
  // Backspace, line feed and em space become ^y, ^n and ^m.
  EXPECT_EQ(toc_separator("\b\n\u2003x"), "$ID/^y^n^mx");
  Document d;
  d.styles[5] = {.uid = 5, .name = "[No paragraph style]", .builtin = true, .paragraph = true};
  d.styles[6] = {.uid = 6, .name = "Body", .builtin = false, .paragraph = true};
  const Writer w(d, "a.indd");
  using Entry = std::optional<std::pair<std::string, std::string>>;
  // The four outcomes of a style uid: 0 gives the string passed as last argument, a uid with no
  // style (9) gives no entry, the built-in "[No paragraph style]" gives a string with its "$ID/"
  // key, and an ordinary style gives an object reference.
  EXPECT_EQ(toc_entry(w, 0, true, "$ID/kSameStyleWithBracket"), (Entry{{"string", "$ID/kSameStyleWithBracket"}}));
  EXPECT_EQ(toc_entry(w, 9, true, "x"), Entry{});
  EXPECT_EQ(toc_entry(w, 5, true, "x"), (Entry{{"string", "$ID/[No paragraph style]"}}));
  EXPECT_EQ(toc_entry(w, 6, true, "x"), (Entry{{"object", "ParagraphStyle/Body"}}));

  // A text frame two groups deep on a master spread; items of spreads, masters and story anchors.
  model::item::PageItem frame;
  frame.uid = 3;
  frame.kind = model::item::TextFrame{.prefs = {}, .story = 0x77, .previous = {}, .next = {}};
  model::item::PageItem inner;
  inner.uid = 2;
  inner.kind = model::item::Group{};
  // The tree is built from the inside out because push_back stores a copy. Anything set on `frame`
  // or `inner` after it was added would not reach the document.
  inner.children.push_back(frame);
  model::item::PageItem outer;
  outer.uid = 1;
  outer.kind = model::item::Group{};
  outer.children.push_back(inner);
  d.master_spreads.emplace_back().items.push_back(outer);
  d.spreads.emplace_back().items.emplace_back().uid = 10;
  d.stories.emplace_back().uid = 0x77;
  // The keys 4 here and 9 for the table below are arbitrary. Neither is an item uid, and neither
  // may appear in the set expected at the end.
  d.stories.back().anchored[4].emplace_back().uid = 11;
  // A graphic cell's item with a child: the table writer writes both, so both count as written.
  model::table::Cell& graphic = d.stories.back().tables[9].cells.emplace_back();
  graphic.graphic = true;
  graphic.items.emplace_back().uid = 12;
  graphic.items.back().children.emplace_back().uid = 13;
  // The frame that shows story 0x77 lies at the path 1, 2, 3, so the search has to go down through
  // both groups to find it.
  EXPECT_TRUE(on_master::has(d.master_spreads[0].items, 0x77));
  EXPECT_FALSE(on_master::has(d.master_spreads[0].items, 0x78));
  // The same story is not found among the spread's items: the answer concerns the list that is
  // passed in, not the whole document.
  EXPECT_FALSE(on_master::has(d.spreads[0].items, 0x77));
  // A new Writer is made because `w` dates from before the items were added. The set must hold
  // items at every depth: the nested 1, 2 and 3, the spread item 10, the anchored 11, and 12 with
  // its child 13. The uid 0x77 is a story and stays out.
  EXPECT_EQ(written_items(Writer(d, "a.indd")), (std::set<std::uint32_t>{1, 2, 3, 10, 11, 12, 13}));
}

// The first section starts on the third page: the first two pages carry no descriptor, and each
// later page the descriptor and alternate layout of its own section.
TEST(Spreads, EveryPageHasItsOwnDescriptor) {
  Document d = book(3, 2, pages::k_lower_roman);
  // Erasing shifts the list: from here on sections[0] is u3002, starting at the third page, and
  // sections[1] is u3004.
  d.sections.erase(d.sections.begin());
  // The carriage return must come out as U+2029, the paragraph separator, in the last descriptor
  // item. A raw one would be changed to a line feed by XML parsers.
  d.sections[0].marker = "a\rb";
  d.sections[1].alternate_layout = object::Name{"Phone", false};
  d.spreads[0].pages[1].color.kind = model::spread::PageColor::Kind::unreadable;
  const fs::path at = save(written(d), "late.idml");
  const std::string first = part(at, "Spreads/Spread_u200.xml");
  EXPECT_EQ(first.find("Descriptor"), std::string::npos) << first;
  // Pages before the first section have plain names, "1" and "2", without a prefix and in Arabic
  // figures although the sections use Roman ones. GeometricBounds puts the vertical value first,
  // so bounds of {0, 0, 612, 792} read "0 0 792 612".
  EXPECT_NE(first.find("<Page Self=\"u1000\" Name=\"1\" GeometricBounds=\"0 0 792 612\" ItemTransform=\"1 0 0 1 -612 -396\" "
                       "AppliedMaster=\"u50\" MasterPageTransform=\"1 0 0 1 0 0\" AppliedAlternateLayout=\"n\" TabOrder=\"\" "
                       "OverrideList=\"\" LayoutRule=\"Off\" AppliedTrapPreset=\"TrapPreset/$ID/kDefaultTrapStyleName\">\n"
                       "\t\t\t<Properties>\n\t\t\t\t<PageColor type=\"enumeration\">UseMasterColor</PageColor>\n\t\t\t</Properties>\n"
                       "\t\t</Page>"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("Name=\"2\" GeometricBounds=\"0 0 792 612\" ItemTransform=\"1 0 0 1 0 -396\" AppliedMaster=\"u50\" "
                       "MasterPageTransform=\"1 0 0 1 0 0\" AppliedAlternateLayout=\"n\" TabOrder=\"\" OverrideList=\"\" "
                       "LayoutRule=\"Off\" AppliedTrapPreset=\"TrapPreset/$ID/kDefaultTrapStyleName\" />"),
            std::string::npos)
      << "a colour setting that was not read writes no Properties\n"
      << first;
  const std::string second = part(at, "Spreads/Spread_u201.xml");
  // The page is the third of the document and its section continues the numbering, hence "iii".
  // The stored start number 12 appears in the descriptor below but has no effect on the name.
  EXPECT_NE(second.find("<Page Self=\"u1002\" Name=\"S2-iii\""), std::string::npos) << second;
  // This section has no alternate layout of its own, and its pages refer to it all the same.
  EXPECT_NE(second.find("AppliedAlternateLayout=\"u3002\""), std::string::npos) << second;
  EXPECT_NE(second.find("<Descriptor type=\"list\">\n"
                        "\t\t\t\t\t<ListItem type=\"string\">S2-</ListItem>\n"
                        "\t\t\t\t\t<ListItem type=\"enumeration\">LowerRoman</ListItem>\n"
                        "\t\t\t\t\t<ListItem type=\"boolean\">true</ListItem>\n"
                        "\t\t\t\t\t<ListItem type=\"boolean\">true</ListItem>\n"
                        "\t\t\t\t\t<ListItem type=\"long\">12</ListItem>\n"
                        "\t\t\t\t\t<ListItem type=\"string\">a\u2029b</ListItem>\n"),
            std::string::npos)
      << second;
  const std::string third = part(at, "Spreads/Spread_u202.xml");
  EXPECT_NE(third.find("<Page Self=\"u1004\" Name=\"S4-v\""), std::string::npos) << third;
  EXPECT_NE(third.find("<ListItem type=\"string\">S4-</ListItem>"), std::string::npos) << third;
  // Neither page of the last spread may keep anything of the previous section; the later section
  // start replaces it completely.
  EXPECT_EQ(third.find("S2-"), std::string::npos) << third;
  EXPECT_NE(third.find("AppliedAlternateLayout=\"u3004\""), std::string::npos) << third;
  const std::string master = part(at, "MasterSpreads/MasterSpread_u50.xml");
  EXPECT_NE(master.find("<MasterSpread Self=\"u50\" PageCount=\"2\" ItemTransform=\"1 0 0 1 0 0\" Name=\"A-Master\" "
                        "NamePrefix=\"A\" BaseName=\"Master\" ShowMasterItems=\"true\" OverriddenPageItemProps=\"\" "
                        "PrimaryTextFrame=\"n\">\n"
                        "\t\t<Properties>\n\t\t\t<PageColor type=\"enumeration\">UseMasterColor</PageColor>\n\t\t</Properties>\n"
                        "\t\t<Page Self=\"u51\""),
            std::string::npos)
      << "pages of one colour give the master spread that colour\n"
      << master;
  // A master page is named by the prefix of its master spread, and as it belongs to no section its
  // alternate layout is "n".
  EXPECT_NE(master.find("<Page Self=\"u51\" Name=\"A\""), std::string::npos) << master;
  EXPECT_NE(master.find("AppliedAlternateLayout=\"n\""), std::string::npos) << master;
  fs::remove(at);
  d.master_spreads[0].pages[1].color = {model::spread::PageColor::Kind::rgb, {1, 0, 0}};
  const fs::path two = save(written(d), "two-colours.idml");
  const std::string mixed = part(two, "MasterSpreads/MasterSpread_u50.xml");
  // The first Properties element of the part must be the first one found after a page has begun,
  // which means the master spread itself has none. The space in "<Page " keeps the search from
  // matching PageColor, and the check for Red that follows makes sure that a Properties element
  // exists at all.
  EXPECT_EQ(mixed.find("<Properties>"), mixed.find("<Properties>", mixed.find("<Page ")))
      << "pages of two colours give the master spread none\n"
      << mixed;
  EXPECT_NE(mixed.find("<PageColor type=\"enumeration\">Red</PageColor>"), std::string::npos) << mixed;
  fs::remove(two);
}

using files::checked;

// The checker finds nothing to fault in packages of 1, 3 and 40 sections, and the import opens
// each with the document's pages, their names and the section starts.
TEST(Spreads, PackagesPassTheCheckerAndOpenInTheImport) {
  struct Case {
    std::size_t spreads, every, sections;
    std::uint32_t style;
  } cases[] = {{1, 2, 1, pages::k_upper_roman}, {3, 2, 3, pages::k_lower_letters}, {40, 2, 40, pages::k_kanji}};
  for (const Case& c : cases) {
    const Document d = book(c.spreads, c.every, c.style);
    // Guards the table itself: the number of sections is spreads times 2 divided by `every`, and
    // the loops below index by it.
    ASSERT_EQ(d.sections.size(), c.sections);
    const std::vector<std::uint8_t> bytes = written(d);
    const fs::path at = save(bytes, fmt::format("sections{}.idml", c.sections));
    const std::string report = checked(at);
    EXPECT_NE(report.find("\"problems\": []"), std::string::npos) << report;
    // The checker needs a file but the import reads the bytes in memory, so the file can go before
    // the assertions that may leave the test early.
    fs::remove(at);
    auto imported = vt::idml::import::import_idml(bytes);
    ASSERT_TRUE(imported) << imported.error().reason;
    // The names computed from the source document are the reference; the import has to arrive at
    // the same ones from the package alone.
    const pages::Numbering numbering = pages::page_numbering(d);
    ASSERT_EQ(imported->page_count(), numbering.names.size());
    for (std::size_t i = 0; i < numbering.names.size(); ++i) EXPECT_EQ(imported->page_name(i), numbering.names[i]) << i;
    ASSERT_EQ(imported->sections.size(), c.sections);
    for (std::size_t i = 0; i < c.sections; ++i) {
      // The import gives a section's start as a zero-based page position, so with `every` at 2 the
      // third section starts at 4.
      EXPECT_EQ(imported->sections[i].start, i * c.every);
      EXPECT_EQ(imported->sections[i].prefix, d.sections[i].prefix);
    }
  }
}

// The checker faults what it is meant to find in a written package, once tampered with: a page's
// alternate layout naming no section, a spread part missing, a control character in a part.
TEST(Spreads, TheCheckerFaultsATamperedPackage) {
  Document d = book(3, 2);
  d.sections[1].alternate_layout = object::Name{"Phone", false};
  const fs::path at = save(written(d), "tamper.idml");
  // If the attribute were absent, the script's replacement would silently change nothing and the
  // failure would seem to lie with the checker.
  ASSERT_NE(part(at, "Spreads/Spread_u201.xml").find("AppliedAlternateLayout=\"u3002\""), std::string::npos);
  // Copies the package entry by entry and damages it on the way. The raw string hands \x01 to
  // Python as an escape, so Python makes the control byte. No line of the script may contain a
  // closing parenthesis directly followed by a double quote, which would end the literal.
  constexpr std::string_view k_tamper = R"(
import sys, zipfile
src, dst, how = sys.argv[1], sys.argv[2], sys.argv[3]
z = zipfile.ZipFile(src)
with zipfile.ZipFile(dst, 'w') as out:
    for i in z.infolist():
        data = z.read(i.filename)
        if how == 'refs':
            if i.filename == 'Spreads/Spread_u202.xml':
                continue
            data = data.replace(b'AppliedAlternateLayout="u3002"', b'AppliedAlternateLayout="u9"')
        elif i.filename == 'Resources/Styles.xml':
            data = data.replace(b'DOMVersion="16.0"', b'DOMVersion="16.0\x01"')
        out.writestr(i, data)
)";
  // "refs" makes two faults in one copy: the alternate layout now points to u9, and the dropped
  // spread is still named by the untouched designmap. "control" puts a character that XML 1.0
  // forbids into an attribute, and two separate messages must report it.
  const struct {
    std::string_view how;
    std::vector<std::string_view> problems;
  } cases[] = {
      {"refs",
       {"AppliedAlternateLayout of Page in Spreads/Spread_u201.xml names no element: u9",
        "designmap names Spreads/Spread_u202.xml, which is not in the package"}},
      {"control", {"Resources/Styles.xml is not well-formed to expat", "Resources/Styles.xml is not well-formed:"}},
  };
  for (const auto& c : cases) {
    const fs::path bad = at.string() + "." + std::string(c.how);
    // A failed script would leave no usable package, so its exit status must be 0 before the
    // checker's report means anything.
    ASSERT_EQ(test_tools::run_command("/usr/bin/python3 -c " + test_tools::shell_quote(std::string(k_tamper)) + " " +
                                      test_tools::shell_quote(at.string()) + " " + test_tools::shell_quote(bad.string()) + " " +
                                      std::string(c.how))
                  .status,
              0);
    const std::string report = checked(bad);
    // The expected messages need only be among those reported; further problems that follow from
    // the damage do not fail the test.
    for (const std::string_view problem : c.problems) EXPECT_NE(report.find(problem), std::string::npos) << problem << "\n" << report;
    fs::remove(bad);
  }
  fs::remove(at);
}

}  // namespace
}  // namespace vt::indd::idml
