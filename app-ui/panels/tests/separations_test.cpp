// The Separations Preview panel: the mode row's commands, the coverage text and the plate pixel
// under the pointer, the ink chips; and on the panel kit with a fixture sheet, the rows in plate
// order with the coverage under the pointer, a row clicked twice, "Separating…" and a failed sheet,
// the limit's drag held to 0..400, the mode row mirrored in Arabic, failures on the status line,
// and no undo step for any of it.

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>

#include "app-ui/app/app.h"
#include "app-ui/canvas/render.h"
#include "app-ui/canvas/separations.h"
#include "app-ui/canvas/view.h"
#include "app-ui/panels/separations.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/tests/panel_kit.h"
#include "engine/separations/separations.h"
#include "engine/session.h"
#include "prepress/ink.h"
#include "ui/access.h"

namespace vt::app_ui::panels::separations {
namespace {

using Json = base::json::Value;
// Not-a-number and infinity have no integer value, and C++ leaves converting them to an integer
// undefined. The tests feed both in as coverages and pointer positions to see them turned away
// before any such conversion.
constexpr double k_nan = std::numeric_limits<double>::quiet_NaN();
constexpr double k_inf = std::numeric_limits<double>::infinity();

// mode_command compares the clicked mode with the setting in force and yields the parameters to
// send; row_command does the same for an ink row, from the ink's name and whether its row is
// already selected.
TEST(Separations, TheModeRowAndTheRowsSendTheirParameters) {
  // The fields are, in order, the on switch, the plate and the ink limit. On with no plate means
  // all inks are shown, and a present limit is what makes the mode Ink Limit.
  const SeparationsSetting off{}, all{true, std::nullopt, std::nullopt}, cyan{true, "Cyan", std::nullopt},
      limited{true, std::nullopt, 280.0f};
  struct Case {
    const SeparationsSetting& now;
    Mode clicked;
    // Empty when the click should send nothing because the clicked mode is already in force.
    std::optional<Json> want;
  };
  // Showing Cyan alone still counts as the Separations mode, so clicking Separations there sends
  // nothing and the chosen plate is kept. A key left out of the parameters keeps its value, so
  // going from a limit of 280 to Separations has to send inkLimit as null, or the limit would
  // stay. Off clears both keys.
  const Case cases[] = {
      {off, Mode::off, std::nullopt},
      {off, Mode::separations, Json{{"plate", "all"}, {"inkLimit", nullptr}}},
      {off, Mode::ink_limit, Json{{"inkLimit", 300}}},
      {all, Mode::separations, std::nullopt},
      {cyan, Mode::separations, std::nullopt},
      {cyan, Mode::off, Json{{"plate", nullptr}, {"inkLimit", nullptr}}},
      {limited, Mode::ink_limit, std::nullopt},
      {limited, Mode::separations, Json{{"plate", "all"}, {"inkLimit", nullptr}}},
      {limited, Mode::off, Json{{"plate", nullptr}, {"inkLimit", nullptr}}},
  };
  for (const Case& c : cases) EXPECT_EQ(mode_command(c.now, c.clicked), c.want) << int(c.clicked);
  // No name stands for the All Inks row, which sends the same thing whether or not it is already
  // selected.
  EXPECT_EQ(row_command(std::nullopt, false), (Json{{"plate", "all"}}));
  EXPECT_EQ(row_command(std::nullopt, true), (Json{{"plate", "all"}}));
  EXPECT_EQ(row_command("Cyan", false), (Json{{"plate", "Cyan"}}));
  EXPECT_EQ(row_command("Cyan", true), (Json{{"plate", "all"}})) << "a second click returns to all inks";
  // The spot's name goes into the parameters byte for byte; the percent sign must not be taken for
  // a format directive.
  EXPECT_EQ(row_command("Gold 871 %d", false), (Json{{"plate", "Gold 871 %d"}}));
}

TEST(Separations, CoverageIsRoundedToWholePercent) {
  // Halves round up, and -0.4 must read as 0% with no minus sign. 140 is not cut to 100, since a
  // total over several inks may well exceed it. A missing or non-finite value gives empty text.
  const std::pair<std::optional<double>, const char*> cases[] = {
      {37.6, "38%"}, {37.5, "38%"}, {37.4, "37%"}, {0.4, "0%"}, {-0.4, "0%"}, {100.0, "100%"},
      {140.0, "140%"}, {std::nullopt, ""}, {k_nan, ""}, {k_inf, ""}};
  for (const auto& [value, want] : cases) EXPECT_EQ(coverage_text(value), want) << value.value_or(-1);
}

// Fills in only the geometry: resolution, size in pixels and the origin in points. There are no
// rasters, as the pixel lookup tested with it is about position alone.
Sheet plain_sheet(float ppi, std::uint32_t width, std::uint32_t height, std::array<double, 2> origin) {
  Sheet s;
  s.plates.ppi = ppi;
  s.plates.width = width;
  s.plates.height = height;
  s.origin = origin;
  return s;
}

// On each axis the pixel is (point - origin) × ppi / 72, rounded down, and it counts only from 0
// up to but not including the plate's size.
TEST(Separations, ThePixelUnderThePointerIsScaledFromTheOriginAndKeptInsideThePlates) {
  using Px = std::optional<std::array<std::uint32_t, 2>>;
  // The same 100 pixels span 48 points at 150 ppi but only 24 at 300, so one point can be inside
  // the first sheet and outside the second.
  const Sheet at150 = plain_sheet(150, 100, 50, {-9, -9}), at300 = plain_sheet(300, 100, 50, {-9, -9});
  struct Case {
    const Sheet& sheet;
    std::array<double, 2> point;
    Px want;
  };
  // At -9.1 the scaled x is about -0.2, which plain truncation would turn into column 0, so the
  // sign has to be tested before the conversion. 1e300 likewise has to be refused while still a
  // floating-point number, because it fits no 32-bit integer.
  const Case cases[] = {
      {at150, {-9, -9}, Px{{0, 0}}},
      {at150, {27, 0}, Px{{75, 18}}},         // 36 × 150/72 = 75; 9 × 150/72 = 18.75
      {at300, {27, 0}, std::nullopt},      // 36 × 300/72 = 150 is past the width of 100...
      {at300, {14.9, 0}, Px{{99, 37}}},    // ...23.9 × 300/72 = 99.58 is the last column
      {at150, {-9.1, 0}, std::nullopt},
      {at150, {0, -9.01}, std::nullopt},
      {at150, {-9 + 100 * 72.0 / 150, 0}, std::nullopt},  // exactly the width
      {at150, {1e300, 0}, std::nullopt},
      {at150, {k_nan, 0}, std::nullopt},
      {at150, {0, k_inf}, std::nullopt},
      {at150, {0, -k_inf}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(coverage_pixel(c.sheet, c.point), c.want) << c.sheet.plates.ppi << " " << c.point[0] << "," << c.point[1];
  // A resolution that is not a number spoils the scaled position even for an ordinary point.
  EXPECT_EQ(coverage_pixel(plain_sheet(k_nan, 100, 50, {0, 0}), {1, 1}), std::nullopt);
  // The point lies on the origin and scales to pixel 0, but with a width of 0 there is no pixel 0
  // to return.
  EXPECT_EQ(coverage_pixel(plain_sheet(72, 0, 0, {0, 0}), {0, 0}), std::nullopt) << "empty plates";
}

// Indices 0 to 3 are Cyan, Magenta, Yellow and Black, present in a new sheet's ink list; added
// spots follow from index 4 in the order they were added.
TEST(Separations, InkChipsAreTheFixedProcessColoursOrTheSpotsOwnClamped) {
  Sheet s;
  ASSERT_TRUE(s.plates.inks.add(prepress::Spot{"White Lab", prepress::LabSpot{100, 0, 0}}));
  ASSERT_TRUE(s.plates.inks.add(prepress::Spot{"Paper", prepress::CmykSpot{{0, 0, 0, 0}}}));
  // These Lab values lie far outside the usual range, so the converted channels do too and must be
  // clamped before they are stored in a byte.
  ASSERT_TRUE(s.plates.inks.add(prepress::Spot{"Beyond", prepress::LabSpot{250, -300, 400}}));
  using C = std::array<std::uint8_t, 4>;
  EXPECT_EQ(ink_color(s, 0), (C{0, 174, 239, 255}));
  EXPECT_EQ(ink_color(s, 1), (C{236, 0, 140, 255}));
  EXPECT_EQ(ink_color(s, 2), (C{255, 242, 0, 255}));
  EXPECT_EQ(ink_color(s, 3), (C{35, 31, 32, 255}));
  // Lab 100, 0, 0 and a CMYK spot with no ink both come out as opaque white, by two different
  // conversions.
  EXPECT_EQ(ink_color(s, 4), (C{255, 255, 255, 255}));
  EXPECT_EQ(ink_color(s, 5), (C{255, 255, 255, 255}));
  const C beyond = ink_color(s, 6);
  EXPECT_EQ(beyond[3], 255);
  EXPECT_EQ(beyond[0], 0) << "a channel below 0 is held at 0";
  // With a and b at 0 the colour is neutral, so the red and green channels must be equal. This
  // overload takes the spot itself and needs no sheet.
  const prepress::Spot mid{"Mid", prepress::LabSpot{50, 0, 0}};
  const C grey = ink_color(mid);
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_NEAR(grey[0], 119, 1) << "L 50 is sRGB 119";
}

// [SECTION] The panel on the kit

/// Cyan, Magenta, Yellow, Black and "Gold 871": at pixel (2, 1) 40 % cyan, 100 % black and 96/255
/// of the spot; "Silver" not separated.
std::shared_ptr<const Sheet> fixture_sheet() {
  auto s = std::make_shared<Sheet>();
  EXPECT_TRUE(s->plates.inks.add(prepress::Spot{"Gold 871", prepress::LabSpot{70, 5, 40}}));
  s->plates.width = 8;
  s->plates.height = 4;
  // At 144 ppi a pixel is half a point wide, so the 8 × 4 plates cover 4 × 2 points, starting at
  // -9, -9.
  s->plates.ppi = 144;
  s->origin = {-9, -9};
  // One raster for each ink in the ink list's order, the four process inks and then the spot, with
  // 8 × 4 = 32 bytes in each.
  s->plates.rasters.assign(5, std::vector<std::uint8_t>(32, 0));
  // Rasters are stored row by row, so pixel (2, 1) is at y × width + x = 10.
  const std::size_t at = 1 * 8 + 2;
  // 255 is full coverage: 102 / 255 is exactly 40 %, and the spot's 96 / 255 is 37.65 %, which the
  // panel rounds to 38%.
  s->plates.rasters[0][at] = 102;
  s->plates.rasters[3][at] = 255;
  s->plates.rasters[4][at] = 96;
  s->plates.unseparated = {"Silver"};
  auto seams = std::make_shared<engine::separations::PlateSeams>();
  // Stands in for the engine's coverage lookup, reading the fixture's rasters directly. It
  // captures nothing, so it stays valid after this function returns.
  seams->coverage_at = [](const engine::separations::Plates& p, std::uint32_t x, std::uint32_t y,
                          std::span<const bool> chosen) -> std::optional<engine::separations::Coverage> {
    EXPECT_TRUE(chosen.empty()) << "the total counts every ink";
    if (x >= p.width || y >= p.height) return std::nullopt;
    engine::separations::Coverage c;
    // The figures are appended in raster order, so c.inks[i] belongs to ink i. The total adds them
    // unrounded: 40 + 100 + 37.65 = 177.65.
    for (const auto& r : p.rasters) {
      c.inks.push_back(float(r[y * p.width + x] * 100.0 / 255.0));
      c.total += c.inks.back();
    }
    return c;
  };
  s->seams = std::move(seams);
  s->spread = 0;
  return s;
}

// Draws the panel alone on the kit with a document open. Tests set the view setting, the stored
// sheet or the pointer record directly, then step frames so that the panel is drawn from them.
struct SeparationsPanel : ::testing::Test {
  kit::PanelKit k;
  void SetUp() override {
    // The body is kept and run again on each frame, so what a test changes shows only after a
    // step.
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      // The child's place and size are fixed because the Arabic test measures the mode row against
      // its edges at x 10 and 310.
      ImGui::BeginChild("panel", {300, 400});
      show(k.app, area);
      // ImGui requires EndChild after BeginChild, whatever BeginChild returned.
      ImGui::EndChild();
    });
    k.open_swatch_document();
    k.app.canvas_rect = ui::Rect{{0, 0}, {800, 600}};
  }
  canvas::separations::Preview& preview() { return k.app.canvas_cache.separations; }
  // Stores a sheet or an error text as the outcome for spread 0 of the active document, so a
  // document must be open. A second put under the same key takes the place of the first.
  void put(canvas::separations::Result result) {
    canvas::separations::Key key;
    key.document_uid = k.app.session.active()->uid;
    key.spread = 0;
    preview().insert(key, std::move(result));
  }
  // Gives a copy of the first node with this label, or nothing. Where a label occurs twice, as
  // "Ink Limit" does once that mode is on, this is the mode label and not the field.
  std::optional<ui::access::Node> node(std::string_view label) {
    for (const ui::access::Node& n : ui::access::nodes(k.harness.tk))
      if (n.label == label) return n;
    return std::nullopt;
  }
  std::size_t history() { return k.app.session.active()->history.undo.size(); }
};

TEST_F(SeparationsPanel, OffShowsTheHintAndEachModeIsOneCommandWithoutAnUndoStep) {
  k.step(2);
  EXPECT_TRUE(k.find("Shows the plates the exported PDF prints."));
  EXPECT_EQ(node("Off")->selected, true);
  EXPECT_FALSE(k.find("All Inks"));
  // The undo count and the revision are noted before the first command and compared after the
  // last, so they cover the whole run of clicks and drags.
  const std::size_t steps = history();
  const std::uint64_t revision = k.app.session.active()->revision;
  (void)k.take_runs();
  ASSERT_TRUE(k.click("Separations"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "view.separations");
  EXPECT_EQ(runs[0].params, (Json{{"plate", "all"}, {"inkLimit", nullptr}}));
  // The kit carries the command out as well as recording it, so the setting itself has changed.
  EXPECT_EQ(k.app.separations, (SeparationsSetting{true, std::nullopt, std::nullopt}));
  k.step(2);
  EXPECT_EQ(node("Separations")->selected, true);
  EXPECT_FALSE(k.find("Shows the plates the exported PDF prints."));
  ASSERT_TRUE(k.click("Ink Limit"));
  k.step(2);
  EXPECT_EQ(k.app.separations.ink_limit, 300.0f);
  const std::optional<ui::access::Node> field = node("Ink Limit");
  ASSERT_TRUE(field);
  // The mode label comes first; the field is the second node of that name.
  std::vector<ui::Rect> named = k.find_all("Ink Limit");
  ASSERT_EQ(named.size(), 2u);
  // Dragging far past either end holds the limit to 0..400, each change one command.
  (void)k.take_runs();
  k.drag(kit::centre(named[1]), {kit::centre(named[1]).x + 300, kit::centre(named[1]).y});
  runs = k.take_runs();
  ASSERT_FALSE(runs.empty());
  for (const kit::Ran& r : runs) EXPECT_EQ(r.id, "view.separations");
  EXPECT_EQ(k.app.separations.ink_limit, 400.0f);
  for (int i = 0; i < 3; ++i) {
    k.step(40);  // past the double-click time, which would make the field a text field
    // The rectangles are looked up again after the frames have been stepped, so the drag starts
    // from where the field is now.
    named = k.find_all("Ink Limit");
    // Three drags of 150 pixels, 450 in all, take the limit from 400 down to 0, where it is held.
    k.drag(kit::centre(named[1]), {kit::centre(named[1]).x - 150, kit::centre(named[1]).y});
  }
  EXPECT_EQ(k.app.separations.ink_limit, 0.0f);
  k.step(2);
  ASSERT_TRUE(k.click("Off"));
  EXPECT_EQ(k.app.separations, SeparationsSetting{});
  EXPECT_EQ(history(), steps) << "a view setting takes no undo step";
  EXPECT_EQ(k.app.session.active()->revision, revision);
}

TEST_F(SeparationsPanel, InArabicTheModeRowRunsFromTheRightAndTheInksKeepTheirNames) {
  // The panel's child spans x 10 to 310.
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    k.app.state.language = language;
    const bool rtl = std::string_view(language) == "ar";
    k.step(2);
    std::vector<ui::Rect> modes;
    for (const char* english : {"Off", "Separations", "Ink Limit"}) {
      // The expected label comes from the same catalogue and language as the panel's, so the
      // lookup works in both passes.
      const std::string shown = k.app.tr(english);
      EXPECT_EQ(shown == english, !rtl) << "the catalogue translates " << english;
      const std::optional<ui::Rect> r = k.find(shown);
      ASSERT_TRUE(r) << english;
      EXPECT_GT(r->width(), 6.0f) << "the label's own width is taken";
      modes.push_back(*r);
    }
    // A selectable reaches over half the item spacing on each side, so neighbours touch.
    for (std::size_t i = 1; i < modes.size(); ++i) {
      // In Arabic each mode must end at or before the left edge of the one before it; in English
      // the order is the reverse.
      if (rtl)
        EXPECT_LE(modes[i].max.x, modes[i - 1].min.x) << i;
      else
        EXPECT_GE(modes[i].min.x, modes[i - 1].max.x) << i;
    }
    // The first mode reaches half the item spacing past the child's edge, the right edge in Arabic
    // and the left one in English.
    const float reach = ImGui::GetStyle().ItemSpacing.x / 2.0f;
    if (rtl)
      EXPECT_NEAR(modes[0].max.x, 310.0f + reach, 0.5f);
    else
      EXPECT_NEAR(modes[0].min.x, 10.0f - reach, 0.5f);
    EXPECT_FLOAT_EQ(modes[1].min.y, modes[0].min.y) << "one row";
    const std::string hint = k.app.tr("Shows the plates the exported PDF prints.");
    EXPECT_TRUE(k.find(hint));
    // Arabic is drawn from a finished layout (shaped, in display order), never handed to the
    // toolkit as it is stored.
    const rtl::LayoutCache& laid_out = rtl::cache_of(k.harness.tk);
    // The layout cache keeps the text in its stored order as the key to look for. In English the
    // hint must be absent, as it is drawn without such a layout.
    EXPECT_EQ(std::ranges::any_of(laid_out.entries, [&](const auto& e) { return e.second.galley->job.text == hint; }),
              rtl);
    // The clicks follow the mirrored places.
    (void)k.take_runs();
    // Clicks by position and not by label, so a row drawn mirrored but with its hit areas left
    // unmirrored would send the wrong mode.
    k.click(kit::centre(modes[1]));
    const std::vector<kit::Ran> runs = k.take_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].params, (Json{{"plate", "all"}, {"inkLimit", nullptr}}));
    // Back to Off for the next language; otherwise the hint would be gone and a click on
    // Separations would send nothing.
    k.app.separations = SeparationsSetting{};
  }
  // The rows keep the process inks' own names in any language.
  k.app.separations = SeparationsSetting{true, std::nullopt, std::nullopt};
  put(fixture_sheet());
  k.step(2);
  EXPECT_TRUE(k.find(k.app.tr("All Inks")));
  EXPECT_FALSE(k.find("All Inks"));
  for (const char* ink : {"Cyan", "Magenta", "Yellow", "Black", "Gold 871"}) EXPECT_TRUE(k.find(ink)) << ink;
}

TEST_F(SeparationsPanel, SeparatingThenTheErrorUnchangedThenTheRows) {
  ASSERT_TRUE(canvas::view::current_spread(k.app)) << "the fixture's view is on its spread";
  k.app.separations = SeparationsSetting{true, std::nullopt, std::nullopt};
  k.step(2);
  EXPECT_TRUE(k.find("Separating\u2026"));
  EXPECT_FALSE(k.find("All Inks"));
  canvas::separations::Key other;
  other.document_uid = k.app.session.active()->uid + 1;
  // Files a good sheet under a different document's uid; the panel must go on waiting instead of
  // showing it.
  preview().insert(other, fixture_sheet());
  k.step(2);
  EXPECT_TRUE(k.find("Separating\u2026")) << "another document's sheet of that spread is not this one's";
  // A failed separation is stored like a sheet, and its text must reach the panel unchanged in
  // place of the waiting line and the rows.
  put(std::unexpected(std::string("plates: not built yet")));
  k.step(2);
  EXPECT_TRUE(k.find("plates: not built yet"));
  EXPECT_FALSE(k.find("Separating\u2026"));
  EXPECT_FALSE(k.find("All Inks"));
  put(fixture_sheet());
  k.step(2);
  // The names come in drawing order and the filter keeps that order, so the comparison also
  // catches a row that is repeated or out of place.
  const std::vector<std::string> names = k.names();
  std::vector<std::string> rows;
  for (const std::string& n : names)
    if (n == "All Inks" || n == "Cyan" || n == "Magenta" || n == "Yellow" || n == "Black" || n == "Gold 871")
      rows.push_back(n);
  EXPECT_EQ(rows, (std::vector<std::string>{"All Inks", "Cyan", "Magenta", "Yellow", "Black", "Gold 871"}));
  EXPECT_TRUE(k.find("Silver (not separated)"));
  EXPECT_EQ(node("All Inks")->selected, true);
  EXPECT_EQ(node("Cyan")->selected, false);
}

TEST_F(SeparationsPanel, TheCoverageUnderThePointerIsReadOnlyOnTheSpreadInViewAndInsideThePlates) {
  k.app.separations = SeparationsSetting{true, std::nullopt, std::nullopt};
  put(fixture_sheet());
  // Each row says its coverage after its label.
  const auto figures = [&] {
    // The step redraws the panel, so the descriptions read below belong to the probe set just
    // before the call.
    k.step(2);
    std::vector<std::string> shown;
    for (const char* row : {"All Inks", "Cyan", "Magenta", "Yellow", "Black", "Gold 871"})
      shown.push_back(node(row).value_or(ui::access::Node{}).description.value_or(""));
    return shown;
  };
  const std::vector<std::string> none(6, "");
  EXPECT_EQ(figures(), none) << "no pointer record";
  // Pixel (2, 1) at 144 dpi: spread point -9 + 2.5 × 0.5, -9 + 1.5 × 0.5.
  preview().probe = std::pair<std::size_t, std::array<double, 2>>{0, {-7.75, -8.25}};
  // The point is 1.25 and 0.75 from the origin; times 144 / 72 that is 2.5 and 1.5, hence pixel
  // (2, 1). The total of 177.65 rounds to 178%.
  EXPECT_EQ(figures(), (std::vector<std::string>{"178%", "40%", "0%", "0%", "100%", "38%"}));
  preview().probe = std::pair<std::size_t, std::array<double, 2>>{1, {-7.75, -8.25}};
  EXPECT_EQ(figures(), none) << "another spread";
  // 4.0 × 2 = 8, one past the last column, which is 7.
  preview().probe = std::pair<std::size_t, std::array<double, 2>>{0, {-9 + 4.0, -8.25}};
  EXPECT_EQ(figures(), none) << "at the plates' width";
  preview().probe = std::pair<std::size_t, std::array<double, 2>>{0, {k_nan, -8.25}};
  EXPECT_EQ(figures(), none);
  // 3.99 × 2 = 7.98 and 1.99 × 2 = 3.98 give pixel (7, 3). It holds no ink, and that must read 0%,
  // unlike the empty text for a pointer off the plates.
  preview().probe = std::pair<std::size_t, std::array<double, 2>>{0, {-9 + 3.99, -9 + 1.99}};
  EXPECT_EQ(figures(), (std::vector<std::string>{"0%", "0%", "0%", "0%", "0%", "0%"})) << "the last pixel";
}

TEST_F(SeparationsPanel, AnInkClickedShowsItAloneAndClickedAgainAllInks) {
  k.app.separations = SeparationsSetting{true, std::nullopt, 280.0f};
  put(fixture_sheet());
  k.step(2);
  EXPECT_EQ(node("All Inks")->selected, true) << "with a limit and no plate, All Inks stays selected";
  const std::size_t steps = history();
  (void)k.take_runs();
  ASSERT_TRUE(k.click("Cyan"));
  std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  // Only the plate is sent, which is why the limit of 280 is still there after both clicks.
  EXPECT_EQ(runs[0].params, (Json{{"plate", "Cyan"}}));
  k.step(2);
  EXPECT_EQ(node("Cyan")->selected, true);
  EXPECT_EQ(node("All Inks")->selected, false);
  ASSERT_TRUE(k.click("Cyan"));
  runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].params, (Json{{"plate", "all"}}));
  // The plate "all" is stored as no plate, the same state the test began in.
  EXPECT_EQ(k.app.separations.plate, std::nullopt);
  EXPECT_EQ(k.app.separations.ink_limit, 280.0f) << "only the keys sent change";
  k.step(2);
  EXPECT_EQ(history(), steps) << "a view setting takes no undo step";
  // A spot's row is found by its name through the sheet.
  k.app.separations.plate = "Gold 871";
  k.step(2);
  EXPECT_EQ(node("Gold 871")->selected, true);
  k.app.separations.plate = "cyan";
  k.step(2);
  EXPECT_EQ(node("Cyan")->selected, true) << "process inks in any case";
}

TEST_F(SeparationsPanel, AFailedCommandGoesToTheStatusLineAndLeavesTheSetting) {
  const SeparationsSetting before{true, "Cyan", 280.0f};
  k.app.separations = before;
  // A number is not a valid plate, so the command fails. The setting must stay whole, and the
  // status line is filled by the time send returns, with no frame stepped.
  send(k.app, Json{{"plate", 4}});
  EXPECT_EQ(k.app.separations, before);
  EXPECT_NE(k.app.state.status.find("Separations Preview: "), std::string::npos) << k.app.state.status;
  EXPECT_NE(k.app.state.status.find("plate"), std::string::npos) << "the command's own text";
}

}  // namespace
}  // namespace vt::app_ui::panels::separations
