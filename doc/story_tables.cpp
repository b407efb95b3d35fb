#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "base/fault.h"
#include "doc/selection.h"
#include "doc/story.h"
#include "doc/story_internal.h"
#include "doc/story_tables_internal.h"
#include "doc/table_grid.h"

namespace vt::doc {

using namespace story_detail;

namespace {

struct TableMark {
  std::size_t offset = 0;
  std::size_t para = 0;
};

// Every table mark in text order with its paragraph; pieces without one are skipped unread.
std::vector<TableMark> table_marks(const PieceList& pieces) {
  const std::string_view mark = mark_bytes(MarkKind::table);
  std::vector<TableMark> out;
  std::size_t start = 0;
  std::size_t para = 0;
  for (const auto& piece : pieces) {
    const std::string_view t = piece->text;
    if (piece->marks[static_cast<std::size_t>(MarkKind::table)] > 0) {
      std::size_t at = 0;
      std::size_t p = para;
      for (std::size_t m = t.find(mark); m != std::string_view::npos; m = t.find(mark, m + mark.size())) {
        p += static_cast<std::size_t>(std::count(t.begin() + static_cast<std::ptrdiff_t>(at),
                                                 t.begin() + static_cast<std::ptrdiff_t>(m), '\n'));
        at = m;
        out.push_back({start + m, p});
      }
    }
    start += t.size();
    para += piece->paras.size();
  }
  return out;
}

}  // namespace

std::optional<std::size_t> story_detail::first_table_mark(const Story& s, std::size_t from, std::size_t to) {
  const std::size_t at = s.slice(from, to).find(mark_bytes(MarkKind::table));
  if (at == std::string::npos) return std::nullopt;
  return from + at;
}

JoinKeys story_detail::join_keys(const Story& s, std::size_t p, std::size_t q, std::size_t u, std::size_t j) {
  JoinKeys out;
  const std::vector<ByteRange> ranges = s.para_ranges();
  std::optional<TableKeep> first;
  std::optional<TableKeep> last;
  if (const auto k = s.para_format(u).table) {
    if (auto m = first_table_mark(s, ranges[u].start, p)) first = TableKeep{*m, *k};
  }
  if (const auto k = s.para_format(u + j).table) {
    if (auto m = first_table_mark(s, q, ranges[u + j].end)) last = TableKeep{*m >= q - p ? *m - (q - p) : 0, *k};
  }
  if (first) {
    out.key = first->key;
    out.keep.push_back(*first);
  } else if (last) {
    out.key = last->key;
  }
  if (last) out.keep.push_back(*last);
  return out;
}

std::vector<std::size_t> Story::fix_tables_with(std::span<const TableKeep> keep) {
  // 1. The story without tables and keys.
  if (tables.empty() && !pieces_.any_key()) return {};
  const std::vector<TableMark> marks = table_marks(pieces_);
  std::vector<std::optional<std::uint64_t>> claim(marks.size());
  std::set<std::uint64_t> placed;
  const auto mark_at = [&](std::size_t offset) -> std::optional<std::size_t> {
    const auto it = std::ranges::lower_bound(marks, offset, {}, &TableMark::offset);
    if (it == marks.end() || it->offset != offset) return std::nullopt;
    return static_cast<std::size_t>(it - marks.begin());
  };
  // 3. Keep pairs claim the marks an edit moved. A mark offset found by byte search is always a
  // character's first byte, so a pair off a boundary never matches one.
  for (const TableKeep& k : keep) {
    const auto i = mark_at(k.offset);
    if (!i || claim[*i] || !tables.contains(k.key) || placed.contains(k.key)) continue;
    claim[*i] = k.key;
    placed.insert(k.key);
  }
  // 4. Paragraph keys, in order, take the first free mark of their paragraph.
  std::size_t para = 0;
  for (const auto& piece : pieces_) {
    for (const ParaFormat& f : piece->paras) {
      if (f.table && tables.contains(*f.table) && !placed.contains(*f.table)) {
        const auto lo = std::ranges::lower_bound(marks, para, {}, &TableMark::para);
        for (auto it = lo; it != marks.end() && it->para == para; ++it) {
          auto& c = claim[static_cast<std::size_t>(it - marks.begin())];
          if (c) continue;
          c = *f.table;
          placed.insert(*f.table);
          break;
        }
      }
      ++para;
    }
  }
  // 5. A paragraph holding a claimed mark among others is split before every mark but its first.
  std::vector<std::size_t> splits;
  for (std::size_t i = 0; i < marks.size();) {
    std::size_t e = i;
    bool claimed = false;
    for (; e < marks.size() && marks[e].para == marks[i].para; ++e) claimed = claimed || claim[e].has_value();
    if (claimed) {
      for (std::size_t k = i + 1; k < e; ++k) splits.push_back(marks[k].offset);
    }
    i = e;
  }
  for (auto it = splits.rbegin(); it != splits.rend(); ++it) insert_raw(*it, MarkedText{"\n"});
  // 6 and 7. Each claimed mark moved down by the line feeds inserted at or before it; every
  // paragraph takes the key of its claimed mark, or none.
  std::vector<std::pair<std::size_t, std::uint64_t>> keyed;  // (paragraph after the splits, key)
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (!claim[i]) continue;
    const auto before = static_cast<std::size_t>(std::ranges::upper_bound(splits, marks[i].offset) - splits.begin());
    keyed.emplace_back(marks[i].para + before, *claim[i]);
  }
  // Claimed marks come in text order, so `keyed` is sorted and holds each paragraph at most once.
  auto next = keyed.begin();
  para = 0;
  pieces_.edit_all([&](base::Shared<StoryPiece>& shared) {
    const std::size_t first = para;
    const auto wanted = [&](std::size_t index, auto& cursor) -> std::optional<std::uint64_t> {
      while (cursor != keyed.end() && cursor->first < index) ++cursor;
      if (cursor != keyed.end() && cursor->first == index) return cursor->second;
      return std::nullopt;
    };
    auto probe = next;
    bool differs = false;
    for (std::size_t i = 0; i < shared->paras.size() && !differs; ++i) {
      differs = shared->paras[i].table != wanted(first + i, probe);
    }
    if (differs) {
      StoryPiece& piece = shared.make_mut();
      for (std::size_t i = 0; i < piece.paras.size(); ++i) piece.paras[i].table = wanted(first + i, next);
    }
    para += shared->paras.size();
  });
  // 8. Tables no mark holds leave the story.
  std::erase_if(tables, [&](const auto& entry) { return !placed.contains(entry.first); });
  return splits;
}

std::expected<std::size_t, std::string> Story::insert_table(std::size_t offset, Table table) {
  if (auto refused = story_detail::table_nesting_refusal(table)) return std::unexpected(std::move(*refused));
  const std::size_t s = floor_char_boundary(offset);
  // The mark must start its paragraph and end it; a table paragraph is never the story's last.
  const bool lead = s > 0 && byte_at(s - 1) != '\n';
  const bool trail = s < len_ && byte_at(s) == '\n';
  std::string text;
  if (lead) text.push_back('\n');
  text += mark_bytes(MarkKind::table);
  if (!trail) text.push_back('\n');
  const std::uint64_t key = table.id;
  tables.insert_or_assign(key, base::Shared<Table>(std::move(table)));
  insert_raw(s, MarkedText{text});
  const std::size_t mark = s + (lead ? 1 : 0);
  const std::size_t index = para_at(mark);
  ParaFormat f = para_format(index);
  f.table = key;
  set_para_format(index, std::move(f));
  fix_tables_with({});
  ++rev;
  return mark;
}

const Table* Story::para_table(std::size_t index) const {
  if (index >= para_count_) return nullptr;
  const auto& key = para_format(index).table;
  if (!key) return nullptr;
  const auto it = tables.find(*key);
  return it == tables.end() ? nullptr : &it->second.get();
}

std::optional<std::uint64_t> Story::table_at(std::size_t offset) const {
  const std::size_t index = para_at(floor_char_boundary(offset));
  if (index >= para_count_) return std::nullopt;
  return para_format(index).table;
}

bool Story::table_anchor(std::uint64_t key) const {
  std::size_t para = 0;
  for (const auto& piece : pieces_) {
    for (const ParaFormat& f : piece->paras) {
      if (f.table == key) return count_marks(para_text(para), MarkKind::table) > 0;
      ++para;
    }
  }
  return false;
}

Table* Story::table_mut(std::uint64_t key) {
  const auto it = tables.find(key);
  if (it == tables.end()) return nullptr;
  ++rev;
  return &it->second.make_mut();
}

const Story* Story::nested_text(const CellAddr& addr) const {
  if (const auto id = addr.footnote_id()) return note(*id);
  const auto it = tables.find(addr.table);
  if (it == tables.end()) return nullptr;
  const Cell* cell = it->second->cell(addr.row, addr.col);
  return cell ? &cell->text : nullptr;
}

Story* Story::nested_text_mut(const CellAddr& addr) {
  if (const auto id = addr.footnote_id()) return note_mut(*id);
  Table* table = table_mut(addr.table);
  if (!table) return nullptr;
  Cell* cell = table->cell_mut(addr.row, addr.col);
  return cell ? &cell->text : nullptr;
}

}  // namespace vt::doc
