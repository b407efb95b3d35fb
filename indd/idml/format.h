#pragma once
// Numbers as the IDML writer prints them.

#include <string>

namespace vt::indd::idml::format {

/// The shortest digits that read back as `v`: plain decimal for decimal exponents of -4 and up
/// ("1000000000000000000000", "0.0001", "12.5"), otherwise "1.5e-05". NaN, infinities and +0
/// give "0", -0 gives "-0". Never fails.
[[nodiscard]] std::string num(double v);

}  // namespace vt::indd::idml::format
