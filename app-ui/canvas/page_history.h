#pragma once
// The pages visited in one document and canvas pane, with the view's offset on each, for going back
// and forward. A jump records the page left (`leave`) and the page reached (`visit`); scrolling by
// itself records nothing. In memory only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vt::app_ui {

/// A page in view: its id and the view's offset on it (document canvas).
struct PageSpot {
  std::uint64_t page = 0;
  std::array<double, 2> offset{};
  friend bool operator==(const PageSpot&, const PageSpot&) = default;
};

}  // namespace vt::app_ui

namespace vt::app_ui::canvas {

/// One visited page: its id and the offset of the view's centre from the page's centre.
struct HistoryEntry {
  std::uint64_t page = 0;
  double dx = 0.0;
  double dy = 0.0;
  friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

class PageHistory {
 public:
  /// The oldest entry goes when one more would pass this.
  static constexpr std::size_t k_max_entries = 256;

  /// Records the position on the page being left: it replaces the entry at the current place.
  void leave(std::uint64_t page, double dx, double dy);
  /// Records the page just reached; the forward entries are dropped unless it is the current one.
  void visit(std::uint64_t page, double dx, double dy);
  /// Moves back (direction < 0) or forward to the nearest entry of another page among `valid` (the
  /// document's page ids now); none, changing nothing, when there is no such entry.
  std::optional<HistoryEntry> go(int direction, std::span<const std::uint64_t> valid);
  [[nodiscard]] bool can_go(int direction, std::span<const std::uint64_t> valid) const;

  [[nodiscard]] const std::vector<HistoryEntry>& entries() const noexcept { return entries_; }
  /// May equal the number of entries (when there are none).
  [[nodiscard]] std::size_t current() const noexcept { return current_; }

  friend bool operator==(const PageHistory&, const PageHistory&) = default;

 private:
  void append(HistoryEntry entry);
  [[nodiscard]] std::optional<std::size_t> find(int direction, std::span<const std::uint64_t> valid) const;

  std::vector<HistoryEntry> entries_;
  std::size_t current_ = 0;
};

}  // namespace vt::app_ui::canvas
