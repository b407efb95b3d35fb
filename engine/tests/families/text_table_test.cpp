/*
 * Checks the text family's command table from the outside: the position, flags and menu data of
 * its rows, when they are available, and what they pass on. The rows come from `specs()`, and the
 * same rows are looked up in the full registry, where they must stand together in the same order.
 * Small sessions are taken from no document to a selected frame to a caret, because availability
 * and the toggle depend on that state. The last test runs each row directly and asks only that it
 * has a body.
 */
#include "base/json.h"
#include "engine/cmd/text/text.h"

#include <gtest/gtest.h>

#include "engine/cmd/params.h"
#include "engine/cmd/text/format.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd::text {
namespace {
using base::json::Value;
using kit::json_of;

// The table's shape: what every caller of the registry relies on.
TEST(TextTable, FiftyThreeRowsInPlaceWithTheirFlagsAndTests) {
  const std::vector<CommandSpec> rows = specs();
  // Stops here on a mismatch, because the checks below index rows up to 52.
  ASSERT_EQ(rows.size(), 53u);
  struct Row {
    std::size_t index;
    std::string_view id;
    std::string_view label;
    const char* kind;  // "q" query, "a" action, "e" edit
  };
  // A sample, not the full table. The index is part of what is checked, so inserting a row shifts
  // every later entry here.
  const Row expect[] = {
      {0, "text.placeCaret", "Place Caret", "a"},     {1, "text.release", "Release", "e"},
      {2, "text.extendTo", "Extend Text Selection", "a"}, {5, "type.pickUpFormat", "Apply Text Attributes (Eyedropper)", "e"},
      {9, "text.select", "Select Text", "a"},         {13, "text.move", "Move Caret", "a"},
      {15, "story.setDirection", "Story Column Direction", "e"}, {19, "story.get", "Get Story", "q"},
      {28, "type.justify", "Justify Left", "e"},      {50, "type.selectionAttrs", "Selection Attributes", "q"},
      {51, "type.openTypeFeatures", "OpenType Features", "q"}, {52, "type.feature", "Set OpenType Features", "e"},
  };
  for (const Row& r : expect) {
    SCOPED_TRACE(r.id);
    const CommandSpec& s = rows[r.index];
    EXPECT_EQ(s.id, r.id);
    EXPECT_EQ(s.label, r.label);
    // The kind letter stands for two flags: "q" is neither, "a" acts without editing, and "e" does
    // both.
    EXPECT_EQ(s.acts, r.kind[0] != 'q');
    EXPECT_EQ(s.edits, r.kind[0] == 'e');
  }
  std::size_t queries = 0, actions = 0, shortcuts = 0;
  for (const CommandSpec& s : rows) {
    queries += !s.acts && !s.edits;
    actions += s.acts && !s.edits;
    shortcuts += s.shortcut.has_value();
    // An edit that did not act would be counted neither as a query nor as an action. With none of
    // these, 53 rows less 3 queries and 10 actions leave 40 edits.
    EXPECT_TRUE(s.acts || !s.edits) << s.id;
  }
  EXPECT_EQ(queries, 3u);
  EXPECT_EQ(actions, 10u);
  EXPECT_EQ(shortcuts, 10u);
  EXPECT_EQ(rows[26].shortcut, "Cmd+Shift+C");
  EXPECT_EQ(rows[46].shortcut, "Cmd+Shift+,");
  EXPECT_EQ(rows[15].menu, (std::vector<std::string_view>{"Type", "Story Column Direction"}));
  EXPECT_EQ(rows[20].menu, (std::vector<std::string_view>{"Type"}));
  EXPECT_EQ(rows[47].menu, (std::vector<std::string_view>{"Type"}));
  EXPECT_EQ(rows[0].params, "{frame, point: [x,y] (spread coords)} — converts empty frames to text frames");
  // The registry lists the family between print's and threading's rows.
  const auto all = command_specs();
  const CommandSpec* first = find_command("text.placeCaret");
  ASSERT_NE(first, nullptr);
  // Subtracting pointers is valid only because the lookup returns an element of the same
  // contiguous array that `command_specs()` exposes.
  const std::size_t at = static_cast<std::size_t>(first - all.data());
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(all[at + k].id, rows[k].id);
}

TEST(TextTable, AvailabilityTexts) {
  Session session(command_registry());
  // An available command gives an empty string. The lookup result is used unchecked, so the id
  // must be a registered one.
  const auto reason = [&](std::string_view id) {
    const CommandInfo info = find_command(id)->info(session);
    return info.disabled_reason.value_or("");
  };
  EXPECT_EQ(reason("story.get"), "no document open");
  EXPECT_EQ(reason("text.insert"), "no document open");
  EXPECT_EQ(reason("type.char"), "no document open");
  doc::Document d = kit::document("A");
  const auto [frame, story] =
      *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {50, 50}, d.default_layer(), "ab", {});
  // A document is now open but nothing is selected: enough for reading a story, not for inserting
  // text or formatting.
  session.add_document(DocState(std::move(d)));
  EXPECT_EQ(reason("story.get"), "");
  EXPECT_EQ(reason("text.insert"), "no text insertion point");
  EXPECT_EQ(reason("type.char"), "select text or a text frame");
  // A selected text frame is a target for formatting but not an insertion point, so only
  // `type.char` becomes available.
  session.active()->selection = doc::Selection::of_items({frame});
  EXPECT_EQ(reason("type.char"), "");
  EXPECT_EQ(reason("text.insert"), "no text insertion point");
  session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(story, 1));
  EXPECT_EQ(reason("text.insert"), "");
}

// What each forwarding row hands on, and the rows whose modules have not landed.
TEST(TextTable, ForwardingArguments) {
  struct Case {
    const char* what;
    Value got;
    const char* want;
  };
  // With `attrs` present its value is passed on alone, so the 12 wins and the 20 beside it is
  // dropped. Its type is not checked here, and the number 3 goes through as it is. `align_arg`
  // keeps only its own key, which drops `leftIndent`, and falls back to left when there is none.
  const Case cases[] = {
      {"char without attrs", attrs_arg(json_of(R"({"size": 12})")), R"({"size": 12})"},
      {"char with attrs", attrs_arg(json_of(R"({"attrs": {"size": 12}, "size": 20})")), R"({"size": 12})"},
      {"attrs of another type", attrs_arg(json_of(R"({"attrs": 3})")), "3"},
      {"align default", align_arg(json_of("{}")), R"({"align": "left"})"},
      {"align only", align_arg(json_of(R"({"align": "center", "leftIndent": 10})")), R"({"align": "center"})"},
      {"align unchecked", align_arg(json_of(R"({"align": [1]})")), R"({"align": [1]})"},
      {"align not an object", align_arg(json_of("[]")), R"({"align": "left"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, json_of(c.want)) << c.what;
  // A unit that is not a string is treated like a missing one.
  EXPECT_EQ(select_unit(json_of(R"({"unit": 3})")), "word");
  EXPECT_EQ(select_unit(json_of(R"({"unit": "sentence"})")), "sentence");
  EXPECT_EQ(select_unit(json_of("{}")), "word");
}

TEST(TextTable, TateChuYokoToggleReadsTheFirstCharacterOnly) {
  Session session(command_registry());
  // The function answers what the toggle would set, not what the text has now: true means turn it
  // on.
  EXPECT_TRUE(tate_chu_yoko_on(session, json_of("{}")));  // no document
  doc::Document d = kit::document("A");
  const auto [frame, story] =
      *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {50, 50}, d.default_layer(), "abcd", {});
  // Of "abcd" only "a" and "c" carry the attribute, so neighbouring characters give opposite
  // answers and each case below shows which one was read.
  d.story_mut(story)->format_chars(0, 1, [](doc::CharFormat& f) { f.over.set_tate_chu_yoko(true); });
  d.story_mut(story)->format_chars(2, 3, [](doc::CharFormat& f) { f.over.set_tate_chu_yoko(true); });
  session.add_document(DocState(std::move(d)));
  const auto at = [&](std::size_t a, std::size_t b) {
    session.active()->selection = doc::Selection::of_text(doc::TextSel{story, a, b, {}, {}});
    return tate_chu_yoko_on(session, json_of("{}"));
  };
  EXPECT_FALSE(at(0, 4));  // the first character has it: off for all
  EXPECT_TRUE(at(1, 4));   // whatever the later ones hold
  EXPECT_FALSE(at(1, 1));  // a caret reads the character before it
  EXPECT_TRUE(at(2, 2));
  EXPECT_FALSE(at(4, 2));  // backwards: from the start
  EXPECT_FALSE(tate_chu_yoko_on(session, json_of(R"({"on": false})")));
  session.active()->selection = doc::Selection::of_items({frame});
  // A selected frame is read from the start of its story, where "a" has the attribute.
  EXPECT_FALSE(tate_chu_yoko_on(session, json_of("{}")));
  session.active()->selection = doc::Selection::of_items({doc::ItemId{99999}});
  EXPECT_TRUE(tate_chu_yoko_on(session, json_of("{}")));  // no target
}

// Every parameter text reads, and names each key its built body reads.
TEST(TextTable, ParameterTextsNameWhatTheBodiesRead) {
  // Compared in one direction only: a parameter text may name more keys than are listed here. A
  // row without an entry is checked only for having a text that can be read.
  const std::map<std::string_view, std::vector<std::string>> reads = {
      {"text.placeCaret", {"frame", "point"}},
      {"text.release", {"frame", "point", "moved", "copy"}},
      {"text.extendTo", {"frame", "point", "unit"}},
      {"text.selectAt", {"unit"}},
      {"story.setDirection", {"story", "frame", "direction"}},
      {"story.setText", {"story", "text"}},
      {"story.replaceRange", {"story", "start", "end", "text"}},
      {"story.get", {"story", "frame"}},
      {"type.char", {"attrs"}},
      {"type.para", {"attrs"}},
      {"type.align", {"align"}},
      {"type.tateChuYoko", {"on"}},
      {"type.bold", {"on"}},
      {"type.rotateRoman", {"on"}},
      {"type.italic", {"on"}},
      {"type.romanWordBreak", {"on"}},
      {"story.options", {"story", "frame", "opticalMargin", "opticalMarginSize"}},
      {"type.storyDirection", {"vertical"}},
      {"type.selectionAttrs", {"mixed"}},
  };
  for (const CommandSpec& spec : specs()) {
    SCOPED_TRACE(spec.id);
    const auto accepted = params::accepted(command_registry(), spec.params);
    ASSERT_TRUE(accepted.has_value()) << spec.params;
    if (auto it = reads.find(spec.id); it != reads.end()) {
      for (const std::string& key : it->second)
        EXPECT_NE(std::find(accepted->begin(), accepted->end(), key), accepted->end()) << key;
    }
  }
}

// Every row runs a body of its own: none answers that it is not built yet.
TEST(TextTable, EveryRowIsBuilt) {
  Session session(command_registry());
  doc::Document d = kit::document("A");
  const auto [frame, story] =
      *d.add_text_frame(doc::SpreadRef::doc_spread(0), {0, 0}, {50, 50}, d.default_layer(), "ab", {});
  session.add_document(DocState(std::move(d)));
  // A caret in the text gives the rows that need an insertion point something to work on.
  session.active()->selection = doc::Selection::of_text(doc::TextSel::caret(story, 1));
  // The rows run one after another in the same session, so each meets whatever the earlier ones
  // left behind.
  for (const CommandSpec& spec : specs()) {
    SCOPED_TRACE(spec.id);
    Value params = Value::object();
    params["frame"] = frame.value;
    const CmdResult r = spec.run(session, params);
    // Most parameters are absent, so an ordinary refusal is acceptable and only the "not built"
    // text fails. The error is read only when there is no result.
    EXPECT_TRUE(r || r.error().text() != k_not_built);
  }
}

}  // namespace
}  // namespace vt::engine::cmd::text
