#pragma once
// Family "endnotes": endnote references in story text, gathered by the document into one endnote
// story that the first reference makes, in a frame on a new last page.

#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::endnotes {

/// "endnote.insert", "endnote.edit", "endnote.delete", "endnote.list", "endnote.options".
[[nodiscard]] std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::endnotes
