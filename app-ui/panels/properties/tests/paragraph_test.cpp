// The Paragraph panel and its menu, the Paragraph and Bullets sections, the Text Style section and
// the text quick actions: the menu model as one table, the alignment rows' geometry against the
// drawn rectangles, the values sent, and over a real session one command and one undo step per
// edit.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <limits>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/commands/menus/bar.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/panels/properties/text/paragraph.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/rules_lists.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panels::properties::text {
namespace {

using Json = base::json::Value;
using namespace ui::testing;
using M = ParaMenuEntry::Mark;

// [SECTION] Tables

/// An entry as one comparable line: the text, enabled, the change and the command.
std::string line_of(const ParaMenuEntry& e) {
  // A separator compares as a lone dash, so its other fields never enter the comparison.
  if (e.separator()) return "—";
  // A null change prints as nothing, so an entry with neither change nor command ends in "||",
  // while one that only runs a command reads like "Justification…|on||app.justificationDialog".
  return fmt::format("{}|{}|{}|{}", menu_entry_text("en", e), e.enabled ? "on" : "off",
                     e.change.is_null() ? "" : e.change.dump(), e.command);
}
// Flattening the menu to strings makes order part of the comparison and lets a failed expectation
// print readable lines.
std::vector<std::string> lines_of(const Json& para) {
  std::vector<std::string> out;
  for (const ParaMenuEntry& e : paragraph_menu_entries(para)) out.push_back(line_of(e));
  return out;
}

// Pins the whole menu for a paragraph without attributes. The other menu test checks single
// entries against particular attributes.
TEST(ParagraphMenu, AnEmptyParagraphGivesTheNineteenEntriesInOrder) {
  // The 23 lines are 19 entries and four separators, which stand at 2, 6, 15 and 20. The next test
  // addresses entries by these positions, so adding or moving a line here means renumbering its
  // cases.
  const std::vector<std::string> want{
      "\u2713 Paragraph Composer|on|{\"composer\":\"paragraph\"}|",
      "   Single-line Composer|on|{\"composer\":\"singleLine\"}|",
      "—",
      "   Only Align First Line to Grid|off|{\"gridAlign\":\"firstLineOnly\"}|",
      "   Balance Ragged Lines|on|{\"balanceRagged\":true}|",
      "   Ignore Optical Margin|on|{\"ignoreOpticalMargin\":true}|",
      "—",
      "Justification…|on||app.justificationDialog",
      "Keep Options…|on||app.keepOptionsDialog",
      "Span Columns…|on||app.spanColumnsDialog",
      "Hyphenation…|on||app.hyphenationDialog",
      "Drop Caps and Nested Styles…|on||app.nestedStylesDialog",
      "GREP Styles…|on||app.grepStylesDialog",
      "Paragraph Rules…|on||app.paragraphRulesDialog",
      "Paragraph Borders and Shading…|on||app.paragraphBordersDialog",
      "—",
      "Bullets and Numbering…|on||app.bulletsNumberingDialog",
      "Restart/Continue Numbering|off||",
      "Convert Bullets and Numbering to Text|off||",
      "Define Lists…|on||list.define",
      "—",
      "\u2713 Left to Right|on||",
      "   Right to Left|on|{\"align\":\"right\",\"direction\":\"rightToLeft\"}|",
  };
  EXPECT_EQ(lines_of(Json::object()), want);
  // Neither an unreadable "para" nor keys of other types change it.
  EXPECT_EQ(lines_of(Json(3)), want);
  // Each key holds a value of the wrong type and is read as if absent: the text "yes" does not
  // tick Balance Ragged Lines, and the number 1 does not enable Restart/Continue Numbering.
  EXPECT_EQ(lines_of(Json{{"composer", 2}, {"gridAlign", true}, {"balanceRagged", "yes"}, {"listType", 1}}), want);
  const auto entries = paragraph_menu_entries(Json::object());
  EXPECT_EQ(std::ranges::count_if(entries, [](const auto& e) { return !e.separator(); }), 19);
}

// Each case sets one or two attributes and looks at one line of the menu. That line carries the
// mark, the enabled state and the change, so a single string checks all three together.
TEST(ParagraphMenu, AttributesDecideMarksEnabledStatesAndEffects) {
  // The entry number counts separators too: 3 is the grid entry because the separator at 2 comes
  // before it.
  struct Case {
    Json para;
    std::size_t entry;
    std::string want;
  };
  // Unticking the grid entry sends "allLines", not "none", so the text stays on the grid. The
  // numbering entry treats a non-negative integer startAt as set: 4 and 0 offer Continue, which
  // sends null, while -1 and 2.5 count as not set and offer Restart, which sends 1. Switching
  // direction swaps left and right, leaves center and awayFromSpine alone, and reads an unknown
  // alignment as left, so "bogus" becomes "right".
  const Case cases[] = {
      // A Japanese composer keeps its family.
      {Json{{"composer", "japanese"}}, 0, "\u2713 Paragraph Composer|on|{\"composer\":\"japanese\"}|"},
      {Json{{"composer", "japanese"}}, 1, "   Single-line Composer|on|{\"composer\":\"japaneseSingleLine\"}|"},
      {Json{{"composer", "singleLine"}}, 1, "\u2713 Single-line Composer|on|{\"composer\":\"singleLine\"}|"},
      {Json{{"composer", "singleLine"}}, 0, "   Paragraph Composer|on|{\"composer\":\"paragraph\"}|"},
      {Json{{"gridAlign", "firstLineOnly"}}, 3, "\u2713 Only Align First Line to Grid|on|{\"gridAlign\":\"allLines\"}|"},
      {Json{{"gridAlign", "allLines"}}, 3, "   Only Align First Line to Grid|on|{\"gridAlign\":\"firstLineOnly\"}|"},
      {Json{{"gridAlign", "none"}}, 3, "   Only Align First Line to Grid|off|{\"gridAlign\":\"firstLineOnly\"}|"},
      {Json{{"balanceRagged", true}}, 4, "\u2713 Balance Ragged Lines|on|{\"balanceRagged\":false}|"},
      {Json{{"ignoreOpticalMargin", true}}, 5, "\u2713 Ignore Optical Margin|on|{\"ignoreOpticalMargin\":false}|"},
      {Json{{"listType", "bullets"}}, 17, "Restart/Continue Numbering|off||"},
      {Json{{"listType", "numbers"}}, 17, "Restart Numbering|on|{\"startAt\":1}|"},
      {Json{{"listType", "numbers"}, {"startAt", 4}}, 17, "Continue Numbering|on|{\"startAt\":null}|"},
      {Json{{"listType", "numbers"}, {"startAt", 0}}, 17, "Continue Numbering|on|{\"startAt\":null}|"},
      {Json{{"listType", "numbers"}, {"startAt", -1}}, 17, "Restart Numbering|on|{\"startAt\":1}|"},
      {Json{{"listType", "numbers"}, {"startAt", 2.5}}, 17, "Restart Numbering|on|{\"startAt\":1}|"},
      {Json{{"listType", "numbers"}}, 18, "Convert Bullets and Numbering to Text|off||"},
      // Direction: the other entry flips left and right, keeps the rest.
      {Json{{"align", "left"}}, 22, "   Right to Left|on|{\"align\":\"right\",\"direction\":\"rightToLeft\"}|"},
      {Json{{"align", "center"}}, 22, "   Right to Left|on|{\"align\":\"center\",\"direction\":\"rightToLeft\"}|"},
      {Json{{"align", "bogus"}}, 22, "   Right to Left|on|{\"align\":\"right\",\"direction\":\"rightToLeft\"}|"},
      {Json{{"align", "right"}, {"direction", "rightToLeft"}}, 21,
       "   Left to Right|on|{\"align\":\"left\",\"direction\":\"leftToRight\"}|"},
      {Json{{"align", "awayFromSpine"}, {"direction", "rightToLeft"}}, 21,
       "   Left to Right|on|{\"align\":\"awayFromSpine\",\"direction\":\"leftToRight\"}|"},
      {Json{{"direction", "rightToLeft"}}, 22, "\u2713 Right to Left|on||"},
  };
  for (const Case& c : cases) {
    const auto lines = lines_of(c.para);
    // This has to be an ASSERT: with a shorter menu, the indexing on the next line would read past
    // the end.
    ASSERT_LT(c.entry, lines.size());
    EXPECT_EQ(lines[c.entry], c.want) << c.para.dump();
  }
}

// The two rows use spare width differently. The panel row widens its buttons between 16 and 24,
// while the section row caps them at 23 and spreads what is left between them.
TEST(ParagraphRows, TheAlignmentButtonsKeepTheirBoundsAndTheSpreadRowRoundsToThirtySeconds) {
  EXPECT_EQ(k_panel_align_min, 16.0f);
  EXPECT_EQ(k_panel_align_max, 24.0f);
  EXPECT_EQ(k_panel_align_group_gap, 8.0f);
  EXPECT_EQ(k_section_align_max, 23.0f);
  EXPECT_EQ(k_advance_grain, 32.0f);
  // Available 200: W 192, (192 − 40) / 9.
  EXPECT_FLOAT_EQ(panel_align_row(192).width, 152.0f / 9.0f);
  // 184 gives (184 − 40) / 9 = 16, exactly the lower bound, and 100 would give about 6.7 and is
  // raised to 16. At the other end 255 gives about 23.9 and 256 gives exactly 24, where the width
  // stops growing.
  EXPECT_EQ(panel_align_row(184).width, 16.0f);
  EXPECT_EQ(panel_align_row(100).width, 16.0f);
  EXPECT_FLOAT_EQ(panel_align_row(255).width, 215.0f / 9.0f);
  EXPECT_EQ(panel_align_row(256).width, 24.0f);
  EXPECT_EQ(panel_align_row(600).width, 24.0f);
  const PanelAlignRow r = panel_align_row(600);
  // Buttons within a group are 24 apart. The step grows to 32, the button plus the group gap of 8,
  // before the fourth and the eighth button, so the nine form groups of three, four and two.
  const std::array<float, 9> x{0, 24, 48, 80, 104, 128, 152, 184, 208};
  EXPECT_EQ(r.x, x);
  struct Case {
    float W, width, advance;
  };
  // For 300, nine buttons of 23 take 207 and leave 93. 93 / 9 is about 10.333, or 330.67
  // thirty-seconds, which rounds to 331 / 32 = 10.34375. 180 has no spare width, so the buttons
  // shrink to 20 and the advance is 0. 207 is the exact fit at the cap.
  for (const Case& c : {Case{300, 23, 10.34375f}, Case{180, 20, 0}, Case{207, 23, 0}, Case{210, 23, 0.34375f},
                        Case{400, 23, 21.4375f}}) {
    const SectionAlignRow s = section_align_row(c.W);
    EXPECT_FLOAT_EQ(s.width, c.width) << c.W;
    // Thirty-seconds are exact in a binary float, so plain equality works here, while the width
    // gets a tolerance.
    EXPECT_EQ(s.advance, c.advance) << c.W;
    EXPECT_EQ(s.advance * 32.0f, std::round(s.advance * 32.0f)) << c.W;
  }
}

TEST(ParagraphValues, CountsTruncateAndSaturateLengthsStayInTheirRange) {
  EXPECT_EQ(k_drop_cap_lines_max, 25u);
  EXPECT_EQ(k_drop_cap_chars_max, 150u);
  struct Case {
    double v;
    std::uint32_t max, want;
  };
  // 2.7 becomes 2 and 149.99 becomes 149, so fractions are cut off and not rounded. Converting
  // 1e300, an infinity or NaN straight to an unsigned integer is undefined in C++, so the limits
  // have to apply before the conversion. NaN has no nearest bound and gives 0.
  for (const Case& c : {Case{30, 25, 25}, Case{2.7, 25, 2}, Case{-3, 25, 0}, Case{25, 25, 25}, Case{200, 150, 150},
                        Case{149.99, 150, 149}, Case{1e300, 25, 25}, Case{-1e300, 25, 0},
                        Case{std::numeric_limits<double>::quiet_NaN(), 25, 0},
                        Case{std::numeric_limits<double>::infinity(), 150, 150}})
    EXPECT_EQ(drop_cap_count(c.v, c.max), c.want) << c.v;
  // The lower limit depends on the key. leftIndent stops at 0, so -5 becomes 0, while the first
  // and last line indents may be negative down to -10000. The upper limit seen here is 10000.
  EXPECT_EQ(para_length("leftIndent", -5), 0.0);
  EXPECT_EQ(para_length("spaceBefore", 12000), 10000.0);
  EXPECT_EQ(para_length("firstLineIndent", -20), -20.0);
  EXPECT_EQ(para_length("lastLineIndent", -20000), -10000.0);
  EXPECT_EQ(para_length("spaceAfter", 1.5), 1.5) << "lengths keep their fraction";
  EXPECT_EQ(para_length("spaceAfter", std::numeric_limits<double>::quiet_NaN()), 0.0);
  // Both grid modes count as on the grid. A null or a number counts as off, in line with the menu,
  // which disables its grid entry when the value is missing or has another type.
  for (const auto& [g, want] : std::initializer_list<std::pair<Json, bool>>{
           {"allLines", true}, {"firstLineOnly", true}, {"none", false}, {Json(), false}, {3, false}})
    EXPECT_EQ(on_grid(Json{{"gridAlign", g}}), want) << g.dump();
  // The index is also the number in the button ids, so "ppalign1" is center. A value that is not
  // text falls back to index 0, left.
  EXPECT_EQ(align_index(Json{{"align", "awayFromSpine"}}), 8u);
  EXPECT_EQ(align_index(Json{{"align", 2}}), 0u);
  EXPECT_EQ(align_label(6), "Justify all lines");
  EXPECT_EQ(align_label(0), "Align left");
}

// The second argument chooses the character style. The mark comes from either override count in
// the paragraph case and is never set in the character cases, even with charOverrides at 3.
TEST(TextStyle, TheLabelMarksOverridesOnlyForParagraphStyles) {
  const Json attrs{{"paragraphStyle", "[Basic Paragraph]"}, {"paraOverrides", 2}, {"charOverrides", 1}};
  EXPECT_EQ(style_shown(attrs, false), (StyleShown{"[Basic Paragraph]", true}));
  // These attributes have no characterStyle, which is shown as "[None]". A missing paragraphStyle
  // gives an empty name instead, as the last case below shows.
  EXPECT_EQ(style_shown(attrs, true), (StyleShown{"[None]", false}));
  EXPECT_EQ(style_shown(Json{{"characterStyle", "Em"}, {"charOverrides", 3}}, true), (StyleShown{"Em", false}));
  EXPECT_EQ(style_shown(Json{{"paragraphStyle", "Body"}, {"paraOverrides", 0}, {"charOverrides", 0}}, false),
            (StyleShown{"Body", false}));
  EXPECT_EQ(style_shown(Json{{"paragraphStyle", "Body"}, {"charOverrides", 1}}, false), (StyleShown{"Body", true}));
  // Counts that are not non-negative integers count as 0.
  EXPECT_EQ(style_shown(Json{{"paraOverrides", -2}, {"charOverrides", "1"}}, false), (StyleShown{"", false}));
  EXPECT_EQ(k_style_list_height, 320.0f);
}

// [SECTION] Over a real session

enum class Drawn { panel, section, bullets, style, quick };

// A running app with one text frame, plus a harness that draws a chosen section. Clicks find their
// target through the rectangles recorded while drawing, so a test has to draw a section before it
// can click in it.
struct Stage {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  // A reference into the fixture, so it must stay declared after f: members are initialized in
  // declaration order.
  VellumtroveApp& app = *f.app;
  Harness h;
  // Read on each frame, so a test that wants another width sets it before its first frame.
  float width = 300;
  /// The drawing area's available width in the last frame.
  float avail = 0;
  // Uses EXPECT throughout, because the fatal ASSERT macros cannot be used in a constructor.
  Stage() {
    app.state.language = "en";
    // The order matters: the frame needs a document, and the inserted text needs the frame that
    // was just created.
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}, {"facingPages", false}}));
    EXPECT_TRUE(app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 400, 400}}, {"content", "text"}}));
    // The "\r" separates two paragraphs. The text is 3 + 1 + 3 = 7 characters long, which is where
    // the selection end of 7 comes from.
    EXPECT_TRUE(app.run("text.insert", Json{{"text", "One\rTwo"}}));
    doc::Selection& sel = app.session.active()->selection;
    EXPECT_TRUE(sel.text);
    // Selects both paragraphs. The check is repeated because a failed EXPECT does not stop the
    // constructor and the next access would go through an empty optional.
    if (sel.text) sel.text->anchor = 0, sel.text->focus = 7;
  }
  // Runs one frame with the given input and draws a single section in a child window of fixed
  // height, so sections can be tested apart from the rest of the interface.
  void frame(Drawn what, std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      ui::Area area{h.tk, {{0, 0}, {width, 700}}};
      ImGui::BeginChild("para", {width, 700});
      // Taken before anything is drawn, because the remaining space is measured from the current
      // cursor position. The geometry tests derive their expected rows from this value.
      avail = ImGui::GetContentRegionAvail().x;
      switch (what) {
        case Drawn::panel: paragraph_panel(app, area); break;
        case Drawn::section: paragraph_section(app, h.tk); break;
        case Drawn::bullets: bullets_section(app, h.tk); break;
        case Drawn::style: text_style_section(app, h.tk); break;
        case Drawn::quick: quick_actions_text(app, h.tk); break;
      }
      ImGui::EndChild();
    });
  }
  // Looks the id up in the list of fields recorded while drawing. No list and no match both give
  // nullopt, which is how tests check that something is not drawn.
  std::optional<ui::Rect> shown(std::string_view id) {
    if (const auto* fields = h.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& s : *fields)
        if (s.id == id) return s.rect;
    return std::nullopt;
  }
  // For fields that must exist. A missing one is recorded as a failure with its id, and the test
  // runs on with a default rectangle.
  ui::Rect rect_of(std::string_view id) {
    const auto r = shown(id);
    if (!r) ADD_FAILURE() << "no field " << id;
    return r.value_or(ui::Rect{});
  }
  // Moving, pressing and releasing each get a frame of their own, so the widget sees the pointer
  // over it before the button goes down. The last frame, without input, draws the result, so
  // rectangles read afterwards match the new state.
  void click_at(Drawn what, ImVec2 p) {
    frame(what, {move_to({p.x, p.y})});
    frame(what, {press({p.x, p.y})});
    frame(what, {release({p.x, p.y})});
    frame(what);
  }
  // dx shifts the click from the middle of the field. A quarter of the row's width to the right
  // reaches the second half of a two-part control, as with the style tabs.
  void click(Drawn what, std::string_view id, float dx = 0) {
    const ui::Rect r = rect_of(id);
    click_at(what, {(r.min.x + r.max.x) / 2.0f + dx, (r.min.y + r.max.y) / 2.0f});
  }
  // Replaces the content of a field the way a user would: click into it, select all, type, press
  // Enter.
  void enter(Drawn what, std::string_view id, const char* text) {
    const ui::Rect r = rect_of(id);
    click_at(what, {r.min.x + 30.0f, (r.min.y + r.max.y) / 2.0f});
    // Without selecting everything first, the typed text would be added to the old value instead
    // of replacing it.
    frame(what, {ui::testing::key("A", {.ctrl = true})});
    frame(what, {key_up("A")});
    // An empty text clears the field.
    if (*text) frame(what, {ui::event::Text{text}});
    else frame(what, {ui::testing::key("Delete")}), frame(what, {key_up("Delete")});
    // Enter commits the edit. The key is released in a frame of its own, so that a later call
    // produces a new key press.
    frame(what, {ui::testing::key("Enter")});
    frame(what, {key_up("Enter")});
    frame(what);
  }
  /// Clicks the entry of the open menu whose text ends with `label`.
  bool choose(Drawn what, std::string_view label) {
    // Matching the end of the label skips the check mark or the padding in front of the text, so a
    // caller need not know whether the entry is ticked.
    for (const menus::bar::ShownEntry& e : menus::bar::shown_entries(h.tk))
      if (e.label.ends_with(label)) {
        click_at(what, {e.rect.min.x + 10.0f, (e.rect.min.y + e.rect.max.y) / 2.0f});
        // Returns right after the click: it has drawn four more frames, and the loop should not go
        // on with entries from before them.
        return true;
      }
    return false;
  }
  // Asks the session directly and gives null if the query fails. The query must stay out of the
  // command log: the alignment test reads para() between two clicks and still expects exactly two
  // new commands.
  Json attrs() {
    const auto r = app.session.execute("type.selectionAttrs", Json::object());
    return r ? *r : Json();
  }
  Json para() { return attrs()["para"]; }
  // Setup runs commands too, so tests compare this with a count taken just before the action and
  // not with a fixed number.
  std::size_t commands() const { return app.session.command_log.size(); }
  // Needs a log that is not empty, so tests call it after an action that sends a command.
  const engine::CommandCall& last() const { return app.session.command_log.back(); }
  std::size_t undo_steps() const { return app.session.active()->history.undo.size(); }
};

TEST(ParagraphPanel, AlignmentButtonsAreDrawnAtTheRowsWidthsAndEachClickIsOneStep) {
  // Each width gets a new Stage, so command and undo counts from the first pass cannot affect the
  // second.
  for (const float width : {200.0f, 420.0f}) {
    SCOPED_TRACE(width);
    Stage t;
    t.width = width;
    t.frame(Drawn::panel);
    t.frame(Drawn::panel);
    const ui::Rect first = t.rect_of("ppalign0");
    // Computed from the width of the last frame, so the expected row and the drawn one start from
    // the same number.
    const float W = widgets::full_width(t.avail);
    const PanelAlignRow row = panel_align_row(W);
    for (std::size_t i = 0; i < k_align_count; ++i) {
      const ui::Rect r = t.rect_of(fmt::format("ppalign{}", i));
      EXPECT_FLOAT_EQ(r.width(), row.width) << i;
      // Offsets are taken from the first button, so the panel's own margin does not matter.
      EXPECT_FLOAT_EQ(r.min.x - first.min.x, row.x[i]) << i;
    }
    const std::size_t before = t.commands(), steps = t.undo_steps();
    t.click(Drawn::panel, "ppalign1");
    ASSERT_EQ(t.commands(), before + 1);
    EXPECT_EQ(t.last().id, "type.para");
    EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"align", "center"}}}}));
    EXPECT_EQ(t.undo_steps(), steps + 1);
    EXPECT_EQ(t.para()["align"], "center");
    // The selected button sends its alignment again.
    t.click(Drawn::panel, "ppalign1");
    EXPECT_EQ(t.commands(), before + 2);
  }
}

TEST(ParagraphPanel, FieldsSendOneKeyWithinTheirRanges) {
  Stage t;
  // Gives the left indent a value other than 0. The case below types -5, which is limited to 0,
  // and a field that already showed 0 would send nothing.
  ASSERT_TRUE(t.app.run("type.para", Json{{"attrs", {{"leftIndent", 12}}}}));
  t.frame(Drawn::panel);
  t.frame(Drawn::panel);
  const std::size_t before = t.commands(), steps = t.undo_steps();
  struct Case {
    const char* id;
    const char* typed;
    Json sent;
  };
  // The cases run in order on one document. The last one clears the spacing that the case before
  // it set to 6; this field sends null when emptied. Out-of-range input is sent limited, not
  // refused: 12000 becomes 10000 and 30 lines become 25.
  const Case cases[] = {
      {"ppspaceBefore", "5", Json{{"spaceBefore", 5.0}}},
      {"ppleftIndent", "-5", Json{{"leftIndent", 0.0}}},
      {"ppfirstLineIndent", "-20", Json{{"firstLineIndent", -20.0}}},
      {"ppspaceAfter", "12000", Json{{"spaceAfter", 10000.0}}},
      {"ppdropCapLines", "30", Json{{"dropCapLines", 25}}},
      {"ppdropCapChars", "2.7", Json{{"dropCapChars", 2}}},
      {"ppsameParaStyleSpacing", "6", Json{{"sameParaStyleSpacing", 6.0}}},
      {"ppsameParaStyleSpacing", "", Json{{"sameParaStyleSpacing", nullptr}}},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    t.enter(Drawn::panel, c.id, c.typed);
    ++n;
    // Counts from one fixed start, so an extra command sent late by an earlier case would also be
    // noticed.
    ASSERT_EQ(t.commands(), before + n) << c.id << " " << c.typed << " " << t.app.state.status;
    EXPECT_EQ(t.last().id, "type.para");
    EXPECT_EQ(t.last().params.get(), (Json{{"attrs", c.sent}})) << c.id;
    EXPECT_EQ(t.undo_steps(), steps + n) << t.app.state.status;
  }
  const Json para = t.para();
  EXPECT_EQ(para["leftIndent"], 0.0);
  EXPECT_EQ(para["firstLineIndent"], -20.0);
  EXPECT_EQ(para["dropCapLines"], 25);
  // A cleared value may be stored as null or dropped altogether; the test accepts both.
  EXPECT_TRUE(!para.contains("sameParaStyleSpacing") || para["sameParaStyleSpacing"].is_null()) << para.dump();
  // The value a field shows sends nothing; clearing a plain length field sends nothing.
  t.enter(Drawn::panel, "ppfirstLineIndent", "-20");
  t.enter(Drawn::panel, "ppspaceBefore", "");
  // Neither of the two entries above may add to the count. An emptied spaceBefore is ignored,
  // unlike the emptied sameParaStyleSpacing earlier.
  EXPECT_EQ(t.commands(), before + n);
}

TEST(ParagraphPanel, GridButtonsShadingAndTheMenu) {
  Stage t;
  // "firstLineOnly" counts as being on the grid too, so the baseline button starts out selected
  // although the value is not "allLines".
  ASSERT_TRUE(t.app.run("type.para", Json{{"attrs", {{"gridAlign", "firstLineOnly"}}}}));
  t.frame(Drawn::panel);
  t.frame(Drawn::panel);
  const std::size_t before = t.commands();
  // "Align to Baseline Grid" is selected: a click on it does nothing, on the other sends "none".
  t.click(Drawn::panel, "pp_grid-baseline");
  EXPECT_EQ(t.commands(), before);
  t.click(Drawn::panel, "pp_grid-none");
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"gridAlign", "none"}}}}));
  // The shading button opens the borders and shading dialog on its tab.
  t.click(Drawn::panel, "pp_shading_dialog");
  // Must hold before the dialog is read, since the optional would otherwise be empty.
  ASSERT_TRUE(t.app.dialog.has_value());
  EXPECT_EQ(t.app.dialog->id, "paragraphLocal");
  EXPECT_EQ(t.app.dialog->fields["section"], "shading");
  // Cleared so that the check after the Hyphenation entry proves that the menu opened a dialog of
  // its own.
  t.app.dialog.reset();
  // Right to Left from the menu: direction and the flipped alignment in one command, one step.
  const std::size_t steps = t.undo_steps();
  t.click(Drawn::panel, "pp_menu");
  ASSERT_TRUE(t.choose(Drawn::panel, "Right to Left"));
  // Two commands in all: the grid change and this one. Opening the shading dialog and the menu
  // added none.
  ASSERT_EQ(t.commands(), before + 2);
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"direction", "rightToLeft"}, {"align", "right"}}}}));
  EXPECT_EQ(t.undo_steps(), steps + 1);
  EXPECT_EQ(t.para()["direction"], "rightToLeft");
  EXPECT_EQ(t.para()["align"], "right");
  t.frame(Drawn::panel);
  EXPECT_TRUE(menus::bar::shown_entries(t.h.tk).empty()) << "the menu closed";
  // A dialog entry goes through the activation path with no parameters.
  t.click(Drawn::panel, "pp_menu");
  ASSERT_TRUE(t.choose(Drawn::panel, "Hyphenation…"));
  ASSERT_TRUE(t.app.dialog.has_value());
  EXPECT_EQ(t.app.dialog->id, "hyphenation");
}

TEST(ParagraphPanel, WithoutTextOnlyTheNoticeIsDrawn) {
  Stage t;
  // The frame and its text stay in the document. Just the selection is emptied, so this is what
  // the panel depends on.
  t.app.session.active()->selection = doc::Selection{};
  t.frame(Drawn::panel);
  t.frame(Drawn::section);
  EXPECT_FALSE(t.shown("ppalign0"));
  EXPECT_FALSE(t.shown("spalign0"));
}

TEST(ParagraphSection, TheSpreadRowTheFurtherFieldsAndTheListToggles) {
  Stage t;
  t.frame(Drawn::section);
  t.frame(Drawn::section);
  const ui::Rect a0 = t.rect_of("spalign0"), a1 = t.rect_of("spalign1");
  const SectionAlignRow row = section_align_row(widgets::full_width(t.avail));
  EXPECT_FLOAT_EQ(a0.width(), row.width);
  // The distance from one button to the next is its width plus the advance; at a row width of 300
  // that would be 23 + 10.34375.
  EXPECT_FLOAT_EQ(a1.min.x - a0.min.x, row.width + row.advance);
  EXPECT_FALSE(t.shown("spleftIndent")) << "the further fields wait for More Options";
  // Sets the stored state of More Options directly. The fields appear, and get their rectangles,
  // with the frames drawn next.
  set_temp_bool(t.h.tk, "props_para_more", true);
  t.frame(Drawn::section);
  t.frame(Drawn::section);
  const std::size_t before = t.commands();
  t.enter(Drawn::section, "spdropCapChars", "200");
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"dropCapChars", 150}}}}));
  t.enter(Drawn::section, "spleftIndent", "");
  EXPECT_EQ(t.commands(), before + 1) << "clearing sends nothing";
  // A single toggle here, where the panel has two buttons: off the grid it sends "allLines", on
  // the grid it sends "none".
  t.click(Drawn::section, "sp_grid");
  ASSERT_EQ(t.commands(), before + 2);
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"gridAlign", "allLines"}}}}));
  t.click(Drawn::section, "sp_grid");
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"gridAlign", "none"}}}}));
  // Bullets on one paragraph of two: the toggle shows off and asks to turn them on for both.
  doc::Selection& sel = t.app.session.active()->selection;
  // Positions 0 to 2 lie within "One", so the first paragraph alone gets bullets. Widening the
  // selection to 7 then gives the mixed state.
  sel.text->anchor = 0, sel.text->focus = 2;
  ASSERT_TRUE(t.app.run("list.bullets", Json{{"on", true}}));
  sel.text->anchor = 0, sel.text->focus = 7;
  // One listed paragraph out of two does not count as having the list. That is why the first click
  // below sends true for both, and the second, with both listed, sends false.
  ASSERT_FALSE(t.app.session.selection_has_list(doc::ListType::bullets));
  t.frame(Drawn::bullets);
  t.frame(Drawn::bullets);
  const std::size_t listed = t.commands();
  t.click(Drawn::bullets, "sp_bullets");
  ASSERT_EQ(t.commands(), listed + 1);
  EXPECT_EQ(t.last().id, "list.bullets");
  EXPECT_EQ(t.last().params.get(), (Json{{"on", true}}));
  EXPECT_TRUE(t.app.session.selection_has_list(doc::ListType::bullets));
  t.click(Drawn::bullets, "sp_bullets");
  EXPECT_EQ(t.last().params.get(), (Json{{"on", false}}));
  EXPECT_FALSE(t.app.session.selection_has_list(doc::ListType::bullets));
  t.click(Drawn::bullets, "sp_list_options");
  ASSERT_TRUE(t.app.dialog.has_value());
  EXPECT_EQ(t.app.dialog->fields["section"], "bullets");
}

TEST(TextStyleSection, TheDropDownAppliesAStyleAndClearOverridesRestoresIt) {
  Stage t;
  // The indent of 18 makes the style's effect visible in the attributes, both after applying it
  // and after clearing overrides.
  ASSERT_TRUE(t.app.run("style.paragraph.create", Json{{"name", "Body"}, {"para", {{"leftIndent", 18}}}}));
  // Makes the list too long for its height. With Body and one style the document already has, that
  // gives the 32 names expected below, the last being row 31.
  for (int k = 0; k < 30; ++k)
    ASSERT_TRUE(t.app.run("style.paragraph.create", Json{{"name", fmt::format("Extra {}", k)}}));
  t.frame(Drawn::style);
  t.frame(Drawn::style);
  const std::size_t before = t.commands();
  t.click(Drawn::style, "tstyle");
  t.frame(Drawn::style);
  // The list scrolls within 320 points; "[No Paragraph Style]" is not offered.
  const std::vector<std::string> names = listed_styles(t.app, false);
  EXPECT_EQ(std::ranges::count(names, "[No Paragraph Style]"), 0);
  EXPECT_EQ(names.size(), 32u);
  ImGuiWindow* popup = nullptr;
  // Finds the open list through ImGui's internal window list, keeping the last active popup if
  // there are several.
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
    if (w->Active && (w->Flags & ImGuiWindowFlags_Popup)) popup = w;
  ASSERT_NE(popup, nullptr);
  // Allows for the padding above and below the list and 2 units of slack.
  EXPECT_LE(popup->Size.y, 320.0f + 2.0f * ImGui::GetStyle().WindowPadding.y + 2.0f);
  EXPECT_FALSE(t.shown("tstyle_row31")) << "scrolled out of view";
  const auto body = std::ranges::find(names, "Body");
  ASSERT_NE(body, names.end());
  // Row ids follow the order of listed_styles, so the position of the name gives the row to click.
  t.click(Drawn::style, fmt::format("tstyle_row{}", body - names.begin()));
  // One command for opening the list and choosing a row together, so opening it sends nothing.
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().id, "style.paragraph.apply");
  EXPECT_EQ(t.last().params.get(), (Json{{"name", "Body"}, {"clearOverrides", false}}));
  Json a = t.attrs();
  EXPECT_EQ(style_shown(a, false), (StyleShown{"Body", false}));
  EXPECT_EQ(a["para"]["leftIndent"], 18.0);
  // A local change marks the style with "+"; clearing overrides is one command back to the style.
  ASSERT_TRUE(t.app.run("type.para", Json{{"attrs", {{"leftIndent", 4}}}}));
  EXPECT_EQ(style_shown(t.attrs(), false), (StyleShown{"Body", true}));
  // Draws the section with the changed attributes before the button is used.
  t.frame(Drawn::style);
  const std::size_t steps = t.undo_steps(), cleared = t.commands();
  t.click(Drawn::style, "tstyle_style-clear");
  ASSERT_EQ(t.commands(), cleared + 1);
  // The same command as choosing the style, now with clearOverrides true, so the local indent of 4
  // gives way to the style's 18 in one undo step.
  EXPECT_EQ(t.last().params.get(), (Json{{"name", "Body"}, {"clearOverrides", true}}));
  EXPECT_EQ(t.undo_steps(), steps + 1);
  a = t.attrs();
  EXPECT_EQ(style_shown(a, false), (StyleShown{"Body", false}));
  EXPECT_EQ(a["para"]["leftIndent"], 18.0);
  // The character tab is kept in the interface state; there "Clear overrides" sends nothing.
  t.click(Drawn::style, "tstyle_tabs", t.avail / 4.0f);
  EXPECT_EQ(t.app.state.text_style_tab, 1);
  const std::size_t on_chars = t.commands();
  t.click(Drawn::style, "tstyle_style-clear");
  EXPECT_EQ(t.commands(), on_chars);
}

TEST(QuickActionsText, ChangeCaseStoryEditorAndPlaceholder) {
  Stage t;
  t.frame(Drawn::quick);
  t.frame(Drawn::quick);
  const std::size_t before = t.commands();
  t.click(Drawn::quick, "qa_case");
  t.frame(Drawn::quick);
  // This id exists only while the list of cases is open, which is why the button is clicked and a
  // frame drawn first.
  t.click(Drawn::quick, "qa_case_smallCaps");
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.last().id, "type.char");
  EXPECT_EQ(t.last().params.get(), (Json{{"attrs", {{"capitalization", "smallCaps"}}}}));
  EXPECT_EQ(t.attrs()["chars"]["capitalization"], "smallCaps");
  t.click(Drawn::quick, "qa_placeholder");
  EXPECT_EQ(t.last().id, "type.fillWithPlaceholder");
  // Checked before the story button is clicked, so the editor seen afterwards was opened by that
  // click.
  EXPECT_FALSE(t.app.story_editor.shown);
  t.click(Drawn::quick, "qa_story");
  EXPECT_TRUE(t.app.story_editor.shown);
  // The editor must show the story that holds the selection, the same one the attribute query
  // reports.
  EXPECT_EQ(t.app.story_editor.story, t.attrs()["story"]);
}

}  // namespace
}  // namespace vt::app_ui::panels::properties::text
