/*
 * Turns a document into the bytes of an IDML package, or into a text saying why not.
 * export_idml_with checks the table cells, then makes one Ex that build hands to the part writers;
 * they share state through it, so the stories run before the parts that list what stories use.
 * build finishes the texts in work order and then lines them up in package order. pack checks the
 * finished texts against the limits before it starts the archive.
 */
#include "idml/export/entry.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "doc/mark_records.h"
#include "doc/table_grid.h"
#include "format/zip_writer.h"
#include "idml/export/designmap.h"
#include "idml/export/fonts.h"
#include "idml/export/graphic.h"
#include "idml/export/para_attrs.h"
#include "idml/export/preferences.h"
#include "idml/export/styles.h"
#include "idml/import/importer.h"
#include "idml/xml/parse.h"
#include "idml/xml/write.h"

namespace vt::idml::exporter {

namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string advice(const PackSettings& settings) {
  return settings.advise_linking ? "; export with images linked instead" : "";
}

// Returns the first limit broken, taking the parts in order with depth before size, and the total
// last. Sizes are those of the uncompressed texts, and a value equal to its limit passes: with a
// part limit of 1000, 1000 bytes are accepted and 1001 refused.
std::optional<std::string> size_refusal(const std::vector<Part>& parts, const PackSettings& settings) {
  // The mimetype entry is not among the parts, so its bytes are counted here.
  std::uint64_t total = k_media_type.size();
  for (const Part& part : parts) {
    if (part.depth > xml::k_max_depth)
      return fmt::format("IDML export: {} would nest {} elements inside one another, more than the {} the import reads; "
                         "ungroup the most deeply nested groups",
                         part.name, part.depth, xml::k_max_depth);
    if (part.text.size() > settings.limits.part)
      return fmt::format("IDML export: {} would be {} bytes, more than the {}-byte part limit{}", part.name,
                         part.text.size(), settings.limits.part, advice(settings));
    total += part.text.size();
  }
  if (total > settings.limits.budget)
    return fmt::format("IDML export: the package would be {} bytes, more than the {}-byte package limit{}", total,
                       settings.limits.budget, advice(settings));
  return std::nullopt;
}

/// Endnotes and the cells of every table, through cells and notes.
struct Walk {
  /// Endnote references: the package has no endnotes, so their marks are not written.
  std::size_t endnotes = 0;
  /// As the import counts them: rows times columns of each table, nested ones too.
  std::uint64_t table_cells = 0;

  explicit Walk(const doc::Document& document) {
    for (const auto& [id, s] : *document.stories) story(*s);
  }

  // Cells and notes hold stories themselves, hence the recursion: a 10 by 4 table with a 2 by 3
  // table in one cell counts 40 + 6 = 46 cells. Endnotes are counted by reference and their
  // content is not entered from here.
  void story(const doc::Story& s) {
    for (const auto& [key, table] : s.tables) {
      table_cells += std::uint64_t(table->nrows()) * table->ncols();
      for (std::size_t k = 0; k < table->cells.size(); ++k) story(table->cells[k].text);
    }
    for (const auto& note : s.notes) story(note->text);
    endnotes += s.endnotes.size();
  }
};

}  // namespace

std::vector<std::string> left_out(const doc::Document& document) {
  const Walk found(document);
  std::vector<std::string> out;
  if (found.endnotes > 0)
    out.push_back(fmt::format("IDML packages hold no endnotes: {} endnote {} left out; the endnotes' text is kept as a story",
                              found.endnotes, found.endnotes == 1 ? "reference was" : "references were"));
  return out;
}

std::string_view container_xml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "\t<rootfiles>\n"
         "\t\t<rootfile full-path=\"designmap.xml\" media-type=\"text/xml\"/>\n"
         "\t</rootfiles>\n"
         "</container>\n";
}

// Each writer may change ex, so moving a step can lose entries from a part: a font named after
// step 5 would not be listed in the fonts part.
std::vector<Part> build(Ex& ex) {
  const doc::Document& d = ex.document;
  // 1. Stories in id order: writing them fills the tables the later parts read.
  std::vector<Part> stories;
  for (const auto& [id, story] : *d.stories) stories.push_back(story_part(ex, *story));
  // 2.
  std::string styles = styles_part(ex);
  // 3. Parent spreads, then spreads, in document order.
  std::vector<Part> parents, spreads;
  for (const auto& spread : *d.parents) parents.push_back(spread_part(ex, *spread, true, 0));
  // The document-wide index of each spread's first page: spreads of 1, 2 and 2 pages get 0, 1 and
  // 3. Parent pages are not counted, so parents are given 0.
  std::size_t first_page = 0;
  for (const auto& spread : *d.spreads) {
    spreads.push_back(spread_part(ex, *spread, false, first_page));
    first_page += spread->pages.size();
  }
  // 4.
  std::string graphic = graphic_part(ex);
  // 5. After the stories and styles, which filled the font table.
  std::string fonts = fonts_part(ex);
  // 6.
  std::string preferences = preferences_part(ex);
  // 7.–8.
  PartNames names;
  // The names are copied while the parts still own them, since the last loop below moves the parts
  // away.
  for (const Part& part : parents) names.parents.push_back(part.name);
  for (const Part& part : spreads) names.spreads.push_back(part.name);
  for (const Part& part : stories) names.stories.push_back(part.name);
  std::string map = designmap(ex, names);
  std::string metadata = designmap_res::metadata_xmp(d);
  // 9. The package order.
  std::vector<Part> out;
  out.reserve(7 + parents.size() + spreads.size() + stories.size());
  out.push_back({"META-INF/container.xml", std::string(container_xml())});
  out.push_back({"META-INF/metadata.xml", std::move(metadata)});
  out.push_back({"designmap.xml", std::move(map)});
  out.push_back({"Resources/Graphic.xml", std::move(graphic)});
  out.push_back({"Resources/Fonts.xml", std::move(fonts)});
  out.push_back({"Resources/Styles.xml", std::move(styles)});
  out.push_back({"Resources/Preferences.xml", std::move(preferences)});
  for (std::vector<Part>* group : {&parents, &spreads, &stories})
    for (Part& part : *group) out.push_back(std::move(part));
  return out;
}

std::expected<std::vector<std::uint8_t>, std::string> pack(const std::vector<Part>& parts,
                                                           const PackSettings& settings) {
  if (std::optional<std::string> refused = size_refusal(parts, settings)) return std::unexpected(std::move(*refused));
  // An estimate that takes a quarter of each text as its compressed size and adds room for the
  // entry's records: a 4000-byte part with a 20-byte name adds 1000 + 20 + 128 = 1148.
  std::size_t expected = k_media_type.size() + 512;
  for (const Part& part : parts) expected += part.text.size() / 4 + part.name.size() + 128;
  format::ZipWriter zip(expected, settings.level);
  // Here k counts archive entries, not parts: 0 is the mimetype and part i is entry i + 1. The
  // hook runs before the writer is called, and its text takes the same path as a writer error.
  auto add = [&](std::size_t k, const std::string& name, std::string_view text,
                 bool deflate) -> std::expected<void, std::string> {
    if (settings.refuse_entry)
      if (std::optional<std::string> refused = settings.refuse_entry(k)) return std::unexpected(std::move(*refused));
    return zip.add(name, bytes_of(text), deflate);
  };
  // Container formats of this kind expect the media type first and uncompressed, so that a reader
  // finds it at a fixed place without inflating anything.
  if (auto added = add(0, "mimetype", k_media_type, false); !added)
    return std::unexpected("IDML export: " + added.error());
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (auto added = add(i + 1, parts[i].name, parts[i].text, true); !added)
      return std::unexpected("IDML export: " + added.error());
  auto bytes = zip.finish();
  if (!bytes) return std::unexpected("IDML export: " + bytes.error());
  return std::move(*bytes);
}

std::expected<std::vector<std::uint8_t>, std::string> export_idml_with(const doc::Document& document,
                                                                       const ExportOptions& options,
                                                                       const PackSettings& settings) {
  // The import reads this many cells of all tables together and cuts the rest.
  const std::uint64_t cell_limit = settings.table_cells.value_or(import::k_table_cell_budget);
  // Tested before a part is written, so an oversized document costs one walk and no XML. A count
  // equal to the limit passes.
  if (const std::uint64_t cells = Walk(document).table_cells; cells > cell_limit)
    return std::unexpected(fmt::format("IDML export: the tables hold {} cells between them, more than the {} one package may hold",
                                       cells, cell_limit));
  Ex ex(document, options);
  const std::vector<Part> parts = build(ex);

  // The parts hold their copies of the images' Base64 now.
  ex.encoded = {};
  return pack(parts, settings);
}

}  // namespace vt::idml::exporter
