/*
 * Writes a placed graphic as one IDML element, from its start tag to its end. placed_graphic sets
 * the order: it opens the element, adds every attribute of its own, and then lets the helpers
 * append child elements. An attribute belongs to the element opened last, so none of the graphic's
 * own can follow the first child. The helpers share one Xml writer, and those that open an element
 * close it again before returning. The document's preferences and version numbers, reached through
 * the Writer, fill in what the graphic leaves unset and decide which attributes appear.
 */
#include "indd/idml/items/graphics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/items/frame_prefs.h"
#include "indd/idml/items/item.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::items {

namespace {

using model::item::Graphic;

// Indexed by the graphic's kind code. placed_graphic clamps a larger code to the last entry and
// branches on these positions, so the order here and the numbers tested there have to change
// together.
constexpr std::array<std::string_view, 5> k_kinds = {"Image", "PDF", "EPS", "SVG", "ImportedPage"};

std::string_view boolean(bool b) { return b ? "true" : "false"; }

// The minor number counts when the majors are equal: 22.0 passes for 21.5, while 21.4 does not.
bool at_least(std::pair<std::uint32_t, std::uint32_t> v, std::uint32_t major, std::uint32_t minor) {
  return v.first > major || (v.first == major && v.second >= minor);
}

/// By the header's version or the last saving application's.
bool document_since(const model::document::Document& d, std::uint32_t major, std::uint32_t minor) {
  // Either version is enough: a header of 20.0 with a last writer of 21.4 passes for 21.4. Without
  // a writer version the header decides alone.
  return at_least({d.major, d.minor}, major, minor) || (d.writer_version && at_least(*d.writer_version, major, minor));
}

// The first match wins. The returned view points into the document's preferences and is valid as
// long as they are.
std::optional<std::string_view> document_pref(const Writer& w, std::string_view name) {
  for (const auto& v : w.document.prefs.values)
    if (v.element == "Document" && v.name == name) return v.value;
  return std::nullopt;
}

// Halves go up for negative values too: -2.5 becomes -2, where std::round would give -3.
double round_half_up(double v) { return std::floor(v + 0.5); }

// The document's colour policies give the starting values, then the graphic's own codes replace
// them. A policy that neither source settles stays unset and its attribute is left out.
void vector_policies(const Writer& w, vt::idml::xml::Xml& x, const Graphic& g) {
  x.attr("GrayVectorPolicy", "IgnoreAll");
  std::optional<std::string_view> rgb, cmyk;
  if (const auto p = document_pref(w, "RGBPolicy")) rgb = *p == "ColorPolicyOff" ? "IgnoreAll" : "HonorAllProfiles";
  if (const auto p = document_pref(w, "CMYKPolicy")) {
    // CMYK reads the policies differently from RGB: CombinationOfPreserveAndSafeCmyk means
    // ignoring here, while the line for RGB honours profiles for anything but ColorPolicyOff. A
    // value in neither list leaves CMYK unset.
    if (*p == "ColorPolicyOff" || *p == "CombinationOfPreserveAndSafeCmyk") cmyk = "IgnoreAll";
    else if (*p == "ConvertToWorkingSpace" || *p == "PreserveEmbeddedProfiles") cmyk = "HonorAllProfiles";
  }
  // The second word is the RGB and the fourth the CMYK policy.
  const auto own = [](std::int32_t code, std::optional<std::string_view>& out) {
    // A code other than 1 or 3 leaves the document's choice in place.
    if (code == 3) out = "HonorAllProfiles";
    else if (code == 1) out = "IgnoreAll";
  };
  if (g.vector_policies) {
    own((*g.vector_policies)[1], rgb);
    own((*g.vector_policies)[3], cmyk);
  }
  if (rgb) x.attr("RGBVectorPolicy", *rgb);
  if (cmyk) x.attr("CMYKVectorPolicy", *cmyk);
}

// Colour space and resolution need both a link and an image record; the rendering intent is
// written in either case.
void image_attrs(vt::idml::xml::Xml& x, const Graphic& g, const model::item::Matrix& parent) {
  if (g.link && g.image) {
    const model::item::ImageProperties& im = *g.image;
    if (im.color_space) {
      switch (*im.color_space) {
        case 1: x.attr("Space", "$ID/#Links_Grayscale"); break;
        case 2: x.attr("Space", im.indexed ? "$ID/#Links_Indexed RGB" : "$ID/#Links_RGB"); break;
        case 4: x.attr("Space", "$ID/#Links_CMYK"); break;
        default: break;
      }
    }
    if (im.ppi) {
      const std::array<double, 2> actual = {round_half_up(im.ppi->first), round_half_up(im.ppi->second)};
      x.attr("ActualPpi", format::nums(actual));
      // The effective resolution is the rounded actual one divided by the scale after both
      // transforms. An image of 300 ppi scaled by 0.5 in a parent scaled by 0.8 has a scale of 0.4
      // and so 750 ppi.
      const auto [sx, sy] = scales(compose(g.transform, parent));
      // A matrix whose a and b are zero makes the second scale NaN, which fails this comparison as
      // well, so no attribute is written.
      if (sx > 0 && sy > 0) {
        const std::array<double, 2> effective = {round_half_up(actual[0] / sx), round_half_up(actual[1] / sy)};
        if (std::isfinite(effective[0]) && std::isfinite(effective[1])) x.attr("EffectivePpi", format::nums(effective));
      }
    }
  }
  x.attr("ImageRenderingIntent", "UseColorSettings");
}

/// The graphic's fill colour and its gradient-fill values, as a leaf item's.
void fill_attrs(const Writer& w, vt::idml::xml::Xml& x, const Graphic& g) {
  // Narrows the shared stroke and fill table to one row, so that attr_values yields the fill
  // colour and none of the stroke or corner values.
  std::vector<kind::Row> fill;
  for (const kind::Row& r : stroke_fill_rows())
    if (r.name == "FillColor") fill.push_back(r);
  for (const auto& [name, text] : kind::attr_values(w, g.attrs, fill)) x.attr(name, text);
  // A stand-alone Shape sends gradients() down its leaf branch, which gives each gradient name a
  // text, by fallback if need be. The item only borrows the graphic's attribute list and must not
  // outlive it.
  model::item::PageItem leaf;
  leaf.kind = model::item::Shape{};
  // A view of the graphic's own list: nothing is copied.
  leaf.attrs = std::shared_ptr<const model::attrs::Attrs>(std::shared_ptr<const void>(), &g.attrs);
  for (const auto& [name, text] : gradients(w, leaf))
    if (name.starts_with("GradientFill") && !x.has_attr(name)) x.attr(name, text);
}

void properties(const Writer& w, vt::idml::xml::Xml& x, const Graphic& g) {
  x.start("Properties");
  if (g.kind == 0) {
    // A missing policy counts as 0 and writes "$ID/None". Codes other than 0, 1 and 3 give an
    // empty text, and then no Profile element.
    const std::int32_t code = g.profile_policy.value_or(0);
    const std::string_view profile = code == 0 ? "$ID/None" : code == 3 ? "$ID/Embedded" : code == 1 ? "$ID/Use Document Default" : "";
    if (!profile.empty()) x.start("Profile").attr("type", "string").text(profile).end();
  }
  // With defer_contents set, the position inside the open element and the data are queued in
  // w.deferred and no base64 is written here. text_here() therefore has to run between the start
  // and the end of Contents.
  if (g.contents && !g.contents->data.empty()) {
    x.start("Contents");
    if (w.defer_contents)
      w.deferred.push_back({x.text_here(), g.contents->data});
    else
      x.base64_cdata(g.contents->data);
    x.end();
  }
  if (!g.clip_paths.empty()) geometry_paths(x, "ClippingPathGeometry", g.clip_paths);
  x.start("GraphicBounds").attr("Left", format::num(g.bounds[0])).attr("Top", format::num(g.bounds[1]));
  x.attr("Right", format::num(g.bounds[2])).attr("Bottom", format::num(g.bounds[3])).end();
  x.end();
}

// A graphic without clipping settings still gets the element, filled with the defaults below;
// their flags value of 2 sets just the high-resolution bit.
void clipping(vt::idml::xml::Xml& x, const Graphic& g) {
  model::item::Clipping c = g.clipping;
  if (!c.present) c = {.present = true, .clip_type = 0, .tolerance = 2, .inset = 0, .threshold = 25, .index = -1, .flags = 2};
  static constexpr std::array<std::string_view, 4> k_types = {"None", "DetectEdges", "AlphaChannel", "PhotoshopPath"};
  // Leaves before the element is opened, which keeps starts and ends balanced and keeps the index
  // into k_types in range.
  if (c.clip_type < 0 || c.clip_type > 3) return;
  x.start("ClippingPathSettings").attr("UseHighResolutionImage", boolean((c.flags & 2u) != 0));
  x.attr("Threshold", fmt::format("{}", c.threshold)).attr("Tolerance", format::num(c.tolerance)).attr("InsetFrame", format::num(c.inset));
  if (c.clip_type != 2) x.attr("Index", fmt::format("{}", c.index));
  x.attr("ClippingType", k_types[static_cast<std::size_t>(c.clip_type)]);
  const bool invert = (c.flags & 1u) != 0, restrict = (c.flags & 8u) != 0;
  // Bit 1 is invert and bit 8 is restrict. When they agree, all three attributes are written:
  // flags 11 gives "true" for both. When they differ, as with flags 3, InvertPath and
  // RestrictToFrame are left out.
  if (invert == restrict) {
    x.attr("InvertPath", boolean(invert)).attr("IncludeInsideEdges", "false").attr("RestrictToFrame", boolean(invert));
  } else {
    x.attr("IncludeInsideEdges", "false");
  }
  // Types 0 and 1 name no path. For the other two the name is written when the graphic knows it,
  // and the attribute is missing otherwise.
  if (c.clip_type <= 1) x.attr("AppliedPathName", "$ID/");
  else if (c.clip_type == 2 && g.alpha_channel) x.attr("AppliedPathName", *g.alpha_channel);
  else if (c.clip_type == 3 && g.image && g.image->path_name) x.attr("AppliedPathName", *g.image->path_name);
  x.end();
}

// The element is written even without layer records. Top-level layers are those whose parent is
// 0xFFFFFFFF, an id no written layer can have because layer_children skips ids with the top bit
// set.
void layer_option(vt::idml::xml::Xml& x, const Graphic& g) {
  x.start("GraphicLayerOption").attr("UpdateLinkOption", "KeepOverrides");
  if (g.layers) layer_children(x, g.layers->layers, 0xFFFFFFFFu, format::uref(g.uid) + "GraphicLayerOption1");
  x.end();
}

void pdf_attribute(vt::idml::xml::Xml& x, const Graphic& g) {
  x.start("PDFAttribute");
  if (!g.pdf_attributes) {
    x.attr("PageNumber", "1").attr("PDFCrop", "CropContentVisibleLayers").attr("TransparentBackground", "true").end();
    return;
  }
  const model::item::PdfAttributes& p = *g.pdf_attributes;
  x.attr("PageNumber", fmt::format("{}", p.page));
  static constexpr std::array<std::pair<std::int32_t, std::string_view>, 6> k_crops = {{{0, "CropContentVisibleLayers"},
                                                                                       {2, "CropArt"},
                                                                                       {3, "CropPDF"},
                                                                                       {4, "CropTrim"},
                                                                                       {6, "CropMedia"},
                                                                                       {7, "CropContentAllLayers"}}};
  // A crop code that is not in the table, such as 1 or 5, leaves PDFCrop out.
  if (const auto* crop = std::ranges::find(k_crops, p.crop, &std::pair<std::int32_t, std::string_view>::first); crop != k_crops.end())
    x.attr("PDFCrop", crop->second);
  if (p.transparent_background <= 1) x.attr("TransparentBackground", boolean(p.transparent_background == 1));
  x.end();
}

}  // namespace

// Dividing the determinant by the first scale makes the result independent of rotation: a=0, b=2,
// c=-3, d=0 gives 2 and 6 / 2 = 3. With a and b both zero the second value is NaN, so callers have
// to test before dividing.
std::pair<double, double> scales(const model::item::Matrix& m) {
  const double sx = std::hypot(m.a, m.b);
  return {sx, std::fabs(m.a * m.d - m.b * m.c) / sx};
}

std::optional<model::item::Contour> graphic_contour(const Writer& w, const Graphic& g) {
  if (g.contour) return g.contour;
  return w.document.prefs.contour;
}

// Walks the layer tree depth first with its own stack. `open` holds the ids whose children are
// being looked for and the record at which each scan resumes; `path` holds the ids of the elements
// now open. The root has no element, so `open` is one entry longer than `path`.
void layer_children(vt::idml::xml::Xml& x, std::span<const model::item::GraphicLayer> layers, std::uint32_t parent,
                    const std::string& prefix) {
  struct Open {
    std::uint32_t id;
    std::size_t next = 0;
  };
  std::vector<Open> open = {{parent}};
  std::vector<std::uint32_t> path;
  std::vector<bool> written(layers.size(), false);
  while (!open.empty()) {
    Open& top = open.back();
    bool pushed = false;
    for (; top.next < layers.size(); ++top.next) {
      const std::size_t k = top.next;
      const model::item::GraphicLayer& l = layers[k];
      // Besides layers of another parent, this passes over records already written, ids that are
      // negative when read as signed, and an id already on the path, which would otherwise nest a
      // layer inside itself.
      if (l.parent != top.id || written[k] || static_cast<std::int32_t>(l.id) < 0 || std::ranges::find(path, l.id) != path.end()) continue;
      written[k] = true;
      // Has to advance before the push below: that push may reallocate `open` and invalidate
      // `top`, and the break skips the loop's own increment.
      ++top.next;
      path.push_back(l.id);
      // Self spells the whole path in hexadecimal: layer 10 inside layer 2 ends in "i2ia".
      std::string self = prefix;
      for (const std::uint32_t id : path) self += fmt::format("i{:x}", id);
      x.start("GraphicLayer").attr("Self", self).attr("Name", l.name.idml());
      x.attr("OriginalVisibility", boolean(l.placed_visible)).attr("CurrentVisibility", boolean(l.current_visible));
      x.attr("SeparatorLayer", boolean((l.flags & 1u) != 0)).attr("AdjustmentLayer", "false");
      x.attr("FXLayer", boolean((l.flags & 4u) != 0)).attr("Locked", boolean((l.flags & 8u) != 0));
      for (const std::string_view name : {"HasViewState", "ViewState", "HasExportState", "ExportState", "HasPrintState", "PrintState"})
        x.attr(name, "false");
      x.attr("Id", fmt::format("{}", l.id));
      open.push_back({l.id});
      pushed = true;
      break;
    }
    if (pushed) continue;
    // The scan for this parent is done. The element is closed only if `path` still holds an id,
    // since the root entry opened none.
    open.pop_back();
    if (!path.empty()) {
      x.end();
      path.pop_back();
    }
  }
}

void link(const Writer& w, vt::idml::xml::Xml& x, const model::item::Link& l) {
  const auto dom = w.dom_numbers();
  const std::uint32_t major = w.document.major;
  x.start("Link").attr("Self", format::uref(l.uid));
  if (at_least(dom, 21, 5))
    x.attr("AiGeneratedAsset", "false").attr("AiFullyGeneratedAsset", "false").attr("AiC2paArchiveData", "$ID/");
  x.attr("AssetURL", "$ID/").attr("AssetID", "$ID/").attr("LinkResourceURI", l.uri);
  if (l.format) x.attr("LinkResourceFormat", object::builtin_key(*l.format));
  x.attr("StoredState", l.embedded ? "Embedded" : l.contained ? "Contained" : "Normal");
  // A class id of 0 is replaced by 35906.
  x.attr("LinkClassID", fmt::format("{}", l.class_id == 0 ? 35906u : l.class_id)).attr("LinkClientID", "257");
  if (l.resource_modified) x.attr("LinkResourceModified", boolean(*l.resource_modified));
  x.attr("LinkObjectModified", "false");
  if (l.show_in_ui) x.attr("ShowInUI", boolean(*l.show_in_ui));
  x.attr("CanEmbed", "true").attr("CanUnembed", "true").attr("CanPackage", "true");
  x.attr("ImportPolicy", "NoAutoImport").attr("ExportPolicy", "NoAutoExport");
  // Caps the unsigned ticks before the cast, so a value above INT64_MAX cannot turn negative.
  const auto time = [&](std::uint64_t ticks) {
    return format::link_time(static_cast<std::int64_t>(std::min<std::uint64_t>(ticks, INT64_MAX)), w.document.xmp_dates);
  };
  // The modification time is written only beside an import stamp; without one, the import time
  // goes out alone.
  if (l.import_stamp) {
    x.attr("LinkImportStamp", *l.import_stamp);
    if (l.import_times) {
      x.attr_opt("LinkImportModificationTime", time(l.import_times->first));
      x.attr_opt("LinkImportTime", time(l.import_times->second));
    }
  } else if (l.import_times) {
    x.attr_opt("LinkImportTime", time(l.import_times->second));
  }
  // Both halves are hexadecimal: 0 and 4096 give "0~1000".
  if (l.size) x.attr("LinkResourceSize", fmt::format("{:x}~{:x}", l.size->first, l.size->second));
  if (major > 12) x.attr("RenditionData", "Actual");
  if (major > 20) x.attr("PDFIdentifier", fmt::format("{}", l.pdf_identifier.value_or(0)));
  if (at_least(dom, 21, 4)) x.attr("SourceObjectName", "");
  x.end();
}

void placed_graphic(const Writer& w, vt::idml::xml::Xml& x, const Graphic& g, const model::item::Matrix& parent) {
  const model::document::Document& d = w.document;
  const std::size_t kind = std::min<std::size_t>(g.kind, k_kinds.size() - 1);
  // 1.
  x.start(k_kinds[kind]).attr("Self", format::uref(g.uid));
  // The stored index counts from zero, so 0 is written as "1", and -1 stands for no page. Widening
  // to 64 bits first keeps the addition from overflowing.
  if (g.page_index && *g.page_index != -1) x.attr("PageNumber", fmt::format("{}", static_cast<std::int64_t>(*g.page_index) + 1));
  // 2.
  if (kind == 1 || kind == 2) vector_policies(w, x, g);
  else if (kind == 0) image_attrs(x, g, parent);
  else if (kind == 3) x.attr("UseSVGAs", "EmbedCode");
  // 3.–5. The reader keeps no image type name.
  x.attr("LocalDisplaySetting", "Default");
  if (g.object_style)
    if (const auto ref = object_style_ref(w, *g.object_style)) x.attr("AppliedObjectStyle", *ref);
  // 6.
  x.attr("ItemTransform", format::matrix(g.transform.a, g.transform.b, g.transform.c, g.transform.d, g.transform.tx, g.transform.ty));
  // 7.
  if (document_since(d, 21, 4)) {
    if (g.props.grouping_layer) x.attr("BeforeGroupingLayerReference", format::uref(*g.props.grouping_layer));
    x.attr("BeforeGroupingLayerPosition", fmt::format("{}", g.props.grouping_position.value_or(-1)));
  }
  // 8.
  model::item::ItemProps props = g.props;
  // settings() omits AllowOverrides when it is unset, so it is cleared on a copy and `g` stays as
  // it is.
  props.allow_overrides.reset();
  settings(w, x, props, Locked::left_out);
  // 9.
  if (kind == 0) fill_attrs(w, x, g);
  // 10.–11.
  if (d.major > 20 && kind != 2 && kind != 4) x.attr("FlexItemWidthMode", "FlexFixed").attr("FlexItemHeightMode", "FlexFixed");
  if (kind == 3 && document_since(d, 21, 2)) x.attr("IsMathMLObject", "false");
  // 12.
  properties(w, x, g);
  // 13.–15.
  if (kind != 3) clipping(x, g);
  if (kind == 0) {
    const bool apply = g.io_preference ? g.io_preference->first : true;
    const std::string alpha = g.io_preference ? g.io_preference->second.idml() : "$ID/";
    x.start("ImageIOPreference").attr("ApplyPhotoshopClippingPath", boolean(apply)).attr("AllowAutoEmbedding", "true");
    x.attr("AlphaChannelName", alpha).end();
    // An image gets its layer options only when its overrides are kept, whereas a PDF gets the
    // element in every case.
    if (g.layers && g.layers->keep_overrides) layer_option(x, g);
    if (g.layer_comp) x.start("LayerCompOption").attr("AppliedLayerComp", fmt::format("{}", *g.layer_comp)).end();
  } else if (kind == 1) {
    layer_option(x, g);
  }
  // 16.
  text_wrap_preference(x, g.text_wrap, graphic_contour(w, g));
  // 17.
  if (g.link) link(w, x, *g.link);
  // 18.
  if (kind == 1) pdf_attribute(x, g);
  x.end();
}

}  // namespace vt::indd::idml::items
