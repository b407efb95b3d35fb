#pragma once
// Navigation the writer adds to a document: link annotations on pages (a web address or a page of
// the same file) and the outline. Both are kept until `Writer::finish`, when every page exists, so
// that a link or bookmark may point at a page added later.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vt::pdf::write {

/// A URI action.
struct UriTarget {
  std::string uri;
  friend bool operator==(const UriTarget&, const UriTarget&) = default;
};
/// An XYZ destination at the top-left corner of a page of this file, zoom unchanged.
struct PageTarget {
  std::size_t page = 0;
  friend bool operator==(const PageTarget&, const PageTarget&) = default;
};
using LinkTarget = std::variant<UriTarget, PageTarget>;

/// One link annotation: its rectangle in the page's coordinates (points, y down from the media's
/// top-left corner), its target and its alternate description.
struct LinkAnnotation {
  float left = 0, top = 0, right = 0, bottom = 0;
  LinkTarget target;
  std::string alt;
  friend bool operator==(const LinkAnnotation&, const LinkAnnotation&) = default;
};

/// An outline entry leading to the top-left corner of a page of this file.
struct OutlineNode {
  std::string title;
  std::size_t page = 0;
  std::vector<OutlineNode> children;
  friend bool operator==(const OutlineNode&, const OutlineNode&) = default;
};

/// The address as a URI action carries it, in 7-bit ASCII: every byte at or above 0x80 (so
/// non-ASCII characters as their UTF-8 bytes), the space, the other controls and DEL become
/// "%XX" (upper-case hex); everything else, "%" included, stays as it is.
[[nodiscard]] std::string uri_ascii(std::string_view uri);

/// The scheme of an address that would run script or carry inline content when opened
/// ("javascript", "vbscript", "data"), as browsers read it: tabs and line breaks ignored, leading
/// controls and spaces skipped, letters in any case. None for any other address.
[[nodiscard]] std::optional<std::string> script_scheme(std::string_view uri);

}  // namespace vt::pdf::write
