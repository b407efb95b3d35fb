// The dialog drawn by the desktop toolkit over a headless ImGui context, frame by frame, with the
// pointer and keys as the platform layer gives them. The controls are found through the tags the
// dialog reports to `Options::tag_hook`.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <string>

#include <fmt/format.h>

#include "keymap/tests/profiles_kit.h"
#include "app-ui/dialogs/shortcuts/dialog.h"
#include "app-ui/dialogs/shortcuts/tests/catalogue.h"
#include "app-ui/dialogs/shortcuts/tests/dialog_run.h"
#include "app-ui/dialogs/shortcuts/view/draw.h"
#include "ui/tests/harness.h"

namespace vt::keymap::ui {
namespace {

using vt::ui::Rect;
using vt::ui::Vec2;

/// `n` plain commands in one menu, "Command 0000" on, the first three with a default each.
Keymap long_keymap(std::size_t n) {
  std::vector<Bindable> entries;
  for (std::size_t i = 0; i < n; ++i) {
    // The lists are named so that their backing arrays live to the end of the iteration. The
    // conditional below picks among lvalues of one type, so `d` refers to one of them without a
    // copy and is still valid in the call that follows.
    std::initializer_list<std::string_view> none{}, one{"Cmd+F1"}, two{"Cmd+F2"}, three{"Cmd+F3"};
    const auto& d = i == 0 ? one : i == 1 ? two : i == 2 ? three : none;
    // Four digits keep ids and labels the same length and in numeric order: with n = 2000 they run
    // from cmd.0000 to cmd.1999, which the End test relies on.
    entries.push_back(testing::table_entry(fmt::format("cmd.{:04}", i), fmt::format("Command {:04}", i), "Application",
                                           d, {"Edit", fmt::format("Command {:04}", i)}));
  }
  return Keymap(std::move(entries), keymap::testing::fixture_scopes(), Platform::Linux);
}

// Compares the full lists, so a command whose default was only added to also counts as changed,
// and one without defaults is on them when it holds nothing.
bool on_defaults(const Keymap& km, const char* id) {
  return km.bindings(CommandRef(id)) == km.default_bindings(CommandRef(id));
}


// [SECTION] The table

TEST(ShortcutsTable, NavigationKeysMoveTheSelectionAndKeepItInViewWhileOnlyVisibleRowsAreDrawn) {
  DialogRun run(long_keymap(2000));
  run.frame();
  run.frame();
  // Virtualised: a few dozen of the 2,000 rows are drawn.
  EXPECT_GT(run.rows_drawn, 5u);
  EXPECT_LT(run.rows_drawn, 60u);
  // Up with nothing selected selects the first row; the pane takes the focus with a click.
  run.click("shortcuts.row.cmd.0003");
  EXPECT_EQ(run.selected(), "cmd.0003");
  // Only the selection is dropped. The focus that the click gave the table stays, so the next key
  // still reaches it.
  run.state.selected.reset();
  run.key("ArrowUp");
  EXPECT_EQ(run.selected(), "cmd.0000");
  run.key("ArrowUp");
  EXPECT_EQ(run.selected(), "cmd.0000") << "the first row stays";
  run.key("ArrowDown");
  run.key("ArrowDown");
  EXPECT_EQ(run.selected(), "cmd.0002");
  run.key("End");
  EXPECT_EQ(run.selected(), "cmd.1999");
  // The selection can be read straight after End, but the tags show the scrolled rows only once
  // another frame is drawn.
  run.frame();
  ASSERT_TRUE(run.tags.contains("shortcuts.row.cmd.1999")) << "End scrolls the last row into view";
  // A half-open range of table lines in which the heading counts as one. With 2,000 rows the
  // indices are 0 to 2000, so the end is 2001 when the last row is visible.
  const auto [first, last] = run.state.visible_rows;
  EXPECT_GT(first, 1900u);
  EXPECT_EQ(last, 2001u) << "the heading and 2,000 rows";
  run.key("Home");
  run.frame();
  EXPECT_EQ(run.selected(), "cmd.0000");
  EXPECT_TRUE(run.tags.contains("shortcuts.row.cmd.0000"));
  // Keys go to the table only while it has the focus.
  run.click("shortcuts.undo");
  run.key("ArrowDown");
  EXPECT_EQ(run.selected(), "cmd.0000");
}

TEST(ShortcutsTable, EnterRightAndDeleteWorkOnTheCellsOfTheSelectedRow) {
  DialogRun run(testing::table_keymap());
  run.frame();
  run.frame();
  run.click("shortcuts.row.tools.frame");
  ASSERT_EQ(run.selected(), "tools.frame");
  run.key("ArrowRight");
  run.key("ArrowRight");
  // The index counts from 0: the first Right moves from cell 0 to 1, and the second finds no
  // further cell and leaves it there.
  EXPECT_EQ(run.state.focused_chip, 1u) << "two cells: Right stops on the last";
  run.key("Enter");
  ASSERT_TRUE(run.state.recording);
  const auto& b = std::get<target::Binding>(run.state.recording->target);
  EXPECT_EQ(b.command.id(), "tools.frame");
  // `old` holds the shortcut that the recording will replace, here the one in cell 1. For a new
  // shortcut it is empty, as the Rotate row shows below.
  ASSERT_TRUE(b.old);
  EXPECT_EQ(*b.old, keymap::testing::binding("Text: Cmd+Alt+F"));
  // The recording ends without a chord, so both shortcuts are still there when Delete removes the
  // focused one. The focus then falls from 1 to 0, the only cell left.
  run.state.stop_recording();
  run.key("Delete");
  EXPECT_EQ(run.km.bindings(CommandRef("tools.frame")).size(), 1u);
  EXPECT_EQ(run.state.focused_chip, 0u);
  // A row without shortcuts records a new one on Enter.
  run.click("shortcuts.row.edit.rotate");
  run.key("Enter");
  ASSERT_TRUE(run.state.recording);
  EXPECT_FALSE(std::get<target::Binding>(run.state.recording->target).old);
}

TEST(ShortcutsTable, AddAndResetRunTheirStateMethodsAfterTheDraw) {
  DialogRun run(testing::table_keymap());
  run.frame();
  run.frame();
  // Send holds the user's Ctrl+S: changed, so Reset is enabled.
  ASSERT_TRUE(run.tags.contains("shortcuts.reset.file.send"));
  run.click("shortcuts.reset.file.send");
  // The button sits in the row, so clicking it selects that row as well as resetting it.
  EXPECT_EQ(run.selected(), "file.send");
  EXPECT_TRUE(on_defaults(run.km, "file.send"));
  run.click("shortcuts.add.edit.copy");
  ASSERT_TRUE(run.state.recording);
  const auto& b = std::get<target::Binding>(run.state.recording->target);
  EXPECT_EQ(b.command.id(), "edit.copy");
  EXPECT_FALSE(b.old);
  // Copy has one shortcut, in cell 0, so the new one will take index 1. The recording cell is
  // tagged with the same index below.
  EXPECT_EQ(run.state.focused_chip, 1u);
  // While it records a new one, the row shows the recording cell and no Add.
  run.frame();
  EXPECT_FALSE(run.tags.contains("shortcuts.add.edit.copy"));
  EXPECT_TRUE(run.tags.contains("shortcuts.cell.edit.copy.1"));
  // A read-only dialog offers no buttons.
  run.state.stop_recording();
  // Options are read when a frame is drawn, so a change shows in the tags only after the next one.
  // The footer then offers Close in place of OK.
  run.options.editable = false;
  run.frame();
  EXPECT_FALSE(run.tags.contains("shortcuts.add.edit.copy"));
  EXPECT_FALSE(run.tags.contains("shortcuts.reset.edit.copy"));
  EXPECT_TRUE(run.tags.contains("shortcuts.close"));
  EXPECT_FALSE(run.tags.contains("shortcuts.ok"));
}

TEST(ShortcutsTable, AddIsOfferedBelowSixteenShortcutsOnly) {
  // One below the limit and the limit itself: the row with one place left must offer Add, the full
  // one must not.
  for (const std::size_t n : {view::k_max_chips - 1, view::k_max_chips}) {
    SCOPED_TRACE(n);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back(fmt::format("\"Cmd+Alt+F{}\"", i + 1));
    std::string all;
    for (const std::string& k : keys) all += (all.empty() ? "" : ",") + k;
    // The doubled braces are literal ones to fmt. The text for two keys would be {"edit.rotate":
    // ["Cmd+Alt+F1","Cmd+Alt+F2"]}, which replaces the row's empty list.
    DialogRun run(testing::table_keymap().with_overrides(
        Overrides::read(*base::json::parse(fmt::format(R"({{"edit.rotate": [{}]}})", all)))));
    run.size = {1400.0f, 580.0f};
    run.frame();
    run.frame();
    EXPECT_EQ(run.tags.contains("shortcuts.add.edit.rotate"), n < view::k_max_chips);
  }
}

// [SECTION] The layout

TEST(ShortcutsLayout, TheSplitIsSideBySideFrom720PointsAndMirrorsRightToLeft) {
  for (const bool arabic : {false, true})
    for (const float width : {view::k_wide_split - 1.0f, view::k_wide_split}) {
      SCOPED_TRACE(fmt::format("{} {}", arabic ? "ar" : "en", width));
      DialogRun run(testing::table_keymap(), arabic ? testing::FakeText::arabic() : testing::FakeText());
      run.size = {width, 560.0f};
      run.frame();
      run.frame();
      const Rect row = run.tags.at("shortcuts.row.edit.copy");
      // The dialog's left edge on the screen. Its right edge is this plus the width, 728 for a
      // dialog of 720 points.
      const float left = 8.0f;
      // The rows' scroll bar takes its width from the row.
      const float bar = ImGui::GetStyle().ScrollbarSize;
      if (width < view::k_wide_split) {
        EXPECT_NEAR(row.width(), width - bar, 1.0f) << "stacked: the table takes the whole width";
      } else {
        // The table's share is 0.62 of the space beside the 8-point handle.
        EXPECT_NEAR(row.width(), 0.62f * (width - 8.0f), 1.0f) << "all rows fit: no scroll bar";
        // The table stands on the reading side, so its outer edge is the right one in Arabic and
        // the left one in English.
        if (arabic) EXPECT_NEAR(row.max.x, left + width, 1.0f) << "the detail pane is on the left";
        else EXPECT_NEAR(row.min.x, left, 1.0f);
      }
    }
}

TEST(ShortcutsLayout, TheKeyboardMapTakesItsHeightFrom120Points) {
  EXPECT_FLOAT_EQ(view::keyboard_height(400.0f), 180.0f);
  // 119 is one point short of the 120 that the map needs, so a middle area of 279 shows no map
  // even though a height can be computed for it.
  EXPECT_FLOAT_EQ(view::keyboard_height(279.0f), 119.0f);
  EXPECT_FLOAT_EQ(view::keyboard_height(1000.0f), 320.0f);
  // With a middle area of 280 points the map takes 120 and the table shows fewer lines than with
  // 279, where the map is left out and the table takes all of it.
  std::map<float, std::size_t> lines;
  // The map is read back with the same float literals that fill it, so the exact key comparison
  // holds.
  for (const float middle : {279.0f, 280.0f}) {
    DialogRun run(testing::table_keymap());
    run.options.keyboard_map = true;
    run.size = {600.0f, 560.0f};
    // This frame gives the two heights that the middle area does not include: the header, down to
    // the gap below the search field, and the bars.
    run.frame();
    const float gap = ImGui::GetStyle().ItemSpacing.y;
    const float header = run.tags.at("shortcuts.search").max.y + gap - run.origin.y;
    // Built from the measured parts so that exactly `middle` points remain between header and
    // bars. A fixed dialog height would move the limit with each change of font or style.
    run.size.y = header + middle + run.state.bars_height + gap;
    run.frame();
    run.frame();
    lines[middle] = run.state.visible_rows.second - run.state.visible_rows.first;
  }
  EXPECT_GE(lines[279.0f], 2 * lines[280.0f]);
  // Without this the comparison above would also pass if the table had vanished at 280 points,
  // since twice zero is zero.
  EXPECT_GT(lines[280.0f], 0u);
}

TEST(ShortcutsLayout, TheBarsHeightIsMeasuredAndAChangeRunsTheFrameOnceMore) {
  DialogRun run(testing::table_keymap());
  run.frame();
  // `passes` counts how often the dialog ran within one frame. A bars height that differs from the
  // one assumed makes it run again with the new one, so the layout is right in the frame that is
  // shown.
  EXPECT_EQ(run.passes, 2) << "the first frame measures the bars";
  EXPECT_GT(run.state.bars_height, 10.0f);
  run.frame();
  EXPECT_EQ(run.passes, 1);
  const float footer = run.state.bars_height;
  run.state.show_error("The set was not found");
  run.frame();
  EXPECT_EQ(run.passes, 2) << "a new bar";
  EXPECT_GT(run.state.bars_height, footer);
  ASSERT_TRUE(run.tags.contains("shortcuts.message.dismiss"));
  run.frame();
  EXPECT_EQ(run.passes, 1);
  run.click("shortcuts.message.dismiss");
  EXPECT_FALSE(run.state.message);
  // The bar is gone and the height is already back to the footer's alone after the click, without
  // a separate frame being asked for here.
  EXPECT_FLOAT_EQ(run.state.bars_height, footer);
  // More than half a point apart, either way.
  EXPECT_FALSE(view::bars_changed(19.0f, 19.5f));
  EXPECT_FALSE(view::bars_changed(19.0f, 18.5f));
  EXPECT_TRUE(view::bars_changed(19.0f, 19.51f));
  EXPECT_TRUE(view::bars_changed(19.0f, 18.49f));
}

// [SECTION] The header

std::vector<std::string> rows_shown(const DialogRun& run) {
  // Gives the rows that were drawn in the last frame, not all that match, so it suits only tables
  // short enough to fit. The order is that of `run.tags`, and callers that expect several ids sort
  // them first.
  std::vector<std::string> ids;
  for (const auto& [tag, r] : run.tags)
    if (tag.starts_with("shortcuts.row.")) ids.push_back(tag.substr(14));
  return ids;
}

TEST(ShortcutsHeader, AreaTabsSqueezeUntilTheirMinimumWidthsNoLongerFitThenOverflowIntoMore) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    DialogRun run(testing::table_keymap(), rtl ? testing::FakeText::arabic() : testing::FakeText{});
    run.options.area_tabs = true;
    float min_total = 0.0f;
    // The widths are measured in this hook because CalcTextSize needs the font that is current
    // inside a frame. The sum starts from zero at each run, or it would grow from frame to frame.
    run.before = [&] {
      min_total = 0.0f;
      for (const AreaEntry& a : run.state.areas)
        min_total += std::fmin(ImGui::CalcTextSize(run.text.visual(a.label).c_str()).x +
                                   2.0f * ImGui::GetStyle().FramePadding.x,
                               48.0f);
    };
    run.frame();
    run.frame();
    ASSERT_GT(run.state.areas.size(), 4u);
    const std::string first = "shortcuts.area.all";
    // The strip spans the dialog less its padding on both sides.
    const float pad = rtl ? run.origin.x + run.size.x - run.tags.at(first).max.x : run.tags.at(first).min.x - run.origin.x;
    // Counts only the tabs drawn in the strip as long as the More menu is closed, because entries
    // of the open menu report the same tags.
    const auto tabs_shown = [&] {
      std::size_t n = 0;
      for (const AreaEntry& a : run.state.areas) n += run.tags.contains("shortcuts.area." + view::Draw::area_key(a.id));
      return n;
    };
    // Half a point more than the smallest total, then half a point less: all tabs must fit at the
    // first width, and at least one must go under More at the second.
    run.size.x = min_total + 2.0f * pad + 0.5f;
    run.frame();
    run.frame();
    EXPECT_FALSE(run.tags.contains("shortcuts.areas.more"));
    EXPECT_EQ(tabs_shown(), run.state.areas.size());
    run.size.x = min_total + 2.0f * pad - 0.5f;
    run.frame();
    run.frame();
    ASSERT_TRUE(run.tags.contains("shortcuts.areas.more"));
    EXPECT_LT(tabs_shown(), run.state.areas.size());
    const Rect more = run.tags.at("shortcuts.areas.more");
    const Rect all = run.tags.at(first);
    EXPECT_FLOAT_EQ(more.width(), 28.0f);
    if (rtl) EXPECT_LT(more.max.x, all.min.x) << "More at the left end, the first tab at the right";
    else EXPECT_GT(more.min.x, all.max.x);
    // The last area overflowed; choosing it under More switches the area.
    const AreaEntry last = run.state.areas.back();
    const std::string last_tag = "shortcuts.area." + view::Draw::area_key(last.id);
    // With the menu still closed the tag must be missing. Otherwise finding it after the click on
    // More would not prove that the menu lists the area.
    ASSERT_FALSE(run.tags.contains(last_tag));
    run.click("shortcuts.areas.more");
    ASSERT_TRUE(run.tags.contains(last_tag)) << "listed in the open menu";
    run.click(last_tag);
    EXPECT_EQ(run.state.area, last.id);
    // A tab click switches back, and the table shows that area in the same frame.
    run.click(first);
    EXPECT_EQ(run.state.area, AreaId::all());
  }
}

TEST(ShortcutsHeader, SearchTextAndTheFilterMenuNarrowTheTableAndTypingKeepsTheDialogKeys) {
  DialogRun run(testing::table_keymap());
  run.frame();
  run.frame();
  EXPECT_GT(rows_shown(run).size(), 10u);
  run.click("shortcuts.search");
  run.frame({vt::ui::event::Text{"rotate"}});
  run.frame();
  EXPECT_EQ(run.state.query, "rotate");
  EXPECT_EQ(rows_shown(run), std::vector<std::string>{"edit.rotate"});
  // Enter and Escape belong to the field while it is edited: each ends the edit, and the dialog
  // stays open.
  run.key("Enter");
  // Phase 1 is the open dialog. It turns to 2 when the dialog closes, as the Escape and Cancel
  // tests further down check.
  EXPECT_EQ(run.state.phase, 1);
  run.click("shortcuts.search");
  run.key("Escape");
  EXPECT_EQ(run.state.phase, 1);
  // Cleared, then Conflicts from the filter menu: the next table already shows only the clash.
  run.click("shortcuts.search");
  // Select all and delete, which also leaves the query empty, so the area and filter checks that
  // follow are not narrowed by "rotate".
  run.key("A", {.ctrl = true});
  run.key("Backspace");
  EXPECT_EQ(run.state.query, "");
  // The Show menu, without area tabs: an area chosen there narrows the table.
  run.click("shortcuts.area");
  run.click("shortcuts.area.menu.File");
  EXPECT_EQ(run.state.area, AreaId::menu("File"));
  std::vector<std::string> files = rows_shown(run);
  // Sorted because the order of the tags is not what is tested, only which rows are there.
  std::ranges::sort(files);
  EXPECT_EQ(files, (std::vector<std::string>{"app.new", "file.save", "file.send"}));
  run.click("shortcuts.area");
  run.click("shortcuts.area.all");
  run.click("shortcuts.filter");
  const Vec2 conflicts = run.centre("shortcuts.filter.3");
  // Pointer move, press and release go in one frame each, so the rows read below come from the
  // very frame of the release and a filter that took effect one frame late would fail.
  run.frame({t::move_to(conflicts)});
  run.frame({t::press(conflicts)});
  run.frame({t::release(conflicts)});
  EXPECT_EQ(run.state.filter, Filter::Conflicts);
  std::vector<std::string> rows = rows_shown(run);
  std::ranges::sort(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"file.save", "file.send"})) << "in the frame of the click";
}

TEST(ShortcutsHeader, TheSearchMovesToASecondRowWhenTheMeasuredGroupsDoNotFit) {
  DialogRun run(testing::table_keymap());
  float groups = 0.0f, show_label = 0.0f;
  // Measured inside a frame for the font. The same labels and spacings that the header lays out
  // are added up here, so the test finds the turning point whatever the font is.
  run.before = [&] {
    const ImGuiStyle& s = ImGui::GetStyle();
    const float sx = s.ItemSpacing.x, px = s.FramePadding.x, ix = ImGui::GetFrameHeight();
    // The width of a framed label: its text plus the padding on both sides, but at least a frame's
    // height. The sums below take the padding off again, which leaves the bare text unless that
    // minimum applied.
    const auto w = [&](const char* t) { return std::fmax(ImGui::CalcTextSize(t).x + 2.0f * px, ix); };
    show_label = ImGui::CalcTextSize("Show:").x;
    // Besides the three labels this is seven item spacings and 540 points of fixed widths: 200 for
    // each of the first two groups and 140 for the search.
    groups = (2.0f * sx + w("Filter:") - 2.0f * px + 200.0f) + (2.0f * sx + w("Show:") - 2.0f * px + 200.0f) +
             (w("Search:") - 2.0f * px + 120.0f + 20.0f + 3.0f * sx);
  };
  run.frame();
  // The Show control stands after its label and one spacing, so both are taken off its distance
  // from the dialog's edge to get the padding alone.
  const float pad = run.tags.at("shortcuts.area").min.x - run.origin.x - show_label - ImGui::GetStyle().ItemSpacing.x;
  for (const float slack : {0.5f, -0.5f}) {
    SCOPED_TRACE(slack);
    run.size.x = groups + 2.0f * pad + slack;
    run.frame();
    run.frame();
    // Controls on one row share their top exactly, so a plain comparison is enough to tell one row
    // from two.
    const bool same_row = run.tags.at("shortcuts.search").min.y == run.tags.at("shortcuts.filter").min.y;
    EXPECT_EQ(same_row, slack > 0.0f);
  }
}

// Drops every request for a later repaint. The tests pass the clock to the recording step
// themselves, so nothing has to wake the dialog to end the double-press wait.
struct Repaints : vt::ui::RepaintTarget {
  void repaint_after(std::chrono::milliseconds) override {}
};

TEST(ShortcutsHeader, TheKeySearchButtonRecordsAChordIntoTheSearchAndAClickAgainStops) {
  DialogRun run(testing::table_keymap());
  run.frame();
  run.frame();
  run.click("shortcuts.searchKey");
  ASSERT_TRUE(run.state.recording);
  EXPECT_TRUE(std::holds_alternative<target::Search>(run.state.recording->target));
  run.click("shortcuts.searchKey");
  EXPECT_FALSE(run.state.recording) << "a second click stops";
  run.click("shortcuts.searchKey");
  // The recording step runs on the raw input before the frame; a single press commits once the
  // double-press window has passed.
  const vt::ui::Repainter repainter{std::make_shared<Repaints>()};
  Env env{run.km, run.options, run.text};
  vt::ui::RawInput press = vt::ui::RawInput::of({t::key("S", {.ctrl = true})});
  run.state.input(env, press, {}, 10.0, repainter);
  vt::ui::RawInput later;
  // The input is empty and only the time has moved, by one second. That alone has to end the
  // recording and put the chord into the search.
  run.state.input(env, later, {}, 11.0, repainter);
  EXPECT_FALSE(run.state.recording);
  run.frame();
  run.frame();
  std::vector<std::string> rows = rows_shown(run);
  std::ranges::sort(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"file.save", "file.send"})) << run.state.query;
}

TEST(ShortcutsHeader, TheKeyboardButtonTogglesTheMapAndIsMissingWithoutIt) {
  DialogRun run(testing::table_keymap());
  run.frame();
  EXPECT_FALSE(run.tags.contains("shortcuts.keyboard"));
  run.options.keyboard_map = true;
  // The option is seen by the next frame only, and the button must have been drawn and tagged
  // before it can be clicked.
  run.frame();
  run.click("shortcuts.keyboard");
  EXPECT_TRUE(run.state.keyboard_hidden);
  run.click("shortcuts.keyboard");
  EXPECT_FALSE(run.state.keyboard_hidden);
}

// [SECTION] The detail pane

/// A press given to the recording step, then a later empty step that ends the double-press wait.
void record_press(DialogRun& run, const char* key, vt::ui::Modifiers m) {
  // Works on the state directly, without drawing. The caller must have started a recording first,
  // and must run a frame before it looks at tags or labels that depend on the chord.
  const vt::ui::Repainter repainter{std::make_shared<Repaints>()};
  Env env{run.km, run.options, run.text};
  vt::ui::RawInput press = vt::ui::RawInput::of({t::key(key, m)});
  run.state.input(env, press, {}, 100.0, repainter);
  vt::ui::RawInput later;
  run.state.input(env, later, {}, 101.0, repainter);
}

// Types into whatever has the focus: the tag is only checked, not clicked, so the caller must have
// left the focus in that field. A failed ASSERT leaves this helper, not the test that called it.
void type_into(DialogRun& run, const std::string& tag, const char* text) {
  run.frame();
  ASSERT_TRUE(run.tags.contains(tag)) << tag;
  run.frame({vt::ui::event::Text{text}});
  run.key("Enter");
}

TEST(ShortcutsDetail, TheNewShortcutFieldRecordsOrTakesATypedShortcutAndWordsAnUnreadableOne) {
  DialogRun run(testing::table_keymap());
  run.frame();
  run.frame();
  EXPECT_FALSE(run.tags.contains("shortcuts.new")) << "nothing selected";
  run.click("shortcuts.row.edit.rotate");
  ASSERT_TRUE(run.tags.contains("shortcuts.new"));
  EXPECT_FALSE(run.tags.contains("shortcuts.remove.0")) << "Rotate has no shortcut";
  // Idle to recording, and a chord pressed fills the field with who holds it.
  run.click("shortcuts.new");
  ASSERT_TRUE(run.state.recording);
  EXPECT_TRUE(std::holds_alternative<target::Field>(run.state.recording->target));
  record_press(run, "C", {.ctrl = true});
  run.frame();
  ASSERT_TRUE(run.state.field);
  EXPECT_EQ(run.state.field->command.id(), "edit.rotate");
  ASSERT_TRUE(run.labels.contains("shortcuts.holder.0"));
  EXPECT_NE(run.labels["shortcuts.holder.0"].find("\u26A0"), std::string::npos) << "a clash carries the mark";
  EXPECT_NE(run.labels["shortcuts.holder.0"].find("Copy"), std::string::npos);
  // Recording to typing: Type… stops the recording and opens an empty field with the focus.
  run.click("shortcuts.new");
  ASSERT_TRUE(run.state.recording);
  run.click("shortcuts.typeLink");
  EXPECT_FALSE(run.state.recording);
  // `typed` is optional: an empty string means an open field with nothing in it, and no value
  // means that the field is closed, as after the readable shortcut below.
  ASSERT_EQ(run.state.typed, std::string());
  // An unreadable text keeps the field with the parse error's words; the dialog's Enter does not act.
  type_into(run, "shortcuts.type", "Cmd+Nope");
  EXPECT_EQ(run.state.typed, "Cmd+Nope");
  EXPECT_EQ(run.state.typed_error, "unknown key Nope");
  EXPECT_EQ(run.state.phase, 1);
  // The rejected text is still in the field and has to be deleted first. Typed straight on, the
  // new text would join it as "Cmd+NopeCtrl+Shift+Q".
  run.frame();
  run.key("A", {.ctrl = true});
  run.key("Backspace");
  type_into(run, "shortcuts.type", "Ctrl+Shift+Q");
  EXPECT_FALSE(run.state.typed);
  EXPECT_FALSE(run.state.typed_error);
  ASSERT_TRUE(run.state.field);
  EXPECT_EQ(run.state.field->binding.trigger, *Trigger::parse("Ctrl+Shift+Q"));
  run.frame();
  EXPECT_FALSE(run.tags.contains("shortcuts.holder.0")) << "held by nobody: no holder links";
  run.click("shortcuts.assign");
  // Rotate began with none, so one shortcut shows that the typed chord was assigned once. The
  // field is emptied with it.
  EXPECT_EQ(run.km.bindings(CommandRef("edit.rotate")).size(), 1u);
  EXPECT_FALSE(run.state.field);
}

TEST(ShortcutsDetail, AssignTakesAClashedChordAndTheConflictBarAnswersEachWay) {
  {
    DialogRun run(testing::table_keymap());
    run.frame();
    run.click("shortcuts.row.edit.rotate");
    run.click("shortcuts.new");
    record_press(run, "C", {.ctrl = true});
    run.frame();
    ASSERT_TRUE(run.state.field);
    run.click("shortcuts.assign");
    // The chord is compared with Copy's default rather than spelled out: it has moved from Copy to
    // Rotate as it was.
    EXPECT_EQ(run.km.bindings(CommandRef("edit.rotate")), run.km.default_bindings(CommandRef("edit.copy")));
    EXPECT_TRUE(run.km.bindings(CommandRef("edit.copy")).empty()) << "Assign takes the chord";
  }
  struct Case {
    const char* button;
    bool keep_both_offered;
    std::size_t paste, copy;  // shortcuts after the answer
  };
  // Paste and Copy start with one shortcut each. Taking Ctrl+C gives Paste two and leaves Copy
  // none, keeping both gives 2 and 1, and cancelling leaves 1 and 1.
  const Case cases[] = {{"shortcuts.conflict.take", true, 2, 0},
                        {"shortcuts.conflict.keep", true, 2, 1},
                        {"shortcuts.conflict.cancel", false, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    DialogRun run(testing::table_keymap());
    run.options.keep_both = c.keep_both_offered;
    run.frame();
    // Add in the table records straight into the command, so a clash has to be asked about in the
    // bar. The detail pane's field above shows the holder first, and its Assign button takes the
    // chord without asking.
    run.click("shortcuts.add.edit.paste");
    record_press(run, "C", {.ctrl = true});
    run.frame();
    ASSERT_TRUE(run.state.conflict);
    // The frame before stored the conflict in the state; this one draws the bar with its buttons.
    run.frame();
    EXPECT_EQ(run.tags.contains("shortcuts.conflict.keep"), c.keep_both_offered);
    EXPECT_TRUE(run.tags.contains("shortcuts.conflict.goto"));
    run.click(c.button);
    EXPECT_FALSE(run.state.conflict);
    EXPECT_EQ(run.km.bindings(CommandRef("edit.paste")).size(), c.paste);
    EXPECT_EQ(run.km.bindings(CommandRef("edit.copy")).size(), c.copy);
  }
}

TEST(ShortcutsDetail, RemoveUseDefaultAndClearAreUndoneOneStepEach) {
  DialogRun run(testing::table_keymap());
  run.frame();
  const vt::ui::Modifiers ctrl{.ctrl = true};
  run.click("shortcuts.row.tools.frame");
  // A copy of the list as it was, to compare with after the removal and after the undo.
  const std::vector<Binding> two = run.km.bindings(CommandRef("tools.frame"));
  ASSERT_EQ(two.size(), 2u);
  run.click("shortcuts.remove.0");
  EXPECT_EQ(run.km.bindings(CommandRef("tools.frame")), std::vector<Binding>{two[1]});
  run.key("Z", ctrl);
  EXPECT_EQ(run.km.bindings(CommandRef("tools.frame")), two);
  run.click("shortcuts.row.file.send");
  run.click("shortcuts.useDefault");
  EXPECT_TRUE(on_defaults(run.km, "file.send"));
  run.key("Z", ctrl);
  EXPECT_FALSE(on_defaults(run.km, "file.send"));
  run.click("shortcuts.clear");
  EXPECT_TRUE(run.km.bindings(CommandRef("file.send")).empty());
  // With nothing left Clear is disabled: a click changes nothing, and the undo brings Ctrl+S back.
  run.click("shortcuts.clear");
  // One undo must pass over the second click. Had that click stored a step of its own, the undo
  // would lead back to the empty list and not to Ctrl+S.
  run.key("Z", ctrl);
  EXPECT_EQ(run.km.bindings(CommandRef("file.send")), std::vector<Binding>{Binding(*Trigger::parse("Ctrl+S"))});
  // Read-only: no remove buttons, no field, no buttons.
  run.options.editable = false;
  run.frame();
  EXPECT_FALSE(run.tags.contains("shortcuts.remove.0"));
  EXPECT_FALSE(run.tags.contains("shortcuts.new"));
  EXPECT_FALSE(run.tags.contains("shortcuts.clear"));
}

TEST(ShortcutsDetail, TheInformationLineCountsClashesAndListsUnusableSavedShortcuts) {
  {
    DialogRun run(testing::table_keymap());
    run.frame();
    ASSERT_TRUE(run.tags.contains("shortcuts.info.duplicates"));
    // The count is of shortcuts, not of commands: Save and Send share Ctrl+S, and that is one.
    EXPECT_EQ(run.labels["shortcuts.info.duplicates"], "1 shortcut is assigned more than once");
    EXPECT_FALSE(run.tags.contains("shortcuts.info.problems"));
    run.click("shortcuts.info.duplicates");
    EXPECT_EQ(run.state.filter, Filter::Conflicts);
  }
  // No clash, one stored entry for a command that does not exist: the singular title.
  Keymap km = Keymap(testing::table_catalogue(), keymap::testing::fixture_scopes(), Platform::Linux)
                  .with_overrides(Overrides::read(*base::json::parse(R"({"gone.away": ["Cmd+J"]})")));
  DialogRun run(std::move(km));
  run.frame();
  EXPECT_FALSE(run.tags.contains("shortcuts.info.duplicates"));
  ASSERT_TRUE(run.tags.contains("shortcuts.info.problems"));
  EXPECT_EQ(run.labels["shortcuts.info.problems"], "1 saved shortcut could not be used");
}

// [SECTION] The sets bar

struct SetsRun : DialogRun {
  // The base's `profiles` points at this member, so a SetsRun has to stay where it was built. A
  // memberwise copy would go on using the sets of the first one.
  Profiles sets;
  explicit SetsRun(std::string_view stored)
      : DialogRun(Keymap(testing::table_catalogue(), keymap::testing::fixture_scopes(), Platform::Linux)),
        sets(keymap::testing::profiles_from(stored)) {
    // Both steps come before the first frame: the bar is drawn from `profiles`, and the base was
    // built from the plain catalogue, so the active set's shortcuts must still be laid over it.
    profiles = &sets;
    km.set_overrides(sets.active_overrides(keymap::testing::default_only()));
    // Inside the harness's 800 × 600 window.
    size = {790.0f, 590.0f};
    frame();
  }
  [[nodiscard]] std::string active() const { return sets.active_name(keymap::testing::default_only()); }
  // Replaces the name in the form, which must be open and have the focus.
  void name(const char* text) {
    frame();
    ASSERT_TRUE(tags.contains("shortcuts.setForm.name"));
    // Enough for a prefilled name of up to 12 characters; of a longer one the beginning would
    // stay. Each press is followed by a release in its own frame so that the next counts as a new
    // press.
    for (int i = 0; i < 12; ++i) {
      frame({t::key("Backspace")});
      frame({t::key_up("Backspace")});
    }
    frame({vt::ui::event::Text{text}});
    frame();
  }
};

// Mine is active, so a run starts with Paste on Cmd+P. Other takes all shortcuts from Copy and
// also serves as the name already in use.
const char* k_sets = R"({"version": 1, "active": "Mine", "sets": [
  {"name": "Mine", "overrides": [{"command": "edit.paste", "keys": ["Cmd+P"]}]},
  {"name": "Other", "overrides": [{"command": "edit.copy", "keys": []}]}]})";

TEST(ShortcutsSetsBar, NewRenameRevertAndDeleteGoThroughTheBar) {
  SetsRun run(k_sets);
  ASSERT_TRUE(run.tags.contains("shortcuts.set"));
  run.click("shortcuts.set.new");
  ASSERT_TRUE(run.state.set_form);
  run.name("Fresh");
  run.click("shortcuts.setForm.ok");
  EXPECT_EQ(run.active(), "Fresh");
  EXPECT_FALSE(run.state.set_form);
  // Renamed onto a name in use: the error, and the form keeps what was typed.
  run.click("shortcuts.set.rename");
  ASSERT_TRUE(run.state.set_form);
  EXPECT_TRUE(run.state.set_form->rename);
  run.name("Other");
  run.click("shortcuts.setForm.ok");
  ASSERT_TRUE(run.state.message);
  EXPECT_TRUE(run.state.message->is_error);
  ASSERT_TRUE(run.state.set_form);
  // The failed rename leaves both sides alone: the form still holds "Other", while the set is
  // still called Fresh.
  EXPECT_EQ(run.state.set_form->name, "Other");
  EXPECT_EQ(run.active(), "Fresh");
  run.click("shortcuts.setForm.cancel");
  EXPECT_FALSE(run.state.set_form);
  // An edit marks the set modified; Revert Set takes it back.
  run.click("shortcuts.row.edit.copy");
  run.click("shortcuts.clear");
  ASSERT_TRUE(run.km.bindings(CommandRef("edit.copy")).empty());
  ASSERT_TRUE(DialogState::is_modified(Env{run.km, run.options, run.text, run.profiles, keymap::testing::default_only()}));
  run.click("shortcuts.set.revert");
  EXPECT_FALSE(DialogState::is_modified(Env{run.km, run.options, run.text, run.profiles, keymap::testing::default_only()}));
  // Delete asks first; yes removes the current set.
  run.click("shortcuts.set.delete");
  ASSERT_TRUE(run.state.prompt);
  run.click("shortcuts.prompt.yes");
  const std::vector<std::string> names = run.sets.names(keymap::testing::default_only());
  EXPECT_EQ(std::ranges::find(names, "Fresh"), names.end());
}

TEST(ShortcutsSetsBar, TheExportMenuHandsEachFormatToTheHost) {
  struct Case {
    const char* entry;
    std::optional<std::string> format;  // none: the set's own JSON
  };
  const Case cases[] = {{"shortcuts.set.export.json", std::nullopt},
                        {"shortcuts.set.export.text", "text"},
                        {"shortcuts.set.export.html", "html"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // A new run for each case, so `outcomes` cannot hold an export from the case before.
    SetsRun run(k_sets);
    // Adds two entries to the menu. The JSON entry is not in this list and is offered all the
    // same.
    run.options.export_formats = {{"text", "Text list", {"txt"}}, {"html", "Web page", {"html"}}};
    run.frame();
    run.click("shortcuts.set.export");
    run.click(c.entry);
    run.frame();
    const auto exported = std::ranges::find_if(run.outcomes, [](const Outcome& o) {
      return std::holds_alternative<outcome::Export>(o) || std::holds_alternative<outcome::ExportAs>(o);
    });
    // Must stop the test here, since the checks below dereference the iterator.
    ASSERT_NE(exported, run.outcomes.end());
    if (c.format) {
      ASSERT_TRUE(std::holds_alternative<outcome::ExportAs>(*exported));
      EXPECT_EQ(std::get<outcome::ExportAs>(*exported).format, *c.format);
    } else {
      EXPECT_TRUE(std::holds_alternative<outcome::Export>(*exported));
    }
  }
}

TEST(ShortcutsSetsBar, ItemsThatDoNotFitGoUnderMore) {
  SetsRun run(k_sets);
  EXPECT_FALSE(run.tags.contains("shortcuts.set.more"));
  EXPECT_TRUE(run.tags.contains("shortcuts.summarize"));
  run.size.x = 420.0f;
  run.frame();
  run.frame();
  ASSERT_TRUE(run.tags.contains("shortcuts.set.more"));
  // Summarize has left the bar and the menu is closed, so its tag is missing until the click on
  // More draws it there.
  EXPECT_FALSE(run.tags.contains("shortcuts.summarize"));
  run.click("shortcuts.set.more");
  EXPECT_TRUE(run.tags.contains("shortcuts.summarize")) << "listed in the menu";
}

TEST(ShortcutsSetsBar, TheSetsBarAndTheHeaderReadFromTheRightInARightToLeftDialog) {
  for (const bool rtl : {false, true}) {
    SCOPED_TRACE(rtl ? "right to left" : "left to right");
    SetsRun run(k_sets);
    if (rtl) run.text = testing::FakeText::arabic();
    // Without a keyboard map its button is not drawn, and the third row below would lack its last
    // control.
    run.options.keyboard_map = true;
    run.frame();
    run.frame();
    // Each row in reading order: every control starts after the one before it on the reading side.
    ASSERT_GT(run.tags.at("shortcuts.search").min.y, run.tags.at("shortcuts.filter").max.y);
    const std::vector<std::vector<std::string>> rows{
        {"shortcuts.set", "shortcuts.set.new", "shortcuts.set.rename", "shortcuts.set.delete", "shortcuts.summarize"},
        {"shortcuts.area", "shortcuts.filter"},
        // The search row: on a second row at this width.
        {"shortcuts.search", "shortcuts.searchKey", "shortcuts.keyboard"}};
    for (const auto& order : rows) {
      for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        SCOPED_TRACE(order[i]);
        // Stops with the name of the control in the trace; `at` would throw on a missing tag.
        ASSERT_TRUE(run.tags.contains(order[i]) && run.tags.contains(order[i + 1]));
        const Rect a = run.tags.at(order[i]), b = run.tags.at(order[i + 1]);
        if (rtl) EXPECT_LE(b.max.x, a.min.x);
        else EXPECT_GE(b.min.x, a.max.x);
      }
      // The first control (after its label) stands near the reading side's edge.
      const Rect first = run.tags.at(order.front());
      // The distance from the edge where reading starts. In a dialog 790 points wide, a control
      // that ends 750 points from the left edge is 40 from the start when read from the right.
      const float from_start = rtl ? run.origin.x + run.size.x - first.max.x : first.min.x - run.origin.x;
      EXPECT_LT(from_start, 100.0f);
    }
    // The new-set form's row too.
    run.click("shortcuts.set.new");
    ASSERT_TRUE(run.tags.contains("shortcuts.setForm.name") && run.tags.contains("shortcuts.setForm.ok"));
    const Rect name = run.tags.at("shortcuts.setForm.name"), ok = run.tags.at("shortcuts.setForm.ok");
    if (rtl) EXPECT_LE(ok.max.x, name.min.x);
    else EXPECT_GE(ok.min.x, name.max.x);
  }
}

// [SECTION] The dialog's keys and closing

TEST(ShortcutsKeys, EscapeIsLeftToAPopupOfTheDialogButNotToItsOwnModal) {
  for (const bool popup : {false, true}) {
    SCOPED_TRACE(popup ? "a popup open" : "no popup");
    DialogRun run(testing::table_keymap());
    run.modal = true;
    bool open = false;
    // The popup is opened once but submitted in each frame, as ImGui needs for it to stay up.
    // Opening it again each time would bring it back after Escape had closed it.
    run.before = [&] {
      if (popup && !open) ImGui::OpenPopup("combo");
      open = true;
      if (ImGui::BeginPopup("combo")) {
        ImGui::TextUnformatted("entry");
        ImGui::EndPopup();
      }
    };
    run.frame();
    run.frame();
    run.key("Escape");
    // With the popup open, Escape is used up by the popup and the dialog stays in phase 1. Without
    // one, the dialog's own modal window must not hold the key back, and the dialog closes.
    EXPECT_EQ(run.state.phase, popup ? 1 : 2);
  }
}

TEST(ShortcutsKeys, UndoRedoAndTheFooterGoThroughTheState) {
  DialogRun run(testing::table_keymap());
  run.frame();
  run.frame();
  run.click("shortcuts.reset.file.send");
  ASSERT_TRUE(on_defaults(run.km, "file.send"));
  const vt::ui::Modifiers ctrl{.ctrl = true};
  run.key("Z", ctrl);
  EXPECT_FALSE(on_defaults(run.km, "file.send"));
  run.key("Y", ctrl);
  EXPECT_TRUE(on_defaults(run.km, "file.send"));
  // Undone once more so that Ctrl+Shift+Z has something to redo; both redo keys must lead to the
  // same state.
  run.key("Z", ctrl);
  run.key("Z", {.shift = true, .ctrl = true});
  EXPECT_TRUE(on_defaults(run.km, "file.send"));
  // Reset All… asks first; while it asks OK is disabled and Cancel closes.
  run.click("shortcuts.resetAll");
  ASSERT_TRUE(run.state.prompt);
  run.frame();
  EXPECT_TRUE(run.tags.contains("shortcuts.prompt.yes"));
  run.click("shortcuts.ok");
  // The click on OK had no effect while the question was open, so the dialog is still there for
  // Cancel.
  EXPECT_EQ(run.state.phase, 1);
  run.click("shortcuts.cancel");
  EXPECT_EQ(run.state.phase, 2);
  EXPECT_FALSE(on_defaults(run.km, "file.send")) << "Cancel restores the keymap as it was";
  EXPECT_TRUE(std::ranges::any_of(run.outcomes, [](const Outcome& o) { return std::holds_alternative<outcome::Cancel>(o); }));
  // Closed: nothing is drawn.
  run.frame();
  EXPECT_TRUE(run.tags.empty());
}

// [SECTION] Texts

TEST(ShortcutsTexts, OneLineCutsTheLogicalEndOfARightToLeftText) {
  t::Harness h;
  Keymap km = testing::table_keymap();
  const Options options;
  for (const bool arabic : {false, true}) {
    SCOPED_TRACE(arabic ? "ar" : "en");
    const testing::FakeText text = arabic ? testing::FakeText::arabic() : testing::FakeText();
    Env env{km, options, text};
    DialogState state;
    const std::string logical = arabic ? text.ui("Keyboard Shortcuts") : "Keyboard Shortcuts";
    // In the Arabic case this is the text in screen order, where the logical end stands at the
    // start of the string. That is why the cut is looked for at the front below.
    const std::string visual = text.visual(logical);
    // Everything is measured within a frame, as the text sizes depend on the current font.
    h.frame({}, [&] {
      const view::Draw d{{}, env, state, h.tk, 1, {}, {}, 20.0f};
      const std::vector<view::Part> parts{{visual, {1, 2, 3, 255}}};
      const float whole = ImGui::CalcTextSize(visual.c_str()).x;
      EXPECT_FALSE(d.one_line(parts, whole).cut);
      const view::OneLine cut = d.one_line(parts, whole / 2.0f);
      ASSERT_TRUE(cut.cut);
      EXPECT_LE(cut.width, whole / 2.0f + 0.5f);
      std::string shown;
      for (const view::Part& p : cut.parts) shown += p.text;
      if (arabic) {
        // "…" at the visual start, then the visual string without its first characters.
        ASSERT_TRUE(shown.starts_with("\u2026"));
        // The ellipsis takes three bytes in UTF-8, so the rest of the shown text begins at byte 3.
        const std::string rest = shown.substr(3);
        EXPECT_TRUE(visual.ends_with(rest)) << shown;
        // The fewest characters are dropped: one more would have fitted.
        const std::size_t dropped = visual.size() - rest.size();
        // Finds the start of the last dropped character by stepping back over UTF-8 continuation
        // bytes. With 6 bytes dropped and two-byte letters it starts at 5, a continuation byte,
        // and stops at 4.
        std::size_t back = dropped - 1;
        while (back > 0 && (static_cast<unsigned char>(visual[back]) & 0xC0) == 0x80) --back;
        const std::string longer = "\u2026" + visual.substr(back);
        // Uses the same half-point tolerance as the width check above, so a cut that passes there
        // and fails here has dropped more than it needed to.
        EXPECT_GT(ImGui::CalcTextSize(longer.c_str()).x, whole / 2.0f + 0.5f);
      } else {
        ASSERT_TRUE(shown.ends_with("\u2026"));
        EXPECT_TRUE(visual.starts_with(shown.substr(0, shown.size() - 3))) << shown;
      }
      // In a right-to-left text the parts are put in reverse order and the arrow between them is
      // mirrored, so it still points from the first to the next.
      EXPECT_EQ(d.joined({"a", " \u203A ", "b"}), arabic ? "b \u2039 a" : "a \u203A b");
      EXPECT_EQ(d.warned("x"), arabic ? "x \u26A0" : "\u26A0 x");
    });
  }
}

}  // namespace
}  // namespace vt::keymap::ui
