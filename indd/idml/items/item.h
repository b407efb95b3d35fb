#pragma once
// Page items as IDML elements: the element's name, its attributes in their fixed order, the
// stroke and fill values an item writes itself rather than leaving them to its object style, the
// common settings, labels, path geometry and the ink test. The children of the element are
// children.h's; both make one `page_item`.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "indd/idml/attrs/kind.h"
#include "indd/model/item.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::items {

using Pairs = std::vector<std::pair<std::string, std::string>>;

/// The values an applied object style gives, as the object-style reader will resolve them along
/// its based-on chain. Nothing fills them yet: the document's object styles are not read.
struct StyleValues {
  std::optional<std::array<double, 4>> insets;  ///< top, left, bottom, right
  Pairs values;                                 ///< the style's item attributes
  Pairs frame_values;                           ///< its text-frame preference attributes
  std::optional<std::vector<std::uint32_t>> categories;
  struct Footnotes {
    double minimum = 12;
    bool span = false;
    double between = 6;
  };
  std::optional<Footnotes> footnotes;
  std::optional<model::item::BaselineGrid> baseline_grid;
  /// The built-in "[None]" without a based-on style: its categories never count.
  bool root = false;

  [[nodiscard]] std::optional<std::string_view> item(std::string_view name) const;
  [[nodiscard]] std::optional<std::string_view> frame(std::string_view name) const;
  /// Whether the style's category list decides what it manages.
  [[nodiscard]] bool categories_count() const { return categories && !root; }
};
using SharedStyle = std::shared_ptr<const StyleValues>;

/// The style values of the object style `uid` (`Writer::object_style_values`); none without.
[[nodiscard]] SharedStyle style_values(const Writer& w, std::optional<std::uint32_t> uid);

/// Two attribute texts naming one value: the same bytes, or two decimal numbers within a relative
/// 5e-7 of each other.
[[nodiscard]] bool same_value(std::string_view a, std::string_view b);

/// The 31 stroke-and-fill rows in their order.
[[nodiscard]] std::span<const kind::Row> stroke_fill_rows();
/// The 27 of them an object style may manage: all but the four gradient rows.
[[nodiscard]] bool managed_name(std::string_view name);

/// A value in effect and whether it is the item's own full tint.
struct InEffect {
  std::string name, text;
  bool full_tint = false;
};
/// The stroke-and-fill values in effect for an item: its own, else its style's; a group's those
/// all its members share; none for a form object.
[[nodiscard]] std::vector<InEffect> values_in_effect(const Writer& w, const model::item::PageItem& item);
[[nodiscard]] std::vector<InEffect> shared_values(const Writer& w, std::span<const model::item::PageItem> items);

enum class Overprint : std::uint8_t { off, on, not_applicable, mixed };
struct Paint {
  std::uint32_t color, tint, overprint;
  std::string_view color_name, tint_name, overprint_name;
};
inline constexpr Paint k_fill{0x6E68, 0x6E69, 0x6E6A, "FillColor", "FillTint", "OverprintFill"};
inline constexpr Paint k_stroke{0x6E64, 0x6E66, 0x6E67, "StrokeColor", "StrokeTint", "OverprintStroke"};
[[nodiscard]] Overprint overprint_in_effect(const Writer& w, const model::item::PageItem& item, const Paint& paint);
/// Whether the paint puts ink: a colour that carries ink (any swatch but "Swatch/None") and a tint
/// that is not 0.
[[nodiscard]] bool puts_ink(const Writer& w, const model::item::PageItem& item, const StyleValues* style, const Paint& paint);

/// The IDML element of the item.
[[nodiscard]] std::string_view element_name(const Writer& w, const model::item::PageItem& item);
/// "ObjectStyle/…" of the style `uid`; none while the package holds no object styles.
[[nodiscard]] std::optional<std::string> object_style_ref(const Writer& w, std::uint32_t uid);

/// The "Locked" value of `settings`: written as given, or left out.
enum class Locked : std::uint8_t { no, yes, left_out };
void settings(const Writer& w, vt::idml::xml::Xml& x, const model::item::ItemProps& props, Locked locked);
void label(vt::idml::xml::Xml& x, std::span<const std::pair<std::string, std::string>> pairs);
/// The element `name` holding one "GeometryPathType" per path.
void geometry_paths(vt::idml::xml::Xml& x, std::string_view name, std::span<const model::item::Path> paths);

/// The horizontal and vertical constraint texts (bits 4 to 6, bits 0 to 2); none when bit 3 or 7 is set.
[[nodiscard]] std::optional<std::pair<std::string, std::string>> layout_constraints(std::uint8_t byte);
/// The ten gradient attributes of a leaf, or those all of a container's members share.
[[nodiscard]] Pairs gradients(const Writer& w, const model::item::PageItem& item);

/// The transform from the item's children's coordinates to the spread's: the item's own, then `parent`.
[[nodiscard]] model::item::Matrix compose(const model::item::Matrix& own, const model::item::Matrix& parent);

/// Items nested deeper than the reader reads them are left out with a warning.
inline constexpr std::size_t k_max_write_depth = 100;

/// The whole element of `item`. `nested` is set for group and state members and items in cells;
/// `parent` maps the item's parent coordinates to the spread's.
void page_item(const Writer& w, vt::idml::xml::Xml& x, const model::item::PageItem& item, bool nested,
               const model::item::Matrix& parent, std::size_t depth = 0);

}  // namespace vt::indd::idml::items
