// The story editor: its counts and ruler geometry, and its window over the program's registry —
// edits written back as the exact byte range typed, a change from elsewhere taken before the next
// keystroke, and the window closing with its story.

#include "app-ui/dialogs/story_editor/story_editor.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unicode/uchar.h>

#include "app-ui/tests/commands_kit.h"
#include "base/utf8.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::story_editor {
namespace {

using Json = base::json::Value;

std::size_t icu_words(std::u32string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!u_isUWhiteSpace(UChar32(text[i])) && (i == 0 || u_isUWhiteSpace(UChar32(text[i - 1])))) ++n;
  return n;
}

TEST(StoryEditor, WordsAreRunsOfNonWhiteSpace) {
  struct Case {
    std::u32string text;
    std::size_t words;
  };
  const Case cases[] = {
      {U"", 0},
      {U"  \t\n", 0},
      {U"one", 1},
      {U"one two\tthree\nfour", 4},
      {U"a\u00A0b", 2},       // no-break space is white space
      {U"\u3000a\u3000b\u3000", 2},  // ideographic space
      {U"a\u2028b\u2029c", 3},
      {U"\uE00Aword\U0001F600", 1},  // marks and emoji are no spaces
      {U"a\u200Bb", 1},       // zero-width space is not White_Space
  };
  for (const Case& c : cases) {
    EXPECT_EQ(word_count(c.text), c.words) << base::utf8::encode(c.text.empty() ? U'-' : c.text[0]);
    EXPECT_EQ(word_count(c.text), icu_words(c.text));
  }
  // Every character below U+0100 agrees with the library, the ASCII ones included.
  for (char32_t c = 1; c < 0x100; ++c) {
    const std::u32string text{U'a', c, U'b'};
    EXPECT_EQ(word_count(text), icu_words(text)) << std::uint32_t(c);
  }
}

TEST(StoryEditor, CoverCountsOnlyNewDepth) {
  Intervals col;
  EXPECT_EQ(cover(col, 0, 10), 10);
  EXPECT_EQ(cover(col, 20, 30), 10);  // a gap stays uncovered
  EXPECT_EQ(col, (Intervals{{0, 10}, {20, 30}}));
  EXPECT_EQ(cover(col, 5, 25), 10);   // only the gap is new; both merge
  EXPECT_EQ(col, (Intervals{{0, 30}}));
  EXPECT_EQ(cover(col, 30.0000005, 40), 40 - 30.0000005);  // touching within the slack merges
  EXPECT_EQ(col, (Intervals{{0, 40}}));
  EXPECT_EQ(cover(col, 50, 50), 0);
  EXPECT_EQ(cover(col, 60, std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(cover(col, 45, 44), 0);
  EXPECT_EQ(col, (Intervals{{0, 40}}));
  // Intervals that do not merge stay ordered by start, wherever they arrive.
  Intervals apart;
  for (const double top : {40.0, 0.0, 80.0, 20.0}) EXPECT_EQ(cover(apart, top, top + 5), 5);
  EXPECT_EQ(apart, (Intervals{{0, 5}, {20, 25}, {40, 45}, {80, 85}}));
}

TEST(StoryEditor, RulerTicksRowsAndMarks) {
  const std::vector<std::pair<std::uint64_t, double>> depths{{0, 5}, {4, 12}, {9, 13}, {12, 36}, {20, 37}};
  EXPECT_EQ(depth_ticks(depths, 12), (std::vector<std::pair<std::uint64_t, double>>{{4, 12}, {12, 36}}));
  EXPECT_TRUE(depth_ticks(depths, 40).empty()) << "a depth below one step has no tick";
  EXPECT_TRUE(depth_ticks(depths, 0).empty());
  EXPECT_TRUE(depth_ticks(depths, std::numeric_limits<double>::quiet_NaN()).empty());

  // "aé€\nb": bytes 0 1 3 6 7.
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\nb";
  const std::uint64_t offsets[] = {0, 1, 3, 6, 7, 8, 99};
  EXPECT_EQ(char_offsets(text, offsets), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 5}));

  const std::vector<ui::TextRow> rows{{0, 3, false, 0, 20}, {3, 2, true, 20, 40}, {5, 1, false, 40, 60}};
  const std::size_t indices[] = {0, 2, 3, 4, 5, 6};
  EXPECT_EQ(start_rows(rows, indices),
            (std::vector<std::pair<float, float>>{{0, 20}, {0, 20}, {20, 40}, {20, 40}, {40, 60}, {40, 60}}));
  EXPECT_EQ(start_rows({}, indices).front(), (std::pair<float, float>{0, 0}));
  EXPECT_EQ(paragraph_start_offsets(rows), (std::vector<std::size_t>{0, 2}));

  // The later of two on a row wins; one under 10 px below the last kept goes; 10 px is kept.
  const std::pair<float, double> marks[] = {{20, 12}, {20.4f, 24}, {29.9f, 36}, {40.4f, 48}, {50.4f, 60}};
  EXPECT_EQ(spaced_marks(marks), (std::vector<std::pair<float, double>>{{20.4f, 24}, {40.4f, 48}, {50.4f, 60}}));
  EXPECT_EQ(spaced_marks(marks, 9).size(), 4u);
  EXPECT_EQ(spaced_marks(marks, 10.5f).size(), 2u);
}

// The window over the program's registry, drawn by the desktop toolkit.
struct Window {
  commands_kit::Fixture t;
  ui::testing::Harness h;
  doc::StoryId story;
  doc::ItemId frame_id;
  explicit Window(std::string_view text, commands_kit::Options o = {}) : t(o) {
    t.letter();
    const Json made = t.ok("frame.create", {{"spread", 0}, {"rect", {100, 100, 300, 200}}, {"content", "text"}, {"text", text}});
    frame_id = doc::ItemId{made["id"].get<std::uint64_t>()};
    story = active().doc->item(frame_id)->text_frame()->story;
    t.ok("app.storyEditor", {{"story", story.value}});
    frame();
    frame();
  }
  engine::DocState& active() { return *t.app().session.active(); }
  std::string text() { return active().doc->story(story)->text(); }
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { show(t.app(), h.tk); });
  }
  // A click at the end of the first row gives the editor the focus.
  void focus() {
    const ImGuiWindow* w = ImGui::FindWindowByName("###story_editor");
    ASSERT_NE(w, nullptr);
    const ui::Vec2 at{w->Pos.x + w->Size.x - 30, w->Pos.y + w->TitleBarHeight() + 12};
    frame({ui::event::PointerMoved{at}});
    frame({ui::event::PointerButton{at, 0, true, {}}});
    frame({ui::event::PointerButton{at, 0, false, {}}});
  }
};

TEST(StoryEditor, TypingWritesBackTheExactRange) {
  Window w("a\xF0\x9F\x98\x80");  // a 😀
  ASSERT_TRUE(visible(w.t.app()));
  w.focus();
  const std::uint64_t before = w.active().revision;
  w.frame({ui::event::Text{"\xC3\xA9"}});  // é after the astral character
  EXPECT_EQ(w.text(), "a\xF0\x9F\x98\x80\xC3\xA9");
  EXPECT_EQ(w.active().revision, before + 1) << "one command";

  // An undo while the field has focus is taken before the next keystroke, not reverted by it.
  w.t.ok("edit.undo");
  ASSERT_EQ(w.text(), "a\xF0\x9F\x98\x80");
  w.frame();
  w.frame({ui::event::Text{"z"}});
  EXPECT_EQ(w.text(), "a\xF0\x9F\x98\x80z");

  // Ctrl+Z in the field is left to the document's undo: the widget itself changes nothing.
  std::vector<ui::InputEvent> keys{ui::event::Key{"Z", true, false, {.command = true}}};
  w.frame(keys);
  EXPECT_EQ(w.text(), "a\xF0\x9F\x98\x80z");
}

// The marks draw as symbols the interface's font has, never as the replacement glyph, and the text
// keeps them: a keystroke after a page number still sends its own two bytes.
TEST(StoryEditor, MarksDrawAsSymbols) {
  for (const auto& [mark, symbol] : std::vector<std::pair<char32_t, char32_t>>{
           {0xE000, U'#'}, {0xE007, U'#'}, {0xE008, U'#'}, {0xE00A, U'#'}, {0xE00F, U'#'},
           {0xE001, U'\u25C6'}, {0xE00E, U'\u25C6'}, {0xE012, U'\u25C6'}, {0xE013, 0xE013}, {0xDFFF, 0xDFFF}, {U'a', U'a'}})
    EXPECT_EQ(mark_symbol(mark), symbol) << std::hex << std::uint32_t(mark);
  ui::TextEdit probe;
  EXPECT_EQ(probe.shown(0xE000), char32_t(0xE000)) << "a plain field draws every character as itself";
  probe.set_shown(mark_symbol);
  EXPECT_EQ(probe.shown(0xE000), U'#');
  Window w("p");
  doc::TextSel caret = doc::TextSel::caret(w.story, 1);
  caret.frame = w.frame_id;
  w.active().selection = doc::Selection::of_text(caret);
  w.t.ok("text.insert", {{"text", "\xEE\x80\x80"}, {"raw", true}});  // the current page number
  ASSERT_EQ(w.text(), "p\xEE\x80\x80");
  w.frame();
  w.focus();
  w.frame({ui::event::Text{"z"}});
  EXPECT_EQ(w.text(), "p\xEE\x80\x80z") << "the mark stays in the text";
}

TEST(StoryEditor, TypingAfterANoteMarkSendsTheTwoBytesAfterItsThree) {
  Window w("ab");
  doc::TextSel caret = doc::TextSel::caret(w.story, 1);
  caret.frame = w.frame_id;
  w.active().selection = doc::Selection::of_text(caret);
  w.t.ok("footnote.insert", {{"text", "n"}});
  const std::string mark = "\xEE\x80\x8A";  // U+E00A
  ASSERT_EQ(w.text(), "a" + mark + "b");
  w.frame();
  w.focus();
  // From the end of the row, back over "b": the caret stands right after the mark.
  w.frame({ui::event::Key{"ArrowLeft", true, false, {}}});
  const std::uint64_t before = w.active().revision;
  w.frame({ui::event::Text{"\xC3\xA9"}});
  EXPECT_EQ(w.text(), "a" + mark + "\xC3\xA9" "b");
  EXPECT_EQ(w.active().revision, before + 1) << "one command";
  EXPECT_EQ(w.active().doc->story(w.story)->notes_before(w.text().size()), 1u) << "the note is kept";
}

// A "story.replaceRange" that the registry refuses while `refuse` is set.
bool& refuse() {
  static bool on = false;
  return on;
}
engine::CmdResult gated_replace(engine::Session& s, const Json& p) {
  if (refuse()) return std::unexpected(engine::EngineError::not_available("story.replaceRange", "refused"));
  return engine::command_registry().find("story.replaceRange")->run(s, p);
}
const engine::Registry& refusing_registry() {
  static const engine::Registry r = [] {
    std::vector<engine::CommandSpec> specs;
    engine::CommandSpec gate = *engine::command_registry().find("story.replaceRange");
    gate.run = gated_replace;
    specs.push_back(std::move(gate));
    for (const engine::CommandSpec& c : engine::command_registry().specs()) specs.push_back(c);
    return engine::Registry(std::move(specs));
  }();
  return r;
}

TEST(StoryEditor, ARefusedWriteBackShowsTheStoredTextAgain) {
  Window w("abc", commands_kit::Options{.commands = &refusing_registry()});
  w.focus();
  refuse() = true;
  w.frame({ui::event::Text{"x"}});
  refuse() = false;
  EXPECT_EQ(w.text(), "abc") << "refused";
  w.frame();
  // The next keystroke is diffed against the stored text, so the refused "x" does not come back.
  w.frame({ui::event::Text{"y"}});
  EXPECT_EQ(w.text(), "abcy");
}

TEST(StoryEditor, ItsTextSizeIsBakedAtTheWholePointNearest) {
  // The toolkit's fonts from one face: enough for the baked sizes to be told apart.
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  ASSERT_TRUE(in) << "fonts-dejavu-core";
  const std::vector<char> read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::byte> bytes(read.size());
  std::ranges::transform(read, bytes.begin(), [](char c) { return std::byte(c); });
  auto defs = std::make_shared<ui::FontDefinitions>();
  defs->data["dejavu"] = ui::FontFile{bytes, nullptr, 0, 0.0f};
  defs->families["proportional"] = {"dejavu"};
  Window w("text");
  w.h.tk.set_fonts(defs, {{"proportional", 11.0f}, {"proportional", 15.0f}});
  for (const auto& [size, baked] : std::vector<std::pair<float, float>>{{24.4f, 24.0f}, {36.0f, 36.0f}, {99.0f, 36.0f}, {8.6f, 9.0f}}) {
    w.t.app().state.story_editor_size = size;
    w.frame();
    w.frame();
    EXPECT_EQ(w.h.tk.font("proportional", baked)->FontSize, baked) << size;
  }
}

TEST(StoryEditor, HiddenWithAnotherDocumentAndClosedWithItsStory) {
  Window w("text");
  const std::uint64_t mine = w.active().view_id;
  w.t.letter();
  EXPECT_FALSE(visible(w.t.app()));
  w.frame();
  EXPECT_TRUE(w.t.app().story_editor.shown) << "hidden, not closed";
  w.t.ok("file.close", Json::object());
  ASSERT_EQ(w.active().view_id, mine);
  w.frame();
  EXPECT_TRUE(visible(w.t.app()));
  // The story goes with its frame.
  w.active().selection = doc::Selection::of_items({w.frame_id});
  w.t.ok("edit.clear");
  w.frame();
  EXPECT_FALSE(w.t.app().story_editor.shown);
}

}  // namespace
}  // namespace vt::app_ui::story_editor
