// Cell and table styles: names made unique, settings read, a cell's look captured, styles applied,
// and edits followed by every cell and table using the style or one based on it, in one undo step.
// Steps run on the scenario runner, so every change also saves and reopens the same.

#include "base/json.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doc/styles.h"
#include "doc/table_styles.h"
#include "engine/cmd/table/styles.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;
namespace table = cmd::table;
using table_kit::GridDesk;
using table_kit::error_of;

/// The built-in cell style "[None]" and table style "[Basic Table]", which a new document has.
void builtin_styles(table_kit::Desk& desk) {
  const doc::Styles builtin = doc::Styles::builtin();
  // This writes straight into the session's document, not through a command. Both lists are
  // replaced whole, so call it before creating any style: a later call would drop the cell and
  // table styles made so far.
  doc::Styles& sheets = desk.state().doc.make_mut().styles_mut();
  sheets.cell = builtin.cell;
  sheets.table = builtin.table;
}

// Gives null when no cell style has the name. The pointer leads into the current document's style
// list, so look the style up again after an edit instead of keeping the pointer.
const doc::CellStyle* cell_style(const table_kit::Desk& desk, std::string_view name) {
  return desk.doc().styles->cell_style(name);
}

// A taken name gets a space and a number appended, counting from 2 until the result is free. Three
// creates without a name all want "Cell Style 1": the first gets it, the second gets 2, and the
// third finds 2 taken and gets 3.
TEST(TableStyleNames, RepeatedNamesGetTheFirstFreeNumber) {
  GridDesk desk(2, 2);
  builtin_styles(desk);
  std::vector<std::string> made;
  for (int k = 0; k < 3; ++k) made.push_back((*desk.session.execute("style.cell.create", Value::object()))["name"].get<std::string>());
  EXPECT_EQ(made, (std::vector<std::string>{"Cell Style 1", "Cell Style 1 2", "Cell Style 1 3"}));
  // The number is added to the whole name asked for, so a taken "Table Style 1 2" becomes "Table
  // Style 1 2 2", not "Table Style 1 3". Names differing in case are different names. "[None]" is
  // taken because builtin_styles put it there. The default name stands in for an absent name, but
  // a blank or empty one is refused.
  ASSERT_RAN(desk(R"(style.table.create {"name": "Table Style 1", "$expect": {"result": {"name": "Table Style 1"}}}
style.table.create {"$expect": {"result": {"name": "Table Style 1 2"}}}
style.table.create {"name": "Table Style 1 2", "$expect": {"result": {"name": "Table Style 1 2 2"}}}
style.table.create {"name": "table style 1", "$expect": {"result": {"name": "table style 1"}}}
style.cell.create {"name": "[None]", "$expect": {"result": {"name": "[None] 2"}}}
style.cell.create {"name": "  ", "$expect": {"error": "invalid parameters for `style.cell.create`: a style needs a name"}}
style.table.create {"name": "", "$expect": {"error": "invalid parameters for `style.table.create`: a style needs a name"}})"));
}

TEST(TableStyleFields, CellSettingsAreReadAsTheStyleCommandsRead) {
  GridDesk desk(2, 2);
  // Bad values are met in three ways. Numbers out of range are limited, names of other styles and
  // colors are stored unchecked, and a wrong `vj` or a `stroke` that is not an object refuses the
  // whole command. For `vj` even null is an error, not a way to leave it out.
  const auto made = desk(R"(style.cell.create {"name": "A", "tint": 1.4, "insets": [1, "x", -3, 4], "vj": "center", "fill": "Nowhere", "paragraphStyle": "Missing", "basedOn": "B", "firstBaseline": "capHeight", "firstBaselineMin": 2, "stroke": {"weight": 2, "color": "[Black]"}}
style.cell.create {"name": "V", "vj": null, "$expect": {"error": "invalid parameters for `style.cell.create`: vj: null is not one of `top`, `center`, `bottom`, `justify`"}}
style.cell.create {"name": "V", "vj": "middle", "$expect": {"error": "invalid parameters for `style.cell.create`: vj: \"middle\" is not one of `top`, `center`, `bottom`, `justify`"}}
style.cell.create {"name": "S", "stroke": 3, "$expect": {"error": "invalid parameters for `style.cell.create`: stroke must be an object"}})");
  ASSERT_TRUE(made) << made.error();
  const doc::CellStyle* a = cell_style(desk, "A");
  ASSERT_TRUE(a);
  // The tint given was 1.4, and 1 is the upper limit.
  EXPECT_EQ(a->fill_tint, 1.0f);
  // The insets are read one by one: "x" is not a number and -3 is below 0, so both become 0, while
  // the valid 1 and 4 around them stay.
  EXPECT_EQ(a->insets, (std::array<double, 4>{1, 0, 0, 4}));
  EXPECT_EQ(a->vj, doc::VerticalJustification::center);
  EXPECT_EQ(a->fill, "Nowhere");  // not looked up
  EXPECT_EQ(a->paragraph_style, "Missing");
  EXPECT_EQ(a->based_on, "B");
  EXPECT_EQ(a->first_baseline, doc::FirstBaseline::cap_height);
  EXPECT_EQ(a->first_baseline_min, 2.0);
  ASSERT_TRUE(a->stroke);
  EXPECT_EQ(a->stroke->weight, 2.0);
  EXPECT_EQ(a->stroke->color, "[Black]");
  // A refused create leaves no half-made style behind under its name.
  EXPECT_FALSE(cell_style(desk, "V"));
  // basedOn absent keeps it, null clears it; an edit keeps the name and reads no target.
  ASSERT_RAN(desk(R"(style.cell.edit {"name": "A", "fill": "[Paper]", "rows": [5, 9]}
style.cell.edit {"name": "A", "insets": 2})"));
  // The edit before this gave no `basedOn`, so the base from the create must survive it. Its
  // `rows` had no cells to pick, as an edit works on the style named.
  EXPECT_EQ(cell_style(desk, "A")->based_on, "B");
  // A single number sets all four insets.
  EXPECT_EQ(cell_style(desk, "A")->insets, (std::array<double, 4>{2, 2, 2, 2}));
  ASSERT_RAN(desk(R"(style.cell.edit {"name": "A", "basedOn": null})"));
  EXPECT_FALSE(cell_style(desk, "A")->based_on);
  // An edit needs an existing style; it does not create one under an unknown name.
  EXPECT_EQ(error_of(desk.session.execute("style.cell.edit", Value{{"name", "Z"}})),
            "invalid parameters for `style.cell.edit`: no cell style `Z`");
  // A name of another type counts as no name at all, so the message differs from the one for an
  // unknown style.
  EXPECT_EQ(error_of(desk.session.execute("style.cell.edit", Value{{"name", 3}})),
            "invalid parameters for `style.cell.edit`: missing name");
}

TEST(TableStyleFields, TableSettingsAreReadAsTheStyleCommandsRead) {
  GridDesk desk(2, 2);
  // A reference that is not a string, such as header 3, and a space given as text are dropped
  // without an error. In the edit, null means two things: for `body` it clears the reference, for
  // `altRows` it leaves the setting as it was.
  ASSERT_RAN(desk(R"(style.table.create {"name": "T", "body": "B", "header": 3, "altRows": {"first": 2, "firstColor": "[Black]", "next": 5000000000, "firstTint": -1}, "spaceBefore": -4, "spaceAfter": "6", "border": {"weight": 3}}
style.table.edit {"name": "T", "altRows": null, "body": null, "footer": "F"})"));
  const doc::TableStyle* t = desk.doc().styles->table_style("T");
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->alt_rows);
  EXPECT_EQ(t->alt_rows->first, 2U);
  EXPECT_EQ(t->alt_rows->first_color, "[Black]");
  EXPECT_EQ(t->alt_rows->first_tint, 0.0f);
  // 5000000000 does not fit in 32 bits. It is held at the largest value, 4294967295, where plain
  // wrapping would give 705032704.
  EXPECT_EQ(t->alt_rows->next, 4294967295U);
  // The create gave no color or tint for the `next` rows, so these two are the defaults.
  EXPECT_EQ(t->alt_rows->next_color, "[None]");
  EXPECT_EQ(t->alt_rows->next_tint, 1.0f);
  EXPECT_FALSE(t->body);
  EXPECT_FALSE(t->header);
  EXPECT_EQ(t->footer, "F");
  // A negative space is kept as given, unlike a negative cell inset, which becomes 0.
  EXPECT_EQ(t->space_before, -4.0);
  EXPECT_FALSE(t->space_after);
  ASSERT_TRUE(t->border);
  EXPECT_EQ(t->border->weight, 3.0);
  // The border was given a weight alone; the color is the default.
  EXPECT_EQ(t->border->color, "[Black]");
}

TEST(TableCellStyles, FromSelectionCopiesTheCellsLookUnderGivenSettings) {
  GridDesk desk(2, 2);
  ASSERT_RAN(desk(R"(table.setCell {"table": @T, "row": 1, "col": 1, "fill": "[Black]", "tint": 0.5, "insets": 7, "vj": "bottom", "stroke": {"weight": 4, "edges": "top"}})"));
  // `fromSelection` must be the boolean true. The text "true" in the second command counts as
  // absent, so its table, row and column have no effect and the style gets nothing but its name.
  ASSERT_RAN(desk(R"(style.cell.create {"name": "Look", "fromSelection": true, "table": @T, "row": 1, "col": 1, "insets": 1}
style.cell.create {"name": "Plain", "fromSelection": "true", "table": @T, "row": 1, "col": 1})"));
  const doc::CellStyle* look = cell_style(desk, "Look");
  ASSERT_TRUE(look);
  EXPECT_EQ(look->fill, "[Black]");
  EXPECT_EQ(look->fill_tint, 0.5f);
  EXPECT_EQ(look->insets, (std::array<double, 4>{1, 1, 1, 1}));  // the given setting wins
  EXPECT_EQ(look->vj, doc::VerticalJustification::bottom);
  ASSERT_TRUE(look->stroke);
  // The cell's stroke was set on its top edge alone, and that is enough for the style to take up
  // the weight.
  EXPECT_EQ(look->stroke->weight, 4.0);
  // The paragraph style comes from the text in the cell, read here from its first paragraph.
  EXPECT_EQ(look->paragraph_style, desk.t().cell(1, 1)->text.para_format(0).style);
  const doc::CellStyle* plain = cell_style(desk, "Plain");
  ASSERT_TRUE(plain);
  // Comparing with a default style that differs in name alone catches any setting that slipped in
  // from the cell.
  doc::CellStyle bare;
  bare.name = "Plain";
  EXPECT_EQ(*plain, bare);
}

/// A fill no style gives.
constexpr std::string_view k_own = "C=100 M=0 Y=0 K=0";

/// Three styles: Base, Child based on it, Other; table 1 cells (0, 0) Base, (0, 1) Child, (1, 0)
/// Other, (1, 1) none; then every cell a fill of its own.
struct Styled : GridDesk {
  Styled() : GridDesk(2, 2) {
    builtin_styles(*this);
    // The setCell comes last, so the four cells start from the same fill while three of them still
    // name a style. Any other fill seen later must then come from a style command run by the test.
    const auto made = (*this)(R"(style.cell.create {"name": "Base", "fill": "[Black]"}
style.cell.create {"name": "Child", "basedOn": "Base", "vj": "center"}
style.cell.create {"name": "Other", "fill": "[Paper]"}
style.cell.apply {"name": "Base", "table": @T, "row": 0, "col": 0, "$expect": {"result": {"cells": 1}}}
style.cell.apply {"name": "Child", "table": @T, "row": 0, "col": 1}
style.cell.apply {"name": "Other", "table": @T, "row": 1, "col": 0}
table.setCell {"table": @T, "rows": [0, 1], "cols": [0, 1], "fill": "C=100 M=0 Y=0 K=0"})");
    // The ASSERT macros return from the function and cannot be used in a constructor. A failed
    // set-up is therefore reported here while the test body still runs.
    EXPECT_TRUE(made) << made.error();
  }
  // The cell is looked up in the current document on each call. There is no check for a missing
  // cell, so the row and column must each be 0 or 1.
  [[nodiscard]] const doc::Cell& cell(std::size_t r, std::size_t c) const { return *t().cell(r, c); }
};

TEST(TableCellStyles, AnEditReachesTheStyleAndItsDependentsInOneStep) {
  Styled desk;
  // Counted after the set-up's own steps, so the difference below belongs to the edit alone.
  const std::size_t steps = desk.state().history.undo.size();
  const auto before = desk.state().doc;
  ASSERT_RAN(desk(R"(style.cell.edit {"name": "Base", "fill": "[Registration]", "tint": 0.25})"));
  EXPECT_EQ(desk.state().history.undo.size(), steps + 1);
  // The edited style's settings replace the fill the cell had of its own; that fill does not
  // shield it.
  EXPECT_EQ(desk.cell(0, 0).fill, "[Registration]");
  EXPECT_EQ(desk.cell(0, 1).fill, "[Registration]");  // through Child's chain
  EXPECT_EQ(desk.cell(0, 1).fill_tint, 0.25f);
  EXPECT_EQ(desk.cell(0, 1).vj, doc::VerticalJustification::center);
  EXPECT_EQ(desk.cell(0, 1).style, "Child");
  EXPECT_EQ(desk.cell(1, 0).fill, k_own);  // another style's cell keeps its own
  EXPECT_EQ(desk.cell(1, 1).fill, k_own);
  ASSERT_TRUE(desk.session.execute("edit.undo", Value::object()));
  // Undo puts back the very document held before the edit, not an equal copy, which is why
  // identity is compared.
  EXPECT_TRUE(desk.state().doc.same_object(before));
}

TEST(TableCellStyles, ApplyCountsCoveringCellsAndNoneNamesNoStyle) {
  Styled desk;
  // The region joins the two cells of row 0, with (0, 0) as the covering cell. Rows 0 to 1 of
  // column 0 then hold two covering cells, (0, 0) and (1, 0), which gives the count of 2.
  desk.t_mut().set_regions({{0, 0, 1, 2}});
  const CmdResult r = desk.run("style.cell.apply", Value{{"name", "Other"}, {"rows", {0, 1}}, {"cols", {0, 0}}});
  ASSERT_TRUE(r) << error_of(r);
  EXPECT_EQ(*r, (Value{{"cells", 2}}));
  // A copy, not a reference, because the next command changes this cell.
  const doc::Cell kept = desk.cell(1, 0);
  // Applying "[None]" empties the cell's style name and leaves its look alone, so the fill must
  // equal the one just kept.
  ASSERT_TRUE(desk.run("style.cell.apply", Value{{"name", "[None]"}, {"row", 1}, {"col", 0}}));
  EXPECT_EQ(desk.cell(1, 0).style, "");
  EXPECT_EQ(desk.cell(1, 0).fill, kept.fill);
  EXPECT_EQ(error_of(desk.run("style.cell.apply", Value{{"name", "Nope"}})),
            "invalid parameters for `style.cell.apply`: no cell style `Nope`");
  EXPECT_EQ(error_of(desk.run("style.cell.apply", Value::object())), "invalid parameters for `style.cell.apply`: missing name");
}

TEST(TableCellStyles, LoopsAndLostBasesStillResolveAndSave) {
  Styled desk;
  // Base based on Child: a loop. The edit ends, both cells follow, and the document saves and
  // reopens (the scenario runner checks that after every step).
  ASSERT_RAN(desk(R"(style.cell.edit {"name": "Base", "basedOn": "Child", "insets": 9}
style.cell.edit {"name": "Child", "fill": "[Paper]"}
style.cell.create {"name": "Self", "basedOn": "Self", "fill": "[Black]"}
style.cell.apply {"name": "Self", "table": @T, "row": 1, "col": 1}
style.cell.edit {"name": "Self", "tint": 0.5})"));
  EXPECT_EQ(desk.cell(0, 0).insets, (std::array<double, 4>{9, 9, 9, 9}));
  // Base's own fill wins over Child's; Child's justification reaches Base through the loop.
  EXPECT_EQ(desk.cell(0, 0).fill, "[Black]");
  // Base has no justification of its own. It is now based on Child, whose "center" it therefore
  // takes.
  EXPECT_EQ(desk.cell(0, 0).vj, doc::VerticalJustification::center);
  EXPECT_EQ(desk.cell(0, 1).fill, "[Paper]");
  EXPECT_EQ(desk.cell(1, 1).fill_tint, 0.5f);
  const auto pairs = std::vector<std::pair<std::string, std::optional<std::string>>>{
      {"Base", "Child"}, {"Child", "Base"}, {"Other", std::nullopt}, {"Self", "Self"}};
  // Child counts through its base, and the walk stops when it comes round again, so each name
  // appears once, in the order of the list.
  EXPECT_EQ(table::dependent_styles("Base", pairs), (std::vector<std::string>{"Base", "Child"}));
  EXPECT_EQ(table::dependent_styles("Self", pairs), (std::vector<std::string>{"Self"}));
  // A base renamed or deleted under its child: the child names a style that is not there, resolves
  // to its own settings, and no longer follows the old base's edits.
  Styled lost;
  {
    // The rename is made in the document itself, so neither Child's `basedOn` nor the style name
    // in cell (0, 0) follows it. Both are left pointing at "Base".
    doc::Styles& sheets = lost.state().doc.make_mut().styles_mut();
    for (doc::CellStyle& s : sheets.cell)
      if (s.name == "Base") s.name = "Renamed";
  }
  ASSERT_RAN(lost(R"(style.cell.edit {"name": "Renamed", "fill": "[Registration]"}
style.cell.edit {"name": "Child", "tint": 0.75})"));
  // Without its base Child gives no fill, so the later edit of Child leaves this cell's fill alone
  // too.
  EXPECT_EQ(lost.cell(0, 1).fill, k_own);  // Renamed's fill no longer reaches Child's cells
  EXPECT_EQ(lost.cell(0, 1).fill_tint, 0.75f);
  EXPECT_EQ(lost.cell(0, 0).fill, k_own);  // the cell still names "Base", which is gone
  {
    auto& list = lost.state().doc.make_mut().styles_mut().cell;
    std::erase_if(list, [](const doc::CellStyle& s) { return s.name == "Renamed"; });
  }
  // With the old base now deleted as well, Child can still be edited and its cell still follows.
  ASSERT_RAN(lost(R"(style.cell.edit {"name": "Child", "vj": "bottom"})"));
  EXPECT_EQ(lost.cell(0, 1).vj, doc::VerticalJustification::bottom);
}

TEST(TableCellStyles, DependentsAreFoundWithinTheChainLimit) {
  // S1 based on S0, S2 on S1, …: S31's walk names 32 styles before it reaches S0, S32's 33.
  std::vector<std::pair<std::string, std::optional<std::string>>> chain{{"S0", std::nullopt}};
  // Together with S0 this makes 41 styles in one line, more than a single walk may cover.
  for (int k = 1; k <= 40; ++k) chain.emplace_back(fmt::format("S{}", k), fmt::format("S{}", k - 1));
  const std::vector<std::string> found = table::dependent_styles("S0", chain);
  // The style itself counts toward the limit: S0 to S31 are 32 names. S32 would be the 33rd and is
  // left out.
  ASSERT_EQ(found.size(), doc::k_max_style_chain);
  EXPECT_EQ(found.front(), "S0");
  EXPECT_EQ(found.back(), "S31");
  EXPECT_EQ(table::dependent_styles("S40", chain), (std::vector<std::string>{"S40"}));
  // S40 is the farthest from S9, and its walk names 40 - 9 + 1 = 32 styles, just within the limit,
  // so none is lost.
  EXPECT_EQ(table::dependent_styles("S9", chain).size(), doc::k_max_style_chain);  // S9 to S40
  // A name not in the list gives an empty result, while a known style with nothing based on it
  // still gives itself.
  EXPECT_TRUE(table::dependent_styles("nobody", chain).empty());
}

TEST(TableTableStyles, ApplyAndEditReachEveryTableUsingTheStyle) {
  GridDesk desk(3, 2);
  // A second table in the same story, and a third that takes another style.
  desk.caret(0);
  const std::uint64_t second = (*desk.session.execute("table.insert", Value{{"rows", 2}, {"cols", 2}}))["table"].get<std::uint64_t>();
  desk.caret(0);
  const std::uint64_t third = (*desk.session.execute("table.insert", Value{{"rows", 2}, {"cols", 2}}))["table"].get<std::uint64_t>();
  const auto made = desk(R"(style.cell.create {"name": "Body", "fill": "[Black]"}
style.table.create {"name": "Grid", "body": "Body", "spaceBefore": 4}
style.table.create {"name": "Fine", "basedOn": "Grid", "spaceAfter": 2}
style.table.create {"name": "Apart", "spaceBefore": 1})");
  ASSERT_TRUE(made) << made.error();
  ASSERT_TRUE(desk.run("style.table.apply", Value{{"name", "Grid"}, {"rows", {0, 0}}}));
  ASSERT_TRUE(desk.session.execute("style.table.apply", Value{{"name", "Fine"}, {"table", second}}));
  ASSERT_TRUE(desk.session.execute("style.table.apply", Value{{"name", "Apart"}, {"table", third}}));
  // The table is looked up by key in the current text on each call, so the checks after an edit
  // see the new state. A key that is gone throws.
  const auto table_of = [&](std::uint64_t key) -> const doc::Table& { return *desk.text().tables.at(key); };
  // Rows [0, 0] still styles the whole table.
  for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(desk.t().cell(r, 1)->style, "Body") << r;
  EXPECT_EQ(desk.t().style, "Grid");
  EXPECT_EQ(table_of(second).options.space_after, 2.0);
  const std::size_t steps = desk.state().history.undo.size();
  ASSERT_RAN(desk(R"(style.table.edit {"name": "Grid", "spaceBefore": 12})"));
  // Two tables change, the one using Grid and the one using Fine, yet they share one undo step.
  EXPECT_EQ(desk.state().history.undo.size(), steps + 1);
  EXPECT_EQ(desk.t().options.space_before, 12.0);
  // Fine sets no `spaceBefore` of its own, so the new 12 reaches this table through Grid.
  EXPECT_EQ(table_of(second).options.space_before, 12.0);  // based on Grid
  EXPECT_EQ(table_of(third).options.space_before, 1.0);
  EXPECT_EQ(error_of(desk.run("style.table.apply", Value{{"name", "None such"}})),
            "invalid parameters for `style.table.apply`: no table style `None such`");
  EXPECT_EQ(error_of(desk.session.execute("style.table.edit", Value{{"name", "None such"}})),
            "invalid parameters for `style.table.edit`: no table style `None such`");
}

TEST(TableStyleStorage, CreatedStylesRoundTripTheirStoredForm) {
  GridDesk desk(2, 2);
  // Nearly every setting gets a value other than its default, so one lost in storage would show. C
  // is based on itself, and T and U on each other, because a loop must be stored as it stands.
  ASSERT_RAN(desk(R"(style.cell.create {"name": "C", "basedOn": "C", "fill": "[Black]", "tint": 0.3, "insets": [1, 2, 3, 4], "vj": "justify", "firstBaseline": "fixed", "firstBaselineMin": 5, "stroke": {"weight": 0.5, "type": "dotted"}, "paragraphStyle": "[Basic Paragraph]"}
style.table.create {"name": "T", "basedOn": "U", "header": "C", "body": "C", "footer": "C", "leftColumn": "C", "rightColumn": "C", "border": {"weight": 2}, "altRows": {"first": 3}, "spaceBefore": 1, "spaceAfter": 2}
style.table.create {"name": "U", "basedOn": "T"})"));
  const doc::Styles& sheets = *desk.doc().styles;
  for (const doc::CellStyle& s : sheets.cell) {
    // Reading starts from a default style, so a setting missing from the stored text stays at its
    // default and fails the comparison.
    doc::CellStyle back;
    // The style goes through actual text, not just a JSON value, so numbers such as the tint 0.3
    // must also survive being printed and parsed.
    ASSERT_TRUE(doc::read_json(*base::json::parse(base::json::to_text(s)), back)) << s.name;
    EXPECT_EQ(back, s) << s.name;
  }
  for (const doc::TableStyle& s : sheets.table) {
    doc::TableStyle back;
    ASSERT_TRUE(doc::read_json(*base::json::parse(base::json::to_text(s)), back)) << s.name;
    EXPECT_EQ(back, s) << s.name;
  }
  // A loop of table styles resolves too.
  EXPECT_EQ(sheets.resolve_table_style("U").space_after, 2.0);
}

}  // namespace
}  // namespace vt::engine
