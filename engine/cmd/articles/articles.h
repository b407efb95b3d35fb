#pragma once
// Family "articles": the document's articles, named groups of items giving exports a reading
// order, addressed by name byte for byte. Names stay unique: a new article and a rename both
// refuse a name another article has.

#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::articles {

std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::articles
