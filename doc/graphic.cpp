/*
 * Fits a placed graphic into its frame, finds its visible box and clip outline, maps media file
 * names to MIME types and defines the stored JSON forms. The geometry methods leave the graphic
 * unchanged: `fitted` returns a new `xf` for the caller to store, while `shown_bounds` and
 * `clip_region` work from the current `xf`, so their results go stale once it changes. Each stored
 * type has a single record, built on first use, that both its write_json and its read_json go
 * through.
 */
#include "doc/graphic.h"

#include <algorithm>
#include <cmath>

#include "base/ascii.h"
#include "base/numeric.h"
#include "doc/affine_json_internal.h"
#include "doc/item_schemas_internal.h"
#include "doc/shared_json_internal.h"
#include "doc/stored_form_internal.h"

namespace vt::doc {

namespace json = base::json;

namespace {

constexpr base::EnumName<Fitting> k_fitting_names[] = {{Fitting::none, "none"},
                                                       {Fitting::fill_proportionally, "fillProportionally"},
                                                       {Fitting::fit_proportionally, "fitProportionally"},
                                                       {Fitting::fit_content_to_frame, "fitContentToFrame"},
                                                       {Fitting::center_content, "centerContent"}};
constexpr base::EnumName<ClippingKind> k_clipping_names[] = {{ClippingKind::detect_edges, "detectEdges"},
                                                             {ClippingKind::alpha_channel, "alphaChannel"},
                                                             {ClippingKind::photoshop_path, "photoshopPath"},
                                                             {ClippingKind::user_modified_path, "userModifiedPath"}};

// Keys must stay lower case without the dot, because `media_mime` lowers the extension before
// comparing. Each type begins with "video/" or "audio/", so `media_kind` has an answer for each.
constexpr std::pair<std::string_view, std::string_view> k_media_types[] = {
    {"webm", "video/webm"}, {"mp4", "video/mp4"},  {"m4v", "video/mp4"},  {"mov", "video/quicktime"},
    {"ogv", "video/ogg"},   {"mp3", "audio/mpeg"}, {"m4a", "audio/mp4"},  {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},   {"oga", "audio/ogg"},  {"aac", "audio/aac"},
};

}  // namespace

// The argument's type picks the table and its value is ignored. The span views a constant with
// static storage, so callers may keep it.
std::span<const base::EnumName<Fitting>> enum_names(Fitting) { return k_fitting_names; }
std::span<const base::EnumName<ClippingKind>> enum_names(ClippingKind) { return k_clipping_names; }

ClippingPath ClippingPath::make(ClippingKind kind, geom::PathData path) {
  ClippingPath c;
  c.kind = kind;
  c.path = std::move(path);
  return c;
}

bool GraphicLayerOptions::has_visibility_overrides() const {
  // Points into the map instead of copying, and tells a missing key (null) from one holding an
  // empty string.
  const auto value = [](const LayerMap& m, std::string_view key) -> const std::string* {
    const auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
  };
  const auto is_true = [&](const LayerMap& m, std::string_view key) {
    const std::string* v = value(m, key);
    return v && *v == "true";
  };
  return std::any_of(layers.begin(), layers.end(), [&](const LayerMap& m) {
    const std::string* current = value(m, "CurrentVisibility");
    const std::string* original = value(m, "OriginalVisibility");
    // A current value with no original counts as an override; an original alone does not. "false"
    // against "false" falls through to the flags below.
    if (current && (!original || *original != *current)) return true;
    return is_true(m, "HasViewState") || is_true(m, "HasExportState") || is_true(m, "HasPrintState");
  });
}

// Takes the mode from its argument and does not consult `auto_fit`, so a caller refitting after a
// resize passes that in itself.
std::optional<geom::Affine> Graphic::fitted(const geom::Rect& frame, Fitting mode) const {
  // 1. A graphic without area has nothing to fit.
  const double w = size[0], h = size[1];
  // Written as a negated comparison so that a NaN side is turned away too, before it can become a
  // divisor below.
  if (!(w > 0.0) || !(h > 0.0)) return std::nullopt;
  // 2. The box to fill: the frame grown by the crop amounts.
  const auto [top, left, bottom, right] = crop;
  // With frame (0, 0)-(100, 80) and crop top 10, left 20, bottom 0, right 5, the origin is (-20,
  // -10) and the box 125 by 90. Negative crops shrink the box, possibly to nothing, hence the
  // second check.
  const geom::Point o{frame.x0 - left, frame.y0 - top};
  const double bw = frame.width() + left + right, bh = frame.height() + top + bottom;
  if (!(bw > 0.0) || !(bh > 0.0)) return std::nullopt;
  // 3. The reference point's factors.
  constexpr double k_factor[] = {0.0, 0.5, 1.0};
  // The remainder picks the column and the quotient the row: 5 gives 1.0 and 0.5, the middle of
  // the right edge. The cap at 2 keeps values above 8 inside the table.
  const double fx = k_factor[fit_align % 3], fy = k_factor[std::min(fit_align / 3, 2)];
  // 4. By mode; a NaN ratio yields the other one.
  const auto uniform = [&](double s) -> geom::Affine {
    // The leftover space is shared out by the factors, and is negative where the graphic
    // overhangs. A 200 by 100 graphic centred in a 100 by 100 box at the origin: filling gives s =
    // 1 and x = -50, fitting gives s = 0.5 and y = 25.
    return {s, 0.0, 0.0, s, o.x + fx * (bw - s * w), o.y + fy * (bh - s * h)};
  };
  switch (mode) {
    case Fitting::none: return std::nullopt;
    case Fitting::fill_proportionally: return uniform(base::max_num(bw / w, bh / h));
    case Fitting::fit_proportionally: return uniform(base::min_num(bw / w, bh / h));
    // Scales each axis on its own, so the box is covered exactly and the reference point has no
    // effect.
    case Fitting::fit_content_to_frame: return geom::Affine{bw / w, 0.0, 0.0, bh / h, o.x, o.y};
    case Fitting::center_content: {
      // Keeps the present scale and rotation, which the other modes replace, and only moves the
      // graphic. Subtracting `b.x0` and `b.y0` cancels the old position, so the bounding box lands
      // at the reference point, which need not be the centre.
      const geom::Rect b = xf.transform_rect_bbox({0.0, 0.0, w, h});
      geom::Affine m = xf;
      m.e = xf.e + o.x + fx * (bw - b.width()) - b.x0;
      m.f = xf.f + o.y + fy * (bh - b.height()) - b.y0;
      return m;
    }
  }
  return std::nullopt;
}

std::optional<geom::Rect> Graphic::shown_bounds(const geom::Rect& limit) const {
  // For a rotated graphic this is the upright box around it, so it can include corners the image
  // does not cover.
  const geom::Rect shown = xf.transform_rect_bbox({0.0, 0.0, size[0], size[1]}).intersect(limit);
  if (!(shown.width() > 0.0) || !(shown.height() > 0.0)) return std::nullopt;
  return shown;
}

std::optional<ClipRegion> Graphic::clip_region() const {
  // 1. Nothing to clip with.
  if (!clip || (*clip)->path.is_empty()) return std::nullopt;
  // 2. The outline in Bézier form.
  const geom::BezPath outline = (*clip)->path.to_bezpath();
  // 3. Inside the outline.
  if (!(*clip)->invert) return ClipRegion{outline.transformed(xf), false};
  // 4. Outside it: a frame around both the outline and the graphic's space, then the outline.
  const geom::Rect bb = (*clip)->path.bounds().value_or(geom::Rect{});
  // Measured in the graphic's own space, before `xf`. Size 100 by 50 with outline bounds (10,
  // 10)-(120, 40) gives (-1, -1)-(121, 51).
  const geom::Rect outer{std::fmin(bb.x0, 0.0) - 1.0, std::fmin(bb.y0, 0.0) - 1.0, std::fmax(size[0], bb.x1) + 1.0,
                         std::fmax(size[1], bb.y1) + 1.0};
  // A point between rectangle and outline is enclosed once and so filled; one inside a simple
  // outline is enclosed twice and left out. That holds only under the even-odd rule, hence the
  // `true` below.
  geom::BezPath region = geom::rect_path(outer);
  region.extend(outline);
  return ClipRegion{region.transformed(xf), true};
}

std::optional<std::string_view> media_kind(std::string_view mime) {
  // Case matters here: "Video/mp4" gives none.
  if (mime.starts_with("video/")) return "video";
  if (mime.starts_with("audio/")) return "audio";
  return std::nullopt;
}

std::optional<std::string_view> media_mime(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  // Takes what follows the last dot, so "clip.MOV" looks up "mov". A name without a dot is looked
  // up whole, so a bare "mp4" works too.
  const std::string ext = base::ascii_lowered(dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
  for (const auto& [e, mime] : k_media_types)
    if (e == ext) return mime;
  return std::nullopt;
}

// [SECTION] Stored forms

namespace {

// The quoted keys are the stored names; renaming one cuts off documents already saved with it.
// `useHighResolution` defaults to true and, unlike the flags that default to false, has no
// omission rule.
const json::Record<ClippingPath>& clipping_schema() {
  using C = ClippingPath;
  static const auto s = json::Record<C>("ClippingPath")
                            .field("kind", &C::kind, json::required)
                            .field("path", &C::path, json::required)
                            .field("invert", &C::invert, json::omit_default)
                            .field("includeInsideEdges", &C::include_inside_edges, json::omit_default)
                            .field("restrictToFrame", &C::restrict_to_frame, json::omit_default)
                            .field("useHighResolution", &C::use_high_resolution)
                            .field("threshold", &C::threshold)
                            .field("tolerance", &C::tolerance)
                            .field("inset", &C::inset)
                            .field("sourceName", &C::source_name, json::omit_default)
                            .field("sourceIndex", &C::source_index);
  return s;
}

const json::Record<GraphicLayerOptions>& layer_options_schema() {
  using L = GraphicLayerOptions;
  static const auto s = json::Record<L>("GraphicLayerOptions")
                            .field("attributes", &L::attributes, json::required)
                            .field("layers", &L::layers, json::required)
                            .field("parents", &L::parents, json::omit_default);
  return s;
}

}  // namespace

// The lambdas on `wrap` and `fill` decide when those keys are left out, and `xf` goes through the
// shared affine helpers in both directions.
const json::Record<Graphic>& schemas::graphic() {
  static const auto s =
      json::Record<Graphic>("Graphic")
          .field("layerOptions", &Graphic::layer_options, stored::is_absent)
          .field("asset", &Graphic::asset, json::required)
          .field("size", &Graphic::size, json::required)
          .custom(
              "xf", [](json::Out& o, const Graphic& g) { stored::write_affine(o, g.xf); },
              [](const json::Value& v, Graphic& g) { return stored::read_affine(v, g.xf); }, {}, true)
          .field("clip", &Graphic::clip, stored::is_absent)
          .field("autoFit", &Graphic::auto_fit)
          .field("fitAlign", &Graphic::fit_align)
          .field("crop", &Graphic::crop)
          .field("wrap", &Graphic::wrap, [](const TextWrap& w) { return w.is_default(); })
          .field("fill", &Graphic::fill, [](const Fill& f) { return f.is_none(); });
  return s;
}

void write_json(json::Out& o, const ClippingPath& v) { clipping_schema().write(o, v); }
json::Status read_json(const json::Value& v, ClippingPath& out) { return clipping_schema().read(v, out); }
void write_json(json::Out& o, const GraphicLayerOptions& v) { layer_options_schema().write(o, v); }
json::Status read_json(const json::Value& v, GraphicLayerOptions& out) { return layer_options_schema().read(v, out); }
void write_json(json::Out& o, const Graphic& v) { schemas::graphic().write(o, v); }
json::Status read_json(const json::Value& v, Graphic& out) { return schemas::graphic().read(v, out); }

}  // namespace vt::doc
