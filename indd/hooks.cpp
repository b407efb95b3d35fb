// The decoders that are not built yet, each with its final signature. Per-object decoders answer a
// record of their object's uid alone; list readers answer empty lists, optional readers none. None of them is finished.
#include <fmt/format.h>

#include "indd/document.h"

namespace vt::indd::model {

namespace reader {

Result<std::optional<media::Media>> Reader::media(std::uint32_t) { return std::nullopt; }
Result<std::vector<item::FormState>> Reader::form_states(std::uint32_t, item::FormKind, std::optional<std::uint32_t>) {
  return std::vector<item::FormState>{};
}
Result<std::optional<item::Timing>> Reader::timing(std::uint32_t, std::uint32_t) { return std::nullopt; }
Result<std::vector<item::Behavior>> Reader::behaviors(std::uint32_t) { return std::vector<item::Behavior>{}; }
Result<item::EpsText> Reader::eps_text(std::uint32_t) { return item::EpsText{}; }
Result<std::optional<item::ExportOptions>> Reader::export_options(std::uint32_t) { return std::nullopt; }
std::optional<item::Animation> Reader::animation(std::uint32_t) { return std::nullopt; }

Result<std::map<std::uint32_t, story::XmlElement>> Reader::xml_elements(const std::vector<std::string>&) {
  return std::map<std::uint32_t, story::XmlElement>{};
}
Result<prefs::Prefs> Reader::prefs(std::uint32_t, std::uint32_t) { return prefs::Prefs{}; }
std::vector<animation::MotionPreset> Reader::motion_presets() { return {}; }
Result<index::Index> Reader::index() { return std::unexpected(Error::unsupported("reading the index")); }
Result<std::vector<settings::NumberingList>> Reader::numbering_lists() { return std::vector<settings::NumberingList>{}; }
Result<std::vector<settings::Bullet>> Reader::bullets() { return std::vector<settings::Bullet>{}; }
Result<std::map<std::uint32_t, std::uint32_t>> Reader::link_source_ids() { return std::map<std::uint32_t, std::uint32_t>{}; }
story_link::StyleMappings Reader::document_style_mappings() { return {}; }

}  // namespace reader

namespace item {
Form form_field(FormKind kind, std::vector<FormState> states, const attrs::Attrs&, const std::vector<PageItem>&) {
  Form f;
  f.kind = kind;
  f.states = std::move(states);
  return f;
}
}  // namespace item


}  // namespace vt::indd::model
