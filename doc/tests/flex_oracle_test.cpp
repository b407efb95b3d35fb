// The arrangement against placements measured in a browser's CSS flexbox (see
// testdata/flex_oracle.py for how they were made and which settings were left out).
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "doc/flex_arrange.h"

namespace vt::doc {
namespace {

namespace json = base::json;
using Pair = std::array<double, 2>;

// Sizes are width then height, and `placed` holds the members' top-left corners relative to the
// container's own, in the order of `members`. `size` is the container handed to the arrangement,
// `measured` the size it must come back with.
struct OracleCase {
  std::string name;
  FlexLayout flex;
  Pair size{};
  std::vector<Pair> members;
  std::vector<Pair> placed;
  Pair measured{};
};
struct Oracle {
  std::string browser;
  std::vector<OracleCase> cases;
};

void write_json(json::Out& o, const OracleCase& v);
json::Status read_json(const json::Value& v, OracleCase& out);
void write_json(json::Out& o, const Oracle& v);
json::Status read_json(const json::Value& v, Oracle& out);

// The schema is built on the first call and shared afterwards, as a static local is initialised
// once. A case lacking one of these keys fails the whole read, so the test stops instead of
// comparing with zeros.
const json::Record<OracleCase>& case_schema() {
  static const auto s = json::Record<OracleCase>("OracleCase")
                            .field("name", &OracleCase::name, json::required)
                            .field("flex", &OracleCase::flex, json::required)
                            .field("size", &OracleCase::size, json::required)
                            .field("members", &OracleCase::members, json::required)
                            .field("placed", &OracleCase::placed, json::required)
                            .field("measured", &OracleCase::measured, json::required);
  return s;
}
void write_json(json::Out& o, const OracleCase& v) { case_schema().write(o, v); }
json::Status read_json(const json::Value& v, OracleCase& out) { return case_schema().read(v, out); }

const json::Record<Oracle>& oracle_schema() {
  static const auto s = json::Record<Oracle>("Oracle")
                            .field("browser", &Oracle::browser, json::required)
                            .field("cases", &Oracle::cases, json::required);
  return s;
}
void write_json(json::Out& o, const Oracle& v) { oracle_schema().write(o, v); }
json::Status read_json(const json::Value& v, Oracle& out) { return oracle_schema().read(v, out); }

// The browser places boxes in steps of 1/64 px; its spread shares were seen off by up to one step.
constexpr double k_tolerance = 1.0 / 32.0;

TEST(FlexArrange, AgreesWithBrowserFlexbox) {
  std::ifstream file(VT_TESTDATA_DIR "/flex_oracle.json");
  ASSERT_TRUE(file) << "flex_oracle.json missing";
  std::stringstream text;
  text << file.rdbuf();
  const auto oracle = json::read_text<Oracle>(text.str());
  ASSERT_TRUE(oracle) << oracle.error().message;
  // An empty list would let the loop below pass without comparing a single box.
  ASSERT_FALSE(oracle->cases.empty());

  // The container sits away from zero, so offsets worked out without its corner would be wrong by
  // 100 and 50.
  const Pair origin{100, 50};
  for (const auto& c : oracle->cases) {
    SCOPED_TRACE(c.name);
    // `placed` is indexed by member further down. A failed ASSERT returns from the test, so a
    // mismatch also ends the remaining cases.
    ASSERT_EQ(c.placed.size(), c.members.size());
    // Members start scattered so that offsets, not just targets, are checked.
    std::vector<geom::Rect> members;
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      // Members 0, 1 and 2 start at (-37, 11), (-24, 6) and (-11, 1).
      const double x = -37.0 + 13.0 * static_cast<double>(i), y = 11.0 - 5.0 * static_cast<double>(i);
      members.push_back({x, y, x + c.members[i][0], y + c.members[i][1]});
    }
    const geom::Rect container{origin[0], origin[1], origin[0] + c.size[0], origin[1] + c.size[1]};
    const auto a = flex::arrange(c.flex, container, members);
    ASSERT_EQ(a.offsets.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      // An offset is a move from the starting corner: member 1 starts at x -24, so a browser
      // position of 10 needs an offset near 134, since -24 + 134 = 100 + 10.
      EXPECT_NEAR(members[i].x0 + a.offsets[i].x, origin[0] + c.placed[i][0], k_tolerance) << "member " << i;
      EXPECT_NEAR(members[i].y0 + a.offsets[i].y, origin[1] + c.placed[i][1], k_tolerance) << "member " << i;
    }
    // The corner must stay put exactly; the size is compared with a measured one and gets the
    // tolerance.
    EXPECT_EQ(a.container.x0, origin[0]);
    EXPECT_EQ(a.container.y0, origin[1]);
    EXPECT_NEAR(a.container.width(), c.measured[0], k_tolerance);
    EXPECT_NEAR(a.container.height(), c.measured[1], k_tolerance);
  }
}

}  // namespace
}  // namespace vt::doc
