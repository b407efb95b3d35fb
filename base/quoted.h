#pragma once
// A text as messages quote it: in double quotes, with quotes, backslashes and control characters
// escaped ("\n", "\u{1b}"); everything else, non-ASCII included, as it is.

#include <string>
#include <string_view>

namespace vt::base {

[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace vt::base
