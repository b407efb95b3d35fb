// The import's table-cell budget spent by tables read one after another (no count set beforehand),
// on both sides of its end, and the shrunk-table messages on both sides of their cap.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "idml/import/importer.h"
#include "idml/import/tables.h"

namespace vt::idml::import {
namespace {

using xml::El;

/// A `Table` of `rows` × `cols` `Row` and `Column` elements; the cells are the model's empty ones.
El table_el(std::size_t rows, std::size_t cols) {
  El t = El::make("Table").attr("Self", "tb");
  for (std::size_t r = 0; r < rows; ++r) t.push(El::make("Row").attr("Name", fmt::format("{}", r)));
  for (std::size_t c = 0; c < cols; ++c) t.push(El::make("Column").attr("Name", fmt::format("{}", c)));
  return t;
}

struct Sized {
  std::size_t rows, cols;
};

/// Reads the tables in order with one importer and answers each one's size as read.
std::vector<std::optional<Sized>> read_in_turn(Importer& im, const std::vector<Sized>& claimed) {
  std::vector<std::optional<Sized>> out;
  for (std::size_t i = 0; i < claimed.size(); ++i) {
    const auto t = im.table(table_el(claimed[i].rows, claimed[i].cols), fmt::format("story st{}", i));
    out.push_back(t ? std::optional<Sized>(Sized{t->nrows(), t->ncols()}) : std::nullopt);
  }
  return out;
}

/// 399 tables of 20 × 50 cells, then one of `last_rows` × 1: each table is dropped once read, so
/// the budget is spent by real tables while only one is held at a time.
std::vector<Sized> filling(std::size_t last_rows) {
  std::vector<Sized> claimed(399, Sized{20, 50});
  claimed.push_back({last_rows, 1});
  return claimed;
}

TEST(IdmlTableBudget, TablesFillingTheBudgetReadWholeAndOneCellMoreShrinksTheLast) {
  // 399,000 + 1,000 cells: the budget exactly, every table whole.
  {
    Importer im({}, {});
    const auto got = read_in_turn(im, filling(1000));
    ASSERT_EQ(got.size(), 400u);
    for (std::size_t i = 0; i + 1 < got.size(); ++i) {
      ASSERT_TRUE(got[i]) << i;
      ASSERT_EQ(got[i]->rows * got[i]->cols, 1000u) << i;
    }
    ASSERT_TRUE(got.back());
    EXPECT_EQ(got.back()->rows, 1000u);
    EXPECT_EQ(im.table_cells_used, k_table_cell_budget);
    EXPECT_TRUE(im.warnings.entries().empty()) << fmt::format("{}", fmt::join(im.warnings.entries(), "; "));
    // The budget spent: the next tables are not read, and that is said once.
    EXPECT_FALSE(im.table(table_el(1, 1), "story late"));
    EXPECT_FALSE(im.table(table_el(3, 3), "story later"));
    EXPECT_EQ(im.warnings.entries(),
              (std::vector<std::string>{"the tables in this file claim more than 400000 cells between them: the rest of them were not read"}));
  }
  // One cell more: the last table loses the row that does not fit, with its own entry.
  {
    Importer im({}, {});
    const auto got = read_in_turn(im, filling(1001));
    ASSERT_TRUE(got.back());
    EXPECT_EQ(got.back()->rows, 1000u);
    EXPECT_EQ(got.back()->cols, 1u);
    EXPECT_EQ(im.table_cells_used, k_table_cell_budget);
    EXPECT_EQ(im.warnings.entries(), (std::vector<std::string>{"a table of 1001 rows and 1 columns was read as 1000 x 1: more than the "
                                                               "tables in one file can hold between them"}));
  }
}

TEST(IdmlTableBudget, TheNineteenthShrunkTableIsNamedAndTheTwentiethSummed) {
  Importer im({}, {});
  const El wide = table_el(1, 2000);
  const std::string one = "a table of 1 rows and 2000 columns was read as 1 x 1000: more than a table can hold";
  const std::string summary = "more than 20 tables were read smaller than this file claims";
  for (std::size_t n = 1; n <= 22; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(im.table(wide, fmt::format("story st{}", n)));
    const auto entries = im.warnings.entries();
    if (n <= k_cut_tables_reported) {
      ASSERT_EQ(entries.size(), n);
      EXPECT_EQ(entries.back(), one);
    } else {
      ASSERT_EQ(entries.size(), k_cut_tables_reported + 1);
      EXPECT_EQ(entries.back(), summary);
      EXPECT_EQ(entries[k_cut_tables_reported - 1], one);
    }
  }
}

}  // namespace
}  // namespace vt::idml::import
