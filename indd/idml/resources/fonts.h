#pragma once
// "Resources/Fonts.xml": the document's font families with their fonts, then its composite fonts
// with their entries.

#include <string>

namespace vt::indd::idml {
struct Writer;
}

namespace vt::indd::idml::resources {

/// The part's bytes. An entry whose custom characters were cut adds the reader's warning.
[[nodiscard]] std::string fonts(const Writer& w);

}  // namespace vt::indd::idml::resources
