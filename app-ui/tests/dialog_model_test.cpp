// The dialog record: its readers over a table of field values, its construction with the defaults
// and per-kind adjustments, the find-domain flag of `set_field`, `edited`, the JSON forms, the
// numeric helpers at their limits, and `humanize` against Python's Unicode database.

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <variant>

#include <fmt/format.h>

#include "app-ui/dialogs/dialog.h"
#include "app-ui/kit/dialog/numbers.h"

namespace vt::app_ui {
namespace {

using Json = base::json::Value;
using dialogs::json_u64;
using dialogs::parse_decimal;
using dialogs::trunc_sat;

// `1e400` and the other out-of-range inputs must yield this value, so overflow counts as a parsed
// number and not as a failure.
constexpr double k_inf = std::numeric_limits<double>::infinity();

// The whole text has to be a number: surrounding spaces, a unit as in `7pt`, a decimal comma, a
// hex prefix and a bare or doubled sign all give none. Magnitude is never a reason to refuse.
// `0.0001e400` is 1e396 and becomes infinity, `1e-400` becomes 0, and `0.000e999` stays 0 because
// its digits are all zero despite the huge exponent.
TEST(DialogNumbers, ParseDecimalTakesTheWholeTextInAnyLocale) {
  struct Case {
    std::string_view text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"7", 7.0},          {"+7", 7.0},          {"-2.5", -2.5},       {".5", 0.5},
      {"1e3", 1000.0},     {"1E-2", 0.01},       {"inf", k_inf},       {"-Infinity", -k_inf},
      {"1e400", k_inf},    {"-1e400", -k_inf},   {"0.0001e400", k_inf}, {"1e-400", 0.0},
      {"123456e-330", 0.0}, {"0.000e999", 0.0},  {"", std::nullopt},   {"+", std::nullopt},
      {"+-1", std::nullopt}, {"--1", std::nullopt}, {" 7", std::nullopt}, {"7 ", std::nullopt},
      {"7pt", std::nullopt}, {"1,5", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_decimal(c.text), c.want);
  }
  // NaN compares unequal to itself, so it can't be a row of the table above and is checked through
  // `isnan`.
  const std::optional<double> nan = parse_decimal("nan");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

// Truncation goes toward zero and comes before the bound matters: 2147483646.9 gives 2147483646,
// and -0.5 as an unsigned byte gives 0. Values past either bound stick to it, where a plain cast
// of an out-of-range double would be undefined behaviour.
TEST(DialogNumbers, TruncSatSaturatesAtEitherBoundAndReadsNanAsZero) {
  EXPECT_EQ(trunc_sat<int>(std::nan("")), 0);
  EXPECT_EQ(trunc_sat<int>(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(trunc_sat<int>(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(trunc_sat<int>(k_inf), std::numeric_limits<int>::max());
  EXPECT_EQ(trunc_sat<int>(2147483646.9), 2147483646);
  EXPECT_EQ(trunc_sat<int>(2147483647.0), 2147483647);
  EXPECT_EQ(trunc_sat<int>(-2147483648.5), std::numeric_limits<int>::min());
  EXPECT_EQ(trunc_sat<int>(-2.9), -2);
  EXPECT_EQ(trunc_sat<std::uint8_t>(255.9), 255);
  EXPECT_EQ(trunc_sat<std::uint8_t>(256.0), 255);
  EXPECT_EQ(trunc_sat<std::uint8_t>(-0.5), 0);
  EXPECT_EQ(trunc_sat<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  // This is the largest double below 2^63, since doubles just under that power are 1024 apart. It
  // must convert exactly, while 9.3e18 in the line above is already past the limit and saturates.
  EXPECT_EQ(trunc_sat<std::int64_t>(9223372036854774784.0), 9223372036854774784);
  EXPECT_EQ(trunc_sat<std::uint64_t>(1.9e19), std::numeric_limits<std::uint64_t>::max());
}

// A count is never negative: -0.5 gives none even though truncating it would give 0. Fractions are
// cut (3.9 gives 3), 1e30 saturates at the 64-bit maximum, and text such as `"3"` is not
// converted.
TEST(DialogNumbers, JsonU64ReadsCountsOnly) {
  EXPECT_EQ(json_u64(Json(std::uint64_t{18446744073709551615u})), 18446744073709551615u);
  EXPECT_EQ(json_u64(Json(0)), 0u);
  EXPECT_EQ(json_u64(Json(-1)), std::nullopt);
  EXPECT_EQ(json_u64(Json(3.9)), 3u);
  EXPECT_EQ(json_u64(Json(1e30)), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(json_u64(Json(-0.5)), std::nullopt);
  EXPECT_EQ(json_u64(Json("3")), std::nullopt);
  EXPECT_EQ(json_u64(Json(nullptr)), std::nullopt);
}

// [SECTION] Readers

enum class Reader { b, n, s, m, pt, n_int, nums3 };

// Each row stores one value under `k`, calls one reader and compares the result as JSON. The two
// measure readers differ only for text without a unit: `"12"` is 12 picas to `m`, hence 144
// points, but 12 points to `pt`. A JSON number is taken as points by both, and an unknown unit
// gives none.
TEST(DialogReaders, EachReaderOverATableOfFieldValues) {
  struct Case {
    // A null with `missing` false is stored as a real null, which `s` reads as the text `null`,
    // whereas an absent field reads as empty text.
    Json value;  // null in `missing` rows stands for no field at all
    bool missing;
    Reader reader;
    Json want;  // null for none
  };
  const Case cases[] = {
      {Json(true), false, Reader::b, true},
      {Json("true"), false, Reader::b, false},
      {Json(1), false, Reader::b, false},
      {Json(), true, Reader::b, false},
      {Json(" \t7 "), false, Reader::n, 7.0},
      {Json("7pt"), false, Reader::n, nullptr},
      {Json(2.5), false, Reader::n, 2.5},
      {Json(std::uint64_t{18446744073709551615u}), false, Reader::n, 18446744073709551615.0},
      {Json(true), false, Reader::n, nullptr},
      {Json(), false, Reader::n, nullptr},
      {Json("1e300"), false, Reader::n_int, std::numeric_limits<int>::max()},
      {Json("nan"), false, Reader::n_int, 0},
      {Json(-7.9), false, Reader::n_int, -7},
      {Json(), true, Reader::s, ""},
      {Json(2.5), false, Reader::s, "2.5"},
      {Json(true), false, Reader::s, "true"},
      {Json(), false, Reader::s, "null"},
      {Json{{"a", 1}}, false, Reader::s, R"({"a":1})"},
      {Json("12"), false, Reader::m, 144.0},
      {Json("12"), false, Reader::pt, 12.0},
      {Json(10), false, Reader::m, 10.0},
      {Json(10), false, Reader::pt, 10.0},
      {Json("1in"), false, Reader::pt, 72.0},
      {Json("12 furlongs"), false, Reader::m, nullptr},
      {Json(false), false, Reader::m, nullptr},
      {Json{1, 2, 3}, false, Reader::nums3, Json{1.0, 2.0, 3.0}},
      {Json{1, 2}, false, Reader::nums3, nullptr},
      {Json{1, "2", 3}, false, Reader::nums3, nullptr},
  };
  for (const Case& c : cases) {
    Dialog d{.id = "x"};
    if (!c.missing) d.fields["k"] = c.value;
    SCOPED_TRACE(fmt::format("{} reader {}", c.missing ? "missing" : c.value.dump(), static_cast<int>(c.reader)));
    // Turns an empty optional into JSON null, so that rows expecting none compare like the others.
    const auto opt = [](const auto& o) { return o ? Json(*o) : Json(nullptr); };
    Json got;
    switch (c.reader) {
      case Reader::b: got = d.b("k"); break;
      case Reader::n: got = opt(d.n("k")); break;
      case Reader::s: got = d.s("k"); break;
      case Reader::m: got = opt(d.m("k")); break;
      case Reader::pt: got = opt(d.pt("k")); break;
      case Reader::n_int: got = opt(d.n_as<int>("k")); break;
      case Reader::nums3: {
        // `nums<3>` needs exactly three JSON numbers. Two elements, or a text `"2"` among them,
        // make the whole result none and not a partial one.
        const auto v = d.nums<3>("k");
        got = v ? Json{(*v)[0], (*v)[1], (*v)[2]} : Json(nullptr);
        break;
      }
    }
    EXPECT_EQ(got, c.want);
  }
}

// The fallback is for an absent key alone. A key that is present and holds null returns that null.
TEST(DialogReaders, FieldOrKeepsAPresentNull) {
  Dialog d{.id = "x", .fields = Json{{"a", nullptr}}};
  EXPECT_EQ(d.field_or("a", 5), Json(nullptr));
  EXPECT_EQ(d.field_or("b", 5), Json(5));
}

// [SECTION] Construction

TEST(DialogMake, DefaultsAndPerKindAdjustments) {
  struct Case {
    std::string_view id;
    Json given;
    Json want;
  };
  // The `pdfExport` row builds its expected record from the defaults themselves, so it shows that
  // one given key replaces its default and leaves the rest.
  const Json pdf_defaults = dialogs::defaults("pdfExport");
  Json pdf_no_bleed = pdf_defaults;
  pdf_no_bleed["bleed"] = false;
  // Given fields are laid over the kind's defaults; a given null or array adds nothing, while a
  // null inside an object replaces the default. For `footnoteOptions` a nested `rule` object is
  // flattened to `rule.on` and `rule.weight`, wins over a dotted key given beside it, and is
  // dropped if it is no object. Separator characters become codes: a tab is `^t`, U+2003 is `^m`,
  // U+2002 is `^>`. For `frameSize` the number 144 is shown as `12p0`, but text stays as given.
  const Case cases[] = {
      {"goToPage", nullptr, Json{{"page", "1"}}},
      {"goToPage", Json{1, 2}, Json{{"page", "1"}}},
      {"goToPage", Json{{"page", nullptr}}, Json{{"page", nullptr}}},
      {"pdfExport", Json{{"bleed", false}}, pdf_no_bleed},
      {"insertTable", Json{{"columns", 2}},
       Json{{"bodyRows", 4}, {"columns", 2}, {"headerRows", 0}, {"footerRows", 0}}},
      {"footnoteOptions", Json{{"rule", {{"on", true}, {"weight", 1}}}, {"separator", "\t"}},
       Json{{"rule.on", true}, {"rule.weight", 1}, {"separator", "^t"}, {"tab", "numbering"}}},
      {"footnoteOptions", Json{{"rule", 3}, {"separator", "a\u2003b\u2002c"}, {"tab", "layout"}},
       Json{{"separator", "a^mb^>c"}, {"tab", "layout"}}},
      {"footnoteOptions", Json{{"rule", {{"on", false}}}, {"rule.on", true}, {"separator", 4}},
       Json{{"rule.on", false}, {"separator", ""}, {"tab", "numbering"}}},
      {"frameSize", Json{{"width", 144}, {"height", "3p"}}, Json{{"width", "12p0"}, {"height", "3p"}}},
      {"paragraphStyleOptions", nullptr, Json{{"section", "general"}}},
      {"characterStyleOptions", Json{{"section", "ruby"}}, Json{{"section", "ruby"}}},
      {"ruby", nullptr, Json{{"section", "cjk.rubyPlacement"}}},
      {"cmd:layout.pages.insert", Json{{"at", 1}}, Json{{"at", 1}}},
      {"unknownThing", nullptr, Json::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.id, c.given.dump()));
    const Dialog d = Dialog::make(std::string(c.id), c.given, dialogs::defaults);
    EXPECT_EQ(d.id, c.id);
    EXPECT_EQ(d.fields, c.want);
    EXPECT_EQ(d.unit, geom::Unit::picas);
  }
  // Pins the size of the default record, which the table can't do because its `pdfExport` row is
  // derived from the same call.
  EXPECT_EQ(pdf_defaults.size(), 12u);
}

// The unit is part of the dialog but must not appear in its JSON form. The inner parentheses keep
// the macro from splitting the braced value at its commas.
TEST(DialogMake, JsonFormHoldsIdAndFieldsOnly) {
  const Dialog d = Dialog::make("goToPage", Json{{"page", "3"}}, dialogs::defaults);
  EXPECT_EQ(d.to_json(), (Json{{"id", "goToPage"}, {"fields", {{"page", "3"}}}}));
}

// The returned flag says whether the stored change alters where a search looks. Moving to `story`
// from `document` or `selection` does, while going from `document` to `allDocuments` does not.
// `objectMode` is compared as a flag that only JSON true sets: true to `"yes"` is a change, false
// to null is none. Keys such as `find`, and dialogs of another kind, never raise it in these rows.
TEST(DialogSetField, FindDomainFlagOnlyForFindChange) {
  struct Case {
    std::string_view id;
    Json before;
    std::string_view key;
    Json value;
    bool changed;
  };
  const Case cases[] = {
      {"findChange", Json{{"scope", "document"}}, "scope", "story", true},
      {"findChange", Json{{"scope", "document"}}, "scope", "document", false},
      {"findChange", Json{{"scope", "document"}}, "scope", "allDocuments", false},
      {"findChange", Json{{"scope", "selection"}}, "scope", "story", true},
      {"findChange", Json{{"story", 4}}, "story", 4, false},
      {"findChange", Json{{"story", 4}}, "story", 5, true},
      {"findChange", Json::object(), "objectMode", true, true},
      {"findChange", Json{{"objectMode", true}}, "objectMode", "yes", true},
      {"findChange", Json{{"objectMode", false}}, "objectMode", nullptr, false},
      {"findChange", Json{{"scope", "document"}}, "find", "abc", false},
      {"goToPage", Json{{"scope", "document"}}, "scope", "story", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {} -> {}", c.id, c.before.dump(), c.key, c.value.dump()));
    Dialog d{.id = std::string(c.id), .fields = c.before};
    EXPECT_EQ(d.set_field(c.key, c.value), c.changed);
    // The value must be stored in every row, also where the flag is false.
    EXPECT_EQ(d.fields[std::string(c.key)], c.value);
  }
}

// `_shown` records what the dialog last displayed, and a field counts as edited when its trimmed
// text differs from that. `" 12 "` equals `12`, and the number 3 equals the text `"3"`, so types
// and outer spaces don't matter.
TEST(DialogEdited, ComparesTrimmedTextsAgainstShown) {
  Dialog d{.id = "x",
           .fields = Json{{"_shown", {{"a", "12"}, {"b", 3}, {"c", "x"}}}, {"a", " 12 "}, {"b", "4"}, {"d", 1}}};
  EXPECT_FALSE(dialogs::edited(d, "a"));
  EXPECT_TRUE(dialogs::edited(d, "b"));
  EXPECT_FALSE(dialogs::edited(d, "c"));  // recorded but no longer present
  EXPECT_TRUE(dialogs::edited(d, "d"));   // not recorded, present
  EXPECT_FALSE(dialogs::edited(d, "e"));
  d.fields["b"] = "3";
  EXPECT_FALSE(dialogs::edited(d, "b"));
}

// Writing is complete and reading is lenient: absent members take their defaults and unknown keys
// are ignored. A member of the wrong type still fails the whole read, as does a level outside 0 to
// 255, which is not clamped.
TEST(TocRowForm, WritesAllMembersAndReadsLeniently) {
  TocRow row;
  row.style = "H1";
  row.level = 2;
  row.separator = "\t";
  row.sort = true;
  const Json j = row.to_json();
  EXPECT_EQ(j.size(), 8u);
  // Reading back the written form has to give an equal row, so a member left out on either side
  // shows up here if its value isn't the default.
  EXPECT_EQ(TocRow::read(j), row);
  TocRow h1;
  h1.style = "H1";
  EXPECT_EQ(TocRow::read(Json{{"style", "H1"}, {"extra", 1}}), h1);
  EXPECT_EQ(TocRow::read(Json{{"level", 255}})->level, 255);
  EXPECT_FALSE(TocRow::read(Json{{"level", 256}}));
  EXPECT_FALSE(TocRow::read(Json{{"level", -1}}));
  EXPECT_FALSE(TocRow::read(Json{{"style", 1}}));
  EXPECT_FALSE(TocRow::read(Json{{"sort", "yes"}}));
  EXPECT_EQ(TocRow::read(Json{1}).error(), "expected struct TocRow");
}

// [SECTION] humanize

TEST(Humanize, Examples) {
  // The first character is upper-cased; each later upper-case one becomes a space and its
  // lower-case form. That is why `ABC` turns into separate letters.
  EXPECT_EQ(dialogs::humanize("wholeWord"), "Whole word");
  EXPECT_EQ(dialogs::humanize("ABC"), "A b c");
  EXPECT_EQ(dialogs::humanize(""), "");
  // The literal is split in two because a hex escape takes every hex digit that follows: `\x9Fa`
  // would be read as one escape. The same holds for `\xFF` before `B` below.
  EXPECT_EQ(dialogs::humanize("\xC3\x9F" "a"), "SSa");        // ß upper-cases to two letters
  EXPECT_EQ(dialogs::humanize("x\xC4\xB0"), "X i\xCC\x87");   // İ lower-cases to i and a dot
  EXPECT_EQ(dialogs::humanize("a\xFF" "B"), "A\xFF b");        // a stray byte is copied
}

/// Python's answer per code point: the full upper case, and whether it counts as upper case with
/// its full lower case, for every code point that Python's database assigns (surrogates skipped),
/// as lines "cp upper-hex lower-hex|-" where either differs from the code point itself.
std::map<UChar32, std::pair<std::string, std::string>> python_table(std::string& version) {
  const char* script =
      "import sys, unicodedata\n"
      "print(unicodedata.unidata_version)\n"
      "for c in range(0x110000):\n"
      "    if 0xD800 <= c <= 0xDFFF or unicodedata.category(chr(c)) == 'Cn': continue\n"
      "    s = chr(c); u = s.upper(); low = s.lower() if s.isupper() else None\n"
      "    if u != s or low is not None:\n"
      "        print(c, u.encode().hex(), '-' if low is None else low.encode().hex())\n";
  // The shell receives the script inside double quotes, so its text may use single quotes only,
  // and no dollar sign, backquote or backslash that the shell would interpret.
  const std::string command = fmt::format("/usr/bin/python3 -c \"{}\"", script);
  std::map<UChar32, std::pair<std::string, std::string>> out;
  // The deleter is `pclose`, so the pipe is closed and the child process waited for on every
  // return path.
  std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
  if (!p) return out;
  char line[256];
  if (!std::fgets(line, sizeof line, p.get())) return out;
  version = line;
  while (!version.empty() && version.back() == '\n') version.pop_back();
  const auto unhex = [](std::string_view h) {
    std::string s;
    // Takes the digits in pairs, one byte per pair: `c39f` becomes the two bytes C3 9F, the UTF-8
    // form of ß.
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) s.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    return s;
  };
  while (std::fgets(line, sizeof line, p.get())) {
    unsigned cp = 0;
    char up[64], low[64];
    // The widths of 63 leave room for the terminating zero in the 64-byte buffers. A line that
    // does not yield all three fields is skipped.
    if (std::sscanf(line, "%u %63s %63s", &cp, up, low) != 3) continue;
    // A lone `-` is kept as the mark for a character that is not upper case. It must not go
    // through `unhex`, which would turn it into an empty string.
    out[static_cast<UChar32>(cp)] = {unhex(up), std::string_view(low) == "-" ? std::string("-") : unhex(low)};
  }
  return out;
}

std::string utf8(UChar32 c) {
  std::string s;
  char buf[4];
  int32_t n = 0;
  [[maybe_unused]] UBool bad = false;
  // The macro writes the bytes at `n` and advances it, so afterwards `n` is the encoded length, 1
  // to 4. U+00DF, for example, leaves it at 2.
  U8_APPEND(reinterpret_cast<uint8_t*>(buf), n, 4, c, bad);
  s.append(buf, static_cast<std::size_t>(n));
  return s;
}

// Each code point is tried in both positions that `humanize` treats differently: as the first
// character, and after an `a`. Python's table supplies the answer for the two.
TEST(Humanize, EveryCodePointAgreesWithPythonsUnicodeDatabase) {
  std::string version;
  const auto table = python_table(version);
  ASSERT_FALSE(table.empty()) << "/usr/bin/python3 gave no table";
  // Only code points both databases know as assigned: a newer ICU may have more.
  UVersionInfo python{};
  // The version becomes four bytes with the major number first, which is what lets `memcmp` below
  // order two versions.
  u_versionFromString(python, version.c_str());
  std::size_t compared = 0;
  std::size_t failures = 0;
  // Stops after 20 mismatches, so that a systematic difference doesn't flood the log.
  for (UChar32 c = 0; c < 0x110000 && failures < 20; ++c) {
    // Surrogates have no valid UTF-8 form, and the script leaves them out as well.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    UVersionInfo age{};
    u_charAge(c, age);
    // A character whose age is later than Python's version would have no row and be wrongly
    // expected to map to itself, so it is left out.
    if (u_charType(c) == U_UNASSIGNED || std::memcmp(age, python, sizeof age) > 0) continue;
    const std::string s = utf8(c);
    const auto it = table.find(c);
    const std::string up = it == table.end() ? s : it->second.first;
    // After the `a`, an upper-case character must give a space and its lower case. One marked `-`,
    // or without a row, must come through unchanged.
    const std::string rest = it == table.end() || it->second.second == "-" ? s : " " + it->second.second;
    ++compared;
    if (dialogs::humanize(s) != up || dialogs::humanize("a" + s) != "A" + rest) {
      ++failures;
      ADD_FAILURE() << fmt::format("U+{:04X}: first {:?} (want {:?}), later {:?} (want {:?})", c, dialogs::humanize(s),
                                   up, dialogs::humanize("a" + s), "A" + rest);
    }
  }
  // Guards against a pass that compared nothing: had the version failed to parse, the zeroed array
  // would make the age test skip every code point.
  EXPECT_GT(compared, 140000u);
}

}  // namespace
}  // namespace vt::app_ui
