/*
 * Creates, lists, refreshes and cuts links between a parent story and the child stories that copy
 * it. A link records the parent's id and revision, and comparing that revision with the parent's
 * present one tells whether the child is out of date. Placing and updating both go through
 * copy_into, which rebuilds the child from the parent and renews the link. The commands that
 * change the document run inside Session::edit, so an error returned midway leaves nothing half
 * done.
 */
#include "engine/cmd/linked/linked.h"

#include <utility>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/story.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::linked {
namespace {

using Json = base::json::Value;

constexpr std::string_view k_place = "story.placeAndLink";
constexpr std::string_view k_link = "story.link";
constexpr std::string_view k_unlink = "story.unlink";

// None stands for both a missing value and one that is not an index. Placing and unlinking turn
// that into an error, while updating takes it as no story being named.
std::optional<doc::StoryId> story_of(const Json& params) {
  const Json* v = member(params, "story");
  if (v == nullptr || !is_index(*v)) return std::nullopt;
  return doc::StoryId{v->get<std::uint64_t>()};
}

// Any difference in revision counts, not just a higher one: a link taken at revision 4 is out of
// date once the parent stands at 5. A link whose parent is gone is out of date as well.
bool out_of_date(const doc::Document& d, const doc::StoryLink& link) {
  const doc::Story* parent = d.story(link.parent);
  return parent == nullptr || parent->rev != link.rev;
}

CmdResult place_and_link(Session& session, const Json& params) {
  // 1.
  const std::optional<doc::StoryId> parent = story_of(params);
  if (!parent) return std::unexpected(bad(k_place, "missing story"));
  const std::optional<std::array<double, 4>> rect = rect_param(params, "rect");
  if (!rect) return std::unexpected(bad(k_place, "missing rect"));
  auto spread = spread_param(params, k_place);
  if (!spread) return std::unexpected(std::move(spread.error()));
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::LayerId layer = (*state)->active_layer;
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    // The parent is looked up before the frame is added, so a wrong id is reported under this
    // command's name and not as the "story.link" error of copy_into.
    if (d.story(*parent) == nullptr) return std::unexpected(bad(k_place, fmt::format("no story {}", parent->value)));
    doc::ParaFormat format;
    format.style = d.styles->default_paragraph;
    // The frame starts with empty text in the default paragraph style; copy_into then replaces the
    // new story's content but keeps its id and frames.
    auto added = d.add_text_frame(*spread, {(*rect)[0], (*rect)[1]}, {(*rect)[2], (*rect)[3]}, layer, "", format);
    if (!added) return std::unexpected(EngineError::message(added.error().message()));
    const auto [frame, story] = *added;
    if (auto copied = copy_into(d, *parent, story); !copied) return std::unexpected(std::move(copied.error()));
    selection = doc::Selection::of_items({frame});
    return Json{{"id", frame.value}, {"story", story.value}};
  });
}

CmdResult links(Session& session, const Json&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  const doc::Document& d = *(*state)->doc;
  Json out = Json::array();
  // The story map is ordered by id.
  for (const auto& [id, story] : *d.stories)
    if (story->link)
      out.push_back(Json{{"story", id.value}, {"parent", story->link->parent.value}, {"outOfDate", out_of_date(d, *story->link)}});
  return out;
}

CmdResult update_link(Session& session, const Json& params) {
  const std::optional<doc::StoryId> named = story_of(params);
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The pairs are gathered first and copied afterwards, because copy_into changes the document's
    // stories, which must not happen while the map is being walked.
    std::vector<std::pair<doc::StoryId, doc::StoryId>> pairs;
    if (named) {
      const doc::Story* child = d.story(*named);
      // A named story is refreshed even when it is up to date. One that is missing or not linked
      // adds no pair, and the answer is 0 updated.
      if (child != nullptr && child->link) pairs.emplace_back(child->link->parent, *named);
    } else {
      for (const auto& [id, story] : *d.stories)
        if (story->link && d.story(story->link->parent) != nullptr && out_of_date(d, *story->link))
          pairs.emplace_back(story->link->parent, id);
    }
    for (const auto& [parent, child] : pairs)
      if (auto copied = copy_into(d, parent, child); !copied) return std::unexpected(std::move(copied.error()));
    return Json{{"updated", pairs.size()}};
  });
}

CmdResult unlink(Session& session, const Json& params) {
  const std::optional<doc::StoryId> id = story_of(params);
  if (!id) return std::unexpected(bad(k_unlink, "missing story"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const doc::Story* story = d.story(*id);
    if (story == nullptr) return std::unexpected(bad(k_unlink, "no such story"));
    // Only the link goes; the copied text stays as the child's own. A story without a link is left
    // alone and still answers ok.
    if (story->link) d.story_mut(*id)->link.reset();
    return ok();
  });
}

}  // namespace

// Builds the new child as a separate value and stores it in the last step, so both stories can be
// read unchanged until then.
std::expected<void, EngineError> copy_into(doc::Document& document, doc::StoryId parent, doc::StoryId child) {
  // 1., 2.
  const doc::Story* from = document.story(parent);
  if (from == nullptr) return std::unexpected(bad(k_link, fmt::format("no story {}", parent.value)));
  doc::Story copy = *from;
  // 3.
  const doc::Story* to = document.story(child);
  if (to == nullptr) return std::unexpected(bad(k_link, fmt::format("no story {}", child.value)));
  // 4.
  copy.id = child;
  copy.frames = to->frames;
  copy.file_link = to->file_link;
  // Replaces any link the parent itself had, so the child points at its direct parent and not
  // further up.
  copy.link = doc::StoryLink{.parent = parent, .rev = from->rev};
  // Counts on from the child's own revision, not the parent's. A child at 7 becomes 8, which makes
  // stories linked to this child out of date in their turn.
  copy.rev = to->rev + 1;
  // The copied anchored items would repeat the parent's ids; they are numbered afresh as a paste's
  // are, the text anchors kept, so cross-references still find the parent's.
  const doc::Document source = document;
  object::StoryMap stories;
  object::renumber_anchored_items(document, source, copy, stories);
  *document.story_mut(child) = std::move(copy);
  return {};
}

std::vector<CommandSpec> specs() {
  constexpr std::nullopt_t none = std::nullopt;
  return {
      row(none, k_place, "Place and Link", {"Edit"},
          "{story (parent), rect, spread?} \u2014 a new frame whose story copies the parent and stays linked \u2192 "
          "{id, story}",
          has_doc, place_and_link, true, true),
      row(none, "story.links", "Linked Stories", {}, "{} \u2192 [{story, parent, outOfDate}]", has_doc, links, false,
          false),
      row(none, "story.updateLink", "Update Link", {},
          "{story? (default: every out-of-date linked story)} \u2014 the child takes the parent's current content "
          "(its own edits are replaced)",
          has_doc, update_link, true, true),
      row(none, k_unlink, "Unlink", {}, "{story}", has_doc, unlink, true, true),
  };
}

}  // namespace vt::engine::cmd::linked
