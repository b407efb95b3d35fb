/* Every call into the PDF reader, each inside its own fz_try. Nothing here calls back into C++
   except through the plain function pointers of vt_device_calls and vt_message_fn, whose C++
   side catches everything and answers with a status. */

#include "pdfread/shim.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* [SECTION] counting allocator: the reader's whole heap use under one budget */

typedef struct {
  /* used counts the sizes callers asked for, without the headers in front of the blocks. Since a
     request is granted only when it fits in limit - used, used stays at or below limit and that
     subtraction can't wrap. peak follows the highest value used has had and is not lowered again. */
  size_t used, peak, limit;
} vt_budget;

/* Sits directly in front of each block handed out, so that freeing and resizing can find the size
   that was charged. The max_align_t member pads the header to a multiple of the strictest
   alignment; without it the address after the header could be misaligned for the types MuPDF
   stores there. */
typedef union {
  size_t size;
  max_align_t align;
} vt_header;

static void *budget_malloc(void *user, size_t size) {
  vt_budget *b = user;
  /* Compared by subtraction because used + size could wrap round and pass. With limit 100 and used
     90, a request for 10 is granted and one for 11 gets NULL. The second test does the same for
     adding the header to a very large size. */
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
  /* Steps back from the caller's pointer to the header written by budget_malloc or budget_realloc,
     so only pointers from those two may come here. The header must be read before free takes the
     block away. */
  vt_header *h = (vt_header *)ptr - 1;
  b->used -= h->size;
  free(h);
}

/* Follows the usual realloc contract: a NULL pointer allocates, size 0 frees and answers NULL, and
   a failure leaves the old block and its charge untouched, so the caller still owns it. */
static void *budget_realloc(void *user, void *ptr, size_t size) {
  if (!ptr) return budget_malloc(user, size);
  if (size == 0) {
    budget_free(user, ptr);
    return NULL;
  }
  vt_budget *b = user;
  vt_header *h = (vt_header *)ptr - 1;
  size_t old = h->size;
  /* Only growth is held against the budget, and only by the difference: growing a block from 40 to
     60 needs 20 free. Shrinking skips the test, so memory can be given back even when the budget
     is used up. */
  if (size > old && (size - old > b->limit - b->used || size > SIZE_MAX - sizeof(vt_header))) return NULL;
  vt_header *n = realloc(h, sizeof(vt_header) + size);
  if (!n) return NULL;
  /* realloc has carried the old header along, so it must be rewritten with the new size; otherwise
     budget_free would later give back the wrong amount. */
  n->size = size;
  /* The old size is taken off first: used includes it, so the step can't go below zero, and the
     result is at most the limit just tested. From used 100, a block going from 40 to 60 gives 120. */
  b->used = b->used - old + size;
  if (b->used > b->peak) b->peak = b->used;
  return n + 1;
}

/* [SECTION] documents */

struct vt_pdf {
  /* The MuPDF context holds the address of this member as its allocator's user pointer. The struct
     must therefore stay at one address and outlive ctx, which is why vt_pdf_close frees it last. */
  vt_budget budget;
  fz_context *ctx;
  pdf_document *doc;
  /* Read afresh for each message by on_message, so vt_pdf_set_messages takes effect at once. NULL
     drops messages. */
  vt_message_fn message;
  void *message_user;
  /* By object number, the component count of each ICC profile stream given a marked alternate
     (below), 0 for every other object. */
  unsigned char *marked;
  /* Set once, when the first filtered render allocates marked, to the length of the
     cross-reference table plus one. Object numbers at or beyond it count as unmarked, which covers
     objects added later. */
  size_t marked_len;
};

struct vt_cookie {
  fz_cookie c;
};

/* Serves both the warning and the error callback. While vt_pdf_open runs, the message pointer is
   still zero from calloc, so what MuPDF reports during opening is dropped here; the reason for a
   failed open reaches the caller through the message argument instead. */
static void on_message(void *user, const char *message) {
  vt_pdf *pdf = user;
  if (pdf->message) pdf->message(pdf->message_user, message);
}

/* Uses plain malloc and not the context's allocator, because the text has to outlive the context
   that vt_pdf_open is about to close. NULL on failure, so a rejected open can come without a text. */
static char *copy_text(const char *s) {
  size_t n = strlen(s);
  char *out = malloc(n + 1);
  if (out) memcpy(out, s, n + 1);
  return out;
}

/* On success *out holds the document and *message stays NULL. On failure *out stays NULL, and
   *message may hold a malloc'ed text that passes to the caller. fz_open_memory reads the bytes in
   place without copying them, so data has to stay valid and unchanged until vt_pdf_close. */
int vt_pdf_open(const unsigned char *data, size_t len, const char *password, size_t resource_limit,
                vt_pdf **out, char **message) {
  *out = NULL;
  *message = NULL;
  /* Zeroed memory matters: vt_pdf_close is run on half-built objects below and relies on doc and
     marked being NULL when they were not reached. */
  vt_pdf *pdf = calloc(1, sizeof *pdf);
  if (!pdf) return VT_ALLOC;
  pdf->budget.limit = resource_limit;
  /* MuPDF's heap calls now pass through the budget functions. The context is made without lock
     functions, so one vt_pdf and what comes from it must not be used by two threads at the same
     time. */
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
  /* fz_try is built on setjmp, and a throw is a longjmp. Locals changed inside the try and read
     after it must be volatile or named in fz_var, or the compiler may leave them in a register
     that the jump rolls back. The same pattern returns in the functions below. */
  volatile int status = VT_OK;
  fz_stream *volatile stm = NULL;
  fz_var(stm);
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, len);
    pdf->doc = pdf_open_document_with_stream(ctx, stm);
    /* A missing password is tried as the empty one. The throw uses MuPDF's own mechanism, so a
       refused password takes the same path through the catch block as a broken file. */
    if (pdf_needs_password(ctx, pdf->doc) && !pdf_authenticate_password(ctx, pdf->doc, password ? password : ""))
      fz_throw(ctx, FZ_ERROR_GENERIC, "the document needs a password");
  }
  /* The document keeps its own reference to the stream, so ours is dropped on success as well as
     on failure. */
  fz_always(ctx) { fz_drop_stream(ctx, stm); }
  fz_catch(ctx) {
    status = VT_REJECTED;
    *message = copy_text(fz_caught_message(ctx));
  }
  /* Closing waits until the catch block is over, because vt_pdf_close destroys the context whose
     exception state the block uses, and the caught message has to be copied before that. */
  if (status != VT_OK) {
    vt_pdf_close(pdf);
    return status;
  }
  *out = pdf;
  return VT_OK;
}

/* Accepts NULL and objects that vt_pdf_open left half built. The order is fixed: the marks and the
   document are released through the context, and dropping the context still calls budget_free on
   pdf->budget, so the struct itself goes last. */
void vt_pdf_close(vt_pdf *pdf) {
  if (!pdf) return;
  if (pdf->ctx) {
    fz_free(pdf->ctx, pdf->marked);
    pdf_drop_document(pdf->ctx, pdf->doc);
    fz_drop_context(pdf->ctx);
  }
  free(pdf);
}

void vt_pdf_memory(const vt_pdf *pdf, size_t *used, size_t *peak) {
  *used = pdf->budget.used;
  *peak = pdf->budget.peak;
}

/* Both pointers are kept until the next call here, and messages can arrive during any later call
   on the document, vt_pdf_close included. What user points to has to live as long, unless fn is
   set back to NULL first. */
void vt_pdf_set_messages(vt_pdf *pdf, vt_message_fn fn, void *user) {
  pdf->message = fn;
  pdf->message_user = user;
}

int vt_pdf_page_count(vt_pdf *pdf, int *count) {
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  /* *count is written only when counting succeeds; after VT_REJECTED it still holds what the
     caller had in it. */
  fz_try(ctx) { *count = pdf_count_pages(ctx, pdf->doc); }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

static vt_rect to_rect(fz_rect r) { return (vt_rect){r.x0, r.y0, r.x1, r.y1}; }
static vt_matrix to_matrix(fz_matrix m) { return (vt_matrix){m.a, m.b, m.c, m.d, m.e, m.f}; }
static fz_matrix from_matrix(vt_matrix m) { return fz_make_matrix(m.a, m.b, m.c, m.d, m.e, m.f); }

/* Returns 1 with *out filled, or 0 with *out untouched when the entry is absent or not an array,
   so callers can put their fallback in place. inherit climbs the page tree; it is set for the
   media and crop boxes and clear for art, trim and bleed, which are read from the page's own
   dictionary. */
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
  /* References owned by this struct, taken from the page's own dictionary and not from its
     parents. NULL means that the page had no entry of its own, and restore_entry then deletes the
     key so that the inherited box shows again. */
  pdf_obj *media, *crop;
  /* Tells restore_box that there is something to undo. It is set before the first change to the
     dictionary, so a throw halfway through the two writes is undone too. */
  int raised;
} vt_saved_box;

static void raise_box(fz_context *ctx, pdf_page *page, vt_saved_box *saved) {
  memset(saved, 0, sizeof *saved);
  vt_rect raw;
  /* The box used when MediaBox is missing, not an array or empty: 612 by 792 points, a US Letter
     page. */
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
  /* Leaves alone boxes that are a point or more on both sides, and boxes with an empty or NaN
     side. A page 0.5 wide and 300 high passes: its right edge moves to x0 + 1, while its origin
     and its height of 300 stay as they were. */
  if (!(w > 0 && h > 0 && (w < 1 || h < 1))) return;
  if (w < 1) box.x1 = box.x0 + 1;
  if (h < 1) box.y1 = box.y0 + 1;
  /* Read with pdf_dict_get, without inheritance, and kept before the writes below, which would
     otherwise release the old values. */
  saved->media = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(MediaBox)));
  saved->crop = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(CropBox)));
  saved->raised = 1;
  pdf_dict_put_rect(ctx, page->obj, PDF_NAME(MediaBox), box);
  /* CropBox is written along with MediaBox because an inherited or own crop box under a point
     would still cut the raised media box down again. */
  pdf_dict_put_rect(ctx, page->obj, PDF_NAME(CropBox), box);
}

/* Deleting, rather than writing null, brings back the state in which the page inherits the entry. */
static void restore_entry(fz_context *ctx, pdf_obj *dict, pdf_obj *key, pdf_obj *value) {
  if (value) pdf_dict_put(ctx, dict, key, value);
  else pdf_dict_del(ctx, dict, key);
}

/* Never throws: called where the page is dropped. */
static void restore_box(fz_context *ctx, pdf_page *page, vt_saved_box *saved) {
  if (!saved->raised) return;
  /* Cleared first, so a second call does nothing and the two references below are dropped once. */
  saved->raised = 0;
  fz_try(ctx) {
    restore_entry(ctx, page->obj, PDF_NAME(MediaBox), saved->media);
    restore_entry(ctx, page->obj, PDF_NAME(CropBox), saved->crop);
  }
  fz_catch(ctx) {}
  /* Outside the try, so the saved references are released whether or not the entries could be
     written back. */
  pdf_drop_obj(ctx, saved->media);
  pdf_drop_obj(ctx, saved->crop);
  saved->media = saved->crop = NULL;
}

/* Gives the boxes as the file states them, but bounds and ctm as the raised page box yields them.
   On VT_REJECTED, out may be partly filled; what was not reached is zero. */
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
    /* Run once before anything is raised, to have the media box MuPDF settles on at hand for a
       page whose MediaBox is not an array. */
    pdf_page_transform(ctx, page, &media, &ctm);
    if (!read_box(ctx, page->obj, PDF_NAME(MediaBox), 1, &out->media)) out->media = to_rect(media);
    /* The boxes must be read before raise_box below, which overwrites the page's MediaBox and
       CropBox entries. A page without a crop box reports its media box as the crop. */
    if (!read_box(ctx, page->obj, PDF_NAME(CropBox), 1, &out->crop)) out->crop = out->media;
    out->has_art = read_box(ctx, page->obj, PDF_NAME(ArtBox), 0, &out->art);
    out->has_trim = read_box(ctx, page->obj, PDF_NAME(TrimBox), 0, &out->trim);
    out->has_bleed = read_box(ctx, page->obj, PDF_NAME(BleedBox), 0, &out->bleed);
    raise_box(ctx, page, &saved);
    /* The transform is asked for again because it depends on the raised box; the values of the
       first call no longer fit the bounds reported next to them. */
    pdf_page_transform(ctx, page, &media, &ctm);
    out->bounds = to_rect(pdf_bound_page(ctx, page));
    out->ctm = to_matrix(ctm);
  }
  fz_always(ctx) {
    /* The box is restored while the page is still held, since restore_box writes to page->obj.
       page is NULL when loading failed, and then nothing was raised. */
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

/* [SECTION] objects and optional content */

int vt_pdf_root(vt_pdf *pdf, vt_ref *root) {
  fz_context *ctx = pdf->ctx;
  /* Starts as missing, so a trailer whose Root is absent, a direct object or not a dictionary ends
     as VT_MISSING, and VT_REJECTED is kept for a throw. */
  volatile int status = VT_MISSING;
  fz_try(ctx) {
    pdf_obj *ref = pdf_dict_get(ctx, pdf_trailer(ctx, pdf->doc), PDF_NAME(Root));
    /* Both tests can hold at once because pdf_is_dict looks through the reference while
       pdf_is_indirect looks at the reference itself. The caller needs an object number, which a
       direct dictionary does not have. */
    if (pdf_is_indirect(ctx, ref) && pdf_is_dict(ctx, ref)) {
      root->num = pdf_to_num(ctx, ref);
      root->gen = pdf_to_gen(ctx, ref);
      status = VT_OK;
    }
  }
  fz_catch(ctx) { status = VT_REJECTED; }
  return status;
}

/* Says where an object's source lies. Type 'n' gives its offset in the file; type 'o', an object
   inside an object stream, has no bytes of its own in the file, so its printed text is returned.
   Type 0 with VT_OK stands for a number out of range or an entry of another type. The text is
   malloc'ed, passes to the caller and ends in a zero byte that len does not count. */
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
    /* Object 0 heads the list of free objects and is not a usable number, so the range starts at 1
       and ends before the length of the table. */
    if (num > 0 && num < pdf_xref_len(ctx, pdf->doc)) {
      pdf_xref_entry *entry = pdf_get_xref_entry(ctx, pdf->doc, num);
      if (entry && entry->type == 'n') {
        *type = 'n';
        *offset = entry->ofs;
      } else if (entry && entry->type == 'o') {
        pdf_obj *obj = pdf_load_object(ctx, pdf->doc, num);
        size_t n = 0;
        /* The inner try exists to drop obj even when printing throws. Called without a buffer,
           pdf_sprint_obj allocates the text through the context, so printed is released with
           fz_free in the outer always block. */
        fz_try(ctx) { printed = pdf_sprint_obj(ctx, NULL, 0, &n, obj, 1, 0); }
        fz_always(ctx) { pdf_drop_obj(ctx, obj); }
        fz_catch(ctx) { fz_rethrow(ctx); }
        /* A second copy in plain malloc memory lets the caller free the text without the context. */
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

/* Lists the indirect references of an array. Something that is not an array has length 0 and
   counts as success with an empty list; 0 is returned only when memory runs out. Direct entries
   are passed over: for 5 0 R, null, 7 0 R the list has room for three and *count is 2. */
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

/* Fills oc with the document's optional content settings. A document without them gives VT_OK with
   the flags at zero. On failure the lists built so far are freed and oc is zero again, so the
   caller has nothing to release then; after success it calls vt_oc_free. */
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
        /* Set for the name OFF alone; a missing BaseState, ON and Unchanged all read as 0. */
        oc->base_off = pdf_name_eq(ctx, pdf_dict_get(ctx, d, PDF_NAME(BaseState)), PDF_NAME(OFF));
        /* Each list is stored in oc as soon as it exists, so when the second one fails, vt_oc_free
           at the end still finds the first. */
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
        /* The length of the array as written, whereas group_count below counts just the entries
           that are usable. The two differ when the array holds nulls or direct dictionaries. */
        oc->ocgs_len = n > 0 ? (size_t)n : 0;
        if (n > 0) {
          oc->groups = calloc((size_t)n, sizeof(vt_ocg));
          if (!oc->groups) fz_throw(ctx, FZ_ERROR_MEMORY, "optional content groups");
        }
        for (int i = 0; i < n; ++i) {
          pdf_obj *item = pdf_array_get(ctx, groups, i);
          /* ON and OFF name groups by object number, so an entry without a number could not be
             matched against them. */
          if (!pdf_is_indirect(ctx, item) || !pdf_is_dict(ctx, item)) continue;
          vt_ocg *g = &oc->groups[oc->group_count];
          g->ref.num = pdf_to_num(ctx, item);
          g->ref.gen = pdf_to_gen(ctx, item);
          pdf_obj *name = pdf_dict_get(ctx, item, PDF_NAME(Name));
          size_t len = 0;
          const char *bytes = pdf_is_string(ctx, name) ? pdf_to_string(ctx, name, &len) : "";
          /* A name opening with the bytes FE FF is UTF-16BE and is turned into UTF-8; other names
             keep their raw bytes. The four bytes FE FF 00 41 become the one byte A, and len is
             measured anew because the converted text has a different length. */
          if (len >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF) {
            bytes = pdf_to_text_string(ctx, name);
            len = strlen(bytes);
          }
          g->name = malloc(len + 1);
          if (!g->name) fz_throw(ctx, FZ_ERROR_MEMORY, "group name");
          memcpy(g->name, bytes, len);
          g->name[len] = 0;
          g->name_len = len;
          /* Raised last, so vt_oc_free never meets a group whose name was not stored. An entry
             abandoned by the throw above lies past the count. */
          ++oc->group_count;
        }
      }
    }
  }
  fz_catch(ctx) { status = VT_REJECTED; }
  if (status != VT_OK) vt_oc_free(oc);
  return status;
}

/* Works on a zeroed vt_oc, whose counts are 0 and whose pointers are NULL. The memset at the end
   leaves it in that state again, so a second call does no harm. */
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
/* The flag may be raised by another thread while a page is being drawn, hence the atomic store.
   Relaxed order is enough, as no other data is published through it. Nothing here lowers it again:
   a run given an already aborted cookie reports VT_CANCELLED. */
void vt_cookie_abort(vt_cookie *cookie) { __atomic_store_n(&cookie->c.abort, 1, __ATOMIC_RELAXED); }
int vt_cookie_aborted(vt_cookie *cookie) { return __atomic_load_n(&cookie->c.abort, __ATOMIC_RELAXED); }
/* A plain read, unlike that of the abort flag, and so is the one for incomplete; both belong after
   the run that writes them has ended. */
int vt_cookie_errors(vt_cookie *cookie) { return cookie->c.errors; }
int vt_cookie_incomplete(vt_cookie *cookie) { return cookie->c.incomplete; }

/* [SECTION] the colour filter in front of the page renderer */

/* The reader has no ICC support: it shows an ICCBased space as its alternate. Before a filtered
   render, every ICC profile stream the page reaches gets a DeviceN alternate whose colorant names
   carry the stream's object number, so that its colours reach the filter with their own values and
   can be told from every other space. The DeviceN's own alternate is the device space of the same
   size through an identity function, so a render without the filter draws as before. */

#define VT_ICC_PREFIX "vt-icc-"

/* The length test also covers a document without marks, where marked is NULL and marked_len is 0.
   n may be NULL when just the answer is wanted; otherwise it receives the component count, which
   is 1, 3 or 4. */
static int icc_marked(const vt_pdf *pdf, int num, int *n) {
  if (num <= 0 || (size_t)num >= pdf->marked_len || !pdf->marked[num]) return 0;
  if (n) *n = pdf->marked[num];
  return 1;
}

/* Gives one ICC profile stream its marked alternate, in the loaded document. Marks last as long as
   the document, so a stream met again on a later page is passed over. A direct object has number 0
   and is refused by the first test. */
static void mark_icc_stream(fz_context *ctx, vt_pdf *pdf, pdf_obj *ref) {
  const int num = pdf_to_num(ctx, ref);
  if (num <= 0 || (size_t)num >= pdf->marked_len || icc_marked(pdf, num, NULL) || !pdf_is_stream(ctx, ref)) return;
  const int n = pdf_dict_get_int(ctx, ref, PDF_NAME(N));
  /* Other counts have no device space to stand behind them, so such a stream keeps the alternate
     it has. */
  const char *device = n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : n == 4 ? "DeviceCMYK" : NULL;
  if (!device) return;
  pdf_document *doc = pdf->doc;
  pdf_obj *volatile fn_dict = NULL, *volatile fn = NULL, *volatile space = NULL;
  fz_buffer *volatile body = NULL;
  fz_var(fn_dict);
  fz_var(fn);
  fz_var(space);
  fz_var(body);
  fz_try(ctx) {
    fn_dict = pdf_new_dict(ctx, doc, 3);
    /* Function type 4 is the PostScript calculator kind. With an empty body it leaves its inputs
       on the stack as outputs, which makes it the identity; Domain and Range each hold n pairs of
       0 and 1, so for n = 3 both arrays have six numbers. */
    pdf_dict_put_int(ctx, fn_dict, PDF_NAME(FunctionType), 4);
    pdf_obj *domain = pdf_dict_put_array(ctx, fn_dict, PDF_NAME(Domain), 2 * n);
    pdf_obj *range = pdf_dict_put_array(ctx, fn_dict, PDF_NAME(Range), 2 * n);
    for (int c = 0; c < n; ++c) {
      pdf_array_push_int(ctx, domain, 0);
      pdf_array_push_int(ctx, domain, 1);
      pdf_array_push_int(ctx, range, 0);
      pdf_array_push_int(ctx, range, 1);
    }
    body = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)"{}", 2);
    fn = pdf_add_stream(ctx, doc, body, fn_dict, 0);
    space = pdf_new_array(ctx, doc, 4);
    pdf_array_push_name(ctx, space, "DeviceN");
    pdf_obj *names = pdf_array_push_array(ctx, space, n);
    for (int c = 0; c < n; ++c) {
      char name[48];
      /* Object 12 with three components gives vt-icc-12-0, vt-icc-12-1 and vt-icc-12-2. icc_handle
         parses the first of these back into the object number, so the two formats have to change
         together. Prefix, number and index take at most 20 bytes with the zero, well inside the
         48. */
      snprintf(name, sizeof name, VT_ICC_PREFIX "%d-%d", num, c);
      pdf_array_push_name(ctx, names, name);
    }
    pdf_array_push_name(ctx, space, device);
    pdf_array_push(ctx, space, fn);
    pdf_dict_put(ctx, ref, PDF_NAME(Alternate), space);
    /* Recorded after the alternate is in place. Had something thrown before, the stream would
       count as unmarked and be tried again at the next filtered render. */
    pdf->marked[num] = (unsigned char)n;
  }
  fz_always(ctx) {
    /* The array, the dictionary entry and the document hold references of their own by now, so
       these are dropped on success too. */
    pdf_drop_obj(ctx, space);
    pdf_drop_obj(ctx, fn);
    pdf_drop_obj(ctx, fn_dict);
    fz_drop_buffer(ctx, body);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

/* Everything the page reaches but other pages (its parent, annotations' pages and actions): each
   indirect object once, so the work is bounded by the objects the page uses. */
static void mark_page_icc(fz_context *ctx, vt_pdf *pdf, pdf_obj *page) {
  /* Taken before the walk, because mark_icc_stream adds function objects to the document. Their
     numbers are at or past this length, so the loop below skips them. */
  const int xref_len = pdf_xref_len(ctx, pdf->doc);
  unsigned char *volatile seen = NULL;
  pdf_obj **volatile stack = NULL;
  fz_var(seen);
  fz_var(stack);
  fz_try(ctx) {
    /* Shared by all pages and allocated once per document, with the size the table has at that
       moment; seen, in contrast, is new for each walk. */
    if (!pdf->marked) {
      pdf->marked = fz_calloc(ctx, (size_t)xref_len + 1, 1);
      pdf->marked_len = (size_t)xref_len + 1;
    }
    seen = fz_calloc(ctx, (size_t)xref_len + 1, 1);
    size_t len = 0, cap = 64;
    /* An explicit stack in place of recursion, so deeply nested objects use heap under the budget
       and not the C stack. Its entries are borrowed from the document. */
    stack = fz_malloc_array(ctx, cap, pdf_obj *);
    stack[len++] = page;
    pdf_obj *resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    /* Resources inherited from the page tree have to be pushed separately, since the walk does not
       follow Parent. */
    if (resources) stack[len++] = resources;
    while (len > 0) {
      pdf_obj *obj = stack[--len];
      if (pdf_is_indirect(ctx, obj)) {
        const int num = pdf_to_num(ctx, obj);
        /* Just indirect objects are remembered. Direct ones sit inside a container, and a cycle
           has to pass through a reference, so testing references is enough for the walk to end. */
        if (num <= 0 || num >= xref_len || seen[num]) continue;
        seen[num] = 1;
      }
      const int count = pdf_is_array(ctx, obj) ? pdf_array_len(ctx, obj) : pdf_is_dict(ctx, obj) ? pdf_dict_len(ctx, obj) : 0;
      /* Recognises the form [/ICCBased stream] wherever it occurs, not just under ColorSpace, so
         spaces nested in Indexed, patterns or images are found as well. */
      if (pdf_is_array(ctx, obj) && count >= 2 && pdf_name_eq(ctx, pdf_array_get(ctx, obj, 0), PDF_NAME(ICCBased)))
        mark_icc_stream(ctx, pdf, pdf_array_get(ctx, obj, 1));
      for (int i = 0; i < count; ++i) {
        pdf_obj *child;
        if (pdf_is_array(ctx, obj)) {
          child = pdf_array_get(ctx, obj, i);
        } else {
          pdf_obj *key = pdf_dict_get_key(ctx, obj, i);
          /* These keys lead back up the page tree or out to other pages. Followed from an
             annotation or a structure link, they could pull a large part of the document into the
             walk. */
          if (pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(P)) ||
              pdf_name_eq(ctx, key, PDF_NAME(A)) || pdf_name_eq(ctx, key, PDF_NAME(Dest)))
            continue;
          child = pdf_dict_get_val(ctx, obj, i);
        }
        /* Both tests look through references, and a stream counts as a dictionary, so containers
           and streams are pushed and plain values are not. */
        if (!pdf_is_array(ctx, child) && !pdf_is_dict(ctx, child)) continue;
        if (len == cap) {
          /* The stack doubles from 64 entries. If fz_realloc throws, stack still points at the old
             block, which the always block frees. */
          cap *= 2;
          stack = fz_realloc(ctx, stack, cap * sizeof(pdf_obj *));
        }
        stack[len++] = child;
      }
    }
  }
  fz_always(ctx) {
    fz_free(ctx, stack);
    fz_free(ctx, seen);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

typedef struct {
  /* Must stay the first member: MuPDF hands the callbacks an fz_device pointer, and they cast it
     to vt_filter. */
  fz_device super;
  /* Borrowed. filter_close closes it, but the caller that made it drops it, after the filter. */
  fz_device *target;
  vt_pdf *pdf;
  const vt_color_calls *calls;
  void *self;
  int device[VT_COLOR_LAB + 1]; /* handles of the device spaces (and Lab) by kind; -2 until asked */
  int *icc; /* by object number, the handle of a marked ICC space; -2 until asked */
  /* The last image converted: repeated draws of one image (tiles, patterns) convert it once. */
  fz_image *last_src, *last_out;
  /* The size the cached image was decoded at. A draw of the same image at another size needs a new
     conversion, so these belong to the cache key. */
  int last_w, last_h;
  /* A plate request, or NULL; the space whose spots discovery reported last. */
  const vt_plate *plate;
  fz_colorspace *reported;
  /* Soft masks being defined: their colours make a luminosity, not ink, so a plate render leaves
     them to the reader. */
  int in_mask;
} vt_filter;

/* Asks the colour callback for a device space the first time a kind comes up and keeps the answer.
   A refusal such as -1 is kept as well, so a failing space is not asked for again with each
   object. */
static int device_handle(vt_filter *f, int kind, int n) {
  if (f->device[kind] == -2) f->device[kind] = f->calls->space(f->self, kind, n, NULL, 0);
  return f->device[kind];
}

/* The handle of a marked ICC space; -2 when `cs` is no marked space. */
static int icc_handle(fz_context *ctx, vt_filter *f, fz_colorspace *cs) {
  const char *name = cs->u.separation.colorant[0];
  int num = 0, c = -1, consumed = 0, n = 0;
  if (!name || strncmp(name, VT_ICC_PREFIX, strlen(VT_ICC_PREFIX)) != 0) return -2;
  /* The whole name has to match: two numbers, component 0, nothing left over, an object that was
     marked, and the count it was marked with. A colorant in the file that merely starts with the
     prefix, such as vt-icc-12-0x, is taken for an ordinary spot. %n does not count towards
     sscanf's result, so success is 2. */
  if (sscanf(name + strlen(VT_ICC_PREFIX), "%d-%d%n", &num, &c, &consumed) != 2 || c != 0 ||
      name[strlen(VT_ICC_PREFIX) + consumed] != 0 || !icc_marked(f->pdf, num, &n) || n != cs->n)
    return -2;
  if (!f->icc) {
    /* Made on the first marked colour and filled with -2, the sign for not asked yet. icc_marked
       has already shown num to be below marked_len, so the index is in range. */
    f->icc = fz_malloc_array(ctx, f->pdf->marked_len, int);
    for (size_t i = 0; i < f->pdf->marked_len; ++i) f->icc[i] = -2;
  }
  if (f->icc[num] != -2) return f->icc[num];
  fz_buffer *volatile profile = NULL;
  fz_var(profile);
  fz_try(ctx) { profile = pdf_load_stream_number(ctx, f->pdf->doc, num); }
  fz_catch(ctx) {
    /* An abort must go on up to end the run, while a profile that can't be read merely leaves the
       space without data. */
    if (fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
    profile = NULL;
  }
  unsigned char *data = NULL;
  /* data points into the buffer that is dropped right after the callback, so the bytes are good
     for the length of that call and no longer. */
  const size_t len = profile ? fz_buffer_storage(ctx, profile, &data) : 0;
  /* An unreadable profile still gets a handle: the filter shows such colours by their count of
     components. */
  const int handle = f->calls->space(f->self, VT_COLOR_ICC, n, data, len);
  fz_drop_buffer(ctx, profile);
  f->icc[num] = handle;
  return handle;
}

static float unit(float v) { return v > 0 ? (v < 1 ? v : 1) : 0; /* NaN gives 0 */ }

/* [SECTION] plates: discovery of spot colorants and one ink drawn as film */

static const char *const vt_process_names[4] = {"Cyan", "Magenta", "Yellow", "Black"};

/* A quick test by prefix on the first colorant. Unlike icc_handle it neither checks the name
   against the marks nor loads the profile, and so it can be used where just the kind of space
   matters. */
static int is_icc_marked_space(fz_context *ctx, fz_colorspace *cs) {
  const char *name = fz_colorspace_colorant(ctx, cs, 0);
  return name && strncmp(name, VT_ICC_PREFIX, strlen(VT_ICC_PREFIX)) == 0;
}

/* Two values sound alike: VT_ROLE_NONE_PLATE is a colorant without a plate, drawn through its
   alternate, and VT_ROLE_NONE is the colorant called None, which puts down no ink. */
enum { VT_ROLE_NONE_PLATE = -1, VT_ROLE_OTHER = 0, VT_ROLE_MINE = 1, VT_ROLE_ALL = 2, VT_ROLE_NONE = 3 };

/* What a colorant is to ink `c` of a plate render: that ink, another plate, All, None, or a spot
   without a plate of its own. */
static int plate_role(const vt_plate *p, int c, const char *name) {
  if (!name) return VT_ROLE_NONE_PLATE;
  if (!strcmp(name, "All")) return VT_ROLE_ALL;
  if (!strcmp(name, "None")) return VT_ROLE_NONE;
  /* False for c = -1, which report_spots passes to learn just whether a name is All, None or a
     process colour. The bound of 3 is the number of channels a film render has. */
  const int mine = c >= 0 && c < p->count && c < 3;
  for (int i = 0; i < 4; ++i)
    if (!strcmp(name, vt_process_names[i])) return mine && p->process[c] == i ? VT_ROLE_MINE : VT_ROLE_OTHER;
  /* A negative process entry marks an ink that is a spot, known by its name; 0 to 3 index
     vt_process_names. With process[c] equal to 1, Magenta is this ink and Cyan belongs to another
     plate. */
  if (mine && p->process[c] < 0 && p->name[c] && !strcmp(name, p->name[c])) return VT_ROLE_MINE;
  for (size_t i = 0; i < p->separated_count; ++i)
    if (!strcmp(name, p->separated[i])) return VT_ROLE_OTHER;
  return VT_ROLE_NONE_PLATE;
}

/* The ink a film channel shows: channels past the inks drawn repeat the first, so that one ink is
   drawn as grey and blends as grey. */
static int channel_ink(const vt_plate *p, int c) { return c < p->count ? c : 0; }

typedef struct {
  int plated;    /* some colorant has a plate (or is All): the space is drawn by its colorants */
  int only_none; /* every colorant is None: nothing is drawn */
  int mine[3];   /* a colorant is channel c's ink, or All */
  float tint[3]; /* channel c's tint, for a colour */
} vt_plate_use;

/* Looks at each colorant from the view of each of the three film channels. v may be NULL, as for
   images and shadings; the tints then stay 0 and the flags alone are of use. */
static vt_plate_use plate_use(fz_context *ctx, const vt_plate *p, fz_colorspace *cs, const float *v) {
  vt_plate_use u = {0, 1, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < cs->n && i < FZ_MAX_COLORS; ++i) {
    const char *name = fz_colorspace_colorant(ctx, cs, i);
    for (int c = 0; c < 3; ++c) {
      const int role = plate_role(p, channel_ink(p, c), name);
      /* only_none starts at 1 and is cleared by the first colorant with another role, so it
         survives just for a space made up of None colorants. */
      if (role != VT_ROLE_NONE) u.only_none = 0;
      if (role == VT_ROLE_OTHER || role == VT_ROLE_MINE || role == VT_ROLE_ALL) u.plated = 1;
      if (role == VT_ROLE_MINE || role == VT_ROLE_ALL) {
        u.mine[c] = 1;
        /* Several colorants can feed one channel, and the strongest counts: for the ink Cyan, Cyan
           at 0.3 together with All at 0.5 gives a tint of 0.5. */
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
      /* A marked ICC space is described by its component count, as the device space of that size.
         Other separation spaces, and types such as BGR that are not listed, give 0 for no known
         kind. */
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
  /* Remembers just the space reported last, which spares the usual run of objects in one colour.
     Spaces that alternate are reported again each time, so the receiver of the spots has to accept
     repeats. */
  if (cs->type != FZ_COLORSPACE_SEPARATION || is_icc_marked_space(ctx, cs) || cs == f->reported) return;
  f->reported = cs;
  fz_colorspace *b = cs->u.separation.base;
  /* With an empty plate and ink -1, plate_role can answer only All, None, process colour or no
     plate, so what passes the test below is a spot whatever plates the caller has in mind. */
  const vt_plate none = {0};
  for (int i = 0; i < cs->n && i < FZ_MAX_COLORS; ++i) {
    const char *name = fz_colorspace_colorant(ctx, cs, i);
    if (!name || plate_role(&none, -1, name) != VT_ROLE_NONE_PLATE) continue;
    float in[FZ_MAX_COLORS] = {0}, alt[FZ_MAX_COLORS] = {0};
    int kind = 0, n = 0;
    in[i] = 1;
    /* The assignment to kind sits last in the condition, so it runs only when there is a tint
       transform whose output fits alt. Otherwise the spot is still reported, with kind 0 and no
       alternate values. */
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
    /* A space with at least one plated colorant is printed by its colorants, so an ink that is not
       among them is left alone. */
    if (u->plated) return !u->mine[c];
    return p->process[c] < 0; /* drawn through its alternate, on the process plates */
  }
  if (p->process[c] < 0) return 1;
  /* Overprint mode with DeviceCMYK: a component of zero leaves that ink as it is. For the colour
     0.5, 0, 0, 0 the cyan plate is painted and the magenta, yellow and black plates are skipped.
     Images and shadings, where v is NULL, and indexed colours are exempt and knock out. */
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
    /* Tested before the overprint settings, because None colorants draw nothing with or without
       overprint. */
    if (u.only_none) return -1;
  }
  /* Both sides have to agree: the render asks for overprint and the object has it switched on.
     Otherwise the object covers each ink, with paper where it has none, and 0 are skipped. */
  if (!(p->overprint && cp.op)) return 0;
  int skipped = 0;
  for (int c = 0; c < p->count && c < 3; ++c) skipped += ink_skips(ctx, p, c, s, indexed, v, cp, &u);
  return skipped;
}

/* Decides for each painting callback whether the object goes on. Without a plate nothing is
   skipped. Mode 1 is discovery: it collects facts about the object and answers 1 throughout. Mode
   2 draws a plate and answers 1 for objects that touch none of its inks. */
static int plate_skips(fz_context *ctx, vt_filter *f, fz_colorspace *cs, const float *v, fz_color_params cp) {
  const vt_plate *p = f->plate;
  if (!p) return 0;
  /* Inside a soft mask a plate render draws the colours unchanged, since their brightness shapes
     the mask. Discovery skips them and reports no spots from there. */
  if (f->in_mask) return p->mode != 2; /* a mask's colours print no ink */
  if (p->mode == 1) report_spots(ctx, f, cs, 0);
  if (!cs) return p->mode == 1;
  fz_colorspace *s = cs;
  int indexed = 0;
  /* An indexed space is judged by its base, where the colorants are. The flag is passed on because
     the values in v are then an index and not ink amounts. */
  if (s->type == FZ_COLORSPACE_INDEXED && s->u.indexed.base) {
    s = s->u.indexed.base;
    indexed = 1;
  }
  if (p->mode == 1) {
    for (size_t b = 0; b < p->batch_count; ++b) {
      const int skipped = skipped_inks(ctx, &p->batches[b], s, indexed, v, cp);
      /* Discovery tries the object against each planned group of inks. With three inks of which
         overprint skips one, the object would have to be drawn and left out in the same render, so
         the group is flagged as one that has to be split. */
      if (skipped > 0 && skipped < p->batches[b].count) p->batch_split[b] = 1;
    }
    if (cp.op && p->overprinted && s->type == FZ_COLORSPACE_SEPARATION && !is_icc_marked_space(ctx, s))
      *p->overprinted = 1;
    return 1;
  }
  const int skipped = skipped_inks(ctx, p, s, indexed, v, cp);
  if (skipped < 0) return 1;
  /* The same condition met during a plate render itself. The object is still drawn, on all
     channels, and the caller learns of it through split. */
  if (skipped > 0 && skipped < p->count && p->split) *p->split = 1;
  return skipped == p->count;
}

static int convert_with(vt_filter *f, int handle, int n, const float *v, float rgb[3]) {
  if (handle < 0) return 0;
  float in[FZ_MAX_COLORS] = {0};
  /* Components are clamped to 0..1 and NaN becomes 0, so the callback sees proper values in an
     array padded with zeros. Lab colours do not come through here, as their ranges differ. */
  for (int i = 0; i < n && i < FZ_MAX_COLORS; ++i) in[i] = unit(v[i]);
  return f->calls->color(f->self, handle, in, rgb) == 0;
}

/* 1 with `rgb` set; 0 to hand the colour on as it is. */
static int color_to_rgb(fz_context *ctx, vt_filter *f, fz_colorspace *cs, const float *v, float rgb[3], int depth) {
  /* The depth limit ends the recursion through Indexed and Separation bases. Under a plate,
     colours of a soft mask are handed on as they came. */
  if (!cs || depth > 8 || (f->plate && f->in_mask)) return 0;
  float base[FZ_MAX_COLORS];
  switch (cs->type) {
    case FZ_COLORSPACE_GRAY: return convert_with(f, device_handle(f, VT_COLOR_GRAY, 1), 1, v, rgb);
    case FZ_COLORSPACE_RGB: return convert_with(f, device_handle(f, VT_COLOR_RGB, 3), 3, v, rgb);
    case FZ_COLORSPACE_BGR: {
      const float t[3] = {v[2], v[1], v[0]};
      return convert_with(f, device_handle(f, VT_COLOR_RGB, 3), 3, t, rgb);
    }
    case FZ_COLORSPACE_CMYK: return convert_with(f, device_handle(f, VT_COLOR_CMYK, 4), 4, v, rgb);
    case FZ_COLORSPACE_LAB: {
      /* Lab keeps its own ranges. */
      const int handle = device_handle(f, VT_COLOR_LAB, 3);
      /* Lab values skip convert_with, whose clamp to 0..1 would ruin a lightness of 50. Just NaN,
         the one value unequal to itself, is replaced by 0. */
      float in[FZ_MAX_COLORS] = {0};
      memcpy(in, v, 3 * sizeof *in);
      for (int i = 0; i < 3; ++i)
        if (!(in[i] == in[i])) in[i] = 0;
      return handle >= 0 && f->calls->color(f->self, handle, in, rgb) == 0;
    }
    case FZ_COLORSPACE_INDEXED: {
      fz_colorspace *b = cs->u.indexed.base;
      /* Lab look-up entries are stored in their own scale. */
      if (!b || b->type == FZ_COLORSPACE_LAB || b->n > FZ_MAX_COLORS) return 0;
      /* The reader hands indexed colours on as index / 255. */
      const float x = v[0] * 255 + 0.5f;
      /* Undoes the division by 255 with rounding: index 2 arrives as 0.00784, becomes about 2.5
         and is cut to 2. Values above the table take its last entry; zero, negative and NaN values
         take the first. */
      const int i = x > 0 ? (x < (float)cs->u.indexed.high ? (int)x : cs->u.indexed.high) : 0;
      /* The table holds n bytes for each entry, so entry 2 of an RGB base is read from bytes 6, 7
         and 8, scaled to 0..1. */
      for (int k = 0; k < b->n; ++k) base[k] = cs->u.indexed.lookup[i * b->n + k] / 255.0f;
      return color_to_rgb(ctx, f, b, base, rgb, depth + 1);
    }
    case FZ_COLORSPACE_SEPARATION: {
      /* The order matters. A marked ICC space is also a Separation type here, so it has to be
         recognised before the plate logic and the tint transform, which would treat its components
         as inks. */
      const int handle = icc_handle(ctx, f, cs);
      if (handle != -2) return convert_with(f, handle, cs->n, v, rgb);
      if (f->plate && f->plate->mode == 2) {
        const vt_plate_use u = plate_use(ctx, f->plate, cs, v);
        if (u.plated || u.only_none) {
          /* Film is the reverse of ink: a tint of 0.8 becomes 0.2, and a channel whose ink is
             absent becomes 1, white. A space of None colorants gives white on all three. */
          for (int c = 0; c < 3; ++c) rgb[c] = 1 - u.tint[c];
          return 1;
        }
      }
      fz_colorspace *b = cs->u.separation.base;
      if (!b || !cs->u.separation.eval || b->n > FZ_MAX_COLORS) return 0;
      /* An ordinary spot without a plate is turned into its alternate space first, and that colour
         is then converted by its own type. */
      cs->u.separation.eval(ctx, cs->u.separation.tint, v, cs->n, base, b->n);
      return color_to_rgb(ctx, f, b, base, rgb, depth + 1);
    }
    default: return 0;
  }
}

/* The colour to hand on: sRGB when converted, else the colour as it came. */
typedef struct {
  fz_colorspace *cs;
  const float *color;
  /* When the colour was converted, color points into this array of the same struct. A vt_color_out
     must therefore stay where it is until the target device has been called, and a plain copy
     would still point at the first one. */
  float rgb[3];
} vt_color_out;

/* cs and color may be NULL, as for a mask without a backdrop; they are then passed along
   unchanged. A failed conversion also leaves the original pair, so the target draws the colour by
   MuPDF's own rules. */
static void filtered_color(fz_context *ctx, vt_filter *f, fz_colorspace *cs, const float *color, vt_color_out *out) {
  out->cs = cs;
  out->color = color;
  if (cs && color && color_to_rgb(ctx, f, cs, color, out->rgb, 0)) {
    out->cs = fz_device_rgb(ctx);
    out->color = out->rgb;
  }
}

static void filter_fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                             fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  /* The painting callbacks share this order: the plate decision looks at the colour in its own
     space, so it has to come before the conversion to sRGB. */
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_fill_path(ctx, f->target, path, even_odd, ctm, c.cs, c.color, alpha, cp);
}

static void filter_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                               fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_stroke_path(ctx, f->target, path, stroke, ctm, c.cs, c.color, alpha, cp);
}

static void filter_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                             fz_rect scissor) {
  /* Clips are forwarded even during discovery and for plates that drop the painted objects. Each
     pop_clip reaches the target too, so leaving out a clip would unbalance its stack. */
  fz_clip_path(ctx, ((vt_filter *)dev)->target, path, even_odd, ctm, scissor);
}

static void filter_clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                                    fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_path(ctx, ((vt_filter *)dev)->target, path, stroke, ctm, scissor);
}

static void filter_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                             const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_fill_text(ctx, f->target, text, ctm, c.cs, c.color, alpha, cp);
}

static void filter_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                               fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_stroke_text(ctx, f->target, text, stroke, ctm, c.cs, c.color, alpha, cp);
}

static void filter_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor) {
  fz_clip_text(ctx, ((vt_filter *)dev)->target, text, ctm, scissor);
}

static void filter_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                                    fz_matrix ctm, fz_rect scissor) {
  fz_clip_stroke_text(ctx, ((vt_filter *)dev)->target, text, stroke, ctm, scissor);
}

static void filter_ignore_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm) {
  fz_ignore_text(ctx, ((vt_filter *)dev)->target, text, ctm);
}

/* A shading with its sampled function in sRGB; the original stays alive for its mesh data. */
typedef struct {
  /* First member, so that a vt_shade_copy can pass as an fz_shade and the storable pointer in
     drop_shade_copy can be cast back. */
  fz_shade s;
  fz_shade *original;
} vt_shade_copy;

static void drop_shade_copy(fz_context *ctx, fz_storable *st) {
  vt_shade_copy *c = (vt_shade_copy *)st;
  fz_drop_colorspace(ctx, c->s.colorspace);
  /* The mesh buffer in the copied struct is shared with the original and is not released here;
     dropping the original's reference takes care of it. */
  fz_drop_shade(ctx, c->original);
  fz_free(ctx, c);
}

/* Shadings through a sampled function (axial, radial, meshes with a function): the 256 samples
   in sRGB. */
static fz_shade *filtered_shade(fz_context *ctx, vt_filter *f, fz_shade *shade) {
  fz_colorspace *cs = shade->colorspace;
  /* Function-based shadings have no table of 256 samples and go to mesh_shade instead, as do
     meshes without a function. */
  if (!shade->use_function || shade->type == FZ_FUNCTION_BASED || !cs || cs->n > FZ_MAX_COLORS) return NULL;
  float rgb[256][3], background[3] = {0, 0, 0};
  /* Everything is converted before anything is allocated, so a colour that can't be converted
     returns NULL with nothing to undo. */
  for (int i = 0; i < 256; ++i)
    if (!color_to_rgb(ctx, f, cs, shade->function[i], rgb[i], 0)) return NULL;
  if (shade->use_background && !color_to_rgb(ctx, f, cs, shade->background, background, 0)) return NULL;
  vt_shade_copy *c = fz_malloc_struct(ctx, vt_shade_copy);
  c->s = *shade;
  /* The struct copy also took over the original's reference count and drop function. Both are set
     anew here; without that, dropping the copy would run the original's destructor. */
  FZ_INIT_STORABLE(&c->s, 1, drop_shade_copy);
  c->original = fz_keep_shade(ctx, shade);
  c->s.colorspace = fz_keep_colorspace(ctx, fz_device_rgb(ctx));
  for (int i = 0; i < 256; ++i) {
    /* Alpha follows the colour components in each row. It moves to index 3 behind the three sRGB
       values: for a CMYK shading, from index 4. */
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
  /* Set as soon as one corner or the background can't be converted. mesh_shade then gives up the
     whole mesh, since a partly converted one would mix two colour treatments. */
  int refused;
} vt_mesh;

/* Called by fz_process_shade for the colour of a vertex before triangles are made from it. v->c
   receives sRGB, so MuPDF's splitting of patches works on converted colours, and a refusal is
   noted without ending the walk. */
static void mesh_prepare(fz_context *ctx, void *arg, fz_vertex *v, const float *c) {
  vt_mesh *m = arg;
  float rgb[3] = {0, 0, 0};
  if (!color_to_rgb(ctx, m->f, m->cs, c, rgb, 0)) m->refused = 1;
  memcpy(v->c, rgb, sizeof rgb);
}

static void mesh_triangle(fz_context *ctx, void *arg, fz_vertex *a, fz_vertex *b, fz_vertex *c) {
  vt_mesh *m = arg;
  if (m->len + 3 > m->cap) {
    /* Starts with room for 96 corners, or 32 triangles, and doubles. cap is stored only after the
       realloc, so a throw leaves the struct consistent for the free in mesh_shade. */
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

/* Maps lo..hi onto 0..top with rounding, as mesh data stores its numbers: 0.5 in 0..1 with top
   65535 gives 32768. Values outside are clamped and NaN gives 0. The work is done in double
   because float can't hold 32 bits exactly. hi must be above lo. */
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
    /* The corners arrive already transformed by local, in device space, and the infinite rectangle
       keeps MuPDF from culling. That is why the new shading has an identity matrix and
       filter_fill_shade draws it without ctm. */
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
      /* A mesh whose corners share one x or one y would make to_bits divide by zero, so the range
         is widened by one unit. */
      if (!(x1 > x0)) x1 = x0 + 1;
      if (!(y1 > y0)) y1 = y0 + 1;
      /* Each corner takes 15 bytes: one for the flag, two coordinates of four and three colours of
         two. */
      buf = fz_new_buffer(ctx, m.len * 15);
      for (size_t i = 0; i < m.len; ++i) {
        /* Flag 0 starts a new triangle in a free-form mesh. The corners come in threes, so no edge
           is shared with the triangle before. */
        fz_append_byte(ctx, buf, 0);
        fz_append_int32_be(ctx, buf, (int)to_bits(m.v[i].x, x0, x1, 4294967295.0));
        fz_append_int32_be(ctx, buf, (int)to_bits(m.v[i].y, y0, y1, 4294967295.0));
        for (int c = 0; c < 3; ++c) fz_append_int16_be(ctx, buf, (int)to_bits(m.v[i].c[c], 0, 1, 65535.0));
      }
      out = fz_malloc_struct(ctx, vt_mesh_shade);
      FZ_INIT_STORABLE(&out->s, 1, drop_mesh_shade);
      out->s.colorspace = fz_keep_colorspace(ctx, fz_device_rgb(ctx));
      /* The box is given in shading space, so it has to follow the corners into device space. An
         infinite box is kept as such, because it stands for no box at all. */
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
      /* The lower ends c0 stay at the zero fz_malloc_struct leaves, so the colours decode over
         0..1, matching the range to_bits wrote them with. */
      for (int c = 0; c < 3; ++c) out->s.u.m.c1[c] = 1;
      out->data = fz_malloc_struct(ctx, fz_compressed_buffer);
      out->data->params.type = FZ_IMAGE_RAW;
      out->data->buffer = buf;
      /* The buffer now belongs to out->data. Clearing buf keeps the always block from dropping it
         a second time. */
      buf = NULL;
      out->s.buffer = out->data;
    }
  }
  fz_always(ctx) {
    fz_free(ctx, m.v);
    fz_drop_buffer(ctx, buf);
  }
  fz_catch(ctx) {
    /* Goes through the reference count to drop_mesh_shade, which copes with data still being NULL
       when the throw came early. */
    if (out) fz_drop_shade(ctx, &out->s);
    fz_rethrow(ctx);
  }
  return out ? &out->s : NULL;
}

static void filter_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                              fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  /* A shading has no single colour, so NULL is passed, and the rule about zero components in
     ink_skips does not apply. */
  if (plate_skips(ctx, f, shade->colorspace, NULL, cp)) return;
  fz_shade *volatile sampled = filtered_shade(ctx, f, shade);
  fz_shade *volatile mesh = NULL;
  fz_var(sampled);
  fz_var(mesh);
  fz_try(ctx) {
    /* Three ways, in order: samples converted to sRGB, a mesh rebuilt in sRGB, and the shading as
       it came. Just the rebuilt mesh is drawn with the identity, because its corners already
       contain ctm. */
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

/* The base space values of a non-ICC separation pixmap, one pixel at a time through its tint
   transform (the previous pixel's result reused for runs), as bytes of `base`. */
static unsigned char *separation_base(fz_context *ctx, fz_colorspace *cs, const fz_pixmap *pix, size_t *out_stride) {
  fz_colorspace *b = cs->u.separation.base;
  const int n = cs->n, bn = b->n, w = pix->w, h = pix->h;
  /* The result is packed without gaps: bn bytes a pixel and w * bn a row. out_stride returns the
     bytes of a pixel, from which filtered_pixmap computes the row. */
  unsigned char *out = fz_malloc(ctx, (size_t)w * h * bn);
  unsigned char prev[FZ_MAX_COLORS], prev_out[FZ_MAX_COLORS];
  int have_prev = 0;
  for (int y = 0; y < h; ++y) {
    const unsigned char *s = pix->samples + (size_t)y * pix->stride;
    unsigned char *d = out + (size_t)y * w * bn;
    for (int x = 0; x < w; ++x, s += pix->n, d += bn) {
      /* Tint transforms can be slow programs, and spot images often hold long runs of one value.
         The transform runs again only when the n input bytes change, and the last result carries
         over from one row to the next. */
      if (!have_prev || memcmp(prev, s, (size_t)n) != 0) {
        float in[FZ_MAX_COLORS], res[FZ_MAX_COLORS];
        for (int i = 0; i < n; ++i) in[i] = s[i] / 255.0f;
        cs->u.separation.eval(ctx, cs->u.separation.tint, in, n, res, bn);
        for (int i = 0; i < bn; ++i) prev_out[i] = (unsigned char)(unit(res[i]) * 255 + 0.5f);
        memcpy(prev, s, (size_t)n);
        have_prev = 1;
      }
      memcpy(d, prev_out, (size_t)bn);
    }
  }
  *out_stride = (size_t)bn;
  return out;
}

/* The handle of the space whose bytes a pixmap of `cs` is read in: -2 when the filter does not
   convert such pixmaps, -1 when it leaves them to the reader. */
static int pixel_handle(fz_context *ctx, vt_filter *f, fz_colorspace *cs) {
  switch (cs->type) {
    case FZ_COLORSPACE_GRAY: return device_handle(f, VT_COLOR_GRAY, 1);
    case FZ_COLORSPACE_RGB: return device_handle(f, VT_COLOR_RGB, 3);
    case FZ_COLORSPACE_CMYK: return device_handle(f, VT_COLOR_CMYK, 4);
    /* An ordinary spot space comes back as -2, which filtered_pixmap takes as the sign to go
       through the tint transform; a marked ICC space gets its handle or a refusal. */
    case FZ_COLORSPACE_SEPARATION: return icc_handle(ctx, f, cs);
    default: return -2;
  }
}

/* Converts rows of `samples` (n components, `in_stride` bytes a pixel, `row_stride` a row) into
   `out`; a premultiplied alpha after the components of `pix` is kept. */
static void convert_rows(fz_context *ctx, vt_filter *f, const fz_pixmap *pix, int n, int handle,
                         const unsigned char *samples, size_t row_stride, size_t in_stride, fz_pixmap *out) {
  const int w = pix->w;
  unsigned char *volatile row = NULL;
  fz_var(row);
  fz_try(ctx) {
    /* The extra row is needed only with alpha, where the colours must be divided by it before they
       are converted. Opaque rows go to the callback directly from the source. */
    if (pix->alpha) row = fz_malloc(ctx, (size_t)w * n);
    for (int y = 0; y < pix->h; ++y) {
      const unsigned char *s = samples + (size_t)y * row_stride;
      unsigned char *d = out->samples + (size_t)y * out->stride;
      int status;
      if (pix->alpha) {
        for (int x = 0; x < w; ++x) {
          const unsigned a = s[x * pix->n + n];
          for (int c = 0; c < n; ++c) {
            /* Undoes the premultiplication with rounding: a sample of 64 under alpha 128 gives
               (16320 + 64) / 128 = 128. Fully transparent pixels give 0 in place of a division by
               zero, and a sample larger than its alpha is capped at 255 on the next line. */
            const unsigned v = a ? (s[x * pix->n + c] * 255u + a / 2) / a : 0;
            row[x * n + c] = (unsigned char)(v > 255 ? 255 : v);
          }
        }
        status = f->calls->pixels(f->self, handle, row, (size_t)n, d, 4, (size_t)w);
        for (int x = 0; x < w; ++x) {
          const unsigned a = s[x * pix->n + n];
          /* Multiplies the converted colour by alpha again, in place: 200 under alpha 128 becomes
             100. The target expects premultiplied pixels. */
          for (int c = 0; c < 3; ++c) d[x * 4 + c] = (unsigned char)((d[x * 4 + c] * a + 127) / 255);
          d[x * 4 + 3] = (unsigned char)a;
        }
      } else {
        status = f->calls->pixels(f->self, handle, s, in_stride, d, 3, (size_t)w);
      }
      /* Ends the conversion of the image. filtered_image catches this and returns NULL, and the
         image is then drawn unconverted. */
      if (status != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "pixel conversion failed");
    }
  }
  fz_always(ctx) { fz_free(ctx, row); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

/* The film of each channel of an image in a Separation or DeviceN space naming a plate: the
   darkest of the ink's colorants (All counting as one), white where it has none. */
static fz_pixmap *plate_pixmap(fz_context *ctx, vt_filter *f, const fz_pixmap *pix) {
  fz_colorspace *cs = pix->colorspace;
  int mine[3][FZ_MAX_COLORS] = {{0}};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < cs->n; ++i) {
      /* Roles depend on names alone, so they are settled once for the space and not again for each
         pixel. */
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

/* An sRGB pixmap of `pix`'s colours, or NULL to hand the image on as it is. */
static fz_pixmap *filtered_pixmap(fz_context *ctx, vt_filter *f, const fz_pixmap *pix) {
  fz_colorspace *cs = pix->colorspace;
  /* The code below reads cs->n colour bytes followed by an optional alpha, so pixmaps with
     separate spot channels or another layout are handed on untouched. */
  if (!cs || pix->s != 0 || cs->n > FZ_MAX_COLORS || pix->n != cs->n + pix->alpha) return NULL;
  if (f->plate && f->in_mask) return NULL;
  /* Under a plate render, an image naming a plated colorant is drawn by its tints. Spot images
     without a plate go on to the conversion through their alternate. */
  if (f->plate && f->plate->mode == 2 && cs->type == FZ_COLORSPACE_SEPARATION && !pix->alpha &&
      !is_icc_marked_space(ctx, cs) && plate_use(ctx, f->plate, cs, NULL).plated)
    return plate_pixmap(ctx, f, pix);
  int handle = pixel_handle(ctx, f, cs);
  /* A spot colour image: the tint transform first, into bytes of its alternate space. */
  fz_colorspace *b = cs->type == FZ_COLORSPACE_SEPARATION ? cs->u.separation.base : NULL;
  const int spot = handle == -2 && b && cs->u.separation.eval && b->n <= FZ_MAX_COLORS && !pix->alpha;
  /* The handle of the alternate space takes over, since the bytes sent to the callback are in that
     space. An alternate such as Lab has none, and the image is then left to MuPDF. */
  if (spot) handle = pixel_handle(ctx, f, b);
  if (handle < 0) return NULL;
  size_t in_stride = (size_t)pix->n;
  unsigned char *base = spot ? separation_base(ctx, cs, pix, &in_stride) : NULL;
  const unsigned char *samples = base ? base : pix->samples;
  const size_t row_stride = base ? in_stride * (size_t)pix->w : (size_t)pix->stride;
  const int n = spot ? b->n : cs->n;
  fz_pixmap *volatile out = NULL;
  fz_var(out);
  fz_try(ctx) {
    out = fz_new_pixmap(ctx, fz_device_rgb(ctx), pix->w, pix->h, NULL, pix->alpha);
    out->x = pix->x;
    out->y = pix->y;
    out->xres = pix->xres;
    out->yres = pix->yres;
    convert_rows(ctx, f, pix, n, handle, samples, row_stride, in_stride, out);
  }
  /* base comes from separation_base and is NULL for images that need no tint transform, which
     fz_free accepts. */
  fz_always(ctx) { fz_free(ctx, base); }
  fz_catch(ctx) {
    fz_drop_pixmap(ctx, out);
    fz_rethrow(ctx);
  }
  return out;
}

/* The pixels an image of `full` pixels is drawn over at scale `s`: at least one, at most `full`. */
static int drawn_extent(float s, int full) {
  /* A scale of 300.4 on 1000 pixels gives 301, a scale of 2000 gives 1000, and 0 gives 1. The
     comparison comes before the cast, so huge or NaN scales never reach the conversion to int. */
  const int n = s < (float)full ? (int)s + 1 : full;
  return n >= 1 ? n : 1;
}

/* A converted image (a new reference), or NULL to hand `img` on. It is decoded at the size it is
   drawn (the reader halves large images while decoding), never beyond its own. */
static fz_image *filtered_image(fz_context *ctx, vt_filter *f, fz_image *img, fz_matrix ctm) {
  /* A stencil has no colours of its own; its paint is converted in filter_fill_image_mask. */
  if (img->imagemask || !img->colorspace) return NULL;
  /* The image fills the unit square, so the lengths of the matrix's two axis vectors are its drawn
     width and height in pixels, whatever the rotation. */
  const float sx = sqrtf(ctm.a * ctm.a + ctm.b * ctm.b), sy = sqrtf(ctm.c * ctm.c + ctm.d * ctm.d);
  /* Set once, before the try: the values read after it are then the ones it started with. */
  const int w = drawn_extent(sx, img->w), h = drawn_extent(sy, img->h);
  /* The pointer can serve as a key because the cache holds a reference to last_src, so another
     image can't appear at that address. The returned reference belongs to the caller, as with a
     fresh conversion. */
  if (img == f->last_src && w == f->last_w && h == f->last_h) return fz_keep_image(ctx, f->last_out);
  fz_pixmap *volatile pix = NULL, *volatile out = NULL;
  fz_image *volatile result = NULL;
  fz_var(pix);
  fz_var(out);
  fz_var(result);
  fz_try(ctx) {
    fz_matrix m = ctm;
    /* Copies, because fz_get_pixmap_from_image writes the size it decoded to and an adjusted
       matrix back through these pointers. */
    int dw = w, dh = h;
    pix = fz_get_pixmap_from_image(ctx, img, NULL, &m, &dw, &dh);
    out = filtered_pixmap(ctx, f, pix);
    if (out) {
      /* The soft mask of the original goes along with the new image; the pixmap holds just the
         colours and a possible colour-key alpha. */
      result = fz_new_image_from_pixmap(ctx, out, img->mask);
      result->interpolate = img->interpolate;
    }
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, out);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) {
    /* The reader draws the image itself, reporting what it can't decode. */
    if (fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
    result = NULL;
  }
  if (result) {
    /* Only successful conversions replace the cache. Dropping the old source before keeping img is
       in order even when both are the same image at a new size, because the caller holds a
       reference to img during the draw. */
    fz_drop_image(ctx, f->last_src);
    fz_drop_image(ctx, f->last_out);
    f->last_src = fz_keep_image(ctx, img);
    f->last_out = fz_keep_image(ctx, result);
    f->last_w = w;
    f->last_h = h;
  }
  return result;
}

static void filter_fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                              fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  /* Judged by the image's colour space alone, since its pixels have no one colour to test. */
  if (plate_skips(ctx, f, img->colorspace, NULL, cp)) return;
  fz_image *volatile converted = filtered_image(ctx, f, img, ctm);
  fz_var(converted);
  fz_try(ctx) { fz_fill_image(ctx, f->target, converted ? converted : img, ctm, alpha, cp); }
  fz_always(ctx) { fz_drop_image(ctx, converted); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

static void filter_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                                   const float *color, float alpha, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  if (plate_skips(ctx, f, cs, color, cp)) return;
  vt_color_out c;
  filtered_color(ctx, f, cs, color, &c);
  fz_fill_image_mask(ctx, f->target, img, ctm, c.cs, c.color, alpha, cp);
}

static void filter_clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor) {
  fz_clip_image_mask(ctx, ((vt_filter *)dev)->target, img, ctm, scissor);
}

static void filter_pop_clip(fz_context *ctx, fz_device *dev) { fz_pop_clip(ctx, ((vt_filter *)dev)->target); }

static void filter_begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
                              const float *bc, fz_color_params cp) {
  vt_filter *f = (vt_filter *)dev;
  /* Raised before the backdrop colour is looked at, because under a plate render that colour
     belongs to the mask and has to stay unconverted like the mask's contents. */
  ++f->in_mask;
  vt_color_out c;
  filtered_color(ctx, f, cs, bc, &c);
  fz_begin_mask(ctx, f->target, area, luminosity, c.cs, c.color, cp);
}

static void filter_end_mask(fz_context *ctx, fz_device *dev) {
  vt_filter *f = (vt_filter *)dev;
  /* The mask's own drawing ends here, so what follows is judged as page content again. The
     counter, not a flag, lets a mask nest inside another. */
  if (f->in_mask > 0) --f->in_mask;
  fz_end_mask(ctx, f->target);
}

/* Colours arrive in sRGB, so groups blend there too. */
static void filter_begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated,
                               int knockout, int blendmode, float alpha) {
  const vt_filter *f = (vt_filter *)dev;
  /* Hue, Saturation, Color and Luminosity mix the three channels of a pixel, which on film are
     separate inks or copies of one. When the plate asks for it, they are replaced by Normal
     outside masks; the flag bits beside the mode are kept. */
  if (f->plate && f->plate->mode == 2 && f->plate->normal_nonseparable && !f->in_mask &&
      (blendmode & FZ_BLEND_MODEMASK) >= FZ_BLEND_HUE)
    blendmode = (blendmode & ~FZ_BLEND_MODEMASK) | FZ_BLEND_NORMAL;
  fz_begin_group(ctx, f->target, area, cs ? fz_device_rgb(ctx) : NULL, isolated, knockout, blendmode, alpha);
}

static void filter_end_group(fz_context *ctx, fz_device *dev) { fz_end_group(ctx, ((vt_filter *)dev)->target); }

static int filter_begin_tile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
                             fz_matrix ctm, int id) {
  /* The answer of the target is passed back: nonzero tells the interpreter that the tile is cached
     and its cell need not be run. */
  return fz_begin_tile_id(ctx, ((vt_filter *)dev)->target, area, view, xstep, ystep, ctm, id);
}

static void filter_end_tile(fz_context *ctx, fz_device *dev) { fz_end_tile(ctx, ((vt_filter *)dev)->target); }

static void filter_render_flags(fz_context *ctx, fz_device *dev, int set, int clear) {
  fz_render_flags(ctx, ((vt_filter *)dev)->target, set, clear);
}

static void filter_set_default_colorspaces(fz_context *ctx, fz_device *dev, fz_default_colorspaces *cs) {
  fz_set_default_colorspaces(ctx, ((vt_filter *)dev)->target, cs);
}

static void filter_begin_layer(fz_context *ctx, fz_device *dev, const char *name) {
  fz_begin_layer(ctx, ((vt_filter *)dev)->target, name);
}

static void filter_end_layer(fz_context *ctx, fz_device *dev) { fz_end_layer(ctx, ((vt_filter *)dev)->target); }

/* Closes the target as well, so vt_pdf_render_plate closes only the outermost device. */
static void filter_close(fz_context *ctx, fz_device *dev) { fz_close_device(ctx, ((vt_filter *)dev)->target); }

/* Releases what the filter allocated or kept. The target, the callbacks and the plate are borrowed
   and stay untouched. */
static void filter_drop(fz_context *ctx, fz_device *dev) {
  vt_filter *f = (vt_filter *)dev;
  fz_drop_image(ctx, f->last_src);
  fz_drop_image(ctx, f->last_out);
  f->last_src = f->last_out = NULL;
  fz_free(ctx, f->icc);
  f->icc = NULL;
}

static fz_device *new_filter(fz_context *ctx, vt_pdf *pdf, fz_device *target, const vt_color_calls *calls, void *self,
                             const vt_plate *plate) {
  /* fz_new_derived_device returns zeroed memory, which leaves the image cache, the ICC table and
     the mask counter empty. The handles need -2, because 0 would pass for a real handle. */
  vt_filter *f = fz_new_derived_device(ctx, vt_filter);
  f->plate = plate;
  f->target = target;
  f->pdf = pdf;
  f->calls = calls;
  f->self = self;
  for (int i = 0; i <= VT_COLOR_LAB; ++i) f->device[i] = -2;
  f->super.close_device = filter_close;
  f->super.drop_device = filter_drop;
  f->super.fill_path = filter_fill_path;
  f->super.stroke_path = filter_stroke_path;
  f->super.clip_path = filter_clip_path;
  f->super.clip_stroke_path = filter_clip_stroke_path;
  f->super.fill_text = filter_fill_text;
  f->super.stroke_text = filter_stroke_text;
  f->super.clip_text = filter_clip_text;
  f->super.clip_stroke_text = filter_clip_stroke_text;
  f->super.ignore_text = filter_ignore_text;
  f->super.fill_shade = filter_fill_shade;
  f->super.fill_image = filter_fill_image;
  f->super.fill_image_mask = filter_fill_image_mask;
  f->super.clip_image_mask = filter_clip_image_mask;
  f->super.pop_clip = filter_pop_clip;
  f->super.begin_mask = filter_begin_mask;
  f->super.end_mask = filter_end_mask;
  f->super.begin_group = filter_begin_group;
  f->super.end_group = filter_end_group;
  f->super.begin_tile = filter_begin_tile;
  f->super.end_tile = filter_end_tile;
  f->super.render_flags = filter_render_flags;
  f->super.set_default_colorspaces = filter_set_default_colorspaces;
  f->super.begin_layer = filter_begin_layer;
  f->super.end_layer = filter_end_layer;
  return &f->super;
}

/* [SECTION] rasterising */

int vt_pdf_render(vt_pdf *pdf, int number, unsigned char *rgba, int w, int h, vt_matrix m,
                  const unsigned char background[4], vt_cookie *cookie, const vt_color_calls *colors,
                  void *color_self) {
  return vt_pdf_render_plate(pdf, number, rgba, w, h, m, background, cookie, colors, color_self, NULL);
}

int vt_pdf_render_plate(vt_pdf *pdf, int number, unsigned char *rgba, int w, int h, vt_matrix m,
                        const unsigned char background[4], vt_cookie *cookie, const vt_color_calls *colors,
                        void *color_self, const vt_plate *plate) {
  /* The plate logic lives in the colour filter, which is created only when there are colour
     callbacks. */
  if (plate && !colors) return VT_INTERNAL;
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  pdf_page *volatile page = NULL;
  fz_pixmap *volatile pix = NULL;
  fz_device *volatile dev = NULL;
  fz_device *volatile filter = NULL;
  vt_saved_box saved = {0};
  fz_var(page);
  fz_var(pix);
  fz_var(dev);
  fz_var(filter);
  fz_var(saved);
  const unsigned a = background[3];
  /* MuPDF pixmaps are premultiplied, so the background has to be too: white at alpha 128 becomes
     128 in each channel. */
  const unsigned char fill[4] = {(unsigned char)((background[0] * a + 127) / 255),
                                 (unsigned char)((background[1] * a + 127) / 255),
                                 (unsigned char)((background[2] * a + 127) / 255), (unsigned char)a};
  const size_t count = (size_t)w * (size_t)h;
  /* The buffer is filled before the page is loaded, so a page that can't be loaded leaves the
     plain background and not stale memory. */
  if (a == 0) memset(rgba, 0, count * 4);
  else
    for (size_t i = 0; i < count; ++i) memcpy(rgba + 4 * i, fill, 4);
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf->doc, number);
    /* Has to come before the run, which takes its transform from the page's box. */
    raise_box(ctx, page, &saved);
    /* The pixmap wraps the caller's buffer without copying, so rgba must hold w * h * 4 bytes, and
       drawing lands in it directly, even when the run fails halfway. */
    pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), w, h, NULL, 1, w * 4, rgba);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    if (colors) {
      /* The marks must be in place before the interpreter loads the page's colour spaces, or it
         would build them with their former alternates. */
      mark_page_icc(ctx, pdf, page->obj);
      filter = new_filter(ctx, pdf, dev, colors, color_self, plate);
    }
    pdf_run_page(ctx, page, filter ? filter : dev, from_matrix(m), cookie ? &cookie->c : NULL);
    fz_close_device(ctx, filter ? filter : dev);
  }
  fz_always(ctx) {
    /* The filter goes before the device it forwards to, and the device before the pixmap it draws
       on. */
    fz_drop_device(ctx, filter);
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) {
    const int code = fz_caught(ctx);
    status = code == FZ_ERROR_ABORT ? VT_CANCELLED : code == FZ_ERROR_MEMORY ? VT_ALLOC : VT_INTERNAL;
  }
  /* With an aborted cookie MuPDF may stop drawing and return normally, so a half-drawn page would
     otherwise be reported as complete. */
  if (cookie && vt_cookie_aborted(cookie)) status = VT_CANCELLED;
  return status;
}

/* [SECTION] output intents */

static pdf_obj *intents_array(fz_context *ctx, vt_pdf *pdf, int page) {
  int count = pdf_count_pages(ctx, pdf->doc);
  /* A page's own list is preferred when it holds at least one dictionary. An empty list, a page
     number out of range or -1 leads to the catalogue's list. The array returned is borrowed from
     the document. */
  if (page >= 0 && page < count) {
    pdf_obj *p = pdf_lookup_page_obj(ctx, pdf->doc, page);
    pdf_obj *a = pdf_dict_get(ctx, p, PDF_NAME(OutputIntents));
    if (pdf_is_array(ctx, a)) {
      for (int i = 0; i < pdf_array_len(ctx, a); ++i)
        if (pdf_is_dict(ctx, pdf_array_get(ctx, a, i))) return a;
    }
  }
  pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf->doc), PDF_NAME(Root));
  pdf_obj *a = pdf_dict_get(ctx, root, PDF_NAME(OutputIntents));
  return pdf_is_array(ctx, a) ? a : NULL;
}

/* The dictionary entries of the array, the first `max`. */
static pdf_obj *nth_intent(fz_context *ctx, pdf_obj *array, size_t max, size_t index) {
  size_t seen = 0;
  for (int i = 0; array && i < pdf_array_len(ctx, array) && seen < max; ++i) {
    pdf_obj *d = pdf_array_get(ctx, array, i);
    if (!pdf_is_dict(ctx, d)) continue;
    if (seen++ == index) return d;
  }
  return NULL;
}

int vt_pdf_output_intents(vt_pdf *pdf, int page, size_t max, vt_intent **out, size_t *count) {
  fz_context *ctx = pdf->ctx;
  *out = NULL;
  *count = 0;
  vt_intent *volatile list = NULL;
  volatile size_t n = 0;
  fz_var(list);
  fz_var(n);
  static const char *const keys[4] = {"OutputConditionIdentifier", "OutputCondition", "RegistryName", "Info"};
  fz_try(ctx) {
    pdf_obj *array = intents_array(ctx, pdf, page);
    /* At least one element, since calloc for none may return NULL and would be taken for a lack of
       memory. */
    list = calloc(max ? max : 1, sizeof(vt_intent));
    if (!list) fz_throw(ctx, FZ_ERROR_MEMORY, "intents");
    /* n is both the number stored and the next index. nth_intent gives NULL once n reaches max, so
       list is not written past its end. */
    for (pdf_obj *d; (d = nth_intent(ctx, array, max, n)) != NULL;) {
      vt_intent *it = &list[n++];
      it->pdfx = pdf_name_eq(ctx, pdf_dict_get(ctx, d, PDF_NAME(S)), PDF_NAME(GTS_PDFX));
      for (int k = 0; k < 4; ++k) {
        pdf_obj *v = pdf_dict_gets(ctx, d, keys[k]);
        if (!pdf_is_string(ctx, v)) continue;
        size_t len = 0;
        const char *bytes = pdf_to_string(ctx, v, &len);
        /* An empty string gets one byte, so that its pointer is not NULL. The text has no closing
           zero; text_len is its length, and has_text tells an empty entry from an absent one. */
        it->text[k] = malloc(len ? len : 1);
        if (!it->text[k]) fz_throw(ctx, FZ_ERROR_MEMORY, "intent text");
        memcpy(it->text[k], bytes, len);
        it->text_len[k] = len;
        it->has_text[k] = 1;
      }
    }
  }
  fz_catch(ctx) {
    /* n already counts the intent being filled when a text fails. Its missing pointers are NULL
       from calloc, which free accepts. */
    vt_intents_free(list, n);
    return fz_caught(ctx) == FZ_ERROR_MEMORY ? VT_ALLOC : VT_INTERNAL;
  }
  *out = list;
  *count = n;
  return VT_OK;
}

void vt_intents_free(vt_intent *intents, size_t count) {
  if (!intents) return;
  for (size_t i = 0; i < count; ++i)
    for (int k = 0; k < 4; ++k) free(intents[i].text[k]);
  free(intents);
}

/* Reads the profile of one intent into malloc'ed memory that passes to the caller. VT_MISSING
   stands for an index without an intent or an intent without a profile stream, and VT_REJECTED for
   a profile longer than limit or one that can't be read. */
int vt_pdf_intent_profile(vt_pdf *pdf, int page, size_t max, size_t index, size_t limit, unsigned char **data,
                          size_t *len) {
  fz_context *ctx = pdf->ctx;
  *data = NULL;
  *len = 0;
  volatile int status = VT_OK;
  fz_stream *volatile stm = NULL;
  unsigned char *volatile buf = NULL;
  fz_var(stm);
  fz_var(buf);
  fz_try(ctx) {
    pdf_obj *d = nth_intent(ctx, intents_array(ctx, pdf, page), max, index);
    pdf_obj *ref = d ? pdf_dict_get(ctx, d, PDF_NAME(DestOutputProfile)) : NULL;
    if (!ref || !pdf_is_stream(ctx, ref)) {
      status = VT_MISSING;
    } else {
      /* Read one byte past the limit to tell a stream at the limit from a longer one. */
      stm = pdf_open_stream(ctx, ref);
      size_t cap = 65536, used = 0;
      buf = malloc(cap);
      if (!buf) fz_throw(ctx, FZ_ERROR_MEMORY, "profile");
      for (;;) {
        if (used == cap) {
          if (cap > limit) break;
          /* Doubles until limit + 1. With a limit of 100000 the buffer goes from 65536 to 100001
             bytes; if the last byte is filled too, the stream is too long. */
          size_t next = cap * 2 > limit + 1 ? limit + 1 : cap * 2;
          unsigned char *grown = realloc(buf, next);
          /* The result goes through grown, so buf still names the old block when realloc fails and
             the always block can free it. */
          if (!grown) fz_throw(ctx, FZ_ERROR_MEMORY, "profile");
          buf = grown;
          cap = next;
        }
        const size_t got = fz_read(ctx, stm, buf + used, cap - used);
        if (got == 0) break;
        used += got;
      }
      if (used > limit) status = VT_REJECTED;
      else {
        *data = buf;
        *len = used;
        /* Ownership has passed to *data; clearing buf keeps the always block from freeing it. */
        buf = NULL;
      }
    }
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stm);
    free(buf);
  }
  fz_catch(ctx) { status = fz_caught(ctx) == FZ_ERROR_MEMORY ? VT_ALLOC : VT_REJECTED; }
  return status;
}

/* [SECTION] our own devices */

typedef struct {
  /* First member, so that the fz_device pointer MuPDF passes to the callbacks can be cast to
     vt_dev. */
  fz_device super;
  const vt_device_calls *calls;
  void *self;
  /* One buffer reused for each path and outline. The elements given to a callback are overwritten
     by the next path, so the receiver has to copy what it wants to keep. */
  vt_path_el *els;
  size_t len, cap;
  int t3_depth;
  /* Fonts whose outlines the device holds, kept alive so that their addresses stay theirs. */
  fz_font **fonts;
  size_t font_count, font_cap;
} vt_dev;

/* Keeps each font once, found by pointer. Receivers use the font's address as its identity, and
   without a reference a freed font's address could come back for a different one. */
static void keep_font(fz_context *ctx, vt_dev *d, fz_font *font) {
  for (size_t i = 0; i < d->font_count; ++i)
    if (d->fonts[i] == font) return;
  if (d->font_count == d->font_cap) {
    size_t cap = d->font_cap ? d->font_cap * 2 : 16;
    d->fonts = fz_realloc(ctx, d->fonts, cap * sizeof(fz_font *));
    d->font_cap = cap;
  }
  d->fonts[d->font_count++] = fz_keep_font(ctx, font);
}

/* Appends one element of kind 0 move, 1 line, 2 curve or 3 close. Coordinates a kind doesn't use
   are zero: a line fills one point, a curve all three. */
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

/* The four NULL entries are optional; MuPDF then expresses quadratic curves, the short curve forms
   and rectangles through the first four callbacks. */
static const fz_path_walker walker = {walk_move, walk_line, walk_curve, walk_close, NULL, NULL, NULL, NULL};

/* Replaces the contents of els by the path. Despite the name, curves stay curves; what is
   flattened is the structure, into a plain array. */
static void flatten_path(fz_context *ctx, vt_dev *d, const fz_path *path) {
  d->len = 0;
  fz_walk_path(ctx, path, &walker, d);
}

/* Turns a nonzero answer of the other side into a MuPDF exception, so that the always blocks
   between here and the run release what they hold. */
static void check(fz_context *ctx, int result) {
  if (result != 0) fz_throw(ctx, FZ_ERROR_GENERIC, "the measuring device failed");
}

static vt_stroke to_stroke(const fz_stroke_state *s) {
  /* Width 1 and miter limit 10 are PDF's initial values, used when no stroke state is given. Of
     the dash pattern just its presence is passed on. */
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

static void push_clip_box(fz_context *ctx, vt_dev *d, fz_rect box) {
  /* The drawing device follows clips by their bounding boxes. Each clip callback pushes exactly
     one box, to be undone by one pop_clip. */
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
  push_clip_box(ctx, (vt_dev *)dev, fz_bound_path(ctx, path, stroke, ctm));
}

static void send_outline(fz_context *ctx, vt_dev *d, fz_font *font, int gid) {
  fz_path *volatile outline = NULL;
  fz_var(outline);
  fz_try(ctx) {
    /* Kept before the outline is sent, because from then on the receiver may hold on to the font's
       address. */
    keep_font(ctx, d, font);
    outline = fz_outline_glyph(ctx, font, gid, fz_identity);
    d->len = 0;
    /* A glyph without an outline, such as a space, is sent with no elements. Leaving it out would
       have the receiver ask again, and that second request counts as a failure. */
    if (outline) flatten_path(ctx, d, outline);
    check(ctx, d->calls->glyph_outline(d->self, font, gid, d->els, d->len));
  }
  fz_always(ctx) { fz_drop_path(ctx, outline); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

/* One glyph as its outline; a Type 3 glyph runs its own content into this device. */
static void draw_glyph(fz_context *ctx, vt_dev *d, fz_font *font, int gid, fz_matrix trm, const vt_stroke *s,
                       fz_matrix ctm, float alpha) {
  if (font->t3procs) {
    /* Glyphs that draw glyphs of their own font could recurse without end. */
    if (d->t3_depth >= 4) return;
    ++d->t3_depth;
    fz_try(ctx) { fz_run_t3_glyph(ctx, font, gid, fz_concat(trm, ctm), &d->super); }
    /* Lowered on a throw as well; otherwise each failing glyph would use up one of the four levels
       for the rest of the page. */
    fz_always(ctx) { --d->t3_depth; }
    fz_catch(ctx) { fz_rethrow(ctx); }
    return;
  }
  /* Outlines are asked for once per font and glyph of a run: loading one runs the font's
     programs again. */
  int status = d->calls->glyph(d->self, font, gid, to_matrix(trm), to_matrix(ctm), alpha, s);
  /* Status 2 asks for the outline. It is sent and the glyph repeated once; a second 2 is nonzero
     and so ends in check as an error. */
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
      /* Items with a negative glyph id carry text without a shape, such as the later letters of a
         ligature. */
      if (item->gid < 0) continue;
      fz_matrix trm = span->trm;
      /* The span holds the shared scale and slant, and each item its own position, which replaces
         the translation. */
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
  /* draw_glyphs takes a NULL stroke to mean filling. A zeroed state stands in for a missing one,
     so the glyphs are still reported as stroked, with width 0. */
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

/* Fonts are released here and not earlier, so their addresses stay distinct for the whole run.
   ink_drop ends by calling this for the part the two devices share. */
static void dev_drop(fz_context *ctx, fz_device *dev) {
  vt_dev *d = (vt_dev *)dev;
  fz_free(ctx, d->els);
  d->els = NULL;
  for (size_t i = 0; i < d->font_count; ++i) fz_drop_font(ctx, d->fonts[i]);
  fz_free(ctx, d->fonts);
  d->fonts = NULL;
}

/* Loads the page, drives a device made by `make` through `run`, and always drops both and puts the
   page's box back; the drawing and the ink-aware devices share it. */
typedef fz_device *(*vt_make_dev)(fz_context *ctx, void *arg);
typedef void (*vt_run_dev)(fz_context *ctx, pdf_page *page, fz_device *dev, fz_cookie *cookie, void *arg);

static int run_page_device(vt_pdf *pdf, int number, vt_make_dev make, vt_run_dev run, void *arg, vt_cookie *cookie) {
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
    /* Undone by restore_box in the always block, so the page's dictionary is back to its own
       entries when the function returns. */
    raise_box(ctx, page, &saved);
    run(ctx, page, dev, cookie ? &cookie->c : NULL, arg);
    /* Closing belongs to a completed run; after a throw the device is dropped without it. */
    fz_close_device(ctx, dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) {
    status = fz_caught(ctx) == FZ_ERROR_ABORT ? VT_CANCELLED : fz_caught(ctx) == FZ_ERROR_MEMORY ? VT_ALLOC : VT_INTERNAL;
  }
  /* The flag has the last word, because MuPDF can stop early without raising an error. */
  if (cookie && vt_cookie_aborted(cookie)) status = VT_CANCELLED;
  return status;
}

typedef struct {
  const vt_device_calls *calls;
  void *self;
} vt_dev_arg;

static fz_device *make_draw_dev(fz_context *ctx, void *arg) {
  const vt_dev_arg *a = (const vt_dev_arg *)arg;
  /* Zeroed memory gives an empty buffer and font list. Callbacks that are not set stay NULL, and
     MuPDF passes over those. */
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
  /* The identity adds nothing to the page's own transform, so the callbacks receive coordinates in
     the space that vt_pdf_page_info reports as bounds. */
  pdf_run_page(ctx, page, dev, fz_identity, cookie);
}

int vt_pdf_run_device(vt_pdf *pdf, int number, const vt_device_calls *calls, void *self, vt_cookie *cookie) {
  vt_dev_arg arg = {calls, self};
  return run_page_device(pdf, number, make_draw_dev, run_draw_dev, &arg, cookie);
}

/* [SECTION] the ink-aware device */

/* A gradient's own function, found for the interpreter's shading: one function of n outputs or n
   of one output each, over the shading's domain. */
typedef struct {
  /* A reference owned by this entry, dropped by drop_shade_fn. It also keeps the address from
     being reused, which the search by pointer in ink_fill_shade depends on. */
  fz_shade *shade;
  pdf_function *fn[FZ_MAX_COLORS];
  /* nfn is 1 when one function gives all n values and n when each component has its own. 0 marks
     an entry without a usable function. */
  int nfn, n;
  float t0, t1;
} vt_shade_fn;

/* The interpreter drops a soft mask's /TR, so an ink run follows beside it the ExtGStates it
   applies: the /TR of the current soft mask, saved and restored with the graphics state by q and
   Q, around form XObjects and around a mask's own drawing (which has no soft mask). */
typedef struct {
  /* The interpreter's own operators, saved before ours take their place. Each replacement does its
     tracking and then calls the one kept here. */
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

/* The operator callbacks receive only a context and a processor, with no pointer of our own, so
   the tracker is reached through this variable. It is per thread, so documents run on different
   threads don't disturb each other. */
static _Thread_local vt_tr_track *vt_tr_now;

/* Unread what: a soft mask transfer function that is no function of one input. */
enum { VT_UNREAD_TRANSFER = 4 };

typedef struct {
  /* Has to be first, because the device is cast to fz_device, vt_dev and vt_ink_dev in turn. With
     calls unset, the dev_ drawing callbacks can't be used on it; flatten_path and dev_drop don't
     touch calls. */
  vt_dev base; /* its path buffer; its calls stay unset */
  const vt_ink_calls *ink;
  vt_pdf *pdf;
  pdf_page *page;
  int annotations;
  /* The page's axial and radial shadings with their functions, looked up on the first gradient. */
  int fns_indexed;
  /* Grows only while index_shadings runs, which happens once, so pointers into it that are given
     out with a gradient stay valid until ink_drop. */
  vt_shade_fn *fns;
  int fn_count, fn_cap;
} vt_ink_dev;

/* The colour as its own space holds it, indexed look-ups resolved; kind 0 for what cannot be read. */
static void ink_color_of(fz_colorspace *cs, const float *v, vt_ink_color *out) {
  /* Zeroes the result first, so each early return leaves kind 0. */
  memset(out, 0, sizeof *out);
  if (!cs || !v) return;
  /* Taken from the space as given, before an index is resolved: a colour looked up in an Indexed
     space over DeviceCMYK has kind CMYK but leaves this 0. */
  out->device_cmyk = cs->type == FZ_COLORSPACE_CMYK;
  float base[FZ_MAX_COLORS];
  /* An indexed space over an indexed space is refused by the reader; two steps cover the rest. */
  for (int depth = 0; depth < 2 && cs; ++depth) {
    switch (cs->type) {
      case FZ_COLORSPACE_GRAY: out->kind = VT_INK_GRAY; out->n = 1; out->v[0] = v[0]; return;
      case FZ_COLORSPACE_RGB:
        out->kind = VT_INK_RGB; out->n = 3;
        memcpy(out->v, v, 3 * sizeof *v);
        return;
      case FZ_COLORSPACE_BGR:
        out->kind = VT_INK_RGB; out->n = 3;
        out->v[0] = v[2]; out->v[1] = v[1]; out->v[2] = v[0];
        return;
      case FZ_COLORSPACE_CMYK:
        out->kind = VT_INK_CMYK; out->n = 4;
        memcpy(out->v, v, 4 * sizeof *v);
        return;
      case FZ_COLORSPACE_LAB:
        out->kind = VT_INK_LAB; out->n = 3;
        memcpy(out->v, v, 3 * sizeof *v);
        return;
      case FZ_COLORSPACE_SEPARATION:
        if (cs->n < 1 || cs->n > FZ_MAX_COLORS) return;
        /* space is a borrowed pointer that vt_ink_colorant and vt_ink_alternate take back. No
           reference is kept for it here. */
        out->kind = VT_INK_COLORANTS; out->n = cs->n; out->space = cs;
        memcpy(out->v, v, (size_t)cs->n * sizeof *v);
        return;
      case FZ_COLORSPACE_INDEXED: {
        fz_colorspace *b = cs->u.indexed.base;
        /* Lab look-up entries are stored in their own scale. */
        if (!b || b->type == FZ_COLORSPACE_LAB || b->n < 1 || b->n > FZ_MAX_COLORS || !cs->u.indexed.lookup) return;
        /* The reader hands indexed colours on as index / 255. */
        const float x = v[0] * 255 + 0.5f;
        const int i = x > 0 ? (x < (float)cs->u.indexed.high ? (int)x : cs->u.indexed.high) : 0;
        for (int k = 0; k < b->n; ++k) base[k] = cs->u.indexed.lookup[i * b->n + k] / 255.0f;
        /* The looked-up values and the base space replace the input, and the second round of the
           loop reads them by the base's type. */
        v = base;
        cs = b;
        break;
      }
      default: return;
    }
  }
}

/* Takes the space pointer of a vt_ink_color of colorant kind. The name belongs to the colour space
   and lives as long as it does; NULL is the answer for another kind of space or an index out of
   range. */
const char *vt_ink_colorant(const void *space, int i) {
  const fz_colorspace *cs = space;
  if (!cs || cs->type != FZ_COLORSPACE_SEPARATION || i < 0 || i >= cs->n || i >= FZ_MAX_COLORS) return NULL;
  return cs->u.separation.colorant[i];
}

/* The colour a colorant shows at full strength, for use where it has no ink of its own. The result
   tells what out holds: 4 for process ink amounts, 3 for RGB, 6 for Lab, and 0, with out zeroed,
   when there is no usable alternate. */
int vt_ink_alternate(vt_pdf *pdf, const void *space, int i, float out[4]) {
  fz_context *ctx = pdf->ctx;
  fz_colorspace *cs = (fz_colorspace *)space;
  memset(out, 0, 4 * sizeof *out);
  if (!cs || cs->type != FZ_COLORSPACE_SEPARATION || i < 0 || i >= cs->n || i >= FZ_MAX_COLORS) return 0;
  fz_colorspace *b = cs->u.separation.base;
  if (!b || !cs->u.separation.eval || b->n < 1 || b->n > FZ_MAX_COLORS) return 0;
  float in[FZ_MAX_COLORS] = {0}, alt[FZ_MAX_COLORS] = {0};
  /* The one colorant at full tint with the others at zero, so the result describes it alone. */
  in[i] = 1;
  volatile int failed = 0;
  fz_try(ctx) { cs->u.separation.eval(ctx, cs->u.separation.tint, in, cs->n, alt, b->n); }
  fz_catch(ctx) { failed = 1; }
  if (failed) return 0;
  switch (b->type) {
    /* Grey counts light and ink counts darkness: a grey of 0.3 becomes 0.7 of black, with the
       other three inks at 0. */
    case FZ_COLORSPACE_GRAY: out[3] = 1 - unit(alt[0]); return 4;
    case FZ_COLORSPACE_CMYK: for (int k = 0; k < 4; ++k) out[k] = unit(alt[k]); return 4;
    case FZ_COLORSPACE_RGB: for (int k = 0; k < 3; ++k) out[k] = unit(alt[k]); return 3;
    case FZ_COLORSPACE_BGR: for (int k = 0; k < 3; ++k) out[k] = unit(alt[2 - k]); return 3;
    case FZ_COLORSPACE_LAB: for (int k = 0; k < 3; ++k) out[k] = alt[k] == alt[k] ? alt[k] : 0; return 6;
    default: return 0;
  }
}

static vt_ink_paint ink_paint(fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_ink_paint p;
  ink_color_of(cs, color, &p.color);
  p.alpha = alpha;
  p.op = cp.op != 0;
  p.opm = cp.opm != 0;
  return p;
}

static vt_ink_stroke ink_stroke(const fz_stroke_state *s) {
  vt_ink_stroke out;
  memset(&out, 0, sizeof out);
  out.width = 1;
  out.miter = 10;
  if (!s) return out;
  out.width = s->linewidth;
  out.miter = s->miterlimit;
  out.start_cap = (int)s->start_cap;
  out.end_cap = (int)s->end_cap;
  out.join = (int)s->linejoin;
  /* Patterns longer than 32 entries are cut to the first 32, and a negative length reads as no
     dashes. */
  out.dash_len = s->dash_len < 0 ? 0 : s->dash_len > 32 ? 32 : s->dash_len;
  for (int i = 0; i < out.dash_len; ++i) out.dash[i] = s->dash_list[i];
  out.phase = s->dash_phase;
  return out;
}

static void ink_fill_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                          fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  flatten_path(ctx, &d->base, path);
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  check(ctx, d->ink->fill_path(d->base.self, d->base.els, d->base.len, to_matrix(ctm), even_odd, &p));
}

static void ink_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                            fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  flatten_path(ctx, &d->base, path);
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  const vt_ink_stroke s = ink_stroke(stroke);
  check(ctx, d->ink->stroke_path(d->base.self, d->base.els, d->base.len, &s, to_matrix(ctm), &p));
}

static void ink_clip_path(fz_context *ctx, fz_device *dev, const fz_path *path, int even_odd, fz_matrix ctm,
                          fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  /* In contrast to the drawing device, which pushes a box, the clip's real outline is sent here. */
  flatten_path(ctx, &d->base, path);
  check(ctx, d->ink->clip_path(d->base.self, d->base.els, d->base.len, to_matrix(ctm), even_odd));
}

static void ink_clip_stroke_path(fz_context *ctx, fz_device *dev, const fz_path *path, const fz_stroke_state *stroke,
                                 fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  flatten_path(ctx, &d->base, path);
  const vt_ink_stroke s = ink_stroke(stroke);
  check(ctx, d->ink->clip_stroke_path(d->base.self, d->base.els, d->base.len, &s, to_matrix(ctm)));
}

static void ink_unread(fz_context *ctx, fz_device *dev, int what) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->unread(d->base.self, what));
}

/* Unicode of the glyph at `i` and of the items after it that carry only text, as UTF-8. */
static int glyph_text(const fz_text_span *span, int i, char *out, int cap) {
  int len = 0;
  /* Takes the glyph's own character and then those of the following items without a glyph. A
     ligature for fi, stored as one glyph item and one text-only item, yields both letters. */
  for (int k = i; k < span->len && (k == i || span->items[k].gid < 0); ++k) {
    const int c = span->items[k].ucs;
    /* Unknown characters, surrogates and values beyond Unicode have no UTF-8 form and are left
       out; the items after them still count. */
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    char buf[4];
    int n;
    if (c < 0x80) { buf[0] = (char)c; n = 1; }
    else if (c < 0x800) { buf[0] = (char)(0xC0 | c >> 6); buf[1] = (char)(0x80 | (c & 63)); n = 2; }
    else if (c < 0x10000) {
      /* Three bytes carry 4, 6 and 6 bits: U+20AC, the euro sign, becomes E2 82 AC. */
      buf[0] = (char)(0xE0 | c >> 12); buf[1] = (char)(0x80 | (c >> 6 & 63)); buf[2] = (char)(0x80 | (c & 63)); n = 3;
    } else {
      buf[0] = (char)(0xF0 | c >> 18); buf[1] = (char)(0x80 | (c >> 12 & 63));
      buf[2] = (char)(0x80 | (c >> 6 & 63)); buf[3] = (char)(0x80 | (c & 63)); n = 4;
    }
    /* Stops before a character that doesn't fit whole, so the text is never cut inside one. No
       closing zero is written; the returned length bounds it. */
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
    /* A non-NULL pointer even for an empty outline. The first call for a glyph has els NULL, so
       the receiver can tell an outline not yet sent from one that has no elements. */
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
    /* MuPDF returns its built-in faces from fixed memory, so equal pointers identify them without
       comparing font data. Fonts embedded in the file have their own buffer and don't match. */
    if (data && data == font->buffer->data) return 1;
  }
  return 0;
}

/* Writes a digest of the font program, by which equal programs can be recognised across objects.
   Returns 0 when no digest could be made, and the key is then not to be used as one. */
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
  /* The text lives in the caller's buffer, so the glyph must not be used after that buffer goes
     out of scope. */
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
    /* The flags cover the 256 codes of a Type 3 font, hence the bound. The mask flag marks a glyph
       that gives a shape and leaves the colour to the text. */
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
    /* Font, key and matrix are filled in once for the span; the loop then changes just what
       differs from glyph to glyph. The key in particular is costly to look up. */
    memset(&g, 0, sizeof g);
    g.ctm = to_matrix(ctm);
    g.font = font;
    g.has_key = font_key(ctx, font, g.key);
    for (int i = 0; i < span->len; ++i) {
      const fz_text_item *item = &span->items[i];
      if (item->gid < 0) continue;
      char utf8[64];
      glyph_at(span, i, &g, utf8, (int)sizeof utf8);
      /* MuPDF gives the advance as a fraction of the em; times 1000 it is in the unit of PDF width
         tables, so 0.5 becomes 500. */
      g.advance = fz_advance_glyph(ctx, font, item->gid, (int)span->wmode) * 1000;
      /* Cleared for each glyph, because ink_glyph_outline leaves the last outline's elements in g,
         and a new glyph must first be offered without one. */
      g.els = NULL;
      g.n = 0;
      int status = d->ink->glyph(d->base.self, &g, mode, p, &s);
      /* Same exchange as in draw_glyph: 2 asks for the outline, and another 2 after it is an
         error. */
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

static void ink_fill_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_colorspace *cs,
                          const float *color, float alpha, fz_color_params cp) {
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  ink_glyphs(ctx, dev, text, VT_GLYPH_FILL, NULL, ctm, &p);
}

static void ink_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                            fz_matrix ctm, fz_colorspace *cs, const float *color, float alpha, fz_color_params cp) {
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  ink_glyphs(ctx, dev, text, VT_GLYPH_STROKE, stroke, ctm, &p);
}

static void ink_clip_text(fz_context *ctx, fz_device *dev, const fz_text *text, fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  /* Clipping paints nothing, so the glyphs go with a paint of kind 0 and full alpha. */
  const vt_ink_paint p = ink_paint(NULL, NULL, 1, fz_default_color_params);
  ink_glyphs(ctx, dev, text, VT_GLYPH_CLIP, NULL, ctm, &p);
  /* Sent once after the glyphs: it closes the group, and the shapes sent in clip mode form one
     clip together, undone by a single pop_clip. */
  check(ctx, d->ink->clip_text(d->base.self));
}

static void ink_clip_stroke_text(fz_context *ctx, fz_device *dev, const fz_text *text, const fz_stroke_state *stroke,
                                 fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  const vt_ink_paint p = ink_paint(NULL, NULL, 1, fz_default_color_params);
  ink_glyphs(ctx, dev, text, VT_GLYPH_CLIP_STROKE, stroke, ctm, &p);
  check(ctx, d->ink->clip_text(d->base.self));
}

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
  /* Resource dictionaries waiting to be read. When the 64 places are taken, walk_push drops
     further ones, and the gradients in them are drawn from their samples. */
  pdf_obj *stack[64];
  int top, work;
  int visited[VT_SHADE_VISITED]; /* object numbers + 1, open addressing */
} vt_shade_walk;

static void drop_shade_fn(fz_context *ctx, vt_shade_fn *f) {
  for (int i = 0; i < f->nfn; ++i) pdf_drop_function(ctx, f->fn[i]);
  fz_drop_shade(ctx, f->shade);
}

static int walk_first_visit(vt_shade_walk *w, int num) {
  /* Direct objects have no number to remember, so they count as new each time; for them just the
     work limit bounds the walk. */
  if (num <= 0) return 1;
  unsigned h = ((unsigned)num * 2654435761u) % VT_SHADE_VISITED;
  for (int probe = 0; probe < VT_SHADE_VISITED; ++probe, h = (h + 1) % VT_SHADE_VISITED) {
    /* Numbers are stored plus one, as 0 marks an empty slot. A clash moves on to the next slot,
       round the end of the table if needed. When the table is full the object counts as visited,
       which ends the search there and not in a loop. */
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
  /* Tested before the visits are recorded: a dictionary refused because the stack is full is not
     marked, so it can still be queued when met again. */
  if (!pdf_is_dict(ctx, resources) || w->top >= (int)(sizeof w->stack / sizeof w->stack[0])) return;
  /* Two forms sharing one Resources dictionary queue it once: the second form is new but its
     resources are not. A NULL owner, as for the page itself, has number 0 and passes. */
  if (!walk_first_visit(w, pdf_to_num(ctx, owner)) || !walk_first_visit(w, pdf_to_num(ctx, resources))) return;
  w->stack[w->top++] = resources;
}

static int eval_shade_fn(fz_context *ctx, const vt_shade_fn *f, float t, float *out) {
  /* t runs from 0 to 1 over the shading and is stretched onto its Domain: for a domain of 2 to 4,
     0.5 is evaluated at 3. */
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
  /* A shading pattern wraps its shading in a dictionary with PatternType, while an entry of the
     Shading resources is the shading itself; both kinds arrive here. */
  pdf_obj *dict = pdf_dict_get(ctx, obj, PDF_NAME(PatternType)) ? pdf_dict_get(ctx, obj, PDF_NAME(Shading)) : obj;
  pdf_obj *fobj = pdf_dict_get(ctx, dict, PDF_NAME(Function));
  pdf_obj *domain = pdf_dict_get(ctx, dict, PDF_NAME(Domain));
  f->t0 = pdf_array_len(ctx, domain) >= 2 ? pdf_array_get_real(ctx, domain, 0) : 0;
  f->t1 = pdf_array_len(ctx, domain) >= 2 ? pdf_array_get_real(ctx, domain, 1) : 1;
  f->n = cs->n;
  if (pdf_is_array(ctx, fobj)) {
    /* An array needs one function for each component. With another length nfn stays 0, and the
       gradient keeps its samples. */
    if (pdf_array_len(ctx, fobj) != cs->n) return;
    for (int i = 0; i < cs->n; ++i) {
      f->fn[i] = pdf_load_function(ctx, pdf_array_get(ctx, fobj, i), 1, 1);
      /* Advanced after each load, so that if a later one throws, index_shading knows how many
         functions to drop. */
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
    /* Row 0 of the samples belongs to the start of the domain and row 255 to its end. A difference
       above 0.001 in one component shows that the function and the samples don't describe the same
       colours, and the function is given up. */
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
    /* The store returns the same object for the same dictionary, so a shading reached by several
       paths is entered once. */
    for (int i = 0; i < d->fn_count && !known; ++i) known = d->fns[i].shade == sh;
    if (!known) load_shade_fn(ctx, sh, obj, &f);
    if (f.nfn > 0) {
      if (d->fn_count == d->fn_cap) {
        const int cap = d->fn_cap ? 2 * d->fn_cap : 8;
        d->fns = fz_realloc_array(ctx, d->fns, cap, vt_shade_fn);
        d->fn_cap = cap;
      }
      /* The shading and its functions now belong to the entry in fns. Clearing sh and nfn keeps
         the cleanup below from releasing them. The growth of the array, which can throw, comes
         before this transfer. */
      f.shade = sh;
      sh = NULL;
      d->fns[d->fn_count++] = f;
      f.nfn = 0;
    }
  }
  fz_always(ctx) { fz_drop_shade(ctx, sh); }
  fz_catch(ctx) {
    /* The exception ends here: a shading that can't be loaded is left out of the index, and the
       rest of the search goes on. */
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
  /* Entries count towards the same work limit as whole dictionaries, so one huge dictionary can't
     take the search past it. */
  for (int i = 0; i < len && ++w->work <= VT_SHADE_INDEX_WORK; ++i) {
    pdf_obj *v = pdf_dict_get_val(ctx, dict, i);
    if (which == 0) {
      index_shading(ctx, d, w, v);
    } else if (which == 1) {
      const int type = pdf_dict_get_int(ctx, v, PDF_NAME(PatternType));
      /* Pattern type 2 is a shading pattern and can be indexed directly; type 1 is a tiling
         pattern, whose own resources may lead to more shadings. */
      if (type == 2) index_shading(ctx, d, w, v);
      else if (type == 1) walk_push(ctx, w, v, pdf_dict_get(ctx, v, PDF_NAME(Resources)));
    } else if (which == 2) {
      if (pdf_name_eq(ctx, pdf_dict_get(ctx, v, PDF_NAME(Subtype)), PDF_NAME(Form)))
        walk_push(ctx, w, v, pdf_dict_get(ctx, v, PDF_NAME(Resources)));
    } else if (which == 3) {
      /* A soft mask given as the name None has no G entry, so g is NULL, and walk_push turns away
         the missing resources. */
      pdf_obj *g = pdf_dict_get(ctx, pdf_dict_get(ctx, v, PDF_NAME(SMask)), PDF_NAME(G));
      walk_push(ctx, w, g, pdf_dict_get(ctx, g, PDF_NAME(Resources)));
    } else if (pdf_name_eq(ctx, pdf_dict_get(ctx, v, PDF_NAME(Subtype)), PDF_NAME(Type3))) {
      walk_push(ctx, w, v, pdf_dict_get(ctx, v, PDF_NAME(Resources)));
    }
  }
}

static void index_shadings(fz_context *ctx, vt_ink_dev *d) {
  /* Set before the work starts, so a search that fails is not repeated for each further gradient
     on the page. */
  d->fns_indexed = 1;
  vt_shade_walk *volatile w = NULL;
  fz_var(w);
  fz_try(ctx) {
    /* On the heap because the table of visited numbers alone has 8192 ints. */
    w = fz_malloc_struct(ctx, vt_shade_walk);
    walk_push(ctx, w, NULL, pdf_page_resources(ctx, d->page));
    if (d->annotations) {
      pdf_obj *annots = pdf_dict_get(ctx, d->page->obj, PDF_NAME(Annots));
      const int len = pdf_array_len(ctx, annots);
      for (int i = 0; i < len && w->work < VT_SHADE_INDEX_WORK; ++i, ++w->work) {
        pdf_obj *n = pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(AP)), PDF_NAME(N));
        /* The normal appearance is either a stream or a dictionary of streams by state, such as on
           and off for a check box. The states are all queued, without asking which one is shown. */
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
    /* Other failures are swallowed, since the index merely refines gradients; without an entry
       they are drawn from their samples. */
    if (fz_caught(ctx) == FZ_ERROR_ABORT) fz_rethrow(ctx);
  }
}

static void ink_drop(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  /* The functions and shadings go first, then dev_drop releases the path buffer and the fonts of
     the base part. */
  for (int i = 0; i < d->fn_count; ++i) drop_shade_fn(ctx, &d->fns[i]);
  fz_free(ctx, d->fns);
  d->fns = NULL;
  d->fn_count = d->fn_cap = 0;
  dev_drop(ctx, dev);
}

/* fn is the function pointer a gradient was sent with, and t runs from 0 to 1. Such pointers lead
   into the device's index and end with the run. n must equal the gradient's component count; 0 is
   returned when it doesn't, or when the function fails or gives a value that is not finite. */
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
    /* Brings the mesh parameter to 0..1, the scale of the sample table: with a range of 2 to 4, a
       value of 3 gives 0.5. An empty range and NaN give 0. */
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
    /* Colours are packed by component count: for RGB the second corner starts at index 3 and the
       third at 6. */
    memcpy(values + i * w->n, corners[i]->c, (size_t)w->n * sizeof(float));
  }
  if (w->fn(w->arg, xy, values, w->n)) {
    w->stopped = 1;
    /* Throwing is the way to leave fz_process_shade early, as its callbacks return nothing. */
    fz_throw(ctx, FZ_ERROR_GENERIC, "the triangles were stopped");
  }
}

/* Breaks the mesh of a fill_mesh call into triangles in the space of mesh->ctm. Each corner has
   one value, t, for a parametric mesh and a full colour otherwise. Returns 1 when all were
   delivered and 0 when fn stopped the walk or the mesh failed; triangles sent before that stay
   sent. The shading is borrowed, so the call belongs inside fill_mesh. */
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
  /* Goes from the shading's own space to the device, while ctm on the next line is the part
     without the shading's matrix; vt_ink_mesh_triangles starts from the latter and joins the two
     itself. */
  m.matrix = to_matrix(fz_concat(shade->matrix, ctm));
  m.ctm = to_matrix(ctm);
  m.shade = shade;
  m.has_background = shade->use_background != 0;
  m.has_bbox = !fz_is_infinite_rect(shade->bbox);
  m.bbox = to_rect(shade->bbox);
  const float zeros[FZ_MAX_COLORS] = {0};
  /* Zeros serve as a dummy colour here: what is wanted is the kind, count and space that
     ink_color_of fills in, and the values carry no meaning. */
  ink_color_of(cs, zeros, &m.space);
  if (m.has_background) ink_color_of(cs, shade->background, &m.background);
  /* Function-based shadings arrive sampled on a grid of colours; meshes with a function carry t. */
  m.parametric = shade->type != FZ_FUNCTION_BASED && shade->use_function;
  if (m.parametric) m.samples = &shade->function[0][0];
  m.n = cs->n;
  /* In floats, from one sample row to the next. Rows have the fixed width of the table in fz_shade
     and not that of the n components in use. */
  m.stride = FZ_MAX_COLORS + 1;
  const vt_ink_paint p = ink_paint(cs, zeros, alpha, cp);
  check(ctx, d->ink->fill_mesh(d->base.self, &m, &p));
}

static void ink_fill_shade(fz_context *ctx, fz_device *dev, fz_shade *shade, fz_matrix ctm, float alpha,
                           fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  fz_colorspace *cs = shade ? shade->colorspace : NULL;
  /* Function-based shadings and the four mesh types go out as meshes; axial and radial ones with
     samples continue below, and anything else is reported as unread. */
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
  /* The numbers PDF itself gives to axial and radial shadings. */
  s.type = shade->type == FZ_LINEAR ? 2 : 3;
  for (int k = 0; k < 2; ++k) {
    /* The layout is x, y, radius for the start circle and then for the end circle. An axial
       shading has no radii, so those places are set to 0. */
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
  /* Postponed until a gradient turns up, so pages without one don't pay for the search. */
  if (!d->fns_indexed && d->page) index_shadings(ctx, d);
  /* Compared by address, which works because the index holds its shadings alive. Without a match
     function stays NULL, and the receiver has the samples. */
  for (int i = 0; i < d->fn_count; ++i)
    if (d->fns[i].shade == shade) s.function = &d->fns[i];
  const vt_ink_paint p = ink_paint(cs, zeros, alpha, cp);
  check(ctx, d->ink->fill_gradient(d->base.self, &s, &p));
}

static void send_image(fz_context *ctx, vt_ink_dev *d, fz_image *img, fz_matrix ctm, const vt_ink_paint *p,
                       vt_ink_image *out) {
  fz_pixmap *volatile pix = NULL, *volatile rgb = NULL, *volatile key = NULL, *volatile plain = NULL;
  fz_var(pix);
  fz_var(rgb);
  fz_var(key);
  fz_var(plain);
  fz_try(ctx) {
    /* Decoded at full size: no matrix or target size is given, unlike in filtered_image. */
    pix = fz_get_pixmap_from_image(ctx, img, NULL, NULL, NULL, NULL);
    fz_pixmap *use = pix;
    fz_colorspace *cs = pix->colorspace;
    const int t = cs ? cs->type : FZ_COLORSPACE_NONE;
    /* Splits the pixels into colour without alpha and a one-channel mask, because the receiver
       takes the two apart. */
    if (pix->alpha) {
      /* A colour-key mask, which the decoder applies: the alpha channel stands as the mask. */
      key = fz_new_pixmap(ctx, NULL, pix->w, pix->h, NULL, 1);
      plain = fz_new_pixmap(ctx, cs, pix->w, pix->h, NULL, 0);
      const int n = pix->n - 1;
      for (int y = 0; y < pix->h; ++y)
        for (int x = 0; x < pix->w; ++x) {
          const unsigned char *px = pix->samples + y * pix->stride + (size_t)x * pix->n;
          key->samples[y * key->stride + x] = px[n];
          /* Kept pixels are opaque, so their premultiplied values are their own. */
          memcpy(plain->samples + y * plain->stride + (size_t)x * n, px, (size_t)n);
        }
      use = plain;
    }
    /* Grey, CMYK and separation pixels are sent as they are, since their values are inks or turn
       directly into them. The rest is converted to device RGB first, and converted tells the
       receiver so. */
    if (!cs || (t != FZ_COLORSPACE_GRAY && t != FZ_COLORSPACE_CMYK && t != FZ_COLORSPACE_SEPARATION)) {
      rgb = fz_convert_pixmap(ctx, use, fz_device_rgb(ctx), NULL, NULL, fz_default_color_params, 0);
      use = rgb;
      out->converted = 1;
    }
    const float zeros[FZ_MAX_COLORS] = {0};
    ink_color_of(use->colorspace, zeros, &out->space);
    out->w = use->w;
    out->h = use->h;
    out->n = use->n;
    out->stride = (size_t)use->stride;
    out->samples = use->samples;
    if (key) {
      out->mask = key->samples;
      out->mask_w = key->w;
      out->mask_h = key->h;
      out->mask_stride = (size_t)key->stride;
    }
    /* The sample pointers reach into pixmaps that are dropped right after, so the receiver has to
       use or copy the pixels during this call. */
    check(ctx, d->ink->fill_image(d->base.self, out, p));
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, key);
    fz_drop_pixmap(ctx, plain);
    fz_drop_pixmap(ctx, rgb);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) {
    /* samples still being NULL shows that the throw came from decoding or converting. Once it is
       set, the error came from the receiver's answer and has to go on up, as do errors of other
       kinds. */
    if (fz_caught(ctx) != FZ_ERROR_GENERIC || out->samples) fz_rethrow(ctx);
    /* An image that cannot be decoded is told as such. */
    out->samples = NULL;
    check(ctx, d->ink->fill_image(d->base.self, out, p));
  }
  (void)ctm;
}

static void ink_fill_image(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, float alpha,
                           fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  /* The pixels bring their own colours, so the paint carries alpha and overprint settings but no
     colour. */
  const vt_ink_paint p = ink_paint(NULL, NULL, alpha, cp);
  vt_ink_image out;
  memset(&out, 0, sizeof out);
  out.ctm = to_matrix(ctm);
  out.stream_w = img->w;
  out.stream_h = img->h;
  out.bpc = img->bpc;
  out.decode_default = 1;
  /* An image without components can't be inverted; for the rest the flag starts true and each
     component has to confirm it. */
  out.decode_inverted = img->n > 0;
  for (int i = 0; i < img->n && i < FZ_MAX_COLORS; ++i) {
    /* 0 1 is the plain decode range and 1 0 the inverted one. Each flag holds when all components
       agree, so an image mixing the two, or using another range such as 0 0.5, ends with both at
       0. */
    const int lo = img->decode[2 * i] == 0 && img->decode[2 * i + 1] == 1;
    const int inv = img->decode[2 * i] == 1 && img->decode[2 * i + 1] == 0;
    out.decode_default &= lo;
    out.decode_inverted &= inv;
  }
  fz_compressed_buffer *cbuf = fz_compressed_image_buffer(ctx, img);
  /* The compressed data is offered beside the pixels when it is a JPEG whose dictionary leaves the
     colour transform open, which -1 stands for. The bytes belong to the image. */
  if (cbuf && cbuf->params.type == FZ_IMAGE_JPEG && cbuf->params.u.jpeg.color_transform == -1 && cbuf->buffer) {
    out.jpeg = cbuf->buffer->data;
    out.jpeg_len = cbuf->buffer->len;
  }
  send_image(ctx, d, img, ctm, &p, &out);
}

/* The stencil's coverage, one byte a pixel; samples NULL when it cannot be decoded. */
static void stencil_coverage(fz_context *ctx, fz_image *img, fz_matrix ctm, fz_pixmap *volatile *pix,
                             vt_ink_image *out) {
  memset(out, 0, sizeof *out);
  out->ctm = to_matrix(ctm);
  out->stream_w = img->w;
  out->stream_h = img->h;
  out->bpc = img->bpc;
  /* The pixmap goes straight into the caller's variable, so the caller's always block can drop it
     whatever happens afterwards. out->samples points into it. */
  fz_try(ctx) { *pix = fz_get_pixmap_from_image(ctx, img, NULL, NULL, NULL, NULL); }
  fz_catch(ctx) {
    if (fz_caught(ctx) != FZ_ERROR_GENERIC) fz_rethrow(ctx);
  }
  /* Coverage is a single channel. A pixmap of another shape is treated like one that could not be
     decoded, with samples left NULL. */
  if (*pix && (*pix)->n == 1) {
    out->w = (*pix)->w;
    out->h = (*pix)->h;
    out->n = 1;
    out->stride = (size_t)(*pix)->stride;
    out->samples = (*pix)->samples;
  }
}

static void ink_fill_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_colorspace *cs,
                                const float *color, float alpha, fz_color_params cp) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  const vt_ink_paint p = ink_paint(cs, color, alpha, cp);
  vt_ink_image out;
  fz_pixmap *volatile pix = NULL;
  fz_var(pix);
  fz_try(ctx) {
    stencil_coverage(ctx, img, ctm, &pix, &out);
    check(ctx, d->ink->fill_stencil(d->base.self, &out, &p));
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

static void ink_clip_image_mask(fz_context *ctx, fz_device *dev, fz_image *img, fz_matrix ctm, fz_rect scissor) {
  (void)scissor;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  vt_ink_image out;
  fz_pixmap *volatile pix = NULL;
  fz_var(pix);
  fz_try(ctx) {
    stencil_coverage(ctx, img, ctm, &pix, &out);
    check(ctx, d->ink->clip_mask(d->base.self, &out));
  }
  fz_always(ctx) { fz_drop_pixmap(ctx, pix); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

static void ink_pop_clip(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->pop_clip(d->base.self));
}

/* What a mask's drawing replaced of the tracked state, restored at its end. */
typedef struct vt_tr_mask {
  /* Saved values of vt_tr_track. outer links to the mask around this one, so masks inside masks
     unwind in order. */
  pdf_obj *cur;
  size_t floor;
  struct vt_tr_mask *outer;
} vt_tr_mask;

/* The innermost mask being drawn on this thread, or NULL outside masks. */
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
      /* An inverting function, for example, puts 255 at index 0 and 0 at index 255. Results
         outside 0..1 are clamped before they are scaled and rounded. */
      table[i] = (unsigned char)(v < 255 ? v : 255);
    }
  }
  fz_always(ctx) { pdf_drop_function(ctx, fn); }
  fz_catch(ctx) {
    /* Running out of memory or an abort says nothing about the function, so those go on up; other
       errors mean that it can't be read. */
    if (fz_caught(ctx) == FZ_ERROR_ABORT || fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
    ok = 0;
  }
  return ok;
}

static void ink_begin_mask(fz_context *ctx, fz_device *dev, fz_rect area, int luminosity, fz_colorspace *cs,
                           const float *bc, fz_color_params cp) {
  (void)area; (void)cp;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  vt_ink_color backdrop;
  /* The backdrop colour has a meaning for luminosity masks; an alpha mask is sent without one. */
  const int has = luminosity && cs && bc;
  if (has) ink_color_of(cs, bc, &backdrop);
  vt_tr_track *t = vt_tr_now;
  unsigned char table[256];
  const int with_transfer = t && t->cur;
  if (with_transfer && !sample_transfer(ctx, t->cur, table)) check(ctx, d->ink->unread(d->base.self, VT_UNREAD_TRANSFER));
  if (t) {
    /* The mask's contents start without a soft mask, so the current /TR is put aside and cleared.
       Moving the floor up to the present height keeps a stray Q in the mask from popping states
       saved outside it. */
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

static void ink_end_mask(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  vt_tr_track *t = vt_tr_now;
  vt_tr_mask *m = vt_tr_masks;
  if (t && m) {
    /* Reverses ink_begin_mask: the /TR and the floor come back, and states left by an unmatched q
       inside the mask are cut off first, while floor still marks where the mask began. */
    t->cur = m->cur;
    if (t->len > t->floor) t->len = t->floor;
    t->floor = m->floor;
    vt_tr_masks = m->outer;
    fz_free(ctx, m);
  }
  check(ctx, d->ink->end_mask(d->base.self));
}

static void ink_begin_group(fz_context *ctx, fz_device *dev, fz_rect area, fz_colorspace *cs, int isolated,
                            int knockout, int blendmode, float alpha) {
  (void)area; (void)cs;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  /* The isolated and knockout bits can be packed into the same number as the blend mode, so the
     mode is masked out and the two are passed as their own arguments. */
  check(ctx, d->ink->begin_group(d->base.self, isolated != 0, knockout != 0, blendmode & FZ_BLEND_MODEMASK, alpha));
}

static void ink_end_group(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->end_group(d->base.self));
}

/* Answering 0 has the interpreter draw the cell once; the device repeats it. */
static int ink_begin_tile(fz_context *ctx, fz_device *dev, fz_rect area, fz_rect view, float xstep, float ystep,
                          fz_matrix ctm, int id) {
  (void)id;
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->begin_tile(d->base.self, to_rect(area), to_rect(view), xstep, ystep, to_matrix(ctm)));
  return 0;
}

static void ink_end_tile(fz_context *ctx, fz_device *dev) {
  vt_ink_dev *d = (vt_ink_dev *)dev;
  check(ctx, d->ink->end_tile(d->base.self));
}

typedef struct {
  vt_pdf *pdf;
  const vt_ink_calls *calls;
  void *self;
  int annotations;
} vt_ink_arg;

static fz_device *make_ink_dev(fz_context *ctx, void *arg) {
  const vt_ink_arg *a = (const vt_ink_arg *)arg;
  /* Zeroed memory leaves base.calls and page NULL; run_ink_dev fills in the page once it is known.
     Text that is to be ignored has no callback here and so is not reported. */
  vt_ink_dev *d = fz_new_derived_device(ctx, vt_ink_dev);
  d->ink = a->calls;
  d->pdf = a->pdf;
  d->base.self = a->self;
  d->annotations = a->annotations;
  fz_device *s = &d->base.super;
  s->drop_device = ink_drop;
  s->fill_path = ink_fill_path;
  s->stroke_path = ink_stroke_path;
  s->clip_path = ink_clip_path;
  s->clip_stroke_path = ink_clip_stroke_path;
  s->fill_text = ink_fill_text;
  s->stroke_text = ink_stroke_text;
  s->clip_text = ink_clip_text;
  s->clip_stroke_text = ink_clip_stroke_text;
  s->fill_shade = ink_fill_shade;
  s->fill_image = ink_fill_image;
  s->fill_image_mask = ink_fill_image_mask;
  s->clip_image_mask = ink_clip_image_mask;
  s->pop_clip = ink_pop_clip;
  s->begin_mask = ink_begin_mask;
  s->end_mask = ink_end_mask;
  s->begin_group = ink_begin_group;
  s->end_group = ink_end_group;
  s->begin_tile = ink_begin_tile;
  s->end_tile = ink_end_tile;
  return s;
}

static void tr_gs_begin(fz_context *ctx, pdf_processor *proc, const char *name, pdf_obj *extgstate) {
  /* Held for the length of one gs operator, because tr_gs_smask needs the whole ExtGState to find
     the entry the interpreter doesn't pass on. */
  vt_tr_now->extgstate = extgstate;
  if (vt_tr_now->gs_begin) vt_tr_now->gs_begin(ctx, proc, name, extgstate);
}

static void tr_gs_smask(fz_context *ctx, pdf_processor *proc, pdf_obj *smask, pdf_obj *res, float *bc, int luminosity) {
  vt_tr_track *t = vt_tr_now;
  /* A new soft mask replaces the former one entirely, and None arrives as a NULL smask, so the old
     /TR is forgotten in both cases before a new one is looked for. */
  t->cur = NULL;
  if (smask && t->extgstate) {
    pdf_obj *tr = pdf_dict_get(ctx, pdf_dict_get(ctx, t->extgstate, PDF_NAME(SMask)), PDF_NAME(TR));
    /* Identity changes nothing, so it is stored as NULL like a missing entry, and ink_begin_mask
       then sends no table. The reference is resolved first because the name may stand in an object
       of its own. */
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
  /* Grows before pushing, so if memory runs out the stack is unchanged. The entries are borrowed
     from the document. */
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
  /* A surplus Q in a form or mask finds len at the floor and changes nothing in the tracker, but
     it is still passed to the interpreter, which has limits of its own. */
  if (t->len > t->floor) t->cur = t->saved[--t->len];
  if (t->Q) t->Q(ctx, proc);
}

static void tr_do_form(fz_context *ctx, pdf_processor *proc, const char *name, pdf_obj *form, pdf_obj *res) {
  vt_tr_track *t = vt_tr_now;
  pdf_obj *cur = t->cur;
  const size_t floor = t->floor;
  /* The form starts with a stack that looks empty. If len is 3 on entry and the form runs two q
     and one Q, it is cut from 4 back to 3 afterwards, and the /TR of before the form applies
     again. */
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
static void run_contents_tracking_tr(fz_context *ctx, pdf_page *page, fz_device *dev, const char *usage,
                                     fz_cookie *cookie) {
  pdf_processor *volatile proc = NULL;
  fz_default_colorspaces *volatile default_cs = NULL;
  fz_colorspace *volatile colorspace = NULL;
  vt_tr_track track = {0};
  /* Saved so that a run started within another on the same thread gives the outer one its tracker
     and masks back. */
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
    /* A page using transparency is drawn inside one group over the whole page, isolated, without
       knockout, in normal mode and at full alpha. Its blending space comes from the page group's
       CS; a page without a group takes the default output intent. */
    if (page->transparency) {
      pdf_obj *group = pdf_page_group(ctx, page);
      pdf_obj *cs = group ? pdf_dict_get(ctx, group, PDF_NAME(CS)) : NULL;
      if (cs) {
        fz_try(ctx) { colorspace = pdf_load_colorspace(ctx, cs); }
        fz_catch(ctx) {
          if (fz_caught(ctx) == FZ_ERROR_ABORT || fz_caught(ctx) == FZ_ERROR_MEMORY) fz_rethrow(ctx);
          colorspace = NULL;
        }
        /* A space that can't serve for blending, or failed to load, is given up, and the group
           begins with NULL instead. */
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
    /* The originals are read before the pointers are overwritten below; the other way round, each
       replacement would call itself. */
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
    /* Set after the processor is complete and just before the contents run, since the replaced
       operators use the tracker without testing it for NULL. */
    vt_tr_now = &track;
    vt_tr_masks = NULL;
    pdf_process_contents(ctx, proc, page->doc, pdf_page_resources(ctx, page), pdf_page_contents(ctx, page), cookie);
    pdf_close_processor(ctx, proc);
    if (page->transparency) fz_end_group(ctx, dev);
  }
  fz_always(ctx) {
    /* Holds entries only when a throw skipped ink_end_mask. They are freed while vt_tr_masks still
       names this run's list, before the outer one is put back. */
    while (vt_tr_masks) {
      vt_tr_mask *m = vt_tr_masks;
      vt_tr_masks = m->outer;
      fz_free(ctx, m);
    }
    vt_tr_now = outer;
    vt_tr_masks = outer_masks;
    /* Frees the array alone, as the objects in it were never kept. */
    fz_free(ctx, track.saved);
    pdf_drop_processor(ctx, proc);
    fz_drop_colorspace(ctx, colorspace);
    fz_drop_default_colorspaces(ctx, default_cs);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

static void run_ink_dev(fz_context *ctx, pdf_page *page, fz_device *dev, fz_cookie *cookie, void *arg) {
  ((vt_ink_dev *)dev)->page = page;
  run_contents_tracking_tr(ctx, page, dev, "Print", cookie);
  if (((const vt_ink_arg *)arg)->annotations) {
    /* Annotations and then form widgets come after the contents, because they lie on top of the
       page. Print as usage selects what shows on paper, here as for the contents. */
    pdf_run_page_annots_with_usage(ctx, page, dev, fz_identity, "Print", cookie);
    pdf_run_page_widgets_with_usage(ctx, page, dev, fz_identity, "Print", cookie);
  }
}

int vt_pdf_run_inks(vt_pdf *pdf, int number, const vt_ink_calls *calls, void *self, vt_cookie *cookie,
                    int annotations) {
  vt_ink_arg arg = {pdf, calls, self, annotations};
  /* arg lives on this stack frame, which is enough because run_page_device is done with the device
     before it returns. */
  return run_page_device(pdf, number, make_ink_dev, run_ink_dev, &arg, cookie);
}

/* Tells whether printing annotations would add something to the page. *count is set only on
   success and is 0 after an error. */
int vt_pdf_printable_annotations(vt_pdf *pdf, int number, int *count) {
  fz_context *ctx = pdf->ctx;
  *count = 0;
  volatile int n = 0;
  fz_try(ctx) {
    pdf_obj *page = pdf_lookup_page_obj(ctx, pdf->doc, number);
    pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int len = pdf_array_len(ctx, annots);
    for (int i = 0; i < len; ++i) {
      pdf_obj *a = pdf_array_get(ctx, annots, i);
      if (!pdf_is_dict(ctx, a)) continue;
      const int flags = pdf_dict_get_int(ctx, a, PDF_NAME(F));
      pdf_obj *ap = pdf_dict_get(ctx, a, PDF_NAME(AP));
      /* In the annotation flags 4 is Print and 2 is Hidden: a value of 4 counts, 6 does not, and
         neither does 0. An annotation without a normal appearance has nothing to draw and is left
         out. */
      if ((flags & 4) && !(flags & 2) && pdf_is_dict(ctx, ap) && pdf_dict_get(ctx, ap, PDF_NAME(N))) ++n;
    }
  }
  fz_catch(ctx) { return fz_caught(ctx) == FZ_ERROR_MEMORY ? VT_ALLOC : VT_INTERNAL; }
  *count = n;
  return VT_OK;
}
