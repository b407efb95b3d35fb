// The reference walk copies only the story pieces that name the style; checked against renaming
// every paragraph format and run of the story afresh.

#include "base/json.h"
#include "engine/cmd/style/delete_rename.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include "doc/document.h"
#include "doc/story.h"
#include "engine/tests/engine_kit.h"

namespace vt::engine::cmd::style {
namespace {

// Builds a random story, renames one style in it through rename_style, and compares the outcome
// with the same rename made by a full edit_formats pass. The copy `before`, taken ahead of the
// rename, serves twice: it is the input of the full pass and the yardstick for which pieces were
// left alone.
RC_GTEST_PROP(RenameStyle, CopiesOnlyWhatNamesTheStyleAndAgreesWithARenameOfEverything, ()) {
  const bool character = *rc::gen::arbitrary<bool>();
  // The new names "C" and "Z" stay out of both pools, so a renamed format can't be mistaken for
  // one that held the name already.
  const std::vector<std::string> para_names{"A", "B"};
  const std::vector<std::string> char_names{"[None]", "X", "Y"};
  // Paragraphs long enough, some of them, for the story to take several pieces; an empty last
  // paragraph now and then, which begins at the text's end.
  const std::size_t paragraphs = *rc::gen::inRange<std::size_t>(1, 30);
  std::string text;
  for (std::size_t i = 0; i < paragraphs; ++i) {
    if (i > 0) text += '\n';
    text += std::string(*rc::gen::inRange<std::size_t>(0, 600), 'a' + static_cast<char>(i % 26));
  }
  doc::Document d = kit::document("Rename");
  doc::Story story = doc::Story::with_text(doc::StoryId{90}, text, {});
  for (std::size_t i = 0; i < paragraphs; ++i) {
    const std::size_t at = story.para_ranges()[i].start;
    story.format_paras(at, at, [&](doc::ParaFormat& f) {
      f.style = *rc::gen::elementOf(para_names);
      if (*rc::gen::arbitrary<bool>()) f.para.set_bullet_char_style(*rc::gen::elementOf(char_names));
    });
  }
  const std::size_t cuts = *rc::gen::inRange<std::size_t>(0, 12);
  for (std::size_t k = 0; k < cuts; ++k) {
    const std::size_t a = *rc::gen::inRange<std::size_t>(0, text.size() + 1);
    // The upper bound is exclusive: the + 1 lets both ends reach the text's end and leaves `b` one
    // value to draw when `a` is already there. Equal ends give an empty range.
    const std::size_t b = *rc::gen::inRange<std::size_t>(a, text.size() + 1);
    const std::string style = *rc::gen::elementOf(char_names);
    story.format_chars(a, b, [&](doc::CharFormat& f) { f.style = style; });
  }
  d.stories.make_mut().insert_or_assign(story.id, base::Shared<doc::Story>(story));
  const doc::Document before = d;
  const std::string old = character ? "X" : "A";
  const std::string now = character ? "Z" : "C";
  rename_style(d, character ? StyleKind::character : StyleKind::paragraph, old, now);

  doc::Story fresh = *before.stories->at(story.id);
  fresh.edit_formats(
      [&](doc::ParaFormat& f) {
        if (!character && f.style == old) f.style = now;
        // A paragraph format can name a character style through its bullet, so a character rename
        // has to look here as well as in the runs.
        if (character && f.para.bullet_char_style() && *f.para.bullet_char_style() == old)
          f.para.set_bullet_char_style(now);
      },
      [&](doc::CharFormat& f) {
        if (character && f.style == old) f.style = now;
      });
  const doc::Story& got = *d.stories->at(story.id);
  RC_ASSERT(got.text() == fresh.text());
  RC_ASSERT(got.para_formats() == fresh.para_formats());
  RC_ASSERT(got.runs() == fresh.runs());
  RC_ASSERT(got.check() == std::nullopt);
  // The pieces that named nothing are the very pieces of the document before.
  const doc::Story& was = *before.stories->at(story.id);
  const auto names = [&](const doc::StoryPiece& piece) {
    for (const doc::ParaFormat& f : piece.paras)
      if (character ? names_char_style(f.para, old) : f.style == old) return true;
    if (character)
      for (const doc::CharRun& r : piece.runs)
        if (r.format.style == old) return true;
    return false;
  };
  const bool any = std::ranges::any_of(was.pieces(), [&](const auto& p) { return names(*p); });
  // The revision rises once per rename, not once per piece: with three pieces naming "X", 4
  // becomes 5; with none it stays 4.
  RC_ASSERT(got.rev == was.rev + (any ? 1 : 0));
  RC_ASSERT(got.pieces().size() == was.pieces().size());
  // Addresses are compared, not contents, so an equal copy of an untouched piece fails. Pairing by
  // index relies on the equal piece counts asserted just before.
  for (std::size_t i = 0; i < was.pieces().size(); ++i)
    if (!names(*was.pieces()[i])) RC_ASSERT(&got.pieces()[i].get() == &was.pieces()[i].get());
}

}  // namespace
}  // namespace vt::engine::cmd::style
