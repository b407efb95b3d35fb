/* The output intents a page prints for, and their destination profiles, read with a limit so that
   a profile stream cannot decode without end. */

#include "pdfread/shim/internal.h"

#include <stdlib.h>
#include <string.h>

/* Finds the output intents that apply to a page, copies their strings into a list the caller owns,
   and reads one intent's destination profile into a bounded buffer. A page's own array wins only
   if it holds at least one dictionary; otherwise, or for a page out of range such as -1, the
   catalog's array is used. Both public calls number the intents through nth_intent, so an index
   into the list finds the same intent's profile. The helpers can throw, so they run inside fz_try. */
static pdf_obj *intents_array(fz_context *ctx, vt_pdf *pdf, int page) {
  int count = pdf_count_pages(ctx, pdf->doc);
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
  /* Entries that are no dictionary take no index: in [dict, null, dict], index 1 is the third
     entry. An index of `max` or more gives NULL. */
  for (int i = 0; array && i < pdf_array_len(ctx, array) && seen < max; ++i) {
    pdf_obj *d = pdf_array_get(ctx, array, i);
    if (!pdf_is_dict(ctx, d)) continue;
    if (seen++ == index) return d;
  }
  return NULL;
}

/* On success the caller frees the list with vt_intents_free; on failure `*out` stays NULL and
   `*count` 0. */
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
    list = calloc(max ? max : 1, sizeof(vt_intent));
    if (!list) fz_throw(ctx, FZ_ERROR_MEMORY, "intents");
    /* Ends at the latest when n reaches `max`, so the list can't overflow. */
    for (pdf_obj *d; (d = nth_intent(ctx, array, max, n)) != NULL;) {
      /* Counted before its texts are copied, so that a failure midway frees those too; calloc left
         the others NULL. */
      vt_intent *it = &list[n++];
      it->pdfx = pdf_name_eq(ctx, pdf_dict_get(ctx, d, PDF_NAME(S)), PDF_NAME(GTS_PDFX));
      for (int k = 0; k < 4; ++k) {
        pdf_obj *v = pdf_dict_gets(ctx, d, keys[k]);
        if (!pdf_is_string(ctx, v)) continue;
        size_t len = 0;
        const char *bytes = pdf_to_string(ctx, v, &len);
        /* At least one byte, since malloc(0) may return NULL and look like a failure. The copy has
           no terminator: read it by text_len. */
        it->text[k] = malloc(len ? len : 1);
        if (!it->text[k]) fz_throw(ctx, FZ_ERROR_MEMORY, "intent text");
        memcpy(it->text[k], bytes, len);
        it->text_len[k] = len;
        it->has_text[k] = 1;
      }
    }
  }
  fz_catch(ctx) {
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

/* VT_MISSING means no such intent or no profile stream. On VT_OK the caller owns `*data` and
   releases it with free. */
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
          /* Doubles up to limit + 1: for a limit of 100000, 65536 grows to 100001. */
          size_t next = cap * 2 > limit + 1 ? limit + 1 : cap * 2;
          unsigned char *grown = realloc(buf, next);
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
        /* Ownership has passed to the caller; the free below must find NULL. */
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
