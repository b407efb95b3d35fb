#pragma once
// Stored-form helpers shared by this folder's record tests.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/json.h"

namespace vt::doc::test_json {

/// The value of `text`, which must parse: a failure fails the test and gives null.
inline base::json::Value parse(std::string_view text) {
  auto v = base::json::parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : base::json::Value();
}

/// Parses `text` as a document's value tree would be parsed (repeated keys keep their last value)
/// and reads a `T` from it.
template <class T>
base::json::Result<T> read(std::string_view text) {
  auto v = base::json::parse(text);
  if (!v) return std::unexpected(v.error());
  return base::json::from_value<T>(*v);
}

/// The writer's compact text: keys in declared order, no blanks.
template <class T>
std::string compact(const T& v) {
  return base::json::to_text(v, base::json::Style::compact);
}

}  // namespace vt::doc::test_json
