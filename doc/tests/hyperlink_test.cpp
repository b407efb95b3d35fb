/*
 * Checks the JSON form of hyperlinks, bookmarks and articles in both directions. Stored text goes
 * through `read`, which gives a value or an error whose message is compared word for word, and
 * values go through `compact`, whose output is compared as an exact string. Those strings also pin
 * the order of members and which defaults are left out, so a change in either fails here even when
 * the value still reads back equal. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/hyperlink.h"
#include "doc/tests/json_helpers.h"

namespace vt::doc {
namespace {

using test_json::compact;
using test_json::read;

// The second form puts `kind` after the members it governs, so a reader can't count on knowing the
// variant when it meets them. It also carries an unknown `extra`, which must be passed over.
// Writing has one fixed order, with the tag first.
TEST(HyperlinkJson, SourcesAndDestinationsReadWhereverTheirTagStands) {
  const HyperlinkSource text{HyperlinkSource::Text{StoryId{5}, 0, 4}};
  for (std::string_view form : {R"({"kind": "text", "story": 5, "start": 0, "end": 4})",
                                R"({"start": 0, "end": 4, "story": 5, "kind": "text", "extra": 1})"}) {
    auto s = read<HyperlinkSource>(form);
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(*s, text);
  }
  EXPECT_EQ(compact(text), R"({"kind":"text","story":5,"start":0,"end":4})");
  EXPECT_EQ(compact(HyperlinkSource{HyperlinkSource::Item{ItemId{12}}}), R"({"kind":"item","id":12})");

  const std::pair<std::string_view, HyperlinkDest> dests[] = {
      {R"({"value": "https://example.org/a?b=c", "kind": "url"})", {HyperlinkDest::Url{"https://example.org/a?b=c"}}},
      {R"({"kind": "email", "value": " Someone@Example.org "})", {HyperlinkDest::Email{" Someone@Example.org "}}},
      {R"({"kind": "page", "value": 2})", {HyperlinkDest::Page{2}}},
  };
  // Equality with `dest` shows that values are kept as stored: the email address holds on to its
  // outer spaces and its capitals. The second read takes the writer's own text, so both directions
  // must agree.
  for (const auto& [form, dest] : dests) {
    SCOPED_TRACE(form);
    auto d = read<HyperlinkDest>(form);
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_EQ(*d, dest);
    auto back = read<HyperlinkDest>(compact(*d));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, dest);
  }
  EXPECT_EQ(compact(HyperlinkDest{HyperlinkDest::Page{2}}), R"({"kind":"page","value":2})");
}

// Messages name the bare field, with no path to it: in the first case the link has its own `id`,
// and the missing one is the source's. Any change of wording fails these cases.
TEST(HyperlinkJson, Refusals) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"id": 1, "name": "n", "source": {"kind": "item"}, "dest": {"kind": "page", "value": 0}})",
       "missing field `id`"},
      {R"({"id": 1, "name": "n", "source": {"kind": "frame", "id": 2}, "dest": {"kind": "page", "value": 0}})",
       "unknown variant `frame`, expected `item` or `text`"},
      {R"({"id": 1, "name": "n", "source": {"id": 2}, "dest": {"kind": "page", "value": 0}})", "missing field `kind`"},
      {R"({"id": 1, "name": "n", "source": {"kind": "item", "id": 2}, "dest": {"kind": "page"}})",
       "missing field `value`"},
      {R"({"id": 1, "name": "n", "source": {"kind": "item", "id": 2}, "dest": {"value": 3}})", "missing field `kind`"},
      {R"({"id": 1, "name": "n", "source": {"kind": "item", "id": 2}, "dest": {"kind": "page", "value": -1}})",
       "invalid value: integer `-1`, expected u64"},
      {R"({"id": 1, "name": "n", "source": {"kind": "item", "id": 2}, "dest": {"kind": "page", "value": 1.5}})",
       "invalid type: floating point `1.5`, expected u64"},
      {R"({"id": 1, "name": "n", "source": {"kind": "item", "id": 2}})", "missing field `dest`"},
      {R"({"id": 1, "source": {"kind": "item", "id": 2}, "dest": {"kind": "url", "value": ""}})",
       "missing field `name`"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto r = read<Hyperlink>(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
}

TEST(HyperlinkJson, HyperlinkRoundTrips) {
  const Hyperlink h{7, "Page 3", {HyperlinkSource::Item{ItemId{12}}}, {HyperlinkDest::Page{2}}};
  const std::string text = compact(h);
  EXPECT_EQ(text, R"({"id":7,"name":"Page 3","source":{"kind":"item","id":12},"dest":{"kind":"page","value":2}})");
  auto back = read<Hyperlink>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, h);
}

// An empty `children` and a false `generatedByToc` are left out, while `page` is written even when
// it is 0, because reading requires it. The made bookmark inside the root shows the same rule one
// level further down.
TEST(BookmarkJson, NestedBookmarksLeaveOutTheirDefaultsAtEveryLevel) {
  Bookmark leaf{"Leaf", 4, {}, false};
  EXPECT_EQ(compact(leaf), R"({"name":"Leaf","page":4})");
  Bookmark root{"Root", 0, {leaf, Bookmark{"Made", 1, {leaf}, true}}, false};
  const std::string text = compact(root);
  EXPECT_EQ(text, R"({"name":"Root","page":0,"children":[{"name":"Leaf","page":4},)"
                  R"({"name":"Made","page":1,"children":[{"name":"Leaf","page":4}],"generatedByToc":true}]})");
  auto back = read<Bookmark>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, root);

  auto r = read<Bookmark>(R"({"name": "a"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "missing field `page`");
}

// Unlike a bookmark's flag, `export` is written in both states, though a missing one reads as
// true. The items keep their given order, 3 before 1, and are required.
TEST(ArticleJson, ExportDefaultsToTrueAndIsAlwaysWritten) {
  auto a = read<Article>(R"({"name": "Story", "items": [3, 1]})");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_TRUE(a->export_);
  EXPECT_EQ(a->items, (std::vector<ItemId>{ItemId{3}, ItemId{1}}));
  EXPECT_EQ(compact(*a), R"({"name":"Story","items":[3,1],"export":true})");
  a->export_ = false;
  EXPECT_EQ(compact(*a), R"({"name":"Story","items":[3,1],"export":false})");

  auto r = read<Article>(R"({"name": "a"})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "missing field `items`");
}

}  // namespace
}  // namespace vt::doc
