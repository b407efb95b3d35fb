/*
 * Builds the element for a file placed in a frame, with its clipping path, layer choices and link.
 * `image_el` leads: it settles the element's kind from the asset's type and bytes, writes the
 * attributes, gathers contents and bounds as properties, then appends the other children. Through
 * `Ex` it reads the swatch table and keeps the Base64 text by asset id, so that text outlives the
 * call.
 */
#include "idml/export/graphics.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "format/eps.h"
#include "idml/export/items.h"
#include "idml/names/enums.h"
#include "idml/package_basics.h"
#include "idml/values/format.h"

namespace vt::idml::exporter {

namespace {

constexpr std::string_view k_pdf = "application/pdf";
constexpr std::string_view k_postscript = "application/postscript";
/// A parent at this stack position or deeper is not nested under (240 levels at most).
constexpr std::size_t k_max_layer_depth = 239;

using base::ascii_digit;
using base::ascii_letter;

void layer_attrs(xml::El& e, const doc::LayerMap& map) {
  for (const auto& [name, value] : map)
    if (graphic_layer_attribute_name(name)) e.set(name, value);
}

// Rebuilds the layer tree from a flat list plus optional parent indexes. `parents` may be shorter
// than `layers`; a layer past its end has no parent.
xml::El layer_option(Ex& ex, const doc::GraphicLayerOptions& options) {
  xml::El option = xml::El::make("GraphicLayerOption");
  layer_attrs(option, options.attributes);
  const std::size_t n = options.layers.size();
  // 1. Parents, kept only where the parent is still open on the stack.
  std::vector<std::optional<std::size_t>> parent(n);
  // The chain of open ancestors, outermost first. With parents none, 0, 1, 0 it becomes [0], [0
  // 1], [0 1 2], [0 3]: layer 3 closes 1 and 2. A later layer naming 1 finds it closed and becomes
  // a top layer.
  std::vector<std::size_t> stack;
  for (std::size_t i = 0; i < n; ++i) {
    std::optional<std::size_t> found;
    if (i < options.parents.size() && options.parents[i])
      for (std::size_t j = 0; j < stack.size() && j < k_max_layer_depth; ++j)
        if (stack[j] == *options.parents[i]) {
          found = j;
          break;
        }
    if (found) {
      // Closes the parent's earlier descendants, which leaves the parent at the back. Indexes on
      // the stack come from earlier rounds, so a parent's index is below its child's; pass 2
      // depends on that.
      stack.resize(*found + 1);
      parent[i] = stack.back();
    } else {
      stack.clear();
    }
    stack.push_back(i);
  }
  // 2. From the last layer back, so each child is made before its parent.
  std::vector<std::vector<xml::El>> children(n);
  std::vector<std::optional<xml::El>> top(n);
  // Runs from n-1 down to 0 without wrapping the unsigned index, and not at all when n is 0. Ids
  // are thus drawn from the last layer to the first, though the output keeps the list's order.
  for (std::size_t i = n; i-- > 0;) {
    xml::El layer = xml::El::make("GraphicLayer").attr("Self", ex.fresh());
    layer_attrs(layer, options.layers[i]);
    // Children were collected last first.
    for (auto child = children[i].rbegin(); child != children[i].rend(); ++child) layer.push(std::move(*child));
    if (parent[i]) children[*parent[i]].push_back(std::move(layer));
    else top[i] = std::move(layer);
  }
  // 3.
  for (std::optional<xml::El>& layer : top)
    if (layer) option.push(std::move(*layer));
  return option;
}

}  // namespace

xml::El clipping_settings(const doc::ClippingPath& clip) {
  xml::El e = xml::El::make("ClippingPathSettings")
                  .attr("ClippingType", names::clipping_kind_out(clip.kind))
                  .attr("InvertPath", bool_s(clip.invert))
                  .attr("IncludeInsideEdges", bool_s(clip.include_inside_edges))
                  .attr("RestrictToFrame", bool_s(clip.restrict_to_frame))
                  .attr("UseHighResolutionImage", bool_s(clip.use_high_resolution))
                  .attr("Threshold", values::num(clip.threshold))
                  .attr("Tolerance", values::num(clip.tolerance))
                  .attr("InsetFrame", values::num(clip.inset))
                  .attr("AppliedPathName", clip.source_name.empty() ? std::string("$ID/") : clip.source_name)
                  .attr("Index", std::to_string(clip.source_index));
  return with_props(std::move(e), {path_geometry(clip.path, "ClippingPathGeometry")});
}

std::string_view format_name(std::string_view mime) {
  if (mime == "image/jpeg") return "JPEG";
  if (mime == "image/tiff") return "TIFF";
  if (mime == "image/gif") return "GIF";
  if (mime == k_pdf) return "Adobe Portable Document Format (PDF)";
  if (mime == k_postscript) return "Encapsulated PostScript (EPS)";
  return "Portable Network Graphics (PNG)";
}

// A colon marks a scheme unless the text starts with "/" or the colon is its second character, as
// after a drive letter. "C:\a b.png" becomes "file:C:/a%20b.png"; text starting with "https:"
// comes back unchanged.
std::string path_to_uri(std::string_view path) {
  const bool has_scheme = path.find(':') != std::string_view::npos && !path.starts_with('/') &&
                          !(path.size() > 1 && path[1] == ':');
  if (has_scheme) return std::string(path);
  return file_uri(path);
}

std::string file_uri(std::string_view path) {
  std::string out = "file:";
  out.reserve(out.size() + path.size() + path.size() / 4);
  // One pass, so that the "%" of an escape is never escaped again.
  for (const char c : path) {
    switch (c) {
      case '\\': out += '/'; break;
      case ' ': out += "%20"; break;
      case '#': out += "%23"; break;
      case '%': out += "%25"; break;
      default: out += c;
    }
  }
  return out;
}

// ASCII only. The colon is refused, so a prefixed name such as "xml:lang" is dropped, as is "2nd"
// for its leading digit.
bool graphic_layer_attribute_name(std::string_view name) {
  if (name.empty() || name == "Self" || name == "xmlns") return false;
  if (!ascii_letter(name.front()) && name.front() != '_') return false;
  for (const char c : name.substr(1))
    if (!ascii_letter(c) && !ascii_digit(c) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

// `ActualPpi` is pixels over size in points: 600 pixels across 144 give 600 * 72 / 144 = 300. Both
// sides must be positive, which also rules out a division by zero.
xml::El image_el(Ex& ex, const doc::Asset& asset, const doc::Graphic& g) {
  // The bytes can overrule the type: an asset labelled PDF that holds EPS is written as `EPS` and
  // gets no `PDFAttribute`.
  const bool eps = asset.mime == k_postscript || format::is_eps(*asset.bytes);
  const bool pdf = !eps && asset.mime == k_pdf;
  // 1.–2.
  xml::El e = xml::El::make(eps ? "EPS" : pdf ? "PDF" : "Image").attr("Self", ex.fresh());
  if (asset.mime != k_pdf && asset.pixels && g.size[0] > 0.0 && g.size[1] > 0.0)
    e.set("ActualPpi", values::pt((*asset.pixels)[0] * 72.0 / g.size[0], (*asset.pixels)[1] * 72.0 / g.size[1]));
  e.set("ItemTransform", affine_s(g.xf.a, g.xf.b, g.xf.c, g.xf.d, g.xf.e, g.xf.f));
  if (!g.fill.is_none())
    if (const auto row = ex.swatches.find(g.fill.swatch); row != ex.swatches.end()) {
      e.set("FillColor", row->second);
      e.set("FillTint", pct(g.fill.tint));
    }
  // 3.
  const bool embedded = asset.has_bytes() && (ex.options.embed_images || !asset.link);
  std::vector<xml::El> props;
  // An asset without a link is embedded even when `embed_images` is off, since no path leads to
  // its bytes. `StoredState` below follows the same flag.
  if (embedded) {
    // `made` is true just for an id not yet in the cache, so an asset placed in several frames is
    // encoded once.
    auto [text, made] = ex.encoded.try_emplace(asset.id);
    if (made) text->second = base64_encode(*asset.bytes);
    xml::El contents = xml::El::make("Contents");
    contents.children.push_back(xml::Node{xml::CData{text->second}});
    props.push_back(std::move(contents));
  }
  props.push_back(xml::El::make("GraphicBounds")
                      .attr("Left", "0")
                      .attr("Top", "0")
                      .attr("Right", values::num(g.size[0]))
                      .attr("Bottom", values::num(g.size[1])));
  e = with_props(std::move(e), std::move(props));
  // 4.
  if (!g.wrap.is_default()) e.push(text_wrap_pref(g.wrap));
  if (g.clip) e.push(clipping_settings(**g.clip));
  if (g.layer_options) e.push(layer_option(ex, *g.layer_options));
  // A pathless asset's name is escaped as a path is, whatever it holds: the import decodes it.
  e.push(xml::El::make("Link")
             .attr("Self", ex.fresh())
             .attr("AssetURL", "$ID/")
             .attr("AssetID", "$ID/")
             .attr("LinkResourceURI", asset.link ? path_to_uri(*asset.link) : file_uri(asset.name))
             .attr("LinkResourceFormat", fmt::format("$ID/{}", format_name(eps ? k_postscript : asset.mime)))
             .attr("StoredState", embedded ? "Embedded" : "Normal")
             .attr("LinkClassID", "35906")
             .attr("LinkClientID", "257")
             .attr("LinkResourceModified", "false")
             .attr("LinkObjectModified", "false")
             .attr("ShowInUI", "true")
             .attr("CanEmbed", "true")
             .attr("CanUnembed", "true")
             .attr("CanPackage", "true")
             .attr("ImportPolicy", "NoAutoImport")
             .attr("ExportPolicy", "NoAutoExport"));
  if (pdf) {
    // Stored pages count from 0, written ones from 1: page 0 gives "1". The largest 32-bit value
    // is kept, as adding 1 would wrap it to 0.
    const std::uint32_t page =
        asset.page == std::numeric_limits<std::uint32_t>::max() ? asset.page : asset.page + 1;
    e.push(xml::El::make("PDFAttribute")
               .attr("PageNumber", std::to_string(page))
               .attr("PDFCrop", names::pdf_crop_out(asset.pdf_crop))
               .attr("TransparentBackground", "true"));
  }
  return e;
}

}  // namespace vt::idml::exporter
