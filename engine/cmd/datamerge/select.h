#pragma once
// Four small decisions of the data merge: which records it takes, where each goes when several share
// a page, which files an image field's value may name, and how a source's path is written relative
// to the document's folder. Pure: nothing here opens a file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/datamerge/parse.h"

namespace vt::engine::cmd::datamerge::parse {

/// Record indexes (from 0) for the options "records" ("all", "one" or "range"), "one" (a record
/// number from 1), "range" (e.g. "3, 1-2") and "limit". A range keeps the order of first mention
/// without repeats; its work is bounded by `total`, whatever numbers it names.
[[nodiscard]] Result<std::vector<std::size_t>> select_records(std::size_t total, std::string_view records,
                                                              std::uint32_t one, std::string_view range,
                                                              std::optional<std::uint32_t> limit);
/// An optional "+" and decimal digits up to 4,294,967,295, nothing else; else `bad record "{text}"`.
[[nodiscard]] Result<std::uint32_t> parse_record_no(std::string_view text);

/// The place of one record on the merged pages.
struct TileHit {
  /// In the selected list, from 0.
  std::size_t index = 0;
  std::size_t page = 0;
  /// The copy's offset from the template, in points, y growing downwards.
  double dx = 0;
  double dy = 0;
  std::int32_t col = 0;
  std::int32_t row = 0;
  friend bool operator==(const TileHit&, const TileHit&) = default;
};

/// Lengths in points, page coordinates with y growing downwards.
struct TileSpec {
  /// Around the template's items: left, top, right, bottom.
  std::array<double, 4> bounds{};
  /// Width, height.
  std::array<double, 2> page{};
  /// Top, right, bottom, left.
  std::array<double, 4> insets{};
  double column_spacing = 0;
  double row_spacing = 0;
  std::size_t count = 0;
  /// Rows first; false fills a column, then the next.
  bool across = true;
};

struct Tiling {
  std::vector<TileHit> hits;
  std::size_t pages = 0;
  /// No two records share a page because not even a second copy fits.
  bool one_per_page = false;
};

/// Slack in the fit tests, in points.
inline constexpr double k_fit_tolerance = 0.01;

[[nodiscard]] Tiling tile(const TileSpec& request);

struct Slot {
  std::int32_t col = 0;
  std::int32_t row = 0;
  bool new_page = false;
  friend bool operator==(const Slot&, const Slot&) = default;
};
/// The slot after (col, row): along the row (across) or down the column first, then the other way,
/// else a new page. The tests tell whether a column or row index fits.
[[nodiscard]] Slot next_slot(std::int32_t col, std::int32_t row, bool across,
                             const std::function<bool(std::int32_t)>& col_fits,
                             const std::function<bool(std::int32_t)>& row_fits);

/// Up to three paths an image field's value may name, in the order to try: the value as an absolute
/// path, then against the data file's folder, then against the document's folder; each through the
/// link-path resolution, refusals and repeats left out.
[[nodiscard]] std::vector<std::filesystem::path> image_candidates(
    std::string_view value, const std::optional<std::filesystem::path>& data_folder,
    const std::optional<std::filesystem::path>& document_folder);

/// `path` written relative to `folder`, lexically (nothing made absolute, no link followed); the
/// path's last component when it is the folder itself. Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string relative_between(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace vt::engine::cmd::datamerge::parse
