/* Text for the ink-aware device glyph by glyph, each with its font's key and, on request, its
   outline: the device embeds or draws fonts itself and must know which glyphs are the same. */

#include "pdfread/shim/internal.h"

#include <string.h>

/* Unicode of the glyph at `i` and of the items after it that carry only text, as UTF-8. */
static int glyph_text(const fz_text_span *span, int i, char *out, int cap) {
  int len = 0;
  for (int k = i; k < span->len && (k == i || span->items[k].gid < 0); ++k) {
    const int c = span->items[k].ucs;
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    char buf[4];
    int n;
    if (c < 0x80) { buf[0] = (char)c; n = 1; }
    else if (c < 0x800) { buf[0] = (char)(0xC0 | c >> 6); buf[1] = (char)(0x80 | (c & 63)); n = 2; }
    else if (c < 0x10000) {
      buf[0] = (char)(0xE0 | c >> 12); buf[1] = (char)(0x80 | (c >> 6 & 63)); buf[2] = (char)(0x80 | (c & 63)); n = 3;
    } else {
      buf[0] = (char)(0xF0 | c >> 18); buf[1] = (char)(0x80 | (c >> 12 & 63));
      buf[2] = (char)(0x80 | (c >> 6 & 63)); buf[3] = (char)(0x80 | (c & 63)); n = 4;
    }
    if (len + n > cap) break;
    memcpy(out + len, buf, (size_t)n);
    len += n;
  }
  return len;
}

/* The glyph again, with its outline. */
static int ink_glyph_outline(fz_context *ctx, vt_ink_dev *d, fz_font *font, vt_ink_glyph *g, int mode,
                             const vt_ink_paint *p, const vt_ink_stroke *s) {
  static const vt_path_el no_elements[1];
  fz_path *volatile outline = NULL;
  volatile int status = 0;
  fz_var(outline);
  fz_try(ctx) {
    outline = fz_outline_glyph(ctx, font, g->gid, fz_identity);
    d->base.len = 0;
    if (outline) flatten_path(ctx, &d->base, outline);
    g->els = d->base.els ? d->base.els : no_elements;
    g->n = d->base.els ? d->base.len : 0;
    status = d->ink->glyph(d->base.self, g, mode, p, s);
  }
  fz_always(ctx) { fz_drop_path(ctx, outline); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return status;
}

/* The interpreter stands one of its own fonts in for a missing program: a substitute, or one of
   its built-in faces for a standard font. */
static int substituted(fz_context *ctx, const fz_font *font) {
  static const char *const standard[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique",
                                         "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                         "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic",
                                         "Symbol", "ZapfDingbats"};
  if (font->flags.ft_substitute) return 1;
  if (!font->buffer) return 0;
  for (size_t i = 0; i < sizeof standard / sizeof *standard; ++i) {
    int len = 0;
    const unsigned char *data = fz_lookup_base14_font(ctx, standard[i], &len);
    if (data && data == font->buffer->data) return 1;
  }
  return 0;
}

static int font_key(fz_context *ctx, fz_font *font, unsigned char key[16]) {
  volatile int ok = 1;
  fz_try(ctx) { fz_font_digest(ctx, font, key); }
  fz_catch(ctx) { ok = 0; }
  /* A substitute never shares its key with the program it stands in for elsewhere. */
  if (substituted(ctx, font)) key[0] ^= 0x80;
  return ok;
}

/* The glyph of item `i`: its id, its transform (returned too) and its text, written into `utf8`. */
static fz_matrix glyph_at(const fz_text_span *span, int i, vt_ink_glyph *g, char *utf8, int cap) {
  fz_matrix trm = span->trm;
  trm.e = span->items[i].x;
  trm.f = span->items[i].y;
  g->gid = span->items[i].gid;
  g->trm = to_matrix(trm);
  g->text = utf8;
  g->text_len = glyph_text(span, i, utf8, cap);
  return trm;
}

/* Each glyph of a Type 3 span runs its procedure into this device between type3_begin and
   type3_end; a glyph declared with d1 takes the text's paint for every shape it draws. */
static void ink_type3_glyphs(fz_context *ctx, vt_ink_dev *d, const fz_text_span *span, fz_matrix ctm,
                             const vt_ink_paint *p, int clip) {
  fz_font *font = span->font;
  for (int i = 0; i < span->len; ++i) {
    const fz_text_item *item = &span->items[i];
    if (item->gid < 0) continue;
    char utf8[64];
    vt_ink_glyph g;
    memset(&g, 0, sizeof g);
    const fz_matrix trm = glyph_at(span, i, &g, utf8, (int)sizeof utf8);
    g.ctm = to_matrix(ctm);
    const int shape_only = font->t3flags && item->gid < 256 && (font->t3flags[item->gid] & FZ_DEVFLAG_MASK);
    check(ctx, d->ink->type3_begin(d->base.self, &g, shape_only, p, clip));
    fz_run_t3_glyph(ctx, font, item->gid, fz_concat(trm, ctm), &d->base.super);
    check(ctx, d->ink->type3_end(d->base.self));
  }
}

static void ink_glyphs(fz_context *ctx, fz_device *dev, const fz_text *text, int mode, const fz_stroke_state *stroke,
                       fz_matrix ctm, const vt_ink_paint *p) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  const vt_ink_stroke s = ink_stroke(stroke);
  for (const fz_text_span *span = text->head; span; span = span->next) {
    fz_font *font = span->font;
    if (!font) continue;
    if (font->t3procs) {
      /* The interpreter clips by a stroked Type 3 glyph as by the glyph itself, unstroked. */
      ink_type3_glyphs(ctx, d, span, ctm, p, mode == VT_GLYPH_CLIP || mode == VT_GLYPH_CLIP_STROKE);
      continue;
    }
    vt_ink_glyph g;
    memset(&g, 0, sizeof g);
    g.ctm = to_matrix(ctm);
    g.font = font;
    g.has_key = font_key(ctx, font, g.key);
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item *item = &span->items[i];
      if (item->gid < 0) continue;
      char utf8[64];
      glyph_at(span, i, &g, utf8, (int)sizeof utf8);
      g.advance = fz_advance_glyph(ctx, font, item->gid, (int)span->wmode) * 1000;
      g.els = NULL;
      g.n = 0;
      int status = d->ink->glyph(d->base.self, &g, mode, p, &s);
      if (status == 2) status = ink_glyph_outline(ctx, d, font, &g, mode, p, &s);
      check(ctx, status);
    }
  }
}

int vt_ink_font_data(vt_pdf *pdf, const void *font, const unsigned char **data, size_t *len, int *usable) {
  const fz_font *f = font;
  *data = NULL;
  *len = 0;
  *usable = 0;
  if (!f || !f->buffer || !f->buffer->data || !f->buffer->len) return 0;
  *data = f->buffer->data;
  *len = f->buffer->len;
  *usable = !substituted(pdf->ctx, f);
  return 1;
}

void ink_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                          const float *color, float alpha, fz_color_params cp) {
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  ink_glyphs(ctx, dev, text, VT_GLYPH_FILL, NULL, ctm, &p);
}

void ink_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                            fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  ink_glyphs(ctx, dev, text, VT_GLYPH_STROKE, stroke, ctm, &p);
}

void ink_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  const vt_ink_paint p = ink_paint(NULL, NULL, 1, fz_default_color_params);
  ink_glyphs(ctx, dev, text, VT_GLYPH_CLIP, NULL, ctm, &p);
  check(ctx, d->ink->clip_text(d->base.self));
}

void ink_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                                 fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  const vt_ink_paint p = ink_paint(NULL, NULL, 1, fz_default_color_params);
  ink_glyphs(ctx, dev, text, VT_GLYPH_CLIP_STROKE, stroke, ctm, &p);
  check(ctx, d->ink->clip_text(d->base.self));
}
