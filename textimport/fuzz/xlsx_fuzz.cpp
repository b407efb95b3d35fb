// A workbook's bytes both ways: placed as a table and read as data-merge rows. A refusal says why;
// a placed table stays within the placing limits, and the rows within the header and row limits.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/fault.h"
#include "doc/table_grid.h"
#include "textimport/fuzz/check.h"
#include "textimport/xlsx/import.h"
#include "textimport/xlsx/records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace xlsx = vt::textimport::xlsx;
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto imported = xlsx::import(bytes); !imported) {
    VT_CHECK(!imported.error().text().empty(), "a refusal says why");
  } else {
    vt::textimport::fuzz::check_imported(*imported, vt::textimport::fuzz::k_package_text, false, true);
    for (std::size_t i = 0; i < imported->story.para_formats().size(); ++i)
      if (const vt::doc::Table* t = imported->story.para_table(i))
        VT_CHECK(t->nrows() * t->ncols() <= xlsx::k_max_placed_cells && t->ncols() <= vt::doc::k_max_table_columns,
                 "the placed table keeps the placing limits");
  }
  const xlsx::RecordLimits limits;
  auto rows = xlsx::xlsx_records(bytes, std::nullopt, limits);
  if (!rows) {
    VT_CHECK(rows.error().kind != xlsx::RecordsError::Kind::unreadable || !rows.error().reason.empty(),
             "a refusal says why");
    return 0;
  }
  VT_CHECK(!rows->empty() && rows->front().size() <= limits.fields, "the header is within its limit");
  VT_CHECK(rows->size() <= limits.records + 1, "the data rows are within their limit");
  for (const auto& row : *rows) VT_CHECK(row.size() >= rows->front().size(), "every row is at least as wide as the header");
  return 0;
}
