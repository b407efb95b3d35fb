// The Glyphs panel: the search rules, the cuts at 1,200 glyphs and at the texture side, the hit
// test far off the grid, the recent list, the texture cache's bound, the list of a crafted
// character map (control characters, surrogates and values past U+10FFFF dropped) and of two
// installed fonts against fontTools; and on the panel kit, a click inserting its glyph and moving
// it to the front, a failed insert keeping the recents, one undo taking an insert back, and right
// to left the captions, the recent row and the search hint standing at the right end.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app-ui/panels/glyphs.h"
#include "app-ui/tests/panel_kit.h"
#include "engine/session.h"
#include "fonts/face.h"
#include "ui/access.h"
#include "ui/textures.h"

namespace vt::app_ui::panels::glyphs {
namespace {

using Json = base::json::Value;

TEST(Glyphs, TheSearchTakesCodePointsCharactersAndHexParts) {
  // Both cases of E and U are here because the character rule tells them apart: "U+" keeps U and
  // leaves u out.
  const std::vector<char32_t> all{U'+', U'0', U'1', U'4', U'9', U'A', U'E', U'U', U'X', U'Y', U'Z',
                                  U'e', U'u', 0xE9, 0x1E9, 0xE90, 0xE9F, 0x1F600};
  struct Case {
    const char* search;
    std::vector<char32_t> want;
  };
  // Two rules add up. A glyph stays if it is one of the characters typed, or if its code matches
  // the hex typed. "E9" keeps 9 and E as characters, then E9, 1E9, E90 and E9F because their hex
  // holds E9. After "U+" the number names one code, so "U+41" adds A and nothing longer.
  // "U+FFFFFFFFF" is beyond every code point and leaves the two characters U and +.
  const Case cases[] = {
      {"U+41", {U'+', U'1', U'4', U'A', U'U'}},  // the character rule holds beside the code point
      {"u+0041", {U'+', U'0', U'1', U'4', U'A', U'u'}},
      {"U+", {U'+', U'U'}},
      {"U+XYZ", {U'+', U'U', U'X', U'Y', U'Z'}},
      {"E9", {U'9', U'E', 0xE9, 0x1E9, 0xE90, 0xE9F}},
      {"\xC3\xA9", {0xE9}},
      {"1F600", {U'0', U'1', 0x1F600}},
      {"U+1F600", {U'+', U'0', U'1', U'U', 0x1F600}},
      {"U+FFFFFFFFF", {U'+', U'U'}},
      {"", all},
  };
  for (const Case& c : cases) EXPECT_EQ(searched(all, c.search), c.want) << c.search;
  EXPECT_EQ(code_label(0xE9), "U+00E9");
  EXPECT_EQ(code_label(0x1F600), "U+1F600");
  EXPECT_EQ(utf8(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(utf8(0xE9), "\xC3\xA9");
}

TEST(Glyphs, TheGridIsCutAt1200AndAtTheTextureSide) {
  struct Case {
    std::size_t listed;
    float width, ppp;
    std::uint32_t max_side;
    Shape want;
  };
  // Expected shapes read as glyphs kept, columns, rows and cell side in pixels. A cell is 30
  // points, so 300 points give 10 columns and 299 give 9, with one column at the least. At 2
  // pixels per point a cell is 60 pixels, and a side of 300 holds 5, which cuts the 10 columns to
  // 5 and 26 glyphs to 25. A side of 360 holds 6 columns, and 26 glyphs then need 5 rows.
  const Case cases[] = {
      {1199, 300.0f, 1.0f, 8192, {1199, 10, 120, 30}},
      {1200, 300.0f, 1.0f, 8192, {1200, 10, 120, 30}},
      {1201, 300.0f, 1.0f, 8192, {1200, 10, 120, 30}},
      {5000, 10.0f, 1.0f, 8192, {273, 1, 273, 30}},  // one column, as many rows as 8192 px hold
      {25, 300.0f, 2.0f, 300, {25, 5, 5, 60}},  // 5 rows and 5 columns of 60 px fit 300 px
      {26, 300.0f, 2.0f, 300, {25, 5, 5, 60}},
      {26, 300.0f, 2.0f, 360, {26, 6, 5, 60}},
      {10, 299.0f, 1.5f, 8192, {10, 9, 2, 45}},
      {0, 300.0f, 1.0f, 8192, {0, 10, 0, 30}},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(c.listed, c.width, c.ppp, c.max_side), c.want) << c.listed << " " << c.max_side;
}

TEST(Glyphs, TheHitTestIsSafeFarOffTheGrid) {
  // 25 glyphs in 10 columns leave the third row with five cells, so column 4 of that row is glyph
  // 24 and column 5 is empty.
  const Shape s{25, 10, 3, 30};
  struct Case {
    ui::Vec2 at;
    std::optional<std::size_t> want;
  };
  // A point left of or above the grid counts as the first column or row, and one to the right as
  // the last column, so x 1e30 gives 9. Below the rows there is no glyph, and a NaN gives none
  // either. The huge values matter because turning an out-of-range float into an integer is
  // undefined in C++.
  const Case cases[] = {
      {{5, 5}, 0},         {{299, 5}, 9},         {{5, 35}, 10},  {{155, 65}, std::nullopt},
      {{145, 65}, 24},     {{-40, -40}, 0},       {{1e30f, 5}, 9}, {{5, 1e30f}, std::nullopt},
      {{-1e30f, -1e30f}, 0}, {{std::nanf(""), 5}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hit(c.at, {0, 0}, s), c.want) << c.at.x << "," << c.at.y;
}

TEST(Glyphs, TheRecentListKeepsTwelveNewestFirst) {
  std::vector<char32_t> recent;
  // Thirteen letters, a to m, go into a list of twelve: m ends in front and a drops out.
  for (char32_t c = U'a'; c < U'a' + 13; ++c) remember(recent, c);
  ASSERT_EQ(recent.size(), k_recent);
  EXPECT_EQ(recent.front(), U'a' + 12);
  EXPECT_EQ(recent.back(), U'b') << "the thirteenth pushes out the oldest";
  // A character already listed moves to the front. The count below shows that no second copy is
  // left behind.
  remember(recent, U'e');
  EXPECT_EQ(recent.front(), U'e');
  EXPECT_EQ(std::ranges::count(recent, U'e'), 1);
  EXPECT_EQ(recent.size(), k_recent);
}

TEST(Glyphs, TheTextureCacheKeepsEachSitesCurrentAndFourSpares) {
  std::vector<ui::TextureId> released;
  {
    // The cache lives in its own scope so that its destructor has run by the time the releases are
    // counted at the end.
    GridTextures cache([&](ui::TextureId t) { released.push_back(t); });
    // Ten textures for one site leave k10 as its current one and k9 to k6 as spares, so 1 to 5 are
    // released, oldest first.
    for (ui::TextureId t = 1; t <= 10; ++t) cache.put(1, "k" + std::to_string(t), t);
    EXPECT_EQ(cache.held(), 1 + GridTextures::k_spare);
    EXPECT_EQ(released, (std::vector<ui::TextureId>{1, 2, 3, 4, 5}));
    cache.put(2, "other", 20);
    EXPECT_EQ(cache.held(), 2 + GridTextures::k_spare) << "another site's current is never a spare";
    // Using a spare makes it the site's current texture again. k1 was released long before, so it
    // is not found and would have to be made anew.
    EXPECT_EQ(cache.use(1, "k7"), 7u) << "a spare comes back";
    EXPECT_EQ(cache.use(1, "k1"), std::nullopt);
    // Twenty more puts on site 1 push its spares out over and over, while the current texture of
    // site 2 has to survive them.
    for (int i = 0; i < 20; ++i) cache.put(1, "typed" + std::to_string(i), 100 + i);
    EXPECT_EQ(cache.use(2, "other"), 20u);
    EXPECT_EQ(cache.held(), 2 + GridTextures::k_spare);
  }
  // Ten numbered textures, one for the other site and twenty typed ones make 31. A smaller count
  // would be a leak, a greater one a double release.
  EXPECT_EQ(released.size(), 31u) << "every texture made is released once the cache goes";
}

std::string run(const std::string& command) {
  // The pointer closes the pipe on every way out. If the pipe cannot be opened it is null, the
  // loop does not run and the result is empty text.
  std::unique_ptr<FILE, int (*)(FILE*)> out(::popen(command.c_str(), "r"), ::pclose);
  std::string text;
  char buf[4096];
  while (out && std::fgets(buf, sizeof buf, out.get())) text += buf;
  return text;
}

// The echo runs only after a successful import, so a missing interpreter and a missing module both
// give something other than "yes".
bool have_fonttools() { return run("/usr/bin/python3 -c 'import fontTools' >/dev/null 2>&1 && echo yes") == "yes\n"; }

fonts::SharedFace face_of(const std::filesystem::path& path, std::uint32_t index = 0) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file's bytes go into a shared buffer that is handed on to the font data, so nothing here
  // has to outlive the call.
  auto bytes = std::make_shared<std::vector<std::byte>>(raw.size());
  std::memcpy(bytes->data(), raw.data(), raw.size());
  return fonts::make_face(fonts::FontData::shared(std::move(bytes)), {}, index, "Test", "Regular", {});
}

TEST(Glyphs, ACraftedCharacterMapGivesNoControlCharacterAndNoSurrogate) {
  if (!have_fonttools()) GTEST_SKIP() << "fontTools is missing (Debian package python3-fonttools)";
  // The process id keeps test runs that go on at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vt_glyphs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path font = dir / "crafted.ttf", script = dir / "make.py";
  std::ofstream(script) << R"(import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import cmap_format_12
names = [".notdef", "a"]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({0x41: "a"})
pen = TTGlyphPen(None)
pen.moveTo((100, 0)); pen.lineTo((100, 700)); pen.lineTo((500, 700)); pen.closePath()
fb.setupGlyf({".notdef": TTGlyphPen(None).glyph(), "a": pen.glyph()})
fb.setupHorizontalMetrics({n: (600, 0) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Crafted", "styleName": "Regular"})
fb.setupOS2(); fb.setupPost()
t = cmap_format_12(12); t.platformID = 3; t.platEncID = 10; t.language = 0
t.cmap = {0x01: "a", 0x41: "a", 0x85: "a", 0xD800: "a", 0xDFFF: "a", 0xE9: "a", 0x10FFFF: "a", 0x110000: "a"}
fb.font["cmap"].tables = [t]
fb.save(sys.argv[1])
)";
  // The script prints nothing when it succeeds. Its error output is joined to the normal output,
  // so a failure shows Python's own message here.
  ASSERT_EQ(run("/usr/bin/python3 '" + script.string() + "' '" + font.string() + "' 2>&1"), "");
  const fonts::SharedFace face = face_of(font);
  ASSERT_TRUE(face);
  const std::vector<std::pair<char32_t, std::uint32_t>> mapped = face->chars();
  // Used for the failure message alone: it tells whether the face itself reports surrogates or
  // drops them before `listed` sees them.
  const bool reads_surrogates = std::ranges::any_of(mapped, [](const auto& m) { return m.first == 0xD800; });
  // Of the eight codes mapped, 01 and 85 are control characters, D800 and DFFF are surrogates and
  // 110000 lies past the last code point. That leaves three, in rising order.
  EXPECT_EQ(listed(mapped), (std::vector<char32_t>{0x41, 0xE9, 0x10FFFF}))
      << "read " << mapped.size() << " mappings" << (reads_surrogates ? " with surrogates" : "");
  std::filesystem::remove_all(dir);
}

TEST(Glyphs, TheListOfInstalledFontsMatchesFontToolsBestCharacterMap) {
  if (!have_fonttools()) GTEST_SKIP() << "fontTools is missing (Debian package python3-fonttools)";
  struct Case {
    const char* path;
    std::uint32_t index;
  };
  for (const Case c : {Case{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
                       Case{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0}}) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(std::filesystem::exists(c.path)) << "a test dependency's font is missing";
    // The Python side leaves out the control ranges 00 to 1F and 7F to 9F and sorts the rest, the
    // same form `listed` is expected to give.
    const std::string out = run(
        "/usr/bin/python3 -c \"import sys; from fontTools.ttLib import TTFont; "
        "f = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]), lazy=True); "
        "print(' '.join(str(c) for c in sorted(f.getBestCmap()) if not (c <= 0x1F or 0x7F <= c <= 0x9F)))\" '" +
        std::string(c.path) + "' " + std::to_string(c.index));
    std::vector<char32_t> want;
    std::istringstream in(out);
    for (std::uint32_t v; in >> v;) want.push_back(char32_t(v));
    // A failed script would leave the list empty or short, so the size is checked before the two
    // lists are compared.
    ASSERT_GT(want.size(), 1000u);
    const fonts::SharedFace face = face_of(c.path, c.index);
    ASSERT_TRUE(face);
    EXPECT_EQ(listed(face->chars()), want);
  }
}

struct GlyphsPanel : ::testing::Test {
  kit::PanelKit k;
  ui::FakeTextures store;
  void SetUp() override {
    // The toolkit holds a bare pointer to `store`. Members are destroyed in reverse order, so the
    // store goes before the kit, and `TearDown` has to take the pointer away first.
    k.harness.tk.set_textures(&store);
    k.body([this](ui::Area& area) {
      ImGui::SetCursorScreenPos({10, 10});
      ImGui::BeginChild("panel", {320, 560});
      show(k.app, area);
      // The list is copied before `EndChild`, since afterwards the current window is the parent
      // again and its draw list is another one.
      const ImDrawList& list = *ImGui::GetWindowDrawList();
      drawn.assign(list.VtxBuffer.begin(), list.VtxBuffer.end());
      ImGui::EndChild();
    });
  }
  /// The panel window's vertices of the last pass.
  std::vector<ImDrawVert> drawn;
  void TearDown() override {
    // Temporary memory is cleared while the store is still set, so whatever it holds can still
    // reach the store as it goes.
    k.harness.tk.memory().clear_temporary();
    k.harness.tk.set_textures(nullptr);
  }
  // A copy of the panel's state, or a default one before the panel has run. Changes to it count
  // only once they are written back with `set_temporary`.
  State state() { return k.harness.tk.memory().temporary_or(ui::MemoryId::of("glyphs_panel"), State{}); }
  /// Clicks the grid's cell of `c` (searched for first, so it is the first cell).
  void click_glyph(const char* search) {
    // The whole state is read, changed and written back, so the recents and the font stay as they
    // were.
    State s = state();
    s.search = search;
    k.harness.tk.memory().set_temporary(ui::MemoryId::of("glyphs_panel"), s);
    k.step(2);
    const std::optional<ui::Rect> cells = k.find("glyph_grid");
    ASSERT_TRUE(cells);
    k.step(30);  // apart from any click before
    // 15 points in from the corner is the middle of the first 30-point cell.
    k.click(ui::Vec2{cells->min.x + 15.0f, cells->min.y + 15.0f});
  }
};

TEST_F(GlyphsPanel, AClickInsertsTheGlyphAndPutsItFirst) {
  k.open_swatch_document();
  k.text_frame({100, 100, 400, 200}, "Hi");
  k.step(2);
  EXPECT_EQ(state().family, "Source Serif 4") << "the caret's font";
  // Finds the caption by its fixed ending, as the number before it changes with the search.
  const auto count_line = [&] {
    for (const std::string& n : k.names())
      if (n.ends_with("glyphs — click to insert at the text cursor")) return n;
    return std::string();
  };
  EXPECT_NE(count_line(), "0 glyphs — click to insert at the text cursor");
  (void)k.take_runs();
  click_glyph("\xC3\xA9");
  std::vector<kit::Ran> runs = k.take_runs();
  // Exactly one run: a click must not insert twice, and drawing the panel must not run commands of
  // its own.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].id, "text.insert");
  EXPECT_EQ(runs[0].params, (Json{{"text", "\xC3\xA9"}, {"raw", true}}));
  ASSERT_TRUE(runs[0].outcome.has_value());
  EXPECT_EQ(state().recent, (std::vector<char32_t>{0xE9}));
  EXPECT_EQ(count_line(), "1 glyphs — click to insert at the text cursor");
  // A second glyph goes in front of the first, which gives the next step an older entry to click.
  click_glyph("\xC3\x9F");
  EXPECT_EQ(state().recent, (std::vector<char32_t>{0xDF, 0xE9}));
  // The recent row's button inserts too, and moves its glyph to the front.
  k.step(30);
  ASSERT_TRUE(k.click("U+00E9"));
  EXPECT_EQ(state().recent, (std::vector<char32_t>{0xE9, 0xDF}));
  EXPECT_NE(k.document_json().find("Hi\xC3\xA9\xC3\x9F\xC3\xA9"), std::string::npos);
  ASSERT_TRUE(k.app.run("edit.undo", Json::object()));
  // The quote after the text is the JSON string's end, which proves that the last é went and the
  // two inserts before it stayed.
  EXPECT_NE(k.document_json().find("Hi\xC3\xA9\xC3\x9F\""), std::string::npos) << "one undo takes one insert back";
  // Three textures in use and four spares allow seven at the most.
  EXPECT_LE(store.count(), 3u + GridTextures::k_spare) << "two recents and the grid, and the spares";
}

TEST_F(GlyphsPanel, RightToLeftTheCaptionsAndTheSearchHintStandAtTheRightEnd) {
  k.open_swatch_document();
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    const bool arabic = std::string_view(language) == "ar";
    k.app.state.language = language;
    State s = state();
    // One recent gives the row a single button to measure, and the empty search makes the field
    // draw its hint.
    s.recent = {0xE9};
    s.search.clear();
    k.harness.tk.memory().set_temporary(ui::MemoryId::of("glyphs_panel"), s);
    k.step(2);
    // The panel's child spans x 10 to 330.
    const std::optional<ui::Rect> recent = k.find(k.app.tr("Recently Used"));
    ASSERT_TRUE(recent);
    const std::optional<ui::Rect> button = k.find("U+00E9");
    ASSERT_TRUE(button);
    const std::optional<ui::Rect> field = k.find(k.app.tr("Search: character or U+code"));
    ASSERT_TRUE(field);
    // The hint's glyphs: what the empty field holds that is not its white frame.
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const ImDrawVert& v : drawn)
      if ((v.uv.x != white.x || v.uv.y != white.y) && v.pos.x >= field->min.x && v.pos.x <= field->max.x &&
          v.pos.y >= field->min.y && v.pos.y <= field->max.y) {
        lo = std::min(lo, v.pos.x);
        hi = std::max(hi, v.pos.x);
      }
    // Without any glyph vertex `lo` stays at its greatest and `hi` at its least value, and this
    // fails.
    ASSERT_LT(lo, hi) << "no hint drawn";
    if (arabic) {
      // 330 is the panel's right edge and 170 its middle, so the caption both ends at the right
      // edge and keeps to the right half.
      EXPECT_NEAR(recent->max.x, 330.0f, 1.0f);
      EXPECT_GT(recent->min.x, 170.0f);
      EXPECT_NEAR(button->max.x, 330.0f, 1.0f) << "the recent row flows from the right";
      EXPECT_GT(lo, field->min.x + 20.0f);
      EXPECT_GT(hi, field->max.x - 20.0f);
    } else {
      EXPECT_NEAR(recent->min.x, 10.0f, 1.0f);
      EXPECT_LT(recent->max.x, 170.0f);
      EXPECT_NEAR(button->min.x, 10.0f, 1.0f);
      EXPECT_LT(lo, field->min.x + 20.0f);
      EXPECT_LT(hi, field->max.x - 20.0f);
    }
  }
}

TEST_F(GlyphsPanel, AFailedInsertKeepsTheRecentsAndSaysGlyphs) {
  // No text frame is made here, so there is no insertion point and the insert has to fail. The
  // font shown still has a family and a style.
  k.open_swatch_document();
  k.step(2);
  EXPECT_EQ(state().family, "Source Serif 4");
  EXPECT_EQ(state().style, "Regular");
  click_glyph("U+41");
  const std::vector<kit::Ran> runs = k.take_runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].outcome.has_value());
  // The glyph joins the recents after a successful insert, so a refused one leaves the list empty.
  EXPECT_TRUE(state().recent.empty());
  EXPECT_TRUE(k.app.state.status.starts_with("Glyphs: ")) << k.app.state.status;
}

TEST_F(GlyphsPanel, TypingASearchKeepsTheTexturesBounded) {
  k.open_swatch_document();
  k.step(2);
  const std::size_t before = store.count();
  // Ten different searches, each drawn for one frame, as fast typing would do. With no recents one
  // grid is current, so at most five textures may remain.
  for (const char* s : {"A", "AB", "ABC", "0", "00", "004", "0041", "E", "E9", "U+E9"}) {
    State st = state();
    st.search = s;
    k.harness.tk.memory().set_temporary(ui::MemoryId::of("glyphs_panel"), st);
    k.step(1);
  }
  EXPECT_GE(before, 1u);
  EXPECT_LE(store.count(), 1u + GridTextures::k_spare);
}

}  // namespace
}  // namespace vt::app_ui::panels::glyphs
