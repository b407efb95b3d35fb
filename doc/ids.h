#pragma once
// The ids that tie a document together. Every kind is an unsigned 64-bit number drawn from the one
// document-wide counter (`Document::alloc`), so an id is unique among all ids of a document whatever
// its kind; the distinct types only keep an item id from being passed where a story id is meant.
// Stored forms hold the bare number; messages use the text forms ("i12", "s3", "l1", "sp4").

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

namespace vt::doc {

template <class Tag>
struct Id {
  std::uint64_t value = 0;

  friend constexpr bool operator==(Id, Id) = default;
  friend constexpr auto operator<=>(Id, Id) = default;
};

struct ItemTag {
  static constexpr std::string_view prefix = "i";
  static constexpr std::string_view type_name = "ItemId";
};
struct StoryTag {
  static constexpr std::string_view prefix = "s";
  static constexpr std::string_view type_name = "StoryId";
};
struct LayerTag {
  static constexpr std::string_view prefix = "l";
  static constexpr std::string_view type_name = "LayerId";
};
struct SpreadTag {
  static constexpr std::string_view prefix = "sp";
  static constexpr std::string_view type_name = "SpreadId";
};
struct PageTag {
  static constexpr std::string_view type_name = "PageId";
};
struct AssetTag {
  static constexpr std::string_view type_name = "AssetId";
};

using ItemId = Id<ItemTag>;
using StoryId = Id<StoryTag>;
using LayerId = Id<LayerTag>;
using SpreadId = Id<SpreadTag>;
using PageId = Id<PageTag>;
using AssetId = Id<AssetTag>;

template <class Tag>
concept HasTextForm = requires { Tag::prefix; };

/// The form messages and the interface show: the kind's letters, then the number ("i12").
template <class Tag>
  requires HasTextForm<Tag>
[[nodiscard]] std::string id_text(Id<Tag> id) {
  // Appended, not joined with `+`: GCC 12 warns of a bogus overflow in the joining form.
  std::string text(Tag::prefix);
  text += std::to_string(id.value);
  return text;
}

/// The debug form: the type's name and the number in parentheses ("StoryId(7)").
template <class Tag>
[[nodiscard]] std::string debug_text(Id<Tag> id) {
  return std::string(Tag::type_name) + "(" + std::to_string(id.value) + ")";
}

/// The key for a new story-local record (table, footnote, editorial note) given the keys in use:
/// one past the largest, or the smallest free positive key once the largest is 2^64 - 1.
[[nodiscard]] std::uint64_t next_local_id(std::vector<std::uint64_t> keys);

base::json::Status read_id_number(const base::json::Value& v, std::uint64_t& out);

template <class Tag>
void write_json(base::json::Out& o, const Id<Tag>& id) {
  o.unsigned_integer(id.value);
}
template <class Tag>
base::json::Status read_json(const base::json::Value& v, Id<Tag>& id) {
  return read_id_number(v, id.value);
}

}  // namespace vt::doc

template <class Tag>
struct std::hash<vt::doc::Id<Tag>> {
  std::size_t operator()(vt::doc::Id<Tag> id) const noexcept { return std::hash<std::uint64_t>{}(id.value); }
};
