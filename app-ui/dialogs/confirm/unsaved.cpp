// What the Unsaved Changes question does: hands the answer to the quit sequence, closes without
// saving, or saves and closes once the save has succeeded. The save may finish frames later, after
// the list of documents changed, so the document is found again by its recovery id; whenever
// nothing closes the status line says why.

#include <cstdint>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"
#include "base/translatable.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// A whole number of 0 or more stored as a JSON integer; a fraction, a text or a sign is no id.
std::optional<std::uint64_t> recovery_id(const Dialog& d) {
  const Json* v = d.field("uid");
  if (!v || !v->is_number_integer()) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  const std::int64_t id = v->get<std::int64_t>();
  if (id < 0) return std::nullopt;
  return static_cast<std::uint64_t>(id);
}

std::string title_of(const AppCore& app, std::uint64_t uid) {
  const std::optional<std::size_t> index = document_index(app.session, uid);
  return index ? app.session.documents()[*index]->title() : std::string();
}

std::string with_title(const AppCore& app, std::string_view english, const std::string& title) {
  std::string text = app.tr(english);
  if (const auto at = text.find("{title}"); at != std::string::npos) text.replace(at, 7, title);
  return text;
}

/// Closes the document once it is saved (or at once when its changes are let go).
Outcome close_after(AppCore& app, std::uint64_t uid, bool discard, const std::string& title) {
  const std::optional<std::size_t> index = document_index(app.session, uid);
  if (!index) {
    app.status(with_title(app, TR_NOOP("“{title}” was not closed here: it was closed meanwhile"), title));
    return Json(nullptr);
  }
  if (!discard && app.session.documents()[*index]->is_dirty()) {
    app.status(with_title(app, TR_NOOP("“{title}” stays open: it still has unsaved changes"), title));
    return Json(nullptr);
  }
  return app.run("file.close", Json{{"index", *index}});
}

Outcome close_document(AppCore& app, Dialog d) {
  const std::optional<std::uint64_t> uid = recovery_id(d);
  const bool discard = d.b("discard");
  if (d.b("quitting")) {
    if (!uid) return closed(std::unexpected(std::string("Missing document in quit confirmation")));
    return closed(app.confirm_quit_document(*uid, discard));
  }
  const std::optional<std::size_t> index = uid ? document_index(app.session, *uid) : std::nullopt;
  if (!index) return closed(Json(nullptr));
  const std::string title = title_of(app, *uid);
  if (discard) return closed(close_after(app, *uid, true, title));
  if (auto r = app.run("file.activate", Json{{"index", *index}}); !r) return closed(std::move(r));
  Continuation then([uid = *uid, title](AppCore& a, const std::string&) {
    return close_after(a, uid, false, title);
  });
  then.on_cancel(with_title(app, TR_NOOP("“{title}” stays open: the save was cancelled"), title));
  Outcome saved = app.save_then(std::move(then));
  if (!saved) app.status(with_title(app, TR_NOOP("“{title}” stays open: "), title) + saved.error());
  return closed(std::move(saved));
}

}  // namespace

void add_unsaved_confirms(ConfirmTable& table) {
  table.emplace("closeDocument", close_document);
}

}  // namespace vt::app_ui::dialogs
