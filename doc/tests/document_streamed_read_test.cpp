// Reading a document's text in pieces gives what reading its whole tree gives: the same document
// or the same message, for sound and damaged texts alike, with the after-root hook shown the same
// record.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/document_json.h"
#include "doc/tests/hostile_text.h"

namespace vt::doc {
namespace {

namespace json = base::json;

hostile::Compared read_both(std::string_view text) {
  return hostile::read_both(
      text, [](std::string_view t, const AfterRootRead& hook) { return read_document_text(t, hook); },
      [](std::string_view t, const AfterRootRead& hook) { return read_document_pieces(t, hook); });
}

RC_GTEST_PROP(DocumentPiecesTest, ReadsAsTheWholeTreeReads, ()) {
  const std::string text = hostile::random_text();
  const hostile::Compared c = read_both(text);
  RC_CLASSIFY(!c.first.starts_with("failed"), "read");
  RC_ASSERT(c.second == c.first);
}

// Failures in several root members at once: the one of the smallest key wins in both readers
// whatever the order of the text, and a missing required field only where nothing fails.
TEST(DocumentPiecesTest, FailuresRankAsTheTreeRanksThem) {
  json::Value root = *document_value(make_document(NewDocument{}));
  const auto variant = [&](auto change) {
    json::Value v = root;
    change(v);
    return v;
  };
  const std::vector<json::Value> cases = {
      variant([](json::Value& v) {
        v["title"] = 5;
        v["nextId"] = "x";
      }),
      variant([](json::Value& v) {
        v["stories"]["0"] = 1;
        v["spreads"] = json::Value::array({7});
      }),
      variant([](json::Value& v) {
        v.erase("title");
        v["stories"] = {{"x", 1}, {"01", 2}};
      }),
      variant([](json::Value& v) { v.erase("sections"); }),
      variant([](json::Value& v) { v["stories"] = json::Value::array(); }),
      variant([](json::Value& v) { v["parents"] = json::Value::object(); }),
  };
  for (const auto& v : cases) {
    for (const auto order : {0, 1}) {
      std::string text;
      if (order == 0) {
        text = json::dump(v, json::Style::compact);
      } else {
        hostile::Emitter e{1, std::size_t(-1)};
        e.emit(v);
        text = std::move(e.out);
      }
      const hostile::Compared c = read_both(text);
      EXPECT_TRUE(c.first.starts_with("failed")) << c.first;
      EXPECT_EQ(c.second, c.first);
    }
  }
}

// Repeated keys at each level the pieces reader streams, and below, are refused with the path.
TEST(DocumentPiecesTest, RepeatedKeysAreRefusedWithTheirPath) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"{\"title\":\"a\",\"title\":\"b\"}", "duplicate field `title` at /title"},
      {"{\"spreads\":[{\"id\":1,\"id\":1}]}", "duplicate field `id` at /spreads/0/id"},
      {"{\"stories\":{\"1\":{},\"1\":{}}}", "duplicate field `1` at /stories/1"},
      {"{\"stories\":{\"a/b\":{\"x~\":[{\"k\":1,\"k\":2}]}}}", "duplicate field `k` at /stories/a~1b/x~0/0/k"},
  };
  for (const auto& c : cases) {
    auto r = read_document_pieces(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_EQ(r.error().message(), c.message);
    EXPECT_EQ(hostile::outcome(r), hostile::outcome(read_document_text(c.text)));
  }
}

// The pieces shown: root members at depth 1, spreads and stories one at a time at depth 2, and a
// root that is no object whole at depth 0; no piece holds the story map or a spread list.
TEST(DocumentPiecesTest, ShowsOneSpreadOrStoryAtATime) {
  NewDocument spec;
  spec.pages = 6;
  spec.facing_pages = false;
  spec.primary_text_frame = true;
  Document d = make_document(spec);
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(d.add_text_frame(SpreadRef::doc_spread(0), {0, 0}, {10, 10}, d.default_layer(), "t", ParaFormat{}));
  const std::string text = *write_document(d);
  std::vector<std::string> seen;
  const auto record = [&seen](const TextPiece& p) {
    seen.push_back(fmt::format("{}:{}:{}:{}", p.depth, p.key, p.name, p.index));
    if (p.depth == 1) {
      EXPECT_NE(p.key, "stories");
    }
  };
  auto read = read_document_pieces(text, {}, record);
  ASSERT_TRUE(read.has_value());
  const auto count = [&seen](std::string_view prefix) {
    return std::ranges::count_if(seen, [&](const std::string& s) { return s.starts_with(prefix); });
  };
  EXPECT_EQ(count("2:spreads:"), static_cast<long>(d.spreads->size()));
  EXPECT_EQ(count("2:stories:"), static_cast<long>(d.stories->size()));
  EXPECT_EQ(count("2:parents:"), static_cast<long>(d.parents->size()));
  EXPECT_EQ(count("1:spreads"), 0);
  EXPECT_EQ(count("1:title"), 1);
  EXPECT_EQ(count("2:spreads::5"), 1);
  EXPECT_EQ(count("2:spreads::6"), 0);
  EXPECT_EQ(count("2:stories:" + std::to_string(d.stories->begin()->first.value) + ":0"), 1);

  seen.clear();
  (void)read_document_pieces("[1]", {}, record);
  EXPECT_EQ(seen, std::vector<std::string>{"0:::0"});
}

}  // namespace
}  // namespace vt::doc
