#pragma once
// Family "buttons": page items made PDF buttons (an action on release) and form fields and back,
// and the lists of both. Targets that name no item are skipped but still counted; a field without
// a name takes its kind's name and the next number free in the document ("Text Field 2").

#include <vector>

#include "engine/command.h"

namespace vt::engine::cmd::buttons {

std::vector<CommandSpec> specs();

}  // namespace vt::engine::cmd::buttons
