/*
 * Builds the text a user sees for a DocError: lookup kinds are formatted from number, and a plain
 * message returns text unchanged.
 */
#include "doc/doc_error.h"

#include <fmt/format.h>

namespace vt::doc {

std::string DocError::message() const {
  switch (kind) {
    case DocErrorKind::no_such_item: return fmt::format("no such item {}", id_text(ItemId{number}));
    case DocErrorKind::no_such_story: return fmt::format("no such story {}", id_text(StoryId{number}));
    // A page prints its bare index, unlike the ids, which go through id_text.
    case DocErrorKind::no_such_page: return fmt::format("no such page {}", number);
    case DocErrorKind::no_such_layer: return fmt::format("no such layer {}", id_text(LayerId{number}));
    case DocErrorKind::message: break;
  }
  return text;
}

}  // namespace vt::doc
