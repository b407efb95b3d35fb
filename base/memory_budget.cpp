/*
 * Keeps a running count of bytes against a fixed limit. `MemoryBudget` does the counting, and
 * `BudgetHold` remembers its own share and returns it when destroyed. A hold keeps a plain
 * pointer, so its budget must outlive it.
 */
#include "base/memory_budget.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace vt::base {

MemoryBudget::MemoryBudget(std::string file, std::uint64_t limit) : file_(std::move(file)), limit_(limit) {}

bool MemoryBudget::take(std::uint64_t bytes) noexcept {
  if (bytes == 0) return true;
  // `used_` never exceeds `limit_`, so the subtraction cannot wrap, while `used_ + bytes` could.
  if (spent_ || bytes > limit_ - used_) {
    spent_ = true;
    return false;
  }
  used_ += bytes;
  peak_ = std::max(peak_, used_);
  return true;
}

void MemoryBudget::give_back(std::uint64_t bytes) noexcept { used_ -= std::min(bytes, used_); }

std::string byte_size_text(std::uint64_t bytes) {
  constexpr std::pair<std::uint64_t, const char*> units[] = {{1ull << 30, "GiB"}, {1ull << 20, "MiB"}, {1ull << 10, "KiB"}};
  // Largest unit first, and only whole multiples: 1536 is not a whole KiB and stays `1536 bytes`.
  for (const auto& [unit, name] : units)
    if (bytes >= unit && bytes % unit == 0) return fmt::format("{} {} ({} bytes)", bytes / unit, name, bytes);
  return fmt::format("{} bytes", bytes);
}

std::string MemoryBudget::refusal() const {
  return fmt::format("{} needs more memory to import than the {} one import may use", file_,
                     byte_size_text(limit_));
}

// The source is left without budget or bytes, so they are given back once.
BudgetHold::BudgetHold(BudgetHold&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), held_(std::exchange(other.held_, 0)) {}

BudgetHold& BudgetHold::operator=(BudgetHold&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    held_ = std::exchange(other.held_, 0);
  }
  return *this;
}

bool BudgetHold::take(std::uint64_t bytes) noexcept {
  if (budget_ == nullptr) return true;
  if (!budget_->take(bytes)) return false;
  held_ += bytes;
  return true;
}

void BudgetHold::release() noexcept {
  if (budget_ != nullptr) budget_->give_back(held_);
  // The budget pointer stays, so the hold can take again.
  held_ = 0;
}

}  // namespace vt::base
