#pragma once
// Cross-reference formats (resources/xref_formats.cpp): the text a cross-reference shows, as an
// ordered list of building blocks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indd/record.h"

namespace vt::indd::model::xref {

struct BuildingBlock {
  /// The block's text (a custom string's own), with its built-in flag.
  object::Name name;
  std::uint32_t kind = 0;
  /// The ten flag bytes after the type are all 0.
  bool plain = false;

  /// The IDML "BlockType" of the kind; none for 1, 2 and 8 or more.
  [[nodiscard]] std::optional<std::string_view> type_name() const;
  friend bool operator==(const BuildingBlock&, const BuildingBlock&) = default;
};

struct CrossReferenceFormat {
  std::string name;
  std::vector<BuildingBlock> blocks;
  std::uint32_t uid = 0;
  /// The character style of the whole format; 0 for none.
  std::uint32_t style = 0;

  /// None without the record (chunk 0x13593); a record that ends early fails whole.
  [[nodiscard]] static Result<std::optional<CrossReferenceFormat>> read(std::uint32_t uid, const object::Object& object);
};

}  // namespace vt::indd::model::xref
