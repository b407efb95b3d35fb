// Numbering & Section Options over the program's registry, on twelve pages with a section starting
// at page 5: seeding from the page in view, the checks in their order with the numbers past 32
// bits that must not wrap, new, edited and removed sections each undone in one step, and the
// dialog drawn by the host in a headless toolkit (its button column, Start Section on page 1).

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <vector>

#include "app-ui/dialogs/frame.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/dialogs/section_options/section_options.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::section_options {
namespace {

using Json = base::json::Value;
using Strings = std::vector<std::string>;

// The names of the twelve pages before any edit. Page 5 starts with 20, so page 12 bears 20 + 7 =
// 27, which is xxvii.
const Strings k_start_labels{"1",       "2",        "3",         "4",        "S-xx",    "S-xxi",
                             "S-xxii",  "S-xxiii",  "S-xxiv",    "S-xxv",    "S-xxvi",  "S-xxvii"};

// A running program with the twelve-page document. The page at the view centre is simply the
// member `in_view`, which the fixture's callback reads through `this`; an object of this type must
// therefore stay where it was built.
struct Numbering {
  // An index from 0, or empty for no page in view. Declared before the fixture, so it exists by
  // the time the callback can be called.
  std::optional<std::size_t> in_view = 0;
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}, [this](AppSeams& s) {
                      s.current_page = [this](const VellumtroveApp&) { return in_view; };
                    }};
  // Refers into the fixture and so has to be declared after it.
  VellumtroveApp& app = *f.app;

  Numbering() {
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"pages", 12}, {"facingPages", false}}));
    EXPECT_TRUE(app.run("layout.section", Json{{"page", 5},
                                               {"startNumber", 20},
                                               {"style", "lowerRoman"},
                                               {"prefix", "S-"},
                                               {"includePrefix", true},
                                               {"marker", "Part"}}));
  }
  /// Opened from the menu entry with page `index` at the view centre.
  Dialog& open_at(std::optional<std::size_t> index) {
    in_view = index;
    // Goes through the menu command instead of calling open(), so the command's registration is
    // covered too.
    menus::invoke::activate(app, "layout.section", nullptr);
    EXPECT_TRUE(app.dialog && app.dialog->id == k_id);
    // A reference into the program's current dialog. Once that dialog has been confirmed,
    // cancelled or opened anew, tests must read `app.dialog` again.
    return *app.dialog;
  }
  Strings labels() {
    Strings out;
    // The names are taken from the document's own report, spread by spread, and so show what the
    // numbering produces, not what was stored.
    const Json inspected = *app.session.execute("document.inspect", Json::object());
    for (const Json& spread : inspected["spreads"])
      for (const Json& page : spread["pages"]) out.push_back(page["name"].get<std::string>());
    return out;
  }
  Json chapter() { return *app.session.execute("layout.chapterNumbering", Json::object()); }
  std::size_t undo_steps() {
    // The step of an edit may wait for the next command; counted, it must not.
    app.session.finish_pending();
    return app.session.active()->history.undo.size();
  }
};

// [SECTION] Opening

TEST(SectionOptions, SeedsFromThePageInViewAtOpening) {
  struct Case {
    const char* name;
    std::optional<std::size_t> in_view;
    // Holds just the fields a case cares about; the loop below compares these and ignores the
    // rest.
    Json want;
    const char* title;
  };
  // What a page inside the section from page 5 takes over from it. The start number is absent
  // because a new section does not inherit it.
  const Json copied{{"prefix", "S-"}, {"style", "lowerRoman"}, {"marker", "Part"}, {"includePrefix", true}};
  // Lays the members of `more` over a copy of `base`; on a shared key `more` wins.
  const auto with = [](Json base, const Json& more) {
    for (auto it = more.begin(); it != more.end(); ++it) base[it.key()] = *it;
    return base;
  };
  const std::vector<Case> cases = {
      // A new document's first section starts there at its start page.
      {"the first page", 0,
       Json{{"page", 1}, {"newSection", false}, {"automatic", false}, {"startNumber", "1"}, {"prefix", ""},
            {"style", "arabic"}, {"marker", ""}, {"includePrefix", false}},
       "Numbering & Section Options"},
      {"no page shown", std::nullopt, Json{{"page", 1}, {"newSection", false}}, "Numbering & Section Options"},
      {"inside the section", 6,
       with(Json{{"page", 7}, {"newSection", true}, {"automatic", true}, {"startNumber", "1"}}, copied),
       "New Section"},
      {"where the section starts", 4,
       with(Json{{"page", 5}, {"newSection", false}, {"automatic", false}, {"startNumber", "20"}}, copied),
       "Numbering & Section Options"},
      {"a section continuing its numbers", 8,
       Json{{"page", 9}, {"newSection", false}, {"automatic", true}, {"startNumber", "24"}, {"style", "kanji"}},
       "Numbering & Section Options"},
      {"past the last page", 40, with(Json{{"page", 12}, {"newSection", true}, {"startNumber", "1"}}, Json{
                                     {"style", "kanji"}}),
       "New Section"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Numbering n;
    // A second section at page 9 with no number of its own. It carries on from 20 at page 5, hence
    // the "24" expected there, and it gives the table a style that the menu does not offer.
    ASSERT_TRUE(n.app.run("layout.section", Json{{"page", 9}, {"startNumber", nullptr}, {"style", "kanji"}}));
    const Dialog& d = n.open_at(c.in_view);
    for (auto it = c.want.begin(); it != c.want.end(); ++it) EXPECT_EQ(*d.field(it.key()), *it) << it.key();
    EXPECT_TRUE(d.b("startSection"));
    // The title follows "newSection": the cases that would create a section expect "New Section".
    EXPECT_EQ(dialogs::title(n.app, d), c.title);
    // The chapter numbering as stored by default.
    EXPECT_EQ(d.s("chapterStyle"), "arabic");
    EXPECT_EQ(d.s("chapterSource"), "automatic");
    EXPECT_EQ(d.s("chapterStart"), "1");
    EXPECT_TRUE(d.field("book")->is_null());
  }
  // A style the menu does not offer shows as the first, and is sent back as it is.
  Numbering n;
  ASSERT_TRUE(n.app.run("layout.section", Json{{"page", 9}, {"style", "kanji"}}));
  const Dialog& d = n.open_at(8);
  EXPECT_EQ(style_label(d.field("style")), "1, 2, 3, 4\u2026");
  // A field that does not exist is labelled like an unknown style.
  EXPECT_EQ(style_label(d.field("missing")), "1, 2, 3, 4\u2026");
  EXPECT_EQ((*params(n.app, d))["style"], "kanji");
}

TEST(SectionOptions, SeedsTheChapterNumberingAndDoesNotFollowTheView) {
  Numbering n;
  // No source is given here, yet the dialog opens with "userDefined", so storing a start is
  // expected to select that source.
  ASSERT_TRUE(n.app.run("layout.chapterNumbering", Json{{"style", "upperRoman"}, {"start", 7}}));
  const Dialog& d = n.open_at(4);
  EXPECT_EQ(d.s("chapterStyle"), "upperRoman");
  EXPECT_EQ(d.s("chapterSource"), "userDefined");
  EXPECT_EQ(d.s("chapterStart"), "7");
  // The view moving while the dialog is open changes nothing in it.
  n.in_view = 6;
  // A frame is run so that the program has had the chance to react to the new page before the
  // fields are compared.
  n.f.frame();
  EXPECT_EQ(*n.app.dialog->field("page"), 5);
  EXPECT_FALSE(n.app.dialog->b("newSection"));
}

TEST(SectionOptions, NothingOpensWithoutADocument) {
  // The plain fixture is used because Numbering would create a document in its constructor.
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  open(*f.app);
  EXPECT_FALSE(f.app->dialog);
}

// [SECTION] Confirming

TEST(SectionOptions, ChecksRunInOrderAndPutTheDialogBackWithTheEntries) {
  // Every field set to the case's text at once: the first check to fail names itself.
  const std::vector<std::string> bad = {"2.5", "0", "abc", "", "4294967297", "1e30", "inf", "nan", "4294967296"};
  struct Check {
    const char* field;
    const char* message;
  };
  const std::vector<Check> checks = {{"page", "no page"},
                                     {"chapterStart", "Start Chapter Numbering at: a whole number from 1"},
                                     {"startNumber", "Start Page Numbering at: a whole number from 1"}};
  Numbering n;
  const std::size_t steps = n.undo_steps();
  for (std::size_t failing = 0; failing < checks.size(); ++failing)
    for (const std::string& text : bad) {
      SCOPED_TRACE(std::string(checks[failing].field) + " \"" + text + "\"");
      Dialog& d = n.open_at(6);
      // Both switches are needed: under automatic numbering or another chapter source the two
      // start fields would not be read at all.
      d.fields["automatic"] = false;
      d.fields["chapterSource"] = "userDefined";
      // With `failing` at 1 the page becomes "7" while both start fields hold the bad text, and
      // the chapter's message must win. That pins the order of the checks as well as their
      // wording.
      for (std::size_t i = 0; i < checks.size(); ++i) d.fields[checks[i].field] = i < failing ? "7" : text;
      // Copied beforehand, since confirming takes the dialog out of the program and puts it back.
      const Json fields = d.fields;
      const auto r = dialogs::confirm(n.app);
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), checks[failing].message);
      EXPECT_EQ(n.app.state.status, checks[failing].message);
      ASSERT_TRUE(n.app.dialog) << "put back";
      EXPECT_EQ(n.app.dialog->fields, fields);
    }
  EXPECT_EQ(n.labels(), k_start_labels);
  // After all 3 × 9 = 27 refused attempts the history is as long as before.
  EXPECT_EQ(n.undo_steps(), steps);
  // The largest 32-bit number passes the dialog's check and is the command's to refuse.
  for (const char* field : {"startNumber", "chapterStart"}) {
    SCOPED_TRACE(field);
    Dialog& d = n.open_at(6);
    d.fields["automatic"] = false;
    d.fields["chapterSource"] = "userDefined";
    // Both numbers start out valid and only the one under test is raised, so the refusal can come
    // from that field alone.
    d.fields["startNumber"] = "3";
    d.fields["chapterStart"] = "3";
    d.fields[field] = "4294967295";
    const Json p = *params(n.app, d);
    // The parameters hold the full value, which shows that the dialog neither clips nor wraps it.
    EXPECT_EQ(field == std::string("startNumber") ? p["startNumber"] : p["chapter"]["start"], 4294967295u);
    const auto r = dialogs::confirm(n.app);
    ASSERT_FALSE(r);
    // The limit of 99999 belongs to the command, so its message is searched for here and not one
    // of the dialog's own.
    EXPECT_NE(r.error().find(field == std::string("startNumber") ? "`startNumber` must be a whole number from 1 to 99999"
                                                                 : "chapter start: 1 to 99999"),
              std::string::npos)
        << r.error();
    EXPECT_EQ(n.app.state.status, r.error());
    EXPECT_TRUE(n.app.dialog) << "put back";
  }
  EXPECT_EQ(n.labels(), k_start_labels) << "a refused command changes nothing";
}

TEST(SectionOptions, IgnoredFieldsAreNotChecked) {
  Numbering n;
  // Automatic numbering sends no number, whatever the start field holds.
  Dialog& d = n.open_at(6);
  d.fields["startNumber"] = "abc";
  const Json p = *params(n.app, d);
  EXPECT_TRUE(p["startNumber"].is_null());
  EXPECT_FALSE(p["chapter"].contains("start")) << "an automatic chapter sends no start";
  EXPECT_FALSE(p.contains("remove"));
  // A section removed: only the chapter start is still read.
  d.fields["startSection"] = false;
  d.fields["automatic"] = false;
  // A prefix that would be wrong for a section must not matter once the section is being removed.
  d.fields["prefix"] = "+,too long prefix";
  // Compares the whole object, so a stray style, prefix or start number among the parameters of a
  // removal would fail the test.
  EXPECT_EQ(*params(n.app, d), (Json{{"page", 7}, {"remove", true}, {"chapter", {{"style", "arabic"}, {"source", "automatic"}}}}));
  d.fields["chapterSource"] = "userDefined";
  d.fields["chapterStart"] = "0";
  EXPECT_EQ(params(n.app, d).error(), "Start Chapter Numbering at: a whole number from 1");
  // The first page always starts a section.
  Dialog& first = n.open_at(0);
  first.fields["startSection"] = false;
  EXPECT_FALSE(params(n.app, first)->contains("remove"));
  // The first page was seeded with "automatic" off and the number "1", so a full section is sent
  // although the flag was cleared.
  EXPECT_EQ((*params(n.app, first))["startNumber"], 1);
}

// Each case runs on a fresh document, changes only the listed fields and leaves the others as
// seeded. The new section, for instance, keeps "includePrefix" from the section around it, so page
// 7 reads B-III, and the chapter start of 3 in capital letters reads C.
TEST(SectionOptions, EachConfirmIsOneUndoStepOfSectionAndChapter) {
  struct Case {
    const char* name;
    std::size_t in_view;
    Json fields;
    Strings labels;
    const char* chapter_label;
  };
  const std::vector<Case> cases = {
      {"a new section", 6,
       Json{{"automatic", false}, {"startNumber", "3"}, {"style", "upperRoman"}, {"prefix", "B-"},
            {"chapterStyle", "upperLetters"}, {"chapterSource", "userDefined"}, {"chapterStart", "3"}},
       {"1", "2", "3", "4", "S-xx", "S-xxi", "B-III", "B-IV", "B-V", "B-VI", "B-VII", "B-VIII"}, "C"},
      {"the section edited", 4,
       Json{{"startNumber", "30"}, {"includePrefix", false}, {"style", "arabic"}},
       {"1", "2", "3", "4", "30", "31", "32", "33", "34", "35", "36", "37"}, "1"},
      {"the section removed", 4, Json{{"startSection", false}, {"startNumber", "abc"}},
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, "1"},
      {"the first page renumbered", 0, Json{{"automatic", false}, {"startNumber", "5"}},
       {"5", "6", "7", "8", "S-xx", "S-xxi", "S-xxii", "S-xxiii", "S-xxiv", "S-xxv", "S-xxvi", "S-xxvii"}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Numbering n;
    // Taken before the dialog opens, so the comparison after the undo also covers anything that
    // opening might have changed.
    const Json chapter = n.chapter();
    const std::size_t steps = n.undo_steps();
    Dialog& d = n.open_at(c.in_view);
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) d.fields[it.key()] = *it;
    const auto r = dialogs::confirm(n.app);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(n.app.dialog);
    EXPECT_EQ(n.labels(), c.labels);
    EXPECT_EQ(n.chapter()["label"], c.chapter_label);
    // Exactly one step, even where the section and the chapter both changed; two separate commands
    // would have left two.
    EXPECT_EQ(n.undo_steps(), steps + 1);
    ASSERT_TRUE(n.app.run("edit.undo", Json::object()));
    // A single undo has to bring back both the page names and the chapter numbering.
    EXPECT_EQ(n.labels(), k_start_labels);
    EXPECT_EQ(n.chapter(), chapter);
  }
}

TEST(SectionOptions, AnAutomaticChapterKeepsTheStoredStartForNextTime) {
  Numbering n;
  ASSERT_TRUE(n.app.run("layout.chapterNumbering", Json{{"start", 9}}));
  Dialog& d = n.open_at(4);
  d.fields["chapterSource"] = "automatic";
  // This text would fail the check for a whole number. The confirm succeeds only because an
  // automatic chapter does not read the field.
  d.fields["chapterStart"] = "not read";
  ASSERT_TRUE(dialogs::confirm(n.app));
  EXPECT_EQ(n.chapter()["source"], "automatic");
  // Opening again reads the stored numbering, and the 9 is still there: the parameters left the
  // start out instead of clearing it.
  EXPECT_EQ(n.open_at(4).s("chapterStart"), "9");
}

// [SECTION] Drawn by the host

ui::Vec2 centre(ui::Rect r) { return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f}; }

// The dialog drawn by the host without a real window. Tests find widgets through their recorded
// rectangles and send input events at those places, so layout, hit testing and disabled states are
// all exercised.
struct Drawn {
  Numbering n;
  ui::testing::Harness h;
  explicit Drawn(std::size_t in_view, std::string language = "en") {
    // Set before the first frame, so every frame is laid out in the direction of that language.
    n.app.state.language = std::move(language);
    (void)n.open_at(in_view);
    // ImGui sizes windows from what an earlier frame measured, so a few frames pass before any
    // position is read.
    for (int i = 0; i < 4; ++i) frame();
  }
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { dialogs::show(n.app, h.tk); });
  }
  ui::Rect rect(ui::WidgetId id) {
    // Looks in the current rectangles first and then in those of the previous pass. A widget found
    // in neither fails the test but yields an empty rectangle, so the test can run on.
    if (auto r = ui::rects::find(h.tk, id)) return *r;
    const std::optional<ui::Rect> r = ui::rects::previous(h.tk, id);
    EXPECT_TRUE(r) << "widget not shown";
    return r.value_or(ui::Rect{});
  }
  void click(ui::WidgetId id) {
    // The position is read once and used for all three events. Move, press and release each get a
    // frame of their own, because ImGui must see the pointer over the item first and reports a
    // button's click on release.
    const ui::Vec2 at = centre(rect(id));
    frame({ui::testing::move_to(at)});
    frame({ui::testing::press(at)});
    frame({ui::testing::release(at)});
  }
  const ImGuiWindow* window() {
    const ImGuiWindow* w = nullptr;
    h.frame({}, [&] {
      dialogs::show(n.app, h.tk);
      // Looked up inside the frame, right after the dialog was submitted. ImGui owns the window,
      // and the result is null if no window has that name.
      w = ImGui::FindWindowByName(dialogs::window_name(k_id).c_str());
    });
    return w;
  }
};

TEST(SectionOptionsDrawn, TheButtonColumnStandsOnTheTrailingSide) {
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    Drawn r(6, language);
    const ImGuiWindow* w = r.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size.x, 560.0f);
    // The buttons are expected to touch the window's inner edge, so the padding enters the exact
    // comparisons below.
    const float pad = ImGui::GetStyle().WindowPadding.x;
    const ui::Rect ok = r.rect(ok_id()), cancel = r.rect(cancel_id()), field = r.rect(widget_id("startNumber"));
    EXPECT_EQ(ok.width(), k_actions_width);
    EXPECT_EQ(cancel.width(), k_actions_width);
    EXPECT_EQ(cancel.min.x, ok.min.x);
    EXPECT_EQ(cancel.min.y, ok.max.y + k_actions_gap) << "Cancel 4 points under OK";
    if (std::string_view(language) == "en") {
      // Left to right, the column ends at the right inner edge and the fields stay to its left; in
      // Arabic both relations are mirrored.
      EXPECT_EQ(ok.max.x, w->Pos.x + w->Size.x - pad);
      EXPECT_LT(field.max.x, ok.min.x);
    } else {
      EXPECT_EQ(ok.min.x, w->Pos.x + pad);
      EXPECT_GT(field.min.x, ok.max.x);
    }
    // The check box leads its row: on the left, or on the right in Arabic.
    const ui::Rect check = r.rect(widget_id("startSection"));
    if (std::string_view(language) == "en")
      EXPECT_LT(check.max.x, field.min.x);
    else
      EXPECT_GT(check.min.x, field.max.x);
  }
}

TEST(SectionOptionsDrawn, StartSectionIsInertOnTheFirstPageAndTheBookSourceWithoutABook) {
  Drawn first(0);
  // The box is drawn but disabled on the first page, so the click lands on it and must leave the
  // flag on.
  first.click(widget_id("startSection"));
  EXPECT_TRUE(first.n.app.dialog->b("startSection"));
  Drawn inside(6);
  inside.click(widget_id("startSection"));
  EXPECT_FALSE(inside.n.app.dialog->b("startSection"));
  // With the section off, its settings are inert too.
  inside.click(widget_id("manual"));
  // Had the "manual" radio reacted, "automatic" would now be off.
  EXPECT_TRUE(inside.n.app.dialog->b("automatic"));
  // "Same as Previous Document in the Book" waits for a book.
  inside.click(widget_id("chapter:sameAsPrevious"));
  EXPECT_EQ(inside.n.app.dialog->s("chapterSource"), "automatic");
  // Set directly in the fields, as the document belongs to no book. The frame that follows draws
  // the radio enabled before it is clicked.
  inside.n.app.dialog->fields["book"] = "Annual";
  inside.frame();
  inside.click(widget_id("chapter:sameAsPrevious"));
  EXPECT_EQ(inside.n.app.dialog->s("chapterSource"), "sameAsPrevious");
}

TEST(SectionOptionsDrawn, TypingPicksTheRadioAndOkAppliesCancelDoesNot) {
  Drawn r(6);
  r.click(widget_id("startNumber"));
  r.frame({ui::event::Text{"3"}});
  // The section is new, so the field was seeded with "1", and the typed 3 is appended to it.
  EXPECT_EQ(r.n.app.dialog->s("startNumber"), "13");
  EXPECT_FALSE(r.n.app.dialog->b("automatic"));
  r.click(widget_id("chapterStart"));
  r.frame({ui::event::Text{"2"}});
  EXPECT_EQ(r.n.app.dialog->s("chapterSource"), "userDefined");
  // Going back to the automatic source leaves the typed start in its field, but params() no longer
  // sends it.
  r.click(widget_id("chapter:automatic"));
  EXPECT_EQ(r.n.app.dialog->s("chapterSource"), "automatic");
  // The same style from the other menu: each keeps its own list.
  r.click(widget_id("chapterStyle"));
  // The list takes its place in the frames after it opens.
  r.frame();
  r.frame();
  r.click(ui::dock_id(widget_id("chapterStyle"), "lowerLetters"));
  EXPECT_EQ(r.n.app.dialog->s("chapterStyle"), "lowerLetters");
  // The page style was taken over from the section at page 5 and must not follow the chapter's
  // menu, though both list the same styles.
  EXPECT_EQ(r.n.app.dialog->s("style"), "lowerRoman");
  r.click(ok_id());
  EXPECT_FALSE(r.n.app.dialog);
  // Index 6 is page 7, where the new section starts: 13 in small roman numerals, behind the prefix
  // taken over from the section before.
  EXPECT_EQ(r.n.labels()[6], "S-xiii");
  EXPECT_EQ(r.n.chapter()["style"], "lowerLetters");

  Drawn c(6);
  // These entries would pass the checks, so unchanged names afterwards prove that Cancel sent
  // nothing, not that something was refused.
  c.n.app.dialog->fields["startNumber"] = "3";
  c.n.app.dialog->fields["automatic"] = false;
  c.click(cancel_id());
  EXPECT_FALSE(c.n.app.dialog);
  EXPECT_EQ(c.n.labels(), k_start_labels);
}

}  // namespace
}  // namespace vt::app_ui::section_options
