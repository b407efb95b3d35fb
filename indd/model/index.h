#pragma once
// The index and its topics; their decoder adds the fields.

#include <cstdint>

namespace vt::indd::model::index {

struct Index {
  std::uint32_t uid = 0;
};

}  // namespace vt::indd::model::index
