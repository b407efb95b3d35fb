#pragma once
// Spreads, layers, sections and named grids: what the document assembly reads of them. The spread
// decoders add the rest of their fields here.

#include <cstdint>
#include <vector>

#include "indd/model/item.h"

namespace vt::indd::model::spread {

struct Spread {
  std::uint32_t uid = 0;
  std::vector<item::PageItem> items;
};

struct Layer {
  std::uint32_t uid = 0;
};

struct Section {
  std::uint32_t uid = 0;
};

struct NamedGrid {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::spread
