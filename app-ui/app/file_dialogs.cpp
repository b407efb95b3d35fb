// Native file questions: asking (filters, start folder, suggested name), taking the answers, the
// program's own "Replace File?" question, and continuing an answer in the document it was asked in.

#include "app-ui/kit/file_dialogs.h"

#include <algorithm>
#include <filesystem>

#include "app-ui/app/app.h"
#include "app-ui/kit/pellam_brand/cloud.h"
#include "base/ascii.h"
#include "base/utf8.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using Path = std::filesystem::path;

// A path's bytes need not be valid UTF-8. The result is, but it may then no longer name the same
// file.
std::string text_of(const Path& p) { return base::utf8::sanitize(p.native()); }

std::optional<std::string> start_folder() {
  if (std::optional<Path> d = pellam_brand::cloud::dir(file_dialogs::k_start_subfolder)) return text_of(*d);
  return std::nullopt;
}

}  // namespace

// [SECTION] Asking

void VellumtroveApp::show_file_dialogs() {
  dialogs.show_pending();
}

// Returns at once. `then` runs when `take_dialog_answers` meets the chosen path, and a failure of
// it goes to the status line.
void VellumtroveApp::ask_open(std::string_view kind, bool global, Continuation then, std::source_location at) {
  native::FileDialog d;
  d.directory = start_folder();
  d.filters = file_dialogs::open_filters(kind);
  ask_file(std::move(d), global, step::Open{std::move(then)}, at);
}

// Null means only that the question was put, not that anything was saved. The result of `then`
// comes back to the caller just in the download case, where it runs right here.
std::expected<Json, std::string> VellumtroveApp::ask_save(std::string_view suggested, bool global, Continuation then,
                                                         std::source_location at) {
  // A host that offers downloads asks nothing: the file goes to the user under the suggested name.
  if (services.download) return then(*this, std::string(suggested));
  const std::string path = suggested_save_path(suggested);
  auto [folder, name] = file_dialogs::save_dialog_start(path);
  // The extension is read before `name` is moved into the dialog. It is needed twice: for the
  // filter, where "pdf" is shown as "PDF", and in the step, to complete a name typed without it.
  std::optional<std::string> extension = file_dialogs::suggested_extension(name);
  native::FileDialog d;
  d.kind = native::Kind::save;
  d.file_name = std::move(name);
  d.directory = folder ? std::move(folder) : start_folder();
  if (extension) d.filter(base::ascii_uppered(*extension), {*extension});
  ask_file(std::move(d), global, step::Save{std::move(extension), std::move(then)}, at);
  return Json(nullptr);
}

// Puts a question at most once. The key joins the document, the whole dialog and the place of the
// call; if an equal one is still open, its window is raised and the new step is dropped. A global
// question has no document, so its answer later activates none.
void VellumtroveApp::ask_file(native::FileDialog dialog, bool global, Step step, const std::source_location& at) {
  std::optional<std::uint64_t> document;
  if (!global)
    if (const engine::DocState* active = session.active()) document = active->view_id;
  // The dialog is copied into the key, because the original is moved into the host's question
  // further down.
  AskKey key{document, dialog, CallSite::of(at)};
  if (std::ranges::find(asked, key) != asked.end()) {
    dialogs.raise();
    return;
  }
  asked.push_back(key);
  // `this->` is needed, as the parameter hides the member of the same name. The id tells
  // `continue_in` later whether the dialog on screen is the one the question came from.
  std::optional<std::string> open_dialog = this->dialog ? std::optional(this->dialog->id) : std::nullopt;
  dialogs.ask(std::move(dialog), Asked{std::move(key), std::move(step), std::move(open_dialog)});
}

std::string VellumtroveApp::suggested_save_path(std::string_view suggested) const {
  std::optional<Path> folder;
  // The folder of the active document goes before the last one saved to. For a document in /a/b,
  // both "Book.pdf" and "/x/Book.pdf" give "/a/b/Book.pdf", since only the file name of the
  // suggestion is kept. With no folder known, or no file name, the suggestion is returned
  // unchanged.
  if (const engine::DocState* active = session.active(); active && active->path && !active->path->parent_path().empty())
    folder = active->path->parent_path();
  else if (state.last_save_folder)
    folder = Path(*state.last_save_folder);
  const Path s{std::string(suggested)};
  if (!folder || !s.has_filename()) return std::string(suggested);
  return (*folder / s.filename()).native();
}

// [SECTION] Answers

void VellumtroveApp::take_held_answers() {
  // The list is emptied before the loop, because `continue_in` may push an answer back into
  // `held`. Such an answer waits for the next call and does not disturb this loop.
  for (Held& h : std::exchange(held, {})) continue_in(std::move(h));
}

void VellumtroveApp::take_dialog_answers() {
  // The key leaves `asked` before the answer is looked at, so that the same question can be put
  // again whatever the outcome, also from within the continuation.
  for (auto& [tag, answer] : dialogs.take_answers()) {
    // 1.
    if (const auto it = std::ranges::find(asked, tag.key); it != asked.end()) asked.erase(it);
    // 2.
    if (const auto* failed = std::get_if<native::answer::Failed>(&answer)) {
      status_error("The file dialog couldn't be shown", failed->text);
      continue;
    }
    if (const auto* chosen = std::get_if<native::answer::Paths>(&answer)) {
      // An answer without paths ends the step silently, without the cancel note.
      if (chosen->paths.empty()) continue;
      // The bytes are the path; only what is shown of it is made valid text.
      const std::string& first = chosen->paths.front();
      if (auto* open = std::get_if<step::Open>(&tag.step)) {
        continue_in(Held{tag.key.document, first, tag.dialog, std::move(open->then)});
      } else if (auto* save = std::get_if<step::Save>(&tag.step)) {
        // May differ from the name typed, when the suggested extension is added to it.
        std::string picked = file_dialogs::picked_save_path(first, save->extension);
        std::error_code ec;
        // A host that asks by itself asked about the name typed, not about one completed here.
        const bool asked_by_host = picked == first && dialogs.host_asks_before_replacing();
        // With `ec` the check does not throw; on an error it gives false, and the save goes on
        // without the question.
        if (!asked_by_host && std::filesystem::exists(Path(picked), ec)) {
          std::string text = tr("“{file}” already exists. Do you want to replace it?");
          // The 6 is the length of "{file}". A translation without the placeholder is shown as it
          // is.
          if (const auto at = text.find("{file}"); at != std::string::npos)
            text.replace(at, 6, text_of(Path(picked).filename()));
          native::Message question{tr("Replace File?"), std::move(text), native::Buttons::yes_no,
                                   native::Level::warning, {tr("Yes"), tr("No")}};
          // The new question keeps the first one's document and call site, so the save still
          // belongs where it was asked.
          AskKey key{tag.key.document, question, tag.key.site};
          asked.push_back(key);
          dialogs.ask_message(std::move(question),
                              Asked{std::move(key), step::Replace{std::move(picked), std::move(save->then)},
                                    tag.dialog});
        } else {
          saved_to(Held{tag.key.document, std::move(picked), tag.dialog, std::move(save->then)});
        }
      }
      continue;
    }
    if (const auto* pressed = std::get_if<native::answer::Pressed>(&answer)) {
      auto* replace = std::get_if<step::Replace>(&tag.step);
      // Only Yes on this question saves. No falls through to the cancel note below, with the step
      // not yet moved from.
      if (replace && pressed->button == native::answer::Button::yes) {
        saved_to(Held{tag.key.document, std::move(replace->path), tag.dialog, std::move(replace->then)});
        continue;
      }
    }
    // Cancelled, and every other pairing, drops the step.
    std::visit(
        [&](const auto& dropped) {
          if (!dropped.then.cancel_note().empty()) status(dropped.then.cancel_note());
        },
        tag.step);
  }
}

void VellumtroveApp::saved_to(Held h) {
  // Remembered before the continuation runs, so the folder is kept even if the save then fails.
  if (std::optional<std::string> folder = file_dialogs::folder_of(h.answer)) state.last_save_folder = std::move(folder);
  continue_in(std::move(h));
}

void VellumtroveApp::continue_in(Held h) {
  // 1. Another modal dialog stands in the way.
  if (dialog && h.dialog != dialog->id) {
    // Kept for `take_held_answers`. An answer asked for with no dialog open has an empty id, which
    // differs from any dialog's, so it waits too. With no dialog on screen, nothing is held.
    held.push_back(std::move(h));
    return;
  }
  // 2. The answer belongs to its document.
  if (h.document) {
    // Found by its view id and not by a stored index, because closing other documents can shift
    // the index while the question is open.
    const std::optional<std::size_t> index = document_index(session, *h.document);
    if (!index) {
      status(tr("Cancelled: the document the dialog was for has closed"));
      return;
    }
    const engine::DocState* active = session.active();
    if (!active || active->view_id != *h.document) {
      // `then` works on the active document, so the right one must come forward first. If that
      // fails, the answer is dropped with a status message.
      if (auto r = run("file.activate", Json{{"index", *index}}); !r) {
        status(r.error());
        return;
      }
    }
  }
  // 3.
  const bool find_open = dialog && dialog->id == "findChange";
  // 4.
  if (auto r = h.then(*this, h.answer); !r) status(r.error());
  // 5.
  if (find_open && !(dialog && dialog->id == "findChange")) session.reset_find_scope();
}

}  // namespace vt::app_ui
