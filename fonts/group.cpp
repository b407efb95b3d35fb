/*
 * Works out which language group a font belongs to, orders families for a menu by that group, and
 * packs loose tables into one font file. The group comes from the font's own declarations first,
 * tried in a fixed order until one answers, and from the characters it maps only when none does.
 * Where one source names several groups, the smallest in FontGroup's order usually wins, so
 * reordering that enumeration changes both classification and menu order. The group then steers
 * the search for a family name in that language. No state is kept between calls.
 */
#include "fonts/group.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "base/ascii.h"
#include "fonts/limits.h"
#include "fonts/names.h"
#include "fonts/sfnt.h"

namespace vt::fonts::group {
namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The result is a view into the argument, so it lives only as long as the caller's string.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// N separators give N + 1 pieces, empty ones included: "a--b" split on "-" gives "a", "" and "b".
// The result therefore holds at least one piece, which group_of_tag relies on when it takes the
// front.
std::vector<std::string> split_any(std::string_view s, std::string_view separators) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (separators.find(c) != std::string_view::npos) {
      out.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before the next piece is
      // gathered.
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(std::move(cur));
  return out;
}

void keep_smallest(std::optional<FontGroup>& best, std::optional<FontGroup> g) {
  if (g && (!best || *g < *best)) best = g;
}

// The smallest group among the first language tags of a comma-separated list, read in place up to
// the last tag looked at.
std::optional<FontGroup> group_of_tag_list(std::span<const std::byte> list) {
  std::optional<FontGroup> best;
  const sfnt::Reader r(list);
  std::size_t start = 0;
  std::size_t taken = 0;
  // The end of the list closes a tag just as a comma does: in "ja,ko" the read at offset 5 finds
  // nothing, and "ko" is taken before the loop stops. Empty tags match no group but still count
  // towards the limit.
  for (std::size_t at = 0; taken < k_max_meta_language_tags; ++at) {
    const auto c = r.u8(at);
    if (c && *c != ',') continue;
    const std::string_view tag(reinterpret_cast<const char*>(list.data()) + start, at - start);
    keep_smallest(best, group_of_tag(tag));
    ++taken;
    if (!c) break;
    start = at + 1;
  }
  return best;
}

// Two kinds of "no" are kept apart. Absent or all-zero ranges return nothing, so classify goes on
// to probe characters; ranges that are set but hold none of the bits below return general, which
// classify takes as final.
std::optional<FontGroup> group_of_code_pages(const sfnt::Os2& os2, std::string_view family) {
  if (!os2.code_page_range1) return std::nullopt;
  const std::uint32_t r1 = *os2.code_page_range1;
  if (r1 == 0 && os2.code_page_range2.value_or(0) == 0) return std::nullopt;
  struct Bit {
    int bit;
    FontGroup group;
  };
  static constexpr Bit k_bits[] = {{17, FontGroup::japanese},
                                   {18, FontGroup::simplified_chinese},
                                   {19, FontGroup::korean},
                                   {20, FontGroup::traditional_chinese},
                                   {21, FontGroup::korean}};
  std::vector<FontGroup> groups;
  for (const auto& b : k_bits)
    if (r1 & (1u << b.bit)) groups.push_back(b.group);
  // Bits 19 and 21 both mean Korean, so a font with both must collapse to one group and return
  // before the family name is consulted. Sorting also puts the smallest group in front for the
  // final fallback.
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  if (groups.empty()) return FontGroup::general;
  if (groups.size() == 1) return groups.front();
  // Several code pages: a region word in the family name ("Noto Sans CJK TC") picks among them.
  struct Word {
    std::string_view word;
    FontGroup group;
  };
  static constexpr Word k_words[] = {
      {"JP", FontGroup::japanese},           {"SC", FontGroup::simplified_chinese},
      {"CN", FontGroup::simplified_chinese}, {"GB", FontGroup::simplified_chinese},
      {"TC", FontGroup::traditional_chinese}, {"HK", FontGroup::traditional_chinese},
      {"TW", FontGroup::traditional_chinese}, {"MO", FontGroup::traditional_chinese},
      {"HC", FontGroup::traditional_chinese}, {"KR", FontGroup::korean},
  };
  // The comparison is case-sensitive, and a word must stand alone between separators: "Noto Sans
  // CJK TC" yields "TC", while "NotoTC" yields no match.
  for (const auto& w : split_any(family, " \t\n\v\f\r-_")) {
    if (w.size() != 2) continue;
    auto hit = std::find_if(std::begin(k_words), std::end(k_words), [&](const Word& k) { return k.word == w; });
    if (hit == std::end(k_words)) continue;
    if (std::find(groups.begin(), groups.end(), hit->group) != groups.end()) return hit->group;
    // The first known region word settles the matter. If the code pages do not include its group,
    // later words are not tried and the smallest declared group is used.
    break;
  }
  return groups.front();
}

}  // namespace

// The order of the tests matters, since the last one accepts whatever "zh" tag is left. "zh-TW"
// becomes "zh" and "tw" and stops at Traditional; plain "zh" falls through to Simplified. A script
// subtag is enough under any language, so "und-Hant" is Traditional.
std::optional<FontGroup> group_of_tag(std::string_view tag) {
  const std::string t = base::ascii_lowered(trim(tag));
  const auto sub = split_any(t, "-_");
  auto has = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(sub.begin(), sub.end(),
                       [&](const std::string& s) { return std::find(words.begin(), words.end(), s) != words.end(); });
  };
  const std::string& first = sub.front();
  if (has({"jpan", "hira", "kana"}) || first == "ja") return FontGroup::japanese;
  if (has({"kore", "hang"}) || first == "ko") return FontGroup::korean;
  if (has({"hant"}) || (first == "zh" && has({"tw", "hk", "mo"}))) return FontGroup::traditional_chinese;
  if (has({"hans"}) || first == "zh") return FontGroup::simplified_chinese;
  return std::nullopt;
}

// Language numbers are read per platform: 11 is Japanese on platform 1 and means nothing on
// platform 3. Other platforms yield no group.
std::optional<FontGroup> group_of_language(std::uint16_t platform, std::uint16_t language) {
  if (platform == 1) {
    switch (language) {
      case 11: return FontGroup::japanese;
      case 19: return FontGroup::traditional_chinese;
      case 23: return FontGroup::korean;
      case 33: return FontGroup::simplified_chinese;
      default: return std::nullopt;
    }
  }
  if (platform == 3) {
    switch (language) {
      case 0x0411: return FontGroup::japanese;
      case 0x0404:
      case 0x0C04:
      case 0x1404: return FontGroup::traditional_chinese;
      case 0x0804:
      case 0x1004: return FontGroup::simplified_chinese;
      case 0x0412: return FontGroup::korean;
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<FontGroup> declared_group(const FontTables& font, std::string_view family) {
  const auto meta = font.table(sfnt::make_tag("meta"));
  for (std::uint32_t tag : {sfnt::make_tag("dlng"), sfnt::make_tag("slng")}) {
    auto entry = sfnt::meta_entry(meta, tag);
    if (!entry) continue;
    // A list without a recognised tag does not end the search; the next tag, then the names, are
    // tried.
    if (auto g = group_of_tag_list(*entry)) return g;
  }
  std::optional<FontGroup> by_name;
  for (const auto& r : sfnt::read_name_records(font.table(sfnt::make_tag("name")), k_max_group_name_records))
    if (r.name_id == 16 || r.name_id == 1) keep_smallest(by_name, group_of_language(r.platform, r.language));
  if (by_name) return by_name;
  if (auto os2 = sfnt::read_os2(font.table(sfnt::make_tag("OS/2")))) return group_of_code_pages(*os2, family);
  return std::nullopt;
}

// The second value is a family name in the group's language, present only when it differs from
// `family`.
std::pair<FontGroup, std::optional<std::string>> classify(const FontTables& font, std::string_view family) {
  std::optional<FontGroup> declared = declared_group(font, family);
  if (declared == FontGroup::general) return {FontGroup::general, std::nullopt};
  FontGroup group;
  if (declared) {
    group = *declared;
  } else {
    auto maps_any = [&](std::initializer_list<char32_t> chars) {
      return std::any_of(chars.begin(), chars.end(), [&](char32_t c) { return font.glyph(c).has_value(); });
    };
    // One mapped character of a trio is enough. Han comes last because Japanese and Korean fonts
    // commonly map these ideographs too; testing it earlier would file them under Simplified
    // Chinese.
    if (maps_any({U'\u3042', U'\u30A2', U'\u306E'})) group = FontGroup::japanese;
    else if (maps_any({U'\uAC00', U'\uD55C', U'\uC774'})) group = FontGroup::korean;
    else if (maps_any({U'\u4E00', U'\u4E2D', U'\u4EBA'})) group = FontGroup::simplified_chinese;
    else return {FontGroup::general, std::nullopt};
  }
  const auto records = sfnt::read_name_records(font.table(sfnt::make_tag("name")), k_max_group_name_records);
  for (std::uint16_t id : {std::uint16_t(16), std::uint16_t(1)}) {
    auto hit = std::find_if(records.begin(), records.end(), [&](const sfnt::NameRecord& r) {
      return r.name_id == id && r.is_unicode() && group_of_language(r.platform, r.language) == group;
    });
    if (hit == records.end()) continue;
    auto text = hit->decode();
    // The view points into `text`, so the name is copied into a string before `text` goes out of
    // scope.
    std::string_view t = text ? trim(*text) : std::string_view();
    if (!t.empty() && t != family) return {group, std::string(t)};
    // Name 1 is tried only when no record 16 fits. A fitting record 16 that is blank, undecodable
    // or equal to `family` ends the search.
    break;
  }
  return {group, std::nullopt};
}

void sort_for_menu(std::vector<FamilyInfo>& entries, bool family_only) {
  std::vector<std::pair<std::pair<FontGroup, std::string>, FamilyInfo>> keyed;
  keyed.reserve(entries.size());
  for (auto& e : entries) {
    // The key is built before the entry is moved from, and only once per entry, so the sort does
    // not lowercase labels at every comparison. Entries with equal keys keep their incoming order.
    auto key = std::pair(e.group, names::lower(e.label(family_only)));
    keyed.emplace_back(std::move(key), std::move(e));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) entries[i] = std::move(keyed[i].second);
}

std::optional<std::vector<std::byte>> sfnt(std::vector<TableBytes> tables) {
  // The table count is stored in 16 bits.
  if (tables.size() >= 65'536) return std::nullopt;
  std::stable_sort(tables.begin(), tables.end(), [](const TableBytes& a, const TableBytes& b) { return a.tag < b.tag; });
  const std::uint32_t n = std::uint32_t(tables.size());
  const std::uint32_t power = std::bit_floor(std::max<std::uint32_t>(n, 1));
  const std::uint32_t search = std::min<std::uint32_t>(16 * power, 65'535);
  const std::uint32_t selector = std::uint32_t(std::bit_width(power) - 1);
  // For 10 tables, power is 8, search 128, selector 3 and the shift 160 - 128 = 32. With no
  // tables, search is still 16, so the comparison keeps the unsigned subtraction from wrapping.
  // From 4096 tables on, both values are capped at 65535 to fit their 16-bit fields.
  const std::uint32_t range_shift = 16 * n >= 65'536 ? 65'535 : (16 * n > search ? 16 * n - search : 0);

  std::vector<std::byte> out;
  auto put16 = [&](std::uint32_t v) {
    out.push_back(std::byte(v >> 8));
    out.push_back(std::byte(v));
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v >> 16);
    put16(v & 0xFFFF);
  };
  put32(0x00010000);
  put16(n);
  put16(search);
  put16(selector);
  put16(range_shift);
  // Offsets are summed in 64 bits so that passing the 32-bit limit is noticed instead of wrapping.
  // Two tables of 5 and 3 bytes start at 44 and 52, and the file ends at 56.
  std::uint64_t offset = 12 + 16 * std::uint64_t(n);
  for (const auto& t : tables) {
    if (offset > 0xFFFFFFFFu || t.bytes.size() > 0xFFFFFFFFu) return std::nullopt;
    put32(t.tag);
    put32(0);
    put32(std::uint32_t(offset));
    put32(std::uint32_t(t.bytes.size()));
    offset += (std::uint64_t(t.bytes.size()) + 3) / 4 * 4;
  }
  if (offset > 0xFFFFFFFFu) return std::nullopt;
  out.reserve(std::size_t(offset));
  for (const auto& t : tables) {
    out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    // This padding must match the rounding used for the offsets above, or later tables would not
    // sit where the directory says. The recorded length stays unpadded.
    out.resize((out.size() + 3) / 4 * 4, std::byte{0});
  }
  return out;
}

}  // namespace vt::fonts::group

namespace vt::fonts {

// Only the names are lowercased here; the filter is compared as given, so it has to arrive in
// lower case to match letters.
bool FamilyInfo::matches(std::string_view filter) const {
  if (filter.empty()) return true;
  if (names::lower(name).find(filter) != std::string::npos) return true;
  return localized && names::lower(*localized).find(filter) != std::string::npos;
}

}  // namespace vt::fonts
