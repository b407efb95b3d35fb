#pragma once
// The designmap's layers, sections and document users. Sections take their page ranges, layout
// lengths and first pages from the page numbering; a section without a uid of its own is named by
// its position, so that two of them never share a Self.

#include <cstddef>
#include <string>

#include "indd/idml/pages.h"

namespace vt::idml::xml {
class Xml;
}
namespace vt::indd::model::spread {
struct Section;
}

namespace vt::indd::idml {

struct Writer;

/// Adds each default attribute the pending start tag does not carry yet.
void add_missing(vt::idml::xml::Xml& x, const std::vector<std::pair<std::string, std::string>>& attrs);

/// The Self of the section at `position` among the section ranges.
[[nodiscard]] std::string section_self(const model::spread::Section& s, std::size_t position);

void write_layers(const Writer& w, vt::idml::xml::Xml& x);
void write_sections(const Writer& w, vt::idml::xml::Xml& x);
void write_users(const Writer& w, vt::idml::xml::Xml& x);

}  // namespace vt::indd::idml
