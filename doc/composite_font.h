#pragma once
// Composite fonts: several fonts under one name, each entry setting the characters it lists (or,
// as a base entry listing none, every other character) with its own family, style, size, scale and
// baseline shift. They live in the style sheets; text takes one through its font family.

#include <string>
#include <vector>

#include "base/json_fwd.h"

namespace vt::doc {

struct CompositeFontEntry {
  /// A label; it takes part in no lookup.
  std::string name;
  /// The characters the entry sets, literally; empty makes a base entry.
  std::string characters;
  std::string family;
  std::string style = "Regular";
  /// Factors on the character's point size and scales.
  double relative_size = 1.0;
  double horizontal_scale = 1.0;
  double vertical_scale = 1.0;
  /// Em: a fraction of the character's point size, added to its own shift.
  double baseline_shift = 0.0;
  /// Keep the vertical centre of resized glyphs rather than their baseline.
  bool scale_option = true;

  friend bool operator==(const CompositeFontEntry&, const CompositeFontEntry&) = default;
};

struct CompositeFont {
  std::string name;
  std::vector<CompositeFontEntry> entries;

  /// The entry that sets `ch`: the last entry listing it, else the first base entry, else none.
  /// The pointer is into `entries`.
  [[nodiscard]] const CompositeFontEntry* entry(char32_t ch) const;

  friend bool operator==(const CompositeFont&, const CompositeFont&) = default;
};

void write_json(base::json::Out&, const CompositeFontEntry&);
base::json::Status read_json(const base::json::Value&, CompositeFontEntry&);
void write_json(base::json::Out&, const CompositeFont&);
base::json::Status read_json(const base::json::Value&, CompositeFont&);

}  // namespace vt::doc
