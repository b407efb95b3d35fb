#include "render/color_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

/// A 17³ table of byte values in 1/128 of a level, interpolated in whole numbers over the
/// tetrahedron a colour falls in: four entries per colour where trilinear reads eight, and no
/// floating point per pixel. Positions are in 1/1024 of a cell.
template <std::size_t C>
class FixedGrid {
 public:
  static constexpr std::size_t n = 17;
  static constexpr std::uint32_t kOne = 1024;  // a whole cell
  static constexpr std::uint32_t kEnd = 16 * kOne;

  /// `level(entry, channel)` gives the byte value 0…255 (as a float) at a grid point, and
  /// `rounded` the byte the floating-point path rounds it to. A grid point gives that byte back.
  template <class Level>
  explicit FixedGrid(Level level) : v_(n * n * n * C) {
    for (std::size_t e = 0; e < n * n * n; ++e)
      for (std::size_t c = 0; c < C; ++c) {
        const float x = level(e, c);
        const auto q = static_cast<std::int32_t>(std::lround(x * 128.0f));
        // Kept within the half level of the byte the float rounds to: the rounding of the two
        // steps (to 1/128, then to a byte) would otherwise move a value near a half.
        const auto r = static_cast<std::int32_t>(std::round(x)) * 128;
        v_[e * C + c] = std::clamp(q, r - 64, r + 63);
      }
  }

  /// The position of the byte v: v × 16 / 255 cells.
  static std::uint32_t position8(std::uint32_t v) { return (v * kEnd + 127) / 255; }

  /// The channels at positions (pr, pg, pb), each 0…kEnd, in 1/128 of a level.
  void at(std::uint32_t pr, std::uint32_t pg, std::uint32_t pb, std::int32_t* out) const {
    const std::uint32_t ir = std::min(pr / kOne, 15u), ig = std::min(pg / kOne, 15u), ib = std::min(pb / kOne, 15u);
    const auto fr = static_cast<std::int32_t>(pr - ir * kOne), fg = static_cast<std::int32_t>(pg - ig * kOne),
               fb = static_cast<std::int32_t>(pb - ib * kOne);
    constexpr std::size_t R = n * n * C, G = n * C, B = C;
    std::size_t s1, s2;
    std::int32_t f1, f2, f3;
    if (fr >= fg) {
      if (fg >= fb) { s1 = R; s2 = R + G; f1 = fr; f2 = fg; f3 = fb; }
      else if (fr >= fb) { s1 = R; s2 = R + B; f1 = fr; f2 = fb; f3 = fg; }
      else { s1 = B; s2 = B + R; f1 = fb; f2 = fr; f3 = fg; }
    } else {
      if (fr >= fb) { s1 = G; s2 = G + R; f1 = fg; f2 = fr; f3 = fb; }
      else if (fg >= fb) { s1 = G; s2 = G + B; f1 = fg; f2 = fb; f3 = fr; }
      else { s1 = B; s2 = B + G; f1 = fb; f2 = fg; f3 = fr; }
    }
    const std::int32_t* p = v_.data() + ((ir * n + ig) * n + ib) * C;
    for (std::size_t c = 0; c < C; ++c) {
      const std::int32_t p0 = p[c], p1 = p[s1 + c], p2 = p[s2 + c], p3 = p[R + G + B + c];
      out[c] = p0 + (((p1 - p0) * f1 + (p2 - p1) * f2 + (p3 - p2) * f3 + 512) >> 10);
    }
  }

 private:
  std::vector<std::int32_t> v_;
};

std::uint8_t byte_of(std::int32_t level128) {
  return static_cast<std::uint8_t>(std::clamp((level128 + 64) >> 7, 0, 255));
}

using ProofGrid = FixedGrid<3>;

ProofGrid proof_grid(const color::ProofLut& lut) {
  const auto& entries = lut.entries();
  return ProofGrid([&](std::size_t e, std::size_t c) { return unit(entries[e][c]) * 255.0f; });
}

void proof_pixels(std::span<std::uint8_t> px, const ProofGrid& grid) {
  // Neighbouring pixels are often equal: the last one's result is reused.
  std::uint32_t last_in = 0, last_out = 0;
  bool have_last = false;
  for (std::size_t i = 0; i + 4 <= px.size(); i += 4) {
    std::uint8_t* p = px.data() + i;
    const unsigned a = p[3];
    if (a == 0) continue;
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    if (have_last && word == last_in) {
      std::memcpy(p, &last_out, 4);
      continue;
    }
    std::int32_t out[3];
    if (a == 255) {  // nothing to undo or redo
      grid.at(ProofGrid::position8(p[0]), ProofGrid::position8(p[1]), ProofGrid::position8(p[2]), out);
      for (std::size_t c = 0; c < 3; ++c) p[c] = byte_of(out[c]);
    } else {
      const auto a8 = static_cast<std::uint8_t>(a);
      grid.at(ProofGrid::position8(unpremul8(p[0], a8)), ProofGrid::position8(unpremul8(p[1], a8)),
              ProofGrid::position8(unpremul8(p[2], a8)), out);
      for (std::size_t c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((byte_of(out[c]) * a + 127) / 255);
    }
    last_in = word;
    std::memcpy(&last_out, p, 4);
    have_last = true;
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
  proof_pixels(pixels, proof_grid(*lut));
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
  const auto grid = proof_grid(*color::active()->proof_lut(setup));
  for (std::size_t y = y0; y < y1; ++y)
    proof_pixels(pixels.subspan((y * width + x0) * 4, (x1 - x0) * 4), grid);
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

// What is left of the paper under a plate's ink, 0…255, interpolated like the proof.
template <std::size_t C>
void separate(std::vector<std::uint8_t>& px, std::size_t red, const std::array<std::size_t, C>& components,
              const CmykTable& table) {
  const FixedGrid<C> grid([&](std::size_t e, std::size_t c) {
    return 255.0f * (1.0f - unit(table.entries[e][components[c]]));
  });
  const std::size_t blue = 2 - red;
  std::uint32_t last_in = 0, last_out = 0;
  bool have_last = false;
  for (std::size_t i = 0; i + 4 <= px.size(); i += 4) {
    std::uint8_t* p = px.data() + i;
    const std::uint32_t a = p[3];
    if (a == 0) continue;
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    if (have_last && word == last_in) {
      std::memcpy(p, &last_out, 4);
      continue;
    }
    std::int32_t out[C];
    if (a == 255) {
      grid.at(FixedGrid<C>::position8(p[red]), FixedGrid<C>::position8(p[1]), FixedGrid<C>::position8(p[blue]), out);
      for (std::size_t c = 0; c < C; ++c) out[c] = byte_of(out[c]);
    } else {
      // The straight colour min(c / a, 1), unrounded, then the result scaled by the alpha.
      const auto position = [a](std::uint32_t v) {
        return std::min((v * FixedGrid<C>::kEnd + a / 2) / a, FixedGrid<C>::kEnd);
      };
      grid.at(position(p[red]), position(p[1]), position(p[blue]), out);
      for (std::size_t c = 0; c < C; ++c) {
        const std::int32_t level = std::clamp(out[c], 0, 255 * 128);
        out[c] = static_cast<std::int32_t>((a * static_cast<std::uint32_t>(level) + 255 * 64) / (255 * 128));
      }
    }
    if constexpr (C == 3) {
      p[red] = static_cast<std::uint8_t>(out[0]);
      p[1] = static_cast<std::uint8_t>(out[1]);
      p[blue] = static_cast<std::uint8_t>(out[2]);
    } else {
      p[0] = p[1] = p[2] = static_cast<std::uint8_t>(out[0]);
    }
    last_in = word;
    std::memcpy(&last_out, p, 4);
    have_last = true;
  }
}

PremulImage convert(const PremulImage& src, std::uint8_t plate, const CmykTable& table) {
  PremulImage out{src.width, src.height, src.rgba, src.bgra};
  const std::size_t red = src.bgra ? 2 : 0;
  if (plate == 4) separate<3>(out.rgba, red, {0, 1, 2}, table);
  else separate<1>(out.rgba, red, {std::min<std::size_t>(plate, 3)}, table);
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
