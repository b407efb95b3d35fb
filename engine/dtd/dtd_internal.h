#pragma once
// The reader's and the matcher's steps, for this folder and its tests only.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/dtd/dtd.h"

namespace vt::engine::dtd {

/// What a conditional section's keyword asks: read its content, skip it, or fail.
enum class Section : std::uint8_t { include, ignore, bad };

/// Walks the declarations of the text in order, calling `on_body` with each one's body (between
/// "<!" and the closing ">" outside quotes); comments and the text between declarations are
/// skipped. A conditional section's keyword (the text between "<![" and the next "[") goes to
/// `on_keyword`; a `bad` one fails with "conditional section keyword must be INCLUDE or IGNORE".
[[nodiscard]] std::expected<void, std::string> walk_declarations(
    std::string_view text, const std::function<Section(std::string_view)>& on_keyword,
    const std::function<void(std::string_view)>& on_body);

/// The declaration bodies of an expanded text, its sections' keywords INCLUDE or IGNORE.
[[nodiscard]] std::expected<std::vector<std::string_view>, std::string> declarations(std::string_view text);

/// Parameter entities declared in the text, first declaration of a name winning; external ones
/// define nothing and are only named. Declarations are read in order, a section's keyword expanded
/// with the entities declared before it: an IGNORE section declares nothing, and a section whose
/// keyword is not known yet is read.
struct Entities {
  std::map<std::string, std::string, std::less<>> values;
  std::set<std::string, std::less<>> external;
};
[[nodiscard]] Entities collect_parameter_entities(std::string_view text);

/// The text with parameter-entity references replaced until a pass replaces nothing, within the
/// byte budget and the pass limit.
[[nodiscard]] std::expected<std::string, std::string> expand_parameter_entities(std::string_view text,
                                                                                const Entities& entities);

/// Content-model tokens: white space separates, each of "()|,?*+" is a token of its own.
[[nodiscard]] std::vector<std::string_view> tokens(std::string_view text);

/// One ELEMENT declaration's body (after "ELEMENT") as its name and model; errors unwrapped.
[[nodiscard]] std::expected<std::pair<std::string, Model>, std::string> parse_element(std::string_view body);

/// A content particle compiled once into arrays over its tree (a position automaton run on the
/// tree): matching a list of n names costs O(n × nodes) time and O(nodes) memory, whatever nests.
class Matcher {
 public:
  explicit Matcher(const Cp& particle);

  /// Whether the names, in order, match the whole particle. `visited`, when given, is increased by
  /// the tree nodes looked at.
  [[nodiscard]] bool matches(const std::vector<std::string_view>& names,
                             std::uint64_t* visited = nullptr) const;

  [[nodiscard]] std::size_t nodes() const { return nodes_.size(); }

 private:
  struct Node {
    Cp::Kind kind;
    char occurrence;
    bool nullable;
    std::uint32_t first_kid;  ///< into kids_
    std::uint32_t kid_count;
    std::int32_t name_id;  ///< name: index into names_
  };
  std::vector<Node> nodes_;  ///< post-order: children before their parent, the root last
  std::vector<std::uint32_t> kids_;
  std::vector<std::string> names_;
  std::unordered_map<std::string_view, std::int32_t> name_ids_;

  std::uint32_t add(const Cp& particle);
};

}  // namespace vt::engine::dtd
