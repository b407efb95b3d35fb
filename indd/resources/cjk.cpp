// Composite fonts (class 0xCB02) and their entries (class 0xCB03), kinsoku tables (chunk 0x4214)
// and mojikumi tables (chunk 0x420A). Record sizes are worked out in 64 bits and checked against
// the chunk before anything is read or reserved; an entry's custom characters never expand past
// one of each code point.
#include <algorithm>

#include <fmt/format.h>

#include "indd/document.h"
#include "indd/model/cjk.h"

namespace vt::indd::model {

namespace {

// 0xCB03 and 0xCB02 are used here as chunk tags: the two `read` functions pass them to
// `object.chunk`. The caller has already chosen the object by its class.
constexpr std::uint32_t k_entry_record = 0xCB03;
constexpr std::uint32_t k_font_record = 0xCB02;
constexpr std::uint32_t k_table_name = 0x100B;
constexpr std::uint32_t k_kinsoku_lists = 0x4214;
constexpr std::uint32_t k_mojikumi_record = 0x420A;
// These three are class ids, compared with `class_id` in `CjkTable::read`; the tags above them go
// to `object.chunk`.
constexpr std::uint32_t k_kinsoku_class = 0x4204;
constexpr std::uint32_t k_mojikumi_class = 0x4203;
constexpr std::uint32_t k_plain_mojikumi_class = 0x4206;
// Bytes of one entry as `MojikumiSettings::read` takes it: two u16, three f64, then three u16, so
// 4 + 24 + 6 = 34. A change to the fields read there must change this too.
constexpr std::uint64_t k_aki_size = 34;
// Bytes outside the entries: 8 skipped, the u32 count, 8 skipped after the entries and the u16
// `based_on`, so 8 + 4 + 8 + 2 = 22.
constexpr std::uint64_t k_mojikumi_fixed = 22;
constexpr std::uint32_t k_last_code_point = 0x10FFFF;
constexpr std::uint32_t k_surrogate_first = 0xD800;
constexpr std::uint32_t k_surrogate_last = 0xDFFF;

// Evaluates `expr` once, leaves the enclosing function or lambda with its error, or else declares
// `out` with the value moved out. It expands to several statements and two declarations, so it
// needs a braced block and a name not yet used in that scope.
#define VT_CJK_TRY(out, expr)                                      \
  auto out##_result = (expr);                                      \
  if (!out##_result) return std::unexpected(out##_result.error()); \
  auto out = std::move(*out##_result)

// `r_` lives only inside the `if`, so this can be repeated in one block.
#define VT_CJK_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())

using Range = std::pair<std::uint32_t, std::uint32_t>;

/// The range within Unicode; none when nothing of it is.
std::optional<Range> clipped(Range r) {
  // Only the upper end is pulled in. {0x10FFF0, 0x110005} becomes {0x10FFF0, 0x10FFFF}, while
  // {0x110000, 0x110005} ends up with its first above its last and is dropped, as is a range
  // stored in reverse.
  r.second = std::min(r.second, k_last_code_point);
  if (r.first > r.second) return std::nullopt;
  return r;
}

/// The part of [lo, hi] within [a, b], in code points.
std::uint64_t overlap(std::uint32_t lo, std::uint32_t hi, std::uint32_t a, std::uint32_t b) {
  // Both ends are inclusive. The widening comes before the + 1, so even the full 32-bit range
  // counts without wrapping.
  const std::uint32_t from = std::max(lo, a), to = std::min(hi, b);
  return from > to ? 0 : std::uint64_t{to} - from + 1;
}

/// Characters of a clipped range, and their UTF-8 bytes.
std::pair<std::uint64_t, std::uint64_t> measure(Range r) {
  // Expects a range from `clipped`, since a reversed one would make the subtraction below wrap.
  // Surrogates are counted apart because `expand` leaves them out.
  const std::uint64_t surrogates = overlap(r.first, r.second, k_surrogate_first, k_surrogate_last);
  const std::uint64_t chars = std::uint64_t{r.second} - r.first + 1 - surrogates;
  // One term for each UTF-8 length. {0x7E, 0x81} has two one-byte and two two-byte characters, so
  // 4 characters and 6 bytes. The surrogates lie wholly inside the three-byte block, so taking
  // them off there cannot go below zero.
  const std::uint64_t bytes = overlap(r.first, r.second, 0, 0x7F) + 2 * overlap(r.first, r.second, 0x80, 0x7FF) +
                              3 * (overlap(r.first, r.second, 0x800, 0xFFFF) - surrogates) +
                              4 * overlap(r.first, r.second, 0x10000, k_last_code_point);
  return {chars, bytes};
}

// Does no checking of its own: `expand` passes it only clipped, non-surrogate values. 0x3042 takes
// the three-byte branch and gives E3 81 82.
void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

/// Appends the range's valid characters, at most `room` of them; answers how many.
std::uint64_t expand(std::string& out, Range r, std::uint64_t room) {
  std::uint64_t n = 0;
  // The counter is 64 bits wide, so stepping past `r.second` cannot wrap. A `room` of zero appends
  // nothing.
  for (std::uint64_t c = r.first; c <= r.second && n < room; ++c) {
    if (c >= k_surrogate_first && c <= k_surrogate_last) {
      // Jumps to the end of the block; the loop's own increment then goes on at 0xE000. Skipped
      // surrogates use up no `room`.
      c = k_surrogate_last;
      continue;
    }
    append_utf8(out, static_cast<std::uint32_t>(c));
    ++n;
  }
  return n;
}

}  // namespace

namespace cjk {

Result<std::uint32_t> code_point(object::Cursor& cur) {
  VT_CJK_TRY(first, cur.u16());
  // A unit that is not a high surrogate is the whole code point, so one call takes either two or
  // four bytes from the cursor.
  if (first < 0xD800 || first > 0xDBFF) return first;
  VT_CJK_TRY(second, cur.u16());
  // D842 DFB7 gives 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7.
  return 0x10000 + ((std::uint32_t{first} - 0xD800) << 10) + (second & 0x3FFU);
}

Result<std::optional<CompositeFontEntry>> CompositeFontEntry::read(std::uint32_t uid, const object::Object& object) {
  const auto chunk = object.chunk(k_entry_record);
  // An object without the chunk is not an error and gives an empty optional; a chunk that ends too
  // early is an error.
  if (!chunk) return std::nullopt;
  object::Cursor cur(*chunk, object.encoding());
  CompositeFontEntry e;
  e.uid = uid;
  VT_CJK_TRY(name, cur.name());
  e.name = std::move(name);
  VT_CJK_TRY(font, cur.u32());
  e.font = font;
  VT_CJK_TRY(style, cur.name());
  e.font_style = std::move(style);
  // The pointers stand in the order the record stores the values, so reordering the list would
  // swap the fields.
  for (double* v : {&e.relative_size, &e.horizontal_scale, &e.vertical_scale, &e.baseline_shift}) {
    VT_CJK_TRY(f, cur.f64());
    *v = f;
  }
  VT_CJK_TRY(locked, cur.u16());
  e.locked = locked;
  VT_CJK_TRY(n, cur.u16());
  // Three code points take at least six bytes.
  e.ranges.reserve(std::min<std::size_t>(n, cur.remaining() / 6));
  for (std::uint16_t i = 0; i < n; ++i) {
    VT_CJK_TRY(first, code_point(cur));
    VT_CJK_TRY(last, code_point(cur));
    // The third code point of each range is not kept, but it must be read: its length varies, and
    // the next range starts after it.
    VT_CJK_TRY_VOID(code_point(cur));
    e.ranges.emplace_back(first, last);
  }
  // These flags have no count in the record; the size of `scale_flags` decides how many are read.
  for (std::uint16_t& flag : e.scale_flags) {
    VT_CJK_TRY(f, cur.u16());
    flag = f;
  }
  return std::optional(std::move(e));
}

Characters CompositeFontEntry::characters(std::size_t cap) const {
  Characters out;
  std::vector<Range> valid;
  valid.reserve(ranges.size());
  // Totals over all clipped ranges, with a character counted again for each range that holds it.
  // They are worked out by arithmetic alone, so huge ranges cost nothing before the cap is known.
  std::uint64_t chars = 0, bytes = 0;
  for (const Range& r : ranges)
    if (const auto c = clipped(r)) {
      valid.push_back(*c);
      const auto [n, b] = measure(*c);
      chars += n;
      bytes += b;
    }
  // When even the total with repeats fits, the ranges are written in stored order and repeats
  // stay. `chars` as the room never cuts here, since no single range holds more than the total.
  if (chars <= cap) {
    out.text.reserve(bytes);
    for (const Range& r : valid) expand(out.text, r, chars);
    return out;
  }
  // Overlapping ranges repeat characters: each is given once, in ascending order, up to the cap.
  std::ranges::sort(valid);
  std::vector<Range> merged;
  // Works only on sorted ranges. Ranges that touch are joined as well as those that overlap:
  // {0x41, 0x45}, {0x43, 0x50}, {0x51, 0x52} become {0x41, 0x52}. The + 1 is done in 64 bits.
  for (const Range& r : valid)
    if (!merged.empty() && r.first <= std::uint64_t{merged.back().second} + 1)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  std::uint64_t room = cap;
  bytes = 0;
  for (const Range& r : merged) bytes += measure(r).second;
  // No character takes more than four UTF-8 bytes, so the reservation is bounded by the cap,
  // however wide the ranges are.
  out.text.reserve(std::min<std::uint64_t>(bytes, std::uint64_t{cap} * 4));
  // `expand` never answers more than the room it was given, so `room` cannot wrap; once it is zero
  // the remaining ranges add nothing.
  for (const Range& r : merged) room -= expand(out.text, r, room);
  out.warning = fmt::format("the characters of composite font entry {} were cut", uid);
  return out;
}

Result<std::optional<CompositeFont>> CompositeFont::read(const object::Object& object) {
  const auto chunk = object.chunk(k_font_record);
  if (!chunk) return std::nullopt;
  const std::span<const std::uint8_t> data = *chunk;
  object::Cursor cur(data, object.encoding());
  CompositeFont f;
  auto name = cur.name();
  // A name that decodes at offset 0 is taken as it is. Only when that fails and the record opens
  // with four zero bytes is the name tried again behind them.
  if (!name && data.size() >= 4 && std::ranges::all_of(data.first(4), [](std::uint8_t b) { return b == 0; })) {
    // A new cursor starts at offset 0 with no remembered marker, whatever the failed attempt did.
    // The skip cannot fail, as the size was just tested.
    cur = object::Cursor(data, object.encoding());
    (void)cur.skip(4);
    name = cur.name();
  }
  if (!name) return std::unexpected(name.error());
  f.name = std::move(*name);
  // Both searches for the entry list below start from the end of the first name.
  const std::size_t after = cur.pos();
  // 1. The regular form: three names, a u32, a u16, then the count filling the rest exactly.
  const auto regular = [&]() -> std::optional<std::vector<std::uint32_t>> {
    // Works on a cursor of its own, so a mismatch at any step leaves nothing behind and simply
    // leads to the second form.
    object::Cursor c(data, object.encoding());
    if (!c.skip(after) || !c.name() || !c.name() || !c.name() || !c.u32() || !c.u16()) return std::nullopt;
    const auto s = c.u16();
    // The exact match is what identifies this form, and it also makes the unchecked `*c.u32()`
    // reads below valid. A count of zero is accepted if nothing follows it.
    if (!s || c.remaining() != std::size_t{*s} * 4) return std::nullopt;
    std::vector<std::uint32_t> uids;
    uids.reserve(*s);
    for (std::uint16_t i = 0; i < *s; ++i) uids.push_back(*c.u32());
    return uids;
  }();
  if (regular) {
    f.entries = std::move(*regular);
    return std::optional(std::move(f));
  }
  // 2. The first offset whose u16 count fills the rest exactly.
  for (std::size_t j = after; j + 2 <= data.size(); ++j) {
    object::Cursor c(data.subspan(j), object.encoding());
    const std::uint16_t s = *c.u16();
    // With 34 bytes, a count of 3 at offset 20 fits: 20 + 2 + 12 = 34. Zero is passed over,
    // because two zero bytes at the very end would otherwise match as an empty list. If no offset
    // fits, the font is returned without entries and without an error.
    if (s == 0 || j + 2 + std::size_t{s} * 4 != data.size()) continue;
    for (std::uint16_t i = 0; i < s; ++i) {
      VT_CJK_TRY(uid, c.u32());
      f.entries.push_back(uid);
    }
    break;
  }
  return std::optional(std::move(f));
}

Result<MojikumiSettings> MojikumiSettings::read(object::Encoding encoding, std::span<const std::uint8_t> chunk) {
  object::Cursor cur(chunk, encoding);
  VT_CJK_TRY_VOID(cur.skip(8));
  VT_CJK_TRY(c, cur.u32());
  // The count comes from the file, so the size must match exactly before `reserve` uses it; two
  // entries need 2 * 34 + 22 = 90 bytes. `k_aki_size` is 64-bit, which keeps the product from
  // wrapping.
  if (std::uint64_t{chunk.size()} != k_aki_size * c + k_mojikumi_fixed)
    return std::unexpected(Error::corrupt(fmt::format("mojikumi settings of {} bytes for {} entries", chunk.size(), c)));
  MojikumiSettings s;
  s.entries.reserve(c);
  // The macro's return leaves only this lambda; the loop passes the error on by wrapping `flag()`
  // in the macro again.
  const auto flag = [&]() -> Result<bool> {
    VT_CJK_TRY(v, cur.u16());
    if (v > 1) return std::unexpected(Error::corrupt(fmt::format("mojikumi flag {} is not 0 or 1", v)));
    return v == 1;
  };
  for (std::uint32_t i = 0; i < c; ++i) {
    AkiEntry e;
    VT_CJK_TRY(target, cur.u16());
    VT_CJK_TRY(side, cur.u16());
    VT_CJK_TRY(minimum, cur.f64());
    VT_CJK_TRY(desired, cur.f64());
    VT_CJK_TRY(maximum, cur.f64());
    VT_CJK_TRY(priority, cur.u16());
    VT_CJK_TRY(floats, flag());
    VT_CJK_TRY(after, flag());
    e.target_class = target;
    e.side_class = side;
    e.minimum = minimum;
    e.desired = desired;
    e.maximum = maximum;
    e.priority = priority;
    e.does_not_float = floats;
    e.side_after_target = after;
    s.entries.push_back(e);
  }
  VT_CJK_TRY_VOID(cur.skip(8));
  VT_CJK_TRY(based_on, cur.u16());
  s.based_on = based_on;
  return s;
}

Result<std::optional<CjkTable>> CjkTable::read(std::uint32_t uid, std::uint32_t class_id, const object::Object& object) {
  const auto name_chunk = object.chunk(k_table_name);
  if (!name_chunk) return std::nullopt;
  object::Cursor nc(*name_chunk, object.encoding());
  VT_CJK_TRY(name, nc.name());
  CjkTable t;
  t.uid = uid;
  t.name = std::move(name);
  // The class picks what is read beyond the name; for a class not tested here the table comes back
  // with its name alone.
  if (class_id == k_kinsoku_class) {
    // The lists are optional, so a kinsoku table without the chunk keeps `kinsoku` unset. A
    // mojikumi table without its chunk is an error instead.
    if (const auto lists = object.chunk(k_kinsoku_lists)) {
      object::Cursor cur(*lists, object.encoding());
      std::array<std::uint16_t, 5> counts{};
      std::uint64_t units = 0;
      // All five counts come first and the five texts follow back to back, so the counts have to
      // be read before any text.
      for (std::uint16_t& n : counts) {
        VT_CJK_TRY(v, cur.u16());
        n = v;
        units += v;
      }
      // Counts of 3, 0, 2, 0 and 1 need 12 bytes after the counts. This test is what makes the
      // unchecked `*cur.u16()` below valid; bytes beyond the lists are accepted.
      if (units * 2 > cur.remaining())
        return std::unexpected(Error::corrupt(fmt::format("kinsoku lists of {} units in {} bytes", units, cur.remaining())));
      KinsokuLists k;
      for (std::size_t i = 0; i < counts.size(); ++i) {
        std::u16string text;
        text.reserve(counts[i]);
        for (std::uint16_t u = 0; u < counts[i]; ++u) text.push_back(static_cast<char16_t>(*cur.u16()));
        // Each list is converted by itself, so a surrogate at the end of one cannot pair with the
        // start of the next.
        k[i] = object::utf16_to_utf8(text);
      }
      t.kinsoku = std::move(k);
    }
  } else if (class_id == k_mojikumi_class) {
    const auto settings = object.chunk(k_mojikumi_record);
    if (!settings) return std::unexpected(Error::corrupt("mojikumi table without settings"));
    VT_CJK_TRY(s, MojikumiSettings::read(object.encoding(), *settings));
    t.mojikumi = std::move(s);
    t.is_mojikumi = true;
  } else if (class_id == k_plain_mojikumi_class) {
    // This class is marked as mojikumi but gets no settings, so `is_mojikumi` does not imply that
    // `mojikumi` is filled.
    t.is_mojikumi = true;
  }
  return std::optional(std::move(t));
}

}  // namespace cjk

#undef VT_CJK_TRY
#undef VT_CJK_TRY_VOID

}  // namespace vt::indd::model
