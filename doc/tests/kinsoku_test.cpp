/*
 * Checks the character sets that decide whether a line may break between two characters. Lookup by
 * name supplies the built-in sets, which the other tests query for breaks or send through JSON.
 * Sets filled in by hand isolate one rule at a time, so a failure points to that rule.
 */
#include "doc/kinsoku.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "base/utf8.h"

namespace vt::doc {
namespace {

namespace json = base::json;

TEST(KinsokuTest, BuiltInSetsByName) {
  const std::pair<std::string_view, std::string_view> soft_names[] = {
      {"SoftKinsoku", "SoftKinsoku"},
      {"$ID/SoftKinsoku", "SoftKinsoku"},
      {"KinsokuTable/SoftKinsoku", "SoftKinsoku"},
      {"KinsokuTable/KinsokuTable/$ID/$ID/SoftKinsoku", "SoftKinsoku"},
      {"kKoreanKinsokuName", "kKoreanKinsokuName"},
      {"SimplifiedChineseKinsoku", "SimplifiedChineseKinsoku"},
      {"kTradChineseKinsokuName", "kTradChineseKinsokuName"},
  };
  // Prefixes are stripped, even when repeated, but the rest of the name is stored as given, so
  // aliases of one set keep different names. The Korean and Chinese names yield the soft set.
  for (const auto& [name, stored] : soft_names) {
    const auto k = Kinsoku::named(name);
    ASSERT_TRUE(k) << name;
    EXPECT_EQ(k->name, stored);
    EXPECT_EQ(k->no_start, k_soft_kinsoku_no_start);
    EXPECT_EQ(k->no_end, k_kinsoku_no_end);
    EXPECT_EQ(k->inseparable, "");
    EXPECT_EQ(k->hanging, k_kinsoku_hanging);
  }
  const auto hard = Kinsoku::named("KinsokuTable/$ID/kHardKinsokuName");
  ASSERT_TRUE(hard);
  EXPECT_EQ(hard->name, "kHardKinsokuName");
  // The hard set extends the soft one: 31 characters plus 29 more make 60. Characters are counted,
  // not UTF-8 bytes.
  EXPECT_EQ(hard->no_start, std::string(k_soft_kinsoku_no_start) + std::string(k_hard_kinsoku_more_no_start));
  EXPECT_EQ(base::utf8::count_chars(hard->no_start), 60u);
  EXPECT_EQ(base::utf8::count_chars(k_soft_kinsoku_no_start), 31u);
  EXPECT_EQ(base::utf8::count_chars(k_kinsoku_no_end), 16u);
  EXPECT_EQ(base::utf8::count_chars(k_kinsoku_hanging), 6u);
  // Case matters, and `$ID/` ahead of `KinsokuTable/` is not accepted, though the reverse order
  // is.
  for (const std::string_view name : {"hardkinsoku", "", "KinsokuTable/", "$ID/KinsokuTable/HardKinsoku", "Hard Kinsoku"})
    EXPECT_FALSE(Kinsoku::named(name)) << name;
}

TEST(KinsokuTest, BreakTest) {
  const auto hard = *Kinsoku::named("HardKinsoku");
  const auto soft = *Kinsoku::named("SoftKinsoku");
  // The first argument stands before the possible break and the second after it.
  EXPECT_FALSE(hard.allows(U'\u4E00', U'\u3083'));  // before a small ya
  EXPECT_TRUE(soft.allows(U'\u4E00', U'\u3083'));
  for (const auto& set : {hard, soft}) {
    EXPECT_FALSE(set.allows(U'\u300C', U'\u4E00'));  // after an opening corner bracket
    EXPECT_FALSE(set.allows(U'\u4E00', U'\u300D'));  // before a closing one
    EXPECT_TRUE(set.allows(U'\u4E00', U'\u4E8C'));
    EXPECT_FALSE(set.allows(U'a', U','));
    EXPECT_TRUE(set.allows(U'\u4E00', U'\u4E00'));  // nothing is inseparable in the built-in sets
  }
  Kinsoku dashes;
  // Inseparable characters hold together only as a pair of the same character, so two different
  // members may still be parted.
  dashes.inseparable = "\u2014\u2025";
  EXPECT_FALSE(dashes.allows(U'\u2014', U'\u2014'));
  EXPECT_TRUE(dashes.allows(U'\u2014', U'\u2025'));
  EXPECT_TRUE(dashes.allows(U'-', U'-'));
  Kinsoku wide;
  wide.no_end = "\U00020000";
  // Matching works on whole characters. U+0800 shares the UTF-8 bytes A0 80 with U+20000 and must
  // still not match it.
  EXPECT_FALSE(wide.allows(U'\U00020000', U'a'));
  EXPECT_TRUE(wide.allows(U'\u0800', U'a'));
  const Kinsoku empty;
  for (const char32_t c : {U'\u300C', U'\u3001', U'a'}) EXPECT_TRUE(empty.allows(c, c));
}

TEST(KinsokuTest, StoredForm) {
  const auto soft = *Kinsoku::named("SoftKinsoku");
  const auto text = json::to_text(soft, json::Style::compact);
  EXPECT_TRUE(text.starts_with(R"({"name":"SoftKinsoku","noStart":")")) << text;
  EXPECT_TRUE(text.find(R"(,"inseparable":"",)") != std::string::npos) << text;
  // Comparing the result with a plain value also fails when reading failed, so no separate success
  // check is needed.
  EXPECT_EQ(json::read_text<Kinsoku>(text), soft);
  EXPECT_EQ(json::read_text<Kinsoku>("{}"), Kinsoku{});
  // Elements missing at the end of the array leave their fields empty.
  EXPECT_EQ(json::read_text<Kinsoku>(R"(["n","a","b"])"), (Kinsoku{"n", "a", "b", "", ""}));
  // Reading straight from text refuses a repeated key instead of keeping the last value.
  EXPECT_EQ(json::read_text<Kinsoku>(R"({"name":"a","name":"b"})").error().message, "duplicate field `name`");
  EXPECT_EQ(json::read_text<Kinsoku>("\"SoftKinsoku\"").error().message,
            "invalid type: string \"SoftKinsoku\", expected struct Kinsoku");
  EXPECT_EQ(json::from_value<KinsokuHang>(json::Value("force")), KinsokuHang::force);
  EXPECT_EQ(json::from_value<KinsokuHang>(json::Value("Regular")).error().message,
            "unknown variant `Regular`, expected one of `none`, `regular`, `force`");
}

}  // namespace
}  // namespace vt::doc
