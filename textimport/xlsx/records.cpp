/*
 * Reads one worksheet into a header row and records, in one pass over the cells and then a placing
 * step. `chosen_sheet` finds the worksheet part through the workbook and its relationships, and
 * `xlsx_records` gathers that part's cells in a map keyed by row. The header is the lowest row
 * with a cell, which is known only once the last cell is read, so placing waits until then.
 * `place_row` lines each row up with the header's columns.
 */
#include "textimport/xlsx/records.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "textimport/marks.h"
#include "textimport/ooxml/package.h"
#include "textimport/ooxml/tree.h"
#include "textimport/xlsx/import.h"

namespace vt::textimport::xlsx {

namespace {

RecordsError unreadable(std::string reason) { return {RecordsError::Kind::unreadable, std::move(reason), 0}; }

/// The part's tree, or the reason: absent is `missing`.
std::expected<ooxml::Tree, std::string> required_tree(format::Archive& archive, std::string_view name,
                                                      std::string missing) {
  auto text = ooxml::part(archive, name);
  if (!text) return std::unexpected(std::move(text.error()));
  if (!*text) return std::unexpected(std::move(missing));
  return ooxml::parse(std::move(**text), name);
}

/// The worksheet part of the named sheet, or the first.
std::expected<std::string, std::string> chosen_sheet(format::Archive& archive, const std::optional<std::string>& name) {
  auto workbook = required_tree(archive, "xl/workbook.xml", "no xl/workbook.xml (not an Excel workbook)");
  if (!workbook) return std::unexpected(std::move(workbook.error()));
  std::optional<std::pair<std::string, std::string>> chosen;  // name, id
  if (const auto sheets = workbook->root().child("sheets"))
    sheets->els([&](ooxml::El s) {
      // The first match in document order wins. A sheet lacking a name or an id is passed over,
      // even when no name was asked for.
      if (chosen || s.name() != "sheet") return;
      const auto n = s.attr("name"), id = s.attr("id");
      if (n && id && (!name || *n == *name)) chosen.emplace(std::string(*n), std::string(*id));
    });
  if (!chosen) return std::unexpected(name ? fmt::format("no worksheet \"{}\"", *name) : "the workbook has no sheets");
  auto rels = required_tree(archive, "xl/_rels/workbook.xml.rels", "no workbook relationships");
  if (!rels) return std::unexpected(std::move(rels.error()));
  std::optional<std::string> target;
  bool found = false;
  rels->root().els([&](ooxml::El rel) {
    // The first relationship with the sheet's id settles the search, even one without a target,
    // which then ends in the "has no file" error.
    if (found || rel.attr("Id") != chosen->second) return;
    found = true;
    if (const auto t = rel.attr("Target")) target = std::string(*t);
  });
  if (!target) return std::unexpected(fmt::format("worksheet \"{}\" has no file", chosen->first));
  return sheet_part(*target);
}

}  // namespace

// With `first` 1 and `width` 3, cells "x" at column 0 and "y" at column 2 give "", "y", "", "x". A
// row can therefore come out longer than the header.
std::vector<std::string> place_row(std::span<const RowCell> cells, std::uint64_t first, std::size_t width) {
  std::vector<std::string> out(width);
  std::vector<std::string> extra;
  for (const RowCell& c : cells) {
    // An empty text is written too, which is how a later empty cell blanks an earlier one in its
    // column.
    if (c.col >= first && c.col - first < width)
      out[c.col - first] = c.text;
    else if (!c.text.empty())
      extra.push_back(c.text);
  }
  out.insert(out.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
  return out;
}

std::expected<Rows, RecordsError> xlsx_records(std::span<const std::uint8_t> bytes,
                                               const std::optional<std::string>& sheet,
                                               const RecordLimits& limits) {
  auto wb = open_workbook(bytes);
  if (!wb) return std::unexpected(unreadable(std::move(wb.error())));
  auto part = chosen_sheet(wb->archive, sheet);
  if (!part) return std::unexpected(unreadable(std::move(part.error())));
  auto xml = sheet_text(wb->archive, *part);
  if (!xml) return std::unexpected(unreadable(std::move(xml.error())));

  // Rows holding text, with their cells from the first non-empty one on (an empty cell after it
  // may still blank a position). The header row is followed apart: only its columns matter.
  std::map<std::uint64_t, std::vector<RowCell>> held;
  bool any = false, over_rows = false;
  std::uint64_t header = 0, first = 0, last = 0;
  std::size_t held_cells = 0, held_text = 0;
  // `SheetCells` keeps views into these strings, so both must outlive the loop.
  SheetCells cells(*xml, *part);
  for (;;) {
    auto c = cells.next();
    if (!c) return std::unexpected(unreadable(std::move(c.error())));
    if (!*c) break;
    const CellRef at = (*c)->at;
    // Rows may come in any order: if row 2 follows row 5, it takes over as header and its columns
    // are measured afresh.
    if (!any || at.row < header) {
      // A header displaced by an earlier row is a record only if it holds text.
      if (const auto old = held.find(header); any && old != held.end() &&
                                               std::ranges::none_of(old->second, [](const RowCell& rc) { return !rc.text.empty(); }))
        held.erase(old);
      header = at.row;
      first = last = at.col;
    } else if (at.row == header) {
      first = std::min(first, at.col);
      last = std::max(last, at.col);
    }
    any = true;
    // Past the row limit the pass still runs to the end, since a later cell can widen or replace
    // the header and a width error is reported ahead of the row error.
    if (over_rows) continue;
    std::string text = value((*c)->xml, wb->shared_strings);
    auto row = held.find(at.row);
    // Only the header row is kept without text; in another row an empty cell may blank a held one.
    if (text.empty() && row == held.end() && at.row != header) continue;
    if (row == held.end()) {
      row = held.try_emplace(at.row).first;
      // Rows other than the header never lose their text, so the count only grows.
      if (held.size() - (held.contains(header) ? 1 : 0) > limits.records) {
        // With a limit of 2, a header and three other rows give 4 - 1 = 3 and end up here.
        // Clearing invalidates `row`, so the `continue` must come before its next use.
        over_rows = true;
        held.clear();
        continue;
      }
    }
    // `held_text` never passes its limit, so this subtraction can't wrap.
    if (held_cells >= limits.held_cells || text.size() > limits.held_text - held_text)
      return std::unexpected(unreadable(fmt::format("the worksheet holds more than {} cells or {} MB of text",
                                                    limits.held_cells, limits.held_text >> 20)));
    ++held_cells;
    held_text += text.size();
    row->second.push_back({at.col, strip_story_marks(text)});
  }
  if (!any) return std::unexpected(unreadable("the worksheet is empty"));
  // A header from B to D gives 3 - 1 + 1 = 3; gaps and empty cells count towards the width.
  const std::uint64_t width = last - first + 1;
  if (width > limits.fields) return std::unexpected(RecordsError{RecordsError::Kind::too_many_columns, {}, width});
  if (over_rows) return std::unexpected(RecordsError{RecordsError::Kind::too_many_rows, {}, 0});

  Rows out;
  const auto head = held.find(header);
  out.push_back(place_row(head != held.end() ? std::span<const RowCell>(head->second) : std::span<const RowCell>(),
                          first, static_cast<std::size_t>(width)));
  // The map runs in ascending row number, so the records do too, whatever the order of the cells
  // in the part.
  for (auto& [r, row_cells] : held) {
    if (r == header) continue;
    std::vector<std::string> placed = place_row(row_cells, first, static_cast<std::size_t>(width));
    // A held row can still be blank here, for instance when an empty cell replaced its only text.
    if (std::ranges::any_of(placed, [](const std::string& s) { return !s.empty(); })) out.push_back(std::move(placed));
    row_cells = {};
  }
  return out;
}

}  // namespace vt::textimport::xlsx
