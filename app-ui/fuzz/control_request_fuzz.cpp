// Control requests on arbitrary bytes: a request line's JSON (as the server hands it over) is
// handled by a headless object over the engine's core commands with one open document. Every
// method answers one object with "ok" and either "result" or "error"; a deferred screenshot is
// admitted or refused. Renders above scale 2 are skipped: within the size limit they are correct
// but take seconds each under the sanitizers.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app-ui/app/app.h"
#include "app-ui/app/control/handle.h"
#include "app-ui/app/control/written.h"
#include "base/fault.h"
#include "ui/null_toolkit.h"

// The automation folder each request's file policy makes goes to a folder of the run's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vt-control-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data())) ::setenv("XDG_DATA_HOME", pattern.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace json = vt::base::json;
  using vt::app_ui::control::ControlRequest;
  auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed || !parsed->is_object() || !parsed->contains("method") || !(*parsed)["method"].is_string()) return 0;
  json::Value params = parsed->contains("params") ? (*parsed)["params"] : json::Value::object();
  const std::string method = (*parsed)["method"].get<std::string>();
  if (method == "ui.render" && params.is_object() && params.contains("scale") && params["scale"].is_number() &&
      !(params["scale"].get<double>() <= 2.0))
    return 0;

  static const vt::engine::Registry& registry = vt::engine::core_registry();
  vt::ui::NullToolkit tk;
  vt::app_ui::VellumtroveApp app(registry, vt::engine::default_seams(), vt::app_ui::Services{});
  app.session.add_document(vt::engine::DocState{vt::doc::Document()});
  vt::app_ui::run_frame(app, tk);

  ControlRequest request{method, std::move(params), {}, 1};
  auto answer = request.reply.get_future();
  std::optional<json::Value> reply = vt::app_ui::control::serve(app, tk, request);
  if (reply) {
    *reply = vt::app_ui::control::answer_tree(std::move(*reply));
    VT_CHECK(reply->is_object() && reply->contains("ok"), "every method answers an object with \"ok\"");
    VT_CHECK((*reply)["ok"] == true ? reply->contains("result") : (*reply)["error"].is_string(),
             "a success has a result, a failure an error text");
  } else {
    VT_CHECK(method == "ui.screenshot", "only a screenshot is answered later");
  }
  // Emulated input may tie up no more than the pending-event limit, whatever the counts asked for.
  VT_CHECK(vt::app_ui::control::pending_events(app) <= vt::app_ui::control::k_pending_event_limit,
           "queued input stays within the pending-event limit");
  return 0;
}
