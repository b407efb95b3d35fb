// Moving formatted text between stories with every record and table its marks hold: a range
// copied out, a whole story inserted at a position, a story joined to the end.

#include <algorithm>
#include <limits>
#include <map>
#include <type_traits>
#include <unordered_set>

#include "base/fault.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/story_internal.h"
#include "doc/story_tables_internal.h"
#include "doc/table_grid.h"

namespace vt::doc {

using story_detail::FreshIds;

namespace {

constexpr MarkKind k_record_kinds[] = {MarkKind::footnote, MarkKind::endnote, MarkKind::editorial, MarkKind::anchor,
                                       MarkKind::xref,     MarkKind::index_ref, MarkKind::object};

// Calls `f` with the receiving and the giving story's lists of one kind.
template <class F>
void with_both(Story& to, const Story& from, MarkKind kind, F&& f) {
  to.with_records(kind, [&]<class R>(RecordList<R>& dst) {
    from.with_records(kind, [&]<class S>(const RecordList<S>& src) {
      if constexpr (std::is_same_v<R, S>) f(dst, src);
    });
  });
}

std::vector<std::uint64_t> table_keys(const StoryTables& tables) {
  std::vector<std::uint64_t> out;
  out.reserve(tables.size());
  for (const auto& entry : tables) out.push_back(entry.first);
  return out;
}

// A record arriving from another story: kinds with ids get a copy of the content under the id the
// receiving story gave `placeholder`; the others are shared as they are.
template <class R>
base::Shared<R> carried(const base::Shared<R>& placeholder, const base::Shared<R>& source) {
  if constexpr (MarkRecordTraits<R>::ids == MarkIds::none) {
    return source;
  } else {
    R copy = *source;
    copy.id = placeholder->id;
    return copy;
  }
}

}  // namespace

std::vector<base::Shared<StoryPiece>> Story::adopt_tables(Story& other) {
  auto pieces = other.pieces_.to_vector();
  other.pieces_ = PieceList();
  if (other.tables.empty()) return pieces;
  FreshIds keys(table_keys(tables));
  std::map<std::uint64_t, std::uint64_t> renamed;
  for (auto& [old_key, table] : other.tables) {
    const std::uint64_t key = keys.take();
    // Copied only where another story still shares it.
    if (table->id != key) table.make_mut().id = key;
    tables.insert_or_assign(key, std::move(table));
    renamed.emplace(old_key, key);
  }
  // Only pieces holding a keyed paragraph are copied; a key naming no table is cleared.
  for (base::Shared<StoryPiece>& shared : pieces) {
    if (std::ranges::none_of(shared->paras, [](const ParaFormat& f) { return f.table.has_value(); })) continue;
    for (ParaFormat& f : shared.make_mut().paras) {
      if (!f.table) continue;
      const auto it = renamed.find(*f.table);
      f.table = it != renamed.end() ? std::optional(it->second) : std::nullopt;
    }
  }
  return pieces;
}

Story Story::extract(std::size_t start, std::size_t end) const {
  const std::size_t a = floor_char_boundary(start);
  const std::size_t b = std::max(floor_char_boundary(end), a);
  // Every paragraph the range touches brings its format, even when only partly inside.
  std::vector<ParaFormat> paras;
  for (std::size_t i = para_at(a), last = para_at(b); i <= last; ++i) paras.push_back(para_format(i));
  std::vector<CharRun> runs;
  std::size_t at = 0;
  for (CharRun& r : this->runs()) {
    const std::size_t lo = std::max(at, a);
    const std::size_t hi = std::min<std::size_t>(at + r.len, b);
    at += r.len;
    if (hi > lo) runs.push_back(CharRun{hi - lo, std::move(r.format)});
  }
  if (runs.empty()) runs.push_back(CharRun{0, char_format_at(a)});
  auto made = from_parts(StoryId{0}, slice(a, b), std::move(paras), std::move(runs));
  VT_CHECK(made.has_value(), "a range of a sound story makes an unsound slice");
  Story out = std::move(*made);
  out.direction = direction;
  for (MarkKind kind : k_record_kinds) {
    const std::size_t lo = marks_before(kind, a);
    const std::size_t hi = marks_before(kind, b);
    with_both(out, *this, kind, [&]<class R>(RecordList<R>& dst, const RecordList<R>& src) {
      const auto first = static_cast<std::ptrdiff_t>(std::min(lo, src.size()));
      const auto last = static_cast<std::ptrdiff_t>(std::min(hi, src.size()));
      dst.assign(src.begin() + first, src.begin() + last);
    });
  }
  // Only a source that fails its check leaves lists short of their marks.
  out.fix_notes();
  out.fix_endnotes();
  out.fix_marks();
  if (out.mark_count(MarkKind::table) > 0) {
    for (std::size_t i = 0; i < out.para_count(); ++i) {
      const auto& key = out.para_format(i).table;
      if (!key) continue;
      if (const auto it = tables.find(*key); it != tables.end()) out.tables.insert_or_assign(*key, it->second);
    }
  }
  // Clears the keys of paragraphs whose mark stayed behind, and drops their tables.
  out.fix_tables_with({});
  return out;
}

std::expected<std::size_t, std::string> Story::insert_story(std::size_t at, const Story& other) {
  // Inserting a story into itself reads `other` after it has changed: work from a copy.
  if (&other == this) return insert_story(at, Story(other));
  if (auto refused = story_detail::fragment_nesting_refusal(other)) return std::unexpected(std::move(*refused));
  const std::size_t p = floor_char_boundary(at);
  if (other.is_empty()) return p;
  const std::uint64_t rev_before = rev;
  // The receiving paragraph's table stays with its mark wherever the insertion moves it.
  const std::size_t f = para_at(p);
  std::vector<TableKeep> keep;
  if (const auto& key = para_format(f).table) {
    const ByteRange range = para_ranges()[f];
    if (const auto t = story_detail::first_table_mark(*this, range.start, range.end)) keep.push_back({*t, *key});
  }
  // Run by run in the run's own format; the marks get placeholders, replaced below.
  const std::string text = other.text();
  std::size_t s = p;
  for (const CharRun& r : other.runs()) {
    if (r.len == 0) continue;
    insert_with_raw(s, MarkedText{std::string_view(text).substr(s - p, r.len)}, r.format);
    s += r.len;
  }
  if (!keep.empty() && keep.front().offset >= p) keep.front().offset += s - p;
  // The receiving paragraph keeps its format; the later ones take the other story's.
  for (std::size_t k = 1; k < other.para_count() && f + k < para_count(); ++k) {
    ParaFormat format = other.para_format(k);
    format.table.reset();
    set_para_format(f + k, std::move(format));
  }
  for (MarkKind kind : k_record_kinds) {
    const std::size_t base = marks_before(kind, p);
    const std::size_t marks = other.mark_count(kind);
    with_both(*this, other, kind, [&]<class R>(RecordList<R>& dst, const RecordList<R>& src) {
      const std::size_t n = std::min(src.size(), marks);
      for (std::size_t k = 0; k < n && base + k < dst.size(); ++k) dst[base + k] = carried(dst[base + k], src[k]);
    });
  }
  // A copy of each inserted table of its own, under keys new to this story.
  if (!other.tables.empty()) {
    FreshIds keys(table_keys(tables));
    std::size_t para_start = 0;
    for (std::size_t i = 0; i < other.para_count(); ++i) {
      const std::string_view para = other.para_text(i);
      const std::size_t begin = para_start;
      para_start += para.size() + 1;
      const auto& old_key = other.para_format(i).table;
      if (!old_key) continue;
      const auto it = other.tables.find(*old_key);
      const std::size_t t = para.find(mark_bytes(MarkKind::table));
      if (it == other.tables.end() || t == std::string_view::npos) continue;
      Table copy = *it->second;
      copy.id = keys.take();
      keep.push_back({p + begin + t, copy.id});
      tables.insert_or_assign(copy.id, base::Shared<Table>(std::move(copy)));
    }
  }
  const auto added = fix_tables_with(keep);
  // One step for the whole insertion, however many pieces it went in by.
  rev = rev_before + 1;
  return s + static_cast<std::size_t>(std::ranges::count_if(added, [&](std::size_t x) { return x < s; }));
}

void Story::append_story(Story other) {
  if (other.is_empty()) return;
  // An empty story takes everything but its place in the document.
  if (is_empty()) {
    const StoryId own_id = id;
    auto own_frames = std::move(frames);
    auto own_link = std::move(link);
    const std::uint64_t own_rev = rev;
    *this = std::move(other);
    id = own_id;
    frames = std::move(own_frames);
    link = std::move(own_link);
    rev = own_rev + 1;
    return;
  }
  const auto pieces = adopt_tables(other);
  // The line feed ending this story's last paragraph takes its last run's format.
  pieces_.edit(pieces_.size() - 1, [](base::Shared<StoryPiece>& shared) {
    StoryPiece& last = shared.make_mut();
    last.text.push_back('\n');
    last.runs.back().len += 1;
    ++last.line_feeds;
  });
  pieces_.replace(pieces_.size(), pieces_.size(), pieces);
  recount();
  for (MarkKind kind : k_record_kinds) {
    with_both(*this, other, kind, [&]<class R>(RecordList<R>& dst, const RecordList<R>& src) {
      using Traits = MarkRecordTraits<R>;
      if constexpr (Traits::ids == MarkIds::local) {
        FreshIds ids(record_ids(dst));
        for (const auto& r : src) {
          R copy = *r;
          copy.id = ids.take();
          dst.push_back(std::move(copy));
        }
      } else if constexpr (Traits::ids == MarkIds::anchor) {
        // Anchors keep their ids so references elsewhere still find them; only an id this story
        // already holds (two stories of id 0, such as cell texts, issue the same ones) is
        // replaced, since the second holder could never be found by it.
        std::unordered_set<std::uint64_t> held;
        for (const auto& r : dst) held.insert(r->id);
        for (const auto& r : src) {
          if (r->id == 0 || held.insert(r->id).second) {
            dst.push_back(r);
            continue;
          }
          R copy = *r;
          copy.id = next_anchor_id();
          held.insert(copy.id);
          dst.push_back(std::move(copy));
        }
      } else {
        dst.insert(dst.end(), src.begin(), src.end());
      }
    });
  }
  ++rev;
}

}  // namespace vt::doc
