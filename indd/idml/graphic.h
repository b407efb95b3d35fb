#pragma once
// "Resources/Graphic.xml": the document's colours, inks, mixed inks, tints, the None swatch,
// gradients and stroke styles. Written last, since unnamed colours and gradients are kept only when
// another part refers to them.

#include <set>
#include <string>

namespace vt::indd::idml {

struct Writer;

/// The part's bytes. `used` holds the unnamed-swatch references the other parts make.
[[nodiscard]] std::string graphic(const Writer& w, const std::set<std::string>& used);

}  // namespace vt::indd::idml
