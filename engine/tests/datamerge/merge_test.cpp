// Filling records: the link classification, the preview through the engine (and what ends it and
// what must not), and the merged document.

#include <bit>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/json.h"
#include "doc/anchored.h"
#include "doc/hyperlink.h"
#include "doc/item.h"
#include "doc/item_index_internal.h"
#include "engine/cmd/datamerge/fill.h"
#include "engine/families.h"
#include "geom/shapes.h"
#include "engine/session.h"
#include "engine/tests/tooling_kit.h"

namespace vt::engine {
namespace {

namespace json = base::json;
namespace fill = cmd::datamerge::fill;
namespace fs = std::filesystem;

// [SECTION] Links

enum class Link { none, url, email };

Link kind_of(std::string_view value) {
  const std::optional<doc::HyperlinkDest> dest = fill::classify_link(value);
  if (!dest) return Link::none;
  return std::holds_alternative<doc::HyperlinkDest::Email>(dest->kind) ? Link::email : Link::url;
}

TEST(MergeLinks, HostileValuesMakeNoLinkAndPlainOnesKeepTheirKind) {
  const std::vector<std::pair<std::string_view, Link>> cases = {
      {"https://example.org/a", Link::url},
      {"HTTPS://example.org", Link::url},
      {"  mailto:a@b.org ", Link::url},
      {"ftp://files.example.org", Link::url},
      {"ann@example.org", Link::email},
      {"example.org/path", Link::url},
      {"javascript:alert(1)", Link::none},
      {"JaVaScRiPt:alert(1)", Link::none},
      {"java\tscript:alert(1)", Link::none},
      {"java\nscript:alert(1)", Link::none},
      {std::string_view("java\0script:alert(1)", 20), Link::none},
      {"JaVa script:alert(1)", Link::none},
      {"data:text/html,<b>", Link::none},
      {"file:///etc/passwd", Link::none},
      {"//evil.example", Link::none},
      {"a@b.org:25", Link::none},
      {"x-y://host", Link::none},
      {"java\x7fscript:alert(1)", Link::none},
      {"", Link::none},
      {"   ", Link::none},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(kind_of(value), want) << value;
}

TEST(MergeLinks, ValuesLoseTheStoryMarkRange) {
  EXPECT_EQ(fill::plain_value("a\xee\x80\x80" "b\xee\x87\xbf" "c\xee\x88\x80"), "abc\xee\x88\x80");
}

TEST(MergeLinks, OffsetsSaturate) {
  EXPECT_EQ(fill::add_delta(3, -5), 0u);
  EXPECT_EQ(fill::add_delta(3, -3), 0u);
  EXPECT_EQ(fill::add_delta(3, 2), 5u);
  EXPECT_EQ(fill::add_delta(~std::uint64_t{0} - 1, 5), ~std::uint64_t{0});
}

// [SECTION] Preview and merge

/// "Hello <<name>>!" in a threaded story and a QR placeholder on a box, with a three-record
/// CSV holding a byte-order mark, CR LF line ends and a quoted cell.
struct Stage {
  Session session{command_registry(), program_seams()};
  kit::TextDocument t{"Hello !"};
  fs::path dir = fs::temp_directory_path() / fmt::format("vt-merge-{}", ::getpid());

  Stage() {
    fs::create_directories(dir);
    session.add_document(DocState(t.doc));
    must("data.source.select",
         json::Value{{"base64", base::base64::encode("\xEF\xBB\xBFname,#code\r\nAnn,A-1\r\n\"Bo, Jr.\",B-2\r\nCy,C-3\r\n")},
                     {"name", "people.csv"}});
    must("data.placeholder.add", json::Value{{"field", "name"}, {"story", t.story.value}, {"at", 6}});
    must("data.placeholder.add", json::Value{{"field", "code"}, {"item", t.box_a.value}});
  }
  ~Stage() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  json::Value must(std::string_view id, const json::Value& params = json::Value::object()) {
    auto r = session.execute(id, params);
    if (!r) throw std::runtime_error(fmt::format("{}: {}", id, r.error().text()));
    return std::move(*r);
  }
  [[nodiscard]] const doc::Document& document() const { return *session.active()->doc; }
  [[nodiscard]] std::string text() const { return document().story(t.story)->text(); }
};

TEST(MergePreview, ShowsEachRecordAndStopPutsTheTemplateBack) {
  Stage s;
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "Hello Ann!"}, {2, "Hello Bo, Jr.!"}, {3, "Hello Cy!"}, {99, "Hello Cy!"}, {0, "Hello Ann!"}};
  const std::size_t steps = s.session.active()->history.undo.size();
  for (const auto& [record, want] : cases) {
    const json::Value r = s.must("data.preview", json::Value{{"record", record}});
    EXPECT_EQ(s.text(), want) << record;
    EXPECT_EQ(r["record"].get<int>(), std::clamp(record, 1, 3));
    EXPECT_EQ(s.session.active()->merge_preview, std::clamp(record, 1, 3));
  }
  // The QR frame holds a group of one black path.
  const doc::Item* box = s.document().item(s.t.box_a);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->children().size(), 1u);
  EXPECT_EQ(box->children()[0]->fill->swatch, "[Black]");
  EXPECT_EQ(s.session.active()->history.undo.size(), steps);
  EXPECT_TRUE(s.must("data.preview.stop").is_null());
  EXPECT_EQ(s.text(), "Hello <<name>>!");
  EXPECT_FALSE(s.session.active()->merge_preview);
  EXPECT_TRUE(s.document().item(s.t.box_a)->children().empty());
}

TEST(MergePreview, RecoverySaveKeepsThePreviewAndWritesTheTemplate) {
  Stage s;
  s.must("data.preview", json::Value{{"record", 2}});
  s.must("file.recovery.save", json::Value{{"dir", s.dir.string()}});
  EXPECT_EQ(s.session.active()->merge_preview, 2u);
  EXPECT_EQ(s.text(), "Hello Bo, Jr.!");
  // The recovery copy, opened as a file of its own, holds the unfilled template.
  const json::Value copies = s.must("file.recovery.list", json::Value{{"dir", s.dir.string()}});
  ASSERT_EQ(copies.size(), 1u);
  const fs::path copy = s.dir / fmt::format("{}.vellumtrove", copies[0]["uid"].get<std::uint64_t>());
  s.must("file.open", json::Value{{"path", copy.string()}});
  EXPECT_EQ(s.text(), "Hello <<name>>!");
}

TEST(MergePreview, SaveDuringAPreviewWritesTheTemplate) {
  Stage s;
  s.must("data.preview", json::Value{{"record", 1}});
  const fs::path file = s.dir / "template.vellumtrove";
  s.must("file.save", json::Value{{"path", file.string()}});
  EXPECT_FALSE(s.session.active()->merge_preview);
  EXPECT_EQ(s.text(), "Hello <<name>>!");
  s.must("file.open", json::Value{{"path", file.string()}});
  EXPECT_EQ(s.text(), "Hello <<name>>!");
}

TEST(MergeDocument, ThreeRecordsMakeThreeFilledPagesWithFreshIds) {
  Stage s;
  s.must("data.preview", json::Value{{"record", 3}});
  const std::size_t template_index = *s.session.active_index();
  const json::Value r = s.must("data.merge");
  EXPECT_EQ(r["records"].get<int>(), 3);
  EXPECT_EQ(r["pages"].get<int>(), 3);
  EXPECT_TRUE(r["missingImages"].empty());
  EXPECT_NE(*s.session.active_index(), template_index);
  const doc::Document& out = s.document();
  EXPECT_TRUE(out.data_merge.placeholders.empty());
  EXPECT_EQ(out.title, fmt::format("{} merged", s.session.state(template_index)->title()));
  std::multiset<std::string> texts;
  for (const auto& [id, story] : *out.stories) texts.insert(story->text());
  EXPECT_EQ(texts, (std::multiset<std::string>{"Hello Ann!", "Hello Bo, Jr.!", "Hello Cy!"}));
  std::set<std::uint64_t> ids;
  std::size_t items = 0;
  for (doc::ItemId id : out.all_items()) {
    ids.insert(id.value);
    ++items;
  }
  for (const auto& [id, story] : *out.stories) {
    EXPECT_TRUE(ids.insert(id.value).second);
    ++items;
    // Each copy's two frames thread again, on the same page.
    ASSERT_EQ(story->frames.size(), 2u);
    EXPECT_EQ(out.page_of_item(story->frames[0]), out.page_of_item(story->frames[1]));
  }
  EXPECT_EQ(ids.size(), items);
  EXPECT_TRUE(out.check());
  // The template is left as it was.
  EXPECT_EQ(s.session.state(template_index)->doc->story(s.t.story)->text(), "Hello <<name>>!");
}

// Each record's QR code changes its frame in place, an edit the id index carries: past the edits it
// carries, the pages they reached are indexed again, never the whole merged document, which made a
// merge of n records cost n times n. Every item is then found where a fresh index finds it.
TEST(MergeDocument, TheIdIndexIsBuiltOnceHoweverManyRecords) {
  for (const std::size_t records : {300u, 1200u}) {
    SCOPED_TRACE(records);
    Stage s;
    std::string csv = "name,#code\n";
    for (std::size_t i = 0; i < records; ++i) csv += fmt::format("Person {0},C-{0}\n", i);
    s.must("data.source.select", json::Value{{"base64", base::base64::encode(csv)}, {"name", "many.csv"}});
    const auto before = doc::ItemIndexWriter::work();
    const json::Value r = s.must("data.merge");
    const auto after = doc::ItemIndexWriter::work();
    ASSERT_EQ(r["records"].get<std::size_t>(), records);
    EXPECT_LE(after.builds - before.builds, 1u);
    EXPECT_EQ(after.searched - before.searched, 0u);
    // The template's four boxes and a QR code's path per record, written a few times each as the
    // index's runs merge (once per halving) and pages are indexed again.
    EXPECT_LE(after.entries_written - before.entries_written, 16 * records * std::bit_width(records));
    const doc::Document& out = s.document();
    doc::Document fresh = out;
    fresh.forget_item_index();
    for (const doc::ItemId id : out.all_items()) ASSERT_EQ(out.find(id), fresh.find(id)) << id.value;
  }
}

// An anchored object is an item of its story: every record's copy of the story has its own.
TEST(MergeDocument, AnchoredObjectsOfEachCopyTakeIdsOfTheirOwn) {
  Session session{command_registry(), program_seams()};
  kit::TextDocument t{"Hello !"};
  doc::Item box = doc::Item::make(doc::ItemId{t.doc.alloc()}, t.doc.default_layer(), doc::Shape::rectangle,
                                  geom::shapes::rectangle({0, 0, 10, 10}));
  t.doc.story_mut(t.story)->insert_object(0, base::Shared<doc::AnchoredObject>(doc::AnchoredObject::make(std::move(box), {})));
  session.add_document(DocState(t.doc));
  ASSERT_TRUE(session.execute("data.source.select", json::Value{{"base64", base::base64::encode("name\nAnn\nBo\nCy\n")},
                                                                {"name", "people.csv"}}));
  ASSERT_TRUE(session.execute("data.placeholder.add", json::Value{{"field", "name"}, {"story", t.story.value}, {"at", 7}}));
  ASSERT_TRUE(session.execute("data.merge", json::Value::object()));
  const doc::Document& out = *session.active()->doc;
  std::set<std::uint64_t> ids;
  std::size_t objects = 0;
  for (const doc::ItemId id : out.all_items()) EXPECT_TRUE(ids.insert(id.value).second) << id.value;
  for (const auto& [id, story] : *out.stories)
    for (const auto& object : story->objects) {
      ++objects;
      EXPECT_TRUE(ids.insert(object->item.id.value).second) << "anchored item " << object->item.id.value << " repeated";
    }
  EXPECT_EQ(objects, 3u);
  const auto checked = out.check();
  EXPECT_TRUE(checked) << checked.error().message();
}

TEST(MergeDocument, OptionsAreCheckedAndStored) {
  Stage s;
  const std::vector<std::pair<json::Value, std::string>> refusals = {
      {json::Value{{"insets", json::Value::array({10, 10, 10})}}, "insets need four numbers"},
      {json::Value{{"columnSpacing", "1"}}, "columnSpacing must be a number"},
      {json::Value{{"perPage", "many"}}, "unknown perPage value \"many\""},
      {json::Value{{"one", 4294967296}}, "one is too large"},
      {json::Value{{"limit", "x"}}, "limit must be a number"},
  };
  for (const auto& [params, want] : refusals) {
    auto r = s.session.execute("data.options", params);
    ASSERT_FALSE(r) << want;
    EXPECT_NE(r.error().text().find(want), std::string::npos) << r.error().text();
    EXPECT_TRUE(s.document().data_merge.options.is_default());
  }
  const json::Value stored = s.must("data.options", json::Value{{"one", 0}, {"limit", 2}});
  EXPECT_EQ(stored["limit"].get<int>(), 2);
  EXPECT_EQ(s.must("data.merge")["records"].get<int>(), 2);
  EXPECT_FALSE(s.session.execute("data.merge", json::Value{{"spread", 0}}));
}

}  // namespace
}  // namespace vt::engine
