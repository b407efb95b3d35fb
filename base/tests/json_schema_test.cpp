/*
 * Runs the schema classes of base/json.h over a made-up family of types in namespace sample.
 * Records and variants are described by schemas kept in function-local statics, and each
 * write_json and read_json pair forwards to one, so that Sample can nest the others. The tests
 * take a Sample through text (to_text, read_text) and through a value tree (to_value, parse,
 * from_value) and compare the whole result. Expected texts and messages spell out the field order,
 * field count and defaults, so a change to Sample or its schema must be carried into them.
 */
#include <array>
#include <map>
#include <optional>
#include <variant>

#include <gtest/gtest.h>

#include "base/json.h"

namespace sample {

using namespace vt::base;

enum class Kind { text, graphic, fitProportionally };
// The order here is the order in which the unknown-variant message lists the names.
constexpr std::array<EnumName<Kind>, 3> k_kind_names{
    {{Kind::text, "text"}, {Kind::graphic, "graphic"}, {Kind::fitProportionally, "fitProportionally"}}};
// The argument only selects the overload by type; its value is not used.
constexpr std::span<const EnumName<Kind>> enum_names(Kind) { return k_kind_names; }

// A float beside a double, so that both number widths and the f32 range check are covered. The
// non-zero default of tint shows whether a missing key leaves the default in place.
struct Inner {
  double x = 0.0;
  float tint = 1.0f;
  friend bool operator==(const Inner&, const Inner&) = default;
};

struct PageDest {
  std::uint32_t value = 0;
  friend bool operator==(const PageDest&, const PageDest&) = default;
};
struct UrlDest {
  std::string value;
  friend bool operator==(const UrlDest&, const UrlDest&) = default;
};
using Dest = std::variant<PageDest, UrlDest>;  // adjacently tagged

// Has no data, so in JSON it is the tag alone: {"kind":"none"}.
struct NoAnchor {
  friend bool operator==(const NoAnchor&, const NoAnchor&) = default;
};
struct ItemAnchor {
  std::uint64_t id = 0;
  double offset = 0.0;
  friend bool operator==(const ItemAnchor&, const ItemAnchor&) = default;
};
using Anchor = std::variant<NoAnchor, ItemAnchor>;  // internally tagged

struct Off {
  friend bool operator==(const Off&, const Off&) = default;
};
struct ByStyle {
  std::string value;
  friend bool operator==(const ByStyle&, const ByStyle&) = default;
};
using Split = std::variant<Off, ByStyle>;  // externally tagged

// Holds one field for each shape the schemas handle. A default Dest, Anchor or Split holds its
// first alternative, which is why an untouched Sample writes page 0, "none" and "off".
struct Sample {
  std::uint32_t id = 0;
  std::string name;
  bool visible = true;
  std::vector<std::string> tags;
  std::optional<double> width;
  std::optional<std::uint32_t> parent;
  Kind kind = Kind::text;
  Inner inner;
  std::map<std::uint64_t, Inner> by_id;
  Dest dest;
  Anchor anchor;
  Split split;
  friend bool operator==(const Sample&, const Sample&) = default;
};

// Dest, Anchor and Split are aliases of std::variant, yet argument-dependent lookup reaches these
// overloads, because the alternatives are declared in namespace sample.
void write_json(json::Out&, const Inner&);
json::Status read_json(const json::Value&, Inner&);
void write_json(json::Out&, const Dest&);
json::Status read_json(const json::Value&, Dest&);
void write_json(json::Out&, const Anchor&);
json::Status read_json(const json::Value&, Anchor&);
void write_json(json::Out&, const Split&);
json::Status read_json(const json::Value&, Split&);
void write_json(json::Out&, const Sample&);
json::Status read_json(const json::Value&, Sample&);

// Built on the first call and shared afterwards; the order of the field calls is the order of the
// keys written.
const json::Record<Inner>& inner_schema() {
  static const auto s = json::Record<Inner>("Inner").field("x", &Inner::x).field("tint", &Inner::tint);
  return s;
}
void write_json(json::Out& o, const Inner& v) { inner_schema().write(o, v); }
json::Status read_json(const json::Value& v, Inner& out) { return inner_schema().read(v, out); }

// Serves only as the "item" case of Anchor, hence no write_json of its own. With omit_default, an
// offset of 0.0 is not written, so ItemAnchor{12, 0.0} gives just the id.
const json::Record<ItemAnchor>& item_anchor_schema() {
  static const auto s = json::Record<ItemAnchor>("ItemAnchor")
                            .field("id", &ItemAnchor::id, json::required)
                            .field("offset", &ItemAnchor::offset, json::omit_default);
  return s;
}

// Tag and content sit side by side under fixed keys: PageDest{0} is {"kind":"page","value":0}.
// Reading needs both keys and reports whichever is missing.
const json::Variant<Dest>& dest_schema() {
  static const auto s = json::Variant<Dest>("Dest", json::Adjacent{})
                            .value("page", &PageDest::value)
                            .value("url", &UrlDest::value);
  return s;
}
void write_json(json::Out& o, const Dest& v) { dest_schema().write(o, v); }
json::Status read_json(const json::Value& v, Dest& out) { return dest_schema().read(v, out); }

// The record's own fields stand next to the tag in one object, as in {"kind":"item","id":12}, so a
// missing id is reported just as in a plain record.
const json::Variant<Anchor>& anchor_schema() {
  static const auto s = json::Variant<Anchor>("Anchor", json::Internal{})
                            .unit<NoAnchor>("none")
                            .record("item", item_anchor_schema());
  return s;
}
void write_json(json::Out& o, const Anchor& v) { anchor_schema().write(o, v); }
json::Status read_json(const json::Value& v, Anchor& out) { return anchor_schema().read(v, out); }

// The name itself is the tag: a unit case is the bare string "off", a case with data is an object
// with that single key, {"style":"Heading"}. A second key is an error.
const json::Variant<Split>& split_schema() {
  static const auto s =
      json::Variant<Split>("Split", json::External{}).unit<Off>("off").value("style", &ByStyle::value);
  return s;
}
void write_json(json::Out& o, const Split& v) { split_schema().write(o, v); }
json::Status read_json(const json::Value& v, Split& out) { return split_schema().read(v, out); }

// The order also gives the positions when a record is read from an array. The predicate on visible
// says when to leave the field out, here when it is true. Width and parent are both optional, but
// an empty width is omitted while an empty parent is written as null, since only width has
// omit_default.
const json::Record<Sample>& sample_schema() {
  static const auto s = json::Record<Sample>("Sample")
                            .field("id", &Sample::id, json::required)
                            .field("name", &Sample::name, json::required)
                            .field("visible", &Sample::visible, [](bool v) { return v; })
                            .field("tags", &Sample::tags, json::omit_default)
                            .field("width", &Sample::width, json::omit_default)
                            .field("parent", &Sample::parent)
                            .field("kind", &Sample::kind)
                            .field("inner", &Sample::inner, json::omit_default)
                            .field("byId", &Sample::by_id)
                            .field("dest", &Sample::dest)
                            .field("anchor", &Sample::anchor)
                            .field("split", &Sample::split);
  return s;
}
void write_json(json::Out& o, const Sample& v) { sample_schema().write(o, v); }
json::Status read_json(const json::Value& v, Sample& out) { return sample_schema().read(v, out); }

}  // namespace sample

namespace vt::base::json {
namespace {

using sample::Sample;

// Moves every field off its default so that none is left out at the top level. The by_id keys are
// given as 10 then 2; the map orders them as numbers, so "2" is written first, where sorting them
// as strings would put "10" first.
Sample full_sample() {
  Sample s;
  s.id = 7;
  s.name = "Layer \xC3\xA9";
  s.visible = false;
  s.tags = {"a", "b"};
  s.width = 3.0;
  s.parent = 2;
  s.kind = sample::Kind::fitProportionally;
  s.inner = {0.1, 0.3f};
  s.by_id = {{10, {1.0, 0.5f}}, {2, {}}};
  s.dest = sample::UrlDest{"https://example.org"};
  s.anchor = sample::ItemAnchor{12, 0.0};
  s.split = sample::ByStyle{"Heading"};
  return s;
}

TEST(JsonSchemaTest, WritesDeclaredOrderAndReadsBack) {
  const Sample s = full_sample();
  const std::string text = to_text(s, Style::compact);
  // The raw literal is broken around the é because \xC3\xA9 would not be an escape inside it.
  EXPECT_EQ(text,
            R"({"id":7,"name":"Layer )" "\xC3\xA9" R"(","visible":false,"tags":["a","b"],"width":3.0,"parent":2,)"
            R"("kind":"fitProportionally","inner":{"x":0.1,"tint":0.3},"byId":{"2":{"x":0.0,"tint":1.0},)"
            R"("10":{"x":1.0,"tint":0.5}},"dest":{"kind":"url","value":"https://example.org"},)"
            R"("anchor":{"kind":"item","id":12},"split":{"style":"Heading"}})");
  auto back = read_text<Sample>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);

  // The value tree has the same keys, sorted; written out it reads back the same.
  const Value tree = to_value(s);
  // "id" is declared first, so finding "anchor" in front shows that the tree sorts its keys.
  EXPECT_EQ(tree.begin().key(), "anchor");
  // The tree holds the float widened to double, about 0.3000000119, which is not the double 0.3
  // that the text "0.3" parses to.
  EXPECT_EQ(tree["inner"]["tint"].get<double>(), static_cast<double>(0.3f));
  auto from_tree = from_value<Sample>(tree);
  ASSERT_TRUE(from_tree) << from_tree.error().message;
  EXPECT_EQ(*from_tree, s);
  EXPECT_EQ(tree.size(), parse(text)->size());
}

TEST(JsonSchemaTest, LeavesOutDefaultsAndReadsThemBack) {
  Sample s;
  s.id = 1;
  s.name = "n";
  const std::string text = to_text(s);
  // Visible, tags, width and inner are absent, being at their defaults; the fields declared
  // without an omission rule appear even so.
  EXPECT_EQ(text,
            "{\n  \"id\": 1,\n  \"name\": \"n\",\n  \"parent\": null,\n  \"kind\": \"text\",\n  \"byId\": {},\n"
            "  \"dest\": {\n    \"kind\": \"page\",\n    \"value\": 0\n  },\n"
            "  \"anchor\": {\n    \"kind\": \"none\"\n  },\n  \"split\": \"off\"\n}");
  auto back = read_text<Sample>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
  // Keys may come in any order, an unknown key is skipped with all that is nested in it, and
  // absent fields, parent included, keep their defaults.
  auto minimal = read_text<Sample>(R"({"name": "n", "id": 1, "unknown": [1, {"deep": true}]})");
  ASSERT_TRUE(minimal) << minimal.error().message;
  EXPECT_EQ(*minimal, s);
}

TEST(JsonSchemaTest, ReportsReadingFailuresInTheirOwnWords) {
  // Neighbouring cases separate errors that are easy to merge: 1.0 is the wrong type for a u32
  // even though it is whole, while -1 and 4294967296 (2^32, one past the largest) are the right
  // type with a bad value. 1e300 is a fine double but too large for a float.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"name": "n"})", "missing field `id`"},
      {R"({"id": 1})", "missing field `name`"},
      {R"({"id": "1", "name": "n"})", "invalid type: string \"1\", expected u32"},
      {R"({"id": 1.0, "name": "n"})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"id": -1, "name": "n"})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": 4294967296, "name": "n"})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"id": 1, "name": null})", "invalid type: null, expected a string"},
      {R"({"id": 1, "name": "n", "inner": {"tint": 1e300}})", "invalid value: floating point `1e+300`, expected f32"},
      {R"({"id": 1, "name": "n", "kind": "txt"})",
       "unknown variant `txt`, expected one of `text`, `graphic`, `fitProportionally`"},
      {R"({"id": 1, "name": "n", "kind": 3})", "invalid type: integer `3`, expected string or map"},
      {R"({"id": 1, "name": "n", "kind": {"graphic": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"id": 1, "name": "n", "kind": {"graphic": null, "text": null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"id": 1, "name": "n", "inner": 5})", "invalid type: integer `5`, expected struct Inner"},
      {R"({"id": 1, "name": "n", "inner": [1, 2, 3]})", "invalid length 3, expected fewer elements in array"},
      {R"({"id": 1, "name": "n", "tags": "a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"id": 1, "name": "n", "byId": {"x": {}}})", "invalid value: expected key to be a number in quotes"},
      {R"({"id": 1, "name": "n", "dest": {"value": 2}})", "missing field `kind`"},
      {R"({"id": 1, "name": "n", "dest": {"kind": "page"}})", "missing field `value`"},
      {R"({"id": 1, "name": "n", "dest": {"kind": "pg", "value": 1}})", "unknown variant `pg`, expected `page` or `url`"},
      {R"({"id": 1, "name": "n", "anchor": {"kind": "item"}})", "missing field `id`"},
      {R"({"id": 1, "name": "n", "split": "on"})", "unknown variant `on`, expected `off` or `style`"},
      {R"({"id": 1, "name": "n", "split": {"style": "a", "off": 1}})",
       "invalid value: map, expected map with a single key"},
      {R"({"id": 1, "name": "n", "id": 2})", "duplicate field `id`"},
      {R"(7)", "invalid type: integer `7`, expected struct Sample"},
      {R"([1])", "invalid length 1, expected struct Sample with 12 elements"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto r = read_text<Sample>(text);
    // Stops here on an unexpected success, before error() is read from a result that has none.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(JsonSchemaTest, ReadsRecordsFromArraysAndRepeatedKeysFromTrees) {
  // Elements fill the fields by position: 3 is id, "x" name, false visible, ["t"] tags, null width
  // and 4 parent. The six fields after them keep their defaults. An array that ends before name,
  // such as [1], fails, because name is required.
  auto r = read_text<Sample>(R"([3, "x", false, ["t"], null, 4])");
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->id, 3u);
  EXPECT_FALSE(r->visible);
  EXPECT_EQ(r->tags, std::vector<std::string>{"t"});
  EXPECT_EQ(r->parent, 4u);
  EXPECT_EQ(r->kind, sample::Kind::text);

  // The largest float's own text reads back as the largest float.
  auto big = read_text<sample::Inner>(R"({"tint": 3.4028235e+38})");
  ASSERT_TRUE(big) << big.error().message;
  // Read as a double, 3.4028235e+38 lies slightly above the largest float, so a plain comparison
  // with that maximum would reject it; rounding to float brings it back.
  EXPECT_EQ(big->tint, std::numeric_limits<float>::max());

  // A member without data may also stand as a one-key object, as tagged writers give it.
  auto tagged = read_text<Sample>(R"({"id": 1, "name": "n", "kind": {"graphic": null}})");
  ASSERT_TRUE(tagged) << tagged.error().message;
  // Only null is accepted as the content; {"graphic": 1} is among the failures above.
  EXPECT_EQ(tagged->kind, sample::Kind::graphic);

  // Stored documents are parsed tolerantly: the last of a repeated key counts.
  auto tree = parse(R"({"id": 1, "name": "a", "name": "b"})");
  ASSERT_TRUE(tree);
  // Repetition is settled in parse, before the schema sees the tree. Read directly with read_text,
  // a repeated key fails as a duplicate field.
  auto t = from_value<Sample>(*tree);
  ASSERT_TRUE(t) << t.error().message;
  EXPECT_EQ(t->name, "b");
}

}  // namespace
}  // namespace vt::base::json
