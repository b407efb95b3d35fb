#pragma once
/* What the parts of the shim share. Every call into the PDF reader sits inside its own fz_try.
   Nothing here calls back into C++ except through the plain function pointers of shim.h's call
   tables and vt_message_fn, whose C++ side catches everything and answers with a status. Only the
   shim's C files include this header, and nothing it declares leaves the library. */

/* Debian's archive is built without ICC support; the reader's headers default to it, which
   changes the layout of the context, so the shim says what the archive was built with. */
#define FZ_ENABLE_ICC 0

#include "pdfread/shim.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#pragma GCC visibility push(hidden)

/* The reader's whole heap use under one budget. */
typedef struct {
  size_t used, peak, limit;
} vt_budget;

struct vt_pdf {
  vt_budget budget;
  fz_context *ctx;
  pdf_document *doc;
  vt_message_fn message;
  void *message_user;
  /* By object number, the component count of each ICC profile stream given a marked alternate
     (icc_marks.c), 0 for every other object. */
  unsigned char *marked;
  size_t marked_len;
};

struct vt_cookie {
  fz_cookie c;
};

static inline vt_rect to_rect(fz_rect r) { return (vt_rect){r.x0, r.y0, r.x1, r.y1}; }
static inline vt_matrix to_matrix(fz_matrix m) { return (vt_matrix){m.a, m.b, m.c, m.d, m.e, m.f}; }
static inline fz_matrix from_matrix(vt_matrix m) { return fz_make_matrix(m.a, m.b, m.c, m.d, m.e, m.f); }
static inline float unit(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; /* NaN gives 0 */ }

/* Page boxes (document.c). The reader turns a page box with a side under a point into the unit
   square at the origin, losing the page's place and its long side. While raised, the page's own
   media and crop boxes are its box with only the short side raised to a point, so that the
   reader's transform, bounds and page group follow it; `restore_box` puts the page's entries back
   and never throws. */
typedef struct {
  pdf_obj *media, *crop;
  int raised;
} vt_saved_box;
void raise_box(fz_context *ctx, pdf_page *page, vt_saved_box *saved);
void restore_box(fz_context *ctx, pdf_page *page, vt_saved_box *saved);

/* Marked ICC spaces (icc_marks.c): DeviceN alternates that let an ICC space's colours reach the
   filter with their own values, their colorants named VT_ICC_PREFIX, the stream's number and the
   colorant's. */
#define VT_ICC_PREFIX "vt-icc-"
/* Whether object `num` is a marked profile stream, with its component count in *n (may be NULL). */
int icc_marked(const vt_pdf *pdf, int num, int *n);
/* Marks every ICC profile stream the page reaches. */
void mark_page_icc(fz_context *ctx, vt_pdf *pdf, pdf_obj *page);
/* A space whose first colorant carries the marks' prefix. */
int is_icc_marked_space(fz_context *ctx, fz_colorspace *cs);

/* The colour filter (filter*.c): the device in front of the page renderer that hands colours,
   images and shadings to the colour calls and on as sRGB. */
typedef struct {
  fz_device super;
  fz_device *target;
  vt_pdf *pdf;
  const vt_color_calls *calls;
  void *self;
  int device[VT_COLOR_LAB + 1]; /* handles of the device spaces (and Lab) by kind; -2 until asked */
  int *icc; /* by object number, the handle of a marked ICC space; -2 until asked */
  /* The last image converted: repeated draws of one image (tiles, patterns) convert it once. */
  fz_image *last_src, *last_out;
  int last_w, last_h;
  /* A plate request, or NULL; the space whose spots discovery reported last. */
  const vt_plate *plate;
  fz_colorspace *reported;
  /* Soft masks being defined: their colours make a luminosity, not ink, so a plate render leaves
     them to the reader. */
  int in_mask;
} vt_filter;
fz_device *new_filter(fz_context *ctx, vt_pdf *pdf, fz_device *target, const vt_color_calls *calls, void *self,
                      const vt_plate *plate);
int device_handle(vt_filter *f, int kind, int n);
/* The handle of a marked ICC space; -2 when `cs` is no marked space. */
int icc_handle(fz_context *ctx, vt_filter *f, fz_colorspace *cs);
/* 1 with `rgb` set; 0 to hand the colour on as it is. */
int color_to_rgb(fz_context *ctx, vt_filter *f, fz_colorspace *cs, const float *v, float rgb[3], int depth);
void filter_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                       fz_color_params cp);
void filter_fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                       fz_color_params cp);

/* Plates (filter_plates.c): what a Separation or DeviceN space is to the inks of a plate render. */
typedef struct {
  int plated;    /* some colorant has a plate (or is All): the space is drawn by its colorants */
  int only_none; /* every colorant is None: nothing is drawn */
  int mine[3];   /* a colorant is channel c's ink, or All */
  float tint[3]; /* channel c's tint, for a colour */
} vt_plate_use;
vt_plate_use plate_use(fz_context *ctx, const vt_plate *p, fz_colorspace *cs, const float *v);
/* Whether the object is left off the plate; `v` is NULL for images and shadings. */
int plate_skips(fz_context *ctx, vt_filter *f, fz_colorspace *cs, const float *v, fz_color_params cp);
fz_pixmap *plate_pixmap(fz_context *ctx, vt_filter *f, const fz_pixmap *pix);

/* Our drawing device (device.c), the device of vt_device_calls; its path buffer serves the
   ink-aware device too. */
typedef struct {
  fz_device super;
  const vt_device_calls *calls;
  void *self;
  vt_path_el *els;
  size_t len, cap;
  int t3_depth;
  /* Fonts whose outlines the device holds, kept alive so that their addresses stay theirs. */
  fz_font **fonts;
  size_t font_count, font_cap;
} vt_dev;
/* The path's elements into d->els. */
void flatten_path(fz_context *ctx, vt_dev *d, const fz_path *path);
void dev_drop(fz_context *ctx, fz_device *dev);

/* A device call's answer: anything but 0 stops the run. */
static inline void check(fz_context *ctx, int result) {
  if (result != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "the measuring device failed");
}

/* Loads the page, drives a device made by `make` through `run`, and always drops both and puts the
   page's box back; the drawing and the ink-aware devices share it. */
typedef fz_device *(*vt_make_dev)(fz_context *ctx, void *arg);
typedef void (*vt_run_dev)(fz_context *ctx, pdf_page *page, fz_device *dev, fz_cookie *cookie, void *arg);
int run_page_device(vt_pdf *pdf, int number, vt_make_dev make, vt_run_dev run, void *arg, vt_cookie *cookie);

/* The ink-aware device (ink_*.c). A gradient's own function, found for the interpreter's
   shading: one function of n outputs or n of one output each, over the shading's domain. */
typedef struct {
  fz_shade *shade;
  pdf_function *fn[FZ_MAX_COLORS];
  int nfn, n;
  float t0, t1;
} vt_shade_fn;

typedef struct {
  vt_dev base; /* its path buffer; its calls stay unset */
  const vt_ink_calls *ink;
  vt_pdf *pdf;
  pdf_page *page;
  int annotations;
  /* The page's axial and radial shadings with their functions, looked up on the first gradient. */
  int fns_indexed;
  vt_shade_fn *fns;
  int fn_count, fn_cap;
} vt_ink_dev;

/* The colour as its own space holds it, indexed look-ups resolved; kind 0 for what cannot be read. */
void ink_color_of(fz_colorspace *cs, const float *v, vt_ink_color *out);
vt_ink_paint ink_paint(fz_colorspace *cs, const float *color, float alpha, fz_color_params cp);
vt_ink_stroke ink_stroke(const fz_stroke_state *s);
void ink_unread(fz_context *ctx, fz_device *dev, int what);

void ink_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                   const float *color, float alpha, fz_color_params cp);
void ink_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                     fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp);
void ink_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor);
void ink_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                          fz_matrix ctm, fz_rect scissor);

void ink_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                    fz_color_params cp);
/* Lets go of the shadings and functions found for the page. */
void drop_shade_fns(fz_context *ctx, vt_ink_dev *d);

void ink_fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                    fz_color_params cp);
void ink_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                         const float *color, float alpha, fz_color_params cp);
void ink_clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor);

void ink_begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
                    const float *bc, fz_color_params cp);
void ink_end_mask(fz_context *ctx, fz_device *dev);
/* The page's contents as the interpreter runs them, with the soft masks' /TR followed beside it. */
void run_contents_tracking_tr(fz_context *ctx, pdf_page *page, fz_device *dev, const char *usage,
                              fz_cookie *cookie);

#pragma GCC visibility pop
