#pragma once
// The document's setup and preferences ("settings"), its ink treatment ("inks") and its XML
// structure settings ("xml"). Data only: the commands that change them and the parts that obey
// them live elsewhere. Lengths are points; guide and grid colours are red, green, blue.
//
// Readers give every absent key its default. One exception: a settings object without
// "glyphFallback" reads as glyph fallback on, while `DocSettings{}` has it off, so documents
// written before the key existed keep drawing missing characters from fallback fonts.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/enum_names.h"
#include "base/json_fwd.h"
#include "doc/ids.h"
#include "doc/intent.h"
#include "doc/number_style.h"
#include "doc/numbered_list.h"
#include "doc/xml_tag.h"
#include "geom/units.h"

namespace vt::doc {

struct Page;

using Rgb = std::array<std::uint8_t, 3>;

/// What the rulers count from: the spread's left edge, the left edge of the page under the
/// position, or the spine; always from the spread's top edge.
enum class RulerOrigin : std::uint8_t { spread, page, spine };
enum class GridRelative : std::uint8_t { top_of_page, top_margin };
enum class BlendSpace : std::uint8_t { cmyk, rgb };
/// In a book: one more than the previous document's number, the document's own, or the same.
enum class ChapterSource : std::uint8_t { automatic, user_defined, same_as_previous };

std::span<const base::EnumName<RulerOrigin>> enum_names(RulerOrigin);
std::span<const base::EnumName<GridRelative>> enum_names(GridRelative);
std::span<const base::EnumName<BlendSpace>> enum_names(BlendSpace);
std::span<const base::EnumName<ChapterSource>> enum_names(ChapterSource);

struct BaselineGrid {
  double start = 36.0;
  double increment = 12.0;
  GridRelative relative_to = GridRelative::top_of_page;
  Rgb color{140, 205, 230};
  /// Zoom factor below which the grid is not drawn.
  double view_threshold = 0.75;

  /// The first gridline measured from the page's top edge.
  [[nodiscard]] double origin(const Page& page) const;
  friend bool operator==(const BaselineGrid&, const BaselineGrid&) = default;
};

struct DocumentGrid {
  double horizontal = 72.0;
  double vertical = 72.0;
  std::uint32_t subdivisions = 8;
  Rgb color{200, 200, 200};
  bool in_back = true;
  friend bool operator==(const DocumentGrid&, const DocumentGrid&) = default;
};

/// Superscript and subscript size and position, in per cent.
struct AdvancedType {
  double superscript_size = 58.3;
  double superscript_position = 33.3;
  double subscript_size = 58.3;
  double subscript_position = 33.3;
  friend bool operator==(const AdvancedType&, const AdvancedType&) = default;
};

/// The fill and stroke new shapes take, by swatch name and tint (0 to 1).
struct NewObjectColors {
  std::string fill = "[None]";
  float fill_tint = 1.0f;
  std::string stroke = "[Black]";
  float stroke_tint = 1.0f;
  friend bool operator==(const NewObjectColors&, const NewObjectColors&) = default;
};

/// Where EPUB export starts a new content file: never, at paragraphs whose style's export tagging
/// splits, or before each paragraph of the named style. Stored "off", "exportTags" or
/// {"style": name}.
struct EpubSplit {
  struct Off {
    friend bool operator==(const Off&, const Off&) = default;
  };
  struct ExportTags {
    friend bool operator==(const ExportTags&, const ExportTags&) = default;
  };
  struct Style {
    std::string name;
    friend bool operator==(const Style&, const Style&) = default;
  };
  std::variant<Off, ExportTags, Style> kind;

  [[nodiscard]] bool is_off() const { return std::holds_alternative<Off>(kind); }
  friend bool operator==(const EpubSplit&, const EpubSplit&) = default;
};

struct DocSettings {
  Intent intent = Intent::print;
  /// The document page size; pages may carry sizes of their own.
  double page_width = 612.0;
  double page_height = 792.0;
  bool facing_pages = true;
  bool right_to_left_binding = false;
  bool primary_text_frame = false;
  /// Top, bottom, inside, outside.
  std::array<double, 4> bleed{};
  std::array<double, 4> slug{};
  geom::Unit horizontal_units = geom::Unit::picas;
  geom::Unit vertical_units = geom::Unit::picas;
  BaselineGrid baseline_grid;
  DocumentGrid grid;
  /// Horizontal and vertical margins of the pasteboard around the spreads.
  std::array<double, 2> pasteboard{72.0, 72.0};
  Rgb margin_color{255, 56, 255};
  Rgb column_color{166, 40, 255};
  Rgb bleed_color{255, 72, 103};
  Rgb slug_color{100, 188, 221};
  /// Points an arrow key moves the selection.
  double keyboard_increment = 1.0;
  /// One kerning or tracking step, in thousandths of an em.
  double kerning_increment = 20.0;
  /// The defined numbered lists.
  std::vector<NumberedList> lists;
  /// The story whose overflow adds and removes pages.
  std::optional<StoryId> primary_story;
  std::uint32_t chapter_number = 1;
  NumberStyle chapter_style = NumberStyle::arabic;
  ChapterSource chapter_source = ChapterSource::automatic;
  /// Degrees counter-clockwise from the positive x axis, toward where the light comes from.
  double global_light = 120.0;
  AdvancedType advanced_type;
  BlendSpace blend_space = BlendSpace::cmyk;
  bool overprint_black = true;
  bool track_changes = false;
  bool glyph_fallback = false;
  RulerOrigin ruler_origin = RulerOrigin::spread;
  /// The rulers' zero in points right of and below the ruler origin; limited to the pasteboard
  /// where it is used.
  std::array<double, 2> zero_point{};
  bool zero_point_locked = false;
  bool column_guides_locked = true;
  NewObjectColors new_object;
  EpubSplit epub_split;

  friend bool operator==(const DocSettings&, const DocSettings&) = default;
};

/// How spot inks are output.
struct InkManager {
  bool all_to_process = false;
  /// Spot swatches output as process colour.
  std::vector<std::string> to_process;
  /// [ink, alias]: the spot ink and the spot swatch it is output as.
  std::vector<std::array<std::string, 2>> aliases;

  [[nodiscard]] bool is_default() const { return !all_to_process && to_process.empty() && aliases.empty(); }
  friend bool operator==(const InkManager&, const InkManager&) = default;
};

struct XmlSettings {
  std::string root;
  std::vector<XmlTag> tags;
  /// [paragraph style, tag]: paragraphs of the style export as elements of the tag.
  std::vector<std::array<std::string, 2>> style_map;
  /// The loaded DTD's text, kept for validation. Outside input: whoever parses it must do so without
  /// external entities or network access.
  std::string dtd;

  [[nodiscard]] bool is_empty() const { return root.empty() && tags.empty() && style_map.empty() && dtd.empty(); }
  friend bool operator==(const XmlSettings&, const XmlSettings&) = default;
};

void write_json(base::json::Out&, const BaselineGrid&);
base::json::Status read_json(const base::json::Value&, BaselineGrid&);
void write_json(base::json::Out&, const DocumentGrid&);
base::json::Status read_json(const base::json::Value&, DocumentGrid&);
void write_json(base::json::Out&, const AdvancedType&);
base::json::Status read_json(const base::json::Value&, AdvancedType&);
void write_json(base::json::Out&, const NewObjectColors&);
base::json::Status read_json(const base::json::Value&, NewObjectColors&);
void write_json(base::json::Out&, const EpubSplit&);
base::json::Status read_json(const base::json::Value&, EpubSplit&);
void write_json(base::json::Out&, const DocSettings&);
base::json::Status read_json(const base::json::Value&, DocSettings&);
void write_json(base::json::Out&, const InkManager&);
base::json::Status read_json(const base::json::Value&, InkManager&);
void write_json(base::json::Out&, const XmlSettings&);
base::json::Status read_json(const base::json::Value&, XmlSettings&);

}  // namespace vt::doc
