#pragma once
// Readers of the ICC elements that carry tone curves ("curv", "para") and lookup tables ("mft1",
// "mft2", "mAB ", "mBA "). ICC bytes are untrusted: every offset, count and size is checked,
// with overflow-safe sums, before it is used, and each reader stops at its first error.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <vector>

#include "cms/curve.h"
#include "cms/error.h"
#include "cms/pipeline.h"

namespace vt::cms {

/// The element type a lookup table was read from; the connection-space encoding depends on it.
enum class LutKind : std::uint8_t { lut8, lut16, lut_ab };

/// One lookup-table tag already turned into stages.
struct Lut {
  std::vector<Stage> stages;  ///< in evaluation order
  std::size_t inputs = 0;     ///< 1 to 15
  std::size_t outputs = 0;    ///< 1 to 15
  LutKind kind = LutKind::lut16;
};

struct ParsedCurve {
  Curve curve;
  std::size_t size = 0;  ///< bytes the element occupies
};

/// Reads one curve element from the start of `element`.
[[nodiscard]] CmsResult<ParsedCurve> parse_curve(std::span<const std::byte> element);
/// Reads `count` consecutive curves starting at `offset` in `tag`, each aligned to 4 bytes.
[[nodiscard]] CmsResult<std::vector<Curve>> parse_curves_at(std::span<const std::byte> tag, std::size_t offset,
                                                           std::size_t count);
/// Reads one lookup-table element. `a_to_b` tells whether the tag is an AToB tag; it matters only
/// for the matrix of lut8 and lut16 elements, which is applied in the BToA direction only.
[[nodiscard]] CmsResult<Lut> parse_lut(std::span<const std::byte> tag, bool a_to_b);

/// Memory the decoded form of a lookup table takes, roughly.
[[nodiscard]] std::size_t decoded_size(const Lut& lut);

/// Decodes the lookup-table tags of one profile. Directory entries that point at the same block
/// share one decoded table, and the decoded tables together stay within a budget proportional to
/// the profile's size, so that overlapping entries in a crafted profile cannot multiply its
/// memory. Refused past the budget with invalid "lookup tables decode to more than {} bytes".
class LutDecoder {
 public:
  explicit LutDecoder(std::span<const std::byte> profile);

  /// The table at (offset, size) of the profile; the caller has checked that the range lies in it.
  [[nodiscard]] CmsResult<std::shared_ptr<const Lut>> lut_at(std::size_t offset, std::size_t size, bool a_to_b);

  [[nodiscard]] std::size_t budget() const { return budget_; }
  [[nodiscard]] std::size_t used() const { return used_; }

 private:
  std::span<const std::byte> profile_;
  std::map<std::tuple<std::size_t, std::size_t, bool>, std::shared_ptr<const Lut>> decoded_;
  std::size_t budget_;
  std::size_t used_ = 0;
};

}  // namespace vt::cms
