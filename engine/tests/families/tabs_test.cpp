/*
 * Checks tab stops at two levels: first the functions that change a plain list of stops, then the
 * `type.tabs` commands that use such lists on selected paragraphs or a named paragraph style. The
 * list tests are tables of cases, where a null `error` means success and the result is the index
 * of the stop after the change. The command tests run on a three-paragraph story in one frame, set
 * up anew for each test. They send JSON through the session, so they also cover how parameters are
 * read, what is reported back and which paragraphs change.
 */
#include "base/json.h"
#include "engine/cmd/text/tabs.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/styles.h"
#include "engine/cmd/readers.h"
#include "engine/tests/families/text_kit.h"

namespace vt::engine::cmd::tabs {
namespace {

using doc::TabAlign;

// The last field, the character to align on, is left empty.
doc::TabStop at(double position, TabAlign align = TabAlign::left, std::string leader = "") {
  return doc::TabStop{position, align, std::move(leader), ""};
}

// Keeps the positions and their order but drops the rest, so alignment and leader need checks of
// their own.
std::vector<double> positions(const TabList& list) {
  std::vector<double> out;
  for (const doc::TabStop& s : list) out.push_back(s.position);
  return out;
}

// The first stop is at one step, not at 0: evenly(99, 10) runs from 10 to 990.
TabList evenly(std::size_t count, double step) {
  TabList out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(at(step * static_cast<double>(i + 1)));
  return out;
}

// JSON has no way to write these two values, so the checks for them are reached here by calling
// the list functions directly.
const double k_nan = std::numeric_limits<double>::quiet_NaN();
const double k_inf = std::numeric_limits<double>::infinity();

TEST(TabList, Add) {
  // Two stops no more than 0.01 pt apart count as one. 30.0099 lands on the stop at 30 and
  // replaces it, taking over both position and alignment, while 30.0101 becomes a third stop. The
  // limit of 100 applies to added stops: 500.005 replaces the stop at 500, index 49, so a full
  // list accepts it.
  const struct {
    const char* name;
    TabList list;
    doc::TabStop stop;
    // Left empty for the long lists and the failures, where the positions are not compared.
    std::vector<double> want;
    std::optional<std::size_t> index;
    const char* error;
  } cases[] = {
      {"into the sorted place", {at(10), at(30)}, at(20), {10, 20, 30}, 1, nullptr},
      {"within 0.01 pt: replaced in place", {at(10), at(30)}, at(30.0099, TabAlign::right), {10, 30.0099}, 1, nullptr},
      {"just beyond 0.01 pt: a stop of its own", {at(10), at(30)}, at(30.0101), {10, 30, 30.0101}, 2, nullptr},
      {"below 0 is 0", {at(10)}, at(-5), {0, 10}, 0, nullptr},
      {"beyond the last position is 15552", {}, at(20000), {15552}, 0, nullptr},
      {"the 100th stop", evenly(99, 10), at(995), {}, 99, nullptr},
      {"a 101st stop", evenly(100, 10), at(1005), {}, std::nullopt, "a paragraph holds at most 100 tab stops"},
      {"a full list still replaces", evenly(100, 10), at(500.005, TabAlign::center), {}, 49, nullptr},
      {"a position from code that is not a number", {}, at(k_nan), {}, std::nullopt, "position must be a finite number"},
      {"an infinite one", {}, at(k_inf), {}, std::nullopt, "position must be a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The call changes this copy, so the case's own list can still serve for comparison after a
    // failure.
    TabList list = c.list;
    const ListResult r = add(list, c.stop);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      // A refused stop must leave the list as it was.
      EXPECT_EQ(list, c.list);
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.index);
    if (!c.want.empty()) {
      EXPECT_EQ(positions(list), c.want);
    }
    // The first star opens the result, the second the optional index in it. Both must hold a
    // value, which the successful cases here have.
    EXPECT_EQ(list[**r].align, c.stop.align);
  }
}

TEST(TabList, MoveKeepsTheIndexOnTheMovedStop) {
  // The index returned is the stop's place after the move, not before it. Moving stop 0 to 30.005
  // removes the stop at 30, which is within 0.01 pt, and leaves 20, 30.005 and 40 with the moved
  // stop at 1.
  const struct {
    const char* name;
    std::size_t index;
    double to;
    std::vector<double> want;
    std::optional<std::size_t> result;
    const char* error;
  } cases[] = {
      {"past both neighbours", 0, 45, {20, 30, 40, 45}, 3, nullptr},
      {"back before them", 3, 5, {5, 10, 20, 30}, 0, nullptr},
      {"onto another stop, which goes", 0, 30.005, {20, 30.005, 40}, 1, nullptr},
      {"no such stop", 4, 5, {}, std::nullopt, "no tab stop 4"},
      {"a position that is not a number", 0, k_nan, {}, std::nullopt, "position must be a finite number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built again for each case, because move_to changes the list in place.
    TabList list{at(10, TabAlign::right), at(20), at(30), at(40)};
    const ListResult r = move_to(list, c.index, c.to);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      continue;
    }
    ASSERT_TRUE(r);
    EXPECT_EQ(positions(list), c.want);
    EXPECT_EQ(*r, c.result);
  }
  // Positions alone cannot show which stop moved. The right alignment marks it: going from 10 to
  // 25 it passes the stop at 20 and must arrive at index 1 with its alignment.
  TabList list{at(10, TabAlign::right), at(20)};
  ASSERT_EQ(*move_to(list, 0, 25), 1u);
  EXPECT_EQ(list[1].align, TabAlign::right);
}

TEST(TabList, Repeat) {
  // The step is the distance to the stop before, so 10 and 30 give 20 and add 50, 70 and 90. For
  // the first stop it is the distance to the left indent, or to 0 when the indent is negative or
  // not before the stop. An existing stop within 0.01 pt of a new one is replaced, as 72.005 is by
  // 72; one that no step meets, such as 100, stays.
  const struct {
    const char* name;
    TabList list;
    std::size_t index;
    double left_indent;
    // A new stop may pass the limit by up to 0.01 pt: 180 fits 179.995 but not 179.98. With a
    // limit that is not a number, or one past 15552, the last allowed position ends the series, so
    // steps of 5000 stop at 15000.
    double limit;
    std::vector<double> want;
    std::optional<std::size_t> result;
    const char* error;
  } cases[] = {
      {"from the left indent across the column", {at(36)}, 0, 0, 200, {36, 72, 108, 144, 180}, 0, nullptr},
      {"up to a narrower width", {at(36)}, 0, 0, 100, {36, 72}, 0, nullptr},
      {"the limit itself, within 0.01 pt", {at(36)}, 0, 0, 179.995, {36, 72, 108, 144, 180}, 0, nullptr},
      {"just short of it", {at(36)}, 0, 0, 179.98, {36, 72, 108, 144}, 0, nullptr},
      {"from the stop before", {at(10), at(30)}, 1, 0, 100, {10, 30, 50, 70, 90}, 1, nullptr},
      {"from a left indent before the stop", {at(30)}, 0, 10, 100, {30, 50, 70, 90}, 0, nullptr},
      {"a left indent at the stop measures from 0", {at(30)}, 0, 30, 100, {30, 60, 90}, 0, nullptr},
      {"a negative left indent measures from 0", {at(30)}, 0, -50, 100, {30, 60, 90}, 0, nullptr},
      {"a limit that is not a number", {at(5000)}, 0, 0, k_nan, {5000, 10000, 15000}, 0, nullptr},
      {"past the last position", {at(5000)}, 0, 0, 1e9, {5000, 10000, 15000}, 0, nullptr},
      {"replacing stops on the way", {at(36), at(72.005, TabAlign::right), at(100)}, 0, 0, 150, {36, 72, 100, 108, 144},
       0, nullptr},
      {"a step of 1 pt", {at(1)}, 0, 0, 3.5, {1, 2, 3}, 0, nullptr},
      {"a step below 1 pt", {at(0.99)}, 0, 0, 100, {}, std::nullopt,
       "the stop needs a distance of at least 1 pt from the previous stop or the left indent"},
      {"no such stop", {at(10)}, 1, 0, 100, {}, std::nullopt, "no tab stop 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TabList list = c.list;
    const ListResult r = repeat(list, c.index, c.left_indent, c.limit);
    if (c.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(positions(list), c.want);
    EXPECT_EQ(*r, c.result);
  }
  // Repeating stops silently at 100 stops, the 100th included.
  TabList list = evenly(90, 1);
  // Stop 89 is at 90 and the one before it at 89, so the step is 1. Ten more stops, 91 to 100,
  // fill the list long before the limit of 15552. Unlike add, repeat reports no error at that
  // point.
  ASSERT_TRUE(repeat(list, 89, 0, 15552));
  EXPECT_EQ(list.size(), 100u);
  EXPECT_EQ(list.back().position, 100.0);
}

TEST(TabList, ChangeRemoveAndSort) {
  TabList list{at(10), at(20, TabAlign::left, "..")};
  // An argument of nullopt leaves that setting alone, except that a stop turned into a character
  // stop with nothing to align on gets a period.
  ASSERT_EQ(*change(list, 0, TabAlign::character, std::nullopt, std::nullopt), 0u);
  EXPECT_EQ(list[0].align_on, ".");
  ASSERT_TRUE(change(list, 0, std::nullopt, std::string("-"), std::string(",")));
  EXPECT_EQ(list[0].leader, "-");
  EXPECT_EQ(list[0].align_on, ",");
  // With two stops, index 2 is the first one out of range.
  EXPECT_EQ(change(list, 2, std::nullopt, std::nullopt, std::nullopt).error(), "no tab stop 2");
  EXPECT_EQ(remove(list, 2).error(), "no tab stop 2");
  // The removal succeeds but has no stop to point to, so the result holds an empty index.
  ASSERT_EQ(*remove(list, 0), std::nullopt);
  EXPECT_EQ(positions(list), std::vector<double>{20});
  // Two stops share position 5, which add would not allow. Sorting must keep them in their given
  // order, right before center, once the stop at 1 has moved to the front.
  TabList equal{at(5, TabAlign::right), at(1), at(5, TabAlign::center)};
  sort(equal);
  EXPECT_EQ(equal[1].align, TabAlign::right);
  EXPECT_EQ(equal[2].align, TabAlign::center);
}

TEST(TabCommands, TheFamilysTable) {
  const struct {
    const char* id;
    const char* label;
    bool edits;
  } rows[] = {{"type.tabs.get", "Get Tabs", false},       {"type.tabs.add", "Add Tab", true},
              {"type.tabs.move", "Move Tab", true},       {"type.tabs.change", "Change Tab", true},
              {"type.tabs.remove", "Delete Tab", true},   {"type.tabs.clear", "Clear All Tabs", true},
              {"type.tabs.repeat", "Repeat Tab", true}};
  const std::vector<CommandSpec> got = specs();
  // Stops the test on a different count, since the loop below reads `rows` by the index of `got`.
  ASSERT_EQ(got.size(), std::size(rows));
  for (std::size_t k = 0; k < got.size(); ++k) {
    SCOPED_TRACE(rows[k].id);
    EXPECT_EQ(got[k].id, rows[k].id);
    EXPECT_EQ(got[k].label, rows[k].label);
    EXPECT_EQ(got[k].edits, rows[k].edits);
    // The expected value is the same as for `edits`: get neither edits nor acts, the others do
    // both.
    EXPECT_EQ(got[k].acts, rows[k].edits);
    EXPECT_FALSE(got[k].shortcut);
    EXPECT_TRUE(got[k].menu.empty());
    // Compares the function's address, so another function with the same answer would not pass.
    EXPECT_EQ(got[k].available, &has_doc);
    // Registered in the program's family list.
    ASSERT_NE(find_command(rows[k].id), nullptr);
    EXPECT_EQ(find_command(rows[k].id)->label, rows[k].label);
  }
}

struct TabsStage : text::StoryStage {
  // The paragraphs start at offsets 0, 4 and 8, which the selections below rely on.
  TabsStage() : StoryStage("one\ntwo\nthree", {300, 200}) {
    change([](doc::Document& d) {
      doc::ParagraphStyle body;
      body.name = "Body";
      // The style has one stop and a right indent of its own, so values read from it can be told
      // from those of a paragraph.
      body.para.set_tabs(doc::TabStops{at(50)});
      body.para.set_right_indent(10);
      d.styles_mut().paragraph.push_back(body);
    });
  }
  // Reads the list set on the paragraph itself, which is null until one is set, so call this after
  // a command or the set-up has given the paragraph a list. A cleared list is present but empty.
  [[nodiscard]] const doc::TabStops& tabs_of(std::size_t para) const {
    return *text().para_format(para).para.tabs();
  }
};

TEST(TabCommands, EverySelectedParagraphTakesTheListOfTheFirst) {
  TabsStage stage;
  stage.change([&](doc::Document& d) {
    // Offsets 0 to 0 touch the first paragraph alone, so the other two start with no list of their
    // own.
    d.story_mut(stage.story)->format_paras(0, 0, [](doc::ParaFormat& f) { f.para.set_tabs(doc::TabStops{at(40)}); });
  });
  // From inside "one" to inside "three": a paragraph counts as selected even when the selection
  // covers part of it.
  stage.select(1, 9);
  // The commands build on each other. 20 goes in before 40 at index 0, and aligning on a character
  // without naming one gives a period. Moved to 60 it becomes index 1, and removing index 0 then
  // takes away the stop at 40 and reports a null index.
  ASSERT_TRUE(stage(R"(type.tabs.add {"position": 20, "align": "char", "$expect": {"result": {"index": 0, "tabs": [{"position": 20.0, "align": "char", "alignOn": "."}, {"position": 40.0, "align": "left"}]}}}
type.tabs.move {"index": 0, "position": 60, "$expect": {"result": {"index": 1, "tabs": [{"position": 40.0, "align": "left"}, {"position": 60.0, "align": "char", "alignOn": "."}]}}}
type.tabs.change {"index": 1, "align": "right", "leader": "._", "$expect": {"at": {"/index": 1, "/tabs/1/align": "right", "/tabs/1/leader": "._"}}}
type.tabs.remove {"index": 0, "$expect": {"at": {"/index": null, "/tabs/0/position": 60.0}}})"));
  // The second and third paragraphs had no stop at 40, yet they end with the same single stop as
  // the first.
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(stage.tabs_of(i).size(), 1u);
    EXPECT_EQ(stage.tabs_of(i)[0].position, 60.0);
    EXPECT_EQ(stage.tabs_of(i)[0].leader, "._");
  }
  ASSERT_TRUE(stage(R"(type.tabs.clear {"$expect": {"result": {"index": null, "tabs": []}}})"));
  EXPECT_TRUE(stage.tabs_of(2).empty());
}

TEST(TabCommands, RepeatUsesTheColumnLessTheRightIndentOrTheGivenWidth) {
  TabsStage stage;
  stage.change([&](doc::Document& d) {
    d.story_mut(stage.story)->format_paras(0, 0, [](doc::ParaFormat& f) {
      f.para.set_tabs(doc::TabStops{at(36)});
      f.para.set_right_indent(50);
    });
  });
  stage.select(0, 0);
  const CmdResult got = stage.session.execute("type.tabs.get", base::json::Value::object());
  ASSERT_TRUE(got) << got.error().text();
  const double width = (*got)["width"].get<double>();
  // With the right indent of 50 taken off, more than 50 pt must remain, so the stop at 36 lies
  // inside the limit.
  ASSERT_GT(width, 100.0);
  ASSERT_TRUE((*got).contains("frame"));
  EXPECT_EQ((*got)["frame"], stage.frame.value);
  // The width reported is that of the column: its right edge, entry 2, less its left edge, entry
  // 0.
  EXPECT_EQ((*got)["column"][2].get<double>() - (*got)["column"][0].get<double>(), width);
  ASSERT_TRUE(stage(R"(type.tabs.repeat {"index": 0, "$expect": {"at": {"/index": 0}}})"));
  const doc::TabStops& tabs = stage.tabs_of(0);
  // This and the next check pin down the end of the series without knowing the width: the last
  // stop fits, and one more step of 36 would not.
  EXPECT_LE(tabs.back().position, width - 50 + 0.01);
  EXPECT_GT(tabs.back().position + 36, width - 50 + 0.01);
  // The clear removes the stops repeated before, which would otherwise stay in the list. The right
  // indent also comes off a given width: 150 - 50 leaves 100, so 72 fits and 108 does not.
  ASSERT_TRUE(stage(R"(type.tabs.clear {}
type.tabs.add {"position": 36}
type.tabs.repeat {"index": 0, "width": 150, "$expect": {"result": {"index": 0, "tabs": [{"position": 36.0, "align": "left"}, {"position": 72.0, "align": "left"}]}}})"));
}

TEST(TabCommands, AStyleIsReadAndChangedByName) {
  TabsStage stage;
  stage.select(0, 0);
  // Text is selected throughout, yet naming a style makes the commands read and change the style
  // instead.
  ASSERT_TRUE(stage(R"(type.tabs.get {"style": "Body", "$expect": {"at": {"/tabs/0/position": 50.0, "/rightIndent": 10.0}}}
type.tabs.add {"style": "Body", "position": 70, "leader": "ab"}
type.tabs.get {"style": "Nope", "$expect": {"error": "invalid parameters for `type.tabs.get`: no paragraph style `Nope`"}})"));
  const doc::ParagraphStyle* body = stage.state().doc->styles->para("Body");
  ASSERT_EQ(body->para.tabs()->size(), 2u);
  EXPECT_EQ((*body->para.tabs())[1].leader, "ab");
  // The selected paragraph got no list of its own from the change to the style.
  EXPECT_EQ(stage.text().para_format(0).para.tabs(), nullptr);
  const CmdResult got = stage.session.execute("type.tabs.get", kit::json_of(R"({"style": "Body"})"));
  // A style has no place on a page, so the answer carries no frame or column, even with text
  // selected.
  EXPECT_FALSE(got->contains("frame"));
  EXPECT_FALSE(got->contains("column"));
}

// A first page whose first column is not wider than 1 pt gives the fallback width.
TEST(TabCommands, TheWidthFallsBackTo468) {
  // The two widths sit on either side of the rule: exactly 1 pt still falls back to 468, while 1.5
  // is used as it is.
  for (const auto& [column, want] : {std::pair{1.0, 468.0}, std::pair{1.5, 1.5}}) {
    SCOPED_TRACE(column);
    TabsStage stage;
    stage.change([&](doc::Document& d) {
      doc::Page& page = d.spread_mut(0).pages.front();
      page.local_margins = true;
      page.columns.count = 1;
      page.margins.inside = 0;
      // With one column and no inside margin, the outside margin takes up the rest of the page and
      // leaves a column of just the wanted width.
      page.margins.outside = page.width - column;
    });
    stage.select(0, 0);
    // The doubled braces are single ones after formatting; the lone pair takes the expected width.
    ASSERT_TRUE(stage(fmt::format(R"(type.tabs.get {{"style": "Body", "$expect": {{"at": {{"/width": {}}}}}}})", want)));
  }
}

TEST(TabCommands, ParametersAreCheckedInOrder) {
  TabsStage stage;
  stage.select(0, 0);
  // A case with two bad values shows which is checked first: `align` before `position`, and
  // `position` before `leader`. An index must be written as a whole number, so 1.0 is refused like
  // -1 and "0". The paragraph has no stops, so "no tab stop 3" appears once the parameters have
  // passed, while index 0 with a bad `align` reports the `align`.
  const struct {
    const char* command;
    const char* params;
    const char* reason;
  } cases[] = {
      {"add", R"({"align": "middle", "position": "x"})", "`align`: left, center, right or char"},
      {"add", R"({"position": "x", "leader": "123456789"})", "`position`: a number of points"},
      {"add", R"({"position": 5, "leader": "123456789"})", "`leader`: at most 8 printable characters"},
      {"add", R"({"position": 5, "leader": "a\tb"})", "`leader`: at most 8 printable characters"},
      {"add", R"({"position": 5, "alignOn": "ab"})", "`alignOn`: one printable character"},
      {"move", R"({"index": 1.0, "position": 5})", "`index`: a tab stop number from 0"},
      {"move", R"({"index": -1, "position": 5})", "`index`: a tab stop number from 0"},
      {"move", R"({"index": 0})", "`position`: a number of points"},
      {"move", R"({"index": 3, "position": 5})", "no tab stop 3"},
      {"change", R"({"align": "left"})", "`index`: a tab stop number from 0"},
      {"change", R"({"index": 0, "align": "Left"})", "`align`: left, center, right or char"},
      {"remove", R"({"index": "0"})", "`index`: a tab stop number from 0"},
      {"repeat", R"({})", "`index`: a tab stop number from 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.command, c.params));
    const CmdResult r = stage.session.execute(fmt::format("type.tabs.{}", c.command), kit::json_of(c.params));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), fmt::format("invalid parameters for `type.tabs.{}`: {}", c.command, c.reason));
  }
  // Of another type, "leader", "alignOn" and "align" count as absent.
  ASSERT_TRUE(stage(R"(type.tabs.add {"position": 5, "leader": 3, "alignOn": false, "align": 1, "$expect": {"result": {"index": 0, "tabs": [{"position": 5.0, "align": "left"}]}}})"));
  // Without a document.
  Session empty(command_registry(), program_seams());
  // Availability is checked ahead of the parameters and has an error of its own, without the
  // "invalid parameters" opening.
  EXPECT_EQ(empty.execute("type.tabs.get", base::json::Value::object()).error().text(),
            "command `type.tabs.get` is not available right now: no document open");
  // Without a target.
  stage.state().selection = {};
  // The document is still open here, so the command is available and fails later, when it finds
  // neither a selection nor a `style` to work on.
  ASSERT_TRUE(stage(R"(type.tabs.get {"$expect": {"error": "invalid parameters for `type.tabs.get`: select text or a text frame, or name a `style`"}})"));
}

}  // namespace
}  // namespace vt::engine::cmd::tabs
