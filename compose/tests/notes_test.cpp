#include "compose/notes.h"

#include <gtest/gtest.h>

#include <vector>

#include "compose/composed.h"
#include "compose/shape.h"

namespace vt::compose::notes {
namespace {

struct StackCase {
  std::string_view name;
  std::vector<NoteMetrics> notes;
  double gap;
  double height;
};

TEST(NoteStack, Height) {
  // {first baseline, last baseline, first leading, last descent}
  const StackCase cases[] = {
      {"no notes, whatever the gap", {}, 7, 0},
      {"one line: baseline plus descent", {{9, 9, 12, 3}}, 7, 12},
      {"two one-line notes", {{9, 9, 12, 3}, {8, 8, 12, 2.5}}, 2, 9 + 2 + 12 + 0 + 2.5},
      {"three notes, the middle one of three lines",
       {{9, 21, 12, 3}, {8, 32, 11, 2}, {10, 10, 14, 4}},
       1.5,
       21 + (1.5 + 11 + 24) + (1.5 + 14 + 0) + 4},
      {"a note without lines", {{9, 9, 12, 3}, {}}, 2, 9 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(stack_height(c.notes, c.gap), c.height);
    std::vector<PlacedNote> placed(c.notes.size());
    for (std::size_t i = 0; i < placed.size(); ++i) placed[i].metrics = c.notes[i];
    EXPECT_DOUBLE_EQ(stack_height(placed, c.gap), c.height);
  }
}

TEST(NoteStack, ReferencesAreMarksOfStoryText) {
  std::vector<shape::Glyph> glyphs(4);
  glyphs[0].ch = U'a';
  glyphs[0].text_len = 1;
  glyphs[1].ch = k_footnote_mark;
  glyphs[1].text_len = 3;
  glyphs[2].ch = k_footnote_mark;  // generated copy
  glyphs[2].text_len = 0;
  glyphs[3].ch = k_footnote_mark;
  glyphs[3].text_len = 3;
  EXPECT_EQ(refs_in(glyphs), (std::vector<std::size_t>{1, 3}));
}

}  // namespace
}  // namespace vt::compose::notes
