/*
 * Turns the merge's options into a list of record indexes, spreads those records over pages, lists
 * the paths an image value may name, and writes one path relative to another. Numbers are checked
 * against the table's size before they become indexes. Tiling then walks from slot to slot,
 * feeding each slot into the step that gives the next, with the fit tests passed in as functions.
 * No state is kept between calls.
 */
#include "engine/cmd/datamerge/select.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/utf8.h"
#include "engine/io.h"

namespace vt::engine::cmd::datamerge::parse {
namespace {

std::string out_of_range(std::uint64_t n) { return fmt::format("record {} is out of range", n); }

/// The indexes of a "range" text, in the order first named.
Result<std::vector<std::size_t>> ranges(std::size_t total, std::string_view text) {
  text = trim_white_space(text);
  if (text.empty()) return std::unexpected(std::string("no records"));
  std::vector<std::size_t> picked;
  // One flag per record finds a repeat without searching `picked`: "3, 1-4" gives the indexes 2,
  // 0, 1, 3.
  std::vector<bool> seen(total, false);
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = trim_white_space(text.substr(0, comma));
    // Empty pieces are skipped, so "1,,2" and a trailing comma pass. Commas alone leave the list
    // empty, which select_records refuses.
    if (!piece.empty()) {
      std::uint32_t start = 0, end = 0;
      // The first dash splits the piece. A second dash stays in the right half, where
      // parse_record_no refuses it, as it refuses the empty half of "3-" or "-3".
      if (const std::size_t dash = piece.find('-'); dash != std::string_view::npos) {
        auto a = parse_record_no(trim_white_space(piece.substr(0, dash)));
        if (!a) return std::unexpected(std::move(a.error()));
        auto b = parse_record_no(trim_white_space(piece.substr(dash + 1)));
        if (!b) return std::unexpected(std::move(b.error()));
        if (*b < *a) return std::unexpected(fmt::format("range {}-{} is reversed", *a, *b));
        start = *a;
        end = *b;
      } else {
        auto n = parse_record_no(piece);
        if (!n) return std::unexpected(std::move(n.error()));
        start = end = *n;
      }
      // The first number past the table fails, so a wide range costs no more than the table.
      for (std::uint64_t n = start; n <= end; ++n) {
        // Zero passes the number parser, so it has to be stopped here: n - 1 would wrap around and
        // index far outside `seen`.
        if (n < 1 || n > total) return std::unexpected(out_of_range(n));
        if (!seen[n - 1]) {
          seen[n - 1] = true;
          picked.push_back(static_cast<std::size_t>(n - 1));
        }
      }
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return picked;
}

// Stays at the largest index, since signed overflow is undefined. next_slot takes an unchanged
// index to mean there is no further slot that way.
std::int32_t step_up(std::int32_t v) { return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1; }

}  // namespace

// Nothing is trimmed here, so a blank refuses the text and `ranges` strips its pieces first.
Result<std::uint32_t> parse_record_no(std::string_view text) {
  const auto bad = [&] { return std::unexpected(fmt::format("bad record \"{}\"", text)); };
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return bad();
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return bad();
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit value can't overflow however long the text is.
    if (value > std::numeric_limits<std::uint32_t>::max()) return bad();
  }
  return static_cast<std::uint32_t>(value);
}

// The limit cuts the list after the choice is made: range "3, 1-2" with limit 2 keeps the indexes
// 2 and 0. A number out of range is refused even if the limit would have cut it off.
Result<std::vector<std::size_t>> select_records(std::size_t total, std::string_view records, std::uint32_t one,
                                                std::string_view range, std::optional<std::uint32_t> limit) {
  std::vector<std::size_t> picked;
  if (records == "all") {
    picked.resize(total);
    for (std::size_t i = 0; i < total; ++i) picked[i] = i;
  } else if (records == "one") {
    if (one < 1 || one > total) return std::unexpected(out_of_range(one));
    picked.push_back(one - 1);
  } else if (records == "range") {
    auto r = ranges(total, range);
    if (!r) return std::unexpected(std::move(r.error()));
    picked = std::move(*r);
  } else {
    return std::unexpected(fmt::format("unknown records value \"{}\"", records));
  }
  if (limit) {
    if (*limit == 0) return std::unexpected(std::string("limit must be at least 1"));
    if (picked.size() > *limit) picked.resize(*limit);
  }
  // Catches an empty table under "all" as well, so a successful result holds at least one index.
  if (picked.empty()) return std::unexpected(std::string("no records"));
  return picked;
}

// Across, with three columns and two rows fitting, (0, 0) is followed by (1, 0), (2, 0), (0, 1),
// (1, 1), (2, 1) and then a new page.
Slot next_slot(std::int32_t col, std::int32_t row, bool across, const std::function<bool(std::int32_t)>& col_fits,
               const std::function<bool(std::int32_t)>& row_fits) {
  const std::int32_t next_col = step_up(col), next_row = step_up(row);
  if (across) {
    if (next_col != col && col_fits(next_col)) return {next_col, row, false};
    if (next_row != row && row_fits(next_row)) return {0, next_row, false};
  } else {
    if (next_row != row && row_fits(next_row)) return {col, next_row, false};
    if (next_col != col && col_fits(next_col)) return {next_col, 0, false};
  }
  return {0, 0, true};
}

// Bounds 0, 0, 100, 50 on a 320 by 200 page without insets or spacing give steps of 100 and 50.
// Columns 0 to 2 and rows 0 to 3 fit, so a page takes twelve records and index 12 opens page 1.
Tiling tile(const TileSpec& s) {
  Tiling t;
  if (s.count == 0) return t;
  const auto [left, top, right, bottom] = s.bounds;
  const double step_x = (right - left) + s.column_spacing;
  const double step_y = (bottom - top) + s.row_spacing;
  const double right_limit = s.page[0] - s.insets[1];
  const double bottom_limit = s.page[1] - s.insets[2];
  // Testing the right edge is enough, as copies only move right from the template. A step near or
  // below zero, from a negative spacing, never fits; otherwise copies would pile up in one place.
  const auto col_fits = [&](std::int32_t c) {
    return step_x > k_fit_tolerance && right + c * step_x <= right_limit + k_fit_tolerance;
  };
  const auto row_fits = [&](std::int32_t r) {
    return step_y > k_fit_tolerance && bottom + r * step_y <= bottom_limit + k_fit_tolerance;
  };
  t.hits.reserve(s.count);
  // A single record goes through the loop below instead, so one_per_page stays false for it.
  if (!col_fits(1) && s.count > 1 && !row_fits(1)) {
    for (std::size_t i = 0; i < s.count; ++i) t.hits.push_back(TileHit{i, i, 0, 0, 0, 0});
    t.pages = s.count;
    t.one_per_page = true;
    return t;
  }
  const std::function<bool(std::int32_t)> col_test = col_fits, row_test = row_fits;
  std::size_t page = 0;
  Slot slot;
  for (std::size_t i = 0; i < s.count; ++i) {
    // The first record takes slot (0, 0) without a fit test, so a template that overruns the page
    // is still placed.
    if (i > 0) {
      slot = next_slot(slot.col, slot.row, s.across, col_test, row_test);
      if (slot.new_page) {
        ++page;
        slot = Slot{};
      }
    }
    t.hits.push_back(TileHit{i, page, step_x * slot.col, step_y * slot.row, slot.col, slot.row});
  }
  t.pages = page + 1;
  return t;
}

std::vector<std::filesystem::path> image_candidates(std::string_view value,
                                                    const std::optional<std::filesystem::path>& data_folder,
                                                    const std::optional<std::filesystem::path>& document_folder) {
  std::vector<std::filesystem::path> out;
  value = trim_white_space(value);
  if (value.empty()) return out;
  // A refused path tests false and is dropped without a message.
  const auto add = [&](auto resolved) {
    if (resolved && std::ranges::find(out, *resolved) == out.end()) out.push_back(std::move(*resolved));
  };
  add(io::document_path(value, std::nullopt));
  if (data_folder) add(io::folder_path(value, *data_folder));
  if (document_folder) add(io::folder_path(value, *document_folder));
  return out;
}

// From /a/b to /a/c/x.png the shared start is "/" and "a"; one ".." leaves b, and the result is
// "../c/x.png".
std::string relative_between(const std::filesystem::path& folder, const std::filesystem::path& path) {
  const auto components = [](const std::filesystem::path& p) {
    std::vector<std::string> parts;
    for (const auto& part : p) {
      const std::string& name = part.native();
      // A trailing slash yields an empty component and "." names the same folder; either would
      // upset the comparison by position.
      if (!parts.empty() && (name.empty() || name == ".")) continue;
      parts.push_back(name);
    }
    return parts;
  };
  const std::vector<std::string> from = components(folder), to = components(path);
  std::size_t shared = 0;
  while (shared < from.size() && shared < to.size() && from[shared] == to[shared]) ++shared;
  std::filesystem::path out;
  for (std::size_t i = shared; i < from.size(); ++i) out /= "..";
  for (std::size_t i = shared; i < to.size(); ++i) out /= to[i];
  if (out.empty()) return to.empty() ? std::string() : base::utf8::sanitize(to.back());
  return base::utf8::sanitize(out.native());
}

}  // namespace vt::engine::cmd::datamerge::parse
