#pragma once
// Whole kit documents: a root object (uid 1) whose chunks list layers, spreads, master spreads,
// stories and sections, the objects those lists name, and an optional XMP packet, in either byte
// order. Made from the byte layout alone, like the rest of the kit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indd/tests/kit/kit.h"

namespace vt::indd::kit {

inline constexpr std::uint32_t k_story_class = 0x201;

struct DocObject {
  std::uint32_t uid = 0;
  std::optional<std::uint32_t> class_id;
  std::vector<Chunk> chunks;
  Placement placement;
};

struct Description {
  Order order = Order::little;
  std::uint32_t major = 8;
  std::uint32_t minor = 0;
  std::vector<std::uint32_t> layers, spreads, masters, stories, sections;
  std::optional<std::uint32_t> active_layer;
  std::optional<std::uint32_t> backing_story;
  /// Further root chunks, after the lists.
  std::vector<Chunk> root_chunks;
  std::vector<DocObject> objects;
  std::optional<std::string> xmp;
  /// The XMP record's trailer made not to match its header.
  bool broken_trailer = false;
};

/// A spread's layer-container list (chunk 0x503) naming no containers.
[[nodiscard]] Chunk no_containers(Order o);
/// A layer record (chunk 0x304) of zeros: unlocked, hidden, unnamed.
[[nodiscard]] Chunk blank_layer();
/// A story's strand list (chunk 0x223) naming the story itself as its one strand: no text, and no
/// object read beyond the story.
[[nodiscard]] Chunk textless_strands(std::uint32_t story, Order o);

/// A layer record (chunk 0x304): locked, visible, printable, the name and wrap left alone.
[[nodiscard]] Chunk layer_record(std::u16string_view name, bool locked, bool visible, Order o);
/// A section record (chunk 0x4C02): the prefix, the marker, the page object the section starts on
/// and the number of that page in the style `style` (0x4C15 arabic), the prefix included.
[[nodiscard]] Chunk section_record(std::u16string_view prefix, std::u16string_view marker, std::uint32_t start_page,
                                   std::uint32_t number, std::uint32_t style, Order o);

/// A u32 count and the values, in `o`.
[[nodiscard]] Bytes u32_list(const std::vector<std::uint32_t>& values, Order o);
[[nodiscard]] Built document(const Description& d);

}  // namespace vt::indd::kit
