#pragma once
// Stories and their tables: what the document assembly, the anchored-story walk and the preview
// walk read. The story and table decoders add the rest of their fields here.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "indd/model/item.h"

namespace vt::indd::model::table {

struct Cell {
  std::vector<item::PageItem> items;
};

struct Table {
  std::uint32_t uid = 0;
  std::vector<Cell> cells;
};

/// A table or cell style.
struct TableStyle {
  std::uint32_t uid = 0;
  // Not filled by a decoder yet.
  std::string name;
  bool builtin = false;
};

}  // namespace vt::indd::model::table

namespace vt::indd::model::story {

/// The text orientation of a frame, as stored.
using Orientation = std::uint32_t;

struct XmlElement {};

struct Story {
  std::uint32_t uid = 0;
  /// The common orientation of the frames the story runs through; none when unknown or mixed.
  std::optional<Orientation> orientation;
  /// Page items anchored at a character, by text position.
  std::map<std::uint32_t, std::vector<item::PageItem>> anchored;
  std::map<std::uint32_t, table::Table> tables;
};

}  // namespace vt::indd::model::story
