#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "doc/asset.h"
#include "doc/document.h"

namespace vt::doc {
namespace {

constexpr std::size_t k_size = 350;

// 350 bytes differing from one another only in bytes 100 to 103, which no sample covers.
base::Shared<Bytes> unsampled(std::uint32_t v) {
  Bytes b(k_size, 'x');
  std::memcpy(b.data() + 100, &v, sizeof v);
  return base::Shared<Bytes>(std::move(b));
}

Asset pdf(AssetId id, base::Shared<Bytes> bytes, std::uint32_t page = 0) {
  Asset a;
  a.id = id;
  a.name = "a.pdf";
  a.mime = "application/pdf";
  a.page = page;
  a.bytes = std::move(bytes);
  return a;
}

AssetMap::Work work_since(const AssetMap::Work& before) {
  const AssetMap::Work now = AssetMap::work();
  return {now.hashed_bytes - before.hashed_bytes, now.buffers_compared - before.buffers_compared};
}

// What adding n assets to a document costs, each a fresh buffer: contents alike in every sampled
// byte, or one content placed at n pages (each newcomer sharing the first one's buffer).
AssetMap::Work adding(std::uint32_t n, bool same_contents) {
  Document d;
  const AssetMap::Work before = AssetMap::work();
  for (std::uint32_t i = 0; i < n; ++i) {
    const AssetId id{d.alloc()};
    d.add_asset(same_contents ? pdf(id, unsampled(0), i) : pdf(id, unsampled(i)));
  }
  EXPECT_EQ(d.assets->size(), n);
  if (same_contents) {
    for (const auto& [id, a] : *d.assets) EXPECT_TRUE(a->bytes.same_object(d.assets->begin()->second->bytes));
  }
  return work_since(before);
}

// Every asset but the first is hashed whole once, and the first once when the second meets its
// sample; a newcomer is compared with one buffer when it has a twin and with none otherwise.
TEST(AssetMap, AddingCostsTheSameForEachAssetWhateverTheCount) {
  for (const std::uint32_t n : {500u, 2000u}) {
    SCOPED_TRACE(n);
    const AssetMap::Work distinct = adding(n, false);
    EXPECT_EQ(distinct.hashed_bytes, n * k_size);
    EXPECT_EQ(distinct.buffers_compared, 0u);
    const AssetMap::Work twins = adding(n, true);
    EXPECT_EQ(twins.hashed_bytes, n * k_size);
    EXPECT_EQ(twins.buffers_compared, n - 1);
  }
}

// Merging duplicates on reading looks at no other asset unless samples agree.
TEST(AssetMap, MergingDuplicatesComparesOnlyTwins) {
  for (const std::uint32_t n : {500u, 2000u}) {
    SCOPED_TRACE(n);
    Document d;
    for (std::uint32_t i = 0; i < n; ++i) d.assets.make_mut().emplace(AssetId{i + 1}, pdf(AssetId{i + 1}, unsampled(i % (n / 2))));
    const AssetMap::Work before = AssetMap::work();
    EXPECT_EQ(d.merge_duplicate_assets(), n / 2);
    const AssetMap::Work w = work_since(before);
    EXPECT_EQ(w.hashed_bytes, 0u);
    EXPECT_EQ(w.buffers_compared, n / 2);
  }
}

// Contents made to collide in the whole hash too: a newcomer is compared with the first four of
// them only, so a fifth content added again is a second copy rather than found.
TEST(AssetMap, ComparesANewcomerWithAtMostFourAssetsOfItsHash) {
  AssetMap map([](std::span<const std::uint8_t>) -> std::uint64_t { return 7; });
  for (std::uint32_t v = 0; v < 6; ++v) map.insert(pdf(AssetId{v + 1}, unsampled(v)));
  for (std::uint32_t v = 0; v < 6; ++v) {
    SCOPED_TRACE(v);
    const AssetMap::Work before = AssetMap::work();
    const AssetId id = map.insert(pdf(AssetId{v + 100}, unsampled(v)));
    EXPECT_EQ(id == AssetId{v + 1}, v < AssetMap::k_max_compared);
    EXPECT_LE(work_since(before).buffers_compared, 2 * AssetMap::k_max_compared);
  }
  EXPECT_EQ(map.index(), map.fresh_index());
}

// Few contents, some alike in every sampled byte, some empty, and a few descriptions, so that
// twins, shared samples and lone samples all come up.
rc::Gen<Asset> arbitrary_asset(AssetId id) {
  return rc::gen::exec([id] {
    const int contents = *rc::gen::inRange(0, 6);
    Asset a = pdf(id, contents == 0 ? base::Shared<Bytes>() : unsampled(static_cast<std::uint32_t>(contents % 4)),
                  *rc::gen::inRange<std::uint32_t>(0, 2));
    if (contents == 5) a.bytes = base::Shared<Bytes>(Bytes{'s', 'h', 'o', 'r', 't'});
    if (*rc::gen::inRange(0, 3) == 0) a.link = *rc::gen::element<std::string>("x", "y");
    if (*rc::gen::inRange(0, 4) == 0) a.mime = "image/png";
    return a;
  });
}

std::optional<AssetId> lowest_same(const AssetMap& map, const Asset& a) {
  for (const auto& [id, held] : map)
    if (held->same_file(a)) return id;
  return std::nullopt;
}

// Random changes through every changing member, on documents copied as undo and redo copy them
// (older copies edited again later): every copy's index is the one computed afresh from its
// assets, and with the full hash finding the same file agrees with a search of every asset.
RC_GTEST_PROP(AssetMapProperty, TheIndexIsAlwaysTheOneComputedAfresh, ()) {
  const bool weak = *rc::gen::arbitrary<bool>();
  Document start;
  if (weak) start.assets = base::Shared<AssetMap>(AssetMap([](std::span<const std::uint8_t> b) -> std::uint64_t { return b.size() % 2; }));
  start.next_id = 12;  // fresh ids lie above the ids 1 to 11 written directly
  std::vector<Document> copies{start};
  const int steps = *rc::gen::inRange(1, 40);
  for (int step = 0; step < steps; ++step) {
    Document& d = copies[*rc::gen::inRange<std::size_t>(0, copies.size())];
    const AssetId some{*rc::gen::inRange<std::uint64_t>(1, 12)};
    switch (*rc::gen::inRange(0, 12)) {
      default: {
        const Asset a = *arbitrary_asset(*rc::gen::arbitrary<bool>() ? some : AssetId{d.alloc()});
        const std::optional<AssetId> expected = lowest_same(*d.assets, a);
        if (!weak) RC_ASSERT(d.assets->find_same(a) == expected);
        const bool taken = d.assets->contains(a.id);
        const AssetId id = d.add_asset(a);
        Asset placed = a;
        placed.id = id;
        RC_ASSERT(*d.assets->at(id) == placed || d.assets->at(id)->same_file(a));
        if (!weak) RC_ASSERT(id == expected.value_or(taken ? id : a.id));
        if (!expected && taken) RC_ASSERT(id != a.id);
        break;
      }
      case 2: d.assets.make_mut().emplace(some, *arbitrary_asset(some)); break;
      case 3: d.assets.make_mut().insert_or_assign(some, *arbitrary_asset(some)); break;
      case 4: d.assets.make_mut().erase(some); break;
      case 5: d.attach_asset_bytes(some, (*arbitrary_asset(some)).bytes); break;
      case 6: d.merge_duplicate_assets(); break;
      case 7: d.compact_assets(); break;
      case 8: copies.push_back(d); break;
    }
    for (const Document& c : copies) RC_ASSERT(c.assets->index() == c.assets->fresh_index());
  }
  // Nothing is left the same file as a lower id after a merge.
  Document& last = copies.back();
  last.merge_duplicate_assets();
  if (!weak)
    for (const auto& [id, a] : *last.assets) RC_ASSERT(lowest_same(*last.assets, *a).value_or(id) == id);
}

}  // namespace
}  // namespace vt::doc
