/*
 * Pins the exact wording of errors in their display and debug forms, and the buffer length check
 * that reports through them.
 */
#include "cms/error.h"

#include <gtest/gtest.h>

namespace vt::cms {
namespace {

TEST(CmsError, DisplaysEachKind) {
  EXPECT_EQ(CmsError::truncated().display(), "ICC profile is truncated");
  EXPECT_EQ(CmsError::bad_signature().display(), "not an ICC profile (missing 'acsp' signature)");
  EXPECT_EQ(CmsError::invalid("curve too long").display(), "invalid ICC profile: curve too long");
  EXPECT_EQ(CmsError::unsupported("LUT type \"abcd\"").display(), "unsupported ICC feature: LUT type \"abcd\"");
  EXPECT_EQ(CmsError::invalid_argument("x").display(), "invalid argument: x");
}

TEST(CmsError, DebugFormNamesTheMemberAndQuotesTheMessage) {
  EXPECT_EQ(CmsError::truncated().debug(), "Truncated");
  EXPECT_EQ(CmsError::bad_signature().debug(), "BadSignature");
  // Debug text escapes quotes inside the message, so its end stays unambiguous; display inserts
  // the message as it is.
  EXPECT_EQ(CmsError::invalid("say \"hi\"").debug(), "Invalid(\"say \\\"hi\\\"\")");
  EXPECT_EQ(CmsError::invalid_argument("a").debug(), "InvalidArgument(\"a\")");
}

TEST(CheckLen, RefusesOnlyShortBuffers) {
  EXPECT_TRUE(check_len("pipeline input", 3, 3));
  // The needed length is a minimum, so surplus values are accepted; the label passed in opens the
  // message when the buffer is short.
  EXPECT_TRUE(check_len("pipeline input", 4, 3));
  auto r = check_len("pipeline input", 2, 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, CmsErrorKind::invalid_argument);
  EXPECT_EQ(r.error().display(), "invalid argument: pipeline input has 2 values, 3 needed");
}

}  // namespace
}  // namespace vt::cms
