/*
 * Chooses the faces for each interface font family and hands them to the UI toolkit.
 * FontInstaller::install drives it: the toolkit's faces are looked up once, the fallbacks are
 * searched through k_groups once the font catalogue is complete, and font_definitions turns both
 * into named faces and ordered family lists. Order carries the meaning, since a character comes
 * from the first face in a list that has it. An install made before the catalogue is complete has
 * no fallbacks, so it has to be repeated afterwards; the search result is then kept for later
 * languages.
 */
#include "app-ui/kit/theme/fonts.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "app-ui/kit/i18n/i18n.h"
#include "base/ascii.h"
#include "base/utf8.h"
#include "fonts/builtin.h"
#include "fonts/names.h"
#include "fonts/system.h"

namespace vt::app_ui::theme {

namespace {

// [SECTION] Script groups

using namespace std::string_view_literals;

// Each list is in order of preference: installed_ui_fonts takes the first name that is installed
// and passes its checks, then stops. A name has to be the family the face itself reports, apart
// from ASCII case, or the candidate is passed over.
constexpr std::array k_jpan{"Hiragino Sans"sv, "Hiragino Kaku Gothic ProN"sv, "Yu Gothic UI"sv, "Yu Gothic"sv,
                            "Meiryo"sv, "MS Gothic"sv, "Noto Sans CJK JP"sv, "Noto Sans JP"sv,
                            "Source Han Sans JP"sv, "IPAexGothic"sv, "Droid Sans Fallback"sv};
constexpr std::array k_hans{"PingFang SC"sv,      "Hiragino Sans GB"sv,   "Microsoft YaHei"sv,
                            "Noto Sans CJK SC"sv, "Source Han Sans SC"sv, "WenQuanYi Micro Hei"sv};
// Shares its test character, U+4E2D, with k_hans, so the test cannot tell the two groups apart;
// only the family names do.
constexpr std::array k_hant{"PingFang TC"sv, "Microsoft JhengHei"sv, "Noto Sans CJK TC"sv, "Source Han Sans TC"sv};
constexpr std::array k_kore{"Apple SD Gothic Neo"sv, "Malgun Gothic"sv, "Noto Sans CJK KR"sv, "Noto Sans KR"sv,
                            "Source Han Sans K"sv,   "NanumGothic"sv,   "UnDotum"sv};
// Nirmala UI stands in this list and in the ones after it down to k_sinh. The first group that
// settles on it records it under its own tag, and later groups that reach it add no second copy.
constexpr std::array k_taml{"Tamil Sangam MN"sv, "Tamil MN"sv,           "Nirmala UI"sv, "Latha"sv,
                            "Noto Sans Tamil"sv, "Noto Sans Tamil UI"sv, "Lohit Tamil"sv};
constexpr std::array k_deva{"Kohinoor Devanagari"sv, "Devanagari Sangam MN"sv,  "Nirmala UI"sv,
                            "Mangal"sv,              "Noto Sans Devanagari"sv, "Lohit Devanagari"sv};
constexpr std::array k_beng{"Kohinoor Bangla"sv, "Bangla Sangam MN"sv, "Nirmala UI"sv,
                            "Vrinda"sv,          "Noto Sans Bengali"sv, "Lohit Bengali"sv};
constexpr std::array k_gujr{"Kohinoor Gujarati"sv, "Gujarati Sangam MN"sv, "Nirmala UI"sv,
                            "Shruti"sv,            "Noto Sans Gujarati"sv, "Lohit Gujarati"sv};
constexpr std::array k_guru{"Gurmukhi Sangam MN"sv, "Gurmukhi MN"sv,        "Nirmala UI"sv,
                            "Raavi"sv,              "Noto Sans Gurmukhi"sv, "Lohit Gurmukhi"sv};
constexpr std::array k_knda{"Kannada Sangam MN"sv, "Nirmala UI"sv, "Tunga"sv, "Noto Sans Kannada"sv,
                            "Lohit Kannada"sv};
constexpr std::array k_mlym{"Malayalam Sangam MN"sv, "Nirmala UI"sv, "Kartika"sv, "Noto Sans Malayalam"sv,
                            "Lohit Malayalam"sv};
constexpr std::array k_telu{"Kohinoor Telugu"sv, "Telugu Sangam MN"sv, "Nirmala UI"sv,
                            "Gautami"sv,         "Noto Sans Telugu"sv, "Lohit Telugu"sv};
constexpr std::array k_orya{"Oriya Sangam MN"sv, "Nirmala UI"sv, "Kalinga"sv, "Noto Sans Oriya"sv, "Lohit Odia"sv};
constexpr std::array k_sinh{"Sinhala Sangam MN"sv, "Nirmala UI"sv, "Iskoola Pota"sv, "Noto Sans Sinhala"sv,
                            "LKLUG"sv};
constexpr std::array k_thai{"Thonburi"sv, "Leelawadee UI"sv, "Tahoma"sv, "Noto Sans Thai"sv, "Loma"sv};
constexpr std::array k_khmr{"Khmer Sangam MN"sv, "Leelawadee UI"sv, "Khmer UI"sv, "Noto Sans Khmer"sv,
                            "Khmer OS"sv};
constexpr std::array k_laoo{"Lao Sangam MN"sv, "Leelawadee UI"sv, "Lao UI"sv, "Noto Sans Lao"sv,
                            "Phetsarath OT"sv};
constexpr std::array k_mymr{"Myanmar Sangam MN"sv, "Myanmar Text"sv, "Noto Sans Myanmar"sv, "Padauk"sv};
// DejaVu Sans can be in a family list twice: as the fallback "system-DejaVu Sans" found through
// these groups, and as the toolkit's "dejavu-sans", which is held to k_toolkit_marks. The names
// differ, so neither replaces the other.
constexpr std::array k_hebr{"Arial Hebrew"sv, "Segoe UI"sv, "Noto Sans Hebrew"sv, "DejaVu Sans"sv};
constexpr std::array k_armn{"Mshtakan"sv, "Segoe UI"sv, "Sylfaen"sv, "Noto Sans Armenian"sv, "DejaVu Sans"sv};
constexpr std::array k_geor{"Segoe UI"sv, "Sylfaen"sv, "Noto Sans Georgian"sv, "DejaVu Sans"sv};
constexpr std::array k_ethi{"Kefa"sv, "Ebrima"sv, "Nyala"sv, "Noto Sans Ethiopic"sv, "Abyssinica SIL"sv};
// Arabic is one of the interface languages; without a group of its own its letters had no face.
constexpr std::array k_arab{"Noto Sans Arabic UI"sv, "Noto Sans Arabic"sv, "DejaVu Sans"sv};
// The Preflight panel's error marker, U+26D4, is in none of the faces above.
constexpr std::array k_zsym{"Noto Sans Symbols2"sv, "Segoe UI Symbol"sv, "Apple Symbols"sv};

// The order decides which group records a shared family and how the fallbacks follow one another
// in a family list. The test character is looked up in the face itself, so a font with the right
// name but without the script's letters is skipped.
constexpr std::array<ScriptGroup, 24> k_groups{{
    {"Jpan", U'\u3042', k_jpan}, {"Hans", U'\u4E2D', k_hans}, {"Hant", U'\u4E2D', k_hant},
    {"Kore", U'\uD55C', k_kore}, {"Taml", U'\u0BA4', k_taml}, {"Deva", U'\u0915', k_deva},
    {"Beng", U'\u0995', k_beng}, {"Gujr", U'\u0A95', k_gujr}, {"Guru", U'\u0A15', k_guru},
    {"Knda", U'\u0C95', k_knda}, {"Mlym", U'\u0D15', k_mlym}, {"Telu", U'\u0C15', k_telu},
    {"Orya", U'\u0B15', k_orya}, {"Sinh", U'\u0D9A', k_sinh}, {"Thai", U'\u0E01', k_thai},
    {"Khmr", U'\u1780', k_khmr}, {"Laoo", U'\u0E81', k_laoo}, {"Mymr", U'\u1000', k_mymr},
    {"Hebr", U'\u05D0', k_hebr}, {"Armn", U'\u0531', k_armn}, {"Geor", U'\u10D0', k_geor},
    {"Ethi", U'\u12A0', k_ethi}, {"Arab", U'\u0627', k_arab}, {"Zsym", U'\u26D4', k_zsym},
}};

// The order in which the CJK fallbacks behind the leading one are listed. A tag absent from here
// counts as non-CJK and goes after all of these, so the spelling has to match the tags in
// k_groups.
constexpr std::array k_cjk_tags{"Jpan"sv, "Hans"sv, "Hant"sv, "Kore"sv};

using base::ascii_iequal;

// Files read for the fallbacks, each once: the four CJK groups are faces of one collection.
using ReadFiles = std::map<std::filesystem::path, fonts::FaceList>;

// The family's "Regular" face, reading only the files that hold one: the database's own family
// load reads every weight of a family (the CJK collections alone are 20 MB a weight), and the
// interface keeps what it reads for the whole run. A family whose regular face is named otherwise
// takes the database's way.
fonts::SharedFace regular_face(fonts::FontDb& db, std::string_view family, ReadFiles& read) {
  // The family is compared without regard to ASCII case but the style exactly, so a face whose
  // style is "Book" is left to the db.face call at the end.
  const auto wanted = [&](const fonts::FontFace& f) { return ascii_iequal(f.family(), family) && f.style() == "Regular"; };
  {
    // Faces the database already holds cost no file read, so they are tried first. The block ends
    // the life of `faces` before any file is read.
    const auto faces = db.read_faces();
    for (const fonts::SharedFace& f : *faces)
      if (wanted(*f)) return f;
  }
  std::vector<std::filesystem::path> paths;
  {
    // The paths are copied out, so nothing below refers to the catalogue once this block has
    // ended.
    const auto catalog = db.read_catalog();
    for (const fonts::CatalogEntry& entry : *catalog)
      if (entry.style == "Regular" && fonts::names::in_catalog_family(entry, family)) paths.push_back(entry.path);
  }
  // Several entries can name one file, as with a collection. std::unique removes only neighbouring
  // repeats, so the sort has to come first; it also makes the order of the reads predictable.
  std::ranges::sort(paths);
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  for (const std::filesystem::path& path : paths) {
    auto at = read.find(path);
    if (at == read.end()) {
      // A file that cannot be read is not recorded in `read`, so a later candidate that names it
      // tries again.
      std::optional<std::vector<std::byte>> bytes = db.read_installed(path);
      if (!bytes) continue;
      at = read.emplace(path, db.new_faces(std::move(*bytes), {fonts::FontSourceKind::installed, path})).first;
    }
    // A file can hold faces of other families and styles too, so each one is checked again, now by
    // what the face itself reports.
    for (const fonts::SharedFace& f : at->second)
      if (wanted(*f)) return f;
  }
  return db.face(family, "Regular");
}

// [SECTION] Faces

const std::string k_ui = "ui";
// These strings are keys of single faces in FontDefinitions::data, not family names: the family
// "semibold" starts with the face "ui-semibold" and goes on to "ui".
const std::string k_ui_semibold = "ui-semibold";
const std::string k_ui_italic = "ui-italic";
const std::string k_mono = "mono";

// What a face has, so the atlas opens a face only for the characters no face before it has.
std::function<bool(char32_t)> coverage(fonts::SharedFace face) {
  // A null face gives an empty function, not one that answers false, and calling an empty
  // std::function throws.
  if (!face) return {};
  return [face = std::move(face)](char32_t c) { return face->covers(c); };
}

// `entry` has to be below fonts::k_built_in_count, as built_in_entry ensures. The file has no
// owner because its bytes are borrowed from the program's own fonts.
ui::FontFile built_in(std::size_t entry) {
  // Built on the first call and shared by all later ones, so repeated installs do not make these
  // faces again. The loop relies on built_in_fonts() and k_built_in_fonts listing the same fonts
  // in the same order.
  static const std::array<fonts::SharedFace, fonts::k_built_in_count> faces = [] {
    std::array<fonts::SharedFace, fonts::k_built_in_count> out;
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = fonts::make_face(fonts::FontData::borrowed(fonts::built_in_fonts()[i]), {}, 0,
                                std::string(fonts::k_built_in_fonts[i].family),
                                std::string(fonts::k_built_in_fonts[i].style), {});
    return out;
  }();
  ui::FontFile file{fonts::built_in_fonts()[entry], nullptr, 0, 0.0f};
  file.covers = coverage(faces[entry]);
  return file;
}

// Both names are compared exactly, case included. A pair that is not listed gives entry 0, so the
// result can be used as an index without a check, but it does not tell a miss from a hit on the
// first entry.
std::size_t built_in_entry(std::string_view family, std::string_view style) {
  for (std::size_t i = 0; i < fonts::k_built_in_count; ++i)
    if (fonts::k_built_in_fonts[i].family == family && fonts::k_built_in_fonts[i].style == style) return i;
  return 0;
}

// The reference line that vertical_tweak aligns fallbacks with. It is measured once, from the
// regular face, and serves the other families as well.
std::optional<fonts::LineMetrics> ui_metrics() {
  static const std::optional<fonts::LineMetrics> metrics =
      fonts::line_metrics(fonts::built_in_fonts()[built_in_entry("Source Sans 3", "Regular")], 0);
  return metrics;
}

// The metrics are read as a test that the file holds a usable face at this index; a file that
// fails gives nullopt, just like one that cannot be read.
std::optional<ui::FontFile> read_face(fonts::FontDb& db, const fonts::InstalledFace& face) {
  auto bytes = db.read_installed(face.path);
  if (!bytes || !fonts::line_metrics(*bytes, face.index)) return std::nullopt;
  // The view in FontFile has to point into the vector that the shared pointer owns, so the bytes
  // are moved there first and the view is taken from `*owner`.
  auto owner = std::make_shared<const std::vector<std::byte>>(std::move(*bytes));
  return ui::FontFile{*owner, owner, face.index, 0.0f};
}

void push_unique(std::vector<std::string>& family, const std::string& name) {
  if (std::ranges::find(family, name) == family.end()) family.push_back(name);
}

}  // namespace

FontChoice semibold(float points) noexcept { return {k_semibold, points}; }
FontChoice italic(float points) noexcept { return {k_italic, points}; }

// The result may be the caller's own view, so it lives no longer than the text passed in.
std::string_view font_family(std::string_view family) noexcept {
  // With extra program fonts the Arabic families would differ and be baked on their own.
  if (fonts::k_plait_fonts.empty()) {
    if (family == k_arabic) return ui::k_proportional;
    if (family == k_arabic_semibold) return k_semibold;
  }
  return family;
}

ImFont* font(ui::Context& ctx, FontChoice choice) { return ctx.font(font_family(choice.family), choice.points); }

void want_font(ui::Context& ctx, FontChoice choice) {
  // The request gets its own copy of the family name, because choice.family only views text held
  // elsewhere.
  ctx.want_font_size({std::string(font_family(choice.family)), choice.points});
}

std::span<const ScriptGroup> script_groups() noexcept { return k_groups; }

// There is no case folding or prefix match: "ZH-CN" and "en" both give "Jpan". The answer
// therefore also decides which CJK face leads for languages that are not CJK at all.
std::string_view cjk_script(std::string_view language) noexcept {
  if (language == "zh" || language == "zh-cn" || language == "zh-hans") return "Hans";
  if (language == "zh-tw" || language == "zh-hk" || language == "zh-hant") return "Hant";
  if (language == "ko") return "Kore";
  return "Jpan";
}

float vertical_tweak(const std::optional<fonts::LineMetrics>& ui,
                     const std::optional<fonts::LineMetrics>& fallback) noexcept {
  if (!ui || !fallback) return 0.0f;
  // 1–2.
  const auto ascent = [](const fonts::LineMetrics& m) { return double(m.ascent) / m.units_per_em; };
  // Descent is negative below the baseline, so subtracting it adds to the height.
  const auto height = [](const fonts::LineMetrics& m) {
    return (double(m.ascent) - m.descent + m.line_gap) / m.units_per_em;
  };
  // 3.
  const double offset = ascent(*ui) - (ascent(*fallback) + (height(*ui) - height(*fallback)) * 0.5);
  // 4.
  if (!std::isfinite(offset)) return 0.0f;
  // The limit keeps a font with odd metrics from being pushed more than half its size off the
  // line.
  return float(std::clamp(offset, -0.5, 0.5));
}

std::vector<SystemFont> installed_ui_fonts(fonts::FontDb& db, std::span<const fonts::PlaitFont> extra) {
  std::vector<SystemFont> out;
  ReadFiles read;
  for (const ScriptGroup& group : k_groups) {
    // 1.
    const bool carried = std::ranges::any_of(extra, [&](const fonts::PlaitFont& f) {
      // An extra program font that lists the tag already serves the script, so no installed font
      // is searched for it.
      return std::ranges::find(f.scripts, group.tag) != f.scripts.end();
    });
    if (carried) continue;
    // 2–3.
    for (std::string_view candidate : group.candidates) {
      // The cheap question comes first, so files are read only for families the database knows.
      if (!db.has_family(candidate)) continue;
      const fonts::SharedFace face = regular_face(db, candidate, read);
      if (!face || !ascii_iequal(face->family(), candidate) || face->data().empty() || !face->covers(group.test))
        continue;
      // Two groups can settle on one family. If Taml took Nirmala UI and Deva reaches it too, the
      // entry stays under "Taml" and Deva adds nothing.
      const bool taken =
          std::ranges::any_of(out, [&](const SystemFont& f) { return ascii_iequal(f.family, candidate); });
      if (!taken) {
        SystemFont font;
        font.family = std::string(candidate);
        font.script = std::string(group.tag);
        font.data = face->font_data();
        font.index = face->index();
        // Measured at the face's own index, since the faces of one collection can differ in their
        // metrics.
        font.tweak = vertical_tweak(ui_metrics(), fonts::line_metrics(face->data(), face->index()));
        font.path = face->source().path;
        font.face = face;
        out.push_back(std::move(font));
      }
      // Also reached when the family was already taken: the group is served by that entry, so its
      // remaining candidates are not tried.
      break;
    }
  }
  return out;
}

// Each given file becomes at most one named face; a missing or empty one leaves its list empty,
// which font_definitions accepts.
ToolkitFaces toolkit_faces(std::optional<ui::FontFile> proportional, std::optional<ui::FontFile> monospace) {
  ToolkitFaces faces;
  const auto add = [](auto& list, std::string name, std::optional<ui::FontFile>& file) {
    if (!file || file->bytes.empty()) return;
    file->only.assign(k_toolkit_marks.begin(), k_toolkit_marks.end());
    // This face borrows the bytes, so `covers` is good only while the FontFile's owner keeps them.
    // `name` is copied here and moved away only on the next line.
    file->covers = coverage(fonts::make_face(fonts::FontData::borrowed(file->bytes), {}, file->index, name, "Regular", {}));
    list.emplace_back(std::move(name), std::move(*file));
  };
  add(faces.proportional, "dejavu-sans", proportional);
  add(faces.monospace, "dejavu-sans-mono", monospace);
  return faces;
}

ToolkitFaces installed_toolkit_faces(fonts::FontDb& db) {
  const auto read = [&](std::string_view family) -> std::optional<ui::FontFile> {
    const auto installed = fonts::installed_regular_face(family);
    return installed ? read_face(db, *installed) : std::nullopt;
  };
  return toolkit_faces(read("DejaVu Sans"), read("DejaVu Sans Mono"));
}

// Fills `data` with every face under a unique name, then lists those names per family. For "ja"
// with Yu Gothic, Microsoft YaHei and Nirmala UI found, "proportional" becomes ui, dejavu-sans,
// system-Yu Gothic, system-Microsoft YaHei, system-Nirmala UI; for "zh-cn" the two CJK faces
// change places.
ui::FontDefinitions font_definitions(const ToolkitFaces& toolkit, std::span<const SystemFont> system,
                                     std::string_view language) {
  ui::FontDefinitions defs;
  // 1. The toolkit's faces and families.
  std::vector<std::string> default_proportional, default_monospace;
  for (const auto& [name, file] : toolkit.proportional) {
    defs.data.insert_or_assign(name, file);
    default_proportional.push_back(name);
  }
  for (const auto& [name, file] : toolkit.monospace) {
    defs.data.insert_or_assign(name, file);
    default_monospace.push_back(name);
  }
  // 2.
  defs.data.insert_or_assign(k_ui, built_in(built_in_entry("Source Sans 3", "Regular")));
  defs.data.insert_or_assign(k_ui_semibold, built_in(built_in_entry("Source Sans 3", "Semibold")));
  defs.data.insert_or_assign(k_ui_italic, built_in(built_in_entry("Source Sans 3", "Italic")));
  defs.data.insert_or_assign(k_mono, built_in(built_in_entry("JetBrains Mono", "Regular")));
  // 3–6; a name appears once, where it first came.
  const auto family = [](std::initializer_list<std::string> first, const std::vector<std::string>& rest) {
    std::vector<std::string> out;
    for (const std::string& n : first) push_unique(out, n);
    for (const std::string& n : rest) push_unique(out, n);
    return out;
  };
  defs.families[std::string(ui::k_proportional)] = family({k_ui}, default_proportional);
  defs.families[std::string(ui::k_monospace)] = family({k_mono}, default_monospace);
  // The regular face follows the semibold one, so a character missing from the semibold is drawn
  // in regular weight before the toolkit's faces are asked.
  defs.families[std::string(k_semibold)] = family({k_ui_semibold, k_ui}, default_proportional);
  defs.families[std::string(k_italic)] = family({k_ui_italic, k_ui}, default_proportional);
  defs.families[std::string(k_arabic)] = family({k_ui}, default_proportional);
  defs.families[std::string(k_arabic_semibold)] = family({k_ui_semibold, k_ui}, default_proportional);
  // 8.
  const auto name_of = [](const SystemFont& f) { return fmt::format("system-{}", f.family); };
  for (const SystemFont& f : system) {
    // The owner goes with the view of the bytes, and `covers` holds the face, so the definitions
    // do not need the `system` list to stay alive.
    ui::FontFile file{f.data.bytes(), f.data.owner(), f.index, f.tweak};
    file.covers = coverage(f.face);
    defs.data.insert_or_assign(name_of(f), std::move(file));
  }
  // 9.
  const std::string_view lead_script = cjk_script(language);
  std::vector<std::string> lead, rest;
  for (const SystemFont& f : system)
    if (f.script == lead_script) lead.push_back(name_of(f));
  for (std::string_view tag : k_cjk_tags) {
    if (tag == lead_script) continue;
    for (const SystemFont& f : system)
      if (f.script == tag) rest.push_back(name_of(f));
  }
  for (const SystemFont& f : system)
    if (std::ranges::find(k_cjk_tags, f.script) == k_cjk_tags.end()) rest.push_back(name_of(f));
  // 10.
  for (auto& [name, faces] : defs.families) {
    // Without a name that starts with "plait-" this is the end of the list, and the leading CJK
    // faces are simply appended.
    auto at = std::ranges::find_if(faces, [](const std::string& n) { return n.starts_with("plait-"); });
    if (name.starts_with("arabic")) at = faces.end();
    // Filtered into a list of its own because adding to `faces` here could invalidate `at`, which
    // the insert below still needs.
    std::vector<std::string> lead_left;
    for (const std::string& n : lead)
      if (std::ranges::find(faces, n) == faces.end()) lead_left.push_back(n);
    faces.insert(at, lead_left.begin(), lead_left.end());
    for (const std::string& n : rest) push_unique(faces, n);
  }
  return defs;
}

// Built once and kept for the whole run, so the view stays valid. Some marks below also lie in the
// ranges, such as × at U+00D7, so the text is a set of characters to cover and holds repeats.
std::string_view interface_characters() noexcept {
  static const std::string characters = [] {
    std::string s;
    // The ranges leave out the control characters U+0000 to U+001F and U+007F to U+009F, which
    // have no glyphs.
    for (char32_t c = 0x20; c < 0x7f; ++c) base::utf8::encode(c, s);
    for (char32_t c = 0xa0; c <= 0xff; ++c) base::utf8::encode(c, s);
    for (char32_t c = 0x2010; c <= 0x2027; ++c) base::utf8::encode(c, s);
    // The interface's own marks, and the quotes and arrows its texts use.
    s += "✓✔✗×→←↑↓⇧⌘⌥⌫⏎•·…¶°¬»«‹›“”‘’–—−±≤≥≠∞";
    // The digit samples of the digits menus (Arabic-Indic, Persian) and the book's style-source
    // marks, drawn as plain list text: DejaVu Sans, in every proportional chain, has them.
    s += "٠١٢٣۰۱۲۳◆◇";
    return s;
  }();
  return characters;
}

// [SECTION] Installing

FontInstaller::FontInstaller(fonts::FontDb& db, std::span<const fonts::PlaitFont> extra,
                             std::optional<ToolkitFaces> toolkit)
    : db_(&db), extra_(extra), toolkit_(std::move(toolkit)) {}

// False means the fallbacks are not in yet: the caller has to install again once
// system_fonts_ready() answers true. A change of language also needs a new call, which reuses the
// faces already found.
bool FontInstaller::install(ui::Context& ctx, std::string_view language) {
  if (!toolkit_) toolkit_ = installed_toolkit_faces(*db_);
  // 7.
  const bool complete = db_->system_fonts_cataloged();
  if (!complete)
    db_->scan_in_background();
  else if (!system_)
    system_ = installed_ui_fonts(*db_, extra_);
  // 8–11.
  const std::span<const SystemFont> system = complete ? std::span<const SystemFont>(*system_) : std::span<const SystemFont>();
  auto defs = std::make_shared<const ui::FontDefinitions>(font_definitions(*toolkit_, system, language));
  std::vector<ui::FontSize> sizes;
  for (const auto& [family, points] : k_baked_sizes) sizes.push_back({std::string(family), points});
  ctx.want_glyphs(interface_characters());
  ctx.want_glyphs(i18n::catalogue_text(language));
  ctx.set_fonts(std::move(defs), std::move(sizes));
  return complete;
}

namespace {
// Made on first use, so the global database is not touched during static initialization. Sharing
// one installer is what lets every context reuse the same search.
FontInstaller& process_installer() {
  static FontInstaller installer(fonts::FontDb::global());
  return installer;
}
}  // namespace

bool install_fonts(ui::Context& ctx, std::string_view language) { return process_installer().install(ctx, language); }

bool system_fonts_ready() { return fonts::FontDb::global().system_fonts_cataloged(); }

}  // namespace vt::app_ui::theme
