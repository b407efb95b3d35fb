/* The ink-aware device: the page's drawing for printing, with colours kept in their own spaces
   so that the flattener decides what each ink receives. Its text, shadings, images and soft mask
   transfers have files of their own. */

#include "pdfread/shim/internal.h"

#include <string.h>

/* The colour as its own space holds it, indexed look-ups resolved; kind 0 for what cannot be read. */
void ink_color_of(fz_colorspace *cs, const float *v, vt_ink_color *out) {
  /* Clearing first makes kind 0 the answer for every early return below. */
  memset(out, 0, sizeof *out);
  if (!cs || !v) return;
  /* Recorded before look-ups are resolved, so an indexed space over CMYK ends with kind
     VT_INK_CMYK but device_cmyk 0. */
  out->device_cmyk = cs->type == FZ_COLORSPACE_CMYK;
  /* Declared outside the loop because v points into it during the second pass. */
  float base[FZ_MAX_COLORS];
  /* An indexed space over an indexed space is refused by the reader; two steps cover the rest. */
  for (int depth = 0; depth < 2 && cs; ++depth) {
    switch (cs->type) {
      case FZ_COLORSPACE_GRAY: out->kind = VT_INK_GRAY; out->n = 1; out->v[0] = v[0]; return;
      case FZ_COLORSPACE_RGB:
        out->kind = VT_INK_RGB; out->n = 3;
        memcpy(out->v, v, 3 * sizeof *v);
        return;
      case FZ_COLORSPACE_BGR:
        out->kind = VT_INK_RGB; out->n = 3;
        out->v[0] = v[2]; out->v[1] = v[1]; out->v[2] = v[0];
        return;
      case FZ_COLORSPACE_CMYK:
        out->kind = VT_INK_CMYK; out->n = 4;
        memcpy(out->v, v, 4 * sizeof *v);
        return;
      case FZ_COLORSPACE_LAB:
        out->kind = VT_INK_LAB; out->n = 3;
        memcpy(out->v, v, 3 * sizeof *v);
        return;
      case FZ_COLORSPACE_SEPARATION:
        if (cs->n < 1 || cs->n > FZ_MAX_COLORS) return;
        /* The space is borrowed: no reference is taken, so out->space is good only while the
           caller's colour space lives. vt_ink_colorant and vt_ink_alternate accept such a pointer. */
        out->kind = VT_INK_COLORANTS; out->n = cs->n; out->space = cs;
        memcpy(out->v, v, (size_t)cs->n * sizeof *v);
        return;
      case FZ_COLORSPACE_INDEXED: {
        fz_colorspace *b = cs->u.indexed.base;
        /* Lab look-up entries are stored in their own scale. */
        if (!b || b->type == FZ_COLORSPACE_LAB || b->n < 1 || b->n > FZ_MAX_COLORS || !cs->u.indexed.lookup) return;
        /* The reader hands indexed colours on as index / 255. */
        const float x = v[0] * 255 + 0.5f;
        /* Adding 0.5 undoes the rounding error of the division: index 7 arrives as 7 / 255 and
           gives 7.5, cut to 7. Values past the end take the last entry, negative ones and NaN
           entry 0, so the look-up stays within 0..high. */
        const int i = x > 0 ? (x < (float)cs->u.indexed.high ? (int)x : cs->u.indexed.high) : 0;
        /* Entries lie one after another, one byte a component: entry 7 over an RGB base is bytes
           21 to 23. */
        for (int k = 0; k < b->n; ++k) base[k] = cs->u.indexed.lookup[i * b->n + k] / 255.0f;
        v = base;
        cs = b;
        break;
      }
      default: return;
    }
  }
}

/* The name belongs to the space and must not be used after it is gone. Any other kind of space, or
   an index out of range, gives NULL. */
const char *vt_ink_colorant(const void *space, int i) {
  const fz_colorspace *cs = space;
  if (!cs || cs->type != FZ_COLORSPACE_SEPARATION || i < 0 || i >= cs->n || i >= FZ_MAX_COLORS) return NULL;
  return cs->u.separation.colorant[i];
}

/* Finds what one colorant looks like by running the space's tint transform with that colorant at 1
   and the others at 0. The result tells how to read out: 4 for CMYK, 3 for RGB, 6 for Lab, and 0
   when there is no usable answer. */
int vt_ink_alternate(vt_pdf *pdf, const void *space, int i, float out[4]) {
  fz_context *ctx = pdf->ctx;
  fz_colorspace *cs = (fz_colorspace *)space;
  memset(out, 0, 4 * sizeof *out);
  if (!cs || cs->type != FZ_COLORSPACE_SEPARATION || i < 0 || i >= cs->n || i >= FZ_MAX_COLORS) return 0;
  fz_colorspace *b = cs->u.separation.base;
  if (!b || !cs->u.separation.eval || b->n < 1 || b->n > FZ_MAX_COLORS) return 0;
  float in[FZ_MAX_COLORS] = {0}, alt[FZ_MAX_COLORS] = {0};
  in[i] = 1;
  /* Volatile because it is set after a possible long jump. A tint transform that throws is
     reported as 0 and the exception stops here. */
  volatile int failed = 0;
  fz_try(ctx) { cs->u.separation.eval(ctx, cs->u.separation.tint, in, cs->n, alt, b->n); }
  fz_catch(ctx) { failed = 1; }
  if (failed) return 0;
  switch (b->type) {
    /* Gray becomes black ink alone, which runs the other way: gray 0.25 gives K 0.75. */
    case FZ_COLORSPACE_GRAY: out[3] = 1 - unit(alt[0]); return 4;
    case FZ_COLORSPACE_CMYK: for (int k = 0; k < 4; ++k) out[k] = unit(alt[k]); return 4;
    case FZ_COLORSPACE_RGB: for (int k = 0; k < 3; ++k) out[k] = unit(alt[k]); return 3;
    case FZ_COLORSPACE_BGR: for (int k = 0; k < 3; ++k) out[k] = unit(alt[2 - k]); return 3;
    /* Lab components lie outside 0..1 (lightness runs to 100, a and b can be negative), so they
       pass unscaled; only NaN is replaced, by 0. */
    case FZ_COLORSPACE_LAB: for (int k = 0; k < 3; ++k) out[k] = alt[k] == alt[k] ? alt[k] : 0; return 6;
    default: return 0;
  }
}

/* With no space or colour, as for images, the paint's colour has kind 0 and only alpha and the
   overprint flags carry meaning. */
vt_ink_paint ink_paint(fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_ink_paint p;
  ink_color_of(cs, color, &p.color);
  p.alpha = alpha;
  p.op = cp.op != 0;
  p.opm = cp.opm != 0;
  return p;
}

/* Without a stroke state the PDF defaults stand: width 1, miter limit 10, butt caps, mitred joins
   and no dashes. */
vt_ink_stroke ink_stroke(const fz_stroke_state *s) {
  vt_ink_stroke out;
  memset(&out, 0, sizeof out);
  out.width = 1;
  out.miter = 10;
  if (!s) return out;
  out.width = s->linewidth;
  out.miter = s->miterlimit;
  out.start_cap = (int)s->start_cap;
  out.end_cap = (int)s->end_cap;
  out.join = (int)s->linejoin;
  /* At most 32 dash entries are copied; a list of 40 keeps its first 32, and a negative length
     counts as none. */
  out.dash_len = s->dash_len < 0 ? 0 : s->dash_len > 32 ? 32 : s->dash_len;
  for (int i = 0; i < out.dash_len; ++i) out.dash[i] = s->dash_list[i];
  out.phase = s->dash_phase;
  return out;
}

/* flatten_path has to run first: it leaves the path's elements in the device's base, which the
   four path callbacks share, and the call passes them on from there. */
static void ink_fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                          fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  flatten_path(ctx, &d->base, path);
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  check(ctx, d->ink->fill_path(d->base.self, d->base.els, d->base.len, to_matrix(ctm), even_odd, &p));
}

static void ink_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                            fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  flatten_path(ctx, &d->base, path);
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  const vt_ink_stroke s = ink_stroke(stroke);
  check(ctx, d->ink->stroke_path(d->base.self, d->base.els, d->base.len, &s, to_matrix(ctm), &p));
}

/* The scissor is only a hint of the visible area, so the clip goes on without it. */
static void ink_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                          fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  flatten_path(ctx, &d->base, path);
  check(ctx, d->ink->clip_path(d->base.self, d->base.els, d->base.len, to_matrix(ctm), even_odd));
}

static void ink_clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                                 fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  flatten_path(ctx, &d->base, path);
  const vt_ink_stroke s = ink_stroke(stroke);
  check(ctx, d->ink->clip_stroke_path(d->base.self, d->base.els, d->base.len, &s, to_matrix(ctm)));
}

/* Tells the receiver that something on the page could not be read, with a code for what it was;
   ink_fill_shade sends 3 for shadings it cannot pass on. */
void ink_unread(fz_context *ctx, fz_device *dev, int what) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->unread(d->base.self, what));
}

/* One pop ends the latest clip of whatever kind, be it path, stroke, text or image mask, so each
   clip call has to count as one level on the receiver's side. */
static void ink_pop_clip(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->pop_clip(d->base.self));
}

static void ink_begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated,
                            int knockout, int blendmode, float alpha) {
  (void)area; (void)cs;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  /* MuPDF packs the isolated and knockout flags into the same integer above the mode; the mask
     leaves the bare mode, as both flags travel as arguments of their own. */
  check(ctx, d->ink->begin_group(d->base.self, isolated != 0, knockout != 0, blendmode & FZ_BLEND_MODEMASK, alpha));
}

static void ink_end_group(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->end_group(d->base.self));
}

/* Answering 0 has the interpreter draw the cell once; the device repeats it. */
static int ink_begin_tile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
                          fz_matrix ctm, int id) {
  (void)id;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->begin_tile(d->base.self, to_rect(area), to_rect(view), xstep, ystep, to_matrix(ctm)));
  return 0;
}

static void ink_end_tile(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->end_tile(d->base.self));
}

/* Carries the caller's settings through run_page_device's untyped argument to make_ink_dev and
   run_ink_dev. It lives on the stack of vt_pdf_run_inks, so the device copies the fields and keeps
   no pointer to it. */
typedef struct {
  vt_pdf *pdf;
  const vt_ink_calls *calls;
  void *self;
  int annotations;
} vt_ink_arg;

/* Releases the shadings and functions gathered by ink_fill_shade, then leaves the rest to the base
   device's cleanup. */
static void ink_drop(fz_context *ctx, fz_device *dev) {
  drop_shade_fns(ctx, (vt_ink_dev *)dev);
  dev_drop(ctx, dev);
}

/* The callbacks cast the fz_device back to vt_ink_dev, so base must stay the first member and
   super the first within it. The page is not known yet; run_ink_dev sets it. */
static fz_device *make_ink_dev(fz_context *ctx, void *arg) {
  const vt_ink_arg *a = (const vt_ink_arg *)arg;
  vt_ink_dev *d = fz_new_derived_device(ctx, vt_ink_dev);
  d->ink = a->calls;
  d->pdf = a->pdf;
  d->base.self = a->self;
  d->annotations = a->annotations;
  fz_device *s = &d->base.super;
  s->drop_device = ink_drop;
  s->fill_path = ink_fill_path;
  s->stroke_path = ink_stroke_path;
  s->clip_path = ink_clip_path;
  s->clip_stroke_path = ink_clip_stroke_path;
  s->fill_text = ink_fill_text;
  s->stroke_text = ink_stroke_text;
  s->clip_text = ink_clip_text;
  s->clip_stroke_text = ink_clip_stroke_text;
  s->fill_shade = ink_fill_shade;
  s->fill_image = ink_fill_image;
  s->fill_image_mask = ink_fill_image_mask;
  s->clip_image_mask = ink_clip_image_mask;
  s->pop_clip = ink_pop_clip;
  s->begin_mask = ink_begin_mask;
  s->end_mask = ink_end_mask;
  s->begin_group = ink_begin_group;
  s->end_group = ink_end_group;
  s->begin_tile = ink_begin_tile;
  s->end_tile = ink_end_tile;
  return s;
}

/* The page is stored before anything is drawn, since ink_fill_shade looks for gradient functions
   only when it is set. Annotations and then form widgets follow the contents, so they land on top. */
static void run_ink_dev(fz_context *ctx, pdf_page *page, fz_device *dev, fz_cookie *cookie, void *arg) {
  ((vt_ink_dev *)dev)->page = page;
  run_contents_tracking_tr(ctx, page, dev, "Print", cookie);
  if (((const vt_ink_arg *)arg)->annotations) {
    pdf_run_page_annots_with_usage(ctx, page, dev, fz_identity, "Print", cookie);
    pdf_run_page_widgets_with_usage(ctx, page, dev, fz_identity, "Print", cookie);
  }
}

int vt_pdf_run_inks(vt_pdf *pdf, int number, const vt_ink_calls *calls, void *self, vt_cookie *cookie,
                    int annotations) {
  vt_ink_arg arg = {pdf, calls, self, annotations};
  return run_page_device(pdf, number, make_ink_dev, run_ink_dev, &arg, cookie);
}

/* Counts the annotations that would print; count stays 0 when the page cannot be read. */
int vt_pdf_printable_annotations(vt_pdf *pdf, int number, int *count) {
  fz_context *ctx = pdf->ctx;
  *count = 0;
  volatile int n = 0;
  fz_try(ctx) {
    pdf_obj *page = pdf_lookup_page_obj(ctx, pdf->doc, number);
    pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int len = pdf_array_len(ctx, annots);
    for (int i = 0; i < len; ++i) {
      pdf_obj *a = pdf_array_get(ctx, annots, i);
      if (!pdf_is_dict(ctx, a)) continue;
      const int flags = pdf_dict_get_int(ctx, a, PDF_NAME(F));
      pdf_obj *ap = pdf_dict_get(ctx, a, PDF_NAME(AP));
      /* In the PDF annotation flags 4 is Print and 2 is Hidden: F = 4 counts, F = 6 and F = 0 do
         not. A normal appearance is needed too, as there is nothing to draw without one. */
      if ((flags & 4) && !(flags & 2) && pdf_is_dict(ctx, ap) && pdf_dict_get(ctx, ap, PDF_NAME(N))) ++n;
    }
  }
  fz_catch(ctx) { return fz_caught(ctx) == FZ_ERROR_MEMORY ? VT_ALLOC : VT_INTERNAL; }
  *count = n;
  return VT_OK;
}
