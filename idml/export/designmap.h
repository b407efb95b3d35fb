#pragma once
// The designmap: the package's table of contents and the home of the document-wide objects that
// have no part of their own. Written last, so that it names every part made before it and writes
// out what the story writer collected. The XMP packet and the layer element are the designmap
// resources the package needs from the start, with the document's text variables, mojikumi tables
// and cross-reference formats.

#include <string>
#include <unordered_set>
#include <vector>

#include "doc/document.h"
#include "idml/export/context.h"
#include "idml/xml/tree.h"

namespace vt::idml::exporter {

/// The entry names made before the designmap, each group in writing order.
struct PartNames {
  std::vector<std::string> parents, spreads, stories;
};

/// The designmap's finished text, its `aid` instruction between the declaration and the root.
[[nodiscard]] std::string designmap(Ex& ex, const PartNames& names);

/// The `Section` elements: sorted by start page, a default first section where none starts at
/// page 0, sections past the last page left out.
[[nodiscard]] std::vector<xml::El> section_els(Ex& ex);

/// The `aid` processing instruction the designmap carries.
[[nodiscard]] std::string aid_instruction();

/// The `Self` of a paragraph style, and of a character style ("[None]" and the empty name the
/// built-in "no character style").
[[nodiscard]] std::string paragraph_self(std::string_view name);
[[nodiscard]] std::string character_self(std::string_view name);

namespace designmap_res {

/// The ids of the two cross-reference number variables every designmap writes first.
[[nodiscard]] std::unordered_set<std::string> fixed_variable_ids();
/// A variable's `Self`: the escaped name, numbered " 2", " 3", … past the ids in `used`, which it
/// joins. Stories name variables by the ids the designmap gives them in list order.
[[nodiscard]] std::string text_variable_self(std::string_view name, std::unordered_set<std::string>& used);

/// `TextVariable` with its preference element; its `Self` is the escaped name, numbered " 2",
/// " 3", … past the ids in `used`, which it joins.
[[nodiscard]] xml::El text_variable_el(const doc::TextVariable& variable, std::unordered_set<std::string>& used);
/// `CrossReferenceFormat` with the definition split into building blocks: the tags the import reads
/// as their blocks, any other text and tag as custom text.
[[nodiscard]] xml::El xref_format_el(std::size_t index, const doc::XrefFormat& format);
/// `MojikumiTable` with its overrides; its `Self` is `self`, its `Name` the name escaped, as the
/// import unescapes it.
[[nodiscard]] xml::El mojikumi_table_el(const doc::MojikumiTable& table, std::string_view self);
/// `Layer`, its colour by name when it is a named layer colour, else as three numbers.
[[nodiscard]] xml::El layer_el(const doc::Layer& layer);
/// The XMP packet of META-INF/metadata.xml: the document's creation and modification times (a
/// modification time of 0 or less is none, and the creation time stands for it).
[[nodiscard]] std::string metadata_xmp(const doc::Document& document);
/// "yyyy-MM-ddTHH:mm:ssZ" of seconds since 1970, the seconds by Euclidean modulo.
[[nodiscard]] std::string xmp_date(std::int64_t seconds);

}  // namespace designmap_res

}  // namespace vt::idml::exporter
