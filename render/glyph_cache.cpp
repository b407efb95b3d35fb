// The glyph cache: each frame's lines turned into placed outline paths once and kept per
// composition, aged by render and trimmed by path elements.

#include <algorithm>
#include <cmath>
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

geom::BezPath& run_of(LineGlyphs& line, std::uint32_t style) {
  for (auto& [s, path] : line.runs)
    if (s == style) return path;
  return line.runs.emplace_back(style, geom::BezPath{}).second;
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
    geom::Affine m = geom::Affine::translate({g.x, line.baseline + g.y}) * geom::Affine::skew(shear, 0) *
                     geom::Affine::scale_non_uniform(g.scale_x, g.scale_y);
    if (auto s = style.shatai_xf(g, line.baseline)) m = *s * m;
    if (vertical)
      if (auto v = g.vertical_xf(line.baseline)) m = *v * m;
    append_mapped(run_of(out, g.style), *outline, m);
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
