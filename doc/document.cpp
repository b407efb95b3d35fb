/*
 * Looks up and changes the parts of a document and turns page positions into page numbers and
 * names. Reads go straight through the shared containers, while the changing accessors unshare the
 * path to the element they hand out. Page numbering starts from the section list: one route walks
 * backwards from a single page, another sweeps forward over many, and both order sections by the
 * same helper so that they agree. The first page of each spread is memoised behind a mutex, tied
 * to the spread list it was counted from. The rest parses hyphenation exceptions into words and
 * break positions.
 */
#include "doc/document.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "doc/first_pages.h"
#include "doc/white_space.h"

namespace vt::doc {

Document::Document() = default;
Document::~Document() = default;
Document::Document(const Document&) = default;
Document::Document(Document&&) = default;
Document& Document::operator=(const Document&) = default;
Document& Document::operator=(Document&&) = default;

// [SECTION] Layers

LayerId Document::default_layer() const { return layers.empty() ? LayerId{} : layers.front().id; }

// The search reads through a const view and takes the non-const element for the match alone, so
// layers passed over are not opened for change.
Layer* Document::layer_mut(LayerId id) {
  for (std::size_t k = 0; k < layers.size(); ++k)
    if (std::as_const(layers)[k].id == id) return &layers[k];
  return nullptr;
}

// With three layers the top one ranks 2 and the bottom one 0, so a caller cannot tell an unknown
// id from the bottom layer by the rank.
std::size_t Document::layer_rank(LayerId id) const {
  for (std::size_t k = 0; k < layers.size(); ++k)
    if (layers[k].id == id) return layers.size() - 1 - k;
  return 0;
}

// [SECTION] Swatches

const color::Swatch* Document::swatch(std::string_view name) const {
  // The result points into the swatch list, so do not keep it across a change to that list.
  const std::optional<std::size_t> at = swatches->find(name);
  return at ? &(*swatches)[*at] : nullptr;
}

std::optional<color::Color> Document::resolve_color(std::string_view name, float tint) const {
  return color::resolve(*swatches, name, tint);
}

// [SECTION] Stroke styles

StrokeType Document::stroke_kind(const StrokeType& type) const {
  const auto* ref = std::get_if<StrokeType::Style>(&type.kind);
  if (!ref) return type;
  for (const StrokeStyleDef& def : stroke_styles) {
    if (def.name != ref->name) continue;
    // The first definition of the name is final: when it is itself a reference the search stops,
    // without trying a later one of the same name, and the default stroke is returned.
    if (std::holds_alternative<StrokeType::Style>(def.kind.kind)) break;
    return def.kind;
  }
  return {};
}

// [SECTION] Stories and spreads

const Story* Document::story(StoryId id) const {
  const auto it = stories->find(id);
  return it == stories->end() ? nullptr : &it->second.get();
}

Story* Document::story_mut(StoryId id) {
  // Asked before anything is unshared, so an unknown id does not cost a copy of the story map.
  if (!stories->contains(id)) return nullptr;
  // Two steps of unsharing: the map first, then the story in it. Unsharing just the map would
  // leave the story shared with other copies of the document.
  return &stories.make_mut().at(id).make_mut();
}

Spread& Document::spread_mut(std::size_t index) {
  VT_CHECK(index < spreads->size(), "spread index past the end");
  return *spread_mut(SpreadRef::doc_spread(index));
}

Spread& Document::parent_mut(std::size_t index) {
  VT_CHECK(index < parents->size(), "parent spread index past the end");
  return *spread_mut(SpreadRef::parent_spread(index));
}

// [SECTION] Pages and sections

std::size_t Document::page_count() const {
  std::size_t n = 0;
  for (const auto& s : *spreads) n += s->pages.size();
  return n;
}

// With spreads of 1, 2 and 2 pages, index 3 passes the first two (3 pages before) and gives spread
// 2, page 0. A spread without pages can never match and is stepped over.
std::optional<PageLoc> Document::page_loc(std::size_t index) const {
  std::size_t before = 0;
  for (std::size_t i = 0; i < spreads->size(); ++i) {
    const std::size_t n = (*spreads)[i]->pages.size();
    if (index < before + n) return PageLoc{i, index - before};
    before += n;
  }
  return std::nullopt;
}

std::vector<PageLoc> Document::page_locs() const {
  std::vector<PageLoc> out;
  for (std::size_t i = 0; i < spreads->size(); ++i)
    for (std::size_t k = 0; k < (*spreads)[i]->pages.size(); ++k) out.push_back({i, k});
  return out;
}

const Page* Document::page(std::size_t index) const {
  const auto loc = page_loc(index);
  return loc ? &(*spreads)[loc->spread]->pages[loc->page] : nullptr;
}

std::size_t Document::first_page_of_spread(std::size_t spread) const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < spread && i < spreads->size(); ++i) n += (*spreads)[i]->pages.size();
  return n;
}

// Spreads of 1, 2 and 2 pages give 0, 1, 3. A spread without pages repeats the value that the next
// spread gets.
std::vector<std::uint64_t> Document::first_pages() const {
  std::vector<std::uint64_t> out;
  out.reserve(spreads->size());
  std::uint64_t n = 0;
  for (const auto& s : *spreads) {
    out.push_back(n);
    n += s->pages.size();
  }
  return out;
}

// The counts together with a hold on the list they came from. While the hold lasts, a change
// through the accessors goes to a copy of the list, so finding the same object again means the
// counts still fit.
struct FirstPagesMemo::Counted {
  base::Shared<SpreadList> spreads;
  std::vector<std::uint64_t> firsts;
};

FirstPagesMemo::FirstPagesMemo(const FirstPagesMemo& other) {
  const std::lock_guard lock(other.mutex_);
  counted_ = other.counted_;
}

// The two mutexes are taken one after the other and not together, so two threads assigning a pair
// of memos to each other cannot deadlock.
FirstPagesMemo& FirstPagesMemo::operator=(const FirstPagesMemo& other) {
  if (this == &other) return *this;
  std::shared_ptr<const Counted> taken;
  {
    const std::lock_guard lock(other.mutex_);
    taken = other.counted_;
  }
  const std::lock_guard lock(mutex_);
  counted_ = std::move(taken);
  return *this;
}

FirstPagesMemo::~FirstPagesMemo() = default;

void FirstPagesMemo::forget() const {
  // Declared before the lock so that it is destroyed after the unlock: releasing the last hold on
  // a spread list may free much, and that should not happen under the mutex.
  std::shared_ptr<const Counted> dropped;
  const std::lock_guard lock(mutex_);
  dropped = std::move(counted_);
}

// The returned pointer shares ownership of the whole counted record, so the vector outlives a
// later replacement or `forget`.
std::shared_ptr<const std::vector<std::uint64_t>> shared_first_pages(const Document& d) {
  const FirstPagesMemo& memo = d.first_pages_memo;
  {
    const std::lock_guard lock(memo.mutex_);
    if (const auto& c = memo.counted_; c && c->spreads.same_object(d.spreads) && c->firsts.size() == d.spreads->size())
      return {c, &c->firsts};
  }
  // Counted without the mutex held, so other readers do not wait. Two threads may both count the
  // same list; their results are equal and the later one stays in the memo.
  auto counted = std::make_shared<const FirstPagesMemo::Counted>(FirstPagesMemo::Counted{d.spreads, d.first_pages()});
  const std::lock_guard lock(memo.mutex_);
  memo.counted_ = counted;
  return {counted, &counted->firsts};
}

const Section* Document::section_of(std::uint64_t index) const {
  const Section* best = nullptr;
  for (const Section& s : sections)
    if (s.start <= index && (best == nullptr || s.start >= best->start)) best = &s;
  return best;
}

namespace {
constexpr std::uint32_t k_max_page_number = std::numeric_limits<std::uint32_t>::max();

// Caps instead of wrapping: 2^32 becomes 2^32 - 1, not 0.
std::uint32_t to_page_number(std::uint64_t n) {
  return n > k_max_page_number ? k_max_page_number : static_cast<std::uint32_t>(n);
}

// The sections by start, of equal starts only the last listed (the one `section_of` answers).
std::vector<const Section*> sections_by_start(const std::vector<Section>& sections) {
  std::vector<const Section*> order;
  order.reserve(sections.size());
  for (const Section& s : sections) order.push_back(&s);
  // The sort must be stable: equal starts keep their listed order, so overwriting the back element
  // below leaves the last listed.
  std::stable_sort(order.begin(), order.end(), [](const Section* a, const Section* b) { return a->start < b->start; });
  std::vector<const Section*> out;
  out.reserve(order.size());
  for (const Section* s : order) {
    if (!out.empty() && out.back()->start == s->start)
      out.back() = s;
    else
      out.push_back(s);
  }
  return out;
}

}  // namespace

std::uint32_t Document::page_number(std::uint64_t index) const {
  // A section without a start number continues the count of the pages before it, so walk back
  // through such sections, carrying the pages counted so far. Each step goes to an earlier
  // section of the sorted list, so a page costs O(sections · log sections) at most.
  const std::vector<const Section*> order = sections_by_start(sections);
  // Example: sections start at 0 (numbered from 5) and at 3 (continuing). For index 4 the second
  // gives carry 2 and moves p to 2; the first then gives 5 + 2 + 2 = 9.
  std::uint32_t carry = 0;
  std::uint64_t p = index;
  for (;;) {
    const auto after = std::upper_bound(order.begin(), order.end(), p,
                                        [](std::uint64_t v, const Section* s) { return v < s->start; });
    // No section covers p, so the count is the plain one from 1, plus the pages already carried.
    if (after == order.begin()) return base::saturating_add(carry, to_page_number(base::saturating_add<std::uint64_t>(p, 1)));
    const Section* s = *std::prev(after);
    const std::uint32_t in_section = to_page_number(p - s->start);
    if (s->start_number) return base::saturating_add(base::saturating_add(*s->start_number, in_section), carry);
    carry = base::saturating_add(base::saturating_add(carry, in_section), std::uint32_t{1});
    // Nothing precedes a section at 0, so the carry is already the number. Going on would also
    // wrap `s->start - 1` around.
    if (s->start == 0) return carry;
    p = s->start - 1;
  }
}

std::vector<std::uint32_t> Document::page_numbers(std::uint64_t count) const {
  // One pass over the pages and the sorted sections: a continuing section goes on from the number
  // of the page before it.
  const std::vector<const Section*> order = sections_by_start(sections);
  std::vector<std::uint32_t> out;
  out.reserve(count);
  // Moves only forward, as q rises and the starts are sorted; s stays the section in force at q.
  std::size_t next = 0;
  const Section* s = nullptr;
  for (std::uint64_t q = 0; q < count; ++q) {
    while (next < order.size() && order[next]->start <= q) s = order[next++];
    // For the same sections, 5 from page 0 and continuing from page 3, this yields 5, 6, 7, 8, 9.
    // Page 0 has no predecessor, so a continuing section there begins at 1.
    if (s == nullptr)
      out.push_back(to_page_number(base::saturating_add<std::uint64_t>(q, 1)));
    else if (s->start_number)
      out.push_back(base::saturating_add(*s->start_number, to_page_number(q - s->start)));
    else
      out.push_back(q == 0 ? 1 : base::saturating_add(out.back(), std::uint32_t{1}));
  }
  return out;
}

std::string Document::page_name(std::uint64_t index) const {
  const Section* s = section_of(index);
  // This count stays in 64 bits and is not capped at 2^32 - 1 as `page_number` is.
  if (s == nullptr) return std::to_string(base::saturating_add<std::uint64_t>(index, 1));
  std::string number = format_number(s->style, page_number(index));
  return s->include_prefix ? s->prefix + number : number;
}

// [SECTION] Hyphenation exceptions

namespace {

// Full lower-case mapping of one character in the root locale; one character may become several.
std::u16string lower_case(char32_t cp) {
  UChar in[2];
  std::int32_t len = 0;
  U16_APPEND_UNSAFE(in, len, static_cast<UChar32>(cp));
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t n = u_strToLower(out, 8, in, len, "", &status);
  // On failure, or when the mapping needs more than the 8 units of the buffer, the character is
  // kept as it was.
  if (U_FAILURE(status) || n > 8) return std::u16string(in, in + len);
  return std::u16string(out, out + n);
}

}  // namespace

// "Ex~am~ple" gives "example" with breaks 2 and 4. Breaks count code points of the lower-cased
// word, not bytes and not characters of the entry.
std::pair<std::string, std::vector<std::uint32_t>> parse_hyphenation_exception(std::string_view entry) {
  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < entry.size();) {
    const auto d = base::utf8::decode(entry, pos);
    chars.push_back(d.code_point);
    pos += d.length;
  }
  // 1. Trim white space at both ends.
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && is_white_space(chars[first])) ++first;
  while (last > first && is_white_space(chars[last - 1])) --last;
  // 2. A tilde records a break after the characters kept so far; anything else is kept, lower-cased.
  std::string word;
  std::uint32_t kept = 0;
  std::vector<std::uint32_t> breaks;
  for (std::size_t i = first; i < last; ++i) {
    if (chars[i] == U'~') {
      // Leading and doubled tildes add nothing: "~ab~~c~" records 2 and 3 here, and the 3 is
      // dropped below because the word has 3 characters.
      if (kept > 0 && (breaks.empty() || breaks.back() != kept)) breaks.push_back(kept);
      continue;
    }
    // Each character is mapped without its neighbours, so a capital sigma at the end of a word
    // becomes the ordinary small sigma, not the final form.
    const std::u16string lower = lower_case(chars[i]);
    for (std::size_t k = 0; k < lower.size();) {
      UChar32 cp;
      U16_NEXT_UNSAFE(lower.data(), k, cp);
      base::utf8::encode(static_cast<char32_t>(cp), word);
      // Counted per resulting code point, so a letter that lowers to two moves later breaks by
      // two.
      ++kept;
    }
  }
  // 3. A break at the end of the word is no break.
  std::erase_if(breaks, [kept](std::uint32_t b) { return b >= kept; });
  return {std::move(word), std::move(breaks)};
}

std::map<std::string, std::vector<std::uint32_t>> Document::hyphenation_exception_map() const {
  std::map<std::string, std::vector<std::uint32_t>> r;
  for (const std::string& e : hyphenation_exceptions) {
    auto [word, breaks] = parse_hyphenation_exception(e);
    // Entries collide by their lower-cased word: "Ex~ample" followed by "exam~ple" leaves
    // "example" with break 4 alone; the breaks are not merged. An entry of only white space or
    // tildes is stored under an empty word.
    r.insert_or_assign(std::move(word), std::move(breaks));
  }
  return r;
}

}  // namespace vt::doc
