#include "base/json.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <utility>
#include <variant>

#include "doc/assets.h"
#include "doc/item.h"
#include "doc/item_batch.h"
#include "doc/page.h"
#include "doc/story.h"
#include "doc/story_assets.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "geom/shapes.h"

namespace vt::engine::cmd::edit {
namespace json = base::json;
namespace {

/// The stories of the text frames among `items`, members and nested items included, each once in
/// order of first meeting, with the frames of each met.
struct FramesMet {
  std::vector<doc::StoryId> order;
  std::map<doc::StoryId, std::set<doc::ItemId>> frames;

  void walk(const doc::ItemList& items) {
    for (const auto& item : items) take(*item);
  }

  void take(const doc::Item& item) {
    if (const auto* text = item.content.text_frame()) {
      auto [at, fresh] = frames.try_emplace(text->story);
      if (fresh) order.push_back(text->story);
      at->second.insert(item.id);
    }
    if (const auto* group = item.content.group()) walk(group->items);
  }
};

/// The clipboard item of the item found with the id: placed on the spread as it was shown; with
/// `content`, a placed graphic becomes a frame of its own, exactly the image. A top-level item that
/// comes over as it is stays shared with the document (its first change there unshares it), so a
/// copy writes no item and holds no second one in memory.
base::Shared<doc::Item> clip_item(const doc::Document& d, doc::ItemId id, const doc::PlacedItem& found, bool content) {
  const doc::Item& item = *found.item;
  const auto* graphic = item.content.graphic();
  if (found.depth == 1 && !(content && graphic)) return d.spread(found.spread)->items[found.top];
  const geom::Affine parent = found.depth == 1 ? geom::Affine::identity() : d.parent_xf(*d.find(id));
  if (!content || !graphic) {
    doc::Item copy = item;
    copy.xf = parent * item.xf;
    return base::Shared<doc::Item>(std::move(copy));
  }
  doc::Item frame = doc::Item::make(item.id, item.layer, doc::Shape::rectangle,
                                    geom::shapes::rectangle({0, 0, graphic->size[0], graphic->size[1]}));
  frame.xf = parent * item.xf * graphic->xf;
  doc::Graphic image = *graphic;
  image.xf = geom::Affine::identity();
  image.crop = {};
  image.auto_fit = doc::Fitting::none;
  frame.content.kind = std::move(image);
  return base::Shared<doc::Item>(std::move(frame));
}

/// Whether an id is named twice: selections are mostly in the order their items were made.
bool repeats(std::span<const doc::ItemId> ids) {
  const auto not_rising = [](doc::ItemId a, doc::ItemId b) { return a.value >= b.value; };
  if (std::adjacent_find(ids.begin(), ids.end(), not_rising) == ids.end()) return false;
  std::vector<doc::ItemId> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end(), [](doc::ItemId a, doc::ItemId b) { return a.value < b.value; });
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

/// The stored text copied from the selection: none without a text range or its text.
std::optional<ClipboardText> selected_text(const DocState& state) {
  const std::optional<doc::TextSel>& text = state.selection.text;
  if (!text || text->is_caret()) return std::nullopt;
  const doc::Story* story = state.doc->text_story(text->story, text->cell);
  if (!story) return std::nullopt;
  const auto [low, high] = text->range();
  doc::Story fragment = story->extract(low, high);
  std::string shown = plain(fragment);
  return ClipboardText{base::Shared<doc::Story>(std::move(fragment)), std::move(shown), state.view_id,
                       state.doc->styles, state.doc->swatches};
}

}  // namespace

std::string lf_only(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

std::size_t mark_at(std::string_view text, std::size_t i) noexcept {
  // U+E000 to U+E1FF are EE 80 80 to EE 87 BF.
  const bool mark = static_cast<unsigned char>(text[i]) == 0xEE && i + 2 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x87;
  return mark ? 3 : 0;
}

std::string plain(const doc::Story& story) {
  const std::string text = story.text();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::size_t mark = mark_at(text, i)) {
      i += mark - 1;
      continue;
    }
    // U+2028 is E2 80 A8.
    if (text[i] == '\xE2' && text.compare(i, 3, "\xE2\x80\xA8") == 0) {
      out += '\n';
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

double paste_origin(const doc::Spread& spread) {
  for (const doc::Page& page : spread.pages)
    if (page.side != doc::PageSide::single) return spread.spine_x();
  return spread.bounds().x0;
}

std::expected<doc::Document, EngineError> clip_doc(const Session& session) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  const DocState& state = **found;
  const doc::Document& source = *state.doc;
  doc::Document clip = source;

  doc::ItemList items;
  // One pass over the selection: each item's stories and assets are read while it is at hand,
  // rather than in a walk of their own over every copied item.
  FramesMet met;
  std::set<doc::AssetId> used;
  const doc::AssetVisitor use = [&used](doc::AssetId id) { used.insert(id); };
  bool complete = true;
  // An id selected twice is copied once: the clipboard document holds each id once.
  const std::span<const doc::ItemId> selected = state.selection.items;
  const bool twice = repeats(selected);
  doc::ItemIdSet taken;
  const bool held = !clip.spreads->empty();
  doc::find_placed_each(source, selected, [&](std::size_t k, const std::optional<doc::PlacedItem>& placed) {
    const doc::ItemId id = selected[k];
    if (!placed || (twice && !taken.insert(id).second)) return;
    base::Shared<doc::Item> item = clip_item(source, id, *placed, state.selection.content);
    met.take(*item);
    // Without a spread to hold them the copied items go, and so do their assets.
    if (held) complete = doc::item_refs(*item, use) && complete;
    items.emplace_back(std::move(item));
  });

  // The spreads keep their pages and settings. Each one holding items is made again without them
  // rather than unshared and emptied: unsharing would copy its item list, a cost that grows with the
  // document, not with what was copied. Every field but the items is taken over; the binding stops
  // compiling when Spread gains a field, so that it is taken over too.
  const auto empty_all = [](base::Shared<doc::SpreadList>& list) {
    for (auto& spread : list.make_mut()) {
      if (spread->items.empty()) continue;
      [[maybe_unused]] const auto& [id, pages, items, parent, allow_shuffle] = *spread;
      spread = base::Shared<doc::Spread>(
          doc::Spread{.id = id, .pages = pages, .items = {}, .parent = parent, .allow_shuffle = allow_shuffle});
    }
  };
  empty_all(clip.spreads);
  empty_all(clip.parents);
  if (!clip.spreads->empty()) clip.spreads.make_mut().front().make_mut().items = std::move(items);
  clip.forget_item_index();

  // Only the stories of copied frames, each with just those frames: work by what was copied.
  doc::StoryMap stories;
  for (doc::StoryId id : met.order) {
    const doc::Story* story = source.story(id);
    if (!story) continue;
    doc::Story kept = *story;
    // The thread stays shared with the source when every frame of it was copied.
    const auto dropped = [&](doc::ItemId f) { return !met.frames[id].contains(f); };
    if (std::ranges::any_of(std::as_const(kept.frames), dropped)) std::erase_if(kept.frames.mut(), dropped);
    complete = doc::story_refs(kept, use) && complete;
    stories.emplace(id, base::Shared<doc::Story>(std::move(kept)));
  }
  clip.stories = base::Shared<doc::StoryMap>(std::move(stories));

  // What `used_assets` of the clipboard document answers: its items are those copied, its stories
  // those met, and it holds the source's assets until replaced here.
  if (!complete) {
    used.clear();
    for (const auto& [id, asset] : *source.assets) used.insert(id);
  }
  doc::AssetMap assets;
  for (doc::AssetId id : used)
    if (auto at = source.assets->find(id); at != source.assets->end()) assets.emplace(id, at->second);
  clip.assets = base::Shared<doc::AssetMap>(std::move(assets));
  clip.hyperlinks.clear();
  clip.bookmarks.clear();
  return clip;
}

std::expected<void, EngineError> copy_items(Session& session) {
  auto clip = clip_doc(session);
  if (!clip) return std::unexpected(std::move(clip.error()));
  const DocState& state = *session.active();
  double origin = 0.0;
  for (doc::ItemId id : state.selection.items) {
    const std::optional<doc::PlacedItem> found = doc::find_placed(*state.doc, id);
    if (!found) continue;
    if (const doc::Spread* spread = state.doc->spread(found->spread)) origin = paste_origin(*spread);
    break;
  }
  session.clipboard_document = base::Shared<doc::Document>(std::move(*clip));
  session.clipboard_origin = origin;
  session.clipboard_source = state.view_id;
  return {};
}

std::expected<std::optional<std::string>, EngineError> copy_text(Session& session) {
  auto found = session.doc();
  if (!found) return std::unexpected(std::move(found.error()));
  std::optional<ClipboardText> copied = selected_text(**found);
  if (!copied) return std::nullopt;
  std::string shown = copied->text;
  session.clipboard_text = std::move(*copied);
  return shown;
}

std::string copied_objects_text(const Session& session) {
  if (!session.clipboard_document) return std::string(k_object_replacement);
  const doc::Document& clip = **session.clipboard_document;
  FramesMet met;
  if (!clip.spreads->empty()) met.walk(clip.spreads->front()->items);
  std::string out;
  for (doc::StoryId id : met.order) {
    const doc::Story* story = clip.story(id);
    if (!story) continue;
    const std::string text = plain(*story);
    if (text.empty()) continue;
    if (!out.empty()) out += '\n';
    out += text;
  }
  return out.empty() ? std::string(k_object_replacement) : out;
}

bool is_objects_placeholder(const Session& session, std::string_view text) {
  return !session.clipboard_text && session.clipboard_document &&
         lf_only(text) == lf_only(copied_objects_text(session));
}

CmdResult copy(Session& session, const json::Value&) {
  // 1.
  auto text = copy_text(session);
  if (!text) return std::unexpected(std::move(text.error()));
  if (*text) return json::Value{{"text", std::move(**text)}};
  // 2.
  if (auto copied = copy_items(session); !copied) return std::unexpected(std::move(copied.error()));
  session.clipboard_text.reset();
  return ok();
}

CmdResult cut(Session& session, const json::Value&) {
  // 1. The deletion is the text family's, reached through the command runner; a failure leaves
  // the text copied.
  auto text = copy_text(session);
  if (!text) return std::unexpected(std::move(text.error()));
  if (*text) {
    if (auto deleted = session.execute("text.delete", json::Value::object()); !deleted)
      return std::unexpected(std::move(deleted.error()));
    return json::Value{{"text", std::move(**text)}};
  }
  // 2. The clear acts on what was copied, the selection: named ids would delete items never
  // copied, and would turn a content selection's emptying of frames into their removal.
  if (auto copied = copy_items(session); !copied) return std::unexpected(std::move(copied.error()));
  session.clipboard_text.reset();
  return session.execute("edit.clear", json::Value::object());
}

CmdResult duplicate(Session& session, const json::Value&) {
  return session.execute("transform.move", json::Value{{"dx", 12.0}, {"dy", 12.0}, {"copy", true}});
}

}  // namespace vt::engine::cmd::edit
