// "find.find" offsets against pcre2grep's file offsets and the text after "find.change" against
// Perl's s///g, on UTF-8 texts of multi-byte letters, literal and GREP with groups; and the change
// of a whole span at once against the change match by match. The common
// subset of the three engines: no empty matches, no full case folding, no combining marks.

#include "base/json.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "base/tests/tool_run.h"
#include "engine/tests/find/find_kit.h"

namespace vt::engine::cmd::find {
namespace {
namespace json = base::json;
namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

/// Lines of words drawn from a vocabulary of Latin, Greek, Cyrillic and CJK words and numbers.
std::string random_text(std::uint32_t seed, std::size_t words) {
  static const std::vector<std::string> vocabulary = {
      "walking", "singing", "ring",   "café",     "naïve",   "résumé", "Grüße",  "Köln",  "straße", "Καλημέρα",
      "κόσμε",   "добрый", "день",   "東京",     "タワー",  "2026",   "42",     "élan",  "thing",  "bringing",
      "Ärger",   "über",   "ending", "crème",    "à",       "été",    "Łódź",   "ÉCOLE", "going",  "Ωμέγα",
      "кошка",   "Кошка",  "x1",     "watching", "fêtes",   "word.",  "(note)", "a-b",   "in",     "tâche"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < words; ++i) {
    out += vocabulary[pick(rng)];
    out += (i % 9 == 8) ? "\n" : " ";
  }
  return out;
}

struct Case {
  std::string find;
  std::string change;
  bool grep;
  bool case_sensitive;
};

const std::vector<Case> k_cases = {
    {"(\\w+)ing\\b", "$1ed", true, true},
    {"(\\w{5})", "<$1>", true, true},
    {"([éèêëà])(\\w)", "$2$1", true, true},
    {"\\d+", "#", true, true},
    {"^(\\w+)", "$1:", true, true},
    {"(\\w+)$", "[$1]", true, true},
    {"к\\w+", "К", true, true},
    {"к\\w+", "K", true, false},
    {"[α-ω]+", "*", true, true},
    {"\\b(\\w)(\\w*)(\\w)\\b", "$3$2$1", true, true},
    {"(ü|ö)ber", "$1BER", true, false},
    {"café", "coffee", false, true},
    {"ing", "ING", false, true},
    {"東京", "Tokyo", false, true},
    {"KÖLN", "Cologne", false, false},
    {"(note)", "[note]", false, true},
    {"a-b", "a–b", false, true},
};

std::vector<std::pair<std::size_t, std::size_t>> pcre2_offsets(const fs::path& text, const fs::path& pattern,
                                                               const Case& c) {
  const std::string cmd = fmt::format("pcre2grep -u --file-offsets {}{} -f '{}' '{}'", c.grep ? "" : "-F ",
                                      c.case_sensitive ? "" : "-i ", pattern.string(), text.string());
  const auto ran = test_tools::run_command(cmd);
  EXPECT_LE(ran.status, 1) << cmd;
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const std::string& line : test_tools::lines_of(ran.out)) {
    std::size_t at = 0, len = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "%zu,%zu", &at, &len), 2) << line;
    out.emplace_back(at, at + len);
  }
  return out;
}

std::string perl_changed(const fs::path& dir, const Case& c) {
  const std::string script = R"~(
use strict; use warnings;
sub slurp { open my $f, '<:encoding(UTF-8)', $_[0] or die; local $/; my $s = <$f>; return $s; }
my ($text, $pat, $rep) = (slurp($ARGV[0]), slurp($ARGV[1]), slurp($ARGV[2]));
$pat = quotemeta($pat) if $ARGV[3] eq 'literal';
my $flags = $ARGV[4];
$text =~ s/(?$flags)$pat/my @g = map { defined ? $_ : '' } ($1, $2, $3, $4, $5, $6, $7, $8, $9); (my $x = $rep) =~ s{\$(\d)}{$g[$1 - 1]}g; $x/ge;
binmode STDOUT, ':encoding(UTF-8)';
print $text;
)~";
  write(dir / "change.pl", script);
  write(dir / "rep.txt", c.change);
  return test_tools::command_output(fmt::format("/usr/bin/perl '{}' '{}' '{}' '{}' {} {}", (dir / "change.pl").string(),
                                                (dir / "text.txt").string(), (dir / "pat.txt").string(),
                                                (dir / "rep.txt").string(), c.grep ? "grep" : "literal",
                                                c.case_sensitive ? "m" : "mi"));
}

TEST(FindOracle, OffsetsAndChangesAgreeWithPcre2AndPerl) {
  const fs::path dir = fs::path(::testing::TempDir()) / "find_oracle";
  fs::create_directories(dir);
  const std::vector<std::string> texts = {
      "Grüße aus Köln, café 42 and naïve résumé.\nΚαλημέρα κόσμε, добрый день 2026.\n東京 タワー watching singing\n",
      random_text(1, 400), random_text(2, 900)};
  // Each case finds something in one of the texts at least.
  std::set<const Case*> matched;
  for (const std::string& text : texts) {
    write(dir / "text.txt", text);
    for (const Case& c : k_cases) {
      write(dir / "pat.txt", c.find);
      // PCRE2's classes are Unicode ones only when asked.
      write(dir / "pcre2.txt", c.grep ? "(*UCP)" + c.find : c.find);
      const std::string label = fmt::format("{} → {} (grep {}, case {})", c.find, c.change, c.grep, c.case_sensitive);
      Stage st(text);
      const json::Value request{{"find", c.find}, {"grep", c.grep}, {"caseSensitive", c.case_sensitive}, {"change", c.change}};
      const auto listed = st.session.execute("find.find", request);
      ASSERT_TRUE(listed) << label << ": " << listed.error().text();
      std::vector<std::pair<std::size_t, std::size_t>> ours;
      for (const json::Value& m : *listed) ours.emplace_back(m["start"].get<std::size_t>(), m["end"].get<std::size_t>());
      const auto theirs = pcre2_offsets(dir / "text.txt", dir / "pcre2.txt", c);
      EXPECT_EQ(ours, theirs) << label;
      if (!theirs.empty()) matched.insert(&c);
      const auto changed = st.session.execute("find.change", request);
      ASSERT_TRUE(changed) << label << ": " << changed.error().text();
      EXPECT_EQ((*changed)["count"], ours.size()) << label;
      EXPECT_EQ(st.text().text(), perl_changed(dir, c)) << label;
      // A Change Format makes the change go match by match: the text must come out the same as
      // the whole span changed at once.
      Stage by_match(text);
      json::Value formatted = request;
      formatted["attrs"] = json::Value{{"size", 12}};
      const auto each = by_match.session.execute("find.change", formatted);
      ASSERT_TRUE(each) << label << ": " << each.error().text();
      EXPECT_EQ(by_match.text().text(), st.text().text()) << label;
    }
  }
  EXPECT_EQ(matched.size(), k_cases.size());
}

}  // namespace
}  // namespace vt::engine::cmd::find
