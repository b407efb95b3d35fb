/*
 * Checks the IDML exporter from its smallest value writers up to the finished zip package. Tests
 * make a document, wrap it in an Ex, which supplies ids, swatch references and frame threads, and
 * then either call one element writer or run build() for the part texts and pack() for the archive
 * bytes. Invented ids come from a single counter in Ex, so many expected values depend on the
 * order in which parts are written. The package tests save the result and hand it to outside tools
 * or to the importer, so the exporter is not judged by its own reading alone.
 */
#include "idml/export/entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "color/swatch.h"
#include "doc/new_document.h"
#include "geom/shapes.h"
#include "idml/export/designmap.h"
#include "idml/tests/export_kit.h"
#include "idml/import/entry.h"
#include "idml/xml/parse.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_tools::run_command;
using test_tools::shell_quote;

// `start` is a zero-based page index. Leaving `number` empty makes the section carry on the
// numbering before it, which the designmap writes as ContinueNumbering="true" without a
// PageNumberStart.
doc::Section section(std::uint64_t start, std::optional<std::uint32_t> number) {
  doc::Section s;
  s.start = start;
  s.start_number = number;
  return s;
}

// The values are picked to reach particular branches of the writers: a second layer whose colour
// is written as numbers instead of a name, and a condition name with a colon, which has to be
// escaped in its Self. Ids come from d.alloc(), so they stay below the range the exporter invents
// from.
doc::Document sample(std::uint64_t pages = 3) {
  doc::NewDocument setup;
  setup.title = "Brochure";
  setup.pages = pages;
  setup.primary_text_frame = true;
  doc::Document d = doc::make_document(setup);
  // Fixed times in seconds since 1970, 123 apart, so that created and modified can be told apart
  // and two exports of one sample can be compared byte for byte.
  d.created = 1'700'000'000;
  d.modified = 1'700'000'123;
  doc::Layer layer;
  layer.id = doc::LayerId{d.alloc()};
  layer.name = "Notes";
  layer.color = {1, 2, 3};
  d.layers.push_back(layer);
  doc::Condition condition;
  condition.name = "Draft:1";
  condition.color = {255, 0, 10};
  condition.visible = false;
  d.conditions.push_back(condition);
  return d;
}

class IdmlExportPackage : public ExportFolder {
 protected:
  // A function that returns a value cannot use ASSERT_TRUE, which returns void, so a failed export
  // is recorded here and gives empty bytes. Callers that go on to use the bytes should expect that
  // they may be empty.
  static Bytes exported(const doc::Document& d) {
    auto bytes = export_idml_with(d, {});
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : Bytes{};
  }
};

// [SECTION] The context and its value writers

TEST(IdmlExportContext, IdsAndValues) {
  // Ids are "u" followed by lowercase hexadecimal without padding: 31 is 0x1f, so it becomes
  // "u1f", and 256 becomes "u100".
  for (const auto& [n, text] : std::vector<std::pair<std::uint64_t, std::string>>{
           {0, "u0"}, {31, "u1f"}, {255, "uff"}, {256, "u100"}, {4096, "u1000"}})
    EXPECT_EQ(uid(n), text);
  // Fractions are written as percentages without trailing zeros, so 0.5 gives "50" and not "50.0".
  EXPECT_EQ(pct(0.5), "50");
  EXPECT_EQ(pct(0.123), "12.3");
  EXPECT_EQ(affine_s(1, 0, 0, 1, 0, 0), "1 0 0 1 0 0");
  EXPECT_EQ(color_value(color::Color::rgb(1, 1, 1)), (std::pair<std::string_view, std::string>{"RGB", "255 255 255"}));
  // The components are floats. 0.2f widened to double is about 0.20000000298, and times 100 that
  // prints as 20.000000298, so the digits are float rounding and belong in the expected text.
  EXPECT_EQ(color_value(color::Color::cmyk(0.2f, 0, 0, 1)).second, "20.000000298 0 0 100");
  // A gray has no colour space of its own in the output: it goes out as CMYK with the first three
  // inks at 0.
  EXPECT_EQ(color_value(color::Color{color::Color::Gray{0.5f}}),
            (std::pair<std::string_view, std::string>{"CMYK", "0 0 0 50"}));
  // Each topic level is introduced by "Topicn" and joined to the one before, so the path Apple,
  // Red gives one id. A colon inside a level is escaped as %3a, and an empty path leaves just the
  // prefix "ix".
  EXPECT_EQ(topic_self({"Apple", "Red"}), "ixTopicnAppleTopicnRed");
  EXPECT_EQ(topic_self({"a:b"}), "ixTopicna%3ab");
  EXPECT_EQ(topic_self({}), "ix");
  EXPECT_EQ(anchor_self(7), "HyperlinkTextDestination/a7");
  EXPECT_EQ(xref_format_self(2), "CrossReferenceFormat/f2");

  xml::El bare = xml::El::make("X").child(xml::El::make("Child"));
  // With no properties the element comes back unchanged; an empty Properties element would make
  // this comparison fail.
  EXPECT_EQ(with_props(bare, {}), bare);
  std::vector<xml::El> props;
  props.push_back(p("AppliedFont", "string", "Minion"));
  const xml::El with = with_props(bare, std::move(props));
  ASSERT_EQ(with.children.size(), 2u);
  // Properties is placed ahead of the children the element already had, so the count is two and
  // Child moves to second place.
  EXPECT_EQ(with.children[0].el()->name, "Properties");
  EXPECT_EQ(xml::document(with), std::string(xml::k_declaration) +
                                      "<X>\n\t<Properties>\n\t\t<AppliedFont type=\"string\">Minion</AppliedFont>\n"
                                      "\t</Properties>\n\t<Child/>\n</X>\n");
  EXPECT_EQ(xml::document(pkg_root("Graphic")),
            std::string(xml::k_declaration) + "<idPkg:Graphic xmlns:idPkg=\"" + std::string(k_packaging_namespace) +
                "\" DOMVersion=\"16.0\"/>\n");
}

// The counter starts 256 above the document's next_id and fresh() steps it before using it. With
// next_id 100 it starts at 356, so the first id is 357, which is 0x165.
TEST(IdmlExportContext, CounterStartsAboveTheDocumentsIdsAndSaturates) {
  doc::Document d;
  const ExportOptions options;
  d.next_id = 100;
  Ex ex(d, options);
  EXPECT_EQ(ex.fresh(), "u165");
  EXPECT_EQ(ex.fresh(), "u166");
  // For max - 256 the sum lands exactly on the largest value. For the other two it would wrap
  // round to a small number and could collide with the document's own ids, so the counter has to
  // be held at the maximum instead.
  for (const std::uint64_t top : {std::numeric_limits<std::uint64_t>::max() - 256,
                                  std::numeric_limits<std::uint64_t>::max() - 255,
                                  std::numeric_limits<std::uint64_t>::max()}) {
    d.next_id = top;
    Ex high(d, options);
    const std::uint64_t start = top == std::numeric_limits<std::uint64_t>::max() - 256 ? top + 256
                                                                                        : std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(high.counter(), start) << top;
    (void)high.fresh();
    // At the top, fresh() leaves the counter where it is and does not wrap to 0.
    EXPECT_EQ(high.counter(), std::numeric_limits<std::uint64_t>::max()) << top;
  }
}

// Swatch names map to the Self ids that other elements refer to. The bracketed special names are
// in the table even when the document does not list them, as [Black] and [Registration] show here,
// and their ids are taken before those of ordinary swatches.
TEST(IdmlExportContext, SwatchTable) {
  doc::Document d;
  d.swatches.make_mut() = {
      color::Swatch{.name = "[Paper]", .value = color::SwatchColor{}},  // by name, whatever its value
      color::Swatch::color("Blue:Dark", color::Color::rgb(0, 0, 1)),
      color::Swatch::color("Paper", color::Color::rgb(1, 1, 1)),
      color::Swatch::color("Black", color::Color::rgb(0, 0, 0)),
      color::Swatch{.name = "Light", .value = color::SwatchTint{.base = "Black", .tint = 0.5f}},
      color::Swatch{.name = "Fade", .value = color::SwatchGradient{}},
      // Nothing exists once in a package, whatever its swatch is called.
      color::Swatch{.name = "Nothing", .value = color::SwatchNone{}},
      color::Swatch::color("Blue:Dark", color::Color::rgb(1, 0, 0)),
      color::Swatch::color("100%", color::Color::rgb(1, 0, 0)),
  };
  const ExportOptions options;
  const Ex ex(d, options);
  // A plain "Paper" would get the same Self as the special [Paper], so it becomes "Color/Paper 2".
  // The repeated "Blue:Dark" adds no second entry and keeps the first id. Percent signs and colons
  // are escaped, so "100%" gives "100%25". The prefix follows the kind of value: Color, Tint,
  // Gradient or Swatch.
  const std::vector<std::pair<std::string, std::string>> want = {
      {"[None]", "Swatch/None"},      {"[Paper]", "Color/Paper"},   {"[Black]", "Color/Black"},
      {"[Registration]", "Color/Registration"}, {"Blue:Dark", "Color/Blue%3aDark"}, {"Paper", "Color/Paper 2"},
      {"Black", "Color/Black 2"},     {"Light", "Tint/Light"},      {"Fade", "Gradient/Fade"},
      {"Nothing", "Swatch/None"},     {"100%", "Color/100%25"},     {"Unknown", "Swatch/None"}};
  for (const auto& [name, self] : want) EXPECT_EQ(ex.sw(name), self) << name;
  // "Unknown" is the one name in the list that has no entry: the lookup answers it with
  // Swatch/None without adding it. That leaves 11 entries for the 12 names.
  EXPECT_EQ(ex.swatches.size(), want.size() - 1);
}

// A story lists its frames in reading order, and the context turns that list into a previous and
// next link for each frame. The ends of the chain have an empty link on their outer side.
TEST(IdmlExportContext, FrameThreadsFromEveryStory) {
  doc::Document d = doc::make_document({.pages = 3, .primary_text_frame = true});
  const ExportOptions options;
  const Ex ex(d, options);
  // Needed before begin() is dereferenced: with primary_text_frame the three pages share one
  // story, which has one frame per page.
  ASSERT_EQ(d.stories->size(), 1u);
  const auto& frames = d.stories->begin()->second->frames;
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(ex.threads.at(frames[0]), (Thread{std::nullopt, frames[1]}));
  EXPECT_EQ(ex.threads.at(frames[1]), (Thread{frames[0], frames[2]}));
  EXPECT_EQ(ex.threads.at(frames[2]), (Thread{frames[1], std::nullopt}));
}

// [SECTION] Part files

TEST(IdmlExportParts, NamesAndStoryElement) {
  // A part's file name contains the same hexadecimal id that its element uses as Self, so the two
  // can be matched: story 31 is Story_u1f.xml and holds Self="u1f".
  EXPECT_EQ(story_entry(doc::StoryId{31}), "Stories/Story_u1f.xml");
  EXPECT_EQ(spread_entry(doc::SpreadId{256}), "Spreads/Spread_u100.xml");
  EXPECT_EQ(parent_entry(doc::SpreadId{10}), "MasterSpreads/MasterSpread_ua.xml");

  doc::Story story = doc::Story::empty(doc::StoryId{31});
  // The optical margin size is held between 0.1 and 1296, so 5000 becomes 1296 and 0 becomes 0.1.
  // NaN has no place in that range and falls back to 12.
  for (const auto& [size, written] : std::vector<std::pair<double, std::string>>{
           {5000, "1296"}, {0, "0.1"}, {0.1, "0.1"}, {1296, "1296"}, {std::nan(""), "12"}, {7.5, "7.5"}}) {
    story.optical_margin.size = size;
    EXPECT_EQ(story_preference(story).get("OpticalMarginSize"), written) << size;
  }
  story.vertical = true;
  story.direction = doc::TextDirection::right_to_left;
  story.optical_margin = {.on = true, .size = 12};
  doc::Document d;
  const ExportOptions options;
  Ex ex(d, options);
  EXPECT_EQ(xml::document(story_el(ex, story)),
            std::string(xml::k_declaration) +
                "<Story Self=\"u1f\" AppliedTOCStyle=\"n\" TrackChanges=\"false\" StoryTitle=\"$ID/\">\n"
                "\t<StoryPreference OpticalMarginAlignment=\"true\" OpticalMarginSize=\"12\" FrameType=\"TextFrameType\" "
                "StoryOrientation=\"Vertical\" StoryDirection=\"RightToLeftDirection\"/>\n</Story>\n");
  // The contents are added after `ex` was made, and the story element still picks them up, so the
  // context looks at the caller's document and not at a copy. The document must therefore outlive
  // it.
  d.toc = doc::Toc{};
  d.toc->story = doc::StoryId{31};
  EXPECT_EQ(story_el(ex, story).get("AppliedTOCStyle"), "TOCStyle/Table of Contents");
  // Just the story that the contents name gets the style; another story in the same document keeps
  // "n", the value for none.
  EXPECT_EQ(story_el(ex, doc::Story::empty(doc::StoryId{32})).get("AppliedTOCStyle"), "n");
}

// [SECTION] The designmap

xml::El designmap_of(Ex& ex, const PartNames& names = {}) {
  // The text goes through the real XML parser, so tests compare attribute values after unescaping.
  // If it does not parse, the failure is recorded and an empty element is returned.
  xml::NodeBudget budget;
  auto root = xml::parse(designmap(ex, names), budget);
  EXPECT_TRUE(root) << root.error();
  return root ? std::move(*root) : xml::El{};
}

// Names are returned as written, prefix included, so a package part shows up as "idPkg:Story" and
// cannot be mistaken for a plain "Story".
std::vector<std::string> locals(const xml::El& root) {
  std::vector<std::string> out;
  for (const xml::El& e : root.elements()) out.emplace_back(e.name.view());
  return out;
}

// Compares the full sequence of the root's children, so an element that is added, dropped or moved
// in the designmap shows up here and the expected list has to change with it.
TEST(IdmlExportDesignmap, RootChildrenInOrder) {
  doc::Document d = sample();
  d.layers.front().color = {0, 0, 255};  // "Blue"
  const ExportOptions options;
  Ex ex(d, options);
  // The designmap takes the part names as given and does not look for the parts, so made-up names
  // will do.
  const PartNames names{{"MasterSpreads/MasterSpread_u1.xml"}, {"Spreads/Spread_u2.xml"}, {"Stories/Story_u3.xml"}};
  const std::string text = designmap(ex, names);
  // Checked on the raw text, because the declaration and the aid instruction stand before the root
  // element and the parsed root does not hold them.
  EXPECT_TRUE(text.starts_with(std::string(xml::k_declaration) +
                               "<?aid style=\"50\" type=\"document\" readerVersion=\"6.0\" featureSet=\"257\" "
                               "product=\"16.0(1)\" ?>\n<Document "));
  xml::NodeBudget budget;
  const xml::El root = *xml::parse(text, budget);
  EXPECT_EQ(root.get("Name"), "Brochure.indd");
  EXPECT_EQ(root.get("Self"), "d");
  EXPECT_EQ(root.get("ActiveLayer"), uid(d.layers.front().id.value));
  EXPECT_EQ(root.get("StoryList"), uid(d.stories->begin()->first.value));
  std::vector<std::string> expected{"Language", "Language", "idPkg:Graphic", "idPkg:Fonts", "idPkg:Styles", "NumberingList",
                                    "idPkg:Preferences", "Condition", "TextVariable", "TextVariable",
                                    // the document's seven default variables
                                    "TextVariable", "TextVariable", "TextVariable", "TextVariable", "TextVariable",
                                    "TextVariable", "TextVariable", "Layer", "Layer", "idPkg:MasterSpread", "idPkg:Spread",
                                    "Section"};
  // The document's cross-reference formats, the eleven built-in ones.
  ASSERT_EQ(d.xref_formats->size(), 11u);
  // The count comes from the document so that the list follows its formats; the assertion above
  // pins that count to eleven.
  expected.insert(expected.end(), d.xref_formats->size(), "CrossReferenceFormat");
  expected.insert(expected.end(), {"idPkg:Story", "ColorGroup"});
  EXPECT_EQ(locals(root), expected);
  ASSERT_EQ(d.text_variables->size(), 7u);
  std::vector<const xml::El*> layers;
  for (const xml::El& layer : root.find_all("Layer")) layers.push_back(&layer);
  ASSERT_EQ(layers.size(), 2u);
  // The last layer first.
  EXPECT_EQ(layers[0]->get("Name"), "Notes");
  EXPECT_EQ(layers[0]->prop_el("LayerColor")->get("type"), "list");
  // A colour that matches no named layer colour is written as a list of three numbers.
  // text_content() joins the items 1, 2 and 3 without a separator, hence "123". The first layer's
  // 0, 0, 255 has a name and is written as "Blue".
  EXPECT_EQ(layers[0]->prop_el("LayerColor")->text_content(), "123");
  EXPECT_EQ(layers[1]->prop("LayerColor"), "Blue");
  const xml::El* condition = root.find("Condition");
  EXPECT_EQ(condition->get("Self"), "Condition/Draft%3a1");
  // Unlike a layer's colour, a condition's colour is a single attribute with its components
  // separated by spaces.
  EXPECT_EQ(condition->get("IndicatorColor"), "255 0 10");
  EXPECT_EQ(condition->get("Visible"), "false");
  // The marker that looks like a processing instruction is ordinary text within the attribute's
  // value. Its angle bracket has to be escaped in the file, and the parser gives it back as it
  // was.
  EXPECT_EQ(root.find("TextVariable")->get("Self"), "dTextVariablen<?AID 001b?>TV XRefChapterNumber");
  EXPECT_EQ(root.find("Language")->get("DoubleQuotes"), "\"\"");
}

// A document with no title, layers, pages or stories still gives a root that parses: the name is
// just the extension and the active layer is "n", the value for no reference.
TEST(IdmlExportDesignmap, TitleLayersAndEmptyDocument) {
  doc::Document d;
  const ExportOptions options;
  Ex ex(d, options);
  const xml::El root = designmap_of(ex);
  EXPECT_EQ(root.get("Name"), ".indd");
  EXPECT_EQ(root.get("ActiveLayer"), "n");
  // The attribute is present with an empty value, which differs from a missing one, for which
  // get() gives std::nullopt.
  EXPECT_EQ(root.get("StoryList"), "");
  EXPECT_EQ(root.find("Layer"), nullptr);
  EXPECT_EQ(root.find("Section"), nullptr);  // no page to start one on
  EXPECT_EQ(root.find("Index"), nullptr);
}

// Section lengths are worked out from the start pages. They are put in page order first, and a
// section is invented for the leading pages if none starts at page 0.
TEST(IdmlExportDesignmap, Sections) {
  struct Case {
    std::vector<std::uint64_t> starts;
    std::vector<std::string> lengths;
  };
  // Five pages; a section starting past the last page is left out, two on one page give length 1.
  const std::vector<Case> cases = {
      {{}, {"5"}}, {{0}, {"5"}}, {{2}, {"2", "3"}}, {{4, 1}, {"1", "3", "1"}}, {{0, 7}, {"5"}}, {{0, 2, 2}, {"2", "1", "3"}}};
  for (const Case& c : cases) {
    doc::Document d = doc::make_document({.pages = 5, .facing_pages = false});
    // Drops whatever sections make_document set up, so that the lengths depend on the case alone.
    d.sections.clear();
    for (std::uint64_t start : c.starts) d.sections.push_back(section(start, 3));
    const ExportOptions options;
    Ex ex(d, options);
    std::vector<std::string> lengths;
    for (const xml::El& s : section_els(ex)) lengths.emplace_back(*s.get("Length"));
    EXPECT_EQ(lengths, c.lengths) << fmt::format("{}", c.starts);
  }
  doc::Document d = doc::make_document({.pages = 5, .facing_pages = false});
  // The single section starts on the third page, so two elements come out, the first of them
  // invented for the pages before it.
  d.sections = {section(2, std::nullopt)};
  d.sections[0].style = doc::NumberStyle::lower_roman;
  d.sections[0].prefix = "A";
  d.sections[0].marker = "M";
  const ExportOptions options;
  Ex ex(d, options);
  const std::vector<xml::El> sections = section_els(ex);
  ASSERT_EQ(sections.size(), 2u);
  // The invented section starts numbering at 1 and does not continue from anything. The real one
  // has no start number, so it continues and leaves out PageNumberStart altogether.
  EXPECT_EQ(sections[0].get("PageNumberStart"), "1");
  EXPECT_EQ(sections[0].get("ContinueNumbering"), "false");
  // The counter starts at next_id + 256 and steps before use, so the first section gets next_id +
  // 257. The invented section draws its id before the real one.
  EXPECT_EQ(sections[0].get("Self"), uid(d.next_id + 257));
  EXPECT_EQ(sections[1].get("Self"), uid(d.next_id + 258));
  EXPECT_EQ(sections[1].get("ContinueNumbering"), "true");
  EXPECT_EQ(sections[1].get("PageNumberStart"), std::nullopt);
  // Sections count pages across the whole document, while pages are stored inside spreads.
  // page_loc(2) turns the index into a spread and a page in it, whose id is the expected
  // PageStart.
  const doc::PageLoc third = *d.page_loc(2);
  EXPECT_EQ(sections[1].get("PageStart"), uid((*d.spreads)[third.spread]->pages[third.page].id.value));
  EXPECT_EQ(sections[1].prop("PageNumberStyle"), "LowerRoman");
  // Compares the complete list of attribute names in order. The numbering style is missing from it
  // because it is written as a child under Properties, which prop() reads.
  std::vector<std::string> order;
  for (const auto& [name, value] : sections[1].attrs) order.emplace_back(name.view());
  EXPECT_EQ(order, (std::vector<std::string>{"Self", "Length", "Name", "ContinueNumbering", "IncludeSectionPrefix",
                                             "Marker", "PageStart", "SectionPrefix"}));
}

// Tables are gathered from the sets that styles use and are keyed by name. They come out sorted,
// so Alpha precedes Mine; of two sets with the same name the later one is kept, and a set with no
// name gets no table.
TEST(IdmlExportDesignmap, KinsokuTablesInUseByName) {
  doc::Document d;
  auto with_set = [](std::string style, std::string name, std::string no_start) {
    doc::Kinsoku set;
    set.name = std::move(name);
    set.no_start = std::move(no_start);
    doc::ParagraphStyle out;
    out.name = std::move(style);
    out.para.set_kinsoku(std::move(set));
    return out;
  };
  doc::Styles& styles = d.styles_mut();
  styles.paragraph.push_back(with_set("A", "Mine", "first"));
  styles.paragraph.push_back(with_set("B", "Mine", "second"));
  styles.paragraph.push_back(with_set("C", "", "nameless"));
  styles.paragraph.push_back(with_set("D", "Alpha", "a"));
  const ExportOptions options;
  Ex ex(d, options);
  const xml::El root = designmap_of(ex);
  std::vector<std::string> tables;
  for (const xml::El& t : root.find_all("KinsokuTable")) tables.push_back(fmt::format("{}={}", *t.get("Self"), *t.get("CantBeginLineChars")));
  EXPECT_EQ(tables, (std::vector<std::string>{"KinsokuTable/Alpha=a", "KinsokuTable/Mine=second"}));
}

// Covers the two places where the designmap draws ids of its own in this document: one for each
// hyperlink and one for the colour group.
TEST(IdmlExportDesignmap, RootColourGroupAndHyperlinks) {
  doc::Document d;
  d.swatches.make_mut() = color::default_swatches();  // the four special ones among them
  d.swatches.make_mut().push_back(color::Swatch::color("[Paper]", color::Color::rgb(0, 0, 0)));  // a repeated name
  const ExportOptions options;
  Ex ex(d, options);
  // The designmap writes one Hyperlink for each entry in this list, so entries have to be there
  // before it runs. The 9 is the number of the destination anchor and returns in both the key and
  // the Destination.
  ex.xref_links.push_back({"u400", 9});
  // The counter holds the last value handed out, so the next id is this plus one.
  const std::uint64_t before = ex.counter();
  const xml::El root = designmap_of(ex);
  const xml::El* hyperlink = root.find("Hyperlink");
  ASSERT_NE(hyperlink, nullptr);
  EXPECT_EQ(hyperlink->get("Self"), uid(before + 1));
  EXPECT_EQ(hyperlink->get("DestinationUniqueKey"), "9");
  EXPECT_EQ(hyperlink->prop("Destination"), "HyperlinkTextDestination/a9");
  const xml::El* group = root.find("ColorGroup");
  ASSERT_NE(group, nullptr);
  std::vector<std::string> members;
  for (const xml::El& m : group->elements()) members.push_back(fmt::format("{} {}", *m.get("Self"), *m.get("SwatchItemRef")));
  std::vector<std::string> want;
  std::vector<std::string> seen;
  for (const color::Swatch& s : *d.swatches) {
    const std::string self = ex.sw(s.name);
    // Two swatches can resolve to the same Self, as the repeated [Paper] does here. A group member
    // is written for the first of them alone.
    if (std::ranges::find(seen, self) != seen.end()) continue;
    // A member's id is made from the group's id and its hexadecimal position among the members
    // written, so members take nothing from the counter. A skipped duplicate leaves no gap in the
    // positions.
    want.push_back(fmt::format("u{:x}ColorGroupSwatch{:x} {}", before + 2, seen.size(), self));
    seen.push_back(self);
  }
  EXPECT_EQ(members, want);
  EXPECT_EQ(members.size(), d.swatches->size() - 1);
  EXPECT_EQ(ex.counter(), before + 2);  // the hyperlink's id, then the group's
}

// Each kind of variable has its own type name, preference element and attribute list. The ids must
// be unique across the document, so the set of used ids is passed from one call to the next.
TEST(IdmlExportResources, TextVariablesByKindWithUniqueIds) {
  namespace k = doc::var_kind;
  const auto var = [](std::string name, doc::VarKind kind) {
    doc::TextVariable v = doc::TextVariable::make(std::move(name), std::move(kind));
    // Both characters need escaping in XML text. The element is inspected before it is written, so
    // they are expected here in plain form.
    v.before = "<";
    v.after = "\"";
    return v;
  };
  struct Case {
    doc::TextVariable variable;
    std::string self, type, element;
    std::vector<std::string> attrs;  // name=value after TextBefore, TextAfter last unless imported
  };
  // The order matters: the second "A:b" finds its id taken and gets " 2". A name that really
  // contains "%3a" has its percent sign escaped to "%253a", so it cannot collide with an escaped
  // colon. The last flag of a running header picks character styles over paragraph styles, and
  // "[None]" among character styles becomes the built-in "$ID/[No character style]".
  const std::vector<Case> cases = {
      {var("A:b", k::Custom{"x<y"}), "dTextVariablenA%3ab", "CustomTextType", "CustomTextVariablePreference",
       {"Contents=x<y"}},
      {var("A:b", k::LastPageNumber{true}), "dTextVariablenA%3ab 2", "LastPageNumberType",
       "PageNumberVariablePreference", {"Format=Current", "Scope=SectionScope"}},
      {var("A%3ab", k::ChapterNumber{}), "dTextVariablenA%253ab", "ChapterNumberType",
       "ChapterNumberVariablePreference", {"Format=Current"}},
      {var("F", k::FileName{true}), "dTextVariablenF", "FileNameType", "FileNameVariablePreference",
       {"IncludePath=false", "IncludeExtension=true"}},
      {var("C", k::CreationDate{"yyyy"}), "dTextVariablenC", "CreationDateType", "DateVariablePreference",
       {"Format=yyyy"}},
      {var("M", k::ModificationDate{"MM"}), "dTextVariablenM", "ModificationDateType", "DateVariablePreference",
       {"Format=MM"}},
      {var("O", k::OutputDate{"dd"}), "dTextVariablenO", "OutputDateType", "DateVariablePreference", {"Format=dd"}},
      {var("H", k::RunningHeader{"Head:1", doc::Use::last_on_page, false}), "dTextVariablenH",
       "MatchParagraphStyleType", "MatchParagraphStylePreference",
       {"AppliedParagraphStyle=ParagraphStyle/Head\\%3a1", "SearchStrategy=LastOnPage", "ChangeCase=None",
        "DeleteEndPunctuation=false"}},
      {var("R", k::RunningHeader{"[None]", doc::Use::first_on_page, true}), "dTextVariablenR",
       "MatchCharacterStyleType", "MatchCharacterStylePreference",
       {"AppliedCharacterStyle=CharacterStyle/$ID/[No character style]", "SearchStrategy=FirstOnPage",
        "ChangeCase=None", "DeleteEndPunctuation=false"}},
      {var("I", k::Imported{"XType", "res", "XPref", {{{"K", "V"}}}}), "dTextVariablenI", "XType", "XPref", {"K=V"}},
      {var("J", k::Imported{"YType", "res", "", {}}), "dTextVariablenJ", "YType", "", {}},
  };
  std::unordered_set<std::string> used;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.self);
    const xml::El el = designmap_res::text_variable_el(c.variable, used);
    EXPECT_EQ(attr(el, "Self"), c.self);
    EXPECT_EQ(attr(el, "Name"), c.variable.name);
    EXPECT_EQ(attr(el, "VariableType"), c.type);
    const xml::El* pref = el.elements().empty() ? nullptr : &el.elements().front();
    // An imported variable may have come without a preference element. It is then written without
    // a child, and there are no attributes left to compare.
    if (c.element.empty()) {
      EXPECT_EQ(pref, nullptr);
      continue;
    }
    ASSERT_NE(pref, nullptr);
    EXPECT_EQ(pref->name.view(), c.element);
    std::vector<std::string> got;
    for (const auto& [name, value] : pref->attrs) got.push_back(fmt::format("{}={}", name.view(), value));
    std::vector<std::string> want = c.attrs;
    // Imported variables keep exactly the attributes they were read with. The other kinds have the
    // text before and after wrapped around their own attributes, first and last.
    if (!std::holds_alternative<k::Imported>(c.variable.kind)) {
      want.insert(want.begin(), "TextBefore=<");
      want.push_back("TextAfter=\"");
    }
    EXPECT_EQ(got, want);
  }
  // One id was recorded for each variable, so no two cases ended up sharing one.
  EXPECT_EQ(used.size(), cases.size());
}

TEST(IdmlExportResources, XmpDatesAndLayerColours) {
  // The value -1 checks that times before 1970 count backwards: it has to give the last second of
  // 1969, which division that rounds towards zero would get wrong.
  for (const auto& [seconds, text] : std::vector<std::pair<std::int64_t, std::string>>{
           {0, "1970-01-01T00:00:00Z"}, {59, "1970-01-01T00:00:59Z"}, {-1, "1969-12-31T23:59:59Z"},
           {1'700'000'123, "2023-11-14T22:15:23Z"}})
    EXPECT_EQ(designmap_res::xmp_date(seconds), text) << seconds;
  doc::Document d;
  d.created = 60;
  // A modified time of zero or less counts as not set, and the created time, 60 seconds, is shown
  // in its place. The value 1 is kept although it is earlier than the created time, so the two are
  // not compared.
  for (const auto& [modified, shown] :
       std::vector<std::pair<std::int64_t, std::string>>{{0, "1970-01-01T00:01:00Z"}, {-5, "1970-01-01T00:01:00Z"},
                                                         {1, "1970-01-01T00:00:01Z"}}) {
    d.modified = modified;
    const std::string xmp = designmap_res::metadata_xmp(d);
    EXPECT_NE(xmp.find("<xmp:ModifyDate>" + shown + "</xmp:ModifyDate>"), std::string::npos) << modified;
    EXPECT_NE(xmp.find("<xmp:CreateDate>1970-01-01T00:01:00Z</xmp:CreateDate>"), std::string::npos);
  }
}

// [SECTION] The package

std::vector<std::string> entry_names(const std::vector<Part>& parts) {
  std::vector<std::string> out;
  for (const Part& p : parts) out.push_back(p.name);
  return out;
}

// The order in the package differs from the order in which the parts are written. The invented ids
// reveal the latter, since a part written earlier holds lower numbers.
TEST(IdmlExportEntry, PackageOrderAndOrderOfWork) {
  doc::Document d = sample(4);
  const ExportOptions options;
  Ex ex(d, options);
  const std::vector<Part> parts = build(ex);
  // The seven fixed parts. The mimetype entry is not among them, because it is added when the
  // parts are packed.
  std::vector<std::string> want = {"META-INF/container.xml", "META-INF/metadata.xml", "designmap.xml",
                                   "Resources/Graphic.xml",  "Resources/Fonts.xml",   "Resources/Styles.xml",
                                   "Resources/Preferences.xml"};
  for (const auto& spread : *d.parents) want.push_back(parent_entry(spread->id));
  for (const auto& spread : *d.spreads) want.push_back(spread_entry(spread->id));
  for (const auto& [id, story] : *d.stories) want.push_back(story_entry(id));
  EXPECT_EQ(entry_names(parts), want);
  EXPECT_EQ(parts[0].text, container_xml());
  // The size test further down counts this part as 240 bytes in its package total, so the two
  // numbers must change together.
  EXPECT_EQ(container_xml().size(), 240u);
  // The styles part is written before the designmap and its five root groups take the first
  // invented ids; the fonts part one for the family the root paragraph style names; the sections
  // come before the colour group in the designmap, so the next id goes to the first section.
  xml::NodeBudget budget;
  // The parts are picked by their position in the list checked above: 2 is the designmap, 4 the
  // fonts and 5 the styles.
  const xml::El styles = *xml::parse(parts[5].text, budget);
  EXPECT_EQ(styles.find("RootCharacterStyleGroup")->get("Self"), uid(d.next_id + 257));
  EXPECT_EQ(styles.find("RootParagraphStyleGroup")->get("Self"), uid(d.next_id + 258));
  EXPECT_EQ(styles.find("RootCellStyleGroup")->get("Self"), uid(d.next_id + 259));
  EXPECT_EQ(styles.find("RootTableStyleGroup")->get("Self"), uid(d.next_id + 260));
  const xml::El root = *xml::parse(parts[2].text, budget);
  EXPECT_EQ(styles.find("RootObjectStyleGroup")->get("Self"), uid(d.next_id + 261));
  const xml::El fonts = *xml::parse(parts[4].text, budget);
  // A font family's id has the prefix "di" in place of "u", but its number comes from the same
  // counter.
  EXPECT_EQ(fonts.find("FontFamily")->get("Self"), fmt::format("di{:x}", d.next_id + 262));
  EXPECT_EQ(root.find("Section")->get("Self"), uid(d.next_id + 263));
}

// Examines the archive with several independent zip readers, because a package can have valid
// contents and still break the rules on how its first entry is stored.
TEST_F(IdmlExportPackage, PackageFormAsZipToolsReadIt) {
  const doc::Document d = sample();
  const Bytes first = exported(d);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, exported(d));  // the same bytes every time
  const std::string path = save(first);
  const std::string again = save(exported(d), "again.idml");
  EXPECT_EQ(run_command("cmp " + shell_quote(path) + " " + shell_quote(again)).status, 0);
  EXPECT_EQ(run_command("unzip -tq " + shell_quote(path)).status, 0);
  EXPECT_EQ(run_command("/usr/bin/python3 -m zipfile -t " + shell_quote(path)).status, 0);

  const test_tools::ToolRun verbose = run_command("zipinfo -v " + shell_quote(path));
  ASSERT_EQ(verbose.status, 0);
  // One block per entry: name, method, size, extra-field length and date.
  std::vector<std::string> names, methods, dates;
  std::vector<std::string> extras;
  for (const std::string& line : test_tools::lines_of(verbose.out)) {
    if (line.starts_with("Central directory entry #")) continue;
    // The search for the colon starts 30 characters into the label, so it finds the one that ends
    // the label, and the colons of the time itself stay in the value.
    if (const auto at = line.find("file last modified on (DOS date/time):"); at != std::string::npos)
      dates.push_back(line.substr(line.find(':', at + 30) + 1));
    if (const auto at = line.find("compression method:"); at != std::string::npos)
      methods.push_back(line.substr(line.find_first_not_of(' ', at + 19)));
    if (const auto at = line.find("length of extra field:"); at != std::string::npos)
      extras.push_back(line.substr(line.find_first_not_of(' ', at + 22)));
  }
  const test_tools::ToolRun listing = run_command("zipinfo -1 " + shell_quote(path));
  // The verbose report is used for the other fields, and the names come from a plain listing in
  // the same order, so index i means the same entry in each vector. The size checks below guard
  // that pairing.
  names = test_tools::lines_of(listing.out);
  ASSERT_GE(names.size(), 8u);
  EXPECT_EQ(names[0], "mimetype");
  ASSERT_EQ(methods.size(), names.size());
  // The media type must be the first entry, uncompressed and without an extra field. After a
  // 30-byte local header and the 8-byte name its text then begins at byte 38, where a reader can
  // recognise the format without unpacking anything.
  EXPECT_EQ(methods[0], "none (stored)");
  for (std::size_t i = 1; i < methods.size(); ++i) EXPECT_TRUE(methods[i].starts_with("deflated")) << names[i];
  ASSERT_EQ(extras.size(), names.size());
  EXPECT_EQ(extras[0], "0 bytes");
  ASSERT_EQ(dates.size(), names.size());
  // The zip format cannot hold a date before 1980, so its first day serves as a constant. A real
  // clock time here would make two exports of the same document differ.
  for (const std::string& date : dates) EXPECT_EQ(date.substr(date.find_first_not_of(' ')), "1980 Jan 1 00:00:00");
  const test_tools::ToolRun mimetype = run_command("unzip -p " + shell_quote(path) + " mimetype");
  // An exact match also rules out a line break after the media type.
  EXPECT_EQ(mimetype.out, k_media_type);
  EXPECT_EQ(mimetype.out.size(), 43u);
}

// The checker's findings as (reference attribute, target kind) for the references it could not
// resolve, and every other problem whole.
std::set<std::string> problem_kinds(const base::json::Value& report) {
  std::set<std::string> kinds;
  for (const auto& p : report["problems"]) {
    const std::string text = p.get<std::string>();
    const auto names = text.find(" names no element: ");
    kinds.insert(names == std::string::npos ? text : text.substr(0, text.find(" in ")));
  }
  return kinds;
}

TEST_F(IdmlExportPackage, EveryPartIsWellFormedAndThePackageChecks) {
  doc::Document bare;
  bare.swatches.make_mut() = color::default_swatches();
  // Leaves just the special swatches, giving a document without pages, layers or stories that
  // still has a swatch list.
  bare.swatches.make_mut().erase_if([](const color::Swatch& s) { return !s.is_special(); });
  for (const std::uint64_t pages : {0u, 1u, 6u}) {
    doc::Document d = pages == 0 ? bare : sample(pages);
    // The extra section begins on the last page. With a single page that is page 0, so the
    // shortest case is covered as well.
    if (pages > 0) d.sections.push_back(section(pages - 1, 9));
    const std::string path = save(exported(d));
    const std::filesystem::path out = dir / "parts";
    ASSERT_EQ(run_command(fmt::format("unzip -qo {} -d {}", shell_quote(path), shell_quote(out.string()))).status, 0);
    std::size_t parts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
      // The mimetype entry is unpacked too but has no .xml extension, so neither the count nor
      // xmllint takes it in.
      if (entry.path().extension() != ".xml") continue;
      ++parts;
      EXPECT_EQ(run_command("xmllint --noout " + shell_quote(entry.path().string()) + " 2>&1").status, 0) << entry.path();
    }
    // Seven fixed parts, then one for each parent spread, spread and story.
    EXPECT_EQ(parts, 7 + d.parents->size() + d.spreads->size() + d.stories->size());
    // VT_IDML_CHECKER is a string literal supplied by the build; it is joined to the literals on
    // either side at compile time.
    const test_tools::ToolRun checked = run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + shell_quote(path));
    ASSERT_EQ(checked.status, 0) << checked.out;
    const auto report = base::json::parse(checked.out);
    ASSERT_TRUE(report) << checked.out;
    // The styles are the styles writer's elements, which is not built yet; nothing else may be
    // found.
    const std::set<std::string> kinds = problem_kinds(*report);
    EXPECT_TRUE(std::ranges::all_of(kinds, names_a_style)) << checked.out;
    if (pages == 0) {
      // No frame, so no object style; the running header's paragraph style is still named.
      EXPECT_FALSE(kinds.contains("AppliedObjectStyle of TextFrame")) << checked.out;
    }
    EXPECT_GT((*report)["selfs"].get<std::int64_t>(), 3);
    // The next document is unpacked into the same folder. Files left from this one would be
    // counted with its parts and checked again.
    std::filesystem::remove_all(out);
  }
}

// Makes sure the checker can fail, since the test above relies on it finding little to report.
TEST_F(IdmlExportPackage, TheCheckerFindsWhatItLooksFor) {
  // A package with a repeated Self, a reference to nothing and a part the designmap does not list.
  const std::string ns(k_packaging_namespace);
  // The Self "d" is used by both the root and the layer, and ActiveLayer names "u77", which no
  // element has. StoryList names "u9", which the story part does define, so it must not be
  // reported.
  const std::string designmap = "<Document xmlns:idPkg=\"" + ns +
                                "\" Self=\"d\" StoryList=\"u9\" ActiveLayer=\"u77\"><Layer Self=\"d\"/>"
                                "<idPkg:Story src=\"Stories/Story_u9.xml\"/></Document>";
  const std::string story = "<idPkg:Story xmlns:idPkg=\"" + ns + "\"><Story Self=\"u9\"/></idPkg:Story>";
  ASSERT_TRUE(test_tools::python_zip((dir / "bad.idml").string(), {{"mimetype", std::string(k_media_type)},
                                                                  {"designmap.xml", designmap},
                                                                  {"Stories/Story_u9.xml", story},
                                                                  {"Spreads/Spread_u1.xml", "<x/>"}}));
  const test_tools::ToolRun checked = run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + shell_quote((dir / "bad.idml").string()));
  const auto report = base::json::parse(checked.out);
  ASSERT_TRUE(report) << checked.out;
  std::vector<std::string> problems;
  for (const auto& p : (*report)["problems"]) problems.push_back(p.get<std::string>());
  // Three faults are planted in the parts, and the mimetype entry of this archive is reported as
  // well, which makes four. The checks below also fix the order of the findings.
  ASSERT_EQ(problems.size(), 4u) << checked.out;
  EXPECT_NE(problems[0].find("mimetype is not the stored"), std::string::npos);
  EXPECT_NE(problems[1].find("Self d"), std::string::npos);
  EXPECT_NE(problems[2].find("ActiveLayer of Document in designmap.xml names no element: u77"), std::string::npos);
  EXPECT_NE(problems[3].find("designmap lists"), std::string::npos);
}

TEST_F(IdmlExportPackage, ExiftoolReadsTheDocumentsTimes) {
  struct Case {
    std::int64_t created, modified;
    std::string shown;
  };
  // In the first case the modified time of 0 gives way to the created time, so the last second of
  // 1969 is shown twice. In the second, 4,102,444,859 is beyond the signed 32-bit range, so a
  // narrower time anywhere on the way would show a wrong year.
  const std::vector<Case> cases = {{-1, 0, "1969-12-31T23:59:59 1969-12-31T23:59:59"},
                                   {1'700'000'000, 4'102'444'859, "2023-11-14T22:13:20 2100-01-01T00:00:59"}};
  for (const Case& c : cases) {
    doc::Document d;
    d.created = c.created;
    d.modified = c.modified;
    const std::string path = save(exported(d));
    const std::string xmp = (dir / "metadata.xmp").string();
    ASSERT_EQ(run_command("unzip -p " + shell_quote(path) + " META-INF/metadata.xml > " + shell_quote(xmp)).status, 0);
    // -s3 prints bare values, one to a line in the order asked for, so the first line is the
    // created time. The -d format leaves out the time zone, which is why the expected texts have
    // no Z.
    const test_tools::ToolRun read =
        run_command("exiftool -s3 -d '%Y-%m-%dT%H:%M:%S' -XMP:CreateDate -XMP:ModifyDate " + shell_quote(xmp));
    ASSERT_EQ(read.status, 0);
    const std::vector<std::string> lines = test_tools::lines_of(read.out);
    ASSERT_EQ(lines.size(), 2u) << read.out;
    EXPECT_EQ(lines[0] + " " + lines[1], c.shown);
  }
}

// The smallest package: the mimetype entry and the seven fixed parts, with
// Resources/Preferences.xml at index 7 as the last.
TEST(IdmlExportEntry, DocumentWithoutSpreadsOrStoriesGivesEightEntries) {
  doc::Document d;
  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  auto archive = format::Archive::open(*bytes);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(archive->entry_count(), 8u);
  EXPECT_EQ(archive->entry_name(0), "mimetype");
  EXPECT_EQ(archive->entry_name(7), "Resources/Preferences.xml");
}

TEST(IdmlExportEntry, WriterRefusalIsAnErrorAtEveryEntry) {
  const doc::Document d = sample(2);
  const ExportOptions options;
  Ex ex(d, options);
  const std::vector<Part> parts = build(ex);
  // The mimetype is entry 0 and the parts follow from 1, so there is one more entry than there are
  // parts and the loop has to include parts.size().
  for (std::size_t k = 0; k <= parts.size(); ++k) {
    PackSettings settings;
    std::vector<std::size_t> asked;
    // The hook is asked before each entry, and a returned text makes pack() stop with that message
    // after its own prefix. It captures by reference, which works because `k` and `asked` outlive
    // the call to pack().
    settings.refuse_entry = [&](std::size_t entry) -> std::optional<std::string> {
      asked.push_back(entry);
      if (entry == k) return "No space left in the test";
      return std::nullopt;
    };
    auto bytes = pack(parts, settings);
    ASSERT_FALSE(bytes) << k;
    EXPECT_EQ(bytes.error(), "IDML export: No space left in the test");
    EXPECT_EQ(asked.size(), k + 1);  // nothing is written past the refusal
  }
  // A hook that refuses nothing must not change the outcome, so the failures above come from the
  // returned message and not from having a hook.
  PackSettings none;
  none.refuse_entry = [](std::size_t) -> std::optional<std::string> { return std::nullopt; };
  EXPECT_TRUE(pack(parts, none));
}

// The sizes are checked at export so that a package the importer would turn down is reported here.
// Both limits are inclusive: exactly 1000 bytes against a limit of 1000 passes, and one byte less
// in the limit fails.
TEST(IdmlExportEntry, SizesTheImportWouldRefuse) {
  std::vector<Part> parts = {{"META-INF/container.xml", std::string(container_xml())},
                             {"Spreads/Spread_u1.xml", std::string(1000, 'x')},
                             {"Stories/Story_u2.xml", std::string(400, 'y')}};
  // The package total counts uncompressed sizes and includes the mimetype: 43 + 240 + 1000 + 400 =
  // 1683.
  const std::uint64_t total = k_media_type.size() + 240 + 1000 + 400;
  struct Case {
    PackageLimits limits;
    bool advise;
    std::string error;  // empty: packed
  };
  // The advice about linked images is added to the same message when advise_linking is set, so
  // each limit is tried with it and without it.
  const std::vector<Case> cases = {
      {{1000, total}, true, ""},
      {{999, total}, true,
       "IDML export: Spreads/Spread_u1.xml would be 1000 bytes, more than the 999-byte part limit; export with images "
       "linked instead"},
      {{999, total}, false, "IDML export: Spreads/Spread_u1.xml would be 1000 bytes, more than the 999-byte part limit"},
      {{1000, total - 1}, true,
       fmt::format("IDML export: the package would be {} bytes, more than the {}-byte package limit; export with images "
                   "linked instead",
                   total, total - 1)},
      {{1000, total - 1}, false,
       fmt::format("IDML export: the package would be {} bytes, more than the {}-byte package limit", total, total - 1)},
  };
  for (const Case& c : cases) {
    PackSettings settings;
    settings.limits = c.limits;
    settings.advise_linking = c.advise;
    auto bytes = pack(parts, settings);
    EXPECT_EQ(bytes ? std::string() : bytes.error(), c.error);
  }
  // Without explicit settings the exporter applies the named limits, so leaving them out does not
  // switch the checks off.
  EXPECT_EQ(PackSettings{}.limits.part, k_part_limit);
  EXPECT_EQ(PackSettings{}.limits.budget, k_package_budget);
}

// A rectangle inside `groups` groups nested one in another, on the first spread.
doc::Document nested_groups(std::size_t groups) {
  doc::Document d = doc::make_document({});
  const doc::LayerId layer = d.layers.front().id;
  doc::Item inner = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::rectangle,
                                    geom::shapes::rectangle({0, 0, 10, 10}));
  // Builds from the inside out: the item made so far moves into a new group, which then becomes
  // the inner item of the next round. With zero groups the rectangle itself goes on the spread.
  for (std::size_t i = 0; i < groups; ++i) {
    doc::Item group = doc::Item::make(doc::ItemId{d.alloc()}, layer, doc::Shape::group, {});
    doc::Content::Group content;
    content.items.push_back(base::Shared<doc::Item>(std::move(inner)));
    group.content.kind = doc::Block<doc::Content::Group>(std::move(content));
    inner = std::move(group);
  }
  d.spreads.make_mut()[0].make_mut().items.push_back(base::Shared<doc::Item>(std::move(inner)));
  return d;
}

// Gives the first spread's part, which is where nested_groups puts its items; "MasterSpreads/"
// does not match the prefix. There must be at least one spread part, and the reference is good
// only as long as `parts` lives.
const Part& spread_part_of(const std::vector<Part>& parts) {
  return *std::ranges::find_if(parts, [](const Part& p) { return p.name.starts_with("Spreads/"); });
}

TEST(IdmlExportEntry, GroupsNestedDeeperThanTheImportReadsAreRefused) {
  // Each group adds one level: find the count that reaches the reader's limit exactly.
  const doc::Document one = nested_groups(1);
  const ExportOptions options;
  Ex probe(one, options);
  // The depth is copied out within this expression, before the temporary vector from build() is
  // destroyed.
  const std::size_t base_depth = spread_part_of(build(probe)).depth;
  ASSERT_LT(base_depth, xml::k_max_depth);
  // One group gives base_depth and each further group adds one, so n groups reach base_depth + n -
  // 1. Setting that equal to the limit gives this count. If base_depth were 6, then 251 groups
  // would reach 256.
  const std::size_t at_limit = xml::k_max_depth - base_depth + 1;
  for (const std::size_t groups : {at_limit, at_limit + 1}) {
    const doc::Document d = nested_groups(groups);
    Ex ex(d, options);
    // build() records the depth and does not refuse it, so the part that is too deep can still be
    // examined. The refusal comes from the full export below.
    const std::vector<Part> parts = build(ex);
    const Part& spread = spread_part_of(parts);
    const bool fits = groups == at_limit;
    EXPECT_EQ(spread.depth, xml::k_max_depth + (fits ? 0 : 1));
    // The writer's count is the reader's.
    auto parsed = xml::parse(spread.text);
    // The parser must accept the text exactly when the writer's count is within the limit. If the
    // two counted differently, the export could pass a package that cannot be opened again.
    EXPECT_EQ(parsed.has_value(), fits) << (parsed ? std::string() : parsed.error());
    auto bytes = export_idml_with(d, {});
    if (fits) {
      EXPECT_TRUE(bytes) << bytes.error();
    } else {
      ASSERT_FALSE(bytes);
      EXPECT_EQ(bytes.error(), fmt::format("IDML export: {} would nest 257 elements inside one another, more than the "
                                           "256 the import reads; ungroup the most deeply nested groups",
                                           spread.name));
    }
  }
}

TEST(IdmlExportEntry, TheImportReadsThePackageBack) {
  // The package reader and the gathering find every part listed, and the whole import opens it
  // (the round trips of the parts' contents are export_spreads_test.cpp's and the others').
  const doc::Document d = sample(3);
  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes);
  auto package = Package::open(*bytes);
  ASSERT_TRUE(package) << package.error().text();
  xml::NodeBudget nodes;
  import::Report report;
  auto gathered = import::gather(*package, nodes, report);
  ASSERT_TRUE(gathered) << gathered.error().text();
  // The importer must have nothing to remark on; a package that opens but leaves notes in the
  // report fails here.
  EXPECT_TRUE(report.entries().empty());
  std::size_t stories = 0, spreads = 0, parents = 0;
  for (const xml::El& e : gathered->elements) {
    // The comparison adds 1 or 0. Counting by element name shows that each story, spread and
    // parent spread was reached through the designmap's list.
    stories += e.local() == "Story";
    spreads += e.local() == "Spread";
    parents += e.local() == "MasterSpread";
  }
  EXPECT_EQ(stories, d.stories->size());
  EXPECT_EQ(spreads, d.spreads->size());
  EXPECT_EQ(parents, d.parents->size());
  import::Importer importer({}, {});
  ASSERT_TRUE(import::read_metadata(*package, importer));
  // The times travel as date text in the metadata part and must come back as the same number of
  // seconds. The sample's two times differ, so swapping them would be noticed.
  EXPECT_EQ(importer.created, d.created);
  EXPECT_EQ(importer.modified, d.modified);
  // And the whole import opens it.
  auto back = import::import_idml(*bytes);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->spreads->size(), d.spreads->size());
}

}  // namespace
}  // namespace vt::idml::exporter
