#pragma once
// What a cross-reference shows. A format's definition is literal text with building-block tags
// (`<paraText />`, `<pageNum />`, ...) that `expand` replaces by the texts of an `XrefValues`;
// straight double quotes then become typographic ones. Nothing here fails: an unknown tag is shown
// as written and a definition with an unclosed tag is returned as it stands.
//
// The document side (doc/document.h, defined in xref.cpp): `xref_format`, `find_anchor`,
// `xref_values` and `paragraph_anchor`. The page number is not known to the document; callers fill
// `page_num` from their own layout before expanding.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "doc/ids.h"

namespace vt::doc {

/// The six texts a cross-reference can show.
struct XrefValues {
  /// The anchor's paragraph, cleaned.
  std::string para_text;
  /// That paragraph's number label, or empty.
  std::string para_num;
  /// Empty as the document gives it.
  std::string page_num;
  std::string anchor_name;
  std::string chap_num;
  /// The document's title.
  std::string file_name;

  friend bool operator==(const XrefValues&, const XrefValues&) = default;
};

/// Where a text anchor's mark sits.
struct AnchorPlace {
  StoryId story;
  std::size_t offset = 0;

  friend bool operator==(const AnchorPlace&, const AnchorPlace&) = default;
};

namespace xref {

/// The definition with its tags replaced by `values` and its straight double quotes made
/// typographic (opening after white space, "(" or "[" and at the start, closing elsewhere).
[[nodiscard]] std::string expand(std::string_view definition, const XrefValues& values);

/// The value of `name="..."` in a tag's content: the first occurrence of the name followed by `="`,
/// up to the next straight double quote. None when absent or unterminated; nothing is unescaped.
[[nodiscard]] std::optional<std::string> attr(std::string_view tag, std::string_view name);

/// Text made fit to show inside other text: story marks and variable marks dropped, tabs and
/// forced line breaks made spaces, white space trimmed at both ends.
[[nodiscard]] std::string clean(std::string_view text);

/// Straight double quotes made typographic; every other character is kept as it is.
[[nodiscard]] std::string convert_quotes(std::string_view text);

}  // namespace xref

}  // namespace vt::doc
