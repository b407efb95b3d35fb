// Where a story value changed from the one a composition was made of: the paragraphs an edit or a
// condition shown or hidden reaches, which a composition started inside the old one places again.

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compose/cache_internal.h"
#include "doc/condition_names.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"

namespace vt::compose::cache {

namespace {

// Pieces [from, to) of a story, where the scans of `story_change` compare paragraphs (those of
// the pieces the two stories do not share): their runs with start offsets and their paragraphs'
// ranges, counted from the first piece's start; paragraph `first_para` of the story is the first.
// A paragraph never spans pieces, so the window's paragraphs are whole.
struct RunsAt {
  std::vector<doc::CharRun> runs;
  std::vector<std::size_t> starts;
  std::vector<doc::ByteRange> paras;
  std::size_t first_para = 0;
  RunsAt(const doc::Story& s, std::size_t from, std::size_t to, std::size_t first) : first_para(first) {
    const auto& pieces = s.pieces();
    std::size_t at = 0, para = 0;
    for (std::size_t k = from; k < to; ++k) {
      const doc::StoryPiece& p = *pieces[k];
      runs.insert(runs.end(), p.runs.begin(), p.runs.end());
      for (std::size_t i = p.text.find('\n'); i != std::string::npos; i = p.text.find('\n', i + 1)) {
        paras.push_back({para, at + i});
        para = at + i + 1;
      }
      at += p.text.size();
    }
    paras.push_back({para, at});
    doc::normalize_runs(runs);
    std::size_t start = 0;
    for (const doc::CharRun& r : runs) {
      starts.push_back(start);
      start += static_cast<std::size_t>(r.len);
    }
  }
  [[nodiscard]] std::size_t run_at(std::size_t offset) const {
    const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    return it == starts.begin() ? 0 : static_cast<std::size_t>(it - starts.begin()) - 1;
  }
  /// Where the story's paragraph starts, from the window's start.
  [[nodiscard]] std::size_t para_start(std::size_t para) const { return paras.at(para - first_para).start; }
};

// The formats over [a, a + len) of one story and [b, b + len) of the other are the same.
bool same_formats(const RunsAt& x, std::size_t a, const RunsAt& y, std::size_t b, std::size_t len) {
  if (x.runs.empty() || y.runs.empty()) return x.runs.empty() == y.runs.empty();
  std::size_t i = x.run_at(a), j = y.run_at(b);
  while (len > 0) {
    if (i >= x.runs.size() || j >= y.runs.size()) return false;
    if (!(x.runs[i].format == y.runs[j].format)) return false;
    const std::size_t left_x = x.starts[i] + static_cast<std::size_t>(x.runs[i].len) - a;
    const std::size_t left_y = y.starts[j] + static_cast<std::size_t>(y.runs[j].len) - b;
    const std::size_t step = std::min({left_x, left_y, len});
    if (step == 0) return false;
    a += step;
    b += step;
    len -= step;
    if (step == left_x) ++i;
    if (step == left_y) ++j;
  }
  return true;
}

// The paragraphs holding the references of notes [from, to) of the story; none for a note
// without its reference.
std::optional<std::pair<std::size_t, std::size_t>> note_paras(const doc::Story& s, std::size_t from, std::size_t to) {
  const std::optional<std::size_t> a = s.mark_offset(doc::MarkKind::footnote, from);
  const std::optional<std::size_t> b = s.mark_offset(doc::MarkKind::footnote, to - 1);
  if (!a || !b) return std::nullopt;
  return std::pair{s.para_at(*a), s.para_at(*b)};
}

// The first and the last paragraph whose notes differ between the stories, in each: notes equal
// at both ends are left out. None when no note differs.
struct NoteChange {
  std::pair<std::size_t, std::size_t> old_paras, new_paras;
};
std::optional<std::optional<NoteChange>> note_change(const doc::Story& old, const doc::Story& now) {
  const auto& x = old.notes;
  const auto& y = now.notes;
  const auto same = [](const auto& p, const auto& q) { return p.same_object(q) || *p == *q; };
  std::size_t front = 0;
  while (front < x.size() && front < y.size() && same(x[front], y[front])) ++front;
  if (front == x.size() && front == y.size()) return std::optional<NoteChange>{};
  std::size_t back = 0;
  while (back < x.size() - front && back < y.size() - front && same(x[x.size() - 1 - back], y[y.size() - 1 - back])) ++back;
  // Notes only added or removed change the text of the paragraphs that held their references.
  if (front == x.size() - back || front == y.size() - back) return std::optional<NoteChange>{};
  const auto in_old = note_paras(old, front, x.size() - back);
  const auto in_new = note_paras(now, front, y.size() - back);
  if (!in_old || !in_new) return std::nullopt;
  return std::optional<NoteChange>{NoteChange{*in_old, *in_new}};
}

// The paragraphs holding tables that differ between the stories, in each story.
std::pair<std::vector<std::size_t>, std::vector<std::size_t>> table_change(const doc::Story& old, const doc::Story& now) {
  std::vector<std::uint64_t> keys;
  for (const auto& [key, t] : old.tables) {
    const auto it = now.tables.find(key);
    if (it == now.tables.end() || !(it->second.same_object(t) || *it->second == *t)) keys.push_back(key);
  }
  for (const auto& [key, t] : now.tables) {
    if (!old.tables.contains(key)) keys.push_back(key);
  }
  std::pair<std::vector<std::size_t>, std::vector<std::size_t>> out;
  if (keys.empty()) return out;
  const auto holders = [&](const doc::Story& s, std::vector<std::size_t>& paras) {
    for (std::size_t i = 0; i < s.para_count(); ++i) {
      const std::optional<std::uint64_t>& k = s.para_format(i).table;
      if (k && std::ranges::find(keys, *k) != keys.end()) paras.push_back(i);
    }
  };
  holders(old, out.first);
  holders(now, out.second);
  return out;
}

// The hidden names of a block of `condition_words` at `at`; none when the words do not hold one.
std::optional<std::vector<std::string>> hidden_names(std::span<const std::uint64_t> w, std::size_t at) {
  if (at >= w.size() || w[at] > w.size() - at - 1) return std::nullopt;
  std::vector<std::string> out;
  const std::size_t end = at + 1 + w[at];
  for (std::size_t k = at + 1; k < end;) {
    const std::uint64_t len = w[k++];
    if (len > (end - k) * 8) return std::nullopt;
    std::string name;
    for (std::size_t b = 0; b < len; ++b) name.push_back(static_cast<char>((w[k + b / 8] >> (8 * (b % 8))) & 0xFF));
    k += (len + 7) / 8;
    out.push_back(std::move(name));
  }
  return out;
}

bool names_any(const doc::Texts* list, std::span<const std::string> names) {
  return list && std::ranges::any_of(*list, [&](const std::string& n) { return std::ranges::binary_search(names, n); });
}

bool carries_any(const doc::Story& text, std::span<const std::string> names) {
  const std::vector<std::string> carried = doc::carried_conditions(text);
  return std::ranges::any_of(carried, [&](const std::string& n) { return std::ranges::binary_search(names, n); });
}

}  // namespace

std::optional<Resume> story_change(const doc::Story& old, const doc::Story& now) {
  doc::StoryFields a = old;
  doc::StoryFields b = now;
  a.rev = b.rev = 0;
  a.notes.clear();
  b.notes.clear();
  a.tables.clear();
  b.tables.clear();
  if (!(a == b)) return std::nullopt;
  const std::optional<std::optional<NoteChange>> notes = note_change(old, now);
  if (!notes) return std::nullopt;
  const auto [old_tables, new_tables] = table_change(old, now);
  const auto& x = old.pieces();
  const auto& y = now.pieces();
  // One walk over each list: its iterators step within a chunk, where indexing finds the chunk.
  std::size_t front = 0, first = 0;
  auto i = x.begin();
  auto j = y.begin();
  for (; i != x.end() && j != y.end() && (*i).same_object(*j); ++i, ++j, ++front) first += (*i)->paras.size();
  // The pieces shared at the end: the run of equal ones closing the last pieces of each, aligned
  // from the end, after the front.
  std::size_t back = 0, tail = 0;
  {
    const std::size_t nx = x.size() - front, ny = y.size() - front, n = std::min(nx, ny);
    for (std::size_t k = n; k < nx; ++k) ++i;
    for (std::size_t k = n; k < ny; ++k) ++j;
    for (std::size_t k = 0; k < n; ++k, ++i, ++j) {
      const bool same = (*i).same_object(*j);
      back = same ? back + 1 : 0;
      tail = same ? tail + (*i)->paras.size() : 0;
    }
  }
  const std::size_t n_old = old.para_count();
  const std::size_t n_new = now.para_count();
  if (first + tail > std::min(n_old, n_new)) return std::nullopt;
  // Only the pieces the two do not share are read: what the scans below compare lies there.
  const RunsAt runs_old(old, front, x.size() - back, first);
  const RunsAt runs_new(now, front, y.size() - back, first);
  const auto same_para = [&](std::size_t i, std::size_t j) {
    const std::string_view t = old.para_text(i);
    if (t != now.para_text(j) || !(old.para_format(i) == now.para_format(j))) return false;
    const bool last_old = i + 1 == n_old, last_new = j + 1 == n_new;
    if (last_old != last_new) return false;
    return same_formats(runs_old, runs_old.para_start(i), runs_new, runs_new.para_start(j), t.size() + (last_old ? 0 : 1));
  };
  while (first + tail < std::min(n_old, n_new) && same_para(first, first)) ++first;
  while (first + tail < std::min(n_old, n_new) && same_para(n_old - 1 - tail, n_new - 1 - tail)) ++tail;
  // Paragraphs whose notes or tables changed are changed paragraphs. With the text the same, the
  // scan from the front ran to the end: every paragraph counts as one after the change until then.
  if (n_old == n_new && first == n_old && (*notes || !old_tables.empty() || !new_tables.empty())) tail = n_old;
  const auto widen = [&](std::size_t in_old_first, std::size_t in_old_last, std::size_t in_new_first,
                         std::size_t in_new_last) {
    first = std::min({first, in_old_first, in_new_first});
    tail = std::min({tail, n_old - 1 - std::min(in_old_last, n_old - 1), n_new - 1 - std::min(in_new_last, n_new - 1)});
  };
  if (*notes) widen((*notes)->old_paras.first, (*notes)->old_paras.second, (*notes)->new_paras.first, (*notes)->new_paras.second);
  for (std::size_t p : old_tables) widen(p, p, n_new, 0);
  for (std::size_t p : new_tables) widen(n_old, 0, p, p);
  Resume r;
  r.first = first;
  r.old_end = n_old - tail;
  r.new_end = n_new - tail;
  r.text_delta = static_cast<std::int64_t>(now.len()) - static_cast<std::int64_t>(old.len());
  return r;
}

std::optional<std::vector<std::string>> toggled_only(std::span<const std::uint64_t> was,
                                                     std::span<const std::uint64_t> now, std::size_t at) {
  const std::optional<std::vector<std::string>> a = hidden_names(was, at), b = hidden_names(now, at);
  if (!a || !b || !std::equal(was.begin(), was.begin() + static_cast<std::ptrdiff_t>(at), now.begin())) return std::nullopt;
  if (!std::ranges::equal(was.subspan(at + 1 + was[at]), now.subspan(at + 1 + now[at]))) return std::nullopt;
  std::vector<std::string> changed;
  std::ranges::set_symmetric_difference(*a, *b, std::back_inserter(changed));
  if (changed.empty()) return std::nullopt;
  return changed;
}

std::optional<Resume> conditions_change(const doc::Document& doc, const doc::Story& story,
                                        std::span<const std::string> changed) {
  const std::vector<std::string> styled = doc::style_conditions(*doc.styles);
  if (std::ranges::any_of(changed, [&](const std::string& n) { return std::ranges::binary_search(styled, n); }))
    return std::nullopt;
  for (const auto& [key, table] : story.tables)
    for (const doc::Cell& cell : table->cells)
      if (carries_any(cell.text, changed)) return std::nullopt;
  for (const auto* list : {&story.notes, &story.endnotes})
    for (const auto& note : *list)
      if (carries_any(note->text, changed)) return std::nullopt;
  std::optional<std::size_t> first;
  std::size_t last = 0, at = 0;
  for (const auto& piece : story.pieces())
    for (const doc::CharRun& run : piece->runs) {
      const auto len = static_cast<std::size_t>(run.len);
      if (len > 0 && names_any(run.format.over.conditions(), changed)) {
        if (!first) first = story.para_at(at);
        last = story.para_at(at + len - 1);
      }
      at += len;
    }
  if (!first) return std::nullopt;
  Resume r;
  r.first = *first;
  r.old_end = r.new_end = std::min(last + 1, story.para_count());
  return r;
}

}  // namespace vt::compose::cache
