#pragma once
// The peer of the export benchmarks: a cairo PDF surface writing into a byte counter.

#include <cairo-pdf.h>

#include <cstddef>

namespace vt::pdf::bench {

class CairoPdf {
 public:
  CairoPdf() : surface_(cairo_pdf_surface_create_for_stream(count, &bytes_, 612, 792)), cr_(cairo_create(surface_)) {}
  ~CairoPdf() {
    cairo_destroy(cr_);
    cairo_surface_finish(surface_);
    cairo_surface_destroy(surface_);
  }
  CairoPdf(const CairoPdf&) = delete;
  CairoPdf& operator=(const CairoPdf&) = delete;

  [[nodiscard]] cairo_t* cr() const { return cr_; }
  /// The bytes written; all of them once `finish` ran.
  [[nodiscard]] std::size_t bytes() const { return bytes_; }
  void finish() { cairo_surface_finish(surface_); }

 private:
  static cairo_status_t count(void* closure, const unsigned char*, unsigned int length) {
    *static_cast<std::size_t*>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
  }
  std::size_t bytes_ = 0;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

}  // namespace vt::pdf::bench
