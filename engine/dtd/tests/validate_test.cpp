// DTD validation: the tree read with libxml2's pull reader, each element's checks, paths and order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.h"
#include "engine/dtd/dtd.h"
#include "engine/dtd/tests/dump.h"

namespace vt::engine::dtd {
namespace {

using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// Some oddities here are needed by the cases: `end` is declared twice, and EMPTY must win over the
// later ANY; `ghost` has a required attribute but no element declaration; `box` takes any content,
// so it can hold undeclared elements and nest deeply.
constexpr std::string_view k_dtd = R"(
<!ELEMENT doc (head?, (p | list)*, end)>
<!ELEMENT head (#PCDATA)>
<!ELEMENT p (#PCDATA | em)*>
<!ELEMENT em (#PCDATA)>
<!ELEMENT list (item+)>
<!ELEMENT item (#PCDATA)>
<!ELEMENT end EMPTY>
<!ELEMENT box ANY>
<!ELEMENT end ANY>
<!ATTLIST doc version CDATA #REQUIRED>
<!ATTLIST ghost id CDATA #REQUIRED>
<!ATTLIST box xmlns CDATA #REQUIRED>
)";

// Parsed once, on first use, and shared by the tests; `validate` takes it by const reference and
// builds its matchers anew in each call.
const Dtd& test_dtd() {
  static const Dtd dtd = *parse(k_dtd);
  return dtd;
}

struct ValidateCase {
  const char* what;
  std::string xml;
  std::vector<Problem> problems;
};

// The root's path is its bare name, and children are numbered per name: with children p, list, p,
// the last one is doc/p[2], not doc/p[3].
TEST(DtdValidate, Problems) {
  // In `<end/><<<not xml` the scan puts the root's end at 6, so the reader is given six characters
  // and can't fault the rest. In the external entity case the unexpanded reference sets the text
  // flag but adds no child, hence two problems for one element, the text one first.
  const ValidateCase cases[] = {
      {"valid",
       R"(<doc version="1"><head>t</head><p>x<em>y</em></p><list><item>a</item></list><end/></doc>)",
       {}},
      {"the optional first member left out, choices interleaved",
       R"(<doc version="1"><list><item/></list><p/><p/><list><item/><item/></list><end/></doc>)",
       {}},
      {"blanks, tabs and line ends between children are not text",
       "<doc version=\"1\">\n\t <end/> \r\n</doc>",
       {}},
      {"a non-breaking space is text", "<list>\u00a0<item/></list>", {{"list", "`list` can't contain text"}}},
      {"a character reference arrives expanded: a blank one is blank", "<list>&#32;<item/></list>", {}},
      {"a character reference to a letter is text",
       "<list>&#65;<item/></list>",
       {{"list", "`list` can't contain text"}}},
      {"an entity reference is text, never expanded",
       R"(<!DOCTYPE list [<!ENTITY e " ">]><list>&e;<item/></list>)",
       {{"list", "`list` can't contain text"}}},
      {"a CDATA section is text",
       "<list><![CDATA[ ]]><item/></list>",
       {{"list", "`list` can't contain text"}}},
      {"one or more, given none", "<list/>", {{"list", "`list` contains nothing; the DTD asks for (item+)"}}},
      {"children out of order",
       R"(<doc version="1"><end/><head/></doc>)",
       {{"doc", "`doc` contains end, head; the DTD asks for (head?, (p | list)*, end)"}}},
      {"a required attribute missing on the root",
       "<doc><end/></doc>",
       {{"doc", "`doc` is missing the required attribute `version`"}}},
      {"EMPTY with text, and with a child (the first declaration counts)",
       R"(<doc version="1"><p/><end>x</end></doc>)",
       {{"doc/end[1]", "`end` should be empty"}}},
      {"an element not allowed in mixed content, the second of its name numbered 2",
       R"(<doc version="1"><p/><list><item/></list><p><em/><item/></p><end/></doc>)",
       {{"doc/p[2]", "`item` isn't allowed in `p`"}}},
      {"an undeclared element: its required attributes and children are still checked",
       R"(<box xmlns="x"><ghost><end>x</end></ghost></box>)",
       {{"box/ghost[1]", "`ghost` isn't declared in the DTD"},
        {"box/ghost[1]", "`ghost` is missing the required attribute `id`"},
        {"box/ghost[1]/end[1]", "`end` should be empty"}}},
      {"xmlns is an attribute; an element's own problems come before its children's",
       R"(<box><list/><list><item/></list><list/></box>)",
       {{"box", "`box` is missing the required attribute `xmlns`"},
        {"box/list[1]", "`list` contains nothing; the DTD asks for (item+)"},
        {"box/list[3]", "`list` contains nothing; the DTD asks for (item+)"}}},
      {"an empty-element root: nothing after it is read", "<end/><<<not xml", {}},
      {"nothing after the root's end tag is read", R"(<doc version="1"><end/></doc><doc></p>)", {}},
      {"an external entity is never fetched",
       R"(<!DOCTYPE list [<!ENTITY x SYSTEM "/etc/passwd">]><list>&x;</list>)",
       {{"list", "`list` can't contain text"},
        {"list", "`list` contains nothing; the DTD asks for (item+)"}}},
      {"an external DTD is never loaded", R"(<!DOCTYPE end SYSTEM "/nonexistent/x.dtd"><end/>)", {}},
      {"empty text", "", {{"", "not well-formed XML: no root element"}}},
      {"a declaration and comments only",
       "<?xml version=\"1.0\"?><!-- c --><!-- d -->",
       {{"", "not well-formed XML: no root element"}}},
  };
  for (const ValidateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // ElementsAreArray compares position by position, so the order of the problems is checked too,
    // and an empty list accepts only an empty result.
    EXPECT_THAT(validate(test_dtd(), c.xml), ElementsAreArray(c.problems));
  }
}

TEST(DtdValidate, UnreadableText) {
  // 200 levels stay below the reader's depth cap of 256. Each `box` carries the required `xmlns`,
  // if only with an empty value, so no problem is expected at any level.
  const std::string deep_ok = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "<box xmlns=''>";
    for (int i = 0; i < 200; ++i) s += "</box>";
    return s;
  }();
  EXPECT_TRUE(validate(test_dtd(), deep_ok).empty());
  // 300 levels pass the cap of 256, which also bounds the recursion of `Checker::check`; the
  // reading has to fail before any check runs.
  const std::string too_deep = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "<box xmlns=''>";
    for (int i = 0; i < 300; ++i) s += "</box>";
    return s;
  }();
  // The faults are found in different places. The first and third texts have no complete end tag
  // for the root, so the scan finds no end and the reader gets everything. `<doc></end>` passes
  // the scan, which counts depth without comparing names, and the reader rejects it. `text only`
  // has no tag, so the answer is the missing root.
  const std::string cases[] = {"<doc version='1'><end/>",
                               "<doc></end>",
                               "<doc version='1'><end/></doc",
                               std::string("<item>\xff\xfe</item>"),
                               too_deep,
                               "text only"};
  for (const std::string& xml : cases) {
    // The nested text is 6000 characters long, so the trace shows only its start.
    SCOPED_TRACE(xml.substr(0, 40));
    const std::vector<Problem> problems = validate(test_dtd(), xml);
    // An ASSERT, because the lines below index the first problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].path, "");
    EXPECT_THAT(problems[0].message, StartsWith("not well-formed XML: "));
    // Some reason must follow the prefix, whatever its wording, which is libxml2's own in part.
    EXPECT_GT(problems[0].message.size(), std::string_view("not well-formed XML: ").size());
  }
}

TEST(DtdValidate, ProblemJsonKeepsPathThenMessage) {
  nlohmann::ordered_json out = Problem{"doc/p[2]", "`x` isn't allowed in `p`"};
  // Needs `ordered_json`, which keeps insertion order; plain nlohmann::json would sort the keys
  // and put `message` first.
  EXPECT_EQ(out.dump(), R"({"path":"doc/p[2]","message":"`x` isn't allowed in `p`"})");
  // A model written with a name that is not UTF-8 still gives text JSON can carry.
  const auto dtd = parse("<!ELEMENT r (\xff)>");
  ASSERT_TRUE(dtd);
  const std::vector<Problem> problems = validate(*dtd, "<r/>");
  ASSERT_EQ(problems.size(), 1u);
  const nlohmann::ordered_json sanitized = problems[0];
  // The byte 0xFF is replaced by U+FFFD, written here as its three UTF-8 bytes. Unreplaced, it
  // would make `dump` throw.
  EXPECT_EQ(sanitized.dump(),
            "{\"path\":\"r\",\"message\":\"`r` contains nothing; the DTD asks for (\xef\xbf\xbd)\"}");
}

}  // namespace
}  // namespace vt::engine::dtd
