#pragma once
// The interchange commands on the program's session with a fake IDML importer, writer and INDD
// converter behind the seams, each recording what it was handed.

#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "doc/item.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/families.h"
#include "engine/session.h"
#include "engine/tests/place/place_kit.h"

namespace vt::engine::interchange_kit {

namespace json = base::json;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using place_kit::letter;

/// Asks the link reader for `requests` in order and returns `document`, each asset whose link was
/// answered taking the bytes given for it.
struct FakeImporter {
  std::vector<std::string> requests;
  doc::Document document = letter();
  std::vector<std::string> report;
  std::optional<std::string> error;

  std::size_t calls = 0;
  Bytes bytes;
  /// Each request with the buffer it got (null: nothing).
  std::vector<std::pair<std::string, const doc::Bytes*>> answers;
  std::vector<std::string> preview_ids;
  IdmlPreviews previews;

  IdmlImportResult operator()(std::span<const std::uint8_t> in, const IdmlLinkReader& links, const IdmlPreviews& p) {
    ++calls;
    bytes.assign(in.begin(), in.end());
    previews = p;
    preview_ids.clear();
    for (const auto& [id, image] : p) preview_ids.push_back(id);
    if (error) return std::unexpected(*error);
    doc::Document out = document;
    answers.clear();
    for (const std::string& link : requests) {
      auto got = links(link);
      answers.emplace_back(link, got ? &**got : nullptr);
      if (!got) continue;
      for (const auto& [id, asset] : out.assets->entries()) {
        if (asset->link != link) continue;
        doc::Asset changed = *asset;
        changed.bytes = *got;
        out.assets.make_mut().insert_or_assign(id, base::Shared<doc::Asset>(std::move(changed)));
      }
    }
    return IdmlImport{.document = std::move(out), .report = report};
  }
};

struct FakeWriter {
  Bytes package{'P', 'K', 3, 4, 'i', 'd', 'm', 'l'};
  std::size_t calls = 0;
  std::optional<doc::Document> written;
  IdmlExportOptions options;
  std::expected<doc::Bytes, std::string> operator()(const doc::Document& d, const IdmlExportOptions& o) {
    ++calls;
    written = d;
    options = o;
    return package;
  }
};

struct FakeConverter {
  InddConversion result;
  std::optional<std::string> error;
  std::size_t calls = 0;
  std::string name;
  std::expected<InddConversion, std::string> operator()(std::span<const std::uint8_t>, std::string_view n) {
    ++calls;
    name = std::string(n);
    if (error) return std::unexpected(*error);
    return result;
  }
};

inline const Bytes k_indd_signature{0x06, 0x06, 0xED, 0xF5, 0xD8, 0x1D, 0x46, 0xE5,
                                    0xBD, 0x31, 0xEF, 0xE7, 0xFE, 0x74, 0xB7, 0x1D};

/// The first bytes of an IDML package: a stored "mimetype" entry with the package's media type.
inline Bytes idml_bytes() {
  const std::string media = "application/vnd.adobe.indesign-idml-package";
  Bytes b{'P', 'K', 3, 4};
  b.resize(30, 0);
  b[26] = 8;  // name length
  const std::string name = "mimetype";
  b.insert(b.end(), name.begin(), name.end());
  b.insert(b.end(), media.begin(), media.end());
  return b;
}

/// The program's session with the fakes in its seams; no document open.
struct Fakes {
  std::shared_ptr<FakeImporter> importer = std::make_shared<FakeImporter>();
  std::shared_ptr<FakeWriter> writer = std::make_shared<FakeWriter>();
  std::shared_ptr<FakeConverter> converter = std::make_shared<FakeConverter>();
  Session session{command_registry(), [this] {
                    Seams s = program_seams();
                    s.import_idml_with = [i = importer](auto bytes, const auto& links, const auto& previews) {
                      return (*i)(bytes, links, previews);
                    };
                    s.export_idml_with = [w = writer](const doc::Document& d, const IdmlExportOptions& o) { return (*w)(d, o); };
                    s.indd_convert = [c = converter](auto bytes, std::string_view name) { return (*c)(bytes, name); };
                    return s;
                  }()};

  CmdResult run(std::string_view id, const json::Value& params) { return session.execute(id, params); }
  [[nodiscard]] const doc::Document& doc() const { return *session.active()->doc; }
};

/// An asset of the given bytes, added as it is.
inline doc::AssetId add_asset(doc::Document& d, std::string name, std::string mime, Bytes bytes,
                              std::optional<std::string> link = std::nullopt, doc::PdfCrop crop = doc::PdfCrop::crop) {
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = std::move(name);
  a.mime = std::move(mime);
  a.link = std::move(link);
  a.pdf_crop = crop;
  a.bytes = base::Shared<doc::Bytes>(std::move(bytes));
  const doc::AssetId id = a.id;
  d.assets.make_mut().emplace(id, base::Shared<doc::Asset>(std::move(a)));
  return id;
}

/// A frame on spread 0 placing the asset at the size given; its id.
inline doc::ItemId place(doc::Document& d, doc::AssetId asset, std::array<double, 2> size = {100, 50},
                         std::vector<std::string> hidden = {}, bool override_flag = false) {
  const doc::ItemId id = place_kit::empty_frame(d, {0, 0, 100, 50});
  d.update_item(id, [&](doc::Item& item) {
    doc::Graphic g;
    g.asset = asset;
    g.size = size;
    item.content.kind = std::move(g);
    item.extras.make_mut().pdf_hidden_layers = std::move(hidden);
    item.extras.make_mut().pdf_layer_override = override_flag;
  });
  return id;
}

inline std::vector<std::string> strings(const json::Value& list) {
  std::vector<std::string> out;
  for (const auto& v : list) out.push_back(v.get<std::string>());
  return out;
}

}  // namespace vt::engine::interchange_kit
