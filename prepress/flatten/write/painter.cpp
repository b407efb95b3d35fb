/*
 * Draws a flattened display list onto a PDF surface. A Painter walks the items in paint order:
 * fills and text set a paint and draw, images become image objects, and groups push clip, blend,
 * opacity or mask state and recurse into their children. Whatever is pushed is popped in reverse,
 * mostly by scope objects, so the surface stays balanced when an error returns early. The first
 * error stops the walk, while items with nothing to draw count as success. Depth, text-span state
 * and loaded fonts belong to the Painter, and a soft mask's content is drawn by a second Painter
 * that inherits the depth. The free functions at the end wrap a Painter for one page, and page_pdf
 * also builds the whole file.
 */
#include "prepress/flatten/write/painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "base/utf8.h"
#include "pdf/write/write_images.h"
#include "prepress/flatten/compose.h"

namespace vt::prepress::flatten::write {

namespace surface = ::vt::pdf::surface;
using ::vt::geom::Affine;

namespace {

WriteError image_error(std::string text) { return {write_error::Image{std::move(text)}}; }

bool any(const OverprintFlags& o) { return o.fill || o.stroke || o.nonzero_mode; }

// The list puts an image's first row at the unit square's y 0; the surface draws it at y 1.
Affine placement(const ImageItem& im) { return im.transform * Affine{1, 0, 0, -1, 0, 1}; }

/// Pushes the overprint state when any flag is set and pops it when it goes.
class OverprintScope {
 public:
  // The flags are read once here, and the destructor goes by the stored result, so push and pop
  // match. The nonzero mode alone is enough to push. Scopes must nest with other pushes on the
  // same surface, since pop takes whatever is on top.
  OverprintScope(surface::Surface& s, const OverprintFlags& o) : s_(&s), on_(any(o)) {
    if (on_) s_->push_overprint(o.fill, o.stroke, o.nonzero_mode ? 1 : 0);
  }
  // A copy would pop the same state a second time.
  OverprintScope(const OverprintScope&) = delete;
  OverprintScope& operator=(const OverprintScope&) = delete;
  ~OverprintScope() {
    if (on_) s_->pop();
  }

 private:
  surface::Surface* s_;
  bool on_;
};

/// Pops what was pushed, innermost first, however the scope is left.
class Pushes {
 public:
  explicit Pushes(surface::Surface& s) : s_(&s) {}
  Pushes(const Pushes&) = delete;
  Pushes& operator=(const Pushes&) = delete;
  ~Pushes() {
    for (std::size_t i = 0; i < n_; ++i) s_->pop();
  }
  // Call it once after each push on the surface. A push that isn't counted stays on the stack and
  // shifts every later pop; a count without a push pops state owned by an outer scope.
  void count() { ++n_; }

 private:
  surface::Surface* s_;
  std::size_t n_ = 0;
};

surface::FillRule rule_of(FillRule r) {
  return r == FillRule::even_odd ? surface::FillRule::even_odd : surface::FillRule::non_zero;
}

/// The CMYK equivalents of an ink image's output inks, as the DeviceN space's colorants.
std::expected<std::shared_ptr<const surface::DeviceNSpace>, WriteError> ink_space(const PaintContext& ctx,
                                                                                  const std::vector<InkId>& inks) {
  // The colorants keep the order of `inks`, so the caller's samples must be interleaved in that
  // same order. An ink without a colorant fails the whole space, and the error names it at full
  // tint.
  std::vector<surface::Colorant> colorants;
  for (InkId ink : inks) {
    auto c = colorant(ctx, ink);
    if (!c) return std::unexpected(WriteError{write_error::Color{Tints{{{ink, 1.0f}}}}});
    colorants.push_back(std::move(*c));
  }
  auto space = surface::device_n(std::move(colorants));
  if (!space) return std::unexpected(image_error("the writer refused the image's DeviceN space"));
  return *space;
}

/// Room around what the items draw, in points, for the renderer's anti-aliasing and rounding.
constexpr double k_group_margin = 2;

/// The box holding all that the items paint, none when some item's extent is not known.
std::optional<::vt::geom::Rect> painted_box(const std::vector<Item>& items, std::size_t depth) {
  // Groups nested past the limit are given up on here, and the caller then pushes its group
  // without a box.
  if (depth > k_max_group_depth) return std::nullopt;
  std::optional<::vt::geom::Rect> out;
  // Joins one extent to the result. A missing or non-finite box returns false and leaves the
  // result untouched.
  auto take = [&](const std::optional<::vt::geom::Rect>& r) {
    if (!r || !r->is_finite()) return false;
    out = out ? out->union_with(*r) : *r;
    return true;
  };
  for (const auto& it : items) {
    bool known = false;
    if (const auto* f = std::get_if<FillItem>(&it)) known = take(f->path.bounding_box());
    // A run drawn from its font paints its glyphs, whose union the outline is.
    else if (const auto* t = std::get_if<TextItem>(&it)) known = take(t->outline.bounding_box());
    else if (const auto* im = std::get_if<ImageItem>(&it))
      known = take(im->transform.transform_rect_bbox({0, 0, 1, 1}));
    else known = take(painted_box(std::get<GroupItem>(it).items, depth + 1));
    // One unknown extent makes the whole box unknown, because a box that is too small would cut
    // off what that item paints. An empty nested group has no box either, so it has the same
    // effect.
    if (!known) return std::nullopt;
  }
  // A nested group's box comes back already inflated, so the margin grows with each level. That
  // only makes the box larger than needed.
  if (out) out = out->inflate(k_group_margin, k_group_margin);
  return out;
}

}  // namespace

std::optional<::vt::geom::BezPath> to_path(const ::vt::geom::BezPath& path) {
  if (path.is_empty() || !path.is_finite()) return std::nullopt;
  const auto& els = path.elements();
  // A path made only of moves and closes has no segment to paint, so it counts as empty. Callers
  // take the missing result as nothing to draw, not as a failure.
  const bool draws = std::any_of(els.begin(), els.end(), [](const ::vt::geom::PathEl& e) {
    return e.kind != ::vt::geom::PathElKind::move_to && e.kind != ::vt::geom::PathElKind::close_path;
  });
  if (!draws) return std::nullopt;
  return path;
}

// The output, surface and list are held by address and must outlive the painter. Without a font
// map, loaded fonts are shared only within this painter.
Painter::Painter(surface::Output& output, surface::Surface& s, const DisplayList& list,
                 const CmykConversion& conversion, std::size_t max_colorants, FontMap* fonts)
    : output_(&output), surface_(&s), list_(&list), ctx_{list.inks, conversion, max_colorants}, font_map_(fonts) {}

// Looks in this painter's own cache first, then in the shared map if there is one, and only then
// loads the file. A failed load is stored as null too, so the file isn't parsed again for each
// run, and text falls back to its outline.
std::shared_ptr<pdf::write::Font> Painter::font_of(const TextFont& f) {
  const FontId id{f.key, f.index};
  if (auto it = pass_fonts_.find(id); it != pass_fonts_.end()) return it->second;
  auto load = [&]() -> std::shared_ptr<pdf::write::Font> {
    if (f.data.empty() || f.data->empty()) return nullptr;
    const auto& bytes = *f.data;
    auto made = pdf::write::font(std::as_bytes(std::span(bytes)), f.index, std::nullopt);
    return made ? *made : nullptr;
  };
  std::shared_ptr<pdf::write::Font> font;
  if (font_map_) {
    auto& list = font_map_->fonts[id];
    // The key may be shared by different files: the bytes decide.
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == f.data; });
    if (same != list.end()) {
      font = same->second;
    } else {
      font = load();
      list.emplace_back(f.data, font);
    }
  } else {
    font = load();
  }
  pass_fonts_.emplace(id, font);
  return font;
}

// Merges two sequences: the items, and the regions sorted by `at`. A region with `at` 2 is painted
// just before items[2]. The loop runs one step past the last item so that regions at or beyond the
// end are painted as well: with 3 items, one at 7 comes out at i = 3.
std::expected<void, WriteError> Painter::flattened(const compose::Flattened& page, const RegionPainter& regions) {
  std::vector<const compose::ComplexRegion*> order;
  for (const auto& r : page.regions) order.push_back(&r);
  // The sort is stable, so regions with the same `at` keep the order in which the page lists them.
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->at < b->at; });
  std::size_t next = 0;
  auto paint_region = [&](const compose::ComplexRegion& r) -> std::expected<void, WriteError> {
    // The callback can fail, which ends the page, or return no image, which skips the region.
    auto image = regions(r);
    if (!image) return std::unexpected(image.error());
    if (!*image) return {};
    auto outline = to_path(r.path);
    if (!outline) return {};
    surface_->push_clip(*outline, surface::FillRule::non_zero);
    // The result is held until the clip is popped, so a failed image doesn't leave the clip on the
    // surface.
    auto done = region_image(**image);
    surface_->pop();
    return done;
  };
  for (std::size_t i = 0; i <= page.items.size(); ++i) {
    const bool last = i == page.items.size();
    while (next < order.size() && (last || order[next]->at <= i)) {
      if (auto r = paint_region(*order[next]); !r) return r;
      ++next;
    }
    if (!last) {
      if (auto r = item(page.items[i]); !r) return r;
    }
  }
  return {};
}

// Dispatches on the variant's index, so the cases depend on the order of the alternatives in Item.
// The opacity reaches only fills and text; images and groups drop it, so a caller with an opacity
// below 1 must wrap those in a group.
std::expected<void, WriteError> Painter::item(const Item& it, double opacity) {
  switch (it.index()) {
    case 0: return fill(std::get<FillItem>(it), opacity);
    case 1: return text(std::get<TextItem>(it), opacity);
    case 2: return image(std::get<ImageItem>(it));
    default: return group(std::get<GroupItem>(it));
  }
}

std::expected<void, WriteError> Painter::fill(const FillItem& f, double opacity) {
  auto path = to_path(f.path);
  if (!path) return {};
  auto p = paint(ctx_, f.paint, f.overprint, Affine::identity());
  if (!p) return std::unexpected(p.error());
  // Uses the overprint that came back with the paint, not the item's own, since the two are meant
  // to be written together. The paint is made before anything is pushed, so a refused colour
  // leaves the surface as it was.
  OverprintScope op(*surface_, p->overprint);
  surface_->set_fill(p->paint, normalized(opacity));
  surface_->draw_path(*path, rule_of(f.fill_rule));
  return {};
}

// Draws real glyphs when the font loads and the glyph list is usable; otherwise it fills the
// outline and attaches the text as a marked span, so that it can still be extracted.
std::expected<void, WriteError> Painter::text(const TextItem& t, double opacity) {
  std::shared_ptr<pdf::write::Font> font = t.font && !t.font->empty() ? font_of(**t.font) : nullptr;
  // Glyph ids are narrowed to 16 bits below. One id above 0xFFFF sends the whole run to the
  // outline instead of being cut to a different glyph.
  const bool codes_fit = std::all_of(t.glyphs.begin(), t.glyphs.end(), [](const PlacedGlyph& g) { return g.glyph <= 0xFFFF; });
  if (font && !t.glyphs.empty() && codes_fit) {
    // Advances and offsets are divided by the size, so zero, negative, NaN and infinite sizes draw
    // nothing. The negated comparison is what catches NaN.
    if (!(t.size > 0) || !std::isfinite(t.size)) return {};
    const double size = t.size;
    const Affine& m = t.matrix;
    // The run's matrix with its second axis negated, which turns glyphs upright from a y-down to a
    // y-up text space. The paint gets the same matrix because the run is drawn under it.
    const Affine base{m.a, m.b, -m.c, -m.d, m.e, m.f};
    auto p = paint(ctx_, t.paint, t.overprint, base);
    if (!p) return std::unexpected(p.error());
    surface::GlyphRun run;
    run.start = {t.glyphs.front().x, 0};
    run.size = size;
    const std::string& text = t.text ? *t.text : std::string();
    // True at the end of the text or at a byte that isn't a UTF-8 continuation byte (10xxxxxx). It
    // keeps a range from starting or ending inside a character.
    auto boundary = [&](std::size_t at) {
      return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
    };
    for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
      const PlacedGlyph& g = t.glyphs[i];
      // Advances are in units of the font size, taken from the distance to the next glyph: at size
      // 12, glyphs at x 0 and 6 give 0.5. The last glyph has no successor and gets 0.
      const double advance = i + 1 < t.glyphs.size() ? (t.glyphs[i + 1].x - g.x) / size : 0;
      run.glyphs.push_back({std::uint16_t(g.glyph), font->width(g.glyph), advance, 0, g.y / size});
      std::u32string chars;
      if (g.text_start < g.text_end && g.text_end <= text.size() && boundary(g.text_start) && boundary(g.text_end)) {
        for (std::size_t at = g.text_start; at < g.text_end;) {
          const auto [c, len] = base::utf8::decode(text, at);
          at += len;
          chars.push_back(c);
        }
      }
      // Each glyph is registered even when its text range is empty or invalid; it then just
      // carries no characters.
      font->use(g.glyph, chars);
    }
    OverprintScope op(*surface_, p->overprint);
    surface_->set_fill(p->paint, normalized(opacity));
    surface_->push_transform(base);
    surface_->draw_glyphs(font->object(output_->writer()), run);
    surface_->pop();
    return {};
  }
  auto path = to_path(t.outline);
  if (!path) return {};
  auto p = paint(ctx_, t.paint, t.overprint, Affine::identity());
  if (!p) return std::unexpected(p.error());
  // A group that already opened a span carries the text for everything inside it, so a nested span
  // is left out.
  const bool span = t.text && !in_span_;
  if (span) surface_->begin_actual_text(*t.text);
  {
    OverprintScope op(*surface_, p->overprint);
    surface_->set_fill(p->paint, normalized(opacity));
    surface_->draw_path(*path, surface::FillRule::non_zero);
  }
  if (span) surface_->end_marked();
  return {};
}

// Makes an image object in one of three ways: from the JPEG data, as a DeviceN image for an ink
// list, or as plain gray, RGB or CMYK samples. It is then drawn once under the item's overprint.
std::expected<void, WriteError> Painter::image(const ImageItem& im) {
  if (im.width == 0 || im.height == 0) return {};
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and defeat the size
  // checks below.
  const std::uint64_t pixels = std::uint64_t{im.width} * im.height;
  auto& writer = output_->writer();
  std::optional<pdf::write::SharedImage> made;
  const bool device = std::holds_alternative<GraySpace>(im.space) || std::holds_alternative<CmykSpace>(im.space);
  // The JPEG is tried only for gray or CMYK images without alpha. If it is refused or its size
  // differs from the item's, the decoded samples are used, so this step never fails the image.
  if (!im.alpha && device && im.jpeg && !im.jpeg->empty()) {
    auto j = pdf::write::image_from_jpeg(writer, **im.jpeg, {}, false);
    if (j && (*j)->width == im.width && (*j)->height == im.height) made = *j;
  }
  const std::vector<std::uint8_t> none;
  const auto& samples = im.samples.empty() ? none : *im.samples;
  const auto& alpha = im.alpha && !im.alpha->empty() ? **im.alpha : none;
  if (!made) {
    if (im.alpha && alpha.size() != pixels) return std::unexpected(image_error("smask size doesn't match the image"));
    if (const auto* list = std::get_if<InkList>(&im.space)) {
      const std::size_t n = list->inks.size();
      if (n == 0 || samples.size() != pixels * n)
        return std::unexpected(image_error("sample count doesn't match the size and inks"));
      // Each channel's ink at full tint, as the set resolves it (aliases, spots printing as process).
      std::vector<std::map<InkId, float>> resolved(n);
      std::vector<InkId> out;
      for (std::size_t j = 0; j < n; ++j) {
        const InkColor full = Tints{{{list->inks[j], 1.0f}}};
        const InkColor r = ctx_.inks.resolve(full, ctx_.conversion);
        const auto* tints = std::get_if<Tints>(&r);
        if (!tints || tints->tints.empty()) return std::unexpected(WriteError{write_error::Color{full}});
        for (const auto& [ink, tint] : tints->tints) {
          if (ink >= ctx_.inks.inks().size()) return std::unexpected(WriteError{write_error::Color{full}});
          auto& slot = resolved[j][ink];
          // When one channel reaches the same ink more than once, the tints combine like overlaid
          // coverage: 0.5 and 0.5 give 0.75. Non-finite tints count as 0.
          slot = 1 - (1 - slot) * (1 - std::clamp(std::isfinite(tint) ? tint : 0.0f, 0.0f, 1.0f));
          out.push_back(ink);
        }
      }
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
      // Checked after resolving, because aliases can shrink the ink set and a channel that splits
      // into several inks can enlarge it.
      if (out.size() > ctx_.max_colorants)
        return std::unexpected(WriteError{write_error::DeviceN{out.size(), ctx_.max_colorants}});
      auto space = ink_space(ctx_, out);
      if (!space) return std::unexpected(space.error());
      // The samples can be written unchanged only if channel j is exactly output ink j at full
      // tint. Channels for inks 5 and 0 fail this, since the sorted output is 0, 5, and so do two
      // channels that resolve to one ink.
      bool direct = out.size() == n;
      for (std::size_t j = 0; direct && j < n; ++j)
        direct = resolved[j].size() == 1 && resolved[j].begin()->first == out[j] && resolved[j].begin()->second == 1.0f;
      std::vector<std::uint8_t> remapped;
      if (!direct) {
        const std::size_t k = out.size();
        std::vector<std::vector<std::pair<std::size_t, float>>> by_channel(n);
        for (std::size_t j = 0; j < n; ++j)
          for (const auto& [ink, tint] : resolved[j])
            by_channel[j].emplace_back(std::size_t(std::lower_bound(out.begin(), out.end(), ink) - out.begin()), tint);
        remapped.resize(pixels * k);
        // Per output ink, the share of the pixel still uncovered. Each channel multiplies it by 1
        // - v * tint: a value of 0.5 at tint 1 and another 0.5 at tint 0.5 leave 0.5 * 0.75 =
        // 0.375, so the ink gets 0.625.
        std::vector<float> clear(k);
        for (std::uint64_t px = 0; px < pixels; ++px) {
          std::fill(clear.begin(), clear.end(), 1.0f);
          for (std::size_t j = 0; j < n; ++j) {
            const float v = samples[px * n + j] / 255.0f;
            for (const auto& [o, tint] : by_channel[j]) clear[o] *= 1 - v * tint;
          }
          for (std::size_t o = 0; o < k; ++o) remapped[px * k + o] = byte(1 - clear[o]);
        }
      }
      const auto& data = direct ? samples : remapped;
      // Only the colour space is taken from this colour; its zero tints don't reach the image.
      const surface::Color as_color = surface::DeviceN{*space, std::vector<std::uint8_t>(out.size(), 0)};
      auto pdf_space = surface::space_of(*output_, as_color);
      if (!pdf_space) return std::unexpected(image_error("the writer refused the image's DeviceN space"));
      auto made_image = pdf::write::image_in_space(writer, pdf_space->first, pdf_space->second, int(out.size()),
                                                   im.width, im.height, data, alpha);
      if (!made_image) return std::unexpected(image_error("the writer refused the image: " + made_image.error().text()));
      made = *made_image;
    } else {
      const int channels = std::holds_alternative<GraySpace>(im.space) ? 1 : std::holds_alternative<RgbSpace>(im.space) ? 3 : 4;
      if (samples.size() != pixels * std::uint64_t(channels))
        return std::unexpected(image_error("sample count doesn't match the size and space"));
      // Lends the samples and alpha to the image writer without copying them, so both must stay
      // alive through the call below.
      struct Source final : pdf::write::PixelSource {
        pdf::write::PixelSpace s;
        std::uint32_t w, h;
        std::span<const std::uint8_t> c, a;
        Source(pdf::write::PixelSpace s, std::uint32_t w, std::uint32_t h, std::span<const std::uint8_t> c,
               std::span<const std::uint8_t> a)
            : s(s), w(w), h(h), c(c), a(a) {}
        pdf::write::PixelSpace space() const override { return s; }
        std::uint32_t width() const override { return w; }
        std::uint32_t height() const override { return h; }
        std::span<const std::uint8_t> colour() const override { return c; }
        std::span<const std::uint8_t> alpha() const override { return a; }
      };
      const auto space = channels == 1 ? pdf::write::PixelSpace::gray
                         : channels == 3 ? pdf::write::PixelSpace::rgb
                                         : pdf::write::PixelSpace::cmyk;
      Source src(space, im.width, im.height, samples, alpha);
      auto made_image = pdf::write::image_from_source(writer, src, false);
      if (!made_image) return std::unexpected(image_error("the writer refused the image: " + made_image.error().text()));
      made = *made_image;
    }
  }
  OverprintScope op(*surface_, im.overprint);
  surface_->draw_xobject((*made)->xobject, placement(im));
  return {};
}

// Ink images within the colorant limit, and images that aren't ink lists, go to `image`. A larger
// one is split into a CMYK image and one Separation image per spot: 34 inks, four of them process,
// against a limit of 32 become one CMYK image and 30 spot images.
std::expected<void, WriteError> Painter::region_image(const ImageItem& im) {
  const auto* list = std::get_if<InkList>(&im.space);
  if (!list || list->inks.size() <= ctx_.max_colorants || im.width == 0 || im.height == 0) return image(im);
  const std::size_t n = list->inks.size(), pixels = std::size_t(im.width) * im.height;
  if (im.samples.empty() || im.samples->size() != pixels * n)
    return std::unexpected(image_error("sample count doesn't match the size and inks"));
  const auto& samples = *im.samples;
  std::vector<std::uint8_t> cmyk(pixels * 4, 0);
  for (std::size_t j = 0; j < n; ++j) {
    const InkId ink = list->inks[j];
    // Ids below 4 are the process inks, and the id is also the channel's offset in a CMYK pixel.
    // Process inks missing from the list stay at 0.
    if (ink >= 4) continue;
    for (std::size_t px = 0; px < pixels; ++px) cmyk[px * 4 + ink] = samples[px * n + j];
  }
  ImageItem process{CmykSpace{}, Bytes(std::move(cmyk)), im.width, im.height, im.transform, im.alpha, std::nullopt, {}};
  // The process part must go down first, because the spot planes are overprinted on top of it.
  if (auto r = image(process); !r) return r;
  const std::vector<std::uint8_t> none;
  const auto& alpha = im.alpha && !im.alpha->empty() ? **im.alpha : none;
  for (std::size_t j = 0; j < n; ++j) {
    const InkId ink = list->inks[j];
    if (ink < 4) continue;
    auto c = colorant(ctx_, ink);
    if (!c) return std::unexpected(WriteError{write_error::Color{Tints{{{ink, 1.0f}}}}});
    const surface::Color sep = surface::Separation{c->name, surface::DeviceColor::cmyk(c->cmyk[0], c->cmyk[1], c->cmyk[2], c->cmyk[3]), 255};
    auto space = surface::space_of(*output_, sep);
    if (!space) return std::unexpected(image_error("the writer refused the image's Separation space"));
    std::vector<std::uint8_t> plane(pixels);
    for (std::size_t px = 0; px < pixels; ++px) plane[px] = samples[px * n + j];
    auto made = pdf::write::image_in_space(output_->writer(), space->first, space->second, 1, im.width, im.height,
                                           plane, alpha);
    if (!made) return std::unexpected(image_error("the writer refused the image: " + made.error().text()));
    // Without overprint, each Separation image would knock out the process inks and the spots
    // already drawn beneath it.
    OverprintScope op(*surface_, {true, true, false});
    surface_->draw_xobject((*made)->xobject, placement(im));
  }
  return {};
}

std::expected<void, WriteError> Painter::children(const std::vector<Item>& items) {
  for (const auto& it : items)
    if (auto r = item(it); !r) return r;
  return {};
}

// Past the depth limit a group is dropped without an error, which bounds the recursion. The result
// is held so that the depth is restored on failure too.
std::expected<void, WriteError> Painter::group(const GroupItem& g) {
  if (depth_ >= k_max_group_depth) return {};
  ++depth_;
  auto r = depth_checked(g);
  --depth_;
  return r;
}

std::expected<void, WriteError> Painter::depth_checked(const GroupItem& g) {
  if (g.items.empty()) return {};
  Pushes pushes(*surface_);
  if (g.clip) {
    auto clip = to_path(*g.clip);
    // A clip without any area to draw hides the whole group. Going on without it would paint the
    // children unclipped.
    if (!clip) return {};
    surface_->push_clip(*clip, surface::FillRule::non_zero);
    pushes.count();
  }
  // Only the outermost group with text opens a span. The flag stays set while its children are
  // drawn, so nested groups and outlined text don't open their own.
  const bool span = g.text && !in_span_;
  if (span) {
    surface_->begin_actual_text(*g.text);
    in_span_ = true;
  }
  // A separate function so that its pushes are popped before the span is closed below. The nesting
  // is then clip, span, blend, opacity or group, children.
  auto body = [&]() -> std::expected<void, WriteError> {
    const double opacity = normalized(g.opacity);
    const auto mode = compose::blend_mode_of(g.blend).value_or(color::BlendMode::normal);
    const bool normal = mode == color::BlendMode::normal;
    Pushes inner(*surface_);
    if (!normal) {
      surface_->push_blend(mode);
      inner.count();
    }
    const bool plain = !g.mask && !g.isolated && !g.knockout;
    // A single child needs no group of its own. A fill or text takes the opacity directly; an
    // image or group has no way to take it, so it goes through only at full opacity and normal
    // blend. Several children can't take this path: two overlapping ones at 0.5 each would build
    // up to 0.75 where they meet.
    if (plain && g.items.size() == 1) {
      const Item& only = g.items.front();
      if (only.index() <= 1) return item(only, opacity);
      if (normal && opacity == 1) return item(only);
    }
    if (g.mask) return mask(g, opacity);
    // Held to what the children paint: a group as large as the page costs its every pixel.
    const auto box = painted_box(g.items, 0);
    const auto push_opacity = [&] { box ? surface_->push_opacity(opacity, *box) : surface_->push_opacity(opacity); };
    const auto push_group = [&](bool isolated, bool knockout) {
      box ? surface_->push_group(isolated, knockout, *box) : surface_->push_group(isolated, knockout);
    };
    if (opacity < 1 && g.isolated) {
      // The surface's opacity group is not isolated itself: the group inside it is.
      push_opacity();
      inner.count();
      push_group(true, g.knockout);
      inner.count();
      return children(g.items);
    }
    // At full opacity, a group is pushed only for isolation or knockout; a normal group without
    // either draws its children straight onto the surface. A plain group with another blend mode
    // falls through, so that the blend applies once to the children together.
    if (opacity == 1 && (normal || g.isolated || g.knockout)) {
      if (g.isolated || g.knockout) {
        push_group(g.isolated, g.knockout);
        inner.count();
      }
      return children(g.items);
    }
    // The opacity (or the blend) of the children as one group, which the surface's opacity group
    // does without isolating them. A constant soft mask would rest on its transfer function,
    // which MuPDF ignores (its pages then paint nothing), and a mask inside would replace it.
    push_opacity();
    inner.count();
    return children(g.items);
  };
  auto r = body();
  if (span) {
    surface_->end_marked();
    in_span_ = false;
  }
  return r;
}

// Works in two stages: the mask's content is drawn into a separate stream, then the children are
// drawn under it. Errors in the first stage return before anything is pushed on the page's
// surface.
std::expected<void, WriteError> Painter::mask(const GroupItem& g, double opacity) {
  const Mask& m = *g.mask;
  surface::SoftMask kind;
  kind.luminosity = m.luminosity;
  // The backdrop matters only for luminosity masks and is reduced to four CMYK bytes. One that
  // still contains a spot ink after resolving is refused.
  if (m.luminosity && m.backdrop) {
    InkSet copy = ctx_.inks;
    const InkColor r = copy.resolve(*m.backdrop, ctx_.conversion);
    const auto* tints = std::get_if<Tints>(&r);
    if (!tints) return std::unexpected(WriteError{write_error::Color{*m.backdrop}});
    std::array<float, 4> cmyk{};
    for (const auto& [ink, tint] : tints->tints) {
      if (ink >= 4) return std::unexpected(WriteError{write_error::Color{*m.backdrop}});
      cmyk[ink] = 1 - (1 - cmyk[ink]) * (1 - std::clamp(std::isfinite(tint) ? tint : 0.0f, 0.0f, 1.0f));
    }
    kind.backdrop = std::array<std::uint8_t, 4>{byte(cmyk[0]), byte(cmyk[1]), byte(cmyk[2]), byte(cmyk[3])};
  }
  // A transfer table of any length other than 256 is ignored, and the mask is used without one.
  if (m.transfer && !m.transfer->empty() && (*m.transfer)->size() == 256)
    kind.transfer.assign((*m.transfer)->begin(), (*m.transfer)->end());
  // The mask's content goes to a stream of its own, over the page, with no spans in it.
  const auto& page = list_->page;
  auto content = surface::Surface::stream(*output_, page);
  const bool was = in_span_;
  in_span_ = true;
  std::expected<void, WriteError> drawn;
  {
    Painter inner(*output_, content, *list_, ctx_.conversion, ctx_.max_colorants, font_map_);
    inner.in_span_ = true;
    // Carrying the depth over makes masks nested within masks count towards the same limit as
    // groups.
    inner.depth_ = depth_;
    drawn = inner.group(m.group);
  }
  in_span_ = was;
  // The stream is finished before the drawing error is looked at, so it is closed on both paths.
  auto finished = std::move(content).finish();
  if (!drawn) return drawn;
  // The opacity as a group around the masked one, not folded into the transfer, which MuPDF
  // ignores. The mask applies to the children as one group, not to each in turn.
  Pushes pushes(*surface_);
  const auto box = painted_box(g.items, 0);
  if (opacity < 1) {
    box ? surface_->push_opacity(opacity, *box) : surface_->push_opacity(opacity);
    pushes.count();
  }
  // The order matters: opacity outside, then the mask, then the group that it applies to. `pushes`
  // undoes all three once the children are drawn.
  surface_->push_soft_mask(std::move(finished), kind);
  pushes.count();
  box ? surface_->push_group(g.isolated, g.knockout, *box) : surface_->push_group(g.isolated, g.knockout);
  pushes.count();
  return children(g.items);
}

// Calls that pass the same font map share its loaded fonts, so a font used on several pages is
// loaded once per distinct file.
std::expected<void, WriteError> write_flattened_with_fonts(surface::Output& output, surface::Surface& s,
                                                           const DisplayList& list, const compose::Flattened& page,
                                                           const CmykConversion& conversion, std::size_t max_colorants,
                                                           FontMap& fonts, const RegionPainter& regions) {
  Painter painter(output, s, list, conversion, max_colorants, &fonts);
  return painter.flattened(page, regions);
}

// Draws items in list order without a shared font map. On an error it stops, and what was drawn
// before it stays on the surface.
std::expected<void, WriteError> draw(surface::Output& output, surface::Surface& s, const DisplayList& list,
                                     const std::vector<Item>& items, const CmykConversion& conversion,
                                     std::size_t max_colorants) {
  Painter painter(output, s, list, conversion, max_colorants);
  for (const auto& it : items)
    if (auto r = painter.item(it); !r) return r;
  return {};
}

// An image of 9 resolved inks fails at the lower limit and passes at the higher one.
std::size_t max_colorants_of(const pdf::write::Settings& settings) {
  return settings.configuration.version == 0 ? k_max_colorants_pdf14 : k_max_colorants;
}

std::expected<std::vector<std::uint8_t>, WriteError> page_pdf(const DisplayList& list, pdf::write::Settings settings,
                                                              const CmykConversion& conversion) {
  const auto& r = list.page;
  const double w = r.x1 - r.x0, h = r.y1 - r.y0;
  // Written as !(w > 0) so that a reversed or empty box is refused along with non-finite and
  // oversized ones.
  if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1) || !(w > 0) ||
      !(h > 0) || w > pdf::write::kMaxPageSide || h > pdf::write::kMaxPageSide)
    return std::unexpected(WriteError{write_error::PageBox{}});
  // Read before the settings are moved into the writer below.
  const std::size_t limit = max_colorants_of(settings);
  using Inner = std::expected<std::vector<std::uint8_t>, WriteError>;
  // There are two layers of result: the outer one holds what the guard reports, the inner one this
  // module's own errors. Both end up as one WriteError for the caller.
  auto outer = pdf::write::guard([&]() -> std::expected<Inner, pdf::write::WriteError> {
    auto writer = pdf::write::Writer::create(std::move(settings), {});
    const auto index = writer.add_page({double(float(w)), double(float(h)), {}, {}});
    if (!index) return Inner(std::unexpect, WriteError{write_error::PageBox{}});
    surface::Output output(writer);
    {
      auto page = surface::Surface::page(output, writer.page(*index), double(float(h)));
      const bool moved = r.x0 != 0 || r.y0 != 0;
      // Moves the box's lower corner to the origin: a box from (10, 20) to (110, 220) becomes a
      // 100 by 200 page, and (10, 20) lands on (0, 0).
      if (moved) page.push_transform(Affine::translate({-r.x0, -r.y0}));
      auto drawn = draw(output, page, list, list.items, conversion, limit);
      if (moved) page.pop();
      // The page is finished even when drawing failed, and it has to be done before the writer is
      // finished.
      std::move(page).finish();
      if (!drawn) return Inner(std::unexpect, drawn.error());
    }
    auto bytes = std::move(writer).finish();
    if (!bytes) return Inner(std::unexpect, WriteError{write_error::Pdf{bytes.error()}});
    return Inner(std::move(*bytes));
  });
  if (!outer) return std::unexpected(WriteError{write_error::Pdf{outer.error()}});
  return std::move(*outer);
}

}  // namespace vt::prepress::flatten::write
