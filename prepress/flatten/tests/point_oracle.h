#pragma once
// The colour a display list shows at one point, composed straight from its items by the PDF
// transparency model (each group's shape and opacity, isolated and knockout groups, the removal
// of a non-isolated group's backdrop, overprint) with pixman doing every compositing step. It knows nothing
// of plans, regions, stacks or kept members, so it checks the flattener's output point by point.
// Soft masks count as a constant alpha; a point under an image, a gradient or a masked shape is
// marked `rough` (its colour is not flat).

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "prepress/flatten/display.h"
#include "prepress/flatten/tests/pixman_oracle.h"

namespace vt::prepress::flatten::testing {

struct RefPx {
  std::vector<float> v;
  float a = 0;
  /// The inks a colour drawn here names: a blend leaves the others as they were.
  std::vector<bool> named = {};
};

class PointOracle {
 public:
  PointOracle(std::size_t inks, ::vt::geom::Point p) : n_(inks), p_(p) {
    for (std::uint8_t i = 0; i < 16; ++i) modes_[i] = i;
  }
  /// The blend code to read instead of `code` (to show that a swapped mode is caught).
  void swap_mode(std::uint8_t code, std::uint8_t instead) { modes_[code] = instead; }

  /// The list's items at the point over the paper.
  RefPx over_paper(const std::vector<Item>& items) {
    RefPx px{std::vector<float>(n_, 0.0f), 1.0f};
    for (const Item& it : items) px = draw(it, std::move(px), 0);
    return px;
  }
  bool rough = false;
  /// An overprinting shape covers the point.
  bool overprinted = false;

 private:
  static constexpr float k_mask_alpha = 0.5f;

  bool in_clips() const {
    for (const auto* c : clips_)
      if (c->winding(p_) == 0) return false;
    return true;
  }
  static bool inside(const ::vt::geom::BezPath& path, FillRule rule, ::vt::geom::Point p) {
    int w = path.winding(p);
    return rule == FillRule::non_zero ? w != 0 : (w & 1) != 0;
  }

  /// Whether some shape of the item covers the point (a None colour has no shape).
  bool covered(const Item& it) {
    if (const auto* f = std::get_if<FillItem>(&it)) return paints(f->paint) && in_clips() && inside(f->path, f->fill_rule, p_);
    if (const auto* t = std::get_if<TextItem>(&it)) return paints(t->paint) && in_clips() && inside(t->outline, FillRule::non_zero, p_);
    if (std::holds_alternative<ImageItem>(it)) return false;
    const auto& g = std::get<GroupItem>(it);
    if (g.clip) clips_.push_back(&*g.clip);
    bool any = false;
    for (const Item& c : g.items) any = any || covered(c);
    if (g.clip) clips_.pop_back();
    return any;
  }
  static bool paints(const Paint& paint) {
    const auto* s = std::get_if<Solid>(&paint);
    return !s || !std::holds_alternative<NoInk>(s->color);
  }

  /// The item's shape at the point times its opacity.
  float alpha(const Item& it) {
    if (!std::holds_alternative<GroupItem>(it)) return covered(it) ? 1.0f : 0.0f;
    const auto& g = std::get<GroupItem>(it);
    return g.opacity * (g.mask ? k_mask_alpha : 1.0f) * group_shape(g);
  }
  float group_shape(const GroupItem& g) {
    if (g.clip) clips_.push_back(&*g.clip);
    float a = 0.0f;
    if (g.knockout) {
      for (auto c = g.items.rbegin(); c != g.items.rend(); ++c)
        if (covered(*c)) {
          a = alpha(*c);
          break;
        }
    } else {
      for (const Item& c : g.items) {
        float ca = alpha(c);
        a = a + ca - a * ca;
      }
    }
    if (g.clip) clips_.pop_back();
    return a;
  }

  /// Whether an overprinting colour paints `ink`: the inks it lists, and under the nonzero
  /// overprint mode a process-only colour only where its tint is above 0.
  static bool paints_ink(const Paint& paint, const OverprintFlags& op, InkId ink) {
    const auto* s = std::get_if<Solid>(&paint);
    if (!s || std::holds_alternative<All>(s->color)) return true;
    const auto* t = std::get_if<Tints>(&s->color);
    if (!t) return false;
    bool listed = false, process_only = true;
    float tint = 0;
    for (auto [i, v] : t->tints) {
      process_only = process_only && i < 4;
      if (i == ink) {
        listed = true;
        tint = std::max(tint, v);
      }
    }
    if (!listed) return false;
    return !(op.nonzero_mode && process_only) || tint > 0;
  }

  std::vector<float> flat(const Paint& paint) {
    std::vector<float> v(n_, 0.0f);
    const auto* s = std::get_if<Solid>(&paint);
    if (!s) {
      rough = true;
      return v;
    }
    if (const auto* t = std::get_if<Tints>(&s->color)) {
      for (auto [ink, tint] : t->tints) v[ink] = 1.0f - (1.0f - tint) * (1.0f - v[ink]);
    } else if (const auto* all = std::get_if<All>(&s->color)) {
      std::fill(v.begin(), v.end(), all->tint);
    }
    return v;
  }

  RefPx draw(const Item& it, RefPx b, int masked) {
    if (const auto* img = std::get_if<ImageItem>(&it)) {
      ::vt::geom::BezPath square;
      square.move_to(img->transform.apply({0, 0}));
      square.line_to(img->transform.apply({1, 0}));
      square.line_to(img->transform.apply({1, 1}));
      square.line_to(img->transform.apply({0, 1}));
      square.close_path();
      if (in_clips() && square.winding(p_) != 0) rough = true;
      return b;
    }
    if (!std::holds_alternative<GroupItem>(it)) {
      if (!covered(it)) return b;
      if (masked) rough = true;
      const bool is_fill = std::holds_alternative<FillItem>(it);
      const Paint& paint = is_fill ? std::get<FillItem>(it).paint : std::get<TextItem>(it).paint;
      const OverprintFlags& op = is_fill ? std::get<FillItem>(it).overprint : std::get<TextItem>(it).overprint;
      RefPx out = composite(1.0f, b, flat(paint), 0);
      // An opaque shape that does not overprint hides what named inks below it.
      out.named = op.fill ? b.named : std::vector<bool>{};
      out.named.resize(n_, false);
      const auto* solid = std::get_if<Solid>(&paint);
      const auto* tints = solid ? std::get_if<Tints>(&solid->color) : nullptr;
      for (std::size_t i = 0; i < n_; ++i)
        if (!tints) out.named[i] = true;
      if (tints)
        for (auto [ink, tint] : tints->tints) out.named[ink] = true;
      // Overprint: the inks the colour does not paint keep what lies below.
      if (op.fill) overprinted = true;
      if (op.fill)
        for (std::size_t i = 0; i < n_; ++i)
          if (!paints_ink(paint, op, InkId(i))) out.v[i] = b.v[i];
      return out;
    }
    const auto& g = std::get<GroupItem>(it);
    if (!covered(it)) return b;
    if (g.clip) clips_.push_back(&*g.clip);
    const int inner = masked + (g.mask ? 1 : 0);
    RefPx initial = g.isolated ? RefPx{std::vector<float>(n_, 0.0f), 0.0f} : b;
    RefPx drawn = initial;
    if (g.knockout) {
      for (auto c = g.items.rbegin(); c != g.items.rend(); ++c)
        if (covered(*c)) {
          drawn = draw(*c, drawn, inner);
          break;
        }
    } else {
      for (const Item& c : g.items) drawn = draw(c, std::move(drawn), inner);
    }
    if (g.clip) clips_.pop_back();
    const float shape = group_shape(g);
    if (!(shape > 0.0f)) return b;
    if (!g.isolated) {
      for (std::size_t i = 0; i < n_; ++i)
        drawn.v[i] = std::clamp(drawn.v[i] + (drawn.v[i] - initial.v[i]) * (b.a / shape - b.a), 0.0f, 1.0f);
    }
    RefPx out = composite(g.opacity * (g.mask ? k_mask_alpha : 1.0f) * shape, b, drawn.v, g.blend);
    out.named.assign(n_, false);
    for (std::size_t i = 0; i < n_; ++i)
      out.named[i] = (i < b.named.size() && b.named[i]) || (i < drawn.named.size() && drawn.named[i]);
    // Hue, Saturation, Color and Luminosity mix the first three inks: one named names the three.
    if (g.blend >= 12 && n_ >= 3 && (out.named[0] || out.named[1] || out.named[2]))
      out.named[0] = out.named[1] = out.named[2] = true;
    for (std::size_t i = 0; i < n_; ++i)
      if (!out.named[i]) out.v[i] = b.v[i];
    return out;
  }

  /// pixman's compositing, three inks at a time; under a non-separable mode the first three inks
  /// are the RGB it blends, Black comes from the source for Luminosity and from the backdrop
  /// otherwise, and the spots are Normal.
  RefPx composite(float as, const RefPx& b, const std::vector<float>& cs, std::uint8_t code) {
    code = code < 16 ? modes_[code] : 0;
    const bool non_separable = code >= 12;
    RefPx out{std::vector<float>(n_, 0.0f), b.a};
    auto run = [&](pixman_op_t op, std::size_t first, std::size_t count) {
      std::array<float, 3> bb{}, ss{};
      for (std::size_t k = 0; k < count; ++k) {
        bb[k] = b.v[first + k];
        ss[k] = cs[first + k];
      }
      auto r = pixman_composite(op, bb, b.a, ss, as);
      for (std::size_t k = 0; k < count; ++k) out.v[first + k] = r.tints[k];
      out.a = r.alpha;
    };
    if (non_separable) {
      run(k_pixman_ops[code], 0, 3);
      if (code == 15) {
        run(PIXMAN_OP_OVER, 3, 1);
      } else {
        // B = Cb for Black.
        float ar = as + b.a - as * b.a, r = ar > 0 ? as / ar : 0;
        out.v[3] = b.v[3] * (1 - r) + r * ((1 - b.a) * cs[3] + b.a * b.v[3]);
      }
      for (std::size_t i = 4; i < n_; i += 3) run(PIXMAN_OP_OVER, i, std::min<std::size_t>(3, n_ - i));
    } else {
      for (std::size_t i = 0; i < n_; i += 3) run(k_pixman_ops[code], i, std::min<std::size_t>(3, n_ - i));
    }
    return out;
  }

  std::size_t n_;
  ::vt::geom::Point p_;
  std::array<std::uint8_t, 16> modes_{};
  std::vector<const ::vt::geom::BezPath*> clips_;
};

}  // namespace vt::prepress::flatten::testing
