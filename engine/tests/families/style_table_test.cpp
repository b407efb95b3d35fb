/*
 * Checks the command table that specs() returns for styles, swatches, colours and inks against a
 * copy written out by hand. The first test walks both side by side, so position counts as much as
 * content. The second looks the same ids up in command_specs() to see that they are declared once
 * and stand in one unbroken run. The third calls the availability tests, first through
 * Session::execute with no document open, then directly on a StyledStage whose selection it
 * changes step by step.
 */
#include "base/json.h"
#include "engine/cmd/style/style.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/cmd/readers.h"
#include "engine/cmd/style/color.h"
#include "engine/families.h"
#include "engine/tests/families/style_kit.h"

namespace vt::engine::cmd::style {
namespace {
using base::json::Value;

// One expected row. The available member is used twice: compared with the spec's own test, and
// called to see what reason it gives.
struct Row {
  std::string_view id;
  std::string_view label;
  // Maps to two flags of the spec: 'q' means neither acts nor edits, 'a' acts without editing, 'e'
  // does both.
  char kind;  // 'q' query, 'a' action, 'e' edit
  Availability available;
};

// Order matters: row i is compared with specs()[i], and the parameter checks below pick rows by
// fixed index. A row inserted in the middle shifts those indexes too.
const Row k_rows[] = {
    {"style.compositeFont.list", "List Composite Fonts", 'q', has_doc},
    {"style.compositeFont.set", "Set Composite Font", 'e', has_doc},
    {"style.exportTag", "Export Tagging", 'e', has_doc},
    {"style.paragraph.apply", "Apply Paragraph Style", 'e', has_text_or_frames},
    {"style.character.apply", "Apply Character Style", 'e', has_text_or_frames},
    {"style.paragraph.redefine", "Redefine Paragraph Style", 'e', has_text_or_frames},
    {"style.character.redefine", "Redefine Character Style", 'e', has_text_or_frames},
    {"style.paragraph.create", "New Paragraph Style…", 'e', has_doc},
    {"style.paragraph.edit", "Paragraph Style Options…", 'e', has_doc},
    {"style.paragraph.delete", "Delete Paragraph Style", 'e', has_doc},
    {"style.character.create", "New Character Style…", 'e', has_doc},
    {"style.character.edit", "Character Style Options…", 'e', has_doc},
    {"style.character.delete", "Delete Character Style", 'e', has_doc},
    {"style.list", "List Styles", 'q', has_doc},
    {"style.object.apply", "Apply Object Style", 'e', has_selection},
    {"style.object.create", "New Object Style…", 'e', has_doc},
    {"style.object.edit", "Object Style Options…", 'e', has_doc},
    {"style.object.clearOverrides", "Clear Object Style Overrides", 'e', has_selection},
    {"swatch.create", "New Color Swatch…", 'e', has_doc},
    {"swatch.new", "New Swatch", 'e', has_doc},
    {"object.gradient", "Gradient", 'e', has_selection},
    {"style.group", "Move to Group", 'e', has_doc},
    {"swatch.load", "Load Swatches…", 'e', has_doc},
    {"swatch.save", "Save Swatches for Exchange…", 'a', has_doc},
    {"object.color", "Apply Color", 'e', has_doc},
    {"color.sample", "Sample Color (Eyedropper)", 'e', has_text_or_selection},
    {"swatch.addToSwatches", "Add to Swatches", 'e', has_doc},
    {"swatch.options", "Swatch Options…", 'e', has_doc},
    {"swatch.addUnnamed", "Add Unnamed Colors", 'e', has_doc},
    {"swatch.delete", "Delete Swatch", 'e', has_doc},
    {"ink.list", "Ink Manager", 'q', has_doc},
    {"ink.options", "Ink Manager", 'e', has_doc},
    {"swatch.newColorGroup", "New Color Group", 'e', has_doc},
    {"swatch.moveToGroup", "Move to Color Group", 'e', has_doc},
    {"swatch.ungroupColorGroup", "Ungroup Color Group", 'e', has_doc},
    {"swatch.renameColorGroup", "Color Group Options", 'e', has_doc},
};

TEST(StyleTable, ThirtySixRowsInOrderWithTheirKindsAndTests) {
  const std::vector<CommandSpec> rows = specs();
  // Must be an ASSERT, since the loop indexes k_rows by the size of rows and would run past its
  // end if specs() had grown.
  ASSERT_EQ(rows.size(), std::size(k_rows));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& want = k_rows[i];
    const CommandSpec& got = rows[i];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.label, want.label);
    // For swatch.save, the one 'a' row, this expects acts true while the next check expects edits
    // false.
    EXPECT_EQ(got.acts, want.kind != 'q');
    EXPECT_EQ(got.edits, want.kind == 'e');
    EXPECT_EQ(got.available, want.available);
    EXPECT_FALSE(got.shortcut.has_value());
    EXPECT_TRUE(got.menu.empty());
    EXPECT_NE(got.run, &not_built) << "every row has its body";
  }
  // Parameter texts as declared, inner quotes and marks included.
  EXPECT_EQ(rows[2].params,
            R"~({style, character?: bool, tag?: p|h1…h6|blockquote|pre|li|… (span|em|strong|code|sup|sub… for characters; "" = automatic), class?, split?: bool (paragraphs: Split Document, EPUB only)} → the tagging)~");
  // Counting from 0, row 3 is style.paragraph.apply, 23 is swatch.save, 25 is color.sample and 35
  // is swatch.renameColorGroup.
  EXPECT_EQ(rows[3].params, "{name, clearOverrides?: bool}");
  EXPECT_EQ(rows[23].params, R"~({path?, names?: [swatch names] (default: all colour swatches)} → {base64} or writes `path` (.ase))~");
  // The Eyedropper passes "text" on to the colour body, so its keys name it.
  EXPECT_TRUE(std::string_view(rows[25].params).starts_with("{at: [x,y] (spread coords), spread?, target?: fill|stroke, ids?, matchFrom?: id, text?: bool} → "));
  EXPECT_EQ(rows[35].params, "{name, to}");
}

// Five ids lie outside "style." and "swatch."; this table declares every one of its ids, and no
// other family declares any of them.
TEST(StyleTable, ItsIdsAreItsOwnInTheRegistry) {
  // These views are read after the loop has ended, so an id must point at text that outlives the
  // loop's CommandSpec.
  std::vector<std::string_view> outside;
  std::set<std::string_view> ours;
  for (const CommandSpec& s : specs()) {
    ours.insert(s.id);
    if (!s.id.starts_with("style.") && !s.id.starts_with("swatch.")) outside.push_back(s.id);
  }
  // A vector, not a set, so the five ids must also come in table order.
  EXPECT_EQ(outside, (std::vector<std::string_view>{"object.gradient", "object.color", "color.sample", "ink.list",
                                                    "ink.options"}));
  // Counts over the whole registry, this table's own entries included, so the right count is 1 and
  // not 0.
  std::map<std::string_view, int> declared;
  for (const CommandSpec& s : command_specs())
    if (ours.contains(s.id)) ++declared[s.id];
  // An id absent from the registry gets no map entry at all, so only the difference in size
  // reveals it.
  EXPECT_EQ(declared.size(), ours.size());
  for (const auto& [id, count] : declared) EXPECT_EQ(count, 1) << id;
  // In the registry, the family stands whole, between the tab stops and the prepress family.
  const auto all = command_specs();
  const auto first = std::ranges::find(all, std::string_view("style.compositeFont.list"), &CommandSpec::id);
  // If the first id is not found, first equals end and the distance is 0, so the test stops here
  // before first is indexed.
  ASSERT_GE(all.end() - first, static_cast<std::ptrdiff_t>(std::size(k_rows)));
  for (std::size_t i = 0; i < std::size(k_rows); ++i) EXPECT_EQ(first[static_cast<std::ptrdiff_t>(i)].id, k_rows[i].id);
}

TEST(StyleTable, AvailabilityReasons) {
  // No document: every row.
  Session none{command_registry(), program_seams()};
  // The commands get an empty parameter object, yet the expected error speaks of the missing
  // document: availability has to be settled before parameters are looked at.
  for (const Row& r : k_rows) {
    const CmdResult got = none.execute(r.id, Value::object());
    ASSERT_FALSE(got) << r.id;
    EXPECT_EQ(got.error().text(), fmt::format("command `{}` is not available right now: no document open", r.id));
  }
  // A document with nothing selected.
  StyledStage stage("text");
  // Cleared explicitly, so that the reasons below do not depend on what the stage selects at the
  // start.
  stage.state().selection = {};
  // Lists just the rows that refuse without a selection. A row not found here is expected to
  // return nullopt, which means available.
  const std::map<std::string_view, std::string_view> reasons = {
      {"style.paragraph.apply", "select text or a text frame"}, {"style.character.apply", "select text or a text frame"},
      {"style.paragraph.redefine", "select text or a text frame"},
      {"style.character.redefine", "select text or a text frame"}, {"style.object.apply", "nothing selected"},
      {"style.object.clearOverrides", "nothing selected"}, {"object.gradient", "nothing selected"},
      {"color.sample", "nothing selected"}};
  for (const Row& r : k_rows) {
    SCOPED_TRACE(r.id);
    // Called directly, the test gives the bare reason, without the "command ... is not available"
    // wording that execute puts around it, and no command runs.
    const auto reason = r.available(stage.session);
    if (const auto it = reasons.find(r.id); it != reasons.end())
      EXPECT_EQ(reason, std::optional<std::string>(it->second));
    else
      EXPECT_EQ(reason, std::nullopt);
  }
  // The Eyedropper's test passes with a caret, a cell selection or a selected item.
  stage.select(1, 1);
  EXPECT_EQ(has_text_or_selection(stage.session), std::nullopt);
  // Drops the caret first, so that the next check can pass only because of the cell selection.
  stage.state().selection = {};
  // Both corners belong to a CellRange, so four zeros select the single cell (0, 0), not an empty
  // range.
  stage.state().selection.cells = doc::TableSel{stage.story, 1, doc::CellRange{0, 0, 0, 0}};
  EXPECT_EQ(has_text_or_selection(stage.session), std::nullopt);
  stage.state().selection = doc::Selection::of_items({stage.frame});
  EXPECT_EQ(has_text_or_selection(stage.session), std::nullopt);
}

}  // namespace
}  // namespace vt::engine::cmd::style
