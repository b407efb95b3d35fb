/*
 * Checks which entry a composite font picks for a character, and how fonts and entries are written
 * to and read from JSON. The choice is compared by address, so entry() has to point into the
 * font's own list; an equal copy would fail.
 */
#include "doc/composite_font.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace vt::doc {
namespace {

namespace json = base::json;

CompositeFontEntry listing(std::string name, std::string characters) {
  CompositeFontEntry e;
  e.name = std::move(name);
  e.characters = std::move(characters);
  return e;
}

TEST(CompositeFontTest, EntryChoice) {
  EXPECT_EQ(CompositeFont{}.entry(U'a'), nullptr);
  const CompositeFont listed_only{"F", {listing("kana", "\u3042")}};
  EXPECT_EQ(listed_only.entry(U'x'), nullptr);

  const CompositeFont font{"F", {listing("base", ""), listing("ai", "\u3042\u3044"), listing("i", "\u3044")}};
  // U+3044 is listed by entries 1 and 2, and the later one wins; U+3042 is only in entry 1, and an
  // unlisted character goes to the entry with no characters.
  EXPECT_EQ(font.entry(U'\u3044'), &font.entries[2]);
  EXPECT_EQ(font.entry(U'\u3042'), &font.entries[1]);
  EXPECT_EQ(font.entry(U'A'), &font.entries[0]);

  const CompositeFont two_bases{"F", {listing("a", "\u3042"), listing("A", ""), listing("B", "")}};
  // Between two entries with no characters the first wins, the reverse of the rule for listed
  // ones.
  EXPECT_EQ(two_bases.entry(U'x'), &two_bases.entries[1]);

  const CompositeFont wide{"F", {listing("base", ""), listing("ext", "x\U00020B9F")}};
  EXPECT_EQ(wide.entry(U'\U00020B9F'), &wide.entries[1]);
  // The neighbouring code point differs only in its last UTF-8 byte, so a match on part of the
  // character would show here.
  EXPECT_EQ(wide.entry(U'\U00020B9E'), &wide.entries[0]);
}

TEST(CompositeFontTest, StoredForm) {
  const CompositeFontEntry def;
  EXPECT_EQ(json::to_text(def, json::Style::compact),
            R"({"name":"","characters":"","family":"","style":"Regular","relativeSize":1.0,)"
            R"("horizontalScale":1.0,"verticalScale":1.0,"baselineShift":0.0,"scaleOption":true})");
  EXPECT_EQ(json::read_text<CompositeFontEntry>("{}"), def);
  const auto named = json::read_text<CompositeFont>(R"({"name":"Mixed"})");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->name, "Mixed");
  EXPECT_TRUE(named->entries.empty());

  CompositeFont f{"Mixed", {listing("kanji", "\u4E00"), def}};
  // 1.1 has no exact binary form, so the round trip holds only if enough digits are written.
  f.entries[0].relative_size = 1.1;
  f.entries[0].scale_option = false;
  EXPECT_EQ(json::read_text<CompositeFont>(json::to_text(f)), f);
  // An array fills the fields in order, and those past its end keep their defaults.
  EXPECT_EQ(json::read_text<CompositeFontEntry>(R"(["e","abc","Fam"])"),
            (CompositeFontEntry{"e", "abc", "Fam", "Regular", 1.0, 1.0, 1.0, 0.0, true}));
  EXPECT_EQ(json::read_text<CompositeFont>(R"({"name":"a","entries":[],"name":"b"})").error().message,
            "duplicate field `name`");
  EXPECT_EQ(json::read_text<CompositeFontEntry>("1").error().message,
            "invalid type: integer `1`, expected struct CompositeFontEntry");
  EXPECT_EQ(json::read_text<CompositeFont>("null").error().message,
            "invalid type: null, expected struct CompositeFont");
}

}  // namespace
}  // namespace vt::doc
