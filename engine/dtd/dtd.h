#pragma once
// Document type definitions for structure checking: `parse` reads a DTD's ELEMENT and ATTLIST
// declarations (internal parameter entities expanded, conditional sections honoured) into a `Dtd`,
// and `validate` checks an XML text's elements against it.
//
// Contracts: `parse` never fetches anything; an external parameter entity (SYSTEM or PUBLIC) defines
// nothing, and a reference to one fails with "the DTD refers to external modules". Its work is bounded
// by the text: expansion stops at the text's length plus `k_expansion_slack` bytes and after
// `k_max_passes` replacing passes, groups nest at most `k_max_group_depth` deep. `validate` reads with
// libxml2's pull reader without entity substitution, DTD loading or network access, and within its
// depth cap of 256 elements, so the check's recursion over the tree is bounded.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vt::engine::dtd {

/// Bytes that parameter-entity expansion may add to the DTD text.
inline constexpr std::size_t k_expansion_slack = std::size_t{1} << 20;
/// Expansion passes that may still replace references; one more fails.
inline constexpr int k_max_passes = 64;
/// Content-model groups nested deeper than this fail.
inline constexpr int k_max_group_depth = 64;

/// A content particle: a name, a sequence (","; also a group of one), a choice ("|"), or one particle
/// repeated with "?", "*" or "+".
struct Cp {
  enum class Kind : std::uint8_t { name, sequence, choice, repeat };
  Kind kind = Kind::name;
  char occurrence = 0;      ///< repeat only: '?', '*' or '+'
  std::string name;         ///< name only
  std::vector<Cp> members;  ///< sequence and choice: the members; repeat: the one inner particle

  friend bool operator==(const Cp&, const Cp&) = default;
};

/// An element's content model.
struct Model {
  enum class Kind : std::uint8_t { empty, any, mixed, children };
  Kind kind = Kind::any;
  std::vector<std::string> names;  ///< mixed: the element names allowed beside text
  Cp particle;                     ///< children: the content particle

  friend bool operator==(const Model&, const Model&) = default;
};

/// A parsed DTD. A name declared twice has two entries in `elements`; the first one counts.
struct Dtd {
  std::vector<std::pair<std::string, Model>> elements;
  /// Element name → its "#REQUIRED" attributes in declaration order, over all its ATTLISTs.
  std::map<std::string, std::vector<std::string>, std::less<>> required;

  /// The declared element names in declaration order, duplicates included.
  [[nodiscard]] std::vector<std::string> element_names() const;
};

/// Reads a DTD text. Fails with the text of the first error (no partial result): a bad content
/// model as "<!ELEMENT name>: reason", the expansion limits, a conditional section keyword other
/// than INCLUDE or IGNORE, an external module, or "no element declarations".
[[nodiscard]] std::expected<Dtd, std::string> parse(std::string_view text);

/// A particle in DTD notation: ", " between sequence members, " | " between choices, the
/// occurrence character after a repeated particle.
[[nodiscard]] std::string show(const Cp& particle);

/// One finding of `validate`.
struct Problem {
  /// "root", "root/child[1]", ... (the position counts siblings of the same name from 1); empty for
  /// a problem of the XML text as a whole.
  std::string path;
  std::string message;

  friend bool operator==(const Problem&, const Problem&) = default;
};

/// Checks the XML text's elements against the DTD: declared names, EMPTY and element-only content,
/// content models, "#REQUIRED" attributes. Problems come in document order, depth first, an
/// element's own before its children's; none means valid. Reading stops at the end of the root
/// element: whatever follows it is never read, so a fault there goes unreported. Text that cannot be
/// read up to there gives exactly one problem with an empty path and "not well-formed XML: ...".
/// Read as libxml2 delivers it: character references arrive expanded (a lone "&#32;" in element-only
/// content is blank), invalid UTF-8 is a reading error, "xmlns" declarations count as attributes.
[[nodiscard]] std::vector<Problem> validate(const Dtd& dtd, std::string_view xml);

/// A problem as {"path": ..., "message": ...}, in that order; bytes that are not UTF-8 (from the
/// DTD's names) become U+FFFD.
void to_json(nlohmann::ordered_json& out, const Problem& problem);

}  // namespace vt::engine::dtd
