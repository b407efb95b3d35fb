// The document, page and text sections and the panel drawn over a real session: the presets
// against paperconf and exact millimetres, the page count and margin rules, the chip's letter and
// the columns rule at their thresholds, one command per field edit, the page-count decrease going
// through the deletion warning, the summary read in the frame the selection changed, the fitting
// and text frame fields, and the preflight count's memo.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "app-ui/kit/control/shown_fields.h"
#include "app-ui/panels/properties/host.h"
#include "app-ui/chrome/controls/place.h"
#include "app-ui/panels/properties/sections.h"
#include "app-ui/panels/properties/tests/run_output.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/typing_kit.h"
#include "app-ui/kit/widgets/num_field.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/access.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::panels::properties {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

using properties::testing::run_output;

// [SECTION] Presets, counts and margins

TEST(PagePresets, EverySizePaperconfAlsoListsIsNamedInBothOrientations) {
  // Keys are the names the paperconf listing uses, values the labels `preset_name` must return.
  // The size of this map is also the number of matches demanded after the loop, so an entry added
  // here must appear in that listing too.
  const std::map<std::string, std::string_view> ours = {
      {"letter", "Letter"}, {"legal", "Legal"}, {"tabloid", "Tabloid"}, {"halfletter", "Letter - Half"},
      {"a0", "A0"},         {"a1", "A1"},       {"a2", "A2"},           {"a3", "A3"},
      {"a4", "A4"},         {"a5", "A5"},       {"a6", "A6"},           {"b5", "B5"}};
  // The tool's error text is discarded, and a failed run gives an empty string. The loop then
  // reads nothing and `seen` stays 0, so the assertion after the loop fails instead of the test
  // passing without comparing a single size.
  std::istringstream listed(run_output("paperconf -a -n -s 2>/dev/null"));
  std::size_t seen = 0;
  std::string name;
  double w = 0, h = 0;
  while (listed >> name >> w >> h) {
    const auto it = ours.find(name);
    if (it == ours.end()) continue;
    ++seen;
    EXPECT_EQ(document::preset_name(w, h), it->second) << name;
    EXPECT_EQ(document::preset_name(h, w), it->second) << name << " turned";
  }
  ASSERT_EQ(seen, ours.size()) << "paperconf (libpaper-utils) lists these sizes";
  // The tolerance on both sides, and the sizes paperconf lacks.
  EXPECT_EQ(document::preset_name(595.5, 842.0), "A4");
  EXPECT_EQ(document::preset_name(842.0, 595.276), "A4");
  EXPECT_EQ(document::preset_name(596.0, 842.0), "Custom");
  // The tolerance lies between 0.59 and 0.61 points on a side. A width of 595.866 with a height of
  // 841.3 still reads as A4, while a width of 595.886 is enough on its own to give "Custom".
  EXPECT_EQ(document::preset_name(595.276 + 0.59, 841.89 - 0.59), "A4");
  EXPECT_EQ(document::preset_name(595.276 + 0.61, 841.89), "Custom");
  EXPECT_EQ(document::preset_name(504, 612), "Legal - Half");
  EXPECT_EQ(document::preset_name(252, 144), "US Business Card");
  // The twelve names of the map and the two checked just above make 14, so a preset added to or
  // dropped from the table fails here until this test is brought in line.
  EXPECT_EQ(document::presets().size(), 14u);
}

TEST(PagePresets, TheLargestAsAreExactMillimetres) {
  // Fractions keep the millimetre conversion exact until the single rounding in `float`: 841 × 72
  // / 25.4 gives about 2383.937 points. `repr` prints enough digits to read back the same double,
  // so no error comes from the text in between.
  const std::string exact = run_output(
      "/usr/bin/python3 -c 'from fractions import Fraction as F\n"
      "for w, h in ((841, 1189), (594, 841), (420, 594)): print(repr(float(F(w) * 72 / F(254, 10))), "
      "repr(float(F(h) * 72 / F(254, 10))))'");
  std::istringstream in(exact);
  // The names must stay in the order of the size pairs in the script, since each pass takes the
  // next two numbers from the stream.
  for (std::string_view name : {"A0", "A1", "A2"}) {
    double w = 0, h = 0;
    ASSERT_TRUE(in >> w >> h) << "python3 printed " << exact;
    // The preset is looked up by name, so its place in the table does not matter. The check that
    // follows must stay fatal, because the iterator is dereferenced right after it.
    const auto p = std::ranges::find(document::presets(), name, &document::Preset::name);
    ASSERT_NE(p, document::presets().end());
    EXPECT_DOUBLE_EQ(p->width, w) << name;
    EXPECT_DOUBLE_EQ(p->height, h) << name;
  }
}

TEST(PageCount, RoundsClampsAndDeletesTheLastPages) {
  using C = document::PageCountChange;
  // `n` is the page count before the edit. `want` holds the number of pages to add, then the
  // zero-based indexes of the pages to delete, so 3 pages cut to 1 gives {0, {1, 2}} and page 0
  // stays.
  struct Case {
    double entered;
    std::size_t n;
    C want;
  };
  // Entries are rounded and held to 1 through 9999: 12000 on 3 pages adds 9999 - 3 = 9996. Halves
  // go up, so 2.5 becomes 3 and adds 2 to a single page, and 4.5 becomes 5 where rounding to even
  // would give 4. Not-a-number counts as 1, and an unchanged count yields an empty change.
  const Case cases[] = {
      {0, 3, {0, {1, 2}}},      {-4, 3, {0, {1, 2}}},  {12000, 3, {9996, {}}}, {9999, 3, {9996, {}}},
      {3, 3, {}},               {2.5, 1, {2, {}}},     {1.49, 3, {0, {1, 2}}},  {4.5, 3, {2, {}}},
      {std::nan(""), 2, {0, {1}}}, {1, 10, {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
  };
  for (const Case& c : cases) EXPECT_EQ(document::page_count_change(c.entered, c.n), c.want) << c.entered << " of " << c.n;
}

TEST(Margins, LinkedSetsAllFourElseOnlyTheEditedOne) {
  // Four different values show which one moved. The second argument is an index into them:
  // unlinked, index 1 replaces only the 20 and index 2 only the 30.
  const std::array<double, 4> m{10, 20, 30, 40};
  EXPECT_EQ(document::margins_after(m, 1, 36, true), (std::array<double, 4>{36, 36, 36, 36}));
  EXPECT_EQ(document::margins_after(m, 1, 36, false), (std::array<double, 4>{10, 36, 30, 40}));
  EXPECT_EQ(document::margins_after(m, 2, 5, false), (std::array<double, 4>{10, 20, 5, 40}));
}

TEST(TextSections, LetterColourAndColumnsAtTheirThresholds) {
  EXPECT_TRUE(text::black_letter(ui::Rgba8{0xff, 0xff, 0x99, 0xff}));
  // The letter is black when red, green and blue add up to more than 380. Three times 127 is 381
  // and passes; lowering one channel by 1 gives exactly 380 and does not.
  EXPECT_TRUE(text::black_letter(ui::Rgba8{0x7f, 0x7f, 0x7f, 0xff})) << "381";
  EXPECT_FALSE(text::black_letter(ui::Rgba8{127, 127, 126, 0xff})) << "380 is not above";
  EXPECT_FALSE(text::black_letter(ui::Rgba8{0x7e, 0x7e, 0x7e, 0xff}));
  EXPECT_FALSE(text::black_letter(std::nullopt)) << "no colour or a gradient";
  EXPECT_EQ(text::columns_of(0), 1u);
  // The fraction is cut off, not rounded, so 2.7 means 2 columns; an entry of 0 is raised to 1.
  EXPECT_EQ(text::columns_of(2.7), 2u);
  EXPECT_EQ(text::columns_of(1), 1u);
  EXPECT_EQ(text::columns_of(40), 40u);
}

// [SECTION] The panel over a real session

struct Panel {
  // The fixture has to be declared before `app`, which is a reference into it: members are
  // initialised in declaration order.
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  Harness h;
  explicit Panel(Json setup = Json{{"preset", "Letter"}, {"units", "points"}, {"facingPages", false}}) {
    app.state.language = "en";
    // Geometric bounds: the frames made here carry a 1-point stroke.
    app.session.prefs.dimensions_include_stroke = false;
    EXPECT_TRUE(app.run("file.new", std::move(setup)));
    reset_sections();
  }
  // Section state outlives a panel, so it is reset both on the way in and on the way out;
  // otherwise one test's sections could shift the fields another test clicks.
  ~Panel() { reset_sections(); }
  /// The middle of the text part of the field `id` as the last pass laid it out (past its spinner).
  ImVec2 text_of(std::string_view id) {
    // The rectangles come from the last drawn frame, so at least one `frame()` must run first, and
    // again after scrolling or a change of sections, or the point returned is out of date.
    if (const auto* fields = h.tk.memory().temporary<control::ShownFields>(control::shown_fields_key()))
      for (const control::ShownField& f : *fields)
        if (f.id == id) return {f.rect.min.x + 30.0f, (f.rect.min.y + f.rect.max.y) / 2.0f};
    ADD_FAILURE() << "no field " << id;
    return {};
  }
  /// Where the panel is scrolled to from the next frame on.
  std::optional<float> scroll;
  // Draws one frame of the panel in a 300 × 600 child window. `shown` finds that window by the
  // name "props" and hashes field ids from its ID, so the name and the nesting must agree with the
  // lookup there.
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] {
      ui::Area area{h.tk, {{0, 0}, {300, 600}}};
      ImGui::BeginChild("props", {300, 600});
      if (scroll) ImGui::SetScrollY(*scroll);
      show(app, area);
      ImGui::EndChild();
    });
  }
  // Move, press and release each get a frame of their own, so the panel sees the pointer over the
  // field before the button goes down.
  void click(ImVec2 p) {
    frame({move_to({p.x, p.y})});
    frame({press({p.x, p.y})});
    frame({release({p.x, p.y})});
  }
  /// Types `text` into the field at `p` (its text part) and presses Enter.
  void enter(ImVec2 p, const char* text) {
    click(p);
    // Each batch of events gets its own frame. The two frames without input that follow let the
    // panel redraw after Enter before a caller reads the command log or the shown value.
    for (std::vector<ui::InputEvent>& events : app_ui::testing::replace_typing(text)) frame(std::move(events));
    frame();
    frame();
  }
  /// The value the field `id` of the panel shows, from its accessibility node.
  std::optional<double> shown(std::string_view id) {
    ImGuiWindow* child = nullptr;
    // ImGui builds a child window's full name from its parent's name, its own and an ID, so this
    // searches for a part of the name instead of comparing the whole.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (std::string_view(w->Name).find("props") != std::string_view::npos) child = w;
    if (!child) return std::nullopt;
    // Rebuilds the widget's ID the way ImGui's ID stack does: the field id seeded with the
    // window's ID, then "##te" seeded with the result. A change in how the number field nests its
    // IDs makes the lookup return nothing.
    const ImGuiID field = ImHashStr(id.data(), id.size(), child->ID);
    const auto node = ui::access::node(h.tk, ImHashStr("##te", 0, field));
    return node ? node->value : std::nullopt;
  }
  doc::ItemId create_rect(geom::Rect r, const char* content = "unassigned") {
    const auto made = app.run("frame.create", Json{{"spread", 0}, {"rect", {r.x0, r.y0, r.x1, r.y1}}, {"content", content}});
    EXPECT_TRUE(made) << (made ? "" : made.error());
    const doc::Selection& sel = app.session.active()->selection;
    // A new text frame gets a caret in it rather than the frame selected.
    const std::optional<doc::ItemId> made_id =
        !sel.items.empty() ? std::optional(sel.items.front()) : sel.text ? sel.text->frame : std::nullopt;
    EXPECT_TRUE(made_id);
    const doc::ItemId id = made_id.value_or(doc::ItemId{});
    select({id});
    return id;
  }
  // Assigns the selection directly instead of running a command, so it adds nothing to the command
  // log that the tests count.
  void select(std::vector<doc::ItemId> ids) { app.session.active()->selection = doc::Selection::of_items(std::move(ids)); }
  std::size_t commands() const { return app.session.command_log.size(); }
  std::size_t undo_steps() const { return app.session.active()->history.undo.size(); }
};

TEST(PropertiesPanel, NoDocumentShowsOnlyTheNotice) {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  Harness h;
  h.frame({}, [&] {
    ui::Area area{h.tk, {{0, 0}, {300, 600}}};
    show(*f.app, area);
  });
  // The log covers the latest pass, and without a document no section is dispatched in it.
  EXPECT_TRUE(dispatch_log().empty());
}

TEST(PropertiesPanel, AWidthEditSendsOneTransformCommandAndTheSameValueNothing) {
  Panel t;
  const doc::ItemId a = t.create_rect({100, 100, 200, 150});
  t.frame();
  t.frame();
  ASSERT_EQ(dispatch_log().front(), Section::transform);
  EXPECT_EQ(t.shown("width"), 100.0);
  const ImVec2 w_text = t.text_of("width");
  // Both counts are taken just before typing, so that the edit can be shown to cause exactly one
  // command and one undo step, apart from those of the setup.
  const std::size_t before = t.commands(), steps = t.undo_steps();
  t.enter(w_text, "250");
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.app.session.command_log.back().id, "transform.set");
  EXPECT_EQ(t.app.session.command_log.back().params.get()["width"], 250.0);
  EXPECT_EQ(t.undo_steps(), steps + 1);
  const doc::Item* item = t.app.session.active()->doc->item(a);
  ASSERT_TRUE(item);
  EXPECT_NEAR(item->bounds().x1 - item->bounds().x0, 250.0, 1e-6);
  // Entering the value the field already shows sends nothing.
  t.enter(w_text, "250");
  EXPECT_EQ(t.commands(), before + 1);
  // X is the left edge from the ruler origin (the reference point is the top left); off the page too.
  t.enter(t.text_of("x"), "-50");
  ASSERT_EQ(t.commands(), before + 2);
  EXPECT_EQ(t.app.session.command_log.back().params.get(), (Json{{"x", -50.0}, {"ref", 0}}));
  // The item is looked up again after the command, so the pointer obtained before the edit is not
  // relied on.
  item = t.app.session.active()->doc->item(a);
  EXPECT_NEAR(item->bounds().x0, -50.0, 1e-6);
}

TEST(PropertiesPanel, ASelectionChangeShowsTheNewValuesInThatFrame) {
  Panel t;
  const doc::ItemId a = t.create_rect({100, 100, 200, 150});
  const doc::ItemId b = t.create_rect({300, 100, 340, 400});
  t.select({a});
  t.frame();
  EXPECT_EQ(t.shown("width"), 100.0);
  t.select({b});
  // A single frame lies between the new selection and the reading. A panel that showed its values
  // one frame late would still report 100 here instead of 340 - 300 = 40.
  t.frame();
  EXPECT_EQ(t.shown("width"), 40.0);
  EXPECT_EQ(t.shown("height"), 300.0);
  t.select({});
  t.frame();
  EXPECT_EQ(dispatch_log(), std::vector<Section>{Section::document});
  EXPECT_EQ(t.shown("pagecount"), 1.0);
}

TEST(PropertiesPanel, ALowerPageCountGoesThroughTheDeletionWarning) {
  Panel t{Json{{"preset", "Letter"}, {"pages", 10}, {"facingPages", false}}};
  const geom::Rect last = t.app.session.active()->doc->page(9)->bounds();
  // Puts a frame 10 points inside the tenth page, which has index 9, so that cutting the document
  // to one page would delete an object.
  ASSERT_TRUE(t.app.run("frame.create", Json{{"spread", t.app.session.active()->doc->page_loc(9)->spread},
                                              {"rect", {last.x0 + 10, last.y0 + 10, last.x0 + 50, last.y0 + 50}}}));
  document::set_page_count(t.app, 1);
  ASSERT_TRUE(t.app.dialog) << "a page with objects asks first";
  EXPECT_EQ(t.app.session.active()->doc->page_count(), 10u);
  // Without objects on the pages going, they go at once.
  t.app.dialog.reset();
  document::set_page_count(t.app, 12);
  EXPECT_EQ(t.app.session.active()->doc->page_count(), 12u);
  // Going from 12 to 11 removes only index 11, one of the blank pages just added. The object on
  // index 9 is not affected, so no dialog appears.
  document::set_page_count(t.app, 11);
  EXPECT_FALSE(t.app.dialog);
  EXPECT_EQ(t.app.session.active()->doc->page_count(), 11u);
}

TEST(PropertiesPanel, TextFrameColumnsEditSendsTheWholeCount) {
  Panel t;
  (void)t.create_rect({100, 100, 300, 300}, "text");
  t.frame();
  // The section is below the first 600 points of the panel.
  t.scroll = 450.0f;
  // ImGui applies a scroll request when the window next begins: this frame makes the request and
  // the next one lays the fields out at the new position, where `text_of` can find them.
  t.frame();
  t.frame();
  const auto& log = dispatch_log();
  ASSERT_NE(std::ranges::find(log, Section::text_frame), log.end());
  EXPECT_EQ(std::ranges::find(log, Section::wrap), log.end());
  EXPECT_EQ(t.shown("tfcols"), 1.0);
  const std::size_t before = t.commands();
  t.enter(t.text_of("tfcols"), "2.7");
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.app.session.command_log.back().id, "object.textFrameOptions");
  EXPECT_EQ(t.app.session.command_log.back().params.get(), (Json{{"columns", 2}}));
  t.frame();
  EXPECT_EQ(t.shown("tfcols"), 2.0);
}

TEST(PropertiesPanel, ACaretShowsTheTextRowAndAStrokeWeightIsOneCharacterCommand) {
  Panel t;
  const doc::ItemId frame = t.create_rect({100, 100, 300, 300}, "text");
  const doc::Item* item = t.app.session.active()->doc->item(frame);
  ASSERT_TRUE(item && item->text_frame());
  // A caret in the frame while the frame is selected as an object too: the text row applies.
  doc::Selection& sel = t.app.session.active()->selection;
  sel.text = doc::TextSel::caret(item->text_frame()->story, 0);
  sel.text->frame = frame;
  t.frame();
  t.frame();
  ASSERT_FALSE(dispatch_log().empty());
  EXPECT_EQ(dispatch_log().front(), Section::text_style);
  EXPECT_EQ(dispatch_log()[1], Section::text_appearance);
  const std::size_t before = t.commands();
  t.enter(t.text_of("tsw"), "2");
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.app.session.command_log.back().id, "type.char");
  EXPECT_EQ(t.app.session.command_log.back().params.get(), (Json{{"attrs", {{"strokeWeight", 2.0}}}}));
}

TEST(PropertiesPanel, ThePageToolShowsTheSelectedPagesSizeAndAWidthResizesThatPage) {
  Panel t{Json{{"preset", "Letter"}, {"pages", 3}, {"units", "points"}, {"facingPages", false}}};
  t.app.select_tool("page");
  ASSERT_TRUE(t.app.run("layout.selectPage", Json{{"page", 2}}));
  // 11 lies outside the nine reference points, 0 to 8. The command expected below carries anchor
  // 8, so the value is limited before it is sent.
  t.app.state.ref_point = 11;
  t.frame();
  t.frame();
  EXPECT_EQ(dispatch_log(), std::vector<Section>{Section::page});
  EXPECT_EQ(t.shown("page_width"), 612.0);
  const std::size_t before = t.commands();
  t.enter(t.text_of("page_width"), "500");
  ASSERT_EQ(t.commands(), before + 1);
  EXPECT_EQ(t.app.session.command_log.back().id, "layout.pageSize");
  EXPECT_EQ(t.app.session.command_log.back().params.get(),
            (Json{{"pages", {2}}, {"width", 500.0}, {"height", 792.0}, {"anchor", 8}}));
  // The command counts pages from 1 and `page()` from 0, so page 2 of the command is index 1 here.
  // Index 0 keeps its 612 points, which shows that only the selected page was resized.
  EXPECT_EQ(t.app.session.active()->doc->page(1)->width, 500.0);
  EXPECT_EQ(t.app.session.active()->doc->page(0)->width, 612.0);
}

TEST(PreflightErrors, TwoCallsRunTheCheckOnceAndAnEditRunsItAgain) {
  Panel t;
  // The counter is compared with this starting value because earlier calls may already have raised
  // it.
  const std::uint64_t runs = preflight_runs();
  (void)preflight_errors(t.app);
  (void)preflight_errors(t.app);
  EXPECT_EQ(preflight_runs(), runs + 1);
  (void)t.create_rect({100, 100, 200, 150});
  (void)preflight_errors(t.app);
  EXPECT_EQ(preflight_runs(), runs + 2);
  // Undo brings back the earlier content but still counts as a change, so the first call after it
  // runs the check a third time and the second call reuses that result.
  ASSERT_TRUE(t.app.run("edit.undo", Json::object()));
  (void)preflight_errors(t.app);
  (void)preflight_errors(t.app);
  EXPECT_EQ(preflight_runs(), runs + 3);
}

// [SECTION] Placement

TEST(Place, FieldsSideBySideKeepTheirRectanglesAndTakeOnlyTheBlock) {
  Harness h;
  ui::Rect a, b, blk;
  float after = 0;
  // A field at half a point down: where it sits must not move from frame to frame.
  std::vector<float> half_y;
  for (int k = 0; k < 5; ++k)
    h.frame({}, [&] {
      // The block reserves the row's 21 points once. The three fields are then placed at offsets
      // from its corner and must not move the layout cursor themselves.
      blk = block(h.tk, 21);
      const ui::Vec2 o = blk.min;
      place(h.tk, sub(o, 0, 0, 50, 21), [&](ui::Context&) {
        ImGui::Button("a", {50, 21});
        a = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y}, {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
        return 0;
      });
      place(h.tk, sub(o, 60, 0, 30, 21), [&](ui::Context&) {
        ImGui::Button("b", {30, 17});
        b = {{ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y}, {ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y}};
        return 0;
      });
      place(h.tk, sub(o, 100, 0.5f, 30, 21), [&](ui::Context&) {
        ImGui::Button("c", {30, 17});
        half_y.push_back(ImGui::GetItemRectMin().y);
        return 0;
      });
      after = ImGui::GetCursorScreenPos().y;
    });
  // Frame 0 is left out of the comparison; frames 2 to 4 must match frame 1 exactly, so even a
  // small drift at the half-point offset would show.
  for (std::size_t k = 2; k < half_y.size(); ++k) EXPECT_EQ(half_y[k], half_y[1]) << "frame " << k;
  EXPECT_EQ(a.min.x, blk.min.x);
  EXPECT_EQ(b.min.x, blk.min.x + 60);
  EXPECT_EQ(a.min.y, blk.min.y);
  // The spare height is split evenly: (21 - 17) / 2 = 2 points above the button.
  EXPECT_EQ(b.min.y, blk.min.y + 2) << "a 17-point field in a 21-point row sits centred";
  EXPECT_EQ(after, blk.max.y + ImGui::GetStyle().ItemSpacing.y) << "only the block took space";
}

}  // namespace
}  // namespace vt::app_ui::panels::properties
