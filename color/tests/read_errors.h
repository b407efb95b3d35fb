#pragma once
// Checks a table of stored texts that must fail to read, each with its exact message.

#include <span>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "base/json.h"

namespace vt::color::test_support {

using ReadError = std::pair<std::string_view, std::string_view>;  // text, message

template <class T>
void expect_read_errors(std::span<const ReadError> cases) {
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    auto r = base::json::read_text<T>(text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, message);
  }
}

}  // namespace vt::color::test_support
