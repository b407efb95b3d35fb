// The export settings: each record's pairs in order (the EPUB record in each of its six layouts),
// the step's version gates and defaults, the EPUB fallback, and what a broken record costs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indd/prefs/export_prefs.h"
#include "indd/prefs/export_step.h"
#include "indd/tests/prefs_records.h"

namespace vt::indd::model::prefs {
namespace {

using namespace prefs_kit;

// The lists are compared whole, so the order and spelling of the pairs count too. These 17 pairs
// are what a record without metadata gives.
const ExportPairs k_epub_pairs = {
    {"Version", "Epub3"},
    {"ExportOrder", "ArticlePanelOrder"},
    {"EpubCover", "ExternalImage"},
    {"CoverImageFile", "cover.png"},
    {"UseTocStyle", "true"},
    {"TocStyleName", "TOC"},
    {"BreakDocument", "true"},
    {"ParagraphStyleName", "$ID/Body"},
    {"EpubPublisher", "Pub"},
    {"Id", "urn:uuid:1234"},
    {"PreserveLayoutAppearence", "false"},
    {"FootnotePlacement", "FootnoteInsidePopup"},
    {"UseExistingImageOnExport", "true"},
    {"UseOriginalImageOnExport", "true"},
    {"ImageExportResolution", "Ppi72"},
    {"CustomImageSizeOption", "SizeRelativeToTextFlow"},
    {"EmbedFont", "false"},
};

// The list is taken by value, so the shared constant stays as it is. The six metadata pairs go at
// the end, making 23.
ExportPairs with_metadata(ExportPairs p) {
  p.insert(p.end(), {{"EpubTitle", "Title"}, {"EpubCreator", "Creator"}, {"EpubDate", "2026"}, {"EpubDescription", "About"},
                     {"EpubRights", "Rights"}, {"EpubSubject", "Subject"}});
  return p;
}

TEST(PrefsExport, EachEpubLayoutIsFoundInTurn) {
  // Two values of the first length times three of the second make the six layouts. The same
  // content is written in each, so the pairs must come out identical whichever layout fits.
  for (const auto& [a, b] : {std::pair<std::size_t, std::size_t>{50, 20}, {50, 22}, {50, 26}, {52, 20}, {52, 22}, {52, 26}}) {
    SCOPED_TRACE(testing::Message() << a << " " << b);
    Epub e;
    EXPECT_EQ(epub_export(k_le, e.bytes(a, b)), with_metadata(k_epub_pairs));
    e.with_metadata = false;
    // A record that ends before the metadata still fits its layout; it just gives the 17 pairs and
    // no empty metadata ones.
    EXPECT_EQ(epub_export(k_le, e.bytes(a, b)), k_epub_pairs);
    // A name where the empty one belongs fits no layout.
    e.blank = name(u"x");
    EXPECT_EQ(epub_export(k_le, e.bytes(a, b)), std::nullopt);
    // Nor does a record with a byte after its metadata.
    e.blank = name(u"");
    // The blank name and the metadata are restored first, so the extra byte is the one thing that
    // keeps the record from fitting.
    e.with_metadata = true;
    EXPECT_EQ(epub_export(k_le, cat({e.bytes(a, b), Bytes{0}})), std::nullopt);
  }
  // An empty table-of-contents style, kept appearance, codes outside the tables.
  Epub e;
  // UseTocStyle follows from this name: an empty one gives false, and the name is still filed as
  // an empty string.
  e.toc = name(u"");
  e.appearance = 1;
  e.version = 7;
  const auto p = epub_export(k_le, e.bytes(50, 20));
  ASSERT_TRUE(p);
  ExportPairs want = with_metadata(k_epub_pairs);
  // Version code 7 has no name, so its pair is missing altogether. Erasing it moves the rest up by
  // one, and the indices below count from the shortened list: UseTocStyle goes from 4 to 3.
  want.erase(want.begin());
  want[3] = {"UseTocStyle", "false"};
  want[4] = {"TocStyleName", ""};
  // The appearance code drives four pairs at once, from here to index 12: the appearance itself,
  // the footnote placement and the two image settings.
  want[9] = {"PreserveLayoutAppearence", "true"};
  want[10] = {"FootnotePlacement", "FootnoteAfterStory"};
  want[11] = {"UseExistingImageOnExport", "false"};
  want[12] = {"UseOriginalImageOnExport", "false"};
  EXPECT_EQ(*p, want);
  e.appearance = 2;
  const auto none = epub_export(k_le, e.bytes(50, 20));
  ASSERT_TRUE(none);
  // Code 2 is outside the table, so the four pairs that depend on it disappear and the rest stay:
  // 22 - 4 = 18.
  EXPECT_EQ(none->size(), want.size() - 4);
}

TEST(PrefsExport, HtmlByLength) {
  const ExportPairs full = {{"ExportOrder", "ArticlePanelOrder"},
                            {"ViewDocumentAfterExport", "true"},
                            {"PreserveLayoutAppearence", "false"},
                            {"PreserveLocalOverride", "false"}};
  EXPECT_EQ(html_export(k_le, html(6)), full);
  EXPECT_EQ(html_export(k_le, html(10)), full);
  const Bytes h = html(6);
  // Data is a view, so the record is kept in a named variable that outlives the cuts.
  const auto cut = [&](std::size_t n) { return html_export(k_le, Data(h).first(n)); };
  // The HTML record is read as far as it goes: a short one gives fewer pairs instead of failing.
  // The first pair needs 8 bytes, the second 50 and the third 56, and each step is tested on both
  // sides of its limit.
  EXPECT_EQ(cut(7), ExportPairs{});
  EXPECT_EQ(cut(8), (ExportPairs{full[0]}));
  EXPECT_EQ(cut(49), (ExportPairs{full[0]}));
  EXPECT_EQ(cut(50), (ExportPairs{full[0], full[1]}));
  EXPECT_EQ(cut(55), (ExportPairs{full[0], full[1]}));
  EXPECT_EQ(cut(56), (ExportPairs{full[0], full[1], full[2]}));
  // One missing byte at the very end costs the fourth pair and no other.
  EXPECT_EQ(cut(h.size() - 1), (ExportPairs{full[0], full[1], full[2]}));
  // This record is whole, yet it gives the same three pairs as a cut one; the fourth is filed for
  // 6 and 10 but not for 8.
  EXPECT_EQ(html_export(k_le, html(8)), (ExportPairs{full[0], full[1], full[2]}));
}

TEST(PrefsExport, FixedLayoutAndPublishRecords) {
  const ExportPairs fixed = {{"EpubCover", "None"},       {"CoverImageFile", "c.png"},  {"TocStyleName", "$ID/TOC"},
                             {"EpubPublisher", "Pub"},    {"Id", "urn:uuid:9"},         {"EpubTitle", "Title"},
                             {"EpubCreator", "Creator"},  {"EpubDate", "2026"},         {"EpubDescription", "About"},
                             {"EpubRights", "Rights"},    {"EpubSubject", "Subject"},   {"EpubNavigationStyles", "BookmarksNavigation"}};
  const auto read3 = fixed_layout_export(k_le, fixed_layout(3));
  ASSERT_TRUE(read3) << read3.error().text();
  EXPECT_EQ(*read3, fixed);
  const auto read1 = fixed_layout_export(k_le, fixed_layout(1));
  ASSERT_TRUE(read1);
  // The navigation style is the last of the twelve pairs, and a record built with 1 instead of 3
  // yields the eleven before it.
  EXPECT_EQ(*read1, ExportPairs(fixed.begin(), fixed.end() - 1));
  const auto trailing = fixed_layout_export(k_le, cat({fixed_layout(0), Bytes{0}}));
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().text(), "corrupt database: fixed layout export: bytes left");
  const Bytes f = fixed_layout(0);
  // Unlike the HTML record, this one is all or nothing: a byte too few fails just as a byte too
  // many does, and no partial list comes back.
  EXPECT_FALSE(fixed_layout_export(k_le, Data(f).first(f.size() - 1)));

  const auto p = publish_export(k_le, publish());
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(*p, (ExportPairs{{"PublishFileName", "book"}, {"PublishDescription", "About"}, {"PublishPageRange", "1-4"}, {"CoverPage", "$ID/Cover"}}));
  const auto extra = publish_export(k_le, cat({publish(), Bytes{0}}));
  ASSERT_FALSE(extra);
  EXPECT_EQ(extra.error().text(), "corrupt database: publish export: bytes left");
}

TEST(PrefsExport, VersionGatesAndDefaults) {
  const std::string_view epub = "EPubExportPreference", fixed = "EPubFixedLayoutExportPreference", pub = "PublishExportPreference";
  // One valid chunk for each of the four export records, so that what goes missing in a case is
  // due to the version and not to the data.
  const std::vector<kit::Chunk> every = {{k_epub_chunk, Epub{}.bytes(50, 20)}, {k_html_chunk, html(6)}, {k_fixed_layout_chunk, fixed_layout(3)}, {k_publish_chunk, publish()}};
  const struct {
    std::uint32_t major, minor;
    bool chunks;
    // An empty list means the pair is absent, while V{""} means it is there once with an empty
    // value. The two must not be swapped: at 10.0 without chunks EpubTitle is V{""}, and at 9.2 it
    // is V{}.
    std::vector<std::tuple<std::string_view, std::string_view, V>> expect;
  } cases[] = {
      {7, 5, true, {{epub, "Version", V{}}, {"HTMLExportPreference", "ExportOrder", V{}}, {fixed, "Id", V{}}, {pub, "CoverPage", V{}}}},
      {8, 0, false,
       {{epub, "ViewDocumentAfterExport", V{"true"}}, {epub, "Version", V{"Epub2"}}, {epub, "FootnotePlacement", V{}},
        {epub, "EpubTitle", V{}}, {fixed, "EpubCover", V{}}}},
      {9, 1, false, {{epub, "FootnotePlacement", V{}}, {epub, "ViewDocumentAfterExport", V{"true"}}}},
      {9, 2, false,
       {{epub, "FootnotePlacement", V{"FootnoteAfterStory"}}, {epub, "UseOriginalImageOnExport", V{"false"}}, {epub, "EpubTitle", V{}},
        {epub, "UseExistingImageOnExport", V{}}}},
      // Decoded pairs the version lacks are dropped; what it has is kept.
      {9, 0, true,
       {{epub, "FootnotePlacement", V{}}, {epub, "EpubTitle", V{}}, {epub, "UseExistingImageOnExport", V{}}, {epub, "Id", V{"urn:uuid:1234"}},
        {"HTMLExportPreference", "PreserveLocalOverride", V{"false"}}, {fixed, "EpubCover", V{}}}},
      {9, 2, true, {{epub, "FootnotePlacement", V{"FootnoteInsidePopup"}}, {epub, "EpubTitle", V{}}}},
      {10, 0, true,
       {{epub, "EpubTitle", V{"Title"}}, {epub, "UseExistingImageOnExport", V{"true"}}, {epub, "ViewDocumentAfterExport", V{}},
        {fixed, "EpubNavigationStyles", V{"BookmarksNavigation"}}, {pub, "CoverPage", V{}}}},
      {10, 0, false, {{epub, "EpubTitle", V{""}}, {fixed, "EpubNavigationStyles", V{"NoNavigation"}}, {pub, "CoverPage", V{}}}},
      {11, 0, false, {{pub, "CoverPage", V{"$ID/"}}, {pub, "PublishFileName", V{""}}}},
      {11, 0, true, {{pub, "CoverPage", V{"$ID/Cover"}}}},
      {18, 0, false, {{epub, "Version", V{"Epub2"}}}},
      {18, 1, false, {{epub, "Version", V{"Epub3"}}}},
      {19, 2, false, {{epub, "EpubAccessibilityFeature", V{}}}},
      {19, 3, false,
       {{epub, "EpubAccessibilityFeature", V{""}}, {fixed, "EpubAccessibilityReportLink", V{""}}, {epub, "EpubCreatePageNavigation", V{}}}},
      {19, 4, false, {{epub, "EpubCreatePageNavigation", V{"true"}}}},
      {21, 0, false, {{epub, "CustomImageSizeOption", V{"SizeFixed"}}}},
      {21, 1, false, {{epub, "CustomImageSizeOption", V{"SizeRelativeToTextFlow"}}}},
  };
  // Most version pairs sit on both sides of a gate: the default footnote placement is absent at
  // 9.1 and filed at 9.2, and the default EPUB version turns from Epub2 at 18.0 to Epub3 at 18.1.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << (c.chunks ? " with chunks" : ""));
    Doc d;
    d.major = c.major;
    d.minor = c.minor;
    const Read r = read_doc(c.chunks ? every : std::vector<kit::Chunk>{}, std::move(d));
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    for (const auto& [element, n, want] : c.expect) EXPECT_EQ(values(*r.prefs, element, n), want) << element << " " << n;
    // Dropping pairs or whole records that the version lacks is normal and leaves no warning.
    EXPECT_TRUE(r.reader->warnings().empty());
  }
  // The accessibility attributes come in pairs, the EPUB element's first.
  Doc d;
  d.major = 19, d.minor = 3;
  const Read r = read_doc({}, std::move(d));
  ASSERT_TRUE(r.prefs);
  Listed access;
  // The filter keeps the filing order, which is the thing tested here; values() would split the
  // list by element and lose how the two interleave.
  for (const auto& v : listed(*r.prefs))
    if (std::get<1>(v).starts_with("EpubAccessibility")) access.push_back(v);
  // Nine attributes for two elements. Even indices belong to the EPUB element and odd ones to the
  // fixed-layout element, so index 17 is the last attribute's second half.
  ASSERT_EQ(access.size(), 18u);
  EXPECT_EQ(access[0], (std::tuple<std::string, std::string, std::string>{"EPubExportPreference", "EpubAccessibilityFeature", ""}));
  EXPECT_EQ(access[1], (std::tuple<std::string, std::string, std::string>{"EPubFixedLayoutExportPreference", "EpubAccessibilityFeature", ""}));
  EXPECT_EQ(access[17], (std::tuple<std::string, std::string, std::string>{"EPubFixedLayoutExportPreference", "EpubAccessibilityReportLink", ""}));
  EXPECT_EQ(epub_defaults(8, 0).size(), 14u);
  // The gates passed between 8.0 and 10.0 add nine defaults to the fourteen, the footnote
  // placement and the title among them.
  EXPECT_EQ(epub_defaults(10, 0).size(), 23u);
}

// When no layout fits, the version is still taken from the first four bytes and an id is looked
// for in what follows. In the second case the id's name starts at byte 7, after three zero bytes.
// Version 5 has no name and urn:other is not taken as an id, so that record files nothing.
TEST(PrefsExport, EpubFallbackWhenNoLayoutFits) {
  const struct {
    const char* label;
    Bytes chunk;
    Listed want;
  } cases[] = {
      {"the version alone", cat({words({1}), Bytes(4, 0)}), {{"EPubExportPreference", "Version", "Epub3"}}},
      {"version 0 and an id", cat({words({0}), Bytes(3, 0), name(u"urn:uuid:77"), Bytes(2, 0)}),
       {{"EPubExportPreference", "Version", "Epub2"}, {"EPubExportPreference", "Id", "urn:uuid:77"}}},
      {"an unknown version and another name", cat({words({5}), name(u"urn:other")}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Read r = read({{k_epub_chunk, c.chunk}}, 10);
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    Listed got;
    for (const auto& v : listed(*r.prefs))
      if (std::get<0>(v) == "EPubExportPreference") got.push_back(v);
    // The comparison covers the element's whole list, so it also shows that no defaults fill the
    // gaps around the salvaged pairs.
    EXPECT_EQ(got, c.want);
    EXPECT_TRUE(r.reader->warnings().empty());
  }
  // Fewer than four bytes: the fallback's first read ends the whole read.
  EXPECT_FALSE(read({{k_epub_chunk, {1, 0}}}, 10).prefs);
}

TEST(PrefsExport, ABrokenRecordCostsOnlyItsElement) {
  // Built once by a lambda called on the spot, so the shortened record can be const and shared by
  // two cases.
  const Bytes cut_fixed = [] {
    Bytes b = fixed_layout(0);
    b.pop_back();
    return b;
  }();
  const struct {
    const char* label;
    std::vector<kit::Chunk> chunks;
    std::vector<std::string> warnings;
    // These say which of the two records survives in the case, and so whether its decoded values
    // or none at all are expected.
    bool fixed, published;
  } cases[] = {
      {"a fixed-layout record cut short", {{k_fixed_layout_chunk, cut_fixed}, {k_publish_chunk, publish()}},
       {"EPubFixedLayoutExportPreference could not be read; left out"}, false, true},
      {"a publish record with a trailing byte", {{k_fixed_layout_chunk, fixed_layout(0)}, {k_publish_chunk, cat({publish(), Bytes{0}})}},
       {"PublishExportPreference could not be read; left out"}, true, false},
      {"both", {{k_fixed_layout_chunk, cut_fixed}, {k_publish_chunk, Bytes{1}}},
       {"EPubFixedLayoutExportPreference could not be read; left out", "PublishExportPreference could not be read; left out"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Version 11 is needed for the publish record to be read at all.
    const Read r = read(c.chunks, 11);
    ASSERT_TRUE(r.prefs) << r.prefs.error().text();
    // The lists are compared in order: when both records break, the fixed-layout warning comes
    // before the publish one.
    EXPECT_EQ(r.reader->warnings(), c.warnings);
    // No defaults stand in for a record that was there.
    EXPECT_EQ(values(*r.prefs, "EPubFixedLayoutExportPreference", "Id"), c.fixed ? V{"urn:uuid:9"} : V{});
    EXPECT_EQ(values(*r.prefs, "EPubFixedLayoutExportPreference", "EpubCover"), c.fixed ? V{"None"} : V{});
    EXPECT_EQ(values(*r.prefs, "PublishExportPreference", "CoverPage"), c.published ? V{"$ID/Cover"} : V{});
    // The EPUB and HTML elements have no record in these documents, so their defaults must appear
    // as usual, whatever happened to the broken neighbours.
    EXPECT_EQ(values(*r.prefs, "EPubExportPreference", "Version"), V{"Epub2"});
    EXPECT_EQ(values(*r.prefs, "HTMLExportPreference", "ExportOrder"), V{"LayoutOrder"});
  }
  // Version 10 reads no publish record, so a broken one costs nothing.
  const Read ten = read({{k_publish_chunk, Bytes{1}}}, 10);
  ASSERT_TRUE(ten.prefs);
  EXPECT_TRUE(ten.reader->warnings().empty());
}

}  // namespace
}  // namespace vt::indd::model::prefs
