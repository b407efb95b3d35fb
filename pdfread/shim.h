#pragma once
/* The only door to the PDF reader. Its errors unwind by longjmp, so every call into it happens in
   the C files of shim/: no C++ frame, and so no destructor, ever lies between a throw and the
   catch that receives it. Each function returns a vt_status; callbacks into C++ return 0 for
   success and anything else for a failure, which the device turns into a reader exception.
   Frame-internal: included by pdfread only. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum vt_status { VT_OK = 0, VT_REJECTED = 1, VT_INTERNAL = 2, VT_ALLOC = 3, VT_CANCELLED = 4, VT_MISSING = 5 };

typedef struct vt_pdf vt_pdf;
typedef struct vt_cookie vt_cookie;
typedef struct { double x0, y0, x1, y1; } vt_rect;
typedef struct { double a, b, c, d, e, f; } vt_matrix;
typedef struct { int num, gen; } vt_ref;

/* Called with every warning and error text the reader reports while a call runs. */
typedef void (*vt_message_fn)(void *user, const char *message);

/* Opens a document over `data`, which must outlive it. The reader's allocations are counted
   against `resource_limit` bytes. On VT_REJECTED, *message holds the reader's text (free()). */
int vt_pdf_open(const unsigned char *data, size_t len, const char *password, size_t resource_limit,
                vt_pdf **out, char **message);
void vt_pdf_close(vt_pdf *pdf);
/* The bytes the reader holds now and the most it held (its counting allocator). */
void vt_pdf_memory(const vt_pdf *pdf, size_t *used, size_t *peak);
void vt_pdf_set_messages(vt_pdf *pdf, vt_message_fn fn, void *user);

int vt_pdf_page_count(vt_pdf *pdf, int *count);

typedef struct {
  vt_rect bounds;   /* the rendered page: user space through ctm; a side under a point raised to one */
  vt_matrix ctm;    /* user space to the rendered space, y down, rotation applied */
  vt_rect media, crop, art, trim, bleed;  /* user space; crop defaults to media */
  int has_art, has_trim, has_bleed;
} vt_page_info;
int vt_pdf_page_info(vt_pdf *pdf, int page, vt_page_info *out);

/* The trailer's Root reference (VT_MISSING when it is not an indirect reference to a dictionary). */
int vt_pdf_root(vt_pdf *pdf, vt_ref *root);
/* Where object `num` lives: *type 'n' with *offset in the file, 'o' (inside an object stream)
   with *text the reader's serialisation of its value (free()), or 0 when it has no entry. */
int vt_pdf_object_source(vt_pdf *pdf, int num, int *type, int64_t *offset, char **text, size_t *len);

typedef struct {
  vt_ref ref;
  char *name; /* the Name string's bytes (UTF-16 with a byte order mark decoded to UTF-8) */
  size_t name_len;
} vt_ocg;
typedef struct {
  int has_ocprops, has_ocgs, has_d, base_off;
  size_t ocgs_len; /* entries of OCGs, references to dictionaries or not */
  vt_ocg *groups; size_t group_count;
  vt_ref *on; size_t on_count;
  vt_ref *off; size_t off_count;
} vt_oc;
int vt_pdf_optional_content(vt_pdf *pdf, vt_oc *out);
void vt_oc_free(vt_oc *oc);

vt_cookie *vt_cookie_new(void);
void vt_cookie_free(vt_cookie *cookie);
/* May be called from any thread while a render runs. */
void vt_cookie_abort(vt_cookie *cookie);
int vt_cookie_aborted(vt_cookie *cookie);
int vt_cookie_errors(vt_cookie *cookie);
int vt_cookie_incomplete(vt_cookie *cookie);

/* The colour spaces a colour filter is asked about, once each per render: what remains of a
   colour after indexed look-ups and tint transforms. */
enum vt_color_kind { VT_COLOR_GRAY = 1, VT_COLOR_RGB = 3, VT_COLOR_CMYK = 4, VT_COLOR_ICC = 5, VT_COLOR_LAB = 6 };

/* A colour filter: colours reach the page renderer as sRGB after passing through it. */
typedef struct {
  /* A space of `kind` with `n` components; for VT_COLOR_ICC the embedded profile's bytes (valid
     during the call). Returns a handle of 0 or more, or -1 to leave the space's colours to the
     reader. */
  int (*space)(void *self, int kind, int n, const unsigned char *icc, size_t icc_len);
  /* One colour of n components in 0..1 (Lab: L in 0..100, a and b as they are) into three sRGB
     components in 0..1; 0 on success. */
  int (*color)(void *self, int handle, const float *in, float rgb[3]);
  /* `count` pixels of n bytes each (`in_stride` bytes apart, count × in_stride bytes) into R, G, B
     bytes (`out_stride` bytes apart, count × out_stride bytes); 0 on success. */
  int (*pixels)(void *self, int handle, const unsigned char *in, size_t in_stride, unsigned char *out,
                size_t out_stride, size_t count);
} vt_color_calls;

/* Draws page `page` through `m` (after the page's own transform) into `rgba`, premultiplied,
   w × h pixels, first filled with the premultiplied background. With `colors`, every colour,
   image and shading is handed to them on its way to the renderer. VT_ALLOC: the memory budget ran
   out and the drawing stopped where it was. */
int vt_pdf_render(vt_pdf *pdf, int page, unsigned char *rgba, int w, int h, vt_matrix m,
                  const unsigned char background[4], vt_cookie *cookie, const vt_color_calls *colors,
                  void *color_self);

/* A plate request of a filtered render. Discovery (mode 1) draws nothing and reports every spot
   colorant the page's colours, images and shadings name, with its alternate at full tint (a space
   kind of vt_color_kind, its component count and values). A plate render (mode 2) draws up to three
   inks at once as film on white, the first in red, the second in green, the third in blue (the
   channels past `count` repeat the first, so that one ink is grey): colours of Separation and DeviceN spaces naming a plate (a
   process name, a spot of `separated`, or All) give each ink's tint directly; other spaces reach
   the colour calls, whose answer is the film of each ink. Cyan, Magenta and Yellow drawn together
   blend the non-separable modes as the complements of one colour; `normal_nonseparable` draws those
   modes as Normal, as spots blend. With `overprint`, objects that leave every ink drawn untouched
   under the PDF's overprint settings are not drawn; one that leaves some untouched and not others
   is drawn and sets `*split`, and such a render holds only for its inks drawn one at a time;
   discovery tells that beforehand for the renders of `batches`. */
typedef struct vt_plate {
  int mode;
  void (*spot)(void *self, const char *name, int alt_kind, int alt_n, const float *alt);
  void *spot_self;
  int count;             /* inks drawn, 1..3 */
  int process[3];        /* 0..3 for Cyan, Magenta, Yellow, Black; -1 for a spot */
  const char *name[3];   /* the spot's name as the reader holds it, for a spot */
  const char *const *separated; /* the spots with plates of their own */
  size_t separated_count;
  int overprint;
  int normal_nonseparable;
  int *split;            /* may be NULL */
  /* Discovery sets batch_split[b] where batch b's render would set its split (the batches' spot
     names play no part in it), and *overprinted when some object of a Separation or DeviceN space
     is painted with overprint; may be NULL. */
  const struct vt_plate *batches;
  size_t batch_count;
  int *batch_split;
  int *overprinted;
  /* Discovery sets inked[i] where some object may put ink on process ink i (0..3) and inked[4]
     where one paints All, calls spot_inked (with spot_self) for each spot colorant painted with a
     tint above 0, and sets *ink_blend where a group blends in Difference, Exclusion or a
     non-separable mode, which can make ink where no colour has any; each may be NULL. Gray inks
     Black, DeviceCMYK its channels, and other spaces, converted, any process ink. */
  int *inked;
  void (*spot_inked)(void *self, const char *name);
  int *ink_blend;
} vt_plate;

/* vt_pdf_render with a plate request (colours are required). */
int vt_pdf_render_plate(vt_pdf *pdf, int page, unsigned char *rgba, int w, int h, vt_matrix m,
                        const unsigned char background[4], vt_cookie *cookie, const vt_color_calls *colors,
                        void *color_self, const vt_plate *plate);

/* The output intents to consider for a page: the page's OutputIntents array, else the catalog's,
   its first `max` dictionaries. Texts are the string entries' bytes (has_text 0 when the entry is
   missing or not a string). */
typedef struct {
  int pdfx; /* S is the name GTS_PDFX */
  char *text[4]; /* OutputConditionIdentifier, OutputCondition, RegistryName, Info */
  size_t text_len[4];
  int has_text[4];
} vt_intent;
int vt_pdf_output_intents(vt_pdf *pdf, int page, size_t max, vt_intent **out, size_t *count);
void vt_intents_free(vt_intent *intents, size_t count);
/* The decoded DestOutputProfile stream of intent `index` of that list: VT_MISSING when it is no
   stream, VT_REJECTED when it cannot be decoded or decodes to more than `limit` bytes. */
int vt_pdf_intent_profile(vt_pdf *pdf, int page, size_t max, size_t index, size_t limit, unsigned char **data,
                          size_t *len);

/* A path as elements: kind 0 move, 1 line, 2 cubic, 3 close; p holds 1 or 3 points. */
typedef struct { int kind; float p[6]; } vt_path_el;
typedef struct {
  float width, miter;
  int start_cap, end_cap; /* 0 butt, 1 round, 2 square, 3 triangle */
  int join;               /* 0 miter, 1 round, 2 bevel, 3 miter (XPS) */
  int dashed;
} vt_stroke;

/* The drawing calls a device of ours receives; each returns 0, or nonzero to stop the run.
   Boxes are in device space; paths come with the transform that places them. */
typedef struct {
  int (*fill_path)(void *self, const vt_path_el *els, size_t n, vt_matrix ctm, int even_odd, float alpha, int glyph);
  int (*stroke_path)(void *self, const vt_path_el *els, size_t n, const vt_stroke *stroke, vt_matrix ctm,
                     float alpha, int glyph);
  int (*push_clip)(void *self, vt_rect box);
  int (*pop_clip)(void *self);
  int (*begin_mask)(void *self, vt_rect area);
  int (*end_mask)(void *self);
  int (*begin_group)(void *self, float alpha);
  int (*end_group)(void *self);
  int (*fill_image)(void *self, vt_rect box, float alpha);
  int (*fill_shade)(void *self, vt_rect box, float alpha);
  int (*begin_tile)(void *self, vt_rect area);
  int (*end_tile)(void *self);
  int (*ignore_text)(void *self);
  /* A glyph of an outline font: 0 when handled, 2 when the device wants its outline first (sent
     by glyph_outline in glyph space, once per font and glyph of a run). */
  int (*glyph)(void *self, const void *font, int gid, vt_matrix trm, vt_matrix ctm, float alpha, const vt_stroke *stroke);
  int (*glyph_outline)(void *self, const void *font, int gid, const vt_path_el *els, size_t n);
} vt_device_calls;

/* Runs page `page` (through its own transform only) into the device. */
int vt_pdf_run_device(vt_pdf *pdf, int page, const vt_device_calls *calls, void *self, vt_cookie *cookie);

/* [ink run] The drawing calls of an ink-aware device: colours come in their own spaces (indexed
   look-ups resolved), with the paint's opacity and the overprint settings the interpreter applies
   to that operation. Blend modes, isolation and knockout arrive with groups only: the interpreter
   wraps an object drawn in another blend mode in a group of its own. */
enum vt_ink_kind { VT_INK_GRAY = 1, VT_INK_RGB = 3, VT_INK_CMYK = 4, VT_INK_LAB = 6, VT_INK_COLORANTS = 7 };
typedef struct {
  int kind;          /* 0: a space the device cannot read */
  int n;             /* values; for VT_INK_COLORANTS, colorants of `space` */
  float v[32];       /* Lab: L in 0..100, a and b as they are; others 0..1 as the reader holds them */
  const void *space; /* the Separation or DeviceN space, for vt_ink_colorant and vt_ink_alternate */
  int device_cmyk;   /* the colour was given in DeviceCMYK itself */
} vt_ink_color;
typedef struct {
  vt_ink_color color;
  float alpha;
  int op, opm; /* overprint of this operation, overprint mode 1 */
} vt_ink_paint;
typedef struct {
  float width, miter;
  int start_cap, end_cap, join; /* as vt_stroke */
  int dash_len;                 /* at most 32 */
  float dash[32], phase;
} vt_ink_stroke;
/* An axial (type 2) or radial (type 3) shading: its coordinates (x0 y0 r0 x1 y1 r1; radii 0 for
   axial), extend flags, whether it has a background (its colour in `background`) or a bounding box
   (`bbox`, in the shading's space), the transform from its own space to the page, its colour space (values zero), and its function sampled at 256 evenly spaced
   points of its domain, `n` values each, `stride` floats apart. */
typedef struct {
  int type;
  float coords[6];
  int extend[2];
  int has_background, has_bbox;
  vt_matrix matrix;
  vt_ink_color space, background;
  vt_rect bbox;
  const float *samples;
  int n, stride;
  const void *function; /* the shading's own function for vt_ink_shade_eval, NULL when not found */
} vt_ink_shade;
/* The function of a shading handed to an ink device at t (0 to 1 of its domain), `n` values; 0 when
   it cannot be evaluated. */
int vt_ink_shade_eval(vt_pdf *pdf, const void *function, float t, float *out, int n);

/* A shading the device rasterises: function-based (type 1) or a mesh (types 4 to 7). Its space,
   background and bounding box as for vt_ink_shade; `matrix` its space to the page. A mesh whose
   vertices carry one parametric value (`parametric`) has its function sampled at 256 points of its
   domain in `samples` (`n` values each, `stride` floats apart); otherwise vertices carry the space's
   `n` components. `shade` and `ctm` are for vt_ink_mesh_triangles during the call. */
typedef struct {
  int type;
  vt_matrix matrix;
  vt_ink_color space, background;
  int has_background, has_bbox;
  vt_rect bbox;
  int parametric;
  const float *samples;
  int n, stride;
  const void *shade;
  vt_matrix ctm;
} vt_ink_mesh;
/* One triangle in page space: x, y of its three corners and their values, `n` each (the
   components, or the parametric value from 0 to 1 of the function's domain); nonzero stops. */
typedef int (*vt_ink_triangle_fn)(void *arg, const float xy[6], const float *values, int n);
/* The mesh's triangles as the interpreter tessellates them, in order, during the call that handed
   the mesh over; 0 when `fn` stopped them or the data failed part way. */
int vt_ink_mesh_triangles(vt_pdf *pdf, const vt_ink_mesh *mesh, vt_ink_triangle_fn fn, void *arg);

/* One glyph of a text object: its id, the transform from glyph space (one unit per em) to user
   space with the glyph's origin as translation, the user-to-page transform, its font's key (the MD5
   of the font's program, marked when the interpreter put a substitute in place of the program) and
   font (for vt_ink_font_data during the call), its Unicode as UTF-8 (length 0 when it has none),
   its advance in thousandths of an em, and its outline in glyph space (NULL until the device asks
   for it). */
typedef struct {
  int gid;
  vt_matrix trm, ctm;
  unsigned char key[16];
  int has_key;
  const void *font;
  const char *text;
  int text_len;
  float advance;
  const vt_path_el *els;
  size_t n;
} vt_ink_glyph;
enum vt_ink_glyph_mode { VT_GLYPH_FILL = 0, VT_GLYPH_STROKE = 1, VT_GLYPH_CLIP = 2, VT_GLYPH_CLIP_STROKE = 3 };

/* A raster image decoded: `n` components a pixel (no alpha), rows `stride` bytes apart, first to
   last; its space (values zero; converted to sRGB when it is no grey, CMYK, Separation or DeviceN
   space, `converted` then set); its colour-key mask, one byte a pixel, NULL when it has none (the
   interpreter clips an image by its soft mask through clip_mask); the transform from the unit square to the page; and what the
   stream says of its encoding: its raw bytes when its one filter is DCTDecode without parameters
   (`jpeg`, NULL otherwise), its Width and Height, BitsPerComponent, and whether its Decode is the
   default one (`decode_default`) or inverts every component (`decode_inverted`). */
typedef struct {
  int w, h, n;
  size_t stride;
  const unsigned char *samples;
  vt_ink_color space;
  int converted;
  const unsigned char *mask;
  int mask_w, mask_h;
  size_t mask_stride;
  vt_matrix ctm;
  const unsigned char *jpeg;
  size_t jpeg_len;
  int stream_w, stream_h, bpc;
  int decode_default, decode_inverted;
} vt_ink_image;

/* What the device does not read yet: text (1, Type 3 glyphs in a clip), images (2, unused), shadings (3). */
typedef struct {
  int (*fill_path)(void *self, const vt_path_el *els, size_t n, vt_matrix ctm, int even_odd, const vt_ink_paint *paint);
  int (*stroke_path)(void *self, const vt_path_el *els, size_t n, const vt_ink_stroke *stroke, vt_matrix ctm,
                     const vt_ink_paint *paint);
  int (*clip_path)(void *self, const vt_path_el *els, size_t n, vt_matrix ctm, int even_odd);
  int (*clip_stroke_path)(void *self, const vt_path_el *els, size_t n, const vt_ink_stroke *stroke, vt_matrix ctm);
  int (*pop_clip)(void *self);
  /* The backdrop is NULL for an alpha mask or a luminosity mask without one; `transfer` the mask's
     transfer function at i / 255 for i 0..255, NULL for none (Identity). */
  int (*begin_mask)(void *self, int luminosity, const vt_ink_color *backdrop, const unsigned char *transfer);
  int (*end_mask)(void *self);
  int (*begin_group)(void *self, int isolated, int knockout, int blend, float alpha);
  int (*end_group)(void *self);
  int (*unread)(void *self, int what);
  /* Axial and radial shadings; function-based and mesh ones go to fill_mesh. */
  int (*fill_gradient)(void *self, const vt_ink_shade *shade, const vt_ink_paint *paint);
  /* A glyph filled, stroked (with `stroke`) or added to the clip of a text object (its fill or its
     stroke); answers 2 to be
     called again with the glyph's outline. A clipping text object ends with clip_text, which opens
     the clip its glyphs make (closed by pop_clip). */
  int (*glyph)(void *self, const vt_ink_glyph *g, int mode, const vt_ink_paint *paint, const vt_ink_stroke *stroke);
  int (*clip_text)(void *self);
  /* A filled or stroked Type 3 glyph (no key, font or outline): its procedure's drawing follows,
     then type3_end. `shape_only` for a glyph declared with d1, whose shapes take `paint`; `clip`
     for a glyph of a clipping text object (not a stroked one), whose shapes add to its clip. */
  int (*type3_begin)(void *self, const vt_ink_glyph *g, int shape_only, const vt_ink_paint *paint, int clip);
  int (*type3_end)(void *self);
  /* A raster image painted with the operation's opacity and overprint (`paint`, colour unset); one
     that cannot be decoded comes with `samples` NULL. */
  int (*fill_image)(void *self, const vt_ink_image *image, const vt_ink_paint *paint);
  /* A clip by coverage (a soft mask or stencil as one byte a pixel, `samples` NULL when it cannot
     be decoded), closed by pop_clip. */
  int (*clip_mask)(void *self, const vt_ink_image *coverage);
  /* A stencil mask (image mask) painted with `paint`: its coverage as for clip_mask. */
  int (*fill_stencil)(void *self, const vt_ink_image *coverage, const vt_ink_paint *paint);
  /* A tiling pattern filling the current clip: `area` (pattern space) to cover with cells of `view`
     (pattern space) repeated every `xstep`, `ystep` (not negative), `ctm` pattern space to the page;
     the cell's drawing follows once, in the place of the tile at the origin, then end_tile. */
  int (*begin_tile)(void *self, vt_rect area, vt_rect view, float xstep, float ystep, vt_matrix ctm);
  int (*end_tile)(void *self);
  /* A function-based or mesh shading painted in the current clip, as fill_gradient's. */
  int (*fill_mesh)(void *self, const vt_ink_mesh *mesh, const vt_ink_paint *paint);
} vt_ink_calls;

/* Runs page `page` into an ink-aware device, for printing: the page's contents only, or with
   `annotations` its printable annotations' appearances too. */
int vt_pdf_run_inks(vt_pdf *pdf, int page, const vt_ink_calls *calls, void *self, vt_cookie *cookie, int annotations);
/* Colorant `i` of a Separation or DeviceN space handed to an ink device (NULL past its count). */
const char *vt_ink_colorant(const void *space, int i);
/* Colorant `i`'s alternate at full tint, during the device call that handed the space over: 4 with
   CMYK in out[0..3], 3 with sRGB in out[0..2], 6 with Lab, 0 when it has none that can be read. */
int vt_ink_alternate(vt_pdf *pdf, const void *space, int i, float out[4]);
/* The program of a glyph's font during the call that handed it over: 1 with its bytes, `usable`
   cleared where the interpreter put a substitute of its own in place of a missing program; 0 when
   the font has no program. */
int vt_ink_font_data(vt_pdf *pdf, const void *font, const unsigned char **data, size_t *len, int *usable);
/* The page's annotations that would print (print flag set, hidden clear) with a normal appearance. */
int vt_pdf_printable_annotations(vt_pdf *pdf, int page, int *count);

#ifdef __cplusplus
}
#endif
