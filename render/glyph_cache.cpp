// The glyph cache: each frame's lines turned into placed outline paths once and kept per
// composition, aged by render and trimmed by path elements.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/numeric.h"
#include "render/text.h"

namespace vt::render {
namespace {

// Consecutive rules join across rounding noise of glyph positions, not across real gaps.
constexpr double kRuleEdgeSlack = 1e-6;
constexpr double kRuleGap = 0.5;

void add_rule(std::vector<RuleBox>& list, const compose::Rule& rule, const geom::Rect& r) {
  if (!list.empty()) {
    RuleBox& last = list.back();
    if (last.color == rule.color && last.tint == rule.tint && std::abs(last.rect.y0 - r.y0) <= kRuleEdgeSlack &&
        std::abs(last.rect.y1 - r.y1) <= kRuleEdgeSlack && std::abs(last.rect.x1 - r.x0) <= kRuleGap) {
      last.rect.x1 = base::max_num(last.rect.x1, r.x1);
      return;
    }
  }
  list.push_back({rule.color, rule.tint, r});
}

std::size_t run_of(LineGlyphs& line, std::uint32_t style) {
  for (std::size_t i = 0; i < line.runs.size(); ++i)
    if (line.runs[i].first == style) return i;
  line.runs.emplace_back(style, geom::BezPath{});
  line.plain.emplace_back(std::vector<PlainGlyph>{});
  return line.runs.size() - 1;
}

void append_mapped(geom::BezPath& out, const geom::BezPath& outline, const geom::Affine& m) {
  // Every point, used or not, as `BezPath::transformed` maps them.
  for (geom::PathEl el : outline.elements()) {
    for (auto& p : el.p) p = m.apply(p);
    out.push(el);
  }
}

std::uint64_t cost_of(const FrameGlyphs& frame) {
  std::uint64_t n = 0;
  for (const auto& line : frame.lines)
    for (const auto& [style, path] : line.runs) n += path.size();
  return n;
}

}  // namespace

LineGlyphs build_line(fonts::FontDb& db, std::span<const compose::RunStyle> styles, const compose::Line& line,
                      bool vertical) {
  LineGlyphs out;
  for (const compose::PlacedGlyph& g : line.glyphs) {
    if (g.style >= styles.size()) continue;
    const compose::RunStyle& style = styles[g.style];
    // 1. Rules.
    if (g.spans_rules()) {
      const double rb = compose::rule_baseline(style, line, g);
      if (style.underline_on) add_rule(out.underlines, style.underline, style.underline.rect(g.x, g.x + g.advance, rb));
      if (style.strikethrough_on)
        add_rule(out.strikethroughs, style.strikethrough, style.strikethrough.rect(g.x, g.x + g.advance, rb));
    }
    // 2. Outline.
    if (!g.inked) continue;
    const fonts::SharedPath outline = db.outline(*g.face, g.glyph);
    if (!outline || outline->is_empty()) continue;
    const double shear = style.skew == 0 ? 0.0 : -std::tan(style.skew * std::numbers::pi / 180.0);
    const geom::Point origin{g.x, line.baseline + g.y};
    geom::Affine m = geom::Affine::translate({origin.x, origin.y}) * geom::Affine::skew(shear, 0) *
                     geom::Affine::scale_non_uniform(g.scale_x, g.scale_y);
    bool plain = shear == 0;
    if (auto s = style.shatai_xf(g, line.baseline)) m = *s * m, plain = false;
    if (vertical)
      if (auto v = g.vertical_xf(line.baseline)) m = *v * m, plain = false;
    const std::size_t run = run_of(out, g.style);
    append_mapped(out.runs[run].second, *outline, m);
    auto& glyphs = out.plain[run];
    if (plain && glyphs)
      glyphs->push_back({g.face, g.glyph, origin, g.scale_x, g.scale_y});
    else
      glyphs.reset();
    ++out.glyphs;
  }
  // 3. Bounds.
  std::optional<geom::Rect> bounds;
  auto grow = [&](const geom::Rect& r) { bounds = bounds ? bounds->union_with(r) : r; };
  for (const auto& [s, path] : out.runs) {
    const auto box = path.bounding_box();
    if (!box) continue;
    const compose::RunStyle& style = styles[s];
    const double w = style.stroke == "[None]" ? 0.0 : base::max_num(style.stroke_weight, 0.0);
    grow(box->inflate(w, w));
  }
  for (const auto& r : out.underlines) grow(r.rect);
  for (const auto& r : out.strikethroughs) grow(r.rect);
  out.bounds = bounds;
  return out;
}

std::size_t GlyphCache::KeyHash::operator()(const Key& k) const noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(k.composition);
  return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(a) * 0x9E3779B97F4A7C15ull ^ k.frame.value);
}

std::optional<std::uint64_t> GlyphCache::used_at(const compose::ComposedStory* composition, doc::ItemId frame) const {
  const auto it = entries_.find(Key{composition, frame});
  if (it == entries_.end()) return std::nullopt;
  return it->second.tick;
}

SharedFrameGlyphs GlyphCache::get(const compose::SharedComposition& composition, const compose::FrameText& frame) {
  const Key key{composition.get(), frame.frame};
  if (auto it = entries_.find(key); it != entries_.end()) {
    // A composition not made by make_shared frees its storage while weak references remain, so a
    // live reference to this very address is what makes the entry current.
    const auto owner = it->second.owner.lock();
    if (owner && owner.get() == key.composition) {
      it->second.tick = tick_;
      return it->second.glyphs;
    }
    total_ -= it->second.glyphs->cost;
    entries_.erase(it);
  }
  fonts::FontDb& db = db_ ? *db_ : fonts::FontDb::global();
  auto built = std::make_shared<FrameGlyphs>();
  built->lines.reserve(frame.lines.size());
  for (const compose::Line& line : frame.lines)
    built->lines.push_back(build_line(db, composition->styles, line, frame.vertical));
  built->cost = cost_of(*built);
  ++builds_;
  total_ += built->cost;
  SharedFrameGlyphs shared = std::move(built);
  entries_.insert_or_assign(key, Entry{composition, shared, tick_});
  if (total_ > limits_.limit) evict();
  return shared;
}

std::size_t GlyphCache::MaskKeyHash::operator()(const MaskKey& k) const noexcept {
  std::uint64_t h = (std::uint64_t{k.face} << 32 | k.glyph) * 0x9E3779B97F4A7C15ull;
  for (std::uint64_t v : {std::bit_cast<std::uint64_t>(k.kx), std::bit_cast<std::uint64_t>(k.ky),
                          std::uint64_t(k.phase_x * 4 + k.phase_y)})
    h = (h ^ v) * 0x100000001B3ull;
  return static_cast<std::size_t>(h);
}

namespace {
// A heap block as glibc hands it out: an 8-byte header, rounded up to 16, at least 32.
constexpr std::uint64_t heap_block(std::uint64_t n) { return std::max<std::uint64_t>(32, (n + 8 + 15) / 16 * 16); }
}  // namespace

std::uint64_t GlyphCache::mask_cost(const CoverageMask& c) {
  // The map's node (its link and, where kept, the hash beside the key and mask) with two bucket
  // pointers, the block holding the shared mask with its counts, and the pixels.
  constexpr std::uint64_t node = sizeof(void*) + sizeof(std::size_t) + sizeof(std::pair<const MaskKey, Mask>);
  constexpr std::uint64_t shared = 2 * sizeof(void*) + sizeof(CoverageMask);
  return heap_block(node) + 2 * sizeof(void*) + heap_block(shared) + heap_block(c.alpha.capacity());
}

const GlyphCache::Mask* GlyphCache::mask(const PlainGlyph& g, double kx, double ky, int phase_x, int phase_y) {
  const MaskKey key{g.face->id(), g.glyph, kx, ky, phase_x, phase_y};
  if (auto it = masks_.find(key); it != masks_.end()) return &it->second;
  // Refusals are decided afresh from the glyph's box and never kept: kept, every large glyph at
  // every size and phase would stay for the renderer's life.
  fonts::FontDb& db = db_ ? *db_ : fonts::FontDb::global();
  const fonts::SharedPath outline = db.outline(*g.face, g.glyph);
  const auto box = outline ? outline->bounding_box() : std::nullopt;
  if (!box) return nullptr;
  const geom::Affine to_pixels = geom::Affine::translate({phase_x / 4.0, phase_y / 4.0}) *
                                 geom::Affine::scale_non_uniform(kx, ky);
  const geom::Rect b = to_pixels.transform_rect_bbox(*box);
  const double x0 = std::floor(b.x0), y0 = std::floor(b.y0);
  const double w = std::ceil(b.x1) - x0, h = std::ceil(b.y1) - y0;
  if (!(b.is_finite() && w >= 1 && h >= 1 && w <= kMaxMaskSide && h <= kMaxMaskSide)) return nullptr;
  auto rc = RasterContext::make(std::uint32_t(w), std::uint32_t(h), 0);
  if (!rc) return nullptr;
  rc->set_transform(geom::Affine::translate({-x0, -y0}) * to_pixels);
  rc->set_paint(SolidPaint{{0, 0, 0, 1}});
  rc->fill_path(*outline, geom::FillRule::non_zero);
  std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 0);
  rc->render_into(rgba);
  auto coverage = CoverageMask::blank(std::uint32_t(w), std::uint32_t(h));
  for (std::size_t y = 0; y < coverage.height; ++y)
    for (std::size_t x = 0; x < coverage.width; ++x)
      coverage.alpha[y * coverage.stride + x] = rgba[(y * coverage.width + x) * 4 + 3];
  const std::uint64_t cost = mask_cost(coverage);
  if (mask_bytes_ + cost > kMaxMaskBytes) {
    masks_.clear();
    mask_bytes_ = 0;
    ++mask_clears_;
  }
  mask_bytes_ += cost;
  Mask made{std::make_shared<const CoverageMask>(std::move(coverage)), int(x0), int(y0)};
  return &masks_.insert_or_assign(key, std::move(made)).first->second;
}

GlyphCache::Placing GlyphCache::place(std::span<const PlainGlyph> glyphs, const geom::Affine& to_device) {
  placed_.clear();
  for (const PlainGlyph& g : glyphs) {
    const geom::Point p = to_device.apply(g.origin);
    double ix = std::floor(p.x), iy = std::floor(p.y);
    if (!(std::abs(ix) < 0x1p52 && std::abs(iy) < 0x1p52)) return Placing::missing;
    // The fraction in [0, 1) to the nearest quarter, half up; a whole one moves to the next pixel.
    int fx = static_cast<int>((p.x - ix) * 4 + 0.5), fy = static_cast<int>((p.y - iy) * 4 + 0.5);
    if (fx == 4) fx = 0, ix += 1;
    if (fy == 4) fy = 0, iy += 1;
    const std::uint64_t clears = mask_clears_;
    const Mask* m = mask(g, g.scale_x * to_device.a, g.scale_y * to_device.d, fx, fy);
    if (mask_clears_ != clears) return Placing::cleared;
    if (!m) return Placing::missing;
    placed_.push_back({m, std::int64_t(ix) + m->dx, std::int64_t(iy) + m->dy});
  }
  return Placing::done;
}

std::optional<GlyphCache::RunMask> GlyphCache::run_mask(std::span<const PlainGlyph> glyphs,
                                                        const geom::Affine& to_device, std::uint32_t width,
                                                        std::uint32_t height) {
  // A full mask cache empties itself, which leaves the masks placed before dangling; the second
  // pass starts from the emptied cache, so it fails only for a run needing more than all of it.
  Placing placing = place(glyphs, to_device);
  if (placing == Placing::cleared) placing = place(glyphs, to_device);
  if (placing != Placing::done) return std::nullopt;
  std::int64_t x0 = width, y0 = height, x1 = 0, y1 = 0;
  for (const auto& [m, x, y] : placed_) {
    x0 = std::min(x0, x), y0 = std::min(y0, y);
    x1 = std::max(x1, x + std::int64_t{m->coverage->width}), y1 = std::max(y1, y + std::int64_t{m->coverage->height});
  }
  x0 = std::max<std::int64_t>(x0, 0), y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, width), y1 = std::min<std::int64_t>(y1, height);
  RunMask out{nullptr, x0, y0};
  if (x1 <= x0 || y1 <= y0) return out;
  auto run = CoverageMask::blank(std::uint32_t(x1 - x0), std::uint32_t(y1 - y0));
  for (const auto& [m, x, y] : placed_) {
    const CoverageMask& c = *m->coverage;
    const std::int64_t ox = x - x0, oy = y - y0;
    const std::int64_t i0 = std::max<std::int64_t>(0, -ox), i1 = std::min<std::int64_t>(c.width, run.width - ox);
    const std::int64_t j0 = std::max<std::int64_t>(0, -oy), j1 = std::min<std::int64_t>(c.height, run.height - oy);
    for (std::int64_t j = j0; j < j1; ++j) {
      const std::uint8_t* src = &c.alpha[std::size_t(j) * c.stride];
      std::uint8_t* dst = &run.alpha[std::size_t(oy + j) * run.stride + std::size_t(ox)];
      // Coverage added and held at full, as glyph runs are masked elsewhere: exact where glyphs do
      // not meet. Glyph rows are too short for the compiler's vectors; eight bytes go at once in a
      // word instead: the sum without carries between bytes, then every byte that overflowed full.
      std::int64_t i = i0;
      for (; i + 8 <= i1; i += 8) {
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        std::uint64_t a, b;
        std::memcpy(&a, dst + i, 8);
        std::memcpy(&b, src + i, 8);
        const std::uint64_t sum = ((a & ~kHigh) + (b & ~kHigh)) ^ ((a ^ b) & kHigh);
        const std::uint64_t over = ((a & b) | ((a | b) & ~sum)) & kHigh;
        a = sum | (over >> 7) * 0xFF;
        std::memcpy(dst + i, &a, 8);
      }
      for (; i < i1; ++i) {
        const unsigned sum = unsigned{dst[i]} + src[i];
        dst[i] = static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
      }
    }
  }
  out.coverage = std::make_shared<const CoverageMask>(std::move(run));
  return out;
}

void GlyphCache::evict() {
  struct Aged {
    std::uint64_t tick, cost;
    Key key;
  };
  std::vector<Aged> aged;
  aged.reserve(entries_.size());
  for (const auto& [key, e] : entries_) aged.push_back({e.tick, e.glyphs->cost, key});
  std::sort(aged.begin(), aged.end(), [](const Aged& a, const Aged& b) { return a.tick < b.tick; });
  for (const Aged& a : aged) {
    if (total_ <= limits_.trim || a.tick >= tick_) break;
    entries_.erase(a.key);
    total_ -= a.cost;
  }
}

}  // namespace vt::render
