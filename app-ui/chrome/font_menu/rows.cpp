// The font menu's rules over plain values: which families, which rows, where the highlight goes,
// and the favourites and recent lists.

#include <algorithm>
#include <cmath>

#include "app-ui/chrome/font_menu/menu.h"
#include "base/translatable.h"

namespace vt::app_ui::panels::font_menu {

// Each pair is the row height, then the text size; medium repeats the defaults of `Sizes`.
Sizes sizes(std::uint8_t preview_size) noexcept {
  switch (preview_size) {
    case 0: return {22.0f, 13.0f};
    case 1: return {28.0f, 17.0f};
    default: return {40.0f, 26.0f};
  }
}

namespace {
// The first entry is also the fallback of `sample_of`, so "selected" has to stay in front.
constexpr Sample k_samples[] = {
    {"selected", TR_NOOP("Selected Text"), TR_NOOP("Sample")},
    {"sample", TR_NOOP("Sample"), TR_NOOP("Sample")},
    {"pairs", TR_NOOP("Aa Bb Cc"), TR_NOOP("Aa Bb Cc")},
    {"pangram", TR_NOOP("The quick brown fox jumps over the lazy dog"),
     TR_NOOP("The quick brown fox jumps over the lazy dog")},
    {"digits", TR_NOOP("0123456789"), TR_NOOP("0123456789")},
};
}  // namespace

std::span<const Sample> samples() noexcept { return k_samples; }

Sample sample_of(std::string_view key) noexcept {
  for (const Sample& s : k_samples)
    if (s.key == key) return s;
  return k_samples[0];
}

// The result points into `families` and keeps its order, so that vector must outlive the result
// and stay unchanged. `similar_to` is not applied here; `similar` does that on what is kept.
std::vector<const fonts::FamilyInfo*> choose(const std::vector<fonts::FamilyInfo>& families, const Filters& filters,
                                             const std::map<std::string, Kind, std::less<>>* kinds) {
  std::vector<const fonts::FamilyInfo*> kept;
  for (const fonts::FamilyInfo& f : families) {
    // 1.
    if (!f.matches(filters.filter)) continue;
    // Names are compared exactly, and an empty favourites list with the flag set keeps nothing.
    if (filters.favourites_only && std::ranges::find(filters.favourites, f.name) == filters.favourites.end()) continue;
    // 2.
    if (kinds) {
      const auto it = kinds->find(f.name);
      // A family with no classification yet is dropped whenever `kinds` is given, even if neither
      // the class nor the age is filtered.
      if (it == kinds->end()) continue;
      if (filters.font_class && it->second.first.font_class != *filters.font_class) continue;
      if (filters.recent_only && !it->second.second) continue;
    }
    kept.push_back(&f);
  }
  return kept;
}

std::vector<const fonts::FamilyInfo*> similar(const std::vector<const fonts::FamilyInfo*>& kept,
                                              std::string_view target, const fonts::FaceKind& target_kind,
                                              const std::map<std::string, Kind, std::less<>>& kinds) {
  // 64 bits: the score of a family with no comparable digit is 2^31, past what an int32 holds.
  std::vector<std::pair<std::uint64_t, const fonts::FamilyInfo*>> scored;
  for (const fonts::FamilyInfo* f : kept) {
    // The target needs no entry in `kinds`, but it appears only if it is in `kept`: a search that
    // excludes it leaves it out here too.
    if (f->name == target) {
      scored.emplace_back(0, f);
      continue;
    }
    const auto it = kinds.find(f->name);
    if (it == kinds.end() || it->second.first.font_class != target_kind.font_class) continue;
    const std::optional<unsigned> d = fonts::kind::panose_distance(target_kind.panose, it->second.first.panose);
    // The added 1 reserves score 0 for the target: distance 0 scores 1, distance 12 scores 13, and
    // no distance at all sorts behind them.
    scored.emplace_back(d ? std::uint64_t(*d) + 1 : k_no_panose_score, f);
  }
  // Stability is what leaves families of equal score in the order of `kept`.
  std::ranges::stable_sort(scored, {}, &std::pair<std::uint64_t, const fonts::FamilyInfo*>::first);
  std::vector<const fonts::FamilyInfo*> out;
  // The target counts towards the limit, so with it at most 29 others are returned.
  for (std::size_t i = 0; i < scored.size() && i < k_max_similar; ++i) out.push_back(scored[i].second);
  return out;
}

std::vector<Row> build_rows(const std::vector<const fonts::FamilyInfo*>& chosen,
                            const std::vector<fonts::FamilyInfo>& families, const Filters& filters,
                            const std::vector<std::string>& recent, const std::set<std::string, std::less<>>& expanded,
                            const std::function<std::vector<std::string>(std::string_view)>& styles_of) {
  std::vector<Row> rows;
  const auto family_row = [](const fonts::FamilyInfo& f, bool is_recent) {
    return Row{Row::Kind::family, f.name, f.localized, f.group, is_recent, {}};
  };
  // 1.
  if (filters.filter.empty() && !filters.favourites_only && !filters.needs_kinds()) {
    std::size_t added = 0;
    for (const std::string& name : recent) {
      if (added == k_max_recent) break;
      // Looked up by name in the caller's whole list. A name not found there is skipped without
      // being counted, so 12 names with 2 missing still give 10 rows.
      const auto it = std::ranges::find(families, name, &fonts::FamilyInfo::name);
      if (it == families.end()) continue;
      rows.push_back(family_row(*it, true));
      ++added;
    }
    // A default `Row` is a separator; it is left out when no recent family was found.
    if (added) rows.push_back(Row{});
  }
  // 2.
  const fonts::FamilyInfo* previous = nullptr;
  for (const fonts::FamilyInfo* f : chosen) {
    // Only neighbours are compared, so `chosen` must come sorted by group for one separator per
    // boundary. Similar fonts are ordered by score, which mixes the groups.
    if (!filters.similar_to && previous && previous->group != f->group) rows.push_back(Row{});
    previous = f;
    rows.push_back(family_row(*f, false));
    // Styles open only below the row in this block; a recent row of the same family stays a single
    // row.
    if (!expanded.contains(f->name)) continue;
    for (std::string& style : styles_of(f->name))
      rows.push_back(Row{Row::Kind::style, f->name, std::nullopt, f->group, false, std::move(style)});
  }
  return rows;
}

// The index counts selectable rows, not separators; `row_of` turns it into a row index. The edit
// is handled before the keys, so typing a search and pressing Down in one frame ends on index 1
// when there are two rows or more.
Highlight move_highlight(Highlight stored, std::size_t n, bool edited, bool filter_empty, const Keys& keys) noexcept {
  // 1.
  Highlight h = edited ? Highlight{!filter_empty, 0} : stored;
  // 2.
  if (n == 0) return {false, 0};
  // 3. Both ends saturate: Up at 0 stays at 0, Down at the last stays there.
  if (h.on) {
    // Down wins when both keys are set. The limit also pulls in an index left over from a longer
    // list: 9 among 4 rows becomes 3.
    if (keys.down)
      h.index = std::min(n - 1, h.index + 1);
    else if (keys.up)
      h.index = std::min(n - 1, h.index == 0 ? 0 : h.index - 1);
    else
      h.index = std::min(n - 1, h.index);
    return h;
  }
  // 4.
  if (keys.down) return {true, 0};
  return {false, h.index};
}

std::optional<std::size_t> row_of(const std::vector<Row>& rows, std::size_t selectable) noexcept {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind == Row::Kind::separator) continue;
    // For family, separator, family, the selectable number 1 is row 2.
    if (seen++ == selectable) return i;
  }
  return std::nullopt;
}

std::optional<FontPick> pick_of(const Row& row) {
  switch (row.kind) {
    case Row::Kind::family: return FontPick{row.family, std::nullopt};
    case Row::Kind::style: return FontPick{row.family, row.style};
    case Row::Kind::separator: return std::nullopt;
  }
  return std::nullopt;
}

std::vector<std::string> toggled_favourite(std::vector<std::string> favourites, std::string_view family) {
  // The number of erased entries decides the direction: zero means the family was not there and is
  // added at the end.
  if (std::erase(favourites, family) == 0) favourites.emplace_back(family);
  return favourites;
}

std::vector<std::string> with_recent(std::vector<std::string> recent, std::string_view family) {
  // Erasing first prevents a duplicate, and happens before `family` is copied, so `family` must
  // not view a string held by `recent` itself.
  std::erase(recent, family);
  recent.insert(recent.begin(), std::string(family));
  if (recent.size() > k_max_recent) recent.resize(k_max_recent);
  return recent;
}

std::string regular_style(const std::vector<std::string>& styles) {
  if (std::ranges::find(styles, "Regular") != styles.end() || styles.empty()) return "Regular";
  return styles.front();
}

std::optional<Preview> Previews::get(const std::string& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  // The back of the list is the most recent. Splicing moves the node without invalidating its
  // iterator, so `index_` needs no update.
  order_.splice(order_.end(), order_, it->second);
  return it->second->second;
}

void Previews::insert(const std::string& key, Preview preview) {
  if (const auto it = index_.find(key); it != index_.end()) {
    const Preview old = std::exchange(it->second->second, preview);
    // When the same texture is inserted again it is still in use by the entry, so it must not be
    // released.
    if (old.texture != preview.texture && release_) release_(old.texture);
    return;
  }
  order_.emplace_back(key, preview);
  index_.emplace(key, std::prev(order_.end()));
  // The new entry is at the back, so the oldest goes first and never the one just added. The index
  // entry is erased before the node, whose key it is looked up by.
  while (order_.size() > k_capacity) {
    index_.erase(order_.front().first);
    if (release_) release_(order_.front().second.texture);
    order_.pop_front();
  }
}

std::string preview_key(std::string_view family, std::string_view style, std::string_view text, std::uint32_t scope,
                        std::uint32_t pixels, std::uint32_t colour) {
  // Lengths in front of the texts keep two different splits of the same bytes apart.
  std::string key = "font_preview";
  // Family "ab" with style "c" gives 2:ab1:c, while "a" with "bc" gives 1:a2:bc.
  for (const std::string_view part : {family, style, text}) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
  }
  key += '/' + std::to_string(scope) + '/' + std::to_string(pixels) + '/' + std::to_string(colour);
  return key;
}

std::uint32_t preview_pixels(float points, float pixels_per_point) noexcept {
  const double px = std::round(double(points) * double(pixels_per_point));
  // The range is limited before the cast, since converting a double outside the integer's range is
  // undefined. For example, 13 points at 1.5 give 19.5, hence 20 pixels.
  return px <= 0.0 ? 0u : px >= 65535.0 ? 65535u : std::uint32_t(px);
}

}  // namespace vt::app_ui::panels::font_menu
