// The document dialogs' kit and the Document Setup and Insert Pages dialogs over a real session:
// the readers and the saturating count as one table, the arrow steps at their bounds, seeding,
// the confirm's checks in their order, the one-shot "Adjust Layout", one undo step, every insert
// position against the page order and parents, the deletion warning, and the body drawn in a
// headless toolkit (the arrow strip on the left, the link's copy in the click's frame, mirroring).

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "app-ui/dialogs/document_dialogs.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/setup_rows.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/pagination.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/interact.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using namespace ui::testing;

constexpr double k_mm = 72.0 / 25.4;

struct Program {
  app_ui::kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  const doc::Document& doc() { return *app.session.active()->doc; }
  std::size_t undo_steps() { return app.session.active()->history.undo.size(); }
  Json inspect() { return *app.session.execute("document.inspect", Json::object()); }
};

Dialog with(Json fields, geom::Unit unit = geom::Unit::picas) {
  Dialog d = Dialog::make("documentSetup", std::move(fields), {});
  d.unit = unit;
  return d;
}

// [SECTION] The kit

TEST(DialogKit, ReadersAndTheSaturatingCountAsOneTable) {
  constexpr auto none = std::nullopt;
  constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();
  struct Case {
    Json field;
    std::optional<double> in_unit;    // bare numbers in picas
    std::optional<double> in_points;  // bare numbers in points, negatives refused
    std::optional<std::uint32_t> count;
  };
  const std::vector<Case> cases = {
      {"2.9", 2.9 * 12.0, 2.9, 2},
      {"0", 0.0, 0.0, none},
      {"-1", -12.0, none, none},
      {"abc", none, none, none},
      {"", none, none, none},
      {"  ", none, none, none},
      // No length (the measurement parser reads no exponent); as a count it saturates instead of
      // being undefined.
      {"1e30", none, none, u32_max},
      {"inf", none, none, none},
      {"nan", none, none, none},
      // One past the 32-bit range: saturated, never wrapped to 1.
      {"4294967297", 4294967297.0 * 12.0, 4294967297.0, u32_max},
      {12.5, 12.5, 12.5, 12},
      {"3p6", 42.0, 42.0, none},
      {"1in + 2mm", 72.0 + 2.0 * k_mm, 72.0 + 2.0 * k_mm, none},
      {true, none, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.dump());
    const Dialog d = with(Json{{"v", c.field}});
    const auto near = [](std::optional<double> got, std::optional<double> want) {
      if (!want) return !got.has_value();
      return got && std::abs(*got - *want) <= 1e-9 * std::max(1.0, std::abs(*want));
    };
    EXPECT_TRUE(near(field_length(d, "v"), c.in_unit)) << field_length(d, "v").value_or(-999);
    EXPECT_TRUE(near(field_length(d, "v", {.bare = Bare::points, .negative = false}), c.in_points));
    EXPECT_EQ(field_count<std::uint32_t>(d, "v", 1.0), c.count);
  }
  // The saturation is the target type's: a byte keeps 255 of "300".
  EXPECT_EQ(field_count<std::uint8_t>(with(Json{{"v", "300"}}), "v", 1.0), std::uint8_t{255});
  EXPECT_EQ(field_count<std::int64_t>(with(Json{{"v", "-5"}}), "v", -10.0), -5);
  // Blank or missing takes the fallback; a text that does not read does not.
  const Dialog d = with(Json{{"blank", " "}, {"bad", "x"}});
  EXPECT_EQ(field_length_or(d, "blank", {}, 12.0), 12.0);
  EXPECT_EQ(field_length_or(d, "missing", {}, 12.0), 12.0);
  EXPECT_EQ(field_length_or(d, "bad", {}, 12.0), std::nullopt);
  // The unit field: a unit name, else picas.
  EXPECT_EQ(unit_field(with(Json{{"units", "millimeters"}})), geom::Unit::millimeters);
  EXPECT_EQ(unit_field(with(Json{{"units", "furlongs"}})), geom::Unit::picas);
  EXPECT_EQ(unit_field(with(Json::object())), geom::Unit::picas);
}

TEST(DialogKit, SeparatorCodesShowTabsAndWideSpacesAndComeBack) {
  const std::string stored = "a\tb\u2003c\u2002d\t";
  EXPECT_EQ(to_codes(stored), "a^tb^mc^>d^t");
  EXPECT_EQ(from_codes("a^tb^mc^>d^t"), stored);
  EXPECT_EQ(from_codes(to_codes(stored)), stored);
  EXPECT_EQ(from_codes("^x ^"), "^x ^") << "other carets stay";
  // The footnote dialog's separator is shown through the same codes.
  EXPECT_EQ(Dialog::make("footnoteOptions", Json{{"separator", "\t"}}, {}).s("separator"), "^t");
}

TEST(SetupRows, ArrowsStepByTheUnitsStepWithinTheirBounds) {
  struct Case {
    const char* units;
    Json value;
    int direction;
    double minimum;
    double want;
  };
  const std::vector<Case> cases = {
      {"millimeters", "10 mm", 1, 0.0, 11.0 * k_mm},
      {"centimeters", "1 cm", -1, 0.0, 9.0 * k_mm},
      {"inches", "1 in", 1, 0.0, 73.0},
      {"points", 100.0, -1, 0.0, 99.0},
      // Nothing readable starts from the minimum.
      {"points", "abc", 1, 1.0, 2.0},
      {"points", "", -1, 1.0, 1.0},
      // The bounds: the minimum, and 15552 points reached exactly and kept.
      {"points", "0.5 pt", -1, 0.0, 0.0},
      {"points", "15551 pt", 1, 0.0, 15552.0},
      {"points", "15552 pt", 1, 0.0, 15552.0},
      {"points", "20000 pt", -1, 0.0, 15552.0},
      // A name that is no unit steps and writes in picas.
      {"furlongs", "10p", 1, 0.0, 121.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {:+}", c.units, c.value.dump(), c.direction));
    Dialog d = with(Json{{"units", c.units}, {"w", c.value}},
                    geom::unit_from_stored_name(c.units).value_or(geom::Unit::picas));
    setup_arrow(d, "w", c.direction, c.minimum);
    ASSERT_TRUE(d.field("w")->is_string());
    const geom::Unit unit = setup_units(d);
    EXPECT_EQ(d.s("w"), geom::format_measure(c.want, unit));
    EXPECT_NEAR(*geom::parse_measure(d.s("w"), unit), c.want, 1e-3);
  }
  EXPECT_EQ(k_setup_mm_step, k_mm);
}

// [SECTION] Document Setup

TEST(DocumentSetup, SeedsFromTheSetupQueryWithNullMarginsAtZeroAndLinked) {
  const Json setup{{"width", 612},        {"height", 792},
                   {"pages", 3},          {"startPage", 5},
                   {"facingPages", true}, {"binding", "rightToLeft"},
                   {"intent", "web"},     {"primaryTextFrame", false},
                   {"margins", nullptr},  {"bleed", {9, 9, 9, 9}},
                   {"slug", {0, 0, 1, 0}}};
  const Dialog d = seed_document_setup(setup, geom::Unit::points, {});
  EXPECT_EQ(d.id, "documentSetup");
  EXPECT_EQ(d.unit, geom::Unit::points);
  EXPECT_EQ(d.s("units"), "points");
  EXPECT_EQ(d.s("width"), "612 pt");
  EXPECT_EQ(d.s("height"), "792 pt");
  for (const char* key : {"pages", "startPage", "facingPages", "binding", "intent", "primaryTextFrame"})
    EXPECT_EQ(*d.field(key), setup[key]) << key;
  for (const char* side : {"Top", "Bottom", "Inside", "Outside"}) {
    EXPECT_EQ(d.s(std::string("margin") + side), "0 pt");
    EXPECT_EQ(d.s(std::string("bleed") + side), "9 pt");
  }
  EXPECT_TRUE(d.b("marginLinked")) << "no number at all";
  EXPECT_TRUE(d.b("bleedLinked"));
  EXPECT_FALSE(d.b("slugLinked"));
  EXPECT_EQ(*d.field("marginsShown"), (Json{"0 pt", "0 pt", "0 pt", "0 pt"}));
  EXPECT_FALSE(d.field("adjustLayout"));
  // A group with numbers on some sides only is not linked.
  const Json partial{{"margins", {{"top", 3}, {"bottom", 3}}}};
  EXPECT_FALSE(seed_document_setup(partial, geom::Unit::points, {}).b("marginLinked"));
}

TEST(DocumentSetup, OpensFromTheMenuOnTheActiveDocumentAndNotWithout) {
  Program p;
  open_document_setup(p.app);
  EXPECT_FALSE(p.app.dialog) << "no document: nothing opens";
  EXPECT_EQ(p.app.state.status, "") << "and nothing is reported";
  ASSERT_TRUE(p.app.run("file.new", Json{{"preset", "Letter"}, {"pages", 2}, {"units", "millimeters"}}));
  ASSERT_TRUE(app_ui::kit::run_steps(
      p.app, R"([{"menu": "layout.documentSetup", "$expect": {"dialog": "documentSetup"}}])"));
  const Dialog& d = *p.app.dialog;
  EXPECT_EQ(d.unit, p.doc().settings.horizontal_units);
  EXPECT_EQ(d.s("units"), geom::stored_name(d.unit));
  EXPECT_NEAR(*setup_measure(d, "width"), 612.0, 1e-2);
  EXPECT_EQ(d.s("pages"), "2");
  EXPECT_EQ(setup_preset_name(*setup_measure(d, "width"), *setup_measure(d, "height")), "Letter");
}

TEST(DocumentSetup, PresetNamesMatchEitherOrientationWithinHalfAPoint) {
  EXPECT_EQ(setup_preset_name(792, 612), "Letter") << "landscape matches its portrait preset";
  EXPECT_EQ(setup_preset_name(612.49, 791.51), "Letter");
  EXPECT_EQ(setup_preset_name(612.5, 792), "Custom");
  EXPECT_EQ(setup_preset_name(600, 800), "Custom");
}

/// A setup dialog on a fresh Letter document, opened as the menu opens it.
struct SetupDialog {
  Program p;
  explicit SetupDialog(Json extra = Json::object()) {
    Json params{{"preset", "Letter"}, {"pages", 2}, {"units", "points"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) params[it.key()] = *it;
    EXPECT_TRUE(p.app.run("file.new", params));
    open_document_setup(p.app);
    EXPECT_TRUE(p.app.dialog);
  }
  Dialog& d() { return *p.app.dialog; }
  std::expected<Json, FieldRefusal> params() { return document_setup_params(d()); }
};

TEST(DocumentSetup, MarginsAreSentOnlyWhenEdited) {
  SetupDialog s;
  const std::string top = s.d().s("marginTop");
  ASSERT_TRUE(s.params());
  EXPECT_FALSE(s.params()->contains("margins")) << "untouched";
  s.d().fields["marginTop"] = "10 pt";
  ASSERT_TRUE(s.params()->contains("margins"));
  EXPECT_EQ((*s.params())["margins"],
            (Json{{"top", 10.0}, {"bottom", 36.0}, {"inside", 36.0}, {"outside", 36.0}}));
  s.d().fields["marginTop"] = top;
  EXPECT_FALSE(s.params()->contains("margins")) << "changed and changed back";
  // Without the seeded copy, any margin field present counts as edited.
  s.d().fields.erase("marginsShown");
  EXPECT_TRUE(s.params()->contains("margins"));
}

TEST(DocumentSetup, ChecksRunInTheirOrderWithTheirMessages) {
  struct Case {
    Json fields;
    std::string error;
  };
  const std::vector<Case> cases = {
      // An unreadable margin comes before everything, even a bad page count.
      {{{"marginOutside", "x"}, {"pages", "0"}}, "marginOutside: not a measure"},
      {{{"marginTop", "x"}, {"marginBottom", "y"}}, "marginTop: not a measure"},
      {{{"pages", "0"}, {"width", "x"}}, "pages: a whole number from 1"},
      {{{"pages", "-1"}}, "pages: a whole number from 1"},
      {{{"pages", "abc"}}, "pages: a whole number from 1"},
      {{{"pages", ""}}, "pages: a whole number from 1"},
      {{{"pages", "inf"}}, "pages: a whole number from 1"},
      {{{"startPage", "0.5"}}, "startPage: a whole number from 1"},
      {{{"width", "wide"}, {"bleedTop", "x"}}, "width: not a measure"},
      {{{"height", ""}}, "height: not a measure"},
      {{{"bleedInside", "x"}}, "bleedInside: not a measure"},
      {{{"slugBottom", "?"}}, "slugBottom: not a measure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    SetupDialog s;
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) s.d().fields[it.key()] = *it;
    const auto r = s.params();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().english(), c.error);
  }
  // A fraction is dropped; the start's range ends where the command's does, on both sides of it.
  SetupDialog s;
  s.d().fields["pages"] = " 2.9 ";
  s.d().fields["startPage"] = "99999";
  const auto r = s.params();
  ASSERT_TRUE(r) << r.error().english();
  EXPECT_EQ((*r)["pages"], 2u);
  EXPECT_EQ((*r)["startPage"], 99999u);
  EXPECT_EQ((*r)["adjustLayout"], false) << "OK";
  for (const char* start : {"100000", "4294967297"}) {
    s.d().fields["startPage"] = start;
    EXPECT_EQ(s.params().error().english(), "startPage: a whole number from 1 to 99999") << start;
  }
}

// The command clamps a page count past its range to 9,999 without a word, so the dialog refuses one
// itself: typed past the range it stays open with the message and nothing changes; 9,999 is sent.
TEST(DocumentSetup, APageCountPastTheRangeIsRefusedAndTheDialogStaysOpen) {
  for (const char* pages : {"4294967297", "10000", "1e30"}) {
    SCOPED_TRACE(pages);
    SetupDialog s;
    s.d().fields["pages"] = pages;
    const std::string status = s.p.app.state.status;
    const auto refused = confirm(s.p.app);
    ASSERT_FALSE(refused);
    // Said in the dialog by the field's label, the keyboard wished back into the field; the status
    // line behind the dialog's backdrop stays as it was.
    EXPECT_EQ(refused.error(), "Number of Pages: a whole number from 1 to 9999");
    ASSERT_TRUE(s.p.app.dialog && s.p.app.dialog->id == "documentSetup") << "kept open for a correction";
    EXPECT_EQ(s.p.app.dialog->s(k_refused), refused.error());
    EXPECT_EQ(s.p.app.dialog->s(k_refused_field), "pages");
    EXPECT_TRUE(s.p.app.dialog->b(k_refocus));
    EXPECT_EQ(s.p.app.dialog->s("pages"), pages) << "as typed";
    EXPECT_EQ(s.p.app.state.status, status);
    EXPECT_EQ(s.p.doc().page_count(), 2u) << "nothing applied";
  }
  // In the interface's language, with the label that language gives the field.
  SetupDialog s;
  s.p.app.state.language = "de";
  s.d().fields["startPage"] = "0";
  const auto refused = confirm(s.p.app);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), fmt::format("{} {}", s.p.app.tr("Start Page #:"), s.p.app.tr("a whole number from 1")));
  EXPECT_NE(refused.error(), "Start Page #: a whole number from 1") << "translated";
  s.p.app.state.language.clear();
  s.d().fields["pages"] = "9999";
  s.d().fields["startPage"] = "1";
  const auto r = s.params();
  ASSERT_TRUE(r) << r.error().english();
  EXPECT_EQ((*r)["pages"], 9999u);
}

TEST(DocumentSetup, AdjustLayoutIsOneShotSoALaterOkMovesNothing) {
  SetupDialog s;
  // Adjust Layout pressed while the start page is refused.
  s.d().fields["adjustLayout"] = true;
  ASSERT_EQ((*s.params())["adjustLayout"], true) << "Adjust Layout sends true";
  s.d().fields["startPage"] = "4294967297";
  ASSERT_FALSE(confirm(s.p.app));
  ASSERT_TRUE(s.p.app.dialog);
  EXPECT_FALSE(s.d().field("adjustLayout")) << "consumed by the failed confirm";
  EXPECT_EQ(s.d().s("startPage"), "4294967297") << "the fields as the user left them";
  s.d().fields["startPage"] = "1";
  EXPECT_EQ((*s.params())["adjustLayout"], false) << "a plain OK after it sends false";
  // Objects stay where they are when the page grows on that OK.
  ASSERT_TRUE(s.p.app.run("frame.create", Json{{"spread", 0}, {"rect", {400, 600, 500, 700}}}));
  const Json before = (*s.p.app.session.execute("document.inspect", Json::object()))["spreads"][0]["items"];
  open_document_setup(s.p.app);
  s.d().fields["width"] = "700 pt";
  s.d().fields["marginOutside"] = "72 pt";
  ASSERT_TRUE(confirm(s.p.app));
  EXPECT_EQ((*s.p.app.session.execute("document.inspect", Json::object()))["spreads"][0]["items"], before);
}

TEST(DocumentSetup, OneConfirmIsOneUndoStepThatRestoresTheDocumentExactly) {
  SetupDialog s;
  ASSERT_TRUE(s.p.app.run("frame.create", Json{{"spread", 0}, {"rect", {300, 300, 400, 400}}}));
  const std::string before = s.p.inspect().dump();
  const std::size_t steps = s.p.undo_steps();
  open_document_setup(s.p.app);
  s.d().fields["width"] = "500 pt";
  s.d().fields["height"] = "700 pt";
  s.d().fields["marginTop"] = "20 pt";
  s.d().fields["pages"] = "4";
  s.d().fields["bleedTop"] = "9 pt";
  s.d().fields["adjustLayout"] = true;
  const auto r = confirm(s.p.app);
  ASSERT_TRUE(r) << r.error();
  // The step is recorded with the work after the edit, which the next frame finishes.
  s.p.f.frame();
  EXPECT_FALSE(s.p.app.dialog);
  EXPECT_EQ(s.p.doc().page_count(), 4u);
  EXPECT_EQ(s.p.doc().settings.page_width, 500.0);
  EXPECT_EQ(s.p.doc().page(3)->margins.top, 20.0);
  EXPECT_EQ(s.p.doc().settings.bleed[0], 9.0);
  EXPECT_EQ(s.p.undo_steps(), steps + 1);
  ASSERT_TRUE(s.p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(s.p.inspect().dump(), before);
}

// [SECTION] Insert and delete pages

/// A document of three pages with their ids, and a parent of its own beside "A-Parent".
struct Pages {
  Program p;
  std::vector<doc::PageId> ids;
  Pages() {
    EXPECT_TRUE(p.app.run("file.new", Json{{"preset", "Letter"}, {"pages", 3}, {"facingPages", false}}));
    for (std::size_t i = 0; i < 3; ++i) ids.push_back(p.doc().page(i)->id);
  }
  /// The page order as letters: "o0" for an original page, "n" for a new one.
  std::vector<std::string> order() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < p.doc().page_count(); ++i) {
      const auto it = std::ranges::find(ids, p.doc().page(i)->id);
      out.push_back(it == ids.end() ? "n" : fmt::format("o{}", it - ids.begin()));
    }
    return out;
  }
};

TEST(InsertPages, OpensAtThePageKeptInTheDocumentWithItsParent) {
  Pages t;
  open_insert_pages(t.p.app, 7);
  ASSERT_TRUE(t.p.app.dialog);
  const Dialog& d = *t.p.app.dialog;
  EXPECT_EQ(d.id, "insertPages");
  EXPECT_EQ(*d.field("page"), 2);
  EXPECT_EQ(*d.field("count"), 1);
  EXPECT_EQ(d.s("insert"), "after");
  const auto parent = t.p.doc().page(2)->parent;
  EXPECT_EQ(d.s("parent"), parent ? fmt::format("{}", parent->value) : std::string());
  // Without a document nothing opens.
  Program none;
  open_insert_pages(none.app, 0);
  EXPECT_FALSE(none.app.dialog);
}

TEST(InsertPages, EveryPositionGivesItsPageOrderAndTheParentChosen) {
  struct Case {
    const char* insert;
    Json page;
    std::vector<std::string> order;
  };
  const std::vector<Case> cases = {
      {"after", 1, {"o0", "o1", "n", "n", "o2"}},
      {"before", 1, {"o0", "n", "n", "o1", "o2"}},
      // Start and end ignore the page chosen.
      {"start", 2, {"n", "n", "o0", "o1", "o2"}},
      {"end", 0, {"o0", "o1", "o2", "n", "n"}},
      // A page past the end is the last page; a negative one the first.
      {"after", 40, {"o0", "o1", "o2", "n", "n"}},
      {"before", -3, {"n", "n", "o0", "o1", "o2"}},
  };
  for (const Case& c : cases) {
    for (const bool with_parent : {false, true}) {
      SCOPED_TRACE(fmt::format("{} {} parent {}", c.insert, c.page.dump(), with_parent));
      Pages t;
      const doc::SpreadId a_parent = (*t.p.doc().parents)[0]->id;
      open_insert_pages(t.p.app, 0);
      Dialog& d = *t.p.app.dialog;
      d.fields["count"] = "2";
      d.fields["insert"] = c.insert;
      d.fields["page"] = c.page;
      d.fields["parent"] = with_parent ? fmt::format("{}", a_parent.value) : std::string();
      ASSERT_TRUE(confirm(t.p.app));
      EXPECT_FALSE(t.p.app.dialog);
      EXPECT_EQ(t.order(), c.order);
      for (std::size_t i = 0; i < t.p.doc().page_count(); ++i)
        if (std::ranges::find(t.ids, t.p.doc().page(i)->id) == t.ids.end()) {
          EXPECT_EQ(t.p.doc().page(i)->parent, with_parent ? std::optional(a_parent) : std::nullopt) << i;
        }
    }
  }
}

TEST(InsertPages, CountAndParentReadAsTheDialogSends) {
  Pages t;
  open_insert_pages(t.p.app, 1);
  Dialog& d = *t.p.app.dialog;
  struct Case {
    Json count;
    std::uint32_t sent;
  };
  for (const Case& c : {Case{"many", 1}, Case{0, 1}, Case{-4, 1}, Case{2.5, 2}, Case{"10000", 9999},
                        Case{"1e30", 9999}, Case{9999, 9999}, Case{"nan", 1}}) {
    d.fields["count"] = c.count;
    EXPECT_EQ(insert_pages_params(t.p.app, d)["count"], c.sent) << c.count.dump();
  }
  for (const Json& parent : {Json(""), Json("A-Parent"), Json("-1"), Json("1x"), Json(nullptr)}) {
    d.fields["parent"] = parent;
    EXPECT_TRUE(insert_pages_params(t.p.app, d)["parent"].is_null()) << parent.dump();
  }
  d.fields["parent"] = "12";
  EXPECT_EQ(insert_pages_params(t.p.app, d)["parent"], 12u);
}

TEST(DeletePages, AsksOnlyForPagesWithObjectsWhileTheWarningIsOn) {
  Pages t;
  const geom::Rect on_page = t.p.doc().page(2)->bounds();
  ASSERT_TRUE(t.p.app.run(
      "frame.create", Json{{"spread", t.p.doc().page_loc(2)->spread},
                           {"rect", {on_page.x0 + 10, on_page.y0 + 10, on_page.x0 + 50, on_page.y0 + 50}}}));
  // Two pages of which one holds objects: the warning, nothing deleted.
  const std::vector<std::size_t> both{1, 2};
  const auto asked = delete_pages(t.p.app, both);
  ASSERT_TRUE(asked);
  EXPECT_TRUE(asked->is_null());
  ASSERT_TRUE(t.p.app.dialog);
  EXPECT_EQ(t.p.app.dialog->id, "deletePages");
  EXPECT_EQ(*t.p.app.dialog->field("pages"), (Json{1, 2}));
  EXPECT_EQ(t.p.doc().page_count(), 3u);
  t.p.app.dialog.reset();
  // A page without objects goes at once.
  const std::vector<std::size_t> empty_page{1};
  ASSERT_TRUE(delete_pages(t.p.app, empty_page));
  EXPECT_FALSE(t.p.app.dialog);
  EXPECT_EQ(t.order(), (std::vector<std::string>{"o0", "o2"}));
  // With the warning off, the page with objects goes at once too.
  t.p.app.state.skip_delete_pages_warning = true;
  const std::vector<std::size_t> full_page{1};
  ASSERT_TRUE(delete_pages(t.p.app, full_page));
  EXPECT_FALSE(t.p.app.dialog);
  EXPECT_EQ(t.order(), (std::vector<std::string>{"o0"}));
}

// [SECTION] Drawn

ui::Vec2 centre(ui::Rect r) {
  return {(r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f};
}

struct Drawn {
  Program p;
  Harness h;
  bool pressed = false;
  explicit Drawn(const char* units = "points", std::string language = "en") {
    p.app.state.language = std::move(language);
    EXPECT_TRUE(p.app.run("file.new", Json{{"preset", "Letter"}, {"units", units}}));
    open_document_setup(p.app);
    frame();
    frame();
  }
  Dialog& d() { return *p.app.dialog; }
  void frame(std::vector<ui::InputEvent> events = {}) {
    h.frame(std::move(events), [&] { pressed = document_setup(p.app, h.tk, d(), 600.0f) || pressed; });
  }
  std::optional<ui::Rect> rect(ui::WidgetId id) {
    if (auto r = ui::rects::find(h.tk, id)) return r;
    return ui::rects::previous(h.tk, id);
  }
  void click(ui::WidgetId id) {
    const std::optional<ui::Rect> r = rect(id);
    ASSERT_TRUE(r) << "widget not shown";
    frame({move_to(centre(*r))});
    frame({press(centre(*r))});
    frame({release(centre(*r))});
  }
};

TEST(DocumentSetupDrawn, TheLeftArrowStripStepsAMillimetreInMillimetresAndAPointInInches) {
  for (const auto& [units, step] : {std::pair{"millimeters", k_mm}, std::pair{"inches", 1.0}}) {
    SCOPED_TRACE(units);
    Drawn r(units);
    const ui::Rect up = *r.rect(setup_arrow_id("width", 1)), down = *r.rect(setup_arrow_id("width", -1));
    EXPECT_FLOAT_EQ(up.width(), k_setup_arrow_strip);
    EXPECT_FLOAT_EQ(up.min.x, down.min.x);
    EXPECT_LT(up.max.y, down.max.y) << "up above down";
    const double before = *setup_measure(r.d(), "width");
    r.click(setup_arrow_id("width", 1));
    EXPECT_NEAR(*setup_measure(r.d(), "width"), before + step, 1e-3);
    r.click(setup_arrow_id("width", -1));
    r.click(setup_arrow_id("width", -1));
    EXPECT_NEAR(*setup_measure(r.d(), "width"), before - step, 1e-3);
    // No key steps the field.
    r.frame({key("ArrowUp")});
    r.frame({key_up("ArrowUp")});
    EXPECT_NEAR(*setup_measure(r.d(), "width"), before - step, 1e-3);
    EXPECT_FALSE(r.pressed);
  }
}

TEST(DocumentSetupDrawn, TheLinkCopiesTheChangedSideToAllFourInTheClicksFrame) {
  Drawn r("points");
  ASSERT_TRUE(r.d().b("marginLinked"));
  // A side left of the toggle and one right of it.
  for (const char* key : {"marginBottom", "marginOutside"}) {
    SCOPED_TRACE(key);
    r.click(setup_arrow_id(key, 1));
    const std::string now = r.d().s(key);
    for (const std::string& side : setup_sides("margin")) EXPECT_EQ(r.d().s(side), now) << side;
  }
  // Unlinked, only the side clicked moves; linking again copies Top.
  r.click(setup_link_id("margin"));
  EXPECT_FALSE(r.d().b("marginLinked"));
  r.click(setup_arrow_id("marginInside", 1));
  EXPECT_NE(r.d().s("marginInside"), r.d().s("marginTop"));
  r.click(setup_link_id("margin"));
  EXPECT_TRUE(r.d().b("marginLinked"));
  for (const std::string& side : setup_sides("margin"))
    EXPECT_EQ(r.d().s(side), r.d().s("marginTop")) << side;
  // With facing pages off the captions change, the keys do not: the same arrows still edit them.
  r.d().fields["facingPages"] = false;
  r.frame();
  r.click(setup_arrow_id("marginOutside", 1));
  EXPECT_EQ(r.d().s("marginTop"), r.d().s("marginOutside"));
}

TEST(DocumentSetupDrawn, ArabicMirrorsTheRows) {
  const auto xs = [](const char* language) {
    Drawn r("points", language);
    return std::pair{r.rect(setup_arrow_id("marginTop", 1))->min.x,
                     r.rect(setup_arrow_id("marginInside", 1))->min.x};
  };
  const auto [en_top, en_inside] = xs("en");
  const auto [ar_top, ar_inside] = xs("ar");
  EXPECT_LT(en_top, en_inside) << "Top leads on the left";
  EXPECT_GT(ar_top, ar_inside) << "Top leads on the right";
}

TEST(DocumentSetupDrawn, AdjustLayoutAsksTheHostToConfirmInTheFrameItIsPressed) {
  Drawn r;
  const std::optional<ui::Rect> button = r.rect(document_setup_adjust_id());
  ASSERT_TRUE(button);
  EXPECT_GE(button->width(), 120.0f);
  EXPECT_GE(button->height(), 24.0f);
  Action action = Action::none;
  const auto frame = [&](std::vector<ui::InputEvent> events) {
    r.h.frame(std::move(events), [&] {
      document_setup_body(r.p.app, r.h.tk, r.d(), {600.0f, 500.0f}, action);
    });
  };
  frame({move_to(centre(*button))});
  frame({press(centre(*button))});
  EXPECT_EQ(action, Action::none);
  frame({release(centre(*button))});
  EXPECT_EQ(action, Action::ok);
  EXPECT_TRUE(r.d().b("adjustLayout"));
}

TEST(InsertPagesDrawn, PageLabelsAreBuiltOncePerRevision) {
  Pages t;
  Harness h;
  open_insert_pages(t.p.app, 0);
  std::shared_ptr<const std::vector<std::string>> first, second;
  h.frame({}, [&] {
    insert_pages_dialog(t.p.app, h.tk, *t.p.app.dialog);
    first = page_labels(t.p.app, h.tk);
  });
  h.frame({}, [&] { second = page_labels(t.p.app, h.tk); });
  EXPECT_EQ(first, second) << "the same revision: the same labels";
  EXPECT_EQ(*first, (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_TRUE(t.p.app.run("layout.pages.insert", Json{{"count", 2}}));
  h.frame({}, [&] { second = page_labels(t.p.app, h.tk); });
  EXPECT_NE(first, second);
  EXPECT_EQ(second->size(), 5u);
}

}  // namespace
}  // namespace vt::app_ui::dialogs
