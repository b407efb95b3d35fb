#pragma once
// The settings a user picks for a new document, and the built-in page-size presets.
//
// Lists of new-document records are kept in the preferences and the interface state and read
// straight from their text, so a key repeated within one record fails the read with
// "duplicate field `{}`" instead of keeping either value. Every key is always written; an absent
// key reads as the default new document's.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "doc/intent.h"
#include "doc/page.h"
#include "geom/units.h"

namespace vt::doc {

struct NewDocument {
  std::string title = "Untitled-1";
  Intent intent = Intent::print;
  double width = 612.0;   // points
  double height = 792.0;  // points
  /// 0 counts as 1.
  std::uint64_t pages = 1;
  /// The number of the first page; 0 counts as 1.
  std::uint32_t start_page = 1;
  bool facing_pages = true;
  /// A threaded text frame in the margin box of every page.
  bool primary_text_frame = false;
  /// 0 counts as 1.
  std::uint32_t columns = 1;
  double gutter = 12.0;
  Margins margins = Margins::uniform(36.0);
  /// Top, bottom, inside, outside.
  std::array<double, 4> bleed{};
  std::array<double, 4> slug{};
  /// Both ruler units.
  geom::Unit units = geom::Unit::picas;

  /// The default new document from the preset of that name, compared letter for letter with only
  /// ASCII letters folded; none for a name that matches no preset.
  [[nodiscard]] static std::optional<NewDocument> from_preset(std::string_view name);

  friend bool operator==(const NewDocument&, const NewDocument&) = default;
};

/// A built-in preset as the preset list shows it.
struct Preset {
  std::string name;
  Intent intent = Intent::print;
  double width = 0.0;
  double height = 0.0;
  geom::Unit units = geom::Unit::points;
  friend bool operator==(const Preset&, const Preset&) = default;
};

/// The twenty built-in presets in list order.
[[nodiscard]] std::span<const Preset> presets();

void write_json(base::json::Out&, const NewDocument&);
base::json::Status read_json(const base::json::Value&, NewDocument&);
void write_json(base::json::Out&, const Preset&);
base::json::Status read_json(const base::json::Value&, Preset&);

/// A complete new document (the language keeps `new` for itself): settings, one layer, the
/// parent "A-Parent", the pages in spreads, one numbering section, the built-in styles and
/// swatches, and with `primary_text_frame` one story threaded through a frame on every page.
/// Never fails: counts of 0 count as 1, and the page count is held to the 9,999 the commands allow.
[[nodiscard]] Document make_document(const NewDocument&);

/// Reads new-document records from their stored text, refusing repeated keys.
[[nodiscard]] base::json::Result<NewDocument> read_new_document(std::string_view text);
[[nodiscard]] base::json::Result<std::vector<NewDocument>> read_new_documents(std::string_view text);

}  // namespace vt::doc
