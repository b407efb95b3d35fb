/*
 * Puts marks into a story's text, fills in the records behind them, and checks or restores the
 * match between the two. A mark and its record are paired by order alone: the k-th mark of a kind
 * belongs to the k-th record of that kind's list. So the insertions first put the mark in through
 * `insert`, then use `marks_before` to find which record now stands for it. `fix_marks` and
 * `check_marks` work on counts per kind, taking the marks in the text as given.
 */
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "base/fault.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_internal.h"

namespace vt::doc {

using namespace story_detail;

namespace {

// The kinds `fix_marks` repairs, in its order; footnotes, endnotes and tables have repairs of
// their own.
constexpr std::array<MarkKind, 5> k_fixed_kinds = {MarkKind::anchor, MarkKind::xref, MarkKind::index_ref,
                                                   MarkKind::editorial, MarkKind::object};

std::string repeated(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// Searches the list for the id and uses the record's index as the mark's ordinal. Id 0 stands for
// no anchor and is turned away before the search.
std::optional<std::size_t> Story::anchor_pos(std::uint64_t anchor) const {
  if (anchor == 0) return std::nullopt;
  const auto it = std::find_if(anchors.begin(), anchors.end(), [&](const auto& a) { return a->id == anchor; });
  if (it == anchors.end()) return std::nullopt;
  return mark_offset(MarkKind::anchor, static_cast<std::size_t>(it - anchors.begin()));
}

std::expected<std::uint64_t, std::string> Story::insert_anchor(std::size_t offset, std::string_view name) {
  // Read before the insertion, because `insert` makes the placeholder record that takes this id;
  // the check below fails if anything else issued an id in between. Zero means the ids have run
  // out, and the story is left untouched.
  const std::uint64_t aid = next_anchor_id();
  if (aid == 0) return std::unexpected(fmt::format("story {}: no text anchor ids left", id.value));
  const std::size_t p = floor_char_boundary(offset);
  const std::size_t before = anchors.size();
  insert(p, MarkedText{mark_bytes(MarkKind::anchor)});
  // Counts only the marks ahead of `p`, so it is the new mark's own index. With anchor marks at
  // bytes 3 and 10, inserting at 7 gives 1, and the old second record moves to 2.
  const std::size_t k = marks_before(MarkKind::anchor, p);
  VT_CHECK(anchors.size() == before + 1 && k < anchors.size(), "an inserted anchor mark has no record");
  VT_CHECK(anchors[k]->id == aid, "an anchor placeholder holds another id");
  anchors[k].make_mut().name = std::string(name);
  return aid;
}

template <class R>
void Story::insert_record(MarkKind kind, std::size_t offset, base::Shared<R> record) {
  const std::size_t p = floor_char_boundary(offset);
  insert(p, MarkedText{mark_bytes(kind)});
  const std::size_t k = marks_before(kind, p);
  // The lambda is compiled for every record list type, so the `if constexpr` keeps the assignment
  // to the one list whose type is `R`. The record given replaces the placeholder that `insert`
  // made.
  with_records(kind, [&]<class L>(RecordList<L>& list) {
    if constexpr (std::is_same_v<L, R>) {
      if (k < list.size()) list[k] = std::move(record);
    }
  });
}

void Story::insert_xref(std::size_t offset, base::Shared<CrossRef> record) {
  insert_record(MarkKind::xref, offset, std::move(record));
}

void Story::insert_index_ref(std::size_t offset, base::Shared<IndexRef> record) {
  insert_record(MarkKind::index_ref, offset, std::move(record));
}

void Story::insert_object(std::size_t offset, base::Shared<AnchoredObject> object) {
  insert_record(MarkKind::object, offset, std::move(object));
}

std::uint64_t Story::insert_editorial(std::size_t offset, std::string_view author, std::string_view text) {
  const std::size_t p = floor_char_boundary(offset);
  insert(p, MarkedText{mark_bytes(MarkKind::editorial)});
  const std::size_t k = marks_before(MarkKind::editorial, p);
  VT_CHECK(k < editorial.size(), "an inserted editorial-note mark has no record");
  EditorialNote& note = editorial[k].make_mut();
  note.author = std::string(author);
  note.text = std::string(text);
  return note.id;
}

void Story::fix_marks() {
  for (MarkKind kind : k_fixed_kinds) {
    const std::size_t n = mark_count(kind);
    const std::size_t have = record_count(kind);
    // Surplus records go from the end, since pairing is by order: with 3 marks and 5 records the
    // first 3 stay and the last 2 are erased. Both counts were taken beforehand, so only one of
    // the two branches can run.
    if (have > n) with_records(kind, [&](auto& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(n), list.end()); });
    // Placing the missing marks' records after every mark appends them, each issuing its id after
    // the one before.
    if (have < n) add_records(len(), repeated(mark_bytes(kind), n - have));
  }
}

// Reports the first kind whose counts differ, or nothing when all five agree. It compares counts
// only, so a record standing in another's place goes unnoticed.
std::optional<std::string> Story::check_marks() const {
  const std::uint64_t sid = id.value;
  const auto count = [&](MarkKind k) { return mark_count(k); };
  if (count(MarkKind::anchor) != anchors.size() || count(MarkKind::xref) != xrefs.size()) {
    return fmt::format("story {}: {} anchor / {} xref marks for {} anchors / {} xrefs", sid, count(MarkKind::anchor),
                       count(MarkKind::xref), anchors.size(), xrefs.size());
  }
  if (count(MarkKind::object) != objects.size()) {
    return fmt::format("story {}: {} object marks for {} anchored objects", sid, count(MarkKind::object),
                       objects.size());
  }
  if (count(MarkKind::editorial) != editorial.size()) {
    return fmt::format("story {}: {} note marks for {} notes", sid, count(MarkKind::editorial), editorial.size());
  }
  if (count(MarkKind::index_ref) != index_refs.size()) {
    return fmt::format("story {}: {} index marks for {} references", sid, count(MarkKind::index_ref),
                       index_refs.size());
  }
  return std::nullopt;
}

}  // namespace vt::doc
