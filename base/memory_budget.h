#pragma once
// What one import may hold in memory, in bytes, counted by its reader as it allocates (the nodes it
// builds, the copies it keeps, the parts it decodes) rather than measured: a file of a few
// kilobytes can describe gigabytes, and the reader must say no before the allocator does. Past
// the limit the import is refused in words that name the file and the limit.
//
// One budget serves one import on one thread; a reader that hands work to other threads takes from
// the budget on its own.

#include <cstdint>
#include <string>
#include <string_view>

namespace vt::base {

/// What one import may hold, whatever the file holds.
inline constexpr std::uint64_t k_import_memory = std::uint64_t{1} << 30;

class MemoryBudget {
 public:
  /// `file` is the name the refusal gives (a display name, or a part's name inside a package).
  explicit MemoryBudget(std::string file, std::uint64_t limit = k_import_memory);

  /// Counts `bytes` more, true while the count stays within the limit. Past it nothing is counted,
  /// the budget is spent (every later `take` of a byte or more fails too) and `refusal` says why.
  [[nodiscard]] bool take(std::uint64_t bytes) noexcept;
  /// Bytes no longer held (a part's bytes once parsed), taken again by later counts.
  void give_back(std::uint64_t bytes) noexcept;

  [[nodiscard]] std::uint64_t used() const noexcept { return used_; }
  [[nodiscard]] std::uint64_t left() const noexcept { return limit_ - used_; }
  [[nodiscard]] std::uint64_t limit() const noexcept { return limit_; }
  /// The most the count has been.
  [[nodiscard]] std::uint64_t peak() const noexcept { return peak_; }
  [[nodiscard]] bool spent() const noexcept { return spent_; }
  [[nodiscard]] const std::string& file() const noexcept { return file_; }
  /// Names another file in the refusal (an import that reads a second file within the first's
  /// budget, such as a converted package).
  void set_file(std::string file) { file_ = std::move(file); }

  /// "{file} needs more memory to import than the {limit} one import may use",
  /// the limit written as "1 GiB (1073741824 bytes)" or, below 1 KiB or not a whole KiB, MiB or
  /// GiB, "{} bytes".
  [[nodiscard]] std::string refusal() const;

 private:
  std::string file_;
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
  std::uint64_t peak_ = 0;
  bool spent_ = false;
};

/// Bytes held against a budget for as long as the hold lives: given back when it ends. A hold
/// without a budget counts nothing and always succeeds.
class BudgetHold {
 public:
  BudgetHold() noexcept = default;
  explicit BudgetHold(MemoryBudget* budget) noexcept : budget_(budget) {}
  BudgetHold(const BudgetHold&) = delete;
  BudgetHold& operator=(const BudgetHold&) = delete;
  BudgetHold(BudgetHold&& other) noexcept;
  BudgetHold& operator=(BudgetHold&& other) noexcept;
  ~BudgetHold() { release(); }

  /// `MemoryBudget::take`, remembered for giving back.
  [[nodiscard]] bool take(std::uint64_t bytes) noexcept;
  /// Gives back everything held.
  void release() noexcept;
  [[nodiscard]] std::uint64_t held() const noexcept { return held_; }

 private:
  MemoryBudget* budget_ = nullptr;
  std::uint64_t held_ = 0;
};

/// A byte count as the refusal writes it: "1 GiB (1073741824 bytes)", "64 KiB (65536 bytes)",
/// "1000 bytes".
[[nodiscard]] std::string byte_size_text(std::uint64_t bytes);

}  // namespace vt::base
