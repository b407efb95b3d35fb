#pragma once
// The master spread and spread parts: the spread's own attributes and one Page per page with its
// name, colour, section descriptor and margins. Guides, layout grids, timing and the page items
// themselves are not written yet.

#include <cstddef>
#include <string>
#include <vector>

namespace vt::indd::model::spread {
struct Spread;
}

namespace vt::indd::idml {

struct Writer;

/// The part of `s`; `counter` counts the document pages written before it and grows by the
/// spread's pages (master pages are not document pages); `names` are the document's page names.
[[nodiscard]] std::string spread(const Writer& w, const model::spread::Spread& s, bool master, std::size_t& counter,
                                 const std::vector<std::string>& names);

}  // namespace vt::indd::idml
