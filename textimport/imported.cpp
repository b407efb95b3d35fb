/*
 * Builds the message for a failed import from its kind and reason, and keeps warning lists free of
 * repeats.
 */
#include "textimport/imported.h"

#include <algorithm>

#include <fmt/format.h>

namespace vt::textimport {

std::string ImportError::text() const {
  switch (kind) {
    case Kind::unsupported: return fmt::format("unsupported text file: {}", reason);
    case Kind::unreadable: return fmt::format("can't read the file: {}", reason);
    case Kind::not_built: return fmt::format("{}: importing this kind of file is not built yet", reason);
  }
  return reason;
}

// Compares whole texts, so two warnings that differ only in a number are both kept. The search is
// linear, which suits short lists.
void warn_once(std::vector<std::string>& warnings, std::string text) {
  if (std::ranges::find(warnings, text) == warnings.end()) warnings.push_back(std::move(text));
}

}  // namespace vt::textimport
