// The DTD reader: declarations, parameter entities and their limits, content models, ATTLISTs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/dtd/dtd.h"
#include "engine/dtd/dtd_internal.h"
#include "engine/dtd/tests/dump.h"

namespace vt::engine::dtd {
namespace {

using ::testing::ElementsAreArray;

// A row of the reading table: the text goes through parse, and the result, written out by dump,
// must equal the lines exactly and in order, so a missing, extra or moved line fails the row.
struct ReadCase {
  const char* what;
  // This view owns nothing. The rows give it string literals, which outlive the table; text built
  // at run time would need an owning string, as in ErrorCase.
  std::string_view text;
  std::vector<std::string> lines;
};

TEST(DtdParse, ReadsDeclarations) {
  // Each row isolates one rule. In the row on later passes, (%one;) first becomes (%two;, c) and
  // then (b, c), although two is declared after the entity that uses it. In the IGNORE row the
  // skipped x does not count as a first declaration, so x is "c"; the INCLUDE row has the same
  // shape and gives "b".
  const ReadCase cases[] = {
      {"a parameter entity holding #PCDATA and a name, used as a group repeated",
       R"(<!ENTITY % m "#PCDATA | b"><!ELEMENT a (%m;)*><!ELEMENT b EMPTY>)",
       {"a: mixed(b)", "b: EMPTY"}},
      {"#PCDATA alone, and with two names",
       "<!ELEMENT a (#PCDATA)><!ELEMENT b (#PCDATA|c|d)*>",
       {"a: mixed()", "b: mixed(c d)"}},
      {"an undeclared reference stays as characters", "<!ELEMENT a (%x;)>", {"a: (%x;)"}},
      {"a bare name", "<!ELEMENT a b>", {"a: b"}},
      {"prints back as written", "<!ELEMENT a (b, (c | d)*, e?)+>", {"a: (b, (c | d)*, e?)+"}},
      {"ANY and EMPTY are case-sensitive words",
       "<!ELEMENT a ANY><!ELEMENT b  EMPTY ><!ELEMENT c (any)>",
       {"a: ANY", "b: EMPTY", "c: (any)"}},
      {"a > in a quoted default and in a comment ends nothing",
       R"(<!ATTLIST a t CDATA "x>y" u CDATA #REQUIRED><!-- > --><!ELEMENT a EMPTY>)",
       {"a: EMPTY", "a required: u"}},
      {"required, implied, fixed with a value, required",
       R"(<!ELEMENT a EMPTY><!ATTLIST a w CDATA #REQUIRED x CDATA #IMPLIED y CDATA #FIXED "v" z (p|q) #REQUIRED>)",
       {"a: EMPTY", "a required: w z"}},
      {"an enumerated type with blanks inside its parentheses",
       "<!ELEMENT a EMPTY><!ATTLIST a k ( p | q ) #REQUIRED>",
       {"a: EMPTY", "a required: k"}},
      {"required attributes over several ATTLISTs, of undeclared elements too",
       "<!ELEMENT a EMPTY><!ATTLIST a x CDATA #REQUIRED><!ATTLIST b y CDATA #REQUIRED><!ATTLIST a z CDATA "
       "#REQUIRED>",
       {"a: EMPTY", "a required: x z", "b required: y"}},
      {"the first declaration of an entity wins",
       R"(<!ENTITY % x "b"><!ENTITY % x "c"><!ELEMENT a (%x;)>)",
       {"a: (b)"}},
      {"an entity declared in another's value is never defined",
       R"(<!ENTITY % outer "<!ENTITY % inner 'b'>">%outer;<!ELEMENT a (%inner;)>)",
       {"a: (%inner;)"}},
      {"references inside values expand in later passes",
       R"(<!ENTITY % one "%two;, c"><!ENTITY % two "b"><!ELEMENT a (%one;)>)",
       {"a: (b, c)"}},
      {"a reference between declarations brings its declarations in",
       R"(<!ENTITY % decls "<!ELEMENT b EMPTY>"><!ELEMENT a (b)>%decls;)",
       {"a: (b)", "b: EMPTY"}},
      {"duplicates are kept in order", "<!ELEMENT a EMPTY><!ELEMENT a ANY>", {"a: EMPTY", "a: ANY"}},
      {"Unicode white space separates tokens", "<!ELEMENT a (b,\u00a0c,\u3000d\u2003)>", {"a: (b, c, d)"}},
      {"an IGNORE section declares no entity, its keyword read with the entities declared before it",
       R"(<!ENTITY % off "IGNORE"><![%off;[ <!ENTITY % x "b"> ]]><!ENTITY % x "c"><!ELEMENT a (%x;)>)",
       {"a: (c)"}},
      {"an INCLUDE section declares its entities first",
       R"(<!ENTITY % on " INCLUDE"><![%on;[ <!ENTITY % x "b"> ]]><!ENTITY % x "c"><!ELEMENT a (%x;)>)",
       {"a: (b)"}},
      {"a section whose keyword is not known yet is read",
       R"(<![%later;[ <!ENTITY % x "b"> ]]><!ENTITY % later "INCLUDE"><!ENTITY % x "c"><!ELEMENT a (%x;)>)",
       {"a: (b)"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dtd = parse(c.text);
    // The assertion guards the dereference below. It leaves the whole test, so rows after one that
    // fails to parse are not run, whereas a mere difference in lines lets the loop go on.
    ASSERT_TRUE(dtd) << dtd.error();
    EXPECT_THAT(testing::dump(*dtd), ElementsAreArray(c.lines));
  }
}

TEST(DtdParse, ConditionalSections) {
  // The sections the splitter must honour: INCLUDE read (through an entity), IGNORE skipped to its
  // own end over a nested section, and the declarations around them kept.
  constexpr std::string_view text = R"(<!ENTITY % on "INCLUDE">
<![%on;[ <!ELEMENT a (b)> <!ELEMENT b EMPTY> ]]>
<![ IGNORE [ <!ELEMENT c EMPTY> <![INCLUDE[ <!ELEMENT d EMPTY> ]]> <!ELEMENT e EMPTY> ]]>
<!ATTLIST a id CDATA #REQUIRED>)";
  const auto dtd = parse(text);
  ASSERT_TRUE(dtd) << dtd.error();
  // No line for c, d or e may appear. The absence of e is the telling one: a reader that ended the
  // IGNORE section at the first ]]>, which closes the nested INCLUDE, would go on to declare e.
  EXPECT_THAT(testing::dump(*dtd), ElementsAreArray({"a: (b)", "b: EMPTY", "a required: id"}));
  // An empty problem list means valid, so the declarations that came through the section also work
  // for validation: a needs both its id and its b child here.
  EXPECT_TRUE(validate(*dtd, R"(<a id="1"><b/></a>)").empty());

  // Three ways to have no usable keyword: a reference that nothing defines, a different word, and
  // text that stops before the second bracket. In a content model an undefined reference merely
  // stays as characters; as a section keyword it is an error.
  for (const std::string_view bad : {"<![%undefined;[ <!ELEMENT a EMPTY> ]]>",
                                     "<![CDATA[ x ]]><!ELEMENT a EMPTY>", "<!ELEMENT a EMPTY><![INCLUDE"}) {
    SCOPED_TRACE(bad);
    // error_of gives an empty string for a successful parse, so a text wrongly accepted fails this
    // comparison without error() being called on a result that holds a value.
    EXPECT_EQ(testing::error_of(parse(bad)), "conditional section keyword must be INCLUDE or IGNORE");
  }
}

// The strings are owned because some rows compute theirs: nested_groups returns a temporary, which
// a view would outlive.
struct ErrorCase {
  const char* what;
  std::string text;
  std::string error;
};

// Wraps b in that many pairs of parentheses: depth 2 gives <!ELEMENT a ((b))>. The depth must not
// be negative, since it becomes an unsigned length.
std::string nested_groups(int depth) {
  return "<!ELEMENT a " + std::string(depth, '(') + "b" + std::string(depth, ')') + ">";
}

TEST(DtdParse, Errors) {
  // Cycles and overlong chains share this message, which PassLimitBothSides expects as well.
  const std::string nesting = "parameter entities refer to themselves or nest deeper than 64 levels";
  // Messages are compared whole, including the element name in front of content model errors. In
  // the first cycle row nothing outside the declaration of a refers to it, and the DTD is still
  // refused.
  const ErrorCase cases[] = {
      {"comments and entities only", R"(<!-- x --><!ENTITY % a "b">)", "no element declarations"},
      {"empty", "", "no element declarations"},
      {"an entity that is its own reference", R"(<!ENTITY % a "%a;"><!ELEMENT r EMPTY>)", nesting},
      {"two entities referring to each other", R"(<!ENTITY % a "%b;"><!ENTITY % b "%a;"><!ELEMENT r (%a;)>)",
       nesting},
      {"both separators", "<!ELEMENT r (a, b | c)>", "<!ELEMENT r>: mixed `,` and `|` in one group"},
      {"a group never closed", "<!ELEMENT r (a, b>", "<!ELEMENT r>: unexpected `end` in a content model"},
      {"no model", "<!ELEMENT r>", "<!ELEMENT r>: unexpected `end` in a content model"},
      {"a name after a closed group", "<!ELEMENT r (a) b>",
       "<!ELEMENT r>: unexpected `b` after the content model"},
      {"two occurrence characters", "<!ELEMENT r a*?>",
       "<!ELEMENT r>: unexpected `?` after the content model"},
      {"a misplaced bar", "<!ELEMENT r (|a)>", "<!ELEMENT r>: unexpected `|` in a content model"},
      {"a misplaced parenthesis", "<!ELEMENT r ()>", "<!ELEMENT r>: unexpected `)` in a content model"},
      {"junk inside a group", "<!ELEMENT r (a b)>", "<!ELEMENT r>: unexpected `b` in a content model"},
      {"65 nested groups", nested_groups(65), "<!ELEMENT a>: content model nested more than 64 levels"},
      {"a referenced external module", R"(<!ENTITY % mod SYSTEM "mod.ent">%mod;<!ELEMENT r EMPTY>)",
       "the DTD refers to external modules"},
      {"a referenced public module", R"(<!ENTITY % mod PUBLIC "-//X//EN" "m.ent"><!ELEMENT r (%mod;)>)",
       "the DTD refers to external modules"},
      {"a module's reference still fails after an internal redefinition",
       R"(<!ENTITY % mod SYSTEM 'm'><!ENTITY % mod "a"><!ELEMENT r (%mod;)>)",
       "the DTD refers to external modules"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto dtd = parse(c.text);
    // The message is evaluated only when the parse succeeded, so the dereference is valid there.
    // front() has a line to return because a DTD without element declarations is itself an error.
    ASSERT_FALSE(dtd) << testing::dump(*dtd).front();
    EXPECT_EQ(dtd.error(), c.error);
  }
}

TEST(DtdParse, NestingLimitBothSides) {
  const auto inside = parse(nested_groups(k_max_group_depth));
  ASSERT_TRUE(inside) << inside.error();
  // Printing gives back every pair of parentheses, so groups with a single member are kept in the
  // particle and not folded into it.
  EXPECT_EQ(show(inside->elements[0].second.particle),
            std::string(k_max_group_depth, '(') + "b" + std::string(k_max_group_depth, ')'));
  EXPECT_FALSE(parse(nested_groups(k_max_group_depth + 1)));
}

TEST(DtdParse, ExternalModuleDefinesNothing) {
  // Declared and never referenced: nothing is defined, nothing fails, and "SYSTEM" is not read as a
  // quote character.
  const auto dtd =
      parse(R"(<!ENTITY % mod SYSTEM "x.mod"><!ENTITY % kw PUBLIC "-//X//EN" "y"><!ELEMENT r EMPTY>)");
  ASSERT_TRUE(dtd) << dtd.error();
  // The collector is called directly because a parsed Dtd would not show which entities were
  // recorded. SYSTEMS begins with a keyword and must still be read as an ordinary entity name.
  const Entities entities =
      collect_parameter_entities(R"(<!ENTITY % mod SYSTEM "x.mod"><!ENTITY % SYSTEMS "b">)");
  // The external name is remembered apart from the values, which lets a later reference to it be
  // refused instead of staying as characters.
  EXPECT_TRUE(entities.external.contains("mod"));
  EXPECT_FALSE(entities.values.contains("mod"));
  EXPECT_EQ(entities.values.at("SYSTEMS"), "b");
}

/// A DTD whose single reference grows it by exactly `growth` bytes in the first pass.
std::string growing_dtd(std::size_t growth) {
  // "%a;" (3 bytes) becomes the value: growth = value size - 3.
  return "<!ENTITY % a \"" + std::string(growth + 3, 'x') + "\"><!ELEMENT r EMPTY>%a;";
}

TEST(DtdParse, ExpansionBudgetBothSides) {
  // The value is three bytes longer than the slack, and replacing the three bytes of %a; leaves a
  // growth of exactly the slack. The run of x lands between declarations, where the splitter drops
  // it.
  const std::string at_limit = growing_dtd(k_expansion_slack);
  EXPECT_TRUE(parse(at_limit)) << parse(at_limit).error();
  const std::string over = growing_dtd(k_expansion_slack + 1);
  // The limit in the message is the size of the input plus the slack, so it moves with the length
  // of the DTD.
  EXPECT_EQ(testing::error_of(parse(over)), fmt::format("parameter entities expand the DTD beyond {} bytes",
                                                        over.size() + k_expansion_slack));
  // The size cancels out, which pins the slack itself at 1048576 bytes; the tests above would pass
  // with another value.
  EXPECT_EQ(over.size() + k_expansion_slack, over.size() + 1048576);
}

/// A chain of `length` entities, each the next one's reference, the last "b", used once.
std::string chain_dtd(int length) {
  std::string text;
  // For length 3 this writes e1 as "%e2;" and e2 as "%e3;", and the line after the loop writes e3
  // as "b". For length 1 the loop does not run and e1 is "b" directly.
  for (int k = 1; k < length; ++k) text += fmt::format("<!ENTITY % e{} \"%e{};\">", k, k + 1);
  text += fmt::format("<!ENTITY % e{} \"b\"><!ELEMENT r (%e1;)>", length);
  return text;
}

TEST(DtdParse, PassLimitBothSides) {
  // Each pass moves the reference one step down the chain: a chain of n takes n replacing passes.
  const auto inside = parse(chain_dtd(k_max_passes));
  ASSERT_TRUE(inside) << inside.error();
  EXPECT_EQ(show(inside->elements[0].second.particle), "(b)");
  EXPECT_EQ(testing::error_of(parse(chain_dtd(k_max_passes + 1))),
            "parameter entities refer to themselves or nest deeper than 64 levels");
  // The message expected above spells out 64, so the constant and that text have to change
  // together.
  EXPECT_EQ(k_max_passes, 64);
}

TEST(DtdParse, Splitter) {
  // Bodies come back without the opening <! and the closing >. The quoted > does not end the first
  // one, the prose, comment and processing instruction leave nothing, and the last declaration,
  // never closed, runs to the end of the text.
  const auto bodies = declarations("prose <!ELEMENT a 'x>y'> <!-- <!ELEMENT no> --> <? pi ?> <!ATTLIST a");
  ASSERT_TRUE(bodies);
  EXPECT_THAT(*bodies, ElementsAreArray({"ELEMENT a 'x>y'", "ATTLIST a"}));
  // An unclosed comment ends the text.
  EXPECT_THAT(*declarations("<!ELEMENT a EMPTY><!-- <!ELEMENT b EMPTY>"),
              ElementsAreArray({"ELEMENT a EMPTY"}));
  // Occurrence characters are tokens of their own, even right after a name or parenthesis. That is
  // how a*? in the error table can be refused at its ? alone.
  EXPECT_THAT(tokens(" (a,b)*|c+ d?"),
              ElementsAreArray({"(", "a", ",", "b", ")", "*", "|", "c", "+", "d", "?"}));
}

TEST(DtdParse, ElementNamesInOrder) {
  const auto dtd = parse("<!ELEMENT b EMPTY><!ELEMENT a ANY><!ELEMENT b ANY>");
  ASSERT_TRUE(dtd);
  // Names follow declaration order, neither sorted nor made unique, so b appears twice.
  EXPECT_THAT(dtd->element_names(), ElementsAreArray({"b", "a", "b"}));
}

}  // namespace
}  // namespace vt::engine::dtd
