/*
 * Recolours grey and one-bit pixmaps through a 256-step ramp of tints of the fill colour. A
 * request resolves the fill to a colour, classifies the file's bytes, builds the ramp, then looks
 * for a finished pixmap under source address, tone and ramp digest. Tones and pixmaps sit in
 * separate process-wide maps, each with its own mutex. Neither mutex is held while classifying or
 * converting, so two threads may do the same work and the later insert replaces the earlier.
 */
#include "render/colorize.h"

#include <map>
#include <mutex>
#include <tuple>

#include "color/settings.h"
#include "color/swatch.h"
#include "doc/document.h"

namespace vt::render {

namespace {

struct Tones {
  std::mutex mutex;
  // Holding the buffer keeps its address from being reused by another file while the entry exists.
  // An empty tone is stored too, so an unsuitable file is not classified again.
  std::map<const void*, std::pair<SharedBytes, std::optional<images::Tone>>> map;
};
Tones& tones() {
  static Tones t;
  return t;
}

struct Cache {
  using Key = std::tuple<const void*, images::Tone, std::uint64_t>;
  std::mutex mutex;
  /// The colour settings' generation the entries were made under.
  std::uint64_t generation = 0;
  std::map<Key, std::pair<SharedPixmap, SharedPixmap>> entries;
  std::uint64_t bytes = 0;
  void reset(std::uint64_t g) {
    entries.clear();
    bytes = 0;
    generation = g;
  }
};
Cache& cache() {
  static Cache c;
  return c;
}

// Folds the 1024 ramp bytes into 64 bits, so a change of swatch, tint or display conversion that
// alters the ramp alters the cache key.
std::uint64_t fnv1a(const Ramp& ramp) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : ramp) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

}  // namespace

std::optional<images::Tone> tone_of(const SharedBytes& bytes) {
  if (!bytes) return std::nullopt;
  auto& t = tones();
  {
    std::lock_guard lock(t.mutex);
    if (const auto it = t.map.find(bytes.get()); it != t.map.end()) return it->second.second;
  }
  const auto tone = images::tone::tone(*bytes);
  std::lock_guard lock(t.mutex);
  if (t.map.size() >= k_tone_entries) t.map.clear();
  t.map.insert_or_assign(bytes.get(), std::pair{bytes, tone});
  return tone;
}

std::size_t tone_entries() {
  std::lock_guard lock(tones().mutex);
  return tones().map.size();
}

Ramp colour_ramp(const color::Color& colour, const ColorOf& color_of) {
  Ramp ramp{};
  for (int j = 0; j < 256; ++j) {
    const auto c = color_of(color::apply_tint(colour, static_cast<float>(j) / 255.0f));
    std::copy(c.begin(), c.end(), ramp.begin() + 4 * j);
  }
  return ramp;
}

PremulImage colorize_pixels(const PremulImage& source, images::Tone tone, const Ramp& ramp) {
  PremulImage out{source.width, source.height, std::vector<std::uint8_t>(source.rgba.size())};
  for (std::size_t i = 0; i + 3 < source.rgba.size(); i += 4) {
    const std::uint8_t* s = source.rgba.data() + i;
    std::uint8_t* o = out.rgba.data() + i;
    const unsigned a = s[3];
    if (a == 0) {
      std::copy(s, s + 4, o);
      continue;
    }
    // Undoes the premultiplication using red alone: red 64 at alpha 128 gives e = 127 and ink =
    // 128. Red above alpha would give e over 255, so ink is set to 0 before the unsigned
    // subtraction can wrap.
    const unsigned e = s[0] * 255u / a;
    const unsigned ink = e >= 255 ? 0 : 255 - e;
    const std::uint8_t* colour = nullptr;
    unsigned alpha = a;
    if (tone == images::Tone::OneBit) {
      colour = ramp.data() + 4 * 255;
      // Ink scales coverage here: alpha 128 with ink 128 becomes 64, and white ends fully clear.
      alpha = (a * ink + 127) / 255;
    } else {
      colour = ramp.data() + 4 * std::min(ink, 255u);
    }
    for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((alpha * colour[c] + 127) / 255);
    o[3] = static_cast<std::uint8_t>(alpha);
  }
  return out;
}

SharedPixmap colorized(const doc::Document& document, const doc::Fill& fill, const SharedBytes& bytes,
                       const SharedPixmap& source, const ColorOf& color_of) {
  if (!source || fill.is_none()) return nullptr;
  const auto colour = document.resolve_color(fill.swatch, fill.tint);
  if (!colour) return nullptr;
  const auto tone = tone_of(bytes);
  if (!tone) return nullptr;
  // Read before the ramp is built: an entry is only ever stored under the settings it was made with.
  const std::uint64_t generation = color::generation();
  const Ramp ramp = colour_ramp(*colour, color_of);
  const Cache::Key key{source.get(), *tone, fnv1a(ramp)};
  auto& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (c.generation != generation) {
      c.reset(generation);
    } else if (const auto it = c.entries.find(key); it != c.entries.end()) {
      return it->second.second;
    }
  }
  auto out = std::make_shared<const PremulImage>(colorize_pixels(*source, *tone, ramp));
  const std::uint64_t pixels = std::uint64_t{source->width} * source->height;
  if (pixels > k_cache_image_pixels) return out;
  // Four bytes a pixel for the source and four for the result, as the entry keeps both alive. The
  // largest image admitted costs 67,108,864 bytes, exactly the whole budget, so it fits after a
  // reset.
  const std::uint64_t cost = pixels * 8;
  std::lock_guard lock(c.mutex);
  if (color::generation() != generation) return out;  // the settings changed while converting
  if (c.generation != generation || c.bytes + cost > k_cache_bytes) c.reset(generation);
  const auto [it, inserted] = c.entries.insert_or_assign(key, std::pair{source, out});
  // A replaced entry was already counted.
  if (inserted) c.bytes += cost;
  return out;
}

ColorizedCacheStats colorized_cache_stats() {
  std::lock_guard lock(cache().mutex);
  return {cache().entries.size(), cache().bytes};
}

}  // namespace vt::render
