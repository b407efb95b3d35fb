/*
 * Checks the stored names of three enum types. A helper walks each type's name table, requires the
 * values to count up from zero and to survive a trip through JSON, and returns the names joined
 * for comparison with a literal; a second test pins which JSON values are read and the error text
 * for others.
 */
#include "doc/cjk_settings.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace vt::doc {
namespace {

namespace json = base::json;

template <class E>
std::string names_in_order() {
  std::string r;
  std::size_t i = 0;
  for (const auto& n : enum_names(E{})) {
    // The counter moves once per name, so a table with a gap, a repeat or two names swapped fails
    // at the first value out of step.
    EXPECT_EQ(static_cast<std::size_t>(n.value), i++) << n.name;
    EXPECT_EQ(json::from_value<E>(json::to_value(n.value)), n.value) << n.name;
    r += std::string(r.empty() ? "" : " ") + std::string(n.name);
  }
  return r;
}

TEST(CjkSettingsTest, StoredNamesInDeclaredOrder) {
  EXPECT_EQ(names_in_order<LeadingModel>(), "roman akiBelow akiAbove center centerDown");
  EXPECT_EQ(names_in_order<CharacterAlignment>(), "baseline emTop emCenter emBottom icfTop icfBottom");
  EXPECT_EQ(names_in_order<WarichuAlignment>(), "auto left center right justify");
}

TEST(CjkSettingsTest, ReadsExactNamesOnly) {
  EXPECT_EQ(json::from_value<LeadingModel>(json::Value("centerDown")), LeadingModel::center_down);
  EXPECT_EQ(json::from_value<WarichuAlignment>(json::Value("justify")), WarichuAlignment::justify);
  // A map whose one key is the variant's name, with null as content, reads like the plain string.
  EXPECT_EQ(json::from_value<CharacterAlignment>(*json::parse(R"({"icfBottom":null})")),
            CharacterAlignment::icf_bottom);
  EXPECT_EQ(json::from_value<LeadingModel>(json::Value("centre")).error().message,
            "unknown variant `centre`, expected one of `roman`, `akiBelow`, `akiAbove`, `center`, `centerDown`");
  EXPECT_FALSE(json::from_value<LeadingModel>(json::Value("CenterDown")));
  EXPECT_EQ(json::from_value<WarichuAlignment>(json::Value("fullJustify")).error().message,
            "unknown variant `fullJustify`, expected one of `auto`, `left`, `center`, `right`, `justify`");
  EXPECT_EQ(json::from_value<CharacterAlignment>(json::Value(4)).error().message,
            "invalid type: integer `4`, expected string or map");
}

}  // namespace
}  // namespace vt::doc
