#pragma once
// Layers and page-numbering sections of a package. Layers take the package's colour names or
// colour lists, their order reversed so that the package's last layer is on top; a package without
// layers gets one. Sections are found by their first page, sorted, one kept per page, and the
// document always has a section starting at its first page.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/layer.h"
#include "doc/page.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// A `Layer` element, the `already` layers before it choosing its colour when it names none.
[[nodiscard]] doc::Layer layer_of(const xml::El& element, doc::LayerId id, std::size_t already);
/// The layer of a package that has none.
[[nodiscard]] doc::Layer default_layer(doc::LayerId id);

/// A `Section` element whose `PageStart` is a page of `pages`; none otherwise.
[[nodiscard]] std::optional<doc::Section> section_of(const xml::El& element,
                                                     const std::unordered_map<std::string, std::size_t>& pages);
/// Sorted by first page (package order among equals), one per page, one starting at page 0.
void complete_sections(std::vector<doc::Section>& sections);

}  // namespace vt::idml::import
