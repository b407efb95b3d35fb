#include "render/color_tables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <mutex>
#include <utility>

namespace vt::render {

MadeUnder MadeUnder::active() {
  auto state = color::active();
  auto settings = state->settings();
  return {std::move(state), std::move(settings)};
}

bool MadeUnder::current() const { return state != nullptr && state == color::active(); }

namespace {

float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

/// The cell index and fraction of a channel on a grid of `cells` + 1 points.
std::pair<std::size_t, float> cell(float v, std::size_t cells) {
  const float x = static_cast<float>(cells) * unit(v);
  const auto i = std::min(static_cast<std::size_t>(x), cells - 1);
  return {i, x - static_cast<float>(i)};
}

/// A table of the active state: rebuilt under its mutex when the stored one was made from another.
template <class Table, class Build>
std::shared_ptr<const Table> table_of(std::mutex& mutex, std::shared_ptr<const Table>& slot, Build build) {
  const std::lock_guard lock(mutex);
  if (slot && slot->made_under.current()) return slot;
  auto made = std::make_shared<Table>();
  made->made_under = MadeUnder::active();
  build(*made->made_under.state, *made);
  slot = std::move(made);
  return slot;
}

std::mutex g_cmyk_lock;
std::shared_ptr<const CmykTable> g_cmyk;
std::mutex g_srgb_lock;
std::shared_ptr<const SrgbTable> g_srgb;

/// min(round(c × 255 / a), 255) of a premultiplied channel with a ≠ 0.
std::uint8_t unpremul8(std::uint8_t c, std::uint8_t a) {
  return static_cast<std::uint8_t>(std::min((c * 255 + a / 2) / a, 255));
}

void proof_pixels(std::span<std::uint8_t> px, const color::ProofLut& lut) {
  for (std::size_t i = 0; i + 4 <= px.size(); i += 4) {
    const unsigned a = px[i + 3];
    if (a == 0) continue;
    const auto a8 = static_cast<std::uint8_t>(a);
    const auto out = lut.apply8(unpremul8(px[i], a8), unpremul8(px[i + 1], a8), unpremul8(px[i + 2], a8));
    for (std::size_t c = 0; c < 3; ++c) px[i + c] = static_cast<std::uint8_t>((out[c] * a + 127) / 255);
  }
}

}  // namespace

std::shared_ptr<const CmykTable> cmyk_table() {
  return table_of(g_cmyk_lock, g_cmyk, [](const color::Cms& cms, CmykTable& t) {
    constexpr std::size_t n = CmykTable::points;
    t.entries.resize(n * n * n);
    const auto& s = cms.settings();
    for (std::size_t r = 0; r < n; ++r)
      for (std::size_t g = 0; g < n; ++g)
        for (std::size_t b = 0; b < n; ++b) {
          const color::Float3 rgb{r / 16.0f, g / 16.0f, b / 16.0f};
          t.entries[r * n * n + g * n + b] =
              color::Cms::srgb_to_cmyk_in(cms.cmyk(), rgb, color::Intent::relative_colorimetric, s.bpc);
        }
  });
}

std::shared_ptr<const SrgbTable> srgb_table() {
  return table_of(g_srgb_lock, g_srgb, [](const color::Cms& cms, SrgbTable& t) {
    constexpr std::size_t n = SrgbTable::points;
    t.entries.resize(n * n * n * n);
    const bool bpc = cms.settings().bpc;
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
      const std::array<float, 4> cmyk{(i / 729) / 8.0f, (i / 81 % 9) / 8.0f, (i / 9 % 9) / 8.0f, (i % 9) / 8.0f};
      t.entries[i] = color::Cms::cmyk_to_srgb_in(cms.cmyk(), cmyk, false, bpc);
    }
  });
}

std::array<float, 4> cmyk_in(const CmykTable& table, const color::Float3& srgb) {
  constexpr std::size_t n = CmykTable::points;
  const auto [ir, fr] = cell(srgb[0], n - 1);
  const auto [ig, fg] = cell(srgb[1], n - 1);
  const auto [ib, fb] = cell(srgb[2], n - 1);
  std::array<float, 4> out{};
  for (unsigned o = 0; o < 8; ++o) {
    const bool dr = (o & 4) != 0, dg = (o & 2) != 0, db = (o & 1) != 0;
    const float w = (dr ? fr : 1 - fr) * (dg ? fg : 1 - fg) * (db ? fb : 1 - fb);
    if (w == 0) continue;
    const auto& e = table.entries[(ir + dr) * n * n + (ig + dg) * n + (ib + db)];
    for (std::size_t c = 0; c < 4; ++c) out[c] += w * e[c];
  }
  return out;
}

color::Float3 srgb_in(const SrgbTable& table, const std::array<float, 4>& cmyk) {
  constexpr std::size_t n = SrgbTable::points;
  std::array<std::size_t, 4> i{};
  std::array<float, 4> f{};
  for (std::size_t c = 0; c < 4; ++c) std::tie(i[c], f[c]) = cell(cmyk[c], n - 1);
  color::Float3 out{};
  for (unsigned o = 0; o < 16; ++o) {
    float w = 1;
    std::size_t index = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      const bool step = (o >> (3 - c) & 1) != 0;
      w *= step ? f[c] : 1 - f[c];
      index = index * n + i[c] + step;
    }
    if (w == 0) continue;
    const auto& e = table.entries[index];
    for (std::size_t c = 0; c < 3; ++c) out[c] += w * e[c];
  }
  return out;
}

void proof_view(std::span<std::uint8_t> pixels, const color::ProofSetup& setup) {
  const auto lut = color::active()->proof_lut(setup);
  proof_pixels(pixels, *lut);
}

void blend_space_view(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                      const geom::Rect& area) {
  const auto bound = [](double v, std::uint32_t limit) {
    if (std::isnan(v)) return std::size_t{0};
    return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(limit)));
  };
  const std::size_t x0 = bound(std::floor(area.x0), width), x1 = bound(std::ceil(area.x1), width);
  const std::size_t y0 = bound(std::floor(area.y0), height);
  // Rows the buffer does not hold are not proofed.
  const std::size_t y1 = std::min(bound(std::ceil(area.y1), height), width ? pixels.size() / (4 * std::size_t{width}) : 0);
  if (x0 >= x1 || y0 >= y1) return;
  const color::ProofSetup setup{{color::ProofTarget::WorkingCmyk{}}, color::Intent::relative_colorimetric, false, std::nullopt};
  const auto lut = color::active()->proof_lut(setup);
  for (std::size_t y = y0; y < y1; ++y)
    proof_pixels(pixels.subspan((y * width + x0) * 4, (x1 - x0) * 4), *lut);
}

// [SECTION] Plate pixmaps

namespace {

struct PlateEntry {
  std::shared_ptr<const PremulImage> source;  // keeps the key's address from being reused
  std::shared_ptr<const PremulImage> plate;
};

struct PlateCache {
  std::mutex mutex;
  std::map<std::pair<const PremulImage*, std::uint8_t>, PlateEntry> entries;
  std::uint64_t bytes = 0;
  MadeUnder made_under;
};

PlateCache& plates() {
  static PlateCache cache;
  return cache;
}

std::uint8_t ink8(std::uint8_t a, float component) {
  return static_cast<std::uint8_t>(std::min(std::round(a * (1.0f - unit(component))), 255.0f));
}

PremulImage convert(const PremulImage& src, std::uint8_t plate, const CmykTable& table) {
  PremulImage out{src.width, src.height, src.rgba, src.bgra};
  const std::size_t component = std::min<std::uint8_t>(plate, 3);
  const std::size_t red = src.bgra ? 2 : 0, blue = 2 - red;
  auto& px = out.rgba;
  for (std::size_t i = 0; i + 4 <= px.size(); i += 4) {
    const std::uint8_t a = px[i + 3];
    if (a == 0) continue;
    const float scale = 255.0f / a;
    const auto straight = [&](std::size_t c) { return std::min(px[i + c] * scale / 255.0f, 1.0f); };
    const auto cmyk = cmyk_in(table, {straight(red), straight(1), straight(blue)});
    if (plate == 4) {
      px[i + red] = ink8(a, cmyk[0]);
      px[i + 1] = ink8(a, cmyk[1]);
      px[i + blue] = ink8(a, cmyk[2]);
    } else {
      const auto g = ink8(a, cmyk[component]);
      px[i] = px[i + 1] = px[i + 2] = g;
    }
  }
  return out;
}

}  // namespace

std::shared_ptr<const PremulImage> plate_pixmap(const std::shared_ptr<const PremulImage>& source, std::uint8_t plate) {
  if (!source) return nullptr;
  auto& cache = plates();
  const std::pair key{source.get(), plate};
  {
    const std::lock_guard lock(cache.mutex);
    if (cache.made_under.current())
      if (const auto it = cache.entries.find(key); it != cache.entries.end()) return it->second.plate;
  }
  // Converted without the lock: two threads may convert the same pixmap, and the later one wins.
  const auto table = cmyk_table();
  auto made = std::make_shared<const PremulImage>(convert(*source, plate, *table));
  const std::uint64_t pixels = std::uint64_t{source->width} * source->height;
  if (pixels > plate_cache::kMaxPixels) return made;
  const std::uint64_t cost = pixels * 8;
  const std::lock_guard lock(cache.mutex);
  // The cache takes the state of the table the pixmap was converted with, so that a conversion
  // finished after a settings change is never served under the new settings.
  if (!cache.made_under.same(table->made_under) || cache.bytes + cost > plate_cache::kMaxBytes) {
    cache.entries.clear();
    cache.made_under = table->made_under;
    cache.bytes = 0;
  }
  if (cache.entries.insert_or_assign(key, PlateEntry{source, made}).second) cache.bytes += cost;
  return made;
}

namespace plate_cache {
Stats stats() {
  auto& cache = plates();
  const std::lock_guard lock(cache.mutex);
  return {cache.entries.size(), cache.bytes};
}

void clear() {
  auto& cache = plates();
  const std::lock_guard lock(cache.mutex);
  cache.entries.clear();
  cache.bytes = 0;
}
}  // namespace plate_cache

}  // namespace vt::render
