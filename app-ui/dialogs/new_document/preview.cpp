#include "app-ui/dialogs/new_document/preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/new_document/model.h"
#include "doc/new_document.h"
#include "engine/cmd/file/new_document.h"
#include "ui/toolkit.h"

namespace vt::app_ui::new_document {

using Json = base::json::Value;
namespace nd = engine::cmd::file::new_doc;

namespace {

/// The views of the second pane are keyed by the document's view id with this bit inverted.
constexpr std::uint64_t k_second_pane_bit = std::uint64_t(1) << 63;

bool field_is(const Dialog& d, std::string_view key, const Json& value) {
  const Json* v = d.field(key);
  return v && *v == value;
}

}  // namespace

void forget_view(AppCore& app, std::optional<std::uint64_t> id) {
  if (!id) return;
  if (app.session.index_of_uid(*id)) return;
  for (const auto& state : app.session.documents())
    if (state->view_id == *id) return;
  for (const std::uint64_t key : {*id, *id ^ k_second_pane_bit}) app.forget_view(key);
}

void end_preview(AppCore& app) { forget_view(app, nd::end_new_document_preview(app.session)); }

void end_stale_preview(AppCore& app) {
  if (app.dialog && app.dialog->id == "newDocument" && app.dialog->b("preview")) return;
  if (nd::new_document_preview(app.session)) end_preview(app);
}

void preview(AppCore& app, Dialog& d, ui::Context& ctx) {
  const Json p = params(d);
  // 1. A refusal's message goes with the first change of settings.
  if (const Json* refused = d.field("_refusedParams"); refused && *refused != p) {
    d.fields.erase("_refusedParams");
    d.fields.erase("status");
  }
  // 2.
  if (const Json* on = d.field("preview"); !on || !on->is_boolean()) d.fields["preview"] = app.state.new_document_preview;
  app.state.new_document_preview = d.b("preview");
  // 3.
  if (!d.b("preview")) {
    end_preview(app);
    for (const char* k : {"_previewedDoc", "_previewTried", "_previewPending"}) d.fields.erase(k);
    return;
  }
  // 4.
  if (invalid_field(d)) return;
  // 5.–6.
  if (field_is(d, "_previewedDoc", p) && nd::new_document_preview(app.session)) d.fields["_previewTried"] = p;
  if (field_is(d, "_previewTried", p)) {
    d.fields.erase("_previewPending");
    return;
  }
  // 7. After the first attempt, the settings settle first.
  if (d.field("_previewTried")) {
    const double now = app.now_ms() / 1000.0;
    double since = now;
    const Json* pending = d.field("_previewPending");
    if (pending && pending->is_object() && pending->contains("params") && (*pending)["params"] == p) {
      const auto at = pending->find("since");
      // A time ahead of the clock (a script's field) would stretch the wait past the settling time.
      if (at != pending->end() && at->is_number()) since = std::min(at->get<double>(), now);
    } else {
      d.fields["_previewPending"] = Json{{"params", p}, {"since", now}};
    }
    const double wait = since - now + k_settle_s;
    if (wait > 0.0) {
      // Whole milliseconds, past the rounding of the seconds' difference.
      const auto ms = static_cast<std::int64_t>(std::ceil(wait * 1000.0 - 1e-6));
      ctx.request_repaint_after(std::chrono::milliseconds(std::max<std::int64_t>(ms, 1)));
      return;
    }
  }
  // 8. The views of a preview document the engine replaced go with it.
  const std::optional<std::uint64_t> before = nd::new_document_preview(app.session);
  if (nd::preview_new_document(app.session, p)) {
    forget_view(app, before);
    d.fields["_previewedDoc"] = p;
  }
  // 9.
  d.fields.erase("_previewPending");
  d.fields["_previewTried"] = p;
}

void remember(AppCore& app, const Json& p) {
  Json stored = Json::object();
  for (auto it = p.begin(); it != p.end(); ++it)
    if (it.key() != "title" && !it->is_null()) stored[it.key()] = *it;
  if (const auto bleed = stored.find("bleed"); bleed != stored.end() && bleed->is_number()) {
    const Json one = *bleed;
    *bleed = Json::array({one, one, one, one});
  }
  doc::NewDocument settings;
  if (!doc::read_json(stored, settings)) return;
  std::vector<doc::NewDocument>& recent = app.state.recent_new_documents;
  std::erase(recent, settings);
  recent.insert(recent.begin(), std::move(settings));
  if (recent.size() > k_max_recent) recent.resize(k_max_recent);
}

std::expected<Json, std::string> create(AppCore& app, Dialog d) {
  const Json p = params(d);
  const auto refuse = [&](std::string message) -> std::expected<Json, std::string> {
    app.status(message);
    d.fields["status"] = message;
    d.fields["_refusedParams"] = p;
    dialogs::put_back(app, std::move(d));
    return std::unexpected(std::move(message));
  };
  // 1.
  if (const std::optional<std::string> bad = invalid_field(d)) return refuse(invalid_message(app, *bad));
  // The command would clamp a larger count without a word: the dialog says so by the field's
  // label and keeps the keyboard in it.
  if (const std::optional<double> pages = d.n("pages"); pages && *pages > k_max_count) {
    std::string rule = app.tr("a whole number from 1 to {max}");
    if (const std::size_t at = rule.find("{max}"); at != std::string::npos)
      rule.replace(at, 5, std::to_string(static_cast<std::uint32_t>(k_max_count)));
    return dialogs::refused_field(app, std::move(d), "pages", fmt::format("{}: {}", app.tr("Pages"), rule));
  }
  // 2. The preview built from exactly these settings becomes the document.
  std::optional<Json> result;
  if (field_is(d, "_previewedDoc", p) && nd::new_document_preview(app.session) && d.b("preview"))
    if (const std::optional<std::size_t> at = nd::keep_new_document_preview(app.session))
      result = Json{{"index", *at}};
  // 3.
  bool ran = false;
  if (!result) {
    auto r = app.run("file.new", p);
    if (!r) {
      d.fields.erase("_previewPending");
      return refuse(std::move(r.error()));
    }
    result = std::move(*r);
    ran = true;
  }
  // 4. Removing a preview before the new document moves it down one: the index answered is where
  // it stands now (it stays the active document).
  end_preview(app);
  if (ran && result->is_object() && result->contains("index"))
    if (const std::optional<std::size_t> now = app.session.active_index()) (*result)["index"] = *now;
  // 5.
  remember(app, p);
  return *result;
}

}  // namespace vt::app_ui::new_document
