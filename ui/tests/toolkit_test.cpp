/*
 * Drives the ImGui toolkit without a real window and checks clicks, repaint requests, text fields,
 * input method output, passes, zoom, fonts and memory. Input goes in through run_frame, which runs
 * a layout for as many passes as the toolkit wants; results come back through variables the layout
 * captures, the recording port and the repaint queue. Many tests run an empty frame first, because
 * positions and popup state are known only after something has been laid out. The last test checks
 * that the scope wrappers leave ImGui's stacks empty.
 */
#include "ui/imgui_toolkit.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <iterator>
#include <limits>

#include "ui/field.h"
#include "ui/ime.h"
#include "ui/modal.h"
#include "ui/pass.h"
#include "ui/scopes.h"
#include "ui/textures.h"

namespace vt::ui {
namespace {

// Keeps what the toolkit sends out. Window commands and outputs go to separate lists, so the order
// between the two kinds is not recorded.
struct RecordingPort final : WindowPort {
  std::vector<WindowCommand> commands;
  std::vector<OutputCommand> outputs;
  void window_command(const WindowCommand& c) override { commands.push_back(c); }
  void output(const OutputCommand& c) override { outputs.push_back(c); }
};

const ViewportInfo k_facts{{800, 600}, 1.0f, true, false, false, false, false};

// Members are built in the order written and destroyed in reverse, so repaints and port exist
// before tk is made from them and outlive it. Keep tk last.
struct Harness {
  std::shared_ptr<Repaints> repaints = std::make_shared<Repaints>();
  RecordingPort port;
  ImGuiToolkit tk{repaints, port};
};

/// One frame of the toolkit with `layout` in a full-size window.
template <class Layout>
void run_frame(Harness& h, std::vector<InputEvent> events, Layout layout) {
  // The events are handed over once per frame, but the layout runs once per pass. A counter raised
  // inside a layout therefore counts passes, and it exceeds the number of frames when a pass is
  // discarded.
  h.tk.begin_frame(RawInput::of(std::move(events)), k_facts);
  bool again = false;
  do {
    h.tk.begin_pass(1.0f / 60.0f);
    {
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize({800, 600});
      // The inner braces end this scope, and with it the ImGui window, before end_pass is called.
      scope::Window w("main", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
      if (w) layout();
    }
    again = h.tk.end_pass();
  } while (again);
  h.tk.end_frame();
}

InputEvent click_at(Vec2 p, bool pressed) { return event::PointerButton{p, 0, pressed, {}}; }

TEST(ImGuiToolkit, APressAndReleaseInOneFrameIsOneClick) {
  Harness h;
  int clicks = 0;
  ImVec2 centre;
  const auto layout = [&] {
    if (ImGui::Button("OK", {100, 40})) ++clicks;
    // LastItemData describes the item submitted last, so it has to be read straight after the
    // button.
    const ImRect r = ImGui::GetCurrentContext()->LastItemData.Rect;
    centre = r.GetCenter();
  };
  run_frame(h, {}, layout);
  const Vec2 at{centre.x, centre.y};
  // The position comes from the empty frame before, which had to lay the button out first. ImGui's
  // button counts a click on release, so press and release must reach it in different frames; the
  // toolkit holds the second back.
  run_frame(h, {event::PointerMoved{at}, click_at(at, true), click_at(at, false)}, layout);
  EXPECT_EQ(h.tk.feeder().pending(), 1u) << "the release waits for the next frame";
  EXPECT_TRUE(h.repaints->take_due(Repaints::Clock::now())) << "and asks for that frame at once";
  // The first of these frames delivers the release; the others would reveal a click counted twice.
  for (int i = 0; i < 3; ++i) run_frame(h, {}, layout);
  EXPECT_EQ(clicks, 1);
}

TEST(ImGuiToolkit, AMenuOpenedWithoutFurtherInputIsShownInAFrameOfItsOwn) {
  // A popup is measured hidden in the frame it opens; the loop sleeps until asked, so the toolkit
  // must ask for the frame that shows it.
  Harness h;
  bool open = false, shown = false;
  const auto layout = [&] {
    // Without the IsPopupOpen check the popup would be opened anew in each frame while open is
    // set, which would blur which frame really opened it.
    if (open && !ImGui::IsPopupOpen("menu")) ImGui::OpenPopup("menu");
    if (ImGui::BeginPopup("menu", ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::TextUnformatted("Margins and Columns…");
      // Inside BeginPopup the current window is the popup itself. When the popup is not open this
      // line is skipped and shown keeps its last value.
      shown = !ImGui::GetCurrentWindow()->Hidden;
      ImGui::EndPopup();
    }
    // A child laid out past the window's bottom is hidden every frame and must not keep asking.
    ImGui::SetCursorPos({10, 2000});
    if (scope::Child c("below", {100, 100}); c) ImGui::TextUnformatted("below");
  };
  // Looks an hour ahead, so a request with a delay counts as well as one due now. Taking a request
  // also removes it, which is why a bare call to asked() clears what earlier frames left behind.
  const auto asked = [&] { return h.repaints->take_due(Repaints::Clock::now() + std::chrono::hours(1)); };
  run_frame(h, {}, layout);
  run_frame(h, {}, layout);
  (void)asked();
  run_frame(h, {}, layout);
  EXPECT_FALSE(asked()) << "an idle frame with a hidden child asked for another";
  open = true;
  run_frame(h, {}, layout);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(asked()) << "the frame that opened the menu did not ask for the one that shows it";
  run_frame(h, {}, layout);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(asked()) << "once shown, the menu asks for nothing more";

  // A popup opened after its place in the layout was passed (a click handled below it) is drawn
  // only by the next frame, which it asks for.
  bool late = false;
  const auto late_layout = [&] {
    if (ImGui::BeginPopup("late", ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::TextUnformatted("Export");
      ImGui::EndPopup();
    }
    // Opening comes after BeginPopup here, the reverse of the menu above, so the frame that opens
    // the popup has already passed the place that would draw it.
    if (late && !ImGui::IsPopupOpen("late")) ImGui::OpenPopup("late");
  };
  run_frame(h, {}, late_layout);
  EXPECT_FALSE(asked());
  late = true;
  run_frame(h, {}, late_layout);
  EXPECT_TRUE(asked()) << "the frame that opened the popup after passing it did not ask for another";
  run_frame(h, {}, late_layout);
  run_frame(h, {}, late_layout);
  (void)asked();
  run_frame(h, {}, late_layout);
  EXPECT_FALSE(asked()) << "an open popup kept asking";

  // A window that stays hidden asks for the limit of frames in a row, and then the loop may sleep.
  int requests = 0;
  // Six frames are more than the limit, so a toolkit that kept asking would give 6 and one that
  // never asked 0. Exactly 2 shows both that it asks and that it stops.
  for (int i = 0; i < 6; ++i) {
    run_frame(h, {}, [&] {
      ImGui::SetNextWindowPos({10, 10});
      const scope::Window w("kept hidden", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
      // Counted down at the next Begin before it decides: 2 hides that frame too.
      ImGui::GetCurrentWindow()->HiddenFramesCannotSkipItems = 2;
    });
    if (asked()) ++requests;
  }
  EXPECT_EQ(requests, 2);
}

TEST(ImGuiToolkit, ATableDrawnForTheFirstTimeAsksForTheFramesThatFitItsColumns) {
  // A new table lays its columns out at no width and fits them to their content in the frames
  // after: the loop sleeps until asked, so the toolkit must ask for them.
  Harness h;
  bool shown = false;
  float width = 0.0f;
  const auto layout = [&] {
    // The table must not exist in the first frame, so that its own first frame falls inside the
    // measured loop.
    if (!shown) return;
    if (ImGui::BeginTable("fields", 2, ImGuiTableFlags_SizingFixedFit)) {
      ImGui::TableNextColumn();
      // The label column's room, which the label is clipped to.
      width = ImGui::GetContentRegionAvail().x;
      ImGui::TextUnformatted("Font Family:");
      ImGui::TableNextColumn();
      ImGui::Button("Source Serif");
      ImGui::EndTable();
    }
  };
  const auto asked = [&] { return h.repaints->take_due(Repaints::Clock::now() + std::chrono::hours(1)); };
  run_frame(h, {}, layout);
  (void)asked();
  shown = true;
  std::vector<float> widths;
  int requests = 0;
  // Stops at the first frame that asks for no other, as the real loop would, so the last width is
  // what a user would be left looking at. Five is just a cap that keeps a toolkit that asks
  // forever from hanging the test.
  for (int i = 0; i < 5; ++i) {
    run_frame(h, {}, layout);
    widths.push_back(width);
    if (asked()) ++requests;
    else break;
  }
  ASSERT_FALSE(widths.empty());
  // Proves that the squeezed state really occurs. If ImGui fitted the columns at once, the checks
  // below would pass without testing anything.
  EXPECT_LT(widths.front(), ImGui::CalcTextSize("Font Family:").x) << "no longer squeezed in its first frame";
  EXPECT_GE(widths.back(), ImGui::CalcTextSize("Font Family:").x) << "the table was left squeezed";
  EXPECT_GE(requests, 1) << "the table's first frame asked for none after it";
  EXPECT_LE(requests, 3) << "the table kept asking for frames";
  run_frame(h, {}, layout);
  EXPECT_FALSE(asked()) << "a settled table asks for frames";
}

/// Focuses the field in frame order: locate, click in, then the given events.
struct FieldRun {
  // Holds one text field and what it showed over several frames. changed stays true once set,
  // while tooltip and at are refreshed by each layout.
  Harness h;
  std::string text;
  bool changed = false;
  bool tooltip = false;
  Vec2 at;
  void layout() {
    // text_field has to stay on the left of ||: the other way round, the field would no longer be
    // drawn once changed was true.
    changed = text_field(h.tk, "##name", text) || changed;
    const ImVec2 c = ImGui::GetCurrentContext()->LastItemData.Rect.GetCenter();
    at = {c.x, c.y};
    // ImGui's internal name for its first tooltip window. The lookup gives null until a tooltip
    // has been made, and the window lives on after it is hidden, so Active is needed as well.
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    tooltip = tip && tip->Active;
  }
  void frame(std::vector<InputEvent> events) {
    run_frame(h, std::move(events), [this] { layout(); });
  }
  void focus() {
    // This frame fills in at, which the next line reads while building its events. Press and
    // release then get a frame each.
    frame({});
    frame({event::PointerMoved{at}, click_at(at, true)});
    frame({click_at(at, false)});
  }
};

TEST(ImGuiToolkit, AFieldSeesThePasteAndItsCopyBecomesAnOutputCommand) {
  FieldRun f;
  f.text = "Hallo";
  f.focus();
  EXPECT_FALSE(f.tooltip);
  EXPECT_TRUE(f.h.tk.text_field_focused());
  // End moves the caret behind "Hallo" in a frame of its own, so that the paste in the next one is
  // appended.
  f.frame({event::Key{"End", true}});
  f.frame({event::Key{"End", false}, event::Paste{" Welt"}});
  f.frame({});
  EXPECT_EQ(f.text, "Hallo Welt");
  EXPECT_TRUE(f.changed);

  const Modifiers ctrl{false, true, false, true};
  // Selects the whole text, so the copy that follows takes all of it, including what was pasted.
  f.frame({event::Key{"A", true, false, ctrl}});
  f.frame({event::Key{"A", false, false, ctrl}, event::Copy{}});
  f.frame({});
  // Exactly one output: neither the paste nor the empty frame may produce another copy. The assert
  // also guards the index on the next line.
  ASSERT_EQ(f.h.port.outputs.size(), 1u);
  EXPECT_EQ(f.h.port.outputs[0], OutputCommand{output::CopyText{"Hallo Welt"}});
}

TEST(ImGuiToolkit, TheWindowsOwnInputMethodOutputCountsUnlessAFieldWantsText) {
  Harness h;
  ImeOutput canvas;
  canvas.wants_text = true;
  canvas.caret_rect = Rect{{10, 20}, {12, 40}};
  canvas.reset = true;
  run_frame(h, {}, [&] { ime::set_output(h.tk, k_main_viewport, canvas); });
  EXPECT_EQ(h.tk.ime(), canvas) << "read after the pass that set it ended";
  run_frame(h, {}, [] {});
  EXPECT_FALSE(h.tk.ime().wants_text) << "each pass sets its own";
  // A focused field's wishes win.
  FieldRun f;
  f.focus();
  f.h.tk.begin_frame({}, k_facts);
  f.h.tk.begin_pass(1.0f / 60.0f);
  {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({800, 600});
    scope::Window w("main", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
    if (w) f.layout();
    // Set after the field was laid out, so the field does not win merely by being last.
    ime::set_output(f.h.tk, k_main_viewport, canvas);
  }
  (void)f.h.tk.end_pass();
  f.h.tk.end_frame();
  EXPECT_TRUE(f.h.tk.ime().wants_text);
  // wants_text is true in both candidates and cannot tell them apart. The missing caret rectangle
  // can: the canvas gave one, so its output was replaced as a whole and not merged.
  EXPECT_FALSE(f.h.tk.ime().caret_rect);
}

TEST(ImGuiToolkit, AFieldKeepsATextPastSixteenBitCharactersAsItWas) {
  const std::string name = "Layer \xF0\x9F\x98\x80 one";  // U+1F600
  EXPECT_FALSE(field_can_edit(name));
  // The length is given because a string built from the literal alone would end at the zero byte.
  EXPECT_FALSE(field_can_edit(std::string("a\0b", 3)));
  EXPECT_FALSE(field_can_edit("\xFF"));
  EXPECT_TRUE(field_can_edit("日本 \xEF\xBF\xBF"));  // U+FFFF is the last one the field holds

  FieldRun f;
  f.text = name;
  f.focus();
  EXPECT_TRUE(f.tooltip) << "the pointer over the field shows why it is read-only";
  f.frame({event::Text{"x"}, event::Key{"Backspace", true}});
  f.frame({event::Key{"Backspace", false}});
  EXPECT_EQ(f.text, name) << "neither typing nor deleting reaches a read-only field";
  EXPECT_FALSE(f.changed);

  // Unmended, the toolkit's own field turns the character into U+FFFD as soon as it is active.
  Harness h;
  std::string raw = name;
  Vec2 at;
  const auto layout = [&] {
    // ImGui edits the string's own storage, with the terminating zero counted in the size.
    // raw.size() stays as it was, so the search below still covers the whole buffer.
    ImGui::InputText("##raw", raw.data(), raw.size() + 1);
    const ImVec2 c = ImGui::GetCurrentContext()->LastItemData.Rect.GetCenter();
    at = {c.x, c.y};
  };
  run_frame(h, {}, layout);
  run_frame(h, {event::PointerMoved{at}, click_at(at, true)}, layout);
  run_frame(h, {click_at(at, false), event::Text{"x"}}, layout);
  EXPECT_EQ(raw.find("\xF0\x9F\x98\x80"), std::string::npos) << "the fault the facade's field mends";
}

TEST(ImGuiToolkit, GrantsAtMostTwoDiscardsAndRunsEndOfPassCallbacksEachPass) {
  Harness h;
  std::vector<std::pair<std::uint32_t, bool>> ends;
  // Notes, for each pass, its index and whether it was thrown away. The callback stays registered,
  // so it also records the later frame that discards nothing.
  h.tk.on_end_pass("record", [&](Context& c, const PassEnd& end) {
    EXPECT_EQ(end.viewport, k_main_viewport);
    ends.emplace_back(c.pass_index(), end.discarded);
  });
  int granted = 0;
  run_frame(h, {}, [&] {
    // Through the contract, as a view that knows only the context asks.
    if (request_discard(static_cast<Context&>(h.tk), "test")) ++granted;
    // The layout asks in all three passes. Passes 0 and 1 are granted and will be repeated; the
    // third request is refused, so pass 2 stands and is drawn.
    EXPECT_EQ(h.tk.will_discard(), h.tk.pass_index() < Passes::k_max_discards);
  });
  EXPECT_EQ(granted, 2);
  EXPECT_EQ(ends, (std::vector<std::pair<std::uint32_t, bool>>{{0, true}, {1, true}, {2, false}}));
  ASSERT_NE(h.tk.draw_data(), nullptr) << "the last pass is drawn";
  ends.clear();
  run_frame(h, {}, [] {});
  EXPECT_EQ(ends.size(), 1u) << "the limit is per frame";
}

TEST(ImGuiToolkit, PopupsAboveTheOneBeingDrawnLeaveItOut) {
  Harness h;
  std::vector<int> above;
  // Frame 0 adds three values, all 0, since nothing is open above any of the places asked. Frame 1
  // adds four: 1 outside, for the modal still open; 0 inside the modal before the list opens; 0 in
  // the list; and 1 back in the modal.
  for (int frame = 0; frame < 2; ++frame)
    run_frame(h, {}, [&] {
      above.push_back(popups_above_current(h.tk));
      ImGui::OpenPopup("modal");
      if (ImGui::BeginPopupModal("modal")) {
        above.push_back(popups_above_current(h.tk));
        if (frame == 1) ImGui::OpenPopup("list");
        if (ImGui::BeginPopup("list")) {
          above.push_back(popups_above_current(h.tk));
          ImGui::EndPopup();
        }
        above.push_back(popups_above_current(h.tk));
        ImGui::EndPopup();
      }
    });
  // Outside any popup every open one counts; inside the modal only the list it opened, and inside
  // the list nothing.
  EXPECT_EQ(above, (std::vector<int>{0, 0, 0, 1, 0, 0, 1}));
}

TEST(ImGuiToolkit, CarriesOutCommandsAtTheEndOfTheFrameInOrderAndZoomsByKeyboard) {
  Harness h;
  const Modifiers ctrl{false, true, false, true};
  run_frame(h, {event::Key{"Plus", true, false, ctrl}}, [&] {
    h.tk.send_window_command(window_command::Focus{});
    h.tk.send_window_command(window_command::Visible{false});
    // Commands wait for the end of the frame; none may reach the port while the layout is still
    // running.
    EXPECT_TRUE(h.port.commands.empty());
  });
  EXPECT_EQ(h.port.commands, (std::vector<WindowCommand>{window_command::Focus{}, window_command::Visible{false}}));
  EXPECT_FLOAT_EQ(h.tk.zoom_factor(), 1.1f);
  EXPECT_FLOAT_EQ(h.tk.viewport().pixels_per_point, 1.1f);
  h.tk.set_zoom_with_keyboard(false);
  run_frame(h, {event::Key{"Minus", true, false, ctrl}}, [] {});
  EXPECT_FLOAT_EQ(h.tk.zoom_factor(), 1.1f) << "the switch turns keyboard zoom off";
  // Both limits are overstepped on purpose: a factor out of range is brought to the nearest limit,
  // not ignored.
  h.tk.set_zoom_factor(ImGuiToolkit::k_max_zoom + 1.0f);
  EXPECT_FLOAT_EQ(h.tk.zoom_factor(), ImGuiToolkit::k_max_zoom);
  h.tk.set_zoom_factor(ImGuiToolkit::k_min_zoom - 0.1f);
  EXPECT_FLOAT_EQ(h.tk.zoom_factor(), ImGuiToolkit::k_min_zoom);
}

TEST(ImGuiToolkit, AWantedFontSizeIsBakedNextFrameOnePerFamilyAndOutlivesANewSet) {
  // Reads a font installed on the system, so the test fails here with the package's name where it
  // is absent.
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  ASSERT_TRUE(in) << "fonts-dejavu-core";
  const std::vector<char> read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::byte> bytes(read.size());
  std::ranges::transform(read, bytes.begin(), [](char c) { return std::byte(c); });
  auto defs = std::make_shared<FontDefinitions>();
  defs->data["dejavu"] = FontFile{bytes, nullptr, 0, 0.0f};
  defs->families["proportional"] = {"dejavu"};
  Harness h;
  h.tk.set_fonts(defs, {{"proportional", 11.0f}});
  run_frame(h, {}, [] {});
  // font() answers with a baked size even when the wanted one is missing, so the FontSize it
  // returns tells which sizes exist: asking for 24 gives 11 until 24 has been baked.
  const auto baked = [&](float points) { return h.tk.font("proportional", points)->FontSize; };
  ASSERT_EQ(baked(24.0f), 11.0f);
  const std::uint64_t builds = h.tk.atlas_builds();

  h.tk.want_font_size({"proportional", 24.0f});
  EXPECT_EQ(baked(24.0f), 11.0f) << "baked between frames";
  run_frame(h, {}, [] {});
  EXPECT_EQ(baked(24.0f), 24.0f);
  EXPECT_EQ(baked(11.0f), 11.0f) << "the set's sizes stay";
  EXPECT_EQ(h.tk.atlas_builds(), builds + 1);
  // One size came from an earlier request and one from the set itself; neither may cause another
  // build of the atlas.
  for (const FontSize& again : {FontSize{"proportional", 24.0f}, FontSize{"proportional", 11.0f}}) {
    h.tk.want_font_size(again);
    run_frame(h, {}, [] {});
  }
  EXPECT_EQ(h.tk.atlas_builds(), builds + 1) << "a size already baked bakes nothing";
  for (const float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    h.tk.want_font_size({"proportional", bad});
  run_frame(h, {}, [] {});
  EXPECT_EQ(h.tk.atlas_builds(), builds + 1) << "no size to bake";

  // The latest size of a family replaces the one before: a slider dragged through the range keeps
  // one extra size, not all of them.
  h.tk.want_font_size({"proportional", 30.0f});
  run_frame(h, {}, [] {});
  EXPECT_EQ(baked(30.0f), 30.0f);
  // The family now holds 11 and 30, so a request for 25 is answered with 30.
  EXPECT_EQ(baked(25.0f), 30.0f) << "24 is gone";
  h.tk.set_fonts(defs, {{"proportional", 11.0f}});
  run_frame(h, {}, [] {});
  EXPECT_EQ(baked(30.0f), 30.0f) << "a new set keeps the wanted size";
}

TEST(ImGuiToolkit, TheHostsPointerPositionsAreTakenIntoInterfacePointsByTheZoom) {
  Harness h;
  for (const float zoom : {1.0f, 1.4f, 2.0f}) {
    SCOPED_TRACE(zoom);
    h.tk.set_zoom_factor(zoom);
    ImVec2 moved, pressed;
    // At zoom 1.4 the host's (280, 140) becomes (200, 100).
    run_frame(h, {event::PointerMoved{{280, 140}}}, [&] { moved = ImGui::GetIO().MousePos; });
    EXPECT_FLOAT_EQ(moved.x, 280 / zoom);
    EXPECT_FLOAT_EQ(moved.y, 140 / zoom);
    // The button event carries its own position and moves the pointer without a PointerMoved, so
    // it has to be scaled too.
    run_frame(h, {event::PointerButton{{140, 70}, 0, true, {}}}, [&] { pressed = ImGui::GetIO().MousePos; });
    EXPECT_FLOAT_EQ(pressed.x, 140 / zoom);
    EXPECT_FLOAT_EQ(pressed.y, 70 / zoom);
    // What the program injects after the frame began is already in interface points.
    h.tk.begin_frame(RawInput::of({}), k_facts);
    // Must come between begin_frame, which has scaled the host's events by now, and begin_pass,
    // which feeds them to ImGui. Scaling here too would turn 50 into 25 at zoom 2.
    h.tk.raw().events.push_back(event::PointerMoved{{50, 60}});
    h.tk.begin_pass(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.x, 50.0f);
    EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.y, 60.0f);
    while (h.tk.end_pass()) h.tk.begin_pass(1.0f / 60.0f);
    h.tk.end_frame();
  }
}

TEST(ImGuiToolkit, TheMemoryIsSharedByViewports) {
  Harness h;
  const MemoryId id = MemoryId::of("canvas_pointer_down").with(1);
  // Written in a callback at the end of the pass and read between frames, so the value has to
  // outlast the frame. It is read back as int, the type it was stored with.
  h.tk.on_end_pass("second window", [&](Context&, const PassEnd&) { h.tk.memory().set_temporary(id, 42); });
  run_frame(h, {}, [] {});
  ASSERT_NE(h.tk.memory().temporary<int>(id), nullptr);
  EXPECT_EQ(*h.tk.memory().temporary<int>(id), 42);
}

TEST(ImGuiToolkit, TexturesHeldInTemporaryMemoryAreReleasedWhileTheirStoreStands) {
  // A holder that releases into the store it was made with, as the panels' texture caches do.
  struct Holder {
    std::function<void()> release;
    ~Holder() { release(); }
  };
  Harness h;
  auto store = std::make_unique<FakeTextures>();
  h.tk.set_textures(store.get());
  const TextureId made = *store->create(Image{1, 1, {0, 0, 0, 255}}, Alpha::premultiplied);
  FakeTextures* held = store.get();
  const MemoryId id = MemoryId::of("held_texture");
  // make_shared builds the Holder in place. A temporary one would run its destructor, and so the
  // release, before the test had begun.
  h.tk.memory().set_temporary(id, std::make_shared<Holder>([held, made] { held->destroy(made); }));
  const MemoryId kept = MemoryId::of("kept");
  h.tk.memory().set_persisted(kept, 7);
  // The same store again drops nothing.
  h.tk.set_textures(store.get());
  ASSERT_NE(h.tk.memory().temporary<std::shared_ptr<Holder>>(id), nullptr);
  EXPECT_EQ(store->count(), 1u);
  // Changing the store drops the temporary values, and with them the last reference to the Holder.
  // Its release runs at once, while the old store still exists, so the count falls from 1 to 0.
  // Persisted values stay.
  h.tk.set_textures(nullptr);
  EXPECT_EQ(h.tk.memory().temporary<std::shared_ptr<Holder>>(id), nullptr);
  EXPECT_EQ(store->count(), 0u);
  ASSERT_NE(h.tk.memory().persisted<int>(kept), nullptr);
  // Gone before the toolkit: under the sanitizers a release left for later would read freed memory.
  store.reset();
}

TEST(Scopes, EveryPairBalancesWhetherItOpensOrNot) {
  Harness h;
  // Three frames let the popup be seen closed, then opened, then still open from the frame before,
  // so its scope ends both with and without a popup to close.
  for (int frame = 0; frame < 3; ++frame) {
    run_frame(h, {}, [&] {
      { scope::Id id("a"); scope::Id n(3); }
      { scope::StyleColor c(ImGuiCol_Text, IM_COL32_WHITE); c.push(ImGuiCol_Button, IM_COL32_BLACK); }
      { scope::StyleVar v(ImGuiStyleVar_Alpha, 0.5f); v.push(ImGuiStyleVar_FramePadding, ImVec2{1, 1}); }
      { scope::ItemWidth w(100); scope::TextWrap t(200); scope::Indent i(4); scope::Group g; }
      { scope::Disabled d; scope::AllowKeyboardFocus f(false); scope::ButtonRepeat r(true); }
      { scope::Font font(ImGui::GetFont()); scope::ClipRect clip({0, 0}, {10, 10}); }
      { scope::Tooltip tip; ImGui::TextUnformatted("tip"); }
      { scope::Child child("child", {100, 100}); }
      { scope::MenuBar bar; }
      { scope::Menu menu("menu"); }
      if (frame == 1) ImGui::OpenPopup("popup");
      { scope::Popup popup("popup"); if (popup) ImGui::TextUnformatted("open"); }
      { scope::PopupModal modal("modal"); }
      { ImGui::Button("item"); scope::PopupContextItem context("ctx"); }
      { scope::Combo combo("combo", "preview"); }
      { scope::Table table("table", 2); if (table) ImGui::TableNextColumn(); }
      { scope::TabBar bar("tabs"); if (bar) { scope::TabItem item("tab"); } }
      { scope::ListBox list("list"); }
      { scope::TreeNode node("node", ImGuiTreeNodeFlags_DefaultOpen); }
      { ImGui::Button("drag"); scope::DragSource source; if (source) ImGui::SetDragDropPayload("x", nullptr, 0); }
      { scope::DragTarget target; }
    });
    // Read after the frame has ended: a push without its pop, or a popup begun and not ended,
    // would leave an entry behind.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    EXPECT_EQ(g.ColorStack.Size, 0);
    EXPECT_EQ(g.StyleVarStack.Size, 0);
    EXPECT_EQ(g.BeginPopupStack.Size, 0);
  }
}

}  // namespace
}  // namespace vt::ui
