/*
 * Property tests that throw random pages, key lists and spreads at the document code and check
 * what must hold for every one of them. One page generator feeds both the JSON round trip and the
 * spread test, which narrows its pages to upright sizes first. The id test draws plain integer
 * keys instead.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/page.h"

namespace vt::doc {
namespace {

namespace json = base::json;

rc::Gen<double> finite_double() {
  // Dividing by 64 is exact in a double and gives no NaN or infinity. NaN would fail the round
  // trip's equality check, as it never equals itself.
  return rc::gen::map(rc::gen::arbitrary<std::int32_t>(), [](std::int32_t n) { return n / 64.0; });
}

rc::Gen<Page> arbitrary_page() {
  return rc::gen::exec([] {
    Page p;
    p.id = PageId{*rc::gen::arbitrary<std::uint64_t>()};
    p.width = *finite_double();
    p.height = *finite_double();
    p.x = *finite_double();
    p.margins = {*finite_double(), *finite_double(), *finite_double(), *finite_double()};
    p.columns.count = *rc::gen::arbitrary<std::uint32_t>();
    p.columns.gutter = *finite_double();
    if (*rc::gen::arbitrary<bool>()) p.columns.positions = *rc::gen::container<std::vector<double>>(finite_double());
    p.local_margins = *rc::gen::arbitrary<bool>();
    if (*rc::gen::arbitrary<bool>()) p.parent = SpreadId{*rc::gen::arbitrary<std::uint64_t>()};
    p.side = *rc::gen::element(PageSide::single, PageSide::left, PageSide::right);
    p.overridden = *rc::gen::container<std::vector<ItemId>>(
        rc::gen::map(rc::gen::arbitrary<std::uint64_t>(), [](std::uint64_t v) { return ItemId{v}; }));
    p.show_parent_items = *rc::gen::arbitrary<bool>();
    p.liquid = *rc::gen::element(LiquidRule::off, LiquidRule::scale, LiquidRule::controlled_by_parent);
    if (*rc::gen::arbitrary<bool>())
      p.transition = PageTransition{*rc::gen::element(TransitionKind::wipe, TransitionKind::zoom_in),
                                    *finite_double(), *rc::gen::arbitrary<bool>()};
    // The upper bound of inRange is excluded, so this yields 0 to 3.
    p.view_rotation = *rc::gen::inRange<std::uint8_t>(0, 4);
    return p;
  });
}

RC_GTEST_PROP(RootPropertyTest, PagesRoundTripThroughTheirStoredForm, ()) {
  const Page p = *arbitrary_page();
  auto back = json::read_text<Page>(json::to_text(p));
  RC_ASSERT(back.has_value());
  RC_ASSERT(*back == p);
}

RC_GTEST_PROP(RootPropertyTest, NextLocalIdIsPositiveAndUnused, (std::vector<std::uint64_t> keys, bool at_top)) {
  // With the largest key present, taking the maximum plus one would wrap to 0, which the first
  // assertion rejects.
  if (at_top) keys.push_back(std::numeric_limits<std::uint64_t>::max());
  const std::uint64_t k = next_local_id(keys);
  RC_ASSERT(k > 0u);
  RC_ASSERT(std::find(keys.begin(), keys.end(), k) == keys.end());
}

RC_GTEST_PROP(RootPropertyTest, PageAtXAlwaysAnswersAndMarginBoxesStayUpright, ()) {
  Spread s;
  // At least one page is needed, as no index is below the size of an empty list.
  s.pages = *rc::gen::nonEmpty(rc::gen::container<std::vector<Page>>(rc::gen::exec([] {
    Page p = *arbitrary_page();
    // Only the page size is made non-negative. Margins stay arbitrary and may be negative or
    // exceed the page, which is what puts the box checks under strain.
    p.width = std::fabs(p.width);
    p.height = std::fabs(p.height);
    return p;
  })));
  s.relayout();
  const double x = *finite_double();
  const auto i = s.page_at_x(x);
  RC_ASSERT(i.has_value());
  RC_ASSERT(*i < s.pages.size());
  for (const Page& p : s.pages) {
    const geom::Rect m = p.margin_rect();
    RC_ASSERT(m.x1 >= m.x0);
    RC_ASSERT(m.y1 >= m.y0);
    for (const geom::Rect& c : p.column_rects()) RC_ASSERT(c.x1 >= c.x0);
  }
}

}  // namespace
}  // namespace vt::doc
