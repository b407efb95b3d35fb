/*
 * Pins down the JSON form of the data merge setup: which keys are left out at their defaults, what
 * reading fills in, and the exact error for each malformed input. The tests go through read and
 * compact, so values are compared both as text and after a round trip. Since the text is compared
 * whole, key order and number formatting are part of what is tested.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/data_merge.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

// Leaves out the delimiter and the status on purpose, so that reading has to supply them.
constexpr std::string_view k_source = R"({"id": 2, "name": "people.csv", "fields": [{"name": "Name", "kind": "text"}],
    "rows": [["Ada"], ["Grace"]]})";

TEST(DataMergeJson, AnEmptySetupIsTheEmptyObjectAndReadsBackEmpty) {
  EXPECT_TRUE(DataMerge{}.is_empty());
  EXPECT_EQ(compact(DataMerge{}), "{}");
  auto m = read<DataMerge>("{}");
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->is_empty());
}

TEST(DataMergeJson, ASourceReadsItsDefaultsAndWritesOnlyWhatIsSet) {
  auto s = read<DataSource>(k_source);
  ASSERT_TRUE(s) << s.error().message;
  EXPECT_EQ(s->delimiter, Delimiter::comma);
  EXPECT_EQ(s->status, SourceStatus::ok);
  // The delimiter and the status are written even at their defaults, while the unset path, sheet,
  // fingerprint and warnings leave no key behind.
  EXPECT_EQ(compact(*s), R"({"id":2,"name":"people.csv","delimiter":"comma","fields":[{"name":"Name","kind":"text"}],)"
                         R"("rows":[["Ada"],["Grace"]],"status":"ok"})");

  DataMerge m;
  m.sources = {*s};
  EXPECT_FALSE(m.is_empty());
  const std::string text = compact(m);
  EXPECT_TRUE(text.starts_with(R"({"sources":[)")) << text;
  // Options at their defaults are dropped from the setup altogether, and reading the text back
  // must restore those defaults.
  EXPECT_EQ(text.find("options"), std::string::npos);
  auto back = read<DataMerge>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, m);
  EXPECT_TRUE(back->options.is_default());

  // Sets the members the short source left alone, so that a key lost in writing or reading shows
  // up as an inequality.
  DataSource full = *s;
  full.path = "/Users/a/people.csv";
  full.relative_path = "../people.csv";
  full.delimiter = Delimiter::tab;
  full.sheet = "Sheet 1";
  full.fields.push_back({"@Photo", DataFieldKind::image});
  // The second field added above needs a second cell, so the rows are replaced to match.
  full.rows = {{"Ada", "ada.png"}};
  // The second number is negative to show that its sign survives the round trip.
  full.fingerprint = Fingerprint{1234, -5};
  full.status = SourceStatus::modified;
  full.warnings = {"row 3 has 4 fields"};
  auto full_back = read<DataSource>(compact(full));
  ASSERT_TRUE(full_back) << full_back.error().message;
  EXPECT_EQ(*full_back, full);
}

TEST(DataMergeJson, OptionsAreWrittenWholeOnceOneDiffers) {
  MergeOptions o;
  EXPECT_TRUE(o.is_default());
  // One changed option is enough for the whole options object to be written, defaults included.
  // The limit itself has no default value to write and appears only when set.
  o.limit = 5;
  EXPECT_FALSE(o.is_default());
  DataMerge m;
  m.options = o;
  const std::string text = compact(m);
  EXPECT_EQ(text, R"({"options":{"records":"all","one":1,"range":"","perPage":"single","arrange":"rows",)"
                  R"("insets":[36.0,36.0,36.0,36.0],"columnSpacing":0.0,"rowSpacing":0.0,)"
                  R"("fitting":"fitProportionally","center":false,"linkImages":true,"limit":5}})");
  auto back = read<DataMerge>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(back->options, o);

  // Clearing the limit takes the options back to their defaults, so the inset moved from 36 to
  // 36.5 is the only difference left for is_default to notice.
  o.limit.reset();
  o.insets[2] = 36.5;
  EXPECT_FALSE(o.is_default());
  auto defaults = read<MergeOptions>("{}");
  ASSERT_TRUE(defaults);
  EXPECT_TRUE(defaults->is_default());
}

TEST(DataMergeJson, PlaceholdersAndTheirAnchors) {
  // The anchor is a variant. In the JSON its kind sits beside the fields of the chosen form rather
  // than wrapping them.
  const Placeholder text_ph{9, 2, "Name", PlaceholderRole::text, {PlaceholderAnchor::Text{StoryId{4}, 0, 5}}};
  const std::string text = compact(text_ph);
  EXPECT_EQ(text, R"({"id":9,"sourceId":2,"field":"Name","role":"text",)"
                  R"("anchor":{"kind":"text","story":4,"start":0,"end":5}})");
  auto back = read<Placeholder>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, text_ph);
  EXPECT_EQ(compact(PlaceholderAnchor{PlaceholderAnchor::Item{ItemId{12}}}), R"({"kind":"item","id":12})");
}

TEST(DataMergeJson, Refusals) {
  // Every input has a single fault, so the message does not depend on the order in which fields
  // are checked. Enum names must match in case, which is why "Comma" is unknown.
  const std::pair<std::string_view, std::string_view> sources[] = {
      {R"({"id": 2, "name": "a", "fields": []})", "missing field `rows`"},
      {R"({"id": 2, "name": "a", "rows": []})", "missing field `fields`"},
      {R"({"name": "a", "fields": [], "rows": []})", "missing field `id`"},
      {R"({"id": 2, "name": "a", "fields": [], "rows": [], "delimiter": "Comma"})",
       "unknown variant `Comma`, expected one of `comma`, `tab`, `semicolon`"},
      {R"({"id": 2, "name": "a", "fields": [{"name": "x"}], "rows": []})", "missing field `kind`"},
      {R"({"id": 2, "name": "a", "fields": [], "rows": [], "fingerprint": {"size": 1}})", "missing field `mtime`"},
  };
  for (const auto& [text, message] : sources) {
    SCOPED_TRACE(text);
    auto r = read<DataSource>(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
  // With only two variants the message names them as one or the other, while longer sets are given
  // as a list after "one of".
  const std::pair<std::string_view, std::string_view> anchors[] = {
      {R"({"kind": "text", "story": 4, "start": 0})", "missing field `end`"},
      {R"({"story": 4, "start": 0, "end": 5})", "missing field `kind`"},
      {R"({"kind": "page", "id": 1})", "unknown variant `page`, expected `text` or `item`"},
  };
  for (const auto& [text, message] : anchors) {
    SCOPED_TRACE(text);
    auto r = read<PlaceholderAnchor>(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
  // The rest of the placeholder is complete, so the unknown role is the only thing to refuse.
  auto role = read<Placeholder>(R"({"id": 1, "sourceId": 2, "field": "f", "role": "link",
      "anchor": {"kind": "item", "id": 3}})");
  ASSERT_FALSE(role);
  EXPECT_EQ(role.error().message, "unknown variant `link`, expected one of `text`, `image`, `qr`, `hyperlink`");
}

TEST(DataMerge, NamesAndSeparators) {
  // Lookup by name is exact: a capital letter gives no value rather than the nearest match.
  EXPECT_EQ(base::enum_from_name<Delimiter>("Comma"), std::nullopt);
  EXPECT_EQ(base::enum_from_name<Delimiter>("semicolon"), Delimiter::semicolon);
  EXPECT_EQ(delimiter_char(Delimiter::comma), ',');
  EXPECT_EQ(delimiter_char(Delimiter::tab), '\t');
  EXPECT_EQ(delimiter_char(Delimiter::semicolon), ';');
  EXPECT_EQ(base::enum_from_name<PlaceholderRole>("hyperlink"), PlaceholderRole::hyperlink);
  EXPECT_EQ(base::enum_from_name<PlaceholderRole>("Text"), std::nullopt);
  EXPECT_EQ(base::name_of(DataFieldKind::qr), "qr");
}

}  // namespace
}  // namespace vt::doc
