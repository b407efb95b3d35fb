/*
 * Parses the bytes of an ICC profile into a Profile, and builds from it the stage lists between
 * device values and the connection space. Parsing reads the header, then the tag directory, then
 * each wanted tag through one Parser, and ends by comparing the lookup tables' channel counts with
 * the header. The two conversion methods read only those parsed fields: a lookup table for the
 * intent comes first, and the curve and matrix model is used when there is none. Views into the
 * caller's bytes live only during parsing, since the finished profile owns its data and a copy of
 * the input.
 */
#include "cms/profile.h"

#include <cmath>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "cms/icc_bytes_internal.h"
#include "cms/limits.h"

namespace vt::cms {

using icc::be16;
using icc::be32;
using icc::fits;
using icc::s15f16;
using icc::sig;
using icc::u8;

namespace {

// One row ties a kind to its signature, message name and channel count, so lookups in either
// direction scan the same table.
struct SpaceSig {
  ColorSpaceKind kind;
  std::uint32_t sig;
  const char* name;
  std::size_t channels;
};
// The kinds `color` and `unknown` have no row: they carry their channel count or signature in
// `value`, and the methods below handle them apart.
constexpr SpaceSig k_spaces[] = {
    {ColorSpaceKind::xyz, sig("XYZ "), "Xyz", 3},   {ColorSpaceKind::lab, sig("Lab "), "Lab", 3},
    {ColorSpaceKind::luv, sig("Luv "), "Luv", 3},   {ColorSpaceKind::ycbcr, sig("YCbr"), "YCbCr", 3},
    {ColorSpaceKind::yxy, sig("Yxy "), "Yxy", 3},   {ColorSpaceKind::rgb, sig("RGB "), "Rgb", 3},
    {ColorSpaceKind::gray, sig("GRAY"), "Gray", 1}, {ColorSpaceKind::hsv, sig("HSV "), "Hsv", 3},
    {ColorSpaceKind::hls, sig("HLS "), "Hls", 3},   {ColorSpaceKind::cmyk, sig("CMYK"), "Cmyk", 4},
    {ColorSpaceKind::cmy, sig("CMY "), "Cmy", 3},
};

// As with the colour spaces, `unknown` has no row, and its signature is found in `value` instead.
struct ClassSig {
  ProfileClassKind kind;
  std::uint32_t sig;
  const char* name;
};
constexpr ClassSig k_classes[] = {
    {ProfileClassKind::input, sig("scnr"), "Input"},          {ProfileClassKind::display, sig("mntr"), "Display"},
    {ProfileClassKind::output, sig("prtr"), "Output"},        {ProfileClassKind::device_link, sig("link"), "DeviceLink"},
    {ProfileClassKind::color_space, sig("spac"), "ColorSpace"}, {ProfileClassKind::abstract, sig("abst"), "Abstract"},
    {ProfileClassKind::named_color, sig("nmcl"), "NamedColor"},
};

}  // namespace

// Tries the named spaces first, then the pattern for generic multi-channel spaces, and otherwise
// keeps the raw signature.
ColorSpace ColorSpace::from_sig(std::uint32_t s) {
  for (const auto& e : k_spaces)
    if (e.sig == s) return of(e.kind);
  // "2CLR" to "FCLR": the first character is the channel count as an upper-case hex digit.
  if ((s & 0x00FFFFFFu) == (sig("xCLR") & 0x00FFFFFFu)) {
    const char c = static_cast<char>(s >> 24);
    // "6CLR" gives 6 channels and, through the next line, "CCLR" gives 12. "1CLR" and lower-case
    // digits match neither range and end up as unknown.
    if (c >= '2' && c <= '9') return color_n(static_cast<std::uint32_t>(c - '0'));
    if (c >= 'A' && c <= 'F') return color_n(static_cast<std::uint32_t>(c - 'A' + 10));
  }
  // Keeping the signature lets signature() return the same four bytes that were read.
  return {ColorSpaceKind::unknown, s};
}

// A result of 0 means that the count is not known, which check_channels() takes as nothing to
// compare with.
std::size_t ColorSpace::channels() const {
  if (kind == ColorSpaceKind::color) return value;
  for (const auto& e : k_spaces)
    if (e.kind == kind) return e.channels;
  return 0;
}

std::uint32_t ColorSpace::signature() const {
  if (kind == ColorSpaceKind::color) {
    // The reverse of from_sig(): 9 gives '9' and 12 gives 'A' + 2 = 'C'. One digit is enough
    // because from_sig() yields counts from 2 to 15 only.
    const char digit = value < 10 ? static_cast<char>('0' + value) : static_cast<char>('A' + value - 10);
    return (std::uint32_t(std::uint8_t(digit)) << 24) | (sig("xCLR") & 0x00FFFFFFu);
  }
  for (const auto& e : k_spaces)
    if (e.kind == kind) return e.sig;
  // Reached for `unknown`, whose value is the signature it was read from.
  return value;
}

std::string ColorSpace::name() const {
  if (kind == ColorSpaceKind::color) return fmt::format("Color({})", value);
  for (const auto& e : k_spaces)
    if (e.kind == kind) return e.name;
  return fmt::format("Unknown({})", value);
}

ProfileClass ProfileClass::from_sig(std::uint32_t s) {
  for (const auto& e : k_classes)
    if (e.sig == s) return of(e.kind);
  return {ProfileClassKind::unknown, s};
}

std::uint32_t ProfileClass::signature() const {
  for (const auto& e : k_classes)
    if (e.kind == kind) return e.sig;
  return value;
}

std::string ProfileClass::name() const {
  for (const auto& e : k_classes)
    if (e.kind == kind) return e.name;
  return fmt::format("Unknown({})", value);
}

// Written out because the unique_ptr in hash_ cannot be copied. Leaving hash_ out of the list
// gives the copy a new, empty cell through its member initialiser, while the encoded bytes are
// shared. A field added to the class must be added here too, or copies will silently hold its
// default.
Profile::Profile(const Profile& o)
    : version_major(o.version_major), version_minor(o.version_minor), profile_class(o.profile_class),
      color_space(o.color_space), pcs(o.pcs), intent(o.intent), white_point(o.white_point),
      black_point(o.black_point), chad(o.chad), colorants(o.colorants), trc(o.trc), gray_trc(o.gray_trc),
      a2b(o.a2b), b2a(o.b2a), description(o.description), copyright(o.copyright), encoded_(o.encoded_) {}

Profile& Profile::operator=(const Profile& o) {
  if (this != &o) {
    // Copying first means that an allocation failure leaves *this as it was. The move then also
    // replaces the hash cell, so a hash computed for the old content cannot survive the
    // assignment.
    Profile copy(o);
    *this = std::move(copy);
  }
  return *this;
}

// A move takes the hash cell along, so the source is left with a null hash_ until something is
// assigned to it.
Profile::Profile(Profile&& o) noexcept = default;
Profile& Profile::operator=(Profile&& o) noexcept = default;
Profile::~Profile() = default;

namespace {

std::unexpected<CmsError> truncated() { return std::unexpected(CmsError::truncated()); }

// These are the code points with the Unicode White_Space property. The zero width space U+200B is
// not among them and so is not trimmed.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trims Unicode white space at both ends of valid UTF-8.
std::string trim(std::string s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const auto d = base::utf8::decode(s, begin);
    if (!is_unicode_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = s.size();
  // Stopping at `begin` makes an all-blank string come out empty instead of running back over
  // characters already skipped.
  while (end > begin) {
    const std::size_t start = base::utf8::prev_boundary(s, end);
    if (!is_unicode_space(base::utf8::decode(s, start).code_point)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string utf8_until_zero(icc::Bytes b) {
  std::string s;
  for (std::byte c : b) {
    if (c == std::byte{0}) break;
    s.push_back(static_cast<char>(c));
  }
  // Sanitising has to come first, because trim() steps through the text on the assumption that it
  // is valid UTF-8.
  return trim(base::utf8::sanitize(s));
}

std::string utf16be(icc::Bytes b) {
  std::string out;
  // The division drops an odd last byte, which cannot form a unit.
  const std::size_t units = b.size() / 2;
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = be16(b, 2 * i);
    // Text ends at a zero as desc and text do: zeros kept inside (padding before a blank) would
    // make a name that is not the one the writer writes back.
    if (u == 0) break;
    // The bound on i keeps a high surrogate in the last position from reading past the end; it is
    // then treated as unpaired.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t lo = be16(b, 2 * i + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // For the units D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        base::utf8::encode(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), out);
        // Skips the low half, which the pair has used up.
        ++i;
        continue;
      }
    }
    // An unpaired surrogate has no valid UTF-8 form, so U+FFFD stands in for it. Only that one
    // unit is replaced, and the unit after it is decoded on its own.
    base::utf8::encode(u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : u, out);
  }
  return trim(std::move(out));
}

// Never fails: anything unreadable gives empty text.
std::string parse_text(icc::Bytes tag) {
  if (tag.size() < 4) return {};
  const std::uint32_t type = be32(tag, 0);
  if (type == sig("desc")) {
    const std::size_t count = tag.size() >= 12 ? be32(tag, 8) : 0;
    // The count comes from the file, so it is checked against the tag before the text is cut out.
    // A count that is too large gives empty text, not a shortened one.
    if (!fits(tag, 12, count)) return {};
    return utf8_until_zero(tag.subspan(12, count));
  }
  if (type == sig("text")) return tag.size() > 8 ? utf8_until_zero(tag.subspan(8)) : std::string();
  if (type != sig("mluc") || tag.size() < 16) return {};
  const std::size_t count = be32(tag, 8), record_size = be32(tag, 12);
  // 28 bytes are the 16-byte head plus one 12-byte record, so the first record can be read below
  // without another check.
  if (count == 0 || tag.size() < 28) return {};
  // The first record is the fallback when no English one is found.
  std::size_t chosen = 16;
  // The cap bounds the work when the count is huge or when a record size of 0 makes every step
  // look at the same record.
  for (std::size_t k = 0; k < std::min<std::size_t>(count, 256); ++k) {
    // The record size is arbitrary input: saturating the product and checking the sum turn an
    // overflow into the end of the search instead of a wrapped offset.
    const auto at = base::checked_add(std::size_t{16}, base::saturating_mul(k, record_size));
    if (!at || !fits(tag, *at, 12)) break;
    // Only the language is compared, not the country, so the first English record of any region
    // wins.
    if (u8(tag, *at) == 'e' && u8(tag, *at + 1) == 'n') {
      chosen = *at;
      break;
    }
  }
  // Both numbers are in bytes, with the offset counted from the start of the tag.
  const std::size_t length = be32(tag, chosen + 4), offset = be32(tag, chosen + 8);
  if (!fits(tag, offset, length)) return {};
  return utf16be(tag.subspan(offset, length));
}

// One directory entry as read, with its offset counted from the start of the profile. Its range is
// not checked until the tag is looked up, so a bad entry that nobody asks for does not fail the
// parse.
struct Entry {
  std::uint32_t sig;
  std::size_t offset;
  std::size_t size;
};

// Holds the directory and the table decoder for one parse. It keeps views, not copies, so it must
// not outlive the profile bytes.
class Parser {
 public:
  Parser(icc::Bytes data, std::vector<Entry> dir) : data_(data), dir_(std::move(dir)), luts_(data) {}

  // The tag's bytes, nothing when absent, Truncated when it lies outside the profile.
  CmsResult<std::optional<icc::Bytes>> find(std::uint32_t s) const {
    for (const auto& e : dir_) {
      // When a signature occurs twice, the first entry wins, here and in entry().
      if (e.sig != s) continue;
      if (!fits(data_, e.offset, e.size)) return truncated();
      return std::optional(data_.subspan(e.offset, e.size));
    }
    return std::optional<icc::Bytes>();
  }
  // Returns the entry with its range unchecked, so the caller must test it with fits() before
  // reading. The pointer refers into dir_.
  const Entry* entry(std::uint32_t s) const {
    for (const auto& e : dir_)
      if (e.sig == s) return &e;
    return nullptr;
  }

  icc::Bytes data_;
  std::vector<Entry> dir_;
  // One decoder serves the whole profile, so all of its tables draw on the same memory budget and
  // can be shared between tags.
  LutDecoder luts_;
};

// 20 bytes are the 8-byte head and three 4-byte numbers; anything after them is ignored.
CmsResult<math::Vec3> read_xyz(icc::Bytes tag, std::uint32_t tag_sig) {
  if (tag.size() < 20 || be32(tag, 0) != sig("XYZ "))
    return std::unexpected(CmsError::invalid(fmt::format("tag {} is not XYZType", icc::signature_text(tag_sig))));
  return math::Vec3{s15f16(tag, 8), s15f16(tag, 12), s15f16(tag, 16)};
}

// Compares every table present with the header. A CMYK profile, for example, needs 4→3 channels in
// AToB and 3→4 in BToA.
CmsStatus check_channels(const Profile& p, std::size_t pcs_channels) {
  const std::size_t device = p.color_space.channels();
  // A wanted count of 0 comes from an unknown colour space and accepts any table.
  auto ok = [](std::size_t have, std::size_t want) { return want == 0 || have == want; };
  for (const auto& lut : p.a2b)
    if (lut && (!ok(lut->inputs, device) || !ok(lut->outputs, pcs_channels)))
      return std::unexpected(CmsError::invalid(fmt::format("AToB tag has {}→{} channels for a {} profile",
                                                           lut->inputs, lut->outputs, p.color_space.name())));
  for (const auto& lut : p.b2a)
    if (lut && (!ok(lut->inputs, pcs_channels) || !ok(lut->outputs, device)))
      return std::unexpected(CmsError::invalid(fmt::format("BToA tag has {}→{} channels for a {} profile",
                                                           lut->inputs, lut->outputs, p.color_space.name())));
  return {};
}

// Most malformed tags fail the whole parse. The exceptions are a bad black point, a chad tag of
// the wrong type or length, and unreadable text, which leave their fields empty; for chad and
// text, a range outside the profile is still an error.
CmsResult<Profile> parse_profile(icc::Bytes all) {
  // 1. Size and signature.
  if (all.size() < 132) return truncated();
  if (be32(all, 36) != sig("acsp")) return std::unexpected(CmsError::bad_signature());
  // 2. The effective length: the declared size when it is plausible.
  const std::size_t declared = be32(all, 0);
  // An implausible size is not an error: with 600 bytes at hand, a declared 500 gives 500, while 0
  // or 700 gives all 600. The lower bound of 132 keeps the header reads below in range, and tag
  // ranges are later checked against this view.
  const icc::Bytes data = all.first(declared >= 132 && declared <= all.size() ? declared : all.size());
  // 3. Header.
  Profile p;
  p.version_major = u8(data, 8);
  p.version_minor = u8(data, 9);
  p.profile_class = ProfileClass::from_sig(be32(data, 12));
  p.color_space = ColorSpace::from_sig(be32(data, 16));
  const std::uint32_t pcs_sig = be32(data, 20);
  // Any signature other than Lab counts as XYZ here, so the raw value is kept for the channel
  // check at the end.
  p.pcs = pcs_sig == sig("Lab ") ? Pcs::lab : Pcs::xyz;
  const std::uint32_t intent = be32(data, 64);
  // Only the low 16 bits count, and they must be 0 to 3: 0x00010002 gives 2, while 5 falls back to
  // 0.
  p.intent = (intent & 0xFFFCu) == 0 ? static_cast<std::uint8_t>(intent & 0xFF) : 0;
  // 4. Tag directory.
  const std::size_t count = be32(data, 128);
  // The limit comes before the multiplication and the allocation, so an absurd count can size
  // neither.
  if (count > limits::max_tags) return std::unexpected(CmsError::invalid(fmt::format("{} tags", count)));
  if (!fits(data, 132, 12 * count)) return truncated();
  std::vector<Entry> dir(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 132 + 12 * i;
    dir[i] = {be32(data, at), be32(data, at + 4), be32(data, at + 8)};
  }
  Parser parser(data, std::move(dir));

  // 6. Tags, in order.
  auto xyz = [&](std::uint32_t name) -> CmsResult<std::optional<math::Vec3>> {
    // Keeps three outcomes apart: an error, an absent tag as an empty optional, and a value.
    auto tag = parser.find(name);
    if (!tag) return std::unexpected(tag.error());
    if (!*tag) return std::optional<math::Vec3>();
    auto v = read_xyz(**tag, name);
    if (!v) return std::unexpected(v.error());
    return std::optional(*v);
  };
  auto curve = [&](std::uint32_t name) -> CmsResult<std::optional<Curve>> {
    auto tag = parser.find(name);
    if (!tag) return std::unexpected(tag.error());
    if (!*tag) return std::optional<Curve>();
    auto c = parse_curve(**tag);
    if (!c) return std::unexpected(c.error());
    // The size that parse_curve() reports matters only for curves packed one after another, so it
    // is dropped here.
    return std::optional(std::move(c->curve));
  };
  auto lut = [&](std::uint32_t name, bool a_to_b) -> CmsResult<std::shared_ptr<const Lut>> {
    // Uses entry() and not find(), because the decoder identifies a table by its offset and size.
    // The range must be checked here first, since lut_at() requires a valid one.
    const Entry* e = parser.entry(name);
    if (!e) return nullptr;
    if (!fits(data, e->offset, e->size)) return truncated();
    return parser.luts_.lut_at(e->offset, e->size, a_to_b);
  };
  auto text = [&](std::uint32_t name) -> CmsResult<std::string> {
    auto tag = parser.find(name);
    if (!tag) return std::unexpected(tag.error());
    return *tag ? parse_text(**tag) : std::string();
  };

  auto white = xyz(sig("wtpt"));
  if (!white) return std::unexpected(white.error());
  // Without this tag the member's default, the D50 white, stays in place.
  if (*white) p.white_point = **white;

  // Every failure here is swallowed, be it a bad range or a wrong type, and the black point stays
  // empty.
  if (const Entry* e = parser.entry(sig("bkpt")); e && fits(data, e->offset, e->size))
    if (auto v = read_xyz(data.subspan(e->offset, e->size), e->sig)) p.black_point = *v;

  auto chad = parser.find(sig("chad"));
  if (!chad) return std::unexpected(chad.error());
  // 44 bytes are the 8-byte head and nine 4-byte numbers, stored row by row: k = 5 goes to
  // m[1][2].
  if (*chad && (*chad)->size() >= 44 && be32(**chad, 0) == sig("sf32")) {
    Matrix3 m{};
    for (std::size_t k = 0; k < 9; ++k) m[k / 3][k % 3] = s15f16(**chad, 8 + 4 * k);
    p.chad = m;
  }

  std::array<std::optional<math::Vec3>, 3> columns;
  constexpr std::uint32_t column_tags[] = {sig("rXYZ"), sig("gXYZ"), sig("bXYZ")};
  for (int c = 0; c < 3; ++c) {
    auto v = xyz(column_tags[c]);
    if (!v) return std::unexpected(v.error());
    columns[c] = *v;
  }
  // A partial set is no use as a matrix, so one missing colorant leaves the field empty without an
  // error.
  if (columns[0] && columns[1] && columns[2]) {
    Matrix3 m{};
    // Each tag becomes a column, so the matrix times (r, g, b) is the sum of the colorants
    // weighted by the channels.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = (*columns[c])[r];
    p.colorants = m;
  }

  std::array<std::optional<Curve>, 3> trcs;
  constexpr std::uint32_t trc_tags[] = {sig("rTRC"), sig("gTRC"), sig("bTRC")};
  for (int c = 0; c < 3; ++c) {
    auto v = curve(trc_tags[c]);
    if (!v) return std::unexpected(v.error());
    trcs[c] = std::move(*v);
  }
  // Set on its own, apart from the colorants, so either may be present without the other; the RGB
  // conversions test for both.
  if (trcs[0] && trcs[1] && trcs[2]) p.trc = std::array<Curve, 3>{*trcs[0], *trcs[1], *trcs[2]};

  auto gray = curve(sig("kTRC"));
  if (!gray) return std::unexpected(gray.error());
  p.gray_trc = std::move(*gray);

  constexpr std::uint32_t lut_tags[2][3] = {{sig("A2B0"), sig("A2B1"), sig("A2B2")},
                                            {sig("B2A0"), sig("B2A1"), sig("B2A2")}};
  for (int dir = 0; dir < 2; ++dir)
    for (int i = 0; i < 3; ++i) {
      // The first row of the table is the AToB direction, which the decoder needs for the types
      // that read differently by direction.
      auto l = lut(lut_tags[dir][i], dir == 0);
      if (!l) return std::unexpected(l.error());
      (dir == 0 ? p.a2b : p.b2a)[i] = std::move(*l);
    }

  auto desc = text(sig("desc"));
  if (!desc) return std::unexpected(desc.error());
  p.description = std::move(*desc);
  auto cprt = text(sig("cprt"));
  if (!cprt) return std::unexpected(cprt.error());
  p.copyright = std::move(*cprt);

  // 7. Lookup tables must fit the profile's channel counts.
  const std::size_t pcs_channels = p.profile_class.kind == ProfileClassKind::device_link
                                       ? ColorSpace::from_sig(pcs_sig).channels()
                                       : 3;
  // In a device link the connection space field names the destination, so a link to CMYK needs
  // tables with 4 outputs where other classes need 3.
  VT_CMS_TRY(check_channels(p, pcs_channels));
  return p;
}

int tag_index(Intent intent) {
  switch (intent) {
    case Intent::perceptual: return 0;
    case Intent::relative_colorimetric: return 1;
    case Intent::saturation: return 2;
    // Absolute shares the relative table, so both intents get the same stages from this class.
    case Intent::absolute_colorimetric: return 1;
  }
  return 0;
}

// Falls back to the first slot only. A profile with just A2B1 gives null for the perceptual
// intent, and the caller goes on to the curve and matrix model.
const Lut* pick(const std::array<std::shared_ptr<const Lut>, 3>& luts, Intent intent) {
  if (const auto& l = luts[tag_index(intent)]) return l.get();
  return luts[0].get();
}

std::unexpected<CmsError> unsupported(std::string m) { return std::unexpected(CmsError::unsupported(std::move(m))); }

// A lut16 table speaks the legacy 16-bit Lab encoding (L* 100 at 0xFF00) on every Lab side, the
// device side included, where device values are version 4 encoded.
constexpr double lab_v4_to_v2 = 65280.0 / 65535.0;
// Covers the device side only; on the connection side the lab_v2 stages deal with the same
// encoding.
bool legacy_lab_device(const Profile& p, const Lut& lut) {
  return lut.kind == LutKind::lut16 && p.color_space.kind == ColorSpaceKind::lab;
}
// One factor serves all three channels: it takes L* 100 from 0xFFFF to 0xFF00 and also the neutral
// a* and b* from 0x8080 to 0x8000.
Stage scale3(double k) { return Stage::matrix3(Matrix3{{{k, 0, 0}, {0, k, 0}, {0, 0, k}}}); }

// A table's stages with its lookup tables read as indexed by Lab.
void append_lab_indexed(std::vector<Stage>& to, const std::vector<Stage>& stages) {
  // The stored table is const and shared, so its Lab-indexed form goes into the new list while the
  // profile keeps its own. Other stages are copied as they are.
  for (const Stage& st : stages)
    to.push_back(st.kind == StageKind::clut && st.clut && st.clut->inputs() == 3
                     ? Stage::make_clut(st.clut->indexed_by_lab())
                     : st);
}

}  // namespace

CmsResult<Profile> Profile::parse(std::span<const std::byte> bytes) {
  auto p = parse_profile(bytes);
  if (!p) return p;
  // Copied only after the parse has succeeded, and from the full input, not from the view cut to
  // the declared size.
  p->encoded_ = std::make_shared<const Bytes>(bytes.begin(), bytes.end());
  return p;
}

// Callers must read the space from the result and not from the profile's pcs, because the branches
// without a table may answer in another one.
CmsResult<PcsStages> Profile::device_to_pcs(Intent intent) const {
  if (const Lut* lut = pick(a2b, intent)) {
    PcsStages r{{}, pcs};
    // The scaling belongs in front, since the table expects its device input in the legacy
    // encoding.
    if (legacy_lab_device(*this, *lut)) r.stages.push_back(scale3(lab_v4_to_v2));
    if (color_space.kind == ColorSpaceKind::lab) append_lab_indexed(r.stages, lut->stages);
    else r.stages.insert(r.stages.end(), lut->stages.begin(), lut->stages.end());
    // A table puts out encoded values on the 0..1 scale, so a decoding stage must end the list.
    // For Lab, the table's type decides which encoding that is.
    if (pcs == Pcs::xyz) r.stages.push_back(Stage::of(StageKind::xyz_decode));
    else r.stages.push_back(Stage::of(lut->kind == LutKind::lut16 ? StageKind::lab_v2_decode : StageKind::lab_v4_decode));
    return r;
  }
  switch (color_space.kind) {
    case ColorSpaceKind::xyz: return PcsStages{{Stage::of(StageKind::xyz_decode)}, Pcs::xyz};
    case ColorSpaceKind::lab: return PcsStages{{Stage::of(StageKind::lab_v4_decode)}, Pcs::lab};
    case ColorSpaceKind::rgb:
      if (!colorants || !trc) return unsupported("RGB profile without matrix/TRC or AToB tags");
      // The curves make the channels linear before the matrix mixes them. The result is XYZ
      // whatever the header's connection space says.
      return PcsStages{{Stage::make_curves({(*trc)[0], (*trc)[1], (*trc)[2]}), Stage::matrix3(*colorants)}, Pcs::xyz};
    case ColorSpaceKind::gray: {
      if (!gray_trc) return unsupported("gray profile without kTRC");
      const bool lab = pcs == Pcs::lab;
      // The column scales the neutral axis by the gray value: 0.5 after the curve gives XYZ
      // (0.4821, 0.5, 0.41245), or L* 50 with a* and b* at 0.
      MatrixStage column{lab ? std::vector<double>{100, 0, 0} : std::vector<double>{d50_white.begin(), d50_white.end()},
                         {0, 0, 0}, 3, 1};
      return PcsStages{{Stage::make_curves({*gray_trc}), Stage::make_matrix(std::move(column))}, pcs};
    }
    default: return unsupported(fmt::format("{} profile without AToB tags", color_space.name()));
  }
}

// Mirrors device_to_pcs(), with the stages in reverse order and each step undone.
CmsResult<PcsStages> Profile::pcs_to_device(Intent intent) const {
  if (const Lut* lut = pick(b2a, intent)) {
    PcsStages r{{}, pcs};
    if (pcs == Pcs::xyz) r.stages.push_back(Stage::of(StageKind::xyz_encode));
    else r.stages.push_back(Stage::of(lut->kind == LutKind::lut16 ? StageKind::lab_v2_encode : StageKind::lab_v4_encode));
    // Here the table's input is the connection space, so that is what decides on Lab indexing; in
    // the other direction it is the device space.
    if (pcs == Pcs::lab) append_lab_indexed(r.stages, lut->stages);
    else r.stages.insert(r.stages.end(), lut->stages.begin(), lut->stages.end());
    // Comes last to bring the table's legacy output back to the version 4 scale, so that 0xFF00
    // becomes 1.0.
    if (legacy_lab_device(*this, *lut)) r.stages.push_back(scale3(1.0 / lab_v4_to_v2));
    return r;
  }
  switch (color_space.kind) {
    case ColorSpaceKind::xyz: return PcsStages{{Stage::of(StageKind::xyz_encode)}, Pcs::xyz};
    case ColorSpaceKind::lab: return PcsStages{{Stage::of(StageKind::lab_v4_encode)}, Pcs::lab};
    case ColorSpaceKind::rgb: {
      if (!colorants || !trc) return unsupported("RGB profile without matrix/TRC or BToA tags");
      const double det = math::determinant(*colorants);
      // Stops before the inverse, which would divide by a determinant near zero; the first test
      // also catches infinity and NaN, which would pass the comparison.
      if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return std::unexpected(CmsError::invalid("singular colorant matrix"));
      const Matrix3 inv = math::inverse(*colorants);
      return PcsStages{{Stage::matrix3(inv), Stage::make_inverse_curves({(*trc)[0], (*trc)[1], (*trc)[2]})}, Pcs::xyz};
    }
    case ColorSpaceKind::gray: {
      if (!gray_trc) return unsupported("gray profile without kTRC");
      const bool lab = pcs == Pcs::lab;
      // Takes only the lightness: Y as it stands, or L* times 0.01, so L* 50 gives 0.5. The other
      // two components do not affect the result.
      MatrixStage row{lab ? std::vector<double>{0.01, 0, 0} : std::vector<double>{0, 1, 0}, {0}, 1, 3};
      return PcsStages{{Stage::make_matrix(std::move(row)), Stage::make_inverse_curves({*gray_trc})}, pcs};
    }
    default: return unsupported(fmt::format("{} profile without BToA tags", color_space.name()));
  }
}

}  // namespace vt::cms
