/* Soft masks for the ink-aware device with their transfer functions, which the interpreter
   applies but never hands to a device. */

#include "pdfread/shim/internal.h"

#include <string.h>

/* The interpreter drops a soft mask's /TR, so an ink run follows beside it the ExtGStates it
   applies: the /TR of the current soft mask, saved and restored with the graphics state by q and
   Q, around form XObjects and around a mask's own drawing (which has no soft mask). */
typedef struct {
  void (*gs_begin)(fz_context *, pdf_processor *, const char *, pdf_obj *);
  void (*gs_smask)(fz_context *, pdf_processor *, pdf_obj *, pdf_obj *, float *, int);
  void (*gs_end)(fz_context *, pdf_processor *);
  void (*q)(fz_context *, pdf_processor *);
  void (*Q)(fz_context *, pdf_processor *);
  void (*do_form)(fz_context *, pdf_processor *, const char *, pdf_obj *, pdf_obj *);
  pdf_obj *extgstate; /* the ExtGState being applied */
  pdf_obj *cur;       /* the current soft mask's /TR; NULL for none or Identity */
  pdf_obj **saved;    /* by q */
  size_t len, cap;
  size_t floor;       /* a Q inside a form or a mask restores nothing from outside it */
} vt_tr_track;

static _Thread_local vt_tr_track *vt_tr_now;

/* Unread what: a soft mask transfer function that is no function of one input. */
enum { VT_UNREAD_TRANSFER = 4 };

/* What a mask's drawing replaced of the tracked state, restored at its end. */
typedef struct vt_tr_mask {
  pdf_obj *cur;
  size_t floor;
  struct vt_tr_mask *outer;
} vt_tr_mask;

static _Thread_local vt_tr_mask *vt_tr_masks;

/* The transfer function `tr` sampled at i / 255 into `table`; 0 when it can't be read. */
static int sample_transfer(fz_context *ctx, pdf_obj *tr, unsigned char table[256]) {
  pdf_function *volatile fn = NULL;
  volatile int ok = 1;
  fz_var(fn);
  fz_try(ctx) {
    fn = pdf_load_function(ctx, tr, 1, 1);
    for (int i = 0; i < 256; ++i) {
      const float in = (float)i / 255.0f;
      float out = 0;
      pdf_eval_function(ctx, fn, &in, 1, &out, 1);
      const float v = unit(out) * 255.0f + 0.5f;
      table[i] = (unsigned char)(v < 255 ? v : 255);
    }
  }
  fz_always(ctx) { pdf_drop_function(ctx, fn); }
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_ABORT || fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    ok = 0;
  }
  return ok;
}

void ink_begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
                           const float *bc, fz_color_params cp) {
  (void)area; (void)cp;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  vt_ink_color backdrop;
  const int has = luminosity && cs && bc;
  if (has) ink_color_of(cs, bc, &backdrop);
  vt_tr_track *t = vt_tr_now;
  unsigned char table[256];
  const int with_transfer = t && t->cur;
  if (with_transfer && !sample_transfer(ctx, t->cur, table)) check(ctx, d->ink->unread(d->base.self, VT_UNREAD_TRANSFER));
  if (t) {
    vt_tr_mask *m = fz_malloc_struct(ctx, vt_tr_mask);
    m->cur = t->cur;
    m->floor = t->floor;
    m->outer = vt_tr_masks;
    vt_tr_masks = m;
    t->cur = NULL;
    t->floor = t->len;
  }
  check(ctx, d->ink->begin_mask(d->base.self, luminosity, has ? &backdrop : NULL, with_transfer ? table : NULL));
}

void ink_end_mask(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  vt_tr_track *t = vt_tr_now;
  vt_tr_mask *m = vt_tr_masks;
  if (t && m) {
    t->cur = m->cur;
    if (t->len > t->floor) t->len = t->floor;
    t->floor = m->floor;
    vt_tr_masks = m->outer;
    fz_free(ctx, m);
  }
  check(ctx, d->ink->end_mask(d->base.self));
}

static void tr_gs_begin(fz_context *ctx, pdf_processor *proc, const char *name, pdf_obj *extgstate) {
  vt_tr_now->extgstate = extgstate;
  if (vt_tr_now->gs_begin) vt_tr_now->gs_begin(ctx, proc, name, extgstate);
}

static void tr_gs_smask(fz_context *ctx, pdf_processor *proc, pdf_obj *smask, pdf_obj *res, float *bc, int luminosity) {
  vt_tr_track *t = vt_tr_now;
  t->cur = NULL;
  if (smask && t->extgstate) {
    pdf_obj *tr = pdf_dict_get(ctx, pdf_dict_get(ctx, t->extgstate, PDF_NAME(SMask)), PDF_NAME(TR));
    if (tr && !pdf_name_eq(ctx, pdf_resolve_indirect(ctx, tr), PDF_NAME(Identity))) t->cur = tr;
  }
  if (t->gs_smask) t->gs_smask(ctx, proc, smask, res, bc, luminosity);
}

static void tr_gs_end(fz_context *ctx, pdf_processor *proc) {
  vt_tr_now->extgstate = NULL;
  if (vt_tr_now->gs_end) vt_tr_now->gs_end(ctx, proc);
}

static void tr_q(fz_context *ctx, pdf_processor *proc) {
  vt_tr_track *t = vt_tr_now;
  if (t->len == t->cap) {
    const size_t cap = t->cap ? t->cap * 2 : 16;
    t->saved = fz_realloc_array(ctx, t->saved, cap, pdf_obj *);
    t->cap = cap;
  }
  t->saved[t->len++] = t->cur;
  if (t->q) t->q(ctx, proc);
}

static void tr_Q(fz_context *ctx, pdf_processor *proc) {
  vt_tr_track *t = vt_tr_now;
  if (t->len > t->floor) t->cur = t->saved[--t->len];
  if (t->Q) t->Q(ctx, proc);
}

static void tr_do_form(fz_context *ctx, pdf_processor *proc, const char *name, pdf_obj *form, pdf_obj *res) {
  vt_tr_track *t = vt_tr_now;
  pdf_obj *cur = t->cur;
  const size_t floor = t->floor;
  t->floor = t->len;
  fz_try(ctx) {
    if (t->do_form) t->do_form(ctx, proc, name, form, res);
  }
  fz_always(ctx) {
    if (t->len > t->floor) t->len = t->floor;
    t->floor = floor;
    t->cur = cur;
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

/* The page's contents as the interpreter runs them, with the soft masks' /TR followed beside it. */
void run_contents_tracking_tr(fz_context *ctx, pdf_page *page, fz_device *dev, const char *usage,
                                     fz_cookie *cookie) {
  pdf_processor *volatile proc = NULL;
  fz_default_colorspaces *volatile default_cs = NULL;
  fz_colorspace *volatile colorspace = NULL;
  vt_tr_track track = {0};
  vt_tr_track *volatile outer = vt_tr_now;
  vt_tr_mask *volatile outer_masks = vt_tr_masks;
  fz_var(proc);
  fz_var(default_cs);
  fz_var(colorspace);
  if (cookie && page->super.incomplete) cookie->incomplete = 1;
  fz_try(ctx) {
    default_cs = pdf_load_default_colorspaces(ctx, page->doc, page);
    if (default_cs) fz_set_default_colorspaces(ctx, dev, default_cs);
    fz_rect mediabox;
    fz_matrix ctm;
    pdf_page_transform(ctx, page, &mediabox, &ctm);
    mediabox = fz_transform_rect(mediabox, ctm);
    if (page->transparency) {
      pdf_obj *group = pdf_page_group(ctx, page);
      pdf_obj *cs = group ? pdf_dict_get(ctx, group, PDF_NAME(CS)) : NULL;
      if (cs) {
        fz_try(ctx) { colorspace = pdf_load_colorspace(ctx, cs); }
        fz_catch(ctx) {
          if (fz_caught(ctx) == FZ_ERROR_ABORT || fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
          colorspace = NULL;
        }
        if (colorspace && !fz_is_valid_blend_colorspace(ctx, colorspace)) {
          fz_drop_colorspace(ctx, colorspace);
          colorspace = NULL;
        }
      } else if (!group) {
        colorspace = fz_keep_colorspace(ctx, fz_default_output_intent(ctx, default_cs));
      }
      fz_begin_group(ctx, dev, mediabox, colorspace, 1, 0, 0, 1);
    }
    proc = pdf_new_run_processor(ctx, dev, ctm, usage, NULL, default_cs, cookie);
    track.gs_begin = proc->op_gs_begin;
    track.gs_smask = proc->op_gs_SMask;
    track.gs_end = proc->op_gs_end;
    track.q = proc->op_q;
    track.Q = proc->op_Q;
    track.do_form = proc->op_Do_form;
    proc->op_gs_begin = tr_gs_begin;
    proc->op_gs_SMask = tr_gs_smask;
    proc->op_gs_end = tr_gs_end;
    proc->op_q = tr_q;
    proc->op_Q = tr_Q;
    proc->op_Do_form = tr_do_form;
    vt_tr_now = &track;
    vt_tr_masks = NULL;
    pdf_process_contents(ctx, proc, page->doc, pdf_page_resources(ctx, page), pdf_page_contents(ctx, page), cookie);
    pdf_close_processor(ctx, proc);
    if (page->transparency) fz_end_group(ctx, dev);
  }
  fz_always(ctx) {
    while (vt_tr_masks) {
      vt_tr_mask *m = vt_tr_masks;
      vt_tr_masks = m->outer;
      fz_free(ctx, m);
    }
    vt_tr_now = outer;
    vt_tr_masks = outer_masks;
    fz_free(ctx, track.saved);
    pdf_drop_processor(ctx, proc);
    fz_drop_colorspace(ctx, colorspace);
    fz_drop_default_colorspaces(ctx, default_cs);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}
