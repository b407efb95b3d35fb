#include "engine/idml_seams.h"

#include "idml/import/entry.h"
#include "idml/package/package.h"

namespace vt::engine {

void fill_idml_seams(Seams& seams) {
  seams.import_idml_with = [](std::span<const std::uint8_t> bytes, const IdmlLinkReader& links,
                              const IdmlPreviews& previews) -> IdmlImportResult {
    auto imported = idml::import::import_idml_report_with_previews(bytes, links, previews);
    if (!imported) return std::unexpected(imported.error().text());
    return IdmlImport{.document = std::move(imported->document), .report = std::move(imported->report)};
  };
}

}  // namespace vt::engine
