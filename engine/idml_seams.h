#pragma once
// The session's IDML import and export seams filled from the IDML library, which the engine core
// never links.

#include "engine/seams.h"
#include "idml/export/entry.h"

namespace vt::engine {

/// Sets `import_idml_with` to the IDML importer; its error is the importer's text. Sets
/// `export_idml_with` to `export_idml`.
void fill_idml_seams(Seams& seams);

/// The IDML export with the command's options; `settings` gives the limits and the fault hook (the
/// linking advice follows the options).
[[nodiscard]] std::expected<doc::Bytes, std::string> export_idml(const doc::Document& document,
                                                                 const IdmlExportOptions& options,
                                                                 idml::exporter::PackSettings settings = {});

}  // namespace vt::engine
