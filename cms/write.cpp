/*
 * Turns a Profile into ICC bytes and derives a 64-bit hash from them. The element encoders each
 * fill a buffer of their own; write::encode collects the results under their tags, gives identical
 * ones a single block, and puts header and tag table in front. Profile::to_bytes hands out the
 * stored bytes if there are any and encodes otherwise, and content_hash runs those bytes through
 * SipHasher13 once per hash cell. Field order, offsets and padding must agree between the encoders
 * and the layout code, because offsets are computed from fixed header sizes.
 */
#include "cms/write.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "base/utf8.h"
#include "cms/icc_bytes_internal.h"

namespace vt::cms {
namespace write {
namespace {

using icc::sig;

// Append-only buffer that writes numbers most significant byte first. Positions, and so the
// padding of align4, count from the start of this buffer and not of the final file.
class Out {
 public:
  Bytes bytes;
  void u8(unsigned v) { bytes.push_back(static_cast<std::byte>(v & 0xFF)); }
  void u16(unsigned v) { u8(v >> 8), u8(v); }
  void u32(std::uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); }
  void zeros(std::size_t n) { bytes.insert(bytes.end(), n, std::byte{0}); }
  void align4() { zeros((4 - bytes.size() % 4) % 4); }
  // For example, 1.0 becomes 0x00010000 and -0.5 becomes 0xFFFF8000.
  void s15f16(double v) {
    // Rounded half away from zero, saturating at the signed 32-bit limits (NaN gives 0).
    u32(static_cast<std::uint32_t>(base::sat_round<std::int32_t>(v * 65536.0)));
  }
  void sample16(float v) { u16(quantise(v, 65535.0f)); }
  void sample8(float v) { u8(quantise(v, 255.0f)); }
  void append(std::span<const std::byte> b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
  // Overwrites four bytes that are already in the buffer, so room must have been reserved with
  // zeros before; it never grows the buffer.
  void put32(std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[off + i] = static_cast<std::byte>((v >> (24 - 8 * i)) & 0xFF);
  }

 private:
  // Clamps to 0 to 1, scales, then rounds by adding a half and truncating: 0.5 at scale 255 is
  // 127.5 + 0.5, giving 128.
  static unsigned quantise(float v, float scale) {
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN gives 0
    return std::min(static_cast<unsigned>(scale), base::sat_cast<unsigned>(c * scale + 0.5f));
  }
};

constexpr std::array<double, 9> identity9 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// Both table formats store each grid count in one byte, and u8 would silently keep only the low
// eight bits of a larger one.
bool grid_writable(const Clut& c) {
  for (auto g : c.grid())
    if (g > 255) return false;
  return true;
}

// The values a table of `n` entries holds for a curve.
std::vector<float> table_values(const Curve& c, std::size_t n) {
  // A table that already has n entries is taken unchanged, so writing it adds no resampling error;
  // any other curve is sampled at n points.
  if (const auto* t = c.table_entries(); t && t->size() == n) return *t;
  return c.sample(n);
}

// Pads after each curve, so that the next one and whatever follows the set start on a multiple of
// four within the element.
void write_curves(Out& out, std::span<const Curve> curves) {
  for (const Curve& c : curves) {
    out.append(curve_elem(c));
    out.align4();
  }
}

}  // namespace

Bytes xyz_type(const math::Vec3& xyz) {
  Out o;
  o.u32(sig("XYZ ")), o.zeros(4);
  for (double v : xyz) o.s15f16(v);
  return std::move(o.bytes);
}

// Converts UTF-8 to UTF-16 first, because the record states the text's length in bytes before the
// text itself. "Hi" gives length 4 and an element of 32 bytes; an empty text gives length 0 and 28
// bytes.
Bytes mluc(std::string_view text) {
  std::vector<std::uint16_t> units;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = base::utf8::decode(text, pos);
    pos += d.length;
    const char32_t cp = d.code_point;
    const base::utf8::Utf16 u = base::utf8::to_utf16(cp);
    units.insert(units.end(), u.units, u.units + u.count);
  }
  Out o;
  o.u32(sig("mluc")), o.zeros(4), o.u32(1), o.u32(12);
  o.u8('e'), o.u8('n'), o.u8('U'), o.u8('S');
  // The text starts at 28: 16 bytes of signature, reserved zeros, record count and record size,
  // then the 12-byte record. The length counts UTF-16 units, so a character outside the basic
  // plane adds 4 bytes.
  o.u32(static_cast<std::uint32_t>(2 * units.size())), o.u32(28);
  for (auto u : units) o.u16(u);
  return std::move(o.bytes);
}

// The result is not padded: a table of 3 entries takes 12 + 6 = 18 bytes. Callers that place
// something after it must align first, as write_curves and encode do.
Bytes curve_elem(const Curve& c) {
  Out o;
  switch (c.kind()) {
    // A "curv" element with an entry count of zero means the identity in ICC.
    case CurveKind::identity: o.u32(sig("curv")), o.zeros(4), o.u32(0); break;
    case CurveKind::gamma: o.u32(sig("para")), o.zeros(4), o.u16(0), o.zeros(2), o.s15f16(c.exponent()); break;
    case CurveKind::parametric: {
      // Types above 4 evaluate as type 4, and are written as it.
      const unsigned type = std::min<unsigned>(c.function_type(), 4);
      // Parameters per function type, indexed by type: type 3, for instance, writes five numbers.
      // The clamp to 4 above also keeps this index in range.
      constexpr std::size_t counts[] = {1, 3, 4, 5, 7};
      o.u32(sig("para")), o.zeros(4), o.u16(type), o.zeros(2);
      for (std::size_t k = 0; k < counts[type]; ++k) o.s15f16(c.params()[k]);
      break;
    }
    case CurveKind::table: {
      const auto& t = *c.table_entries();
      o.u32(sig("curv")), o.zeros(4), o.u32(static_cast<std::uint32_t>(t.size()));
      for (float v : t) o.sample16(v);
      break;
    }
  }
  return std::move(o.bytes);
}

// Picks one length for the whole set, since a lut16 has a single count for all its input or output
// curves. Analytic curves ask for 1024 points and tables for their own size: an identity beside a
// 300-entry table gives 300, adding a gamma gives 1024, and a 5000-entry table is cut to 4096 and
// therefore resampled by table_values.
std::size_t table_len(std::span<const Curve> curves) {
  std::size_t n = 2;
  for (const Curve& c : curves) {
    switch (c.kind()) {
      case CurveKind::identity: n = std::max<std::size_t>(n, 2); break;
      case CurveKind::gamma:
      case CurveKind::parametric: n = std::max<std::size_t>(n, 1024); break;
      case CurveKind::table: n = std::max(n, c.table_entries()->size()); break;
    }
  }
  return n < 3 ? 2 : std::min<std::size_t>(n, 4096);
}

std::optional<Bytes> encode_mft(std::span<const Stage> stages, int bits) {
  // 1. Shape: [3x3 Matrix,] Curves, Clut, Curves, with one grid count for every input.
  const MatrixStage* matrix = nullptr;
  // Dropping the leading matrix here leaves the same three stages in both accepted shapes, so one
  // check below serves for both.
  if (stages.size() == 4 && stages[0].kind == StageKind::matrix) {
    const MatrixStage& m = stages[0].matrix;
    if (m.rows != 3 || m.cols != 3 || m.coefficients.size() != 9) return std::nullopt;
    matrix = &m;
    stages = stages.subspan(1);
  }
  if (stages.size() != 3 || stages[0].kind != StageKind::curves || stages[1].kind != StageKind::clut ||
      stages[2].kind != StageKind::curves || !stages[1].clut)
    return std::nullopt;
  const Clut& clut = *stages[1].clut;
  const auto& grid = clut.grid();
  // The header has one grid byte for all inputs, so a grid of 33, 33, 17 cannot be expressed and
  // is refused.
  if (!grid_writable(clut) || std::ranges::any_of(grid, [&](auto g) { return g != grid[0]; })) return std::nullopt;
  // The reader takes one table per channel: other counts would write an unreadable element.
  const auto& in_curves = stages[0].curves;
  const auto& out_curves = stages[2].curves;
  if (in_curves.size() != clut.inputs() || out_curves.size() != clut.outputs()) return std::nullopt;

  // 2. Header and matrix.
  Out o;
  o.u32(sig(bits == 8 ? "mft1" : "mft2")), o.zeros(4);
  o.u8(static_cast<unsigned>(clut.inputs())), o.u8(static_cast<unsigned>(clut.outputs())), o.u8(grid[0]), o.u8(0);
  // The nine matrix numbers are a fixed part of the header; without a matrix stage the identity
  // fills them.
  for (std::size_t k = 0; k < 9; ++k) o.s15f16(matrix ? matrix->coefficients[k] : identity9[k]);
  // 3. Table sizes.
  std::size_t in_len = 256, out_len = 256;
  // The 8-bit form has fixed 256-entry tables and no length fields. Only the 16-bit form writes
  // the two counts, and they must match the number of entries written below.
  if (bits != 8) {
    in_len = table_len(in_curves);
    out_len = table_len(out_curves);
    o.u16(static_cast<unsigned>(in_len)), o.u16(static_cast<unsigned>(out_len));
  }
  // 4. Tables and samples.
  auto sample = [&](float v) { bits == 8 ? o.sample8(v) : o.sample16(v); };
  // Tables go out channel by channel with no padding between them: all input tables, then the grid
  // samples, then all output tables. A reader finds each part only from the counts before it.
  for (const Curve& c : in_curves)
    for (float v : table_values(c, in_len)) sample(v);
  for (float v : clut.samples()) sample(v);
  for (const Curve& c : out_curves)
    for (float v : table_values(c, out_len)) sample(v);
  return std::move(o.bytes);
}

// Works in three passes: match the stages to named parts, check the channel counts, then write.
// Stages run [A, CLUT,] [M, matrix,] B for a_to_b and B [, matrix, M] [, CLUT, A] for the other
// direction, while the bytes keep one order for both. The pointers refer into `lut`, so nothing is
// copied before writing.
std::optional<Bytes> encode_ab(const Lut& lut, bool a_to_b) {
  // 1. Shape.
  const std::span<const Stage> s = lut.stages;
  const std::vector<Curve>*a = nullptr, *m = nullptr, *b = nullptr;
  const MatrixStage* matrix = nullptr;
  const Clut* clut = nullptr;
  auto is = [&](std::size_t i, StageKind k) { return i < s.size() && s[i].kind == k; };
  std::size_t i = 0;
  if (a_to_b) {
    // Curves count as A only when a CLUT follows. With curves, CLUT, curves, i becomes 2 and the
    // last stage is B; with a lone curves stage i stays 0 and that stage is B.
    if (is(0, StageKind::curves) && is(1, StageKind::clut)) a = &s[0].curves, clut = s[1].clut.get(), i = 2;
    if (s.size() == i + 1 && is(i, StageKind::curves)) {
      b = &s[i].curves;
    } else if (s.size() == i + 3 && is(i, StageKind::curves) && is(i + 1, StageKind::matrix) &&
               is(i + 2, StageKind::curves)) {
      m = &s[i].curves, matrix = &s[i + 1].matrix, b = &s[i + 2].curves;
    } else {
      return std::nullopt;
    }
  } else {
    if (!is(0, StageKind::curves)) return std::nullopt;
    b = &s[0].curves, i = 1;
    // i counts the stages matched so far. Each optional pair advances it by two, and any stage
    // left over at the end makes the shape unwritable.
    if (is(i, StageKind::matrix) && is(i + 1, StageKind::curves)) matrix = &s[i].matrix, m = &s[i + 1].curves, i += 2;
    if (is(i, StageKind::clut) && is(i + 1, StageKind::curves)) clut = s[i].clut.get(), a = &s[i + 1].curves, i += 2;
    if (i != s.size()) return std::nullopt;
  }
  // The reader's view of the element: curve counts follow the channel counts, the matrix is 3x3
  // with offsets, and without a table the channel count cannot change. Anything else would write
  // an element that reads back as something else, or not at all.
  const std::size_t in = lut.inputs, out = lut.outputs;
  if (in < 1 || in > 15 || out < 1 || out > 15) return std::nullopt;
  if (matrix && (matrix->rows != 3 || matrix->cols != 3 || matrix->coefficients.size() != 9 ||
                 matrix->offsets.size() != 3))
    return std::nullopt;
  if (clut && (clut->inputs() != in || clut->outputs() != out || !grid_writable(*clut))) return std::nullopt;
  if (!clut && in != out) return std::nullopt;
  // B and M curves sit on the connection-space side and A curves on the device side, so their
  // counts swap with the direction. A four-ink a_to_b table with in 4 and out 3 needs 4 A curves
  // and 3 each of M and B.
  const std::size_t b_count = a_to_b ? out : in, m_count = a_to_b ? out : in, a_count = a_to_b ? in : out;
  if (b->size() != b_count || (m && m->size() != m_count) || (a && a->size() != a_count)) return std::nullopt;

  // 2. Layout: B curves, matrix, M curves, CLUT, A curves.
  Out o;
  o.u32(sig(a_to_b ? "mAB " : "mBA ")), o.zeros(4);
  o.u8(static_cast<unsigned>(in)), o.u8(static_cast<unsigned>(out)), o.zeros(2);
  // Reserves the five offset slots at bytes 12 to 31. Each is patched by put32 just before its
  // part is written, when the buffer size is that part's offset; a slot left alone stays 0.
  o.zeros(20);
  // 3. Offsets from the element start; 0 for an absent part.
  o.put32(12, static_cast<std::uint32_t>(o.bytes.size()));
  write_curves(o, *b);
  if (matrix) {
    // Twelve numbers take 48 bytes, so the M curves after them are aligned without padding.
    o.put32(16, static_cast<std::uint32_t>(o.bytes.size()));
    for (double v : matrix->coefficients) o.s15f16(v);
    for (double v : matrix->offsets) o.s15f16(v);
    o.put32(20, static_cast<std::uint32_t>(o.bytes.size()));
    write_curves(o, *m);
  }
  if (clut) {
    o.put32(24, static_cast<std::uint32_t>(o.bytes.size()));
    // The grid field is always 16 bytes, with zeros beyond the inputs in use.
    for (std::size_t d = 0; d < 16; ++d) o.u8(d < clut->inputs() ? clut->grid()[d] : 0);
    // Sample width in bytes; it has to match the sample16 calls that follow.
    o.u8(2), o.zeros(3);
    for (float v : clut->samples()) o.sample16(v);
    // An odd number of samples ends two bytes short of alignment: 27 nodes of 3 outputs take 162
    // bytes, so 2 are added before the A curves.
    o.align4();
    o.put32(28, static_cast<std::uint32_t>(o.bytes.size()));
    write_curves(o, *a);
  }
  return std::move(o.bytes);
}

Bytes encode(const Profile& p) {
  // 1. Elements in tag order.
  std::vector<std::pair<std::uint32_t, Bytes>> elements;
  elements.emplace_back(sig("desc"), mluc(p.description));
  elements.emplace_back(sig("cprt"), mluc(p.copyright));
  elements.emplace_back(sig("wtpt"), xyz_type(p.white_point));
  if (p.black_point) elements.emplace_back(sig("bkpt"), xyz_type(*p.black_point));
  if (p.chad) {
    Out o;
    o.u32(sig("sf32")), o.zeros(4);
    for (const auto& row : *p.chad)
      for (double v : row) o.s15f16(v);
    elements.emplace_back(sig("chad"), std::move(o.bytes));
  }
  if (p.colorants) {
    const Matrix3& m = *p.colorants;
    constexpr std::uint32_t tags[] = {sig("rXYZ"), sig("gXYZ"), sig("bXYZ")};
    // Each colorant is a column of the matrix, so index c picks the channel and the rows supply X,
    // Y and Z.
    for (int c = 0; c < 3; ++c) elements.emplace_back(tags[c], xyz_type({m[0][c], m[1][c], m[2][c]}));
  }
  if (p.trc) {
    constexpr std::uint32_t tags[] = {sig("rTRC"), sig("gTRC"), sig("bTRC")};
    for (int c = 0; c < 3; ++c) elements.emplace_back(tags[c], curve_elem((*p.trc)[c]));
  }
  if (p.gray_trc) elements.emplace_back(sig("kTRC"), curve_elem(*p.gray_trc));
  constexpr std::uint32_t lut_tags[2][3] = {{sig("A2B0"), sig("A2B1"), sig("A2B2")},
                                            {sig("B2A0"), sig("B2A1"), sig("B2A2")}};
  for (int dir = 0; dir < 2; ++dir)
    for (int i = 0; i < 3; ++i) {
      const auto& lut = (dir == 0 ? p.a2b : p.b2a)[i];
      if (!lut) continue;
      std::optional<Bytes> e;
      switch (lut->kind) {
        case LutKind::lut8: e = encode_mft(lut->stages, 8); break;
        case LutKind::lut16: e = encode_mft(lut->stages, 16); break;
        case LutKind::lut_ab: e = encode_ab(*lut, dir == 0); break;
      }
      // A table that could not be encoded is dropped before the layout is computed, so the tag
      // count and offsets never include it.
      if (e) elements.emplace_back(lut_tags[dir][i], std::move(*e));
    }

  // 2. Data layout; identical elements share the first one's block.
  const std::size_t data_start = 132 + 12 * elements.size();
  struct Placed {
    std::size_t element, offset, size;
  };
  std::vector<Placed> blocks;
  std::vector<std::pair<std::size_t, std::size_t>> table;  // offset, size per element
  Out data;
  for (std::size_t e = 0; e < elements.size(); ++e) {
    const Bytes& bytes = elements[e].second;
    const Placed* same = nullptr;
    // Compares full contents. Three equal tone curves, for example, give three tag entries that
    // point to one block.
    for (const auto& b : blocks)
      if (elements[b.element].second == bytes) {
        same = &b;
        break;
      }
    if (same) {
      table.emplace_back(same->offset, same->size);
      continue;
    }
    // Offsets count from the file start: 10 elements put the first block at 132 + 120 = 252.
    // data_start is always a multiple of four, so aligning the data buffer alone also aligns the
    // file offsets.
    const std::size_t offset = data_start + data.bytes.size();
    data.append(bytes);
    data.align4();
    // The recorded size leaves out the padding, which only the file size includes.
    blocks.push_back({e, offset, bytes.size()});
    table.emplace_back(offset, bytes.size());
  }

  // 3. Header; version, date and illuminant are fixed so that the bytes are deterministic.
  Out o;
  o.u32(static_cast<std::uint32_t>(data_start + data.bytes.size()));
  o.u32(0);
  o.u8(4), o.u8(0x30), o.u16(0);
  o.u32(p.profile_class.signature());
  o.u32(p.color_space.signature());
  o.u32(sig(p.pcs == Pcs::lab ? "Lab " : "XYZ "));
  o.u16(2026), o.u16(1), o.u16(1), o.u16(0), o.u16(0), o.u16(0);
  o.u32(sig("acsp"));
  o.zeros(16 + 8);
  o.u32(p.intent);
  o.u32(0x0000F6D6), o.u32(0x00010000), o.u32(0x0000D32D);
  // These zeros complete the 128-byte header. With the 4-byte tag count the tag table begins at
  // 132, which data_start relies on; a field added or widened above would shift every offset.
  o.zeros(4 + 16 + 28);
  // 4. Tag table, then the data.
  o.u32(static_cast<std::uint32_t>(elements.size()));
  for (std::size_t e = 0; e < elements.size(); ++e) {
    o.u32(elements[e].first);
    o.u32(static_cast<std::uint32_t>(table[e].first));
    o.u32(static_cast<std::uint32_t>(table[e].second));
  }
  o.append(data.bytes);
  return std::move(o.bytes);
}

}  // namespace write

namespace {

// SipHash with one round per 8-byte block and three at the end. Input may arrive in pieces of any
// size, since tail_ and length_ carry over between write calls. finish() alters the state, so it
// is called once, last.
class SipHasher13 {
 public:
  void write(std::span<const std::byte> data) {
    for (std::byte b : data) {
      tail_ |= std::uint64_t(std::to_integer<std::uint8_t>(b)) << (8 * (length_ % 8));
      ++length_;
      if (length_ % 8 == 0) {
        compress(tail_);
        // Bytes are merged with OR, so the old block has to be cleared first.
        tail_ = 0;
      }
    }
  }
  std::uint64_t finish() {
    // The last block holds the 0 to 7 leftover bytes and, on top, the total length modulo 256. For
    // 11 bytes that is three bytes of data and 0x0B.
    const std::uint64_t b = (std::uint64_t(length_ & 0xFF) << 56) | tail_;
    compress(b);
    v2_ ^= 0xFF;
    for (int i = 0; i < 3; ++i) round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void round() {
    v0_ += v1_, v1_ = std::rotl(v1_, 13), v1_ ^= v0_, v0_ = std::rotl(v0_, 32);
    v2_ += v3_, v3_ = std::rotl(v3_, 16), v3_ ^= v2_;
    v0_ += v3_, v3_ = std::rotl(v3_, 21), v3_ ^= v0_;
    v2_ += v1_, v1_ = std::rotl(v1_, 17), v1_ ^= v2_, v2_ = std::rotl(v2_, 32);
  }
  void compress(std::uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }
  std::uint64_t v0_ = 0x736f6d6570736575ull, v1_ = 0x646f72616e646f6dull, v2_ = 0x6c7967656e657261ull,
                v3_ = 0x7465646279746573ull;
  std::uint64_t tail_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace

// Hashes the data alone, so the result differs in its input from content_hash, which puts the
// length in front.
std::uint64_t siphash13(std::span<const std::byte> data) {
  SipHasher13 h;
  h.write(data);
  return h.finish();
}

// Without stored bytes every call encodes again and keeps nothing.
SharedBytes Profile::to_bytes() const {
  if (encoded_) return encoded_;
  return std::make_shared<const Bytes>(write::encode(*this));
}

Profile Profile::with_encoded_bytes(Profile p) {
  // The profile passed in may carry bytes and a hash from before its fields were changed. Both go:
  // a fresh HashCell is needed because a used once_flag cannot be reset.
  p.encoded_.reset();
  p.hash_ = std::make_unique<HashCell>();
  p.encoded_ = std::make_shared<const Bytes>(write::encode(p));
  return p;
}

std::uint64_t Profile::content_hash() const {
  // Threads that ask at the same time wait for a single computation. The value then stays for the
  // life of the cell, so field changes made later do not reach it.
  std::call_once(hash_->once, [this] {
    const SharedBytes bytes = to_bytes();
    std::array<std::byte, 8> length{};
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::byte>((bytes->size() >> (8 * i)) & 0xFF);
    SipHasher13 h;
    h.write(length);
    h.write(*bytes);
    hash_->value = h.finish();
  });
  return hash_->value;
}

}  // namespace vt::cms
