/*
 * Feeds hand-made SDL events to EventTranslator and compares the input events and window record
 * that come out, then checks text_input_rect, which turns a caret into an SDL rectangle. The
 * translate helper runs a whole list through one translator, so state such as an open composition
 * carries from one event to the next but not between calls. No window is opened: key_event and the
 * lambdas fill in just the fields a case needs, and the rest stay zero.
 */
#include "shell/platform/sdl_events.h"
#include "shell/platform/sdl_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace vt::shell::platform {
namespace {

// sym is what the layout gives and scan is the position on the keyboard; the two are passed
// separately so that a test can make them differ.
SDL_Event key_event(SDL_Keycode sym, SDL_Scancode scan, std::uint16_t mod, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scan;
  e.key.keysym.mod = mod;
  return e;
}

struct Translated {
  ui::RawInput input;
  WindowRecord record;
};

// Each call starts with a new translator and an empty record. The order of the list matters, as
// later events are read in the light of earlier ones.
Translated translate(std::initializer_list<SDL_Event> events, std::string clipboard = "clip") {
  EventTranslator t([clipboard] { return clipboard; });
  Translated out;
  for (const SDL_Event& e : events) t.translate(e, out.input, out.record);
  return out;
}

TEST(EventTranslator, SynthesisesClipboardEventsAfterTheirKeys) {
  using ui::event::Copy, ui::event::Cut, ui::event::Paste;
  struct Case {
    const char* name;
    SDL_Event event;
    std::vector<std::size_t> kinds;  // variant indexes after the key event
  };
  // The indexes are taken from sample values, so reordering the variant does not break the table.
  // They tell the kind alone; the pasted text is checked after the loop.
  const std::size_t copy = ui::InputEvent(Copy{}).index(), cut = ui::InputEvent(Cut{}).index(),
                    paste = ui::InputEvent(Paste{}).index();
  const Case cases[] = {
      {"Ctrl+C", key_event(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL), {copy}},
      {"Ctrl+X", key_event(SDLK_x, SDL_SCANCODE_X, KMOD_RCTRL), {cut}},
      {"Ctrl+V", key_event(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL), {paste}},
      {"Shift+Insert", key_event(SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LSHIFT), {paste}},
      {"Ctrl+Shift+C is another shortcut", key_event(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_LSHIFT), {}},
      {"a release copies nothing", key_event(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, false), {}},
      {"plain C", key_event(SDLK_c, SDL_SCANCODE_C, 0), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto t = translate({c.event});
    ASSERT_GE(t.input.events.size(), 1u);
    // The key event itself must come first. The loop below therefore starts at 1 and gathers what
    // was added after it.
    ASSERT_TRUE(std::holds_alternative<ui::event::Key>(t.input.events[0]));
    std::vector<std::size_t> after;
    for (std::size_t i = 1; i < t.input.events.size(); ++i) after.push_back(t.input.events[i].index());
    EXPECT_EQ(after, c.kinds);
  }
  const auto pasted = translate({key_event(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL)}, "from the clipboard");
  EXPECT_EQ(std::get<Paste>(pasted.input.events[1]).text, "from the clipboard");
  // One event means the key press alone, with no Paste holding empty text.
  EXPECT_EQ(translate({key_event(SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL)}, "").input.events.size(), 1u)
      << "an empty clipboard pastes nothing";
}

TEST(EventTranslator, NamesKeysByLayoutAndByPosition) {
  // A German layout: the key at the US "Y" position gives "z".
  const auto t = translate({key_event(SDLK_z, SDL_SCANCODE_Y, KMOD_LSHIFT), key_event(SDLK_F13, SDL_SCANCODE_F13, 0),
                            key_event('1', SDL_SCANCODE_1, KMOD_LSHIFT), key_event(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0)});
  // Four keys give exactly four events: none of them is a clipboard shortcut.
  ASSERT_EQ(t.input.events.size(), 4u);
  const auto& z = std::get<ui::event::Key>(t.input.events[0]);
  EXPECT_EQ(z.key, "Z");
  EXPECT_EQ(z.physical, "Y");
  EXPECT_TRUE(z.modifiers.shift);
  EXPECT_EQ(std::get<ui::event::Key>(t.input.events[1]).key, "F13");
  // The event carries the keysym '1'; the "!" is reported apart from it in shifted.
  EXPECT_EQ(std::get<ui::event::Key>(t.input.events[2]).shifted, "!");
  EXPECT_EQ(std::get<ui::event::Key>(t.input.events[3]).key, "Enter");
  EXPECT_EQ(key_name(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK), "") << "keys the list does not name are left out";
}

TEST(EventTranslator, CompositionsBecomeImeEventsAndPlainTypingText) {
  SDL_Event editing{};
  editing.type = SDL_TEXTEDITING;
  std::strcpy(editing.edit.text, "日本ご");
  // SDL counts start and length in characters, while the expected range is in UTF-8 bytes. Each of
  // these characters takes 3 bytes, so start 1 becomes 3 and the end, 1 + 2 = 3 characters,
  // becomes 9.
  editing.edit.start = 1;
  editing.edit.length = 2;
  SDL_Event commit{};
  commit.type = SDL_TEXTINPUT;
  std::strcpy(commit.text.text, "日本語");
  SDL_Event typed = commit;
  std::strcpy(typed.text.text, "a");
  // Only the text is emptied, so start and length still hold 1 and 2; the expected preedit has no
  // range all the same.
  SDL_Event cancelled = editing;
  cancelled.edit.text[0] = '\0';
  const auto t = translate({typed, editing, commit, editing, cancelled});
  using Phase = ui::event::Ime::Phase;
  // The first preedit of a composition is preceded by enabled, and both a commit and an emptied
  // text close it with disabled. The "a" arrives with no composition open and so is plain Text.
  const std::vector<ui::InputEvent> want = {
      ui::event::Text{"a"},
      ui::event::Ime{Phase::enabled, {}},
      ui::event::Ime{Phase::preedit, "日本ご", std::pair<std::uint32_t, std::uint32_t>{3, 9}},
      ui::event::Ime{Phase::commit, "日本語"},
      ui::event::Ime{Phase::disabled, {}},
      ui::event::Ime{Phase::enabled, {}},
      ui::event::Ime{Phase::preedit, "日本ご", std::pair<std::uint32_t, std::uint32_t>{3, 9}},
      ui::event::Ime{Phase::preedit, {}},
      ui::event::Ime{Phase::disabled, {}},
  };
  EXPECT_EQ(t.input.events, want);
}

TEST(EventTranslator, WheelAmountsKeepTheirPrecisionAndTellTheSource) {
  struct Case {
    float x, y;
    Uint32 direction;
    ui::Vec2 delta;
    ui::WheelSource source;
  };
  // A whole step counts as a wheel and a fraction as a precise device. A flipped direction negates
  // the amount, so -2 becomes 2.
  const Case cases[] = {
      {0, 1, SDL_MOUSEWHEEL_NORMAL, {0, 1}, ui::WheelSource::wheel},
      {0, 0.25f, SDL_MOUSEWHEEL_NORMAL, {0, 0.25f}, ui::WheelSource::precise},
      {-2, 0, SDL_MOUSEWHEEL_FLIPPED, {2, 0}, ui::WheelSource::wheel},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // The integer x and y stay zero, so the amounts can come from the precise fields alone.
    e.wheel.preciseX = c.x;
    e.wheel.preciseY = c.y;
    e.wheel.direction = c.direction;
    const auto t = translate({e});
    const auto& s = std::get<ui::event::Scroll>(t.input.events.at(0));
    EXPECT_EQ(s.delta, c.delta);
    EXPECT_EQ(s.source, c.source);
    EXPECT_EQ(s.unit, ui::WheelUnit::line);
    EXPECT_EQ(s.phase, ui::WheelPhase::move);
  }
}

TEST(EventTranslator, KeepsTheWindowRecordAndTakesDroppedFiles) {
  const auto window = [](Uint8 what, Sint32 a = 0, Sint32 b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
  };
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  // The event holds a bare pointer that the translator frees, so drop may go through translate
  // just once; the copies in the list share that pointer.
  drop.drop.file = SDL_strdup("/tmp/a b.pdf");  // freed by the translator
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  auto t = translate({window(SDL_WINDOWEVENT_SHOWN), window(SDL_WINDOWEVENT_EXPOSED),
                      window(SDL_WINDOWEVENT_SIZE_CHANGED, 1000, 700), window(SDL_WINDOWEVENT_FOCUS_GAINED),
                      window(SDL_WINDOWEVENT_LEAVE), drop});
  EXPECT_EQ(t.record.size, (ui::Vec2{1000, 700}));
  EXPECT_TRUE(t.record.focused);
  const ui::ViewportInfo facts = t.record.facts();
  EXPECT_EQ(facts.minimized, false);
  EXPECT_EQ(facts.occluded, false) << "shown and exposed";
  EXPECT_FALSE(facts.close_requested);
  // Showing, exposing and resizing change the record without adding input events, and the file
  // goes to dropped_files.
  EXPECT_EQ(t.input.events, (std::vector<ui::InputEvent>{ui::event::Focus{true}, ui::event::PointerGone{}}));
  EXPECT_EQ(t.input.dropped_files, std::vector<ui::DroppedFile>{ui::DroppedFile{"/tmp/a b.pdf"}});

  // The record starts afresh here, so the focus and size from the first call are gone.
  t = translate({window(SDL_WINDOWEVENT_SHOWN), window(SDL_WINDOWEVENT_MINIMIZED), quit});
  EXPECT_EQ(t.record.facts().minimized, true);
  EXPECT_FALSE(t.record.facts().occluded) << "unknown while minimised";
  EXPECT_TRUE(t.record.facts().close_requested);
  EXPECT_FALSE(WindowRecord{}.facts().occluded) << "unknown before the window is first exposed";
}

TEST(SdlWindow, TheCandidateWindowRectangleCoversTheCaretInWholeUnitsWithinSdlsRange) {
  // Copies the fields into an array, which can be compared with ==, and passes nullopt on for a
  // refused rectangle.
  const auto rect = [](ui::ImeOutput o) {
    const std::optional<SDL_Rect> r = text_input_rect(o);
    return r ? std::optional(std::array<int, 4>{r->x, r->y, r->w, r->h}) : std::nullopt;
  };
  ui::ImeOutput o;
  o.wants_text = true;
  o.caret = {10.5f, 20.0f};
  EXPECT_EQ(rect(o), (std::array<int, 4>{10, 20, 2, 20})) << "a point without a rectangle";
  o.caret_rect = ui::Rect{{10.5f, 19.2f}, {12.5f, 41.7f}};
  // The near edges round down and the far edges round up: x runs from 10 to 13, width 3, and y
  // from 19 to 42, height 23.
  EXPECT_EQ(rect(o), (std::array<int, 4>{10, 19, 3, 23}));
  o.caret_rect = ui::Rect{{5.0f, 5.0f}, {5.0f, 5.0f}};
  // An empty rectangle still gets one unit each way.
  EXPECT_EQ(rect(o), (std::array<int, 4>{5, 5, 1, 1}));
  // The limit falls between these two widths: 32767 is refused and 32766 is accepted.
  o.caret_rect = ui::Rect{{0.0f, 0.0f}, {32767.0f, 1.0f}};
  EXPECT_FALSE(rect(o));
  o.caret_rect = ui::Rect{{0.0f, 0.0f}, {32766.0f, 1.0f}};
  EXPECT_TRUE(rect(o));
  // Turning NaN into an int is undefined behaviour in C++, so such a caret has to yield no
  // rectangle.
  o.caret_rect = ui::Rect{{std::nanf(""), 0.0f}, {1.0f, 1.0f}};
  EXPECT_FALSE(rect(o));
}

}  // namespace
}  // namespace vt::shell::platform
