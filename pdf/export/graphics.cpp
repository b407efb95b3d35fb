// Placed graphics: each placed file becomes PDF content by its kind (a media poster, an embedded
// page of a placed PDF, an SVG drawn as vectors, a colourised greyscale or one-bit image, a bitmap
// image), and the prepared shadow masks are drawn in their ink. Everything made for one asset is
// kept in the Exporter for the rest of the export.

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "doc/asset.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "geom/shapes.h"
#include "images/eps.h"
#include "images/images.h"
#include "images/svg.h"
#include "images/tone.h"
#include "pdf/export/common.h"
#include "pdf/export/exporter.h"
#include "pdfread/image_data.h"

namespace vt::pdf {

namespace {

namespace codec = ::vt::images::codec;

// The floor for sides that become scale factors: a graphic 0 wide is drawn 0.001 wide, so its
// matrix never collapses to zero.
constexpr double kMinSide = 0.001;

/// Grey, 8 bits, one byte a pixel: the ink a pixel carries.
class CoverageImage final : public write::PixelSource {
 public:
  // The span is kept, not copied, so the pixels must outlive the object. It must hold w * h bytes;
  // nothing here checks that, the callers do.
  CoverageImage(std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> coverage)
      : w_(w), h_(h), coverage_(coverage) {}
  write::PixelSpace space() const override { return write::PixelSpace::gray; }
  std::uint32_t width() const override { return w_; }
  std::uint32_t height() const override { return h_; }
  std::span<const std::uint8_t> colour() const override { return coverage_; }

 private:
  std::uint32_t w_, h_;
  std::span<const std::uint8_t> coverage_;
};

/// An image's unit square onto (0, 0, w, h) of the y-down space.
geom::Affine image_at(double w, double h) {
  // Sends (x, y) to (w * x, h - h * y), turning the image upright in the y-down space. With w =
  // 200 and h = 100 the image's top left corner (0, 1) lands on (0, 0) and its bottom left (0, 0)
  // on (0, 100).
  return {w, 0, 0, -h, 0, h};
}

geom::BezPath rect(double w, double h) {
  return geom::rect_path({0, 0, w, h});
}

std::string version_name(std::string_view version) {
  return fmt::format("PDF {}", version);
}

/// Versions are "1.4" to "2.0": one digit each side of the point, so text order is number order.
bool newer(std::string_view file, std::string_view output) {
  // Equal versions are not newer: "1.7" against "1.6" is true, "1.6" against "1.6" is false.
  return file > output;
}

// The weak reference is locked while the caller still owns the bytes, which gives the parser an
// owner of its own.
write::SharedBytes held(const base::Shared<doc::Bytes>& bytes) {
  return bytes.weak().lock();
}

/// Gives `/DefaultRGB` to the resources of a placed page's form and of every form, tiling
/// pattern, soft-mask group and Type 3 font inside it that has resources of its own: default
/// colour spaces are looked up in the resources of the content being drawn, so the page's do not
/// reach a form with its own (ISO 32000-1, 8.6.5.6). Device RGB of another writer is then sRGB, as
/// ours is. Each object is met once, so the work is bounded by the placed file's objects.
void cover_rgb(QPDFObjectHandle form, QPDFObjectHandle space) {
  // A work list instead of recursion, so deeply nested forms cost no call stack.
  std::vector<QPDFObjectHandle> holders{form.getDict()};
  std::set<QPDFObjGen> seen;
  auto follow = [&](QPDFObjectHandle h) {
    // Only indirect objects can be reached by two routes or in a cycle, so only they are
    // remembered. The starting form is not, so one that refers to itself is walked twice, and the
    // second walk changes nothing.
    if (h.isIndirect() && !seen.insert(h.getObjGen()).second) return;
    // A stream keeps its /Resources in its dictionary, while a Type 3 font is itself the
    // dictionary that has them.
    holders.push_back(h.isStream() ? h.getDict() : h);
  };
  while (!holders.empty()) {
    QPDFObjectHandle holder = holders.back();
    holders.pop_back();
    QPDFObjectHandle resources = holder.getKey("/Resources");
    if (!resources.isDictionary()) continue;
    QPDFObjectHandle spaces = resources.getKey("/ColorSpace");
    // The new dictionary is attached to the resources before it is filled; handles share the
    // object, so the key set below shows up in the file.
    if (!spaces.isDictionary()) {
      spaces = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/ColorSpace", spaces);
    }
    // A default the placed file already brings is kept, as it says what that file's RGB means.
    if (!spaces.hasKey("/DefaultRGB")) spaces.replaceKey("/DefaultRGB", space);
    auto each = [&](std::string_view category, auto&& visit) {
      QPDFObjectHandle entries = resources.getKey(std::string(category));
      if (!entries.isDictionary()) return;
      for (const auto& key : entries.getKeys()) visit(entries.getKey(key));
    };
    each("/XObject", [&](QPDFObjectHandle x) {
      // Image XObjects have no resources to cover, so forms alone are followed.
      if (x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form")) follow(x);
    });
    each("/Pattern", [&](QPDFObjectHandle p) {
      // Tiling patterns are streams with content of their own; shading patterns are plain
      // dictionaries and are passed over.
      if (p.isStream()) follow(p);
    });
    each("/ExtGState", [&](QPDFObjectHandle g) {
      if (!g.isDictionary()) return;
      // /SMask can also be the name /None, which has no group to follow.
      QPDFObjectHandle mask = g.getKey("/SMask");
      if (mask.isDictionary() && mask.getKey("/G").isStream()) follow(mask.getKey("/G"));
    });
    each("/Font", [&](QPDFObjectHandle f) {
      if (f.isDictionary() && f.getKey("/Subtype").isNameAndEquals("/Type3")) follow(f);
    });
  }
}

}  // namespace

void Exporter::graphic(surface::Surface& surface, const doc::Graphic& g, const std::vector<std::string>* layers) {
  // Raised before any return below, so a graphic that ends up drawing nothing still reports it.
  if (g.layer_options && g.layer_options->has_visibility_overrides())
    warn("Placed graphic layer visibility overrides are preserved but are not applied to rendering or PDF output");
  const auto region = g.clip_region();
  if (!region) return graphic_unclipped(surface, g, layers);
  const auto path = common::to_path(region->path);
  // When the region gives no path to clip with, an even-odd region leaves the graphic whole and a
  // non-zero one hides it completely.
  if (!path) {
    if (region->even_odd) graphic_unclipped(surface, g, layers);
    return;
  }
  // The one `pop` below matches this push, so whatever `graphic_unclipped` pushes it must pop
  // itself, also on its early returns.
  surface.push_clip(*path, region->even_odd ? surface::FillRule::even_odd : surface::FillRule::non_zero);
  graphic_unclipped(surface, g, layers);
  surface.pop();
}

void Exporter::graphic_unclipped(surface::Surface& surface, const doc::Graphic& g,
                                 const std::vector<std::string>* layers) {
  const auto found = doc.assets->find(g.asset);
  if (found == doc.assets->end()) return;
  const doc::Asset& asset = *found->second;
  // The kind is chosen in a fixed order. The MIME type only singles out media; after that the
  // bytes decide, so a file starting with "%PDF" is placed as a PDF whatever its type says.
  // `colourised` must draw nothing when it returns false, because `bitmap` then draws the same
  // graphic.
  const auto& bytes = *asset.bytes;
  // 1.
  if (doc::media_kind(asset.mime)) return media_poster(surface, g);
  // 2.
  if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "%PDF")) return placed_pdf(surface, asset, g, layers);
  // 3.
  if (::vt::images::is_svg(bytes)) return placed_svg(surface, asset, g);
  // 4.
  if (!colourised(surface, asset, g)) bitmap(surface, asset, g);
}

// Call it once all pages are drawn: `newer_placed`, `fatal` and `layers_used` are filled by the
// drawing. The order sets which error is told when several hold, the placed versions first.
std::expected<std::vector<std::uint8_t>, PdfError> Exporter::finish_file(write::Writer&& writer) const {
  if (auto newer = check_placed_versions()) return std::unexpected(*newer);
  if (fatal) return std::unexpected(*fatal);
  auto bytes = std::move(writer).finish();
  if (!bytes) return std::unexpected(PdfError(bytes.error()));
  // `placed_pdf` raises the flag when it draws a variant that needs registration; without it the
  // writer's bytes go out unchanged.
  if (!layers_used) return std::move(*bytes);
  return optional_content::register_layers(*bytes);
}

std::optional<PdfError> Exporter::check_placed_versions() const {
  // One error names every PDF that was too new, joined as in "a.pdf is PDF 2.0, b.pdf is PDF 1.7",
  // so a single export shows the whole list.
  if (newer_placed.empty()) return std::nullopt;
  std::string names;
  for (const auto& entry : newer_placed) names += (names.empty() ? "" : ", ") + entry;
  const std::string out = version_name(write::Configuration{version, write::kNoValidator}.version_text());
  return PdfError(PdfErrorKind::writer, 0,
                  fmt::format("a placed PDF is newer than the {0} this export writes ({1}): save it as {0} or older "
                              "and place it again",
                              out, names));
}

void Exporter::media_poster(surface::Surface& surface, const doc::Graphic& g) {
  const double w = g.size[0], h = g.size[1];
  const geom::Point c{w / 2, h / 2};
  // The triangle scales with the shorter side. For 200 by 100 the centre is (100, 50) and r is 18,
  // so it runs from x = 89.2 to its tip at x = 118, and from y = 32 to y = 68.
  const double r = 0.18 * std::fmin(w, h);
  surface.push_transform(g.xf);
  surface.set_stroke(std::nullopt);
  surface.set_fill(common::solid_fill(surface::DeviceColor::rgb(48, 48, 52)));
  surface.draw_path(rect(w, h));
  geom::BezPath play;
  play.move_to({c.x - 0.6 * r, c.y - r});
  play.line_to({c.x + r, c.y});
  play.line_to({c.x - 0.6 * r, c.y + r});
  play.close_path();
  surface.set_fill(common::solid_fill(surface::DeviceColor::rgb(235, 235, 235)));
  surface.draw_path(play);
  // Fill and stroke are surface state that outlives a path, so the fill is cleared before the next
  // item draws.
  surface.set_fill(std::nullopt);
  surface.pop();
}

// Works out the page scale, then the layer variant, the parsed file and the page. Each stage that
// fails returns before the first push, which keeps the surface's stack balanced.
void Exporter::placed_pdf(surface::Surface& surface, const doc::Asset& asset, const doc::Graphic& g,
                          const std::vector<std::string>* layers) {
  const double w = g.size[0], h = g.size[1];
  // 1.
  const auto box = asset.shown_box();
  // The shown box is in fractions of the page, so `pw` and `ph` are the size the whole page needs
  // for the shown part to fill the frame. A frame 100 wide showing 0.25 to 0.75 has `bw` 0.5 and
  // `pw` 200, and the page is later moved left by 50.
  const double bw = box ? (*box)[2] - (*box)[0] : 1, bh = box ? (*box)[3] - (*box)[1] : 1;
  const double pw = std::fmax(w / bw, kMinSide), ph = std::fmax(h / bh, kMinSide);
  // 2.
  std::optional<std::vector<std::string>> hide;
  // No list and an empty list are different keys: the first means the placement has no layer
  // overrides.
  if (layers) hide = *layers;
  auto variant = layer_variants.find({asset.id, hide});
  if (variant == layer_variants.end()) {
    auto prepared = optional_content::prepare(asset.bytes, hide);
    if (!prepared) {
      // The first failure is kept and only this graphic is skipped; drawing goes on and
      // `finish_file` fails the export at the end. Nothing is cached here, so another placement
      // tries again.
      if (!fatal) fatal = PdfError(PdfErrorKind::writer, 0, fmt::format("{}: {}", asset.name, prepared.error().detail));
      return;
    }
    variant = layer_variants.emplace(std::pair{asset.id, hide}, std::move(*prepared)).first;
  }
  const optional_content::Variant& v = variant->second;
  if (v.note) warn(fmt::format("{}: {}", asset.name, *v.note));
  // 3.
  auto placed = pdf_pages.find({asset.id, v.hidden});
  // Keyed by the layers really hidden, so different requests that hide the same layers share one
  // parsed file. The entry is stored even without a document, so an unreadable or too new file is
  // opened and listed once.
  if (placed == pdf_pages.end()) {
    PlacedPdf entry;
    const std::string out(write::Configuration{version, write::kNoValidator}.version_text());
    auto opened = write::EmbeddedPdf::open(held(v.bytes));
    if (!opened) {
      warn(fmt::format("{}: can't read the placed PDF", asset.name));
    } else if (!newer((*opened)->version(), out)) {
      entry = {*opened, (*opened)->page_count()};
    } else {
      const std::string file = (*opened)->version();
      bool embedded = false;
      // The one version gap that is bridged: header and catalog are relabelled from 1.7 to 1.6 and
      // the result is parsed again. It is used only if the parser now reports a version no newer
      // than the output.
      if (file == "1.7" && out == "1.6") {
        // When the header cannot be relabelled the catalog step starts from the bytes as they
        // were, and the check after reopening decides.
        auto header = pipeline::relabel_pdf_header(*v.bytes, "%PDF-1.7", "%PDF-1.6");
        auto relabelled = pipeline::relabel_catalog_version(header ? std::span<const std::uint8_t>(*header)
                                                                   : std::span<const std::uint8_t>(*v.bytes));
        auto again = write::EmbeddedPdf::open(std::make_shared<const std::vector<std::uint8_t>>(std::move(relabelled)));
        if (again && !newer((*again)->version(), out)) {
          entry = {*again, (*again)->page_count()};
          warn(fmt::format("{}: a PDF 1.7 placed in a PDF 1.6 file, embedded as PDF 1.6", asset.name));
          embedded = true;
        }
      }
      // A 2.0 file placed in a 1.7 export comes straight here. The graphic is left out and the
      // recorded name later makes `check_placed_versions` refuse the whole export.
      if (!embedded) {
        const std::string_view said = file == "1.7" ? "PDF 1.7" : file == "2.0" ? "PDF 2.0" : "a newer PDF";
        newer_placed.push_back(fmt::format("{} is {}", asset.name, said));
      }
    }
    placed = pdf_pages.emplace(std::pair{asset.id, v.hidden}, std::move(entry)).first;
  }
  // The reason was already recorded when the entry was made, so later placements return quietly.
  if (!placed->second.document) return;
  // 4.
  if (asset.page >= placed->second.pages) {
    // `asset.page` counts from 0 and the message from 1: index 3 in a three-page file reads "has
    // no page 4". Widening first keeps the addition from wrapping.
    warn(fmt::format("{}: the placed PDF has no page {}", asset.name, std::uint64_t(asset.page) + 1));
    return;
  }
  auto page = placed->second.document->page(output.writer(), asset.page);
  if (!page) return;
  // The insert succeeds once per parsed file and page, so repeated placements do not walk the
  // resources again. The address works as a key because `pdf_pages` keeps each document alive for
  // the whole export.
  if (output.default_rgb() && rgb_covered_.insert({placed->second.document.get(), asset.page}).second)
    cover_rgb(page->form, *output.default_rgb());
  // 5.
  layers_used = layers_used || v.needs_registration;
  surface.push_transform(g.xf);
  // Pushed before the page is shifted, so the clip stays on the frame while the larger page slides
  // beneath it.
  if (box) surface.push_clip(rect(w, h), surface::FillRule::non_zero);
  const double left = box ? (*box)[0] : 0, top = box ? (*box)[1] : 0;
  surface.push_transform(geom::Affine::translate({-left * pw, -top * ph}));
  const geom::Rect& s = page->shown;
  const double sx = pw / std::fmax(s.width(), 1e-9), sy = ph / std::fmax(s.height(), 1e-9);
  // Maps the page's y-up shown box onto (0, 0, pw, ph) with y down. For a box from (10, 20) to
  // (110, 220) and a target of 200 by 400 both scales are 2: x = 10 goes to 0, y = 220 to 0 and y
  // = 20 to 400.
  surface.draw_xobject(page->form, {sx, 0, 0, -sy, -sx * s.x0, ph + sy * s.y0});
  surface.pop();
  if (box) surface.pop();
  surface.pop();
}

void Exporter::placed_svg(surface::Surface& surface, const doc::Asset& asset, const doc::Graphic& g) {
  auto tree = svgs.find(asset.id);
  // A failed parse is stored as null, so a broken SVG is parsed once however often it is placed.
  if (tree == svgs.end()) {
    std::shared_ptr<const ::vt::images::SvgTree> parsed;
    if (auto t = ::vt::images::svg_tree(*asset.bytes)) parsed = std::make_shared<const ::vt::images::SvgTree>(std::move(*t));
    tree = svgs.emplace(asset.id, std::move(parsed)).first;
  }
  if (!tree->second) {
    warn(fmt::format("{}: can't read the placed SVG", asset.name));
    return;
  }
  // The drawing is made once, at the document's own size in points, and scaled to each placement.
  auto form = svg_forms_.find(asset.id);
  if (form == svg_forms_.end()) {
    SvgForm made;
    // SVG lengths are CSS pixels at 96 to the inch and points are 72, hence 0.75: a drawing 400
    // wide becomes 300 points. Each side is raised to at least 1 point for rendering.
    const double nw = tree->second->width() * 0.75, nh = tree->second->height() * 0.75;
    if (auto pdf = tree->second->render_pdf(std::fmax(nw, 1), std::fmax(nh, 1))) {
      made.complete = pdf->complete;
      auto opened = write::EmbeddedPdf::open(std::make_shared<const std::vector<std::uint8_t>>(std::move(pdf->bytes)));
      if (opened) {
        if (auto page = (*opened)->page(output.writer(), 0)) {
          // Cairo writes device RGB: it is sRGB, in every form it makes.
          auto dict = page->form.getDict();
          // `cover_rgb` passes over a form without a resource dictionary, so it is given an empty
          // one first.
          if (!dict.getKey("/Resources").isDictionary()) dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
          cover_rgb(page->form, output.writer().srgb_space());
          made.page = *page;
        }
      }
    }
    // Stored also when rendering or embedding failed; the empty `page` then stands for the failure
    // at each later placement.
    form = svg_forms_.emplace(asset.id, std::move(made)).first;
  }
  // An incomplete drawing is still placed, with the warning; only a missing page stops it.
  if (!form->second.page || !form->second.complete)
    warn(fmt::format("{}: parts of the placed SVG could not be drawn", asset.name));
  if (!form->second.page) return;
  const double w = std::fmax(g.size[0], kMinSide), h = std::fmax(g.size[1], kMinSide);
  const geom::Rect& s = form->second.page->shown;
  // Width and height scale separately, so the drawing stretches to the frame: a 300 by 150 form in
  // a 600 by 150 frame gets `sx` 2 and `sy` 1.
  const double sx = w / std::fmax(s.width(), 1e-9), sy = h / std::fmax(s.height(), 1e-9);
  surface.push_transform(g.xf);
  surface.draw_xobject(form->second.page->form, {sx, 0, 0, -sy, -sx * s.x0, h + sy * s.y0});
  surface.pop();
}

// Paints the swatch colour through a soft mask made from the image's darkness. Every false comes
// before the first push, leaving the surface untouched for the plain bitmap.
bool Exporter::colourised(surface::Surface& surface, const doc::Asset& asset, const doc::Graphic& g) {
  // Tested first because it costs nothing, while the tone check and the decoding read the image.
  if (g.fill.is_none()) return false;
  const auto tone = ::vt::images::tone::tone(*asset.bytes);
  if (!tone) return false;
  const auto colour = swatch_color(g.fill.swatch, g.fill.tint);
  if (!colour) return false;
  const auto rgba = ::vt::images::decode_rgba(*asset.bytes);
  if (!rgba || rgba->width == 0 || rgba->height == 0) return false;
  // 1.
  const std::size_t n = std::size_t(rgba->width) * rgba->height;
  std::vector<std::uint8_t> coverage(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Red alone stands for the grey, as the three channels are equal in an image with a tone.
    // Darkness is weighted by alpha and rounded: opaque black gives 255, white gives 0, and red 55
    // at alpha 128 gives (200 * 128 + 127) / 255 = 100.
    const unsigned red = rgba->pixels[i * 4], alpha = rgba->pixels[i * 4 + 3];
    coverage[i] = std::uint8_t(((255 - red) * alpha + 127) / 255);
  }
  const auto mode = images::RasterMode::for_standard(options.standard);
  auto image = write::image_from_source(output.writer(), CoverageImage(rgba->width, rgba->height, coverage),
                                        mode.interpolate);
  if (!image) return false;
  const double w = std::fmax(g.size[0], kMinSide), h = std::fmax(g.size[1], kMinSide);
  // 2.
  surface.push_transform(g.xf);
  surface.set_stroke(std::nullopt);
  // A greyscale image gets an opaque paper ground under its ink; a one-bit image does not, so its
  // white pixels show what lies behind.
  if (*tone == ::vt::images::Tone::Grey) {
    auto paper = swatch_color("[Paper]", 1);
    // A paper swatch that paints nothing is replaced by zero ink, so the ground is there in either
    // case.
    if (!paper) paper = common::device(color::Color::cmyk(0, 0, 0, 0), pdfa);
    surface.set_fill(common::solid_fill(*paper));
    surface.draw_path(rect(w, h));
  }
  // 3.
  auto mask = surface::Surface::stream(output, {0, 0, w, h});
  // The mask is drawn in the graphic's own space, the same as the rectangle filled below, so the
  // two line up without a further transform.
  mask.draw_xobject((*image)->xobject, image_at(w, h));
  surface.push_soft_mask(std::move(mask).finish());
  surface.set_fill(common::solid_fill(*colour));
  surface.draw_path(rect(w, h));
  surface.pop();
  surface.set_fill(std::nullopt);
  surface.pop();
  return true;
}

// Looks images up by content, not by asset, so two assets with the same bytes share one image in
// the output.
std::optional<write::SharedImage> Exporter::convert(const doc::Asset& asset, const base::Shared<doc::Bytes>& bytes) {
  const XXH128_hash_t h = XXH3_128bits(bytes->data(), bytes->size());
  auto& same_hash = converted[write::Hash128{h.low64, h.high64}];
  for (const auto& entry : same_hash) {
    // Equal hashes do not prove equal bytes, so the contents are compared too; the identity test
    // spares that when both are the same object.
    if (entry.bytes.same_object(bytes) || *entry.bytes == *bytes) {
      // The stored warning has no asset name, so each asset that reuses the image reports it under
      // its own.
      if (entry.result.warning) warn(fmt::format("{}: {}", asset.name, *entry.result.warning));
      return entry.result.image;
    }
  }
  const auto mode = images::RasterMode::for_standard(options.standard);
  const auto guessed = codec::guess_format(*bytes);
  images::ConvertedImage result;
  const auto jpeg = guessed == codec::Format::jpeg ? image_data::jpeg_info(*bytes) : std::nullopt;
  if (jpeg && pdfa && jpeg->components == 4) {
    // PDF/A holds no device CMYK: a CMYK JPEG keeps its data only with a CMYK profile of its own.
    if (auto icc = images::embedded_icc(*bytes); icc && icc->size() >= 20 && std::equal(icc->begin() + 16, icc->begin() + 20, "CMYK")) {
      // Bytes 16 to 19 of an ICC header name the profile's colour space, which is why at least 20
      // bytes are required. A JPEG with an RGB profile, or none, goes to the lossless path below.
      if (auto image = write::image_from_jpeg(output.writer(), *bytes, *icc, mode.interpolate)) result.image = *image;
    }
    if (!result.image) result.image = images::lossless(output.writer(), *bytes, guessed, mode.interpolate, mode.pdfx);
  } else if (guessed == codec::Format::jpeg) {
    result.image = images::jpeg(output.writer(), *bytes, mode.interpolate, mode.pdfx);
  } else if (guessed == codec::Format::tiff && !pdfa && ::vt::images::is_cmyk_tiff(*bytes)) {
    // Tried first to keep the file's own inks. When the layout is not supported the image is
    // converted instead, and the reason is stored with the result for later assets.
    result.image = images::cmyk_tiff(output.writer(), *bytes, mode.interpolate);
    if (!result.image) {
      result.warning = "converted to RGB (a CMYK TIFF that is planar, has premultiplied alpha, uses other inks or is "
                       "over 256 MiB)";
      warn(fmt::format("{}: {}", asset.name, *result.warning));
      result.image = images::lossless(output.writer(), *bytes, codec::Format::tiff, mode.interpolate, mode.pdfx);
    }
  } else {
    // Recompression may decline and give nothing, so the lossless path serves both that case and
    // exports with compression off.
    if (options.compress_images) result.image = images::recompress(output.writer(), *bytes, mode.interpolate, mode.pdfx);
    if (!result.image) {
      // Without a definite format none is passed on, instead of a guess the decoder would have to
      // follow.
      const bool known = guessed != codec::Format::unknown && guessed != codec::Format::other_raster;
      result.image = images::lossless(output.writer(), *bytes, known ? std::optional(guessed) : std::nullopt,
                                      mode.interpolate, mode.pdfx);
    }
  }
  // Failures are kept as well, so bytes that cannot be decoded are not tried again. The entry
  // holds the bytes because later lookups compare against them.
  same_hash.push_back({bytes, result});
  return result.image;
}

void Exporter::bitmap(surface::Surface& surface, const doc::Asset& asset, const doc::Graphic& g) {
  // 1.
  auto known = images.find(asset.id);
  // This cache is by asset and sits above the one in `convert`, so a repeated placement skips the
  // EPS test and the hashing.
  if (known == images.end()) {
    // 2.
    std::optional<write::SharedImage> image;
    base::Shared<doc::Bytes> bytes = asset.bytes;
    bool usable = true;
    // An EPS is not interpreted: its preview replaces the bytes, and `convert` then hashes and
    // stores the preview. Without a preview there is nothing to convert.
    if (::vt::images::eps::is_eps(*bytes)) {
      if (auto proxy = ::vt::images::eps::eps_proxy(*bytes)) {
        bytes = base::Shared<doc::Bytes>(std::move(proxy->bytes));
      } else {
        usable = false;
      }
    }
    // 3., 4.
    if (usable && !bytes->empty()) image = convert(asset, bytes);
    // 5.
    if (!image) {
      // The asset's own bytes are tested, not the preview's: empty means the file is missing,
      // anything else that it could not be decoded. The text appears once per asset, as the empty
      // result is cached below.
      if (!asset.bytes->empty()) {
        warn(fmt::format("image `{}` could not be decoded and was skipped", asset.name));
      } else {
        warn(fmt::format("image `{}` is missing{} and was skipped", asset.name,
                         asset.link ? fmt::format(" ({})", *asset.link) : std::string()));
      }
    }
    // 6.
    known = images.emplace(asset.id, std::move(image)).first;
  }
  if (!known->second) return;
  surface.push_transform(g.xf);
  surface.draw_xobject((*known->second)->xobject, image_at(std::fmax(g.size[0], kMinSide), std::fmax(g.size[1], kMinSide)));
  surface.pop();
}

void Exporter::draw_coverage(surface::Surface& surface, const ShadowMask& mask, const surface::Color& color) {
  const geom::Rect r{mask.left, mask.top, mask.right, mask.bottom};
  const double w = std::fmax(r.x1 - r.x0, kMinSide), h = std::fmax(r.y1 - r.y0, kMinSide);
  const std::uint64_t area = std::uint64_t(mask.width) * mask.height;
  // `CoverageImage` relies on one byte a pixel, so a mask whose buffer does not match its size is
  // not drawn.
  if (area == 0 || !mask.pixels || area != mask.pixels->size()) return;
  auto image = write::image_from_source(output.writer(), CoverageImage(mask.width, mask.height, *mask.pixels), false);
  if (!image) return;
  auto stream = surface::Surface::stream(output, r);
  // The right-hand matrix applies first: the unit square becomes w by h, then moves to the mask's
  // corner. For a mask at (10, 20) the image's top left goes to (0, 0) and on to (10, 20).
  stream.draw_xobject((*image)->xobject, geom::Affine::translate({r.x0, r.y0}) * image_at(w, h));
  // Multiply lets the shadow darken what is under it instead of covering it. The two pops at the
  // end remove the soft mask, then the blend.
  surface.push_blend(color::BlendMode::multiply);
  surface.push_soft_mask(std::move(stream).finish());
  surface.set_stroke(std::nullopt);
  surface.set_fill(common::solid_fill(color));
  surface.draw_path(geom::rect_path(r));
  surface.set_fill(std::nullopt);
  surface.pop();
  surface.pop();
}

void Exporter::draw_inks(surface::Surface& surface, const InkRaster& raster) {
  const geom::Rect r{raster.left, raster.top, raster.right, raster.bottom};
  const double w = std::fmax(r.x1 - r.x0, kMinSide), h = std::fmax(r.y1 - r.y0, kMinSide);
  const std::uint64_t area = std::uint64_t(raster.width) * raster.height;
  // One sample per ink and one alpha byte are needed for each pixel: 100 by 50 in 3 inks means
  // 15000 samples and 5000 alpha bytes. With no inks the sample count must be 0.
  if (area == 0 || !raster.samples || !raster.alpha || raster.alpha->size() != area ||
      raster.samples->size() != area * raster.inks.size())
    return;
  std::vector<surface::Colorant> colorants;
  // The colorants keep the raster's ink order, because the samples of a pixel are matched to them
  // by position.
  for (const auto& ink : raster.inks) colorants.push_back({ink.name, ink.cmyk});
  auto space = surface::device_n(std::move(colorants));
  if (!space) return;
  // `space_of` takes a colour, so one is built with a tint for each ink; the image's real tints
  // come from the samples.
  auto object =
      surface::space_of(output, surface::DeviceN{*space, std::vector<std::uint8_t>(raster.inks.size())});
  if (!object) return;
  auto image = write::image_in_space(output.writer(), object->first, object->second, int(raster.inks.size()),
                                     raster.width, raster.height, *raster.samples, *raster.alpha);
  if (!image) return;
  // The alpha is already part of the image, so unlike `draw_coverage` this pushes no mask or blend
  // and has nothing to pop.
  surface.draw_xobject((*image)->xobject, geom::Affine::translate({r.x0, r.y0}) * image_at(w, h));
}

}  // namespace vt::pdf
