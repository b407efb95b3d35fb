// Writes the seeds of the package corpora: saved packages (with and without a preview, with assets
// of several kinds), the single-file form and document.json texts. Run by hand
// (ninja vt_format_fuzz_seeds); the corpora are committed.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "base/json.h"
#include "doc/document_json.h"
#include "doc/item.h"
#include "doc/new_document.h"
#include "format/package.h"

namespace {

namespace doc = vt::doc;
namespace format = vt::format;

void put(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}
void put(const std::string& path, std::string_view text) {
  put(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A graphic frame on the first spread showing a new asset of these bytes.
void place(doc::Document& d, std::string mime, std::string_view bytes) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = "seed";
  a.mime = std::move(mime);
  a.bytes = vt::base::Shared<doc::Bytes>(doc::Bytes(bytes.begin(), bytes.end()));
  const doc::AssetId id = d.add_asset(std::move(a));
  doc::Item item = doc::Item::make(doc::ItemId{d.alloc()}, d.default_layer(), doc::Shape::rectangle, {});
  doc::Graphic g;
  g.asset = id;
  g.size = {40, 30};
  item.content.kind = g;
  (void)d.insert_item(doc::SpreadRef::doc_spread(0), std::move(item));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FUZZ_DIR (the folder holding corpus/)\n", argv[0]);
    return 2;
  }
  const std::string corpus = std::string(argv[1]) + "/corpus/";
  doc::NewDocument threaded;
  threaded.primary_text_frame = true;
  threaded.pages = 2;
  doc::Document plain = doc::make_document(doc::NewDocument{});
  doc::Document placed = plain;
  place(placed, "image/png", "\x89PNG\r\n\x1a\n seed");
  place(placed, "image/png", "\x89PNG\r\n\x1a\n seed");  // a twin, sharing one entry
  place(placed, "application/postscript", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n");
  place(placed, "application/pdf", "%PDF-1.4\n%%EOF\n");
  place(placed, "image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
  const doc::Document docs[] = {plain, doc::make_document(threaded), placed};
  const doc::Bytes preview = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 0};
  int i = 0;
  for (const auto& d : docs) {
    const std::string n = std::to_string(i++);
    if (auto saved = format::save(d)) put(corpus + "load/package-" + n, *saved);
    if (auto with = format::save_with_preview(d, preview)) {
      put(corpus + "load/preview-" + n, *with);
      put(corpus + "preview/preview-" + n, *with);
    }
    if (auto text = doc::write_document(d)) put(corpus + "streamed_json/document-" + n + ".json", *text);
    // The single-file form: the stored form with each asset's bytes as Base64 under "assetData".
    if (auto value = doc::document_value(d)) {
      vt::base::json::Value data = vt::base::json::Value::object();
      for (const auto& [id, asset] : *d.assets)
        if (asset->has_bytes()) data[std::to_string(id.value)] = vt::base::base64::encode(*asset->bytes);
      (*value)["assetData"] = data;
      put(corpus + "load/single-" + n + ".json", value->dump());
    }
  }
  if (auto empty = format::save_with_preview(plain, doc::Bytes{})) put(corpus + "preview/empty-preview", *empty);
  if (auto none = format::save(plain)) put(corpus + "preview/no-preview", *none);
  return 0;
}
