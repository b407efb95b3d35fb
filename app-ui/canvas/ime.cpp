/*
 * Turns input-method events into session calls and hands the platform the caret and the text
 * around it. `ime_event` gives marked text to the tool, commits text and parks a delete in
 * `ImeTracker::pending`, which the next commit takes along or `finish_pending_ime_delete` runs
 * alone. Both edits sit between `capture_ime_before` and `note_ime_change`, which compares the two
 * snapshots to tell the input method's own change from another. `ime_canvas_pass` must leave a
 * caret in the tracker before `ime_observe` takes it out, and that observation also clears the
 * abandoned flag a failed context check raised.
 */
#include "app-ui/canvas/ime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "app-ui/canvas/core.h"
#include "app-ui/canvas/frame.h"
#include "app-ui/canvas/input.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "ui/ime.h"
#include "ui/pass_number.h"

namespace vt::app_ui::canvas::ime {

namespace {

using ui::ime::Surrounding;

/// How far the caret rectangle reaches past the caret on every side, in points.
constexpr float k_caret_margin = 1.0f;

ImeTracker& state(CanvasCore& app) { return app.ime_records(); }

bool matches(const Stamp& stamp, const engine::ImeTextContext& context) { return context_stamp(context) == stamp; }

/// The text context with as much text as the platform is shown of it.
std::optional<engine::ImeTextContext> context_now(const AppCore& app) {
  return app.session.ime_text_context(ui::ime::k_surrounding_bytes);
}

// None when the toolkit makes no slice of this context; callers then treat the text as not shown,
// which is different from empty.
std::optional<Surrounding> shown(const engine::ImeTextContext& c) {
  return ui::ime::surrounding(c.text, c.offset, c.length, c.anchor, c.focus);
}

/// The window's frames, counted at the first pass of each.
std::uint64_t frame_number(CanvasCore& app, ui::Context& ctx) {
  ImeTracker& t = state(app);
  const std::uint64_t pass = ui::pass_number(ctx, t.viewport);
  // Several calls can fall into one first pass, so the counted pass number is remembered and the
  // frame counts once. Calls in later passes return the number as it stands.
  if (ctx.pass_index() == 0 && t.counted_pass != pass) {
    ++t.frames;
    t.counted_pass = pass;
  }
  return t.frames;
}

// Unlike `abandon`, this leaves a pending delete in place, does not raise the abandoned flag and
// calls `discard_ime` only when there was marked text.
void drop_marked(ImeTracker& t, CanvasCore& app) {
  if (t.marked) app.discard_ime();
  t.marked.reset();
  t.stamp = {};
}

// The flag makes `context_holds` refuse every commit and delete until `ime_observe` lowers it. The
// pending delete goes too, since its counts are relative to a caret in the refused text.
void abandon(CanvasCore& app) {
  ImeTracker& t = state(app);
  t.marked.reset();
  t.stamp = {};
  t.pending.reset();
  app.discard_ime();
  t.abandoned = true;
}

/// False when the composition must be abandoned: it was already, the tool stopped composing under
/// its marked text, or the text context is another than the one it started in.
bool context_holds(CanvasCore& app) {
  const ImeTracker& t = state(app);
  if (t.abandoned) return false;
  if (t.marked && !app.session.tool_composing()) return false;
  // A zero id means no marked text is running, or it started without a text context; there is
  // nothing to compare then.
  if (t.stamp.id.value != 0) {
    // A stamp needs none of the text.
    const std::optional<engine::ImeTextContext> now = app.session.ime_text_context(0);
    // A context that is missing now does not count as a change; only one with another stamp does.
    if (now && !matches(t.stamp, *now)) return false;
  }
  return true;
}

bool single_line_break(std::string_view text) { return text == "\n" || text == "\r"; }

// `from` and `to` are offsets in the whole story and must lie inside the slice: a `from` below
// `s.offset` would wrap around.
std::string_view view_of(const Surrounding& s, std::uint64_t from, std::uint64_t to) {
  return std::string_view(s.text).substr(static_cast<std::size_t>(from - s.offset), static_cast<std::size_t>(to - from));
}

std::string_view viewport_of(const CanvasCore& app, std::uint8_t pane) {
  // Pane 1 belongs to the main viewport as long as the second window is not shown.
  return pane == 1 && app.second_window_shown() ? k_second_window_viewport : ui::k_main_viewport;
}

}  // namespace

// [SECTION] Stamps and conversions

Stamp context_stamp(const engine::ImeTextContext& context) noexcept {
  ui::MemoryId id =
      ui::MemoryId::of("vellumtrove-ime").with(context.document.first).with(context.story.value);
  // The cell's table, row and column enter the id, so moving the caret to another cell of the same
  // story changes the stamp.
  if (context.cell) id = id.with(1).with(context.cell->table).with(context.cell->row).with(context.cell->col);
  // A zero id means "no stamp".
  if (id.value == 0) id.value = 1;
  return Stamp{id, context.document.second};
}

engine::PreeditRange preedit_chars(std::string_view text,
                                   const std::optional<std::pair<std::uint32_t, std::uint32_t>>& bytes) {
  if (!bytes) return std::nullopt;
  const auto boundary = [&](std::uint32_t at) {
    return base::utf8::floor_boundary(text, std::min<std::size_t>(at, text.size()));
  };
  // The ends may come in either order. For "né" (three bytes) and the range 3 to 2, the lower end
  // 2 falls inside "é" and moves back to 1, the upper stays 3, and the result is characters 1 to
  // 2.
  const std::size_t first = boundary(std::min(bytes->first, bytes->second));
  const std::size_t last = boundary(std::max(bytes->first, bytes->second));
  // Counted by stepping over characters, so ill-formed bytes count as the characters they decode to.
  const auto chars = [&](std::size_t to) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < to; at = base::utf8::next_boundary(text, at)) ++n;
    return n;
  };
  return std::pair{chars(first), chars(last)};
}

// [SECTION] Events

void ime_event(CanvasCore& app, ui::Context& ctx, const ui::event::Ime& event, const engine::ViewInfo& view) {
  using Phase = ui::event::Ime::Phase;
  ImeTracker& t = state(app);
  switch (event.phase) {
    // 1.
    case Phase::enabled:
    case Phase::disabled: break;
    // 2.
    case Phase::preedit: {
      if (event.text.empty()) {
        t.marked.reset();
        t.stamp = {};
      } else {
        // The stamp is taken with the first marked text and kept through later updates, so a
        // commit is compared with where the composition began and not with where it was last seen.
        if (!t.marked) {
          const std::optional<engine::ImeTextContext> now = app.session.ime_text_context(0);
          t.stamp = now ? context_stamp(*now) : Stamp{};
        }
        t.marked = event.text;
      }
      if (engine::Outcome r = app.session.tool_preedit(event.text, preedit_chars(event.text, event.selection), view); !r)
        app.status(r.error().text());
      break;
    }
    // 3.
    case Phase::commit: {
      if (!context_holds(app)) {
        abandon(app);
        break;
      }
      // A lone line break ends the composition and is not inserted here. The waiting delete runs
      // first, while the composition it came with is still in place.
      if (single_line_break(event.text)) {
        finish_pending_ime_delete(app, ctx);
        keep_marked_text(app);
      } else if (std::optional<std::string> error = ime_commit(app, ctx, event.text, view)) {
        app.status(std::move(*error));
      }
      break;
    }
    // 4.
    case Phase::delete_chars:
    case Phase::delete_bytes: {
      if (!context_holds(app)) {
        abandon(app);
        break;
      }
      // Nothing is deleted yet. There is one slot, so a later delete replaces one that still
      // waits.
      t.pending = PendingDelete{event.before, event.after, event.phase == Phase::delete_bytes};
      break;
    }
  }
  app.after_engine();
}

std::optional<std::string> ime_commit(CanvasCore& app, ui::Context& ctx, std::string_view text,
                                      const engine::ViewInfo& view) {
  ImeTracker& t = state(app);
  // Emptied before the engine is called, so a failing commit leaves no delete behind for
  // `finish_pending_ime_delete` to run on its own.
  const std::optional<PendingDelete> pending = std::exchange(t.pending, std::nullopt);
  // The snapshot has to precede the engine call; afterwards the old text and selection are gone.
  const std::optional<BeforeImage> before = capture_ime_before(app);
  // The deletion and the text are one command, so one undo step.
  const engine::ImeResult result =
      pending ? app.session.ime_commit_after_delete(text, view, pending->before, pending->after, pending->bytes)
              : app.session.ime_commit(text, view);
  // Cleared on failure as well: the composition is over for the tracker whether or not the text
  // went in.
  t.marked.reset();
  t.stamp = {};
  if (!result) return result.error().text();
  note_ime_change(app, ctx, before, *result, pending);
  return std::nullopt;
}

void finish_pending_ime_delete(CanvasCore& app, ui::Context& ctx) {
  ImeTracker& t = state(app);
  const std::optional<PendingDelete> pending = std::exchange(t.pending, std::nullopt);
  if (!pending) return;
  // The slot is already empty here, so a refused delete is not tried again.
  if (!context_holds(app)) {
    abandon(app);
    return;
  }
  const std::optional<BeforeImage> before = capture_ime_before(app);
  const engine::ImeResult result = app.session.ime_delete_surrounding(pending->before, pending->after, pending->bytes);
  if (!result) {
    app.status(result.error().text());
    app.after_engine();
    return;
  }
  // When the delete ended the tool's composition, leftover marked text would make the next
  // `context_holds` fail and abandon whatever the input method sends.
  if (!app.session.tool_composing()) drop_marked(t, app);
  note_ime_change(app, ctx, before, *result, pending);
  app.after_engine();
}

void keep_marked_text(CanvasCore& app) {
  // The tracker's record goes even when the tool is not composing; the engine is asked to end a
  // composition only when it has one.
  drop_marked(state(app), app);
  if (!app.session.tool_composing()) return;
  if (engine::Outcome r = app.session.end_composition(); !r) app.status(r.error().text());
  app.after_engine();
}

// [SECTION] Telling the tracker

std::optional<BeforeImage> capture_ime_before(const AppCore& app) {
  std::optional<engine::ImeTextContext> context = context_now(app);
  if (!context) return std::nullopt;
  std::optional<Surrounding> text = shown(*context);
  if (!text) return std::nullopt;
  // Both stamps are computed before the return moves the text and the context away.
  const ui::ime::MutationStamp mutation = ui::ime::mutation_stamp(*text);
  const Stamp stamp = context_stamp(*context);
  return BeforeImage{std::move(*text), mutation, std::move(*context), stamp};
}

bool ime_compare_kept(const Surrounding& before, const Surrounding& after, std::uint64_t start, std::uint64_t end,
                      std::uint64_t inserted) {
  // In front of the edit both texts have the same offsets.
  const std::uint64_t front_from = std::max(before.offset, after.offset);
  const std::uint64_t front_to = std::min({start, before.end(), after.end()});
  // Where the two slices share no text in front of the edit there is nothing to compare, and that
  // counts as equal.
  if (front_from < front_to && view_of(before, front_from, front_to) != view_of(after, front_from, front_to))
    return false;
  // Behind it, a byte at p before is at p - end + start + inserted after.
  const std::optional<std::uint64_t> shifted_in = base::checked_add(start, inserted);
  if (!shifted_in || start > end) return false;
  const auto to_after = [&](std::uint64_t p) { return p - end + *shifted_in; };
  // Lowest p whose image is at or after `after.offset`, and past-the-end p whose image reaches `after.end()`.
  const std::uint64_t low_image = after.offset > *shifted_in ? after.offset - *shifted_in : 0;
  const std::optional<std::uint64_t> low = base::checked_add(low_image, end);
  const std::optional<std::uint64_t> high_sum = base::checked_add(after.end(), end);
  if (!low || !high_sum) return false;
  const std::uint64_t high = *high_sum >= *shifted_in ? *high_sum - *shifted_in : 0;
  // Starting no lower than `end` keeps `p - end` in `to_after` from wrapping below zero.
  const std::uint64_t back_from = std::max({end, before.offset, *low});
  const std::uint64_t back_to = std::min(before.end(), high);
  if (back_from < back_to &&
      view_of(before, back_from, back_to) != view_of(after, to_after(back_from), to_after(back_to)))
    return false;
  return true;
}

bool ime_change_is_exact(const BeforeImage& before, const engine::ImeTextContext& after, const Surrounding& after_text,
                         const std::optional<engine::ImeMutation>& mutation, bool delete_pending) {
  if (!mutation) return false;
  const engine::ImeMutation& m = *mutation;
  const engine::ImeTextContext& b = before.context;
  // The same text and selection.
  if (m.document != b.document || m.story != b.story || m.cell != b.cell) return false;
  const std::uint64_t lo = std::min(b.anchor, b.focus);
  const std::uint64_t hi = std::max(b.anchor, b.focus);
  if (std::min(m.before_selection.first, m.before_selection.second) != lo ||
      std::max(m.before_selection.first, m.before_selection.second) != hi)
    return false;
  // One replaced range around the selection, exactly the selection without a delete.
  const std::uint64_t start = m.deleted_before.start;
  const std::uint64_t end = m.deleted_after.end;
  // With the caret at 5, two bytes deleted before it and one after, the engine must report [3, 5)
  // and [5, 6), so `start` is 3 and `end` is 6.
  if (m.deleted_before.end != lo || m.deleted_after.start != hi || start > lo || end < hi) return false;
  if (!delete_pending && (start != lo || end != hi)) return false;
  // The lengths.
  const std::uint64_t length = b.length;
  // This test comes first because the next subtraction relies on `end` not exceeding the length.
  // In the example above, a length of 10 with 4 bytes inserted must become 10 - 3 + 4 = 11.
  if (end > length || m.length_before != length) return false;
  const std::optional<std::uint64_t> expected = base::checked_add<std::uint64_t>(length - (end - start), m.inserted.size());
  if (!expected || after.length != *expected || m.length_after != *expected) return false;
  // The new selection.
  const std::uint64_t inserted = m.inserted.size();
  if (inserted > 0) {
    // After an insertion the selection must be a bare caret right behind the new bytes: 3 + 4 = 7
    // in the example.
    if (after.anchor != start + inserted || after.focus != start + inserted) return false;
  } else {
    const std::uint64_t shift = lo - start;
    if (std::min(after.anchor, after.focus) != lo - shift || std::max(after.anchor, after.focus) != hi - shift)
      return false;
  }
  // The edited place is shown, holding what was inserted.
  if (after_text.offset > start || start + inserted > after_text.end()) return false;
  if (view_of(after_text, start, start + inserted) != m.inserted) return false;
  return ime_compare_kept(before.text, after_text, start, end, inserted);
}

void note_ime_change(CanvasCore& app, ui::Context& ctx, const std::optional<BeforeImage>& before,
                     const std::optional<engine::ImeMutation>& mutation, const std::optional<PendingDelete>& pending) {
  // With no snapshot from before there is nothing to judge the edit by, so the tracker is told
  // nothing.
  if (!before) return;
  ImeTracker& t = state(app);
  ui::ime::ContextTracker& tracker = *t.tracker;
  const std::string viewport = t.viewport;
  // 1.
  const std::optional<engine::ImeTextContext> after = context_now(app);
  if (!after) {
    tracker.application_change(viewport, frame_number(app, ctx), before->stamp.id);
    return;
  }
  // 2.
  if (context_stamp(*after) != before->stamp) return;
  const std::optional<Surrounding> after_text = shown(*after);
  if (after_text && *after_text == before->text) return;
  // 3.
  if (after_text && ime_change_is_exact(*before, *after, *after_text, mutation, pending.has_value()))
    tracker.input_method_change(viewport, before->text, before->mutation, *after_text,
                                ui::ime::mutation_stamp(*after_text));
  else
    tracker.application_change(viewport, frame_number(app, ctx), before->stamp.id);
}

// [SECTION] The frame

void ime_canvas_pass(CanvasCore& app, ui::Context& ctx, const Xf& xf, std::uint8_t pane) {
  // Only the pane that has the keyboard may record a caret; the other would overwrite it and the
  // viewport that edits are reported under.
  if (!input::keyboard_pane(app)) return;
  ImeTracker& t = state(app);
  // A record without a rectangle still matters: it makes `ime_observe` end the composition, while
  // no record at all makes it return at once.
  ImeTracker::Caret caret{std::string(viewport_of(app, pane)), pane, std::nullopt};
  const bool offered = app.session.wants_text() && !ctx.text_field_focused() && !input::modal_open(app);
  if (offered) {
    if (const std::optional<engine::CaretLine> line = app.session.tool_ime_caret(app.view_info())) {
      const ui::Vec2 a = xf.to_screen(line->first);
      const ui::Vec2 b = xf.to_screen(line->second);
      // The ends are sorted on each axis because either one may be the left or the upper one on
      // screen.
      caret.rect = ui::Rect{{std::fmin(a.x, b.x) - k_caret_margin, std::fmin(a.y, b.y) - k_caret_margin},
                            {std::fmax(a.x, b.x) + k_caret_margin, std::fmax(a.y, b.y) + k_caret_margin}};
    }
  }
  if (pane < app.canvas_ime_carets().size()) app.canvas_ime_carets()[pane] = caret.rect.has_value();
  t.viewport = caret.viewport;
  t.caret = std::move(caret);
}

void ime_observe(CanvasCore& app, ui::Context& ctx) {
  ImeTracker& t = state(app);
  if (!t.caret) return;
  // Taking the caret out makes a second call without a new canvas pass do nothing.
  const ImeTracker::Caret caret = *std::exchange(t.caret, std::nullopt);
  ui::ime::ContextTracker& tracker = *t.tracker;
  const auto observe = [&](const std::optional<ui::ime::Observed>& now) {
    if (now) {
      if (std::ranges::find(t.open, caret.viewport) == t.open.end()) t.open.push_back(caret.viewport);
    } else {
      std::erase(t.open, caret.viewport);
    }
    return tracker.observe(caret.viewport, now);
  };
  // 1.
  if (!caret.rect || ctx.text_field_focused() || input::modal_open(app)) {
    // Focus and dialogs are tested again because either may have changed after the canvas pass
    // recorded its rectangle.
    keep_marked_text(app);
    if (const std::optional<ui::ime::Update> update = observe(std::nullopt))
      ui::ime::set_output(ctx, caret.viewport, ui::ImeOutput{});
    return;
  }
  // 2.
  const bool reset = t.abandoned || (t.marked && !app.session.tool_composing());
  if (reset) {
    t.marked.reset();
    t.stamp = {};
    app.discard_ime();
  }
  // The branch without a caret returns before this line, so the flag outlasts such frames.
  t.abandoned = false;
  if (caret.pane < app.canvas_ime_carets().size()) app.canvas_ime_carets()[caret.pane] = true;
  // 3.
  std::optional<ui::ime::Observed> now;
  // Without a context or a slice of its text, `now` stays empty and the viewport is observed as
  // closed, although its caret has a rectangle.
  if (std::optional<engine::ImeTextContext> context = context_now(app)) {
    if (std::optional<Surrounding> text = shown(*context))
      now = ui::ime::Observed{context_stamp(*context).id, std::move(*text), frame_number(app, ctx),
                              ui::pass_number(ctx, caret.viewport)};
  }
  const std::optional<ui::ime::Update> update = observe(now);
  if (!update) return;
  ui::ImeOutput out;
  out.wants_text = true;
  out.caret = caret.rect->min;
  out.caret_rect = caret.rect;
  out.surrounding = update->text;
  out.reread = update->reread;
  out.reset = reset;
  ui::ime::set_output(ctx, caret.viewport, std::move(out));
}


}  // namespace vt::app_ui::canvas::ime
