// Form objects, button behaviours, export options and animation as the writer gives them: the
// attributes of each behaviour class, codes outside their tables left out with a warning, names
// in the saving edition's language, the export options of each version, timing targets kept only
// when the package holds them, and a package of them that the program's own import opens.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "idml/import/entry.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/items/animation.h"
#include "indd/idml/items/export_options.h"
#include "indd/idml/items/forms.h"
#include "indd/idml/items/item.h"
#include "indd/idml/state.h"
#include "indd/idml/tests/package_files.h"
#include "indd/idml/tests/xml_text.h"

namespace vt::indd::idml {
namespace {

using model::document::Document;
using model::item::Form;
using model::item::FormKind;
using model::item::PageItem;
namespace bk = model::behavior::k;

/// The value of `name` on the first element `element` of `xml`; none when it lacks it.
std::optional<std::string> attr_of(const std::string& xml, std::string_view element, std::string_view name) {
  // The space after the name keeps `State` from matching `<Statetype`. It also means that an
  // element written without attributes is not found, so none can stand for a missing element as
  // well as for a missing attribute.
  const std::size_t start = xml.find("<" + std::string(element) + " ");
  if (start == std::string::npos) return std::nullopt;
  // The tag ends at the first `>`, so a raw `>` inside an attribute value would cut it short.
  const std::string tag = xml.substr(start, xml.find('>', start) - start);
  // The leading space makes the match start at a whole attribute name: asking for `Name` must not
  // find the end of `AnchorName="..."`.
  const std::size_t at = tag.find(" " + std::string(name) + "=\"");
  if (at == std::string::npos) return std::nullopt;
  // The 3 covers the space, the equals sign and the opening quote: for `Name` the value begins 7
  // characters after `at`. The value comes back as it stands in the XML, with its entities still
  // escaped.
  const std::size_t from = at + name.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

/// Attribute names of a node, in order.
std::vector<std::string> names_of(const values::Node& n) {
  // Keeps the node's own order, so that comparing the result with a list checks the order and the
  // exact set of attributes at once.
  std::vector<std::string> out;
  for (const auto& [name, value] : n.attributes) out.push_back(name);
  return out;
}

// A document with only its version set. Tests that need spreads or items add them before they
// build a `Writer` on it.
Document document() {
  Document d;
  d.major = 16;
  return d;
}

// A behaviour that writes without warnings for its common fields: the default event 87555 comes
// out as `MouseUp`, and the false beside the name marks it as literal text. A true there marks a
// built-in key, which is looked up in the edition's language instead.
model::behavior::Behavior behavior(std::uint32_t uid, model::behavior::BehaviorKind kind, std::uint32_t event = 87555) {
  model::behavior::Behavior b;
  b.uid = uid;
  b.event = event;
  b.name = {"Act", false};
  b.enabled = true;
  b.kind = std::move(kind);
  return b;
}

// Moves the form into the item's `kind` variant, which is where `behaviors_xml` takes it from
// again.
PageItem form_item(std::uint32_t uid, Form f) {
  PageItem i;
  i.uid = uid;
  i.kind = std::move(f);
  return i;
}

// The item must hold a `Form`, since `std::get` throws for any other kind. The result is wrapped
// in a `P` element, so a call that writes nothing gives `<P />`. Warnings gather in `w` from one
// call to the next, so a test that counts them must know which calls shared the writer.
std::string behaviors_xml(const Writer& w, const PageItem& item) {
  return xml_text::inside_p([&](vt::idml::xml::Xml& x) { items::form_behaviors(w, x, item, std::get<Form>(item.kind)); });
}

// Compares the whole element, so an attribute too many fails just as a missing one does. An
// optional field that is set to false is still written, as `Required="false"` on the text box
// shows; only an unset one is left out.
TEST(Forms, AttributesOnlyWhereTheRecordHasThemAndRequiredOnlyForFields) {
  Form button;
  button.name = "Go";
  button.required = true;  // a button takes no "Required"
  Form box;
  box.kind = FormKind::text_box;
  box.name = "Mail";
  box.description = "Your address";
  box.required = false;
  box.multiline = true;
  box.scrollable = false;
  box.font_size = 10.5;
  box.font = model::item::FormFont{"Minion Pro", "Bold"};
  Form check;
  check.kind = FormKind::check_box;
  check.export_value = "Yes";
  // A font without a style gives `AppliedFont` alone, with no empty `FontStyle`.
  check.font = model::item::FormFont{"Arial", std::nullopt};
  const struct {
    Form form;
    std::string expected;
  } cases[] = {
      {button, R"(<P Name="Go" />)"},
      {box, R"(<P Name="Mail" Description="Your address" Required="false" Multiline="true" Scrollable="false" FontSize="10.5" AppliedFont="Minion Pro" FontStyle="Bold" />)"},
      {check, R"(<P ExportValue="Yes" AppliedFont="Arial" />)"},
      {Form{}, "<P />"},
  };
  // `form_attrs` adds attributes to an element that is already open, so it has to run between
  // `start` and `end`, before any child is written.
  for (const auto& c : cases) {
    vt::idml::xml::Xml x;
    x.start("P");
    items::form_attrs(x, c.form);
    x.end();
    // Drops the XML declaration and then the line breaks, which leaves only the element to
    // compare.
    std::string out = x.finish().substr(vt::idml::xml::k_declaration.size());
    std::erase(out, '\n');
    EXPECT_EQ(out, c.expected);
  }
}

// One row for each class and variant, all written through the same writer, so the check for no
// warnings at the end covers every row.
TEST(Forms, EveryBehaviourClassWritesItsElementAndItsOwnAttributes) {
  Document d = document();
  // The movie 0x70 is on a written rectangle; 0x71 is on no written item.
  PageItem holder;
  holder.uid = 0x60;
  holder.kind = model::item::Shape{0};
  // References are written as `u` and the uid in lower-case hex, so this medium is expected as
  // `u70` in the movie and sound rows.
  holder.media.emplace_back().uid = 0x70;
  d.spreads.emplace_back().items.push_back(holder);
  const Writer w(d, "F.indd");
  // The flag beside each field id tells show (true) from hide (false). With nothing to hide,
  // `FieldsToHide` is still written, as an empty list; in `mixed` the ids 0x20 and 0x22 keep their
  // order as `u20 u22`.
  bk::ShowHideFields show_only;
  show_only.fields = {{0x20, true}, {0x21, true}};
  bk::ShowHideFields mixed;
  mixed.fields = {{0x20, false}, {0x21, true}, {0x22, false}};
  // In `attrs` a value must match exactly and none means that the attribute must be absent. Page
  // numbers are stored from zero, so `GotoPage` with 0 expects `1`. The movie 0x71 loses its
  // `MovieItem` without a warning, unlike a code outside its table.
  const struct {
    model::behavior::BehaviorKind kind;
    std::string element;
    std::vector<std::pair<std::string, std::optional<std::string>>> attrs;
  } cases[] = {
      {bk::GotoFirstPage{{0}}, "GotoFirstPageBehavior", {{"ZoomSetting", "InheritZoom"}}},
      {bk::GotoNextPage{{2}}, "GotoNextPageBehavior", {{"ZoomSetting", "FitWindow"}}},
      {bk::GotoPreviousPage{{0}}, "GotoPreviousPageBehavior", {{"ZoomSetting", "InheritZoom"}}},
      {bk::GotoNextView{{2}}, "GotoNextViewBehavior", {{"ZoomSetting", "FitWindow"}}},
      {bk::GotoPage{{0, 2}}, "GotoPageBehavior", {{"PageNumber", "1"}, {"ZoomSetting", "FitWindow"}}},
      {bk::GotoAnchor{"a.indd", 0x55, 0}, "GotoAnchorBehavior", {{"AnchorName", "$ID/"}, {"FilePath", "a.indd"}}},
      {bk::GotoUrl{"https://x.test/"}, "GotoURLBehavior", {{"URL", "https://x.test/"}}},
      {bk::GotoUrl{std::nullopt}, "GotoURLBehavior", {{"URL", std::nullopt}}},
      {bk::OpenFile{"/tmp/f.pdf"}, "OpenFileBehavior", {{"FilePath", "/tmp/f.pdf"}}},
      {bk::SubmitForm{"https://s.test/"}, "SubmitFormBehavior", {{"URL", "https://s.test/"}}},
      {bk::ClearForm{}, "ClearFormBehavior", {{"ZoomSetting", std::nullopt}}},
      {bk::PrintForm{}, "PrintFormBehavior", {}},
      {show_only, "ShowHideFieldsBehavior", {{"FieldsToHide", ""}, {"FieldsToShow", "u20 u21"}}},
      {mixed, "ShowHideFieldsBehavior", {{"FieldsToHide", "u20 u22"}, {"FieldsToShow", "u21"}}},
      {bk::GotoState{{0x90, 3}}, "GotoStateBehavior", {{"AssociatedMultiStateObject", "u90"}, {"GoBackOnRollOff", "false"}}},
      {bk::GotoNextState{{0x90}}, "GotoNextStateBehavior", {{"AssociatedMultiStateObject", "u90"}, {"LoopsToNextOrPrevious", "true"}}},
      {bk::GotoPreviousState{{0x90}}, "GotoPreviousStateBehavior", {{"LoopsToNextOrPrevious", "true"}}},
      {bk::Movie{0x70, 0, -3}, "MovieBehavior", {{"MovieItem", "u70"}, {"NavigationPointID", "-3"}, {"Operation", "Play"}}},
      {bk::Movie{0x71, 0, std::nullopt}, "MovieBehavior", {{"MovieItem", std::nullopt}, {"NavigationPointID", std::nullopt}}},
      {bk::Sound{{0x70, 1}}, "SoundBehavior", {{"SoundItem", "u70"}, {"Operation", "Stop"}}},
  };
  for (const auto& c : cases) {
    Form f;
    f.behaviors = {behavior(0x1a, c.kind)};
    const std::string out = behaviors_xml(w, form_item(0x10, f));
    SCOPED_TRACE(out);
    // The 4 is the length of `<P><`, so this checks that the behaviour is the first thing written
    // inside the wrapper.
    EXPECT_EQ(out.substr(0, c.element.size() + 4), "<P><" + c.element);
    EXPECT_EQ(attr_of(out, c.element, "Self"), "u1a");
    EXPECT_EQ(attr_of(out, c.element, "Name"), "Act");
    EXPECT_EQ(attr_of(out, c.element, "EnableBehavior"), "true");
    EXPECT_EQ(attr_of(out, c.element, "BehaviorEvent"), "MouseUp");
    for (const auto& [name, value] : c.attrs) EXPECT_EQ(attr_of(out, c.element, name), value) << name;
  }
  // The message after `<<` is evaluated only when the check fails, that is when the list has a
  // first entry, so `front()` is never called on an empty list.
  EXPECT_TRUE(w.warnings.empty()) << w.warnings.front();
}

// Some values go into child elements instead of attributes. These are written as decimal numbers,
// not as hex references: the anchor 0x55 appears as 85. The closing tag in each pattern ties the
// properties to the right behaviour.
TEST(Forms, PropertiesCarryTheAnchorOrStateAndTheLabel) {
  const Document d = document();
  const Writer w(d, "F.indd");
  Form f;
  f.behaviors = {behavior(1, bk::GotoAnchor{"", 0x55, 0}), behavior(2, bk::GotoState{{0x90, 3}}), behavior(3, bk::ClearForm{})};
  f.behaviors[2].label = {{"k", "v"}};
  const std::string out = behaviors_xml(w, form_item(0x10, f));
  EXPECT_NE(out.find(R"(<Properties><AnchorItem type="long">85</AnchorItem></Properties></GotoAnchorBehavior>)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"(<Properties><Statetype type="long">3</Statetype></Properties></GotoStateBehavior>)"), std::string::npos) << out;
  EXPECT_NE(out.find(R"(<Properties><Label><KeyValuePair Key="k" Value="v" /></Label></Properties></ClearFormBehavior>)"), std::string::npos) << out;
}

// A bad code costs only its own attribute; the element and its other attributes are still written.
// Behaviour 11 has two bad codes and so gives two warnings, the zoom before the event. The good
// codes beside them check that 87554 and 87556 are known, and that page 4 is written as `5`.
TEST(Forms, CodesOutsideTheirTablesDropOneAttributeEachWithAWarning) {
  const Document d = document();
  const Writer w(d, "F.indd");
  Form f;
  f.behaviors = {behavior(11, bk::GotoNextPage{{1}}, 87557), behavior(12, bk::Movie{5, 2, std::nullopt}),
                 behavior(13, bk::Sound{{5, 2}}, 87554), behavior(14, bk::GotoPage{{4, 0}}, 87556)};
  const std::string out = behaviors_xml(w, form_item(0x10, f));
  EXPECT_EQ(attr_of(out, "GotoNextPageBehavior", "ZoomSetting"), std::nullopt);
  EXPECT_EQ(attr_of(out, "GotoNextPageBehavior", "BehaviorEvent"), std::nullopt);
  EXPECT_EQ(attr_of(out, "MovieBehavior", "Operation"), std::nullopt);
  EXPECT_EQ(attr_of(out, "SoundBehavior", "BehaviorEvent"), "MouseDown");
  EXPECT_EQ(attr_of(out, "GotoPageBehavior", "BehaviorEvent"), "MouseEnter");
  EXPECT_EQ(attr_of(out, "GotoPageBehavior", "PageNumber"), "5");
  // The list is compared whole, so the order of the warnings and their number count too. Behaviour
  // ids are decimal here, though `Self` has them in hex.
  const std::vector<std::string> expected = {
      "behaviour 11: zoom code 1 is not known; left out", "behaviour 11: event code 87557 is not known; left out",
      "behaviour 12: operation code 2 is not known; left out", "behaviour 13: operation code 2 is not known; left out"};
  EXPECT_EQ(w.warnings, expected);
}

// Only the behaviours of a button are written. The check box has two of them but gives a single
// warning, for the item and not for each behaviour.
TEST(Forms, BehavioursOfOtherKindsAreLeftOutWithOneWarning) {
  const Document d = document();
  const Writer w(d, "F.indd");
  Form f;
  f.kind = FormKind::check_box;
  f.behaviors = {behavior(1, bk::ClearForm{}), behavior(2, bk::PrintForm{})};
  EXPECT_EQ(behaviors_xml(w, form_item(1234, f)), "<P />");
  EXPECT_EQ(w.warnings, std::vector<std::string>{"item 1234: behaviours of a CheckBox left out"});
  f.kind = FormKind::button;
  // A form with no behaviours has nothing to leave out, so this second call must not add a
  // warning; the count of 1 is still the one from the check box.
  f.behaviors.clear();
  EXPECT_EQ(behaviors_xml(w, form_item(1235, f)), "<P />");
  EXPECT_EQ(w.warnings.size(), 1u);
}

// A name is found only when the edition has an entry for the full key, prefix included. Each
// edition has its own set: Chinese has a name for `Sound` where Korean has none, and nothing falls
// back to English.
TEST(Forms, BuiltInNamesInTheSavingEditionsLanguage) {
  const struct {
    Edition edition;
    std::string_view key;
    std::optional<std::string_view> name;
  } cases[] = {
      {Edition::english, "$$$/Forms Action/GoTo Anchor", "Go To Destination"},
      {Edition::english, "$$$/Forms Action/GoTo Page", std::nullopt},
      {Edition::korean, "$$$/Forms Action/SwitchToMSOState", "상태로 이동"},
      {Edition::korean, "$$$/Forms Action/Sound", std::nullopt},
      {Edition::chinese, "$$$/Forms Action/Sound", "聲音"},
      {Edition::chinese, "$$$/Forms Action/GoTo Anchor", std::nullopt},
      {Edition::french, "$$$/Forms Action/GoTo Anchor", std::nullopt},
      {Edition::unknown, "$$$/Forms Action/GoTo Anchor", std::nullopt},
      {Edition::none, "$$$/Forms Action/GoTo Anchor", std::nullopt},
      {Edition::english, "GoTo Anchor", std::nullopt},
      {Edition::english, "$$$/Forms Action/GoTo Nowhere", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(items::behavior_name(c.edition, c.key), c.name) << c.key;
  // A document that names no edition writes no name for a built-in key, its own name as it is.
  const Document d = document();
  const Writer w(d, "F.indd");
  Form f;
  f.behaviors = {behavior(1, bk::GotoPage{{0, 0}})};
  // The true marks the name as a built-in key. With no name found for it, the attribute is left
  // out, and the raw key must not appear in its place.
  f.behaviors[0].name = {"$$$/Forms Action/GoTo Page", true};
  EXPECT_EQ(attr_of(behaviors_xml(w, form_item(1, f)), "GotoPageBehavior", "Name"), std::nullopt);
}

// With no record, the node is still made and filled with defaults. Texts such as `CustomAltText`
// are then present but empty, which differs from being left out.
TEST(ExportOptions, DefaultsOfAVersion16ItemInTheirOrder) {
  const auto node = exports::object_export_option(16, 0, std::nullopt, 0, 0, {}, exports::Owner::item);
  ASSERT_TRUE(node);
  const std::vector<std::string> expected = {
      "AltTextSourceType", "ActualTextSourceType", "CustomAltText", "CustomActualText", "ApplyTagType",
      "ImageConversionType", "ImageExportResolution", "GIFOptionsPalette", "GIFOptionsInterlaced", "JPEGOptionsQuality",
      "JPEGOptionsFormat", "ImageAlignment", "ImageSpaceBefore", "ImageSpaceAfter", "UseImagePageBreak", "ImagePageBreak",
      "CustomImageAlignment", "SpaceUnit", "CustomLayout", "CustomLayoutType", "EpubType", "SizeType", "CustomSize",
      "PreserveAppearanceFromLayout"};
  EXPECT_EQ(names_of(*node), expected);
  EXPECT_EQ(node->attr("AltTextSourceType"), "SourceXMLStructure");
  EXPECT_EQ(node->attr("ActualTextSourceType"), "SourceXMLStructure");
  EXPECT_EQ(node->attr("CustomAltText"), "");
  EXPECT_EQ(node->attr("ApplyTagType"), "TagFromStructure");
  EXPECT_EQ(node->attr("SizeType"), "DefaultSize");
  // The count is asserted before the children are indexed, as a failed `EXPECT` would carry on
  // into an index out of range. The one child holds two metadata properties, of which the second
  // is the one for the actual text.
  ASSERT_EQ(node->children.size(), 1u);
  const values::Node& props = node->children[0];
  ASSERT_EQ(props.children.size(), 2u);
  EXPECT_EQ(props.children[0].name, "AltMetadataProperty");
  EXPECT_EQ(props.children[1].attr("PropertyPath"), "");
}

TEST(ExportOptions, VersionGatesOwnersAndCodes) {
  using exports::Owner;
  // Gives false both when no node is made and when the node lacks the attribute. The checks of
  // whether a node exists at all therefore call the function directly, below.
  const auto has = [](std::uint32_t major, std::uint32_t minor, Owner owner, std::string_view name) {
    const auto node = exports::object_export_option(major, minor, std::nullopt, 0, 0, {}, owner);
    return node && node->attr(name).has_value();
  };
  // An item has export options from version 8, an object style only from 9; before that no node is
  // returned.
  EXPECT_FALSE(exports::object_export_option(7, 5, std::nullopt, 0, 0, {}, Owner::item));
  EXPECT_FALSE(exports::object_export_option(8, 0, std::nullopt, 0, 0, {}, Owner::object_style));
  EXPECT_TRUE(exports::object_export_option(8, 0, std::nullopt, 0, 0, {}, Owner::item));
  EXPECT_TRUE(exports::object_export_option(9, 0, std::nullopt, 0, 0, {}, Owner::object_style));
  // Each gate is tested on both sides of its edge. Version 10.0 must still have
  // `UseOriginalImage`, which starts at 9.2: major and minor count together, and a test of the
  // minor number alone would drop it at 10.0.
  EXPECT_TRUE(has(9, 1, Owner::item, "CustomImageConversion"));
  EXPECT_FALSE(has(9, 1, Owner::item, "UseOriginalImage"));
  EXPECT_TRUE(has(9, 2, Owner::item, "UseOriginalImage"));
  EXPECT_TRUE(has(10, 0, Owner::item, "UseOriginalImage"));
  EXPECT_TRUE(has(10, 0, Owner::item, "CustomWidthType"));
  // At 10.0 `CustomWidthType` is written and `SizeType` is not; by 10.1 `CustomWidthType` and
  // `CustomImageConversion` are gone. Gates therefore have an upper end as well as a lower one.
  EXPECT_FALSE(has(10, 0, Owner::item, "SizeType"));
  EXPECT_FALSE(has(10, 1, Owner::item, "CustomImageConversion"));
  EXPECT_FALSE(has(10, 1, Owner::item, "CustomWidthType"));
  EXPECT_FALSE(has(20, 9, Owner::item, "EpubAriaRole"));
  EXPECT_TRUE(has(21, 0, Owner::item, "EpubAriaRole"));
  EXPECT_FALSE(has(21, 0, Owner::item, "EpubAriaLabel"));
  EXPECT_TRUE(has(21, 1, Owner::item, "EpubAriaLabelSourceType"));
  // These attributes begin at 21.4, but not for all owners: a group has no `AIGeneratedAltText`,
  // though it does have the rectangle.
  EXPECT_FALSE(has(21, 3, Owner::item, "AltTextCropSyncRect"));
  EXPECT_TRUE(has(21, 4, Owner::item, "AIGeneratedAltText"));
  EXPECT_FALSE(has(21, 4, Owner::group, "AIGeneratedAltText"));
  EXPECT_TRUE(has(22, 0, Owner::object_style, "AltTextCropSyncRect"));
  // The group is given a rectangle of 1, 2, 3, 4 and still writes it empty; the same call for an
  // item writes the numbers.
  const auto group = exports::object_export_option(21, 4, std::nullopt, 0, 0, {true, {1, 2, 3, 4}, true, false}, Owner::group);
  EXPECT_EQ(group->attr("AltTextCropSyncRect"), "");
  // The four numbers are joined by commas without spaces, each with exactly eight decimals, so one
  // third becomes `0.33333333` and a zero is written in full.
  const auto item = exports::object_export_option(21, 4, std::nullopt, 0, 0, {true, {0, 0, 100.5, 1.0 / 3}, true, false}, Owner::item);
  EXPECT_EQ(item->attr("AltTextCropSyncRect"), "0.00000000,0.00000000,100.50000000,0.33333333");
  EXPECT_EQ(item->attr("AIGeneratedAltText"), "true");
  EXPECT_EQ(item->attr("AltTextGenerationError"), "false");
  // Size names only for mode 1 and codes 2 to 4.
  const std::pair<std::pair<std::uint32_t, std::uint32_t>, std::string_view> sizes[] = {
      {{1, 2}, "FixedSize"}, {{1, 3}, "RelativeToTextFlow"}, {{1, 4}, "RelativeToTextSize"}, {{1, 5}, "DefaultSize"},
      {{1, 1}, "DefaultSize"}, {{0, 2}, "DefaultSize"}};
  // `mode.first` is the size mode and `mode.second` the size code. A code in the table still gives
  // `DefaultSize` when the mode is 0, as in the last row.
  for (const auto& [mode, name] : sizes)
    EXPECT_EQ(exports::object_export_option(16, 0, std::nullopt, mode.first, mode.second, {}, Owner::item)->attr("SizeType"), name);
  // The record's own texts and codes; a code without an entry leaves its attribute out.
  model::item::ExportOptions o;
  // Code 3 has no entry among the alt text sources, so its attribute must be absent rather than
  // fall back to the default that is used when there is no record.
  o.alt_source = 3;
  o.actual_source = 6;
  o.apply_tag = 1;
  o.custom_alt = {"A bird", false};
  // The true beside the text marks it as a key, which is written with `$ID/` in front: `dc`
  // becomes `$ID/dc`. The literal `A bird` above is written as it is.
  o.actual_prefix = {"dc", true};
  const auto own = exports::object_export_option(16, 0, o, 0, 0, {}, Owner::item);
  EXPECT_FALSE(own->attr("AltTextSourceType"));
  EXPECT_EQ(own->attr("ActualTextSourceType"), "SourceXMPAltText");
  EXPECT_EQ(own->attr("ApplyTagType"), "TagArtifact");
  EXPECT_EQ(own->attr("CustomAltText"), "A bird");
  EXPECT_EQ(own->children[0].children[1].attr("NamespacePrefix"), "$ID/dc");
  // The same record with two codes changed: 8 is a known alt text source, while 2 has no entry for
  // the tag type and drops that attribute.
  o.alt_source = 8;
  o.apply_tag = 2;
  const auto decorative = exports::object_export_option(16, 0, o, 0, 0, {}, Owner::item);
  EXPECT_EQ(decorative->attr("AltTextSourceType"), "SourceDecorativeImage");
  EXPECT_FALSE(decorative->attr("ApplyTagType"));
}

// The notation is fixed for every size of number: 1e21 is written with all its digits and 1e-9
// rounds to zero. The decimals are appended to the words for not-a-number and infinity too.
TEST(ExportOptions, EightDecimals) {
  const std::pair<double, std::string_view> cases[] = {
      {5, "5.00000000"},           {0.125, "0.12500000"},     {1.0 / 3, "0.33333333"}, {-2.5, "-2.50000000"},
      {0.1, "0.10000000"},         {1e21, "1000000000000000000000.00000000"},         {1e-9, "0.00000000"},
      {std::nan(""), "NaN.00000000"}, {std::numeric_limits<double>::infinity(), "inf.00000000"}};
  for (const auto& [v, text] : cases) EXPECT_EQ(exports::eight_decimals(v), text) << v;
}

// Six significant digits, not six decimals. A large number is rounded but keeps its plain form:
// -1234567 becomes -1234570, with no exponent. A point is its two numbers with a space between.
TEST(Animation, NumbersAndPoints) {
  EXPECT_EQ(animation::six_digits(1.23456789), "1.23457");
  EXPECT_EQ(animation::six_digits(0), "0");
  EXPECT_EQ(animation::six_digits(-1234567.0), "-1234570");
  EXPECT_EQ(animation::point(1.5, -2), "1.5 -2");
}

// The base animation `a` is copied for each edge row and later changed in place for the path and
// track checks, so the order of the blocks matters.
TEST(Animation, SettingWithRangesAtTheirEdgesPathAndTracks) {
  const Document d = document();
  model::animation::Animation a;
  a.transform_offsets = {1.23456789, 0};
  a.preset = 0x33;
  a.plays = 1;
  a.custom_settings = true;
  a.key_frames = {{0, 1, 2}, {24, 3, 4}};
  a.path_points = {{9, 9}};  // the key-framed path wins
  // Out of order on purpose of the check below: opacity must be written before the Y scale.
  // `Other` is a name with no element of its own, and `Rotation_Z` has no key frames; neither
  // leaves a trace or a warning.
  a.tracks = {{"Scale_Y", {{0, 100}, {24, 50}}}, {"Alpha_Amount", {{0, 1}}}, {"Other", {{0, 5}}}, {"Rotation_Z", {}}};
  // Durations from 0.125 to 60 and play counts from 1 to 100 are kept, both ends included. Each
  // failing row breaks just one rule, so it must give exactly one warning.
  const struct {
    double duration;
    std::int32_t plays, design, ease;
    bool warned;
  } edges[] = {{0.125, 1, 0, 0, false}, {60, 100, 2, 4, false}, {0.1, 1, 0, 0, true},  {60.5, 1, 0, 0, true},
               {1, 0, 0, 0, true},      {1, 101, 0, 0, true},   {1, 1, 1, 0, true},    {1, 1, 0, 1, true}};
  for (const auto& e : edges) {
    // A new writer for each row, so that warnings from earlier rows are not counted.
    const Writer w(d, "A.indd");
    model::animation::Animation b = a;
    b.duration = e.duration, b.plays = e.plays, b.design_option = e.design, b.ease = e.ease;
    const std::string out = xml_text::inside_p([&](vt::idml::xml::Xml& x) { animation::animation_setting(w, x, 77, b); });
    SCOPED_TRACE(out);
    EXPECT_EQ(w.warnings.size(), e.warned ? 1u : 0u);
    EXPECT_EQ(attr_of(out, "AnimationSetting", "TransformOffsets"), "1.23457 0");
    // Presence is worked out from the same limits as the table, so every row checks all four
    // attributes: the bad one is missing and the other three are still there.
    EXPECT_EQ(attr_of(out, "AnimationSetting", "Duration").has_value(), e.duration >= 0.125 && e.duration <= 60);
    EXPECT_EQ(attr_of(out, "AnimationSetting", "Plays").has_value(), e.plays >= 1 && e.plays <= 100);
    EXPECT_EQ(attr_of(out, "AnimationSetting", "DesignOption").has_value(), e.design != 1);
    EXPECT_EQ(attr_of(out, "AnimationSetting", "EaseType").has_value(), e.ease != 1);
    EXPECT_EQ(attr_of(out, "AnimationSetting", "HasCustomSettings"), "true");
  }
  const Writer w(d, "A.indd");
  a.duration = 0.1;
  a.plays = 1;
  const std::string out = xml_text::inside_p([&](vt::idml::xml::Xml& x) { animation::animation_setting(w, x, 77, a); });
  // Must be checked before the later call with the same writer, which still has the duration 0.1
  // and would add the same warning again.
  EXPECT_EQ(w.warnings, std::vector<std::string>{"item 77: animation Duration 0.1 left out"});
  // The key frame holds only a position, here 1 and 2, so the anchor and both direction points are
  // written alike.
  EXPECT_NE(out.find(R"(<Properties><Preset type="object">u33</Preset><MotionPath><AnimationDataPathKeyFrameType KeyFrame="0"><PathPoint Anchor="1 2" LeftDirection="1 2" RightDirection="1 2" /></AnimationDataPathKeyFrameType>)"), std::string::npos) << out;
  EXPECT_EQ(out.find("MotionPathPoints"), std::string::npos);
  // The tracks in their fixed order, whatever the model's; an empty or unknown track writes nothing.
  EXPECT_NE(out.find(R"(</MotionPath><OpacityArray><AnimationDataKeyFrameType KeyFrame="0" Value="1" /></OpacityArray><ScaleYArray><AnimationDataKeyFrameType KeyFrame="0" Value="100" /><AnimationDataKeyFrameType KeyFrame="24" Value="50" /></ScaleYArray></Properties></AnimationSetting>)"), std::string::npos) << out;
  // Without key frames the path points are used instead, under another element. A preset of 0
  // means none and writes no `Preset`, and with no tracks nothing follows the path.
  a.key_frames.clear();
  a.preset = 0;
  a.tracks.clear();
  const std::string plain = xml_text::inside_p([&](vt::idml::xml::Xml& x) { animation::animation_setting(w, x, 77, a); });
  EXPECT_NE(plain.find(R"(<Properties><MotionPathPoints PathOpen="true"><PathPointArray><PathPointType Anchor="9 9" LeftDirection="9 9" RightDirection="9 9" /></PathPointArray></MotionPathPoints></Properties>)"), std::string::npos) << plain;
}

// A timing target is kept only if its uid is in the set of written objects, which covers items,
// their media and the behaviours of buttons. Anything else would leave a reference in the package
// that points to nothing.
TEST(Animation, TimingKeepsOnlyWrittenTargetsAndTheirFirstPositions) {
  Document d = document();
  auto& spread = d.spreads.emplace_back();
  spread.items.emplace_back().uid = 0x10;
  spread.items.back().kind = model::item::Shape{0};
  spread.items.back().media.emplace_back().uid = 0x11;
  Form button;
  button.behaviors = {behavior(0x12, bk::ClearForm{})};
  // This member sits inside a state of the button. Its own uid 0x14 must be missing from the
  // targets, while its medium 0x15 is in both sets.
  PageItem state_member;
  state_member.uid = 0x14;
  state_member.media.emplace_back().uid = 0x15;
  button.states.push_back({{state_member}, 0, true, true});
  spread.items.push_back(form_item(0x13, button));
  const Writer w(d, "T.indd");
  EXPECT_EQ(animation::written_media(w), (std::unordered_set<std::uint32_t>{0x11, 0x15}));
  // Items inside states give only their media.
  EXPECT_EQ(animation::timing_targets(w), (std::unordered_set<std::uint32_t>{0x10, 0x11, 0x12, 0x13, 0x15}));

  using model::animation::TimingList;
  // Each list is a trigger code and its groups; each group is its targets and a play count; each
  // target begins with a delay and a uid. Dropping targets empties the first list and the first
  // group of the second list, and both vanish. What remains is named by its place in the model,
  // counted from zero: the second list is `TimingList1` and its second group `TimingGroup1`.
  const std::vector<TimingList> lists = {
      {1, {{{{0, 0x99, 0, 0}}, 1}}},  // a list whose only target is not written
      {5, {{{{0, 0x99, 0, 0}}, 1}, {{{60, 0x10, 1, 2}, {0, 0x98, 0, 0}, {60.5, 0x12, 0, 0}}, 101}}},
      {9, {{{{1.5, 0x11, 0, 0}}, 100}}},
  };
  // `Placement` counts only the targets that are written: 0x12 is third in its group but gets 1,
  // because 0x98 before it is dropped. A delay of 60 is kept and 60.5 is not, a play count of 100
  // is kept and 101 is not, and a delay of zero is written as no attribute.
  const std::string out = xml_text::inside_p([&](vt::idml::xml::Xml& x) { animation::timing_setting(w, x, "u5", lists); });
  EXPECT_EQ(out,
            R"(<P><TimingSetting><TimingList Self="u5TimingSetting1TimingList1" TriggerEvent="OnClick">)"
            R"(<TimingGroup Self="u5TimingSetting1TimingList1TimingGroup1" PlaysLoop="false">)"
            R"(<TimingTarget Self="u5TimingSetting1TimingList1TimingGroup1i10" DynamicTarget="u10" DelaySeconds="60" ReverseAnimation="false" TargetRole="1" TargetAction="2" Placement="0" />)"
            R"(<TimingTarget Self="u5TimingSetting1TimingList1TimingGroup1i12" DynamicTarget="u12" ReverseAnimation="false" TargetRole="0" TargetAction="0" Placement="1" />)"
            R"(</TimingGroup></TimingList><TimingList Self="u5TimingSetting1TimingList2">)"
            R"(<TimingGroup Self="u5TimingSetting1TimingList2TimingGroup0" Plays="100" PlaysLoop="false">)"
            R"(<TimingTarget Self="u5TimingSetting1TimingList2TimingGroup0i11" DynamicTarget="u11" DelaySeconds="1.5" ReverseAnimation="false" TargetRole="0" TargetAction="0" Placement="0" />)"
            R"(</TimingGroup></TimingList></TimingSetting></P>)");
  // Targets are named in decimal here, so 153 is 0x99 and 152 is 0x98. Target 153 appears twice
  // because two lists refer to it, and each reference is reported.
  const std::vector<std::string> expected = {
      "timing target 153 of \"u5\" is not written; left out", "timing target 153 of \"u5\" is not written; left out",
      "timing target 152 of \"u5\" is not written; left out", "u5TimingSetting1TimingList1TimingGroup1: Plays 101 left out",
      "u5TimingSetting1TimingList1TimingGroup1i12: DelaySeconds 60.5 left out",
      "u5TimingSetting1TimingList2: trigger code 9 is not known; TriggerEvent left out"};
  EXPECT_EQ(w.warnings, expected);
  // A fresh writer with only the first list. Since no target survives, not even an empty
  // `TimingSetting` is written, and the one warning is the dropped target's.
  const Writer none(d, "T.indd");
  EXPECT_EQ(xml_text::inside_p([&](vt::idml::xml::Xml& x) { animation::timing_setting(none, x, "u5", std::span(lists).first(1)); }), "<P />");
  EXPECT_EQ(none.warnings.size(), 1u);
}

// A state's `Self` is that of its item, then `i` and the state type code, so type 8 of item 0x1f4
// is `u1f4i8`. The patterns also fix the order: members come inside their state after its
// properties, and behaviours follow the last state.
TEST(Forms, StatesWithTheirMembersAndUnknownStateTypesLeftOut) {
  Document d = document();
  PageItem up;
  up.uid = 0x30;
  up.kind = model::item::Shape{0};
  Form button;
  button.states = {{{up}, 0, true, true}, {{}, 5, false, true}, {{}, 8, false, false}};
  button.behaviors = {behavior(0x40, bk::GotoNextPage{{0}})};
  const PageItem item = form_item(0x1f4, button);
  const Writer w(d, "S.indd");
  const std::string out = xml_text::inside_p([&](vt::idml::xml::Xml& x) { items::page_item(w, x, item, false, {}); });
  EXPECT_NE(out.find(R"(<State Self="u1f4i0" Active="true" Enabled="true"><Properties><Statetype type="enumeration">Up</Statetype></Properties><Rectangle Self="u30")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"(<State Self="u1f4i8" Active="false" Enabled="false"><Properties><Statetype type="enumeration">DownOff</Statetype></Properties></State><GotoNextPageBehavior Self="u40")"), std::string::npos) << out;
  // Type 5 is not in the table of button states, so the whole state goes, not just its type. The
  // warning gives the item in decimal: 500 is 0x1f4.
  EXPECT_EQ(out.find("u1f4i5"), std::string::npos);
  EXPECT_EQ(w.warnings, std::vector<std::string>{"item 500: state type 5 is not known; state left out"});
  // In a multi-state object the type is a plain number, not a named appearance, so the same 5 is
  // written as a `long` and gives no warning.
  Form mso;
  mso.kind = FormKind::multi_state;
  mso.states = {{{}, 5, true, true}};
  const Writer w2(d, "S.indd");
  const std::string states = xml_text::inside_p([&](vt::idml::xml::Xml& x) { items::page_item(w2, x, form_item(0x1f5, mso), false, {}); });
  EXPECT_NE(states.find(R"(<State Self="u1f5i5" Active="true" Enabled="true"><Properties><Statetype type="long">5</Statetype>)"), std::string::npos) << states;
  EXPECT_TRUE(w2.warnings.empty());
}

// Through the writer, the package checker and the program's own import: a button with states and
// behaviours, an animated rectangle with export options and a timed button make a clean package;
// without the button it opens as a document.
TEST(InteractiveRoundTrip, FormsAnimationAndExportOptionsOpen) {
  Document d = document();
  d.swatch_refs = {{6, "Swatch/None"}};
  auto& s = d.spreads.emplace_back();
  s.uid = 0x200;
  auto& p = s.pages.emplace_back();
  p.uid = 0x201;
  p.bounds = {0, 0, 612, 792};
  PageItem rect;
  rect.uid = 0x300;
  rect.kind = model::item::Shape{0};
  auto& path = rect.paths.emplace_back();
  // The anchor and both direction points coincide, which makes the sides straight: a rectangle of
  // 80 by 40.
  for (const model::item::XY xy : {model::item::XY{10, 10}, {10, 50}, {90, 50}, {90, 10}}) path.points.push_back({xy, xy, xy, 0});
  rect.animation = model::animation::Animation{};
  rect.animation->duration = 1;
  rect.animation->plays = 1;
  rect.export_options = model::item::ExportOptions{};
  // Holds the characters that XML must escape, so that the check on the spread's text further down
  // sees each of them as an entity.
  rect.export_options->custom_alt = {"A <box> & \"more\"", false};
  Form button;
  button.name = "Next";
  button.states = {{{rect}, 0, true, true}};
  // The state holds a copy of `rect`, animation and export options included. It needs a uid of its
  // own, because the original goes on the same spread as 0x300.
  button.states[0].items[0].uid = 0x302;
  button.behaviors = {behavior(0x310, bk::GotoNextPage{{0}}), behavior(0x311, bk::GotoUrl{"https://x.test/?a=1&b=2"})};
  // Targets the rectangle on the spread, not the copy in the button's state, so the target counts
  // as written and the timing is kept.
  button.timing = {{5, {{{{0, 0x300, 0, 0}}, 1}}}};
  s.items.push_back(rect);
  s.timing = {{1, {{{{0.5, 0x300, 0, 0}}, 2}}}};
  {
    // The first pass runs before the button is added to the spread, so it covers the animated
    // rectangle and the spread's own timing alone.
    const std::vector<std::uint8_t> bytes = files::written(d, "Animated.indd");
    files::expect_checker_clean(bytes, "animated.idml");
    auto imported = vt::idml::import::import_idml(bytes);
    ASSERT_TRUE(imported) << imported.error().reason;
    ASSERT_EQ(imported->spreads->size(), 1u);
    EXPECT_EQ((*imported->spreads)[0]->items.size(), 1u);
    // The spread's own timing is left out, with a warning, so that the document opens.
    std::vector<std::uint8_t> out;
    // Written a second time to read the warnings, which the bytes from `files::written` do not
    // carry. Spread 512 is 0x200.
    const auto warnings = write(d, "Animated.indd", out);
    ASSERT_TRUE(warnings);
    EXPECT_NE(std::ranges::find(*warnings, "spread 512: 1 timing lists left out, not read by the import yet"), warnings->end());
  }
  // From here on the spread has two items. The second package is written from the same document,
  // and the import is expected to return one item again.
  s.items.push_back(form_item(0x301, button));
  const std::vector<std::uint8_t> bytes = files::written(d, "Interactive.indd");
  files::expect_checker_clean(bytes, "interactive.idml");
  // The entry's name carries the spread's uid in hex, as `Self` does.
  const std::string spread = files::entry(bytes, "Spreads/Spread_u200.xml");
  for (const std::string_view piece : {"<AnimationSetting ", "<ObjectExportOption ", "<Button ", "<State ", "<GotoNextPageBehavior ",
                                       "<TimingSetting>", "CustomAltText=\"A &lt;box&gt; &amp; &quot;more&quot;\"",
                                       "URL=\"https://x.test/?a=1&amp;b=2\""})
    EXPECT_NE(spread.find(piece), std::string::npos) << piece << "\n" << spread;
  // The import reads no form objects: the document opens without the button, and its report
  // says so.
  auto imported = vt::idml::import::import_idml_report_with_previews(bytes, {}, {});
  ASSERT_TRUE(imported) << imported.error().reason;
  ASSERT_EQ(imported->document.spreads->size(), 1u);
  EXPECT_EQ((*imported->document.spreads)[0]->items.size(), 1u);
  EXPECT_NE(std::ranges::find(imported->report, "1 Button element(s) on the spreads were left out: the import does not "
                                                "read form objects, so their states and actions are not in the document"),
            imported->report.end())
      << fmt::format("{}", fmt::join(imported->report, "\n"));
}

}  // namespace
}  // namespace vt::indd::idml
