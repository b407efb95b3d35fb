#pragma once
// "Resources/Preferences.xml": the version's default preference elements with the document's own
// values merged over them, model values first and winning.

#include <string>

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::resources {

[[nodiscard]] std::string preferences(const Writer& w);

}  // namespace vt::indd::idml::resources
