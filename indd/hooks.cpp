// The decoders that are not built yet, each with its final signature. Per-object decoders answer a
// record of their object's uid alone; list readers answer empty lists, optional readers none. None of them is finished.
#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace reader {


Result<std::map<std::uint32_t, story::XmlElement>> Reader::xml_elements(const std::vector<std::string>&) {
  return std::map<std::uint32_t, story::XmlElement>{};
}
Result<prefs::Prefs> Reader::prefs(std::uint32_t, std::uint32_t) { return prefs::Prefs{}; }
Result<index::Index> Reader::index() { return std::unexpected(Error::unsupported("reading the index")); }
Result<std::map<std::uint32_t, std::uint32_t>> Reader::link_source_ids() { return std::map<std::uint32_t, std::uint32_t>{}; }
story_link::StyleMappings Reader::document_style_mappings() { return {}; }

}  // namespace reader


}  // namespace vt::indd::model
