#pragma once
// A spread of two pages 100 wide and 200 high, side by side, for tests that need page numbers.

#include "doc/document.h"

namespace vt::compose::testing {

inline doc::Spread two_page_spread() {
  doc::Spread spread;
  for (int i = 0; i < 2; ++i) {
    doc::Page page;
    page.width = 100;
    page.height = 200;
    page.x = 100.0 * i;
    spread.pages.push_back(page);
  }
  return spread;
}

}  // namespace vt::compose::testing
