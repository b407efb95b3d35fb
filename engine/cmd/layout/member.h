#pragma once
// The layout commands tell an absent key from a present one of any type, so they read members
// directly.

#include <string_view>

#include "base/json.h"

namespace vt::engine::cmd::layout {

/// The member `key` of an object, or null when absent or when the parameters are no object.
inline const base::json::Value* member(const base::json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

}  // namespace vt::engine::cmd::layout
