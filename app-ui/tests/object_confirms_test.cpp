// OK in the QR code, frame fitting, polygon settings, import options, load styles and new
// workspace dialogs: the parameters each builds from its fields, read through stand-ins of the
// commands ahead of the program's own, and the dialog closing with the command's answer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app-ui/dialogs/confirm.h"
#include "app-ui/dialogs/dialog.h"
#include "app-ui/dialogs/open.h"
#include "app-ui/tests/commands_kit.h"
#include "app-ui/tests/recording_kit.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;
using commands_kit::seen;

// Built on the first call and kept for the whole run, since the fixtures hold its address. The
// recorders are placed before the program's commands, so these five ids are caught and their
// parameters stored in `seen()`; other ids, such as "file.new", still do their real work.
const engine::Registry& recording() {
  static const engine::Registry r = commands_kit::ahead_of_program(
      {VT_KIT_RECORDER("object.qrCode"), VT_KIT_RECORDER("object.fittingOptions"), VT_KIT_RECORDER("tool.polygonSettings"),
       VT_KIT_RECORDER("style.load"), VT_KIT_RECORDER("file.place")});
  return r;
}

// Opens a real three-page Letter document through the recording registry, so the dialogs have
// something to act on.
struct Confirms : commands_kit::Fixture {
  explicit Confirms(bool facing = false) : Fixture(commands_kit::Options{.commands = &recording()}) {
    ok("file.new", {{"preset", "Letter"}, {"pages", 3}, {"facingPages", facing}});
  }
  /// OK in the dialog `id` opened with `fields`: the parameters its command was given.
  Json sent(std::string_view id, std::string_view command, Json fields) {
    open_dialog(app(), std::string(id), std::move(fields));
    const Outcome r = confirm(app());
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error());
    EXPECT_FALSE(app().dialog) << id << " closes";
    // Hands back the parameters most recently recorded for this command, as a copy that tests can
    // edit.
    return seen().last[std::string(command)];
  }
};

TEST(ObjectConfirms, FittingAndPolygonFieldsReadWithTheirFallbacks) {
  Confirms c;
  const Json fitting = c.sent("fittingOptions", "object.fittingOptions",
                              Json{{"autoFit", true}, {"fitting", "fitProportionally"}, {"cropTop", "12"},
                                   {"cropLeft", 5}, {"cropBottom", "1p"}, {"cropRight", "x"}});
  // The crop goes out as top, left, bottom, right: "12" is 12, the JSON number 5 is dropped to 0,
  // "1p" is 12 points and the unreadable "x" is 0.
  EXPECT_EQ(fitting, (Json{{"autoFit", true}, {"fitting", "fitProportionally"}, {"align", 4}, {"crop", {12.0, 0.0, 12.0, 0.0}}}))
      << "align absent is the centre; a JSON number is no typed crop, bare text numbers are points";
  struct Case {
    Json align;
    std::uint64_t sent;
  };
  // The alignment runs from 0 to 8. -2 is raised to 0, "7.9" loses its fraction, "nan" ends at 0,
  // and a word that is no number falls back to the centre, 4.
  for (const Case& k : std::vector<Case>{{-2, 0}, {"7.9", 7}, {"nan", 0}, {"centre", 4}, {8, 8}})
    EXPECT_EQ(c.sent("fittingOptions", "object.fittingOptions", Json{{"align", k.align}})["align"], k.sent) << k.align;

  EXPECT_EQ(c.sent("polygonSettings", "tool.polygonSettings", Json{{"sides", "7.9"}, {"starInset", "25"}}),
            (Json{{"sides", 7}, {"starInset", 25.0}}));
  EXPECT_EQ(c.sent("polygonSettings", "tool.polygonSettings", Json::object()), (Json{{"sides", 6}, {"starInset", 0.0}}));
}

TEST(ObjectConfirms, QrCodeTakesTheCurrentPagesCornerOnlyWithNothingSelected) {
  // Facing pages: page 3 stands right of page 2 on the second spread.
  Confirms c(true);
  // Pages count from zero, so 2 is the third page.
  c.app().seams.current_page = [](const VellumtroveApp&) { return std::optional<std::size_t>(2); };
  const engine::DocState& d = *c.app().session.active();
  const auto loc = d.doc->page_loc(2);
  ASSERT_TRUE(loc);
  // The page's offset within its spread. It has to be above zero, or the test could not tell page
  // coordinates from spread coordinates.
  const double x = d.doc->spread(doc::SpreadRef::doc_spread(loc->spread))->pages[loc->page].x;
  ASSERT_GT(x, 0.0) << "the page stands right of its spread's first";
  const Json fields{{"kind", "url"}, {"url", "https://example.org"}};
  Json placed = c.sent("qrCode", "object.qrCode", fields);
  // A square of 144 points a side, 36 points in from the page's corner. The rectangle is in spread
  // coordinates, hence the page's `x` added to both sides.
  EXPECT_EQ(placed["rect"], Json::array({x + 36, 36, x + 180, 180}));
  EXPECT_EQ(placed["spread"], loc->spread);
  EXPECT_EQ(placed["url"], "https://example.org") << "every field goes as it is";

  const Json made = c.ok("frame.create", {{"spread", 0}, {"rect", {10, 10, 50, 50}}});
  c.app().session.active()->selection = doc::Selection::of_items({doc::ItemId{made["id"].get<std::uint64_t>()}});
  // Apart from the position, the parameters must be identical, so the earlier answer serves as the
  // expected one.
  placed.erase("rect");
  placed.erase("spread");
  EXPECT_EQ(c.sent("qrCode", "object.qrCode", fields), placed) << "the command works on the selection";

  // The program's own command makes the code in that square, on the current page.
  commands_kit::Fixture program;
  program.letter();
  program.app().seams.current_page = [](const VellumtroveApp&) { return std::optional<std::size_t>(0); };
  open_dialog(program.app(), "qrCode", Json{{"type", "url"}, {"content", " https://example.org "}});
  const Outcome r = confirm(program.app());
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(program.app().dialog);
  const engine::DocState& state = *program.app().session.active();
  ASSERT_EQ(state.selection.items.size(), 1u);
  const doc::Item* code = state.doc->item(state.selection.items.front());
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(std::string_view(code->name), "QR code: https://example.org");
  const geom::Rect b = code->bounds();
  // The square runs from 36 to 180, so its middle is (36 + 180) / 2 = 108.
  EXPECT_NEAR((b.x0 + b.x1) / 2, 108.0, 1e-9) << "centred in the square 36 points in";
  EXPECT_NEAR((b.y0 + b.y1) / 2, 108.0, 1e-9);
  EXPECT_LT(b.x1 - b.x0, 144.0) << "inside its quiet zone";
}

TEST(ObjectConfirms, LoadStylesSendsTheCheckedNamesAndImportOptionsPlaces) {
  Confirms c;
  const Json list = Json::array({Json{{"name", "Body"}, {"on", true}}, Json{{"name", "Head"}, {"on", false}},
                                 Json{{"name", "Caption"}}, Json{{"on", true}}, Json{{"name", 3}}});
  // An entry without "on" counts as checked. Entries with no name, or with a name that is not
  // text, are left out. The missing character list is sent as an empty array.
  EXPECT_EQ(c.sent("loadStyles", "style.load", Json{{"path", "/x.vtd"}, {"paragraph", list}, {"conflicts", "rename"}}),
            (Json{{"path", "/x.vtd"}, {"paragraph", {"Body", "Caption"}}, {"character", Json::array()}, {"conflicts", "rename"}}));

  const Json placed = c.sent("importOptions", "file.place",
                             Json{{"path", "/t.txt"}, {"removeStyles", true}, {"styleConflicts", "useDocument"}});
  EXPECT_EQ(placed["path"], "/t.txt");
  EXPECT_EQ(placed["removeStyles"], true);
  EXPECT_EQ(placed["styleConflicts"], "useDocument");
  EXPECT_EQ(placed["styleMap"], Json::object()) << "no map given";
}

TEST(ObjectConfirms, NewWorkspaceSavesTheNamedWorkspaceAndAFailureIsAnswered) {
  Confirms c;
  // This id is not among the recorders, so the workspace really is stored in the app's state.
  open_dialog(c.app(), "newWorkspace", Json{{"name", "Lean"}, {"panelLocations", false}});
  ASSERT_TRUE(confirm(c.app()));
  ASSERT_FALSE(c.app().state.custom_workspaces.empty());
  EXPECT_EQ(c.app().state.custom_workspaces.back().name, "Lean");
  EXPECT_FALSE(c.app().dialog);

  // Makes the recorder answer with this error in place of success.
  seen().fail["style.load"] = "no such file";
  open_dialog(c.app(), "loadStyles", Json{{"path", "/missing"}});
  const Outcome r = confirm(c.app());
  // `seen()` is shared between tests, so the failure is cleared before the assertions, which could
  // end the test early and leave it set.
  seen().fail.clear();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("no such file"), std::string::npos) << r.error();
  EXPECT_FALSE(c.app().dialog) << "closed with the error";
}

}  // namespace
}  // namespace vt::app_ui::dialogs
