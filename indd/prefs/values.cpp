/*
 * Turns short stored fields into text for the preference decoders: the cursor readers consume
 * bytes in stored order and pass on the first error, and the name helpers then interpret the kind
 * byte that `flagged` returned.
 */
#include "indd/prefs/values.h"

#include "indd/idml/format.h"

namespace vt::indd::model::prefs {

Result<Flagged> flagged(object::Cursor& cursor) {
  auto kind = cursor.u8();
  if (!kind) return std::unexpected(kind.error());
  auto text = cursor.string();
  if (!text) return std::unexpected(text.error());
  return Flagged{*kind, std::move(*text)};
}

// Differs from `key_or_text` for kinds above 1: given {2, "Body"}, this returns "Body" and the
// other returns nothing.
std::string style_name(const Flagged& name) {
  return name.first == 1 ? object::builtin_key(name.second) : name.second;
}

std::optional<std::string> key_or_text(const Flagged& name) {
  if (name.first == 0) return name.second;
  if (name.first == 1) return object::builtin_key(name.second);
  return std::nullopt;
}

Result<std::string> counted_string(object::Cursor& cursor) {
  auto count = cursor.u32();
  if (!count) return std::unexpected(count.error());
  if (*count == 0) return std::string{};
  return cursor.segments(*count);
}

std::string num(double v) { return idml::format::num(v); }

}  // namespace vt::indd::model::prefs
