// The New Document dialog drawn in a headless toolkit with scripted frames: the breakpoint from
// the rectangles the body records, mirroring in Arabic, the arrowed fields by pointer and keys, the
// linked edge copy, tabs, cards (double-click confirming once through the real host frame),
// orientation and the save-preset popup; and the drawing's pure rules (thumbnail ratio, fold,
// size line).

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <optional>

#include "app-ui/dialogs/frame.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/new_document/draw.h"
#include "app-ui/dialogs/new_document/model.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "engine/cmd/file/new_document.h"
#include "engine/families.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::new_document {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

ui::Vec2 centre(ui::Rect r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }

// Owns an app with the dialog open and a harness that draws the dialog's body once for each
// frame() call. Member order matters: members are initialised in declaration order, so `f` must
// stand before `app`, which refers into it, and the constructor then opens the dialog on a
// finished app.
struct DrawRun {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  Harness h;
  // Above the 700 point breakpoint, so a test that leaves it alone gets the form with the details
  // beside the cards.
  float width = 760.0f;
  /// How far the harness window is scrolled down (the narrow form is taller than it).
  float scroll = 0.0f;
  bool confirmed = false;

  explicit DrawRun(Json fields = Json::object()) { dialogs::open_dialog(app, "newDocument", std::move(fields)); }
  // Needs an open dialog. Once a confirmation has closed it, only app.dialog itself may be tested.
  Dialog& d() { return *app.dialog; }
  // The events are delivered to the one frame this call draws. Widget rectangles exist only after
  // the body has run, so a test must draw before it asks rect() or click() for anything.
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      // ImGui applies a scroll target when the window next begins, so a new value shows one frame
      // late. At 0 the window's scroll is left as it is, so setting the field back to 0 does not
      // return to the top.
      if (scroll > 0.0f) ImGui::SetScrollY(scroll);
      // The call to body() must stay on the left of the `||`. With the operands swapped, a
      // confirmation in one frame would short-circuit the next ones and nothing more would be
      // drawn. The flag itself stays true once set.
      confirmed = body(app, h.tk, d(), width, 500.0f) || confirmed;
    });
  }
  /// Where `id` was shown in the last frame's pass.
  std::optional<ui::Rect> rect(ui::WidgetId id) {
    // The current pass is asked first and the one before it second. An empty result means neither
    // has the widget, which the tests use to check that a button or popup is not shown.
    if (auto r = ui::rects::find(h.tk, id)) return r;
    return ui::rects::previous(h.tk, id);
  }
  /// A primary click at the centre of the widget `id` shown in the last frame.
  void click(ui::WidgetId id) {
    const std::optional<ui::Rect> r = rect(id);
    // A fatal assertion leaves only this helper, not the test that called it, so after a missing
    // widget the test goes on and its later expectations fail as well.
    ASSERT_TRUE(r) << "widget not shown";
    const ui::Vec2 p = centre(*r);
    // Arrival, press and release each get their own frame, all at the point measured before the
    // first of them. The release has been drawn by the time click() returns, so callers can read
    // the fields at once.
    frame({move_to(p)});
    frame({press(p)});
    frame({release(p)});
  }
};

TEST(NewDocumentDraw, TheBreakpointPutsTheDetailsBesideTheCardsFrom700Points) {
  struct Case {
    float width;
    bool side_by_side;
  };
  // 699 and 700 stand on the two sides of the limit, so a change from "at least" to "more than"
  // 700 fails here. 760 and 420 are plain cases of each form.
  for (const Case c : {Case{699.0f, false}, Case{700.0f, true}, Case{760.0f, true}, Case{420.0f, false}}) {
    SCOPED_TRACE(c.width);
    DrawRun r;
    r.width = c.width;
    r.frame();
    r.frame();
    const auto details = r.rect(details_id()), cards = r.rect(presets_id());
    ASSERT_TRUE(details && cards);
    if (c.side_by_side) {
      EXPECT_GE(details->min.x, cards->max.x) << "the details stand on the trailing side";
      EXPECT_FLOAT_EQ(details->width(), k_detail_width);
      // The cards take what the fixed detail column and the gap leave over, so the two columns and
      // the gap together fill the body's width exactly.
      EXPECT_FLOAT_EQ(cards->width(), c.width - k_detail_width - k_column_gap);
      EXPECT_FLOAT_EQ(details->min.y, cards->min.y);
    } else {
      EXPECT_LE(details->max.y, cards->min.y) << "the details come first, above the tabs";
      EXPECT_LE(r.rect(tab_id("recent"))->min.y - details->max.y, 30.0f);
    }
  }
}

TEST(NewDocumentDraw, ArabicMirrorsTabsColumnsAndGrid) {
  // Runs the same steps in a fresh app for each language, which is set before the first frame so
  // that no rectangle comes from the other direction. The tab is then changed by writing the
  // field, since three cards are needed to compare their order.
  const auto layout = [](std::string language) {
    DrawRun r;
    r.app.state.language = std::move(language);
    r.frame();
    r.frame();
    struct Out {
      std::vector<float> tabs;
      std::vector<float> cards;
      ui::Rect details, presets;
    } out;
    for (const char* t : {"recent", "saved", "print", "web", "mobile"}) out.tabs.push_back(r.rect(tab_id(t))->min.x);
    r.d().fields["tab"] = "print";
    r.frame();
    r.frame();
    for (std::size_t i = 0; i < 3; ++i) out.cards.push_back(r.rect(card_id(i))->min.x);
    out.details = *r.rect(details_id());
    out.presets = *r.rect(presets_id());
    return out;
  };
  const auto en = layout("en"), ar = layout("ar");
  EXPECT_TRUE(std::ranges::is_sorted(en.tabs)) << "left to right in English";
  EXPECT_TRUE(std::ranges::is_sorted(ar.tabs, std::greater<>())) << "right to left in Arabic";
  // is_sorted also accepts equal values, which is what cards stacked in a single column would
  // give. The strict comparison of the first two rules that out, and a third card wrapped to a new
  // row would break the sorting.
  EXPECT_TRUE(std::ranges::is_sorted(en.cards) && en.cards[0] < en.cards[1]);
  EXPECT_TRUE(std::ranges::is_sorted(ar.cards, std::greater<>()) && ar.cards[0] > ar.cards[1]);
  EXPECT_LT(en.presets.min.x, en.details.min.x);
  EXPECT_GT(ar.presets.min.x, ar.details.min.x) << "the details lead on the left";
  // The same rectangles reflected about the body's middle.
  const float mid_en = (en.presets.min.x + en.details.max.x), mid_ar = (ar.details.min.x + ar.presets.max.x);
  // Both values are sums of a left and a right edge, so twice the middle. The tolerance of 0.5
  // therefore lets the middles differ by a quarter of a point.
  EXPECT_NEAR(mid_en, mid_ar, 0.5f);
}

TEST(NewDocumentDraw, ArrowsStepAndALinkedEdgeCopiesInTheSameFrame) {
  DrawRun r(Json{{"pages", "1"}, {"marginLinked", true}, {"units", "millimeters"}, {"marginTop", "10 mm"},
                 {"marginBottom", "10 mm"}, {"marginInside", "10 mm"}, {"marginOutside", "10 mm"}});
  r.frame();
  r.frame();
  // The second argument is the direction: 1 names the up arrow, -1 the down arrow. The count goes
  // from 1 to 2 here, then back to 1, and the last click down is held at the minimum.
  r.click(spin_arrow_id("pages", 1));
  EXPECT_EQ(r.d().s("pages"), "2");
  r.click(spin_arrow_id("pages", -1));
  r.click(spin_arrow_id("pages", -1));
  EXPECT_EQ(r.d().s("pages"), "1") << "1 down stays";
  // The edge clicked is the bottom one, so the copy has to start from whichever field changed and
  // not from the top edge. The four texts are compared right after the release frame, with no
  // further frame in which a late copy could catch up.
  r.click(spin_arrow_id("marginBottom", 1));
  const std::string bottom = r.d().s("marginBottom");
  EXPECT_NE(bottom, "10 mm");
  for (const char* side : {"marginTop", "marginInside", "marginOutside"}) EXPECT_EQ(r.d().s(side), bottom) << side;
  // Unlinked, only the field clicked moves.
  r.d().fields["marginLinked"] = false;
  r.click(spin_arrow_id("marginTop", 1));
  EXPECT_NE(r.d().s("marginTop"), bottom);
  EXPECT_EQ(r.d().s("marginBottom"), bottom);
}

TEST(NewDocumentDraw, UpAndDownStepOnlyTheFocusedField) {
  DrawRun r(Json{{"pages", "3"}, {"units", "millimeters"}, {"width", "100 mm"}});
  r.frame();
  r.frame();
  // Not focused: the keys do nothing.
  r.frame({key("ArrowUp")});
  r.frame({key_up("ArrowUp")});
  EXPECT_EQ(r.d().s("pages"), "3");
  // The text part lies left of the arrow strip.
  const ui::Rect up = *r.rect(spin_arrow_id("pages", 1));
  // The up arrow's lower edge gives a height inside the field, and 40 points to its left clears
  // the arrow strip. A click here focuses the text and steps nothing.
  const ui::Vec2 inside{up.min.x - 40.0f, up.max.y};
  r.frame({move_to(inside)});
  r.frame({press(inside)});
  r.frame({release(inside)});
  r.frame({key("ArrowUp")});
  r.frame({key_up("ArrowUp")});
  r.frame();
  EXPECT_EQ(r.d().s("pages"), "4");
  r.frame({key("ArrowDown")});
  r.frame({key_up("ArrowDown")});
  r.frame();
  EXPECT_EQ(r.d().s("pages"), "3");
  // A measure steps by 1 mm in millimetres.
  const ui::Rect wup = *r.rect(spin_arrow_id("width", 1));
  const ui::Vec2 winside{wup.min.x - 40.0f, wup.max.y};
  r.frame({move_to(winside)});
  r.frame({press(winside)});
  r.frame({release(winside)});
  r.frame({key("ArrowUp")});
  r.frame({key_up("ArrowUp")});
  r.frame();
  // 100 mm and one step make 101 mm, about 286.3 points. The value is read back through measure(),
  // so the test does not depend on how the text is written.
  EXPECT_NEAR(*measure(r.d(), "width"), 101.0 * 72.0 / 25.4, 1e-6);
  EXPECT_EQ(r.d().s("pages"), "3") << "the key went to the focused field only";
}

TEST(NewDocumentDraw, ATabClickSelectsItsFirstPresetAndTheSelectedTabDoesNothing) {
  DrawRun r;
  r.frame();
  r.frame();
  r.click(tab_id("web"));
  EXPECT_EQ(r.d().s("tab"), "web");
  const std::vector<Card> web = cards(r.app, "web");
  ASSERT_FALSE(web.empty());
  EXPECT_EQ(r.d().s("preset"), web.front().key);
  // A mark that selecting a card would overwrite, because a selection writes the size fields anew.
  // If it survives the next click, the selected tab did not choose its first preset again.
  r.d().fields["width"] = "1p";
  r.click(tab_id("web"));
  EXPECT_EQ(r.d().s("width"), "1p") << "clicking the selected tab again wrote nothing";
  // A card click selects it.
  r.click(card_id(1));
  EXPECT_EQ(r.d().s("preset"), web[1].key);
  EXPECT_FALSE(r.confirmed);
}

TEST(NewDocumentDraw, ACardClickSelectsItInEveryFormAndDirection) {
  for (const float width : {760.0f, 600.0f})
    for (const char* language : {"en", "ar"}) {
      SCOPED_TRACE(testing::Message() << width << " " << language);
      // The starting preset matches no card, so even the click on the first card has to change the
      // field to pass.
      DrawRun r(Json{{"tab", "print"}, {"preset", "none"}});
      r.width = width;
      r.app.state.language = language;
      r.frame();
      r.frame();
      // The first row of cards brought into the window.
      r.scroll = std::max(0.0f, r.rect(tab_id("recent"))->max.y - 20.0f);
      // At 600 points the cards lie below the details and need the scroll set just above. The
      // first frame asks for it and the second draws with it, and only then do the recorded
      // rectangles match where the cards are.
      r.frame();
      r.frame();
      const std::vector<Card> print = cards(r.app, "print");
      for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        r.click(card_id(i));
        EXPECT_EQ(r.d().s("preset"), print[i].key) << i;
      }
    }
}

TEST(NewDocumentDraw, ASavedCardDeletesItsPresetByItsButtonAndTheDefaultCardHasNone) {
  DrawRun r;
  // Each save also switches the dialog to the saved tab and selects the new preset, so no tab
  // click is needed before the cards are drawn.
  ASSERT_TRUE(save_preset(r.app, r.d(), "Brochure"));
  ASSERT_TRUE(save_preset(r.app, r.d(), "Flyer"));
  ASSERT_EQ(r.d().s("tab"), "saved");
  // Lists the cards anew on each call, so the same expression gives three cards now and two after
  // the deletion.
  const auto saved = [&] { return cards(r.app, "saved"); };
  ASSERT_EQ(saved().size(), 3u) << "the default card and two presets";
  r.frame();
  r.frame();
  // Hovering shows a card's button; the default card never has one.
  for (const std::size_t i : {std::size_t{0}, std::size_t{1}}) {
    const ui::Vec2 p = centre(*r.rect(card_id(i)));
    // The move and the drawing of the hovered card's button are given a frame each before the
    // button is looked for.
    r.frame({move_to(p)});
    r.frame();
    EXPECT_EQ(r.rect(delete_id(i)).has_value(), i != 0) << i;
  }
  const std::string selected = r.d().s("preset");
  const std::string gone = saved()[1].label, kept = saved()[2].label;
  // This works because the loop above ended with the pointer on card 1, so its delete button has
  // been drawn and has a rectangle. Had the loop ended on another card, click() would find no
  // widget.
  r.click(delete_id(1));
  r.frame();
  const std::vector<Card> left = saved();
  ASSERT_EQ(left.size(), 2u) << r.app.state.status;
  EXPECT_EQ(left[1].label, kept) << gone << " was the one deleted";
  EXPECT_EQ(r.d().s("preset"), selected) << "a card whose delete button was clicked is not selected";
}

TEST(NewDocumentDraw, OnlyTheCardsInViewAreDrawn) {
  DrawRun r;
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(save_preset(r.app, r.d(), "Preset " + std::to_string(i)));
  r.frame();
  r.frame();
  const ui::Rect grid = *r.rect(presets_id());
  std::size_t drawn = 0;
  // Index 0 is the default card and the 60 presets follow it, so the last index is 60 and the
  // bound is inclusive. A card that was not drawn has no rectangle and is skipped.
  for (std::size_t i = 0; i <= 60; ++i)
    if (const std::optional<ui::Rect> c = r.rect(card_id(i))) {
      ++drawn;
      // Only the card's top edge is compared, so a row cut off by the lower end of the column
      // still counts as in view.
      EXPECT_LT(c->min.y, grid.max.y) << i << " drawn below the column";
    }
  EXPECT_GE(drawn, 4u) << "the first row";
  EXPECT_LE(drawn, 16u) << "60 saved presets, only the rows in view";
}

TEST(NewDocumentDraw, ASquarePageIsPortraitAndLandscapeSwapsTheSides) {
  DrawRun r(Json{{"units", "points"}, {"width", "500 pt"}, {"height", "500 pt"}});
  // The width must be strictly greater: 500 by 500 is portrait, 600 by 500 is landscape. The
  // answer is worked out from the current field texts on each call, so writing a field is enough
  // to change it.
  EXPECT_FALSE(landscape(r.d()));
  r.d().fields["width"] = "600 pt";
  EXPECT_TRUE(landscape(r.d()));
  r.d().fields["width"] = "wide";
  EXPECT_FALSE(landscape(r.d())) << "an unreadable side is portrait";
}

TEST(NewDocumentDraw, ADoubleClickOnACardConfirmsOnceThroughTheHost) {
  DrawRun r(Json{{"preview", false}});
  const std::size_t before = r.app.session.document_count();
  // Draws through dialogs::show in place of body(), so that the dialog can really close and create
  // its document. The width and `confirmed` of DrawRun play no part here, while rect() still works
  // because the harness is the same.
  const auto host = [&](std::vector<ui::InputEvent> events = {}) {
    r.h.frame(std::move(events), [&] { dialogs::show(r.app, r.h.tk); });
  };
  host();
  host();
  r.app.dialog->fields["tab"] = "print";
  host();
  host();
  const std::optional<ui::Rect> c = r.rect(card_id(1));
  ASSERT_TRUE(c);
  const ui::Vec2 p = centre(*c);
  host({move_to(p)});
  host({press(p)});
  host({release(p)});
  ASSERT_TRUE(r.app.dialog) << "one click only selects";
  host({press(p)});
  host({release(p)});
  // One more frame after the second release. A confirmation repeated in it would create another
  // document, and the count below would be two above `before`.
  host();
  EXPECT_FALSE(r.app.dialog) << r.app.state.status;
  EXPECT_EQ(r.app.session.document_count(), before + 1) << "one document, not two";
  const std::vector<Card> print = cards(r.app, "print");
  ASSERT_FALSE(r.app.state.recent_new_documents.empty());
  EXPECT_NEAR(r.app.state.recent_new_documents.front().width, print[1].settings.width, 0.01) << "the card double-clicked";
}

TEST(NewDocumentDraw, TheSavePresetPopupTakesTheFocusAndSavesAnEmptyNameAsCustom) {
  DrawRun r;
  r.frame();
  r.frame();
  // The save button is the icon right of the name field, on the detail column's first rows.
  const ui::Rect details = *r.rect(details_id());
  ASSERT_FALSE(r.rect(save_name_id())) << "the popup is closed at first";
  // The point is 261 across and 37 down from the detail column's corner, written out by hand. When
  // the first rows of that column change their layout, these numbers must follow or the popup will
  // not open.
  const ui::Vec2 button{details.min.x + 246.0f + 15.0f, details.min.y + 16.0f + 8.0f + 13.0f};
  r.frame({move_to(button)});
  r.frame({press(button)});
  r.frame({release(button)});
  r.frame();
  ASSERT_TRUE(r.rect(save_name_id())) << "the popup opened under its button";
  EXPECT_GT(r.rect(save_name_id())->min.y, button.y);
  // The text is sent without clicking the name field first, so it can arrive only if the opening
  // popup took the focus. Two blanks count as no name, and Enter then saves the preset as
  // "Custom".
  r.frame({ui::event::Text{"  "}});
  r.frame();
  EXPECT_EQ(r.d().s("presetName"), "  ") << "typing went to the focused name field";
  r.frame({key("Enter")});
  r.frame({key_up("Enter")});
  r.frame();
  EXPECT_EQ(r.d().s("tab"), "saved") << r.app.state.status;
  EXPECT_EQ(r.d().s("preset"), "saved:Custom");
  EXPECT_FALSE(r.rect(save_name_id())) << "the popup closed on success";
}

TEST(NewDocumentDraw, ThumbnailRatioIsClampedAndFitted) {
  struct Case {
    double w, h;
    float page_w, page_h;
  };
  // The longer side fills 72 points and the other follows from width / height held to 0.2..5. For
  // 72 by 15552 the ratio is about 0.005, raised to 0.2, which gives a page 14.4 wide. The 0.21
  // and 4.9 rows lie just inside the limits and keep their own ratio.
  const Case cases[] = {
      {612, 792, 72.0f * 612 / 792, 72.0f},  // portrait fitted to the height
      {792, 612, 72.0f, 72.0f * 612 / 792},
      {500, 500, 72.0f, 72.0f},
      {72, 15552, 72.0f * 0.2f, 72.0f},      // 1 × 216 in: the ratio stops at 0.2
      {0.21 * 100, 100, 72.0f * 0.21f, 72.0f},
      {15552, 72, 72.0f, 72.0f / 5.0f},      // and at 5
      {4.9 * 100, 100, 72.0f, 72.0f / 4.9f},
      {100, 0, 72.0f, 72.0f},                // no height: square
      {100, -5, 72.0f, 72.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const ui::Rect page = thumbnail_page(c.w, c.h);
    EXPECT_NEAR(page.width(), c.page_w, 1e-3);
    EXPECT_NEAR(page.height(), c.page_h, 1e-3);
    // The two edges add up to the box size exactly when the space before the page equals the space
    // after it.
    EXPECT_NEAR(page.min.x + page.max.x, k_thumb_box, 1e-3) << "centred across";
    EXPECT_NEAR(page.min.y + page.max.y, k_thumb_box, 1e-3) << "centred down";
  }
  // The fold: 0.24 of the shorter side within 5..14.
  EXPECT_FLOAT_EQ(fold_size({{0, 0}, {50, 72}}), 12.0f);
  // 0.24 of 72 is 17.28, held to 14. The next page is as narrow as the ratio limit allows: 0.24 of
  // 14.4 is 3.456, raised to 5. For 25 the result is 6, inside the range.
  EXPECT_FLOAT_EQ(fold_size({{0, 0}, {72, 72}}), 14.0f);
  EXPECT_FLOAT_EQ(fold_size({{0, 0}, {14.4f, 72}}), 5.0f);
  EXPECT_FLOAT_EQ(fold_size({{0, 0}, {25, 72}}), 6.0f);
}

TEST(NewDocumentDraw, TheSizeLineWritesABlankLedSuffixOnce) {
  EXPECT_EQ(size_text(612, 792, geom::Unit::inches), "8.5 × 11 in");
  // A pica text carries its unit inside the number, so there is no common suffix to write once and
  // both sides appear in full.
  EXPECT_EQ(size_text(612, 792, geom::Unit::picas),
            geom::format_measure(612, geom::Unit::picas) + " × " + geom::format_measure(792, geom::Unit::picas));
  EXPECT_EQ(size_text(210 * 72 / 25.4, 297 * 72 / 25.4, geom::Unit::millimeters), "210 × 297 mm");
}

TEST(NewDocumentDraw, PlaceholdersAreFilledInOrderAndNeverFromAValue) {
  EXPECT_EQ(in_order("{} ({})", {"SAVED PRESETS", "3"}), "SAVED PRESETS (3)");
  EXPECT_EQ(in_order("{}: {}", {"Delete Preset", "My {} set"}), "Delete Preset: My {} set");
  // Filled text must not be searched again. If each step replaced the first "{}" found from the
  // start, "B" would land in the value just inserted and give "B: {}".
  EXPECT_EQ(in_order("{}: {}", {"{}", "B"}), "{}: B");
  EXPECT_EQ(in_order("({})", {"a", "b"}), "(a)") << "values past the placeholders are left out";
  // With too few values the remaining placeholder stays visible in the text, and nothing fails.
  EXPECT_EQ(in_order("{} {}", {"a"}), "a {}");
}

}  // namespace
}  // namespace vt::app_ui::new_document
