// The document's long lists (data-merge rows, user words, hyphenation exceptions) are shared by its
// copies, as every command and undo step makes one, and copied only when a copy changes them.

#include <gtest/gtest.h>

#include "doc/document.h"
#include "doc/document_json.h"

namespace vt::doc {
namespace {

TEST(SharedLists, CopiesShareTheListsUntilOneChanges) {
  Document a;
  DataSource source;
  source.name = "addresses";
  source.fields = {DataField{}};
  std::vector<std::vector<std::string>> rows(1000, std::vector<std::string>{"Ada"});
  source.rows = rows;
  a.data_merge.sources = {source};
  a.user_words = {"vellum", "quire"};
  a.hyphenation_exceptions = {"ta~ble"};

  Document b = a;
  EXPECT_TRUE(b.data_merge.sources[0].rows.same_object(a.data_merge.sources[0].rows));
  EXPECT_TRUE(b.user_words.same_object(a.user_words));
  EXPECT_TRUE(b.hyphenation_exceptions.same_object(a.hyphenation_exceptions));

  b.data_merge.sources[0].rows.mut()[0][0] = "Grace";
  b.user_words.mut().push_back("folio");
  b.hyphenation_exceptions.mut().clear();
  EXPECT_EQ(a.data_merge.sources[0].rows[0][0], "Ada");
  EXPECT_EQ(b.data_merge.sources[0].rows[0][0], "Grace");
  EXPECT_EQ(a.user_words.size(), 2u);
  EXPECT_EQ(b.user_words.size(), 3u);
  EXPECT_EQ(a.hyphenation_exceptions.size(), 1u);
  EXPECT_TRUE(b.hyphenation_exceptions.empty());

  // The stored form is the plain lists.
  auto text = write_document(b);
  ASSERT_TRUE(text) << text.error().message();
  auto back = read_document_text(*text);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(back->user_words, b.user_words);
  EXPECT_EQ(back->data_merge, b.data_merge);
  EXPECT_EQ(*write_document(*back), *text);
}

}  // namespace
}  // namespace vt::doc
