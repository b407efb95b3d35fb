#include "compose/place_lines.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/fault.h"
#include "compose/cache.h"
#include "compose/composed.h"
#include "compose/frame_record.h"
#include "compose/justify.h"
#include "compose/outline.h"
#include "compose/styles.h"
#include "compose/tests/paragraph.h"
#include "compose/tests/spreads.h"
#include "compose/tests/test_fonts.h"
#include "doc/anchored.h"
#include "doc/document.h"
#include "doc/story.h"
#include "geom/bezpath.h"

namespace vt::compose::place {
namespace {

// Every word is "aaaa" (20 pt); in a column 50 wide, lines hold two words. Each glyph measures
// ascent 8, descent 2, leading 12, typographic ascent 9, cap height 7, x height 5.
std::u32string words(std::size_t n) {
  std::u32string s;
  for (std::size_t i = 0; i < n; ++i) s += i ? U" aaaa" : U"aaaa";
  return s;
}

struct Frame {
  double height = 48;
  std::uint32_t columns = 1;
  std::optional<std::uint64_t> page = 0;
};

struct ParaSpec {
  std::u32string text;
  doc::ParaProps props = {};
  bool span = false;
};

doc::ParaProps greedy_props() {
  doc::ParaProps p;
  p.composer = doc::Composer::single_line;
  return p;
}

doc::Document two_spreads() {
  doc::Document d;
  for (int s = 0; s < 2; ++s) d.spreads.make_mut().emplace_back(testing::two_page_spread());
  return d;
}

testing::DocumentFonts& font_env() {
  static testing::DocumentFonts e({testing::load_shared_face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Sans")});
  return e;
}

struct Fixture {
  doc::Document document = two_spreads();
  std::string text;
  doc::Story story;
  cache::ComposeOptions options;
  std::vector<FrameSpec> frames;
  std::vector<std::vector<geom::Rect>> columns;
  ComposedStory result;
  Cursor cursor;
  notes::Notes notes;
  StyleTable styles{[](std::string_view) { return true; }};
  Saved saved;
  Budgets budgets;
  Trials trials;
  std::vector<ParaInfo> infos;
  std::vector<std::unique_ptr<prep::PreparedPara>> paras;
  std::vector<bool> span;
  /// The composed frames and the cursor as each paragraph last began.
  std::vector<std::pair<std::vector<FrameText>, Cursor>> at_start;

  static std::string encode(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (ch >> 12));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
  }
  static std::string utf8(const std::vector<ParaSpec>& ps) {
    std::string t;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      if (i) t += '\n';
      for (const char32_t ch : ps[i].text) t += encode(ch);
    }
    return t;
  }

  // The story of `t`, each U+E00A a footnote reference whose note holds one line, each U+E00E an
  // anchored object.
  static doc::Story with_notes(const std::string& t) {
    const std::string mark = encode(notes::k_footnote_mark);
    const std::string object = encode(U'\uE00E');
    std::string plain;
    std::vector<std::pair<std::size_t, bool>> at;
    for (std::size_t i = 0; i < t.size();) {
      if (t.compare(i, mark.size(), mark) == 0 || t.compare(i, object.size(), object) == 0) {
        at.emplace_back(i, t.compare(i, mark.size(), mark) == 0);
        i += mark.size();
      } else {
        plain += t[i++];
      }
    }
    doc::Story s = doc::Story::with_text(doc::StoryId{1}, plain, doc::ParaFormat{});
    for (const auto& [i, note] : at) {
      if (note) VT_CHECK(s.insert_note(i, "note", doc::ParaFormat{}).has_value(), "no note");
      else s.insert_object(i, base::Shared<doc::AnchoredObject>{});
    }
    VT_CHECK(s.len() == t.size(), "the note marks are not where the text has them");
    return s;
  }
  // A note's composition: one line, baseline 9, leading 12, descent 3.
  static ComposedStory one_line_notes(const doc::Document&, const doc::Story&, std::span<const FrameSpec>,
                                      const cache::ComposeOptions&) {
    ComposedStory c;
    c.frames.resize(1);
    Line l;
    l.baseline = 9;
    l.leading = 12;
    l.descent = 3;
    c.frames[0].lines.push_back(l);
    return c;
  }

  Fixture(const std::vector<ParaSpec>& ps, const std::vector<Frame>& fs, bool rtl = false, double width = 50)
      : text(utf8(ps)),
        story(with_notes(text)),
        notes(document, story, one_line_notes),
        saved(ps.size()) {
    for (const Frame& f : fs) {
      FrameSpec spec;
      spec.page = f.page;
      spec.rect = geom::Rect{0, 0, width * f.columns, f.height};
      spec.options.columns = f.columns;
      spec.options.gutter = 0;
      spec.options.first_baseline = doc::FirstBaseline::fixed;
      spec.options.first_baseline_min = 12;
      frames.push_back(spec);
    }
    columns = frame_columns(frames, rtl);
    result.frames.resize(frames.size());
    std::uint64_t at = 0;
    std::size_t objects = 0;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      auto p = std::make_unique<prep::PreparedPara>();
      testing::Para g = testing::para(ps[i].text);
      std::uint64_t byte = at;
      for (shape::Glyph& x : g.glyphs) {
        x.ascent = 8, x.descent = 2, x.leading = 12, x.typo_ascent = 9, x.cap_height = 7, x.x_height = 5;
        x.text_start = byte;
        x.text_len = encode(x.ch).size();
        byte += x.text_len;
        if (x.ch == U'\uE00E') {
          shape::ObjectSpec o;
          o.inline_object = true;
          o.index = p->ctx.objects.size() + objects;
          p->ctx.objects[x.text_start] = o;
        }
      }
      objects += p->ctx.objects.size();
      p->index = i;
      p->start = at;
      p->end = at + utf8({ps[i]}).size();
      p->props = ps[i].props;
      p->base.size = 10;
      p->leading = 12;
      p->glyphs = std::move(g.glyphs);
      p->hyph = std::move(g.hyph);
      p->spacing = justify::spacing_for(p->props, doc::OpticalMargin{}, 10);
      at = p->end + 1;
      paras.push_back(std::move(p));
      span.push_back(ps[i].span);
    }
    at_start.resize(ps.size());
  }

  Context context(std::size_t i) {
    return Context{document, story, text,    frames, columns, *font_env().fonts, options,
                   result,   cursor, notes, styles, saved,   budgets,       std::span(infos).first(i),
                   paras.size(), &trials};
  }

  // What the story composer does around line placement, reduced to what these tests need.
  std::vector<Outcome> run() {
    std::vector<Outcome> outcomes;
    prep::Carry carry;
    std::size_t i = 0;
    for (std::size_t steps = 0; i < paras.size() && steps < 10'000; ++steps) {
      infos.resize(i);
      // As the driver does, a paragraph that begins again drops the snapshots of those after it.
      for (std::size_t j = i; j < paras.size(); ++j) saved.snapshots[j].reset(), saved.notes[j].reset();
      Context c = context(i);
      save(c, i, carry);
      at_start[i] = {result.frames, cursor};
      const bool at_top = !cursor.has_line;
      const Outcome o = place_paragraph_lines(c, Paragraph{*paras[i], span[i], at_top}, carry);
      outcomes.push_back(o);
      if (o.tag == Tag::rewound) {
        i = o.para;
        continue;
      }
      if (o.tag != Tag::placed) break;
      const doc::ParaProps& p = paras[i]->props;
      infos.push_back(ParaInfo{cursor.frame, cursor.column, o.lines, o.lines_before_last, p.keep_first, p.keep_last,
                               p.keep_with_next, at_top, p.keep_lines_together, p.keep_all_lines});
      ++i;
    }
    return outcomes;
  }

  // (frame, column, baseline) of each line of paragraph `para`.
  std::vector<std::tuple<std::size_t, std::uint32_t, double>> lines_of(std::size_t para) const {
    std::vector<std::tuple<std::size_t, std::uint32_t, double>> out;
    for (std::size_t f = 0; f < result.frames.size(); ++f)
      for (const Line& l : result.frames[f].lines)
        if (l.para == para) out.emplace_back(f, l.column, l.baseline);
    return out;
  }
  std::vector<std::uint32_t> columns_of(std::size_t para) const {
    std::vector<std::uint32_t> out;
    for (const auto& [f, c, b] : lines_of(para)) out.push_back(static_cast<std::uint32_t>(f * 10 + c));
    return out;
  }
};

// [SECTION] Where lines go

TEST(PlaceLines, FitsWithinAHundredthOfAPointOfTheBottom) {
  struct Case {
    double over;
    std::vector<std::uint32_t> columns;
  };
  // Baselines 12, 24, 36 and 48; the fourth stands `over` below the bottom.
  for (const Case& c : {Case{0.0, {0, 0, 0, 0, 1}}, Case{0.005, {0, 0, 0, 0, 1}}, Case{0.0099, {0, 0, 0, 0, 1}},
                        Case{0.011, {0, 0, 0, 1, 1}}, Case{0.02, {0, 0, 0, 1, 1}}}) {
    SCOPED_TRACE(c.over);
    Fixture s({{words(10), greedy_props()}}, {{48 - c.over, 2}});
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::placed);
    EXPECT_EQ(s.columns_of(0), c.columns);
    const auto lines = s.lines_of(0);
    const std::size_t in_first = c.columns[3] == 0 ? 4 : 3;
    EXPECT_DOUBLE_EQ(std::get<2>(lines[in_first - 1]), 12.0 * static_cast<double>(in_first));
    EXPECT_DOUBLE_EQ(std::get<2>(lines[in_first]), 12);
    EXPECT_EQ(o[0].lines, 5u);
    EXPECT_EQ(o[0].lines_before_last, c.columns[3] == 0 ? 4u : 3u);
  }
}

TEST(PlaceLines, TheDescentCountsInPathFramesAndBesideObjects) {
  struct Case {
    std::string_view name;
    bool path;
    bool object;
    std::vector<std::uint32_t> columns;
  };
  // The fourth baseline stands at the bottom; only a counted descent moves its line on.
  for (const Case& c : {Case{"plain", false, false, {0, 0, 0, 0}}, Case{"on a path", true, false, {0, 0, 0, 1}},
                        Case{"an object in the line", false, true, {0, 0, 0, 1}}}) {
    SCOPED_TRACE(c.name);
    std::u32string text = words(8);
    if (c.object) text += U'\uE00E';
    Fixture s({{text, greedy_props()}}, {{48, 2}});
    if (c.path) s.frames[0].options.path = doc::PathType{};
    s.run();
    EXPECT_EQ(s.columns_of(0), c.columns);
  }
}

TEST(PlaceLines, FirstBaselineRules) {
  struct Case {
    doc::FirstBaseline rule;
    double minimum;
    std::optional<double> y;
    double baseline;
  };
  using FB = doc::FirstBaseline;
  for (const Case& c : {Case{FB::fixed, 12, {}, 12}, Case{FB::fixed, 0, {}, 0}, Case{FB::leading, 0, {}, 12},
                        Case{FB::ascent, 0, {}, 9}, Case{FB::cap_height, 0, {}, 7}, Case{FB::x_height, 0, {}, 5},
                        Case{FB::ascent, 20, {}, 20}, Case{FB::fixed, 12, 30, 42}, Case{FB::fixed, 12, -5, 12},
                        Case{FB::fixed, 12, 500, 60}}) {
    SCOPED_TRACE(static_cast<int>(c.rule) * 1000 + c.minimum);
    Fixture s({{words(4), greedy_props()}}, {{60, 1}});
    s.frames[0].options.first_baseline = c.rule;
    s.frames[0].options.first_baseline_min = c.minimum;
    s.cursor.y = c.y;
    const std::vector<Outcome> o = s.run();
    ASSERT_FALSE(o.empty());
    if (c.baseline + 12 > 60.01) {
      // A position at the bottom leaves no room: the line goes on past the last frame.
      EXPECT_EQ(o.back().tag, Tag::overset);
      continue;
    }
    EXPECT_EQ(o.back().tag, Tag::placed);
    EXPECT_DOUBLE_EQ(o.back().baseline, c.baseline);
    EXPECT_DOUBLE_EQ(std::get<2>(s.lines_of(0)[1]), c.baseline + 12);
  }
}

TEST(PlaceLines, BreakCharactersMoveTheRestOfTheParagraph) {
  struct Case {
    char32_t ch;
    std::size_t frame;
    std::uint32_t column;
  };
  // Frame 0 on page 0 (number 1) with two columns, frame 1 on page 0, frame 2 on page 1 (number 2),
  // frame 3 on page 2 (number 3).
  for (const Case& c : {Case{U'\uE002', 0, 1}, Case{U'\uE003', 1, 0}, Case{U'\uE004', 2, 0}, Case{U'\uE011', 3, 0},
                        Case{U'\uE012', 2, 0}}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.ch));
    std::u32string text = U"aaaa aaaa aaaa";
    text += c.ch;
    text += U"aaaa aaaa";
    Fixture s({{text, greedy_props()}}, {{48, 2, 0}, {48, 1, 0}, {48, 1, 1}, {48, 1, 2}});
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::placed);
    const auto lines = s.lines_of(0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::get<0>(lines[1]), 0u);
    EXPECT_EQ(std::get<0>(lines[2]), c.frame);
    EXPECT_EQ(std::get<1>(lines[2]), c.column);
    EXPECT_DOUBLE_EQ(std::get<2>(lines[2]), 12);
    EXPECT_EQ(o[0].lines_before_last, 2u);
    // The line after the break starts with the text after the break character.
    const Line& after = s.result.frames[c.frame].lines.back();
    EXPECT_EQ(after.start, 17u);
    EXPECT_EQ(after.end, s.story.len());
    EXPECT_TRUE(after.para_last);
    EXPECT_FALSE(after.para_first);
  }
}

TEST(PlaceLines, RightToLeftColumnsAndSpans) {
  {
    Fixture s({{words(6), greedy_props()}}, {{24, 2}}, /*rtl=*/true);
    s.run();
    const std::vector<Line>& lines = s.result.frames[0].lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].x0, 50);  // the right column is filled first
    EXPECT_EQ(lines[2].x0, 0);
  }
  {
    doc::ParaProps p = greedy_props();
    p.span_columns = doc::SpanColumns::span(0);
    Fixture s({{words(6), p, /*span=*/true}}, {{48, 2}});
    s.run();
    const std::vector<Line>& lines = s.result.frames[0].lines;
    ASSERT_EQ(lines.size(), 2u);  // four words to a line across both columns
    EXPECT_EQ(lines[0].x0, 0);
    EXPECT_EQ(lines[0].x1, 100);
  }
}

TEST(PlaceLines, SplitRegionsStartLevelAndKeepTheirLimit) {
  using Row = std::tuple<std::uint32_t, double, double>;  // column, x0, baseline
  struct Case {
    std::optional<double> limit;
    std::vector<Row> lines;
  };
  // A limit no trial searches holds the first sub-column and is lifted in the last, which then fills.
  for (const Case& c : {Case{{}, {{0, 0, 12}, {0, 0, 24}, {0, 0, 36}, {0, 0, 48}, {0, 55, 12}, {0, 55, 24}}},
                        Case{30, {{0, 0, 12}, {0, 0, 24}, {0, 55, 12}, {0, 55, 24}, {0, 55, 36}, {0, 55, 48}}}}) {
    SCOPED_TRACE(c.limit.value_or(-1));
    // Two sub-columns 45 wide with a gutter of 10 in each 100-wide column.
    Fixture s({{words(12), greedy_props()}}, {{48, 2}}, false, 100);
    SplitState split;
    split.count = 2;
    split.inside_gutter = 10;
    split.para_start = s.cursor.line_state();
    s.cursor.split = split;
    if (c.limit) set_limit(s.cursor.split_limits, SplitKey{{0, 0, 0}}, true, *c.limit);
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.back().tag, Tag::placed);
    std::vector<Row> got;
    for (const Line& l : s.result.frames[0].lines) {
      got.emplace_back(l.column, l.x0, l.baseline);
      EXPECT_EQ(l.x1 - l.x0, 45);
    }
    EXPECT_EQ(got, c.lines);
  }
}

TEST(PlaceLines, LinesStayAboveTheirFootnotes) {
  std::u32string text = U"aaaa aaaa aaaa";
  text += notes::k_footnote_mark;
  text += U" aaaa aaaa aaaa aaaa aaaa";
  Fixture s({{text, greedy_props()}}, {{48, 2}});
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.back().tag, Tag::placed);
  ASSERT_EQ(s.notes.placed().size(), 1u);
  EXPECT_EQ(s.notes.placed()[0].frame, 0u);
  EXPECT_EQ(s.notes.placed()[0].column, 0u);
  const geom::Rect area = *s.notes.area(s.columns[0], 0);
  const double reserved = s.notes.reserve(s.document, notes::AreaRef{s.frames[0], 0, 0, area}, {}, s.options);
  EXPECT_GE(reserved, 12);
  std::size_t in_first = 0;
  for (const Line& l : s.result.frames[0].lines) {
    if (l.column != 0) continue;
    ++in_first;
    // With notes in the column the descent counts.
    EXPECT_LE(l.baseline + l.descent, 48 - reserved + k_fit_tolerance);
  }
  EXPECT_GE(in_first, 2u);  // the reference is on the second line
  EXPECT_LT(in_first, 4u);

  // Without the reference the same text fills the column.
  Fixture plain({{words(8), greedy_props()}}, {{48, 2}});
  plain.run();
  EXPECT_EQ(plain.columns_of(0), (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

TEST(PlaceLines, FramesRunningOut) {
  {
    Fixture s({{words(10), greedy_props()}}, {{24, 1}});
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::overset);
    EXPECT_EQ(o[0].position, 20u);  // the fifth word, after two lines of two
    EXPECT_EQ(s.result.overset, 20u);
  }
  {
    Fixture s({{words(2), greedy_props()}}, {{24, 1}});
    s.cursor.frame = 1;
    Context c = s.context(0);
    prep::Carry carry;
    const Paragraph p{*s.paras[0], false, true};
    EXPECT_EQ(place_paragraph_lines(c, p, carry).tag, Tag::overset);
    s.paras[0]->glyphs.clear();
    s.paras[0]->hyph.clear();
    s.paras[0]->start = s.paras[0]->end = s.story.len();
    EXPECT_EQ(place_paragraph_lines(c, p, carry).tag, Tag::no_frames);
  }
}

TEST(PlaceLines, BrokenStateIsAFault) {
  Fixture s({{words(2), greedy_props()}}, {{24, 1}});
  s.result.frames.clear();
  Context c = s.context(0);
  prep::Carry carry;
  EXPECT_THROW((void)place_paragraph_lines(c, Paragraph{*s.paras[0]}, carry), base::Fault);
  s.result.frames.resize(1);
  s.paras[0]->hyph.pop_back();
  EXPECT_THROW((void)place_paragraph_lines(c, Paragraph{*s.paras[0]}, carry), base::Fault);
  EXPECT_THROW(rewind(c, 5, carry), base::Fault);
}

// [SECTION] Trials

TEST(PlaceLines, TrialLimitsFailOnlyWhereTextLeavesTheFrame) {
  struct Case {
    std::string_view name;
    /// The limit of frame 0 before composing, and the trial searching it (low, high, retries left).
    double limit;
    std::optional<std::tuple<double, double, std::uint64_t>> trial;
    std::vector<Tag> tags;
    std::vector<std::uint32_t> columns;
    /// The limit stored at the end, and the trial's state.
    double stored;
    std::optional<TrialState> state;
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Twelve words make six lines; a column holds four, or two under a limit of 24.
  const std::vector<Case> cases = {
      {"a limit no trial searches is lifted in the last column", 24, {}, {Tag::placed},
       {0, 0, 1, 1, 1, 1}, inf, {}},
      {"the trial's limit fails in the last column and is raised", 24, {{0, 48, 5}}, {Tag::rewound, Tag::placed},
       {0, 0, 0, 1, 1, 1}, 36, TrialState::searching},
      {"without retries the trial gives up and lifts its limit", 24, {{0, 48, 0}}, {Tag::rewound, Tag::placed},
       {0, 0, 0, 0, 1, 1}, inf, TrialState::given_up},
      {"a limit at the bottom holds nothing back", 48, {}, {Tag::placed}, {0, 0, 0, 0, 1, 1}, 48, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture s({{words(12), greedy_props()}}, {{48, 2}});
    set_limit(s.cursor.limits, SpanKey{{0, 0}}, true, c.limit);
    if (c.trial) {
      s.trials.span = Trial<2>{SpanKey{{0, 0}}, std::get<0>(*c.trial), std::get<1>(*c.trial)};
      s.trials.span_budget = std::get<2>(*c.trial);
    }
    const std::vector<Outcome> o = s.run();
    std::vector<Tag> tags;
    for (const Outcome& x : o) tags.push_back(x.tag);
    EXPECT_EQ(tags, c.tags);
    EXPECT_EQ(s.columns_of(0), c.columns);
    // The limit set before the rewind is the one composed under after it.
    EXPECT_EQ(limit_of(s.cursor.limits, SpanKey{{0, 0}}), c.stored);
    EXPECT_EQ(s.trials.span ? std::optional(s.trials.span->state) : std::nullopt, c.state);
    EXPECT_EQ(s.trials.span_retries, c.trial ? 1u : 0u);
  }
}

TEST(PlaceLines, FramesRunningOutFailTheActiveTrialWithinItsBudget) {
  for (const std::uint64_t budget : {0u, 2u}) {
    SCOPED_TRACE(budget);
    Fixture s({{words(10), greedy_props()}}, {{24, 1}});
    s.trials.split = Trial<3>{SplitKey{{0, 0, 0}}, 0, 24};
    s.trials.split_budget = budget;
    const std::vector<Outcome> o = s.run();
    // Each retry within the budget, then giving up, restarts; a trial that gave up lets the text overset.
    ASSERT_EQ(o.size(), budget + 2);
    for (std::size_t i = 0; i + 1 < o.size(); ++i) EXPECT_EQ(o[i].tag, Tag::rewound);
    EXPECT_EQ(o.back().tag, Tag::overset);
    EXPECT_EQ(s.trials.split_retries, budget + 1);
    EXPECT_EQ(s.budgets.trial, budget + 1);
    EXPECT_EQ(s.trials.split->state, TrialState::given_up);
  }
}

// [SECTION] Wrap, grid and anchored objects

wrap::Exclusion obstacle(const geom::Rect& r, doc::WrapMode mode = doc::WrapMode::bounding_box) {
  wrap::Exclusion e;
  e.bounds = r;
  e.mode = mode;
  return e;
}

using Slot = std::tuple<std::uint32_t, double, double, double>;  // column, x0, x1, baseline

std::vector<Slot> slots_of(const Fixture& s) {
  std::vector<Slot> out;
  for (const Line& l : s.result.frames[0].lines) out.emplace_back(l.column, l.x0, l.x1, l.baseline);
  return out;
}

// The index of the first line with an inked glyph outside its slot; the line count when none.
std::size_t first_overflow(const Fixture& s) {
  const std::vector<Line>& lines = s.result.frames[0].lines;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const PlacedGlyph& g : lines[i].glyphs)
      if (g.inked && (g.x < lines[i].x0 - 0.01 || g.x + g.advance > lines[i].x1 + 0.01)) return i;
  return lines.size();
}

TEST(PlaceLines, LinesWrapAroundObstacles) {
  using M = doc::WrapMode;
  struct Case {
    std::string_view name;
    wrap::Exclusion ex;
    std::vector<Slot> lines;
  };
  // Columns 100 wide hold four words a line; beside the obstacle, two.
  const std::vector<Case> cases = {
      {"beside a box", obstacle({0, 14, 50, 30}), {{0, 0, 100, 12}, {0, 50, 100, 24}, {0, 50, 100, 36}, {0, 0, 100, 48}}},
      {"below a jump object", obstacle({0, 14, 100, 30}, M::jump_object), {{0, 0, 100, 12}, {0, 0, 100, 38}, {0, 0, 100, 50}}},
      {"to the next column", obstacle({0, 14, 50, 30}, M::jump_to_next_column),
       {{0, 0, 100, 12}, {1, 100, 200, 12}, {1, 100, 200, 24}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture s({{words(12), greedy_props()}}, {{60, 2}}, false, 100);
    s.frames[0].exclusions = {c.ex};
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::placed);
    EXPECT_EQ(slots_of(s), c.lines);
    EXPECT_EQ(first_overflow(s), c.lines.size());
    EXPECT_EQ(o[0].rebreaks, 0u);
  }
}

TEST(PlaceLines, LinesFollowTheFrameOutline) {
  // An L: 100 wide down to 30, 50 wide below. A line's band from ascent to descent must lie inside.
  geom::BezPath ell;
  ell.move_to({0, 0});
  for (const geom::Point p : {geom::Point{100, 0}, {100, 30}, {50, 30}, {50, 60}, {0, 60}}) ell.line_to(p);
  ell.close_path();
  Fixture s({{words(12), greedy_props()}}, {{60, 1}}, false, 100);
  s.frames[0].outline = std::make_shared<const outline::FrameOutline>(*outline::FrameOutline::make(ell, 0));
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].tag, Tag::placed);
  EXPECT_EQ(slots_of(s), (std::vector<Slot>{{0, 0, 100, 12}, {0, 0, 100, 24}, {0, 0, 50, 36}, {0, 0, 50, 48}}));
  EXPECT_EQ(first_overflow(s), 4u);
  EXPECT_EQ(o[0].rebreaks, 0u);
}

TEST(PlaceLines, SlotWidthsFeedBackIntoTheBreaks) {
  struct Case {
    double cut;
    std::uint32_t rebreaks;
    std::vector<Slot> lines;
  };
  // At size 5 the slots ahead are looked up with a line 4 tall, which misses an obstacle 7 above
  // the second baseline that the real line, 8 tall, meets.
  const std::vector<Case> cases = {
      {50, 1, {{0, 0, 100, 12}, {0, 50, 100, 24}, {0, 0, 100, 36}, {0, 0, 100, 48}}},
      {0.6, 1, {{0, 0, 100, 12}, {0, 0.6, 100, 24}, {0, 0, 100, 36}}},
      {0.4, 0, {{0, 0, 100, 12}, {0, 0.4, 100, 24}, {0, 0, 100, 36}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    Fixture s({{words(12), greedy_props()}}, {{60, 1}}, false, 100);
    s.paras[0]->base.size = 5;
    s.frames[0].exclusions = {obstacle({0, 15, c.cut, 17})};
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].rebreaks, c.rebreaks);
    EXPECT_EQ(slots_of(s), c.lines);
    EXPECT_EQ(first_overflow(s), c.lines.size());
  }
}

TEST(PlaceLines, WidthRebreaksStopAtTheirBudget) {
  // Every line meets a stripe the slots ahead miss: each would be broken again.
  constexpr std::size_t lines = 300;
  Fixture s({{words(2 * lines), greedy_props()}}, {{12.0 * lines + 12, 1}}, false, 100);
  s.paras[0]->base.size = 5;
  for (std::size_t k = 1; k <= lines; ++k) {
    const double b = 12.0 * static_cast<double>(k);
    s.frames[0].exclusions.push_back(obstacle({0, b - 7, 50, b - 6}));
  }
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].tag, Tag::placed);
  EXPECT_EQ(o[0].rebreaks, 256u);
  // Lines 0 to 255 were broken again; line 256 kept the break made for the whole column.
  EXPECT_EQ(first_overflow(s), 256u);
}

TEST(PlaceLines, SlotsAreLookedUpAheadForAtMostTwoThousandLines) {
  // Beside the obstacle a line holds three words, more than the lookup assumes of a line; past the
  // lines looked up, the breaker assumes the whole column and that line is broken again.
  for (const auto& [lines, rebreaks] : {std::pair<std::size_t, std::uint32_t>{1400, 0}, {2100, 1}}) {
    SCOPED_TRACE(lines);
    Fixture s({{words(3 * lines), greedy_props()}}, {{12.0 * static_cast<double>(lines) + 12, 1}}, false, 100);
    s.frames[0].exclusions = {obstacle({0, 0, 25, 1e5})};
    const std::vector<Outcome> o = s.run();
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].tag, Tag::placed);
    EXPECT_EQ(o[0].lines, lines);
    EXPECT_EQ(o[0].rebreaks, rebreaks);
    EXPECT_EQ(first_overflow(s), lines);
  }
}

TEST(PlaceLines, BaselineGridSnapsBothSidesOfAGridLine) {
  using G = doc::GridAlign;
  struct Case {
    G align;
    double start;
    double first;
    double second;
    std::uint32_t cells = 0;
    bool whole = false;
  };
  // Without the grid, baselines 12 and 24; grid lines every 14. A line 10 high over two cells sits
  // at the bottom of the first, and the next line starts below both; measured whole, the paragraph
  // (24 high) takes two cells for its first line.
  for (const Case& c : {Case{G::all_lines, 12, 12, 26}, Case{G::all_lines, 12.01, 12.01, 26.01},
                        Case{G::all_lines, 11.99, 25.99, 39.99}, Case{G::first_line_only, 11.99, 25.99, 37.99},
                        Case{G::none, 11.99, 12, 24}, Case{G::all_lines, 12, 16, 44, 2},
                        Case{G::all_lines, 12, 16, 40, 0, true}}) {
    SCOPED_TRACE(static_cast<int>(c.align) * 100 + c.start + 1000 * c.cells + 10000 * c.whole);
    doc::ParaProps p = greedy_props();
    p.grid_align = c.align;
    p.grid_gyoudori = c.cells;
    p.paragraph_gyoudori = c.whole;
    Fixture s({{words(4), p}}, {{60, 1}});
    s.frames[0].grid_in_use = true;
    s.frames[0].grid_start = c.start;
    s.frames[0].grid_increment = 14;
    s.run();
    const auto lines = s.lines_of(0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(std::get<2>(lines[0]), c.first, 1e-9);
    EXPECT_NEAR(std::get<2>(lines[1]), c.second, 1e-9);
    EXPECT_EQ(s.cursor.grid.snapped, c.align == G::all_lines);
  }
}

TEST(PlaceLines, AnchoredObjectsArePlacedWithTheirLine) {
  struct Case {
    bool custom;
    std::vector<std::uint32_t> columns;
    double baseline;
  };
  // The fourth line, at the column's bottom, holds the mark: an object in the line counts its descent.
  for (const Case& c : {Case{false, {0, 0, 0, 1}, 12}, Case{true, {0, 0, 0, 0}, 48}}) {
    SCOPED_TRACE(c.custom);
    std::u32string text = words(8);
    text += U'\uE00E';
    Fixture s({{text, greedy_props()}}, {{48, 2}});
    ASSERT_EQ(s.paras[0]->ctx.objects.size(), 1u);
    const std::uint64_t mark = s.paras[0]->ctx.objects.begin()->first;
    s.paras[0]->ctx.objects.begin()->second.custom = c.custom;
    s.run();
    EXPECT_EQ(s.columns_of(0), c.columns);
    const FrameText& ft = s.result.frames[0];
    ASSERT_EQ(ft.objects.size(), 1u);
    const PlacedObject& obj = ft.objects[0];
    ASSERT_EQ(obj.line, 3u);
    const Line& line = ft.lines[3];
    EXPECT_DOUBLE_EQ(obj.baseline, c.baseline);
    EXPECT_EQ(obj.index, 0u);
    EXPECT_EQ(obj.height, 10);  // ascent 8 and descent 2
    const auto glyph = std::ranges::find_if(line.glyphs, [&](const PlacedGlyph& g) { return g.text_start == mark; });
    ASSERT_NE(glyph, line.glyphs.end());
    EXPECT_EQ(obj.mark_x, glyph->x);
    EXPECT_GT(obj.mark_x, line.x0);
  }
}

TEST(PlaceLines, AnObjectsWrapBreaksTheLinesAfterItAgain) {
  // The mark ends the first line; its obstacle wraps only the lines after it, so the slots looked
  // up from the paragraph's start missed it.
  std::u32string text = words(4);
  text += U'\uE00E';
  text += U" " + words(8);
  Fixture s({{text, greedy_props()}}, {{60, 1}}, false, 100);
  wrap::Exclusion e = obstacle({0, 14, 50, 30});
  e.only_after = true;
  e.anchor = s.paras[0]->ctx.objects.begin()->first;
  s.frames[0].exclusions = {e};
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(slots_of(s), (std::vector<Slot>{{0, 0, 100, 12}, {0, 50, 100, 24}, {0, 50, 100, 36}, {0, 0, 100, 48}}));
  // Broken again at the object's line end, the next line needs no width feedback.
  EXPECT_EQ(o[0].rebreaks, 0u);
  EXPECT_EQ(first_overflow(s), 4u);
  EXPECT_EQ(s.result.frames[0].objects.size(), 1u);
}

// [SECTION] Keeps

TEST(PlaceLines, KeepsMoveOrSplitParagraphs) {
  struct Case {
    std::string_view name;
    std::size_t filler_words;
    doc::ParaProps filler;
    std::size_t words;
    doc::ParaProps props;
    std::vector<std::uint32_t> filler_columns;
    std::vector<std::uint32_t> columns;
  };
  const auto together = [](std::uint32_t first, std::uint32_t last, bool all) {
    doc::ParaProps p = greedy_props();
    p.keep_lines_together = true;
    p.keep_first = first;
    p.keep_last = last;
    p.keep_all_lines = all;
    return p;
  };
  doc::ParaProps with_next = greedy_props();
  with_next.keep_with_next = 2;
  const doc::ParaProps plain = greedy_props();
  // Four lines to a column.
  const std::vector<Case> cases = {
      {"a single first line moves with the rest", 6, plain, 8, together(2, 2, false), {0, 0, 0}, {1, 1, 1, 1}},
      {"a single last line takes another with it", 2, plain, 8, together(2, 2, false), {0}, {0, 0, 1, 1}},
      {"enough on both sides stays", 2, plain, 12, together(2, 2, false), {0}, {0, 0, 0, 1, 1, 1}},
      {"keep all lines moves the whole paragraph", 4, plain, 6, together(2, 2, true), {0, 0}, {1, 1, 1}},
      {"keep with next moves the last line along", 6, with_next, 6, plain, {0, 0, 1}, {1, 1, 1}},
      {"without keeps the column is filled", 6, plain, 6, plain, {0, 0, 0}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture s({{words(c.filler_words), c.filler}, {words(c.words), c.props}}, {{48, 2}, {48, 1}});
    const std::vector<Outcome> o = s.run();
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o.back().tag, Tag::placed);
    EXPECT_EQ(s.columns_of(0), c.filler_columns);
    EXPECT_EQ(s.columns_of(1), c.columns);
  }
}

TEST(PlaceLines, AParagraphAtAColumnTopIsNeverPushed) {
  doc::ParaProps p = greedy_props();
  p.keep_lines_together = true;
  p.keep_all_lines = true;
  Fixture s({{words(12), p}}, {{48, 2}});
  const std::vector<Outcome> o = s.run();
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].tag, Tag::placed);
  EXPECT_EQ(s.columns_of(0), (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 1}));
  EXPECT_FALSE(s.saved.push[0]);
}

TEST(PlaceLines, HyphenAcrossColumnsIsForbiddenAndRewound) {
  doc::ParaProps p = greedy_props();
  p.hyph_across_column = false;
  // "aaaaaaaaaa" (50 pt) with a hyphenation point after its fifth letter; a line is 40 wide.
  std::u32string text = U"aaaa aaaaaaaaaa";
  Fixture s({{text, p}}, {{24, 2}}, false, 40);
  for (std::size_t i = 9; i < s.paras[0]->hyph.size(); ++i) s.paras[0]->hyph[i] = i == 9;
  Context c = s.context(0);
  prep::Carry carry;
  save(c, 0, carry);
  const Outcome first = place_paragraph_lines(c, Paragraph{*s.paras[0]}, carry);
  ASSERT_EQ(first.tag, Tag::rewound);
  EXPECT_EQ(first.para, 0u);
  EXPECT_EQ(s.saved.no_hyphens[0], (std::vector<std::uint64_t>{10}));
  EXPECT_EQ(s.budgets.hyphen, 1u);
  EXPECT_TRUE(s.result.frames[0].lines.empty());
  EXPECT_FALSE(s.cursor.has_line);

  // Allowed, the hyphen stays at the column's end.
  Fixture allowed({{text, greedy_props()}}, {{24, 2}}, false, 40);
  for (std::size_t i = 9; i < allowed.paras[0]->hyph.size(); ++i) allowed.paras[0]->hyph[i] = i == 9;
  const std::vector<Outcome> o = allowed.run();
  ASSERT_EQ(o.back().tag, Tag::placed);
  ASSERT_EQ(allowed.result.frames[0].lines.size(), 3u);
  EXPECT_TRUE(allowed.result.frames[0].lines[1].hyphenated);
  EXPECT_EQ(allowed.result.frames[0].lines[1].column, 0u);
}

TEST(Budgets, Saturate) {
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(saturating_add(max - 1, 1), max);
  EXPECT_EQ(saturating_add(max - 1, 2), max);
  EXPECT_EQ(saturating_add(3, 4), 7u);
  EXPECT_EQ(saturating_mul(max / 2, 2), max - 1);
  EXPECT_EQ(saturating_mul(max / 2 + 1, 2), max);
  EXPECT_EQ(saturating_mul(0, max), 0u);
}

// [SECTION] Properties over random stories

RC_GTEST_PROP(PlaceLines, BaselinesGrowDownColumnsAndRewindsRestoreEverything, ()) {
  const std::size_t n = *rc::gen::inRange<std::size_t>(1, 6);
  std::vector<ParaSpec> ps;
  for (std::size_t i = 0; i < n; ++i) {
    doc::ParaProps p = greedy_props();
    p.keep_with_next = *rc::gen::inRange<std::uint32_t>(0, 3);
    p.keep_lines_together = *rc::gen::arbitrary<bool>();
    p.keep_all_lines = *rc::gen::arbitrary<bool>();
    p.keep_first = *rc::gen::inRange<std::uint32_t>(0, 4);
    p.keep_last = *rc::gen::inRange<std::uint32_t>(0, 4);
    std::u32string text = words(*rc::gen::inRange<std::size_t>(1, 14));
    if (*rc::gen::inRange(0, 5) == 0) text += U'\uE002', text += words(2);
    ps.push_back({text, p});
  }
  std::vector<Frame> fs;
  const std::size_t frames = *rc::gen::inRange<std::size_t>(1, 4);
  for (std::size_t i = 0; i < frames; ++i)
    fs.push_back({static_cast<double>(*rc::gen::inRange(10, 80)), *rc::gen::inRange<std::uint32_t>(1, 4), i});

  // Obstacles in the first frame, some wrapping text beside them, some pushing it below.
  std::vector<wrap::Exclusion> obstacles;
  const std::size_t count = *rc::gen::inRange<std::size_t>(0, 3);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = *rc::gen::inRange(0, 40);
    const double y = *rc::gen::inRange(0, 70);
    const auto mode = *rc::gen::element(doc::WrapMode::bounding_box, doc::WrapMode::jump_object);
    obstacles.push_back(obstacle({x, y, x + *rc::gen::inRange(5, 30), y + *rc::gen::inRange(2, 20)}, mode));
  }
  Fixture a(ps, fs);
  a.frames[0].exclusions = obstacles;
  const std::vector<Outcome> oa = a.run();
  Fixture b(ps, fs);
  b.frames[0].exclusions = obstacles;
  const std::vector<Outcome> ob = b.run();
  RC_ASSERT(oa == ob);
  RC_ASSERT(a.result == b.result);

  std::uint64_t end = 0;
  for (std::size_t f = 0; f < a.result.frames.size(); ++f) {
    const std::vector<Line>& lines = a.result.frames[f].lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      RC_ASSERT(lines[i].baseline <= a.columns[f][lines[i].column].y1 + k_fit_tolerance);
      // Slots lie inside their column, clear of the obstacles beside or above the line.
      const Line& l = lines[i];
      const geom::Rect& col = a.columns[f][l.column];
      RC_ASSERT(l.x0 >= col.x0 - 1e-9 && l.x1 <= col.x1 + 1e-9);
      for (const wrap::Exclusion& e : f == 0 ? obstacles : std::vector<wrap::Exclusion>{}) {
        const bool across = e.bounds.x1 > l.x0 + 1e-6 && e.bounds.x0 < l.x1 - 1e-6;
        const bool in_band = e.bounds.y0 < l.baseline - 1e-6 && e.bounds.y1 > l.baseline - l.ascent + 1e-6;
        RC_ASSERT(!(across && in_band));
      }
      RC_ASSERT(lines[i].start >= end);
      RC_ASSERT(lines[i].start <= lines[i].end);
      end = lines[i].end;
      if (i > 0 && lines[i - 1].column == lines[i].column) RC_ASSERT(lines[i].baseline > lines[i - 1].baseline);
    }
  }
  // A rewind to any paragraph that began puts back the frames and the cursor as they were then.
  const std::size_t to = *rc::gen::inRange<std::size_t>(0, n);
  if (a.saved.snapshots[to]) {
    prep::Carry carry;
    Context c = a.context(to);
    rewind(c, to, carry);
    RC_ASSERT(a.result.frames == a.at_start[to].first);
    RC_ASSERT(a.cursor == a.at_start[to].second);
    RC_ASSERT(!a.result.overset);
  }
}

}  // namespace
}  // namespace vt::compose::place
