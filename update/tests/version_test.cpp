/*
 * Checks the version code in two ways: against npm's semver, run under node, for strict reading
 * and ordering, and against hand-written tables for lenient forms, the length limit, local builds
 * and equality. The tests that use the reference gather their questions first, ask them in one
 * node process and pair answers with questions by index, so the number of answers is asserted
 * before one is read. Generated versions come from a fixed seed, so a failing pair turns up again
 * on the next run.
 */
#include "update/version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "update/process.h"

namespace vt::update::version {
namespace {

using namespace std::chrono_literals;

/// Asks npm's semver, the reference implementation, one question per line.
std::vector<std::string> ask_semver(const std::vector<std::string>& questions) {
  std::string input;
  // A question must not contain a newline itself, or the later answers would shift against their
  // indices.
  for (const auto& q : questions) input += q + '\n';
  process::Command node = process::command("node");
  node.arg(VT_TESTDATA_DIR "/semver/oracle.js");
  process::Options options;
  // Views `input` without copying it, so `input` has to stay alive and unchanged until the
  // exchange is over.
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  options.input = bytes;
  options.limit = 60s;
  const auto outcome = process::exchange(node, options);
  // Not fatal, because gtest's fatal assertions need a function that returns void; the callers
  // stop on the number of answers instead.
  EXPECT_TRUE(outcome && outcome->status == 0)
      << (outcome ? outcome->err : outcome.error().reason)
      << "\n(the reference is installed by scripts/install-deps into update/testdata/semver)";
  std::vector<std::string> answers;
  if (!outcome) return answers;
  std::istringstream lines(outcome->out);
  for (std::string line; std::getline(lines, line);) answers.push_back(line);
  return answers;
}

/// Versions from a small pool of parts, so that pairs often share their numbers and differ in
/// the pre-release, where precedence has most of its rules.
std::string generated_version(std::mt19937_64& rng) {
  // "2" and "10" expose a comparison made as text, which would put "10" first.
  static constexpr std::string_view numbers[] = {"0", "1", "2", "10"};
  // "-beta.2" against "-beta.11" tells numeric order from text order, "-alpha" against "-alpha.1"
  // tests the longer list, and "-Beta" against "-beta" tests letter case.
  static constexpr std::string_view pre[] = {
      "",       "-alpha",    "-alpha.1", "-alpha.beta", "-beta",    "-beta.2", "-beta.11", "-rc.1",
      "-rc1",   "-1",        "-2",       "-10",         "-0",       "-0.3.7",  "-x.7.z.92", "-a-b",
      "-alpha.1.1", "-1.alpha", "-Beta", "-dev",        "-rc.1.x"};
  static constexpr std::string_view build[] = {"", "", "", "+5", "+build.7", "+001", "+exp.sha.5114f85"};
  const auto pick = [&](auto& pool) { return std::string(pool[rng() % std::size(pool)]); };
  return pick(numbers) + "." + pick(numbers) + "." + pick(numbers) + pick(pre) + pick(build);
}

int sign(std::strong_ordering o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

TEST(Version, PrecedenceAgreesWithTheReferenceOverGeneratedPairs) {
  std::mt19937_64 rng(20270102);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 300; ++i) {
    std::string a = generated_version(rng);
    // `b` may be rewritten next: "1.2.10-rc.1" and "0.0.2-beta" become "1.2.10-rc.1" and
    // "1.2.10-beta". When `b` has no suffix, the search gives npos, and `substr` throws for a
    // start past the end, hence the clamp to the size.
    std::string b = generated_version(rng);
    // Every third pair shares its numbers, so that the pre-release decides.
    if (i % 3 == 0) b = a.substr(0, a.find_first_of("-+")) + b.substr(std::min(b.find_first_of("-+"), b.size()));
    pairs.emplace_back(std::move(a), std::move(b));
  }
  std::vector<std::string> questions;
  for (const auto& [a, b] : pairs) questions.push_back("cmp " + a + " " + b);
  const auto answers = ask_semver(questions);
  ASSERT_EQ(answers.size(), pairs.size());
  int decided_by_pre_release = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [a, b] = pairs[i];
    SCOPED_TRACE(a + " vs " + b);
    const auto va = parse_strict(a), vb = parse_strict(b);
    ASSERT_TRUE(va && vb);
    EXPECT_EQ(std::to_string(sign(precedence(*va, *vb))), answers[i]);
    // Swapping the arguments must flip the sign, which catches a rule applied to one side only.
    EXPECT_EQ(sign(precedence(*vb, *va)), -sign(precedence(*va, *vb)));
    // Pairs that differ just in build metadata are answered "0" and don't count. By construction
    // 100 of the 300 pairs share their numbers, which leaves room above the threshold.
    if (va->major == vb->major && va->minor == vb->minor && va->patch == vb->patch && answers[i] != "0")
      ++decided_by_pre_release;
  }
  // The pool is meant to reach the pre-release rules; a generator that stopped doing so would make
  // the comparison above weak.
  EXPECT_GT(decided_by_pre_release, 50);
}

TEST(Version, StrictReadingAgreesWithTheReference) {
  // Leading zeros are refused in "1.2.3-01" but allowed in "1.2.3-0a", which isn't numeric, and in
  // "1.2.3+01", which is build metadata. 9007199254740991 is 2^53 - 1, the end of JavaScript's
  // exact integers; `parse_strict` reads on to 64 bits, so a greater number could set the two
  // apart.
  const std::vector<std::string> texts = {
      "1.2.3",         "0.0.0",           "1.2.3-0",          "1.2.3-01",      "1.2.3-0a",
      "1.2.3-a.01",    "1.2.3+01",        "1.2.3-",           "1.2.3+",        "1.2.3-a..b",
      "1.2.3-a_b",     "01.2.3",          "1.02.3",           "1.2.03",        "1.2",
      "1.2.3.4",       "1.2.3-rc.1+b.2",  "1.2.3+b-c.d",      "1.2.3-a+b+c",   "1..3",
      "1.2.-3",        "1.2.3-x-y-z.--",  "9007199254740991.0.0", "1.2.3-alpha.0.valid", "1.2.3-+"};
  std::vector<std::string> questions;
  for (const auto& t : texts) questions.push_back("valid " + t);
  const auto answers = ask_semver(questions);
  ASSERT_EQ(answers.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    const auto v = parse_strict(texts[i]);
    // A refused text has to match "null"; an accepted one is compared in the form that `text`
    // writes, so a part lost in reading shows up too.
    EXPECT_EQ(v ? v->text() : "null", answers[i]);
  }
}

TEST(Version, LenientFormsReadAsTheirStrictVersion) {
  struct Case {
    std::string_view text;
    std::string_view reads_as;  // empty: nothing
  };
  // The no-break space is a literal of its own because a hex escape takes in every hex digit that
  // follows, here the "1" of the version. The last two rows sit on either side of the 64-bit
  // limit, 2^64 - 1.
  constexpr Case cases[] = {
      {"1.2.3", "1.2.3"},
      {"  V2.0.1\t", "2.0.1"},
      {"v1.2", "1.2.0"},
      {"1.2-beta", "1.2.0-beta"},
      {"1.2+5", "1.2.0+5"},
      {"1.2.3-beta.2+5", "1.2.3-beta.2+5"},
      {"1.2.0~rc1", "1.2.0-rc1"},
      {"1.2.0~rc1-3", "1.2.0-rc1"},
      {"\xC2\xA0" "1.2.3\xE3\x80\x80", "1.2.3"},
      {"vv2.0.1", ""},
      {"1", ""},
      {"1.2.3.4", ""},
      {"01.2", ""},
      {"1.", ""},
      {".2", ""},
      {"1.x", ""},
      {"v", ""},
      {"", ""},
      {"1.2.3 4", ""},
      {"18446744073709551615.0.0", "18446744073709551615.0.0"},
      {"18446744073709551616.0.0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto v = parse(c.text);
    if (c.reads_as.empty()) {
      // gtest evaluates the streamed text only when the expectation fails, so `v` is read only
      // when it holds a version.
      EXPECT_FALSE(v) << v->text();
    } else {
      ASSERT_TRUE(v);
      EXPECT_EQ(v->text(), c.reads_as);
    }
  }
}

TEST(Version, ReadsSixtyFourBytesAndRefusesSixtyFive) {
  // The prefix "1.2.3-" takes 6 bytes, so `n` must be at least 6; a smaller one would wrap around.
  const auto of_length = [](std::size_t n) { return "1.2.3-" + std::string(n - 6, 'a'); };
  EXPECT_TRUE(parse(of_length(k_max_version_bytes)));
  // The "v" is dropped before the length is measured, so one byte more than the limit still
  // passes.
  EXPECT_TRUE(parse("v" + of_length(k_max_version_bytes)));
  EXPECT_FALSE(parse(of_length(k_max_version_bytes + 1)));
  EXPECT_TRUE(parse_strict(of_length(k_max_version_bytes + 1)));
}

TEST(Version, UpdatesAreOfferedByPrecedenceOrByNumberForLocalBuilds) {
  struct Case {
    std::string_view current, candidate;
    bool local, update;
  };
  // "rc1" is not the identifier "rc", so "1.2.0-rc1" counts as a local build while "1.2.0-RC.1"
  // does not. "1.2.0-alpha" is an update to "1.2.0-ALPHA" because capitals sort before small
  // letters.
  constexpr Case cases[] = {
      {"1.2.0-dev", "1.2.0", true, false},
      {"1.2.0-dev", "1.2.1-beta", true, true},
      {"1.2.0-rc1", "1.2.0", true, false},
      {"1.2.0-dev", "1.1.9", true, false},
      {"1.2.0-beta.1", "1.2.0", false, true},
      {"1.2.0-beta.1", "1.2.0-beta.2", false, true},
      {"1.2.0-beta.1", "1.2.0-alpha", false, false},
      {"1.2.0", "1.2.0+build.7", false, false},
      {"1.2.0", "1.2.1", false, true},
      {"1.2.0", "1.2.0", false, false},
      {"1.2.0-Nightly.5", "1.2.0", false, true},
      {"1.2.0-RC.1", "1.2.0", false, true},
      {"1.2.0-ALPHA", "1.2.0-alpha", false, true},
      {"2.0.0", "1.9.9", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " -> " + std::string(c.candidate));
    const auto current = parse(c.current), candidate = parse(c.candidate);
    ASSERT_TRUE(current && candidate);
    EXPECT_EQ(is_local_build(*current), c.local);
    EXPECT_EQ(offers_update(*candidate, *current), c.update);
  }
}

TEST(Version, EqualityTakesBuildMetadataIntoAccountWhilePrecedenceDoesNot) {
  // Builds that differ only after "+" are different versions, yet neither is an update to the
  // other.
  const auto a = parse("1.2.0+5"), b = parse("1.2.0+6");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(precedence(*a, *b), std::strong_ordering::equal);
}

}  // namespace
}  // namespace vt::update::version
