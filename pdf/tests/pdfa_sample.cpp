// Writes a small PDF/A-2b file (RGB and grey content, a printable link, the information and XMP)
// for the outside validator of scripts/pdfa-preflight.
#include <cstdio>
#include <fstream>

#include "pdf/tests/write_fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.pdf\n", argv[0]);
    return 2;
  }
  vt::pdf::write::Settings settings;
  settings.configuration =
      *vt::pdf::write::configuration(vt::pdf::write::kVersion17, vt::pdf::write::kPdfA2b);
  auto bytes = std::move(vt::test_pdf::two_pages(settings)).finish();
  if (!bytes) {
    std::fprintf(stderr, "%s\n", bytes.error().text().c_str());
    return 1;
  }
  std::ofstream(argv[1], std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
  return 0;
}
