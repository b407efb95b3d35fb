// The quit sequence: a close with unsaved documents is vetoed, and the documents are asked about
// one by one (made active, the close-document dialog open) until each is saved or its changes are
// let go; approvals hold for the revision they were given at. Cancelling returns to the document
// active when the sequence began; the final close closes every document through the engine.

#include <algorithm>

#include <fmt/format.h>

#include "app-ui/app/app.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/commands/menus/export.h"
#include "app-ui/commands/menus/run.h"
#include "base/utf8.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;

/// The open dialog is the quitting close-document dialog about this document.
bool asks_about(const std::optional<Dialog>& dialog, std::uint64_t document) {
  if (!dialog || dialog->id != "closeDocument") return false;
  const Json& f = dialog->fields;
  const auto quitting = f.find("quitting");
  if (quitting == f.end() || !quitting->is_boolean() || !quitting->get<bool>()) return false;
  const auto uid = f.find("uid");
  if (uid == f.end() || !uid->is_number_integer()) return false;
  if (uid->is_number_unsigned()) return uid->get<std::uint64_t>() == document;
  const std::int64_t signed_uid = uid->get<std::int64_t>();
  return signed_uid >= 0 && static_cast<std::uint64_t>(signed_uid) == document;
}

}  // namespace

void VellumtroveApp::request_quit() { quit_requested = true; }

std::optional<std::pair<std::size_t, std::uint64_t>> VellumtroveApp::next_unapproved_document() const {
  if (!quit) return std::nullopt;
  const auto docs = session.documents();
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const engine::DocState& d = *docs[i];
    if (!d.is_dirty()) continue;
    const auto it = quit->approved.find(d.view_id);
    if (it != quit->approved.end() && it->second == d.revision) continue;
    return std::pair{i, d.view_id};
  }
  return std::nullopt;
}

std::expected<Json, std::string> VellumtroveApp::confirm_quit_document(std::uint64_t document, bool discard) {
  if (!quit || quit->asking_about != document) return std::unexpected(std::string("Quit confirmation is no longer active"));
  quit->asking_about.reset();
  const std::optional<std::size_t> index = document_index(session, document);
  if (!index) return Json(nullptr);
  // The sequence moves on in a frame of its own, which an idle window would not otherwise get.
  if (context) context->request_repaint();
  if (discard) {
    quit->approved[document] = session.documents()[*index]->revision;
    return Json(nullptr);
  }
  quit->saving = document;
  auto outcome = run("file.activate", Json{{"index", *index}});
  if (outcome)
    outcome = save_then([document](VellumtroveApp& app, const std::string&) -> std::expected<Json, std::string> {
      return app.quit_document_saved(document);
    });
  if (!outcome) {
    cancel_quit();
    return outcome;
  }
  return Json(nullptr);
}

std::expected<Json, std::string> VellumtroveApp::save_then(Continuation then, std::source_location at) {
  const engine::DocState* active = session.active();
  if (services.download) {
    if (!active) return std::unexpected(engine::EngineError::no_active_document().text());
    // The host's download service takes the document, which then counts as saved under its name.
    if (auto r = menus::export_::download_document(*this); !r) return r;
    const engine::DocState* saved = session.active();
    return then(*this, saved && saved->path ? base::utf8::sanitize(saved->path->native()) : std::string());
  }
  if (active && active->path) {
    const std::string path = base::utf8::sanitize(active->path->native());
    if (auto r = run("file.save", Json::object()); !r) return r;
    return then(*this, path);
  }
  const std::string suggested = fmt::format("{}.vellumtrove", menus::run::proposed_title(*this));
  std::string cancel_note = then.cancel_note();
  Continuation save_as(
      [then = std::move(then)](VellumtroveApp& app,
                               const std::string& path) mutable -> std::expected<Json, std::string> {
        if (auto r = app.run("file.saveAs", Json{{"path", path}}); !r) return r;
        return then(app, path);
      });
  save_as.on_cancel(std::move(cancel_note));
  return ask_save(suggested, false, std::move(save_as), at);
}

Json VellumtroveApp::quit_document_saved(std::uint64_t document) {
  if (!quit || quit->saving != document) return Json(nullptr);
  const std::optional<std::size_t> index = document_index(session, document);
  if (!index || session.documents()[*index]->is_dirty()) {
    cancel_quit();
    return Json(nullptr);
  }
  quit->approved[document] = session.documents()[*index]->revision;
  quit->saving.reset();
  if (context) context->request_repaint();
  return Json(nullptr);
}

void VellumtroveApp::cancel_quit() {
  const std::optional<QuitState> ended = std::exchange(quit, std::nullopt);
  if (!ended || !ended->return_to) return;
  if (const std::optional<std::size_t> index = document_index(session, *ended->return_to))
    (void)run("file.activate", Json{{"index", *index}});
}

std::expected<void, std::string> VellumtroveApp::finish_confirmed_quit() {
  if (!quit || dialog || quit->asking_about || next_unapproved_document()) return {};
  // A close that succeeds without removing its document would otherwise loop here for ever.
  const std::size_t open = session.documents().size();
  for (std::size_t i = 0; i < open && !session.documents().empty(); ++i)
    if (auto r = run("file.close", Json{{"index", 0}}); !r) return std::unexpected(r.error());
  if (const std::size_t left = session.documents().size(); left != 0)
    return std::unexpected(fmt::format("{} of {} documents stayed open after closing them", left, open));
  quit.reset();
  return {};
}

std::expected<Json, std::string> VellumtroveApp::close_document(std::size_t index, bool quitting) {
  const auto docs = session.documents();
  if (index >= docs.size()) return std::unexpected(fmt::format("no document at index {}", index));
  const engine::DocState& d = *docs[index];
  if (!d.is_dirty()) return run("file.close", Json{{"index", index}});
  // Save is OK and must save: only Don't Save sets "discard".
  Json fields{{"uid", d.view_id}, {"title", d.title()}, {"discard", false}};
  if (quitting) fields["quitting"] = true;
  dialogs::open_dialog(*this, "closeDocument", std::move(fields));
  return Json(nullptr);
}

bool VellumtroveApp::quit_close() {
  const bool veto = (!quit && has_unsaved_documents()) || (quit && quit->asking_about) || dialog ||
                    next_unapproved_document();
  if (veto) {
    if (!quit) {
      quit.emplace();
      if (const engine::DocState* active = session.active()) quit->return_to = active->view_id;
    }
    return false;
  }
  if (!quit) return true;
  if (auto r = finish_confirmed_quit(); !r) {
    status(r.error());
    cancel_quit();
    return false;
  }
  return true;
}

void VellumtroveApp::advance_quit() {
  if (!quit) return;
  if (quit->saving) {
    // The save dialog is still up, or its answer waits: nothing to do yet.
    if (asked.empty() && held.empty()) cancel_quit();
    return;
  }
  if (quit->asking_about) {
    if (!asks_about(dialog, *quit->asking_about)) cancel_quit();
    return;
  }
  if (dialog) {
    cancel_quit();
    return;
  }
  const std::optional<std::pair<std::size_t, std::uint64_t>> next = next_unapproved_document();
  if (!next) {
    window_commands.push_back(ui::window_command::Close{});
    return;
  }
  if (auto r = run("file.activate", Json{{"index", next->first}}); !r) {
    cancel_quit();
    return;
  }
  (void)close_document(next->first, true);
  if (dialog) dialog->fields["quitting"] = true;
  quit->asking_about = next->second;
}

}  // namespace vt::app_ui
