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
Result<std::vector<std::pair<std::string, std::string>>> Reader::item_label(std::uint32_t, std::uint32_t) {
  return std::vector<std::pair<std::string, std::string>>{};
}
std::optional<item::Animation> Reader::animation(std::uint32_t) { return std::nullopt; }

Result<style::AppliedGrid> Reader::applied_named_grid(std::uint32_t) { return style::AppliedGrid{}; }
Result<std::map<std::uint32_t, story::XmlElement>> Reader::xml_elements(const std::vector<std::string>&) {
  return std::map<std::uint32_t, story::XmlElement>{};
}
Result<settings::DocumentPreferences> Reader::document_preferences() { return settings::DocumentPreferences{}; }
std::vector<spread::NamedGrid> Reader::named_grids() { return {}; }
std::vector<animation::MotionPreset> Reader::motion_presets() { return {}; }
std::vector<document::IndexGroup> Reader::index_groups() { return {}; }
Result<index::Index> Reader::index() { return std::unexpected(Error::unsupported("reading the index")); }
std::optional<std::uint8_t> Reader::users_script() { return std::nullopt; }
std::optional<LastRecord> Reader::last_record() { return std::nullopt; }
std::optional<std::uint16_t> Reader::last_session_platform() { return std::nullopt; }
Result<std::vector<settings::NumberingList>> Reader::numbering_lists() { return std::vector<settings::NumberingList>{}; }
Result<std::vector<std::pair<std::string, std::string>>> Reader::label() {
  return std::vector<std::pair<std::string, std::string>>{};
}
Result<std::vector<std::pair<std::uint8_t, std::string>>> Reader::users() {
  return std::vector<std::pair<std::uint8_t, std::string>>{};
}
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
