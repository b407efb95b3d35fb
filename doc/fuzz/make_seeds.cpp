// Writes the seed documents of the document corpus: the empty document and a new document of every
// preset, one with a primary text frame and several pages. Run by hand (ninja vt_doc_fuzz_seeds);
// the corpus is committed.
#include <cstdio>
#include <fstream>
#include <string>

#include "doc/document_json.h"
#include "doc/new_document.h"

namespace {

void put(const std::string& path, const vt::doc::Document& d) {
  auto text = vt::doc::write_document(d, vt::base::json::Style::compact);
  if (!text) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), text.error().message().c_str());
    return;
  }
  std::ofstream(path, std::ios::binary) << *text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  put(dir + "/empty.json", vt::doc::Document{});
  int i = 0;
  for (const auto& preset : vt::doc::presets()) {
    auto nd = vt::doc::NewDocument::from_preset(preset.name);
    if (!nd) continue;
    if (i % 5 == 0) {
      nd->primary_text_frame = true;
      nd->pages = 3;
      nd->columns = 2;
    }
    put(dir + "/preset-" + std::to_string(i++) + ".json", vt::doc::make_document(*nd));
  }
  return 0;
}
