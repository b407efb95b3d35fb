// Generated Word documents read as LibreOffice reads them: every paragraph's text with its list
// label, cells in order and footnote references as their numbers, compared without white space,
// LibreOffice converting all the documents in one headless run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/tests/tool_run.h"
#include "base/utf8.h"
#include "doc/lists.h"
#include "doc/mark_records.h"
#include "doc/story_marks.h"
#include "doc/table_grid.h"
#include "textimport/word/import.h"

namespace vt::textimport::word {
namespace {

namespace fs = std::filesystem;

constexpr int k_documents = 30;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Without white space (line ends and U+2028 included) and story marks: LibreOffice writes a line
/// break in some paragraphs as nothing and in others as a line end.
std::string folded(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto d = base::utf8::decode(text, at);
    at += d.length;
    const char32_t c = d.code_point;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x2028 || c == 0xFEFF ||
        doc::is_story_special(c))
      continue;
    base::utf8::encode(c, out);
  }
  return out;
}

/// The story as LibreOffice writes it as text: list labels before their paragraphs (numbered by
/// the program's own counter over the paragraphs' list attributes, a paragraph without list
/// starting it afresh), table cells in order, a footnote reference as its number.
std::string as_text(const doc::Story& story) {
  std::string out;
  doc::ListCounter counter;
  std::size_t notes = 0;
  for (std::size_t i = 0; i < story.para_count(); ++i) {
    if (const doc::Table* t = story.para_table(i)) {
      for (std::size_t c = 0; c < t->cells.size(); ++c) out += t->cells[c].text.text() + "\n";
      continue;
    }
    doc::ParaProps props;
    props.apply(story.para_format(i).para);
    const std::string_view text = story.para_text(i);
    if (props.list_type == doc::ListType::numbers) {
      (void)counter.advance(props);
      out += props.number_label_in(counter.labels) + " ";
    } else if (props.list_type == doc::ListType::bullets) {
      out += props.bullet_label() + " ";
    } else {
      counter = {};
    }
    for (std::size_t at = 0; at < text.size();) {
      const auto d = base::utf8::decode(text, at);
      if (doc::mark_kind_of(d.code_point) == doc::MarkKind::footnote)
        out += std::to_string(++notes);
      else
        out.append(text.substr(at, d.length));
      at += d.length;
    }
    out += "\n";
  }
  return out;
}

TEST(WordOracle, GeneratedDocumentsReadAsLibreOfficeReadsThem) {
  const fs::path work = fs::temp_directory_path() / ("vt-word-oracle-" + std::to_string(::getpid()));
  fs::create_directories(work / "home");
  const std::string script = (fs::path(VT_TESTDATA_DIR) / "make_docx.py").string();
  std::string make;
  std::string files;
  for (int seed = 1; seed <= k_documents; ++seed) {
    const std::string file = (work / ("doc" + std::to_string(seed) + ".docx")).string();
    make += "/usr/bin/python3 '" + script + "' '" + file + "' " + std::to_string(seed) + " " +
            std::to_string(20 + seed) + " " + std::to_string(1 + seed % 2) + " " +
            std::to_string(1 + seed % 3) + " && ";
    files += " '" + file + "'";
  }
  ASSERT_EQ(std::system((make + "true").c_str()), 0);
  const std::string convert =
      "HOME='" + (work / "home").string() +
      "' timeout 300 soffice --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" +
      (work / "out").string() + "'" + files + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  int compared = 0;
  for (int seed = 1; seed <= k_documents; ++seed) {
    SCOPED_TRACE(seed);
    const std::string name = "doc" + std::to_string(seed);
    const std::string bytes = read_all(work / (name + ".docx"));
    auto got = import(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(got) << got.error().text();
    const std::string ours = folded(as_text(got->story));
    const std::string theirs = folded(read_all(work / "out" / (name + ".txt")));
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours, theirs);
    ++compared;
    if (seed == 1) {
      // The comparison sees a paragraph that goes missing.
      doc::Story fewer = got->story;
      fewer.delete_range(0, fewer.para_text(0).size() + 1);
      EXPECT_NE(folded(as_text(fewer)), theirs);
    }
  }
  EXPECT_EQ(compared, k_documents);

  // Footnote texts, tables in them included, as pandoc reads them: one line per footnote after a
  // line naming the file and the count.
  const auto lines = test_tools::python_lines(R"(
import json, subprocess, sys, glob
def text(x):
    if isinstance(x, dict):
        t, c = x.get('t'), x.get('c')
        if t == 'Str': return c
        if t in ('Space', 'SoftBreak', 'LineBreak'): return ' '
        return text(c) if c is not None else ''
    if isinstance(x, list): return ''.join(text(i) for i in x)
    return ''
def notes(x, out):
    if isinstance(x, dict):
        if x.get('t') == 'Note': out.append(text(x['c'])); return
        for v in x.values(): notes(v, out)
    elif isinstance(x, list):
        for v in x: notes(v, out)
for n in range(1, )" + std::to_string(k_documents + 1) +
                                              R"():
    f = ')" + work.string() + R"(/doc%d.docx' % n
    d = json.loads(subprocess.run(['pandoc', '-f', 'docx', '-t', 'json', f], capture_output=True, check=True).stdout)
    out = []
    notes(d['blocks'], out)
    print('doc%d %d' % (n, len(out)))
    for t in out: print(t.replace(chr(10), ' '))
)");
  std::size_t at = 0;
  int documents = 0;
  for (int seed = 1; seed <= k_documents && at < lines.size(); ++seed) {
    SCOPED_TRACE(seed);
    const std::string bytes = read_all(work / ("doc" + std::to_string(seed) + ".docx"));
    auto got = import(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(got);
    const std::string head = lines[at++];
    ASSERT_TRUE(head.starts_with("doc" + std::to_string(seed) + " ")) << head;
    const std::size_t count = std::stoul(head.substr(head.find(' ') + 1));
    ASSERT_EQ(got->story.notes.size(), count);
    for (std::size_t i = 0; i < count && at < lines.size(); ++i) {
      std::string ours;
      const doc::Story& note = got->story.notes[i]->text;
      for (std::size_t p = 0; p < note.para_count(); ++p) {
        if (const doc::Table* t = note.para_table(p))
          for (std::size_t c = 0; c < t->cells.size(); ++c) ours += t->cells[c].text.text();
        else
          ours += note.para_text(p);
      }
      EXPECT_EQ(folded(ours), folded(lines[at++])) << "footnote " << i + 1;
    }
    ++documents;
  }
  EXPECT_EQ(documents, k_documents) << "pandoc read every document";
  fs::remove_all(work);
}

}  // namespace
}  // namespace vt::textimport::word
