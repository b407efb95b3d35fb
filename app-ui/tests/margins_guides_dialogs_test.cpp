// Margins and Columns and Create Guides over a real session: both argument builders as tables
// (measures, counts saturated rather than wrapped, the target branches), opening on the page or
// parent page in view, the margin link, the "Apply to:" combo clicked, and the shared preview and
// confirm of both dialogs:
// unticking and Cancel restore the saved document byte for byte, an error keeps the last good
// preview, a replacing dialog leaves nothing previewed, OK is one undo step and a failed OK is put
// back.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app-ui/canvas/view.h"
#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/app_kit.h"
#include "app-ui/tests/args_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/cmd/file/bytes.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

constexpr std::uint64_t k_saturated = std::numeric_limits<std::uint64_t>::max();

struct Program {
  app_ui::kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  ui::testing::Harness h;

  /// Four Letter pages in `units`, facing or not, with a canvas showing page 2.
  explicit Program(bool document = true, bool facing = true, const char* units = "points") {
    app.canvas_rect = ui::Rect{{0, 0}, {800, 600}};
    if (!document) return;
    EXPECT_TRUE(app.run("file.new",
                        Json{{"preset", "Letter"}, {"units", units}, {"pages", 4}, {"facingPages", facing}}));
    (void)app.view_mut();
    canvas::view::go_to_page(app, 1);
    start = inspect();
    start_steps = undo_steps();
  }
  Dialog& d() { return *app.dialog; }
  void frame() {
    h.frame({}, [&] {
      if (d().id == "createGuides")
        create_guides_dialog(app, h.tk, d());
      else
        margins_and_columns_dialog(app, h.tk, d());
    });
  }
  void set(const char* key, Json value) {
    d().fields[key] = std::move(value);
    frame();
  }
  const doc::Page& page(std::size_t i) { return *app.session.active()->doc->page(i); }
  /// The document on show (a preview included) as its file would hold it: guides too, which
  /// "document.inspect" leaves out.
  std::string inspect() {
    const auto bytes = engine::cmd::file::bytes::to_bytes(*app.session.active()->doc);
    EXPECT_TRUE(bytes);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  }
  std::uint64_t revision() { return app.session.active()->revision; }
  std::size_t undo_steps() { return app.session.active()->history.undo.size(); }
  bool interacting() { return app.session.active()->interaction.has_value(); }

  /// The document and its undo steps as they were made.
  std::string start;
  std::size_t start_steps = 0;
};

using Case = kit::ArgsCase;

void check_cases(const char* id, geom::Unit unit, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.dump());
    Dialog d = Dialog::make(id, c.fields, {});
    d.unit = unit;
    kit::expect_args(layout_dialog_params(d), c);
  }
}

// [SECTION] Arguments

TEST(MarginsAndColumnsParams, MeasuresCountsAndTargetsAsTheCommandReceivesThem) {
  const Json base{{"marginTop", "1"}, {"marginBottom", "2"}, {"marginInside", "3"}, {"marginOutside", "4"},
                  {"gutter", "1"},    {"columns", 2},        {"page", 5},           {"target", "page"}};
  const auto with = [&](Json over) {
    Json f = base;
    for (auto it = over.begin(); it != over.end(); ++it) f[it.key()] = *it;
    return f;
  };
  // In millimetres: a bare number is millimetres, a suffix overrides it, a JSON number is points.
  constexpr double mm = 72.0 / 25.4;
  const auto args = [&](Json over) {
    Json a{{"margins", Json{{"top", 1 * mm}, {"bottom", 2 * mm}, {"inside", 3 * mm}, {"outside", 4 * mm}}},
           {"columns", 2},
           {"gutter", 1 * mm},
           {"adjustLayout", false},
           {"pages", {5}}};
    for (auto it = over.begin(); it != over.end(); ++it) {
      if (it->is_null())
        a.erase(it.key());
      else
        a[it.key()] = *it;
    }
    return a;
  };
  const auto margins = [&](double top) {
    return Json{{"top", top}, {"bottom", 2 * mm}, {"inside", 3 * mm}, {"outside", 4 * mm}};
  };
  const std::vector<Case> cases = {
      {base, args({})},
      {with({{"marginTop", "1in"}}), args({{"margins", margins(72.0)}})},
      {with({{"marginTop", 10}}), args({{"margins", margins(10.0)}})},
      {with({{"marginTop", "0"}}), args({{"margins", margins(0.0)}})},
      {with({{"marginTop", "-0"}}), args({{"margins", margins(-0.0)}})},
      {with({{"marginTop", "-3"}}), std::nullopt, "Enter a valid top value, e.g. 12 or 12 mm."},
      {with({{"marginTop", ""}}), std::nullopt, "Enter a valid top value, e.g. 12 or 12 mm."},
      {with({{"marginTop", true}}), std::nullopt, "Enter a valid top value, e.g. 12 or 12 mm."},
      {with({{"marginTop", "inf"}}), std::nullopt, "Enter a valid top value, e.g. 12 or 12 mm."},
      // The first bad side in the order top, bottom, inside, outside, then the gutter.
      {with({{"marginBottom", "x"}, {"marginOutside", "x"}}), std::nullopt,
       "Enter a valid bottom value, e.g. 12 or 12 mm."},
      {with({{"marginInside", "x"}, {"gutter", "x"}}), std::nullopt, "Enter a valid inside value, e.g. 12 or 12 mm."},
      {with({{"marginOutside", "-1"}}), std::nullopt, "Enter a valid outside value, e.g. 12 or 12 mm."},
      {with({{"gutter", "-1"}}), std::nullopt, "Enter a valid gutter value, e.g. 12 or 12 mm."},
      // Columns never fail: what does not read is 1; a huge entry saturates instead of wrapping.
      {with({{"columns", ""}}), args({{"columns", 1}})},
      {with({{"columns", "abc"}}), args({{"columns", 1}})},
      {with({{"columns", "0"}}), args({{"columns", 1}})},
      {with({{"columns", "nan"}}), args({{"columns", 1}})},
      {with({{"columns", " 2.9 "}}), args({{"columns", 2}})},
      {with({{"columns", "4294967297"}}), args({{"columns", 4294967297ull}})},
      {with({{"columns", "1e30"}}), args({{"columns", k_saturated}})},
      {with({{"columns", "inf"}}), args({{"columns", k_saturated}})},
      {with({{"adjustLayout", "true"}}), args({})},
      {with({{"adjustLayout", true}}), args({{"adjustLayout", true}})},
      // Targets of a document page.
      {with({{"target", "spread"}, {"spreadPages", {4, 5}}}), args({{"pages", {4, 5}}})},
      {with({{"target", "spread"}, {"spreadPages", Json::array()}}), args({})},
      {with({{"target", "spread"}}), args({})},
      {with({{"target", "all"}}), args({{"pages", nullptr}})},
      {with({{"target", "other"}, {"page", -1}}), args({{"pages", {0}}})},
      // Targets of a parent page: "pages" indexes the parent spread.
      {with({{"parent", 1}, {"parentPage", 1}}), args({{"parent", 1}, {"pages", {1}}})},
      {with({{"parent", 1}, {"parentPage", "1"}}), args({{"parent", 1}, {"pages", {0}}})},
      {with({{"parent", 1}, {"target", "spread"}, {"spreadPages", {0, "1", -1, 1.5, 1}}}),
       args({{"parent", 1}, {"pages", {0, 1}}})},
      {with({{"parent", 0}, {"target", "all"}}), args({{"parent", 0}, {"pages", Json::array()}})},
      {with({{"parent", -1}, {"target", "all"}}), args({{"pages", nullptr}})},
  };
  check_cases("marginsAndColumns", geom::Unit::millimeters, cases);
}

TEST(CreateGuidesParams, CountsGuttersFitAndTarget) {
  const Json spread{{"kind", "parent"}, {"index", 0}};
  const auto args = [&](Json over) {
    Json a{{"rows", 0},         {"columns", 0},           {"rowGutter", 12.0},       {"columnGutter", 12.0},
           {"fitTo", "margins"}, {"removeExisting", false}, {"spread", spread}};
    for (auto it = over.begin(); it != over.end(); ++it) a[it.key()] = *it;
    return a;
  };
  const Json seeded{{"rows", 0},         {"columns", 0},           {"rowGutter", "12 pt"}, {"columnGutter", "12 pt"},
                    {"fitTo", "margins"}, {"removeExisting", false}, {"spread", spread},     {"page", 1},
                    {"target", "spread"}};
  const auto with = [&](Json over) {
    Json f = seeded;
    for (auto it = over.begin(); it != over.end(); ++it) f[it.key()] = *it;
    return f;
  };
  const char* bad = "Enter a valid gutter, e.g. 12 or 12 mm.";
  const std::vector<Case> cases = {
      {seeded, args({})},
      {with({{"rows", "-2"}, {"columns", "3.7"}}), args({{"rows", 0}, {"columns", 3}})},
      {with({{"rows", "x"}, {"columns", ""}}), args({})},
      {with({{"rows", "4294967297"}, {"columns", "inf"}}), args({{"rows", 4294967297ull}, {"columns", k_saturated}})},
      {with({{"rowGutter", "1p"}, {"columnGutter", 0}}), args({{"rowGutter", 12.0}, {"columnGutter", 0.0}})},
      {with({{"rowGutter", "abc"}}), std::nullopt, bad},
      {with({{"columnGutter", "-1"}}), std::nullopt, bad},
      {with({{"columnGutter", ""}}), std::nullopt, bad},
      {with({{"fitTo", "elsewhere"}, {"removeExisting", true}}),
       args({{"fitTo", "elsewhere"}, {"removeExisting", true}})},
      {with({{"target", "page"}}), args({{"page", 1}})},
      {with({{"target", "page"}, {"page", "x"}}), args({{"page", "x"}})},
  };
  check_cases("createGuides", geom::Unit::picas, cases);
  // Absent fields: an empty fit, spread 0 and page 0.
  Dialog d = Dialog::make("createGuides", Json{{"rowGutter", 1}, {"columnGutter", 1}}, {});
  EXPECT_EQ(*layout_dialog_params(d), (Json{{"rows", 0},
                                            {"columns", 0},
                                            {"rowGutter", 1.0},
                                            {"columnGutter", 1.0},
                                            {"fitTo", ""},
                                            {"removeExisting", false},
                                            {"spread", 0},
                                            {"page", 0}}));
}

// [SECTION] Opening

TEST(LayoutDialogsOpen, OnThePageOrParentPageInViewWithItsSettings) {
  {
    Program none(false);
    open_margins_and_columns(none.app);
    open_create_guides(none.app);
    EXPECT_FALSE(none.app.dialog) << "nothing opens without a document";
  }
  Program p(true, true, "millimeters");
  ASSERT_TRUE(p.app.run("layout.marginsAndColumns",
                        Json{{"pages", {2}}, {"margins", Json{{"top", 36}, {"bottom", 36}, {"inside", 72}, {"outside", 36}}},
                             {"columns", 3}, {"gutter", 18}}));
  canvas::view::go_to_page(p.app, 2);
  ASSERT_EQ(canvas::view::current_page(p.app), 2u);
  open_margins_and_columns(p.app);
  ASSERT_TRUE(p.app.dialog);
  const Json& f = p.d().fields;
  EXPECT_EQ(p.d().unit, geom::Unit::millimeters);
  EXPECT_EQ(f["page"], 2);
  EXPECT_EQ(f["spreadPages"], (Json{1, 2})) << "the second spread of facing pages";
  EXPECT_EQ(f["target"], "page");
  EXPECT_EQ(f["where"], "page 3");
  EXPECT_EQ(f["columns"], 3);
  EXPECT_EQ(f["gutter"], geom::format_measure(18, geom::Unit::millimeters));
  EXPECT_EQ(f["marginInside"], geom::format_measure(72, geom::Unit::millimeters));
  EXPECT_EQ(f["adjustLayout"], false);
  EXPECT_FALSE(f.contains("parent"));
  EXPECT_FALSE(f.contains("link")) << "seeded by the body";
  p.frame();
  EXPECT_EQ(p.d().fields["link"], false) << "one margin differs";

  open_create_guides(p.app);
  ASSERT_EQ(p.d().id, "createGuides");
  EXPECT_EQ(p.d().fields["spread"], (Json{{"kind", "doc"}, {"index", 1}}));
  EXPECT_EQ(p.d().fields["target"], "spread");
  EXPECT_EQ(p.d().fields["rowGutter"], geom::format_measure(12, geom::Unit::millimeters));
  const std::string where = p.d().s("where");
  EXPECT_TRUE(where == "page 2" || where == "page 3") << where;

  // A parent page while parents are shown: the parent spread is the default target.
  p.app.session.active()->show_parents = true;
  canvas::view::show_spread(p.app, doc::SpreadRef::parent_spread(0));
  ASSERT_TRUE(canvas::view::current_parent_page(p.app));
  open_margins_and_columns(p.app);
  ASSERT_EQ(p.d().id, "marginsAndColumns");
  EXPECT_EQ(p.d().fields["parent"], 0);
  EXPECT_EQ(p.d().fields["target"], "spread");
  EXPECT_EQ(p.d().fields["spreadPages"], (Json{0, 1}));
  EXPECT_EQ(p.d().fields["where"], "parent A-Parent");
  EXPECT_FALSE(p.d().field("link"));
  p.frame();
  EXPECT_EQ(p.d().fields["link"], true) << "the parent's four margins are equal";
  const Json a = *layout_dialog_params(p.d());
  EXPECT_EQ(a["parent"], 0);
  EXPECT_EQ(a["pages"], (Json{0, 1}));
  open_create_guides(p.app);
  EXPECT_EQ(p.d().fields["spread"], (Json{{"kind", "parent"}, {"index", 0}}));
  EXPECT_EQ(p.d().fields["where"], "parent A-Parent");

  // A document without facing pages and no page under the view: its first page.
  Program single(true, false);
  single.app.canvas_rect.reset();
  open_margins_and_columns(single.app);
  ASSERT_TRUE(single.app.dialog);
  EXPECT_EQ(single.d().fields["page"], 0);
  EXPECT_EQ(single.d().fields["spreadPages"], (Json{0}));
  open_create_guides(single.app);
  EXPECT_EQ(single.d().id, "marginsAndColumns") << "no spread at the view's centre";
}

TEST(MarginsLink, TheFirstChangedMarginGoesToAllFourInTheSameFrameWhileLinked) {
  Program p;
  open_margins_and_columns(p.app);
  p.frame();
  ASSERT_EQ(p.d().fields["link"], true) << "the seeded margins are equal";
  const std::string seeded = p.d().s("marginTop");
  p.set("marginBottom", "24 pt");
  for (const char* key : {"marginTop", "marginBottom", "marginInside", "marginOutside"})
    EXPECT_EQ(p.d().s(key), "24 pt") << key;
  // Two edits in one frame: the first in table order wins.
  p.d().fields["marginOutside"] = "5";
  p.set("marginInside", "7");
  EXPECT_EQ(p.d().s("marginOutside"), "7");
  EXPECT_EQ(p.d().s("marginTop"), "7");

  p.set("link", false);
  p.set("marginTop", "9");
  EXPECT_EQ(p.d().s("marginTop"), "9");
  EXPECT_EQ(p.d().s("marginBottom"), "7") << "unlinked, nothing is copied";
  // Linking again does not equalise by itself; the next edit does.
  p.set("link", true);
  EXPECT_EQ(p.d().s("marginBottom"), "7");
  p.set("marginOutside", seeded);
  EXPECT_EQ(p.d().s("marginTop"), seeded);
  EXPECT_EQ(p.d().s("marginInside"), seeded);
}

// The row names the target in the interface's language, the page's own label kept.
TEST(TargetRow, TheTargetIsShownThroughTheCatalogue) {
  Program p;
  EXPECT_EQ(shown_target(p.app, "page 3"), "page 3");
  EXPECT_EQ(shown_target(p.app, "parent A-Parent"), "parent A-Parent");
  p.app.state.language = "de";
  EXPECT_EQ(shown_target(p.app, "page 3"), "Seite 3");
  EXPECT_EQ(shown_target(p.app, "parent A-Parent"), "Übergeordnete Seite A-Parent");
  p.app.state.language = "ar";
  EXPECT_EQ(shown_target(p.app, "page iv"), "الصفحة iv");
}

TEST(TargetRow, TheApplyToComboStoresTheChoiceAndOffersAllPagesOnlyOffAParentPage) {
  using ui::testing::move_to;
  for (const bool parent : {false, true}) {
    SCOPED_TRACE(parent ? "parent page" : "document page");
    Program p;
    Dialog d = Dialog::make("marginsAndColumns", Json{{"target", "page"}}, {});
    if (parent) d.fields["parent"] = 0;
    ImRect face;
    const ImGuiWindow* popup = nullptr;
    const auto frame = [&](std::vector<ui::InputEvent> events) {
      p.h.frame(std::move(events), [&] {
        popup = nullptr;
        for (const ImGuiPopupData& o : GImGui->OpenPopupStack) popup = o.Window;
        target_row(p.app, p.h.tk, d, !d.field("parent"));
        face = GImGui->LastItemData.Rect;  // no "where" line: the combo is the last item
      });
    };
    const auto click = [&](ui::Vec2 at) {
      frame({move_to(at)});
      frame({ui::testing::press(at)});
      frame({ui::testing::release(at)});
    };
    frame({});
    click({face.GetCenter().x, face.GetCenter().y});
    frame({});
    ASSERT_NE(popup, nullptr) << "the list did not open";
    // The third line: "All pages" where it is offered, below the list where it is not.
    const float line = ImGui::GetTextLineHeightWithSpacing();
    click({popup->Pos.x + 30, popup->Pos.y + ImGui::GetStyle().WindowPadding.y + line * 2.5f});
    EXPECT_EQ(d.s("target"), parent ? "page" : "all");
    if (parent) continue;
    // Back to the second line.
    click({face.GetCenter().x, face.GetCenter().y});
    frame({});
    ASSERT_NE(popup, nullptr);
    click({popup->Pos.x + 30, popup->Pos.y + ImGui::GetStyle().WindowPadding.y + line * 1.5f});
    EXPECT_EQ(d.s("target"), "spread");
  }
}

// [SECTION] The preview and the confirm, for both dialogs

struct Kind {
  const char* name;
  void (*open)(AppCore&);
  const char* field;  // a field whose two good values differ on the document
  Json first, second;
  const char* bad;  // a value of `field` the builder refuses
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> k = {
      {"margins", open_margins_and_columns, "marginTop", "20 pt", "30 pt", "-1"},
      {"guides", open_create_guides, "rows", "3", "4", nullptr},
  };
  return k;
}

/// Opens the dialog of `k` (the link off) with `value` in its field.
void open_with(Program& p, const Kind& k, const Json& value) {
  k.open(p.app);
  ASSERT_TRUE(p.app.dialog);
  p.d().fields["link"] = false;
  p.d().fields[k.field] = value;
}

TEST(LayoutDialogsPreview, PreviewsOnceKeepsTheLastGoodAndUntickRestoresTheDocument) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    Program p;
    const std::string& before = p.start;
    const std::size_t steps = p.start_steps;
    open_with(p, k, k.first);
    p.frame();
    EXPECT_FALSE(p.interacting()) << "not before Preview is ticked";
    p.set("preview", true);
    ASSERT_TRUE(p.interacting());
    const std::string first = p.inspect();
    EXPECT_NE(first, before);
    EXPECT_EQ(p.undo_steps(), steps);
    const std::uint64_t shown = p.revision();
    p.frame();
    EXPECT_EQ(p.revision(), shown) << "equal arguments are not previewed again";
    p.set(k.field, k.second);
    const std::string second = p.inspect();
    EXPECT_NE(second, first);

    // A field the builder refuses, then arguments the command refuses: the status, and the last
    // good preview still shown.
    if (k.bad) {
      p.set(k.field, k.bad);
      EXPECT_EQ(p.d().s("status"), "Enter a valid top value, e.g. 12 or 12 mm.");
      EXPECT_EQ(p.inspect(), second);
      p.set(k.field, "800 pt");
      EXPECT_NE(p.d().s("status").find("leave no room"), std::string::npos) << p.d().s("status");
    } else {
      p.set("rowGutter", "abc");
      EXPECT_EQ(p.d().s("status"), "Enter a valid gutter, e.g. 12 or 12 mm.");
      EXPECT_EQ(p.inspect(), second);
      p.d().fields["rowGutter"] = "12 pt";
      p.set("rows", "4294967297");
      EXPECT_NE(p.d().s("status").find("must not exceed 1000"), std::string::npos) << p.d().s("status");
    }
    EXPECT_EQ(p.inspect(), second);
    p.set(k.field, k.first);
    EXPECT_FALSE(p.d().field("status"));
    EXPECT_EQ(p.inspect(), first);

    p.set("preview", false);
    EXPECT_FALSE(p.interacting());
    EXPECT_FALSE(p.d().field("_previewed"));
    EXPECT_EQ(p.inspect(), before) << "byte for byte";
    p.set("preview", true);
    EXPECT_TRUE(p.interacting()) << "ticking again begins anew";
    cancel(p.app);
    EXPECT_FALSE(p.interacting());
    EXPECT_EQ(p.inspect(), before);
    EXPECT_EQ(p.undo_steps(), steps);

    // A dialog replacing this one takes the preview with it.
    open_with(p, k, k.second);
    p.set("preview", true);
    ASSERT_NE(p.inspect(), before);
    open_dialog(p.app, "goToPage", Json::object());
    EXPECT_FALSE(p.interacting());
    EXPECT_EQ(p.inspect(), before);
  }
}

TEST(LayoutDialogsConfirm, OkIsOneUndoStepAndAFailedOkIsPutBackWithItsMessage) {
  for (const Kind& k : kinds()) {
    SCOPED_TRACE(k.name);
    Program p;
    const std::string& before = p.start;
    const std::size_t steps = p.start_steps;
    // What OK gives is what the same arguments give run afresh on the document before.
    open_with(p, k, k.second);
    const Json args = *layout_dialog_params(p.d());
    const std::string command = p.d().id == "createGuides" ? "layout.createGuides" : "layout.marginsAndColumns";
    ASSERT_TRUE(p.app.run(command, args));
    const std::string expected = p.inspect();
    ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
    ASSERT_EQ(p.inspect(), before);

    open_with(p, k, k.first);
    p.set("preview", true);
    p.set(k.field, k.second);
    ASSERT_TRUE(p.interacting());
    const auto r = confirm(p.app);
    ASSERT_TRUE(r) << r.error();
    p.f.frame();
    EXPECT_FALSE(p.app.dialog);
    EXPECT_FALSE(p.interacting());
    EXPECT_EQ(p.inspect(), expected) << "applied once, over the document before the preview";
    EXPECT_EQ(p.undo_steps(), steps + 1);
    ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
    EXPECT_EQ(p.inspect(), before);

    // Refused by the builder and by the command: back with the message, without the preview.
    const std::vector<std::pair<const char*, Json>> failures = {
        {k.bad ? k.field : "rowGutter", k.bad ? Json(k.bad) : Json("abc")},
        {k.bad ? k.field : "rows", k.bad ? Json("800 pt") : Json("1001")},
    };
    for (const auto& [key, value] : failures) {
      SCOPED_TRACE(key);
      open_with(p, k, k.first);
      p.set("preview", true);
      ASSERT_TRUE(p.interacting());
      p.d().fields[key] = value;
      const auto failed = confirm(p.app);
      ASSERT_FALSE(failed);
      ASSERT_TRUE(p.app.dialog);
      EXPECT_EQ(p.d().s("status"), failed.error());
      EXPECT_FALSE(p.d().field("_previewed"));
      EXPECT_FALSE(p.interacting());
      EXPECT_EQ(p.inspect(), before);
      p.d().fields[key] = key == std::string("rows") ? Json("3") : Json(k.first);
      p.frame();
      EXPECT_TRUE(p.interacting()) << "still ticked: a new preview begins";
      cancel(p.app);
      EXPECT_EQ(p.inspect(), before);
    }
    EXPECT_EQ(p.undo_steps(), steps);
  }
}

TEST(MarginsAndColumnsConfirm, AHugeColumnCountSaturatesIntoTheCommandsOwnLimit) {
  for (const char* columns : {"4294967297", "1e30", "inf"}) {
    SCOPED_TRACE(columns);
    Program p;
    open_margins_and_columns(p.app);
    p.d().fields["columns"] = columns;
    ASSERT_TRUE(confirm(p.app));
    // Wrapped into 32 bits, 4294967297 would have been one column.
    EXPECT_EQ(p.page(1).columns.count, doc::k_max_columns);
  }
}

}  // namespace
}  // namespace vt::app_ui::dialogs
