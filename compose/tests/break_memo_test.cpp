// Line breaks kept for equal inputs: reused only when everything choosing reads is equal.

#include <gtest/gtest.h>

#include "compose/break_memo.h"
#include "compose/tests/paragraph.h"

namespace vt::compose {
namespace {

using prep::PlacementWidths;
using prep::PreparedPara;

PreparedPara prepared(std::u32string_view text) {
  PreparedPara p;
  testing::Para t = testing::para(text);
  p.glyphs = std::move(t.glyphs);
  p.hyph = std::move(t.hyph);
  p.props.first_line_indent = 25;
  return p;
}

TEST(BreakMemo, ReusesBreaksOnlyForEqualInputs) {
  const PreparedPara p = prepared(U"some words that wrap over several lines of a narrow column and on");
  const PreparedPara other = prepared(U"some words that wrap over several lines of a narrow column and no");
  const geom::Rect narrow{0, 0, 60, 100};
  const geom::Rect taller{0, 0, 60, 900};
  const geom::Rect wider{0, 0, 95, 100};
  const auto fresh = [](const PreparedPara& q, geom::Rect m, std::size_t first) {
    return prep::choose_paragraph_breaks(PlacementWidths{.para = q, .measure = m, .intervals = {}, .from = 0, .first = first});
  };
  // The cases tell apart what they should: another width, first line or glyph breaks otherwise.
  ASSERT_NE(fresh(p, narrow, 0), fresh(p, wider, 0));
  ASSERT_NE(fresh(p, narrow, 0), fresh(p, narrow, 1));
  struct Step {
    const char* what;
    const PreparedPara& para;
    geom::Rect measure;
    std::size_t first;
    bool hit;
  };
  const std::vector<Step> steps{
      {"first placement", p, narrow, 0, false},
      {"the same again", p, narrow, 0, true},
      {"only the column's height differs", p, taller, 0, true},
      {"a later first line", p, narrow, 1, false},
      {"another glyph", other, narrow, 0, false},
      {"a wider column", p, wider, 0, false},
      {"the narrow column after the wider one dropped its entries", p, narrow, 0, false},
      {"the narrow column kept again", p, narrow, 0, true},
  };
  BreakMemo memo;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::size_t before = memo.hits();
    EXPECT_EQ(memo.breaks(PlacementWidths{.para = s.para, .measure = s.measure, .intervals = {}, .from = 0, .first = s.first}),
              fresh(s.para, s.measure, s.first));
    EXPECT_EQ(memo.hits() - before, s.hit ? 1u : 0u);
  }
  // One width at a time: the wider column's entry went with the change back.
  EXPECT_EQ(memo.size(), 1u);
}

}  // namespace
}  // namespace vt::compose
