#pragma once
// The IDML package: "mimetype" first, then the parts in name order, every entry stored and dated
// 1980-01-01, so that equal parts give equal bytes and the media type sits at offset 38 as IDML
// readers look for it. What a plain ZIP archive cannot count is refused: more than 65,535
// entries, a name longer than 65,535 bytes, an entry of 4 GiB or more, a package past 4 GB.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vt::indd::idml {

inline constexpr std::string_view k_media_type = "application/vnd.adobe.indesign-idml-package";
/// Entries a package holds at most, "mimetype" included.
inline constexpr std::size_t k_max_entries = 65535;
inline constexpr std::size_t k_max_name = 65535;

/// Part bytes by their name inside the package, in byte-wise name order.
using Parts = std::map<std::string, std::string>;

/// What the program's own IDML import reads at most: one part, and all parts together.
struct ImportLimits {
  std::uint64_t part = 0, budget = 0;
};
[[nodiscard]] ImportLimits import_limits();

/// The package of `parts` appended to `out`, or the reason it cannot be written (nothing appended).
/// A package the import would refuse for its size is refused too.
[[nodiscard]] std::expected<void, std::string> pack(const Parts& parts, std::vector<std::uint8_t>& out);
[[nodiscard]] std::expected<void, std::string> pack(const Parts& parts, std::vector<std::uint8_t>& out, ImportLimits limits);

}  // namespace vt::indd::idml
