// The interface fonts over the pinned installed fonts (pinned_fonts.h).

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <rapidcheck.h>

#include "app-ui/tests/pinned_fonts.h"
#include "app-ui/kit/rtl/rtl.h"
#include "app-ui/kit/theme/fonts.h"
#include "app-ui/kit/widgets/num_field.h"
#include "app-ui/kit/widgets/widgets.h"
#include "base/utf8.h"
#include "fonts/builtin.h"
#include "fonts/face.h"
#include "fonts/tables.h"
#include "ui/combo.h"
#include "ui/field.h"
#include "ui/imgui_toolkit.h"
#include "ui/null_toolkit.h"

namespace vt::app_ui::theme {
namespace {

namespace fs = std::filesystem;

using pinned::k_dejavu;
using pinned::k_noto;
using pinned::k_noto_cjk;
using pinned::read_file;

// Returns the command's standard output, or an empty string when popen fails: the null handle
// skips both the read loop and pclose. The exit status is dropped, so callers must judge success
// from the text itself, as the strtod check on the oracle's output does.
std::string run(const std::string& command) {
  std::string out;
  if (std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose); p) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
  }
  return out;
}

fonts::FontDb& pinned_db() { return pinned::db(); }
ToolkitFaces pinned_toolkit() { return pinned::toolkit(); }

// The search runs once, on the first call, and its result is kept for the process. The tests that
// compare counts, owners or byte pointers therefore see the same fonts in the same order.
const std::vector<SystemFont>& pinned_system() {
  static const std::vector<SystemFont> fonts = installed_ui_fonts(pinned_db(), fonts::k_plait_fonts);
  return fonts;
}

// [SECTION] Pure rules

TEST(ThemeFonts, CjkScriptComparesTheCodeExactly) {
  // Only the codes written exactly so have a script of their own. A different case, an unlisted
  // region or a trailing space falls back to Jpan, just as a non-CJK language or an empty code
  // does.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"zh", "Hans"},   {"zh-cn", "Hans"}, {"zh-hans", "Hans"}, {"zh-tw", "Hant"}, {"zh-hk", "Hant"},
      {"zh-hant", "Hant"}, {"ko", "Kore"}, {"ja", "Jpan"},      {"de", "Jpan"},    {"", "Jpan"},
      {"zh-Hant", "Jpan"}, {"ZH", "Jpan"}, {"ko-kr", "Jpan"},   {"zh ", "Jpan"},
  };
  for (const auto& [language, script] : cases) {
    SCOPED_TRACE(std::string(language));
    EXPECT_EQ(cjk_script(language), script);
  }
}

TEST(ThemeFonts, VerticalTweakAlignsTheAscentAndCentresTheHeight) {
  // The fields are units per em, ascent, descent (negative below the baseline) and line gap. With
  // A as ascent/em and H as (ascent - descent + gap)/em, the expected offset is A(ui) - (A(f) +
  // (H(ui) - H(f)) / 2), held within -0.5 to 0.5 em. A positive offset moves the face down. Here A
  // is 1.024 and H is 1.424.
  const fonts::LineMetrics ui{1000, 1024, -400, 0};
  // The same metrics at another em: no offset.
  EXPECT_NEAR(vertical_tweak(ui, fonts::LineMetrics{2000, 2048, -800, 0}), 0.0f, 1e-6);
  // A lower ascent of the same height: moved down by the difference.
  EXPECT_NEAR(vertical_tweak(ui, fonts::LineMetrics{1000, 924, -500, 0}), 0.1f, 1e-6);
  // A taller face: half its extra height goes above, half below.
  EXPECT_NEAR(vertical_tweak(ui, fonts::LineMetrics{1000, 1024, -600, 0}), 0.1f, 1e-6);
  // Both sides of the clamp.
  EXPECT_EQ(vertical_tweak(ui, fonts::LineMetrics{1000, 3000, -400, 0}), -0.5f);
  // Here A is -2 and H is (-2000 + 4000) / 1000 = 2, so the raw offset is 1.024 - (-2 - 0.288) =
  // 3.312, which the clamp cuts to 0.5.
  EXPECT_EQ(vertical_tweak(ui, fonts::LineMetrics{1000, -2000, -4000, 0}), 0.5f);
  // An unclamped negative case: A is 1.524 and H is 1.924, so the offset is 1.024 - (1.524 - 0.25)
  // = -0.25.
  EXPECT_NEAR(vertical_tweak(ui, fonts::LineMetrics{1000, 1524, -400, 0}), -0.25f, 1e-6);
  // Unknown or not finite.
  EXPECT_EQ(vertical_tweak(std::nullopt, ui), 0.0f);
  EXPECT_EQ(vertical_tweak(ui, std::nullopt), 0.0f);
  // An infinite ascent makes both A and H infinite, and the formula then subtracts infinity from
  // infinity, which gives NaN. A range clamp alone does not remove NaN, so such metrics have to
  // end in a plain 0. EXPECT_EQ would also fail on a NaN result, since NaN equals nothing.
  EXPECT_EQ(vertical_tweak(ui, fonts::LineMetrics{1000, INFINITY, -400, 0}), 0.0f);
  EXPECT_EQ(vertical_tweak(ui, fonts::LineMetrics{1000, NAN, -400, 0}), 0.0f);
}

// Sets only the family and the script, which are what the order of a chain depends on. The face,
// bytes and tweak keep their defaults, so these entries are good for checking names and not for
// drawing.
SystemFont fake(std::string family, std::string script) {
  SystemFont f;
  f.family = std::move(family);
  f.script = std::move(script);
  return f;
}

TEST(ThemeFonts, FamiliesPutTheLanguagesCjkScriptFirst) {
  const std::vector<SystemFont> system = {fake("J", "Jpan"), fake("S", "Hans"), fake("T", "Hant"),
                                          fake("K", "Kore"), fake("Ta", "Taml"), fake("G", "Geor"),
                                          fake("A", "Arab")};
  ToolkitFaces toolkit;
  toolkit.proportional.emplace_back("dejavu-sans", ui::FontFile{});
  toolkit.monospace.emplace_back("dejavu-sans-mono", ui::FontFile{});
  // The language's own CJK script moves to the front of the system fonts and the rest keep their
  // relative order. For Hant the list J, S, T, K becomes T, J, S, K. Scripts outside CJK stay
  // behind in the order they were found.
  const std::vector<std::string> tail_j = {"system-J", "system-S", "system-T", "system-K",
                                           "system-Ta", "system-G", "system-A"};
  const std::vector<std::string> tail_s = {"system-S", "system-J", "system-T", "system-K",
                                           "system-Ta", "system-G", "system-A"};
  const std::vector<std::string> tail_t = {"system-T", "system-J", "system-S", "system-K",
                                           "system-Ta", "system-G", "system-A"};
  const auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Georgian and Arabic have fonts in the list, yet their languages do not move them: only a CJK
  // script changes places. "zh-Hant" gets the Japanese order because the code is compared with its
  // case.
  const std::pair<std::string_view, const std::vector<std::string>*> cases[] = {
      {"de", &tail_j}, {"ja", &tail_j}, {"ka", &tail_j}, {"ar", &tail_j},
      {"zh", &tail_s}, {"zh-tw", &tail_t}, {"zh-Hant", &tail_j},
  };
  for (const auto& [language, tail] : cases) {
    SCOPED_TRACE(std::string(language));
    const ui::FontDefinitions d = font_definitions(toolkit, system, language);
    EXPECT_EQ(d.families.at("proportional"), with({"ui", "dejavu-sans"}, *tail));
    EXPECT_EQ(d.families.at("monospace"), with({"mono", "dejavu-sans-mono"}, *tail));
    // The styled families keep the regular "ui" face right behind their own, so a character
    // missing from the semibold or italic face is still drawn by the interface font before any
    // toolkit or system face is tried.
    EXPECT_EQ(d.families.at("semibold"), with({"ui-semibold", "ui", "dejavu-sans"}, *tail));
    EXPECT_EQ(d.families.at("italic"), with({"ui-italic", "ui", "dejavu-sans"}, *tail));
    EXPECT_EQ(d.families.at("arabic"), d.families.at("proportional"));
    EXPECT_EQ(d.families.at("arabic-semibold"), d.families.at("semibold"));
    EXPECT_EQ(d.families.size(), 6u);
  }
  // Before the scan: the program's faces and the toolkit's alone.
  const ui::FontDefinitions early = font_definitions(toolkit, {}, "ja");
  EXPECT_EQ(early.families.at("proportional"), (std::vector<std::string>{"ui", "dejavu-sans"}));
  // Four faces of the program (ui, ui-semibold, ui-italic, mono) and the two toolkit faces passed
  // in. An entry more would mean that a system font got in without a scan.
  EXPECT_EQ(early.data.size(), 6u);
  // The exact sizes pin which builds of the fonts are carried, so replacing a font file means
  // changing these numbers with it.
  EXPECT_EQ(early.data.at("ui").bytes.size(), 431'196u);
  EXPECT_EQ(early.data.at("ui-semibold").bytes.size(), 425'904u);
  // Comparing the pointers shows two things at once: the right slot of the built-in table was
  // chosen, and its bytes are used in place, not copied. The slot number depends on the table's
  // order, which is why the style at the same index is checked next.
  EXPECT_EQ(early.data.at("ui-italic").bytes.data(), fonts::built_in_fonts()[3].data());
  EXPECT_EQ(fonts::k_built_in_fonts[3].style, "Italic");
  // Debian's JetBrains Mono, which the program carries, is another build than 270,224 bytes.
  EXPECT_EQ(early.data.at("mono").bytes.data(), fonts::built_in_fonts()[12].data());
  EXPECT_EQ(fonts::k_built_in_fonts[12].family, "JetBrains Mono");
}

TEST(ThemeFonts, TheArabicFamiliesAreBakedAsTheirEquals) {
  EXPECT_EQ(font_family(k_arabic), "proportional");
  EXPECT_EQ(font_family(k_arabic_semibold), k_semibold);
  EXPECT_EQ(font_family("monospace"), "monospace");
  EXPECT_EQ(semibold(15.0f), (FontChoice{k_semibold, 15.0f}));
  // The Arabic families have the same chains as proportional and semibold, and font_family sends
  // them there. Listing them among the baked sizes would put the same glyphs in the atlas a second
  // time.
  for (const auto& [family, points] : k_baked_sizes) EXPECT_FALSE(family.starts_with("arabic"));
}

// [SECTION] Installed fonts

TEST(ThemeFonts, EachScriptGroupTakesItsFirstInstalledCandidate) {
  // Both the choice and the order are checked, since got is compared as a whole list. The order
  // matters beyond this test: font_definitions builds the tail of each chain from it, and the
  // owner checks below rely on the four CJK groups coming first.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Jpan", "Noto Sans CJK JP"},   {"Hans", "Noto Sans CJK SC"},   {"Hant", "Noto Sans CJK TC"},
      {"Kore", "Noto Sans CJK KR"},   {"Taml", "Noto Sans Tamil"},    {"Deva", "Noto Sans Devanagari"},
      {"Beng", "Noto Sans Bengali"},  {"Gujr", "Noto Sans Gujarati"}, {"Guru", "Noto Sans Gurmukhi"},
      {"Knda", "Noto Sans Kannada"},  {"Mlym", "Noto Sans Malayalam"}, {"Telu", "Noto Sans Telugu"},
      {"Orya", "Noto Sans Oriya"},    {"Sinh", "Noto Sans Sinhala"},  {"Thai", "Noto Sans Thai"},
      {"Khmr", "Noto Sans Khmer"},    {"Laoo", "Noto Sans Lao"},      {"Mymr", "Noto Sans Myanmar"},
      {"Hebr", "Noto Sans Hebrew"},   {"Armn", "Noto Sans Armenian"}, {"Geor", "Noto Sans Georgian"},
      {"Ethi", "Noto Sans Ethiopic"}, {"Arab", "Noto Sans Arabic"},   {"Zsym", "Noto Sans Symbols2"},
  };
  std::vector<std::pair<std::string, std::string>> got;
  for (const SystemFont& f : pinned_system()) got.emplace_back(f.script, f.family);
  EXPECT_EQ(got, expected);
  // The four CJK groups are faces of one collection, read once.
  const auto& s = pinned_system();
  ASSERT_GE(s.size(), 4u);
  std::set<std::uint32_t> indexes;
  for (std::size_t i = 0; i < 4; ++i) {
    // The same owner and the same start address mean that the collection was read into memory
    // once. The faces are told apart only by their index, so the four indexes must differ.
    EXPECT_EQ(s[i].data.owner(), s[0].data.owner());
    EXPECT_EQ(s[i].data.bytes().data(), s[0].data.bytes().data());
    indexes.insert(s[i].index);
  }
  // Without this check four null owners would also compare equal, and the sharing would look
  // proven when nothing was held.
  EXPECT_NE(s[0].data.owner(), nullptr);
  EXPECT_EQ(indexes.size(), 4u);
}

TEST(ThemeFonts, TheSearchReadsTheRegularFacesAloneAndLoadsNoFamily) {
  // The interface keeps what the search reads for the whole run, so a family's other weights (20 MB
  // a weight for the CJK collections) must stay unread.
  const std::unique_ptr<fonts::FontDb> db = pinned::new_db();
  // A database of its own is needed: the shared one may already have families loaded by another
  // test, which would make the is_loaded check below depend on the order of the tests.
  const std::vector<SystemFont> found = installed_ui_fonts(*db, fonts::k_plait_fonts);
  // An empty result would pass the loop below without checking anything, so the count is compared
  // first.
  ASSERT_EQ(found.size(), pinned_system().size());
  for (const SystemFont& f : found) {
    EXPECT_EQ(f.face->style(), "Regular") << f.family;
    EXPECT_FALSE(db->is_loaded(f.family)) << f.family;
  }
}

TEST(ThemeFonts, TheToolkitsFacesAreFoundBeforeAnyScan) {
  // fontconfig's cache names the files; the database's catalogue is not needed.
  auto db = pinned::new_db(false);
  const ToolkitFaces faces = installed_toolkit_faces(*db);
  EXPECT_FALSE(db->system_fonts_cataloged());
  ASSERT_EQ(faces.proportional.size(), 1u);
  ASSERT_EQ(faces.monospace.size(), 1u);
  EXPECT_EQ(faces.proportional[0].first, "dejavu-sans");
  EXPECT_EQ(faces.monospace[0].first, "dejavu-sans-mono");
  // The upright regular faces, not Bold, Oblique or Condensed.
  EXPECT_EQ(faces.proportional[0].second.bytes.size(), fs::file_size(k_dejavu / "DejaVuSans.ttf"));
  EXPECT_EQ(faces.monospace[0].second.bytes.size(), fs::file_size(k_dejavu / "DejaVuSansMono.ttf"));
  // serves and covers are different questions. DejaVu Sans has Arabic letters in the file, yet
  // serves refuses them so that the chain goes on to the Arabic group's font. The covers member
  // has to be set before it can be called, hence the ASSERT ahead of its use.
  for (const auto* list : {&faces.proportional, &faces.monospace}) {
    const ui::FontFile& f = (*list)[0].second;
    EXPECT_TRUE(f.serves(U'✓'));
    EXPECT_FALSE(f.serves(U'\u0627')) << "Arabic is the script group's to serve";
    ASSERT_TRUE(f.covers);
    EXPECT_TRUE(f.covers(U'✓'));
  }
}

TEST(ThemeFonts, AnExtraProgramFontSkipsItsScriptsGroups) {
  constexpr std::string_view k_tags[] = {"Jpan", "Geor"};
  // A program font that claims a script by its tag makes the installed candidate for that script
  // needless. Two tags drop two groups, so 22 of the 24 installed fonts remain, and the other CJK
  // groups are unaffected by the loss of Jpan.
  const fonts::PlaitFont extra[] = {{"Plait", "Regular", k_tags, {}}};
  const std::vector<SystemFont> got = installed_ui_fonts(pinned_db(), extra);
  ASSERT_EQ(got.size(), pinned_system().size() - 2);
  for (const SystemFont& f : got) {
    EXPECT_NE(f.script, "Jpan");
    EXPECT_NE(f.script, "Geor");
  }
}

// Computes the offset of vertical_tweak a second time, from the tables as fontTools prints them.
// Its arguments are the interface font, the other font and that font's index in a collection. ttx
// writes fsSelection as binary digits with spaces, so "00000000 11000000" is joined and read in
// base 2, and bit 7 then selects the typographic metrics. The signs of ascent and descent are
// forced, since fonts differ in how they store the descent.
constexpr std::string_view k_oracle = R"(
import subprocess, sys, xml.etree.ElementTree as ET
def metrics(path, index):
    xml = subprocess.run([sys.executable, "-m", "fontTools.ttx", "-q", "-o", "-", "-y", index,
                          "-t", "head", "-t", "hhea", "-t", "OS/2", path],
                         check=True, capture_output=True).stdout
    root = ET.fromstring(xml)
    v = lambda table, field: int(root.find(table).find(field).get("value"))
    upem = v("head", "unitsPerEm")
    # HarfBuzz's choice: the typographic metrics when the font asks for them, else hhea's.
    sel = root.find("OS_2").find("fsSelection").get("value").replace(" ", "")
    if int(sel, 2) & (1 << 7):
        a, d, g = v("OS_2", "sTypoAscender"), v("OS_2", "sTypoDescender"), v("OS_2", "sTypoLineGap")
    else:
        a, d, g = v("hhea", "ascent"), v("hhea", "descent"), v("hhea", "lineGap")
    return upem, abs(a), -abs(d), g
u = metrics(sys.argv[1], "0")
f = metrics(sys.argv[2], sys.argv[3])
A = lambda m: m[1] / m[0]
H = lambda m: (m[1] - m[2] + m[3]) / m[0]
print(max(-0.5, min(0.5, A(u) - (A(f) + (H(u) - H(f)) * 0.5))))
)";

TEST(ThemeFonts, TweaksMatchTheFontTablesAsTtxReadsThem) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / fmt::format("vt_theme_fonts_{}", ::getpid());
  fs::create_directories(dir);
  const fs::path ui = dir / "ui.ttf", program = dir / "oracle.py";
  {
    const auto bytes = fonts::built_in_fonts()[0];
    // Both streams are temporaries, closed and flushed at the end of their statements. The files
    // are therefore complete before Python opens them.
    std::ofstream(ui, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream(program) << k_oracle;
  }
  const auto ui_metrics = fonts::line_metrics(fonts::built_in_fonts()[0], 0);
  struct Case {
    fs::path path;
    std::uint32_t index;
  };
  const Case cases[] = {{k_noto_cjk / "NotoSansCJK-Regular.ttc", 0},
                        {k_noto / "NotoSansGeorgian-Regular.ttf", 0},
                        {k_dejavu / "DejaVuSans.ttf", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const ui::FontFile file = read_file(c.path, c.index);
    const float ours = vertical_tweak(ui_metrics, fonts::line_metrics(file.bytes, c.index));
    // Standard error is merged into the output so that a Python failure reaches the test. Text
    // that does not start with a number leaves end at the start of the string, and the ASSERT
    // below then prints the Python message instead of comparing with 0.
    const std::string out = run(fmt::format("/usr/bin/python3 '{}' '{}' '{}' {} 2>&1", program.string(), ui.string(),
                                            c.path.string(), c.index));
    char* end = nullptr;
    const double theirs = std::strtod(out.c_str(), &end);
    ASSERT_NE(end, out.c_str()) << out;
    EXPECT_NEAR(ours, theirs, 0.01);
  }
  // The installed fallbacks carry the same figure.
  for (const SystemFont& f : pinned_system()) {
    if (f.family != "Noto Sans CJK JP" && f.family != "Noto Sans Georgian") continue;
    // Exact equality is right here, unlike the tolerance above: both sides come from the same
    // function over the same bytes.
    EXPECT_EQ(f.tweak, vertical_tweak(ui_metrics, fonts::line_metrics(f.data.bytes(), f.index))) << f.family;
  }
  fs::remove_all(dir);
}

// The face of the chain that draws `c`: the first that maps it, as ImGui's merged fonts pick.
struct Chain {
  // The three vectors run in parallel: index i is the same font in each, in chain order. A face
  // may be null when its bytes could not be opened, so each search tests the pointer before it
  // asks for coverage.
  std::vector<std::string> names;
  std::vector<fonts::SharedFace> faces;
  std::vector<ui::FontFile> files;
};
Chain chain_of(const ui::FontDefinitions& d, std::string_view family) {
  Chain chain;
  for (const std::string& name : d.families.at(std::string(family))) {
    const ui::FontFile& file = d.data.at(name);
    chain.names.push_back(name);
    chain.files.push_back(file);
    // The face only borrows the bytes of the definitions, so the FontDefinitions must outlive the
    // Chain. The callers keep both in scope together.
    chain.faces.push_back(fonts::make_face(fonts::FontData::borrowed(file.bytes), {}, file.index, name, "Regular", {}));
  }
  return chain;
}

// fontconfig's own record of which installed files have which characters, read once.
bool fontconfig_says(const std::string& file, char32_t c) {
  // A multimap, because one path has many ranges, and a collection is listed once for each of its
  // faces. The initialiser runs on the first call only, so fc-list is started once however many
  // characters are asked about.
  static const std::multimap<std::string, std::pair<char32_t, char32_t>> charsets = [] {
    std::multimap<std::string, std::pair<char32_t, char32_t>> out;
    // The doubled backslashes reach fc-list as \t and \n, which it expands itself. A line is a
    // path, a tab, and then hexadecimal items separated by spaces, such as "20-7e a0".
    const std::string text = run("fc-list -f '%{file}\\t%{charset}\\n'");
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string path = line.substr(0, tab);
      std::size_t p = tab + 1;
      while (p < line.size()) {
        std::size_t q = line.find(' ', p);
        if (q == std::string::npos) q = line.size();
        const std::string item = line.substr(p, q - p);
        p = q + 1;
        if (item.empty()) continue;
        const std::size_t dash = item.find('-');
        const auto first = char32_t(std::stoul(item.substr(0, dash), nullptr, 16));
        // An item without a dash is a range of one: "a0" gives 0xa0 to 0xa0, while "20-7e" gives
        // 0x20 to 0x7e. Both ends belong to the range, as the comparisons below assume.
        const auto last = dash == std::string::npos ? first : char32_t(std::stoul(item.substr(dash + 1), nullptr, 16));
        out.emplace(path, std::pair{first, last});
      }
    }
    return out;
  }();
  // A path that fontconfig does not list gives an empty range, and the answer is then false.
  const auto [from, to] = charsets.equal_range(file);
  for (auto it = from; it != to; ++it)
    if (c >= it->second.first && c <= it->second.second) return true;
  return false;
}

TEST(ThemeFonts, EveryLiteralAndScriptSampleHasAFaceInTheChain) {
  const ToolkitFaces toolkit = pinned_toolkit();
  std::map<std::string, std::string> paths{{"dejavu-sans", (k_dejavu / "DejaVuSans.ttf").string()},
                                           {"dejavu-sans-mono", (k_dejavu / "DejaVuSansMono.ttf").string()}};
  // The keys must be spelled as font_definitions names its entries, "system-" and the family,
  // because the lookup by chain name below throws for a name that is not here. The program's own
  // faces are left out on purpose and are skipped before that lookup.
  for (const SystemFont& f : pinned_system()) paths[fmt::format("system-{}", f.family)] = f.path.string();
  const std::string_view samples[] = {
      "✓…→¶·»°¬",   "ひらがなカタカナ日本語", "中文简体", "繁體中文", "한국어",    "தமிழ்",     "हिन्दी",
      "বাংলা",      "ગુજરાતી",                "ਪੰਜਾਬੀ",   "ಕನ್ನಡ",    "മലയാളം",    "తెలుగు",    "ଓଡ଼ିଆ",
      "සිංහල",      "ไทย",                    "ខ្មែរ",    "ລາວ",      "မြန်မာ",    "עברית",     "Հայերեն",
      "ქართული",    "አማርኛ",                   "العربية",  "Русский",  "Ελληνικά",  "Ünïcödé ß",
  };
  for (std::string_view language : {"de", "ja", "zh", "ar", "ka"}) {
    SCOPED_TRACE(std::string(language));
    const ui::FontDefinitions d = font_definitions(toolkit, pinned_system(), language);
    for (std::string_view family : {"proportional", "semibold", "arabic"}) {
      const Chain chain = chain_of(d, family);
      for (std::string_view sample : samples) {
        for (std::size_t pos = 0; pos < sample.size();) {
          const auto [c, length] = base::utf8::decode(sample, pos);
          // The position moves on before the skip below; otherwise a space or joiner would be
          // decoded again without end.
          pos += length;
          // Marks that join or separate letters draw with the letters' face.
          if (c == 0x20 || c == 0x200c || c == 0x200d) continue;
          SCOPED_TRACE(fmt::format("{} U+{:04X}", family, std::uint32_t(c)));
          // Takes the first face that opened, is allowed to serve the character and really has it.
          // Covering alone is not enough: DejaVu Sans stands ahead of the system fonts and would
          // win the Arabic letters that it must leave to their own group.
          std::size_t i = 0;
          while (i < chain.faces.size() && !(chain.faces[i] && chain.files[i].serves(c) && chain.faces[i]->covers(c))) ++i;
          ASSERT_LT(i, chain.faces.size()) << "no face of the chain has it";
          // A face of the program is not installed; any other must be a file fontconfig says has it.
          const std::string& name = chain.names[i];
          if (name == "ui" || name == "ui-semibold") continue;
          EXPECT_TRUE(fontconfig_says(paths.at(name), c)) << name;
        }
      }
    }
  }
}

TEST(ThemeFonts, TheArabicInterfaceHasArabicLetters) {
  // Without a group of its own no face of the Arabic families had U+0627.
  const ui::FontDefinitions d = font_definitions(pinned_toolkit(), pinned_system(), "ar");
  for (std::string_view family : {"arabic", "arabic-semibold"}) {
    SCOPED_TRACE(std::string(family));
    const Chain chain = chain_of(d, family);
    bool found = false;
    for (std::size_t i = 0; i < chain.faces.size(); ++i)
      if (chain.faces[i] && chain.files[i].serves(U'\u0627') && chain.faces[i]->covers(U'\u0627')) {
        // Only the first match counts, since that is the face that draws the letter. DejaVu Sans
        // comes earlier in the chain, so this name also proves that it was passed over.
        EXPECT_EQ(chain.names[i], "system-Noto Sans Arabic");
        found = true;
        break;
      }
    EXPECT_TRUE(found);
  }
}

TEST(ThemeFonts, InstallWaitsForTheScanWithoutBlocking) {
  auto db = pinned::new_db(false);
  FontInstaller installer(*db, fonts::k_plait_fonts, pinned_toolkit());
  ui::NullToolkit tk;
  // The first install finds no catalogue: the program's faces alone, and the scan started.
  EXPECT_FALSE(installer.install(tk, "ja"));
  ASSERT_NE(tk.fonts(), nullptr);
  EXPECT_EQ(tk.fonts()->families.at("proportional"), (std::vector<std::string>{"ui", "dejavu-sans"}));
  EXPECT_FALSE(installer.system_fonts().has_value());
  for (std::string_view mark : {"✓", "…", "→", "¶", "·", "»", "°", "¬"})
    EXPECT_TRUE(tk.glyphs().contains(base::utf8::decode(mark, 0).code_point)) << mark;
  // The language's translations are baked with the interface's own characters ("ファイル").
  EXPECT_TRUE(tk.glyphs().contains(U'\u30D5'));
  // This character occurs in the Chinese translations and not in what a Japanese interface asks
  // for. It shows that the characters follow the language, and the install for "zh" below brings
  // it in.
  EXPECT_FALSE(tk.glyphs().contains(U'\u6846'));
  ASSERT_EQ(tk.font_sizes().size(), k_baked_sizes.size());
  EXPECT_EQ(tk.font_sizes().front(), (ui::FontSize{"proportional", 11.0f}));
  // Completes the catalogue on the spot, so that the test does not depend on how long the scan
  // started by the first install takes.
  db->ensure_catalog();
  EXPECT_TRUE(installer.system_fonts_ready());
  EXPECT_TRUE(installer.install(tk, "zh"));
  EXPECT_TRUE(tk.glyphs().contains(U'\u6846'));  // "保持在框架内"
  ASSERT_TRUE(installer.system_fonts().has_value());
  // Positions 0 and 1 are "ui" and "dejavu-sans", so position 2 is the first system font, the one
  // that a language change moves.
  EXPECT_EQ(tk.fonts()->families.at("proportional")[2], "system-Noto Sans CJK SC");
  // A language change reuses the fallbacks and their bytes.
  const void* bytes = tk.fonts()->data.at("system-Noto Sans CJK JP").bytes.data();
  EXPECT_TRUE(installer.install(tk, "ja"));
  EXPECT_EQ(tk.fonts()->families.at("proportional")[2], "system-Noto Sans CJK JP");
  // The same address after the change shows that the font file was not read again.
  EXPECT_EQ(tk.fonts()->data.at("system-Noto Sans CJK JP").bytes.data(), bytes);
  // Each install hands over a set, the incomplete first one included.
  EXPECT_EQ(tk.font_sets(), 3u);
}

// [SECTION] The atlas

struct NoPort final : ui::WindowPort {
  // The commands for the window and the output are dropped: these tests look at the atlas and the
  // layouts, which need no real window.
  void window_command(const ui::WindowCommand&) override {}
  void output(const ui::OutputCommand&) override {}
};

// Runs one whole frame at the given pixel density. The layout runs in the first pass only; the
// passes that end_pass asks for afterwards are empty, so checks and requests made in the layout
// happen once a frame.
void frame(ui::ImGuiToolkit& tk, float ppp, const std::function<void()>& layout = [] {}) {
  tk.begin_frame({}, ui::ViewportInfo{{400, 300}, ppp, true, false, false, false, false});
  tk.begin_pass(1.0f / 60.0f);
  layout();
  while (tk.end_pass()) tk.begin_pass(1.0f / 60.0f);
  tk.end_frame();
}

TEST(ThemeAtlas, NewCharactersAreBakedBeforeTheNextFrameOnly) {
  NoPort port;
  ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
  FontInstaller installer(pinned_db(), fonts::k_plait_fonts, pinned_toolkit());
  ASSERT_TRUE(installer.install(tk, "ja"));
  // Characters no catalogue uses, so that the Japanese interface's own texts have not baked them.
  frame(tk, 1.0f);
  EXPECT_EQ(tk.atlas_builds(), 1u);
  ImFont* body = tk.font("proportional", 11.0f);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->FontSize, 11.0f);
  EXPECT_NE(body->FindGlyphNoFallback(U'✓'), nullptr);
  EXPECT_NE(body->FindGlyphNoFallback(U'¶'), nullptr);
  // The lookup without a fallback is needed: FindGlyph would return the replacement glyph for a
  // missing character, and the absence would not show.
  EXPECT_EQ(body->FindGlyphNoFallback(U'龘'), nullptr);
  const std::size_t glyphs_before = tk.atlas_figures().glyphs;
  // Asked for inside a frame: the atlas stays as it is until the frame has ended.
  frame(tk, 1.0f, [&] {
    // ImGui's draw data refers to places in the atlas texture, so a rebuild in the middle of a
    // frame would spoil what has been drawn already. A request is therefore only noted here.
    tk.want_glyphs("龘麤");
    EXPECT_EQ(tk.atlas_builds(), 1u);
  });
  EXPECT_EQ(tk.atlas_builds(), 1u);
  frame(tk, 1.0f);
  EXPECT_EQ(tk.atlas_builds(), 2u);
  // Fetched again after the bake, because the earlier pointer belongs to the atlas before it.
  body = tk.font("proportional", 11.0f);
  EXPECT_NE(body->FindGlyphNoFallback(U'龘'), nullptr);
  EXPECT_GT(tk.atlas_figures().glyphs, glyphs_before);
  // Known characters and an unchanged density bake nothing.
  tk.want_glyphs("龘麤 abc");
  frame(tk, 1.0f);
  EXPECT_EQ(tk.atlas_builds(), 2u);
  // A new density bakes again, at its pixel size.
  frame(tk, 2.0f);
  EXPECT_EQ(tk.atlas_builds(), 3u);
  EXPECT_EQ(tk.font("proportional", 11.0f)->FontSize, 22.0f);
  // The atlas size is not simply points times density: semibold 14 at density 2 gives 30, not 28,
  // and monospace 11 gives 23, not 22. Code that needs a scale must read FontSize from the font.
  EXPECT_EQ(tk.font("semibold", 14.0f)->FontSize, 30.0f);
  EXPECT_EQ(tk.font("monospace", 11.0f)->FontSize, 23.0f);
}

// Every way the chrome draws a text asks for the characters it shows: drawn once, they are in the
// atlas from the next frame on, and none is baked inside the frame that asked.
TEST(ThemeAtlas, EveryChromeTextAsksForItsGlyphs) {
  struct Case {
    std::string_view path;
    std::string_view text;
    std::function<void(ui::Context&, const std::string&)> draw;
    // Set when the characters arrive as a text input event and not through a widget. The draw
    // function of such a case does nothing, so the input path alone must ask for the glyphs.
    bool typed = false;
  };
  const Case cases[] = {
      {"caption (a plain label)", "東京", [](ui::Context& c, const std::string& t) { (void)widgets::caption(c, t); }},
      {"caption before a field (painted)", "山川",
       [](ui::Context& c, const std::string& t) { (void)widgets::caption_w(c, t, 80); }},
      {"drop-down", "花鳥", [](ui::Context& c, const std::string& t) { (void)widgets::dropdown(c, "d", t, 100); }},
      {"combo box", "風月",
       [](ui::Context& c, const std::string& t) {
         (void)ui::combo::ComboBox::from_id_salt("c").selected_text(t).show_ui(c, [] {});
       }},
      {"text field", "雪国",
       [](ui::Context& c, const std::string& t) {
         // The field edits the string it is given, so it gets a copy of the constant text.
         std::string text = t;
         (void)ui::text_field(c, "##f", text);
       }},
      {"number field's empty text", "海原",
       [](ui::Context& c, const std::string& t) {
         (void)widgets::NumField::number("n", std::nullopt, "", 0).empty_text(t).show(c);
       }},
      {"typed text", "森林", [](ui::Context&, const std::string&) {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.path));
    NoPort port;
    ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
    FontInstaller installer(pinned_db(), fonts::k_plait_fonts, pinned_toolkit());
    ASSERT_TRUE(installer.install(tk, "de"));
    frame(tk, 1.0f);
    ASSERT_EQ(tk.atlas_builds(), 1u);
    const char32_t first = base::utf8::decode(k.text, 0).code_point;
    // A precondition: if the German interface had already baked the character, the checks after
    // the draw would pass without the widget having asked for anything.
    ASSERT_EQ(tk.font("proportional", 11.0f)->FindGlyphNoFallback(ImWchar(first)), nullptr);
    std::vector<ui::InputEvent> events;
    if (k.typed) events.emplace_back(ui::event::Text{std::string(k.text)});
    // The frame is written out here because frame() passes no input, and the typed case needs its
    // event in begin_frame.
    tk.begin_frame(ui::RawInput::of(std::move(events)), ui::ViewportInfo{{400, 300}, 1.0f, true, false, false, false, false});
    tk.begin_pass(1.0f / 60.0f);
    // The window fills the whole 400 by 300 viewport, so the widget is inside the visible area and
    // is not skipped as clipped.
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 300});
    ImGui::Begin("chrome");
    k.draw(tk, std::string(k.text));
    ImGui::End();
    while (tk.end_pass()) tk.begin_pass(1.0f / 60.0f);
    tk.end_frame();
    EXPECT_EQ(tk.atlas_builds(), 1u) << "baked inside the frame";
    // Nothing is drawn in this frame. The bake at its start can only come from what the frame
    // before asked for.
    frame(tk, 1.0f);
    EXPECT_EQ(tk.atlas_builds(), 2u);
    for (std::size_t pos = 0; pos < k.text.size();) {
      const base::utf8::Decoded d = base::utf8::decode(k.text, pos);
      EXPECT_NE(tk.font("proportional", 11.0f)->FindGlyphNoFallback(ImWchar(d.code_point)), nullptr);
      pos += d.length;
    }
  }
}

// Arabic names measured with the baked fonts: a layout with glyphs still to bake asks for them and
// is not kept; once baked it is, and a new font set, once baked in its turn, drops it.
TEST(ThemeAtlas, RightToLeftLayoutsAreKeptOnlyOnceTheirGlyphsAreBaked) {
  NoPort port;
  ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
  FontInstaller installer(pinned_db(), fonts::k_plait_fonts, pinned_toolkit());
  ASSERT_TRUE(installer.install(tk, "ar"));
  EXPECT_EQ(tk.fonts(), nullptr);  // the set counts once it is baked
  frame(tk, 1.0f);
  const auto arabic_set = tk.fonts();
  ASSERT_NE(arabic_set, nullptr);
  const rtl::TextFormat format;
  const std::string name = "تقرير السنة";
  rtl::GalleyRef first, second;
  frame(tk, 1.0f, [&] { first = rtl::plain(tk, name, format); });
  EXPECT_FALSE(first->complete);  // the joined forms were not in the atlas yet
  EXPECT_TRUE(rtl::cache_of(tk).entries.empty());
  // An empty frame between the two layouts: its start bakes the joined forms that the first layout
  // asked for, so the second can be complete.
  frame(tk, 1.0f);
  frame(tk, 1.0f, [&] { second = rtl::plain(tk, name, format); });
  EXPECT_TRUE(second->complete);
  EXPECT_EQ(rtl::cache_of(tk).entries.size(), 1u);
  // The same object comes back, so the layout was taken from the cache and not measured again.
  EXPECT_EQ(rtl::plain(tk, name, format), second);
  // Measured with the baked glyphs of what is drawn (the joined forms).
  {
    ImFont* font = tk.font("proportional", 11.0f);
    ASSERT_NE(font, nullptr);
    const std::string shown = second->visual_text();
    float width = 0.0f;
    for (std::size_t i = 0; i < shown.size();) {
      const base::utf8::Decoded d = base::utf8::decode(shown, i);
      if (d.code_point != U' ') {
        // The Arabic Presentation Forms-B block starts at U+FE70, while the plain letters lie
        // around U+0600. A lower code point here would mean a letter drawn in its isolated shape,
        // with another width.
        EXPECT_GE(d.code_point, U'\uFE70') << "unshaped letter";
      }
      const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(d.code_point));
      ASSERT_NE(g, nullptr);
      // AdvanceX is in pixels at the size the font was baked, so it is scaled back to the 11
      // points of the layout.
      width += g->AdvanceX * 11.0f / font->FontSize;
      i += d.length;
    }
    EXPECT_FLOAT_EQ(second->size.x, width);
  }
  ASSERT_TRUE(installer.install(tk, "de"));
  EXPECT_EQ(tk.fonts(), arabic_set);  // not before the next bake
  frame(tk, 1.0f);
  EXPECT_NE(tk.fonts(), arabic_set);
  frame(tk, 1.0f, [&] { EXPECT_NE(rtl::plain(tk, name, format), second); });
  // The old entry must be gone. Whether the new layout is kept depends on its glyphs being baked
  // already, so both 0 and 1 are right.
  EXPECT_LE(rtl::cache_of(tk).entries.size(), 1u);
}


// Each baked font of the toolkit's atlas: its size and every glyph with its advance.
std::vector<std::map<ImWchar, float>> atlas_glyphs(ui::ImGuiToolkit& tk, std::vector<float>& sizes) {
  ImGuiContext* before = ImGui::GetCurrentContext();
  // GetIO reads the current context, and a test may have several toolkits alive. The former
  // context is put back before returning, so that the caller's is not changed.
  ImGui::SetCurrentContext(tk.imgui_context());
  std::vector<std::map<ImWchar, float>> out;
  sizes.clear();
  for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    sizes.push_back(font->FontSize);
    auto& glyphs = out.emplace_back();
    // A map sorts by code point, so two atlases that took in the same characters in a different
    // order still compare equal.
    for (const ImFontGlyph& g : font->Glyphs) glyphs[ImWchar(g.Codepoint)] = g.AdvanceX;
  }
  ImGui::SetCurrentContext(before);
  return out;
}

// The texts asked for: scripts only the fallback faces have, marks, characters past the 16-bit
// plane and ones the toolkit bakes anyway.
constexpr std::string_view k_atlas_texts[] = {
    "漢字",     "ひらがな", "한국어", "العربية", "עברית", "हिन्दी", "ไทย", "Ελληνικά", "Русский",
    "✓…→¶", "abc", "😀 ok", "ქართული", "Ünïcödé ß", "中文简体",
};

// One step: the pixel density of the frame and the texts it draws (each asked for as it is drawn).
using AtlasStep = std::pair<bool, std::vector<std::size_t>>;

// A property body: the generators are drawn with *, which works only while RapidCheck runs it. It
// keeps a small model beside the toolkit (wanted, ppp, pending) and predicts from it when a bake
// has to happen.
void random_atlas_frames() {
  const bool arabic = *rc::gen::arbitrary<bool>();
  const std::string language = arabic ? "ar" : "ja";
  // The fixed size of 6 keeps both the number of steps and the texts in each step small. The upper
  // end of inRange is excluded, so each index is valid for k_atlas_texts. An empty list of steps
  // is possible and leaves only the final comparison.
  const auto steps = *rc::gen::resize(
      6, rc::gen::container<std::vector<AtlasStep>>(rc::gen::pair(
             rc::gen::arbitrary<bool>(),
             rc::gen::container<std::vector<std::size_t>>(rc::gen::inRange<std::size_t>(0, std::size(k_atlas_texts))))));
  const ui::FontDefinitions definitions = font_definitions(pinned_toolkit(), pinned_system(), language);
  const std::pair<std::string_view, Chain> chains[] = {{"proportional", chain_of(definitions, "proportional")},
                                                       {"monospace", chain_of(definitions, "monospace")}};
  const auto covered = [](const Chain& chain, char32_t c) {
    for (std::size_t i = 0; i < chain.faces.size(); ++i)
      if (chain.faces[i] && chain.files[i].serves(c) && chain.faces[i]->covers(c)) return true;
    return false;
  };

  NoPort port;
  ui::ImGuiToolkit tk(std::make_shared<ui::Repaints>(), port);
  FontInstaller installer(pinned_db(), fonts::k_plait_fonts, pinned_toolkit());
  RC_ASSERT(installer.install(tk, language));
  frame(tk, 1.0f);
  std::vector<std::string> wanted;
  float ppp = 1.0f;
  bool pending = false;
  for (const auto& [dense, texts] : steps) {
    const std::uint64_t builds = tk.atlas_builds();
    const std::size_t known = tk.glyphs().size();
    const float next = dense ? 2.0f : 1.0f;
    // The checks run before this step's texts are added to wanted, so they cover what earlier
    // frames asked for and not what is still waiting for a bake.
    frame(tk, next, [&] {
      // Whatever an earlier frame drew is in this frame's atlas, from a face that has it.
      for (const auto& [family, chain] : chains) {
        const ImFont* font = tk.font(family, 11.0f);
        RC_ASSERT(font != nullptr);
        for (const std::string& text : wanted)
          for (std::size_t pos = 0; pos < text.size();) {
            const auto [c, length] = base::utf8::decode(text, pos);
            pos += length;
            // Characters from U+10000 up do not fit a 16-bit ImWchar, and one that no face of the
            // chain has cannot be demanded. Both are left out of the check, not counted as
            // failures.
            if (c > 0x20 && c < 0x10000 && covered(chain, c))
              RC_ASSERT(font->FindGlyphNoFallback(ImWchar(c)) != nullptr);
          }
      }
      for (std::size_t t : texts) {
        tk.want_glyphs(k_atlas_texts[t]);
        wanted.emplace_back(k_atlas_texts[t]);
      }
    });
    // A bake only for a new density or characters first asked for in the frame before.
    RC_ASSERT(tk.atlas_builds() == builds + ((next != ppp || pending) ? 1u : 0u));
    // Asking for known characters leaves the set's size as it was, so repeated texts cause no
    // bake. If a step brings a new character, the next frame must bake once, and it is still one
    // bake when the density changes in that same frame.
    pending = tk.glyphs().size() != known;
    ppp = next;
  }
  // Bakes what the last step asked for; without it the grown atlas would be one request behind the
  // fresh one.
  frame(tk, ppp);

  // The atlas grown frame by frame equals one baked at once for every text asked for.
  ui::ImGuiToolkit fresh(std::make_shared<ui::Repaints>(), port);
  RC_ASSERT(installer.install(fresh, language));
  for (const std::string& text : wanted) fresh.want_glyphs(text);
  // The first frame already has the final density, so this toolkit reaches the end state in one
  // bake, whatever densities the other one went through.
  frame(fresh, ppp);
  RC_ASSERT(fresh.glyphs().characters() == tk.glyphs().characters());
  std::vector<float> sizes, fresh_sizes;
  const auto grown = atlas_glyphs(tk, sizes);
  const auto baked = atlas_glyphs(fresh, fresh_sizes);
  RC_ASSERT(sizes == fresh_sizes);
  RC_ASSERT(grown == baked);
}

TEST(ThemeAtlas, GrownFrameByFrameEqualsOneBakedAtOnce) {
  // Fixed seeds make each run try the same cases, so a failure can be repeated.
  for (const std::uint64_t seed : {20261219u, 7u, 1103u}) {
    SCOPED_TRACE(seed);
    rc::detail::TestParams params;
    params.seed = seed;
    params.maxSuccess = 8;
    params.maxSize = 8;
    // Called in place of rc::check so that the seed and the limits come from the code, and so that
    // the outcome can be handed to GoogleTest. Any result but success fails the test with
    // RapidCheck's own message.
    const rc::detail::TestResult result = rc::detail::checkTestable(
        random_atlas_frames, rc::detail::TestMetadata{"atlas", "random frames"}, params);
    std::ostringstream message;
    rc::detail::printResultMessage(result, message);
    EXPECT_TRUE(result.is<rc::detail::SuccessResult>()) << message.str();
  }
}

}  // namespace
}  // namespace vt::app_ui::theme
