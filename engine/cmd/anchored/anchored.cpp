/*
 * Places page items in a story's text as anchored objects and reads the parameters of the commands
 * that do so. An object lives in two places that must agree: a three-byte mark in the text and an
 * entry in the story's object list, where the n-th mark belongs to the n-th entry. `object_ref`
 * turns parameters or the insertion point into such an index, and `mark_offset` turns an index
 * back into a text offset. `position_param` lays the given fields over an existing position and
 * returns a new value, so a refusal leaves the old one as it was.
 */
#include "engine/cmd/anchored/anchored.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/doc_error.h"
#include "doc/story.h"
#include "doc/story_marks.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::anchored {

std::expected<void, EngineError> check_item(const doc::Item& item) {
  // The walk visits nested members too, so a group is refused for a text frame at any depth inside
  // it.
  bool text = false;
  item.walk([&](const doc::Item& it) { text = text || it.is_text_frame(); });
  if (text) return std::unexpected(bad("anchored.insert", "text frames can't be anchored yet"));
  return {};
}

std::expected<std::size_t, EngineError> anchor_items(doc::Document& document, doc::StoryId story, std::size_t at,
                                                     std::span<const doc::Item> items,
                                                     const doc::AnchorPosition& position) {
  // 1.
  doc::Story* s = document.story_mut(story);
  // Checked before the first insertion, so a missing story leaves the document untouched. The
  // offset needs no check by the caller: the clamp below turns any value past the end into the end
  // of the text.
  if (!s) return std::unexpected(EngineError::from(doc::DocError::no_such_story(story)));
  // 2.
  at = s->floor_char_boundary(std::min(at, s->len()));
  // 3. Each mark goes after the one before, so the objects keep the order given.
  for (const doc::Item& item : items) {
    s->insert_object(at, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(item, position)));
    // Three is the length of one mark in bytes. Two items anchored at 10 get their marks at 10 and
    // 13, and the function returns 16.
    at += 3;
  }
  // 4.
  return at;
}

namespace {

namespace json = base::json;
constexpr std::string_view k_family = "anchored";
constexpr std::string_view k_relative_choices = "anchor|textFrame|columnEdge|pageMargin|pageEdge";

// A value of the wrong type counts as absent, so the setting it was meant for keeps its value and
// no error is raised. `flag_of` and `point_of` work the same way.
std::optional<double> number_of(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<bool> flag_of(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<std::uint8_t> point_of(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (!v || !is_index(*v)) return std::nullopt;
  // The clamp comes before the narrowing: 300 becomes 8, while a bare cast to eight bits would
  // turn it into 44.
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(v->get<std::uint64_t>(), 8));
}

// Stricter than the readers above: an absent key leaves `out` alone, but a value that is no string
// or no known name is refused with the list of choices.
std::expected<void, EngineError> read_relative(const json::Value& params, std::string_view key,
                                               doc::AnchorRelative& out) {
  const json::Value* v = member(params, key);
  if (!v) return {};
  const auto r = v->is_string() ? base::enum_from_name<doc::AnchorRelative>(v->get<std::string>()) : std::nullopt;
  if (!r) return std::unexpected(bad(k_family, fmt::format("`{}`: {}", key, k_relative_choices)));
  out = *r;
  return {};
}

template <class T>
void set_if(std::optional<T> v, T& out) {
  if (v) out = *v;
}

}  // namespace

std::expected<doc::AnchorPosition, EngineError> position_param(const json::Value& params,
                                                               const doc::AnchorPosition& current) {
  using P = doc::AnchorPosition;
  // 1.
  std::size_t kind = current.kind.index();
  // The numbers are the variant's own indices (0 inline, 1 above line, 2 custom), so they can be
  // compared with the current kind. A "position" that is not a string is ignored and the current
  // kind stays.
  if (const json::Value* v = member(params, "position"); v && v->is_string()) {
    const std::string name = v->get<std::string>();
    if (name == "inline") kind = 0;
    else if (name == "aboveLine") kind = 1;
    else if (name == "custom") kind = 2;
    else return std::unexpected(bad(k_family, fmt::format("unknown position `{}`", name)));
  }
  // 2.
  P out = current;
  // Only a real change of kind resets the fields. Asking for "custom" on an object that is already
  // custom keeps its offsets, while going from custom to inline drops them.
  if (kind != current.kind.index()) {
    if (kind == 0) out.kind = P::Inline{};
    else if (kind == 1) out.kind = P::AboveLine{};
    else out.kind = P::Custom{.x_relative = doc::AnchorRelative::text_frame};
  }
  // 3.
  if (auto* i = std::get_if<P::Inline>(&out.kind)) {
    // Just the fields of the resulting kind are read; an "xOffset" sent with an inline position
    // has no effect and raises no error.
    set_if(number_of(params, "yOffset"), i->y_offset);
  } else if (auto* a = std::get_if<P::AboveLine>(&out.kind)) {
    if (const json::Value* v = member(params, "align"); v && v->is_string()) {
      const std::string name = v->get<std::string>();
      const auto align = base::enum_from_name<doc::AnchorAlign>(name);
      if (!align) return std::unexpected(bad(k_family, fmt::format("unknown align `{}`", name)));
      a->align = *align;
    }
    set_if(number_of(params, "spaceBefore"), a->space_before);
    set_if(number_of(params, "spaceAfter"), a->space_after);
  } else if (auto* c = std::get_if<P::Custom>(&out.kind)) {
    if (auto r = read_relative(params, "xRelative", c->x_relative); !r) return std::unexpected(std::move(r.error()));
    if (auto r = read_relative(params, "yRelative", c->y_relative); !r) return std::unexpected(std::move(r.error()));
    set_if(number_of(params, "xOffset"), c->x_offset);
    set_if(number_of(params, "yOffset"), c->y_offset);
    set_if(point_of(params, "objectPoint"), c->object_point);
    set_if(point_of(params, "refPoint"), c->ref_point);
    set_if(flag_of(params, "keepWithinColumn"), c->keep_within_column);
    set_if(flag_of(params, "spineRelative"), c->spine_relative);
  }
  return out;
}

std::optional<std::size_t> mark_offset(const doc::Story& story, std::size_t index) {
  const std::string text = story.text();
  const std::string_view mark = doc::mark_bytes(doc::MarkKind::object);
  std::size_t at = text.find(mark);
  // Index 0 is the first match, and each further step searches past the whole previous mark. The
  // loop ends early when the marks run out, which gives an empty result.
  for (std::size_t k = 0; at != std::string::npos && k < index; ++k) at = text.find(mark, at + mark.size());
  if (at == std::string::npos) return std::nullopt;
  return at;
}

std::expected<ObjectRef, EngineError> object_ref(const Session& session, const json::Value& params,
                                                 std::string_view command) {
  // 1.
  const std::optional<std::uint64_t> story = id_param(params, "story");
  const std::optional<std::uint64_t> index = id_param(params, "index");
  // The pair is returned as given, without a look at the document, so callers must check the story
  // and the index themselves.
  if (story && index) return ObjectRef{doc::StoryId{*story}, static_cast<std::size_t>(*index)};
  // 2.
  const DocState* state = session.active();
  if (!state) return std::unexpected(EngineError::no_active_document());
  const std::optional<doc::TextSel>& sel = state->selection.text;
  if (!sel || sel->cell)
    return std::unexpected(bad(command, "give `story` and `index`, or put the insertion point next to an anchored object"));
  const doc::Story* s = state->doc->story(sel->story);
  if (!s) return std::unexpected(bad(command, "no such story"));
  // 3. A mark is three bytes no other character shares, so where the text begins with one is a
  // character boundary.
  const std::string text = s->text();
  const std::string_view mark = doc::mark_bytes(doc::MarkKind::object);
  const auto [start, end] = sel->range();
  // The length test comes first because `substr` throws when the offset lies past the end; a caret
  // at the very end simply finds no mark.
  const auto mark_at = [&](std::size_t at) { return at < text.size() && std::string_view(text).substr(at).starts_with(mark); };
  // With a mark in bytes 10 to 12, a caret at 10 finds it directly and a caret at 13 finds it
  // three bytes back. A selection from 5 to 20 finds it by the search, which accepts a mark only
  // if it starts before the selection's end. The index returned is the number of object marks
  // before the one found.
  std::optional<std::size_t> found;
  if (mark_at(start)) found = start;
  else if (mark_at(start >= 3 ? start - 3 : 0)) found = start >= 3 ? start - 3 : 0;
  else if (const std::size_t in = text.find(mark, start); in != std::string::npos && in < end) found = in;
  if (!found) return std::unexpected(bad(command, "no anchored object at the insertion point"));
  // 4.
  return ObjectRef{sel->story, s->marks_before(doc::MarkKind::object, *found)};
}

}  // namespace vt::engine::cmd::anchored
