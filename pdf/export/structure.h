#pragma once
// The structure tree of a tagged export: groups of a structure element kind holding marked-content
// identifiers and other groups, written as StructTreeRoot with its ParentTree, MarkInfo and the
// pages' StructParents.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pdf/export/surface.h"

namespace vt::pdf::structure {

enum class Kind : std::uint8_t { p, h1, h2, h3, h4, h5, h6, block_quote, figure };
/// "P", "H1" … "H6", "BlockQuote", "Figure".
[[nodiscard]] std::string_view pdf_name(Kind kind);

struct Group {
  Kind kind = Kind::p;
  /// The title of a heading, the alternate text of a figure.
  std::optional<std::string> title, alt;
  std::vector<std::variant<surface::MarkId, std::shared_ptr<Group>>> kids;

  void add(surface::MarkId id) { kids.emplace_back(id); }
  void add(Group group) { kids.emplace_back(std::make_shared<Group>(std::move(group))); }
};

struct Tree {
  std::vector<Group> groups;
  /// The catalog's /Lang when set and not empty.
  std::optional<std::string> language;
};

/// Writes the tree into the document of `output`: every stream holding marked content gets its
/// StructParents key and parent-tree entry; a mark no group holds maps to null.
void write(surface::Output& output, const Tree& tree);

}  // namespace vt::pdf::structure
