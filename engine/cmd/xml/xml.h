#pragma once
// Family "xml": the document's tags, the tagged items in reading order, a DTD kept as text for
// validation, and the fixed line-oriented XML export with its import back into tagged text frames.
//
// Names are checked with `valid_name` wherever they are taken in, and again where they are
// written: a document read from a file or another format may hold any text as a tag, and the
// export writes such an item or run untagged (with a warning) rather than writing markup that is
// not well-formed. The import reads outside input through libxml2 without entity substitution,
// DTD loading or network access; what it keeps is bounded by the bytes it reads.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "engine/command.h"

namespace vt::engine::cmd::xml {

/// The most an XML or DTD file may hold to be read.
inline constexpr std::uint64_t k_max_file_bytes = std::uint64_t{64} << 20;

/// XML 1.0 (fifth edition) NCName, and further only ASCII letters, "_" and Unicode Alphabetic
/// characters first, then those, ASCII digits, "-", "." and numeric characters (Nd, Nl, No).
[[nodiscard]] bool valid_name(std::string_view name);
/// The document's tagged items in reading order: by page, then top and left in tenths of a point
/// (spread coordinates), then walk order. Parent spreads are left out.
[[nodiscard]] std::vector<doc::ItemId> tagged(const doc::Document& d);
/// "text" when it is a string, else the file named by "path" (at most `k_max_file_bytes`, UTF-8).
[[nodiscard]] std::expected<std::string, EngineError> text_or_path(const base::json::Value& params,
                                                                   std::string_view id);

// [SECTION] Export (export.cpp)

/// The text escaped for element content and attribute values; controls XML cannot hold are dropped
/// and bytes that are not UTF-8 become U+FFFD.
[[nodiscard]] std::string esc(std::string_view text);
/// Story text without its marks (U+E000–U+E1FF), forced line breaks made line feeds.
[[nodiscard]] std::string plain(std::string_view text);

struct Exported {
  std::string text;
  /// One line per tag written untagged because it is no valid name.
  std::vector<std::string> warnings;
};
/// The escaped content of the story's bytes [start, end) with the runs' tags as inline elements.
[[nodiscard]] std::string para_xml(const doc::Story& story, std::size_t start, std::size_t end,
                                   std::vector<std::string>* warnings = nullptr);
/// Refused once the text passes `cap` bytes, so that nothing is written that an import cannot read.
[[nodiscard]] std::expected<Exported, std::string> export_xml(const doc::Document& d,
                                                              std::uint64_t cap = k_max_file_bytes);

// [SECTION] Import (import.cpp)

/// An element directly under the root.
struct Element {
  std::string name;
  std::string text;
  std::vector<std::pair<std::string, std::string>> children;
  friend bool operator==(const Element&, const Element&) = default;
};
/// The elements under the root; a reading error is its message.
[[nodiscard]] std::expected<std::vector<Element>, std::string> read_elements(std::string_view xml);

struct Imported {
  std::size_t placed = 0;
  std::size_t unmatched = 0;
};
/// Places the elements into the document's tagged text frames (stories rebuilt whole).
Imported import_xml(doc::Document& d, std::vector<Element> elements);

/// The twelve commands, "file.exportXml" and "file.importXml" among them.
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::xml
