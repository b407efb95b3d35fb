/*
 * Runs a page through the reader for an InkDevice, which gets paths, glyphs, images, shadings and
 * meshes with colours it can question by kind, values and colorants. run_inks opens a cookie, then
 * passes kInkCalls and an InkTrampoline to the reader, and the callbacks wrap the C structs in C++
 * views for one device call. Glyph, shade, mesh and colour views also carry the document handle,
 * so a device may ask the reader for more from inside a callback, as InkGlyph::program and
 * InkMesh::triangles do. Some views point at locals of the callback, so a device must not keep
 * them.
 */
#include "pdfread/ink_device.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "pdfread/device.h"
#include "pdfread/device_internal.h"
#include "pdfread/read.h"
#include "pdfread/shim.h"

namespace vt::pdf::read {

namespace {

const vt_ink_color& raw(const void* p) { return *static_cast<const vt_ink_color*>(p); }

geom::Affine affine_of(vt_matrix m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

geom::Cap cap_of(int c) {
  switch (c) {
    case 1: return geom::Cap::round;
    // A triangle cap reaches half the width beyond the end, as a square one does.
    case 2:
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

InkStroke stroke_of(const vt_ink_stroke& s) {
  InkStroke out{s.width, s.miter, join_of(s.join), cap_of(s.start_cap), cap_of(s.end_cap), {}, s.phase};
  // Held to 0 to 32 before the copy: a length of −1 gives no dashes, 40 gives the first 32.
  const int n = s.dash_len < 0 ? 0 : (s.dash_len > 32 ? 32 : s.dash_len);
  out.dashes.assign(s.dash, s.dash + n);
  return out;
}

PaintState state_of(const vt_ink_paint& p) { return {p.alpha, p.op != 0, p.opm != 0}; }

struct InkTrampoline {
  InkDevice* device;
  // The open document; colours, glyphs, shades and meshes carry it so that they can ask the reader
  // for more during a callback.
  void* pdf;
  // Scratch path that the path callbacks refill, so a reference given to the device holds only
  // until the next one.
  geom::BezPath path;
};

// The one-component samples of a clip mask or stencil. When the samples are missing, have no size
// or have other than one component, only ctm is set and the device still gets its call.
InkImage coverage_of(const vt_ink_image& im) {
  InkImage coverage;
  coverage.ctm = affine_of(im.ctm);
  if (im.samples && im.w > 0 && im.h > 0 && im.n == 1) {
    coverage.width = static_cast<std::uint32_t>(im.w);
    coverage.height = static_cast<std::uint32_t>(im.h);
    coverage.components = 1;
    coverage.stride = im.stride;
    coverage.samples = {im.samples, im.stride * static_cast<std::size_t>(im.h)};
  }
  return coverage;
}

template <class F>
int guarded(void* self, F&& f) noexcept {
  try {
    f(*static_cast<InkTrampoline*>(self));
    return 0;
  } catch (...) {
    return 1;
  }
}

// Filled by position, so the order must follow the fields of vt_ink_calls; callbacks of equal
// signature, such as those for pop_clip and end_group, would swap without a compile error.
const vt_ink_calls kInkCalls = {
    [](void* s, const vt_path_el* els, std::size_t n, vt_matrix ctm, int eo, const vt_ink_paint* p) {
      return guarded(s, [&](InkTrampoline& t) {
        build_path(t.path, els, n);
        t.device->fill_path(t.path, affine_of(ctm), eo != 0, InkColour(&p->color, t.pdf), state_of(*p));
      });
    },
    [](void* s, const vt_path_el* els, std::size_t n, const vt_ink_stroke* st, vt_matrix ctm,
       const vt_ink_paint* p) {
      return guarded(s, [&](InkTrampoline& t) {
        build_path(t.path, els, n);
        t.device->stroke_path(t.path, stroke_of(*st), affine_of(ctm), InkColour(&p->color, t.pdf), state_of(*p));
      });
    },
    [](void* s, const vt_path_el* els, std::size_t n, vt_matrix ctm, int eo) {
      return guarded(s, [&](InkTrampoline& t) {
        build_path(t.path, els, n);
        t.device->clip_path(t.path, affine_of(ctm), eo != 0);
      });
    },
    [](void* s, const vt_path_el* els, std::size_t n, const vt_ink_stroke* st, vt_matrix ctm) {
      return guarded(s, [&](InkTrampoline& t) {
        build_path(t.path, els, n);
        t.device->clip_stroke_path(t.path, stroke_of(*st), affine_of(ctm));
      });
    },
    [](void* s) { return guarded(s, [&](InkTrampoline& t) { t.device->pop_clip(); }); },
    [](void* s, int luminosity, const vt_ink_color* bc, const unsigned char* tr) {
      return guarded(s, [&](InkTrampoline& t) {
        std::optional<std::span<const std::uint8_t, 256>> transfer;
        if (tr) transfer.emplace(tr, 256);
        if (bc) {
          // The backdrop is a local, so the pointer given to begin_mask is good for that call
          // only.
          const InkColour backdrop(bc, t.pdf);
          t.device->begin_mask(luminosity != 0, &backdrop, transfer);
        } else {
          t.device->begin_mask(luminosity != 0, nullptr, transfer);
        }
      });
    },
    [](void* s) { return guarded(s, [&](InkTrampoline& t) { t.device->end_mask(); }); },
    [](void* s, int isolated, int knockout, int blend, float alpha) {
      return guarded(s, [&](InkTrampoline& t) {
        // Only the low four bits of the blend mode are kept, so 17 would arrive as 1.
        t.device->begin_group(isolated != 0, knockout != 0, static_cast<std::uint8_t>(blend & 15), alpha);
      });
    },
    [](void* s) { return guarded(s, [&](InkTrampoline& t) { t.device->end_group(); }); },
    [](void* s, int what) {
      return guarded(s, [&](InkTrampoline& t) { t.device->unread(static_cast<Unread>(what)); });
    },
    [](void* s, const vt_ink_shade* sh, const vt_ink_paint* p) {
      return guarded(s, [&](InkTrampoline& t) {
        InkShade shade;
        shade.kind = sh->type == 3 ? InkShade::Kind::radial : InkShade::Kind::axial;
        for (std::size_t i = 0; i < 6; ++i) shade.coords[i] = sh->coords[i];
        shade.extend = {sh->extend[0] != 0, sh->extend[1] != 0};
        shade.has_background = sh->has_background != 0;
        shade.has_bbox = sh->has_bbox != 0;
        shade.bbox = {sh->bbox.x0, sh->bbox.y0, sh->bbox.x1, sh->bbox.y1};
        shade.transform = affine_of(sh->matrix);
        // Counts from the reader are forced into range before they become unsigned: −1 turns into
        // 0, not into a huge size, and there are at most 32 components.
        shade.components = static_cast<std::size_t>(std::clamp(sh->n, 0, 32));
        shade.stride = static_cast<std::size_t>(std::max(sh->stride, 0));
        shade.samples = {sh->samples, 256 * shade.stride};
        shade.function = sh->function;
        shade.pdf = t.pdf;
        // Built in any case but linked only when the shading has a background. It has to outlive
        // the fill_gradient call below, so it cannot move inside the if.
        const InkColour background(&sh->background, t.pdf);
        if (shade.has_background) shade.background = &background;
        // The colour passed is built from the shading's space, not from the paint's colour; of the
        // paint only what state_of takes is used.
        t.device->fill_gradient(shade, InkColour(&sh->space, t.pdf), state_of(*p));
      });
    },
    [](void* s, const vt_ink_glyph* g, int mode, const vt_ink_paint* p, const vt_ink_stroke* st) {
      // Three answers go back: 0 when the device took the glyph, 2 when it returned false, 1 when
      // something was thrown; a throw wins over the answer.
      int answer = 0;
      const int status = guarded(s, [&](InkTrampoline& t) {
        InkGlyph glyph;
        glyph.glyph = static_cast<std::uint32_t>(std::max(g->gid, 0));
        glyph.glyph_transform = affine_of(g->trm);
        glyph.ctm = affine_of(g->ctm);
        if (g->has_key) {
          std::array<std::uint8_t, 16> key{};
          std::copy(g->key, g->key + 16, key.begin());
          glyph.key = key;
        }
        glyph.text = g->text_len > 0 ? std::string_view(g->text, static_cast<std::size_t>(g->text_len))
                                     : std::string_view();
        glyph.advance = g->advance;
        glyph.font = g->font;
        glyph.pdf = t.pdf;
        const auto m = static_cast<InkGlyph::Mode>(std::clamp(mode, 0, 3));
        // Read in every mode, so this callback needs a stroke even when the glyph is not stroked.
        const InkStroke stroke = stroke_of(*st);
        // Stays null when the reader sends no elements, which differs from an outline that is
        // present but empty.
        const geom::BezPath* outline = nullptr;
        if (g->els) {
          build_path(t.path, g->els, g->n);
          outline = &t.path;
        }
        if (!t.device->glyph(glyph, m, outline, InkColour(&p->color, t.pdf), state_of(*p), stroke)) answer = 2;
      });
      return status != 0 ? status : answer;
    },
    [](void* s) { return guarded(s, [&](InkTrampoline& t) { t.device->clip_text(); }); },
    [](void* s, const vt_ink_glyph* g, int shape_only, const vt_ink_paint* p, int clip) {
      return guarded(s, [&](InkTrampoline& t) {
        // Only the id, placement and text are set; key, advance, font and pdf keep InkGlyph's
        // defaults.
        InkGlyph glyph;
        glyph.glyph = static_cast<std::uint32_t>(std::max(g->gid, 0));
        glyph.glyph_transform = affine_of(g->trm);
        glyph.ctm = affine_of(g->ctm);
        glyph.text = g->text_len > 0 ? std::string_view(g->text, static_cast<std::size_t>(g->text_len))
                                     : std::string_view();
        t.device->begin_type3(glyph, shape_only != 0, InkColour(&p->color, t.pdf), state_of(*p), clip != 0);
      });
    },
    [](void* s) { return guarded(s, [&](InkTrampoline& t) { t.device->end_type3(); }); },
    [](void* s, const vt_ink_image* im, const vt_ink_paint* p) {
      return guarded(s, [&](InkTrampoline& t) {
        InkImage image;
        image.converted = im->converted != 0;
        image.ctm = affine_of(im->ctm);
        image.stream_width = static_cast<std::uint32_t>(std::max(im->stream_w, 0));
        image.stream_height = static_cast<std::uint32_t>(std::max(im->stream_h, 0));
        image.bits = static_cast<std::uint32_t>(std::max(im->bpc, 0));
        image.decode_default = im->decode_default != 0;
        image.decode_inverted = im->decode_inverted != 0;
        if (im->jpeg) image.jpeg = {im->jpeg, im->jpeg_len};
        // Without usable samples the size and component count stay at their defaults, and a mask
        // is not looked at either, so a device should test samples before it uses width or height.
        if (im->samples && im->w > 0 && im->h > 0 && im->n > 0) {
          image.width = static_cast<std::uint32_t>(im->w);
          image.height = static_cast<std::uint32_t>(im->h);
          image.components = static_cast<std::uint32_t>(im->n);
          image.stride = im->stride;
          image.samples = {im->samples, im->stride * static_cast<std::size_t>(im->h)};
          if (im->mask && im->mask_w > 0 && im->mask_h > 0) {
            image.mask_width = static_cast<std::uint32_t>(im->mask_w);
            image.mask_height = static_cast<std::uint32_t>(im->mask_h);
            image.mask_stride = im->mask_stride;
            image.mask = {im->mask, im->mask_stride * static_cast<std::size_t>(im->mask_h)};
          }
        }
        t.device->fill_image(image, InkColour(&im->space, t.pdf), state_of(*p));
      });
    },
    [](void* s, const vt_ink_image* im) {
      return guarded(s, [&](InkTrampoline& t) { t.device->clip_mask(coverage_of(*im)); });
    },
    [](void* s, const vt_ink_image* im, const vt_ink_paint* p) {
      return guarded(s, [&](InkTrampoline& t) {
        t.device->fill_stencil(coverage_of(*im), InkColour(&p->color, t.pdf), state_of(*p));
      });
    },
    [](void* s, vt_rect area, vt_rect view, float xstep, float ystep, vt_matrix ctm) {
      return guarded(s, [&](InkTrampoline& t) {
        t.device->begin_tile(InkTile{{area.x0, area.y0, area.x1, area.y1},
                                     {view.x0, view.y0, view.x1, view.y1},
                                     xstep,
                                     ystep,
                                     affine_of(ctm)});
      });
    },
    [](void* s) { return guarded(s, [&](InkTrampoline& t) { t.device->end_tile(); }); },
    [](void* s, const vt_ink_mesh* m, const vt_ink_paint* p) {
      return guarded(s, [&](InkTrampoline& t) {
        InkMesh mesh;
        mesh.type = static_cast<std::uint8_t>(std::clamp(m->type, 0, 255));
        mesh.has_background = m->has_background != 0;
        mesh.has_bbox = m->has_bbox != 0;
        mesh.bbox = {m->bbox.x0, m->bbox.y0, m->bbox.x1, m->bbox.y1};
        mesh.transform = affine_of(m->matrix);
        mesh.parametric = m->parametric != 0;
        mesh.components = static_cast<std::size_t>(std::clamp(m->n, 0, 32));
        mesh.stride = static_cast<std::size_t>(std::max(m->stride, 0));
        // Left at its default when the reader gives no table; values_at then finds too few rows
        // and returns zeros.
        if (m->samples) mesh.samples = {m->samples, 256 * mesh.stride};
        // triangles() hands this pointer back to the reader, so it works only while m is valid.
        mesh.raw = m;
        mesh.pdf = t.pdf;
        const InkColour background(&m->background, t.pdf);
        if (mesh.has_background) mesh.background = &background;
        t.device->fill_mesh(mesh, InkColour(&m->space, t.pdf), state_of(*p));
      });
    },
};

// The sampled function between its samples, at t from 0 to 1.
std::vector<float> between_samples(std::span<const float> samples, std::size_t stride, std::size_t components,
                                   float t) {
  std::vector<float> out(components, 0.0f);
  // Too few rows, or rows narrower than the component count, would lead to reads past the samples,
  // so the answer is all zeros.
  if (samples.size() < 256 * stride || stride < components) return out;
  const float x = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) * 255.0f : 0.0f;
  // Capped at 254 so that row i + 1 exists. t 0.5 gives x 127.5, row 127 and f 0.5; t 1 gives x
  // 255, row 254 and f 1, which is exactly row 255.
  const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(x), 254);
  const float f = x - static_cast<float>(i);
  for (std::size_t k = 0; k < components; ++k)
    out[k] = samples[i * stride + k] * (1 - f) + samples[(i + 1) * stride + k] * f;
  return out;
}

// Carries the sink into the C callback and an exception back out of it.
struct TriangleWalk {
  const std::function<void(const InkMesh::Triangle&)>* sink;
  std::exception_ptr thrown;
};

}  // namespace

std::optional<FontProgram> InkGlyph::program() const {
  const unsigned char* data = nullptr;
  std::size_t len = 0;
  int usable = 0;
  if (!vt_ink_font_data(static_cast<vt_pdf*>(pdf), font, &data, &len, &usable)) return std::nullopt;
  return FontProgram{{data, len}, usable != 0};
}

// Asks the reader to evaluate the function itself and falls back to the 256 samples when there is
// no function or the evaluation fails. Either way t is held to 0 to 1, a non-finite t counts as 0,
// and the result has one value per component.
std::vector<float> InkShade::values_at(float t) const {
  std::vector<float> out(components, 0.0f);
  if (function && pdf && components > 0) {
    const float at = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
    if (vt_ink_shade_eval(static_cast<vt_pdf*>(pdf), function, at, out.data(), static_cast<int>(components)))
      return out;
    std::fill(out.begin(), out.end(), 0.0f);
  }
  return between_samples(samples, stride, components, t);
}

std::vector<float> InkMesh::values_at(float t) const {
  if (!parametric) return std::vector<float>(components, 0.0f);
  return between_samples(samples, stride, components, t);
}

// Calls sink for each triangle the reader delivers, before returning. False means that the mesh
// has no reader data behind it or that the reader reported failure, in which case some triangles
// may already have reached the sink.
bool InkMesh::triangles(const std::function<void(const Triangle&)>& sink) const {
  if (!raw || !pdf) return false;
  TriangleWalk walk{&sink, nullptr};
  const auto each = [](void* arg, const float xy[6], const float* values, int n) -> int {
    auto& w = *static_cast<TriangleWalk*>(arg);
    try {
      const auto per = static_cast<std::size_t>(std::max(n, 0));
      // The values of the three corners lie in one run, per floats each: with n 4 the view holds
      // 12.
      Triangle t{{geom::Point{xy[0], xy[1]}, geom::Point{xy[2], xy[3]}, geom::Point{xy[4], xy[5]}},
                 {values, 3 * per},
                 per};
      (*w.sink)(t);
      return 0;
    } catch (...) {
      // Exceptions do not cross the interpreter's frames: the walk stops and it is thrown here.
      w.thrown = std::current_exception();
      return 1;
    }
  };
  const int ok =
      vt_ink_mesh_triangles(static_cast<vt_pdf*>(pdf), static_cast<const vt_ink_mesh*>(raw), each, &walk);
  // Rethrown only once the reader has returned, and ahead of ok, so that the caller sees its own
  // exception and not a plain false.
  if (walk.thrown) std::rethrow_exception(walk.thrown);
  return ok != 0;
}

InkColour::Kind InkColour::kind() const {
  switch (raw(raw_).kind) {
    case VT_INK_GRAY: return Kind::gray;
    case VT_INK_RGB: return Kind::rgb;
    case VT_INK_CMYK: return Kind::cmyk;
    case VT_INK_LAB: return Kind::lab;
    case VT_INK_COLORANTS: return Kind::colorants;
    default: return Kind::unreadable;
  }
}

std::span<const float> InkColour::values() const {
  const auto& c = raw(raw_);
  const int n = c.n < 0 ? 0 : (c.n > 32 ? 32 : c.n);
  return {c.v, static_cast<std::size_t>(n)};
}

bool InkColour::device_cmyk() const { return raw(raw_).device_cmyk != 0; }

// Zero for every kind but colorants, which makes colorant() and alternate() turn down any index
// for the other kinds.
std::size_t InkColour::colorant_count() const { return kind() == Kind::colorants ? values().size() : 0; }

std::string_view InkColour::colorant(std::size_t i) const {
  if (i >= colorant_count()) return {};
  const char* name = vt_ink_colorant(raw(raw_).space, static_cast<int>(i));
  return name ? std::string_view(name) : std::string_view();
}

InkColour::Alternate InkColour::alternate(std::size_t i) const {
  Alternate out;
  if (i >= colorant_count()) return out;
  float v[4] = {0, 0, 0, 0};
  // The returned code selects the kind and is not a count: 6 is lab, while v holds four values. An
  // unlisted code returns the default Alternate, with v unread.
  switch (vt_ink_alternate(static_cast<vt_pdf*>(pdf_), raw(raw_).space, static_cast<int>(i), v)) {
    case 4: out.kind = Alternate::Kind::cmyk; break;
    case 3: out.kind = Alternate::Kind::srgb; break;
    case 6: out.kind = Alternate::Kind::lab; break;
    default: return out;
  }
  out.values = {v[0], v[1], v[2], v[3]};
  return out;
}

bool run_inks(const Document& doc, std::uint32_t index, InkDevice& device, const InkRunOptions& options) {
  const auto count = doc.page_count();
  if (!count || index >= *count) return false;
  if (options.cancel && options.cancel->cancelled()) return false;
  CookieHold hold(options.cancel);
  if (!hold.cookie) return false;
  InkTrampoline t{&device, doc.handle(), {}};
  const int status = vt_pdf_run_inks(static_cast<vt_pdf*>(doc.handle()), static_cast<int>(index), &kInkCalls, &t,
                                     hold.cookie, options.annotations ? 1 : 0);
  return status == VT_OK;
}

std::optional<std::uint32_t> printable_annotations(const Document& doc, std::uint32_t index) {
  const auto count = doc.page_count();
  if (!count || index >= *count) return std::nullopt;
  int n = 0;
  // Failure gives none, which keeps it apart from a page that has 0 such annotations.
  if (vt_pdf_printable_annotations(static_cast<vt_pdf*>(doc.handle()), static_cast<int>(index), &n) != VT_OK)
    return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

}  // namespace vt::pdf::read
