// Placing a page of another layout document, and the import edit it shares with snippets.

#include <filesystem>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/item.h"
#include "doc/page.h"
#include "doc/styles.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/place.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/object/transform.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"
#include "idml/package_basics.h"

namespace vt::engine::cmd::file::place {
namespace json = base::json;

namespace {

constexpr std::string_view k_place = "file.place";

using Names = std::unordered_set<std::string_view>;

/// Appends to `into` a copy of each of `from` whose name `taken` lacks, taking the name, so that a
/// name the source lists twice is brought once.
template <class List, class Into>
void append_missing(const List& from, Names& taken, Into& into) {
  // The set keeps views, not strings, so the entries of `from` must outlive `taken`. With "Red"
  // taken and a source listing "Red", "Blue", "Blue", the first "Blue" is copied and enters the
  // set, and the second fails to insert and is skipped.
  for (const auto& entry : from)
    if (taken.insert(entry.name).second) into.push_back(entry);
}

// The result borrows the names inside `list`: it may be consulted only until that list is changed
// or reallocated.
template <class List>
Names names_of(const List& list) {
  Names names;
  names.reserve(list.size());
  for (const auto& entry : list) names.insert(entry.name);
  return names;
}

/// The visible top-level items of the spread whose horizontal centre falls on page `page`.
std::vector<doc::ItemId> items_on_page(const doc::Spread& spread, std::size_t page) {
  // Each item is compared through one page index, so an item straddling two pages is taken with at
  // most one of them. Its vertical position plays no part, and the spread's item order is kept.
  std::vector<doc::ItemId> kept;
  for (const auto& item : spread.items) {
    if (item->hidden) continue;
    const geom::Rect b = item->bounds();
    if (spread.page_at_x((b.x0 + b.x1) / 2.0) == page) kept.push_back(item->id);
  }
  return kept;
}

}  // namespace

std::expected<std::vector<doc::ItemId>, EngineError> import_items(Session& session, const doc::Document& source,
                                                                  std::span<const doc::ItemId> ids,
                                                                  doc::SpreadRef spread, geom::Vec2 offset,
                                                                  std::string_view command) {
  return session.edit([&](doc::Document& d, doc::Selection& selection)
                          -> std::expected<std::vector<doc::ItemId>, EngineError> {
    // 1. The names are held by the source, which outlives the edit.
    Names swatches = names_of(*d.swatches);
    // New entries are gathered apart from the document's list, because growing that list while
    // `swatches` still views its names could leave those views dangling.
    std::vector<color::Swatch> new_swatches;
    append_missing(*source.swatches, swatches, new_swatches);
    if (!new_swatches.empty()) {
      doc::SwatchList& list = d.swatches_mut();
      list.insert(list.end(), new_swatches.begin(), new_swatches.end());
    }
    // 2.
    Names paragraph = names_of(d.styles->paragraph), character = names_of(d.styles->character);
    // Paragraph and character styles are checked against separate sets, so a paragraph style
    // called "Note" does not keep out a character style of the same name.
    std::vector<doc::ParagraphStyle> new_paragraph;
    std::vector<doc::CharacterStyle> new_character;
    append_missing(source.styles->paragraph, paragraph, new_paragraph);
    append_missing(source.styles->character, character, new_character);
    if (!new_paragraph.empty() || !new_character.empty()) {
      doc::Styles& styles = d.styles_mut();
      for (auto& s : new_paragraph) styles.paragraph.push_back(std::move(s));
      for (auto& s : new_character) styles.character.push_back(std::move(s));
    }
    // 3.
    auto made = object::duplicate_from(d, source, ids, spread, offset.x, offset.y);
    // Swatches and styles are already appended to `d` here. Returning the error from the edit is
    // what keeps them from landing without their items.
    if (!made) return std::unexpected(std::move(made.error()));
    // The offset may carry copies past the finite numbers, which no stored document can hold.
    if (auto finite = object::check_finite(d, *made, command); !finite) return std::unexpected(finite.error());
    // 4.
    selection = doc::Selection::of_items(*made);
    // The selection has to be built first, since this move empties the list of ids.
    return std::move(*made);
  });
}

CmdResult place_layout_page(Session& session, const json::Value& params, std::string_view name,
                            std::span<const std::uint8_t> bytes) {
  // 1. The "path" parameter locates an IDML package's links even when "base64" gave its bytes.
  doc::Document source;
  if (idml::is_idml(bytes, name)) {
    std::optional<std::filesystem::path> location;
    // A "path" that is absent or cannot be read is no refusal here: `location` stays empty and the
    // import goes ahead without it.
    if (const auto given = path_param(params, k_place); given && *given) location = **given;
    auto imported = interchange::import_idml_confined(session.seams(), bytes, location);
    if (!imported) return std::unexpected(bad(k_place, imported.error()));
    source = std::move(*imported);
  } else {
    auto opened = bytes::from_bytes(bytes);
    if (!opened) return std::unexpected(std::move(opened.error()));
    source = std::move(*opened);
  }
  // 2.
  const std::size_t pages = source.page_count();
  const std::uint64_t n = id_param(params, "layoutPage").value_or(1);
  // The range is checked before 1 is subtracted, as 0 would wrap round in the unsigned type. With
  // three pages, 0 and 4 are refused and 3 becomes index 2.
  if (n < 1 || n > pages) return std::unexpected(bad(k_place, fmt::format("the document has {} page(s)", pages)));
  // 3.
  const std::optional<doc::PageLoc> at = source.page_loc(static_cast<std::size_t>(n - 1));
  if (!at || at->spread >= source.spreads->size()) return std::unexpected(bad(k_place, "no such page"));
  const doc::Spread& spread = *(*source.spreads)[at->spread];
  if (at->page >= spread.pages.size()) return std::unexpected(bad(k_place, "no such page"));
  const geom::Rect page = spread.pages[at->page].bounds();
  // 4.
  const std::vector<doc::ItemId> chosen = items_on_page(spread, at->page);
  if (chosen.empty()) return std::unexpected(bad(k_place, fmt::format("page {} has no objects", n)));
  // 5.
  auto target = spread_param(params, k_place);
  if (!target) return std::unexpected(std::move(target.error()));
  // 6.
  const json::Value* x = member(params, "x");
  const json::Value* y = member(params, "y");
  // By default the source page's top-left corner lands on the target's origin; "x" and "y" move it
  // elsewhere only when both are numbers. For a page starting at (612, 0) with x = 36 and y = 36
  // the offset is (-576, 36), so a point at (700, 50) goes to (124, 86).
  geom::Vec2 offset{-page.x0, -page.y0};
  if (x && y && x->is_number() && y->is_number())
    offset = {x->get<double>() - page.x0, y->get<double>() - page.y0};
  // 7. What the grouping below may refuse must not leave the copies behind.
  const DocState* before = session.active();
  if (!before) return std::unexpected(EngineError::no_active_document());
  // Holding the shared handle keeps the document as it was before the import alive until grouping
  // has succeeded.
  const base::Shared<doc::Document> doc_before = before->doc;
  const doc::Selection selection_before = before->selection;
  const std::uint64_t revision_before = before->revision;
  auto made = import_items(session, source, chosen, *target, offset, k_place);
  if (!made) return std::unexpected(std::move(made.error()));
  // 8.
  if (made->size() == 1) return json::Value{{"id", made->front().value}, {"items", 1}};
  // Only several copies reach this point; a single one was answered above with its own id and no
  // group.
  json::Value ids = json::Value::array();
  for (const doc::ItemId id : *made) ids.push_back(id.value);
  auto grouped = session.execute("object.group", json::Value{{"ids", std::move(ids)}});
  if (!grouped) {
    // The state is looked up again instead of reusing `before`, since two commands have run on the
    // session in between.
    if (DocState* state = session.active()) {
      state->doc = doc_before;
      state->selection = selection_before;
      state->revision = revision_before;
    }
    return grouped;
  }
  // "id" names the group while "items" counts the copies inside it, so three copies give one id
  // and 3.
  return json::Value{{"id", grouped->at("id")}, {"items", made->size()}};
}

}  // namespace vt::engine::cmd::file::place
