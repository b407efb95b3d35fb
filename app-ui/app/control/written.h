#pragma once
// A success written to text beforehand, for an answer too large to copy and write as a tree on every
// request: {"ok": true, "result": <result>}, where `result` is compact JSON text as
// `base::json::dump` writes it. It travels as the bytes of that text (a JSON binary value) and the
// control server sends them as they are, the request's id spliced in; `answer_tree` reads it back
// for whoever wants the tree.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace vt::app_ui::control {

[[nodiscard]] inline base::json::Value written_success(std::string_view result) {
  return base::json::Value::binary(std::vector<std::uint8_t>(result.begin(), result.end()));
}

/// The result text of a written success; none for any other answer.
[[nodiscard]] inline std::optional<std::string_view> written_result(const base::json::Value& answer) {
  if (!answer.is_binary()) return std::nullopt;
  const auto& bytes = answer.get_binary();
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

/// The answer as a tree: a written success read back, any other answer as it is.
[[nodiscard]] inline base::json::Value answer_tree(base::json::Value answer) {
  const std::optional<std::string_view> result = written_result(answer);
  if (!result) return answer;
  base::json::Value tree = base::json::Value::object();
  tree["ok"] = true;
  tree["result"] = base::json::parse(*result).value_or(base::json::Value());
  return tree;
}

}  // namespace vt::app_ui::control
