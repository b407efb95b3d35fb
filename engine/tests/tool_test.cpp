/*
 * Checks how tools are made from ids, how pointer phases, click counts and modifier keys are read,
 * and what the cursor, catalogue and action types hold. An id goes through create to a tool, which
 * is then driven with a ToolContext and input values; the catalogue test sends each listed id back
 * through create, so the two have to agree. Modifiers pass through JSON in both directions, and
 * refused input is matched by its exact message. Each test builds its own values, so the tests
 * need no order among themselves.
 */
#include "base/json.h"
#include "engine/tool.h"

#include <set>

#include <gtest/gtest.h>
#include "base/json.h"
#include "engine/tool_catalog.h"
#include "engine/tool_context.h"

namespace vt::engine {
namespace {

// An unknown id answering "selection" made a later switch to the selection tool no change at all.
TEST(Create, EveryIdWithoutAToolKeepsTheIdItWasAskedFor) {
  struct Case {
    const char* id;
    const char* tool;
  };
  // Even the empty id gives a tool object rather than null. "Type" differs from the catalogue's
  // "type" only in case, and it keeps its capital because ids are matched exactly.
  const Case cases[] = {{"freeTransform", "freeTransform"}, {"measure", "measure"}, {"note", "note"},
                        {"verticalTypeOnPath", "verticalTypeOnPath"}, {"selection", "selection"},
                        {"nope", "nope"}, {"Type", "Type"}, {"", ""}, {"placeGun", "placeGun"}};
  ToolContext ctx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto tool = create(c.id);
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->id(), c.tool);
    EXPECT_TRUE(tool->pointer(ctx, PointerEvent{}).empty());
    EXPECT_TRUE(tool->key(ctx, ToolKey::escape, Mods{}).empty());
    EXPECT_TRUE(tool->overlays(ctx).empty());
    EXPECT_EQ(tool->cursor(ctx, {1, 2}, Mods{}), Cursor::arrow);
    EXPECT_FALSE(tool->busy());
    EXPECT_FALSE(tool->wants_text(ctx));
    EXPECT_FALSE(tool->composing());
    // か takes three bytes in UTF-8, so {0, 3} spans the whole preedit when read as byte offsets.
    EXPECT_TRUE(tool->ime_preedit(ctx, "か", std::pair<std::size_t, std::size_t>{0, 3}).empty());
    EXPECT_TRUE(tool->ime_commit(ctx, "か").empty());
    EXPECT_TRUE(tool->ime_end(ctx).empty());
    EXPECT_FALSE(tool->ime_caret(ctx));
  }
  // The id outlives the text it was made from.
  std::string made = "measure";
  auto tool = create(made);
  // The new text has the same seven characters' length, so it normally overwrites the old buffer
  // in place; a tool that kept only a view of its id would now answer with x's.
  made = "xxxxxxx";
  EXPECT_EQ(tool->id(), "measure");
}

TEST(PointerEventTest, ClickCounts) {
  struct Case {
    PointerPhase phase;
    std::uint8_t clicks;
    std::uint8_t count;
  };
  // The phase sets a floor and the reported clicks can only raise it: a double click counts at
  // least 2, the other phases here at least 1. So double_click with 1 gives 2 but with 5 stays 5,
  // and 255, the top of the byte, does not wrap.
  const Case cases[] = {{PointerPhase::double_click, 1, 2}, {PointerPhase::double_click, 0, 2},
                        {PointerPhase::double_click, 5, 5}, {PointerPhase::down, 0, 1},
                        {PointerPhase::down, 3, 3},         {PointerPhase::up, 0, 1},
                        {PointerPhase::hover, 2, 2},        {PointerPhase::down, 255, 255}};
  for (const Case& c : cases) {
    PointerEvent e;
    e.phase = c.phase;
    e.clicks = c.clicks;
    EXPECT_EQ(e.click_count(), c.count) << int(c.phase) << " " << int(c.clicks);
  }
}

TEST(PointerEventTest, PhaseNames) {
  EXPECT_EQ(pointer_phase_from_name("down"), PointerPhase::down);
  EXPECT_EQ(pointer_phase_from_name("drag"), PointerPhase::drag);
  EXPECT_EQ(pointer_phase_from_name("up"), PointerPhase::up);
  // The outside name of the hover phase is "move"; "hover" itself is among the misses below, as is
  // any other case of a known name.
  EXPECT_EQ(pointer_phase_from_name("move"), PointerPhase::hover);
  EXPECT_EQ(pointer_phase_from_name("dblclick"), PointerPhase::double_click);
  EXPECT_EQ(pointer_phase_from_name("doubleclick"), PointerPhase::double_click);
  for (const char* miss : {"hover", "Down", "click", ""}) EXPECT_FALSE(pointer_phase_from_name(miss)) << miss;
}

TEST(ModsTest, ReadsObjectsAndArrays) {
  struct Case {
    const char* json;
    Mods mods;
  };
  // Array elements stand for shift, alt, cmd, ctrl and space in that order, so [true, false, true]
  // sets shift and cmd. A short array or an absent key leaves the rest false, and an unknown key
  // such as "hyper" is ignored.
  const Case cases[] = {
      {R"({"shift": true})", {.shift = true}},
      {R"([true, false, true])", {.shift = true, .cmd = true}},
      {R"({"shift": true, "hyper": true})", {.shift = true}},
      {R"({"space": true, "ctrl": false})", {.space = true}},
      {R"({})", {}},
      {R"([])", {}},
      {R"([false, true, false, true, true])", {.alt = true, .ctrl = true, .space = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Every flag starts set, so a row passes only if reading also clears the flags its JSON does
    // not mention.
    Mods m{.shift = true, .alt = true, .cmd = true, .ctrl = true, .space = true};
    ASSERT_TRUE(read_json(*base::json::parse(c.json), m));
    EXPECT_EQ(m, c.mods);
    EXPECT_EQ(base::json::from_value<Mods>(base::json::to_value(c.mods)), c.mods);
  }
}

TEST(ModsTest, RefusesWithTheReaderTexts) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Five elements are the most an array may have, so six are refused even though each is a
  // boolean.
  const Case cases[] = {
      {R"("shift")", "invalid type: string \"shift\", expected struct Mods"},
      {R"(null)", "invalid type: null, expected struct Mods"},
      {R"(3)", "invalid type: integer `3`, expected struct Mods"},
      {R"({"alt": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"([true, null])", "invalid type: null, expected a boolean"},
      {R"([true, true, true, true, true, true])", "invalid length 6, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The starting value differs from the default, so a reader that reset or partly filled its
    // target before failing would show. In [true, null] the first element is good and the second
    // fails, yet shift must not stay set.
    Mods m{.cmd = true};
    const auto r = read_json(*base::json::parse(c.json), m);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
    EXPECT_EQ(m, (Mods{.cmd = true}));
  }
}

TEST(CursorTest, NamesInOrder) {
  const auto names = enum_names(Cursor{});
  ASSERT_EQ(names.size(), 27u);
  EXPECT_EQ(base::name_of(Cursor{}), "Arrow");
  EXPECT_EQ(base::name_of(static_cast<Cursor>(24)), "Unthread");
  EXPECT_EQ(base::name_of(static_cast<Cursor>(26)), "NotAllowed");
  EXPECT_EQ(base::name_of(Cursor::pen_convert), "PenConvert");
  std::set<std::string_view> seen;
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Values run from 0 without gaps, in the order of the names, which is what lets the casts of
    // 24 and 26 above name a cursor; 26 is the last of the 27.
    EXPECT_EQ(static_cast<std::size_t>(names[k].value), k);
    EXPECT_TRUE(seen.insert(names[k].name).second);
    EXPECT_EQ(base::enum_from_name<Cursor>(names[k].name), names[k].value);
  }
}

TEST(Catalogue, GroupsAndEntries) {
  const auto groups = catalog::groups();
  ASSERT_EQ(groups.size(), 22u);
  std::size_t tools = 0, filled = 0;
  std::set<std::string_view> ids;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Dividers are empty groups at these zero-based places, which leaves 22 - 3 = 19 filled ones.
    // The failure message counts from one, so index 5 is reported as group 6.
    const bool divider = g == 5 || g == 12 || g == 17;
    EXPECT_EQ(groups[g].empty(), divider) << "group " << g + 1;
    filled += !groups[g].empty();
    for (const ToolInfo& t : groups[g]) {
      ++tools;
      EXPECT_TRUE(ids.insert(t.id).second) << t.id;
      // Compares addresses: the lookup has to return the catalogue's own entry, not a copy, and t
      // must stay a reference for this to hold.
      EXPECT_EQ(catalog::tool_info(t.id), &t);
      EXPECT_EQ(create(t.id)->id(), t.id);
    }
  }
  EXPECT_EQ(tools, 37u);
  EXPECT_EQ(filled, 19u);

  const ToolInfo* type = catalog::tool_info("type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->label, "Type Tool");
  EXPECT_EQ(type->icon, "tool-type");
  EXPECT_EQ(type->shortcut, "T");
  EXPECT_EQ(catalog::tool_info("verticalType")->shortcut, std::nullopt);
  EXPECT_EQ(catalog::tool_info("line")->shortcut, "\\");
  EXPECT_EQ(catalog::tool_info("contentPlacer")->shortcut, catalog::tool_info("contentCollector")->shortcut);
  EXPECT_EQ(catalog::tool_info("Type"), nullptr);
  EXPECT_EQ(catalog::tool_info("placeGun"), nullptr);
}

TEST(Catalogue, JsonForms) {
  const auto text = [](const ToolInfo& t) {
    base::json::TextOut out(base::json::Style::compact);
    write_json(out, t);
    return std::move(out).text();
  };
  EXPECT_EQ(text(*catalog::tool_info("type")), R"({"id":"type","label":"Type Tool","shortcut":"T","icon":"tool-type"})");
  // A tool without a shortcut writes null instead of dropping the key. The whole text is compared,
  // so the order of the keys counts too.
  EXPECT_EQ(text(*catalog::tool_info("verticalType")),
            R"({"id":"verticalType","label":"Vertical Type Tool","shortcut":null,"icon":"tool-type-vertical"})");
  base::json::TextOut out(base::json::Style::compact);
  catalog::write_catalog(out);
  const auto tree = base::json::parse(out.text());
  ASSERT_TRUE(tree);
  ASSERT_EQ(tree->size(), 22u);
  // Dividers are written as empty arrays, so a group has the same index in the JSON as in
  // groups().
  EXPECT_TRUE((*tree)[5].empty());
  EXPECT_EQ((*tree)[4][1]["id"], "contentPlacer");
  EXPECT_EQ((*tree)[21][0]["shortcut"], "Z");
}

TEST(Actions, HoldTheirParametersByValue) {
  base::json::Value params = {{"dx", 5}};
  Action a = action::Preview{"transform.move", params};
  params["dx"] = 6;
  const auto& p = std::get<action::Preview>(a);
  EXPECT_EQ(p.params->at("dx"), 5);
  Action b = a;
  EXPECT_EQ(a, b);
  Action moved = std::move(b);
  EXPECT_EQ(std::get<action::Preview>(moved).params->at("dx"), 5);
  // The moved-from action still holds a value that can be read, now JSON null, so following params
  // after a move stays valid.
  EXPECT_TRUE(std::get<action::Preview>(b).params->is_null());
  // These are positions among the alternatives of Action; reordering them or inserting one before
  // the ninth breaks the checks.
  EXPECT_EQ(a.index(), 1u);
  EXPECT_EQ(Action(action::Handled{}).index(), 8u);
}

}  // namespace
}  // namespace vt::engine
