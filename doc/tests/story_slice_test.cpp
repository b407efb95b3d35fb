#include <gtest/gtest.h>

#include "doc/story.h"
#include "doc/table_grid.h"

namespace vt::doc {
namespace {

constexpr std::string_view k_table_mark = "\xEE\x80\x89";

// A story of a word paragraph followed by one table paragraph per key, each table holding its word.
Story with_tables(std::string_view word, const std::vector<std::pair<std::uint64_t, std::string>>& keyed) {
  std::string text(word);
  for (std::size_t i = 0; i < keyed.size(); ++i) text.append("\n").append(k_table_mark);
  Story s = Story::with_text(StoryId{3}, MarkedText{text}, ParaFormat{});
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    const auto& [key, cell] = keyed[i];
    ParaFormat f;
    f.table = key;
    s.set_para_format(i + 1, f);
    s.tables.emplace(key, base::Shared<Table>(Table::from_strings(key, {{cell}}, ParaFormat{}, CharFormat{}, 50.0)));
  }
  return s;
}

TEST(StoryAppend, AppendedTablesTakeFreshKeysAndTheirParagraphsFollow) {
  Story into = with_tables("first", {{1, "a"}, {2, "b"}});
  const Story other = with_tables("second", {{1, "c"}, {2, "d"}});
  ASSERT_EQ(into.check(), std::nullopt);
  into.append(other);
  EXPECT_EQ(into.check(), std::nullopt);
  ASSERT_EQ(into.tables.size(), 4u);
  const std::pair<std::uint64_t, std::string> want[] = {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}};
  for (const auto& [key, cell] : want) {
    SCOPED_TRACE(key);
    EXPECT_EQ(into.tables.at(key)->id, key);
    EXPECT_EQ(into.tables.at(key)->plain_text(), cell);
  }
  EXPECT_EQ(into.para_format(4).table, 3u);
  EXPECT_EQ(into.para_format(5).table, 4u);
  // The other story and its tables are left as they were.
  EXPECT_EQ(other.tables.at(1)->id, 1u);
  EXPECT_EQ(other.para_format(1).table, 1u);

  // An empty story takes the tables under their own keys.
  Story empty = Story::empty(StoryId{4});
  empty.append(other);
  EXPECT_EQ(empty.check(), std::nullopt);
  EXPECT_EQ(empty.tables, other.tables);
}

}  // namespace
}  // namespace vt::doc
