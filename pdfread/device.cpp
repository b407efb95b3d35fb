/*
 * Runs one page through the reader and turns its C callbacks into calls on a Device, with
 * cancelling from other threads. Document::run checks the page index, takes a cookie through
 * CookieHold and hands the reader kCalls with a Trampoline as user pointer. The callbacks convert
 * C values to geometry types and call the device inside guarded, where an exception becomes a
 * nonzero status. One callback stores glyph outlines in the Trampoline and another looks them up.
 * Cancel keeps a locked list of the cookies in use, which CookieHold enters and leaves.
 */
#include "pdfread/device.h"

#include <algorithm>
#include <unordered_map>

#include "pdfread/device_internal.h"
#include "pdfread/read.h"
#include "pdfread/shim.h"

namespace vt::pdf::read {

void Cancel::cancel() noexcept {
  // The flag is set before the lock is taken. A run attaching at the same moment then either has
  // its cookie in the list when the loop runs, or takes the lock later and finds the flag set in
  // attach; in the other order a cookie could slip between the two.
  set_.store(true, std::memory_order_release);
  std::lock_guard lock(mutex_);
  for (void* c : cookies_) vt_cookie_abort(static_cast<vt_cookie*>(c));
}

void Cancel::attach(void* cookie) const {
  std::lock_guard lock(mutex_);
  cookies_.push_back(cookie);
  if (cancelled()) vt_cookie_abort(static_cast<vt_cookie*>(cookie));
}

void Cancel::detach(void* cookie) const {
  // Waits for a cancel() that is walking the list, so once this returns no abort can still reach
  // the cookie and its owner may free it.
  std::lock_guard lock(mutex_);
  std::erase(cookies_, cookie);
}

namespace {

// The reader calls these from C; nothing may escape them.
struct Outline {
  geom::BezPath path;
  std::optional<geom::Rect> box;
};

struct GlyphKey {
  const void* font;
  int gid;
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphHash {
  std::size_t operator()(const GlyphKey& k) const noexcept {
    // The multiplication spreads small glyph ids over the high bits before they are mixed with the
    // hash of the font's address.
    return std::hash<const void*>()(k.font) ^ (std::hash<int>()(k.gid) * 0x9E3779B97F4A7C15ULL);
  }
};

struct Trampoline {
  Device* device;
  geom::BezPath path;
  // Per run: the frame keeps each font alive until the run ends, so its address stays its own.
  std::unordered_map<GlyphKey, Outline, GlyphHash> outlines;
};

geom::Affine affine_of(vt_matrix m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }
geom::Rect rect_of(vt_rect r) { return {r.x0, r.y0, r.x1, r.y1}; }

geom::Cap cap_of(int c) {
  switch (c) {
    case 1: return geom::Cap::round;
    case 2: return geom::Cap::square;
    // A triangle cap reaches half the width beyond the end, as a square one does.
    case 3: return geom::Cap::square;
    default: return geom::Cap::butt;
  }
}

geom::Join join_of(int j) {
  switch (j) {
    case 1: return geom::Join::round;
    case 2: return geom::Join::bevel;
    default: return geom::Join::miter;
  }
}

StrokeInfo stroke_of(const vt_stroke& st) {
  return {st.width, st.miter, join_of(st.join), cap_of(st.start_cap), cap_of(st.end_cap), st.dashed != 0};
}

// Runs f on the Trampoline behind the reader's user pointer; 0 means done, 1 means that something
// was thrown.
template <class F>
int guarded(void* self, F&& f) noexcept {
  try {
    f(*static_cast<Trampoline*>(self));
    return 0;
  } catch (...) {
    return 1;
  }
}

// Entries fill vt_device_calls by position. Several share one signature, so two in the wrong order
// would still compile and send, say, a pop_clip to end_mask.
const vt_device_calls kCalls = {
    [](void* s, const vt_path_el* els, std::size_t n, vt_matrix ctm, int eo, float alpha, int glyph) {
      return guarded(s, [&](Trampoline& t) {
        build_path(t.path, els, n);
        t.device->fill_path(t.path, affine_of(ctm), eo != 0, alpha, glyph != 0);
      });
    },
    [](void* s, const vt_path_el* els, std::size_t n, const vt_stroke* st, vt_matrix ctm, float alpha, int glyph) {
      return guarded(s, [&](Trampoline& t) {
        build_path(t.path, els, n);
        t.device->stroke_path(t.path, stroke_of(*st), affine_of(ctm), alpha, glyph != 0);
      });
    },
    [](void* s, vt_rect box) { return guarded(s, [&](Trampoline& t) { t.device->push_clip(rect_of(box)); }); },
    [](void* s) { return guarded(s, [&](Trampoline& t) { t.device->pop_clip(); }); },
    [](void* s, vt_rect area) { return guarded(s, [&](Trampoline& t) { t.device->begin_mask(rect_of(area)); }); },
    [](void* s) { return guarded(s, [&](Trampoline& t) { t.device->end_mask(); }); },
    [](void* s, float alpha) { return guarded(s, [&](Trampoline& t) { t.device->begin_group(alpha); }); },
    [](void* s) { return guarded(s, [&](Trampoline& t) { t.device->end_group(); }); },
    [](void* s, vt_rect box, float alpha) {
      return guarded(s, [&](Trampoline& t) { t.device->fill_image(rect_of(box), alpha); });
    },
    [](void* s, vt_rect box, float alpha) {
      return guarded(s, [&](Trampoline& t) { t.device->fill_shade(rect_of(box), alpha); });
    },
    [](void* s, vt_rect area) { return guarded(s, [&](Trampoline& t) { t.device->begin_tile(rect_of(area)); }); },
    [](void* s) { return guarded(s, [&](Trampoline& t) { t.device->end_tile(); }); },
    [](void* s) { return guarded(s, [&](Trampoline& t) { t.device->ignore_text(); }); },
    [](void* s, const void* font, int gid, vt_matrix trm, vt_matrix ctm, float alpha, const vt_stroke* st) {
      auto* t = static_cast<Trampoline*>(s);
      const auto it = t->outlines.find(GlyphKey{font, gid});
      // 2 tells the reader that no outline is stored yet for this font and glyph id; the last
      // entry of the table stores one.
      if (it == t->outlines.end()) return 2;
      return guarded(s, [&](Trampoline& tr) {
        const StrokeInfo info = st ? stroke_of(*st) : StrokeInfo{};
        tr.device->glyph(it->second.path, it->second.box, affine_of(trm), affine_of(ctm), alpha, st ? &info : nullptr);
      });
    },
    [](void* s, const void* font, int gid, const vt_path_el* els, std::size_t n) {
      return guarded(s, [&](Trampoline& t) {
        Outline o;
        build_path(o.path, els, n);
        o.box = o.path.bounding_box();
        t.outlines.insert_or_assign(GlyphKey{font, gid}, std::move(o));
      });
    },
};

}  // namespace

void build_path(geom::BezPath& path, const vt_path_el* els, std::size_t n) {
  path.clear();
  path.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = els[i];
    switch (e.kind) {
      case 0: path.move_to({e.p[0], e.p[1]}); break;
      case 1: path.line_to({e.p[0], e.p[1]}); break;
      case 2: path.curve_to({e.p[0], e.p[1]}, {e.p[2], e.p[3]}, {e.p[4], e.p[5]}); break;
      // Any kind but 0, 1 and 2 closes the subpath, and its coordinates are not read.
      default: path.close_path(); break;
    }
  }
}

CookieHold::CookieHold(const Cancel* c) : cookie(vt_cookie_new()), cancel(c) {
  if (cookie && cancel) cancel->attach(cookie);
}

CookieHold::~CookieHold() {
  // The cookie leaves the list before it is freed; otherwise cancel() on another thread could
  // abort freed memory.
  if (cookie && cancel) cancel->detach(cookie);
  vt_cookie_free(cookie);
}

bool Document::run(std::uint32_t index, Device& device, const Cancel* cancel) const {
  const auto count = page_count();
  if (!count || index >= *count) return false;
  if (cancel && cancel->cancelled()) return false;
  // A cancel() that arrives after the check above is not lost: attaching sees the flag and aborts
  // the new cookie at once.
  CookieHold hold(cancel);
  if (!hold.cookie) return false;
  Trampoline t{&device, {}, {}};
  const int status = vt_pdf_run_device(static_cast<vt_pdf*>(handle_), static_cast<int>(index), &kCalls, &t, hold.cookie);
  return status == VT_OK;
}

}  // namespace vt::pdf::read
