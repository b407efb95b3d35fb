#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idml/import/importer.h"

namespace vt::idml::import {
namespace {

using xml::El;

TEST(IdmlStyles, IndicatorColours) {
  struct Case {
    std::string text;
    std::array<std::uint8_t, 3> want;
  };
  const std::vector<Case> cases = {
      {"255 0 128", {255, 0, 128}},      {"300 -4 12.9", {255, 0, 12}}, {"LightBlue", {79, 153, 255}},
      {"1 2", {79, 153, 255}},           {"1 2 3 4", {79, 153, 255}},   {"1 x 2 3", {1, 2, 3}},
      {"", {79, 153, 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(indicator_color(c.text), c.want) << c.text;
}

TEST(IdmlStyles, ConditionsAreListedAndMapped) {
  std::vector<El> in;
  in.push_back(El::make("Condition").attr("Self", "Condition/a").attr("Name", "Draft").attr("IndicatorColor", "10 20 30").attr("Visible", "false"));
  in.push_back(El::make("Condition").attr("Self", "Condition/b").attr("Name", "Print").attr("Visible", "False"));
  in.push_back(El::make("Condition").attr("Self", "Condition/c"));
  in.push_back(El::make("Condition").attr("Self", "Condition/d").attr("Name", "Draft"));
  Importer im({}, {});
  ASSERT_TRUE(im.run(in));
  EXPECT_EQ(im.conditions, (std::vector<doc::Condition>{
                               {"Draft", {10, 20, 30}, false}, {"Print", {79, 153, 255}, true}, {"Draft", {79, 153, 255}, true}}));
  EXPECT_EQ(im.condition_refs.at("Condition/b"), "Print");
  EXPECT_FALSE(im.condition_refs.contains("Condition/c"));
  EXPECT_TRUE(im.not_built().empty());
}

}  // namespace
}  // namespace vt::idml::import
