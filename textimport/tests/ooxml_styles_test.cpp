// Word's paragraph and run properties, the style table and the importer's warnings; the styles
// against python3-docx reading the same file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/tests/tool_run.h"
#include "format/archive.h"
#include "textimport/ooxml/package.h"
#include "textimport/ooxml/styles.h"

namespace vt::textimport::ooxml {
namespace {

namespace fs = std::filesystem;

// The caller has to keep the returned Tree while it uses root(), as the tests do with a named
// variable or within a single expression.
Tree tree_of(std::string_view xml) {
  auto tree = parse(std::string(xml));
  EXPECT_TRUE(tree) << tree.error();
  return std::move(*tree);
}

TEST(WordAttributes, RunPropertiesByTheTable) {
  struct Case {
    std::string_view rpr;
    std::optional<std::string_view> style;
    std::optional<double> size;
  };
  // sz counts half points: 21 gives 10.5. Sizes from 0.1 to 1296 points are taken and others
  // ignored, not limited, so 0.19 and 5000 set nothing. A b or i element without a value means on,
  // "0" and "false" mean off, and the match is by case: "False" leaves italic on. With neither
  // element no style is set, which differs from "Regular".
  for (const Case c : {
           Case{"<b/>", "Bold", std::nullopt},
           Case{"<i/>", "Italic", std::nullopt},
           Case{"<b/><i/>", "Bold Italic", std::nullopt},
           Case{"<b w:val=\"0\"/>", "Regular", std::nullopt},
           Case{"<b w:val=\"false\"/><i w:val=\"False\"/>", "Italic", std::nullopt},
           Case{"", std::nullopt, std::nullopt},
           Case{"<sz w:val=\"21\"/>", std::nullopt, 10.5},
           Case{"<sz w:val=\"0\"/>", std::nullopt, std::nullopt},
           Case{"<sz w:val=\"0.2\"/>", std::nullopt, 0.1},
           Case{"<sz w:val=\"0.19\"/>", std::nullopt, std::nullopt},
           Case{"<sz w:val=\"2592\"/>", std::nullopt, 1296.0},
           Case{"<sz w:val=\"5000\"/>", std::nullopt, std::nullopt},
       }) {
    SCOPED_TRACE(c.rpr);
    const Tree t = tree_of("<w:rPr xmlns:w=\"w\">" + std::string(c.rpr) + "</w:rPr>");
    const doc::CharAttrs a = run_attrs(t.root());
    const std::string* style = a.get<doc::CharAttr::font_style>();
    // get returns null for an attribute that is not set. Turning that into nullopt lets a single
    // comparison cover both the rows with a value and those without.
    EXPECT_EQ(style ? std::optional<std::string_view>(*style) : std::nullopt, c.style);
    const double* size = a.get<doc::CharAttr::size>();
    EXPECT_EQ(size ? std::optional(*size) : std::nullopt, c.size);
  }
  // Names without a prefix are read like those with w:. The double underline becomes a plain one,
  // as the attribute is on or off, and hAnsi loses to ascii although it is written first.
  const Tree t = tree_of(
      R"(<rPr><u val="double"/><strike val="0"/><rFonts hAnsi="H" ascii=""/><caps/><vertAlign val="subscript"/></rPr>)");
  const doc::CharAttrs a = run_attrs(t.root());
  EXPECT_EQ(*a.get<doc::CharAttr::underline>(), true);
  EXPECT_EQ(*a.get<doc::CharAttr::strikethrough>(), false);
  EXPECT_EQ(*a.get<doc::CharAttr::font_family>(), "") << "ascii comes first, even empty";
  EXPECT_EQ(*a.get<doc::CharAttr::capitalization>(), doc::Capitalization::all_caps);
  EXPECT_EQ(*a.get<doc::CharAttr::position>(), doc::Position::subscript);
  const Tree off = tree_of(R"(<rPr><u val="none"/><caps val="0"/><vertAlign val="baseline"/></rPr>)");
  const doc::CharAttrs b = run_attrs(off.root());
  EXPECT_EQ(*b.get<doc::CharAttr::underline>(), false);
  // Capitals switched off leave the attribute unset, whereas an underline of "none" and a
  // "baseline" position are stored as explicit values, which can override what a style sets.
  EXPECT_EQ(b.get<doc::CharAttr::capitalization>(), nullptr);
  EXPECT_EQ(*b.get<doc::CharAttr::position>(), doc::Position::normal);
}

TEST(WordAttributes, ParagraphPropertiesByTheTable) {
  // The temporary tree lives until the end of the return expression, long enough for para_attrs to
  // read it; the attributes come back by value.
  const auto read = [](std::string_view ppr) {
    return para_attrs(tree_of("<pPr>" + std::string(ppr) + "</pPr>").root());
  };
  const doc::ParaAttrs hanging = read(R"(<ind left="720" hanging="360"/>)");
  // Indents are in twentieths of a point: 720 / 20 = 36. A hanging indent is a negative first
  // line: -360 / 20 = -18.
  EXPECT_EQ(*hanging.get<doc::ParaAttr::left_indent>(), 36.0);
  EXPECT_EQ(*hanging.get<doc::ParaAttr::first_line_indent>(), -18.0);
  // When both are present firstLine wins over hanging: 240 / 20 = 12, not -18.
  EXPECT_EQ(*read(R"(<ind firstLine="240" hanging="360"/>)").get<doc::ParaAttr::first_line_indent>(), 12.0);
  // start and end are read as other names for left and right, and exponents are accepted: 1e3 / 20
  // = 50.
  EXPECT_EQ(*read(R"(<ind start="20" end="1e3"/>)").get<doc::ParaAttr::right_indent>(), 50.0);
  // Too large a distance is limited to 15552 points, where a font size out of range is dropped.
  // Fractions and small negative values pass: -0.5 / 20 = -0.025.
  EXPECT_EQ(*read(R"(<spacing before="1e9" after="-0.5"/>)").get<doc::ParaAttr::space_before>(), 15552.0);
  EXPECT_EQ(*read(R"(<spacing after="-0.5"/>)").get<doc::ParaAttr::space_after>(), -0.025);
  // The whole value must be a finite number. "12pt" is not read as 12, and an attribute that fails
  // leaves nothing behind, so the result equals an empty set.
  EXPECT_EQ(read(R"(<spacing before="inf" after="12pt"/>)"), doc::ParaAttrs{})
      << "not finite or not a number";
  // get returns a pointer, so [0] reads the value it points to: 20 / 20 = 1, from the first of the
  // two elements.
  EXPECT_EQ(read(R"(<spacing before="20"/><spacing before="40"/>)").get<doc::ParaAttr::space_before>()[0],
            1.0)
      << "only the first";
  struct Case {
    std::string_view jc;
    doc::Align align;
  };
  // "start" and "end" become left and right whatever the text direction, and "distribute" falls
  // together with "both".
  for (const Case c : {Case{"center", doc::Align::center}, Case{"end", doc::Align::right},
                       Case{"both", doc::Align::left_justified},
                       Case{"distribute", doc::Align::left_justified}, Case{"start", doc::Align::left}}) {
    SCOPED_TRACE(c.jc);
    EXPECT_EQ(*read("<jc val=\"" + std::string(c.jc) + "\"/>").get<doc::ParaAttr::align>(), c.align);
  }
}

TEST(WordStyles, TheTableNamesDefaultsAndFilters) {
  // The ids differ from the names on purpose ("Body" and "Body Text"), so a mix-up of the two
  // shows. Quote comes after its base, while Listed and Numbered are based on each other and form
  // a loop.
  const Tree t = tree_of(R"(<w:styles xmlns:w="w">
    <w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>
    <w:style w:type="paragraph" w:styleId="Body"><w:name w:val="Body Text"/><w:rPr><w:b/></w:rPr></w:style>
    <w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
    <w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/><w:basedOn w:val="Body"/><w:rPr><w:i/></w:rPr></w:style>
    <w:style w:type="paragraph" w:styleId="Lost"><w:name w:val="Lost"/><w:basedOn w:val="Nowhere"/></w:style>
    <w:style w:type="paragraph" w:styleId="Unused"><w:name w:val="Unused"/></w:style>
    <w:style w:type="character" w:styleId="DPF"><w:name w:val="Default Paragraph Font"/></w:style>
    <w:style w:type="character" w:styleId="Em"><w:name w:val="Emphasis"/><w:rPr><w:i/></w:rPr></w:style>
    <w:style w:type="table" w:styleId="Grid"><w:name w:val="Table Grid"/></w:style>
    <w:style w:type="paragraph" w:styleId="Listed"><w:name w:val="Listed"/><w:basedOn w:val="Numbered"/></w:style>
    <w:style w:type="paragraph" w:styleId="Numbered"><w:name w:val="Numbered"/><w:basedOn w:val="Listed"/>
      <w:pPr><w:numPr><w:numId w:val="4"/></w:numPr></w:pPr></w:style>
  </w:styles>)");
  // read_styles has two outputs: it returns the styles in file order and fills the context with
  // the default style, the names by id and the lists by id.
  Ctx ctx;
  const StyleTable table = read_styles(ctx, t.root());
  EXPECT_EQ(ctx.default_style, "Normal");
  // Body, Normal, Quote, Lost, Unused, Listed and Numbered. The table style is in neither list.
  ASSERT_EQ(table.para.size(), 7U);
  EXPECT_EQ(table.para[0].name, "Body Text");
  // 22 half points from docDefaults are 11 points. Body sets no size itself, so the value can come
  // from nowhere else.
  EXPECT_EQ(*table.para[0].chars.get<doc::CharAttr::size>(), 11.0)
      << "a root style is laid over the defaults";
  // The base is stored by its name, not by the id that basedOn holds in the file.
  EXPECT_EQ(table.para[2].based_on, "Body Text");
  // Storing the default here as well would hide a size set by the base style.
  EXPECT_EQ(table.para[2].chars.get<doc::CharAttr::size>(), nullptr) << "a based-on style keeps its own";
  EXPECT_EQ(table.para[3].based_on, std::nullopt);
  EXPECT_EQ(*table.para[3].chars.get<doc::CharAttr::size>(), 11.0) << "an unknown base counts as none";
  // Word's default character style is left out of the table, but its id still maps to "[None]", so
  // runs that refer to it find a name.
  ASSERT_EQ(table.chars.size(), 1U);
  EXPECT_EQ(table.chars[0].name, "Emphasis");
  EXPECT_EQ(ctx.char_style_names.at("DPF"), "[None]");
  EXPECT_EQ(ctx.para_style_names.at("Quote"), "Quote");
  // Lists through a looping chain end and are found either way round.
  EXPECT_EQ(ctx.lists_by_style.at("Listed").num_id, "4");
  // numPr without ilvl leaves the level empty rather than 0, so a reader can tell that the style
  // did not name one.
  EXPECT_EQ(ctx.lists_by_style.at("Numbered").level, std::nullopt);
  EXPECT_FALSE(ctx.lists_by_style.contains("Body"));
  // Kept: what is used and what it is based on, in the listed order.
  const auto kept = used_styles(table.para, {"Quote", "Listed"});
  std::vector<std::string> names;
  for (const auto& s : kept) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Body Text", "Quote", "Listed", "Numbered"}));

  // Without a default flag the style with id "Normal" is the default; without either nothing changes.
  Ctx by_id;
  (void)read_styles(
      by_id, tree_of(R"(<styles><style styleId="Normal"><name val="Plain"/></style></styles>)").root());
  // The id "Normal" is matched, but the name is what gets stored: "Plain".
  EXPECT_EQ(by_id.default_style, "Plain");
  Ctx none;
  (void)read_styles(none, tree_of(R"(<styles><style styleId="X"><name val="X"/></style></styles>)").root());
  // This is the value a fresh context starts with, left as it was.
  EXPECT_EQ(none.default_style, "[Basic Paragraph]");
}

TEST(WordStyles, WarningsAreListedOnceAndCappedWithAClosingText) {
  Ctx ctx;
  for (int round = 0; round < 50; ++round) ctx.warn("same");
  EXPECT_EQ(ctx.warnings.size(), 1U);
  // Together with "same" these bring the list to exactly k_max_warnings, still without the closing
  // text.
  for (std::size_t i = 1; i < k_max_warnings; ++i) ctx.warn("w" + std::to_string(i));
  EXPECT_EQ(ctx.warnings.size(), k_max_warnings);
  // The first warning past the limit is replaced by the closing text; the second adds nothing, so
  // the list stays at the limit plus one.
  ctx.warn("one more");
  ctx.warn("and another");
  ASSERT_EQ(ctx.warnings.size(), k_max_warnings + 1);
  EXPECT_EQ(ctx.warnings.back(),
            "The Word file has more than 100 kinds of problem: the rest are not listed.");
}

// The styles of a document python3-docx writes, as python3-docx reads them back.
TEST(WordStyles, AgreeWithPythonDocx) {
  const fs::path dir = fs::temp_directory_path() / ("vt-docx-styles-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "styles.docx").string();
  // The raw string is broken twice to put the file's path into the script. The script saves the
  // document, opens it again and prints one line for each of the five styles, with nine fields
  // separated by bars. None stands for a bold or italic that is not set; the other fields are left
  // empty in that case.
  const auto lines = test_tools::python_lines(R"(
import sys, docx
from docx.enum.style import WD_STYLE_TYPE
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.shared import Pt
d = docx.Document()
s = d.styles
a = s.add_style('Chain A', WD_STYLE_TYPE.PARAGRAPH); a.font.bold = True; a.font.size = Pt(13.5)
a.paragraph_format.alignment = WD_ALIGN_PARAGRAPH.CENTER
b = s.add_style('Chain B', WD_STYLE_TYPE.PARAGRAPH); b.base_style = a; b.font.italic = True
b.paragraph_format.alignment = WD_ALIGN_PARAGRAPH.JUSTIFY; b.paragraph_format.space_before = Pt(6)
c = s.add_style('Chain C', WD_STYLE_TYPE.PARAGRAPH); c.base_style = b; c.font.bold = False; c.font.size = Pt(9)
c.paragraph_format.left_indent = Pt(18); c.paragraph_format.first_line_indent = Pt(-9)
k = s.add_style('Loud', WD_STYLE_TYPE.CHARACTER); k.font.bold = True; k.font.italic = True; k.font.underline = True
r = s.add_style('Righted', WD_STYLE_TYPE.PARAGRAPH); r.paragraph_format.alignment = WD_ALIGN_PARAGRAPH.RIGHT
d.save(')" + file + R"(')
d = docx.Document(')" + file + R"(')
for st in d.styles:
    if st.name not in ('Chain A', 'Chain B', 'Chain C', 'Loud', 'Righted'): continue
    f = st.font
    pf = getattr(st, 'paragraph_format', None)
    al = pf.alignment if pf is not None else None
    print('|'.join([st.name, str(st.base_style.name if st.base_style is not None else ''), str(f.bold), str(f.italic),
                    str(f.size.pt if f.size is not None else ''), str(int(al) if al is not None else ''),
                    str(pf.space_before.pt if pf is not None and pf.space_before is not None else ''),
                    str(pf.left_indent.pt if pf is not None and pf.left_indent is not None else ''),
                    str(pf.first_line_indent.pt if pf is not None and pf.first_line_indent is not None else '')]))
)");
  ASSERT_EQ(lines.size(), 5U) << "python3-docx wrote and read the styles";
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  auto archive = format::Archive::open(data);
  ASSERT_TRUE(archive) << archive.error();
  auto text = part(*archive, "word/styles.xml");
  ASSERT_TRUE(text && *text);
  auto tree = parse(std::move(**text));
  ASSERT_TRUE(tree) << tree.error();
  Ctx ctx;
  const StyleTable table = read_styles(ctx, tree->root());
  // Looks through both lists, since "Loud" is a character style and the others are paragraph
  // styles. The pointer is into `table` and stays valid while that is alive.
  const auto find = [&](std::string_view name) -> const ImportedStyle* {
    for (const auto* list : {&table.para, &table.chars})
      for (const ImportedStyle& s : *list)
        if (s.name == name) return &s;
    return nullptr;
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::vector<std::string> f;
    // Splits at each bar and keeps empty fields, which the fixed positions below rely on. At the
    // last field bar is npos, and substr then takes all that remains.
    for (std::size_t at = 0;;) {
      const std::size_t bar = line.find('|', at);
      f.push_back(line.substr(at, bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    // Has to stop the test on a mismatch, because f[8] is read below.
    ASSERT_EQ(f.size(), 9U);
    const ImportedStyle* s = find(f[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->based_on.value_or(""), f[1]);
    const std::string* style = s->chars.get<doc::CharAttr::font_style>();
    // Bold and italic share one attribute, so setting either is enough for it to exist, and the
    // one not set counts as off. Chain C has bold False and italic None, which gives "Regular".
    // Chain B gives "Italic" although its base is bold, because a style stores what it sets
    // itself.
    if (f[2] != "None" || f[3] != "None") {
      ASSERT_NE(style, nullptr);
      const bool bold = f[2] == "True", italic = f[3] == "True";
      EXPECT_EQ(*style, bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular");
    }
    // An empty field is not taken to mean that no size is set: a root style may carry the size
    // from the document defaults, which python-docx does not report for it.
    if (!f[4].empty()) {
      EXPECT_DOUBLE_EQ(*s->chars.get<doc::CharAttr::size>(), std::stod(f[4]));
    }
    if (!f[5].empty()) {
      // python-docx's alignment numbers: left 0, center 1, right 2, justify 3.
      const doc::Align expected[] = {doc::Align::left, doc::Align::center, doc::Align::right,
                                     doc::Align::left_justified};
      // JUSTIFY on Chain B is printed as 3 and so picks left_justified, the same value the jc
      // table gives for "both".
      EXPECT_EQ(*s->para.get<doc::ParaAttr::align>(), expected[std::stoi(f[5])]);
    }
    if (!f[6].empty()) {
      EXPECT_DOUBLE_EQ(*s->para.get<doc::ParaAttr::space_before>(), std::stod(f[6]));
    }
    if (!f[7].empty()) {
      EXPECT_DOUBLE_EQ(*s->para.get<doc::ParaAttr::left_indent>(), std::stod(f[7]));
    }
    if (!f[8].empty()) {
      // Chain C's -9 points are stored in the file as a hanging indent of 180 twentieths, so this
      // also checks the change of sign: -180 / 20 = -9.
      EXPECT_DOUBLE_EQ(*s->para.get<doc::ParaAttr::first_line_indent>(), std::stod(f[8]));
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt::textimport::ooxml
