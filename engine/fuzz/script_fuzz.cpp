// The command-script parser on arbitrary text, both forms, and the references of each step's
// parameters resolved against a fixed set of earlier results.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/fault.h"
#include "base/json.h"
#include "engine/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace script = vt::engine::script;
  auto steps = script::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!steps) {
    VT_CHECK(!steps.error().empty(), "a refusal says why");
    return 0;
  }
  static const std::vector<vt::engine::JsonValue> results = {
      *vt::base::json::parse(R"({"ids": [7, 8], "name": "box", "nested": {"a": [1, {"b-c_d": 2}]}})"),
      vt::base::json::Value("text"), vt::base::json::Value(2.5)};
  for (const auto& step : steps.value()) {
    VT_CHECK(!step.command.empty(), "every step names its command");
    (void)script::resolve(*step.params, results);
  }
  return 0;
}
