// The RTF writer against the field's own reader: LibreOffice converts our RTF to Word, python-docx
// reads that back, and each paragraph's alignment and each character's bold, italic, underline,
// strikethrough, position, size and font must be what the story's resolved formats say.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "doc/document.h"
#include "doc/styles.h"
#include "textimport/export/export.h"

namespace vt::textimport::export_ {
namespace {

namespace fs = std::filesystem;

// One line per paragraph: the alignment, then each stretch of characters alike as
// "text{attributes}".
constexpr std::string_view k_reader = R"~(
import sys, docx
d = docx.Document(sys.argv[1])
# A run in the document's default font names none of its own.
default = (d.styles.element.xpath("w:docDefaults/w:rPrDefault/w:rPr/w:rFonts/@w:ascii") or [""])[0]
for p in d.paragraphs:
    a = p.alignment
    out = [{None: "left", 0: "left", 1: "center", 2: "right", 3: "justify"}.get(a if a is None else int(a), "other")]
    last = None
    for r in p.runs:
        f = r.font
        pos = "sup" if f.superscript else "sub" if f.subscript else ""
        attrs = "%s%s%s%s%s %g %s" % ("b" if r.bold else "", "i" if r.italic else "", "u" if f.underline else "",
                                      "s" if f.strike else "", pos, f.size.pt if f.size else 0, f.name or default)
        if attrs == last:
            out[-1] = out[-1][:-len("{" + attrs + "}")] + r.text + "{" + attrs + "}"
        else:
            out.append(r.text + "{" + attrs + "}")
        last = attrs
    print("|".join(out))
)~";

// Opened as binary so that the bytes arrive unchanged. A file that can't be opened reads as empty.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The same lines from the story's own resolved formats.
std::string expected(const doc::Document& d, const doc::Story& story) {
  std::string out;
  const std::string text = story.text();
  const std::vector<doc::ByteRange> paras = story.para_ranges();
  const std::vector<doc::CharRun> runs = story.runs();
  for (std::size_t i = 0; i < paras.size(); ++i) {
    // The paragraph's format resolves to its own properties and to the character properties its
    // runs start from, so a size set on the paragraph reaches each run that sets none.
    const auto [props, chars] = d.styles->resolve_para(story.para_format(i));
    const char* align = props.align == doc::Align::left ? "left" : props.align == doc::Align::center ? "center"
                      : props.align == doc::Align::right ? "right" : "justify";
    out += align;
    std::string last;
    // Runs carry only lengths, so their offsets are summed again from the story's start for each
    // paragraph.
    std::size_t at = 0;
    for (const doc::CharRun& run : runs) {
      // The part of the run inside this paragraph. A run over bytes 43 to 67 gives a paragraph of
      // 44 to 61 its bytes 44 to 61.
      const std::size_t lo = std::max(at, paras[i].start), hi = std::min<std::size_t>(at + run.len, paras[i].end);
      // Must come before the skip below, or a run outside the paragraph would shift the offsets of
      // those after it.
      at += run.len;
      if (hi <= lo) continue;
      const doc::CharProps p = d.styles->resolve_char(chars, run.format);
      const std::string face = p.font_style;
      // Must spell exactly what the Python reader's format does: flags, size, font. Both use the g
      // form, so 9.0 is "9" and 15.5 stays "15.5"; bold italic at that size in DejaVu Sans is "bi
      // 15.5 DejaVu Sans".
      const std::string attrs = fmt::format(
          "{}{}{}{}{} {:g} {}", face.find("Bold") != std::string::npos ? "b" : "",
          face.find("Italic") != std::string::npos ? "i" : "", p.underline ? "u" : "", p.strikethrough ? "s" : "",
          p.position == doc::Position::superscript ? "sup" : p.position == doc::Position::subscript ? "sub" : "",
          p.size, p.font_family);
      const std::string piece = text.substr(lo, hi - lo);
      // Neighbours that look alike are joined, since the two sides may split their runs
      // differently. The new text goes in before the closing "{attributes}", which is the
      // attributes' length plus two braces. The first piece of a paragraph never joins: last is
      // empty, while attrs holds at least its two spaces.
      if (attrs == last)
        out.insert(out.size() - attrs.size() - 2, piece);
      else
        out += "|" + piece + "{" + attrs + "}";
      last = attrs;
    }
    out += "\n";
  }
  return out;
}

doc::Story sample() {
  doc::Story s = doc::Story::with_text(doc::StoryId{1}, doc::MarkedText{"Plain bold italic both\nunder strike up down\nCentred caf\u00e9 end\nRight"},
                                       doc::ParaFormat{});
  // Offsets are bytes and the end is exclusive: 6 to 10 is "bold", and 0 to 23 is the whole first
  // line with its newline.
  const auto set = [&](std::size_t lo, std::size_t hi, auto f) { s.format_chars(lo, hi, f); };
  set(0, 23, [](doc::CharFormat& f) { f.over.set_font_family("DejaVu Sans"); });
  set(6, 10, [](doc::CharFormat& f) { f.over.set_font_style("Bold"); });
  set(11, 17, [](doc::CharFormat& f) { f.over.set_font_style("Italic"); });
  set(18, 22, [](doc::CharFormat& f) {
    f.over.set_font_style("Bold Italic");
    f.over.set_size(15.5);
  });
  set(23, 28, [](doc::CharFormat& f) { f.over.set_underline(true); });
  set(29, 35, [](doc::CharFormat& f) { f.over.set_strikethrough(true); });
  set(36, 38, [](doc::CharFormat& f) { f.over.set_position(doc::Position::superscript); });
  set(39, 43, [](doc::CharFormat& f) {
    f.over.set_position(doc::Position::subscript);
    f.over.set_font_family("DejaVu Serif");
  });
  doc::ParaFormat centred;
  centred.para.set_align(doc::Align::center);
  // The size is set on the paragraph and on no run, so the comparison also covers what characters
  // inherit.
  centred.chars.set_size(9.0);
  s.set_para_format(2, centred);
  doc::ParaFormat right;
  right.para.set_align(doc::Align::right);
  s.set_para_format(3, right);
  return s;
}

TEST(RtfExportOracle, LibreOfficeReadsTheFormatsTheStoryResolvesTo) {
  const doc::Document d;
  const doc::Story story = sample();
  // The process id keeps runs at the same time out of each other's files.
  const fs::path work = fs::temp_directory_path() / ("vt-rtf-export-oracle-" + std::to_string(::getpid()));
  fs::create_directories(work / "home");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // command reads it.
  std::ofstream(work / "story.rtf", std::ios::binary) << rtf(d, story);
  std::ofstream(work / "read.py") << k_reader;
  // HOME points into the work directory, so LibreOffice keeps its profile there and not in the
  // user's. The reader runs only if the conversion succeeded, and errors of both go to the log.
  const std::string convert = fmt::format(
      "HOME='{0}/home' timeout 120 soffice --headless --convert-to docx --outdir '{0}' '{0}/story.rtf' > '{0}/log' 2>&1"
      " && /usr/bin/python3 '{0}/read.py' '{0}/story.docx' > '{0}/read.txt' 2>> '{0}/log'",
      work.string());
  // A failure returns here with the log as its message and leaves the work directory in place.
  ASSERT_EQ(std::system(convert.c_str()), 0) << read_all(work / "log");
  const std::string theirs = read_all(work / "read.txt");
  fs::remove_all(work);
  const std::string ours = expected(d, story);
  EXPECT_EQ(theirs, ours);
  // The comparison sees one attribute flipped.
  doc::Story flipped = story;
  // Takes the "b" from one word, so its line must differ. The text already read back serves again,
  // with no second conversion.
  flipped.format_chars(6, 10, [](doc::CharFormat& f) { f.over.set_font_style("Regular"); });
  EXPECT_NE(theirs, expected(d, flipped));
}

}  // namespace
}  // namespace vt::textimport::export_
