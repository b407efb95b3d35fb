// The fonts the text asks for: one pass over every paragraph's runs, remembered per document value
// and font database generation.

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/json.h"
#include "doc/document.h"
#include "doc/mark_records.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "doc/table_grid.h"
#include "engine/cmd/fonts/fonts.h"
#include "engine/cmd/fonts/runs.h"
#include "fonts/db.h"
#include "fonts/face.h"

namespace vt::engine::cmd::fonts {
namespace json = base::json;

namespace {

// Counts the full passes made, not the questions asked: a remembered answer leaves it alone.
// Relaxed order is enough, since no other data is published through it.
std::atomic<std::uint64_t> g_passes{0};

// Visits a story before the texts nested in it, depth first: table cells, then footnotes, then
// endnotes. A story met at depth `k_max_nesting` is still visited itself, but nothing inside it
// is, which bounds the recursion.
void visit_texts(const doc::Story& s, std::size_t depth, const std::function<void(const doc::Story&)>& visit) {
  visit(s);
  if (depth >= k_max_nesting) return;
  for (const auto& [key, table] : s.tables)
    for (const doc::Cell& cell : table->cells) visit_texts(cell.text, depth + 1, visit);
  for (const auto& note : s.notes) visit_texts(note->text, depth + 1, visit);
  for (const auto& note : s.endnotes) visit_texts(note->text, depth + 1, visit);
}

/// Distinct code points in pages of 1,024, made as characters arrive.
class CharSet {
 public:
  void insert(char32_t c) {
    if (c < 128) {
      ascii_.set(c);
      return;
    }
    // Values past the last Unicode code point are dropped, since their page number would fall
    // outside `pages_`.
    if (c > 0x10FFFF) return;
    // The high bits pick the page and the low ten bits the place in it. U+4E2D goes to page 19
    // (0x4E2D >> 10), bit 557 (0x4E2D & 0x3FF).
    auto& page = pages_[c >> 10];
    if (!page) page = std::make_unique<std::bitset<1024>>();
    page->set(c & 0x3FF);
  }
  /// ASCII text, one byte a character.
  void insert_ascii(unsigned char c) { ascii_.set(c); }
  // Sorted without a sort: ASCII comes first, then the pages in order, and the bits of a page in
  // order.
  [[nodiscard]] std::vector<char32_t> ascending() const {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < 128; ++i)
      if (ascii_.test(i)) out.push_back(static_cast<char32_t>(i));
    // The first page's ASCII half is never set: it is kept in `ascii_`.
    for (std::size_t p = 0; p < pages_.size(); ++p)
      if (pages_[p])
        for (std::size_t i = 0; i < 1024; ++i)
          if (pages_[p]->test(i)) out.push_back(static_cast<char32_t>((p << 10) | i));
    return out;
  }

 private:
  std::bitset<128> ascii_;
  // 1,088 pointers, null until a character of their page arrives, so a text in one script
  // allocates few pages.
  std::array<std::unique_ptr<std::bitset<1024>>, (0x110000 >> 10)> pages_{};
};

struct Usage {
  std::uint64_t count = 0;
  CharSet chars;
};
using Table = std::map<std::pair<std::string, std::string>, Usage>;

/// The code point at `at` of valid UTF-8 (story text is), and its length.
std::pair<char32_t, std::size_t> decode(std::string_view t, std::size_t at) {
  // The bytes E2 82 AC give (2 << 12) | (2 << 6) | 0x2C = U+20AC with length 3. Continuation bytes
  // are masked but not checked, so the function relies on the text being valid.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[at + k]); };
  const unsigned char lead = b(0);
  const std::size_t left = t.size() - at;
  if (lead < 0x80) return {lead, 1};
  if (lead >= 0xF0 && left >= 4)
    return {((lead & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu), 4};
  if (lead >= 0xE0 && left >= 3) return {((lead & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu), 3};
  if (lead >= 0xC0 && left >= 2) return {((lead & 0x1Fu) << 6) | (b(1) & 0x3Fu), 2};
  // A stray continuation byte or a sequence cut short by the end of the view counts as one
  // replacement character. The length of 1 keeps the callers' loops moving forward.
  return {0xFFFD, 1};
}

/// What a run asks for, worked out once per paragraph format and run format met in a row.
struct Asked {
  std::string family, style;
  // Null when the family is an ordinary font; otherwise the characters have to be shared out among
  // the entries by `Composite`.
  const doc::CompositeFont* composite = nullptr;
  /// The usage of (family, style), once looked up.
  Usage* usage = nullptr;
};

// Saves resolving styles again for neighbouring runs. It remembers one paragraph format with its
// resolved base, and a short list of run formats resolved on top of that base.
class Resolver {
 public:
  explicit Resolver(const doc::Styles& styles) : styles_(styles) {}

  // The reference returned points into `runs_` and holds only until the next call, which may
  // clear, shift or reallocate that vector. `count_story` uses it within a single visit.
  Asked& asked(const doc::ParaFormat& para, const doc::CharFormat& run) {
    if (!para_ || !(*para_ == para)) {
      para_ = para;
      base_ = styles_.resolve_para(para).second;
      // These answers were built on the previous paragraph's base, so they would be wrong for a
      // paragraph with another format.
      runs_.clear();
    }
    for (auto& [format, asked] : runs_)
      if (format == run) return asked;
    // A paragraph of many distinct runs keeps only the latest few.
    if (runs_.size() >= k_kept) runs_.erase(runs_.begin());
    const doc::CharProps props = styles_.resolve_char(base_, run);
    Asked a{props.font_family, props.font_style, styles_.composite_font(props.font_family)};
    return runs_.emplace_back(run, std::move(a)).second;
  }

 private:
  static constexpr std::size_t k_kept = 16;
  const doc::Styles& styles_;
  std::optional<doc::ParaFormat> para_;
  doc::CharProps base_;
  std::vector<std::pair<doc::CharFormat, Asked>> runs_;
};

/// A composite font's entry per character and each entry's usage, asked once per character met.
class Composite {
 public:
  Composite(const doc::CompositeFont& font, Table& table) : font_(font), table_(table) {}
  [[nodiscard]] const doc::CompositeFont* font() const { return &font_; }

  // Finds where a character is to be counted, or null when the composite font has no entry for it.
  // Two entries naming the same family and style end up at the same table row.
  Usage* usage(char32_t c) {
    const doc::CompositeFontEntry* e = nullptr;
    if (c < 128) {
      // The separate bit is needed because a null entry is a valid answer, and without it a
      // character with no entry would be looked up again each time.
      if (!ascii_known_[c]) {
        ascii_[c] = font_.entry(c);
        ascii_known_[c] = true;
      }
      e = ascii_[c];
    } else {
      const auto [it, added] = other_.try_emplace(c, nullptr);
      if (added) it->second = font_.entry(c);
      e = it->second;
    }
    // Text tends to stay within one entry, so the previous answer is tried first. Both fields
    // start as null, which is also the right answer if the first character has no entry.
    if (e == last_entry_) return last_usage_;
    last_entry_ = e;
    last_usage_ = nullptr;
    if (e == nullptr) return nullptr;
    for (const auto& [entry, u] : usages_)
      if (entry == e) return last_usage_ = u;
    // The pointer stays good while further rows are added, because `std::map` does not move its
    // nodes on insertion.
    last_usage_ = &table_[{e->family, e->style}];
    usages_.emplace_back(e, last_usage_);
    return last_usage_;
  }

 private:
  const doc::CompositeFont& font_;
  Table& table_;
  std::array<const doc::CompositeFontEntry*, 128> ascii_{};
  std::bitset<128> ascii_known_;
  std::unordered_map<char32_t, const doc::CompositeFontEntry*> other_;
  std::vector<std::pair<const doc::CompositeFontEntry*, Usage*>> usages_;
  const doc::CompositeFontEntry* last_entry_ = nullptr;
  Usage* last_usage_ = nullptr;
};

// Keeps one `Composite` per font for the whole pass, told apart by address, so that what it
// learned in one story serves the next.
class Composites {
 public:
  explicit Composites(Table& table) : table_(table) {}
  Composite& of(const doc::CompositeFont& font) {
    if (last_ != nullptr && last_->font() == &font) return *last_;
    for (Composite& c : fonts_)
      if (c.font() == &font) return *(last_ = &c);
    return *(last_ = &fonts_.emplace_back(font, table_));
  }

 private:
  Table& table_;
  // A deque, because adding at the end leaves existing elements in place; `last_` and the
  // references handed out by `of` would dangle with a vector that grows.
  std::deque<Composite> fonts_;
  Composite* last_ = nullptr;
};

// Adds one story's characters to the table. Nested texts are not followed here; `for_each_story`
// hands them over as stories of their own.
void count_story(const doc::Story& s, Resolver& resolver, Composites& composites, Table& table) {
  const std::vector<doc::CharRun> runs = s.runs();
  const std::string text = s.text();
  for_each_counted_run(s, runs, [&](std::size_t p, std::size_t r, std::size_t lo, std::size_t hi) {
    Asked& a = resolver.asked(s.para_format(p), runs[r].format);
    const std::string_view part = std::string_view(text).substr(lo, hi - lo);
    if (a.composite != nullptr) {
      Composite& composite = composites.of(*a.composite);
      for (std::size_t at = 0; at < part.size();) {
        const auto b = static_cast<unsigned char>(part[at]);
        const auto [c, n] = b < 0x80 ? std::pair<char32_t, std::size_t>{b, 1} : decode(part, at);
        at += n;
        Usage* u = composite.usage(c);
        // A character the composite font has no entry for is counted under no font at all.
        if (u == nullptr) continue;
        ++u->count;
        u->chars.insert(c);
      }
      return;
    }
    // This runs for an empty part too, so the font of an empty paragraph gets a row with a count
    // of zero. An empty part in a composite font adds no row.
    if (a.usage == nullptr) a.usage = &table[{a.family, a.style}];
    Usage& u = *a.usage;
    for (std::size_t at = 0; at < part.size();) {
      const auto b = static_cast<unsigned char>(part[at]);
      ++u.count;
      if (b < 0x80) {
        u.chars.insert_ascii(b);
        ++at;
        continue;
      }
      const auto [c, n] = decode(part, at);
      at += n;
      u.chars.insert(c);
    }
  });
}

std::string_view source_name(vt::fonts::FontSourceKind kind) {
  switch (kind) {
    case vt::fonts::FontSourceKind::built_in: return "bundled";
    case vt::fonts::FontSourceKind::memory: return "added";
    case vt::fonts::FontSourceKind::installed: return "installed";
    case vt::fonts::FontSourceKind::document: return "document";
  }
  return "added";
}

/// The last answers worked out, with the values they were worked out for.
struct Memo {
  // An entry matches on the identity of the stories and styles, the font scope and the database
  // generation; equal contents in separate objects do not match.
  struct Entry {
    base::Shared<doc::StoryMap> stories;
    base::Shared<doc::Styles> styles;
    std::uint32_t scope = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<const UsedFonts> rows;
  };
  static constexpr std::size_t k_entries = 4;
  std::mutex lock;
  /// Most recently used last.
  std::vector<Entry> entries;
};

Memo& memo() {
  static Memo m;
  return m;
}

}  // namespace

json::Value UsedFont::to_json() const {
  json::Value v = json::Value::object();
  v["family"] = family;
  v["style"] = style;
  v["characters"] = characters;
  v["missing"] = missing;
  v["styleMissing"] = style_missing;
  v["source"] = source ? json::Value(std::string(*source)) : json::Value(nullptr);
  v["matchStatus"] = std::string(match_status);
  v["resolvedFamily"] = resolved_family;
  v["resolvedStyle"] = resolved_style;
  v["replacementFamily"] = replacement_family;
  v["replacementStyle"] = replacement_style;
  return v;
}

// `run` and `run_start` move forward across paragraphs, while the inner loop works on copies, so a
// run spanning a paragraph end is met again. With paragraphs [0,2) and [3,8) and runs of 5 and 3
// bytes, the visits are (0,0,0,2), (1,0,3,5) and (1,1,5,8).
void for_each_counted_run(const doc::Story& s, const std::vector<doc::CharRun>& runs,
                          const std::function<void(std::size_t, std::size_t, std::size_t, std::size_t)>& visit) {
  const std::vector<doc::ByteRange> paras = s.para_ranges();
  std::size_t run = 0, run_start = 0;
  for (std::size_t p = 0; p < paras.size(); ++p) {
    const std::size_t ps = paras[p].start, pe = paras[p].end;
    // Runs wholly before the paragraph are passed; a run may go on into the next paragraph.
    while (run < runs.size() && run_start + runs[run].len <= ps) {
      run_start += runs[run].len;
      ++run;
    }
    for (std::size_t r = run, start = run_start; r < runs.size(); start += runs[r].len, ++r) {
      const std::size_t end = start + runs[r].len;
      if (ps == pe) {
        // The skipping loop has left `r` at the first run that ends after `ps`, so looking at this
        // one run is enough.
        if (start <= ps && ps < end) visit(p, r, ps, ps);
        break;
      }
      if (start >= pe) break;
      visit(p, r, std::max(start, ps), std::min(end, pe));
    }
  }
}

void for_each_story(const doc::Document& document, const std::function<void(const doc::Story&)>& visit) {
  for (const auto& [id, story] : *document.stories) visit_texts(*story, 0, visit);
}

void for_each_text(const doc::Story& story, const std::function<void(const doc::Story&)>& visit) {
  visit_texts(story, 0, visit);
}

UsedFonts used_fonts(const doc::Document& document) {
  g_passes.fetch_add(1, std::memory_order_relaxed);
  const vt::fonts::ScopedFonts view = vt::fonts::FontDb::global().scoped(document.font_scope);
  Table table;
  Resolver resolver(*document.styles);
  Composites composites(table);
  for_each_story(document, [&](const doc::Story& s) { count_story(s, resolver, composites, table); });
  UsedFonts rows;
  rows.reserve(table.size());
  for (const auto& [key, usage] : table) {
    UsedFont f;
    f.family = key.first;
    f.style = key.second;
    f.characters = usage.count;
    f.missing = !view.has_family(f.family);
    // Set only when the family exists, so a row is never marked both missing and style missing.
    f.style_missing = !f.missing && !view.has_style(f.family, f.style);
    const vt::fonts::SharedFace face = view.face(f.family, f.style);
    f.resolved_family = face->family();
    f.resolved_style = face->style();
    // The characters go along with the request, so the replacement can be chosen for the text that
    // uses the font.
    const std::vector<char32_t> chars = usage.chars.ascending();
    const vt::fonts::SharedFace replacement = view.replacement_face(f.family, f.style, chars);
    f.replacement_family = replacement->family();
    f.replacement_style = replacement->style();
    // For a missing family the face found belongs to something else, so its source would mislead
    // and is left empty.
    if (!f.missing) f.source = source_name(face->source().kind);
    f.match_status = f.missing ? "missing" : f.style_missing ? "styleSubstitute" : "exact";
    rows.push_back(std::move(f));
  }
  // Problem rows move to the front, and stability keeps both groups in the table's order of
  // family, then style.
  std::stable_partition(rows.begin(), rows.end(), [](const UsedFont& f) { return f.missing || f.style_missing; });
  return rows;
}

std::shared_ptr<const UsedFonts> used_fonts(const base::Shared<doc::Document>& document) {
  const doc::Document& d = *document;
  // Read before the pass. If the font database moves on meanwhile, the rows are filed under the
  // older number and the next question works them out afresh.
  const std::uint64_t generation = vt::fonts::FontDb::global().generation();
  Memo& m = memo();
  const auto same = [&](const Memo::Entry& e) {
    return e.stories.same_object(d.stories) && e.styles.same_object(d.styles) && e.scope == d.font_scope &&
           e.generation == generation;
  };
  {
    const std::lock_guard guard(m.lock);
    if (const auto it = std::ranges::find_if(m.entries, same); it != m.entries.end()) {
      // Moves the hit to the back and shifts the later entries down, so the front remains the
      // least recently used: a hit on B in A B C D gives A C D B.
      std::rotate(it, it + 1, m.entries.end());
      return m.entries.back().rows;
    }
  }
  // Worked out without the lock, so that a long pass does not hold up callers whose answer is
  // already remembered.
  auto rows = std::make_shared<const UsedFonts>(used_fonts(d));
  const std::lock_guard guard(m.lock);
  if (m.entries.size() >= Memo::k_entries) m.entries.erase(m.entries.begin());
  m.entries.push_back({d.stories, d.styles, d.font_scope, generation, rows});
  return rows;
}

std::uint64_t used_fonts_passes() noexcept { return g_passes.load(std::memory_order_relaxed); }

}  // namespace vt::engine::cmd::fonts
