/* Shadings for the ink-aware device: gradients with their own functions where they can be found,
   so that the device need not rely on the interpreter's 256 samples, and meshes as triangles. */

#include "pdfread/shim/internal.h"

#include <math.h>
#include <string.h>

/* The interpreter hands a shading's function over sampled at 256 points only. Its own functions
   are found by loading every shading the page's resources can reach (forms, tiling patterns, soft
   mask groups, Type 3 fonts and, when drawn, the annotations' appearances, each once): the
   interpreter's resource store gives the same shading object for the same dictionary, so the one
   the device receives is found by identity. A function is kept only where it gives the samples'
   values (held to 0..1, as the function's are) at both ends of the domain; Lab shadings and any
   other keep their samples. Looking spends at most VT_SHADE_INDEX_WORK resource dictionaries and
   their entries together (each dictionary read once), and keeps at most VT_SHADE_KEPT shadings
   (each held, with its samples, until the page ends: a shading let go could be freed and another
   take its address). */
enum { VT_SHADE_INDEX_WORK = 4096, VT_SHADE_KEPT = 256, VT_SHADE_VISITED = 8192 };

typedef struct {
  pdf_obj *stack[64];
  int top, work;
  int visited[VT_SHADE_VISITED]; /* object numbers + 1, open addressing */
} vt_shade_walk;

static void drop_shade_fn(fz_context *ctx, vt_shade_fn *f) {
  for (int i = 0; i < f->nfn; ++i) pdf_drop_function(ctx, f->fn[i]);
  fz_drop_shade(ctx, f->shade);
}

static int walk_first_visit(vt_shade_walk *w, int num) {
  if (num <= 0) return 1;
  unsigned h = ((unsigned)num * 2654435761u) % VT_SHADE_VISITED;
  for (int probe = 0; probe < VT_SHADE_VISITED; ++probe, h = (h + 1) % VT_SHADE_VISITED) {
    if (w->visited[h] == num + 1) return 0;
    if (w->visited[h] == 0) {
      w->visited[h] = num + 1;
      return 1;
    }
  }
  return 0;
}

/* Queues the resources of `owner` (a form, pattern, group or font) the first time either is met. */
static void walk_push(fz_context *ctx, vt_shade_walk *w, pdf_obj *owner, pdf_obj *resources) {
  if (!pdf_is_dict(ctx, resources) || w->top >= (int)(sizeof w->stack / sizeof w->stack[0])) return;
  if (!walk_first_visit(w, pdf_to_num(ctx, owner)) || !walk_first_visit(w, pdf_to_num(ctx, resources))) return;
  w->stack[w->top++] = resources;
}

static int eval_shade_fn(fz_context *ctx, const vt_shade_fn *f, float t, float *out) {
  const float in = f->t0 + t * (f->t1 - f->t0);
  if (f->nfn == 1) {
    pdf_eval_function(ctx, f->fn[0], &in, 1, out, f->n);
  } else {
    for (int i = 0; i < f->nfn; ++i) pdf_eval_function(ctx, f->fn[i], &in, 1, out + i, 1);
  }
  /* Components of the spaces read so (every one but Lab) run from 0 to 1, as the samples do. */
  for (int i = 0; i < f->n; ++i) {
    if (!isfinite(out[i])) return 0;
    out[i] = fz_clamp(out[i], 0, 1);
  }
  return 1;
}

/* The shading's function when it is an axial or radial one whose function gives the samples'
   values at both ends of the domain; f->nfn stays 0 otherwise. */
static void load_shade_fn(fz_context *ctx, fz_shade *sh, pdf_obj *obj, vt_shade_fn *f) {
  fz_colorspace *cs = sh->colorspace;
  if ((sh->type != FZ_LINEAR && sh->type != FZ_RADIAL) || !sh->use_function || !cs || cs->n < 1 ||
      cs->n > FZ_MAX_COLORS || fz_colorspace_is_lab(ctx, cs))
    return;
  pdf_obj *dict = pdf_dict_get(ctx, obj, PDF_NAME(PatternType)) ? pdf_dict_get(ctx, obj, PDF_NAME(Shading)) : obj;
  pdf_obj *fobj = pdf_dict_get(ctx, dict, PDF_NAME(Function));
  pdf_obj *domain = pdf_dict_get(ctx, dict, PDF_NAME(Domain));
  f->t0 = pdf_array_len(ctx, domain) >= 2 ? pdf_array_get_real(ctx, domain, 0) : 0;
  f->t1 = pdf_array_len(ctx, domain) >= 2 ? pdf_array_get_real(ctx, domain, 1) : 1;
  f->n = cs->n;
  if (pdf_is_array(ctx, fobj)) {
    if (pdf_array_len(ctx, fobj) != cs->n) return;
    for (int i = 0; i < cs->n; ++i) {
      f->fn[i] = pdf_load_function(ctx, pdf_array_get(ctx, fobj, i), 1, 1);
      f->nfn = i + 1;
    }
  } else if (fobj) {
    f->fn[0] = pdf_load_function(ctx, fobj, 1, cs->n);
    f->nfn = 1;
  }
  int like = f->nfn > 0;
  for (int end = 0; end < 2 && like; ++end) {
    float v[FZ_MAX_COLORS];
    like = eval_shade_fn(ctx, f, (float)end, v);
    for (int k = 0; k < cs->n && like; ++k) like = fabsf(v[k] - fz_clamp(sh->function[end ? 255 : 0][k], 0, 1)) <= 1e-3f;
  }
  if (!like) {
    for (int i = 0; i < f->nfn; ++i) pdf_drop_function(ctx, f->fn[i]);
    f->nfn = 0;
  }
}

/* Loads the shading `obj` as the interpreter would and keeps its function when usable. */
static void index_shading(fz_context *ctx, vt_ink_dev *d, vt_shade_walk *w, pdf_obj *obj) {
  if (!pdf_is_dict(ctx, obj) || d->fn_count >= VT_SHADE_KEPT) return;
  fz_shade *volatile sh = NULL;
  vt_shade_fn f;
  memset(&f, 0, sizeof f);
  fz_var(sh);
  fz_var(f);
  fz_try(ctx) {
    sh = pdf_load_shading(ctx, d->pdf->doc, obj);
    int known = 0;
    for (int i = 0; i < d->fn_count && !known; ++i) known = d->fns[i].shade == sh;
    if (!known) load_shade_fn(ctx, sh, obj, &f);
    if (f.nfn > 0) {
      if (d->fn_count == d->fn_cap) {
        const int cap = d->fn_cap ? 2 * d->fn_cap : 8;
        d->fns = fz_realloc_array(ctx, d->fns, cap, vt_shade_fn);
        d->fn_cap = cap;
      }
      f.shade = sh;
      sh = NULL;
      d->fns[d->fn_count++] = f;
      f.nfn = 0;
    }
  }
  fz_always(ctx) { fz_drop_shade(ctx, sh); }
  fz_catch(ctx) {
    for (int i = 0; i < f.nfn; ++i) pdf_drop_function(ctx, f.fn[i]);
  }
}

static void index_dict_values(fz_context *ctx, vt_ink_dev *d, vt_shade_walk *w, pdf_obj *res, int which) {
  pdf_obj *dict = pdf_dict_get(ctx, res, which == 0   ? PDF_NAME(Shading)
                                         : which == 1 ? PDF_NAME(Pattern)
                                         : which == 2 ? PDF_NAME(XObject)
                                         : which == 3 ? PDF_NAME(ExtGState)
                                                      : PDF_NAME(Font));
  const int len = pdf_dict_len(ctx, dict);
  for (int i = 0; i < len && ++w->work <= VT_SHADE_INDEX_WORK; ++i) {
    pdf_obj *v = pdf_dict_get_val(ctx, dict, i);
    if (which == 0) {
      index_shading(ctx, d, w, v);
    } else if (which == 1) {
      const int type = pdf_dict_get_int(ctx, v, PDF_NAME(PatternType));
      if (type == 2) index_shading(ctx, d, w, v);
      else if (type == 1) walk_push(ctx, w, v, pdf_dict_get(ctx, v, PDF_NAME(Resources)));
    } else if (which == 2) {
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, v, PDF_NAME(Subtype)), PDF_NAME(Form)))
        walk_push(ctx, w, v, pdf_dict_get(ctx, v, PDF_NAME(Resources)));
    } else if (which == 3) {
      pdf_obj *g = pdf_dict_get(ctx, pdf_dict_get(ctx, v, PDF_NAME(SMask)), PDF_NAME(G));
      walk_push(ctx, w, g, pdf_dict_get(ctx, g, PDF_NAME(Resources)));
    } else if (pdf_name_eq(ctx, pdf_dict_get(ctx, v, PDF_NAME(Subtype)), PDF_NAME(Type3))) {
      walk_push(ctx, w, v, pdf_dict_get(ctx, v, PDF_NAME(Resources)));
    }
  }
}

static void index_shadings(fz_context *ctx, vt_ink_dev *d) {
  d->fns_indexed = 1;
  vt_shade_walk *volatile w = NULL;
  fz_var(w);
  fz_try(ctx) {
    w = fz_malloc_struct(ctx, vt_shade_walk);
    walk_push(ctx, w, NULL, pdf_page_resources(ctx, d->page));
    if (d->annotations) {
      pdf_obj *annots = pdf_dict_get(ctx, d->page->obj, PDF_NAME(Annots));
      const int len = pdf_array_len(ctx, annots);
      for (int i = 0; i < len && w->work < VT_SHADE_INDEX_WORK; ++i, ++w->work) {
        pdf_obj *n = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(AP)), PDF_NAME(N));
        if (pdf_is_stream(ctx, n)) {
          walk_push(ctx, w, n, pdf_dict_get(ctx, n, PDF_NAME(Resources)));
        } else {
          const int states = pdf_dict_len(ctx, n);
          for (int k = 0; k < states; ++k) {
            pdf_obj *ap = pdf_dict_get_val(ctx, n, k);
            walk_push(ctx, w, ap, pdf_dict_get(ctx, ap, PDF_NAME(Resources)));
          }
        }
      }
    }
    while (w->top > 0 && ++w->work <= VT_SHADE_INDEX_WORK) {
      pdf_obj *res = w->stack[--w->top];
      for (int which = 0; which < 5; ++which) index_dict_values(ctx, d, w, res, which);
    }
  }
  fz_always(ctx) { fz_free(ctx, w); }
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
  }
}

void drop_shade_fns(fz_context *ctx, vt_ink_dev *d) {
  for (int i = 0; i < d->fn_count; ++i) drop_shade_fn(ctx, &d->fns[i]);
  fz_free(ctx, d->fns);
  d->fns = NULL;
  d->fn_count = d->fn_cap = 0;
}

int vt_ink_shade_eval(vt_pdf *pdf, const void *fn, float t, float *out, int n) {
  const vt_shade_fn *f = (const vt_shade_fn *)fn;
  if (!f || n != f->n) return 0;
  fz_context *ctx = pdf->ctx;
  volatile int ok = 0;
  fz_try(ctx) { ok = eval_shade_fn(ctx, f, t, out); }
  fz_catch(ctx) { ok = 0; }
  return ok;
}

typedef struct {
  vt_ink_triangle_fn fn;
  void *arg;
  int n, parametric, stopped;
  float t0, t1;
} vt_ink_walk;

static void ink_mesh_prepare(fz_context *ctx, void *arg, fz_vertex *v, const float *c) {
  (void)ctx;
  const vt_ink_walk *w = arg;
  if (w->parametric) {
    /* The mesh's t runs over its Decode range, over which the function was sampled. */
    const float span = w->t1 - w->t0;
    const float t = span != 0 ? (c[0] - w->t0) / span : 0;
    v->c[0] = t == t ? t : 0;
    return;
  }
  memcpy(v->c, c, (size_t)w->n * sizeof *c);
}

static void ink_mesh_triangle(fz_context *ctx, void *arg, fz_vertex *a, fz_vertex *b, fz_vertex *c) {
  vt_ink_walk *w = arg;
  const fz_vertex *corners[3] = {a, b, c};
  float xy[6], values[3 * FZ_MAX_COLORS];
  for (int i = 0; i < 3; ++i) {
    xy[2 * i] = corners[i]->p.x;
    xy[2 * i + 1] = corners[i]->p.y;
    memcpy(values + i * w->n, corners[i]->c, (size_t)w->n * sizeof(float));
  }
  if (w->fn(w->arg, xy, values, w->n)) {
    w->stopped = 1;
    fz_throw(ctx, FZ_ERROR_GENERIC, "the triangles were stopped");
  }
}

int vt_ink_mesh_triangles(vt_pdf *pdf, const vt_ink_mesh *mesh, vt_ink_triangle_fn fn, void *arg) {
  if (!pdf || !mesh || !mesh->shade || !fn) return 0;
  fz_context *ctx = pdf->ctx;
  fz_shade *shade = (fz_shade *)mesh->shade;
  vt_ink_walk w = {fn, arg, mesh->parametric ? 1 : mesh->space.n, mesh->parametric, 0, 0, 1};
  if (mesh->parametric && shade->type >= FZ_MESH_TYPE4) {
    w.t0 = shade->u.m.c0[0];
    w.t1 = shade->u.m.c1[0];
  }
  const fz_matrix local = fz_concat(shade->matrix, from_matrix(mesh->ctm));
  volatile int ok = 1;
  fz_try(ctx) { fz_process_shade(ctx, shade, local, fz_infinite_rect, ink_mesh_prepare, ink_mesh_triangle, &w); }
  fz_catch(ctx) {
    if (fz_caught(ctx) == FZ_ERROR_ABORT && !w.stopped) fz_rethrow(ctx);
    ok = 0;
  }
  return ok;
}

static void ink_fill_mesh(fz_context *ctx, vt_ink_dev *d, fz_shade *shade, fz_matrix ctm, float alpha,
                          fz_color_params cp) {
  fz_colorspace *cs = shade->colorspace;
  vt_ink_mesh m;
  memset(&m, 0, sizeof m);
  m.type = shade->type;
  m.matrix = to_matrix(fz_concat(shade->matrix, ctm));
  m.ctm = to_matrix(ctm);
  m.shade = shade;
  m.has_background = shade->use_background != 0;
  m.has_bbox = !fz_is_infinite_rect(shade->bbox);
  m.bbox = to_rect(shade->bbox);
  const float zeros[FZ_MAX_COLORS] = {0};
  ink_color_of(cs, zeros, &m.space);
  if (m.has_background) ink_color_of(cs, shade->background, &m.background);
  /* Function-based shadings arrive sampled on a grid of colours; meshes with a function carry t. */
  m.parametric = shade->type != FZ_FUNCTION_BASED && shade->use_function;
  if (m.parametric) m.samples = &shade->function[0][0];
  m.n = cs->n;
  m.stride = FZ_MAX_COLORS + 1;
  const vt_ink_paint p = ink_paint(cs, zeros, alpha, cp);
  check(ctx, d->ink->fill_mesh(d->base.self, &m, &p));
}

void ink_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                           fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  fz_colorspace *cs = shade ? shade->colorspace : NULL;
  if (shade && cs && cs->n >= 1 && cs->n <= FZ_MAX_COLORS &&
      (shade->type == FZ_FUNCTION_BASED || (shade->type >= FZ_MESH_TYPE4 && shade->type <= FZ_MESH_TYPE7))) {
    ink_fill_mesh(ctx, d, shade, ctm, alpha, cp);
    return;
  }
  if (!shade || (shade->type != FZ_LINEAR && shade->type != FZ_RADIAL) || !shade->use_function || !cs ||
      cs->n < 1 || cs->n > FZ_MAX_COLORS) {
    ink_unread(ctx, dev, 3);
    return;
  }
  vt_ink_shade s;
  memset(&s, 0, sizeof s);
  s.type = shade->type == FZ_LINEAR ? 2 : 3;
  for (int k = 0; k < 2; ++k) {
    s.coords[3 * k] = shade->u.l_or_r.coords[k][0];
    s.coords[3 * k + 1] = shade->u.l_or_r.coords[k][1];
    s.coords[3 * k + 2] = s.type == 3 ? shade->u.l_or_r.coords[k][2] : 0;
    s.extend[k] = shade->u.l_or_r.extend[k] != 0;
  }
  s.has_background = shade->use_background != 0;
  s.has_bbox = !fz_is_infinite_rect(shade->bbox);
  s.bbox = to_rect(shade->bbox);
  s.matrix = to_matrix(fz_concat(shade->matrix, ctm));
  float zeros[FZ_MAX_COLORS] = {0};
  ink_color_of(cs, zeros, &s.space);
  if (s.has_background) ink_color_of(cs, shade->background, &s.background);
  s.samples = &shade->function[0][0];
  s.n = cs->n;
  s.stride = FZ_MAX_COLORS + 1;
  if (!d->fns_indexed && d->page) index_shadings(ctx, d);
  for (int i = 0; i < d->fn_count; ++i)
    if (d->fns[i].shade == shade) s.function = &d->fns[i];
  const vt_ink_paint p = ink_paint(cs, zeros, alpha, cp);
  check(ctx, d->ink->fill_gradient(d->base.self, &s, &p));
}
