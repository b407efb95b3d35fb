#include "compose/optical.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vt::compose::optical {
namespace {

// Bands span 1.3 em: one em above the baseline, 0.3 below.
constexpr double k_span = 1.3;
constexpr double k_max_ems = 8;
constexpr double k_keep = 0.6;
constexpr double k_min_fraction = 0.3;
constexpr double k_max_loosen = 0.06;
constexpr double k_max_tighten = 0.12;

void widen(std::optional<Band>& band, double a, double b) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  if (!band) band = Band{lo, hi};
  else band = Band{std::min(band->left, lo), std::max(band->right, hi)};
}

void add_segment(Profile& p, geom::Point a, geom::Point b, double em, double s) {
  const double ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
  const long first = std::max(long(std::floor((ylo + em) / s)), 0L);
  const long last = std::min(long(std::floor((yhi + em) / s)), long(k_bands) - 1);
  if (first > last) return;
  const bool flat = std::abs(b.y - a.y) < 1e-9;
  for (long i = first; i <= last; ++i) {
    if (flat) {
      widen(p.bands[std::size_t(i)], a.x, b.x);
      continue;
    }
    const double y0 = std::max(ylo, -em + double(i) * s);
    const double y1 = std::min(yhi, -em + double(i + 1) * s);
    auto x_at = [&](double y) { return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y); };
    widen(p.bands[std::size_t(i)], x_at(y0), x_at(y1));
  }
}

// A pair of neighbours as the gap sees them: the face, both glyphs and the distance between their
// origins in font units, to the bit. Face ids are never reused and a face's outlines never change,
// so an entry can never be read stale.
struct PairKey {
  std::uint32_t face;
  std::uint32_t left;
  std::uint32_t right;
  std::uint64_t distance;
  friend bool operator==(const PairKey&, const PairKey&) = default;
};

struct PairKeyHash {
  std::size_t operator()(const PairKey& k) const noexcept {
    std::uint64_t h = (std::uint64_t(k.face) << 32 | k.left) * 0x9E3779B97F4A7C15ULL;
    h ^= (std::uint64_t(k.right) + (h >> 29)) * 0xBF58476D1CE4E5B9ULL;
    h ^= (k.distance + (h >> 31)) * 0x94D049BB133111EBULL;
    return std::size_t(h ^ (h >> 32));
  }
};

// What a pair needs once its glyphs' characters and flags pass: whether either glyph is a mark,
// and the gap.
struct PairValue {
  bool mark = false;
  std::optional<std::pair<double, double>> gap;
};

// A slot of the pair table: key and value packed in 40 bytes, so that more of the table's probes
// stay in the processor's caches.
struct PackedPair {
  std::uint32_t face = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint8_t used = 0;
  std::uint8_t mark = 0;
  std::uint8_t has_gap = 0;
  std::uint64_t distance = 0;
  double mean = 0;
  double smallest = 0;

  [[nodiscard]] bool holds(const PairKey& k) const noexcept {
    return face == k.face && left == k.left && right == k.right && distance == k.distance;
  }
  [[nodiscard]] PairValue value() const {
    PairValue v;
    v.mark = mark != 0;
    if (has_gap) v.gap = std::pair{mean, smallest};
    return v;
  }
};

// The pairs by open addressing in a power-of-two table, at most k_pair_limit of them: a lookup per
// glyph is the inner loop of kerning, and a prime-sized table divides on every one.
class PairTable {
 public:
  [[nodiscard]] const PackedPair* find(const PairKey& key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = PairKeyHash{}(key) & mask();; i = (i + 1) & mask()) {
      const PackedPair& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.holds(key)) return &s;
    }
  }
  [[nodiscard]] bool contains(const PairKey& key) const { return find(key) != nullptr; }
  // The key must not be held.
  void insert(const PairKey& key, const PairValue& value) {
    if (slots_.empty()) slots_.resize(std::bit_ceil(2 * k_pair_limit));
    if (size_ >= k_pair_limit) clear();
    std::size_t i = PairKeyHash{}(key) & mask();
    while (slots_[i].used) i = (i + 1) & mask();
    PackedPair& s = slots_[i];
    s = {key.face, key.left, key.right, 1, value.mark, value.gap.has_value(), key.distance, 0, 0};
    if (value.gap) std::tie(s.mean, s.smallest) = *value.gap;
    ++size_;
  }
  void clear() {
    std::fill(slots_.begin(), slots_.end(), PackedPair{});
    size_ = 0;
  }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  [[nodiscard]] std::size_t mask() const { return slots_.size() - 1; }
  std::vector<PackedPair> slots_;
  std::size_t size_ = 0;
};

struct Caches {
  std::shared_mutex profiles_lock;
  std::unordered_map<std::uint64_t, SharedProfile> profiles;
  std::shared_mutex references_lock;
  std::unordered_map<std::uint32_t, std::optional<double>> references;
  std::shared_mutex pairs_lock;
  PairTable pairs;
};

Caches& caches() {
  static Caches c;
  return c;
}

// All of a glyph's test but the mark, which the pair cache keeps.
bool may_take_part(const shape::Glyph& g) {
  return g.text_len != 0 && g.glyph != 0 && g.advance > 0 && g.font_scale > 0 && !g.no_kern_before &&
         !g.no_kern_after && g.kind == shape::GlyphKind::plain && kernable(g.ch);
}

PairValue pair_value(const fonts::ScopedFonts& fonts, const fonts::FontFace& face, const PairKey& key) {
  PairValue v;
  v.mark = face.glyph_is_mark(key.left) || face.glyph_is_mark(key.right);
  if (!v.mark)
    v.gap = Profile::gap(*profile_of(fonts, face, key.left), *profile_of(fonts, face, key.right),
                         std::bit_cast<double>(key.distance));
  return v;
}

}  // namespace

Profile Profile::of(const geom::BezPath& outline, double em) {
  Profile p;
  if (!(em > 0) || !std::isfinite(em)) return p;
  const std::optional<geom::Rect> box = outline.bounding_box();
  if (!box) return p;
  const double w = box->x1 - box->x0, h = box->y1 - box->y0;
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(box->x0) || !std::isfinite(box->y0) ||
      w > k_max_ems * em || h > k_max_ems * em)
    return p;
  const double s = k_span * em / double(k_bands);
  // Every subpath is closed back to its start, whether the outline closes it or not.
  std::optional<geom::Point> start, current;
  auto close = [&] {
    if (start && current && *current != *start) add_segment(p, *current, *start, em, s);
    current = start;
  };
  const geom::BezPath flat = geom::flattened(outline, s * 0.25);
  for (const geom::PathEl& el : flat.elements()) {
    if (el.kind == geom::PathElKind::move_to || el.kind == geom::PathElKind::close_path) close();
    if (el.kind == geom::PathElKind::move_to) start = current = el.p[0];
    if (el.kind != geom::PathElKind::line_to) continue;
    if (current) add_segment(p, *current, el.p[0], em, s);
    else start = el.p[0];
    current = el.p[0];
  }
  close();
  return p;
}

std::optional<std::pair<double, double>> Profile::gap(const Profile& left, const Profile& right, double distance) {
  double sum = 0, smallest = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < k_bands; ++i) {
    if (!left.bands[i] || !right.bands[i]) continue;
    const double g = distance + right.bands[i]->left - left.bands[i]->right;
    smallest = n == 0 ? g : std::min(smallest, g);
    sum += g;
    ++n;
  }
  if (n < 2) return std::nullopt;
  return std::pair{sum / double(n), smallest};
}

SharedProfile profile_of(const fonts::ScopedFonts& fonts, const fonts::FontFace& face, std::uint32_t glyph) {
  Caches& c = caches();
  const std::uint64_t key = (std::uint64_t(face.id()) << 32) | glyph;
  {
    std::shared_lock lock(c.profiles_lock);
    if (auto it = c.profiles.find(key); it != c.profiles.end()) return it->second;
  }
  const fonts::SharedPath outline = fonts.outline(face, glyph);
  auto made = std::make_shared<const Profile>(Profile::of(outline ? *outline : geom::BezPath(), face.units_per_em()));
  std::unique_lock lock(c.profiles_lock);
  if (auto it = c.profiles.find(key); it != c.profiles.end()) return it->second;
  if (c.profiles.size() >= k_profile_limit) c.profiles.clear();
  c.profiles.emplace(key, made);
  return made;
}

std::size_t profile_count() {
  std::shared_lock lock(caches().profiles_lock);
  return caches().profiles.size();
}

std::optional<double> reference_gap(const fonts::ScopedFonts& fonts, const fonts::FontFace& face) {
  Caches& c = caches();
  {
    std::shared_lock lock(c.references_lock);
    if (auto it = c.references.find(face.id()); it != c.references.end()) return it->second;
  }
  std::optional<double> found;
  for (char32_t letter : {U'n', U'H', U'o'}) {
    const std::uint32_t glyph = face.glyph_for(letter);
    if (glyph == 0) continue;
    const SharedProfile p = profile_of(fonts, face, glyph);
    const auto self = Profile::gap(*p, *p, face.advance(glyph));
    if (self && self->first > 0 && std::isfinite(self->first)) {
      found = self->first;
      break;
    }
  }
  std::unique_lock lock(c.references_lock);
  return c.references.emplace(face.id(), found).first->second;
}

namespace {

bool kernable_char(char32_t ch) {
  if (ch == U'-' || (ch >= 0x2010 && ch <= 0x2015) || ch == 0x2E3A || ch == 0x2E3B || ch == 0xFE58 ||
      (ch >= 0xFF00 && ch <= 0xFFEF))
    return false;
  if ((ch >= U'0' && ch <= U'9') || (ch >= 0x2016 && ch <= 0x2027)) return true;
  if ((ch >= 0x21 && ch <= 0x2F) || (ch >= 0x3A && ch <= 0x40) || (ch >= 0x5B && ch <= 0x60) ||
      (ch >= 0x7B && ch <= 0x7E))
    return true;
  if ((ch >= U'A' && ch <= U'Z') || (ch >= U'a' && ch <= U'z')) return true;
  if (ch < 0xAA || ch > 0x10FFFF || !u_hasBinaryProperty(UChar32(ch), UCHAR_ALPHABETIC)) return false;
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(UChar32(ch), &status);
  return U_SUCCESS(status) && (script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_CYRILLIC);
}

// Kerning asks for every glyph; ASCII, most of most texts, answers from a table of the rule.
const std::array<bool, 128> k_ascii_kernable = [] {
  std::array<bool, 128> t{};
  for (char32_t c = 0; c < t.size(); ++c) t[c] = kernable_char(c);
  return t;
}();

}  // namespace

bool kernable(char32_t ch) { return ch < k_ascii_kernable.size() ? k_ascii_kernable[ch] : kernable_char(ch); }

std::size_t pair_count() {
  std::shared_lock lock(caches().pairs_lock);
  return caches().pairs.size();
}

void kern_run(const fonts::ScopedFonts& fonts, std::span<shape::Glyph> glyphs, double tracking) {
  if (glyphs.size() < 2) return;
  // Each pair moves only its first glyph's advance, after measuring it, and no later pair reads
  // that advance: a pair found is applied at once, under the shared lock, in the one pass that
  // measures. The missing ones are worked out without the lock, added under the write lock and
  // then applied.
  struct Pair {
    std::size_t at;
    PairKey key;
    double ref;
    double em;
    PairValue value;
  };
  std::vector<Pair> missing;
  auto apply = [&](std::size_t at, double ref, double em, const PairValue& v) {
    if (v.mark || !v.gap) return;
    shape::Glyph& g = glyphs[at];
    const auto [mean, smallest] = *v.gap;
    double adjust = (ref - mean) * k_keep;
    if (smallest + adjust < ref * k_min_fraction) adjust = ref * k_min_fraction - smallest;
    adjust = std::clamp(adjust, -k_max_tighten * em, k_max_loosen * em);
    if (std::isfinite(adjust)) g.advance += adjust * g.font_scale;
  };
  Caches& c = caches();
  {
    std::shared_lock lock(c.pairs_lock);
    bool next_part = may_take_part(glyphs[0]);
    const fonts::FontFace* ref_face = nullptr;
    std::optional<double> ref;
    double em = 0;
    for (std::size_t i = 0; i + 1 < glyphs.size(); ++i) {
      const shape::Glyph& g = glyphs[i];
      const shape::Glyph& h = glyphs[i + 1];
      const bool g_part = next_part;
      next_part = may_take_part(h);
      if (!g_part || !next_part || !(g.face == h.face)) continue;
      if (ref_face != &*g.face) {
        ref = reference_gap(fonts, *g.face);
        ref_face = &*g.face;
        em = ref_face->units_per_em();
      }
      if (!ref) continue;
      const double distance = (g.advance - tracking + h.x_offset - g.x_offset) / g.font_scale;
      const PairKey key{g.face->id(), g.glyph, h.glyph, std::bit_cast<std::uint64_t>(distance)};
      if (const PackedPair* v = c.pairs.find(key)) {
        if (v->has_gap && !v->mark) apply(i, *ref, em, v->value());
      } else {
        missing.push_back({i, key, *ref, em, {}});
      }
    }
  }
  if (missing.empty()) return;
  for (Pair& p : missing) p.value = pair_value(fonts, *glyphs[p.at].face, p.key);
  {
    std::unique_lock lock(c.pairs_lock);
    for (const Pair& p : missing)
      if (!c.pairs.contains(p.key)) c.pairs.insert(p.key, p.value);
  }
  for (const Pair& p : missing) apply(p.at, p.ref, p.em, p.value);
}

}  // namespace vt::compose::optical
