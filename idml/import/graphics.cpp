// Placed graphics: a frame's graphic child as its content, the bytes found embedded, through the
// caller's link reader or among the stored previews, and kept once as a document asset.
#include "idml/import/graphics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "base/base64.h"
#include "format/eps.h"
#include "format/xml/tokens.h"
#include "idml/import/frame_options.h"
#include "idml/import/importer.h"
#include "idml/import/paths.h"
#include "idml/import/select.h"
#include "idml/names/enums.h"
#include "idml/package/package.h"
#include "idml/values/parse.h"
#include "images/images.h"

namespace vt::idml::import {

namespace {

// The attributes are kept as text under their own names, known or not; only Self is dropped.
doc::LayerMap attributes_of(const xml::El& e) {
  doc::LayerMap out;
  for (const auto& [name, value] : e.attrs)
    if (name != "Self") out.emplace(std::string(name.view()), value);
  return out;
}

// Flattens the layer tree into layers, with parents holding for each entry the index of the layer
// that contains it. A layer A holding B, followed by a sibling C, gives layers A, B, C and parents
// none, 0, none.
doc::GraphicLayerOptions layer_options_of(const xml::El& option) {
  doc::GraphicLayerOptions o;
  o.attributes = attributes_of(option);
  bool nested = false;
  // Depth first, each layer before the layers it holds; an explicit stack keeps deep nesting off
  // the call stack.
  struct Open {
    // Points into the element tree, which outlives the loop; parent is an index into o.layers, not
    // into the stack.
    const xml::El* layer;
    std::optional<std::uint64_t> parent;
  };
  std::vector<Open> stack;
  const auto push_children = [&](const xml::El& e, std::optional<std::uint64_t> parent) {
    const std::size_t mark = stack.size();
    for (const xml::El& child : e.find_all("GraphicLayer")) stack.push_back({&child, parent});
    // Only the entries just pushed are reversed. The first child is then popped next, and the
    // waiting siblings of outer layers keep their order below it.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  };
  push_children(option, std::nullopt);
  while (!stack.empty()) {
    const Open top = stack.back();
    stack.pop_back();
    // Taken before the push, so it is the position this layer gets and the parent index its
    // children carry.
    const std::uint64_t index = o.layers.size();
    o.layers.push_back(attributes_of(*top.layer));
    o.parents.push_back(top.parent);
    nested = nested || top.parent.has_value();
    push_children(*top.layer, index);
  }
  // Without nesting the list is dropped, so parents is either empty or exactly as long as layers.
  if (!nested) o.parents.clear();
  return o;
}

/// The `Contents` text decoded into one buffer, straight from its text node when it has one.
base::Shared<doc::Bytes> contents_of(const xml::El& graphic) {
  const xml::El* contents = graphic.prop_el("Contents");
  if (!contents) return {};
  // Points at the text only while texts is 1. With several text or CDATA nodes a base64 group
  // could be split between two of them, so the text is joined before it is decoded.
  const std::string* only = nullptr;
  std::size_t texts = 0;
  for (const xml::Node& n : contents->children) {
    if (const auto* t = std::get_if<xml::Text>(&n.value)) only = &t->text, ++texts;
    else if (const auto* c = std::get_if<xml::CData>(&n.value)) only = &c->text, ++texts;
  }
  if (texts != 1) return base::Shared<doc::Bytes>(base::base64_decode(contents->text_content()));
  // The buffer starts at the upper bound for the encoded length and is then cut to the count the
  // decoder returns, which saves a joined copy of the text.
  doc::Bytes out(base::base64_decoded_bound(only->size()));
  out.resize(base::base64_decode_into(*only, out));
  return base::Shared<doc::Bytes>(std::move(out));
}

// The first test that matches decides, so the order matters: an EPS element is PostScript whatever
// its format says, while a PDF element whose format contains "TIFF" is given image/tiff. An empty
// or unknown format on any other element falls through to PNG.
std::string_view mime_by_format(std::string_view format, std::string_view element) {
  const auto has = [&](std::string_view word) { return format.find(word) != std::string_view::npos; };
  if (has("EPS") || element == "EPS") return "application/postscript";
  if (has("JPEG")) return "image/jpeg";
  if (has("TIFF")) return "image/tiff";
  if (has("PDF") || element == "PDF") return "application/pdf";
  if (has("GIF")) return "image/gif";
  return "image/png";
}

// Both slash and backslash separate, so paths of either style work: "/a/b.tif" gives "b.tif". A
// path that ends in a separator has no last part and is named "image".
std::string asset_name(const std::optional<std::string>& path) {
  if (!path) return "image";
  const std::size_t cut = path->find_last_of("/\\");
  std::string last = cut == std::string::npos ? *path : path->substr(cut + 1);
  return last.empty() ? "image" : last;
}

/// Half away from zero, within what a pixel count holds; none for anything else.
std::optional<std::uint32_t> pixel_count(double v) {
  // Rounding comes before the range test: -0.4 counts as 0, while -0.5 rounds to -1 and is
  // refused. The test has to precede the cast, which is undefined for a value outside the target's
  // range.
  const double r = std::round(v);
  if (!std::isfinite(r) || r < 0.0 || r > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(r);
}

}  // namespace

// EPS has a test of its own, so bytes that images::mime only calls application/octet-stream can
// still be accepted.
bool placeable(std::span<const std::uint8_t> bytes) {
  return images::mime(bytes) != "application/octet-stream" || format::is_eps(bytes);
}

std::optional<base::Shared<doc::ClippingPath>> clipping_path(const xml::El& graphic, const geom::Affine& xf) {
  // 1.–2.
  const xml::El* settings = graphic.find("ClippingPathSettings");
  if (!settings) return std::nullopt;
  // A missing ClippingType is read as "None". A name that yields no kind ends here, before any
  // outline is parsed.
  const auto kind = names::clipping_kind_in(settings->get("ClippingType").value_or("None"));
  if (!kind) return std::nullopt;
  // 3.
  const xml::El* outline = settings->prop_el("ClippingPathGeometry");
  // The outline is sought in the settings' Properties, then directly below the settings, then in
  // the graphic's own Properties. The first one found is final, even if it proves to have no
  // subpaths.
  if (!outline) outline = settings->find("ClippingPathGeometry");
  if (!outline) outline = graphic.prop_el("ClippingPathGeometry");
  if (!outline) return std::nullopt;
  // The anchor cap applies while the path is read. The emptiness test follows
  // sanitize_clipping_path so that it judges what is left, and the transform comes last, on an
  // outline known to have subpaths.
  geom::PathData path = path_capped(*outline, k_max_clip_points);
  sanitize_clipping_path(path);
  if (path.subpaths.empty()) return std::nullopt;
  path.transform(xf);
  doc::ClippingPath clip = doc::ClippingPath::make(*kind, std::move(path));
  // 4.
  clip.invert = settings->boolean("InvertPath") == true;
  clip.include_inside_edges = settings->boolean("IncludeInsideEdges") == true;
  clip.restrict_to_frame = settings->boolean("RestrictToFrame") == true;
  // The default is turned round here. A switch without a value is off for the three above, as an
  // empty optional never equals true, but on for this one, as an empty optional differs from
  // false.
  clip.use_high_resolution = settings->boolean("UseHighResolutionImage") != false;
  // 5.
  if (const auto t = settings->num("Threshold")) clip.threshold = std::clamp(*t, 0.0, 255.0);
  if (const auto t = settings->num("Tolerance")) clip.tolerance = std::clamp(*t, 0.0, 10.0);
  if (const auto t = settings->num("InsetFrame")) clip.inset = *t;
  // 6.
  if (const auto name = settings->get("AppliedPathName"); name && *name != "$ID/") clip.source_name = std::string(*name);
  // Clamped first, then cut to a whole number: 3.9 gives 3 and -7 gives -1.
  if (const auto i = settings->num("Index"))
    clip.source_index = static_cast<std::int32_t>(std::clamp(*i, -1.0, 2'147'483'647.0));
  return base::Shared<doc::ClippingPath>(std::move(clip));
}

const xml::El* pdf_attribute(const xml::El& graphic) {
  if (const xml::El* own = graphic.find("PDFAttribute")) return own;
  return graphic.prop_el("PDFAttribute");
}

std::uint32_t pdf_page_in(const xml::El& graphic) {
  const xml::El* attribute = pdf_attribute(graphic);
  const auto text = attribute ? attribute->get("PageNumber") : std::nullopt;
  if (!text) return 0;
  std::string_view digits = xml::trim(*text);
  // One leading plus is accepted, so "+3" gives page index 2; "++3" and "3a" meet a non-digit in
  // the loop and give 0.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  std::uint64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so a long run of digits stops well before 64 bits could wrap. The
    // bound is one above the largest 32-bit value because the result is stored less one:
    // 4,294,967,296 becomes 4,294,967,295.
    if (n > 4'294'967'296ULL) return 0;
  }
  return n == 0 ? 0 : static_cast<std::uint32_t>(n - 1);
}

// Reads the size from the root's attributes alone. Whatever doesn't fit gives none, and
// Importer::graphic then uses the size of the graphic's bounds.
std::optional<std::array<double, 2>> svg_viewbox_size(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  // Empty bytes and most binary formats stop here without being tokenized, so the function can be
  // called on whatever bytes a graphic holds.
  if (start == std::string_view::npos || text[start] != '<') return std::nullopt;
  // Only the first element is wanted: what precedes it is passed over, nothing after it is read.
  format::xml::Tokenizer tokens(text.substr(start));
  for (;;) {
    const auto token = tokens.next();
    if (!token || token->kind == format::xml::TokenKind::end_of_input) return std::nullopt;
    if (token->kind != format::xml::TokenKind::start && token->kind != format::xml::TokenKind::empty) continue;
    std::string_view local = token->name;
    // The namespace prefix is cut, so "svg:svg" counts as an SVG root too.
    if (const std::size_t colon = local.rfind(':'); colon != std::string_view::npos) local.remove_prefix(colon + 1);
    if (local != "svg") return std::nullopt;
    std::optional<std::string> width, height, view_box;
    for (const format::xml::Attribute& a : tokens.attributes()) {
      std::optional<std::string>* slot = a.name == "width" ? &width : a.name == "height" ? &height : a.name == "viewBox" ? &view_box : nullptr;
      // The first of two attributes with the same name is the one that counts.
      if (!slot || *slot) continue;
      auto value = format::xml::normalize_attribute(a.raw);
      if (!value) return std::nullopt;
      *slot = std::move(*value);
    }
    // A width or height such as "200px" gives the file a size of its own, so the view box is not
    // used. "100%" leaves the size open and goes on.
    for (const auto* side : {&width, &height})
      if (*side && !xml::trim(**side).ends_with('%')) return std::nullopt;
    if (!view_box) return std::nullopt;
    std::vector<double> numbers;
    std::string_view rest = *view_box;
    // Any run of blanks and commas separates two numbers, so "0 0,200 100" reads as four and gives
    // 200 by 100. A fifth number ends the read at once.
    while (!rest.empty()) {
      const std::size_t from = rest.find_first_not_of(" \t\r\n,");
      if (from == std::string_view::npos) break;
      rest.remove_prefix(from);
      const std::size_t to = std::min(rest.find_first_of(" \t\r\n,"), rest.size());
      const auto v = xml::read_number(rest.substr(0, to));
      if (!v) return std::nullopt;
      numbers.push_back(*v);
      rest.remove_prefix(to);
      if (numbers.size() > 4) return std::nullopt;
    }
    if (numbers.size() != 4 || !std::isfinite(numbers[2]) || !std::isfinite(numbers[3]) || !(numbers[2] > 0.0) ||
        !(numbers[3] > 0.0))
      return std::nullopt;
    return std::array{numbers[2], numbers[3]};
  }
}

// The bytes are sought in order: the embedded contents, an asset already loaded for the same link,
// the link reader, and last a stored preview. Both ways out pass through finish, so the result has
// an asset even when no bytes were found.
doc::Graphic Importer::graphic(const xml::El& e) {
  const std::string label(e.get("Self").value_or("(unnamed)"));
  doc::Graphic g;
  // 1.
  if (const xml::El* option = e.find("GraphicLayerOption")) {
    g.layer_options = layer_options_of(*option);
    if (g.layer_options->has_visibility_overrides())
      warn("graphic layers", fmt::format("graphic {}: {}", label,
                                         "Placed graphic layer visibility overrides are preserved but are not applied to "
                                         "rendering or PDF output"));
  }
  // 2.
  const geom::Affine own = values::parse_affine(e.get("ItemTransform"));
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
  if (const xml::El* bounds = e.prop_el("GraphicBounds")) {
    left = bounds->num("Left").value_or(0.0);
    top = bounds->num("Top").value_or(0.0);
    right = bounds->num("Right").value_or(0.0);
    bottom = bounds->num("Bottom").value_or(0.0);
  }
  // The absolute values keep the size positive when the bounds are written with their sides
  // swapped.
  const std::array<double, 2> bounds_size{std::fabs(right - left), std::fabs(bottom - top)};
  // 3.
  if (const auto wrap = with_style(e, "TextWrapPreference")) g.wrap = text_wrap(*wrap);
  // 4.
  g.clip = clipping_path(e, geom::Affine::translate({-left, -top}));
  // 5.
  const xml::El* link = e.find("Link");
  std::optional<std::string> path;
  if (link)
    if (const auto uri = link->get("LinkResourceURI")) path = uri_to_path(*uri);
  // 6.
  base::Shared<doc::Bytes> bytes = contents_of(e);
  // Fixed before unplaceable contents are dropped. A graphic that had such contents therefore
  // skips its link in step 8, and only a stored preview can still give it bytes.
  const bool embedded = !bytes->empty();
  if (embedded && !placeable(*bytes)) {
    warn("unplaceable graphic",
         fmt::format("graphic {}: its embedded contents are not a placeable graphic; they are left out", label));
    bytes = {};
  }
  // 7.
  const std::uint32_t page = pdf_page_in(e);
  const xml::El* pdf = pdf_attribute(e);
  const doc::PdfCrop pdf_crop = names::pdf_crop_in(pdf ? pdf->get("PDFCrop").value_or("") : "");
  // The translation undoes the shift given to the clipping path in step 4. With Left 10 and Top
  // 20, an anchor at (12, 25) is stored as (2, 5), and the transform takes it back to (12, 25)
  // before the item transform applies.
  const auto finish = [&](doc::AssetId asset, std::array<double, 2> size) {
    // 13.
    g.asset = asset;
    g.size = size;
    g.xf = own * geom::Affine::translate({left, top});
    return g;
  };
  // 8.
  std::optional<LinkKey> read_key;
  bool from_reader = false;
  if (!embedded && path) {
    // Page and crop belong to the key because they are stored on the asset: two frames showing
    // different pages of one file need two assets.
    LinkKey key{*path, page, pdf_crop};
    // A hit shares the asset but not the size, which is worked out again because the bounds belong
    // to this frame.
    if (const auto found = loaded_links.find(key); found != loaded_links.end()) {
      const auto asset = assets.find(found->second);
      std::optional<std::array<double, 2>> size;
      if (asset != assets.end()) size = svg_viewbox_size(*asset->second->bytes);
      return finish(found->second, size.value_or(bounds_size));
    }
    if (auto read = links(*path); read && !(*read)->empty()) {
      from_reader = true;
      if (placeable(**read)) bytes = std::move(*read);
      else
        warn("unplaceable graphic", fmt::format("graphic {}: {} is not a placeable graphic; only the link is kept", label, *path));
    }
    // Kept even if the reader gave nothing, but the insertion at the end also asks for
    // from_reader. A link that could not be read is therefore tried again for the next frame.
    read_key = std::move(key);
  }
  // 9.
  std::optional<base::Shared<doc::Bytes>> preview;
  // Previews are found by Self. The test of Self keeps a graphic without one from looking up its
  // "(unnamed)" label.
  if (bytes->empty())
    if (const auto stored = previews.find(label); e.get("Self") && stored != previews.end()) preview = stored->second;
  // 10.
  const std::array<double, 2> size = svg_viewbox_size(*bytes).value_or(bounds_size);
  // 11.
  doc::Asset asset;
  std::optional<ImageKind> sniffed;
  // A preview is not sniffed: its asset takes the media type from the link's format or the element
  // name, and its pixels from ActualPpi when that is usable.
  if (!preview) sniffed = sniff_image(*bytes);
  if (sniffed) asset.mime = std::string(sniffed->media_type);
  else if (!preview && images::is_svg(*bytes)) asset.mime = "image/svg+xml";
  else asset.mime = std::string(mime_by_format(link ? link->get("LinkResourceFormat").value_or("") : "", e.local()));
  if (sniffed && sniffed->size) asset.pixels = std::array{sniffed->size->width, sniffed->size->height};
  else if (const auto ppi = e.get("ActualPpi"); ppi && size[0] > 0.0) {
    const std::vector<double> v = values::nums(*ppi);
    if (v.size() == 2) {
      // Sizes are in points, 72 to the inch: 144 points at 300 pixels per inch give 600 pixels.
      // The pair is stored only if both sides can be counted.
      const auto w = pixel_count(size[0] * v[0] / 72.0);
      const auto h = pixel_count(size[1] * v[1] / 72.0);
      if (w && h) asset.pixels = std::array{*w, *h};
    }
  }
  // 12.
  asset.id = doc::AssetId{next_id()};
  asset.name = asset_name(path);
  // A bare file name is kept as the asset's name only; it takes a separator for the path to be
  // stored as a link.
  if (path && path->find_first_of("/\\") != std::string::npos) asset.link = *path;
  asset.page = page;
  asset.pdf_crop = pdf_crop;
  asset.bytes = preview ? std::move(*preview) : std::move(bytes);
  // The id returned by insert is the one to use from here on, for the graphic and for later frames
  // with the same key; asset itself has been moved from.
  const doc::AssetId id = assets.insert(std::move(asset));
  // Only what the reader gave is shared: a frame's own preview serves that frame alone.
  if (read_key && from_reader) loaded_links.insert_or_assign(std::move(*read_key), id);
  return finish(id, size);
}

}  // namespace vt::idml::import
