// The package load reads document.json in pieces and makes the vertical-frame upgrade on the way:
// the same document or the same message as the upgrade on the whole tree followed by the tree
// reader, with the after-root hook shown the same record.

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"
#include "doc/document_json.h"
#include "doc/limits.h"
#include "doc/tests/hostile_text.h"
#include "format/package_internal.h"
#include "format/upgrade.h"

namespace vt::format {
namespace {

namespace json = base::json;

// What the load did before it read in pieces: the whole tree, upgraded, then read.
std::expected<doc::Document, doc::DocError> read_whole(std::string_view text, const doc::AfterRootRead& hook) {
  auto tree =
      json::parse(text, {.strict_keys = true, .key_paths = true, .max_depth = doc::limits::k_max_document_depth});
  if (!tree) return std::unexpected(doc::DocError::plain(tree.error().message));
  upgrade_json(*tree);
  return doc::read_document(std::move(*tree), hook);
}

doc::hostile::Compared read_both(std::string_view text) {
  return doc::hostile::read_both(text, read_whole, package_detail::read_document_json);
}

RC_GTEST_PROP(DocumentJsonTest, ReadsAsTheUpgradedTreeReads, ()) {
  const std::string text = doc::hostile::random_text(true);
  const doc::hostile::Compared c = read_both(text);
  RC_CLASSIFY(!c.first.starts_with("failed"), "read");
  RC_CLASSIFY(c.first.find("\"vertical\":true") != std::string::npos, "vertical story");
  RC_ASSERT(c.second == c.first);
}

// Stories are marked whatever the order of the text: the frame (in a spread, in another story, or
// the root itself) may come before or after the story starting in it.
TEST(DocumentJsonTest, MarksStoriesWhereverTheirVerticalFrameComes) {
  doc::NewDocument spec;
  spec.primary_text_frame = true;
  json::Value root = *doc::document_value(doc::make_document(spec));
  const auto first = doc::hostile::first_frames(root);
  ASSERT_FALSE(first.empty());
  // Members the records do not know, which the upgrade still searches.
  json::Value in_spread = root, in_story = root, in_root = root;
  doc::hostile::make_vertical_frame(in_spread["spreads"][0]["extra"], first[0]);
  doc::hostile::make_vertical_frame(in_story["stories"].begin()->operator[]("extra"), first[0]);
  doc::hostile::make_vertical_frame(in_root, first[0]);
  for (const json::Value* v : {&in_spread, &in_story, &in_root}) {
    for (const std::uint64_t seed : {0u, 1u, 2u, 3u}) {
      doc::hostile::Emitter e{seed, std::size_t(-1)};
      e.emit(*v);
      const doc::hostile::Compared c = read_both(e.out);
      EXPECT_NE(c.first.find("\"vertical\":true"), std::string::npos) << c.first;
      EXPECT_EQ(c.second, c.first);
    }
  }
}

}  // namespace
}  // namespace vt::format
