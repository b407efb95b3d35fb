/*
 * Turns text positions into document pages and builds and reads the index behind running headers.
 * `RunningIndex::build` takes candidate texts from the stories, finds each one's page and sort key
 * through `place`, sorts them and keeps two texts per page. `values` then reads that index through
 * `RunningIndex::value` while it fills in the variables of a page. `running_seam` packs the build
 * as a function that a composition cache can call.
 */
#include "compose/vars.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "base/numeric.h"
#include "base/utf8.h"
#include "compose/cache.h"
#include "doc/xref.h"

namespace vt::compose {
namespace vars {
namespace {

/// Whether a variable mark of the story names a variable `wanted` accepts.
template <class F>
bool any_variable(const doc::Story& story, const F& wanted) {
  return any_mark_char(story, [&](char32_t c) {
    const auto n = doc::vars::var_index(c);
    return n && wanted(*n);
  });
}

// A mark can carry an index past the end of the variable table, so the size is tested before the
// entry is read.
bool is_running(const doc::Document& doc, std::size_t n) {
  return n < doc.text_variables->size() &&
         std::holds_alternative<doc::var_kind::RunningHeader>((*doc.text_variables)[n].kind);
}

}  // namespace

std::optional<Place> place(const doc::Document& doc, const ComposedStory& composition, std::size_t position,
                           const CaretOf& caret, std::span<const std::uint64_t> firsts) {
  if (!caret) return std::nullopt;
  const auto c = caret(composition, position);
  if (!c || c->frame >= composition.frames.size()) return std::nullopt;
  const auto loc = doc.find(composition.frames[c->frame].frame);
  // A frame on a parent spread has no document page of its own, so it gives no place.
  if (!loc || loc->spread.is_parent()) return std::nullopt;
  const doc::Item* item = doc.item_at(*loc);
  const doc::Spread* spread = doc.spread(loc->spread);
  if (item == nullptr || spread == nullptr) return std::nullopt;
  const auto b = item->bounds_under(doc.parent_xf(*loc));
  if (!b) return std::nullopt;
  // The middle of the item's bounds picks the page, not the caret: a frame from x 500 to 700
  // belongs to the page at 600, even for text near its left edge. A middle that is on no page
  // counts as the spread's first page.
  const std::size_t on_spread = spread->page_at_x((b->x0 + b->x1) / 2).value_or(0);
  // An index past `firsts` is looked up in the document, which is also how the default empty span
  // works.
  const std::uint64_t first =
      loc->spread.index < firsts.size() ? firsts[loc->spread.index] : doc.first_page_of_spread(loc->spread.index);
  // The caret's point is added to the bounds' corner before scaling: a y of 12.34 in a frame at
  // 100 gives 1123.
  return Place{first + on_spread,
               {base::sat_cast<std::int64_t>((c->y + b->y0) * 10), base::sat_cast<std::int64_t>((b->x0 + c->x) * 10)}};
}

std::optional<std::uint64_t> page_of(const doc::Document& doc, const ComposedStory& composition,
                                     std::size_t position, const CaretOf& caret,
                                     std::span<const std::uint64_t> firsts) {
  if (!caret) return std::nullopt;
  const auto c = caret(composition, position);
  if (!c || c->frame >= composition.frames.size()) return std::nullopt;
  // A position equal to the frame's end still counts as placed. With a frame end and an overset
  // start both at 40, position 40 has a page and 41 has none.
  const bool placed = composition.frames[c->frame].end >= position || !composition.overset ||
                      position < *composition.overset;
  if (!placed) return std::nullopt;
  const auto p = place(doc, composition, position, caret, firsts);
  if (!p) return std::nullopt;
  return p->page;
}

std::string clean(std::string_view text) { return doc::xref::clean(text); }

bool has_vars(const doc::Story& story) {
  return any_variable(story, [](std::size_t) { return true; });
}

bool has_running(const doc::Document& doc, const doc::Story& story) {
  return any_variable(story, [&](std::size_t n) { return is_running(doc, n); });
}

// Entry i of the result belongs to variable i of the document, so each pass of the loop must push
// exactly one string, even an empty one.
std::vector<std::string> values(const doc::Document& doc, std::optional<std::uint64_t> page,
                                const RunningIndex* running, std::optional<std::size_t> pages) {
  std::vector<std::string> out;
  out.reserve(doc.text_variables->size());
  for (std::size_t i = 0; i < doc.text_variables->size(); ++i) {
    const doc::TextVariable& v = (*doc.text_variables)[i];
    if (const auto* r = std::get_if<doc::var_kind::RunningHeader>(&v.kind)) {
      const std::string value = page && running != nullptr ? running->value(r->style, r->character, r->use, *page) : "";
      out.push_back(v.before + value + v.after);
    } else {
      out.push_back(doc.variable_value(i, page, pages).value_or(""));
    }
  }
  return out;
}

std::function<std::shared_ptr<const RunningIndex>(const doc::Document&, cache::Cache&)> running_seam(Seams seams) {
  return [seams = std::move(seams)](const doc::Document& doc, cache::Cache& cache) {
    // The composer holds `cache` and `doc` by reference; it is used only inside the `build` call
    // below and must not be kept longer.
    const Composer composer = [&](doc::StoryId id) {
      return cache.get_with(doc, id, cache::ShownOn::none(), /*with_neighbours=*/true, /*depth=*/0);
    };
    return std::make_shared<const RunningIndex>(RunningIndex::build(doc, composer, seams));
  };
}

}  // namespace vars

namespace {

struct Hit {
  std::uint64_t page = 0;
  vars::PositionKey key;
  doc::StoryId story;
  std::size_t position = 0;
  std::string text;
  // Every field takes part, so hits that compare equal are interchangeable and the unstable sort
  // below still gives one fixed result. The tie refers to the hit's own members and must not
  // outlive it.
  auto order() const { return std::tie(page, key, story.value, position, text); }
};

}  // namespace

RunningIndex RunningIndex::build(const doc::Document& doc, const vars::Composer& composer, const vars::Seams& seams) {
  RunningIndex index;
  // 1. The styles running headers show.
  std::set<std::string, std::less<>> para_styles, char_styles;
  for (const auto& v : *doc.text_variables) {
    if (const auto* r = std::get_if<doc::var_kind::RunningHeader>(&v.kind)) {
      (r->character ? char_styles : para_styles).insert(r->style);
    }
  }
  // Without running headers no story is composed at all.
  if (para_styles.empty() && char_styles.empty()) return index;

  // 2. Hits from the stories that can feed the index, composed only when they can.
  std::map<Key, std::vector<Hit>> hits;
  for (const auto& [id, story] : *doc.stories) {
    if (vars::has_running(doc, *story)) continue;
    bool by_paras = false;
    for (std::size_t i = 0; i < story->para_count() && !by_paras; ++i) {
      by_paras = para_styles.contains(story->para_format(i).style);
    }
    // The runs are fetched only when some header shows a character style.
    const std::vector<doc::CharRun> runs = char_styles.empty() ? std::vector<doc::CharRun>{} : story->runs();
    const bool by_runs = std::ranges::any_of(runs, [&](const auto& r) { return char_styles.contains(r.format.style); });
    if (!by_paras && !by_runs) continue;
    const SharedComposition composition = composer(id);
    if (!composition) continue;
    // Records one text at the place of its first character, so a paragraph that runs over to the
    // next page counts only for the page it starts on. Text that is empty once cleaned gives no
    // hit, so a blank heading cannot replace a real one.
    const auto add = [&](const std::string& style, bool character, std::size_t start, std::string_view raw) {
      std::string text = vars::clean(raw);
      if (text.empty()) return;
      const auto p = vars::place(doc, *composition, start, seams.caret);
      if (!p) return;
      hits[Key{style, character}].push_back({p->page, p->key, id, start, std::move(text)});
    };
    if (by_paras) {
      const auto ranges = story->para_ranges();
      for (std::size_t i = 0; i < ranges.size() && i < story->para_count(); ++i) {
        const std::string& style = story->para_format(i).style;
        if (para_styles.contains(style)) add(style, false, ranges[i].start, story->para_text(i));
      }
    }
    if (by_runs) {
      std::size_t start = 0;
      for (const auto& r : runs) {
        if (char_styles.contains(r.format.style)) add(r.format.style, true, start, story->slice(start, start + r.len));
        // The offset grows by every run, matching or not: after runs of 5 and 3 bytes the third
        // starts at 8.
        start += r.len;
      }
    }
  }

  // 3. In page order: the first hit on a page sets both texts, later ones the last text.
  for (auto& [key, list] : hits) {
    std::ranges::sort(list, [](const Hit& a, const Hit& b) { return a.order() < b.order(); });
    auto& pages = index.pages[key];
    // The list must be sorted by now. Hits A, B, C on one page leave A as first and C as last; a
    // lone hit is both. `first` is copied before the text is moved into `last`.
    for (auto& h : list) {
      auto [it, fresh] = pages.try_emplace(h.page);
      if (fresh) it->second.first = h.text;
      it->second.last = std::move(h.text);
    }
  }
  return index;
}

std::string RunningIndex::value(std::string_view style, bool character, doc::Use use, std::uint64_t page) const {
  const auto key = pages.find(Key{std::string(style), character});
  if (key == pages.end()) return {};
  const auto& on = key->second;
  // Any use other than `last_on_page` gets the first text.
  if (const auto it = on.find(page); it != on.end()) return use == doc::Use::last_on_page ? it->second.last : it->second.first;
  // Carried over from the nearest earlier page.
  auto after = on.upper_bound(page);
  // With entries on pages 2 and 5, page 4 finds 5 here and steps back to 2, while page 1 finds the
  // beginning and gets nothing. The carried text is the last one of that page whatever `use` asks
  // for, since it is the one still in force.
  if (after == on.begin()) return {};
  return std::prev(after)->second.last;
}

}  // namespace vt::compose
