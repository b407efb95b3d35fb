#pragma once
// The ICC writer: profiles as version 4.3 bytes. Byte-for-byte deterministic (the content hash of
// the bytes keys the transform cache) and never failing: a lookup table whose stages no element
// type can express is left out of the file.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "cms/profile.h"

namespace vt::cms::write {

/// The complete ICC bytes of a profile.
[[nodiscard]] Bytes encode(const Profile& profile);
/// An XYZType element (20 bytes).
[[nodiscard]] Bytes xyz_type(const math::Vec3& xyz);
/// A multiLocalizedUnicodeType element with one "enUS" record.
[[nodiscard]] Bytes mluc(std::string_view text);
/// One curve element: "curv" for identities and tables, "para" for gammas and parametric curves.
[[nodiscard]] Bytes curve_elem(const Curve& curve);
/// A lut8 ("mft1", bits 8) or lut16 ("mft2", bits 16) element, or nothing when the stages are not
/// [3x3 Matrix,] Curves, Clut, Curves with a grid of equal counts of at most 255.
[[nodiscard]] std::optional<Bytes> encode_mft(std::span<const Stage> stages, int bits);
/// A lutAtoB ("mAB ") or lutBtoA ("mBA ") element, or nothing when the stages have another shape.
[[nodiscard]] std::optional<Bytes> encode_ab(const Lut& lut, bool a_to_b);
/// The table length a lut16 uses for a set of curves: 2 to 4096.
[[nodiscard]] std::size_t table_len(std::span<const Curve> curves);

}  // namespace vt::cms::write
