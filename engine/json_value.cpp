/*
 * Implements a JSON holder whose value sits behind a pointer, allocated on first write access. The
 * special members are defined here because the pointer's deleter needs the complete JSON type.
 */
#include "engine/json_value.h"

#include <nlohmann/json.hpp>

namespace vt::engine {

// Allocates nothing; reads see the shared null.
JsonValue::JsonValue() = default;
JsonValue::JsonValue(base::json::Value value) : value_(std::make_unique<base::json::Value>(std::move(value))) {}
JsonValue::JsonValue(const JsonValue& other) : value_(std::make_unique<base::json::Value>(other.get())) {}
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) {
  // Writing through get() reuses an existing allocation and creates one when there is none.
  if (this != &other) get() = other.get();
  return *this;
}
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
  value_.swap(other.value_);
  return *this;
}
JsonValue::~JsonValue() = default;

base::json::Value& JsonValue::get() {
  if (!value_) value_ = std::make_unique<base::json::Value>();
  return *value_;
}

const base::json::Value& JsonValue::null_value() noexcept {
  static const base::json::Value null;
  return null;
}

bool operator==(const JsonValue& a, const JsonValue& b) { return a.get() == b.get(); }

}  // namespace vt::engine
