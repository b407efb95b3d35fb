#pragma once
// The save guard on its own, for writers that no document record produces.

#include <functional>
#include <optional>
#include <string>

#include "base/json_fwd.h"

namespace vt::doc::detail {

/// What a save would refuse in what `write` writes, naming the field; none when the reader would
/// take it.
[[nodiscard]] std::optional<std::string> save_refusal(const std::function<void(base::json::Out&)>& write);

}  // namespace vt::doc::detail
