#pragma once
// The book-style index. References whose pages the caller has already resolved become a tree of
// topics, up to four levels deep, ordered by composed keys (sort key, NUL, topic) so that the tree
// comes out sorted; the tree becomes paragraphs: a title, section heads by initial, and entries
// nested one paragraph a topic or run into their level-1 topic's paragraph. Nothing here fails:
// references without a usable topic are skipped, and empty option texts add nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/index_options.h"
#include "doc/mark_records.h"

namespace vt::doc::index {

/// The first and last document-wide page index a reference covers, first ≤ last (equal for one page).
using PageSpan = std::pair<std::uint64_t, std::uint64_t>;
/// The text printed for a document-wide page index (the document's page names, for instance).
using PageLabel = std::function<std::string(std::uint64_t)>;

struct Node;
/// Topics by composed key, iterated in byte order of the keys.
using Tree = std::map<std::string, Node>;

struct Node {
  /// The text printed for the topic.
  std::string name;
  std::vector<PageSpan> pages;
  std::vector<std::string> see;
  std::vector<std::string> see_also;
  Tree children;

  friend bool operator==(const Node&, const Node&) = default;
};

/// One paragraph of the generated index story.
struct Paragraph {
  std::string style;
  std::string text;

  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

inline constexpr std::size_t k_max_levels = 4;
inline constexpr std::string_view k_title_style = "Index Title";
inline constexpr std::string_view k_section_head_style = "Index Section Head";
/// The section head of topics that do not start with a letter.
inline constexpr std::string_view k_symbols_head = "Symbols";

/// An index reference with the pages it covers, as the caller resolved them (none when it covers
/// no page).
struct Resolved {
  std::optional<PageSpan> pages;
  std::vector<std::string> topics;
  std::vector<std::string> sort;
  IndexRange range;
};

/// "Index Level 1" to "Index Level 4"; levels past 4 name level 4.
[[nodiscard]] std::string level_style(std::size_t level);

/// The text in lower case by the full Unicode mapping of the root locale, so that no user's locale
/// changes the order of generated lists.
[[nodiscard]] std::string lower_case(std::string_view text);

/// A topic's sort key: trimmed of white space, without its leading characters that are neither
/// alphabetic nor numeric ("(", "#", quotes, dashes), in lower case. A topic with nothing left is
/// its whole text in lower case, untrimmed.
[[nodiscard]] std::string sort_key(std::string_view topic);

/// The node at the end of `path` (pairs of key and name, outermost first), creating the missing
/// nodes with their names; an existing node keeps its name. The path must not be empty.
Node& descend(Tree& tree, std::span<const std::pair<std::string, std::string>> path);

/// The topic's name, then its page references (sorted, repeats and single pages inside a range
/// dropped, ranges kept apart), then See and See also with their targets in the order given.
[[nodiscard]] std::string entry_text(const IndexSpec& spec, const Node& node, const PageLabel& page_label);

/// The entry texts of all of `node`'s descendants, depth first in key order.
[[nodiscard]] std::vector<std::string> run_in_subtopics(const IndexSpec& spec, const Node& node,
                                                        const PageLabel& page_label);

/// Appends the paragraph of `node` at `level` (1 to 4) and, unless a level-1 topic is run in, the
/// paragraphs of its sub-topics one level further in, at most level 4.
void emit(const IndexSpec& spec, const Node& node, std::size_t level, const PageLabel& page_label,
          std::vector<Paragraph>& out);

/// The paragraphs of a whole tree: the title when there is one, each top-level topic with a section
/// head before each new initial when section heads are on.
[[nodiscard]] std::vector<Paragraph> paragraphs(const IndexSpec& spec, const Tree& tree, const PageLabel& page_label);

/// The index of `references`, in the given order: each adds its pages (unless suppressed or a
/// See), See or See also target to the topic at the end of its path of non-blank topics (the first
/// four; sort entries pair with that path by position), then the tree becomes paragraphs.
[[nodiscard]] std::vector<Paragraph> build(const IndexSpec& spec, std::span<const Resolved> references,
                                           const PageLabel& page_label);

}  // namespace vt::doc::index
