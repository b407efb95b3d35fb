#pragma once
// Hyperlink records for kit documents, from their byte layout alone: hyperlinks, text and
// page-item sources, destinations, bookmarks, the root's bookmark chunk and range-tree pages.
// Header only.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "indd/tests/kit/styles.h"

namespace vt::indd::kit {

namespace hyperlink_detail {
inline void add(Bytes& b, const Bytes& part) { b.insert(b.end(), part.begin(), part.end()); }
}  // namespace hyperlink_detail

/// A destination's name chunk: the hidden byte, a spare byte, the name, then the unique key.
inline Bytes destination_name(std::u16string_view name, Order o, std::optional<std::uint32_t> key = std::nullopt,
                              bool hidden = false) {
  Bytes b{static_cast<std::uint8_t>(hidden ? 1 : 0), 0};
  hyperlink_detail::add(b, flagged(name, 0, o));
  if (key) append32(b, *key, o);
  return b;
}

/// A page destination's view record (chunk 0x13527).
inline Bytes view_record(std::uint32_t page, double zoom, std::uint32_t view, Order o,
                         std::optional<std::array<double, 4>> bounds = std::nullopt) {
  Bytes b;
  append32(b, page, o);
  append_f64(b, zoom, o);
  append32(b, view, o);
  if (bounds)
    for (const double v : *bounds) append_f64(b, v, o);
  return b;
}

/// The hyperlink record (chunk 0x13502): for files of major version above 5 `target` is the
/// destination's unique key, for older ones its uid.
inline Bytes hyperlink_record(std::uint32_t source, std::uint32_t target, std::int32_t code, std::u16string_view name,
                              bool newer, Order o, bool hidden = false) {
  Bytes b;
  append32(b, source, o);
  append16(b, 0, o);
  append16(b, hidden ? 1 : 0, o);
  append32(b, target, o);
  if (newer) {
    append32(b, static_cast<std::uint32_t>(code), o);
    append32(b, 0, o);
  } else {
    append32(b, 0, o);
    append32(b, static_cast<std::uint32_t>(code), o);
  }
  append32(b, 0, o);
  hyperlink_detail::add(b, flagged(name, 0, o));
  return b;
}

/// A source's record (text source 0x13504, page-item source 0x13505): hidden, five spare bytes,
/// the name.
inline Bytes source_record(std::u16string_view name, Order o, bool hidden = false) {
  Bytes b{static_cast<std::uint8_t>(hidden ? 1 : 0), 0, 0, 0, 0, 0};
  hyperlink_detail::add(b, flagged(name, 0, o));
  return b;
}

/// A text source's alternative destination (chunk 0x135B7).
inline Bytes alternative_record(std::uint32_t type, std::u16string_view name, std::uint32_t marker,
                                std::u16string_view page_number, std::uint32_t level, Order o) {
  Bytes b;
  append32(b, type, o);
  hyperlink_detail::add(b, flagged(name, 0, o));
  append32(b, marker, o);
  append32(b, static_cast<std::uint32_t>(page_number.size()), o);
  if (!page_number.empty())
    hyperlink_detail::add(b, segments({{.latin1 = false, .units = {page_number.begin(), page_number.end()}}}, o));
  append32(b, level, o);
  return b;
}

/// A bookmark's record (chunk 0x13547).
inline Bytes bookmark_record(std::u16string_view name, std::int32_t value, const std::vector<std::uint32_t>& children,
                             std::int32_t destination, Order o) {
  Bytes b = flagged(name, 0, o);
  append32(b, 0, o);
  append32(b, static_cast<std::uint32_t>(value), o);
  append32(b, static_cast<std::uint32_t>(children.size()), o);
  for (const std::uint32_t c : children) append32(b, c, o);
  append32(b, static_cast<std::uint32_t>(destination), o);
  return b;
}

/// The root's bookmark chunk: (six spare bytes and) lists dropped before the top-level list.
inline Bytes bookmark_chunk(const std::vector<std::uint32_t>& top, bool newer, Order o) {
  Bytes b;
  if (newer) b.resize(6, 0);
  for (int i = 0; i < (newer ? 2 : 3); ++i) {
    append32(b, 1, o);
    append32(b, 0xDEAD, o);
  }
  append32(b, static_cast<std::uint32_t>(top.size()), o);
  for (const std::uint32_t u : top) append32(b, u, o);
  return b;
}

/// One node of a range tree (0 for no parent or child).
struct TreeNode {
  std::uint32_t id = 0, parent = 0, left = 0, right = 0, offset = 0, length = 0;
  std::int32_t source = 0;
};

/// A range-tree page (chunk 0x16127): the next page, twelve spare bytes, `skipped` words, then the
/// entries: each node (class 0xCA1E, 60 bytes) and `others` bytes in an entry of another class.
inline Bytes tree_page(std::uint32_t next, const std::vector<TreeNode>& nodes, Order o, std::int32_t skipped = 0,
                       const Bytes& others = {}) {
  Bytes b;
  append32(b, next, o);
  b.resize(b.size() + 12, 0);
  append32(b, static_cast<std::uint32_t>(skipped), o);
  for (std::int32_t i = 0; i < skipped; ++i) append32(b, 0, o);
  append32(b, static_cast<std::uint32_t>(nodes.size() + (others.empty() ? 0 : 1)), o);
  if (!others.empty()) {
    append32(b, 0xCA1F, o);
    append32(b, static_cast<std::uint32_t>(others.size()), o);
    hyperlink_detail::add(b, others);
  }
  for (const TreeNode& n : nodes) {
    append32(b, 0xCA1E, o);
    append32(b, 60, o);
    b.resize(b.size() + 12, 0);
    for (const std::uint32_t ref : {n.parent, n.id, n.left, n.right}) {
      append32(b, ref != 0 ? 1 : 0, o);
      append32(b, ref, o);
    }
    append32(b, n.offset, o);
    append32(b, n.length, o);
    append32(b, static_cast<std::uint32_t>(n.source), o);
    b.resize(b.size() + 4, 0);
  }
  return b;
}

}  // namespace vt::indd::kit
