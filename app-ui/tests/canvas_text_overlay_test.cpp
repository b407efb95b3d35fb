// Text overlays on a recording painter, and the inverse image's pixels as the rasteriser made them:
// frame outlines and the blinking caret, black and coloured text inverted, the image kept while its
// key holds and one texture however often it is made again, its side limit, selected cells, text in
// a cell and in a footnote, slices along a path, hidden-character marks and their sizes, and the
// zigzag under misspelled words.

#include <gtest/gtest.h>

#include <set>

#include "app-ui/canvas/text_overlay.h"
#include "app-ui/tests/canvas_overlays_kit.h"
#include "compose/cache.h"
#include "compose/caret.h"
#include "compose/composed.h"
#include "doc/selection.h"
#include "doc/story.h"
#include "engine/compose_seams.h"

namespace vt::app_ui::canvas {
namespace {

using namespace overlay_testing;
namespace to = text_overlay;

constexpr std::array<std::uint8_t, 3> k_layer{200, 40, 120};

struct TextOverlay : Overlays {
  /// One text frame of `text` at 48 points on a layer of its own, the view at `zoom`.
  doc::StoryId story_of(std::string_view text, double zoom = 1.0, geom::Rect r = {50, 50, 450, 300},
                        const std::function<void(doc::Document&, doc::ItemId, doc::StoryId)>& adjust = {}) {
    doc::Document d = letter();
    const doc::LayerId layer = add_layer(d, k_layer);
    const auto made =
        d.add_text_frame(doc::SpreadRef::doc_spread(0), {r.x0, r.y0}, {r.x1, r.y1}, layer, text, {});
    EXPECT_TRUE(made);
    frame_id = made->first;
    d.story_mut(made->second)
        ->edit_formats([](doc::ParaFormat&) {}, [](doc::CharFormat& c) { c.over.set_size(48.0); });
    if (adjust) adjust(d, made->first, made->second);
    install(std::move(d), zoom);
    return made->second;
  }
  void select_text(doc::StoryId story, std::size_t anchor, std::size_t focus,
                   std::optional<doc::CellAddr> cell = std::nullopt) {
    doc::TextSel t{story, anchor, focus, {}, cell};
    app().session.active()->selection = doc::Selection::of_text(t);
  }
  /// The text selection painted at `ppp` into the recording and the texture store.
  Shapes text_layer(float ppp = 1.0f, std::optional<ui::Rect> clip = std::nullopt) {
    Shapes shapes;
    ui::Painter painter(shapes, ppp, clip.value_or(frame_testing::k_available));
    const doc::Document& d = document();
    const engine::CanvasLayout l = engine::CanvasLayout::make(d, false);
    const doc::Selection sel = app().session.active()->selection;
    to::draw_text_selection(app(), f.tk, &textures, painter, xf(), d, l, *sel.text, sel.cells);
    return shapes;
  }
  /// A point of the frame's text coordinates on screen.
  [[nodiscard]] ui::Vec2 text_at(geom::Point p) {
    const geom::Affine m = *frames::item_canvas_xf(document(), layout(), frame_id) *
                           document().text_xf(*document().item(frame_id));
    return xf().to_screen(m.apply(p));
  }
  [[nodiscard]] compose::SharedComposition composed(doc::StoryId story) {
    return engine::composer_cache(*app().session.cache)
        ->get(document(), story, compose::cache::ShownOn::none());
  }
  /// The one texture in the store.
  [[nodiscard]] const ui::Image& texture() {
    EXPECT_EQ(textures.count(), 1u);
    for (ui::TextureId id = 1; id < 4096; ++id)
      if (const ui::Image* i = textures.image(id)) return *i;
    ADD_FAILURE() << "no texture";
    static const ui::Image none;
    return none;
  }
  ui::FakeTextures textures;
  doc::ItemId frame_id;
};

std::array<std::uint8_t, 4> pixel(const ui::Image& im, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * im.width + x) * 4;
  return {im.rgba[i], im.rgba[i + 1], im.rgba[i + 2], im.rgba[i + 3]};
}
std::size_t count_pixels(const ui::Image& im, std::array<std::uint8_t, 4> c) {
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < im.height; ++y)
    for (std::uint32_t x = 0; x < im.width; ++x) n += pixel(im, x, y) == c;
  return n;
}
std::array<std::uint8_t, 4> inverse_of(const doc::Document& d, std::string_view swatch) {
  const auto c = d.resolve_color(swatch, 1.0f);
  EXPECT_TRUE(c) << swatch;
  const auto rgba = c ? c->to_rgba8(1.0f) : std::array<std::uint8_t, 4>{};
  return {std::uint8_t(255 - rgba[0]), std::uint8_t(255 - rgba[1]), std::uint8_t(255 - rgba[2]), 255};
}

// [SECTION] Story text

TEST(TextOverlayCaret, OutlinesEveryFrameAndBlinksWithARepaintEachThirdOfASecond) {
  TextOverlay x;
  const doc::StoryId story =
      x.story_of("Alpha beta gamma delta epsilon zeta eta theta", 1.0, {50, 50, 250, 110});
  x.run("text.thread", {{"from", x.frame_id.value}, {"rect", {50, 200, 250, 400}}, {"spread", 0}});
  x.select_text(story, 3, 3);
  const ui::Rgba8 outline = straight(page_decor::scaled({k_layer[0], k_layer[1], k_layer[2], 255}, 0.6));
  const auto c = compose::caret(*x.composed(story), 3);
  ASSERT_TRUE(c);
  const ui::Vec2 top = x.text_at({c->x, c->baseline - c->ascent});
  struct Case {
    double ms;
    bool shown;
  };
  // On for 0.625 s, off for 0.625 s.
  for (const Case& k :
       {Case{0, true}, Case{624, true}, Case{625, false}, Case{1249, false}, Case{1250, true}}) {
    SCOPED_TRACE(k.ms);
    *x.f.now = k.ms;
    x.f.tk.scheduler().reset_counts();
    const Shapes s = x.text_layer();
    EXPECT_EQ(s.of(Kind::line, outline).size(), 2u);
    const std::vector<Prim> caret = s.of(Kind::line, straight(to::k_caret));
    ASSERT_EQ(caret.size(), k.shown ? 1u : 0u);
    if (k.shown) {
      EXPECT_EQ(caret[0].width, 1.0f);
      EXPECT_NEAR(caret[0].points[0].x, top.x, 0.5f);
      EXPECT_NEAR(caret[0].points[0].y, top.y, 0.5f);
    }
    EXPECT_EQ(x.f.tk.scheduler().request_count(), 1u);
    EXPECT_EQ(x.f.tk.scheduler().shortest_delay(), std::chrono::milliseconds(330));
    EXPECT_EQ(s.count(Kind::image), 0u);
  }
  EXPECT_EQ(x.textures.count(), 0u);
  // The selection layer paints it first when given the toolkit's context, and not without.
  const auto through_selection = [&](ui::Context* ctx) {
    return x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
      (void)frames::draw_selection(x.app(), p, xf, d, l, ctx);
    });
  };
  *x.f.now = 0;
  EXPECT_EQ(through_selection(&x.f.tk).of(Kind::line, straight(to::k_caret)).size(), 1u);
  EXPECT_TRUE(through_selection(nullptr).of(Kind::line, straight(to::k_caret)).empty());
}

TEST(TextOverlayInverse, SelectedGlyphsShowInTheirInverseColoursOverBlack) {
  // Upright glyphs come from coverage masks, slanted ones from their outlines.
  struct Case {
    const char* fill;
    float ppp;
    double skew;
  };
  for (const Case& k : {Case{"[Black]", 1.0f, 0.0}, Case{"Red", 2.0f, 0.0}, Case{"Red", 1.0f, 20.0}}) {
    SCOPED_TRACE(testing::Message() << k.fill << " skew " << k.skew);
    TextOverlay x;
    const std::string fill = k.fill;
    // Two lines; the selection runs from inside the first to inside the second.
    const doc::StoryId story =
        x.story_of("HHHH HHHH", 1.0, {50, 50, 200, 300}, [&](doc::Document& d, doc::ItemId, doc::StoryId s) {
          d.swatches_mut().push_back(color::Swatch::color("Red", color::Color::rgb(1, 0, 0)));
          d.story_mut(s)->edit_formats([](doc::ParaFormat&) {},
                                       [&](doc::CharFormat& c) { c.over.set_fill(fill).set_skew(k.skew); });
        });
    const auto composed = x.composed(story);
    ASSERT_GE(composed->frames[0].lines.size(), 2u);
    x.select_text(story, 2, 7);
    const Shapes s = x.text_layer(k.ppp);
    ASSERT_EQ(s.count(Kind::image), 1u);
    const Prim quad = s.of(Kind::image).front();
    EXPECT_EQ(quad.color, (ui::Rgba8{255, 255, 255, 255}));
    const ui::Image& im = x.texture();
    EXPECT_EQ(im.width,
              static_cast<std::uint32_t>(std::floor((quad.points[1].x - quad.points[0].x) * k.ppp)));
    EXPECT_EQ(im.height,
              static_cast<std::uint32_t>(std::floor((quad.points[1].y - quad.points[0].y) * k.ppp)));
    // The snapped corner lies on the pixel grid.
    EXPECT_EQ(quad.points[0].x * k.ppp, std::floor(quad.points[0].x * k.ppp));
    const std::array<std::uint8_t, 4> inverse = inverse_of(x.document(), fill);
    EXPECT_GT(count_pixels(im, {0, 0, 0, 255}), im.width * im.height / 4);
    EXPECT_GT(count_pixels(im, inverse), 50u * k.ppp * k.ppp);
    // The first line's start and the second line's end are not selected: clear, not black.
    EXPECT_EQ(pixel(im, 1, 1)[3], 0);
    EXPECT_EQ(pixel(im, im.width - 2, im.height - 2)[3], 0);
    // Every pixel is clear, black, the inverse colour or a blend of them (premultiplied, so a
    // share of the inverse colour): a slanted glyph reaches past the black at its edges.
    for (std::uint32_t y = 0; y < im.height; ++y)
      for (std::uint32_t xx = 0; xx < im.width; ++xx) {
        const auto p = pixel(im, xx, y);
        if (p[3] == 0) continue;
        const double t = inverse[0] != 0 ? p[0] / double(inverse[0]) : p[1] / double(inverse[1]);
        for (int ch = 0; ch < 3; ++ch) ASSERT_NEAR(p[ch], inverse[ch] * t, 2.0) << xx << "," << y;
      }
  }
}

TEST(TextOverlayInverse, KeptWhileTheKeyHoldsAndOneTextureWhateverChanges) {
  TextOverlay x;
  const doc::StoryId story = x.story_of("Hello there");
  x.select_text(story, 0, 5);
  const std::uint64_t before = to::inverse_renders();
  x.text_layer();
  x.text_layer();
  EXPECT_EQ(to::inverse_renders(), before + 1);
  // Each change of view or selection makes it again, into the same texture.
  x.place(1.0, {-40.3, -40.0});
  x.text_layer();
  x.select_text(story, 0, 4);
  x.text_layer();
  x.place(1.5, {-40.3, -40.0});
  x.text_layer();
  x.run("text.insert", {{"text", "X"}});
  x.select_text(story, 0, 4);
  x.text_layer();
  EXPECT_EQ(to::inverse_renders(), before + 5);
  EXPECT_EQ(x.textures.count(), 1u);
  // A selection scrolled out of the clip draws nothing.
  x.place(1.0, {-4000.0, -4000.0});
  EXPECT_EQ(x.text_layer().count(Kind::image), 0u);
}

TEST(TextOverlayInverse, SidesAreHeldTo8192PixelsAndTheImageStillCoversTheRectangle) {
  // 4096 points at 2 pixels a point is the largest side kept; a pixel more is held to it.
  EXPECT_EQ(to::inverse_size({{0, 0}, {4096.0f, 10.0f}}, 2.0f), (std::array<std::uint32_t, 2>{8192, 20}));
  EXPECT_EQ(to::inverse_size({{0, 0}, {4096.5f, 10.0f}}, 2.0f), (std::array<std::uint32_t, 2>{8192, 20}));
  EXPECT_EQ(to::inverse_size({{0, 0}, {4095.5f, 0.2f}}, 2.0f), (std::array<std::uint32_t, 2>{8191, 1}));

  // A selection 5000 points wide at 2 px/pt: a long line over a short one. The image is held to
  // 8192 pixels and shows the whole rectangle at the lower density: the short line's highlight
  // ends where it ends on screen, scaled into the image.
  TextOverlay x;
  const doc::StoryId story = x.story_of(std::string(120, 'H') + "\nHH", 1.0, {0, 50, 6400, 300});
  const auto composed = x.composed(story);
  ASSERT_EQ(composed->frames[0].lines.size(), 2u);
  const std::size_t len = x.document().story(story)->len();
  x.select_text(story, 0, len);
  const Shapes s = x.text_layer(2.0f, ui::Rect{{-100, -100}, {9900, 700}});
  ASSERT_EQ(s.count(Kind::image), 1u);
  const ui::Image& im = x.texture();
  EXPECT_EQ(im.width, to::k_max_inverse_side);
  const Prim quad = s.of(Kind::image).front();
  const float width = quad.points[1].x - quad.points[0].x;
  EXPECT_GT(width * 2.0f, 8192.0f);
  const compose::Line& second = composed->frames[0].lines[1];
  const auto q = compose::highlight_quads(second, 0, len, false);
  ASSERT_FALSE(q.empty());
  const ui::Vec2 end = x.text_at({q.back()[1].x, second.baseline});
  const auto row = static_cast<std::uint32_t>((end.y - 4.0f - quad.points[0].y) * im.height /
                                              (quad.points[1].y - quad.points[0].y));
  std::uint32_t last = 0;
  for (std::uint32_t i = 0; i < im.width; ++i)
    if (pixel(im, i, row)[3] == 255) last = i;
  EXPECT_NEAR(last, (end.x - quad.points[0].x) * im.width / width, 2.0);
  EXPECT_EQ(pixel(im, im.width - 3, 2)[3], 255);
}

TEST(TextOverlayPath, SelectionOnAPathIsTranslucentSlicesAndNoImage) {
  EXPECT_EQ(to::path_slices(0, 1.9), 1u);
  EXPECT_EQ(to::path_slices(0, 4.0), 2u);
  EXPECT_EQ(to::path_slices(0, 4000.0), 2000u);
  EXPECT_EQ(to::path_slices(0, 4002.0), 2000u);
  EXPECT_EQ(to::path_slices(5, 3), 1u);

  TextOverlay x;
  const doc::StoryId story = x.story_of("Along the curve", 1.0, {50, 50, 450, 300},
                                        [](doc::Document& d, doc::ItemId frame, doc::StoryId) {
                                          d.update_item(frame, [](doc::Item& i) {
                                            geom::BezPath p;
                                            p.move_to({50, 200});
                                            p.quad_to({250, 0}, {450, 200});
                                            i.path = geom::PathData::from_bezpath(p);
                                            i.text_frame_mut()->options.path = doc::PathType{};
                                          });
                                        });
  x.select_text(story, 0, 5);
  const Shapes s = x.text_layer();
  EXPECT_EQ(s.count(Kind::image), 0u);
  EXPECT_EQ(x.textures.count(), 0u);
  const std::vector<Prim> slices = s.of(Kind::fill, straight(to::k_highlight));
  ASSERT_GT(slices.size(), 10u);
  // Along a curve the slices turn: the first and last differ in height on screen.
  std::set<int> tops;
  for (const Prim& p : slices) {
    ASSERT_EQ(p.points.size(), 4u);
    tops.insert(static_cast<int>(p.box().min.y));
  }
  EXPECT_GT(tops.size(), 3u);
}

// [SECTION] Cells and footnotes

struct TableStory : TextOverlay {
  TableStory() {
    story = story_of("Before", 1.0, {50, 50, 450, 500});
    select_text(story, 6, 6);
    run("table.insert", {{"rows", 2}, {"cols", 2}});
    const doc::Story* s = document().story(story);
    EXPECT_EQ(s->tables.size(), 1u);
    table = s->tables.begin()->first;
    select_text(story, 0, 0, doc::CellAddr{table, 0, 1});
    run("text.insert", {{"text", "cell  text"}});
  }
  doc::StoryId story;
  std::uint64_t table = 0;
};

TEST(TextOverlayCells, SelectedCellsAreFilledWithoutCaretOrHighlight) {
  TableStory x;
  doc::Selection sel = doc::Selection::of_text(doc::TextSel{x.story, 2, 2, {}, {}});
  sel.cells = doc::TableSel{x.story, x.table, doc::CellRange::make(0, 0, 0, 1)};
  x.app().session.active()->selection = sel;
  const Shapes s = x.text_layer();
  const std::vector<Prim> fills = s.of(Kind::fill, straight(to::k_cell_fill));
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_TRUE(s.of(Kind::line, straight(to::k_caret)).empty());
  EXPECT_EQ(s.count(Kind::image), 0u);
  // The fills are the cells' rectangles of the first row.
  const auto composed = x.composed(x.story);
  const compose::TableFrag& frag = composed->frames[0].tables.at(0);
  std::set<int> want, got;
  for (const auto& pc : frag.cells)
    if (pc.row == 0) want.insert(int(std::round(x.text_at({pc.rect.x0, pc.rect.y0}).x)));
  for (const Prim& p : fills) got.insert(int(std::round(p.box().min.x)));
  EXPECT_EQ(got, want);
}

TEST(TextOverlayCells, TextInACellAndInAFootnoteIsHighlightedInPlace) {
  TableStory x;
  const auto composed = x.composed(x.story);
  const auto found = compose::table::find_cell(*composed, x.table, 0, 1);
  ASSERT_TRUE(found);
  // A range in the cell: fills inside the cell's rectangle; no outline, no image.
  x.select_text(x.story, 0, 4, doc::CellAddr{x.table, 0, 1});
  const Shapes range = x.text_layer();
  const std::vector<Prim> fills = range.of(Kind::fill, straight(to::k_highlight));
  ASSERT_FALSE(fills.empty());
  const geom::Rect& cell = found->cell->rect;
  const ui::Vec2 c0 = x.text_at({cell.x0, cell.y0}), c1 = x.text_at({cell.x1, cell.y1});
  for (const Prim& p : fills) {
    EXPECT_GE(p.box().min.x, c0.x - 0.5f);
    EXPECT_LE(p.box().max.x, c1.x + 0.5f);
    EXPECT_GE(p.box().min.y, c0.y - 0.5f);
    EXPECT_LE(p.box().max.y, c1.y + 0.5f);
  }
  EXPECT_EQ(range.count(Kind::image), 0u);
  // A caret in the cell stands where the cell's composition puts it.
  x.select_text(x.story, 4, 4, doc::CellAddr{x.table, 0, 1});
  *x.f.now = 0;
  const std::vector<Prim> caret = x.text_layer().of(Kind::line, straight(to::k_caret));
  ASSERT_EQ(caret.size(), 1u);
  const auto cc = compose::table::cell_caret_with(*composed, x.table, 0, 1, 4, compose::cell_caret);
  EXPECT_NEAR(caret[0].points[0].x, x.text_at({cc->x, 0}).x, 0.5f);

  // A footnote: its highlight lies at the note's place at the foot of the frame.
  TextOverlay n;
  std::uint64_t note = 0;
  const doc::StoryId story =
      n.story_of("Noted here", 1.0, {50, 50, 450, 500}, [&](doc::Document& d, doc::ItemId, doc::StoryId s) {
        const auto id = d.story_mut(s)->insert_note(5, "The note itself", {});
        ASSERT_TRUE(id);
        note = *id;
      });
  const auto placed = compose::find_note(*n.composed(story), note);
  ASSERT_TRUE(placed);
  n.select_text(story, 0, 8, doc::CellAddr::footnote(note));
  const std::vector<Prim> note_fills = n.text_layer().of(Kind::fill, straight(to::k_highlight));
  ASSERT_FALSE(note_fills.empty());
  const ui::Vec2 origin = n.text_at({placed->note->position.x, placed->note->position.y});
  for (const Prim& p : note_fills) EXPECT_GE(p.box().min.y, origin.y - 48.0f);
  n.select_text(story, 3, 3, doc::CellAddr::footnote(note));
  *n.f.now = 0;
  EXPECT_EQ(n.text_layer().of(Kind::line, straight(to::k_caret)).size(), 1u);
}

// [SECTION] Hidden characters

compose::Line line_of(std::string_view text, std::uint64_t start, bool para_last) {
  compose::Line line;
  line.start = start;
  line.end = start + text.size();
  line.baseline = 30;
  line.ascent = 10;
  line.para_last = para_last;
  line.x0 = 5;
  std::vector<compose::PlacedGlyph> glyphs;
  double x = 5;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const auto b = static_cast<unsigned char>(text[i]);
    n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    compose::PlacedGlyph g;
    g.x = x;
    g.advance = 4;
    g.line_offset = static_cast<std::uint32_t>(i);
    g.text_len = static_cast<std::uint32_t>(n);
    glyphs.push_back(g);
    x += 4;
    i += n;
  }
  line.glyphs = compose::Glyphs(std::move(glyphs));
  return line;
}

TEST(TextOverlayHidden, MarksOfEachKindOfCharacter) {
  struct Case {
    const char* what;
    std::string text;
    std::uint64_t story_len;  // 0: the line's own text is the whole story
    std::vector<to::HiddenMark> marks;
  };
  const Case cases[] = {
      {"two spaces and a tab, then a paragraph return",
       "  \tx\n",
       9,
       {{"·", {7, 30}, true, 10},
        {"·", {11, 30}, true, 10},
        {"»", {13, 30}, false, 10},
        {"¶", {26, 30}, false, 10}}},
      {"the story's last paragraph", "ab", 0, {{"#", {14, 30}, false, 10}}},
      {"no-break space and forced line break",
       "a\u00A0b\u2028",
       20,
       {{"°", {9, 30}, false, 10}, {"¬", {17, 30}, false, 10}, {"¶", {22, 30}, false, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const to::StoryText text{c.text, 0, c.story_len ? c.story_len : c.text.size()};
    EXPECT_EQ(to::hidden_marks(text, line_of(c.text, 0, true)), c.marks);
  }
  // A line that does not end its paragraph has no end mark; an empty one ending it marks its start.
  EXPECT_TRUE(to::hidden_marks(to::StoryText::whole("ab"), line_of("ab", 0, false)).empty());
  EXPECT_EQ(to::hidden_marks(to::StoryText::whole(""), line_of("", 0, true)),
            (std::vector<to::HiddenMark>{{"#", {6, 30}, false, 10}}));
  // A window of the story: positions are story offsets; glyphs outside it give nothing.
  const std::string story = "xx a b";
  const to::StoryText window{std::string_view(story).substr(2), 2, story.size()};
  EXPECT_EQ(to::hidden_marks(window, line_of(" a b", 2, false)).size(), 2u);
  EXPECT_TRUE(
      to::hidden_marks({std::string_view(story).substr(0, 2), 0, story.size()}, line_of(" a b", 2, false))
          .empty());
}

TEST(TextOverlayHidden, MarkSizesFollowTheZoomWithinSixToFortyPoints) {
  struct Case {
    double zoom;
    float size;
  };
  // The mark size is the line's ascent, about 0.7 em of 48 points.
  for (const Case& c : {Case{0.1, to::k_mark_min}, Case{8.0, to::k_mark_max}}) {
    SCOPED_TRACE(c.zoom);
    TextOverlay x;
    x.story_of("a b", c.zoom);
    const Shapes s =
        x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
          to::draw_hidden_characters(x.app(), p, xf, d, l);
        });
    const std::vector<Prim> texts = s.of(Kind::text, straight({k_layer[0], k_layer[1], k_layer[2], 255}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "·");
    EXPECT_EQ(texts[1].text, "#");
    for (const Prim& t : texts) EXPECT_EQ(t.width, c.size);
  }
  // At 100 % the size is the ascent × 0.75, and the mark's bottom edge sits on the baseline.
  TextOverlay x;
  const doc::StoryId story = x.story_of("a b");
  const compose::Line& line = x.composed(story)->frames[0].lines[0];
  const Shapes s =
      x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
        to::draw_hidden_characters(x.app(), p, xf, d, l);
      });
  const Prim dot = s.of(Kind::text).front();
  EXPECT_NEAR(dot.width, line.ascent * 0.75, 1e-3);
  EXPECT_NEAR(dot.points[0].y + dot.width, x.text_at({0, line.baseline}).y, 0.5f);
}

TEST(TextOverlayHidden, CellsGiveTheirOwnMarksAndATableEndsWithAPilcrow) {
  TableStory x;
  const auto composed = x.composed(x.story);
  const compose::FrameText& frame = composed->frames[0];
  const std::string text = x.document().story(x.story)->text();
  const std::vector<to::HiddenMark> marks = to::frame_hidden_marks(to::StoryText::whole(text), frame);
  const compose::TableFrag& frag = frame.tables.at(0);
  const auto cell =
      std::ranges::find_if(frag.cells, [](const auto& pc) { return pc.row == 0 && pc.col == 1; });
  ASSERT_NE(cell, frag.cells.end());
  // "cell  text": two spaces centred on their glyphs inside the cell, moved by its origin.
  const auto in_cell = std::ranges::count_if(marks, [&](const to::HiddenMark& m) {
    return m.text == "·" && m.pos.x > cell->rect.x0 && m.pos.x < cell->rect.x1 && m.pos.y > cell->rect.y0 &&
           m.pos.y < cell->rect.y1;
  });
  EXPECT_EQ(in_cell, 2);
  const auto end = std::ranges::find_if(marks, [&](const to::HiddenMark& m) {
    return m.text == "¶" && m.size == 12.0 && m.pos == geom::Point{frag.rect.x1 + 1.0, frag.rect.y1};
  });
  EXPECT_NE(end, marks.end());
}

// [SECTION] Dynamic spelling

TEST(TextOverlaySpelling, ZigzagsUnderEachLineOfAMisspelledWord) {
  const std::vector<ui::Vec2> z = to::zigzag({10, 20}, {19, 20});
  ASSERT_EQ(z.size(), 5u);
  EXPECT_EQ(z[1], (ui::Vec2{12.25f, 22.0f}));
  EXPECT_EQ(z[2], (ui::Vec2{14.5f, 20.0f}));
  EXPECT_EQ(z.back(), (ui::Vec2{19, 20}));
  EXPECT_EQ(to::zigzag({10, 20}, {11.9f, 20}).size(), 2u);
  EXPECT_EQ(to::zigzag({10, 20}, {12.0f, 20}).size(), 2u);
  EXPECT_EQ(to::zigzag({10, 20}, {14.0f, 20}).size(), 3u);

  // Two misspelled words, one on each line, the correct word between them drawing nothing.
  TextOverlay x;
  const doc::StoryId story = x.story_of("qzxvbnm good wrdnotreal", 1.0, {50, 50, 330, 400});
  const auto composed = x.composed(story);
  ASSERT_GE(composed->frames[0].lines.size(), 2u);
  const auto draw = [&] {
    return x.paint([&](ui::Painter& p, const Xf& xf, const doc::Document& d, const engine::CanvasLayout& l) {
      to::draw_dynamic_spelling(x.app(), x.f.tk, p, xf, d, l);
    });
  };
  const Shapes s = draw();
  const std::vector<Prim> lines = s.of(Kind::line, straight(to::k_misspelled));
  // "qzxvbnm " | "good wrd" | "notreal": the first word on the first line, the last split over
  // the other two and underlined on each.
  ASSERT_EQ(composed->frames[0].lines.size(), 3u);
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const compose::Line& line = composed->frames[0].lines[i];
    const float y = x.text_at({0, line.baseline + line.descent * 0.5}).y;
    EXPECT_NEAR(lines[i].points[0].y, y, 0.01f);
    EXPECT_NEAR(lines[i].points[1].y, y + 2.0f, 0.01f);
    EXPECT_EQ(lines[i].width, 1.0f);
  }
  // The split word's zigzag on the second line starts at its "w", not at the line's start.
  const compose::Line& second = composed->frames[0].lines[1];
  const auto w = std::ranges::find_if(
      second.glyphs, [&](const compose::PlacedGlyph& g) { return second.text_start(g) == 13; });
  ASSERT_NE(w, second.glyphs.end());
  EXPECT_NEAR(lines[1].points[0].x, x.text_at({w->x, 0}).x, 0.01f);
  // Kept per story: drawing again and editing leave one entry, replaced on the edit.
  const std::size_t kept = x.f.tk.memory().size();
  draw();
  EXPECT_EQ(x.f.tk.memory().size(), kept);
  x.select_text(story, 0, 0);
  x.run("text.insert", {{"text", "a "}});
  EXPECT_EQ(draw().of(Kind::line, straight(to::k_misspelled)).size(), 3u);
  EXPECT_EQ(x.f.tk.memory().size(), kept);
}

}  // namespace
}  // namespace vt::app_ui::canvas
