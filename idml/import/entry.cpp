/*
 * Carries an IDML import from the bytes of a package to a checked document and its report.
 * `import_within` fixes the order: the package is opened, `gather` flattens the design map and the
 * parts it lists into one element list, the importer runs over that list, and `complete` finishes
 * and checks the document. One node budget and one memory budget serve the whole import, so their
 * limits apply to all parts together. Failures travel up as `IdmlError` values, while problems the
 * import can survive become report entries.
 */
#include "idml/import/entry.h"

#include <new>

#include <fmt/format.h>

#include "base/utf8.h"
#include "doc/parents.h"
#include "idml/values/parse.h"

namespace vt::idml::import {

namespace {

// Only a view: the bytes must outlive it, so callers parse or copy the text before they release
// the part.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Wraps a parse error with the part's name, so that the message tells which part failed.
std::expected<xml::El, IdmlError> parse_part(std::string_view name, const std::vector<std::uint8_t>& bytes,
                                             xml::NodeBudget& nodes) {
  auto root = xml::parse(as_text(bytes), nodes);
  if (!root) return std::unexpected(IdmlError::part_error(std::string(name), std::move(root.error())));
  return std::move(*root);
}

/// The children of `from`, moved to the end of `into`.
void move_elements(xml::El& from, std::vector<xml::El>& into) {
  // Nodes that aren't elements, such as text between them, are dropped by the `clear` below.
  for (xml::Node& node : from.children)
    if (xml::El* e = node.el()) into.push_back(std::move(*e));
  from.children.clear();
}

}  // namespace

std::expected<Gathered, IdmlError> gather(Package& package, xml::NodeBudget& nodes, Report& report) {
  // 2.
  auto mimetype = package.part("mimetype");
  // Two tests are needed: the outer one catches a part that couldn't be read, the inner one a part
  // that isn't there. A missing mimetype is accepted, a wrong one isn't.
  if (!mimetype) return std::unexpected(std::move(mimetype.error()));
  if (*mimetype) {
    // `text` is a copy of its own, so it can still be compared after the part is released.
    const std::string text = base::utf8::sanitize(as_text(**mimetype));
    package.release(**mimetype);
    const std::string_view trimmed = xml::trim(text);
    if (trimmed != k_media_type)
      return std::unexpected(IdmlError::not_idml(fmt::format("unexpected mimetype `{}`", trimmed)));
  }
  // 3.
  auto designmap = package.part("designmap.xml");
  if (!designmap) return std::unexpected(std::move(designmap.error()));
  // Unlike the mimetype, the design map is required, as it lists the other parts.
  if (!*designmap) return std::unexpected(IdmlError::not_idml("missing designmap.xml"));
  auto root = parse_part("designmap.xml", **designmap, nodes);
  if (!root) return std::unexpected(std::move(root.error()));
  package.release(**designmap);
  // 4.
  if (root->local() != "Document")
    return std::unexpected(IdmlError::not_idml(fmt::format("designmap root is <{}>", root->name.view())));
  // 5. Each part's elements are moved into the list as soon as it is parsed, so no more than one
  // part's bytes are held at a time.
  Gathered out;
  // The children are taken out first, so that the root can be handed on later with its name and
  // attributes but without them.
  std::vector<xml::Node> children = std::move(root->children);
  root->children.clear();
  for (xml::Node& node : children) {
    xml::El* child = node.el();
    if (!child) continue;
    // Elements written in the design map itself are kept in place, and an `idPkg:` reference is
    // replaced by the contents of its part. Children A, a story reference and B thus give A, the
    // story's elements, B.
    if (!child->name.starts_with("idPkg:")) {
      out.elements.push_back(std::move(*child));
      continue;
    }
    const auto src = child->get("src");
    if (!src) continue;
    const std::string name(*src);
    auto bytes = package.part(name);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // A part that is listed but absent costs only its contents and a report entry; one that is
    // present but can't be parsed ends the import.
    if (!*bytes) {
      report.add("missing part",
                 fmt::format("{}: listed in designmap.xml but missing from the package; its contents were not imported", name));
      continue;
    }
    auto part = parse_part(name, **bytes, nodes);
    if (!part) return std::unexpected(std::move(part.error()));
    package.release(**bytes);
    move_elements(*part, out.elements);
  }
  out.root = std::move(*root);
  return out;
}

std::expected<void, IdmlError> read_metadata(Package& package, Importer& importer) {
  auto metadata = package.part("META-INF/metadata.xml");
  if (!metadata) return std::unexpected(std::move(metadata.error()));
  // Without metadata both dates stay as the importer had them.
  if (*metadata) {
    const std::string packet = base::utf8::sanitize(as_text(**metadata));
    package.release(**metadata);
    importer.created = values::xmp_date(packet, "xmp:CreateDate");
    importer.modified = values::xmp_date(packet, "xmp:ModifyDate");
  }
  return {};
}

// Takes the importer by value because `finish` consumes it. Its warnings and its count of repaired
// tab lists therefore have to reach the report before that call.
std::expected<Imported, IdmlError> complete(Importer importer, const xml::El& root, Report report) {
  // 9.
  if (importer.repaired_tab_lists > 0)
    report.add("tab lists", fmt::format("tab lists repaired to fit the limits (at most {} stops, finite positions up to "
                                        "{} in, leaders of at most {} characters, one stop per position): {}",
                                        100, 216, 8, importer.repaired_tab_lists));
  // 10.
  report.append(importer.warnings);
  // 11.
  auto document = std::move(importer).finish(root);
  if (!document) {
    IdmlError error = std::move(document.error());
    // The report isn't returned on failure, so its entries are added to the reason in brackets;
    // they may explain why the document came out invalid.
    if (error.kind == IdmlError::Kind::invalid_document && !report.empty())
      error.reason = fmt::format("{} ({})", error.reason, join_entries(report.entries()));
    return std::unexpected(std::move(error));
  }
  // 12.
  for (std::string& warning : doc::fix_parent_bases(*document)) report.add("parent base", std::move(warning));
  // 13.
  if (auto checked = document->check(); !checked)
    return std::unexpected(IdmlError::invalid_document(checked.error().message()));
  // 14.
  return Imported{.document = std::move(*document), .report = report.entries()};
}

namespace {

std::expected<Imported, IdmlError> import_within(std::span<const std::uint8_t> bytes, const LinkReader& links,
                                                 const Previews& previews, const ImportLimits& limits,
                                                 base::MemoryBudget& memory) {
  // 1.
  auto package = Package::open(bytes, limits.package, &memory);
  if (!package) return std::unexpected(std::move(package.error()));
  // 2.–5.
  xml::NodeBudget nodes{.limit = limits.nodes, .memory = &memory};
  Report report;
  auto gathered = gather(*package, nodes, report);
  if (!gathered) return std::unexpected(std::move(gathered.error()));
  // 6.
  Importer importer(links, previews, limits.clock);
  // Has to be set before `run`. The budget belongs to the caller and outlives the importer.
  importer.memory = &memory;
  // 7.
  if (auto read = read_metadata(*package, importer); !read) return std::unexpected(std::move(read.error()));
  // 8.
  auto ran = importer.run(gathered->elements);
  // The budget is checked before the result of `run`: once it is spent, the import fails as too
  // large, even if `run` reported success or another error.
  if (memory.spent()) return std::unexpected(IdmlError::too_large(memory.refusal()));
  if (!ran) return std::unexpected(std::move(ran.error()));
  // 9.–14.
  return complete(std::move(importer), gathered->root, std::move(report));
}

}  // namespace

std::expected<Imported, IdmlError> import_idml_report_with_previews(std::span<const std::uint8_t> bytes,
                                                                    const LinkReader& links, const Previews& previews,
                                                                    const ImportLimits& limits) {
  // Declared outside the `try` block, so the budget outlives the package, the elements and the
  // importer that use it.
  base::MemoryBudget memory(std::string(k_package_label), limits.memory);
  // The budget is counted, not measured: should the allocator give out first, the import still
  // fails in words rather than ending the command.
  try {
    return import_within(bytes, links, previews, limits, memory);
  } catch (const std::bad_alloc&) {
    return std::unexpected(IdmlError::too_large(fmt::format("{} needs more memory to import than there is", k_package_label)));
  }
}

std::expected<doc::Document, IdmlError> import_idml_with(std::span<const std::uint8_t> bytes, const LinkReader& links) {
  // The report is dropped here, so a caller who needs the warnings must use the function above.
  auto imported = import_idml_report_with_previews(bytes, links, Previews{});
  if (!imported) return std::unexpected(std::move(imported.error()));
  return std::move(imported->document);
}

std::expected<doc::Document, IdmlError> import_idml(std::span<const std::uint8_t> bytes) {
  // This link reader answers nothing for every link, so no linked file is supplied to the import.
  return import_idml_with(bytes, [](std::string_view) -> std::optional<base::Shared<doc::Bytes>> { return std::nullopt; });
}

}  // namespace vt::idml::import
