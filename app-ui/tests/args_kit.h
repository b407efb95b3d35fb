#pragma once
// One row of a table of dialog fields and the argument object (or the message) they build.

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>

#include "base/json.h"

namespace vt::app_ui::kit {

struct ArgsCase {
  base::json::Value fields;
  std::optional<base::json::Value> args;  // none: the error below
  std::string error{};
};

/// `built` is the case's arguments, or fails with the case's message.
inline void expect_args(const std::expected<base::json::Value, std::string>& built, const ArgsCase& c) {
  if (c.args) {
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(*built, *c.args);
  } else {
    ASSERT_FALSE(built) << built->dump();
    EXPECT_EQ(built.error(), c.error);
  }
}

}  // namespace vt::app_ui::kit
