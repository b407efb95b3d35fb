#pragma once
// Shared by the tokens and their application to the toolkit; not for other folders.

#include "ui/memory.h"

namespace vt::app_ui::theme {

/// Where `apply` keeps the record in force in the context's temporary memory.
[[nodiscard]] const ui::MemoryId& tokens_key() noexcept;

}  // namespace vt::app_ui::theme
