// The isolation decisions checked against the field's own bidirectional tools: the Unicode data
// files for the classes, and fribidi and ICU's reordering for what a reader sees.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "plait_i18n/fmt.h"
#include "plait_i18n/tests/visual_order.h"

namespace vt::plait_i18n {
namespace {

// R or AL for every code point, from the derived class file with its @missing defaults.
std::vector<bool> rtl_from_unicode_data() {
  std::vector<bool> rtl(0x110000, false);
  std::ifstream in("/usr/share/unicode/extracted/DerivedBidiClass.txt");
  EXPECT_TRUE(in) << "unicode-data is not installed";
  std::string line;
  const auto set_range = [&](std::string_view range, std::string_view cls) {
    const std::size_t dots = range.find("..");
    const unsigned long first = std::stoul(std::string(range.substr(0, dots)), nullptr, 16);
    const unsigned long last =
        dots == std::string_view::npos ? first : std::stoul(std::string(range.substr(dots + 2)), nullptr, 16);
    const bool is_rtl = cls == "R" || cls == "AL" || cls == "Right_To_Left" || cls == "Arabic_Letter";
    for (unsigned long c = first; c <= last; ++c) rtl[c] = is_rtl;
  };
  const auto trim = [](std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    return s;
  };
  // Defaults come first in the file and later lines refine them, so reading in order is enough.
  std::size_t explicit_lines = 0;
  while (std::getline(in, line)) {
    std::string_view l = line;
    const std::string_view missing = "# @missing:";
    bool is_default = false;
    if (l.starts_with(missing)) {
      l.remove_prefix(missing.size());
      is_default = true;
    } else if (l.empty() || l.front() == '#') {
      continue;
    }
    const std::size_t semi = l.find(';');
    if (semi == std::string_view::npos) continue;
    std::string_view cls = l.substr(semi + 1);
    cls = trim(cls.substr(0, cls.find('#')));
    set_range(trim(l.substr(0, semi)), cls);
    if (!is_default) ++explicit_lines;
  }
  EXPECT_GT(explicit_lines, 1000u);
  return rtl;
}

TEST(BidiClass, AgreesWithTheUnicodeDataForEveryCodePoint) {
  const std::vector<bool> rtl = rtl_from_unicode_data();
  std::size_t disagree = 0, rtl_count = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    if (rtl[c]) ++rtl_count;
    if (is_rtl_letter(c) != rtl[c] && ++disagree < 10) ADD_FAILURE() << std::hex << "U+" << unsigned(c);
  }
  EXPECT_EQ(disagree, 0u);
  EXPECT_GT(rtl_count, 5000u);  // the file was read: its R and AL ranges hold about 5,400
}

// ICU's visual order of one paragraph, direction from its first strong letter, controls removed.
std::string icu_visual(const std::string& logical) { return testing::visual_order(logical, false); }

std::vector<std::string> fribidi_visual(const std::vector<std::string>& logical) {
  const std::string path = ::testing::TempDir() + "plait_i18n_fribidi.txt";
  {
    std::ofstream out(path);
    for (const std::string& l : logical) out << l << '\n';
  }
  const test_tools::ToolRun r = test_tools::run_command("fribidi --nopad --nobreak --clean < '" + path + "'");
  EXPECT_EQ(r.status, 0) << "fribidi (libfribidi-bin) did not run";
  return test_tools::lines_of(r.out);
}

TEST(Isolation, ArabicSentencesKeepEachLatinValueOneRunInVisualOrder) {
  const std::vector<std::string> templates{
      "\u0627\u0644\u0627\u062E\u062A\u0635\u0627\u0631 {chord} \u064A\u0633\u062A\u062E\u062F\u0645\u0647",
      "\u0627\u0644\u0627\u062E\u062A\u0635\u0627\u0631 {chord} {label}",
      "\u26A0 {chord} \u064A\u0633\u062A\u062E\u062F\u0645\u0647 {label}.",
      "{chord} \u0645\u062D\u062C\u0648\u0632",
      "\u0627\u0644\u0627\u062E\u062A\u0635\u0627\u0631: {chord}\u060C {label}",
  };
  const std::vector<std::pair<std::string, std::string>> values{
      {"⌘⇧K", "⌘Q"}, {"Ctrl+Shift+K", "Copy (2)"}, {"⌥⌘[", "Step and Repeat…"}};
  std::vector<std::string> isolated, plain;
  std::vector<std::pair<std::string, std::string>> expected;
  for (const std::string& t : templates) {
    for (const auto& [chord, label] : values) {
      const std::vector<Arg> args{{"chord", chord}, {"label", label}};
      isolated.push_back(fmt(t, args));
      plain.push_back(fill(t, args, false));
      expected.emplace_back(chord, t.find("{label}") != std::string::npos ? label : chord);
    }
  }
  const std::vector<std::string> by_fribidi = fribidi_visual(isolated);
  ASSERT_EQ(by_fribidi.size(), isolated.size());
  for (std::size_t i = 0; i < isolated.size(); ++i) {
    SCOPED_TRACE(isolated[i]);
    const std::string by_icu = icu_visual(isolated[i]);
    for (const std::string& v : {expected[i].first, expected[i].second}) {
      EXPECT_NE(by_icu.find(v), std::string::npos) << "ICU: " << by_icu;
      EXPECT_NE(by_fribidi[i].find(v), std::string::npos) << "fribidi: " << by_fribidi[i];
    }
  }
  // Without the isolates the same sentences break values apart: the oracle can tell.
  const std::vector<std::string> plain_by_fribidi = fribidi_visual(plain);
  ASSERT_EQ(plain_by_fribidi.size(), plain.size());
  std::size_t broken = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::string by_icu = icu_visual(plain[i]);
    if (by_icu.find(expected[i].first) == std::string::npos || by_icu.find(expected[i].second) == std::string::npos)
      ++broken;
  }
  EXPECT_GT(broken, plain.size() / 3);
}

}  // namespace
}  // namespace vt::plait_i18n
