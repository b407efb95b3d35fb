#pragma once
// A story's XML structure as stored: the chain of node pages holding its element nodes, and the
// tree giving each XML marker's position in the text. `Reader::story_xml` and
// `Reader::xml_elements` (reader.h) are built on these.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "indd/model/xml.h"
#include "indd/reader.h"
#include "indd/record.h"

namespace vt::indd::model::xml {

/// The nodes of the chain from `first`, in page and record order. Each page is read at most once
/// per conversion: a chain coming back to a page already read ends there.
[[nodiscard]] Result<std::vector<Node>> read_store(object::Encoding e, std::uint32_t first,
                                                   reader::Reader& r);
/// One page's nodes appended to `out`; gives the next page's uid (0 ends the chain).
[[nodiscard]] Result<std::uint32_t> read_page(object::Encoding e, std::span<const std::uint8_t> page,
                                              std::vector<Node>& out);

struct AttributeBlock {
  std::vector<std::pair<std::string, std::string>> attributes;
  std::size_t length = 0;
};
/// The attribute block of a node's main chunk from byte 8; none when it has another shape.
[[nodiscard]] std::optional<AttributeBlock> attributes(object::Cursor c);

/// Marker uid → character position.
[[nodiscard]] Result<std::map<std::uint32_t, std::uint64_t>> marker_positions(
    object::Encoding e, std::span<const std::uint8_t> tree);

}  // namespace vt::indd::model::xml
