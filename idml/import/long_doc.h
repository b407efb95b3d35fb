#pragma once
// The long-document resources of an IDML package: cross-reference formats, text variables, the
// table of contents and the index topics (their passes are `Importer` members, long_doc.cpp).

#include <string>
#include <vector>

#include "idml/xml/tree.h"

namespace vt::idml::import {

/// The most text variables a document holds: a variable's mark is one of 256 characters.
inline constexpr std::size_t k_max_text_variables = 256;
/// The most entries a table of contents keeps.
inline constexpr std::size_t k_max_toc_entries = 64;

/// An index topic as IDML nests it: the names from the outermost topic down, and the sort orders
/// by level (shorter than the path where deeper levels have none).
struct IndexTopic {
  std::vector<std::string> path;
  std::vector<std::string> sort;
  /// The topic of a `Topic` element below this one.
  [[nodiscard]] IndexTopic child(const xml::El& topic) const;
  friend bool operator==(const IndexTopic&, const IndexTopic&) = default;
};

}  // namespace vt::idml::import
