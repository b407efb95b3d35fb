/*
 * Checks that quoted puts text in double quotes and escapes quotes, backslashes and control
 * characters, leaving non-ASCII letters as they are.
 */
#include "base/quoted.h"

#include <gtest/gtest.h>

namespace vt::base {
namespace {

TEST(Quoted, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(quoted(""), "\"\"");
  EXPECT_EQ(quoted("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(quoted("\n\r\t"), R"("\n\r\t")");
  // The explicit length keeps the leading NUL from ending the view.
  EXPECT_EQ(quoted(std::string_view("\x00\x1b\x7f", 3)), R"("\u{0}\u{1b}\u{7f}")");
  EXPECT_EQ(quoted("\u0663 é"), "\"\u0663 é\"");
}

}  // namespace
}  // namespace vt::base
