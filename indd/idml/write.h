#pragma once
// The INDD-to-IDML writer's entry: the finished model written as a stored IDML package, and the
// conversion entry that binds the INDD reader to it. Parts are produced in a fixed order into a
// map by name (a name given twice keeps the first, with a warning) and packed after "mimetype".
// Embedded contents of placed graphics stay out of the parts and are encoded while packing, so a
// large document costs its model and one package (none when the sink is a file).

#include <cstdint>
#include <expected>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "indd/convert.h"
#include "indd/idml/package.h"

namespace vt::indd::model::document {
struct Document;
}

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml {

/// Writes the package into `out` (empty on entry) and returns the writer's own warnings in the
/// order issued, or the text of an input/output failure of the archive writing.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> write(const model::document::Document& document,
                                                                         std::string_view source_name,
                                                                         std::vector<std::uint8_t>& out);
/// The same package streamed into `out`: no part is held with its embedded contents, and a file
/// sink never holds the package whole.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> write(const model::document::Document& document,
                                                                         std::string_view source_name, Sink& out);

/// The parts of a package before packing, with the writer's warnings.
struct Written {
  Parts parts;
  Deferred deferred;
  std::vector<std::string> warnings;
};
/// Every part of the package; with `defer_contents` the embedded contents of placed graphics are
/// left out of the parts and noted in `deferred`, else written into them.
[[nodiscard]] Written write_parts(const model::document::Document& document, std::string_view source_name, bool defer_contents);

struct Writer;
/// Adds `text` to the write's warnings, after those added before it.
void warn(const Writer& w, std::string text);

/// Text as CDATA, split at each "]]>" so that no section ends early: "a]]>b" gives the sections
/// "a]]", ">" and "b"; an empty text writes nothing. What XML cannot carry is dropped.
void cdata_text(vt::idml::xml::Xml& x, std::string_view text);

/// The references to unnamed swatches ("Color/u…", "Gradient/u…", "PastedSmoothShade/u…") that
/// stand as a whole attribute value or element text in the parts.
[[nodiscard]] std::set<std::string> swatch_refs(const Parts& parts);

}  // namespace vt::indd::idml

namespace vt::indd {

/// The file converted through `indd::idml::write`.
[[nodiscard]] Result<Conversion> convert(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace vt::indd
