#include "app-ui/tests/app_kit.h"

#include <fmt/format.h>

namespace vt::app_ui::kit {
namespace {

engine::CmdResult load_profile(engine::Session&, const base::json::Value& params) {
  const std::string path = params.value("path", "");
  if (path.find("missing") != std::string::npos)
    return std::unexpected(engine::EngineError::message(fmt::format("{}: no such profile", path)));
  command_log().loaded_profiles.push_back(path);
  return base::json::Value::object();
}

engine::CmdResult recovery_save(engine::Session&, const base::json::Value&) {
  ++command_log().recovery_saves;
  if (command_log().recovery_fails) return std::unexpected(engine::EngineError::message("disk full"));
  return base::json::Value::object();
}

engine::CmdResult file_open(engine::Session&, const base::json::Value& params) {
  command_log().opened.push_back(params.value("path", ""));
  return base::json::Value::object();
}

engine::CmdResult retitle(engine::Session& session, const base::json::Value& params) {
  return session.edit([&](doc::Document& d, doc::Selection&) -> engine::CmdResult {
    d.title = params.value("title", "");
    return base::json::Value::object();
  });
}

engine::CmdResult commit_preview(engine::Session&, const base::json::Value&) {
  ++command_log().commits;
  return base::json::Value::object();
}

}  // namespace

CommandLog& command_log() {
  static CommandLog log;
  return log;
}

const engine::Registry& registry() {
  static const engine::Registry r({
      {.id = "color.loadProfile", .label = "Load Profile", .params = "{path}", .run = load_profile},
      {.id = "file.recovery.save", .label = "Save Recovery Data", .params = "{dir?}", .run = recovery_save},
      {.id = "file.open", .label = "Open", .params = "{path}", .run = file_open, .acts = true},
      {.id = "edit.commitPreview", .label = "Commit Preview", .params = "{}", .run = commit_preview},
      {.id = "t.retitle", .label = "Retitle", .params = "{title}", .run = retitle, .acts = true, .edits = true},
  });
  return r;
}

std::size_t add_document(engine::Session& session, bool dirty) {
  engine::DocState state{doc::Document()};
  if (dirty) state.doc.make_mut().title = "changed";
  return session.add_document(std::move(state));
}

AppFixture::AppFixture(const std::function<void(AppSeams&)>& adjust) {
  command_log() = CommandLog{};
  AppSeams seams = default_app_seams();
  seams.now_ms = [n = now] { return *n; };
  if (adjust) adjust(seams);
  app = std::make_unique<VellumtroveApp>(registry(), engine::default_seams(), Services{}, std::move(seams));
}

}  // namespace vt::app_ui::kit
