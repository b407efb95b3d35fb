#pragma once
// Cutting a reflowable EPUB's body into chapter files at the story writer's markers, with the
// sections kept well formed across each cut; the table of contents from headings (or from the
// stories' first lines), its nested navigation list, and in-book links pointed at the chapter that
// holds their target.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/ids.h"

namespace vt::doc {
struct Document;
struct EpubSplit;
struct Styles;
}  // namespace vt::doc

namespace vt::epub {

/// The comment the story writer leaves where a chapter starts; it never reaches the output.
inline constexpr std::string_view k_chapter_marker = "<!--vt:chapter-->";
/// The longest entry text of the table of contents, in characters.
inline constexpr std::size_t k_toc_text_chars = 80;

/// One entry of the document's reading order: a story, or a graphic's item.
using Block = std::variant<doc::StoryId, doc::ItemId>;

/// Element id → the chapter file that holds it.
using AnchorMap = std::map<std::string, std::string, std::less<>>;

struct TocEntry {
  std::string anchor, text;
  /// 1 to 3.
  std::uint8_t level = 1;
  friend bool operator==(const TocEntry&, const TocEntry&) = default;
};

/// Whether a paragraph of the style starts a chapter: never when the split is off; at the named
/// style (compared exactly); at styles whose paragraph export tag carries the split flag.
[[nodiscard]] bool starts_chapter(const doc::EpubSplit& split, const doc::Styles& styles, std::string_view para_style);

/// 1 to 6 for "h1" to "h6"; none for any other tag.
[[nodiscard]] std::optional<std::uint8_t> heading_level(std::string_view tag);

/// "content.xhtml" for the first chapter (k = 0), then "content2.xhtml", "content3.xhtml" …
[[nodiscard]] std::string chapter_file(std::size_t k);

/// The body cut at every marker, markers dropped: a section open at a cut is closed before it and
/// reopened (without its id) after it, or moved whole to the next chapter when nothing of it stands
/// before the cut. Blank chapters are dropped; a body without any text gives one empty chapter.
[[nodiscard]] std::vector<std::string> split_chapters(std::string_view body);

/// The h1 to h3 paragraphs of the stories of the reading order (anchors "s{i}-p{k}"), or when
/// there are none each story's first line (anchors "s{i}"), i counting every block. The endnote
/// story is left out; texts lose the story marks and keep at most 80 characters, trimmed.
[[nodiscard]] std::vector<TocEntry> toc_entries(const doc::Document& doc, std::span<const Block> order);

/// The inside of the navigation document's outermost "<ol>": the entries nested by level, one
/// step deeper at most per entry, each linking into its anchor's chapter ("content.xhtml" for an
/// anchor the map lacks).
[[nodiscard]] std::string nav_list(std::span<const TocEntry> entries, const AnchorMap& anchors);

/// `text` with each 'href="#anchor"' whose anchor the map puts in another chapter pointed at that
/// chapter's file; every other link and all other text unchanged.
[[nodiscard]] std::string link_across_chapters(std::string_view text, std::string_view own_file,
                                               const AnchorMap& anchors);

}  // namespace vt::epub
