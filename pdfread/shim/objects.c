/* The document's objects the frame reads beside the reader's own use of them: the catalog, where
   an object lives, and the optional content groups with their default states. */

#include "pdfread/shim/internal.h"

#include <stdlib.h>
#include <string.h>

/* Root counts only when the trailer holds it as an indirect reference that resolves to a
   dictionary. A direct or absent Root leaves `*root` untouched and answers VT_MISSING, while an
   error thrown by the reader answers VT_REJECTED. */
int vt_pdf_root(vt_pdf *pdf, vt_ref *root) {
  fz_context *ctx = pdf->ctx;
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

/* Tells where object `num` lives. Type 'n' comes with its file offset. Type 'o', an object inside
   an object stream, has no offset of its own, so its printed text is given instead, and the caller
   must free it. A number out of range, or an entry of another type, is no failure: the answer is
   VT_OK with `*type` left at 0. */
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
        /* The object needs its own try: if printing throws, it is dropped here before the error
           goes on to the outer catch. */
        fz_try(ctx) { printed = pdf_sprint_obj(ctx, NULL, 0, &n, obj, 1, 0); }
        fz_always(ctx) { pdf_drop_obj(ctx, obj); }
        fz_catch(ctx) { fz_rethrow(ctx); }
        /* The printed text belongs to the reader's allocator and is released below with fz_free.
           The caller gets a plain malloc copy that does not depend on the context, with a closing
           zero that `*len` leaves out. */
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

/* Gathers the indirect references of an array, skipping direct items, so `*count` may be less than
   the array's length. Returns 0 only when memory runs out; a missing or empty array gives NULL, 0
   and success. `*out` is set before the items are read, so that if the reader throws midway the
   caller's vt_oc_free still finds the list. */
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

/* On any failure `oc` comes back freed and zeroed, so a caller never sees half a result. The
   memset at the top is what makes that possible, since vt_oc_free may run before any field is set. */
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
        oc->base_off = pdf_name_eq(ctx, pdf_dict_get(ctx, d, PDF_NAME(BaseState)), PDF_NAME(OFF));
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
        oc->ocgs_len = n > 0 ? (size_t)n : 0;
        if (n > 0) {
          oc->groups = calloc((size_t)n, sizeof(vt_ocg));
          if (!oc->groups) fz_throw(ctx, FZ_ERROR_MEMORY, "optional content groups");
        }
        for (int i = 0; i < n; ++i) {
          pdf_obj *item = pdf_array_get(ctx, groups, i);
          /* `ocgs_len` counts every item of the array, `group_count` only the references to
             dictionaries kept here, so the two can differ and `groups` has no gaps. */
          if (!pdf_is_indirect(ctx, item) || !pdf_is_dict(ctx, item)) continue;
          vt_ocg *g = &oc->groups[oc->group_count];
          g->ref.num = pdf_to_num(ctx, item);
          g->ref.gen = pdf_to_gen(ctx, item);
          pdf_obj *name = pdf_dict_get(ctx, item, PDF_NAME(Name));
          size_t len = 0;
          const char *bytes = pdf_is_string(ctx, name) ? pdf_to_string(ctx, name, &len) : "";
          /* The bytes FE FF mark a UTF-16BE string, which is turned into UTF-8. Any other name
             keeps its raw bytes, which may hold zeros, hence `name_len`. */
          if (len >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF) {
            bytes = pdf_to_text_string(ctx, name);
            len = strlen(bytes);
          }
          g->name = malloc(len + 1);
          if (!g->name) fz_throw(ctx, FZ_ERROR_MEMORY, "group name");
          memcpy(g->name, bytes, len);
          g->name[len] = 0;
          g->name_len = len;
          /* Counted only once the name is in place, because vt_oc_free releases the names of the
             first `group_count` groups. */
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
