/*
 * Decides where tracked insertions can enclose text and writes tracked deletions at their mark
 * characters. Positions and lengths count UTF-16 units while the text is UTF-8, so loops over text
 * advance a position and a byte offset separately. The lookups are binary searches, which need the
 * story's change runs ordered by position. Those for insertions and sources add to `range_lookups`
 * as they go.
 */
#include "indd/idml/story/changes.h"

#include <algorithm>

#include "base/utf8.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"
#include "indd/idml/story/part.h"
#include "indd/idml/story/ranges.h"

namespace vt::indd::idml::story {

namespace {
constexpr std::uint16_t k_deletion = 1;
constexpr std::uint16_t k_insertion = 2;
}

// Gives the first insertion entry, or null for a change without one. The pointer leads into
// `change.entries` and is good only as long as that vector is unchanged.
const model::story::ChangeEntry* insertion_of(const model::story::ChangeRun& change) {
  const auto e = std::ranges::find(change.entries, k_insertion, &model::story::ChangeEntry::kind);
  return e == change.entries.end() ? nullptr : &*e;
}

// Returns indexes into `s.changes`, in ascending order, of the insertions that cross a boundary
// between runs or sources and can be written around everything they cover. `run_level` must be
// ordered by start, since it is searched by that key below.
std::vector<std::size_t> lifted_changes(const Writer& w, const model::story::Story& s,
                                        std::span<const model::story::TextRun> runs,
                                        std::span<const model::hyperlink::SourceRange* const> run_level) {
  std::vector<std::size_t> out;
  if (s.changes.empty() || runs.empty()) return out;
  const std::size_t first = runs.front().start, last = runs.back().start + runs.back().units();
  std::vector<std::size_t> boundaries, marks;
  std::size_t longest = 0;
  for (std::size_t i = 1; i < runs.size(); ++i) boundaries.push_back(runs[i].start);
  for (const model::hyperlink::SourceRange* r : run_level) {
    boundaries.push_back(r->start);
    boundaries.push_back(r->start + r->length);
    longest = std::max(longest, r->length);
  }
  std::ranges::sort(boundaries);
  for (const model::story::TextRun& r : runs) {
    std::size_t p = r.start;
    for (std::size_t i = 0; i < r.text.size();) {
      const auto d = base::utf8::decode(r.text, i);
      if (d.code_point == 0x0016 || d.code_point == 0xFFFC) marks.push_back(p);
      // A code point from 0x10000 up takes two UTF-16 units: U+1F600 moves `p` by 2 but `i` by its
      // 4 bytes.
      p += d.code_point >= 0x10000 ? 2 : 1;
      i += d.length;
    }
  }
  std::ranges::sort(marks);
  const auto changes_from = std::ranges::lower_bound(s.changes, first, {}, [&](const model::story::ChangeRun& c) {
    ++w.range_lookups;
    return c.start;
  });
  for (auto c = changes_from; c != s.changes.end() && c->start < last; ++c) {
    ++w.range_lookups;
    const std::size_t start = c->start, end = c->start + c->length;
    // A change reaching past the last run cannot be closed within these runs. One that starts
    // before the first run was already passed over by the search above.
    if (c->length == 0 || end > last || !insertion_of(*c)) continue;
    // Only a boundary strictly inside counts: a change over 10 to 15 needs one at 11 to 14.
    // Without it the change splits nothing and is not listed.
    if (const auto v = std::ranges::upper_bound(boundaries, start); v == boundaries.end() || *v >= end) continue;
    if (const auto m = s.xml_markers.lower_bound(start); m != s.xml_markers.end() && m->first < end) continue;
    if (const auto m = std::ranges::lower_bound(marks, start); m != marks.end() && *m < end) continue;
    // Only sources overlapping the change can conflict with it; none starts more than the longest
    // source's length before it.
    const auto conflicts = [&](const model::hyperlink::SourceRange& r) {
      const std::size_t from = r.start, to = r.start + r.length;
      const bool contains = from <= start && end <= to, inside = start <= from && to <= end, apart = from >= end || start >= to;
      return (contains && from == start && c->length < r.length) || (!contains && !inside && !apart);
    };
    bool conflict = false;
    // The subtraction is clamped at 0 because the positions are unsigned: with a start of 10 and a
    // longest source of 30 it would wrap to a huge value and the search would miss every source.
    for (auto r = std::ranges::lower_bound(run_level, start > longest ? start - longest : 0, {},
                                           [](const model::hyperlink::SourceRange* q) { return q->start; });
         r != run_level.end() && (*r)->start < end && !conflict; ++r) {
      ++w.range_lookups;
      conflict = conflicts(**r);
    }
    if (!conflict) out.push_back(static_cast<std::size_t>(c - s.changes.begin()));
  }
  return out;
}

// Finds the insertion that covers the whole of `from` to `from + length`, and refuses it when the
// stretch holds a mark character or an XML marker. `rest` is the text beginning at `from`; if it
// ends before the stretch does, there is no result.
std::optional<std::size_t> holding_change(const Writer& w, const model::story::Story& s, std::size_t from,
                                          std::size_t length, std::string_view rest) {
  const std::size_t to = from + length;
  // Searching by end finds the first change ending after `from`: one over 10 to 20 is found for 19
  // but not for 20, which is already outside it.
  const auto c = std::ranges::upper_bound(s.changes, from, {}, [&](const model::story::ChangeRun& r) {
    ++w.range_lookups;
    return r.start + r.length;
  });
  if (c == s.changes.end() || c->start > from || c->start + c->length < to || !insertion_of(*c)) return std::nullopt;
  for (std::size_t p = from, i = 0; p < to;) {
    if (i >= rest.size()) return std::nullopt;
    const auto d = base::utf8::decode(rest, i);
    if (d.code_point == 0x0016 || d.code_point == 0xFFFC) return std::nullopt;
    p += d.code_point >= 0x10000 ? 2 : 1;
    i += d.length;
  }
  if (const auto m = s.xml_markers.lower_bound(from); m != s.xml_markers.end() && m->first < to) return std::nullopt;
  return static_cast<std::size_t>(c - s.changes.begin());
}

// Picks up the case `lifted_changes` turns down, an insertion that starts exactly with a source
// and is shorter. A change of 10 units at the start of a source of 15 gives its entry; one of 15
// gives null.
const model::story::ChangeEntry* insertion_at_source(const Writer& w, const model::story::Story& s, std::size_t at,
                                                     std::size_t length) {
  const auto c = std::ranges::lower_bound(s.changes, at, {}, [&](const model::story::ChangeRun& r) {
    ++w.range_lookups;
    return r.start;
  });
  if (c == s.changes.end() || c->start != at || c->length >= length) return nullptr;
  return insertion_of(*c);
}

void change_attrs(const Writer& w, vt::idml::xml::Xml& x, const model::story::ChangeEntry& entry, std::string_view type) {
  // A date the four-digit year cannot carry is left out rather than written wrong.
  if (const auto date = format::link_time(static_cast<std::int64_t>(entry.date), w.document.xmp_dates)) x.attr("Date", *date);
  x.attr("ChangeType", type);
  const auto [user, applied] = document_user(w.document, entry.user);
  x.attr("UserName", user).attr("AppliedDocumentUser", applied);
}

void deleted_text_mark(const Writer& w, vt::idml::xml::Xml& x, const Mark& m) {
  const auto& changes = m.story.changes;
  // The change runs are ordered by position: those starting here are found by binary search.
  auto change = std::ranges::lower_bound(changes, m.at, {}, &model::story::ChangeRun::start);
  std::size_t entry = 0;
  // Hands out the deletion entries at this position one per call, across all change runs that
  // start here. `change` and `entry` keep the place between calls, and `entry` returns to 0 only
  // on moving to the next run. With entries (insertion, deletion) in one run and (deletion) in the
  // next, the calls give the first run's second entry, then the next run's first, then null.
  const auto next_entry = [&]() -> const model::story::ChangeEntry* {
    for (; change != changes.end() && change->start == m.at; ++change, entry = 0)
      for (; entry < change->entries.size(); ++entry)
        if (change->entries[entry].kind == k_deletion) return &change->entries[entry++];
    return nullptr;
  };
  // Deletions and entries are paired by order alone. When the entries run out, the remaining
  // deletions are still written, with a change type but no date or user.
  for (const model::story::Deletion& deletion : m.story.deletions.at(m.at)) {
    x.start("Change");
    if (const model::story::ChangeEntry* e = next_entry()) change_attrs(w, x, *e, "DeletedText");
    else x.attr("ChangeType", "DeletedText");
    ranges(w, x, deletion.runs, m.story, m.base_id, false);
    x.end();
  }
}

}  // namespace vt::indd::idml::story
