#pragma once
// Family "spelling": checking the stories' spelling, changing a misspelled word, and the
// document's two word lists, the user dictionary and the hyphenation exceptions the composer obeys.

#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "engine/command.h"

namespace vt::engine::cmd::spelling {

/// The family's eight declarations in registry order, built afresh on each call.
[[nodiscard]] std::vector<CommandSpec> specs();

/// "spelling.check".
CmdResult check(Session& session, const base::json::Value& params);

/// The key of a hyphenation exception: the word without its "~" marks, lower-cased.
[[nodiscard]] std::string exception_key(std::string_view word);

}  // namespace vt::engine::cmd::spelling
