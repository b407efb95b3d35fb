// The New Document dialog's model: the argument object of "file.new" from field sets, the validity
// check's order, the arrow steps at their limits, unit changes, seeding from settings, the cards of
// each tab and their preset names, and saving a preset through the real engine.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/new_document/model.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/new_document.h"
#include "engine/families.h"
#include "geom/units.h"

namespace vt::app_ui::new_document {
namespace {

using Json = base::json::Value;
// One millimetre in points, about 2.835. The model's lengths are in points whatever unit the
// dialog shows.
constexpr double k_mm = 72.0 / 25.4;

// Builds a dialog without an app: `given` is laid over the defaults. The `removed` keys are erased
// afterwards because Dialog::make would otherwise fill them in from the defaults, and the cases
// need them truly absent.
Dialog dialog(Json given = Json::object(), const std::vector<std::string>& removed = {}) {
  Dialog d = Dialog::make("newDocument", std::move(given), [](std::string_view id) { return dialogs::defaults(id); });
  for (const std::string& k : removed) d.fields.erase(k);
  return d;
}

// One set of fields and what params() must make of it. Only the listed pointers are checked, so a
// case names just the keys it is about.
struct ParamsCase {
  const char* what;
  Json given;
  std::vector<std::string> removed;
  /// JSON pointer → value; a null value means the key is absent, `null_at` a present null.
  std::vector<std::pair<const char*, Json>> expect;
  // Pointers that must not exist in the result at all. This differs from an expected null, which
  // has to be present. It is defaulted so that most rows can leave it out.
  std::vector<const char*> absent = {};
};

TEST(NewDocumentModel, ParamsFromFieldSets) {
  // Text is read in the dialog's unit and a JSON number is taken as points: "10" in millimetres is
  // about 28.35, while 100 stays 100. "3p6" is 3 × 12 + 6 = 42. Counts are rounded and then held
  // to 1..9999, so "2.5" gives 3 and 9999.4 gives 9999. A single `bleed` value wins over the four
  // sides, and the sides go out as top, bottom, inside, outside.
  const std::vector<ParamsCase> cases = {
      {"defaults", Json::object(), {},
       {{"/intent", "print"}, {"/units", "picas"}, {"/width", 612.0}, {"/height", 792.0}, {"/pages", 1},
        {"/startPage", 1}, {"/columns", 1}, {"/facingPages", true}, {"/primaryTextFrame", false}, {"/gutter", 12.0},
        {"/margins", Json{{"top", 36.0}, {"bottom", 36.0}, {"inside", 36.0}, {"outside", 36.0}}},
        {"/bleed", Json::array({0.0, 0.0, 0.0, 0.0})}, {"/slug", Json::array({0.0, 0.0, 0.0, 0.0})}},
       {"/title"}},
      {"picas text", Json{{"width", "3p6"}}, {}, {{"/width", 42.0}}},
      {"arithmetic", Json{{"width", "1in + 2mm"}}, {}, {{"/width", 72.0 + 2.0 * k_mm}}},
      {"bare number in the unit", Json{{"units", "millimeters"}, {"width", "10"}}, {},
       {{"/width", 10.0 * k_mm}, {"/units", "millimeters"}}},
      {"JSON number as points", Json{{"units", "millimeters"}, {"width", 100}}, {}, {{"/width", 100.0}}},
      {"unreadable width", Json{{"width", "abc"}}, {}, {{"/width", nullptr}}},
      {"unknown unit reads picas", Json{{"units", "furlongs"}, {"width", "1"}}, {},
       {{"/units", "picas"}, {"/width", 12.0}}},
      {"counts round halves away from zero", Json{{"pages", "2.5"}, {"startPage", 3.4}, {"columns", "7.5"}}, {},
       {{"/pages", 3}, {"/startPage", 3}, {"/columns", 8}}},
      {"counts clamp", Json{{"pages", 0}, {"startPage", "1e9"}, {"columns", "nan"}}, {},
       {{"/pages", 1}, {"/startPage", 9999}, {"/columns", 1}}},
      {"count just past the limit", Json{{"pages", 9999.4}, {"columns", 9998.6}}, {},
       {{"/pages", 9999}, {"/columns", 9999}}},
      {"absent gutter and pages", Json::object(), {"gutter", "pages"}, {{"/gutter", 12.0}, {"/pages", 1}}},
      {"negative lengths raised to 0", Json{{"gutter", "-5pt"}, {"marginTop", "-1"}}, {},
       {{"/gutter", 0.0}, {"/margins/top", 0.0}}},
      {"unreadable edge sends 0", Json{{"slugInside", "x"}}, {}, {{"/slug/2", 0.0}}},
      {"one bleed number", Json{{"bleed", "1p"}, {"bleedTop", "2p"}}, {}, {{"/bleed", 12.0}}},
      {"four bleed sides in order", Json{{"bleedTop", "1pt"}, {"bleedBottom", "2pt"}, {"bleedInside", "3pt"},
                                         {"bleedOutside", "4pt"}}, {},
       {{"/bleed", Json::array({1.0, 2.0, 3.0, 4.0})}}},
      {"name trimmed", Json{{"name", "  Book \t"}}, {}, {{"/title", "Book"}}},
      {"blank name", Json{{"name", "   "}}, {}, {}, {"/title"}},
      {"intent copied as it is", Json{{"intent", 5}}, {}, {{"/intent", 5}}},
      {"missing intent", Json::object(), {"intent"}, {{"/intent", "print"}}},
      {"flags only for true", Json{{"facingPages", "true"}, {"primaryTextFrame", 1}}, {},
       {{"/facingPages", false}, {"/primaryTextFrame", false}}},
  };
  for (const ParamsCase& c : cases) {
    // params() never refuses a field set: a negative length becomes 0 and a count of 0 becomes 1.
    // Reporting such input to the user is the work of invalid_field(), tested further down.
    const Json p = params(dialog(c.given, c.removed));
    for (const auto& [ptr, want] : c.expect) {
      const Json::json_pointer at(ptr);
      // The key must be there even when null is expected. An unreadable width is sent as a null
      // and not left out, and reading a missing key from the const object below would not be
      // valid.
      ASSERT_TRUE(p.contains(at)) << c.what << " " << ptr << " in " << p.dump();
      // Lengths that went through a unit conversion are compared with a tolerance. Whole objects
      // and arrays, such as the margins, take the other branch and must match exactly.
      if (want.is_number_float()) {
        EXPECT_NEAR(p[at].get<double>(), want.get<double>(), 1e-9) << c.what << " " << ptr;
      } else {
        EXPECT_EQ(p[at], want) << c.what << " " << ptr;
      }
      // JSON equality takes 1 and 1.0 as the same number, so the type needs its own check to make
      // sure that counts leave as integers.
      if (want.is_number_integer()) {
        EXPECT_TRUE(p[at].is_number_integer()) << c.what << " " << ptr;
      }
    }
    for (const char* ptr : c.absent) EXPECT_FALSE(p.contains(Json::json_pointer(ptr))) << c.what << " " << ptr;
  }
}

TEST(NewDocumentModel, StoredParamsDropNullsAndTitle) {
  // The same unreadable width that params() sends as null is dropped here, and so is the title,
  // while readable values such as the height pass through unchanged. Saving a preset relies on
  // this for its own unreadable height.
  const Json p = stored_params(dialog(Json{{"width", "abc"}, {"name", "Book"}}));
  EXPECT_FALSE(p.contains("width"));
  EXPECT_FALSE(p.contains("title"));
  EXPECT_EQ(p["height"], 792.0);
}

TEST(NewDocumentModel, InvalidFieldInOrder) {
  // `want` is the text of the first offending field as the user typed it, or nothing when every
  // field is acceptable.
  struct Case {
    Json given;
    std::vector<std::string> removed;
    std::optional<std::string> want;
  };
  // Lengths are checked before counts, and the width before the gutter: with gutter "-1pt" and
  // width "abc" the answer is "abc", and slugOutside "?" comes before pages "0". A value that is
  // not text is reported in its JSON form, so an empty array gives "[]". Absent fields are valid,
  // since params() has defaults for them.
  const std::vector<Case> cases = {
      {Json::object(), {}, std::nullopt},
      {Json{{"gutter", "-1"}}, {}, "-1"},
      {Json{{"gutter", "-1pt"}, {"width", "abc"}}, {}, "abc"},
      {Json{{"slugOutside", "?"}, {"pages", "0"}}, {}, "?"},
      {Json{{"pages", "0"}}, {}, "0"},
      {Json{{"pages", "abc"}}, {}, "abc"},
      {Json{{"startPage", "inf"}}, {}, "inf"},
      {Json{{"columns", 0.5}}, {}, "0.5"},
      {Json{{"pages", "0"}, {"columns", "0"}}, {}, "0"},
      {Json{{"columns", true}}, {}, "true"},
      {Json{{"marginTop", 0}}, {}, std::nullopt},
      {Json{{"width", Json::array()}}, {}, "[]"},
      {Json::object(), {"width", "pages", "gutter"}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(invalid_field(dialog(c.given, c.removed)), c.want) << c.given.dump();

  kit::AppFixture f;
  // The blanks around the value are trimmed before it goes into the message.
  EXPECT_EQ(invalid_message(*f.app, "  -1 "), "Invalid value: -1");
}

TEST(NewDocumentModel, ArrowSteps) {
  struct Case {
    const char* what;
    const char* key;
    Kind kind;
    int direction;
    // The floor handed to nudge(). The rows use 1 for counts and for the page width, and 0 for
    // margins and the gutter, which may vanish.
    double minimum;
    Json given;
    /// The count written, or the length in points written as measure text in the unit.
    Json want;
  };
  // A step starts from the value as read and is then held to its limits. Text "3.4" rounds to 3
  // and goes up to 4, and an unreadable count starts at 1 and goes to 2. For lengths, 0.5 - 1 is
  // raised to 0 and 15551.5 + 1 is cut to 15552. A sixteenth of an inch is 72 / 16 = 4.5 points.
  const std::vector<Case> cases = {
      {"9999 up stays", "columns", Kind::count, 1, 1, Json{{"columns", 9999}}, 9999},
      {"1 down stays", "pages", Kind::count, -1, 1, Json{{"pages", 1}}, 1},
      {"3.4 up gives 4", "pages", Kind::count, 1, 1, Json{{"pages", "3.4"}}, 4},
      {"unreadable count starts at 1", "pages", Kind::count, 1, 1, Json{{"pages", "abc"}}, 2},
      {"9998 up reaches the limit", "startPage", Kind::count, 1, 1, Json{{"startPage", 9998}}, 9999},
      {"points add 1 pt", "marginTop", Kind::measure, 1, 0, Json{{"units", "points"}, {"marginTop", "0"}}, 1.0},
      {"picas add 1 pt", "marginTop", Kind::measure, 1, 0, Json{{"units", "picas"}, {"marginTop", "0"}}, 1.0},
      {"inches add 1/16 in", "marginTop", Kind::measure, 1, 0, Json{{"units", "inches"}, {"marginTop", "0"}}, 4.5},
      {"inches decimal add 1/16 in", "gutter", Kind::measure, 1, 0,
       Json{{"units", "inchesDecimal"}, {"gutter", "0"}}, 4.5},
      {"centimeters add 1 mm", "marginTop", Kind::measure, 1, 0,
       Json{{"units", "centimeters"}, {"marginTop", "0"}}, k_mm},
      {"millimeters add 1 mm", "marginTop", Kind::measure, 1, 0,
       Json{{"units", "millimeters"}, {"marginTop", "0"}}, k_mm},
      {"0.5 pt down gives 0", "marginTop", Kind::measure, -1, 0, Json{{"units", "points"}, {"marginTop", "0.5"}}, 0.0},
      {"15552 pt up stays", "width", Kind::measure, 1, 1, Json{{"units", "points"}, {"width", "15552"}}, 15552.0},
      {"15551.5 pt up stops at 15552", "width", Kind::measure, 1, 1, Json{{"units", "points"}, {"width", "15551.5"}},
       15552.0},
      {"15550 pt up moves", "width", Kind::measure, 1, 1, Json{{"units", "points"}, {"width", "15550"}}, 15551.0},
      {"unreadable width down gives the minimum", "width", Kind::measure, -1, 1,
       Json{{"units", "points"}, {"width", "abc"}}, 1.0},
  };
  for (const Case& c : cases) {
    Dialog d = dialog(c.given);
    // Writes the new value into the dialog's own field, which is why each case builds a fresh
    // dialog.
    nudge(d, c.key, c.kind, c.direction, c.minimum);
    const Json& got = d.fields[c.key];
    // Counts are stored as JSON integers even when the field held text before, while measures are
    // stored as text in the dialog's unit.
    if (c.kind == Kind::count) {
      EXPECT_TRUE(got.is_number_integer()) << c.what;
      EXPECT_EQ(got, c.want) << c.what;
    } else {
      EXPECT_EQ(got, geom::format_measure(c.want.get<double>(), units(d))) << c.what;
      // Reading the text back may lose digits to formatting, hence the wide tolerance. The
      // fallback of -1 lies below every expected length, so an unreadable result fails the
      // comparison and no empty optional is dereferenced.
      EXPECT_NEAR(measure(d, c.key).value_or(-1), c.want.get<double>(), 1e-3) << c.what;
    }
  }
}

TEST(NewDocumentModel, UnitChangeRewritesReadableMeasures) {
  Dialog d = dialog(Json{{"height", "tall"}});
  // Each measure has to be read in the old unit before it is written in the new one. The default
  // width of 612 points, 51 picas, becomes 215.9 mm and still means 612 points, as the last check
  // shows. Text that cannot be read stays as typed, so the user can correct it.
  set_units(d, geom::Unit::millimeters);
  EXPECT_EQ(d.fields["units"], "millimeters");
  EXPECT_EQ(d.fields["width"], geom::format_measure(612.0, geom::Unit::millimeters));
  EXPECT_EQ(d.fields["marginOutside"], geom::format_measure(36.0, geom::Unit::millimeters));
  EXPECT_EQ(d.fields["height"], "tall");
  EXPECT_NEAR(*measure(d, "width"), 612.0, 1e-3);
}

TEST(NewDocumentModel, SeedingAndLinkedEdges) {
  // These are the dialog's fields before any card is chosen. The size is already text in picas,
  // while the page count is a number.
  const Json f = defaults();
  EXPECT_EQ(f["tab"], "recent");
  EXPECT_EQ(f["preset"], "[Default]");
  EXPECT_EQ(f["name"], "");
  EXPECT_EQ(f["pages"], 1);
  EXPECT_EQ(f["width"], geom::format_measure(612.0, geom::Unit::picas));
  EXPECT_EQ(f["marginLinked"], true);

  // Linked within 1e-6 of the top value, on both sides of it.
  struct Case {
    double inside;
    bool linked;
  };
  for (const Case c : {Case{36.0 + 5e-7, true}, Case{36.0 - 5e-7, true}, Case{36.0 + 2e-6, false}, Case{30.0, false}}) {
    doc::NewDocument s;
    s.margins.inside = c.inside;
    // The bleed follows the margin case: 36 - 35 = 1 matches the other three sides, and a
    // deviation of 2e-6 carries over to 1.000002. One table thus tests both groups, and the slug,
    // left at its default, stays linked throughout.
    s.bleed = {1.0, 1.0, 1.0, c.inside - 35.0};
    const Json g = fields_for(s);
    EXPECT_EQ(g["marginLinked"], c.linked) << c.inside;
    EXPECT_EQ(g["bleedLinked"], c.linked) << c.inside;
    EXPECT_EQ(g["slugLinked"], true);
    // Unlike defaults(), fields_for() leaves the tab out. Choosing A4 in the card test below
    // likewise keeps the dialog on the print tab.
    EXPECT_FALSE(g.contains("tab"));
  }
}

TEST(NewDocumentModel, PresetNames) {
  for (const doc::Preset& p : doc::presets()) {
    doc::NewDocument s;
    s.intent = p.intent;
    s.width = p.width;
    s.height = p.height;
    // Every built-in preset has to be found again under its own name. Adding one with the same
    // intent and the same size as another, within the tolerance, makes this loop fail for one of
    // the two.
    EXPECT_EQ(preset_name(s), std::optional<std::string_view>(p.name)) << p.name;
  }
  struct Case {
    doc::Intent intent;
    double width, height;
    std::optional<std::string_view> want;
  };
  // Width and height may each be off by about 0.01 points: 612.009 and 791.991 still give
  // "Letter", while 612.011 or 791.989 alone gives no name. The intent must match as well, so the
  // same size meant for the web has none.
  for (const Case& c : {Case{doc::Intent::print, 612.0, 792.005, "Letter"}, Case{doc::Intent::web, 612.0, 792.005, {}},
                        Case{doc::Intent::print, 612.009, 791.991, "Letter"},
                        Case{doc::Intent::print, 612.011, 792.0, {}}, Case{doc::Intent::print, 612.0, 791.989, {}},
                        Case{doc::Intent::print, 500.0, 500.0, {}}}) {
    doc::NewDocument s;
    s.intent = c.intent;
    s.width = c.width;
    s.height = c.height;
    EXPECT_EQ(preset_name(s), c.want) << c.width << " × " << c.height;
  }
}

TEST(NewDocumentModel, CardsOfEachTabAndChoosingOne) {
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  VellumtroveApp& app = *f.app;
  struct Case {
    const char* tab;
    std::vector<std::string> keys;
  };
  // An unknown tab falls back to the print cards. The recent and saved tabs start with the default
  // card, which is all they hold while there is no history and no saved preset. The order matters
  // too, since cards are addressed by their index.
  const std::vector<Case> cases = {
      {"print", {"Letter", "Legal", "Tabloid", "Letter - Half", "A0", "A1", "A2", "A3", "A4", "A5", "A6", "B5",
                 "Business Card", "Postcard"}},
      {"elsewhere", {"Letter", "Legal", "Tabloid", "Letter - Half", "A0", "A1", "A2", "A3", "A4", "A5", "A6", "B5",
                     "Business Card", "Postcard"}},
      {"web", {"Web 1920 × 1080", "Web 1366 × 768", "Web 1024 × 768"}},
      {"mobile", {"Mobile 1080 × 1920", "Mobile 390 × 844", "Tablet 1024 × 1366"}},
      {"recent", {"[Default]"}},
      {"saved", {"[Default]"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    for (const Card& card : cards(app, c.tab)) keys.push_back(card.key);
    EXPECT_EQ(keys, c.keys) << c.tab;
  }

  doc::NewDocument letter = *doc::NewDocument::from_preset("Letter");
  doc::NewDocument square;
  square.width = square.height = 500.0;
  // Recent keys count from 0 in the stored list, but the default card takes the first place on the
  // tab, so "recent:0" is the card at index 1. The square page matches no built-in size and is
  // labelled "Custom".
  app.state.recent_new_documents = {letter, square};
  const std::vector<Card> recent = cards(app, "recent");
  ASSERT_EQ(recent.size(), 3u);
  EXPECT_EQ(recent[1].key, "recent:0");
  EXPECT_EQ(recent[1].label, "Letter");
  EXPECT_FALSE(recent[1].custom);
  EXPECT_EQ(recent[2].key, "recent:1");
  EXPECT_EQ(recent[2].label, "Custom");
  EXPECT_TRUE(recent[2].custom);

  // A4 on the print tab from picas: millimetre texts, facing pages, linked edges, the typed name kept.
  Dialog d = dialog(Json{{"name", "Mine"}, {"tab", "print"}, {"facingPages", false}});
  const std::vector<Card> print = cards(app, "print");
  // A4 is the ninth key in the print list checked above. The reference points into `print`, so
  // that vector has to stay alive and unchanged until the selection is done.
  const Card& a4 = print[8];
  select(d, a4);
  EXPECT_EQ(d.fields["preset"], "A4");
  EXPECT_EQ(d.fields["tab"], "print");
  EXPECT_EQ(d.fields["name"], "Mine");
  EXPECT_EQ(d.fields["intent"], "print");
  EXPECT_EQ(d.fields["units"], "millimeters");
  // 595.2755905511812 points are 210 mm and 841.8897637795277 are 297 mm. The selection changes
  // the unit as well, so the texts must already be in millimetres.
  EXPECT_EQ(d.fields["width"], geom::format_measure(595.2755905511812, geom::Unit::millimeters));
  EXPECT_EQ(d.fields["height"], geom::format_measure(841.8897637795277, geom::Unit::millimeters));
  EXPECT_EQ(d.fields["marginTop"], geom::format_measure(36.0, geom::Unit::millimeters));
  // The dialog was opened with facing pages off, so this value comes from the card. The web card
  // below turns it off again and changes the unit to pixels.
  EXPECT_EQ(d.fields["facingPages"], true);
  for (const char* k : {"marginLinked", "bleedLinked", "slugLinked"}) EXPECT_EQ(d.fields[k], true) << k;
  select(d, cards(app, "web")[0]);
  EXPECT_EQ(d.fields["facingPages"], false);
  EXPECT_EQ(d.fields["units"], "pixels");
}

TEST(NewDocumentModel, SavingAPreset) {
  kit::AppFixture f(engine::command_registry(), engine::program_seams(), Services{});
  VellumtroveApp& app = *f.app;
  Dialog d = dialog(Json{{"height", "abc"}, {"name", "Title"}, {"pages", 3}});
  // The preset's name is trimmed, then used both for its key "saved:Brochure" and as the title of
  // the stored settings, in place of the "Title" typed in the name field.
  ASSERT_TRUE(save_preset(app, d, "  Brochure  "));
  EXPECT_EQ(d.fields["tab"], "saved");
  EXPECT_EQ(d.fields["preset"], "saved:Brochure");
  ASSERT_EQ(app.session.prefs.document_presets.size(), 1u);
  const doc::NewDocument& saved = app.session.prefs.document_presets[0];
  EXPECT_EQ(saved.title, "Brochure");
  EXPECT_EQ(saved.pages, 3u);
  // "abc" reads as null, stored_params() drops it, and the engine fills in its default. With that
  // default height the page is a Letter again, so the card listed below is not marked custom.
  EXPECT_EQ(saved.height, doc::NewDocument{}.height) << "a null height is not sent";
  const std::vector<Card> listed = cards(app, "saved");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1].key, "saved:Brochure");
  EXPECT_EQ(listed[1].label, "Brochure");
  EXPECT_FALSE(listed[1].custom) << "Letter-sized";

  // The engine refuses a built-in name: nothing changes.
  Dialog before = dialog(Json{{"tab", "print"}});
  // The untouched copy is what allows all the fields to be compared after the refusal, not just
  // the tab and the preset that a successful save would change.
  Dialog refused = before;
  const auto r = save_preset(app, refused, "A4");
  // The error may be read only from a failed result, so a save that unexpectedly succeeds has to
  // stop the test here.
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("built-in"), std::string::npos) << r.error();
  EXPECT_EQ(refused.fields, before.fields);
  // The one preset is still "Brochure" from the first save, so the refused call stored nothing.
  EXPECT_EQ(app.session.prefs.document_presets.size(), 1u);
}

}  // namespace
}  // namespace vt::app_ui::new_document
