// Paragraph and character styles (class 0x205), style groups, export settings and the pruning of
// group trees. The style record's name is found by the bounded scan and the fields before it are
// counted back from where it begins; a style whose name is not found is refused, never guessed.
#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace {

constexpr std::uint32_t k_style_record = 0x230;
constexpr std::uint32_t k_style_attrs = 0x23F;
constexpr std::uint32_t k_export_settings = 0x28F0;
constexpr std::uint32_t k_style_group_class = 0xCA8B;
constexpr std::uint32_t k_group_name = 0x28D2;
constexpr std::uint32_t k_group_children = 0x28D3;
constexpr std::uint32_t k_root_kind = 0x28C2;
// `style_group` tries these in order and takes the first list that is not empty.
constexpr std::uint32_t k_root_lists[] = {0x28DC, 0x1B95A, 0x2024E, 0x104E5};
// The fewest bytes one export tag map and one attribute pair take: four and two counts.
constexpr std::size_t k_min_tag_map = 16;
constexpr std::size_t k_min_tag_pair = 8;
// Caps the first reservation: a count that fits the bytes left may still be large, and the vectors
// grow past this when they have to.
constexpr std::size_t k_style_reserve = 1024;

using object::Cursor;

std::uint16_t style_u16(object::Encoding e, std::span<const std::uint8_t> data, std::size_t at) {
  return Cursor(data.subspan(at), e).u16().value_or(0);
}
std::uint32_t style_u32(object::Encoding e, std::span<const std::uint8_t> data, std::size_t at) {
  return Cursor(data.subspan(at), e).u32().value_or(0);
}

/// A u32 length, then that many units; `Corrupt` for a length past the bytes left.
Result<std::string> counted_text(Cursor& c) {
  auto n = c.u32();
  if (!n) return std::unexpected(n.error());
  if (*n > c.remaining()) return std::unexpected(Error::corrupt(fmt::format("export tag map string of {}", *n)));
  if (*n == 0) return std::string();
  return c.segments(*n);
}

/// The GUID string after a little-endian style's name: the first window that opens a 36-unit
/// string, read only when it is one.
std::optional<std::string> style_guid(object::Encoding e, std::span<const std::uint8_t> data, std::size_t from) {
  for (std::size_t b = from; b + 6 <= data.size(); ++b) {
    // The second byte of the window is left open. 0x24 is 36, the length that `is_guid` asks for:
    // 32 hex digits and 4 hyphens.
    if (data[b] != 0x02 || data[b + 2] != 0x24 || data[b + 3] != 0x00 || data[b + 4] != 0x24 || data[b + 5] != 0x40)
      continue;
    Cursor c(data.subspan(b), e);
    auto s = c.string();
    if (s && style::is_guid(*s)) return std::move(*s);
    // The first matching window decides: if its string is no GUID, the search ends and later bytes
    // are not tried.
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

namespace style {

// Accepts the lower-case 8-4-4-4-12 form alone; `A` to `F`, braces or a missing hyphen fail. `at`
// runs through the text once and is tested against its size before each character, so short text
// fails and is not read past its end.
bool is_guid(std::string_view text) {
  constexpr std::size_t k_groups[] = {8, 4, 4, 4, 12};
  std::size_t at = 0;
  for (std::size_t g = 0; g < std::size(k_groups); ++g) {
    if (g > 0) {
      if (at >= text.size() || text[at] != '-') return false;
      ++at;
    }
    for (std::size_t i = 0; i < k_groups[g]; ++i, ++at) {
      if (at >= text.size()) return false;
      const char c = text[at];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
  }
  return at == text.size();
}

// Reads the counted maps, then u16 flags until the data ends; the flags have no count, and a
// single last byte is ignored. One bad count or string fails the whole chunk, which `style_export`
// turns into a warning and no settings.
Result<StyleExport> StyleExport::read(object::Encoding e, std::span<const std::uint8_t> chunk) {
  Cursor c(chunk, e);
  StyleExport out;
  auto n = c.u32();
  if (!n) return std::unexpected(n.error());
  // Each map needs at least 16 bytes, so 40 bytes left allow 2; a larger count fails before memory
  // is set aside for it.
  if (*n > c.remaining() / k_min_tag_map) return std::unexpected(Error::corrupt(fmt::format("{} export tag maps", *n)));
  out.maps.reserve(std::min<std::size_t>(*n, k_style_reserve));
  for (std::uint32_t i = 0; i < *n; ++i) {
    ExportTagMap m;
    for (std::string* field : {&m.export_type, &m.tag, &m.class_name}) {
      auto t = counted_text(c);
      if (!t) return std::unexpected(t.error());
      *field = std::move(*t);
    }
    auto k = c.u32();
    if (!k) return std::unexpected(k.error());
    if (*k > c.remaining() / k_min_tag_pair)
      return std::unexpected(Error::corrupt(fmt::format("{} export tag attributes", *k)));
    m.attributes.reserve(std::min<std::size_t>(*k, k_style_reserve));
    for (std::uint32_t j = 0; j < *k; ++j) {
      auto key = counted_text(c);
      if (!key) return std::unexpected(key.error());
      auto value = counted_text(c);
      if (!value) return std::unexpected(value.error());
      m.attributes.emplace_back(std::move(*key), std::move(*value));
    }
    out.maps.push_back(std::move(m));
  }
  out.flags.reserve(std::min<std::size_t>(c.remaining() / 2, k_style_reserve));
  while (c.remaining() >= 2) out.flags.push_back(*c.u16());
  return out;
}

// Walks down from the roots with its own stack and rebuilds the child list of each group it
// reaches, so that a group keeps one parent at most. If root A lists B and B lists A, A is already
// seen and drops out of B, which ends the cycle. Groups that no root leads to are left as they
// are.
void prune_style_groups(std::map<std::uint32_t, StyleGroup>& groups, reader::Reader& r) {
  std::set<std::uint32_t> seen;
  std::vector<std::pair<std::uint32_t, std::size_t>> stack;
  for (const auto& [uid, g] : groups)
    if (g.root) {
      // All roots are marked before the walk starts, so a root listed as a child is dropped from
      // that list whatever the order of the map.
      seen.insert(uid);
      stack.emplace_back(uid, 0);
    }
  while (!stack.empty()) {
    // Copied, not referenced, because `pop_back` destroys the entry.
    const auto [uid, depth] = stack.back();
    stack.pop_back();
    const auto found = groups.find(uid);
    if (found == groups.end()) continue;
    std::vector<std::uint32_t> kept;
    kept.reserve(found->second.children.size());
    for (const std::uint32_t child : found->second.children) {
      // A uid without an entry in the map is not treated as a group: it stays in the list, with no
      // check for repeats or depth.
      if (!groups.contains(child)) {
        kept.push_back(child);
        continue;
      }
      if (!seen.insert(child).second) {
        r.warn(fmt::format("style group {} is listed twice; left out of group {}", child, uid));
        continue;
      }
      // Roots have depth 0, so a group at depth `k_max_group_depth` is the deepest that stays. A
      // dropped group loses its place in the list, not its entry in the map.
      if (depth + 1 > k_max_group_depth) {
        r.warn(fmt::format("style group {} is nested more than {} deep; left out", child, k_max_group_depth));
        continue;
      }
      kept.push_back(child);
      stack.emplace_back(child, depth + 1);
    }
    // Replaced after the loop, which still runs over the old list.
    found->second.children = std::move(kept);
  }
}

}  // namespace style

namespace reader {

Result<std::optional<style::Style>> Reader::style_object(std::uint32_t uid) {
  const object::Encoding e = encoding();
  // 1.
  auto record = chunk(uid, k_style_record);
  if (!record) return std::unexpected(record.error());
  if (!*record) return std::nullopt;
  const std::span<const std::uint8_t> data = (*record)->data;
  style::Style s;
  s.uid = uid;
  // 2.
  {
    Cursor c(data, e);
    auto next = c.u32();
    if (!next) return std::unexpected(next.error());
    auto parent = c.u32();
    if (!parent) return std::unexpected(parent.error());
    if (*next != 0) s.next_style = *next;
    if (*parent != 0) s.based_on = *parent;
  }
  // 3.
  auto found = strings::find_flagged_string(e, data, 12, [](const object::Name&) { return true; });
  if (!found) return std::unexpected(Error::corrupt(fmt::format("style {}: no name", uid)));
  // The offsets below count back from here. With the name at 40, the colour is at 26, the shortcut
  // at 30 with its two bytes at 34 and 35, and the two u16 flags at 36 and 38.
  const std::size_t at = found->first;
  s.name = std::move(found->second.text);
  s.builtin = found->second.builtin;
  // 4.
  s.paragraph = style_u16(e, data, at - 4) != 0;
  s.imported = style_u16(e, data, at - 2) != 0;
  // 5.
  if (at >= 10) s.shortcut = style::Shortcut{style_u32(e, data, at - 10), {data[at - 6], data[at - 5]}};
  // 6.
  if (e.byte_order == header::ByteOrder::little) {
    Cursor c(data.subspan(at), e);
    // `pos` counts from the start of the name, so `at` is added. If the name does not read here,
    // the search starts at the name itself.
    const std::size_t end = c.name() ? at + c.pos() : at;
    s.guid = style_guid(e, data, end);
  }
  // 7.
  if (at >= 14) {
    const std::uint32_t color = style_u32(e, data, at - 14);
    // 0 is recorded as no colour, while a value for which `ui_color` returns nothing leaves the
    // state at its initial value.
    if (color == 0) {
      s.preview_color.state = style::PreviewColor::State::none;
    } else {
      auto rgb = ui_color(color);
      if (!rgb) return std::unexpected(rgb.error());
      if (*rgb) s.preview_color = {style::PreviewColor::State::rgb, {(*rgb)->red, (*rgb)->green, (*rgb)->blue}};
    }
  }
  // 8.
  s.attrs.list = audit::List::style;
  auto list = chunk(uid, k_style_attrs);
  if (!list) return std::unexpected(list.error());
  // The size test makes the count below readable without a check, and `parse_text` goes on from
  // just after it. Without a list, or with one that yields nothing, `attrs` keeps the list kind
  // set above.
  if (*list && (*list)->data.size() >= 2) {
    Cursor c((*list)->data, e);
    const std::uint16_t count = *c.u16();
    if (auto a = attrs_or_warn(fmt::format("style {}", uid), attrs::Attrs::parse_text(c, count, audit::List::style, recorder())))
      s.attrs = std::move(*a);
  }
  // 9.
  auto ex = style_export(uid);
  if (!ex) return std::unexpected(ex.error());
  s.export_settings = std::move(*ex);
  return s;
}

Result<std::optional<style::StyleExport>> Reader::style_export(std::uint32_t uid) {
  auto c = chunk(uid, k_export_settings);
  if (!c) return std::unexpected(c.error());
  if (!*c) return std::nullopt;
  auto ex = style::StyleExport::read(encoding(), (*c)->data);
  // Unreadable contents cost the settings, not the style; a failed fetch is still passed on as an
  // error.
  if (!ex) {
    warn(fmt::format("style {}: export settings: {}; left out", uid, ex.error().text()));
    return std::nullopt;
  }
  return std::move(*ex);
}

Result<style::StyleGroup> Reader::style_group(std::uint32_t uid, std::uint32_t class_id) {
  style::StyleGroup g;
  g.uid = uid;
  // This class has a name and one child list of its own; an object of any other class is read as a
  // root.
  if (class_id == k_style_group_class) {
    auto n = chunk(uid, k_group_name);
    if (!n) return std::unexpected(n.error());
    if (*n && (*n)->data.size() >= 2) {
      Cursor c((*n)->data, encoding());
      // The flag is read to reach the name behind it, and its value is not kept.
      if (auto f = c.flag(); !f) return std::unexpected(f.error());
      auto name = c.string();
      if (!name) return std::unexpected(name.error());
      g.name = std::move(*name);
    }
    auto children = uid_list(uid, k_group_children);
    if (!children) return std::unexpected(children.error());
    g.children = std::move(*children);
    return g;
  }
  auto kind = chunk(uid, k_root_kind);
  if (!kind) return std::unexpected(kind.error());
  // Stays 0 when there is no kind chunk; a chunk too short for a u32 is an error.
  g.root = 0;
  if (*kind) {
    Cursor c((*kind)->data, encoding());
    auto v = c.u32();
    if (!v) return std::unexpected(v.error());
    g.root = *v;
  }
  for (const std::uint32_t tag : k_root_lists) {
    auto children = uid_list(uid, tag);
    if (!children) return std::unexpected(children.error());
    if (children->empty()) continue;
    g.children = std::move(*children);
    break;
  }
  return g;
}

}  // namespace reader

}  // namespace vt::indd::model
