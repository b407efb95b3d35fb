/*
 * Carries out the commands that insert, delete, move, duplicate, rotate and select pages or
 * spreads and give pages a parent. The handlers read their JSON parameters first and then change
 * the document inside a lambda handed to session.edit; select_page alone writes the session's
 * document state directly, since it touches only the selection. Spread indices are checked against
 * the document inside the lambda, before a spread is read or changed. Page numbers arrive from 0
 * in some commands and from 1 in others, and are brought to 0-based indices before they reach the
 * document functions.
 */
#include "engine/cmd/layout/pages.h"

#include "base/json.h"

#include <fmt/format.h>

#include "doc/pagination.h"
#include "doc/parents.h"
#include "engine/cmd/layout/parents.h"
#include "engine/cmd/object/duplicate.h"
#include "engine/cmd/layout/member.h"
#include "engine/cmd/readers.h"
#include "engine/session.h"

namespace vt::engine::cmd::layout::pages {
namespace json = base::json;
namespace {

/// The array's non-negative integers in order; empty for anything else.
std::vector<std::size_t> page_list(const json::Value& params) {
  // Entries that are not non-negative integers are skipped rather than refused, so [0, "x", -1, 3]
  // gives {0, 3}. Order and duplicates are kept as given.
  std::vector<std::size_t> out;
  const json::Value* v = member(params, "pages");
  if (!v || !v->is_array()) return out;
  for (const json::Value& e : *v)
    if (is_index(e)) {
      // Where size_t is narrower than 64 bits, a plain cast would wrap a huge number onto a real
      // page: 4294967296 would become 0. Clamping keeps it out of range instead.
      const auto n = e.get<std::uint64_t>();
      out.push_back(n > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(n));
    }
  return out;
}

// An absent key, null, a negative number and a wrong type all give nullopt. Callers therefore
// either fall back to a default or report the key as missing, without telling these cases apart.
std::optional<std::uint64_t> index_or_absent(const json::Value& params, std::string_view key) {
  const json::Value* v = member(params, key);
  if (v && is_index(*v)) return v->get<std::uint64_t>();
  return std::nullopt;
}

EngineError doc_error(const doc::DocError& e) { return EngineError::from(e); }

}  // namespace

CmdResult insert(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.pages.insert";
  std::size_t count = 1;
  // Null counts as not given and leaves one page. The range is tested on the 64-bit value before
  // it is narrowed to size_t.
  if (const json::Value* c = member(params, "count"); c && !c->is_null()) {
    if (!is_index(*c) || c->get<std::uint64_t>() < 1 || c->get<std::uint64_t>() > k_max_pages)
      return std::unexpected(bad(id, fmt::format("count {}: 1 to 9999 pages", shown(*c))));
    count = c->get<std::size_t>();
  }
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  const doc::Document& current = *(*got)->doc;
  const std::size_t n = current.page_count();
  const json::Value* after = member(params, "after");
  const json::Value* before = member(params, "before");
  // Presence decides here, not value: a null `after` or `before` counts as given and is then
  // refused as no page index.
  if (after && before) return std::unexpected(bad(id, "give `after` or `before`, not both"));
  const auto not_a_page = [&](std::string_view key, const json::Value& v) {
    return std::unexpected(bad(id, fmt::format("`{}` must be the index of one of the {} pages, not {}", key, n, shown(v))));
  };
  std::optional<std::size_t> position;  // insert after this page; none: at the start
  if (after) {
    if (!is_index(*after)) return not_a_page("after", *after);
    const std::uint64_t a = after->get<std::uint64_t>();
    // A number past the end means the last page: with 5 pages, `after` 9 becomes 4. `before` is
    // not clamped and has to name an existing page.
    position = n == 0 ? 0 : static_cast<std::size_t>(a < n - 1 ? a : n - 1);
  } else if (before) {
    if (!is_index(*before) || before->get<std::uint64_t>() >= n) return not_a_page("before", *before);
    const auto b = before->get<std::size_t>();
    // insert_pages takes the page to insert after, so `before` 3 becomes after 2. `before` 0 has
    // no page in front of it and leaves the position empty, which means the start.
    if (b > 0) position = b - 1;
  } else {
    position = n == 0 ? 0 : n - 1;
  }
  auto ref = parents::parent_ref(id, current, member(params, "parent"));
  if (!ref) return std::unexpected(std::move(ref.error()));
  std::optional<doc::SpreadId> parent = ref->parent();
  // Leaving the key out gives the new pages the first parent in the list, whereas null or "[None]"
  // gives them none. This is why the kind is tested and not just parent(), which is empty in both
  // cases.
  if (ref->kind == parents::ParentRef::Kind::not_given && !current.parents->empty())
    parent = (*current.parents)[0]->id;
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const std::vector<doc::PageId> made = doc::insert_pages(d, position, count, parent);
    return json::Value{{"pages", made.size()}, {"total", d.page_count()}};
  });
}

CmdResult remove(Session& session, const json::Value& params) {
  const std::vector<std::size_t> list = page_list(params);
  return session.edit([&](doc::Document& d, doc::Selection& selection) -> CmdResult {
    if (auto done = doc::delete_pages(d, list); !done) return std::unexpected(doc_error(done.error()));
    // The selection may still name things that went with the pages, so each part is looked up
    // again after the deletion. The page is an index and is dropped only when past the end: with
    // index 4 selected, going from 5 pages to 4 clears it.
    std::erase_if(selection.items, [&](doc::ItemId item) { return d.item(item) == nullptr; });
    if (selection.key && d.item(*selection.key) == nullptr) selection.key.reset();
    if (selection.text && d.story(selection.text->story) == nullptr) selection.text.reset();
    if (selection.page && *selection.page >= d.page_count()) selection.page.reset();
    return ok();
  });
}

CmdResult move(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.pages.move";
  const auto from = index_or_absent(params, "from");
  if (!from) return std::unexpected(bad(id, "missing from"));
  const auto to = index_or_absent(params, "to");
  if (!to) return std::unexpected(bad(id, "missing to"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto done = doc::move_page(d, *from, *to); !done) return std::unexpected(doc_error(done.error()));
    return ok();
  });
}

CmdResult duplicate_spread(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.pages.duplicateSpread";
  const std::uint64_t spread_index = index_or_absent(params, "spread").value_or(0);
  const bool at_end = bool_or(params, "atEnd", false);
  const std::optional<std::uint64_t> to = index_or_absent(params, "to");
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (spread_index >= d.spreads->size()) return std::unexpected(bad(id, "no such spread"));
    if (to && *to > d.page_count()) return std::unexpected(bad(id, "no such page"));
    // A copy, not a reference: inserting pages and spread_mut below change the document while the
    // source's pages and items are still being read.
    const doc::Spread source = *(*d.spreads)[spread_index];
    const std::size_t n = source.pages.size();
    const std::size_t first = d.first_page_of_spread(spread_index);
    const std::size_t p = at_end ? d.page_count() : first + n;
    // All the copied pages get the parent of the spread's first page. The test for an empty spread
    // must come first, as front() needs a page.
    const std::optional<doc::SpreadId> parent = n == 0 ? std::nullopt : source.pages.front().parent;
    if (n > 0) {
      const std::optional<std::size_t> after = p == 0 ? std::nullopt : std::optional<std::size_t>(p - 1);
      (void)doc::insert_pages(d, after, n, parent);
    }
    for (std::size_t k = 0; k < n; ++k) {
      // The location is looked up for each page, since consecutive page indices may lie in
      // different spreads.
      const auto loc = d.page_loc(p + k);
      if (!loc) return std::unexpected(bad(id, "insert failed"));
      doc::Spread& target = d.spread_mut(loc->spread);
      doc::Page& page = target.pages[loc->page];
      const doc::Page& from = source.pages[k];
      page.width = from.width;
      page.height = from.height;
      page.margins = from.margins;
      page.liquid = from.liquid;
      page.columns = page.columns_from(from);
      page.guides = from.guides;
      // Vertical guides move by the distance between the two pages' x, so they keep their place
      // relative to the page: from x 0 to x 612, a guide at 100 goes to 712. Horizontal guides
      // need no shift.
      const double shift = page.x - from.x;
      for (doc::Guide& g : page.guides)
        if (g.orientation == doc::Orientation::vertical) g.position += shift;
      target.relayout();
    }
    std::vector<doc::ItemId> ids;
    for (const auto& item : source.items) ids.push_back(item->id);
    if (!ids.empty()) {
      // Taken after the pages exist and before any item is copied, so duplicate_from reads from a
      // document that stays fixed while it writes into `d`.
      const doc::Document snapshot = d;
      const auto loc = d.page_loc(p);
      if (!loc) return std::unexpected(bad(id, "insert failed"));
      auto copied = object::duplicate_from(d, snapshot, ids, doc::SpreadRef::doc_spread(loc->spread), 0.0, 0.0);
      if (!copied) return std::unexpected(std::move(copied.error()));
    }
    if (to) {
      const auto move_one = [&](std::size_t from, std::size_t where) -> std::expected<void, doc::DocError> {
        return doc::move_page(d, from, where);
      };
      // Moving towards the front, the first copy goes first, because the copies behind it keep
      // their indices. With two copies at 4 and `to` 1, the moves are 4 to 1, then 5 to 2.
      if (p >= *to) {
        for (std::size_t j = 0; j < n; ++j)
          if (auto done = move_one(p + j, *to + j); !done) return std::unexpected(doc_error(done.error()));
      } else {
        // Moving towards the end, the last copy goes first, so that those before it stay where
        // they are. With two copies at 2 and `to` 5, the moves are 3 to 6, then 2 to 5.
        for (std::size_t j = n; j-- > 0;)
          if (auto done = move_one(p + j, *to + j); !done) return std::unexpected(doc_error(done.error()));
      }
    }
    return json::Value{{"page", to ? *to : p}};
  });
}

CmdResult apply_parent(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.pages.applyParent";
  const std::vector<std::size_t> list = page_list(params);
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  auto ref = parents::parent_ref(id, *(*got)->doc, member(params, "parent"));
  if (!ref) return std::unexpected(std::move(ref.error()));
  // An absent `parent` and null both end up as no parent here, unlike in insert.
  const std::optional<doc::SpreadId> parent = ref->parent();
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto done = doc::apply_parent(d, list, parent); !done) return std::unexpected(doc_error(done.error()));
    return ok();
  });
}

CmdResult to_spread(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.pages.toSpread";
  const auto page = index_or_absent(params, "page");
  // Pages count from 1 in this command, so 0 is refused before the subtraction below could wrap
  // round.
  if (!page || *page == 0) return std::unexpected(bad(id, "missing page"));
  const auto spread = index_or_absent(params, "spread");
  if (!spread) return std::unexpected(bad(id, "missing spread"));
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto done = doc::page_to_spread(d, *page - 1, *spread); !done) return std::unexpected(doc_error(done.error()));
    return json::Value{{"spreads", d.spreads->size()}};
  });
}

CmdResult spread_shuffle(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.spreadShuffle";
  const std::uint64_t spread = index_or_absent(params, "spread").value_or(0);
  const json::Value* allow_value = member(params, "allow");
  // Only an explicit false turns shuffling off; an absent or non-boolean value allows it. Pages
  // are redistributed only when it is allowed.
  const bool allow = !(allow_value && allow_value->is_boolean() && !allow_value->get<bool>());
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (spread >= d.spreads->size()) return std::unexpected(bad(id, "no such spread"));
    d.spread_mut(spread).allow_shuffle = allow;
    if (allow) doc::repaginate(d);
    return ok();
  });
}

CmdResult rotate_spread_view(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.rotateSpreadView";
  const std::uint64_t spread = index_or_absent(params, "spread").value_or(0);
  // Quarter turns modulo 4, taken from the whole 64-bit range of either sign.
  std::uint8_t turn = 1;
  bool clear = false;
  if (const json::Value* a = member(params, "angle")) {
    const auto refuse = [&] { return std::unexpected(bad(id, "angle must be an integer multiple of 90 degrees")); };
    // Unsigned values are taken first, so that those above the int64_t range are not read as
    // signed. 450 gives 5 quarter turns, which is 1.
    if (a->is_number_unsigned()) {
      const std::uint64_t u = a->get<std::uint64_t>();
      if (u % 90 != 0) return refuse();
      turn = static_cast<std::uint8_t>((u / 90) % 4);
      clear = u == 0;
    } else if (a->is_number_integer()) {
      const std::int64_t i = a->get<std::int64_t>();
      if (i % 90 != 0) return refuse();
      // The remainder of a negative number is negative or zero in C++, so 4 is added before the
      // second modulo: -90 gives -1, then 3.
      turn = static_cast<std::uint8_t>((((i / 90) % 4) + 4) % 4);
      clear = i == 0;
    } else {
      return refuse();
    }
  }
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (spread >= d.spreads->size()) return std::unexpected(bad(id, "no such spread"));
    doc::Spread& s = d.spread_mut(spread);
    if (s.pages.empty()) return std::unexpected(bad(id, "empty spread"));
    std::uint8_t& r = s.pages.front().view_rotation;
    // Turns add up: 270 degrees plus 90 returns to 0. Angle 0 resets the rotation, while 360 is a
    // turn of 0 and leaves it as it was. The first page holds the value for the spread.
    r = clear ? 0 : static_cast<std::uint8_t>((r % 4 + turn) % 4);
    return json::Value{{"rotation", r * 90}};
  });
}

CmdResult select_page(Session& session, const json::Value& params) {
  constexpr std::string_view id = "layout.selectPage";
  auto got = session.doc();
  if (!got) return std::unexpected(std::move(got.error()));
  DocState& state = **got;
  const doc::Document& d = *state.doc;
  const std::size_t n = d.page_count();
  std::optional<std::uint64_t> page;
  if (const json::Value* v = member(params, "page"); v && !v->is_null()) {
    if (!is_index(*v) || v->get<std::uint64_t>() < 1 || v->get<std::uint64_t>() > n)
      return std::unexpected(bad(id, fmt::format("`page`: 1\u2013{}", n)));
    page = v->get<std::uint64_t>();
  }
  std::vector<doc::ItemId> ids;
  if (const json::Value* v = member(params, "ids"); v && v->is_array())
    for (const json::Value& e : *v)
      if (is_index(e) && d.item(doc::ItemId{e.get<std::uint64_t>()}) != nullptr) ids.push_back(doc::ItemId{e.get<std::uint64_t>()});
  if (page) {
    // This assignment replaces the whole selection, so the page has to be set after it. Ids
    // without an item were dropped above. Without a page, the ids are ignored and the selected
    // items stay.
    state.selection = doc::Selection::of_items(std::move(ids));
    state.selection.page = static_cast<std::size_t>(*page - 1);
  } else {
    state.selection.page.reset();
  }
  state.bump_revision();
  return json::Value{{"page", page ? json::Value(*page) : json::Value()}};
}

}  // namespace vt::engine::cmd::layout::pages
