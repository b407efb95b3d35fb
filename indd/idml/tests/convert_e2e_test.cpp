// Kit INDD files end to end: read, written as IDML, checked by the package checker and opened by
// the program's own IDML import with nothing repaired or left out, the document equal to what the
// kit file holds; then models no well-made file gives, each ending in a warning or an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "doc/anchored_items.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "idml/import/entry.h"
#include "indd/convert.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/write.h"
#include "indd/tests/kit/document.h"
#include "indd/tests/kit/swatches.h"
#include "indd/tests/kit/text_story.h"
#include "indd/tests/kit/xml.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;

PackageWriter real_writer() {
  return [](const Document& d, std::string_view name, std::vector<std::uint8_t>& out) { return write(d, name, out); };
}

/// One pageless spread and nothing else.
kit::Bytes empty_file(kit::Order o) {
  kit::Description d;
  d.order = o;
  d.spreads = {20};
  d.objects = {{20, 0x900, {kit::no_containers(o)}, {}}};
  return kit::document(d).bytes;
}

kit::Bytes framed_file(kit::Order o) { return kit::framed_text_document({u"Dear reader,", u"the text came along."}, o); }
kit::Bytes surrogate_file(kit::Order o) { return kit::text_document({u"Smile \U0001F600 and \U00020BB7"}, o); }
kit::Bytes table_file(kit::Order o) { return kit::framed_table_document(o); }
kit::Bytes styled_file(kit::Order o) { return kit::document(kit::styled_text_description(u"Body Copy", o)).bytes; }
kit::Bytes swatch_file(kit::Order o) { return kit::document(kit::swatch_description(o)).bytes; }
kit::Bytes cjk_file(kit::Order o) { return kit::text_document({u"縦組みの本文", u"한국어 문단"}, o); }

struct Scenario {
  std::string_view name;
  kit::Bytes (*file)(kit::Order);
  std::size_t spreads = 1, pages = 0, items = 0;
  std::vector<std::string> texts = {};
  std::vector<std::string> paragraph_styles = {};  ///< among the document's
  std::vector<std::string> swatches = {};          ///< among the document's
};

std::vector<std::string> story_texts(const doc::Document& d) {
  std::vector<std::string> out;
  for (const auto& [id, story] : *d.stories) out.push_back(story->text());
  std::ranges::sort(out);
  return out;
}

template <typename List>
bool holds_name(const List& list, const std::string& name) {
  return std::ranges::any_of(list, [&](const auto& entry) { return entry.name == name; });
}

TEST(ConvertEndToEnd, KitFilesOpenWithNothingRepairedAndEqualTheirDescription) {
  const std::vector<Scenario> scenarios = {
      {.name = "empty", .file = empty_file},
      {.name = "framed", .file = framed_file, .pages = 1, .items = 1, .texts = {"Dear reader,\nthe text came along."}},
      {.name = "surrogates", .file = surrogate_file, .texts = {"Smile \U0001F600 and \U00020BB7"}},
      {.name = "table", .file = table_file, .pages = 1, .items = 1},
      {.name = "styles", .file = styled_file, .texts = {"Styled text"}, .paragraph_styles = {"Body Copy"}},
      {.name = "swatches", .file = swatch_file, .texts = {"Swatches"}, .swatches = {"Brand Red", "Ocean", "Fade"}},
      {.name = "cjk", .file = cjk_file, .texts = {"縦組みの本文\n한국어 문단"}},
  };
  for (const Scenario& s : scenarios)
    for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
      SCOPED_TRACE(std::string(s.name) + (o == kit::Order::big ? " big" : " little"));
      auto c = indd::convert(s.file(o), std::string(s.name) + ".indd", real_writer());
      ASSERT_TRUE(c) << c.error().text();
      files::expect_checker_clean(c->idml, std::string(s.name) + ".idml");
      auto imported = vt::idml::import::import_idml_report_with_previews(c->idml, {}, {});
      ASSERT_TRUE(imported) << imported.error().reason;
      EXPECT_EQ(imported->report, std::vector<std::string>{});
      const doc::Document& d = imported->document;
      ASSERT_EQ(d.spreads->size(), s.spreads);
      EXPECT_EQ(d.page_count(), s.pages);
      EXPECT_EQ((*d.spreads)[0]->items.size(), s.items);
      if (!s.texts.empty()) {
        EXPECT_EQ(story_texts(d), s.texts);
      }
      for (const std::string& name : s.paragraph_styles) EXPECT_TRUE(holds_name(d.styles->paragraph, name)) << name;
      for (const std::string& name : s.swatches) EXPECT_TRUE(holds_name(*d.swatches, name)) << name;
    }
}

/// `file` converted by the real writer into a package the checker passes, and opened by our
/// import with nothing repaired or left out; none after a failure, which is added.
struct Opened {
  std::vector<std::uint8_t> idml;
  std::vector<Warning> warnings;  ///< the conversion's
  doc::Document document;
};
std::optional<Opened> open_clean(const kit::Bytes& file, const std::string& name) {
  auto c = indd::convert(file, name + ".indd", real_writer());
  if (!c) {
    ADD_FAILURE() << c.error().text();
    return std::nullopt;
  }
  files::expect_checker_clean(c->idml, name + ".idml");
  auto imported = vt::idml::import::import_idml_report_with_previews(c->idml, {}, {});
  if (!imported) {
    ADD_FAILURE() << imported.error().reason;
    return std::nullopt;
  }
  EXPECT_EQ(imported->report, std::vector<std::string>{});
  return Opened{std::move(c->idml), std::move(c->warnings), std::move(imported->document)};
}

// The footnote keeps its text in the note, the anchored rectangle its size in the story it is
// anchored in; both marks stand where the file had them.
TEST(ConvertEndToEnd, AFootnoteAndAnAnchoredFrameStayInTheirStory) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    const auto opened = open_clean(kit::framed_document(kit::noted_story(o, 0x1a0, 0x300), o), "noted");
    ASSERT_TRUE(opened);
    const doc::Document& d = opened->document;
    ASSERT_EQ(d.stories->size(), 1u);
    const doc::Story& story = *d.stories->begin()->second;
    EXPECT_EQ(story.text(), "See" + std::string(doc::mark_bytes(doc::MarkKind::footnote)) + " and " +
                                std::string(doc::mark_bytes(doc::MarkKind::object)) + ".");
    ASSERT_EQ(story.notes.size(), 1u);
    EXPECT_EQ(story.notes[0]->text.text(), "The note.");
    const std::vector<doc::AnchoredItem> anchored = doc::anchored_items(d);
    ASSERT_EQ(anchored.size(), 1u);
    EXPECT_EQ(anchored[0].story, d.stories->begin()->first);
    const geom::Rect box = anchored[0].item->inner_bounds();
    EXPECT_DOUBLE_EQ(box.width(), kit::k_anchored_box[0]);
    EXPECT_DOUBLE_EQ(box.height(), kit::k_anchored_box[1]);
    EXPECT_EQ((*d.spreads)[0]->items.size(), 1u) << "the anchored frame is no item of the spread";
  }
}

/// The framed file with a second page (61) beside the first, the layers 30 "Art" (unlocked,
/// shown, holding the frame) and 31 "Notes" (locked, hidden), and a section on each page: "A" numbered from 5 and
/// "B" from 1.
kit::Bytes layered_file(kit::Order o) {
  kit::Description d = kit::framed_description(kit::text_story(o, 0x1a0, 0x300, {u"Layered"}), o);
  auto f64s = [o](std::initializer_list<double> vs) {
    kit::Bytes b;
    for (const double v : vs) kit::append_f64(b, v, o);
    return b;
  };
  for (kit::DocObject& ob : d.objects)
    if (ob.uid == 50)
      for (kit::Chunk& ch : ob.chunks)
        if (ch.tag == 0x303) {
          ch.data = kit::Bytes(8, 0);
          const kit::Bytes list = kit::u32_list({60, 61, 80}, o);
          ch.data.insert(ch.data.end(), list.begin(), list.end());
        }
  d.objects.push_back({61, 0x50F, {{0x151, f64s({1, 0, 0, 1, 300, -400})}, {0x154, f64s({0, 0, 600, 800})}}, {}});
  // The list's first layer is the application's own.
  d.layers = {29, 30, 31};
  d.objects.push_back({29, 0x302, {kit::blank_layer()}, {}});
  d.objects.push_back({30, 0x302, {kit::layer_record(u"Art", false, true, o)}, {}});
  d.objects.push_back({31, 0x302, {kit::layer_record(u"Notes", true, false, o)}, {}});
  d.sections = {40, 41};
  d.objects.push_back({40, 0x900, {kit::section_record(u"A", u"Front", 60, 5, 0x4C15, o)}, {}});
  d.objects.push_back({41, 0x900, {kit::section_record(u"B", u"", 61, 1, 0x4C15, o)}, {}});
  return kit::document(d).bytes;
}

// Layers keep their names, order, visibility and locks; sections their first pages, prefixes,
// markers and numbers.
TEST(ConvertEndToEnd, LayersAndSectionsEqualTheKitFiles) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    const auto opened = open_clean(layered_file(o), "layered");
    ASSERT_TRUE(opened);
    const doc::Document& d = opened->document;
    EXPECT_EQ(d.page_count(), 2u);
    struct Layer {
      std::string name;
      bool visible, locked;
      bool operator==(const Layer&) const = default;
    };
    std::vector<Layer> layers;
    for (const doc::Layer& l : d.layers) layers.push_back({l.name, l.visible, l.locked});
    // The file lists its layers from the bottom up, the document from the top down.
    EXPECT_EQ(layers, (std::vector<Layer>{{"Notes", false, true}, {"Art", true, false}}));
    ASSERT_EQ((*d.spreads)[0]->items.size(), 1u);
    for (const doc::Layer& l : d.layers)
      EXPECT_EQ((*d.spreads)[0]->items[0]->layer == l.id, l.name == "Art") << "the frame lies on Art: " << l.name;
    std::vector<doc::Section> sections = d.sections;
    std::ranges::sort(sections, {}, &doc::Section::start);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0], (doc::Section{.start = 0, .start_number = 5, .style = doc::NumberStyle::arabic, .prefix = "A",
                                         .marker = "Front", .include_prefix = true}));
    EXPECT_EQ(sections[1], (doc::Section{.start = 1, .start_number = 1, .style = doc::NumberStyle::arabic, .prefix = "B",
                                         .marker = "", .include_prefix = true}));
  }
}

// The tags and the element over the text reach the package; the import keeps the text the element
// encloses, and the structure itself, which the document does not hold, leaves no mark.
TEST(ConvertEndToEnd, XmlStructureWritesItsTagsAndElementsOverTheText) {
  for (const kit::Order o : {kit::Order::little, kit::Order::big}) {
    SCOPED_TRACE(o == kit::Order::big ? "big" : "little");
    kit::Description d = kit::framed_description(kit::tagged_text_story(o, 0x1a0, 0x300, 0x600, 0x601), o);
    d.objects.push_back(kit::xml_tag_object(0x600, u"Root", std::nullopt, o));
    d.objects.push_back(kit::xml_tag_object(0x601, u"Para", std::nullopt, o));
    const auto opened = open_clean(kit::document(d).bytes, "tagged");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->warnings.size(), 0u) << opened->warnings.front().text;
    const std::string tags = files::entry(opened->idml, "XML/Tags.xml");
    for (const std::string_view tag : {"Root", "Para"})
      EXPECT_NE(tags.find(fmt::format("<XMLTag Self=\"XMLTag/{}\" Name=\"{}\"", tag, tag)), std::string::npos) << tags;
    const std::string part = files::entry(opened->idml, "Stories/Story_u1a0.xml");
    EXPECT_NE(part.find("<XMLElement Self=\"di2\" MarkupTag=\"XMLTag/Para\" XMLContent=\"u1a0\">"), std::string::npos) << part;
    EXPECT_EQ(story_texts(opened->document), std::vector<std::string>{"Tagged text"});
  }
}

/// Puts a form object with one rectangle in its state on the framed file's spread.
void add_button(Document& d) {
  model::item::PageItem rect;
  rect.uid = 0x900;
  rect.kind = model::item::Shape{0};
  auto& path = rect.paths.emplace_back();
  for (const model::item::XY xy : {model::item::XY{10, 10}, {10, 50}, {90, 50}, {90, 10}}) path.points.push_back({xy, xy, xy, 0});
  model::item::Form button;
  button.name = "Next";
  button.states = {{{rect}, 0, true, true}};
  model::item::PageItem form;
  form.uid = 0x901;
  form.kind = std::move(button);
  d.spreads.at(0).items.push_back(std::move(form));
}

// A form object converts into a clean package. The import's reading of it yields no item, with a
// report entry naming what was left out.
TEST(ConvertEndToEnd, InteractiveFileOpensWithoutItsFormObject) {
  auto c = indd::convert(framed_file(kit::Order::little), "Interactive.indd", real_writer(), add_button);
  ASSERT_TRUE(c) << c.error().text();
  files::expect_checker_clean(c->idml, "interactive.idml");
  EXPECT_NE(files::entry(c->idml, "Spreads/Spread_u14.xml").find("<Button "), std::string::npos);
  auto imported = vt::idml::import::import_idml_report_with_previews(c->idml, {}, {});
  ASSERT_TRUE(imported) << imported.error().reason;
  EXPECT_EQ(imported->document.page_count(), 1u);
  EXPECT_EQ((*imported->document.spreads)[0]->items.size(), 1u) << "the frame alone";
  EXPECT_TRUE(std::ranges::any_of(imported->report, [](const std::string& r) { return r.find("1 Button element(s)") == 0; }))
      << testing::PrintToString(imported->report);
}

struct Crafted {
  std::string_view name;
  void (*amend)(Document&);
  /// In the error of the conversion or the import, or else in the conversion's warnings, the
  /// import's report, the text opened or the story part.
  std::vector<std::string_view> says;
};

void invalid_utf8(Document& d) { d.stories.at(0).runs.at(0).text = "Dear \xff\xfe reader,\r"; }
void control_characters(Document& d) { d.stories.at(0).runs.at(0).text = "Dear\x01\x02\x1b reader,\r"; }
void many_stories(Document& d) {
  for (std::uint32_t i = 0; i < 65536; ++i) d.stories.emplace_back().uid = 0x100000 + i;
}

// Models no well-made file gives end in an error, a warning, or a package that keeps the text
// safely: bytes that are no UTF-8 become U+FFFD, control characters the format's instructions,
// which the import names as left out.
TEST(ConvertEndToEnd, CraftedModelsEndInAWarningOrAnError) {
  const std::vector<Crafted> cases = {
      {"invalid UTF-8", invalid_utf8, {"text: Dear \uFFFD\uFFFD reader,\nthe text came along."}},
      {"control characters",
       control_characters,
       {"<Content>Dear<?ACE 1?><?ACE 2?><?ACE 1b?> reader,</Content>",
        "3 special character(s) were left out: the document has no character for the instruction(s) ACE 1, 2, 1b\n"}},
      {"65,536 stories", many_stories, {"too many entries for an IDML package"}},
  };
  for (const Crafted& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = indd::convert(framed_file(kit::Order::little), "Crafted.indd", real_writer(), k.amend);
    std::string said;
    if (!c) {
      said = c.error().text();
    } else {
      files::expect_checker_clean(c->idml, "crafted.idml");
      for (const Warning& w : c->warnings) said += w.text + "\n";
      auto imported = vt::idml::import::import_idml_report_with_previews(c->idml, {}, {});
      if (!imported) {
        said += imported.error().reason;
      } else {
        for (const std::string& r : imported->report) said += r + "\n";
        said += "text: " + story_texts(imported->document).at(0) + "\n";
      }
      const std::string part = files::entry(c->idml, "Stories/Story_u1a0.xml");
      said += part.substr(std::min(part.size(), part.find("<Content>")));
    }
    for (const std::string_view says : k.says) EXPECT_NE(said.find(says), std::string::npos) << said;
  }
}

// Scribus opens the converted packages of the scenarios with pages: its page sizes and page and
// item counts equal the import's. The kit files hold no page setup record, so the pages take the
// first page's size.
TEST(ConvertEndToEnd, ScribusOpensTheConvertedPackages) {
  if (test_tools::run_command("command -v scribus >/dev/null && command -v xvfb-run >/dev/null").status != 0)
    GTEST_SKIP() << "scribus or xvfb-run is missing (Debian packages scribus, xvfb)";
  const std::filesystem::path home = std::filesystem::path(testing::TempDir()) / (std::to_string(::getpid()) + "-scribus-home");
  std::filesystem::create_directories(home);
  const std::string h = test_tools::shell_quote(home.string());
  using File = kit::Bytes (*)(kit::Order);
  for (const auto& [name, file] : {std::pair<std::string_view, File>{"framed", framed_file}, {"table", table_file}}) {
    SCOPED_TRACE(name);
    auto c = indd::convert(file(kit::Order::little), std::string(name) + ".indd", real_writer(), [](Document& d) {
      EXPECT_FALSE(d.document_preferences);
    });
    ASSERT_TRUE(c) << c.error().text();
    auto imported = vt::idml::import::import_idml(c->idml);
    ASSERT_TRUE(imported) << imported.error().reason;
    const std::filesystem::path in = files::save(c->idml, std::string(name) + "-scribus.idml");
    const std::filesystem::path out = home / (std::string(name) + ".json");
    // The bound is for a Scribus stuck on a dialog, not a measure.
    const test_tools::ToolRun run = test_tools::run_command(
        "HOME=" + h + " XDG_CONFIG_HOME=" + h + " XDG_RUNTIME_DIR=" + h + " timeout 300 xvfb-run -a scribus -g -ns -py " +
        test_tools::shell_quote(VT_IDML_SCRIBUS_PROBE) + " " + test_tools::shell_quote(in.string()) + " " +
        test_tools::shell_quote(out.string()) + " 2>&1");
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(json.is_object() && json.contains("pages")) << "exit " << run.status << ": " << run.out << text.str();
    EXPECT_EQ(json["pages"].get<std::size_t>(), imported->page_count());
    std::vector<std::array<double, 2>> sizes;
    for (const auto& spread : *imported->spreads)
      for (const doc::Page& page : spread->pages) sizes.push_back({page.width, page.height});
    ASSERT_EQ(json["sizes"].size(), sizes.size()) << text.str();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_GT(sizes[i][0], 0) << i;
      EXPECT_NEAR(json["sizes"][i][0].get<double>(), sizes[i][0], 0.01) << i;
      EXPECT_NEAR(json["sizes"][i][1].get<double>(), sizes[i][1], 0.01) << i;
    }
    std::size_t items = 0;
    for (const auto& page : json["items"]) items += page.size();
    std::size_t ours = 0;
    for (const auto& spread : *imported->spreads) ours += spread->items.size();
    EXPECT_EQ(items, ours) << text.str();
    std::filesystem::remove(in);
  }
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace vt::indd::idml
