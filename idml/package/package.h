#pragma once
// An IDML package opened for reading: its parts handed out by name within fixed limits on entries,
// on the bytes of one part and on the bytes of all parts read, and the conversion of a linked
// graphic's `file:` URI into a local path. The package bytes are borrowed, never copied; this
// module never opens a file.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/memory_budget.h"
#include "format/archive.h"
#include "idml/package_basics.h"

namespace vt::idml {

inline constexpr std::uint64_t k_max_package_entries = 100'000;
inline constexpr std::uint64_t k_part_limit = 536'870'912;
inline constexpr std::uint64_t k_package_budget = 2'147'483'648;

/// What one package may cost; the defaults are the package limits, smaller ones serve tests.
struct PackageLimits {
  std::uint64_t part = k_part_limit;
  std::uint64_t budget = k_package_budget;
};

class Package {
 public:
  /// Fails with "not an IDML package: {}": the ZIP reader's text, "Support for multi-disk files is
  /// not implemented", "Oversized central directory", "{} entries (at most 100000)", or, for two
  /// entries whose stored bytes overlap (which would let a small archive inflate one stream many
  /// times), "entries {} and {} share bytes of the archive". Parts read count against `memory`,
  /// when given, until `release` gives them back.
  [[nodiscard]] static std::expected<Package, IdmlError> open(std::span<const std::uint8_t> bytes,
                                                              PackageLimits limits = {},
                                                              base::MemoryBudget* memory = nullptr);

  /// The part's bytes: the entry of exactly that name (not a folder), else the first entry whose
  /// normalized name matches; none when there is neither. A part above the smaller of the part
  /// limit and the budget left fails with "IDML part {}: larger than the 536870912-byte part limit
  /// (or the package is larger than 2147483648 bytes)", never holding more than that limit plus
  /// one byte; an entry that cannot be opened fails with "not an IDML package: {}" and the ZIP
  /// reader's text, damaged data with the part error. What is read is taken from the budget; a
  /// failed read takes nothing. A part that would take the memory budget past its limit fails with
  /// the part error and the budget's refusal, holding no more than the budget had left.
  [[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, IdmlError> part(std::string_view name);
  /// A part's bytes no longer needed: given back to the memory budget, and freed.
  void release(std::vector<std::uint8_t>& bytes);

  [[nodiscard]] std::uint64_t budget_left() const noexcept { return budget_; }
  [[nodiscard]] const format::Archive& archive() const noexcept { return archive_; }

 private:
  Package(format::Archive archive, PackageLimits limits, base::MemoryBudget* memory)
      : archive_(std::move(archive)), limits_(limits), memory_(memory) {}
  format::Archive archive_;
  PackageLimits limits_;
  base::MemoryBudget* memory_ = nullptr;
  /// Normalized name → the first entry (archive order) whose stored name normalizes to it. The
  /// index rather than the name: a stored name that is not UTF-8 need not look itself up again.
  std::unordered_map<std::string, std::uint64_t> names_;
  std::uint64_t budget_ = 0;
};

/// Backslashes as "/", percent escapes decoded, leading "./" and "/" removed in any mix, then the
/// full Unicode lower case (ICU's root locale). A trailing "/" stays.
[[nodiscard]] std::string normalize_part_name(std::string_view name);

/// "%" and two hexadecimal digits become that byte; everything else is kept. The result is read as
/// UTF-8, each ill-formed sequence becoming U+FFFD.
[[nodiscard]] std::string percent_decode(std::string_view bytes);

/// The local path a linked graphic's `file:` URI (or plain path) names: "file:///x" and
/// "file://localhost/x" give "/x", "file://C:/x" and "/C:/x" give "C:/x", "file:x" gives "x", all
/// percent-decoded. None for a URI naming another host (the link reader would open a network
/// share) and for a path holding NUL or another C0 control once decoded, so that the path checked
/// and the path opened are the same.
[[nodiscard]] std::optional<std::string> uri_to_path(std::string_view uri);

}  // namespace vt::idml
