#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/fault.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_internal.h"
#include "doc/story_tables_internal.h"

namespace vt::doc {

using namespace story_detail;

namespace {

std::string sanitized(std::string_view text) {
  return base::utf8::is_valid(text) ? std::string(text) : base::utf8::sanitize(text);
}

std::size_t count_lf(std::string_view s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

// [SECTION] Records

std::uint64_t Story::next_anchor_id() const {
  if (id.value >= (std::uint64_t{1} << 40)) return 0;
  std::uint64_t next = (id.value << 24) + 1;
  for (const auto& a : anchors) {
    const std::uint64_t aid = a->id;
    if ((aid >> 24) != id.value) continue;
    // Story 2^40 - 1's last local number is the largest id of all: the sum would wrap to 0.
    if (aid == std::numeric_limits<std::uint64_t>::max()) return 0;
    next = std::max(next, aid + 1);
  }
  // Past local number 2^24 - 1 the sum names the next story's first id.
  return (next >> 24) == id.value ? next : 0;
}

std::uint64_t Story::anchor_id_after(std::uint64_t issued) const {
  // `issued` is now the largest of this story's anchor ids, so `next_anchor_id` would answer this.
  if (issued == 0 || issued == std::numeric_limits<std::uint64_t>::max()) return 0;
  return ((issued + 1) >> 24) == id.value ? issued + 1 : 0;
}

void Story::add_records(std::size_t p, std::string_view text) {
  for (MarkKind kind : {MarkKind::footnote, MarkKind::endnote, MarkKind::anchor, MarkKind::xref, MarkKind::index_ref,
                        MarkKind::editorial, MarkKind::object}) {
    const std::size_t k = count_marks(text, kind);
    if (k == 0) continue;
    const std::size_t b = marks_before(kind, p);
    with_records(kind, [&]<class R>(RecordList<R>& list) {
      using Traits = MarkRecordTraits<R>;
      // The new records are made first and go in as one block, so that many marks cost one pass
      // over the list. Local ids come from the ids in use read out once, so new records of one
      // insertion take consecutive ids.
      RecordList<R> fresh;
      fresh.reserve(k);
      if constexpr (Traits::ids == MarkIds::local) {
        FreshIds ids(record_ids(list));
        for (std::size_t j = 0; j < k; ++j) fresh.emplace_back(Traits::placeholder(ids.take()));
      } else if constexpr (Traits::ids == MarkIds::anchor) {
        std::uint64_t id = next_anchor_id();
        for (std::size_t j = 0; j < k; ++j) {
          fresh.emplace_back(Traits::placeholder(id));
          id = anchor_id_after(id);
        }
      } else {
        for (std::size_t j = 0; j < k; ++j) fresh.emplace_back(Traits::placeholder(0));
      }
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(b, list.size())),
                  std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    });
  }
}

void Story::drop_records(std::size_t p, std::size_t, std::string_view removed) {
  for (MarkKind kind : {MarkKind::footnote, MarkKind::endnote, MarkKind::anchor, MarkKind::xref, MarkKind::index_ref,
                        MarkKind::object, MarkKind::editorial}) {
    const std::size_t k = count_marks(removed, kind);
    if (k == 0) continue;
    const std::size_t before = marks_before(kind, p);
    with_records(kind, [&](auto& list) {
      const std::size_t i = std::min(before, list.size());
      const std::size_t e = std::min(i + k, list.size());
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i), list.begin() + static_cast<std::ptrdiff_t>(e));
    });
  }
}

// [SECTION] Pieces

void Story::commit(std::size_t first, std::size_t last, StoryPiece window) {
  // A small window joins a neighbour so edits never leave a trail of tiny pieces.
  if (window.text.size() < k_piece_min && pieces_.size() > 1) {
    if (last + 1 < pieces_.size()) {
      const StoryPiece& next = *pieces_[last + 1];
      window.text += next.text;
      window.paras.insert(window.paras.end(), next.paras.begin(), next.paras.end());
      window.runs.insert(window.runs.end(), next.runs.begin(), next.runs.end());
      ++last;
    } else if (first > 0) {
      const StoryPiece& prev = *pieces_[first - 1];
      window.text.insert(0, prev.text);
      window.paras.insert(window.paras.begin(), prev.paras.begin(), prev.paras.end());
      window.runs.insert(window.runs.begin(), prev.runs.begin(), prev.runs.end());
      --first;
    }
    normalize_runs(window.runs);
  }
  std::vector<StoryPiece> cut = cut_pieces(std::move(window));
  std::vector<base::Shared<StoryPiece>> shared;
  shared.reserve(cut.size());
  for (StoryPiece& p : cut) shared.emplace_back(std::move(p));
  pieces_.replace(first, last + 1, std::move(shared));
  recount();
}

// [SECTION] Insertion

void Story::insert_clean(std::size_t offset, std::string_view text, const CharFormat& format) {
  // 1. An empty text changes nothing.
  const std::size_t n = text.size();
  if (n == 0) return;
  // 2 to 5. Records for the marks the text brings, counted on the text before the insertion.
  const std::size_t p = floor_char_boundary(offset);
  add_records(p, text);
  const Loc loc = locate(p);
  StoryPiece w = *pieces_[loc.piece];
  const std::size_t local = p - loc.start;
  // 6. New paragraphs copy the format of the paragraph they split from.
  const std::size_t c = count_lf(std::string_view(w.text).substr(0, local));
  if (const std::size_t m = count_lf(text); m > 0) {
    const ParaFormat split = w.paras[c];
    w.paras.insert(w.paras.begin() + static_cast<std::ptrdiff_t>(c + 1), m, split);
  }
  // 7. The bytes.
  w.text.insert(local, text);
  // 8. Runs: the empty story's run takes the text; otherwise join an equal neighbour or add a run.
  if (pieces_.size() == 1 && len_ == 0 && w.runs.size() == 1 && w.runs[0].len == 0) {
    w.runs[0] = CharRun{n, format};
  } else {
    // split_at: t is then the first run starting at the offset.
    std::size_t a = 0;
    std::size_t t = 0;
    while (t < w.runs.size() && a < local) {
      const std::size_t b = a + w.runs[t].len;
      if (local < b) {
        CharRun tail{b - local, w.runs[t].format};
        w.runs[t].len = local - a;
        w.runs.insert(w.runs.begin() + static_cast<std::ptrdiff_t>(t + 1), std::move(tail));
      }
      a = std::min(b, local);
      ++t;
    }
    if (t > 0 && w.runs[t - 1].format == format) {
      w.runs[t - 1].len += n;
    } else if (t < w.runs.size() && w.runs[t].format == format) {
      w.runs[t].len += n;
    } else {
      w.runs.insert(w.runs.begin() + static_cast<std::ptrdiff_t>(t), CharRun{n, format});
    }
  }
  // 9. Normal form, then 10. the revision.
  normalize_runs(w.runs);
  commit(loc.piece, loc.piece, std::move(w));
  ++rev;
}

// Outside text is cleaned once here, then takes the path of text meant as it stands.
void Story::insert_with_raw(std::size_t offset, std::string_view text, const CharFormat& format) {
  insert_clean(offset, clean_outside_text(text), format);
}
void Story::insert_raw(std::size_t offset, std::string_view text) {
  insert_raw(offset, MarkedText{clean_outside_text(text)});
}
void Story::insert_with(std::size_t offset, std::string_view text, const CharFormat& format) {
  insert_with(offset, MarkedText{clean_outside_text(text)}, format);
}
void Story::insert(std::size_t offset, std::string_view text) { insert(offset, MarkedText{clean_outside_text(text)}); }

void Story::insert_with_raw(std::size_t offset, MarkedText text, const CharFormat& format) {
  insert_clean(offset, sanitized(text.bytes), format);
}

void Story::insert_raw(std::size_t offset, MarkedText text) {
  const CharFormat f = char_format_at(offset);
  insert_with_raw(offset, text, f);
}

void Story::insert_with(std::size_t offset, MarkedText text, const CharFormat& format) {
  insert_with_raw(offset, text, format);
  reconcile_tables(*this);
}

void Story::insert(std::size_t offset, MarkedText text) {
  const CharFormat f = insert_format_at(offset);
  insert_with(offset, text, f);
}

// [SECTION] Deletion and replacement

void Story::delete_range(std::size_t start, std::size_t end) {
  // 1. Snapped; an empty range deletes nothing.
  const std::size_t p = floor_char_boundary(start);
  const std::size_t q = floor_char_boundary(end);
  if (p >= q) return;
  const std::string removed = slice(p, q);
  const CharFormat last_format = char_format_at(p);
  // 2 to 4. The records of the marks in the range.
  drop_records(p, q, removed);
  // 5 and 7. The paragraphs after the deleted line feeds give up their formats to the first one.
  const Loc lp = locate(p);
  const Loc lq = locate(q);
  StoryPiece w;
  for (std::size_t i = lp.piece; i <= lq.piece; ++i) {
    const StoryPiece& piece = *pieces_[i];
    w.text += piece.text;
    w.paras.insert(w.paras.end(), piece.paras.begin(), piece.paras.end());
    w.runs.insert(w.runs.end(), piece.runs.begin(), piece.runs.end());
  }
  const std::size_t a = p - lp.start;
  const std::size_t b = q - lp.start;
  const std::size_t u = count_lf(std::string_view(w.text).substr(0, a));
  const std::size_t j = count_lf(removed);
  // 6. A join keeps the tables of both joined paragraphs (story_tables.cpp).
  JoinKeys join;
  if (j > 0 && !tables.empty()) {
    join = join_keys(*this, p, q, lp.para_first + u, j);
    w.paras[u].table = join.key;
  }
  w.paras.erase(w.paras.begin() + static_cast<std::ptrdiff_t>(u + 1),
                w.paras.begin() + static_cast<std::ptrdiff_t>(u + 1 + j));
  // 8. The bytes.
  w.text.erase(a, b - a);
  // 9. Runs lose their bytes in the range; an emptied story keeps one run in the format at the start.
  std::size_t at = 0;
  std::vector<CharRun> kept;
  for (CharRun& r : w.runs) {
    const std::size_t ra = at;
    const std::size_t rb = at + r.len;
    at = rb;
    const std::size_t lo = std::max(ra, a);
    const std::size_t hi = std::min(rb, b);
    if (hi > lo) r.len -= hi - lo;
    if (r.len > 0) kept.push_back(std::move(r));
  }
  if (kept.empty()) kept.push_back(CharRun{0, last_format});
  w.runs = std::move(kept);
  // 10. Normal form; 11. the revision.
  normalize_runs(w.runs);
  commit(lp.piece, lq.piece, std::move(w));
  reconcile_tables(*this, join.keep);
  ++rev;
}

void Story::replace(std::size_t start, std::size_t end, std::string_view text) {
  replace(start, end, MarkedText{clean_outside_text(text)});
}

void Story::replace(std::size_t start, std::size_t end, MarkedText text) {
  const CharFormat f = start < end ? format_after(start) : insert_format_at(start);
  const std::string clean = sanitized(text.bytes);
  delete_range(start, end);
  insert_clean(start, clean, f);
  reconcile_tables(*this);
}

void Story::split_at(std::size_t at) {
  // A boundary inside a character would fail the check.
  const std::size_t offset = floor_char_boundary(at);
  const Loc loc = locate(offset);
  std::size_t a = loc.start;
  const auto& runs = pieces_[loc.piece]->runs;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t b = a + runs[i].len;
    if (a < offset && offset < b) {
      pieces_.edit(loc.piece, [&](base::Shared<StoryPiece>& shared) {
        StoryPiece& piece = shared.make_mut();
        CharRun tail{b - offset, piece.runs[i].format};
        piece.runs[i].len = offset - a;
        piece.runs.insert(piece.runs.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(tail));
      });
      return;
    }
    a = b;
  }
}

// [SECTION] Breaks and whole texts

void Story::end_paragraphs_at_breaks() {
  // 1. The offsets after breaks that no line feed follows.
  std::vector<std::size_t> after;
  std::size_t at = 0;
  for (const auto& piece : pieces_) {
    const std::string& t = piece->text;
    for (std::size_t i = 0; i < t.size();) {
      const auto d = base::utf8::decode(t, i);
      i += d.length;
      if (!is_break_char(d.code_point)) continue;
      const bool lf = i < t.size() ? t[i] == '\n' : false;
      // A piece ends with a line feed unless it is the last, so a break at a piece's end is last.
      if (!lf) after.push_back(at + i);
    }
    at += t.size();
  }
  // 2. Backwards, so the earlier offsets stay valid.
  for (auto it = after.rbegin(); it != after.rend(); ++it) {
    const CharFormat f = char_format_at(*it);
    insert_clean(*it, "\n", f);
  }
  if (!after.empty()) reconcile_tables(*this);
}

Story Story::with_text(StoryId id, std::string_view text, const ParaFormat& format, const CharFormat& chars) {
  // Cleaned outside text holds no marks, so it brings no records and no table to reconcile.
  std::string clean = clean_outside_text(text);
  ParaFormat para = format;
  para.table.reset();
  const std::size_t n = clean.size();
  std::vector<ParaFormat> paras(count_lf(clean) + 1, para);
  auto made = from_parts(id, std::move(clean), std::move(paras), {CharRun{n, chars}});
  VT_CHECK(made.has_value(), "cleaned text makes a sound story");
  if (n > 0) made->rev = 1;
  return *std::move(made);
}

Story Story::with_text(StoryId id, MarkedText text, const ParaFormat& format) {
  Story s = empty(id);
  // A new story holds no table, so a key in the format would name none.
  s.pieces_.edit(0, [&](base::Shared<StoryPiece>& piece) {
    ParaFormat& first = piece.make_mut().paras[0];
    first = format;
    first.table.reset();
  });
  s.insert(0, text);
  return s;
}

}  // namespace vt::doc
