/* Images through the colour filter. Converting costs a colour call per pixel, so an image is
   converted at the size it is drawn, and once for its repeated draws. */

#include "pdfread/shim/internal.h"

#include <math.h>
#include <string.h>

/* The base space values of a non-ICC separation pixmap into `out`, w × h pixels of the base's
   components, one pixel at a time through its tint transform (the previous pixel's result reused
   for runs). */
static void separation_base(fz_context *ctx, fz_colorspace *cs, const fz_pixmap *pix, unsigned char *out) {
  fz_colorspace *b = cs->u.separation.base;
  const int n = cs->n, bn = b->n, w = pix->w, h = pix->h;
  unsigned char prev[FZ_MAX_COLORS], prev_out[FZ_MAX_COLORS];
  int have_prev = 0;
  for (int y = 0; y < h; ++y) {
    const unsigned char *s = pix->samples + (size_t)y * pix->stride;
    unsigned char *d = out + (size_t)y * w * bn;
    for (int x = 0; x < w; ++x, s += pix->n, d += bn) {
      if (!have_prev || memcmp(prev, s, (size_t)n) != 0) {
        float in[FZ_MAX_COLORS], res[FZ_MAX_COLORS];
        for (int i = 0; i < n; ++i) in[i] = s[i] / 255.0f;
        cs->u.separation.eval(ctx, cs->u.separation.tint, in, n, res, bn);
        for (int i = 0; i < bn; ++i) prev_out[i] = (unsigned char)(unit(res[i]) * 255 + 0.5f);
        memcpy(prev, s, (size_t)n);
        have_prev = 1;
      }
      memcpy(d, prev_out, (size_t)bn);
    }
  }
}

/* The handle of the space whose bytes a pixmap of `cs` is read in: -2 when the filter does not
   convert such pixmaps, -1 when it leaves them to the reader. */
static int pixel_handle(fz_context *ctx, vt_filter *f, fz_colorspace *cs) {
  switch (cs->type) {
    case FZ_COLORSPACE_GRAY: return device_handle(f, VT_COLOR_GRAY, 1);
    case FZ_COLORSPACE_RGB: return device_handle(f, VT_COLOR_RGB, 3);
    case FZ_COLORSPACE_CMYK: return device_handle(f, VT_COLOR_CMYK, 4);
    case FZ_COLORSPACE_SEPARATION: return icc_handle(ctx, f, cs);
    default: return -2;
  }
}

/* Converts rows of `samples` (n components, `in_stride` bytes a pixel, `row_stride` a row) into
   `out`; a premultiplied alpha after the components of `pix` is kept. */
static void convert_rows(fz_context *ctx, vt_filter *f, const fz_pixmap *pix, int n, int handle,
                         const unsigned char *samples, size_t row_stride, size_t in_stride, fz_pixmap *out) {
  const int w = pix->w;
  unsigned char *volatile row = NULL;
  fz_var(row);
  fz_try(ctx) {
    if (pix->alpha) row = fz_malloc(ctx, (size_t)w * n);
    for (int y = 0; y < pix->h; ++y) {
      const unsigned char *s = samples + (size_t)y * row_stride;
      unsigned char *d = out->samples + (size_t)y * out->stride;
      int status;
      if (pix->alpha) {
        for (int x = 0; x < w; ++x) {
          const unsigned a = s[x * pix->n + n];
          for (int c = 0; c < n; ++c) {
            const unsigned v = a ? (s[x * pix->n + c] * 255u + a / 2) / a : 0;
            row[x * n + c] = (unsigned char)(v > 255 ? 255 : v);
          }
        }
        status = f->calls->pixels(f->self, handle, row, (size_t)n, d, 4, (size_t)w);
        for (int x = 0; x < w; ++x) {
          const unsigned a = s[x * pix->n + n];
          for (int c = 0; c < 3; ++c) d[x * 4 + c] = (unsigned char)((d[x * 4 + c] * a + 127) / 255);
          d[x * 4 + 3] = (unsigned char)a;
        }
      } else {
        status = f->calls->pixels(f->self, handle, s, in_stride, d, 3, (size_t)w);
      }
      if (status != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "pixel conversion failed");
    }
  }
  fz_always(ctx) { fz_free(ctx, row); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

/* An sRGB pixmap of `pix`'s colours, or NULL to hand the image on as it is. */
static fz_pixmap *filtered_pixmap(fz_context *ctx, vt_filter *f, const fz_pixmap *pix) {
  fz_colorspace *cs = pix->colorspace;
  if (!cs || pix->s != 0 || cs->n > FZ_MAX_COLORS || pix->n != cs->n + pix->alpha) return NULL;
  if (f->plate && f->in_mask) return NULL;
  if (f->plate && f->plate->mode == 2 && cs->type == FZ_COLORSPACE_SEPARATION && !pix->alpha &&
      !is_icc_marked_space(ctx, cs) && plate_use(ctx, f->plate, cs, NULL).plated)
    return plate_pixmap(ctx, f, pix);
  int handle = pixel_handle(ctx, f, cs);
  /* A spot colour image: the tint transform first, into bytes of its alternate space. */
  fz_colorspace *b = cs->type == FZ_COLORSPACE_SEPARATION ? cs->u.separation.base : NULL;
  const int spot = handle == -2 && b && cs->u.separation.eval && b->n <= FZ_MAX_COLORS && !pix->alpha;
  if (spot) handle = pixel_handle(ctx, f, b);
  if (handle < 0) return NULL;
  const int n = spot ? b->n : cs->n;
  /* Allocated inside the try and held volatile, so that it is freed whatever throws after it,
     the tint transform included. */
  unsigned char *volatile base = NULL;
  fz_pixmap *volatile out = NULL;
  fz_var(base);
  fz_var(out);
  fz_try(ctx) {
    const unsigned char *samples = pix->samples;
    size_t in_stride = (size_t)pix->n, row_stride = (size_t)pix->stride;
    if (spot) {
      base = fz_malloc(ctx, (size_t)pix->w * pix->h * n);
      separation_base(ctx, cs, pix, base);
      samples = base;
      in_stride = (size_t)n;
      row_stride = in_stride * (size_t)pix->w;
    }
    out = fz_new_pixmap(ctx, fz_device_rgb(ctx), pix->w, pix->h, NULL, pix->alpha);
    out->x = pix->x;
    out->y = pix->y;
    out->xres = pix->xres;
    out->yres = pix->yres;
    convert_rows(ctx, f, pix, n, handle, samples, row_stride, in_stride, out);
  }
  fz_always(ctx) { fz_free(ctx, base); }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

/* The pixels an image of `full` pixels is drawn over at scale `s`: at least one, at most `full`. */
static int drawn_extent(float s, int full) {
  const int n = s < (float)full ? (int)s + 1 : full;
  return n >= 1 ? n : 1;
}

/* A converted image (a new reference), or NULL to hand `img` on. It is decoded at the size it is
   drawn (the reader halves large images while decoding), never beyond its own. */
static fz_image *filtered_image(fz_context *ctx, vt_filter *f, fz_image *img, fz_matrix ctm) {
  if (img->imagemask || !img->colorspace) return NULL;
  const float sx = sqrtf(ctm.a * ctm.a + ctm.b * ctm.b), sy = sqrtf(ctm.c * ctm.c + ctm.d * ctm.d);
  /* Set once, before the try: the values read after it are then the ones it started with. */
  const int w = drawn_extent(sx, img->w), h = drawn_extent(sy, img->h);
  if (img == f->last_src && w == f->last_w && h == f->last_h) return fz_keep_image(ctx, f->last_out);
  fz_pixmap *volatile pix = NULL, *volatile out = NULL;
  fz_image *volatile result = NULL;
  fz_var(pix);
  fz_var(out);
  fz_var(result);
  fz_try(ctx) {
    fz_matrix m = ctm;
    int dw = w, dh = h;
    pix = fz_get_pixmap_from_image(ctx, img, NULL, &m, &dw, &dh);
    out = filtered_pixmap(ctx, f, pix);
    if (out) {
      result = fz_new_image_from_pixmap(ctx, out, img->mask);
      result->interpolate = img->interpolate;
    }
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, out);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) {
    /* The reader draws the image itself, reporting what it can't decode. */
    if (fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
    result = NULL;
  }
  if (result) {
    fz_drop_image(ctx, f->last_src);
    fz_drop_image(ctx, f->last_out);
    f->last_src = fz_keep_image(ctx, img);
    f->last_out = fz_keep_image(ctx, result);
    f->last_w = w;
    f->last_h = h;
  }
  return result;
}

void filter_fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                              fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, img->colorspace, NULL, cp)) return;
  fz_image *volatile converted = filtered_image(ctx, f, img, ctm);
  fz_var(converted);
  fz_try(ctx) { fz_fill_image(ctx, f->target, converted ? converted : img, ctm, alpha, cp); }
  fz_always(ctx) { fz_drop_image(ctx, converted); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}
