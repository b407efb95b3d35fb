// The RTF reader against the field's own reader: LibreOffice converts every fixture of
// testdata/rtf to UTF-8 text in one headless run, and each fixture's paragraphs must read the same
// after white space is folded. Where the importer differs on purpose (a table row is one
// paragraph, a note's text is the note's and not the story's), the fixture says so in
// `k_divergent`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "textimport/marks.h"
#include "textimport/rtf.h"

namespace vt::textimport::rtf {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Non-empty paragraphs with every run of white space one space, trimmed, soft hyphens and story
/// marks dropped. A forced line break ends a line as LibreOffice's text does. A list label (a
/// bullet standing alone first) is left out: the importer keeps the file's own fallback label,
/// where LibreOffice draws one from the list's definition.
std::vector<std::string> folded(std::string_view text) {
  std::vector<std::string> out;
  std::string para;
  bool space = false;
  const auto end_para = [&] {
    for (std::string_view label : {"\u2022 ", "\u00b7 ", "\uf0b7 "})
      if (para.starts_with(label)) para.erase(0, label.size());
    if (!para.empty()) out.push_back(para);
    para.clear();
    space = false;
  };
  const std::string clean = strip_story_marks(text);
  for (std::size_t at = 0; at < clean.size();) {
    const auto d = base::utf8::decode(clean, at);
    at += d.length;
    const char32_t c = d.code_point;
    if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029) {
      end_para();
    } else if (c == ' ' || c == '\t' || c == 0xA0 || c == 0x0B || c == 0x0C) {
      space = !para.empty();
    } else if (c != 0xAD && c != 0xFEFF) {
      if (space) para.push_back(' ');
      space = false;
      base::utf8::encode(c, para);
    }
  }
  end_para();
  return out;
}

/// The paragraphs that differ, as "ours | theirs" lines; empty when all agree.
std::string differences(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  std::string out;
  for (std::size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
    const std::string a = i < ours.size() ? ours[i] : "(none)";
    const std::string b = i < theirs.size() ? theirs[i] : "(none)";
    if (a != b) out += std::to_string(i) + ": " + a + " | " + b + "\n";
  }
  return out;
}

const fs::path k_fixtures = fs::path(VT_TESTDATA_DIR) / "rtf";

/// LibreOffice's text of every fixture, by file stem, from one conversion run.
const std::map<std::string, std::string>& converted() {
  static const std::map<std::string, std::string> texts = [] {
    std::map<std::string, std::string> out;
    const fs::path work = fs::temp_directory_path() / ("vt-rtf-oracle-" + std::to_string(::getpid()));
    fs::create_directories(work / "home");
    std::string files;
    for (const auto& e : fs::directory_iterator(k_fixtures))
      if (e.path().extension() == ".rtf") files += " '" + e.path().string() + "'";
    const std::string cmd = "HOME='" + (work / "home").string() +
                            "' timeout 120 soffice --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" +
                            (work / "out").string() + "'" + files + " > '" + (work / "log").string() + "' 2>&1";
    if (std::system(cmd.c_str()) == 0)
      for (const auto& e : fs::directory_iterator(work / "out")) out[e.path().stem().string()] = read_all(e.path());
    fs::remove_all(work);
    return out;
  }();
  return texts;
}

// Kept apart from LibreOffice on purpose: a table row is one paragraph, its cells apart by tabs;
// a note's text is in the story's notes, its mark in the text.
const std::map<std::string, std::vector<std::string>> k_divergent = {
    {"07_footnote", {"Text with a note continues here.", "Next paragraph."}},
    {"10_tables", {"Cell one Cell two", "Cell three Cell four", "Text after table."}},
};

TEST(RtfOracle, ParagraphsReadAsLibreOfficeReadsThem) {
  const auto& theirs = converted();
  std::size_t fixtures = 0;
  for (const auto& e : fs::directory_iterator(k_fixtures)) {
    if (e.path().extension() != ".rtf") continue;
    ++fixtures;
    const std::string stem = e.path().stem().string();
    SCOPED_TRACE(stem);
    const std::string bytes = read_all(e.path());
    auto ours = import(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(ours);
    const std::vector<std::string> got = folded(ours->story.text());
    if (const auto d = k_divergent.find(stem); d != k_divergent.end()) {
      EXPECT_EQ(got, d->second);
      continue;
    }
    const auto t = theirs.find(stem);
    ASSERT_NE(t, theirs.end()) << "LibreOffice converted no such file";
    EXPECT_EQ(differences(got, folded(t->second)), "");
  }
  EXPECT_EQ(theirs.size(), fixtures) << "every fixture converted";
  EXPECT_GE(fixtures, 20u);
}

TEST(RtfOracle, ADroppedParagraphIsSeen) {
  const auto& theirs = converted();
  const auto t = theirs.find("01_paragraphs");
  ASSERT_NE(t, theirs.end());
  std::vector<std::string> ours = folded(t->second);
  ASSERT_EQ(ours.size(), 3u);
  EXPECT_EQ(differences(ours, folded(t->second)), "");
  ours.erase(ours.begin() + 1);
  EXPECT_NE(differences(ours, folded(t->second)), "");
}

}  // namespace
}  // namespace vt::textimport::rtf
