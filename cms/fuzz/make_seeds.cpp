// Writes the seed profiles of the icc_profile corpus: the encoded built-in profiles but the CMYK ones
// (the corpus has small hand-made CMYK table profiles instead). Run by hand
// (ninja vt_cms_fuzz_seeds) when the encoder changes; the corpus is committed.
#include <cstdio>
#include <fstream>
#include <string>

#include "cms/builtin.h"
#include "cms/write.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  for (std::size_t i = 0; i < vt::cms::builtin::count; ++i) {
    const auto bytes = vt::cms::write::encode(vt::cms::builtin::profile(static_cast<vt::cms::Builtin>(i)));
    // The CMYK profiles' tables run to hundreds of kilobytes: too slow to mutate, too big to commit.
    if (bytes.size() > 64 * 1024) continue;
    std::ofstream(std::string(argv[1]) + "/builtin-" + std::to_string(i) + ".icc", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
