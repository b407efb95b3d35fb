// Preferences.xml: the version's defaults, the model's values over them, the footnote and index
// options, and packages the checker passes and the program's own import reads back.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>

#include "doc/document.h"
#include "idml/import/entry.h"
#include "indd/document.h"
#include "indd/idml/items/children.h"
#include "indd/idml/resources/notes_index.h"
#include "indd/idml/resources/preferences.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;

// The version is set in both places the model has for it, so a default chosen by either one comes
// out for the same version.
Document version(std::uint32_t major, std::uint32_t minor) {
  Document d;
  d.major = major, d.minor = minor;
  d.writer_version = std::pair{major, minor};
  return d;
}

// A new writer is made for each call, so a test can change the document between two calls and see
// the change in the second text.
std::string part(const Document& d) { return resources::preferences(Writer(d, "a.indd")); }

// A plain search in the raw text: the order of attributes, the spaces between them and the
// indentation are all part of what a piece checks.
bool holds(const std::string& xml, std::string_view piece) { return xml.find(piece) != std::string::npos; }

/// The start tag of the first element `name`, up to its ">".
std::string element(const std::string& xml, std::string_view name) {
  // The space after the name keeps a longer element name from matching. An element that is absent
  // or has no attributes gives an empty string, and a check that something is missing from it then
  // holds too.
  const std::size_t at = xml.find("<" + std::string(name) + " ");
  if (at == std::string::npos) return {};
  return xml.substr(at, xml.find('>', at) - at + 1);
}

std::size_t count(const std::string& text, std::string_view piece) {
  std::size_t n = 0;
  // The search goes on one character past each match, so overlapping occurrences count separately.
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// The three versions lie on different sides of the points where elements and attributes come in:
// 7.5 has none of the four, 10.0 has the two export preferences, 15.1 has all of them.
TEST(Preferences, DefaultsOfEachVersionOpenInTheImport) {
  struct Case {
    std::uint32_t major, minor;
    bool epub, column_rule, frame_footnotes, straddling;
  };
  for (const Case& c : {Case{7, 5, false, false, false, false}, Case{10, 0, true, false, false, false},
                        Case{15, 1, true, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    Document d = version(c.major, c.minor);
    // The part is taken while the document has no spread; the letter spread is added further down,
    // for the package alone.
    const std::string xml = part(d);
    EXPECT_TRUE(holds(xml, "<idPkg:Preferences ")) << xml;
    EXPECT_EQ(holds(xml, "<EPubExportPreference"), c.epub) << xml;
    EXPECT_EQ(holds(xml, "<HTMLExportPreference"), c.epub) << xml;
    EXPECT_EQ(holds(element(xml, "TextFramePreference"), R"(ColumnRuleStrokeWidth="1" ColumnRuleStrokeColor="Color/Black")"),
              c.column_rule)
        << xml;
    EXPECT_EQ(holds(xml, R"(FootnotesEnableOverrides="false" FootnotesSpanAcrossColumns="false" FootnotesMinimumSpacing="12" )"
                         R"(FootnotesSpaceBetween="6")"),
              c.frame_footnotes)
        << xml;
    const std::string footnote = element(xml, "FootnoteOption");
    // When it is written, EnableStraddling is the first attribute, so the start of the tag tells
    // both its presence and its place.
    EXPECT_EQ(footnote.starts_with(R"(<FootnoteOption EnableStraddling="true" )"), c.straddling) << footnote;
    EXPECT_TRUE(holds(footnote, R"(RuleWidth="72" RuleOffset="0" ContinuingRuleOn="true")")) << footnote;
    // Without options the element has the ten fixed properties.
    const std::size_t from = xml.find("<FootnoteOption "), to = xml.find("</FootnoteOption>");
    // Both positions go into a subtraction next, so a missing end tag has to stop the test here.
    ASSERT_NE(to, std::string::npos) << xml;
    // Each property child carries one type attribute, so counting those counts the properties. The
    // text is cut to this element because others have typed properties as well.
    EXPECT_EQ(count(xml.substr(from, to - from), " type=\""), 10u) << xml.substr(from, to - from);
    const std::string index = element(xml, "IndexOptions");
    const std::regex attribute(R"re(\w+="[^"]*")re");
    // The distance from the first match to the default-made end iterator is the number of
    // attributes. The iterators point into `index` and `attribute`, so both are named variables
    // and not temporaries.
    EXPECT_EQ(std::distance(std::sregex_iterator(index.begin(), index.end(), attribute), std::sregex_iterator()), 20) << index;
    EXPECT_TRUE(holds(element(xml, "PrintPreference"), R"(TilingType="Auto")")) << xml;
    EXPECT_TRUE(holds(element(xml, "ViewPreference"), R"(GuideSnaptoZone="4" ShowNotes="true")")) << xml;
    // This attribute is written for version 21, as ModelValuesWinAndComeFirst checks; these three
    // versions are older and must not carry it.
    EXPECT_FALSE(holds(xml, "SpreadHiddenVisibility")) << xml;

    files::letter_spread(d);
    const std::vector<std::uint8_t> package = files::written(d, "prefs.indd");
    files::expect_checker_clean(package, "prefs.idml");
    auto imported = vt::idml::import::import_idml(package);
    ASSERT_TRUE(imported) << imported.error().reason;
    EXPECT_EQ(imported->footnote_options->separator, "\t");
    // The same 72 that was checked as RuleWidth in the written text, now read back by the import.
    EXPECT_EQ(imported->footnote_options->rule.width, 72);
  }
}

TEST(Preferences, WithoutThePageSetupThePagesTakeTheFirstPagesSize) {
  Document d = version(21, 0);
  EXPECT_FALSE(holds(element(part(d), "DocumentPreference"), "PageWidth=")) << "no page, no size";
  // A parent page gives its size while there are no pages, and the first page after.
  model::spread::Spread& parent = d.master_spreads.emplace_back();
  parent.uid = 0x6000;
  model::spread::Page& parent_page = parent.pages.emplace_back();
  parent_page.uid = 0x6001;
  // Bounds are left, top, right, bottom: the width is 300 - (-300) = 600 and the height 200 -
  // (-200) = 400.
  parent_page.bounds = {-300, -200, 300, 200};
  EXPECT_TRUE(holds(element(part(d), "DocumentPreference"), R"(<DocumentPreference PageHeight="400" PageWidth="600" )"));
  model::spread::Spread& spread = d.spreads.emplace_back();
  // The first page is empty, 10 - 10 by 20 - 20, and is passed over: the size comes from the
  // second page, 420.5 by 595. The parent page's 600 by 400 no longer counts either.
  spread.pages.emplace_back().bounds = {10, 20, 10, 20};
  spread.pages.emplace_back().bounds = {0, 0, 420.5, 595};
  EXPECT_TRUE(holds(element(part(d), "DocumentPreference"), R"(<DocumentPreference PageHeight="595" PageWidth="420.5" )"));
  // The setup record, when there is one, says it.
  d.document_preferences = model::settings::DocumentPreferences{.page_width = 500, .page_height = 700};
  EXPECT_TRUE(holds(element(part(d), "DocumentPreference"), R"(<DocumentPreference PageHeight="700" PageWidth="500" )"));
  // Without the record the size has to come from the pages again. The parent page of 600 by 400
  // stays in the model, so the letter page's 612 by 792 must win over it once more.
  d.document_preferences.reset();
  d.spreads.clear();
  files::letter_spread(d);
  const std::vector<std::uint8_t> package = files::written(d, "sized.indd");
  files::expect_checker_clean(package, "sized.idml");
  auto imported = vt::idml::import::import_idml(package);
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->page_count(), 1u);
  EXPECT_EQ((*imported->spreads)[0]->pages[0].width, 612);
  EXPECT_EQ((*imported->spreads)[0]->pages[0].height, 792);
}

// The written order has three layers: the model's generic values, then the values from its typed
// records, then what the version's table has left. A name given by an earlier layer is not
// repeated by a later one.
TEST(Preferences, ModelValuesWinAndComeFirst) {
  Document d = version(21, 0);
  // The four bleeds are all different, so two sides exchanged on the way to the text would show.
  d.document_preferences = model::settings::DocumentPreferences{.page_width = 500, .page_height = 700, .facing_pages = false,
                                                                .page_binding = 1, .bleed_inside = 1, .bleed_top = 2,
                                                                .bleed_outside = 3, .bleed_bottom = 4, .intent = 1};
  // The two ViewPreference values are apart in this list but come out side by side, in list order,
  // because values are gathered by element. NoSuchPreference is no element of the table, and its
  // value is dropped.
  d.prefs.values = {{"DocumentPreference", "PagesPerDocument", "3"},
                    {"ViewPreference", "HorizontalMeasurementUnits", "Millimeters"},
                    {"LayoutAdjustmentPreference", "SnapZone", "9"},
                    {"NoSuchPreference", "Lost", "1"},
                    {"ViewPreference", "ShowNotes", "false"}};
  d.prefs.ruler_origin = 1;
  // The pair is the rule's width and a swatch uid; no swatch reference is set for 0x99.
  d.prefs.column_rule = std::pair{0.5, 0x99u};
  // Three bytes of 0xFF encode to four slashes in Base64, so 57 bytes give 57 / 3 * 4 = 76
  // slashes, a text that is easy to spell out below.
  d.prefs.raw = {{"PrintPreference", "Blob", std::vector<std::uint8_t>(57, 0xFF)}};
  // One property belongs to an element the table has, the other to an element it lacks; unlike a
  // lone generic value, the second is written and brings its element with it.
  d.prefs.properties = {{"XMLPreference", "DefaultStoryTagColor", model::prefs::PropText{"Red", "enumeration"}},
                        {"GridPreference", "Extra", model::prefs::PropAttributes{{{"a", "1"}}}}};
  d.prefs.contour = model::item::Contour{3, std::nullopt};
  const std::string xml = part(d);
  // The page setup replaces the table's attributes of the same name and goes before the others;
  // the generic value, from the model list, goes before both.
  EXPECT_TRUE(holds(xml, R"(<DocumentPreference PagesPerDocument="3" PageHeight="700" PageWidth="500" FacingPages="false" )"
                         R"(DocumentBleedTopOffset="2" DocumentBleedBottomOffset="4" DocumentBleedInsideOrLeftOffset="1" )"
                         R"(DocumentBleedOutsideOrRightOffset="3" Intent="WebIntent" PageBinding="RightToLeft" )"
                         R"(PreserveLayoutWhenShuffling="true")"))
      << xml;
  // An element may not carry the same attribute twice in XML, so the model's value has to take the
  // place of the table's and not join it.
  EXPECT_EQ(count(xml, "PagesPerDocument="), 1u);
  EXPECT_TRUE(holds(element(xml, "DocumentPreference"), R"(SpreadHiddenVisibility="false")")) << xml;
  // First the generic values, then the ruler origin from its own field, then the table's remaining
  // attributes. ShowNotes appears once, with the model's "false" in place of the default "true".
  EXPECT_TRUE(holds(element(xml, "ViewPreference"), R"(<ViewPreference HorizontalMeasurementUnits="Millimeters" ShowNotes="false" )"
                                                    R"(RulerOrigin="PageOrigin" PointsPerInch="72")"))
      << xml;
  EXPECT_FALSE(holds(xml, "Lost=")) << xml;
  // The model's own value is enough: this document has no assignment string, and without one no
  // default SnapZone is written.
  EXPECT_TRUE(holds(xml, R"(SnapZone="9")")) << xml;
  // A column-rule colour without a swatch reference writes no colour.
  EXPECT_TRUE(holds(element(xml, "TextFramePreference"), R"(ColumnRuleStrokeWidth="0.5" Footnotes)")) << xml;
  // 57 bytes make exactly one 76-character line, which gains a line feed.
  EXPECT_TRUE(holds(xml, "Blob=\"$ID/" + std::string(76, '/') + "&#xa;\"")) << element(xml, "PrintPreference");
  // The model's property wins over the table's and the table's others follow.
  EXPECT_TRUE(holds(xml, R"(<DefaultStoryTagColor type="enumeration">Red</DefaultStoryTagColor>)")) << xml;
  EXPECT_TRUE(holds(xml, R"(<DefaultTableTagColor type="enumeration">DarkBlue</DefaultTableTagColor>)")) << xml;
  EXPECT_EQ(count(xml, "<DefaultStoryTagColor"), 1u);
  // An element the table lacks follows the table's elements, its Properties child first.
  EXPECT_GT(xml.find("<GridPreference>"), xml.find("<EPubFixedLayoutExportPreference")) << xml;
  // GridPreference has no attributes, so element() would not find it; the whole text is searched,
  // with the tabs and line feeds of the indentation.
  EXPECT_TRUE(holds(xml, "<GridPreference>\n\t\t<Properties>\n\t\t\t<Extra a=\"1\" />")) << xml;
  EXPECT_TRUE(holds(xml, R"(<ContourOption ContourType="PhotoshopPath" />)")) << xml;

  // A binding of 0 is LeftToRight and the 1 used above is RightToLeft; these are the two values
  // that have a name.
  d.document_preferences->page_binding = 0;
  EXPECT_TRUE(holds(part(d), R"(PageBinding="LeftToRight")"));
  // An unknown binding removes the attribute whatever else gave it.
  d.document_preferences->page_binding = 2;
  d.prefs.values.push_back({"DocumentPreference", "PageBinding", "RightToLeft"});
  EXPECT_FALSE(holds(part(d), "PageBinding="));
}

// The page setup, ruler origin and footnote options the model gives reach the import's settings.
TEST(Preferences, ModelValuesReachTheImport) {
  Document d = version(16, 0);
  // The page setup says 400 by 600 while the letter page added below is 612 by 792, so the sizes
  // read back show which of the two reached the settings. Top is the only bleed that is not 0.
  d.document_preferences = model::settings::DocumentPreferences{.page_width = 400, .page_height = 600, .facing_pages = false,
                                                                .page_binding = 1, .bleed_inside = 0, .bleed_top = 9,
                                                                .bleed_outside = 0, .bleed_bottom = 0, .intent = 1};
  d.prefs.ruler_origin = 1;
  model::prefs::FootnoteOptions o;
  // The two distances differ so that they cannot be confused: space_between comes back under its
  // own name as 3, spacer as space_before with 2.
  o.start_at = 7, o.prefix = "(", o.suffix = ")", o.separator_text = " ", o.space_between = 3, o.spacer = 2;
  o.numbering_style = 51719, o.restart = 1, o.show_prefix_suffix = 3;
  model::prefs::FootnoteRules rules;
  // The rule is off but still has a weight, a width and an indent; these must survive the trip
  // even though nothing is drawn with them.
  rules.rule = {.on = false, .stroke_type = 23081, .color = 0, .line_weight = 2, .tint = 100, .gap_color = 0, .gap_tint = 100,
                .left_indent = 5, .width = 144, .offset = 1};
  o.rules = rules;
  d.prefs.footnote = o;
  files::letter_spread(d);
  const std::vector<std::uint8_t> package = files::written(d, "prefs-model.indd");
  files::expect_checker_clean(package, "prefs-model.idml");
  auto imported = vt::idml::import::import_idml(package);
  ASSERT_TRUE(imported) << imported.error().reason;
  const doc::DocSettings& s = imported->settings;
  EXPECT_EQ(s.page_width, 400);
  EXPECT_EQ(s.page_height, 600);
  EXPECT_FALSE(s.facing_pages);
  EXPECT_TRUE(s.right_to_left_binding);
  // Index 0 is the top side, the one bleed set above.
  EXPECT_EQ(s.bleed[0], 9);
  EXPECT_EQ(s.intent, doc::Intent::web);
  EXPECT_EQ(s.ruler_origin, doc::RulerOrigin::page);
  const doc::FootnoteOptions& f = *imported->footnote_options;
  EXPECT_EQ(f.start_at, 7u);
  EXPECT_EQ(f.prefix, "(");
  EXPECT_EQ(f.suffix, ")");
  EXPECT_EQ(f.separator, " ");
  EXPECT_EQ(f.space_between, 3);
  EXPECT_EQ(f.space_before, 2);
  // Here restart 1 reads back as a restart on each page, and show_prefix_suffix 3 as the affixes
  // in both places.
  EXPECT_EQ(f.restart, doc::NoteRestart::page);
  EXPECT_EQ(f.affix_in, doc::AffixIn::both);
  EXPECT_FALSE(f.rule.on);
  EXPECT_EQ(f.rule.weight, 2);
  EXPECT_EQ(f.rule.width, 144);
  EXPECT_EQ(f.rule.left_indent, 5);
}

TEST(Preferences, SnapZoneFollowsTheEditionAndUnits) {
  struct Case {
    const char* assignment;
    const char* units;
    const char* snap;
  };
  // The language of the assignment string picks the default: 2 for the English text,
  // 0.70866141732283 for the French one. Units set in the model go before the language, so
  // Centimeters turns the English case to the second value, while Inches keeps 2. With no
  // assignment string nothing is written.
  for (const Case& c : {Case{"Unassigned InCopy Content", nullptr, "2"},
                        Case{"Contenu InCopy non affect\xC3\xA9", nullptr, "0.70866141732283"},
                        Case{"Unassigned InCopy Content", "Centimeters", "0.70866141732283"},
                        Case{"Unassigned InCopy Content", "Inches", "2"}, Case{nullptr, nullptr, nullptr}}) {
    SCOPED_TRACE(c.assignment ? c.assignment : "none");
    Document d = version(16, 0);
    // A null pointer in a case means that the field stays unset, which is a different input from
    // an empty text.
    if (c.assignment) d.assignment_string = c.assignment;
    if (c.units) d.prefs.values = {{"ViewPreference", "HorizontalMeasurementUnits", c.units}};
    const std::string layout = element(part(d), "LayoutAdjustmentPreference");
    if (c.snap)
      EXPECT_TRUE(holds(layout, fmt::format("SnapZone=\"{}\"", c.snap))) << layout;
    else
      EXPECT_FALSE(holds(layout, "SnapZone")) << layout;
  }
}

namespace v = model::attrs::v;
using model::attrs::Value;

// The records keep the order they are given in; the attributes expected in the tests below come in
// that same order.
model::attrs::Attrs attr_list(std::vector<std::pair<std::uint32_t, Value>> records) {
  model::attrs::Attrs a;
  a.records = std::move(records);
  return a;
}

// New objects' defaults: anchored-object settings, page items with their fitting, text, and the
// baseline grid's colour, each first on its element and the package clean and opening.
TEST(Preferences, ObjectAnchorTextAndGridDefaults) {
  // One version on each side of 8, where an empty tab list starts to be written; all other
  // expectations are the same for both.
  for (const std::uint32_t major : {7u, 16u}) {
    SCOPED_TRACE(major);
    Document d = version(major, 0);
    // The fill record below holds the uid 6, and this entry turns it into the reference
    // "Swatch/None".
    d.swatch_refs = {{6, "Swatch/None"}};
    // The point {2, 1} is LeftCenterAnchor. The vertical reference 5 has no name to write, so the
    // expected text goes from VerticalAlignment straight to the offsets, with no
    // VerticalReferencePoint between them.
    d.prefs.anchor = model::style::AnchorSettings{.y_offset = 3, .x_offset = -2.5, .position = 1, .horizontal_reference = 2,
                                                  .vertical_reference = 5, .anchor_point = std::pair<std::uint16_t, std::uint16_t>{2, 1},
                                                  .horizontal_alignment = 0, .vertical_alignment = 2, .spine_relative = 1,
                                                  .pin_position = 0};
    // One list feeds two elements: the first six records become attributes of PageItemDefault, the
    // last two, the crop of 5 and the alignment code 4, go to FrameFittingOption.
    d.prefs.page_item_defaults = attr_list({{28264, Value{v::U32{6}}},
                                            {28261, Value{v::F64{2}}},
                                            {28270, Value{v::Pair{0, 23082}}},
                                            {23093, Value{v::Dashes{{4, 2}, 3}}},
                                            {28280, Value{v::U16{1}}},
                                            {28309, Value{v::F64{50}}},
                                            {28286, Value{v::F64{5}}},
                                            {28285, Value{v::U16{4}}}});
    d.prefs.text_defaults = attr_list({{6915, Value{v::F64{14}}}, {6931, Value{v::F64{0.02}}}, {6953, Value{v::TabStops{}}}});
    d.prefs.doc_ui_color = model::prefs::DocUiFlagTrue{};
    const std::string xml = part(d);
    EXPECT_TRUE(holds(xml, R"(<AnchoredObjectSetting AnchoredPosition="Anchored" SpineRelative="true" PinPosition="false" )"
                           R"(AnchorPoint="LeftCenterAnchor" HorizontalAlignment="RightAlign" HorizontalReferencePoint="PageMargins" )"
                           R"(VerticalAlignment="BottomAlign" AnchorXoffset="-2.5" AnchorYoffset="3")"))
        << element(xml, "AnchoredObjectSetting");
    EXPECT_TRUE(holds(xml, R"(<PageItemDefault FillColor="Swatch/None" StrokeWeight="2" StrokeType="StrokeStyle/$ID/Dashed" )"
                           R"(StrokeDashAndGap="4 2" StrokeCornerAdjustment="DashesAndGaps" Nonprinting="true" LeftArrowHeadScale="50")"))
        << element(xml, "PageItemDefault");
    // The two values from the model come first, then the defaults for the rest; LeftCrop and
    // FittingAlignment are not written a second time with their default values.
    EXPECT_TRUE(holds(xml, R"(<FrameFittingOption LeftCrop="5" FittingAlignment="CenterAnchor" AutoFit="false" TopCrop="0" )"
                           R"(RightCrop="0" BottomCrop="0" FittingOnEmptyFrame="None")"))
        << element(xml, "FrameFittingOption");
    const std::string text = element(xml, "TextDefault");
    EXPECT_TRUE(holds(text, R"(PointSize="14")")) << text;
    EXPECT_FALSE(holds(text, "KerningValue")) << text;
    // Before version 8 packages carry no empty tab list, so no Properties are left.
    EXPECT_EQ(holds(xml, "<TabList type=\"list\" />"), major >= 8) << xml;
    EXPECT_TRUE(holds(xml, "<BaselineFrameGridOption>\n\t\t<Properties>\n\t\t\t<BaselineFrameGridColor type=\"enumeration\">Charcoal<"))
        << xml;
    files::letter_spread(d);
    const std::vector<std::uint8_t> package = files::written(d, "prefs-defaults.indd");
    files::expect_checker_clean(package, "prefs-defaults.idml");
    auto imported = vt::idml::import::import_idml(package);
    ASSERT_TRUE(imported) << imported.error().reason;
    // There is no page setup record here, so the width in the settings is that of the letter page.
    EXPECT_EQ(imported->settings.page_width, 612);
  }
}

// A dash pattern belongs to a dashed stroke only; without page-item defaults nothing is fitted.
TEST(Preferences, DashesOnlyForADashedStrokeDefault) {
  Document d = version(16, 0);
  EXPECT_FALSE(holds(part(d), "<FrameFittingOption"));
  // The dash record is the same in both rounds and only the stroke type changes, so the type alone
  // decides whether the pattern is written.
  for (const auto& [type, dashed] : {std::pair{23082u, true}, std::pair{23081u, false}}) {
    d.prefs.page_item_defaults = attr_list({{28270, Value{v::Pair{0, type}}}, {23093, Value{v::Dashes{{4, 2}, 3}}}});
    const std::string item = element(part(d), "PageItemDefault");
    EXPECT_EQ(holds(item, R"(StrokeDashAndGap="4 2" StrokeCornerAdjustment="DashesAndGaps")"), dashed) << item;
    // The check above looks for the exact pair of attributes and would also fail to find a pattern
    // with other values; this one makes sure that an undashed stroke has no pattern whatsoever.
    EXPECT_EQ(holds(item, "StrokeDashAndGap"), dashed) << item;
    // Having page-item defaults is enough for the fitting element, even when none of the records
    // is about fitting; all of its values are then the defaults.
    EXPECT_TRUE(holds(part(d), R"(<FrameFittingOption AutoFit="false" LeftCrop="0" TopCrop="0" RightCrop="0" BottomCrop="0" )"
                               R"(FittingOnEmptyFrame="None" FittingAlignment="TopLeftAnchor")"));
  }
  // A dash record with no stroke type beside it is not taken as dashed.
  d.prefs.page_item_defaults = attr_list({{23093, Value{v::Dashes{{4, 2}, 3}}}});
  EXPECT_FALSE(holds(part(d), "StrokeDashAndGap"));
}

TEST(Preferences, AnchorPointsAndReferencePoints) {
  struct Case {
    std::pair<std::uint16_t, std::uint16_t> point;
    std::uint16_t vertical;
    const char* anchor;
    const char* reference;
  };
  // The first number of the point is the side, 2 for left and 0 for right; the second is the
  // height, 0 for top and 2 for bottom. The last three rows have pairs and vertical codes without
  // a name. {0, 1} is one of them, although {2, 1} is LeftCenterAnchor.
  for (const Case& c : {Case{{2, 0}, 2, "TopLeftAnchor", "PageMargins"}, Case{{2, 2}, 3, "BottomLeftAnchor", "PageEdge"},
                        Case{{0, 0}, 4, "TopRightAnchor", "LineBaseline"}, Case{{0, 2}, 6, "BottomRightAnchor", "Capheight"},
                        Case{{0, 1}, 5, nullptr, nullptr}, Case{{1, 0}, 7, nullptr, nullptr}, Case{{2, 3}, 1, nullptr, nullptr}}) {
    SCOPED_TRACE(testing::Message() << c.point.first << " " << c.point.second << " " << c.vertical);
    model::style::AnchorSettings s;
    s.anchor_point = c.point;
    s.vertical_reference = c.vertical;
    // The whole list is compared, so the fields left at their defaults must add nothing, and the
    // anchor point has to come before the reference point.
    items::Pairs want;
    if (c.anchor) want.emplace_back("AnchorPoint", c.anchor);
    if (c.reference) want.emplace_back("VerticalReferencePoint", c.reference);
    EXPECT_EQ(items::anchored_settings(s), want);
  }
  EXPECT_TRUE(items::anchored_settings({}).empty());
}

// The baseline grid's colour in each of its forms; a colour that is no whole step of 255 is not
// written.
TEST(Preferences, BaselineGridColourForms) {
  struct Case {
    model::prefs::DocUiColor colour;
    const char* written;
  };
  // Each component is scaled by 255: 0.2, 0.4 and 0.6 give 51, 102 and 153. In the last row 0.5 *
  // 255 = 127.5 is not whole, and the colour is left out entirely, not rounded.
  for (const Case& c : {Case{model::prefs::DocUiRgb{{0.2, 0.4, 0.6}},
                             "<BaselineFrameGridColor type=\"list\">\n\t\t\t\t<ListItem type=\"double\">51</ListItem>\n"
                             "\t\t\t\t<ListItem type=\"double\">102</ListItem>\n\t\t\t\t<ListItem type=\"double\">153</ListItem>"},
                        Case{model::prefs::DocUiFlagTrue{}, "<BaselineFrameGridColor type=\"enumeration\">Charcoal<"},
                        Case{model::prefs::DocUiFlagFalse{}, "<BaselineFrameGridColor type=\"enumeration\">LightBlue<"},
                        Case{model::prefs::DocUiRgb{{1, 0.5, 0}}, nullptr}}) {
    Document d = version(16, 0);
    d.prefs.doc_ui_color = c.colour;
    const std::string xml = part(d);
    if (c.written)
      EXPECT_TRUE(holds(xml, c.written)) << xml;
    else
      EXPECT_FALSE(holds(xml, "BaselineFrameGridColor")) << xml;
  }
}

// `paragraph` decides whether a style is referred to as ParagraphStyle/ or CharacterStyle/, so a
// paragraph and a character style may share a name, as the index test uses.
model::style::Style style(std::uint32_t uid, std::string name, bool paragraph) {
  model::style::Style s;
  s.uid = uid, s.name = std::move(name), s.paragraph = paragraph;
  return s;
}

TEST(NotesIndex, FootnoteOptionsFromTheModel) {
  Document d = version(12, 0);
  d.styles = {{0x10, style(0x10, "Note", true)}, {0x11, style(0x11, "Mark", false)}};
  d.swatch_refs = {{0x20, "Color/Red"}};
  model::prefs::FootnoteOptions o;
  o.text_style = 0x10, o.marker_style = 0x11, o.start_at = 4, o.prefix = "[", o.suffix = "]", o.separator_text = " ";
  // The numbering code comes out as Symbols and restart 1 as PageRestart.
  o.space_between = 2.5, o.spacer = 1, o.numbering_style = 51722, o.restart = 1, o.show_prefix_suffix = 2;
  // The marker position is held in two fields that are read together; 0 and 1 give RubyMarker.
  o.marker_positioning = 0, o.marker_positioning_b = 1, o.eos_placement = true;
  // The options are passed to each call apart from the document, so `o` can be changed between
  // calls while the writer stays the same.
  const Writer w(d, "a.indd");
  const auto attrs_of = [](const values::Node& n) {
    std::string s;
    for (const auto& [k, v] : n.attributes) s += k + "=" + v + ";";
    return s;
  };
  // Gives an empty text when the node has no Properties child, and an empty value for a property
  // without text, such as one made of attributes.
  const auto props_of = [](const values::Node& n) {
    std::string s;
    if (const values::Node* p = n.child("Properties"))
      for (const values::Node& c : p->children) s += c.name + "=" + c.text.value_or("") + ";";
    return s;
  };
  // Without the rule block: no straddling, baseline offset, splitting or rules.
  values::Node n = resources::footnote_option(w, &o);
  EXPECT_EQ(attrs_of(n), "StartAt=4;Prefix=[;Suffix=];FootnoteTextStyle=ParagraphStyle/Note;FootnoteMarkerStyle=CharacterStyle/Mark;"
                         "SeparatorText= ;SpaceBetween=2.5;Spacer=1;EosPlacement=true;");
  // An unlisted show-prefix code gives no property.
  EXPECT_EQ(props_of(n), "FootnoteNumberingStyle=Symbols;RestartNumbering=PageRestart;MarkerPositioning=RubyMarker;");

  model::prefs::FootnoteRules rules;
  rules.no_splitting = true, rules.min_first_baseline = 3, rules.straddling = false;
  // The rule's colour 0x20 has a swatch reference and the gap colour 0x21 has none, so the two
  // ways a colour can go are tried in one rule.
  rules.rule = {.on = true, .stroke_type = 23082, .color = 0x20, .line_weight = 2, .tint = 50, .gap_color = 0x21, .gap_tint = 100,
                .left_indent = 1, .width = 100, .offset = 4};
  // The copy is made before the stroke code is replaced, so the two rules differ in nothing but
  // their type. Both must be complete before they are put into `o`, which takes its own copy.
  rules.continuing_rule = rules.rule;
  rules.continuing_rule.stroke_type = 12345;
  o.rules = rules;
  // EosPlacement was written directly after Spacer in the first check. It is taken away here so
  // that the baseline offset follows "Spacer=1;" in the text expected below.
  o.eos_placement.reset();
  n = resources::footnote_option(w, &o);
  EXPECT_TRUE(attrs_of(n).starts_with("EnableStraddling=false;StartAt=4;")) << attrs_of(n);
  EXPECT_TRUE(attrs_of(n).ends_with("Spacer=1;FootnoteMinimumFirstBaselineOffset=3;NoSplitting=true;RuleOn=true;RuleLineWeight=2;"
                                    "RuleTint=50;RuleGapTint=100;RuleLeftIndent=1;RuleWidth=100;RuleOffset=4;ContinuingRuleOn=true;"
                                    "ContinuingRuleLineWeight=2;ContinuingRuleTint=50;ContinuingRuleGapTint=100;"
                                    "ContinuingRuleLeftIndent=1;ContinuingRuleWidth=100;ContinuingRuleOffset=4;"))
      << attrs_of(n);
  // The continuing rule's unknown stroke code writes no type; a gap colour without reference no colour.
  EXPECT_TRUE(props_of(n).ends_with("RuleType=StrokeStyle/$ID/Dashed;RuleColor=Color/Red;ContinuingRuleColor=Color/Red;"))
      << props_of(n);
  // Before version 12 a document has no straddling.
  const Document d11 = version(11, 0);
  const Writer v11(d11, "a.indd");
  // The options still hold a straddling value, so it is the version alone that keeps the attribute
  // out. The null pointer in the next check takes the path of a document that has no options of
  // its own.
  EXPECT_FALSE(attrs_of(resources::footnote_option(v11, &o)).starts_with("EnableStraddling")) << attrs_of(n);
  EXPECT_FALSE(attrs_of(resources::footnote_option(v11, nullptr)).starts_with("EnableStraddling"));
}

TEST(NotesIndex, IndexOptionsFromTheModel) {
  Document d = version(16, 0);
  // Three styles are named "Level", one of them a character style: a lookup by name has to pick
  // the right kind, and two paragraph styles of one name must not disturb it.
  d.styles = {{0x10, style(0x10, "Grouped", true)}, {0x11, style(0x11, "Level", true)}, {0x12, style(0x12, "Level", false)},
              {0x13, style(0x13, "Level", true)}};
  d.style_groups[0x40].name = "G";
  Writer w(d, "a.indd");
  // This puts the style "Grouped" inside a group. The references below give only a name, and such
  // a name does not reach into groups, so TitleStyle falls back to "[No paragraph style]".
  w.group_paths[0x10] = {"G"};
  model::prefs::IndexOptions o;
  o.title = "Register";
  o.title_style = {0, "Grouped"};
  o.replace_existing = true;
  o.include_section_headings = true;
  // In the order they are written, from FollowingTopicSeparator to EntryEndSeparator. The fifth
  // has an en dash on each side of the x, and each dash is written as "^=", giving "^=x^=".
  o.separators = {" ", ", ", "; ", ". ", "\xE2\x80\x93x\xE2\x80\x93", ""};
  // The first five are paragraph styles, four levels and the section heading; the last three are
  // character styles. "Missing" is in no list and "Grouped" is no character style, so both fall
  // back to the "no style" name of their kind.
  o.styles = {{{0, "Level"}, {0, "Level"}, {0, "Level"}, {0, "Missing"}, {0, "Level"}, {0, "Level"}, {0, "Grouped"}, {0, "Level"}}};
  std::string s;
  for (const auto& [k, v] : resources::index_options(w, &o)) s += k + "=" + v + ";";
  EXPECT_EQ(s,
            "Title=Register;TitleStyle=ParagraphStyle/$ID/[No paragraph style];ReplaceExistingIndex=true;IncludeBookDocuments=false;"
            "IncludeSectionHeadings=true;FollowingTopicSeparator= ;BetweenPageNumbersSeparator=, ;BetweenEntriesSeparator=; ;"
            "BeforeCrossReferenceSeparator=. ;PageRangeSeparator=^=x^=;EntryEndSeparator=;"
            "Level1Style=ParagraphStyle/Level;Level2Style=ParagraphStyle/Level;Level3Style=ParagraphStyle/Level;"
            "Level4Style=ParagraphStyle/$ID/[No paragraph style];SectionHeadingStyle=ParagraphStyle/Level;"
            "PageNumberStyle=CharacterStyle/Level;CrossReferenceStyle=CharacterStyle/$ID/[No character style];"
            "CrossReferenceTopicStyle=CharacterStyle/Level;");
}

TEST(NotesIndex, IndexTitleFollowsTheEditions) {
  struct Case {
    const char* black;       // the saving edition
    const char* assignment;  // the edition found from names
    std::optional<std::uint16_t> last_save;
    std::optional<std::string> title, separator;
  };
  const std::string japanese_title = "\xE7\xB4\xA2\xE5\xBC\x95", comma = "\xE3\x80\x81";
  const char* japanese_assignment = "\xE3\x82\xA2\xE3\x82\xB5\xE3\x82\xA4\xE3\x83\xB3\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84"
                                    "\xE3\x81\xAA\xE3\x81\x84 InCopy \xE3\x81\xAE\xE5\x86\x85\xE5\xAE\xB9";
  // The title asks the name of black first and the assignment string second; the separator asks
  // them the other way round. "Nero" with the Japanese assignment therefore has an Italian title
  // and a Japanese comma. In the English rows the title depends on the last save: 0x0100 gives
  // "Index", 0x0101 none. An unknown black name gives no title but still a separator.
  for (const Case& c : {Case{"\xE9\xBB\x92", nullptr, {}, japanese_title, comma}, Case{"Nero", nullptr, {}, "Indice", "; "},
                        Case{"Nero", japanese_assignment, {}, "Indice", comma},
                        Case{nullptr, "Unassigned InCopy Content", 0x0101, std::nullopt, "; "},
                        Case{nullptr, "Unassigned InCopy Content", 0x0100, "Index", "; "},
                        Case{nullptr, japanese_assignment, {}, japanese_title, comma},
                        Case{"Elsewhere", nullptr, {}, std::nullopt, "; "}, Case{nullptr, nullptr, {}, std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(testing::Message() << (c.black ? c.black : "-") << " / " << (c.assignment ? c.assignment : "-"));
    Document d = version(16, 0);
    if (c.black) d.black_name = c.black;
    if (c.assignment) d.assignment_string = c.assignment;
    d.writer_value = c.last_save;
    const Writer w(d, "a.indd");
    // An unset value means that the attribute was not written, which the cases keep apart from an
    // empty one.
    std::optional<std::string> title, separator;
    std::size_t title_at = 0, separator_at = 0, i = 0;
    for (const auto& [k, v] : resources::index_options(w, nullptr)) {
      if (k == "Title") title = v, title_at = i;
      if (k == "BetweenEntriesSeparator") separator = v, separator_at = i;
      ++i;
    }
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(separator, c.separator);
    // The order can be compared only when both were written; the title then has to stand before
    // the separator.
    if (title && separator) {
      EXPECT_LT(title_at, separator_at);
    }
  }
}

}  // namespace
}  // namespace vt::indd::idml
