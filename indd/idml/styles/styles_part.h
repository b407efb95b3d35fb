#pragma once
// "Resources/Styles.xml": the text, TOC, cell, table and object style roots with their group trees,
// then the trap presets; and the style-group paths every style name of the package is formed from.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "indd/idml/defaults.h"

namespace vt::indd::model::document {
struct Document;
}
namespace vt::indd::model::style {
struct StyleGroup;
}
namespace vt::indd::model::table {
struct TableStyle;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::styles {

using GroupPaths = std::map<std::uint32_t, std::vector<std::string>>;

/// Per uid of a group or style that a root group reaches, the names of the groups above it below
/// the root. Roots are walked in uid order, members depth first in list order; a group or style is
/// recorded where it is first reached, so a group listing itself or reached twice is walked once.
/// Groups nested deeper than `model::style::k_max_group_depth` and their members get no record.
[[nodiscard]] GroupPaths group_paths(const model::document::Document& document);

/// The group's path joined as a style path, or its bare name when no root reaches it.
[[nodiscard]] std::string group_name(const Writer& w, const model::style::StyleGroup& group);

/// "CellStyle/" or "TableStyle/" and the style's escaped grouped name.
[[nodiscard]] std::string table_style_ref(const Writer& w, std::string_view element, const model::table::TableStyle& s);

/// The root-style defaults of `element` split for writing, without the names the style writes itself.
struct RootValues {
  values::Attrs attributes;
  std::vector<values::Node> properties;
  std::vector<values::Node> children;
};
[[nodiscard]] RootValues root_values(const Writer& w, std::string_view element, std::span<const std::string> own_attrs,
                                     std::span<const std::string> own_props);

/// The whole part; never fails. Repeated members of a group tree are written once, with one warning
/// per root.
[[nodiscard]] std::string styles(const Writer& w);

}  // namespace vt::indd::idml::styles
