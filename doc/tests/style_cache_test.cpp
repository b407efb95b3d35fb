// Cached style resolutions can never be read stale: whichever way the lists are changed, the next
// resolution sees the change.

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/styles.h"

namespace vt::doc {
namespace {

ParagraphStyle para_style(std::string name, double size) {
  ParagraphStyle s;
  s.name = std::move(name);
  s.chars.set_size(size);
  return s;
}

CharacterStyle char_style(std::string name, double size) {
  CharacterStyle s;
  s.name = std::move(name);
  s.chars.set_size(size);
  return s;
}

// The second part of the resolved pair holds the character properties, which is where the size set
// by `para_style` shows up.
double para_size(const Styles& s, const char* style) {
  ParaFormat f;
  f.style = style;
  return s.resolve_para(f).second.size;
}

double run_size(const Styles& s, const char* style) {
  CharFormat f;
  f.style = style;
  return s.resolve_char(CharProps{}, f).size;
}

TEST(StyleCache, EveryWayOfChangingTheListsIsSeenByTheNextResolution) {
  Document d;
  d.styles.make_mut().paragraph.push_back(para_style("Body", 12.0));
  d.styles.make_mut().character.push_back(char_style("Em", 7.0));
  // Resolving before any change matters: it gives the cache a chance to hold the old sizes,
  // without which the checks below could not catch a stale answer.
  ASSERT_EQ(para_size(*d.styles, "Body"), 12.0);
  ASSERT_EQ(run_size(*d.styles, "Em"), 7.0);

  // `make_mut` on unshared sheets hands out the same object, cache and all.
  d.styles.make_mut().paragraph[0].chars.set_size(20.0);
  EXPECT_EQ(para_size(*d.styles, "Body"), 20.0);
  for (CharacterStyle& c : d.styles.make_mut().character) c.chars.set_size(9.0);
  EXPECT_EQ(run_size(*d.styles, "Em"), 9.0);

  // From here on one reference is used with no further `make_mut`, so the change has to be noticed
  // by the lists themselves.
  Styles& s = d.styles.make_mut();
  s.paragraph = {para_style("Body", 30.0)};
  EXPECT_EQ(para_size(s, "Body"), 30.0);
  s.paragraph.insert(s.paragraph.begin(), para_style("Body", 31.0));  // the first of a name wins
  EXPECT_EQ(para_size(s, "Body"), 31.0);
  s.paragraph.erase(s.paragraph.begin());
  EXPECT_EQ(para_size(s, "Body"), 30.0);
  // No style is called "Body" any more, so the lookup falls back to the default size rather than
  // to the cached 30.
  s.paragraph.back().name = "Other";
  EXPECT_EQ(para_size(s, "Body"), CharProps{}.size);
  s.character.clear();
  EXPECT_EQ(run_size(s, "Em"), CharProps{}.size);
}

TEST(StyleCache, ReadingDoesNotRaiseTheRevision) {
  Styles s;
  s.paragraph.push_back(para_style("Body", 12.0));
  const std::uint64_t rev = s.paragraph.revision();
  // The const reference selects the const overloads for indexing and iteration, which must leave
  // the revision alone.
  const Styles& read = s;
  EXPECT_EQ(para_size(read, "Body"), 12.0);
  for (const ParagraphStyle& p : read.paragraph) EXPECT_EQ(p.name, "Body");
  EXPECT_EQ(read.paragraph[0].name, "Body");
  EXPECT_EQ(s.paragraph.revision(), rev);
  (void)s.paragraph[0];
  // Indexing a non-const list counts as a change even if nothing is written, as the caller could
  // write through the reference it gets.
  EXPECT_GT(s.paragraph.revision(), rev);
}

}  // namespace
}  // namespace vt::doc
