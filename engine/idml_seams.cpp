/*
 * Connects the session's IDML import, export and left-out seams to the IDML library. The
 * importer's result is unpacked into the engine's own document and report, with errors reduced to
 * text, while exports pass through export_idml, which merges the command's options into the pack
 * settings.
 */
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
  seams.export_idml_with = [](const doc::Document& document, const IdmlExportOptions& options) {
    return export_idml(document, options);
  };
  seams.idml_left_out = [](const doc::Document& document) { return idml::exporter::left_out(document); };
}

std::expected<doc::Bytes, std::string> export_idml(const doc::Document& document, const IdmlExportOptions& options,
                                                   idml::exporter::PackSettings settings) {
  // The settings arrive by value, so this overwrites whatever linking advice the caller put in
  // them without touching the caller's copy.
  settings.advise_linking = options.images_may_link;
  return idml::exporter::export_idml_with(document, {.embed_images = options.embed_images}, settings);
}

}  // namespace vt::engine
