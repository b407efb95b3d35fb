#pragma once
// Hyperlinks, their text and page-item sources, their destinations, bookmarks, and the range trees
// that place the text sources in a story.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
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

/// One node of a range tree; ids are 0 for none.
struct Node {
  std::uint32_t parent = 0, left = 0, right = 0;
  std::uint32_t offset = 0, length = 0;
  std::int32_t source = 0;
  friend bool operator==(const Node&, const Node&) = default;
};

/// Adds one range-tree page's nodes to `nodes` (a later node of an id replaces the earlier) and
/// gives the next page's uid. Negative counts or sizes are `Corrupt`.
[[nodiscard]] Result<std::uint32_t> read_page(object::Encoding encoding, std::span<const std::uint8_t> page,
                                              std::map<std::uint32_t, Node>& nodes);

/// The ranges of a hyperlink strand's range tree from its first page, sorted by start. The page
/// chain ends at its first repeated page; a tree with a missing child, a negative position or a
/// cycle is `Corrupt` ("range tree is inconsistent").
[[nodiscard]] Result<std::vector<SourceRange>> source_ranges(object::Encoding encoding, std::uint32_t first_page,
                                                             reader::Reader& reader);

/// Whether the appearance chunk is the invisible one, and then its highlight code.
struct Appearance {
  bool invisible = false;
  std::optional<std::uint8_t> highlight;
  friend bool operator==(const Appearance&, const Appearance&) = default;
};
[[nodiscard]] Appearance appearance(std::optional<std::span<const std::uint8_t>> chunk);

struct Hyperlink {
  std::uint32_t uid = 0;
  std::string name;
  std::uint32_t source = 0;
  /// Files of major version above 5 name the destination by its unique key, older ones by uid.
  std::optional<std::uint32_t> destination_key;
  std::optional<std::uint32_t> destination_uid;
  std::int32_t link_code = 0;
  bool hidden = false;
  /// 0 none, 1 invert.
  std::optional<std::uint8_t> highlight;
  bool invisible = false;
  bool has_extra = false;  ///< chunk 0x1359F is present
  friend bool operator==(const Hyperlink&, const Hyperlink&) = default;

  /// None without the record chunk.
  [[nodiscard]] static Result<std::optional<Hyperlink>> read(std::uint32_t uid, const object::Object& object,
                                                             std::uint32_t major);
};

/// A text source's alternative destination (a table-of-contents anchor when its type is 2).
struct Alternative {
  std::uint32_t type = 0;
  std::string name;
  std::uint32_t index_marker = 0;
  std::string page_number;
  std::uint32_t level = 0;
  friend bool operator==(const Alternative&, const Alternative&) = default;

  [[nodiscard]] static Result<Alternative> read(object::Encoding encoding, std::span<const std::uint8_t> chunk);
};

struct TextSource {
  std::uint32_t uid = 0;
  std::string name;
  bool hidden = false;
  std::optional<std::uint32_t> character_style;
  std::optional<Alternative> alternative;
  /// Present for a cross-reference source.
  std::optional<std::uint32_t> xref_format;
  friend bool operator==(const TextSource&, const TextSource&) = default;

  [[nodiscard]] static Result<std::optional<TextSource>> read(std::uint32_t uid, const object::Object& object);
};

struct PageItemSource {
  std::uint32_t uid = 0;
  std::string name;
  std::uint32_t item = 0;
  bool hidden = false;
  friend bool operator==(const PageItemSource&, const PageItemSource&) = default;

  [[nodiscard]] static Result<std::optional<PageItemSource>> read(std::uint32_t uid, const object::Object& object);
};

using Bounds = std::array<double, 4>;

/// Whether a zoom (1.0 is 100 %) is one the view can take: 0.05 to 40.
[[nodiscard]] constexpr bool zoom_valid(double zoom) { return zoom >= 0.05 && zoom <= 40.0; }

struct PageDestination {
  std::uint32_t page = 0;
  std::uint32_t view = 0;  ///< 0 fixed, 1 fit window
  double zoom = 1.0;
  bool zoom_valid = false;
  std::optional<Bounds> bounds;
  friend bool operator==(const PageDestination&, const PageDestination&) = default;
};
struct UrlDestination {
  std::string url;
  friend bool operator==(const UrlDestination&, const UrlDestination&) = default;
};
struct ExternalPageDestination {
  bool zoom_valid = false;
  double zoom = 1.0;
  std::optional<Bounds> bounds;
  /// The linked document's file name, filled by the dispatcher from the link.
  std::optional<std::string> document_name;
  std::int32_t page_index = 0;  ///< 0-based
  std::uint32_t view = 0;
  bool linked = false;
  std::uint32_t link = 0;
  friend bool operator==(const ExternalPageDestination&, const ExternalPageDestination&) = default;
};
struct TextDestination {
  friend bool operator==(const TextDestination&, const TextDestination&) = default;
};
struct ParagraphDestination {
  friend bool operator==(const ParagraphDestination&, const ParagraphDestination&) = default;
};
using DestinationKind =
    std::variant<PageDestination, UrlDestination, ExternalPageDestination, TextDestination, ParagraphDestination>;

struct Destination {
  std::uint32_t uid = 0;
  std::string name;
  std::optional<std::uint32_t> unique_key;
  bool hidden = false;
  DestinationKind kind = TextDestination{};
  friend bool operator==(const Destination&, const Destination&) = default;

  /// The destination object of class `class_id` (0x13504 text anchor, 0x13505 page, 0x13552
  /// external page, any other URL); none when a chunk it needs is missing.
  [[nodiscard]] static Result<std::optional<Destination>> read(const object::Object& object, std::uint32_t class_id);
  /// The IDML reference: the kind's element and the name with "%", ":" and carriage return
  /// escaped; an external page's is "u" and its uid in hexadecimal.
  [[nodiscard]] std::string reference() const;
};

struct Bookmark {
  std::uint32_t uid = 0;
  std::string name;
  std::int32_t value = 0;
  std::vector<std::uint32_t> children;
  std::int32_t destination = 0;
  friend bool operator==(const Bookmark&, const Bookmark&) = default;

  [[nodiscard]] static Result<std::optional<Bookmark>> read(std::uint32_t uid, const object::Object& object);
};

}  // namespace vt::indd::model::hyperlink
