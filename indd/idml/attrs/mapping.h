#pragma once
// The mapping of text attributes: for each INDD attribute code of paragraphs and characters the IDML
// property it becomes, its kind of conversion and whether it is an XML attribute or a Properties
// child, walked in the table's order; the settings IDML keeps in pairs the model stores apart
// (corner radii and options, shading and border origins), the font style a family supplies and
// manual kerning; and the rows of tables, table styles, rows, cells and cell edges.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

/// One value written under every name when all the codes carry it alike; `story_only` rows are
/// left out of table styles.
struct GroupRow {
  kind::Kind kind;
  std::array<std::uint32_t, 4> codes{};
  std::array<std::string_view, 4> names{};
  std::size_t count = 0;
  bool story_only = false;
};
/// One value under each of its names.
struct CellRow {
  std::array<std::string_view, 2> names{};
  std::size_t count = 0;
  std::uint32_t code = 0;
  kind::Kind kind;
};
/// Four names in the slot order left, right, top, bottom, and the four codes as stored.
struct EdgeRow {
  std::array<std::string_view, 4> names{};
  std::array<std::uint32_t, 4> codes{};
  kind::Kind kind;
};
[[nodiscard]] std::span<const GroupRow> group_rows();
[[nodiscard]] std::span<const CellRow> cell_rows();
[[nodiscard]] std::span<const EdgeRow> edge_rows();
/// The rows every table writes, and those only a story's table writes.
[[nodiscard]] std::span<const kind::Row> table_rows();
[[nodiscard]] std::span<const kind::Row> story_table_rows();
/// The rows of table rows and of text cells, for `kind::attr_values`.
[[nodiscard]] std::span<const kind::Row> row_rows();
[[nodiscard]] std::span<const kind::Row> text_cell_rows();

using Pairs = std::vector<std::pair<std::string, std::string>>;
/// A table's or table style's attributes: the shared rows, then the story table's or the style's
/// own, then the group rows.
[[nodiscard]] Pairs table_attrs(const Writer& w, const model::attrs::Attrs& list, bool for_style);
/// A cell's or cell style's attributes; the "Text…" names only past format version 10.
[[nodiscard]] Pairs cell_attrs(const Writer& w, const model::attrs::Attrs& list);
/// The present edge values, per edge row the slots left, right, top, bottom: every row's left value,
/// then the top, right and bottom ones, each group in row order. The texts are moved out.
[[nodiscard]] Pairs edge_list(std::vector<std::array<std::optional<std::string>, 4>>& values);

/// Sets the kerning method "$ID/None" or "$ID/Manual" when the list kerns by hand.
void manual_kerning(const model::attrs::Attrs& list, std::vector<std::pair<std::string, std::string>>& attributes);

}  // namespace vt::indd::idml::mapping
