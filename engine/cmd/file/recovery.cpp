/*
 * Carries three commands over to engine/recovery by one route: settle the folder, call the
 * function there, and reshape its result as JSON. A folder that can't be settled ends the command
 * before any recovery work starts. Each command states the access it needs, and that decides which
 * policy checks a given `dir` must pass.
 */
#include "engine/cmd/file/recovery.h"

#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "engine/cmd/readers.h"
#include "engine/file_access.h"
#include "engine/recovery/copies.h"
#include "engine/session.h"

namespace vt::engine::cmd::file::recovery {
namespace json = base::json;
namespace rec = engine::recovery;

namespace {

enum class Need { read, write, both };

// A given `dir` wins over the session's folder, and only a given one goes through the access
// checks. With `both`, reading is checked first, so its refusal is the one reported.
std::expected<std::filesystem::path, EngineError> folder_of(const Session& session, const json::Value& params,
                                                           Need need) {
  auto given = path_param(params, "file.recovery", "dir");
  if (!given) return std::unexpected(std::move(given.error()));
  if (const std::optional<std::string>& dir = *given) {
    if (need != Need::write)
      if (std::optional<std::string> refused = file_access::check_read(*dir))
        return std::unexpected(EngineError::message(*refused));
    if (need != Need::read)
      if (std::optional<std::string> refused = file_access::check_write(*dir))
        return std::unexpected(EngineError::message(*refused));
    return std::filesystem::path(*dir);
  }
  if (session.recovery_dir) return *session.recovery_dir;
  return std::unexpected(bad("file.recovery", "no recovery folder (give `dir`)"));
}

}  // namespace

CmdResult list(Session& session, const json::Value& params) {
  auto folder = folder_of(session, params, Need::read);
  if (!folder) return std::unexpected(std::move(folder.error()));
  json::Value out = json::Value::array();
  for (auto& [uid, sidecar] : rec::list(*folder)) {
    // Set before the move on the next step empties the sidecar; a "uid" already in it is
    // overwritten.
    sidecar["uid"] = uid;
    out.push_back(std::move(sidecar));
  }
  return out;
}

CmdResult save(Session& session, const json::Value& params) {
  auto folder = folder_of(session, params, Need::write);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto saved = rec::save_tracked(session, *folder);
  if (!saved) return std::unexpected(std::move(saved.error()));
  return json::Value{{"saved", *saved}};
}

CmdResult open(Session& session, const json::Value& params) {
  // Asks for both kinds of access, so a `dir` that may be read but not written is refused.
  auto folder = folder_of(session, params, Need::both);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto opened = rec::open(session, *folder);
  if (!opened) return std::unexpected(std::move(opened.error()));
  json::Value indexes = json::Value::array();
  // Keeps the order in which the documents were opened as reported by `rec::open`.
  for (const std::size_t index : *opened) indexes.push_back(index);
  return json::Value{{"opened", std::move(indexes)}};
}

}  // namespace vt::engine::cmd::file::recovery
