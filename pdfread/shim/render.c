/* Rasterising a page into the caller's pixels, through the colour filter when one is given. */

#include "pdfread/shim/internal.h"

#include <string.h>

int vt_pdf_render(vt_pdf *pdf, int number, unsigned char *rgba, int w, int h, vt_matrix m,
                  const unsigned char background[4], vt_cookie *cookie, const vt_color_calls *colors,
                  void *color_self) {
  return vt_pdf_render_plate(pdf, number, rgba, w, h, m, background, cookie, colors, color_self, NULL);
}

int vt_pdf_render_plate(vt_pdf *pdf, int number, unsigned char *rgba, int w, int h, vt_matrix m,
                        const unsigned char background[4], vt_cookie *cookie, const vt_color_calls *colors,
                        void *color_self, const vt_plate *plate) {
  /* A plate is drawn by the colour filter, and without colour calls there is no filter to draw it. */
  if (plate && !colors) return VT_INTERNAL;
  fz_context *ctx = pdf->ctx;
  volatile int status = VT_OK;
  pdf_page *volatile page = NULL;
  fz_pixmap *volatile pix = NULL;
  fz_device *volatile dev = NULL;
  fz_device *volatile filter = NULL;
  vt_saved_box saved = {0};
  /* These are assigned inside the try and read after a possible longjmp, so they must not live in
     registers that the jump restores. */
  fz_var(page);
  fz_var(pix);
  fz_var(dev);
  fz_var(filter);
  fz_var(saved);
  const unsigned a = background[3];
  /* The pixmap holds premultiplied colour, so the background is multiplied by its alpha, rounded
     to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. */
  const unsigned char fill[4] = {(unsigned char)((background[0] * a + 127) / 255),
                                 (unsigned char)((background[1] * a + 127) / 255),
                                 (unsigned char)((background[2] * a + 127) / 255), (unsigned char)a};
  const size_t count = (size_t)w * (size_t)h;
  if (a == 0) memset(rgba, 0, count * 4);
  else
    for (size_t i = 0; i < count; ++i) memcpy(rgba + 4 * i, fill, 4);
  fz_try(ctx) {
    page = pdf_load_page(ctx, pdf->doc, number);
    /* Must come before the run, whose transform and bounds follow the page's box. */
    raise_box(ctx, page, &saved);
    pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), w, h, NULL, 1, w * 4, rgba);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    if (colors) {
      /* The profiles are marked before the interpreter loads the page's colour spaces, or their
         colours would not reach the filter with their own values. */
      mark_page_icc(ctx, pdf, page->obj);
      filter = new_filter(ctx, pdf, dev, colors, color_self, plate);
    }
    pdf_run_page(ctx, page, filter ? filter : dev, from_matrix(m), cookie ? &cookie->c : NULL);
    fz_close_device(ctx, filter ? filter : dev);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, filter);
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
    /* The box goes back while the page is still held; the drop on the next line may free it. */
    if (page) restore_box(ctx, page, &saved);
    fz_drop_page(ctx, (fz_page *)page);
  }
  fz_catch(ctx) {
    const int code = fz_caught(ctx);
    status = code == FZ_ERROR_ABORT ? VT_CANCELLED : code == FZ_ERROR_MEMORY ? VT_ALLOC : VT_INTERNAL;
  }
  /* An aborted run can end without throwing, so the cookie is asked as well. Its answer replaces
     any other status, even that of a finished render. */
  if (cookie && vt_cookie_aborted(cookie)) status = VT_CANCELLED;
  return status;
}
