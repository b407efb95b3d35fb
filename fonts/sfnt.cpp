/*
 * Reads fields out of big-endian OpenType tables held in byte spans, giving nothing or a default
 * where data is missing. Reader checks each access against the end of its span, and the parse
 * functions check headers and clamp claimed counts so that later lookups can index by them. The
 * parsed objects hold views rather than copies, so the table bytes must outlive them. Reads and
 * slices through Reader also add to a per-thread byte counter.
 */
#include "fonts/sfnt.h"

#include <algorithm>

#include "fonts/limits.h"

namespace vt::fonts::sfnt {

namespace {
// One counter per thread lets const readers update it without locking. It is never reset here, so
// a measurement is the difference between two calls of bytes_read.
thread_local std::uint64_t t_bytes_read = 0;
}  // namespace

std::uint64_t bytes_read() noexcept { return t_bytes_read; }

std::optional<std::uint8_t> Reader::u8(std::size_t at) const noexcept {
  if (at >= bytes_.size()) return std::nullopt;
  t_bytes_read += 1;
  return std::to_integer<std::uint8_t>(bytes_[at]);
}

std::optional<std::uint16_t> Reader::u16(std::size_t at) const noexcept {
  // The first test keeps the subtraction from wrapping. Of 4 bytes, offset 2 passes and offset 3
  // leaves one byte and fails.
  if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
  t_bytes_read += 2;
  return std::uint16_t((std::to_integer<unsigned>(bytes_[at]) << 8) | std::to_integer<unsigned>(bytes_[at + 1]));
}

std::optional<std::int16_t> Reader::i16(std::size_t at) const noexcept {
  auto v = u16(at);
  if (!v) return std::nullopt;
  // Reinterprets the bits as two's complement: 0xFFFE becomes -2.
  return static_cast<std::int16_t>(*v);
}

std::optional<std::uint32_t> Reader::u32(std::size_t at) const noexcept {
  auto hi = u16(at);
  // The low half is read only after the high half succeeded. A value cut in the middle gives
  // nothing but still counts 2 bytes as read.
  auto lo = hi ? u16(at + 2) : std::nullopt;
  if (!lo) return std::nullopt;
  return (std::uint32_t(*hi) << 16) | *lo;
}

std::optional<Bytes> Reader::slice(std::size_t at, std::size_t length) const noexcept {
  if (at > bytes_.size() || bytes_.size() - at < length) return std::nullopt;
  // The whole length is counted when the slice is handed out, whether or not the caller looks at
  // it.
  t_bytes_read += length;
  return bytes_.subspan(at, length);
}

Reader Reader::from(std::size_t at) const noexcept {
  if (at >= bytes_.size()) return Reader();
  return Reader(bytes_.subspan(at));
}

std::uint32_t face_count(Bytes file) noexcept {
  Reader r(file);
  auto magic = r.u32(0);
  if (!magic) return 0;
  if (*magic == 0x00010000 || *magic == make_tag("OTTO") || *magic == make_tag("true")) return 1;
  if (*magic == make_tag("ttcf")) {
    auto count = r.u32(8);
    // u32(8) succeeded, so the file has at least 12 bytes and the subtraction cannot wrap. A
    // 20-byte file has room for 2 offsets, so a claimed count of 3 gives 0.
    if (!count || (file.size() - 12) / 4 < *count) return 0;
    return *count;
  }
  return 0;
}

std::optional<Os2> read_os2(Bytes table) noexcept {
  Reader r(table);
  // Version 0 as Microsoft defines it ends after usWinDescent (78 bytes).
  if (r.size() < 78) return std::nullopt;
  Os2 o;
  // The unchecked dereferences from here rest on the size test above: the last fixed field read
  // ends at byte 72.
  o.version = *r.u16(0);
  o.weight_class = *r.u16(4);
  o.fs_type = *r.u16(8);
  o.family_class = *r.i16(30);
  for (std::size_t i = 0; i < 10; ++i) o.panose[i] = *r.u8(32 + i);
  o.has_panose = true;
  o.fs_selection = *r.u16(62);
  o.typo_ascender = *r.i16(68);
  o.typo_descender = *r.i16(70);
  if (o.version >= 1) {
    // Each range is read on its own, so a table of 82 bytes yields the first and leaves the second
    // absent.
    o.code_page_range1 = r.u32(78);
    o.code_page_range2 = r.u32(82);
  }
  return o;
}

std::optional<bool> read_fixed_pitch(Bytes post) noexcept {
  auto v = Reader(post).u32(12);
  if (!v) return std::nullopt;
  return *v != 0;
}

std::optional<std::uint16_t> read_vhea_long_metrics(Bytes vhea) noexcept { return Reader(vhea).u16(34); }
std::optional<std::uint16_t> read_num_glyphs(Bytes maxp) noexcept { return Reader(maxp).u16(4); }

std::optional<Vmtx> Vmtx::parse(Bytes vmtx, std::uint16_t long_metrics, std::uint16_t num_glyphs) {
  // advance clamps to the record at long_metrics_ - 1, so there has to be at least one.
  if (long_metrics == 0) return std::nullopt;
  Vmtx v;
  v.r_ = Reader(vmtx);
  v.long_metrics_ = long_metrics;
  v.num_glyphs_ = num_glyphs;
  // The slice serves as a bounds check on the long records. The short list is not checked here;
  // top_side_bearing gives nothing where it ends early.
  if (!v.r_.slice(0, std::size_t(long_metrics) * 4)) return std::nullopt;
  return v;
}

std::optional<std::uint16_t> Vmtx::advance(std::uint32_t glyph) const noexcept {
  if (glyph >= std::max(num_glyphs_, long_metrics_)) return std::nullopt;
  // With 3 long metrics and 5 glyphs, glyph 4 takes the advance of record 2, at byte 8.
  const std::uint32_t i = std::min<std::uint32_t>(glyph, long_metrics_ - 1u);
  return r_.u16(std::size_t(i) * 4);
}

std::optional<std::int16_t> Vmtx::top_side_bearing(std::uint32_t glyph) const noexcept {
  if (glyph < long_metrics_) return r_.i16(std::size_t(glyph) * 4 + 2);
  if (glyph >= num_glyphs_) return std::nullopt;
  // Long records take 4 bytes and short ones 2: with 3 long metrics, glyph 4 is at 3 * 4 + 1 * 2 =
  // 14.
  return r_.i16(std::size_t(long_metrics_) * 4 + std::size_t(glyph - long_metrics_) * 2);
}

std::optional<Vorg> Vorg::parse(Bytes vorg) {
  Reader r(vorg);
  auto major = r.u16(0);
  auto def = r.i16(4);
  auto count = r.u16(6);
  // A readable count also proves that the 8-byte header is there, so the size subtraction below
  // cannot wrap.
  if (!major || *major != 1 || !def || !count) return std::nullopt;
  Vorg v;
  v.r_ = r;
  v.default_y_ = *def;
  // Keep only the records that are really there.
  v.count_ = std::uint16_t(std::min<std::size_t>(*count, (r.size() - 8) / 4));
  return v;
}

// A binary search that relies on the records being in ascending glyph order. The clamped count
// keeps each probe inside the table, which the dereferences need.
std::int16_t Vorg::origin(std::uint32_t glyph) const noexcept {
  std::size_t lo = 0, hi = count_;
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    const std::uint16_t g = *r_.u16(8 + mid * 4);
    if (g == glyph) return *r_.i16(8 + mid * 4 + 2);
    if (g < glyph) lo = mid + 1;
    else hi = mid;
  }
  return default_y_;
}

namespace {

// A non-null 16-bit offset from `base` to a sub-table, as a reader over the rest of the bytes.
std::optional<Reader> sub_table(const Reader& base, std::size_t offset_at) {
  // The reader returned runs to the end of the parent's bytes, not of the sub-table, so callers
  // limit counts themselves.
  auto off = base.u16(offset_at);
  if (!off || *off == 0 || *off >= base.size()) return std::nullopt;
  return base.from(*off);
}

// Records of `size` bytes after a 2-byte count that fit in the table.
std::size_t records_in(const Reader& list, std::size_t size) { return list.size() < 2 ? 0 : (list.size() - 2) / size; }

}  // namespace

std::optional<BaseHorizontal> BaseHorizontal::parse(Bytes base) noexcept {
  Reader r(base);
  auto axis = sub_table(r, 4);
  if (!axis) return std::nullopt;
  auto tag_list = sub_table(*axis, 0);
  if (!tag_list) return std::nullopt;
  BaseHorizontal out;
  out.tags_ = *tag_list;
  // The claimed count is cut to what fits: a list of 14 bytes holds at most (14 - 2) / 4 = 3 tags.
  out.tag_count_ = std::uint16_t(std::min<std::size_t>(tag_list->u16(0).value_or(0), records_in(*tag_list, 4)));
  // A missing script list is not an error; the script count stays 0.
  if (auto script_list = sub_table(*axis, 2)) {
    out.scripts_ = *script_list;
    out.script_count_ = std::min<std::size_t>(script_list->u16(0).value_or(0), records_in(*script_list, 6));
  }
  return out;
}

std::optional<std::size_t> BaseHorizontal::tag_position(std::uint32_t tag) const noexcept {
  for (std::size_t i = 0; i < tag_count_; ++i)
    if (tags_.u32(2 + i * 4) == tag) return i;
  return std::nullopt;
}

std::size_t BaseHorizontal::script_count() const noexcept { return script_count_; }

std::uint32_t BaseHorizontal::script_tag(std::size_t script) const noexcept {
  return scripts_.u32(2 + script * 6).value_or(0);
}

std::optional<Reader> BaseHorizontal::values(std::size_t script) const noexcept {
  // A script record is a 4-byte tag and a 2-byte offset counted from the start of the script list.
  // The table it leads to begins with the offset of its base values.
  auto off = scripts_.u16(2 + script * 6 + 4);
  if (!off || *off == 0 || *off >= scripts_.size()) return std::nullopt;
  return sub_table(scripts_.from(*off), 0);
}

bool BaseHorizontal::has_values(std::size_t script) const noexcept { return values(script).has_value(); }

std::optional<std::int16_t> BaseHorizontal::coordinate(std::size_t script, std::size_t position) const noexcept {
  auto v = values(script);
  // The coordinate count follows a 2-byte default index, and the offsets start at byte 4, counted
  // from the values table.
  if (!v || position >= v->u16(2).value_or(0)) return std::nullopt;
  auto off = v->u16(4 + position * 2);
  if (!off || *off == 0) return std::nullopt;
  auto format = v->u16(*off);
  // Formats 1 to 3 all keep the coordinate right after the format number; what formats 2 and 3 add
  // after it is not read.
  if (!format || *format < 1 || *format > 3) return std::nullopt;
  return v->i16(std::size_t(*off) + 2);
}

std::optional<Bytes> meta_entry(Bytes meta, std::uint32_t tag) noexcept {
  Reader r(meta);
  auto version = r.u32(0);
  auto count = r.u32(12);
  if (!version || *version != 1 || !count) return std::nullopt;
  for (std::size_t i = 0; i < std::min<std::uint32_t>(*count, k_max_meta_maps); ++i) {
    const std::size_t at = 16 + i * 12;
    auto t = r.u32(at);
    auto off = r.u32(at + 4);
    auto len = r.u32(at + 8);
    // Records are contiguous, so once one is cut off, later ones are too. A record whose data
    // range is bad is merely passed over, and a later one with the same tag can still match.
    if (!t || !off || !len) break;
    // The data is handed out unread, so that its reader's work counts what it looks at.
    if (*t != tag || *off > meta.size() || meta.size() - *off < *len) continue;
    return meta.subspan(*off, *len);
  }
  return std::nullopt;
}

bool NameRecord::is_unicode() const noexcept {
  return platform == 0 || (platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10));
}

std::optional<std::string> NameRecord::decode() const {
  if (!is_unicode()) return std::nullopt;
  Reader r(text);
  std::string out;
  auto put = [&out](char32_t c) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  };
  // Steps over whole 16-bit units; an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < r.size(); i += 2) {
    const char32_t u = *r.u16(i);
    if (u >= 0xD800 && u < 0xDC00) {
      auto next = r.u16(i + 2);
      if (next && *next >= 0xDC00 && *next < 0xE000) {
        // Joins a surrogate pair: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        put(0x10000 + ((u - 0xD800) << 10) + (*next - 0xDC00));
        i += 2;
        continue;
      }
      // Only the lone high surrogate is consumed, so the unit after it is decoded on its own.
      put(0xFFFD);
    } else if (u >= 0xDC00 && u < 0xE000) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  return out;
}

std::vector<NameRecord> read_name_records(Bytes name, std::size_t limit) {
  Reader r(name);
  std::vector<NameRecord> out;
  auto count = r.u16(2);
  auto storage = r.u16(4);
  if (!count || !storage) return out;
  // The limit applies to records examined, so skipped ones use it up as well.
  for (std::size_t i = 0; i < std::min<std::size_t>(*count, limit); ++i) {
    const std::size_t at = 6 + i * 12;
    auto len = r.u16(at + 8);
    auto off = r.u16(at + 10);
    if (!len || !off) break;
    // String offsets count from the storage area, which itself counts from the start of the table.
    auto text = r.slice(std::size_t(*storage) + *off, *len);
    if (!text) continue;
    // The offset field at byte 10 was readable, so the fields before it are too and can be
    // dereferenced.
    out.push_back(NameRecord{*r.u16(at), *r.u16(at + 2), *r.u16(at + 4), *r.u16(at + 6), *text});
  }
  return out;
}

}  // namespace vt::fonts::sfnt
