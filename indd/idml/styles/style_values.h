#pragma once
// What an object style gives the items that apply it: its element's attributes and its text-frame
// preference's along the based-on chain, nearest first, each style once (a chain that runs in a
// circle ends at the first style met again), down to the root style "[None]".

#include <cstdint>

#include "indd/idml/items/item.h"

namespace vt::indd::idml::styles {

/// The values of the object style `uid`; none when the document has no such style.
[[nodiscard]] items::SharedStyle resolve_style_values(const Writer& w, std::uint32_t uid);

}  // namespace vt::indd::idml::styles
