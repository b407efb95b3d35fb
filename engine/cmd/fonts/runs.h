#pragma once
// The walk over a text's runs that the fonts in use and their replacement share.

#include <cstddef>
#include <functional>
#include <vector>

#include "doc/story.h"

namespace vt::engine::cmd::fonts {

/// For each paragraph in order, each run overlapping it: the overlap [lo, hi), or for an empty
/// paragraph the run holding its line feed with lo == hi (none for the empty end of the text).
void for_each_counted_run(const doc::Story& s, const std::vector<doc::CharRun>& runs,
                          const std::function<void(std::size_t para, std::size_t run, std::size_t lo, std::size_t hi)>& visit);

}  // namespace vt::engine::cmd::fonts
