#include "engine/cmd/file/save.h"

#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/json.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "compose/entry.h"
#include "engine/cmd/datamerge/sources.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/open.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/cmd/readers.h"
#include "engine/compose_seams.h"
#include "engine/file_access.h"
#include "engine/io.h"
#include "engine/session.h"

namespace vt::engine::cmd::file::save {
namespace fs = std::filesystem;
namespace json = base::json;

namespace {

/// The bytes of `value` with its first-page preview, rendered through the session's composer
/// cache, or a cache of its own when the session has none.
std::expected<bytes::Bytes, EngineError> serialised(Session& session, const doc::Document& value) {
  if (compose::cache::Cache* cache = session.cache ? composer_cache(*session.cache) : nullptr)
    return bytes::to_bytes_with_preview(value, *cache);
  compose::cache::Cache own{compose::cache_seams()};
  return bytes::to_bytes_with_preview(value, own);
}

/// The copy that is written when its data-merge paths changed for the target; none when the
/// current value itself is.
std::optional<doc::Document> refreshed_for(const doc::Document& current, const fs::path& target) {
  doc::Document copy = current;
  datamerge::refresh_relative_paths(copy, target);
  if (copy.data_merge == current.data_merge) return std::nullopt;
  return copy;
}

json::Value written(const std::string& path, std::size_t size) {
  json::Value out{{"bytes", size}};
  put_path(out, "path", path);
  return out;
}

/// The two names reach the same file, however they are spelled.
bool same_file_name(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  std::error_code ec_a, ec_b;
  const fs::path ca = fs::weakly_canonical(a, ec_a), cb = fs::weakly_canonical(b, ec_b);
  return !ec_a && !ec_b && ca == cb;
}

}  // namespace

std::optional<std::string> changed_on_disk(const DocState& state, const fs::path& target) {
  if (!state.path || !state.on_disk || !same_file_name(target, *state.path)) return std::nullopt;
  const std::optional<DiskIdentity> now = open::disk_identity(target);
  // A file that is gone has nothing left to lose.
  if (!now || *now == *state.on_disk) return std::nullopt;
  return fmt::format(
      "{} was changed by another program since it was opened; save it under another name, or save again with "
      "\"overwrite\": true",
      base::utf8::sanitize(state.path->filename().string()));
}

CmdResult file_save(Session& session, const json::Value& params) {
  // 1.
  DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  const std::size_t index = *session.active_index();
  // 2.
  const auto given = path_param(params, "file.save");
  if (!given) return std::unexpected(given.error());
  std::string target;
  if (*given) {
    target = bytes::with_document_extension(**given);
  } else if (state->path) {
    target = state->path->string();
  } else {
    return std::unexpected(bad("file.save", "missing `path` (document has never been saved)"));
  }
  // 3.
  if (std::optional<std::string> refused = file_access::check_write(target))
    return std::unexpected(EngineError::message(*refused));
  if (!bool_or(params, "overwrite", false))
    if (std::optional<std::string> changed = changed_on_disk(*state, target))
      return std::unexpected(EngineError::message(*changed));
  // 4.–5.
  std::optional<doc::Document> refreshed = refreshed_for(*state->doc, target);
  // 6.
  auto data = serialised(session, refreshed ? *refreshed : *state->doc);
  if (!data) return std::unexpected(std::move(data.error()));
  // 7. Nothing in the session changes before the file is whole on the disk.
  if (auto done = io::write_file(target, *data); !done) return std::unexpected(EngineError::message(done.error()));
  // 8.
  state = session.state(index);
  if (refreshed) {
    state->doc = base::Shared<doc::Document>(std::move(*refreshed));
    state->bump_revision();
  }
  state->path = fs::path(target);
  state->on_disk = open::disk_identity(target);
  state->saved_revision = state->revision;
  state->saved = state->doc;
  session.seams().discard_recovery(session, index, session.recovery_dir);
  session.prefs.note_recent_file(target);
  // 9.
  return written(target, data->size());
}

CmdResult file_save_copy(Session& session, const json::Value& params) {
  // 1.
  const auto given = need_path(params, "file.saveACopy");
  if (!given) return std::unexpected(given.error());
  const std::string target = bytes::with_document_extension(*given);
  // 2.
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  // 3.
  std::optional<doc::Document> refreshed = refreshed_for(*state->doc, target);
  auto data = serialised(session, refreshed ? *refreshed : *state->doc);
  if (!data) return std::unexpected(std::move(data.error()));
  if (auto done = io::write_file(target, *data); !done) return std::unexpected(EngineError::message(done.error()));
  // 4.
  return written(target, data->size());
}

CmdResult file_revert(Session& session, const json::Value&) {
  // 1.
  DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  if (!state->path) return std::unexpected(bad("file.revert", "the document has never been saved"));
  const std::size_t index = *session.active_index();
  const fs::path path = *state->path;
  const std::optional<DiskIdentity> on_disk = open::disk_identity(path);
  // 2. By content, as opening tells it: a native file named ".idml" reverts as what it is, and a
  // file that now holds anything but a native document or an IDML package (an INDD file too) is
  // refused as bytes that are not a document.
  auto data = io::read_file(path);
  if (!data) return std::unexpected(EngineError::message(data.error()));
  const open::Kind kind = open::recognise(path.string(), *data);
  auto document = [&]() -> std::expected<doc::Document, EngineError> {
    if (kind != open::Kind::idml) return bytes::from_bytes(*data);
    auto imported = interchange::import_idml_confined(session.seams(), *data, path);
    if (!imported) return std::unexpected(EngineError::message(imported.error()));
    return std::move(*imported);
  }();
  if (!document) return std::unexpected(std::move(document.error()));
  io::Bytes().swap(*data);
  // 3.
  open::DocumentFonts fonts = open::load_document_fonts(*document, path);
  // 4.
  DocState fresh(std::move(*document), path);
  fresh.uid = state->uid;
  fresh.font_scope = std::move(fonts.scope);
  fresh.on_disk = on_disk;
  // 5.
  session.seams().discard_recovery(session, index, session.recovery_dir);
  // 6. The old state goes with its histories, selection, preview and fonts.
  session.reset_find_scope();
  *session.state(index) = std::move(fresh);
  // 7.
  json::Value out = json::Value::object();
  put_path(out, "path", path.native());
  return out;
}

CmdResult file_close(Session& session, const json::Value& params) {
  // 1.
  const std::size_t index = id_param(params, "index").value_or(session.active_index().value_or(0));
  // 2.
  session.close_document(index);
  // 3.
  return ok();
}

}  // namespace vt::engine::cmd::file::save
