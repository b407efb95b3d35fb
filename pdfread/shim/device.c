/* Our own drawing device: the reader's drawing reduced to what the C++ device measures (paths,
   boxes, glyph outlines), so that C++ never sees the reader's types. */

#include "pdfread/shim/internal.h"

/* Holds one reference per distinct font until dev_drop. The callbacks receive the bare font
   pointer, so while it is kept the address cannot be freed and reused by another font during the
   run. The search is linear. */
static void keep_font(fz_context *ctx, vt_dev *d, fz_font *font) {
  for (size_t i = 0; i < d->font_count; ++i)
    if (d->fonts[i] == font) return;
  if (d->font_count == d->font_cap) {
    size_t cap = d->font_cap ? d->font_cap * 2 : 16;
    /* The capacity grows 0, 16, 32 and so on. fz_realloc throws on failure, before either field
       has changed, so the old array and its capacity still agree when dev_drop frees it. */
    d->fonts = fz_realloc(ctx, d->fonts, cap * sizeof(fz_font *));
    d->font_cap = cap;
  }
  d->fonts[d->font_count++] = fz_keep_font(ctx, font);
}

/* Appends one element to the shared buffer d->els. The kinds are 0 move, 1 line, 2 curve and 3
   close, using one, one, three and no points of p; unused coordinates are zero. */
static void push_el(fz_context *ctx, vt_dev *d, int kind, float x0, float y0, float x1, float y1, float x2, float y2) {
  if (d->len == d->cap) {
    size_t cap = d->cap ? d->cap * 2 : 64;
    /* Growing may move the array, so a pointer into d->els must not be held across a push. */
    d->els = fz_realloc(ctx, d->els, cap * sizeof(vt_path_el));
    d->cap = cap;
  }
  vt_path_el *e = &d->els[d->len++];
  e->kind = kind;
  e->p[0] = x0; e->p[1] = y0; e->p[2] = x1; e->p[3] = y1; e->p[4] = x2; e->p[5] = y2;
}

static void walk_move(fz_context *ctx, void *arg, float x, float y) { push_el(ctx, arg, 0, x, y, 0, 0, 0, 0); }
static void walk_line(fz_context *ctx, void *arg, float x, float y) { push_el(ctx, arg, 1, x, y, 0, 0, 0, 0); }
static void walk_curve(fz_context *ctx, void *arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  push_el(ctx, arg, 2, x1, y1, x2, y2, x3, y3);
}
static void walk_close(fz_context *ctx, void *arg) { push_el(ctx, arg, 3, 0, 0, 0, 0, 0, 0); }

/* The NULL entries are optional shortcuts. Without them the library expresses such segments
   through the four basic calls: a rectangle arrives as a move, three lines and a close, five
   elements in all. */
static const fz_path_walker walker = {walk_move, walk_line, walk_curve, walk_close, NULL, NULL, NULL, NULL};

/* Replaces the content of d->els with this path but keeps its capacity for the next one.
   Coordinates stay in the path's own space and curves stay curves; the matrix travels separately
   to the callback. */
void flatten_path(fz_context *ctx, vt_dev *d, const fz_path *path) {
  d->len = 0;
  fz_walk_path(ctx, path, &walker, d);
}

/* A NULL state gives width 1 and miter limit 10. Of a dash pattern only its presence survives, not
   its lengths. */
static vt_stroke to_stroke(const fz_stroke_state *s) {
  vt_stroke out = {1, 10, 0, 0, 0, 0};
  if (s) {
    out.width = s->linewidth;
    out.miter = s->miterlimit;
    out.start_cap = (int)s->start_cap;
    out.end_cap = (int)s->end_cap;
    out.join = (int)s->linejoin;
    out.dashed = s->dash_len > 0;
  }
  return out;
}

static void dev_fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                          fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  (void)cs; (void)color; (void)cp;
  vt_dev *d = (vt_dev *)dev;
  flatten_path(ctx, d, path);
  /* The receiver is handed the shared buffer itself, which the next path or outline overwrites, so
     it has to read or copy the elements before returning. */
  check(ctx, d->calls->fill_path(d->self, d->els, d->len, to_matrix(ctm), even_odd, alpha, 0));
}

static void dev_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                            fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  (void)cs; (void)color; (void)cp;
  vt_dev *d = (vt_dev *)dev;
  flatten_path(ctx, d, path);
  vt_stroke s = to_stroke(stroke);
  check(ctx, d->calls->stroke_path(d->self, d->els, d->len, &s, to_matrix(ctm), alpha, 0));
}

/* All clips end up here as a box already in device space. Each clip callback pushes exactly once,
   which lets dev_pop_clip pass pops through without counting. */
static void push_clip_box(fz_context *ctx, vt_dev *d, fz_rect box) {
  check(ctx, d->calls->push_clip(d->self, to_rect(box)));
}

/* The clip is widened to the bounds of the transformed path: a unit square turned by 45 degrees
   clips to a box about 1.41 wide. The NULL stroke asks for the bounds of the filled shape alone,
   so the even-odd rule has no part in it. */
static void dev_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                          fz_rect scissor) {
  (void)even_odd; (void)scissor;
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_path(ctx, path, NULL, ctm));
}

static void dev_clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                                 fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  /* Passing the stroke lets the bounds take in the line's width as well as the path. */
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_path(ctx, path, stroke, ctm));
}

static void send_outline(fz_context *ctx, vt_dev *d, fz_font *font, int gid) {
  /* Assigned inside fz_try and read in fz_always, which may be reached by a longjmp; without
     volatile the value could be stale there and the path would leak. */
  fz_path *volatile outline = NULL;
  fz_var(outline);
  fz_try(ctx) {
    /* The font is kept before the receiver sees its pointer, so nothing it files under that
       pointer can outlive the font within this run. */
    keep_font(ctx, d, font);
    /* The identity matrix gives the outline in the glyph's own units, so one copy serves each size
       and position at which the glyph is drawn. */
    outline = fz_outline_glyph(ctx, font, gid, fz_identity);
    /* A glyph without an outline is still sent, with zero elements. The reset matters because
       d->els may hold an earlier path, whose elements would otherwise go out as this glyph. */
    d->len = 0;
    if (outline) flatten_path(ctx, d, outline);
    check(ctx, d->calls->glyph_outline(d->self, font, gid, d->els, d->len));
  }
  fz_always(ctx) { fz_drop_path(ctx, outline); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

/* One glyph as its outline; a Type 3 glyph runs its own content into this device. */
static void draw_glyph(fz_context *ctx, vt_dev *d, fz_font *font, int gid, fz_matrix trm, const vt_stroke *s,
                       fz_matrix ctm, float alpha) {
  /* Type 3 glyphs are content streams with no font outline, so their drawing comes back through
     this device's callbacks and never reaches calls->glyph as a glyph itself. */
  if (font->t3procs) {
    /* Glyphs that draw glyphs of their own font could recurse without end. */
    if (d->t3_depth >= 4) return;
    ++d->t3_depth;
    /* The glyph matrix applies first and the page matrix second. The call re-enters draw_glyph if
       the procedure shows text, which is why the depth lives in the device. */
    fz_try(ctx) { fz_run_t3_glyph(ctx, font, gid, fz_concat(trm, ctm), &d->super); }
    /* Lowered on the error path too, or one failing glyph would use up a level for the rest of the
       run. */
    fz_always(ctx) { --d->t3_depth; }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return;
  }
  /* Outlines are asked for once per font and glyph of a run: loading one runs the font's
     programs again. */
  int status = d->calls->glyph(d->self, font, gid, to_matrix(trm), to_matrix(ctm), alpha, s);
  /* Status 2 is the receiver saying it has no outline for this font and glyph yet. The outline is
     sent and the same call repeated once; whatever the second call returns goes to check, so there
     is no loop. */
  if (status == 2) {
    send_outline(ctx, d, font, gid);
    status = d->calls->glyph(d->self, font, gid, to_matrix(trm), to_matrix(ctm), alpha, s);
  }
  check(ctx, status);
}

static void draw_glyphs(fz_context *ctx, vt_dev *d, const fz_text *text, const fz_stroke_state *stroke, fz_matrix ctm,
                        float alpha) {
  vt_stroke s = to_stroke(stroke);
  for (const fz_text_span *span = text->head; span; span = span->next) {
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item *item = &span->items[i];
      /* A negative gid marks an item with no glyph to draw, such as the further characters of a
         ligature whose glyph was already given. */
      if (item->gid < 0) continue;
      /* The span's matrix holds the size and slant shared by its items, while each item has its
         own origin. A size of 12 at (100, 700) becomes 12, 0, 0, 12, 100, 700. */
      fz_matrix trm = span->trm;
      trm.e = item->x;
      trm.f = item->y;
      /* The stroke pointer is what tells filled text from stroked text: NULL means fill. */
      draw_glyph(ctx, d, span->font, item->gid, trm, stroke ? &s : NULL, ctm, alpha);
    }
  }
}

static void dev_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                          const float *color, float alpha, fz_color_params cp) {
  (void)cs; (void)color; (void)cp;
  draw_glyphs(ctx, (vt_dev *)dev, text, NULL, ctm, alpha);
}

static void dev_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                            fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  (void)cs; (void)color; (void)cp;
  /* A NULL stroke would make draw_glyphs report the text as filled. The zeroed state keeps it a
     stroke, of width 0 rather than the default 1 of to_stroke. */
  fz_stroke_state plain = {0};
  draw_glyphs(ctx, (vt_dev *)dev, text, stroke ? stroke : &plain, ctm, alpha);
}

static void dev_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_text(ctx, text, NULL, ctm));
}

static void dev_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                                 fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_text(ctx, text, stroke, ctm));
}

/* Text drawn invisibly, as in a searchable layer over a scan. The receiver learns only that such
   text occurred, not where or what. */
static void dev_ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm) {
  (void)text; (void)ctm;
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->ignore_text(d->self));
}

static void dev_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                           fz_color_params cp) {
  (void)cp;
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->fill_shade(d->self, to_rect(fz_bound_shade(ctx, shade, ctm)), alpha));
}

/* An image's matrix maps the unit square onto its place. */
static fz_rect image_box(fz_matrix ctm) { return fz_transform_rect(fz_unit_rect, ctm); }

static void dev_fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                           fz_color_params cp) {
  (void)img; (void)cp;
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->fill_image(d->self, to_rect(image_box(ctm)), alpha));
}

static void dev_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                                const float *color, float alpha, fz_color_params cp) {
  (void)img; (void)cs; (void)color; (void)cp;
  vt_dev *d = (vt_dev *)dev;
  /* Masks and images share one callback, as only the place and alpha are passed on; no pixels are
     decoded for either. */
  check(ctx, d->calls->fill_image(d->self, to_rect(image_box(ctm)), alpha));
}

static void dev_clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor) {
  (void)img; (void)scissor;
  push_clip_box(ctx, (vt_dev *)dev, image_box(ctm));
}

static void dev_pop_clip(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->pop_clip(d->self));
}

static void dev_begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
                           const float *bc, fz_color_params cp) {
  (void)luminosity; (void)cs; (void)bc; (void)cp;
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->begin_mask(d->self, to_rect(area)));
}

/* The library treats a finished mask as a clip that a later pop_clip removes, so the receiver gets
   a pop here that no push_clip preceded. */
static void dev_end_mask(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->end_mask(d->self));
}

static void dev_begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated,
                            int knockout, int blendmode, float alpha) {
  (void)area; (void)cs; (void)isolated; (void)knockout; (void)blendmode;
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->begin_group(d->self, alpha));
}

static void dev_end_group(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->end_group(d->self));
}

/* The tile's whole area is painted; answering "cached" spares running its cell. */
static int dev_begin_tile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
                          fz_matrix ctm, int id) {
  (void)view; (void)xstep; (void)ystep; (void)id;
  vt_dev *d = (vt_dev *)dev;
  /* The area comes in the pattern's space, so it is transformed before it is measured. */
  check(ctx, d->calls->begin_tile(d->self, to_rect(fz_transform_rect(area, ctm))));
  return 1;
}

static void dev_end_tile(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->end_tile(d->self));
}

/* Reached through fz_drop_device, also after a failed run. Both arrays may still be NULL if
   nothing was drawn; the device struct itself is freed by the library. */
void dev_drop(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  fz_free(ctx, d->els);
  d->els = NULL;
  for (size_t i = 0; i < d->font_count; ++i) fz_drop_font(ctx, d->fonts[i]);
  fz_free(ctx, d->fonts);
  d->fonts = NULL;
}

/* Loads a page, builds a device with make, draws with run and turns exceptions into a status. Both
   hooks get the same arg and may throw. */
int run_page_device(vt_pdf *pdf, int number, vt_make_dev make, vt_run_dev run, void *arg, vt_cookie *cookie) {
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  pdf_page *volatile page = NULL;
  fz_device *volatile dev = NULL;
  vt_saved_box saved = {0};
  fz_var(page);
  fz_var(dev);
  fz_var(saved);
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf->doc, number);
    dev = make(ctx, arg);
    /* The boxes are changed in the page's dictionary, which belongs to the document and outlives
       this page, so the change has to be undone below. */
    raise_box(ctx, page, &saved);
    run(ctx, page, dev, cookie ? &cookie->c : NULL, arg);
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    /* Must come before the page is dropped, since it writes through page->obj. If raising never
       happened, saved is still zero and this does nothing. */
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) {
    status = fz_caught(ctx) == FZ_ERROR_ABORT ? VT_CANCELLED : fz_caught(ctx) == FZ_ERROR_MEMORY ? VT_ALLOC : VT_INTERNAL;
  }
  /* An aborted run can return normally with the page half drawn, leaving the status at VT_OK. The
     flag therefore has the last word, even over an error. */
  if (cookie && vt_cookie_aborted(cookie)) status = VT_CANCELLED;
  return status;
}

typedef struct {
  const vt_device_calls *calls;
  void *self;
} vt_dev_arg;

static fz_device *make_draw_dev(fz_context *ctx, void *arg) {
  const vt_dev_arg *a = (const vt_dev_arg *)arg;
  /* The struct comes zeroed, so buffers, counts and the Type 3 depth start empty, and callbacks
     not set below are skipped by the library. The casts between fz_device and vt_dev need super to
     be its first member. */
  vt_dev *d = fz_new_derived_device(ctx, vt_dev);
  d->calls = a->calls;
  d->self = a->self;
  d->super.drop_device = dev_drop;
  d->super.fill_path = dev_fill_path;
  d->super.stroke_path = dev_stroke_path;
  d->super.clip_path = dev_clip_path;
  d->super.clip_stroke_path = dev_clip_stroke_path;
  d->super.fill_text = dev_fill_text;
  d->super.stroke_text = dev_stroke_text;
  d->super.clip_text = dev_clip_text;
  d->super.clip_stroke_text = dev_clip_stroke_text;
  d->super.ignore_text = dev_ignore_text;
  d->super.fill_shade = dev_fill_shade;
  d->super.fill_image = dev_fill_image;
  d->super.fill_image_mask = dev_fill_image_mask;
  d->super.clip_image_mask = dev_clip_image_mask;
  d->super.pop_clip = dev_pop_clip;
  d->super.begin_mask = dev_begin_mask;
  d->super.end_mask = dev_end_mask;
  d->super.begin_group = dev_begin_group;
  d->super.end_group = dev_end_group;
  d->super.begin_tile = dev_begin_tile;
  d->super.end_tile = dev_end_tile;
  return &d->super;
}

static void run_draw_dev(fz_context *ctx, pdf_page *page, fz_device *dev, fz_cookie *cookie, void *arg) {
  (void)arg;
  /* With the identity matrix, coordinates reach the device under the page's own transform, the one
     vt_pdf_page_info reports as ctm. */
  pdf_run_page(ctx, page, dev, fz_identity, cookie);
}

int vt_pdf_run_device(vt_pdf *pdf, int number, const vt_device_calls *calls, void *self, vt_cookie *cookie) {
  /* The argument may live on the stack because the run ends before this returns; the device copies
     only its two pointers. */
  vt_dev_arg arg = {calls, self};
  return run_page_device(pdf, number, make_draw_dev, run_draw_dev, &arg, cookie);
}
