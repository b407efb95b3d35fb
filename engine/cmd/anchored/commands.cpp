/*
 * Implements the commands that move page items into a story's text, change their position
 * settings, put them back on a spread and list them. The three changing commands share one
 * pattern: parameters are read and checked against the current document first, and only then does
 * `session.edit` run the change with the values captured. Releasing also asks the composition
 * where the object is shown, so that it lands there on the page. All four depend on the story's
 * marks and its object list being in the same order.
 */
#include "engine/cmd/anchored/commands.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "base/json.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/entry.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_marks.h"
#include "engine/cmd/anchored/anchored.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/compose_seams.h"
#include "engine/session.h"

namespace vt::engine::cmd::anchored {
namespace json = base::json;

namespace {

constexpr std::string_view k_insert = "anchored.insert";
constexpr std::string_view k_options = "anchored.options";
constexpr std::string_view k_release = "anchored.release";
// Spliced into the help text of both insert and options, since both hand their parameters to
// `position_param`.
constexpr std::string_view k_position_params =
    "position?: inline|aboveLine|custom, yOffset?, align?: left|center|right, spaceBefore?, spaceAfter?, "
    "xRelative? | yRelative?: anchor|textFrame|columnEdge|pageMargin|pageEdge, xOffset?, objectPoint? | refPoint?: "
    "0..8, keepWithinColumn?, spineRelative? (custom: the settings describe a left-hand page and mirror on a "
    "right-hand page)";

EngineError plain(doc::DocError e) { return EngineError::from(std::move(e)); }

CmdResult insert(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::vector<doc::ItemId>> ids = ids_param(params, "ids");
  const json::Value* given = member(params, "ids");
  // Comparing the lengths refuses a list of which only some entries could be read, instead of
  // moving just those items. `given` is reached only once `ids` has been read.
  if (!ids || ids->size() != given->size()) return std::unexpected(bad(k_insert, "missing ids"));
  // Starts from a default position, so fields left out of the command take the defaults.
  auto position = position_param(params, doc::AnchorPosition{});
  if (!position) return std::unexpected(std::move(position.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  // 2. Without a position the objects go at the end: the offset is clamped to the text.
  doc::StoryId story;
  std::size_t at = 0;
  // An explicit story wins over the selection. Without "pos" the offset becomes the largest
  // integer, which `anchor_items` clamps to the end of the text.
  if (const std::optional<std::uint64_t> s = id_param(params, "story")) {
    story = doc::StoryId{*s};
    at = id_param(params, "pos").value_or(std::numeric_limits<std::uint64_t>::max());
  } else {
    const std::optional<doc::TextSel>& sel = (*state)->selection.text;
    if (!sel || sel->cell) return std::unexpected(bad(k_insert, "give `story` or place the insertion point in story text"));
    story = sel->story;
    // Only the start of a selected range is used; the selected text itself stays.
    at = sel->range().first;
  }
  // 3. The copies carry what the enclosing groups did to them, so they look as they did.
  std::vector<doc::Item> copies;
  // The copies are made and checked before the edit begins, so a missing item or a text frame
  // refuses the command before any item is removed.
  copies.reserve(ids->size());
  for (doc::ItemId id : *ids) {
    const std::optional<doc::ItemLoc> loc = current.find(id);
    const doc::Item* item = loc ? current.item_at(*loc) : nullptr;
    if (!item) return std::unexpected(bad(k_insert, fmt::format("no item {}", id.value)));
    if (auto checked = check_item(*item); !checked) return std::unexpected(std::move(checked.error()));
    doc::Item copy = *item;
    // The product applies the item's own transform first and then that of its enclosing groups,
    // which the item leaves behind when it moves into the text.
    copy.xf = current.parent_xf(*loc) * copy.xf;
    copies.push_back(std::move(copy));
  }
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    // Every original is taken out of the document before the copies go in, so an item is moved,
    // not duplicated.
    for (doc::ItemId id : *ids)
      if (auto removed = d.remove_item(id); !removed) return std::unexpected(plain(std::move(removed.error())));
    auto end = anchor_items(d, story, at, copies, *position);
    if (!end) return std::unexpected(std::move(end.error()));
    // 5.
    sel = doc::Selection::of_text(doc::TextSel::caret(story, *end));
    // "pos" is the offset after the last mark: two objects inserted at 10 give 16. The caret is
    // put at the same place.
    return json::Value{{"story", story.value}, {"pos", *end}};
  });
}

CmdResult options(Session& session, const json::Value& params) {
  // 1.
  auto ref = object_ref(session, params, k_options);
  if (!ref) return std::unexpected(std::move(ref.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Story* s = (*state)->doc->story(ref->story);
  // `object_ref` passes an explicit story and index through unchecked, so both are checked here
  // before the object is read.
  if (!s || ref->index >= s->objects.size()) return std::unexpected(bad(k_options, "no such anchored object"));
  // 2.
  auto position = position_param(params, s->objects[ref->index]->position);
  // The object's present position was the starting point, so fields that the command leaves out
  // keep their values as long as the kind stays the same.
  if (!position) return std::unexpected(std::move(position.error()));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    doc::Story* story = d.story_mut(ref->story);
    if (!story) return std::unexpected(plain(doc::DocError::no_such_story(ref->story)));
    if (ref->index >= story->objects.size()) return std::unexpected(bad(k_options, "no such anchored object"));
    // The object is held through a shared handle; `make_mut` gives a version that may be written
    // to.
    story->objects[ref->index].make_mut().position = *position;
    // The position is written straight into the object list without going through a method of the
    // story, so the revision has to be raised by hand to show that the story changed.
    ++story->rev;
    // 4.
    return json::Value{{"position", json::to_value(*position)}};
  });
}

// `xf` takes the object's coordinates to those of the spread. The default stands for an object
// that the composition doesn't show and names the first document spread.
struct Shown {
  geom::Affine xf;
  doc::SpreadRef spread = doc::SpreadRef::doc_spread(0);
};

// Where the composition shows the object: the first composed frame that placed it.
std::expected<Shown, EngineError> shown_at(Session& session, const doc::Document& d, doc::StoryId story,
                                           std::size_t index) {
  // Holds a temporary cache when the session has none. It is declared outside the branch so that
  // it outlives the raw pointer used for the rest of the function.
  std::unique_ptr<compose::cache::Cache> own;
  compose::cache::Cache* cache = session.cache ? composer_cache(*session.cache) : nullptr;
  if (!cache) {
    own = std::make_unique<compose::cache::Cache>(compose::cache_seams());
    cache = own.get();
  }
  const compose::SharedComposition composed = cache->get(d, story, compose::cache::ShownOn::none());
  if (!composed) return Shown{};
  for (const compose::FrameText& frame : composed->frames) {
    for (const compose::PlacedObject& o : frame.objects) {
      // The first frame with a matching index ends the search, and frames are tried in the order
      // of the composition.
      if (o.index != index) continue;
      const std::optional<doc::ItemLoc> loc = d.find(frame.frame);
      const doc::Item* item = loc ? d.item_at(*loc) : nullptr;
      if (!item) return std::unexpected(bad(k_release, "frame not found"));
      // Read from right to left: the object's place within the frame's text, then the frame's text
      // transform, then the groups around the frame.
      return Shown{d.parent_xf(*loc) * d.text_xf(*item) * geom::Affine::translate({o.position.x, o.position.y}),
                   loc->spread};
    }
  }
  // Reached when no composed frame placed the object, for example because its text doesn't fit in
  // the frames. Release then still works and uses the default place.
  return Shown{};
}

CmdResult release(Session& session, const json::Value& params) {
  // 1.
  auto ref = object_ref(session, params, k_release);
  if (!ref) return std::unexpected(std::move(ref.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& current = *(*state)->doc;
  const doc::Story* s = current.story(ref->story);
  if (!s) return std::unexpected(bad(k_release, "no such story"));
  if (ref->index >= s->objects.size()) return std::unexpected(bad(k_release, "no such anchored object"));
  // The mark's offset and the place shown are both worked out on the unchanged document, because
  // the edit removes the mark they depend on.
  const std::optional<std::size_t> mark = mark_offset(*s, ref->index);
  if (!mark) return std::unexpected(bad(k_release, "no mark"));
  // 2.
  auto shown = shown_at(session, current, ref->story, ref->index);
  if (!shown) return std::unexpected(std::move(shown.error()));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    doc::Story* story = d.story_mut(ref->story);
    if (!story) return std::unexpected(plain(doc::DocError::no_such_story(ref->story)));
    doc::Item item = story->objects[ref->index]->item;
    // A copy never keeps an id, members included.
    object::StoryMap stories;
    object::renumber(d, current, item, stories);
    // The item's own transform is kept and applied first, so any rotation or scaling it had inside
    // the text survives the release.
    item.xf = shown->xf * item.xf;
    // The item's layer may no longer exist in the document, in which case the item goes to the
    // default layer.
    if (std::ranges::none_of(d.layers, [&](const doc::Layer& l) { return l.id == item.layer; }))
      item.layer = d.default_layer();
    // Read now because the item is moved into the document on the next line, while the selection
    // and the result still need its id.
    const doc::ItemId id = item.id;
    if (auto put = d.insert_item(shown->spread, std::move(item)); !put) return std::unexpected(plain(std::move(put.error())));
    // The mark goes last, so a refused insertion returns before the text has been touched.
    story->delete_range(*mark, *mark + doc::mark_bytes(doc::MarkKind::object).size());
    // 4.
    sel = doc::Selection::of_items({id});
    return json::Value{{"id", id.value}};
  });
}

CmdResult list(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  const std::optional<std::uint64_t> only = id_param(params, "story");
  const std::string_view mark = doc::mark_bytes(doc::MarkKind::object);
  json::Value out = json::Value::array();
  for (const auto& [id, story] : *d.stories) {
    if (only && id.value != *only) continue;
    // Stories without objects are passed over before their text is fetched.
    if (story->objects.empty()) continue;
    const std::string text = story->text();
    std::size_t at = text.find(mark);
    // Walks objects and marks in step, pairing the i-th object with the i-th mark, and stops at
    // whichever runs out first.
    for (std::size_t i = 0; i < story->objects.size() && at != std::string::npos; ++i) {
      const doc::AnchoredObject& o = *story->objects[i];
      const auto [w, h] = o.size();
      out.push_back(json::Value{{"story", id.value},
                                {"index", i},
                                {"pos", at},
                                {"position", json::to_value(o.position)},
                                {"size", json::Value::array({w, h})}});
      at = text.find(mark, at + mark.size());
    }
  }
  return out;
}

}  // namespace

std::vector<CommandSpec> specs() {
  // Doubled braces are how fmt writes a literal brace; the single pair takes the shared position
  // parameters. Being static, both strings are built once and outlive the call.
  static const std::string insert_params = fmt::format(
      "{{ids, story?, pos? (default: the text insertion point), {}}} — moves the items into the text", k_position_params);
  static const std::string options_params =
      fmt::format("{{story?, index? (default: the object at the insertion point), {}}}", k_position_params);
  return {
      row(std::nullopt, k_insert, "Insert Anchored Object…", {"Object", "Anchored Object"}, insert_params, has_doc, insert, true, true),
      row(std::nullopt, k_options, "Anchored Object Options…", {"Object", "Anchored Object"}, options_params, has_doc, options, true, true),
      row(std::nullopt, k_release, "Release", {"Object", "Anchored Object"},
          "{story?, index? (default: the object at the insertion point)} — puts the object back on the page where it is now and removes it from the text",
          has_doc, release, true, true),
      row(std::nullopt, "anchored.list", "Anchored Objects", {}, "{story?} → [{story, index, pos, position, size}]", has_doc, list, false, false),
  };
}

}  // namespace vt::engine::cmd::anchored
