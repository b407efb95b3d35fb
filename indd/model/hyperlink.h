#pragma once
// Hyperlinks, their sources and destinations, and bookmarks; their decoders add the fields.

#include <cstdint>
#include <optional>
#include <vector>

#include "indd/record.h"

namespace vt::indd::model::reader {
class Reader;
}

namespace vt::indd::model::hyperlink {

/// A hyperlink text source's range in a story: positions in characters as read, in UTF-16 units
/// once the story reader has converted them.
struct SourceRange {
  std::size_t start = 0, length = 0;
  std::uint32_t source = 0;
  /// The range covers more than one run, or its source object asks for it.
  bool flag = false;
  friend bool operator==(const SourceRange&, const SourceRange&) = default;
};

/// The ranges of a hyperlink strand's range tree from its first page, sorted by start (not built
/// yet: none).
[[nodiscard]] Result<std::vector<SourceRange>> source_ranges(object::Encoding encoding, std::uint32_t first_page,
                                                             reader::Reader& reader);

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
