#pragma once
// The IDML export's entry: the export context built, every part written as finished XML in the
// order of work (stories first, the designmap and metadata last), the sizes checked against what
// the import accepts, and the parts packed in the package order (mimetype stored first, the rest
// compressed), all in memory.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doc/document.h"
#include "idml/export/context.h"
#include "idml/export/parts.h"
#include "idml/package/package.h"

namespace vt::idml::exporter {

inline constexpr std::string_view k_media_type = "application/vnd.adobe.indesign-idml-package";

/// The fixed META-INF/container.xml, 240 bytes.
[[nodiscard]] std::string_view container_xml();

/// How the parts are packed.
struct PackSettings {
  /// The import's limits: a package that breaks them would not reopen.
  PackageLimits limits;
  int level = 6;
  /// Whether a size refusal advises linking images (not when the images must be embedded).
  bool advise_linking = true;
  /// The most cells all tables together may hold (none: what one import reads), counted as the
  /// import counts them; a document with more is refused.
  std::optional<std::uint64_t> table_cells;
  /// A fault hook for tests: a text makes the writer refuse entry k (0 is "mimetype") with it.
  std::function<std::optional<std::string>(std::size_t entry)> refuse_entry;
};

/// Entries 2 to 11 of the package, in package order; `ex` is changed as they are written.
[[nodiscard]] std::vector<Part> build(Ex& ex);

/// "IDML export: {}" when a part or the whole would break the import's limits, or when the ZIP
/// writer fails; never a partial archive.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> pack(const std::vector<Part>& parts,
                                                                         const PackSettings& settings = {});

/// What the writer leaves out of a package of the document, one text per kind for the export's
/// answer: endnote references.
[[nodiscard]] std::vector<std::string> left_out(const doc::Document& document);

[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> export_idml_with(const doc::Document& document,
                                                                                     const ExportOptions& options,
                                                                                     const PackSettings& settings = {});

}  // namespace vt::idml::exporter
