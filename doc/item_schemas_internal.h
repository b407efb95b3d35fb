#pragma once
// The record schemas of the content variants, for the item's tagged content form, which writes the
// variant's fields beside its "type".

#include "base/json.h"
#include "doc/graphic.h"
#include "doc/text_frame.h"

namespace vt::doc::schemas {

[[nodiscard]] const base::json::Record<TextFrame>& text_frame();
[[nodiscard]] const base::json::Record<Graphic>& graphic();

}  // namespace vt::doc::schemas
