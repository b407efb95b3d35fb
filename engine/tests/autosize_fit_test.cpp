#include "engine/autosize_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "compose/entry.h"
#include "base/utf8.h"
#include "compose/frame_thread.h"
#include "doc/item.h"
#include "doc/text_variable.h"
#include "engine/autosize.h"
#include "engine/compose_seams.h"
#include "geom/shapes.h"

namespace vt::engine::autosize {
namespace {

using doc::AutoSize;
using doc::ItemId;
using doc::StoryId;

constexpr StoryId k_story{5};
constexpr ItemId k_first{10}, k_last{11};
constexpr double k_line = 12;
constexpr double k_char = 5;

// A stand-in composer: every paragraph is 5 points a character and breaks into as many lines as
// its width needs; lines are 12 high (ascent 9, descent 3), filled into the frames' columns top
// to bottom while whole lines fit; a line that would cross a "jumpObject" obstacle goes below it.
// What is left is overset. It counts its calls.
struct FakeComposer {
  int calls = 0;
  compose::ComposedStory operator()(const doc::Document&, const doc::Story& story,
                                    std::span<const compose::FrameSpec> specs, const compose::cache::ComposeOptions&) {
    ++calls;
    std::vector<double> widths;
    std::size_t n = 0;
    for (char ch : story.text()) {
      if (ch == '\n') {
        widths.push_back(double(n) * k_char);
        n = 0;
      } else {
        ++n;
      }
    }
    widths.push_back(double(n) * k_char);
    compose::ComposedStory out;
    std::size_t para = 0;
    double left_of_para = widths.empty() ? 0 : widths[0];
    for (const compose::FrameSpec& spec : specs) {
      compose::FrameText f;
      f.frame = spec.item;
      f.columns = spec.columns();
      double bottom = spec.rect.y0;
      for (std::uint32_t c = 0; c < f.columns.size() && para < widths.size(); ++c) {
        const geom::Rect col = f.columns[c];
        for (double y = col.y0; para < widths.size(); y += k_line) {
          for (const auto& e : spec.exclusions)
            if (e.mode == doc::WrapMode::jump_object && y < e.bounds.y1 && y + k_line > e.bounds.y0) y = e.bounds.y1;
          if (y + k_line > col.y1 + 0.01) break;
          const double width = std::fmin(left_of_para, col.width());
          if (!(col.width() > 0) || (width <= 0 && left_of_para > 0)) break;
          compose::Line l;
          l.column = c;
          l.baseline = y + 9;
          l.ascent = 9;
          l.descent = 3;
          l.text_x0 = col.x0;
          l.text_x1 = col.x1;
          std::vector<compose::PlacedGlyph> glyphs(1);
          glyphs[0].x = col.x0;
          glyphs[0].advance = width;
          l.glyphs = std::move(glyphs);
          f.lines.push_back(l);
          bottom = std::fmax(bottom, y + k_line);
          left_of_para -= width;
          if (left_of_para <= 1e-9) {
            if (++para < widths.size()) left_of_para = widths[para];
          }
        }
      }
      f.depth = f.lines.empty() ? 0 : bottom - spec.rect.y0;
      out.frames.push_back(std::move(f));
    }
    if (para < widths.size()) out.overset = 0;
    return out;
  }
};

doc::Item frame_item(ItemId id, const geom::Rect& r, AutoSize mode) {
  doc::Item it = doc::Item::make(id, doc::LayerId{1}, doc::Shape::rectangle, geom::shapes::rectangle(r));
  doc::TextFrame tf{k_story, {}};
  tf.options.auto_size = mode;
  tf.options.auto_size_ref = 0;
  it.content.kind = tf;
  return it;
}

doc::TextFrameOptions& options(doc::Document& d, ItemId id) {
  doc::TextFrameOptions* o = nullptr;
  d.update_item(id, [&](doc::Item& it) { o = &it.content.text_frame_mut()->options; });
  return *o;
}

// One spread with the story's frames; the last frame is 100 × 60 at (10, 20).
doc::Document document(const std::string& text, AutoSize mode, bool threaded = false) {
  doc::Document d;
  doc::Layer layer;
  layer.id = doc::LayerId{1};
  d.layers.push_back(layer);
  doc::Spread s;
  std::vector<ItemId> frames;
  if (threaded) {
    s.items.push_back(base::Shared<doc::Item>(frame_item(k_first, {10, 100, 110, 112}, mode)));
    frames.push_back(k_first);
  }
  s.items.push_back(base::Shared<doc::Item>(frame_item(k_last, {10, 20, 110, 80}, mode)));
  frames.push_back(k_last);
  d.spreads.make_mut().push_back(base::Shared<doc::Spread>(std::move(s)));
  doc::Story story = doc::Story::with_text(k_story, text, doc::ParaFormat{});
  story.frames = frames;
  d.stories.make_mut().emplace(k_story, std::move(story));
  return d;
}

template <class F>
doc::Document with(doc::Document d, F&& change) {
  change(options(d, k_last));
  return d;
}

TEST(AutoSizeFit, FittedRectangles) {
  FakeComposer fake;
  const Composer compose = std::ref(fake);
  struct Case {
    const char* name;
    doc::Document d;
    std::optional<geom::Rect> want;
  };
  // "aaaa" is 20 wide: one line. Two paragraphs: two lines.
  const std::vector<Case> cases{
      {"height only: one line", document("aaaa", AutoSize::height_only), geom::Rect{10, 20, 110, 32}},
      {"a line more grows by a line", document("aaaa\nbb", AutoSize::height_only), geom::Rect{10, 20, 110, 44}},
      {"reference point 6 keeps the bottom edge",
       with(document("aaaa\nbb", AutoSize::height_only), [](auto& o) { o.auto_size_ref = 6; }),
       geom::Rect{10, 56, 110, 80}},
      {"reference point 4 keeps the centre",
       with(document("aaaa\nbb", AutoSize::height_only), [](auto& o) { o.auto_size_ref = 4; }),
       geom::Rect{10, 38, 110, 62}},
      {"insets are added",
       with(document("aaaa", AutoSize::height_only), [](auto& o) { o.inset = {4, 0, 6, 0}; }),
       geom::Rect{10, 20, 110, 42}},
      {"minimum height 100 bounds the whole frame",
       with(document("aaaa", AutoSize::height_only),
            [](auto& o) {
              o.auto_size_use_min_height = true;
              o.auto_size_min_height = 100;
              o.inset = {4, 0, 6, 0};
            }),
       geom::Rect{10, 20, 110, 120}},
      {"minimum height unused without its flag",
       with(document("aaaa", AutoSize::height_only), [](auto& o) { o.auto_size_min_height = 100; }),
       geom::Rect{10, 20, 110, 32}},
      {"width only: the natural width", document("aaaa\naaaaaaaa", AutoSize::width_only),
       geom::Rect{10, 20, 50.01, 80}},
      {"height and width widens to the minimum width",
       with(document("aaaa", AutoSize::height_and_width),
            [](auto& o) {
              o.auto_size_use_min_width = true;
              o.auto_size_min_width = 150;
            }),
       geom::Rect{10, 20, 160, 32}},
      {"height only ignores the minimum width",
       with(document("aaaa", AutoSize::height_only),
            [](auto& o) {
              o.auto_size_use_min_width = true;
              o.auto_size_min_width = 150;
            }),
       geom::Rect{10, 20, 110, 32}},
      {"no line breaks: the longest line sets the width",
       with(document(std::string(30, 'a'), AutoSize::height_and_width), [](auto& o) { o.auto_size_no_line_breaks = true; }),
       geom::Rect{10, 20, 160.01, 32}},
      {"off", document("aaaa", AutoSize::off), std::nullopt},
      {"type on a path is never resized",
       with(document("aaaa", AutoSize::height_only), [](auto& o) { o.path = doc::PathType{}; }), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = fitted(c.d, k_last, k_story, compose);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
    if (!got) continue;
    EXPECT_NEAR(got->x0, c.want->x0, 1e-9) << c.name;
    EXPECT_NEAR(got->y0, c.want->y0, 1e-9) << c.name;
    EXPECT_NEAR(got->x1, c.want->x1, 1e-9) << c.name;
    EXPECT_NEAR(got->y1, c.want->y1, 1e-9) << c.name;
  }
}

TEST(AutoSizeFit, ChangesBelowATolerance) {
  FakeComposer fake;
  const Composer compose = std::ref(fake);
  for (const auto& [height, changes] : {std::pair{12.005, false}, std::pair{12.02, true}}) {
    doc::Document d = document("aaaa", AutoSize::height_only);
    d.update_item(k_last, [&](doc::Item& it) { it.path = geom::shapes::rectangle({10, 20, 110, 20 + height}); });
    EXPECT_EQ(fitted(d, k_last, k_story, compose).has_value(), changes) << height;
    EXPECT_EQ(fit(d, candidates(d, nullptr), compose), changes) << height;
  }
}

// With text wrap, a frame whose reference point moves its top meets the obstacles where the resize
// puts it: the fit holds the text there in the least height, and a second fit changes nothing.
TEST(AutoSizeFit, TrialsStandWhereTheResizePutsTheFrame) {
  struct Case {
    const char* name;
    unsigned ref;
    geom::Rect band;
    geom::Rect want;
  };
  // Eight lines of 12 in the frame at (10, 20)–(110, 80), whose centre is at y = 50.
  const Case cases[] = {
      // From the frame's top, the band below it pushes three lines below it (116 high); centred at
      // 112 the frame's lines all stand above it.
      {"centre, a band below the frame", 4, {0, 90, 200, 100}, {10, -6, 110, 106}},
      // The bottom kept at 80: three lines above the band over the frame leave room for the other
      // five below it.
      {"bottom, a band above the frame", 7, {0, 0, 200, 10}, {10, -36, 110, 80}},
      {"top, a band below the frame", 1, {0, 90, 200, 100}, {10, 20, 110, 136}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeComposer fake;
    const Composer compose = std::ref(fake);
    doc::Document d = with(document("a\na\na\na\na\na\na\na", AutoSize::height_only),
                           [&](auto& o) { o.auto_size_ref = k.ref; });
    doc::Item band = doc::Item::make(ItemId{30}, doc::LayerId{1}, doc::Shape::rectangle, geom::shapes::rectangle(k.band));
    band.wrap.make_mut().mode = doc::WrapMode::jump_object;
    d.spreads.make_mut()[0].make_mut().items.push_back(base::Shared<doc::Item>(std::move(band)));
    const auto got = fitted(d, k_last, k_story, compose);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->x0, k.want.x0, 1e-9);
    EXPECT_NEAR(got->x1, k.want.x1, 1e-9);
    EXPECT_NEAR(got->y0, k.want.y0, 0.01);
    EXPECT_NEAR(got->y1, k.want.y1, 0.01);
    EXPECT_NEAR(got->y1 - got->y0, k.want.height(), 0.01);
    ASSERT_TRUE(fit(d, candidates(d, nullptr), compose));
    // Fitted once, the passes after it change nothing.
    const geom::Rect now = d.item(k_last)->inner_bounds();
    EXPECT_NEAR(now.y0, got->y0, 1e-9);
    EXPECT_NEAR(now.y1, got->y1, 1e-9);
    EXPECT_FALSE(fitted(d, k_last, k_story, compose));
  }
  // Without obstacles a centred frame is measured by one trial, as a frame keeping its top is.
  FakeComposer fake;
  const doc::Document centred =
      with(document("a\na\na", AutoSize::height_only), [](auto& o) { o.auto_size_ref = 4; });
  const auto got = fitted(centred, k_last, k_story, std::ref(fake));
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (geom::Rect{10, 32, 110, 68}));
  EXPECT_EQ(fake.calls, 1);
}

TEST(AutoSizeFit, TwoColumnsSpreadTheText) {
  FakeComposer fake;
  const Composer compose = std::ref(fake);
  // Four one-line paragraphs in two columns of 44: two lines a column, 24 high.
  doc::Document d = with(document("aa\nbb\ncc\ndd", AutoSize::height_only), [](auto& o) { o.columns = 2; });
  const auto got = fitted(d, k_last, k_story, compose);
  ASSERT_TRUE(got);
  EXPECT_NEAR(got->height(), 24, 0.01);
  // One column takes all four lines.
  EXPECT_DOUBLE_EQ(fitted(document("aa\nbb\ncc\ndd", AutoSize::height_only), k_last, k_story, compose)->height(), 48);
}

TEST(AutoSizeFit, OnlyTheThreadsLastFrameAndItsOwnCoordinates) {
  FakeComposer fake;
  const Composer compose = std::ref(fake);
  doc::Document d = document("aaaa\nbb\ncc", AutoSize::height_only, true);
  EXPECT_FALSE(fitted(d, k_first, k_story, compose));
  // The first frame holds one line; the last the other two.
  EXPECT_DOUBLE_EQ(fitted(d, k_last, k_story, compose)->height(), 24);

  // A rotated frame keeps its transform; a collapsed path becomes a rectangle of the fitted size.
  doc::Document r = document("aaaa", AutoSize::height_only);
  const geom::Affine turn = geom::Affine::rotate(std::numbers::pi / 6);
  r.update_item(k_last, [&](doc::Item& it) { it.xf = turn; });
  ASSERT_TRUE(fit(r, candidates(r, nullptr), compose));
  EXPECT_EQ(r.item(k_last)->xf, turn);
  EXPECT_NEAR(r.item(k_last)->inner_bounds().height(), 12, 1e-9);

  doc::Document flat = document("aaaa\nbb", AutoSize::height_only);
  flat.update_item(k_last, [&](doc::Item& it) { it.path = geom::shapes::line({10, 20}, {110, 20}); });
  ASSERT_TRUE(fit(flat, candidates(flat, nullptr), compose));
  const geom::Rect b = flat.item(k_last)->inner_bounds();
  EXPECT_NEAR(b.height(), 24, 1e-9);
  EXPECT_NEAR(b.width(), 100, 1e-9);
  EXPECT_EQ(flat.item(k_last)->path, geom::shapes::rectangle({10, 20, 110, 44}));
}

TEST(AutoSizeFit, CandidatesAfterAnEdit) {
  const doc::Document before = document("aaaa", AutoSize::height_only);
  EXPECT_EQ(candidates(before, nullptr), (std::vector<Candidate>{{k_last, k_story}}));
  EXPECT_TRUE(candidates(before, &before).empty());
  EXPECT_TRUE(candidates(document("aaaa", AutoSize::off), nullptr).empty());
  // Edited text keeps the frame.
  doc::Document typed = before;
  doc::Story longer = doc::Story::with_text(k_story, "aaaab", doc::ParaFormat{});
  longer.frames = {k_last};
  typed.stories.make_mut().at(k_story) = base::Shared<doc::Story>(std::move(longer));
  EXPECT_EQ(candidates(typed, &before).size(), 1u);
  // Edits that change no style sheet, story or frame of the thread but reflow the text keep it.
  // A condition the text carries, hidden, reflows it; another the text does not carry does not.
  doc::Document with_condition = before;
  with_condition.conditions.push_back(doc::Condition{"Draft", {}, true});
  with_condition.conditions.push_back(doc::Condition{"Spare", {}, true});
  with_condition.story_mut(k_story)->format_chars(0, 2, [](doc::CharFormat& f) { f.over.set_conditions({"Draft"}); });
  doc::Document hidden = with_condition;
  hidden.conditions[0].visible = false;
  doc::Document spare_hidden = with_condition;
  spare_hidden.conditions[1].visible = false;
  doc::Document exceptions = before;
  exceptions.hyphenation_exceptions.mut().push_back("auto-size");
  doc::Document with_box = before;
  with_box.spreads.make_mut()[0].make_mut().items.push_back(base::Shared<doc::Item>(
      doc::Item::make(ItemId{30}, doc::LayerId{1}, doc::Shape::rectangle, geom::shapes::rectangle({0, 0, 5, 5}))));
  doc::Document moved = with_box;
  moved.update_item(ItemId{30}, [](doc::Item& it) { it.path = geom::shapes::rectangle({0, 10, 5, 15}); });
  doc::Document with_wrap = with_box;
  with_wrap.update_item(ItemId{30}, [](doc::Item& it) { it.wrap.make_mut().mode = doc::WrapMode::bounding_box; });
  doc::Document wrap_moved = with_wrap;
  wrap_moved.update_item(ItemId{30}, [](doc::Item& it) { it.path = geom::shapes::rectangle({0, 10, 5, 15}); });
  // Footnotes are numbered across stories: a note added to a story before this one (story 4, in a
  // frame on the same page) renumbers this story's notes; only a story with notes reads the numbering.
  doc::Document two_stories = before;
  {
    doc::Item earlier = frame_item(ItemId{40}, {10, 200, 110, 260}, AutoSize::off);
    earlier.content.text_frame_mut()->story = StoryId{4};
    two_stories.spreads.make_mut()[0].make_mut().items.push_back(base::Shared<doc::Item>(std::move(earlier)));
    doc::Story s4 = doc::Story::with_text(StoryId{4}, "x", doc::ParaFormat{});
    s4.frames = {ItemId{40}};
    two_stories.stories.make_mut().emplace(StoryId{4}, std::move(s4));
  }
  const auto add_note = [](doc::Document d, StoryId id) {
    EXPECT_TRUE(d.stories.make_mut().at(id).make_mut().insert_note(0, "n", doc::ParaFormat{}));
    return d;
  };
  ASSERT_LT(two_stories.footnote_start(StoryId{4}), add_note(two_stories, StoryId{4}).footnote_start(k_story));
  const doc::Document noted = add_note(two_stories, k_story);
  const doc::Document noted_earlier = add_note(noted, StoryId{4});
  const doc::Document earlier_only = add_note(two_stories, StoryId{4});
  const doc::Document earlier_twice = add_note(earlier_only, StoryId{4});
  // A chapter-number variable shows the document's chapter label.
  const auto with_chapter = [](std::string text, std::uint32_t chapter) {
    doc::Document d = document("", AutoSize::height_only);
    text += base::utf8::encode(*doc::vars::var_char(0));
    doc::Story marked = doc::Story::with_text(k_story, doc::MarkedText{text}, doc::ParaFormat{});
    marked.frames = {k_last};
    d.stories.make_mut().at(k_story) = base::Shared<doc::Story>(std::move(marked));
    d.text_variables =
        base::Shared<doc::TextVariableList>({doc::TextVariable::make("Chapter", doc::var_kind::ChapterNumber{})});
    d.settings.chapter_number = chapter;
    return d;
  };
  const doc::Document chapter_1 = with_chapter("Chapter ", 1), chapter_1000 = [&] {
    doc::Document d = chapter_1;
    d.settings.chapter_number = 1000;
    return d;
  }();
  const doc::Document plain_1 = document("Chapter", AutoSize::height_only), plain_1000 = [&] {
    doc::Document d = plain_1;
    d.settings.chapter_number = 1000;
    return d;
  }();
  // Another story that does not lie on the thread's spreads changes nothing here.
  doc::Document other = with_box;
  other.stories.make_mut().emplace(StoryId{6}, doc::Story::with_text(StoryId{6}, "x", doc::ParaFormat{}));
  doc::Document other_typed = other;
  other_typed.stories.make_mut().at(StoryId{6}) =
      base::Shared<doc::Story>(doc::Story::with_text(StoryId{6}, "xy", doc::ParaFormat{}));
  struct Case {
    const char* name;
    const doc::Document* now;
    const doc::Document* earlier;
    std::size_t kept;
  };
  for (const Case& c : {Case{"a condition hidden", &hidden, &with_condition, 1},
                        Case{"a condition the text does not carry hidden", &spare_hidden, &with_condition, 0},
                        Case{"hyphenation exceptions", &exceptions, &before, 1},
                        Case{"a wrapping item moved on the thread's spread", &wrap_moved, &with_wrap, 1},
                        Case{"an item without wrap moved on the thread's spread", &moved, &with_box, 0},
                        Case{"notes renumbered by an earlier story's note", &noted_earlier, &noted, 1},
                        Case{"an earlier story's note, no notes here", &earlier_twice, &earlier_only, 0},
                        Case{"the chapter number a variable shows", &chapter_1000, &chapter_1, 1},
                        Case{"the chapter number, shown nowhere", &plain_1000, &plain_1, 0},
                        Case{"another story typed into", &other_typed, &other, 0}}) {
    EXPECT_EQ(candidates(*c.now, c.earlier).size(), c.kept) << c.name;
  }
}

TEST(AutoSizeFit, SessionStep) {
  FakeComposer fake;
  const auto step = autosize_seam(std::ref(fake));
  const doc::Document before = document("aaaa", AutoSize::height_only);
  const auto refitted = step(before, nullptr);
  ASSERT_TRUE(refitted);
  EXPECT_NEAR(refitted->item(k_last)->inner_bounds().height(), 12, 1e-9);
  EXPECT_NEAR(before.item(k_last)->inner_bounds().height(), 60, 1e-9);
  // Refitted once, nothing changes: no new value, and nothing composed for an unchanged document.
  EXPECT_FALSE(step(*refitted, nullptr));
  fake.calls = 0;
  EXPECT_FALSE(step(*refitted, &*refitted));
  EXPECT_EQ(fake.calls, 0);
}

// With the real composer: the fitted frame ends at its last line's bottom, and the text fits there.
// Line placement fits a plain line (no footnotes, nothing anchored in it) by its baseline alone,
// within 0.01 of the column bottom, so a shorter frame still holds the text down to that point and
// one 0.02 below it does not.
TEST(AutoSizeFit, RealComposerFitsTheText) {
  Seams seams;
  fill_compose_seams(seams);
  const doc::Document before =
      document("A few words that take more than one line in a frame of one hundred points.\nAnd more.",
               AutoSize::height_only);
  const auto refitted = seams.autosize(before, nullptr);
  ASSERT_TRUE(refitted);
  const double top = refitted->item(k_last)->inner_bounds().y0;
  const auto composed_at = [&](double height) {
    doc::Document d = *refitted;
    const geom::Rect b = d.item(k_last)->inner_bounds();
    EXPECT_TRUE(resize(d, k_last, {b.x0, b.y0, b.x1, b.y0 + height}));
    const auto specs = compose::frame_specs(d, k_story);
    return compose::compose(d, *d.story(k_story), specs, {});
  };
  const double h = refitted->item(k_last)->inner_bounds().height();
  const compose::ComposedStory at = composed_at(h);
  ASSERT_FALSE(at.is_overset());
  ASSERT_GE(at.frames.back().lines.size(), 2u);
  const compose::Line& last = at.frames.back().lines.back();
  EXPECT_NEAR(at.frames.back().depth, h, 1e-9);
  EXPECT_NEAR(h, last.baseline + last.descent - top, 1e-9);
  // The height below which placement stops fitting the last line.
  const double stop = last.baseline - top - 0.01;
  for (const auto& [height, overset] : {std::pair{stop + 0.001, false}, std::pair{stop - 0.02, true}}) {
    const compose::ComposedStory c = composed_at(height);
    EXPECT_EQ(c.is_overset(), overset) << height;
    if (!overset) {
      EXPECT_DOUBLE_EQ(c.frames.back().lines.back().baseline, last.baseline);
    }
  }
  // The inspection seams see the same composition.
  const auto fit = seams.compose_story(*refitted, k_story);
  ASSERT_TRUE(fit);
  EXPECT_FALSE(fit->overset);
  EXPECT_GE(fit->lines, 2u);
  const auto cache = seams.new_cache();
  const auto cached = seams.cached_story(*cache, *refitted, k_story);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->lines, fit->lines);
}

// With the real composer, a centred frame above a wrap band: the session's step fits it once and
// then leaves it; the frame holds the text down to its lowest line's bottom, and one 0.02 shorter,
// centred on the same point, does not.
TEST(AutoSizeFit, RealComposerSettlesBesideAWrapBand) {
  Seams seams;
  fill_compose_seams(seams);
  doc::Document before = with(
      document("A few words that take more than one line in a frame of one hundred points, and then some "
               "more words that run on over several more lines of the frame.\nAnd a second paragraph "
               "after them, long enough for two lines.",
               AutoSize::height_only),
      [](auto& o) { o.auto_size_ref = 4; });
  doc::Item band = doc::Item::make(ItemId{30}, doc::LayerId{1}, doc::Shape::rectangle,
                                   geom::shapes::rectangle({0, 88, 200, 100}));
  band.wrap.make_mut().mode = doc::WrapMode::jump_object;
  before.spreads.make_mut()[0].make_mut().items.push_back(base::Shared<doc::Item>(std::move(band)));
  const auto refitted = seams.autosize(before, nullptr);
  ASSERT_TRUE(refitted);
  EXPECT_FALSE(seams.autosize(*refitted, nullptr)) << "a second fit moved the frame";
  const geom::Rect b = refitted->item(k_last)->inner_bounds();
  EXPECT_NEAR((b.y0 + b.y1) / 2, 50, 1e-9);
  const auto holds = [&](double shorter) {
    doc::Document d = *refitted;
    EXPECT_TRUE(resize(d, k_last, {b.x0, b.y0 + shorter / 2, b.x1, b.y1 - shorter / 2}));
    const auto specs = compose::frame_specs(d, k_story);
    const compose::ComposedStory c = compose::compose(d, *d.story(k_story), specs, {});
    return !c.is_overset() && c.frames.back().depth <= b.height() - shorter + 0.01;
  };
  EXPECT_TRUE(holds(0));
  EXPECT_FALSE(holds(0.02));
  // The band matters here: from the frame's top it sets the text otherwise.
  doc::Document top = before;
  options(top, k_last).auto_size_ref = 1;
  const auto from_top = seams.autosize(top, nullptr);
  ASSERT_TRUE(from_top);
  EXPECT_GT(std::fabs(from_top->item(k_last)->inner_bounds().height() - b.height()), 1.0);
}

}  // namespace
}  // namespace vt::engine::autosize
