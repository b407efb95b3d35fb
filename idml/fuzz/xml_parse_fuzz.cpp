// An IDML part on arbitrary bytes: a tree it reads must write to a document that reads back with the
// same elements and attribute names, and the node budget holds across two parts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "idml/xml/parse.h"
#include "idml/xml/write.h"

namespace {

namespace xml = vt::idml::xml;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// `written` is `read` after a write and a read: the same elements, and the attribute names but for
// the later ones of a name, which the writer leaves out.
bool same_shape(const xml::El& read, const xml::El& written) {
  if (read.name != written.name) return false;
  std::size_t next = 0;
  for (std::size_t i = 0; i < read.attrs.size(); ++i) {
    bool first = true;
    for (std::size_t k = 0; k < i && first; ++k) first = read.attrs[k].first != read.attrs[i].first;
    if (!first) continue;
    if (next >= written.attrs.size() || written.attrs[next++].first != read.attrs[i].first) return false;
  }
  if (next != written.attrs.size()) return false;
  auto x = read.elements(), y = written.elements();
  auto i = x.begin(), j = y.begin();
  for (; i != x.end() && j != y.end(); ++i, ++j)
    if (!same_shape(*i, *j)) return false;
  return i == x.end() && j == y.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto tree = xml::parse(input);
  if (tree) {
    const auto again = xml::parse(xml::document(*tree));
    check(again.has_value() && same_shape(*tree, *again));
    (void)tree->text_content();
    for (const xml::El& e : tree->elements()) (void)e.num("A"), (void)e.boolean("B"), (void)e.prop("C");
  }
  xml::NodeBudget budget{.limit = 40};
  (void)xml::parse(input, budget);
  (void)xml::parse(input, budget);
  check(budget.used <= budget.limit);
  return 0;
}
