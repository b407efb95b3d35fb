#pragma once
// Text variables for one page and the running-header index, and where composed text positions lie
// on the document's pages (for variables, cross-references and index entries).
//
// The index is built from compositions of the stories that can feed it, asked of a composer (the
// cache passes one composing through itself) with no lock held. Stories that show running headers
// never feed the index: they are composed with it.

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "compose/composed.h"
#include "doc/document.h"

namespace vt::compose {

namespace cache {
class Cache;
}

namespace vars {

/// Whether `f` answers true for a code point of the story from U+E000 to U+EFFF, where every mark
/// character lies, asked in text order. They are found by their UTF-8 lead byte 0xEE, which no
/// other character's encoding holds, so the rest of the text is not decoded.
template <class F>
bool any_mark_char(const doc::Story& story, const F& f) {
  for (const base::Shared<doc::StoryPiece>& piece : story.pieces()) {
    const std::string_view text = piece->text;
    for (std::size_t at = text.find('\xEE'); at != std::string_view::npos; at = text.find('\xEE', at + 1)) {
      if (f(base::utf8::decode(text, at).code_point)) return true;
    }
  }
  return false;
}

/// The story's composition; the index builders compose through it.
using Composer = std::function<SharedComposition(doc::StoryId)>;

/// A caret in a composition: its frame's index and its point in frame coordinates (x, baseline y).
struct Caret {
  std::size_t frame = 0;
  double x = 0;
  double y = 0;
};
/// The caret of a text position in a composition, none when it has none.
using CaretOf = std::function<std::optional<Caret>(const ComposedStory&, std::size_t position)>;
/// Composes a story directly with default options (no indexes, no place shown, no neighbours).
using ComposeAlone = std::function<ComposedStory(const doc::Document&, doc::StoryId)>;

/// What the index builders need of the story composer and of hit testing.
struct Seams {
  CaretOf caret;
  ComposeAlone compose_alone;
};

/// Page order within a page: y × 10, then x × 10, each truncated (saturating; NaN gives 0).
struct PositionKey {
  std::int64_t y = 0;
  std::int64_t x = 0;
  friend auto operator<=>(const PositionKey&, const PositionKey&) = default;
};

struct Place {
  /// Document-wide page index.
  std::uint64_t page = 0;
  PositionKey key;
  friend bool operator==(const Place&, const Place&) = default;
};

/// Where the position is placed: none when it has no caret, or its frame is not on a document
/// spread.
/// `firsts`, when not empty, is the document's `first_pages`, counted once by a pass over many frames.
[[nodiscard]] std::optional<Place> place(const doc::Document& doc, const ComposedStory& composition,
                                         std::size_t position, const CaretOf& caret,
                                         std::span<const std::uint64_t> firsts = {});
/// The page of `place`, but none for a position in overset text.
[[nodiscard]] std::optional<std::uint64_t> page_of(const doc::Document& doc, const ComposedStory& composition,
                                                   std::size_t position, const CaretOf& caret,
                                                   std::span<const std::uint64_t> firsts = {});

/// Story marks and variables dropped, tabs and forced line breaks made spaces, white space trimmed.
[[nodiscard]] std::string clean(std::string_view text);
[[nodiscard]] bool has_vars(const doc::Story& story);
/// Whether the story shows a running-header variable.
[[nodiscard]] bool has_running(const doc::Document& doc, const doc::Story& story);

}  // namespace vars

/// The first and last text of each running-header style on each page.
struct RunningIndex {
  struct Key {
    std::string style;
    bool character = false;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  struct OnPage {
    std::string first;
    std::string last;
    friend bool operator==(const OnPage&, const OnPage&) = default;
  };
  std::map<Key, std::map<std::uint64_t, OnPage>> pages;

  [[nodiscard]] static RunningIndex build(const doc::Document& doc, const vars::Composer& composer,
                                          const vars::Seams& seams);
  /// The text on the page, or the last text of the nearest earlier page that has one; empty when
  /// none has.
  [[nodiscard]] std::string value(std::string_view style, bool character, doc::Use use, std::uint64_t page) const;
};

namespace vars {

/// The text of every document variable for the page: a running header its `before`, value and
/// `after` when both a page and an index are given, else `before` and `after`; every other kind
/// the document's value, or empty.
/// `pages`, when given, is the document's page count, counted once by a pass over many pages.
[[nodiscard]] std::vector<std::string> values(const doc::Document& doc, std::optional<std::uint64_t> page,
                                              const RunningIndex* running,
                                              std::optional<std::size_t> pages = std::nullopt);

/// The composition cache's builder of the running-header index: compositions through the cache,
/// with no place shown, neighbours on, depth 0.
[[nodiscard]] std::function<std::shared_ptr<const RunningIndex>(const doc::Document&, cache::Cache&)> running_seam(
    Seams seams);

}  // namespace vars
}  // namespace vt::compose
