// Incremental repaint against full renders: after random edits, undos and redos, the previous image
// with only the damaged areas drawn again must equal a full render of the new revision, byte for byte.

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <cmath>
#include <string>

#include "doc/mark_records.h"
#include "render/damage.h"
#include "render/raster.h"
#include "render/stroke.h"
#include "render/tests/line_composer.h"
#include "render/tests/render_fixtures.h"

namespace vt::render {
namespace {

using namespace test;

doc::Item frame_item(std::uint64_t id, geom::Rect r, std::uint64_t story) {
  doc::Item it = rect_item(id, r, "[None]");
  it.stroke.make_mut().swatch = "[None]";
  doc::TextFrame tf;
  tf.story = doc::StoryId{story};
  it.content.kind = std::move(tf);
  return it;
}

doc::Story story_of(std::uint64_t id, std::string text, std::vector<doc::ItemId> frames, std::size_t draft_from,
                    std::size_t draft_len) {
  doc::CharFormat draft;
  draft.over.set_conditions({"Draft"});
  const std::uint64_t rest = text.size() - draft_from - draft_len;
  auto s = doc::Story::from_parts(doc::StoryId{id}, std::move(text), {doc::ParaFormat{}},
                                  {{draft_from, {}}, {draft_len, draft}, {rest, {}}});
  VT_CHECK(s.has_value(), "the scene's story is well formed");
  s->frames = std::move(frames);
  return std::move(*s);
}

// Two spreads whose pages show a parent spread; overlapping rectangles (one stroked through a stroke
// style, one in a group over a frame), a story threaded through three frames across both spreads
// with a conditional run, and a story of its own frame.
std::string varied(std::size_t n, char first) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 5);
  return s;
}

doc::Item shape_item(std::uint64_t id, doc::Shape shape, const geom::BezPath& path, std::string fill) {
  doc::Item it = doc::Item::make(doc::ItemId{id}, kTop, shape, geom::PathData::from_bezpath(path));
  it.fill = doc::Fill::of_swatch(std::move(fill));
  return it;
}

// What reaches past a path: a group member's wide stroke through the group's scale, a sharp
// mitre, an ellipse with a gradient, an open curve with arrowheads, an outside stroke on a turned
// square; an item with effects under them, which edits of the others repaint around.
std::vector<doc::Item> reaching_items() {
  doc::Item member = rect_item(41, {0, 0, 20, 14}, "Half");
  member.stroke = stroke_of("Red", 20);
  doc::Item group = group_item(40, {member});
  group.xf = geom::Affine::translate({250, 45}) * geom::Affine::scale(0.8);
  geom::BezPath sharp;
  sharp.move_to({0, 0});
  sharp.line_to({60, 4});
  sharp.line_to({0, 9});
  sharp.close_path();
  doc::Item mitred = shape_item(42, doc::Shape::polygon, sharp, "Green");
  mitred.stroke = stroke_of("Blue", 6);
  mitred.stroke.make_mut().miter_limit = 10;
  mitred.xf = geom::Affine::translate({120, 55});
  doc::Item oval = shape_item(43, doc::Shape::oval, geom::shapes::ellipse({0, 0, 70, 36}).to_bezpath(), "Ramp");
  oval.stroke = stroke_of("Green", 4);
  oval.xf = geom::Affine::translate({300, 20}) * geom::Affine::rotate(0.4);
  geom::BezPath curve;
  curve.move_to({0, 30});
  curve.curve_to({20, -20}, {45, 60}, {80, 5});
  doc::Item arrowed = shape_item(44, doc::Shape::path, curve, "[None]");
  arrowed.stroke = stroke_of("Red", 2.5);
  doc::Stroke& stroke = arrowed.stroke.make_mut();
  stroke.start = doc::Arrowhead::barbed;
  stroke.end = doc::Arrowhead::simple;
  arrowed.xf = geom::Affine::translate({30, 55});
  doc::Item outside = rect_item(45, {0, 0, 24, 24}, "Blue");
  outside.stroke = stroke_of("Half", 5);
  outside.stroke.make_mut().align = doc::StrokeAlign::outside;
  outside.xf = geom::Affine::translate({200, 60}) * geom::Affine::rotate(0.7);
  doc::Item effected = shape_item(46, doc::Shape::oval, geom::shapes::ellipse({0, 0, 90, 50}).to_bezpath(), "Red");
  effected.effects.make_mut().inner_shadow.on = true;
  effected.effects.make_mut().drop_shadow.on = true;
  effected.effects.make_mut().bevel.on = true;
  effected.xf = geom::Affine::translate({150, 25});
  return {effected, group, mitred, oval, arrowed, outside};
}

doc::Document scene() {
  doc::Item styled = rect_item(2, {40, 20, 110, 50}, "Blue");
  doc::Stroke& stroke = styled.stroke.make_mut();
  stroke.swatch = "Green";
  stroke.weight = 3;
  stroke.kind.kind = doc::StrokeType::Style{"Rule"};
  doc::Item grouped = rect_item(4, {0, 0, 30, 20}, "Half");
  grouped.stroke.make_mut().swatch = "[None]";
  doc::Item group = group_item(3, {grouped});
  group.xf = geom::Affine::translate({230, 20});
  std::vector<doc::Item> first = {rect_item(1, {10, 10, 70, 40}, "Red"), styled, group,
                                   frame_item(11, {20, 45, 120, 90}, 100), frame_item(12, {220, 10, 320, 40}, 100)};
  for (auto& it : reaching_items()) first.push_back(std::move(it));
  doc::Document d = document(
      {spread(1, {page(0, 200, 100), page(200, 200, 100)}, std::move(first)),
       spread(5, {page(0, 200, 100)}, {frame_item(13, {10, 10, 110, 40}, 100), frame_item(14, {120, 50, 190, 90}, 200)})},
      {spread(6, {page(0, 200, 100)}, {rect_item(30, {150, 70, 190, 95}, "Green")})});
  for (std::size_t i = 0; i < 2; ++i)
    for (auto& p : d.spread_mut(i).pages) p.parent = doc::SpreadId{6};
  auto& stories = d.stories.make_mut();
  stories.insert_or_assign(doc::StoryId{100}, base::Shared<doc::Story>(story_of(
                                                  100, varied(120, 'a'),
                                                  {doc::ItemId{11}, doc::ItemId{12}, doc::ItemId{13}}, 30, 20)));
  stories.insert_or_assign(doc::StoryId{200},
                           base::Shared<doc::Story>(story_of(200, varied(40, 'f'), {doc::ItemId{14}}, 5, 5)));
  d.conditions = {doc::Condition{"Draft", {255, 0, 0}, true}};
  d.stroke_styles = {doc::StrokeStyleDef{"Rule", {}}};
  color::Gradient ramp;
  ramp.stops = {color::GradientStop::make(0, color::Color::rgb(1, 0.5f, 0)), color::GradientStop::make(1, color::Color::rgb(0, 0.25f, 1))};
  d.swatches_mut().push_back(color::Swatch{"Ramp", color::SwatchGradient{ramp}});
  return d;
}

const std::vector<std::uint64_t> kMovable = {1, 2, 3, 11, 12, 13, 14, 40, 42, 43, 44, 45, 46};
const std::vector<std::uint64_t> kStroked = {2, 41, 42, 43, 44, 45};
// Rectangles, a grouped one, text frames, a polygon, ovals, an open path and the parent's item.
const std::vector<std::uint64_t> kAnyShape = {1, 2, 4, 11, 12, 13, 14, 30, 41, 42, 43, 44, 45, 46};

// A stroke of the weight; one that painted nothing takes a colour, so that its weight shows.
void stroke_weight(doc::Item& i, double w) {
  doc::Stroke& st = i.stroke.make_mut();
  if (st.swatch == "[None]") st.swatch = "Red";
  st.weight = w;
}
const std::vector<std::string> kFills = {"Red", "Green", "Blue", "Half", "Ramp", "[None]"};

enum class Edit { move, turn, fill, stroke_weight, stroke_shape, type, erase, footnote, xref, reorder, parent_item,
                  condition, stroke_style, swatch, exception, effect, stack, count };

// One random edit; its name for the counterexample.
std::string apply_random_edit(doc::Document& d) {
  const auto edit = static_cast<Edit>(*rc::gen::inRange(0, static_cast<int>(Edit::count)));
  auto story_id = [&] { return doc::StoryId{*rc::gen::element<std::uint64_t>(100, 200)}; };
  switch (edit) {
    case Edit::move: {
      const auto id = *rc::gen::elementOf(kMovable);
      const double dx = *rc::gen::inRange(-40, 41), dy = *rc::gen::inRange(-30, 31);
      d.update_item(doc::ItemId{id}, [&](doc::Item& i) { i.xf = geom::Affine::translate({dx, dy}) * i.xf; });
      return "move " + std::to_string(id);
    }
    case Edit::turn: {
      // Moves by fractions of a point, turns and scales: edges and mitres land anywhere.
      const auto id = *rc::gen::elementOf(kMovable);
      const double a = *rc::gen::inRange(-30, 31) / 20.0, k = *rc::gen::inRange(6, 15) / 10.0;
      const double dx = *rc::gen::inRange(-100, 101) / 7.0, dy = *rc::gen::inRange(-100, 101) / 9.0;
      d.update_item(doc::ItemId{id}, [&](doc::Item& i) {
        i.xf = i.xf * geom::Affine::translate({dx, dy}) * geom::Affine::rotate(a) * geom::Affine::scale(k);
      });
      return "turn " + std::to_string(id);
    }
    case Edit::stroke_shape: {
      const auto id = *rc::gen::elementOf(kStroked);
      const int what = *rc::gen::inRange(0, 5);
      const double limit = *rc::gen::inRange(1, 30);
      const auto head = static_cast<doc::Arrowhead>(*rc::gen::inRange(0, 12));
      d.update_item(doc::ItemId{id}, [&](doc::Item& i) {
        doc::Stroke& st = i.stroke.make_mut();
        if (what == 0) st.miter_limit = limit;
        if (what == 1) st.align = st.align == doc::StrokeAlign::outside ? doc::StrokeAlign::center : doc::StrokeAlign::outside;
        if (what == 2) st.join = st.join == doc::Join::miter ? doc::Join::round : doc::Join::miter;
        if (what == 3) st.end = head;
        if (what == 4) st.cap = st.cap == doc::Cap::projecting ? doc::Cap::butt : doc::Cap::projecting;
      });
      return "stroke shape " + std::to_string(what) + " of " + std::to_string(id);
    }
    case Edit::fill: {
      const auto id = *rc::gen::element<std::uint64_t>(1, 2, 4, 41, 43, 45);
      const std::string fill = *rc::gen::elementOf(kFills);
      d.update_item(doc::ItemId{id}, [&](doc::Item& i) { i.fill.make_mut().swatch = fill; });
      return "fill " + std::to_string(id) + " " + fill;
    }
    case Edit::stroke_weight: {
      // In quarters or sevenths of a point: wider or narrower edges, and the areas' edges with
      // them, land anywhere between pixels. Any kind of shape, text frames and the parent spread's
      // item among them.
      const auto id = *rc::gen::elementOf(kAnyShape);
      const double w = *rc::gen::arbitrary<bool>() ? *rc::gen::inRange(0, 101) / 4.0 : *rc::gen::inRange(0, 176) / 7.0;
      d.update_item(doc::ItemId{id}, [&](doc::Item& i) { stroke_weight(i, w); });
      return "stroke weight " + std::to_string(w) + " of " + std::to_string(id);
    }
    case Edit::type: {
      const auto id = story_id();
      doc::Story* s = d.story_mut(id);
      const auto at = *rc::gen::inRange<std::size_t>(0, s->text().size() + 1);
      s->insert(at, "x");
      return "type into " + std::to_string(id.value) + " at " + std::to_string(at);
    }
    case Edit::erase: {
      const auto id = story_id();
      doc::Story* s = d.story_mut(id);
      const std::size_t len = s->text().size();
      if (len == 0) return "erase nothing";
      const auto at = *rc::gen::inRange<std::size_t>(0, len);
      s->delete_range(at, at + 1);
      return "erase in " + std::to_string(id.value) + " at " + std::to_string(at);
    }
    case Edit::footnote: {
      doc::Story* s = d.story_mut(story_id());
      (void)s->insert_note(*rc::gen::inRange<std::size_t>(0, s->text().size() + 1), "n", doc::ParaFormat{});
      return "footnote";
    }
    case Edit::xref: {
      doc::Story* s = d.story_mut(story_id());
      s->insert_xref(*rc::gen::inRange<std::size_t>(0, s->text().size() + 1), base::Shared<doc::CrossRef>(doc::CrossRef{}));
      return "cross-reference";
    }
    case Edit::reorder: {
      const auto i = *rc::gen::inRange<std::size_t>(0, 2);
      auto& items = d.spread_mut(i).items;
      const auto k = *rc::gen::inRange<std::size_t>(0, items.size());
      std::rotate(items.begin_mut() + static_cast<std::ptrdiff_t>(k),
                  items.begin_mut() + static_cast<std::ptrdiff_t>(k) + 1, items.end_mut());
      d.forget_item_index();
      return "item " + std::to_string(k) + " of spread " + std::to_string(i) + " to the front";
    }
    case Edit::parent_item: {
      const double dx = *rc::gen::inRange(-20, 21);
      d.update_item(doc::ItemId{30}, [&](doc::Item& i) { i.xf = geom::Affine::translate({dx, 0}) * i.xf; });
      return "parent item moved";
    }
    case Edit::condition:
      d.conditions[0].visible = !d.conditions[0].visible;
      return "condition toggled";
    case Edit::stroke_style: {
      auto& kind = d.stroke_styles[0].kind.kind;
      if (std::holds_alternative<doc::StrokeType::Dashed>(kind)) {
        kind = doc::StrokeType::Solid{};
      } else {
        kind = doc::StrokeType::Dashed{{6, 4}};
      }
      return "stroke style toggled";
    }
    case Edit::swatch: {
      auto& list = d.swatches_mut();
      for (auto& sw : list.all_mut())
        if (sw.name == "Half") sw = color::Swatch::color("Half", color::Color::rgb(0.25f, 0.5f, 0.75f));
      return "swatch";
    }
    case Edit::exception:
      d.hyphenation_exceptions = {"aa~aa"};
      return "hyphenation exception";
    case Edit::effect: {
      // What the item paints reaches past it by a shadow's distance, angle and size, a glow's size
      // and spread; feathers, inner effects and opacity change it inside. Members of groups too.
      const auto id = *rc::gen::element<std::uint64_t>(1, 2, 3, 4, 11, 40, 41, 42, 43, 44, 45, 46);
      const int what = *rc::gen::inRange(0, 8);
      const double a = *rc::gen::inRange(-180, 181), r = *rc::gen::inRange(0, 121) / 4.0, q = *rc::gen::inRange(0, 101);
      d.update_item(doc::ItemId{id}, [&](doc::Item& i) {
        doc::Effects& fx = i.effects.make_mut();
        if (what == 0) fx.drop_shadow.on = !fx.drop_shadow.on;
        if (what == 1) fx.drop_shadow = {.on = true, .angle = a, .distance = r, .size = q / 8, .spread = q};
        if (what == 2) fx.outer_glow = {.on = !fx.outer_glow.on, .size = r, .spread = q};
        if (what == 3) fx.feather = fx.feather > 0 ? 0.0 : r / 3 + 0.5;
        if (what == 4) fx.inner_shadow = {.on = !fx.inner_shadow.on, .angle = a, .distance = r / 2, .size = q / 10};
        if (what == 5) fx.bevel.on = fx.satin.on = fx.inner_glow.on = !fx.bevel.on;
        if (what == 6) {
          fx.directional_feather = {.on = true, .widths = {r, 0, q / 10, 3}};
          fx.gradient_feather = {.on = !fx.gradient_feather.on, .radial = q > 50, .angle = a, .vector = {}};
        }
        if (what == 7) i.opacity = i.opacity < 1 ? 1.0f : 0.55f;
      });
      return "effect " + std::to_string(what) + " of " + std::to_string(id) + " at " + std::to_string(a) + ", " +
             std::to_string(r) + ", " + std::to_string(q);
    }
    case Edit::stack: {
      // A copy of a stroked shape laid over it a fraction of a point away, on top of the spread.
      const auto id = *rc::gen::element<std::uint64_t>(2, 42, 43, 45);
      const doc::Item* found = d.item(doc::ItemId{id});
      if (!found) return "stack nothing";
      doc::Item copy = *found;
      d.next_id = std::max<std::uint64_t>(d.next_id, 1000);
      copy.id = doc::ItemId{d.alloc()};
      copy.xf = geom::Affine::translate({*rc::gen::inRange(-30, 31) / 8.0, *rc::gen::inRange(-30, 31) / 8.0}) * copy.xf;
      const auto put = d.insert_item(doc::SpreadRef::doc_spread(0), std::move(copy));
      return put ? "stack " + std::to_string(put->value) + " over " + std::to_string(id) : "stack refused";
    }
    case Edit::count:
      break;
  }
  return "none";
}

struct Canvas {
  compose::cache::Cache cache{line_seams()};
  Renderer renderer;
  // The second spread below the first; the view scales and shifts by fractions of a pixel.
  const std::vector<Placed> placed{{doc::SpreadRef::doc_spread(0), {}},
                                   {doc::SpreadRef::doc_spread(1), geom::Affine::translate({0, 110})}};
  const geom::Affine view = geom::Affine::translate({3.3, 2.6}) * geom::Affine::scale(0.75);
  static constexpr std::uint32_t kWidth = 308, kHeight = 166;

  explicit Canvas(std::uint16_t threads) {
    renderer.set_threads(threads);
    install_stand_ins(renderer);
    install_stroke(renderer.handoffs);  // mitres, alignment and arrowheads as drawn
  }
  Rendered render(const doc::Document& d, std::uint32_t w, std::uint32_t h, const geom::Affine& v) {
    auto r = renderer.render(d, cache, placed, w, h, v, RenderOptions{});
    VT_CHECK(r.has_value(), "the canvas renders");
    return std::move(*r);
  }
  Rendered full(const doc::Document& d) { return render(d, kWidth, kHeight, view); }
  // Each area's device rectangle, rounded outwards, laid over the image from a render of its rows
  // and of the whole runs of columns it touches.
  void repaint(Rendered& image, const doc::Document& d, const std::vector<damage::Area>& areas) {
    repaint(image, d, areas, kWidth, kHeight, view);
  }
  void repaint(Rendered& image, const doc::Document& d, const std::vector<damage::Area>& areas,
               const std::uint32_t width, const std::uint32_t height, const geom::Affine& at) {
    for (const auto& [ref, rect] : areas) {
      const geom::Affine to_device = at * placed.at(ref.index).xf;
      const geom::Rect box = to_device.transform_rect_bbox(rect);
      const auto x0 = static_cast<std::int64_t>(std::max(0.0, std::floor(box.x0)));
      const auto y0 = static_cast<std::int64_t>(std::max(0.0, std::floor(box.y0)));
      const auto x1 = static_cast<std::int64_t>(std::min<double>(width, std::ceil(box.x1)));
      const auto y1 = static_cast<std::int64_t>(std::min<double>(height, std::ceil(box.y1)));
      if (x1 <= x0 || y1 <= y0) continue;
      const Columns cols = whole_columns(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x1), width);
      const auto w = cols.x1 - cols.x0, h = static_cast<std::uint32_t>(y1 - y0);
      const Rendered part = render(d, w, h, geom::Affine::translate({-double(cols.x0), -double(y0)}) * at);
      for (std::uint32_t row = 0; row < h; ++row) {
        std::copy_n(part.pixels.begin() + (std::ptrdiff_t{row} * w + (x0 - cols.x0)) * 4, (x1 - x0) * 4,
                    image.pixels.begin() + ((static_cast<std::ptrdiff_t>(y0) + row) * width + x0) * 4);
      }
    }
  }
};

// Stroke weights that grew or shrank on each kind of shape, banded and not: the area repainted is
// the full render's there.
TEST(Repaint, AStrokeWeightEditRepaintsExactly) {
  struct Case {
    std::uint64_t id;
    double weight;
  };
  const Case cases[] = {{43, 9}, {43, 0.25}, {2, 11}, {41, 1.5}, {42, 14}, {44, 9}, {45, 0}, {46, 7}, {1, 9}, {11, 4}};
  for (const std::uint16_t threads : {0, 3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.id) + " to " + std::to_string(c.weight) + ", threads " + std::to_string(threads));
      Canvas canvas(threads);
      const doc::Document before = scene();
      Rendered image = canvas.full(before);
      doc::Document after = before;
      ASSERT_TRUE(after.update_item(doc::ItemId{c.id}, [&](doc::Item& i) { stroke_weight(i, c.weight); }));
      const auto areas = damage::damage_with(before, after, &canvas.cache);
      ASSERT_TRUE(areas.has_value());
      canvas.repaint(image, after, *areas);
      const Rendered expected = canvas.full(after);
      ASSERT_NE(canvas.full(before).pixels, expected.pixels);
      EXPECT_EQ(image.pixels, expected.pixels);
    }
  }
}

// An ellipse alone whose stroke goes from 4 to 9 points, at views that put the areas' edges on
// whole, half and other fractions of pixels.
TEST(Repaint, AnEllipsesWiderStrokeRepaintsExactlyAtAnyView) {
  for (const double k : {0.75, 1.0, 2.0, 1.37}) {
    for (const double dx : {3.3, 0.0, 0.5}) {
      SCOPED_TRACE(std::to_string(k) + " at " + std::to_string(dx));
      doc::Item oval = shape_item(50, doc::Shape::oval, geom::shapes::ellipse({100, 10, 190, 70}).to_bezpath(), "[None]");
      oval.stroke = stroke_of("Red", 4);
      const doc::Document before =
          document({spread(1, {page(0, 200, 100), page(200, 200, 100)}, {oval}), spread(5, {page(0, 200, 100)}, {})});
      Canvas canvas(0);
      const geom::Affine view = geom::Affine::translate({dx, dx * 0.8}) * geom::Affine::scale(k);
      const auto w = static_cast<std::uint32_t>(std::ceil(400 * k + 1)), h = static_cast<std::uint32_t>(std::ceil(100 * k + 1));
      Rendered image = canvas.render(before, w, h, view);
      doc::Document after = before;
      ASSERT_TRUE(after.update_item(doc::ItemId{50}, [&](doc::Item& i) { stroke_weight(i, 9); }));
      const auto areas = damage::damage_with(before, after, &canvas.cache);
      ASSERT_TRUE(areas.has_value());
      canvas.repaint(image, after, *areas, w, h, view);
      EXPECT_EQ(image.pixels, canvas.render(after, w, h, view).pixels);
    }
  }
}

// A radial gradient feather on the turned oval, whose mask's paint is snapped about a pixel that
// moves with the item: the part redrawn on its own equals the full render there.
TEST(Repaint, AGradientFeatherRepaintsExactly) {
  for (const std::uint16_t threads : {0, 3}) {
    SCOPED_TRACE(threads);
    Canvas canvas(threads);
    const doc::Document before = scene();
    Rendered image = canvas.full(before);
    doc::Document after = before;
    ASSERT_TRUE(after.update_item(doc::ItemId{43}, [&](doc::Item& i) {
      doc::Effects& fx = i.effects.make_mut();
      fx.directional_feather.on = true;
      fx.directional_feather.widths = {0, 0, 5.1, 3};
      fx.gradient_feather.on = true;
      fx.gradient_feather.radial = true;
      fx.gradient_feather.angle = -180;
    }));
    const auto areas = damage::damage_with(before, after, &canvas.cache);
    ASSERT_TRUE(areas.has_value());
    canvas.repaint(image, after, *areas);
    EXPECT_EQ(image.pixels, canvas.full(after).pixels);
  }
}

TEST(Repaint, DamagedAreasRedrawnOverThePreviousImageEqualAFullRender) {
  int bounded = 0, unbounded = 0, changed_pixels = 0;
  const bool ok = rc::check("damaged areas cover every changed pixel", [&] {
    // Banded, effects are drawn offscreen.
    Canvas canvas(*rc::gen::element<std::uint16_t>(0, 3));
    doc::Document current = scene();
    Rendered image = canvas.full(current);
    // Undo and redo step between revisions already shown, as the session's history does.
    std::vector<doc::Document> undo, redo;
    const int steps = *rc::gen::inRange(1, 8);
    for (int step = 0; step < steps; ++step) {
      const int back = *rc::gen::inRange(0, 6);
      doc::Document next = current;
      std::string what;
      if (back == 0 && !undo.empty()) {
        redo.push_back(current);
        next = std::move(undo.back());
        undo.pop_back();
        what = "undo";
      } else if (back == 1 && !redo.empty()) {
        undo.push_back(current);
        next = std::move(redo.back());
        redo.pop_back();
        what = "redo";
      } else {
        undo.push_back(current);
        redo.clear();
        what = apply_random_edit(next);
      }
      RC_LOG() << what << "\n";
      const auto areas = damage::damage_with(current, next, &canvas.cache);
      const Rendered expected = canvas.full(next);
      if (areas) {
        ++bounded;
        const bool differs = expected.pixels != image.pixels;
        canvas.repaint(image, next, *areas);
        changed_pixels += differs;
        RC_ASSERT(image.pixels == expected.pixels);
      } else {
        ++unbounded;
        image = expected;
      }
      current = std::move(next);
    }
  });
  EXPECT_TRUE(ok);
  // The property ran through both answers, and bounded answers repainted real changes.
  EXPECT_GT(bounded, 0);
  EXPECT_GT(unbounded, 0);
  EXPECT_GT(changed_pixels, 0);
}

}  // namespace
}  // namespace vt::render
