#pragma once
// What a writer function gives inside an element "P", as one line: the tests compare it whole.
#include <functional>
#include <string>

#include "idml/xml/write.h"

namespace vt::indd::idml::xml_text {

inline std::string inside_p(const std::function<void(vt::idml::xml::Xml&)>& write) {
  vt::idml::xml::Xml x;
  x.start("P");
  write(x);
  x.end();
  std::string out = x.finish().substr(vt::idml::xml::k_declaration.size());
  std::erase(out, '\n');
  std::erase(out, '\t');
  return out;
}

}  // namespace vt::indd::idml::xml_text
