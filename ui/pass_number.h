#pragma once
// Cumulative pass numbers per viewport, for services that must tell "this pass", "the pass before"
// and "an older pass" apart (a pass index restarts with every frame). The count is kept by an
// end-of-pass callback that the first call installs, in the temporary memory; it starts at 0 and
// only its differences mean anything.

#include <cstdint>
#include <string_view>

#include "ui/toolkit.h"

namespace vt::ui {

/// The number of `viewport`'s passes that ended since counting began: the same throughout one
/// pass, one more in the next.
[[nodiscard]] std::uint64_t pass_number(Context& ctx, std::string_view viewport);

}  // namespace vt::ui
