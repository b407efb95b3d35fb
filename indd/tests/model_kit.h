#pragma once
// Opening kit files for the model tests: the bytes, the container and the database kept together,
// since the latter two borrow the bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "indd/container.h"
#include "indd/database.h"
#include "indd/document.h"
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

/// Bytes of f64 or u16 values, and byte runs joined.
inline kit::Bytes f64s(std::initializer_list<double> values, kit::Order o = kit::Order::little) {
  kit::Bytes b;
  for (const double v : values) kit::append_f64(b, v, o);
  return b;
}
inline kit::Bytes u16s(std::initializer_list<std::uint16_t> values, kit::Order o = kit::Order::little) {
  kit::Bytes b;
  for (const std::uint16_t v : values) kit::append16(b, v, o);
  return b;
}
inline kit::Bytes cat(std::initializer_list<kit::Bytes> parts) {
  kit::Bytes b;
  for (const kit::Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

inline kit::DocObject ob(std::uint32_t uid, std::uint32_t cls, std::vector<kit::Chunk> chunks = {}) {
  return {.uid = uid, .class_id = cls, .chunks = std::move(chunks), .placement = {}};
}

/// A kit file of `objects`, opened.
inline std::unique_ptr<Opened> doc(std::vector<kit::DocObject> objects, kit::Order o = kit::Order::little) {
  kit::Description d;
  d.order = o;
  d.objects = std::move(objects);
  return open(d);
}

/// The class objects and warnings of a kit file of `objects`, read by the class-object dispatcher.
struct Dispatched {
  model::document::ClassObjects co;
  std::vector<std::string> warnings;
};
inline Dispatched dispatch(std::vector<kit::DocObject> objects, kit::Order o) {
  auto f = doc(std::move(objects), o);
  model::reader::Reader r(*f->db);
  auto co = r.class_objects();
  EXPECT_TRUE(co) << (co ? "" : co.error().text());
  return {co ? std::move(*co) : model::document::ClassObjects{}, r.warnings()};
}

}  // namespace vt::indd::tests
