// The character sections of the style dialogs on the panel kit over a real session: each gesture
// writes its field (clamped, scaled, tri-state), the Based On list never offers a cycle, the colour
// target switches only the list and the tint key, the current swatch clicked again goes back to
// not set, OpenType's default-on features stored in their off form, and OK carrying every
// section's edits into the style, where the reopened dialog reads them.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/style/char_sections.h"
#include "app-ui/dialogs/style/open.h"
#include "app-ui/dialogs/style/options.h"
#include "app-ui/dialogs/style/tests/shown_driver.h"
#include "app-ui/dialogs/widgets.h"
#include "app-ui/chrome/font_menu/data.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/tests/panel_kit.h"
#include "base/json.h"
#include "doc/char_attrs.h"
#include "doc/document.h"
#include "doc/otf.h"
#include "doc/styles.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::dialogs::style {
namespace {

using Json = base::json::Value;

// Draws whichever style dialog is open, paragraph or character, over a real session. The tests act
// through the recorded item rectangles and accessibility nodes, then read the dialog's fields or,
// after confirming, the style in the document.
struct CharSections : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    connect_char_sections();
    k.open_swatch_document();
    k.body([this](ui::Area& a) {
      // Confirming closes the dialog, and later frames then have nothing to draw.
      if (!k.app.dialog) return;
      if (k.app.dialog->id == k_paragraph_dialog)
        paragraph_style_options(k.app, a.context, *k.app.dialog);
      else
        character_style_options(k.app, a.context, *k.app.dialog);
    });
  }
  Dialog& d() { return *k.app.dialog; }
  const doc::Styles& styles() { return *k.app.session.active()->doc->styles; }
  // Makes the style by the engine's command, so it is in the document as a user's would be.
  // Without `based_on` the key is left out altogether. A failing ASSERT leaves only this helper,
  // not the test that called it.
  void create(std::string_view name, Json chars = Json::object(), std::optional<std::string> based_on = {}) {
    Json p{{"name", std::string(name)}, {"chars", std::move(chars)}};
    if (based_on) p["basedOn"] = *based_on;
    ASSERT_TRUE(k.app.run("style.character.create", p));
  }
  void open(bool paragraph, std::string_view name, std::string_view section) {
    open_style_options(k.app, paragraph, name);
    ASSERT_TRUE(k.app.dialog);
    d().fields["section"] = std::string(section);
    // The section was set directly in the fields; the frames draw it, so that its items have
    // rectangles to click.
    k.step(3);
  }
  void open_new(std::string_view section) {
    // False asks for the character dialog, in which a setting can also be "not set".
    open_new_style(k.app, false);
    ASSERT_TRUE(k.app.dialog);
    d().fields["section"] = std::string(section);
    k.step(3);
  }
  std::optional<ui::Rect> shown(std::string_view id) { return testing::shown(k, id); }
  bool click_shown(std::string_view id) { return testing::click_shown(k, id); }
  bool enter(std::string_view id, std::string_view text) { return testing::enter(k, id, text); }
  std::string shown_ids() { return testing::shown_ids(k); }
  // `row` counts from 0 and includes the blank or "[None]" entry where the list has one.
  void pick(std::string_view id, std::size_t row) { testing::pick(k, id, row); }
  // Gives the first node with this label, or nothing if none is on screen; the tests use the
  // latter to show that a control is hidden.
  std::optional<ui::access::Node> node(std::string_view label) {
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == label) return n;
    return std::nullopt;
  }
  // Tells a field never written ("absent") from one written as null, which means "not set". Many
  // checks below rest on that difference.
  Json field(std::string_view key) { return d().fields.value(std::string(key), Json("absent")); }
};

// [SECTION] General

doc::CharacterStyle char_style(std::string name, std::optional<std::string> based_on = std::nullopt) {
  doc::CharacterStyle s;
  s.name = std::move(name);
  s.based_on = std::move(based_on);
  return s;
}

// Basing a style on itself or on a descendant would close a loop. With C based on B and B on A,
// editing B leaves out B and C and keeps A. A new style has no descendants, so it is offered the
// whole list.
TEST(CharGeneral, BasedOnOffersNeitherTheStyleNorItsDescendantsAndAgreesWithTheEngine) {
  doc::Styles styles = doc::Styles::builtin();
  styles.character.push_back(char_style("A"));
  styles.character.push_back(char_style("B", "A"));
  styles.character.push_back(char_style("C", "B"));
  styles.character.push_back(char_style("D"));
  EXPECT_EQ(char_based_on_candidates(styles, "B", false), (std::vector<std::string>{"[None]", "A", "D"}));
  EXPECT_EQ(char_based_on_candidates(styles, "New", true), (std::vector<std::string>{"[None]", "A", "B", "C", "D"}));
  // A loop, a repeated name, a missing parent: the list is what the engine would take.
  styles.character.push_back(char_style("L1", "L2"));
  // L1 and L2 are based on each other, so walking up their parents never reaches a root; the list
  // has to be built all the same.
  styles.character.push_back(char_style("L2", "L1"));
  styles.character.push_back(char_style("B", "D"));
  styles.character.push_back(char_style("E", "Missing"));
  // The expected list is built from the engine's own cycle test, style by style in stored order,
  // so dialog and engine cannot drift apart unnoticed.
  for (const doc::CharacterStyle& edited : styles.character) {
    std::vector<std::string> want;
    for (const doc::CharacterStyle& c : styles.character)
      if (!styles.char_based_on_cycles(edited.name, c.name)) want.push_back(c.name);
    EXPECT_EQ(char_based_on_candidates(styles, edited.name, false), want) << edited.name;
  }
}

// With no attributes of its own a style is summed up by the based-on name alone. A size of 12 adds
// one part, here without a unit.
TEST(CharGeneral, SummaryIsTheBasedOnNameThenTheOwnAttributesWithTheEditsLaidOver) {
  Dialog d{.id = std::string(k_character_dialog)};
  doc::CharAttrs own;
  EXPECT_EQ(character_style_summary("en", d, own, "[None]"), "[None]");
  own.set_size(12.0);
  const std::string size = widgets::setting_label("en", "size");
  EXPECT_EQ(character_style_summary("en", d, own, "A"), fmt::format("A + {}: 12", size));
  d.fields["c.tracking"] = 50;
  // A null field takes the style's own size out of the summary, while the tracking of 50 is added,
  // so one part remains and it is a different one.
  d.fields["c.size"] = nullptr;
  EXPECT_EQ(character_style_summary("en", d, own, "A"),
            fmt::format("A + {}: {}", widgets::setting_label("en", "tracking"), widgets::setting_text(Json(50))));
}

// B can be based on "[None]", A or D, as C descends from B. Row 2 is therefore D, which also shows
// that the rows are counted after the filtering.
TEST_F(CharSections, BasedOnListsOnlyWhatMakesNoCycleAndStoresThePick) {
  create("A");
  create("B", Json::object(), "A");
  create("C", Json::object(), "B");
  create("D");
  open(false, "B", "general");
  // [None], A, D.
  pick("csbased", 2);
  EXPECT_EQ(field("basedOn"), Json("D"));
  pick("csbased", 0);
  // The dialog keeps the entry's name as text; turning it into "no parent" happens on the way to
  // the style, as the last check shows.
  EXPECT_EQ(field("basedOn"), Json("[None]"));
  ASSERT_TRUE(enter("styleName", "Strong"));
  EXPECT_EQ(field("rename"), Json("Strong"));
  ASSERT_TRUE(confirm(k.app));
  // Looked up by the new name, since the rename is carried out by the same confirm.
  const doc::CharacterStyle* s = styles().char_style("Strong");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->based_on, std::nullopt);
}

// [SECTION] Basic Character Formats

TEST(CharBasic, APickWithAStyleWritesBothAndAFamilyAloneLeavesTheStyle) {
  const Json base = Json::object();
  const CharFields fields{base, true};
  Dialog d{.id = std::string(k_character_dialog)};
  d.fields["c.fontStyle"] = "Italic";
  // The pick names no style, so the "Italic" already in the fields must survive it.
  store_font_pick(d, fields, {"DejaVu Serif", std::nullopt});
  EXPECT_EQ(d.fields["c.fontFamily"], Json("DejaVu Serif"));
  EXPECT_EQ(d.fields["c.fontStyle"], Json("Italic"));
  store_font_pick(d, fields, {"DejaVu Sans", "Bold"});
  EXPECT_EQ(d.fields["c.fontFamily"], Json("DejaVu Sans"));
  EXPECT_EQ(d.fields["c.fontStyle"], Json("Bold"));
  // White space alone counts as blank and stores null, but a name with a leading space is not
  // trimmed.
  EXPECT_EQ(typed_font_style(" \t "), Json(nullptr));
  EXPECT_EQ(typed_font_style(" Bold"), Json(" Bold")) << "stored as typed";
}

TEST_F(CharSections, FontStyleIsTypedWithoutAFamilyAndTheFamilyComesThroughTheFontMenu) {
  // A new character style has no family yet, so there is no list of styles to offer and the name
  // has to be typed.
  open_new("chars");
  // No family: a text field; blank stores not set.
  ASSERT_TRUE(node("Font Style"));
  EXPECT_EQ(node("Font Style")->role, ui::access::Role::text_field);
  ASSERT_TRUE(enter("pssty", "   "));
  EXPECT_EQ(field("c.fontStyle"), Json(nullptr));
  ASSERT_TRUE(enter("pssty", "Bold"));
  EXPECT_EQ(field("c.fontStyle"), Json("Bold"));

  ASSERT_TRUE(k.click("Font Family"));
  k.step(2);
  // The frame between typing and Enter lets the menu take in the text before the key arrives.
  k.type("dejavu sans");
  k.step();
  k.key("Enter");
  k.step(2);
  const Json family = field("c.fontFamily");
  ASSERT_TRUE(family.is_string()) << d().fields.dump();
  // Only the beginning is compared, as a longer family name such as "DejaVu Sans Mono" also
  // matches the text. The styles below are then asked for the family really picked.
  EXPECT_TRUE(family.get<std::string>().starts_with("DejaVu Sans")) << family.dump();
  EXPECT_EQ(field("c.fontStyle"), Json("Bold")) << "a family picked alone leaves the style";

  // With a family, the family's styles in a combo, after the blank entry.
  const std::vector<std::string> faces = panels::font_menu::fonts(k.app).styles(family.get<std::string>());
  // The second style is clicked next, so there must be at least two.
  ASSERT_GE(faces.size(), 2u);
  ASSERT_TRUE(click_shown("pssty"));
  ASSERT_TRUE(k.click(faces[1]));
  k.step(2);
  EXPECT_EQ(field("c.fontStyle"), Json(faces[1]));
  ASSERT_TRUE(click_shown("pssty"));
  // The blank entry is labelled with one space; choosing it stores null, not the space.
  ASSERT_TRUE(k.click(" "));
  k.step(2);
  EXPECT_EQ(field("c.fontStyle"), Json(nullptr));
}

// The cases run one after another in the same dialog, each overwriting what an earlier one left in
// its field. The values show the limits: size 0.1 to 1296, tracking -1000 to 10000, leading 0 to
// 5000.
TEST_F(CharSections, BasicNumbersAreClampedToTheirRangesAndLeadingStoresPoints) {
  // Leading is stored as an object with its kind, so 14 becomes {"kind": "points", "value": 14},
  // and the clamp applies to the value inside.
  const struct {
    std::string_view label;
    const char* typed;
    std::string_view key;
    Json stored;
  } cases[] = {
      {"size", "2000", "c.size", 1296.0},
      {"size", "0", "c.size", 0.1},
      {"size", "14", "c.size", 14.0},
      {"tracking", "-2000", "c.tracking", -1000.0},
      {"tracking", "20000", "c.tracking", 10000.0},
      {"lead", "14", "c.leading", Json{{"kind", "points"}, {"value", 14.0}}},
      {"lead", "9000", "c.leading", Json{{"kind", "points"}, {"value", 5000.0}}},
      {"lead", "-3", "c.leading", Json{{"kind", "points"}, {"value", 0.0}}},
  };
  open_new("chars");
  // Automatic leading has no number of its own, so the node has no value rather than 0.
  EXPECT_FALSE(node("pslead")->value) << "automatic leading shows an empty field";
  for (const auto& c : cases) {
    // Names the failing case in the output, as all the cases share the same lines.
    SCOPED_TRACE(fmt::format("{} {}", c.label, c.typed));
    ASSERT_TRUE(enter(fmt::format("cs{}", c.label), c.typed));
    EXPECT_EQ(field(c.key), c.stored);
  }
  // Leading cleared in the character dialog goes back to not set.
  ASSERT_TRUE(enter("cslead", ""));
  EXPECT_EQ(field("c.leading"), Json(nullptr));
  // Kerning: (blank), Metrics, Optical, "0".
  pick("cskerning", 3);
  // The entry "0" turns kerning off by its own kind, which is neither null (not set) nor a number.
  EXPECT_EQ(field("c.kerning"), (Json{{"kind", "none"}}));
  // Position: (blank), Normal, Superscript, …, OpenType Denominator.
  pick("csposition", 7);
  EXPECT_EQ(field("c.position"), Json("otDenominator"));
  // The four boxes step through not set.
  ASSERT_TRUE(click_shown("csnoBreak"));
  // From not set the first click gives true, and two more clicks bring the box round to null
  // again.
  EXPECT_EQ(field("c.noBreak"), Json(true));
  ASSERT_TRUE(click_shown("csnoBreak"));
  ASSERT_TRUE(click_shown("csnoBreak"));
  EXPECT_EQ(field("c.noBreak"), Json(nullptr));
}

// [SECTION] Advanced Character Formats

TEST_F(CharSections, AdvancedShowsScalesAsPercentAndHoldsEveryRangeOnBothSides) {
  // The scales are typed in percent and stored as a factor: 120 becomes 1.2, 0.5 is raised to 1
  // percent and stored as 0.01, and 1001 stops at 10. Shift and skew are stored as typed, within
  // 5000 and 85 on either side of 0.
  const struct {
    std::string_view key;
    const char* typed;
    double stored;
  } cases[] = {
      {"hScale", "120", 1.2},        {"hScale", "0", 0.01},         {"hScale", "5000", 10.0},
      {"vScale", "85", 0.85},        {"vScale", "0.5", 0.01},       {"vScale", "1001", 10.0},
      {"baselineShift", "-6000", -5000.0}, {"baselineShift", "6000", 5000.0}, {"baselineShift", "-12", -12.0},
      {"skew", "90", 85.0},          {"skew", "-90", -85.0},        {"skew", "10", 10.0},
  };
  open_new("advanced");
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.key, c.typed));
    ASSERT_TRUE(enter(fmt::format("cs{}", c.key), c.typed));
    const Json v = field(fmt::format("c.{}", c.key));
    // If the entry wrote nothing, `field` returns text, which must not be read as a number.
    ASSERT_TRUE(v.is_number()) << v.dump();
    // Compared with a tolerance, since dividing by 100 can leave a rounding error in a double.
    EXPECT_NEAR(v.get<double>(), c.stored, 1e-12);
  }
  // The other direction: a stored 0.85 has to be shown as 85.
  d().fields["c.hScale"] = 0.85;
  k.step(2);
  ASSERT_TRUE(node("hScale"));
  EXPECT_NEAR(node("hScale")->value.value_or(0.0), 85.0, 1e-9);
  // Language: (blank), [No Language], English: USA, …
  pick("cslanguage", 3);
  // Row 3, as the blank entry is row 0 and "[No Language]" is row 1.
  EXPECT_EQ(field("c.language"), Json("English: UK"));
  // Digits: (blank), Default, Arabic, Hindi, Farsi, Native.
  pick("csdigits", 3);
  EXPECT_EQ(field("c.digits"), Json("hindi"));
  pick("csdigits", 0);
  // Choosing the blank entry stores null; the field is not removed.
  EXPECT_EQ(field("c.digits"), Json(nullptr));
}

// A character missing from the baked set could not be drawn properly in the list of digits, so
// each one in the samples is looked up.
TEST(CharAdvanced, TheDigitSamplesAreInTheInterfaceFontsCharacters) {
  const std::string_view baked = theme::interface_characters();
  for (const auto& choice : panels::properties::typography::digit_choices()) {
    std::size_t at = 0;
    // Character by character: each UTF-8 sequence of the sample is baked.
    while (at < choice.sample.size()) {
      // A UTF-8 character is one lead byte and the bytes after it of the form 10xxxxxx. For D9 A0
      // the length starts at 1, A0 masked with C0 gives 80, so it grows to 2, and it stops at the
      // next lead byte.
      std::size_t len = 1;
      while (at + len < choice.sample.size() && (static_cast<unsigned char>(choice.sample[at + len]) & 0xC0) == 0x80) ++len;
      const std::string_view one = choice.sample.substr(at, len);
      EXPECT_NE(baked.find(one), std::string_view::npos) << choice.value << " " << one;
      at += len;
    }
  }
}

// Row 0 is "default" here, where the character dialog has its blank entry, so the same pick gives
// a different value.
TEST_F(CharSections, TheParagraphDialogDrawsTheSameSectionsWithoutABlankEntry) {
  open(true, "[Basic Paragraph]", "advanced");
  pick("csdigits", 0);
  EXPECT_EQ(field("c.digits"), Json("default"));
  ASSERT_TRUE(enter("cshScale", "90"));
  ASSERT_TRUE(confirm(k.app));
  const doc::ParagraphStyle* s = styles().para("[Basic Paragraph]");
  ASSERT_NE(s, nullptr);
  const Json chars = s->chars.to_value();
  // Reading with a default makes a missing key show up as null in the failure text, next to the
  // style's whole attributes.
  EXPECT_EQ(chars.value("digits", Json()), Json("default")) << chars.dump();
  EXPECT_NEAR(chars.value("hScale", Json(0.0)).get<double>(), 0.9, 1e-12) << chars.dump();
}

// [SECTION] Character Color

TEST(CharColor, TheCurrentSwatchPickedAgainClearsOnlyWithTheTriStateFlag) {
  // The arguments are the current value, the swatch clicked and the flag. The result is null only
  // when the first two agree and the flag is set; otherwise it is the swatch clicked.
  EXPECT_EQ(swatch_pick_value(Json("Red"), "Red", true), Json(nullptr));
  EXPECT_EQ(swatch_pick_value(Json("Red"), "Red", false), Json("Red"));
  EXPECT_EQ(swatch_pick_value(Json("Red"), "Blue", true), Json("Blue"));
  EXPECT_EQ(swatch_pick_value(Json(nullptr), "Red", true), Json("Red"));
}

// The style starts with a fill and a fill tint of its own, but the dialog's fields start without
// them, so the test can tell what is shown from what is written.
TEST_F(CharSections, TheTargetSwitchesTheListAndTintKeyAndTheCurrentSwatchClickedAgainClears) {
  create("Red Text", Json{{"fill", "C=100 M=0 Y=0 K=0"}, {"fillTint", 0.4}});
  open(false, "Red Text", "color");
  EXPECT_EQ(node("fillTint")->value, std::nullopt) << "an unwritten tint shows only as the hint";
  // The field is still absent; the swatch counts as current because the style itself has it. After
  // this click the current value is null, so the next click on the same swatch sets it again.
  ASSERT_TRUE(click_shown("csswatch:C=100 M=0 Y=0 K=0"));
  k.step(2);
  EXPECT_EQ(field("c.fill"), Json(nullptr)) << "the current swatch again: not set";
  ASSERT_TRUE(click_shown("csswatch:C=100 M=0 Y=0 K=0"));
  k.step(2);
  EXPECT_EQ(field("c.fill"), Json("C=100 M=0 Y=0 K=0"));

  ASSERT_TRUE(click_shown("csstroketarget"));
  k.step(2);
  EXPECT_EQ(field("colorTarget"), Json("stroke"));
  ASSERT_TRUE(click_shown("csswatch:C=0 M=100 Y=0 K=0"));
  k.step(2);
  // The same list now writes the stroke, and the checks below make sure that the fill and its tint
  // stay as they were.
  EXPECT_EQ(field("c.stroke"), Json("C=0 M=100 Y=0 K=0"));
  ASSERT_TRUE(enter("csstrokeTint", "40"));
  // Tints are typed in percent and stored from 0 to 1: 40 becomes 0.4, 150 stops at 1 and -10 at
  // 0.
  EXPECT_EQ(field("c.strokeTint"), Json(0.4));
  EXPECT_EQ(field("c.fill"), Json("C=100 M=0 Y=0 K=0"));
  EXPECT_EQ(field("c.fillTint"), Json("absent"));
  EXPECT_FALSE(node("fillTint")) << "the stroke target shows the stroke's tint";
  ASSERT_TRUE(enter("csstrokeWeight", "900"));
  // The weight is held between 0 and 800.
  EXPECT_EQ(field("c.strokeWeight"), Json(800.0));
  ASSERT_TRUE(enter("csstrokeWeight", "-1"));
  EXPECT_EQ(field("c.strokeWeight"), Json(0.0));
  ASSERT_TRUE(enter("csstrokeTint", "150"));
  EXPECT_EQ(field("c.strokeTint"), Json(1.0));
  ASSERT_TRUE(enter("csstrokeTint", "-10"));
  EXPECT_EQ(field("c.strokeTint"), Json(0.0));
  // The fill's tint field is on screen only while the fill is the target, so the target is
  // switched back first.
  ASSERT_TRUE(click_shown("csfilltarget"));
  k.step(2);
  ASSERT_TRUE(enter("csfillTint", "100"));
  EXPECT_EQ(field("c.fillTint"), Json(1.0));
  EXPECT_EQ(field("c.stroke"), Json("C=0 M=100 Y=0 K=0"));
}

// A paragraph style's setting has no "not set" state in this dialog, so the second click must
// leave the fill in place instead of clearing it.
TEST_F(CharSections, InTheParagraphDialogTheCurrentSwatchClickedAgainStaysSet) {
  open(true, "[Basic Paragraph]", "color");
  ASSERT_TRUE(click_shown("csswatch:C=100 M=0 Y=0 K=0"));
  k.step(2);
  ASSERT_TRUE(click_shown("csswatch:C=100 M=0 Y=0 K=0"));
  k.step(2);
  EXPECT_EQ(field("c.fill"), Json("C=100 M=0 Y=0 K=0"));
}

// [SECTION] OpenType Features

TEST_F(CharSections, OpenTypeDefaultsAreTickedAndUntickingOneStoresItsOffForm) {
  open_new("openType");
  for (const FeatureBox& box : feature_boxes()) {
    const std::optional<ui::access::Node> n = node(box.label);
    ASSERT_TRUE(n) << box.label;
    // These three features are on without any entry in the list, so their boxes start ticked; the
    // others start unticked.
    const bool default_on = box.tag == "calt" || box.tag == "locl" || box.tag == "mark";
    EXPECT_EQ(n->selected, default_on) << box.tag;
  }
  EXPECT_EQ(field("c.otfFeatures"), Json("absent")) << "drawing writes nothing";
  ASSERT_TRUE(click_shown("cscalt"));
  // Leaving "calt" out of the list would mean its default, which is on. Switching it off therefore
  // needs an entry, with a minus in front.
  EXPECT_EQ(field("c.otfFeatures"), Json::array({"-calt"}));
  EXPECT_EQ(node("Contextual Alternates")->selected, false);
  ASSERT_TRUE(click_shown("csdlig"));
  EXPECT_EQ(field("c.otfFeatures"), Json::array({"-calt", "dlig"}));
  ASSERT_TRUE(click_shown("cscalt"));
  EXPECT_EQ(field("c.otfFeatures"), Json::array({"dlig"})) << "on again is the default: no entry";

  // The box's id has the bare number 3, the stored tag is "ss03" with two digits.
  ASSERT_TRUE(click_shown("csss3"));
  EXPECT_EQ(field("c.otfFeatures"), Json::array({"dlig", "ss03"}));
  d().fields.erase("c.otfFeatures");
  d().fields["c.otfFeatures"] = Json::array({"dlig", "ss03"});
  ASSERT_TRUE(click_shown("csss3"));
  EXPECT_EQ(field("c.otfFeatures"), Json::array({"dlig"}));

  // Figure style: Tabular Lining, Proportional Oldstyle, …; the one in force again writes nothing.
  d().fields["c.otfFeatures"] = Json::array({7, "tnum", "lnum"});
  pick("csfig", 0);
  // Picking the style in force writes nothing, so even the 7 is still there.
  EXPECT_EQ(field("c.otfFeatures"), Json::array({7, "tnum", "lnum"}));
  pick("csfig", 1);
  const Json changed = field("c.otfFeatures");
  ASSERT_TRUE(changed.is_array());
  // Checked by reading the figure style back from the list, so the order of the tags does not
  // matter.
  EXPECT_EQ(doc::otf::figures(feature_list(changed)), "proportionalOldstyle");
  for (const Json& e : changed) EXPECT_TRUE(e.is_string()) << "non-text entries are dropped on writing";
}

// [SECTION] OK

TEST_F(CharSections, EachSectionsEditsReachTheStyleOnOKAndTheReopenedDialogReadsThem) {
  // The edits of four sections gather in the dialog's fields while the section changes, and a
  // single confirm carries them all into the style.
  create("Emphasis");
  open(false, "Emphasis", "chars");
  ASSERT_TRUE(enter("cssize", "14"));
  d().fields["section"] = "advanced";
  // The new section must be drawn before its items can be found and clicked.
  k.step(3);
  ASSERT_TRUE(enter("cshScale", "85"));
  d().fields["section"] = "color";
  k.step(3);
  ASSERT_TRUE(click_shown("csswatch:C=100 M=0 Y=0 K=0"));
  k.step(2);
  d().fields["section"] = "openType";
  k.step(3);
  ASSERT_TRUE(click_shown("cscalt"));
  ASSERT_TRUE(confirm(k.app));
  EXPECT_FALSE(k.app.dialog);

  const doc::CharacterStyle* s = styles().char_style("Emphasis");
  ASSERT_NE(s, nullptr);
  // The style's own attributes, without what it would get from a parent.
  const Json own = s->chars.to_value();
  EXPECT_EQ(own.value("size", Json()), Json(14.0)) << own.dump();
  EXPECT_NEAR(own.value("hScale", Json(0.0)).get<double>(), 0.85, 1e-12);
  EXPECT_EQ(own.value("fill", Json()), Json("C=100 M=0 Y=0 K=0"));
  EXPECT_EQ(own.value("otfFeatures", Json()), Json::array({"-calt"}));

  // The dialog is opened anew, so the unticked box must come from the stored "-calt" and not from
  // fields left over.
  open(false, "Emphasis", "openType");
  EXPECT_EQ(node("Contextual Alternates")->selected, false);
  // The reopened dialog has no edits, so `fields.get` has to answer from the base, which is made
  // from the saved style.
  const Json base = character_base(styles(), d());
  const CharFields fields{base, true};
  EXPECT_EQ(fields.get(d(), "size"), Json(14.0));
  EXPECT_EQ(fields.get(d(), "fill"), Json("C=100 M=0 Y=0 K=0"));
}

}  // namespace
}  // namespace vt::app_ui::dialogs::style
