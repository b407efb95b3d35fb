/*
 * Both commands read and check most parameters first, then find the item again by id inside
 * session.edit and change the document there. One gives the item a new story and stores a PathType
 * in its frame options. The other copies that PathType, adjusts the copy against the path's length
 * and stores it back, or takes the text off the item. Story and item name each other, so creating
 * and deleting must keep both sides in step.
 */
#include "engine/cmd/path_type/path_type.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>

#include "base/enum_names.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/item.h"
#include "doc/threading.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"
#include "geom/warp.h"

namespace vt::engine::cmd::path_type {
namespace json = base::json;

namespace {

// These names both register the commands in specs() and label their refusals.
constexpr std::string_view k_on_path = "type.onPath";
constexpr std::string_view k_options = "type.pathOptions";

// A missing value, a non-number and a non-finite number all give none. NaN has to stop here,
// because std::clamp would hand it on into the stored brackets. A caller that must tell a missing
// key from a bad one looks the key up itself, as set_brackets does for "end".
std::optional<double> finite_param(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  const double x = v->get<double>();
  return std::isfinite(x) ? std::optional(x) : std::nullopt;
}

// An end at the path's end is written as null, which set_brackets reads back as none, so the
// answer can serve as parameters again.
json::Value settings_json(const doc::PathType& t) {
  return json::Value::object({{"start", t.start},
                              {"end", t.end ? json::Value(*t.end) : json::Value()},
                              {"flip", t.flip},
                              {"align", std::string(base::name_of(t.align))}});
}

/// The item "type.pathOptions" works on: "id", else the first selected item, else the first frame
/// of the story holding the text selection.
std::expected<doc::ItemId, EngineError> target(const Session& session, const json::Value& params) {
  // An id given by the caller is not looked up here; path_options refuses it if it is missing or
  // is not type on a path.
  if (const auto id = id_param(params, "id")) return doc::ItemId{*id};
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Selection& sel = (*state)->selection;
  if (!sel.items.empty()) return sel.items.front();
  if (sel.text)
    if (const doc::Story* story = (*state)->doc->story(sel.text->story); story && !story->frames.empty())
      return story->frames.front();
  return std::unexpected(bad(k_options, "select type on a path"));
}

/// Takes the frame's text off the item. A frame threaded to others leaves the thread first, so
/// that the story and its text stay with the other frames; a story of this frame alone goes.
std::expected<void, EngineError> delete_type(doc::Document& d, doc::ItemId id) {
  // The item must exist and be a text frame, which path_options has checked before calling.
  const doc::StoryId story = d.item(id)->text_frame()->story;
  const doc::Story* s = d.story(story);
  doc::StoryId gone = story;
  if (s != nullptr && std::ranges::any_of(s->frames, [&](doc::ItemId f) { return f != id; })) {
    if (auto left = doc::remove_from_thread(d, id); !left) return std::unexpected(EngineError::from(left.error()));
    // Once out of the thread, the frame is read again for the story it holds now. Erasing the old
    // `story` instead would take the text from the frames that stay threaded.
    gone = d.item(id)->text_frame()->story;
  }
  d.stories.make_mut().erase(gone);
  // The document's primary story must not go on naming an erased one.
  if (d.settings.primary_story == gone) d.settings.primary_story.reset();
  auto item = d.item_mut(id);
  if (!item) return std::unexpected(EngineError::from(doc::DocError::no_such_item(id)));
  // The path stays and only the content is emptied, so on_path accepts the item again.
  item->content.kind = doc::Content::Unassigned{};
  return {};
}

}  // namespace

// The outer result carries a refusal and the inner optional an absent key, so callers can keep the
// present alignment or choose a default.
std::expected<std::optional<doc::PathAlign>, EngineError> align_param(const json::Value& params, std::string_view id) {
  const json::Value* v = member(params, "align");
  if (v == nullptr) return std::nullopt;
  if (v->is_string())
    if (const auto a = base::enum_from_name<doc::PathAlign>(v->get_ref<const std::string&>())) return *a;
  return std::unexpected(bad(id, fmt::format("align: {} is not one of \"baseline\", \"ascender\", \"descender\", "
                                             "\"center\"",
                                             shown(*v))));
}

// The item's transform is not applied, so moving or scaling the item through it leaves the bracket
// distances valid.
double path_length(const doc::Item& item) { return geom::warp::PathWarp(item.path.to_bezpath(), false).length(); }

// Keys not given leave their setting alone unless the brackets cross. With start 20 and end 60 on
// a length of 100, {"start": 80} stops at 60, and {"end": 10} stops at 20. On a refusal `type` may
// already hold the new start, so path_options passes a copy.
std::expected<void, std::string> set_brackets(doc::PathType& type, const json::Value& params, double length) {
  // 1.
  if (const auto start = finite_param(params, "start")) type.start = std::clamp(*start, 0.0, length);
  // 2.
  const json::Value* end = member(params, "end");
  if (end != nullptr) {
    if (end->is_null()) {
      type.end.reset();
    } else if (const auto e = finite_param(params, "end")) {
      // On a length of 100, an end of 99.995 is past 99.99 and becomes none, so the text then runs
      // to the path's end without a stored distance.
      if (*e >= length - k_end_snap)
        type.end.reset();
      else
        type.end = std::max(*e, 0.0);
    } else {
      return std::unexpected("end: a distance or null");
    }
  }
  // 3. The bracket this call moved wins.
  if (type.end && type.start > *type.end) {
    // With both given, the end gives way: start 80 and end 60 leave both at 80.
    if (end != nullptr)
      type.end = type.start;
    else
      type.start = *type.end;
  }
  // 4.
  if (const json::Value* flip = member(params, "flip"); flip && flip->is_boolean()) type.flip = flip->get<bool>();
  return {};
}

CmdResult on_path(Session& session, const json::Value& params) {
  // 1.–5.
  const std::optional<std::uint64_t> raw = id_param(params, "id");
  if (!raw) return std::unexpected(bad(k_on_path, "missing id"));
  const doc::ItemId id{*raw};
  const std::string text = text_param(params, "text");
  auto align = align_param(params, k_on_path);
  if (!align) return std::unexpected(std::move(align.error()));
  // 6.
  doc::PathType type{.start = std::max(f64_or(params, "start", 0.0), 0.0),
                     .end = std::nullopt,
                     .flip = bool_or(params, "flip", false),
                     .align = align->value_or(doc::PathAlign::baseline)};
  // std::max lets NaN and positive infinity through, so both become 0 here.
  if (!std::isfinite(type.start)) type.start = 0.0;
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    // 1., 2.
    const doc::Item* item = d.item(id);
    if (item == nullptr) return std::unexpected(EngineError::from(doc::DocError::no_such_item(id)));
    if (item->is_text_frame()) return std::unexpected(bad(k_on_path, "the object already holds text"));
    // Setting the content below replaces what the item holds, so a picture or a group must not get
    // this far.
    if (!std::holds_alternative<doc::Content::Unassigned>(item->content.kind))
      return std::unexpected(bad(k_on_path, "type goes on empty paths, lines and shapes"));
    // 3.
    const doc::StoryId story_id{d.alloc()};
    doc::Story story = doc::Story::with_text(story_id, text, doc::ParaFormat{});
    story.direction = d.new_story_direction();
    // This is the story's half of the link; the frame content set below is the other half.
    // target() follows it from story to frame, and delete_type from frame to story.
    story.frames = {id};
    d.stories.make_mut().emplace(story_id, std::move(story));
    // 4.
    doc::TextFrameOptions options;
    options.path = type;
    d.item_mut(id)->content.kind = doc::TextFrame{story_id, std::move(options)};
    // 5.
    doc::TextSel caret = doc::TextSel::caret(story_id, text.size());
    caret.frame = id;
    sel = doc::Selection::of_text(caret);
    // 6.
    return json::Value::object({{"story", story_id.value}});
  });
}

CmdResult path_options(Session& session, const json::Value& params) {
  // 1.–4.
  auto id = target(session, params);
  if (!id) return std::unexpected(std::move(id.error()));
  auto align = align_param(params, k_options);
  if (!align) return std::unexpected(std::move(align.error()));
  // "delete" wins over the bracket settings, but a bad "align" is refused even then, since it is
  // read first.
  const bool remove = bool_or(params, "delete", false);
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    // 1.–3.
    const doc::Item* item = d.item(*id);
    if (item == nullptr) return std::unexpected(EngineError::from(doc::DocError::no_such_item(*id)));
    const doc::TextFrame* frame = item->text_frame();
    if (frame == nullptr || !frame->options.path) return std::unexpected(bad(k_options, "not type on a path"));
    const double length = path_length(*item);
    // 4.
    if (remove) {
      if (auto gone = delete_type(d, *id); !gone) return std::unexpected(std::move(gone.error()));
      // The text selection could still name the story just erased. Selected items stay selected.
      sel.text.reset();
      return json::Value::object({{"deleted", true}});
    }
    // 5.
    doc::PathType type = *frame->options.path;
    if (auto set = set_brackets(type, params, length); !set) return std::unexpected(bad(k_options, set.error()));
    // The outer value is an optional: without "align" the stored alignment stays.
    if (*align) type.align = **align;
    d.item_mut(*id)->content.text_frame_mut()->options.path = type;
    // 6.
    return settings_json(type);
  });
}

// "id" is optional only for the options command, where target() falls back on the selection.
std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, k_on_path, "Type on a Path", {},
          "{id: path, text?, start?: distance along the path, flip?, align?: baseline|ascender|descender|center} "
          "→ {story} — the text cursor goes into it",
          has_doc, on_path, true, true),
      row(std::nullopt, k_options, "Type on a Path Options…", {"Type", "Type on a Path"},
          "{id?, start?, end?: distance along the path or null (the path's end), flip?, align?: "
          "baseline|ascender|descender|center, delete?: true (Delete Type from Path)} — start and end are the "
          "brackets: start ≤ end, both on the path",
          has_doc, path_options, true, true),
  };
}

}  // namespace vt::engine::cmd::path_type
