/*
 * Checks the built-in text variables, the JSON form of each kind, the errors for bad input, and
 * the characters that stand for variables in text. A variable is a name, a kind with its own keys,
 * and optional text before and after; the `type` key decides which other keys are required. The
 * round trips go through both the written text and the value tree, because the two must agree. The
 * last test covers the mapping between a variable's index and its mark character in both
 * directions.
 */
#include <gtest/gtest.h>

#include "doc/text_variable.h"
#include "json_helpers.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using namespace var_kind;
using test_json::compact;
using test_json::read;

TEST(TextVariableTest, DefaultsAreTheSevenBuiltInVariables) {
  const TextVariableList d = vars::defaults();
  ASSERT_EQ(d.size(), 7u);
  std::string all;
  for (const auto& v : d) all += compact(v) + "\n";
  // One comparison fixes the number, order and keys of the built-in variables. The raw string
  // starts right after its parenthesis and ends with a line break, to match the one added after
  // each variable.
  EXPECT_EQ(all,
            R"({"name":"Chapter Number","type":"chapterNumber"}
{"name":"Creation Date","type":"creationDate","format":"MM/dd/yy"}
{"name":"File Name","type":"fileName","extension":false}
{"name":"Last Page Number","type":"lastPageNumber","section":false}
{"name":"Modification Date","type":"modificationDate","format":"MMMM d, yyyy h:mm aa"}
{"name":"Output Date","type":"outputDate","format":"MM/dd/yy"}
{"name":"Running Header","type":"runningHeader","style":"[Basic Paragraph]","use":"firstOnPage","character":false}
)");
}

TEST(TextVariableTest, EveryKindRoundTripsWithItsKeysBesideTheName) {
  struct Case {
    TextVariable var;
    std::string_view text;
  };
  TextVariable framed = TextVariable::make("Year", CreationDate{"yyyy"});
  // The framing texts are written after the keys of the kind, and only when they are not empty, as
  // the other rows show.
  framed.before = "(";
  framed.after = ")";
  // The framed row needs the `j` delimiter because its text contains a parenthesis followed by a
  // quote, which would end a plain raw string. An empty date format or result is still written,
  // while an empty settings element or settings list is left out.
  const Case cases[] = {
      {TextVariable::make("Edition", Custom{"2nd"}), R"({"name":"Edition","type":"custom","text":"2nd"})"},
      {TextVariable::make("Pages", LastPageNumber{true}), R"({"name":"Pages","type":"lastPageNumber","section":true})"},
      {TextVariable::make("File", FileName{true}), R"({"name":"File","type":"fileName","extension":true})"},
      {framed, R"j({"name":"Year","type":"creationDate","format":"yyyy","before":"(","after":")"})j"},
      {TextVariable::make("Now", OutputDate{""}), R"({"name":"Now","type":"outputDate","format":""})"},
      {TextVariable::make("Head", RunningHeader{"Emph", Use::last_on_page, true}),
       R"({"name":"Head","type":"runningHeader","style":"Emph","use":"lastOnPage","character":true})"},
      {TextVariable::make("Old", Imported{"XrefPageNumber", "12", "", {}}),
       R"({"name":"Old","type":"imported","variable_type":"XrefPageNumber","result":"12"})"},
      {TextVariable::make("Full", Imported{"T", "", "Opts", {{"a", "1"}, {"b", ""}}}),
       R"({"name":"Full","type":"imported","variable_type":"T","result":"","settings_element":"Opts","settings":[["a","1"],["b",""]]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(compact(c.var), c.text);
    auto back = read<TextVariable>(c.text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, c.var);
    // The value tree holds the same keys.
    auto from_tree = json::from_value<TextVariable>(json::to_value(c.var));
    // This path skips the text, so a difference between the tree form and the written form shows
    // up here.
    ASSERT_TRUE(from_tree);
    EXPECT_EQ(*from_tree, c.var);
  }
}

TEST(TextVariableTest, OptionalKindKeysTakeTheirDefaults) {
  // The type may come before the name. The `extension` key belongs to another kind and is ignored
  // rather than refused.
  EXPECT_EQ(*read<TextVariable>(R"({"type": "lastPageNumber", "name": "P", "extension": true})"),
            TextVariable::make("P", LastPageNumber{false}));
  EXPECT_EQ(*read<TextVariable>(R"({"name": "H", "type": "runningHeader", "style": "S"})"),
            TextVariable::make("H", RunningHeader{"S", Use::first_on_page, false}));
  // Null is not the same as absent here: leaving the settings out gives an empty list, as the next
  // check shows, but null is an error.
  EXPECT_EQ(read<TextVariable>(R"({"name": "I", "type": "imported", "variable_type": "X", "settings": null})")
                .error()
                .message,
            "invalid type: null, expected a sequence");
  EXPECT_EQ(*read<TextVariable>(R"({"name": "I", "type": "imported", "variable_type": "X"})"),
            TextVariable::make("I", Imported{"X", "", "", {}}));
}

TEST(TextVariableTest, RefusesMissingAndUnknownValues) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // An empty string counts as present, so the first row fails for its name alone. Which key is
  // reported missing depends on the type. Each setting must be a pair, so a list of one entry is
  // refused, and a variable cannot be read by position from an array.
  const Case cases[] = {
      {R"({"type": "custom", "text": ""})", "missing field `name`"},
      {R"({"name": "a"})", "missing field `type`"},
      {R"({"name": "a", "type": "custom"})", "missing field `text`"},
      {R"({"name": "a", "type": "creationDate"})", "missing field `format`"},
      {R"({"name": "a", "type": "runningHeader"})", "missing field `style`"},
      {R"({"name": "a", "type": "imported"})", "missing field `variable_type`"},
      {R"({"name": "a", "type": "runningHeader", "style": "s", "use": "middle"})",
       "unknown variant `middle`, expected `firstOnPage` or `lastOnPage`"},
      {R"({"name": "a", "type": "pageNumber"})",
       "unknown variant `pageNumber`, expected one of `custom`, `lastPageNumber`, `chapterNumber`, `fileName`, "
       "`creationDate`, `modificationDate`, `outputDate`, `runningHeader`, `imported`"},
      {R"({"name": "a", "type": "custom", "text": "", "before": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"name": "a", "type": "imported", "variable_type": "", "settings": [["k"]]})",
       "invalid length 1, expected an array of length 2"},
      {R"(["a", "custom", "t"])", "invalid type: sequence, expected struct TextVariable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read<TextVariable>(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(TextVariableTest, MarkCharactersCoverTheFirst256Variables) {
  // The index is the offset from U+E100, so U+E105 is variable 5 and U+E1FF is the last, 255. An
  // index or a character just outside the range gives no result instead of wrapping round.
  EXPECT_EQ(vars::var_char(0), U'\uE100');
  EXPECT_EQ(vars::var_char(255), U'\uE1FF');
  EXPECT_EQ(vars::var_char(256), std::nullopt);
  EXPECT_EQ(vars::var_index(U'\uE105'), 5u);
  EXPECT_EQ(vars::var_index(U'\uE1FF'), 255u);
  EXPECT_EQ(vars::var_index(U'\uE0FF'), std::nullopt);
  EXPECT_EQ(vars::var_index(U'\uE200'), std::nullopt);
  // Going through all 256 indexes shows that the two functions are inverses over the whole range,
  // not just at its ends.
  for (std::size_t n = 0; n < 256; ++n) EXPECT_EQ(vars::var_index(*vars::var_char(n)), n);
}

}  // namespace
}  // namespace vt::doc
