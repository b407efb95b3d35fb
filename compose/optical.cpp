#include "compose/optical.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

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

struct Caches {
  std::shared_mutex profiles_lock;
  std::unordered_map<std::uint64_t, SharedProfile> profiles;
  std::shared_mutex references_lock;
  std::unordered_map<std::uint32_t, std::optional<double>> references;
};

Caches& caches() {
  static Caches c;
  return c;
}

bool takes_part(const shape::Glyph& g) {
  return g.text_len != 0 && g.glyph != 0 && g.advance > 0 && g.font_scale > 0 && !g.no_kern_before &&
         !g.no_kern_after && g.kind == shape::GlyphKind::plain && kernable(g.ch) && !g.face->glyph_is_mark(g.glyph);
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

bool kernable(char32_t ch) {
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

void kern_run(const fonts::ScopedFonts& fonts, std::span<shape::Glyph> glyphs, double tracking) {
  if (glyphs.empty()) return;
  // Each glyph's test and profile are taken once, the second glyph of a pair being the first of
  // the next; the reference once per change of face.
  bool next_part = takes_part(glyphs[0]);
  SharedProfile next_profile;
  const fonts::FontFace* ref_face = nullptr;
  std::optional<double> ref;
  for (std::size_t i = 0; i + 1 < glyphs.size(); ++i) {
    shape::Glyph& g = glyphs[i];
    const shape::Glyph& h = glyphs[i + 1];
    const bool g_part = next_part;
    next_part = takes_part(h);
    SharedProfile g_profile = std::move(next_profile);
    next_profile.reset();
    if (!g_part || !next_part || !(g.face == h.face)) continue;
    const fonts::FontFace& face = *g.face;
    if (ref_face != &face) {
      ref = reference_gap(fonts, face);
      ref_face = &face;
    }
    if (!ref) continue;
    if (!g_profile) g_profile = profile_of(fonts, face, g.glyph);
    next_profile = profile_of(fonts, face, h.glyph);
    const double distance = (g.advance - tracking + h.x_offset - g.x_offset) / g.font_scale;
    const auto gap = Profile::gap(*g_profile, *next_profile, distance);
    if (!gap) continue;
    const auto [mean, smallest] = *gap;
    double adjust = (*ref - mean) * k_keep;
    if (smallest + adjust < *ref * k_min_fraction) adjust = *ref * k_min_fraction - smallest;
    const double em = face.units_per_em();
    adjust = std::clamp(adjust, -k_max_tighten * em, k_max_loosen * em);
    if (std::isfinite(adjust)) g.advance += adjust * g.font_scale;
  }
}

}  // namespace vt::compose::optical
