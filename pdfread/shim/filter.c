/* The colour filter in front of the page renderer: every colour reaches the renderer as sRGB
   after the colour calls, so that colour management is ours, not the reader's. Its shadings,
   images and plates have files of their own. */

#include "pdfread/shim/internal.h"

#include <stdio.h>
#include <string.h>

/* The value -2 marks a kind not asked for yet. Any other answer is kept, a negative refusal
   included, so the callback isn't asked again for each object drawn in that kind. */
int device_handle(vt_filter *f, int kind, int n) {
  if (f->device[kind] == -2) f->device[kind] = f->calls->space(f->self, kind, n, NULL, 0);
  return f->device[kind];
}

/* The handle of a marked ICC space; -2 when `cs` is no marked space. */
int icc_handle(fz_context *ctx, vt_filter *f, fz_colorspace *cs) {
  const char *name = cs->u.separation.colorant[0];
  int num = 0, c = -1, consumed = 0, n = 0;
  /* Only the first colorant's name is looked at: a marked space carries its stream number there,
     behind the prefix. */
  if (!name || strncmp(name, VT_ICC_PREFIX, strlen(VT_ICC_PREFIX)) != 0) return -2;
  /* With "12-0" after the prefix, num is 12, c is 0 and consumed is 4, so the next character must
     be the end of the string; "12-0x" is refused. %n doesn't count towards sscanf's result, hence
     the 2. The marked component count must also agree with the space's own, since the colour calls
     read that many values. */
  if (sscanf(name + strlen(VT_ICC_PREFIX), "%d-%d%n", &num, &c, &consumed) != 2 || c != 0 ||
      name[strlen(VT_ICC_PREFIX) + consumed] != 0 || !icc_marked(f->pdf, num, &n) || n != cs->n)
    return -2;
  /* The table is made on first use, with one slot for each object number below marked_len. num
     indexes it directly, so it relies on icc_marked having accepted num. */
  if (!f->icc) {
    f->icc = fz_malloc_array(ctx, f->pdf->marked_len, int);
    for (size_t i = 0; i < f->pdf->marked_len; ++i) f->icc[i] = -2;
  }
  if (f->icc[num] != -2) return f->icc[num];
  /* fz_try is built on setjmp: without volatile and fz_var, the pointer set inside the try could
     be lost after a throw. */
  fz_buffer *volatile profile = NULL;
  fz_var(profile);
  fz_try(ctx) { profile = pdf_load_stream_number(ctx, f->pdf->doc, num); }
  fz_catch(ctx) {
    /* An abort has to stop the whole run. Other errors end here and leave the profile NULL, which
       reaches the colour call as no data and a length of 0. */
    if (fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
    profile = NULL;
  }
  unsigned char *data = NULL;
  const size_t len = profile ? fz_buffer_storage(ctx, profile, &data) : 0;
  /* An unreadable profile still gets a handle: the filter shows such colours by their count of
     components. */
  const int handle = f->calls->space(f->self, VT_COLOR_ICC, n, data, len);
  /* `data` points into this buffer, so it can be dropped only after the call that reads it. */
  fz_drop_buffer(ctx, profile);
  f->icc[num] = handle;
  return handle;
}

/* Returns 1 only when the callback reports 0; `rgb` is to be used only then. A negative handle
   gives 0, so the colour is handed on unconverted. Components past `n` stay 0. */
static int convert_with(vt_filter *f, int handle, int n, const float *v, float rgb[3]) {
  if (handle < 0) return 0;
  float in[FZ_MAX_COLORS] = {0};
  for (int i = 0; i < n && i < FZ_MAX_COLORS; ++i) in[i] = unit(v[i]);
  return f->calls->color(f->self, handle, in, rgb) == 0;
}

/* 1 with `rgb` set; 0 to hand the colour on as it is. */
int color_to_rgb(fz_context *ctx, vt_filter *f, fz_colorspace *cs, const float *v, float rgb[3], int depth) {
  /* An indexed or separation space calls back in here for its base, and the depth limit ends a
     chain of bases that runs too long. Inside a mask of a plate render, colours are left as they
     are, because they stand for opacity and not for ink. */
  if (!cs || depth > 8 || (f->plate && f->in_mask)) return 0;
  float base[FZ_MAX_COLORS];
  switch (cs->type) {
    case FZ_COLORSPACE_GRAY: return convert_with(f, device_handle(f, VT_COLOR_GRAY, 1), 1, v, rgb);
    case FZ_COLORSPACE_RGB: return convert_with(f, device_handle(f, VT_COLOR_RGB, 3), 3, v, rgb);
    case FZ_COLORSPACE_BGR: {
      /* The components are turned round so that the RGB handle serves here too: {0.2, 0.5, 0.9}
         becomes {0.9, 0.5, 0.2}. */
      const float t[3] = {v[2], v[1], v[0]};
      return convert_with(f, device_handle(f, VT_COLOR_RGB, 3), 3, t, rgb);
    }
    case FZ_COLORSPACE_CMYK: return convert_with(f, device_handle(f, VT_COLOR_CMYK, 4), 4, v, rgb);
    case FZ_COLORSPACE_LAB: {
      /* Lab keeps its own ranges. */
      const int handle = device_handle(f, VT_COLOR_LAB, 3);
      /* convert_with would pass these through unit, which doesn't suit an L of up to 100 or
         negative a and b, so the callback is called directly. */
      float in[FZ_MAX_COLORS] = {0};
      memcpy(in, v, 3 * sizeof *in);
      /* NaN is the one value unequal to itself; it becomes 0 before the callback sees it. */
      for (int i = 0; i < 3; ++i)
        if (!(in[i] == in[i])) in[i] = 0;
      return handle >= 0 && f->calls->color(f->self, handle, in, rgb) == 0;
    }
    case FZ_COLORSPACE_INDEXED: {
      fz_colorspace *b = cs->u.indexed.base;
      /* Lab look-up entries are stored in their own scale. */
      if (!b || b->type == FZ_COLORSPACE_LAB || b->n > FZ_MAX_COLORS) return 0;
      /* The reader hands indexed colours on as index / 255. */
      const float x = v[0] * 255 + 0.5f;
      /* `high` is the last valid index. The comparisons come before the cast, so a huge value
         becomes `high`, and a negative one or NaN becomes 0, without an out-of-range conversion to
         int. */
      const int i = x > 0 ? (x < (float)cs->u.indexed.high ? (int)x : cs->u.indexed.high) : 0;
      /* Entries lie one after another, a byte for each base component: entry 5 of a
         three-component base starts at byte 15. */
      for (int k = 0; k < b->n; ++k) base[k] = cs->u.indexed.lookup[i * b->n + k] / 255.0f;
      return color_to_rgb(ctx, f, b, base, rgb, depth + 1);
    }
    case FZ_COLORSPACE_SEPARATION: {
      const int handle = icc_handle(ctx, f, cs);
      /* Only -2 means an ordinary separation. A marked space whose handle was refused ends here
         with 0 and doesn't go on to the tint transform. */
      if (handle != -2) return convert_with(f, handle, cs->n, v, rgb);
      /* On film, full ink is black: a tint of 0.3 gives 0.7, and a channel whose ink isn't named
         keeps tint 0 and gives 1, white. Colorants without a plate fall through to their alternate
         space below. */
      if (f->plate && f->plate->mode == 2) {
        const vt_plate_use u = plate_use(ctx, f->plate, cs, v);
        if (u.plated || u.only_none) {
          for (int c = 0; c < 3; ++c) rgb[c] = 1 - u.tint[c];
          return 1;
        }
      }
      fz_colorspace *b = cs->u.separation.base;
      if (!b || !cs->u.separation.eval || b->n > FZ_MAX_COLORS) return 0;
      /* The tint transform turns cs->n tints into b->n base components; the check above keeps them
         within `base`. */
      cs->u.separation.eval(ctx, cs->u.separation.tint, v, cs->n, base, b->n);
      return color_to_rgb(ctx, f, b, base, rgb, depth + 1);
    }
    default: return 0;
  }
}

/* The colour to hand on: sRGB when converted, else the colour as it came. */
typedef struct {
  fz_colorspace *cs;
  const float *color;
  float rgb[3];
} vt_color_out;

/* A missing space or colour passes through untouched. After a conversion out->color points into
   `out` itself, so the struct must stay in place until the target has been called, and must not be
   copied. */
static void filtered_color(fz_context *ctx, vt_filter *f, fz_colorspace *cs, const float *color, vt_color_out *out) {
  out->cs = cs;
  out->color = color;
  if (cs && color && color_to_rgb(ctx, f, cs, color, out->rgb, 0)) {
    out->cs = fz_device_rgb(ctx);
    out->color = out->rgb;
  }
}

/* The fill and stroke hooks share this order: plate_skips comes first and sees the original space,
   because the colorant names it goes by are gone once the colour is sRGB. In discovery it records
   the inks and returns 1, so nothing is drawn. */
static void filter_fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                             fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_fill_path(ctx, f->target, path, even_odd, ctm, c.cs, c.color, alpha, cp);
}

static void filter_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                               fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_stroke_path(ctx, f->target, path, stroke, ctm, c.cs, c.color, alpha, cp);
}

/* Clips carry no colour and are forwarded even when fills are skipped, which keeps them paired
   with the later pop_clip. */
static void filter_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                             fz_rect scissor) {
  fz_clip_path(ctx, ((vt_filter *)dev)->target, path, even_odd, ctm, scissor);
}

static void filter_clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                                    fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_path(ctx, ((vt_filter *)dev)->target, path, stroke, ctm, scissor);
}

static void filter_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                             const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_fill_text(ctx, f->target, text, ctm, c.cs, c.color, alpha, cp);
}

static void filter_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                               fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_stroke_text(ctx, f->target, text, stroke, ctm, c.cs, c.color, alpha, cp);
}

static void filter_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor) {
  fz_clip_text(ctx, ((vt_filter *)dev)->target, text, ctm, scissor);
}

static void filter_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                                    fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_text(ctx, ((vt_filter *)dev)->target, text, stroke, ctm, scissor);
}

static void filter_ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm) {
  fz_ignore_text(ctx, ((vt_filter *)dev)->target, text, ctm);
}

/* A shading with its sampled function in sRGB; the original stays alive for its mesh data. */

static void filter_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                                   const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  /* The image is only a stencil here; its paint comes from `cs` and `color`, so it is treated like
     a path's. */
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_fill_image_mask(ctx, f->target, img, ctm, c.cs, c.color, alpha, cp);
}

static void filter_clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor) {
  fz_clip_image_mask(ctx, ((vt_filter *)dev)->target, img, ctm, scissor);
}

static void filter_pop_clip(fz_context *ctx, fz_device *dev) { fz_pop_clip(ctx, ((vt_filter *)dev)->target); }

static void filter_begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
                              const float *bc, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  /* Raised before the backdrop colour is filtered, so that in a plate render this colour too is
     handed on as it is. It is a counter because masks can nest. */
  ++f->in_mask;
  vt_color_out c;
  filtered_color(ctx, f, cs, bc, &c);
  fz_begin_mask(ctx, f->target, area, luminosity, c.cs, c.color, cp);
}

static void filter_end_mask(fz_context *ctx, fz_device *dev) {
  vt_filter *f = (vt_filter *)dev;
  /* The guard keeps an unmatched end from taking the count below 0, where a nonzero value would
     read as being inside a mask. */
  if (f->in_mask > 0) --f->in_mask;
  fz_end_mask(ctx, f->target);
}

/* Colours arrive in sRGB, so groups blend there too. */
static void filter_begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated,
                               int knockout, int blendmode, float alpha) {
  const vt_filter *f = (vt_filter *)dev;
  /* Discovery only notes that the page uses Difference, Exclusion or one of the non-separable
     modes, which follow them in the enum. The mask strips the isolated and knockout flags before
     comparing. */
  if (f->plate && f->plate->mode == 1 && f->plate->ink_blend && !f->in_mask &&
      (blendmode & FZ_BLEND_MODEMASK) >= FZ_BLEND_DIFFERENCE)
    *f->plate->ink_blend = 1;
  /* Hue, Saturation, Color and Luminosity compute from all three channels together, but here each
     channel can be the film of a different ink. Normal replaces the mode, and the flag bits are
     kept. */
  if (f->plate && f->plate->mode == 2 && f->plate->normal_nonseparable && !f->in_mask &&
      (blendmode & FZ_BLEND_MODEMASK) >= FZ_BLEND_HUE)
    blendmode = (blendmode & ~FZ_BLEND_MODEMASK) | FZ_BLEND_NORMAL;
  /* A group without a space of its own stays without one. */
  fz_begin_group(ctx, f->target, area, cs ? fz_device_rgb(ctx) : NULL, isolated, knockout, blendmode, alpha);
}

static void filter_end_group(fz_context *ctx, fz_device *dev) { fz_end_group(ctx, ((vt_filter *)dev)->target); }

static int filter_begin_tile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
                             fz_matrix ctm, int id) {
  /* The result tells the caller whether the target already holds this tile, so it has to be passed
     back. */
  return fz_begin_tile_id(ctx, ((vt_filter *)dev)->target, area, view, xstep, ystep, ctm, id);
}

static void filter_end_tile(fz_context *ctx, fz_device *dev) { fz_end_tile(ctx, ((vt_filter *)dev)->target); }

static void filter_render_flags(fz_context *ctx, fz_device *dev, int set, int clear) {
  fz_render_flags(ctx, ((vt_filter *)dev)->target, set, clear);
}

static void filter_set_default_colorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *cs) {
  fz_set_default_colorspaces(ctx, ((vt_filter *)dev)->target, cs);
}

static void filter_begin_layer(fz_context *ctx, fz_device *dev, const char *name) {
  fz_begin_layer(ctx, ((vt_filter *)dev)->target, name);
}

static void filter_end_layer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, ((vt_filter *)dev)->target); }

/* This closes the target but doesn't drop it; that remains with whoever made it. */
static void filter_close(fz_context *ctx, fz_device *dev) { fz_close_device(ctx, ((vt_filter *)dev)->target); }

static void filter_drop(fz_context *ctx, fz_device *dev) {
  vt_filter *f = (vt_filter *)dev;
  /* The reference to last_src also keeps its address from being reused, on which the pointer
     comparison in filtered_image depends. Both are NULL if no image was converted, which the drop
     accepts. */
  fz_drop_image(ctx, f->last_src);
  fz_drop_image(ctx, f->last_out);
  f->last_src = f->last_out = NULL;
  fz_free(ctx, f->icc);
  f->icc = NULL;
}

/* The filter stores these pointers without taking references, so they must all outlive it. The
   derived device comes zeroed, so the mask count, the ICC table and the cached images start empty. */
fz_device *new_filter(fz_context *ctx, vt_pdf *pdf, fz_device *target, const vt_color_calls *calls, void *self,
                             const vt_plate *plate) {
  vt_filter *f = fz_new_derived_device(ctx, vt_filter);
  f->plate = plate;
  f->target = target;
  f->pdf = pdf;
  f->calls = calls;
  f->self = self;
  /* Zero would count as a valid handle, so the slots need -2 explicitly. The loop takes
     VT_COLOR_LAB as the highest kind; a kind added above it needs the bound moved. */
  for (int i = 0; i <= VT_COLOR_LAB; ++i) f->device[i] = -2;
  /* The library silently ignores a call whose hook is NULL, so a hook left out here would make
     that content vanish from the target. */
  f->super.close_device = filter_close;
  f->super.drop_device = filter_drop;
  f->super.fill_path = filter_fill_path;
  f->super.stroke_path = filter_stroke_path;
  f->super.clip_path = filter_clip_path;
  f->super.clip_stroke_path = filter_clip_stroke_path;
  f->super.fill_text = filter_fill_text;
  f->super.stroke_text = filter_stroke_text;
  f->super.clip_text = filter_clip_text;
  f->super.clip_stroke_text = filter_clip_stroke_text;
  f->super.ignore_text = filter_ignore_text;
  f->super.fill_shade = filter_fill_shade;
  f->super.fill_image = filter_fill_image;
  f->super.fill_image_mask = filter_fill_image_mask;
  f->super.clip_image_mask = filter_clip_image_mask;
  f->super.pop_clip = filter_pop_clip;
  f->super.begin_mask = filter_begin_mask;
  f->super.end_mask = filter_end_mask;
  f->super.begin_group = filter_begin_group;
  f->super.end_group = filter_end_group;
  f->super.begin_tile = filter_begin_tile;
  f->super.end_tile = filter_end_tile;
  f->super.render_flags = filter_render_flags;
  f->super.set_default_colorspaces = filter_set_default_colorspaces;
  f->super.begin_layer = filter_begin_layer;
  f->super.end_layer = filter_end_layer;
  return &f->super;
}
