#pragma once
// The style mappings of a linked story's import, as the story and the document store them.
// `Reader::story_link_chunks`, `document_style_mappings` and `link_source_ids` (reader.h) read the
// rest of a linked story's settings.

#include "indd/model/story_link.h"
#include "indd/record.h"

namespace vt::indd::model::story_link {

/// Five counted groups of mappings; a count the bytes left cannot hold fails before anything is read.
[[nodiscard]] Result<StyleMappings> style_mappings(object::Cursor& c);

}  // namespace vt::indd::model::story_link
