#pragma once
// Opening kit files for the model tests: the bytes, the container and the database kept together,
// since the latter two borrow the bytes.

#include <gtest/gtest.h>

#include <memory>

#include "indd/container.h"
#include "indd/database.h"
#include "indd/tests/kit/document.h"

namespace vt::indd::tests {

struct Opened {
  kit::Bytes bytes;
  std::optional<container::Container> container;
  std::optional<database::Database> db;

  explicit Opened(kit::Bytes b) : bytes(std::move(b)) {
    auto c = container::Container::parse(bytes);
    if (!c) return;
    container = *c;
    auto d = container->database();
    if (d) db.emplace(std::move(*d));
  }
};

inline std::unique_ptr<Opened> open(kit::Bytes b) {
  auto o = std::make_unique<Opened>(std::move(b));
  EXPECT_TRUE(o->db) << "the kit file opens";
  return o;
}

inline std::unique_ptr<Opened> open(const kit::Description& d) { return open(kit::document(d).bytes); }

/// Little-endian bytes of u32 values.
inline kit::Bytes words(std::initializer_list<std::uint32_t> values, kit::Order o = kit::Order::little) {
  kit::Bytes b;
  for (const std::uint32_t v : values) kit::append32(b, v, o);
  return b;
}

}  // namespace vt::indd::tests
