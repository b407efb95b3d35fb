/*
 * Keeps a dialog's live preview in step with one engine interaction, holding its state in the
 * dialog's fields rather than in objects of its own. `keep_preview` first asks `preview_alive`
 * whether the recorded interaction is still open, then begins one, records its document and sends
 * the arguments, or hands over to `drop_preview`. The uid and label recorded when an interaction
 * begins are what later calls match against the session, so recording has to follow a successful
 * begin. `outlived_document` uses the same record to tell whether the dialog's document is still
 * the active one.
 */
#include "app-ui/dialogs/preview.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app-ui/kit/app_core.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

/// The last argument object the engine accepted in this interaction.
constexpr const char* k_good = "_previewedGood";

/// The dialogs whose fields name one document's styles and text.
constexpr auto k_document_bound = std::to_array<std::string_view>({
    "paragraphStyleOptions", "characterStyleOptions", "paragraphLocal", "paragraphRules", "hyphenation",
    "justification", "userDictionary", "ruby",
});

std::optional<std::uint64_t> previewed_uid(const Dialog& d) {
  const base::json::Value* in = d.field(k_previewed_in);
  if (!in || !in->is_object()) return std::nullopt;
  const auto uid = in->find("uid");
  if (uid == in->end() || !uid->is_number_unsigned()) return std::nullopt;
  return uid->get<std::uint64_t>();
}

// Looks the document up by uid on every call, so no pointer or index is kept between frames. Null
// means no uid was recorded or no document has it now.
const engine::DocState* document_of(const AppCore& app, std::optional<std::uint64_t> uid) {
  if (!uid) return nullptr;
  const std::optional<std::size_t> index = app.session.index_of_uid(*uid);
  return index ? app.session.state(*index) : nullptr;
}

// The three marks go together: a record or good object left behind would describe an interaction
// that is over. "status" is not touched, so a message survives.
void clear_marks(Dialog& d) {
  for (const std::string_view key : {std::string_view("_previewed"), k_previewed_in, std::string_view(k_good)})
    d.fields.erase(std::string(key));
}

}  // namespace

void keep_preview(AppCore& app, Dialog& d, bool on, const PreviewArgs& args,
                  const PreviewOptions& options) {
  // `preview_alive` has to run before "_previewed" is read, because it may erase that field.
  const base::json::Value* previous = preview_alive(app, d) ? d.field("_previewed") : nullptr;
  if (!on) {
    if (!previous) return;
    drop_preview(app, d);
    if (options.untick_drops_status) d.fields.erase("status");
    return;
  }
  if (!args) {
    d.fields["status"] = args.error();
    return;
  }
  if (previous && *previous == *args) return;
  if (!previous) {
    if (auto begun = app.session.begin_interaction(options.label); !begun) {
      if (options.begin_failure_status) d.fields["status"] = begun.error().text();
      return;
    }
    mark_previewed_document(app, d, options.label);
    // A good object from an earlier interaction must not be replayed into this one.
    d.fields.erase(k_good);
  }
  // Stored before the engine answers, so a refused object also compares equal on the next frame
  // and is not sent again.
  d.fields["_previewed"] = *args;
  if (auto shown = app.session.preview(options.command, *args); shown) {
    d.fields.erase("status");
    d.fields[k_good] = *args;
    return;
  } else {
    // If A was accepted and B is refused, "_previewed" holds B and "_previewedGood" still holds A.
    // A is shown again below, and its result is ignored so that B's error stays in "status".
    d.fields["status"] = shown.error().text();
  }
  // A refused preview starts from the document before the interaction: the last good one is shown
  // again so that a typo does not blank the canvas.
  if (const base::json::Value* good = d.field(k_good)) (void)app.session.preview(options.command, *good);
}

void drop_preview(AppCore& app, Dialog& d) {
  if (!d.field("_previewed")) return;
  // An interaction that is no longer open has nothing to cancel; only the marks are removed then.
  if (preview_alive(app, d)) {
    if (const std::optional<std::uint64_t> uid = previewed_uid(d)) app.session.cancel_interaction_of(*uid);
    else app.session.cancel_interaction();
  }
  clear_marks(d);
}

void mark_previewed_document(AppCore& app, Dialog& d, std::string_view label) {
  if (const engine::DocState* active = app.session.active())
    d.fields[std::string(k_previewed_in)] = base::json::Value{{"uid", active->uid}, {"label", std::string(label)}};
}

bool preview_alive(AppCore& app, Dialog& d) {
  if (!d.field("_previewed")) return false;
  const base::json::Value* in = d.field(k_previewed_in);
  // A preview begun before its document was recorded is taken to be the active one's.
  if (!in) return true;
  const engine::DocState* state = document_of(app, previewed_uid(d));
  // An open interaction is not enough, since it may be someone else's: a record with label "A"
  // does not match a document whose interaction is labelled "B".
  const bool open = state && state->interaction && in->is_object() &&
                    in->value("label", std::string()) == state->interaction->label;
  if (!open) clear_marks(d);
  return open;
}

bool outlived_document(AppCore& app, Dialog& d) {
  const engine::DocState* active = app.session.active();
  // Needs both the uid and "_previewed"; without a running preview the decision falls to the
  // dialog's kind below.
  if (const std::optional<std::uint64_t> uid = previewed_uid(d); uid && d.field("_previewed"))
    return !active || active->uid != *uid;
  if (std::ranges::find(k_document_bound, std::string_view(d.id)) == k_document_bound.end()) return false;
  const base::json::Value* shown = d.field("_docUid");
  if (!shown) {
    // With no active document nothing is recorded, so a later call can still bind the dialog to
    // the first document it finds.
    if (active) d.fields["_docUid"] = active->uid;
    return false;
  }
  // Recorded 3 with 5 active gives true; so do no active document and a recorded value that is not
  // an unsigned number.
  return !active || !shown->is_number_unsigned() || shown->get<std::uint64_t>() != active->uid;
}

}  // namespace vt::app_ui::dialogs
