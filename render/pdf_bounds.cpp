#include "render/pdf_bounds.h"

#include <cmath>

#include "geom/stroke.h"
#include "pdfread/read.h"

namespace vt::render {
namespace {

// Paint whose alpha, times 255 plus a half and truncated, is 0 leaves no mark.
bool shows(float alpha) { return std::fmin(std::trunc(double{alpha} * 255 + 0.5), 255) > 0; }

std::optional<geom::Rect> transformed_box(const geom::BezPath& path, const geom::Affine& m) {
  return path.transformed(m).bounding_box();
}

}  // namespace

geom::Rect mapped_box(const geom::Rect& r, const geom::Affine& m) {
  geom::Rect out = geom::Rect::from_point(m.apply({r.x0, r.y0}));
  out = out.union_point(m.apply({r.x1, r.y0}));
  out = out.union_point(m.apply({r.x1, r.y1}));
  return out.union_point(m.apply({r.x0, r.y1}));
}

namespace {

std::optional<OpenedPage> page_of(std::expected<pdf::read::Document, pdf::read::OpenError> doc, std::uint32_t page) {
  if (!doc) return std::nullopt;
  auto info = doc->page(page);
  if (!info || !(info->width > 0) || !(info->height > 0)) return std::nullopt;
  return OpenedPage{std::move(*doc), std::move(*info)};
}

}  // namespace

std::optional<OpenedPage> open_page(std::span<const std::uint8_t> bytes, std::uint32_t page) {
  return page_of(pdf::read::open_slice(bytes), page);
}

std::optional<OpenedPage> open_page_shared(const pdf::read::SharedBytes& bytes, std::uint32_t page) {
  return page_of(pdf::read::open_with_options(bytes, std::nullopt, pdf::read::OpenOptions{}), page);
}

geom::Rect intersect_boxes(const geom::Rect& a, const geom::Rect& b) {
  const double x0 = std::fmax(a.x0, b.x0), y0 = std::fmax(a.y0, b.y0);
  return {x0, y0, std::fmax(std::fmin(a.x1, b.x1), x0), std::fmax(std::fmin(a.y1, b.y1), y0)};
}

void Bounds::add_box(const geom::Rect& box) {
  // 3. Inside a group that cannot show anything.
  if (!groups_.empty() && groups_.back()) return;
  // 4. Within the innermost clip, and with some width and height.
  const geom::Rect r = intersect_boxes(box, clips_.back());
  if (!r.is_finite() || !(r.x1 > r.x0) || !(r.y1 > r.y0)) return;
  // 5. The area grows.
  area_ = area_ ? area_->union_with(r) : r;
}

void Bounds::add_path(const geom::BezPath& path, const geom::Affine& ctm, float alpha,
                      const pdf::read::StrokeInfo* stroke) {
  // 1. Paint that rounds to no alpha at all.
  if (!shows(alpha)) return;
  // 2. The extent of the fill, or of the stroke's outline (dashes drawn solid).
  std::optional<geom::Rect> box;
  if (!stroke) {
    box = transformed_box(path, ctm);
  } else {
    const double width = std::isnan(stroke->width) || stroke->width < 0 ? 0 : stroke->width;
    if (width == 0) {
      // The thinnest line the device can draw: the path itself.
      box = transformed_box(path, ctm);
    } else {
      const double root = std::sqrt(std::fabs(ctm.determinant()));
      const double t = std::isfinite(root) && root > 1e-9 ? std::fmin(0.25 / root, 1e6) : 0.25;
      geom::StrokeStyle style;
      style.width = width;
      style.join = stroke->join;
      style.miter_limit = stroke->miter_limit;
      style.start_cap = stroke->start_cap;
      style.end_cap = stroke->end_cap;
      box = transformed_box(geom::stroke(path, style, t), ctm);
    }
  }
  if (box) add_box(*box);
}

void Bounds::fill_path(const geom::BezPath& path, const geom::Affine& ctm, bool, float alpha, bool) {
  if (!drawing_ignored()) add_path(path, ctm, alpha, nullptr);
}

void Bounds::stroke_path(const geom::BezPath& path, const pdf::read::StrokeInfo& stroke, const geom::Affine& ctm,
                         float alpha, bool) {
  if (!drawing_ignored()) add_path(path, ctm, alpha, &stroke);
}

// A filled glyph placed without rotation or skew has the placed box of its tight glyph box; any
// other placement measures the placed outline.
void Bounds::glyph(const geom::BezPath& outline, const std::optional<geom::Rect>& box, const geom::Affine& trm,
                   const geom::Affine& ctm, float alpha, const pdf::read::StrokeInfo* stroke) {
  if (drawing_ignored()) return;
  if (stroke) {
    add_path(outline.transformed(trm), ctm, alpha, stroke);
    return;
  }
  const geom::Affine m = ctm * trm;
  if (m.b == 0 && m.c == 0) {
    if (box && shows(alpha)) add_box(mapped_box(*box, m));
    return;
  }
  add_path(outline, m, alpha, nullptr);
}

void Bounds::push_clip(const geom::Rect& box) {
  // Pushed even when empty: nothing under it shows.
  clips_.push_back(intersect_boxes(box, clips_.back()));
}

void Bounds::pop_clip() {
  if (clips_.size() > 1) clips_.pop_back();
}

// The mask's drawing makes no mark of its own; its clip entry lasts until the pop_clip that closes
// it, and a soft mask narrows nothing.
void Bounds::begin_mask(const geom::Rect&) {
  clips_.push_back(clips_.back());
  ++mask_depth_;
}

void Bounds::end_mask() {
  if (mask_depth_ > 0) --mask_depth_;
}

void Bounds::begin_group(float alpha) {
  groups_.push_back(!(alpha > 0) || (!groups_.empty() && groups_.back()));
}

void Bounds::end_group() {
  if (!groups_.empty()) groups_.pop_back();
}

void Bounds::fill_image(const geom::Rect& box, float) {
  if (!drawing_ignored()) add_box(box);
}

void Bounds::fill_shade(const geom::Rect& box, float) {
  if (!drawing_ignored()) add_box(box);
}

// A pattern paints its whole area (within the clip); its cell is not run.
void Bounds::begin_tile(const geom::Rect& area) {
  if (!drawing_ignored()) add_box(area);
  ++tile_depth_;
}

void Bounds::end_tile() {
  if (tile_depth_ > 0) --tile_depth_;
}

std::optional<CropRect> page_content_bounds(std::span<const std::uint8_t> bytes, std::uint32_t page) {
  // 1, 2. The page, of positive rendered size.
  const auto opened = open_page(bytes, page);
  if (!opened) return std::nullopt;
  const auto& doc = opened->doc;
  const auto* info = &opened->info;
  const double w = info->width, h = info->height;
  // 3, 4. The visible box through the page's transform.
  const geom::Rect visible = intersect_boxes(info->crop, info->media);
  const geom::Rect a = mapped_box(visible, info->ctm);
  // 5. The bottom clip: that box on the rendered page.
  const double x0 = std::fmax(a.x0, 0.0), y0 = std::fmax(a.y0, 0.0);
  Bounds bounds({x0, y0, std::fmax(std::fmin(a.x1, w), x0), std::fmax(std::fmin(a.y1, h), y0)});
  // 6. Run the page. A run that stopped part way keeps what it measured.
  (void)doc.run(page, bounds);
  // 7. The fractions.
  if (!bounds.area()) return std::nullopt;
  const auto& r = *bounds.area();
  const CropRect out{r.x0 / w, r.y0 / h, r.x1 / w, r.y1 / h};
  for (const double v : out)
    if (!std::isfinite(v)) return std::nullopt;
  return out;
}

}  // namespace vt::render
