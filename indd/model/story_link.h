#pragma once
// Style mappings of linked stories; their decoder adds the fields.

namespace vt::indd::model::story_link {

struct StyleMappings {};

}  // namespace vt::indd::model::story_link
