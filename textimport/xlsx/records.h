#pragma once
// A worksheet read as rows of texts for data merge: the first row holding cells is the header, the
// other rows holding text are records. The sheet is streamed: the header's width is followed as the
// cells come, the record rows are counted as they start, and past the row limit or the held budget
// no cell is kept, so a large sheet is refused without being held whole.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt::textimport::xlsx {

using Rows = std::vector<std::vector<std::string>>;

struct RecordLimits {
  std::size_t fields = 200;
  std::size_t records = 100'000;
  /// Cells held while reading: as many as the widest table of records holds, one extra value each.
  std::size_t held_cells = (200 + 1) * (100'000 + 1);
  /// Text held while reading, in bytes.
  std::size_t held_text = std::size_t{64} << 20;
};

struct RecordsError {
  enum class Kind : std::uint8_t {
    unreadable,        ///< `reason` says why, as `ImportError`'s unreadable reason
    too_many_columns,  ///< `count` is the header's width
    too_many_rows,     ///< more data rows than the limit
  };
  Kind kind = Kind::unreadable;
  std::string reason;
  std::uint64_t count = 0;
  friend bool operator==(const RecordsError&, const RecordsError&) = default;
};

/// A cell of a row as read: its column and text.
struct RowCell {
  std::uint64_t col = 0;
  std::string text;
};
/// `width` texts, each cell in [first, first + width) at column - first (a later one replacing an
/// earlier), then the non-empty texts of the cells outside, in their order.
[[nodiscard]] std::vector<std::string> place_row(std::span<const RowCell> cells, std::uint64_t first,
                                                 std::size_t width);

/// The sheet of that name (the first without one), header first, blank rows left out.
[[nodiscard]] std::expected<Rows, RecordsError> xlsx_records(std::span<const std::uint8_t> bytes,
                                                             const std::optional<std::string>& sheet,
                                                             const RecordLimits& limits = {});

}  // namespace vt::textimport::xlsx
