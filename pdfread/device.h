#pragma once
// Drawing devices of ours that the reader runs a page into (read::Document::run). The reader's
// bracket model holds: every push_clip and begin_mask is closed by one pop_clip (a mask's drawing
// runs between begin_mask and end_mask, and the clip it makes lasts until that pop_clip), groups
// by end_group, tiles by end_tile. Boxes are in device space (the page's rendered space).
//
// A callback may throw: the frame catches it at the reader's edge, stops the run and reports it
// as a failed run.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "geom/affine.h"
#include "geom/bezpath.h"
#include "geom/rect.h"
#include "geom/stroke.h"

namespace vt::pdf::read {

struct StrokeInfo {
  double width = 1;
  double miter_limit = 10;
  geom::Join join = geom::Join::miter;
  geom::Cap start_cap = geom::Cap::butt, end_cap = geom::Cap::butt;
  bool dashed = false;
};

class Device {
 public:
  virtual ~Device() = default;
  /// A filled path in user space placed by `ctm`; `glyph` for a glyph's outline (Type 3 glyphs
  /// arrive as their own content instead).
  virtual void fill_path(const geom::BezPath& path, const geom::Affine& ctm, bool even_odd, float alpha, bool glyph) = 0;
  virtual void stroke_path(const geom::BezPath& path, const StrokeInfo& stroke, const geom::Affine& ctm, float alpha,
                           bool glyph) = 0;
  /// The bounding box of a clip path, glyph run or image mask.
  virtual void push_clip(const geom::Rect& box) = 0;
  virtual void pop_clip() = 0;
  virtual void begin_mask(const geom::Rect& area) = 0;
  virtual void end_mask() = 0;
  virtual void begin_group(float alpha) = 0;
  virtual void end_group() = 0;
  /// The image's unit square as placed.
  virtual void fill_image(const geom::Rect& box, float alpha) = 0;
  virtual void fill_shade(const geom::Rect& box, float alpha) = 0;
  /// The area a tiling pattern fills; its cell is not run.
  virtual void begin_tile(const geom::Rect& area) = 0;
  virtual void end_tile() = 0;
  /// Invisible text.
  virtual void ignore_text() {}
  /// A glyph of an outline font: `outline` in glyph space with its tight box (none when empty),
  /// placed by `trm` in text space and by `ctm` on the page; stroked when `stroke` is given. By
  /// default a fill_path or stroke_path of the outline placed by `trm`.
  virtual void glyph(const geom::BezPath& outline, const std::optional<geom::Rect>& box, const geom::Affine& trm,
                     const geom::Affine& ctm, float alpha, const StrokeInfo* stroke) {
    (void)box;
    if (stroke) stroke_path(outline.transformed(trm), *stroke, ctm, alpha, true);
    else fill_path(outline.transformed(trm), ctm, false, alpha, true);
  }
};

/// A cancel flag that other threads may set while renders and runs that were given it go on.
class Cancel {
 public:
  Cancel() = default;
  Cancel(const Cancel&) = delete;
  Cancel& operator=(const Cancel&) = delete;
  void cancel() noexcept;
  [[nodiscard]] bool cancelled() const noexcept { return set_.load(std::memory_order_acquire); }

  /// Frame-internal: the reader's cookies of the runs in progress.
  void attach(void* cookie) const;
  void detach(void* cookie) const;

 private:
  std::atomic<bool> set_{false};
  mutable std::mutex mutex_;
  mutable std::vector<void*> cookies_;
};

}  // namespace vt::pdf::read
