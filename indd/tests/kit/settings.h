#pragma once
// Document-setting records for the kit: the page setup in its two layouts, save records, users,
// labels, named-grid names and layout grids; footnote, endnote and index option records and index
// sort groups. Made from the byte layout alone.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "indd/tests/kit/styles.h"

namespace vt::indd::kit {

namespace settings_detail {
inline void add(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void put_at(Bytes& b, std::size_t at, const Bytes& more) { std::copy(more.begin(), more.end(), b.begin() + static_cast<std::ptrdiff_t>(at)); }
inline Bytes f64(double v, Order o) {
  Bytes b;
  append_f64(b, v, o);
  return b;
}
inline Bytes u32(std::uint32_t v, Order o) {
  Bytes b;
  append32(b, v, o);
  return b;
}
inline Bytes u16(std::uint16_t v, Order o) {
  Bytes b;
  append16(b, v, o);
  return b;
}
}  // namespace settings_detail

struct PageSetup {
  double width = 0, height = 0;
  std::uint8_t facing = 0;  ///< 2 for facing pages
  std::uint16_t binding = 0;
  std::array<double, 4> bleed{};  ///< inside, top, outside, bottom
  std::uint32_t intent = 0;
};

/// Chunk 0x533: the older layout when `length` is 126, else the newer one, padded with zeros to
/// `length` (a length too short for the layout's fields is cut after them).
inline Bytes page_setup(const PageSetup& p, std::size_t length, Order o) {
  using namespace settings_detail;
  const bool older = length == 126;
  Bytes b(std::max<std::size_t>(length, 146), 0);
  put_at(b, older ? 16 : 0, f64(p.width, o));
  put_at(b, older ? 24 : 8, f64(p.height, o));
  b[older ? 38 : 58] = p.facing;
  put_at(b, older ? 44 : 64, u16(p.binding, o));
  for (std::size_t i = 0; i < 4; ++i) put_at(b, (older ? 50 : 70) + 8 * i, f64(p.bleed[i], o));
  put_at(b, older ? 122 : 142, u32(p.intent, o));
  b.resize(length);
  return b;
}

struct SaveRecord {
  std::uint16_t platform = 0, value = 0;
  std::u16string version{};
};

/// Chunk 0x1D8: the count (or `count`), then per record u16, platform, u16, u16, value, a flag,
/// the version string, u16, u32, u32.
inline Bytes save_records(const std::vector<SaveRecord>& list, Order o, std::optional<std::uint32_t> count = {}) {
  using namespace settings_detail;
  Bytes b = u32(count.value_or(static_cast<std::uint32_t>(list.size())), o);
  for (const SaveRecord& r : list) {
    add(b, u16(7, o));
    add(b, u16(r.platform, o));
    add(b, u16(7, o));
    add(b, u16(7, o));
    add(b, u16(r.value, o));
    b.push_back(0);
    add(b, string(r.version, o, 2));
    add(b, u16(7, o));
    add(b, u32(7, o));
    add(b, u32(7, o));
  }
  return b;
}

struct User {
  std::uint8_t flag = 0;
  std::u16string name{};
  std::uint8_t script = 0;  ///< the string header's spare byte (little-endian files)
};

/// Chunk 0xA443: the count (or `count`), then per user the flag, the name and a u32.
inline Bytes users(const std::vector<User>& list, Order o, std::optional<std::uint32_t> count = {}) {
  using namespace settings_detail;
  Bytes b = u32(count.value_or(static_cast<std::uint32_t>(list.size())), o);
  for (const User& u : list) {
    b.push_back(u.flag);
    Bytes s = string(u.name, o, 2);
    if (o == Order::little) s[1] = u.script;
    add(b, s);
    add(b, u32(0, o));
  }
  return b;
}

struct LabelName {
  std::u16string text{};
  bool builtin = false;
};

/// A label record after `start` zero bytes: the mark, the count (or `count`), the pairs of names.
inline Bytes label(const std::vector<std::pair<LabelName, LabelName>>& pairs, Order o, std::size_t start = 0,
                   std::uint16_t mark = 0x7B7B, std::optional<std::uint32_t> count = {}) {
  using namespace settings_detail;
  Bytes b(start, 0);
  add(b, u16(mark, o));
  add(b, u32(count.value_or(static_cast<std::uint32_t>(pairs.size())), o));
  for (const auto& [k, v] : pairs) {
    add(b, flagged(k.text, k.builtin ? 1 : 0, o));
    add(b, flagged(v.text, v.builtin ? 1 : 0, o));
  }
  return b;
}

/// Chunk 0xCD28: a u32, the flag and the name.
inline Bytes grid_name(std::u16string_view name, std::uint8_t flag, Order o) {
  using namespace settings_detail;
  Bytes b = u32(0, o);
  add(b, flagged(name, flag, o));
  return b;
}

/// A layout-grid record: font family, style name, five f64, four u32.
inline Bytes grid_data(std::uint32_t family, std::u16string_view style, double size, Order o) {
  using namespace settings_detail;
  Bytes b = u32(family, o);
  add(b, flagged(style, 0, o));
  for (const double v : {size, 1.0, 2.0, 100.0, 100.0}) add(b, f64(v, o));
  for (const std::uint32_t v : {1u, 0u, 1u, 0u}) add(b, u32(v, o));
  return b;
}

struct Rule {
  std::uint16_t on = 1;
  std::uint32_t stroke = 0, color = 0, gap_color = 0;
  double weight = 0, tint = 0, gap_tint = 0, indent = 0, width = 0, offset = 0;
};

/// A 78-byte rule record.
inline Bytes rule(const Rule& r, Order o) {
  using namespace settings_detail;
  Bytes b(78, 0xEE);
  put_at(b, 0, u16(r.on, o));
  put_at(b, 2, u32(r.stroke, o));
  put_at(b, 10, u32(r.color, o));
  put_at(b, 14, f64(r.weight, o));
  put_at(b, 22, f64(r.tint, o));
  put_at(b, 32, u32(r.gap_color, o));
  put_at(b, 36, f64(r.gap_tint, o));
  put_at(b, 46, f64(r.indent, o));
  put_at(b, 54, f64(r.width, o));
  put_at(b, 62, f64(r.offset, o));
  return b;
}

/// A 172- or 174-byte footnote rule block (the straddling flag only in the longer one).
inline Bytes rule_block(std::size_t length, std::uint16_t no_split, double baseline, std::uint16_t straddle, const Rule& first,
                        const Rule& continuing, Order o) {
  using namespace settings_detail;
  Bytes b(length, 0xEE);
  put_at(b, 0, u16(no_split, o));
  put_at(b, 4, f64(baseline, o));
  const std::size_t at = length == 174 ? 18 : 16;
  if (length == 174) put_at(b, 12, u16(straddle, o));
  put_at(b, at, rule(first, o));
  put_at(b, at + 78, rule(continuing, o));
  return b;
}

struct Footnote {
  std::array<std::uint32_t, 4> words{};  ///< marker style, text style, numbering style, start
  std::array<std::uint16_t, 3> codes{};  ///< restart, first and second marker positioning
  double space = 0, spacer = 0;
  std::uint16_t eos = 0, prefix_suffix = 0;
  std::u16string prefix{}, suffix{}, separator{};
};

/// The footnote fields before the rule block; the block (or any bytes) follows as `tail`.
inline Bytes footnote(const Footnote& f, const Bytes& tail, Order o) {
  using namespace settings_detail;
  Bytes b;
  for (const std::uint32_t w : f.words) add(b, u32(w, o));
  add(b, u16(f.codes[0], o));
  add(b, u16(f.codes[1], o));
  add(b, Bytes{0xEE, 0xEE});
  add(b, u16(f.codes[2], o));
  add(b, f64(f.space, o));
  add(b, f64(f.spacer, o));
  add(b, u16(f.eos, o));
  add(b, u16(f.prefix_suffix, o));
  for (const auto* s : {&f.prefix, &f.suffix, &f.separator}) add(b, counted_units(*s, o));
  add(b, tail);
  return b;
}

/// An index sort group's item with `subs` sub-items.
struct SortItem {
  std::u16string name{};
  std::size_t subs = 0;
};
struct SortGroup {
  std::u16string name{};
  std::uint8_t include = 0;
  std::uint16_t selected = 0;
  std::vector<SortItem> items{};
};

/// Chunk 0x1307E of index sort groups.
inline Bytes sort_groups(const std::vector<SortGroup>& groups, Order o) {
  using namespace settings_detail;
  Bytes b = u32(static_cast<std::uint32_t>(groups.size()), o);
  for (const SortGroup& g : groups) {
    add(b, flagged(g.name, 0, o));
    b.push_back(g.include);
    b.push_back(9);
    add(b, u16(g.selected, o));
    add(b, u16(9, o));
    add(b, u32(static_cast<std::uint32_t>(g.items.size()), o));
    for (const SortItem& it : g.items) {
      add(b, flagged(it.name, 0, o));
      add(b, flagged(u"other", 1, o));
      add(b, counted_units(u"units", o));
      add(b, Bytes{9, 9});
      add(b, u32(static_cast<std::uint32_t>(it.subs), o));
      for (std::size_t s = 0; s < it.subs; ++s) {
        add(b, counted_units(u"A", o));
        add(b, counted_units(u"\U0001F600", o));
        add(b, flagged(u"sub", 0, o));
        add(b, u16(3, o));
      }
    }
  }
  return b;
}

}  // namespace vt::indd::kit
