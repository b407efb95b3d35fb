/* Opening a document under its own reader context, whose heap is counted against the caller's
   budget, so that a hostile file cannot take more than it was given; and what a page says of its
   boxes, measured the way it will be drawn. */

#include "pdfread/shim/internal.h"

#include <stdlib.h>
#include <string.h>

/* The counting allocator: each block carries its size in front of it. */
typedef union {
  size_t size;
  /* Pads the header so that the memory after it is aligned for any type, as malloc promises. */
  max_align_t align;
} vt_header;

static void *budget_malloc(void *user, size_t size) {
  vt_budget *b = user;
  /* Subtracting avoids the overflow that used + size could have; used never exceeds limit, so the
     difference cannot wrap. With limit 100 and used 70, a request for 40 fails since only 30
     remain. The header itself is not counted. */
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

/* Only growth is checked against the budget, and only by the difference: going from 40 to 60 bytes
   needs 20 free. On failure the old block stays valid and counted. */
static void *budget_realloc(void *user, void *ptr, size_t size) {
  if (!ptr) return budget_malloc(user, size);
  if (size == 0) {
    budget_free(user, ptr);
    return NULL;
  }
  vt_budget *b = user;
  vt_header *h = (vt_header *)ptr - 1;
  /* Read before realloc, which may release the old header. */
  size_t old = h->size;
  if (size > old && (size - old > b->limit - b->used || size > SIZE_MAX - sizeof(vt_header))) return NULL;
  vt_header *n = realloc(h, sizeof(vt_header) + size);
  if (!n) return NULL;
  n->size = size;
  b->used = b->used - old + size;
  if (b->used > b->peak) b->peak = b->used;
  return n + 1;
}

/* Silent until vt_pdf_set_messages is called, so warnings raised while the document is opening are
   not forwarded. */
static void on_message(void *user, const char *message) {
  vt_pdf *pdf = user;
  if (pdf->message) pdf->message(pdf->message_user, message);
}

static char *copy_text(const char *s) {
  size_t n = strlen(s);
  char *out = malloc(n + 1);
  if (out) memcpy(out, s, n + 1);
  return out;
}

/* The data is read in place, not copied, so it must outlive the vt_pdf. A message is set only for
   VT_REJECTED, is malloc'ed for the caller to free, and can be NULL if that copy fails. */
int vt_pdf_open(const unsigned char *data, size_t len, const char *password, size_t resource_limit,
                vt_pdf **out, char **message) {
  *out = NULL;
  *message = NULL;
  vt_pdf *pdf = calloc(1, sizeof *pdf);
  if (!pdf) return VT_ALLOC;
  /* Set before the context is created, whose own first allocations already go through the budget. */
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
  volatile int status = VT_OK;
  fz_stream *volatile stm = NULL;
  fz_var(stm);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, len);
    pdf->doc = pdf_open_document_with_stream(ctx, stm);
    if (pdf_needs_password(ctx, pdf->doc) && !pdf_authenticate_password(ctx, pdf->doc, password ? password : ""))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the document needs a password");
  }
  /* The document holds its own reference to the stream, so this one is dropped on success as well. */
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) {
    status = VT_REJECTED;
    *message = copy_text(fz_caught_message(ctx));
  }
  /* Closing waits until the try block is over because it destroys the context. The message lies
     outside the context's heap and survives. */
  if (status != VT_OK) {
    vt_pdf_close(pdf);
    return status;
  }
  *out = pdf;
  return VT_OK;
}

void vt_pdf_close(vt_pdf *pdf) {
  if (!pdf) return;
  if (pdf->ctx) {
    fz_free(pdf->ctx, pdf->marked);
    /* The document goes before its context, and pdf goes last because budget_free still updates
       the budget inside it. */
    pdf_drop_document(pdf->ctx, pdf->doc);
    fz_drop_context(pdf->ctx);
  }
  free(pdf);
}

void vt_pdf_memory(const vt_pdf *pdf, size_t *used, size_t *peak) {
  *used = pdf->budget.used;
  *peak = pdf->budget.peak;
}

void vt_pdf_set_messages(vt_pdf *pdf, vt_message_fn fn, void *user) {
  pdf->message = fn;
  pdf->message_user = user;
}

int vt_pdf_page_count(vt_pdf *pdf, int *count) {
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  fz_try(ctx) { *count = pdf_count_pages(ctx, pdf->doc); }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

/* Returns 0 and leaves out untouched if the entry is not an array. Media and crop boxes may be
   inherited from the page tree; the other boxes may not. */
static int read_box(fz_context *ctx, pdf_obj *page, pdf_obj *key, int inherit, vt_rect *out) {
  pdf_obj *box = inherit ? pdf_dict_get_inheritable(ctx, page, key) : pdf_dict_get(ctx, page, key);
  if (!pdf_is_array(ctx, box)) return 0;
  *out = to_rect(pdf_to_rect(ctx, box));
  return 1;
}

/* Stretches a visible page box thinner than one unit to one unit, for drawing and measuring alike.
   A box of 200 by 0.5 at (10, 20) becomes (10, 20) to (210, 21). */
void raise_box(fz_context *ctx, pdf_page *page, vt_saved_box *saved) {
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
  /* Pages of normal size are left alone, and so are empty results, such as a crop box lying
     outside the media box. */
  if (!(w > 0 && h > 0 && (w < 1 || h < 1))) return;
  if (w < 1) box.x1 = box.x0 + 1;
  if (h < 1) box.y1 = box.y0 + 1;
  /* Takes the page's own entries, not inherited ones, so that NULL records that the page had none. */
  saved->media = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(MediaBox)));
  saved->crop = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(CropBox)));
  /* Set before the writes, so that a throw between them still gets the first one undone. */
  saved->raised = 1;
  pdf_dict_put_rect(ctx, page->obj, PDF_NAME(MediaBox), box);
  pdf_dict_put_rect(ctx, page->obj, PDF_NAME(CropBox), box);
}

static void restore_entry(fz_context *ctx, pdf_obj *dict, pdf_obj *key, pdf_obj *value) {
  /* Deleting the entry, rather than leaving one behind, lets an inherited box show through again. */
  if (value) pdf_dict_put(ctx, dict, key, value);
  else pdf_dict_del(ctx, dict, key);
}

/* Never throws: called where the page is dropped. */
void restore_box(fz_context *ctx, pdf_page *page, vt_saved_box *saved) {
  if (!saved->raised) return;
  /* Cleared first, so a second call does nothing and the references are dropped once. */
  saved->raised = 0;
  fz_try(ctx) {
    restore_entry(ctx, page->obj, PDF_NAME(MediaBox), saved->media);
    restore_entry(ctx, page->obj, PDF_NAME(CropBox), saved->crop);
  }
  fz_catch(ctx) {}
  pdf_drop_obj(ctx, saved->media);
  pdf_drop_obj(ctx, saved->crop);
  saved->media = saved->crop = NULL;
}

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
    /* The file's boxes are read before raise_box rewrites them. A missing media box falls back to
       the one the library uses, a missing crop box to the media box. */
    if (!read_box(ctx, page->obj, PDF_NAME(MediaBox), 1, &out->media)) out->media = to_rect(media);
    if (!read_box(ctx, page->obj, PDF_NAME(CropBox), 1, &out->crop)) out->crop = out->media;
    out->has_art = read_box(ctx, page->obj, PDF_NAME(ArtBox), 0, &out->art);
    out->has_trim = read_box(ctx, page->obj, PDF_NAME(TrimBox), 0, &out->trim);
    out->has_bleed = read_box(ctx, page->obj, PDF_NAME(BleedBox), 0, &out->bleed);
    raise_box(ctx, page, &saved);
    /* Computed again on the raised boxes, so that bounds and ctm match what run_page_device draws. */
    pdf_page_transform(ctx, page, &media, &ctm);
    out->bounds = to_rect(pdf_bound_page(ctx, page));
    out->ctm = to_matrix(ctm);
  }
  fz_always(ctx) {
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

/* Cancelling a render or a run, from any thread. */
vt_cookie *vt_cookie_new(void) { return calloc(1, sizeof(vt_cookie)); }
void vt_cookie_free(vt_cookie *cookie) { free(cookie); }
/* Touches only the flag, never the context, so another thread may call it during a run. Relaxed
   order is enough since no other data depends on it. Nothing here clears the flag, so a reused
   cookie cancels the next run too. */
void vt_cookie_abort(vt_cookie *cookie) { __atomic_store_n(&cookie->c.abort, 1, __ATOMIC_RELAXED); }
int vt_cookie_aborted(vt_cookie *cookie) { return __atomic_load_n(&cookie->c.abort, __ATOMIC_RELAXED); }
int vt_cookie_errors(vt_cookie *cookie) { return cookie->c.errors; }
int vt_cookie_incomplete(vt_cookie *cookie) { return cookie->c.incomplete; }
