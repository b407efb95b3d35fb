#pragma once
// Style resources for kit documents, from their byte layout alone: paragraph and character style
// records (the name at a chosen offset, the fields before it counted back from there), style
// groups, export settings, object-style name records, TOC styles and stroke styles. Header only.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/tests/kit/kit.h"

namespace vt::indd::kit {

/// A name as the name scan finds it: little-endian the flag, then the string; big-endian the
/// marker, the flag, a spare byte, the count and the segments.
inline Bytes scan_name(std::u16string_view text, bool builtin, Order o) {
  Bytes s = string(text, o, 2);
  if (o == Order::big) {
    s[1] = builtin ? 1 : 0;
    return s;
  }
  Bytes out{static_cast<std::uint8_t>(builtin ? 1 : 0)};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

/// A flag byte and a string, as a cursor reads them in either order.
inline Bytes flagged(std::u16string_view text, std::uint8_t flag, Order o) {
  Bytes out{flag};
  const Bytes s = string(text, o, 2);
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

struct StyleRecord {
  std::uint32_t next = 0, based_on = 0;
  std::u16string name{};
  bool builtin = false;
  std::uint16_t paragraph = 0, imported = 0;
  std::uint32_t preview = 0;  ///< the preview colour's uid, at name_at - 14
  std::uint32_t key = 0;      ///< at name_at - 10
  std::uint8_t modifiers[2] = {0, 0};
  std::size_t name_at = 26;
  /// Written after the name, behind three filler bytes.
  std::optional<std::u16string> guid{};
};

/// Chunk 0x230 of a style object.
inline Bytes style_record(const StyleRecord& s, Order o) {
  Bytes b(s.name_at, 0x11);
  put32(b, 0, s.next, o);
  put32(b, 4, s.based_on, o);
  if (s.name_at >= 14) put32(b, s.name_at - 14, s.preview, o);
  if (s.name_at >= 10) {
    put32(b, s.name_at - 10, s.key, o);
    b[s.name_at - 6] = s.modifiers[0];
    b[s.name_at - 5] = s.modifiers[1];
  }
  Bytes tail;
  append16(tail, s.paragraph, o);
  append16(tail, s.imported, o);
  std::copy(tail.begin(), tail.end(), b.end() - 4);
  const Bytes n = scan_name(s.name, s.builtin, o);
  b.insert(b.end(), n.begin(), n.end());
  if (s.guid) {
    b.insert(b.end(), {0x33, 0x33, 0x33});
    const Bytes g = string(*s.guid, o, 2);
    b.insert(b.end(), g.begin(), g.end());
  }
  return b;
}

/// A u32 unit count and Latin-1 or UTF-16 units.
inline Bytes counted_units(std::u16string_view text, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(text.size()), o);
  if (text.empty()) return b;
  Segment seg;
  seg.units.assign(text.begin(), text.end());
  seg.latin1 = std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x100; });
  const Bytes s = segments({seg}, o);
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

struct TagMap {
  std::u16string type, tag, class_name;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
};

/// Chunk 0x28F0: the map count, the maps, then the u16 flags.
inline Bytes export_settings(const std::vector<TagMap>& maps, const std::vector<std::uint16_t>& flags, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(maps.size()), o);
  auto add = [&](const Bytes& part) { b.insert(b.end(), part.begin(), part.end()); };
  for (const TagMap& m : maps) {
    add(counted_units(m.type, o));
    add(counted_units(m.tag, o));
    add(counted_units(m.class_name, o));
    append32(b, static_cast<std::uint32_t>(m.attributes.size()), o);
    for (const auto& [k, v] : m.attributes) {
      add(counted_units(k, o));
      add(counted_units(v, o));
    }
  }
  for (const std::uint16_t f : flags) append16(b, f, o);
  return b;
}

/// Chunk 0x1B907 of an object style: based-on, flag, name and an optional shortcut.
inline Bytes object_style_name(std::uint32_t based_on, std::u16string_view name, bool builtin,
                               std::optional<std::uint32_t> shortcut, Order o) {
  Bytes b;
  append32(b, based_on, o);
  const Bytes n = flagged(name, builtin ? 1 : 0, o);
  b.insert(b.end(), n.begin(), n.end());
  if (shortcut) append32(b, *shortcut, o);
  return b;
}

struct TocEntryRecord {
  std::u16string name{};
  bool builtin = false;
  std::uint32_t format_style = 0;
  std::uint16_t level = 1, position = 0;
  std::uint32_t page_number_style = 0;
  std::u16string separator{};
  std::uint32_t separator_style = 0;
};

struct TocRecord {
  std::u16string name{}, title{};
  bool builtin = false;
  std::uint16_t include_book = 0;
  std::uint32_t bookmarks = 0, title_style = 0;
  std::vector<std::uint16_t> options{};
  std::optional<std::vector<TocEntryRecord>> entries{};
};

/// Chunk 0x11605 of a TOC style.
inline Bytes toc_record(const TocRecord& t, Order o) {
  Bytes b;
  auto add = [&](const Bytes& part) { b.insert(b.end(), part.begin(), part.end()); };
  add(flagged(t.name, t.builtin ? 1 : 0, o));
  append16(b, 0, o);
  append16(b, t.include_book, o);
  append32(b, t.bookmarks, o);
  append32(b, t.title_style, o);
  add(flagged(t.title, 0, o));
  add(flagged(u"", 0, o));
  for (const std::uint16_t v : t.options) append16(b, v, o);
  if (!t.entries) return b;
  append16(b, static_cast<std::uint16_t>(t.entries->size()), o);
  for (const TocEntryRecord& e : *t.entries) {
    add(flagged(e.name, e.builtin ? 1 : 0, o));
    add(flagged(u"", 0, o));
    append32(b, e.format_style, o);
    append16(b, e.level, o);
    append16(b, 0, o);
    append16(b, e.position, o);
    append32(b, e.page_number_style, o);
    add(counted_units(e.separator, o));
    append32(b, e.separator_style, o);
    append16(b, 0, o);
    add(counted_units(u"", o));
    append16(b, 0, o);
  }
  return b;
}

/// The data chunk of a dashed stroke style: count, lengths, corner adjustment, end cap.
inline Bytes dashed_data(const std::vector<double>& values, std::uint16_t corner, std::uint32_t cap, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(values.size()), o);
  for (const double v : values) append_f64(b, v, o);
  append16(b, corner, o);
  append32(b, cap, o);
  return b;
}

/// The data chunk of a striped stroke style: the stripe count, then two positions per stripe.
inline Bytes striped_data(const std::vector<double>& positions, Order o) {
  Bytes b;
  append32(b, static_cast<std::uint32_t>(positions.size() / 2), o);
  for (const double v : positions) append_f64(b, v, o);
  return b;
}

}  // namespace vt::indd::kit
