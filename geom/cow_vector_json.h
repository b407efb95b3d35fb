#pragma once
// Stored form of a shared list: the list itself, as the vector it reads as.

#include <utility>
#include <vector>

#include "base/json.h"
#include "geom/cow_vector.h"

namespace vt::base::json {

template <Codable T>
struct Codec<geom::CowVector<T>> {
  static void write(Out& o, const geom::CowVector<T>& v) { Codec<std::vector<T>>::write(o, v.items()); }
  static Status read(const Value& v, geom::CowVector<T>& out) {
    std::vector<T> items;
    if (auto s = Codec<std::vector<T>>::read(v, items); !s) return s;
    out = std::move(items);
    return {};
  }
};

}  // namespace vt::base::json
