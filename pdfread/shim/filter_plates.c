/* Plates: discovery of the spot colorants a page names, and inks drawn as film, so that a
   separation is drawn by the same renderer as the composite. */

#include "pdfread/shim/internal.h"

#include <string.h>

static const char *const vt_process_names[4] = {"Cyan", "Magenta", "Yellow", "Black"};

enum { VT_ROLE_NONE_PLATE = -1, VT_ROLE_OTHER = 0, VT_ROLE_MINE = 1, VT_ROLE_ALL = 2, VT_ROLE_NONE = 3 };

/* What a colorant is to ink `c` of a plate render: that ink, another plate, All, None, or a spot
   without a plate of its own. */
static int plate_role(const vt_plate *p, int c, const char *name) {
  if (!name) return VT_ROLE_NONE_PLATE;
  if (!strcmp(name, "All")) return VT_ROLE_ALL;
  if (!strcmp(name, "None")) return VT_ROLE_NONE;
  const int mine = c >= 0 && c < p->count && c < 3;
  for (int i = 0; i < 4; ++i)
    if (!strcmp(name, vt_process_names[i])) return mine && p->process[c] == i ? VT_ROLE_MINE : VT_ROLE_OTHER;
  if (mine && p->process[c] < 0 && p->name[c] && !strcmp(name, p->name[c])) return VT_ROLE_MINE;
  for (size_t i = 0; i < p->separated_count; ++i)
    if (!strcmp(name, p->separated[i])) return VT_ROLE_OTHER;
  return VT_ROLE_NONE_PLATE;
}

/* The ink a film channel shows: channels past the inks drawn repeat the first, so that one ink is
   drawn as grey and blends as grey. */
static int channel_ink(const vt_plate *p, int c) { return c < p->count ? c : 0; }

vt_plate_use plate_use(fz_context *ctx, const vt_plate *p, fz_colorspace *cs, const float *v) {
  vt_plate_use u = {0, 1, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < cs->n && i < FZ_MAX_COLORS; ++i) {
    const char *name = fz_colorspace_colorant(ctx, cs, i);
    for (int c = 0; c < 3; ++c) {
      const int role = plate_role(p, channel_ink(p, c), name);
      if (role != VT_ROLE_NONE) u.only_none = 0;
      if (role == VT_ROLE_OTHER || role == VT_ROLE_MINE || role == VT_ROLE_ALL) u.plated = 1;
      if (role == VT_ROLE_MINE || role == VT_ROLE_ALL) {
        u.mine[c] = 1;
        if (v && unit(v[i]) > u.tint[c]) u.tint[c] = unit(v[i]);
      }
    }
  }
  return u;
}

static int kind_of_base(fz_context *ctx, fz_colorspace *b) {
  switch (b->type) {
    case FZ_COLORSPACE_GRAY: return VT_COLOR_GRAY;
    case FZ_COLORSPACE_CMYK: return VT_COLOR_CMYK;
    case FZ_COLORSPACE_LAB: return VT_COLOR_LAB;
    case FZ_COLORSPACE_SEPARATION:
      if (is_icc_marked_space(ctx, b)) return b->n == 1 ? VT_COLOR_GRAY : b->n == 4 ? VT_COLOR_CMYK : VT_COLOR_RGB;
      return 0;
    case FZ_COLORSPACE_RGB: return VT_COLOR_RGB;
    default: return 0;
  }
}

/* Discovery: every spot colorant of the space, with its alternate at full tint. */
static void report_spots(fz_context *ctx, vt_filter *f, fz_colorspace *cs, int depth) {
  if (!cs || depth > 8 || !f->plate->spot) return;
  if (cs->type == FZ_COLORSPACE_INDEXED) {
    report_spots(ctx, f, cs->u.indexed.base, depth + 1);
    return;
  }
  if (cs->type != FZ_COLORSPACE_SEPARATION || is_icc_marked_space(ctx, cs) || cs == f->reported) return;
  f->reported = cs;
  fz_colorspace *b = cs->u.separation.base;
  const vt_plate none = {0};
  for (int i = 0; i < cs->n && i < FZ_MAX_COLORS; ++i) {
    const char *name = fz_colorspace_colorant(ctx, cs, i);
    if (!name || plate_role(&none, -1, name) != VT_ROLE_NONE_PLATE) continue;
    float in[FZ_MAX_COLORS] = {0}, alt[FZ_MAX_COLORS] = {0};
    int kind = 0, n = 0;
    in[i] = 1;
    if (b && cs->u.separation.eval && b->n <= FZ_MAX_COLORS && (kind = kind_of_base(ctx, b)) != 0) {
      cs->u.separation.eval(ctx, cs->u.separation.tint, in, cs->n, alt, b->n);
      n = b->n;
    }
    f->plate->spot(f->plate->spot_self, name, kind, n, alt);
  }
}

/* Whether overprint keeps the object off ink `c`. */
static int ink_skips(fz_context *ctx, const vt_plate *p, int c, fz_colorspace *s, int indexed, const float *v,
                     fz_color_params cp, const vt_plate_use *u) {
  if (s->type == FZ_COLORSPACE_SEPARATION && !is_icc_marked_space(ctx, s)) {
    if (u->plated) return !u->mine[c];
    return p->process[c] < 0; /* drawn through its alternate, on the process plates */
  }
  if (p->process[c] < 0) return 1;
  if (s->type == FZ_COLORSPACE_CMYK && cp.opm && v && !indexed) return unit(v[p->process[c]]) == 0;
  return 0;
}

/* Whether the object is left off the plate: discovery draws nothing; a plate render leaves out the
   colorant None everywhere and, with overprint, what the PDF's overprint settings keep off every
   ink drawn. `v` is NULL for images and shadings. */
/* How many inks of a plate render overprint keeps the object off; -1 when it draws nothing
   (its colorants are all None). */
static int skipped_inks(fz_context *ctx, const vt_plate *p, fz_colorspace *s, int indexed, const float *v,
                        fz_color_params cp) {
  vt_plate_use u = {0, 0, {0, 0, 0}, {0, 0, 0}};
  if (s->type == FZ_COLORSPACE_SEPARATION && !is_icc_marked_space(ctx, s)) {
    u = plate_use(ctx, p, s, NULL);
    if (u.only_none) return -1;
  }
  if (!(p->overprint && cp.op)) return 0;
  int skipped = 0;
  for (int c = 0; c < p->count && c < 3; ++c) skipped += ink_skips(ctx, p, c, s, indexed, v, cp, &u);
  return skipped;
}

static void mark_process(const vt_plate *p, int first, int last) {
  for (int i = first; i <= last; ++i) p->inked[i] = 1;
}

/* Discovery: the inks an object of `cs` may put ink on, tints of 0 putting none. `v` is NULL for
   images and shadings, which may ink every channel of their space. Gray inks Black, DeviceCMYK
   its own channels, a spot colorant its spot (and, where it gets no plate, the process inks
   through its alternate, which the caller tells), All every ink; other spaces reach the process
   inks through a conversion, which may ink any of them. */
static void record_inks(fz_context *ctx, const vt_plate *p, fz_colorspace *cs, const float *v, int depth) {
  if (!p->inked || depth > 8) return;
  if (!cs) {
    mark_process(p, 0, 3);
    return;
  }
  switch (cs->type) {
    case FZ_COLORSPACE_GRAY:
      if (!v || unit(v[0]) < 1) mark_process(p, 3, 3);
      break;
    case FZ_COLORSPACE_CMYK:
      for (int i = 0; i < 4; ++i)
        if (!v || unit(v[i]) > 0) mark_process(p, i, i);
      break;
    case FZ_COLORSPACE_INDEXED: record_inks(ctx, p, cs->u.indexed.base, NULL, depth + 1); break;
    case FZ_COLORSPACE_SEPARATION:
      if (is_icc_marked_space(ctx, cs)) {
        if (cs->n == 1) mark_process(p, 3, 3);
        else if (cs->n == 4) record_inks(ctx, p, fz_device_cmyk(ctx), v, depth + 1);
        else mark_process(p, 0, 3);
        break;
      }
      for (int i = 0; i < cs->n && i < FZ_MAX_COLORS; ++i) {
        const char *name = fz_colorspace_colorant(ctx, cs, i);
        if (!name || (v && !(unit(v[i]) > 0)) || !strcmp(name, "None")) continue;
        int process = -1;
        for (int k = 0; k < 4; ++k)
          if (!strcmp(name, vt_process_names[k])) process = k;
        if (!strcmp(name, "All")) mark_process(p, 0, 4);
        else if (process >= 0) mark_process(p, process, process);
        else if (p->spot_inked) p->spot_inked(p->spot_self, name);
      }
      break;
    default: mark_process(p, 0, 3); break;
  }
}

int plate_skips(fz_context *ctx, vt_filter *f, fz_colorspace *cs, const float *v, fz_color_params cp) {
  const vt_plate *p = f->plate;
  if (!p) return 0;
  if (f->in_mask) return p->mode != 2; /* a mask's colours print no ink */
  if (p->mode == 1) {
    report_spots(ctx, f, cs, 0);
    record_inks(ctx, p, cs, v, 0);
  }
  if (!cs) return p->mode == 1;
  fz_colorspace *s = cs;
  int indexed = 0;
  if (s->type == FZ_COLORSPACE_INDEXED && s->u.indexed.base) {
    s = s->u.indexed.base;
    indexed = 1;
  }
  if (p->mode == 1) {
    for (size_t b = 0; b < p->batch_count; ++b) {
      const int skipped = skipped_inks(ctx, &p->batches[b], s, indexed, v, cp);
      if (skipped > 0 && skipped < p->batches[b].count) p->batch_split[b] = 1;
    }
    if (cp.op && p->overprinted && s->type == FZ_COLORSPACE_SEPARATION && !is_icc_marked_space(ctx, s))
      *p->overprinted = 1;
    return 1;
  }
  const int skipped = skipped_inks(ctx, p, s, indexed, v, cp);
  if (skipped < 0) return 1;
  if (skipped > 0 && skipped < p->count && p->split) *p->split = 1;
  return skipped == p->count;
}

/* The film of each channel of an image in a Separation or DeviceN space naming a plate: the
   darkest of the ink's colorants (All counting as one), white where it has none. */
fz_pixmap *plate_pixmap(fz_context *ctx, vt_filter *f, const fz_pixmap *pix) {
  fz_colorspace *cs = pix->colorspace;
  int mine[3][FZ_MAX_COLORS] = {{0}};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < cs->n; ++i) {
      const int role = plate_role(f->plate, channel_ink(f->plate, c), fz_colorspace_colorant(ctx, cs, i));
      mine[c][i] = role == VT_ROLE_MINE || role == VT_ROLE_ALL;
    }
  fz_pixmap *out = fz_new_pixmap(ctx, fz_device_rgb(ctx), pix->w, pix->h, NULL, 0);
  out->x = pix->x;
  out->y = pix->y;
  out->xres = pix->xres;
  out->yres = pix->yres;
  for (int y = 0; y < pix->h; ++y) {
    const unsigned char *s = pix->samples + (size_t)y * pix->stride;
    unsigned char *d = out->samples + (size_t)y * out->stride;
    for (int x = 0; x < pix->w; ++x, s += pix->n, d += 3)
      for (int c = 0; c < 3; ++c) {
        unsigned char tint = 0;
        for (int i = 0; i < cs->n; ++i)
          if (mine[c][i] && s[i] > tint) tint = s[i];
        d[c] = (unsigned char)(255 - tint);
      }
  }
  return out;
}
