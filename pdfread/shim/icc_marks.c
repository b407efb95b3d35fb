/* The reader has no ICC support: it shows an ICCBased space as its alternate. Before a filtered
   render, every ICC profile stream the page reaches gets a DeviceN alternate whose colorant names
   carry the stream's object number, so that its colours reach the filter with their own values and
   can be told from every other space. The DeviceN's own alternate is the device space of the same
   size through an identity function, so a render without the filter draws as before. */

#include "pdfread/shim/internal.h"

#include <stdio.h>
#include <string.h>

int icc_marked(const vt_pdf *pdf, int num, int *n) {
  if (num <= 0 || (size_t)num >= pdf->marked_len || !pdf->marked[num]) return 0;
  if (n) *n = pdf->marked[num];
  return 1;
}

static void mark_icc_stream(fz_context *ctx, vt_pdf *pdf, pdf_obj *ref) {
  const int num = pdf_to_num(ctx, ref);
  if (num <= 0 || (size_t)num >= pdf->marked_len || icc_marked(pdf, num, NULL) || !pdf_is_stream(ctx, ref)) return;
  const int n = pdf_dict_get_int(ctx, ref, PDF_NAME(N));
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
      snprintf(name, sizeof name, VT_ICC_PREFIX "%d-%d", num, c);
      pdf_array_push_name(ctx, names, name);
    }
    pdf_array_push_name(ctx, space, device);
    pdf_array_push(ctx, space, fn);
    pdf_dict_put(ctx, ref, PDF_NAME(Alternate), space);
    pdf->marked[num] = (unsigned char)n;
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, space);
    pdf_drop_obj(ctx, fn);
    pdf_drop_obj(ctx, fn_dict);
    fz_drop_buffer(ctx, body);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

/* Everything the page reaches but other pages (its parent, annotations' pages and actions): each
   indirect object once, so the work is bounded by the objects the page uses. */
void mark_page_icc(fz_context *ctx, vt_pdf *pdf, pdf_obj *page) {
  const int xref_len = pdf_xref_len(ctx, pdf->doc);
  unsigned char *volatile seen = NULL;
  pdf_obj **volatile stack = NULL;
  fz_var(seen);
  fz_var(stack);
  fz_try(ctx) {
    if (!pdf->marked) {
      pdf->marked = fz_calloc(ctx, (size_t)xref_len + 1, 1);
      pdf->marked_len = (size_t)xref_len + 1;
    }
    seen = fz_calloc(ctx, (size_t)xref_len + 1, 1);
    size_t len = 0, cap = 64;
    stack = fz_malloc_array(ctx, cap, pdf_obj *);
    stack[len++] = page;
    pdf_obj *resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    if (resources) stack[len++] = resources;
    while (len > 0) {
      pdf_obj *obj = stack[--len];
      if (pdf_is_indirect(ctx, obj)) {
        const int num = pdf_to_num(ctx, obj);
        if (num <= 0 || num >= xref_len || seen[num]) continue;
        seen[num] = 1;
      }
      const int count = pdf_is_array(ctx, obj) ? pdf_array_len(ctx, obj) : pdf_is_dict(ctx, obj) ? pdf_dict_len(ctx, obj) : 0;
      if (pdf_is_array(ctx, obj) && count >= 2 && pdf_name_eq(ctx, pdf_array_get(ctx, obj, 0), PDF_NAME(ICCBased)))
        mark_icc_stream(ctx, pdf, pdf_array_get(ctx, obj, 1));
      for (int i = 0; i < count; ++i) {
        pdf_obj *child;
        if (pdf_is_array(ctx, obj)) {
          child = pdf_array_get(ctx, obj, i);
        } else {
          pdf_obj *key = pdf_dict_get_key(ctx, obj, i);
          if (pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(P)) ||
              pdf_name_eq(ctx, key, PDF_NAME(A)) || pdf_name_eq(ctx, key, PDF_NAME(Dest)))
            continue;
          child = pdf_dict_get_val(ctx, obj, i);
        }
        if (!pdf_is_array(ctx, child) && !pdf_is_dict(ctx, child)) continue;
        if (len == cap) {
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

int is_icc_marked_space(fz_context *ctx, fz_colorspace *cs) {
  const char *name = fz_colorspace_colorant(ctx, cs, 0);
  return name && strncmp(name, VT_ICC_PREFIX, strlen(VT_ICC_PREFIX)) == 0;
}
