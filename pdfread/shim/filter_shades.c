/* Shadings through the colour filter: the renderer draws only colours it has been given, so a
   shading's samples or its mesh's corners are converted before it sees them. */

#include "pdfread/shim/internal.h"

#include <math.h>
#include <string.h>

/* Converts a shading's colours to sRGB before the target device draws it, and falls back to the
   untouched shading when a colour is refused. filter_fill_shade tries filtered_shade first, which
   copies the shading with converted samples; if that gives NULL, mesh_shade walks the shading into
   triangles, gathers converted corners in a vt_mesh and packs them as a new mesh stream. Both
   results are reference-counted fz_shade structs at the head of a larger struct, so their drop
   callbacks can cast back to it. The mesh is already in device space and is drawn with the
   identity matrix, the sampled copy with the caller's. */
typedef struct {
  fz_shade s;
  fz_shade *original;
} vt_shade_copy;

static void drop_shade_copy(fz_context *ctx, fz_storable *st) {
  vt_shade_copy *c = (vt_shade_copy *)st;
  fz_drop_colorspace(ctx, c->s.colorspace);
  fz_drop_shade(ctx, c->original);
  fz_free(ctx, c);
}

/* Shadings through a sampled function (axial, radial, meshes with a function): the 256 samples
   in sRGB. */
static fz_shade *filtered_shade(fz_context *ctx, vt_filter *f, fz_shade *shade) {
  fz_colorspace *cs = shade->colorspace;
  if (!shade->use_function || shade->type == FZ_FUNCTION_BASED || !cs || cs->n > FZ_MAX_COLORS) return NULL;
  float rgb[256][3], background[3] = {0, 0, 0};
  /* All conversions come before the allocation, so a refused colour can return NULL with nothing
     to release. */
  for (int i = 0; i < 256; ++i)
    if (!color_to_rgb(ctx, f, cs, shade->function[i], rgb[i], 0)) return NULL;
  if (shade->use_background && !color_to_rgb(ctx, f, cs, shade->background, background, 0)) return NULL;
  vt_shade_copy *c = fz_malloc_struct(ctx, vt_shade_copy);
  c->s = *shade;
  /* The struct copy brought the source's reference count and drop callback along; both are
     replaced here. Its other pointers are still shared with the source, which is why the copy
     holds a reference to it. */
  FZ_INIT_STORABLE(&c->s, 1, drop_shade_copy);
  c->original = fz_keep_shade(ctx, shade);
  c->s.colorspace = fz_keep_colorspace(ctx, fz_device_rgb(ctx));
  for (int i = 0; i < 256; ++i) {
    /* Alpha sits just after the source's own components and moves to slot 3: a CMYK sample has it
       at index 4, a gray one at index 1. */
    const float alpha = shade->function[i][cs->n];
    memcpy(c->s.function[i], rgb[i], sizeof rgb[i]);
    c->s.function[i][3] = alpha;
  }
  memcpy(c->s.background, background, sizeof background);
  return &c->s;
}

/* The other shadings (meshes with colours at their vertices, function-based ones) as the reader
   breaks them into triangles, their corners converted, as a free-form mesh in device space. */
typedef struct {
  float x, y, c[3];
} vt_mesh_vertex;

typedef struct {
  vt_filter *f;
  fz_colorspace *cs;
  vt_mesh_vertex *v;
  size_t len, cap;
  int refused;
} vt_mesh;

/* A refused colour leaves the corner black and sets a flag; the walk goes on, and mesh_shade then
   discards the whole mesh. */
static void mesh_prepare(fz_context *ctx, void *arg, fz_vertex *v, const float *c) {
  vt_mesh *m = arg;
  float rgb[3] = {0, 0, 0};
  if (!color_to_rgb(ctx, m->f, m->cs, c, rgb, 0)) m->refused = 1;
  memcpy(v->c, rgb, sizeof rgb);
}

static void mesh_triangle(fz_context *ctx, void *arg, fz_vertex *a, fz_vertex *b, fz_vertex *c) {
  vt_mesh *m = arg;
  /* Capacity goes 96, 192, 384, so one doubling always makes room for three corners. cap changes
     only after the reallocation succeeds; if it throws, the old block is still in m->v for
     mesh_shade to free. */
  if (m->len + 3 > m->cap) {
    size_t cap = m->cap ? m->cap * 2 : 96;
    m->v = fz_realloc(ctx, m->v, cap * sizeof *m->v);
    m->cap = cap;
  }
  const fz_vertex *corners[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    vt_mesh_vertex *o = &m->v[m->len++];
    o->x = corners[i]->p.x;
    o->y = corners[i]->p.y;
    memcpy(o->c, corners[i]->c, sizeof o->c);
  }
}

typedef struct {
  fz_shade s;
  fz_compressed_buffer *data;
} vt_mesh_shade;

static void drop_mesh_shade(fz_context *ctx, fz_storable *st) {
  vt_mesh_shade *m = (vt_mesh_shade *)st;
  fz_drop_colorspace(ctx, m->s.colorspace);
  fz_drop_compressed_buffer(ctx, m->data);
  fz_free(ctx, m);
}

/* Maps lo..hi onto 0..top, rounding to nearest and clamping; NaN gives 0. A colour of 0.5 with top
   65535 becomes 32767.5 + 0.5 = 32768. */
static unsigned to_bits(float v, float lo, float hi, double top) {
  const double t = (v - lo) / (double)(hi - lo);
  return (unsigned)(t > 0 ? (t < 1 ? t * top + 0.5 : top) : 0);
}

static fz_shade *mesh_shade(fz_context *ctx, vt_filter *f, fz_shade *shade, fz_matrix ctm) {
  fz_colorspace *cs = shade->colorspace;
  if (shade->use_function || !cs || cs->n > FZ_MAX_COLORS) return NULL;
  vt_mesh m = {f, cs, NULL, 0, 0, 0};
  vt_mesh_shade *volatile out = NULL;
  fz_buffer *volatile buf = NULL;
  fz_var(out);
  fz_var(buf);
  fz_try(ctx) {
    const fz_matrix local = fz_concat(shade->matrix, ctm);
    float background[3] = {0, 0, 0};
    fz_process_shade(ctx, shade, local, fz_infinite_rect, mesh_prepare, mesh_triangle, &m);
    if (shade->use_background && !color_to_rgb(ctx, f, cs, shade->background, background, 0)) m.refused = 1;
    if (!m.refused && m.len > 0) {
      float x0 = m.v[0].x, x1 = x0, y0 = m.v[0].y, y1 = y0;
      for (size_t i = 1; i < m.len; ++i) {
        x0 = fminf(x0, m.v[i].x);
        x1 = fmaxf(x1, m.v[i].x);
        y0 = fminf(y0, m.v[i].y);
        y1 = fmaxf(y1, m.v[i].y);
      }
      /* A zero extent would make to_bits divide by zero. Corners all at x = 5 get the range 5..6,
         pack to 0 and unpack to 5 again. */
      if (!(x1 > x0)) x1 = x0 + 1;
      if (!(y1 > y0)) y1 = y0 + 1;
      /* Each corner takes 15 bytes: a flag byte, two 4-byte coordinates and three 2-byte colours.
         Flag 0 starts a new triangle, so no corners are shared. */
      buf = fz_new_buffer(ctx, m.len * 15);
      for (size_t i = 0; i < m.len; ++i) {
        fz_append_byte(ctx, buf, 0);
        fz_append_int32_be(ctx, buf, (int)to_bits(m.v[i].x, x0, x1, 4294967295.0));
        fz_append_int32_be(ctx, buf, (int)to_bits(m.v[i].y, y0, y1, 4294967295.0));
        for (int c = 0; c < 3; ++c) fz_append_int16_be(ctx, buf, (int)to_bits(m.v[i].c[c], 0, 1, 65535.0));
      }
      out = fz_malloc_struct(ctx, vt_mesh_shade);
      FZ_INIT_STORABLE(&out->s, 1, drop_mesh_shade);
      out->s.colorspace = fz_keep_colorspace(ctx, fz_device_rgb(ctx));
      /* The box moves to device space with the corners, because the new shading's matrix is the
         identity. */
      out->s.bbox = fz_is_infinite_rect(shade->bbox) ? fz_infinite_rect : fz_transform_rect(shade->bbox, local);
      out->s.matrix = fz_identity;
      out->s.use_background = shade->use_background;
      memcpy(out->s.background, background, sizeof background);
      out->s.type = FZ_MESH_TYPE4;
      out->s.u.m.bpflag = 8;
      out->s.u.m.bpcoord = 32;
      out->s.u.m.bpcomp = 16;
      out->s.u.m.x0 = x0;
      out->s.u.m.x1 = x1;
      out->s.u.m.y0 = y0;
      out->s.u.m.y1 = y1;
      for (int c = 0; c < 3; ++c) out->s.u.m.c1[c] = 1;
      out->data = fz_malloc_struct(ctx, fz_compressed_buffer);
      out->data->params.type = FZ_IMAGE_RAW;
      out->data->buffer = buf;
      /* The compressed buffer now owns buf; clearing it keeps the always block from dropping it a
         second time. */
      buf = NULL;
      out->s.buffer = out->data;
    }
  }
  fz_always(ctx) {
    fz_free(ctx, m.v);
    fz_drop_buffer(ctx, buf);
  }
  fz_catch(ctx) {
    if (out) fz_drop_shade(ctx, &out->s);
    fz_rethrow(ctx);
  }
  return out ? &out->s : NULL;
}

void filter_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                              fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, shade->colorspace, NULL, cp)) return;
  fz_shade *volatile sampled = filtered_shade(ctx, f, shade);
  fz_shade *volatile mesh = NULL;
  fz_var(sampled);
  fz_var(mesh);
  fz_try(ctx) {
    if (!sampled) mesh = mesh_shade(ctx, f, shade, ctm);
    if (mesh) fz_fill_shade(ctx, f->target, mesh, fz_identity, alpha, cp);
    else fz_fill_shade(ctx, f->target, sampled ? sampled : shade, ctm, alpha, cp);
  }
  fz_always(ctx) {
    fz_drop_shade(ctx, mesh);
    fz_drop_shade(ctx, sampled);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}
