#pragma once
// The style definitions of a package: the five root style groups and their nested groups, walked
// into one list per kind in document order. A group contributes nothing to a style's name, which
// is its `Name` alone.

#include <string_view>
#include <utility>
#include <vector>

#include "idml/xml/tree.h"

namespace vt::idml::import {

/// A style element found in a group, with its `Self` (empty when it has none).
using StyleFound = std::pair<std::string_view, const xml::El*>;

/// Appends the children of `group` named `style`, and those of nested children named `group_name`
/// at any depth, in document order. The elements stay owned by `group`.
void walk_styles(const xml::El& group, std::string_view style, std::string_view group_name, std::vector<StyleFound>& out);

}  // namespace vt::idml::import
