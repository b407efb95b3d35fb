/* Every call into the PDF reader, each inside its own fz_try. Nothing here calls back into C++
   except through the plain function pointers of vt_device_calls and vt_message_fn, whose C++
   side catches everything and answers with a status. */

#include "pdf/frame/shim.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <stdlib.h>
#include <string.h>

/* [SECTION] counting allocator: the reader's whole heap use under one budget */

typedef struct {
  /* Sizes in bytes as the reader asked for them, without the headers. `used` never exceeds
     `limit`, so `limit - used` below cannot wrap round, and `peak` is the highest `used` has been. */
  size_t used, peak, limit;
} vt_budget;

/* Stored in front of each block so that freeing and resizing know its size. The union with
   max_align_t makes the address just behind the header as well aligned as malloc's own. */
typedef union {
  size_t size;
  max_align_t align;
} vt_header;

/* Refuses by returning NULL, as a failed malloc does. With limit 100 and used 90, a request for 10
   passes and one for 11 does not. The second test keeps the sum with the header from overflowing
   size_t. */
static void *budget_malloc(void *user, size_t size) {
  vt_budget *b = user;
  if (size > b->limit - b->used || size > SIZE_MAX - sizeof(vt_header)) return NULL;
  vt_header *h = malloc(sizeof(vt_header) + size);
  if (!h) return NULL;
  h->size = size;
  b->used += size;
  if (b->used > b->peak) b->peak = b->used;
  return h + 1;
}

static void budget_free(void *user, void *ptr) {
  if (!ptr) return;
  vt_budget *b = user;
  vt_header *h = (vt_header *)ptr - 1;
  b->used -= h->size;
  free(h);
}

/* Only the growth is tested against the budget. With limit 100 and used 80, a block of 30 may grow
   to 50 (used becomes 100) but not to 60. On NULL for a nonzero size the old block is still valid
   and still counted; size 0 frees it. */
static void *budget_realloc(void *user, void *ptr, size_t size) {
  if (!ptr) return budget_malloc(user, size);
  if (size == 0) {
    budget_free(user, ptr);
    return NULL;
  }
  vt_budget *b = user;
  vt_header *h = (vt_header *)ptr - 1;
  size_t old = h->size;
  if (size > old && (size - old > b->limit - b->used || size > SIZE_MAX - sizeof(vt_header))) return NULL;
  vt_header *n = realloc(h, sizeof(vt_header) + size);
  if (!n) return NULL;
  n->size = size;
  b->used = b->used - old + size;
  if (b->used > b->peak) b->peak = b->used;
  return n + 1;
}

/* [SECTION] documents */

struct vt_pdf {
  /* The allocator works on this member through a pointer, so the struct must stay at its address
     and outlive the context. */
  vt_budget budget;
  fz_context *ctx;
  pdf_document *doc;
  vt_message_fn message;
  void *message_user;
};

/* Defined only here, so callers outside hold just a pointer and use the vt_cookie functions below. */
struct vt_cookie {
  fz_cookie c;
};

/* Receives both warnings and errors, since vt_pdf_open registers it for the two. Messages are
   dropped while no receiver is set, which includes the time of opening. */
static void on_message(void *user, const char *message) {
  vt_pdf *pdf = user;
  if (pdf->message) pdf->message(pdf->message_user, message);
}

/* Uses plain malloc and not the context's allocator, so the text outlives the context and does not
   count against the budget. Gives NULL when memory runs out. */
static char *copy_text(const char *s) {
  size_t n = strlen(s);
  char *out = malloc(n + 1);
  if (out) memcpy(out, s, n + 1);
  return out;
}

/* On success `*out` owns the context and document until vt_pdf_close. On failure `*out` stays
   NULL, and `*message` holds a malloc'ed text only for VT_REJECTED, where it can still be NULL if
   copying failed. */
int vt_pdf_open(const unsigned char *data, size_t len, const char *password, size_t resource_limit,
                vt_pdf **out, char **message) {
  *out = NULL;
  *message = NULL;
  vt_pdf *pdf = calloc(1, sizeof *pdf);
  if (!pdf) return VT_ALLOC;
  pdf->budget.limit = resource_limit;
  fz_alloc_context alloc = {&pdf->budget, budget_malloc, budget_realloc, budget_free};
  /* The store of decoded resources may take a quarter of the budget; it gives memory back when
     an allocation would fail, so the rest stays free for the page being drawn. */
  pdf->ctx = fz_new_context(&alloc, NULL, resource_limit / 4);
  if (!pdf->ctx) {
    free(pdf);
    return VT_INTERNAL;
  }
  fz_context *ctx = pdf->ctx;
  fz_set_warning_callback(ctx, on_message, pdf);
  fz_set_error_callback(ctx, on_message, pdf);
  /* fz_try is built on setjmp, so locals that change inside it are volatile or passed to fz_var;
     otherwise their values could be lost when an error jumps to the always and catch blocks. */
  volatile int status = VT_OK;
  fz_stream *volatile stm = NULL;
  fz_var(stm);
  fz_try(ctx) {
    /* The stream reads straight from the caller's bytes, so `data` must stay valid for as long as
       the document is open. */
    stm = fz_open_memory(ctx, data, len);
    pdf->doc = pdf_open_document_with_stream(ctx, stm);
    /* A password is tried only if the document asks for one. A wrong one becomes a throw, so it
       takes the same way out as a damaged file: VT_REJECTED with a message. */
    if (pdf_needs_password(ctx, pdf->doc) && !pdf_authenticate_password(ctx, pdf->doc, password ? password : ""))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the document needs a password");
  }
  /* The document holds its own reference to the stream, so this one is given up whether opening
     worked or not. */
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) {
    /* The text belongs to the context and has to be copied before vt_pdf_close below drops that
       context. */
    status = VT_REJECTED;
    *message = copy_text(fz_caught_message(ctx));
  }
  if (status != VT_OK) {
    vt_pdf_close(pdf);
    return status;
  }
  *out = pdf;
  return VT_OK;
}

/* The order matters: the document is freed through the context, and the context's last frees still
   update the budget inside `pdf`, so the struct goes last. A half-opened one, with no document
   yet, is accepted too. */
void vt_pdf_close(vt_pdf *pdf) {
  if (!pdf) return;
  if (pdf->ctx) {
    pdf_drop_document(pdf->ctx, pdf->doc);
    fz_drop_context(pdf->ctx);
  }
  free(pdf);
}

void vt_pdf_memory(const vt_pdf *pdf, size_t *used, size_t *peak) {
  *used = pdf->budget.used;
  *peak = pdf->budget.peak;
}

/* Replaces the receiver for later messages; a null `fn` silences them. `user` is kept as a bare
   pointer, so it must stay valid until the next call here or until closing. */
void vt_pdf_set_messages(vt_pdf *pdf, vt_message_fn fn, void *user) {
  pdf->message = fn;
  pdf->message_user = user;
}

/* On VT_REJECTED `*count` is left as it was. */
int vt_pdf_page_count(vt_pdf *pdf, int *count) {
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  fz_try(ctx) { *count = pdf_count_pages(ctx, pdf->doc); }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

static vt_rect to_rect(fz_rect r) { return (vt_rect){r.x0, r.y0, r.x1, r.y1}; }
static vt_matrix to_matrix(fz_matrix m) { return (vt_matrix){m.a, m.b, m.c, m.d, m.e, m.f}; }
static fz_matrix from_matrix(vt_matrix m) { return fz_make_matrix(m.a, m.b, m.c, m.d, m.e, m.f); }

/* Gives 1 and fills `out` when the entry is an array, else 0 with `out` untouched, so callers can
   put in a fallback. With `inherit` the page's ancestors in the page tree are searched as well. It
   may throw, so it has to be called inside fz_try. */
static int read_box(fz_context *ctx, pdf_obj *page, pdf_obj *key, int inherit, vt_rect *out) {
  pdf_obj *box = inherit ? pdf_dict_get_inheritable(ctx, page, key) : pdf_dict_get(ctx, page, key);
  if (!pdf_is_array(ctx, box)) return 0;
  *out = to_rect(pdf_to_rect(ctx, box));
  return 1;
}

/* The reader turns a page box with a side under a point into the unit square at the origin,
   losing the page's place and its long side. While raised, the page's own media and crop boxes
   are its box with only the short side raised to a point, so that the reader's transform, bounds
   and page group follow it; `restore_box` puts the page's entries back. */
typedef struct {
  /* References held to the page's own entries. NULL means the page had no such entry itself, as
     when it inherits the box, and restoring then removes the entry instead of writing one. */
  pdf_obj *media, *crop;
  int raised;
} vt_saved_box;

/* Works out the visible box as the media box cut by the crop box, ignoring empty ones. A box of
   300 by 0.5 at the origin becomes 300 by 1. `saved` is cleared first, so restore_box does nothing
   if this returns early or throws before raising. */
static void raise_box(fz_context *ctx, pdf_page *page, vt_saved_box *saved) {
  memset(saved, 0, sizeof *saved);
  vt_rect raw;
  fz_rect box = fz_make_rect(0, 0, 612, 792);
  if (read_box(ctx, page->obj, PDF_NAME(MediaBox), 1, &raw)) {
    const fz_rect media = fz_make_rect(raw.x0, raw.y0, raw.x1, raw.y1);
    if (!fz_is_empty_rect(media)) box = media;
  }
  if (read_box(ctx, page->obj, PDF_NAME(CropBox), 1, &raw)) {
    const fz_rect crop = fz_make_rect(raw.x0, raw.y0, raw.x1, raw.y1);
    if (!fz_is_empty_rect(crop)) box = fz_intersect_rect(box, crop);
  }
  const float w = box.x1 - box.x0, h = box.y1 - box.y0;
  /* Boxes with both sides of a point or more need no change, and an empty intersection is left to
     the reader. Written as a negation, the test also returns for sides that are not numbers. */
  if (!(w > 0 && h > 0 && (w < 1 || h < 1))) return;
  if (w < 1) box.x1 = box.x0 + 1;
  if (h < 1) box.y1 = box.y0 + 1;
  /* Looked up without inheritance and kept before the puts below, which replace the entries and
     would otherwise release the old objects. */
  saved->media = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(MediaBox)));
  saved->crop = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(CropBox)));
  /* Set before the first put, so that an error between the two puts still leads to a restore. */
  saved->raised = 1;
  pdf_dict_put_rect(ctx, page->obj, PDF_NAME(MediaBox), box);
  pdf_dict_put_rect(ctx, page->obj, PDF_NAME(CropBox), box);
}

/* Deleting, rather than writing a null, lets a box inherited from the page tree apply again. The
   dictionary takes its own reference to `value`; the caller still drops the saved one. */
static void restore_entry(fz_context *ctx, pdf_obj *dict, pdf_obj *key, pdf_obj *value) {
  if (value) pdf_dict_put(ctx, dict, key, value);
  else pdf_dict_del(ctx, dict, key);
}

/* Never throws: called where the page is dropped. */
static void restore_box(fz_context *ctx, pdf_page *page, vt_saved_box *saved) {
  /* Makes the call harmless for a page that was not raised and for a second call. */
  if (!saved->raised) return;
  saved->raised = 0;
  fz_try(ctx) {
    restore_entry(ctx, page->obj, PDF_NAME(MediaBox), saved->media);
    restore_entry(ctx, page->obj, PDF_NAME(CropBox), saved->crop);
  }
  /* An error is swallowed because the callers are in fz_always and still have a page to drop. The
     saved references are released after this either way. */
  fz_catch(ctx) {}
  pdf_drop_obj(ctx, saved->media);
  pdf_drop_obj(ctx, saved->crop);
  saved->media = saved->crop = NULL;
}

/* The boxes are reported as the file has them, while `bounds` and `ctm` follow the raised box that
   rendering uses too. That is why the boxes are read before raise_box and the transform is asked
   for again after it. */
int vt_pdf_page_info(vt_pdf *pdf, int number, vt_page_info *out) {
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  pdf_page *volatile page = NULL;
  vt_saved_box saved = {0};
  fz_var(page);
  fz_var(saved);
  memset(out, 0, sizeof *out);
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf->doc, number);
    fz_rect media;
    fz_matrix ctm;
    pdf_page_transform(ctx, page, &media, &ctm);
    /* Without a media box array the reader's own choice, from the first pdf_page_transform, stands
       in. The crop box falls back to the media box, while art, trim and bleed are only flagged as
       absent and are not looked up in the page's ancestors. */
    if (!read_box(ctx, page->obj, PDF_NAME(MediaBox), 1, &out->media)) out->media = to_rect(media);
    if (!read_box(ctx, page->obj, PDF_NAME(CropBox), 1, &out->crop)) out->crop = out->media;
    out->has_art = read_box(ctx, page->obj, PDF_NAME(ArtBox), 0, &out->art);
    out->has_trim = read_box(ctx, page->obj, PDF_NAME(TrimBox), 0, &out->trim);
    out->has_bleed = read_box(ctx, page->obj, PDF_NAME(BleedBox), 0, &out->bleed);
    raise_box(ctx, page, &saved);
    pdf_page_transform(ctx, page, &media, &ctm);
    out->bounds = to_rect(pdf_bound_page(ctx, page));
    out->ctm = to_matrix(ctm);
  }
  fz_always(ctx) {
    /* Must come before the page is dropped, because restoring writes through page->obj. */
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

/* [SECTION] objects and optional content */

int vt_pdf_root(vt_pdf *pdf, vt_ref *root) {
  fz_context *ctx = pdf->ctx;
  /* Stays VT_MISSING unless the trailer's Root is a reference that leads to a dictionary. A
     catalog written directly into the trailer has no object number to return. */
  volatile int status = VT_MISSING;
  fz_try(ctx) {
    pdf_obj *ref = pdf_dict_get(ctx, pdf_trailer(ctx, pdf->doc), PDF_NAME(Root));
    if (pdf_is_indirect(ctx, ref) && pdf_is_dict(ctx, ref)) {
      root->num = pdf_to_num(ctx, ref);
      root->gen = pdf_to_gen(ctx, ref);
      status = VT_OK;
    }
  }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

/* An object stored directly in the file gives its type 'n' and offset; one inside an object stream
   has no offset of its own, so it gives 'o' and its printed text. For free, unknown or out of
   range numbers the result is VT_OK with type 0. A returned text is malloc'ed and belongs to the
   caller. */
int vt_pdf_object_source(vt_pdf *pdf, int num, int *type, int64_t *offset, char **text, size_t *len) {
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  char *volatile printed = NULL;
  fz_var(printed);
  *type = 0;
  *offset = 0;
  *text = NULL;
  *len = 0;
  fz_try(ctx) {
    if (num > 0 && num < pdf_xref_len(ctx, pdf->doc)) {
      pdf_xref_entry *entry = pdf_get_xref_entry(ctx, pdf->doc, num);
      if (entry && entry->type == 'n') {
        *type = 'n';
        *offset = entry->ofs;
      } else if (entry && entry->type == 'o') {
        pdf_obj *obj = pdf_load_object(ctx, pdf->doc, num);
        size_t n = 0;
        /* The inner try releases `obj` even when printing fails, and the error then goes on to the
           outer catch. */
        fz_try(ctx) { printed = pdf_sprint_obj(ctx, NULL, 0, &n, obj, 1, 0); }
        fz_always(ctx) { pdf_drop_obj(ctx, obj); }
        fz_catch(ctx) { fz_rethrow(ctx); }
        /* `printed` comes from the context's allocator and is freed below, so the caller gets a
           plain malloc copy. The extra byte ends the text with a zero and is not counted in
           `*len`. */
        char *copy = malloc(n + 1);
        if (!copy) fz_throw(ctx, FZ_ERROR_MEMORY, "object text");
        memcpy(copy, printed, n);
        copy[n] = 0;
        *type = 'o';
        *text = copy;
        *len = n;
      }
    }
  }
  fz_always(ctx) { fz_free(ctx, printed); }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

/* Gives 0 only when memory runs out; an absent or empty array gives 1 with no list. Room is made
   for every entry but only references are kept, so [5 0 R null 7 0 R] allocates three slots and
   ends with a count of 2. */
static int collect_refs(fz_context *ctx, pdf_obj *array, vt_ref **out, size_t *count) {
  int n = pdf_array_len(ctx, array);
  *out = NULL;
  *count = 0;
  if (n <= 0) return 1;
  *out = calloc((size_t)n, sizeof(vt_ref));
  if (!*out) return 0;
  for (int i = 0; i < n; ++i) {
    pdf_obj *item = pdf_array_get(ctx, array, i);
    if (!pdf_is_indirect(ctx, item)) continue;
    (*out)[*count].num = pdf_to_num(ctx, item);
    (*out)[*count].gen = pdf_to_gen(ctx, item);
    ++*count;
  }
  return 1;
}

/* `oc` ends up either filled or all zero. Its old contents are overwritten without being freed, so
   a used one must go through vt_oc_free first. The zeroing also lets vt_oc_free run after an error
   at any point. */
int vt_pdf_optional_content(vt_pdf *pdf, vt_oc *oc) {
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  memset(oc, 0, sizeof *oc);
  fz_try(ctx) {
    pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf->doc), PDF_NAME(Root));
    pdf_obj *props = pdf_dict_get(ctx, root, PDF_NAME(OCProperties));
    if (pdf_is_dict(ctx, props)) {
      oc->has_ocprops = 1;
      pdf_obj *d = pdf_dict_get(ctx, props, PDF_NAME(D));
      if (pdf_is_dict(ctx, d)) {
        oc->has_d = 1;
        /* Only the name OFF counts; a missing BaseState or any other value reads as not off. */
        oc->base_off = pdf_name_eq(ctx, pdf_dict_get(ctx, d, PDF_NAME(BaseState)), PDF_NAME(OFF));
        /* The lists are written straight into `oc`, so if the second one fails vt_oc_free still
           finds the first. */
        if (!collect_refs(ctx, pdf_dict_get(ctx, d, PDF_NAME(ON)), &oc->on, &oc->on_count) ||
            !collect_refs(ctx, pdf_dict_get(ctx, d, PDF_NAME(OFF)), &oc->off, &oc->off_count))
          fz_throw(ctx, FZ_ERROR_MEMORY, "optional content lists");
      } else {
        /* An array that is not there still reads as empty below. */
        oc->has_d = 0;
      }
      pdf_obj *groups = pdf_dict_get(ctx, props, PDF_NAME(OCGs));
      if (pdf_is_array(ctx, groups)) {
        oc->has_ocgs = 1;
        int n = pdf_array_len(ctx, groups);
        /* Counts the entries of the array as written, while group_count counts only the references
           to dictionaries. With five entries of which one is null, these are 5 and 4. */
        oc->ocgs_len = n > 0 ? (size_t)n : 0;
        if (n > 0) {
          oc->groups = calloc((size_t)n, sizeof(vt_ocg));
          if (!oc->groups) fz_throw(ctx, FZ_ERROR_MEMORY, "optional content groups");
        }
        for (int i = 0; i < n; ++i) {
          pdf_obj *item = pdf_array_get(ctx, groups, i);
          if (!pdf_is_indirect(ctx, item) || !pdf_is_dict(ctx, item)) continue;
          vt_ocg *g = &oc->groups[oc->group_count];
          g->ref.num = pdf_to_num(ctx, item);
          g->ref.gen = pdf_to_gen(ctx, item);
          pdf_obj *name = pdf_dict_get(ctx, item, PDF_NAME(Name));
          size_t len = 0;
          const char *bytes = pdf_is_string(ctx, name) ? pdf_to_string(ctx, name, &len) : "";
          /* Names that start with the UTF-16 byte order mark are converted to UTF-8. Others are
             passed on byte for byte, zero bytes included, so name_len is the length to use and not
             strlen. */
          if (len >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF) {
            bytes = pdf_to_text_string(ctx, name);
            len = strlen(bytes);
          }
          /* `bytes` still belongs to the reader, so the name is copied to outlive the object. */
          g->name = malloc(len + 1);
          if (!g->name) fz_throw(ctx, FZ_ERROR_MEMORY, "group name");
          memcpy(g->name, bytes, len);
          g->name[len] = 0;
          g->name_len = len;
          /* Raised only once the name is in place, because vt_oc_free releases the names of
             exactly this many groups. */
          ++oc->group_count;
        }
      }
    }
  }
  fz_catch(ctx) { status = VT_REJECTED; }
  if (status != VT_OK) vt_oc_free(oc);
  return status;
}

/* Zeroing at the end makes a second call harmless. */
void vt_oc_free(vt_oc *oc) {
  for (size_t i = 0; i < oc->group_count; ++i) free(oc->groups[i].name);
  free(oc->groups);
  free(oc->on);
  free(oc->off);
  memset(oc, 0, sizeof *oc);
}

/* [SECTION] cancelling */

vt_cookie *vt_cookie_new(void) { return calloc(1, sizeof(vt_cookie)); }
void vt_cookie_free(vt_cookie *cookie) { free(cookie); }
/* May be called from another thread while a page is being drawn. Relaxed order is enough, since
   the flag passes no other data along with it. */
void vt_cookie_abort(vt_cookie *cookie) { __atomic_store_n(&cookie->c.abort, 1, __ATOMIC_RELAXED); }
int vt_cookie_aborted(vt_cookie *cookie) { return __atomic_load_n(&cookie->c.abort, __ATOMIC_RELAXED); }
/* This count and the next are read without atomics, unlike the abort flag, so they are meant for
   after the run has returned. */
int vt_cookie_errors(vt_cookie *cookie) { return cookie->c.errors; }
int vt_cookie_incomplete(vt_cookie *cookie) { return cookie->c.incomplete; }

/* [SECTION] rasterising */

int vt_pdf_render(vt_pdf *pdf, int number, unsigned char *rgba, int w, int h, vt_matrix m,
                  const unsigned char background[4], vt_cookie *cookie) {
  /* `rgba` must hold w × h × 4 bytes. It is painted with the background before anything can fail,
     so even a page that does not load leaves the background in it. */
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  pdf_page *volatile page = NULL;
  fz_pixmap *volatile pix = NULL;
  fz_device *volatile dev = NULL;
  vt_saved_box saved = {0};
  fz_var(page);
  fz_var(pix);
  fz_var(dev);
  fz_var(saved);
  const unsigned a = background[3];
  /* The target is premultiplied, so the colour is scaled by alpha. Adding 127 rounds to nearest:
     201 at alpha 128 gives (25728 + 127) / 255 = 101, where plain division would give 100. */
  const unsigned char fill[4] = {(unsigned char)((background[0] * a + 127) / 255),
                                 (unsigned char)((background[1] * a + 127) / 255),
                                 (unsigned char)((background[2] * a + 127) / 255), (unsigned char)a};
  /* Widened before multiplying, so the product is not limited to the range of int. */
  const size_t count = (size_t)w * (size_t)h;
  if (a == 0) memset(rgba, 0, count * 4);
  else
    for (size_t i = 0; i < count; ++i) memcpy(rgba + 4 * i, fill, 4);
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf->doc, number);
    raise_box(ctx, page, &saved);
    /* The pixmap is laid over the caller's buffer with an alpha channel and rows of w * 4 bytes.
       Drawing therefore lands in `rgba` directly, and dropping the pixmap does not free it. */
    pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), w, h, NULL, 1, w * 4, rgba);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    pdf_run_page(ctx, page, dev, from_matrix(m), cookie ? &cookie->c : NULL);
    /* Finishes the drawing; after an error the device is only dropped. */
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) {
    const int code = fz_caught(ctx);
    status = code == FZ_ERROR_ABORT ? VT_CANCELLED : code == FZ_ERROR_MEMORY ? VT_ALLOC : VT_INTERNAL;
  }
  /* An aborted run can end without an error, leaving a partly drawn page and VT_OK. The flag is
     therefore asked as well, and it wins over any other status. */
  if (cookie && vt_cookie_aborted(cookie)) status = VT_CANCELLED;
  return status;
}

/* [SECTION] our own devices */

typedef struct {
  /* Has to be the first member: the callbacks get an fz_device pointer and cast it to vt_dev. */
  fz_device super;
  const vt_device_calls *calls;
  void *self;
  /* One buffer reused for path after path. What a callback receives is valid only until the next
     path or outline is collected. */
  vt_path_el *els;
  size_t len, cap;
  int t3_depth;
  /* Fonts whose outlines the device holds, kept alive so that their addresses stay theirs. */
  fz_font **fonts;
  size_t font_count, font_cap;
} vt_dev;

/* Keeps one reference per font, however many of its glyphs are sent. The address identifies the
   font to the C++ side, and a freed font's address could be given to another font. */
static void keep_font(fz_context *ctx, vt_dev *d, fz_font *font) {
  for (size_t i = 0; i < d->font_count; ++i)
    if (d->fonts[i] == font) return;
  if (d->font_count == d->font_cap) {
    size_t cap = d->font_cap ? d->font_cap * 2 : 16;
    d->fonts = fz_realloc(ctx, d->fonts, cap * sizeof(fz_font *));
    /* Set only after fz_realloc has returned. It throws on failure, and the device then still has
       its old array and matching capacity. */
    d->font_cap = cap;
  }
  d->fonts[d->font_count++] = fz_keep_font(ctx, font);
}

/* Kinds are 0 move, 1 line, 2 curve and 3 close; coordinates a kind does not use are zero.
   Capacity starts at 64 and doubles. */
static void push_el(fz_context *ctx, vt_dev *d, int kind, float x0, float y0, float x1, float y1, float x2, float y2) {
  if (d->len == d->cap) {
    size_t cap = d->cap ? d->cap * 2 : 64;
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

/* The null entries are the optional shorthand segments such as rectangles. The reader breaks these
   down into the four given ones, so no further kinds arise. */
static const fz_path_walker walker = {walk_move, walk_line, walk_curve, walk_close, NULL, NULL, NULL, NULL};

/* Replaces the buffer's contents with the path's segments. Curves stay curves and the points stay
   untransformed; the matrix goes to the callback separately. */
static void flatten_path(fz_context *ctx, vt_dev *d, const fz_path *path) {
  d->len = 0;
  fz_walk_path(ctx, path, &walker, d);
}

/* Turns a callback's refusal into an error of the reader. The C++ side must not throw through
   these C frames, so a status is its only way to stop. */
static void check(fz_context *ctx, int result) {
  if (result != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "the measuring device failed");
}

/* Without a stroke state the defaults are width 1 and miter limit 10. Of a dash pattern only its
   presence is passed on. */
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

/* Clips of any shape reach the C++ side as their bounding box, which can be larger than the true
   clip. */
static void push_clip_box(fz_context *ctx, vt_dev *d, fz_rect box) {
  check(ctx, d->calls->push_clip(d->self, to_rect(box)));
}

static void dev_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                          fz_rect scissor) {
  (void)even_odd; (void)scissor;
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_path(ctx, path, NULL, ctm));
}

static void dev_clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                                 fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  /* With the stroke given, the bounds include the line's width and not just the path itself. */
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_path(ctx, path, stroke, ctm));
}

static void send_outline(fz_context *ctx, vt_dev *d, fz_font *font, int gid) {
  fz_path *volatile outline = NULL;
  fz_var(outline);
  fz_try(ctx) {
    /* Before the address is handed over, so the font cannot go away while the C++ side holds its
       outline. */
    keep_font(ctx, d, font);
    outline = fz_outline_glyph(ctx, font, gid, fz_identity);
    /* Some glyphs have no outline. Clearing the length sends those as empty instead of repeating
       the path collected before. */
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
  /* A Type 3 glyph has no outline to hand over. The calls made by its content come back through
     this same device, already placed by `trm` and `ctm` together. */
  if (font->t3procs) {
    /* Glyphs that draw glyphs of their own font could recurse without end. */
    if (d->t3_depth >= 4) return;
    /* Counts the nesting. Content at depths 1 to 4 is drawn and a fifth level is skipped; the
       always block lowers the count even after an error. */
    ++d->t3_depth;
    fz_try(ctx) { fz_run_t3_glyph(ctx, font, gid, fz_concat(trm, ctm), &d->super); }
    fz_always(ctx) { --d->t3_depth; }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return;
  }
  /* Outlines are asked for once per font and glyph of a run: loading one runs the font's
     programs again. */
  int status = d->calls->glyph(d->self, font, gid, to_matrix(trm), to_matrix(ctm), alpha, s);
  /* A 2 asks for the outline, which is sent before the same glyph is offered again. A second 2 is
     not served: like any nonzero status it fails in check. */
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
      /* A negative id marks an item that stands for text only and has nothing to draw. */
      if (item->gid < 0) continue;
      /* The span's matrix carries the size and slant its items share; only the position comes from
         the item. */
      fz_matrix trm = span->trm;
      trm.e = item->x;
      trm.f = item->y;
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
  fz_stroke_state plain = {0};
  draw_glyphs(ctx, (vt_dev *)dev, text, stroke ? stroke : &plain, ctm, alpha);
}

static void dev_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  /* All the text of the call makes a single clip box, so one pop_clip undoes it. */
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_text(ctx, text, NULL, ctm));
}

static void dev_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                                 fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_text(ctx, text, stroke, ctm));
}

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
  /* For a matrix of 200 0 0 100 50 60 the box runs from (50, 60) to (250, 160). A rotated image
     gives the upright box around it. */
  check(ctx, d->calls->fill_image(d->self, to_rect(image_box(ctm)), alpha));
}

static void dev_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                                const float *color, float alpha, fz_color_params cp) {
  (void)img; (void)cs; (void)color; (void)cp;
  vt_dev *d = (vt_dev *)dev;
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

static void dev_end_mask(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->end_mask(d->self));
}

static void dev_begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated,
                            int knockout, int blendmode, float alpha) {
  (void)area; (void)cs; (void)isolated; (void)knockout; (void)blendmode;
  vt_dev *d = (vt_dev *)dev;
  /* Only the group's opacity is passed on; its area, blend mode, isolation and knockout are not. */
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
  check(ctx, d->calls->begin_tile(d->self, to_rect(fz_transform_rect(area, ctm))));
  return 1;
}

static void dev_end_tile(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  check(ctx, d->calls->end_tile(d->self));
}

/* Called by the reader when the device's last reference goes, after a failed run too. From here on
   the font addresses given to the C++ side may be reused. */
static void dev_drop(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  fz_free(ctx, d->els);
  d->els = NULL;
  for (size_t i = 0; i < d->font_count; ++i) fz_drop_font(ctx, d->fonts[i]);
  fz_free(ctx, d->fonts);
  d->fonts = NULL;
}

int vt_pdf_run_device(vt_pdf *pdf, int number, const vt_device_calls *calls, void *self, vt_cookie *cookie) {
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  pdf_page *volatile page = NULL;
  vt_dev *volatile d = NULL;
  vt_saved_box saved = {0};
  fz_var(page);
  fz_var(d);
  fz_var(saved);
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf->doc, number);
    /* The new device starts zeroed, so the buffers begin empty and the hooks not set below stay
       null, which the reader skips. */
    d = fz_new_derived_device(ctx, vt_dev);
    d->calls = calls;
    d->self = self;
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
    /* Raised here as in vt_pdf_render, so that both see the page with the same box. */
    raise_box(ctx, page, &saved);
    /* With the identity the callbacks get coordinates in the page's own space, one unit a point. */
    pdf_run_page(ctx, page, &d->super, fz_identity, cookie ? &cookie->c : NULL);
    fz_close_device(ctx, &d->super);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, (fz_device *)d);
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) {
    /* Unlike rendering, running out of memory is not told apart here and gives VT_INTERNAL. */
    status = fz_caught(ctx) == FZ_ERROR_ABORT ? VT_CANCELLED : VT_INTERNAL;
  }
  if (cookie && vt_cookie_aborted(cookie)) status = VT_CANCELLED;
  return status;
}
