/*
 * Folds names into comparison keys in one pass over the bytes, dropping separators and
 * lower-casing the ASCII letters that remain.
 */
#include "color/names_internal.h"

#include "base/ascii.h"

namespace vt::color::detail {

namespace json = base::json;

std::string fold_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == ' ' || c == '-' || c == '_') continue;
    out.push_back(base::ascii_lower(c));
  }
  return out;
}

}  // namespace vt::color::detail
