// The preference steps after the XML preference: the whole sequence they append, each step's
// values at its accepted lengths, version gates and defaults, and what a failing record costs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "indd/prefs/later_steps.h"
#include "indd/resources/note_index_options.h"
#include "indd/tests/kit/styles.h"
#include "indd/tests/prefs_kit.h"

namespace vt::indd::model::prefs {
namespace {

using namespace prefs_kit;

// 80 owns the page item defaults and their references, 81 the attribute base.
constexpr std::uint32_t k_defaults_owner = 80;
constexpr std::uint32_t k_base_owner = 81;
// What a stored colour uid is expected to resolve to. It equals none of the default triples in
// NoChunkGivesOnlyTheDefaultsInOrder, which lets GuideAndGridValuesByLength tell a stored colour
// from a default one.
constexpr Triple k_rgb{1, 0.5, 0};

// Starts from n zero bytes and overwrites two at each offset, so a field that a test does not name
// reads as 0. The copy has no bounds check: offset + 2 must not pass n. With n = 26 and offset 24
// the value fills the last two bytes.
Bytes u16_at(std::size_t n, std::initializer_list<std::pair<std::size_t, std::uint16_t>> values) {
  Bytes b(n, 0);
  for (const auto& [offset, v] : values) {
    const Bytes w = u16s({v});
    std::copy(w.begin(), w.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
  }
  return b;
}

// The uid takes four bytes, so n must be at least offset + 4. The callers pass exactly that, as in
// 22 and 18, which makes each chunk the shortest one that still holds its colour.
Bytes colour_uid_at(std::size_t n, std::size_t offset) { return at(n, {{offset, words({k_ui_color_uid})}}); }

// A complete setting with one group and one section, whose decoded form is k_header_group plus
// five plain values. `tail` goes after the last field, so a test can add bytes that no field
// accounts for.
Bytes index_header_chunk(const Bytes& tail = {}) {
  const Order o = Order::little;
  // The first text and the numbers 5, 1, 2 and 3 become the five IndexHeaderSetting values. A text
  // flagged 1 comes out behind "$ID/" and one flagged 0 as it is, so the two "Letters" give
  // "$ID/Letters" and "Letters".
  return cat({kit::flagged(u"Latin", 0, o), u16s({5}), words({1, 2, 3}), u16s({0}), words({1}),
              kit::flagged(u"Letters", 1, o), kit::flagged(u"Letters", 0, o), kit::counted_units(u"Abc", o), u16s({1}),
              words({1}), kit::counted_units(u"A", o), kit::counted_units(u"a", o), kit::flagged(u"A", 1, o), u16s({9}),
              tail});
}

// The attributes stand in the order in which the chunk stores them, and the number 1 after "Abc"
// becomes Visibility "true". The last number, 9, is the section's Language.
const PrefNode k_header_group{
    "IndexHeaderGroupType",
    {{"InternalName", "$ID/Letters"}, {"UIString", "Letters"}, {"DocumentString", "Abc"}, {"Visibility", "true"}},
    {{"SectionHeaderArray",
      {},
      {{"SectionHeaderType",
        {{"SortingHeaderString", "A"}, {"DocumentHeaderString", "a"}, {"UIHeaderString", "$ID/A"}, {"Language", "9"}},
        {}}}}}};

// The colour uid comes last, behind two texts of variable length, so it is found only after both
// texts have been read. Callers vary it to name a colour, an object of another kind or a broken
// colour.
Bytes watermark_chunk(std::uint32_t colour) {
  return cat({Bytes(10, 0), units_text(u"Serif"), units_text(u"Bold"), words({0, colour})});
}

/// What the export step files at version 22 without its chunks.
Listed export_defaults() {
  // The rows are compared as one ordered list, so the order of these blocks is part of what is
  // tested, not just their content.
  Listed out = spliced({epub_default_rows("Epub3", "SizeRelativeToTextFlow"),
                        {{"EPubExportPreference", "FootnotePlacement", "FootnoteAfterStory"},
                         {"EPubExportPreference", "UseOriginalImageOnExport", "false"},
                         {"EPubExportPreference", "EpubTitle", ""},
                         {"EPubExportPreference", "EpubCreator", ""},
                         {"EPubExportPreference", "EpubDate", ""},
                         {"EPubExportPreference", "EpubDescription", ""},
                         {"EPubExportPreference", "EpubRights", ""},
                         {"EPubExportPreference", "EpubSubject", ""},
                         {"EPubExportPreference", "UseExistingImageOnExport", "false"}},
                        k_html_default_rows});
  // Each name is filed for both elements before the next name follows, which gives 18 alternating
  // rows from 9 names. Two loops, one for each element, would give the same rows in the wrong
  // order.
  for (const char* name : {"EpubAccessibilityFeature", "EpubAccessibilityHazard", "EpubAccessibilityMode",
                           "EpubAccessibilityModeSufficient", "EpubAccessibilitySummary", "EpubAccessibilityConformsTo",
                           "EpubAccessibilityCertifiedBy", "EpubAccessibilityCredentials", "EpubAccessibilityReportLink"}) {
    out.emplace_back("EPubExportPreference", name, "");
    out.emplace_back("EPubFixedLayoutExportPreference", name, "");
  }
  // The Id is compared as a fixed text, so a step that made a new one for each document would fail
  // here.
  const Listed rest = {
      {"EPubExportPreference", "EpubCreatePageNavigation", "true"},
      {"EPubFixedLayoutExportPreference", "EpubCover", "FirstPage"},
      {"EPubFixedLayoutExportPreference", "CoverImageFile", ""},
      {"EPubFixedLayoutExportPreference", "TocStyleName", "$ID/"},
      {"EPubFixedLayoutExportPreference", "EpubPublisher", ""},
      {"EPubFixedLayoutExportPreference", "Id", "urn:uuid:29d919dd-24f5-4384-be78-b447c9dc299b"},
      {"EPubFixedLayoutExportPreference", "EpubNavigationStyles", "NoNavigation"},
      {"EPubFixedLayoutExportPreference", "EpubTitle", ""},
      {"EPubFixedLayoutExportPreference", "EpubCreator", ""},
      {"EPubFixedLayoutExportPreference", "EpubDate", ""},
      {"EPubFixedLayoutExportPreference", "EpubDescription", ""},
      {"EPubFixedLayoutExportPreference", "EpubRights", ""},
      {"EPubFixedLayoutExportPreference", "EpubSubject", ""},
  };
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// These rows are expected both with every_chunk and without any chunk. CoverPage defaults to
// "$ID/", while the other three default to an empty text.
const Listed k_publish_defaults = {
    {"PublishExportPreference", "PublishFileName", ""},
    {"PublishExportPreference", "PublishDescription", ""},
    {"PublishExportPreference", "PublishPageRange", ""},
    {"PublishExportPreference", "CoverPage", "$ID/"},
};


/// A preference object holding a chunk for every later step, and the page-item default objects.
std::vector<kit::Chunk> every_chunk() {
  // Values sit at the offsets the steps read, with zeros between. In the 35 bytes of 0x55F, three
  // doubles start at 2, the colour uid is at 30 and the option byte at 34. The 36 bytes of 0x545
  // hold a double at 8, a word at 16, a double at 20, and at 28 a word followed by the uid.
  // Numbers within a chunk mostly differ, so a swapped pair shows.
  return {
      {0x28D4, at(12, {{8, words({11})}})},
      {0x28D5, at(12, {{8, words({12})}})},
      {0x1B959, at(20, {{8, words({21, 22, 23})}})},
      {0x568, {0}},
      {0x55A, {1, 0, 1}},
      {0x53F, at(22, {{0, {1}}, {18, words({k_ui_color_uid})}})},
      {0x55F, at(35, {{2, f64s({12, 36, 0.75})}, {30, words({k_ui_color_uid})}, {34, {1}}})},
      {0x545, at(36, {{8, f64s({18})}, {16, words({4})}, {20, f64s({24})}, {28, words({6, k_ui_color_uid})}})},
      {0x550, colour_uid_at(40, 36)},
      {0x555, colour_uid_at(22, 18)},
      {0x5D2, at(32, {{20, words({k_ui_color_uid, k_ui_color_uid, k_ui_color_uid})}})},
      {0x54A, f64s({12.5, -3})},
      {0x7006, at(20, {{0, {1}}, {12, f64s({4})}})},
      {0xCA0B, u16s({1})},
      {0x1300E, index_header_chunk()},
      {0x1A4C4, words({0x1A479, 1, 7})},
      {0x2806, {0}},
      {0x7020, u16_at(26, {{0, 1}, {4, 0}, {24, 1}})},
      {0x16344, watermark_chunk(k_ui_color_uid)},
      {0x23F, u16s({0})},
      {0x22646, at(40, {{28, f64s({0.5})}, {36, words({k_ui_color_uid})}})},
      {0x22608, at(20, {{2, u16s({1})}, {4, f64s({6, 3})}})},
      {0x808, u16s({2})},
  };
}

// The uids, 80 and 81, are separate from the preference object: these steps find their objects by
// class and not through a chunk of the preference.
std::vector<kit::DocObject> item_default_objects() {
  // Two tables stand around an attribute list. In each table eight bytes precede a count of 1 and
  // one entry of three words, giving {1, 2, 3} and {4, 5, 6}; the single 0 between them is a list
  // without records.
  const Bytes defaults = cat({Bytes(8, 0), words({1, 1, 2, 3}), words({0}), Bytes(8, 0), words({1, 4, 5, 6})});
  // Three uids at 18, 24 and 30 in exactly 34 bytes. The middle one, 999, names no object, so the
  // test can see that a dangling reference is dropped without costing the one after it.
  const Bytes refs = at(34, {{18, words({k_ui_color_uid})}, {24, words({999})}, {30, words({k_pref_uid})}});
  return {ob(k_defaults_owner, 0x6E07, {{0x6E07, defaults}, {0x6E06, refs}}), ob(k_base_owner, 0x6E02, {{0x6E03, words({0})}})};
}

/// The later steps alone over a read document, with the save record's flag the reader found.
struct Later {
  // The order of the members matters: they are destroyed in reverse, so the build goes before the
  // reader it was made from, and the reader before the file whose database it was given.
  Read read;
  std::unique_ptr<Reader> reader;
  std::unique_ptr<Build> build;
  Result<void> result;
};

// read_doc already runs the whole reader once; its result is kept for the file. The steps then run
// again on a fresh Reader and Build, so `out` and the warnings hold nothing from the steps that
// come before.
Later later(std::vector<kit::Chunk> chunks, Doc d) {
  // Taken before `d` is moved into read_doc, so that nothing is read from a moved-from document.
  const std::uint32_t major = d.major, minor = d.minor;
  Later l{read_doc(std::move(chunks), std::move(d)), nullptr, nullptr, {}};
  l.reader = std::make_unique<Reader>(*l.read.file->db);
  l.build = std::make_unique<Build>(*l.reader, k_pref_uid, major, minor);
  // Must be set before the steps run, since some defaults depend on it: the grid division is 56.69
  // for a save record of 0x0101 but 72 for 0x0100.
  l.build->last_flag = last_record_flag(*l.reader);
  // Both functions append to the same build, so this order is the order of the lists compared
  // below. A failure in the first skips the second and is what the caller sees.
  l.result = later_steps(*l.build);
  if (l.result) l.result = option_steps(*l.build);
  return l;
}

TEST(PrefsLaterSteps, EveryChunkInTheWritersOrder) {
  // Version 22 is past the gates that VersionGates checks, 14 for the layout adjustment and 21.1
  // for the text threads, so no step is skipped for its version.
  Doc d = saved_with(0x0101, 22);
  d.extra = item_default_objects();
  const Later l = later(every_chunk(), std::move(d));
  ASSERT_TRUE(l.result) << l.result.error().text();
  const Prefs& p = l.build->out;
  // The order is not that of the chunks. The baseline option from byte 34 of 0x55F is filed early,
  // while the three numbers of the same chunk come after the publish rows. The stored threshold
  // 0.75 is filed as the percentage "75".
  EXPECT_EQ(listed(p), spliced({k_booklet_grid_defaults, Listed{
                           {"GuidePreference", "GuidesShown", "false"},
                           {"GuidePreference", "GuidesSnapto", "true"},
                           {"GridPreference", "DocumentGridSnapto", "true"},
                           {"GuidePreference", "GuidesInBack", "true"},
                           {"GridPreference", "BaselineGridRelativeOption", "TopOfMarginOfBaselineGridRelativeOption"},
                           {"Document", "ZeroPoint", "12.5 -3"},
                           {"LayoutAdjustmentPreference", "EnableLayoutAdjustment", "true"},
                           {"LayoutAdjustmentPreference", "SnapZone", "4"},
                           {"ViewPreference", "ShowTextThreads", "true"},
                           {"IndexHeaderSetting", "HeaderSetName", "Latin"},
                           {"IndexHeaderSetting", "HeaderSetLanguage", "5"},
                           {"IndexHeaderSetting", "IndexHeaderSetHandler", "1"},
                           {"IndexHeaderSetting", "IndexHeaderSetGroupValue", "2"},
                           {"IndexHeaderSetting", "IndexHeaderSetGroupOptionValue", "3"},
                           {"ChapterNumberPreference", "ChapterNumberSource", "UserDefined"},
                           {"ChapterNumberPreference", "ChapterNumber", "7"},
                           {"DictionaryPreference", "Composition", "UseDocument"}},
                           export_defaults(), Listed{
                           {"AdjustLayoutPreference", "EnableAdjustLayout", "true"},
                           {"AdjustLayoutPreference", "AllowFontSizeAndLeadingAdjustment", "false"},
                           {"AdjustLayoutPreference", "EnableAutoAdjustMargins", "true"}},
                           k_publish_defaults, Listed{
                           {"GridPreference", "BaselineDivision", "12"},
                           {"GridPreference", "BaselineStart", "36"},
                           {"GridPreference", "BaselineViewThreshold", "75"},
                           {"GridPreference", "HorizontalGridlineDivision", "18"},
                           {"GridPreference", "HorizontalGridSubdivision", "4"},
                           {"GridPreference", "VerticalGridlineDivision", "24"},
                           {"GridPreference", "VerticalGridSubdivision", "6"},
                           {"WatermarkPreference", "WatermarkFontFamily", "Serif"},
                           {"WatermarkPreference", "WatermarkFontStyle", "Bold"},
                       }}));
  // The uids all name the same colour object, so only the element, the name and the position tell
  // these entries apart.
  EXPECT_EQ(p.ui_colors, (std::vector<UiColorValue>{
                             {"GuidePreference", "RulerGuidesColor", k_rgb},
                             {"GridPreference", "BaselineColor", k_rgb},
                             {"GridPreference", "GridColor", k_rgb},
                             {"DocumentPreference", "MarginGuideColor", k_rgb},
                             {"DocumentPreference", "ColumnGuideColor", k_rgb},
                             {"PasteboardPreference", "BleedGuideColor", k_rgb},
                             {"PasteboardPreference", "SlugGuideColor", k_rgb},
                             {"PasteboardPreference", "PreviewBackgroundColor", k_rgb},
                             {"WatermarkPreference", "WatermarkFontColor", k_rgb},
                         }));
  EXPECT_EQ(p.properties, (std::vector<Property>{
                              {"IndexHeaderSetting", "ListOfIndexHeaderGroup", PropNodes{{k_header_group}}},
                              {"ChapterNumberPreference", "ChapterNumberFormat", PropText{"i, ii, iii, iv...", "string"}},
                          }));
  // The entries of both tables land in one list, the first table's before the second's.
  EXPECT_EQ(p.page_item_default_entries, (std::vector<std::array<std::uint32_t, 3>>{{1, 2, 3}, {4, 5, 6}}));
  ASSERT_TRUE(p.page_item_defaults);
  // A list without records is present but empty, which differs from a list that could not be read
  // and is absent.
  EXPECT_TRUE(p.page_item_defaults->records.empty());
  EXPECT_TRUE(p.page_item_attribute_base);
  // The second uid names no object: only the first and third become references.
  EXPECT_EQ(p.page_item_default_refs, (std::vector<std::array<std::uint32_t, 2>>{{0x1F11, k_ui_color_uid}, {k_prefs_class, k_pref_uid}}));
  EXPECT_EQ(p.default_text_styles, (std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>{11, 12}));
  EXPECT_EQ(p.default_object_styles, (std::array<std::uint32_t, 3>{21, 22, 23}));
  EXPECT_TRUE(p.text_defaults);
  EXPECT_EQ(p.column_rule, (std::pair<double, std::uint32_t>{0.5, k_ui_color_uid}));
  EXPECT_EQ(p.text_frame_footnotes, (std::tuple<double, bool, double>{6, true, 3}));
  EXPECT_EQ(p.ruler_origin, 2);
  // This also covers the uid 999 above: a reference to no object is dropped silently.
  EXPECT_TRUE(l.reader->warnings().empty());
}

TEST(PrefsLaterSteps, NoChunkGivesOnlyTheDefaultsInOrder) {
  // The save record picks the defaults. 0x0101 gives a grid division of 20 mm, 20 / 25.4 * 72 =
  // 56.69 points, with 10 subdivisions; 0x0100 gives 72 and 8. Without a record the grid takes 72
  // and 8 too, but no column guide colour is filed.
  const struct {
    std::optional<std::uint16_t> record;
    const char* division;
    const char* subdivisions;
    std::optional<Triple> column_guide;
  } cases[] = {{0x0101, "56.69291338582678", "10", Triple{0.6, 0.6, 1.0}},
               {0x0100, "72", "8", Triple{0.6, 0.2, 1.0}},
               {std::nullopt, "72", "8", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record ? *c.record : -1);
    // The document without a save record still gets version 22, so the three cases differ in the
    // record and not in a version gate.
    const Later l = later({}, c.record ? saved_with(*c.record, 22) : [] {
      Doc d;
      d.major = 22;
      return d;
    }());
    ASSERT_TRUE(l.result) << l.result.error().text();
    const Prefs& p = l.build->out;
    // Settings that every_chunk files but this list lacks have no default: GuidesInBack, the
    // baseline rows, SnapZone, the index header, the layout adjustment switches and the watermark
    // texts.
    EXPECT_EQ(listed(p), spliced({k_booklet_grid_defaults, Listed{
                             {"GuidePreference", "GuidesShown", "true"},
                             {"GuidePreference", "GuidesSnapto", "true"},
                             {"GridPreference", "DocumentGridSnapto", "false"},
                             {"Document", "ZeroPoint", "0 0"},
                             {"LayoutAdjustmentPreference", "EnableLayoutAdjustment", "false"},
                             {"ViewPreference", "ShowTextThreads", "false"},
                             {"ChapterNumberPreference", "ChapterNumberSource", "ContinueFromPreviousDocument"},
                             {"ChapterNumberPreference", "ChapterNumber", "1"},
                             {"DictionaryPreference", "Composition", "Both"}},
                             export_defaults(), k_publish_defaults, Listed{
                             {"GridPreference", "HorizontalGridlineDivision", c.division},
                             {"GridPreference", "HorizontalGridSubdivision", c.subdivisions},
                             {"GridPreference", "VerticalGridlineDivision", c.division},
                             {"GridPreference", "VerticalGridSubdivision", c.subdivisions},
                         }}));
    std::vector<UiColorValue> colours = {{"GridPreference", "GridColor", {0.73, 0.73, 0.73}},
                                         {"DocumentPreference", "MarginGuideColor", {1.0, 0.31, 1.0}}};
    // Its place between the margin and bleed colours matters, because the whole vector is compared
    // in order.
    if (c.column_guide) colours.push_back({"DocumentPreference", "ColumnGuideColor", *c.column_guide});
    colours.push_back({"PasteboardPreference", "BleedGuideColor", {0.97, 0.35, 0.42}});
    colours.push_back({"PasteboardPreference", "SlugGuideColor", {0.48, 0.73, 0.85}});
    colours.push_back({"PasteboardPreference", "PreviewBackgroundColor", {0.73, 0.73, 0.73}});
    EXPECT_EQ(p.ui_colors, colours);
    // The default contour appears when the chunk is absent. A chunk that is present but too short
    // gives no contour at all, as ScalarSettingsByLength shows.
    EXPECT_EQ(p.contour, (item::Contour{.kind = 5, .inside_edges = false}));
    EXPECT_TRUE(l.reader->warnings().empty());
  }
}

TEST(PrefsLaterSteps, GuideAndGridValuesByLength) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // V{} means that no value is filed, not even the default. Lengths follow from the last byte a
  // group needs: three doubles from 2 end at 26, so 26 bytes give the baseline numbers and 25 give
  // none; the option at 34 needs 35. The grid's four numbers end at 32 and stand or fall together,
  // so a NaN horizontal division also drops the vertical one. Bytes other than 0 and 1 are no
  // switch value.
  run({
      {"a one-byte snap chunk", {{0x55A, {0}}}, {{"GuidePreference", "GuidesSnapto", V{"false"}}, {"GridPreference", "DocumentGridSnapto", V{}}}},
      {"switch bytes other than 0 and 1", {{0x568, {2}}, {0x55A, {3, 0, 7}}, {0x53F, {9}}},
       {{"GuidePreference", "GuidesShown", V{}}, {"GuidePreference", "GuidesSnapto", V{}}, {"GuidePreference", "GuidesInBack", V{}}}},
      {"a 35-byte baseline chunk whose option is 0", {{0x55F, at(35, {})}},
       {{"GridPreference", "BaselineGridRelativeOption", V{"TopOfPageOfBaselineGridRelativeOption"}}}},
      {"a 35-byte baseline chunk whose option is 2", {{0x55F, at(35, {{34, {2}}})}}, {{"GridPreference", "BaselineGridRelativeOption", V{}}}},
      {"a 34-byte baseline chunk", {{0x55F, at(34, {})}}, {{"GridPreference", "BaselineGridRelativeOption", V{}}}},
      {"a 26-byte baseline chunk", {{0x55F, at(26, {{2, f64s({6, 0, 0.75})}})}},
       {{"GridPreference", "BaselineDivision", V{"6"}}, {"GridPreference", "BaselineViewThreshold", V{"75"}}}},
      {"a 25-byte baseline chunk", {{0x55F, at(25, {})}}, {{"GridPreference", "BaselineDivision", V{}}}},
      {"a 32-byte grid chunk", {{0x545, at(32, {{8, f64s({10})}, {16, words({2})}})}},
       {{"GridPreference", "HorizontalGridlineDivision", V{"10"}}, {"GridPreference", "HorizontalGridSubdivision", V{"2"}}}},
      {"a 31-byte grid chunk", {{0x545, at(31, {})}}, {{"GridPreference", "HorizontalGridlineDivision", V{}}, {"GridPreference", "VerticalGridSubdivision", V{}}}},
      {"a grid chunk whose horizontal division is NaN", {{0x545, at(40, {{8, f64s({nan})}})}},
       {{"GridPreference", "HorizontalGridlineDivision", V{}}, {"GridPreference", "VerticalGridlineDivision", V{}}}},
  });

  // Each colour needs all four bytes of its uid; a short chunk adds no colour, and a present
  // chunk no default.
  const struct {
    const char* label;
    std::vector<kit::Chunk> chunks;
    std::vector<std::string_view> colours;
  } colour_cases[] = {
      {"long enough", {{0x53F, colour_uid_at(22, 18)}, {0x55F, colour_uid_at(34, 30)}, {0x545, colour_uid_at(36, 32)}},
       {"RulerGuidesColor", "BaselineColor", "GridColor"}},
      {"a byte short", {{0x53F, colour_uid_at(22, 18)}, {0x55F, Bytes(33, 0)}, {0x545, Bytes(35, 0)}}, {"RulerGuidesColor"}},
      {"margins, columns and pasteboard", {{0x550, colour_uid_at(40, 36)}, {0x555, Bytes(21, 0)}, {0x5D2, colour_uid_at(28, 24)}},
       {"MarginGuideColor", "SlugGuideColor"}},
      {"a grid chunk whose division is NaN", {{0x545, at(40, {{8, f64s({nan})}, {32, words({k_ui_color_uid})}})}}, {"GridColor"}},
  };
  // In the third case the 28 bytes of 0x5D2 end right after the uid at 24, so the slug colour is
  // read; the uid at 20 is 0 and the one at 28 is missing, so neither neighbour is stored. In the
  // last case the NaN division costs the numbers of the chunk but not its colour.
  for (const auto& c : colour_cases) {
    SCOPED_TRACE(c.label);
    const Later l = later(c.chunks, {});
    ASSERT_TRUE(l.result);
    std::vector<std::string_view> stored;
    // Absent chunks still add their default colours, so the comparison with k_rgb keeps just those
    // that came from a uid.
    for (const UiColorValue& u : l.build->out.ui_colors)
      if (u.color == k_rgb) stored.push_back(u.name);
    EXPECT_EQ(stored, c.colours);
  }
}

TEST(PrefsLaterSteps, ZeroPointLayoutChapterAndWatermark) {
  // Fields are judged one by one where the length allows it: SnapZone is a double at 12 and needs
  // 20 bytes, so 8 bytes still give the switch, and a switch byte of 2 still leaves SnapZone
  // "1.5". The zero point needs two whole doubles, 16 bytes, and the chapter chunk three words, 12
  // bytes. An unknown source code costs the source, not the number 7.
  run({
      {"a 15-byte zero point", {{0x54A, Bytes(15, 0)}}, {{"Document", "ZeroPoint", V{}}}},
      {"an 8-byte layout adjustment", {{0x7006, at(8, {{0, {1}}})}},
       {{"LayoutAdjustmentPreference", "EnableLayoutAdjustment", V{"true"}}, {"LayoutAdjustmentPreference", "SnapZone", V{}}}},
      {"a layout adjustment whose byte is 2", {{0x7006, at(20, {{0, {2}}, {12, f64s({1.5})}})}},
       {{"LayoutAdjustmentPreference", "EnableLayoutAdjustment", V{}}, {"LayoutAdjustmentPreference", "SnapZone", V{"1.5"}}}},
      {"codes outside the chapter tables", {{0x1A4C4, words({0x1A474, 2, 7})}},
       {{"ChapterNumberPreference", "ChapterNumberSource", V{}}, {"ChapterNumberPreference", "ChapterNumber", V{"7"}}}},
      {"an 11-byte chapter chunk", {{0x1A4C4, Bytes(11, 0)}}, {{"ChapterNumberPreference", "ChapterNumber", V{}}}},
      {"a 10-byte watermark", {{0x16344, Bytes(10, 0)}}, {{"WatermarkPreference", "WatermarkFontFamily", V{}}}},
      {"a watermark without a colour object", {{0x16344, watermark_chunk(k_pref_uid)}},
       {{"WatermarkPreference", "WatermarkFontFamily", V{"Serif"}}, {"WatermarkPreference", "WatermarkFontStyle", V{"Bold"}}}},
  });
  // The table above checks the texts of this chunk; the missing colour needs a look at ui_colors.
  const Read no_colour = read({{0x16344, watermark_chunk(k_pref_uid)}});
  ASSERT_TRUE(no_colour.prefs);
  EXPECT_TRUE(std::ranges::none_of(no_colour.prefs->ui_colors, [](const UiColorValue& u) { return u.element == "WatermarkPreference"; }));

  // The first word selects the numbering format, here 0x1A473. The code 0x1A474 below is not in
  // the table, so no format property is filed and the read still succeeds.
  const Read chapter = read({{0x1A4C4, words({0x1A473, 3, 2})}});
  ASSERT_TRUE(chapter.prefs);
  EXPECT_EQ(chapter.prefs->properties.back(), (Property{"ChapterNumberPreference", "ChapterNumberFormat", PropText{"001,002,003...", "string"}}));
  const Read unknown = read({{0x1A4C4, words({0x1A474, 3, 2})}});
  ASSERT_TRUE(unknown.prefs);
  EXPECT_TRUE(std::ranges::none_of(unknown.prefs->properties, [](const Property& p) { return p.element == "ChapterNumberPreference"; }));

  // A watermark whose texts or colour cannot be read, or whose colour object is broken, ends the read.
  const kit::DocObject broken = ob(71, 0x1F11, {{0x1F01, cat({words({5}), u16s({3}), f64s({1})})}});
  // Ten bytes alone were accepted above as a chunk without texts. Here four more bytes begin a
  // text that is not there, and that is an error for the whole read and not a warning.
  EXPECT_FALSE(read({{0x16344, cat({Bytes(10, 0), words({9})})}}).prefs);
  EXPECT_FALSE(read({{0x16344, watermark_chunk(71)}}, 8, {broken}).prefs);
}

TEST(PrefsLaterSteps, VersionGates) {
  // The value 5 at offset 24 is neither 0 nor 1, so the margins switch is left out while the two
  // switches before it are still filed.
  const Bytes adjust = u16_at(26, {{0, 1}, {4, 0}, {24, 5}});
  const struct {
    std::uint32_t major, minor;
    std::vector<kit::Chunk> chunks;
    V threads, enable, allow, margins;
  } cases[] = {
      {21, 0, {}, V{}, V{}, V{}, V{}},
      {21, 1, {}, V{"false"}, V{}, V{}, V{}},
      {22, 0, {{0xCA0B, u16s({2})}}, V{"false"}, V{}, V{}, V{}},
      {13, 0, {{0x7020, adjust}}, V{}, V{}, V{}, V{}},
      {14, 0, {{0x7020, adjust}}, V{}, V{"true"}, V{"false"}, V{}},
      {14, 0, {{0x7020, u16_at(24, {{0, 1}})}}, V{}, V{}, V{}, V{}},
      {14, 0, {{0x7020, u16_at(28, {{0, 1}})}}, V{}, V{}, V{}, V{}},
  };
  // The text threads gate compares major and minor together: 21.0 files nothing, 21.1 files the
  // default, and 22.0 passes although its minor is 0. The layout adjustment is read from 14 on and
  // in these rows only at 26 bytes; the chunks of 24 and 28 bytes file nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " " << c.chunks.size());
    Doc d;
    d.major = c.major;
    d.minor = c.minor;
    const Read r = read_doc(c.chunks, std::move(d));
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    EXPECT_EQ(values(*r.prefs, "ViewPreference", "ShowTextThreads"), c.threads);
    EXPECT_EQ(values(*r.prefs, "AdjustLayoutPreference", "EnableAdjustLayout"), c.enable);
    EXPECT_EQ(values(*r.prefs, "AdjustLayoutPreference", "AllowFontSizeAndLeadingAdjustment"), c.allow);
    EXPECT_EQ(values(*r.prefs, "AdjustLayoutPreference", "EnableAutoAdjustMargins"), c.margins);
  }
}

TEST(PrefsLaterSteps, ScalarSettingsByLength) {
  using Styles = std::pair<std::optional<std::uint32_t>, std::optional<std::uint32_t>>;
  // Each style is independent, so one chunk fills one half of the pair. A word at 8 needs 12
  // bytes, hence 11 give nothing, and three words need 20. Object styles of all zeros still count
  // as present. The origin is read from exactly two bytes, and both the 4-byte chunk and the
  // unknown code 7 leave it at 0.
  const struct {
    const char* label;
    std::vector<kit::Chunk> chunks;
    Styles text_styles;
    bool object_styles;
    std::uint8_t origin;
  } cases[] = {
      {"a paragraph style alone", {{0x28D4, at(12, {{8, words({11})}})}}, {11, std::nullopt}, false, 0},
      {"an 11-byte character style chunk", {{0x28D5, Bytes(11, 0)}}, {}, false, 0},
      {"19-byte object styles", {{0x1B959, Bytes(19, 0)}}, {}, false, 0},
      {"20-byte object styles", {{0x1B959, Bytes(20, 0)}}, {}, true, 0},
      {"an origin of 4 bytes holding 1", {{0x808, words({1})}}, {}, false, 0},
      {"an origin of 2 bytes holding 1", {{0x808, u16s({1})}}, {}, false, 1},
      {"an origin of 2 bytes holding 7", {{0x808, u16s({7})}}, {}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Read r = read(c.chunks);
    ASSERT_TRUE(r.prefs);
    EXPECT_EQ(r.prefs->default_text_styles, c.text_styles);
    EXPECT_EQ(r.prefs->default_object_styles.has_value(), c.object_styles);
    EXPECT_EQ(r.prefs->ruler_origin, c.origin);
  }

  // Each chunk is one byte short of what its step needs: 40, 20, 18 and 2. A short chunk is passed
  // over without a warning, unlike the two-byte text defaults below, which are read and then fail.
  const Read shorter = read({{0x22646, Bytes(39, 0)}, {0x22608, Bytes(19, 0)}, {0x373F, Bytes(17, 0)}, {0x23F, {1}}});
  ASSERT_TRUE(shorter.prefs);
  EXPECT_FALSE(shorter.prefs->column_rule);
  EXPECT_FALSE(shorter.prefs->text_frame_footnotes);
  EXPECT_FALSE(shorter.prefs->contour);
  EXPECT_FALSE(shorter.prefs->text_defaults);
  EXPECT_TRUE(shorter.reader->warnings().empty());

  // The kind is the word at 0 and the switch is the last of the 18 bytes.
  const Read contour = read({{0x373F, at(18, {{0, words({2})}, {17, {1}}})}});
  ASSERT_TRUE(contour.prefs);
  EXPECT_EQ(contour.prefs->contour, (item::Contour{.kind = 2, .inside_edges = true}));

  // Text defaults whose records end early are warned and left out; the read goes on.
  const Read cut = read({{0x23F, u16s({3})}});
  ASSERT_TRUE(cut.prefs);
  EXPECT_FALSE(cut.prefs->text_defaults);
  // The count is asserted first because front() on an empty vector is undefined. Comparing just
  // the start leaves the reason after the colon free to change.
  ASSERT_EQ(cut.reader->warnings().size(), 1u);
  EXPECT_TRUE(cut.reader->warnings().front().starts_with("text defaults: attribute list left out: "));
}

TEST(PrefsLaterSteps, PageItemDefaults) {
  // A whole first table: eight bytes, the count 1 and the entry {1, 2, 3}.
  const Bytes first = cat({Bytes(8, 0), words({1, 1, 2, 3})});
  const struct {
    const char* label;
    Bytes defaults;
    std::size_t entries;
    bool list;
    /// The one warning's start, or none for no warning.
    std::optional<std::string_view> warning;
  } cases[] = {
      {"ending after the list", cat({first, words({0})}), 1, true, std::nullopt},
      {"a second table cut short", cat({first, words({0}), Bytes(8, 0), words({3, 4, 5, 6})}), 2, true,
       "page item defaults 7: the second table is not complete"},
      {"a first table cut short", cat({Bytes(8, 0), words({2, 1, 2, 3})}), 1, false, std::nullopt},
      {"a list cut short", cat({first, words({1})}), 1, false, "page item defaults 7: attribute list left out: "},
  };
  // What was read before a break is kept. The second table announces 3 entries but holds one, so 1
  // + 1 = 2 entries remain, with a warning. A first table announcing 2 keeps its one entry and
  // ends the record silently, without a list. A list announcing a record that is not there loses
  // the list alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Only the lowest uid of the class is read.
    const Read r = read({}, 8, {ob(9, 0x6E07, {{0x6E07, cat({first, first})}}), ob(7, 0x6E07, {{0x6E07, c.defaults}})});
    ASSERT_TRUE(r.prefs);
    EXPECT_EQ(r.prefs->page_item_default_entries.size(), c.entries);
    EXPECT_EQ(r.prefs->page_item_defaults.has_value(), c.list);
    ASSERT_EQ(r.reader->warnings().size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_TRUE(r.reader->warnings().front().starts_with(*c.warning)) << r.reader->warnings().front();
    }
  }

  // The reference chunk must be exactly 34 bytes.
  for (const std::size_t n : {33u, 35u}) {
    // The uid at 18 is a valid one in both chunks, so the length alone must be what keeps it out.
    const Read r = read({}, 8, {ob(7, 0x6E07, {{0x6E06, at(n, {{18, words({k_ui_color_uid})}})}})});
    ASSERT_TRUE(r.prefs);
    EXPECT_TRUE(r.prefs->page_item_default_refs.empty()) << n;
  }
  // The list announces one record and ends. The warning names uid 12, so a reader of the log can
  // find the object.
  const Read base = read({}, 8, {ob(12, 0x6E02, {{0x6E03, words({1})}})});
  ASSERT_TRUE(base.prefs);
  EXPECT_FALSE(base.prefs->page_item_attribute_base);
  ASSERT_EQ(base.reader->warnings().size(), 1u);
  EXPECT_TRUE(base.reader->warnings().front().starts_with("page item attribute base 12: attribute list left out: "));
}

TEST(PrefsLaterSteps, OptionRecordsCostOnlyThemselves) {
  const Order o = Order::little;
  kit::Footnote note;
  note.words = {1, 2, 3, 4};
  // A footnote record with a rule block in a known layout; the next two lines build one whose rule
  // part is not recognised.
  const Bytes known = kit::footnote(note, kit::rule_block(172, 0, 0, 0, {}, {}, o), o);
  const Bytes head = kit::footnote(note, {}, o);
  // The record without rules is built first to learn its length, then padded with zeros to 300
  // bytes in all. The subtraction is unsigned, so the head must not grow past 300.
  const Bytes unknown = kit::footnote(note, Bytes(300 - head.size(), 0), o);
  Bytes index;
  // The parts are joined in the order in which the record is read; a change here shifts the fields
  // after it.
  for (const Bytes& part : {kit::counted_units(u"Index", o), kit::flagged(u"Title", 1, o), Bytes{1, 0},
                            kit::flagged(u"", 0, o), Bytes(14, 0)})
    index = cat({index, part});
  for (int i = 0; i < 6; ++i) index = cat({index, words({0})});
  for (int i = 0; i < 8; ++i) index = cat({index, kit::flagged(u"S", 0, o)});

  const Read good = read({{0x2820, known}, {0x13010, index}});
  ASSERT_TRUE(good.prefs);
  ASSERT_TRUE(good.prefs->footnote);
  EXPECT_TRUE(good.prefs->footnote->rules);
  EXPECT_EQ(good.prefs->footnote->text_style, 2u);
  ASSERT_TRUE(good.prefs->index);
  EXPECT_EQ(good.prefs->index->title, "Index");
  EXPECT_TRUE(good.prefs->index->replace_existing);
  EXPECT_FALSE(good.prefs->endnote);
  EXPECT_TRUE(good.reader->warnings().empty());

  // The unknown length costs the rule settings but keeps the rest of the footnote options, and the
  // warning states the length found.
  const Read odd = read({{0x2820, unknown}});
  ASSERT_TRUE(odd.prefs);
  ASSERT_TRUE(odd.prefs->footnote);
  EXPECT_FALSE(odd.prefs->footnote->rules);
  EXPECT_EQ(odd.reader->warnings(), (std::vector<std::string>{"footnote options of 300 bytes are not known; rule settings left out"}));

  // A rejected footnote record leaves the contour, index and endnote steps running.
  const Read bad = read({{0x2820, Bytes(3, 0)}, {0x373F, at(18, {{0, words({1})}})}, {0x13010, Bytes(2, 0)}, {0x2261E, Bytes(1, 0)}});
  ASSERT_TRUE(bad.prefs);
  EXPECT_FALSE(bad.prefs->footnote || bad.prefs->index || bad.prefs->endnote);
  EXPECT_EQ(bad.prefs->contour, (item::Contour{.kind = 1, .inside_edges = false}));
  // The warnings come in the order of the steps, footnote, index, endnote, although the contour
  // chunk between them is good. The size is asserted before the three elements are indexed.
  const std::vector<std::string>& w = bad.reader->warnings();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_TRUE(w[0].starts_with("footnote options left out: ")) << w[0];
  EXPECT_TRUE(w[1].starts_with("index options left out: ")) << w[1];
  EXPECT_TRUE(w[2].starts_with("endnote options left out: ")) << w[2];
}

TEST(PrefsLaterSteps, IndexHeaderSetting) {
  const object::Encoding e{header::ByteOrder::little, 2};
  // Called directly, without the reader, so the error itself can be examined; the last part of the
  // test shows what the reader makes of it.
  auto h = index_header(e, index_header_chunk());
  ASSERT_TRUE(h) << h.error().text();
  EXPECT_EQ(h->groups, std::vector<PrefNode>{k_header_group});
  ASSERT_EQ(h->values.size(), 5u);
  EXPECT_EQ(h->values.front(), (PrefValue{"IndexHeaderSetting", "HeaderSetName", "Latin"}));

  // The setting must use up its chunk. One zero byte after a complete record fails it, and the
  // message reports how many bytes were left.
  auto extra = index_header(e, index_header_chunk({0}));
  ASSERT_FALSE(extra);
  EXPECT_TRUE(extra.error().text().ends_with("index header setting: 1 bytes left")) << extra.error().text();
  // Takes away half of the closing Language number, so the chunk ends inside its last field.
  Bytes cut = index_header_chunk();
  cut.pop_back();
  EXPECT_FALSE(index_header(e, cut));

  // In the reader a failing setting is warned and adds nothing; the read goes on.
  const Read r = read({{0x1300E, index_header_chunk({0})}});
  ASSERT_TRUE(r.prefs);
  // The surplus byte is noticed after the five values and the group have been read, so this checks
  // that none of them reached the preferences.
  EXPECT_TRUE(values(*r.prefs, "IndexHeaderSetting", "HeaderSetName").empty());
  EXPECT_TRUE(std::ranges::none_of(r.prefs->properties, [](const Property& p) { return p.element == "IndexHeaderSetting"; }));
  ASSERT_EQ(r.reader->warnings().size(), 1u);
  EXPECT_TRUE(r.reader->warnings().front().starts_with("index header setting left out: ")) << r.reader->warnings().front();
}

}  // namespace
}  // namespace vt::indd::model::prefs
