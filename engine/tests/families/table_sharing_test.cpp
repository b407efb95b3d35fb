// Undo and redo of structure edits and cell writes on a table of 250,000 cells, whose versions in
// the history share every cell they did not change: each version must come back as it was.

#include "base/json.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "doc/table_grid.h"
#include "engine/session.h"
#include "engine/tests/families/table_kit.h"

namespace vt::engine {
namespace {

using base::json::Value;

/// A hash of what the edits change, read cell by cell and so blind to which cells are shared.
std::uint64_t fingerprint(const doc::Table& t) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&](std::string_view bytes) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;
  };
  const auto num = [&](double v) { mix(std::string_view(reinterpret_cast<const char*>(&v), sizeof v)); };
  for (const doc::Row& r : t.rows) num(r.height + 10.0 * static_cast<double>(r.kind));
  for (const doc::Column& c : t.columns) num(c.width);
  for (const doc::Cell& c : t.cells) {
    num(c.row_span * 65536.0 + c.col_span);
    mix(c.fill);
    num(c.fill_tint);
    for (double inset : c.insets) num(inset);
    for (std::size_t side = 0; side < 4; ++side) {
      num(c.strokes[side].weight);
      mix(c.strokes[side].color);
      num(c.stroke_priorities[side] + (c.stroke_defined[side] ? 0.5 : 0.0));
    }
    mix(c.text.text());
  }
  return h;
}

TEST(TableSharing, UndoAndRedoOnABigTableRestoreEveryVersion) {
  table_kit::Desk desk("ab");
  std::uint64_t key = 0;
  {
    doc::Document& d = desk.state().doc.make_mut();
    key = d.alloc();
    ASSERT_TRUE(d.story_mut(desk.story)->insert_table(0, doc::Table::make(key, 999, 250, 0, 0, 500)));
  }
  desk.state().history.limit = 64;
  const auto table = [&]() -> const doc::Table& { return *desk.text().tables.at(key); };
  const auto at = [&](std::size_t r, std::size_t c) { desk.select(0, 0, doc::CellAddr{key, r, c}); };
  const auto run = [&](std::string_view id, Value params) {
    auto r = desk.session.execute(id, params);
    ASSERT_TRUE(r) << id << ": " << r.error().text();
  };

  // The undo depth after each edit, with the table as it then was.
  std::vector<std::pair<std::size_t, std::uint64_t>> versions{{desk.state().history.undo.size(), fingerprint(table())}};
  const auto noted = [&] { versions.push_back({desk.state().history.undo.size(), fingerprint(table())}); };

  at(500, 125);
  run("table.insertRow", Value::object());
  noted();
  run("table.merge", Value{{"rows", {500, 509}}, {"cols", {125, 134}}});
  noted();
  at(10, 20);
  run("table.setCell", Value{{"fill", "[Black]"}, {"text", "written"}});
  noted();
  run("table.deleteColumn", Value{{"col", 3}});
  noted();
  run("table.setCell", Value{{"rows", {200, 299}}, {"cols", {100, 199}}, {"stroke", {{"weight", 2}, {"color", "[Black]"}}}});
  noted();
  at(999, 248);
  run("table.nextCell", Value::object());
  noted();
  run("table.splitHorizontally", Value{{"row", 500}, {"col", 125}});
  noted();
  run("table.unmerge", Value{{"rows", {500, 509}}, {"cols", {125, 134}}});
  noted();
  run("table.moveRow", Value{{"from", 700}, {"to", 5}});
  noted();
  at(0, 0);
  run("table.convertRowsToHeader", Value{{"rows", {0, 1}}});
  noted();
  ASSERT_EQ(table().check(), std::nullopt);
  ASSERT_GE(versions.size(), 11u);

  // Back through every step, then forward again, each version as it was when made.
  const auto expect_version = [&](std::size_t i) {
    EXPECT_EQ(desk.state().history.undo.size(), versions[i].first) << "version " << i;
    EXPECT_EQ(fingerprint(table()), versions[i].second) << "version " << i;
  };
  for (std::size_t i = versions.size() - 1; i-- > 0;) {
    while (desk.state().history.undo.size() > versions[i].first)
      ASSERT_TRUE(desk.session.execute("edit.undo", Value::object()));
    expect_version(i);
  }
  for (std::size_t i = 1; i < versions.size(); ++i) {
    while (desk.state().history.undo.size() < versions[i].first)
      ASSERT_TRUE(desk.session.execute("edit.redo", Value::object()));
    expect_version(i);
  }
  // Every version differs from the one before: each edit changed the table.
  for (std::size_t i = 1; i < versions.size(); ++i) EXPECT_NE(versions[i].second, versions[i - 1].second) << i;
}

// Cells never written share one object. A write over a range of them makes one copy per distinct
// outcome (here the range's cells alike, and each side's neighbours mirrored alike), where a table
// of distinct but equal cells takes a copy per cell written; both end cell for cell the same.
TEST(TableSharing, ARangeWriteOnSharedCellsMakesOneCopyPerOutcome) {
  const auto written = [](bool shared) {
    table_kit::Desk desk("ab");
    doc::Document& d = desk.state().doc.make_mut();
    const std::uint64_t key = d.alloc();
    doc::Table t = doc::Table::make(key, 30, 30, 0, 0, 300);
    if (!shared)
      for (std::size_t i = 0; i < t.cells.size(); ++i) (void)t.cells.mut(i);
    EXPECT_EQ(t.cells.distinct(), shared ? 1u : 900u);
    EXPECT_TRUE(d.story_mut(desk.story)->insert_table(0, std::move(t)));
    desk.select(0, 0, doc::CellAddr{key, 0, 0});
    const auto r = desk.session.execute(
        "table.setCell", Value{{"rows", {10, 19}}, {"cols", {10, 19}}, {"fill", "[Black]"}, {"text", "x"},
                               {"stroke", {{"weight", 2}, {"color", "[Black]"}}}});
    EXPECT_TRUE(r) << r.error().text();
    return *desk.text().tables.at(key);
  };
  const doc::Table shared = written(true);
  const doc::Table distinct = written(false);
  EXPECT_EQ(shared.cells, distinct.cells);
  // The untouched default, the range's one copy, and one for each side's mirrored neighbours.
  EXPECT_EQ(shared.cells.distinct(), 1u + 1u + 4u);
  EXPECT_EQ(distinct.cells.distinct(), 900u);
}

}  // namespace
}  // namespace vt::engine
