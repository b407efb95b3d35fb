// Footnote Options, Find/Change, Table of Contents and New Cross-Reference over the program's
// registry: the arguments built from the fields (tables of typed values), the stored footnote
// options split into fields and joined back unchanged, OK as one undo step or none, the find
// buttons' outcomes, the contents' rows with Add and Remove, its refusal kept open, and the
// cross-reference list kept per revision against a walk afresh after random edits. Where a test
// checks the arguments sent, "toc.generate" and "xref.insert" are stand-ins recording what they get.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <limits>
#include <string>
#include <vector>

#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/references.h"
#include "app-ui/tests/app_kit.h"
#include "base/enum_names.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/find/find.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

/// The error of a failed outcome, empty for a success.
std::string error_of(const Outcome& r) { return r ? std::string() : r.error(); }

/// What the stand-ins were given, per command id.
std::map<std::string, std::vector<Json>, std::less<>>& recorded() {
  // One map serves the whole test process, built on the first call. What one test records is still
  // there for the next, which is why the `Program` constructor empties it.
  static std::map<std::string, std::vector<Json>, std::less<>> r;
  return r;
}

engine::CmdResult record(std::string_view id, const Json& params) {
  recorded()[std::string(id)].push_back(params);
  return Json{{"ok", true}};
}

const engine::Registry& with_stand_ins() {
  static const engine::Registry r([] {
    std::vector<engine::CommandSpec> specs = {
        {.id = "toc.generate", .label = "Table of Contents…", .params = "{}",
         .run = [](engine::Session&, const Json& p) { return record("toc.generate", p); }, .acts = true},
        {.id = "xref.insert", .label = "Insert Cross-Reference", .params = "{}",
         .run = [](engine::Session&, const Json& p) { return record("xref.insert", p); }, .acts = true},
    };
    for (const engine::CommandSpec& c : engine::command_registry().specs()) specs.push_back(c);
    return specs;
  }());
  return r;
}

// An app with an empty document, a harness to draw its dialogs in and short forms of the steps the
// tests share. Tests that check sent arguments pass `with_stand_ins()`; the others run the real
// commands.
struct Program {
  explicit Program(const engine::Registry& commands = engine::command_registry())
      : f(commands, engine::program_seams(), Services{}), app(*f.app) {
    // The record is shared by the whole process, so a new `Program` starts it afresh. Tests that
    // build one per loop pass therefore count only the calls of that pass.
    recorded().clear();
    // A constructor cannot use the ASSERT macros, which return from the function, so a failure
    // here is reported and the test runs on.
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}}));
  }
  // Declared before `app`, which refers into it: members are initialised in the order of
  // declaration, so `f` has to exist first.
  app_ui::kit::AppFixture f;
  VellumtroveApp& app;
  ui::testing::Harness h;

  // Dereferences the active document without a check. The constructor opens one, so this holds as
  // long as a test does not close it.
  const engine::DocState& state() { return *app.session.active(); }
  std::size_t undo_steps() { return state().history.undo.size(); }
  /// A text frame holding `text`; its story id.
  std::uint64_t story(const std::string& text, double top = 100.0) {
    // The frame runs from `top` to 200 below it. With the default it ends at 300, so tests that
    // want a second frame clear of the first place it at 320.
    EXPECT_TRUE(app.run("frame.create",
                        Json{{"spread", 0}, {"rect", {100, top, 400, top + 200}}, {"content", "text"}, {"text", text}}));
    // The new story is taken to be the one with the largest id on the first spread, which needs
    // ids that grow with each frame made. Items without a story count as 0, and 0 comes back if
    // there is none at all.
    std::uint64_t last = 0;
    const Json inspected = *app.session.execute("document.inspect", Json::object());
    for (const Json& item : inspected["spreads"][0]["items"])
      last = std::max(last, item.value("story", std::uint64_t{0}));
    return last;
  }
  // Anchor and focus at the same position make an empty selection, so a following insert adds text
  // and replaces none.
  void caret(std::uint64_t story, std::size_t at) {
    EXPECT_TRUE(app.run("text.select", Json{{"story", story}, {"anchor", at}, {"focus", at}}));
  }
  // Draws the open dialog's body, two frames unless told otherwise, with no input. A dialog must
  // be open, since it is dereferenced unchecked.
  void draw(int frames = 2) {
    for (int i = 0; i < frames; ++i)
      h.frame({}, [&] {
        // The action is thrown away after the frame, so drawing does not confirm or cancel the
        // dialog; tests call `confirm` themselves.
        Action a = Action::none;
        draw_body(app, h.tk, *app.dialog, {600.0f, 500.0f}, a);
      });
  }
};

// [SECTION] Footnote Options

TEST(FootnoteOptions, TypedValuesBecomeTheCommandsArguments) {
  // Points in a millimetre, from 72 points and 25.4 mm to the inch. The 10mm case thus expects
  // about 28.3465 points.
  constexpr double k_mm = 72.0 / 25.4;
  struct Case {
    const char* what;
    Json fields;
    const char* key;  // a JSON pointer into the arguments
    Json want;        // null: left out
  };
  // The start number loses its fraction and is held within 0 and 4294967295: 2.9 gives 2, -4 gives
  // 0 and 1e30 gives the top. Text that is no number falls back to 1, while nan gives 0. A length
  // that does not read leaves its key out, so the command keeps what is stored. In the separator
  // ^t is a tab, ^m an em space, ^> an en space and ^^ a caret. The text "true" does not count as
  // a set flag.
  const std::vector<Case> cases = {
      {"start absent", Json::object(), "/startAt", 1},
      {"start 3", Json{{"startAt", "3"}}, "/startAt", 3},
      {"start 2.9 truncated", Json{{"startAt", " 2.9 "}}, "/startAt", 2},
      {"start -4 raised", Json{{"startAt", "-4"}}, "/startAt", 0},
      {"start x", Json{{"startAt", "x"}}, "/startAt", 1},
      {"start nan", Json{{"startAt", "nan"}}, "/startAt", 0},
      {"start 1e30 saturates", Json{{"startAt", "1e30"}}, "/startAt", 4294967295u},
      {"start 2^32+1 never wraps", Json{{"startAt", "4294967297"}}, "/startAt", 4294967295u},
      {"start inf saturates", Json{{"startAt", "inf"}}, "/startAt", 4294967295u},
      {"start 2^32-1 kept", Json{{"startAt", 4294967295.0}}, "/startAt", 4294967295u},
      {"bare 6 is points", Json{{"spaceBefore", "6"}}, "/spaceBefore", 6.0},
      {"a pica", Json{{"spaceBefore", "1p"}}, "/spaceBefore", 12.0},
      {"a number", Json{{"spaceBefore", 4.5}}, "/spaceBefore", 4.5},
      {"10mm", Json{{"spaceBetween", "10mm"}}, "/spaceBetween", 10.0 * k_mm},
      {"abc dropped", Json{{"spaceBetween", "abc"}}, "/spaceBetween", nullptr},
      {"empty dropped", Json{{"firstBaselineMin", ""}}, "/firstBaselineMin", nullptr},
      {"tab and em space", Json{{"separator", "^t^m"}}, "/separator", "\t\u2003"},
      {"caret before code", Json{{"separator", "^^t"}}, "/separator", "^\t"},
      {"en space", Json{{"separator", "a^>b"}}, "/separator", "a\u2002b"},
      {"rule weight", Json{{"rule.weight", "2"}}, "/rule/weight", 2.0},
      {"rule width dropped", Json{{"rule.width", "wide"}}, "/rule/width", nullptr},
      {"rule colour", Json{{"rule.color", "Paper"}}, "/rule/color", "Paper"},
      {"span flag", Json{{"spanColumns", "true"}}, "/spanColumns", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Json params = footnote_params(Dialog::make("footnoteOptions", c.fields, defaults));
    const Json::json_pointer at(c.key);
    if (c.want.is_null()) {
      // `value` with a null default answers null for a missing key and for a stored null alike, so
      // absence has to be asked for with `contains`.
      EXPECT_FALSE(params.contains(at)) << params.dump();
    } else if (c.want.is_number_float()) {
      ASSERT_TRUE(params.contains(at)) << params.dump();
      // Lengths go through a unit conversion whose rounding need not match the constant computed
      // here, hence a tolerance and not equality.
      EXPECT_NEAR(params[at].get<double>(), c.want.get<double>(), 1e-9);
    } else {
      // A missing key turns into null here, which cannot equal a wanted value that is not null, so
      // it fails as it should.
      EXPECT_EQ(params.value(at, Json()), c.want);
    }
  }
  // With every rule length empty the rule keeps its flag and colour, and never the tint.
  const Json bare = footnote_params(Dialog::make("footnoteOptions", Json{{"rule", {{"tint", 0.5}}}}, defaults));
  EXPECT_EQ(bare["rule"], (Json{{"on", false}, {"color", ""}}));
  // The tab is the dialog's own state, filled in from the defaults, and must not reach the
  // command.
  EXPECT_FALSE(bare.contains("tab"));
}

TEST(FootnoteOptions, StoredOptionsSplitIntoFieldsJoinBackAsTheyWere) {
  Program p;
  doc::FootnoteOptions custom;
  custom.style = doc::NumberStyle::lower_roman;
  custom.start_at = 7;
  custom.separator = "\t\u2003.\u2002";
  custom.space_before = 3.5;
  custom.rule.on = false;
  custom.rule.weight = 0.75;
  custom.rule.color = "Paper";
  custom.rule.width = 100.0;
  custom.rule.left_indent = 9.0;
  // Both a default object and one with many members set make the round trip, so a member lost in
  // either direction shows as a difference.
  for (const doc::FootnoteOptions& o : {doc::FootnoteOptions{}, custom}) {
    Json stored = base::json::to_value(o);
    const Dialog d = Dialog::make("footnoteOptions", stored, defaults);
    // The nested object is taken apart into fields such as "rule.weight", and the whole must not
    // stay behind beside its parts.
    EXPECT_FALSE(d.field("rule"));
    EXPECT_EQ(d.s("tab"), "numbering");
    // Fields hold the typed codes, not the characters: the custom separator's tab shows as ^t.
    EXPECT_EQ(d.s("separator"), to_codes(o.separator));
    // The tint has no field in the dialog and is not sent, so it is taken out of the expected
    // object; all other members must match.
    stored["rule"].erase("tint");
    EXPECT_EQ(footnote_params(d), stored);
  }
}

TEST(FootnoteOptions, OkIsOneUndoStepAndAnUntouchedOkRecordsNothing) {
  Program p;
  const std::uint64_t story = p.story("Noted text");
  p.caret(story, 5);
  ASSERT_TRUE(p.app.run("footnote.insert", Json{{"text", "A note"}}));
  ASSERT_TRUE(p.app.run("app.footnoteOptionsDialog", Json::object()));
  ASSERT_EQ(p.app.dialog->id, "footnoteOptions");
  // A copy of the fields from before the first draw, to show that drawing does not rewrite them,
  // for example by normalising a number into text.
  const Json opened = p.app.dialog->fields;
  p.draw();
  EXPECT_EQ(p.app.dialog->fields, opened);
  // Run without arguments, the command changes nothing and answers the stored options, which gives
  // the object an untouched dialog has to send back.
  Json stored = *p.app.session.execute("footnote.options", Json::object());
  stored["rule"].erase("tint");
  EXPECT_EQ(footnote_params(*p.app.dialog), stored) << Json::diff(stored, footnote_params(*p.app.dialog)).dump();
  // A step is recorded with the work after its edit, which the next frame finishes.
  p.f.frame();
  // Counted only after the frame above, so the step of inserting the footnote is already in it and
  // cannot be taken for one made by OK.
  const std::size_t steps = p.undo_steps();
  const std::uint64_t revision = p.state().revision;
  ASSERT_TRUE(confirm(p.app));
  // A step may be recorded one frame late. Without this frame an unchanged count could just mean
  // that the step had not arrived yet.
  p.f.frame();
  EXPECT_FALSE(p.app.dialog);
  EXPECT_EQ(p.undo_steps(), steps) << "an equal object records nothing";
  EXPECT_EQ(p.state().revision, revision);

  ASSERT_TRUE(p.app.run("app.footnoteOptionsDialog", Json::object()));
  p.app.dialog->fields["style"] = "upperRoman";
  p.app.dialog->fields["startAt"] = "4";
  // An unreadable length is left out of the arguments, so the stored 0.0 has to survive while the
  // style and the start number change in the same command.
  p.app.dialog->fields["spaceBetween"] = "abc";
  // The other tab is drawn before OK, so fields whose controls are not on show must be sent as
  // well.
  p.app.dialog->fields["tab"] = "layout";
  p.draw();
  ASSERT_TRUE(confirm(p.app));
  p.f.frame();
  const doc::FootnoteOptions& now = *p.state().doc->footnote_options;
  EXPECT_EQ(now.style, doc::NumberStyle::upper_roman);
  EXPECT_EQ(now.start_at, 4u);
  EXPECT_EQ(now.space_between, 0.0) << "the unreadable length left as stored";
  // Style and start number change together, yet the count grows by one, so a single undo takes
  // back the whole OK.
  EXPECT_EQ(p.undo_steps(), steps + 1);
  ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.state().doc->footnote_options->style, doc::NumberStyle::arabic);

  // A start past the largest number saturates rather than wrapping into a small one.
  ASSERT_TRUE(p.app.run("app.footnoteOptionsDialog", Json::object()));
  // This is 2^32 + 1, which would become 1 if it were cut down to 32 bits.
  p.app.dialog->fields["startAt"] = "4294967297";
  ASSERT_TRUE(confirm(p.app));
  EXPECT_EQ(p.state().doc->footnote_options->start_at, 4294967295u);

  // A refusal closes the dialog and reaches the status line.
  ASSERT_TRUE(p.app.run("app.footnoteOptionsDialog", Json::object()));
  p.app.dialog->fields["style"] = "hieroglyphs";
  const Outcome refused = confirm(p.app);
  ASSERT_FALSE(refused);
  // Here a refusal closes the dialog, unlike Table of Contents and New Cross-Reference, which stay
  // open with a message.
  EXPECT_FALSE(p.app.dialog);
  EXPECT_EQ(p.app.state.status, refused.error());
}

TEST(FootnoteOptions, StyleChoicesPutNoneFirstForCharacterStyles) {
  Program p;
  // The flag picks the kind: true lists character styles, false paragraph styles.
  const std::vector<std::string> chars = footnote_style_names(p.app, true);
  ASSERT_FALSE(chars.empty());
  EXPECT_EQ(chars.front(), "[None]");
  // Guards against the entry appearing twice, once put in front by the dialog and once from the
  // document's own styles.
  EXPECT_EQ(std::count(chars.begin(), chars.end(), "[None]"), 1);
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Ref"}}));
  EXPECT_EQ(footnote_style_names(p.app, true).back(), "Ref");
  const std::vector<std::string> paras = footnote_style_names(p.app, false);
  EXPECT_NE(std::find(paras.begin(), paras.end(), "[Basic Paragraph]"), paras.end());
}

// [SECTION] Find/Change

TEST(FindChangeParams, EachFieldMapsToOneParameter) {
  // The keys sent even when the dialog has no such field, with the value each then has. A case
  // lists only what differs from this.
  const Json base{{"find", ""}, {"change", ""}, {"grep", false}, {"caseSensitive", false}, {"wholeWord", false},
                  {"scope", ""}};
  struct Case {
    const char* what;
    Json fields;
    Json extra;  // members over `base`
  };
  // Flags count only as JSON booleans, so the text "true" leaves grep off. A find field that is a
  // number is sent as its JSON text, 12 as "12". The story is passed on untouched when the field
  // exists, null included. From the change format, `chars` is sent under the name `attrs`, and an
  // empty object or a style that is not text is dropped.
  const std::vector<Case> cases = {
      {"nothing", Json::object(), Json::object()},
      {"texts", Json{{"find", "a.b"}, {"change", "c"}, {"scope", "story"}},
       Json{{"find", "a.b"}, {"change", "c"}, {"scope", "story"}}},
      {"grep as text is off", Json{{"grep", "true"}}, Json::object()},
      {"flags", Json{{"grep", true}, {"caseSensitive", true}, {"wholeWord", true}},
       Json{{"grep", true}, {"caseSensitive", true}, {"wholeWord", true}}},
      {"a number as its JSON text", Json{{"find", 12}}, Json{{"find", "12"}}},
      {"story as it stands", Json{{"story", 4}}, Json{{"story", 4}}},
      {"a null story still sent", Json{{"story", nullptr}}, Json{{"story", nullptr}}},
      {"change format", Json{{"changeFormat", {{"charStyle", "Em"}, {"paraStyle", "Body"}, {"chars", {{"size", 9}}}}}},
       Json{{"charStyle", "Em"}, {"paraStyle", "Body"}, {"attrs", {{"size", 9}}}}},
      {"empty chars, odd style", Json{{"changeFormat", {{"charStyle", 3}, {"chars", Json::object()}}}}, Json::object()},
      {"format not an object", Json{{"changeFormat", "x"}}, Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built directly and not through `Dialog::make`, so no defaults are merged in and absent
    // fields really are absent.
    Dialog d{.id = "findChange", .fields = c.fields};
    Json want = base;
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) want[it.key()] = *it;
    // Whole objects are compared, so a key sent beyond the expected ones fails the case too.
    EXPECT_EQ(find_change_params(d), want);
  }
}

TEST(FindChangeButtons, WriteTheirOutcomeAndCountChangesNothing) {
  Program p;
  const std::uint64_t story = p.story("cat dog cat");
  p.caret(story, 0);
  ASSERT_TRUE(p.app.run("app.findChange", Json::object()));
  // This reference into the app's dialog holds only while the dialog stays open, which it does for
  // the find buttons; `confirm` would end it.
  Dialog& d = *p.app.dialog;
  d.fields["find"] = "cat";
  d.fields["change"] = "cow";
  // Taken after the fields are set and before Count, so a difference can only come from the
  // button.
  const std::uint64_t revision = p.state().revision;
  press_find_button(p.app, d, FindButton::count);
  EXPECT_EQ(d.s("status"), "2 match(es)");
  EXPECT_EQ(p.state().revision, revision) << "Count changes nothing";
  press_find_button(p.app, d, FindButton::find_next);
  EXPECT_EQ(d.s("status"), "Found");
  d.fields["find"] = "emu";
  press_find_button(p.app, d, FindButton::find_next);
  EXPECT_EQ(d.s("status"), "No matches");
  d.fields["find"] = "cat";
  // Both matches are replaced although a failed search for another word came in between, so that
  // search must not narrow what Change All covers.
  press_find_button(p.app, d, FindButton::change_all);
  EXPECT_EQ(d.s("status"), "2 replacement(s) made");
  EXPECT_EQ(p.state().doc->story(doc::StoryId{story})->text(), "cow dog cow");
  d.fields["grep"] = true;
  // As a regular expression a lone opening bracket is an unclosed group, which makes the command
  // fail rather than find nothing.
  d.fields["find"] = "(";
  press_find_button(p.app, d, FindButton::count);
  // Checked first because two empty strings would satisfy the comparison below as well.
  EXPECT_FALSE(d.s("status").empty());
  EXPECT_EQ(d.s("status"), p.app.state.status) << "the failure text";
}

TEST(FindChangeOk, RunsChangeInTextModeAndResetsTheFindContextEitherWay) {
  // A fresh `Program` for each mode, since the text mode pass alters the story.
  for (const bool object_mode : {false, true}) {
    SCOPED_TRACE(object_mode);
    Program p;
    const std::uint64_t story = p.story("ant bee");
    ASSERT_TRUE(p.app.run("app.findChange", Json::object()));
    p.app.dialog->fields["find"] = "bee";
    p.app.dialog->fields["change"] = "fly";
    p.app.dialog->fields["objectMode"] = object_mode;
    // Searching first leaves a find context in the session. Without one the later check that OK
    // reset it would pass for nothing.
    ASSERT_TRUE(p.app.run("find.next", find_change_params(*p.app.dialog)));
    ASSERT_TRUE(p.app.session.find) << "a find context to reset";
    const Outcome r = confirm(p.app);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(p.app.dialog);
    EXPECT_FALSE(p.app.session.find);
    // In object mode OK leaves the text alone and answers null. In text mode the single match is
    // changed and the answer holds a count of 1.
    EXPECT_EQ(p.state().doc->story(doc::StoryId{story})->text(), object_mode ? "ant bee" : "ant fly");
    EXPECT_EQ(*r, object_mode ? Json(nullptr) : (Json{{"count", 1}}));
  }
}

TEST(FindChangeDomain, SetFromTheControlChannelClearsTheFindContextOnlyForANewDomain) {
  Program p;
  p.story("ant bee ant");
  ASSERT_TRUE(p.app.run("app.findChange", Json::object()));
  struct Case {
    const char* field;
    Json value;
    bool cleared;
  };
  // The cases share one dialog and run in order: the move to "story" counts as a new domain
  // because the scope before it was "document". Changing the text to look for keeps the context,
  // while scope and object mode decide where the search runs.
  const std::vector<Case> cases = {
      {"find", "bee", false}, {"scope", "document", false}, {"scope", "story", true}, {"objectMode", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A new context for each case, since an earlier one may have cleared it, and a null pointer
    // here would make a "cleared" result meaningless.
    p.app.session.find = std::make_shared<engine::FindContext>();
    const Json answer = p.f.control("ui.dialog.set", Json{{"field", c.field}, {"value", c.value}}).get();
    EXPECT_EQ(answer.value("ok", false), true) << answer.dump();
    EXPECT_EQ(p.app.session.find == nullptr, c.cleared);
    // The field takes the value in either case; only the fate of the context differs.
    EXPECT_EQ(p.app.dialog->fields[c.field], c.value);
  }
}

// [SECTION] Table of Contents

TEST(TocDialog, OpensOnTheStoredSetupOrAFreshOne) {
  Program p;
  // Both styles are made before the dialog opens, which has to list them among its choices.
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Head"}}));
  ASSERT_TRUE(p.app.run("style.character.create", Json{{"name", "Dots"}}));
  open_toc(p.app);
  ASSERT_EQ(p.app.dialog->id, "cmd:toc.generate");
  // A copy, because `open_toc` is called again further down and replaces the app's dialog.
  const Dialog fresh = *p.app.dialog;
  EXPECT_EQ(fresh.s("title"), "Contents");
  EXPECT_EQ(fresh.field_or("included", nullptr), Json::array());
  EXPECT_TRUE(fresh.b("createBookmarks"));
  EXPECT_FALSE(fresh.b("hasToc"));
  EXPECT_FALSE(fresh.b("replace"));
  const Json styles = fresh.field_or("styles", nullptr);
  EXPECT_EQ(std::count(styles.begin(), styles.end(), "[No Paragraph Style]"), 0);
  EXPECT_EQ(std::count(styles.begin(), styles.end(), "Head"), 1);
  EXPECT_EQ(fresh.field_or("charStyles", nullptr), Json::array({"Dots"}));

  const std::uint64_t story = p.story("Contents");
  doc::TocEntry head = doc::TocEntry::make("Head", 2);
  head.separator = "\t";
  head.sort = true;
  doc::TocEntry body = doc::TocEntry::make("Body", 3);
  body.entry_style = "Entry";
  body.page_number = doc::TocPageNumber::before;
  // With the table's page numbers off each row has to read "none", whatever its entry says:
  // "after" for the first and "before" for the second apply only in the pass with numbers on.
  for (const bool numbers : {true, false}) {
    // Writes the setup straight into the document without running "toc.generate", so that each
    // stored member has a known value.
    ASSERT_TRUE(p.app.session.edit([&](doc::Document& d, doc::Selection&) -> engine::CmdResult {
      d.toc = doc::Toc{.story = doc::StoryId{story}, .title = "Index", .entries = {head, body},
                       .page_numbers = numbers, .title_style = "Big", .create_bookmarks = false};
      return Json();
    }));
    open_toc(p.app);
    const Dialog& d = *p.app.dialog;
    EXPECT_EQ(d.s("title"), "Index");
    EXPECT_EQ(d.s("titleStyle"), "Big");
    EXPECT_TRUE(d.b("hasToc"));
    // With a table stored the dialog offers to replace it; the fresh dialog above had this off.
    EXPECT_TRUE(d.b("replace"));
    EXPECT_FALSE(d.b("createBookmarks"));
    const std::vector<TocRow> rows = toc_rows(d);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TocRow{.style = "Head", .level = 2, .page_number = numbers ? "after" : "none",
                               .separator = "^t", .sort = true}));
    // This entry was given no separator of its own above, and its row still shows the tab code.
    EXPECT_EQ(rows[1], (TocRow{.style = "Body", .level = 3, .entry_style = "Entry",
                               .page_number = numbers ? "before" : "none", .separator = "^t"}));
  }
}

TEST(TocDialog, AddAndRemoveKeepTheOrderAndLevelsStopAtNine) {
  // Adding and removing work on the dialog's fields alone, so no app or document is needed.
  Dialog d = Dialog::make("cmd:toc.generate", Json{{"included", Json::array()}, {"selected", 0}}, defaults);
  Json styles = Json::array();
  // Eleven styles for ten rows: S10 is never picked, so the choices do not run out in the loop.
  for (int i = 0; i < 11; ++i) styles.push_back(fmt::format("S{}", i));
  d.fields["styles"] = styles;
  toc_add(d);
  EXPECT_TRUE(toc_rows(d).empty()) << "nothing picked, nothing added";
  for (int i = 0; i < 10; ++i) {
    d.fields["other"] = fmt::format("S{}", i);
    toc_add(d);
    EXPECT_EQ(d.s("other"), "");
    // The new row becomes the selected one, and the pick is emptied so that pressing Add again
    // does nothing.
    EXPECT_EQ(d.n("selected"), i);
  }
  std::vector<TocRow> rows = toc_rows(d);
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].style, fmt::format("S{}", i));
    // Row i gets level i + 1 until the limit: the ninth row has level 9, and so does the tenth.
    EXPECT_EQ(rows[i].level, std::min<std::size_t>(i + 1, 9));
    EXPECT_EQ(rows[i].page_number, "after");
    EXPECT_EQ(rows[i].separator, "^t");
  }
  d.fields["other"] = "S3";
  toc_add(d);
  EXPECT_EQ(toc_rows(d).size(), 10u) << "an included style is no Other Style";
  // Given as text on purpose: the selection has to read as a number in either form.
  d.fields["selected"] = "1";
  toc_remove(d);
  // The removed style becomes the pick, so an immediate Add brings it back without choosing it
  // again.
  EXPECT_EQ(d.s("other"), "S1");
  // The index stays where it was and now points at the row that moved up, S2.
  EXPECT_EQ(d.n("selected"), 1);
  toc_add(d);
  rows = toc_rows(d);
  EXPECT_EQ(rows.back().style, "S1") << "put back at the end";
  EXPECT_EQ(rows[1].style, "S2");
  // Index 9 is the last of ten rows. Nine remain after the removal, so the selection has to step
  // back to 8 to stay within them.
  d.fields["selected"] = 9;
  toc_remove(d);
  EXPECT_EQ(d.n("selected"), 8) << "the new last row";
  // Past the end nothing is removed and the nine rows stay.
  d.fields["selected"] = 40;
  toc_remove(d);
  EXPECT_EQ(toc_rows(d).size(), 9u);
}

TEST(TocDialog, RowsBecomeTheArgumentsAndARefusalKeepsTheDialogOpen) {
  for (const bool built : {false, true}) {
    SCOPED_TRACE(built);
    Program p(built ? with_stand_ins() : engine::command_registry());
    open_toc(p.app);
    Dialog& d = *p.app.dialog;
    d.fields["title"] = "Inhalt";
    d.fields["titleStyle"] = "Big";
    d.fields["moreOptions"] = false;
    d.fields["included"] = Json::array(
        {TocRow{.style = "Head", .level = 1, .page_number = "after", .separator = "^t^m", .sort = true}.to_json(),
         TocRow{.style = "Body", .level = 2, .entry_style = "E", .separator = "", .page_number_style = "P",
                .separator_style = "S"}
             .to_json()});
    // Text in place of a boolean reads as false, which is why `replace` is expected to be false
    // below.
    d.fields["replace"] = "yes";
    p.draw();
    // The second row sets neither page number nor sort, so it has neither key. Its empty separator
    // is still sent, since an empty separator is a setting in its own right and not an absent one.
    const Json want{{"title", "Inhalt"},
                    {"entries",
                     {{{"style", "Head"}, {"level", 1}, {"separator", "\t\u2003"}, {"pageNumber", "after"}, {"sort", true}},
                      {{"style", "Body"}, {"level", 2}, {"separator", ""}, {"entryStyle", "E"},
                       {"pageNumberStyle", "P"}, {"separatorStyle", "S"}}}},
                    {"replace", false},
                    {"createBookmarks", true},
                    {"titleStyle", "Big"}};
    Json sent = toc_params(p.app, *p.app.dialog);
    // The page follows from where the app stands and not from the rows, so it is left out of the
    // comparison here.
    sent.erase("page");
    EXPECT_EQ(sent, want) << "Fewer Options still sends every row setting";
    const Outcome r = confirm(p.app);
    if (built) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_FALSE(p.app.dialog);
      ASSERT_EQ(recorded()["toc.generate"].size(), 1u);
      Json got = recorded()["toc.generate"][0];
      got.erase("page");
      EXPECT_EQ(got, want);
    } else {
      ASSERT_FALSE(r);
      ASSERT_TRUE(p.app.dialog) << "kept open";
      // The dialog's status shows the same text the caller gets back, and the typed fields survive
      // for another try.
      EXPECT_EQ(p.app.dialog->s("status"), r.error());
      EXPECT_EQ(p.app.dialog->s("title"), "Inhalt");
      EXPECT_EQ(r.error(), "invalid parameters for `toc.generate`: no paragraph style `Head`")
          << "the engine's own refusal, never the runner's unknown command";
      p.draw();
      EXPECT_FALSE(confirm(p.app)) << "confirming again runs the command again";
      EXPECT_TRUE(p.app.dialog);
    }
  }
}

// Every field the dialog sends is one "toc.generate" reads: each is checked against the table the
// real command stored, and a field without a check is a failure. The fields hold values the
// command would not take by itself, so a field it ignored shows.
TEST(TocDialog, EveryFieldSentIsReadByTheCommand) {
  Program p;
  // Two pages without facing pages, so that the page asked for can differ from the one the first
  // table went to.
  ASSERT_TRUE(p.app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}, {"pages", 2}, {"facingPages", false}}));
  {
    // The named styles must exist before the command runs or it refuses the rows. They are put
    // directly into the document, with no command and no undo step.
    doc::Document& d = p.app.session.active()->doc.make_mut();
    for (const char* name : {"Head", "Body", "E", "Big"}) {
      doc::ParagraphStyle style;
      style.name = name;
      d.styles_mut().paragraph.push_back(std::move(style));
    }
    for (const char* name : {"P", "S"}) {
      doc::CharacterStyle style;
      style.name = name;
      d.styles_mut().character.push_back(std::move(style));
    }
  }
  // A first table makes the dialog open with `replace` on. Turning it off below is then a real
  // change, and ignoring it would show as the old story being used again.
  ASSERT_TRUE(p.app.run("toc.generate", Json{{"styles", {"Head"}}}));
  const doc::StoryId first = p.state().doc->toc->story;
  // The seam counts pages from 0 while the argument counts from 1, so this sends page 2 and the
  // check below subtracts one.
  p.app.seams.current_page = [](const VellumtroveApp&) { return std::optional<std::size_t>(1); };
  open_toc(p.app);
  ASSERT_TRUE(p.app.dialog);
  Dialog& d = *p.app.dialog;
  d.fields["title"] = "Inhalt";
  d.fields["titleStyle"] = "Big";
  d.fields["createBookmarks"] = true;
  d.fields["replace"] = false;
  d.fields["included"] = Json::array(
      {TocRow{.style = "Head", .level = 2, .page_number = "before", .separator = "^t^m", .sort = true}.to_json(),
       TocRow{.style = "Body", .level = 3, .entry_style = "E", .page_number = "none", .separator = "-",
              .page_number_style = "P", .separator_style = "S"}
           .to_json()});
  p.draw();
  // Taken before `confirm`, which closes the dialog on success and leaves `d` referring to
  // nothing.
  const Json sent = toc_params(p.app, d);
  ASSERT_TRUE(confirm(p.app));
  const doc::Document& doc = *p.state().doc;
  ASSERT_TRUE(doc.toc);
  const doc::Toc& toc = *doc.toc;
  // Looks for the first text frame that holds the table's story and answers the first page of its
  // spread. A story placed nowhere gives no page, which cannot equal the one sent.
  const auto page_of_story = [&]() -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < doc.spreads->size(); ++i)
      for (const auto& item : (*doc.spreads)[i]->items)
        if (const doc::TextFrame* f = item->content.text_frame(); f && f->story == toc.story) return doc.first_page_of_spread(i);
    return std::nullopt;
  };
  using Check = std::function<void(const Json&)>;
  // One check per argument, found by its key. The entries have an empty check here because they
  // are compared member by member further down.
  const std::map<std::string, Check, std::less<>> top = {
      {"title", [&](const Json& v) { EXPECT_EQ(toc.title, v.get<std::string>()); }},
      {"titleStyle", [&](const Json& v) { EXPECT_EQ(toc.title_style, v.get<std::string>()); }},
      {"createBookmarks", [&](const Json& v) { EXPECT_EQ(toc.create_bookmarks, v.get<bool>()); }},
      {"replace", [&](const Json& v) { EXPECT_EQ(toc.story != first, !v.get<bool>()) << "a new story unless replacing"; }},
      {"page", [&](const Json& v) { EXPECT_EQ(page_of_story(), v.get<std::size_t>() - 1) << "the new frame's page"; }},
      {"entries", [](const Json&) {}},
  };
  // The checks keep a reference to `e`, so the stored entry has to outlive the map. It does, as
  // the entries belong to the document and the map lives for one loop pass.
  const auto entry_checks = [&](const doc::TocEntry& e) {
    // An absent option reads as empty text, so this comparison cannot tell it from one stored as
    // empty. The values used here are not empty, so a field the command ignored still shows.
    const auto opt = [](const std::optional<std::string>& o) { return o.value_or(""); };
    return std::map<std::string, Check, std::less<>>{
        {"style", [&e](const Json& v) { EXPECT_EQ(e.style, v.get<std::string>()); }},
        {"level", [&e](const Json& v) { EXPECT_EQ(e.level, v.get<int>()); }},
        {"separator", [&e, opt](const Json& v) { EXPECT_EQ(opt(e.separator), v.get<std::string>()); }},
        {"entryStyle", [&e, opt](const Json& v) { EXPECT_EQ(opt(e.entry_style), v.get<std::string>()); }},
        {"pageNumber", [&e](const Json& v) { EXPECT_EQ(base::name_of(e.page_number), v.get<std::string>()); }},
        {"pageNumberStyle", [&e, opt](const Json& v) { EXPECT_EQ(opt(e.page_number_style), v.get<std::string>()); }},
        {"separatorStyle", [&e, opt](const Json& v) { EXPECT_EQ(opt(e.separator_style), v.get<std::string>()); }},
        {"sort", [&e](const Json& v) { EXPECT_EQ(e.sort, v.get<bool>()); }},
    };
  };
  // The loop can only find keys that are sent but unknown. Collecting them lets the comparison
  // after it find the opposite, a key that is no longer sent.
  std::set<std::string> seen;
  for (const auto& [key, value] : sent.items()) {
    seen.insert(key);
    const auto check = top.find(key);
    if (check == top.end()) ADD_FAILURE() << "`" << key << "` is sent but \"toc.generate\" does not read it";
    else check->second(value);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"title", "titleStyle", "createBookmarks", "replace", "page", "entries"}));
  // Has to hold before the loop, which uses the same index for the stored entries and the sent
  // ones.
  ASSERT_EQ(toc.entries.size(), sent["entries"].size());
  for (std::size_t i = 0; i < toc.entries.size(); ++i) {
    const auto checks = entry_checks(toc.entries[i]);
    for (const auto& [key, value] : sent["entries"][i].items()) {
      SCOPED_TRACE(fmt::format("entry {} `{}`", i, key));
      const auto check = checks.find(key);
      if (check == checks.end()) ADD_FAILURE() << "sent but not read";
      else check->second(value);
    }
  }
  // Fixed counts catch a row setting that is silently dropped from the arguments, which the loop
  // above would not notice.
  EXPECT_EQ(sent["entries"][0].size(), 5u) << "style, level, separator, pageNumber, sort";
  EXPECT_EQ(sent["entries"][1].size(), 7u) << "all but sort";
}

// [SECTION] New Cross-Reference

TEST(XrefTarget, ParsesAnchorsAndParagraphsAndRefusesNumbersThatDoNotRead) {
  struct Case {
    const char* target;
    Json want;  // null: no destination
  };
  // An anchor is "a:" and a number, a paragraph is two numbers with a colon between. Each number
  // has to read in full up to 2^64 - 1, with a leading plus allowed. So "1:2:3" and "1: 2" fail on
  // what is left over, and 18446744073709551616 is one too large.
  const std::vector<Case> cases = {
      {"a:7", Json{{"anchor", 7}, {"format", "F"}}},
      {"12:3", Json{{"story", 12}, {"para", 3}, {"format", "F"}}},
      {"+5:+6", Json{{"story", 5}, {"para", 6}, {"format", "F"}}},
      {"0:0", Json{{"story", 0}, {"para", 0}, {"format", "F"}}},
      {"18446744073709551615:1",
       Json{{"story", std::numeric_limits<std::uint64_t>::max()}, {"para", 1}, {"format", "F"}}},
      // No colon.
      {"", nullptr},
      {"12", nullptr},
      // A number that does not read is no destination, never story or paragraph 0.
      {"a:", nullptr},
      {":4", nullptr},
      {"12:x", nullptr},
      {"A:7", nullptr},
      {"1:2:3", nullptr},
      {"-5:+", nullptr},
      {"+:1", nullptr},
      {"1:18446744073709551616", nullptr},
      {"1: 2", nullptr},
  };
  Program p(with_stand_ins());
  const std::uint64_t story = p.story("One");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Json fields{{"target", c.target}, {"format", "F"}};
    const std::optional<Json> got = xref_params(Dialog::make("insertXref", fields, defaults));
    if (c.want.is_null()) EXPECT_FALSE(got);
    else EXPECT_EQ(got.value_or(Json()), c.want);
    // OK on the same target: either the command gets exactly those parameters, or the dialog is
    // back with its message and nothing ran.
    p.caret(story, 1);
    // All cases share one `Program`, so the record is emptied by hand here; otherwise a refused
    // case would see the calls of those before it.
    recorded().clear();
    open_dialog(p.app, "insertXref", fields);
    const Outcome r = confirm(p.app);
    if (c.want.is_null()) {
      EXPECT_EQ(error_of(r), "no destination chosen");
      ASSERT_TRUE(p.app.dialog);
      // Two texts for one refusal: the caller gets the short error, the dialog shows a full
      // sentence telling the user what to do.
      EXPECT_EQ(p.app.dialog->s("status"), "Choose a destination paragraph or text anchor.");
      EXPECT_EQ(p.app.dialog->s("target"), c.target);
      EXPECT_TRUE(recorded()["xref.insert"].empty());
    } else {
      EXPECT_TRUE(r);
      EXPECT_FALSE(p.app.dialog);
      // Comparing with a list of one checks the number of calls and the parameters together.
      EXPECT_EQ(recorded()["xref.insert"], std::vector<Json>{c.want});
    }
  }
}

TEST(XrefList, CutsAtFiftyTwoCharactersNeverInsideOne) {
  // The byte counts below are worked out for 52 characters, so a changed limit should fail here
  // with a plain reason.
  ASSERT_EQ(k_xref_shown_chars, 52u);
  const std::string arabic = "\u0627\u0644\u0639\u0631\u0628\u064a\u0629 ";  // 8 characters, 15 bytes
  const std::string cjk = "\u4e2d\u6587\U00020000";  // 3 characters, 10 bytes
  std::string long_arabic, long_cjk;
  for (int i = 0; i < 10; ++i) long_arabic += arabic;
  for (int i = 0; i < 30; ++i) long_cjk += cjk;
  struct Case {
    std::string text;
    std::size_t bytes;
  };
  // The limit counts characters, the expected sizes are bytes. For the Arabic text, 6 repeats of 8
  // characters make 48 in 90 bytes, and four more letters of two bytes give 98. For the Chinese
  // text, 17 repeats of 3 make 51 in 170 bytes, and one more gives 173.
  const std::vector<Case> cases = {
      {long_arabic, 6 * 15 + 4 * 2},                    // 48 characters, then four more
      {long_cjk, 17 * 10 + 3},                          // 51 characters, then one of three bytes
      {std::string(51, 'x') + "\U0001F600yz", 51 + 4},  // the 52nd takes four bytes
      {"short", 5},
  };
  for (const Case& c : cases) {
    const std::string cut = first_chars(c.text, k_xref_shown_chars);
    EXPECT_EQ(cut.size(), c.bytes);
    // The cut has to be an untouched beginning of the text, with no ellipsis added and no
    // character split.
    EXPECT_EQ(cut, c.text.substr(0, c.bytes));
  }
  EXPECT_EQ(first_chars(long_cjk, 51).size(), 170u) << "one fewer";
  // Characters 52 and 53 take three bytes each, so 170 grows to 176.
  EXPECT_EQ(first_chars(long_cjk, 53).size(), 176u) << "one more";
}

TEST(XrefList, PlacedStoriesByStyleWithoutEmptyParagraphs) {
  Program p;
  ASSERT_TRUE(p.app.run("style.paragraph.create", Json{{"name", "Head"}}));
  // The second paragraph holds only a space and a tab and is left out of the list, but it keeps
  // its number: "Body text" is paragraph 2, not 1. Counting the shown rows would send a reference
  // to the wrong place.
  const std::uint64_t a = p.story("Title\n \t\nBody text\nMore");
  const std::uint64_t b = p.story(std::string(80, 'w'), 320.0);
  // Two characters of the first paragraph are enough, as a paragraph style applies to the whole of
  // it. The others keep their style and so fall out of the "Head" list.
  ASSERT_TRUE(p.app.run("text.select", Json{{"story", a}, {"anchor", 0}, {"focus", 2}}));
  ASSERT_TRUE(p.app.run("style.paragraph.apply", Json{{"name", "Head"}}));
  const auto all = xref_paragraphs(p.state(), "");
  const std::vector<XrefParagraph> want = {{fmt::format("{}:0", a), "Title"},
                                           {fmt::format("{}:2", a), "Body text"},
                                           {fmt::format("{}:3", a), "More"},
                                           {fmt::format("{}:0", b), std::string(52, 'w')}};
  EXPECT_EQ(all, want);
  EXPECT_EQ(xref_paragraphs(p.state(), "Head"), std::vector<XrefParagraph>{want[0]});
  // Opening: paragraph mode and the first format chosen.
  p.caret(a, 1);
  ASSERT_TRUE(p.app.run("app.insertXrefDialog", Json::object()));
  p.draw();
  EXPECT_EQ(p.app.dialog->s("linkTo"), "paragraph");
  EXPECT_EQ(p.app.dialog->s("format"), p.state().doc->xref_formats->front().name);
  // OK without a destination stays open with its message; the stand-in never ran.
  const Outcome none = confirm(p.app);
  EXPECT_EQ(none.error(), "no destination chosen");
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.app.dialog->s("status"), "Choose a destination paragraph or text anchor.");
  // With a destination the engine's command runs: the dialog closes, one undo step (recorded once
  // the edit's deferred work has run), the cross-reference at the caret.
  p.app.dialog->fields["target"] = want[1].value;
  // Counted just before OK, so the steps for the frames and the style are already in it.
  const std::size_t steps = p.undo_steps();
  ASSERT_TRUE(confirm(p.app));
  EXPECT_FALSE(p.app.dialog);
  // Runs the deferred work at once in place of drawing a frame, after which the step is in the
  // history.
  p.app.session.finish_pending();
  EXPECT_EQ(p.undo_steps(), steps + 1);
  EXPECT_EQ(p.state().doc->story(doc::StoryId{a})->xrefs.size(), 1u);
}

TEST(XrefList, OkSendsTheTargetToTheCommand) {
  Program p(with_stand_ins());
  const std::uint64_t a = p.story("One\nTwo");
  p.caret(a, 1);
  ASSERT_TRUE(p.app.run("app.insertXrefDialog", Json::object()));
  p.draw();
  p.app.dialog->fields["target"] = fmt::format("{}:1", a);
  p.app.dialog->fields["style"] = "Hidden";  // a filter hiding the target keeps it
  p.draw();
  // Read before `confirm`, since the dialog is gone afterwards.
  const std::string format = p.app.dialog->s("format");
  ASSERT_TRUE(confirm(p.app));
  EXPECT_FALSE(p.app.dialog);
  ASSERT_EQ(recorded()["xref.insert"].size(), 1u);
  EXPECT_EQ(recorded()["xref.insert"][0], (Json{{"story", a}, {"para", 1}, {"format", format}}));
}

TEST(XrefList, AnEditWalksOnlyTheStoryItChanged) {
  Program p;
  const std::uint64_t a = p.story("Alpha\nBeta");
  p.story("Gamma", 320.0);
  // `before` is held while `after` is built, so the two can be compared run by run to see which
  // stories were walked again.
  std::shared_ptr<const XrefParagraphList> before, after, again;
  p.h.frame({}, [&] { before = cached_xref_paragraphs(p.state(), p.h.tk, ""); });
  p.caret(a, 0);
  ASSERT_TRUE(p.app.run("text.insert", Json{{"text", "An "}}));
  p.h.frame({}, [&] { after = cached_xref_paragraphs(p.state(), p.h.tk, ""); });
  p.h.frame({}, [&] { again = cached_xref_paragraphs(p.state(), p.h.tk, ""); });
  ASSERT_EQ(before->runs.size(), 2u);
  ASSERT_EQ(after->runs.size(), 2u);
  EXPECT_NE(after->runs[0], before->runs[0]) << "the edited story walked again";
  EXPECT_EQ(after->runs[1], before->runs[1]) << "the other kept";
  // The pointers themselves are compared: without an edit in between the very same list has to
  // come back, not an equal one built anew.
  EXPECT_EQ(again, after) << "a hit without a change";
  EXPECT_EQ(after->flat(), xref_paragraphs(p.state(), ""));
  EXPECT_EQ(after->size(), 3u);
  // Indexing runs on across the stories: the first holds entries 0 and 1, so entry 2 is the first
  // of the second story.
  EXPECT_EQ((*after)[2].shown, "Gamma");
}

/// One random edit of the document the list is built from.
struct Edit {
  int kind = 0;  // 0 type, 1 new paragraph, 2 restyle, 3 new frame, 4 delete
  // Used three ways: its remainder picks the story, its value the position within the text, and
  // its parity the style to apply.
  std::size_t at = 0;
  std::string text;
};

RC_GTEST_PROP(XrefListCache, EqualsAFreshWalkAfterEveryEdit, ()) {
  Program p;
  RC_ASSERT(p.app.run("style.paragraph.create", Json{{"name", "Head"}}).has_value());
  std::vector<std::uint64_t> stories{p.story("First\nSecond")};
  // The upper bounds are excluded, so kinds run from 0 to 4 and positions from 0 to 39. The texts
  // include characters of several bytes and bare white space, which makes paragraphs the list has
  // to skip.
  const auto edits = *rc::gen::container<std::vector<Edit>>(rc::gen::build<Edit>(
      rc::gen::set(&Edit::kind, rc::gen::inRange(0, 5)), rc::gen::set(&Edit::at, rc::gen::inRange<std::size_t>(0, 40)),
      rc::gen::set(&Edit::text, rc::gen::element<std::string>("x", "\u00e9\u4e2d", " ", "\t", "abc def"))));
  // The comparison comes before each edit and so covers the state left by the previous one. The
  // last edit is covered by the loop after this one.
  for (const Edit& e : edits) {
    // Switching between styles on an unchanged document checks that a list kept for one filter is
    // not handed out for another.
    for (const std::string style : {"", "Head", "[Basic Paragraph]"}) {
      p.h.frame({}, [&] {
        const auto kept = cached_xref_paragraphs(p.state(), p.h.tk, style);
        RC_ASSERT(kept->flat() == xref_paragraphs(p.state(), style));
        // Samples each seventh entry to check that indexing agrees with the flattened list,
        // without comparing them all again.
        for (std::size_t i = 0; i < kept->size(); i += 7) RC_ASSERT((*kept)[i] == kept->flat()[i]);
      });
    }
    const std::uint64_t story = stories[e.at % stories.size()];
    const std::size_t len = p.state().doc->story(doc::StoryId{story})->len();
    // Positions past the end are pulled back to it: 30 in a story of length 12 becomes 12.
    const std::size_t at = std::min(e.at, len);
    switch (e.kind) {
      // Both kinds insert at the caret, and kind 1 puts a line break first, which splits the
      // paragraph. The results are ignored on purpose: a refused edit leaves a document on which
      // both walks still have to agree.
      case 0:
      case 1:
        (void)p.app.run("text.select", Json{{"story", story}, {"anchor", at}, {"focus", at}});
        (void)p.app.run("text.insert", Json{{"text", e.kind == 1 ? "\n" + e.text : e.text}});
        break;
      case 2:
        (void)p.app.run("text.select", Json{{"story", story}, {"anchor", at}, {"focus", at}});
        (void)p.app.run("style.paragraph.apply", Json{{"name", e.at % 2 ? "Head" : "[Basic Paragraph]"}});
        break;
      case 3:
        // At most four stories, which keeps the walks short. The new ones start at 250, 400 and
        // 550.
        if (stories.size() < 4) stories.push_back(p.story(e.text, 100.0 + 150.0 * double(stories.size())));
        break;
      // Deletes from half the position up to it, so 10 removes 5 to 10 and may join paragraphs,
      // while 0 selects nothing.
      default:
        (void)p.app.run("text.select", Json{{"story", story}, {"anchor", at / 2}, {"focus", at}});
        (void)p.app.run("text.delete", Json::object());
    }
  }
  // Covers the state after the last edit, or the untouched document when the random list is empty.
  for (const std::string style : {"", "Head"})
    p.h.frame({}, [&] { RC_ASSERT(cached_xref_paragraphs(p.state(), p.h.tk, style)->flat() == xref_paragraphs(p.state(), style)); });
}

// [SECTION] Drawn

TEST(ReferenceBodies, DrawOnEachTabWithoutTouchingTheirFields) {
  Program p;
  const std::uint64_t story = p.story("Text\nMore");
  p.caret(story, 1);
  struct Case {
    const char* opener;
    Json set;
  };
  const std::vector<Case> cases = {
      {"app.footnoteOptionsDialog", Json{{"tab", "numbering"}}},
      {"app.footnoteOptionsDialog", Json{{"tab", "layout"}}},
      {"app.insertXrefDialog", Json{{"linkTo", "paragraph"}}},
      {"app.insertXrefDialog", Json{{"linkTo", "anchor"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.dump());
    ASSERT_TRUE(p.app.run(c.opener, Json::object()));
    for (auto it = c.set.begin(); it != c.set.end(); ++it) p.app.dialog->fields[it.key()] = *it;
    p.draw();
    // Taken after a first draw, since opening may still settle fields such as the chosen format.
    // From then on drawing has to leave them as they are.
    Json before = p.app.dialog->fields;
    p.draw();
    EXPECT_EQ(p.app.dialog->fields, before);
  }
  open_toc(p.app);
  // The pick has to be set first, as `toc_add` does nothing without one. It gives the table a row
  // to draw.
  p.app.dialog->fields["other"] = "[Basic Paragraph]";
  toc_add(p.app.dialog.value());
  // With a status set, the body is drawn with its message as well.
  p.app.dialog->fields["status"] = "no style included";
  p.draw();
  const Json before = p.app.dialog->fields;
  p.draw();
  EXPECT_EQ(p.app.dialog->fields, before) << "a frame without input writes back what it read";
  // The row is still there after the draws, so the equality above did not compare two emptied
  // lists.
  EXPECT_EQ(toc_rows(*p.app.dialog).size(), 1u);
}

}  // namespace
}  // namespace vt::app_ui::dialogs
