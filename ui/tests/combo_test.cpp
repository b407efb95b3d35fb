/*
 * Drives combo boxes and popups bound to other widgets through a headless toolkit, one frame per
 * call, and judges them by the windows and vertices the toolkit holds afterwards. `ComboRun` and
 * `FieldRun` keep what lives between frames, such as the last response and the open flag, and
 * their `frame` builds the widget anew from it. Input goes in through `frame` or `click`; idle
 * frames then pass before geometry is read, because a popup's size and place settle over several
 * frames. `popup_window` scans the toolkit's window list and takes the first match, so the helpers
 * expect one open popup at a time. The rules for footers, sides and the icon are also checked by
 * direct calls, without a window.
 */
#include "ui/combo.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/access.h"
#include "ui/field.h"
#include "ui/tests/harness.h"

namespace vt::ui::combo {
namespace {

using namespace vt::ui::testing;

/// The popup windows on screen: the toolkit's own popups and the kit's foreground popups.
const ImGuiWindow* popup_window() {
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    // Matched by name because the kit's own popups need not carry the toolkit's popup flag. The
    // toolkit keeps closed windows in its list, so without the `Active` test a popup from an
    // earlier opening would still be found.
    const bool ours = std::string_view(w->Name).starts_with("##plait_popup_");
    if (w->Active && ((w->Flags & ImGuiWindowFlags_Popup) || ours)) return w;
  }
  // Null means no popup is open; `ComboRun::popup` turns that into an empty rectangle, but
  // `rect_of` dereferences its argument.
  return nullptr;
}

Rect rect_of(const ImGuiWindow* w) { return {{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}}; }

/// Vertices the popup and its scroll area draw with any opacity at all.
std::size_t visible_vertices(const ImGuiWindow* popup) {
  std::size_t n = 0;
  for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    // The scroll area is a child window whose root is the popup, and the popup is its own root, so
    // this one comparison admits both. With a null `popup` no window matches and the count is 0,
    // the same answer as for an invisible popup.
    if (w->RootWindow != popup || !w->Active) continue;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
      if ((v.col & IM_COL32_A_MASK) != 0) ++n;
  }
  return n;
}

/// A combo box placed at `at` with `items` entries and, optionally, a footer of `footer_lines`.
struct ComboRun {
  Harness h;
  Vec2 at{20, 20};
  // More than the eight entries a list shows by default, so the default height limit is in play
  // unless a test lowers this.
  int items = 30;
  // Negative passes no footer at all, while 0 passes a footer that draws nothing; the two take
  // different paths in the box.
  int footer_lines = -1;
  // Unset leaves the box at its own default height instead of passing one.
  std::optional<float> height;
  // The response of the latest frame. Its rectangle is where the tests aim their clicks, so a
  // frame must have run before it is of use.
  Response button;
  bool shown = false;
  // Not reset between frames: it keeps the last entry chosen, or -1 while none has been.
  int picked = -1;

  void frame(std::vector<InputEvent> events = {}) {
    h.frame(std::move(events), [this] {
      ImGui::SetCursorScreenPos({at.x, at.y});
      ComboBox box = height ? ComboBox::from_id_salt("font").selected_text("Alpha").width(200).height(*height)
                            : ComboBox::from_id_salt("font").selected_text("Alpha").width(200);
      // Handed over by pointer below, so it has to be a named local that outlives the call rather
      // than a temporary.
      const Draw footer = [this] {
        for (int i = 0; i < footer_lines; ++i) ImGui::TextUnformatted("footer line");
      };
      const auto r = box.show_ui_with_header(
          h.tk, [] {},
          [this] {
            // The list is read from `items` on each run, so a test can shorten it while the popup
            // is open. The returned count is what gives `inner` a value, which is how `shown`
            // learns that the contents ran.
            for (int i = 0; i < items; ++i)
              if (ImGui::Selectable(("item " + std::to_string(i)).c_str())) picked = i;
            return items;
          },
          footer_lines >= 0 ? &footer : nullptr);
      button = r.response;
      shown = r.inner.has_value();
    });
  }
  // Move, press and release go into separate frames, so the toolkit has hovered the target before
  // the button goes down. Afterwards `shown` describes the release frame; an effect that takes one
  // more frame needs another `frame` call.
  void click(Vec2 p) {
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
  }
  void open() {
    // This first frame is there to learn the button's rectangle; without it the centre below would
    // be computed from an empty one.
    frame();
    const Vec2 c{(button.rect.min.x + button.rect.max.x) * 0.5f, (button.rect.min.y + button.rect.max.y) * 0.5f};
    click(c);
    // A fatal assertion leaves this function but not the test that called it, so the caller goes
    // on even when the popup failed to open.
    ASSERT_TRUE(shown) << "the click opens the popup";
  }
  [[nodiscard]] Rect popup() const {
    const ImGuiWindow* w = popup_window();
    return w ? rect_of(w) : Rect{};
  }
};

TEST(ComboBox, DropsUpNearTheBottomAndDownNearTheTop) {
  ComboRun low;
  // The tests take the display as 600 points high, so less than 40 points remain below a button
  // starting here.
  low.at = {20, 560};
  low.open();
  // Idle frames let the popup's measured size and final position settle before they are read.
  for (int i = 0; i < 3; ++i) low.frame();
  const Rect up = low.popup();
  EXPECT_NEAR(up.max.y, low.button.rect.min.y, 0.5f) << "standing on the button's top edge";
  const ImGuiStyle& st = ImGui::GetStyle();
  // Eight rows have seven gaps between them, so one spacing is taken off again. The 30 entries
  // need more than this, which makes the limit and not the content decide the height.
  const float combo_height = (ImGui::GetFontSize() + st.ItemSpacing.y) * 8 - st.ItemSpacing.y;
  EXPECT_FLOAT_EQ(up.height(), combo_height + 2 * st.WindowPadding.y) << "eight items high, as the toolkit's own";
  EXPECT_NEAR(up.min.x, low.button.rect.min.x, 0.5f);
  EXPECT_GE(up.width(), low.button.rect.width());

  ComboRun high;
  high.open();
  for (int i = 0; i < 3; ++i) high.frame();
  EXPECT_NEAR(high.popup().min.y, high.button.rect.max.y, 0.5f) << "hanging from the button's bottom edge";
  EXPECT_EQ(access::node(high.h.tk, high.button.id)->expanded, true);
}

TEST(ComboBox, StaysBelowUnlessAboveHasStrictlyMoreRoom) {
  // A list much taller than either side: the sides' rooms decide, a tie keeps the popup below.
  for (const float y : {290.5f, 300.0f}) {
    SCOPED_TRACE(y);
    ComboRun mid;
    // 200 entries and a height limit of 5000 make the list want more than either side offers, so
    // neither side wins by simply fitting.
    mid.items = 200;
    mid.height = 5000;
    mid.at = {20, y};
    mid.open();
    for (int i = 0; i < 3; ++i) mid.frame();
    const float below = 600 - mid.button.rect.max.y, above = mid.button.rect.min.y;
    if (y < 300.0f) {
      // Guards the case itself: another button height would break the tie, and the test would then
      // no longer cover it.
      ASSERT_EQ(above, below) << "the tie this case is for";
    }
    const Rect p = mid.popup();
    if (above > below) {
      EXPECT_NEAR(p.max.y, mid.button.rect.min.y, 0.5f);
      EXPECT_LE(p.height(), above + 0.5f) << "the list is cut to the room";
    } else {
      EXPECT_NEAR(p.min.y, mid.button.rect.max.y, 0.5f);
      EXPECT_LE(p.height(), below + 0.5f);
    }
  }
}

TEST(ComboBox, ALabelNamesItAndAnIconPainterReplacesTheTriangle) {
  Harness h;
  int painted = 0;
  Rect icon;
  // Starts as the opposite of the expected value, so the check below also proves that the painter
  // was called and wrote it.
  bool open_seen = true;
  Response r;
  for (int i = 0; i < 2; ++i) {
    h.frame({}, [&] {
      r = ComboBox::with("size", "Size")
              .selected_text("12 pt")
              .width(120)
              .icon([&](Painter&, Rect at, const theme::WidgetVisual&, bool open) {
                ++painted;
                icon = at;
                open_seen = open;
              })
              .show_ui(h.tk, [] {})
              .response;
    });
  }
  EXPECT_EQ(painted, 2) << "once a frame";
  EXPECT_FALSE(open_seen);
  // 120 is the width of the button alone; anything beyond it in the response comes from the label
  // placed after it.
  EXPECT_GT(r.rect.width(), 120.0f) << "the label joins the button's rectangle";
  EXPECT_FLOAT_EQ(icon.height(), ImGui::GetFrameHeight());
  EXPECT_LT(icon.max.x, r.rect.max.x) << "the icon ends the button, the label follows";
  const auto node = access::node(h.tk, r.id);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->role, access::Role::combo_box);
  EXPECT_EQ(node->label, "Size");
  EXPECT_EQ(node->expanded, false);
}

TEST(ComboBox, KeepsItsSideWhileTheListShrinksUntilReopened) {
  ComboRun run;
  // With the button 19 high this leaves 131 points below and 450 above, too little below for eight
  // rows with padding but plenty for two.
  run.at = {20, 450};
  run.open();
  for (int i = 0; i < 3; ++i) run.frame();
  ASSERT_NEAR(run.popup().max.y, run.button.rect.min.y, 0.5f) << "too tall for below: above";
  run.items = 2;  // a filter now leaves a list that would fit below
  for (int i = 0; i < 4; ++i) run.frame();
  // Under 80 points would fit into the room below, so the next check really shows a remembered
  // side and not a lack of room.
  EXPECT_LT(run.popup().height(), 80.0f);
  EXPECT_NEAR(run.popup().max.y, run.button.rect.min.y, 0.5f) << "the side chosen at opening stays";

  run.click({700, 100});  // outside: closes
  EXPECT_FALSE(run.shown);
  // Opening afresh drops the remembered side and chooses again, now from the two-entry list.
  run.open();
  for (int i = 0; i < 3; ++i) run.frame();
  EXPECT_NEAR(run.popup().min.y, run.button.rect.max.y, 0.5f) << "reopened, the short list hangs below";
}

TEST(ComboBox, AClickOnAnItemPicksItAndCloses) {
  ComboRun run;
  run.items = 5;
  run.open();
  for (int i = 0; i < 3; ++i) run.frame();
  const Rect p = run.popup();
  // 10 points below the popup's top edge lies within the first row, past the window padding, which
  // is why entry 0 is expected.
  run.click({p.min.x + 30, p.min.y + 10});
  EXPECT_EQ(run.picked, 0);
  // The entry is picked while the contents run, so the popup is still shown in that frame; its
  // absence can be seen one frame later.
  run.frame();
  EXPECT_FALSE(run.shown);

  // The button opens it again, and a click on the button closes it without reopening.
  run.open();
  const Vec2 c{(run.button.rect.min.x + run.button.rect.max.x) * 0.5f, run.button.rect.min.y + 4};
  // With the popup open, this press is both a click outside it and a click on its button. If the
  // two were handled independently, the first would close the popup and the second open it again.
  run.click(c);
  run.frame();
  EXPECT_FALSE(run.shown);
}

TEST(ComboBox, ReMeasuresAChangingFooterAtMostTwiceDrawingInvisiblyMeanwhile) {
  // A footer that settles at once: one invisible frame, then visible.
  ComboRun steady;
  steady.footer_lines = 2;
  steady.open();
  ASSERT_NE(popup_window(), nullptr);
  steady.frame();
  // Needed before counting: for a missing popup `visible_vertices` also gives 0, and the next
  // check would pass without a popup.
  ASSERT_NE(popup_window(), nullptr);
  EXPECT_EQ(visible_vertices(popup_window()), 0u) << "measured, not seen";
  EXPECT_TRUE(steady.shown) << "the contents ran all the same";
  steady.frame();
  EXPECT_GT(visible_vertices(popup_window()), 0u);

  // A footer growing every frame: two re-measurements, then it is drawn as it comes.
  ComboRun growing;
  growing.footer_lines = 1;
  growing.open();
  std::vector<float> list_heights;
  int invisible = 0;
  for (int i = 0; i < 8; ++i) {
    // Grown before each frame, so the footer has 2 lines in the first pass and 9 in the last, and
    // no remembered height is ever right.
    ++growing.footer_lines;
    growing.frame();
    const ImGuiWindow* popup = popup_window();
    ASSERT_NE(popup, nullptr);
    if (visible_vertices(popup) == 0) ++invisible;
    // Gathers the height of the scroll area, the popup's active child window, so that neighbouring
    // entries can be compared frame by frame.
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (w->RootWindow == popup && w != popup && w->Active) list_heights.push_back(w->Size.y);
  }
  // Counted from the frame after opening; the frames inside `open` are not part of it.
  EXPECT_EQ(invisible, 2);
  int changes = 0;
  for (std::size_t i = 1; i < list_heights.size(); ++i) changes += list_heights[i] != list_heights[i - 1];
  EXPECT_LE(changes, 2) << "the list shrinks at most twice per opening";
  // Without at least one change the upper bound would hold even for a list that ignores its
  // footer.
  EXPECT_GE(changes, 1);
}

TEST(ComboBox, AFooterIsMeasuredAgainOnlyForAChangeOfMoreThanHalfAPointTwicePerOpening) {
  // The toolkit lays items out on whole points, so the rule is checked on its own.
  struct Case {
    // Empty stands for a footer that has not been measured yet, which asks for a measurement
    // whatever the height.
    std::optional<float> remembered;
    float measured;
    // Measurements already made in this opening. At 2 the answer is no, even for 14 against 20 or
    // for an empty `remembered`.
    std::uint8_t made;
    bool again;
  };
  // Both directions and both sides of the limit: 14 to 14.5 is a change of exactly half a point
  // and is let pass, 14.51 is not, and 13.49 mirrors it downwards.
  const Case cases[] = {
      {std::nullopt, 14, 0, true}, {14.0f, 14.5f, 0, false}, {14.0f, 13.5f, 1, false}, {14.0f, 14.51f, 1, true},
      {14.0f, 13.49f, 0, true},    {14.0f, 20.0f, 2, false}, {std::nullopt, 14, 2, false},
  };
  for (const Case& c : cases) {
    // The count is cast because a `std::uint8_t` would be printed as a character.
    SCOPED_TRACE(::testing::Message() << c.remembered.value_or(-1) << " " << c.measured << " " << int(c.made));
    EXPECT_EQ(footer_needs_remeasure(c.remembered, c.measured, c.made), c.again);
  }
}

TEST(Menu, WithNoRoomOnEitherSideTheListGetsNothing) {
  Harness h;
  bool open = true;
  Rect drawn;
  for (int i = 0; i < 4; ++i) {
    h.frame({}, [&] {
      Response anchor;
      anchor.id = 0x1234;
      // Spans the whole display height, so the room above and the room below are both 0.
      anchor.rect = {{10, 0}, {210, 600}};
      const Menu m = Menu::make(h.tk, anchor).open_flag(&open);
      const Menu::Shown s = m.show(h.tk, [] {}, [] { ImGui::TextUnformatted("only"); }, nullptr);
      if (s.shown) drawn = s.response.rect;
    });
  }
  const ImGuiStyle& st = ImGui::GetStyle();
  EXPECT_LE(drawn.height(), 2 * st.WindowPadding.y + 2 * st.PopupBorderSize + 0.01f) << "the frame alone";
}

/// A search field whose suggestions hang in a popup bound to it.
struct FieldRun {
  Harness h;
  std::string text = "Sea";
  bool open = false;
  Response field;
  bool shown = false;
  void frame(std::vector<InputEvent> events = {}) {
    h.frame(std::move(events), [this] {
      ImGui::SetCursorScreenPos({20, 20});
      ImGui::SetNextItemWidth(200);
      text_field(h.tk, "##find", text);
      // Reads the item submitted last, so nothing may be placed between the text field and this
      // line.
      field = last_item(h.tk);
      // Focus opens the popup and `show` closes it through the same flag. A click elsewhere also
      // takes the focus away, so the flag is not set again in the next frame.
      if (field.has_focus && !open) open = true;
      const Menu m = Menu::make(h.tk, field).open_flag(&open).close_behavior(CloseBehavior::close_on_click_outside);
      shown = m.show(h.tk, [] {}, [] {
                 ImGui::TextUnformatted("Seaside");
                 ImGui::TextUnformatted("Season");
               }, nullptr).shown;
    });
  }
  void click(Vec2 p) {
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
    // One frame more than in `ComboRun`, so that the focus and the flag have both caught up with
    // the release when a test reads them.
    frame();
  }
  [[nodiscard]] Vec2 field_centre() const {
    return {(field.rect.min.x + field.rect.max.x) * 0.5f, (field.rect.min.y + field.rect.max.y) * 0.5f};
  }
};

TEST(Menu, AFieldsPopupSurvivesClicksOnItsFieldAndInsideButNotElsewhere) {
  FieldRun run;
  run.frame();
  run.click(run.field_centre());
  ASSERT_TRUE(run.field.has_focus);
  ASSERT_TRUE(run.shown);

  run.click(run.field_centre());
  EXPECT_TRUE(run.field.has_focus);
  EXPECT_TRUE(run.shown) << "a toolkit popup would have closed here";

  const Rect p = rect_of(popup_window());
  const WidgetId popup = popup_id(run.field.id);
  // 0x77 stands in for a widget living in the popup's window; the contents here are plain text and
  // cannot take the focus themselves.
  focus::request(run.h.tk, 0x77, popup_window()->ID);
  EXPECT_TRUE(moved_into(run.h.tk, popup)) << "a widget of the popup holds the keyboard focus";
  // Given up again so that the focus checks which follow are about the field alone.
  focus::surrender(run.h.tk, 0x77);
  // Near the lower left corner, inside the popup's frame and well away from the field above it.
  run.click({p.min.x + 10, p.max.y - 6});
  EXPECT_FALSE(run.field.has_focus) << "the click took the focus from the field";
  EXPECT_TRUE(run.shown) << "but it landed inside the popup";

  // The previous click left the field without focus, so it is focused again to make its loss below
  // mean something.
  run.click(run.field_centre());
  ASSERT_TRUE(run.field.has_focus);
  run.click({700, 500});
  EXPECT_FALSE(run.field.has_focus);
  EXPECT_FALSE(run.open);
  EXPECT_FALSE(run.shown);
}

// A paint target that records convex fills and drops all other drawing. An icon drawn as lines or
// through `triangles` would leave `fills` empty.
struct Triangles final : PaintTarget {
  // Runs in step with `colours`: entry n of both comes from the same call.
  std::vector<std::vector<Vec2>> fills;
  std::vector<Rgba8> colours;
  void polyline(std::span<const Vec2>, Rgba8, float, bool) override {}
  void convex_fill(std::span<const Vec2> p, Rgba8 c) override {
    fills.emplace_back(p.begin(), p.end());
    colours.push_back(c);
  }
  void triangles(std::span<const Vec2>, Rgba8) override {}
  void image(TextureId, Rect, Rect, Rgba8, Alpha) override {}
  void push_clip(Rect) override {}
  void pop_clip() override {}
  void text(Vec2, float, Rgba8, std::string_view) override {}
  Vec2 measure(float, std::string_view) override { return {}; }
};

TEST(ComboBox, TheDefaultIconIsADownwardTriangleInTheForegroundColour) {
  Triangles target;
  Painter painter(target, 1.0f, {{0, 0}, {100, 100}});
  theme::WidgetVisual v;
  v.fg_stroke.color = {200, 100, 50, 255};
  paint_default_icon(painter, {{10, 20}, {30, 40}}, v);
  ASSERT_EQ(target.fills.size(), 1u);
  std::vector<Vec2> corners = target.fills[0];
  // Sorted top to bottom and then left to right, so the test does not depend on the corner the
  // painter starts from or its direction.
  std::sort(corners.begin(), corners.end(), [](Vec2 a, Vec2 b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
  ASSERT_EQ(corners.size(), 3u);
  // The square is 20 points wide around (20, 30). The triangle is 14 wide and 9 high about that
  // same centre: 20 - 7 = 13, 20 + 7 = 27, 30 - 4.5 = 25.5 and 30 + 4.5 = 34.5.
  EXPECT_FLOAT_EQ(corners[0].x, 13.0f);
  EXPECT_FLOAT_EQ(corners[0].y, 25.5f);
  EXPECT_FLOAT_EQ(corners[1].x, 27.0f);
  EXPECT_FLOAT_EQ(corners[1].y, 25.5f);
  EXPECT_FLOAT_EQ(corners[2].x, 20.0f) << "the point, down the middle";
  EXPECT_FLOAT_EQ(corners[2].y, 34.5f);
  EXPECT_EQ(target.colours[0], (Rgba8{200, 100, 50, 255}));
}

TEST(ComboBox, ShownOutsideAPassDrawsNothing) {
  Harness h;
  // One complete frame comes first, so the calls below happen after a pass has ended and not
  // before the toolkit has ever run.
  h.frame({}, [] {});
  bool ran = false;
  const auto r = ComboBox::from_id_salt("late").show_ui(h.tk, [&] { ran = true; });
  EXPECT_EQ(r.response.id, 0u);
  EXPECT_FALSE(r.popup_shown);
  EXPECT_FALSE(ran);
  bool open = true;
  // Even a flag that says open shows nothing here: there is no pass to draw into.
  EXPECT_FALSE(Menu::make(h.tk, Response{}).open_flag(&open).show(h.tk, [] {}, [] {}, nullptr).shown);
}

TEST(ComboBox, AnEmptySaltStillGivesAnIdentityOfItsOwn) {
  Harness h;
  Response r;
  for (int i = 0; i < 2; ++i)
    h.frame({}, [&] { r = ComboBox::from_id_salt("").selected_text("x").show_ui(h.tk, [] {}).response; });
  // 0 is what a box shown outside a pass reports, so this also shows that the box was really
  // placed.
  EXPECT_NE(r.id, 0u);
  EXPECT_NE(r.id, ImGui::FindWindowByName("main")->ID) << "the toolkit aborts on an item with its window's id";
}

TEST(Menu, RightToLeftStandsAboveWithRightEdgesAligned) {
  Harness h;
  bool open = true;
  Rect drawn;
  for (int i = 0; i < 4; ++i) {
    h.frame({}, [&] {
      Response anchor;
      anchor.id = 0x4321;
      // 20 points remain below and 560 above, so six lines have to go up. The anchor is 200 wide
      // and the popup is asked for 100, so aligning left edges instead would not bring its right
      // edge to 700.
      anchor.rect = {{500, 560}, {700, 580}};
      const Menu m = Menu::make(h.tk, anchor).open_flag(&open).right_to_left(true).width(100);
      const Menu::Shown s = m.show(h.tk, [] {}, [] {
        for (int k = 0; k < 6; ++k) ImGui::TextUnformatted("entry");
      }, nullptr);
      if (s.shown) drawn = s.response.rect;
    });
  }
  EXPECT_NEAR(drawn.max.y, 560.0f, 0.5f);
  EXPECT_NEAR(drawn.max.x, 700.0f, 0.5f);
}

TEST(ComboSide, FlipsOnlyTheVerticalAlignments) {
  EXPECT_EQ(flipped(k_below), k_above);
  EXPECT_EQ(flipped(k_above), k_below);
  const PopupAlign centred{{Align::center, Align::center}, {Align::max, Align::center}};
  // Centred vertically, it has no opposite side and is its own flip.
  EXPECT_EQ(flipped(centred), centred);
  EXPECT_NE(popup_id(1), popup_id(2));
  // The popup's identity is derived from its owner's but must differ from it, or the two would
  // clash in the toolkit.
  EXPECT_NE(popup_id(1), 1u);
}

}  // namespace
}  // namespace vt::ui::combo
