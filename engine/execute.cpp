// Running one command: composition, containment, lookup, availability, the command's function and
// the work after it, and the change protocol command bodies use.

#include "base/json.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/log.h"
#include "doc/flex_arrange.h"
#include "doc/item.h"
#include "doc/item_settle.h"
#include "doc/pagination.h"
#include "engine/cmd/readers.h"
#include "engine/guard.h"
#include "engine/live_captions.h"
#include "engine/session.h"

namespace vt::engine {
namespace {

constexpr std::string_view k_recovery_save = "file.recovery.save";
constexpr std::string_view k_merge_preview = "data.preview";
constexpr std::uint32_t k_reflow_page_limit = 500;
constexpr std::string_view k_reflow_name = "Smart Text Reflow";

bool repeats_as_transform(std::string_view id) {
  return id == "transform.move" || id == "transform.flip" || id == "transform.scale" || id == "transform.shear" ||
         id == "transform.rotate";
}

/// The before value that the after-command work compares with: only when the command ended on the
/// document it began on.
const doc::Document* same_document_base(const std::optional<BeforeCommand>& before, const DocState* state) {
  if (!before || !state || before->uid != state->uid) return nullptr;
  return &*before->doc;
}

void install(DocState& state, doc::Document value) {
  // The after-edit work (reflow, captions, refitted frames) installs values no sync has seen; one
  // needing no layout is marked so, or the next edit would look into every spread it changed.
  (void)doc::flex::mark_laid_out(value);
  doc::settle_item_index(value);
  state.doc = base::Shared<doc::Document>(std::move(value));
  state.bump_revision();
}

}  // namespace

CmdResult Session::execute(std::string_view id, const base::json::Value& params) { return enter(id, params, nullptr); }

CmdResult Session::execute_to(std::string_view id, const base::json::Value& params, base::json::Out& answer) {
  return enter(id, params, &answer);
}

CmdResult Session::enter(std::string_view id, const base::json::Value& params, base::json::Out* answer) {
  finish_pending();
  if (tool && tool->composing() && id != k_recovery_save) {
    const CommandSpec* spec = registry_->find(id);
    if (spec && (spec->acts || spec->edits)) {
      if (auto ended = seams_.end_composition(*this); !ended) return std::unexpected(std::move(ended.error()));
    }
  }
  return guarded(id, params, answer);
}

template <class Body>
CmdResult Session::contained(std::string_view id, Body&& body) {
  Rollback frame;
  frame.log_length = command_log.size();
  frame.in_edit = in_edit;
  begin_rollback(frame);

  std::string message;
  try {
    CmdResult result = body();
    end_rollback(frame);
    return result;
  } catch (...) {
    message = "unknown panic";
    try {
      message = guard::panic_message(std::current_exception());
    } catch (...) {
    }
  }

  roll_back(frame);
  while (command_log.size() > frame.log_length) command_log.pop_back();
  // Within an outer command this is a change of its own, which the outer rollback saves first.
  if (DocState* state = active()) {
    state->interaction.reset();
    state->bump_revision();
  }
  if (recovery_dir) {
    std::string failure;
    try {
      if (auto saved = seams_.save_recovery(*this, *recovery_dir); !saved) failure = saved.error().text();
    } catch (...) {
      failure = guard::panic_message(std::current_exception());
    }
    if (!failure.empty())
      base::log(base::LogLevel::error, guard::k_log_target,
                fmt::format("crash recovery save after `{}` failed: {}", id, failure));
  }
  in_edit = frame.in_edit;
  base::log(base::LogLevel::error, guard::k_log_target, fmt::format("command `{}` panicked: {}", id, message));
  return std::unexpected(EngineError::internal(id, message));
}

CmdResult Session::guarded(std::string_view id, const base::json::Value& params, base::json::Out* answer) {
  return contained(id, [&] { return execute_unguarded(id, params, answer); });
}

CmdResult Session::execute_unguarded(std::string_view id, const base::json::Value& params,
                                       base::json::Out* answer) {
  // 1.
  const CommandSpec* spec = registry_->find(id);
  if (!spec) return std::unexpected(EngineError::unknown_command(id));
  // Values built in code may hold what no stored form carries; nothing of it may reach a document.
  if (auto storable = cmd::storable_params(id, params); !storable) return std::unexpected(std::move(storable.error()));
  // 2. Explicitly named objects stand in for a selection the command lacks.
  if (std::optional<std::string> reason = spec->available ? spec->available(*this) : std::nullopt) {
    const auto named = cmd::selection_reason(*reason) ? cmd::named_targets(*spec, params) : std::nullopt;
    if (!named) return std::unexpected(EngineError::not_available(id, *reason));
    const DocState* state = std::as_const(*this).active();
    if (!state) return std::unexpected(EngineError::no_active_document());
    for (doc::ItemId item : *named)
      if (!state->doc->item(item))
        return std::unexpected(EngineError::not_available(id, fmt::format("no object with id {}", item.value)));
  }
  // An edit from outside an open interaction becomes a step of its own: left inside it, the next
  // preview or a cancel would discard it, and the history would disagree with the document.
  if (spec->edits && !in_edit) commit_for_outside_edit();
  // 3. The recovery timer runs while a preview shows; ending the preview there would make it
  // vanish by itself. The recovery copy holds the set-aside template anyway.
  if (id != k_merge_preview && id != k_recovery_save && (spec->acts || spec->edits))
    end_active_merge_preview();
  // 4.
  check_find_context();
  // 5.
  std::optional<BeforeCommand> before;
  if (const DocState* state = std::as_const(*this).active())
    before = BeforeCommand{state->doc, state->uid, state->selection};
  // 6.
  const guard::RunningCommand running(id);
  const bool nested = in_edit;
  in_edit = nested || spec->edits;
  const bool writes = answer && spec->write;
  CmdResult result = cmd::ok();
  if (writes) {
    if (auto written = spec->write(*this, params, *answer); !written) result = std::unexpected(std::move(written.error()));
  } else if (spec->run) {
    result = spec->run(*this, params);
  }
  in_edit = nested;

  // Previews and the composition's own end run their work at once: what follows them reads it.
  const DocState* left = std::as_const(*this).active();
  const bool defer = result && defer_after_edit && spec->edits && !nested && previewing_ == 0 &&
                     !ending_composition_ && left != nullptr;
  if (defer) {
    pending_ = PendingEdit{spec, std::string(id), params, std::move(before), left->uid, left->doc};
  } else {
    after_command(*spec, id, params, before, nested, result.has_value());
  }
  if (!result) return result;
  // 7.8, 7.9
  if (spec->acts) command_log.push_back(CommandCall{std::string(id), params});
  if (!defer) check_find_context();
  if (answer && !writes) {
    answer->value(*result);
    *result = nullptr;
  }
  return result;
}

void Session::after_command(const CommandSpec& spec, std::string_view id, const base::json::Value& params,
                            const std::optional<BeforeCommand>& before, bool nested, bool succeeded) {
  if (succeeded) after_success(spec, id, params, before);
  // Only selected guides can go stale: a command that leaves none is not handed the state to change.
  if (const DocState* seen = std::as_const(*this).active(); seen && !seen->selection.guides.empty()) {
    DocState* state = active();
    seams_.keep_selection_valid(*state, same_document_base(before, state), before ? before->selection : doc::Selection{},
                                id);
  }
  record_undo_step(spec, before, nested);
}

void Session::finish_pending() {
  if (!pending_) return;
  PendingEdit edit = std::move(*pending_);
  pending_.reset();
  const DocState* state = std::as_const(*this).active();
  // Every entry finishes first, so only a change made around the session can get here.
  if (!state || state->uid != edit.uid || !state->doc.same_object(edit.left)) {
    base::log(base::LogLevel::warn, guard::k_log_target,
              fmt::format("the work after `{}` was dropped: its document changed outside a command", edit.id));
    return;
  }
  const guard::RunningCommand running(edit.id);
  (void)contained(edit.id, [&]() -> CmdResult {
    after_command(*edit.spec, edit.id, *edit.params, edit.before, false, true);
    check_find_context();
    return cmd::ok();
  });
}

void Session::after_success(const CommandSpec& spec, std::string_view id, const base::json::Value& params,
                            const std::optional<BeforeCommand>& before) {
  // 7.1
  if (const DocState* seen = std::as_const(*this).active()) {
    const auto& layers = seen->doc->layers;
    if (std::ranges::none_of(layers, [&](const doc::Layer& l) { return l.id == seen->active_layer; })) {
      DocState* state = active();
      state->active_layer = state->doc->default_layer();
    }
  }
  // 7.2 Repeated previews of one gesture leave one entry.
  if (const DocState* state = std::as_const(*this).active(); state && repeats_as_transform(id)) {
    const std::vector<doc::ItemId>& items = state->selection.items;
    const bool during = state->interaction.has_value();
    base::json::Value copied = params;
    if (copied.is_object()) {
      copied.erase("ids");
      copied.erase("id");
    }
    TransformAgain& again = transform_again;
    if (items == again.items) {
      if (during && again.during_interaction && !again.commands.empty() && again.commands.back().id == id)
        again.commands.pop_back();
    } else {
      again.commands.clear();
      again.items = items;
    }
    again.commands.push_back(CommandCall{std::string(id), std::move(copied)});
    again.during_interaction = during;
  }
  if (!spec.edits) return;
  // 7.3
  if (prefs.smart_text_reflow) smart_reflow();
  // 7.4
  if (const DocState* seen = std::as_const(*this).active(); seen && !seen->interaction) {
    const std::span<const doc::ItemId> frames = live_caption_frames();
    if (!frames.empty()) {
      DocState* state = active();
      doc::Document copy = *state->doc;
      if (seams_.refresh_live_captions(copy, frames)) install(*state, std::move(copy));
    }
  }
  // 7.5 An unchanged value has no frames to refit.
  if (DocState* state = active()) {
    const doc::Document* base = same_document_base(before, state);
    if (!(base && base == &*state->doc)) {
      if (std::optional<doc::Document> fitted = seams_.autosize(*state->doc, base)) install(*state, std::move(*fitted));
    }
  }
}

std::span<const doc::ItemId> Session::live_caption_frames() {
  const DocState* seen = std::as_const(*this).active();
  if (!seen) return {};
  const LiveCaptions* known = seen->live_captions.get();
  if (known && known->spreads.same_object(seen->doc->spreads)) return known->frames;
  // Changed from a value the state held (or never asked): only what differs is looked at. The
  // state is touched only then, so the common case leaves a running command's rollback alone.
  auto next = std::make_shared<const LiveCaptions>(find_live_captions(*seen->doc, known));
  DocState* state = active();
  state->live_captions = std::move(next);
  return state->live_captions->frames;
}

void Session::record_undo_step(const CommandSpec& spec, const std::optional<BeforeCommand>& before, bool nested) {
  const DocState* seen = std::as_const(*this).active();
  if (!before || !seen || before->uid != seen->uid || before->doc.same_object(seen->doc) || nested ||
      seen->interaction || !spec.edits)
    return;
  DocState* state = active();
  push_undo(*state, HistoryEntry{before->selection, std::string(spec.label), before->doc});
}

void Session::check_find_context() {
  if (!find) return;
  const DocState* state = std::as_const(*this).active();
  if (!state || !seams_.find_is_current(*find, *state)) find.reset();
}

void Session::smart_reflow() {
  // 1.
  DocState* state = active();
  if (!state || state->interaction) return;
  const std::optional<doc::StoryId> primary = state->doc->settings.primary_story;
  if (!primary) return;
  const doc::Story* story = state->doc->story(*primary);
  if (!story) return;
  // 2., 3. Without a composition nobody knows whether the story fits.
  const std::optional<StoryFit> fit = seams_.cached_story(*cache, *state->doc, *primary);
  if (!fit) return;
  if (story->frames.size() > 1) {
    const StoryFit::Frame* last = fit->frame(story->frames.back());
    if (last && !fit->overset && last->start < last->end) return;
  } else if (!fit->overset) {
    return;
  }
  // 4.
  doc::Document copy = *state->doc;
  if (fit->overset) {
    // 5. A failed autoflow may have half-changed the copy; installing it would grow the document on
    // every edit of a story that can never fit.
    if (!seams_.autoflow(copy, *primary, k_reflow_page_limit, k_reflow_name, true, cache.get())) return;
  } else {
    // 6. Each round removes a page, so the loop ends; a round that fails part way is dropped whole.
    // Each round's composition starts inside the one before, the first being the cache's.
    const auto fits = seams_.story_fits ? seams_.story_fits(*cache, *primary) : nullptr;
    for (;;) {
      const doc::Story* s = copy.story(*primary);
      if (!s || s->frames.empty()) break;
      const std::optional<std::uint64_t> page = copy.page_of_item(s->frames.back());
      if (!page) break;
      const std::optional<StoryFit> fresh = fits ? fits(copy) : seams_.compose_story(copy, *primary);
      if (!fresh) break;
      std::vector<doc::ItemId> on_page;
      for (const auto& spread : *copy.spreads)
        for (const auto& item : spread->items)
          if (copy.page_of_item(item->id) == page) on_page.push_back(item->id);
      const std::size_t pages = copy.page_count();
      if (!(*page + 1 == pages && pages > 1)) break;
      // A frame the composition does not report on is not known to be empty.
      const bool only_empty_frames = std::ranges::all_of(on_page, [&](doc::ItemId id) {
        if (std::ranges::find(s->frames, id) == s->frames.end()) return false;
        const StoryFit::Frame* f = fresh->frame(id);
        return f && f->start >= f->end;
      });
      if (!only_empty_frames || on_page.size() >= s->frames.size()) break;
      doc::Document round = copy;
      const bool removed = std::ranges::all_of(on_page, [&](doc::ItemId id) { return round.remove_item(id).has_value(); });
      const std::size_t index = static_cast<std::size_t>(*page);
      if (!removed || !doc::delete_pages(round, std::span<const std::size_t>(&index, 1))) break;
      copy = std::move(round);
    }
  }
  // 7.
  install(*state, std::move(copy));
}

bool Session::install_edit(std::uint64_t uid, doc::Document copy, doc::Selection selection) {
  const std::optional<std::size_t> index = index_of_uid(uid);
  if (!index) return false;
  seams_.sync_placeholders(copy);
  cmd::flex::sync(copy);
  copy.sync_endnote_story();
  DocState& state = *touch(documents_[*index].get());
  install(state, std::move(copy));
  state.selection = std::move(selection);
  reset_find_scope();
  return true;
}

}  // namespace vt::engine
