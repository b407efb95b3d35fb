#pragma once
// Whether a record's stored text can carry it back: writers that must never produce a file their
// reader refuses run their record through this check first.

#include <functional>
#include <optional>
#include <string>

#include "base/json_fwd.h"

namespace vt::base::json {

/// The first value a stored text could not carry back, which every reader refuses: a number that is
/// not finite (written as null) or a text that is not UTF-8. The message names the field by its path
/// through what `write` writes ("`margins.top` must be a finite number", "`fonts[2]` is not UTF-8");
/// none when everything can be stored.
[[nodiscard]] std::optional<std::string> first_unstorable(const std::function<void(Out&)>& write);

}  // namespace vt::base::json
