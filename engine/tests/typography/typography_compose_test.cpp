// One setting per command on vertical Noto Serif CJK: the command's composition equals that of the
// same attributes set by hand, and the composer placed what the setting asks for, so a command
// that stored a wrong key (which the composer would pass over) fails both ways.

#include "base/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "compose/composed.h"
#include "compose/entry.h"
#include "doc/document.h"
#include "engine/tests/typography/typography_kit.h"

namespace vt::engine::cmd::text::typography {
namespace {

// "日本語の文字" and two digits: 18 bytes of kanji and kana, then "12".
constexpr std::string_view k_vertical = "日本語の文字12";

/// The vertical story, set up on the runner; `base` is the document before the command.
struct VerticalStage : StoryStage {
  doc::Document base;
  VerticalStage() : StoryStage(k_vertical, {200, 400}) {
    select(0, k_vertical.size());
    const auto ran = (*this)(R"(type.storyDirection {"vertical": true}
type.char {"fontFamily": "Noto Serif CJK JP", "fontStyle": "Regular", "size": 24})");
    EXPECT_TRUE(ran) << ran.error();
    base = *state().doc;
  }
  /// The base document with `change` run on the runs of [start, end).
  doc::Document by_hand(std::size_t start, std::size_t end, const std::function<void(doc::CharAttrs&)>& change) const {
    doc::Document d = base;
    d.story_mut(story)->format_chars(start, end, [&](doc::CharFormat& f) { change(f.over); });
    return d;
  }
};

struct Glyph {
  char32_t ch;
  double x;
  double y;
  double scale;
  bool tcy;
};

/// The frame's glyphs line by line as the composer placed them, and a dump to compare.
struct Composed {
  std::vector<Glyph> glyphs;
  std::string dump;
  std::size_t lines = 0;
};

Composed compose_frame(const doc::Document& d, doc::StoryId story, doc::ItemId frame) {
  const compose::ComposedStory composed = compose::compose_story(d, story, {});
  Composed out;
  const compose::FrameText* text = composed.frame(frame);
  if (!text) return out;
  out.lines = text->lines.size();
  for (const compose::Line& line : text->lines)
    for (const compose::PlacedGlyph& g : line.glyphs) {
      out.glyphs.push_back({char32_t(g.ch), g.x, line.baseline + g.y, g.scale_y, g.tcy().has_value()});
      out.dump += fmt::format("{:x}:{}@{:.3f},{:.3f}x{:.5f}{} ", g.ch, g.glyph, g.x, line.baseline + g.y, g.scale_y,
                              g.tcy() ? fmt::format(" tcy{:.3f}/{:.3f}", g.tcy()->x, g.tcy()->span) : "");
    }
  return out;
}

std::vector<Glyph> of(const Composed& c, std::u32string_view chars) {
  std::vector<Glyph> out;
  for (const Glyph& g : c.glyphs)
    if (chars.find(g.ch) != std::u32string_view::npos) out.push_back(g);
  return out;
}

constexpr std::string_view k_one_line = R"("$expect": {"inspect": {"/stories/0/lines": 1, "/stories/0/overset": false}})";

TEST(TypographyComposed, RubyStandsBesideItsBase) {
  VerticalStage stage;
  stage.select(0, 6);
  ASSERT_TRUE(stage(fmt::format(R"(type.ruby {{"text": "にほん", "size": null, {}}})", k_one_line)));
  const Composed got = compose_frame(*stage.state().doc, stage.story, stage.frame);
  const Composed want =
      compose_frame(stage.by_hand(0, 6, [](doc::CharAttrs& a) { a.set_ruby("にほん"); }), stage.story, stage.frame);
  EXPECT_EQ(got.dump, want.dump);
  const std::vector<Glyph> base = of(got, U"日本");
  const std::vector<Glyph> reading = of(got, U"にほん");
  ASSERT_EQ(base.size(), 2u);
  ASSERT_EQ(reading.size(), 3u);
  for (const Glyph& r : reading) {
    // Half the base size, on the side above (right of) the vertical line, along the base's extent.
    EXPECT_NEAR(r.scale, base[0].scale / 2, 1e-9);
    EXPECT_LT(r.y, base[0].y);
    EXPECT_GE(r.x, base[0].x - 1e-6);
    EXPECT_LE(r.x, base[1].x + 24.0);
  }
  EXPECT_EQ(of(compose_frame(stage.base, stage.story, stage.frame), U"にほん").size(), 0u);
}

TEST(TypographyComposed, KentenMarksEachCharacter) {
  VerticalStage stage;
  stage.select(6, 12);
  ASSERT_TRUE(stage(fmt::format(R"(type.kenten {{"kind": "blackCircle", {}}})", k_one_line)));
  const Composed got = compose_frame(*stage.state().doc, stage.story, stage.frame);
  const Composed want = compose_frame(stage.by_hand(6, 12,
                                                    [](doc::CharAttrs& a) {
                                                      a.set_kenten(true);
                                                      a.set_kenten_kind(doc::KentenKind::black_circle);
                                                      a.set_kenten_character("\u25CF");
                                                    }),
                                      stage.story, stage.frame);
  EXPECT_EQ(got.dump, want.dump);
  const std::vector<Glyph> marks = of(got, U"\u25CF");
  const std::vector<Glyph> base = of(got, U"語の");
  ASSERT_EQ(base.size(), 2u);
  ASSERT_EQ(marks.size(), 2u) << "one mark per marked character";
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_LT(marks[i].y, base[i].y) << "above right of the vertical line";
    EXPECT_NEAR(marks[i].x, base[i].x, 24.0);
  }
  EXPECT_EQ(of(got, U"\uFE45").size(), 0u) << "the kind's own mark, not the default sesame dot";
}

TEST(TypographyComposed, TateChuYokoSetsTheDigitsAcrossOneEm) {
  VerticalStage stage;
  stage.select(18, 20);
  ASSERT_TRUE(stage(fmt::format(R"(type.tateChuYoko {{{}}})", k_one_line)));
  const Composed got = compose_frame(*stage.state().doc, stage.story, stage.frame);
  const Composed want = compose_frame(stage.by_hand(18, 20, [](doc::CharAttrs& a) { a.set_tate_chu_yoko(true); }),
                                      stage.story, stage.frame);
  EXPECT_EQ(got.dump, want.dump);
  const std::vector<Glyph> digits = of(got, U"12");
  ASSERT_EQ(digits.size(), 2u);
  for (const Glyph& d : digits) EXPECT_TRUE(d.tcy);
  for (const Glyph& g : of(got, U"日本語")) EXPECT_FALSE(g.tcy);
  // Toggled again from the first digit's own override: off, and the digits run with the line.
  ASSERT_TRUE(stage(R"(type.tateChuYoko {})"));
  for (const Glyph& d : of(compose_frame(*stage.state().doc, stage.story, stage.frame), U"12")) EXPECT_FALSE(d.tcy);
}

}  // namespace
}  // namespace vt::engine::cmd::text::typography
