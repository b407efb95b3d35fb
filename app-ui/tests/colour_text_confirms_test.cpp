// OK in the Color Theme, Color Settings and Object Layer Options dialogs, the style deletions and
// the local paragraph dialogs: the parameters sent, each dialog's ending, and colour settings
// reaching the interface state and both canvas pictures in the same step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/commands_kit.h"
#include "app-ui/tests/recording_kit.h"
#include "color/settings.h"
#include "doc/document.h"
#include "doc/graphic.h"
#include "engine/families.h"
#include "render/tests/pdf_oracles.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using commands_kit::seen;

/// The program's commands, with "type.para" and "object.layerOptions" recorded.
const engine::Registry& colour_text_registry() {
  // Built at the first call and kept until the program ends, because the fixture's options hold
  // only a pointer to it.
  static const engine::Registry r =
      commands_kit::ahead_of_program({VT_KIT_RECORDER("type.para"), VT_KIT_RECORDER("object.layerOptions")});
  return r;
}

// The base constructor clears the record of seen commands and starts the app; only then can the
// Letter document be made, which gives the commands an active document to work on.
struct ColourTextKit : commands_kit::Fixture {
  ColourTextKit() : Fixture(commands_kit::Options{.commands = &colour_text_registry()}) { letter(); }
  // Opens and confirms with no frame in between, so no dialog body is drawn that could alter the
  // given fields. The result is that of confirm, whether or not the dialog stayed open.
  Outcome ok_in(std::string_view id, Json fields) {
    open_dialog(app(), std::string(id), std::move(fields));
    return confirm(app());
  }
};

/// The active colour settings put back after the test.
struct SettingsBack {
  color::ColorSettings before = color::active_settings();
  ~SettingsBack() { EXPECT_TRUE(color::set_active(before)); }
};

TEST(ColourConfirms, ColorSettingsReachTheInterfaceStateAndDropBothPicturesInOneStep) {
  // Declared before the fixture and so destroyed after it: the settings are put back once the app
  // is gone.
  SettingsBack restore;
  ColourTextKit c;
  VellumtroveApp& app = c.app();
  // The parked cache is optional and has to be filled by hand before the test can see it being
  // dropped.
  app.parked_canvas_cache.emplace(canvas::render::CanvasCache{}, std::nullopt);
  // Marks both pictures as shown without rendering anything. No frame runs in this test, so a
  // picture missing afterwards was dropped by OK itself.
  const auto drawn = [&] {
    app.canvas_cache.shown = canvas::render::TextureState{};
    app.parked_canvas_cache->first.shown = canvas::render::TextureState{};
  };
  drawn();
  const Outcome r = c.ok_in("colorSettings", Json{{"rgb", std::string(color::k_adobe_rgb_space)},
                                                  {"cmyk", std::string(color::k_generic_cmyk_space)},
                                                  {"intent", "perceptual"},
                                                  {"bpc", false}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(app.dialog);
  const color::ColorSettings wanted{std::string(color::k_adobe_rgb_space), std::string(color::k_generic_cmyk_space),
                                    false, color::Intent::perceptual};
  EXPECT_EQ(color::active_settings(), wanted);
  ASSERT_TRUE(app.state.color_settings);
  EXPECT_EQ(*app.state.color_settings, wanted) << "saved with the interface state";
  EXPECT_FALSE(app.canvas_cache.shown) << "the next canvas frame renders afresh instead of drawing";
  EXPECT_FALSE(app.parked_canvas_cache->first.shown) << "the other pane too";

  // A refused setting closes the dialog and leaves the settings, their copy and the pictures alone.
  drawn();
  // Only the intent is unreadable. Both colour spaces and "bpc" are valid and differ from the
  // settings in force, so a change applied halfway would show in the comparisons below.
  const Outcome bad = c.ok_in("colorSettings", Json{{"rgb", std::string(color::k_srgb_space)},
                                                    {"cmyk", std::string(color::k_fogra39_space)},
                                                    {"intent", "brightest"},
                                                    {"bpc", true}});
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("brightest"), std::string::npos) << bad.error();
  EXPECT_FALSE(app.dialog);
  EXPECT_EQ(color::active_settings(), wanted);
  EXPECT_EQ(*app.state.color_settings, wanted);
  EXPECT_TRUE(app.canvas_cache.shown);
  EXPECT_TRUE(app.parked_canvas_cache->first.shown);
}

TEST(ColourConfirms, ColorThemeStaysOpenWithTheMessageOnARefusal) {
  ColourTextKit c;
  // There are no "colors" here, which is what gets refused. The message goes into the dialog's own
  // "status" field, next to what the user entered.
  const Outcome bad = c.ok_in("colorTheme", Json{{"name", "Dusk"}});
  ASSERT_FALSE(bad);
  ASSERT_TRUE(c.app().dialog) << "kept open";
  EXPECT_EQ(c.app().dialog->s("status"), bad.error());
  EXPECT_EQ(c.app().dialog->s("name"), "Dusk") << "the user's fields kept";

  // Kept as a number, not a reference, because the next OK changes the swatches it is compared
  // with.
  const std::size_t swatches = c.app().session.active()->doc->swatches->size();
  const Outcome r = c.ok_in("colorTheme", Json{{"name", "Dusk"}, {"colors", {"#203040", "#ff8800"}}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(c.app().dialog);
  EXPECT_GT(c.app().session.active()->doc->swatches->size(), swatches);
}

TEST(ColourConfirms, ObjectLayerOptionsHideTheLayersSwitchedOffUnlessDefaultsAreChosen) {
  ColourTextKit c;
  const Json two = Json::array({Json{{"name", "Base"}, {"visible", true}}, Json{{"name", "Notes"}, {"visible", false}}});
  struct Case {
    Json fields;
    Json sent;
  };
  // Without a true or false "useDefaults", the list decides: a real array of layers counts as a
  // choice and gives false, while a missing list, or one that is no array, gives true. When
  // defaults are chosen nothing is sent as hidden, even with "Notes" switched off.
  const std::vector<Case> cases = {
      {Json{{"layers", two}}, Json{{"hidden", {"Notes"}}, {"useDefaults", false}}},
      {Json{{"layers", two}, {"useDefaults", true}}, Json{{"hidden", Json::array()}, {"useDefaults", true}}},
      {Json::object(), Json{{"hidden", Json::array()}, {"useDefaults", true}}},
      // Only false hides; a nameless layer is sent as null; "useDefaults" that is no flag is not a choice.
      {Json{{"layers", {Json{{"visible", 0}}, Json{{"visible", nullptr}}, Json{{"visible", false}}}},
            {"useDefaults", "yes"}},
       Json{{"hidden", {nullptr}}, {"useDefaults", false}}},
      {Json{{"layers", "Base"}}, Json{{"hidden", Json::array()}, {"useDefaults", true}}},
  };
  for (const Case& k : cases) {
    const Outcome r = c.ok_in("layerOptions", k.fields);
    EXPECT_TRUE(r) << k.fields.dump();
    EXPECT_FALSE(c.app().dialog);
    EXPECT_EQ(seen().last["object.layerOptions"], k.sent) << k.fields.dump();
  }
  // One run for each OK. Comparing the last parameters alone would not notice a command sent
  // twice.
  EXPECT_EQ(seen().count("object.layerOptions"), int(cases.size()));
}

// Object Layer Options… over the program's own rows: the dialog opens with the placed PDF's layers
// and OK with one of them unticked hides it in the item.
TEST(ColourConfirms, ObjectLayerOptionsOpensWithThePdfsLayersAndHidesTheUntickedOne) {
  // The real registry is needed here, since the recording one would only note the layer options
  // and leave the item unchanged.
  commands_kit::Fixture c(commands_kit::Options{.commands = &engine::command_registry()});
  c.letter(1);
  engine::DocState& state = *c.app().session.active();
  doc::Document& d = state.doc.make_mut();
  doc::Asset a;
  a.id = doc::AssetId{d.alloc()};
  a.name = "layers.pdf";
  a.mime = "application/pdf";
  a.bytes = base::Shared<doc::Bytes>(test_pdf::to_bytes(test_pdf::layered_pdf()));
  // Copied out before the asset is moved into the document, because the frame's graphic needs the
  // id later.
  const doc::AssetId asset = a.id;
  d.assets.make_mut().emplace(asset, base::Shared<doc::Asset>(std::move(a)));
  const auto made = c.app().session.execute("frame.create", Json{{"rect", {0, 0, 200, 100}}});
  ASSERT_TRUE(made);
  const doc::ItemId id{(*made)["id"].get<std::uint64_t>()};
  // The document is asked for again instead of reusing d, as the command in between may have
  // changed which copy the state holds. The graphic is put in directly, so no file has to be
  // placed from disk.
  state.doc.make_mut().update_item(id, [&](doc::Item& item) {
    doc::Graphic g;
    g.asset = asset;
    g.size = {200, 100};
    item.content.kind = std::move(g);
  });
  state.selection = doc::Selection::of_items({id});

  ASSERT_TRUE(c.app().run("app.layerOptions", Json::object()));
  ASSERT_TRUE(c.app().dialog);
  EXPECT_EQ(c.app().dialog->id, "layerOptions");
  // A copy, edited below and then written back into the dialog's fields; changing it alone would
  // not reach OK.
  Json layers = *c.app().dialog->field("layers");
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]["name"], "Red");
  EXPECT_EQ(layers[1]["visible"], false) << "Blue is off by the file's default";
  // As the body records a click on Red's box.
  layers[0]["visible"] = false;
  c.app().dialog->fields["layers"] = layers;
  // A true value here would make OK send no hidden layers at all, and the unticked box would be
  // lost.
  c.app().dialog->fields["useDefaults"] = false;
  const Outcome r = confirm(c.app());
  ASSERT_TRUE(r) << r.error();
  const doc::Item& item = *c.app().session.active()->doc->item(id);
  // The item stores the full list of hidden layers, not just the difference from the file: Red
  // from the click, and Blue because it was already off when the dialog opened.
  EXPECT_EQ(item.extras->pdf_hidden_layers, (std::vector<std::string>{"Red", "Blue"}));
  EXPECT_TRUE(item.extras->pdf_layer_override);
  // Opened again, an item with a choice of its own keeps it when OK changes nothing.
  ASSERT_TRUE(c.app().run("app.layerOptions", Json::object()));
  EXPECT_EQ(c.app().dialog->fields["useDefaults"], false);
  ASSERT_TRUE(confirm(c.app()));
  EXPECT_TRUE(c.app().session.active()->doc->item(id)->extras->pdf_layer_override);
  // Nothing placed selected: the menu entry answers the engine's refusal.
  c.app().session.active()->selection = doc::Selection::of_items({});
  EXPECT_FALSE(c.app().run("app.layerOptions", Json::object()));
}

TEST(TextStyleConfirms, DeletionsNameTheirFallbackAndCloseOnAReplacementThatIsGone) {
  ColourTextKit c;
  c.ok("style.paragraph.create", Json{{"name", "Body"}});
  // Made and then deleted, so the dialog below names a replacement that did exist once, as when a
  // style disappears while the dialog is open.
  c.ok("style.paragraph.create", Json{{"name", "Gone"}});
  c.ok("style.character.create", Json{{"name", "Strong"}});
  c.ok("style.paragraph.delete", Json{{"name", "Gone"}});

  const Outcome gone = c.ok_in("deleteParagraphStyle", Json{{"name", "Body"}, {"replaceWith", "Gone"}});
  ASSERT_FALSE(gone);
  EXPECT_NE(gone.error().find("Gone"), std::string::npos) << gone.error();
  EXPECT_FALSE(c.app().dialog) << "closed on failure";
  const doc::Document& doc = *c.app().session.active()->doc;
  EXPECT_TRUE(doc.styles->para("Body")) << "nothing deleted";

  EXPECT_TRUE(c.ok_in("deleteParagraphStyle", Json{{"name", "Body"}, {"replaceWith", ""}}));
  // Looked up afresh, since the deletion changed the document and the reference taken above was
  // meant for the state before it.
  EXPECT_FALSE(c.app().session.active()->doc->styles->para("Body"));
  EXPECT_TRUE(c.ok_in("deleteCharacterStyle", Json{{"name", "Strong"}}));
  EXPECT_FALSE(c.app().session.active()->doc->styles->char_style("Strong"));
  EXPECT_FALSE(c.app().dialog);
}

TEST(TextStyleConfirms, LocalParagraphDialogsSendOnlyTheAttributesTheyHold) {
  ColourTextKit c;
  struct Case {
    std::string id;
    Json fields;
    Json attrs;  ///< null: nothing runs
  };
  // In "paragraphLocal" only keys starting with "p." count, and the prefix is cut off:
  // "p.borderOn" is sent as "borderOn", while "c.size" and a bare "p." are dropped. In
  // "paragraphRules" the dot must directly follow the family name, so "ruleBelow.on" becomes "on"
  // inside "ruleBelow", but "ruleAboveOn" and "ruleAboveX.on" match nothing.
  const std::vector<Case> cases = {
      {"paragraphLocal", Json{{"status", "x"}, {"name", "y"}}, nullptr},
      {"paragraphLocal",
       Json{{"p.borderOn", true}, {"p.shadingTint", "40"}, {"c.size", 12}, {"p.", 1}},
       Json{{"borderOn", true}, {"shadingTint", "40"}}},
      {"paragraphRules", Json{{"ruleAboveOn", true}, {"status", ""}}, nullptr},
      // Values go as they stand, an unreadable weight included: the command judges it.
      {"paragraphRules", Json{{"ruleBelow.on", true}, {"ruleBelow.weight", "nan"}},
       Json{{"ruleBelow", {{"on", true}, {"weight", "nan"}}}}},
      {"paragraphRules", Json{{"ruleAbove.offset", 3}, {"ruleBelow.color", "Black"}, {"ruleAboveX.on", true}},
       Json{{"ruleAbove", {{"offset", 3}}}, {"ruleBelow", {{"color", "Black"}}}}},
  };
  for (const Case& k : cases) {
    // The recorder counts across all the cases, so each one is judged by the difference it makes.
    const int before = seen().count("type.para");
    const Outcome r = c.ok_in(k.id, k.fields);
    ASSERT_TRUE(r) << k.id << " " << k.fields.dump() << ": " << r.error();
    EXPECT_FALSE(c.app().dialog);
    if (k.attrs.is_null()) {
      // Having nothing to send is a success with a null answer, not an error, and the dialog still
      // closes.
      EXPECT_EQ(*r, Json(nullptr));
      EXPECT_EQ(seen().count("type.para"), before) << k.fields.dump();
    } else {
      EXPECT_EQ(seen().count("type.para"), before + 1) << k.fields.dump();
      EXPECT_EQ(seen().last["type.para"], (Json{{"attrs", k.attrs}})) << k.fields.dump();
    }
  }
  // Both keys end in "ruleAbove.on" with opposite values. Only the one under the given base may be
  // read, so the result must be true.
  Dialog d;
  d.fields = Json{{"head.ruleAbove.on", true}, {"ruleAbove.on", false}};
  EXPECT_EQ(rule_edits(d, "head.", "ruleAbove"), (Json{{"on", true}})) << "the base names the family";
}

// The last rows that waited for their modules now reach them: none answers for its own id.
TEST(PendingConfirms, TheLastWaitingRowsReachTheirModules) {
  ColourTextKit c;
  EXPECT_TRUE(pending_confirms().empty());
  for (const std::string_view id : {"findFont", "updateLink", "ruby"}) {
    // With empty fields a module may well refuse, and that is accepted. Only the placeholder
    // message for the dialog's own id fails the test; r is tested first because error() may be
    // read only on a failure.
    const Outcome r = c.ok_in(id, Json::object());
    EXPECT_TRUE(r || r.error() != fmt::format("`{}` is not built yet", id)) << id;
  }
}

}  // namespace
}  // namespace vt::app_ui::dialogs
