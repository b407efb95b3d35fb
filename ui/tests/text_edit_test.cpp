// The word-wrapping editor: what it reports changed, exact round trips of every scalar value, the
// reload when the store moved on, the wrap, the offsets between bytes and characters, and its
// drawing and input through the desktop toolkit.

#include "ui/text_edit.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <rapidcheck/gtest.h>

#include "ui/tests/harness.h"

namespace vt::ui {
namespace {

// Every character 10 px wide, rows 20 px tall.
void fixed(TextEdit& e, float width) {
  e.set_layout(width, 20, 1, [](char32_t) { return 10.0f; });
}

event::Key press(std::string key, Modifiers m = {}) { return event::Key{std::move(key), true, false, m}; }

bool feed(TextEdit& e, std::vector<InputEvent> events, std::vector<OutputCommand>* out = nullptr) {
  std::vector<OutputCommand> sink;
  return e.handle(events, out ? *out : sink);
}

TEST(TextEdit, ReportsOnlyTheEditMade) {
  TextEdit e;
  fixed(e, 200);
  const std::string stored = "ab\xE2\x80\xA8" "cd";  // U+2028 in the middle
  EXPECT_TRUE(e.sync(1, stored));
  EXPECT_FALSE(e.sync(1, stored));
  EXPECT_FALSE(feed(e, {event::PointerMoved{{1, 1}}}));
  EXPECT_FALSE(e.edited());
  EXPECT_EQ(e.text(), stored);

  e.select(3, 3);
  EXPECT_TRUE(feed(e, {event::Text{"\xC3\xA9"}}));  // é
  EXPECT_TRUE(e.edited());
  EXPECT_EQ(byte_diff(stored, e.text()), (TextChange{5, 5, "\xC3\xA9"}));
  EXPECT_EQ(e.caret(), 4u);

  // Undo keys stay for the owner; the widget keeps no history to undo.
  std::vector<InputEvent> undo{press("Z", {.command = true})};
  std::vector<OutputCommand> out;
  EXPECT_FALSE(e.handle(undo, out));
  EXPECT_EQ(undo.size(), 1u);
}

TEST(TextEdit, RoundTripsMarksAstralTabsAndLineSeparators) {
  // U+E00A (a note mark), U+1F600, a tab, U+2028, a NUL-free mix of 1- to 4-byte sequences.
  const std::string stored = "a\xEE\x80\x8A" "b\xF0\x9F\x98\x80\tc\xE2\x80\xA8" "d\n";
  TextEdit e;
  fixed(e, 40);
  e.sync(1, stored);
  EXPECT_EQ(e.chars(), (std::u32string{U'a', 0xE00A, U'b', 0x1F600, U'\t', U'c', 0x2028, U'd', U'\n'}));
  EXPECT_EQ(e.text(), stored);
  EXPECT_FALSE(e.read_only());
  // Typing at the end diffs to exactly the typed character, whatever lies before it.
  e.select(9, 9);
  e.type("x");
  EXPECT_EQ(byte_diff(stored, e.text()), (TextChange{stored.size(), stored.size(), "x"}));
}

TEST(TextEdit, ReloadsWhenTheStoreMovedOn) {
  TextEdit e;
  fixed(e, 200);
  e.sync(1, "hello");
  e.select(5, 5);
  // Another change (an undo, a script) arrives while the field has focus.
  EXPECT_TRUE(e.sync(2, "help"));
  EXPECT_EQ(e.caret(), 4u);
  feed(e, {event::Text{"!"}});
  EXPECT_EQ(byte_diff("help", e.text()), (TextChange{4, 4, "!"}));

  // A refused write-back: the store keeps its revision, and the widget shows it again.
  EXPECT_TRUE(e.sync(2, "help"));
  EXPECT_EQ(e.text(), "help");
  EXPECT_FALSE(e.edited());

  // Text that is not UTF-8 is shown, never edited.
  e.sync(3, "a\xFF");
  EXPECT_TRUE(e.read_only());
  EXPECT_FALSE(feed(e, {event::Text{"b"}, press("Backspace")}));
}

TEST(TextEdit, WrapsAtTheLastSpaceThatFits) {
  TextEdit e;
  fixed(e, 60);  // six characters a row
  // "aa bb cccccccc\nd": "aa bb " fits, then "cccccc" is cut where it overflows, then "cc\n".
  e.sync(1, "aa bb cccccccc\nd");
  const std::vector<TextRow> want{{0, 6, false, 0, 20}, {6, 6, false, 20, 40}, {12, 3, true, 40, 60}, {15, 1, false, 60, 80}};
  EXPECT_EQ(e.rows(), want);
  EXPECT_EQ(e.row_of(14), 2u);
  EXPECT_EQ(e.row_of(16), 3u);
  // A space past the edge hangs on its row; a text ending in a line feed ends on an empty row.
  e.sync(2, "abcdef gh\n");
  EXPECT_EQ(e.rows(), (std::vector<TextRow>{{0, 7, false, 0, 20}, {7, 3, true, 20, 40}, {10, 0, false, 40, 60}}));
  e.sync(3, "");
  EXPECT_EQ(e.rows(), (std::vector<TextRow>{{0, 0, false, 0, 20}}));
  // A new width lays it out again; the same width and font do not need to.
  e.sync(4, "aa bb");
  fixed(e, 30);
  EXPECT_EQ(e.rows().size(), 2u);
}

// The rows kept per text and layout against a widget laid out afresh over the same text, after
// every step of a run of typing, keys, reloads and layout changes.
RC_GTEST_PROP(TextEdit, KeptRowsEqualAFreshLayout, ()) {
  static const std::string k_pieces[] = {"a", "bb ", " ", "\n", "\xE2\x80\xA8", "\xC3\xA9", "\xF0\x9F\x98\x80", "long-word "};
  static constexpr EditKey k_keys[] = {EditKey::left, EditKey::right, EditKey::home, EditKey::end, EditKey::up,
                                       EditKey::down, EditKey::backspace, EditKey::del, EditKey::enter, EditKey::word_left};
  struct Layout {
    float width;
    float height;
    std::uint64_t font;
  };
  const auto advance = [](std::uint64_t font) {
    return [font](char32_t c) { return (font == 1 ? 10.0f : 7.0f) * (c < 0x80 ? 1.0f : 1.5f); };
  };
  const auto lay_out = [&](TextEdit& e, const Layout& l) { e.set_layout(l.width, l.height, l.font, advance(l.font)); };
  Layout layout{60, 20, 1};
  TextEdit e;
  lay_out(e, layout);
  std::uint64_t revision = 1;
  e.sync(revision, "");
  const auto steps = *rc::gen::inRange(1, 40);
  for (int i = 0; i < steps; ++i) {
    switch (*rc::gen::inRange(0, 4)) {
      case 0: e.type(k_pieces[*rc::gen::inRange<std::size_t>(0, std::size(k_pieces))]); break;
      case 1: e.key(k_keys[*rc::gen::inRange<std::size_t>(0, std::size(k_keys))], *rc::gen::arbitrary<bool>()); break;
      case 2: {
        std::string stored;
        for (int n = *rc::gen::inRange(0, 6); n > 0; --n) stored += k_pieces[*rc::gen::inRange<std::size_t>(0, std::size(k_pieces))];
        e.sync(++revision, stored);
        break;
      }
      default:
        layout = Layout{*rc::gen::element(15.0f, 30.0f, 60.0f, 95.0f, 400.0f), *rc::gen::element(14.0f, 20.0f),
                        *rc::gen::element<std::uint64_t>(1, 2)};
        lay_out(e, layout);
    }
    TextEdit fresh;
    lay_out(fresh, layout);
    fresh.sync(1, e.text());
    RC_ASSERT(e.rows() == fresh.rows());
  }
}

TEST(TextEdit, KeysClipboardAndInputMethod) {
  TextEdit e;
  fixed(e, 100);
  e.sync(1, "one two");
  std::vector<OutputCommand> out;
  feed(e, {press("End"), press("ArrowLeft", {.shift = true, .ctrl = true}), event::Copy{}}, &out);
  EXPECT_EQ(out, (std::vector<OutputCommand>{output::CopyText{"two"}}));
  feed(e, {event::Cut{}, event::Paste{"2\xF0\x9F\x98\x80"}}, &out);
  EXPECT_EQ(e.text(), "one 2\xF0\x9F\x98\x80");
  EXPECT_EQ(out.size(), 2u);
  feed(e, {press("Backspace"), press("Enter")});
  EXPECT_EQ(e.text(), "one 2\n");

  // Marked text is drawn, not stored, until it is committed.
  feed(e, {event::Ime{event::Ime::Phase::preedit, "ka"}});
  EXPECT_EQ(e.preedit(), U"ka");
  EXPECT_EQ(e.text(), "one 2\n");
  feed(e, {event::Ime{event::Ime::Phase::commit, "\xE3\x81\x8B"}});
  EXPECT_TRUE(e.preedit().empty());
  EXPECT_EQ(e.text(), "one 2\n\xE3\x81\x8B");
  feed(e, {event::Ime{event::Ime::Phase::delete_chars, "", std::nullopt, 2, 0}});
  EXPECT_EQ(e.text(), "one 2");
}

TEST(TextEdit, OffsetsBetweenBytesAndCharacters) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  struct Case {
    std::size_t chars, bytes;
  };
  for (const Case c : {Case{0, 0}, {1, 1}, {2, 3}, {3, 6}, {4, 10}, {5, 11}}) {
    EXPECT_EQ(byte_of_char(text, c.chars), c.bytes) << c.chars;
    EXPECT_EQ(char_of_byte(text, c.bytes), c.chars) << c.bytes;
  }
  EXPECT_EQ(byte_of_char(text, 9), text.size());
  EXPECT_EQ(char_of_byte(text, 4), 2u);  // inside € counts what starts before it
  // Replacing é by è shares a lead byte; the range still covers the whole character.
  EXPECT_EQ(byte_diff("x\xC3\xA9y", "x\xC3\xA8y"), (TextChange{1, 3, "\xC3\xA8"}));
  EXPECT_EQ(byte_diff("aaa", "aa"), (TextChange{2, 3, ""}));
  EXPECT_EQ(byte_diff("same", "same"), (TextChange{4, 4, ""}));
}

TEST(TextEdit, TypesThroughTheToolkitOnlyWhileFocused) {
  testing::Harness h;
  TextEdit e;
  e.sync(1, "hi");
  bool changed = false;
  auto layout = [&] { changed = text_edit(h.tk, "story_text", e, Rect{{10, 10}, {300, 200}}, nullptr, 13); };
  h.frame({event::Text{"x"}}, layout);
  EXPECT_FALSE(changed);
  EXPECT_EQ(e.text(), "hi");
  h.frame({event::PointerMoved{{100, 100}}}, layout);
  h.frame({event::PointerButton{{100, 100}, 0, true, {}}}, layout);
  h.frame({event::PointerButton{{100, 100}, 0, false, {}}}, layout);
  h.frame({event::Text{"!"}}, layout);
  EXPECT_TRUE(changed);
  EXPECT_EQ(e.text(), "hi!");
  EXPECT_TRUE(h.tk.text_field_focused());
}

}  // namespace
}  // namespace vt::ui
