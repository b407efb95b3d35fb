#pragma once
// The IDML import's entry points: the package opened and checked, the designmap and every part it
// lists gathered into one flat element list, the importer run over it, the document assembled,
// its parent bases repaired and checked, and the report returned beside it.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "doc/document.h"
#include "idml/import/importer.h"
#include "idml/package/package.h"
#include "idml/xml/parse.h"

namespace vt::idml::import {

struct Imported {
  doc::Document document;
  /// Missing parts first, then the tab-list summary, the readers' warnings in the order made and
  /// the parent-base repairs; at most 20 entries of a kind, then "… and {} more".
  std::vector<std::string> report;
};

/// The name the memory budget's refusal gives the package.
inline constexpr std::string_view k_package_label = "the IDML package";

/// What one import may cost and the clock it reads; the defaults are the program's. `memory` is
/// the import's memory budget (`base::MemoryBudget`): the parts held while parsed, the trees and
/// the stories' text, paragraphs and runs count against it; past it the import fails with its
/// refusal, as a part error while a part is read.
struct ImportLimits {
  PackageLimits package;
  std::uint64_t nodes = xml::k_node_budget;
  Clock clock = system_now;
  std::uint64_t memory = base::k_import_memory;
};

/// No linked file is read.
[[nodiscard]] std::expected<doc::Document, IdmlError> import_idml(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<doc::Document, IdmlError> import_idml_with(std::span<const std::uint8_t> bytes,
                                                                       const LinkReader& links);
[[nodiscard]] std::expected<Imported, IdmlError> import_idml_report_with_previews(std::span<const std::uint8_t> bytes,
                                                                                  const LinkReader& links,
                                                                                  const Previews& previews,
                                                                                  const ImportLimits& limits = {});

/// The designmap's root (its attributes; its children moved out) and the flat element list.
struct Gathered {
  xml::El root;
  std::vector<xml::El> elements;
};

/// Steps 2 to 5 of an import on an open package: the media type, the designmap and the gathering
/// of its parts, each missing part a report entry. Every part is parsed on `nodes`.
[[nodiscard]] std::expected<Gathered, IdmlError> gather(Package& package, xml::NodeBudget& nodes, Report& report);

/// The creation and modification times of "META-INF/metadata.xml", when it holds them.
[[nodiscard]] std::expected<void, IdmlError> read_metadata(Package& package, Importer& importer);

/// Steps 9 to 14 after a successful run: the tab-list summary and the importer's warnings joined to
/// `report`, the document assembled, its parent bases repaired and the result checked.
[[nodiscard]] std::expected<Imported, IdmlError> complete(Importer importer, const xml::El& root, Report report);

}  // namespace vt::idml::import
