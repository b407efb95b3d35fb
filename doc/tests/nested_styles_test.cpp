/*
 * Checks how the nested style, line style, GREP style and column span records are written to JSON
 * and read back, and which entries count as drop caps. Reads go through a parsed `json::Value`
 * tree and not straight from text, which affects key order and repeated keys. `NestedUntil` and
 * `SpanColumns` are tagged values: a `kind` plus, for some kinds, one more key with the data.
 */
#include "doc/nested_styles.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace vt::doc {
namespace {

namespace json = base::json;

// Dereferences the result unchecked, so the text passed in must be well-formed JSON; the errors
// under test come from the conversion that follows.
json::Value parse(std::string_view text) { return *json::parse(text); }

// Gives the conversion's error message, or a marker when the read succeeds, so an input that is
// wrongly accepted fails as a string mismatch.
template <class T>
std::string read_error(std::string_view text) {
  auto r = json::from_value<T>(parse(text));
  return r ? "(read)" : r.error().message;
}

TEST(NestedStylesTest, EmptyObjectsReadAsDefaults) {
  const auto nested = json::from_value<NestedStyle>(parse("{}"));
  ASSERT_TRUE(nested);
  // The defaults are not all zero: `through` starts true, `count` is 1 and the style runs until
  // words.
  EXPECT_EQ(*nested, (NestedStyle{"", true, 1, NestedUntil::of(NestedUntilKind::words)}));
  EXPECT_EQ(json::from_value<NestedLineStyle>(parse("{}")), (NestedLineStyle{"", 1}));
  EXPECT_EQ(json::from_value<GrepStyle>(parse("{}")), (GrepStyle{"", ""}));
  EXPECT_EQ(json::from_value<NestedStyle>(parse(R"(["Bold",false])")),
            (NestedStyle{"Bold", false, 1, NestedUntil::of(NestedUntilKind::words)}));
  EXPECT_EQ(json::from_value<NestedStyle>(parse(R"({"style":"A","extra":[1,2],"count":3})")),
            (NestedStyle{"A", true, 3, NestedUntil::of(NestedUntilKind::words)}));
}

TEST(NestedStylesTest, WrittenFormsHoldEveryKeyAndReadBack) {
  const NestedStyle ns{"Caps", false, 2, NestedUntil::any_of(":;")};
  EXPECT_EQ(json::to_text(ns, json::Style::compact),
            R"({"style":"Caps","through":false,"count":2,"until":{"kind":"chars","chars":":;"}})");
  // Direct writing keeps the declared key order, while a value tree sorts its keys, in the nested
  // object too. Both forms must read back.
  EXPECT_EQ(json::dump(json::to_value(ns), json::Style::compact),
            R"({"count":2,"style":"Caps","through":false,"until":{"chars":":;","kind":"chars"}})");
  EXPECT_EQ(json::from_value<NestedStyle>(json::to_value(ns)), ns);
  EXPECT_EQ(json::to_text(NestedLineStyle{"L", 4}, json::Style::compact), R"({"style":"L","lines":4})");
  EXPECT_EQ(json::to_text(GrepStyle{"G", "\\d+"}, json::Style::compact), R"({"style":"G","pattern":"\\d+"})");
  EXPECT_EQ(json::to_text(SpanColumns::split(2), json::Style::compact), R"({"kind":"split","columns":2})");
  EXPECT_EQ(json::to_text(SpanColumns::single(), json::Style::compact), R"({"kind":"single"})");
  // Walks the name table itself, so a kind added there is tested as well. `chars` is the one kind
  // built with text, hence the separate branch.
  for (const auto& k : k_nested_until_kind_names) {
    const auto u = k.value == NestedUntilKind::chars ? NestedUntil::any_of("x") : NestedUntil::of(k.value);
    EXPECT_EQ(json::from_value<NestedUntil>(json::to_value(u)), u) << k.name;
  }
  // A split into 0 columns also survives the round trip; the reader does not treat zero as an
  // error.
  for (const auto& s : {SpanColumns::single(), SpanColumns::span(3), SpanColumns::split(0)})
    EXPECT_EQ(json::from_value<SpanColumns>(json::to_value(s)), s);
}

TEST(NestedStylesTest, TaggedValuesReadForms) {
  EXPECT_EQ(json::from_value<SpanColumns>(parse(R"({"columns":3,"kind":"span"})")), SpanColumns::span(3));
  EXPECT_EQ(json::from_value<SpanColumns>(parse(R"({"kind":"single","columns":null})")), SpanColumns::single());
  // In array form the tag comes first and its data second.
  EXPECT_EQ(json::from_value<SpanColumns>(parse(R"(["split",2])")), SpanColumns::split(2));
  EXPECT_EQ(json::from_value<NestedUntil>(parse(R"({"kind":"chars","chars":""})")), NestedUntil::any_of(""));
  // The kind may also be an object whose single key is the name and whose value is null.
  EXPECT_EQ(json::from_value<NestedUntil>(parse(R"({"kind":{"tab":null}})")), NestedUntil::of(NestedUntilKind::tab));
  // A repeated key in the text counts once, with its last value.
  EXPECT_EQ(json::from_value<SpanColumns>(parse(R"({"kind":"span","columns":1,"columns":4})")), SpanColumns::span(4));
}

TEST(NestedStylesTest, ReadingErrors) {
  EXPECT_EQ(read_error<NestedUntil>(R"({"kind":"chars"})"), "missing field `chars`");
  EXPECT_EQ(read_error<SpanColumns>(R"({"kind":"span"})"), "missing field `columns`");
  EXPECT_EQ(read_error<SpanColumns>(R"({"columns":2})"), "missing field `kind`");
  // A kind without data tolerates a null in the data key, as tested above, but refuses a real
  // value instead of dropping it.
  EXPECT_EQ(read_error<SpanColumns>(R"({"kind":"single","columns":3})"),
            "invalid type: integer `3`, expected unit variant SpanColumns::Single");
  EXPECT_EQ(read_error<NestedUntil>(R"({"kind":"forcedLineBreak","chars":"x"})"),
            "invalid type: string \"x\", expected unit variant NestedUntil::ForcedLineBreak");
  EXPECT_EQ(read_error<SpanColumns>(R"({"kind":"Span","columns":2})"),
            "unknown variant `Span`, expected one of `single`, `span`, `split`");
  EXPECT_EQ(read_error<SpanColumns>(R"({"kind":"span","columns":-1})"), "invalid value: integer `-1`, expected u32");
  // 2.0 is refused although it is a whole number: the count must be written as an integer.
  EXPECT_EQ(read_error<SpanColumns>(R"({"kind":"span","columns":2.0})"),
            "invalid type: floating point `2.0`, expected u32");
  EXPECT_EQ(read_error<SpanColumns>(R"({"kind":"span","columns":4294967296})"),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(read_error<SpanColumns>(R"("single")"),
            "invalid type: string \"single\", expected adjacently tagged enum SpanColumns");
  // The array form needs exactly two elements, even for a kind without data, and both shorter and
  // longer arrays are errors.
  EXPECT_EQ(read_error<NestedUntil>(R"(["words"])"), "invalid length 1, expected adjacently tagged enum NestedUntil");
  EXPECT_EQ(read_error<NestedUntil>(R"(["words",null,1])"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(read_error<NestedStyle>("5"), "invalid type: integer `5`, expected struct NestedStyle");
  EXPECT_EQ(read_error<NestedLineStyle>("true"), "invalid type: boolean `true`, expected struct NestedLineStyle");
  EXPECT_EQ(read_error<GrepStyle>(R"(["a","b","c"])"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(read_error<NestedStyle>(R"({"count":-2})"), "invalid value: integer `-2`, expected u32");
  // An error inside `until` comes out through the outer record unchanged, and the default for a
  // missing `until` does not replace a broken one.
  EXPECT_EQ(read_error<NestedStyle>(R"({"until":{"kind":"chars"}})"), "missing field `chars`");
}

TEST(NestedStylesTest, DropCapEntries) {
  const auto d = NestedStyle::drop_cap("Initial");
  EXPECT_EQ(d, (NestedStyle{"Initial", true, 1, NestedUntil::of(NestedUntilKind::dropcap)}));
  // An entry is a drop cap by its other three fields, so an empty style name still counts.
  EXPECT_TRUE(d.is_drop_cap());
  EXPECT_TRUE(NestedStyle::drop_cap("").is_drop_cap());
  // Each copy changes one field, which shows that `count`, `through` and `until` are each required
  // on their own.
  auto twice = d;
  twice.count = 2;
  auto before = d;
  before.through = false;
  auto words = d;
  words.until = NestedUntil::of(NestedUntilKind::words);
  EXPECT_FALSE(twice.is_drop_cap());
  EXPECT_FALSE(before.is_drop_cap());
  EXPECT_FALSE(words.is_drop_cap());
}

}  // namespace
}  // namespace vt::doc
