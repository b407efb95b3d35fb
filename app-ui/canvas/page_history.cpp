/*
 * Keeps a trail of entries and a current place in it: recording rewrites the current entry or
 * appends after it, and `go` only moves the place. For a jump, `leave` must come before `visit`,
 * since `leave` overwrites the current entry even when its page differs.
 */
#include "app-ui/canvas/page_history.h"

#include <algorithm>

namespace vt::app_ui::canvas {

void PageHistory::append(HistoryEntry entry) {
  // Cuts the entries ahead, so a new page reached after going back replaces the old way forward.
  if (current_ + 1 < entries_.size()) entries_.resize(current_ + 1);
  const bool full = entries_.size() >= k_max_entries;
  entries_.push_back(entry);
  if (full) entries_.erase(entries_.begin());
  current_ = entries_.size() - 1;
}

void PageHistory::leave(std::uint64_t page, double dx, double dy) {
  if (current_ < entries_.size()) {
    entries_[current_] = {page, dx, dy};
    return;
  }
  append({page, dx, dy});
}

void PageHistory::visit(std::uint64_t page, double dx, double dy) {
  if (current_ < entries_.size() && entries_[current_].page == page) {
    entries_[current_].dx = dx;
    entries_[current_].dy = dy;
    return;
  }
  append({page, dx, dy});
}

std::optional<std::size_t> PageHistory::find(int direction, std::span<const std::uint64_t> valid) const {
  const std::optional<std::uint64_t> here =
      current_ < entries_.size() ? std::optional(entries_[current_].page) : std::nullopt;
  // Sorted once, so that a long document costs a logarithm per entry rather than its page count.
  std::vector<std::uint64_t> ids(valid.begin(), valid.end());
  std::sort(ids.begin(), ids.end());
  const auto usable = [&](std::size_t i) {
    const std::uint64_t page = entries_[i].page;
    // With no current entry `here` is empty and compares unequal to every page, leaving only the
    // validity check.
    return page != here && std::binary_search(ids.begin(), ids.end(), page);
  };
  if (direction < 0) {
    // Starts just before the current place, and the test-then-decrement form ends at 0 without
    // wrapping the unsigned index.
    for (std::size_t i = std::min(current_, entries_.size()); i-- > 0;)
      if (usable(i)) return i;
  } else {
    for (std::size_t i = current_ + 1; i < entries_.size(); ++i)
      if (usable(i)) return i;
  }
  return std::nullopt;
}

std::optional<HistoryEntry> PageHistory::go(int direction, std::span<const std::uint64_t> valid) {
  const std::optional<std::size_t> i = find(direction, valid);
  if (!i) return std::nullopt;
  current_ = *i;
  return entries_[*i];
}

bool PageHistory::can_go(int direction, std::span<const std::uint64_t> valid) const {
  return find(direction, valid).has_value();
}

}  // namespace vt::app_ui::canvas
