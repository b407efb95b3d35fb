/*
 * Decodes the curve and lookup-table elements of a profile into Curve objects and lists of stages
 * in evaluation order. parse_lut() chooses a layout by the type signature, and the layouts share
 * the helpers for samples, tables and curves, which check their ranges before reading. LutDecoder
 * sits on top: it decodes each distinct element once, hands out shared tables and charges their
 * decoded size to one budget per profile. Malformed input comes back as an error value, but the
 * range given to lut_at() must already have been checked.
 */
#include "cms/profile_elements.h"

#include <cmath>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/numeric.h"
#include "cms/icc_bytes_internal.h"
#include "cms/limits.h"

namespace vt::cms {

using icc::be16;
using icc::be32;
using icc::Bytes;
using icc::fits;
using icc::s15f16;
using icc::sig;
using icc::u8;

namespace {

std::unexpected<CmsError> truncated() { return std::unexpected(CmsError::truncated()); }
std::unexpected<CmsError> invalid(std::string m) { return std::unexpected(CmsError::invalid(std::move(m))); }

// 14 becomes 16, while 12 stays 12.
constexpr std::size_t round_up4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// The parameter count of each parametric function type, 0 to 4.
constexpr std::size_t para_counts[] = {1, 3, 4, 5, 7};

// `count` big-endian samples of `width` bytes (1 or 2) at `off`, scaled to 0..1.
CmsResult<std::vector<float>> read_samples(Bytes tag, std::size_t off, std::size_t count, std::size_t width) {
  // The checked product and the range test come before the allocation, so a huge count fails
  // without reserving memory for it.
  const auto bytes = base::checked_mul(count, width);
  if (!bytes || !fits(tag, off, *bytes)) return truncated();
  std::vector<float> out(count);
  if (width == 1) {
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(u8(tag, off + i)) / 255.0f;
  } else {
    // Dividing by the largest code makes 0xFFFF exactly 1.0, as 255 is for single bytes.
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(be16(tag, off + 2 * i)) / 65535.0f;
  }
  return out;
}

// `tables` tables of `entries` samples each, read as table curves from `off` onward.
CmsResult<std::vector<Curve>> read_tables(Bytes tag, std::size_t& off, std::size_t tables, std::size_t entries,
                                          std::size_t width) {
  std::vector<Curve> curves;
  curves.reserve(tables);
  for (std::size_t t = 0; t < tables; ++t) {
    auto samples = read_samples(tag, off, entries, width);
    if (!samples) return std::unexpected(std::move(samples.error()));
    curves.push_back(Curve::table(std::move(*samples)));
    // The offset belongs to the caller, who goes on from it with the next section: three 256-entry
    // byte tables from 48 leave it at 816.
    off += entries * width;
  }
  return curves;
}

// grid^inputs * outputs, or nothing past the table limit (overflow included).
std::optional<std::size_t> clut_values(std::span<const std::uint32_t> grid, std::size_t outputs) {
  // Starting from the output count, four inputs of 17 points and 3 outputs give 17^4 * 3 = 250563.
  // Callers reject zero grid sizes themselves, since a zero would pass here as an empty table.
  std::optional<std::size_t> total = outputs;
  for (auto g : grid) {
    total = base::checked_mul(*total, static_cast<std::size_t>(g));
    if (!total) return std::nullopt;
  }
  if (*total > limits::max_clut_values) return std::nullopt;
  return total;
}

// Reads the lut8 and lut16 types, whose sections follow each other without stored offsets, so
// `off` has to move through them in file order. The direction decides only whether the matrix is
// used.
CmsResult<Lut> parse_mft(Bytes tag, bool lut16, bool a_to_b) {
  // 1. Dimensions.
  if (tag.size() < 11) return truncated();
  // There is a single grid size, which applies to every input.
  const std::size_t i = u8(tag, 8), o = u8(tag, 9), g = u8(tag, 10);
  if (i < 1 || i > limits::max_clut_channels || o < 1 || o > limits::max_clut_channels || g < 1)
    return invalid("bad lut dimensions");
  // 2. The matrix.
  if (!fits(tag, 12, 36)) return truncated();
  Matrix3 m{};
  for (std::size_t k = 0; k < 9; ++k) m[k / 3][k % 3] = s15f16(tag, 12 + 4 * k);
  // 3. Table sizes and sample width.
  std::size_t in_entries = 256, out_entries = 256, width = 1, off = 48;
  // Only lut16 stores its table lengths, in the four bytes before the samples, which is why its
  // data starts at 52 and not at 48.
  if (lut16) {
    if (tag.size() < 52) return truncated();
    in_entries = be16(tag, 48);
    out_entries = be16(tag, 50);
    auto bad = [](std::size_t n) { return n < limits::min_lut16_entries || n > limits::max_lut16_entries; };
    if (bad(in_entries) || bad(out_entries)) return invalid("bad lut16 table size");
    width = 2;
    off = 52;
  }
  // 4. Input tables.
  auto input = read_tables(tag, off, i, in_entries, width);
  if (!input) return std::unexpected(std::move(input.error()));
  // 5. The table's samples.
  std::vector<std::uint32_t> grid(i, static_cast<std::uint32_t>(g));
  // Checked before the samples are read: 33 points on 3 inputs with 3 outputs make 107811 values.
  const auto total = clut_values(grid, o);
  if (!total) return invalid("CLUT too large");
  auto samples = read_samples(tag, off, *total, width);
  if (!samples) return std::unexpected(std::move(samples.error()));
  off += *total * width;
  // 6. Output tables.
  auto output = read_tables(tag, off, o, out_entries, width);
  if (!output) return std::unexpected(std::move(output.error()));
  // 7. Stages; the matrix applies to PCS input only.
  Lut lut{{}, i, o, lut16 ? LutKind::lut16 : LutKind::lut8};
  // k % 4 == 0 picks the diagonal, entries 0, 4 and 8. The tolerance is smaller than one step of
  // the file's 16.16 numbers, so only an exact identity passes.
  bool identity = true;
  for (std::size_t k = 0; k < 9; ++k)
    if (!(std::fabs(m[k / 3][k % 3] - (k % 4 == 0 ? 1.0 : 0.0)) < 1e-6)) identity = false;
  // The matrix goes in front of the input curves; leaving out an identity saves a stage in every
  // evaluation.
  if (i == 3 && !a_to_b && !identity) lut.stages.push_back(Stage::matrix3(m));
  lut.stages.push_back(Stage::make_curves(std::move(*input)));
  auto clut = Clut::create(std::move(grid), o, std::move(*samples));
  if (!clut) return std::unexpected(std::move(clut.error()));
  lut.stages.push_back(Stage::make_clut(std::move(*clut)));
  lut.stages.push_back(Stage::make_curves(std::move(*output)));
  return lut;
}

CmsResult<Stage> read_matrix_element(Bytes tag, std::size_t off) {
  // 48 bytes are nine coefficients, row by row, followed by three offsets from byte 36 on, at 4
  // bytes each.
  if (!fits(tag, off, 48)) return truncated();
  MatrixStage m{std::vector<double>(9), std::vector<double>(3), 3, 3};
  for (std::size_t k = 0; k < 9; ++k) m.coefficients[k] = s15f16(tag, off + 4 * k);
  for (std::size_t k = 0; k < 3; ++k) m.offsets[k] = s15f16(tag, off + 36 + 4 * k);
  return Stage::make_matrix(std::move(m));
}

CmsResult<Stage> read_clut_element(Bytes tag, std::size_t off, std::size_t inputs, std::size_t outputs) {
  std::vector<std::uint32_t> grid(inputs);
  for (std::size_t d = 0; d < inputs; ++d) {
    // The range grows with each dimension, so a short tag fails at the first byte that is not
    // there.
    if (!fits(tag, off, d + 1)) return truncated();
    grid[d] = u8(tag, off + d);
    if (grid[d] == 0) return invalid("zero grid points");
  }
  // The sample width is at byte 16 whatever the number of inputs, and the samples start at 20;
  // read_samples() checks their range.
  if (!fits(tag, off, 17)) return truncated();
  const std::size_t precision = u8(tag, off + 16);
  const auto total = clut_values(grid, outputs);
  if (!total) return invalid("CLUT too large");
  if (precision != 1 && precision != 2) return invalid(fmt::format("CLUT precision {}", precision));
  auto samples = read_samples(tag, off + 20, *total, precision);
  if (!samples) return std::unexpected(std::move(samples.error()));
  auto clut = Clut::create(std::move(grid), outputs, std::move(*samples));
  if (!clut) return std::unexpected(std::move(clut.error()));
  return Stage::make_clut(std::move(*clut));
}

// Reads the types that store an offset for each element, counted from the start of the tag.
// Elements may lie in any order in the file; the order of the calls below is what sets the stage
// order.
CmsResult<Lut> parse_lut_ab(Bytes tag, bool a_to_b_layout) {
  // 1. Dimensions and element offsets (0 = absent).
  if (tag.size() < 10) return truncated();
  const std::size_t i = u8(tag, 8), o = u8(tag, 9);
  if (i < 1 || i > limits::max_clut_channels || o < 1 || o > limits::max_clut_channels)
    return invalid("bad lutAB dimensions");
  if (tag.size() < 32) return truncated();
  const std::size_t b_off = be32(tag, 12), matrix_off = be32(tag, 16), m_off = be32(tag, 20),
                    clut_off = be32(tag, 24), a_off = be32(tag, 28);
  Lut lut{{}, i, o, LutKind::lut_ab};
  // Reads `count` curves packed one after another and appends them as a single stage.
  auto curves_at = [&](std::size_t at, std::size_t count) -> CmsStatus {
    auto c = parse_curves_at(tag, at, count);
    if (!c) return std::unexpected(std::move(c.error()));
    lut.stages.push_back(Stage::make_curves(std::move(*c)));
    return {};
  };
  // Takes the reader's whole result, so that a failure and a finished stage go through the same
  // call.
  auto element = [&](CmsResult<Stage> s) -> CmsStatus {
    if (!s) return std::unexpected(std::move(s.error()));
    lut.stages.push_back(std::move(*s));
    return {};
  };
  if (a_to_b_layout) {
    // 2. A curves, CLUT, M curves, matrix, B curves.
    if (clut_off != 0) {
      // A curves are read only along with a CLUT; without one, their offset is ignored.
      if (a_off == 0) return invalid("lutAtoB with CLUT but no A curves");
      VT_CMS_TRY(curves_at(a_off, i));
      VT_CMS_TRY(element(read_clut_element(tag, clut_off, i, o)));
    } else if (i != o) {
      // Only the CLUT can change the channel count, as curves work on each channel alone.
      return invalid("lutAtoB without CLUT changes channel count");
    }
    // The matrix offset governs the M curves as well, so M curves without a matrix are skipped. If
    // their own offset is 0, the read lands on the tag's head, which is not a curve type, and
    // fails.
    if (matrix_off != 0) {
      VT_CMS_TRY(curves_at(m_off, o));
      VT_CMS_TRY(element(read_matrix_element(tag, matrix_off)));
    }
    if (b_off == 0) return invalid("lutAtoB without B curves");
    VT_CMS_TRY(curves_at(b_off, o));
  } else {
    // 3. B curves, matrix, M curves, CLUT, A curves.
    if (b_off == 0) return invalid("lutBtoA without B curves");
    // B curves sit on the connection side, which is the input here, so there are i of them and not
    // o.
    VT_CMS_TRY(curves_at(b_off, i));
    if (matrix_off != 0) {
      VT_CMS_TRY(element(read_matrix_element(tag, matrix_off)));
      VT_CMS_TRY(curves_at(m_off, i));
    }
    if (clut_off == 0) {
      if (i != o) return invalid("lutBtoA without CLUT changes channel count");
    } else {
      if (a_off == 0) return invalid("lutBtoA with CLUT but no A curves");
      VT_CMS_TRY(element(read_clut_element(tag, clut_off, i, o)));
      // Past the CLUT the data has the output channel count, hence o curves.
      VT_CMS_TRY(curves_at(a_off, o));
    }
  }
  return lut;
}

}  // namespace

// Also reports how many bytes the curve took, without padding, which is how parse_curves_at()
// finds the next one.
CmsResult<ParsedCurve> parse_curve(std::span<const std::byte> e) {
  if (e.size() < 4) return truncated();
  const std::uint32_t type = be32(e, 0);
  if (type == sig("curv")) {
    if (e.size() < 12) return truncated();
    const std::size_t n = be32(e, 8);
    if (n > limits::max_curve_entries) return invalid("curve too long");
    // No entries means the identity, and a single entry is a gamma value and not a table.
    if (n == 0) return ParsedCurve{Curve::identity(), 12};
    if (n == 1) {
      if (e.size() < 14) return truncated();
      // The number has 8 fraction bits: 0x0233 is 563 / 256, about 2.199.
      return ParsedCurve{Curve::gamma(static_cast<double>(be16(e, 12)) / 256.0), 14};
    }
    auto entries = read_samples(e, 12, n, 2);
    if (!entries) return std::unexpected(std::move(entries.error()));
    return ParsedCurve{Curve::table(std::move(*entries)), 12 + 2 * n};
  }
  if (type == sig("para")) {
    if (e.size() < 10) return truncated();
    const std::uint16_t function = be16(e, 8);
    if (function > 4)
      return std::unexpected(CmsError::unsupported(fmt::format("parametric curve type {}", function)));
    // The test above keeps this index inside the table of counts.
    const std::size_t count = para_counts[function];
    if (!fits(e, 12, 4 * count)) return truncated();
    // Parameters that the type does not have stay at zero.
    std::array<double, 7> p{};
    for (std::size_t k = 0; k < count; ++k) p[k] = s15f16(e, 12 + 4 * k);
    const std::size_t size = 12 + 4 * count;
    // Type 0 is a plain power, so it gets the same form as a one-entry `curv`.
    if (function == 0) return ParsedCurve{Curve::gamma(p[0]), size};
    return ParsedCurve{Curve::parametric(function, p), size};
  }
  return std::unexpected(CmsError::unsupported(fmt::format("curve type {}", icc::quoted_signature(type))));
}

CmsResult<std::vector<Curve>> parse_curves_at(std::span<const std::byte> tag, std::size_t offset,
                                             std::size_t count) {
  std::vector<Curve> curves;
  curves.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    // Keeps subspan() within its precondition. An offset right at the end gives an empty span,
    // which parse_curve() reports as truncated.
    if (offset > tag.size()) return truncated();
    auto c = parse_curve(tag.subspan(offset));
    if (!c) return std::unexpected(std::move(c.error()));
    curves.push_back(std::move(c->curve));
    // Each curve starts on a 4-byte boundary: a table of 3 entries takes 18 bytes, and the next
    // begins 20 further on. Missing padding after the last curve does no harm, as the offset is
    // tested only when another curve is due.
    offset += round_up4(c->size);
  }
  return curves;
}

// The direction matters only to the first two types; the last two fix it by their signature.
CmsResult<Lut> parse_lut(std::span<const std::byte> tag, bool a_to_b) {
  if (tag.size() < 4) return truncated();
  const std::uint32_t type = be32(tag, 0);
  if (type == sig("mft1")) return parse_mft(tag, false, a_to_b);
  if (type == sig("mft2")) return parse_mft(tag, true, a_to_b);
  if (type == sig("mAB ")) return parse_lut_ab(tag, true);
  if (type == sig("mBA ")) return parse_lut_ab(tag, false);
  return std::unexpected(CmsError::unsupported(fmt::format("LUT type {}", icc::quoted_signature(type))));
}

// Estimates the memory taken after decoding, not the size in the file: a one-byte sample, for
// instance, grows to a four-byte float.
std::size_t decoded_size(const Lut& lut) {
  std::size_t bytes = sizeof(Lut);
  for (const Stage& s : lut.stages) {
    bytes += sizeof(Stage) + s.matrix.coefficients.size() * sizeof(double) + s.matrix.offsets.size() * sizeof(double);
    for (const Curve& c : s.curves) {
      bytes += sizeof(Curve);
      if (const auto* t = c.table_entries()) bytes += t->size() * sizeof(float);
    }
    if (s.clut) bytes += sizeof(Clut) + s.clut->samples().size() * sizeof(float);
  }
  return bytes;
}

// The budget grows with the profile's size, and the saturating sums keep a large size from
// wrapping to a small budget.
LutDecoder::LutDecoder(std::span<const std::byte> profile)
    : profile_(profile),
      budget_(base::saturating_add(limits::lut_budget_base,
                                   base::saturating_mul(limits::lut_budget_per_byte, profile.size()))) {}

CmsResult<std::shared_ptr<const Lut>> LutDecoder::lut_at(std::size_t offset, std::size_t size, bool a_to_b) {
  // A range outside the profile is a mistake of the caller, not a property of the input, so it is
  // not returned as a CmsError.
  VT_CHECK(fits(profile_, offset, size), "lookup-table range outside the profile");
  const Bytes tag = profile_.subspan(offset, size);
  // Only lut8 and lut16 elements read differently by direction.
  const bool direction_matters = tag.size() >= 4 && (be32(tag, 0) == sig("mft1") || be32(tag, 0) == sig("mft2"));
  // The other types use false for both directions, so AToB and BToA entries pointing at one block
  // share a table. For lut8 and lut16 the two directions are kept apart because of the matrix.
  const auto key = std::tuple(offset, size, direction_matters && a_to_b);
  // A repeated entry returns here without being charged again.
  if (auto it = decoded_.find(key); it != decoded_.end()) return it->second;
  auto lut = parse_lut(tag, a_to_b);
  if (!lut) return std::unexpected(std::move(lut.error()));
  const std::size_t bytes = decoded_size(*lut);
  // used_ grows only after this test has passed, so the subtraction cannot wrap, whereas adding
  // `bytes` to used_ first could.
  if (bytes > budget_ - used_)
    return invalid(fmt::format("lookup tables decode to more than {} bytes", budget_));
  used_ += bytes;
  auto shared = std::make_shared<const Lut>(std::move(*lut));
  // Only tables that were decoded and fitted the budget are remembered; a failed one would be
  // decoded again.
  decoded_.emplace(key, shared);
  return shared;
}

}  // namespace vt::cms
