/*
 * Reads and changes settings that belong to whole stories: the optical margin switch and size, and
 * the writing direction. Both commands check their parameters, then gather a list of story ids,
 * and only then open session.edit, so a malformed parameter never reaches the document. The ids
 * come from the selection through selected_stories or, for the optical margin alone, from a story
 * or frame the caller names. story_options_of is the reading side: it folds the settings of
 * several stories into one value each, or null.
 */
#include "engine/cmd/text/story.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "doc/doc_error.h"
#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/caret.h"
#include "engine/cmd/text/direction.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_story_options = "story.options";

/// The parameter, or none when it is absent or null.
const json::Value* given(const json::Value& params, std::string_view key) {
  // Parameters that are not a JSON object count as having no keys, so callers can ask for a key
  // without testing the type first.
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() || it->is_null() ? nullptr : &*it;
}

/// The one story "story" or "frame" names, each checked in that order.
std::expected<doc::StoryId, EngineError> named_story(const Session& session, const json::Value& params) {
  // The active document is dereferenced without a test, so the caller must have got a result from
  // session.doc() first, as story_options does.
  const doc::Document& d = *session.active()->doc;
  // When both keys are given both are checked, so a bad frame is refused even beside a good story;
  // story_of picks the story only after that.
  if (const json::Value* story = given(params, "story")) {
    if (!is_index(*story)) return std::unexpected(bad(k_story_options, "`story` must be an unsigned integer"));
    const doc::StoryId id{story->get<std::uint64_t>()};
    if (!d.story(id)) return std::unexpected(bad(k_story_options, fmt::format("no such story s{}", id.value)));
  }
  if (const json::Value* frame = given(params, "frame")) {
    if (!is_index(*frame)) return std::unexpected(bad(k_story_options, "`frame` must be an unsigned integer"));
    const std::uint64_t id = frame->get<std::uint64_t>();
    const doc::Item* item = d.item(doc::ItemId{id});
    if (!item) return std::unexpected(bad(k_story_options, fmt::format("no such frame {}", id)));
    const doc::TextFrame* text = item->text_frame();
    if (!text) return std::unexpected(bad(k_story_options, fmt::format("frame {} holds no text", id)));
    if (!d.story(text->story))
      return std::unexpected(bad(k_story_options, fmt::format("no such story s{}", text->story.value)));
  }
  const std::optional<doc::StoryId> id = story_of(session, params);
  if (!id) return std::unexpected(EngineError::from(doc::DocError::no_such_story(doc::StoryId{0})));
  return *id;
}

}  // namespace

std::expected<std::vector<doc::StoryId>, EngineError> selected_stories(const Session& session) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  const doc::Selection& sel = (*state)->selection;
  std::vector<doc::StoryId> out;
  if (sel.text) out.push_back(sel.text->story);
  // At most one story is in the list here, so comparing with the last entry is enough to keep it
  // from appearing twice.
  if (sel.cells && (out.empty() || out.back() != sel.cells->story)) out.push_back(sel.cells->story);
  for (const doc::ItemId id : sel.items) {
    const doc::Item* item = d.item(id);
    // Ids that name no item and items without text are passed over. Several frames can hold the
    // same story, which keeps the place of the first of them.
    const doc::TextFrame* frame = item ? item->text_frame() : nullptr;
    if (frame && std::ranges::find(out, frame->story) == out.end()) out.push_back(frame->story);
  }
  return out;
}

// The first story that exists is the reference for the rest, with the switch and the size compared
// separately. Two stories switched on with sizes 12 and 14 give true for the switch and null for
// the size.
json::Value story_options_of(const doc::Document& document, std::span<const doc::StoryId> stories) {
  const doc::OpticalMargin* first = nullptr;
  bool same_switch = true, same_size = true;
  for (const doc::StoryId id : stories) {
    const doc::Story* story = document.story(id);
    if (!story) continue;
    if (!first) {
      first = &story->optical_margin;
      continue;
    }
    same_switch = same_switch && story->optical_margin.on == first->on;
    same_size = same_size && story->optical_margin.size == first->size;
  }
  json::Value out = json::Value::object();
  // Both flags are still true when no story was found, so the test of the reference is what gives
  // null then.
  out["opticalMargin"] = first && same_switch ? json::Value(first->on) : json::Value();
  out["opticalMarginSize"] = first && same_size ? json::Value(first->size) : json::Value();
  return out;
}

CmdResult story_options(Session& session, const json::Value& params) {
  // 1.
  std::optional<bool> on;
  if (const json::Value* v = given(params, "opticalMargin")) {
    if (!v->is_boolean()) return std::unexpected(bad(k_story_options, "`opticalMargin` must be a bool"));
    on = v->get<bool>();
  }
  std::optional<double> size;
  if (const json::Value* v = given(params, "opticalMarginSize")) {
    // A value of another type leaves the size empty, as does a number that clamp_size gives no
    // result for, so the one test below refuses both.
    if (v->is_number()) size = doc::OpticalMargin::clamp_size(v->get<double>());
    if (!size) return std::unexpected(bad(k_story_options, "`opticalMarginSize` must be a finite number of points"));
  }
  if (!on && !size)
    return std::unexpected(bad(k_story_options, "nothing to set: give opticalMargin or opticalMarginSize"));
  // 2.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  std::vector<doc::StoryId> targets;
  // A named story or frame replaces the selection; the two are not merged.
  if (given(params, "story") || given(params, "frame")) {
    auto id = named_story(session, params);
    if (!id) return std::unexpected(std::move(id.error()));
    targets.push_back(*id);
  } else {
    auto selected = selected_stories(session);
    if (!selected) return std::unexpected(std::move(selected.error()));
    // An empty selection is an empty list and not an error in selected_stories, so it has to be
    // refused here.
    if (selected->empty())
      return std::unexpected(bad(k_story_options, "no story: select text or a text frame, or give story or frame"));
    targets = std::move(*selected);
  }
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    for (const doc::StoryId id : targets) {
      const doc::Story* story = d.story(id);
      if (!story) return std::unexpected(EngineError::from(doc::DocError::no_such_story(id)));
      // A setting that was not given keeps each story's own value, so setting the size on several
      // stories leaves their switches as they were, even where they differ.
      const doc::OpticalMargin next{on.value_or(story->optical_margin.on), size.value_or(story->optical_margin.size)};
      // A story that already has these values is not opened for change and keeps its revision
      // number.
      if (next == story->optical_margin) continue;
      doc::Story& changed = *d.story_mut(id);
      changed.optical_margin = next;
      ++changed.rev;
    }
    // 4.
    json::Value out = json::Value::object();
    // Counts the stories addressed, changed or not: three targets of which one changed give 3.
    out["stories"] = targets.size();
    return out;
  });
}

CmdResult story_direction(Session& session, const json::Value& params) {
  // 1.
  if (!params.is_object() || !params.contains("vertical") || !params["vertical"].is_boolean())
    return std::unexpected(bad("type.storyDirection", "missing vertical"));
  const bool vertical = params["vertical"].get<bool>();
  // 2.
  auto targets = selected_stories(session);
  // Only an error stops the command here. Unlike in story_options, an empty selection goes on to
  // the edit and reports 0 stories.
  if (!targets) return std::unexpected(std::move(targets.error()));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    set_story_direction(d, *targets, vertical);
    // 4.
    json::Value out = json::Value::object();
    out["stories"] = targets->size();
    return out;
  });
}

}  // namespace vt::engine::cmd::text
