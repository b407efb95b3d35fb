#pragma once
// Placed graphics as IDML elements: images, PDF and EPS files, SVG and imported pages with their
// display, clipping, layer and wrap settings, their embedded contents and their "Link".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "indd/model/item.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::items {

/// The whole element of `g`; `parent` is the composed transform of the item that holds it.
void placed_graphic(const Writer& w, vt::idml::xml::Xml& x, const model::item::Graphic& g, const model::item::Matrix& parent);

/// The contour the graphic's wrap uses: its own, else the document's default; none without either.
[[nodiscard]] std::optional<model::item::Contour> graphic_contour(const Writer& w, const model::item::Graphic& g);

/// One "Link" element. Its URI is written as it is: the import resolves it.
void link(const Writer& w, vt::idml::xml::Xml& x, const model::item::Link& l);

/// The "GraphicLayer" elements under `parent`, each layer record written at most once however the
/// ids repeat, nested without recursion.
void layer_children(vt::idml::xml::Xml& x, std::span<const model::item::GraphicLayer> layers, std::uint32_t parent,
                    const std::string& prefix);

/// (hypot(a, b), |a·d − b·c| ÷ that).
[[nodiscard]] std::pair<double, double> scales(const model::item::Matrix& m);

}  // namespace vt::indd::idml::items
