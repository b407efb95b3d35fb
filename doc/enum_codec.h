#pragma once
// The document model's plain enumerations read through the JSON kit's own enumeration codec, which
// takes the member's name as a string or as a one-key object with a null value. These names let the
// tagged forms of this folder read a member name the same way.

#include "base/json.h"

namespace vt::doc {

using base::json::read_enum_name;

template <base::NamedEnum E>
[[nodiscard]] const std::vector<std::string_view>& stored_names() {
  return base::json::enum_name_list<E>();
}

}  // namespace vt::doc
