#pragma once
// Hyperlinks, their sources and destinations, and bookmarks; their decoders add the fields.

#include <cstdint>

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
};

struct Bookmark {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::hyperlink
