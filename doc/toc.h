#pragma once
// The table-of-contents setup: which paragraph styles are collected at which level, and how the
// generated entries look. Generation and updating belong to the long-document commands; style
// names are held as given and not checked here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/ids.h"

namespace vt::doc {

enum class TocPageNumber : std::uint8_t { after, before, none };
std::span<const base::EnumName<TocPageNumber>> enum_names(TocPageNumber);

/// One rule: the paragraphs of `style` become entries of `level`.
struct TocEntry {
  std::string style;
  /// 1 to 9.
  std::uint8_t level = 1;
  /// None: "TOC Level " and the level.
  std::optional<std::string> entry_style;
  TocPageNumber page_number = TocPageNumber::after;
  /// Between entry and page number; none: a tab.
  std::optional<std::string> separator;
  std::optional<std::string> page_number_style;
  std::optional<std::string> separator_style;
  /// Entries of this level sorted alphabetically among their siblings.
  bool sort = false;

  /// A rule for `style` at `level`, page number after, unsorted (`new` being taken by the language).
  [[nodiscard]] static TocEntry make(std::string style, std::uint8_t level);
  /// One rule per style, the style at position i at level i + 1, at most 9.
  [[nodiscard]] static std::vector<TocEntry> for_styles(std::span<const std::string> styles);

  friend bool operator==(const TocEntry&, const TocEntry&) = default;
};

struct Toc {
  /// The story that holds the generated table.
  StoryId story;
  std::string title;
  std::vector<TocEntry> entries;
  /// When false the entries carry no page numbers, whatever their rules say.
  bool page_numbers = false;
  /// None: "TOC Title".
  std::optional<std::string> title_style;
  /// Generation also makes PDF bookmarks from the entries.
  bool create_bookmarks = false;

  friend bool operator==(const Toc&, const Toc&) = default;
};

// Stored forms: absent optional texts and false "sort"/"createBookmarks" are left out; "story",
// "title", "entries" and an entry's "style" are required.
void write_json(base::json::Out&, const TocEntry&);
base::json::Status read_json(const base::json::Value&, TocEntry&);
void write_json(base::json::Out&, const Toc&);
base::json::Status read_json(const base::json::Value&, Toc&);

}  // namespace vt::doc
