#pragma once
// Hyperlinks, their sources and destinations, and bookmarks; their decoders add the fields.

#include <cstdint>
#include <optional>

#include "indd/record.h"

namespace vt::indd::model::hyperlink {

struct Hyperlink {
  std::uint32_t uid = 0;
};

struct PageItemSource {
  std::uint32_t uid = 0;
};

struct TextSource {
  std::uint32_t uid = 0;
};

struct Destination {
  std::uint32_t uid = 0;
  /// A text anchor's destination object (not built yet: the uid alone); none when skipped.
  [[nodiscard]] static Result<std::optional<Destination>> read(const object::Object& object, std::uint32_t class_tag);
};

struct Bookmark {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::hyperlink
