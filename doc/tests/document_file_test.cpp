// What a document file may hold: a save refuses, naming the field, whatever the reader would refuse,
// and the reader refuses keys that name one entry twice and bytes after the document.

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "doc/assets.h"
#include "doc/document.h"
#include "doc/document_json.h"
#include "doc/document_json_internal.h"
#include "doc/mark_records.h"
#include "doc/table_grid.h"

namespace vt::doc {
namespace {

const std::string k_latin1 = "caf\xE9.tif";  // a Latin-1 file name

Document with_story() {
  Document d;
  d.next_id = 20;
  d.stories.make_mut().emplace(StoryId{14}, Story::with_text(StoryId{14}, "text", ParaFormat{}));
  return d;
}

TEST(DocumentFile, TextThatIsNotUtf8IsRefusedOnSaveNamingTheField) {
  const struct {
    const char* field;
    void (*spoil)(Document&);
  } cases[] = {
      {"title", [](Document& d) { d.title = k_latin1; }},
      {"layers[0].name", [](Document& d) { d.layers.push_back(Layer{LayerId{3}, k_latin1}); }},
      {"assets.5.link",
       [](Document& d) {
         Asset a;
         a.id = AssetId{5};
         a.name = "cafe.tif";
         a.link = k_latin1;
         d.assets.make_mut().emplace(a.id, base::Shared<Asset>(a));
       }},
      {"stories.14.fileLink.styleMap.caf\xEF\xBF\xBD.tif",
       [](Document& d) {
         TextFileLink link;
         link.style_map = {{k_latin1, "Body"}};
         d.story_mut(StoryId{14})->file_link = link;
       }},
  };
  ASSERT_TRUE(read_document_text(*write_document(with_story())));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Document d = with_story();
    c.spoil(d);
    auto text = write_document(d);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message(), fmt::format("the value of `{}` is not UTF-8", c.field));
    EXPECT_FALSE(document_value(d));
  }
}

TEST(DocumentFile, AssetsTakeOutsideNamesAsUtf8) {
  Document d = with_story();
  Asset a;
  a.id = AssetId{5};
  a.name = k_latin1;
  a.link = "/images/" + k_latin1;
  const AssetId id = d.assets.make_mut().insert(a);
  EXPECT_EQ(d.assets->at(id)->name, "caf\xEF\xBF\xBD.tif");
  EXPECT_EQ(d.assets->at(id)->link, "/images/caf\xEF\xBF\xBD.tif");
  auto text = write_document(d);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_TRUE(read_document_text(*text));
}

// A new story's format cannot name a table it does not hold; a note made in such a format left its
// host failing the check and every later save refused.
TEST(DocumentFile, NotesMadeInATableParagraphsFormatStaySound) {
  ParaFormat in_table;
  in_table.table = 7;
  in_table.style = "Cell";
  const Story plain = Story::with_text(StoryId{3}, "a\nb", in_table);
  EXPECT_EQ(plain.check(), std::nullopt);
  for (const ParaFormat& f : plain.para_formats()) {
    EXPECT_EQ(f.table, std::nullopt);
    EXPECT_EQ(f.style, "Cell");
  }

  Document d = with_story();
  Story& host = *d.story_mut(StoryId{14});
  ASSERT_TRUE(host.insert_note(1, "note", in_table));
  ASSERT_TRUE(host.insert_endnote(2, "endnote", in_table));
  EXPECT_EQ(host.check(), std::nullopt);
  auto text = write_document(d);
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_TRUE(read_document_text(*text));
}

// "1" and "01" are one number: the second key repeats the first rather than replacing it.
TEST(DocumentFile, KeysNamingOneNumberTwiceAreRefused) {
  Document d = with_story();
  ASSERT_TRUE(d.story_mut(StoryId{14})->insert_table(0, Table::make(1, 1, 1, 0, 0, 10.0)));
  const base::json::Value stored = *document_value(d);
  ASSERT_TRUE(read_document(stored));

  base::json::Value stories = stored;
  stories["stories"]["014"] = stories["stories"]["14"];
  auto r = read_document(stories);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "duplicate field `14`");

  base::json::Value tables = stored;
  base::json::Value& map = tables["stories"]["14"]["tables"];
  map["01"] = map["1"];
  r = read_document(tables);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "duplicate field `1`");

  std::map<std::uint64_t, int> numbers;
  auto m = base::json::Codec<std::map<std::uint64_t, int>>::read(*base::json::parse(R"({"7": 1, "007": 2})"), numbers);
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error().message, "duplicate field `7`");
}

TEST(DocumentFile, NothingMayFollowTheDocumentNotEvenAfterANul) {
  const std::string text = *write_document(with_story());
  ASSERT_TRUE(read_document_text(text));
  EXPECT_FALSE(read_document_text(text + std::string(1, '\0') + "garbage"));
  EXPECT_FALSE(read_document_text(text + std::string(1, '\0')));
}

// Every id drawn from the counter keeps it ahead, or `alloc` would hand out an id in use.
TEST(DocumentFile, HyperlinkAndPlaceholderIdsKeepTheCounterAhead) {
  const struct {
    const char* kind;
    void (*add)(Document&, std::uint64_t);
  } kinds[] = {
      {"hyperlink",
       [](Document& d, std::uint64_t id) {
         Hyperlink h;
         h.id = id;
         d.hyperlinks.push_back(h);
       }},
      {"placeholder",
       [](Document& d, std::uint64_t id) {
         Placeholder p;
         p.id = id;
         d.data_merge.placeholders.push_back(p);
       }},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    Document d = with_story();
    k.add(d, d.next_id);
    EXPECT_EQ(largest_id(d), d.next_id);
    EXPECT_TRUE(d.check());
    k.add(d, d.next_id + 1);
    EXPECT_EQ(largest_id(d), d.next_id + 1);
    auto c = d.check();
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().message(), "next_id behind existing ids");
    EXPECT_FALSE(write_document(d));
  }
}

// The reader refuses a repeated key, so the save must too, whichever writers meet in one object;
// objects of many keys (past the short list the guard scans) included.
TEST(DocumentFile, AKeyWrittenTwiceInOneObjectIsRefusedOnSave) {
  const auto object = [](base::json::Out& o, std::size_t keys, std::size_t repeat_of) {
    o.begin_object();
    for (std::size_t i = 0; i < keys; ++i) {
      o.key(fmt::format("k{}", i));
      o.integer(0);
    }
    if (repeat_of < keys) {
      o.key(fmt::format("k{}", repeat_of));
      o.integer(1);
    }
    o.end_object();
  };
  const struct {
    std::size_t keys;
    std::size_t repeat_of;
  } sizes[] = {{1, 0}, {23, 0}, {23, 22}, {24, 0}, {24, 23}, {25, 12}, {300, 0}, {300, 299}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(::testing::Message() << c.keys << " keys, repeating k" << c.repeat_of);
    const auto nested = [&](base::json::Out& o) {
      o.begin_object();
      o.key("list");
      o.begin_array();
      object(o, c.keys, c.keys);  // a sound sibling first: keys count per object
      object(o, c.keys, c.repeat_of);
      o.end_array();
      o.end_object();
    };
    EXPECT_EQ(detail::save_refusal(nested), fmt::format("the value of `list[1].k{}` is written twice", c.repeat_of));
    EXPECT_EQ(detail::save_refusal([&](base::json::Out& o) { object(o, c.keys, c.keys); }), std::nullopt);
  }
}

}  // namespace
}  // namespace vt::doc
