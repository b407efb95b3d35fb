#include <hb-ot.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "base/hash_mix.h"
#include "base/utf8.h"
#include "fonts/builtin.h"
#include "fonts/db.h"
#include "fonts/limits.h"
#include "fonts/fallback.h"
#include "fonts/names.h"
#include "fonts/sfnt.h"

namespace vt::fonts {

namespace {

constexpr std::string_view k_sans = "Source Sans 3";

using names::equal_ascii_ci;

struct Substitution {
  std::initializer_list<std::string_view> requested;
  std::initializer_list<std::string_view> candidates;
};

// Whole-name substitutes, matched on the Unicode lower-cased name.
const Substitution k_by_name[] = {
    {{"arial", "helvetica"}, {"Liberation Sans", "Arial", "Helvetica"}},
    {{"times", "times new roman"}, {"Liberation Serif", "Times New Roman", "Times"}},
    {{"courier", "courier new"}, {"Liberation Mono", "Courier New", "Courier"}},
    {{"calibri", "calibri light"}, {"Carlito", "Liberation Sans"}},
    {{"cambria", "cambria math"}, {"Caladea", "Liberation Serif"}},
};
constexpr std::string_view k_arabic[] = {"Amiri", "Noto Naskh Arabic", "Geeza Pro"};
constexpr std::string_view k_kai[] = {"Kaiti SC", "STKaiti", "KaiTi", "Songti SC"};
constexpr std::string_view k_fangsong[] = {"STFangsong", "FangSong", "Songti SC"};
constexpr std::string_view k_song[] = {"Songti SC", "Noto Serif CJK SC", "SimSun"};
constexpr std::string_view k_hei[] = {"PingFang SC", "Noto Sans CJK SC", "Microsoft YaHei"};
constexpr std::string_view k_han[] = {"Songti SC", "Noto Serif CJK SC", "PingFang SC"};

constexpr std::string_view k_replace_arabic[] = {"Amiri", "Noto Naskh Arabic", "Al Bayan", "Damascus", "Geeza Pro",
                                                 "Arial"};
constexpr std::string_view k_replace_han[] = {"Songti SC", "Kaiti SC", "Noto Serif CJK SC", "PingFang SC",
                                              "Noto Sans CJK SC"};
constexpr std::string_view k_replace_other[] = {"Source Serif 4", "Source Sans 3", "Inter"};

// Both bounds are inclusive. The loop moves on by the decoded length, so it relies on decode
// reporting at least one byte.
bool has_char_in(std::string_view text, char32_t first, char32_t last) {
  for (std::size_t at = 0; at < text.size();) {
    const auto d = base::utf8::decode(text, at);
    if (d.code_point >= first && d.code_point <= last) return true;
    at += d.length;
  }
  return false;
}

// The three passes of a canonical-name search over one list: family, weight-width-slope family,
// then any family alias. `family`, `wws` and `aliases` read one element.
template <class List, class Family, class Wws, class Aliases>
std::optional<std::string> canonical_in(const List& list, std::string_view name, Family family, Wws wws,
                                        Aliases aliases) {
  // Each pass runs over the whole list before the next starts, so a family match late in the list
  // beats an alias match early in it. The result has the list's spelling, not the caller's.
  for (const auto& e : list) {
    if (equal_ascii_ci(family(e), name)) return std::string(family(e));
  }
  for (const auto& e : list) {
    const auto& w = wws(e);
    // The weight-width-slope name itself is returned, not the plain family; find recognises it in
    // its second gather.
    if (w && equal_ascii_ci(w->first, name)) return w->first;
  }
  // An alias hit returns the element's family, because find compares family and weight-width-slope
  // names but not family aliases.
  for (const auto& e : list) {
    const auto& a = aliases(e);
    if (std::any_of(a.begin(), a.end(), [&](const std::string& s) { return equal_ascii_ci(s, name); })) {
      return std::string(family(e));
    }
  }
  return std::nullopt;
}

std::optional<std::string> canonical_in_faces(const FaceList& faces, std::string_view name) {
  return canonical_in(
      faces, name, [](const SharedFace& f) -> const std::string& { return f->family(); },
      [](const SharedFace& f) -> const auto& { return f->wws_names(); },
      [](const SharedFace& f) -> const auto& { return f->family_aliases(); });
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool is_white_space(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }

// Upright before italic, then nearest to weight 400 by whole units.
int weight_distance(const FontFace& f) { return int(std::fabs(f.weight() - 400.0f)); }

// The coordinates of a style such as "Regular {wght: 650, wdth: 87.5}" over the base face's; none
// when any piece is malformed.
std::optional<std::vector<Variation>> coordinates(std::string_view style, std::vector<Variation> base) {
  // The text after the first brace is split at commas. For the example above, the pieces are
  // "wght: 650" and " wdth: 87.5". Empty braces leave one piece without a colon, which counts as
  // malformed.
  std::string_view inner = style.substr(style.find('{') + 1);
  while (inner.ends_with('}')) inner.remove_suffix(1);
  for (std::size_t start = 0;;) {
    const std::size_t comma = inner.find(',', start);
    const std::string_view piece = inner.substr(start, comma == std::string_view::npos ? inner.npos : comma - start);
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view tag = names::trim(piece.substr(0, colon));
    std::string_view number = names::trim(piece.substr(colon + 1));
    if (tag.size() != 4) return std::nullopt;
    // std::from_chars does not accept a leading plus sign, so it is dropped first.
    if (number.starts_with('+')) number.remove_prefix(1);
    float value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A coordinate that is not finite would reach the variation code as NaN or infinity.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
      return std::nullopt;
    }
    // Packs the four bytes big-endian, the same layout make_tag gives, so the result compares
    // directly with Variation::tag.
    std::uint32_t t = 0;
    for (char byte : tag) t = (t << 8) | std::uint8_t(byte);
    // An axis already in the base is overwritten and a new one is appended, so when a style
    // repeats a tag the last value wins. Axes the style does not mention keep the base face's
    // value.
    auto it = std::find_if(base.begin(), base.end(), [&](const Variation& v) { return v.tag == t; });
    if (it != base.end()) it->value = value;
    else base.push_back({t, value});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return base;
}

}  // namespace

// Answers by (family, style), each with the database generation it was worked out at. Looked up
// by views of the caller's text, so a hit allocates nothing.
struct ScopedFonts::Memo {
  // Owns its strings, since an entry outlives the text of the call that made it.
  struct Key {
    std::string family;
    std::string style;
  };
  // Views only, valid for the length of one lookup. The constructor from Key is implicit on
  // purpose: it lets Hash and Equal take stored keys and caller views through the same signature.
  struct Names {
    Names(std::string_view f, std::string_view s) : family(f), style(s) {}
    Names(const Key& k) : family(k.family), style(k.style) {}
    std::string_view family;
    std::string_view style;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(Names n) const noexcept {
      return base::hash_mix(std::hash<std::string_view>{}(n.family), std::hash<std::string_view>{}(n.style));
    }
  };
  struct Equal {
    using is_transparent = void;
    // Byte-exact, unlike the family search: "Arial" and "arial" get separate entries even when
    // they lead to the same face.
    bool operator()(Names a, Names b) const noexcept { return a.family == b.family && a.style == b.style; }
  };
  // An entry whose generation differs from the database's current one is not served. It stays in
  // the map until it is overwritten or the map is cleared.
  struct Answer {
    SharedFace face;
    std::uint64_t generation = 0;
  };

  std::mutex lock;
  std::unordered_map<Key, Answer, Hash, Equal> answers;
};

ScopedFonts::ScopedFonts(FontDb& db, SharedFaceList document)
    : db_(&db), document_(std::move(document)), memo_(std::make_shared<Memo>()) {}

std::size_t ScopedFonts::remembered_faces() const {
  if (!memo_) return 0;
  std::lock_guard lock(memo_->lock);
  return memo_->answers.size();
}

// Searches the document, then the loaded faces, then the catalog, so a name from the last step may
// belong to a family whose files are not loaded yet. The temporaries from read_faces and
// read_catalog live until their full expression ends, which covers the search, and the result is a
// copied string.
std::optional<std::string> ScopedFonts::canonical_family(std::string_view name) const {
  // 1.
  if (document_) {
    if (auto hit = canonical_in_faces(*document_, name)) return hit;
  }
  if (auto hit = canonical_in_faces(*db_->read_faces(), name)) return hit;
  // 2.
  return canonical_in(
      *db_->read_catalog(), name, [](const CatalogEntry& e) -> const std::string& { return e.family; },
      [](const CatalogEntry& e) -> const auto& { return e.wws_names; },
      [](const CatalogEntry& e) -> const auto& { return e.family_aliases; });
}

// Tells whether the family exists under this name or an alternate one. Substitutes do not count,
// which replacement_face depends on.
bool ScopedFonts::has_family(std::string_view name) const {
  if (canonical_family(name)) return true;
  const auto [first, second] = names::alternate_names(name);
  return (first && canonical_family(*first)) || (second && canonical_family(*second));
}

std::string ScopedFonts::substitute_family(std::string_view name) const {
  // 1.
  std::span<const std::string_view> list;
  // Declared outside the loop because list is a span into it and is read after the loop ends.
  std::vector<std::string_view> by_name;
  const std::string lower = names::lower(name);
  for (const auto& s : k_by_name) {
    if (std::find(s.requested.begin(), s.requested.end(), lower) != s.requested.end()) {
      by_name.assign(s.candidates.begin(), s.candidates.end());
      list = by_name;
      break;
    }
  }
  // A name found in the table keeps to its own candidates: "calibri" with neither Carlito nor
  // Liberation Sans present ends at Source Sans 3.
  if (list.empty()) {
    // The order matters. U+4EFF U+5B8B must be tested before U+5B8B alone, which it contains, and
    // the broad range 0x3400 to 0x9FFF comes last because it also takes in the single characters
    // tested above it.
    if (lower.find("arabic") != std::string::npos || lower.find("naskh") != std::string::npos) list = k_arabic;
    else if (name.find("\u6977") != std::string_view::npos) list = k_kai;
    else if (name.find("\u4EFF\u5B8B") != std::string_view::npos) list = k_fangsong;
    else if (name.find("\u5B8B") != std::string_view::npos || name.find("\u660E\u671D") != std::string_view::npos) list = k_song;
    else if (name.find("\u9ED1") != std::string_view::npos) list = k_hei;
    else if (has_char_in(name, 0x3400, 0x9FFF)) list = k_han;
  }
  // 2, 3.
  for (std::string_view candidate : list) {
    if (auto canonical = canonical_family(candidate)) return *canonical;
  }
  // Returned without checking that the family exists; resolve has further steps for when it does
  // not.
  return std::string(k_sans);
}

SharedFace ScopedFonts::face(std::string_view family, std::string_view style) const {
  if (!memo_) return resolve(family, style);
  // Read before the answer is worked out: a change made meanwhile leaves the answer stored under an
  // older generation, so the next lookup works it out again.
  const std::uint64_t generation = db_->generation();
  const Memo::Names key(family, style);
  {
    // Held for the lookup only. Resolving can load files, so other threads are not kept waiting,
    // at the price that two threads may work out the same answer at once.
    std::lock_guard lock(memo_->lock);
    if (auto it = memo_->answers.find(key); it != memo_->answers.end() && it->second.generation == generation) {
      return it->second.face;
    }
  }
  SharedFace answer = resolve(family, style);
  std::lock_guard lock(memo_->lock);
  auto it = memo_->answers.find(key);
  if (it == memo_->answers.end()) {
    // At the bound the whole map is emptied rather than one entry evicted. Overwriting an existing
    // entry does not grow the map, so that branch needs no check.
    if (memo_->answers.size() >= k_max_remembered_faces) memo_->answers.clear();
    memo_->answers.emplace(Memo::Key{std::string(family), std::string(style)}, Memo::Answer{answer, generation});
  } else if (it->second.generation <= generation) {
    it->second = Memo::Answer{answer, generation};
  }
  return answer;
}

// Tries ever weaker matches until one gives a face. replacement_face dereferences the result
// unchecked, so each path out of here has to yield a face.
SharedFace ScopedFonts::resolve(std::string_view family, std::string_view style) const {
  // 1.
  std::optional<std::string> use = canonical_family(family);
  if (!use) {
    const auto [first, second] = names::alternate_names(family);
    // The alternates are tried in order, and use keeps the canonical spelling of the first one
    // that exists.
    for (const auto& alt : {first, second}) {
      if (alt && (use = canonical_family(*alt))) break;
    }
    // The substitute is chosen from the second alternate name if there is one, then the first,
    // then the name as requested: the reverse of the order used for lookup.
    if (!use) use = substitute_family(second ? *second : first ? *first : std::string(family));
  }
  // 2, 3.
  if (auto f = find(*use, style)) return f;
  // The name may have come from the catalog alone, in which case find had no loaded face to match.
  // The files are loaded now and the same search is repeated.
  if (db_->load_cataloged(*use)) {
    if (auto f = find(*use, style)) return f;
  }
  // 4–7.
  if (auto f = find(k_sans, style)) return f;
  // For a plain style find fails only when the family has no faces, so this retry matters for a
  // style with braces, where malformed coordinates give nothing even though the family is there.
  if (auto f = find(k_sans, "Regular")) return f;
  {
    auto faces = db_->read_faces();
    if (!faces->empty()) return faces->front();
  }
  return last_resort_face();
}

SharedFace ScopedFonts::find(std::string_view family, std::string_view style) const {
  if (style.find('{') != std::string_view::npos) {
    // 1, 2.
    SharedFace base = find(family, names::base_style(style));
    if (!base) return nullptr;
    // A face without variation axes cannot apply coordinates, so it is returned as it is, and the
    // text in the braces is not even parsed.
    if (hb_ot_var_get_axis_count(base->font_tables().hb_face()) == 0) return base;
    // 3.
    if (auto known = db_->instance(base->id(), style)) return known;
    // Each instance is a face kept for the whole run once text uses it, and a document can spell
    // any number of coordinates: past the bound the base face stands in.
    if (db_->instance_count(base->id()) >= k_max_instances_per_face) return base;
    // 4, 5.
    auto coords = coordinates(style, base->variations());
    // Malformed coordinates give no face rather than the base, which sends resolve on to its next
    // step.
    if (!coords) return nullptr;
    SharedFace made = make_face(base->font_data(), base->source(), base->index(), base->family(), std::string(style),
                                std::move(*coords));
    if (!made) return nullptr;
    // 6.
    return db_->insert_instance(base->id(), std::string(style), std::move(made));
  }
  // 1.
  FaceList candidates;
  bool by_wws = false;
  // Collects matching faces from the document, and turns to the database only if the document had
  // none. A document that embeds just the bold of a family therefore hides the database's regular
  // of that family.
  auto gather = [&](auto&& match) {
    if (document_) {
      for (const auto& f : *document_) {
        if (match(*f)) candidates.push_back(f);
      }
    }
    if (candidates.empty()) {
      for (const auto& f : db_->read_faces()) {
        if (match(*f)) candidates.push_back(f);
      }
    }
  };
  gather([&](const FontFace& f) { return equal_ascii_ci(f.family(), family); });
  // Weight-width-slope names are tried only when neither source has the plain family. by_wws then
  // makes the style comparison use the style half of that name pair.
  if (candidates.empty()) {
    gather([&](const FontFace& f) { return names::has_wws_family(f, family); });
    by_wws = true;
  }
  if (candidates.empty()) return nullptr;
  // 2.
  const std::string wanted = names::norm(style);
  // The first candidate with an equal normalised style wins, so gathering order decides between
  // duplicates.
  for (const auto& f : candidates) {
    const std::string& own = by_wws && f->wws_names() ? f->wws_names()->second : f->style();
    if (names::norm(own) == wanted) return f;
  }
  // 3.
  for (const auto& f : candidates) {
    // Faces that carry variation coordinates are passed over, so a style alias can only pick a
    // face without them.
    if (!f->variations().empty()) continue;
    const auto& aliases = f->style_aliases();
    if (std::any_of(aliases.begin(), aliases.end(), [&](const std::string& a) { return names::norm(a) == wanted; })) {
      return f;
    }
  }
  // 4.
  const float w = names::style_weight(style);
  const bool italic = names::style_italic(style);
  SharedFace best;
  float best_score = 0;
  for (const auto& f : candidates) {
    // A wrong slope costs 1000, more than any gap between weights from 1 to 1000. For weight 700
    // italic, an italic of 400 scores 300 and an upright of 700 scores 1000, so the italic wins.
    const float score = std::fabs(f->weight() - w) + (f->italic() != italic ? 1000.0f : 0.0f);
    // The strict comparison keeps the earlier candidate on a tie. Candidates are not empty here,
    // so best is set by the first round.
    if (!best || score < best_score) {
      best = f;
      best_score = score;
    }
  }
  return best;
}

SharedFace ScopedFonts::replacement_face(std::string_view family, std::string_view style,
                                         std::span<const char32_t> chars) const {
  // 1.
  auto coverage = [&](const FontFace& f) {
    // White space and control characters count as covered, so a face is not rejected for lacking
    // glyphs for them.
    return std::size_t(std::count_if(chars.begin(), chars.end(), [&](char32_t c) {
      return is_white_space(c) || is_control(c) || f.covers(c);
    }));
  };
  SharedFace best = face(family, style);
  std::size_t best_count = coverage(*best);
  // 2.
  auto any_in = [&](char32_t first, char32_t last) {
    return std::any_of(chars.begin(), chars.end(), [&](char32_t c) { return c >= first && c <= last; });
  };
  using Names = std::span<const std::string_view>;
  // One character decides the list: a run of Latin text with a single U+0627 takes the Arabic
  // candidates, and Arabic is tested before Han.
  const Names candidates = any_in(0x0600, 0x08FF)   ? Names(k_replace_arabic)
                           : any_in(0x3400, 0x9FFF) ? Names(k_replace_han)
                                                    : Names(k_replace_other);
  // 3.
  if (best_count == chars.size()) return best;
  // 4.
  for (std::string_view candidate : candidates) {
    // Without this check face would quietly substitute another family, and the coverage measured
    // would not be the candidate's.
    if (!has_family(candidate)) continue;
    SharedFace f = face(candidate, style);
    const std::size_t n = coverage(*f);
    // Only a strict gain replaces the best so far. With 10 characters and 6 covered, a candidate
    // covering 9 takes over, a later one with 9 changes nothing, and one with 10 ends the loop.
    // The result may still leave characters uncovered.
    if (n > best_count) {
      best = std::move(f);
      best_count = n;
    }
    if (best_count == chars.size()) break;
  }
  return best;
}

SharedFace ScopedFonts::fallback_for(char32_t c, std::uint32_t excluded, std::optional<std::string_view> language) const {
  // 1.
  std::optional<fallback::Chain> chain = fallback::cjk_chain(c, language);
  // The script chain is consulted only when the CJK lookup, which also weighs the language, gives
  // none.
  if (!chain) chain = fallback::script_chain(c);
  // 2.
  if (chain) {
    for (std::string_view family : *chain) {
      if (!db_->is_loaded(family)) {
        // Each chain family's files are loaded at most once per rescan, and by one thread.
        auto memory = db_->lock_sys_fallback();
        // insert reports true only for a family not yet in the set. The lock is held through the
        // load and released at the end of this block, before the face list is read below.
        if (memory->tried_families.insert(std::string(family)).second) db_->load_cataloged(family);
      }
      FaceList candidates;
      auto take = [&](const FaceList& list) {
        for (const auto& f : list) {
          if (f->id() != excluded && equal_ascii_ci(f->family(), family)) candidates.push_back(f);
        }
      };
      // Document faces go in first, and the stable sort keeps them ahead of database faces that
      // rank equal.
      if (document_) take(*document_);
      take(*db_->read_faces());
      std::stable_sort(candidates.begin(), candidates.end(), [](const SharedFace& a, const SharedFace& b) {
        // Uprights come first, then the distance from weight 400: 350 and 450 are both 50 away and
        // keep their order.
        return std::pair(a->italic(), weight_distance(*a)) < std::pair(b->italic(), weight_distance(*b));
      });
      for (const auto& f : candidates) {
        if (f->covers(c)) return f;
      }
    }
  }
  // 3–5.
  if (auto f = loaded_fallback(c, excluded)) return f;
  // A true result is followed by a second pass over the loaded faces, with the same exclusion.
  if (db_->system_fallback(c)) return loaded_fallback(c, excluded);
  return nullptr;
}

SharedFace ScopedFonts::loaded_fallback(char32_t c, std::uint32_t excluded) const {
  FaceList candidates;
  auto take = [&](const FaceList& list) {
    for (const auto& f : list) {
      if (f->id() != excluded) candidates.push_back(f);
    }
  };
  // Here database faces go in first, so they win ties against document faces under the stable
  // sort.
  take(*db_->read_faces());
  if (document_) take(*document_);
  // false sorts before true, hence the negation: faces of Source Sans 3 lead, and even its italic
  // comes before another family's upright.
  auto key = [](const FontFace& f) { return std::tuple(!equal_ascii_ci(f.family(), k_sans), f.italic(), weight_distance(f)); };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const SharedFace& a, const SharedFace& b) { return key(*a) < key(*b); });
  for (const auto& f : candidates) {
    if (f->covers(c)) return f;
  }
  return nullptr;
}

SharedPath ScopedFonts::outline(const FontFace& face, std::uint32_t glyph) const { return db_->outline(face, glyph); }

std::optional<geom::BezPath> ScopedFonts::missing_box(const FontFace& face) const { return db_->missing_box(face); }

}  // namespace vt::fonts
