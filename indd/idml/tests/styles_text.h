#pragma once
// Styles.xml of a model as the package writer produces it, and counting in its text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "indd/document.h"
#include "indd/idml/state.h"
#include "indd/idml/styles/styles_part.h"

namespace vt::indd::idml::styles_text {

inline std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

/// Styles.xml of `d` with its group paths, and the warnings it added.
inline std::string styles_of(const model::document::Document& d, std::vector<std::string>* warnings = nullptr) {
  Writer w(d, "a.indd");
  w.group_paths = styles::group_paths(d);
  std::string text = styles::styles(w);
  if (warnings) *warnings = w.warnings;
  return text;
}

}  // namespace vt::indd::idml::styles_text
