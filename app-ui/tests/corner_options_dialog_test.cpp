// Corner Options over a real session: seeding from the first selected frame, the link step, the
// argument object (only changed corners, null for the rest), its messages, and the preview and OK
// as one undo step that leaves every other corner of each object as it was.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "app-ui/dialogs/layout_dialogs.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/app_kit.h"
#include "base/json.h"
#include "engine/families.h"
#include "engine/session.h"
#include "ui/tests/harness.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// A "cmd:" id that has body and confirm rows of its own, so the generic command form never draws
// or confirms it.
constexpr const char* k_id = "cmd:object.cornerOptions";

// Builds a corner in the form the command takes and document.inspect returns. The size is a plain
// number in points, so 12.0 here matches the field text "12 pt".
Json corner(const char* shape, double size) { return Json{{"shape", shape}, {"size", size}}; }

// One app with a document and the toolkit that draws the dialog. `app` refers into `f`, so it must
// stay declared after it: members are initialised in declaration order.
struct Program {
  app_ui::kit::AppFixture f{engine::command_registry(), engine::program_seams(), Services{}};
  VellumtroveApp& app = *f.app;
  ui::testing::Harness h;

  /// A Letter document in points with two frames, both selected, the first listed first.
  Program() {
    EXPECT_TRUE(app.run("file.new", Json{{"preset", "Letter"}, {"units", "points"}}));
    EXPECT_TRUE(app.run("frame.create", Json{{"spread", 0}, {"rect", {100, 100, 150, 140}}}));
    EXPECT_TRUE(app.run("frame.create", Json{{"spread", 0}, {"rect", {300, 100, 350, 140}}}));
    EXPECT_TRUE(app.run("edit.selectAll", Json::object()));
  }
  // Inspects the document anew on each call and covers only the first spread, so a value read
  // before an edit stays as it was and can be compared later.
  Json items() { return (*app.session.execute("document.inspect", Json::object()))["spreads"][0]["items"]; }
  // Null means the object has no corners of its own, which is how a plain frame reads.
  Json corners(std::size_t i) { return items()[i].value("corners", Json(nullptr)); }
  // No ids are passed, so the command works on the selection, which is both frames unless a test
  // changes it.
  void set_corners(Json corners) { EXPECT_TRUE(app.run("object.cornerOptions", Json{{"corners", std::move(corners)}})); }
  // Valid only while a dialog is open; a successful confirm leaves `app.dialog` empty.
  Dialog& d() { return *app.dialog; }
  // Draws one frame after opening, so the dialog's body has run before a test reads the fields.
  void open() {
    open_dialog(app, k_id, Json::object());
    frame();
  }
  void frame() {
    h.frame({}, [&] { corner_options_dialog(app, h.tk, d()); });
  }
  // Writes the field directly, then draws a frame so the body can react: copying the edit to
  // linked corners, or updating the preview.
  void set(const std::string& key, Json value) {
    d().fields[key] = std::move(value);
    frame();
  }
  // Each corner as "size/shape" in corner order. The size is the field's text as typed, so an edit
  // to "3" shows as "3/inset", without a unit.
  std::vector<std::string> sizes() {
    std::vector<std::string> out;
    for (const auto& [size, shape] : corner_fields(d())) out.push_back(size + "/" + shape);
    return out;
  }
};

TEST(CornerOptionsSeed, OpensFromTheFirstSelectedObjectLinkedOnlyWhenAllFourAgree) {
  struct Case {
    const char* what;
    Json corners;  // given to the selection before opening; null leaves the frames plain
    std::vector<std::string> seeded;
    bool linked;
  };
  const Json twelve = corner("rounded", 12.0);
  // Plain frames seed as four equal "0 pt/none" corners, so they count as agreeing and open
  // linked. One differing shape is enough to open unlinked, even with all sizes equal.
  const std::vector<Case> cases = {
      {"plain frames", nullptr, {"0 pt/none", "0 pt/none", "0 pt/none", "0 pt/none"}, true},
      {"four rounded 12", Json::array({twelve, twelve, twelve, twelve}),
       {"12 pt/rounded", "12 pt/rounded", "12 pt/rounded", "12 pt/rounded"}, true},
      {"one bevel", Json::array({twelve, twelve, corner("bevel", 12.0), twelve}),
       {"12 pt/rounded", "12 pt/rounded", "12 pt/bevel", "12 pt/rounded"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new program for each case, since corners set for one would otherwise be seeded into the
    // next.
    Program p;
    if (!c.corners.is_null()) p.set_corners(c.corners);
    p.open();
    EXPECT_EQ(p.sizes(), c.seeded);
    EXPECT_EQ(p.d().b("link"), c.linked);
    // Nothing changed: every corner goes as null, so each object keeps its own.
    EXPECT_EQ(corner_options_params(p.d()), (Json{{"corners", Json::array({nullptr, nullptr, nullptr, nullptr})}}));
  }
}

TEST(CornerOptionsSeed, TheFirstObjectInSelectionOrderWinsAndSeedingHappensOnce) {
  Program p;
  // Only the second frame gets the inset corners, so the seed shows which object was read.
  const Json ids = Json::array({p.items()[1]["id"]});
  EXPECT_TRUE(p.app.run("object.cornerOptions", Json{{"shape", "inset"}, {"size", 6.0}, {"ids", ids}}));
  // Puts the second frame first in the selection, against document order.
  EXPECT_TRUE(p.app.run("selection.set", Json{{"ids", Json::array({p.items()[1]["id"], p.items()[0]["id"]})}}));
  p.open();
  EXPECT_EQ(p.sizes()[0], "6 pt/inset");
  ASSERT_TRUE(p.d().b("link"));
  // The corners are linked, so one edit reaches all four. A later frame must not seed again, or
  // "3" would turn back into "6 pt".
  p.set("size0", "3");
  EXPECT_EQ(p.sizes(), (std::vector<std::string>(4, "3/inset")));
  // A size without a unit is in points, and the last corner is sent although only the first was
  // edited.
  EXPECT_EQ((*corner_options_params(p.d()))["corners"][3], corner("inset", 3.0));
}

TEST(CornerOptionsLink, UnlinkedSendsOnlyTheEditedCornerAndLinkedCopiesIt) {
  Program p;
  // Four different shapes and sizes, so any unwanted copy between corners is visible.
  p.set_corners(Json::array({corner("bevel", 5.0), corner("inset", 6.0), corner("fancy", 7.0), corner("rounded", 8.0)}));
  p.open();
  ASSERT_FALSE(p.d().b("link"));
  p.set("size0", "20 pt");
  EXPECT_EQ(p.sizes()[1], "6 pt/inset") << "unlinked, nothing is copied";
  EXPECT_EQ(corner_options_params(p.d()),
            (Json{{"corners", Json::array({corner("bevel", 20.0), nullptr, nullptr, nullptr})}}));
  // Typed back to its seed, the corner stays touched and is still sent.
  p.set("size0", "5 pt");
  EXPECT_EQ((*corner_options_params(p.d()))["corners"][0], corner("bevel", 5.0));

  // Linking alone does not equalise; the next edit of any corner is copied to all four.
  p.set("link", true);
  EXPECT_EQ(p.sizes()[2], "7 pt/fancy");
  // Editing the shape copies the whole corner: the others take its "7 pt" as well, replacing 5, 6
  // and 8.
  p.set("shape2", "inverseRounded");
  EXPECT_EQ(p.sizes(), (std::vector<std::string>(4, "7 pt/inverseRounded")));
  EXPECT_EQ(corner_options_params(p.d()),
            (Json{{"corners", Json::array({corner("inverseRounded", 7.0), corner("inverseRounded", 7.0),
                                           corner("inverseRounded", 7.0), corner("inverseRounded", 7.0)})}}));
}

TEST(CornerOptionsParams, SizesAndShapesThatDoNotReadAreRefusedWithTheirText) {
  struct Case {
    const char* key;
    Json value;
    std::string message;  // empty: accepted
  };
  // The refused value follows this text: typed text as it stands, other values as JSON. The shape
  // message uses JSON for text too, hence the quotes around "round" but not around 3.
  const std::string size = "Enter a valid corner size, e.g. 12 or 3 mm: ";
  const std::vector<Case> cases = {
      {"size2", "abc", size + "abc"},
      {"size2", "-1", size + "-1"},
      {"size1", -0.5, size + "-0.5"},
      {"size3", "inf", size + "inf"},
      {"size0", true, size + "true"},
      {"size2", "0", ""},
      {"size2", "1 mm", ""},
      {"size1", 4.5, ""},
      {"shape1", "round", "Choose a corner shape: \"round\" isn't one"},
      {"shape3", 3, "Choose a corner shape: 3 isn't one"},
      {"shape0", "fancy", ""},
  };
  Program p;
  p.open();
  // Each case edits its own copy of the seeded dialog, so one bad field can't cause the next
  // case's error.
  const Dialog seeded = p.d();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    Dialog d = seeded;
    d.fields[c.key] = c.value;
    const auto r = corner_options_params(d);
    if (c.message.empty()) {
      ASSERT_TRUE(r) << r.error();
      // The key's last character is the corner's index: "size2" gives '2' - '0' = 2. An untouched
      // corner would be null here, not an object.
      EXPECT_TRUE((*r)["corners"][std::size_t(std::string_view(c.key).back() - '0')].is_object()) << "the edited corner is sent";
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.message);
    }
  }
  Dialog gone = seeded;
  gone.fields.erase("shape2");
  EXPECT_EQ((*corner_options_params(gone))["corners"][2], corner("none", 0.0)) << "an absent shape is none";
  // One millimetre is 72 / 25.4, about 2.8346 points; the tolerance allows for rounding in the
  // division.
  EXPECT_NEAR((*corner_options_params([&] {
                Dialog mm = seeded;
                mm.fields["size1"] = "1 mm";
                return mm;
              }()))["corners"][1]["size"].get<double>(),
              72.0 / 25.4, 1e-9);
}

TEST(CornerOptionsConfirm, PreviewThenOkIsOneUndoStepKeepingTheOtherCornersOfEachObject) {
  Program p;
  p.set_corners(Json::array({corner("bevel", 5.0), corner("inset", 6.0), corner("fancy", 7.0), corner("rounded", 8.0)}));
  // Makes the frames differ in one corner, so a confirm that wrote the first frame's corners to
  // both would be noticed.
  EXPECT_TRUE(p.app.run("object.cornerOptions",
                        Json{{"corners", Json::array({nullptr, corner("none", 0.0), nullptr, nullptr})},
                             {"ids", Json::array({p.items()[1]["id"]})}}));
  const Json first = p.corners(0), second = p.corners(1);
  // Taken before opening, so entries made by the setup don't count and one left behind by the
  // preview would.
  const std::size_t undo = p.app.session.active()->history.undo.size();
  p.open();
  p.set("size3", "30 pt");
  p.set("preview", true);
  ASSERT_TRUE(p.d().field("_previewed")) << p.d().s("status");
  EXPECT_EQ(p.corners(0)[3], corner("rounded", 30.0)) << "the preview shows in the document";

  const auto r = confirm(p.app);
  ASSERT_TRUE(r) << r.error();
  p.f.frame();
  EXPECT_FALSE(p.app.dialog);
  EXPECT_EQ(p.app.session.active()->history.undo.size(), undo + 1);
  // The expected corners are the old ones with only index 3 replaced, separately for each frame.
  Json want_first = first, want_second = second;
  want_first[3] = corner("rounded", 30.0);
  want_second[3] = corner("rounded", 30.0);
  EXPECT_EQ(p.corners(0), want_first);
  EXPECT_EQ(p.corners(1), want_second) << "the second frame keeps its own plain top right";
  // A single undo must take back the preview and the OK together, for both frames.
  EXPECT_TRUE(p.app.run("edit.undo", Json::object()));
  EXPECT_EQ(p.corners(0), first);
  EXPECT_EQ(p.corners(1), second);
}

TEST(CornerOptionsConfirm, ABadSizeOrNoDocumentPutsTheDialogBackWithTheMessage) {
  Program p;
  p.open();
  // The preview meets the bad size first and puts the message in the status; confirming then fails
  // with the same text.
  p.set("size1", "abc");
  p.set("preview", true);
  EXPECT_EQ(p.d().s("status"), "Enter a valid corner size, e.g. 12 or 3 mm: abc");
  const auto bad = confirm(p.app);
  ASSERT_FALSE(bad);
  ASSERT_TRUE(p.app.dialog);
  EXPECT_EQ(p.d().s("status"), "Enter a valid corner size, e.g. 12 or 3 mm: abc");
  EXPECT_FALSE(p.d().field("_previewed"));
  EXPECT_TRUE(p.corners(0).is_null()) << "nothing was sent";

  // A second app without a document. No frame is drawn before the confirm and no sizes are passed,
  // so the first size is refused with nothing after the colon.
  app_ui::kit::AppFixture empty{engine::command_registry(), engine::program_seams(), Services{}};
  open_dialog(*empty.app, k_id, Json::object());
  const auto none = confirm(*empty.app);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Enter a valid corner size, e.g. 12 or 3 mm: ");
}

}  // namespace
}  // namespace vt::app_ui::dialogs
