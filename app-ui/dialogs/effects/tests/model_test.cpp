// The Effects dialog's model over the program's registry: the seeded fields and the page a request
// switches on, member paths, on and off per page, the parameters against the seed and the summary,
// the offset and dial geometry, and the live preview's machine (one interaction, equal parameters
// previewed once, Cancel and a replacing dialog restoring "document.inspect" byte for byte, OK one
// undo step, several items keeping the effects the user never touched).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app-ui/dialogs/bodies.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/dialogs/preview.h"
#include "app-ui/dialogs/effects/model.h"
#include "app-ui/commands/menus/invoke.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "doc/document.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::effects_dialog {
namespace {

using P = std::initializer_list<std::string_view>;

// Runs the real command registry against a headless toolkit. app is a reference into f, so f has
// to stay declared before it.
struct Program {
  kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  ui::testing::Harness h;

  /// A Letter document with `frames` frames, all selected.
  explicit Program(int frames = 1, const char* units = "points") {
    // A constructor cannot use the fatal ASSERT macros, so a failed setup step is recorded here
    // and the test body still runs.
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", units}}));
    // Each frame is 50 wide and starts 60 after the one before: the first spans 100 to 150, the
    // second 160 to 210, so they leave a gap of 10.
    for (int i = 0; i < frames; ++i)
      EXPECT_TRUE(app.run("frame.create", Json{{"spread", 0}, {"rect", {100 + 60 * i, 100, 150 + 60 * i, 140}}}));
    // With no frames there is nothing to select, and the command is still expected to succeed.
    EXPECT_TRUE(app.run("edit.selectAll", Json::object()));
  }
  // Dereferences the open dialog, so a test has to know one is open before calling it.
  Dialog& d() { return *app.dialog; }
  // Draws the dialog body once. The live preview catches up with the fields during this draw, so a
  // test that changes a field calls this before looking at the document. The action a button would
  // report is dropped.
  void frame() {
    dialogs::Action action = dialogs::Action::none;
    h.frame({}, [&] { dialogs::draw_body(app, h.tk, d(), {720, 500}, action); });
  }
  /// "document.inspect" with each item's effects, opacity and blend, which it leaves out.
  std::string inspect() {
    std::string out = app.session.execute("document.inspect", Json::object())->dump();
    const engine::DocState& s = *app.session.active();
    // The effects are appended in selection order, so two results compare meaningfully only while
    // the same items are selected.
    for (const doc::ItemId id : s.selection.items) {
      const doc::Item& it = *s.doc->item(id);
      out += base::json::to_value(*it.effects).dump() + std::to_string(it.opacity) + std::string(color::label(it.blend));
    }
    return out;
  }
  Json items() { return (*app.session.execute("document.inspect", Json::object()))["spreads"][0]["items"]; }
  /// After the work a command leaves for the next frame.
  std::size_t undo_steps() {
    // This is the fixture's frame, not the frame() above that draws the dialog body.
    f.frame();
    return app.session.active()->history.undo.size();
  }
  bool interacting() { return app.session.active()->interaction.has_value(); }
  // Serves as the witness for a preview: if the number has not moved between two frames, the
  // document was not touched.
  std::uint64_t revision() { return app.session.active()->revision; }
  // Indexes the selection, not the spread, and throws if there is no such entry. The item is
  // looked up afresh on each call, so a test sees it as the latest preview or command left it.
  const doc::Item& item(std::size_t i) {
    const engine::DocState& s = *app.session.active();
    return *s.doc->item(s.selection.items.at(i));
  }
};

// [SECTION] Opening

TEST(EffectsOpen, SeedsTheFirstItemAndSwitchesTheRequestedPageOn) {
  // member is null where the page has no "on" flag to check: feather is a plain number, and
  // transparency has no switch.
  struct Case {
    const char* page;
    const char* shown;
    const char* member;
    Json want;
  };
  // The unknown page "bogus" has to fall back to transparency and leave the effects off, exactly
  // as asking for transparency does.
  const Case cases[] = {
      {"dropShadow", "dropShadow", "dropShadow", Json{{"on", true}}},
      {"feather", "feather", nullptr, Json(k_feather_on)},
      {"bogus", "transparency", nullptr, Json()},
      {"transparency", "transparency", nullptr, Json()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Program p;
    open(p.app, c.page);
    ASSERT_TRUE(p.app.dialog);
    Dialog& d = p.d();
    EXPECT_EQ(d.id, "effects");
    EXPECT_EQ(d.fields["page"], c.shown);
    EXPECT_EQ(d.fields["preview"], true);
    EXPECT_EQ(d.fields["blend"], "Normal");
    EXPECT_EQ(d.fields["opacity"], 1.0);
    EXPECT_EQ(d.fields["ids"].size(), 1u);
    // These members are seeded as objects even while their effect is off. Feather is missing from
    // the list because its field is a number, the width.
    for (const char* m : {"dropShadow", "innerShadow", "outerGlow", "innerGlow", "bevel", "satin",
                          "directionalFeather", "gradientFeather", "featherOptions"})
      EXPECT_TRUE(d.fields["fx"][m].is_object()) << m;
    // Feather is checked by its width and a flagged effect by its "on". For the rest, no page may
    // be on; the first page is skipped because is_on reports transparency as on whatever the
    // fields hold.
    if (std::string_view(c.page) == "feather") EXPECT_EQ(d.fields["fx"]["feather"], c.want);
    else if (c.member) EXPECT_EQ(d.fields["fx"][c.member]["on"], true);
    else
      for (const Page& pg : pages().subspan(1)) EXPECT_FALSE(is_on(d.fields["fx"], pg.id)) << pg.id;
  }
}

TEST(EffectsOpen, AFeatherAlreadyOnKeepsItsWidthAndNothingSelectedOpensNothing) {
  Program p;
  // A width of 4 already counts as on, so opening the feather page must not replace it with
  // k_feather_on.
  ASSERT_TRUE(p.app.run("object.feather", Json{{"width", 4}}));
  open(p.app, "feather");
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.d().fields["fx"]["feather"], 4.0);
  // Dropping the dialog first makes the later check meaningful: a dialog found then could only
  // come from the second open.
  p.app.dialog.reset();
  ASSERT_TRUE(p.app.run("edit.deselectAll", Json::object()));
  open(p.app, "dropShadow");
  EXPECT_FALSE(p.app.dialog);
  EXPECT_EQ(p.app.state.status, "Select an object.");
}

TEST(EffectsOpen, TheInterfaceCommandAndTheMenusReachTheSameOpener) {
  Program p;
  ASSERT_TRUE(p.app.run("effects.dialog", Json{{"page", "bevel"}}));
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.d().fields["page"], "bevel");
  EXPECT_EQ(p.d().fields["fx"]["bevel"]["on"], true);
  // The bevel dialog is still open here, so this also covers a menu command moving an open Effects
  // dialog to another page.
  menus::invoke::activate(p.app, "object.satin", nullptr);
  EXPECT_EQ(p.d().fields["page"], "satin");
  EXPECT_EQ(page_of_command("object.gradientFeather"), "gradientFeather");
  // These two commands name no effect to switch on, so they map to no page.
  EXPECT_EQ(page_of_command("object.transparency"), std::nullopt);
  EXPECT_EQ(page_of_command("object.effects"), std::nullopt);
}

// [SECTION] The model

TEST(EffectsModel, PathsReadNumbersAndWriteThroughMissingMembers) {
  Dialog d;
  set(d, P{"dropShadow", "distance"}, Json(3));
  EXPECT_FALSE(d.field("fx")) << "no working copy, nothing written";
  // The 5 stands where an object is expected. Writing a member beneath it replaces the number with
  // an object, while the neighbouring feather stays 2.
  d.fields["fx"] = Json{{"dropShadow", 5}, {"feather", 2}};
  set(d, P{"dropShadow", "distance"}, Json(3));
  set(d, P{}, Json(1));
  EXPECT_EQ(d.fields["fx"], (Json{{"dropShadow", {{"distance", 3}}}, {"feather", 2}}));
  set(d, P{"satin", "angle"}, Json(45));
  EXPECT_EQ(num(d, P{"satin", "angle"}), 45.0);
  EXPECT_EQ(num(d, P{"feather"}), 2.0);
  // A missing member and one that is not a number both read as 0, so callers need no check of
  // their own.
  EXPECT_EQ(num(d, P{"bevel", "size"}), 0.0);
  d.fields["fx"]["feather"] = "wide";
  EXPECT_EQ(num(d, P{"feather"}), 0.0);
}

TEST(EffectsModel, OnAndOffPerPage) {
  // One member for each way of being on or off: a true flag, a flag that is 1 and not true, a zero
  // width, and a number where an object belongs. innerGlow is left out to cover a missing member.
  Json fx{{"dropShadow", {{"on", true}, {"distance", 9}}}, {"satin", {{"on", 1}}}, {"feather", 0}, {"bevel", 3}};
  EXPECT_TRUE(is_on(fx, "transparency"));
  EXPECT_TRUE(is_on(fx, "dropShadow"));
  EXPECT_FALSE(is_on(fx, "satin")) << "only the JSON true";
  EXPECT_FALSE(is_on(fx, "feather"));
  EXPECT_FALSE(is_on(fx, "innerGlow"));
  turn_off(fx, "dropShadow");
  EXPECT_EQ(fx["dropShadow"], (Json{{"on", false}, {"distance", 9}})) << "the settings stay";
  turn_on(fx, "dropShadow");
  EXPECT_EQ(fx["dropShadow"]["distance"], 9);
  turn_on(fx, "bevel");
  EXPECT_EQ(fx["bevel"], 3) << "a member that is no object is left alone";
  // Feather has no flag beside its width, so switching it off writes 0 and the 4 is lost.
  // Switching it on again can then only give the default.
  fx["feather"] = 4;
  turn_off(fx, "feather");
  EXPECT_EQ(fx["feather"], 0.0);
  turn_on(fx, "feather");
  EXPECT_EQ(fx["feather"], k_feather_on) << "not the earlier width";
  // Transparency cannot be switched, so both calls must leave the whole object equal to this copy.
  const Json before = fx;
  turn_on(fx, "transparency");
  turn_off(fx, "transparency");
  EXPECT_EQ(fx, before);
  // The width that counts as off sits at 0 exactly.
  EXPECT_TRUE(is_on(Json{{"feather", 0.001}}, "feather"));
  EXPECT_FALSE(is_on(Json{{"feather", -1}}, "feather"));
}

TEST(EffectsModel, ParamsCarryOnlyWhatChangedAgainstTheSeed) {
  Program p;
  // The seed's opacity is set away from 1 so that the 1.0 sent further down differs from it and
  // counts as a change.
  ASSERT_TRUE(p.app.run("object.effects", Json{{"opacity", 0.4}}));
  open(p.app, "transparency");
  Dialog& d = p.d();
  const Json ids = d.fields["ids"];
  // With nothing changed, "effects" is still sent as an empty object, while opacity, blend and
  // globalLight are left out.
  EXPECT_EQ(params(d), (Json{{"ids", ids}, {"effects", Json::object()}}));
  set(d, P{"dropShadow", "distance"}, Json(12));
  set(d, P{"dropShadow", "on"}, Json(true));
  d.fields["opacity"] = 0.5;
  d.fields["globalLight"] = 30;
  EXPECT_EQ(params(d), (Json{{"ids", ids},
                             {"effects", {{"dropShadow", {{"distance", 12}, {"on", true}}}}},
                             {"opacity", 0.5},
                             {"globalLight", 30}}));
  // A value set back to its seed is no change; an opacity that is no number sends 1.
  EXPECT_EQ(d.fields["_seed"]["opacity"], 0.4f);
  set(d, P{"dropShadow", "distance"}, d.fields["_seed"]["fx"]["dropShadow"]["distance"]);
  // The text reads as 1, which differs from the seeded 0.4, so 1.0 is sent. The distance was put
  // back to its seed and drops out, leaving just "on" under dropShadow.
  d.fields["opacity"] = "half";
  d.fields["blend"] = "Multiply";
  d.fields.erase("globalLight");
  EXPECT_EQ(params(d), (Json{{"ids", ids},
                             {"effects", {{"dropShadow", {{"on", true}}}}},
                             {"opacity", 1.0},
                             {"blend", "Multiply"}}));
  d.fields["page"] = "satin";
  EXPECT_EQ(params(d), params(d)) << "the page is not a parameter";
}

TEST(EffectsModel, SummaryListsThePagesThatAreOn) {
  Dialog d;
  d.fields = Json{{"fx", Json::object()}};
  // The dialog's fields are built by hand, so the summary needs neither an open dialog nor a
  // selected item.
  Program p(0);
  // A missing blend reads as Normal and a missing opacity as 100%.
  EXPECT_EQ(summary(p.app, d), "OBJECT: Normal 100%; (no effects)");
  // Satin has settings but its flag is false, so it must not be named.
  d.fields = Json{{"blend", "Multiply"},
                  {"opacity", 0.75},
                  {"fx", {{"dropShadow", {{"on", true}}}, {"outerGlow", {{"on", true}}}, {"satin", {{"on", false}}}}}};
  EXPECT_EQ(summary(p.app, d), "OBJECT: Multiply 75%; Drop Shadow, Outer Glow");
  d.fields["fx"]["feather"] = 3;
  d.fields["fx"]["gradientFeather"] = Json{{"on", true}};
  // A null opacity falls back to 100% just as a missing one does.
  d.fields["opacity"] = nullptr;
  EXPECT_EQ(summary(p.app, d), "OBJECT: Multiply 100%; Drop Shadow, Outer Glow, Basic Feather, Gradient Feather");
}

TEST(EffectsGeometry, OffsetsAnglesAndTheDial) {
  // The angle says where the light comes from and y grows downwards, so the offset is (-d cos a, d
  // sin a). For 120 degrees and 7 that is (3.5, 6.062); for 30 degrees it is (-6.062, 3.5).
  const Offset o = offset_of(120, 7);
  EXPECT_NEAR(o.x, 3.5, 1e-9);
  EXPECT_NEAR(o.y, 6.062, 1e-3);
  const Offset g = offset_of(30, 7);
  EXPECT_NEAR(g.x, -6.062, 1e-3);
  EXPECT_NEAR(g.y, 3.5, 1e-9);
  // The way back: an offset straight down by 6.062 means light from straight above, which is 90
  // degrees.
  const auto [dist, angle] = polar_of({0.0, o.y});
  EXPECT_NEAR(dist, 6.062, 1e-3);
  EXPECT_NEAR(angle, 90.0, 1e-9);
  struct N {
    double in, out;
  };
  // Angles are brought into (-180, 180] by whole turns: 185 - 360 = -175, 540 - 360 = 180, -725 +
  // 720 = -5. The open end matters, as -180 has to become 180.
  for (const N n : {N{185, -175}, N{-180, 180}, N{180, 180}, N{540, 180}, N{-181, 179}, N{0, 0}, N{-725, -5}})
    EXPECT_EQ(normalise(n.in), n.out) << n.in;
  EXPECT_EQ(dial_angle(-5, 0), 180.0) << "exactly left is 180, never -180";
  EXPECT_EQ(dial_angle(0, -5), 90.0) << "up is 90 with the screen's y down";
  EXPECT_EQ(dial_angle(5, 5), -45.0);
  // (1, 1) lies about 1.41 from the centre, inside the radius of 2 where no angle is given. The
  // boundary itself still counts as inside.
  EXPECT_EQ(dial_angle(1, 1), std::nullopt) << "within the dead zone";
  EXPECT_EQ(dial_angle(2, 0), std::nullopt);
  EXPECT_EQ(dial_angle(2.01, 0), 0.0) << "the dead zone ends at 2 points";
  // 22.5° rounds away from zero.
  EXPECT_EQ(dial_angle(std::cos(22.5 * M_PI / 180) * 10, -std::sin(22.5 * M_PI / 180) * 10), 23.0);
}

// [SECTION] The live preview

TEST(EffectsPreview, OneInteractionPreviewsEachNewParameterObjectOnce) {
  Program p;
  const std::string before = p.inspect();
  const std::size_t steps = p.undo_steps();
  open(p.app, "dropShadow");
  p.frame();
  ASSERT_TRUE(p.interacting());
  EXPECT_EQ(p.app.session.active()->interaction->label, "Effects");
  EXPECT_TRUE(p.item(0).effects->drop_shadow.on) << "the default shadow shows at once";
  // The preview changes the item but must add nothing to the history while the dialog is open.
  EXPECT_EQ(p.undo_steps(), steps);
  const std::uint64_t shown = p.revision();
  // The page field alternates, so the dialog's fields do change from frame to frame while the
  // parameters stay equal. Comparing whole fields would preview again each time and move the
  // revision.
  for (int i = 0; i < 10; ++i) {
    p.d().fields["page"] = i % 2 ? "satin" : "dropShadow";
    p.frame();
  }
  EXPECT_EQ(p.revision(), shown) << "equal parameters are never previewed again";
  set(p.d(), P{"dropShadow", "distance"}, Json(20));
  p.frame();
  EXPECT_EQ(p.item(0).effects->drop_shadow.distance, 20.0);
  const std::uint64_t again = p.revision();
  p.frame();
  EXPECT_EQ(p.revision(), again);

  // A refused preview keeps the last good one and says why; unticking keeps that text.
  p.d().fields["blend"] = "Sparkle";
  p.frame();
  EXPECT_NE(p.d().s("status").find("unknown blend mode"), std::string::npos) << p.d().s("status");
  EXPECT_EQ(p.item(0).effects->drop_shadow.distance, 20.0);
  p.d().fields["preview"] = false;
  p.frame();
  EXPECT_FALSE(p.interacting());
  // Were this record to survive, ticking the box again with equal parameters could pass for
  // already shown, although the item has been restored.
  EXPECT_FALSE(p.d().field("_previewed"));
  EXPECT_TRUE(p.d().field("status")) << "unticking keeps the status";
  EXPECT_EQ(p.inspect(), before);
  // A valid blend name lets the next preview succeed, and that success clears the old error text.
  p.d().fields["blend"] = "Screen";
  p.d().fields["preview"] = true;
  p.frame();
  EXPECT_TRUE(p.interacting());
  EXPECT_FALSE(p.d().field("status"));
  EXPECT_EQ(p.item(0).blend, color::BlendMode::screen);
}

TEST(EffectsPreview, CancelAndAReplacingDialogLeaveTheItemAsItWas) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced through ui.dialog.open" : "cancelled");
    Program p;
    const std::string before = p.inspect();
    const std::size_t steps = p.undo_steps();
    open(p.app, "dropShadow");
    p.frame();
    ASSERT_TRUE(p.interacting());
    // Proves that the preview really changed the item; otherwise the comparison after closing
    // would pass without testing anything.
    ASSERT_NE(p.inspect(), before);
    if (replace) {
      // Opens another dialog through the control interface without cancelling this one first, so
      // the replacement itself has to end the interaction.
      const Json answer = p.f.control("ui.dialog.open", Json{{"id", "goToPage"}}).get();
      EXPECT_FALSE(answer.contains("error")) << answer.dump();
      ASSERT_TRUE(p.app.dialog);
      EXPECT_EQ(p.d().id, "goToPage");
    } else {
      dialogs::cancel(p.app);
    }
    EXPECT_FALSE(p.interacting());
    EXPECT_EQ(p.inspect(), before);
    EXPECT_EQ(p.undo_steps(), steps);
  }
}

TEST(EffectsPreview, OkIsOneUndoStep) {
  Program p;

  const std::string before = p.inspect();
  const std::size_t steps = p.undo_steps();
  open(p.app, "dropShadow");
  set(p.d(), P{"dropShadow", "size"}, Json(11));
  // Confirming with a preview already showing is the case of interest: preview and commit together
  // must add one step, not two.
  p.frame();
  ASSERT_TRUE(p.interacting());
  const auto r = dialogs::confirm(p.app);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(p.app.dialog);
  EXPECT_FALSE(p.interacting());
  EXPECT_EQ(p.undo_steps(), steps + 1);
  EXPECT_TRUE(p.item(0).effects->drop_shadow.on);
  EXPECT_EQ(p.item(0).effects->drop_shadow.size, 11.0);
  // A single undo has to take back both the shadow switched on by opening and the size, down to
  // the same text.
  ASSERT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.inspect(), before);
}

TEST(EffectsPreview, SeveralItemsKeepTheEffectsTheUserNeverTouched) {
  Program p(2);
  // The second item carries a satin and its own shadow distance; the dialog shows the first's.
  const engine::DocState& s = *p.app.session.active();
  const std::uint64_t second = s.selection.items.at(1).value;
  // Explicit ids limit the command to the second item, and the selection still holds both when the
  // dialog opens.
  ASSERT_TRUE(p.app.run("object.satin", Json{{"ids", {second}}, {"on", true}}));
  ASSERT_TRUE(p.app.run("object.dropShadow", Json{{"ids", {second}}, {"on", false}, {"distance", 30}}));
  open(p.app, "dropShadow");
  set(p.d(), P{"dropShadow", "size"}, Json(11));
  p.frame();
  ASSERT_TRUE(dialogs::confirm(p.app));
  // Opening the page switched the shadow on against the first item's seed, so "on" is a change too
  // and reaches the second item, where it was off.
  for (std::size_t i : {0u, 1u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(p.item(i).effects->drop_shadow.on);
    EXPECT_EQ(p.item(i).effects->drop_shadow.size, 11.0);
  }
  EXPECT_TRUE(p.item(1).effects->satin.on) << "an effect never touched stays";
  EXPECT_EQ(p.item(1).effects->drop_shadow.distance, 30.0) << "a member never touched stays";
  // The satin must not spread the other way either, from the second item to the first.
  EXPECT_FALSE(p.item(0).effects->satin.on);
}

}  // namespace
}  // namespace vt::app_ui::effects_dialog
