#include "doc/story_hash.h"

#include "base/fnv.h"
#include "base/json.h"

namespace vt::doc {

std::string story_hash(const Story& story) {
  namespace json = base::json;
  std::uint64_t h = base::k_fnv_offset_basis;
  for (const auto& piece : story.pieces()) h = base::fnv1a_64(piece->text, h);
  // Unit separators that no stored form and no story text can hold unescaped.
  constexpr std::string_view k_part = "\x1f";
  constexpr std::string_view k_item = "\x1e";
  h = base::fnv1a_64(k_part, h);
  for (std::size_t i = 0; i < story.para_count(); ++i) {
    h = base::fnv1a_64(json::to_text(story.para_format(i), json::Style::compact), h);
    h = base::fnv1a_64(k_item, h);
  }
  h = base::fnv1a_64(k_part, h);
  for (const CharRun& run : story.runs()) {
    h = base::fnv1a_64(json::to_text(run, json::Style::compact), h);
    h = base::fnv1a_64(k_item, h);
  }
  return base::hex16(h);
}

}  // namespace vt::doc
