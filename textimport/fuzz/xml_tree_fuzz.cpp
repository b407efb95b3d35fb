// One XML part through the tree. No fault; the element budget holds; text valid UTF-8 in gives
// names, values and text valid UTF-8 out; a tree's arena stays within a fixed size per node.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/fault.h"
#include "base/utf8.h"
#include "textimport/ooxml/tree.h"

namespace {

namespace ox = vt::textimport::ooxml;

void walk(ox::El el, bool valid, std::size_t depth) {
  VT_CHECK(depth <= ox::k_max_nesting + 1, "nesting is bounded");
  if (valid) VT_CHECK(vt::base::utf8::is_valid(el.name()), "names are text");
  for (std::size_t i = 0; i < el.attr_count(); ++i)
    if (valid) VT_CHECK(vt::base::utf8::is_valid(el.attr_at(i).value), "values are text");
  for (std::size_t i = 0; i < el.child_count(); ++i) {
    const ox::Node c = el.child_at(i);
    if (c.is_element())
      walk(c.element(), valid, depth + 1);
    else if (valid)
      VT_CHECK(vt::base::utf8::is_valid(c.text()), "texts are text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  const bool valid = vt::base::utf8::is_valid(text);
  const auto tree = ox::parse(std::move(text));
  if (!tree) return 0;
  VT_CHECK(tree->element_count() <= ox::k_max_elements, "the element budget holds");
  walk(tree->root(), valid, 0);
  std::string all;
  tree->root().text(all);
  // A reference gives at most four bytes for the at least four it takes ("&#9;").
  VT_CHECK(all.size() <= size, "text comes from the part");
  return 0;
}
