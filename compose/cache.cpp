#include "compose/cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "base/json.h"
#include "base/utf8.h"
#include "doc/anchored_items.h"
#include "doc/condition_names.h"
#include "doc/item_debug.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "doc/text_variable.h"
#include "compose/frame_record.h"
#include "compose/footprint.h"
#include "compose/frame_thread.h"
#include "compose/hash.h"
#include "compose/resume.h"
#include "compose/vars.h"

namespace vt::compose::cache {

namespace {

constexpr std::uint64_t k_spread_end = 0xFFFFFFFFFFFFFFFFull;
constexpr std::uint64_t k_neighbour_mark = 0xFFFFFFFFFFFFFFFEull;

std::uint64_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

/// The document value and revision `get_current` is composing for on this thread: a value held at
/// a revision never changes, so its document signature is worked out once, not once per story
/// that shows a running header or holds a cross-reference.
struct Composing {
  Cache* cache = nullptr;
  const doc::Document* doc = nullptr;
  std::uint64_t revision = 0;
  std::weak_ptr<const doc::Document> weak;
};
thread_local Composing t_composing;

// A number enters a signature as its low and its high 32 bits.
void push_bits(std::vector<std::uint64_t>& words, double v) {
  const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
  words.push_back(b & 0xFFFFFFFFull);
  words.push_back(b >> 32);
}

template <class T>
std::uint64_t json_hash(const T& value) {
  return Hasher().text(base::json::to_text(value, base::json::Style::compact)).finish();
}

std::array<double, 7> page_values(const doc::Page& p) {
  return {p.x, p.width, p.height, p.margins.top, p.margins.bottom, p.margins.inside, p.margins.outside};
}

bool layer_visible(const doc::Document& doc, doc::LayerId id) {
  for (const doc::Layer& l : doc.layers) {
    if (l.id == id) return l.visible;
  }
  return false;
}

const base::Shared<doc::Story>* find_story(const doc::Document& doc, doc::StoryId id) {
  auto it = doc.stories->find(id);
  return it == doc.stories->end() ? nullptr : &it->second;
}

// What a stored signature read of the frames of its story (the words from the first frame's on,
// and the items they hold), to be taken over by a story with the same frame list in a document with
// the same spreads, parents and layers: every word of it is read from those alone, when each frame
// stood on a spread (an anchored frame's word reads its host's text).
struct FrameWords {
  std::vector<std::uint64_t> words;
  std::vector<base::Shared<doc::Item>> items;
};

// The words of a signature before its frames'.
constexpr std::size_t k_frames_at = 10;

// The story's own signature, appended to `sig`; `frames` taken over as the frames' words when
// given. Whether every frame stood on a spread.
bool own_signature(const doc::Document& doc, const doc::Story& story, Signature& sig, wrap::WrappingItems& wrapping_items,
                   const FrameWords* frames = nullptr) {
  auto& w = sig.words;
  const std::size_t at = w.size();
  // 1. Identities and document settings.
  w.push_back(address(&story));
  w.push_back(story.rev);
  w.push_back(address(&*doc.styles));
  w.push_back(sections_hash(doc.sections));
  w.push_back(doc.font_scope);
  w.push_back(static_cast<std::uint64_t>(doc.settings.baseline_grid.relative_to));
  // 2. The baseline grid.
  push_bits(w, doc.settings.baseline_grid.start);
  push_bits(w, doc.settings.baseline_grid.increment);
  VT_CHECK(w.size() - at == k_frames_at, "the frames' words begin at k_frames_at");
  if (frames) {
    w.insert(w.end(), frames->words.begin(), frames->words.end());
    sig.items.insert(sig.items.end(), frames->items.begin(), frames->items.end());
    return true;
  }
  // 3. The frames, with each spread's pages and wrapping items the first time it is met.
  bool on_spreads = true;
  std::vector<doc::SpreadRef> seen;
  for (doc::ItemId frame : story.frames) {
    const std::optional<doc::ItemLoc> loc = doc.find(frame);
    const doc::Spread* spread = loc ? doc.spread(loc->spread) : nullptr;
    if (!spread || loc->top() >= spread->items.size()) {
      const doc::Item* anchored = doc::anchored_item(doc, frame);
      w.push_back(anchored ? Hasher().text(doc::debug_text(*anchored)).finish() : Hasher().finish());
      on_spreads = false;
      continue;
    }
    const base::Shared<doc::Item>& top = spread->items[loc->top()];
    w.push_back(address(&*top));
    w.push_back(loc->top());
    sig.items.push_back(top);
    if (std::find(seen.begin(), seen.end(), loc->spread) != seen.end()) continue;
    seen.push_back(loc->spread);
    for (const doc::Page& page : spread->pages) {
      for (double v : page_values(page)) push_bits(w, v);
      w.push_back(static_cast<std::uint64_t>(page.side));
    }
    const auto wrapping = [&](const base::Shared<doc::Item>& item) {
      w.push_back(address(&*item));
      w.push_back(layer_visible(doc, item->layer) ? 1 : 0);
      sig.items.push_back(item);
    };
    for (std::size_t k : wrapping_items.of(*wrap::spread_value(doc, loc->spread))) wrapping(spread->items[k]);
    w.push_back(k_spread_end);
  }
  return on_spreads;
}

std::uint64_t placement_hash(const doc::Document& doc, const Placement& p) {
  Hasher h;
  h.u64(p.frame.value);
  h.u64(static_cast<std::uint64_t>(p.spread.kind)).u64(p.spread.index);
  for (double v : p.xf.as_coeffs()) h.f64(v);
  if (const doc::Spread* spread = doc.spread(p.spread)) {
    for (const doc::Page& page : spread->pages) {
      h.u64(static_cast<std::uint64_t>(page.side));
      for (double v : page_values(page)) h.f64(v);
    }
  }
  return h.finish();
}

bool names_running_header(const doc::Document& doc, std::span<const std::size_t> variables) {
  return std::any_of(variables.begin(), variables.end(), [&](std::size_t i) {
    return i < doc.text_variables->size() &&
           std::holds_alternative<doc::var_kind::RunningHeader>((*doc.text_variables)[i].kind);
  });
}

bool has_xrefs(const doc::Story& story) { return story.record_count(doc::MarkKind::xref) > 0; }

// Which of the conditions the text carries (its own and those any style sets) are hidden: a count
// of the words that follow, then each hidden name, ascending, as its length and its bytes eight to
// a word. Hiding a condition the story does not carry leaves them as they were, and so does giving
// the text another shown one.
void condition_words(const doc::Document& doc, std::span<const std::string> carried, std::vector<std::uint64_t>& w) {
  const std::size_t count_at = w.size();
  w.push_back(0);
  if (std::ranges::all_of(doc.conditions, &doc::Condition::visible)) return;
  std::vector<std::string> names = doc::style_conditions(*doc.styles);
  names.insert(names.end(), carried.begin(), carried.end());
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    if (!doc::condition_hidden(doc, name)) continue;
    w.push_back(name.size());
    for (std::size_t at = 0; at < name.size(); at += 8) {
      std::uint64_t bytes = 0;
      for (std::size_t k = at; k < std::min(at + 8, name.size()); ++k)
        bytes |= std::uint64_t{static_cast<unsigned char>(name[k])} << (8 * (k - at));
      w.push_back(bytes);
    }
  }
  w[count_at] = w.size() - count_at - 1;
}

// The words of two signatures of one story that differ only in the story value: its address and
// revision lead the words.
constexpr std::size_t k_story_words = 2;

bool same_but_story(const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b) {
  return a.size() == b.size() && a.size() >= k_story_words &&
         std::equal(a.begin() + k_story_words, a.end(), b.begin() + k_story_words);
}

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

// Where `now` differs from `old` by whole paragraphs: whole pieces they share, then paragraph by
// paragraph (text, format and the runs over it with its line feed); a changed footnote or table
// changes the paragraph holding its reference or mark. None when anything beside text, runs,
// paragraph formats, footnotes and tables differs.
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

// The names shown in one signature and hidden in the other when the two differ in nothing else:
// the same words before `at` and after each one's block of hidden names. None otherwise.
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

bool names_any(const doc::Texts* list, std::span<const std::string> names) {
  return list && std::ranges::any_of(*list, [&](const std::string& n) { return std::ranges::binary_search(names, n); });
}

bool carries_any(const doc::Story& text, std::span<const std::string> names) {
  const std::vector<std::string> carried = doc::carried_conditions(text);
  return std::ranges::any_of(carried, [&](const std::string& n) { return std::ranges::binary_search(names, n); });
}

// Where the story composed when the conditions `changed` (sorted) were shown or hidden otherwise
// differs from its earlier composition: the paragraphs from the first to the last whose runs, line
// feed included, carry one of them; every other paragraph composes as it did. None when a style,
// a table cell or a note carries one (their layouts are kept by identity, which a toggle leaves as
// it was), or when no run does.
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

}  // namespace

Cache::TextFacts Cache::text_facts(const doc::Story& story) {
  TextFacts facts;
  (void)vars::any_mark_char(story, [&](char32_t c) {
    if (c == 0xE001) facts.section_marker = true;
    if (auto v = doc::vars::var_index(c)) facts.variables.push_back(*v);
    return false;
  });
  std::sort(facts.variables.begin(), facts.variables.end());
  facts.variables.erase(std::unique(facts.variables.begin(), facts.variables.end()), facts.variables.end());
  facts.conditions = doc::carried_conditions(story);
  return facts;
}

// [SECTION] Signatures

std::uint64_t sections_hash(std::span<const doc::Section> sections) {
  Hasher h;
  h.u64(sections.size());
  for (const doc::Section& s : sections) {
    h.u64(s.start);
    if (s.start_number) {
      h.u64(1).u64(*s.start_number);
    } else {
      h.u64(0);
    }
    h.byte(static_cast<std::uint8_t>(s.style)).text(s.prefix).text(s.marker).byte(s.include_prefix ? 1 : 0);
  }
  return h.finish();
}

std::uint64_t doc_signature(const doc::Document& doc) {
  Hasher h;
  for (const auto& [id, story] : *doc.stories) h.u64(id.value).u64(address(&*story)).u64(story->rev);
  for (const base::Shared<doc::Spread>& spread : *doc.spreads) h.u64(address(&*spread));
  h.u64(address(&*doc.styles));
  h.text(base::json::to_text(*doc.text_variables, base::json::Style::compact));
  h.u64(sections_hash(doc.sections));
  // Indexes read the text of every story, so every hidden condition counts.
  for (const doc::Condition& c : doc.conditions)
    if (!c.visible) h.text(c.name);
  return h.finish();
}

Signature signature(const doc::Document& doc, doc::StoryId id) {
  Signature sig;
  wrap::WrappingItems wrapping;
  if (const base::Shared<doc::Story>* story = find_story(doc, id)) own_signature(doc, **story, sig, wrapping);
  return sig;
}

std::size_t Cache::document_words(const doc::Document& doc, doc::StoryId id, const doc::Story& story,
                                  const TextFacts& facts, std::vector<std::uint64_t>& w) {
  // 4. Section markers.
  if (facts.section_marker) {
    Hasher h;
    for (const doc::Section& s : doc.sections) h.u64(s.start).text(s.marker);
    w.push_back(h.finish());
  }
  // 5. Text variables.
  if (!facts.variables.empty()) {
    w.push_back(current_page_count(doc));
    w.push_back(json_hash(*doc.text_variables));
    if (names_running_header(doc, facts.variables)) w.push_back(current_signature(doc));
  }
  // 6. Cross-references.
  if (has_xrefs(story)) {
    w.push_back(current_signature(doc));
    w.push_back(json_hash(*doc.xref_formats));
  }
  // Chapter-number variables and references show the document's chapter label.
  if (!facts.variables.empty() || has_xrefs(story)) w.push_back(Hasher().text(doc.chapter_label()).finish());
  // 7, 8. Notes.
  if (story.record_count(doc::MarkKind::footnote) > 0) {
    w.push_back(doc.footnote_start(id));
    w.push_back(json_hash(*doc.footnote_options));
  }
  if (story.record_count(doc::MarkKind::endnote) > 0) w.push_back(doc.endnote_start(id));
  // 9. Hyphenation exceptions.
  if (!doc.hyphenation_exceptions.empty()) {
    Hasher h;
    for (const std::string& e : doc.hyphenation_exceptions) h.text(e);
    w.push_back(h.finish());
  }
  // 10. Hidden conditions among those the story carries: showing or hiding another changes nothing
  // here.
  const std::size_t conditions_at = w.size();
  condition_words(doc, facts.conditions, w);
  // 11. Advanced type and glyph fallback.
  const doc::AdvancedType& at = doc.settings.advanced_type;
  for (double v : {at.superscript_size, at.superscript_position, at.subscript_size, at.subscript_position}) push_bits(w, v);
  w.push_back(doc.settings.glyph_fallback ? 1 : 0);
  // 12. List counters at the story's start.
  for (const doc::NumberedList& list : doc.settings.lists) {
    const doc::ListCounter c = doc.list_start(id, list.name);
    Hasher h;
    for (std::uint32_t n : c.numbers) h.u64(n);
    for (const std::string& l : c.labels) h.text(l);
    for (std::uint64_t s : c.stamps) h.u64(s);
    h.u64(c.sequence);
    w.push_back(h.finish());
  }
  return conditions_at;
}

std::vector<std::uint64_t> story_words(const doc::Document& doc, doc::StoryId id) {
  const base::Shared<doc::Story>* story = find_story(doc, id);
  if (!story) return {};
  Signature sig;
  wrap::WrappingItems wrapping;
  own_signature(doc, **story, sig, wrapping);
  (void)Cache::document_words(doc, id, **story, Cache::text_facts(**story), sig.words);
  return std::move(sig.words);
}

// [SECTION] Frames that differ

namespace {

// The same story but for its frame list.
bool same_but_frames(const doc::Story& a, const doc::Story& b) {
  if (&a == &b) return true;
  const auto& x = a.pieces();
  const auto& y = b.pieces();
  if (x.size() != y.size() || !std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
        return p.same_object(q);
      }))
    return false;
  doc::StoryFields f = a;
  doc::StoryFields g = b;
  f.frames.clear();
  g.frames.clear();
  f.rev = g.rev = 0;
  return f == g;
}

bool same_settings(const doc::Document& a, const doc::Document& b) {
  return a.styles.same_object(b.styles) && sections_hash(a.sections) == sections_hash(b.sections) &&
         a.font_scope == b.font_scope && a.settings.baseline_grid == b.settings.baseline_grid;
}

}  // namespace

// A field added to the frame record must join `same_spec`.
static_assert(sizeof(FrameSpec) == 552, "compare the new field of FrameSpec in same_spec");

bool same_spec(const FrameSpec& a, const FrameSpec& b) {
  const bool outlines = a.outline == b.outline || (a.outline && b.outline && *a.outline == *b.outline);
  return outlines && a.page == b.page && a.options == b.options && a.exclusions == b.exclusions && a.item == b.item &&
         a.rect == b.rect && a.vertical == b.vertical && a.left_page == b.left_page && a.cell_flag == b.cell_flag &&
         a.right_page == b.right_page && a.grid_in_use == b.grid_in_use && a.grid_start == b.grid_start &&
         a.grid_increment == b.grid_increment && a.page_rects_known == b.page_rects_known &&
         a.page_bounds == b.page_bounds && a.page_margins == b.page_margins && a.page_name == b.page_name &&
         a.section_marker == b.section_marker;
}

bool frames_on_spreads(const doc::Document& d, const doc::Story& s) {
  return std::ranges::all_of(s.frames, [&](doc::ItemId f) {
    const std::optional<doc::ItemLoc> loc = d.find(f);
    const doc::Spread* spread = loc ? d.spread(loc->spread) : nullptr;
    return spread != nullptr && loc->top() < spread->items.size();
  });
}

std::optional<std::size_t> frames_differ_from(const doc::Document& was, std::span<const FrameSpec> was_frames,
                                              const doc::Document& now, std::span<const FrameSpec> now_frames,
                                              doc::StoryId id) {
  const doc::Story* a = was.story(id);
  const doc::Story* b = now.story(id);
  if (!a || !b || !same_but_frames(*a, *b) || !same_settings(was, now) || !frames_on_spreads(was, *a) ||
      !frames_on_spreads(now, *b)) {
    return std::nullopt;
  }
  // The story is the same, so what the signature reads of its text is too.
  const Cache::TextFacts facts = Cache::text_facts(*b);
  std::vector<std::uint64_t> x, y;
  (void)Cache::document_words(was, id, *a, facts, x);
  (void)Cache::document_words(now, id, *b, facts, y);
  if (x != y) return std::nullopt;
  std::size_t k = 0;
  while (k < was_frames.size() && k < now_frames.size() && same_spec(was_frames[k], now_frames[k])) ++k;
  return k;
}

std::optional<Resume> frames_resume(const ComposedStory& from, std::size_t same,
                                    std::span<const FrameSpec> now_frames, std::size_t paragraphs) {
  // A start inside needs the states the composition kept and a frame it keeps.
  if (same == 0 || same > from.frames.size() || !from.resume) return std::nullopt;
  auto base = std::make_shared<ComposedStory>(from);
  base->frames.resize(std::min(same, base->frames.size()));
  for (std::size_t f = base->frames.size(); f < now_frames.size(); ++f) {
    FrameText empty;
    empty.frame = now_frames[f].item;
    base->frames.push_back(std::move(empty));
  }
  return Resume{.from = std::move(base),
                .first = paragraphs,
                .old_end = paragraphs,
                .new_end = paragraphs,
                .text_delta = 0,
                .frames_from = same};
}

bool Cache::KeyLess::operator()(const Key& a, const Key& b) const noexcept {
  auto rank = [](const Key& k) {
    return std::tuple(k.story.value, static_cast<int>(k.shown.kind), k.shown.kind == ShownOn::Kind::none ? 0 : k.shown.index,
                      k.with_neighbours);
  };
  return rank(a) < rank(b);
}

// [SECTION] Lookup and compose

Cache::Cache(Seams seams)
    : seams_(std::move(seams)),
      wrapping_(std::make_shared<wrap::WrappingItems>()) {
  VT_CHECK(static_cast<bool>(seams_.compose_among), "the composition cache needs a composer");
}

SharedComposition Cache::get(const doc::Document& doc, doc::StoryId story, ShownOn shown) {
  return get_with(doc, story, shown, true, 0);
}

SharedComposition Cache::get_current(const base::Shared<doc::Document>& doc, std::uint64_t revision,
                                     doc::StoryId story, ShownOn shown) {
  const Key key{story, shown, true};
  const auto current = [&](const Entry& e) {
    return revision != 0 && e.current_revision == revision && e.current_for.lock().get() == &*doc;
  };
  {
    std::lock_guard lock(entries_lock_);
    ++clock_;
    if (auto it = entries_.find(key); it != entries_.end() && current(it->second)) {
      it->second.used = clock_;
      return it->second.composition;
    }
  }
  SharedComposition composition;
  {
    const Composing outer = t_composing;
    t_composing = Composing{this, &*doc, revision, doc.weak()};
    struct Restore {
      const Composing& to;
      ~Restore() { t_composing = to; }
    } restore{outer};
    composition = get(*doc, story, shown);
  }
  std::lock_guard lock(entries_lock_);
  // Only the entry that gave this very composition is marked: another thread may have stored a
  // newer one meanwhile.
  if (auto it = entries_.find(key); it != entries_.end() && it->second.composition == composition) {
    it->second.current_for = doc.weak();
    it->second.current_revision = revision;
  }
  return composition;
}

template <class Compute>
std::uint64_t Cache::current(Memo Cache::*slot, const doc::Document& doc, const Compute& compute) {
  const Composing& c = t_composing;
  if (c.cache == nullptr || c.doc != &doc || c.revision == 0) return compute(doc, nullptr);
  Cache& self = *c.cache;
  {
    std::lock_guard lock(self.signature_lock_);
    const Memo& memo = self.*slot;
    if (memo.revision == c.revision && memo.doc.lock().get() == &doc) return memo.value;
  }
  const std::uint64_t value = compute(doc, &self);
  std::lock_guard lock(self.signature_lock_);
  self.*slot = Memo{c.weak, c.revision, value};
  return value;
}

std::uint64_t Cache::current_signature(const doc::Document& doc) {
  return current(&Cache::signature_memo_, doc, [](const doc::Document& d, Cache*) { return doc_signature(d); });
}

std::size_t Cache::current_page_count(const doc::Document& doc) {
  return static_cast<std::size_t>(current(&Cache::page_count_memo_, doc, [](const doc::Document& d, Cache* self) {
    if (self != nullptr) {
      std::lock_guard lock(self->counts_lock_);
      ++self->counts_.page_counts;
    }
    return std::uint64_t{d.page_count()};
  }));
}

Cache::Request Cache::request(const doc::Document& doc, doc::StoryId id, const base::Shared<doc::Story>& story,
                              const Key& key, std::uint32_t depth) {
  {
    std::lock_guard lock(counts_lock_);
    ++counts_.signatures;
  }
  // What the signature reads of the text is taken from an entry holding this very story value, so
  // that a hit does not scan the text.
  std::optional<TextFacts> facts;
  // What the entry's signature read of the frames, when nothing it was read from differs.
  std::optional<FrameWords> frame_words;
  {
    std::lock_guard lock(entries_lock_);
    auto it = entries_.find(key);
    const Entry* e = it != entries_.end() ? &it->second : nullptr;
    if (e && e->held.story && e->held.story->same_object(story)) facts = e->facts;
    if (e && e->held.story && e->document && e->frames_on_spreads && e->document->spreads.same_object(doc.spreads) &&
        e->document->parents.same_object(doc.parents) && e->document->layers == doc.layers &&
        (*e->held.story)->frames == story->frames) {
      frame_words = FrameWords{
          std::vector(e->words.begin() + static_cast<std::ptrdiff_t>(k_frames_at),
                      e->words.begin() + static_cast<std::ptrdiff_t>(e->own_end)),
          e->held.items};
    }
  }
  Request r;
  r.facts = facts ? std::move(*facts) : text_facts(*story);
  r.uses_running = names_running_header(doc, r.facts.variables);
  r.uses_xrefs = has_xrefs(*story);

  Signature sig;
  r.frames_on_spreads = own_signature(doc, *story, sig, *wrapping_, frame_words ? &*frame_words : nullptr);
  r.own_end = sig.words.size();
  r.held = Held{.items = {}, .story = story, .styles = doc.styles, .neighbours = {}, .document = std::nullopt};
  // The document signature names every story and spread by address.
  if (r.uses_running || r.uses_xrefs) r.held.document = DocHeld{doc.stories, doc.spreads, doc.styles};
  auto& w = sig.words;
  // 1. Neighbours.
  if (key.with_neighbours && seams_.neighbours) {
    for (doc::StoryId n : seams_.neighbours(doc, id)) {
      const base::Shared<doc::Story>* other = find_story(doc, n);
      if (!other) continue;
      w.push_back(k_neighbour_mark);
      own_signature(doc, **other, sig, *wrapping_);
      // Its composition, which this one is made among, hides what its conditions hide.
      condition_words(doc, doc::carried_conditions(**other), w);
      r.held.neighbours.push_back(*other);
      r.neighbours.push_back(n);
    }
  }
  // 2. Where hosts placed the story's anchored frames.
  if (depth < k_max_placement_depth && seams_.placements) {
    r.placements = seams_.placements(doc, id, *this, depth + 1);
    for (const Placement& p : r.placements) w.push_back(placement_hash(doc, p));
  }
  // 3. The place shown.
  const ShownOn shown = key.shown;
  if (shown.kind == ShownOn::Kind::page) {
    Hasher h;
    h.text(doc.page_name(shown.index));
    if (const doc::Section* section = doc.section_of(shown.index)) {
      h.u64(1).text(section->marker);
    } else {
      h.u64(0);
    }
    w.push_back(h.finish());
  } else if (shown.kind == ShownOn::Kind::parent) {
    const doc::Spread* parent = doc.spread(doc::SpreadRef::parent_spread(shown.index));
    if (parent && parent->parent && !parent->parent->prefix.empty()) {
      w.push_back(Hasher().text(parent->parent->prefix).u64(0).finish());
    }
  }
  r.doc_at = w.size();
  r.conditions_at = document_words(doc, id, *story, r.facts, w);
  r.held.items = std::move(sig.items);
  r.words = std::move(w);
  return r;
}

void Cache::store(const Key& key, Entry entry) {
  std::lock_guard lock(entries_lock_);
  entry.used = clock_;
  charge(entry);
  auto [it, inserted] = entries_.try_emplace(key);
  if (!inserted) {
    Entry& old = it->second;
    if (key.shown.kind == ShownOn::Kind::none && key.with_neighbours) {
      std::lock_guard prev_lock(previous_lock_);
      previous_[key.story] = Previous{old.words, old.held, old.composition, old.facts, old.doc_at};
    }
    std::vector<Entry>& kept = earlier_[key];
    kept.insert(kept.begin(), std::move(old));
    for (std::size_t k = k_earlier_values; k < kept.size(); ++k) release(kept[k]);
    if (kept.size() > k_earlier_values) kept.resize(k_earlier_values);
  }
  it->second = std::move(entry);
  evict(it->second);
}

void Cache::charge(Entry& entry) {
  std::size_t own = heap_block(entry.words.capacity() * sizeof(std::uint64_t)) +
                    heap_block(entry.held.items.capacity() * sizeof(base::Shared<doc::Item>));
  if (const ComposedStory* c = entry.composition.get()) {
    own += bytes_beside_frames(*c);
    for (std::size_t i = 0; i < c->frames.size(); ++i) {
      auto [at, fresh] = frames_held_.try_emplace(frame_identity(c->frames, i));
      if (fresh) {
        const FrameBytes b = frame_bytes(c->frames, i);
        at->second.bytes = b.bytes;
        at->second.moved_copy = b.moved_copy;
        held_bytes_ += b.bytes;
      }
      ++at->second.holders;
      if (frame_moved(c->frames, i)) own += at->second.moved_copy;
    }
  }
  entry.charged = own;
  held_bytes_ += own;
}

void Cache::release(const Entry& entry) {
  held_bytes_ -= entry.charged;
  const ComposedStory* c = entry.composition.get();
  if (c == nullptr) return;
  for (std::size_t i = 0; i < c->frames.size(); ++i) {
    const auto at = frames_held_.find(frame_identity(c->frames, i));
    VT_CHECK(at != frames_held_.end() && at->second.holders > 0, "a frame released that was never charged");
    if (--at->second.holders > 0) continue;
    held_bytes_ -= at->second.bytes;
    frames_held_.erase(at);
  }
}

void Cache::evict(const Entry& keep) {
  if (held_bytes_ <= memory_budget_) return;
  std::vector<Entry*> order;
  for (auto& [key, e] : entries_)
    if (&e != &keep) order.push_back(&e);
  for (auto& [key, list] : earlier_)
    for (Entry& e : list) order.push_back(&e);
  std::ranges::stable_sort(order, {}, &Entry::used);
  const std::size_t target = memory_budget_ / 4 * k_evict_to;
  for (Entry* e : order) {
    if (held_bytes_ <= target) break;
    release(*e);
    e->evicted = true;
  }
  std::erase_if(entries_, [](const auto& e) { return e.second.evicted; });
  // A key's earlier values are only taken back while it has an entry.
  for (auto it = earlier_.begin(); it != earlier_.end();) {
    std::vector<Entry>& list = it->second;
    if (!entries_.contains(it->first))
      for (Entry& e : list)
        if (!e.evicted) release(e);
    std::erase_if(list, [](const Entry& e) { return e.evicted; });
    it = list.empty() || !entries_.contains(it->first) ? earlier_.erase(it) : std::next(it);
  }
}

std::size_t Cache::held_bytes() const {
  std::lock_guard lock(entries_lock_);
  return held_bytes_;
}

void Cache::set_memory_budget(std::size_t bytes) {
  std::lock_guard lock(entries_lock_);
  memory_budget_ = bytes;
}

SharedComposition Cache::take_earlier(const Key& key, const std::vector<std::uint64_t>& words) {
  auto kept = earlier_.find(key);
  auto current = entries_.find(key);
  if (kept == earlier_.end() || current == entries_.end()) return nullptr;
  std::vector<Entry>& list = kept->second;
  const auto found = std::ranges::find(list, words, &Entry::words);
  if (found == list.end()) return nullptr;
  Entry taken = std::move(*found);
  list.erase(found);
  taken.used = clock_;
  SharedComposition composition = taken.composition;
  if (key.shown.kind == ShownOn::Kind::none && key.with_neighbours) {
    std::lock_guard prev_lock(previous_lock_);
    previous_[key.story] = Previous{current->second.words, current->second.held, current->second.composition,
                                    current->second.facts, current->second.doc_at};
  }
  list.insert(list.begin(), std::move(current->second));
  current->second = std::move(taken);
  return composition;
}

SharedComposition Cache::get_with(const doc::Document& doc, doc::StoryId id, ShownOn shown, bool with_neighbours,
                                  std::uint32_t depth) {
  // 1. A story the document lacks composes empty, without the cache.
  const base::Shared<doc::Story>* found = find_story(doc, id);
  if (!found) return std::make_shared<const ComposedStory>(ComposedStory::empty(id));
  const base::Shared<doc::Story>& story = *found;
  const Key key{id, shown, with_neighbours};

  // 2. The full signature.
  Request r = request(doc, id, story, key, depth);

  // 3. A hit, or the composition stored under the key to start inside: when only the story
  // differs, or with the document it was made in, to compare the frames.
  std::optional<base::Shared<doc::Story>> earlier_story;
  std::shared_ptr<const doc::Document> earlier_doc;
  SharedComposition earlier;
  // The names shown or hidden since, when nothing else the composition reads differs.
  std::optional<std::vector<std::string>> toggled;
  {
    std::lock_guard lock(entries_lock_);
    ++clock_;
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.words == r.words) {
      it->second.used = clock_;
      return it->second.composition;
    }
    // A value composed before, as an undo or a redo hands back.
    if (SharedComposition again = take_earlier(key, r.words)) return again;
    if (it != entries_.end() && it->second.held.story && it->second.composition->resume) {
      if (it->second.held.story->same_object(story) &&
          (toggled = toggled_only(it->second.words, r.words, r.conditions_at))) {
        earlier = it->second.composition;
      } else if (same_but_story(it->second.words, r.words)) {
        earlier_story = it->second.held.story;
        earlier = it->second.composition;
      } else if (it->second.document) {
        earlier_doc = it->second.document;
        earlier = it->second.composition;
      }
    }
    // An earlier value whose only difference is the story's text: an undo past a change of the
    // frames (pages a reflow took off) finds the value composed in the frames it returns to.
    if (!earlier_story)
      if (auto kept = earlier_.find(key); kept != earlier_.end())
        for (const Entry& e : kept->second)
          if (e.held.story && e.composition->resume && same_but_story(e.words, r.words)) {
            earlier_story = e.held.story;
            earlier = e.composition;
            earlier_doc = nullptr;
            break;
          }
  }

  // 4. What the composition needs beside the story, with no lock held: these re-enter the cache.
  ComposeOptions options = options_for(id);
  if (r.uses_running && seams_.running_index) options.running = running_index(doc);
  std::vector<SharedComposition> neighbour_compositions;
  for (doc::StoryId n : r.neighbours) neighbour_compositions.push_back(neighbour(doc, n, depth));
  if (r.uses_xrefs && seams_.xref_index) options.xref = xref_index(doc);
  // 5. Compose.
  if (shown.kind == ShownOn::Kind::page) {
    options.page_name = doc.page_name(shown.index);
    const doc::Section* section = doc.section_of(shown.index);
    options.section_marker = section ? section->marker : std::string();
    options.page_texts = !r.facts.variables.empty();
    options.page = shown.index;
  }
  const bool alone = r.neighbours.empty() && r.placements.empty() && shown.kind == ShownOn::Kind::none;
  options.placements = std::move(r.placements);
  SharedComposition composition;
  if (toggled) {
    if (std::optional<Resume> change = conditions_change(doc, *story, *toggled)) {
      change->from = earlier;
      options.resume = std::make_shared<const Resume>(std::move(*change));
    }
  } else if (earlier_story) {
    if (std::optional<Resume> change = story_change(**earlier_story, *story)) {
      change->from = earlier;
      options.resume = std::make_shared<const Resume>(std::move(*change));
    }
  } else if (earlier_doc && alone) {
    if (std::optional<Across> across = across_frames(*earlier_doc, earlier, doc, id, with_neighbours)) {
      composition = across->same;
      options.resume = std::move(across->resume);
    }
  }
  if (!composition) {
    composition = compose(doc, id, options, neighbour_compositions);
  }

  // 6-8. Store; keep what this replaces as the story's previous.
  auto document = alone && composition->resume ? std::make_shared<const doc::Document>(doc) : nullptr;
  store(key, Entry{.words = std::move(r.words),
                   .held = std::move(r.held),
                   .facts = std::move(r.facts),
                   .composition = composition,
                   .document = std::move(document),
                   .own_end = r.own_end,
                   .frames_on_spreads = r.frames_on_spreads,
                   .doc_at = r.doc_at,
                   .used = 0,
                   .current_for = {}});
  return composition;
}

void Cache::adopt(const doc::Document& doc, doc::StoryId id, SharedComposition composition) {
  const base::Shared<doc::Story>* found = find_story(doc, id);
  if (!found || !composition || composition->story != id || composition->revision != (*found)->rev) return;
  const Key key{id, ShownOn::none(), true};
  Request r = request(doc, id, *found, key, 0);
  // Only the story's own composition: what the cache composes with indexes or among others differs.
  if (!r.neighbours.empty() || !r.placements.empty() || !r.facts.variables.empty() || r.uses_xrefs) return;
  {
    std::lock_guard lock(entries_lock_);
    ++clock_;
    auto it = entries_.find(key);
    if (it != entries_.end() && it->second.words == r.words) {
      it->second.used = clock_;
      return;
    }
  }
  auto document = composition->resume ? std::make_shared<const doc::Document>(doc) : nullptr;
  store(key, Entry{.words = std::move(r.words),
                   .held = std::move(r.held),
                   .facts = std::move(r.facts),
                   .composition = std::move(composition),
                   .document = std::move(document),
                   .own_end = r.own_end,
                   .frames_on_spreads = r.frames_on_spreads,
                   .doc_at = r.doc_at,
                   .used = 0,
                   .current_for = {}});
}

std::optional<Cache::Across> Cache::across_frames(const doc::Document& was, const SharedComposition& from,
                                                  const doc::Document& now, doc::StoryId id, bool with_neighbours) {
  const doc::Story* a = was.story(id);
  const doc::Story* b = now.story(id);
  if (!a || !b || (with_neighbours && seams_.neighbours && !seams_.neighbours(was, id).empty())) return std::nullopt;
  // The records through memos, each lent the one before: `from`'s is taken over whole for `was`,
  // and the later values read again only the frames on spreads that changed.
  const std::shared_ptr<const FrameMemo> was_memo =
      frame_memo(was, id, {}, from->resume ? from->resume->frame_memo : nullptr, wrapping_.get());
  const std::shared_ptr<const FrameMemo> now_memo = frame_memo(now, id, {}, was_memo, wrapping_.get());
  if (!was_memo || !now_memo) return std::nullopt;
  const std::vector<FrameSpec>& was_frames = was_memo->specs;
  // The same frames before `k` and what else composition reads: `from` itself when every frame is
  // the same, else a start inside it, of the story in `in`.
  const auto start = [&](std::size_t k, std::span<const FrameSpec> frames, const doc::Story& in) -> std::optional<Across> {
    if (k == was_frames.size() && k == frames.size()) {
      if (from->revision == in.rev) return Across{.same = from, .resume = nullptr};
      // Threading frames on or off may count as a revision of the story.
      auto same = std::make_shared<ComposedStory>(*from);
      same->revision = in.rev;
      return Across{.same = std::move(same), .resume = nullptr};
    }
    std::optional<Resume> r = frames_resume(*from, k, frames, in.para_count());
    if (!r) return std::nullopt;
    return Across{.same = nullptr, .resume = std::make_shared<const Resume>(std::move(*r))};
  };
  if (same_but_frames(*a, *b)) {
    const std::optional<std::size_t> k = frames_differ_from(was, was_frames, now, now_memo->specs, id);
    return k ? start(*k, now_memo->specs, *b) : std::nullopt;
  }
  // The text differs too: the earlier text is composed in this value's frames first (a document
  // that differs from this one only in the story's text), and the edit is started inside that.
  doc::Document mid = now;
  {
    doc::Story old_text = *a;
    old_text.frames = b->frames;
    mid.stories.make_mut().insert_or_assign(id, base::Shared<doc::Story>(std::move(old_text)));
  }
  const doc::Story& between = *mid.story(id);
  const std::shared_ptr<const FrameMemo> mid_memo = frame_memo(mid, id, {}, now_memo, wrapping_.get());
  if (!mid_memo) return std::nullopt;
  const std::optional<std::size_t> k = frames_differ_from(was, was_frames, mid, mid_memo->specs, id);
  if (!k) return std::nullopt;
  std::optional<Across> first = start(*k, mid_memo->specs, between);
  if (!first) return std::nullopt;
  SharedComposition base = first->same;
  if (!base) {
    // Shown nowhere and made for no request: no frame is told done.
    ComposeOptions o;
    o.resume = first->resume;
    base = compose(mid, id, o, {});
  }
  std::optional<Resume> change = story_change(between, *b);
  if (!change || !base->resume) return std::nullopt;
  change->from = std::move(base);
  return Across{.same = nullptr, .resume = std::make_shared<const Resume>(std::move(*change))};
}

ComposeOptions Cache::options_for(doc::StoryId story) const {
  ComposeOptions options;
  if (frame_done_) options.frame_done = [observer = frame_done_, story](std::size_t f) { observer(story, f); };
  return options;
}

SharedComposition Cache::neighbour(const doc::Document& doc, doc::StoryId id, std::uint32_t depth) {
  const base::Shared<doc::Story>* story = find_story(doc, id);
  if (!story) return std::make_shared<const ComposedStory>(ComposedStory::empty(id));
  // Page-dependent texts would tie the neighbour to a page: composed directly and not kept.
  if (has_xrefs(**story) || names_running_header(doc, text_facts(**story).variables)) {
    return compose(doc, id, options_for(id), {});
  }
  return get_with(doc, id, ShownOn::none(), false, depth);
}

SharedComposition Cache::composed_for(const doc::Document& doc, doc::StoryId id) {
  const base::Shared<doc::Story>* story = find_story(doc, id);
  if (!story) return nullptr;
  Signature own;
  own_signature(doc, **story, own, *wrapping_);
  // The own signature names the story value, so the facts stored with it are this story's; what
  // the rest of the document gives (hidden conditions among it) must be this document's too.
  auto current = [&](const std::vector<std::uint64_t>& words, std::size_t doc_at, const TextFacts& facts) {
    if (words.size() < own.words.size() || !std::equal(own.words.begin(), own.words.end(), words.begin()) ||
        doc_at < own.words.size() || doc_at > words.size())
      return false;
    std::vector<std::uint64_t> rest;
    (void)document_words(doc, id, **story, facts, rest);
    return std::equal(rest.begin(), rest.end(), words.begin() + static_cast<std::ptrdiff_t>(doc_at), words.end());
  };
  {
    std::lock_guard lock(entries_lock_);
    for (bool neighbours : {true, false}) {
      auto it = entries_.find(Key{id, ShownOn::none(), neighbours});
      if (it != entries_.end() && current(it->second.words, it->second.doc_at, it->second.facts))
        return it->second.composition;
    }
  }
  std::lock_guard lock(previous_lock_);
  auto it = previous_.find(id);
  if (it != previous_.end() && current(it->second.words, it->second.doc_at, it->second.facts))
    return it->second.composition;
  return nullptr;
}

// [SECTION] Changed frames

std::vector<doc::ItemId> Cache::changed_frames(const ComposedStory& old_one, const ComposedStory& new_one) {
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9; };
  // Text positions are compared from each frame's start: a frame whose text only moved with an
  // edit before it draws the same.
  auto same_lines = [&](const FrameText& a, const FrameText& b) {
    if (a.lines.size() != b.lines.size()) return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
      const Line& x = a.lines[i];
      const Line& y = b.lines[i];
      if (x.start - a.start != y.start - b.start || x.end - a.start != y.end - b.start || !near(x.baseline, y.baseline) ||
          !near(x.x0, y.x0) ||
          !near(x.end_x, y.end_x) || x.glyphs.size() != y.glyphs.size()) {
        return false;
      }
      if (x.glyphs.same_block(y.glyphs)) continue;
      for (std::size_t j = 0; j < x.glyphs.size(); ++j) {
        const PlacedGlyph& g = x.glyphs[j];
        const PlacedGlyph& h = y.glyphs[j];
        if (g.glyph != h.glyph || g.style != h.style || !near(g.x, h.x) || !near(g.y, h.y)) return false;
      }
    }
    return true;
  };
  auto plain = [](const FrameText& f) { return f.tables.empty() && f.notes.empty() && f.objects.empty(); };
  const bool same_styles = old_one.styles == new_one.styles;
  const auto find = [](const FrameList& frames, doc::ItemId id) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (frames.layout(i).frame() == id) return i;
    }
    return std::nullopt;
  };
  std::vector<doc::ItemId> changed;
  for (std::size_t i = 0; i < new_one.frames.size(); ++i) {
    const doc::ItemId id = new_one.frames.layout(i).frame();
    const std::optional<std::size_t> j = find(old_one.frames, id);
    // The very frame object, shared by the two compositions with its text maybe moved, draws the
    // same: it needs no look inside, nor its moved copy.
    if (j && new_one.frames.shares(i, old_one.frames, *j)) {
      if (!(same_styles && new_one.frames.layout(i).plain())) changed.push_back(id);
      continue;
    }
    const FrameText& f = new_one.frames[i];
    const FrameText* o = j ? &old_one.frames[*j] : nullptr;
    const bool same = o && f.decos == o->decos && same_lines(*o, f);
    if (!(same && same_styles && plain(f) && plain(*o))) changed.push_back(id);
  }
  for (std::size_t i = 0; i < old_one.frames.size(); ++i) {
    const doc::ItemId id = old_one.frames.layout(i).frame();
    if (!find(new_one.frames, id)) changed.push_back(id);
  }
  return changed;
}

// [SECTION] Document-wide indexes

template <class Index, class Build>
std::shared_ptr<const Index> Cache::index(IndexSlot<Index>& slot, const doc::Document& doc, const Build& build) {
  // Asked by every story showing a running header or a cross-reference: once per value and
  // revision under `get_current`.
  const std::uint64_t sig = current_signature(doc);
  {
    std::lock_guard lock(slot.lock);
    if (slot.signature == sig) return slot.index;
  }
  std::shared_ptr<const Index> built = build(doc, *this);
  std::lock_guard lock(slot.lock);
  slot.signature = sig;
  slot.held = DocHeld{doc.stories, doc.spreads, doc.styles};
  slot.index = built;
  return built;
}

std::shared_ptr<const XrefIndex> Cache::xref_index(const doc::Document& doc) {
  if (!seams_.xref_index) return nullptr;
  return index(xref_, doc, seams_.xref_index);
}

std::shared_ptr<const RunningIndex> Cache::running_index(const doc::Document& doc) {
  if (!seams_.running_index) return nullptr;
  return index(running_, doc, seams_.running_index);
}

SharedComposition Cache::compose(const doc::Document& doc, doc::StoryId id, const ComposeOptions& given,
                                 std::span<const SharedComposition> neighbours) {
  ComposeOptions options = given;
  if (!options.wrapping) options.wrapping = wrapping_;
  if (options.resume && !options.runs) {
    std::lock_guard lock(counts_lock_);
    options.runs = last_runs_;
  }
  auto made = std::make_shared<const ComposedStory>(seams_.compose_among(doc, id, options, neighbours));
  const bool inside = options.resume && made->resume && (made->resume->started_at > 0 || made->resume->taken_from);
  const doc::Story* s = doc.story(id);
  std::lock_guard lock(counts_lock_);
  ++(inside ? counts_.resumed : counts_.fresh);
  counts_.paragraphs += made->resume ? made->resume->placed : (s ? s->para_count() : 0);
  if (made->resume) {
    if (made->resume->runs) last_runs_ = made->resume->runs;
  }
  return made;
}

Cache::Counts Cache::counts() const {
  std::lock_guard lock(counts_lock_);
  return counts_;
}

std::size_t Cache::entry_count() const {
  std::lock_guard lock(entries_lock_);
  return entries_.size();
}

}  // namespace vt::compose::cache
