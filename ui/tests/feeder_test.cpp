/*
 * Checks how a feeder turns queued input events into toolkit state when several changes of one
 * button or key arrive in a single frame. `Harness::feed` hands over one frame's events and reads
 * the result straight from the toolkit's IO as a `Seen`, without running a toolkit frame. Whatever
 * the feeder holds back shows up in later `feed` calls, so the cases list frames with no events to
 * let it drain. Clipboard traffic, wheel units and key names have tests of their own.
 */
#include "ui/feeder.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/events.h"
#include "ui/headless.h"

namespace vt::ui {
namespace {

// Placed at (10, 10), where the harness rests the pointer, so that the feeder does not take it for
// a press at a new position.
InputEvent press(std::uint8_t button = 0) { return event::PointerButton{{10, 10}, button, true, {}}; }
InputEvent release(std::uint8_t button = 0) { return event::PointerButton{{10, 10}, button, false, {}}; }
InputEvent key(std::string name, bool down, Modifiers m = {}) { return event::Key{std::move(name), down, false, m}; }

/// What the toolkit sees of one frame: the primary button, key "A", key "V", Ctrl, and the text
/// characters queued.
struct Seen {
  // The defaults let a case name just the leading fields: `{true}` is the button held and
  // everything else idle.
  bool button = false;
  bool a = false;
  bool v = false;
  bool ctrl = false;
  std::u16string chars{};
  friend bool operator==(const Seen&, const Seen&) = default;
};

struct Harness {
  Harness() {
    // Has to come first: `GetIO` below refers to whichever context is current.
    ctx_.make_current();
    // The callback captures `this`, so a harness must stay where it was built for as long as its
    // feeder may write to the clipboard.
    feeder_.install(ImGui::GetIO(), [this](std::string t) { copied_.push_back(std::move(t)); });
    // The pointer rests where the cases press, so only the cases that move it see a press wait.
    ImGui::GetIO().MousePos = {10, 10};
    feeder_.hold_moved_presses(true);
  }
  Seen feed(std::vector<InputEvent> events) {
    ImGuiIO& io = ImGui::GetIO();
    feeder_.feed(io, events);
    Seen s{io.MouseDown[0], io.KeysDown[*key_index("A")], io.KeysDown[*key_index("V")], io.KeyCtrl, {}};
    for (ImWchar c : io.InputQueueCharacters) s.chars.push_back(static_cast<char16_t>(c));
    // No toolkit frame runs here to empty the queue; left alone, its characters would be reported
    // again by the next call.
    io.InputQueueCharacters.resize(0);
    return s;
  }
  // Declared first, so the context exists before the feeder and is destroyed after it.
  HeadlessContext ctx_;
  Feeder feeder_;
  std::vector<std::string> copied_;
};

class FeederTest : public ::testing::Test, protected Harness {};

struct FrameCase {
  const char* name;
  // `frames` and `seen` go by the same index, so `seen` needs an entry for each frame, the empty
  // ones included.
  std::vector<std::vector<InputEvent>> frames;
  std::vector<Seen> seen;
};

TEST_F(FeederTest, SpreadsChangesOfOneButtonOrKeyOverFramesInOrder) {
  const Modifiers ctrl{false, true, false, true};
  // In the double click, each of the four events changes the same button, so frames 1 to 4 read
  // down, up, down, up and the fifth shows that nothing follows. In the paste, V and Ctrl go up in
  // the second frame although it brings no events.
  const std::vector<FrameCase> cases = {
      {"press and release in one frame: one click, the release a frame late",
       {{press(), release()}, {}, {}},
       {{true, false, false, false, {}}, {false, false, false, false, {}}, {}}},
      {"a double click takes four frames",
       {{press(), release(), press(), release()}, {}, {}, {}, {}},
       {{true}, {false}, {true}, {false}, {false}}},
      {"text behind a held-back release waits with it",
       {{key("A", true), key("A", false), event::Text{"b"}}, {}},
       {{false, true, false, false, {}}, {false, false, false, false, u"b"}}},
      {"different keys in one frame stay in one frame",
       {{key("A", true), press(), event::Text{"xy"}}},
       {{true, true, false, false, u"xy"}}},
      {"a paste is Ctrl+V for one frame; the key event behind it is skipped",
       {{key("V", true, ctrl), event::Paste{"pasted"}, key("V", false, ctrl)}, {}},
       {{false, false, true, true, {}}, {false, false, false, false, {}}}},
      {"a press where the pointer moved in the same frame waits a frame, and the release after it",
       {{event::PointerMoved{{30, 30}}, press(), release()}, {}, {}},
       {{false}, {true}, {false}}},
      {"a press at a new position waits a frame; the pointer is there at once",
       {{event::PointerButton{{40, 40}, 0, true, {}}}, {}},
       {{false}, {true}}},
      {"a release is never held back by a move",
       {{press()}, {event::PointerMoved{{30, 30}}, release()}},
       {{true}, {false}}},
      {"a character past U+FFFF reaches the toolkit as its replacement",
       {{event::Text{"\xF0\x9F\x98\x80"}}},
       {{false, false, false, false, u"\uFFFD"}}},
      {"a committed composition is text; its preedit is not",
       {{event::Ime{event::Ime::Phase::preedit, "ni"}, event::Ime{event::Ime::Phase::commit, "你"}}},
       {{false, false, false, false, u"你"}}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context and feeder per case: the pointer is back at (10, 10) and nothing held back by
    // one case can leak into the next.
    Harness fresh;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE(f);
      const Seen got = fresh.feed(c.frames[f]);
      EXPECT_EQ(got.button, c.seen[f].button);
      EXPECT_EQ(got.a, c.seen[f].a);
      EXPECT_EQ(got.v, c.seen[f].v);
      EXPECT_EQ(got.ctrl, c.seen[f].ctrl);
      EXPECT_EQ(got.chars, c.seen[f].chars);
    }
    EXPECT_EQ(fresh.feeder_.pending(), 0u) << "nothing is left over at the end";
  }
}

TEST_F(FeederTest, ServesThePasteTextForTheFrameAndSendsClipboardWritesOut) {
  feed({event::Paste{"from the system"}});
  EXPECT_STREQ(ImGui::GetClipboardText(), "from the system");
  feed({});
  EXPECT_STREQ(ImGui::GetClipboardText(), "") << "a paste's text is for its own frame";
  ImGui::SetClipboardText("copied");
  // Exactly one entry: the pasted text served above was not sent out again as a copy.
  EXPECT_EQ(copied_, std::vector<std::string>{"copied"});
}

TEST_F(FeederTest, WheelUnitsBecomeLines) {
  ImGuiIO& io = ImGui::GetIO();
  // The height is what a page scroll is converted with, so it has to be set before the last case.
  io.DisplaySize = {800, 500};
  feeder_.feed(io, std::vector<InputEvent>{event::Scroll{{0, 100}, WheelUnit::point}});
  // 100 points give 2 lines, so a line is 50 points; by the same measure a page of 500 gives the
  // 10 lines expected below.
  EXPECT_FLOAT_EQ(io.MouseWheel, 2.0f) << Feeder::k_points_per_line << " points make a line";
  // Cleared by hand, since no toolkit frame runs to consume the wheel between the cases.
  io.MouseWheel = 0;
  feeder_.feed(io, std::vector<InputEvent>{event::Scroll{{-3, 1}, WheelUnit::line}});
  EXPECT_FLOAT_EQ(io.MouseWheel, 1.0f);
  EXPECT_FLOAT_EQ(io.MouseWheelH, -3.0f);
  io.MouseWheel = 0;
  feeder_.feed(io, std::vector<InputEvent>{event::Scroll{{0, 1}, WheelUnit::page}});
  EXPECT_FLOAT_EQ(io.MouseWheel, 10.0f) << "a page is the display's height";
}

TEST(KeyNames, AreUniqueAndFoundAgain) {
  const auto names = key_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // The round trip proves uniqueness too: of two equal names, a lookup can return one index at
    // most, so the other would fail here.
    EXPECT_EQ(key_index(names[i]), i);
  }
  EXPECT_FALSE(key_index("Hyper"));
  EXPECT_EQ(us_shifted("1"), "!");
  // A key without a shifted character in this table gives an empty string, not its own name.
  EXPECT_EQ(us_shifted("A"), "");
  EXPECT_EQ(wheel_phase_name(WheelPhase::move), "move");
}

}  // namespace
}  // namespace vt::ui
