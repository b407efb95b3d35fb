#pragma once
// Property elements as IDML writes them: a typed value under a "Properties" child, built as value
// trees or streamed, and the user-interface colours of layers, tags and grids as properties.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "indd/idml/defaults.h"
#include "indd/idml/format.h"

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::spread {
struct PageColor;
}
namespace vt::indd::model::prefs {
struct DocUiRgb;
struct DocUiFlagTrue;
struct DocUiFlagFalse;
}

namespace vt::indd::idml::attrs {

struct Field {
  std::string name, type, value;
  friend bool operator==(const Field&, const Field&) = default;
};
struct Item {
  std::string type, value;
  friend bool operator==(const Item&, const Item&) = default;
};
using Records = std::vector<std::vector<Field>>;
using Lists = std::vector<std::vector<Item>>;
using Pairs = std::vector<std::pair<std::string, std::string>>;
/// A text, records of named typed fields, lists of typed items, or further attributes.
using PropValue = std::variant<std::string, Records, Lists, Pairs>;

struct Property {
  std::string name;
  std::string type;  ///< empty: no "type" attribute
  PropValue value;
};

}  // namespace vt::indd::idml::attrs

namespace vt::indd::idml::format {

[[nodiscard]] values::Node prop_node(const attrs::Property& property);
/// `node` with `property` set under its "Properties" child (made the first child when missing),
/// replacing a property of the same name.
[[nodiscard]] values::Node set_property(values::Node node, values::Node property);
/// A named colour as an enumeration, else the triple as three whole 0-255 values; nothing when a
/// component is no whole step of 1/255 (within 0.000001).
[[nodiscard]] std::optional<values::Node> ui_color_property(std::string_view name, Rgb rgb);
/// "UseMasterColor" or "Nothing" as an enumeration, a colour as `ui_color_property` gives it;
/// nothing for a setting that could not be read.
[[nodiscard]] std::optional<values::Node> page_color(const model::spread::PageColor& color);
/// The document's baseline-grid colour as "BaselineFrameGridColor": a colour as
/// `ui_color_property` gives it, "Charcoal" for the first named choice, "LightBlue" for any other.
[[nodiscard]] std::optional<values::Node> frame_grid_color(
    const std::variant<model::prefs::DocUiRgb, model::prefs::DocUiFlagTrue, model::prefs::DocUiFlagFalse>& color);
/// A "Properties" element of the properties and then the extra nodes; nothing when both are empty.
void properties_with(vt::idml::xml::Xml& x, std::span<const attrs::Property> properties,
                     std::span<const values::Node> extra = {});

}  // namespace vt::indd::idml::format
