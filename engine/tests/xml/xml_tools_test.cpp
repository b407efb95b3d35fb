// The family beside xmllint and lxml (libxml2-utils, python3-lxml): the name rule against the
// parser's verdict, exports of random stored names and texts through both, the import against
// lxml's reading of random documents, and "xml.validate" against xmllint's DTD validation.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/tests/tool_run.h"
#include "base/utf8.h"
#include "doc/story.h"
#include "engine/cmd/xml/xml.h"
#include "engine/tests/xml/xml_kit.h"

namespace vt::engine::cmd::xml {
namespace {

namespace fs = std::filesystem;
using kit::XmlDoc;
using test_tools::run_command;
using test_tools::shell_quote;

/// A folder of this process and test, removed at the end.
struct Scratch {
  fs::path dir;
  Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name together keep folders apart when tests run in parallel.
    dir = fs::path(::testing::TempDir()) / fmt::format("xml-{}-{}-{}", ::getpid(), info->test_suite_name(), info->name());
    fs::create_directories(dir);
  }
  ~Scratch() {
    // With an error code the removal reports failure there and does not throw, which a destructor
    // must not do.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string write(const std::string& name, std::string_view text) const {
    const fs::path p = dir / name;
    // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of this
    // statement, so a tool started with the returned path sees the whole file.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
};

/// Whether xmllint reads the text as well-formed XML.
bool xmllint_reads(const Scratch& s, std::string_view xml) {
  // Only the exit status counts, and the messages are thrown away. The same file name is used on
  // each call, so a call overwrites the text of the last one.
  return run_command("xmllint --noout " + shell_quote(s.write("one.xml", xml)) + " 2>/dev/null").status == 0;
}

TEST(XmlTools, NameRuleAgreesWithXmllint) {
  Scratch s;
  // One character of each class, with whether the rule takes it first and after a letter.
  struct Case {
    const char* c;
    const char* what;
    bool first, later;
  };
  // Each character is judged twice. The Arabic digit three, for example, is refused in front of
  // `x` but accepted after it, while the micro sign is refused in both places though Unicode calls
  // it a lowercase letter.
  const Case cases[] = {
      {"é", "Ll", true, true},          {"µ", "Ll outside XML's letters", false, false},
      {"ª", "Lo outside XML's letters", false, false}, {"日", "Lo", true, true},
      {"Ⅳ", "Nl", true, true},          {"²", "No", false, false},
      {"½", "No", false, false},          {"٣", "Nd", false, true},
      {"Ⓐ", "So, Alphabetic", false, false}, {"☃", "So", false, false},
      {"\u0301", "Mn", false, false},     {"\u0903", "Mc, Alphabetic", true, true},
      {"·", "middle dot", false, false},  {"‿", "Pc", false, false},
      {":", "colon", false, false},       {"-", "hyphen", false, true},
      {"3", "digit", false, true},        {"_", "low line", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Builds both names from one character: with `é` these are `éx` and `xé`, checked against
    // `first` and `later`.
    for (const auto& [name, expected] : {std::pair{std::string(c.c) + "x", c.first}, std::pair{"x" + std::string(c.c), c.later}}) {
      EXPECT_EQ(valid_name(name), expected) << name;
      // Whatever the rule takes, XML takes.
      if (valid_name(name)) {
        // The comparison goes one way only. The rule is narrower than XML, which for instance
        // allows a colon or, after the first character, a middle dot, so a refused name proves
        // nothing about the parser.
        EXPECT_TRUE(xmllint_reads(s, fmt::format("<{}/>", name))) << name;
      }
    }
  }
  // And the rule is no wider than XML on the cases above where XML refuses.
  for (const char* name : {"µx", "xª", "x²", "x½", "xⒶ", "x☃"}) EXPECT_FALSE(xmllint_reads(s, fmt::format("<{}/>", name))) << name;
}

/// What the Python program `body` prints as JSON after reading each file with lxml into `root`
/// (entities left unresolved, no network); null when it fails.
base::json::Value lxml_json(std::string_view body, const std::vector<std::string>& files) {
  // `body` has to define a function `read(root)`, because the loop calls it for each file. It is
  // placed at the left margin, so its own lines must be valid top-level Python.
  const std::string program = fmt::format(
      "import sys, json\nfrom lxml import etree\nout = []\n{}\nfor f in sys.argv[1:]:\n"
      "  root = etree.parse(f, etree.XMLParser(resolve_entities=False, no_network=True)).getroot()\n"
      "  out.append(read(root))\nprint(json.dumps(out))\n",
      body);
  std::string command = "/usr/bin/python3 -W ignore -c " + shell_quote(program);
  // The files become arguments in the given order, and the output has one entry per file in that
  // order, which lets callers match results by index.
  for (const auto& f : files) command += " " + shell_quote(f);
  const auto r = run_command(command);
  // Callers test `is_array()` first, so a failed run stops the test there and is not compared
  // entry by entry.
  if (r.status != 0) return nullptr;
  return base::json::Value::parse(r.out);
}

/// What the export may hold of a text: the characters XML can carry.
std::string carried(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    // Steps by decoded characters, not bytes, so a multibyte character is copied or dropped whole.
    // For example, `a`, 0x01, `é` gives `aé`. The text stays unescaped, since the parser has
    // already undone the escapes on the other side.
    const auto d = base::utf8::decode(text, at);
    const char32_t c = d.code_point;
    // Carriage returns are dropped too, although `esc` keeps them. That makes no difference as
    // long as no piece of the random text contains one.
    if (!((c < 0x20 && c != U'\t' && c != U'\n') || c == 0xFFFE || c == 0xFFFF)) out.append(text.substr(at, d.length));
    at += d.length;
  }
  return out;
}

TEST(XmlTools, ExportsOfRandomNamesAndTextsAreWellFormed) {
  Scratch s;
  // A fixed seed makes each run produce the same documents, so a failure can be repeated.
  std::mt19937 rng(20270103);
  // Valid and invalid names are mixed on purpose: the export has to cope with both, and the
  // expected result below follows `valid_name` for each.
  const std::vector<std::string> tags = {"story", "é-1", "Überschrift", "em><x", "1a", "x²", "a:b", "a b", "ok", "", "µ"};
  const std::vector<std::string> pieces = {"a", " ", "&", "<", ">", "\"", "'", "\t", "\x01", "\x0b", "é", "日本", "]]>", "&amp;", "\u2028", "z", "\n"};
  const auto pick = [&](const auto& v) { return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]; };
  std::vector<std::string> files;
  // For each file, the exported frames; for each frame, its tag and a list of pairs. The first
  // pair has an empty name and holds the whole text, and the rest are the inline elements.
  std::vector<std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>> expected;
  for (int round = 0; round < 40; ++round) {
    XmlDoc x;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> want;
    for (int f = 0; f < 3; ++f) {
      // Segments of text, each with a run tag.
      std::vector<std::pair<std::string, std::string>> segments;
      std::string text;
      for (int k = 0; k < 5; ++k) {
        std::string seg;
        for (int n = 0; n < 3; ++n) seg += pick(pieces);
        segments.emplace_back(seg, pick(tags));
        text += seg;
      }
      // The frames are 150 apart going down the page, so the reading order of the export equals
      // the order in which they are made here.
      const auto [item, story] = x.frame(text, 20, 20 + 150.0 * f);
      const std::string frame_tag = pick(tags);
      x.set_tag(item, frame_tag);
      x.change([&](doc::Document& d) {
        doc::Story* st = d.story_mut(story);
        std::size_t at = 0;
        for (const auto& [seg, tag] : segments) {
          // Offsets are in bytes, as `seg.size()` is, and `at` adds up the earlier segments.
          // Invalid tags are stored too, so that the export meets them.
          st->format_chars(at, at + seg.size(), [&](doc::CharFormat& c) { c.over.set<doc::CharAttr::xml_tag>(tag); });
          at += seg.size();
        }
      });
      // A frame with an invalid tag is not exported, so it adds nothing to the expected list. Its
      // text is still in the document and must not appear in the file.
      if (!valid_name(frame_tag)) continue;
      // The inline elements: pieces of the runs within one paragraph, neighbours of one valid tag
      // joined.
      struct Piece {
        std::size_t para;
        std::string tag, text;
      };
      std::vector<Piece> merged;
      // Counts paragraph breaks across segments, so equal tags are never joined over one. U+2028
      // does not count: `plain` turns it into a newline inside the same element.
      std::size_t para = 0;
      for (const auto& [seg, tag] : segments) {
        // An invalid tag counts as none, so such a run joins untagged neighbours and still
        // separates two tagged ones.
        const std::string t = valid_name(tag) ? tag : "";
        // Cuts a segment at each newline. Segments `a` and `b\nc`, both tagged `ok`, give `ab` in
        // the first paragraph and `c` in the next.
        for (std::size_t from = 0;;) {
          const std::size_t lf = seg.find('\n', from);
          const std::string part = seg.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
          // Empty parts are skipped, so a tagged segment made of newlines alone yields no element.
          if (!part.empty()) {
            if (!merged.empty() && merged.back().para == para && merged.back().tag == t) merged.back().text += part;
            else merged.push_back({para, t, part});
          }
          if (lf == std::string::npos) break;
          ++para;
          from = lf + 1;
        }
      }
      // The filter runs after joining. A piece made only of dropped control characters therefore
      // still counts as an element, with empty text.
      std::vector<std::pair<std::string, std::string>> inline_elements;
      for (const Piece& p : merged)
        if (!p.tag.empty()) inline_elements.emplace_back(p.tag, carried(plain(p.text)));
      want.emplace_back(frame_tag, std::move(inline_elements));
      // Goes in front so that the whole text can be found at a fixed place, apart from the inline
      // elements.
      want.back().second.insert(want.back().second.begin(), {"", carried(plain(text))});
    }
    files.push_back(s.write(fmt::format("export-{}.xml", round), x.exported()));
    expected.push_back(std::move(want));
  }
  std::string all;
  for (const auto& f : files) all += " " + shell_quote(f);
  // One call checks all exports together, and its output names the trouble when the status is not
  // zero.
  const auto lint = run_command("xmllint --noout" + all + " 2>&1");
  EXPECT_EQ(lint.status, 0) << lint.out;
  // Per element under the root: its tag, all its text, its child elements as [tag, text].
  const base::json::Value read = lxml_json(
      "def read(root): return [[e.tag, ''.join(e.itertext()), [[c.tag, ''.join(c.itertext())] for c in e]] for e in root]",
      files);
  ASSERT_TRUE(read.is_array()) << "lxml read the exports";
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(files[r]);
    // The counts have to match before indexing, and this is also where a frame exported in spite
    // of a bad tag would show up.
    ASSERT_EQ(read[r].size(), expected[r].size());
    for (std::size_t e = 0; e < expected[r].size(); ++e) {
      const auto& [tag, want] = expected[r][e];
      EXPECT_EQ(read[r][e][0], tag);
      EXPECT_EQ(read[r][e][1], want.front().second) << "the element's text is the story's plain form";
      std::vector<std::pair<std::string, std::string>> got;
      for (const auto& c : read[r][e][2]) got.emplace_back(c[0].get<std::string>(), c[1].get<std::string>());
      // Skips the first pair, which is the whole text checked above, and compares names, texts and
      // order of the rest.
      EXPECT_EQ(got, std::vector(want.begin() + 1, want.end())) << "inline elements are the tagged runs";
    }
  }
}

TEST(XmlTools, ImportReadsWhatLxmlReads) {
  Scratch s;
  std::mt19937 rng(316);
  // `ns:story` is here to check that the prefix is dropped: both readers should report `story`.
  const std::vector<std::string> names = {"story", "p", "h1", "ns:story", "é", "b"};
  // References, CDATA, comments and processing instructions all split the text in a parser, yet an
  // element's direct text has to come out joined.
  const std::vector<std::string> texts = {"a", " ", "&amp;", "&lt;", "&#x41;", "&#233;", "<![CDATA[<x>&]]>", "\n",
                                          "<!-- c -->", "<?pi x?>", "日", "&quot;&apos;"};
  const auto pick = [&](const auto& v) { return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)]; };
  const auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
  // A `std::function` is used because the lambda calls itself and needs a name to do so.
  std::function<std::string(int)> content = [&](int depth) {
    std::string out;
    for (int k = 0, n = std::uniform_int_distribution<int>(0, 4)(rng); k < n; ++k) {
      // Calls start at depth 2, so elements can be opened at depths 2 and 3 while depth 4 holds
      // text alone. This limit is what ends the recursion.
      if (depth < 4 && chance(40)) {
        const std::string name = pick(names);
        // At depth 2 an empty-element tag is no child; lxml cannot tell it from an empty one.
        if (depth >= 3 && chance(30)) out += "<" + name + "/>";
        else out += "<" + name + ">" + content(depth + 1) + "</" + name + ">";
      } else {
        out += pick(texts);
      }
    }
    return out;
  };
  std::vector<std::string> files, docs;
  for (int round = 0; round < 60; ++round) {
    std::string body;
    for (int k = 0, n = std::uniform_int_distribution<int>(0, 5)(rng); k < n; ++k) {
      const std::string name = pick(names);
      // The optional text after the end tag belongs to the root, and neither reader may count it
      // as part of the element before it.
      body += "<" + name + ">" + content(2) + "</" + name + ">" + (chance(30) ? pick(texts) : "");
    }
    // The prefix has to be declared on the root, as lxml needs the namespace to resolve
    // `ns:story`.
    docs.push_back("<?xml version=\"1.0\"?><Root xmlns:ns=\"urn:x\">" + body + "</Root>");
    files.push_back(s.write(fmt::format("in-{}.xml", round), docs.back()));
  }
  // Local names and direct texts: an element's own text nodes, not its children's.
  const base::json::Value read = lxml_json(
      "def direct(e): return (e.text or '') + ''.join(c.tail or '' for c in e)\n"
      "def name(e): return etree.QName(e).localname\n"
      "def read(root): return [[name(e), direct(e), [[name(c), direct(c)] for c in e if isinstance(c.tag, str)]]"
      " for e in root if isinstance(e.tag, str)]",
      files);
  ASSERT_TRUE(read.is_array()) << "lxml read the documents";
  ASSERT_EQ(read.size(), docs.size());
  for (std::size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE(docs[i]);
    // Calls the reader itself, not the import command, so the texts are compared before any
    // trimming.
    const auto ours = read_elements(docs[i]);
    ASSERT_TRUE(ours) << ours.error();
    ASSERT_EQ(ours->size(), read[i].size());
    for (std::size_t e = 0; e < ours->size(); ++e) {
      EXPECT_EQ((*ours)[e].name, read[i][e][0]);
      EXPECT_EQ((*ours)[e].text, read[i][e][1]);
      std::vector<std::pair<std::string, std::string>> children;
      for (const auto& c : read[i][e][2]) children.emplace_back(c[0].get<std::string>(), c[1].get<std::string>());
      // Only elements under the root and their children are compared. Text nested deeper belongs
      // to neither list, which is why random content goes further down than the result.
      EXPECT_EQ((*ours)[e].children, children);
    }
  }
}

TEST(XmlTools, ValidateAgreesWithXmllint) {
  Scratch s;
  // The content model asks for one or more chapters followed by at most one figure, so count,
  // order and undeclared names can each be broken on their own. A figure also needs its `href`.
  const std::string dtd = "<!ELEMENT book (chapter+, fig?)><!ELEMENT chapter (#PCDATA | em)*><!ELEMENT em (#PCDATA)>"
                          "<!ELEMENT fig EMPTY><!ATTLIST fig href CDATA #REQUIRED>";
  const std::string dtd_path = s.write("book.dtd", dtd);
  struct Case {
    const char* what;
    std::vector<std::string> tags;  // one frame per tag, then a graphic tagged "fig" when the last is "fig"
    bool emphasis;
    bool valid;
  };
  // The expected verdict is written down by hand, so the command and xmllint cannot pass merely by
  // agreeing on a wrong answer.
  const Case cases[] = {
      {"one chapter", {"chapter"}, false, true},
      {"two chapters with emphasis and a figure", {"chapter", "chapter", "fig"}, true, true},
      {"no chapter", {}, false, false},
      {"an undeclared element", {"chapter", "title"}, false, false},
      {"a figure first", {"fig", "chapter"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDoc x;
    // Loaded from the same file that xmllint reads later, so both judge by one DTD. This also
    // makes `book` the root.
    x.ok_json("xml.loadDtd", base::json::Value::object({{"path", dtd_path}}));
    double y = 20;
    for (const std::string& tag : c.tags) {
      if (tag == "fig") {
        // Given a path, so the export writes the required `href` attribute.
        x.set_tag(x.graphic("a.png", "/img/a.png", 20, y), tag);
      } else {
        const auto [item, story] = x.frame("some text", 20, y);
        x.set_tag(item, tag);
        if (c.emphasis)
          x.change([&](doc::Document& d) {
            // Bytes 0 to 4 cover `some`, which makes mixed content of an `em` element followed by
            // plain text.
            d.story_mut(story)->format_chars(0, 4, [](doc::CharFormat& f) { f.over.set<doc::CharAttr::xml_tag>("em"); });
          });
      }
      // Each item is placed lower than the last, so the export keeps the order of `tags`. The case
      // with the figure first depends on this.
      y += 100;
    }
    const base::json::Value verdict = x.ok("xml.validate");
    // The file as the export writes it, indentation and declaration included.
    const std::string file = (s.dir / "doc.xml").string();
    x.ok_json("file.exportXml", base::json::Value::object({{"path", file}}));
    // The DTD is passed on the command line, so the exported file needs no document type of its
    // own.
    const auto lint = run_command("xmllint --noout --dtdvalid " + shell_quote(dtd_path) + " " + shell_quote(file) + " 2>&1");
    // Has to come before the checks below, which would read -1 as a verdict of invalid and so pass
    // the three invalid cases.
    ASSERT_NE(lint.status, -1);
    EXPECT_EQ(lint.status == 0, c.valid) << lint.out;
    // The command's verdict is held against the tool's, not the table's, and both outputs are
    // printed when they differ.
    EXPECT_EQ(verdict["valid"].get<bool>(), lint.status == 0) << verdict.dump() << "\n" << lint.out;
    // Problems have to be listed exactly when the verdict is invalid.
    EXPECT_EQ(verdict["problems"].empty(), verdict["valid"].get<bool>());
  }
}

}  // namespace
}  // namespace vt::engine::cmd::xml
