#pragma once
// The built-in default-value tables of the IDML writer: what IDML of a DOM version carries on an
// element and the INDD model does not store. The four tables are small XML texts compiled into the
// program; values read from the model always win, the tables supply only what the model lacks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml::values {

/// One element of a table, and the working tree part writers fill and write.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Node> children;
  /// Present only when the element holds non-blank text.
  std::optional<std::string> text;

  /// The node at the end of `path`, each missing step created ("Properties" as the first child, any
  /// other appended); then each attribute replaces a value of its name in place or is appended.
  Node& set(std::span<const std::string_view> path,
            std::span<const std::pair<std::string_view, std::string>> attrs = {});
  [[nodiscard]] std::optional<std::string_view> attr(std::string_view name) const;
  [[nodiscard]] const Node* child(std::string_view name) const;
  [[nodiscard]] Node* child(std::string_view name);
  /// Fills this node from `other` without overriding anything: missing attributes appended; a typed
  /// value ("type" set) is taken whole from this node; otherwise text when there is none, and the
  /// children merged by name, new ones added ("Properties" first).
  void merge(const Node& other);
  void write(vt::idml::xml::Xml& x) const;
  [[nodiscard]] Node clone() const { return *this; }
  [[nodiscard]] bool empty() const { return name.empty() && attributes.empty() && children.empty() && !text; }
};

/// The root of a table text, or the empty node when the text breaks any rule of the table format.
[[nodiscard]] Node embedded(std::string_view text);
/// The five named references and decimal or hexadecimal character references replaced; any other
/// "&" is kept as written.
[[nodiscard]] std::string unescape(std::string_view text);
/// Whether a block's "MinimumVersion" and "MaximumVersion" (inclusive, unsigned decimal, a leading
/// "+" allowed) admit `version`; a bound that does not parse admits nothing.
[[nodiscard]] bool applies(const Node& block, std::uint32_t version);

/// The table texts as compiled in.
[[nodiscard]] std::string_view root_style_table();
[[nodiscard]] std::string_view preference_table();
[[nodiscard]] std::string_view object_style_table();
[[nodiscard]] std::string_view element_table();

/// The defaults of the root style element `tag` ("ParagraphStyle", "CellStyle", ...).
[[nodiscard]] Node root_style(std::string_view tag, std::uint32_t version);
/// The top-level elements of Preferences.xml that apply, one node per name, in order of first use.
[[nodiscard]] std::vector<Node> preferences(std::uint32_t version);
/// The defaults of every object style other than "[None]".
[[nodiscard]] Node object_style(std::uint32_t version);
/// The element at `path` ("Tag" or "Tag/Child") merged from all applying blocks of `kind` ("Values"
/// or "WhenWritten"); without a child tag only its "Properties" children are kept.
[[nodiscard]] std::optional<Node> blocks_element(std::string_view kind, std::string_view path, std::uint32_t version);
[[nodiscard]] std::optional<Node> element(std::string_view path, std::uint32_t version);
using Attrs = std::vector<std::pair<std::string, std::string>>;
/// The attributes of `element` without "Present".
[[nodiscard]] Attrs element_attrs(std::string_view path, std::uint32_t version);
[[nodiscard]] Attrs when_written(std::string_view path, std::uint32_t version);
/// The element only when every package of the version holds it ("Present" "true"), without "Present".
[[nodiscard]] std::optional<Node> present(std::string_view path, std::uint32_t version);
/// The whole-list rows of `tag` that apply, in table order.
[[nodiscard]] std::vector<Node> list(std::string_view tag, std::uint32_t version);
/// The row of the keyed block of `tag` whose key attribute is `key`.
[[nodiscard]] std::optional<Node> keyed(std::string_view tag, std::string_view key);

}  // namespace vt::indd::idml::values
