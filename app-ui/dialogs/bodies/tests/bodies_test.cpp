// The host's own small bodies on the panel kit's document, found by their accessible names: each
// field shows under its label and an edit writes exactly its field, OK runs the confirm with what
// the body wrote, the fitting grid's nine cells, the QR fields by type, the colour settings' menus
// and "Load Profile…" with its answer arriving after the dialog was replaced; Place PDF, the import
// options with their style mapping and the PDF layers; New Workspace and Menu Customization, whose
// clicks run at once. The long lists lay out only the rows in view, counted by their nodes.

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "app-ui/kit/native_dialogs.h"
#include "app-ui/dialogs/color_picker.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/commands/menus/quick_apply.h"
#include "app-ui/commands/menus/tree.h"
#include "app-ui/tests/panel_kit.h"
#include "engine/session.h"
#include "ui/access.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// The fixture for the body tests: a panel kit with a document open and a body callback that draws
// whatever dialog the app holds. Tests open a dialog by id, act on it through accessible names and
// then read back the dialog's fields, so a check depends on both the published nodes and the
// stored JSON.
struct Bodies : ::testing::Test {
  kit::PanelKit k;
  Action action = Action::none;
  void SetUp() override {
    k.open_swatch_document();
    // The callback looks the dialog up afresh whenever it runs, so a dialog opened later, or
    // closed, is picked up without registering the body again.
    k.body([this](ui::Area& a) {
      if (k.app.dialog) draw_body(k.app, a.context, *k.app.dialog, {500.0f, 500.0f}, action);
    });
  }
  // Opens the dialog and runs two frames so that its nodes exist before a test looks for them. The
  // reference points into the dialog the app holds, so it must not be used once that dialog is
  // closed; after clicks the tests go back to `k.app.dialog`.
  Dialog& open(std::string_view id, Json fields) {
    open_dialog(k.app, std::string(id), std::move(fields));
    k.step(2);
    return *k.app.dialog;
  }
  // Searches the nodes by exact label and returns a copy of the first match, so with two nodes of
  // one name the later one cannot be reached here.
  std::optional<ui::access::Node> node(std::string_view name) {
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == name) return n;
    return std::nullopt;
  }
  bool shown(std::string_view name) { return node(name).has_value(); }
  std::size_t count(ui::access::Role role) {
    return std::ranges::count_if(ui::access::nodes(k.harness.tk), [&](const ui::access::Node& n) { return n.role == role; });
  }
  // False covers three cases: no such node, a node with no selected state, and one that is
  // unticked. A test for an unticked box therefore says little unless the name is known to be
  // shown.
  bool ticked(std::string_view name) {
    const auto n = node(name);
    return n && n->selected == true;
  }
  /// The closed text of the menu named `name`.
  std::string closed(std::string_view name) {
    const auto n = node(name);
    // The marker keeps a missing menu, or one without a description, apart from a menu whose
    // closed text is empty, which is what an unreadable intent gives.
    return n && n->description ? *n->description : "<none>";
  }
  /// The names of the lines of the menu `name` opens, with the ones marked.
  std::vector<std::pair<std::string, bool>> lines(std::string_view name, std::vector<std::string> before) {
    // Opens the menu by clicking its name, then takes as its lines the buttons whose names were
    // not in `before`. `before` has to be gathered while the menu is closed, and a line that
    // shares its name with something already on screen is left out.
    EXPECT_TRUE(k.click(name));
    std::vector<std::pair<std::string, bool>> out;
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.role == ui::access::Role::button && std::ranges::find(before, n.label) == before.end())
        out.emplace_back(n.label, n.selected.value_or(false));
    // A click beside the popup closes it.
    k.click(ui::Vec2{790.0f, 590.0f});
    // An unknown expanded state counts as open, so the check fails rather than passing by default.
    // A popup left open would add its lines to what the next lookup finds.
    EXPECT_FALSE(node(name)->expanded.value_or(true)) << name << " stayed open";
    return out;
  }
  // Takes the fields by value, so the erase touches a copy and both sides of a comparison can drop
  // the same key.
  Json without(Json fields, std::string_view key) {
    fields.erase(std::string(key));
    return fields;
  }
};

// Runs one edit per case: the field first shows the stored value, then takes a typed 17, and
// afterwards every other key must still equal its earlier value.
TEST_F(Bodies, EachFieldShowsUnderItsLabelAndAnEditWritesOnlyIt) {
  struct Case {
    std::string_view id;
    Json fields;
    std::string_view name;
    std::string_view key;
    // The text the field must hold after 17 is typed. A plain field keeps it as typed; a measure
    // field rewrites it as a length in the dialog's unit, so the frame sides expect 17p0.
    std::string_view shown = "17";
  };
  // Distinct values, so a field bound to its neighbour's key shows.
  const Json table{{"bodyRows", 5}, {"columns", "6"}, {"headerRows", 1}, {"footerRows", "2"}};
  const Json crops{{"cropTop", "1 pt"}, {"cropLeft", "2 pt"}, {"cropBottom", "3 pt"}, {"cropRight", "4 pt"}};
  // A frame's sides are read as lengths in the dialog's unit: the field writes them back so.
  const Case cases[] = {
      {"frameSize", {{"width", "6p"}, {"height", "3p"}}, "Width", "width", "17p0"},
      {"frameSize", {{"width", "6p"}, {"height", "3p"}}, "Height", "height", "17p0"},
      {"polygonSettings", {{"sides", "6"}, {"starInset", "0"}}, "Number of Sides", "sides"},
      {"polygonSettings", {{"sides", "6"}, {"starInset", "0"}}, "Star Inset", "starInset"},
      {"insertTable", table, "Body Rows", "bodyRows"},
      {"insertTable", table, "Columns", "columns"},
      {"insertTable", table, "Header Rows", "headerRows"},
      {"insertTable", table, "Footer Rows", "footerRows"},
      {"goToPage", {{"page", "1"}}, "Page", "page"},
      {"fittingOptions", crops, "Top", "cropTop"},
      {"fittingOptions", crops, "Left", "cropLeft"},
      {"fittingOptions", crops, "Bottom", "cropBottom"},
      {"fittingOptions", crops, "Right", "cropRight"},
      {"qrCode", Json::object(), "URL", "content"},
      {"qrCode", Json::object(), "Color", "color"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::string(c.name));
    Dialog& d = open(c.id, c.fields);
    // Taken after the dialog has opened, so anything the opening itself filled in counts as the
    // starting state and not as a change made by the edit.
    const Json before = d.fields;
    ASSERT_TRUE(node(c.name));
    // The comparison goes through `d.s`, which gives the field as text, so a value stored as the
    // number 5 must be shown as "5".
    EXPECT_EQ(node(c.name)->description, d.s(c.key)) << "the field shows the dialog's value";
    ASSERT_TRUE(k.enter(c.name, "17"));
    // Entering text must leave the dialog open; without this stop the next lines would read
    // through an empty dialog.
    ASSERT_TRUE(k.app.dialog);
    EXPECT_EQ(k.app.dialog->fields[std::string(c.key)], Json(c.shown));
    // With the edited key removed from both sides, any difference left is a write to a key the
    // field does not own.
    EXPECT_EQ(without(k.app.dialog->fields, c.key), without(before, c.key));
  }
}

// Follows typed values through the confirm to the command it runs, once for a table, once for a
// frame, and once for a page that is refused.
TEST_F(Bodies, OkRunsTheConfirmOverWhatTheBodyWrote) {
  (void)k.text_frame({36, 36, 436, 436}, "Table here");
  open("insertTable", Json::object());
  ASSERT_TRUE(k.enter("Body Rows", "3"));
  ASSERT_TRUE(k.enter("Columns", "2"));
  (void)k.take_runs();
  ASSERT_TRUE(confirm(k.app));
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "table.insert");
  // The typed texts "3" and "2" arrive as numbers, the dialog's `bodyRows` and `columns` become
  // `rows` and `cols`, and the two counts nobody entered arrive as 0.
  EXPECT_EQ(runs[0].params, (Json{{"rows", 3}, {"cols", 2}, {"headerRows", 0}, {"footerRows", 0}}));
  EXPECT_TRUE(runs[0].outcome);

  // The side the field shows after Enter is the one the frame gets.
  open("frameSize", Json{{"x", 10}, {"y", 20}, {"width", "6p"}, {"height", "3p"}});
  ASSERT_TRUE(k.enter("Width", "1in"));
  // One inch is 72 points, or 6 picas of 12 points, so the measure field reads back as 6p0.
  EXPECT_EQ(k.app.dialog->fields["width"], Json("6p0"));
  (void)confirm(k.app);
  const std::vector<kit::Ran> frame = k.take_runs();
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].id, "frame.create");
  // The rectangle is left, top, right, bottom in points: 10 + 72 = 82 across, and 3 picas are 36
  // points, so 20 + 36 = 56 down.
  EXPECT_EQ(frame[0].params["rect"], Json::array({10.0, 20.0, 82.0, 56.0}));

  // A page the document does not have: the refusal reaches the person, nothing moves.
  open("goToPage", Json::object());
  ASSERT_TRUE(k.enter("Page", "99"));
  const auto r = confirm(k.app);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no page \"99\"");
}

TEST_F(Bodies, TheFittingGridsNineCellsSetTheReferencePoint) {
  // Gathers the numbers of all marked cells, so a test sees a double mark or none at all as well
  // as a wrong one. The names count from 1 while the stored "align" counts from 0.
  const auto marked = [&] {
    std::vector<int> out;
    for (int i = 1; i <= 9; ++i)
      if (const auto n = node("Align From " + std::to_string(i)); n && n->selected == true) out.push_back(i);
    return out;
  };
  open("fittingOptions", Json::object());
  // With no "align" stored, `align_point` falls back to index 4, the cell named 5.
  EXPECT_EQ(marked(), std::vector<int>{5}) << "a missing point is the centre";
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(k.click("Align From " + std::to_string(i + 1)));
    EXPECT_EQ(k.app.dialog->fields["align"], Json(i));
    // `align_grid` reads the point once before it draws the cells, so the mark moves in the frame
    // after the click, not in the one that stores the value.
    EXPECT_EQ(marked(), std::vector<int>{i + 1});
  }
  open("fittingOptions", Json{{"align", 300}});
  // The cells are compared with 0 to 8 only, so 255 marks none of them; the saturated value is not
  // clamped to the last cell.
  EXPECT_EQ(marked(), std::vector<int>{}) << "300 saturates to 255, no cell";
  open("fittingOptions", Json{{"align", -3}});
  EXPECT_EQ(marked(), std::vector<int>{1}) << "below 0 saturates to the first";
  open("fittingOptions", Json{{"align", "8"}});
  // Text that reads as a number counts as that number, so "8" marks the ninth cell.
  EXPECT_EQ(marked(), std::vector<int>{9});

  open("fittingOptions", Json{{"fitting", "fitProportionally"}});
  EXPECT_EQ(closed("Fitting"), "Fit Content Proportionally");
  const auto fit = lines("Fitting", k.names());
  ASSERT_EQ(fit.size(), 5u);
  // The lines keep the order of `k_fittings`, where this fitting is the third entry.
  EXPECT_EQ(fit[2], (std::pair<std::string, bool>{"Fit Content Proportionally", true}));
  EXPECT_EQ(std::ranges::count_if(fit, [](const auto& l) { return l.second; }), 1);
  open("fittingOptions", Json{{"fitting", "sideways"}});
  // `keyed_menu` shows the first label for a key it does not know, but leaves the field alone
  // until a line is picked.
  EXPECT_EQ(closed("Fitting"), "None");
  ASSERT_TRUE(k.click("Fitting"));
  ASSERT_TRUE(k.click("Center Content"));
  EXPECT_EQ(k.app.dialog->fields["fitting"], Json("centerContent"));
  // The check box writes its flag.
  ASSERT_TRUE(k.click("Auto-Fit"));
  EXPECT_EQ(k.app.dialog->fields["autoFit"], Json(true));
}

// Checks that the type decides which fields are drawn, while values typed for another type stay in
// the dialog.
TEST_F(Bodies, TheQrBodyShowsOnlyTheFieldsOfItsType) {
  const std::vector<std::string> vcard = {"Name", "Organization", "Phone", "Email", "URL"};
  Dialog& d = open("qrCode", Json{{"type", "vcard"}, {"name", "Ada"}, {"phone", "555"}});
  EXPECT_EQ(closed("Type"), "Business Card");
  for (const std::string& n : vcard) EXPECT_TRUE(shown(n)) << n;
  EXPECT_TRUE(shown("Color"));
  (void)d;
  ASSERT_TRUE(k.click("Type"));
  ASSERT_TRUE(k.click("Text Message"));
  EXPECT_EQ(k.app.dialog->fields["type"], Json("sms"));
  // "Email" is a line of the Type menu as well as a field of the business card, so the popup has
  // to be gone before the card's names can be expected absent.
  k.step(2);
  EXPECT_TRUE(shown("Cell Number"));
  EXPECT_TRUE(shown("Message"));
  for (const std::string& n : vcard) EXPECT_FALSE(shown(n)) << n;
  // Picking a type writes only the "type" key, so returning to the business card would show the
  // earlier values again.
  EXPECT_EQ(k.app.dialog->fields["name"], Json("Ada")) << "the other type's fields stay stored";
  EXPECT_EQ(k.app.dialog->fields["phone"], Json("555"));
  struct Case {
    std::string_view type;
    std::vector<std::string> names;
  };
  const Case cases[] = {{"email", {"Email Address", "Subject", "Message"}},
                        {"text", {"Text"}},
                        {"nonsense", {"URL"}}};
  for (const Case& c : cases) {
    open("qrCode", Json{{"type", c.type}});
    for (const std::string& n : c.names) EXPECT_TRUE(shown(n)) << c.type << " " << n;
    // Of the five types only the business card has a field called "Name", which makes it a sign
    // that the wrong row was drawn.
    EXPECT_EQ(shown("Name"), false) << c.type;
  }
  // The dialog from the last case, "nonsense", is still open here.
  EXPECT_EQ(closed("Type"), "Web Hyperlink") << "an unknown type is labelled as the first";
}

// Covers what `space_menu` keeps and skips: two profiles of one kind in stored order, one of a
// kind that has no menu, and one with the right kind but no name.
const Json k_profiles = Json::array({Json{{"name", "sRGB IEC61966-2.1"}, {"kind", "rgb"}},
                                     Json{{"name", "Adobe RGB"}, {"kind", "rgb"}},
                                     Json{{"name", "Dot Gain"}, {"kind", "gray"}}, Json{{"kind", "cmyk"}}});

// The three menus treat a stored text differently: the two spaces show it unchanged, while the
// intent is parsed and shown by its label.
TEST_F(Bodies, ColorSettingsMenusOfferTheirKindAndMarkByKey) {
  open("colorSettings", Json{{"rgb", "Adobe RGB"}, {"cmyk", "Press"}, {"intent", "Relative Colorimetric"},
                             {"profiles", k_profiles}});
  EXPECT_EQ(closed("RGB"), "Adobe RGB");
  EXPECT_EQ(closed("CMYK"), "Press") << "the text as it is";
  EXPECT_EQ(closed("Intent"), "Relative Colorimetric");
  // Gathered once while all the menus are closed and used for each. The closed text of a menu is
  // its description and not its name, so the chosen line is not mistaken for something shown
  // earlier.
  const std::vector<std::string> before = k.names();
  EXPECT_EQ(lines("RGB", before),
            (std::vector<std::pair<std::string, bool>>{{"sRGB IEC61966-2.1", false}, {"Adobe RGB", true}}));
  EXPECT_TRUE(lines("CMYK", before).empty()) << "no profile of kind cmyk with a name";
  const auto intents = lines("Intent", before);
  ASSERT_EQ(intents.size(), 4u);
  // The closed text comes from `parse_intent`, which accepts the label, but a line is marked only
  // when its id equals the field exactly. A field holding the label therefore shows the right
  // closed text with no line marked.
  EXPECT_EQ(std::ranges::count_if(intents, [](const auto& l) { return l.second; }), 0) << "marked by key, not label";
  ASSERT_TRUE(k.click("Intent"));
  ASSERT_TRUE(k.click("Saturation"));
  // The pick stores the intent's id, not the label that was clicked.
  EXPECT_EQ(k.app.dialog->fields["intent"], Json("saturation"));
  ASSERT_TRUE(k.click("RGB"));
  ASSERT_TRUE(k.click("sRGB IEC61966-2.1"));
  EXPECT_EQ(k.app.dialog->fields["rgb"], Json("sRGB IEC61966-2.1"));
  ASSERT_TRUE(k.click("Use Black Point Compensation"));
  EXPECT_EQ(k.app.dialog->fields["bpc"], Json(true));
  open("colorSettings", Json{{"intent", "abs-olute"}});
  EXPECT_EQ(closed("Intent"), "Absolute Colorimetric") << "parsed ignoring case, blanks and hyphens";
  open("colorSettings", Json{{"intent", "vivid"}});
  // A text that does not parse leaves the closed text empty; the menu itself is still there, or
  // `closed` would give its marker.
  EXPECT_EQ(closed("Intent"), "");
}

// Adds a scripted host for the native file questions, so a test can see what was asked and decide
// when the answer comes.
struct LoadProfile : Bodies {
  // Shared with the host that moves into the app, so the test can still read the questions and
  // send answers through it.
  std::shared_ptr<native::ScriptedHost::Record> host = std::make_shared<native::ScriptedHost::Record>();
  // A real profile on disk, so the first test stops at once if it is not installed.
  const std::string path = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
  void SetUp() override {
    Bodies::SetUp();
    // The assignment below replaces the whole `Dialogs` object, so the wake callback is moved out
    // first and put back afterwards; otherwise it would be lost with the old object.
    std::function<void()> wake = std::move(k.app.dialogs.wake);
    k.app.dialogs = native::Dialogs(std::make_unique<native::ScriptedHost>(host));
    k.app.dialogs.wake = std::move(wake);
  }
  /// What the frame does with the file questions, a few times over.
  void settle() {
    // Each round takes held answers, shows questions, takes new answers and then runs a frame.
    // Several rounds give work that one round leaves behind a chance to finish in the next.
    for (int i = 0; i < 3; ++i) {
      k.app.take_held_answers();
      k.app.show_file_dialogs();
      k.app.take_dialog_answers();
      k.step();
    }
  }
  // A missing or non-array "profiles" counts as nothing offered. Only the kind is checked, so an
  // entry passes here whether or not it has a name the menu could list.
  bool cmyk_offered(const Dialog& d) {
    const Json* p = d.field("profiles");
    if (!p || !p->is_array()) return false;
    return std::ranges::any_of(*p, [](const Json& e) { return e.value("kind", Json(nullptr)) == Json("cmyk"); });
  }
};

TEST_F(LoadProfile, TheButtonAsksAndTheAnswerFillsTheOpenDialog) {
  ASSERT_TRUE(std::filesystem::exists(path));
  // Starts with no profiles, so a CMYK entry found later can only have come from the answer.
  open("colorSettings", Json{{"profiles", Json::array()}});
  ASSERT_TRUE(k.click("Load Profile…"));
  settle();
  // The count is taken after three rounds, so it also shows that a question still waiting is not
  // asked again.
  ASSERT_EQ(host->shown.size(), 1u) << "one question asked";
  native::ScriptedHost::answer(*host, native::answer::Paths{{path}});
  settle();
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "colorSettings");
  EXPECT_TRUE(cmyk_offered(*k.app.dialog)) << k.app.dialog->fields.dump();
  EXPECT_EQ(k.app.state.color_profiles.back(), path);
}

TEST_F(LoadProfile, AnAnswerAfterTheDialogWasReplacedChangesNothing) {
  open("colorSettings", Json{{"profiles", Json::array()}});
  ASSERT_TRUE(k.click("Load Profile…"));
  settle();
  // Replaces the dialog while the file question is still unanswered, so the answer arrives with a
  // different dialog open.
  open("goToPage", Json{{"page", "1"}});
  const Json fields = k.app.dialog->fields;
  native::ScriptedHost::answer(*host, native::answer::Paths{{path}});
  settle();
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "goToPage");
  EXPECT_EQ(k.app.dialog->fields, fields);
  // The loader itself, reached with another dialog open, leaves that dialog alone.
  load_color_profile(k.app, path);
  // All the fields are compared, so even a new "profiles" key added to the wrong dialog would
  // show.
  EXPECT_EQ(k.app.dialog->fields, fields);
  // Closed, the held answer loads the profile into no dialog.
  k.app.dialog.reset();
  settle();
  EXPECT_FALSE(k.app.dialog);
  EXPECT_EQ(k.app.state.color_profiles.back(), path);
}

// [SECTION] Placing files

TEST_F(Bodies, PlacePdfShowsThePageRangeAndTheCropBoxByLabel) {
  open("pdfImport", Json{{"path", "/in/a.pdf"}, {"name", "a.pdf"}, {"pages", 12}, {"crop", "bleed"}});
  EXPECT_TRUE(shown("/in/a.pdf"));
  EXPECT_FALSE(shown("a.pdf")) << "the name only for a pending import";
  EXPECT_TRUE(shown("Page (1–12)"));
  EXPECT_EQ(closed("Crop to"), "Bleed");
  const auto crops = lines("Crop to", k.names());
  ASSERT_EQ(crops.size(), 7u);
  EXPECT_EQ(crops[0].first, "Bounding Box (Visible Layers Only)");
  EXPECT_EQ(crops[5], (std::pair<std::string, bool>{"Bleed", true}));
  ASSERT_TRUE(k.enter("Page (1–12)", "3"));
  // The page is kept as the typed text; reading it as a number is left to the confirm, as the last
  // case of this test shows.
  EXPECT_EQ(k.app.dialog->fields["page"], Json("3"));
  ASSERT_TRUE(k.click("Crop to"));
  ASSERT_TRUE(k.click("Trim"));
  EXPECT_EQ(k.app.dialog->fields["crop"], Json("trim"));

  // No page count reads as 1; an unknown box shows and marks "Crop".
  open("pdfImport", Json{{"path", "/in/a.pdf"}, {"name", "a.pdf"}, {"async", true}, {"pages", "many"}, {"crop", "x"}});
  EXPECT_TRUE(shown("a.pdf"));
  EXPECT_TRUE(shown("Page (1–1)"));
  EXPECT_EQ(closed("Crop to"), "Crop");
  const auto unknown = lines("Crop to", k.names());
  ASSERT_EQ(unknown.size(), 7u);
  // Here the fallback line is marked too, unlike in `keyed_menu`, where an unknown key changes the
  // closed text and marks nothing.
  EXPECT_TRUE(unknown[2].second);
  // A page that does not read: the confirm keeps the dialog open and says why inside it.
  open("pdfImport", Json{{"path", "/in/a.pdf"}, {"pages", 2}});
  ASSERT_TRUE(k.enter("Page (1–2)", "two"));
  EXPECT_FALSE(confirm(k.app));
  ASSERT_TRUE(k.app.dialog);
  EXPECT_EQ(k.app.dialog->id, "pdfImport");
  EXPECT_FALSE(k.app.dialog->s("status").empty());
  // The refused text stays in the field, so it can be corrected rather than typed again.
  EXPECT_EQ(k.app.dialog->fields["page"], Json("two"));
}

TEST_F(Bodies, ImportOptionsResolveConflictsAndMapStyles) {
  // The 7 and the false are entries that are not text. They must be passed over, which leaves two
  // styles to map and two conflicts to count.
  const Json fields{{"path", "/in/story.docx"},
                    {"styles", Json::array({"Heading", 7, "Body"})},
                    {"conflicts", Json::array({"Body", false, "Note"})},
                    {"styleConflicts", "useExisting"},
                    {"removeStyles", false},
                    {"map", Json::object()}};
  open("importOptions", fields);
  EXPECT_TRUE(shown("/in/story.docx"));
  EXPECT_TRUE(shown("2 conflict(s): Body, Note"));
  EXPECT_TRUE(ticked("Use Document Style Definition"));
  ASSERT_TRUE(k.click("Auto Rename"));
  EXPECT_EQ(k.app.dialog->fields["styleConflicts"], Json("autoRename"));
  k.step();
  EXPECT_TRUE(ticked("Auto Rename"));
  EXPECT_FALSE(ticked("Use Document Style Definition"));

  // One menu per file style that is text, each opening on "(import)".
  EXPECT_EQ(count(ui::access::Role::combo_box), 2u);
  EXPECT_EQ(closed("Heading"), "(import)");
  const std::vector<std::string> before = k.names();
  const auto heading = lines("Heading", before);
  ASSERT_GE(heading.size(), 2u);
  EXPECT_EQ(heading[0], (std::pair<std::string, bool>{"(import)", true}));
  // The target name is taken from the menu itself, so the test does not depend on which styles the
  // document has.
  const std::string target = heading[1].first;
  ASSERT_TRUE(k.click("Heading"));
  ASSERT_TRUE(k.click(target));
  EXPECT_EQ(k.app.dialog->fields["map"], (Json{{"Heading", target}}));
  k.step();
  EXPECT_EQ(closed("Heading"), target);
  ASSERT_TRUE(k.click("Heading"));
  ASSERT_TRUE(k.click("(import)"));
  // Choosing "(import)" removes the style's entry instead of storing that text, so the map holds
  // only real replacements.
  EXPECT_EQ(k.app.dialog->fields["map"], Json::object());

  // A map that is no object takes no click.
  Json bad = fields;
  bad["map"] = 3;
  open("importOptions", bad);
  ASSERT_TRUE(k.click("Body"));
  ASSERT_TRUE(k.click(target));
  // The line can still be clicked, but the value that is not an object is neither changed nor
  // replaced by a new map.
  EXPECT_EQ(k.app.dialog->fields["map"], Json(3));

  // Removing styles ends the body at its check box.
  Json removed = fields;
  removed["removeStyles"] = true;
  // An empty conflict list would normally show "No conflicts", so its absence below proves that
  // the body stopped before that part.
  removed["conflicts"] = Json::array();
  open("importOptions", removed);
  EXPECT_EQ(count(ui::access::Role::combo_box), 0u);
  EXPECT_FALSE(shown("No conflicts"));
  ASSERT_TRUE(k.click("Remove Styles and Formatting from Text and Tables"));
  EXPECT_EQ(k.app.dialog->fields["removeStyles"], Json(false));
  k.step(2);
  EXPECT_TRUE(shown("No conflicts"));
}

TEST_F(Bodies, LongListsLayOutOnlyTheRowsInView) {
  Json styles = Json::array(), layers = Json::array();
  for (int i = 0; i < 2000; ++i) {
    styles.push_back(fmt::format("Style {}", i));
    layers.push_back(Json{{"name", fmt::format("Layer {}", i)}});
  }
  open("importOptions", Json{{"path", "p"}, {"styles", styles}, {"map", Json::object()}});
  // The lower bound keeps the next check from passing on an empty list.
  EXPECT_GT(count(ui::access::Role::combo_box), 2u);
  EXPECT_LT(count(ui::access::Role::combo_box), 20u) << "at most 180 points of rows";
  EXPECT_TRUE(shown("Style 0"));
  EXPECT_FALSE(shown("Style 1999"));
  open("layerOptions", Json{{"layers", layers}});
  EXPECT_LT(count(ui::access::Role::check_box), 100u);
  EXPECT_TRUE(shown("Layer 0"));
  EXPECT_FALSE(shown("Layer 1999"));
}

TEST_F(Bodies, PdfLayersTickAndTakeTheFileDefaults) {
  // The three layers cover hidden with a default of shown, neither value given, and shown with a
  // default of hidden.
  open("layerOptions", Json{{"layers", Json::array({Json{{"name", "Art"}, {"visible", false}, {"default", true}},
                                                    Json{{"name", "Notes"}},
                                                    Json{{"name", "Dims"}, {"visible", true}, {"default", false}}})}});
  EXPECT_FALSE(ticked("Art"));
  EXPECT_TRUE(ticked("Notes")) << "a missing visible shows ticked";
  ASSERT_TRUE(k.click("Dims"));
  Json layers = k.app.dialog->fields["layers"];
  EXPECT_EQ(layers[2]["visible"], Json(false));
  // Ticking a layer by hand clears the flag, since the layers no longer follow the file; "Use File
  // Defaults" sets it again.
  EXPECT_EQ(k.app.dialog->fields["useDefaults"], Json(false));
  ASSERT_TRUE(k.click("Use File Defaults"));
  layers = k.app.dialog->fields["layers"];
  // Each layer's "visible" is overwritten by its "default": Art goes from false to true, and
  // Notes, which has none, gets null.
  EXPECT_EQ(layers[0]["visible"], Json(true));
  EXPECT_EQ(layers[1]["visible"], Json(nullptr)) << "no default gives null";
  EXPECT_EQ(layers[2]["visible"], Json(false));
  EXPECT_EQ(k.app.dialog->fields["useDefaults"], Json(true));
  k.step();
  EXPECT_TRUE(ticked("Notes")) << "null shows ticked";
  open("layerOptions", Json{{"layers", "none"}});
  EXPECT_TRUE(shown("This PDF has no layers."));
  // A "layers" value that is not an array is replaced in the dialog by an empty one as well as
  // shown as having no layers.
  EXPECT_EQ(k.app.dialog->fields["layers"], Json::array());
}

// [SECTION] Workspace and menus

TEST_F(Bodies, NewWorkspaceWritesItsThreeFieldsForTheConfirm) {
  open("newWorkspace", Json{{"name", ""}, {"panelLocations", true}, {"menuCustomization", true}});
  ASSERT_TRUE(k.enter("Name", "Mine"));
  ASSERT_TRUE(k.click("Menu Customization"));
  // The whole object is compared, so the body may neither add a key nor touch the box that was not
  // clicked.
  EXPECT_EQ(k.app.dialog->fields, (Json{{"name", "Mine"}, {"panelLocations", true}, {"menuCustomization", false}}));
  (void)k.take_runs();
  ASSERT_TRUE(confirm(k.app));
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0].id, "window.newWorkspace");
  EXPECT_EQ(runs[0].params, (Json{{"name", "Mine"}, {"panelLocations", true}, {"menuCustomization", false}}));
}

// Builds the name a menu entry is shown under: each slash in the menu path becomes a spaced arrow,
// then the label follows, so "A/B" with "C" gives "A › B › C". The inserted text has no slash, so
// the search moves on and ends, and a slash inside the label is kept.
std::string entry_text(const std::string& menu, const std::string& label) {
  std::string path = menu;
  for (std::size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at))
    path.replace(at, 1, " \u203a ");
  return path + " \u203a " + label;
}

TEST_F(Bodies, MenuCustomizationFiltersOnEnglishAndHidesAtOnce) {
  open("menus", Json{{"query", ""}});
  const auto all = menus::tree::all_menu_items();
  // The list has to be longer than the view, or the checks that the last entry is not laid out
  // would prove nothing.
  ASSERT_GT(all.size(), 100u);
  EXPECT_TRUE(shown(entry_text(all.front().first, all.front().second)));
  EXPECT_LT(count(ui::access::Role::check_box), 60u) << "only the rows in view";
  EXPECT_FALSE(shown(entry_text(all.back().first, all.back().second)));

  ASSERT_TRUE(k.enter("Filter", "SAV"));
  // The expected names come from the same menu tree, matched in lower case on either the menu path
  // or the label. Only rows in view have nodes, so the equality below also needs all the matches
  // to fit, in tree order.
  std::vector<std::string> want, got;
  for (const auto& [menu, label] : all)
    if (menus::quick_apply::lower(menu).find("sav") != std::string::npos ||
        menus::quick_apply::lower(label).find("sav") != std::string::npos)
      want.push_back(entry_text(menu, label));
  for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
    if (n.role == ui::access::Role::check_box) got.push_back(n.label);
  EXPECT_EQ(got, want);
  ASSERT_TRUE(std::ranges::find(got, "File \u203a Save") != got.end());
  ASSERT_TRUE(std::ranges::find(got, "File \u203a Save As\u2026") != got.end());
  EXPECT_TRUE(ticked("File \u203a Save As\u2026"));

  (void)k.take_runs();
  ASSERT_TRUE(k.click("File \u203a Save As\u2026"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "window.hideMenuItem");
  // The command takes the menu path and label joined by a slash, not the arrow form that is shown.
  // A tick means the entry is visible, so clearing it sends hidden as true.
  EXPECT_EQ(runs[0].params, (Json{{"item", "File/Save As\u2026"}, {"hidden", true}}));
  ASSERT_TRUE(k.app.dialog) << "the dialog stays open";
  EXPECT_EQ(k.app.state.hidden_menu_items, std::vector<std::string>{"File/Save As\u2026"});
  k.step();
  EXPECT_FALSE(ticked("File \u203a Save As\u2026"));
  ASSERT_TRUE(k.click("File \u203a Save As\u2026"));
  runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"item", "File/Save As\u2026"}, {"hidden", false}}));
  EXPECT_TRUE(k.app.state.hidden_menu_items.empty());
  ASSERT_TRUE(k.click("File \u203a Save"));
  cancel(k.app);
  // The hiding ran as its own command at the click, so `cancel` has nothing of it left to drop.
  EXPECT_EQ(k.app.state.hidden_menu_items, std::vector<std::string>{"File/Save"}) << "Cancel undoes nothing";
  // OK only closes.
  open("menus", Json{{"query", ""}});
  (void)k.take_runs();
  EXPECT_TRUE(confirm(k.app));
  // Every change has already run at its click, so the confirm closes the dialog without running a
  // command.
  EXPECT_TRUE(k.take_runs().empty());
  EXPECT_FALSE(k.app.dialog);
}

}  // namespace
}  // namespace vt::app_ui::dialogs
