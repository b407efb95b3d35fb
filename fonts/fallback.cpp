/*
 * Finds installed fonts for characters that loaded faces lack, and picks the family chains to try
 * for East Asian and Malayalam characters. system_fallback first loads preferred families by name,
 * then probes catalogued files one by one, and remembers a character that nothing covered so that
 * later calls can return at once. A generation number read at the start and compared at the end
 * keeps an outdated miss from being remembered. The chain functions load nothing: they choose a
 * list from the code point and, for shared Han characters, the language tag.
 */
#include "fonts/fallback.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <string>

#include "fonts/limits.h"
#include "fonts/names.h"

namespace vt::fonts {

namespace {

// The order is the search order: system_fallback stops at the first family whose loading brings
// the character.
constexpr std::string_view k_fallback_preferred[] = {
    "Helvetica Neue",   "Arial",           "Segoe UI",          "Noto Sans",         "DejaVu Sans",
    "PingFang SC",      "Hiragino Sans",   "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo", "Heiti SC",
    "STHeiti",          "Microsoft YaHei", "Yu Gothic",         "Malgun Gothic",     "Noto Sans CJK SC",
    "Noto Sans CJK JP", "Arial Unicode MS", "Apple Symbols",    "Segoe UI Symbol",   "Noto Sans Symbols",
    "Noto Sans Symbols2", "Noto Emoji",    "Segoe UI Emoji",    "Apple Color Emoji", "Noto Color Emoji"};

}  // namespace

std::vector<PlaitFont> japanese_document_fonts() {
  std::vector<PlaitFont> out;
  for (const auto& p : k_plait_fonts) {
    if (std::find(p.scripts.begin(), p.scripts.end(), "Jpan") != p.scripts.end()) out.push_back(p);
  }
  // false sorts before true, so Mincho families come first and Regular leads within each group:
  // Mincho Regular, Mincho Bold, Gothic Regular, Gothic Bold. The stable sort keeps table order
  // among equals.
  std::stable_sort(out.begin(), out.end(), [](const PlaitFont& a, const PlaitFont& b) {
    auto key = [](const PlaitFont& p) {
      return std::pair(p.family.find("Mincho") == std::string_view::npos, p.style != "Regular");
    };
    return key(a) < key(b);
  });
  return out;
}

// Doesn't test at the start whether a loaded face already covers the character; true means that
// coverage was found after a load made here.
bool FontDb::system_fallback(char32_t c) {
  // 1.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || u_isUWhiteSpace(UChar32(c))) return false;
  // 2.
  std::uint64_t generation = 0;
  {
    // The generation is read under the same lock as the tried characters, so the two belong
    // together. The lock ends with this block and is not held during the slow search.
    auto memory = lock_sys_fallback();
    if (memory->tried_chars.contains(c)) return false;
    generation = memory->generation;
  }
  // Takes a new view of the faces on each call, since the loads in between change them.
  auto covered = [&] {
    auto faces = read_faces();
    return std::any_of(faces->begin(), faces->end(), [&](const SharedFace& f) { return f->covers(c); });
  };
  // 3.
  std::vector<std::string> families;
  std::vector<std::filesystem::path> paths;
  {
    // Families and paths are copied out, so the catalog view is not held while fonts load.
    auto catalog = read_catalog();
    for (const auto& e : *catalog) {
      families.push_back(e.family);
      paths.push_back(e.path);
    }
  }
  // 4.
  for (std::string_view preferred : k_fallback_preferred) {
    if (is_loaded(preferred)) continue;
    if (std::none_of(families.begin(), families.end(),
                     [&](const std::string& f) { return names::equal_ascii_ci(f, preferred); })) {
      continue;
    }
    load_cataloged(preferred);
    if (covered()) return true;
  }
  // 5. Every catalogued file, except those fontconfig's character sets say lack the character:
  // without that filter a miss would open hundreds of files.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  const std::optional<FontFileCoverage> coverage = coverage_ ? coverage_(c) : std::nullopt;
  for (const auto& path : paths) {
    // A file is skipped only if its coverage is known and lacks the character; one that coverage
    // doesn't know is still opened.
    if (coverage && coverage->known.contains(path) && !coverage->covering.contains(path)) continue;
    const auto stamp = file_stamp(path);
    if (!stamp || stamp->size > k_max_fallback_file_bytes) continue;
    auto bytes = read_installed(path);
    if (!bytes) continue;
    // Borrows from bytes, which are moved away further down, so the probe must not be used after
    // that.
    const FontData probe = FontData::borrowed(*bytes);
    bool has = false;
    for (const auto& entry : enumerate_faces(*bytes)) {
      // Opened without variations, since the character map is the same at every location. Testing
      // here keeps files that lack the character from adding faces.
      auto font = FontTables::open(probe, entry.index);
      if (font && font->glyph(c)) {
        has = true;
        break;
      }
    }
    if (!has) continue;
    // A glyph in the file is not yet coverage: a last-resort face maps the character, but covers()
    // denies it. The search then goes on with the next file.
    if (insert_faces(new_faces(std::move(*bytes), FontSource{FontSourceKind::installed, path})) != 0 && covered()) {
      return true;
    }
  }
  // 6. A rescan meanwhile may have brought the character: then it is not remembered as missing.
  auto memory = lock_sys_fallback();
  // If the generation was 4 at the start and is 5 now, the miss is dropped and the next call
  // searches again.
  if (memory->generation == generation) memory->tried_chars.insert(c);
  return false;
}

}  // namespace vt::fonts

namespace vt::fonts::fallback {

namespace {

constexpr std::string_view k_korean[] = {"AppleMyungjo",      "Apple SD Gothic Neo", "Batang",
                                         "Malgun Gothic",     "Noto Serif CJK KR",   "Source Han Serif K",
                                         "Noto Serif KR",     "Noto Sans CJK KR",    "Source Han Sans K"};
constexpr std::string_view k_simplified[] = {"Songti SC",         "STSong",              "PingFang SC",
                                             "SimSun",            "Microsoft YaHei",     "Noto Serif CJK SC",
                                             "Source Han Serif SC", "Noto Serif SC",     "Noto Sans CJK SC",
                                             "Source Han Sans SC"};
constexpr std::string_view k_traditional[] = {"Songti TC",         "PingFang TC",         "PMingLiU",
                                              "MingLiU",           "Microsoft JhengHei",  "Noto Serif CJK TC",
                                              "Source Han Serif TC", "Noto Serif TC",     "Noto Sans CJK TC",
                                              "Source Han Sans TC"};
constexpr std::string_view k_japanese_tail[] = {"Hiragino Mincho ProN", "YuMincho",         "Hiragino Sans",
                                                "Yu Mincho",            "MS Mincho",        "Yu Gothic",
                                                "Noto Serif CJK JP",    "Source Han Serif JP", "Noto Serif JP",
                                                "Noto Sans CJK JP",     "Source Han Sans JP"};
constexpr std::string_view k_malayalam[] = {"Malayalam Sangam MN", "Malayalam MN",         "Nirmala UI", "Kartika",
                                            "Noto Sans Malayalam", "Noto Serif Malayalam", "Manjari",    "Rachana",
                                            "Meera",               "Lohit Malayalam"};

// The compiled-in Japanese families first (each once), then the named ones.
Chain japanese_chain() {
  // Built on the first call; C++ runs the initialiser of a local static once even when threads
  // race for it.
  static const std::vector<std::string_view> chain = [] {
    std::vector<std::string_view> names;
    for (const auto& p : japanese_document_fonts()) {
      // A family can be listed in several styles, so its name is added only if not yet there.
      if (std::find(names.begin(), names.end(), p.family) == names.end()) names.push_back(p.family);
    }
    names.insert(names.end(), std::begin(k_japanese_tail), std::end(k_japanese_tail));
    return names;
  }();
  return chain;
}

struct Range {
  char32_t first, last;
};

// Both ends of a range belong to it.
bool in(char32_t c, std::initializer_list<Range> ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

}  // namespace

std::optional<Chain> cjk_chain(char32_t c, std::optional<std::string_view> language) {
  // 1–3. The character alone decides.
  if (in(c, {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7FF}, {0xFFA0, 0xFFDC}})) {
    return Chain(k_korean);
  }
  // Must come before the shared ranges, as must the Hangul test: the halfwidth forms lie inside
  // 0xFF00 to 0xFFEF. U+FF71 thus gets the Japanese chain even for Korean text, while U+FF01 goes
  // on to the language.
  if (in(c, {{0x3040, 0x30FF}, {0x31F0, 0x31FF}, {0xFF66, 0xFF9F}, {0x1B000, 0x1B16F}})) return japanese_chain();
  if (in(c, {{0x3100, 0x312F}, {0x31A0, 0x31BF}})) return Chain(k_traditional);
  // 4. Shared Han characters and punctuation: the language decides.
  if (!in(c, {{0x2E80, 0x2FDF}, {0x3000, 0x303F}, {0x3190, 0x319F}, {0x31C0, 0x31EF}, {0x3200, 0x33FF},
              {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE4F},
              {0xFF00, 0xFFEF}, {0x20000, 0x3FFFF}})) {
    return std::nullopt;
  }
  // A shared character such as U+4E00 gets no chain when the language is unknown.
  if (!language) return std::nullopt;
  // Without a hyphen find returns npos and substr keeps the whole tag, so "ja" and "ja-JP" both
  // give "ja".
  const std::string_view primary = language->substr(0, language->find('-'));
  if (primary == "ja") return japanese_chain();
  if (primary == "ko") return Chain(k_korean);
  // The traditional chain needs the script in the tag: "zh-Hant-HK" selects it, plain "zh" gets
  // the simplified one.
  if (primary == "zh") return language->starts_with("zh-Hant") ? Chain(k_traditional) : Chain(k_simplified);
  return std::nullopt;
}

std::optional<Chain> script_chain(char32_t c) {
  // Covers the Malayalam block, both ends included; other characters get no chain.
  if (c >= 0x0D00 && c <= 0x0D7F) return Chain(k_malayalam);
  return std::nullopt;
}

}  // namespace vt::fonts::fallback
