#pragma once
// The mapping of text attributes: for each INDD attribute code of paragraphs and characters the IDML
// property it becomes, its kind of conversion and whether it is an XML attribute or a Properties
// child, walked in the table's order; the settings IDML keeps in pairs the model stores apart
// (corner radii and options, shading and border origins), the font style a family supplies, and
// manual kerning.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/idml/attrs/kind.h"

namespace vt::indd::model::attrs {
struct Attrs;
}

namespace vt::indd::idml::mapping {

struct TextRow {
  kind::Kind kind;
  std::string_view name;
  std::uint32_t code = 0;
  /// Written as a Properties child with its type, else as an XML attribute.
  bool child = false;
};
/// The 307 text rows in output order.
[[nodiscard]] std::span<const TextRow> text_rows();

/// An attribute list indexed once by code (the first record of a code wins), so that walking the
/// table costs a search per row rather than a scan of the list. Reads are noted in the list's
/// audit as `Attrs::get` notes them.
class CodeIndex {
 public:
  /// `comparisons`, when given, counts the code comparisons made (for the scaling test).
  explicit CodeIndex(const model::attrs::Attrs& list, std::size_t* comparisons = nullptr);
  [[nodiscard]] const model::attrs::Value* get(std::uint32_t code) const;

 private:
  const model::attrs::Attrs& list_;
  std::vector<std::pair<std::uint32_t, const model::attrs::Value*>> sorted_;
  std::size_t* comparisons_;
};

struct TextAttrs {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<attrs::Property> properties;
};

/// The text attributes of `list` as IDML writes them; `plain_font` (a character style's) converts
/// the applied font as a family even when a composite font has its name.
[[nodiscard]] TextAttrs text_attrs_of(const Writer& w, const model::attrs::Attrs& list, bool plain_font,
                                      std::size_t* comparisons = nullptr);

/// Sets the kerning method "$ID/None" or "$ID/Manual" when the list kerns by hand.
void manual_kerning(const model::attrs::Attrs& list, std::vector<std::pair<std::string, std::string>>& attributes);

}  // namespace vt::indd::idml::mapping
