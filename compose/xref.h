#pragma once
// The cross-reference page index (the page each text anchor is placed on) and the texts of a
// story's cross-references. The index is built from compositions of every story holding an anchor;
// a story that shows cross-references or running headers itself is composed directly, without
// indexes, because composing it through the cache would need this very index.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "compose/vars.h"

namespace vt::compose {

struct XrefIndex {
  struct Entry {
    /// Document-wide page index.
    std::uint64_t page_index = 0;
    std::string page_name;
    friend bool operator==(const Entry&, const Entry&) = default;
  };
  std::map<std::uint64_t, Entry> anchors;

  [[nodiscard]] static XrefIndex build(const doc::Document& doc, const vars::Composer& composer,
                                       const vars::Seams& seams);
  [[nodiscard]] std::optional<std::uint64_t> page_index(std::uint64_t anchor) const;
  [[nodiscard]] std::optional<std::string> page(std::uint64_t anchor) const;
};

namespace xref {

[[nodiscard]] bool has_xrefs(const doc::Story& story);
/// The cross-reference's text: "??" for a missing target, "?" for the page when the index is
/// absent or lacks the target, the default definition "<fullPara />" for an unknown format.
[[nodiscard]] std::string xref_text(const doc::Document& doc, const doc::CrossRef& ref, const XrefIndex* index);
/// The text of each cross-reference mark in [start, end), by its byte position; the n-th mark of
/// the story is its n-th list entry, and marks beyond the list get none.
[[nodiscard]] std::map<std::size_t, std::string> texts_in(const doc::Document& doc, const doc::Story& story,
                                                          std::size_t start, std::size_t end, const XrefIndex* index);

/// The composition cache's builder of the index: compositions through the cache, with no place
/// shown, neighbours on, depth 0.
[[nodiscard]] std::function<std::shared_ptr<const XrefIndex>(const doc::Document&, cache::Cache&)> index_seam(
    vars::Seams seams);

}  // namespace xref
}  // namespace vt::compose
