// The dialog, panel, story editor, page and spread, style-loading and swatch-saving commands over
// the program's registry: the exact seeded fields of each dialog, with and without a document and
// a text selection, and that a failure leaves the dialog, the palette and the story editor alone.

#include <fmt/format.h>

#include "app-ui/commands/menus/export.h"
#include "app-ui/app/ui_commands/run.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/commands_kit.h"
#include "base/base64.h"
#include "doc/document.h"
#include "doc/pagination.h"
#include "geom/rect.h"
#include "geom/units.h"

namespace vt::app_ui {
namespace {

using namespace commands_kit;
using native::answer::Paths;

// Commands replaced by a recorder, so a test can read the parameters they were sent, or make them
// fail, without the real command running.
constexpr std::array<std::string_view, 1> k_recorded = {"guide.deleteAll"};
// The index is a template argument, so each recorded command has its own function with the
// signature `.run` needs and still knows its name.
template <std::size_t N>
engine::CmdResult rec(engine::Session&, const Json& p) {
  return recorder(k_recorded[N], p, Json{{"deleted", 0}});
}

// Built once on first use and kept for the whole run, since each fixture is given only a pointer
// to it.
const engine::Registry& dialog_registry() {
  static const engine::Registry r = [] {
    std::vector<engine::CommandSpec> specs = {
        {.id = k_recorded[0], .label = "Delete All Guides", .params = "{spread?}", .run = rec<0>, .acts = true},
    };
    // The kit's own commands follow the recorded one in the same list, so both are found through
    // one registry.
    for (const engine::CommandSpec& c : stand_ins(true)) specs.push_back(c);
    return engine::Registry(std::move(specs));
  }();
  return r;
}

// The fixture with shortcuts for frames, selections and the open dialog's fields. With `writer`
// false the host can't write files, and saving fails with "no writer".
struct Dialogs {
  explicit Dialogs(bool writer = true) : t({.commands = &dialog_registry(), .writer = writer}) {}
  VellumtroveApp& app() { return t.app(); }
  // Needs an open document; before `letter()` there is no active one to dereference.
  engine::DocState& active() { return *app().session.active(); }
  /// A text frame on the first spread holding `text`; its story.
  /// A text frame on the first spread holding `text`, or an empty frame without text.
  doc::ItemId frame_id(std::optional<std::string_view> text, double y) {
    // The rectangle is given as left, top, right, bottom, so each frame is 200 wide and 100 high.
    // Using y 100 and 300 keeps two frames apart.
    Json params{{"spread", 0}, {"rect", {100, y, 300, y + 100}}};
    // Without text neither "content" nor "text" is sent, which gives a frame that doesn't count as
    // a text frame.
    if (text) {
      params["content"] = "text";
      params["text"] = *text;
    }
    return doc::ItemId{t.ok("frame.create", std::move(params))["id"].get<std::uint64_t>()};
  }
  /// A text frame's story.
  doc::StoryId frame(std::string_view text, double y = 100) {
    // The edit makes a new document value: read it after the frame is made.
    const doc::ItemId id = frame_id(text, y);
    return active().doc->item(id)->text_frame()->story;
  }
  // Sets the selection in the state directly. `a` may be greater than `b` for a backwards
  // selection, and equal ends make an insertion point.
  void select(doc::StoryId story, std::size_t a, std::size_t b) {
    active().selection = doc::Selection::of_text(doc::TextSel{story, a, b, {}, {}});
  }
  /// What the Properties panel would read of the selection.
  Json attrs(Json params = Json::object()) { return *app().session.execute("type.selectionAttrs", params); }
  // Null when no dialog is open, so a comparison fails instead of dereferencing nothing.
  Json fields() { return app().dialog ? app().dialog->fields : Json(); }
  Fixture t;
};

TEST(DialogCommands, AnIdOneByteOffIsNotHandled) {
  Dialogs d;
  // Each id differs from a real one by a letter's case, a trailing blank or a missing last letter,
  // so matching must be exact.
  for (const std::string_view id : {"app.FindChange", "app.findchange", "app.findChangE", "app.findChange ",
                                    "app.rubydialog", "App.preferences", "app.storyEdito"}) {
    Json params = Json::object();
    // Asks the dialog commands alone first: false means not handled. The full run below then has
    // to reach the engine, whose unknown-command error proves the id was passed on unchanged.
    EXPECT_FALSE(menus::run::run_ui_part2(d.app(), id, params)) << id;
    const auto out = d.app().run(id, Json::object());
    ASSERT_FALSE(out) << id;
    EXPECT_EQ(out.error(), fmt::format("unknown command `{}`", id)) << "the engine had it";
  }
  EXPECT_FALSE(d.app().dialog);
}

TEST(DialogCommands, PlainDialogsNeedTheirDocumentOrSelection) {
  Dialogs d;
  struct Case {
    std::string_view id;
    Json params;
    std::string error;  // without a document
  };
  // Run twice: without a document all of them fail with these texts, and with an unsuitable
  // selection the ones that depend on the selection fail with the same texts again.
  const Case cases[] = {
      {"app.findFontDialog", Json::object(), "no document open"},
      {"app.footnoteOptionsDialog", Json::object(), "no document open"},
      {"app.rubyDialog", Json::object(), "no document open"},
      {"app.insertXrefDialog", Json::object(), "place the insertion point in text to insert a cross-reference"},
      {"app.insertTableDialog", {{"rows", 3}}, "place the insertion point in a text frame to create a table"},
      {"app.spanColumnsDialog", Json::object(), "select text or a text frame"},
      {"app.justificationDialog", Json::object(), "select text or a text frame"},
      {"app.hyphenationDialog", Json::object(), "select text or a text frame"},
      {"app.paragraphRulesDialog", Json::object(), "select text or a text frame"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.t.error(c.id, c.params), c.error) << c.id;
  // Find/Change needs nothing and starts from a fresh find scope.
  EXPECT_EQ(d.t.ok("app.findChange"), Json(nullptr));
  // This dialog stays open through the failures that follow, which is how the test sees that a
  // refused command doesn't replace it.
  EXPECT_EQ(d.app().dialog->id, "findChange");
  EXPECT_EQ(d.fields(), dialogs::defaults("findChange"));

  d.t.letter();
  // With a document but an object selection, the selection-bound rows still refuse.
  d.active().selection = doc::Selection::of_items({d.frame_id(std::nullopt, 100)});
  // The rows that only asked for a document are skipped, because they would now succeed and
  // replace the open dialog.
  for (const Case& c : cases)
    if (c.error != "no document open") {
      EXPECT_EQ(d.t.error(c.id, c.params), c.error) << c.id;
    }
  EXPECT_EQ(d.app().dialog->id, "findChange") << "a failure leaves the open dialog";

  (void)d.t.ok("app.findFontDialog");
  EXPECT_EQ(d.app().dialog->id, "findFont");
  EXPECT_EQ(d.fields(), Json::object());
  (void)d.t.ok("app.footnoteOptionsDialog");
  EXPECT_EQ(d.app().dialog->id, "footnoteOptions");
  // The rule's members one field each, the separator's tab written "^t" for editing.
  const Json footnotes = base::json::to_value(*d.active().doc->footnote_options);
  // The expected fields go through `Dialog::make` with the same defaults function, so this
  // compares the seeding, not the particular values. The lines below check that the nested rule is
  // gone and the opening tab is set.
  EXPECT_EQ(d.fields(), Dialog::make("footnoteOptions", footnotes, dialogs::defaults).fields);
  EXPECT_FALSE(d.fields().contains("rule"));
  EXPECT_EQ(d.fields()["tab"], "numbering");
  (void)d.t.ok("app.rubyDialog");
  EXPECT_EQ(d.fields(), (Json{{"text", ""}, {"base", nullptr}, {"section", "cjk.rubyPlacement"}}))
      << "an object selection has no ruby";

  const doc::StoryId story = d.frame("Kanji");
  // Equal ends put an insertion point inside the text, which the cross-reference and table dialogs
  // require.
  d.select(story, 1, 1);
  (void)d.t.ok("app.insertXrefDialog");
  EXPECT_EQ(d.app().dialog->id, "insertXref");
  EXPECT_EQ(d.fields(), dialogs::defaults("insertXref"));
  (void)d.t.ok("app.insertTableDialog", {{"rows", 3}, {"columns", 2}});
  EXPECT_EQ(d.app().dialog->id, "insertTable");
  // The call's rows and columns are laid over the defaults, which supply the rest. They are
  // separate fields: bodyRows stays 4 although rows is 3.
  EXPECT_EQ(d.fields(), (Json{{"rows", 3}, {"columns", 2}, {"bodyRows", 4}, {"headerRows", 0}, {"footerRows", 0}}));
}

TEST(DialogCommands, ParagraphDialogsSeedFromTheSelectionsAttributes) {
  Dialogs d;
  d.t.letter();
  const doc::StoryId story = d.frame("One\nTwo");
  // The second paragraph starts at index 4, after "One" and the line break, so the range 0 to 5
  // touches both paragraphs.
  d.select(story, 0, 5);
  // The expected values come from the same query the commands' seeds are compared to, so changed
  // document defaults don't break the test.
  const Json attrs = d.attrs();
  const Json para = attrs["para"];
  ASSERT_TRUE(para.is_object());
  struct Case {
    std::string_view id;
    Json params;
    std::string_view section;
  };
  // The section follows from the command. Only the borders command takes a tab, and only the exact
  // text "shading" changes it: another case or a number falls back to "border".
  const Case cases[] = {
      {"app.spanColumnsDialog", Json::object(), "span"},
      {"app.keepOptionsDialog", Json::object(), "keep"},
      {"app.bulletsNumberingDialog", Json::object(), "bullets"},
      {"app.grepStylesDialog", Json::object(), "grep"},
      {"app.nestedStylesDialog", Json::object(), "nested"},
      {"app.paragraphBordersDialog", Json::object(), "border"},
      {"app.paragraphBordersDialog", {{"tab", "shading"}}, "shading"},
      {"app.paragraphBordersDialog", {{"tab", "Shading"}}, "border"},
      {"app.paragraphBordersDialog", {{"tab", 1}}, "border"},
  };
  const Json family = attrs["chars"]["fontFamily"];
  const Json style = attrs["chars"]["fontStyle"];
  // Guards the comparisons below: if the query gave no font, null on both sides could pass as a
  // match.
  ASSERT_TRUE(family.is_string() && style.is_string());
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.id, c.params.dump()));
    (void)d.t.ok(c.id, c.params);
    // All these commands open the same dialog and differ only in the section they start on.
    EXPECT_EQ(d.app().dialog->id, "paragraphLocal");
    EXPECT_EQ(d.fields(), (Json{{"section", c.section}, {"current", para}, {"family", family}, {"style", style}}));
  }
  (void)d.t.ok("app.paragraphRulesDialog");
  // Only the two rules are seeded here, not the whole set of paragraph attributes, and "ruleAbove"
  // is chosen when no rule is named.
  EXPECT_EQ(d.fields(), (Json{{"rule", "ruleAbove"},
                              {"current", {{"ruleAbove", para["ruleAbove"]}, {"ruleBelow", para["ruleBelow"]}}}}));
  (void)d.t.ok("app.paragraphRulesDialog", {{"rule", "ruleBelow"}});
  EXPECT_EQ(d.fields()["rule"], "ruleBelow");
  (void)d.t.ok("app.paragraphRulesDialog", {{"rule", "RuleBelow"}});
  // The rule's name must match exactly; with a capital R it falls back to "ruleAbove" without an
  // error.
  EXPECT_EQ(d.fields()["rule"], "ruleAbove");
}

TEST(DialogCommands, JustificationAndHyphenationSeedAMixedKeyWithNull) {
  Dialogs d;
  d.t.letter();
  const doc::StoryId story = d.frame("One\nTwo");
  // Index 4 is the start of "Two", so only the second paragraph gets the single-line composer and
  // the two paragraphs differ in that one attribute.
  d.active().doc.make_mut().story_mut(story)->format_paras(
      4, 4, [](doc::ParaFormat& f) { f.para.set_composer(doc::Composer::single_line); });
  d.select(story, 0, 7);
  // With "mixed" set, the query also lists the attributes that differ within the selection, under
  // "paraMixed".
  const Json para = d.attrs({{"mixed", true}})["para"];
  // The rest relies on composer being the only mixed key; another one would also have to be null
  // in the expected fields.
  ASSERT_EQ(d.attrs({{"mixed", true}})["paraMixed"], Json::array({"composer"}));

  (void)d.t.ok("app.justificationDialog");
  EXPECT_EQ(d.app().dialog->id, "justification");
  Json want = Json::object();
  for (const char* key : {"wordSpaceMin", "wordSpaceDesired", "wordSpaceMax", "letterSpaceMin", "letterSpaceDesired",
                          "letterSpaceMax", "glyphScaleMin", "glyphScaleDesired", "glyphScaleMax", "kashidas",
                          "koreanCharBreaks"})
    want[key] = para[key];
  // The paragraphs disagree on the composer, so it is seeded as null and not with the first
  // paragraph's value.
  want["composer"] = nullptr;
  EXPECT_EQ(d.fields(), (Json{{"current", want}}));
  EXPECT_EQ(d.fields()["current"]["wordSpaceMin"], 0.8) << "an unmixed key keeps its value";

  (void)d.t.ok("app.hyphenationDialog");
  EXPECT_EQ(d.app().dialog->id, "hyphenation");
  Json hyph = Json::object();
  // An attribute the query doesn't report is still expected, as null, so the dialog has all ten
  // keys.
  for (const char* key : {"hyphenate", "hyphMinWord", "hyphAfterFirst", "hyphBeforeLast", "hyphLimit", "hyphZone",
                          "hyphWeight", "hyphCapitalized", "hyphLastWord", "hyphAcrossColumn"})
    hyph[key] = para.contains(key) ? para[key] : Json(nullptr);
  EXPECT_EQ(d.fields(), (Json{{"current", hyph}}));
  EXPECT_EQ(d.fields()["current"].size(), 10u);
}

TEST(DialogCommands, RubyIsTheFirstSelectedCharactersOwn) {
  Dialogs d;
  d.t.letter();
  const doc::StoryId story = d.frame("ABCD");
  // Ruby is put on from index 1, which leaves the "A" at index 0 without any.
  d.active().doc.make_mut().story_mut(story)->format_chars(
      1, 3, [](doc::CharFormat& f) { f.over.set_ruby("ruby"); });
  d.select(story, 1, 3);
  (void)d.t.ok("app.rubyDialog");
  EXPECT_EQ(d.app().dialog->id, "ruby");
  // The base is the selection's full set of character attributes, while the text is only the ruby
  // string.
  EXPECT_EQ(d.fields(), (Json{{"text", "ruby"}, {"base", d.attrs()["chars"]}, {"section", "cjk.rubyPlacement"}}));
  d.select(story, 3, 0);  // backwards: the range starts at 0, which has none
  (void)d.t.ok("app.rubyDialog");
  EXPECT_EQ(d.fields()["text"], "");
  // Index 4 is the end of "ABCD", so there is no character to read ruby from and the text is
  // empty.
  d.select(story, 4, 4);  // past the last character
  (void)d.t.ok("app.rubyDialog");
  EXPECT_EQ(d.fields()["text"], "");
}

TEST(DialogCommands, ExportPdfOpensTheDialogOrExportsAtOnce) {
  Dialogs d;
  d.t.letter();
  // The app-wide flattener is used only while the remembered export settings name no preset of
  // their own; the second opening sets one and it takes over.
  d.app().state.flattener = "medium";
  d.app().state.pdf_export.bleed = false;
  (void)d.t.ok("app.exportPdf");
  EXPECT_EQ(d.app().dialog->id, "pdfExport");
  // The dialog starts from the remembered settings written as JSON, with the page range added as
  // "all" and the flattener filled in.
  Json want = base::json::to_value(d.app().state.pdf_export);
  want["pages"] = "all";
  want["flatten"] = "medium";
  EXPECT_EQ(d.fields(), want);
  d.app().state.pdf_export.flatten = "low";
  (void)d.t.ok("app.exportPdf", Json::object());
  EXPECT_EQ(d.fields()["flatten"], "low") << "a remembered preset of its own wins";

  const fs::path out = d.t.tmp.path() / "a.pdf";
  // A path makes the command export at once. The file must hold the kit's known bytes for
  // file.exportPdf, and the answer names the path.
  const Json answer = d.t.ok("app.exportPdf", {{"path", out.string()}});
  EXPECT_EQ(d.t.file(out), payload("file.exportPdf"));
  EXPECT_EQ(answer["path"], out.string());
}

TEST(DialogCommands, OpeningADialogReplacesTheOpenOneUnconfirmed) {
  Dialogs d;
  d.t.letter();
  // The warning is placed in the app directly, so nothing but the next command can affect it.
  d.app().dialog = Dialog::make("deletePages", Json{{"pages", {0}}}, {});
  const std::size_t pages = d.active().doc->page_count();
  (void)d.t.ok("app.findFontDialog");
  EXPECT_EQ(d.app().dialog->id, "findFont");
  // Replacing a dialog drops it without confirming it; otherwise page 0 would have been deleted
  // here.
  EXPECT_EQ(d.active().doc->page_count(), pages) << "the warning's pages were not deleted";
}

TEST(DialogCommands, StoryEditorTogglesOnTheSameStoryAndSwitchesOnAnother) {
  Dialogs d;
  // Even with a story given, the command fails while there is no document, and with the same
  // message as for a missing selection.
  EXPECT_EQ(d.t.error("app.storyEditor", {{"story", 4}}), "select a text frame or place the cursor in text");
  d.t.letter();
  // A copy of the target from before the failing call, to show that a refusal changes nothing in
  // it.
  const StoryEditorTarget none = d.app().story_editor;
  EXPECT_EQ(d.t.error("app.storyEditor"), "select a text frame or place the cursor in text");
  EXPECT_EQ(d.app().story_editor, none);

  const doc::ItemId a = d.frame_id("a", 100);
  const doc::ItemId b = d.frame_id("b", 300);
  // Looks the frame up in the current document on each call, since an edit makes a new document
  // value.
  const auto story_of = [&](doc::ItemId id) { return d.active().doc->item(id)->text_frame()->story.value; };
  // The target names its document by view id as well as the story.
  const std::uint64_t doc_id = d.active().view_id;
  // Of an object selection, the first text frame in selection order.
  d.active().selection = doc::Selection::of_items({b, a});
  (void)d.t.ok("app.storyEditor");
  // `b` was made second but selected first, so selection order decides, not the order in the
  // document.
  EXPECT_EQ(d.app().story_editor, (StoryEditorTarget{true, doc_id, story_of(b)}));
  (void)d.t.ok("app.storyEditor", {{"story", -1}});
  // The invalid story falls back to the selection, which is still `b`. That story is already open,
  // so the call closes it; only the open flag changes and the target keeps its document and story.
  EXPECT_EQ(d.app().story_editor, (StoryEditorTarget{false, doc_id, story_of(b)})) << "a negative story is ignored";
  (void)d.t.ok("app.storyEditor", {{"story", 1.5}});
  EXPECT_EQ(d.app().story_editor, (StoryEditorTarget{true, doc_id, story_of(b)})) << "so is a fraction";
  (void)d.t.ok("app.storyEditor", {{"story", story_of(a)}});
  // A valid story goes before the selection. `a` isn't the one shown, so the editor stays open and
  // moves to it instead of toggling.
  EXPECT_EQ(d.app().story_editor, (StoryEditorTarget{true, doc_id, story_of(a)})) << "another story: switched";
  d.select(doc::StoryId{story_of(a)}, 0, 1);
  (void)d.t.ok("app.storyEditor");
  EXPECT_EQ(d.app().story_editor, (StoryEditorTarget{false, doc_id, story_of(a)})) << "the same story: closed";
}

TEST(DialogCommands, PageAndSpreadCommandsActOnThePageInView) {
  Dialogs d;
  for (const char* id : {"app.deletePage", "app.duplicateSpread", "app.deleteAllGuides"})
    EXPECT_EQ(d.t.error(id), "no document open") << id;
  d.t.letter(5);
  // Captured by reference below, so assigning to it later moves the page in view without setting
  // the seam again.
  std::optional<std::size_t> in_view = 3;
  d.app().seams.current_page = [&](const VellumtroveApp&) { return in_view; };

  // A page without objects goes at once.
  (void)d.t.ok("app.deletePage");
  // Page 3 is empty, so it goes without a question and five pages become four. The old page 4 is
  // now page 3 and still in view.
  EXPECT_EQ(d.active().doc->page_count(), 4u);
  EXPECT_FALSE(d.app().dialog);
  // One holding objects asks first, unless the warning is off.
  const geom::Rect on_page = d.active().doc->page(3)->bounds();
  (void)d.t.ok("frame.create", {{"spread", d.active().doc->page_loc(3)->spread},
                                {"rect", {on_page.x0 + 10, on_page.y0 + 10, on_page.x0 + 50, on_page.y0 + 50}}});
  // Makes sure the frame really landed on the page; without it the deletion wouldn't ask and the
  // test would check the wrong path.
  ASSERT_TRUE(doc::page_has_items(*d.active().doc, 3));
  (void)d.t.ok("app.deletePage");
  EXPECT_EQ(d.app().dialog->id, "deletePages");
  // The dialog carries the page to delete, and nothing is removed until it is confirmed.
  EXPECT_EQ(d.fields(), (Json{{"pages", {3}}}));
  EXPECT_EQ(d.active().doc->page_count(), 4u);
  // With the warning turned off the same page is deleted at once, objects included, leaving three
  // pages.
  d.app().state.skip_delete_pages_warning = true;
  (void)d.t.ok("app.deletePage");
  EXPECT_EQ(d.active().doc->page_count(), 3u);

  // Duplicating: the spread holding the page in view; spread 0 when the page is past the end.
  const auto duplicated = [&](std::size_t page, std::size_t spread) {
    in_view = page;
    // Everything needed from this reference is read before the command runs, because the edit
    // makes a new document value.
    const doc::Document& before = *d.active().doc;
    const std::size_t pages = before.page_count();
    const std::size_t copied = (*before.spreads)[spread]->pages.size();
    // The copy goes directly after its source: a spread starting at page 1 with two pages gives 1
    // + 2 = 3 as the copy's first page.
    const std::size_t after = before.first_page_of_spread(spread) + copied;
    EXPECT_EQ(d.t.ok("app.duplicateSpread"), (Json{{"page", after}})) << page;
    EXPECT_EQ(d.active().doc->page_count(), pages + copied) << page;
  };
  ASSERT_EQ(d.active().doc->page_loc(2)->spread, 1u);
  duplicated(2, 1);
  // Page 99 doesn't exist, so the first spread is duplicated instead of the command failing.
  duplicated(99, 0);

  // Guides: the spread index of the page in view, or while parent spreads are edited the parent
  // spread in view (parent 0 without one).
  in_view = 2;
  // Looked up again, because the duplicated spreads have moved the pages since the earlier check.
  const std::size_t spread_of_2 = d.active().doc->page_loc(2)->spread;
  (void)d.t.ok("app.deleteAllGuides");
  // The recorder kept the parameters of the last call, so this shows exactly what the engine was
  // asked.
  EXPECT_EQ(seen().last["guide.deleteAll"], (Json{{"spread", spread_of_2}}));
  d.active().show_parents = true;
  // No slot in view means no parent spread is known, so index 0 is sent. A parent spread is named
  // by an object with its kind, where an ordinary one is a plain number.
  d.app().seams.current_slot = [](const VellumtroveApp&, const engine::CanvasLayout&) { return std::nullopt; };
  (void)d.t.ok("app.deleteAllGuides");
  EXPECT_EQ(seen().last["guide.deleteAll"], (Json{{"spread", {{"kind", "parent"}, {"index", 0}}}}));
  // From here the recorded command answers with this error.
  seen().fail["guide.deleteAll"] = "guides refused";
  EXPECT_EQ(d.t.error("app.deleteAllGuides"), "guides refused") << "the engine's failure is passed on";
}

TEST(DialogCommands, StyleLoadingAsksForTheDocument) {
  Dialogs d;
  for (const char* id : {"app.loadTextStyles", "app.loadParagraphStyles", "app.loadCharacterStyles"})
    EXPECT_EQ(d.t.error(id), "no document open") << id;
  d.t.letter();
  // The command answers null at once and the file dialog appears afterwards, so the app has to
  // settle before the shown dialogs are counted.
  EXPECT_EQ(d.t.ok("app.loadParagraphStyles"), Json(nullptr));
  d.t.settle();
  ASSERT_EQ(d.t.host->shown.size(), 1u);
}

TEST(DialogCommands, SaveSwatchesWritesTheEnginesBytes) {
  Dialogs d;
  d.t.letter();
  // The expected file is decoded from the engine's own answer, so the test checks that the bytes
  // are written unchanged, not what they contain.
  const std::vector<std::uint8_t> ase = base::base64_decode(
      (*d.app().session.execute("swatch.save", Json::object()))["base64"].get<std::string>());
  // An empty result would let an empty file pass the comparisons below.
  ASSERT_FALSE(ase.empty());
  const fs::path out = d.t.tmp.path() / "mine.ase";
  EXPECT_EQ(d.t.ok("app.saveSwatches", {{"path", out.string()}}), Json(nullptr));
  EXPECT_EQ(d.t.file(out), std::string(ase.begin(), ase.end()));

  // Without a path: asks, proposing the name, then saves there.
  fs::remove(out);
  EXPECT_EQ(d.t.ok("app.saveSwatches"), Json(nullptr));
  d.t.settle();
  ASSERT_EQ(d.t.host->shown.size(), 1u);
  EXPECT_EQ(d.t.shown(0).file_name, "Swatches.ase");
  // Answers the shown dialog with one path; the save itself happens while the app settles
  // afterwards.
  native::ScriptedHost::answer(*d.t.host, Paths{{out.string()}});
  d.t.settle();
  EXPECT_EQ(d.t.file(out), std::string(ase.begin(), ase.end()));

  // The engine can still produce the swatches here, so the error comes from the host's missing
  // writer.
  Dialogs none(false);
  none.t.letter();
  EXPECT_EQ(none.t.error("app.saveSwatches", {{"path", out.string()}}), "no writer");
  // A writer but no document: the engine's message is passed on in full and nothing is written.
  Dialogs empty;
  EXPECT_EQ(empty.t.error("app.saveSwatches", {{"path", out.string()}}),
            "command `swatch.save` is not available right now: no document open")
      << "the engine's failure comes first";
}

TEST(DialogCommands, SaveSwatchesUnderAControlRequestWritesOnlyInsideItsFolders) {
  Dialogs d;
  d.t.letter();
  // Lies outside the folders a control request may write to, unlike the fixture's temporary folder
  // used further down.
  const std::string outside = "/usr/share/vt-swatches-refused.ase";
  const Json refused =
      d.t.f.control("command", {{"command", "app.saveSwatches"}, {"params", {{"path", outside}}}}).get();
  ASSERT_EQ(refused["ok"], false) << refused.dump();
  // Only the start of the message is compared, so the rest may vary with the path or the folders.
  EXPECT_TRUE(refused["error"].get<std::string>().starts_with("automation path rejected")) << refused.dump();
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(d.t.writes->asked.empty()) << "the policy refused before the host's writer";
  // The same command over the same channel succeeds for a path in the temporary folder, so the
  // refusal above depends on the path alone.
  const std::string inside = (d.t.tmp.path() / "ok.ase").string();
  const Json written =
      d.t.f.control("command", {{"command", "app.saveSwatches"}, {"params", {{"path", inside}}}}).get();
  EXPECT_EQ(written["ok"], true) << written.dump();
  EXPECT_TRUE(fs::exists(inside));
}

// [SECTION] Preferences

Json interface_fields(VellumtroveApp& app) {
  // The fields expected after `set_interface`, with or without a document. The two must change
  // together. Some entries, such as "snap.alignCenters" and "snap.spacing", aren't set there and
  // are expected at their defaults.
  return Json{{"snap.alignEdges", false},       {"snap.alignCenters", true},
              {"snap.dimensions", false},       {"snap.spacing", true},
              {"snap.zone", 6.5},               {"displayQuality", "high"},
              {"uiScale", 125},                 {"autoCollapseIconicPanels", true},
              {"brightness", "light"},          {"openedBrightness", "light"},
              {"toolsColumns", "double"},       {"richBlack", false},
              {"dynamicSpelling", true},        {"storyEditorSize", 18.0},
              {"autocorrectText", "teh \u2192 the\nadn \u2192 and"},
              {"cjkFeatures", app.seams.cjk_features(app)},
              {"cjkFeatures.initial", app.seams.cjk_features(app)},
              {"section", "general"},           {"openedLanguage", "fr"}};
}

// Sets the interface state the expected fields above describe. The scale of 1.254 shows the
// rounding to whole percent: 125.4 is seeded as 125.
void set_interface(VellumtroveApp& app) {
  state::UiState& st = app.state;
  st.align_edges = false;
  st.smart_dimensions = false;
  st.snap_zone = 6.5;
  st.display_quality = state::DisplayQuality::high;
  st.ui_scale = 1.254f;
  st.auto_collapse_iconic_panels = true;
  st.brightness = state::Brightness::light;
  st.tools_double_column = true;
  st.rich_black = false;
  st.dynamic_spelling = true;
  st.story_editor_size = 18.0f;
  st.language = "fr";
  // Each pair becomes one line of the text field, the two words joined by an arrow, in the order
  // of the list.
  app.session.prefs.autocorrect_list = {{"teh", "the"}, {"adn", "and"}};
}

TEST(DialogCommands, PreferencesWithADocumentSeedEveryDocumentField) {
  Dialogs d;
  d.t.letter();
  set_interface(d.app());
  (void)d.t.ok("document.preferences",
               {{"horizontalUnits", "millimeters"},
                {"verticalUnits", "inches"},
                {"rulerOrigin", "page"},
                {"overprintBlack", false},
                {"glyphFallback", false},
                {"advancedType",
                 {{"superscriptSize", 70}, {"superscriptPosition", 30.25}, {"subscriptSize", 1e20}, {"subscriptPosition", 0.5}}},
                {"keyboardIncrement", 2.5},
                {"kerningIncrement", 12.5},
                {"baselineGrid",
                 {{"start", 72}, {"increment", 14.4}, {"relativeTo", "topMargin"}, {"color", {1, 2, 3}}, {"viewThreshold", 1.236}}},
                {"grid", {{"horizontal", 36}, {"vertical", 18}, {"subdivisions", 4}, {"inBack", true}, {"color", {4, 5, 6}}}},
                {"pasteboard", {144, 288}},
                {"marginColor", {7, 8, 9}},
                {"columnColor", {10, 11, 12}},
                {"bleedColor", {13, 14, 15}},
                {"slugColor", {16, 17, 18}}});
  (void)d.t.ok("spelling.addWord", {{"word", "zebu"}});
  (void)d.t.ok("spelling.addWord", {{"word", "aardvark"}});
  // Read back through the command, so the expected lines follow the order in which the engine
  // lists the words, whatever order they were added in.
  const Json words = *d.app().session.execute("spelling.words", Json::object());
  (void)d.t.ok("app.preferences");
  ASSERT_EQ(d.app().dialog->id, "preferences");
  const Json f = d.fields();
  // Lengths are stored in points and shown in the horizontal unit. That holds for vertical ones
  // too: grid.vertical and pasteboard.v are expected in millimetres although the vertical unit is
  // inches.
  const auto mm = [](double pt) { return geom::format_measure(pt, geom::Unit::millimeters); };
  // Called without changes to read the stored preferences, which form the base. The document and
  // interface fields are then laid over it and win where a key occurs twice.
  Json want = *d.app().session.execute("prefs.set", Json::object());
  // The nested settings become flat keys such as "bg.start". The view threshold 1.236 is shown as
  // 124 percent, the size 1e20 is written out without an exponent, and the keyboard increment
  // stays in points whatever the units.
  const Json document = {{"horizontalUnits", "millimeters"},
                           {"verticalUnits", "inches"},
                           {"rulerOrigin", "page"},
                           {"overprintBlack", false},
                           {"glyphFallback", false},
                           {"marginColor", {7, 8, 9}},
                           {"columnColor", {10, 11, 12}},
                           {"bleedColor", {13, 14, 15}},
                           {"slugColor", {16, 17, 18}},
                           {"adv.superscriptSize", "70"},
                           {"adv.superscriptPosition", "30.25"},
                           {"adv.subscriptSize", "100000000000000000000"},
                           {"adv.subscriptPosition", "0.5"},
                           {"userWords", fmt::format("{}\n{}", words[0].get<std::string>(), words[1].get<std::string>())},
                           {"keyboardIncrement", "2.5 pt"},
                           {"kerningIncrement", "12.5"},
                           {"bg.start", mm(72)},
                           {"bg.increment", mm(14.4)},
                           {"bg.relativeTo", "topMargin"},
                           {"bg.color", {1, 2, 3}},
                           {"bg.viewThreshold", 124},
                           {"grid.horizontal", mm(36)},
                           {"grid.vertical", mm(18)},
                           {"grid.subdivisions", 4},
                           {"grid.inBack", true},
                           {"grid.color", {4, 5, 6}},
                           {"pasteboard.h", mm(144)},
                           {"pasteboard.v", mm(288)}};
  for (const auto& [k, v] : document.items()) want[k] = v;
  const Json interface = interface_fields(d.app());
  for (const auto& [k, v] : interface.items()) want[k] = v;
  EXPECT_EQ(f, want);
  // A fixed text beside the computed ones: 72 points are one inch, 25.4 mm. It would catch a fault
  // in the formatter that both sides of the comparison share.
  EXPECT_EQ(f["bg.start"], "25.4 mm");
  // The expected text above uses exactly two words, so a longer list would mean some were left
  // out.
  EXPECT_EQ(words.size(), 2u);
  // This flag marks fields seeded for new documents, so it must be absent while a document is
  // open.
  EXPECT_FALSE(f.contains("defaults"));
}

TEST(DialogCommands, PreferencesWithoutADocumentSeedTheNewDocumentDefaults) {
  Dialogs d;
  set_interface(d.app());
  // Only these three defaults are changed. The vertical unit and the ruler origin are left alone
  // and expected as picas and spread.
  d.app().session.prefs.default_units.horizontal_units = geom::Unit::inches;
  d.app().session.prefs.default_units.keyboard_increment = 0.25;
  d.app().session.prefs.default_units.kerning_increment = 5;
  (void)d.t.ok("app.preferences");
  Json want = *d.app().session.execute("prefs.set", Json::object());
  // Tells the dialog that it edits the defaults for new documents and not an open one.
  want["defaults"] = true;
  want["horizontalUnits"] = "inches";
  want["verticalUnits"] = "picas";
  want["rulerOrigin"] = "spread";
  want["keyboardIncrement"] = "0.25 pt";
  want["kerningIncrement"] = "5";
  const Json interface = interface_fields(d.app());
  for (const auto& [k, v] : interface.items()) want[k] = v;
  EXPECT_EQ(d.fields(), want);
  // One key from each group of document settings; without a document there is nothing to seed them
  // from.
  for (const char* key : {"userWords", "bg.start", "grid.color", "marginColor", "pasteboard.h", "adv.subscriptSize"})
    EXPECT_FALSE(d.fields().contains(key)) << key;
}

TEST(DialogCommands, ALanguageWithoutACodeOpensPreferences) {
  Dialogs d;
  // A number isn't a language code, so the command opens Preferences and succeeds instead of
  // returning an error.
  EXPECT_EQ(d.t.ok("app.language", {{"lang", 4}}), Json(nullptr));
  EXPECT_EQ(d.app().dialog->id, "preferences");
}

TEST(DialogCommands, TabsPanelTogglesAndPaletteWaits) {
  Dialogs d;
  (void)d.t.ok("app.tabsPanel");
  // The first call adds the panel as a floating one and the second removes it, so the command is a
  // toggle.
  ASSERT_EQ(d.app().state.floating.size(), 1u);
  EXPECT_EQ(d.app().state.floating[0].panel, "tabs");
  (void)d.t.ok("app.tabsPanel");
  EXPECT_TRUE(d.app().state.floating.empty());
  // The palette opens with an empty query, which ui.json never holds.
  const std::string before = *state::ui_json_text(d.app().state);
  // An old query is put in first, to show that the command clears it. Afterwards the palette holds
  // an empty text, and the saved interface state is the same as before.
  d.app().state.palette = "old";
  (void)d.t.ok("app.palette");
  EXPECT_EQ(d.app().state.palette, "");
  EXPECT_EQ(*state::ui_json_text(d.app().state), before);
}

}  // namespace
}  // namespace vt::app_ui
