/*
 * Replaces matches inside a story while keeping the records behind its marks. `replace_span` tries
 * to change all matches of a text in one edit and declines where formats, tables or marks could
 * make the result differ from single replacements. `splice` changes one match: it builds the new
 * text as pieces, literal text or slices extracted from an unchanged copy of the story, and
 * inserts them in order. Its offsets come from that copy, so the matches of a story have to be
 * spliced from the last to the first.
 */
#include "engine/cmd/find/splice.h"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"

namespace vt::engine::cmd::find {
namespace grep = compose::grep;

namespace {

/// Literal text, or a slice of the source.
struct Piece {
  // Used only while `slice` is empty.
  std::string text;
  std::optional<doc::Story> slice;
};

// The kinds whose record ids `splice` carries over its delete and reinsert.
constexpr std::array<doc::MarkKind, 4> k_kinds_with_ids = {doc::MarkKind::footnote, doc::MarkKind::endnote,
                                                           doc::MarkKind::anchor, doc::MarkKind::editorial};

/// The offsets of the record marks in a text, for each kind.
using Marks = std::array<std::vector<std::size_t>, doc::k_mark_kinds>;
// The byte EE leads the UTF-8 form of U+E000 to U+EFFF and is never a continuation byte, so in
// valid text each hit is the start of a character. Only code points known to `mark_kind_of` are
// kept.
Marks marks_in(std::string_view text) {
  Marks out;
  for (std::size_t i = text.find('\xEE'); i != std::string_view::npos && i < text.size(); i = text.find('\xEE', i + 1)) {
    const auto d = base::utf8::decode(text, i);
    if (const auto kind = doc::mark_kind_of(d.code_point)) out[static_cast<std::size_t>(*kind)].push_back(i);
  }
  return out;
}

// For a record type declared without ids, `f` is not called at all.
template <class F>
void with_id_records(const doc::Story& story, doc::MarkKind kind, F&& f) {
  story.with_records(kind, [&]<class R>(const doc::RecordList<R>& list) {
    if constexpr (doc::MarkRecordTraits<R>::ids != doc::MarkIds::none) f(doc::record_ids(list));
  });
}

/// Gives the `count` records of the kind from `first` on the ids of `slice`'s records where those
/// were among the ones deleted, each id once.
void restore_ids(doc::Story& story, doc::MarkKind kind, std::size_t first, const doc::Story& slice,
                 std::unordered_set<std::uint64_t>& deleted) {
  // Stays empty for a kind without ids, and the loop below then has nothing to do.
  std::vector<std::uint64_t> wanted;
  with_id_records(slice, kind, [&](std::vector<std::uint64_t> ids) { wanted = std::move(ids); });
  story.with_records(kind, [&]<class R>(doc::RecordList<R>& list) {
    if constexpr (doc::MarkRecordTraits<R>::ids != doc::MarkIds::none) {
      // The slice went in as one block, so its record k is now record `first + k` of the story.
      for (std::size_t k = 0; k < wanted.size() && first + k < list.size(); ++k) {
        // Erasing an id on its first use gives it to one holder only: when the replacement repeats
        // a group, the second copy finds the id gone and keeps the one it has.
        if (deleted.erase(wanted[k]) == 0) continue;
        if (doc::MarkRecordTraits<R>::id(*list[first + k]) != wanted[k]) list[first + k].make_mut().id = wanted[k];
      }
    }
  });
}

}  // namespace

// Keeps the start offset of each run beside the runs: lengths 3, 4 and 2 give the starts 0, 3 and
// 7.
RunIndex::RunIndex(const doc::Story& story) : runs_(story.runs()) {
  starts_.reserve(runs_.size());
  std::size_t at = 0;
  for (const doc::CharRun& r : runs_) {
    starts_.push_back(at);
    at += r.len;
  }
}

// Null means an empty range or one that crosses a run border, even between runs of equal format,
// so a caller may read it only as "not known to be uniform".
const doc::CharFormat* RunIndex::uniform(std::size_t start, std::size_t end) const {
  if (start >= end || starts_.empty()) return nullptr;
  // Finds the first run starting after `start`; the one before it holds `start`. With starts 0, 3
  // and 7 and `start` 3 that gives run 1, which ends at 7: [3, 7) is uniform and [3, 8) is not.
  // The first start is 0, so k cannot go below zero.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), start);
  const auto k = static_cast<std::size_t>(after - starts_.begin()) - 1;
  return end <= starts_[k] + runs_[k].len ? &runs_[k].format : nullptr;
}

std::expected<std::size_t, std::string> splice(doc::Story& story, const doc::Story& source, const RunIndex& runs,
                                               const grep::GroupMatch& match,
                                               std::span<const grep::ReplacementPart> parts) {
  const grep::Range r = match.range();
  // The record marks of the match, in order for each kind, for the literal text to take.
  Marks marks = marks_in(source.slice(r.start, r.end));
  // `marks_in` counted from the start of the match; the extraction below needs offsets in
  // `source`.
  for (auto& kind : marks)
    for (std::size_t& at : kind) at += r.start;
  std::array<std::size_t, doc::k_mark_kinds> taken{};
  // What the literal text is inserted in: what `Story::replace` gives it.
  const doc::CharFormat replaced = r.start < r.end ? story.format_after(r.start) : story.insert_format_at(r.start);
  std::vector<Piece> pieces;
  // Extends the literal piece at the end, or opens one after a slice, so neighbouring literal
  // parts go in as one piece.
  const auto literal = [&]() -> std::string& {
    if (pieces.empty() || pieces.back().slice) pieces.push_back({});
    return pieces.back().text;
  };
  bool slices = false;
  for (const grep::ReplacementPart& part : parts) {
    if (part.group) {
      // A group number beyond the match's groups, or a group that took no part in the match, adds
      // nothing.
      if (*part.group >= match.groups.size() || !match.groups[*part.group]) continue;
      const grep::Range g = *match.groups[*part.group];
      if (g.start >= g.end) continue;
      // A group of plain text in the format the literal text takes is literal text too.
      if (const doc::CharFormat* f = runs.uniform(g.start, g.end); f && *f == replaced) {
        std::string text = source.slice(g.start, g.end);
        // Text with marks has to travel as a slice even when its format fits, or its records would
        // be left behind.
        if (std::ranges::none_of(marks_in(text), [](const auto& m) { return !m.empty(); })) {
          literal() += text;
          continue;
        }
      }
      pieces.push_back({{}, source.extract(g.start, g.end)});
      slices = true;
      continue;
    }
    const std::string_view text = part.text;
    for (std::size_t i = 0; i < text.size();) {
      const auto d = base::utf8::decode(text, i);
      if (const auto kind = doc::mark_kind_of(d.code_point)) {
        const auto k = static_cast<std::size_t>(*kind);
        // With one footnote mark in the match and two in the replacement, the first takes that
        // footnote's record and the second becomes U+FFFD.
        if (taken[k] < marks[k].size()) {
          const std::size_t at = marks[k][taken[k]++];
          // A mark takes three bytes, as UTF-8 needs for every character led by EE.
          pieces.push_back({{}, source.extract(at, at + 3)});
          slices = true;
        } else {
          literal() += "\uFFFD";
        }
      } else {
        literal().append(text.substr(i, d.length));
      }
      i += d.length;
    }
  }
  const std::size_t before = story.len();
  // Without slices all literal text sits in at most one piece, so a single `replace` is enough; no
  // piece at all deletes the match. A match ending at 7 that grows by 2 then ends at 9.
  if (!slices) {
    story.replace(r.start, r.end, doc::MarkedText{pieces.empty() ? std::string_view() : pieces.front().text});
    return r.end + story.len() - before;
  }
  // Gathered before the deletion, while the records can still be read. Only these ids may be given
  // back: the id of a record outside the match is still in use there.
  std::unordered_set<std::uint64_t> deleted;
  for (doc::MarkKind kind : k_kinds_with_ids) {
    const std::size_t lo = story.marks_before(kind, r.start);
    const std::size_t hi = story.marks_before(kind, r.end);
    with_id_records(story, kind, [&](const std::vector<std::uint64_t>& ids) {
      for (std::size_t k = lo; k < hi && k < ids.size(); ++k) deleted.insert(ids[k]);
    });
  }
  story.delete_range(r.start, r.end);
  std::size_t p = r.start;
  for (const Piece& piece : pieces) {
    if (!piece.slice) {
      const std::size_t n = story.len();
      // `replaced` was read before the deletion, as the first replaced character is gone by now.
      story.insert_with_raw(p, doc::MarkedText{piece.text}, replaced);
      p += story.len() - n;
      continue;
    }
    std::array<std::size_t, k_kinds_with_ids.size()> firsts{};
    // The marks before the insertion point, counted before the slice goes in, tell at which index
    // its records will arrive.
    for (std::size_t k = 0; k < k_kinds_with_ids.size(); ++k) firsts[k] = story.marks_before(k_kinds_with_ids[k], p);
    auto at = story.insert_story(p, *piece.slice);
    if (!at) return std::unexpected(std::move(at.error()));
    for (std::size_t k = 0; k < k_kinds_with_ids.size(); ++k)
      restore_ids(story, k_kinds_with_ids[k], firsts[k], *piece.slice, deleted);
    p = *at;
  }
  return p;
}

bool replace_span(doc::Story& story, const RunIndex& runs, std::span<const grep::GroupMatch> matches,
                  std::span<const grep::ReplacementPart> parts) {
  if (matches.empty()) return false;
  // Relies on the matches being in text order.
  const std::size_t start = matches.front().range().start;
  const std::size_t end = matches.back().range().end;
  const doc::CharFormat* format = runs.uniform(start, end);
  if (!format) return false;
  // An empty first match would take the format of the text before it.
  if (matches.front().range().start == matches.front().range().end && story.insert_format_at(start) != *format)
    return false;
  const std::string text = story.slice(start, end);
  // A coarse test: it also turns away characters up to U+EFFF that are no marks, which then merely
  // take the slower way.
  if (text.find('\xEE') != std::string::npos) return false;
  const std::vector<doc::ParaSpan> paras = story.paras_touching(start, end);
  const doc::ParaFormat& first = story.para_format(paras.front().index);
  for (const doc::ParaSpan& p : paras) {
    const doc::ParaFormat& f = story.para_format(p.index);
    if (f.table || !(f == first)) return false;
  }
  // The new text is built aside, so a refusal inside the loop still leaves the story untouched.
  std::string out;
  out.reserve(text.size());
  std::size_t at = start;
  for (const grep::GroupMatch& m : matches) {
    const grep::Range r = m.range();
    // First the text kept between two matches, then the replacement. In "a-b-c" with "-" changed
    // to "+", the span is 1 to 4 and `out` becomes "+b+".
    out.append(text, at - start, r.start - at);
    for (const grep::ReplacementPart& part : parts) {
      if (!part.group) {
        out += part.text;
      } else if (*part.group < m.groups.size() && m.groups[*part.group]) {
        const grep::Range g = *m.groups[*part.group];
        // A group outside the span (a look-around) is read from the story itself.
        if (g.start >= start && g.end <= end) {
          out.append(text, g.start - start, g.end - g.start);
        } else {
          // An empty group outside the span has no uniform format either, and so refuses the span.
          if (!runs.uniform(g.start, g.end) || *runs.uniform(g.start, g.end) != *format) return false;
          const std::string outside = story.slice(g.start, g.end);
          if (outside.find('\xEE') != std::string::npos) return false;
          out += outside;
        }
      }
    }
    at = r.end;
  }
  // The literal parts can bring in such characters themselves, as the escape "^#" does, and only
  // `splice` pairs them with records.
  if (out.find('\xEE') != std::string::npos) return false;
  story.replace(start, end, doc::MarkedText{out});
  return true;
}

}  // namespace vt::engine::cmd::find
