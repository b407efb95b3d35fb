/*
 * Carries out the three threading commands and registers them. Each handler reads its parameters,
 * refuses locked frames with `check_editable`, and lets the document model change the thread
 * inside `session.edit`. Linking and breaking then ask whether the story is overset, which has to
 * come after the edit has succeeded because it looks at the active document. Errors from the model
 * are turned into engine errors and returned, and nothing is retried.
 */
#include "engine/cmd/thread/thread.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/json.h"
#include "doc/threading.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::thread {
namespace json = base::json;
namespace {

constexpr std::string_view k_thread = "text.thread";
constexpr std::string_view k_unthread = "text.unthread";
constexpr std::string_view k_remove = "text.removeFromThread";
constexpr std::string_view k_give_two = "give two of from, to and rect";
/// A degenerate rectangle still makes a frame this wide or high.
constexpr double k_min_side = 0.5;

// None when the id names no item or an item that isn't a text frame.
std::optional<doc::StoryId> story_of(const doc::Document& d, doc::ItemId frame) {
  const doc::Item* item = d.item(frame);
  const doc::TextFrame* text = item ? item->text_frame() : nullptr;
  if (!text) return std::nullopt;
  return text->story;
}

/// The rectangle's corners in any order as left, top, right, bottom, at least `k_min_side` apart.
/// Corners that are finite can still span more than the finite numbers do, which no outline holds.
std::expected<std::array<double, 4>, EngineError> normalized_rect(const std::array<double, 4>& r) {
  if (!std::ranges::all_of(r, [](double v) { return std::isfinite(v); }))
    return std::unexpected(bad(k_thread, "rect must be finite"));
  const double x0 = std::min(r[0], r[2]);
  const double y0 = std::min(r[1], r[3]);
  // The minimum side is added to the right and bottom only. Corners {100, 50, 100, 20} become left
  // 100, top 20, right 100.5, bottom 50: the zero width grows to 0.5, and the height of 30 is
  // kept.
  const std::array<double, 4> box{x0, y0, std::max({r[0], r[2], x0 + k_min_side}),
                                  std::max({r[1], r[3], y0 + k_min_side})};
  if (auto finite = finite_extent(k_thread, box); !finite) return std::unexpected(std::move(finite.error()));
  return box;
}

/// Answers "overset" from the installed document, after the edit.
json::Value with_overset(Session& session, json::Value out, doc::StoryId story) {
  const std::optional<bool> over = overset(session, story);
  // A missing answer is written as null, so the key is present in every successful result.
  out["overset"] = over ? json::Value(*over) : json::Value();
  return out;
}

// Works out the pair (a, b), with b to follow a, where one of them may be a frame made here.
// Checks that need only the parameters run before the edit; those on frames and layers run inside
// it, against the document being changed.
CmdResult thread(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::uint64_t> from = id_param(params, "from");
  const std::optional<std::uint64_t> to = id_param(params, "to");
  const std::optional<std::array<double, 4>> given_rect = rect_param(params, "rect");
  // Read even when no rectangle is given, so a bad spread is refused although `from` and `to`
  // would have been enough.
  auto spread = spread_param(params, k_thread);
  if (!spread) return std::unexpected(std::move(spread.error()));
  const bool flow = bool_or(params, "autoflow", false);
  // 2.
  std::optional<std::array<double, 4>> rect;
  if (given_rect) {
    auto box = normalized_rect(*given_rect);
    if (!box) return std::unexpected(std::move(box.error()));
    rect = *box;
  }
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Taken before the edit because the callback receives only the document and the selection.
  const doc::LayerId active_layer = (*state)->active_layer;
  const Seams& seams = session.seams();

  // Filled in by the callback and meaningful only once the edit has succeeded.
  doc::StoryId story{};
  auto done = session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // 4.
    const auto new_frame = [&]() -> std::expected<doc::ItemId, EngineError> {
      if (!rect) return std::unexpected(bad(k_thread, k_give_two));
      const auto layer = std::ranges::find(d.layers, active_layer, &doc::Layer::id);
      // Stricter than `check_editable`, which lets hidden and unknown layers pass: a new frame
      // needs a layer that exists, is unlocked and is visible.
      if (layer == d.layers.end() || layer->locked || !layer->visible)
        return std::unexpected(bad(k_thread, "the active layer is locked or hidden"));
      doc::ParaFormat format;
      format.style = d.styles->default_paragraph;
      auto made = d.add_text_frame(*spread, {(*rect)[0], (*rect)[1]}, {(*rect)[2], (*rect)[3]}, active_layer,
                                   "", format);
      if (!made) return std::unexpected(EngineError::from(made.error()));
      return made->first;
    };
    // 3.
    doc::ItemId a{};
    doc::ItemId b{};
    // Exactly two of the three must be given. With `from` 7 and a rectangle, a is 7 and b is the
    // new frame; with `to` 7 and a rectangle, a is the new frame and b is 7. All three, a
    // rectangle alone, or nothing at all is refused.
    if (from && to) {
      if (rect) return std::unexpected(bad(k_thread, k_give_two));
      a = doc::ItemId{*from};
      b = doc::ItemId{*to};
    } else if (from || to) {
      // Reached with one id only, so at most one frame is made per command. Without a rectangle
      // this is where the refusal comes from.
      auto made = new_frame();
      if (!made) return std::unexpected(std::move(made.error()));
      a = from ? doc::ItemId{*from} : *made;
      b = to ? doc::ItemId{*to} : *made;
    } else {
      return std::unexpected(bad(k_thread, k_give_two));
    }
    // The frame to select: the new one when it goes in front of `to`, otherwise b, whether b was
    // given or made.
    const doc::ItemId joined = to && !from ? a : b;
    // 5. A frame threaded to itself is the model's refusal, whatever its lock.
    if (a != b) {
      // Checks a first, so when both are locked the refusal names a.
      for (const doc::ItemId id : {a, b})
        if (auto editable = check_editable(k_thread, d, id); !editable)
          return std::unexpected(editable.error());
    }
    // Asked before the threading call, so a pair the model doesn't allow is refused before any
    // text or link is touched.
    if (auto allowed = doc::check_thread(d, a, b); !allowed)
      return std::unexpected(EngineError::from(allowed.error()));
    // 6.
    if (auto threaded = doc::thread_keeping_story(d, a, b); !threaded)
      return std::unexpected(EngineError::from(threaded.error()));
    // 7.
    const std::optional<doc::StoryId> sid = story_of(d, a);
    if (!sid) return std::unexpected(bad(k_thread, "threading lost the story"));
    // Read from a after threading, since the story that survives may be the one either frame had
    // before.
    story = *sid;
    // 8. Autoflow only ever adds pages, and removes only those it added itself.
    std::size_t added = 0;
    if (flow) {
      // Counted here, after the frame is made and threaded, so the difference covers autoflow
      // alone.
      const std::size_t before = d.page_count();
      if (auto flowed = seams.autoflow(d, story, k_autoflow_page_limit, k_thread, false, nullptr); !flowed)
        return std::unexpected(std::move(flowed.error()));
      // The minimum keeps the unsigned subtraction from wrapping. Going from 10 pages to 13 gives
      // 3; going from 10 to 9 gives 9 - 9 = 0 and not a huge number.
      added = d.page_count() - std::min(before, d.page_count());
    }
    // 9.
    selection = doc::Selection::of_items({joined});
    // 10.
    return json::Value{{"story", story.value}, {"from", a.value}, {"to", b.value}, {"pagesAdded", added}};
  });
  // A failed edit is returned as it is, before `story` is used, because the callback may not have
  // set it.
  if (!done) return done;
  return with_overset(session, std::move(*done), story);
}

// Reduces both sides to a single operation, breaking after `frame`. In a thread 3, 5, 8, asking
// for "before" 5 moves `frame` to 3, and "after" 5 leaves it at 5.
CmdResult unthread(Session& session, const json::Value& params) {
  // 1.
  auto given = frame_param(k_unthread, session, params);
  if (!given) return std::unexpected(std::move(given.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  // 2.
  doc::ItemId frame = *given;
  const json::Value* side_value = member(params, "side");
  // A side that is absent or not a string counts as "after"; a string other than the two known
  // ones is refused below.
  const std::string side = side_value && side_value->is_string() ? side_value->get<std::string>() : "after";
  if (side == "before") {
    const std::optional<doc::ItemId> prev = doc::prev_frame(current, frame);
    if (!prev)
      return std::unexpected(
          bad(k_unthread, fmt::format("no frame comes before {} in its thread", doc::id_text(*given))));
    frame = *prev;
  } else if (side == "after") {
    // The last frame of a thread, or a frame in no thread, has nothing to break off after it.
    if (!doc::next_frame(current, frame))
      return std::unexpected(
          bad(k_unthread, fmt::format("no frame follows {} in its thread", doc::id_text(frame))));
  } else {
    return std::unexpected(bad(k_unthread, fmt::format("unknown side `{}` (after, before)", side)));
  }
  // 3.
  if (auto editable = check_editable(k_unthread, current, frame); !editable)
    return std::unexpected(std::move(editable.error()));
  // The break changes the frame on its far side too, so that one must be editable as well. For
  // "before" this is the frame the caller gave.
  if (const std::optional<doc::ItemId> next = doc::next_frame(current, frame))
    if (auto editable = check_editable(k_unthread, current, *next); !editable)
      return std::unexpected(std::move(editable.error()));
  // 4.
  doc::StoryId story{};
  auto done = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto broken = doc::unthread_after(d, frame); !broken)
      return std::unexpected(EngineError::from(broken.error()));
    // 5.
    const std::optional<doc::StoryId> sid = story_of(d, frame);
    if (!sid) return std::unexpected(bad(k_unthread, "no story"));
    // The story of the frame ahead of the break, which is the one whose overset state is reported.
    story = *sid;
    return json::Value{{"story", story.value}};
  });
  if (!done) return done;
  return with_overset(session, std::move(*done), story);
}

// `frame_param` has already checked the frame itself, so only its neighbours are left to check;
// they are joined to each other and so change too. A frame without neighbours passes these checks,
// and the model decides what happens. The result is an empty object with no overset answer.
CmdResult remove_from_thread(Session& session, const json::Value& params) {
  // 1.
  auto frame = frame_param(k_remove, session, params);
  if (!frame) return std::unexpected(std::move(frame.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  // 2. The frame before comes first, so a refusal names it when both are locked.
  for (const std::optional<doc::ItemId> neighbour :
       {doc::prev_frame(current, *frame), doc::next_frame(current, *frame)})
    if (neighbour)
      if (auto editable = check_editable(k_remove, current, *neighbour); !editable)
        return std::unexpected(std::move(editable.error()));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto removed = doc::remove_from_thread(d, *frame); !removed)
      return std::unexpected(EngineError::from(removed.error()));
    // 4.
    return json::Value::object();
  });
}

}  // namespace

std::expected<doc::ItemId, EngineError> frame_param(std::string_view id, const Session& session,
                                                    const json::Value& params) {
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  const doc::Document& d = *state->doc;
  // 1.
  std::optional<doc::ItemId> frame;
  // An id that is given wins outright: if it turns out not to be a text frame, the command is
  // refused and the selection isn't tried.
  if (const std::optional<std::uint64_t> given = id_param(params, "frame")) {
    frame = doc::ItemId{*given};
  } else {
    // Goes in selection order and skips other kinds of item, so a mixed selection works as long as
    // it holds one text frame. If that first one is locked, the command is refused without looking
    // for another.
    for (const doc::ItemId selected : state->selection.items) {
      if (const doc::Item* item = d.item(selected); item && item->is_text_frame()) {
        frame = selected;
        break;
      }
    }
    if (!frame) return std::unexpected(bad(id, "no text frame given or selected"));
  }
  // 2.
  const doc::Item* item = d.item(*frame);
  // Matters for an id from the parameters, which hasn't been looked up yet.
  if (!item || !item->is_text_frame())
    return std::unexpected(bad(id, fmt::format("{} is not a text frame", doc::id_text(*frame))));
  // 3.
  if (auto editable = check_editable(id, d, *frame); !editable)
    return std::unexpected(std::move(editable.error()));
  return *frame;
}

std::expected<void, EngineError> check_editable(std::string_view id, const doc::Document& document,
                                                doc::ItemId item) {
  const doc::Item* found = document.item(item);
  if (!found) return std::unexpected(no_such_item(item));
  const auto layer = std::ranges::find(document.layers, found->layer, &doc::Layer::id);
  // The end test must come before `layer->locked`, since there is no layer to read when the search
  // finds none.
  if (found->locked || (layer != document.layers.end() && layer->locked))
    return std::unexpected(bad(id, fmt::format("{} is locked or on a locked layer", doc::id_text(item))));
  return {};
}

std::optional<bool> overset(Session& session, doc::StoryId story) {
  // Fetched on each call, so after an edit it isn't a state held from before it.
  const DocState* state = session.active();
  if (!state || !session.cache) return std::nullopt;
  // The story can lack a cached fit even with a cache present, and that also gives none.
  const std::optional<StoryFit> fit = session.seams().cached_story(*session.cache, *state->doc, story);
  if (!fit) return std::nullopt;
  return fit->overset;
}

// The handlers have internal linkage, so these rows are the way they are reached. The help texts
// state parameter and result names; change them together with the keys the handlers read and
// write.
std::vector<CommandSpec> specs() {
  constexpr auto none = std::nullopt;
  return {
      row(none, "text.thread", "Thread Text Frames", {},
          "{from?, to?, rect?: [x0,y0,x1,y1] (spread coords), spread?, autoflow?: bool} — threads frame `to` "
          "right after frame `from` (between `from` and the frame that followed it, if any). `to` is an "
          "empty frame or a text frame nothing threads into yet; its text joins the end of the story. Give "
          "`rect` in place of `from` or `to` to thread a new text frame made there on `spread`: `{from, "
          "rect}` adds it after `from`, `{rect, to}` in front of `to`. autoflow: then thread a frame per "
          "column on the pages that follow, adding pages at the end of the document until the story fits. "
          "Selects the frame that joined the thread. → {story, from, to, overset, pagesAdded}",
          has_doc, thread, true, true),  // 0
      row(none, "text.unthread", "Break Thread", {},
          "{frame?, side?: after|before} — breaks the thread after (or before) `frame` (default: the "
          "selected text frame). The frames from the break on stay threaded to each other but become empty; "
          "the text stays in the story, overset if the earlier frames can't hold it",
          has_doc, unthread, true, true),  // 1
      row(none, "text.removeFromThread", "Remove Frame from Thread", {},
          "{frame?} — takes `frame` (default: the selected text frame) out of its thread: the frames before "
          "and after it join up and keep the text, `frame` stays empty",
          has_doc, remove_from_thread, true, true),  // 2
  };
}

}  // namespace vt::engine::cmd::thread
