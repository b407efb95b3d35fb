#pragma once
// The document's index options: where the generated index goes, its title and section heads, and
// the separators of its entries. Every key is always written; every key may be absent when read,
// taking its default.

#include <string>

#include "base/json_fwd.h"
#include "doc/ids.h"

namespace vt::doc {

struct IndexSpec {
  /// The story that receives the generated index; 0 before one exists.
  StoryId story;
  /// No title paragraph when empty.
  std::string title = "Index";
  /// A head paragraph before each group of topics with the same initial.
  bool section_headings = true;
  /// All sub-entries of a level-1 topic go into its paragraph.
  bool run_in = false;
  std::string following_topic = "  ";
  std::string between_pages = ", ";
  std::string page_range = "\u2013";
  std::string between_entries = "; ";
  std::string before_cross_ref = ". ";

  friend bool operator==(const IndexSpec&, const IndexSpec&) = default;
};

void write_json(base::json::Out&, const IndexSpec&);
base::json::Status read_json(const base::json::Value&, IndexSpec&);

}  // namespace vt::doc
