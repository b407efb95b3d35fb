#pragma once
// What a document is made for. It picks the blending space of new documents and the presets that
// are offered; stored as "print", "web" or "mobile".

#include <array>
#include <cstdint>
#include <span>

#include "base/enum_names.h"

namespace vt::doc {

enum class Intent : std::uint8_t { print, web, mobile };

inline constexpr std::array<base::EnumName<Intent>, 3> k_intent_names{
    {{Intent::print, "print"}, {Intent::web, "web"}, {Intent::mobile, "mobile"}}};
constexpr std::span<const base::EnumName<Intent>> enum_names(Intent) { return k_intent_names; }

}  // namespace vt::doc
