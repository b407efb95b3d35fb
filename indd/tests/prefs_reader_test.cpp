// The preference reader: when it reads at all, the fixed order of what its steps append, the
// values each chunk gives at its accepted lengths, and the shared field readers' bounds.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "indd/document.h"
#include "indd/prefs/reader.h"
#include "indd/tests/prefs_kit.h"

namespace vt::indd::model::prefs {
namespace {

using namespace prefs_kit;

// What a preference object without any chunk gives: every step's defaults, in the steps' order;
// first those of the steps up to the pasteboard, then the later ones.
const Listed k_first_defaults = {
    {"Document", "SolidColorIntent", "UseColorSettings"},
    {"Document", "AfterBlendingIntent", "UseColorSettings"},
    {"Document", "DefaultImageIntent", "UseColorSettings"},
    {"ViewPreference", "ShowFrameEdges", "true"},
    {"ViewPreference", "ShowRulers", "true"},
    {"GridPreference", "BaselineGridShown", "false"},
    {"GuidePreference", "GuidesLocked", "false"},
    {"DocumentPreference", "ColumnGuideLocked", "true"},
    {"TextPreference", "ShowInvisibles", "false"},
    {"GridPreference", "GridsInBack", "true"},
    {"GridPreference", "DocumentGridShown", "false"},
    {"TextPreference", "EnableStylePreviewMode", "false"},
    {"CjkGridPreference", "ShowAllFrameGrids", "true"},
    {"CjkGridPreference", "ShowCharacterCount", "true"},
    {"TextPreference", "HighlightHjViolations", "false"},
    {"TextPreference", "HighlightCustomSpacing", "false"},
    {"TextPreference", "HighlightSubstitutedGlyphs", "false"},
    {"MojikumiUiPreference", "MojikumiUiSettings", "16383"},
    {"TaggedPDFPreference", "StructureOrder", "UseXMLStructure"},
    {"DictionaryPreference", "RecomposeWhenChanged", "true"},
    {"StoryPreference", "OpticalMarginAlignment", "false"},
    {"StoryPreference", "FrameType", "TextFrameType"},
    {"TextWrapPreference", "TextWrapMode", "None"},
    {"TextWrapPreference", "ApplyToMasterPageOnly", "false"},
    {"TextPreference", "SmartTextReflow", "false"},
    {"TextPreference", "LimitToMasterTextFrames", "true"},
    {"TextPreference", "DeleteEmptyPages", "false"},
    {"TextPreference", "PreserveFacingPageSpreads", "false"},
    {"MarginPreference", "Left", "36"},
    {"MarginPreference", "Top", "36"},
    {"MarginPreference", "Right", "36"},
    {"MarginPreference", "Bottom", "36"},
    {"MarginPreference", "ColumnCount", "1"},
    {"MarginPreference", "ColumnGutter", "12"},
    {"PasteboardPreference", "PasteboardMargins", "-1 72"},
    {"PasteboardPreference", "MinimumSpaceAboveAndBelow", "72"},
};
// Kept apart from the first list because a version 9 file adds one row right after the pasteboard
// rows, and a single list would need an insertion in its middle. The pieces are spliced in the
// order the steps run, and the tests compare the joined list whole, so moving a piece or a row
// here makes them fail.
const Listed k_later_defaults = spliced({
    k_booklet_grid_defaults,
    {{"GuidePreference", "GuidesShown", "true"},
     {"GuidePreference", "GuidesSnapto", "true"},
     {"GridPreference", "DocumentGridSnapto", "false"},
     {"Document", "ZeroPoint", "0 0"},
     {"LayoutAdjustmentPreference", "EnableLayoutAdjustment", "false"},
     {"ChapterNumberPreference", "ChapterNumberSource", "ContinueFromPreviousDocument"},
     {"ChapterNumberPreference", "ChapterNumber", "1"},
     {"DictionaryPreference", "Composition", "Both"},
     // Versions 8 and 9 have no fixed-layout or publish settings.
     {"EPubExportPreference", "ViewDocumentAfterExport", "true"}},
    epub_default_rows("Epub2", "SizeFixed"),
    k_html_default_rows,
    {{"GridPreference", "HorizontalGridlineDivision", "72"},
     {"GridPreference", "HorizontalGridSubdivision", "8"},
     {"GridPreference", "VerticalGridlineDivision", "72"},
     {"GridPreference", "VerticalGridSubdivision", "8"}},
});

// Takes the first list by value, so appending leaves the caller's shared constant as it was.
Listed joined(Listed a, const Listed& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An empty preference object would normally yield a long list of defaults, so a result equal to
// Prefs::empty() shows that the reader stopped before any step ran. Being gated out is a success
// with empty preferences, not an error.
TEST(PrefsReader, GatesGiveTheEmptyPreferences) {
  for (const std::uint32_t major : {2u, 6u}) {
    const Read r = read({}, major);
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    EXPECT_EQ(*r.prefs, Prefs::empty()) << major;
  }
  // Version 8 is read in the other tests, so the big-endian byte order alone is what empties this
  // result.
  const Read big = read({}, 8, {}, Order::big);
  ASSERT_TRUE(big.prefs);
  EXPECT_EQ(*big.prefs, Prefs::empty());

  // The object sits at the expected uid but has class 0x2203 in place of k_prefs_class. The reader
  // must look at the class as well as the uid, and must treat a mismatch as having no preferences.
  auto file = tests::doc({ob(k_pref_uid, 0x2203, {})});
  Reader r(*file->db);
  auto none = r.prefs(8, 0);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, Prefs::empty());
}

// The whole list is compared, so a missing, extra or moved row fails as surely as a wrong value. A
// new step with a default therefore needs its row in the lists above, at the place where the step
// runs.
TEST(PrefsReader, AnEmptyPreferenceObjectGetsEveryStepsDefaultsInOrder) {
  const Read r = read({});
  ASSERT_TRUE(r.prefs) << r.prefs.error().text();
  EXPECT_EQ(listed(*r.prefs), joined(k_first_defaults, k_later_defaults));
  ASSERT_EQ(r.prefs->properties.size(), 2u);
  // Properties are held apart from the plain rows and keep step order too: the wrap step runs
  // first and the chapter numbering step last, which is why the two are picked by front and back.
  const Property& wrap = r.prefs->properties.front();
  EXPECT_EQ(wrap.element, "TextWrapPreference");
  EXPECT_EQ(wrap.name, "TextWrapOffset");
  // The names come in the order Top, Left, Bottom, Right. That is not the order of the stored
  // numbers, which WrapBleedTextAndReflow shows with four distinct values.
  const NamedTexts zeros = {{"Top", "0"}, {"Left", "0"}, {"Bottom", "0"}, {"Right", "0"}};
  EXPECT_EQ(wrap.content, PrefProp(PropAttributes{zeros}));
  EXPECT_EQ(r.prefs->properties.back(),
            (Property{"ChapterNumberPreference", "ChapterNumberFormat", PropText{"1, 2, 3, 4...", "string"}}));
  EXPECT_EQ(r.prefs->anchor, style::AnchorSettings::defaults());
  // No last save record and no document colour: nothing to record, and no column-guide default.
  EXPECT_FALSE(r.prefs->doc_ui_color);
  // Interface colours have defaults of their own, and the comparison covers their order as well.
  // Five entries are expected here, none of them for column guides.
  const std::vector<UiColorValue> colours = {
      {"GridPreference", "GridColor", {0.73, 0.73, 0.73}},
      {"DocumentPreference", "MarginGuideColor", {1.0, 0.31, 1.0}},
      {"PasteboardPreference", "BleedGuideColor", {0.97, 0.35, 0.42}},
      {"PasteboardPreference", "SlugGuideColor", {0.48, 0.73, 0.85}},
      {"PasteboardPreference", "PreviewBackgroundColor", {0.73, 0.73, 0.73}},
  };
  EXPECT_EQ(r.prefs->ui_colors, colours);
  EXPECT_EQ(r.prefs->default_text_styles, (std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>{}));
  EXPECT_FALSE(r.prefs->default_object_styles);
  EXPECT_FALSE(r.prefs->text_defaults);
  EXPECT_FALSE(r.prefs->column_rule);
  EXPECT_FALSE(r.prefs->text_frame_footnotes);
  EXPECT_EQ(r.prefs->ruler_origin, 0);
  EXPECT_EQ(r.prefs->contour, (item::Contour{.kind = 5, .inside_edges = false}));
  EXPECT_FALSE(r.prefs->footnote || r.prefs->index || r.prefs->endnote);
  EXPECT_TRUE(r.prefs->page_item_default_entries.empty() && r.prefs->page_item_default_refs.empty());
  EXPECT_FALSE(r.prefs->page_item_defaults || r.prefs->page_item_attribute_base);
  // A missing chunk is a normal case that leads to a default, so it must not leave a warning
  // behind.
  EXPECT_TRUE(r.reader->warnings().empty());

  // From major version 9 on, a missing pasteboard chunk also gives the preview-background switch.
  const Read nine = read({}, 9);
  ASSERT_TRUE(nine.prefs);
  // The added row belongs to the pasteboard step, so it goes between the two lists. Appending it
  // after the joined list would put it behind the later steps and break the order check.
  Listed expected = k_first_defaults;
  expected.emplace_back("PasteboardPreference", "MatchPreviewBackgroundToThemeColor", "false");
  EXPECT_EQ(listed(*nine.prefs), joined(expected, k_later_defaults));
}

TEST(PrefsReader, TwoReadsOfOneFileAgree) {
  // The chunks reach steps that keep their results in different places: plain rows, the document
  // colour and the tag colours. State left over from one read would then have several ways to show
  // up in the other.
  std::vector<kit::Chunk> chunks = {
      {0x7C44, cat({words({0}), Bytes{0x6C, 0x69, 0x64, 0x70, 0x20, 0x66, 0x66, 0x6F}})},
      {0x280, at(214, {{0, f64s({0.7})}, {116, {1}}, {168, {1}}, {170, {1}}})},
      {0x2834, at(24, {{20, words({k_ui_color_uid})}})},
      {0xBF4F, cat({units_text(u"Story"), words({k_ui_color_uid}), units_text(u"Table"), words({0}),
                    units_text(u"x"), words({0}), units_text(u"Cell"), words({0}), units_text(u"Image"), words({0})})},
      {0x2800, at(40, {})},
  };
  const Read a = read(chunks), b = read(chunks);
  ASSERT_TRUE(a.prefs && b.prefs);
  EXPECT_EQ(*a.prefs, *b.prefs);
  // Two empty results would also be equal, so this makes sure that something was really read.
  EXPECT_NE(*a.prefs, Prefs::empty());
}


// Six codes of four bytes and four doubles of eight make 56 bytes, the length the reader accepts.
// The 55 and 57 byte cases below lie one byte to either side of it.
Bytes units_chunk(std::initializer_list<std::uint32_t> codes) {
  return cat({words(codes), f64s({72, 36, 1, 72})});
}

// Each case checks just the rows it names, and an empty V means that no such row may be written.
// That separates two situations: a chunk that is absent gives the step's default, while a chunk
// that is present but has a bad length or an unknown code gives no row at all. The short intent
// case, for example, must not fall back to UseColorSettings.
TEST(PrefsReader, ColourSettingsAndUnits) {
  // Four leading bytes and two four-byte codes make 12 bytes. The 13-byte case adds a single byte
  // and loses both policies, so a longer chunk is not read by its first 12 bytes. An unknown code,
  // in contrast, costs only its own policy.
  const Bytes policies = cat({words({0}), Bytes{0x73, 0x65, 0x72, 0x70, 0x76, 0x6E, 0x6F, 0x63}});
  // Six codes fill seven rows, because the last one, 0x1203, serves both line and stroke units.
  // The fourth code is the text size unit and also decides the optical margin size when there is
  // no story chunk: 0x510F gives 9.2125984251969, while 0x1201 in the next case gives 12. With an
  // unusable units chunk there is no margin size either.
  const Bytes units = units_chunk({0x1201, 0x1202, 0x1205, 0x510F, 0x1206, 0x1203});
  run({
      {"policies", {{0x7C44, policies}}, {{"Document", "RGBPolicy", V{"PreserveEmbeddedProfiles"}},
                                          {"Document", "CMYKPolicy", V{"ConvertToWorkingSpace"}}}},
      {"a 13-byte policy chunk", {{0x7C44, cat({policies, Bytes{0}})}}, {{"Document", "RGBPolicy", V{}}, {"Document", "CMYKPolicy", V{}}}},
      {"reversed bytes",
       {{0x7C44, cat({words({0}), Bytes{0x70, 0x64, 0x69, 0x6C, 0x20, 0x66, 0x66, 0x6F}})}},
       {{"Document", "RGBPolicy", V{}}, {"Document", "CMYKPolicy", V{"ColorPolicyOff"}}}},
      {"intent 2", {{0x7C08, u16s({0, 2})}}, {{"Document", "SolidColorIntent", V{"RelativeColorimetric"}},
                                              {"Document", "DefaultImageIntent", V{"RelativeColorimetric"}}}},
      {"intent 1", {{0x7C08, u16s({0, 1})}}, {{"Document", "SolidColorIntent", V{}}, {"Document", "AfterBlendingIntent", V{}}}},
      {"short intent", {{0x7C08, u16s({0})}}, {{"Document", "SolidColorIntent", V{}}}},
      {"units",
       {{0x1202, units}},
       {{"ViewPreference", "HorizontalMeasurementUnits", V{"Points"}},
        {"ViewPreference", "VerticalMeasurementUnits", V{"Picas"}},
        {"ViewPreference", "TypographicMeasurementUnits", V{"Millimeters"}},
        {"ViewPreference", "TextSizeMeasurementUnits", V{"Q"}},
        {"ViewPreference", "PrintDialogMeasurementUnits", V{"Centimeters"}},
        {"ViewPreference", "LineMeasurementUnits", V{"Inches"}},
        {"ViewPreference", "StrokeMeasurementUnits", V{"Inches"}},
        {"ViewPreference", "CursorKeyIncrement", V{"1"}},
        {"ViewPreference", "PointsPerInch", V{"72"}},
        // The Q text-size unit and no story chunk: the fixed optical margin size.
        {"StoryPreference", "OpticalMarginSize", V{"9.2125984251969"}}}},
      {"an unknown first unit",
       {{0x1202, units_chunk({0x1204, 0x1202, 0x1202, 0x1201, 0x1201, 0x1201})}},
       {{"ViewPreference", "HorizontalMeasurementUnits", V{}},
        {"ViewPreference", "VerticalMeasurementUnits", V{"Picas"}},
        {"ViewPreference", "HorizontalCustomPoints", V{"72"}},
        {"StoryPreference", "OpticalMarginSize", V{"12"}}}},
      {"55 bytes", {{0x1202, Bytes(units.begin(), units.end() - 1)}},
       {{"ViewPreference", "VerticalMeasurementUnits", V{}}, {"ViewPreference", "PointsPerInch", V{}},
        {"StoryPreference", "OpticalMarginSize", V{}}}},
      {"57 bytes", {{0x1202, cat({units, Bytes{0}})}}, {{"ViewPreference", "PointsPerInch", V{}}}},
  });
}

// The chunk is a u16, a count of words to skip, those words, a count of profiles and then their
// uids, RGB before CMYK. In the first case the count 1 skips the word 99, the count 2 follows, 60
// is the RGB profile and uid 0 the CMYK one. Uid 0 gives the built-in name $ID/.
TEST(PrefsReader, WorkingProfiles) {
  const Bytes name = cat({Bytes{0}, kit::string(u"Working RGB", Order::little, 2)});
  struct ProfileCase {
    // An empty expectation means no row. A profile that can't be named loses its own row and
    // leaves the other standing, but a list of one profile gives neither row, even if another uid
    // follows it in the chunk.
    const char* label;
    Bytes chunk;
    V rgb, cmyk;
  };
  const std::vector<ProfileCase> cases = {
      {"named and built in", cat({u16s({0}), words({1, 99, 2, 60, 0})}), {"Working RGB"}, {"$ID/"}},
      {"a profile without its name chunk", cat({u16s({0}), words({0, 2, 61, 0})}), {}, {"$ID/"}},
      {"an object of another class", cat({u16s({0}), words({0, 2, k_ui_color_uid, 60})}), {}, {"Working RGB"}},
      {"one profile listed", cat({u16s({0}), words({0, 1, 60, 60})}), {}, {}},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Objects 60 and 61 have the same class and only 60 has the name chunk 0x13C, so the missing
    // name is the sole reason why 61 yields nothing.
    const Read r = read({{0x7C04, c.chunk}}, 8, {ob(60, 0x7D03, {{0x13C, name}}), ob(61, 0x7D03, {})});
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    EXPECT_EQ(values(*r.prefs, "Document", "RGBProfile"), c.rgb);
    EXPECT_EQ(values(*r.prefs, "Document", "CMYKProfile"), c.cmyk);
  }
  // A count of skipped words past the chunk fails rather than wrapping.
  const Read huge = read({{0x7C04, cat({u16s({0}), words({0x40000001, 2, 0, 0})})}});
  // 0x40000001 words of four bytes are 0x100000004 bytes. Cut to 32 bits that is 4, a skip that
  // would fit inside this chunk and let the reader go on from a wrong place.
  EXPECT_FALSE(huge.prefs);
}

// Plain switches need exactly two bytes holding 0 or 1, so the value 2 and the four-byte chunk
// both lose their row. The layout-grid switches differ in having no default: without their chunks
// they write nothing. The structure code feeds two rows at once, and 2 drops both. The mojikumi
// setting is signed, so the bytes FF FF read as -1. A story chunk's own margin size, the double at
// offset 2, is used when the chunk has its full 16 bytes.
TEST(PrefsReader, SwitchesMojikumiStructureAndStory) {
  run({
      {"switch chunks of 2 bytes", {{0x593, u16s({0})}, {0x803, u16s({2})}, {0x56A, u16s({1})}, {0x569, words({1})}},
       {{"ViewPreference", "ShowFrameEdges", V{"false"}},
        {"ViewPreference", "ShowRulers", V{}},
        {"GridPreference", "BaselineGridShown", V{"true"}},
        {"GuidePreference", "GuidesLocked", V{}}}},
      {"layout-grid switches", {{0xCD14, u16s({1})}, {0xCD1C, Bytes{1, 0, 0}}},
       {{"CjkGridPreference", "SnapToLayoutGrid", V{"true"}}, {"CjkGridPreference", "ShowAllLayoutGrids", V{}}}},
      {"no layout-grid chunks", {}, {{"CjkGridPreference", "SnapToLayoutGrid", V{}}}},
      {"mojikumi -1", {{0x42DB, Bytes{0xFF, 0xFF}}}, {{"MojikumiUiPreference", "MojikumiUiSettings", V{"-1"}}}},
      {"mojikumi short", {{0x42DB, Bytes{1}}}, {{"MojikumiUiPreference", "MojikumiUiSettings", V{}}}},
      {"articles", {{0x11C69, words({1})}}, {{"TaggedPDFPreference", "StructureOrder", V{"UseArticles"}},
                                             {"DictionaryPreference", "RecomposeWhenChanged", V{"false"}}}},
      {"structure code 2", {{0x11C69, words({2})}}, {{"TaggedPDFPreference", "StructureOrder", V{}},
                                                     {"DictionaryPreference", "RecomposeWhenChanged", V{}}}},
      {"story chunk", {{0x2EE, at(16, {{2, f64s({3.5})}, {12, u16s({1, 1})}})}},
       {{"StoryPreference", "OpticalMarginAlignment", V{"true"}},
        {"StoryPreference", "FrameType", V{"FrameGridType"}},
        {"StoryPreference", "OpticalMarginSize", V{"3.5"}}}},
      {"story chunk with frame type 2", {{0x2EE, at(16, {{2, f64s({12})}, {12, u16s({0, 2})}})}},
       {{"StoryPreference", "OpticalMarginAlignment", V{"false"}},
        {"StoryPreference", "FrameType", V{}},
        {"StoryPreference", "OpticalMarginSize", V{"12"}}}},
      {"story chunk of 15 bytes", {{0x2EE, Bytes(15, 0)}},
       {{"StoryPreference", "OpticalMarginAlignment", V{}}, {"StoryPreference", "FrameType", V{}}}},
      {"no story chunk and no units", {}, {{"StoryPreference", "OpticalMarginSize", V{}}}},
  });
}

// Writes the number of pairs and then each key and value. The count is taken from the list, so the
// result is well formed; a test that wants a wrong count has to replace the first four bytes.
Bytes pairs(std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> list) {
  Bytes b = words({static_cast<std::uint32_t>(list.size())});
  for (const auto& [key, value] : list) b = cat({b, units_text(key), units_text(value)});
  return b;
}

// There are three outcomes. An empty list is a clear false, a list that has the key gives true for
// the text 1 alone, and a list without the key, or one that can't be read, gives nothing. The ten
// case shows that the whole value is compared and not just its first character.
TEST(PrefsReader, XmlImportLink) {
  struct LinkCase {
    const char* label;
    Bytes data;
    std::optional<bool> want;
  };
  // The link key comes second, so the search has to walk past a pair it doesn't want. The cut case
  // reuses this list with the count 3 in place of 2 and its last ten bytes removed, so the data
  // ends before the link pair is complete.
  const Bytes linked = pairs({{u"Other", u"1"}, {u"XMediaUI_CreateLink", u"1"}});
  const std::vector<LinkCase> cases = {
      {"no pairs", words({0}), false},
      {"linked", pairs({{u"XMediaUI_CreateLink", u"1"}}), true},
      {"after another key", linked, true},
      {"ten", pairs({{u"XMediaUI_CreateLink", u"10"}}), false},
      {"another key", pairs({{u"Other", u"1"}}), std::nullopt},
      {"pairs cut short", cat({words({3}), Bytes(linked.begin() + 4, linked.end() - 10)}), std::nullopt},
      {"no count", Bytes{1, 0}, std::nullopt},
  };
  for (const LinkCase& c : cases) EXPECT_EQ(xml_import_link(k_le, c.data), c.want) << c.label;
  // Checks that the chunk number leads to the parser and that its result is written as a row. The
  // value 0 is used because false then comes from a pair that was found, not from an empty list.
  run({{"through the reader", {{0x1BC0B, pairs({{u"XMediaUI_CreateLink", u"0"}})}},
        {{"XMLImportPreference", "CreateLinkToXML", V{"false"}}}}});
}

// These chunks grew over time in length, so each accepted length decides which rows can appear.
// Bleed is read at 126 and 146 bytes but not at the 130 between them, hence a simple minimum would
// be wrong. The reflow chunk sets byte 12 at both 14 and 16 bytes, yet SmartTextReflowSync appears
// only at 16.
TEST(PrefsReader, WrapBleedTextAndReflow) {
  // A mode word, four doubles and a closing word make 40 bytes, and one byte less loses both rows.
  // The closing word is stored in the opposite sense: 0 gives ApplyToMasterPageOnly true. The
  // unknown mode 2 costs only the mode row.
  const Bytes wrap = cat({words({2}), f64s({1, 2, 3, 4}), words({0})});
  // Several values change on the way out. The 0.02 at offset 104 becomes 20, a factor of 1000, and
  // the column count 0xFFFFFFFF must come out unsigned as 4294967295, not as -1. Code 5 at offset
  // 142 is unknown and gives no baseline row, while 4 in the 212-byte case gives XHeight. At 200
  // bytes the chunk is too short for the rotated quotes and the Harbuzz switch, so both stay out.
  const Bytes text200 = at(200, {{0, f64s({0.7})}, {8, f64s({58.3})}, {40, f64s({12})}, {104, f64s({0.02})},
                                 {112, words({0xFFFFFFFF})}, {116, {1}}, {118, {0x80}}, {142, {5}}, {168, {0}}, {170, {0}}});
  run({
      {"wrap mode 2", {{0x3720, wrap}}, {{"TextWrapPreference", "TextWrapMode", V{}},
                                         {"TextWrapPreference", "ApplyToMasterPageOnly", V{"true"}}}},
      {"wrap of 39 bytes", {{0x3720, Bytes(wrap.begin(), wrap.end() - 1)}},
       {{"TextWrapPreference", "TextWrapMode", V{}}, {"TextWrapPreference", "ApplyToMasterPageOnly", V{}}}},
      {"bleed of 126 bytes", {{0x533, at(126, {{82, {7}}, {84, f64s({9})}})}},
       {{"DocumentPreference", "DocumentBleedUniformSize", V{"true"}},
        {"DocumentPreference", "SlugInsideOrLeftOffset", V{"9"}},
        {"DocumentPreference", "DocumentSlugUniformSize", V{"false"}}}},
      {"bleed of 130 bytes", {{0x533, at(130, {{102, {1}}})}}, {{"DocumentPreference", "DocumentBleedUniformSize", V{}}}},
      {"bleed of 146 bytes", {{0x533, at(146, {{128, f64s({4.5})}, {136, {1}}})}},
       {{"DocumentPreference", "SlugBottomOffset", V{"4.5"}}, {"DocumentPreference", "DocumentSlugUniformSize", V{"true"}}}},
      {"text of 200 bytes",
       {{0x280, text200}},
       {{"StoryPreference", "StoryOrientation", V{"Vertical"}},
        {"TextPreference", "UseCidMojikumi", V{"false"}},
        {"TextPreference", "UseNewVerticalScaling", V{"false"}},
        {"TextPreference", "SmallCap", V{"0.7"}},
        {"TextPreference", "SuperscriptSize", V{"58.3"}},
        {"TextPreference", "KerningKeyIncrement", V{"20"}},
        {"TextPreference", "TypographersQuotes", V{"true"}},
        {"TextPreference", "QuoteCharactersRotatedInVertical", V{}},
        {"TextPreference", "ShapeIndicAndLatinWithHarbuzz", V{}},
        {"TextFramePreference", "TextColumnGutter", V{"12"}},
        {"TextFramePreference", "TextColumnCount", V{"4294967295"}},
        {"TextFramePreference", "FirstBaselineOffset", V{}}}},
      {"text of 212 bytes", {{0x280, at(212, {{142, {4}}, {168, {1}}, {170, {0}}, {184, {1}}})}},
       {{"TextPreference", "QuoteCharactersRotatedInVertical", V{"true"}},
        {"TextPreference", "ShapeIndicAndLatinWithHarbuzz", V{}},
        {"TextPreference", "UseCidMojikumi", V{}},
        {"TextFramePreference", "FirstBaselineOffset", V{"XHeight"}}}},
      {"text of 214 bytes", {{0x280, at(214, {{212, {2}}})}}, {{"TextPreference", "ShapeIndicAndLatinWithHarbuzz", V{"true"}}}},
      {"text of 173 bytes", {{0x280, at(173, {{116, {2}}})}},
       {{"StoryPreference", "StoryOrientation", V{}}, {"TextPreference", "SmallCap", V{}},
        {"TextFramePreference", "TextColumnGutter", V{}}, {"TextPreference", "SmartTextReflow", V{"false"}}}},
      {"reflow of 14 bytes", {{0x28BE, at(14, {{4, {1}}, {12, {1}}})}},
       {{"TextPreference", "SmartTextReflow", V{"true"}}, {"TextPreference", "LimitToMasterTextFrames", V{"false"}},
        {"TextPreference", "SmartTextReflowSync", V{}}}},
      {"reflow of 16 bytes", {{0x28BE, at(16, {{12, {3}}})}}, {{"TextPreference", "SmartTextReflowSync", V{"true"}}}},
      {"reflow of 13 bytes", {{0x28BE, Bytes(13, 1)}}, {{"TextPreference", "SmartTextReflow", V{}}}},
  });

  // The four distinct numbers show how offsets are reordered. They are stored as left, top, right,
  // bottom, so 1, 2, 3, 4 must come out as Top 2, Left 1, Bottom 4, Right 3. Equal numbers, as in
  // the defaults, would hide a swap.
  const Read r = read({{0x3720, wrap}});
  ASSERT_TRUE(r.prefs);
  // Calling front() on an empty vector is undefined behaviour, so the test has to stop here if the
  // wrap step wrote nothing.
  ASSERT_FALSE(r.prefs->properties.empty());
  const NamedTexts offsets = {{"Top", "2"}, {"Left", "1"}, {"Bottom", "4"}, {"Right", "3"}};
  EXPECT_EQ(r.prefs->properties.front().content, PrefProp(PropAttributes{offsets}));
}

// Two chunks work together: 0x2834 names the colour object in the word at offset 20, and the text
// chunk must be long enough to be accepted. With a text chunk of 173 bytes even a good colour uid
// is ignored.
TEST(PrefsReader, DocumentInterfaceColour) {
  // 174 zero bytes are one more than the 173 that the last case rejects. Only the length matters
  // for the colour, so the content can stay zero.
  const Bytes text = Bytes(174, 0);
  struct ColourCase {
    const char* label;
    std::vector<kit::Chunk> chunks;
    std::optional<DocUiColor> want;
  };
  const std::vector<ColourCase> cases = {
      {"a colour object", {{0x280, text}, {0x2834, at(24, {{20, words({k_ui_color_uid})}})}}, DocUiRgb{{1, 0.5, 0}}},
      {"an object of another class", {{0x280, text}, {0x2834, at(24, {{20, words({k_pref_uid})}})}}, std::nullopt},
      // Without a colour the last save record's flag stands in; with no record there is none.
      {"uid 0", {{0x280, text}, {0x2834, at(24, {})}}, std::nullopt},
      {"a short text chunk", {{0x280, Bytes(173, 0)}, {0x2834, at(24, {{20, words({k_ui_color_uid})}})}}, std::nullopt},
  };
  for (const ColourCase& c : cases) {
    const Read r = read(c.chunks);
    ASSERT_TRUE(r.prefs) << c.label;
    EXPECT_EQ(r.prefs->doc_ui_color, c.want) << c.label;
  }
  // With a save record, a document without its own colour records the record's flag; a colour
  // of its own still wins.
  const struct {
    // Both bytes of the value have to be 1 for a true flag: 0x0101 gives true, while 0x0100 and
    // 0x0001 each give false. A plain test for nonzero would get the last two wrong.
    std::uint16_t value;
    // Uid 0 means that the document names no colour, which lets the record's flag through. The
    // last row pairs the true flag with a real uid to show that the colour takes precedence.
    std::uint32_t color_uid;
    DocUiColor want;
  } flagged[] = {{0x0101, 0, DocUiFlagTrue{}}, {0x0100, 0, DocUiFlagFalse{}}, {0x0001, 0, DocUiFlagFalse{}},
                 {0x0101, k_ui_color_uid, DocUiRgb{{1, 0.5, 0}}}};
  for (const auto& f : flagged) {
    const Read r = read_doc({{0x280, text}, {0x2834, at(24, {{20, words({f.color_uid})}})}},
                            saved_with(f.value));
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    EXPECT_EQ(r.prefs->doc_ui_color, f.want) << f.value << " " << f.color_uid;
  }
}

// Writes name and uid pairs with no count before them. The reader therefore relies on a fixed
// number of slots, and a test has to supply all five or expect a failure.
Bytes tag_slots(std::initializer_list<std::pair<std::u16string_view, std::uint32_t>> slots) {
  Bytes b;
  for (const auto& [name, uid] : slots) b = cat({b, units_text(name), words({uid})});
  return b;
}

// Column direction has its own fallback rule. A column chunk of 14 bytes carries it, and only when
// the column chunk is absent does the orientation byte of the text chunk stand in. That byte is at
// offset 116, so 117 bytes suffice for it, although the text settings themselves need more. A
// 12-byte column chunk has no direction and blocks the fallback.
TEST(PrefsReader, MarginsColumnsPasteboardAndTags) {
  run({
      {"margins", {{0x550, f64s({1, 2, 3, 4.25})}},
       {{"MarginPreference", "Left", V{"1"}}, {"MarginPreference", "Bottom", V{"4.25"}}}},
      {"24-byte margins", {{0x550, f64s({1, 2, 3})}}, {{"MarginPreference", "Left", V{}}, {"MarginPreference", "Top", V{}}}},
      {"12-byte columns", {{0x555, cat({words({3}), f64s({6})})}},
       {{"MarginPreference", "ColumnCount", V{"3"}}, {"MarginPreference", "ColumnGutter", V{"6"}},
        {"MarginPreference", "ColumnDirection", V{}}, {"DocumentPreference", "ColumnDirection", V{}}}},
      {"12-byte columns do not fall back to the story orientation", {{0x555, cat({words({3}), f64s({6})})}, {0x280, at(117, {{116, {1}}})}},
       {{"MarginPreference", "ColumnDirection", V{}}}},
      {"14-byte columns", {{0x555, cat({words({2}), f64s({6}), u16s({1})})}},
       {{"DocumentPreference", "ColumnDirection", V{"Vertical"}}, {"MarginPreference", "ColumnDirection", V{"Vertical"}}}},
      {"11-byte columns", {{0x555, Bytes(11, 0)}}, {{"MarginPreference", "ColumnCount", V{}}}},
      {"the story orientation", {{0x280, at(117, {{116, {1}}})}},
       {{"DocumentPreference", "ColumnDirection", V{"Vertical"}}, {"MarginPreference", "ColumnDirection", V{"Vertical"}}}},
      {"pasteboard of 16 bytes", {{0x5D2, f64s({10, 20})}},
       {{"PasteboardPreference", "PasteboardMargins", V{"10 20"}},
        {"PasteboardPreference", "MinimumSpaceAboveAndBelow", V{"20"}},
        {"PasteboardPreference", "MatchPreviewBackgroundToThemeColor", V{}}}},
      {"pasteboard of 34 bytes", {{0x5D2, at(34, {{32, {1}}})}},
       {{"PasteboardPreference", "PasteboardMargins", V{"0 0"}},
        {"PasteboardPreference", "MatchPreviewBackgroundToThemeColor", V{"true"}}}},
      {"pasteboard of 34 bytes holding 2", {{0x5D2, at(34, {{32, {2}}})}},
       {{"PasteboardPreference", "MatchPreviewBackgroundToThemeColor", V{}}}},
      {"pasteboard of 15 bytes", {{0x5D2, Bytes(15, 0)}}, {{"PasteboardPreference", "PasteboardMargins", V{}}}},
      {"wrap switches of 4 bytes", {{0x3768, Bytes{0, 0, 9, 0}}},
       {{"TextPreference", "AbutTextToTextWrap", V{"false"}}, {"TextPreference", "ZOrderTextWrap", V{"true"}},
        {"TextPreference", "HonourTextIndentsWithTextWrap", V{}}}},
      {"wrap switches of 6 bytes", {{0x3768, Bytes{0, 0, 0, 0, 1, 0}}},
       {{"TextPreference", "HonourTextIndentsWithTextWrap", V{"true"}}}},
      {"wrap switches of 2 bytes", {{0x3768, Bytes{1, 1}}}, {{"TextPreference", "AbutTextToTextWrap", V{}}}},
  });

  // The third slot's name never reaches the result, but its bytes still have to be read, or the
  // fourth name would start in the wrong place. It gets a real colour uid here so that a colour
  // leaking from it would show up below.
  const Read tags = read({{0xBF4F, tag_slots({{u"Story", 0}, {u"Table", k_ui_color_uid}, {u"Dropped", k_ui_color_uid},
                                              {u"Cell", 0}, {u"Image", k_ui_color_uid}})}});
  ASSERT_TRUE(tags.prefs) << tags.prefs.error().text();
  // The preference object also yields every default that its missing chunks call for, so the rows
  // are narrowed to the one element under test.
  Listed xml;
  for (const auto& v : listed(*tags.prefs))
    if (std::get<0>(v) == "XMLPreference") xml.push_back(v);
  EXPECT_EQ(xml, (Listed{{"XMLPreference", "DefaultStoryTagName", "Story"},
                         {"XMLPreference", "DefaultTableTagName", "Table"},
                         {"XMLPreference", "DefaultCellTagName", "Cell"},
                         {"XMLPreference", "DefaultImageTagName", "Image"}}));
  // A slot with uid 0 keeps its name and gets no colour, so Story and Cell are absent. Table and
  // Image keep slot order.
  const std::vector<UiColorValue> colours = {{"XMLPreference", "DefaultTableTagColor", {1, 0.5, 0}},
                                             {"XMLPreference", "DefaultImageTagColor", {1, 0.5, 0}}};
  std::vector<UiColorValue> tag_colours;
  for (const UiColorValue& c : tags.prefs->ui_colors)
    if (c.element == "XMLPreference") tag_colours.push_back(c);
  EXPECT_EQ(tag_colours, colours);
}

// A chunk with an unaccepted fixed length only loses its rows, but one read as a sequence must not
// end early. There the whole read fails as corrupt, even though some slots or uids before the cut
// were complete.
TEST(PrefsReader, ReadFailuresReturnNoPartialPreferences) {
  const Bytes slots = tag_slots({{u"Story", 0}, {u"Table", 0}, {u"x", 0}, {u"Cell", 0}, {u"Image", 0}});
  // Cut inside slot 4's name.
  const std::size_t cut = tag_slots({{u"Story", 0}, {u"Table", 0}, {u"x", 0}}).size() + 6;
  for (const auto& chunks : std::vector<std::vector<kit::Chunk>>{
           {{0xBF4F, Bytes(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(cut))}},
           // A profile list cut before its second uid.
           {{0x7C04, cat({u16s({0}), words({0, 2, 0})})}},
       }) {
    const Read r = read(chunks);
    ASSERT_FALSE(r.prefs);
    EXPECT_EQ(r.prefs.error().kind, Error::Kind::corrupt) << r.prefs.error().text();
  }
}

// The preferences are read as part of the document, so their failure is the document's failure and
// has the same error kind.
TEST(PrefsReader, TheDocumentKeepsThePreferencesAndFailsWithThem) {
  const Bytes cut_profiles = cat({u16s({0}), words({0, 2, 0})});
  for (const bool broken : {false, true}) {
    SCOPED_TRACE(broken);
    // The margins are valid in both rounds. In the broken one they show that a good chunk doesn't
    // save the read when another is cut short.
    std::vector<kit::Chunk> chunks = {{0x550, f64s({1, 2, 3, 4})}};
    if (broken) chunks.push_back({0x7C04, cut_profiles});
    kit::Description d;
    d.objects = {ob(k_pref_uid, k_prefs_class, chunks)};
    auto file = tests::open(d);
    Reader r(*file->db);
    auto doc = r.document(d.major, d.minor);
    if (broken) {
      ASSERT_FALSE(doc);
      EXPECT_EQ(doc.error().kind, Error::Kind::corrupt);
      continue;
    }
    ASSERT_TRUE(doc) << doc.error().text();
    // A fresh reader on the same database gives the preferences on their own. The document must
    // hold exactly that result and not a changed or partial copy.
    Reader again(*file->db);
    auto alone = again.prefs(d.major, d.minor);
    ASSERT_TRUE(alone);
    EXPECT_EQ(doc->prefs, *alone);
    EXPECT_EQ(values(doc->prefs, "MarginPreference", "Left"), V{"1"});
  }
}

// The fallback is for an absent chunk alone. An empty chunk is present, so it gives no value even
// with a fallback of true. The value 0x100 checks that both bytes count: its low byte is 0, and
// reading only that would give false.
TEST(PrefsHelpers, BoolChunkByLengthAndValue) {
  struct BoolCase {
    std::optional<Bytes> chunk;
    bool fallback;
    Flag want;
  };
  const std::vector<BoolCase> cases = {
      {std::nullopt, true, "true"}, {std::nullopt, false, "false"}, {u16s({0}), true, "false"},
      {u16s({1}), false, "true"},   {u16s({2}), true, std::nullopt}, {u16s({0x100}), true, std::nullopt},
      {Bytes{1}, true, std::nullopt}, {words({1}), true, std::nullopt}, {Bytes{}, true, std::nullopt},
  };
  for (const BoolCase& c : cases) {
    std::vector<kit::Chunk> chunks;
    if (c.chunk) chunks.push_back({0x593, *c.chunk});
    auto file = tests::doc({ob(k_pref_uid, k_prefs_class, chunks)});
    Reader r(*file->db);
    Build b(r, k_pref_uid);
    auto got = b.bool_chunk(0x593, c.fallback);
    ASSERT_TRUE(got);
    // 99 stands for the absent chunk in a failure message. No case has that length, so it can't be
    // mistaken for a real one.
    EXPECT_EQ(*got, c.want) << (c.chunk ? c.chunk->size() : 99);
  }
}

// Two kinds of byte switch are kept apart. flag_at takes any nonzero byte as true, so 0x80 is
// true, while byte_bool_at and first_byte_bool accept only 0 and 1 and give nothing for 2 or 0x80.
// Using one for the other would change which files get a row.
TEST(PrefsHelpers, FieldReadersStayInsideTheData) {
  const Bytes d = {0, 1, 2, 0x80};
  EXPECT_EQ(flag_at(d, 0), Flag("false"));
  EXPECT_EQ(flag_at(d, 3), Flag("true"));
  EXPECT_EQ(flag_at(d, 4), Flag{});
  EXPECT_EQ(byte_bool_at(d, 0), Flag("false"));
  EXPECT_EQ(byte_bool_at(d, 1), Flag("true"));
  EXPECT_EQ(byte_bool_at(d, 2), Flag{});
  EXPECT_EQ(byte_bool_at(d, 3), Flag{});
  EXPECT_EQ(byte_bool_at(d, 9), Flag{});
  EXPECT_EQ(first_byte_bool(Bytes{1}), Flag("true"));
  EXPECT_EQ(first_byte_bool(Bytes{0x80}), Flag{});
  EXPECT_EQ(first_byte_bool(Bytes{}), Flag{});

  const Bytes floats = f64s({1.5, -2});
  // Offset 8 is the last at which a double fits into 16 bytes. Offset 9 leaves seven bytes and 16
  // leaves none. Offset 100 lies beyond the end, where subtracting it from the size in unsigned
  // arithmetic would wrap to a huge remainder.
  EXPECT_EQ(ok(f64_at(floats, 8, k_le)), -2);
  EXPECT_FALSE(f64_at(floats, 9, k_le));
  EXPECT_FALSE(f64_at(floats, 16, k_le));
  EXPECT_FALSE(f64_at(floats, 100, k_le));
  EXPECT_EQ(ok(i32_at(words({0, 0xFFFFFFFE}), 4, k_le)), -2);
  EXPECT_FALSE(i32_at(words({0}), 1, k_le));

  // Each word is one more than its index, so the value read tells its offset: 3 comes from offset
  // 8, 4 from 12 and 6 from 20. Every reader is tried at its shortest sufficient length, offset
  // plus width, and then with one byte less.
  const Bytes w = words({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(u32_at_8(Bytes(w.begin(), w.begin() + 12), k_le), 3u);
  EXPECT_EQ(u32_at_8(Bytes(w.begin(), w.begin() + 11), k_le), std::nullopt);
  EXPECT_EQ(u32_at_12(Bytes(w.begin(), w.begin() + 16), k_le), 4u);
  EXPECT_EQ(u32_at_12(Bytes(w.begin(), w.begin() + 15), k_le), std::nullopt);
  EXPECT_EQ(u32_at_20(w, k_le), 6u);
  EXPECT_EQ(u32_at_20(Bytes(w.begin(), w.begin() + 23), k_le), std::nullopt);
  EXPECT_EQ(u32_triple_at_8(Bytes(w.begin(), w.begin() + 20), k_le), (std::array<std::uint32_t, 3>{3, 4, 5}));
  EXPECT_EQ(u32_triple_at_8(Bytes(w.begin(), w.begin() + 19), k_le), std::nullopt);
  EXPECT_EQ(byte_at_116(at(117, {{116, {7}}})), 7);
  EXPECT_EQ(byte_at_116(Bytes(116, 7)), std::nullopt);
  EXPECT_TRUE(u16_is_one(u16s({1}), k_le));
  EXPECT_FALSE(u16_is_one(u16s({2}), k_le));
  EXPECT_FALSE(u16_is_one(Bytes{1}, k_le));

  // The double at 28 and the word at 36 end at byte 40, so 40 bytes are needed and 39 give
  // nothing.
  const Bytes rule = at(40, {{28, f64s({0.5})}, {36, words({9})}});
  EXPECT_EQ(f64_u32_at_28(rule, k_le), (std::pair<double, std::uint32_t>{0.5, 9}));
  EXPECT_EQ(f64_u32_at_28(Bytes(rule.begin(), rule.end() - 1), k_le), std::nullopt);
  // The flag is the u16 at offset 2, ahead of the doubles at 4 and 12, but comes between them in
  // the result. A flag of 2 is false and doesn't spoil the rest, whereas a length of 19 gives no
  // result at all.
  const Bytes notes = at(20, {{2, u16s({1})}, {4, f64s({3, 4})}});
  EXPECT_EQ(f64_flag_f64_at_4(notes, k_le), (std::tuple<double, bool, double>{3, true, 4}));
  EXPECT_EQ(f64_flag_f64_at_4(at(20, {{2, u16s({2})}}), k_le), (std::tuple<double, bool, double>{0, false, 0}));
  EXPECT_EQ(f64_flag_f64_at_4(Bytes(19, 0), k_le), std::nullopt);
}

TEST(PrefsHelpers, CountedReaders) {
  std::vector<std::array<std::uint32_t, 3>> triples;
  // The eight 0xAA bytes must be skipped unread; taken as a count they would be far too large.
  // After the count 2 come six words, and the cursor has to stop exactly at the end.
  const Bytes two = cat({Bytes(8, 0xAA), words({2, 1, 2, 3, 4, 5, 6})});
  object::Cursor c(two, k_le);
  ASSERT_TRUE(u32_triples(c, triples));
  EXPECT_EQ(triples, (std::vector<std::array<std::uint32_t, 3>>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(c.remaining(), 0u);
  // A count past the data keeps what was read and fails at the first short triple.
  triples.clear();
  // Four words hold one whole triple and a third of the next, so the second one fails. Triples
  // must be added as they are read: room reserved from this count, at 12 bytes each, would take
  // about 51 GB.
  const Bytes short_list = cat({Bytes(8, 0), words({0xFFFFFFFF, 1, 2, 3, 4})});
  object::Cursor s(short_list, k_le);
  EXPECT_FALSE(u32_triples(s, triples));
  EXPECT_EQ(triples.size(), 1u);

  // The name between the fixed fields has a variable length, so the doubles can't be found by
  // offset. The cursor has to pass the word, the byte, the string and another word in turn.
  // Dropping the last byte leaves the fourth double incomplete, which fails the call.
  const Bytes floats = cat({words({7}), Bytes{1}, kit::string(u"Grid", Order::little, 2), words({0}), f64s({1, 2, 3, 4})});
  object::Cursor f(floats, k_le);
  EXPECT_EQ(ok(four_floats_after_name(f)), (std::array<double, 4>{1, 2, 3, 4}));
  const Bytes short_floats(floats.begin(), floats.end() - 1);
  object::Cursor cut(short_floats, k_le);
  EXPECT_FALSE(four_floats_after_name(cut));
}

// Only a flag known to be true selects the wider gutter; an absent flag counts as false. The
// column count stays at 1 in all three cases, so the flag affects the gutter alone.
TEST(PrefsReader, TheLastRecordFlagChoosesTheDefaultGutter) {
  auto file = tests::doc({ob(k_pref_uid, k_prefs_class, {})});
  Reader r(*file->db);
  // No save record today: the flag is absent.
  EXPECT_EQ(last_record_flag(r), std::nullopt);
  const std::pair<std::optional<bool>, const char*> cases[] = {
      {true, "14.173228346456694"}, {false, "12"}, {std::nullopt, "12"}};
  for (const auto& [flag, gutter] : cases) {
    // A new Build for each case keeps the output apart. With a shared one, the rows of earlier
    // cases would still be in it and the check for a single value would fail.
    Build b(r, k_pref_uid, 8);
    // The file has no save record to take the flag from, so it is set by hand before margins_xml
    // reads it.
    b.last_flag = flag;
    ASSERT_TRUE(margins_xml(b));
    EXPECT_EQ(values(b.out, "MarginPreference", "ColumnGutter"), V{gutter});
    EXPECT_EQ(values(b.out, "MarginPreference", "ColumnCount"), V{"1"});
  }
}

TEST(PrefsHelpers, InterfaceColoursOnlyForTheFlagOne) {
  // 71 is an interface colour whose record stops inside its channels: reading it fails.
  auto file = tests::doc({ob(k_pref_uid, k_prefs_class, {}), ui_color_object(k_ui_color_uid, 0, 1, 0),
                          ob(71, 0x1F11, {{0x1F01, cat({words({5}), u16s({3}), f64s({1})})}})});
  Reader r(*file->db);
  // Makes sure first that reading colour 71 really gives an error. Otherwise the push below could
  // leave the list empty for some other reason, and the test would prove nothing about failed
  // colours.
  auto broken = r.ui_color(71);
  ASSERT_FALSE(broken) << "the fixture's colour fails";
  Build b(r, k_pref_uid);
  // Flags 0 and 2 come with a colour that can be read, so only the flag stops them. The next two
  // have the flag 1 but a damaged colour and an object of another class. None of the four may add
  // an entry.
  b.push_ui_color(0, k_ui_color_uid, "GuidePreference", "RulerGuidesColor");
  b.push_ui_color(2, k_ui_color_uid, "GuidePreference", "RulerGuidesColor");
  b.push_ui_color(1, 71, "GuidePreference", "RulerGuidesColor");
  b.push_ui_color(1, k_pref_uid, "GuidePreference", "RulerGuidesColor");
  EXPECT_TRUE(b.out.ui_colors.empty());
  // The same element and name with the flag 1 and a good uid do add an entry, which shows that the
  // earlier calls were stopped by their flag or object.
  b.push_ui_color(1, k_ui_color_uid, "GuidePreference", "RulerGuidesColor");
  EXPECT_EQ(b.out.ui_colors, (std::vector<UiColorValue>{{"GuidePreference", "RulerGuidesColor", {0, 1, 0}}}));
}

// The record name decides how much is read. A story grid is a layout grid followed by a word and a
// double, and the double becomes the number.
TEST(PrefsHelpers, GridRecords) {
  const Bytes grid = cat({words({9}), Bytes{1}, kit::string(u"Regular", Order::little, 2), f64s({12, 0, 0, 100, 100}),
                          words({1, 2, 3, 4})});
  const Bytes story = cat({grid, words({77}), f64s({2.5})});
  // Both reads start on the same bytes, so the name alone makes the difference. The layout read
  // must stop at the end of the grid and leave the last 12 bytes for whoever reads next.
  object::Cursor plain(story, k_le);
  auto g = grid_record(plain, "LayoutGridDataInformation");
  ASSERT_TRUE(g) << g.error().text();
  EXPECT_EQ(g->grid.font_family, 9u);
  EXPECT_EQ(g->grid.alignment, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(g->number, std::nullopt);
  EXPECT_EQ(plain.pos(), grid.size());
  object::Cursor with_number(story, k_le);
  auto s = grid_record(with_number, "StoryGridDataInformation");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->number, 2.5);
  EXPECT_EQ(s->grid, g->grid);
  // The grid is complete but the story's closing word and double are missing. That has to fail,
  // not return a grid without its number.
  object::Cursor short_story(grid, k_le);
  EXPECT_FALSE(grid_record(short_story, "StoryGridDataInformation"));
}

// Tests the rule on the record itself, with no file around it. The version is the same throughout,
// so only the value can change the answer.
TEST(PrefsHelpers, LastRecordFlag) {
  EXPECT_TRUE(record_flag({.version = "16.0", .value = 0x0101}));
  EXPECT_FALSE(record_flag({.version = "16.0", .value = 0x0100}));
  EXPECT_FALSE(record_flag({.version = "16.0", .value = 0x0001}));
}

// A hyphen, dot or digit is fine inside a name but not at its start, and the empty string is no
// name. The letter é is refused although XML itself would allow it, so the accepted set is
// narrower than the standard's.
TEST(PrefsHelpers, NamesAreXmlNames) {
  for (const char* ok : {"ViewPreference", "a", "_x", "A-b.c1"}) EXPECT_TRUE(xml_name(ok)) << ok;
  for (const char* bad : {"", "1a", "-a", ".a", "a b", "a<", "é"}) EXPECT_FALSE(xml_name(bad)) << bad;
}

}  // namespace
}  // namespace vt::indd::model::prefs
