#pragma once
// Writers of the font and CJK records and of the language, numbering-list and bullet records:
// font-family records in their three layouts, missing-font and reference records, identifier
// lists, composite fonts and their entries, kinsoku lists, mojikumi settings. Header only.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "indd/tests/kit/styles.h"

namespace vt::indd::kit {

namespace font_detail {
inline void add(Bytes& b, const Bytes& p) { b.insert(b.end(), p.begin(), p.end()); }
}  // namespace font_detail

/// A flag (1 when built in) and a string.
inline Bytes kit_name(std::u16string_view text, bool builtin, Order o) { return flagged(text, builtin ? 1 : 0, o); }

struct KitFont {
  std::u16string name, postscript, full, style, full_native;
  bool style_builtin = false;
  std::uint32_t type = 6;
  std::u16string version;
};

/// Chunk 0x3E05 as a full record (any kind byte but 2 and 3, or 3 in layouts 1 and 2); the
/// PostScript name Latin-1 and counted in layout 0, a flagged string otherwise; no version in
/// layout 2.
inline Bytes family_record(std::u16string_view name, bool builtin, std::u16string_view native, const std::vector<KitFont>& fonts,
                           std::uint32_t script, int layout, Order o, std::uint8_t kind = 1) {
  using font_detail::add;
  Bytes b{kind, 0};
  add(b, kit_name(name, builtin, o));
  add(b, kit_name(native, false, o));
  b.insert(b.end(), 6, 0);
  append16(b, static_cast<std::uint16_t>(fonts.size()), o);
  for (const KitFont& f : fonts) {
    add(b, flagged(f.name, 0, o));
    if (layout == 0) {
      append16(b, static_cast<std::uint16_t>(f.postscript.size()), o);
      for (const char16_t c : f.postscript) b.push_back(static_cast<std::uint8_t>(c));
    } else {
      add(b, flagged(f.postscript, 0, o));
    }
    add(b, flagged(f.full, 0, o));
    add(b, kit_name(f.style, f.style_builtin, o));
    add(b, flagged(f.full_native, 0, o));
    append32(b, f.type, o);
    if (layout != 2) {
      append32(b, static_cast<std::uint32_t>(f.version.size()), o);
      for (const char16_t c : f.version) append16(b, c, o);
    }
  }
  append32(b, script, o);
  return b;
}

struct KitMissing {
  std::u16string a;
  bool a_builtin = false;
  std::u16string b;
  bool b_builtin = false;
};

/// Chunk 0x3E05 as a missing-font record (kind 3); no entries writes the bare six-byte form.
inline Bytes missing_record(std::u16string_view name, const std::vector<KitMissing>& fonts, Order o) {
  using font_detail::add;
  Bytes b{3, 0};
  add(b, kit_name(name, false, o));
  add(b, kit_name(u"", false, o));
  if (fonts.empty()) {
    b.insert(b.end(), 6, 0);
    return b;
  }
  b.insert(b.end(), 4, 0);
  append16(b, static_cast<std::uint16_t>(fonts.size()), o);
  for (const KitMissing& f : fonts) {
    add(b, kit_name(f.a, f.a_builtin, o));
    add(b, kit_name(f.b, f.b_builtin, o));
    add(b, kit_name(u"C", false, o));
    b.insert(b.end(), 10, 0);
  }
  return b;
}

/// Chunk 0x3E05 as a reference record (kind 2).
inline Bytes reference_record(std::uint32_t referred, std::uint16_t own, Order o) {
  Bytes b{2, 0};
  append32(b, referred, o);
  append16(b, own, o);
  return b;
}

/// Chunk 0x3EEB: a u32 count and the names.
inline Bytes identifier_list(const std::vector<std::u16string>& ids, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(ids.size()), o);
  for (const auto& id : ids) font_detail::add(b, kit_name(id, false, o));
  return b;
}

/// A code point as the composite-font entry stores it: one unit, or a surrogate pair.
inline void append_code_point(Bytes& b, std::uint32_t c, Order o) {
  if (c < 0x10000) {
    append16(b, static_cast<std::uint16_t>(c), o);
    return;
  }
  append16(b, static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)), o);
  append16(b, static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)), o);
}

/// Chunk 0xCB03. A range's third code point is written as its first.
inline Bytes composite_entry(std::u16string_view name, std::uint32_t font, std::u16string_view style,
                             std::array<double, 4> sizes, std::uint16_t locked,
                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges, std::array<std::uint16_t, 4> flags,
                             Order o) {
  using font_detail::add;
  Bytes b = kit_name(name, false, o);
  append32(b, font, o);
  add(b, kit_name(style, false, o));
  for (const double d : sizes) append_f64(b, d, o);
  append16(b, locked, o);
  append16(b, static_cast<std::uint16_t>(ranges.size()), o);
  for (const auto& [first, last] : ranges) {
    append_code_point(b, first, o);
    append_code_point(b, last, o);
    append_code_point(b, first, o);
  }
  for (const std::uint16_t f : flags) append16(b, f, o);
  return b;
}

/// Chunk 0xCB02 in the regular form: the name, three names, a u32, a u16, the counted uids.
inline Bytes composite_font(std::u16string_view name, const std::vector<std::uint32_t>& entries, Order o) {
  using font_detail::add;
  Bytes b = kit_name(name, false, o);
  for (int i = 0; i < 3; ++i) add(b, kit_name(u"x", false, o));
  append32(b, 0, o);
  append16(b, 0, o);
  append16(b, static_cast<std::uint16_t>(entries.size()), o);
  for (const std::uint32_t e : entries) append32(b, e, o);
  return b;
}

/// Chunk 0x4214: five u16 counts, then the lists' units.
inline Bytes kinsoku_lists(const std::array<std::u16string, 5>& lists, Order o) {
  Bytes b;
  for (const auto& l : lists) append16(b, static_cast<std::uint16_t>(l.size()), o);
  for (const auto& l : lists)
    for (const char16_t c : l) append16(b, c, o);
  return b;
}

struct KitAki {
  std::uint16_t target = 0, side = 0;
  double minimum = 0, desired = 0, maximum = 0;
  std::uint16_t priority = 0, no_float = 0, after = 0;
};

/// Chunk 0x420A: 8 bytes, the count, the 34-byte entries, 8 bytes, the set it is based on.
inline Bytes mojikumi_settings(const std::vector<KitAki>& entries, std::uint16_t based_on, Order o) {
  Bytes b(8, 0);
  append32(b, static_cast<std::uint32_t>(entries.size()), o);
  for (const KitAki& e : entries) {
    append16(b, e.target, o);
    append16(b, e.side, o);
    append_f64(b, e.minimum, o);
    append_f64(b, e.desired, o);
    append_f64(b, e.maximum, o);
    append16(b, e.priority, o);
    append16(b, e.no_float, o);
    append16(b, e.after, o);
  }
  b.insert(b.end(), 8, 0);
  append16(b, based_on, o);
  return b;
}

/// Chunk 0x2D0F: the three flagged names, the id and two vendor records (a code, a u32, a string).
inline Bytes language_record(std::u16string_view name, std::u16string_view primary, std::u16string_view sub, std::uint16_t id,
                             std::pair<std::uint8_t, std::u16string> spelling, std::pair<std::uint8_t, std::u16string> hyphenation,
                             Order o) {
  using font_detail::add;
  Bytes b = flagged(name, 0, o);
  add(b, flagged(primary, 0, o));
  add(b, flagged(sub, 0, o));
  append16(b, id, o);
  for (const auto* v : {&spelling, &hyphenation}) {
    b.push_back(v->first);
    append32(b, 0, o);
    add(b, string(v->second, o, 2));
  }
  return b;
}

/// Chunk 0x2D26: a flagged string, then four quote units.
inline Bytes quote_record(std::array<std::uint16_t, 4> units, Order o) {
  Bytes b = flagged(u"q", 0, o);
  for (const std::uint16_t u : units) append16(b, u, o);
  return b;
}

/// Chunk 0x1A49B: the first uid, a u16 count and the further uids.
inline Bytes numbering_list_uids(const std::vector<std::uint32_t>& uids, Order o) {
  Bytes b;
  append32(b, uids.front(), o);
  append16(b, static_cast<std::uint16_t>(uids.size() - 1), o);
  for (std::size_t i = 1; i < uids.size(); ++i) append32(b, uids[i], o);
  return b;
}

/// Chunk 0x1A49A: a name and three flag bytes.
inline Bytes numbering_list(std::u16string_view name, bool builtin, std::array<std::uint8_t, 3> flags, Order o) {
  Bytes b = kit_name(name, builtin, o);
  b.insert(b.end(), flags.begin(), flags.end());
  return b;
}

struct KitBullet {
  std::uint32_t type = 0, value = 0, font = 0;
  std::u16string style;
  std::uint8_t trailer = 0;
};

/// Chunk 0x1A488: the layout version, the count and the bullets (a trailer of 1 followed by four
/// bytes).
inline Bytes bullets(const std::vector<KitBullet>& list, Order o, std::uint16_t version = 1) {
  Bytes b;
  append16(b, version, o);
  append32(b, static_cast<std::uint32_t>(list.size()), o);
  for (const KitBullet& x : list) {
    append32(b, x.type, o);
    append32(b, x.value, o);
    append32(b, x.font, o);
    font_detail::add(b, kit_name(x.style, false, o));
    b.push_back(x.trailer);
    if (x.trailer == 1) b.insert(b.end(), 4, 0xEE);
  }
  return b;
}

}  // namespace vt::indd::kit
