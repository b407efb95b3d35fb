/*
 * Builds small documents in memory, renders their swatches, inks, colour groups and stroke styles
 * to XML, and compares the parsed result with exact expected strings. The helpers strip a document
 * down to its special swatches, append swatches of a chosen kind and find elements by name or
 * Self. Several assertions pick elements by position, so swatches must be added in the order they
 * are expected in, and one put in the middle shifts the indices after it. Two tests go beyond the
 * single part: one exports a whole package and imports it again, the other saves a package and
 * runs a Python checker on it.
 */
#include "idml/export/graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "color/swatch.h"
#include "doc/new_document.h"
#include "geom/shapes.h"
#include "idml/export/entry.h"
#include "idml/tests/export_kit.h"
#include "idml/values/format.h"
#include "idml/xml/parse.h"

namespace vt::idml::exporter {
namespace {

using test_tools::run_command;
using test_tools::shell_quote;

// Starts from a new document and erases the ordinary swatches, so a test's own ones begin at a
// known index: three Color elements come from what is left, and the first colour a test adds is
// colors[3].
doc::Document only_special() {
  doc::Document d = doc::make_document({});
  d.swatches.make_mut().erase_if([](const color::Swatch& s) { return !s.is_special(); });
  return d;
}

// Makes a fresh Ex on each call, so a test can change the document and call again to see the
// effect. A parse error is recorded with EXPECT because ASSERT cannot be used in a function that
// returns a value; the caller then gets an empty element and its own count checks fail.
xml::El graphic_of(const doc::Document& d) {
  const ExportOptions options;
  Ex ex(d, options);
  auto root = xml::parse(graphic_part(ex));
  EXPECT_TRUE(root) << root.error();
  return root ? std::move(*root) : xml::El{};
}

// The pointers refer to elements held by root, so root has to outlive the returned vector.
std::vector<const xml::El*> all(const xml::El& root, std::string_view name) {
  std::vector<const xml::El*> out;
  for (const xml::El& e : root.find_all(name)) out.push_back(&e);
  return out;
}

// Looks at the direct children of root and does not descend; null means that none of them has this
// Self.
const xml::El* by_self(const xml::El& root, std::string_view self) {
  for (const xml::El& e : root.elements())
    if (e.get("Self") == self) return &e;
  return nullptr;
}

// Appends without looking at the names already there, which lets a test add two swatches called
// "Sky".
void add(doc::Document& d, color::Swatch s) { d.swatches.make_mut().push_back(std::move(s)); }

// std::get throws if the value holds another alternative, so this relies on Swatch::color making a
// SwatchColor.
color::Swatch spot(std::string name, color::Color c) {
  color::Swatch s = color::Swatch::color(std::move(name), c);
  std::get<color::SwatchColor>(s.value).color_type = color::ColorType::spot;
  return s;
}

// Stops are taken as given, neither sorted nor checked, so the caller decides their order.
color::Swatch gradient(std::string name, std::vector<color::GradientStop> stops,
                       color::GradientKind kind = color::GradientKind::linear) {
  color::Swatch s;
  s.name = std::move(name);
  s.value = color::SwatchGradient{color::Gradient{kind, std::move(stops)}};
  return s;
}

TEST(IdmlExportGraphic, FixedColoursInksAndStrokeStylesInOrder) {
  doc::Document d = only_special();
  const xml::El root = graphic_of(d);
  std::vector<std::string> kinds;
  // Collapses runs of the same element name into one entry. A Color written after the first Ink
  // would add a second "Color" to the list and fail the comparison, so this pins the order of the
  // sections without counting their elements.
  for (const xml::El& e : root.elements())
    if (kinds.empty() || kinds.back() != e.name.view()) kinds.emplace_back(e.name.view());
  EXPECT_EQ(kinds, (std::vector<std::string>{"Color", "Ink", "Swatch", "StrokeStyle"}));
  const auto colors = all(root, "Color");
  ASSERT_EQ(colors.size(), 3u);
  // Comparing whole lists pins the order of the attributes as well as their presence.
  EXPECT_EQ(attr_names(*colors[0]),
            (std::vector<std::string>{"Self", "Model", "Space", "ColorValue", "ColorOverride", "AlternateSpace",
                                      "AlternateColorValue", "Name", "ColorEditable", "ColorRemovable", "Visible",
                                      "SwatchCreatorID"}));
  // After the element come Self, Model, ColorValue, ColorOverride and ColorEditable. Space and
  // ColorRemovable are the same for the three colours and so are checked as constants in the body.
  for (const auto& [el, self, model, value, override_name, editable] :
       std::vector<std::tuple<const xml::El*, std::string, std::string, std::string, std::string, std::string>>{
           {colors[0], "Color/Black", "Process", "0 0 0 100", "Specialblack", "false"},
           {colors[1], "Color/Paper", "Process", "0 0 0 0", "Specialpaper", "true"},
           {colors[2], "Color/Registration", "Registration", "100 100 100 100", "Specialregistration", "false"}}) {
    EXPECT_EQ(attr(*el, "Self"), self);
    EXPECT_EQ(attr(*el, "Model"), model);
    EXPECT_EQ(attr(*el, "Space"), "CMYK");
    EXPECT_EQ(attr(*el, "ColorValue"), value);
    EXPECT_EQ(attr(*el, "ColorOverride"), override_name);
    EXPECT_EQ(attr(*el, "ColorEditable"), editable);
    EXPECT_EQ(attr(*el, "ColorRemovable"), "false");
  }
  // TrapOrder counts from 1: the ink at index 3 has 4, and the first spot ink in the next test, at
  // index 4, has 5.
  const auto inks = all(root, "Ink");
  ASSERT_EQ(inks.size(), 4u);
  EXPECT_EQ(attr(*inks[1], "Self"), "Ink/$ID/Process Magenta");
  EXPECT_EQ(attr(*inks[3], "NeutralDensity"), "1.7");
  EXPECT_EQ(attr(*inks[3], "TrapOrder"), "4");
  const auto strokes = all(root, "StrokeStyle");
  ASSERT_EQ(strokes.size(), 18u);
  EXPECT_EQ(attr(*strokes[0], "Self"), "StrokeStyle/$ID/Triple_Stroke");
  EXPECT_EQ(attr(*strokes[17], "Name"), "$ID/Solid");
  // The paper keeps a colour other than RGB white as it is.
  for (const auto& [paper, space, value] : std::vector<std::tuple<color::Color, std::string, std::string>>{
           {color::Color::rgb(1, 1, 1), "CMYK", "0 0 0 0"}, {color::Color::rgb(0.5f, 0.5f, 0.25f), "RGB", "127.5 127.5 63.75"}}) {
    // Each pass overwrites the paper swatch, so the passes do not depend on each other. RGB white
    // turns into CMYK with no ink, while the second colour is scaled by 255 and not rounded to
    // whole numbers: 0.5 gives 127.5 and 0.25 gives 63.75.
    for (color::Swatch& s : d.swatches.make_mut())
      if (s.name == color::k_paper_swatch) s.value = color::SwatchPaper{paper};
    const xml::El again = graphic_of(d);
    EXPECT_EQ(attr(*by_self(again, "Color/Paper"), "Space"), space);
    EXPECT_EQ(attr(*by_self(again, "Color/Paper"), "ColorValue"), value);
  }
}

// Covers the swatch kinds that share names with inks: a spot colour gives both a Color and an Ink,
// a process colour just a Color, and a tint a Tint that refers to its base by id.
TEST(IdmlExportGraphic, ColoursSpotInksAndTints) {
  doc::Document d = only_special();
  add(d, color::Swatch::color("Sky", color::Color::rgb(0, 0.5f, 1)));
  add(d, spot("Gold:1", color::Color::cmyk(0, 0.2f, 1, 0)));
  add(d, spot("Silver", color::Color::cmyk(0, 0, 0, 0.3f)));
  add(d, color::Swatch{.name = "Pale", .value = color::SwatchTint{.base = "Gold:1", .tint = 0.25f}});
  add(d, color::Swatch::color("Sky", color::Color::rgb(1, 0, 0)));  // hidden by the first "Sky"
  // Silver is an alias of Gold:1, and Gold:1 alone is listed for conversion. The alias does not
  // inherit that setting: Silver's ConvertToProcess stays false until all_to_process is set
  // further down.
  d.inks.aliases = {{"Silver", "Gold:1"}};
  d.inks.to_process = {"Gold:1"};
  const xml::El root = graphic_of(d);
  const auto colors = all(root, "Color");
  // Three colours are there from the start, and Sky, Gold:1 and Silver make six. The second Sky
  // adds none, and Pale is written as a Tint.
  ASSERT_EQ(colors.size(), 6u);
  EXPECT_EQ(attr(*colors[3], "Self"), "Color/Sky");
  EXPECT_EQ(attr(*colors[3], "Space"), "RGB");
  EXPECT_EQ(attr(*colors[3], "ColorValue"), "0 127.5 255");
  // The colon is escaped as %3a in Self but stays as it is in Name, so a reference has to be built
  // from the escaped form.
  EXPECT_EQ(attr(*colors[4], "Self"), "Color/Gold%3a1");
  EXPECT_EQ(attr(*colors[4], "Model"), "Spot");
  EXPECT_EQ(attr(*colors[4], "Name"), "Gold:1");
  const auto inks = all(root, "Ink");
  ASSERT_EQ(inks.size(), 6u);
  EXPECT_EQ(attr(*inks[4], "Self"), "Ink/Gold%3a1");
  EXPECT_EQ(attr(*inks[4], "TrapOrder"), "5");
  EXPECT_EQ(attr(*inks[4], "ConvertToProcess"), "true");
  EXPECT_EQ(attr_names(*inks[4]).front(), "Self");
  // An aliased ink puts AliasInkName in front of Self, whereas an ordinary one starts with Self.
  EXPECT_EQ(attr_names(*inks[5]).front(), "AliasInkName");
  EXPECT_EQ(attr(*inks[5], "AliasInkName"), "Gold:1");
  EXPECT_EQ(attr(*inks[5], "TrapOrder"), "6");
  EXPECT_EQ(attr(*inks[5], "ConvertToProcess"), "false");
  d.inks.all_to_process = true;
  // The temporary tree lives until the end of this statement, so the pointer taken from it is
  // still valid when attr reads it.
  EXPECT_EQ(attr(*all(graphic_of(d), "Ink")[5], "ConvertToProcess"), "true");
  const auto tints = all(root, "Tint");
  ASSERT_EQ(tints.size(), 1u);
  EXPECT_EQ(attr(*tints[0], "Self"), "Tint/Pale");
  EXPECT_EQ(attr(*tints[0], "TintValue"), "25");
  EXPECT_EQ(attr(*tints[0], "BaseColor"), "Color/Gold%3a1");
}

// A stop's colour is resolved in steps: the swatch it names, else a swatch holding the same
// colour, else a new hidden colour that later stops with that colour reuse.
TEST(IdmlExportGraphic, GradientStopsTakeSwatchesKnownColoursOrOneNewColourEach) {
  doc::Document d = only_special();
  const color::Color sky = color::Color::rgb(0, 0.5f, 1);
  const color::Color odd = color::Color::rgb(0.25f, 0.5f, 0.75f);
  add(d, color::Swatch::color("Sky", sky));
  add(d, color::Swatch{.name = "Half", .value = color::SwatchTint{.base = "Sky", .tint = 0.5f}});
  // One stop for each way to resolve a colour, the last way twice: stop 0 names a tint, stop 1
  // names a swatch that does not exist, and stops 2 and 3 hold a colour that no swatch has.
  std::vector<color::GradientStop> stops = {color::GradientStop::make(0, color::Color::gray(1)),
                                            color::GradientStop::make(0.375f, sky), color::GradientStop::make(0.75f, odd),
                                            color::GradientStop::make(1, odd)};
  stops[0].swatch = "Half";
  stops[0].midpoint = 0.25f;
  stops[1].swatch = "Missing";  // falls back to the colour, which "Sky" holds
  add(d, gradient("Sky/Blue", stops, color::GradientKind::radial));
  add(d, gradient("Sky Blue", {color::GradientStop::make(0, odd)}));
  const xml::El root = graphic_of(d);
  const auto colors = all(root, "Color");
  // The three initial colours, Sky and the new one make five. The single stop of "Sky Blue" has
  // the same unnamed colour, so the new element is shared across gradients too.
  ASSERT_EQ(colors.size(), 5u) << "one new colour for both stops of the same unnamed colour";
  const xml::El& made = *colors[4];
  EXPECT_EQ(attr(made, "Name"), "$ID/");
  EXPECT_EQ(attr(made, "Visible"), "false");
  EXPECT_EQ(attr(made, "ColorValue"), "63.75 127.5 191.25");
  const auto gradients = all(root, "Gradient");
  ASSERT_EQ(gradients.size(), 2u);
  // Unlike a colon, the slash in the name is left unescaped in the id.
  EXPECT_EQ(attr(*gradients[0], "Self"), "Gradient/Sky/Blue");
  EXPECT_EQ(attr(*gradients[0], "Type"), "Radial");
  EXPECT_EQ(attr(*gradients[1], "Type"), "Linear");
  const auto first = all(*gradients[0], "GradientStop");
  ASSERT_EQ(first.size(), 4u);
  const std::vector<std::string> colours = {"Tint/Half", "Color/Sky", attr(made, "Self"), attr(made, "Self")};
  const std::vector<std::string> locations = {"0", "37.5", "75", "100"};
  // The document keeps a midpoint on the stop before the gap, the XML on the stop after it. The
  // 0.25 set on stops[0] therefore shows up as 25 on the second element, and the first has no
  // Midpoint; the 50s come from stops that leave it unset.
  const std::vector<std::string> midpoints = {"<absent>", "25", "50", "50"};
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(attr(*first[i], "StopColor"), colours[i]) << i;
    EXPECT_EQ(attr(*first[i], "Location"), locations[i]) << i;
    EXPECT_EQ(attr(*first[i], "Midpoint"), midpoints[i]) << i;
  }
  // "Sky/Blue" and "Sky Blue" would give both first stops one id if spaces and "/" were folded.
  std::set<std::string> selfs;
  // insert reports false for a Self already in the set, so a duplicate fails at the stop that
  // causes it. Four stops and one stop make five ids over both gradients.
  for (const xml::El* g : gradients)
    for (const xml::El& stop : g->find_all("GradientStop")) EXPECT_TRUE(selfs.insert(attr(stop, "Self")).second);
  EXPECT_EQ(selfs.size(), 5u);
}

TEST(IdmlExportGraphic, ColourGroupsAndStrokeStylesKeepTheirOrderAndUniqueIds) {
  doc::Document d = only_special();
  add(d, color::Swatch::color("Red", color::Color::rgb(1, 0, 0)));
  add(d, color::Swatch::color("Green", color::Color::rgb(0, 1, 0)));
  // Group cases: a member that names no swatch, a repeated group name, and a name equal to that of
  // the root group. The first is left out of the members. The other two get " 2" on their ids, the
  // last even though just three groups are written.
  d.color_groups = {{"Warm", {"Red", "Deleted", "Green"}}, {"Warm", {"Green"}}, {"[Root Color Group]", {"Red"}}};
  // The first two names would share the id "Dash%3a1" if the percent sign were not escaped to %25.
  // The second "Dash:1" is dropped in favour of the first, and "Double" writes no custom style
  // because its kind is a built-in one.
  d.stroke_styles = {{"Dash:1", {doc::StrokeType::Dashed{{4, 2.5}}}},
                     {"Dash%3a1", {doc::StrokeType::Dotted{}}},
                     {"Dash:1", {doc::StrokeType::Dotted{}}},
                     {"Bands", {doc::StrokeType::Stripes{{{0, 0.25}, {0.5, 0.5}}}}},
                     {"Double", {doc::StrokeType::ThinThin{}}}};
  const xml::El root = graphic_of(d);
  const auto groups = all(root, "ColorGroup");
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(attr(*groups[0], "Self"), "ColorGroup/Warm");
  EXPECT_EQ(attr(*groups[1], "Self"), "ColorGroup/Warm 2");
  EXPECT_EQ(attr(*groups[2], "Self"), "ColorGroup/[Root Color Group] 2");
  EXPECT_EQ(attr(*groups[2], "IsRootColorGroup"), "false");
  std::vector<std::string> members;
  for (const xml::El& m : groups[0]->find_all("ColorGroupSwatch")) members.push_back(attr(m, "SwatchItemRef"));
  EXPECT_EQ(members, (std::vector<std::string>{"Color/Red", "Color/Green"}));
  std::vector<std::string> customs;
  // The suffix test catches the Dashed, Dotted and Striped elements, while the inequality leaves
  // out the built-in styles, whose element is plain StrokeStyle.
  for (const xml::El& e : root.elements())
    if (e.name.view() != "StrokeStyle" && e.name.view().ends_with("StrokeStyle"))
      customs.push_back(fmt::format("{} {} {}", e.name.view(), attr(e, "Self"), attr(e, "Name")));
  EXPECT_EQ(customs, (std::vector<std::string>{"DashedStrokeStyle CustomStrokeStyle/Dash%3a1 Dash:1",
                                               "DottedStrokeStyle CustomStrokeStyle/Dash%253a1 Dash%3a1",
                                               "StripedStrokeStyle CustomStrokeStyle/Bands Bands"}));
  EXPECT_EQ(attr(*by_self(root, "CustomStrokeStyle/Dash%3a1"), "DashArray"), "4 2.5");
  // A stripe is stored as start and width but written as start and end in percent: {0.5, 0.5}
  // gives 50 and 0.5 + 0.5 = 1, hence 100.
  EXPECT_EQ(attr(*by_self(root, "CustomStrokeStyle/Bands"), "StripeArray"), "0 25 50 100");
  // Strokes name what is written: a style by its id, one of a built-in kind by that kind.
  const ExportOptions options;
  const Ex ex(d, options);
  EXPECT_EQ(ex.stroke_ref({doc::StrokeType::Style{"Dash:1"}}), "CustomStrokeStyle/Dash%3a1");
  EXPECT_EQ(ex.stroke_ref({doc::StrokeType::Style{"Double"}}), "StrokeStyle/$ID/ThinThin");
  // A style name that the document does not have falls back to a solid stroke.
  EXPECT_EQ(ex.stroke_ref({doc::StrokeType::Style{"Gone"}}), "StrokeStyle/$ID/Solid");
  EXPECT_EQ(values::stroke_type_in("CustomStrokeStyle/Dash%3a1"), (doc::StrokeType{doc::StrokeType::Style{"Dash:1"}}));
}

using IdmlExportGraphicChecked = ExportFolder;

// Starts from the full new document, so its ordinary swatches have to survive the trip along with
// the ones added here.
TEST(IdmlExportGraphic, SwatchesGroupsInksAndStrokeStylesReadBackThroughTheImport) {
  doc::Document d = doc::make_document({});
  add(d, spot("Gold", color::Color::cmyk(0, 0.2f, 1, 0)));
  add(d, spot("Silver", color::Color::cmyk(0, 0, 0, 0.3f)));
  add(d, color::Swatch::color("Sea", color::Color::rgb(0, 0.5f, 1)));
  add(d, color::Swatch{.name = "Pale Sea", .value = color::SwatchTint{.base = "Sea", .tint = 0.25f}, .named = true});
  color::GradientStop linked = color::GradientStop::make(0, color::Color::rgb(0, 0.5f, 1));
  linked.swatch = "Sea";
  // Neither 0.3f nor the 0.6f below has an exact binary form, so they also check that a number
  // written as text reads back equal.
  linked.midpoint = 0.3f;
  add(d, gradient("Dusk", {linked, color::GradientStop::make(0.6f, color::Color::rgb(1, 0.25f, 0))}, color::GradientKind::radial));
  // Whole swatches are compared below, so the named flag must hold what the import will set: true
  // for ordinary swatches unless the name starts with "C=".
  for (color::Swatch& s : d.swatches.make_mut())
    if (!s.is_special()) s.named = !s.name.starts_with("C=");
  d.inks.to_process = {"Gold"};
  d.inks.aliases = {{"Silver", "Gold"}};
  d.stroke_styles = {{"Dash", {doc::StrokeType::Dashed{{6, 2}}}},
                     {"Dots", {doc::StrokeType::Dotted{}}},
                     {"Bands", {doc::StrokeType::Stripes{{{0, 0.25}, {0.5, 0.5}}}}}};
  // Any line in the import's report fails the test. If the export fails, an empty Reimported
  // stands in, so the lambda still has a document to return and the comparisons after it run.
  const auto read_back = [](const doc::Document& doc) {
    auto bytes = export_idml_with(doc, {});
    EXPECT_TRUE(bytes) << bytes.error();
    const Reimported r = bytes ? reimported(*bytes) : Reimported{};
    EXPECT_TRUE(r.report.empty()) << fmt::format("{}", fmt::join(r.report, "\n"));
    return r.document;
  };
  const auto names = [](const doc::Document& doc) {
    std::vector<std::string> out;
    for (const color::Swatch& s : *doc.swatches) out.push_back(s.name);
    return out;
  };
  const doc::Document back = read_back(d);
  EXPECT_EQ(names(back), names(d));
  const std::vector<color::Swatch> want(d.swatches->begin(), d.swatches->end());
  const std::vector<color::Swatch> got(back.swatches->begin(), back.swatches->end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(back.inks, d.inks);
  EXPECT_EQ(back.stroke_styles, d.stroke_styles);

  // The groups read back; their members come first, as the import orders by the first group
  // naming a swatch and the package's own groups precede the root group.
  d.color_groups = {{"Warm", {"Gold", "Dusk"}}, {"Cool", {"Pale Sea"}}};
  const doc::Document grouped = read_back(d);
  EXPECT_EQ(grouped.color_groups, d.color_groups);
  const std::vector<std::string> order = names(grouped);
  // Guards the range below, which reads up to begin() + 7. The first four places are not compared;
  // Warm's two members and then Cool's one follow them.
  ASSERT_GE(order.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(order.begin() + 4, order.begin() + 7), (std::vector<std::string>{"Gold", "Dusk", "Pale Sea"}));
}

// Has a suite name of its own because GoogleTest does not let TEST and TEST_F share a suite. The
// document is filled with names likely to collide once they become ids, and the checker then looks
// at the package as a whole.
TEST_F(IdmlExportGraphicChecked, EverySwatchAndStrokeReferenceResolvesAndEverySelfIsUnique) {
  doc::Document d = doc::make_document({});
  add(d, gradient("Sky/Blue", {color::GradientStop::make(0, color::Color::gray(0.5f)),
                               color::GradientStop::make(1, color::Color::rgb(1, 0, 0))}));
  add(d, gradient("Sky Blue", {color::GradientStop::make(0, color::Color::gray(0.5f))}));
  // The base is a gradient and not a plain colour, so the reference has to lead to a different
  // kind of element.
  add(d, color::Swatch{.name = "Pale", .value = color::SwatchTint{.base = "Sky/Blue", .tint = 0.5f}});
  add(d, color::Swatch{.name = "Clear", .value = color::SwatchNone{}});
  // Spelt like a generated id, which is "u" followed by hex digits.
  add(d, color::Swatch::color("u1", color::Color::rgb(0, 0, 0)));
  add(d, spot("Gold", color::Color::cmyk(0, 0.2f, 1, 0)));
  d.color_groups = {{"A:1", {"Gold", "Pale"}}, {"A:1", {"Clear"}}, {"B", {"Sky Blue"}}};
  d.stroke_styles = {{"S:1", {doc::StrokeType::Dashed{{3, 3}}}}, {"S:1", {doc::StrokeType::Dotted{}}}};
  // Variables of one name, and one spelt like a fixed cross-reference variable.
  auto& variables = d.text_variables.make_mut();
  for (const char* name : {"V:1", "V:1", "V%3a1", "<?AID 001b?>TV XRefPageNumber"})
    variables.push_back(doc::TextVariable::make(name, doc::var_kind::Custom{"x"}));
  // Puts the swatches to use as fills and "S:1" as a stroke, so that the package holds references
  // from page items that can be resolved.
  for (const char* swatch : {"Sky/Blue", "Pale", "Gold", "Clear", "u1"}) {
    doc::Item it = doc::Item::make(doc::ItemId{d.alloc()}, d.layers.front().id, doc::Shape::rectangle,
                                   geom::shapes::rectangle({0, 0, 10, 10}));
    it.fill.make_mut() = doc::Fill::of_swatch(swatch);
    it.stroke.make_mut().kind = {doc::StrokeType::Style{"S:1"}};
    // The item is moved into the spread, so its fill and stroke have to be set before this.
    d.spreads.make_mut()[0].make_mut().items.push_back(base::Shared<doc::Item>(std::move(it)));
  }
  auto bytes = export_idml_with(d, {});
  ASSERT_TRUE(bytes) << bytes.error();
  const std::string path = save(*bytes);
  // VT_IDML_CHECKER must expand to a string literal, as it is joined to its neighbours at compile
  // time. The path is quoted because it becomes part of a command line.
  const test_tools::ToolRun checked = run_command("/usr/bin/python3 " VT_IDML_CHECKER " " + shell_quote(path));
  ASSERT_EQ(checked.status, 0) << checked.out;
  const auto report = base::json::parse(checked.out);
  ASSERT_TRUE(report) << checked.out;
  for (const auto& p : (*report)["problems"]) {
    const std::string text = p.get<std::string>();
    // The styles are the styles part's, which is not written yet.
    EXPECT_TRUE(names_a_style(text)) << text;
  }
}

}  // namespace
}  // namespace vt::idml::exporter
