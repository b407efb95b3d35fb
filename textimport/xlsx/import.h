#pragma once
// The spreadsheet importer: the first worksheet of an Excel workbook placed as one table of cell
// texts, and the pieces the data-merge reader shares with it. A worksheet is read as a pull over
// the tokens, one cell at a time, so the collecting limits are judged before the cells are held.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/archive.h"
#include "format/xml/tokens.h"
#include "textimport/imported.h"
#include "textimport/ooxml/tree.h"

namespace vt::textimport::xlsx {

/// Non-empty cells `import` collects.
inline constexpr std::size_t k_max_cells = 400'000;
/// Text of the collected cells, in bytes.
inline constexpr std::size_t k_max_text = std::size_t{64} << 20;
/// Cells placed; rows placed are this divided by the columns placed.
inline constexpr std::size_t k_max_placed_cells = 100'000;
inline constexpr double k_column_width = 72.0;

struct CellRef {
  std::uint64_t row = 0;
  std::uint64_t col = 0;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};
/// The zero-based position of a reference such as "B3"; none for "A0", "7", "", trailing text or
/// overflow. Columns past the sheet's last are still numbers.
[[nodiscard]] std::optional<CellRef> cell_ref(std::string_view text);

/// The joined "t" texts of a shared-string item or inline string, and of its "r" runs.
[[nodiscard]] std::string string_item(ooxml::El item);

/// What a "c" element holds for its value.
struct CellXml {
  std::string type;                      ///< the "t" attribute; empty when absent
  std::string v;                         ///< the first "v" child's text; empty when absent
  std::optional<std::string> inline_str;  ///< `string_item` of the "is" child
};
/// The cell's text by its type: shared and inline strings, "str", booleans, else the number rule.
[[nodiscard]] std::string value(const CellXml& cell, std::span<const std::string> shared_strings);
/// The number rule: 15 significant digits, then the shortest text reading back, plain from 1e-9 to
/// below 1e15, else with "E" and a signed exponent; `v` as written when it is not a finite number.
[[nodiscard]] std::string number_text(std::string_view v);

/// One cell of a worksheet, at its reference or, without a valid one, at its place.
struct SheetCell {
  CellRef at;
  CellXml xml;
};
/// The cells of a worksheet part in document order. Its errors read as the tree's do.
class SheetCells {
 public:
  SheetCells(std::string_view xml, std::string_view part);
  /// The next cell; none at the end of the part.
  [[nodiscard]] std::expected<std::optional<SheetCell>, std::string> next();

 private:
  [[nodiscard]] std::string fail(const format::xml::Error& e) const;
  static void text_into(std::string& out, const format::xml::Token& t);
  format::xml::Tokenizer tokens_;
  std::string_view part_;
  std::vector<std::string_view> open_;  ///< local names, views of the part
  std::uint64_t rows_ = 0;   ///< "row" elements under "sheetData" met so far
  std::uint64_t cells_ = 0;  ///< "c" elements of the current row met so far
  bool done_ = false;
};

/// A workbook opened with its shared strings, for both readers.
struct Workbook {
  format::Archive archive;
  std::vector<std::string> shared_strings;
};
[[nodiscard]] std::expected<Workbook, std::string> open_workbook(std::span<const std::uint8_t> bytes);
/// "xl/{target}" for a relationship target, leading "/" removed, "xl/" not doubled.
[[nodiscard]] std::string sheet_part(std::string_view target);
/// The named part's text; "no {} (not an Excel workbook)" when it is absent.
[[nodiscard]] std::expected<std::string, std::string> sheet_text(format::Archive& archive, const std::string& part);

/// Fails (unreadable) only when the package, its shared strings or its worksheet cannot be read;
/// the limits are warnings and an empty sheet places one empty cell.
[[nodiscard]] ImportResult import(std::span<const std::uint8_t> bytes);

}  // namespace vt::textimport::xlsx
