/*
 * Tests how layers, sections, document preferences and cross-reference hyperlinks come out of the
 * import, including input that is missing, malformed or out of range. The layer and section tests
 * build element trees, pack them into an in-memory package and run the whole import, then compare
 * the resulting document. The preference tests skip the package and feed elements straight to the
 * reader, with settings and a report that carry over from one read to the next. The hyperlink test
 * fills an importer's tables by hand before running it, so the stories and lookup entries must be
 * in place first.
 */
#include "idml/import/layers_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "idml/import/entry.h"
#include "idml/import/preferences.h"
#include "idml/tests/kit/package_kit.h"

namespace vt::idml::import {
namespace {

using xml::El;

// Imports a package whose designmap holds the given elements inline, in the order given, with no
// separate parts. That order matters to callers, since layer ids and fallback colours follow it.
Imported open(std::vector<El> elements) {
  El root = El::make("Document").attr("Name", "Kit.indd");
  for (El& e : elements) root.push(std::move(e));
  auto got = import_idml_report_with_previews(kit::package(root, {}), {}, {});
  // A non-fatal check, because a fatal one cannot be used in a function that returns a value. The
  // streamed error text is evaluated only when the check fails, so a successful result is never
  // asked for its error.
  EXPECT_TRUE(got) << got.error().text();
  // After a failed import the caller gets an empty result instead of a dereferenced error, and its
  // own checks on sizes then fail.
  return got ? std::move(*got) : Imported{};
}

// One spread with its pages side by side, each shifted right by 612 pt: page 2 sits at x = 1224.
// The ids "p0", "p1" and so on are what a section's PageStart refers to, so the digit is also the
// expected page index.
El spread_of_pages(std::size_t pages) {
  El s = El::make("Spread").attr("Self", "s");
  for (std::size_t i = 0; i < pages; ++i)
    s.push(El::make("Page").attr("Self", fmt::format("p{}", i)).attr("ItemTransform", fmt::format("1 0 0 1 {} 0", 612 * i)));
  return s;
}

// Covers each way a layer gets its colour: from a name, from a list of numbers, or from its
// position when neither gives one.
TEST(IdmlLayers, OrderColoursFlagsAndTheDefaultLayer) {
  std::vector<El> v;
  v.push_back(El::make("Layer").attr("Self", "a").attr("Name", "A").attr("Visible", "false").attr("Locked", "true"));
  // The spaces around the name must be trimmed for the colour to be found.
  v.push_back(El::make("Layer").attr("Self", "b").attr("Name", "B").child(
      El::make("Properties").child(El::make("LayerColor").attr("type", "enumeration").text(" Gold "))));
  // Channels are cut to whole numbers and clamped to 0 … 255: 10.9 gives 10, 300 gives 255 and -4
  // gives 0. "no" is not "false", so the layer stays printable.
  v.push_back(El::make("Layer").attr("Name", "C").attr("Printable", "no").attr("ShowGuides", "false").attr("IgnoreWrap", "true").child(
      El::make("Properties").child(El::make("LayerColor")
                                       .attr("type", "list")
                                       .child(El::make("ListItem").attr("type", "double").text("10.9"))
                                       .child(El::make("ListItem").attr("type", "double").text("300"))
                                       .child(El::make("ListItem").attr("type", "double").text("-4")))));
  // One number is too few for a colour, so the list must not be read as a red channel with the
  // others at zero.
  v.push_back(El::make("Layer").child(El::make("Properties").child(El::make("LayerColor").attr("type", "list").child(El::make("ListItem").text("1")))));
  v.push_back(El::make("Layer").child(El::make("Properties").child(El::make("LayerColor").text("NoSuchColour"))));
  v.push_back(spread_of_pages(1));
  const doc::Document d = open(std::move(v)).document;
  ASSERT_EQ(d.layers.size(), 5u);
  std::vector<std::string> names;
  std::vector<std::uint64_t> ids;
  for (const doc::Layer& l : d.layers) {
    names.push_back(l.name);
    ids.push_back(l.id.value);
  }
  // The document lists layers in reverse of the element order, while ids are drawn in element
  // order: "A" comes first in the input, gets id 1 and ends up last. The indexes below therefore
  // count from the other end. Layers without a Name are called "Layer".
  EXPECT_EQ(names, (std::vector<std::string>{"Layer", "Layer", "C", "B", "A"}));
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{5, 4, 3, 2, 1}));
  const doc::Layer& a = d.layers[4];
  EXPECT_FALSE(a.visible);
  EXPECT_TRUE(a.locked);
  EXPECT_EQ(a.color, (doc::Rgb{43, 155, 255})) << "first by position";
  EXPECT_EQ(d.layers[3].color, (doc::Rgb{255, 153, 0}));
  const doc::Layer& c = d.layers[2];
  EXPECT_EQ(c.color, (doc::Rgb{10, 255, 0}));
  EXPECT_TRUE(c.printable) << "off only for \"false\"";
  EXPECT_FALSE(c.show_guides);
  EXPECT_TRUE(c.suppress_wrap_when_hidden);
  EXPECT_EQ(d.layers[1].color, (doc::Rgb{43, 155, 255})) << "a list of one number";
  EXPECT_EQ(d.layers[0].color, (doc::Rgb{255, 255, 79})) << "an unknown name: the fifth colour, by position";

  // The seventeenth layer without a colour wraps to the first.
  EXPECT_EQ(layer_of(El::make("Layer"), doc::LayerId{1}, 16).color, (doc::Rgb{43, 155, 255}));
  // The position counts from zero, so 15 is the last of sixteen fallback colours and 16 starts
  // over.
  EXPECT_EQ(layer_of(El::make("Layer"), doc::LayerId{1}, 15).color, (doc::Rgb{255, 153, 0}));

  // Without layers: one, its id after the ids already drawn.
  std::vector<El> none;
  none.push_back(spread_of_pages(1));
  const doc::Document plain = open(std::move(none)).document;
  ASSERT_EQ(plain.layers.size(), 1u);
  EXPECT_EQ(plain.layers[0], default_layer(doc::LayerId{1}));
  EXPECT_EQ(plain.layers[0].name, "Layer 1");
  EXPECT_EQ(plain.layers[0].color, (doc::Rgb{43, 155, 255}));
}

// Each case gives sections for pages p0 to p3 and the list expected after sorting, dropping
// duplicates and dropping sections whose page is missing or unknown. The result starts at page 0
// and is never empty.
TEST(IdmlSections, SortedCollapsedAndStartingAtTheFirstPage) {
  const auto section = [](std::string_view page) { return El::make("Section").attr("PageStart", page); };
  struct Want {
    std::uint64_t start;
    // Empty when the section continues the numbering before it, as for "B-" on p3, which gives no
    // start number.
    std::optional<std::uint32_t> number;
    doc::NumberStyle style = doc::NumberStyle::arabic;
    std::string prefix;
  };
  struct Case {
    const char* name;
    std::vector<El> sections;
    std::vector<Want> want;
  };
  std::vector<Case> cases;
  {
    std::vector<El> s;
    s.push_back(section("p3").attr("SectionPrefix", "B-"));
    s.push_back(section("p3").attr("SectionPrefix", "later"));
    s.push_back(section("p0").attr("PageNumberStart", "0"));
    s.push_back(section("nowhere"));
    s.push_back(El::make("Section"));
    cases.push_back({"two on a page, the first kept; 0 starts at 1", std::move(s), {{0, 1, doc::NumberStyle::arabic, ""}, {3, std::nullopt, doc::NumberStyle::arabic, "B-"}}});
  }
  {
    std::vector<El> s;
    // The start number is cut to a whole number, 7.9 to 7. Page 0 would belong to no section, so
    // one starting at 1 is put in front.
    s.push_back(section("p2").attr("ContinueNumbering", "false").attr("PageNumberStart", "7.9"));
    cases.push_back({"a first section on page 2 gets one in front", std::move(s), {{0, 1, doc::NumberStyle::arabic, ""}, {2, 7, doc::NumberStyle::arabic, ""}}});
  }
  {
    std::vector<El> s;
    // Numbering restarts here with no number given, so it starts at 1.
    s.push_back(section("p1").attr("ContinueNumbering", "false").child(
        El::make("Properties").child(El::make("PageNumberStyle").text(" UpperRoman "))));
    // The first section has nothing to continue from, so it gets a number even with
    // ContinueNumbering set, and -3 becomes 1.
    s.push_back(section("p0").attr("ContinueNumbering", "true").attr("PageNumberStart", "-3"));
    cases.push_back({"sorted by page", std::move(s), {{0, 1, doc::NumberStyle::arabic, ""}, {1, 1, doc::NumberStyle::upper_roman, ""}}});
  }
  cases.push_back({"none", {}, {{0, 1, doc::NumberStyle::arabic, ""}}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<El> v;
    v.push_back(spread_of_pages(4));
    // Moves the elements out of the case, which is why the loop takes it by non-const reference;
    // the expectations stay intact.
    for (El& s : c.sections) v.push_back(std::move(s));
    const doc::Document d = open(std::move(v)).document;
    // Must be fatal, since the loop below indexes both lists by the expected count.
    ASSERT_EQ(d.sections.size(), c.want.size());
    for (std::size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(d.sections[i].start, c.want[i].start);
      EXPECT_EQ(d.sections[i].start_number, c.want[i].number);
      EXPECT_EQ(d.sections[i].style, c.want[i].style);
      EXPECT_EQ(d.sections[i].prefix, c.want[i].prefix);
    }
  }
}

TEST(IdmlPreferences, SettingsFromTheirElements) {
  doc::DocSettings s;
  Report report;
  // All reads below share one settings object, so an expectation can depend on earlier reads and
  // their order matters.
  const auto read = [&](El e) { read_preference(e, s, report); };
  read(El::make("DocumentPreference").attr("PageWidth", "500").attr("PageHeight", "700").attr("Intent", "WebIntent").attr("OverprintBlack", "no"));
  read(El::make("DocumentPreference").attr("PageWidth", "400").attr("FacingPages", "false").attr("PageBinding", "RightToLeft"));
  EXPECT_EQ(s.page_width, 400) << "the later element wins";
  EXPECT_EQ(s.page_height, 700) << "what only the earlier gave survives";
  EXPECT_EQ(s.intent, doc::Intent::web);
  EXPECT_TRUE(s.overprint_black) << "off only for \"false\"";
  EXPECT_FALSE(s.facing_pages);
  EXPECT_TRUE(s.right_to_left_binding);
  read(El::make("GridPreference").attr("BaselineViewThreshold", "75").attr("HorizontalGridSubdivision", "0").attr("BaselineGridRelativeOption", "TopOfMarginOfBaselineGridRelativeOption"));
  // The threshold is given in percent and stored as a fraction: 75 becomes 0.75.
  EXPECT_DOUBLE_EQ(s.baseline_grid.view_threshold, 0.75);
  EXPECT_EQ(s.grid.subdivisions, 1u);
  EXPECT_EQ(s.baseline_grid.relative_to, doc::GridRelative::top_margin);
  read(El::make("GridPreference").attr("HorizontalGridSubdivision", "3.9"));
  EXPECT_EQ(s.grid.subdivisions, 3u);
  // Text that is no number sets 1 again; the 3 from the previous read is not kept.
  read(El::make("GridPreference").attr("HorizontalGridSubdivision", "many"));
  EXPECT_EQ(s.grid.subdivisions, 1u);
  // One negative margin rejects the pair as a whole, so the valid 100 is not taken either. Zero is
  // allowed, as the next read shows.
  read(El::make("PasteboardPreference").attr("PasteboardMargins", "100 -1"));
  EXPECT_EQ(s.pasteboard, (std::array<double, 2>{72, 72}));
  read(El::make("PasteboardPreference").attr("PasteboardMargins", "100 0"));
  EXPECT_EQ(s.pasteboard, (std::array<double, 2>{100, 0}));
  read(El::make("ViewPreference").attr("RulerOrigin", "SpineOrigin").attr("HorizontalMeasurementUnits", "Points").attr("CursorKeyIncrement", "4"));
  EXPECT_EQ(s.ruler_origin, doc::RulerOrigin::spine);
  EXPECT_EQ(s.horizontal_units, geom::Unit::points);
  EXPECT_EQ(s.keyboard_increment, 4);
  // An unknown origin leaves the earlier value alone, unlike the blending space below, where a
  // value other than the exact "RGB" falls to CMYK.
  read(El::make("ViewPreference").attr("RulerOrigin", "Elsewhere"));
  EXPECT_EQ(s.ruler_origin, doc::RulerOrigin::spine);
  read(El::make("TransparencyPreference").attr("BlendingSpace", "RGB"));
  EXPECT_EQ(s.blend_space, doc::BlendSpace::rgb);
  read(El::make("TransparencyPreference").attr("BlendingSpace", "rgb"));
  EXPECT_EQ(s.blend_space, doc::BlendSpace::cmyk);
  read(El::make("TextPreference").attr("SuperscriptSize", "70"));
  EXPECT_EQ(s.advanced_type.superscript_size, 70);
  // None of the odd values above is reported, in contrast to page sizes and offsets out of range.
  EXPECT_TRUE(report.empty());
}

// The limit of 216 in is 15552 pt. A page size out of range is refused and the old value kept,
// while a bleed or slug offset is clamped to the nearest end, and both are reported in the order
// shown.
TEST(IdmlPreferences, PageSizeBleedAndSlugOutsideTheSetupsRangeAreReported) {
  doc::DocSettings s;
  Report report;
  read_preference(El::make("DocumentPreference")
                      .attr("PageWidth", "0")
                      .attr("PageHeight", "15553")
                      .attr("DocumentBleedTopOffset", "1e9")
                      .attr("DocumentBleedBottomOffset", "15552")
                      .attr("DocumentBleedInsideOrLeftOffset", "-1")
                      .attr("SlugTopOffset", "9")
                      .attr("SlugRightOrOutsideOffset", "15552.5"),
                  s, report);
  EXPECT_EQ(s.page_width, 612);
  EXPECT_EQ(s.page_height, 792);
  // The bottom offset equals the limit exactly, so it is taken without an entry in the report. The
  // fourth value was not given and stays 0.
  EXPECT_EQ(s.bleed, (std::array<double, 4>{15552, 15552, 0, 0}));
  EXPECT_EQ(s.slug, (std::array<double, 4>{9, 0, 0, 15552}));
  EXPECT_EQ(report.entries(), (std::vector<std::string>{
                                  "DocumentPreference PageWidth: 0 pt is outside 0 < size ≤ 216 in; 612 pt is kept",
                                  "DocumentPreference PageHeight: 15553 pt is outside 0 < size ≤ 216 in; 792 pt is kept",
                                  "DocumentPreference DocumentBleedTopOffset: 1000000000 pt is outside 0 … 216 in; 15552 pt is used",
                                  "DocumentPreference DocumentBleedInsideOrLeftOffset: -1 pt is outside 0 … 216 in; 0 pt is used",
                                  "DocumentPreference SlugRightOrOutsideOffset: 15552.5 pt is outside 0 … 216 in; 15552 pt is used",
                              }));
  Report fine;
  doc::DocSettings t;
  // The ends of the range: the upper limit itself is accepted, and so is a size just above zero.
  read_preference(El::make("DocumentPreference").attr("PageWidth", "15552").attr("PageHeight", "0.01"), t, fine);
  EXPECT_EQ(t.page_width, 15552);
  EXPECT_EQ(t.page_height, 0.01);
  EXPECT_TRUE(fine.empty());
}

TEST(IdmlHyperlinks, OnlyCrossReferenceTargetsThatResolveAreSet) {
  Importer im({}, {});
  const doc::StoryId id{im.next_id()};
  doc::Story story = doc::Story::with_text(id, "ab", {});
  story.insert_xref(0, base::Shared<doc::CrossRef>(doc::CrossRef{.target = 0, .format = "Page"}));
  // A second reference to the record, taken before the story is moved away. It makes the record
  // shared while the import runs, so a change made in place would show up here.
  const base::Shared<doc::CrossRef> shared = story.xrefs[0];
  im.stories.emplace(id, std::move(story));
  im.xref_sources["src"] = {id, 0, {}};
  // The story has a single cross-reference, at index 0, so index 1 points past the end.
  im.xref_sources["past"] = {id, 1, {}};
  // No story with id 99 is stored, so this source leads nowhere.
  im.xref_sources["gone"] = {doc::StoryId{99}, 0, {}};
  im.text_destinations["dst"] = 42;
  std::vector<El> list;
  const auto link = [&](std::string_view source, std::string_view destination) {
    list.push_back(El::make("Hyperlink").attr("Source", source).child(
        El::make("Properties").child(El::make("Destination").attr("type", "object").text(std::string(destination)))));
  };
  link("past", "dst");
  link("gone", "dst");
  // Comes before the link that resolves, so an unknown destination must neither set a target nor
  // stop the links after it.
  link("src", "nowhere");
  link("src", " dst ");
  // A link without a destination comes last and must not reset the target already set to 42.
  list.push_back(El::make("Hyperlink").attr("Source", "src"));
  ASSERT_TRUE(im.run(list));
  const doc::Story& got = im.stories.at(id);
  ASSERT_EQ(got.xrefs.size(), 1u);
  EXPECT_EQ(got.xrefs[0]->target, 42u);
  EXPECT_EQ(got.xrefs[0]->format, "Page");
  EXPECT_EQ(shared->target, 0u) << "a shared record is copied before it changes";
}

}  // namespace
}  // namespace vt::idml::import
