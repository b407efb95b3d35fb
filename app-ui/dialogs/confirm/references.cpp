// What OK does in New Cross-Reference, Find/Change, Footnote Options and Table of Contents. Only
// a failed table of contents stays open: its body shows the command's message under the options.

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/references.h"
#include "base/translatable.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_no_destination = TR_NOOP("Choose a destination paragraph or text anchor.");

/// A command the engine does not have yet keeps the dialog open saying so, rather than closing it
/// on the runner's "unknown command".
std::optional<Outcome> unless_built(AppCore& app, Dialog& d, std::string_view id) {
  if (app.session.registry().find(id)) return std::nullopt;
  return kept_open_with_message(app, std::move(d), fmt::format("`{}` is not built yet", id));
}

Outcome insert_xref_ok(AppCore& app, Dialog d) {
  std::optional<Json> params = xref_params(d);
  if (!params) {
    std::string message = app.tr(k_no_destination);
    (void)kept_open_with_message(app, std::move(d), std::move(message));
    return std::unexpected(std::string("no destination chosen"));
  }
  if (std::optional<Outcome> missing = unless_built(app, d, "xref.insert")) return std::move(*missing);
  return closed(app.run("xref.insert", std::move(*params)));
}

Outcome find_change_ok(AppCore& app, Dialog d) {
  Outcome r = d.b("objectMode") ? Outcome(Json(nullptr)) : app.run("find.change", find_change_params(d));
  // The next find starts afresh whatever the outcome.
  app.session.reset_find_scope();
  return closed(std::move(r));
}

Outcome footnote_options_ok(AppCore& app, Dialog d) {
  return closed(app.run("footnote.options", footnote_params(d)));
}

Outcome toc_ok(AppCore& app, Dialog d) {
  if (std::optional<Outcome> missing = unless_built(app, d, "toc.generate")) return std::move(*missing);
  Outcome r = app.run("toc.generate", toc_params(app, d));
  if (r) return closed(std::move(r));
  return kept_open_with_message(app, std::move(d), std::move(r.error()));
}

}  // namespace

void add_reference_confirms(ConfirmTable& table) {
  table.emplace("insertXref", insert_xref_ok);
  table.emplace("findChange", find_change_ok);
  table.emplace("footnoteOptions", footnote_options_ok);
  table.emplace("cmd:toc.generate", toc_ok);
}

}  // namespace vt::app_ui::dialogs
