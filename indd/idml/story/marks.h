#pragma once
// The objects that sit at a mark character of a story's text, and the table of their writers. A
// writer that is not built yet leaves its table entry empty: the ranges leave the mark out and say
// so once per story and kind.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <string_view>
#include <vector>

#include "indd/idml/package.h"

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::story {
struct Story;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::story {

enum class MarkKind : std::uint8_t {
  footnote,
  endnote,
  table,
  variable,
  anchored,
  index_marker,
  note,
  destinations,
  xml_marker,
  deletions,
};
inline constexpr std::size_t k_mark_kinds = 10;

/// The plural the "left out" warning names a kind by.
[[nodiscard]] std::string_view mark_kind_name(MarkKind kind);

class Text;

/// One mark met at `at` (UTF-16 units) of `story`'s shared position space. Nested objects are named
/// under `base_id`. `text` is the paragraph range being written: a writer flushes the pending text
/// and opens or closes the character range through it as its element needs.
struct Mark {
  MarkKind kind;
  std::size_t at;
  const model::story::Story& story;
  std::string_view base_id;
  Text& text;
};

/// The character-level hyperlink source ranges and the endnote ranges of one story by start, ties in the story's order:
/// built once per story so that finding the source starting at a position is a binary search.
struct SourceStarts {
  const model::story::Story* story = nullptr;
  std::vector<std::size_t> order;
  /// The run-level ones by start, ties in the story's order.
  std::vector<std::size_t> run_level;
  /// The uids of the cross-reference formats the designmap writes.
  std::vector<std::uint32_t> formats;
  /// The story's endnote ranges by start, ties in the story's order.
  std::vector<std::size_t> endnotes;
};

/// The story parts written ahead for the designmap, which must know the hyperlink sources and the
/// destinations they hold; each part is taken (with its warnings) when its turn comes.
struct WrittenAhead {
  struct Part {
    std::string bytes;
    std::vector<std::string> warnings;
    /// The embedded contents its writer left out, which go with the part when its turn comes.
    std::vector<Embedded> deferred;
  };
  bool done = false;
  std::map<const model::story::Story*, Part> parts;
  /// What the story writer wrote: text source uids and text or paragraph destination uids.
  std::unordered_set<std::uint32_t> sources, destinations;
};

using MarkWriter = std::function<void(const Writer&, vt::idml::xml::Xml&, const Mark&)>;
using MarkWriters = std::array<MarkWriter, k_mark_kinds>;

/// A crafted file can give a nested text the very character that carries its mark, or nest texts
/// without end; past this depth a mark is written as its character.
inline constexpr std::size_t k_max_mark_depth = 16;

}  // namespace vt::indd::idml::story
