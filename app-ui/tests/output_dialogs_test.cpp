// Export PDF, EPUB Export Options and Print over a real session with scripted save dialogs: the
// preset rule as one table of picks and edits, the arguments built from the fields, the remembered
// choices through ui.json, the PDF written through the save question and checked by qpdf and
// pdfinfo, the split rule stored only when it changed, and the print job reaching a substitute
// `lp` whose arguments and input are recorded.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "app-ui/dialogs/output_dialogs.h"
#include "app-ui/commands/menus/safe_title.h"
#include "app-ui/kit/state/read.h"
#include "app-ui/tests/commands_kit.h"
#include "base/tests/tool_run.h"
#include "base/shared.h"
#include "doc/document.h"
#include "doc/story.h"
#include "doc/styles.h"
#include "ui/tests/harness.h"
#include "engine/session.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using commands_kit::Fixture;
using commands_kit::Options;
using commands_kit::seen;
using native::answer::Cancelled;
using native::answer::Paths;
namespace fs = std::filesystem;

// Fields left out of the argument come from `defaults`, so each test names just the ones it cares
// about.
Dialog pdf(Json fields = Json::object()) { return Dialog::make("pdfExport", std::move(fields), defaults); }

using test_tools::command_output;

/// The value of "Key:" in pdfinfo's listing of `path`.
std::string pdfinfo(const fs::path& path, std::string_view key) {
  // Errors are folded into the listing by `2>&1`; when pdfinfo can't read the file no line starts
  // with the key, and the caller sees "(none)" in the failed comparison.
  std::istringstream lines(command_output(fmt::format("pdfinfo '{}' 2>&1", path.string())));
  // The colon is part of the match, so the key "Pages" can't stop at a "Page size:" line.
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(fmt::format("{}:", key))) {
      // For the key "Pages" the search starts at index 6, just past the colon, and skips the
      // padding: "Pages:           4" gives "4". A key with nothing after it gives an empty
      // string, which stays distinct from "(none)".
      const std::size_t at = line.find_first_not_of(' ', key.size() + 1);
      return at == std::string::npos ? std::string() : line.substr(at);
    }
  return "(none)";
}

// [SECTION] Export PDF

TEST(PdfExportDialog, PresetsWriteTheirSettingsAndAnyLaterEditMakesCustom) {
  struct Written {
    const char* standard;
    bool compress, crop, bleed_marks;
    const char* flatten;  // what "medium" becomes
  };
  const std::vector<std::pair<std::string_view, Written>> presets = {
      {"Desktop Printing", {"none", false, false, false, "medium"}},
      {"Commercial Printing", {"none", true, true, true, "medium"}},
      {"Screen and Email", {"none", true, false, false, "low"}},
      {"PDF/X-1a:2003", {"x1a", false, true, true, "high"}},
      {"PDF/X-4", {"x4", false, true, true, "medium"}},
      {"PDF/A-2b", {"a2b", false, false, false, "medium"}},
  };
  // "Custom" has no row because it writes no settings; it is checked at the end. A preset added to
  // `k_pdf_presets` without a row here stops the test.
  ASSERT_EQ(presets.size() + 1, k_pdf_presets.size());
  struct Edit {
    const char* what;
    const char* key;
    Json value, otherwise;  // the second where the first is already there
  };
  // The list mixes fields that presets write with `pages` and `spreads`, which they leave alone:
  // changing either kind must turn the name into "Custom".
  const std::vector<Edit> edits = {
      {"a check box", "tagged", false, true},      {"the standard", "standard", "a2b", "none"},
      {"the flattener", "flatten", "", "low"},     {"the page range", "pages", "1-3, 5", "1"},
      {"the weight", "marksWeight", "1", "2"},     {"spreads", "spreads", false, true},
      {"a mark", "marksCrop", true, false},
  };
  for (const auto& [name, w] : presets) {
    SCOPED_TRACE(std::string(name));
    // The starting values are chosen to show both halves of the rule: `marksPageInfo` is on so
    // that clearing it is visible, while `spreads` and `pages` differ from their defaults so that
    // a preset overwriting them would show.
    Dialog d = pdf(Json{{"flatten", "medium"}, {"marksPageInfo", true}, {"spreads", true}, {"pages", "2"}});
    // The snapshot must come before the pick. `settle_pdf_preset` compares it with the fields
    // afterwards, and the last argument tells it that this frame's differences came from picking a
    // preset.
    Json before = d.fields;
    pick_pdf_preset(d, name);
    settle_pdf_preset(d, before, true);
    EXPECT_EQ(d.fields["preset"], name) << "applying a preset is no edit";
    EXPECT_EQ(d.fields["standard"], w.standard);
    EXPECT_EQ(d.fields["compressImages"], w.compress);
    EXPECT_EQ(d.fields["marksCrop"], w.crop);
    EXPECT_EQ(d.fields["marksBleed"], w.bleed_marks);
    EXPECT_EQ(d.fields["marksPageInfo"], false);
    EXPECT_EQ(d.fields["flatten"], w.flatten);
    // No preset touches these.
    EXPECT_EQ(d.fields["spreads"], true);
    EXPECT_EQ(d.fields["pages"], "2");
    EXPECT_EQ(d.fields["bleed"], true);
    // A frame without any change keeps the name.
    before = d.fields;
    // With the flag now false, any difference from `before` counts as an edit. That is why the
    // snapshot was renewed first: the old one would make the preset's own settings look like one.
    settle_pdf_preset(d, before, false);
    EXPECT_EQ(d.fields["preset"], name);
    for (const Edit& e : edits) {
      SCOPED_TRACE(e.what);
      // Each edit works on a fresh copy of the preset's result, so one edit's "Custom" can't hide
      // another edit that fails to cause it.
      Dialog edited = d;
      const Json start = edited.fields;
      // An edit has to change something. After "Commercial Printing" `marksCrop` is already true,
      // so false is written; after "PDF/A-2b" the standard is already "a2b", so "none" is written.
      edited.fields[e.key] = edited.fields[e.key] == e.value ? e.otherwise : e.value;
      settle_pdf_preset(edited, start, false);
      EXPECT_EQ(edited.fields["preset"], "Custom");
    }
  }
  // Picking "Custom" changes nothing else.
  Dialog d = pdf(Json{{"standard", "x4"}, {"marksCrop", true}, {"flatten", "low"}});
  const Json before = d.fields;
  pick_pdf_preset(d, "Custom");
  settle_pdf_preset(d, before, true);
  // Comparing the whole object shows that `preset` is the only field that moved, including those
  // not named in this test.
  Json want = before;
  want["preset"] = "Custom";
  EXPECT_EQ(d.fields, want);
}

TEST(PdfExportDialog, ArgumentsFromTheFields) {
  // Points in a millimetre, about 2.8346: the typed "2mm" must arrive as about 5.669, while the
  // bare number 9 is taken as points already.
  constexpr double k_mm = 72.0 / 25.4;
  struct Case {
    const char* what;
    Json fields;
    Json want;  // members that must be as given; null means absent
  };
  // Unreadable lengths give the same 0.25 and 6.0 as the defaults case. "All" with spaces around
  // it and a blank range both leave `pages` out, whereas a real range is passed on exactly as
  // typed, space included.
  const std::vector<Case> cases = {
      {"the defaults",
       Json::object(),
       {{"standard", "none"},
        {"compressImages", false},
        {"spreads", false},
        {"bleed", true},
        {"tagged", true},
        {"marks", {{"crop", false}, {"bleed", false}, {"pageInfo", false}, {"weight", 0.25}, {"offset", 6.0}}},
        {"flatten", nullptr},
        {"pages", nullptr},
        {"title", nullptr}}},
      {"marks on, lengths typed",
       {{"marksCrop", true}, {"marksBleed", true}, {"marksPageInfo", true}, {"marksWeight", "2mm"}, {"marksOffset", 9}},
       {{"marks", {{"crop", true}, {"bleed", true}, {"pageInfo", true}, {"weight", 2 * k_mm}, {"offset", 9.0}}}}},
      {"lengths that do not read",
       {{"marksWeight", "abc"}, {"marksOffset", "abc"}},
       {{"marks", {{"crop", false}, {"bleed", false}, {"pageInfo", false}, {"weight", 0.25}, {"offset", 6.0}}}}},
      {"a page range as typed", {{"pages", "1-3, 5"}}, {{"pages", "1-3, 5"}}},
      {"all pages", {{"pages", " all "}}, {{"pages", nullptr}}},
      {"a blank range", {{"pages", "  "}}, {{"pages", nullptr}}},
      {"PDF/X-4 flattened", {{"standard", "x4"}, {"flatten", "high"}}, {{"standard", "x4"}, {"flatten", "high"}}},
      {"PDF/A without images compressed",
       {{"standard", "a2b"}, {"compressImages", true}, {"tagged", false}},
       {{"standard", "a2b"}, {"compressImages", true}, {"tagged", false}}},
      {"a caller's title", {{"title", "Annual"}}, {{"title", "Annual"}}},
      {"non-bool switches are off", {{"bleed", "yes"}, {"spreads", 1}}, {{"bleed", false}, {"spreads", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json args = pdf_export_params(pdf(c.fields));
    // Only the members named in `want` are checked, so a case can stay silent about arguments it
    // isn't concerned with.
    for (auto it = c.want.begin(); it != c.want.end(); ++it) {
      SCOPED_TRACE(it.key());
      // The key itself must be missing; an argument present with a null value would fail here.
      if (it->is_null()) {
        EXPECT_FALSE(args.contains(it.key())) << args.dump();
      } else if (it.key() == "marks") {
        ASSERT_TRUE(args.contains("marks"));
        // `marks` is compared member by member because its two lengths are floating-point results
        // of a unit conversion, where exact equality could fail on rounding.
        for (const char* k : {"crop", "bleed", "pageInfo"}) EXPECT_EQ(args["marks"][k], (*it)[k]) << k;
        EXPECT_NEAR(args["marks"]["weight"].get<double>(), (*it)["weight"].get<double>(), 1e-9);
        EXPECT_NEAR(args["marks"]["offset"].get<double>(), (*it)["offset"].get<double>(), 1e-9);
      } else {
        EXPECT_EQ(args[it.key()], *it);
      }
    }
  }
}

TEST(PdfExportDialog, OpensOnTheRememberedChoicesWhichOkKeepsThroughUiJson) {
  Fixture t;
  t.letter();
  VellumtroveApp& app = t.app();
  // Nothing remembered.
  EXPECT_EQ(t.ok("app.exportPdf"), Json(nullptr));
  ASSERT_TRUE(app.dialog && app.dialog->id == "pdfExport");
  // The expected fields are built from the settings struct's own defaults plus `pages`. A field
  // added to the dialog but not to `PdfExportSettings` therefore fails the comparison below.
  Json want = base::json::to_value(state::PdfExportSettings{});
  want["pages"] = "all";
  EXPECT_EQ(app.dialog->fields, want);
  // An empty remembered flattener shows the preference.
  app.state.flattener = "medium";
  open_pdf_export(app);
  EXPECT_EQ(app.dialog->fields["flatten"], "medium");
  // Cancel remembers nothing.
  app.dialog->fields["standard"] = "x4";
  // The field was edited just before, so unchanged settings afterwards show that edits live in the
  // dialog until OK.
  cancel(app);
  EXPECT_EQ(app.state.pdf_export, state::PdfExportSettings{});

  // OK remembers before the save question, which is cancelled here: nothing is written.
  open_pdf_export(app);
  app.dialog->fields["standard"] = "x4";
  app.dialog->fields["marksWeight"] = "abc";
  app.dialog->fields["preset"] = "Custom";
  // The answer is queued before `confirm` so that it is ready when the save question comes up.
  t.host->answers.push_back(Cancelled{});
  ASSERT_TRUE(confirm(app));
  t.settle();
  // A cancelled question must stop both the export command and any request to write a file,
  // although the choices have already been stored.
  EXPECT_EQ(seen().count("file.exportPdf"), 0);
  EXPECT_TRUE(t.writes->asked.empty());
  state::PdfExportSettings remembered;
  remembered.preset = "Custom";
  remembered.standard = "x4";
  remembered.flatten = "medium";  // filled from the preference, then remembered like any choice
  // The text is remembered unread; falling back to 0.25 happens later, when `pdf_export_params`
  // builds the arguments. Storing the fallback instead would replace what the user typed.
  remembered.marks_weight = "abc";  // as typed
  EXPECT_EQ(app.state.pdf_export, remembered);
  // Through ui.json and back, identically.
  const auto text = state::ui_json_text(app.state);
  // Writing and reading can each fail, so both results are asserted before they are dereferenced.
  ASSERT_TRUE(text) << text.error();
  const auto read = state::read_preferences(*text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->state.pdf_export, remembered);
  // A later opening shows the remembered flattener even when the preference changes.
  app.state.flattener = "low";
  open_pdf_export(app);
  EXPECT_EQ(app.dialog->fields["flatten"], "medium");
  EXPECT_EQ(app.dialog->fields["preset"], "Custom");
}

TEST(PdfExportDialog, FlattenerNoneStillTakesThePreferenceInTheExport) {
  Fixture t;
  t.letter();
  VellumtroveApp& app = t.app();
  // The preference is set before opening, so the dialog first shows "high"; the next step
  // overrides it with the empty choice.
  app.state.flattener = "high";
  open_pdf_export(app);
  app.dialog->fields["flatten"] = "";  // "None" chosen
  const fs::path chosen = t.tmp.path() / "flat.pdf";
  t.host->answers.push_back(Paths{{chosen.string()}});
  ASSERT_TRUE(confirm(app));
  t.settle();
  ASSERT_EQ(seen().count("file.exportPdf"), 1);
  EXPECT_EQ(seen().last.at("file.exportPdf")["flatten"], "high") << "the export path fills an absent flattener";
  // The filled-in value must not leak back into the remembered settings. They keep the empty
  // string, so a later opening shows whatever the preference is then.
  EXPECT_EQ(app.state.pdf_export.flatten, "");
  EXPECT_TRUE(fs::exists(chosen));
}

TEST(PdfExportDialog, OkWritesThePdfOfTheRangeThroughTheSaveQuestion) {
  // The fake is switched off because qpdf and pdfinfo need a real PDF to read.
  Fixture t(Options{.fake_pdf = false});
  t.letter(6);
  t.title("Quarterly Report");
  VellumtroveApp& app = t.app();
  open_pdf_export(app);
  // Of the six pages, 1 to 3 and 5 are exported and 4 and 6 left out, which gives the count of 4
  // checked below.
  app.dialog->fields["pages"] = "1-3, 5";
  app.dialog->fields["marksCrop"] = true;
  // The chosen name has no extension on purpose: the export adds ".pdf", and the write request
  // must name the finished path, `out.pdf`, not `out`.
  const fs::path chosen = t.tmp.path() / "out";
  t.host->answers.push_back(Paths{{chosen.string()}});
  ASSERT_TRUE(confirm(app));
  EXPECT_FALSE(app.dialog);
  t.settle();
  ASSERT_EQ(t.host->shown.size(), 1u);
  EXPECT_EQ(t.shown(0).file_name, "Quarterly Report.pdf");
  const fs::path written = chosen.string() + ".pdf";
  ASSERT_TRUE(fs::exists(written)) << app.state.status;
  EXPECT_EQ(t.writes->asked, std::vector<std::string>{written.string()}) << "only the chosen path is written";
  // Both the exit status and the message are checked, with stderr merged in so that qpdf's
  // complaints appear in the failure text.
  const test_tools::ToolRun check = test_tools::run_command(fmt::format("qpdf --check '{}' 2>&1", written.string()));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;
  EXPECT_EQ(pdfinfo(written, "Pages"), "4");
  EXPECT_EQ(pdfinfo(written, "Title"), "Quarterly Report");
}

TEST(PdfExportDialog, TheProposedNameIsOneFileNameInTheStartFolder) {
  Fixture t;
  t.letter();
  VellumtroveApp& app = t.app();
  struct Case {
    const char* title;
    const char* field;
    std::string name;
  };
  // A title typed in the dialog wins over the document's, and an empty document title falls back
  // to "Export". Backslashes and newlines become underscores. The first row takes its expectation
  // from `safe_title` itself, so the separate check for '/' below is what pins down that property.
  const std::vector<Case> cases = {
      {"../../x/y", nullptr, menus::run::safe_title("../../x/y") + ".pdf"},
      {"", nullptr, "Export.pdf"},
      {"Doc", "Given\\Name", "Given_Name.pdf"},
      {"a\nb", nullptr, "a_b.pdf"},
  };
  std::optional<std::string> folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    t.title(c.title);
    // Without clearing, `shown(0)` would still be the question asked for the first case.
    t.host->shown.clear();
    open_pdf_export(app);
    if (c.field) app.dialog->fields["title"] = c.field;
    t.host->answers.push_back(Cancelled{});
    ASSERT_TRUE(confirm(app));
    t.settle();
    ASSERT_EQ(t.host->shown.size(), 1u);
    const native::FileDialog& asked = t.shown(0);
    ASSERT_TRUE(asked.file_name);
    EXPECT_EQ(*asked.file_name, c.name);
    EXPECT_EQ(asked.file_name->find('/'), std::string::npos);
    // The first case fixes the folder and the later ones must match it. As that case's title is
    // full of "../", this also shows that a title can't move the starting folder.
    if (!folder) folder = asked.directory.value_or("");
    EXPECT_EQ(asked.directory.value_or(""), *folder) << "every proposal starts in the same folder";
  }
  // The last case left the document titled "a\nb"; with no title given, the name is derived from
  // it, here with another extension.
  EXPECT_EQ(export_file_name(app, "", "epub"), "a_b.epub");
}

// [SECTION] EPUB Export Options

TEST(EpubExportDialog, OpensOnTheStoredRuleAndStoresItOnlyWhenChanged) {
  Fixture t;
  t.letter();
  t.title("Book");
  VellumtroveApp& app = t.app();
  // The length of the undo list tells whether the dialog changed the document.
  const auto undo = [&] { return app.session.active()->history.undo.size(); };
  // The style has to exist before a rule can name it, since the engine refuses a rule whose style
  // the document lacks.
  ASSERT_TRUE(app.run("style.paragraph.create", Json{{"name", "Chapter"}}));
  struct Case {
    Json stored;
    Json fields;  // as opened
  };
  // One stored value unfolds into three fields. When the rule names no style, the style field
  // still gets "[Basic Paragraph]", so switching to style mode starts from a usable choice.
  const std::vector<Case> cases = {
      {"off", {{"split", false}, {"mode", "style"}, {"style", "[Basic Paragraph]"}}},
      {"exportTags", {{"split", true}, {"mode", "exportTags"}, {"style", "[Basic Paragraph]"}}},
      {{{"style", "Chapter"}}, {{"split", true}, {"mode", "style"}, {"style", "Chapter"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    ASSERT_TRUE(app.run("document.epubSplit", Json{{"split", c.stored}}));
    EXPECT_EQ(t.ok("app.exportEpub"), Json(nullptr));
    ASSERT_TRUE(app.dialog && app.dialog->id == "epubExport");
    EXPECT_EQ(app.dialog->fields, c.fields);
    // If this round trip were not exact, an untouched OK would see a difference and record a
    // change.
    EXPECT_EQ(epub_export_split(*app.dialog), c.stored) << "the fields give back the stored rule";
    // OK untouched records no change and goes to the save question.
    const std::size_t before = undo();
    const int exports = seen().count("file.exportEpub");
    // A piece of the dumped rule gives each case its own file name, so the file found at the end
    // can't be one left by an earlier case.
    const fs::path chosen = t.tmp.path() / c.stored.dump().substr(0, 6);
    t.host->shown.clear();
    t.host->answers.push_back(Paths{{chosen.string()}});
    ASSERT_TRUE(confirm(app));
    t.settle();
    EXPECT_EQ(undo(), before);
    ASSERT_EQ(t.host->shown.size(), 1u);
    EXPECT_EQ(t.shown(0).file_name, "Book.epub");
    EXPECT_EQ(seen().count("file.exportEpub"), exports + 1);
    EXPECT_FALSE(seen().last.at("file.exportEpub").contains("split")) << "the stored rule is used";
    EXPECT_EQ(seen().last.at("file.exportEpub")["cover"], true);
    EXPECT_TRUE(fs::exists(chosen.string() + ".epub"));
  }
  // Unticking keeps the mode and style in the fields, and stores "off": one change.
  open_epub_export(app);
  // The last case left the "Chapter" rule stored, so "off" is a real difference and adds exactly
  // one undo entry. The cancelled save question doesn't take it back, because the rule is stored
  // before the question is asked.
  app.dialog->fields["split"] = false;
  const std::size_t before = undo();
  t.host->answers.push_back(Cancelled{});
  ASSERT_TRUE(confirm(app));
  t.settle();
  EXPECT_EQ(undo(), before + 1);
  // Run with no `split` argument, the command reports the stored rule.
  EXPECT_EQ(*app.session.execute("document.epubSplit", Json::object()), (Json{{"split", "off"}}));
  // The style box offers the document's styles, never "[No Paragraph Style]", and follows a new one.
  ui::testing::Harness h;
  const auto styles = epub_split_styles(app, h.tk);
  EXPECT_EQ(*styles, (std::vector<std::string>{"[Basic Paragraph]", "Chapter"}));
  EXPECT_EQ(epub_split_styles(app, h.tk), styles) << "kept while the document is unchanged";
  ASSERT_TRUE(app.run("style.paragraph.create", Json{{"name", "Verse"}}));
  EXPECT_EQ(*epub_split_styles(app, h.tk), (std::vector<std::string>{"[Basic Paragraph]", "Chapter", "Verse"}));
  // The rule table.
  const auto rule = [](Json fields) { return epub_export_split(Dialog::make("epubExport", std::move(fields), defaults)); };
  // Any mode other than "exportTags" counts as style mode, even with an empty style. The switch
  // must be a real boolean: the text "true" reads as off. A missing mode and style come from the
  // defaults.
  EXPECT_EQ(rule({{"split", true}, {"mode", "other"}, {"style", ""}}), (Json{{"style", ""}}));
  EXPECT_EQ(rule({{"split", "true"}, {"mode", "exportTags"}}), "off");
  EXPECT_EQ(rule({{"split", true}}), (Json{{"style", "[Basic Paragraph]"}}));
}

TEST(EpubExportDialog, ARefusedRuleStopsBeforeTheExportAndAChosenOneSplitsThePackage) {
  // The engine's own command registry is used because the test depends on its refusal message and
  // on the contents of the written package.
  Fixture t(Options{.commands = &engine::command_registry()});
  t.letter();
  VellumtroveApp& app = t.app();
  // A story of two parts whose headings carry an export tag that starts a chapter.
  {
    // The edits are made on a copy of the document, which is put back into the session whole once
    // everything is in place.
    doc::Document d = *app.session.active()->doc;
    doc::ParagraphStyle part;
    part.name = "Part";
    part.based_on = "[Basic Paragraph]";
    d.styles_mut().paragraph.push_back(part);
    d.styles_mut().export_tags["p:Part"] = {"h1", "", true};
    const auto made = d.add_text_frame(doc::SpreadRef::doc_spread(0), {72, 72}, {500, 400}, d.default_layer(),
                                       "Part one\nWords.\nPart two\nMore words.", doc::ParaFormat{});
    ASSERT_TRUE(made);
    doc::Story story = *d.story(made->second);
    doc::ParaFormat heading;
    heading.style = "Part";
    // Paragraphs count from 0 by line of the text: 0 is "Part one" and 2 is "Part two", while 1
    // and 3 stay body text.
    story.set_para_format(0, heading);
    story.set_para_format(2, heading);
    // The frame's story is already in the map under this key, so a plain insert would leave the
    // version without headings in place.
    d.stories.make_mut().insert_or_assign(made->second, base::Shared<doc::Story>(std::move(story)));
    app.session.active()->doc = base::Shared<doc::Document>(std::move(d));
  }
  open_epub_export(app);
  app.dialog->fields["split"] = true;
  app.dialog->fields["style"] = "No Such Style";
  // The engine refuses a style the document lacks: nothing is asked, and the dialog closes.
  const Outcome refused = confirm(app);
  // The rule is stored as the first step of OK; its refusal ends the whole action, which is why no
  // save question is shown further down.
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("no paragraph style `No Such Style`"), std::string::npos) << refused.error();
  EXPECT_EQ(app.state.status, refused.error());
  EXPECT_FALSE(app.dialog);
  t.settle();
  EXPECT_TRUE(t.host->shown.empty());
  // Each rule stored, then the package written with its chapters cut as chosen.
  for (const auto& [mode, split, chapters] :
       {std::tuple{"exportTags", true, "content.xhtml content2.xhtml "}, std::tuple{"exportTags", false, "content.xhtml "}}) {
    // The mode is "exportTags" in both rounds, so the switch alone decides. Switched on, the two
    // headings give two chapter files; the first heading opens the story, so no extra file comes
    // before it.
    SCOPED_TRACE(split);
    open_epub_export(app);
    app.dialog->fields["split"] = split;
    app.dialog->fields["mode"] = mode;
    const fs::path chosen = t.tmp.path() / (split ? "split" : "whole");
    t.host->answers.push_back(Paths{{chosen.string()}});
    ASSERT_TRUE(confirm(app));
    // Read before `settle`, this shows that the rule is already in the document when `confirm`
    // returns.
    EXPECT_EQ(*app.session.execute("document.epubSplit", Json::object()), (Json{{"split", split ? "exportTags" : "off"}}));
    t.settle();
    const std::string file = chosen.string() + ".epub";
    ASSERT_TRUE(fs::exists(file)) << app.state.status;
    // The pipeline lists the archive's names in order, keeps those starting with "OEBPS/content",
    // strips the folder and joins them with spaces, hence the trailing space in the expected text.
    // `content.opf` shares the prefix and so leads both lists.
    EXPECT_EQ(test_tools::command_output("unzip -Z1 '" + file + "' | grep '^OEBPS/content' | sed 's|OEBPS/||' | tr '\\n' ' '"),
              std::string("content.opf ") + chapters);
  }
}

// [SECTION] Print

class PrintDialog : public ::testing::Test {
 protected:
  Fixture t{Options{.commands = &engine::command_registry()}};
  // Declared after `t` because it is built from the fixture's temporary folder, and members are
  // initialised in declaration order.
  fs::path bin = t.tmp.path() / "bin";
  // The variable is tested first because building a string from a null pointer is undefined.
  std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";

  void SetUp() override {
    // The folder must exist before `tool` writes into it. It then goes first on PATH, so the
    // substitute `lp` is found ahead of an installed one.
    fs::create_directories(bin);
    ::setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
    // `lp` records one argument a line and the PDF it is given.
    tool("lp", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$REC/argv\"; done\ncat > \"$REC/job.pdf\"\n"
               "echo 'request id is Office-7 (1 file(s))'");
    t.letter(5);
  }
  // The environment belongs to the whole process, so a PATH left changed would reach the tests
  // that run afterwards.
  void TearDown() override { ::setenv("PATH", saved_path.c_str(), 1); }

  void tool(const std::string& name, const std::string& body) {
    const fs::path p = bin / name;
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete before it is made executable. Writing a tool again under the same name replaces it,
    // which a later test uses to swap in a failing `lp`.
    std::ofstream(p) << "#!/bin/sh\nREC='" << t.tmp.path().string() << "'\n" << body << "\n";
    ::chmod(p.c_str(), 0755);
  }
  std::vector<std::string> argv() {
    // The substitute `lp` appends to this file, so a test that prints twice has to remove it in
    // between or it would read the first job's arguments again.
    std::istringstream in(t.file(t.tmp.path() / "argv"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  /// The value after `flag` in the recorded arguments.
  std::optional<std::string> after(std::string_view flag) {
    const std::vector<std::string> a = argv();
    // Comparing `i + 1` with the size keeps the value's index in range and also copes with an
    // empty list, where `size() - 1` would wrap around.
    for (std::size_t i = 0; i + 1 < a.size(); ++i)
      if (a[i] == flag) return a[i + 1];
    return std::nullopt;
  }
};

TEST_F(PrintDialog, OpensOnTheSpoolersPrintersOrTheSystemDefault) {
  VellumtroveApp& app = t.app();
  struct Case {
    const char* what;
    std::optional<std::string> lpstat;  // none: no lpstat at all
    Json printers;
    const char* printer;
  };
  const std::vector<Case> cases = {
      {"the default chosen",
       "printf 'printer Office idle\\nprinter Lab idle\\nsystem default destination: Lab\\n'",
       Json::array({"Office", "Lab"}), "Lab"},
      {"no default: the first", "printf 'printer Office idle\\nprinter Lab idle\\n'", Json::array({"Office", "Lab"}),
       "Office"},
      {"none listed", "true", Json::array(), ""},
      {"no spooler", std::nullopt, Json::array(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The script from the previous case has to go, or the "no spooler" case would still find it.
    fs::remove(bin / "lpstat");
    // The script prints nothing when called with `-e`, so the names can only come from the
    // "printer ..." lines of its other output.
    if (c.lpstat) tool("lpstat", "[ \"$1\" = -e ] && exit 0\n" + *c.lpstat);
    open_print(app);
    ASSERT_TRUE(app.dialog && app.dialog->id == "print");
    EXPECT_EQ(app.dialog->fields,
              (Json{{"printers", c.printers}, {"printer", c.printer}, {"copies", 1}, {"range", "all"},
                    {"pages", "1"}, {"spreads", false}, {"marks", false}, {"bleed", false}}));
    cancel(app);
  }
}

TEST_F(PrintDialog, CopiesGoThroughTheSaturatingReader) {
  constexpr std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  // The result is never below 1 and fractions are cut off, so "2.9" gives 2. 4294967297 is one
  // more than 32 bits can count and would wrap round to 1; it must stop at 4294967295 instead, as
  // infinity does. NaN, booleans and null count as 1.
  const std::vector<std::pair<Json, std::uint32_t>> cases = {
      {"0", 1},     {"-3", 1},       {"abc", 1},      {"2.9", 2},       {" 3 ", 3},   {7, 7},
      {true, 1},    {nullptr, 1},    {"nan", 1},      {"1e30", most},   {"inf", most}, {"4294967297", most},
      {1e300, most}, {"", 1},
  };
  for (const auto& [copies, want] : cases) {
    SCOPED_TRACE(copies.dump());
    EXPECT_EQ(print_copies(Dialog::make("print", Json{{"copies", copies}}, defaults)), want);
  }
  EXPECT_EQ(print_copies(Dialog::make("print", Json::object(), defaults)), 1u);
}

TEST_F(PrintDialog, OkSendsTheJobToLpAsSeparateArguments) {
  VellumtroveApp& app = t.app();
  open_print(app);
  // A shell would split this name at the space and the semicolon. Finding it on a single recorded
  // line shows that the arguments are handed over without one.
  app.dialog->fields["printer"] = "a; rm -rf x";
  app.dialog->fields["copies"] = "3";
  app.dialog->fields["range"] = "range";
  app.dialog->fields["pages"] = "2-3, 5";
  ASSERT_TRUE(confirm(app));
  EXPECT_FALSE(app.dialog);
  EXPECT_EQ(after("-d"), "a; rm -rf x") << "the name arrives as one argument";
  EXPECT_EQ(after("-n"), "3");
  EXPECT_EQ(app.state.status, "Sent 3 page(s) to a; rm -rf x");
  const fs::path job = t.tmp.path() / "job.pdf";
  // Three pages, namely 2, 3 and 5, and not nine: the copies are left to `lp` through `-n` rather
  // than repeated in the PDF.
  EXPECT_EQ(command_output(fmt::format("qpdf --show-npages '{}'", job.string())), "3\n");

  // All pages, the system default, and a huge count bounded by the command.
  fs::remove(t.tmp.path() / "argv");
  open_print(app);
  app.dialog->fields["printer"] = "";
  // Two limits apply in turn: `print_copies` stops at 4294967295, then the print command lowers
  // that to 999.
  app.dialog->fields["copies"] = "4294967297";
  app.dialog->fields["pages"] = "9-7";  // not sent while All is selected
  ASSERT_TRUE(confirm(app));
  // With no printer named, `-d` is left out altogether, and `lp` picks its own default.
  EXPECT_EQ(after("-d"), std::nullopt);
  EXPECT_EQ(after("-n"), "999");
  EXPECT_EQ(app.state.status, "Sent 5 page(s) to the default printer");
}

// OK on a machine whose spooler knows no printer: the answer says so, with the spooler's words,
// rather than blaming the parameters.
TEST_F(PrintDialog, NoPrinterIsSaidSoWithTheSpoolersMessage) {
  VellumtroveApp& app = t.app();
  tool("lpstat", "[ \"$1\" = -e ] && exit 0\ntrue");
  // This replaces the recording `lp` from `SetUp`. It reads all its input before failing, so the
  // sender can finish writing the PDF rather than meet a closed pipe.
  tool("lp", "cat > /dev/null\necho 'lp: Error - No default destination' >&2\nexit 1");
  open_print(app);
  ASSERT_TRUE(app.dialog && app.dialog->fields["printers"] == Json::array());
  const Outcome r = confirm(app);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No printer is set up: lp: Error - No default destination");
  EXPECT_EQ(app.state.status, r.error());
}

TEST_F(PrintDialog, ARefusedRangeClosesWithTheCommandsMessage) {
  VellumtroveApp& app = t.app();
  // The document has five pages, so "9" is well formed but out of range, while "5-3" fails as a
  // range in itself.
  for (const auto& [pages, message] : std::vector<std::pair<const char*, const char*>>{
           {"9", "page 9 does not exist"}, {"5-3", "bad page range `5-3`"}}) {
    open_print(app);
    app.dialog->fields["range"] = "range";
    app.dialog->fields["pages"] = pages;
    const Outcome r = confirm(app);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(message), std::string::npos) << r.error();
    EXPECT_EQ(app.state.status, r.error());
    EXPECT_FALSE(app.dialog);
    EXPECT_FALSE(fs::exists(t.tmp.path() / "argv")) << "nothing reached the spooler";
  }
  // A result without a printer names the default one.
  EXPECT_EQ(print_report(app, Json{{"pages", 2}, {"printer", nullptr}}), "Sent 2 page(s) to the default printer");
  // The braces in the printer's name must come through untouched; they would be replaced if the
  // name were put into the message before the count was filled in.
  EXPECT_EQ(print_report(app, Json{{"pages", 1}, {"printer", "{count}"}}), "Sent 1 page(s) to {count}");
}

}  // namespace
}  // namespace vt::app_ui::dialogs
