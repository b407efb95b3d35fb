#pragma once
// A graphic frame's placed file as its `Image`, `PDF` or `EPS` element: the image's transform in
// the frame, its natural bounds, the file's bytes in Base64 when they travel inside, its own wrap,
// clipping path and layer choices, and the `Link` naming where the file came from.

#include <string>
#include <string_view>

#include "doc/asset.h"
#include "doc/graphic.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

[[nodiscard]] xml::El clipping_settings(const doc::ClippingPath& clip);
/// The link resource's format name; PNG for a type the table does not hold.
[[nodiscard]] std::string_view format_name(std::string_view mime);
/// A stored path as a "file:" URI, with " ", "#" and "%" escaped in one pass and "\" as "/"; a
/// text that already carries a scheme stays as it is.
[[nodiscard]] std::string path_to_uri(std::string_view path);
/// "file:" and the text escaped as `path_to_uri` escapes a path, whether or not it holds a ":".
[[nodiscard]] std::string file_uri(std::string_view path);
/// A name a graphic layer element may carry as an attribute: an XML-name-like word, neither
/// "Self" nor "xmlns".
[[nodiscard]] bool graphic_layer_attribute_name(std::string_view name);

[[nodiscard]] xml::El image_el(Ex& ex, const doc::Asset& asset, const doc::Graphic& graphic);

}  // namespace vt::idml::exporter
