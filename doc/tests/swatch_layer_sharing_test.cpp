// The swatch and layer lists share their chunks with every copy of the document an edit leaves
// behind (an undo step holds the document before the edit). Random edits, each on a copy as a
// command makes them, random undos back to a kept copy and redos forward to one undone: the lists
// and every kept copy hold exactly what plain vectors edited alike hold, a lookup by name (through
// the swatch list's index or its walk) finds the first of the name, and colours resolve as they
// do over the plain vector.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "base/tests/alloc_counts.h"
#include "color/swatch.h"
#include "doc/document.h"

namespace vt::doc {
namespace {

struct Frame {
  Document doc;
  std::vector<color::Swatch> swatches;
  std::vector<Layer> layers;
};

template <class List, class T>
bool same(const List& list, const std::vector<T>& model) {
  return list.size() == model.size() && std::equal(model.begin(), model.end(), list.begin());
}

color::Swatch tint_of(std::string name, std::string base, float tint) {
  return color::Swatch{std::move(name), color::SwatchTint{std::move(base), tint}, false, true, false};
}

Layer layer_named(std::uint64_t id, std::string name) {
  Layer l;
  l.id = LayerId{id};
  l.name = std::move(name);
  return l;
}

void check(const Frame& f) {
  RC_ASSERT(same(*f.doc.swatches, f.swatches));
  RC_ASSERT(same(f.doc.layers, f.layers));
}

RC_GTEST_PROP(SwatchLayerSharing, EditsOnCopiesNeverShowInTheCopiesKeptAndUndoAndRedoRestoreThem, ()) {
  Frame now{Document{}, {}, {}};
  now.doc.swatches = SwatchList{};
  // Enough to span several chunks and, at times, several branches of chunks.
  const int start = *rc::gen::inRange(0, 600);
  int fresh = 0;
  for (int k = 0; k < start; ++k) {
    auto s = color::Swatch::color("S" + std::to_string(fresh++), color::Color::rgb(float(k % 5) / 4, 0.5f, 0));
    now.doc.swatches_mut().push_back(s);
    now.swatches.push_back(std::move(s));
    auto l = layer_named(std::uint64_t(fresh), "L" + std::to_string(fresh));
    now.doc.layers.push_back(l);
    now.layers.push_back(std::move(l));
  }
  std::vector<Frame> kept;
  std::vector<Frame> undone;
  const int steps = *rc::gen::inRange(1, 60);
  for (int step = 0; step < steps; ++step) {
    const int op = *rc::gen::inRange(0, 12);
    if (op == 10) {  // undo one or more steps
      if (kept.empty()) continue;
      const std::size_t back = *rc::gen::inRange<std::size_t>(1, kept.size() + 1);
      for (std::size_t k = 0; k < back; ++k) {
        undone.push_back(std::move(now));
        now = std::move(kept.back());
        kept.pop_back();
      }
      check(now);
      continue;
    }
    if (op == 11) {  // redo
      if (undone.empty()) continue;
      kept.push_back(std::move(now));
      now = std::move(undone.back());
      undone.pop_back();
      check(now);
      continue;
    }
    kept.push_back(now);  // the edit's undo step
    undone.clear();
    SwatchList& s = now.doc.swatches_mut();
    std::vector<color::Swatch>& ms = now.swatches;
    const std::size_t n = ms.size();
    const std::size_t nl = now.layers.size();
    const auto at = [&](std::size_t size) { return *rc::gen::inRange<std::size_t>(0, size); };
    switch (op) {
      case 0: {  // append, at times a name already listed or a tint of one
        const bool repeat = n > 0 && *rc::gen::inRange(0, 4) == 0;
        color::Swatch made = n > 0 && *rc::gen::arbitrary<bool>()
                                 ? tint_of("T" + std::to_string(fresh++), ms[at(n)].name, 0.5f)
                                 : color::Swatch::color(repeat ? ms[at(n)].name : "S" + std::to_string(fresh++),
                                                        color::Color::cmyk(0, float(at(100)) / 100, 1, 0));
        s.push_back(made);
        ms.push_back(std::move(made));
        break;
      }
      case 1: {  // insert anywhere
        const std::size_t k = at(n + 1);
        auto made = color::Swatch::color("S" + std::to_string(fresh++), color::Color::gray(0.25f));
        s.insert(s.items().begin() + static_cast<std::ptrdiff_t>(k), made);
        ms.insert(ms.begin() + static_cast<std::ptrdiff_t>(k), std::move(made));
        break;
      }
      case 2: {  // delete by name, every swatch of it
        if (n == 0) break;
        const std::string name = ms[at(n)].name;
        const auto named = [&](const color::Swatch& sw) { return sw.name == name; };
        RC_ASSERT(s.erase_if(named) == static_cast<std::size_t>(std::erase_if(ms, named)));
        break;
      }
      case 3: {  // rename through a walk for change
        if (n == 0) break;
        const std::string from = ms[at(n)].name;
        const std::string to = "R" + std::to_string(fresh++);
        for (color::Swatch& sw : s.all_mut())
          if (sw.name == from) sw.name = to;
        for (color::Swatch& sw : ms)
          if (sw.name == from) sw.name = to;
        break;
      }
      case 4: {  // edit by position
        if (n == 0) break;
        const std::size_t k = at(n);
        s[k].hidden = !ms[k].hidden;
        ms[k].hidden = !ms[k].hidden;
        break;
      }
      case 5: {  // several put at the end at once, as a loaded file is
        std::vector<color::Swatch> file;
        for (int k = *rc::gen::inRange(1, 20); k > 0; --k)
          file.push_back(color::Swatch::color("F" + std::to_string(fresh++), color::Color::rgb(0, 0, 1)));
        s.insert(s.items().end(), file.begin(), file.end());
        ms.insert(ms.end(), file.begin(), file.end());
        break;
      }
      case 6: {  // a new layer on top
        auto l = layer_named(std::uint64_t(1000000 + fresh), "L" + std::to_string(fresh));
        ++fresh;
        now.doc.layers.insert(now.doc.layers.begin(), l);
        now.layers.insert(now.layers.begin(), std::move(l));
        break;
      }
      case 7: {  // a layer moved
        if (nl == 0) break;
        const std::size_t from = at(nl);
        const std::size_t to = at(nl);
        Layer moved = now.doc.layers[from];
        now.doc.layers.erase(now.doc.layers.begin() + static_cast<std::ptrdiff_t>(from));
        now.doc.layers.insert(now.doc.layers.begin() + static_cast<std::ptrdiff_t>(to), moved);
        now.layers.erase(now.layers.begin() + static_cast<std::ptrdiff_t>(from));
        now.layers.insert(now.layers.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
        break;
      }
      case 8: {  // a layer's setting, through its id
        if (nl == 0) break;
        const std::size_t k = at(nl);
        Layer* l = now.doc.layer_mut(now.layers[k].id);
        RC_ASSERT(l != nullptr);
        l->locked = !l->locked;
        now.layers[k].locked = !now.layers[k].locked;
        break;
      }
      case 9: {  // layers deleted
        if (nl == 0) break;
        const std::uint64_t below = now.layers[at(nl)].id.value;
        const auto doomed = [&](const Layer& l) { return l.id.value % 3 == below % 3; };
        now.doc.layers.erase_if(doomed);
        std::erase_if(now.layers, doomed);
        break;
      }
    }
    check(now);
    for (const Frame& f : kept) check(f);
    for (const Frame& f : undone) check(f);
    // Lookups by name find the first of the name, and colours resolve as over the plain vector.
    if (!ms.empty()) {
      const std::string& name = ms[at(ms.size())].name;
      const auto first = std::find_if(ms.begin(), ms.end(), [&](const auto& sw) { return sw.name == name; });
      RC_ASSERT(now.doc.swatch(name) == &(*now.doc.swatches)[static_cast<std::size_t>(first - ms.begin())]);
      RC_ASSERT(now.doc.resolve_color(name, 0.5f) == color::resolve(ms, name, 0.5f));
    }
    RC_ASSERT(now.doc.swatch("absent") == nullptr);
  }
}

// What making swatches or layers one after another allocates, each on a copy of the document (as
// every command makes one, its undo step holding the document before): per swatch or layer about
// the same at 4,096 as at 512, never a copy of the list. Both start at a power of two, so that the
// name index's runs merge alike over the 200 made (a merge copies its runs, once per doubling).
TEST(SwatchLayerSharing, MakingSwatchesAndLayersOneByOneOnCopiesAllocatesPerOneWhateverTheListsLength) {
  struct Cost {
    std::uint64_t swatch = 0, layer = 0;
  };
  const auto bytes_per_create = [](std::size_t listed) {
    Document d;
    d.swatches = SwatchList(color::default_swatches());
    for (std::size_t k = 0; d.swatches->size() < listed; ++k) {
      d.swatches_mut().push_back(color::Swatch::color("Swatch " + std::to_string(k), color::Color::gray(0.5f)));
      d.layers.push_back(layer_named(std::uint64_t(k + 1), "Layer " + std::to_string(k)));
    }
    std::vector<Document> undo;
    undo.reserve(400);
    Cost cost;
    test_tools::arm_alloc_counts(true);
    auto start = test_tools::alloc_counts();
    for (int k = 0; k < 200; ++k) {
      undo.push_back(d);
      const std::string name = "New " + std::to_string(k);
      if (!d.swatch(name)) d.swatches_mut().push_back(color::Swatch::color(name, color::Color::gray(0.1f)));
    }
    cost.swatch = (test_tools::alloc_counts() - start).bytes / 200;
    start = test_tools::alloc_counts();
    for (int k = 0; k < 200; ++k) {
      undo.push_back(d);
      d.layers.insert(d.layers.begin(), layer_named(std::uint64_t(100000 + k), "New " + std::to_string(k)));
    }
    cost.layer = (test_tools::alloc_counts() - start).bytes / 200;
    test_tools::arm_alloc_counts(false);
    EXPECT_EQ(d.swatches->size(), undo.front().swatches->size() + 200);
    EXPECT_EQ(d.layers.size(), undo.front().layers.size() + 200);
    EXPECT_EQ(undo.front().swatch("New 0"), nullptr);
    EXPECT_EQ(undo[200].layers.front().name, "Layer 0");
    return cost;
  };
  const Cost small = bytes_per_create(512);
  const Cost large = bytes_per_create(4096);
  // A swatch or a layer is about a hundred bytes: a copy of 4,000 would be hundreds of kilobytes.
  EXPECT_LE(large.swatch, 2 * small.swatch) << small.swatch << " bytes per swatch at 512, " << large.swatch << " at 4,096";
  EXPECT_LE(large.layer, 2 * small.layer) << small.layer << " bytes per layer at 512, " << large.layer << " at 4,096";
}

}  // namespace
}  // namespace vt::doc
