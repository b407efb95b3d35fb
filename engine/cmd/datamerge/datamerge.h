#pragma once
// Family "datamerge": a document's data source (a delimited text file, a workbook or rows given
// inline), the fields it offers and the placeholders bound to them. The placeholders follow their
// text on every committed edit through `Seams::sync_placeholders`, which `fill_seams` fills.

#include <vector>

#include "engine/command.h"
#include "engine/seams.h"

namespace vt::engine::cmd::datamerge {

/// The family's ten declarations in their order: "data.source.select", "data.source.update",
/// "data.source.remove", "data.fields", "data.placeholder.add", "data.placeholder.remove",
/// "data.options", "data.preview", "data.preview.stop", "data.merge".
[[nodiscard]] std::vector<CommandSpec> specs();

/// Sets `Seams::sync_placeholders` to `sync_placeholders`.
void fill_seams(Seams& seams);

}  // namespace vt::engine::cmd::datamerge
