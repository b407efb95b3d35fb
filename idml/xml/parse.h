#pragma once
// Reading one IDML part into the tree, on the shared lenient tokenizer (format/xml/tokens.h).
// References to entities other than the five predefined ones give nothing, in text, and leave an
// attribute value as written; a document type is skipped and never expanded, so a part cannot make
// the reader open a file or multiply its text. At most 256 elements are open at once, and the
// tokens of all the parts one import reads are counted against one budget. Texts of white space
// only (space, tab, line feed, carriage return) are dropped from an element that holds elements and
// no other text, except from `Content`; an element holding any other text keeps every text as read.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/memory_budget.h"
#include "idml/xml/tree.h"

namespace vt::idml::xml {

inline constexpr std::size_t k_max_depth = 256;
/// The XML nodes one import may read in all its parts (a node costs about a hundred bytes).
inline constexpr std::uint64_t k_node_budget = 50'000'000;

struct NodeBudget {
  std::uint64_t limit = k_node_budget;
  std::uint64_t used = 0;
  /// When given, what the tree holds (its nodes, attribute lists, texts and names) is counted
  /// against it as the tree grows: past its limit the parse fails with its refusal.
  base::MemoryBudget* memory = nullptr;
};

/// The root element, or the message: "XML error at {offset}: {reader's text}", "XML elements
/// nested deeper than 256 levels at {offset}", "more than {} XML nodes in the package", "unbalanced
/// end tag", "unexpected end of document", "empty document", the memory budget's refusal, or the
/// reader's own text for an attribute, encoding or character-reference fault.
[[nodiscard]] std::expected<El, std::string> parse(std::string_view bytes);
/// The same, drawing on a budget shared by the parts of one package.
[[nodiscard]] std::expected<El, std::string> parse(std::string_view bytes, NodeBudget& budget);

}  // namespace vt::idml::xml
