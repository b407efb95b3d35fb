#pragma once
// The animation records: timing lists, an item's animation setting and the text they hold.

#include "indd/model/animation.h"
#include "indd/record.h"

namespace vt::indd::model::animation {

/// A whole timing chunk; every count is checked against the bytes left before anything is
/// reserved.
[[nodiscard]] Result<std::vector<TimingList>> parse_timing(object::Cursor& c);
/// A whole animation chunk.
[[nodiscard]] Result<Animation> parse_animation(object::Cursor& c);
/// A u32 unit count and that many units in segments; empty for count 0.
[[nodiscard]] Result<std::string> text(object::Cursor& c);

}  // namespace vt::indd::model::animation
