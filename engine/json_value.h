#pragma once
// A JSON value held by value in records that engine headers declare (tool actions, the command log,
// interface requests) without making every includer parse nlohmann/json.hpp. A default or moved-from
// JsonValue reads as JSON null.

#include <memory>

#include "base/json_fwd.h"

namespace vt::engine {

class JsonValue {
 public:
  JsonValue();
  JsonValue(base::json::Value value);  // NOLINT: implicit, so actions read like their JSON
  JsonValue(const JsonValue& other);
  JsonValue(JsonValue&& other) noexcept;
  JsonValue& operator=(const JsonValue& other);
  JsonValue& operator=(JsonValue&& other) noexcept;
  ~JsonValue();

  [[nodiscard]] const base::json::Value& get() const noexcept {
    if (value_) return *value_;
    return null_value();
  }
  /// Write access; a moved-from value is null again.
  [[nodiscard]] base::json::Value& get();
  const base::json::Value& operator*() const noexcept { return get(); }
  const base::json::Value* operator->() const noexcept { return &get(); }

  friend bool operator==(const JsonValue& a, const JsonValue& b);

 private:
  [[nodiscard]] static const base::json::Value& null_value() noexcept;
  // Empty only after a move, which must not allocate; reads then see JSON null.
  std::unique_ptr<base::json::Value> value_;
};

}  // namespace vt::engine
