// The control bar: the mode table, the edit → command table, the read table of the selection's
// attributes with every field's fallback and range, and over a real session each group's commit
// as its command and the document's change, a mixed size, one undo step a commit, the bar's height,
// its row scrolling in a narrow window, the remembered character/paragraph choice, the
// alignment buttons and the closed combo boxes' texts laid out right to left in Arabic.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include <cmath>
#include <span>

#include "app-ui/app/app.h"
#include "app-ui/chrome/control_bar.h"
#include "app-ui/chrome/control_page.h"
#include "app-ui/chrome/control_text.h"
#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/chrome/object_control/object_control.h"
#include "app-ui/chrome/controls/liquid_rule.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/kit/panel_query.h"
#include "app-ui/chrome/controls/text/controls.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/text_target.h"
#include "app-ui/tests/typing_kit.h"
#include "base/json.h"
#include "color/swatch.h"
#include "doc/document.h"
#include "doc/item.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/combo.h"
#include "ui/interact.h"
#include "ui/scopes.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::chrome {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

// [SECTION] Tables

TEST(ControlBarMode, TheToolAndATextSelectionChooseTheMode) {
  // Both expectations per tool cover the two answers about the text selection. The two type tools
  // and the page tool ignore that answer. The path type tools behave like the selection tool:
  // without selected text they give object mode, not text mode as "type" does.
  const struct {
    std::string_view tool;
    BarMode with_text, without;
  } cases[] = {
      {"type", BarMode::text, BarMode::text},
      {"verticalType", BarMode::text, BarMode::text},
      {"page", BarMode::page, BarMode::page},
      {"selection", BarMode::text, BarMode::object},
      {"directSelection", BarMode::text, BarMode::object},
      {"typeOnPath", BarMode::text, BarMode::object},
      {"verticalTypeOnPath", BarMode::text, BarMode::object},
      {"rectangleFrame", BarMode::text, BarMode::object},
  };
  for (const auto& c : cases) {
    // The trace names the tool, since the two comparisons below look alike for every row and a
    // failure would not say which one it came from.
    SCOPED_TRACE(c.tool);
    EXPECT_EQ(bar_mode(c.tool, true), c.with_text);
    EXPECT_EQ(bar_mode(c.tool, false), c.without);
  }
}

TEST(ControlBarEdits, EachEditIsItsCommandAndJson) {
  // Every alternative of the pending edit goes through the one converter command_of. The last
  // member of ParaNumberEdit marks a whole-number count: with true, 2.7 is cut to 2 and -3.0 is
  // raised to 0, while with false 12.5 goes out as it is.
  const struct {
    PendingEdit edit;
    const char* id;
    const char* params;
  } cases[] = {
      {CharEdit{Json{{"capitalization", "allCaps"}}}, "type.char", R"({"attrs":{"capitalization":"allCaps"}})"},
      {AlignEdit{"left"}, "type.para", R"({"attrs":{"align":"left"}})"},
      {ParaNumberEdit{"leftIndent", 12.5, false}, "type.para", R"({"attrs":{"leftIndent":12.5}})"},
      {ParaNumberEdit{"dropCapLines", 2.7, true}, "type.para", R"({"attrs":{"dropCapLines":2}})"},
      {ParaNumberEdit{"dropCapChars", -3.0, true}, "type.para", R"({"attrs":{"dropCapChars":0}})"},
      {ListEdit{"list.bullets", false}, "list.bullets", R"({"on":false})"},
      {ListEdit{"list.numbers", true}, "list.numbers", R"({"on":true})"},
      {ParaEdit{Json{{"shadingOn", true}}}, "type.para", R"({"attrs":{"shadingOn":true}})"},
      {ParaEdit{Json{{"borderColor", "Sky"}}}, "type.para", R"({"attrs":{"borderColor":"Sky"}})"},
      {BordersEdit{"border"}, "app.paragraphBordersDialog", R"({"tab":"border"})"},
  };
  for (const auto& c : cases) {
    const Command got = command_of(c.edit);
    EXPECT_EQ(got.id, c.id);
    // The dumped text is compared, not the value, so the kind of number counts as well: a count
    // has to go out as 2, and 2.0 would fail although the two are equal as numbers.
    EXPECT_EQ(got.params.dump(), c.params);
  }
  // What each number row sends for a committed value.
  const struct {
    // The value is what the field shows, and edit_of turns it into what the document stores. A
    // scale typed as 125 leaves as the factor 1.25, leading is wrapped in an object that says it
    // is in points, and the drop cap count 2.7 is cut to 2.
    std::string_view key;
    double value;
    const char* params;
  } rows[] = {
      {"size", 12, R"({"attrs":{"size":12.0}})"},
      {"leading", 15, R"({"attrs":{"leading":{"kind":"points","value":15.0}}})"},
      {"tracking", -25, R"({"attrs":{"tracking":-25.0}})"},
      {"hScale", 125, R"({"attrs":{"hScale":1.25}})"},
      {"vScale", 50, R"({"attrs":{"vScale":0.5}})"},
      {"baselineShift", -3, R"({"attrs":{"baselineShift":-3.0}})"},
      {"skew", 12.5, R"({"attrs":{"skew":12.5}})"},
      {"firstLineIndent", -18, R"({"attrs":{"firstLineIndent":-18.0}})"},
      {"spaceAfter", 6, R"({"attrs":{"spaceAfter":6.0}})"},
      {"dropCapChars", 2.7, R"({"attrs":{"dropCapChars":2}})"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.key);
    const Command got = command_of(edit_of(number_row(r.key), r.value));
    // The paragraph keys are listed by hand. A paragraph row added to the table above must be
    // named here too, or the test expects type.char for it.
    EXPECT_EQ(got.id, r.key == "firstLineIndent" || r.key == "spaceAfter" || r.key == "dropCapChars" ? "type.para"
                                                                                                       : "type.char");
    EXPECT_EQ(got.params.dump(), r.params);
  }
}

// Every number row: a number is shown (a factor as its percentage), a text, a missing key and a
// key the selection holds mixed show nothing.
TEST(ControlBarRead, EveryNumberRowShowsItsNumberAndNothingOtherwise) {
  // The loop walks the real table, so a new row is checked without a change here, as long as its
  // attribute is a plain number. Leading is left out because its attribute is an object with a
  // kind, which the next test covers.
  for (const NumberRow& row : number_rows()) {
    if (row.key == "leading") continue;
    SCOPED_TRACE(row.key);
    // Character attributes sit under "chars" and paragraph ones under "para", and the way a row
    // sends its value tells which. Counts such as the drop cap lines are paragraph attributes as
    // well, hence the second condition.
    const bool para = row.sends == Sends::para || row.sends == Sends::count;
    const std::string key(row.key), side = para ? "para" : "chars";
    // A percentage row multiplies the stored factor by 100, so 0.8 shows as 80. Every other row
    // hands 0.8 on unchanged, even one that sends whole numbers only.
    const double want = row.sends == Sends::percent ? 80.0 : 0.8;
    EXPECT_EQ(read_shown(Json{{side, {{key, 0.8}}}}).number(key), want);
    // A whole number in the JSON has to read like a fractional one: the stored 1 shows as 100 on a
    // percentage row and as 1 elsewhere.
    EXPECT_EQ(read_shown(Json{{side, {{key, 1}}}}).number(key), row.sends == Sends::percent ? 100.0 : 1.0);
    // Text is not parsed into a number, even when it looks like one.
    EXPECT_EQ(read_shown(Json{{side, {{key, "0.8"}}}}).number(key), std::nullopt);
    EXPECT_EQ(read_shown(Json{{side, Json::object()}}).number(key), std::nullopt);
    // The value 0.8 is still present here, as it is when the attributes carry one value along with
    // the list of mixed keys. The mixed list has to win, or the field would show a number that
    // does not hold for the whole selection.
    EXPECT_EQ(read_shown(Json{{side, {{key, 0.8}}}, {side == "para" ? "paraMixed" : "charsMixed", {key}}}).number(key),
              std::nullopt);
    EXPECT_EQ(read_shown(std::nullopt).number(key), std::nullopt);
  }
  // The scales: the nearest tenth, halves away from zero (62.5 → 6.3, not 6.2).
  EXPECT_EQ(read_shown(Json{{"chars", {{"hScale", 0.0625}}}}).number("hScale"), 6.3);
}

TEST(ControlBarRead, LeadingIsPointsOrTheRoundedAutomaticValue) {
  // Returns the number and the automatic flag together, because an empty field can mean two
  // things: automatic leading without a size to compute from, or leading that has no single
  // readable value.
  const auto lead = [](Json attrs) {
    const TextShown s = read_shown(attrs);
    return std::pair{s.number("leading"), s.auto_leading};
  };
  using Shown = std::pair<std::optional<double>, bool>;
  // Automatic leading is the size times the paragraph's factor: 12 × 1.2 = 14.4.
  EXPECT_EQ(lead(Json{{"chars", {{"size", 12}, {"leading", {{"kind", "auto"}}}}}, {"para", {{"autoLeading", 1.2}}}}),
            (Shown{14.4, true}));
  // With no leading at all the selection counts as automatic, and with no factor 1.2 is used: 10 ×
  // 1.2 = 12.
  EXPECT_EQ(lead(Json{{"chars", {{"size", 10}}}}), (Shown{12.0, true}));
  // Values of the wrong type are treated as absent. The text "15" is no leading, so it reads as
  // automatic, and the text "2" is no factor, so 1.2 applies: the result is 12, neither 15 nor 20.
  EXPECT_EQ(lead(Json{{"chars", {{"size", 10}, {"leading", "15"}}}, {"para", {{"autoLeading", "2"}}}}), (Shown{12.0, true}));
  // Hundredths, halves away from zero: 0.125 × 1 shows 0.13.
  EXPECT_EQ(lead(Json{{"chars", {{"size", 0.125}}}, {"para", {{"autoLeading", 1}}}}), (Shown{0.13, true}));
  // Without a size there is nothing to multiply, so the number stays empty, yet the flag still
  // says automatic.
  EXPECT_EQ(lead(Json{{"chars", {{"leading", {{"kind", "auto"}}}}}}), (Shown{std::nullopt, true}));
  EXPECT_EQ(lead(Json{{"chars", {{"size", 12}, {"leading", {{"kind", "points"}, {"value", 15}}}}}}), (Shown{15.0, false}));
  // Once the kind says points, an unreadable value leaves the field empty. It does not fall back
  // to the automatic value.
  EXPECT_EQ(lead(Json{{"chars", {{"leading", {{"kind", "points"}, {"value", "15"}}}}}}), (Shown{std::nullopt, false}));
  // Mixed leading shows empty, not the automatic value of the size.
  EXPECT_EQ(lead(Json{{"chars", {{"size", 12}, {"leading", {{"kind", "auto"}}}}}, {"charsMixed", {"leading"}}}),
            (Shown{std::nullopt, false}));
  // The field: automatic leading under its own salt in parentheses.
  const TextShown automatic = read_shown(Json{{"chars", {{"size", 12}}}});
  // The flag read above chooses the field's id, so automatic and fixed leading are two different
  // fields to the toolkit. Tests that type into the leading field have to use the id that fits the
  // current state.
  const widgets::NumField f = number_field(number_row("leading"), automatic, geom::Unit::points);
  EXPECT_EQ(f.id(), "cleadauto");
  EXPECT_EQ(f.shown_value(14.4), "(14.4 pt)");
  // The kind alone decides: points without a value is still fixed leading and keeps the plain id.
  EXPECT_EQ(number_field(number_row("leading"), read_shown(Json{{"chars", {{"leading", {{"kind", "points"}}}}}}),
                         geom::Unit::points)
                .id(),
            "clead");
}

TEST(ControlBarRead, TheOtherMembersAndTheirFallbacks) {
  // No attributes at all is the first of three readings here. Each member needs a usable fallback,
  // because the bar also draws in text mode while no text is selected.
  const TextShown none = read_shown(std::nullopt);
  EXPECT_EQ(none.family, "");
  EXPECT_EQ(none.capitalization, "normal");
  EXPECT_EQ(none.position, "normal");
  EXPECT_FALSE(none.underline || none.strikethrough || none.shading_on || none.border_on || none.grid || none.overrides);
  EXPECT_EQ(none.language, "English: USA");
  EXPECT_EQ(none.character_style, "[None]");
  EXPECT_EQ(none.align, "left");
  EXPECT_EQ(none.shading_color, "[Black]");
  EXPECT_EQ(none.border_color, "[Black]");
  EXPECT_TRUE(none.hyphenate);
  EXPECT_EQ(none.paragraph_style, "");
  // Kerning is kept as raw JSON instead of a number or a string, so absent kerning is null and not
  // a made-up default.
  EXPECT_TRUE(none.kerning.is_null());
  // Each value here has the wrong type or is a word the reader does not know. None may leak into
  // the result: 1 is not true for underline, "middle" is no alignment, and "every" does not count
  // as alignment to the grid.
  const TextShown wrong = read_shown(Json{
      {"chars", {{"fontFamily", 3}, {"capitalization", true}, {"underline", 1}, {"language", 5}, {"kerning", "x"}}},
      {"para",
       {{"align", "middle"}, {"shadingOn", "yes"}, {"shadingColor", 1}, {"hyphenate", 0}, {"gridAlign", "every"}}},
      {"characterStyle", 1},
      {"paraOverrides", -2},
      {"charOverrides", "3"}});
  EXPECT_EQ(wrong.family, "");
  EXPECT_EQ(wrong.capitalization, "normal");
  EXPECT_FALSE(wrong.underline);
  EXPECT_EQ(wrong.language, "English: USA");
  EXPECT_EQ(wrong.kerning, "x") << "handed on unchanged";
  EXPECT_EQ(wrong.align, "left");
  EXPECT_FALSE(wrong.shading_on);
  EXPECT_EQ(wrong.shading_color, "[Black]");
  EXPECT_TRUE(wrong.hyphenate) << "only an explicit false is off";
  EXPECT_FALSE(wrong.grid);
  EXPECT_EQ(wrong.character_style, "[None]");
  // Neither -2 nor the text "3" counts as an override. The reading further down shows what does: 0
  // for the paragraph and 2 for the characters together set the flag, so a positive number on
  // either side is enough.
  EXPECT_FALSE(wrong.overrides);
  // The third reading uses valid values that differ from the fallbacks wherever the expectations
  // look, so a member that was never read would show up as its default.
  const TextShown set = read_shown(Json{
      {"chars", {{"fontFamily", "Inter"}, {"fontStyle", "Bold"}, {"capitalization", "smallCaps"}, {"strikethrough", true}}},
      {"para",
       {{"align", "towardsSpine"}, {"borderOn", true}, {"borderColor", "Sky"}, {"hyphenate", false}, {"gridAlign", "firstLineOnly"}}},
      {"characterStyle", "Emph"},
      {"paragraphStyle", "Body"},
      {"paraOverrides", 0},
      {"charOverrides", 2}});
  EXPECT_EQ(set.family, "Inter");
  EXPECT_EQ(set.style, "Bold");
  EXPECT_EQ(set.align, "towardsSpine");
  EXPECT_TRUE(set.border_on);
  EXPECT_EQ(set.border_color, "Sky");
  EXPECT_FALSE(set.hyphenate);
  // Aligning only the first line counts as on, although the bar's own button sends "allLines" when
  // it switches the grid on.
  EXPECT_TRUE(set.grid);
  EXPECT_EQ(set.character_style, "Emph");
  EXPECT_EQ(set.paragraph_style, "Body");
  EXPECT_TRUE(set.overrides);
  // An alignment that differs over the paragraphs selects no button.
  EXPECT_EQ(read_shown(Json{{"para", {{"align", "center"}}}, {"paraMixed", {"align"}}}).align, "");
}

TEST(ControlBarRead, TogglesSelectAndReportTheirObjects) {
  // The state has all caps and underline on and everything else at its default, so the table meets
  // toggles that are on, toggles that are off, and one whose key holds a different value.
  TextShown caps;
  caps.capitalization = "allCaps";
  caps.underline = true;
  // A selected toggle reports the object that switches it off, the others the object that switches
  // them on. Small Caps shares its key with TT: on all caps it is not selected, and its object
  // replaces the value directly without going through "normal" first.
  const struct {
    std::size_t row;
    bool selected;
    const char* object;
  } cases[] = {
      {0, true, R"({"capitalization":"normal"})"},     // TT on all caps
      {1, false, R"({"position":"superscript"})"},
      {2, true, R"({"underline":false})"},
      {3, false, R"({"capitalization":"smallCaps"})"},  // Small Caps on all caps
      {4, false, R"({"position":"subscript"})"},
      {5, false, R"({"strikethrough":true})"},
  };
  for (const auto& c : cases) {
    // Rows are addressed by position, so the order of the toggle table is part of what is tested.
    // Moving a row means renumbering the cases and the two checks after the loop.
    const ToggleRow& r = toggle_rows()[c.row];
    SCOPED_TRACE(r.tooltip);
    EXPECT_EQ(toggle_selected(r, caps), c.selected);
    EXPECT_EQ(toggle_object(r, caps).dump(), c.object);
  }
  EXPECT_TRUE(toggle_rows()[5].strike);
  EXPECT_EQ(toggle_rows()[3].label, "small-caps");
}

// Each field limits what it sends to its range, both ends; indents and spaces read in the
// document's unit and bound their second rows by the paragraph fields' lowest value.
TEST(ControlBarFields, RangesStepsAndUnits) {
  const TextShown shown;
  for (const NumberRow& row : number_rows()) {
    SCOPED_TRACE(row.key);
    const widgets::NumField f = number_field(row, shown, geom::Unit::points);
    // Commits the number as typed text and gives back the value to send, or nothing when the field
    // reports any other outcome. That way an ignored entry cannot pass for a value.
    const auto sent = [&](double v) {
      const widgets::NumOutcome o = f.commit(fmt::format("{}", v));
      return o.kind == widgets::NumOutcome::Kind::new_value ? std::optional(o.value) : std::nullopt;
    };
    // An entry out of range is pulled to the nearer end, not refused. For the size, whose range is
    // 0.1 to 1296, typing 1297 sends 1296 and typing -0.9 sends 0.1. The entry of 1295.5 shows
    // that a value inside the range is passed on without rounding.
    EXPECT_EQ(sent(row.max + 1), row.max);
    EXPECT_EQ(sent(row.min - 1), row.min);
    EXPECT_EQ(sent(row.max - 0.5), row.max - 0.5);
    EXPECT_EQ(f.commit("1,5").kind, widgets::NumOutcome::Kind::nothing) << "a comma does not read";
    // Rows measured in the document's unit have to share their bounds with the paragraph fields of
    // the properties panel. Otherwise the same attribute would accept different values in the two
    // places.
    if (row.measure) {
      EXPECT_EQ(row.min, panels::properties::typography::para_field_min(row.key));
      EXPECT_EQ(row.max, panels::properties::typography::k_para_field_max);
    }
  }
  EXPECT_EQ(number_row("tracking").step, 5.0);
  const widgets::NumField tracking = number_field(number_row("tracking"), shown, geom::Unit::points);
  // One step up from 0 lands on 5, the step of the tracking row checked just above.
  EXPECT_EQ(tracking.stepped(0, 1, false), 5.0);
  const widgets::NumField indent = number_field(number_row("leftIndent"), shown, geom::Unit::inches);
  // The typed number is read in the unit given to the field, but the result is in points: 1 inch
  // becomes 72. Commands therefore carry points whatever unit the document shows.
  EXPECT_EQ(indent.commit("1").value, 72.0);
  EXPECT_EQ(number_row("size").min, 0.1);
  EXPECT_EQ(number_row("size").max, 1296);
}

// [SECTION] Over a real session

ui::ViewportInfo facts_of(float width) { return {{width, 400.0f}, 1.0f, true, false, false, false, false}; }

// A real engine session with the bar drawn on the headless toolkit. The default text has 30
// characters: the first paragraph and its line break fill 0 to 18, the second paragraph starts at
// 19. The offsets used in the tests, such as 20 to 25, rely on this. The constructor leaves the
// Type tool active and the whole text selected.
struct Bar {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  Harness h;
  float width = 3000.0f;
  ui::Rect remaining;
  explicit Bar(std::string_view text = "Hello there, world\nSecond line") {
    app.state.language = "en";
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}, {"facingPages", false}}));
    EXPECT_TRUE(app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 400, 400}}, {"content", "text"}}));
    EXPECT_TRUE(app.run("text.insert", Json{{"text", text}}));
    // Inserting text leaves a selection that knows its story. A copy is kept so that select() can
    // build a text selection again after a test has dropped it or selected objects.
    if (app.session.active()->selection.text) typed = *app.session.active()->selection.text;
    EXPECT_TRUE(app.run("tool.select", Json{{"tool", "type"}}));
    select(0, text.size());
  }
  void select(std::size_t from, std::size_t to) {
    doc::Selection& sel = app.session.active()->selection;
    // Anchor and focus can only be set on an existing text selection, so a lost one is rebuilt
    // from the kept copy first. Equal ends make a caret.
    if (!sel.text) sel = doc::Selection::of_text(typed);
    sel.text->anchor = from;
    sel.text->focus = to;
  }
  /// The text selection left by typing, kept for selecting in the story again.
  doc::TextSel typed;
  // Draws one whole frame. The toolkit may ask for further passes before the frame is done, and
  // the bar is drawn again in each of them, so one call here can run control_bar more than once.
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.tk.begin_frame(ui::RawInput::of(std::move(events)), facts_of(width));
    bool again = false;
    do {
      h.tk.begin_pass(1.0f / 60.0f);
      // The area is made anew in every pass because the bar takes its height off it. Reusing one
      // area would subtract the height once per pass, and the check of what remains would fail.
      ui::Area area{h.tk, {{0, 0}, {width, 400.0f}}};
      control_bar(app, area);
      remaining = area.remaining;
      again = h.tk.end_pass();
    } while (again);
    h.tk.end_frame();
  }
  std::optional<ui::Rect> field(std::string_view salt) {
    // The bar records what it shows in the toolkit's memory under a "bar:" prefix and the field's
    // salt or the control's English name. No entry means the control was not drawn, which several
    // tests use to tell the modes apart.
    if (const auto* fields = h.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& s : *fields)
        if (s.id == "bar:" + std::string(salt)) return s.rect;
    return std::nullopt;
  }
  std::optional<ui::access::Node> node(std::string_view label) {
    // Only buttons are considered and the first match wins, so a label that a control of another
    // role also carries does not get in the way.
    for (const ui::access::Node& n : ui::access::nodes(h.tk))
      if (n.label == label && n.role == ui::access::Role::button) return n;
    return std::nullopt;
  }
  void click_at(ImVec2 p) {
    // Moving, pressing and releasing each get a frame of their own, in that order, and the fourth
    // frame draws the bar as the click left it.
    frame({move_to({p.x, p.y})});
    frame({press({p.x, p.y})});
    frame({release({p.x, p.y})});
    frame();
  }
  /// Clicks the control recorded under its English name.
  bool click(std::string_view label) {
    // The rectangle is read after fresh frames, so it belongs to the bar as it stands after the
    // latest change of selection or mode and not to an earlier layout.
    frame();
    frame();
    const std::optional<ui::Rect> r = field(label);
    // False means the control is not on screen. Callers assert on it, so a missing control is
    // reported there and not as a wrong command later.
    if (!r) return false;
    click_at({(r->min.x + r->max.x) / 2, (r->min.y + r->max.y) / 2});
    return true;
  }
  bool enter(std::string_view salt, const char* text) {
    frame();
    const std::optional<ui::Rect> r = field(salt);
    if (!r) return false;
    // Past the spinner column and the text's inset.
    const ImVec2 p{r->min.x + 30.0f, (r->min.y + r->max.y) / 2.0f};
    click_at(p);
    // Each group of events that replaces the field's text goes into its own frame, in order. The
    // frame after the loop draws the bar after the last of them.
    for (std::vector<ui::InputEvent>& events : app_ui::testing::replace_typing(text)) frame(std::move(events));
    frame();
    return true;
  }
  // Reading attributes moves the selection to the asked range and leaves it there. A test that
  // goes on editing the whole text has to call select(0, 30) again first. Asking with "mixed" adds
  // the lists of keys whose values differ over the range, and a failed query gives null.
  Json attrs(std::size_t from, std::size_t to) {
    select(from, to);
    const auto r = app.session.execute("type.selectionAttrs", Json{{"mixed", true}});
    return r ? *r : Json();
  }
  // The log only grows, so tests take this count before an action and compare the difference. That
  // shows both a missing command and one sent twice.
  std::size_t commands() const { return app.session.command_log.size(); }
  const engine::CommandCall& last() const { return app.session.command_log.back(); }
  std::size_t undo_steps() const { return app.session.active()->history.undo.size(); }
  void paragraph(bool on) {
    // Clicks only when the other set of controls is showing, so calling it twice is harmless. The
    // choice lives in the toolkit's memory, which means every Bar starts from the default.
    if (paragraph_mode(h.tk) != on) {
      EXPECT_TRUE(click(on ? "Paragraph Formatting Controls" : "Character Formatting Controls"));
    }
  }
};

// A field's commit, a toggle's click and a drop cap each send their command once, change the
// document and are one undo step.
TEST(ControlBarText, EachCharacterCommitSendsItsJsonAndChangesTheRange) {
  Bar b;
  b.frame();
  b.frame();
  // One row per field: its salt, the typed text, the exact parameters, and the attribute read
  // back. The scale is typed as 80 and stored as 0.8. The leading row uses the id of automatic
  // leading, and its own commit makes the leading fixed, so the field has another id from then on.
  const struct {
    std::string_view salt;
    const char* typed;
    const char* params;
    const char* key;
    Json after;
  } cases[] = {
      {"csize", "18", R"({"attrs":{"size":18.0}})", "size", 18.0},
      {"ctrack", "25", R"({"attrs":{"tracking":25.0}})", "tracking", 25.0},
      {"chs", "80", R"({"attrs":{"hScale":0.8}})", "hScale", 0.8},
      {"cbs", "-2", R"({"attrs":{"baselineShift":-2.0}})", "baselineShift", -2.0},
      {"cleadauto", "30", R"({"attrs":{"leading":{"kind":"points","value":30.0}}})", "leading",
       Json{{"kind", "points"}, {"value", 30.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.salt);
    // Both counts are taken again for every row, since each row adds a command and an undo step of
    // its own.
    const std::size_t before = b.commands(), steps = b.undo_steps();
    ASSERT_TRUE(b.enter(c.salt, c.typed));
    ASSERT_EQ(b.commands(), before + 1);
    EXPECT_EQ(b.last().id, "type.char");
    EXPECT_EQ(b.last().params.get().dump(), c.params);
    EXPECT_EQ(b.undo_steps(), steps + 1);
    // Characters 20 to 24 lie inside the second paragraph, so a commit that only reached the start
    // of the selection fails here.
    EXPECT_EQ(b.attrs(20, 25)["chars"][c.key], c.after) << "the second paragraph took it too";
    // The read above left five characters selected. Without this line the next row would change
    // only those.
    b.select(0, 30);
  }
  // The same value again sends nothing: the field shows it.
  const std::size_t before = b.commands();
  // A commit equal to the shown value must stay silent, or merely entering and leaving a field
  // would fill the undo history.
  ASSERT_TRUE(b.enter("csize", "18"));
  EXPECT_EQ(b.commands(), before);
  ASSERT_TRUE(b.click("All Caps"));
  ASSERT_EQ(b.commands(), before + 1);
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"capitalization":"allCaps"}})");
  EXPECT_EQ(b.attrs(0, 30)["chars"]["capitalization"], "allCaps");
  b.select(0, 30);
  // The text is in all caps at this point, so this click replaces one capitalization with the
  // other in a single command, as the toggle table does.
  ASSERT_TRUE(b.click("Small Caps"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"capitalization":"smallCaps"}})");
  b.select(0, 30);
  ASSERT_TRUE(b.click("Underline"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"underline":true}})");
  EXPECT_EQ(b.attrs(3, 4)["chars"]["underline"], true);
}

// "Hello" at 12 pt and the rest at 20 shows an empty size, so 12 typed (the first character's) sets
// the whole range in one command; one undo brings the mixed sizes back.
TEST(ControlBarText, AMixedSizeShowsEmptyAndTwelveSetsTheWholeRange) {
  Bar b;
  // The two commands cover 0 to 4 and 5 to 29 without a gap, so the size is the only attribute
  // that differs over the text.
  b.select(0, 5);
  ASSERT_TRUE(b.app.run("type.char", Json{{"attrs", {{"size", 12.0}}}}));
  b.select(5, 30);
  ASSERT_TRUE(b.app.run("type.char", Json{{"attrs", {{"size", 20.0}}}}));
  b.select(0, 30);
  b.frame();
  b.frame();
  const std::size_t before = b.commands(), steps = b.undo_steps();
  // If the field showed the first character's 12, this entry would count as unchanged and send
  // nothing, as the repeated 18 does in the test before.
  ASSERT_TRUE(b.enter("csize", "12"));
  ASSERT_EQ(b.commands(), before + 1);
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"size":12.0}})");
  EXPECT_EQ(b.undo_steps(), steps + 1);
  const Json after = b.attrs(0, 30);
  EXPECT_EQ(after["chars"]["size"], 12.0);
  // An empty mixed list together with the size of 12 shows that no character was left at 20.
  EXPECT_EQ(after["charsMixed"], Json::array());
  ASSERT_TRUE(b.app.run("edit.undo", Json::object()));
  EXPECT_EQ(b.attrs(0, 30)["charsMixed"], Json{"size"});
  // The list alone would not show which size came back, so a character from the larger part is
  // read as well.
  EXPECT_EQ(b.attrs(6, 7)["chars"]["size"], 20.0);
}

TEST(ControlBarText, EachParagraphGroupSendsItsJson) {
  Bar b;
  b.paragraph(true);
  // Counted after the switch to the paragraph controls, so whatever the switch does is not part of
  // the count.
  const std::size_t start = b.commands();
  ASSERT_TRUE(b.click("Align center"));
  ASSERT_EQ(b.commands(), start + 1);
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"align":"center"}})");
  // The character asked for lies in the second paragraph: the alignment has to reach every
  // paragraph the selection touches, not just the one with the anchor.
  EXPECT_EQ(b.attrs(20, 21)["para"]["align"], "center");
  b.select(0, 30);
  ASSERT_TRUE(b.enter("leftIndent", "12"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"leftIndent":12.0}})");
  EXPECT_EQ(b.attrs(20, 21)["para"]["leftIndent"], 12.0);
  b.select(0, 30);
  ASSERT_TRUE(b.enter("firstLineIndent", "-6"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"firstLineIndent":-6.0}})");
  b.select(0, 30);
  // Drop cap lines are a count, so the typed 2.7 goes out as the whole number 2 and not as 2.7 or
  // 3.
  ASSERT_TRUE(b.enter("cdl", "2.7"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"dropCapLines":2}})");
  EXPECT_EQ(b.attrs(0, 1)["para"]["dropCapLines"], 2);
  b.select(0, 30);
  // The two clicks on the same button must be two undo steps, on and off. Treating the second
  // click as an undo of the first would leave the count too low.
  const std::size_t steps = b.undo_steps();
  ASSERT_TRUE(b.click("Bulleted List"));
  EXPECT_EQ(b.last().id, "list.bullets");
  EXPECT_EQ(b.last().params.get().dump(), R"({"on":true})");
  // This asks the session about the current selection. Nothing has moved the selection since the
  // whole text was chosen, so no new select() is needed before the second click.
  EXPECT_TRUE(b.app.session.selection_has_list(doc::ListType::bullets));
  ASSERT_TRUE(b.click("Bulleted List"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"on":false})");
  EXPECT_EQ(b.undo_steps(), steps + 2);
  // The button sends "allLines" from the off state and "none" from the on state, so what it sends
  // depends on what the bar last read from the selection.
  ASSERT_TRUE(b.click("Align to Baseline Grid"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"gridAlign":"allLines"}})");
  b.select(0, 30);
  ASSERT_TRUE(b.click("Align to Baseline Grid"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"gridAlign":"none"}})");
  // One undo reverts one commit.
  ASSERT_TRUE(b.app.run("edit.undo", Json::object()));
  EXPECT_EQ(b.attrs(0, 1)["para"]["gridAlign"], "allLines");
  b.select(0, 30);
  ASSERT_TRUE(b.click("Shading"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"shadingOn":true}})");
  EXPECT_EQ(b.attrs(20, 21)["para"]["shadingOn"], true);
  // The shading swatch field opens the document's swatches; a pick is the paragraphs' colour.
  b.select(0, 30);
  ASSERT_TRUE(b.click("Paragraph Shading"));
  // The list is found through the accessibility nodes, because its entries are not among the
  // controls the bar records under its own prefix.
  const auto paper = b.node("[Paper]");
  ASSERT_TRUE(paper) << "the swatch list is open";
  // A widget's rectangle may be held for the current frame or only for the one before, so both are
  // asked before the test gives up.
  std::optional<ui::Rect> row = ui::rects::find(b.h.tk, paper->id);
  if (!row) row = ui::rects::previous(b.h.tk, paper->id);
  ASSERT_TRUE(row);
  b.click_at({(row->min.x + row->max.x) / 2, (row->min.y + row->max.y) / 2});
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"shadingColor":"[Paper]"}})");
  EXPECT_EQ(b.attrs(20, 21)["para"]["shadingColor"], "[Paper]");
  b.select(0, 30);
  // Hyphenation is on unless the attribute is explicitly false, so the first click on a new text
  // sends false.
  ASSERT_TRUE(b.click("Hyphenate"));
  EXPECT_EQ(b.last().params.get().dump(), R"({"attrs":{"hyphenate":false}})");
  EXPECT_EQ(b.attrs(20, 21)["para"]["hyphenate"], false);
}

// [SECTION] Headless drawing

TEST(ControlBarFrame, FiftyNinePointsHighAndScrollingSidewaysWhenNarrow) {
  // The widths stand for a bar with ample room and for two that are too narrow. A new Bar for each
  // keeps the scroll position and the remembered layout of one width out of the next.
  for (const float width : {3000.0f, 500.0f, 200.0f}) {
    SCOPED_TRACE(width);
    Bar b;
    b.width = width;
    b.frame();
    b.frame();
    EXPECT_EQ(b.remaining.min.y, k_control_bar_height);
    const ImGuiWindow* w = ImGui::FindWindowByName("control_bar");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size.y, 59.0f);
    ASSERT_FALSE(w->DC.ChildWindows.empty());
    // The first child window of the bar is the row that holds the controls, and it is the one that
    // scrolls. The bar's own window keeps its fixed height.
    const ImGuiWindow* row = w->DC.ChildWindows.front();
    // The row keeps its natural width: scrollable exactly when wider than the bar.
    const float natural = row->ContentSize.x;
    EXPECT_GT(natural, 1000.0f);
    // The row has the bar's width less 16 to show itself in. At a width of 500 that is 484, while
    // the content is wider than 1000, so it must scroll. Comparing two conditions also covers the
    // wide bar, where no scrolling may be offered if everything fits.
    EXPECT_EQ(row->ScrollMax.x > 0.0f, natural > width - 16.0f);
    EXPECT_EQ(row->ScrollMax.y, 0.0f) << "nothing moves to a second line";
    if (width == 500.0f) {
      // The wheel scrolls the row sideways.
      const ImVec2 at{100.0f, 30.0f};
      // The pointer has to be over the row before the wheel turns, since the wheel acts on the
      // window under it. The wheel event is vertical and yet the row must move sideways, because
      // it has nothing to scroll vertically.
      b.frame({move_to({at.x, at.y})});
      b.frame({ui::event::Scroll{{0.0f, -2.0f}}});
      // The new scroll position is read only after one more frame has been drawn.
      b.frame();
      EXPECT_GT(row->Scroll.x, 0.0f);
    }
  }
}

TEST(ControlBarFrame, TheSubModeStaysUntilSwitchedBackAndAlignmentsShowTheCurrentOne) {
  Bar b;
  b.frame();
  EXPECT_TRUE(b.field("csize"));
  // The sub mode has no getter on the bar, so the tests read it in two ways: through
  // paragraph_mode, and through which fields are drawn. The size field stands for the character
  // controls and the left indent for the paragraph ones.
  b.paragraph(true);
  EXPECT_TRUE(paragraph_mode(b.h.tk));
  // Another selection, and objects selected with another tool, keep the choice.
  b.select(2, 2);
  b.frame();
  b.frame();
  EXPECT_TRUE(b.field("leftIndent"));
  EXPECT_FALSE(b.field("csize"));
  // The alignment is changed by a command and not by a click, so the buttons can only learn of it
  // by reading the document.
  ASSERT_TRUE(b.app.run("type.para", Json{{"attrs", {{"align", "rightJustified"}}}}));
  b.frame();
  b.frame();
  for (const AlignRow& a : align_rows()) {
    SCOPED_TRACE(a.tooltip);
    const auto n = b.node(a.tooltip);
    ASSERT_TRUE(n);
    // Every row is checked, so exactly the button of the current alignment is selected. A button
    // that stayed selected from before would fail.
    EXPECT_EQ(n->selected, a.value == "rightJustified");
  }
  b.paragraph(false);
  EXPECT_FALSE(paragraph_mode(b.h.tk));
  b.frame();
  EXPECT_TRUE(b.field("csize"));
  const auto a = b.node("Character Formatting Controls");
  // The two mode buttons work as a pair, so the one of the mode just restored has to report itself
  // as selected.
  ASSERT_TRUE(a);
  EXPECT_EQ(a->selected, true);
}

/// The left and right ends of the glyphs the toolkit drew inside `r` of the window, if any.
std::optional<std::pair<float, float>> glyph_span(const ImGuiWindow& w, const ui::Rect& r) {
  // Solid shapes sample the font atlas at its white pixel, while glyphs sample their own place in
  // it. Skipping vertices with the white coordinates leaves the text and drops frames and
  // backgrounds.
  const ImVec2 white = ImGui::GetDrawListSharedData()->TexUvWhitePixel;
  std::optional<std::pair<float, float>> span;
  for (const ImDrawVert& v : w.DrawList->VtxBuffer) {
    // Vertices outside the rectangle belong to neighbouring controls, because the whole row shares
    // one draw list.
    if ((v.uv.x == white.x && v.uv.y == white.y) || v.pos.x < r.min.x || v.pos.x > r.max.x || v.pos.y < r.min.y ||
        v.pos.y > r.max.y)
      continue;
    // The first vertex starts the span and later ones widen it, so the result stays empty when no
    // text was drawn, and the callers assert on that.
    span = span ? std::pair{std::min(span->first, v.pos.x), std::max(span->second, v.pos.x)} : std::pair{v.pos.x, v.pos.x};
  }
  return span;
}

TEST(ControlBarFrame, ClosedCombosLayTheirTextOutRightToLeftInArabic) {
  // The painter the box is given: none for a left-to-right text in a left-to-right interface, else
  // the shaped and reordered layout at the room's left, or at its right in a right-to-left one.
  Harness h;
  const std::string arabic = "\u0639\u0631\u0628\u064A";  // "Arabic", four joining letters
  // All four pairings of text and interface direction are listed. Only the first needs no painter:
  // Latin text in a right-to-left interface still needs one, since it has to move to the right.
  const struct {
    std::string text;
    bool right_to_left;
    bool painted;
  } cases[] = {{"Regular", false, false}, {arabic, false, true}, {"Regular", true, true}, {arabic, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + (c.right_to_left ? " rtl" : " ltr"));
    h.frame({}, [&] {
      const ui::combo::TextPainter paint = rtl::combo_text(h.tk, c.text, c.right_to_left);
      // An assertion that fails inside the lambda leaves only the lambda. The loop goes on with
      // the next case, so one failure does not hide the others.
      ASSERT_EQ(bool(paint), c.painted);
      if (!paint) return;
      app_ui::testing::Texts target;
      const ui::Rect room{{10, 10}, {110, 30}};
      {
        // The inner block ends the painter's life before the recorded texts are looked at.
        ui::Painter painter(target, 1.0f, {{0, 0}, {800, 600}});
        paint(painter, room, {0, 0, 0, 255}, 13.0f);
      }
      rtl::TextFormat format;
      format.size = 13.0f;
      // The limit of 100 is the width of the room, 110 − 10. The expected text goes through the
      // same shaping and shortening as the painter's, so the comparison does not depend on the
      // font's measurements.
      const rtl::GalleyRef g = rtl::truncated(h.tk, c.text, format, 100.0f);
      ASSERT_EQ(target.drawn.size(), 1u);
      EXPECT_EQ(target.drawn[0].second, g->visual_text());
      // In a right-to-left interface the text ends at the room's right edge: its start is 110
      // minus its own width. Otherwise it starts at 10.
      EXPECT_FLOAT_EQ(target.drawn[0].first.x, c.right_to_left ? room.max.x - g->size.x : room.min.x);
      if (c.text == arabic) {
        // Comparing with the layout alone would also pass if neither side shaped the text. The
        // drawn string therefore has to differ from the stored letters.
        EXPECT_NE(target.drawn[0].second, arabic) << "shaped into joined forms and reordered";
      }
    });
  }

  // In the bar, the character style and language boxes' glyphs start at the left of the text room
  // in English and end at its right in Arabic.
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    Bar b;
    // The language is set before the first frame, so no frame laid out in the other direction
    // remains in the toolkit's memory.
    b.app.state.language = language;
    b.frame();
    b.frame();
    const ImGuiWindow* bar = ImGui::FindWindowByName("control_bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->DC.ChildWindows.empty());
    // The combo boxes are drawn by the scrolling child, so their glyphs are in its draw list and
    // not in the bar's.
    const ImGuiWindow& row = *bar->DC.ChildWindows.front();
    for (const char* combo : {"Character Style", "Language"}) {
      SCOPED_TRACE(combo);
      const std::optional<ui::Rect> r = b.field(combo);
      ASSERT_TRUE(r);
      const ImGuiStyle& style = ImGui::GetStyle();
      // The text room starts after the frame padding and ends before the arrow button, which is as
      // wide as a frame is high. Including the arrow would shift the right edge the Arabic text is
      // compared with.
      const ui::Rect room{{r->min.x + style.FramePadding.x, r->min.y}, {r->max.x - ImGui::GetFrameHeight(), r->max.y}};
      const auto span = glyph_span(row, room);
      ASSERT_TRUE(span) << "the box shows its text";
      if (std::string_view(language) == "ar") {
        // One end alone proves little: a text that filled the room would touch both edges in
        // either language. The second check asks for a gap at the opposite end, so only real
        // alignment passes.
        EXPECT_NEAR(span->second, room.max.x, 2.0f);
        EXPECT_GT(span->first, room.min.x + 2.0f);
      } else {
        EXPECT_NEAR(span->first, room.min.x, 2.0f);
        EXPECT_LT(span->second, room.max.x - 2.0f);
      }
    }
  }
}

TEST(ControlBarFrame, TheModeFollowsTheToolAndTheSelection) {
  Bar b;
  ASSERT_TRUE(b.app.run("tool.select", Json{{"tool", "page"}}));
  EXPECT_EQ(bar_mode(b.app), BarMode::page);
  ASSERT_TRUE(b.app.run("tool.select", Json{{"tool", "selection"}}));
  b.select(0, 5);
  EXPECT_EQ(bar_mode(b.app), BarMode::text) << "a range is selected";
  b.select(3, 3);
  EXPECT_EQ(bar_mode(b.app), BarMode::text) << "a caret";
  // Dropping the text part leaves neither a range nor a caret, so the selection tool falls back to
  // object mode, and the character fields must disappear with it.
  b.app.session.active()->selection.text.reset();
  EXPECT_EQ(bar_mode(b.app), BarMode::object);
  b.frame();
  EXPECT_FALSE(b.field("csize"));
  ASSERT_TRUE(b.app.run("tool.select", Json{{"tool", "type"}}));
  EXPECT_EQ(bar_mode(b.app), BarMode::text) << "the Type tool without text";
  // With the Type tool the text controls are drawn although there is no text to read, so every
  // value comes from its fallback.
  b.frame();
  b.frame();
  EXPECT_TRUE(b.field("csize"));
}

// [SECTION] Page mode

/// A command built by the model and its text ("none" when none is built).
struct CommandCase {
  // Empty when the model decides that nothing is to be sent, which is a result of its own and is
  // written as "none" in the tables.
  std::optional<Command> got;
  const char* want;
};
void expect_commands(std::span<const CommandCase> cases) {
  // Id and parameters are joined into one string, so a single comparison covers the command, its
  // keys and the kind of each number. The keys come out in alphabetical order, which is why
  // "anchor" stands before "pages" in the expected texts.
  for (const CommandCase& c : cases) EXPECT_EQ(c.got ? c.got->id + " " + c.got->params.dump() : "none", c.want);
}

TEST(ControlPageModel, XAndYOfTheReferencePointFromTheSpineAndTheTop) {
  // A4 portrait: a left page ending at the spine and a right page starting there.
  constexpr double w = 595.276, h = 841.89, spine = 595.276;
  // The nine reference points count row by row from the top left: 0, 2, 6 and 8 are the corners
  // and 4 the centre. X is measured from the spine, so a left page has negative values: its point
  // 0 lies at -595.276, its point 8 at 0. A value beyond 8 is taken as 8.
  const struct {
    double page_x;
    std::uint8_t ref;
    PagePoint want;
  } cases[] = {
      {0.0, 0, {-w, 0.0}},          {0.0, 4, {-w / 2, h / 2}},   {0.0, 8, {0.0, h}},
      {spine, 0, {0.0, 0.0}},       {spine, 4, {w / 2, h / 2}},  {spine, 8, {w, h}},
      {spine, 2, {w, 0.0}},         {spine, 6, {0.0, h}},        {spine, 200, {w, h}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("x {} ref {}", c.page_x, int(c.ref)));
    const PagePoint got = page_point(c.page_x, spine, w, h, c.ref);
    EXPECT_DOUBLE_EQ(got.x, c.want.x);
    EXPECT_DOUBLE_EQ(got.y, c.want.y);
  }
  // The stored reference point is a byte that may hold more than 8. The limit applies here, so
  // that the commands below never carry such a value.
  EXPECT_EQ(ref_point(8), 8);
  EXPECT_EQ(ref_point(9), 8);
  EXPECT_EQ(ref_point(200), 8);
  EXPECT_EQ(ref_point(0), 0);
}

TEST(ControlPageModel, EachControlSendsItsCommandTextInKeyOrder) {
  // The index counts from 0, while the commands number pages from 1: the page made with index 2
  // appears as "pages":[3] below.
  const auto page = [](std::size_t index, double w, double h, doc::LiquidRule rule = doc::LiquidRule::off) {
    return PageShown{.index = index, .width = w, .height = h, .at = {}, .rule = rule, .overlay = false};
  };
  const PageShown letter_wide = page(0, 792.0, 612.0), square = page(2, 500.0, 500.0);
  const PageShown by_parent = page(1, 612.0, 792.0, doc::LiquidRule::controlled_by_parent);
  const PageShown scaled = page(1, 612.0, 792.0, doc::LiquidRule::scale);
  // A size command carries only the side that was given, so changing the width says nothing about
  // the height. A rule equal to the page's own gives no command, nor does row 5, which is past the
  // end. The page controlled by its parent still sends "off", because that is a different rule
  // even though both read "Off".
  const CommandCase cases[] = {
      {page_size_command(0, 8, 300.0, std::nullopt), R"(layout.pageSize {"anchor":8,"pages":[1],"width":300.0})"},
      {page_size_command(4, 200, std::nullopt, 410.5), R"(layout.pageSize {"anchor":8,"height":410.5,"pages":[5]})"},
      // A4 chosen on a Letter landscape page keeps the landscape orientation.
      {preset_command(letter_wide, 4, 9), R"(layout.pageSize {"anchor":4,"height":595.276,"pages":[1],"width":841.89})"},
      {preset_command(by_parent, 0, 0), R"(layout.pageSize {"anchor":0,"height":792.0,"pages":[2],"width":612.0})"},
      {preset_command(by_parent, 0, 13), R"(layout.pageSize {"anchor":0,"height":252.0,"pages":[2],"width":144.0})"},
      {orientation_command(letter_wide, 0, true), "none"},
      {orientation_command(letter_wide, 3, false), R"(layout.pageSize {"anchor":3,"height":792.0,"pages":[1],"width":612.0})"},
      // A square page is portrait: only the landscape toggle sends, its sides unchanged.
      {orientation_command(square, 0, false), "none"},
      {orientation_command(square, 0, true), R"(layout.pageSize {"anchor":0,"height":500.0,"pages":[3],"width":500.0})"},
      {rule_command(by_parent, 0), R"(liquid.pageRule {"pages":[2],"rule":"off"})"},
      {rule_command(scaled, 1), "none"},
      {rule_command(scaled, 3), R"(liquid.pageRule {"pages":[2],"rule":"objectBased"})"},
      {rule_command(scaled, 4), R"(liquid.pageRule {"pages":[2],"rule":"guideBased"})"},
      {rule_command(scaled, 5), "none"},
      {overlay_command(6, true), R"(layout.pageOptions {"pages":[7],"showParentOverlay":true})"},
  };
  expect_commands(cases);
  // The name is found for the landscape sides too, so a turned Letter page is still called Letter.
  EXPECT_EQ(panels::properties::document::preset_name(792.0, 612.0), "Letter");
}

TEST(ControlPageModel, RuleRowsAndLabels) {
  const auto rows = rule_rows();
  ASSERT_EQ(rows.size(), 5u);
  const char* labels[] = {"Off", "Scale", "Re-center", "Object-based", "Guide-based"};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].label, labels[k]);
    EXPECT_EQ(panels::interactive::liquid_rule_label(rows[k].rule), labels[k]);
  }
  // The rule of a page controlled by its parent has no row of its own but needs a label. It shares
  // "Off" with the first row, so the label alone does not tell the two apart.
  EXPECT_EQ(panels::interactive::liquid_rule_label(doc::LiquidRule::controlled_by_parent), "Off");
}

// The base constructor runs first and builds a Letter document with text. This one then opens an
// A4 document of three facing pages, which becomes the active one. The kept text selection still
// belongs to the first document, so select() is of no use here.
struct PageBar : Bar {
  PageBar() {
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "A4"}, {"units", "points"}, {"pages", 3}, {"facingPages", true}}));
    EXPECT_TRUE(app.run("tool.select", Json{{"tool", "page"}}));
  }
  Json page(std::size_t spread, std::size_t n) {
    // Reads the page from a fresh report of the document. Spread and page count from 0: with
    // facing pages the first spread holds page 1 alone, so page(1, 1) is page 3.
    const auto d = app.session.execute("document.inspect", Json::object());
    return d ? (*d)["spreads"][spread]["pages"][n] : Json();
  }
  /// Whether this frame published a control of that accessible name.
  bool named(std::string_view label) {
    // Any role counts here, unlike in node(), because the page controls looked for are not all
    // plain buttons.
    for (const ui::access::Node& n : ui::access::nodes(h.tk))
      if (n.label == label) return true;
    return false;
  }
};

TEST(ControlPageBar, AWidthTypedIntoWResizesTheToolsPageAtTheReferencePointAndUndoesInOneStep) {
  PageBar b;
  // A stored value past the last reference point must not reach the command: it is expected as
  // anchor 8 further down.
  b.app.state.ref_point = 200;
  // Page 3 (the right page of the second spread) while the view shows the first page.
  ASSERT_TRUE(b.app.run("layout.selectPage", Json{{"page", 3}}));
  b.frame();
  b.frame();
  ASSERT_TRUE(b.field("cpw"));
  const std::size_t undo = b.undo_steps();
  ASSERT_TRUE(b.enter("cpw", "400\n"));
  EXPECT_EQ(b.last().id + " " + b.last().params.get().dump(), R"(layout.pageSize {"anchor":8,"pages":[3],"width":400.0})");
  const Json bounds = b.page(1, 1)["bounds"];
  ASSERT_TRUE(bounds.is_array()) << b.page(1, 1).dump();
  // Bounds are left, top, right and bottom, so the width is the third less the first.
  EXPECT_DOUBLE_EQ(bounds[2].get<double>() - bounds[0].get<double>(), 400.0);
  // The first page has to keep its A4 width. A command meant for the page in view instead of the
  // selected one would change it.
  EXPECT_NEAR(b.page(0, 0)["bounds"][2].get<double>() - b.page(0, 0)["bounds"][0].get<double>(), 595.276, 1e-3);
  EXPECT_EQ(b.undo_steps(), undo + 1);
  ASSERT_TRUE(b.app.run("edit.undo", Json::object()));
  const Json back = b.page(1, 1)["bounds"];
  EXPECT_NEAR(back[2].get<double>() - back[0].get<double>(), 595.276, 1e-3);
}

// Each rule the bar offers, sent as the bar sends it, gives the page that rule in the program.
TEST(ControlPageBar, EachRuleRowSetsThePagesRule) {
  PageBar b;
  for (std::size_t k = 0; k < rule_rows().size(); ++k) {
    SCOPED_TRACE(k);
    // Read again in each round, because the round before may have changed the rule. The index 2 is
    // the third page, the one the command names as 3.
    const doc::LiquidRule now = b.app.session.active()->doc->page(2)->liquid;
    const PageShown shown{.index = 2, .width = 595.276, .height = 841.89, .at = {}, .rule = now, .overlay = false};
    const std::optional<Command> c = rule_command(shown, k);
    // The row that matches the page's current rule must build no command at all, so it is skipped
    // after that check and every other row is run for real.
    if (rule_rows()[k].rule == now) {
      EXPECT_FALSE(c) << "the rule shown sends nothing";
      continue;
    }
    ASSERT_TRUE(c);
    ASSERT_TRUE(b.app.run(c->id, c->params));
    EXPECT_EQ(b.app.session.active()->doc->page(2)->liquid, rule_rows()[k].rule);
  }
}

TEST(ControlPageBar, TheModeDrawsOnlyForThePageToolAndAPage) {
  PageBar b;
  // Headless, the view was never fitted: no page at its centre.
  b.frame();
  b.frame();
  // The page tool alone is not enough: without a page to describe, the controls have no values and
  // stay away.
  EXPECT_FALSE(b.named("Liquid Page Rule"));
  ASSERT_TRUE(b.app.run("layout.selectPage", Json{{"page", 1}}));
  b.frame();
  b.frame();
  EXPECT_TRUE(b.named("Liquid Page Rule"));
  EXPECT_TRUE(b.named("Page Size"));
  // The page stays chosen, so this shows that the tool alone takes the controls away.
  ASSERT_TRUE(b.app.run("tool.select", Json{{"tool", "selection"}}));
  b.frame();
  b.frame();
  EXPECT_FALSE(b.named("Liquid Page Rule"));
}

// [SECTION] Object mode

namespace oc = object_control;

oc::Inputs boxed(std::array<double, 4> bounds, std::uint8_t ref) {
  // Only the bounds and the reference point are filled in. The transform report and the guide stay
  // empty, and the tests that need them add them.
  oc::Inputs in;
  in.info = panels::SelInfo{};
  in.info->bounds = bounds;
  in.ref = ref;
  return in;
}

TEST(ObjectControlModel, FieldValuesAtTheReferencePointAndTheCommandsOfFieldsAndButtons) {
  // One box at two reference points. Point 4 is the middle: (10 + 110) / 2 = 60 and (20 + 70) / 2
  // = 45. The other is the bottom right corner, 110 and 70. Width and height do not depend on the
  // point.
  const oc::Inputs centre = boxed({10, 20, 110, 70}, 4), corner = boxed({10, 20, 110, 70}, 200);
  EXPECT_EQ(oc::dimension_value(centre, "x"), 60.0);
  EXPECT_EQ(oc::dimension_value(centre, "y"), 45.0);
  EXPECT_EQ(oc::dimension_value(corner, "x"), 110.0) << "a stored 200 reads as 8";
  EXPECT_EQ(oc::dimension_value(corner, "y"), 70.0);
  EXPECT_EQ(oc::dimension_value(corner, "width"), 100.0);
  EXPECT_EQ(oc::dimension_value(corner, "height"), 50.0);
  EXPECT_EQ(oc::dimension_value(oc::Inputs{}, "width"), std::nullopt);
  // A box without width, for which the ratio of the sides cannot be formed from the width.
  const oc::Inputs flat = boxed({10, 20, 10, 70}, 0);
  oc::Inputs in = boxed({0, 0, 10, 10}, 3);
  // The report mixes a whole number, a fraction and a text on purpose: the first two must read as
  // numbers, and the text must read as nothing.
  in.report = Json{{"scaleX", 50}, {"scaleY", 200.0}, {"rotation", 0}, {"shear", "x"}};
  oc::Inputs tiny = in;
  tiny.report = Json{{"scaleX", 0.005}, {"scaleY", 100.0}};
  // With the constraint on, the other side follows in proportion. The box is 100 by 50, so a width
  // of 80 brings a height of 40. Scales of 50 and 200 keep their ratio: 100 for the first doubles
  // the second to 400. Position and rotation ignore the constraint. Column counts are cut to whole
  // numbers and held between 1 and 100, even for 1e300, and no number gives no command.
  const CommandCase cases[] = {
      {oc::dimension_command(centre, "width", 80, true), R"(transform.set {"height":40.0,"ref":4,"width":80.0})"},
      {oc::dimension_command(centre, "height", 25, true), R"(transform.set {"height":25.0,"ref":4,"width":50.0})"},
      {oc::dimension_command(centre, "width", 80, false), R"(transform.set {"ref":4,"width":80.0})"},
      {oc::dimension_command(corner, "x", 5, true), R"(transform.set {"ref":8,"x":5.0})"},
      // A width of 0 has no ratio: only the entered side goes out.
      {oc::dimension_command(flat, "width", 30, true), R"(transform.set {"ref":0,"width":30.0})"},
      {oc::dimension_command(flat, "height", 30, true), R"(transform.set {"height":30.0,"ref":0,"width":0.0})"},
      // A current scale of 0.005 has no usable ratio either.
      {oc::transform_command(in, "scaleX", 100, true), R"(transform.set {"ref":3,"scaleX":100.0,"scaleY":400.0})"},
      {oc::transform_command(in, "scaleY", 100, true), R"(transform.set {"ref":3,"scaleX":25.0,"scaleY":100.0})"},
      {oc::transform_command(in, "scaleX", 100, false), R"(transform.set {"ref":3,"scaleX":100.0})"},
      {oc::transform_command(tiny, "scaleX", 100, true), R"(transform.set {"ref":3,"scaleX":100.0})"},
      {oc::transform_command(in, "rotation", 30, true), R"(transform.set {"ref":3,"rotation":30.0})"},
      {oc::button_command(oc::rotate_flip_buttons()[0], 200), R"(transform.rotate {"angle":90,"ref":8})"},
      {oc::wrap_command(oc::wrap_buttons()[1]), R"(object.textWrap {"mode":"boundingBox"})"},
      {oc::wrap_command(oc::wrap_buttons()[4]), R"(object.textWrap {"mode":"jumpToNextColumn"})"},
      {oc::align_command(oc::align_buttons()[0]), R"(object.align {"edge":"left"})"},
      {oc::fit_command(oc::fit_buttons()[0]), R"(object.fit {"mode":"fillProportionally"})"},
      {oc::fit_command(oc::fit_buttons()[3]), R"(object.fit {"mode":"fitFrameToContent"})"},
      {oc::auto_fit_command(true), R"(object.fittingOptions {"autoFit":true})"},
      {oc::align_command(oc::align_buttons()[5]), R"(object.align {"edge":"bottom"})"},
      {oc::columns_command(3.9), R"(object.textFrameOptions {"columns":3})"},
      {oc::columns_command(0.0), R"(object.textFrameOptions {"columns":1})"},
      {oc::columns_command(100.0), R"(object.textFrameOptions {"columns":100})"},
      {oc::columns_command(101.0), R"(object.textFrameOptions {"columns":100})"},
      {oc::columns_command(1e300), R"(object.textFrameOptions {"columns":100})"},
      {oc::columns_command(std::nan("")), "none"},
      {oc::button_command(oc::rotate_flip_buttons()[1], 4), R"(transform.rotate {"angle":-90,"ref":4})"},
      {oc::button_command(oc::rotate_flip_buttons()[2], 4), R"(transform.flip {"axis":"horizontal","ref":4})"},
      {oc::button_command(oc::rotate_flip_buttons()[3], 0), R"(transform.flip {"axis":"vertical","ref":0})"},
  };
  expect_commands(cases);
  EXPECT_EQ(oc::report_number(in, "shear"), std::nullopt) << "not a number";
  EXPECT_EQ(oc::report_number(in, "scaleX"), 50.0);
}

TEST(ObjectControlModel, AGuideShowsInTheFieldOfItsAxisAndMovesThere) {
  oc::Inputs in = boxed({0, 0, 50, 50}, 4);
  // The guide takes precedence over the box that is also present: X shows its 72 and not the box's
  // centre of 25, and the fields that mean nothing for a vertical guide are empty instead of
  // showing the box.
  in.guide = panels::GuideField{.spread = doc::SpreadRef::doc_spread(0), .page = 0, .index = 0,
                                            .value = 72.0, .origin = 0.0, .vertical = true, .unit = geom::Unit::points};
  EXPECT_EQ(oc::dimension_value(in, "x"), 72.0);
  EXPECT_EQ(oc::dimension_value(in, "y"), std::nullopt);
  EXPECT_EQ(oc::dimension_value(in, "width"), std::nullopt);
  EXPECT_TRUE(oc::shows_guide(in, "x"));
  EXPECT_FALSE(oc::shows_guide(in, "y"));
  EXPECT_EQ(oc::dimension_command(in, "x", 100, true).id, "guide.move");
  // The expected parameters come from the guide's own move_to, so the bar and the guide cannot
  // drift apart in how they describe a move.
  EXPECT_EQ(oc::dimension_command(in, "x", 100, true).params, in.guide->move_to(100));
  // Turning the guide to horizontal swaps the roles of X and Y, with nothing else changed.
  in.guide->vertical = false;
  EXPECT_TRUE(oc::shows_guide(in, "y"));
  EXPECT_EQ(oc::dimension_value(in, "x"), std::nullopt);
  EXPECT_EQ(oc::dimension_command(in, "y", 10, false).id, "guide.move");
}

TEST(ObjectControlModel, GroupOrderSeparatorsAndTheColumnsWidth) {
  // The first argument says whether the columns group is there, and the second is its width, taken
  // as it is: 60 stays 60 in the list below.
  const auto without = oc::slots(false, 60.0f);
  const auto with = oc::slots(true, 60.0f);
  std::string names;
  // Order, separators and widths are folded into one string, so a group that moves or changes size
  // shows in a single comparison. The bar before a name marks a separator; the first two groups
  // have none.
  for (const oc::Slot& s : with) names += fmt::format("{}{}:{} ", s.separator_before ? "|" : "", s.group, s.width);
  EXPECT_EQ(names, "reference:26 dimensions:236 |transform:214 |rotate_flip:44 |appearance:224 |wrap:68 |corners:102 "
                   "|fitting:116 |align:68 |columns:60 ");
  EXPECT_EQ(without.size() + 1, with.size());
  EXPECT_EQ(oc::wrap_buttons().size(), 5u);
  EXPECT_EQ(oc::align_buttons().size(), 6u);
  EXPECT_EQ(oc::fit_buttons().size(), 5u);
  // The width is the text's plus 2, rounded up, and never less than 48. So 40 gives 48, 46 gives
  // exactly 48, 46.2 gives 48.2 and thus 49, and 60 gives 62.
  EXPECT_EQ(oc::columns_width(40.0f), 48.0f);
  EXPECT_EQ(oc::columns_width(46.0f), 48.0f);
  EXPECT_EQ(oc::columns_width(46.2f), 49.0f);
  EXPECT_EQ(oc::columns_width(60.0f), 62.0f);
}

TEST(ObjectControlModel, AppearanceAndCornerCommandsAndTheStrokeChip) {
  // Four copies of the same box that differ only in their corner shape; the plain one keeps the
  // shape a new SelInfo has.
  oc::Inputs bevel = boxed({0, 0, 10, 10}, 0), plain = bevel, round = bevel, odd = bevel;
  bevel.info->corner_shape = std::uint8_t(geom::CornerShape::bevel);
  round.info->corner_shape = std::uint8_t(geom::CornerShape::rounded);
  odd.info->corner_shape = 200;
  // Typing a corner size keeps a shape the selection already has. Without one, "rounded" is sent
  // along, since a size alone would have no visible effect on a corner without a shape. Opacity is
  // shown as a percentage and sent as a fraction, 37 as 0.37.
  const CommandCase cases[] = {
      {oc::weight_command(4), R"(object.stroke {"weight":4.0})"},
      {oc::opacity_command(37), R"(object.opacity {"opacity":0.37})"},
      {oc::opacity_command(100), R"(object.opacity {"opacity":1.0})"},
      {oc::corner_size_command(bevel, 6), R"(object.cornerOptions {"shape":"bevel","size":6.0})"},
      {oc::corner_size_command(plain, 6), R"(object.cornerOptions {"shape":"rounded","size":6.0})"},
      {oc::corner_size_command(round, 2), R"(object.cornerOptions {"shape":"rounded","size":2.0})"},
      {oc::corner_size_command(oc::Inputs{}, 6), R"(object.cornerOptions {"shape":"rounded","size":6.0})"},
      // A stored shape past the last one reads as none.
      {oc::corner_size_command(odd, 6), R"(object.cornerOptions {"shape":"rounded","size":6.0})"},
  };
  expect_commands(cases);
  plain.info->opacity = 0.375;
  EXPECT_EQ(oc::opacity_percent(plain), 37.5);
  EXPECT_EQ(oc::opacity_percent(oc::Inputs{}), std::nullopt);
  // A value that is not a number gives an empty field, not a percentage made from it.
  plain.info->opacity = std::nan("");
  EXPECT_EQ(oc::opacity_percent(plain), std::nullopt);

  doc::Document d;
  d.swatches_mut().push_back(color::Swatch::color("Red", color::Color::rgb8(255, 0, 0)));
  color::Gradient g;
  g.stops = {color::GradientStop::make(0.0f, color::Color::rgb8(0, 0, 255)),
             color::GradientStop::make(1.0f, color::Color::rgb8(0, 255, 0))};
  d.swatches_mut().push_back({"Ramp", color::SwatchGradient{g}});
  using Look = oc::StrokeChip::Look;
  // The chip has four cases: grey when nothing is selected, the swatch's colour for a solid one, a
  // ring with the first and last stop for a gradient, and a stroke without paint for a name the
  // document does not have.
  const struct {
    std::optional<std::string> swatch;
    oc::StrokeChip want;
  } chips[] = {
      {std::nullopt, {Look::stroke, {.solid = ui::Rgba8{160, 160, 160, 255}, .gradient = std::nullopt}}},
      {"Red", {Look::stroke, {.solid = ui::Rgba8{255, 0, 0, 255}, .gradient = std::nullopt}}},
      {"Ramp", {Look::ring, {.solid = std::nullopt, .gradient = std::pair{ui::Rgba8{0, 0, 255, 255}, ui::Rgba8{0, 255, 0, 255}}}}},
      {"Gone", {Look::stroke, {}}},
  };
  for (const auto& c : chips) {
    SCOPED_TRACE(c.swatch.value_or("no selection"));
    oc::Inputs in;
    // The selection's facts are filled in only when the case names a swatch. Leaving them empty is
    // what "nothing selected" means to the model.
    if (c.swatch) {
      in.info = panels::SelInfo{};
      in.info->stroke_swatch = *c.swatch;
    }
    EXPECT_EQ(oc::stroke_chip(d, in), c.want);
  }
  EXPECT_EQ(oc::k_ring_inset, 5.4f);
}

// As with the page bar, a new document replaces the one the base made. It holds one frame 200 wide
// and 100 high, which stays selected under the selection tool. If it could not be made the id
// remains 0 and the tests fail when they look for it.
struct ObjectBar : Bar {
  ObjectBar() {
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}, {"facingPages", false}}));
    const auto made = app.session.execute("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 300, 200}}});
    if (made && made->contains("id")) id = (*made)["id"].get<std::uint64_t>();
    EXPECT_TRUE(app.run("tool.select", Json{{"tool", "selection"}}));
    app.session.active()->selection = doc::Selection::of_items({doc::ItemId{id}});
  }
  std::uint64_t id = 0;
  Json bounds() { return item()["bounds"]; }
  Json item() {
    const auto d = app.session.execute("document.inspect", Json::object());
    // The first item of the first spread is the rectangle from the constructor, as long as a test
    // adds its own items after it.
    return d ? (*d)["spreads"][0]["items"][0] : Json();
  }
  // The reference points into the current document, so the tests ask for it again after each
  // command instead of keeping it. The id must exist, as the result is dereferenced unchecked.
  const doc::Item& frame_item() { return *app.session.active()->doc->item(doc::ItemId{id}); }
  /// Clicks the widget published under `label`; false when none is drawn.
  bool press(std::string_view label) {
    frame();
    frame();
    std::optional<ui::WidgetId> found;
    for (const ui::access::Node& n : ui::access::nodes(h.tk))
      if (n.label == label) found = n.id;
    if (!found) return false;
    std::optional<ui::Rect> r = ui::rects::find(h.tk, *found);
    if (!r) r = ui::rects::previous(h.tk, *found);
    if (!r) return false;
    click_at({(r->min.x + r->max.x) / 2, (r->min.y + r->max.y) / 2});
    return true;
  }
  std::string sent() const { return last().id + " " + last().params.get().dump(); }
};

TEST(ObjectControlBar, AWidthTypedIntoWResizesTheFrameAndConstrainBringsTheHeight) {
  ObjectBar b;
  b.app.state.ref_point = 0;
  b.frame();
  b.frame();
  ASSERT_TRUE(b.field("cw")) << "the W field";
  // The groups stand side by side on one line: each group's first row at the same height.
  ASSERT_TRUE(b.field("scaleX") && b.field("rotation"));
  EXPECT_EQ(b.field("scaleX")->min.y, b.field("cw")->min.y);
  EXPECT_EQ(b.field("rotation")->min.y, b.field("cw")->min.y);
  EXPECT_GT(b.field("scaleX")->min.x, b.field("cw")->max.x);
  const std::size_t undo = b.undo_steps();
  // The frame starts at 200 by 100. Without the constraint only the width goes out, which leaves a
  // square of 100 by 100.
  ASSERT_TRUE(b.enter("cw", "100\n"));
  EXPECT_EQ(b.last().id + " " + b.last().params.get().dump(), R"(transform.set {"ref":0,"width":100.0})");
  Json r = b.bounds();
  ASSERT_TRUE(r.is_array()) << r.dump();
  EXPECT_NEAR(r[2].get<double>() - r[0].get<double>(), 100.0, 1e-6);
  EXPECT_NEAR(r[3].get<double>() - r[1].get<double>(), 100.0, 1e-6);
  EXPECT_EQ(b.undo_steps(), undo + 1);
  // The constraint is a flag in the toolkit's memory, set here directly and not through its
  // button. The sides are equal by now, so a width of 50 brings a height of 50.
  panels::properties::set_temp_bool(b.h.tk, "constrain_wh", true);
  ASSERT_TRUE(b.enter("cw", "50\n"));
  EXPECT_EQ(b.last().id + " " + b.last().params.get().dump(), R"(transform.set {"height":50.0,"ref":0,"width":50.0})");
  r = b.bounds();
  EXPECT_NEAR(r[3].get<double>() - r[1].get<double>(), 50.0, 1e-6);
  ASSERT_TRUE(b.app.run("edit.undo", Json::object()));
  r = b.bounds();
  EXPECT_NEAR(r[2].get<double>() - r[0].get<double>(), 100.0, 1e-6) << "one undo reverts one commit";
  EXPECT_NEAR(r[3].get<double>() - r[1].get<double>(), 100.0, 1e-6);
}

TEST(ObjectControlBar, ATextFrameAloneShowsTheColumnsGroupAndItsCountChangesTheFrame) {
  ObjectBar b;
  // The text frame is the second item of the spread, which is why its columns are read from index
  // 1 below.
  const auto made = b.app.session.execute("frame.create", Json{{"spread", 0}, {"rect", {100, 300, 300, 400}}, {"content", "text"}});
  ASSERT_TRUE(made && made->contains("id"));
  const std::uint64_t text_frame = (*made)["id"].get<std::uint64_t>();
  b.app.session.active()->selection = doc::Selection::of_items({doc::ItemId{text_frame}});
  b.frame();
  b.frame();
  ASSERT_TRUE(b.field("ccols"));
  ASSERT_TRUE(b.field("cw"));
  EXPECT_GT(b.field("ccols")->min.x, b.field("rotation")->max.x);
  ASSERT_TRUE(b.enter("ccols", "2\n"));
  EXPECT_EQ(b.last().id + " " + b.last().params.get().dump(), R"(object.textFrameOptions {"columns":2})");
  const auto d = b.app.session.execute("document.inspect", Json::object());
  ASSERT_TRUE(d);
  EXPECT_EQ((*d)["spreads"][0]["items"][1]["columns"], 2);
  // Only the selection changes, back to the plain rectangle, so the group must come and go with
  // the kind of the selected item.
  b.app.session.active()->selection = doc::Selection::of_items({doc::ItemId{b.id}});
  b.frame();
  b.frame();
  EXPECT_TRUE(b.field("cw"));
  EXPECT_FALSE(b.field("ccols")) << "a rectangle has no columns group";
}

// Each commit of the appearance, corners and wrap groups is its command text, changes the frame
// and is one undo step.
TEST(ObjectControlBar, AppearanceCornersAndWrapCommitsChangeTheFrame) {
  ObjectBar b;
  std::size_t undo = b.undo_steps();
  ASSERT_TRUE(b.enter("csw", "4\n"));
  EXPECT_EQ(b.sent(), R"(object.stroke {"weight":4.0})");
  EXPECT_EQ(b.item()["stroke"]["weight"], 4.0);
  // The expected count is raised inside the comparison, so it follows the commits one by one.
  // Whoever adds a commit between these checks has to raise it as well or read it anew.
  EXPECT_EQ(b.undo_steps(), ++undo);
  // The fields keep to their ranges: weight 0 to 1000, opacity 0 to 100 %, corner 0 to 1000 points.
  ASSERT_TRUE(b.enter("csw", "1500\n"));
  EXPECT_EQ(b.sent(), R"(object.stroke {"weight":1000.0})");
  // A value just below the limit goes through unchanged, so the 1000 before was the limit at work
  // and not a fixed answer.
  ASSERT_TRUE(b.enter("csw", "999\n"));
  EXPECT_EQ(b.sent(), R"(object.stroke {"weight":999.0})");
  ASSERT_TRUE(b.enter("corner", "2000\n"));
  EXPECT_EQ(b.sent(), R"(object.cornerOptions {"shape":"rounded","size":1000.0})");
  // The three range checks above were not counted one by one, so the count starts again from here.
  undo = b.undo_steps();
  ASSERT_TRUE(b.enter("cop", "37\n"));
  EXPECT_EQ(b.sent(), R"(object.opacity {"opacity":0.37})");
  EXPECT_NEAR(b.frame_item().opacity, 0.37, 1e-6);
  EXPECT_EQ(b.undo_steps(), ++undo);
  ASSERT_TRUE(b.enter("cop", "150\n"));
  EXPECT_EQ(b.sent(), R"(object.opacity {"opacity":1.0})");
  // The entry of 150 was a commit too, limited to 100 percent, and its undo step has to be counted
  // by hand because no comparison does it.
  ++undo;
  ASSERT_TRUE(b.enter("corner", "6\n"));
  EXPECT_EQ(b.sent(), R"(object.cornerOptions {"shape":"rounded","size":6.0})");
  ASSERT_TRUE(b.item()["corners"].is_array()) << b.item().dump();
  EXPECT_EQ(b.item()["corners"][0]["size"], 6.0);
  EXPECT_EQ(b.undo_steps(), ++undo);
  // The shadow must be off at first, or the entry's effect could not be told from the state
  // before.
  ASSERT_FALSE(b.frame_item().effects->drop_shadow.on);
  ASSERT_TRUE(b.press("Effects"));
  ASSERT_TRUE(b.press("Drop Shadow")) << "the effects menu is open";
  EXPECT_EQ(b.sent(), "object.dropShadow {}");
  EXPECT_TRUE(b.frame_item().effects->drop_shadow.on);
  ASSERT_TRUE(b.press("Wrap Around Bounding Box"));
  EXPECT_EQ(b.sent(), R"(object.textWrap {"mode":"boundingBox"})");
  EXPECT_EQ(b.frame_item().wrap->mode, doc::WrapMode::bounding_box);
  // The button reads the frame's wrap when it is drawn, so one more frame is needed before its
  // state is asked.
  b.frame();
  const auto wrap = b.node("Wrap Around Bounding Box");
  ASSERT_TRUE(wrap);
  EXPECT_EQ(wrap->selected, true) << "the frame's wrap shows selected";
  ASSERT_TRUE(b.app.run("edit.undo", Json::object()));
  EXPECT_EQ(b.frame_item().wrap->mode, doc::WrapMode::none) << "one undo reverts one commit";
}

// The groups stand in their order on one line; without a selection the fields are disabled and the
// chips stay; a group with a text frame shows the common fields of the union and no columns group.
TEST(ObjectControlBar, GroupsInOrderDisabledWithoutASelectionAndTheCommonFieldsOfAMixedSelection) {
  ObjectBar b;
  b.frame();
  b.frame();
  // One field stands for each of the groups that have one, in the order in which they must appear
  // from left to right.
  const char* order[] = {"cx", "scaleX", "csw", "cop", "corner"};
  for (std::size_t k = 1; k < std::size(order); ++k) {
    SCOPED_TRACE(order[k]);
    ASSERT_TRUE(b.field(order[k - 1]) && b.field(order[k]));
    EXPECT_GT(b.field(order[k])->min.x, b.field(order[k - 1])->min.x);
  }
  // The answer has three states. Nothing means the control is not drawn at all, which fails a
  // check for true as well as one for false, and a node that does not mention the state counts as
  // enabled.
  const auto enabled = [&b](std::string_view label) -> std::optional<bool> {
    for (const ui::access::Node& n : ui::access::nodes(b.h.tk))
      if (n.label == label) return n.enabled.value_or(true);
    return std::nullopt;
  };
  EXPECT_EQ(enabled("Align left edges"), true);
  ASSERT_TRUE(b.app.run("edit.deselectAll", Json::object()));
  b.frame();
  b.frame();
  EXPECT_EQ(enabled("Align left edges"), false);
  EXPECT_EQ(enabled("Effects"), false);
  EXPECT_EQ(enabled("csw"), false);
  EXPECT_EQ(enabled("ctlfill"), true) << "the fill chip sets the fill of new shapes";
  EXPECT_EQ(enabled("ctlstroke"), true);

  const auto text = b.app.session.execute("frame.create", Json{{"spread", 0}, {"rect", {100, 300, 400, 500}}, {"content", "text"}});
  ASSERT_TRUE(text && text->contains("id"));
  // Both items have to be selected before grouping, since the command works on the selection.
  b.app.session.active()->selection =
      doc::Selection::of_items({doc::ItemId{b.id}, doc::ItemId{(*text)["id"].get<std::uint64_t>()}});
  ASSERT_TRUE(b.app.run("object.group", Json::object()));
  b.frame();
  b.frame();
  ASSERT_TRUE(b.field("cw") && b.field("csw"));
  EXPECT_FALSE(b.field("ccols")) << "a group is no text frame";
  const auto info = panels::sel_info(b.app);
  ASSERT_TRUE(info);
  // The rectangle spans 100 to 300 across and 100 to 200 down, the text frame 100 to 400 and 300
  // to 500. Together they reach from 100 to 400 and from 100 to 500, which makes 300 by 400.
  EXPECT_EQ(info->bounds[2] - info->bounds[0], 300.0) << "the union of both frames";
  EXPECT_EQ(info->bounds[3] - info->bounds[1], 400.0);
}

TEST(ObjectControlBar, TheTransformReportIsAskedOnceAFrameAndNotWithoutASelection) {
  ObjectBar b;
  // A miss is a query that had to be run because no stored answer fitted. Counting misses shows
  // how often the report was really asked, even if several groups need it or the frame takes more
  // than one pass.
  const std::uint64_t before = panels::query_stats(b.h.tk).misses;
  b.frame();
  EXPECT_EQ(panels::query_stats(b.h.tk).misses, before + 1) << "transform.info once a frame";
  ASSERT_TRUE(b.app.run("edit.deselectAll", Json::object()));
  // Taken after the command, so only what the two frames below ask for is counted. With nothing
  // selected there is nothing to report on, and the number must not move.
  const std::uint64_t none = panels::query_stats(b.h.tk).misses;
  b.frame();
  b.frame();
  EXPECT_EQ(panels::query_stats(b.h.tk).misses, none);
}

}  // namespace
}  // namespace vt::app_ui::chrome
