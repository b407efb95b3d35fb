/*
 * Turns a placed graphic into slide XML plus the media files it refers to. picture() asks
 * picture_files() for the file names, which are worked out once per asset and kept in pictures_,
 * then adds one p:pic to shapes_. Rendered or decoded pixels pass through encode_png(), those of
 * an SVG through unpremultiply() first. Where no file can be made, the item is written as a plain
 * shape instead. needs_raster() stands apart: it only inspects an item tree and writes nothing.
 */
#include "pptx/picture.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/format.h>
#include <png.h>

#include "images/images.h"
#include "images/svg.h"
#include "pptx/exporter.h"
#include "pptx/xml.h"

namespace vt::pptx {

namespace {

/// The longer side of an SVG's picture, in pixels.
constexpr std::uint32_t k_svg_side = 2048;
// Id and namespace of the extension that picture() puts inside the blip to name the SVG. Readers
// match both literally, so neither may be altered.
constexpr std::string_view k_svg_ext = "{96DAC541-7B7A-43D3-8B79-37D633B846F1}";
constexpr std::string_view k_svg_ns = "http://schemas.microsoft.com/office/drawing/2016/SVG/main";

bool raster_effect(const doc::Effects& fx) {
  return fx.inner_glow.on || fx.bevel.on || fx.satin.on || fx.directional_feather.on || fx.gradient_feather.on;
}

// Substring tests, because PostScript types come in several spellings. needs_raster() applies this
// to the type stored with the asset, while picture_files() goes by the type detected from the
// bytes.
bool unplaceable_mime(std::string_view mime) {
  return mime == "application/pdf" || mime.find("postscript") != std::string_view::npos ||
         mime.find("illustrator") != std::string_view::npos;
}

/// The image's rectangle under a transform: its decomposed box, or the mapped rectangle's
/// axis-aligned box where the transform shears.
XfrmBox image_box(const geom::Rect& r, const geom::Affine& t) {
  if (const std::optional<XfrmBox> box = box_of(r, t)) return *box;
  const geom::Rect b = t.transform_rect_bbox(r);
  return {b.x0, b.y0, b.x1, b.y1, 0, false, false};
}

}  // namespace

std::optional<doc::Bytes> encode_png(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  // A row takes 4 * width bytes, so the width limit is a quarter of libpng's 31-bit maximum.
  if (width == 0 || height == 0 || width > PNG_UINT_31_MAX / 4 || height > PNG_UINT_31_MAX) return std::nullopt;
  // The division comes first so that the product cannot overflow once it is reached; the product
  // then catches leftover bytes. For 2 x 2 pixels, 18 bytes pass the first test (18 / 4 / 2 = 2)
  // but fail the second (18 != 16).
  if (rgba.size() / 4 / width != height || rgba.size() != std::size_t{4} * width * height) return std::nullopt;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // With a null buffer libpng only reports the size needed; the second call writes into a buffer
  // of that size and sets `size` to the bytes used, to which the result is trimmed.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) || size == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  doc::Bytes out(size);
  const bool ok = png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!ok) return std::nullopt;
  out.resize(size);
  return out;
}

void unpremultiply(std::span<std::uint8_t> rgba) {
  // Colour is divided by alpha with rounding: 64 at alpha 128 gives (64 + 16320) / 128 = 128. The
  // cap at 255 matters where a colour exceeds its alpha. Trailing bytes that don't make a whole
  // pixel are left alone.
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c)
      rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (a / 2 + rgba[i + c] * 255u) / a));
  }
}

bool needs_raster(const doc::Document& document, const doc::Item& item) {
  if (raster_effect(*item.effects)) return true;
  if (const doc::TextFrame* frame = item.text_frame(); frame && frame->options.path) return true;
  if (const doc::Graphic* g = item.graphic())
    if (const auto found = document.assets->find(g->asset); found != document.assets->end())
      if (unplaceable_mime(found->second->mime)) return true;
  // One such descendant at any depth is enough to mark the whole group.
  return std::ranges::any_of(item.children(), [&](const auto& child) { return needs_raster(document, *child); });
}

// Returns the media names for an asset, adding the files to media_ on the first request. An empty
// result means there is nothing to embed.
std::optional<Exporter::PictureFiles> Exporter::picture_files(const doc::Graphic& graphic) {
  if (const auto known = pictures_.find(graphic.asset); known != pictures_.end()) return known->second;
  // The empty entry goes in before any work, so a failure is remembered too: later uses of the
  // asset neither retry it nor repeat its warning. Assigning through this reference fills the
  // cache.
  std::optional<PictureFiles>& files = pictures_[graphic.asset];
  const auto found = doc_.assets->find(graphic.asset);
  if (found == doc_.assets->end()) return files;
  const doc::Asset& asset = *found->second;
  if (!asset.has_bytes()) {
    warn(fmt::format("`{}` is missing (linked file not found); left out", asset.name));
    return files;
  }
  const doc::Bytes& bytes = *asset.bytes;
  // Numbers follow the length of media_. With three files present, an SVG becomes image4.png and
  // image5.svg, and since both are pushed the next picture starts at 6.
  const std::size_t n = media_.size() + 1;
  const std::string_view mime = images::mime(bytes);
  const std::string unreadable = fmt::format("`{}` could not be read; left out", asset.name);
  if (mime == "image/png" || mime == "image/gif" || mime == "image/jpeg") {
    // Dropping the six characters of "image/" leaves the file extension.
    std::string name = fmt::format("image{}.{}", n, mime.substr(6));
    media_.push_back({name, bytes});
    files = PictureFiles{std::move(name), std::nullopt};
  } else if (mime == "image/svg+xml") {
    std::optional<images::SvgPixmap> pixmap = images::render_svg(bytes, k_svg_side);
    // encode_png() expects straight alpha, so the rendered pixels are converted first; otherwise
    // half-transparent edges would come out too dark.
    if (pixmap) unpremultiply(pixmap->rgba);
    std::optional<doc::Bytes> png = pixmap ? encode_png(pixmap->rgba, pixmap->width, pixmap->height) : std::nullopt;
    ++counts_.renders;
    if (!png) {
      warn(unreadable);
      return files;
    }
    ++counts_.encodes;
    std::string name = fmt::format("image{}.png", n), svg = fmt::format("image{}.svg", n + 1);
    media_.push_back({name, std::move(*png)});
    media_.push_back({svg, bytes});
    files = PictureFiles{std::move(name), std::move(svg)};
  } else if (mime == "application/pdf" || mime == "application/octet-stream") {
    warn(fmt::format("`{}` (PDF, EPS or an unknown format) can't be placed in PowerPoint; rasterise it (Object Export "
                     "Options) to include it",
                     asset.name));
  } else {
    const std::optional<images::RgbaImage> image = images::decode_rgba(bytes);
    ++counts_.decodes;
    if (!image) {
      warn(unreadable);
      return files;
    }
    std::optional<doc::Bytes> png = encode_png(image->pixels, image->width, image->height);
    ++counts_.encodes;
    if (!png) return files;
    std::string name = fmt::format("image{}.png", n);
    media_.push_back({name, std::move(*png)});
    files = PictureFiles{std::move(name), std::nullopt};
  }
  return files;
}

// Writes the graphic either as one picture that also carries the frame's outline, or as the
// frame's shape followed by an uncropped picture.
void Exporter::picture(const doc::Item& it, const doc::Graphic& graphic, const geom::Affine& transform, double opacity) {
  const std::optional<PictureFiles> files = picture_files(graphic);
  if (!files) {
    shape(it, transform, opacity);
    return;
  }
  // Layout: the frame's own geometry cropped to the frame where the image sits upright in it.
  const geom::Affine t = slide_xf_ * transform;
  const geom::Affine& g = graphic.xf;
  const geom::Rect own{0, 0, graphic.size[0], graphic.size[1]};
  const geom::Rect p = g.transform_rect_bbox(own);
  const geom::Rect in = it.inner_bounds();
  // Only scaling and moving are left, so the image's edges run parallel to the frame's and a crop
  // by sides can describe the overlap.
  const bool upright = std::abs(g.b) < 1e-9 && g.a > 0 && std::abs(g.c) < 1e-9 && g.d > 0;
  std::string crop, outline, shape_xml;
  XfrmBox box;
  if (upright && p.width() > 0 && p.height() > 0) {
    const Geometry frame = geometry(it, t);
    box = frame.box;
    shape_xml = frame.xml;
    // Each side is cropped by its share of the image's size. An image from 0 to 200 in a frame
    // from 50 to 150 loses 50 / 200 = 25% left and right; a frame reaching past the image gives a
    // negative share. Sizes above zero were checked since they are the divisors.
    const auto part = [](double v) { return xml::clamp(xml::Range::percentage, xml::pct(v)); };
    crop = fmt::format("<a:srcRect l=\"{}\" t=\"{}\" r=\"{}\" b=\"{}\"/>", part((in.x0 - p.x0) / p.width()),
                       part((in.y0 - p.y0) / p.height()), part((p.x1 - in.x1) / p.width()),
                       part((p.y1 - in.y1) / p.height()));
    outline = line(*it.stroke, opacity);
  } else {
    warn("images rotated, skewed or flipped inside their frames are not cropped to the frame");
    // The frame is written before the picture, which then gets a plain rectangle and no outline of
    // its own.
    shape(it, transform, opacity);
    box = image_box(own, t * g);
    shape_xml = "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";
    outline = "<a:ln><a:noFill/></a:ln>";
  }
  // Relationships, the SVG beside its PNG and the picture's own transparency.
  const std::string embed = rel(fmt::format("../media/{}", files->picture));
  std::string svg;
  // The SVG rides in an extension of the blip, so a reader that doesn't know it still shows the
  // PNG.
  if (files->svg)
    svg = fmt::format("<a:extLst><a:ext uri=\"{}\"><asvg:svgBlip xmlns:asvg=\"{}\" r:embed=\"{}\"/></a:ext></a:extLst>",
                      k_svg_ext, k_svg_ns, rel(fmt::format("../media/{}", *files->svg)));
  const std::string alpha =
      opacity < 0.999
          ? fmt::format("<a:alphaModFix amt=\"{}\"/>", xml::clamp(xml::Range::fixed_percentage, xml::pct(std::max(opacity, 0.0))))
          : std::string();
  const std::string f = fill(*it.fill, it.path.is_closed(), opacity);
  const std::string e = effects(it, opacity);
  const std::uint32_t pid = id();
  const std::string& alt = it.extras->alt_text;
  // The schema fixes the order of the children: blip, crop, stretch, then position, geometry,
  // fill, line and effects.
  shapes_ += fmt::format(
      "<p:pic><p:nvPicPr><p:cNvPr id=\"{}\" name=\"{}\"{}/><p:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></p:cNvPicPr>"
      "<p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed=\"{}\">{}{}</a:blip>{}<a:stretch><a:fillRect/></a:stretch>"
      "</p:blipFill><p:spPr>{}{}{}{}{}</p:spPr></p:pic>",
      pid, xml::esc(name_of(it, pid)), alt.empty() ? std::string() : fmt::format(" descr=\"{}\"", xml::esc(alt)), embed,
      alpha, svg, crop, box.xml(), shape_xml, f, outline, e);
}

}  // namespace vt::pptx
