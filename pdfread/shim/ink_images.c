/* Images, stencil masks and clips by coverage for the ink-aware device: decoded samples together
   with what the stream says of its encoding, so that the device can tell which bytes it may keep. */

#include "pdfread/shim/internal.h"

#include <string.h>

/* Decodes images and stencils to pixmaps and hands their samples to the ink receiver.
   ink_fill_image describes the encoding and leaves decoding to send_image, while the two mask
   callbacks share stencil_coverage. Sample pointers in a vt_ink_image are borrowed from pixmaps
   dropped right after the call, so the receiver must copy what it wants to keep. An image that
   fails to decode is still reported, with samples NULL, so that the receiver learns of it. */
static void send_image(fz_context *ctx, vt_ink_dev *d, fz_image *img, fz_matrix ctm, const vt_ink_paint *p,
                       vt_ink_image *out) {
  fz_pixmap *volatile pix = NULL, *volatile rgb = NULL, *volatile key = NULL, *volatile plain = NULL;
  fz_var(pix);
  fz_var(rgb);
  fz_var(key);
  fz_var(plain);
  fz_try(ctx) {
    pix = fz_get_pixmap_from_image(ctx, img, NULL, NULL, NULL, NULL);
    fz_pixmap *use = pix;
    fz_colorspace *cs = pix->colorspace;
    const int t = cs ? cs->type : FZ_COLORSPACE_NONE;
    if (pix->alpha) {
      /* A colour-key mask, which the decoder applies: the alpha channel stands as the mask. */
      key = fz_new_pixmap(ctx, NULL, pix->w, pix->h, NULL, 1);
      plain = fz_new_pixmap(ctx, cs, pix->w, pix->h, NULL, 0);
      /* The alpha byte comes last: a CMYK pixel with alpha has n = 5 in the pixmap, colours at 0
         to 3 and alpha at 4. */
      const int n = pix->n - 1;
      for (int y = 0; y < pix->h; ++y)
        for (int x = 0; x < pix->w; ++x) {
          const unsigned char *px = pix->samples + y * pix->stride + (size_t)x * pix->n;
          key->samples[y * key->stride + x] = px[n];
          /* Kept pixels are opaque, so their premultiplied values are their own. */
          memcpy(plain->samples + y * plain->stride + (size_t)x * n, px, (size_t)n);
        }
      use = plain;
    }
    /* Gray, CMYK and colorant samples keep their own values. Everything else goes through device
       RGB and is marked converted, an image already in RGB included. */
    if (!cs || (t != FZ_COLORSPACE_GRAY && t != FZ_COLORSPACE_CMYK && t != FZ_COLORSPACE_SEPARATION)) {
      rgb = fz_convert_pixmap(ctx, use, fz_device_rgb(ctx), NULL, NULL, fz_default_color_params, 0);
      use = rgb;
      out->converted = 1;
    }
    /* Only the kind of space and its component count matter here, so any values would do. */
    const float zeros[FZ_MAX_COLORS] = {0};
    ink_color_of(use->colorspace, zeros, &out->space);
    out->w = use->w;
    out->h = use->h;
    out->n = use->n;
    out->stride = (size_t)use->stride;
    out->samples = use->samples;
    if (key) {
      out->mask = key->samples;
      out->mask_w = key->w;
      out->mask_h = key->h;
      out->mask_stride = (size_t)key->stride;
    }
    check(ctx, d->ink->fill_image(d->base.self, out, p));
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, key);
    fz_drop_pixmap(ctx, plain);
    fz_drop_pixmap(ctx, rgb);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) {
    /* Set samples mean that the decoding was over and the receiver's call failed; going on would
       send the same image twice. Errors other than a generic one, such as lack of memory, are
       passed on as well. */
    if (fz_caught(ctx) != FZ_ERROR_GENERIC || out->samples) fz_rethrow(ctx);
    /* An image that cannot be decoded is told as such. */
    out->samples = NULL;
    check(ctx, d->ink->fill_image(d->base.self, out, p));
  }
  (void)ctm;
}

void ink_fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                           fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  const vt_ink_paint p = ink_paint(NULL, NULL, alpha, cp);
  vt_ink_image out;
  memset(&out, 0, sizeof out);
  out.ctm = to_matrix(ctm);
  out.stream_w = img->w;
  out.stream_h = img->h;
  out.bpc = img->bpc;
  /* Both flags need every component to agree: a CMYK decode of 1 0 four times gives inverted 1 and
     default 0, and a mix gives 0 for both. An image without components counts as default, not
     inverted. */
  out.decode_default = 1;
  out.decode_inverted = img->n > 0;
  for (int i = 0; i < img->n && i < FZ_MAX_COLORS; ++i) {
    const int lo = img->decode[2 * i] == 0 && img->decode[2 * i + 1] == 1;
    const int inv = img->decode[2 * i] == 1 && img->decode[2 * i + 1] == 0;
    out.decode_default &= lo;
    out.decode_inverted &= inv;
  }
  fz_compressed_buffer *cbuf = fz_compressed_image_buffer(ctx, img);
  /* The JPEG bytes are offered only when the stream leaves its colour transform unset. They belong
     to the image's buffer, and the decoded samples are sent along in any case. */
  if (cbuf && cbuf->params.type == FZ_IMAGE_JPEG && cbuf->params.u.jpeg.color_transform == -1 && cbuf->buffer) {
    out.jpeg = cbuf->buffer->data;
    out.jpeg_len = cbuf->buffer->len;
  }
  send_image(ctx, d, img, ctm, &p, &out);
}

/* The stencil's coverage, one byte a pixel; samples NULL when it cannot be decoded. */
static void stencil_coverage(fz_context *ctx, fz_image *img, fz_matrix ctm, fz_pixmap *volatile *pix,
                             vt_ink_image *out) {
  memset(out, 0, sizeof *out);
  out->ctm = to_matrix(ctm);
  out->stream_w = img->w;
  out->stream_h = img->h;
  out->bpc = img->bpc;
  /* The pixmap goes out through the caller's variable, so that the caller's always block drops it
     even when a later step throws. */
  fz_try(ctx) { *pix = fz_get_pixmap_from_image(ctx, img, NULL, NULL, NULL, NULL); }
  fz_catch(ctx) {
    if (fz_caught(ctx) != FZ_ERROR_GENERIC) fz_rethrow(ctx);
  }
  /* Coverage has a single component; for any other layout samples stays NULL, as after a failed
     decode. */
  if (*pix && (*pix)->n == 1) {
    out->w = (*pix)->w;
    out->h = (*pix)->h;
    out->n = 1;
    out->stride = (size_t)(*pix)->stride;
    out->samples = (*pix)->samples;
  }
}

void ink_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                                const float *color, float alpha, fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  vt_ink_image out;
  fz_pixmap *volatile pix = NULL;
  fz_var(pix);
  fz_try(ctx) {
    stencil_coverage(ctx, img, ctm, &pix, &out);
    check(ctx, d->ink->fill_stencil(d->base.self, &out, &p));
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

/* The clip is sent even when its coverage could not be decoded, which keeps it paired with the pop
   that follows. */
void ink_clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  vt_ink_image out;
  fz_pixmap *volatile pix = NULL;
  fz_var(pix);
  fz_try(ctx) {
    stencil_coverage(ctx, img, ctm, &pix, &out);
    check(ctx, d->ink->clip_mask(d->base.self, &out));
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}
