#pragma once
// The attributes of form objects and the behaviours buttons run on mouse events, with the
// built-in behaviour names as the saving edition shows them.

#include <optional>
#include <string>
#include <string_view>

#include "indd/idml/state.h"
#include "indd/model/item.h"

namespace vt::idml::xml {
class Xml;
}

namespace vt::indd::idml::items {

/// The form attributes on the open form element, each only when the record has it.
void form_attrs(vt::idml::xml::Xml& x, const model::item::Form& form);
/// The behaviour elements of a button as children of the open form element; the behaviours of any
/// other kind are left out with one warning.
void form_behaviors(const Writer& w, vt::idml::xml::Xml& x, const model::item::PageItem& item, const model::item::Form& form);
/// The built-in behaviour name `key` as `edition` shows it; none when that edition has no entry.
[[nodiscard]] std::optional<std::string_view> behavior_name(Edition edition, std::string_view key);

}  // namespace vt::indd::idml::items
